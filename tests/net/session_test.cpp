// The sessions: the LAN's broadcast targets and its datagrams of every
// size, two copies of the game meeting on the LAN as two processes (this
// one and lan_copy, at addresses of the test's loopback block), the Internet session against the
// game-server stand-in (hello, refresh, both login forms, chunks, lobby
// traffic, reconnect, close), the server's lying counts and lengths, and
// the ping thread on an injected echo.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "game/online/net_records.h"
#include "net/comm.h"
#include "net/ping/ping_thread.h"
#include "net/session/internet_session.h"
#include "net/session/lan_session.h"
#include "net/session/session_events.h"
#include "net/sockets/socket_window.h"
#include "game/flow/golf_sync.h"
#include "standin/game_server.h"
#include "support/loopback_block.h"
#include "support/standin_process.h"
#include "sys/jw/jw_mem.h"
#include "sys/registry_key.h"
#include "sys/util/des.h"
#include "ui/game_text.h"

namespace {

using namespace std::chrono_literals;

struct Event {
  uint32_t code;
  uintptr_t value;  // an integer event's value
  std::vector<uint8_t> block;
  std::string Text() const { return std::string(reinterpret_cast<const char *>(block.data())); }
};

// Every event posted so far, blocks copied and freed.
std::vector<Event> Drain() {
  std::vector<Event> got;
  SessionEvent e{};
  while (PopSessionEvent(e)) {
    Event g{e.code, e.data, {}};
    if (SessionEventHasBlock(e.code)) {
      auto *p = reinterpret_cast<uint8_t *>(e.data);
      g.block.assign(p, p + JW_MemGetPtrSize(p));
      FreeSessionData(p);
      g.value = 0;
    }
    got.push_back(std::move(g));
  }
  return got;
}

// Collects events until `done` says so or the time runs out; whether it did.
template <class P>
bool CollectUntil(std::vector<Event> &all, P done, std::chrono::milliseconds limit = 20s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    for (Event &e : Drain()) all.push_back(std::move(e));
    if (done(all)) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
}

size_t CountOf(const std::vector<Event> &events, uint32_t code) {
  size_t n = 0;
  for (const Event &e : events) n += e.code == code;
  return n;
}

std::vector<uint32_t> Codes(const std::vector<Event> &events) {
  std::vector<uint32_t> codes;
  for (const Event &e : events) codes.push_back(e.code);
  return codes;
}

LobbyBlock Lobby(uint8_t keyByte, const char *course = "Pinewood Links") {
  LobbyBlock b{};
  WireText(b.bytes + LobbyBlock::kCourseNameAt, LobbyBlock::kCourseNameBytes, course);
  std::memset(b.bytes + LobbyBlock::kCourseKeyAt, keyByte, LobbyBlock::kCourseKeyBytes);
  return b;
}

std::vector<uint8_t> Record(uint32_t gameId, uint32_t groupId, uint8_t keyByte, const char *name) {
  std::vector<uint8_t> r(kSessionRecordBytes);
  WirePut32(r.data(), gameId);
  WirePut32(r.data() + 4, groupId);
  WireText(r.data() + SessionRecord::kNameAt, SessionRecord::kNameBytes, name);
  std::memset(r.data() + SessionRecord::kCourseKeyAt, keyByte, SessionRecord::kCourseKeyBytes);
  return r;
}

void *Block(const std::vector<uint8_t> &bytes) {
  void *b = JW_MemAllocPtr(static_cast<uint32_t>(bytes.size()), 0);
  std::memcpy(b, bytes.data(), bytes.size());
  return b;
}

class Sessions : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CreateSocketWindow(), 1);
    CSock::SetPacingForTest(false);
    ClearSessionEvents();
  }
  void TearDown() override {
    ClearSessionEvents();
    StopSocketWindow();
    CSock::SetPacingForTest(true);
    SetGameServerHost(1, nullptr);
  }
};

// ---- the LAN ---------------------------------------------------------------------------------

