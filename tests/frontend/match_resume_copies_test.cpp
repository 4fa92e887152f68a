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
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "game_copy.h"
#include "support/game_server.h"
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
  r = c.Report();
  ClickRect(c, r, "action ");
}

// The match's offer at the entry into network play, answered "resume".
void EnterNetworkPlayAgain(Copy &c) {
  ASSERT_TRUE(c.WaitStage("main menu")) << c.Log();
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

// A hosts an Internet match-play tournament (net mode 17): the server forms
// its group, which B's lobby lists. A match of the two in that group is
// checkpointed on both, both copies are killed and started again, and both
// take the offer. B, the guest, waits behind the pop-up while the group has
// no game; A, the host, adds one to the group, B joins it: both in their
// clubhouses with the checkpoint's records, the pop-up gone.
TEST_F(MatchResumeCopies, AKilledMatchMeetsAgainThroughTheLobbyHostAddingGuestJoining) {
  Copy a(QRL_HOST_JOIN_COPY, "mr_a", "127.0.0.32", "^ann.net");
  Copy b(QRL_HOST_JOIN_COPY, "mr_b", "127.0.0.33", "^robin hale.net");
  ASSERT_TRUE(a.Started() && b.Started());
  for (Copy *c : {&a, &b}) Settle(*c, server.HostText(), AccountHost(), c == &a ? "Ann" : "Robin Hale");
  if (HasFailure()) return;
  IntoTheInternetRoom(a);
  IntoTheInternetRoom(b);
  if (HasFailure()) return;

  // A creates net mode 17 through the dialog: a tournament hosted as its
  // own group, which the server numbers (its first, 500).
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
  EXPECT_TRUE(Has(r, "stage 2")) << Print(r);
  EXPECT_TRUE(HasPrefix(r, "hosted 17 ")) << Print(r);
  r = Await(b, [&](const Report &rep) { return Has(rep, "group 500 " + name); }, "the group");
  if (HasFailure()) return;

  // The match in that group, checkpointed at a shot on both; then both
  // copies die.
  a.Send("match-checkpoint 1 500 4097 Robin Hale");
  b.Send("match-checkpoint 0 500 4097 Ann");
  for (Copy *c : {&a, &b})
    ASSERT_TRUE(c->WaitLine([](const std::string &l) { return l == "checkpoint 4097"; })) << c->Log();
  for (Copy *c : {&a, &b}) ASSERT_TRUE(fs::exists(c->Root() / "data" / "qrl3d" / "Games" / "1001.chk"));
  b.KillAndRestart(QRL_HOST_JOIN_COPY);
  a.KillAndRestart(QRL_HOST_JOIN_COPY);

  // B first: resumed as the guest, it waits while its group has no game.
  EnterNetworkPlayAgain(b);
  r = Await(b, [](const Report &rep) { return Waiting(rep) && Has(rep, "room 1"); }, "the guest's wait");
  r = Await(b, [&](const Report &rep) { return Has(rep, "group 500 " + name); }, "the group listed");
  std::this_thread::sleep_for(std::chrono::seconds(2));
  r = b.Report();
  EXPECT_TRUE(Waiting(r) && Has(r, "screen other")) << Print(r);

  // A: resumed as the host, adds a game to the group; B joins it.
  EnterNetworkPlayAgain(a);
  r = AwaitScreen(a, "host-club");
  EXPECT_TRUE(Has(r, "stage 2")) << Print(r);
  EXPECT_FALSE(HasPrefix(r, "popup ")) << Print(r);
  EXPECT_TRUE(Has(r, "net-group 500 Spring Match")) << Print(r);
  EXPECT_TRUE(HasPrefix(r, "hosted 17 ")) << Print(r);
  r = AwaitScreen(b, "guest-club");
  EXPECT_TRUE(Has(r, "stage 3")) << Print(r);
  EXPECT_FALSE(HasPrefix(r, "popup ")) << Print(r);
  EXPECT_TRUE(Has(r, "net-group 500 Spring Match")) << Print(r);
  EXPECT_TRUE(Has(r, "resume pending")) << Print(r);
  Await(a, [](const Report &rep) { return HasPrefix(rep, "club Robin Hale"); }, "the guest in the host's clubhouse");

  // The server was asked for one game in the group: A's, in group 500.
  int added = 0;
  for (const gameserver::Received &m : server.Log())
    if (m.type == 3 && m.body.size() >= 4 + 754 && m.body[4 + 4] == 500 % 256 && m.body[4 + 5] == 500 / 256) ++added;
  EXPECT_EQ(added, 1);
}

// Cancel in the wait pop-up of a resumed match ends network play: the
// copy is back on the connection screen, the match's checkpoint kept.
TEST_F(MatchResumeCopies, CancelInTheResumeWaitEndsNetworkPlayAndKeepsTheCheckpoint) {
  Copy b(QRL_HOST_JOIN_COPY, "mr_c", "127.0.0.34", "^robin hale.net");
  ASSERT_TRUE(b.Started());
  Settle(b, server.HostText(), AccountHost(), "Robin Hale");
  if (HasFailure()) return;
  IntoTheInternetRoom(b);
  if (HasFailure()) return;
  b.Send("match-checkpoint 0 611 4098 Ann");
  ASSERT_TRUE(b.WaitLine([](const std::string &l) { return l == "checkpoint 4098"; })) << b.Log();
  b.KillAndRestart(QRL_HOST_JOIN_COPY);
  EnterNetworkPlayAgain(b);
  Report r = Await(b, Waiting, "the guest's wait");
  ClickRect(b, r, "popup waiting ");
  r = Await(b, [](const Report &rep) { return !HasPrefix(rep, "popup ") && Has(rep, "stage 0"); }, "network play ended");
  EXPECT_FALSE(Has(r, "resume pending")) << Print(r);
  EXPECT_TRUE(Has(r, "screen connection") || Has(r, "screen main")) << Print(r);
  EXPECT_TRUE(fs::exists(b.Root() / "data" / "qrl3d" / "Games" / "1002.chk"));
}

}  // namespace
