// The green reader: its rules apart (zoom steps, aim cone, side of the
// screen, ruler levels, layout box, palette), its picture over a small
// hole made here (flat and sloping greens, contours on green and rough,
// conversions, the view's bounds), and the panel on the first green of a
// sample course drawn into the software renderer's pages (showing, keys,
// fade, aim drag), as the program installs it.
#include "hud/green/green_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "../display/display_test_util.h"
#include "app/wiring/aim_services.h"
#include "app/program_links.h"
#include "app/winmain.h"
#include "course/surface_map_colours.h"
#include "course/terrain.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "gfx/shapes/brush.h"
#include "gfx/shapes/shape_convert.h"
#include "hud/game_view.h"
#include "hud/green/green_grid.h"
#include "hud/green/green_rules.h"
#include "hud/hud_bar.h"
#include "hud/shot/aim_target.h"
#include "hud_test_start.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "scene/anims/ball_anim.h"
#include "scene/view.h"
#include "support/golf_harness.h"
#include "sys/cora/cora_mem.h"
#include "ui/screen_manager.h"
#include "ui/ui_screen.h"

namespace {

uint16_t Pack(uint32_t r, uint32_t g, uint32_t b) {
  return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

const float *Steps() {
  static float steps[kGreenZoomSteps];
  for (int i = 0; i < kGreenZoomSteps; ++i) steps[i] = 0.1f * static_cast<float>(1 << i);
  return steps;
}

// ---- the rules -------------------------------------------------------------------------------

TEST(GreenRules, ZoomKeysStepThroughTheTable) {
  struct Case {
    float zoom, in, out;
  } cases[] = {
      {1.0f, 3.2f, 0.8f},        // + : the step after 1.6; - : the step before 1.6
      {0.05f, 0.2f, 0.1f},       // below the table: + after 0.1, - stays at 0.1
      {0.2f, 0.4f, 0.1f},        // - : 0.1 while the zoom is not above the second step
      {0.3f, 0.8f, 0.2f},        // - : the step before 0.4
      {1638.4f, 1638.4f, 819.2f},
      {5000.0f, 1638.4f, 1638.4f},  // above them all: the last step either way
  };
  for (const Case &c : cases) {
    EXPECT_FLOAT_EQ(GreenZoomIn(Steps(), c.zoom), c.in) << c.zoom;
    EXPECT_FLOAT_EQ(GreenZoomOut(Steps(), c.zoom), c.out) << c.zoom;
  }
}

TEST(GreenRules, AimConeIsFortyFiveDegreesEitherSideTheShortWayRound) {
  struct Case {
    int32_t view, heading;
    bool in;
  } cases[] = {{0x4000, 0x4000, true},  {0x4000, 0x6000, true},  {0x4000, 0x6001, false},
               {0x4000, 0x2000, true},  {0x4000, 0x1FFF, false}, {0xF000, 0x0800, true},
               {0x0100, 0xF000, true},  {0x0100, 0xD000, false}, {0x8000, 0x0000, false}};
  for (const Case &c : cases) EXPECT_EQ(GreenHeadingInCone(c.view, c.heading), c.in) << c.view << " " << c.heading;
}

TEST(GreenRules, ReaderStandsAsideOnlyWhenTheAimWouldHideUnderIt) {
  // 800 x 600: usual place x 516..780, alternative 175..439.
  struct Case {
    int32_t sx;
    int32_t avoid[4];
    bool moves;
  } cases[] = {
      {300, {0, 0, 0, 0}, false},          // the landing point well left of the panel
      {600, {0, 0, 0, 0}, true},           // under the panel
      {450, {600, 100, 700, 150}, true},   // the information box under the panel
      {400, {600, 100, 700, 150}, false},  // ... but the landing point left of the alternative's right edge
      {600, {300, 100, 700, 150}, false},  // the box overlaps both places: stays
      {600, {0, 0, 0, 0}, true},
  };
  for (const Case &c : cases) EXPECT_EQ(GreenReaderMovesAside(c.sx, c.avoid, 1, 800), c.moves) << c.sx;
}

TEST(GreenRules, RulerLevelsAreDrawnFromThreePixelsOn) {
  struct Case {
    float viewWidth;
    int32_t width, spacing[4];
  } cases[] = {
      {1.0f, 300, {3, 30, 300, 3000}},  // every level, each ten times the last
      {1.0f, 250, {0, 25, 250, 2500}},  // 2 pixels: the 0.01-yard level left out
      {0.9f, 200, {0, 22, 220, 2200}},  // after a skipped level the next is measured itself
      {10.0f, 200, {0, 0, 20, 200}},
  };
  for (const Case &c : cases) {
    int32_t out[4];
    GreenRulerSpacings(c.viewWidth, c.width, out);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(out[k], c.spacing[k]) << c.viewWidth << " " << c.width << " level " << k;
  }
}

TEST(GreenRules, LayoutBoxWidensSquaresAndTakesTheReadersShape) {
  float q[8];
  // 16 x 8: widened to 20 x 10, squared to 20 x 20, then 4:3 about the centre.
  GreenLayoutBox(10.0f, 20.0f, 26.0f, 28.0f, 4.0f / 3.0f, q);
  EXPECT_FLOAT_EQ(q[5] - q[1], 20.0f);
  EXPECT_NEAR(q[2] - q[0], 20.0f * 4.0f / 3.0f, 1e-4f);
  EXPECT_FLOAT_EQ((q[0] + q[2]) / 2.0f, 18.0f);
  EXPECT_FLOAT_EQ((q[1] + q[5]) / 2.0f, 24.0f);
  EXPECT_EQ(q[4], q[0]);
  EXPECT_EQ(q[6], q[2]);
  EXPECT_EQ(q[3], q[1]);
  EXPECT_EQ(q[7], q[5]);
}

TEST(GreenPalette, RampsAndTheirLimits) {
  GreenGrid g;
  g.SetPalette(32, 1, 1);
  EXPECT_EQ(g.rampTop, 31u);
  EXPECT_EQ(g.contourStep, 4u);
  EXPECT_EQ(g.ramp[0], Pack(0, 20, 0));
  EXPECT_EQ(g.ramp[31], Pack(50, 255, 35));
  EXPECT_EQ(g.contours, 1u);
  EXPECT_EQ(g.colourScheme, 1u);

  g.SetPalette(3, -1, -1);  // too few levels: raised to 7; the switches stay
  EXPECT_EQ(g.rampTop, 6u);
  EXPECT_EQ(g.contours, 1u);
  EXPECT_EQ(g.colourScheme, 1u);

  g.SetPalette(100, 2, 2);  // too many: lowered to 64; both switches turn over
  EXPECT_EQ(g.rampTop, 63u);
  EXPECT_EQ(g.contours, 0u);
  EXPECT_EQ(g.colourScheme, 0u);
  EXPECT_EQ(g.ramp[0], Pack(0, 0, 255));   // blue-to-red from blue ...
  EXPECT_EQ(g.ramp[63], Pack(255, 0, 0));  // ... to red
  g.SetPalette(-1, 2, -1);
  EXPECT_EQ(g.contours, 1u);
  EXPECT_EQ(g.rampTop, 63u);
}

TEST(GreenPlace, ReaderStandsAtAThirdOfTheScreen) {
  const int32_t savedMode = gDisplayModeIndex, savedWidth = gScreenWidth, savedHeight = gScreenHeight;
  ChatPanel *savedPanel = gMessagePanel;
  gMessagePanel = nullptr;
  gDisplayModeIndex = 0, gScreenWidth = 640, gScreenHeight = 480;
  GreenGrid g;
  const JW_Rect r = g.PlaceRect(0);
  EXPECT_EQ(r.left, 409);
  EXPECT_EQ(r.top, 16);
  EXPECT_EQ(r.right, 620);
  EXPECT_EQ(r.bottom, 174);
  EXPECT_EQ(GreenButtonSize(gScreenWidth), 16);
  const JW_Rect a = g.PlaceRect(1);
  EXPECT_EQ(a.left, 130);
  EXPECT_EQ(a.top, 80);
  EXPECT_EQ(a.right - a.left, 211);
  // Moving there once changes the place; asking again changes nothing.
  g.readerRect = r;
  g.masked = 1;
  EXPECT_EQ(g.SetAlternativePosition(1), 1);
  EXPECT_EQ(g.readerRect.left, 130);
  EXPECT_EQ(g.masked, 0u);
  EXPECT_EQ(g.SetAlternativePosition(1), 0);
  EXPECT_EQ(g.SetAlternativePosition(0), 1);
  EXPECT_EQ(g.readerRect.left, 409);
  gDisplayModeIndex = savedMode, gScreenWidth = savedWidth, gScreenHeight = savedHeight;
  gMessagePanel = savedPanel;
}

// ---- the picture over a hole made here ---------------------------------------------------------

// A hole of one surface whose heights come from a function of the grid
// point; the loaded hole comes back afterwards.
class SmallHole {
 public:
  SmallHole(int32_t w, int32_t d, uint8_t surface, const std::function<float(int32_t, int32_t)> &height)
      : saved_(gTerrain) {
    cells_.assign(static_cast<size_t>(w) * d, TerrainCell{0, surface, 0});
    for (int32_t r = 0; r < d; ++r)
      for (int32_t c = 0; c < w; ++c) heights_.push_back(height(c, r));
    gTerrain = TerrainHole{};
    gTerrain.width = w, gTerrain.depth = d;
    gTerrain.halfWidth = static_cast<float>(w / 2), gTerrain.halfDepth = static_cast<float>(d / 2);
    gTerrain.heights = heights_.data();
    gTerrain.heightsAreFloat = true;
    gTerrain.cells = cells_.data();
  }
  ~SmallHole() { gTerrain = saved_; }

 private:
  TerrainHole saved_;
  std::vector<TerrainCell> cells_;
  std::vector<float> heights_;
};

class GreenPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!MEM_pools[0]) {
      ASSERT_GT(MEM_initdefault(), 0);
    }
    std::copy(std::begin(gSurfaceMapColours), std::end(gSurfaceMapColours), savedColours);
    g.width = 40, g.height = 30;
    g.image = ShapeCreate(g.width, g.height, 16, 0, 0, nullptr);
    ASSERT_NE(g.image, nullptr);
    g.imageClip = {0, 0, g.width, g.height};
    g.readerRect = {0, 0, 40, 30};
    g.SetPalette(32, 1, 1);
  }
  void TearDown() override { std::copy(std::begin(savedColours), std::end(savedColours), gSurfaceMapColours); }
  uint16_t Pixel(int32_t x, int32_t y) const {
    return reinterpret_cast<const uint16_t *>(JW_GetImagePixels(g.image))[y * g.width + x];
  }
  // One pixel a cell: pixel x samples grid point x + 0.5.
  void ViewOneToOne() {
    float q[8] = {0.5f, 0.5f, 40.5f, 0.5f, 0.5f, 30.5f, 40.5f, 30.5f};
    g.MeasureGreenHeights(0, 0, 49, 39);
    g.lastLevel = 0;
    g.contourNext = false;
    g.SetView(q, 0);
  }

  GreenGrid g;
  uint32_t savedColours[kSurfaceMapColourCount];
};

