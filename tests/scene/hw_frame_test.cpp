// The hardware frame: the walk orders and levels over the grid, the cells
// it turns into nodes, the passes and read-back of a frame, RenderView's
// overlays and the sky, on the sample course's first hole drawn through the
// renderer module at 800 x 600.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "course/course_catalogue.h"
#include "course/course_graphics.h"
#include "course/course_load.h"
#include "course/holes/hole_files.h"
#include "course/holes/hole_inf.h"
#include "game/flow/current_game.h"
#include "gfx/cora/gfx_report.h"
#include "gfx/cora/window.h"
#include "hole_view.h"
#include "hw_fixture.h"
#include "platform/files_fs.h"
#include "platform/platform.h"
#include "platform/registry_store.h"
#include "scene/hardware/hw_draw.h"
#include "scene/hardware/hw_frame.h"
#include "scene/hardware/hw_objects.h"
#include "scene/hole_render_data.h"
#include "scene/render_view.h"
#include "scene/scene_course_link.h"
#include "scene/sky.h"
#include "sys/datafolders.h"
#include "sys/pending.h"
#include "sys/util/rand.h"

using namespace hwtest;

namespace {

// Drives the hardware scene code directly and checks what it leaves behind: walk state, draw
// lists, recorded module calls and pixels read back. The bare-grid tests need only grid sizes;
// Frame opens the sample hole with a colour and a depth window, and Cells adds a begun scene pass
// and a 4 by 4 map. Nearly all the state is global, so its changes have to be undone before the
// next test. Headings are sixteen-bit angles with 65536 to the turn, so 22.5 degrees becomes 4096
// and 360 wraps to 0.
uint32_t Degrees(double d) { return uint32_t(std::lround(d * 65536.0 / 360.0)) & 0xFFFF; }

// ---- the walk on a bare grid --------------------------------------------------------------------------

// A small grid of its own for the walk (nothing is read from it).
class BareGrid : public ::testing::Test {
 protected:
  // Seven by six points make six by five cells. The unequal sides let a walk that mixes up its
  // axes show in the line counts.
  void SetUp() override {
    saved_ = {gGridWidth, gGridDepth};
    gGridWidth = 7, gGridDepth = 6;
  }
  // Both sizes are globals, so they are put back even after a test that sets its own, as the 40 by
  // 40 one does.
  void TearDown() override { gGridWidth = saved_.first, gGridDepth = saved_.second; }
  std::pair<int32_t, int32_t> saved_;
};

// An octant is centred on its heading and owns its lower edge: 22.4 degrees is still octant 0,
// 22.5 is already 1, and from 337.5 the circle is back in octant 0.
TEST(HwWalk, HeadingsPickTheirOctant) {
  const std::vector<std::pair<double, int>> cases = {
      {0.0, 0},   {22.4, 0},  {22.5, 1},  {67.4, 1},  {67.5, 2},  {112.5, 3}, {157.5, 4},
      {202.5, 5}, {247.5, 6}, {292.5, 7}, {337.4, 7}, {337.5, 0}, {359.9, 0}};
  for (const auto &[deg, octant] : cases) EXPECT_EQ(OctantForHeading(Degrees(deg)), octant) << deg << " degrees";
}

// A cell met twice fails at the insert and a cell left out makes the final count short, so the two
// checks together prove a full walk without repeats.
TEST_F(BareGrid, EveryOctantWalksEveryCellOnceFromTheFarCorner) {
  for (int octant = 0; octant < 8; ++octant) {
    ViewProjection view;
    // An octant spans 65536 / 8 = 8192 heading units, so these multiples are the octants' centres,
    // well away from the edges.
    view.SetHeading(int64_t(octant) * 8192);
    // A fresh state keeps the finished walk of the previous octant, with its done flag set, from
    // ending this one at once.
    gHwFrame.walk = TraversalState{};
    SelectTraversalOctant(view);
    TraversalState &t = gHwFrame.walk;
    ASSERT_EQ(t.octant, octant);
    // A cell needs a grid point on either side, so the last cell lies two below the point count:
    // columns 0 to 5 and rows 0 to 4 here.
    const int32_t xm = gGridWidth - 2, zm = gGridDepth - 2;
    // The far corner of a heading: rows and columns of the eye's back.
    static constexpr int kFirst[8][2] = {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 1}, {0, 1}, {0, 0}};
    EXPECT_EQ(t.cx, kFirst[octant][0] * xm) << octant;
    EXPECT_EQ(t.cz, kFirst[octant][1] * zm) << octant;
    std::set<std::pair<int, int>> seen;
    int lines = 0;
    // Thirty steps are enough for this grid; the guard only stops a walk that never reports its
    // end.
    for (int guard = 0; !t.done && guard < 1000; ++guard) {
      EXPECT_TRUE(seen.insert({t.cx, t.cz}).second) << "octant " << octant << " twice at " << t.cx << "," << t.cz;
      lines += StepCell();
    }
    EXPECT_TRUE(t.done);
    EXPECT_EQ(int(seen.size()), (xm + 1) * (zm + 1)) << octant;
    // For this grid that is 5 lines by rows, 6 by columns and 5 + 4 + 1 = 10 by diagonals.
    // StepCell's results add up to the line count, the line that ends the walk included.
    const int expectedLines = t.kind == kWalkRows ? zm + 1 : t.kind == kWalkColumns ? xm + 1 : xm + zm + 1;
    EXPECT_EQ(lines, expectedLines) << octant;
  }
}

