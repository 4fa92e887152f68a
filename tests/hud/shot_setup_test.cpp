// The shot setup on the HUD: the shot bar's rules (yardages, club steps,
// the shot-type rows), its lists, the spin buttons' presses and holds on the
// test clock, and the safe and aggressive pair's gates, on the in-game
// screen the program builds over the software renderer's pages.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../display/display_test_util.h"
#include "hud_test_start.h"
#include "course/physics/ball_state.h"
#include "course/physics/club_tables.h"
#include "course/physics/wind.h"
#include "game/computer/computer_golfer.h"
#include "game/computer/plan_status_display.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_sequence.h"
#include "hud/shot/replay_buffer.h"
#include "game/flow/golf_player.h"
#include "gfx/jw/cursor.h"
#include "hud/game_screen.h"
#include "hud/hud_art.h"
#include "hud/hud_bar.h"
#include "hud/info/info_panels.h"
#include "hud/setup/aggr_safe.h"
#include "hud/setup/club_selector.h"
#include "hud/setup/shot_bar.h"
#include "hud/setup/spin_selector.h"
#include "hud/shot/shot_meter.h"
#include "hud/shot/swing_meter.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "ui/screen_manager.h"

namespace {

// ---- rules ----------------------------------------------------------------------------------------

TEST(ShotSetupRules, YardagesRoundToFiveAndPuttsToTheScale) {
  const struct {
    int32_t in, out;
  } rounding[] = {{212, 210}, {213, 215}, {215, 215}, {217, 215}, {218, 220}, {0, 0}, {9, 10}};
  for (const auto &c : rounding) EXPECT_EQ(RoundToNearest5(c.in), c.out) << c.in;
  // Feet of the aim's distance: 5 yards is 15 feet (scale 20), 30 yards 90
  // feet (beyond 80: 160).
  const struct {
    float yards;
    int32_t feet;
  } putts[] = {{5.0f, 20}, {30.0f, 160}, {1.0f, 4}, {26.0f, 80}, {0.0f, 4}};
  for (const auto &c : putts) EXPECT_EQ(PuttingScaleFeet(c.yards), c.feet) << c.yards;
}

TEST(ShotSetupRules, StepsWalkTheBagAndStopAtItsEnds) {
  constexpr uint32_t kAll = (1u << 21) - 1;
  const uint32_t no4i = kAll & ~(1u << 8), noWedges = kAll & ~(0xFu << 16), noLw = kAll & ~(1u << 19);
  const struct {
    int club;
    uint32_t bag;
    int direction;
    int to;
  } steps[] = {
      {0, kAll, 1, 0},      // longer from the driver: nothing
      {20, kAll, 0, 20},    // shorter from the putter: nothing
      {7, no4i, 0, 10},     // the missing 4-iron is skipped
      {10, no4i, 1, 7},
      {15, kAll, 0, 16},    // 9-iron to the pitching wedge
      {16, kAll, 1, 15},
      {20, kAll, 1, 19},    // the putter to the lob wedge
      {20, noLw, 1, 18},
      {20, noWedges, 1, 15},
      {4, kAll, 1, 11},     // the longest iron to the shortest wood
      {11, kAll, 0, 4},
  };
  for (const auto &s : steps)
    EXPECT_EQ(StepClubInBag(s.club, s.bag, s.direction), s.to) << s.club << " " << s.direction;
  // Row 5's club next to the 4-iron.
  EXPECT_EQ(PunchRowClub(7, 10), 10);
  EXPECT_EQ(PunchRowClub(8, 8), 8);
  EXPECT_EQ(PunchRowClub(5, 7), 5);
  // The caption row of each shot type; 0, 2 and 3 show the full swing.
  for (uint32_t t : {0u, 1u, 2u, 3u, 99u}) EXPECT_EQ(ShotTypeRow(t), 0) << t;
  EXPECT_EQ(ShotTypeRow(10), 5);
  EXPECT_EQ(ShotTypeRow(7), 8);
}

TEST(ShotSetupRules, SpinHelpPercentagesAndTheBufferLimit) {
  EXPECT_EQ(SpinPercent(kSpinDraw, 25.0f), 50);
  EXPECT_EQ(SpinPercent(kSpinFade, 25.0f), -50);
  EXPECT_EQ(SpinPercent(kSpinKnockdown, -50.0f), 100);
  EXPECT_EQ(SpinPercent(kSpinBackspin, 0.99f), 1);  // truncated toward zero
  EXPECT_EQ(SpinPercent(kSpinBackspin, -0.99f), -1);
  char buffer[kSpinHelpBytes];
  std::memset(buffer, 'x', sizeof buffer);
  FormatSpinHelp("Knockdown strength %d%%", 100, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "Knockdown strength ");
  EXPECT_EQ(std::strlen(buffer), 19u);
  FormatSpinHelp(nullptr, 5, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "");
}

// A club frame without its edge pieces, or with an edge of no size, keeps
// the rectangle it was asked for: the tile counts divide by the edges.
TEST(ShotSetupRules, TheClubFrameLaysOutOnlyWhatItCanMeasure) {
  NineSliceFrame frame;
  frame.Layout(10, 20, 77, 210);
  EXPECT_EQ(frame.right, 77);
  EXPECT_EQ(frame.bottom, 210);
  for (Brush &b : frame.brushes) b.valid = 1, b.width = 6, b.height = 5;
  frame.Layout(0, 0, 67, 190);
  // 67 - 12 = 55: 9 columns of 6; 190 - 10 = 180: 36 rows of 5.
  EXPECT_EQ(frame.columns, 9);
  EXPECT_EQ(frame.rows, 36);
  EXPECT_EQ(frame.right, 6 + 54 + 6);
  EXPECT_EQ(frame.bottom, 5 + 180 + 5);
  EXPECT_EQ(frame.innerWidth, 54);
  frame.brushes[4].width = 0;
  frame.Layout(0, 0, 67, 190);
  EXPECT_EQ(frame.right, 67);
  frame.brushes[4].width = 6;
  frame.brushes[6].valid = 0;
  frame.Layout(3, 4, 50, 60);
  EXPECT_EQ(frame.bottom, 60);
  for (Brush &b : frame.brushes) BrushClear(&b);
}

// ---- on the in-game screen ------------------------------------------------------------------------

uint32_t gNow = 0;
std::thread::id gTestThread;
// Released once the spin reaches this (the hold ends there).
float gReleaseAtSide = 1000.0f;
std::vector<float> gSideSeen;

uint32_t Now() {
  if (std::this_thread::get_id() == gTestThread) {
    ++gNow;
    const float side = gPowerMeter.sideSpinSetting;
    if (gSideSeen.empty() || gSideSeen.back() != side) gSideSeen.push_back(side);
    if (side >= gReleaseAtSide) PLAT_SetAsyncKeyState(VK_LBUTTON, false);
  }
  return gNow;
}

class FakeChat : public ChatPanel {
 public:
  int32_t OnMouseDown(int32_t, int32_t, uint32_t) override { return 0; }
  int32_t OnKeyDown(uint32_t) override { return 0; }
  int32_t OnKeyUp(uint32_t) override { return 0; }
  int32_t IsChatInputOpen() override { return open; }
  void CloseInputLine() override { open = 0; }
  int32_t open = 1;
};

// Stands the flight still at once: the preview's length is not what these
// tests look at.
void StopAtOnce(BallState &ball) { ball.moving = 0; }

class ShotSetupTest : public dtest::Display {
 protected:
  void SetUp() override {
    dtest::Display::SetUp();
    StartHudDisplay();
    parts_.swingMeter = [](HudBar *bar) -> UiControl * { return MakeSwingMeter(&bar->Children()); };
    parts_.shotBar = [](HudBar *) { return MakeShotBar(); };
    SetGameScreenParts(&parts_);
    gTestThread = std::this_thread::get_id();
    // A clock far from 0.
    gNow = 0xF0000000u;
    clock_.now = Now;
    clock_.sleep = [](uint32_t ms) { gNow += ms; };
    PLAT_SetTestClock(&clock_);
    player_.record.flags = kGolferInUse | kGolferSelected;
    player_.record.clubBag = (1u << 21) - 1;
    player_.record.club = 0;
    player_.record.shotType = 1;
    player_.record.courseManagement = 1;
    gCurrentPlayer = &player_;
    gPowerMeter = PowerMeter();
    ASSERT_EQ(InitGameScreen(), 0);
    ASSERT_NE(gShotBar, nullptr);
    gHudShown = 1;
    gHudInputEnabled = 1;
    gHudOverlayFlag = 1;
    gSavedShotType = 1;
    gSpinPreviewStep = StopAtOnce;
    gReleaseAtSide = 1000.0f;
    gSideSeen.clear();
  }
  void TearDown() override {
    gSpinPreviewStep = [](BallState &b) { b.Step(0.025f); };
    gMessagePanel = nullptr;
    TearDownGameScreen();
    gCurrentPlayer = nullptr;
    gAggrSafeChoice = 0;
    PLAT_SetAsyncKeyState(VK_LBUTTON, false);
    PLAT_SetTestClock(nullptr);
    StopHudDisplay();
    dtest::Display::TearDown();
  }
  GolferRecord &Record() { return player_.record; }
  ClubSelector *Arrow(uint32_t kind) {
    for (ClubSelector *p : gShotBar->pieces)
      if (p && p->kind == kind) return p;
    return nullptr;
  }
  SpinSelector *Spin(int id) { return dynamic_cast<SpinSelector *>(gSwingMeter->spinButtons[id - 1]); }
  // A point over an opaque pixel of the button's art.
  bool OpaquePoint(SpinSelector *b, int32_t *x, int32_t *y) {
    b->DrawArt();
    for (*y = b->rect_.top; *y < b->rect_.bottom; ++*y)
      for (*x = b->rect_.left; *x < b->rect_.right; ++*x)
        if (b->PointInside(*x, *y)) return true;
    return false;
  }

