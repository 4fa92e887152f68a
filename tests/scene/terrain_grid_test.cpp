// The terrain grid over a finished picture: how far the square grids reach
// toward the pin, which ground the height colours measure, and the pixel
// writer's depth and water rules, on the in-memory flat hole with pages of
// the program's own 16-bit windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "flat_hole_fixture.h"
#include "gfx/cora/gfx_report.h"
#include "gfx/cora/window.h"
#include "scene/hardware/hw_scene.h"
#include "scene/overlays/terrain_grid.h"
#include "scene/render_view.h"
#include "support/png_image.h"
#include "sys/cora/cora_mem.h"
#include "sys/golf_prefs.h"

namespace {

using flathole::FlatHole;

struct Segment {
  Vec3 a, b;
};
std::vector<Segment> gSegments;

constexpr uint16_t kGrass = 0x4C26;  // a mid green, 5-6-5
constexpr uint16_t kFar = 0xFFFE;

class Grid : public FlatHole {
 protected:
  void SetUp() override {
    FlatHole::SetUp();
    gHardware3DMode = 0;
    if (!MEM_pools[0]) MEM_initdefault();
    colour_ = WINDOW_make(800, 600, 16, GFX_defaultblockflags());
    depth_ = WINDOW_make(800, 600, 16, GFX_defaultblockflags());
    ASSERT_TRUE(colour_ && depth_);
    page_.window = colour_, page_.depthWindow = depth_, page_.bounds = gScreenRect;
    // No display here: nothing is presented.
    savedUpdates_ = gScreenUpdatesEnabled;
    gScreenUpdatesEnabled = 0;
    Fill(colour_, kGrass);
    Fill(depth_, kFar);
    gSegments.clear();
    savedLine_ = gGridGroundLine;
    gGolfPrefs = GolfPrefs();
  }
  void TearDown() override {
    gGridGroundLine = savedLine_;
    gScreenUpdatesEnabled = savedUpdates_;
    gTerrainGrid = TerrainGridState();
    WINDOW_destroy(colour_);
    WINDOW_destroy(depth_);
    gGolfPrefs = GolfPrefs();
    FlatHole::TearDown();
  }

  static void Fill(WINDOW *w, uint16_t v) {
    for (int32_t y = 0; y < w->height; ++y) std::fill_n(Row(w, y), w->width, v);
  }
  static uint16_t *Row(WINDOW *w, int32_t y) {
    return reinterpret_cast<uint16_t *>(w->pixels + static_cast<ptrdiff_t>(y) * w->pitch);
  }
  static uint16_t &At(WINDOW *w, int32_t x, int32_t y) { return Row(w, y)[x]; }
  int32_t Changed() const {
    int32_t n = 0;
    for (int32_t y = 0; y < colour_->height; ++y)
      n += static_cast<int32_t>(std::count_if(Row(colour_, y), Row(colour_, y) + colour_->width,
                                              [](uint16_t p) { return p != kGrass; }));
    return n;
  }

  // The main view on the ball, looking north up the hole toward the pin.
  ViewProjection &BallView() {
    ViewProjection &v = gMainView;
    v.SetViewport(gScreenRect, nullptr, 0, 0);
    v.SetHeading(32768);
    const Vec3 ball = player_.record.ballAnim.ball.position;
    v.focusX = ball.x, v.focusY = ball.y;
    v.baseHeight = 0.0f;
    v.UpdateTransform();
    return v;
  }
  void Record() {
    gGridGroundLine = [](ViewProjection *, Vec3 a, Vec3 b) { gSegments.push_back({a, b}); };
  }
  void Overlay(int32_t mode) { TerrainGridOverlay(&BallView(), &page_, &page_, mode, 0, gScreenRect, nullptr, 0); }

