// The putt's predicted roll: how the ribbon narrows and fades, when the roll
// is simulated again, the one box for a ball that never settles, and the
// drawn ribbon cut by nearer scene, on the in-memory flat hole with the
// program's 16-bit pages and scratch image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "course/physics/ball_state.h"
#include "flat_hole_fixture.h"
#include "gfx/cora/gfx_report.h"
#include "gfx/cora/window.h"
#include "gfx/shapes/brush.h"
#include "scene/overlays/aim_path.h"
#include "scene/scene_services.h"
#include "sys/cora/cora_mem.h"

namespace {

using flathole::FlatHole;

constexpr uint16_t kGrass = 0x4C26;
int gBoxes = 0;
int gSteps = 0;
Vec3 gWindSeen{1.0f, 1.0f, 1.0f};

// A ball that turns on every step and never comes to rest.
void Circling(BallState &ball) {
  if (Vec3Length(ball.velocity) == 0.0f) ball.velocity = {2.0f, 0.0f, 0.0f};
  const float c = std::cos(0.05f), s = std::sin(0.05f);
  const Vec3 v = ball.velocity;
  ball.velocity = {v.x * c - v.y * s, v.x * s + v.y * c, 0.0f};
  ball.position = Vec3Add(ball.position, Vec3Scale(ball.velocity, 0.025f));
  ball.moving = 1;
  gWindSeen = ball.wind;
}
// A ball that rolls straight for ten steps and stops.
void Straight(BallState &ball) {
  ++gSteps;
  ball.velocity = gSteps < 10 ? Vec3{0.0f, 2.0f, 0.0f} : Vec3{};
  ball.position = Vec3Add(ball.position, Vec3Scale(ball.velocity, 0.025f));
  ball.moving = gSteps < 10 ? 1 : 0;
}

AimPathRecord Segment(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t depth) {
  AimPathRecord r{};
  r.corners[0] = {x0 - 4, y0}, r.corners[1] = {x0 + 5, y0};
  r.corners[2] = {x1 + 4, y1}, r.corners[3] = {x1 - 3, y1};
  r.depth = depth;
  r.colour = 1;
  return r;
}

class AimPath : public FlatHole {
 protected:
  void SetUp() override {
    FlatHole::SetUp();
    gHardware3DMode = 0;
    if (!MEM_pools[0]) MEM_initdefault();
    savedPage_ = gPageWorlds[gWorkPage];
    page_.window = WINDOW_make(800, 600, 16, GFX_defaultblockflags());
    page_.depthWindow = WINDOW_make(800, 600, 16, GFX_defaultblockflags());
    ASSERT_TRUE(page_.window && page_.depthWindow);
    page_.bounds = gScreenRect;
    gPageWorlds[gWorkPage] = page_;
    Fill(page_.window, kGrass);
    Fill(page_.depthWindow, 0xFFFE);
    // No display here: nothing is presented.
    savedUpdates_ = gScreenUpdatesEnabled;
    gScreenUpdatesEnabled = 0;
    BrushInitScratch();
    ASSERT_NE(gScratchShape8, nullptr);
    gBoxes = 0, gSteps = 0;
    PLAT_SetMessageBoxHook([](const char *, const char *, uint32_t) {
      ++gBoxes;
      return PLAT_IDOK;
    });
    player_.record.flags |= kGolferSelected;
    player_.record.club = kPutterClub;
    Surface(-30, -130, 30, -70, kSurfGreen);
    SetLie({0.0f, -100.0f, 0.0f});
    gAimPathPreview = AimPathPreview();
    gShotAimPoint = {0.0f, -90.0f, 0.0f};
    gMainView.SetViewport(gScreenRect, nullptr, 0, 0);
    gMainView.SetHeading(32768);
    gMainView.focusX = 0.0f, gMainView.focusY = -100.0f;
    gMainView.baseHeight = 0.0f;
    gMainView.UpdateTransform();
    ASSERT_TRUE(gAimPathPreview.AllocBuffer());
  }
  void TearDown() override {
    gAimPathStep = AimPathStep;
    FreeAimPathBuffer();
    gScreenUpdatesEnabled = savedUpdates_;
    PLAT_SetMessageBoxHook(nullptr);
    BrushFreeScratch();
    WINDOW_destroy(page_.window);
    WINDOW_destroy(page_.depthWindow);
    gPageWorlds[gWorkPage] = savedPage_;
    FlatHole::TearDown();
  }
  static uint16_t *Row(WINDOW *w, int32_t y) {
    return reinterpret_cast<uint16_t *>(w->pixels + static_cast<ptrdiff_t>(y) * w->pitch);
  }
  static void Fill(WINDOW *w, uint16_t v) {
    for (int32_t y = 0; y < w->height; ++y) std::fill_n(Row(w, y), w->width, v);
  }
  bool Changed(int32_t x, int32_t y) const { return Row(page_.window, y)[x] != kGrass; }
  int32_t ChangedCount() const {
    int32_t n = 0;
    for (int32_t y = 0; y < 600; ++y)
      for (int32_t x = 0; x < 800; ++x) n += Changed(x, y) ? 1 : 0;
    return n;
  }

