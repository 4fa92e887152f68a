// The comm manager against raw sockets playing the other machines: joining
// a host (ids, the join reply, the table's limit, a refusal), game data
// from a member becoming golf messages with the member's id, the answers a
// dialog cannot wait for, a member leaving; and every frame no valid
// machine sends dropped with nothing changed.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "game/flow/golf_flow.h"
#include "game/flow/golf_sync.h"
#include "net/comm/comm_layer.h"
#include "net/comm/comm_manager.h"
#include "net/comm/comm_thread.h"
#include "net/sockets/csock.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "support/comm_machine.h"
#include "support/golf_harness.h"
#include "support/loopback_block.h"
#include "sys/appstate.h"
#include "sys/registry_key.h"
#include "game/flow/course_selection.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put(Bytes &b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
uint32_t Word(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// A PlayerInfo: id, flags, golfer value, the name in 16 bytes (unterminated
// when `endless`).
void PutInfo(Bytes &b, uint32_t id, const char *name, bool endless = false) {
  Put(b, id);
  Put(b, 0);
  b.push_back(7);
  b.push_back(0);
  uint8_t field[16] = {};
  if (endless)
    std::memset(field, 'x', sizeof field);
  else
    std::strncpy(reinterpret_cast<char *>(field), name, 15);
  b.insert(b.end(), field, field + 16);
}

Bytes JoinRequest(const char *name, uint32_t extra = 0) {
  Bytes b;
  Put(b, kCtlJoinRequest);
  PutInfo(b, 0, name);
  uint8_t address[16] = {2, 0, 0x30, 0x39, 127, 0, 0, 1};
  b.insert(b.end(), address, address + 16);
  b.resize(b.size() + extra, 0);
  return b;
}

// A machine that speaks the framed stream by hand.
class RawPeer {
 public:
  explicit RawPeer(uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    connected_ = connect(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
  }
  explicit RawPeer(int fd) : fd_(fd), connected_(true) {}
  ~RawPeer() { Close(); }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  bool connected() const { return connected_; }
  void Send(uint32_t frameId, const Bytes &body, uint32_t claimed = ~0u) {
    Bytes f;
    Put(f, claimed == ~0u ? static_cast<uint32_t>(body.size()) : claimed);
    Put(f, frameId);
    f.insert(f.end(), body.begin(), body.end());
    ASSERT_EQ(send(fd_, f.data(), f.size(), MSG_NOSIGNAL), static_cast<ssize_t>(f.size()));
  }
  void GameData(std::vector<uint32_t> words, int32_t lengthDelta = 0) {
    Bytes b;
    Put(b, 0);
    Put(b, static_cast<uint32_t>(4 * words.size() + lengthDelta));
    for (uint32_t w : words) Put(b, w);
    Put(b, 0);
    Send(StreamSocket::kFrameGameData, b);
  }
  // The next frame: false when none came in time or the connection ended.
  bool Read(uint32_t &frameId, Bytes &body, int timeoutMs = 3000) {
    uint8_t head[8];
    if (!ReadAll(head, 8, timeoutMs)) return false;
    frameId = Word(head + 4);
    body.assign(Word(head), 0);
    return ReadAll(body.data(), body.size(), timeoutMs);
  }
  // True when the other end closed (before anything else came).
  bool SeesClose(int timeoutMs = 3000) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) != 1) return false;
    uint8_t byte;
    return recv(fd_, &byte, 1, 0) <= 0;
  }

 private:
  bool ReadAll(uint8_t *out, size_t n, int timeoutMs) {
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
  int fd_ = -1;
  bool connected_ = false;
};

class CommFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    game = harness.NewGame(1, 2);
    port = machine.Listen();
    ASSERT_NE(port, 0);
    gCommManager->SetLocalPlayerName("Host");
    gCommDebugHook = [](const char *) {};
  }
  void TearDown() override {
    game->modalDialog = 0;
    machine.Shutdown();
    PlatMsg m{};
    while (PLAT_PeekMessage(&m, gQueueWindow, kGolfMessage, kGolfMessage, PM_REMOVE))
      if (IsBlockCode(static_cast<uint32_t>(m.wParam & 0xFFFF))) FreeCommData(reinterpret_cast<void *>(m.lParam));
  }
  static bool IsBlockCode(uint32_t id) { return id == 0x717 || id == 0x718 || id == 0x716; }

  // A member that has joined: its reply read, the host's event taken.
  std::unique_ptr<RawPeer> Member(const char *name, uint32_t *id = nullptr) {
    auto peer = std::make_unique<RawPeer>(port);
    EXPECT_TRUE(peer->connected());
    peer->Send(StreamSocket::kFrameControl, JoinRequest(name));
    uint32_t frame = 0;
    Bytes reply;
    EXPECT_TRUE(peer->Read(frame, reply));
    EXPECT_EQ(frame, StreamSocket::kFrameControl);
    EXPECT_EQ(reply.size(), kJoinReplyBytes);
    if (reply.size() == kJoinReplyBytes) {
      EXPECT_EQ(Word(reply.data()), kCtlJoinReply);
      EXPECT_EQ(Word(reply.data() + 4), 0u);
      EXPECT_EQ(Word(reply.data() + 8), 1u);  // the host's id
      EXPECT_STREQ(reinterpret_cast<const char *>(reply.data() + 18), "Host");
      if (id) *id = Word(reply.data() + 34);
    }
    CommEvent e = NextEvent();
    EXPECT_EQ(e.code, uint32_t{kNetEvPeerAdded});
    if (e.code == kNetEvPeerAdded) {
      PlayerInfo info;
      std::memcpy(&info, reinterpret_cast<const void *>(e.data), sizeof info);
      EXPECT_STREQ(info.name, name);
      FreeCommData(reinterpret_cast<void *>(e.data));
    }
    return peer;
  }

  CommEvent NextEvent(int timeoutMs = 3000) {
    CommEvent e;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!gCommManager->PopEvent(e)) {
      if (std::chrono::steady_clock::now() > until) return CommEvent{};
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return e;
  }

  bool NextGolf(PlatMsg &m, int timeoutMs = 3000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
      if (PLAT_PeekMessage(&m, gQueueWindow, kGolfMessage, kGolfMessage, PM_REMOVE)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  GolfHarness harness;
  HarnessMode *game = nullptr;
  CommMachine machine;
  uint16_t port = 0;
};

TEST_F(CommFrames, AMembersGameDataAndLeavingReachTheGameWithItsId) {
  uint32_t id = 0;
  auto ann = Member("Ann", &id);
  EXPECT_EQ(id, 2u);
  gCommManager->SetPlayerReady(2);
  uint32_t frame;
  Bytes body;
  ASSERT_TRUE(ann->Read(frame, body));
  EXPECT_EQ(Word(body.data()), kCtlReady);
  EXPECT_EQ(Word(body.data() + 4), 2u);
  gCommManager->RebuildPlayerList(1);
  ASSERT_EQ(gCommManager->GetPlayerCount(), 2u);
  EXPECT_EQ(gCommManager->GetPlayerEntry(0)->id, 2u);
  EXPECT_STREQ(gCommManager->GetPlayerEntry(1)->name, "Host");

  // A block arrives with the sender of its connection, whatever it says.
  ann->GameData({kGolfBallPosition, 0x3F800000u, 0, 0, 1});
  PlatMsg m{};
  ASSERT_TRUE(NextGolf(m));
  EXPECT_EQ(m.wParam, NetworkGolfWParam(kGolfBallPosition, 2));
  const auto *block = reinterpret_cast<const uint8_t *>(m.lParam);
  EXPECT_EQ(Word(block), 2u);
  EXPECT_EQ(Word(block + 4), 20u);
  EXPECT_EQ(JW_MemGetPtrSize(block), 28u);
  FreeCommData(const_cast<uint8_t *>(block));

  // The host's own sends: to the member, and a copy to its own game.
  gCommManager->SendGameDataToAll(0, "\x05\x07\0\0\x2a\0\0\0", 8);
  ASSERT_TRUE(ann->Read(frame, body));
  EXPECT_EQ(frame, StreamSocket::kFrameGameData);
  ASSERT_EQ(body.size(), 8u + kGameDataOverhead);
  EXPECT_EQ(Word(body.data()), 0u);
  EXPECT_EQ(Word(body.data() + 4), 8u);
  EXPECT_EQ(Word(body.data() + 8), 0x705u);
  ASSERT_TRUE(NextGolf(m));
  EXPECT_EQ(m.wParam, NetworkGolfWParam(0x705, 1));
  gCommManager->PostGameMessage(1, 0x705, 0);  // to itself: nothing
  gCommManager->PostGameMessage(2, 0x729, 0x4000);
  ASSERT_TRUE(ann->Read(frame, body));
  EXPECT_EQ(Word(body.data() + 8), 0x729u);
  EXPECT_EQ(Word(body.data() + 12), 0x4000u);

  // Under a dialog the barrier and the keep-alive are answered at once;
  // the messages wait for it to close.
  game->modalDialog = 1;
  ann->GameData({kGolfSyncRequest, kGolfTurnSync});
  ann->GameData({0x72E, 0});
  ASSERT_TRUE(ann->Read(frame, body));
  EXPECT_EQ(Word(body.data() + 8), uint32_t{kGolfSyncAck});
  EXPECT_EQ(Word(body.data() + 12), kGolfDialogOpen);
  ASSERT_TRUE(ann->Read(frame, body));
  EXPECT_EQ(Word(body.data() + 8), 0x72Fu);
  EXPECT_FALSE(NextGolf(m, 200));
  game->modalDialog = 0;
  ASSERT_TRUE(NextGolf(m));
  EXPECT_EQ(m.wParam, NetworkGolfWParam(kGolfSyncRequest, 2));
  FreeCommData(reinterpret_cast<void *>(m.lParam));
  ASSERT_TRUE(NextGolf(m));
  EXPECT_EQ(m.wParam, NetworkGolfWParam(0x72E, 2));
  FreeCommData(reinterpret_cast<void *>(m.lParam));

  // Leaving: the screens get the player, the game the player-left message.
  ann->Close();
  CommEvent e = NextEvent();
  ASSERT_EQ(e.code, uint32_t{kNetEvPeerRemoved});
  PlayerInfo gone;
  std::memcpy(&gone, reinterpret_cast<const void *>(e.data), sizeof gone);
  EXPECT_EQ(gone.id, 2u);
  EXPECT_STREQ(gone.name, "Ann");
  FreeCommData(reinterpret_cast<void *>(e.data));
  ASSERT_TRUE(NextGolf(m));
  EXPECT_EQ(m.wParam, NetworkGolfWParam(kGolfPlayerDropped, 0));
  EXPECT_EQ(m.lParam, 2);
}

// A frame, and where it is sent from: a connection that has not joined,
// or a member.
struct Bad {
  const char *what;
  bool fromMember;
  uint32_t frameId;
  Bytes body;
};

Bytes Control(uint32_t type, uint32_t size) {
  Bytes b;
  Put(b, type);
  b.resize(size, 0);
  return b;
}

Bytes Counted(uint32_t type, uint32_t count, uint32_t each) {
  Bytes b;
  Put(b, type);
  Put(b, count);
  b.resize(8 + count * each, 0);
  return b;
}

Bytes Info(uint32_t type, uint32_t id, bool endless) {
  Bytes b;
  Put(b, type);
  PutInfo(b, id, "Eve", endless);
  return b;
}

Bytes Chat(uint32_t claimed, uint32_t actual) {
  Bytes b;
  Put(b, kCtlChat);
  Put(b, claimed);
  b.resize(8 + actual, 'a');
  return b;
}

Bytes GameBody(uint32_t length, uint32_t dataBytes) {
  Bytes b;
  Put(b, 0);
  Put(b, length);
  b.resize(8 + dataBytes, 0);
  Put(b, 0);
  return b;
}

TEST_F(CommFrames, FramesNoMachineSendsAreDroppedWithNothingChanged) {
  const std::vector<Bad> bad = {
      {"join request 45", false, 1, Control(kCtlJoinRequest, 45)},
      {"join request 47", false, 1, JoinRequest("Eve", 1)},
      {"join request 61", false, 1, JoinRequest("Eve", 15)},
      {"join request 63", false, 1, JoinRequest("Eve", 17)},
      {"join request with an endless name", false, 1, Info(kCtlJoinRequest, 0, true)},
      {"join reply from a stranger", false, 1, Control(kCtlJoinReply, 60)},
      {"join reply from a member", true, 1, Control(kCtlJoinReply, 60)},
      {"peer list at the host", true, 1, Counted(kCtlPeerList, 1, 16)},
      {"peer list of 3", true, 1, Counted(kCtlPeerList, 3, 16)},
      {"mesh done 9", true, 1, Control(kCtlMeshDone, 9)},
      {"mesh done from a stranger", false, 1, Control(kCtlMeshDone, 8)},
      {"hello at the host", false, 1, Info(kCtlPeerHello, 5, false)},
      {"hello reply unasked", true, 1, Info(kCtlHelloReply, 5, false)},
      {"roster from a member", true, 1, Counted(kCtlRoster, 1, 26)},
      {"roster of 34", true, 1, Counted(kCtlRoster, 34, 26)},
      {"player joined from a member", true, 1, Info(kCtlPlayerJoined, 5, false)},
      {"ready from a member", true, 1, Control(kCtlReady, 8)},
      {"not ready 12", true, 1, Control(kCtlNotReady, 12)},
      {"chat of 81", true, 1, Chat(81, 81)},
      {"chat longer than it says", true, 1, Chat(3, 4)},
      {"chat from a stranger", false, 1, Chat(2, 2)},
      {"join request from a member", true, 1, JoinRequest("Eve")},
      {"a control message of 2 bytes", true, 1, Bytes(2, 0)},
      {"game data before the join", false, 2, GameBody(8, 8)},
      {"game data with a long length", true, 2, GameBody(12, 8)},
      {"game data with a short length", true, 2, GameBody(4, 8)},
      {"game data of 4 bytes", true, 2, GameBody(4, 4)},
      {"game data of no frame", true, 2, Bytes(6, 0)},
  };
  auto member = Member("Mia");
  gCommManager->SetPlayerReady(2);
  uint32_t frame;
  Bytes body;
  ASSERT_TRUE(member->Read(frame, body));
  gCommStage = kCommStageGame;
  for (const Bad &b : bad) {
    SCOPED_TRACE(b.what);
    std::unique_ptr<RawPeer> stranger;
    RawPeer *from = member.get();
    if (!b.fromMember) {
      stranger = std::make_unique<RawPeer>(port);
      from = stranger.get();
    }
    from->Send(b.frameId, b.body);
    // A good chat after it on the member's connection: once it is heard
    // the bad frame has been handled (one connection's frames are taken in
    // order; a stranger's frame is taken before its join below).
    if (!b.fromMember) {
      stranger->Send(StreamSocket::kFrameControl, JoinRequest("Zed"));
      ASSERT_TRUE(stranger->Read(frame, body)) << "no reply after the bad frame";
      CommEvent added = NextEvent();
      ASSERT_EQ(added.code, uint32_t{kNetEvPeerAdded});
      PlayerInfo info;
      std::memcpy(&info, reinterpret_cast<const void *>(added.data), sizeof info);
      FreeCommData(reinterpret_cast<void *>(added.data));
      EXPECT_STREQ(info.name, "Zed");
      gCommManager->DropPlayer(info.id);
    }
    // (A line's allowance earned first: the member says one a case.)
    harness.clock += kChatLineGapMs;
    member->Send(StreamSocket::kFrameControl, Chat(2, 2));
    CommEvent e = NextEvent();
    ASSERT_EQ(e.code, uint32_t{kNetEvChat});
    EXPECT_STREQ(reinterpret_cast<const char *>(e.data), "Mia: aa");
    FreeCommData(reinterpret_cast<void *>(e.data));
    EXPECT_EQ(gCommManager->PendingEventCount(), 0u);
    PlatMsg m{};
    EXPECT_FALSE(NextGolf(m, 0));
    gCommManager->RebuildPlayerList(1);
    EXPECT_EQ(gCommManager->GetPlayerCount(), 2u);
    EXPECT_EQ(gCommManager->GetLocalPlayerId(), 1u);
  }
  // The member still plays: its game data still reaches the game.
  member->GameData({0x705, 0});
  PlatMsg m{};
  ASSERT_TRUE(NextGolf(m));
  EXPECT_EQ(m.wParam, NetworkGolfWParam(0x705, 2));
}

// The next chat line a raw member reads (other frames skipped); "" when
// none comes.
std::string ReadChat(RawPeer &peer, int timeoutMs = 3000) {
  uint32_t frame;
  Bytes body;
  while (peer.Read(frame, body, timeoutMs))
    if (frame == StreamSocket::kFrameControl && body.size() >= 8 && Word(body.data()) == kCtlChat)
      return std::string(body.begin() + 8, body.end());
  return "";
}

Bytes ChatOf(const std::string &text) {
  Bytes b;
  Put(b, kCtlChat);
  Put(b, static_cast<uint32_t>(text.size()));
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

// What a member says reaches the others under the name it joined with,
// whatever name it writes; a few lines a second, the rest dropped; and
// never into a connection already behind with what it has to send.
TEST_F(CommFrames, AMembersChatCarriesItsNameComesAtItsPaceAndFillsNoOtherQueue) {
  auto ann = Member("Ann");
  auto bob = Member("Bob");
  // The host's line for a member's, and what the others read: the same.
  const struct {
    std::string said, shown;
  } lines[] = {
      {"Bob: fore!", "Bob: fore!"},                  // a copy's own line, its name in front
      {"fore!", "Bob: fore!"},                       // no name
      {"Ann: it is me, Ann", "Bob: Ann: it is me, Ann"},  // another's name
      {"Bob:fore", "Bob: Bob:fore"},
      {"Bob: ", "Bob: Bob: "},
      {std::string(80, 'z'), "Bob: " + std::string(75, 'z')},  // cut at 80
  };
  for (const auto &line : lines) {
    SCOPED_TRACE(line.said);
    harness.clock += kChatLineGapMs;
    bob->Send(StreamSocket::kFrameControl, ChatOf(line.said));
    CommEvent e = NextEvent();
    ASSERT_EQ(e.code, uint32_t{kNetEvChat});
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(e.data)), line.shown);
    FreeCommData(reinterpret_cast<void *>(e.data));
    EXPECT_EQ(ReadChat(*ann), line.shown);
  }

  // The pace: kChatBurst lines at once, then one each kChatLineGapMs. A
  // mesh-done after them says when the host has read them all.
  const auto say = [&](const std::vector<std::string> &said) {
    for (const std::string &text : said) bob->Send(StreamSocket::kFrameControl, ChatOf(text));
    bob->Send(StreamSocket::kFrameControl, Counted(kCtlMeshDone, 1, 0));
    std::vector<std::string> shown;
    for (CommEvent e = NextEvent(); e.code == kNetEvChat; e = NextEvent()) {
      shown.emplace_back(reinterpret_cast<const char *>(e.data));
      FreeCommData(reinterpret_cast<void *>(e.data));
    }
    return shown;
  };
  harness.clock += kChatBurst * kChatLineGapMs;
  std::vector<std::string> flood, taken;
  for (uint32_t i = 0; i < kChatBurst + 5; ++i) flood.push_back("line " + std::to_string(i));
  for (uint32_t i = 0; i < kChatBurst; ++i) taken.push_back("Bob: line " + std::to_string(i));
  EXPECT_EQ(say(flood), taken);
  harness.clock += kChatLineGapMs - 1;
  EXPECT_EQ(say({"too soon"}), std::vector<std::string>{});
  harness.clock += 1;
  EXPECT_EQ(say({"in time", "too soon"}), std::vector<std::string>{"Bob: in time"});
  for (const std::string &text : taken) EXPECT_EQ(ReadChat(*ann), text);
  EXPECT_EQ(ReadChat(*ann), "Bob: in time");

  // Paced sends, the clock standing still: what the host sends Ann waits.
  // A line Bob says meanwhile is shown at the host but not queued for Ann.
  CSock::SetPacingForTest(true);
  const std::vector<uint32_t> big(3000, 0x705);
  for (int i = 0; i < 2; ++i) gCommManager->SendGameData(2, big.data(), static_cast<uint32_t>(big.size() * 4));
  // A line earned, and the next send's turn not come.
  static_assert(kChatLineGapMs < CSock::kPaceMs);
  harness.clock += kChatLineGapMs;
  EXPECT_EQ(say({"while Ann is behind"}), std::vector<std::string>{"Bob: while Ann is behind"});
  // The clock runs on: Ann gets the game data, then the next line.
  struct Ticker {
    std::atomic<uint32_t> &clock;
    std::atomic<bool> on{true};
    std::thread thread{[this] {
      while (on) {
        clock += 50;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }};
    ~Ticker() {
      on = false;
      thread.join();
      CSock::SetPacingForTest(false);
    }
  } ticker{harness.clock};
  uint32_t frame;
  Bytes body;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(ann->Read(frame, body, 5000)) << "game data " << i;
    EXPECT_EQ(frame, StreamSocket::kFrameGameData);
  }
  EXPECT_EQ(say({"caught up"}), std::vector<std::string>{"Bob: caught up"});
  EXPECT_EQ(ReadChat(*ann, 5000), "Bob: caught up");
}

