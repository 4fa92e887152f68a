// The loopback comm layer against a raw socket playing the other machine:
// what arrives becomes a golf message marked with the connection's id,
// a dialog over the game holds messages back and answers the liveness
// checks itself, and a closed or misbehaving link posts the player-left
// message.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_sync.h"
#include "platform/winmsg.h"
#include "support/golf_harness.h"
#include "support/loopback_comm.h"
#include "sys/appstate.h"
#include "sys/jw/jw_mem.h"

namespace {

// Each test starts from a link that is already up: the fixture listens, connects a plain TCP
// socket from the same thread, accepts it and reads the two ids it is sent before starting the
// comm layer. A test then writes frames through the peer, a length word followed by the code and
// its values, and looks for the outcome in the golf message queue or in the bytes that come back.
// A block that arrives by pointer in lParam is the test's to free.
uint32_t Word(const uint8_t *p) { uint32_t v; std::memcpy(&v, p, 4); return v; }

class PeerSocket {
 public:
  explicit PeerSocket(uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    // The kernel completes a connection to a listening port by itself, so this returns before
    // AcceptPeers has run and one thread can play both sides.
    connected_ = connect(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
  }
  ~PeerSocket() { Close(); }
  void Close() {
    if (fd_ >= 0) close(fd_);
    // Marks the descriptor as gone, since a test may close the peer early and the destructor calls
    // Close again.
    fd_ = -1;
  }
  bool connected() const { return connected_; }
  // TCP may deliver the bytes in pieces, so it loops until n have come. The timeout applies to
  // each wait, not to the whole read.
  bool Read(uint8_t *out, size_t n, int timeoutMs = 3000) {
    while (n > 0) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, timeoutMs) != 1) return false;
      const ssize_t got = recv(fd_, out, n, 0);
      if (got <= 0) return false;
      out += got;
      n -= static_cast<size_t>(got);
    }
    return true;
  }
  // A nonzero claimedLength changes only the length word, not the bytes sent. Five words normally
  // give a length of 20 and 24 bytes on the wire.
  void Frame(std::vector<uint32_t> words, uint32_t claimedLength = 0) {
    std::vector<uint8_t> bytes(4 + 4 * words.size());
    const uint32_t length = claimedLength ? claimedLength : static_cast<uint32_t>(4 * words.size());
    std::memcpy(bytes.data(), &length, 4);
    std::memcpy(bytes.data() + 4, words.data(), 4 * words.size());
    ASSERT_EQ(send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

// The next golf message posted, waiting up to timeoutMs.
bool NextGolfMessage(PlatMsg &m, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    // The equal bounds leave other kinds of message in the queue.
    if (PLAT_PeekMessage(&m, gQueueWindow, kGolfMessage, kGolfMessage, PM_REMOVE)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

class Loopback : public ::testing::Test {
 protected:
  void SetUp() override {
    game = harness.NewGame(1, 2);
    port = comm.Listen();
    ASSERT_NE(port, 0);
    peer = std::make_unique<PeerSocket>(port);
    ASSERT_TRUE(peer->connected());
    ASSERT_TRUE(comm.AcceptPeers(1, 3000));
    // These 8 bytes must be taken here, or a test's first Read would get them in place of an
    // answer.
    uint8_t hello[8];
    ASSERT_TRUE(peer->Read(hello, sizeof hello));
    EXPECT_EQ(Word(hello), 2u);      // the id it is given
    EXPECT_EQ(Word(hello + 4), 1u);  // the host's
    comm.Start(LoopbackTiming{});
  }
  void TearDown() override {
    // A failed assertion can leave a test with the dialog still open, so it is cleared before the
    // shutdown.
    game->modalDialog = 0;
    comm.Shutdown();
  }

  // Members are destroyed in reverse order, so the harness outlives the comm layer and the peer.
  GolfHarness harness;
  HarnessMode *game = nullptr;
  LoopbackComm comm;
  uint16_t port = 0;
  std::unique_ptr<PeerSocket> peer;
};

TEST_F(Loopback, ABlockArrivesWithTheSenderOfItsConnection) {
  peer->Frame({kGolfBallPosition, 0x3F800000u, 0, 0, 1});
  PlatMsg m{};
  ASSERT_TRUE(NextGolfMessage(m, 3000));
  EXPECT_EQ(m.wParam, NetworkGolfWParam(kGolfBallPosition, 2));
  const auto *block = reinterpret_cast<const uint8_t *>(m.lParam);
  EXPECT_EQ(Word(block), 2u);
  EXPECT_EQ(Word(block + 4), 20u);
  EXPECT_EQ(Word(block + 8), uint32_t{kGolfBallPosition});
  // 8 bytes of sender and length, then the 20 bytes of the frame.
  EXPECT_EQ(JW_MemGetPtrSize(block), 28u);
  JW_MemFreePtr(const_cast<uint8_t *>(block));
  // Values travel in the form of their code: the wind as its parameter.
  peer->Frame({kGolfSetWindDirection, 0x4000});
  ASSERT_TRUE(NextGolfMessage(m, 3000));
  EXPECT_EQ(m.wParam, NetworkGolfWParam(kGolfSetWindDirection, 2));
  // Here lParam is the value itself, so there is nothing to free.
  EXPECT_EQ(m.lParam, 0x4000);
}

TEST_F(Loopback, UnderADialogRequestsAreAnsweredAtOnceAndHeldUntilItCloses) {
  game->modalDialog = 1;
  peer->Frame({kGolfSyncRequest, kGolfTurnSync});
  peer->Frame({kGolfPing, 0});
  uint8_t answer[12];
  ASSERT_TRUE(peer->Read(answer, sizeof answer));
  EXPECT_EQ(Word(answer), 8u);
  EXPECT_EQ(Word(answer + 4), uint32_t{kGolfSyncAck});
  EXPECT_EQ(Word(answer + 8), kGolfDialogOpen);
  ASSERT_TRUE(peer->Read(answer, sizeof answer));
  EXPECT_EQ(Word(answer + 4), uint32_t{kGolfPingReply});
  PlatMsg m{};
  // Both frames have been answered and so have arrived: an empty queue means they are held, not
  // late.
  EXPECT_FALSE(NextGolfMessage(m, 200));
  game->modalDialog = 0;
  ASSERT_TRUE(NextGolfMessage(m, 3000));
  EXPECT_EQ(m.wParam, NetworkGolfWParam(kGolfSyncRequest, 2));
  // The code stands at offset 8 of the block, so its first value is at 12.
  EXPECT_EQ(Word(reinterpret_cast<const uint8_t *>(m.lParam) + 12), uint32_t{kGolfTurnSync});
  JW_MemFreePtr(reinterpret_cast<void *>(m.lParam));
  ASSERT_TRUE(NextGolfMessage(m, 3000));
  EXPECT_EQ(m.wParam, NetworkGolfWParam(kGolfPing, 2));
  JW_MemFreePtr(reinterpret_cast<void *>(m.lParam));
}

TEST_F(Loopback, AFrameLongerThanAnyMachineSendsEndsTheLink) {
  // A length no machine sends ends the link as a close does.
  peer->Frame({0x718}, LoopbackComm::kMaxFrameData + 1);
  PlatMsg m{};
  ASSERT_TRUE(NextGolfMessage(m, 3000));
  EXPECT_EQ(m.wParam, NetworkGolfWParam(kGolfPlayerDropped, 0));
  // The id of the player who left travels as the value, while the sender in wParam is 0.
  EXPECT_EQ(m.lParam, 2);
}

TEST_F(Loopback, APeerThatClosesIsReportedAsLeaving) {
  peer->Close();
  PlatMsg m{};
  ASSERT_TRUE(NextGolfMessage(m, 3000));
  EXPECT_EQ(m.wParam, NetworkGolfWParam(kGolfPlayerDropped, 0));
  EXPECT_EQ(m.lParam, 2);
}

}  // namespace