  WINDOW *colour_ = nullptr, *depth_ = nullptr;
  JW_GraphicsWorld page_{};
  void (*savedLine_)(ViewProjection *, Vec3, Vec3) = nullptr;
  int32_t savedUpdates_ = 0;
};

TEST_F(Grid, SquareGridsReachThePinAndLengthenTheirRowsPastTheExtent) {
  // Rows are the forward segments of the left edge; reach is measured from
  // the point a yard behind the ball.
  struct Case {
    int32_t mode;
    float pin;     // yards ahead of the ball
    bool onGreen;  // the extension needs the green (or the putter)
    int rows;
    float reach;
  };
  const Case cases[] = {
      {2, 4.0f, false, 11, 5.5f},   // trunc(8) + 3 half-yard rows
      {2, 20.0f, true, 37, 22.0f},  // 30 half-yard rows, then 7 of a yard up to 43 counts
      {2, 40.0f, true, 44, 29.0f},  // 58 counts: the extension's whole length
      {2, 20.0f, false, 29, 14.5f},  // off the green without the putter: no extension
      {1, 20.0f, false, 30, 30.0f},  // 30 rows of a yard
  };
  const Vec3 ball{0.0f, -100.0f, 0.0f};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", pin " << c.pin);
    Surface(-20, -120, 20, -80, c.onGreen ? kSurfGreen : kSurfFairway);
    SetLie(ball);
    flathole::gTestPin = {0.0f, ball.y + c.pin, 0.0f};
    player_.record.club = 1;
    gSegments.clear();
    Record();
    Overlay(c.mode);
    float left = 1e9f, reach = -1e9f;
    for (const Segment &s : gSegments) left = std::min({left, s.a.x, s.b.x}), reach = std::max({reach, s.a.y, s.b.y});
    int rows = 0;
    for (const Segment &s : gSegments)
      if (s.a.x == left && s.b.x == left && s.b.y > s.a.y && std::fabs(s.b.y - s.a.y - (c.mode == 2 ? 0.5f : 1.0f)) < 0.6f)
        ++rows;
    // The left edge's forward segments are the row starts' (the right edge
    // has its own x).
    EXPECT_EQ(rows, c.rows);
    EXPECT_NEAR(reach - (ball.y - 1.0f), c.reach, 1e-3f);
  }
}

TEST_F(Grid, HeightColoursMeasureTheCentralBandAndLeaveWaterOut) {
  // A hill beside the grid, outside the central band, and a slope within
  // it: mode 4 colours by the slope's range alone.
  SetLie({0.0f, -100.0f, 0.0f});
  flathole::gTestPin = {0.0f, -90.0f, 0.0f};
  Raise(6.0f, -100.0f, 8.0f, -90.0f, 5.0f);
  Raise(-2.0f, -96.0f, 2.0f, -92.0f, 1.0f);
  Overlay(4);
  EXPECT_EQ(gTerrainGrid.colourByHeight, 1u);
  EXPECT_FLOAT_EQ(gTerrainGrid.minimum, 0.0f);
  EXPECT_FLOAT_EQ(gTerrainGrid.maximum, 1.0f);
  EXPECT_GT(Changed(), 0);

  // A segment with one end on water is not drawn at all; the same segment
  // on grass is.
  Fill(colour_, kGrass);
  gTerrainGrid.measure = 0;
  gTerrainGrid.colourByHeight = 0;
  Surface(-0.5f, -95.5f, 0.5f, -94.5f, kSurfWater);
  DrawGroundLine(&gMainView, {0.0f, -95.0f, 0.0f}, {0.0f, -97.0f, 0.0f});
  EXPECT_EQ(Changed(), 0);
  DrawGroundLine(&gMainView, {0.0f, -96.0f, 0.0f}, {0.0f, -97.0f, 0.0f});
  EXPECT_GT(Changed(), 0);
}