TEST_F(CommFrames, The33rdJoinerIsClosedUnansweredAndARefusedOneHearsWhy) {
  std::vector<std::unique_ptr<RawPeer>> members;
  for (uint32_t i = 0; i < CommManager::kConnections; ++i) {
    uint32_t id = 0;
    members.push_back(Member(("M" + std::to_string(i)).c_str(), &id));
    ASSERT_EQ(id, i + 2);
  }
  RawPeer late(port);
  late.Send(StreamSocket::kFrameControl, JoinRequest("Late"));
  EXPECT_TRUE(late.SeesClose());
  EXPECT_EQ(gCommManager->PendingEventCount(), 0u);

  // Not accepting: refused with 99, and the id counted all the same.
  gCommManager->SetAcceptingPlayers(0);
  RawPeer refused(port);
  refused.Send(StreamSocket::kFrameControl, JoinRequest("No"));
  uint32_t frame;
  Bytes reply;
  ASSERT_TRUE(refused.Read(frame, reply));
  ASSERT_EQ(reply.size(), kJoinReplyBytes);
  EXPECT_EQ(Word(reply.data() + 4), kJoinRefused);
  EXPECT_EQ(Word(reply.data() + 34), 35u);
}

TEST(CommJoiner, ARefusedJoinShowsTheTextAndClosesTheLayer) {
  GolfHarness harness;
  // A host by hand on a port of its own.
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len), 0);
  CommMachine machine;
  std::thread host([&] {
    pollfd p{listener, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    RawPeer joiner(accept(listener, nullptr, nullptr));
    uint32_t frame;
    Bytes request;
    ASSERT_TRUE(joiner.Read(frame, request));
    EXPECT_EQ(frame, StreamSocket::kFrameControl);
    ASSERT_EQ(request.size(), kJoinRequestBytes);
    EXPECT_EQ(Word(request.data()), kCtlJoinRequest);
    EXPECT_EQ(Word(request.data() + 4), 0u);  // no id yet
    EXPECT_STREQ(reinterpret_cast<const char *>(request.data() + 14), "Kim");
    EXPECT_EQ(request[30], 2);  // its listener's address
    Bytes refusal;
    Put(refusal, kCtlJoinReply);
    Put(refusal, kJoinRefused);
    PutInfo(refusal, 1, "Host");
    PutInfo(refusal, 2, "");
    joiner.Send(StreamSocket::kFrameControl, refusal);
    EXPECT_TRUE(joiner.SeesClose());
  });
  gMakeNetSession = [](int) -> NetSessionBase * { return new IdleSession; };
  ASSERT_EQ(CreateCommLayer(kConnectLanTcp), 1);
  gCommManager->SetLocalPlayerName("Kim");
  uint8_t wire[16] = {2, 0};
  std::memcpy(wire + 2, &a.sin_port, 2);
  std::memcpy(wire + 4, &a.sin_addr, 4);
  ASSERT_EQ(gCommManager->JoinHost(wire), 1);
  host.join();
  close(listener);
  CommEvent e;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (!gCommManager->PopEvent(e) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(e.code, uint32_t{kNetEvErrorText});
  EXPECT_STREQ(reinterpret_cast<const char *>(e.data), GameText("gCantJoinStr", 0, "That game cannot be joined now."));
  EXPECT_EQ(gCommManager->HasJoined(), 0);
  EXPECT_EQ(gCommManager->IsHosting(), 0);
  machine.Shutdown();
}

// Copies on one machine each have a LAN address of their own: a joiner's
// connection to its host comes from its own, which the host (a process of
// its own here) sees; it once came from the machine's first address.
TEST(CommJoiner, AJoinerConnectsFromItsOwnLanAddress) {
  GolfHarness harness;
  const testsupport::LoopbackBlock &block = testsupport::OwnLoopback();
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(block.AddressHostOrder(1));
  socklen_t len = sizeof a;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len), 0);
  int told[2];
  ASSERT_EQ(pipe(told), 0);
  const pid_t host = fork();
  ASSERT_GE(host, 0);
  if (host == 0) {
    // The host: tells the address the first connection comes from.
    pollfd p{listener, POLLIN, 0};
    uint32_t from = 0;
    if (poll(&p, 1, 10000) == 1) {
      const int fd = accept(listener, nullptr, nullptr);
      sockaddr_in peer{};
      socklen_t n = sizeof peer;
      if (fd >= 0 && getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &n) == 0) from = peer.sin_addr.s_addr;
    }
    _exit(write(told[1], &from, sizeof from) == sizeof from ? 0 : 1);
  }
  close(listener);
  close(told[1]);
  {
    RegistryKey key("Network", 1);
    key.SetString("LanAddress", block.Address(2).c_str());
    key.Close();
  }
  CommMachine machine;
  gMakeNetSession = [](int) -> NetSessionBase * { return new IdleSession; };
  ASSERT_EQ(CreateCommLayer(kConnectLanTcp), 1);
  gCommManager->SetLocalPlayerName("Kim");
  uint8_t wire[16] = {2, 0};
  std::memcpy(wire + 2, &a.sin_port, 2);
  std::memcpy(wire + 4, &a.sin_addr, 4);
  EXPECT_EQ(gCommManager->JoinHost(wire), 1);
  uint32_t from = 0;
  pollfd p{told[0], POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 10000), 1);
  EXPECT_EQ(read(told[0], &from, sizeof from), static_cast<ssize_t>(sizeof from));
  close(told[0]);
  int status = 0;
  waitpid(host, &status, 0);
  machine.Shutdown();
  {
    RegistryKey key("Network", 1);
    key.SetString("LanAddress", "");
    key.Close();
  }
  EXPECT_EQ(ntohl(from), block.AddressHostOrder(2));
}