TEST_F(GreenPicture, FlatGreenTakesTheRampsFirstEntry) {
  SmallHole hole(50, 40, kSurfGreen, [](int32_t, int32_t) { return 2.5f; });
  ViewOneToOne();
  EXPECT_FLOAT_EQ(g.colourScale, 27.0f);  // rampTop - contourStep
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) ASSERT_EQ(Pixel(x, y), g.ramp[0]) << x << "," << y;
  // A view reaching past the grid's edge leaves those pixels black.
  float q[8] = {-10.5f, 0.5f, 29.5f, 0.5f, -10.5f, 30.5f, 29.5f, 30.5f};
  g.SetView(q, 0);
  EXPECT_EQ(Pixel(5, 10), 0u);
  EXPECT_EQ(Pixel(12, 10), g.ramp[0]);
}

TEST_F(GreenPicture, ContoursComeInPixelPairsOnGreenAndOnRough) {
  // 0.024 yards a column: the level (1/8.333 yard) changes every fifth pixel.
  const auto slope = [](int32_t c, int32_t) { return 0.024f * static_cast<float>(c); };
  const auto contourAt = [](int32_t x) { return x % 5 == 0 || x % 5 == 1; };
  {
    SmallHole hole(50, 40, kSurfGreen, slope);
    ViewOneToOne();
    // Every pixel's own colour is the ramp's first: a contour pixel lies
    // contourStep entries further.
    g.colourScale = 0.0f;
    g.Render();
    for (int32_t y = 1; y < 30; ++y)  // each row starts on a contour: the last row ended higher
      for (int32_t x = 0; x < 39; ++x)
        ASSERT_EQ(Pixel(x, y), contourAt(x) ? g.ramp[4] : g.ramp[0]) << x << "," << y;
  }
  {
    SmallHole hole(50, 40, kSurfRough, slope);
    gSurfaceMapColours[kSurfRough] = 0x1111;
    gSurfaceMapColours[kSurfRough + 5] = 0x2222;
    g.lastLevel = 0;
    g.Render();
    for (int32_t y = 1; y < 30; ++y)
      for (int32_t x = 0; x < 39; ++x) ASSERT_EQ(Pixel(x, y), contourAt(x) ? 0x2222 : 0x1111) << x << "," << y;
    // Without contours the rough is one colour.
    g.SetPalette(-1, 0, -1);
    g.Render();
    EXPECT_EQ(Pixel(5, 5), 0x1111);
  }
}

