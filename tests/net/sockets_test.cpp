// The sockets: the framing of the stream (cut anywhere, sent in one piece
// or two), hostile headers, whole frames from two sending threads, the
// pacing on a test clock with no thread waiting for it, a peer that reads
// nothing dropped as lost, connects that fail, the notification thread's
// table, a close while a handler runs, broadcasts, the error texts, and two
// processes talking over 127.0.0.1 (socket_peer).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "net/sockets/socket_window.h"
#include "net/sockets/stream_socket.h"
#include "net/sockets/winsock_error.h"
#include "platform/platform.h"
#include "socket_frames.h"
#include "support/loopback_block.h"
#include "sys/jw/jw_mem.h"
#include "sys/util/byte_order.h"

namespace {

using namespace std::chrono_literals;

struct Frame {
  uint32_t id;
  std::vector<uint8_t> body;
  bool onSocketThread;
};

// What a socket heard, for the test thread to wait on.
struct Inbox {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<Frame> frames;
  std::vector<int32_t> connects, closes;

  void TakeFrame(uint32_t id, void *body) {
    const uint32_t length = JW_MemGetPtrSize(body);
    Frame f{id, std::vector<uint8_t>(static_cast<uint8_t *>(body), static_cast<uint8_t *>(body) + length),
            OnSocketWindowThread()};
    JW_MemFreePtr(body);
    Note([&] { frames.push_back(std::move(f)); });
  }
  template <class F>
  void Note(F change) {
    {
      std::lock_guard<std::mutex> l(lock);
      change();
    }
    changed.notify_all();
  }
  template <class P>
  bool WaitFor(P ready, std::chrono::milliseconds limit = 20s) {
    std::unique_lock<std::mutex> l(lock);
    return changed.wait_for(l, limit, ready);
  }
};

class TestStream : public StreamSocket {
 public:
  explicit TestStream(Inbox &inbox) : m_inbox(inbox) {}
  ~TestStream() override {
    Close();
    WaitForSocketHandler(static_cast<CSock *>(this));
  }
  void OnMessage(uint32_t frameId, void *body) override { m_inbox.TakeFrame(frameId, body); }
  void OnConnect(int32_t error) override {
    StreamSocket::OnConnect(error);
    m_inbox.Note([&] { m_inbox.connects.push_back(error); });
  }
  void OnClose(int32_t error) override {
    m_inbox.Note([&] { m_inbox.closes.push_back(error); });
  }
  void OnReceive(int32_t error) override {
    ++wakes;
    StreamSocket::OnReceive(error);
  }
  std::atomic<int> wakes{0};  // reads the socket thread made
  // Lingers after a large frame's header went, as a thread that lost the
  // processor there would.
  bool pauseAfterHeader = false;

 protected:
  uint32_t SendRaw(const void *data, uint32_t length, int32_t *closeError) override {
    const uint32_t sent = StreamSocket::SendRaw(data, length, closeError);
    if (pauseAfterHeader && length == kHeaderSize) std::this_thread::sleep_for(2ms);
    return sent;
  }

 private:
  Inbox &m_inbox;
};

// Listens on 127.0.0.1 at a port the system chooses; takes one connection.
class TestListener : public StreamSocket {
 public:
  explicit TestListener(Inbox &inbox) : m_inbox(inbox) {}
  ~TestListener() override {
    Close();
    WaitForSocketHandler(static_cast<CSock *>(this));
  }
  uint16_t Start() {
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (!CreateStream(kFamilyIP, 0) || !Bind(reinterpret_cast<sockaddr *>(&any)) || !Listen(4)) return 0;
    sockaddr_in bound{};
    GetLocalAddress(reinterpret_cast<sockaddr *>(&bound));
    return ntohs(bound.sin_port);
  }
  void OnAccept(int32_t) override {
    auto taken = std::make_unique<TestStream>(m_inbox);
    if (!Accept(taken.get(), nullptr)) return;
    m_inbox.Note([&] { accepted = std::move(taken); });
  }
  std::unique_ptr<TestStream> accepted;

 private:
  Inbox &m_inbox;
};

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  return a;
}

class Sockets : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CreateSocketWindow(), 1);
    CSock::SetPacingForTest(false);
  }
  void TearDown() override {
    StopSocketWindow();
    CSock::SetPacingForTest(true);
  }
};

// Two stream sockets of this process connected over 127.0.0.1: the
// client's inbox and the accepted side's.
struct Pair {
  Inbox clientInbox, serverInbox;
  TestListener listener{serverInbox};
  TestStream client{clientInbox};

