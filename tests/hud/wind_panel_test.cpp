// The wind indicator on the real pages of the software renderer, with the
// arrows and fonts the data tool wrote.
#include <gtest/gtest.h>

#include "ui/game_text.h"

#include <cmath>
#include <cstring>
#include <set>

#include "../display/display_test_util.h"
#include "course/physics/ball_links.h"
#include "course/physics/wind.h"
#include "game/flow/current_game.h"
#include "gfx/font/fnp.h"
#include "gfx/shapes/brush.h"
#include "gfx/shapes/shape_file.h"
#include "hud/game_view.h"
#include "hud/shot/shot_meter.h"
#include "hud/wind_panel.h"
#include "platform/files_fs.h"
#include "sys/datafolders.h"
#include "sys/util/rand.h"
#include "support/scratch_program.h"

namespace {

constexpr uint16_t kGrass = 0x2C84;  // the page's background

class TestGame : public BallGameLink {
 public:
  void GetPinPosition(Vec3 &out) override { out = {}; }
  CourseConditions GetConditions() override { return {}; }
  void GetTargetPoint(Vec3 &out) override { out = {}; }
  void GetAimTargetPoint(Vec3 &out) override { out = {}; }
  bool ScatterOff() override { return false; }
  int WindSetting() override { return setting; }
  int setting = 2;  // strong and steady: a wind value of 7
};

class TestView : public ShotViewLink {
 public:
  bool GetShotViewOrigin(Vec3 &out) override {
    out = {};
    return true;
  }
  bool GetViewHeading(int32_t &h) override {
    h = heading;
    return true;
  }
  int32_t heading = 0;
};

// What the rest of the interface answers the panel.
struct Answers {
  int32_t x = 799, y = 599;
  int32_t calibration = 0, modal = 0;
} gAnswers;
const WindPanelServices kAnswering{
    [](int32_t *x, int32_t *y) { *x = gAnswers.x, *y = gAnswers.y; },
    [](int32_t mode, int32_t *w, int32_t *h) { *w = kHudPanelWidth[mode], *h = kHudPanelHeight[mode]; },
    [] { return gAnswers.calibration; }, [] { return gAnswers.modal; }};

const uint16_t *Pixels(int page) {
  return reinterpret_cast<const uint16_t *>(JW_GetImagePixels(gPageWorlds[page].window));
}

// Pixels where two pages differ.
int Differences(int a, int b) {
  int n = 0;
  for (int i = 0; i < 800 * 600; ++i) n += Pixels(a)[i] != Pixels(b)[i];
  return n;
}

int NotGrass(int page) {
  int n = 0;
  for (int i = 0; i < 800 * 600; ++i) n += Pixels(page)[i] != kGrass;
  return n;
}

// The direction (degrees counter-clockwise from up) of the painted pixel of
// a size x size box farthest from the box's centre: the arrow's tip.
double TipDegrees(int page, int left, int top, int size) {
  double best = -1.0, degrees = 0.0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      if (Pixels(page)[(top + y) * 800 + left + x] == kGrass) continue;
      const double dx = x + 0.5 - size / 2.0, dy = y + 0.5 - size / 2.0;
      if (dx * dx + dy * dy > best) {
        best = dx * dx + dy * dy;
        degrees = std::atan2(-dx, -dy) * 180.0 / M_PI;
      }
    }
  return degrees < 0.0 ? degrees + 360.0 : degrees;
}

double AngleBetween(double a, double b) {
  const double d = std::fabs(std::fmod(a - b + 540.0, 360.0) - 180.0);
  return d;
}

class WindPanelTest : public dtest::Display {
 protected:
  void SetUp() override {
    dtest::Display::SetUp();
    PLAT_FilesSetRoots({testsupport::ProgramDrive(QRL_TEST_PROGRAM_DIR)});
    PLAT_FilesForgetAll();
    ASSERT_EQ(SetUpDataFolders(), 0);
    StartDisplay();
    ASSERT_EQ(LoadFontSet(&gFontsSpec), 0);
    SetLanguage(1);  // the label comes from the data tool's game texts
    SetBallGameLink(&game_);
    SetShotViewLink(&view_);
    gAnswers = {};
    SetWindPanelServices(&kAnswering);
    gCurrentGame = new GameModeBase();
    for (int page : {gWorkPage, gSparePage, gBackgroundPage}) Grass(page);
    JW_ResetDirtyRects();
  }
  void TearDown() override {
    delete gCurrentGame;
    gCurrentGame = nullptr;
    delete gWindPanel;
    gWindPanelDrawn = 0;
    FreeWind();
    gWindSpeed = 0;
    FreeFontSet();
    FreeAllStrings();
    SetWindPanelServices(nullptr);
    SetBallGameLink(nullptr);
    SetShotViewLink(nullptr);
    PLAT_FilesSetRoots({});
    PLAT_FilesForgetAll();
    dtest::Display::TearDown();
  }
  static void Grass(int page) { dtest::Fill(gPageWorlds[page].window, 0, 0, 800, 600, kGrass); }
  // The panel, made and placed but not yet shown.
  WindPanel &Create() {
    SetupWindForRound();
    EXPECT_EQ(CreateWindPanel(), 0);
    return *gWindPanel;
  }
  // Frame k of the interface art of the display mode, drawn with its
  // top-left at (left, top) into a page.
  static void DrawArrow(int mode, int frame, int page, int left, int top) {
    ShapeFile file;
    ASSERT_EQ(file.Load(&gInterfaceArtSpec[mode], "wind.fsh", 0), 0);
    Brush b;
    BrushClear(&b);
    ASSERT_EQ(file.GetFrameShape(static_cast<uint32_t>(frame + 1), &b, 0, 1), 0);
    BrushDrawAt(&b, &gPageWorlds[page], left, top);
    BrushFree(&b);
  }

