// Creating, hosting and joining network games between copies of the game,
// each a process of its own (tests/frontend/host_join_lobby_copy: the
// program's own start and links, headless) with its own settings, network
// golfer and loopback address, driven by queued clicks and keys as a player
// drives them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "game_copy.h"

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
  c.Click(left + 40, top + 6);
  ASSERT_TRUE(c.ReportUntil([](const Report &rep) { return Has(rep, "room 1"); }, &r)) << c.Log();
}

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
  c.Click(left + 20, top + 6);
  r = c.Report();
  ClickControl(c, r, "action ");
}

// A game name of this run: other copies on the machine may list theirs.
std::string GameName() { return "Harbour " + std::to_string(getpid() % 100000); }
bool Named(int row, const std::string &text) { return row > 0 && text == GameName(); }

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
  Copy a(QRL_HOST_JOIN_COPY, "hj_a", "127.0.0.12", "^ann.net");
  Copy b(QRL_HOST_JOIN_COPY, "hj_b", "127.0.0.13", "^robin hale.net");
  Copy c(QRL_HOST_JOIN_COPY, "hj_c", "127.0.0.14", "^amateur darvo.net");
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
// both.
TEST(HostJoinCopies, AMatchCreatedOnOneCopyIsJoinedFromTheOther) {
  Copy a(QRL_HOST_JOIN_COPY, "hj_m_a", "127.0.0.12", "^ann.net");
  Copy b(QRL_HOST_JOIN_COPY, "hj_m_b", "127.0.0.13", "^robin hale.net");
  ASSERT_TRUE(a.Started() && b.Started());
  IntoTheRoom(a);
  IntoTheRoom(b);
  if (HasFailure()) return;
  CreateGame(a, 7, "");
  Report r = Await(a, "host-club");
  EXPECT_TRUE(Has(r, "stage 2")) << ::testing::PrintToString(r);
  EXPECT_TRUE(Has(r, "hosted 10 0x8000003C 0x00222222 0 " + GameName())) << ::testing::PrintToString(r);
  EXPECT_TRUE(Has(r, "weather 1 0 1 1 4 1")) << ::testing::PrintToString(r);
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
}

// Leaving the clubhouses of a LAN game. Esc on the guest asks, then goes
// back the LAN way (the golfer selection on a fresh comm layer, then the
// lobby), and the host's clubhouse loses the guest; the host's Back does
// the same and withdraws the game from the lobby; the hotspot over the
// picture asks and ends network play at the main menu. Both copies end
// cleanly on SIGTERM afterwards: no thread left behind, no sanitizer report.
TEST(HostJoinCopies, EscBackAndTheHotspotLeaveTheClubhouses) {
  Copy a(QRL_HOST_JOIN_COPY, "hj_l_a", "127.0.0.12", "^ann.net");
  Copy b(QRL_HOST_JOIN_COPY, "hj_l_b", "127.0.0.13", "^robin hale.net");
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

}  // namespace