TEST_F(GreenPicture, ConversionsRoundTripAtAnyHeading) {
  SmallHole hole(120, 100, kSurfGreen, [](int32_t c, int32_t r) { return 0.01f * static_cast<float>(c + r); });
  g.width = 40, g.height = 30;
  for (int32_t heading : {0, 0x1000, 0x2AAA, 0x5555, 0x8000, 0xC000, 0xF123}) {
    float q[8] = {50.0f, 40.0f, 70.0f, 40.0f, 50.0f, 55.0f, 70.0f, 55.0f};
    g.SetView(q, heading);
    const float pixelSize = g.viewWidth / static_cast<float>(g.width);
    for (const Vec3 &p : {Vec3{0.0f, 0.0f, 0.0f}, Vec3{-4.0f, 3.0f, 0.0f}, Vec3{5.5f, -2.25f, 0.0f}}) {
      int32_t px[2];
      g.WorldToReader(px, p);
      Vec3 back{};
      g.ReaderToWorld(back, px);
      EXPECT_LE(std::hypot(back.x - p.x, back.y - p.y), 2.0f * pixelSize) << heading;
      EXPECT_FLOAT_EQ(back.z, TerrainHeightAt(back.x, back.y));
    }
  }
  // Far off the picture: kept two cells inside the grid.
  const int32_t outside[2][2] = {{-100000, -100000}, {100000, 100000}};
  for (const auto &px : outside) {
    Vec3 w{};
    g.ReaderToWorldClamped(w, px);
    const float gx = gTerrain.halfWidth - w.x, gz = gTerrain.halfDepth + w.y;
    EXPECT_GE(gx, 2.0f);
    EXPECT_LE(gx, 117.0f);
    EXPECT_GE(gz, 2.0f);
    EXPECT_LE(gz, 97.0f);
  }
}