TEST(LanBroadcast, DirectedByClassAndOncePerNetwork) {
  struct Case {
    const char *address, *broadcast;
  } cases[] = {
      {"10.1.2.3", "10.255.255.255"},      // class A
      {"127.0.0.2", "127.255.255.255"},    // class A: the loopback network
      {"172.16.5.4", "172.16.255.255"},    // class B
      {"192.168.1.20", "192.168.1.255"},   // class C
      {"224.0.0.5", "224.0.0.5"},          // other: kept
      {"240.1.2.3", "240.1.2.3"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(ClassBroadcast(ntohl(inet_addr(c.address))), ntohl(inet_addr(c.broadcast))) << c.address;
  }
  uint32_t out[2];
  EXPECT_EQ(LanTcpSession::BroadcastTargets(ntohl(inet_addr("192.168.1.20")), ntohl(inet_addr("192.168.1.77")), out),
            1u);
  EXPECT_EQ(out[0], ntohl(inet_addr("192.168.1.255")));
  EXPECT_EQ(LanTcpSession::BroadcastTargets(ntohl(inet_addr("192.168.1.20")), ntohl(inet_addr("192.168.2.7")), out),
            2u);
  EXPECT_EQ(out[1], ntohl(inet_addr("192.168.2.255")));
  EXPECT_EQ(LanTcpSession::BroadcastTargets(ntohl(inet_addr("10.0.0.1")), 0, out), 1u);
}

std::vector<uint8_t> Presence(uint8_t keyByte, uint32_t replyWanted, const char *name = "Tess") {
  std::vector<uint8_t> m(kLanPresenceBytes);
  WirePut32(m.data(), kLanPresence);
  WirePut32(m.data() + 8, 1);
  WirePut32(m.data() + 12, replyWanted);
  WireText(m.data() + 26, 16, name);
  const LobbyBlock b = Lobby(keyByte);
  std::memcpy(m.data() + 42, b.bytes, sizeof b.bytes);
  return m;
}

std::vector<uint8_t> Game(uint8_t keyByte, uint32_t announced, uint32_t id) {
  std::vector<uint8_t> m(kLanGameBytes);
  WirePut32(m.data(), kLanGame);
  WirePut32(m.data() + 8, announced);
  const std::vector<uint8_t> r = Record(id, 0, keyByte, "Sunday Fourball");
  std::memcpy(m.data() + 12, r.data(), r.size());
  // The host put its family and port; the address part is what it thinks.
  WirePut16(m.data() + 12 + SessionRecord::kAddressAt, AF_INET);
  WirePut32(m.data() + 12 + SessionRecord::kAddressAt + 4, 0x01020304);
  return m;
}

std::vector<uint8_t> Chat(uint8_t keyByte, uint32_t claimed, size_t actual) {
  std::vector<uint8_t> m(kLanChatHeaderBytes + actual, 'x');
  std::memset(m.data(), 0, kLanChatHeaderBytes);
  WirePut32(m.data(), kLanChat);
  const LobbyBlock b = Lobby(keyByte);
  std::memcpy(m.data() + 4, b.bytes, sizeof b.bytes);
  WirePut32(m.data() + 578, claimed);
  return m;
}

TEST_F(Sessions, LanDatagramsAreTakenOnlyWholeAtTheirOwnSizes) {
  auto s = std::make_unique<LanTcpSession>();
  s->EnterLobby(Lobby(0x5A));
  ASSERT_EQ(Codes(Drain()), std::vector<uint32_t>{kNetEvLobbyPresence});  // the own line
  sockaddr_in from{};
  from.sin_family = AF_INET;
  from.sin_addr.s_addr = inet_addr("10.9.8.7");
  const uint32_t sender = ntohl(from.sin_addr.s_addr);

  auto grow = [](std::vector<uint8_t> m, size_t n) { return m.resize(m.size() + n), m; };
  auto cut = [](std::vector<uint8_t> m, size_t n) { return m.resize(m.size() - n), m; };
  auto unended = [](std::vector<uint8_t> m, size_t at, size_t n) { return std::memset(m.data() + at, 'z', n), m; };
  struct Case {
    const char *what;
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> events;
  } cases[] = {
      {"three bytes", {14, 0, 0}, {}},
      {"an unknown type", std::vector<uint8_t>(616, 0), {}},
      {"a presence", Presence(0x5A, 0), {kNetEvLobbyPresence}},
      {"a presence a byte short", cut(Presence(0x5A, 0), 1), {}},
      {"a presence a byte long", grow(Presence(0x5A, 0), 1), {}},
      {"a presence whose name runs on", unended(Presence(0x5A, 0), 26, 16), {}},
      {"a presence from another view, no reply wanted", Presence(0x11, 0), {}},
      {"a presence from another view", Presence(0x11, 1), {kNetEvLobbyPresence}},
      {"a game", Game(0x5A, 1, sender), {kNetEvGameListChange}},
      {"a game of another view", Game(0x11, 1, sender), {}},
      {"a game a byte short", cut(Game(0x5A, 1, sender), 1), {}},
      {"a game whose author runs on", unended(Game(0x5A, 1, sender), 12 + SessionRecord::kAuthorAt, 512), {}},
      // A LAN game's id is its host's address: nobody speaks for another's.
      {"a game announced for another host", Game(0x5A, 1, 77), {}},
      {"another host's game withdrawn", Game(0x5A, 0, 77), {}},
      {"a chat line", Chat(0x5A, 5, 5), {kNetEvLobbyChat}},
      {"a chat line of 80", Chat(0x5A, 80, 80), {kNetEvLobbyChat}},
      {"a chat line of 81", Chat(0x5A, 81, 81), {}},
      {"a chat line claiming more than it holds", Chat(0x5A, 40, 5), {}},
      {"a chat line claiming less than it holds", Chat(0x5A, 5, 40), {}},
      {"a chat line's header cut", cut(Chat(0x5A, 0, 0), 1), {}},
      {"a chat line of another view", Chat(0x11, 5, 5), {}},
      {"a query while not hosting", grow(std::vector<uint8_t>{2, 0, 0, 0}, 580), {}},
  };
  for (const Case &c : cases) {
    s->TakeDatagram(Block(c.bytes), static_cast<uint32_t>(c.bytes.size()), sender, from);
    const std::vector<Event> got = Drain();
    EXPECT_EQ(Codes(got), c.events) << c.what;
    for (const Event &e : got) {
      if (e.code == kNetEvLobbyPresence) {
        EXPECT_EQ(WireGet32(e.block.data() + 16), sender) << c.what;
        EXPECT_EQ(WireGet32(e.block.data() + 8), c.bytes[50 + 32] == 0x5A ? 1u : 0u) << c.what;
      }
      if (e.code == kNetEvGameListChange) {
        // The host's address is the sender's, whatever the host wrote.
        EXPECT_EQ(std::memcmp(e.block.data() + 12 + SessionRecord::kAddressAt + 4, &from.sin_addr.s_addr, 4), 0);
        EXPECT_EQ(WireGet16(e.block.data() + 12 + SessionRecord::kAddressAt), AF_INET);
      }
      if (e.code == kNetEvLobbyChat) {
        EXPECT_EQ(e.Text(), std::string(WireGet32(c.bytes.data() + 578), 'x'));
      }
    }
  }
  // Only the one whole game of this view is listed; a withdrawal another
  // copy sends leaves it, its host's takes it.
  ASSERT_EQ(s->GetRecordCount(), 1u);
  // Announced again (its host answers a query too), it is still one game.
  const std::vector<uint8_t> again = Game(0x5A, 1, sender);
  s->TakeDatagram(Block(again), kLanGameBytes, sender, from);
  EXPECT_EQ(Codes(Drain()), std::vector<uint32_t>{kNetEvGameListChange});
  ASSERT_EQ(s->GetRecordCount(), 1u);
  SessionRecord r{};
  EXPECT_EQ(s->FindByFirst(sender, r), 1);
  const std::vector<uint8_t> gone = Game(0x5A, 0, sender);
  sockaddr_in stranger = from;
  stranger.sin_addr.s_addr = inet_addr("10.9.8.66");
  s->TakeDatagram(Block(gone), kLanGameBytes, ntohl(stranger.sin_addr.s_addr), stranger);
  EXPECT_EQ(Codes(Drain()), std::vector<uint32_t>{});
  EXPECT_EQ(s->GetRecordCount(), 1u);
  s->TakeDatagram(Block(gone), kLanGameBytes, sender, from);
  EXPECT_EQ(Codes(Drain()), std::vector<uint32_t>{kNetEvGameListChange});
  EXPECT_EQ(s->GetRecordCount(), 0u);
}

TEST_F(Sessions, IpxHasNoSocketHereAndTheLanSaysSo) {
  const char *shown = nullptr;
  static const char *seen;
  seen = nullptr;
  auto *hook = gNetMessageHook;
  const char *bogus = gBogusInit, *failed = gNetInitFailed;
  gBogusInit = "bogus";
  gNetInitFailed = "failed";
  gNetMessageHook = [](const char *text, uint32_t) { seen = text; };
  std::unique_ptr<NetSessionBase> ipx(CreateNetSession(2));
  ASSERT_NE(ipx, nullptr);
  EXPECT_EQ(ipx->Init(), 0);
  shown = seen;
  gNetMessageHook = hook;
  EXPECT_STREQ(shown, IsLocalizedLanguage() ? "failed" : "bogus");
  gBogusInit = bogus;
  gNetInitFailed = failed;
  EXPECT_EQ(PendingSessionEvents(), 0u);  // no "ready"
}

// Two copies of the game on one host, each with its own address, as two
// processes: this one at the second address of the test's loopback block,
// lan_copy at the third, on the block's port.
class LanCopies : public Sessions {
 protected:
  void SetUp() override {
    Sessions::SetUp();
    port_ = testsupport::OwnLoopback().Port(0);
    LanTcpSession::SetPortForTest(port_);
    RegistryKey key("Network", 1);
    key.SetString("LanAddress", Here().c_str());
    key.Close();
  }
  void TearDown() override {
    RegistryKey key("Network", 1);
    key.SetString("LanAddress", "");
    key.Close();
    LanTcpSession::SetPortForTest(0);
    Sessions::TearDown();
  }
  // Starts the other copy: in the view of `keyByte`, hosting a game and
  // chatting, until this process closes its input; its output lists what it
  // heard.
  void StartCopy(uint8_t keyByte) {
    const std::string there = There(), port = std::to_string(port_), key = std::to_string(keyByte);
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    child_ = fork();
    ASSERT_GE(child_, 0);
    if (child_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      execl(QRL_LAN_COPY, QRL_LAN_COPY, there.c_str(), port.c_str(), key.c_str(), static_cast<char *>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
    // In its lobby view once it says so.
    ASSERT_EQ(ReadLine(), "ready");
  }
  // The copy's next line: empty after a minute without one, or once it ended.
  std::string ReadLine() {
    std::string line;
    const auto end = std::chrono::steady_clock::now() + 60s;
    for (char c = 0; std::chrono::steady_clock::now() < end;) {
      pollfd from{fromChild_, POLLIN, 0};
      if (poll(&from, 1, 100) <= 0) continue;
      if (read(fromChild_, &c, 1) != 1 || c == '\n') return line;
      line += c;
    }
    ADD_FAILURE() << "waited a minute for the copy's line; so far: " << line;
    return line;
  }
  void Tell(const std::string &line) {
    const std::string text = line + "\n";
    EXPECT_EQ(write(toChild_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // Tells the copy to withdraw and leave; its report.
  std::string FinishCopy() {
    close(toChild_);
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = read(fromChild_, buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<size_t>(n));
    close(fromChild_);
    int status = 0;
    waitpid(child_, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << report;
    return report;
  }
  // Waits until every datagram sent to this copy before now has been taken
  // by `s`, in the view of `keyByte`: a stranger at the block's fourth
  // address sends it two presences, each after all that came before it on
  // its socket. Broadcast, one of a view of its own asking for replies,
  // which a copy in the lobby takes as the stranger's departure from its
  // view; to this copy's own address, one of its view saying the stranger
  // has gone (never listed, it is no one's departure).
  void Settle(LanTcpSession &s, std::vector<Event> &all, uint8_t keyByte = 0x5A) {
    const uint32_t stranger = testsupport::OwnLoopback().AddressHostOrder(4);
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(stranger);
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr *>(&at), sizeof at), 0);
    auto send = [&](uint32_t to, uint8_t key, uint32_t present, uint32_t replyWanted) {
      std::vector<uint8_t> m(kLanPresenceBytes, 0);
      WirePut32(m.data(), kLanPresence);
      WirePut32(m.data() + 8, present);
      WirePut32(m.data() + 12, replyWanted);
      std::memset(m.data() + 42 + LobbyBlock::kCourseKeyAt, key, LobbyBlock::kCourseKeyBytes);
      sockaddr_in where{};
      where.sin_family = AF_INET;
      where.sin_port = htons(port_);
      where.sin_addr.s_addr = htonl(to);
      EXPECT_EQ(sendto(fd, m.data(), m.size(), 0, reinterpret_cast<const sockaddr *>(&where), sizeof where),
                static_cast<ssize_t>(m.size()));
    };
    send(s.BroadcastTarget(0), static_cast<uint8_t>(keyByte ^ 0xFF), 1, 1);
    send(s.OwnId(), keyByte, 0, 0);
    close(fd);
    auto fromStranger = [&](const Event &e) {
      return e.code == kNetEvLobbyPresence && WireGet32(e.block.data() + 16) == stranger;
    };
    EXPECT_TRUE(CollectUntil(all, [&](const std::vector<Event> &got) {
      return std::count_if(got.begin(), got.end(), fromStranger) >= 2;
    })) << "waited for the stranger's two presences, sent after everything the other copy sent";
    // The stranger is no part of what the test looks at.
    all.erase(std::remove_if(all.begin(), all.end(), fromStranger), all.end());
  }
  static std::string Here() { return testsupport::OwnLoopback().Address(2); }
  static std::string There() { return testsupport::OwnLoopback().Address(3); }
  uint16_t port_ = 0;
  pid_t child_ = -1;
  int toChild_ = -1, fromChild_ = -1;
};

uint32_t Ip(const char *dotted) { return ntohl(inet_addr(dotted)); }

// Each copy lists the other once, by its address: the entry of one and the
// answer to the other's entry may cross (the copy came in while this one
// was entering), so a copy hears the other present once or twice, and the
// lobby lists a presence by the sender's id (a second one is "already
// listed").
TEST_F(LanCopies, InOneViewEachSeesTheOtherOnceWithItsGameAndChat) {
  auto s = std::make_unique<LanTcpSession>();
  ASSERT_EQ(s->Init(), 1);
  EXPECT_EQ(s->OwnId(), Ip(Here().c_str()));
  StartCopy(0x5A);
  s->EnterLobby(Lobby(0x5A));
  s->RefreshLobby(Lobby(0x5A));
  // The copy heard this one, chats and hosts; hosting leaves its lobby.
  std::vector<Event> all;
  auto fromOther = [](const Event &e) { return WireGet32(e.block.data() + 16) == Ip(There().c_str()); };
  ASSERT_TRUE(CollectUntil(all, [&](const std::vector<Event> &got) {
    return CountOf(got, kNetEvLobbyChat) >= 1 && CountOf(got, kNetEvGameListChange) >= 1 &&
           CountOf(got, kNetEvLobbyPresence) >= 2;
  })) << "waited for the other copy's presence, chat line and game";
  ASSERT_EQ(ReadLine(), "hosted");
  // Whatever the copy sent before it said so has been taken here.
  Settle(*s, all);
  ASSERT_EQ(CountOf(all, kNetEvConnectStatus), 1u);
  size_t own = 0, other = 0;
  for (const Event &e : all) {
    if (e.code == kNetEvLobbyPresence && WireGet32(e.block.data() + 8) == 1) {
      if (fromOther(e))
        ++other;
      else if (WireGet32(e.block.data() + 16) == Ip(Here().c_str()))
        ++own;
      else
        ADD_FAILURE() << "a presence from " << WireGet32(e.block.data() + 16);
    }
    if (e.code == kNetEvLobbyChat) {
      EXPECT_EQ(e.Text(), "Anyone for nine holes?");
    }
    if (e.code == kNetEvGameListChange) {
      uint32_t host;
      std::memcpy(&host, e.block.data() + 12 + SessionRecord::kAddressAt + 4, 4);
      EXPECT_EQ(ntohl(host), Ip(There().c_str()));
      EXPECT_EQ(WireGet32(e.block.data() + 12), Ip(There().c_str()));  // the host's id
    }
  }
  EXPECT_EQ(own, 1u);  // posted by the entry itself
  EXPECT_GE(other, 1u);
  EXPECT_LE(other, 2u);  // its entry and its answer to this one's, no more
  EXPECT_EQ(s->GetRecordCount(), 1u);

  const std::string report = FinishCopy();
  // The copy heard this one present, from its address, once or twice (as
  // above), and no one else.
  const std::string presence = "presence " + Here() + " 1\n";
  size_t heard = 0;
  for (size_t at = report.find(presence); at != std::string::npos; at = report.find(presence, at + 1)) ++heard;
  EXPECT_GE(heard, 1u) << report;
  EXPECT_LE(heard, 2u) << report;
  for (size_t at = report.find("presence "); at != std::string::npos; at = report.find("presence ", at + 1))
    EXPECT_EQ(report.compare(at, presence.size(), presence), 0) << report;
  EXPECT_NE(report.find("own presence\n"), std::string::npos) << report;
  // Its withdrawal took the game off the table.
  EXPECT_TRUE(CollectUntil(all, [&](const std::vector<Event> &) { return s->GetRecordCount() == 0; }))
      << "waited for the copy's withdrawal to take its game off the table";
  s->Shutdown();
}

TEST_F(LanCopies, InAnotherViewOnlyADeparture) {
  auto s = std::make_unique<LanTcpSession>();
  ASSERT_EQ(s->Init(), 1);
  s->EnterLobby(Lobby(0x5A));
  StartCopy(0x3C);  // it enters its view and asks for replies
  std::vector<Event> all;
  ASSERT_TRUE(CollectUntil(all, [](const std::vector<Event> &got) { return CountOf(got, kNetEvLobbyPresence) >= 2; }))
      << "waited for this copy's own presence and the other's departure from this view";
  s->SendLobbyChat("Is this seat taken?");
  // It hears no one: told to go on, it chats and hosts.
  Tell("go");
  ASSERT_EQ(ReadLine(), "hosted");
  // Its chat line and its game have been taken here (and dropped) by now.
  Settle(*s, all);
  EXPECT_EQ(CountOf(all, kNetEvGameListChange), 0u);
  size_t departures = 0;
  for (const Event &e : all)
    if (e.code == kNetEvLobbyPresence && WireGet32(e.block.data() + 16) == Ip(There().c_str())) {
      EXPECT_EQ(WireGet32(e.block.data() + 8), 0u);
      ++departures;
    }
  EXPECT_EQ(departures, 1u);
  EXPECT_EQ(CountOf(all, kNetEvLobbyChat), 1u);  // its own line only
  const std::string report = FinishCopy();
  EXPECT_EQ(report.find("Is this seat taken?"), std::string::npos) << report;
  EXPECT_EQ(report.find("presence " + Here()), std::string::npos) << report;
  s->Shutdown();
}

// ---- the Internet session --------------------------------------------------------------------

std::vector<uint8_t> WithLength(uint32_t type, uint32_t lengthAt, uint32_t claimed, size_t actual, size_t size) {
  std::vector<uint8_t> m(std::max(size, lengthAt + 4 + actual), 0);
  WirePut32(m.data(), type);
  WirePut32(m.data() + lengthAt, claimed);
  std::memset(m.data() + lengthAt + 4, 't', actual);
  return m;
}

std::vector<uint8_t> Chunk(uint16_t claimed, size_t records) {
  std::vector<uint8_t> m(16);
  WirePut32(m.data(), kServerRecordChunk);
  m[8] = 3;
  WirePut16(m.data() + 14, claimed);
  for (size_t i = 0; i < records; ++i) {
    const std::vector<uint8_t> r = Record(static_cast<uint32_t>(i + 1), 0, 1, "Twilight Skins");
    m.insert(m.end(), r.begin(), r.end());
  }
  return m;
}

TEST_F(Sessions, ServerMessagesWithLyingCountsAndLengthsAreDropped) {
  auto s = std::make_unique<InternetSession>();
  std::vector<uint8_t> players(586 + 2 * 26);
  WirePut32(players.data(), kServerRoomPlayers);
  WirePut32(players.data() + 584, 2);
  std::vector<uint8_t> occupancy(8 + 36 * 2);
  WirePut32(occupancy.data(), kServerOccupancy);
  WirePut32(occupancy.data() + 4, 2);
  std::vector<uint8_t> accepted(80);
  WirePut32(accepted.data(), kServerLoginAccepted);
  auto with = [](std::vector<uint8_t> m, size_t at, uint32_t v) { return WirePut32(m.data() + at, v), m; };
  auto fill = [](std::vector<uint8_t> m, size_t at, size_t n) { return std::memset(m.data() + at, 'n', n), m; };
  struct Case {
    const char *what;
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> events;
  } cases[] = {
      {"a refused login with its text", WithLength(5, 32, 4, 4, 0),
       {kNetEvConnectStatus, kNetEvLoginText, kNetEvConnectStatus}},
      {"a login result's text longer than the block", WithLength(5, 32, 5, 4, 0), {}},
      {"a login result's length near 2^32", WithLength(5, 32, 0xFFFFFFFDu, 4, 0), {}},
      {"a login result cut before its length", std::vector<uint8_t>{5, 0, 0, 0, 1, 0, 0, 0}, {}},
      {"a chat line", WithLength(13, 4, 9, 9, 0), {kNetEvLobbyChat}},
      {"a chat line's length lies", WithLength(13, 4, 10, 9, 0), {}},
      {"a notice", WithLength(16, 4, 3, 3, 0), {kNetEvServerNotice}},
      {"a notice's length lies", WithLength(16, 4, 0x80000000u, 3, 0), {}},
      {"a player list", players, {kNetEvRoomPlayers}},
      {"a player list counting one more", with(players, 584, 3), {}},
      {"a player list counting 2^30", with(players, 584, 1u << 30), {}},
      {"a player list whose name runs on", fill(players, 586 + 26 + 10, 16), {}},
      {"a chunk of two", Chunk(2, 2), {kNetEvServerMsg8}},
      {"a chunk counting three of two", Chunk(3, 2), {}},
      {"a chunk counting 501", Chunk(501, 501), {}},
      {"a chunk whose record name runs on", fill(Chunk(1, 1), 16 + 8, 32), {}},
      {"an occupancy list", occupancy, {kNetEvServerList37}},
      {"an occupancy list counting three", with(occupancy, 4, 3), {}},
      {"an occupancy name that runs on", fill(occupancy, 8 + 36, 32), {}},
      {"a login answer", accepted, {kNetEvLoginAccepted}},
      {"a login answer whose account name runs on", fill(accepted, 16, 32), {}},
      {"a login answer cut short", std::vector<uint8_t>(accepted.begin(), accepted.end() - 1), {}},
      {"a game announcement cut short", std::vector<uint8_t>{15, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, {}},
      {"an unknown type", std::vector<uint8_t>{99, 0, 0, 0}, {}},
      {"three bytes", std::vector<uint8_t>{5, 0, 0}, {}},
  };
  for (const Case &c : cases) {
    s->OnMessage(StreamSocket::kFrameLobby, Block(c.bytes));
    EXPECT_EQ(Codes(Drain()), c.events) << c.what;
  }
  // Another frame id is not the lobby's.
  s->OnMessage(StreamSocket::kFrameControl, Block(WithLength(13, 4, 9, 9, 0)));
  EXPECT_EQ(PendingSessionEvents(), 0u);
}

TEST(InternetLogin, BothFormsEncipherAsTheServerReadsThem) {
  SessionRecord r{};
  const std::vector<uint8_t> rec = Record(0, 9, 2, "Club Night");
  std::memcpy(r.bytes, rec.data(), rec.size());
  uint8_t m[kLobbyKeyedLoginBytes];
  uint32_t length = 0;
  struct Case {
    uint8_t version;
    uint32_t type, length, recordAt;
    const char *password;  // the 16-byte field as it goes out, hex
  } cases[] = {
      {0, kLobbyLogin, kLobbyLoginBytes, 36, nullptr},
      {1, kLobbyLogin, kLobbyLoginBytes, 36, nullptr},
      {2, kLobbyKeyedLogin, kLobbyKeyedLoginBytes, 100, nullptr},
      {7, kLobbyKeyedLogin, kLobbyKeyedLoginBytes, 100, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.version);
    r.bytes[SessionRecord::kVersionAt] = c.version;
    InternetSession::BuildLogin(m, length, r, "mulligan_mo", "fore!2020", "fore!2020");
    ASSERT_EQ(length, c.length);
    EXPECT_EQ(WireGet32(m), c.type);
    EXPECT_STREQ(reinterpret_cast<const char *>(m + 4), "mulligan_mo");
    EXPECT_EQ(std::memcmp(m + c.recordAt, r.bytes, sizeof r.bytes), 0);
    // Enciphered with the password as the key, in two 8-byte blocks.
    uint8_t field[16] = {};
    std::memcpy(field, "fore!2020", 9);
    DesEncrypt("fore!2020", field, 16);
    EXPECT_EQ(std::memcmp(m + 20, field, 16), 0);
    EXPECT_NE(std::memcmp(m + 20, "fore!2020", 9), 0);
    if (c.type == kLobbyKeyedLogin) {
      uint8_t key[64] = {};
      std::memcpy(key, m + 36, 64);
      DesDecrypt("fore!2020", key, 64);
      EXPECT_STREQ(reinterpret_cast<const char *>(key), "fore!2020");
      EXPECT_EQ(std::count(key + 9, key + 64, 0), 55);
    }
  }
  // The bytes themselves: "fore!2020" zero-padded and keyed by itself, as
  // the password field of both forms and the start of the key field.
  auto hex = [](const uint8_t *p) {
    char text[33] = {};
    for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", p[i]);
    return std::string(text);
  };
  const std::string pinned = "12fb2d8e0df295888a406def27c9aee4";
  r.bytes[SessionRecord::kVersionAt] = 1;
  InternetSession::BuildLogin(m, length, r, "mulligan_mo", "fore!2020", nullptr);
  EXPECT_EQ(hex(m + 20), pinned);
  r.bytes[SessionRecord::kVersionAt] = 2;
  InternetSession::BuildLogin(m, length, r, "mulligan_mo", "bogey", "fore!2020");
  EXPECT_EQ(hex(m + 36), pinned);
  uint8_t field[16] = {};
  std::memcpy(field, m + 20, 16);
  DesDecrypt("fore!2020", field, 16);  // the password keyed by the key text
  EXPECT_STREQ(reinterpret_cast<const char *>(field), "bogey");
}

class AgainstServer : public Sessions {
 protected:
  void SetUp() override {
    Sessions::SetUp();
    ASSERT_EQ(SetGameServerHost(0, server_.HostText().c_str()), 1);
    std::strcpy(gNetPlayerName, "Ace Ventura");
  }
  void TearDown() override {
    session_.reset();
    std::memset(gNetPlayerName, 0, sizeof gNetPlayerName);
    std::memset(gNetPlayerRecord.bytes, 0, sizeof gNetPlayerRecord.bytes);
    std::memset(gNetGameRecord.bytes, 0, sizeof gNetGameRecord.bytes);
    Sessions::TearDown();
  }
  // Connected, with a refresh asked before the connection was up.
  void Connect(uint8_t keyByte = 0x5A) {
    session_ = std::make_unique<InternetSession>();
    ASSERT_EQ(session_->Init(), 1);
    session_->RefreshLobby(Lobby(keyByte));
    ASSERT_TRUE(server_.WaitFor(kLobbyRefresh));
  }
  std::vector<Event> Until(size_t count, uint32_t code) {
    CollectUntil(events_, [&](const std::vector<Event> &got) { return CountOf(got, code) >= count; });
    return events_;
  }
  gameserver::GameServer server_;
  std::unique_ptr<InternetSession> session_;
  std::vector<Event> events_;
};

TEST_F(AgainstServer, HelloThenTheRefreshThatWaitedForTheConnection) {
  Connect();
  const auto log = server_.Log();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0].type, kLobbyHello);
  ASSERT_EQ(log[0].body.size(), kLobbyHelloBytes);
  EXPECT_EQ(WireGet32(log[0].body.data() + 4), 2000120700u);
  EXPECT_STREQ(reinterpret_cast<const char *>(log[0].body.data() + 8 + 10), "Ace Ventura");
  EXPECT_EQ(log[1].type, kLobbyRefresh);
  ASSERT_EQ(log[1].body.size(), kLobbyRefreshBytes);
  EXPECT_EQ(WireGet32(log[1].body.data() + 4), 1u);  // the sequence, counted from 1
  EXPECT_EQ(log[1].body[10 + LobbyBlock::kCourseKeyAt], 0x5A);
  // Sent (and the last chunk of the answer may have set 5 since).
  EXPECT_NE(session_->GetRequestState(), InternetSession::kRefreshWaits);
  EXPECT_EQ(GameServerAddress(), htonl(INADDR_LOOPBACK));
  // The chat is cut at 80 characters.
  session_->SendLobbyChat(std::string(81, 'c').c_str());
  ASSERT_TRUE(server_.WaitFor(kLobbyChat));
  const auto chat = server_.Log().back();
  EXPECT_EQ(chat.body.size(), 88u);
  EXPECT_EQ(WireGet32(chat.body.data() + 4), 80u);
}

TEST_F(AgainstServer, LoginsOfBothFormsAreAcceptedAndAWrongPasswordRefused) {
  Connect();
  Until(1, kNetEvServerList37);  // the refresh's answer
  events_.clear();
  SessionRecord r{};
  r.bytes[SessionRecord::kVersionAt] = 1;
  session_->Login(r, "Ace Ventura", "birdie42", "birdie42");
  Until(1, kNetEvValidateReply);
  EXPECT_EQ(Codes(events_), (std::vector<uint32_t>{kNetEvConnectStatus, kNetEvLoginText, kNetEvLoginAccepted,
                                                   kNetEvValidateReply}));
  EXPECT_EQ(events_[0].value, kNetStatusReady);
  EXPECT_EQ(events_[1].Text(), "Welcome back to the clubhouse.");
  EXPECT_EQ(events_[2].value, 4242u);
  EXPECT_EQ(session_->AccountId(), 4242u);
  EXPECT_EQ(gNetPlayerRecord.GameId(), 4242u);
  EXPECT_STREQ(reinterpret_cast<const char *>(gNetPlayerRecord.bytes + SessionRecord::kNameAt), "Ace Ventura");
  EXPECT_STREQ(reinterpret_cast<const char *>(gNetGameRecord.bytes + SessionRecord::kNameAt), "Dawn Patrol");
  EXPECT_EQ(gNetGameRecord.GroupId(), 7u);
  events_.clear();

  r.bytes[SessionRecord::kVersionAt] = 2;
  session_->Login(r, "Ace Ventura", "birdie42", "birdie42");
  Until(1, kNetEvTourneyReply);
  EXPECT_EQ(CountOf(events_, kNetEvLoginAccepted), 1u);
  EXPECT_EQ(server_.Log().back().body.size(), kLobbyKeyedLoginBytes);
  events_.clear();

  // A wrong password: refused in 5, then in the verdict of its form, which
  // says why and lets the player type again (status bits 0-3).
  for (const auto &[version, verdict] : {std::pair{1, kNetEvValidateReply}, std::pair{2, kNetEvTourneyReply}}) {
    SCOPED_TRACE(version);
    events_.clear();
    r.bytes[SessionRecord::kVersionAt] = static_cast<uint8_t>(version);
    session_->Login(r, "Ace Ventura", "bogey99", "bogey99");
    Until(1, verdict);
    ASSERT_EQ(Codes(events_),
              (std::vector<uint32_t>{kNetEvConnectStatus, kNetEvLoginText, kNetEvConnectStatus, verdict}));
    EXPECT_EQ(events_[0].value, kNetStatusRefused);
    EXPECT_EQ(events_[1].Text(), "That password is not right.");
    EXPECT_EQ(events_[2].value, kNetStatusRefused);
    const std::vector<uint8_t> &said = events_[3].block;
    ASSERT_GE(said.size(), 16u + 256u);
    EXPECT_EQ(WireGet32(said.data() + 4), 0u);  // not a success
    EXPECT_EQ(WireGet32(said.data() + 12), 0x01u);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(said.data() + 16)), "That password is not right.");
  }
}

// The stand-in program's game server (standin --game-server), as a player
// meets it on one machine: each account logs in with its own password, not
// with another's, sent as the game's login sends it, in lower case.
TEST_F(Sessions, TheStandinProgramsGameServerLogsInEachAccountWithItsOwnPassword) {
  const std::string folder = ::testing::TempDir() + "qrl_game_server_" + std::to_string(getpid());
  std::filesystem::create_directories(folder);
  {
    testsupport::StandinProcess standin(folder, "games",
                                        {"--game-server", "--account", "ann:Secret", "--account", "bob:Other"});
    ASSERT_FALSE(standin.GameServerHost().empty());
    ASSERT_EQ(SetGameServerHost(0, standin.GameServerHost().c_str()), 1);
    std::strcpy(gNetPlayerName, "ann");
    InternetSession session;
    ASSERT_EQ(session.Init(), 1);
    session.RefreshLobby(Lobby(0x5A));
    std::vector<Event> events;
    CollectUntil(events, [](const std::vector<Event> &got) { return CountOf(got, kNetEvServerList37) >= 1; });
    ASSERT_EQ(CountOf(events, kNetEvServerList37), 1u) << "the lobby's answer";
    // Each login ends in its verdict, a refusal's as well as an acceptance's.
    const struct {
      const char *name, *password;
      uint32_t status, success;
    } cases[] = {{"bob", "secret", kNetStatusRefused, 0}, {"ann", "secret", kNetStatusReady, 1}};
    for (const auto &c : cases) {
      events.clear();
      SessionRecord r{};
      r.bytes[SessionRecord::kVersionAt] = 1;
      session.Login(r, c.name, c.password, c.password);
      CollectUntil(events, [](const std::vector<Event> &got) { return CountOf(got, kNetEvValidateReply) >= 1; });
      ASSERT_EQ(CountOf(events, kNetEvValidateReply), 1u) << c.name;
      ASSERT_EQ(events[0].code, uint32_t{kNetEvConnectStatus}) << c.name;
      EXPECT_EQ(events[0].value, c.status) << c.name;
      EXPECT_EQ(CountOf(events, kNetEvLoginAccepted), c.success) << c.name;
      const auto verdict = std::find_if(events.begin(), events.end(),
                                        [](const Event &e) { return e.code == kNetEvValidateReply; })->block;
      ASSERT_GE(verdict.size(), 16u) << c.name;
      EXPECT_EQ(WireGet32(verdict.data() + 4), c.success) << c.name;
    }
  }
  std::memset(gNetPlayerName, 0, sizeof gNetPlayerName);
  std::memset(gNetPlayerRecord.bytes, 0, sizeof gNetPlayerRecord.bytes);
  std::memset(gNetGameRecord.bytes, 0, sizeof gNetGameRecord.bytes);
  std::filesystem::remove_all(folder);
}

TEST_F(AgainstServer, ChunksFillTheTableAndTheLobbyTrafficArrives) {
  const uint8_t key[16] = {0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A,
                           0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A};
  for (uint32_t i = 0; i < 250; ++i) server_.AddRoomRecord(key, Record(i + 1, 0, 0x5A, "Morning Medal"));
  server_.SetChunkSize(100);
  Connect();
  Until(1, kNetEvServerList37);
  // The lobby's reading of the chunks: the first empties the table, every
  // record is added.
  std::vector<uint8_t> flags;
  for (const Event &e : events_) {
    if (e.code != kNetEvServerMsg8) continue;
    flags.push_back(e.block[8]);
    if (e.block[8] & 1) session_->ClearRecords();
    SessionRecord r;
    for (uint32_t i = 0; i < WireGet16(e.block.data() + 14); ++i) {
      std::memcpy(r.bytes, e.block.data() + 16 + i * kSessionRecordBytes, kSessionRecordBytes);
      session_->AddRecord(r);
    }
  }
  EXPECT_EQ(flags, (std::vector<uint8_t>{1, 0, 2}));
  EXPECT_EQ(session_->GetRecordCount(), 250u);
  EXPECT_EQ(session_->GetRequestState(), InternetSession::kGameWithdrawn);  // the last chunk's bit 1
  const Event &occupancy = events_.back();
  EXPECT_EQ(WireGet32(occupancy.block.data() + 8 + 32), 250u);
  events_.clear();

  // Entering the room: the player list; hosting: the announcement comes
  // back into the table; chat and a presence the server relays.
  session_->EnterLobby(Lobby(0x5A));
  Until(1, kNetEvRoomPlayers);
  SessionRecord mine{};
  const std::vector<uint8_t> rec = Record(0, 0, 0x5A, "Ace's Game");
  std::memcpy(mine.bytes, rec.data(), rec.size());
  // A match (net mode 10): a tournament hosted outside a group would form
  // a group of its own instead of taking a game id.
  WirePut16(mine.bytes + SessionRecord::kGameTypeAt, 10);
  session_->HostGame(mine);
  Until(1, kNetEvGameListChange);
  EXPECT_EQ(session_->GetRecordCount(), 251u);
  SessionRecord found{};
  EXPECT_EQ(session_->FindByFirst(1000, found), 1);  // the id the server gave
  EXPECT_STREQ(reinterpret_cast<const char *>(found.bytes + SessionRecord::kNameAt), "Ace's Game");
  ASSERT_TRUE(server_.WaitFor(kLobbyLeave));  // hosting leaves the lobby
  session_->SendLobbyChat("Good luck out there");
  Until(1, kNetEvLobbyChat);
  EXPECT_EQ(events_.back().Text(), "Good luck out there");
  std::vector<uint8_t> presence(616);
  WirePut32(presence.data(), 14);
  WirePut32(presence.data() + 8, 1);
  WireText(presence.data() + 26, 16, "Greg");
  server_.Send(0, presence);
  server_.SendNotice(0, "The server restarts at midnight.");
  Until(1, kNetEvServerNotice);
  EXPECT_EQ(CountOf(events_, kNetEvLobbyPresence), 1u);
  EXPECT_EQ(events_.back().Text(), "The server restarts at midnight.");
}

TEST_F(AgainstServer, AReconnectRequestConnectsAgainAndAMalformedStreamCloses) {
  Connect();
  server_.AskReconnect(0);
  ASSERT_TRUE(server_.WaitFor(kLobbyHello, 2));
  EXPECT_EQ(server_.Connections(), 2);
  for (int i = 0; i < 200 && session_->IsConnected() == 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(session_->IsConnected(), 1u);
  // A frame no server sends (a lobby message of 2 MiB) ends the connection
  // before anything is taken.
  std::vector<uint8_t> header(8);
  WirePut32(header.data(), 2u << 20);
  server_.SendRaw(0, header);
  Until(1, kNetEvConnectStatus);
  ASSERT_EQ(CountOf(events_, kNetEvConnectStatus), 1u);
  EXPECT_EQ(events_.back().value, kNetStatusClosed);
  EXPECT_EQ(session_->GetRequestState(), InternetSession::kClosed);
  EXPECT_EQ(session_->IsConnected(), 0u);
}

TEST_F(AgainstServer, AStoppedServerClosesTheSession) {
  Connect();
  Until(1, kNetEvServerList37);
  events_.clear();
  server_.Stop();
  Until(1, kNetEvConnectStatus);
  ASSERT_EQ(Codes(events_), std::vector<uint32_t>{kNetEvConnectStatus});
  EXPECT_EQ(events_[0].value, kNetStatusClosed);
  EXPECT_EQ(session_->GetRequestState(), InternetSession::kClosed);
}

TEST_F(AgainstServer, NoServerIsAFailedConnection) {
  // A port nothing listens on.
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof at;
  ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr *>(&at), sizeof at), 0);
  getsockname(probe, reinterpret_cast<sockaddr *>(&at), &n);
  close(probe);
  const std::string host = "127.0.0.1:" + std::to_string(ntohs(at.sin_port));
  ASSERT_EQ(SetGameServerHost(0, host.c_str()), 1);
  session_ = std::make_unique<InternetSession>();
  ASSERT_EQ(session_->Init(), 1);
  Until(1, kNetEvConnectStatus);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].value, kNetStatusFailed);
  EXPECT_EQ(session_->GetRequestState(), InternetSession::kConnectFailed);
}