  TestGame game_;
  TestView view_;
};

// The art: sixteen arrows in every art folder, frame k pointing k sixteenths
// of a turn counter-clockwise from straight up.
TEST_F(WindPanelTest, EveryArtFolderHoldsSixteenTurningArrows) {
  for (int mode : {0, 1, 3}) {
    ShapeFile file;
    ASSERT_EQ(file.Load(&gInterfaceArtSpec[mode], "wind.fsh", 0), 0) << mode;
    EXPECT_EQ(file.frameCount, 16u);
    Brush first;
    BrushClear(&first);
    ASSERT_EQ(file.GetFrameBrush(1, &first), 0);
    const int size = first.width;
    EXPECT_EQ(first.height, size);
    for (int k = 0; k < 16; ++k) {
      Grass(gSparePage);
      DrawArrow(mode, k, gSparePage, 100, 100);
      EXPECT_LT(AngleBetween(TipDegrees(gSparePage, 100, 100, size), k * 22.5), 8.0) << mode << " frame " << k;
    }
  }
}

// The frame is the wind heading less the view heading in sixteenths of a
// turn, pushed on by up to one sector of flicker.
TEST_F(WindPanelTest, ArrowFrameFollowsTheWindAgainstTheView) {
  struct Case {
    int32_t wind, view, frame;
  } cases[] = {
      {0, 0, 0},           // along the view
      {2048, 0, 0},        // half a sector on: 0 or 1
      {60000, 60000, 0},   // along the view, both turned
      {16384, 0, 4},       // from the left
      {0, 16384, 12},      // the view turned left: from the right
      {32768, 0, 8},       // against the view
      {65535, 0, 15},      // a hair short of a turn: 15 or 0
      {-4096, 4096, 14},   // headings below zero wrap
  };
  for (const Case &c : cases) {
    gCurrentGame->gameView->windDirection = c.wind;
    view_.heading = c.view;
    std::set<int32_t> seen;
    for (int n = 0; n < 64; ++n) seen.insert(WindArrowFrame());
    for (int32_t f : seen) EXPECT_TRUE(f == c.frame || f == (c.frame + 1) % 16) << c.wind << " " << c.view << ": " << f;
  }
  // A wind along the view draws arrow 0 or 1 at the panel's place, and the
  // rectangle it marks covers all it drew.
  gCurrentGame->gameView->windDirection = 2048;
  view_.heading = 0;
  WindPanel &panel = Create();
  panel.Show(1);
  ASSERT_EQ(gWindPanelDrawn, 1);
  EXPECT_TRUE(panel.drawnFrame == 0 || panel.drawnFrame == 1) << panel.drawnFrame;
  DrawArrow(1, panel.drawnFrame, gSparePage, panel.left, panel.top);
  for (int y = panel.top; y < panel.top + panel.height; ++y)
    for (int x = panel.left; x < panel.left + panel.width; ++x)
      if (Pixels(gSparePage)[y * 800 + x] != kGrass) {
        ASSERT_EQ(Pixels(gWorkPage)[y * 800 + x], Pixels(gSparePage)[y * 800 + x]) << x << "," << y;
      }
  const JW_Rect &r = *panel.Rect();
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x)
      if (Pixels(gWorkPage)[y * 800 + x] != kGrass) {
        ASSERT_TRUE(x >= r.left && x < r.right && y >= r.top && y < r.bottom) << x << "," << y;
      }
}