TEST_F(GreenPicture, ABoxOfNoSizeFallsBackToSixtyYardsAboutThePin) {
  SmallHole hole(200, 200, kSurfFairway, [](int32_t, int32_t) { return 0.0f; });
  g.readerRect = {0, 0, 40, 30};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // No green found (a negative box), a box of no size, and one that is not a number.
  const float boxes[3][8] = {{200, 200, -1, 200, 200, -1, -1, -1}, {}, {nan, 0, nan, 0, nan, 5, nan, 5}};
  for (const auto &box : boxes) {
    float q[8];
    std::copy(box, box + 8, q);
    g.SetView(q, 0);
    EXPECT_FLOAT_EQ(g.viewHeight, 60.0f);
    EXPECT_FLOAT_EQ(g.viewWidth, 80.0f);
    // Without a game the pin stands at the grid's origin.
    EXPECT_FLOAT_EQ(g.viewCentre[0], 100.0f);
    EXPECT_FLOAT_EQ(g.viewCentre[1], 100.0f);
    EXPECT_FLOAT_EQ(q[2] - q[0], 80.0f) << "the caller gets the adjusted box";
  }
}

// ---- the panel on a sample green -----------------------------------------------------------------

uint32_t gNow = 1000000;

class GreenReaderTest : public dtest::Display {
 protected:
  void SetUp() override {
    savedView = gMainView;
    dtest::Display::SetUp();
    StartHudDisplay();
    BrushInitScratch();
    harness.UseSampleCourses();
    game = harness.NewGameOnSampleHole("HARROW", 1, 1);
    ASSERT_NE(game, nullptr);
    game->gameActive = 1;
    player = game->playerGroup->players[0];
    player->record.flags |= kGolferSelected;
    player->record.powerGuide = 1;
    player->record.greenReader = 1;
    game->GetPinPosition(&pin);
    gNow = 1000000;
    clock.now = [] { return gNow; };
    clock.sleep = [](uint32_t ms) { gNow += ms; };
    PLAT_SetTestClock(&clock);
    gHudInputEnabled = 1;
    InstallAimTarget();
    InstallGreenReader();
    aim = static_cast<AimTarget *>(MakeAimTarget());
    ASSERT_NE(aim, nullptr);
    gGreenReader = GameParts().greenReader ? GameParts().greenReader() : nullptr;
    reader = TheGreenReader();
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(gGreenReader, reader);
    gMainView.SetViewport(gScreenRect, nullptr, 0, 1);
    for (int page : {gWorkPage, gSparePage, gBackgroundPage})
      dtest::Fill(gPageWorlds[page].window, 0, 0, 800, 600, 0x39E7);
    tee = player->record.ballAnim.ball.position;
    PlaceBall(20.0f / 3.0f);
    AimPlayerAtPin(&gMainView);
    aim->landingPoint = pin;
  }
  void TearDown() override {
    delete gGreenReader;
    EXPECT_EQ(gGreenReader, nullptr);
    delete gAimTargetControl;
    for (uint32_t vk : {VK_LBUTTON, VK_RBUTTON}) PLAT_SetAsyncKeyState(vk, false);
    PLAT_SetTestClock(nullptr);
    gGreenGrid.Release();
    FreeHudPageMasks();
    BrushFreeScratch();
    StopHudDisplay();
    dtest::Display::TearDown();
    gMainView = savedView;
  }
  // The ball `yards` from the pin toward the tee, on the ground at the
  // pin's height (so the distance is exact in three dimensions).
  void PlaceBall(float yards) {
    const float r = std::hypot(tee.x - pin.x, tee.y - pin.y);
    Vec3 p{pin.x + (tee.x - pin.x) * yards / r, pin.y + (tee.y - pin.y) * yards / r, pin.z};
    // Rounding may leave it a hair beyond: brought in to the distance asked.
    const auto beyond = [&] { return std::sqrt((p.x - pin.x) * (p.x - pin.x) + (p.y - pin.y) * (p.y - pin.y)) > yards; };
    for (int i = 0; i < 64 && beyond(); ++i) p.x = std::nextafter(p.x, pin.x);
    player->record.position = p;
    player->record.ballAnim.ball.position = p;
  }
  uint16_t *Page(int page) { return reinterpret_cast<uint16_t *>(JW_GetImagePixels(gPageWorlds[page].window)); }
  uint16_t *Image() { return reinterpret_cast<uint16_t *>(JW_GetImagePixels(gGreenGrid.image)); }