TEST(ServerHost, HostAndPortFromTheSetting) {
  struct Case {
    const char *text;
    bool ok;
    const char *host;
    uint16_t port;
  } cases[] = {
      {"localhost", true, "localhost", 7653},  {"games.example.org:8000", true, "games.example.org", 8000},
      {"10.0.0.5:65535", true, "10.0.0.5", 65535}, {"host:0", false, "", 0},
      {"host:65536", false, "", 0},            {"host:", false, "", 0},
      {":7000", false, "", 0},                 {"host:7x", false, "", 0},
  };
  for (const Case &c : cases) {
    std::string host;
    uint16_t port = 0;
    EXPECT_EQ(ParseServerHost(c.text, host, port), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(host, c.host);
      EXPECT_EQ(port, c.port);
    }
  }
  SetGameServerHost(1, nullptr);
  EXPECT_EQ(GameServerHost(), "localhost");
  RegistryKey key("Network", 1);
  key.SetString("GameServerHost", "links.example.net:7700");
  EXPECT_EQ(GameServerHost(), "links.example.net:7700");
  EXPECT_EQ(SetGameServerHost(0, "override.example.net"), 1);  // "/GS" wins
  EXPECT_EQ(GameServerHost(), "override.example.net");
  SetGameServerHost(1, nullptr);
  key.SetString("GameServerHost", "");
  key.Close();
}