// Starts each walk at step 4, goes three lines in and then drops to step 2. The position after
// backing up must still be a valid cell of the finer level.
TEST_F(BareGrid, StepDownHalvesTheStepAndBacksUpByOctantKind) {
  gGridWidth = 40, gGridDepth = 40;
  struct Case {
    int octant;
    int suppress;  // 2n, or 4n when a diagonal backs up along x
  };
  for (const Case c : {Case{0, 4}, Case{2, 6}, Case{3, 8}, Case{4, 6}, Case{6, 4}, Case{1, 12}, Case{7, 4}, Case{5, 6}}) {
    ViewProjection view;
    view.SetHeading(int64_t(c.octant) * 8192);
    gHwFrame.walk = TraversalState{};
    SelectTraversalOctant(view);
    // Level 2 data for a walk of steps 2: a stand-in map (never read here).
    static TerrainCell map[64 * 64];
    gHoleRenderData.levelCells[0] = map;
    gHoleRenderData.levelCells[1] = map;
    // Step and shift go together as step = 1 << shift, so 4 pairs with 2 here and the halved step
    // 2 with 1 below.
    gHwFrame.walk.step = 4;
    SetLevelGrid(4, 2);
    TraversalState &t = gHwFrame.walk;
    // Walk a few lines in.
    for (int lines = 0; lines < 3 && !t.done;) lines += StepCell();
    const int32_t before[2] = {t.cx, t.cz};
    StepDownLevel();
    BackUpAfterLevelStep();
    EXPECT_EQ(t.step, 2) << c.octant;
    EXPECT_EQ(t.shift, 1) << c.octant;
    EXPECT_EQ(std::abs(t.sx) + std::abs(t.sz), 4) << c.octant;
    EXPECT_EQ(t.suppress, c.suppress) << c.octant << " from " << before[0] << "," << before[1];
    EXPECT_GE(t.cx, 0);
    EXPECT_LE(t.cx, t.xm);
    EXPECT_GE(t.cz, 0);
    EXPECT_LE(t.cz, t.zm);
    // A cell of step 2 starts on an even column and row; an odd position would fall between the
    // cells of that level.
    EXPECT_EQ(t.cx % 2, 0);
    EXPECT_EQ(t.cz % 2, 0);
    gHoleRenderData.levelCells[0] = gHoleRenderData.levelCells[1] = nullptr;
  }
}

// ---- the corner that lies at the eye -------------------------------------------------------------------------

TEST(HwCells, CornersAtTheEyeLieJustOutsideTheBottomCorners) {
  gHwScene.rect = {10, 20, 610, 420};
  // The float copy is ordered left, right, top, bottom, unlike the integer rectangle above it, so
  // the two cannot be filled in the same order.
  gHwScene.rectF[0] = 10, gHwScene.rectF[1] = 610, gHwScene.rectF[2] = 20, gHwScene.rectF[3] = 420;
  gHwScene.depthLo = 0.25f;
  struct Case {
    float x, depth, outX;
  };
  // The x values 10.0 and 10.5 go to opposite sides, so the split lies near the rectangle's left
  // edge value of 10, not at 0 or at the picture's middle. Left gives 10 - 1 = 9, right 610 + 1 =
  // 611.
  for (const Case c : {Case{10.0f, 0.5f, 9.0f}, Case{-300.0f, 0.2f, 9.0f}, Case{10.5f, 0.5f, 611.0f},
                       Case{5000.0f, -3.0f, 611.0f}}) {
    const float p[3] = {c.x, 1.0f, c.depth};
    DROVAK_vertex v{};
    ProjectToVertex(p, v);
    EXPECT_EQ(v.x, c.outX) << c.x;
    EXPECT_EQ(v.y, 421.0f);
    EXPECT_EQ(v.z, 0.25f);
  }
  // Just beyond half a yard the point is projected.
  gHwFrame.focal = 400, gHwFrame.centreX = 300, gHwFrame.centreY = 200, gHwFrame.camHeight = 1.0f;
  // At depth 0.51 the x is 300 + 400 / 0.51, about 1084.3, and is not held inside the rectangle.
  // The point is as high as the camera, so it falls on the centre row, 200.
  const float p[3] = {1.0f, 1.0f, 0.51f};
  DROVAK_vertex v{};
  ProjectToVertex(p, v);
  EXPECT_NEAR(v.x, 300.0f + 400.0f / 0.51f, 0.01f);
  EXPECT_EQ(v.y, 200.0f);
}