  bool Connect() {
    const uint16_t port = listener.Start();
    if (!port || !client.CreateStream(kFamilyIP, 0)) return false;
    const sockaddr_in to = Loopback(port);
    if (!client.Connect(reinterpret_cast<const sockaddr *>(&to))) return false;
    return clientInbox.WaitFor([&] { return !clientInbox.connects.empty(); }) && clientInbox.connects[0] == 0 &&
           serverInbox.WaitFor([&] { return listener.accepted != nullptr; });
  }
  StreamSocket &Server() { return *listener.accepted; }
};

// ---- framing -------------------------------------------------------------------

// Records what SendMessage hands to the send layer, and what the receiving
// state machine delivers.
class RecordingStream : public StreamSocket {
 public:
  std::vector<std::vector<uint8_t>> sends;
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> messages;
  void OnMessage(uint32_t frameId, void *body) override {
    const auto *p = static_cast<uint8_t *>(body);
    messages.emplace_back(frameId, std::vector<uint8_t>(p, p + JW_MemGetPtrSize(body)));
    JW_MemFreePtr(body);
  }

 protected:
  uint32_t SendRaw(const void *data, uint32_t length, int32_t *closeError) override {
    *closeError = 0;
    const auto *p = static_cast<const uint8_t *>(data);
    sends.emplace_back(p, p + length);
    return length;
  }
};