  GolfHarness harness;
  HarnessMode *game = nullptr;
  GolfPlayer *player = nullptr;
  AimTarget *aim = nullptr;
  GreenReader *reader = nullptr;
  Vec3 pin{}, tee{};
  PlatTestClock clock;
  ViewProjection savedView;
};

TEST_F(GreenReaderTest, ShowsWithinTwoHundredYardsOrWithTheLandingOnTheGreen) {
  ASSERT_TRUE(player->IsBallOnGreenOrFringe());
  reader->Draw(0);
  EXPECT_EQ(reader->drawn, 1u);
  EXPECT_EQ(reader->rect_.right, 780);
  EXPECT_EQ(reader->rect_.right - reader->rect_.left, 264);
  // The ball and the pin both show on the picture.
  int32_t px[2];
  gGreenGrid.WorldToReader(px, pin);
  EXPECT_TRUE(px[0] >= 0 && px[0] <= gGreenGrid.width && px[1] >= 0 && px[1] <= gGreenGrid.height);
  gGreenGrid.WorldToReader(px, player->record.position);
  EXPECT_TRUE(px[0] >= 0 && px[0] <= gGreenGrid.width && px[1] >= 0 && px[1] <= gGreenGrid.height);

  const Vec3 off = tee;  // far off the green
  const uint8_t offSurface = TerrainSurfaceDetailAt(off.x, off.y) & 0xF0;
  struct Case {
    float yards;
    bool landingOnGreen, shows;
  } cases[] = {{200.0f, false, true}, {200.5f, false, false}, {200.5f, true, true}};
  for (const Case &c : cases) {
    PlaceBall(c.yards);
    aim->landingPoint = c.landingOnGreen ? pin : Vec3{off.x, off.y, 0.0f};
    if (!c.landingOnGreen) {
      ASSERT_NE(offSurface, kSurfGreen);
    }
    reader->Erase(0);
    reader->Draw(0);
    EXPECT_EQ(reader->drawn, c.shows ? 1u : 0u) << c.yards << " " << c.landingOnGreen;
  }
}