// The host's game listens on the LAN address the player set, and there
// alone; on every address only when none is set.
TEST(CommHost, TheGameListensOnTheLanAddressSetOrOnEveryAddressWithoutOne) {
  GolfHarness harness;
  const testsupport::LoopbackBlock &block = testsupport::OwnLoopback();
  const auto reaches = [&](int address, uint16_t port) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(block.AddressHostOrder(address));
    to.sin_port = htons(port);
    const bool connected = connect(s, reinterpret_cast<const sockaddr *>(&to), sizeof to) == 0;
    close(s);
    return connected;
  };
  const struct {
    std::string setting;
    uint32_t bound;  // host order
    bool onOthers;
  } cases[] = {{block.Address(5), block.AddressHostOrder(5), false}, {"", 0, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE("LanAddress \"" + c.setting + "\"");
    {
      RegistryKey key("Network", 1);
      key.SetString("LanAddress", c.setting.c_str());
      key.Close();
    }
    CommMachine machine;
    gMakeNetSession = [](int) -> NetSessionBase * { return new IdleSession; };
    ASSERT_EQ(CreateCommLayer(kConnectLanTcp), 1);
    uint8_t wire[16] = {};
    ASSERT_EQ(gCommManager->OpenListener(wire), 1);
    uint16_t port;
    uint32_t bound;
    std::memcpy(&port, wire + 2, 2);
    std::memcpy(&bound, wire + 4, 4);
    port = ntohs(port);
    EXPECT_EQ(ntohl(bound), c.bound);
    EXPECT_TRUE(reaches(5, port));
    EXPECT_EQ(reaches(6, port), c.onOthers);
    machine.Shutdown();
  }
  RegistryKey key("Network", 1);
  key.SetString("LanAddress", "");
  key.Close();
}

}  // namespace