// ---- the ping thread -------------------------------------------------------------------------

struct EchoLog {
  std::mutex lock;
  std::vector<std::pair<std::chrono::steady_clock::time_point, uint32_t>> sends;
  std::vector<std::string> payloads;
  int pair[2] = {-1, -1};
};
EchoLog gEchoLog;

const PingEcho kTestEcho{
    [] {
      // The reply side of a pair nobody answers on: every echo waits out
      // its time.
      if (socketpair(AF_UNIX, SOCK_DGRAM, 0, gEchoLog.pair) != 0) return -1;
      return gEchoLog.pair[0];
    },
    [](int, uint32_t target, const uint8_t *payload, uint32_t length, int ttl, uint16_t) {
      std::lock_guard<std::mutex> l(gEchoLog.lock);
      gEchoLog.sends.emplace_back(std::chrono::steady_clock::now(), target);
      gEchoLog.payloads.emplace_back(reinterpret_cast<const char *>(payload), length);
      EXPECT_EQ(ttl, 32);
      return 1;
    },
    [](int handle) {
      close(handle);
      close(gEchoLog.pair[1]);
    },
};

class Ping : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPingEchoForTest(&kTestEcho);
    std::lock_guard<std::mutex> l(gEchoLog.lock);
    gEchoLog.sends.clear();
    gEchoLog.payloads.clear();
  }
  void TearDown() override {
    StopPingThread();
    SetPingEchoForTest(nullptr);
    SetPingIntervalForTest(0);
    RegistryKey key("Network", 1);
    for (const char *name : {"PingInterval", "PingCount"}) key.SetDword(name, 0xFFFFFFFFu);
    key.SetString("PingAddress", "");
    key.Close();
  }
  static void Set(const char *name, uint32_t value) {
    RegistryKey key("Network", 1);
    key.SetDword(name, value);
    key.Close();
  }
  static size_t Sends() {
    std::lock_guard<std::mutex> l(gEchoLog.lock);
    return gEchoLog.sends.size();
  }
};