// On the green the view takes in the ground around the putt, where the
// slope reads: a few feet from the pin it opened at x35-x100, one flat
// square. Off the green it shows the green whole as before.
TEST_F(GreenReaderTest, APuttShowsTheGroundAroundIt) {
  for (float feet : {3.0f, 20.0f}) {
    PlaceBall(feet / 3.0f);
    ASSERT_TRUE(player->IsBallOnGreenOrFringe()) << feet;
    aim->landingPoint = pin;
    reader->layoutDistance = 0.0f;  // a new layout
    reader->Erase(0);
    reader->Draw(0);
    ASSERT_EQ(reader->drawn, 1u) << feet;
    EXPECT_GE(gGreenGrid.viewHeight, kGreenPuttViewYards) << feet << " ft";
    EXPECT_LE(gGreenGrid.GetZoom(), static_cast<float>(gTerrain.width) / kGreenPuttViewYards) << feet << " ft";
  }
}

// A press on the picture through the program's own mouse rules, which give
// Ctrl as bit 2 and a double click as bit 8 of the button word: a Ctrl-click
// lays the view out again (the mode goes back to aiming), a double click is
// a click of the mode it finds (here a pan).
TEST_F(GreenReaderTest, ACtrlClickLaysTheViewOutAgainAndADoubleClickIsAClick) {
  reader->Draw(0);
  ASSERT_EQ(reader->drawn, 1u);
  UiScreen screen;
  ASSERT_EQ(screen.Init(4), 0);
  ASSERT_EQ(screen.AddControl(reader), 0);
  UiScreen *held = gCurrentScreen;
  gCurrentScreen = &screen;
  const int32_t x = (reader->rect_.left + reader->rect_.right) / 2, y = (reader->rect_.top + reader->rect_.bottom) / 2;
  const auto click = [&](uint32_t message, PlatWParam keys) {
    MainWndProc(gQueueWindow, message, keys, PLAT_MAKELPARAM(x, y));
    MainWndProc(gQueueWindow, WM_LBUTTONUP, 0, PLAT_MAKELPARAM(x, y));
  };
  reader->mode = kGreenModePan;
  click(WM_LBUTTONDBLCLK, MK_LBUTTON);
  EXPECT_EQ(reader->mode, static_cast<uint32_t>(kGreenModePan)) << "a double click pans";
  EXPECT_EQ(reader->viewLocked, 1u) << "the pan holds the view";
  click(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL);
  EXPECT_EQ(reader->mode, static_cast<uint32_t>(kGreenModeAim)) << "a Ctrl-click lays the view out again";
  screen.RemoveControl(reader);
  gCurrentScreen = held;
}

TEST_F(GreenReaderTest, KeysAnswerAndChangeWhatTheyName) {
  reader->Draw(0);
  ASSERT_EQ(reader->drawn, 1u);
  // + and - answer 0 whatever they do; the others 1; an unknown key 0.
  gGreenGrid.zoom = 1.0f;
  EXPECT_EQ(reader->OnKeyDown('+'), 0);
  gGreenGrid.zoom = 1.0f;
  EXPECT_EQ(reader->OnKeyDown('-'), 0);
  EXPECT_EQ(reader->OnKeyDown('Q'), 0);

  // T and W change only the text lines: the picture is not made again.
  Image()[0] = 0x1234;
  for (uint32_t key : {'T', 'W', 't', 'w'}) EXPECT_EQ(reader->OnKeyDown(key), 1) << char(key);
  EXPECT_EQ(Image()[0], 0x1234);
  EXPECT_EQ(gGreenGrid.lieLine, 1u);
  EXPECT_EQ(gGreenGrid.conditionsLines, 0u);
  // R and L draw it again (the ruler along the edges), B and H too.
  EXPECT_EQ(reader->OnKeyDown('R'), 1);
  EXPECT_NE(Image()[0], 0x1234);
  EXPECT_EQ(gGreenGrid.ruler, 1u);
  int32_t spacing[4];
  GreenRulerSpacings(gGreenGrid.viewWidth, gGreenGrid.width, spacing);
  const int k = static_cast<int>(std::find_if(spacing, spacing + 4, [](int32_t s) { return s > 0; }) - spacing);
  ASSERT_LT(k, 4);
  const int32_t s = spacing[k];
  ASSERT_LT(s, gGreenGrid.height);
  // The finest drawn level's first tick along the left edge, its shadow below.
  EXPECT_EQ(Image()[s * gGreenGrid.width], kGreenRulerColours[k]) << k;
  EXPECT_EQ(Image()[s * gGreenGrid.width + 2 * (k + 1) - 1], kGreenRulerColours[k]) << k;
  EXPECT_EQ(Image()[(s + 1) * gGreenGrid.width + 1], 0u) << k;
  EXPECT_EQ(reader->OnKeyDown('L'), 1);
  EXPECT_EQ(gGreenGrid.rulerLabels, 0u);
  EXPECT_EQ(reader->OnKeyDown('H'), 1);
  EXPECT_EQ(gGreenGrid.colourScheme, 0u);
  EXPECT_EQ(gGreenGrid.rampTop, 63u);
  EXPECT_EQ(reader->OnKeyDown('h'), 1);
  EXPECT_EQ(gGreenGrid.colourScheme, 1u);
  EXPECT_EQ(gGreenGrid.rampTop, 31u);
  EXPECT_EQ(reader->OnKeyDown('B'), 1);
  EXPECT_EQ(gGreenGrid.contours, 0u);
  EXPECT_EQ(reader->OnKeyDown('F'), 1);

  // G: off, then on again even while the panel is not up.
  EXPECT_EQ(reader->OnKeyDown('G'), 1);
  EXPECT_EQ(player->record.greenReader, 0u);
  EXPECT_EQ(reader->drawn, 0u);
  EXPECT_EQ(reader->OnKeyDown('g'), 1);
  EXPECT_EQ(player->record.greenReader, 1u);
  EXPECT_EQ(reader->drawn, 1u);
}