// The host's challenge on a joiner's connection: its nonce.
static Bytes Challenge(RawPeer &peer, const char *name) {
  peer.Send(StreamSocket::kFrameControl, JoinRequest(name));
  uint32_t frame = 0;
  Bytes challenge;
  EXPECT_TRUE(peer.Read(frame, challenge));
  EXPECT_EQ(challenge.size(), kJoinChallengeBytes);
  if (challenge.size() != kJoinChallengeBytes) return Bytes(kJoinNonceBytes, 0);
  EXPECT_EQ(Word(challenge.data()), uint32_t{kCtlJoinChallenge});
  return Bytes(challenge.begin() + 4, challenge.end());
}

// The join request again with a proof: the reply's refused word.
static uint32_t Prove(RawPeer &peer, const char *name, const Bytes &proof) {
  Bytes request = JoinRequest(name);
  request.insert(request.end(), proof.begin(), proof.end());
  peer.Send(StreamSocket::kFrameControl, request);
  uint32_t frame = 0;
  Bytes reply;
  EXPECT_TRUE(peer.Read(frame, reply));
  EXPECT_EQ(reply.size(), kJoinReplyBytes);
  return reply.size() == kJoinReplyBytes ? Word(reply.data() + 4) : 0xFFFFFFFFu;
}