TEST_F(Ping, IntervalZeroStartsNothingAndOutOfRangeKeepsTheDefault) {
  Set("PingInterval", 0);
  StartPingThread(htonl(INADDR_LOOPBACK));
  EXPECT_FALSE(PingThreadStarted());
  EXPECT_EQ(Sends(), 0u);
  struct Case {
    uint32_t stored, interval;
  } cases[] = {{500, 300000}, {999, 300000}, {1000, 1000}, {3600000, 3600000}, {3600001, 300000}};
  for (const Case &c : cases) {
    Set("PingInterval", c.stored);
    StartPingThread(htonl(INADDR_LOOPBACK));
    EXPECT_TRUE(PingThreadStarted()) << c.stored;
    EXPECT_EQ(PingIntervalMs(), c.interval) << c.stored;
    StopPingThread();
  }
}

TEST_F(Ping, ACountOfThreeGoesASecondApartAndAStopEndsTheWait) {
  Set("PingCount", 3);
  SetPingIntervalForTest(60000);
  const uint32_t target = htonl(testsupport::OwnLoopback().AddressHostOrder(9));
  StartPingThread(target);
  ASSERT_EQ(PingCount(), 3u);
  for (int i = 0; i < 1000 && Sends() < 3; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(Sends(), 3u);
  {
    std::lock_guard<std::mutex> l(gEchoLog.lock);
    for (size_t i = 1; i < 3; ++i) {
      // The reply's wait (2 s, unanswered), then the gap of a second.
      const auto gap = gEchoLog.sends[i].first - gEchoLog.sends[i - 1].first;
      EXPECT_GE(gap, 2900ms);
      EXPECT_LT(gap, 4500ms);
      EXPECT_EQ(gEchoLog.sends[i].second, target);
    }
    EXPECT_EQ(gEchoLog.payloads[0], "abcdefghijklmnopqrstuvwabcdefghi");
  }
  // The third echo's wait is under way: the stop ends it and joins.
  const auto before = std::chrono::steady_clock::now();
  StopPingThread();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1000ms);
  EXPECT_FALSE(PingThreadStarted());
}

TEST_F(Ping, AValidAddressFixesTheTargetAndABadOneIsIgnored) {
  SetPingIntervalForTest(60000);
  const uint32_t other = htonl(testsupport::OwnLoopback().AddressHostOrder(7));
  struct Case {
    const char *text;
    bool fixed;
  } cases[] = {{"10.20.30.40", true}, {"10.20.30", false}, {"links.example.net", false}, {"999.1.1.1", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    RegistryKey key("Network", 1);
    key.SetString("PingAddress", c.text);
    key.Close();
    StartPingThread(inet_addr("127.0.0.1"));
    EXPECT_EQ(PingTargetFixed(), c.fixed);
    RetargetPing(other);
    EXPECT_EQ(PingTarget(), c.fixed ? inet_addr(c.text) : other);
    StopPingThread();
  }
  // Not started: a retarget changes nothing and a stop is harmless.
  RetargetPing(htonl(testsupport::OwnLoopback().AddressHostOrder(8)));
  StopPingThread();
}

}  // namespace