TEST_F(Grid, PixelsHideBehindNearerSceneAndLeaveWaterAlone) {
  SetTerrainGridMode(1);
  gTerrainGrid.colourPixels = reinterpret_cast<uint16_t *>(colour_->pixels);
  gTerrainGrid.depthPixels = reinterpret_cast<uint16_t *>(depth_->pixels);
  gTerrainGrid.colourPitch = colour_->pitch / 2;
  gTerrainGrid.depthPitch = depth_->pitch / 2;
  gTerrainGrid.rect = {0, 0, 800, 600};
  // Columns 0-9 a tree nearer than the line, 10-19 far ground, 20-29 far
  // water (bit 0 set).
  for (int32_t x = 0; x < 30; ++x) At(depth_, x, 100) = x < 10 ? 0x8100 : x < 20 ? 0xF000 : 0xF001;
  DrawDepthLine(&gMainView, 0, 100, 30, 100, 0x9000, 0x9000);
  const uint16_t darkened = static_cast<uint16_t>(kGrass - ((kGrass >> 2) & 0x39E7));
  for (int32_t x = 0; x < 30; ++x) EXPECT_EQ(At(colour_, x, 100), x >= 10 && x < 20 ? darkened : kGrass) << x;

  // The end point is left out; a line of no length is its one pixel; one
  // wholly off the screen draws nothing.
  Fill(colour_, kGrass);
  DrawDepthLine(&gMainView, 50, 200, 60, 200, 0x9000, 0x9000);
  EXPECT_EQ(Changed(), 10);
  EXPECT_EQ(At(colour_, 60, 200), kGrass);
  Fill(colour_, kGrass);
  DrawDepthLine(&gMainView, 70, 210, 70, 210, 0x9000, 0x9000);
  EXPECT_EQ(Changed(), 1);
  DrawDepthLine(&gMainView, -20, 5, -3, 9, 0x9000, 0x9000);
  EXPECT_EQ(Changed(), 1);
}

TEST_F(Grid, NoDepthWindowDrawsNothing) {
  SetLie({0.0f, -100.0f, 0.0f});
  flathole::gTestPin = {0.0f, -90.0f, 0.0f};
  Record();
  JW_GraphicsWorld flat = page_;
  flat.depthWindow = nullptr;
  TerrainGridOverlay(&BallView(), &flat, &flat, 1, 0, gScreenRect, nullptr, 0);
  EXPECT_TRUE(gSegments.empty());
  EXPECT_EQ(Changed(), 0);
}

TEST_F(Grid, HeightColourScales) {
  struct Case {
    int32_t mode;
    float minimum, maximum, height;
    uint16_t colour;
  };
  const Case cases[] = {
      {1, 0.0f, 2.0f, 1.0f, 16 << 11 | 16 << 6},  // half way up: half yellow
      {4, 0.0f, 2.0f, 2.0f, 31 << 11 | 31 << 6},  // the top, capped at 31
      {4, 0.0f, 2.0f, 5.0f, 31 << 11 | 31 << 6},  // above the measured band
      {5, 0.0f, 2.0f, 0.0f, 31 | 7 << 11 | 7 << 6},   // the lowest: full blue
      {5, 0.0f, 2.0f, 2.0f, 31 << 11 | 7 | 7 << 6},   // the highest: full red
      {1, 3.0f, 3.0f, 3.0f, 0},  // a flat green: no range, the lowest colour
      {5, 3.0f, 3.0f, 3.0f, 0},
  };
  for (const Case &c : cases) {
    SetTerrainGridMode(c.mode);
    gTerrainGrid.minimum = c.minimum, gTerrainGrid.maximum = c.maximum;
    gTerrainGrid.middle = (c.minimum + c.maximum) / 2.0f;
    EXPECT_EQ(GridHeightColour(c.height), c.colour) << "mode " << c.mode << " height " << c.height;
  }
}