static Bytes ProofOf(const uint8_t *key, const Bytes &nonce) {
  Bytes proof(kJoinProofBytes);
  CommManager::JoinProof(key, nonce.data(), proof.data());
  return proof;
}

TEST_F(CommFrames, AProtectedGameTakesOnlyAProofOverANonceOfTheConnectionsOwn) {
  uint8_t key[kJoinKeyBytes];
  for (uint32_t i = 0; i < kJoinKeyBytes; ++i) key[i] = static_cast<uint8_t>(0xA0 + i);
  gCommManager->RequireJoinKey(key);
  // The right proof over the nonce the host gave: taken.
  RawPeer first(port);
  const Bytes nonce = Challenge(first, "Right");
  const Bytes proof = ProofOf(key, nonce);
  EXPECT_EQ(Prove(first, "Right", proof), 0u);
  CommEvent e = NextEvent();
  EXPECT_EQ(e.code, uint32_t{kNetEvPeerAdded});
  if (CommEventOwnsData(e.code)) FreeCommData(reinterpret_cast<void *>(e.data));
  // The same join overheard and sent again: another nonce, so refused, and
  // the connection let go.
  RawPeer replay(port);
  EXPECT_NE(Challenge(replay, "Right"), nonce);
  EXPECT_EQ(Prove(replay, "Right", proof), kJoinRefused);
  EXPECT_TRUE(replay.SeesClose());
  // A proof sent before any nonce was asked for, and one a bit off.
  RawPeer unasked(port);
  EXPECT_EQ(Prove(unasked, "Early", proof), kJoinRefused);
  RawPeer wrong(port);
  Bytes off = ProofOf(key, Challenge(wrong, "Wrong"));
  off.back() ^= 1;
  EXPECT_EQ(Prove(wrong, "Wrong", off), kJoinRefused);
  // A refused connection gets no second try: nothing more is answered.
  uint32_t frame = 0;
  Bytes reply;
  wrong.Send(StreamSocket::kFrameControl, JoinRequest("Again"));
  EXPECT_FALSE(wrong.Read(frame, reply, 300));
  EXPECT_EQ(gCommManager->PendingEventCount(), 0u);
  // Taken away, a bare join is welcome again.
  gCommManager->RequireJoinKey(nullptr);
  RawPeer later(port);
  later.Send(StreamSocket::kFrameControl, JoinRequest("Later"));
  ASSERT_TRUE(later.Read(frame, reply));
  EXPECT_EQ(Word(reply.data() + 4), 0u);
  e = NextEvent();
  if (CommEventOwnsData(e.code)) FreeCommData(reinterpret_cast<void *>(e.data));
}