std::vector<uint8_t> Wire(uint32_t id, const std::vector<uint8_t> &body) {
  std::vector<uint8_t> out(8);
  byteorder::PutU32(out.data(), static_cast<uint32_t>(body.size()));
  byteorder::PutU32(out.data() + 4, id);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

TEST(SocketFraming, AStreamCutAnywhereYieldsTheSameMessages) {
  const std::vector<std::pair<uint32_t, std::vector<uint8_t>>> sent = {
      {1, sockettest::FrameBody(0, 40)},  {0, {}}, {2, sockettest::FrameBody(1, 3)},
      {0, sockettest::FrameBody(2, 9000)}, {1, {}}, {2, sockettest::FrameBody(3, 5)},
  };
  std::vector<uint8_t> stream;
  for (const auto &[id, body] : sent) {
    const auto w = Wire(id, body);
    stream.insert(stream.end(), w.begin(), w.end());
  }
  // Cut points: the first message's header in two reads and its body in
  // three; everything in one read (several messages and an empty body
  // together); byte by byte; and random cuts.
  std::vector<std::vector<size_t>> cuts = {{3, 8, 20, 30}, {}, {}};
  for (size_t i = 1; i < stream.size(); ++i) cuts[2].push_back(i);
  std::mt19937 random(1234);
  for (int r = 0; r < 20; ++r) {
    std::vector<size_t> c;
    for (size_t at = 0;;) {
      at += 1 + random() % 700;
      if (at >= stream.size()) break;
      c.push_back(at);
    }
    cuts.push_back(c);
  }
  for (size_t k = 0; k < cuts.size(); ++k) {
    SCOPED_TRACE(k);
    RecordingStream s;
    size_t from = 0;
    for (size_t at : cuts[k]) {
      ASSERT_EQ(s.TakeBytes(stream.data() + from, static_cast<uint32_t>(at - from)), 0);
      from = at;
    }
    ASSERT_EQ(s.TakeBytes(stream.data() + from, static_cast<uint32_t>(stream.size() - from)), 0);
    EXPECT_EQ(s.messages, sent);
  }
}

TEST(SocketFraming, SmallFramesGoInOneSendLargerOnesInTwo) {
  const struct {
    uint32_t length;
    std::vector<uint32_t> sends;
  } cases[] = {{0, {8}}, {16384, {16392}}, {16385, {8, 16385}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.length);
    RecordingStream s;
    const auto body = sockettest::FrameBody(7, c.length);
    EXPECT_EQ(s.SendMessage(2, c.length, body.data()), 1);
    std::vector<uint32_t> sizes;
    std::vector<uint8_t> wire;
    for (const auto &piece : s.sends) {
      sizes.push_back(static_cast<uint32_t>(piece.size()));
      wire.insert(wire.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(sizes, c.sends);
    EXPECT_EQ(wire, Wire(2, body));
  }
}

TEST(SocketFraming, HostileHeadersCloseBeforeAnythingIsAllocated) {
  const struct {
    uint32_t id, length;
    int32_t refused;
  } cases[] = {
      {1, 0xFFFFFFFFu, WSAEMSGSIZE}, {1, 65537, WSAEMSGSIZE},    {2, 65537, WSAEMSGSIZE},
      {0, (1u << 20) + 1, WSAEMSGSIZE}, {3, 0, WSAEINVAL},        {0xFFFFFFFFu, 4, WSAEINVAL},
      // At the caps the block is asked for; a refused one closes as well.
      {1, 65536, WSAENOBUFS},        {0, 1u << 20, WSAENOBUFS},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.length);
    RecordingStream s;
    uint8_t header[8];
    byteorder::PutU32(header, c.length);
    byteorder::PutU32(header + 4, c.id);
    // The next allocation fails: a refusal that never asked leaves it
    // pending for the check below.
    JW_MemFailAllocationsForTest(1);
    EXPECT_EQ(s.TakeBytes(header, 8), c.refused);
    void *probe = JW_MemTryAllocPtr(1, 0);
    JW_MemFailAllocationsForTest(0);
    EXPECT_EQ(probe == nullptr, c.refused != WSAENOBUFS) << "allocation asked for";
    JW_MemFreePtr(probe);
    // A refused stream takes nothing more, not even a good frame.
    const auto good = Wire(1, {1, 2, 3});
    EXPECT_EQ(s.TakeBytes(good.data(), static_cast<uint32_t>(good.size())), c.refused);
    EXPECT_TRUE(s.messages.empty());
  }
}

// ---- connections -------------------------------------------------------------

TEST_F(Sockets, AHostileHeaderFromThePeerClosesTheConnection) {
  Pair p;
  ASSERT_TRUE(p.Connect());
  uint8_t header[8];
  byteorder::PutU32(header, 0xFFFFFFFFu);
  byteorder::PutU32(header + 4, 1);
  ASSERT_EQ(p.client.Send(header, 8), 8u);
  // The first close each side heard, read under the inbox's lock: the
  // notification thread may still add more.
  int32_t serverClose = 0, clientClose = 0;
  ASSERT_TRUE(p.serverInbox.WaitFor([&] { return !p.serverInbox.closes.empty() && ((serverClose = p.serverInbox.closes[0]), true); }));
  EXPECT_EQ(serverClose, WSAEMSGSIZE);
  EXPECT_EQ(p.Server().State(), CSock::kClosed);
  EXPECT_EQ(p.Server().Socket(), kInvalidSocket);
  // The peer hears the abortive close as a reset or a close.
  ASSERT_TRUE(p.clientInbox.WaitFor([&] { return !p.clientInbox.closes.empty() && ((clientClose = p.clientInbox.closes[0]), true); }));
  EXPECT_TRUE(clientClose == WSAECONNRESET || clientClose == WSAESHUTDOWN);
}

TEST_F(Sockets, TwoThreadsSendingOnOneSocketSendWholeFramesOnly) {
  Pair p;
  ASSERT_TRUE(p.Connect());
  p.client.pauseAfterHeader = true;
  constexpr int kLarge = 6;
  const auto large = sockettest::FrameBody(1, 100 * 1024);
  std::atomic<bool> bigDone{false};
  std::thread big([&] {
    for (int i = 0; i < kLarge; ++i) EXPECT_EQ(p.client.SendMessage(0, static_cast<uint32_t>(large.size()), large.data()), 1);
    bigDone = true;
  });
  // Small frames all the while, so one is always waiting for the socket
  // when a large frame's header has gone.
  uint32_t smalls = 0;
  std::thread small([&] {
    while (!bigDone || smalls < 20) {
      uint8_t body[8];
      byteorder::PutU32(body, 0xC0DE0000u + smalls);
      byteorder::PutU32(body + 4, ~(0xC0DE0000u + smalls));
      EXPECT_EQ(p.client.SendMessage(1, 8, body), 1);
      ++smalls;
    }
  });
  big.join();
  small.join();
  Inbox &in = p.serverInbox;
  ASSERT_TRUE(in.WaitFor([&] { return in.frames.size() == kLarge + smalls || !in.closes.empty(); }, 60s))
      << in.frames.size();
  ASSERT_TRUE(in.closes.empty()) << in.closes[0];
  uint32_t larges = 0, next = 0;
  for (const Frame &f : in.frames) {
    EXPECT_TRUE(f.onSocketThread);
    if (f.id == 0) {
      EXPECT_EQ(f.body, large);
      ++larges;
    } else {
      ASSERT_EQ(f.body.size(), 8u);
      EXPECT_EQ(byteorder::GetU32(f.body.data()), 0xC0DE0000u + next);
      EXPECT_EQ(byteorder::GetU32(f.body.data() + 4), ~(0xC0DE0000u + next));
      ++next;
    }
  }
  EXPECT_EQ(larges, kLarge);
  EXPECT_EQ(next, smalls);
}

// A large frame's body is read as it comes, not a small buffer's worth a
// wake: 64 KiB in 4 KiB reads took 17 wakes.
TEST_F(Sockets, ALargeFrameIsReadInAFewWakes) {
  Pair p;
  ASSERT_TRUE(p.Connect());
  const auto body = sockettest::FrameBody(3, 65536);
  const int before = p.client.wakes.load();
  ASSERT_EQ(p.Server().SendMessage(0, static_cast<uint32_t>(body.size()), body.data()), 1);
  Inbox &in = p.clientInbox;
  ASSERT_TRUE(in.WaitFor([&] { return !in.frames.empty() || !in.closes.empty(); }));
  ASSERT_TRUE(in.closes.empty()) << in.closes[0];
  EXPECT_EQ(in.frames[0].body, body);
  EXPECT_LT(p.client.wakes.load() - before, 65536 / int(StreamSocket::kReceiveBufferSize));
}

// A socket whose handler deletes it, or closes it, on the first frame it
// hears.
class EndsOnFirstFrame : public StreamSocket {
 public:
  EndsOnFirstFrame(Inbox &inbox, bool deletes) : m_inbox(inbox), m_deletes(deletes) {}
  ~EndsOnFirstFrame() override {
    Close();
    WaitForSocketHandler(static_cast<CSock *>(this));
  }
  void OnConnect(int32_t error) override {
    StreamSocket::OnConnect(error);
    m_inbox.Note([&] { m_inbox.connects.push_back(error); });
  }
  void OnMessage(uint32_t frameId, void *body) override {
    m_inbox.TakeFrame(frameId, body);
    if (m_deletes)
      delete this;
    else
      Close();
  }

 private:
  Inbox &m_inbox;
  bool m_deletes;
};

// Frames that reach the socket in one go (a large one first, whose body is
// read straight into its block, then small ones and another large one) are
// read on in one wake: a handler that deletes or closes its socket on the
// first hears no more, and the reads after it touch nothing of a deleted
// socket.
TEST_F(Sockets, AHandlerMayDeleteOrCloseItsSocketInTheMiddleOfARead) {
  std::vector<uint8_t> stream;
  const uint32_t lengths[] = {20000, 10, 0, 30000, 7};
  for (uint32_t i = 0; i < 5; ++i) {
    uint8_t header[8];
    byteorder::PutU32(header, lengths[i]);
    byteorder::PutU32(header + 4, i % 3);
    stream.insert(stream.end(), header, header + 8);
    const auto body = sockettest::FrameBody(i, lengths[i]);
    stream.insert(stream.end(), body.begin(), body.end());
  }
  for (const bool deletes : {true, false}) {
    SCOPED_TRACE(deletes ? "deleted" : "closed");
    Inbox clientInbox, serverInbox;
    TestListener listener{serverInbox};
    const uint16_t port = listener.Start();
    ASSERT_NE(port, 0);
    auto *client = new EndsOnFirstFrame(clientInbox, deletes);
    std::unique_ptr<EndsOnFirstFrame> owned(deletes ? nullptr : client);
    const sockaddr_in to = Loopback(port);
    ASSERT_TRUE(client->CreateStream(kFamilyIP, 0) && client->Connect(reinterpret_cast<const sockaddr *>(&to)));
    ASSERT_TRUE(clientInbox.WaitFor([&] { return !clientInbox.connects.empty(); }));
    ASSERT_EQ(clientInbox.connects[0], 0);
    ASSERT_TRUE(serverInbox.WaitFor([&] { return listener.accepted != nullptr; }));
    // The send itself may hear the client's reset before it has handed
    // over the last bytes.
    listener.accepted->Send(stream.data(), static_cast<uint32_t>(stream.size()));
    ASSERT_TRUE(serverInbox.WaitFor([&] { return !serverInbox.closes.empty(); }));
    // A closed client's handler has returned once this does.
    if (owned) WaitForSocketHandler(static_cast<CSock *>(owned.get()));
    std::lock_guard<std::mutex> l(clientInbox.lock);
    ASSERT_EQ(clientInbox.frames.size(), 1u);
    EXPECT_EQ(clientInbox.frames[0].body, sockettest::FrameBody(0, lengths[0]));
  }
}

// Waits (on the real clock) until the socket's queue holds `bytes`.
bool QueueDrainsTo(CSock &s, uint32_t bytes) {
  for (int i = 0; i < 4000; ++i) {
    if (s.QueuedBytes() == bytes) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

TEST_F(Sockets, SendsArePacedOnTheClockAndNoThreadWaitsForThem) {
  // A clock far from 0 that wraps on the way; only the test moves it, and
  // a thread that slept on it would be counted.
  const uint32_t start = 0xFFFFF800u;
  // Static: the notification thread may call a copy of the clock a moment
  // after the test has put another back.
  static std::atomic<uint32_t> now;
  now = start;
  static std::atomic<int> slept;
  slept = 0;
  PlatTestClock clock{[] { return now.load(); }, [](uint32_t) { ++slept; }};
  PLAT_SetTestClock(&clock);
  CSock::SetPacingForTest(true);
  {
    Pair p;
    ASSERT_TRUE(p.Connect());
    Inbox &in = p.serverInbox;
    uint8_t eight[8] = {};
    now = start + 1000;
    ASSERT_EQ(p.client.SendMessage(1, 8, eight), 1);
    ASSERT_TRUE(QueueDrainsTo(p.client, 0)) << "the first send waited";
    // Two small frames and a large one are taken at once and go on the
    // clock: each send 500 ms after the last (the large frame's header and
    // body are two), the body's pieces of 100000 bytes 100 ms apart.
    const auto body = sockettest::FrameBody(2, 250000);
    ASSERT_EQ(p.client.SendMessage(1, 8, eight), 1);
    ASSERT_EQ(p.client.SendMessage(1, 8, eight), 1);
    ASSERT_EQ(p.client.SendMessage(0, 250000, body.data()), 1);
    const struct {
      uint32_t at, left;
    } steps[] = {{1500, 250024}, {2000, 250008}, {2500, 250000}, {3000, 150000}, {3100, 50000}, {3200, 0}};
    uint32_t before = 250040;
    for (const auto &step : steps) {
      SCOPED_TRACE(step.at);
      // A moment before its time nothing more goes (the notification
      // thread looks at the clock every kSocketTimerLookMs).
      now = start + step.at - 1;
      std::this_thread::sleep_for(std::chrono::milliseconds(2 * kSocketTimerLookMs));
      EXPECT_EQ(p.client.QueuedBytes(), before);
      now = start + step.at;
      ASSERT_TRUE(QueueDrainsTo(p.client, step.left)) << p.client.QueuedBytes();
      before = step.left;
    }
    ASSERT_TRUE(in.WaitFor([&] { return in.frames.size() == 4; }));
    EXPECT_EQ(in.frames[3].body, body);
    // Unpaced (tests and benchmarks): all of it goes with the clock still.
    CSock::SetPacingForTest(false);
    ASSERT_EQ(p.client.SendMessage(0, 250000, body.data()), 1);
    ASSERT_TRUE(in.WaitFor([&] { return in.frames.size() == 5; }));
    EXPECT_EQ(in.frames[4].body, body);
    EXPECT_EQ(slept.load(), 0);
  }
  PLAT_SetTestClock(nullptr);
}

TEST_F(Sockets, FailedConnectsReachOnConnectWithTheirError) {
  // A port nobody listens on: taken from a listener that is then closed.
  uint16_t closedPort;
  {
    Inbox unused;
    TestListener l(unused);
    closedPort = l.Start();
    ASSERT_NE(closedPort, 0);
  }
  const struct {
    const char *host;
    int32_t error;
  } cases[] = {{"no-such-host.invalid", WSAHOST_NOT_FOUND}, {"localhost", WSAECONNREFUSED}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.host);
    Inbox in;
    TestStream s(in);
    ASSERT_EQ(s.CreateStream(kFamilyIP, 0), 1);
    ASSERT_EQ(s.ConnectByName(c.host, closedPort), 1);
    EXPECT_EQ(s.State(), CSock::kConnecting);
    ASSERT_TRUE(in.WaitFor([&] { return !in.connects.empty(); }, 30s));
    EXPECT_EQ(in.connects, std::vector<int32_t>{c.error});
    EXPECT_NE(s.State(), CSock::kConnected);
    // A failed connect is not followed by a close.
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(in.closes.empty());
  }
}

TEST_F(Sockets, IpxCannotBeCreatedHere) {
  StreamSocket s;
  EXPECT_EQ(s.CreateStream(kFamilyIPX, 0), 0);
  EXPECT_EQ(s.LastError(), WSAEAFNOSUPPORT);
  DatagramSocket d;
  EXPECT_EQ(d.CreateDatagram(kFamilyIPX, 0), 0);
  EXPECT_EQ(d.LastError(), WSAEAFNOSUPPORT);
}

TEST_F(Sockets, AFullTableRegistersNoMore) {
  auto handler = [](SockHandle, uint32_t, int32_t, void *) {};
  std::vector<int> fds;
  for (int i = 0; i <= kSocketTableSize; ++i) fds.push_back(socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0));
  for (int i = 0; i < kSocketTableSize; ++i) ASSERT_EQ(RegisterSocketEvents(fds[i], FD_READ, handler, nullptr), 1) << i;
  EXPECT_EQ(RegisterSocketEvents(fds[kSocketTableSize], FD_READ, handler, nullptr), 0);
  // A registered socket keeps its entry when registered again.
  EXPECT_EQ(RegisterSocketEvents(fds[5], FD_READ | FD_CLOSE, handler, nullptr), 1);
  UnregisterSocket(fds[5]);
  EXPECT_EQ(RegisterSocketEvents(fds[kSocketTableSize], FD_READ, handler, nullptr), 1);
  for (int fd : fds) {
    UnregisterSocket(fd);
    close(fd);
  }
}

// A handler that is still running when the main thread closes its socket:
// Close waits for it, so the object can go at once.
class SlowStream : public TestStream {
 public:
  using TestStream::TestStream;
  std::atomic<bool> inside{false}, finished{false};
  void OnMessage(uint32_t, void *body) override {
    JW_MemFreePtr(body);
    inside = true;
    std::this_thread::sleep_for(200ms);
    m_seen.push_back(1);  // touches the object after the wait
    finished = true;
  }

 private:
  std::vector<int> m_seen;
};

TEST_F(Sockets, ClosingFromTheMainThreadWaitsForARunningHandler) {
  Inbox serverInbox, clientInbox;
  TestListener listener(serverInbox);
  const uint16_t port = listener.Start();
  ASSERT_NE(port, 0);
  auto slow = std::make_unique<SlowStream>(clientInbox);
  ASSERT_EQ(slow->CreateStream(kFamilyIP, 0), 1);
  const sockaddr_in to = Loopback(port);
  ASSERT_EQ(slow->Connect(reinterpret_cast<const sockaddr *>(&to)), 1);
  ASSERT_TRUE(serverInbox.WaitFor([&] { return listener.accepted != nullptr; }));
  uint8_t one = 1;
  ASSERT_EQ(listener.accepted->SendMessage(2, 1, &one), 1);
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (!slow->inside && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(slow->inside) << "the handler never began";
  slow->Close();
  EXPECT_TRUE(slow->finished);
  slow.reset();
}

// Two connections to a peer that reads nothing, and one to a healthy
// peer: sends to the silent peer never wait (the frames queue), the healthy
// peer gets its frame meanwhile, and the silent connections are closed as
// lost, one when its queue passes the limit, the other when it has taken
// nothing for kStallMs on the clock.
TEST_F(Sockets, APeerThatReadsNothingIsDroppedAndHoldsUpNobody) {
  const uint32_t start = 0x7FFFFF00u;
  // Static: the notification thread may call a copy of the clock a moment
  // after the test has put another back.
  static std::atomic<uint32_t> now;
  now = start;
  PlatTestClock clock{[] { return now.load(); }, [&](uint32_t) { ADD_FAILURE() << "a send slept"; }};
  PLAT_SetTestClock(&clock);
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in at = Loopback(0);
  socklen_t length = sizeof at;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&at), sizeof at), 0);
  ASSERT_EQ(listen(listener, 2), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr *>(&at), &length), 0);
  {
    Inbox stalledInbox, floodedInbox;
    TestStream stalled(stalledInbox), flooded(floodedInbox);
    int silent[2] = {-1, -1};
    TestStream *clients[2] = {&stalled, &flooded};
    for (int i = 0; i < 2; ++i) {
      Inbox &inbox = i == 0 ? stalledInbox : floodedInbox;
      ASSERT_EQ(clients[i]->CreateStream(kFamilyIP, 0), 1);
      ASSERT_EQ(clients[i]->Connect(reinterpret_cast<const sockaddr *>(&at)), 1);
      silent[i] = accept(listener, nullptr, nullptr);
      ASSERT_GE(silent[i], 0);
      ASSERT_TRUE(inbox.WaitFor([&] { return !inbox.connects.empty(); }));
    }
    Pair healthy;
    ASSERT_TRUE(healthy.Connect());

    // More than the buffers hold: taken at once, and waiting.
    const std::vector<uint8_t> body(60000, 0x5A);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(stalled.SendMessage(2, 60000, body.data()), 1);
    EXPECT_GT(stalled.QueuedBytes(), 0u);
    uint8_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(healthy.client.SendMessage(1, 8, eight), 1);
    Inbox &in = healthy.serverInbox;
    ASSERT_TRUE(in.WaitFor([&] { return in.frames.size() == 1; }));

    // Past the limit: refused, and the connection closed as lost.
    int sent = 0;
    while (flooded.SendMessage(2, 60000, body.data())) ASSERT_LT(++sent, 200);
    EXPECT_GT(uint64_t{60008} * static_cast<uint64_t>(sent + 1), uint64_t{CSock::kQueueLimit});
    int32_t heard = 0;
    ASSERT_TRUE(floodedInbox.WaitFor([&] { return !floodedInbox.closes.empty() && ((heard = floodedInbox.closes[0]), true); }));
    EXPECT_EQ(heard, WSAENOBUFS);
    EXPECT_EQ(flooded.Socket(), kInvalidSocket);

    // The stalled one still waits until the clock says it has waited long
    // enough.
    EXPECT_NE(stalled.Socket(), kInvalidSocket);
    now = start + CSock::kStallMs;
    ASSERT_TRUE(stalledInbox.WaitFor([&] { return !stalledInbox.closes.empty() && ((heard = stalledInbox.closes[0]), true); }));
    EXPECT_EQ(heard, WSAETIMEDOUT);
    EXPECT_EQ(stalled.Socket(), kInvalidSocket);
    EXPECT_EQ(stalled.QueuedBytes(), 0u);
    for (int fd : silent) close(fd);
  }
  close(listener);
  PLAT_SetTestClock(nullptr);
}