// ---- the sample hole through the module ------------------------------------------------------------------------

class Frame : public HwTest {
 protected:
  void SetUp() override {
    HwTest::SetUp();
    // A skip in the base fixture returns only from the base's own SetUp, so it has to be asked for
    // here before anything uses the module.
    if (IsSkipped()) return;
    PLAT_ForceHeadless(true);
    // Time stands at 0 and sleeping returns at once, so frames do not depend on the machine's
    // speed and nothing waits.
    clock_.now = [] { return 0u; };
    clock_.sleep = [](uint32_t) {};
    PLAT_SetTestClock(&clock_);
    // The process id keeps test processes running side by side out of each other's registry
    // folder.
    dir_ = std::filesystem::temp_directory_path() / ("qrl_hwframe_" + std::to_string(PLAT_GetProcessId()));
    OpenSampleHole(dir_);
    // A failed ASSERT leaves only the helper it stands in, so the failure is checked again before
    // the windows are made.
    if (HasFatalFailure()) return;
    colour_ = WINDOW_make(800, 600, 16, GFX_defaultblockflags());
    depth_ = WINDOW_make(800, 600, 16, GFX_defaultblockflags());
    page_.window = colour_, page_.depthWindow = depth_, page_.bounds = gScreenRect;
    // No display here: nothing is presented.
    savedUpdates_ = gScreenUpdatesEnabled;
    gScreenUpdatesEnabled = 0;
    ClearNotBuiltLog();
    // Calls made while loading are dropped, so a test counts only what its own frames send.
    Calls().clear();
  }
  // The hole is closed before the base fixture stops the module, because the base also releases
  // the texture manager. The windows are tested for null since SetUp can end before making them.
  void TearDown() override {
    if (!IsSkipped()) {
      gScreenUpdatesEnabled = savedUpdates_;
      InstallHardwareObjectDrawers();  // the drawers the program runs with
      gNodeArenaLimit = kNodeArenaBytes, gNodeFlushMark = kNodeFlushMark;
      gDepthMarkClear = 0;
      if (colour_) WINDOW_destroy(colour_);
      if (depth_) WINDOW_destroy(depth_);
      CloseSampleHole(dir_);
      // The clock is a member of this fixture, so its address is withdrawn before the fixture is
      // destroyed.
      PLAT_SetTestClock(nullptr);
    }
    HwTest::TearDown();
  }
  // The main view at the first tee turned to a heading.
  ViewProjection &TeeView(double degrees) {
    // The view is the global main view, so changes a test makes through the reference stay in it.
    // The transform is updated last, after heading, focus and base height are set; a test that
    // moves the focus later must update it again.
    float x = 0, y = 0;
    EXPECT_TRUE(render_hole::TeePoint(0, x, y));
    ViewProjection &v = gMainView;
    v.SetViewport(gScreenRect, nullptr, 0, 0);
    v.SetHeading(Degrees(degrees));
    v.focusX = x, v.focusY = y;
    v.baseHeight = TerrainHeightAt(x, y);
    v.UpdateTransform();
    return v;
  }
  // Mode 0 is the main view and also passes 2 as the last argument; other modes pass 0 there.
  void Render(ViewProjection &v, JW_GraphicsWorld *page, JW_GraphicsWorld *back, uint32_t mode = 0) {
    RenderSceneHardware(&v, page, back, gScreenRect, 0, mode, 0, mode == 0 ? 2 : 0);
  }
  // The vertices of every terrain and sky quad the module was given, sorted.
  static std::vector<std::tuple<float, float, float>> DrawnVertices() {
    // Single quads, meshes and triangles all go into one sorted list, so neither the drawing order
    // nor the way quads are grouped affects a comparison.
    std::vector<std::tuple<float, float, float>> out;
    for (const Call &c : Calls())
      if (c.name == "drawquadmesh" || c.name == "drawquad" || c.name == "drawtri")
        for (const DROVAK_vertex &v : c.v) out.emplace_back(v.x, v.y, v.z);
    std::sort(out.begin(), out.end());
    return out;
  }

  PlatTestClock clock_;
  int32_t savedUpdates_ = 0;
  std::filesystem::path dir_;
  WINDOW *colour_ = nullptr, *depth_ = nullptr;
  JW_GraphicsWorld page_{};
};

