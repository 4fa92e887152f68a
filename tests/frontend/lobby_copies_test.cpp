// Two copies of the game on one machine meet in the lobby over the LAN:
// each a process of its own (tests/frontend/lobby_copy: the program's own
// start, headless) at its own loopback address with its own settings and
// its own network golfer, driven from the main menu by queued clicks and
// keys: Online Games, Local Network, the golfer selection, the lobby, the
// first course's room.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game_copy.h"

namespace {

using gamecopy::Copy;
using gamecopy::Has;
using gamecopy::HasPrefix;

// From the main menu to the first course's room of the LAN lobby.
void IntoTheRoom(Copy &c) {
  ASSERT_TRUE(c.WaitStage("main menu")) << c.Log();
  c.Send("lan " + c.address_);
  ASSERT_TRUE(c.WaitLine([&](const std::string &l) { return l == "lan " + c.address_; })) << c.Log();
  c.Click(700, 365);  // Online Games
  ASSERT_TRUE(c.WaitStage("network connection")) << c.Log();
  c.Click(720, 383);  // Local Network
  ASSERT_TRUE(c.WaitStage("golfer select")) << c.Log();
  c.Click(740, 570);  // Continue
  ASSERT_TRUE(c.WaitStage("network lobby")) << c.Log();
  // The first visit explains the lobby once.
  ASSERT_TRUE(c.WaitStage("lobby help")) << c.Log();
  c.Send("char 27");
  c.Click(540, 207);  // the room button opens the drop-down
  std::vector<std::string> r;
  std::string row1;
  ASSERT_TRUE(c.ReportUntil(
      [&](const std::vector<std::string> &rep) {
        for (const std::string &l : rep)
          if (l.rfind("row 1 ", 0) == 0) row1 = l;
        return !row1.empty() && HasPrefix(rep, "drop-down shown");
      },
      &r))
      << c.Log();
  int left = 0, top = 0;
  ASSERT_EQ(std::sscanf(row1.c_str(), "row 1 %d %d", &left, &top), 2);
  c.Click(left + 40, top + 6);
  ASSERT_TRUE(c.ReportUntil([](const std::vector<std::string> &rep) { return Has(rep, "room 1"); }, &r)) << c.Log();
}

TEST(LobbyCopies, TwoCopiesMeetChatAndSeeAGameAnnounced) {
  Copy a(QRL_LOBBY_COPY, "lobby_a", 2, "^ann.net");
  Copy b(QRL_LOBBY_COPY, "lobby_b", 3, "^robin hale.net");
  ASSERT_TRUE(a.Started() && b.Started());
  IntoTheRoom(a);
  IntoTheRoom(b);
  if (HasFailure()) return;

  std::vector<std::string> r;
  EXPECT_TRUE(a.ReportUntil([](const std::vector<std::string> &rep) { return HasPrefix(rep, "player Robin Hale ("); }, &r))
      << ::testing::PrintToString(r);
  EXPECT_TRUE(b.ReportUntil([](const std::vector<std::string> &rep) { return HasPrefix(rep, "player Ann ("); }, &r))
      << ::testing::PrintToString(r);

  a.Click(220, 545);  // the chat line
  a.Send("type Fancy a round?");
  a.Send("char 13");
  for (Copy *c : {&a, &b})
    EXPECT_TRUE(c->ReportUntil([](const std::vector<std::string> &rep) { return Has(rep, "chat Ann: Fancy a round?"); },
                               &r))
        << c->address_ << " " << ::testing::PrintToString(r);

  // Ann opens a game and leaves the lobby for it: Robin sees the game below
  // the create row, and Ann no longer among the players.
  a.Send("host Sunday Fourball");
  EXPECT_TRUE(b.ReportUntil(
      [](const std::vector<std::string> &rep) {
        return Has(rep, "game 1 Sunday Fourball") && HasPrefix(rep, "game 0 ") && !HasPrefix(rep, "player Ann (");
      },
      &r))
      << ::testing::PrintToString(r);

  // Back: the golfer selection, network play alive.
  b.Click(30, 568);
  EXPECT_TRUE(b.ReportUntil(
      [](const std::vector<std::string> &rep) { return Has(rep, "screen golfers") && Has(rep, "net alive"); }, &r))
      << ::testing::PrintToString(r);
  // Continue: the lobby again, without the help this time (a help box up
  // would be the current screen); its hotspot asks, then ends network play
  // at the main menu.
  b.Click(740, 570);
  EXPECT_TRUE(b.ReportUntil([](const std::vector<std::string> &rep) { return Has(rep, "screen lobby"); }, &r))
      << ::testing::PrintToString(r);
  b.Click(150, 100);
  EXPECT_TRUE(b.WaitLine([](const std::string &l) { return l.rfind("box ", 0) == 0; })) << b.Log();
  EXPECT_TRUE(b.ReportUntil(
      [](const std::vector<std::string> &rep) { return Has(rep, "screen main") && Has(rep, "net none"); }, &r))
      << ::testing::PrintToString(r);
}

}  // namespace