TEST_F(GreenReaderTest, ZoomAndPanStayInsideTheGrid) {
  reader->Draw(0);
  float before[8];
  std::copy(reader->quad, reader->quad + 8, before);
  // A zoom whose box would show beyond the grid is refused.
  reader->SetZoom(0.01f);
  EXPECT_TRUE(std::equal(before, before + 8, reader->quad));
  EXPECT_EQ(reader->viewLocked, 1u);
  // The + key at 1.0 asks for 3.2: the view's height becomes the grid's width / 3.2.
  gGreenGrid.zoom = 1.0f;
  reader->OnKeyDown('+');
  const float height = reader->quad[5] - reader->quad[1];
  if (!std::equal(before, before + 8, reader->quad)) {
    EXPECT_NEAR(height, static_cast<float>(gTerrain.width) / 3.2f, 1e-3f);
  }
  // A zoom in that fits is kept, about the same centre.
  const float cx = (reader->quad[0] + reader->quad[2]) / 2.0f;
  reader->SetZoom(200.0f);
  EXPECT_NEAR(reader->quad[5] - reader->quad[1], static_cast<float>(gTerrain.width) / 200.0f, 1e-3f);
  EXPECT_NEAR((reader->quad[0] + reader->quad[2]) / 2.0f, cx, 1e-3f);
  // A pan past the grid's edge is refused: the pan drag shifts by pixels / zoom.
  float q[8];
  std::copy(reader->quad, reader->quad + 8, q);
  for (float &v : q) v -= 100000.0f;
  EXPECT_FALSE(GreenQuadInsideGrid(q, static_cast<int32_t>(gMainView.heading), gTerrain.width, gTerrain.depth));
}

TEST_F(GreenReaderTest, FadesFiveSecondsAfterThePointerLeftAndComesBackUnderIt) {
  // A putt at the pin: the aim target predicts it and the reader follows.
  player->record.club = kPutterClub;
  player->keepShotSetup = 1;
  gShotAimPoint = pin;
  aim->Reset(0, 0, 0, 0);
  reader->Draw(0);
  ASSERT_EQ(reader->drawn, 1u);
  gGreenGrid.MaskPages();
  EXPECT_EQ(gGreenGrid.masked, 1u);
  const JW_Rect f = gGreenGrid.frameRect;
  const int32_t x = (f.left + f.right) / 2, y = (f.top + f.bottom) / 2;
  const size_t at = static_cast<size_t>(y) * 800 + x;
  uint16_t *page = Page(gWorkPage);
  std::fill(Page(gBackgroundPage), Page(gBackgroundPage) + 800 * 600, uint16_t{0});
  page[at] = 0xFFFF;
  PLAT_MovePointer(PlatHwnd{}, 5, 590);
  gNow += 5000;
  reader->Update();
  EXPECT_EQ(reader->faded, 0u) << "not yet after exactly five seconds";
  gNow += 1;
  reader->Update();
  ASSERT_EQ(reader->faded, 1u);
  uint16_t expected = 0xFFFF;
  for (uint32_t step = 0; step < kGreenFadeFrames; ++step) {
    const uint32_t r = expected >> 11, g = (expected >> 5) & 63, b = expected & 31;
    // Gentle steps move an eighth of the way to the background, strong ones half.
    if (step < kGreenGentleFrames) expected = static_cast<uint16_t>((7 * r / 8) << 11 | (7 * g / 8) << 5 | 7 * b / 8);
    else expected = static_cast<uint16_t>((r / 2) << 11 | (g / 2) << 5 | b / 2);
    EXPECT_EQ(reader->drawn, 1u) << step;
    reader->Update();
    if (step + 1 < kGreenFadeFrames) {
      ASSERT_EQ(page[at], expected) << step;
    }
  }
  // Gone: the page shows what lies under it, and the mask layer is whole again.
  EXPECT_EQ(reader->drawn, 0u);
  EXPECT_EQ(page[at], 0u);
  EXPECT_EQ(gGreenGrid.masked, 0u);
  // The pointer over its place brings it back at once.
  PLAT_MovePointer(PlatHwnd{}, x, y);
  reader->Update();
  EXPECT_EQ(reader->drawn, 1u);
  EXPECT_EQ(reader->faded, 0u);
  EXPECT_EQ(gGreenGrid.masked, 1u);
}

