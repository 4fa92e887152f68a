// The information panels: the distance and height texts with their units
// and the tee's yardage, the lie line and its frames, the hole panel's
// names, scores, counts, colours, portraits and fading, and the golfer
// figure's depth, scale and forced draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../display/display_test_util.h"
#include "hud_test_start.h"
#include "app/wiring/info_services.h"
#include "course/course_graphics.h"
#include "course/course_catalogue.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/records/user_bitmaps.h"
#include "hud/game_view.h"
#include "hud/hud_bar.h"
#include "hud/info/golfer_inset.h"
#include "hud/info/hole_info.h"
#include "hud/info/info_panels.h"
#include "hud/settings_menu.h"
#include "hud/shot/after_shot.h"
#include "platform/platform.h"
#include "scene/view.h"
#include "support/golf_harness.h"
#include "support/harness_round.h"
#include "support/png_image.h"
#include "sys/appstate.h"
#include "sys/golf_prefs.h"
#include "ui/screen_manager.h"
#include "ui/ui_screen.h"

namespace {

std::string Distance(float yards, int32_t kind, int32_t club, int32_t surface) {
  char out[kInfoTextBytes];
  FormatDistanceValue(out, sizeof out, yards, kind, club, surface);
  return out;
}

TEST(InfoText, DistancesReadInInchesFeetOrYards) {
  const int32_t iron = 5, fairway = 1;
  struct Case {
    Vec3 ball;
    int32_t kind, club, surface, teeYards;
    const char *text;
  } cases[] = {
      // To the pin, which stands 0.0667 yards inside the cup's edge.
      {{0.5f, 0, 0}, kDistanceToPin, iron, kSurfaceGreen, 0, "16 in"},
      {{5, 0, 0}, kDistanceToPin, iron, kSurfaceGreen, 0, "15 ft"},
      {{5, 0, 0}, kDistanceToPin, iron, kSurfaceFringe, 0, "15 ft"},
      {{150, 0, 0}, kDistanceToPin, iron, fairway, 0, "150 yds"},
      {{0, 40, 0}, kDistanceToPin, kPutterClub, fairway, 0, "120 ft"},
      // Never 0: a point a hundredth of a yard away is an inch.
      {{0.01f, 0, 0}, kDistanceToPoint, iron, fairway, 0, "1 in"},
      // The tee of a long hole reads the card; a card without it the pin.
      {{200, 0, 0}, kDistanceToPin, 1, kSurfaceTee, 412, "412 yds"},
      {{200, 0, 0}, kDistanceToPin, 1, kSurfaceTee, 0, "200 yds"},
  };
  for (const Case &c : cases) {
    DistanceFacts f;
    f.ball = c.ball;
    f.point = {};
    f.pin = {};
    f.club = c.club;
    f.surface = c.surface;
    f.teeYards = c.teeYards;
    EXPECT_EQ(Distance(DistanceYards(f, c.kind), c.kind, c.club, c.surface), c.text) << c.text;
  }
  // The green rule is the pin's alone: a point on the green reads yards.
  EXPECT_EQ(Distance(5.0f, kDistanceToPoint, iron, kSurfaceGreen), "5 yds");
  // The last shot: from where it was struck to the ball.
  DistanceFacts shot;
  shot.ball = {0, 180, 0};
  shot.shotStart = {0, 0, 0};
  EXPECT_FLOAT_EQ(DistanceYards(shot, kDistanceLastShot), 180.0f);
}

TEST(InfoText, HeightsNameTheChangeAndWhetherItIsDownhill) {
  struct Case {
    float inches;
    const char *text;
    int32_t uphill;
  } cases[] = {
      {-30.0f, "3 ft", 0},  // 2.5 feet, rounded
      {0.0f, "", 1},     {0.4f, "", 1},     {-0.4f, "", 0},
      {12.0f, "12 in", 1}, {-23.0f, "23 in", 0}, {24.0f, "2 ft", 1},
  };
  for (const Case &c : cases) {
    char out[kInfoTextBytes] = "x";
    EXPECT_EQ(FormatHeightValue(out, sizeof out, c.inches), c.uphill) << c.inches;
    EXPECT_STREQ(out, c.text) << c.inches;
  }
}

TEST(InfoText, TheLieLinesKeepEveryWordWhole) {
  struct Case {
    bool tee;
    int32_t lieClass, frame;
  } frames[] = {{true, 6, 10}, {false, 2, 2}, {false, 5, 5}, {false, 6, 8}, {false, 7, 9},
                {false, 8, 6}, {false, 9, 7}, {false, 1, 1}, {false, 12, 1}};
  for (const Case &c : frames) EXPECT_EQ(LieFrame(c.tee, c.lieClass), c.frame) << c.lieClass;

  // The name on a line of its own, the notes whole under it, as many to a
  // line as its 31 characters hold (the name was once run into a note cut
  // at the line's end: "Heavy RoughSitting down in the").
  const struct {
    int32_t surface, flags;
    std::vector<std::string> lines;
  } lies[] = {
      {1, 0, {"Fairway"}},
      {4, 0x4, {"Heavy Rough", "Sitting down in the rough"}},
      {1, 0x3, {"Fairway", "Above your feet, Uneven stance"}},
      {3, 0x7, {"Rough", "Above your feet", "Sitting down in the rough", "Uneven stance"}},
      {2, 0x6, {"Sand", "Plugged in the sand", "Uneven stance"}},
      {7, 0x4, {"Green"}},  // sitting down is a note of rough and sand only
  };
  for (const auto &lie : lies) {
    char notes[kLieNotesBytes] = {};
    AppendLieNotes(notes, lie.surface, lie.flags);
    char lines[kLieTextLines][kInfoTextBytes];
    const int count = LieTextLines(SurfaceName(lie.surface), notes, lines);
    EXPECT_EQ(std::vector<std::string>(lines, lines + count), lie.lines) << lie.surface << " " << lie.flags;
  }
  // A name and a note too long for a line: the name is cut at the line's
  // end, the note at its last blank that fits.
  char lines[kLieTextLines][kInfoTextBytes];
  const int count = LieTextLines(std::string(40, 'n').c_str(), "a very long note that runs on past the line", lines);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(std::string(lines[0]), std::string(31, 'n'));
  EXPECT_EQ(std::string(lines[1]), "a very long note that runs on");
  EXPECT_EQ(std::string(lines[2]), "past the line");
  EXPECT_EQ(std::string(SurfaceName(4)), "Heavy Rough");
  EXPECT_EQ(std::string(SurfaceName(14)), "Fairway");
}

TEST(InfoText, HolePanelNamesScoresAndCounts) {
  struct Name {
    int32_t handicap, rank, mode;
    const char *text;
  } names[] = {{7, 7, 0, "Ann*"}, {8, 7, 0, "Ann*"}, {6, 7, 0, "Ann"}, {7, 7, 1, "Ann"},  {7, 7, 2, "Ann"},
               {7, 7, 6, "Ann"},  {7, 7, 7, "Ann"},  {7, 7, 11, "Ann"}, {18, 1, 8, "Ann*"}};
  for (const Name &n : names) {
    char out[kInfoTextBytes];
    FormatHolePlayerName(out, sizeof out, "Ann", 16, n.handicap, n.rank, n.mode);
    EXPECT_STREQ(out, n.text) << n.handicap << " " << n.rank << " mode " << n.mode;
  }
  // A name that fills its field keeps its mark; the text stays bounded.
  char longName[16];
  std::memset(longName, 'w', sizeof longName);  // no terminator in the field
  char out[kInfoTextBytes];
  FormatHolePlayerName(out, sizeof out, longName, sizeof longName, 9, 1, 0);
  EXPECT_EQ(std::string(out), std::string(16, 'w') + "*");

  char score[kInfoTextBytes];
  FormatScoreToPar(score, sizeof score, 3);
  EXPECT_STREQ(score, "(+3)");
  FormatScoreToPar(score, sizeof score, -2);
  EXPECT_STREQ(score, "(-2)");
  FormatScoreToPar(score, sizeof score, 0);
  EXPECT_STREQ(score, "E");

  struct Count {
    int32_t n, hole, mode;
    const char *text;
  } counts[] = {{1, 1, 0, "Hole 1"}, {18, 1, 0, "Hole 18"}, {3, 0, 0, "Stroke 3"}, {2, 1, 11, "Closest to the Pin"},
                {103, 1, 11, "Target Practice"}, {10, 1, 11, "Hole 10"}, {2, 0, 11, "Stroke 2"}};
  for (const Count &c : counts) {
    char text[kInfoTextBytes];
    FormatCountText(c.n, text, sizeof text, c.hole, c.mode);
    EXPECT_STREQ(text, c.text) << c.n;
  }
  char tight[8];
  FormatCountText(12345, tight, sizeof tight, 0, 0);
  EXPECT_STREQ(tight, "Stroke ");

  // The stroke being played: 1 before the first; with the bar collapsed
  // after a stroke the count itself.
  EXPECT_EQ(StrokeNumberShown(0, false, false), 1);
  EXPECT_EQ(StrokeNumberShown(0, true, false), 1);
  EXPECT_EQ(StrokeNumberShown(1, false, false), 1);
  EXPECT_EQ(StrokeNumberShown(1, true, false), 2);
  EXPECT_EQ(StrokeNumberShown(1, false, true), 2);

  EXPECT_EQ(HoleLineColour(0, 0, 1, true), 0xFFFFFC17u) << "one player is never the current colour";
  EXPECT_EQ(HoleLineColour(1, 1, 2, true), 0xFFD40139u);
  EXPECT_EQ(HoleLineColour(0, 1, 2, true), 0xFFFFFC17u);
  EXPECT_EQ(HoleLineColour(0, 1, 2, false), 0xFF5B5B5Bu);
}

TEST(InfoText, PortraitNames) {
  char name[kInfoTextBytes];
  HolePortraitName(name, sizeof name, "ANN", 16, 3, true, 1);
  EXPECT_STREQ(name, "ANN.bmp");
  HolePortraitName(name, sizeof name, "Old Tom", 16, 30, false, 1);
  EXPECT_STREQ(name, "senior.fsh");
  HolePortraitName(name, sizeof name, "Star", 16, 15, false, 1);
  EXPECT_STREQ(name, "golf15.fsh");
  HolePortraitName(name, sizeof name, "Star", 16, 15, false, 2);
  EXPECT_STREQ(name, "gol215.fsh");
  HolePortraitName(name, sizeof name, "Star", 16, 15, false, 3);
  EXPECT_STREQ(name, "gol315.fsh");
}

TEST(GolferFigure, DepthScaleAndPage) {
  EXPECT_EQ(InsetNearerDepth(InsetSoftwareDepth(400.0f, true)), 0xFFFE - 138);
  EXPECT_EQ(InsetNearerDepth(InsetSoftwareDepth(-3.0f, true)), 0x8000 - 138);
  EXPECT_EQ(InsetSoftwareDepth(350.0f, false), 0xFFFE);
  // 100 yards: 100 x 65536 / 700 = 9362, the mark bit cleared, the full
  // view's half.
  EXPECT_EQ(InsetSoftwareDepth(100.0f, false), 9362);
  EXPECT_EQ(InsetSoftwareDepth(100.0f, true), 9362 | 0x8000);
  EXPECT_EQ(InsetNearerDepth(138), 0);
  EXPECT_EQ(InsetNearerDepth(100), 1) << "no wrap past 0";

  EXPECT_EQ(InsetScale(50.0f, 100, 7), 32768);
  EXPECT_EQ(InsetScale(3.0f, 100, 7), 8 * 65536 / 100) << "the 8-pixel floor";
  EXPECT_EQ(InsetScale(50.0f, 0, 7), 7) << "an unfilled table keeps the scale";
  EXPECT_EQ(InsetScale(50.0f, -1, 7), 7) << "an empty entry keeps the scale";

  const int32_t pages[][2] = {{0, 0}, {2, 1}, {4, 2}, {6, 3}, {8, 3}, {1, 0}, {10, 0}};
  for (const auto &p : pages) EXPECT_EQ(InsetPageOf(static_cast<uint32_t>(p[0])), p[1]) << p[0];
}

// ---- on the game display ----------------------------------------------------------------------

class InfoGame : public GameModeBase {
 public:
  uint16_t GetGameMode(uint32_t) override { return mode; }
  void FormatScore(uint16_t *player, char *out, size_t size) override {
    if (!countStrokes || !player) {
      std::snprintf(out, size, "S%d", player ? *player : -1);
      return;
    }
    uint32_t strokes = 0;
    playerGroup->GetPlayer(*player)->GetHoleStrokes(&strokes, nullptr);
    std::snprintf(out, size, "%u", strokes);
  }
  uint16_t mode = 0;
  bool countStrokes = false;  // the score is the hole's strokes
};

uint32_t gNow = 0;

class InfoPanels : public dtest::Display {
 protected:
  void SetUp() override {
    dtest::Display::SetUp();
    StartHudDisplay();
    clock_.now = [] { return gNow; };
    clock_.sleep = [](uint32_t ms) { gNow += ms; };
    gNow = 0xF0000000u;  // far from 0
    PLAT_SetTestClock(&clock_);
    game_ = new InfoGame;
    gCurrentGame = game_;
    for (int i = 0; i < 2; ++i) {
      GolfPlayer *p = game_->playerGroup->GetPlayer(i);
      p->record.flags = kGolferInUse | kGolferSelected;
      p->record.golferIndex = 3;  // a stock golfer: no picture of his own
    }
    SetCurrentPlayer(game_->playerGroup->GetPlayer(0));
    gHudOverlayFlag = 1;
    gUserBitmapList.Build();
  }
  void TearDown() override {
    delete panel_;
    SetCurrentPlayer(nullptr);
    gCurrentGame = nullptr;
    delete game_;
    gHudOverlayFlag = 0;
    PLAT_SetTestClock(nullptr);
    StopHudDisplay();
    dtest::Display::TearDown();
  }
  HoleInfo *Panel() {
    delete panel_;
    panel_ = static_cast<HoleInfo *>(MakeHoleInfo());
    return panel_;
  }
  PlatTestClock clock_;
  InfoGame *game_ = nullptr;
  HoleInfo *panel_ = nullptr;
};

TEST_F(InfoPanels, TheHolePanelFadesFiveSecondsAfterThePointerLeavesAndReturnsAtOnce) {
  HoleInfo *panel = Panel();
  ASSERT_NE(panel, nullptr);
  panel->Draw(0);
  ASSERT_GT(panel->rect_.right, panel->rect_.left) << "the panel drew";
  gMouseX = 700, gMouseY = 400;  // away from the panel
  panel->Update();
  gNow += 4999;
  panel->Update();
  EXPECT_EQ(panel->alpha, 255);
  gNow += 1;
  panel->Update();
  EXPECT_EQ(panel->alpha, 247);
  panel->Update();
  EXPECT_EQ(panel->alpha, 239);
  // Gone, the panel gives its corner back to the hole map when the player
  // shows it (once, not at every step).
  static int mapRedraws = 0;
  mapRedraws = 0;
  gHoleInfoRedrawHoleMap = [] { ++mapRedraws; };
  const uint32_t savedPrefs = gGolfPrefs.flags;
  gGolfPrefs.SetFlagBit10(1);
  for (int i = 0; i < 40; ++i) panel->Update();
  EXPECT_EQ(panel->alpha, 0);
  EXPECT_EQ(mapRedraws, 1);
  gGolfPrefs.flags = savedPrefs;
  gHoleInfoRedrawHoleMap = nullptr;
  // The pointer over the panel shows it whole, and the wait starts again.
  gMouseX = panel->rect_.left + 2, gMouseY = panel->rect_.top + 2;
  panel->Update();
  EXPECT_EQ(panel->alpha, 255);
  gMouseX = 700, gMouseY = 400;
  gNow += 4999;
  panel->Update();
  EXPECT_EQ(panel->alpha, 255);
}

TEST_F(InfoPanels, TheHolePanelsLinesAndPortraits) {
  GolfPlayer *ann = game_->playerGroup->GetPlayer(0);
  std::snprintf(ann->record.name, sizeof ann->record.name, "ANN");  // her picture is "ann.bmp"
  GolfPlayer *bo = game_->playerGroup->GetPlayer(1);
  std::snprintf(bo->record.name, sizeof bo->record.name, "Bo");
  HoleInfo *panel = Panel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->players, 2);
  EXPECT_STREQ(panel->portraitNames[0], "ANN.bmp");
  EXPECT_TRUE(panel->portraits[0].valid);
  EXPECT_TRUE(panel->circles[0].valid) << "a user picture wears the circle";
  EXPECT_STREQ(panel->portraitNames[1], kNoPortrait) << "a missing portrait";
  EXPECT_TRUE(panel->portraits[1].valid);
  EXPECT_FALSE(panel->circles[1].valid);
  EXPECT_TRUE(panel->background.valid) << "the two-player background";
  panel->RefreshScores();
  EXPECT_STREQ(panel->scores[1], "S1");
  EXPECT_STREQ(panel->strokeText, "Stroke 1");
}