TEST_F(Sockets, ABroadcastArrivesWithItsLength) {
  struct Receiver : DatagramSocket {
    Inbox *inbox;
    std::vector<std::pair<std::vector<uint8_t>, uint32_t>> got;  // bytes, sender
    void OnMessage(void *data, uint32_t length, const sockaddr_in &from) override {
      std::vector<uint8_t> bytes(static_cast<uint8_t *>(data), static_cast<uint8_t *>(data) + length);
      JW_MemFreePtr(data);
      inbox->Note([&] { got.emplace_back(std::move(bytes), ntohl(from.sin_addr.s_addr)); });
    }
  };
  Inbox in;
  Receiver r;
  r.inbox = &in;
  ASSERT_EQ(r.CreateDatagram(kFamilyIP, 0), 1);
  const int on = 1;
  ASSERT_EQ(r.SetOption(SOL_SOCKET, SO_BROADCAST, &on, sizeof on), 1);
  // The LAN's port is the test's own: nothing of another run arrives.
  ASSERT_EQ(r.SetOption(SOL_SOCKET, SO_REUSEADDR, &on, sizeof on), 1);
  const uint16_t port = testsupport::OwnLoopback().Port(1);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_port = htons(port);
  ASSERT_EQ(r.BindForReceive(reinterpret_cast<sockaddr *>(&any)), 1);

  DatagramSocket sender;
  ASSERT_EQ(sender.CreateDatagram(kFamilyIP, 0), 1);
  ASSERT_EQ(sender.SetOption(SOL_SOCKET, SO_BROADCAST, &on, sizeof on), 1);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = inet_addr("127.255.255.255");
  // Ours are told apart by a mark of this process; a long one first, a
  // datagram too big for the buffer (dropped), then a short one, whose
  // length is its own.
  const std::string mark = "qrl-" + std::to_string(getpid()) + "-";
  const std::string longer = mark + std::string(600, 'L'), tooBig = mark + std::string(1100, 'B'), shorter = mark + "s";
  for (const std::string *d : {&longer, &tooBig, &shorter})
    ASSERT_EQ(sender.SendTo(d->data(), static_cast<uint32_t>(d->size()), reinterpret_cast<sockaddr *>(&to)),
              d->size());
  const auto ours = [&] {
    std::vector<std::string> seen;
    for (const auto &[bytes, from] : r.got) {
      const std::string s(bytes.begin(), bytes.end());
      if (s.compare(0, mark.size(), mark) == 0) seen.push_back(s);
    }
    return seen;
  };
  ASSERT_TRUE(in.WaitFor([&] { return ours().size() >= 2; }, 5s));
  EXPECT_EQ(ours(), (std::vector<std::string>{longer, shorter}));
  EXPECT_EQ(r.got.back().second, 0x7F000001u);
}

