// The software scene's frame: the set-up, the far-to-near walk with its
// levels of detail, the horizon estimate, the water horizon and the flushes.
#include "scene/software/sw_scene.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "course/course_grid.h"
#include "course/holes/hole_files.h"
#include "course/terrain.h"
#include "game/flow/golf_player.h"
#include "gfx/cora/window.h"
#include "scene/hardware/hw_frame.h"
#include "scene/hardware/hw_scene.h"
#include "scene/grid_walk.h"
#include "scene/hole_render_data.h"
#include "scene/scenery/scenery_layers.h"
#include "scene/sky.h"
#include "scene/software/sw_cells.h"
#include "scene/software/sw_objects.h"
#include "scene/view.h"
#include "sys/jw/jw_mem.h"
#include "sys/pending.h"
#include "sys/util/rand.h"

// Byte sizes and flush thresholds that AllocSoftwareSceneBuffers reads; a change takes effect only
// at the next allocation.
SwBufferSizes gSwBufferSizes = kSwDefaultBufferSizes;
SwFrameStats gSwFrameStats;
SwScene gSwScene;
// Outlives the frame: when a frame takes no horizon sample, DrawSky falls back on this last row.
// AllocSoftwareSceneBuffers seeds it with a quarter of the screen height.
int32_t gSwHorizonRow = 0;