// The stroke, the hole and the par stand apart on their line whatever
// their numbers ("Stroke 1 Hole 14Par 4" ran together).
TEST_F(InfoPanels, TheHoleLineKeepsItsTextsApart) {
  GolfPlayer *p = game_->playerGroup->GetPlayer(0);
  HoleInfo *panel = Panel();
  ASSERT_NE(panel, nullptr);
  for (uint16_t hole : {0, 8, 13, 17})
    for (uint32_t strokes : {0u, 9u}) {
      game_->courseSelection.currentHole = hole;
      p->record.SetHoleStrokes(game_->GetCurrentRound(), hole, strokes, 0);
      panel->Draw(0);
      const JW_Rect *r = panel->lineRects;
      EXPECT_STREQ(panel->holeText, ("Hole " + std::to_string(hole + 1)).c_str());
      for (int k = 0; k < 3; ++k) ASSERT_GT(r[k].right, r[k].left) << hole << " text " << k;
      EXPECT_LT(r[0].right, r[1].left) << "stroke and hole, hole " << hole + 1 << ", " << panel->strokeText;
      EXPECT_LT(r[1].right, r[2].left) << "hole and par, hole " << hole + 1;
    }
}

TEST_F(InfoPanels, AShotUnderTheAfterShotMenuCountsInItsPlayersScoreAndNowhereElse) {
  game_->countStrokes = true;
  GolfPlayer *ann = game_->playerGroup->GetPlayer(0);
  GolfPlayer *bo = game_->playerGroup->GetPlayer(1);
  ann->record.SetHoleStrokes(0, 0, 2, 0);
  bo->record.SetHoleStrokes(0, 0, 3, 0);
  HoleInfo *panel = Panel();
  ASSERT_NE(panel, nullptr);
  UiScreen menu;
  UiScreen *const savedBar = gReplayBar, *const savedScreen = gCurrentScreen;
  struct Case {
    bool pending, menuUp;
    const char *ann;
  } cases[] = {{false, false, "2"}, {true, false, "2"}, {false, true, "2"}, {true, true, "3"}};
  for (const Case &c : cases) {
    gAfterShot.afterShotActive = c.pending ? 1 : 0;
    gReplayBar = &menu;
    gCurrentScreen = c.menuUp ? &menu : nullptr;
    panel->UpdateScoreTexts();
    EXPECT_STREQ(panel->scores[0], c.ann) << c.pending << c.menuUp;
    EXPECT_STREQ(panel->scores[1], "3") << "only the player on the shot owes it";
    uint32_t strokes = 0, putts = 7;
    ann->GetHoleStrokes(&strokes, &putts);
    EXPECT_EQ(strokes, 2u) << "the card is left as it was";
    EXPECT_EQ(putts, 0u);
  }
  gAfterShot.afterShotActive = 0;
  gReplayBar = savedBar;
  gCurrentScreen = savedScreen;
}