// The depth of the walk's first cell picks the starting step: 8 at or beyond the far distance, 4
// from the middle one, 2 from the near one, and 1 when it is nearer than all three.
TEST_P(Frame, StartLevelFollowsTheClipDistances) {
  ViewProjection &v = TeeView(180);
  BeginScenePass(&v, gScreenRect, true, 0, 0, 0);
  float x, depth;
  SelectTraversalOctant(v);
  GridCameraPoint(gHwFrame.walk.cx, gHwFrame.walk.cz, x, depth);
  // The first case uses 1 and 2 as its near and middle distances, which must lie below this depth
  // for the three to stay in rising order.
  ASSERT_GT(depth, 10.0f);
  struct Case {
    float nearClip, midClip, farClip;
    int step;
  };
  // The first three cases set one distance exactly equal to the depth, so they also fix that
  // equality counts as reached.
  for (const Case c : {Case{1, 2, depth, 8}, Case{1, depth, depth + 1, 4}, Case{depth, depth + 1, depth + 2, 2},
                       Case{depth + 1, depth + 2, depth + 3, 1}}) {
    v.nearClip = c.nearClip, v.midClip = c.midClip, v.farClip = c.farClip;
    // The walk is selected anew because choosing a level for the previous case changed its step
    // and limits.
    SelectTraversalOctant(v);
    SelectStartLevel(v);
    EXPECT_EQ(gHwFrame.walk.step, c.step) << c.nearClip << " " << c.midClip << " " << c.farClip;
    EXPECT_EQ(gHwFrame.walk.xm % gHwFrame.walk.step, 0);
    RestoreLevelTextures();
  }
}

TEST_P(Frame, AViewOffTheGridDrawsTheSkyOnly) {
  // Far beyond the grid's south edge, looking west: the whole grid lies off
  // the picture's right edge.
  ViewProjection &v = TeeView(90);
  v.focusY = -gGridHalfDepth - 500.0f;
  v.UpdateTransform();
  Render(v, &page_, &page_);
  EXPECT_EQ(gHwFrame.cells, 0u);
  EXPECT_TRUE(gHwFrame.walk.done);
  const auto log = NotBuiltLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), "DrawSceneActors"), 0) << "no actors without terrain";
  // The sky may arrive as single quads or as meshes, so both are counted.
  EXPECT_GT(Count("drawquad") + Count("drawquadmesh"), 0u) << "the sky is drawn";
}

TEST_P(Frame, FrameNoiseRepeatsAndTheIndexIsRestored) {
  ViewProjection &v = TeeView(180);
  std::vector<uint16_t> first;
  // Two unlike starting indexes must give the same picture, so the frame has to set its own noise
  // index and put the caller's back afterwards.
  for (uint8_t before : {200, 3}) {
    gRandomIndex = before;
    Render(v, &page_, &page_);
    EXPECT_EQ(gRandomIndex, before);
    const auto *p = reinterpret_cast<const uint16_t *>(colour_->pixels);
    // The pitch is in bytes and a pixel takes two, hence the halving. The pictures are compared as
    // one truth value, so a mismatch does not print hundreds of thousands of pixels.
    const std::vector<uint16_t> picture(p, p + size_t(colour_->pitch / 2) * colour_->height);
    if (first.empty())
      first = picture;
    else
      EXPECT_EQ(picture == first, true) << "the frame's noise depends on the index it found";
  }
}

TEST_P(Frame, ReadBackMarksTheMainViewOnlyAndNoWorldsDrawTheHoleMap) {
  ViewProjection &v = TeeView(180);
  Render(v, &page_, &page_);
  EXPECT_EQ(Count("readrect") > 0, true);
  const auto *d = reinterpret_cast<const uint16_t *>(depth_->pixels);
  // Row 300, column 400 is the middle of the picture, indexed in sixteen-bit words.
  EXPECT_TRUE(d[300 * (depth_->pitch / 2) + 400] & 0x8000) << "main view: bit 15 set";
  // The depth window is cleared so that marks from the main view cannot pass for the inset's
  // result.
  std::memset(depth_->pixels, 0, size_t(depth_->pitch) * depth_->height);
  Render(v, &page_, &page_, 1);
  EXPECT_FALSE(d[300 * (depth_->pitch / 2) + 400] & 0x8000) << "inset: bit 15 clear";
  EXPECT_NE(d[300 * (depth_->pitch / 2) + 400], 0) << "but its depth was read";

  Calls().clear();
  ClearNotBuiltLog();
  Render(v, nullptr, nullptr);
  EXPECT_EQ(Count("readrect"), 0u);
  const auto log = NotBuiltLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "HoleMapImage::Draw"), log.end());
}