// A strong steady wind of 7 shows "14  mph" and the label: the page holds
// exactly the arrow and that line in the panel font, and erasing with
// presenting puts the background back on the display.
TEST_F(WindPanelTest, WindSevenShowsFourteenMphAndTheLabel) {
  WindPanel &panel = Create();
  // Placed from the bar's reference point and the 800 x 600 panel size.
  EXPECT_EQ(panel.left, 799 - 737);
  EXPECT_EQ(panel.top, 599 - 186);
  EXPECT_EQ(panel.width, 40);
  EXPECT_EQ(panel.Rect()->left, panel.left - 12);
  EXPECT_EQ(panel.Rect()->right, panel.left - 12 + 52);
  EXPECT_EQ(panel.Rect()->bottom, panel.top + 50);
  EXPECT_EQ(panel.Kind(), kUiKindWindPanel);

  panel.SetShown(1, 0);
  gWindSpeed = 0;
  EXPECT_EQ(panel.Idle(), 1);
  EXPECT_EQ(gWindSpeed, 7);
  panel.Paint(1);
  EXPECT_STREQ(panel.text, "14  mph Wind");

  DrawArrow(1, panel.drawnFrame, gSparePage, panel.left, panel.top);
  FnpSetFont(gFnpFontSet[1], &gPageWorlds[gSparePage], kFnpLeft, 0xFFFFFFFFu, 0xFF000000u, 1, gFnpShadowByMode[1],
             0xFF000000u);
  EXPECT_GT(FnpDrawText(panel.textX, panel.textY, "14  mph Wind"), 40);
  EXPECT_EQ(Differences(gWorkPage, gSparePage), 0);

  const JW_Rect r = *panel.Rect();
  const std::vector<uint16_t> shown = dtest::ReadDisplay(r.left, r.top, r.right - r.left, r.bottom - r.top);
  int wrong = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      wrong += shown[(y - r.top) * (r.right - r.left) + x - r.left] != Pixels(gWorkPage)[y * 800 + x];
  EXPECT_EQ(wrong, 0);

  panel.Erase(1);
  EXPECT_EQ(gWindPanelDrawn, 0);
  EXPECT_EQ(NotGrass(gWorkPage), 0);
  for (uint16_t p : dtest::ReadDisplay(r.left, r.top, r.right - r.left, r.bottom - r.top)) ASSERT_EQ(p, kGrass);
}

// A calm setting never draws the panel nor steps the wind through it; a
// hidden panel, a calibration screen or a modal loop stop the stepping.
TEST_F(WindPanelTest, CalmHiddenOrBlockedPanelsLeaveTheWindAlone) {
  struct Case {
    int setting;
    int shown, calibration, modal;
    int32_t speed;  // gWindSpeed after the update (99: untouched)
    bool draws;
  } cases[] = {
      {0, 1, 0, 0, 99, false},
      {2, 0, 0, 0, 99, false},
      {2, 1, 1, 0, 99, true},
      {2, 1, 0, 1, 99, true},
      {2, 1, 0, 0, 7, true},
      {1, 1, 0, 0, 3, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "setting " << c.setting << " shown " << c.shown << " calibration "
                                    << c.calibration << " modal " << c.modal);
    game_.setting = c.setting;
    gAnswers.calibration = c.calibration;
    gAnswers.modal = c.modal;
    WindPanel &panel = Create();
    panel.SetShown(c.shown, 0);
    EXPECT_EQ(IsWindPanelShown(), c.shown && c.setting != 0);
    gWindSpeed = 99;
    panel.Idle();
    EXPECT_EQ(gWindSpeed, c.speed);
    JW_ResetDirtyRects();
    panel.Paint(0);
    UpdateWindPanel();
    EXPECT_EQ(gWindPanelDrawn, c.draws ? 1 : 0);
    EXPECT_EQ(NotGrass(gWorkPage) > 0, c.draws);
    EXPECT_EQ(gScreenDirty > 0, c.draws);
    delete gWindPanel;
    EXPECT_EQ(gWindPanel, nullptr);
    gWindPanelDrawn = 0;
    Grass(gWorkPage);
  }
}

// The arrow wavers: once the frame tick reaches the next flicker the frame
// is drawn again and the next flicker comes one interval later, the new
// interval 66-1731 ms for a light wind and 50-715 ms for a strong one.
TEST_F(WindPanelTest, ArrowFlickersAtTheIntervalsOfTheWindSetting) {
  struct Case {
    int setting;
    uint32_t lowest, highest;
  } cases[] = {{1, 66, 1731}, {2, 50, 715}};
  gCurrentGame->gameView->windDirection = 2048;  // the flicker moves it between 0 and 1
  for (const Case &c : cases) {
    game_.setting = c.setting;
    gFrameTick = 5000;
    WindPanel &panel = Create();
    panel.SetShown(1, 0);
    EXPECT_EQ(panel.nextFlicker, 5000u);
    std::set<int32_t> frames;
    for (int n = 0; n < 200; ++n) {
      const uint32_t interval = panel.flickerInterval;
      EXPECT_GE(interval, c.lowest);
      EXPECT_LE(interval, c.highest);
      gFrameTick = panel.nextFlicker - 1;  // not yet: nothing moves
      panel.arrowFrame = -1;
      panel.Idle();
      ASSERT_EQ(panel.arrowFrame, -1);
      gFrameTick = panel.nextFlicker;
      panel.Idle();
      EXPECT_EQ(panel.nextFlicker, gFrameTick + interval);
      frames.insert(panel.arrowFrame);
    }
    EXPECT_EQ(frames, (std::set<int32_t>{0, 1})) << c.setting;
    delete gWindPanel;
  }
  gFrameTick = 0;
}

}  // namespace