TEST_F(InfoPanels, TheChargeMarksOnlyItsOwnPixels) {
  GolfPlayer *ann = game_->playerGroup->GetPlayer(0);
  ann->record.streakWord = 1;
  HoleInfo *panel = Panel();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(panel->charge.valid) << "the sample data's charge art";
  panel->Draw(0);
  ASSERT_GT(panel->chargeRect.right, panel->chargeRect.left) << "the charge art drew";
  PageMask &mask = HudPageMask(&gPageWorlds[gWorkPage]);
  ASSERT_FALSE(mask.cells.empty());
  std::fill(mask.cells.begin(), mask.cells.end(), uint16_t{0});
  panel->RestoreBackground(0);
  // The ribbon's slanted ends leave its top corners to the scene; its
  // middle is the art's.
  const JW_Rect &r = panel->chargeRect;
  auto cell = [&](int32_t x, int32_t y) { return mask.cells[static_cast<size_t>(y) * mask.width + x]; };
  EXPECT_EQ(cell(r.right - 1, r.top), 0) << "a see-through corner stays the scene's";
  EXPECT_NE(cell((r.left + r.right) / 2, (r.top + r.bottom) / 2), 0) << "the ribbon is marked";
  EXPECT_EQ(cell(r.right, (r.top + r.bottom) / 2), 0) << "nothing beside it";
  panel->RestoreBackground(1);
  EXPECT_EQ(cell((r.left + r.right) / 2, (r.top + r.bottom) / 2), 0) << "unmarked again";
  ann->record.streakWord = 0;
}