TEST_P(Frame, TheWaterKeyPassRunsOnlyForTheMainViewWithBothWorldsAndWater) {
  ViewProjection &v = TeeView(180);
  // A static can be used in the hook without a capture. The hook runs once per scene pass, so its
  // count is the number of passes.
  static int passes = 0;
  gHwActorHooks.drawSceneActors = [] { ++passes; };
  const float water = gWaterLevel;
  struct Case {
    uint8_t markClear;
    bool back;
    uint32_t mode;
    float waterLevel;
    int expected;
  };
  // Whether the first pass saw water decides the second; this hole's view
  // shows water only when the level puts its cells in sight, so the key
  // pass is counted against what the frame reports.
  for (const Case c : {Case{1, true, 0, water, -1}, Case{1, true, 1, water, 1}, Case{1, false, 0, water, 1},
                       Case{0, true, 0, water, 1}}) {
    gDepthMarkClear = c.markClear;
    passes = 0;
    Render(v, &page_, c.back ? &page_ : nullptr, c.mode);
    // The -1 of the first case means the frame decides: two passes if it drew water, otherwise
    // one.
    const int expected = c.expected >= 0 ? c.expected : (gHwScene.waterDrawn ? 2 : 1);
    EXPECT_EQ(passes, expected) << int(c.markClear) << " " << c.back << " " << c.mode;
  }
  gDepthMarkClear = 0;
}

// A flush in mid-frame may change when nodes are drawn, but not which cells are visited or where
// their vertices fall. Steps of 45 degrees take the check through all eight octants.
TEST_P(Frame, ASmallArenaFlushesMoreButDrawsTheSameTerrain) {
  for (double heading = 0.0; heading < 360.0; heading += 45.0) {
    ViewProjection &v = TeeView(heading);
    Calls().clear();
    Render(v, &page_, &page_);
    const auto full = DrawnVertices();
    // Both counters are copied now because the second render overwrites them.
    const uint32_t flushes = gHwFrame.flushes, cells = gHwFrame.cells;
    // With limit and mark at 16384 bytes the arena fills many times in one frame. Both go back to
    // normal before the next heading's full-size run.
    gNodeArenaLimit = gNodeFlushMark = 16 * 1024;
    Calls().clear();
    Render(v, &page_, &page_);
    EXPECT_GT(gHwFrame.flushes, flushes) << heading;
    EXPECT_EQ(gHwFrame.cells, cells) << heading;
    EXPECT_EQ(DrawnVertices() == full, true) << heading << ": the quads differ";
    gNodeArenaLimit = kNodeArenaBytes, gNodeFlushMark = kNodeFlushMark;
  }
}

// ---- cells on a map of their own --------------------------------------------------------------------------------

class Cells : public Frame {
 protected:
  // Sets up a walk standing on cell 0 of a small map, so a test can fill one cell, write one quad
  // and call EmitCell without walking the hole.
  void SetUp() override {
    Frame::SetUp();
    if (IsSkipped()) return;
    view_ = &TeeView(180);
    BeginScenePass(view_, gScreenRect, true, 0, 0, 0);
    // Tests swap the patch table and count in the global hole data, so the whole structure is
    // copied first.
    saved_ = gHoleRenderData;
    TraversalState &t = gHwFrame.walk;
    t.levelMap = map_, t.rowLength = 4, t.levelCells = 16;
    t.step = 1, t.shift = 0, t.cx = 0, t.cz = 0;
    gHwScene.waterPlane = 0;
    gHwScene.keyPassPending = 0;
    ResetDrawLists();
  }
  void TearDown() override {
    if (!IsSkipped()) {
      // The real hole data returns before the pass ends and the hole is closed, since by then the
      // global may point at a table local to the finished test.
      gHoleRenderData = saved_;
      EndScenePass();
    }
    Frame::TearDown();
  }
  // A fully visible quad of the given size at the write position.
  QuadNode *Quad(float size = 100.0f, float z = 0.3f) {
    // Writes the node at the arena's write position without advancing it. EmitCell works on the
    // node found there, so it must follow with nothing written in between.
    auto *q = static_cast<QuadNode *>(ArenaWritePosition());
    *q = QuadNode{};
    // The corners run from top left to top right, bottom right and bottom left, starting at 300,
    // 300.
    const float xs[4] = {300, 300 + size, 300 + size, 300}, ys[4] = {300, 300, 300 + size, 300 + size};
    for (int i = 0; i < 4; ++i) q->v[i] = DROVAK_vertex{xs[i], ys[i], z, 1.0f, 0, 0, 0, 0};
    return q;
  }
  static int TerrainNodes() {
    int n = 0;
    for (DrawNode *d = gDrawLists.terrain.head; d; d = d->next) ++n;
    return n;
  }
  // Tiles and their shadows share the terrain list, so the handler is what tells them apart.
  static int TileNodes() {
    int n = 0;
    for (DrawNode *d = gDrawLists.terrain.head; d; d = d->next) n += d->handler == DrawTerrainTileNode;
    return n;
  }
  static int ShadowNodes() {
    int n = 0;
    for (DrawNode *d = gDrawLists.terrain.head; d; d = d->next) n += d->handler == DrawShadowTileNode;
    return n;
  }
  ViewProjection *view_ = nullptr;
  TerrainCell map_[16] = {};
  HoleRenderData saved_;
};