TEST_F(GreenReaderTest, AnAimDragStopsAtTheConeAroundTheViewsHeading) {
  // The view looks from the ball at the pin.
  gMainView.heading = static_cast<uint32_t>(HeadingBetween(player->record.position, pin) & 0xFFFF);
  reader->Draw(0);
  reader->viewLocked = 1;
  // Keep the panel in its place: the information box covers the other one.
  const int32_t alt = kGreenAlternativeLeft[1];
  reader->SetAvoidRect(alt + 1, 10, alt + 20, 20);
  const JW_Rect r = reader->rect_;
  // One pixel inside the cone and one outside it, both on the panel.
  int32_t in[2] = {-1, -1}, out[2] = {-1, -1};
  for (int32_t y = 2; y < r.bottom - r.top - 2 && (in[0] < 0 || out[0] < 0); y += 2)
    for (int32_t x = 2; x < r.right - r.left - 2; x += 2) {
      const bool inside = reader->IsInAimCone(x, y);
      if (inside && in[0] < 0) in[0] = x, in[1] = y;
      if (!inside && out[0] < 0) out[0] = x, out[1] = y;
    }
  ASSERT_GE(in[0], 0);
  ASSERT_GE(out[0], 0);
  Vec3 inWorld{}, outWorld{};
  gGreenGrid.ReaderToWorldClamped(inWorld, in);
  gGreenGrid.ReaderToWorldClamped(outWorld, out);
  // Where the aim settles when it is put on the point inside the cone.
  gShotAimPoint = inWorld;
  aim->Reset(0, 0, 0, 1);
  const Vec3 settled = gShotAimPoint;
  gShotAimPoint = outWorld;
  aim->Reset(0, 0, 0, 1);
  const Vec3 settledOut = gShotAimPoint;

  static int reads = 0;
  static int32_t target[2];
  reads = 0;
  target[0] = r.left + out[0], target[1] = r.top + out[1];
  clock.now = [] {
    if (++reads == 40) PLAT_MovePointer(PlatHwnd{}, target[0], target[1]);
    if (reads == 400) PLAT_SetAsyncKeyState(VK_LBUTTON, false);
    return gNow;
  };
  PLAT_SetTestClock(&clock);
  PLAT_MovePointer(PlatHwnd{}, r.left + in[0], r.top + in[1]);
  PLAT_SetAsyncKeyState(VK_LBUTTON, true);
  reader->AimDrag(r.left + in[0], r.top + in[1], 0);
  ASSERT_GE(reads, 400);
  EXPECT_NEAR(gShotAimPoint.x, settled.x, 1e-3f);
  EXPECT_NEAR(gShotAimPoint.y, settled.y, 1e-3f);
  EXPECT_GT(std::hypot(gShotAimPoint.x - settledOut.x, gShotAimPoint.y - settledOut.y), 0.01f);
}

TEST_F(GreenReaderTest, AViewThatCanNeverHoldBallAndPinStopsGrowingAtTheGrid) {
  // A picture too low for the 15-pixel margins: no view can show the ball
  // and the pin inside them, so the growth stops once the grid is covered.
  reader->Draw(0);
  const int32_t savedHeight = gGreenGrid.height;
  gGreenGrid.height = 20;
  float q[8] = {};
  std::copy(reader->quad, reader->quad + 8, q);
  gGreenGrid.SetView(q, 0);
  EXPECT_GE(q[2] - q[0], static_cast<float>(gTerrain.width));
  gGreenGrid.height = savedHeight;
}

}  // namespace