  JW_GraphicsWorld page_{}, savedPage_{};
  int32_t savedUpdates_ = 0;
};

TEST(AimPathRules, TheRibbonNarrowsFromNinePixelsAndFadesTowardItsEnd) {
  // Three records: the ends widen by 4 and 3, 3 and 2, 2 and 1 pixels.
  AimPathRecord three[3];
  for (auto &r : three) r = Segment(104, 0, 96, 10, 0), r.corners[0].x = r.corners[1].x = r.corners[2].x = r.corners[3].x = 100;
  TaperAimPath(three, 3);
  const int32_t widened[3][2] = {{4, 3}, {3, 2}, {2, 1}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(three[i].corners[0].x, 100 - widened[i][0]);
    EXPECT_EQ(three[i].corners[1].x, 100 + widened[i][0]);
    EXPECT_EQ(three[i].corners[2].x, 100 + widened[i][1]);
    EXPECT_EQ(three[i].corners[3].x, 100 - widened[i][1]);
  }
  EXPECT_EQ(AimPathLevel(0, 3), 254);
  EXPECT_EQ(AimPathLevel(1, 3), 139);
  EXPECT_EQ(AimPathLevel(2, 3), 24);
  // A lone record is drawn strong.
  EXPECT_EQ(AimPathLevel(0, 1), 254);

  // Twenty: s = 9830; records 1-6 end 3 wide, 7-13 2 wide, 14-20 1 wide.
  std::vector<AimPathRecord> twenty(20);
  for (auto &r : twenty)
    for (auto &c : r.corners) c = {100, 0};
  TaperAimPath(twenty.data(), 20);
  EXPECT_EQ(twenty[0].corners[0].x, 96);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(twenty[static_cast<size_t>(i)].corners[2].x - 100, i < 6 ? 3 : i < 13 ? 2 : 1) << i;
}

TEST_F(AimPath, TheRollIsRecordedWhereItTurnsWithoutWind) {
  // A straight roll: the first step and the rest, nothing between.
  gAimPathStep = Straight;
  gAimPathPreview.Simulate();
  EXPECT_EQ(gAimPathCount, 2u);
  EXPECT_EQ(gSteps, 10);
  // The first segment is tested against the ball's own depth word plus 1.
  EXPECT_EQ(gAimPathPoints[0].depth, player_.record.ballAnim.ballDepth + 1);
  EXPECT_EQ(gBoxes, 0);

  // A ball that turns on every step: 1290 records kept of 1291 steps, one
  // box, and the hole's wind never reaches the simulated ball.
  player_.record.ballAnim.ball.wind = {5.0f, -3.0f, 0.0f};
  gAimPathStep = Circling;
  gAimPathPreview.Simulate();
  EXPECT_EQ(gAimPathCount, kAimPathRecords);
  EXPECT_EQ(gWindSeen.x, 0.0f);
  EXPECT_EQ(gWindSeen.y, 0.0f);
  const int oneBox = gBoxes;  // the platform is asked once per line of the box
  EXPECT_GT(oneBox, 0);
  // Every frame simulates again: the box is not shown again for the same
  // ball and aim, but is for a new aim point.
  gAimPathPreview.Draw(0);
  gAimPathPreview.Draw(0);
  EXPECT_EQ(gBoxes, oneBox);
  gAimPathPreview.SetAimPoint({1.0f, -90.0f, 0.0f});
  gAimPathPreview.Draw(0);
  EXPECT_EQ(gBoxes, 2 * oneBox);
}

TEST_F(AimPath, APageSwapTakesThePendingRedrawYetDirectAimWritesStillCount) {
  gAimPathStep = Straight;
  EXPECT_TRUE(gAimPathPreview.NeedsUpdate());  // pending from the start
  gAimPathPreview.Simulate();
  EXPECT_TRUE(gAimPathPreview.NeedsUpdate());
  gAimPathPreview.ClearRedraw();
  EXPECT_FALSE(gAimPathPreview.NeedsUpdate());
  // The aim controls write the aim point directly.
  gShotAimPoint.x += 0.5f;
  EXPECT_TRUE(gAimPathPreview.NeedsUpdate());
  gSteps = 0;
  gAimPathPreview.Simulate();
  EXPECT_FALSE(gAimPathPreview.NeedsUpdate());
  // The ball moved, or another player: simulate again.
  SetBall({0.0f, -99.0f, 0.0f});
  EXPECT_TRUE(gAimPathPreview.NeedsUpdate());
  // The same point handed in changes nothing; a new one marks it.
  gSteps = 0;
  gAimPathPreview.Simulate();
  gAimPathPreview.SetAimPoint(gShotAimPoint);
  EXPECT_FALSE(gAimPathPreview.NeedsUpdate());
  gAimPathPreview.SetAimPoint({0.0f, -80.0f, 0.0f});
  EXPECT_TRUE(gAimPathPreview.NeedsUpdate());
}

TEST_F(AimPath, SegmentsBlendIntoThePictureBehindNothingNearer) {
  // No records: nothing drawn, no rectangle.
  gAimPathCount = 0;
  gAimPathPreview.Render();
  EXPECT_EQ(ChangedCount(), 0);
  EXPECT_EQ(gAimPathPreview.rect.left, -1);

  // A segment down the screen, with a nearer bank across rows 320-329, and
  // one wholly off the screen whose clamped box still joins the rectangle.
  uint16_t *depthRow;
  for (int32_t y = 320; y < 330; ++y) {
    depthRow = Row(page_.depthWindow, y);
    std::fill_n(depthRow, 800, 0x8100);
  }
  gAimPathPoints[0] = Segment(400, 300, 400, 360, 0xC000);
  gAimPathPoints[1] = Segment(900, 500, 950, 520, 0xC000);
  gAimPathCount = 2;
  gAimPathPreview.Render();
  EXPECT_GT(ChangedCount(), 200);
  for (int32_t y = 320; y < 330; ++y)
    for (int32_t x = 390; x < 410; ++x) EXPECT_FALSE(Changed(x, y)) << x << "," << y;
  EXPECT_TRUE(Changed(400, 310));
  EXPECT_TRUE(Changed(400, 340));
  EXPECT_EQ(gAimPathPreview.rect.left, 396);
  EXPECT_EQ(gAimPathPreview.rect.top, 300);
  EXPECT_EQ(gAimPathPreview.rect.right, 800);
  EXPECT_EQ(gAimPathPreview.rect.bottom, 520);
  // The far end is drawn faint, the ball's end strong: the first segment
  // changes its pixels more than the same segment drawn last.
  Fill(page_.window, kGrass);
  Fill(page_.depthWindow, 0xFFFE);
  gAimPathPoints[1] = Segment(200, 300, 200, 360, 0xC000);
  gAimPathPreview.Render();
  const auto shift = [&](int32_t x) {
    const uint16_t p = Row(page_.window, 330)[x];
    return std::abs(static_cast<int>(p & 31) - static_cast<int>(kGrass & 31));
  };
  EXPECT_GT(shift(400), shift(200));
}

TEST_F(AimPath, ShutDownReleasesTheRecords) {
  ASSERT_NE(gAimPathPoints, nullptr);
  ReleaseOverlayBuffers();
  EXPECT_EQ(gAimPathPoints, nullptr);
  EXPECT_EQ(FreeAimPathBuffer(), 0);
}

}  // namespace