// With stripes on, columns 0 and 1 have bit one clear and take the stripe texture, while column 2
// has it set and takes the plain one. With stripes off, column 0 is plain too.
TEST_P(Cells, FairwayStripesFollowBitOneOfTheColumn) {
  struct Case {
    int32_t cx;
    uint8_t stripes;
    int record;
  };
  for (const Case c : {Case{0, 1, kTexStripe}, Case{1, 1, kTexStripe}, Case{2, 1, kTexFairway}, Case{0, 0, kTexFairway}}) {
    // Emptying the lists keeps a bucket filled by an earlier case from satisfying this one.
    ResetDrawLists();
    gHwFrame.stripes = c.stripes;
    gHwFrame.walk.cx = c.cx;
    map_[c.cx] = TerrainCell{0, 0x1F, 0};
    Quad();
    EmitCell();
    EXPECT_NE(gDrawLists.buckets[TerrainSurface(uint32_t(c.record)).textureIndex], nullptr) << c.cx << " " << int(c.stripes);
  }
}

TEST_P(Cells, MirrorWaterOnlyRaisesTheWaterTop) {
  gHwScene.waterPlane = 1;
  map_[0] = TerrainCell{0, 0x5F, 0};
  Quad();
  // 600 is the picture's bottom row. The quad's top edge is at 300, and a smaller y is higher, so
  // the value must become 300.
  gHwScene.waterTopY = 600;
  // An unchanged write position shows that the quad's space was not claimed; the next node may
  // overwrite it.
  const uint32_t write = gDrawLists.write;
  EmitCell();
  EXPECT_EQ(gDrawLists.write, write);
  EXPECT_EQ(TerrainNodes(), 0);
  EXPECT_EQ(std::count_if(std::begin(gDrawLists.buckets), std::end(gDrawLists.buckets), [](auto *b) { return b; }), 0);
  EXPECT_EQ(gHwScene.waterTopY, 300.0f);
}

TEST_P(Cells, PatchCellsTheirKeysSplitsAndDamagedNumbers) {
  // The hole is read through the saved copy because the global's patch table is replaced below.
  const HoleRenderData &hole = saved_;
  ASSERT_GT(hole.maskPairCount, 0u);
  ASSERT_NE(HoleMaskAt(hole.maskTable[0]), nullptr);
  // Entry 1: a sand layer over the ground through pair 0, wholly shadowed;
  // entry 2: a pair the hole does not have.
  uint8_t table[16] = {kTexSand, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, kTexSand, 0, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF};
  gHoleRenderData.patchTable = table;
  // Patch numbers count from 1 at eight bytes an entry, so with two entries patch 3 is past the
  // end and must yield no nodes.
  gHoleRenderData.patchCount = 2;
  struct Case {
    uint16_t patch;
    float size, z;
    uint32_t fovMode;
    int tiles, shadows;
    uint8_t kind;
  };
  // A quad of 30 gives kind 5 with tiles of 16, and one of 100 gives kind 6 with tiles of 64, but
  // only under fovMode 1; under 0 it stays kind 5. Patch 2 is in the table but names mask pair
  // 0x1234, which the hole lacks, so it draws nothing, like patch 3.
  for (const Case c : {Case{1, 30, 0.3f, 1, 1, 1, 5}, Case{1, 100, 0.3f, 1, 1, 1, 6}, Case{1, 100, 0.3f, 0, 1, 1, 5},
                       Case{1, 30, -1.0f, 1, 0, 0, 0}, Case{3, 30, 0.3f, 1, 0, 0, 0}, Case{2, 30, 0.3f, 1, 0, 0, 0}}) {
    ResetDrawLists();
    view_->fovMode = c.fovMode;
    map_[0] = TerrainCell{c.patch, 0x3F, 0};
    QuadNode *q = Quad(c.size, c.z);
    if (c.z < 0) q->v[2].z = gHwScene.depthLo;  // one corner at the band's near end
    EmitCell();
    EXPECT_EQ(TileNodes(), c.tiles) << c.patch << " " << c.size;
    EXPECT_EQ(ShadowNodes(), c.shadows) << c.patch << " " << c.size;
    if (c.tiles == 1) {
      // The cast relies on the tile standing at the head of the list, with its shadow behind it.
      const auto *t = static_cast<const TerrainTileNode *>(gDrawLists.terrain.head);
      EXPECT_EQ(t->kind, c.kind);
      EXPECT_EQ(t->tileSize, c.kind == 6 ? 64 : 16);
      // The shift is done in 32 bits, so only the lowest bit of 0xFF survives, as bit 31. Kind 5
      // gives 0x80000014 and kind 6 gives 0x80000018.
      EXPECT_EQ(t->key, (uint32_t(c.kind) * 4u) | (0xFF000000u << 7));
      // The two heights belong to diagonally opposite corners of cell 0: point 0, and the point
      // one row and one column on. A difference of 0.3 or more selects the other split.
      const float h0 = gHoleRenderData.heightsFloat[0], h2 = gHoleRenderData.heightsFloat[gGridWidth + 1];
      EXPECT_EQ(t->split, std::fabs(h0 - h2) < 0.3f ? 0 : 1);
    }
  }
}