// With the sockets paced as in play, on a clock only the test moves:
// strangers the host refuses, and strangers that never say who they are,
// cost a joiner at most one pacing step and never its place; the idle ones
// are let go once their time to join is up. No thread ever sleeps on the
// clock.
TEST_F(CommFrames, StrangersNeitherHoldUpNorLockOutAJoiner) {
  const uint32_t start = 0xFFFFE000u;
  // Static: the notification thread may call a copy of the clock a moment
  // after the test has put another back.
  static std::atomic<uint32_t> now;
  now = start;
  PlatTestClock clock{[] { return now.load(); }, [&](uint32_t) { ADD_FAILURE() << "a thread slept on the clock"; }};
  PLAT_SetTestClock(&clock);
  CSock::SetPacingForTest(true);
  struct Restore {
    const PlatTestClock *clock;
    ~Restore() {
      CSock::SetPacingForTest(false);
      PLAT_SetTestClock(clock);
    }
  } restore{harness.TestClock()};
  uint32_t frame = 0;
  Bytes reply;
  // A stranger whose bad frame closes it: once it has gone, the host has
  // taken every connection made before it (it takes them in order).
  const auto allTaken = [this] {
    RawPeer probe(port);
    probe.Send(StreamSocket::kFrameControl, Bytes(2, 0), 0x7FFFFFFFu);
    return probe.SeesClose(20000);
  };

  // Twenty joins the host refuses, all answered at the first pacing step.
  gCommManager->SetAcceptingPlayers(0);
  std::vector<std::unique_ptr<RawPeer>> refused;
  for (int i = 0; i < 20; ++i) {
    refused.push_back(std::make_unique<RawPeer>(port));
    refused.back()->Send(StreamSocket::kFrameControl, JoinRequest("No"));
  }
  ASSERT_TRUE(allTaken());
  now = start + CSock::kPaceMs;
  for (auto &peer : refused) {
    ASSERT_TRUE(peer->Read(frame, reply, 20000));
    EXPECT_EQ(Word(reply.data() + 4), kJoinRefused);
    EXPECT_TRUE(peer->SeesClose(20000));
  }
  EXPECT_EQ(now.load(), start + CSock::kPaceMs);

  // A whole table's worth of idle strangers, then a joiner: answered one
  // pacing step after it came.
  gCommManager->SetAcceptingPlayers(1);
  std::vector<std::unique_ptr<RawPeer>> idle;
  for (uint32_t i = 0; i < CommManager::kConnections; ++i) idle.push_back(std::make_unique<RawPeer>(port));
  ASSERT_TRUE(allTaken());
  RawPeer joiner(port);
  joiner.Send(StreamSocket::kFrameControl, JoinRequest("Ann"));
  ASSERT_TRUE(allTaken());
  now = start + 2 * CSock::kPaceMs;
  ASSERT_TRUE(joiner.Read(frame, reply, 20000));
  EXPECT_EQ(Word(reply.data() + 4), 0u);
  CommEvent e = NextEvent(20000);
  EXPECT_EQ(e.code, uint32_t{kNetEvPeerAdded});
  if (CommEventOwnsData(e.code)) FreeCommData(reinterpret_cast<void *>(e.data));

  // Their time up, the idle strangers go; the member stays.
  now = start + CommManager::kJoinTimeMs + 2 * CSock::kPaceMs;
  for (auto &peer : idle) EXPECT_TRUE(peer->SeesClose(20000));
  gCommManager->SendChat("still here");
  now += CSock::kPaceMs;
  ASSERT_TRUE(joiner.Read(frame, reply, 20000));
  EXPECT_EQ(Word(reply.data()), uint32_t{kCtlChat});
  e = NextEvent();
  if (CommEventOwnsData(e.code)) FreeCommData(reinterpret_cast<void *>(e.data));
}