  GameScreenParts parts_{};
  PlatTestClock clock_{};
  GolfPlayer player_;
};

TEST_F(ShotSetupTest, ClubTextShowsYardsOrThePuttingScale) {
  Record().ballAnim.ball.position = {100.0f, 100.0f, 0.0f};
  Record().club = 20;
  Record().shotType = 7;
  gShotAimPoint = {105.0f, 100.0f, 0.0f};
  ShotBar::UpdateClubText();
  EXPECT_STREQ(gClubText, "P 20'");
  gShotAimPoint = {100.0f, 130.0f, 0.0f};
  ShotBar::UpdateClubText();
  EXPECT_STREQ(gClubText, "P 160'");
  // Any other club: the table's distance, rounded but for types 4-6.
  Record().club = 13;
  for (uint32_t type : {1u, 4u, 5u, 6u}) {
    Record().shotType = type;
    const int raw = GetClubMaxDistance(13, Record().shaft, static_cast<int>(type));
    const int shown = type >= 4 ? raw : RoundToNearest5(raw);
    ShotBar::UpdateClubText();
    EXPECT_EQ(std::string(gClubText), "7i " + std::to_string(shown) + "y") << type;
  }
}

// The bag list gives every club the yards the bar gives it: with a
// regular shaft the 3-wood read 225 on the bar and 250 in the list.
TEST_F(ShotSetupTest, TheBagListAndTheBarGiveOneClubTheSameYards) {
  for (uint8_t shaft : {0, 1, 2})
    for (uint32_t type : {1u, 5u}) {
      Record().shaft = shaft;
      Record().shotType = type;
      ToggleClubList(true);
      ASSERT_NE(gClubList, nullptr);
      int rows = 0;
      for (TreeListItem *item = gClubList->Items(); item; item = item->next) {
        const int club = static_cast<int>(item->userData);
        if (club == kShotBarPutter) continue;
        Record().club = static_cast<uint8_t>(club);
        ShotBar::UpdateClubText();  // "3w 225y"
        const std::string bar = gClubText, row = item->Text();
        const std::string barYards = bar.substr(bar.find(' ') + 1);
        std::string rowYards = row.substr(row.find(' ') + 1);
        rowYards.erase(0, rowYards.find_first_not_of(' '));
        EXPECT_EQ(rowYards, barYards) << "club " << club << ", shaft " << int(shaft) << ", type " << type;
        ++rows;
      }
      EXPECT_EQ(rows, 20);
      ToggleClubList(false);
    }
}

// The strip's texts and icons at 800 x 600, each at its widest: the
// distance panel's two distances ("888 yds"), the widest club text and every
// shot type. "392 yds" once ran under the panel's second icon, the shot
// type lay over the distance or the club text, and the club icon under the
// panel's first icon.
TEST_F(ShotSetupTest, TheStripsTextsAndIconsKeepApartAtTheirWidest) {
  auto apart = [](const JW_Rect &a, const JW_Rect &b) {
    return a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
  };
  auto show = [](const JW_Rect &r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
  };
  auto *panel = static_cast<DistanceInfo *>(MakeDistanceInfo(gHudBar));
  ASSERT_NE(panel, nullptr);
  std::unique_ptr<DistanceInfo> owned(panel);
  std::snprintf(panel->firstText, sizeof panel->firstText, "888 yds");
  std::snprintf(panel->secondText, sizeof panel->secondText, "888 yds");
  panel->secondFrame = 2;
  ASSERT_TRUE(panel->frames[1].valid && panel->frames[2].valid);
  ASSERT_NE(gFnpFontSet[1], 0u);
  FnpSetFont(gFnpFontSet[1], nullptr, kFnpLeft, 0xFFFFFFFF, 0, 0, 1, 0xFF000000);
  const int32_t textWidth = FnpTextWidth("888 yds", 7);
  // Inside the panel: icon, text, icon, text, left to right.
  const DistanceInfo::Places at = panel->PlacesNow();
  EXPECT_LT(at.firstIcon + panel->frames[1].width, at.firstText);
  EXPECT_LT(at.firstText + textWidth, at.secondIcon);
  EXPECT_LT(at.secondIcon + panel->frames[2].width, at.secondText);
  panel->Draw(0);
  const JW_Rect distance = panel->rect_;
  EXPECT_LE(distance.right, DistancePanelWidestRight() + 1);

  std::snprintf(gClubText, sizeof gClubText, "s3w 888y");
  gShotBar->clubTextButton->SetCaption(gClubText);
  const JW_Rect club = gShotBar->clubTextButton->rect_;
  EXPECT_TRUE(apart(club, distance)) << show(club) << " " << show(distance);
  ASSERT_NE(gShotBar->clubButton, nullptr);
  const JW_Rect icon = gShotBar->clubButton->rect_;
  EXPECT_TRUE(apart(icon, distance)) << show(icon) << " " << show(distance);
  for (int32_t row = 0; row < kShotTypeRows; ++row) {
    Record().shotType = kShotTypeOfRow[row];
    gShotBar->UpdateShotTypeCaption(0);
    const JW_Rect type = gShotBar->shotTypeButton->rect_;
    EXPECT_STREQ(gShotBar->shotTypeButton->Caption(), gShotTypeText[row == 9 ? 0 : row]) << row;  // the caddie's is a full swing
    EXPECT_TRUE(apart(type, club)) << row << ": " << show(type) << " " << show(club);
    EXPECT_TRUE(apart(type, distance)) << row << ": " << show(type) << " " << show(distance);
    EXPECT_TRUE(apart(type, icon)) << row << ": " << show(type) << " " << show(icon);
    EXPECT_TRUE(type.left >= 0 && type.right <= gScreenWidth && type.bottom <= gScreenHeight) << row << ": " << show(type);
    // Off the strip's text row, clear of the meter's ring (where a press
    // would be the meter's) and of the spin and safe buttons above it.
    EXPECT_LE(type.bottom, HudStripTop(gScreenHeight)) << row << ": " << show(type);
    EXPECT_LE(type.right, gSwingMeter->ArtLeftOnRows(type.top, type.bottom)) << row << ": " << show(type);
    for (UiControl *b : gSwingMeter->spinButtons)
      if (b) {
        EXPECT_TRUE(apart(type, b->rect_)) << row << ": " << show(type) << " " << show(b->rect_);
      }
    for (AggrSafeButton *b : {gAggrSafePanel ? gAggrSafePanel->safeButton : nullptr,
                              gAggrSafePanel ? gAggrSafePanel->aggressiveButton : nullptr})
      if (b) {
        EXPECT_TRUE(apart(type, b->rect_)) << row << ": " << show(type) << " " << show(b->rect_);
      }
  }
}

TEST_F(ShotSetupTest, ArrowsStepTheClubAndBringBackTheShotTypeFromThePutter) {
  ClubSelector *longer = Arrow(kLongerArrow), *shorter = Arrow(kShorterArrow);
  ASSERT_NE(longer, nullptr);
  ASSERT_NE(shorter, nullptr);
  // Never stepped onto the putter: back to the full swing.
  Record().club = 20;
  Record().shotType = 7;
  longer->OnClick();
  EXPECT_EQ(Record().club, 19);
  EXPECT_EQ(Record().shotType, 1u);
  EXPECT_EQ(player_.keepShotSetup, 1u);
  // A half swing with the lob wedge, onto the putter and back.
  Record().SetShotType(5);
  shorter->OnClick();
  EXPECT_EQ(Record().club, 20);
  EXPECT_EQ(Record().shotType, 7u);
  longer->OnClick();
  EXPECT_EQ(Record().club, 19);
  EXPECT_EQ(Record().shotType, 5u);
  // Inert while the chat's input line is open.
  FakeChat chat;
  gMessagePanel = &chat;
  shorter->OnClick();
  longer->OnClick();
  EXPECT_EQ(Record().club, 19);
  // The shorter arrow's reach is 3 pixels taller at either end.
  chat.open = 0;
  const JW_Rect r = shorter->rect_;
  EXPECT_TRUE(shorter->PointInside(r.left, r.top - 3));
  EXPECT_TRUE(shorter->PointInside(r.left, r.bottom + 2));
  EXPECT_FALSE(longer->PointInside(longer->rect_.left, longer->rect_.top - 1));
}

TEST_F(ShotSetupTest, ShotTypeRowsSetClubTypeAndSpin) {
  // Row 5 with the 4-iron missing from a bag without the 7-wood: a = 3-iron,
  // b = 5-iron, and 7 + 10 is 16 or more.
  Record().clubBag = kRosterClubBag & ~(1u << 8);
  Record().club = 0;
  ChooseShotTypeRow(5);
  EXPECT_EQ(Record().club, 10);
  EXPECT_EQ(Record().shotType, 10u);
  EXPECT_LT(gPowerMeter.backSpinSetting, 0.0f);
  // Row 6 without a wedge in the bag leaves club and type as they were.
  Record().clubBag &= ~(0xFu << 16);
  Record().club = 13;
  Record().shotType = 1;
  ChooseShotTypeRow(6);
  EXPECT_EQ(Record().club, 13);
  EXPECT_EQ(Record().shotType, 1u);
  // Rows 8 and 0 leave a shot type that already has their value.
  Record().club = 20;
  Record().shotType = 7;
  player_.keepShotSetup = 0;
  ChooseShotTypeRow(8);
  EXPECT_EQ(Record().club, 20);
  EXPECT_EQ(player_.keepShotSetup, 0u);
  Record().club = 3;
  Record().shotType = 1;
  player_.keepShotSetup = 1;
  ChooseShotTypeRow(0);
  EXPECT_EQ(Record().club, 3);
  EXPECT_EQ(player_.keepShotSetup, 1u);
  // Row 3: the pitching wedge and the manual-club flag.
  Record().clubBag = kRosterClubBag;
  ChooseShotTypeRow(3);
  EXPECT_EQ(Record().club, 16);
  EXPECT_EQ(Record().shotType, 4u);
}

TEST_F(ShotSetupTest, EscapeAndAClickOutsideCloseTheLists) {
  OpenShotTypeList();
  ASSERT_TRUE(ShotTypeListShown());
  EXPECT_EQ(gShotTypeList->GetSelectedRow(), 0);
  gShotTypeList->OnKeyDown(27);
  EXPECT_FALSE(ShotTypeListShown());

  ToggleClubList(true);
  ASSERT_NE(gClubList, nullptr);
  EXPECT_EQ(gClubList->Selected()->userData, Record().club);
  // The aggressive/safe pair waits while the bag is open.
  if (gAggrSafePanel && gAggrSafePanel->safeButton) {
    EXPECT_FALSE(gAggrSafePanel->safeButton->IsUsable());
  }
  gClubList->OnKeyDown(27);
  EXPECT_EQ(gClubList, nullptr);

  ToggleClubList(true);
  ASSERT_NE(gClubList, nullptr);
  ASSERT_TRUE(ShotBar::IsEnabled());
  EXPECT_EQ(gShotBar->OnMouseDown(5, 5, 0), 1);
  EXPECT_EQ(gClubList, nullptr);
  // Opening one list closes the other; a swing's start closes both.
  ToggleClubList(true);
  OpenShotTypeList();
  EXPECT_EQ(gClubList, nullptr);
  CloseShotBarPopups();
  EXPECT_FALSE(ShotTypeListShown());
}

TEST_F(ShotSetupTest, HoldingDrawStepsToTheSideLimit) {
  SpinSelector *draw = Spin(kSpinDraw);
  ASSERT_NE(draw, nullptr);
  Record().club = 0;
  ASSERT_TRUE(draw->CanSpin());
  const float limit = std::min(50.0f, SpinLimitsFor(0, 1).sideHigh);
  int32_t x = 0, y = 0;
  ASSERT_TRUE(OpaquePoint(draw, &x, &y));
  draw->SetFocus(1);
  gReleaseAtSide = limit;
  PLAT_SetAsyncKeyState(VK_LBUTTON, true);
  EXPECT_EQ(draw->OnMouseDown(x, y, 0), 1);
  EXPECT_FLOAT_EQ(gPowerMeter.sideSpinSetting, limit);
  // Every pass ends 2.5 units further: 20 passes to +50.
  std::set<int> ends;
  for (float v : gSideSeen)
    if (v > 0.0f && std::fabs(v / 2.5f - std::round(v / 2.5f)) < 1e-4f) ends.insert(static_cast<int>(std::round(v / 2.5f)));
  EXPECT_EQ(ends.size(), static_cast<size_t>(std::ceil(limit / 2.5f)));
  EXPECT_EQ(std::string(draw->help), std::string("Draw ") + std::to_string(SpinPercent(kSpinDraw, limit)) + "%");
  // A right press puts the axis back to 0 and both texts with it.
  EXPECT_EQ(draw->OnMouseDown(x, y, 1), 1);
  EXPECT_EQ(gPowerMeter.sideSpinSetting, 0.0f);
  EXPECT_STREQ(Spin(kSpinFade)->help, "Fade 0%");
}

TEST_F(ShotSetupTest, KnockdownFromBackspinStartsBelowZero) {
  SpinSelector *knock = Spin(kSpinKnockdown);
  ASSERT_NE(knock, nullptr);
  Record().club = 13;
  const MeterSpinLimits l = SpinLimitsFor(13, 1);
  SetMeterTopBackSpin(20.0f);
  ASSERT_EQ(gPowerMeter.backSpinSetting, std::min(20.0f, l.topHigh));
  // t = 20 / -50 = -0.4: the first pass re-applies +20, later ones pass 0.
  const float start = gPowerMeter.backSpinSetting;
  knock->AnimateTopBackSpin(-50.0f * (start / -50.0f));
  EXPECT_EQ(gPowerMeter.backSpinSetting, start);
  knock->AnimateTopBackSpin(-50.0f * (start / -50.0f + 0.02f));
  EXPECT_NEAR(gPowerMeter.backSpinSetting, start - 1.0f, 1e-4f);
  // In display mode 1 the knockdown button sits 3 pixels lower than its art.
  knock->DrawArt();
  const SHAPE *art = knock->GetStateShape(0);
  ASSERT_NE(art, nullptr);
  EXPECT_EQ(knock->rect_.top, gHudBar->anchorY - art->anchory() + 3);
  SpinSelector *back = Spin(kSpinBackspin);
  back->DrawArt();
  EXPECT_EQ(back->rect_.top, gHudBar->anchorY - back->GetStateShape(0)->anchory());
}

TEST_F(ShotSetupTest, NoSideSpinMeansNoPress) {
  // The putter spins no way: the side buttons show their normal image and
  // take nothing.
  Record().club = 20;
  Record().shotType = 7;
  SpinSelector *draw = Spin(kSpinDraw);
  ASSERT_NE(draw, nullptr);
  ASSERT_FALSE(draw->CanSpin());
  draw->SetFocus(1);
  EXPECT_EQ(draw->GetStateShape(1), draw->art[0][kSpinDraw].image);
  Record().club = 0;
  Record().shotType = 1;
  int32_t x = 0, y = 0;
  ASSERT_TRUE(OpaquePoint(draw, &x, &y));
  Record().club = 20;
  Record().shotType = 7;
  const float before = gPowerMeter.sideSpinSetting;
  EXPECT_EQ(draw->OnMouseDown(x, y, 0), 0);
  EXPECT_EQ(gPowerMeter.sideSpinSetting, before);
}

TEST_F(ShotSetupTest, AggrSafeGatesAndTheChoice) {
  ASSERT_NE(gAggrSafePanel, nullptr);
  AggrSafeButton *safe = gAggrSafePanel->safeButton, *bold = gAggrSafePanel->aggressiveButton;
  ASSERT_NE(safe, nullptr);
  ASSERT_NE(bold, nullptr);
  EXPECT_TRUE(safe->IsUsable());
  // A golfer type without the advice, a hidden HUD.
  Record().courseManagement = 0;
  EXPECT_FALSE(safe->IsUsable());
  Record().courseManagement = 1;
  gHudShown = 0;
  EXPECT_FALSE(bold->IsUsable());
  gHudShown = 1;
  // A release over a transparent pixel of its rectangle drops the focus.
  const JW_Rect r = safe->rect_;
  ASSERT_FALSE(safe->PointOnShape(r.left, r.top));
  safe->SetFocus(1);
  EXPECT_EQ(safe->OnMouseUp(r.left, r.top, 0), 0);
  EXPECT_EQ(safe->HasFocus(), 0);
  // The lit button is the chosen one; the reset unlights both.
  gAggrSafeChoice = static_cast<int32_t>(kAggrSafeSafe);
  EXPECT_TRUE(safe->IsSelected());
  EXPECT_FALSE(bold->IsSelected());
  gAggrSafeChoice = static_cast<int32_t>(kAggrSafeAggressive);
  EXPECT_FALSE(safe->IsSelected());
  EXPECT_TRUE(bold->IsSelected());
  ResetAggrSafeChoice();
  EXPECT_EQ(gAggrSafeChoice, 0);
  EXPECT_FALSE(bold->IsSelected());
  // Choosing another shot type clears it too.
  gAggrSafeChoice = static_cast<int32_t>(kAggrSafeSafe);
  ChooseShotTypeRow(4);
  EXPECT_EQ(gAggrSafeChoice, 0);
}

// A preview whose ball never comes to rest stops where a recorded flight
// would end.
TEST_F(ShotSetupTest, ASideSpinPreviewStopsAtTheFlightLimit) {
  static int steps;
  steps = 0;
  gSpinPreviewStep = [](BallState &) { ++steps; };
  Record().club = 0;
  Record().ballAnim.ball.SetPosition({100.0f, 100.0f, 0.0f});
  const Vec3 aim{100.0f, 300.0f, 0.0f};
  SideSpinPreviewAim(Record().ballAnim.ball, aim, aim);
  EXPECT_EQ(steps, kSpinPreviewSteps);
}

// A round on a sample hole: the advice buttons set the person's shot up
// through the computer golfer and stay lit; the other button's choice
// leaves only itself lit; the reset unlights both.
class AggrSafeRoundTest : public dtest::Display {
 protected:
  void SetUp() override {
    dtest::Display::SetUp();
    harness_.emplace();
    harness_->UseSampleCourses();
    StartHudDisplay();
    gShotServices.computeShot = [](BallState &ball, const GolferRecord &record) {
      gPowerMeter.ComputeShot(ball, record);
    };
    gPowerMeter = PowerMeter();
    game_ = harness_->NewGameOnSampleHole("HARROW", 1, 1);
    ASSERT_NE(game_, nullptr);
    player_ = game_->playerGroup->players[0];
    player_->record.clubBag = kRosterClubBag;
    player_->record.flags |= kGolferInUse | kGolferSelected;
    player_->record.courseManagement = 1;
    gNow = 0xF0000000u;
    gTestThread = std::this_thread::get_id();
    clock_.now = Now;
    clock_.sleep = [](uint32_t ms) { gNow += ms; };
    PLAT_SetTestClock(&clock_);
    gPlanStatusServices = PlanStatusServices();
    gPlanStatusServices.waitForClick = [] { return int32_t{0}; };
    gWindSpeed = 0;
    parts_.swingMeter = [](HudBar *bar) -> UiControl * { return MakeSwingMeter(&bar->Children()); };
    parts_.shotBar = [](HudBar *) { return MakeShotBar(); };
    SetGameScreenParts(&parts_);
    ASSERT_EQ(InitGameScreen(), 0);
    gHudShown = gHudInputEnabled = gHudOverlayFlag = 1;
    gShotServices.runAnimationFrame = nullptr;
  }
  void TearDown() override {
    TearDownGameScreen();
    gAggrSafeChoice = 0;
    PLAT_SetTestClock(nullptr);
    ComputerGolfer::FreeGlobals();
    gPlanStatusServices = PlanStatusServices();
    gPlanningShot = 0;
    ReplayStopRecording(true);
    JW_DisposeDisplay();
    StopRenderer();
    harness_.reset();
    StopHudDisplay();
    dtest::Display::TearDown();
  }