// The parameter is the renderer kind handed to Start, so these tests run for direct colour only.
INSTANTIATE_TEST_SUITE_P(Kinds, Cells, ::testing::Values(4));

// ---- RenderView ----------------------------------------------------------------------------------------------------

struct HookGame : GameModeBase {
  int hooks = 0;
  void RenderHook(ViewProjection *, uint32_t) override { ++hooks; }
};

// An inactive program gets 0 back, with no module call and no hook. When active, the hook runs if
// there is a back world; without one it runs only when gAnimIn3DMode is set.
TEST_P(Frame, RenderViewDrawsNothingWhileInactiveAndRunsTheHookByWorldsAndMode) {
  ViewProjection &v = TeeView(180);
  auto *game = new HookGame;
  gCurrentGame = game;
  const uint8_t flags = 0;
  const int32_t mainView = 0;
  const uint32_t options = 0;
  ClearAppActive();
  EXPECT_EQ(RenderView(&v, &page_, &page_, &gScreenRect, &flags, &mainView, &options, 1), 0);
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(game->hooks, 0);
  SetAppActive();
  struct Case {
    bool back;
    uint8_t in3D;
    int hooks;
  };
  for (const Case c : {Case{false, 0, 0}, Case{false, 1, 1}, Case{true, 0, 1}}) {
    game->hooks = 0;
    gAnimIn3DMode = c.in3D;
    RenderView(&v, &page_, c.back ? &page_ : nullptr, &gScreenRect, &flags, &mainView, &options, 0);
    EXPECT_EQ(game->hooks, c.hooks) << c.back << " " << int(c.in3D);
  }
  gAnimIn3DMode = 0;
  // The global pointer is cleared before the game is deleted, so that it never points at freed
  // memory.
  gCurrentGame = nullptr;
  delete game;
  ClearAppActive();
}

TEST_P(Frame, WaterOverlayOnlyForTheMainViewAndClearedUnderFog) {
  ViewProjection &v = TeeView(180);
  SetAppActive();
  const uint8_t flags = 0;
  const uint32_t options = 0;
  // No side of the marker is 0, so a zero found afterwards must have been written by RenderView.
  const JW_Rect marker = {1, 2, 3, 4};
  struct Case {
    int32_t mode;
    int32_t fog;
    int32_t water;
    bool cleared;
  };
  // The inset leaves the rectangles alone. In the main view fog clears them even with water asked
  // for, and so does a water argument of 0 without fog.
  for (const Case c : {Case{1, 0, 1, false}, Case{0, 1, 1, true}, Case{0, 0, 0, true}}) {
    gWaterOverlayRects[0] = gWaterOverlayRects[1] = marker;
    gFogDensity = c.fog;
    ClearNotBuiltLog();
    RenderView(&v, &page_, &page_, &gScreenRect, &flags, &c.mode, &options, c.water);
    EXPECT_EQ(gWaterOverlayRects[0].left == 0 && gWaterOverlayRects[1].right == 0, c.cleared) << c.mode << c.fog;
    const auto log = NotBuiltLog();
    EXPECT_EQ(std::find(log.begin(), log.end(), "DrawWaterOverlay"), log.end());
  }
  gFogDensity = 0;
  ClearAppActive();
}

// ---- the sky ------------------------------------------------------------------------------------------------------

TEST_P(Frame, SkyScrollsOnceAroundPerTurn) {
  const SkyLayout saved = gSkyLayout;
  gSkyLayout = SkyLayout{};
  gSkyLayout.panoramaWidth = 2400;
  // Twelve images of 200 fill the 2400 columns; the thirteenth start marks the end of the last
  // image.
  for (int i = 0; i <= 12; ++i) gSkyLayout.starts[i] = 200 * i;
  const int32_t anchor = gSkyLayout.starts[std::min<int>(BankSkyAnchor(), 11)];
  // The remainder of a negative number is negative in C++, so the width is added and the remainder
  // taken again: -192 becomes 2208.
  const auto wrap = [](int32_t x) { return ((x % 2400) + 2400) % 2400; };
  struct Case {
    int32_t screen;
    uint32_t heading;
    int32_t x;
  };
  // Half a turn is 1200 of 2400 columns and a quarter is 600. Screens are measured from a width of
  // 640 and shift by half the excess: (1024 - 640) / 2 = 192 and (800 - 640) / 2 = 80.
  for (const Case c : {Case{640, 0, 0}, Case{1024, 0, -192}, Case{640, 32768, 1200}, Case{800, 16384, 600 - 80}}) {
    gScreenWidth = c.screen;
    EXPECT_EQ(SkyScrollOffset(c.heading), wrap(c.x + anchor)) << c.screen << " " << c.heading;
  }
  gScreenWidth = 800;
  gSkyLayout = saved;
}