// A member whose connection takes nothing more is lost to the game as if it
// had gone, once it has taken nothing for the stall limit on the clock: the
// screens hear of it and the game gets the player-left message. The host's
// sends to the others never wait for it meanwhile.
TEST_F(CommFrames, AMemberThatReadsNothingIsLostAsIfItHadLeft) {
  const uint32_t start = 0x9E3779B9u;
  // Static: the notification thread may call a copy of the clock a moment
  // after the test has put another back.
  static std::atomic<uint32_t> now;
  now = start;
  PlatTestClock clock{[] { return now.load(); }, [&](uint32_t) { ADD_FAILURE() << "a thread slept on the clock"; }};
  PLAT_SetTestClock(&clock);
  struct Restore {
    const PlatTestClock *clock;
    ~Restore() { PLAT_SetTestClock(clock); }
  } restore{harness.TestClock()};
  auto ann = Member("Ann");
  auto bob = Member("Bob");
  gCommManager->SetPlayerReady(2);
  gCommManager->SetPlayerReady(3);
  uint32_t frame = 0;
  Bytes body;
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(bob->Read(frame, body));
  // Ann reads nothing from here on; Bob gets every frame.
  std::vector<uint8_t> data(60000, 0);
  const uint32_t code = 0x705;
  std::memcpy(data.data(), &code, 4);
  for (int i = 0; i < 20; ++i) gCommManager->SendGameDataToAll(0, data.data(), static_cast<uint32_t>(data.size()));
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(bob->Read(frame, body, 20000)) << i;
    EXPECT_EQ(body.size(), data.size() + kGameDataOverhead);
  }
  EXPECT_EQ(gCommManager->PendingEventCount(), 0u);
  now = start + CSock::kStallMs;
  CommEvent e = NextEvent(20000);
  ASSERT_EQ(e.code, uint32_t{kNetEvPeerRemoved});
  PlayerInfo gone;
  std::memcpy(&gone, reinterpret_cast<const void *>(e.data), sizeof gone);
  FreeCommData(reinterpret_cast<void *>(e.data));
  EXPECT_EQ(gone.id, 2u);
  PlatMsg m{};
  bool left = false;
  while (!left && NextGolf(m, 20000)) left = m.wParam == NetworkGolfWParam(kGolfPlayerDropped, 0) && m.lParam == 2;
  EXPECT_TRUE(left);
}