// ---- error texts ---------------------------------------------------------------

TEST(SocketErrors, TextsAndNumbers) {
  EXPECT_STREQ(WinsockErrorText(10061), "A Windows networking error occurred: CONNREFUSED");
  EXPECT_STREQ(WinsockErrorText(12345), "Unknown Winsock error");
  const struct {
    int32_t code;
    const char *name;
  } named[] = {{10004, "INTR"},   {10013, "CCES"},     {10035, "WOULDBLOCK"}, {10058, "SHUTDOWN"},
               {10071, "REMOTE"}, {10101, "DISCON"},   {10091, "SYSNOTREADY"}, {10093, "NOTINITIALISED"},
               {11001, "HOST_NOT_FOUND"}, {11004, "NO_DATA"}};
  for (const auto &n : named)
    EXPECT_EQ(std::string(WinsockErrorText(n.code)), std::string("A Windows networking error occurred: ") + n.name);
  int known = 0;
  for (int32_t code = 0; code < 20000; ++code)
    if (std::strcmp(WinsockErrorText(code), "Unknown Winsock error") != 0) ++known;
  EXPECT_EQ(known, 51);
  // Constant texts: one still shown is never rewritten by a later error.
  const char *shown = WinsockErrorText(10054);
  WinsockErrorText(10061);
  EXPECT_STREQ(shown, "A Windows networking error occurred: CONNRESET");

  const struct {
    int error;
    int32_t code;
  } mapped[] = {{EWOULDBLOCK, 10035}, {EINPROGRESS, 10035}, {ECONNRESET, 10054}, {ECONNREFUSED, 10061},
                {ETIMEDOUT, 10060},   {EADDRINUSE, 10048},  {EAFNOSUPPORT, 10047}, {EPIPE, 10054}};
  for (const auto &m : mapped) EXPECT_EQ(WinsockErrorFromErrno(m.error), m.code) << m.error;
  EXPECT_EQ(WinsockErrorFromLookup(EAI_NONAME, 0), 11001);
  EXPECT_EQ(WinsockErrorFromLookup(EAI_AGAIN, 0), 11002);
}