namespace {

constexpr int32_t kOne = 65536;
// Points at this depth or nearer are not divided by their depth; SwProjectPoint and
// CellCornersFloat place them just outside the screen instead.
constexpr int32_t kHalf = 32768;
constexpr int32_t kFarMargin = 150732;  // 2.3 yards past the view distance
// No depth is smaller than this, so once SwitchDistance returns it EndLine finds no line near
// enough to refine.
constexpr int32_t kNoDistance = INT32_MIN;

// The grid camera tables: {x, depth} per column and per row, one extra each.
int32_t *gColumnTable = nullptr;
int32_t *gRowTable = nullptr;
int32_t gColumnCount = 0, gRowCount = 0;  // entries the tables hold
int32_t gDepthExtent = 0;                 // of one step-1 cell

SwScene &S() { return gSwScene; }


// Cuts toward zero and saturates at the int32 range; RoundToFixed goes to the nearest value
// instead, so the two can differ by one unit for the same input.
int32_t ToFixed(float v) {
  const double f = double(v) * 65536.0;
  return int32_t(std::clamp(f, double(INT32_MIN), double(INT32_MAX)));
}
int32_t RoundToFixed(float v) {
  const double f = std::nearbyint(double(v) * 65536.0);
  return int32_t(std::clamp(f, double(INT32_MIN), double(INT32_MAX)));
}

// A 16.16 product rounded half up, kept 16.16.
int64_t Mul16(int64_t a, int64_t b) { return (a * b + 0x8000) >> 16; }

// Points close to the eye project far beyond 16 bits. Saturating keeps them on their own side of
// the picture, where a plain cast could wrap them to the other side and mislead AllLeft and
// AllRight.
int16_t ClampI16(int64_t v) { return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

// ---- the walk ----------------------------------------------------------------------------------------

// The first object line of the coarse line through cell (c, r): the
// farthest line its step x step block touches.
int32_t LineStartIndex(int32_t c, int32_t r) {
  // At step 4, k is 3 and the cells tested are c, c + 3 by r, r + 3; at step 1 all four are the
  // same cell.
  const int32_t k = S().step - 1;
  return std::min({SwLineIndex(S().octant, c, r), SwLineIndex(S().octant, c + k, r), SwLineIndex(S().octant, c, r + k),
                   SwLineIndex(S().octant, c + k, r + k)});
}

// The largest cell indices a block may start at, so that its far corner still has a height. For a
// grid 100 wide, step 1 gives 98; step 4 gives 95 & ~3 = 92, whose far corner is column 96. Rows
// stop one whole block earlier at the coarse steps: 92 - 4 = 88. Grids too small for a block give
// 0.
void Limits(int32_t step, int32_t &xm, int32_t &zm) {
  const int32_t mask = ~(step - 1);
  if (step == 1) {
    xm = gGridWidth - 2, zm = gGridDepth - 2;
  } else {
    xm = (gGridWidth - step - 1) & mask;
    zm = ((gGridDepth - step - 1) & mask) - step;
  }
  xm = std::max(xm, 0), zm = std::max(zm, 0);
}

void StartWalk() { StartGridWalk(S()); }

// Moves to the next cell; true when that began a new line.
bool NextCell() {
  SwScene &t = S();
  bool left = false;
  const bool newLine = StepGridWalk(t, left, [] {});
  // The flag is only raised here. SetUpView clears it for a new pass, and MoveBack when finer
  // lines still have to be walked after the coarse walk left the grid.
  if (left) t.finished = true;
  return newLine;
}

void ToLineEnd() { JumpToGridLineEnd(S()); }

void MoveLineStart() { MarkGridLineStart(S()); }

// ---- projection -------------------------------------------------------------------------------------

void CellCorners(int32_t c, int32_t r, SwPoint out[4], int32_t &depth0) {
  const int32_t s = S().step;
  // Corner order is (c, r), (c + s, r), (c, r + s), (c + s, r + s), so points 0-2 and points 1-3
  // are the two triangles of the cell. depth0 belongs to the first corner alone.
  const int32_t cs[4] = {c, c + s, c, c + s}, rs[4] = {r, r, r + s, r + s};
  for (int i = 0; i < 4; ++i) {
    int32_t x, d;
    SwGridPoint(cs[i], rs[i], x, d);
    if (i == 0) depth0 = d;
    out[i] = SwProjectPoint(x, d, SwGridHeight(cs[i], rs[i]));
  }
}

// The start search's form: in double precision from the same tables.
void CellCornersFloat(int32_t c, int32_t r, double xs[4]) {
  const SwScene &f = S();
  const int32_t s = f.step;
  const int32_t cs[4] = {c, c + s, c, c + s}, rs[4] = {r, r, r + s, r + s};
  for (int i = 0; i < 4; ++i) {
    int32_t x, d;
    SwGridPoint(cs[i], rs[i], x, d);
    const double depth = double(d) / 65536.0;
    // The same near rule as SwProjectPoint: a point too close to divide goes left or right by the
    // sign of its camera x. Heights play no part in this search, so only x is worked out.
    if (depth <= 0.5) {
      xs[i] = x >= 1 ? double(gScreenWidth + 1) : -1.0;
      continue;
    }
    xs[i] = double(f.centreX) + double(x) / 65536.0 * (double(f.focal) / 65536.0) / depth;
  }
}
bool FloatAllLeft(const double xs[4]) {
  for (int i = 0; i < 4; ++i)
    if (xs[i] >= S().rect.left) return false;
  return true;
}
bool FloatAllRight(const double xs[4]) {
  for (int i = 0; i < 4; ++i)
    if (xs[i] < S().rect.right) return false;
  return true;
}

// The left edge is inside and the right edge outside: with a rectangle from 0 to 640, x = 0 is not
// left of it but x = 640 is right of it. All four corners must agree, because a cell with corners
// on both sides crosses the picture.
bool AllLeft(const SwPoint p[4]) {
  for (int i = 0; i < 4; ++i)
    if (p[i].x >= S().rect.left) return false;
  return true;
}
bool AllRight(const SwPoint p[4]) {
  for (int i = 0; i < 4; ++i)
    if (p[i].x < S().rect.right) return false;
  return true;
}
bool AllBelow(const SwPoint p[4]) {
  for (int i = 0; i < 4; ++i)
    if (p[i].y < S().rect.bottom) return false;
  return true;
}
// The fillers draw nothing for points on one row, so SwScanTerrain emits no entry for such a cell,
// though the cell still counts as visible and keeps the walk going.
bool OneRow(const SwPoint p[4]) { return p[0].y == p[1].y && p[1].y == p[2].y && p[2].y == p[3].y; }

// ---- levels of detail ---------------------------------------------------------------------------------

int32_t SwitchDistance() { return S().switchIndex < 3 ? S().switchDistances[S().switchIndex] : kNoDistance; }

// Step 1 uses the cell map itself, which RenderSceneSoftware has already checked; steps 2, 4 and 8
// are entries 0, 1 and 2 of the reduced maps.
bool HasLevel(int32_t step) {
  return step == 1 || gHoleRenderData.levelCells[step == 8 ? 2 : step == 4 ? 1 : 0] != nullptr;
}

// Step, limits, cell map, textures and depth extent have to change together, since the walk and
// the emitters both depend on them. The emitters are not touched here; RefineLevel follows up with
// LevelEmitters.
void UseLevel(int32_t step) {
  SwScene &t = S();
  t.step = step;
  t.shift = step == 8 ? 3 : step == 4 ? 2 : step == 2 ? 1 : 0;
  Limits(step, t.xm, t.zm);
  SwSetCellLevel(step);
  ApplyLevelTextures(step);
  gSwCellScan.depthExtent = int32_t(std::clamp<int64_t>(int64_t(gDepthExtent) * step, INT32_MIN, INT32_MAX));
  // Steps 1 and 2 override the minimum SetUpView took from the view, which is why SetUpView stores
  // its value before it calls ChooseStartLevel.
  if (step < 3) t.minObjectHeight = 1;
}

// The emitters of the four records a refinement swaps.
void LevelEmitters(int32_t step) {
  auto &e = gSwCellEmitters;
  const auto own = [](int record) { return gTerrainTextures[record].textured ? SwEmitTexturedCell : SwEmitPlainCell; };
  static constexpr int kReduced[3][2] = {{kTexSand, kTexSandReduced}, {kTexTee, kTexTeeReduced},
                                         {kTexGreen, kTexGreenReduced}};
  if (step >= 4) {
    e[kTexStripe] = SwEmitTexturedCell;
  } else if (step == 2) {
    e[kTexStripe] = gTerrainTextures[kTexStripeHalf].textured ? SwEmitTexturedCell : SwEmitPlainCell;
  }
  for (const auto &[record, reduced] : kReduced) {
    // At step 1 a record goes back to the emitter its own texture calls for. At coarser steps it
    // turns textured only if its reduced image exists; otherwise the emitter already installed
    // stays.
    if (step == 1)
      e[record] = own(record);
    else if (gTerrainTextures[reduced].image != nullptr)
      e[record] = SwEmitTexturedCell;
  }
}

// Walks at step 1 just to get the depth of the first cell, picks the level from that depth, then
// starts the walk again because the limits depend on the step.
void ChooseStartLevel() {
  SwScene &t = S();
  t.step = 1;
  Limits(1, t.xm, t.zm);
  StartWalk();
  int32_t x, depth;
  SwGridPoint(t.cx, t.cz, x, depth);
  const int32_t step =
      ChooseGridStartStep(depth, t.nearDistance, t.midDistance, t.farDistance, kNoDistance, t.switchDistances);
  t.switchIndex = 0;
  gSwFrameStats.startStep = step;
  UseLevel(step);
  StartWalk();
}

void RefineLevel() {
  SwScene &t = S();
  // The walk increments are in cells and scale with the step: -8 becomes -4. EndLine never refines
  // at step 1, so an increment of -1, which the shift would leave at -1, does not get here.
  t.sx >>= 1, t.sz >>= 1, t.ax >>= 1, t.az >>= 1;
  int32_t step = t.step >> 1;
  ++t.switchIndex;
  // Index 3 is past the last switch distance, so SwitchDistance reports none and refinement ends.
  if (step == 1) t.switchIndex = 3;
  // A missing finer map: straight on to the cell map.
  if (!HasLevel(step)) {
    step = 1;
    t.switchIndex = 3;
    // Jumping straight to step 1 can leave halved increments of 2 or 4, so they are cut to their
    // sign: from step 8, 8 is halved to 4 and then becomes 1.
    const auto unit = [](int32_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; };
    t.sx = unit(t.sx), t.sz = unit(t.sz), t.ax = unit(t.ax), t.az = unit(t.az);
  }
  UseLevel(step);
  LevelEmitters(step);
  // An edge is either 0 or the far limit of the old level. Zero holds at every level, but the far
  // limit moves: a grid 100 wide ends at 88 for step 8 and at 92 for step 4.
  const auto moveEdge = [](int32_t &v, int32_t limit) {
    if (v != 0) v = limit;
  };
  if (t.kind == kWalkRows) {
    moveEdge(t.ex, t.xm), moveEdge(t.lx, t.xm);
  } else if (t.kind == kWalkColumns) {
    moveEdge(t.ez, t.zm), moveEdge(t.lz, t.zm);
  } else {
    moveEdge(t.ex, t.xm), moveEdge(t.ez, t.zm), moveEdge(t.px, t.xm), moveEdge(t.pz, t.zm);
  }
  ++gSwFrameStats.refinements;
}

// The finer lines repaint the last coarse ones: back by k finer line steps.
void MoveBack() {
  // Runs after RefineLevel, so the increments are already the finer ones.
  SwScene &t = S();
  const int32_t n = t.backUp;
  if (t.kind == kWalkRows) {
    t.cz -= n * t.sz;
  } else if (t.kind == kWalkColumns) {
    t.cx -= n * t.sx;
  } else {
    // A diagonal walk backs up along z first. If that leaves the grid, the move is undone and made
    // along x instead; the line's start moves with the cell both times.
    const int32_t oldZ = t.cz;
    t.cz -= n * t.az, t.lz -= n * t.az;
    if (t.cz < 0 || t.cz > t.zm) {
      t.cz = oldZ, t.lz += n * t.az;
      t.cx -= n * t.ax, t.lx -= n * t.ax;
    }
  }
  t.cx = std::clamp(t.cx, 0, t.xm), t.lx = std::clamp(t.lx, 0, t.xm);
  t.cz = std::clamp(t.cz, 0, t.zm), t.lz = std::clamp(t.lz, 0, t.zm);
  // The coarse walk may have just run off the grid, but the finer lines stepped back to are still
  // to be drawn.
  t.finished = false;
}

// ---- the sky, the horizon and the flushes ----------------------------------------------------------

void Track(int32_t y) {
  // Mode 2 averages the samples; the other modes keep the smallest y, which is the highest point
  // on the screen.
  SwScene &t = S();
  if (HoleHorizonMode() == 2) {
    t.horizonSum += y;
    ++t.horizonCount;
  } else {
    t.horizonMinimum = std::min(t.horizonMinimum, y);
  }
}

// Paints at most once per pass, straight to the page, so it has to run before any queued terrain
// does. The row comes from the samples: two at 200 and 203 give 403 / 2 = 201 in mode 2. With no
// samples (count 0, or the minimum still at its starting 5000) the previous row is used.
void DrawSky() {
  SwScene &t = S();
  if (t.skyDrawn) return;
  int32_t row = gSwHorizonRow;
  if (HoleHorizonMode() == 2) {
    if (t.horizonCount != 0) row = t.horizonSum / t.horizonCount;
  } else if (t.horizonMinimum != 5000) {
    row = t.horizonMinimum;
  }
  gSwHorizonRow = row;
  gSwFrameStats.horizonRow = row;
  JW_GraphicsWorld *depth = t.skyMode == 2 ? t.back : nullptr;
  // A hole with scenery draws its rings, upper band and sky around the
  // horizon; the ground bands come back through SwEmitGroundQuad.
  if (HoleHasScenery())
    DrawSceneryLayersFogged(t.view, t.page, depth, t.rect, row, 0, row);
  else
    DrawSkySoftware(t.view, t.page, depth, t.rect, 1, row);
  t.skyDrawn = true;
  gSwFrameStats.skyDrawn = true;
}

// The larger of the two quad kinds plus one overlay record, rounded up to a multiple of 8: a sum
// of 61 becomes 64.
constexpr uint32_t kCellMainBytes =
    uint32_t((std::max(sizeof(SwTerrainQuad), sizeof(SwCompositeQuad)) + sizeof(SwOverlayRecord) + 7) & ~size_t(7));
constexpr uint32_t kCellDepthBytes =
    uint32_t((std::max(sizeof(SwDepthQuad), sizeof(SwDepthCompositeQuad)) + 7) & ~size_t(7));

bool Room(const SwDrawList &list, uint32_t bytes) {
  // The test of used against capacity comes first because the subtraction is unsigned and would
  // wrap to a huge room if used were larger.
  return list.begin != nullptr && list.used <= list.capacity && bytes <= list.capacity - list.used;
}

// Room for the worst one cell writes, made by a flush when short.
void EnsureCellRoom() {
  // SwScanTerrain calls this before it takes corner slots, never between taking and emitting them,
  // because a flush empties the lists.
  if (Room(gSwMainList, kCellMainBytes) && (S().back == nullptr || Room(gSwDepthList, kCellDepthBytes))) return;
  SwFlushScene();
}

bool AnyBufferFull() {
  return SwListFull(gSwMainList) || (S().back && SwListFull(gSwDepthList)) || SwObjectBuffersFull();
}

// ---- the set-up -----------------------------------------------------------------------------------

void BuildCameraTables(const ViewProjection &view) {
  // World to camera is affine, so a grid point's camera x and depth are a column part plus a row
  // part. Three grid corners give the per-cell increments; the column table carries the origin and
  // the row table offsets only, so the origin is added once. Integer division drops less than one
  // fixed-point unit per cell, so column 100 is off by less than 100/65536.
  const int32_t w = gGridWidth, h = gGridDepth;
  if (w <= 0 || h <= 0) return;
  Vec3 world[3], cam[3];
  CellToWorld(0, 0, world[0]);
  CellToWorld(w, 0, world[1]);
  CellToWorld(0, h, world[2]);
  for (int i = 0; i < 3; ++i) ViewWorldToCamera(&view, world[i], cam[i]);
  const int32_t x0 = ToFixed(cam[0].x), d0 = ToFixed(cam[0].z);
  const int32_t colX = int32_t((int64_t(ToFixed(cam[1].x)) - x0) / w), colD = int32_t((int64_t(ToFixed(cam[1].z)) - d0) / w);
  const int32_t rowX = int32_t((int64_t(ToFixed(cam[2].x)) - x0) / h), rowD = int32_t((int64_t(ToFixed(cam[2].z)) - d0) / h);
  for (int32_t i = 0; i < gColumnCount; ++i) {
    gColumnTable[2 * i] = int32_t(x0 + int64_t(i) * colX);
    gColumnTable[2 * i + 1] = int32_t(d0 + int64_t(i) * colD);
  }
  for (int32_t j = 0; j < gRowCount; ++j) {
    gRowTable[2 * j] = int32_t(int64_t(j) * rowX);
    gRowTable[2 * j + 1] = int32_t(int64_t(j) * rowD);
  }
  // Half the camera-space move from one grid point to its diagonal neighbour, that is, the offset
  // from a cell's corner to its centre.
  S().halfDiagX = (colX + rowX) >> 1;
  S().halfDiagDepth = (colD + rowD) >> 1;
}

void ChooseWaterHorizon() {
  SwCellScan &c = gSwCellScan;
  c.waterInForce = false;
  c.waterArmed = false;
  // The bottom of the rectangle stands for "no water line found"; EndLine reacts only once the
  // line has moved above it.
  c.waterLine = S().rect.bottom;
  if (!gHoleShadedWater || !gTerrainTextures[kTexWater].notDrawn) return;
  for (const auto &pair : gHoleSurfaceColours)
    if (SurfaceIsWater(pair[0])) {
      c.waterArmed = true;
      return;
    }
}

// Finds the first cell of the grid that lies across the rectangle; false
// when none does.
bool FindStart() {
  // A cell left of the picture is passed singly, since later cells on its line may come into view;
  // a cell to the right ends its line. On success the line start is marked at the found cell, so
  // later lines need not repeat the search.
  SwScene &t = S();
  double xs[4];
  while (!t.finished) {
    CellCornersFloat(t.cx, t.cz, xs);
    if (!FloatAllLeft(xs) && !FloatAllRight(xs)) break;
    if (FloatAllRight(xs)) {
      // Everything further along the line lies right of the picture too.
      ToLineEnd();
      NextCell();
    } else {
      NextCell();
    }
  }
  if (t.finished) return false;
  MoveLineStart();
  return true;
}

// Runs once per pass, so again after a water restart. It reads rect, back and skyMode from the
// scene, which RenderSceneSoftware must have stored first.
void SetUpView(ViewProjection *view, const JW_Rect &rect, uint32_t mode, uint32_t options) {
  SwScene &t = S();
  const uint32_t horizon = HoleHorizonMode();
  t.finished = false;
  t.farRegion = true, t.firstLine = true;
  // Horizon mode 0 neither measures nor paints a sky: skyDrawn starts true, so DrawSky returns at
  // once.
  t.measureStarts = t.measureEnds = horizon != 0;
  t.skyDrawn = horizon == 0;
  t.horizonMinimum = 5000, t.horizonSum = 0, t.horizonCount = 0;
  t.nearSet = false;
  t.focal = ToFixed(view->focal);
  t.eyeHeight = ToFixed(view->eyeAbsHeight);
  t.viewDistance = ToFixed(view->distance);
  float target = view->baseHeight;
  if (gCurrentPlayer) {
    const Vec3 p = gCurrentPlayer->record.position;
    const float dx = view->focusX - p.x, dy = view->focusY - p.y, dh = view->baseHeight - p.z;
    // The height to which SwGridHeight cuts nearer ground is raised by 1.5 when the view's focus
    // is more than 2 units from the player.
    if (std::sqrt(dx * dx + dy * dy + dh * dh) > 2.0f) target += 1.5f;
  }
  t.targetHeight = ToFixed(target);
  t.nearDistance = RoundToFixed(view->nearClip);
  t.midDistance = RoundToFixed(view->midClip);
  t.farDistance = RoundToFixed(view->farClip);
  t.textureDistance = RoundToFixed(view->detailDistance);
  t.minObjectHeight = int32_t(view->fovValid);
  t.quarterHeight = (rect.bottom - rect.top) / 4;
  t.viewBit = mode == 0 ? 0x8000 : 0;
  gSwCellScan.viewBit = t.viewBit;
  gSwCellScan.stripes = BankStripesOn();
  gSwCellScan.markWater = t.back != nullptr && t.skyMode == 2 && mode == 0;
  SwResetObjectBuffers();
  BuildCameraTables(*view);
  if (gCurrentPlayer) {
    const Vec3 p = gCurrentPlayer->record.position;
    // Columns run against world x and rows along world y: with a half width of 50, x = 10 lands in
    // column 40.
    t.playerCell[0] = int32_t(gGridHalfWidth - p.x), t.playerCell[1] = int32_t(p.y + gGridHalfDepth);
  } else {
    // Far outside any grid, and halved so that small differences taken from it do not overflow.
    t.playerCell[0] = t.playerCell[1] = INT32_MIN / 2;
  }
  t.octant = SwOctantForHeading(view->heading);
  gSwFrameStats.octant = t.octant;
  t.step = 1, t.shift = 0;
  Limits(1, t.xm, t.zm);
  SwMarkSpriteLines(options);
  // The view's centre is relative to the rectangle; adding its corner gives page pixels. FindStart
  // already projects with centreX, so this has to come before it.
  t.centreX = int32_t(view->centerXf + float(rect.left));
  t.centreY = int32_t(view->centerYf + float(rect.top));
  {
    int32_t x, d[4];
    SwGridPoint(0, 0, x, d[0]);
    SwGridPoint(1, 0, x, d[1]);
    SwGridPoint(0, 1, x, d[2]);
    SwGridPoint(1, 1, x, d[3]);
    // How much deeper than its first corner a cell can reach: corner depths of 10, 13, 8 and 11
    // give 3. UseLevel multiplies it by the step, so it must be known before ChooseStartLevel.
    gDepthExtent = std::max({d[0], d[1], d[2], d[3]}) - d[0];
  }
  view->pinX = view->pinTopY = -2048;
  view->pinDepth = 0;
  ChooseStartLevel();
  // Taken at the walk's first cell, before FindStart moves on, and after ChooseStartLevel because
  // the line index depends on the step.
  t.nextObjectLine = t.nextMarkLine = LineStartIndex(t.cx, t.cz);
  if (!FindStart()) {
    gSwFrameStats.nothingInView = true;
    return;
  }
  int32_t x, depth;
  SwGridPoint(t.cx, t.cz, x, depth);
  if (depth < t.textureDistance) {
    // The start is already within texture range, so the near emitters serve the whole pass and the
    // distance is pushed far behind the eye.
    t.textureDistance = -1024 * kOne;
    t.nearSet = true;
    SwUseNearEmitters();
  } else {
    SwUseFarEmitters();
  }
}

// The end of a line whose cells were visible: objects and sprites, or a
// finer level. True when the frame must restart for the water horizon.
bool EndLine(int32_t firstDepth, int32_t lastDepth, int32_t &retries) {
  SwScene &t = S();
  const int32_t sw = SwitchDistance();
  // Either end of the line coming nearer than the switch distance is enough to refine. The first
  // line and step 1 are exempt.
  const bool stay = t.firstLine || t.step == 1 || (firstDepth >= sw && lastDepth >= sw);
  if (stay) {
    SwEmitLineObjects();
    // nextMarkLine stops lines from being emitted twice after a move back. A step 4 line at 40
    // emits 40 to 43 and sets it to 44; a step 2 line at 42 then ends at 44 and adds nothing, and
    // the next emits 44 and 45.
    const int32_t from = std::max(t.linePosition, t.nextMarkLine), to = t.linePosition + t.step;
    if (to > from) SwEmitLineSprites(from, to - from);
    t.nextMarkLine = std::max(t.nextMarkLine, to);
  } else {
    RefineLevel();
    MoveBack();
  }
  if (!t.nearSet && (firstDepth < t.textureDistance || lastDepth < t.textureDistance)) {
    t.nearSet = true;
    SwUseNearEmitters();
    // Installing the near set comes first, then the current level's own choices are laid over it.
    LevelEmitters(t.step);
  }
  const int64_t far = int64_t(t.viewDistance) + kFarMargin;
  // From here on SwGridHeight may cut tall ground, and a line wholly left of or below the picture
  // ends the scan instead of being passed over.
  if (firstDepth <= far || lastDepth <= far) t.farRegion = false;
  t.firstLine = false;
  ++gSwFrameStats.lines;
  SwCellScan &water = gSwCellScan;
  // The count drops only on lines where all the other conditions hold, so starting from 10 the
  // tenth such line asks for the restart.
  if (water.waterArmed && !water.waterInForce && HoleHorizonMode() != 0 && water.waterLine < t.rect.bottom &&
      --retries <= 0) {
    water.waterInForce = true;
    return true;
  }
  // Once lines have run past both sides of the picture, no more horizon samples are taken and the
  // row is final.
  if (!t.skyDrawn && !t.measureStarts && !t.measureEnds) DrawSky();
  if (AnyBufferFull()) SwFlushScene();
  return false;
}

}  // namespace

// ---- buffers ---------------------------------------------------------------------------------------

int16_t AllocSoftwareSceneBuffers() {
  // Freeing first makes repeated calls possible, for instance after the grid or gSwBufferSizes has
  // changed.
  FreeSoftwareSceneBuffers();
  for (JW_Handle block : gOctantBlocks)
    if (block == 0) {
      if (const int error = BuildCourseGrid(); error != 0) return int16_t(error);
      break;
    }
  if (SwAllocDrawLists() != 0) return 2;
  const SwBufferSizes &z = gSwBufferSizes;
  // The configured sizes can only shrink what SwAllocDrawLists provided, and the flush limit never
  // exceeds the capacity.
  const auto fit = [](SwDrawList &list, uint32_t bytes, uint32_t flush) {
    list.capacity = std::min(list.capacity, bytes);
    list.flushLimit = std::min(flush, list.capacity);
  };
  fit(gSwMainList, z.mainList, z.mainFlush);
  fit(gSwDepthList, z.depthList, z.depthFlush);
  const int32_t w = std::max(gGridWidth, 0), h = std::max(gGridDepth, 0);
  gSwObjects.records = static_cast<SwObjectRecord *>(JW_MemTryAllocPtr(std::max(z.objects, 1u), 0));
  gSwDepthObjects.records = static_cast<SwDepthObjectRecord *>(JW_MemTryAllocPtr(std::max(z.depthObjects, 1u), 0));
  gColumnTable = static_cast<int32_t *>(JW_MemTryAllocPtr(uint32_t(w + 1) * 8, 0));
  gRowTable = static_cast<int32_t *>(JW_MemTryAllocPtr(uint32_t(h + 1) * 8, 0));
  gSwLineMarks = static_cast<uint8_t *>(JW_MemTryAllocPtr(uint32_t(w + h + 1), 0));
  // All or nothing: one failed allocation releases the rest and returns 2.
  if (!gSwObjects.records || !gSwDepthObjects.records || !gColumnTable || !gRowTable || !gSwLineMarks) {
    FreeSoftwareSceneBuffers();
    return 2;
  }
  // The sizes are in bytes; capacities and limits count whole records, rounded down.
  gSwObjects.capacity = z.objects / uint32_t(sizeof(SwObjectRecord));
  gSwObjects.flushLimit = std::min(z.objectsFlush / uint32_t(sizeof(SwObjectRecord)), gSwObjects.capacity);
  gSwDepthObjects.capacity = z.depthObjects / uint32_t(sizeof(SwDepthObjectRecord));
  gSwDepthObjects.flushLimit =
      std::min(z.depthObjectsFlush / uint32_t(sizeof(SwDepthObjectRecord)), gSwDepthObjects.capacity);
  gColumnCount = w + 1, gRowCount = h + 1;
  gSwLineMarkCount = uint32_t(w + h);
  gSwHorizonRow = gScreenHeight / 4;
  return 0;
}

void FreeSoftwareSceneBuffers() {
  SwFreeDrawLists();
  for (void *p : {static_cast<void *>(gSwObjects.records), static_cast<void *>(gSwDepthObjects.records),
                  static_cast<void *>(gColumnTable), static_cast<void *>(gRowTable), static_cast<void *>(gSwLineMarks)})
    if (p) JW_MemFreePtr(p);
  // Clearing pointers and counts makes a second call harmless, and RenderSceneSoftware returns
  // early while the column table is null.
  gSwObjects = {};
  gSwDepthObjects = {};
  gColumnTable = gRowTable = nullptr;
  gSwLineMarks = nullptr;
  gColumnCount = gRowCount = 0;
  gSwLineMarkCount = 0;
}

// ---- projection -------------------------------------------------------------------------------------

int32_t SwOctantForHeading(uint32_t heading) {
  // The 16-bit heading is a full circle; the added 22.5 degrees centres each octant on its
  // direction. 0x2000 is 45 degrees, giving 67.5 / 45 = octant 1; 0xFFFF wraps round to octant 0.
  float deg = float(heading & 0xFFFF) * 360.0f / 65536.0f + 22.5f;
  while (deg >= 360.0f) deg -= 360.0f;
  while (deg < 0.0f) deg += 360.0f;
  return std::clamp(int32_t(deg / 45.0f), 0, 7);
}

int32_t SwLineIndex(int32_t octant, int32_t c, int32_t r) { return GridLineIndex(octant, c, r); }

void SwGridPoint(int32_t c, int32_t r, int32_t &x, int32_t &depth) {
  if (gColumnCount <= 0 || gRowCount <= 0) {
    x = depth = 0;
    return;
  }
  c = std::clamp(c, 0, gColumnCount - 1), r = std::clamp(r, 0, gRowCount - 1);
  x = int32_t(int64_t(gColumnTable[2 * c]) + gRowTable[2 * r]);
  depth = int32_t(int64_t(gColumnTable[2 * c + 1]) + gRowTable[2 * r + 1]);
}

int32_t SwGridHeight(int32_t c, int32_t r) {
  const int32_t *h = gHoleRenderData.heightsFixed;
  if (h == nullptr || gGridWidth <= 0 || gGridDepth <= 0) return 0;
  // Heights have one column and row fewer than the camera tables, so the limits here are one lower
  // than in SwGridPoint, and a point past the edge repeats the last height.
  c = std::clamp(c, 0, gGridWidth - 1), r = std::clamp(r, 0, gGridDepth - 1);
  int32_t height = h[size_t(r) * size_t(gGridWidth) + size_t(c)];
  const SwScene &t = S();
  // Ground above the target height and nearer than the view distance is lowered so that it does
  // not hide what the view looks at.
  if (!t.farRegion && height > t.targetHeight) {
    int32_t x, d;
    SwGridPoint(c, r, x, d);
    if (d < t.viewDistance) height = t.targetHeight;
  }
  return height;
}

int32_t SwProjectionScale(int32_t depth) {
  // Pixels per unit in 16.16: focal 500 at depth 100 gives 5.0, or 327680. The depth must not be
  // zero; SwProjectPoint turns away anything up to kHalf before calling.
  const float s = std::nearbyint(float(S().focal) / float(depth) * 65536.0f);
  return int32_t(std::clamp(double(s), 0.0, double(INT32_MAX)));
}

SwPoint SwProjectPoint(int32_t x, int32_t depth, int32_t height) {
  if (depth <= kHalf) return {ClampI16(x >= 1 ? gScreenWidth + 1 : -1), ClampI16(int64_t(gScreenHeight) + 1)};
  const int64_t s = SwProjectionScale(depth);
  // With x = 2.0 and scale 5.0, Mul16 gives 10.0 in 16.16 and the shift leaves 10 pixels. The
  // shift rounds down, so -0.5 becomes -1. Height is subtracted below because rows count downward.
  const int64_t sx = int64_t(S().centreX) + (Mul16(x, s) >> 16);
  const int64_t sy = int64_t(S().centreY) - (Mul16(int64_t(height) - S().eyeHeight, s) >> 16);
  return {ClampI16(sx), ClampI16(sy)};
}

// ---- the frame ---------------------------------------------------------------------------------------

void SwFlushScene() {
  SwScene &t = S();
  // With no depth test, a sky painted after the queued terrain would cover it, so an early flush
  // settles the horizon with the samples taken so far.
  if (!t.skyDrawn) {
    gSwFrameStats.flushedBeforeSky = true;
    DrawSky();
  }
  SwRunMainList(t.view, t.page, t.rect);
  if (t.back) SwRunDepthList(t.view, t.back, t.rect, t.mode);
  gSwMainList.used = 0;
  gSwDepthList.used = 0;
  SwCompactObjectBuffers();
  ++gSwFrameStats.flushes;
}

// The walk proper; true when the frame must start again with the water
// horizon in force.
bool SwScanTerrain() {
  SwScene &t = S();
  int32_t retries = 10;
  const auto emitter = t.back ? SwEmitCellWithDepth : SwEmitCell;
  while (!t.finished) {
    // a. Cells wholly left of the picture are passed over.
    EnsureCellRoom();
    SwPoint *slots = SwNextCornerSlots();
    int32_t depth = 0;
    CellCorners(t.cx, t.cz, slots, depth);
    bool ended = false;
    while (AllLeft(slots)) {
      // A line starting beyond the left side means its first visible cell is no longer the edge of
      // the grid, so line starts stop counting as horizon samples.
      t.measureStarts = false;
      // In the far region a line wholly to the left is skipped and the search goes on; nearer in,
      // it ends the scan.
      if (NextCell() && (!t.farRegion || t.finished)) {
        ended = true;
        break;
      }
      if (t.finished) {
        ended = true;
        break;
      }
      EnsureCellRoom();
      slots = SwNextCornerSlots();
      CellCorners(t.cx, t.cz, slots, depth);
    }
    if (ended) break;
    // b. The first visible cell: later lines begin just before it.
    MoveLineStart();
    t.firstC = t.cx, t.firstR = t.cz;
    // Stays -1 when the line runs to its end without passing the right side.
    t.lastC = t.lastR = -1;
    t.linePosition = LineStartIndex(t.cx, t.cz);
    if (t.measureStarts) Track(slots[0].y);
    const int32_t firstDepth = depth;
    int32_t lastDepth = depth, lastY = slots[0].y;
    bool visible = false;
    // c. The cells of the line until it ends or leaves the picture.
    for (;;) {
      gSwCellScan.column = t.cx, gSwCellScan.row = t.cz;
      // Far lines never count as below the picture. Nearer in, a line whose cells are all below
      // leaves visible false, and the scan stops there.
      const bool below = !t.farRegion && AllBelow(slots);
      if (!below) {
        visible = true;
        if (!OneRow(slots)) {
          emitter(depth);
          ++gSwFrameStats.cells;
        }
      }
      lastDepth = depth;
      lastY = slots[0].y;
      if (NextCell()) break;
      EnsureCellRoom();
      slots = SwNextCornerSlots();
      CellCorners(t.cx, t.cz, slots, depth);
      if (AllRight(slots)) {
        t.lastC = t.cx, t.lastR = t.cz;
        t.measureEnds = false;
        ToLineEnd();
        NextCell();
        break;
      }
      if (t.firstLine && HoleHorizonMode() != 0) Track(slots[0].y);
    }
    if (t.measureEnds) Track(lastY);
    // d. The end of the line.
    if (!t.farRegion && !visible) break;
    // EndLine may step back to finer lines and clear finished, so leaving the grid ends the scan
    // only if the flag is still set afterwards.
    const bool leftGrid = t.finished;
    if (EndLine(firstDepth, lastDepth, retries)) return true;
    if (leftGrid && t.finished) break;
  }
  t.finished = true;
  // The sprites of the next two lines (the golfer's line lies nearer than
  // his feet), then everything still waiting.
  const int32_t from = t.nextMarkLine, to = t.linePosition + 3 * t.step;
  if (to > from) SwEmitLineSprites(from, to - from);
  t.nextMarkLine = std::max(from, to);
  SwFlushObjectBuffers();
  // For passes where neither EndLine nor a flush has painted the sky; the entries still queued are
  // run later by RenderSceneSoftware, on top of it.
  DrawSky();
  return false;
}

void RenderSceneSoftware(ViewProjection *view, JW_GraphicsWorld *page, JW_GraphicsWorld *back, const JW_Rect &rect,
                         uint32_t flags8, uint32_t mode, uint32_t options, uint32_t skyMode) {
  gSwFrameStats = SwFrameStats{};
  if (view == nullptr || gHoleRenderData.cells == nullptr || gSwMainList.begin == nullptr || gColumnTable == nullptr ||
      gColumnCount < gGridWidth + 1 || gRowCount < gGridDepth + 1 || gGridWidth < 2 || gGridDepth < 2)
    return;
  // A fixed starting index repeats the same noise each frame, and restoring the old one at the end
  // keeps drawing from disturbing other users of the random table.
  const uint8_t savedIndex = gRandomIndex;
  gRandomIndex = 37;
  SwScene &t = S();
  t.view = view, t.page = page, t.back = back, t.rect = rect;
  t.flags8 = flags8 & 0xFF, t.mode = mode, t.options = options, t.skyMode = skyMode;
  // Kept outside the loop because it clears waterInForce, which the restarted pass needs set.
  ChooseWaterHorizon();
  SaveLevelTextures();
  SwLockObjectBlock(SwOctantForHeading(view->heading));
  // The scenery's column angles are measured anew for this frame's view.
  ClearAngleLists();
  for (;;) {
    SetUpView(view, rect, mode, options);
    if (back) SwClearDepthImage(view, back, rect, mode, skyMode);
    SwBeginLists(view, page, back, rect, uint8_t(t.flags8), skyMode);
    if (gSwFrameStats.nothingInView) break;
    const bool restart = SwScanTerrain();
    if (!restart) break;
    // Water came into sight: once more with the water horizon in force.
    ++gSwFrameStats.restarts;
    // Disarmed, EndLine cannot ask again, so a frame restarts at most once.
    gSwCellScan.waterArmed = false;
    RestoreLevelTextures();
  }
  // Runs what was queued since the last flush. Both ways out of the loop arrive here, so the
  // object block is unlocked and the level state restored in either case.
  SwRunMainList(view, page, rect);
  if (back) SwRunDepthList(view, back, rect, mode);
  gSwMainList.used = gSwDepthList.used = 0;
  SwUnlockObjectBlock();
  RestoreLevelTextures();
  SwSetCellLevel(1);
  gRandomIndex = savedIndex;
}

void InstallSwGroundBands() {
  gSwEmitGroundQuad = [](JW_GraphicsWorld *window, JW_GraphicsWorld *second, const float xs[4], float yTop,
                         float yBottom, float, float, uint32_t surface, uint32_t palette) {
    SwEmitGroundQuad(xs[0], xs[1], xs[2], xs[3], yTop, yBottom, surface, palette, window, second);
  };
}

void SwEmitGroundQuad(float topLeftX, float topRightX, float bottomRightX, float bottomLeftX, float topY, float bottomY,
                      uint32_t surface, uint32_t shade, JW_GraphicsWorld *page, JW_GraphicsWorld *back) {
  const SwScene &t = S();
  const SwCellScan &scan = gSwCellScan;
  // Clamped while still a float, because converting an out-of-range float to an integer is
  // undefined.
  const auto ti = [](float v) { return ClampI16(int64_t(std::clamp(v, -32768.0f, 32767.0f))); };
  uint32_t record = surface < 16 ? surface : 0;
  const bool water = SurfaceIsWater(record);
  // With the water horizon in force, a land band reaching the water line or below is drawn as
  // water, in the first water colour of the hole's list.
  if (!water && scan.waterInForce && (ti(topY) >= scan.waterLine || ti(bottomY) >= scan.waterLine)) {
    record = kTexWater;
    for (const auto &pair : gHoleSurfaceColours)
      if (SurfaceIsWater(pair[0])) {
        shade = pair[1];
        break;
      }
  }
  const TerrainTextureRecord &r = gTerrainTextures[record];
  // The band is built apart from the lists: it is drawn at once, whatever
  // room the lists have left.
  alignas(8) uint8_t entry[sizeof(SwTerrainQuad)];
  auto &q = *reinterpret_cast<SwTerrainQuad *>(entry);
  q = SwTerrainQuad{};
  q.handler = SwDrawTexturedQuad;
  q.corners[0] = {ti(topLeftX), ti(topY)};
  q.corners[1] = {ti(topRightX), ti(topY)};
  // Bottom left comes before bottom right, unlike the parameters, so that corners 0-2 and 1-3 form
  // the two triangles filled below.
  q.corners[2] = {ti(bottomLeftX), ti(bottomY)};
  q.corners[3] = {ti(bottomRightX), ti(bottomY)};
  q.followUp = kSwNoFollowUp;
  q.texture = r.image;
  std::fill(std::begin(q.shades), std::end(q.shades), uint8_t(std::min<uint32_t>(shade, 15)));
  if (page && page->window && SwIsFillTexture(q.texture) && q.texture->width() == 64) {
    const SwDrawList saved = gSwMainList;
    // SwRunMainList works on the global list, so a list holding just this entry takes its place
    // for the call and the waiting entries are put back untouched.
    gSwMainList = SwDrawList{entry, sizeof entry, sizeof entry, sizeof entry};
    SwRunMainList(t.view, page, t.rect);
    gSwMainList = saved;
  }
  if (t.skyMode == 2 && back && back->depthWindow && SurfaceIsWater(record)) {
    WINDOW *depth = back->depthWindow;
    WINDOW_set(depth);
    // Water bands also mark the depth window, with a different value when the rectangle is
    // narrower than the screen.
    const uint16_t value = t.rect.right - t.rect.left == gScreenWidth ? 0xFFFF : 0x7FFF;
    SwFillFlatTriangle(*depth, q.corners, value);
    SwFillFlatTriangle(*depth, q.corners + 1, value);
    WINDOW_unset();
  }
}
