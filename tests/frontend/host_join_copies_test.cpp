// Creating, hosting and joining network games between copies of the game,
// each a process of its own (tests/frontend/host_join_lobby_copy: the
// program's own start and links, headless) with its own settings, network
// golfer and loopback address, driven by queued clicks and keys as a player
// drives them. Over the Internet the copies meet at the game-server and
// account stand-ins, which run in the test's process on threads and sockets
// of their own: the copies reach them over loopback as they reach the real
// servers, and the test reads every frame the game server was sent. A LAN
// match is played a few turns with the hole map clicked as each turn comes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frontend/netgame/net_game.h"
#include "game/online/net_records.h"
#include "net/session/net_session.h"
#include "game_copy.h"
#include "standin/game_server.h"
#include "support/standin_service.h"

namespace {

using gamecopy::Copy;
using gamecopy::Has;
using gamecopy::HasPrefix;
using gamecopy::Line;
using Report = std::vector<std::string>;

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The rectangle a report line ends with ("ctl 3 L T R B", "action L T R B").
bool RectOf(const Report &r, const std::string &prefix, Box &box) {
  const std::string l = Line(r, prefix);
  return !l.empty() && std::sscanf(l.c_str() + prefix.size(), "%d %d %d %d", &box.left, &box.top, &box.right,
                                   &box.bottom) == 4;
}

// Left-clicks (count > 0) or right-clicks (count < 0) a control of the
// report `count` times, near its left edge: a choice's value changes width.
void ClickControl(Copy &c, const Report &r, const std::string &prefix, int count = 1) {
  Box b;
  ASSERT_TRUE(RectOf(r, prefix, b)) << prefix << " " << ::testing::PrintToString(r);
  const std::string verb = count < 0 ? "rclick " : "click ";
  for (int i = 0; i < (count < 0 ? -count : count); ++i)
    c.Send(verb + std::to_string(b.left + 4) + " " + std::to_string((b.top + b.bottom) / 2));
}

// Waits for a screen and returns its report.
Report Await(Copy &c, const std::string &screen) {
  Report r;
  EXPECT_TRUE(c.ReportUntil([&](const Report &rep) { return Has(rep, "screen " + screen); }, &r))
      << screen << " " << ::testing::PrintToString(r) << c.Log();
  return r;
}

// The lobby's first course room after the general one, through the room
// drop-down.
void PickRoom1(Copy &c) {
  c.Click(540, 207);  // the room button opens the drop-down
  Report r;
  std::string row1;
  ASSERT_TRUE(c.ReportUntil(
      [&](const Report &rep) {
        row1 = Line(rep, "row 1 ");
        return !row1.empty() && Has(rep, "drop-down shown");
      },
      &r))
      << c.Log();
  int left = 0, top = 0;
  ASSERT_EQ(std::sscanf(row1.c_str(), "row 1 %d %d", &left, &top), 2);
  // A copy on a loaded machine has lost the row's click now and then: the
  // list stays open on the same room. It is clicked again then, never
  // once the list has closed.
  for (int attempt = 0; attempt < 3 && !Has(r, "room 1"); ++attempt) {
    c.Click(left + 40, top + 6);
    int open = 0;
    c.ReportUntil([&](const Report &rep) { return Has(rep, "room 1") || (Has(rep, "drop-down shown") && ++open > 20); },
                  &r);
    if (!Has(r, "drop-down shown")) break;
  }
  ASSERT_TRUE(Has(r, "room 1")) << ::testing::PrintToString(r) << c.Log();
}

// What an Internet copy keeps in its settings: the game server, the
// account manager and its account's login, kept.
struct InternetSettings {
  std::string server, accounts, account, password;
};

// From the main menu to the first course's room of the lobby: the LAN's,
// or with `internet` the game server's (the kept login asks nothing).
void IntoTheRoom(Copy &c, const InternetSettings *internet = nullptr) {
  ASSERT_TRUE(c.WaitStage("main menu")) << c.Log();
  std::vector<std::pair<std::string, std::string>> settings = {{"lan " + c.address_, "lan " + c.address_}};
  if (internet)
    settings.insert(settings.end(), {{"server " + internet->server, "server " + internet->server},
                                     {"account " + internet->accounts, "account " + internet->accounts},
                                     {"login " + internet->account + " " + internet->password,
                                      "login " + internet->account}});
  for (const auto &setting : settings) {
    c.Send(setting.first);
    const std::string &said = setting.second;
    ASSERT_TRUE(c.WaitLine([&](const std::string &l) { return l == said; })) << said << c.Log();
  }
  c.Click(700, 365);  // Online Games
  ASSERT_TRUE(c.WaitStage("network connection")) << c.Log();
  if (internet)
    c.Click(735, 314);  // Internet
  else
    c.Click(720, 383);  // Local Network
  ASSERT_TRUE(c.WaitStage("golfer select")) << c.Log();
  c.Click(740, 570);  // Continue
  ASSERT_TRUE(c.WaitStage("network lobby")) << c.Log();
  ASSERT_TRUE(c.WaitStage("lobby help")) << c.Log();
  c.Send("char 27");
  PickRoom1(c);
}

// Selects the games list's first row that `want` takes (by its number and
// text) and presses the action button.
void PressOnGameRow(Copy &c, const std::function<bool(int, const std::string &)> &want) {
  Report r;
  int left = 0, top = 0;
  ASSERT_TRUE(c.ReportUntil(
      [&](const Report &rep) {
        for (const std::string &l : rep) {
          int n = 0, at = 0;
          if (std::sscanf(l.c_str(), "game %d %d %d %n", &n, &left, &top, &at) == 3 && at > 0 && want(n, l.substr(at)))
            return true;
        }
        return false;
      },
      &r))
      << ::testing::PrintToString(r);
  // Right of the scroll bar, which lies at the list's left.
  c.Click(left + 100, top + 6);
  // The button takes the row's caption (a group's row has none).
  EXPECT_TRUE(c.ReportUntil(
      [](const Report &rep) {
        Box b;
        return RectOf(rep, "action ", b) && b.right - b.left > 10;
      },
      &r))
      << ::testing::PrintToString(r);
  ClickControl(c, r, "action ");
}

// A game name of this run: other copies on the machine may list theirs.
std::string GameName() { return "Harbour " + std::to_string(getpid() % 100000); }
bool Named(int row, const std::string &text) { return row > 0 && text == GameName(); }

// Opens the games list's row of this run's group by a double click on it
// (right of its text, away from the fold box).
void OpenGroup(Copy &c) {
  Report r;
  int left = 0, top = 0;
  ASSERT_TRUE(c.ReportUntil(
      [&](const Report &rep) {
        for (const std::string &l : rep) {
          int n = 0, at = 0;
          if (std::sscanf(l.c_str(), "game %d %d %d %n", &n, &left, &top, &at) == 3 && at > 0 && Named(n, l.substr(at)))
            return true;
        }
        return false;
      },
      &r))
      << ::testing::PrintToString(r) << c.Log();
  c.Send("dblclick " + std::to_string(left + 150) + " " + std::to_string(top + 6));
}

// The password dialog: the password typed into every field it shows, then OK.
void TypePassword(Copy &c, const std::string &password) {
  const Report r = Await(c, "password");
  for (const char *field : {"field user ", "field password "}) {
    if (Line(r, field).empty()) continue;
    ClickControl(c, r, field);
    c.Send("type " + password);
  }
  ClickControl(c, r, "field ok ");
}

// Through the create row and the dialog: net mode 3 stepped `modeSteps`
// (right clicks when negative), shot clock none → 60 s, weather random → 2,
// a name typed after blanks; with a password, the choice yes and the
// password twice.
void CreateGame(Copy &a, int modeSteps, const std::string &password) {
  PressOnGameRow(a, [](int row, const std::string &) { return row == 0; });
  const Report r = Await(a, "create");
  ClickControl(a, r, "ctl 2 ", modeSteps);
  ClickControl(a, r, "ctl 4 ", -1);
  if (!password.empty()) ClickControl(a, r, "ctl 8 ", 1);
  ClickControl(a, r, "ctl 9 ", -4);
  ClickControl(a, r, "ctl 10 ");
  a.Send("type   " + GameName());
  ClickControl(a, r, "ctl 0 ");
  if (!password.empty()) TypePassword(a, password);
}

// A creates a password-protected LAN tournament (net mode 0) with weather
// 2 and a 60 s shot clock through the create-game dialog. C, whose joins
// skip the dialog and prove nothing, is refused by the host (99); B types a
// wrong password first (refused at home), then the right one, and is taken.
// Both end in their clubhouses with preset row 2 applied.
TEST(HostJoinCopies, AProtectedLanGameTakesOnlyTheJoinerWhoKnowsItsPassword) {
  Copy a(QRL_HOST_JOIN_COPY, "hj_a", 12, "^ann.net");
  Copy b(QRL_HOST_JOIN_COPY, "hj_b", 13, "^robin hale.net");
  Copy c(QRL_HOST_JOIN_COPY, "hj_c", 14, "^amateur darvo.net");
  ASSERT_TRUE(a.Started() && b.Started() && c.Started());
  IntoTheRoom(a);
  IntoTheRoom(b);
  IntoTheRoom(c);
  if (HasFailure()) return;

  CreateGame(a, -3, "Gull7");
  Report r = Await(a, "host-club");
  EXPECT_TRUE(Has(r, "stage 2")) << ::testing::PrintToString(r);
  EXPECT_TRUE(Has(r, "hosted 0 0x8000003C 0x00222222 0 " + GameName())) << ::testing::PrintToString(r);
  EXPECT_TRUE(Has(r, "weather 1 0 1 1 4 1")) << ::testing::PrintToString(r);

  // The others list it with its clock and weather.
  for (Copy *copy : {&b, &c})
    EXPECT_TRUE(copy->ReportUntil([](const Report &rep) {
      return Has(rep, "record " + GameName() + " clock 0x8000003C weather 0x00222222");
    }, &r)) << ::testing::PrintToString(r);

  // C proves nothing: the host answers 99.
  c.Send("skip-proof");
  ASSERT_TRUE(c.WaitLine([](const std::string &l) { return l == "skip-proof"; })) << c.Log();
  PressOnGameRow(c, Named);
  EXPECT_TRUE(c.WaitLine([](const std::string &l) { return l == "box That game cannot be joined now."; }))
      << c.Log();

  // B: a wrong password is refused before anything is sent.
  PressOnGameRow(b, Named);
  TypePassword(b, "gull7");
  EXPECT_TRUE(b.WaitLine([](const std::string &l) { return l.rfind("box ", 0) == 0; })) << b.Log();
  Await(b, "lobby");
  PressOnGameRow(b, Named);
  TypePassword(b, "Gull7");
  r = Await(b, "guest-club");
  EXPECT_TRUE(Has(r, "stage 3")) << ::testing::PrintToString(r);
  EXPECT_TRUE(Has(r, "weather 1 0 1 1 4 1")) << ::testing::PrintToString(r);
  EXPECT_TRUE(HasPrefix(r, "hosted 0 0x8000003C 0x00222222 0 " + GameName())) << ::testing::PrintToString(r);

  // The host's clubhouse lists Robin, never the refused joiner.
  EXPECT_TRUE(a.ReportUntil([](const Report &rep) { return HasPrefix(rep, "club Robin Hale"); }, &r))
      << ::testing::PrintToString(r);
  EXPECT_FALSE(HasPrefix(r, "club Amateur Darvo")) << ::testing::PrintToString(r);
  // No line any copy wrote holds the password.
  for (Copy *copy : {&a, &b, &c}) EXPECT_EQ(copy->Log().find("Gull7"), std::string::npos);
}

// A creates a match-play game of 18 holes (net mode 10) with weather 2
// and a 60 s shot clock; B lists it with the record's clock and weather
// words, joins, and A takes B: both in their clubhouses, preset row 2 on
// both, each showing both players and B's chat line.
TEST(HostJoinCopies, AMatchCreatedOnOneCopyIsJoinedFromTheOther) {
  Copy a(QRL_HOST_JOIN_COPY, "hj_m_a", 12, "^ann.net");
  Copy b(QRL_HOST_JOIN_COPY, "hj_m_b", 13, "^robin hale.net");
  ASSERT_TRUE(a.Started() && b.Started());
  IntoTheRoom(a);
  IntoTheRoom(b);
  if (HasFailure()) return;
  CreateGame(a, 7, "");
  Report r = Await(a, "host-club");
  EXPECT_TRUE(Has(r, "stage 2")) << ::testing::PrintToString(r);
  EXPECT_TRUE(Has(r, "hosted 10 0x8000003C 0x00222222 0 " + GameName())) << ::testing::PrintToString(r);
  EXPECT_TRUE(Has(r, "weather 1 0 1 1 4 1")) << ::testing::PrintToString(r);
  // Match play of 18 holes from the first, on a 60-second clock.
  EXPECT_TRUE(Has(r, "mode 8 holes 18 first 0 clock 60")) << ::testing::PrintToString(r);
  EXPECT_TRUE(b.ReportUntil(
      [](const Report &rep) { return Has(rep, "record " + GameName() + " clock 0x8000003C weather 0x00222222"); }, &r))
      << ::testing::PrintToString(r);
  PressOnGameRow(b, Named);
  r = Await(b, "guest-club");
  EXPECT_TRUE(Has(r, "stage 3")) << ::testing::PrintToString(r);
  EXPECT_TRUE(Has(r, "weather 1 0 1 1 4 1")) << ::testing::PrintToString(r);
  EXPECT_TRUE(Has(r, "hosted 10 0x8000003C 0x00222222 0 " + GameName())) << ::testing::PrintToString(r);
  EXPECT_TRUE(a.ReportUntil([](const Report &rep) { return HasPrefix(rep, "club Robin Hale"); }, &r))
      << ::testing::PrintToString(r);

  // Both clubhouses show who is there and the chat on the page itself: the
  // guest types a line and sends it with Enter; each copy's Pro Shop, On
  // the Tee and chat rows are written over the picture.
  b.Click(200, 535);
  b.Send("type Fore!");
  b.Send("char 13");
  const auto shown = [](const Report &rep) {
    const auto ink = [&rep](const std::string &list) {
      const std::string prefix = "ink " + list + " ", line = Line(rep, prefix);
      return line.empty() ? 0 : std::atoi(line.c_str() + prefix.size());
    };
    return Has(rep, "chat Robin Hale: Fore!") && ink("shop") > 0 && ink("tee") > 0 && ink("chat") > 0;
  };
  EXPECT_TRUE(b.ReportUntil(shown, &r)) << ::testing::PrintToString(r);
  EXPECT_TRUE(a.ReportUntil(shown, &r)) << ::testing::PrintToString(r);
}

// Leaving the clubhouses of a LAN game. Esc on the guest asks, then goes
// back the LAN way (the golfer selection on a fresh comm layer, then the
// lobby), and the host's clubhouse loses the guest; the host's Back does
// the same and withdraws the game from the lobby; the hotspot over the
// picture asks and ends network play at the main menu. Both copies end
// cleanly on SIGTERM afterwards: no thread left behind, no sanitizer report.
TEST(HostJoinCopies, EscBackAndTheHotspotLeaveTheClubhouses) {
  Copy a(QRL_HOST_JOIN_COPY, "hj_l_a", 12, "^ann.net");
  Copy b(QRL_HOST_JOIN_COPY, "hj_l_b", 13, "^robin hale.net");
  ASSERT_TRUE(a.Started() && b.Started());
  IntoTheRoom(a);
  IntoTheRoom(b);
  if (HasFailure()) return;
  auto meet = [&] {
    CreateGame(a, 0, "");
    Await(a, "host-club");
    PressOnGameRow(b, Named);
    Await(b, "guest-club");
    Report r;
    EXPECT_TRUE(a.ReportUntil([](const Report &rep) { return HasPrefix(rep, "club Robin Hale"); }, &r))
        << ::testing::PrintToString(r);
  };
  auto box = [](Copy &c) { return c.WaitLine([](const std::string &l) { return l.rfind("box ", 0) == 0; }); };
  auto backInTheLobby = [&](Copy &c) {
    Report r;
    EXPECT_TRUE(c.ReportUntil(
        [](const Report &rep) { return Has(rep, "screen golfers") && Has(rep, "stage 0") && Has(rep, "net alive"); },
        &r))
        << ::testing::PrintToString(r) << c.Log();
    c.Click(740, 570);  // Continue
    EXPECT_TRUE(c.ReportUntil([](const Report &rep) { return Has(rep, "screen lobby") && Has(rep, "net alive"); }, &r))
        << ::testing::PrintToString(r) << c.Log();
    PickRoom1(c);
  };
  auto listed = [](const Report &rep) {
    for (const std::string &l : rep) {
      int n = 0, left = 0, top = 0, at = 0;
      if (std::sscanf(l.c_str(), "game %d %d %d %n", &n, &left, &top, &at) == 3 && at > 0 && Named(n, l.substr(at)))
        return true;
    }
    return false;
  };

  // Esc on the guest.
  meet();
  if (HasFailure()) return;
  b.Send("char 27");
  EXPECT_TRUE(box(b)) << b.Log();
  backInTheLobby(b);
  Report r;
  EXPECT_TRUE(a.ReportUntil(
      [](const Report &rep) { return Has(rep, "screen host-club") && !HasPrefix(rep, "club Robin Hale"); }, &r))
      << ::testing::PrintToString(r);
  // Still hosted: the guest finds it listed again. The host's Back: its
  // game leaves the list.
  EXPECT_TRUE(b.ReportUntil(listed, &r)) << ::testing::PrintToString(r);
  a.Click(30, 568);
  EXPECT_TRUE(box(a)) << a.Log();
  backInTheLobby(a);
  EXPECT_TRUE(b.ReportUntil([&](const Report &rep) { return Has(rep, "screen lobby") && !listed(rep); }, &r))
      << ::testing::PrintToString(r);
  if (HasFailure()) return;

  // The hotspot, guest and then host: the main menu, no network left.
  meet();
  if (HasFailure()) return;
  for (Copy *c : {&b, &a}) {
    c->Click(150, 100);
    EXPECT_TRUE(box(*c)) << c->Log();
    EXPECT_TRUE(c->ReportUntil([](const Report &rep) { return Has(rep, "screen main") && Has(rep, "net none"); }, &r))
        << ::testing::PrintToString(r) << c->Log();
  }

  for (Copy *c : {&b, &a}) {
    EXPECT_EQ(c->End(), 0) << c->Log();
    const std::string log = c->Log();
    EXPECT_EQ(log.find("terminate called"), std::string::npos) << log;
    EXPECT_EQ(log.find("Sanitizer"), std::string::npos) << log;
  }
}

// The records the game server was sent to announce games (message 3).
std::vector<SessionRecord> Announced(gameserver::GameServer &server) {
  std::vector<SessionRecord> records;
  for (const gameserver::Received &m : server.Log())
    if (m.type == 3 && m.body.size() >= 4 + kSessionRecordBytes) {
      SessionRecord r{};
      std::memcpy(r.bytes, m.body.data() + 4, kSessionRecordBytes);
      records.push_back(r);
    }
  return records;
}

// Whether any file below `root` holds `text`.
bool AnyFileHolds(const std::filesystem::path &root, const std::string &text) {
  std::error_code ignored;
  for (const auto &e : std::filesystem::recursive_directory_iterator(root, ignored)) {
    if (!e.is_regular_file(ignored)) continue;
    std::ifstream in(e.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.find(text) != std::string::npos) return true;
  }
  return false;
}

class HostJoinInternet : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char *name : {"Ann", "Robin Hale", "Amateur Darvo"}) accounts.AddAccount(name, "birdie42");
  }
  InternetSettings Settings(const std::string &account) const {
    return {server.HostText(), "127.0.0.1:" + std::to_string(accounts.Port()), account, "Birdie42"};
  }
  gameserver::GameServer server{"birdie42"};
  standin::Server accounts;
};