TEST_F(Grid, TheViewAsksForTheGridTheLieCallsFor) {
  static int32_t asked;
  static int calls;
  const RenderViewParts saved = gRenderViewParts;
  gRenderViewParts.renderSoftware = [](ViewProjection *, JW_GraphicsWorld *, JW_GraphicsWorld *, const JW_Rect &,
                                       uint32_t, uint32_t, uint32_t, uint32_t) {};
  gRenderViewParts.waterOverlay = [](JW_GraphicsWorld *, WINDOW *, uint32_t) {};
  gRenderViewParts.terrainGrid = [](ViewProjection *, JW_GraphicsWorld *, JW_GraphicsWorld *, int32_t mode,
                                    int32_t, const JW_Rect &) { asked = mode, ++calls; };
  SetAppActive();
  struct Case {
    uint8_t surface;
    int32_t puttingGrid;
    bool gridOffGreen, arrowFlag;
    int calls;
    int32_t mode;
  };
  const Case cases[] = {
      {kSurfGreen, 3, false, false, 1, 3},  // the green: the putting grid's setting
      {kSurfFringe, 5, false, false, 1, 5},
      {kSurfFairway, 3, true, false, 1, 1},  // off the green: the plain grid when asked for
      {kSurfFairway, 3, false, false, 0, 0},
      {kSurfTee, 3, true, false, 0, 0},  // never on the tee
      {kSurfTee, 3, true, true, 1, 0},   // the aim path's flag still calls the overlay
  };
  for (const Case &c : cases) {
    player_.record.ballAnim.ball.surfaceType = c.surface >> 4;
    gGolfPrefs.SetField24(c.puttingGrid);
    gGolfPrefs.SetFlagBit11(c.gridOffGreen ? 1 : 0);
    player_.record.flags = c.arrowFlag ? uint32_t{kGolferPuttingArrow} : 0u;
    asked = -1, calls = 0;
    const uint8_t flags = 0;
    const int32_t mode = 0;
    const uint32_t options = 0x10;
    RenderView(&BallView(), &page_, &page_, &gScreenRect, &flags, &mode, &options, 0);
    EXPECT_EQ(calls, c.calls) << int(c.surface);
    if (c.calls) {
      EXPECT_EQ(asked, c.mode) << int(c.surface);
    }
  }
  gRenderViewParts = saved;
}

// The sample green through render_hole, both scenes: every grid mode with
// the putt's roll over it matches its reviewed picture. Redrawn with
//   QRL_UPDATE_REFERENCES=1 build-test/tests/test_scene --gtest_filter='GridView.*'
TEST(GridView, EveryModeOverBothScenesMatchesItsReference) {
  if (!std::getenv("QRL_PROGRAM_DIR")) GTEST_SKIP() << "no program folder given";
  const auto dir = std::filesystem::temp_directory_path() / ("qrl_gridview_" + std::to_string(PLAT_GetProcessId()));
  std::filesystem::create_directories(dir);
  for (const char *scene : {"sw", "hw"})
    for (int mode = 1; mode <= 5; ++mode) {
      const std::string name = std::string("grid_") + scene + "_" + std::to_string(mode) + ".png";
      const auto out = dir / name;
      const std::string command = std::string(RENDER_HOLE_TOOL) + " --grid " + std::to_string(mode) +
                                  " --course HARROW --size 800x600 --out " + out.string() + (scene[0] == 's' ? " --sw" : "") +
                                  " > /dev/null";
      ASSERT_EQ(std::system(command.c_str()), 0) << name;
      testsupport::RgbImage picture;
      ASSERT_TRUE(testsupport::ReadPng(out.string(), picture));
      const auto match = testsupport::MatchReference(picture, std::string(SCENE_TEST_SOURCE_DIR) + "/" + name, 40.0,
                                                     (dir / ("failed_" + name)).string());
      EXPECT_TRUE(match.matched) << match.message;
    }
  // Only modes 1-5 are pictures.
  EXPECT_NE(std::system((std::string(RENDER_HOLE_TOOL) + " --grid 6 --size 800x600 --out " +
                         (dir / "six.png").string() + " > /dev/null 2>&1")
                            .c_str()),
            0);
  std::filesystem::remove_all(dir);
}

}  // namespace