// Until the window is full the sum is divided by the samples held: 100, then 210 / 2 = 105, then
// 330 / 3 = 110.
TEST(HwSky, RunningAverageWindows) {
  RunningAverageReset(25);
  std::vector<float> got;
  for (float v : {100.0f, 110.0f, 120.0f}) {
    RunningAverageAdd(v);
    got.push_back(RunningAverageValue());
  }
  EXPECT_EQ(got, (std::vector<float>{100.0f, 105.0f, 110.0f}));
  for (int i = 0; i < 25; ++i) RunningAverageAdd(200.0f);
  EXPECT_EQ(RunningAverageValue(), 200.0f) << "the oldest samples dropped out";
  // A request for 45 is held to 30. The samples 0 to 29 add up to 435, and the added 100 pushes
  // out the 0, leaving 535 / 30.
  RunningAverageReset(45);
  for (int i = 0; i < 30; ++i) RunningAverageAdd(float(i));
  RunningAverageAdd(100.0f);
  EXPECT_FLOAT_EQ(RunningAverageValue(), (435.0f - 0.0f + 100.0f) / 30.0f) << "a window of 30";
  // A negative length leaves the average switched off.
  RunningAverageReset(-3);
  EXPECT_FALSE(RunningAverageIsOn());
  RunningAverageDisable();
}

TEST_P(Frame, SkyRowGivenAndComputed) {
  ViewProjection &v = TeeView(180);
  RunningAverageReset(0);
  // With a sky height of 20, for example, the full picture's row is 150 - 60 = 90, and the 400
  // wide one, half the screen, gives 150 - 30 = 120.
  const float s = BankSkyHeight();
  // Given: three sky heights above the row, a share of that in a narrower
  // picture.
  EXPECT_EQ(SkyRow(v, gScreenRect, 1, 150), 150 - int32_t(std::nearbyint(s * 3.0f)));
  EXPECT_EQ(SkyRow(v, {100, 100, 500, 400}, 1, 150), 150 - int32_t(std::nearbyint(400.0f * s / 800.0f * 3.0f)));
  // Computed: the row of the sky height's camera point; a longer focal
  // leaves it where it was.
  const int32_t row = SkyRow(v, gScreenRect, 0, 0);
  v.focal *= 2.0f;
  // One row of difference is allowed for rounding.
  EXPECT_NEAR(SkyRow(v, gScreenRect, 0, 0), row, 1);
}

TEST_P(Frame, WaterBandsWriteTheirDepthAndAnEmptyPanoramaEnds) {
  gDepthMarkClear = 1;
  EXPECT_EQ(SkyWaterDepthWord(true), 0xFFFF);
  EXPECT_EQ(SkyWaterDepthWord(false), 0x7FFF);
  gDepthMarkClear = 0;
  EXPECT_EQ(SkyWaterDepthWord(true) & 0x8000, 0x8000) << "a full-width band stays in the main view's half";
  EXPECT_EQ(SkyWaterDepthWord(false) & 0x8000, 0) << "an inset's band stays in the inset's half";
  // Twelve slots of no width: the row of images and bands ends.
  Brush saved[12];
  // Each image is saved before its width is set to zero; the order within the statement matters.
  for (int i = 0; i < 12; ++i) saved[i] = gHorizonImages[i], gHorizonImages[i].width = 0;
  const SkyLayout layout = gSkyLayout;
  gSkyLayout = SkyLayout{};
  ViewProjection &v = TeeView(180);
  // An image of no width never moves the drawing position on, so a loop that waits for the right
  // edge would not end. Returning from both calls is the whole check.
  DrawSkyHardware(&v, nullptr, 0.5f, gScreenRect, 1, 100);
  const JW_Rect narrow = {100, 100, 500, 400};
  DrawSkyHardware(&v, nullptr, 0.5f, narrow, 1, 150);
  for (int i = 0; i < 12; ++i) gHorizonImages[i] = saved[i];
  gSkyLayout = layout;
  SUCCEED();
}

INSTANTIATE_TEST_SUITE_P(Kinds, Frame, ::testing::Values(4));

}  // namespace