// Over the Internet: A, logged in by its kept login without a dialog,
// creates net mode 0 through the create-game dialog with a game password,
// and hosts it as a tournament whose record is the group record (group
// word 0); the server forms the group (500). B adds a game to that group
// through the password dialog: a wrong password typed first adds nothing,
// the right one hosts B's game in the group. C, whose joins skip the dialog
// and prove nothing, joins B's game and is refused by B (99). The password
// is in no frame the server got, in no line of any copy and in no file of
// theirs.
TEST_F(HostJoinInternet, AProtectedGroupTakesAGameOnlyFromTheCopyThatTypesItsPassword) {
  Copy a(QRL_HOST_JOIN_COPY, "hj_i_a", 42, "^ann.net");
  Copy b(QRL_HOST_JOIN_COPY, "hj_i_b", 43, "^robin hale.net");
  Copy c(QRL_HOST_JOIN_COPY, "hj_i_c", 44, "^amateur darvo.net");
  ASSERT_TRUE(a.Started() && b.Started() && c.Started());
  const InternetSettings sa = Settings("Ann"), sb = Settings("Robin Hale"), sc = Settings("Amateur Darvo");
  IntoTheRoom(a, &sa);
  IntoTheRoom(b, &sb);
  IntoTheRoom(c, &sc);
  if (HasFailure()) return;

  // A: the create row logs in with the kept login (no dialog comes before
  // the create-game dialog), then the dialog and the password set twice.
  CreateGame(a, -3, "Gull7");
  Report r = Await(a, "host-club");
  EXPECT_TRUE(Has(r, "stage 2")) << ::testing::PrintToString(r);
  EXPECT_TRUE(Has(r, "hosted 0 0x8000003C 0x00222222 0 ")) << ::testing::PrintToString(r);
  EXPECT_TRUE(Has(r, "weather 1 0 1 1 4 1")) << ::testing::PrintToString(r);
  // 18 holes from the first, on a 60-second clock.
  const std::string mode = Line(r, "mode ");
  EXPECT_NE(mode.find(" holes 18 first 0 clock 60"), std::string::npos) << ::testing::PrintToString(r);
  bool loggedIn = false;
  for (const gameserver::Received &m : server.Log()) loggedIn |= m.type == 30 || m.type == 32;
  EXPECT_TRUE(loggedIn);
  std::vector<SessionRecord> sent = Announced(server);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].GroupId(), 0u);
  EXPECT_EQ(sent[0].GameId(), 0u);
  EXPECT_EQ(WireGet16(sent[0].bytes + SessionRecord::kGameTypeAt), 0u);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(sent[0].bytes + SessionRecord::kNameAt)), GameName());
  EXPECT_TRUE(CheckRecordPassword(sent[0], "Gull7"));

  // B: the group is listed; its add row asks the password.
  EXPECT_TRUE(b.ReportUntil([](const Report &rep) { return Has(rep, "group 500 " + GameName()); }, &r))
      << ::testing::PrintToString(r);
  OpenGroup(b);
  auto addRow = [](int row, const std::string &text) { return row > 0 && text == "Add a group"; };
  PressOnGameRow(b, addRow);
  TypePassword(b, "gull7");
  EXPECT_TRUE(b.WaitLine([](const std::string &l) { return l == "box That password is not right."; })) << b.Log();
  Await(b, "lobby");
  EXPECT_EQ(Announced(server).size(), 1u);
  PressOnGameRow(b, addRow);
  TypePassword(b, "Gull7");
  r = Await(b, "host-club");
  EXPECT_TRUE(Has(r, "stage 2")) << ::testing::PrintToString(r);
  // The server tells the host of a game added to a group which group it
  // plays in, under the host's account name; the clubhouse takes that news
  // with its other events, a frame or so after the screen is up.
  EXPECT_TRUE(b.ReportUntil([](const Report &rep) { return Has(rep, "hosted 0 0x8000003C 0x00222222 500 Robin Hale"); },
                            &r))
      << ::testing::PrintToString(r);
  EXPECT_TRUE(Has(r, "net-group 500 " + GameName())) << ::testing::PrintToString(r);
  EXPECT_TRUE(Has(r, "weather 1 0 1 1 4 1")) << ::testing::PrintToString(r);
  sent = Announced(server);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].GroupId(), 500u);
  EXPECT_TRUE(CheckRecordPassword(sent[1], "Gull7"));

  // C skips the dialog: B's game (no name of its own) refuses it.
  c.Send("skip-proof");
  ASSERT_TRUE(c.WaitLine([](const std::string &l) { return l == "skip-proof"; })) << c.Log();
  OpenGroup(c);
  PressOnGameRow(c, [](int row, const std::string &text) { return row > 0 && text.empty(); });
  EXPECT_TRUE(c.WaitLine([](const std::string &l) { return l == "box That game cannot be joined now."; }))
      << c.Log();
  r = b.Report();
  EXPECT_TRUE(Has(r, "screen host-club")) << ::testing::PrintToString(r);
  EXPECT_FALSE(HasPrefix(r, "club Amateur Darvo")) << ::testing::PrintToString(r);

  for (const gameserver::Received &m : server.Log()) {
    const std::string bytes(m.body.begin(), m.body.end());
    for (const char *typed : {"Gull7", "gull7"}) EXPECT_EQ(bytes.find(typed), std::string::npos) << m.type;
  }
  // The copies started later hold the input of the earlier ones: ended first.
  for (Copy *copy : {&c, &b, &a}) {
    EXPECT_EQ(copy->End(), 0) << copy->Log();
    for (const char *typed : {"Gull7", "gull7"}) {
      EXPECT_EQ(copy->Log().find(typed), std::string::npos) << copy->Log();
      EXPECT_FALSE(AnyFileHolds(copy->Root(), typed)) << typed;
    }
  }
}

}  // namespace