  std::optional<GolfHarness> harness_;
  HarnessMode *game_ = nullptr;
  GolfPlayer *player_ = nullptr;
  GameScreenParts parts_{};
  PlatTestClock clock_{};
};

TEST_F(AggrSafeRoundTest, TheAdviceSetsTheShotUpAndStaysLit) {
  ASSERT_NE(gAggrSafePanel, nullptr);
  AggrSafeButton *safe = gAggrSafePanel->safeButton, *bold = gAggrSafePanel->aggressiveButton;
  ASSERT_NE(safe, nullptr);
  ASSERT_NE(bold, nullptr);
  // A set-up no planner would choose: the putter, full power, aimed at the tee.
  player_->record.SetClub(20);
  gPowerMeter.SetPower(0.2f, 0);
  const Vec3 tee = player_->record.ballAnim.ball.position;
  gShotAimPoint = tee;
  ASSERT_TRUE(PressAggrSafe(1));
  EXPECT_EQ(gAggrSafeChoice, static_cast<int32_t>(kAggrSafeAggressive));
  EXPECT_TRUE(bold->IsSelected());
  EXPECT_FALSE(safe->IsSelected());
  EXPECT_NE(player_->record.club, 20);
  EXPECT_GT(Vec3Length(Vec3Subtract(gShotAimPoint, tee)), 50.0f);
  EXPECT_GT(gPowerMeter.targetPower, 0.2f);
  ASSERT_TRUE(PressAggrSafe(0));
  EXPECT_TRUE(safe->IsSelected());
  EXPECT_FALSE(bold->IsSelected());
  ResetAggrSafeChoice();
  EXPECT_FALSE(safe->IsSelected());
  EXPECT_FALSE(bold->IsSelected());
  // On the driving range the pair takes nothing.
  game_->forcedMode = 11;
  EXPECT_FALSE(PressAggrSafe(1));
}

}  // namespace