TEST_F(InfoPanels, TheFigureDrawsOnlyWhenForcedAfterThePresentUntilThePageIsBack) {
  // The view looks at the golfer from 20 yards behind him.
  const uint32_t keepAngle = 0;
  gMainView.SetViewport(gScreenRect, &keepAngle, 0, 1);
  gMainView.PlaceEye(0.0f, -20.0f, 0.0f);
  gMainView.FaceToward(Vec3{0.0f, 0.0f, 0.0f});
  gCurrentPlayer->record.position = {0.0f, 0.0f, 0.0f};
  auto *inset = static_cast<GolferInset *>(MakeGolferInset());
  ASSERT_NE(inset, nullptr);
  inset->SetShown(1, 0);
  EXPECT_EQ(inset->GetPlayerRecord(), nullptr);
  inset->Update(gCurrentPlayer->record);
  EXPECT_EQ(inset->GetPlayerRecord(), nullptr) << "no record before the first draw after a load";
  GameViewLink link;
  link.SetGolferInset(1);  // the present
  link.DrawGolferInset(0);
  ASSERT_NE(inset->GetPlayerRecord(), nullptr) << "the present's draw is forced";
  inset->currentPage = -1;
  link.DrawGolferInset(0);  // the HUD's redraw
  EXPECT_EQ(inset->GetPlayerRecord(), nullptr) << "not drawn while the present's value stands";
  link.SetGolferInset(0);  // the saved page is back
  link.DrawGolferInset(0);
  EXPECT_NE(inset->GetPlayerRecord(), nullptr);
  delete inset;
}