namespace {

// The round as a copy reports it: the player on turn, this machine's
// player, each player's strokes on the hole.
struct Round {
  int hole = -1, turn = -1, local = -1;
  unsigned strokes[2] = {};
};
bool ReadRound(const Report &r, Round *p) {
  int mode = 0;
  if (std::sscanf(Line(r, "play ").c_str(), "play mode %d hole %d turn %d local %d", &mode, &p->hole, &p->turn,
                  &p->local) != 4)
    return false;
  for (unsigned i = 0; i < 2; ++i) {
    const std::string l = Line(r, "strokes " + std::to_string(i) + " ");
    if (l.empty() || std::sscanf(l.c_str() + 10, "%u", &p->strokes[i]) != 1) return false;
  }
  return true;
}

// The copy's log lines from `from` on that hold `text`.
size_t LinesHolding(Copy &c, size_t from, const std::string &text) {
  std::istringstream log(c.Said());
  size_t n = 0, count = 0;
  for (std::string l; std::getline(log, l); ++n)
    if (n >= from && l.find(text) != std::string::npos) ++count;
  return count;
}
size_t LogLength(Copy &c) {
  const std::string log = c.Said();
  return static_cast<size_t>(std::count(log.begin(), log.end(), '\n'));
}

// The player on turn clicks the hole map as his turn comes (a click the
// copy gives from the turn's own start, `delays` ms after it, short of the
// aim), then presses Space: every such turn takes the swing, on the host's
// copy and the guest's, in a LAN match. A click may also be timed from the
// moment the copy tells the turn, as a player who reads it clicks: it lands
// while the turn is still being set up (its wait for the hand to rest, its
// aim), and the turn must take its swing all the same. A swing's length
// goes with when its presses arrive, so on a loaded machine a stroke may
// still find the pond: its drop is then chosen, and the stroke counts once
// dropped.
struct Click {
  int ms;
  bool fromTheTelling;  // timed from the turn's trace line, not its set-up's end
};
void ClickTheHoleMapAsTheTurnsCome(const std::string &tag, const std::vector<Click> &delays) {
  Copy a(QRL_HOST_JOIN_COPY, tag + "_a", 12, "^ann.net");
  Copy b(QRL_HOST_JOIN_COPY, tag + "_b", 13, "^robin hale.net");
  ASSERT_TRUE(a.Started() && b.Started());
  IntoTheRoom(a);
  IntoTheRoom(b);
  if (::testing::Test::HasFailure()) return;
  CreateGame(a, 7, "");
  Report r = Await(a, "host-club");
  ASSERT_TRUE(b.ReportUntil([](const Report &rep) { return HasPrefix(rep, "record " + GameName() + " "); }, &r))
      << ::testing::PrintToString(r);
  PressOnGameRow(b, Named);
  Await(b, "guest-club");
  ASSERT_TRUE(a.ReportUntil([](const Report &rep) { return HasPrefix(rep, "shop-row "); }, &r))
      << ::testing::PrintToString(r);
  int left = 0, top = 0;
  ASSERT_EQ(std::sscanf(Line(r, "shop-row ").c_str(), "shop-row %d %d", &left, &top), 2);
  a.Click(left + 20, top + 6);
  Box arrow;
  ASSERT_TRUE(RectOf(r, "add-player ", arrow)) << ::testing::PrintToString(r);
  a.Click((arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2);
  ASSERT_TRUE(a.ReportUntil(
      [](const Report &rep) { return !HasPrefix(rep, "shop-row ") && HasPrefix(rep, "tee-row "); }, &r))
      << ::testing::PrintToString(r);
  auto Ask = [](const Click &c) { return "turn-click " + std::to_string(c.ms) + (c.fromTheTelling ? " early" : ""); };
  for (Copy *c : {&a, &b}) {
    c->Send(Ask(delays[0]));
    ASSERT_TRUE(c->WaitLine([](const std::string &l) { return l.rfind("turn-click ", 0) == 0; })) << c->Log();
  }
  a.Click(745, 570);  // Tee Off: a match shows no standings before its first turn

  size_t from[2] = {};
  for (size_t k = 0; k < delays.size(); ++k) {
    SCOPED_TRACE("a click " + std::to_string(delays[k].ms) + " ms after the turn's " +
                 (delays[k].fromTheTelling ? "telling" : "start"));
    // The copy whose turn has begun and been clicked on.
    Copy *on = nullptr;
    int seat = -1;
    unsigned before = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    while (!on && std::chrono::steady_clock::now() < until) {
      for (int i = 0; i < 2 && !on; ++i) {
        Copy &c = i == 0 ? a : b;
        if (LinesHolding(c, from[i], "turn-clicked") == 0) continue;
        Round p;
        if (!ReadRound(c.Report(), &p) || p.turn != p.local) continue;
        on = &c, seat = p.turn, before = p.strokes[p.turn];
        from[i] = LogLength(c);
      }
      if (!on) std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    ASSERT_NE(on, nullptr) << "a turn begun and clicked\n" << a.Log() << b.Log();
    // A click later than the turn's own wait for the hand to rest aims on
    // the map (one sooner is let go with the rest of what came before).
    if (!delays[k].fromTheTelling && delays[k].ms >= 200)
      EXPECT_TRUE(on->ReportUntil([](const Report &rep) {
        float x = 0, y = 0, sx = 0, sy = 0;
        return std::sscanf(Line(rep, "aim ").c_str(), "aim %f %f start %f %f", &x, &y, &sx, &sy) == 4 &&
               (x != sx || y != sy);
      }, &r)) << "the click aimed on the map: " << ::testing::PrintToString(r);
    if (k + 1 < delays.size())
      for (Copy *c : {&a, &b}) c->Send(Ask(delays[k + 1]));
    const size_t pressedAt = LogLength(*on);
    on->Send("char 32");
    // The stroke played: its distance told, its count up. A shot under a
    // sanitizer on a loaded machine takes minutes.
    // The player takes the after-shot menu's choice as it shows, where its
    // countdown waits ten seconds to take the same one.
    Round p;
    bool swung = false, dropped = false, entered = false;
    for (int tries = 0; tries < 6 && !swung; ++tries) {
      bool choosing = false;
      swung = on->ReportUntil([&](const Report &rep) {
        if (!entered && LinesHolding(*on, pressedAt, " after-shot menu") > 0) {
          on->Send("menu-enter");
          entered = true;
        }
        choosing = !dropped && LinesHolding(*on, pressedAt, " drop chooser") > 0;
        return choosing ||
               (LinesHolding(*on, pressedAt, " distance ") > 0 && ReadRound(rep, &p) && p.strokes[seat] > before);
      }, &r) && !choosing;
      if (choosing) {
        on->Send("drop");
        dropped = on->WaitLine([](const std::string &l) { return l == "dropped"; });
        ASSERT_TRUE(dropped) << "the drop chosen after a stroke into the pond\n" << on->Log();
      }
    }
    ASSERT_TRUE(swung) << "the turn took its swing: " << ::testing::PrintToString(r) << on->Log();
  }
}

}  // namespace

// The five turns of a match, each a stroke of some 20 s under a sanitizer,
// are two cases of three and two turns, so neither takes the time of all.
// A click at once is let go with the rest of what came before the turn; one
// 200 ms on aims on the map; one 150 ms after the turn is told lands in its
// set-up.
TEST(HostJoinCopies, AClickOnTheHoleMapAsTheTurnComesLeavesTheTurnItsSwing) {
  ClickTheHoleMapAsTheTurnsCome("hj_t", {{0, false}, {200, false}, {150, true}});
}

// Half a second and a second into the turn, the click aims on the map and
// the turn still takes its swing.
TEST(HostJoinCopies, AClickOnTheHoleMapLaterInTheTurnLeavesTheTurnItsSwing) {
  ClickTheHoleMapAsTheTurnsCome("hj_u", {{500, false}, {1000, false}});
}