// ---- two processes -----------------------------------------------------------

TEST_F(Sockets, TwoProcessesExchangeEveryFrameAndAKilledOneIsHeard) {
  Inbox in;
  TestListener listener(in);
  const uint16_t port = listener.Start();
  ASSERT_NE(port, 0);
  const std::string portText = std::to_string(port);
  const pid_t peer = fork();
  ASSERT_GE(peer, 0);
  if (peer == 0) {
    execl(QRL_SOCKET_PEER, QRL_SOCKET_PEER, portText.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  ASSERT_TRUE(in.WaitFor([&] { return listener.accepted != nullptr; }));
  const auto &plan = sockettest::FramePlan();
  for (uint32_t i = 0; i < plan.size(); ++i) {
    const auto body = sockettest::FrameBody(i, plan[i].length);
    ASSERT_EQ(listener.accepted->SendMessage(plan[i].id, plan[i].length, body.data()), 1) << i;
  }
  const bool echoed = in.WaitFor([&] { return in.frames.size() == plan.size() || !in.closes.empty(); }, 60s);
  if (!echoed || in.frames.size() != plan.size()) {
    kill(peer, SIGKILL);
    int status = 0;
    waitpid(peer, &status, 0);
    FAIL() << "echoes " << in.frames.size() << " of " << plan.size() << ", peer status " << status;
  }
  for (uint32_t i = 0; i < plan.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(in.frames[i].id, plan[i].id);
    EXPECT_EQ(in.frames[i].body, sockettest::FrameBody(i, plan[i].length));
    EXPECT_TRUE(in.frames[i].onSocketThread);
  }
  kill(peer, SIGKILL);
  int status = 0;
  waitpid(peer, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the peer ended by itself: " << WEXITSTATUS(status);
  int32_t close = 0;
  ASSERT_TRUE(in.WaitFor([&] { return !in.closes.empty() && ((close = in.closes[0]), true); }));
  EXPECT_TRUE(close == WSAECONNRESET || close == WSAESHUTDOWN) << close;
}

}  // namespace