// ---- the settings list over the lie panel ---------------------------------------------------

// The settings list opens over the bar and covers the lie box's corner: a
// redraw of the lie panel under the open list draws the list again over it,
// so the list keeps every pixel it showed.
class LiePanelUnderTheMenu : public HarnessRound {
 protected:
  void SetUp() override {
    InstallInfoPanels();
    HarnessRound::SetUp();
  }
};

TEST_F(LiePanelUnderTheMenu, TheOpenSettingsListStaysOverARedrawnLiePanel) {
  ASSERT_NE(gLieInfo, nullptr);
  gLieInfo->SetShown(1, 0);
  gLieInfo->Draw(0);
  const JW_Rect lie = gLieInfo->rect_;
  gCurrentScreen->OnKeyDown('I');
  ASSERT_TRUE(gSettingsMenu->IsOpen());
  const JW_Rect list = *gSettingsMenu->list->Rect();
  const JW_Rect both{std::max(lie.left, list.left), std::max(lie.top, list.top), std::min(lie.right, list.right),
                     std::min(lie.bottom, list.bottom)};
  ASSERT_TRUE(both.right > both.left && both.bottom > both.top) << "the list covers part of the lie box";
  const testsupport::RgbImage shown = PagePicture();
  gLieInfo->Draw(0);
  const testsupport::RgbImage after = PagePicture();
  for (int32_t y = list.top; y < list.bottom; ++y)
    for (int32_t x = list.left; x < list.right; ++x) {
      const size_t k = (static_cast<size_t>(y) * after.width + x) * 3;
      ASSERT_TRUE(std::equal(after.rgb.begin() + k, after.rgb.begin() + k + 3, shown.rgb.begin() + k))
          << "the list's pixel at " << x << "," << y;
    }
  gSettingsMenu->SetPopupOpen(0, 0);
}

