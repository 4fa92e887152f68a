// A broken-off Internet match met again on two copies of the game, each a
// process of its own (tests/frontend/host_join_lobby_copy) on the game-server
// stand-in and the account manager's stand-in: the match checkpointed on
// both, both copies killed and started again, the match offered at the
// entry into network play and taken up through the lobby's wait pop-up.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game_copy.h"
#include "standin/game_server.h"
#include "support/standin_service.h"

namespace {

using gamecopy::Copy;
using gamecopy::Has;
using gamecopy::HasPrefix;
using gamecopy::Line;
using Report = std::vector<std::string>;
namespace fs = std::filesystem;

const char *const kAccountPassword = "Birdie42";

std::string Print(const Report &r) { return ::testing::PrintToString(r); }

Report Await(Copy &c, const std::function<bool(const Report &)> &want, const std::string &what) {
  Report r;
  EXPECT_TRUE(c.ReportUntil(want, &r)) << what << " " << Print(r) << c.Log();
  return r;
}

Report AwaitScreen(Copy &c, const std::string &screen) {
  return Await(c, [&](const Report &rep) { return Has(rep, "screen " + screen); }, screen);
}

// Clicks the middle of a rectangle a report line ends with.
void ClickRect(Copy &c, const Report &r, const std::string &prefix) {
  int left = 0, top = 0, right = 0, bottom = 0;
  const std::string l = Line(r, prefix);
  ASSERT_EQ(std::sscanf(l.c_str() + std::min(l.size(), prefix.size()), "%d %d %d %d", &left, &top, &right, &bottom),
            4)
      << prefix << " " << Print(r);
  c.Click((left + right) / 2, (top + bottom) / 2);
}

// The settings a copy keeps between its runs: its LAN address, the two
// servers and the kept login of its account.
void Settle(Copy &c, const std::string &server, const std::string &accounts, const std::string &account) {
  ASSERT_TRUE(c.WaitStage("main menu")) << c.Log();
  const std::vector<std::string> commands = {"lan " + c.address_, "server " + server, "account " + accounts,
                                             "login " + account + " " + kAccountPassword};
  for (const std::string &command : commands) {
    c.Send(command);
    const std::string said = command.rfind("login ", 0) == 0 ? "login " + account : command;
    ASSERT_TRUE(c.WaitLine([&](const std::string &l) { return l == said; })) << command << c.Log();
  }
}

// The lobby's room drop-down opened and its first course chosen.
void ChooseRoom(Copy &c) {
  c.Click(540, 207);  // the room button opens the drop-down
  Report r = Await(c, [](const Report &rep) { return !Line(rep, "row 1 ").empty() && Has(rep, "drop-down shown"); },
                   "drop-down");
  int left = 0, top = 0;
  ASSERT_EQ(std::sscanf(Line(r, "row 1 ").c_str(), "row 1 %d %d", &left, &top), 2) << Print(r);
  c.Click(left + 40, top + 6);
  Await(c, [](const Report &rep) { return Has(rep, "room 1"); }, "room 1");
}

// The games list's row of the group `name` opened by its box.
void ExpandGroup(Copy &c, const std::string &name) {
  Report r = c.Report();
  int n = -1, left = 0, top = 0;
  for (const std::string &l : r)
    if (l.rfind("game ", 0) == 0 && l.size() > name.size() && l.compare(l.size() - name.size(), name.size(), name) == 0)
      std::sscanf(l.c_str(), "game %d %d %d", &n, &left, &top);
  ASSERT_GE(n, 0) << Print(r);
  int row = -1, x = 0;
  ASSERT_EQ(std::sscanf(Line(r, "opens " + std::to_string(n) + " ").c_str(), "opens %d %d", &row, &x), 2) << Print(r);
  c.Click(x, top + 6);
}

// From the main menu over the Internet (the kept login asks nothing) to the
// first course's room.
void IntoTheInternetRoom(Copy &c) {
  c.Click(700, 365);  // Online Games
  ASSERT_TRUE(c.WaitStage("network connection")) << c.Log();
  c.Click(735, 314);  // Internet
  ASSERT_TRUE(c.WaitStage("golfer select")) << c.Log();
  c.Click(740, 570);  // Continue
  ASSERT_TRUE(c.WaitStage("network lobby")) << c.Log();
  ASSERT_TRUE(c.WaitStage("lobby help")) << c.Log();
  c.Send("char 27");
  c.Click(540, 207);  // the room button opens the drop-down
  Report r = Await(c, [](const Report &rep) { return !Line(rep, "row 1 ").empty() && Has(rep, "drop-down shown"); },
                   "drop-down");
  int left = 0, top = 0;
  ASSERT_EQ(std::sscanf(Line(r, "row 1 ").c_str(), "row 1 %d %d", &left, &top), 2) << Print(r);
  c.Click(left + 40, top + 6);
  Await(c, [](const Report &rep) { return Has(rep, "room 1"); }, "room 1");
}

// The games list's row that `prefix` starts, selected, then the action.
void PressOnRow(Copy &c, const std::string &prefix) {
  Report r = Await(
      c, [&](const Report &rep) { return !Line(rep, prefix).empty() && !Line(rep, "action ").empty(); }, prefix);
  int n = 0, left = 0, top = 0;
  ASSERT_EQ(std::sscanf(Line(r, prefix).c_str(), "game %d %d %d", &n, &left, &top), 3) << Print(r);
  c.Click(left + 20, top + 6);
  const std::string chosen = "selected " + std::to_string(n) + " ";
  r = Await(c, [&](const Report &rep) { return HasPrefix(rep, chosen); }, chosen);
  ClickRect(c, r, "action ");
}

// The games list's row whose text is `text`, selected, then the action.
void PressOnRowNamed(Copy &c, const std::string &text) {
  auto row = [&](const Report &rep) {
    for (const std::string &l : rep)
      if (l.rfind("game ", 0) == 0 && l.size() > text.size() && l.compare(l.size() - text.size(), text.size(), text) == 0)
        return l;
    return std::string();
  };
  Report r = Await(c, [&](const Report &rep) { return !row(rep).empty() && !Line(rep, "action ").empty(); }, text);
  int n = 0, left = 0, top = 0;
  ASSERT_EQ(std::sscanf(row(r).c_str(), "game %d %d %d", &n, &left, &top), 3) << Print(r);
  c.Click(left + 40, top + 6);
  r = Await(c, [](const Report &rep) {
    int l = 0, t = 0, rr = 0, b = 0;
    return std::sscanf(Line(rep, "action ").c_str(), "action %d %d %d %d", &l, &t, &rr, &b) == 4 && rr - l > 8;
  }, "the action");
  ClickRect(c, r, "action ");
}

// The match's offer at the entry into network play, answered "resume".
void EnterNetworkPlayAgain(Copy &c) {
  ASSERT_TRUE(c.WaitStage("main menu")) << c.Log();
  // Its login is still kept (the preferences are the shared program
  // folder's, which other tests write).
  c.Send("keep-login");
  ASSERT_TRUE(c.WaitLine([](const std::string &l) { return l == "keep-login"; })) << c.Log();
  c.Click(700, 365);  // Online Games
  ASSERT_TRUE(c.WaitLine([](const std::string &l) { return l.rfind("box ", 0) == 0; })) << c.Log();
}

bool Waiting(const Report &r) { return HasPrefix(r, "popup waiting ") && Has(r, "resume pending"); }

class MatchResumeCopies : public ::testing::Test {
 protected:
  void SetUp() override {
    accounts.AddAccount("Ann", "birdie42");
    accounts.AddAccount("Robin Hale", "birdie42");
  }
  std::string AccountHost() const { return "127.0.0.1:" + std::to_string(accounts.Port()); }
  gameserver::GameServer server{"birdie42"};
  standin::Server accounts;
};

// The match as a copy plays it: its hole, the player on turn, this
// machine's player, and each player's strokes on the hole.
struct Play {
  int hole = -1, turn = -1, local = -1;
  unsigned strokes[2] = {};
};
bool ReadPlay(const Report &r, Play *p) {
  unsigned mode = 0, state = 0;
  if (std::sscanf(Line(r, "play ").c_str(), "play mode %u hole %d turn %d local %d state %x", &mode, &p->hole,
                  &p->turn, &p->local, &state) != 5 || mode != 17)
    return false;
  for (unsigned i = 0; i < 2; ++i)
    if (std::sscanf(Line(r, "strokes " + std::to_string(i) + " ").c_str() + 8 + 2, "%u", &p->strokes[i]) != 1)
      return false;
  return true;
}

// The copy's match, once its report says it plays (a copy busy with a
// shot says nothing meanwhile).
Play AwaitPlay(Copy &c, const std::function<bool(const Play &)> &want, const std::string &what) {
  Play p;
  Await(c, [&](const Report &rep) { return ReadPlay(rep, &p) && want(p); }, what);
  return p;
}

// The host's clubhouse: the guest waiting in the Pro Shop chosen and moved
// onto the tee by the arrow, then Tee Off.
void TeeOffWithTheGuest(Copy &host) {
  Report r = Await(host, [](const Report &rep) { return HasPrefix(rep, "shop-row "); }, "the guest in the Pro Shop");
  int left = 0, top = 0;
  ASSERT_EQ(std::sscanf(Line(r, "shop-row ").c_str(), "shop-row %d %d", &left, &top), 2) << Print(r);
  host.Click(left + 20, top + 6);
  ClickRect(host, r, "add-player ");
  Await(host, [](const Report &rep) { return !HasPrefix(rep, "shop-row ") && HasPrefix(rep, "tee-row "); },
        "both on the tee");
  host.Click(745, 570);  // Tee Off
}

// Whether the copy's trace tells of a turn begun ("... turn at X,Y") after
// its first `from` lines.
bool TurnBegunAfter(Copy &c, size_t from) {
  std::istringstream log(c.Said());
  size_t n = 0;
  for (std::string l; std::getline(log, l); ++n)
    if (n >= from && l.find(" turn at ") != std::string::npos) return true;
  return false;
}

size_t LogLines(Copy &c) {
  const std::string log = c.Said();
  return static_cast<size_t>(std::count(log.begin(), log.end(), '\n'));
}

// Whether the copy's trace tells of the after-shot menu after its first
// `from` lines.
bool MenuShownAfter(Copy &c, size_t from) {
  std::istringstream log(c.Said());
  size_t n = 0;
  for (std::string l; std::getline(log, l); ++n)
    if (n >= from && l.find(" after-shot menu") != std::string::npos) return true;
  return false;
}

// Space for the copy whose player is on turn, until the strokes on the
// hole add up to `total` on both copies. After its first, a copy is pressed
// again only once a new turn has begun: the played shot's after-shot menu
// shows, its player still on turn, before the stroke is counted, and a press
// there would choose from the menu. The player takes the menu's choice
// with Enter as it shows, where its countdown waits ten seconds to take the
// same one.
void PlayUntilStrokes(Copy &a, Copy &b, unsigned total) {
  // A shot under the thread check's slower pace takes minutes of its own.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
  bool pressed[2] = {}, entered[2] = {};
  size_t pressedAt[2] = {};
  while (std::chrono::steady_clock::now() < deadline) {
    bool done = true;
    for (int i = 0; i < 2; ++i) {
      Copy *c = i == 0 ? &a : &b;
      Play p;
      const Report r = c->Report();
      if (!ReadPlay(r, &p) || p.strokes[0] + p.strokes[1] != total) done = false;
      if (ReadPlay(r, &p) && p.strokes[0] + p.strokes[1] < total && p.turn == p.local &&
          (!pressed[i] || TurnBegunAfter(*c, pressedAt[i]))) {
        pressedAt[i] = LogLines(*c);
        pressed[i] = true;
        entered[i] = false;
        c->Send("char 32");
      } else if (pressed[i] && !entered[i] && MenuShownAfter(*c, pressedAt[i])) {
        entered[i] = true;
        c->Send("menu-enter");
      }
    }
    if (done) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  ADD_FAILURE() << "strokes " << total << "\n" << Print(a.Report()) << "\n" << Print(b.Report());
}

bool HasCheckpoint(Copy &c, const std::string &file) {
  return fs::exists(c.Root() / "data" / "qrl3d" / "Games" / file);
}

// Whether the copy's settings name the match `name` as the one in progress:
// the game notes it once the checkpoint's file is written.
bool NotesInProgress(Copy &c, const std::string &name) {
  std::string hex;
  for (unsigned char ch : name) {
    static const char kDigits[] = "0123456789ABCDEF";
    hex += kDigits[ch >> 4];
    hex += kDigits[ch & 15];
  }
  std::ifstream in(c.Root() / "config" / "registry.txt");
  for (std::string l; std::getline(in, l);)
    if (l.rfind("V InProgress ", 0) == 0 && l.find(" " + hex) != std::string::npos) return true;
  return false;
}

// The match played and broken off, then met again and played on: A forms
// the tournament's group (net mode 17; the server numbers it 500), B adds
// a game to the group and A joins it from the lobby. B tees off; B's first
// stroke writes the match's checkpoint (named after the group) on both
// copies, and both die there. Started again, both take the offer: A, who
// joined, waits behind the pop-up while the group has no game; B, who
// hosted, adds one; A joins it. B tees off again and the match goes on
// from its checkpoint: the same hole, B's stroke counted once, and the
// next stroke played and seen on both.
TEST_F(MatchResumeCopies, AMatchPlayedToItsCheckpointMeetsAgainThroughTheLobbyAndPlaysOn) {
  Copy a(QRL_HOST_JOIN_COPY, "mr_a", 32, "^ann.net");
  Copy b(QRL_HOST_JOIN_COPY, "mr_b", 33, "^robin hale.net");
  ASSERT_TRUE(a.Started() && b.Started());
  for (Copy *c : {&a, &b}) Settle(*c, server.HostText(), AccountHost(), c == &a ? "Ann" : "Robin Hale");
  if (HasFailure()) return;
  IntoTheInternetRoom(a);
  IntoTheInternetRoom(b);
  if (HasFailure()) return;

  // A creates net mode 17 through the dialog: the server forms its group.
  const std::string name = "Links " + std::to_string(getpid() % 100000);
  PressOnRow(a, "game 0 ");
  Report r = AwaitScreen(a, "create");
  int left = 0, top = 0, right = 0, bottom = 0;
  ASSERT_EQ(std::sscanf(Line(r, "ctl 2 ").c_str(), "ctl 2 %d %d %d %d", &left, &top, &right, &bottom), 4) << Print(r);
  for (int i = 0; i < 14; ++i) a.Click(left + 4, (top + bottom) / 2);  // net mode 3 → 17
  ClickRect(a, r, "ctl 10 ");
  a.Send("type " + name);
  ClickRect(a, r, "ctl 0 ");
  r = AwaitScreen(a, "host-club");
  EXPECT_TRUE(HasPrefix(r, "hosted 17 ")) << Print(r);
  Await(b, [&](const Report &rep) { return Has(rep, "group 500 " + name); }, "the group");
  if (HasFailure()) return;

  // B adds a game to the group; A leaves its clubhouse and joins that game
  // (below the list's last row shown: the add row, then the arrow key).
  ExpandGroup(b, name);
  PressOnRowNamed(b, "Add a group");
  r = AwaitScreen(b, "host-club");
  EXPECT_TRUE(Has(r, "net-group 500 " + name)) << Print(r);
  a.Send("char 27");
  AwaitScreen(a, "lobby");
  ChooseRoom(a);
  Await(a, [&](const Report &rep) { return Has(rep, "group 500 " + name); }, "the group on A");
  ExpandGroup(a, name);
  r = Await(a, [](const Report &rep) { return !Line(rep, "game 2 ").empty(); }, "the group opened");
  ASSERT_EQ(std::sscanf(Line(r, "game 2 ").c_str(), "game %*d %d %d", &left, &top), 2) << Print(r);
  a.Click(left + 40, top + 6);
  a.Send("key 40");
  // The action button narrows to its join word once the game's row is
  // chosen: its place is read from the report that shows the choice.
  r = Await(a, [](const Report &rep) { return HasPrefix(rep, "selected 3 "); }, "the group's game chosen");
  if (HasFailure()) return;
  ClickRect(a, r, "action ");
  r = AwaitScreen(a, "guest-club");
  EXPECT_TRUE(Has(r, "stage 3")) << Print(r);
  if (HasFailure()) return;

  // Tee Off; B's first stroke writes the checkpoint on both, then both die.
  TeeOffWithTheGuest(b);
  const Play first = AwaitPlay(b, [](const Play &p) { return p.turn == p.local; }, "B on turn");
  EXPECT_EQ(first.hole, 0);
  AwaitPlay(a, [&](const Play &p) { return p.turn == first.turn && p.local != p.turn; }, "A watching");
  if (HasFailure()) return;
  // Space once the turn has begun (a press before it starts nothing).
  // The shot flies and rests in the game's own loop meanwhile; the copy
  // reports nothing until it is over.
  // Both die once each has written the checkpoint and noted it in its
  // settings.
  // Once the stroke's after-shot menu shows, B takes its choice with Enter
  // instead of pressing on.
  auto checkpointed = [](Copy &c) { return HasCheckpoint(c, "1f4.chk") && NotesInProgress(c, "1f4"); };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  const size_t strokeFrom = LogLines(b);
  bool entered = false;
  auto nextPress = std::chrono::steady_clock::now();
  while (!(checkpointed(a) && checkpointed(b)) && std::chrono::steady_clock::now() < deadline) {
    if (!entered && MenuShownAfter(b, strokeFrom)) {
      entered = true;
      b.Send("menu-enter");
    }
    Play p;
    if (!entered && std::chrono::steady_clock::now() >= nextPress && ReadPlay(b.Report(), &p) && p.turn == p.local &&
        p.strokes[p.turn] == 0) {
      b.Send("char 32");
      nextPress = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  ASSERT_TRUE(checkpointed(a) && checkpointed(b))
      << "the checkpoint written and noted on both\n" << Print(a.Report()) << Print(b.Report());
  a.KillAndRestart(QRL_HOST_JOIN_COPY);
  b.KillAndRestart(QRL_HOST_JOIN_COPY);
  if (HasFailure()) return;

  // A first: it joined the match, so it waits while the group has no game.
  EnterNetworkPlayAgain(a);
  if (HasFailure()) return;
  r = Await(a, [](const Report &rep) { return Waiting(rep) && Has(rep, "room 1"); }, "the guest's wait");
  r = Await(a, [&](const Report &rep) { return Has(rep, "group 500 " + name); }, "the group listed");
  std::this_thread::sleep_for(std::chrono::seconds(2));
  r = a.Report();
  EXPECT_TRUE(Waiting(r) && Has(r, "screen other")) << Print(r);

  // B hosted it: it adds a game to the group, A joins it.
  EnterNetworkPlayAgain(b);
  if (HasFailure()) return;
  r = AwaitScreen(b, "host-club");
  EXPECT_FALSE(HasPrefix(r, "popup ")) << Print(r);
  EXPECT_TRUE(Has(r, "net-group 500 " + name)) << Print(r);
  r = AwaitScreen(a, "guest-club");
  EXPECT_TRUE(Has(r, "resume pending")) << Print(r);
  if (HasFailure()) return;

  // Tee Off again: the match plays on from its checkpoint on both.
  TeeOffWithTheGuest(b);
  for (Copy *c : {&a, &b}) {
    const Play p = AwaitPlay(*c, [](const Play &q) { return q.strokes[0] + q.strokes[1] >= 1; }, "the match restored");
    EXPECT_EQ(p.hole, first.hole);
    EXPECT_EQ(p.strokes[first.turn], 1u) << "the checkpointed stroke, counted once";
    EXPECT_EQ(p.strokes[1 - first.turn], 0u);
  }
  PlayUntilStrokes(a, b, 2);
  for (Copy *c : {&a, &b}) EXPECT_FALSE(HasPrefix(c->Report(), "resume pending"));

  // The server was asked for two games in the group: B's, each time.
  int added = 0;
  for (const gameserver::Received &m : server.Log())
    if (m.type == 3 && m.body.size() >= 4 + 754 && m.body[4 + 4] == 500 % 256 && m.body[4 + 5] == 500 / 256) ++added;
  EXPECT_EQ(added, 2);
}

// Cancel in the wait pop-up of a resumed match ends network play: the
// copy is back on the connection screen, the match's checkpoint kept.
TEST_F(MatchResumeCopies, CancelInTheResumeWaitEndsNetworkPlayAndKeepsTheCheckpoint) {
  Copy b(QRL_HOST_JOIN_COPY, "mr_c", 34, "^robin hale.net");
  ASSERT_TRUE(b.Started());
  Settle(b, server.HostText(), AccountHost(), "Robin Hale");
  if (HasFailure()) return;
  IntoTheInternetRoom(b);
  if (HasFailure()) return;
  b.Send("match-checkpoint 0 611 4098 Ann");
  ASSERT_TRUE(b.WaitLine([](const std::string &l) { return l == "checkpoint 4098"; })) << b.Log();
  b.KillAndRestart(QRL_HOST_JOIN_COPY);
  EnterNetworkPlayAgain(b);
  if (HasFailure()) return;
  Report r = Await(b, Waiting, "the guest's wait");
  if (HasFailure()) return;
  ClickRect(b, r, "popup waiting ");
  r = Await(b, [](const Report &rep) { return !HasPrefix(rep, "popup ") && Has(rep, "stage 0"); }, "network play ended");
  EXPECT_FALSE(Has(r, "resume pending")) << Print(r);
  EXPECT_TRUE(Has(r, "screen connection") || Has(r, "screen main")) << Print(r);
  EXPECT_TRUE(fs::exists(b.Root() / "data" / "qrl3d" / "Games" / "1002.chk"));
}

}  // namespace