// ---- a round ------------------------------------------------------------------------------------

// Two golfers play the sample course's first three holes through the
// program's in-game screen and panels; each stand-in stroke drops into the
// cup. At every turn the hole panel shows the hole, its par, the stroke
// about to be played and both players' lines.
class InfoRound : public dtest::Display {
 protected:
  void SetUp() override {
    dtest::Display::SetUp();
    harness_.emplace();
    StartHudDisplay();
    InstallInfoPanels();
    harness_->UseSampleCourses();
    harness_->scriptedSwings = false;  // every stroke holes out
    gCurrentScreen = nullptr;
    ForwardToProgram(*harness_, {FlowCall::kInGameScreenExists, FlowCall::kEnterInGameScreen,
                                 FlowCall::kMakeInGameScreenCurrent, FlowCall::kTearDownInGameScreen,
                                 FlowCall::kRefreshHoleInfo});
  }
  void TearDown() override {
    TearDownGameScreen();
    JW_DisposeDisplay();
    StopRenderer();
    harness_.reset();
    StopHudDisplay();
    dtest::Display::TearDown();
  }
  std::optional<GolfHarness> harness_;
};

TEST_F(InfoRound, EachTurnShowsTheHoleItsParTheStrokeAndBothScores) {
  HarnessMode *game = harness_->NewGame(3, 2);
  game->courseSelection.courseIndex = static_cast<uint16_t>(FindCourseByName("HARROW"));
  GolfPlayer *ann = game->playerGroup->GetPlayer(0);
  GolfPlayer *bo = game->playerGroup->GetPlayer(1);
  std::snprintf(ann->record.name, sizeof ann->record.name, "Ann");
  std::snprintf(bo->record.name, sizeof bo->record.name, "Bo");
  ann->record.handicap = 0;
  bo->record.handicap = 8;  // a stroke where the card ranks the hole 1-8
  struct Seen {
    int32_t current;
    std::string hole, par, stroke, names[2], scores[2];
  };
  std::vector<Seen> seen;
  harness_->onCall = [&](FlowCall call) {
    if (call != FlowCall::kBeginTurn || !gHoleInfoPanel) return;
    HoleInfo &p = *gHoleInfoPanel;
    p.RefreshScores();
    seen.push_back({game->GetCurrentPlayerIndex(), p.holeText, p.parText, p.strokeText, {p.names[0], p.names[1]},
                    {p.scores[0], p.scores[1]}});
  };
  game->StartGame();
  harness_->Pump();
  EXPECT_EQ(game->roundEnds, 1);
  // The card's ranks on these holes are 1, 8 and 15, its pars 4, 4 and 3;
  // every stroke holes out, and Bo's handicap stroke comes off his score.
  // The lower score has the honour on the next tee.
  const std::vector<Seen> want = {
      {0, "Hole 1", "Par 4", "Stroke 1", {"Ann", "Bo*"}, {"E", "E"}},
      {1, "Hole 1", "Par 4", "Stroke 1", {"Ann", "Bo*"}, {"-3", "E"}},
      {1, "Hole 2", "Par 4", "Stroke 1", {"Ann", "Bo*"}, {"-3", "-4"}},
      {0, "Hole 2", "Par 4", "Stroke 1", {"Ann", "Bo*"}, {"-3", "-8"}},
      {1, "Hole 3", "Par 3", "Stroke 1", {"Ann", "Bo"}, {"-6", "-8"}},
      {0, "Hole 3", "Par 3", "Stroke 1", {"Ann", "Bo"}, {"-6", "-10"}},
  };
  ASSERT_EQ(seen.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(seen[i].current, want[i].current) << i;
    EXPECT_EQ(seen[i].hole, want[i].hole) << i;
    EXPECT_EQ(seen[i].par, want[i].par) << i;
    EXPECT_EQ(seen[i].stroke, want[i].stroke) << i;
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(seen[i].names[k], want[i].names[k]) << i << " " << k;
      EXPECT_EQ(seen[i].scores[k], want[i].scores[k]) << i << " " << k;
    }
  }
}

}  // namespace

// ---- the pictures -------------------------------------------------------------------------------

namespace {

// render_hole --hud --info: the sample course's first tee with the distance,
// lie and hole panels and the golfer at address, and the same screen once
// the swing's ball rests, match the reviewed pictures. Redrawn with
// QRL_UPDATE_REFERENCES=1 build-test/tests/test_hud --gtest_filter='HudInfoPicture.*'
TEST(HudInfoPicture, TheFirstTeeAndTheRestWithThePanelsMatchTheReviewedPictures) {
  if (!std::getenv("QRL_PROGRAM_DIR")) GTEST_SKIP() << "no program folder given";
  const auto dir = std::filesystem::temp_directory_path() / ("qrl_hudinfo_" + std::to_string(PLAT_GetProcessId()));
  std::filesystem::create_directories(dir);
  const auto file = dir / "hud_info_800.png";
  const std::string command = std::string(RENDER_HOLE_TOOL) + " --hud --info --size 800 --swing 1500,2800 --out " +
                              file.string() + " > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::pair<std::string, std::string> pictures[] = {
      {file.string(), "hud_info_800.png"},
      {(dir / "hud_info_800-rest.png").string(), "hud_info_rest_800.png"},
  };
  for (const auto &[made, name] : pictures) {
    testsupport::RgbImage picture;
    ASSERT_TRUE(testsupport::ReadPng(made, picture)) << made;
    const auto match = testsupport::MatchReference(picture, std::string(HUD_TEST_SOURCE_DIR) + "/" + name, 40.0,
                                                   (dir / ("failed_" + name)).string());
    EXPECT_TRUE(match.matched) << name << ": " << match.message;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
