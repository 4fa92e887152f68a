// A hardware frame: the pass set-up, the walk over the grid by octant and
// level, the horizon estimate, the flushes, the read-back and the water-key
// pass.
#include "scene/hardware/hw_frame.h"
#include "scene/hardware/hw_objects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "course/course_grid.h"
#include "course/course_load.h"
#include "course/holes/hole_files.h"
#include "course/holes/hole_inf.h"
#include "game/flow/golf_player.h"
#include "gfx/cora/window.h"
#include "platform/platform.h"
#include "scene/hardware/hw_backend.h"
#include "scene/hardware/hw_draw.h"
#include "scene/hardware/hw_prims.h"
#include "scene/cameras/camera_mover.h"
#include "scene/grid_walk.h"
#include "scene/hole_render_data.h"
#include "scene/scenery/scenery_layers.h"
#include "scene/scenery/water_overlay.h"
#include "scene/sky.h"
#include "scene/software/sw_lists.h"
#include "scene/software/sw_scene.h"
#include "scene/texture_manager.h"
#include "scene/view.h"
#include "sys/appstate.h"
#include "sys/pending.h"
#include "sys/util/rand.h"

uint32_t gHoleNoMirrorWater = 0;
uint32_t gHoleShadedWater = 0;
HardwareFrame gHwFrame = {};
HardwareActorHooks gHwActorHooks = {DrawLineObjectsForOctant, DrawSceneActors};

uint32_t HoleHorizonMode() { return uint32_t(std::clamp(gHoleSettings.skyMode, 0, 2)); }
bool HoleHasScenery() { return gHoleSettings.scenery != 0; }
float HoleWaterLevel() { return gWaterLevel; }

namespace {

TraversalState &Walk() { return gHwFrame.walk; }

// The octant's order at the walk's current step and limits, from its far
// corner.
void StartOctantWalk() {
  TraversalState &t = Walk();
  StartGridWalk(t);
  t.linePosition = GridLineIndex(t.octant, t.cx, t.cz);
}

void SetLevelMap(int32_t step) {
  TraversalState &t = Walk();
  const HoleCellMap map = HoleLevelCellMap(step);
  t.levelMap = map.cells;
  t.rowLength = map.rowLength;
  t.levelCells = map.count;
}

float SwitchDistance() { return Walk().switchIndex < 3 ? Walk().switchDistances[Walk().switchIndex] : -1024.0f; }

bool AllLeft(const QuadNode *n) {
  for (const DROVAK_vertex &v : n->v)
    if (v.x >= gHwScene.rectF[0]) return false;
  return true;
}
bool AllRight(const QuadNode *n) {
  for (const DROVAK_vertex &v : n->v)
    if (v.x < gHwScene.rectF[1]) return false;
  return true;
}
bool AllBelow(const QuadNode *n) {
  for (const DROVAK_vertex &v : n->v)
    if (v.y < gHwScene.rectF[3]) return false;
  return true;
}
bool AllAbove(const QuadNode *n) {
  for (const DROVAK_vertex &v : n->v)
    if (v.y >= gHwScene.rectF[2]) return false;
  return true;
}

// The cell's integer corners all left of the picture, or all at or right of
// its right edge.
bool PixelsAllLeft(int32_t x, int32_t z) {
  JW_Point p[4];
  CellPixelCorners(x, z, p);
  for (const JW_Point &q : p)
    if (q.x >= gHwScene.rect.left) return false;
  return true;
}
bool PixelsAllRight(int32_t x, int32_t z) {
  JW_Point p[4];
  CellPixelCorners(x, z, p);
  for (const JW_Point &q : p)
    if (q.x < gHwScene.rect.right) return false;
  return true;
}
bool PixelsInvisible(int32_t x, int32_t z) { return PixelsAllLeft(x, z) || PixelsAllRight(x, z); }

void TrackRow(float v, bool lowerByWater) {
  HorizonState &h = gHwFrame.horizon;
  if (lowerByWater && HoleWaterLevel() != 0.0f && !gHoleNoMirrorWater) {
    DROVAK_vertex water{};
    ProjectWaterPoint(Walk().cx, Walk().cz, water);
    v = std::min(v, water.y);
  }
  if (h.mode == 2) {
    h.sum += v;
    ++h.count;
  } else {
    h.minimum = std::min(h.minimum, v);
  }
}

QuadNode *BuildQuadAtWrite(float &depth) {
  auto *node = static_cast<QuadNode *>(ArenaReserve(sizeof(QuadNode)));
  if (node == nullptr) return nullptr;
  depth = BuildCellQuad(node);
  return node;
}

// Room for the worst a cell can write, made by a flush when the arena lacks it.
void EnsureCellRoom(JW_GraphicsWorld *page) {
  if (ArenaReserve(CellWorstCaseBytes()) != nullptr) return;
  if (!gHwFrame.horizon.skyDrawn) DrawDeferredSky(page);
  FlushScene(page, 0);
}

void NoteSeam(const char *name) { NotBuiltYet(name); }

// Key-coloured pixels of the picture mark the depth image under them as
// water; every other pixel of the rectangle has its mark taken away. The
// pixels of `keyRect` are read from `keyColour` (rows as long as the
// picture's) when it is given, the others from the picture.
void MarkWaterKeyPixels(JW_GraphicsWorld *page, JW_GraphicsWorld *back, const JW_Rect &rect,
                        const uint16_t *keyColour = nullptr, const JW_Rect &keyRect = {}) {
  WINDOW *colour = page ? page->window : nullptr;
  WINDOW *depth = back ? back->depthWindow : nullptr;
  if (!colour || !depth || !colour->pixels || !depth->pixels) return;
  const int32_t left = std::max(rect.left, 0);
  const int32_t right = std::min({rect.right, colour->width, depth->width});
  const int32_t bottom = std::min({rect.bottom, colour->height, depth->height});
  // The columns of the rectangle read from the key pass in its rows.
  const int32_t keyLeft = std::clamp(keyRect.left, left, std::max(left, right));
  const int32_t keyRight = std::clamp(keyRect.right, keyLeft, std::max(keyLeft, right));
  const auto mark = [](const uint16_t *c, uint16_t *d, int32_t from, int32_t to) {
    if (gDepthMarkClear) {
      // The marks are bit 0 (WaterKeyMark's rule), set under the key alone:
      // four pixels a word (the scene's code is not widened by the compiler
      // at its optimisation level). A lane of `other` is 0 where the pixel
      // is the key; adding 0x7FFF to its low 15 bits carries into its top
      // bit unless they are 0, and never out of the lane.
      constexpr uint64_t kMarks = 0x0001000100010001ull, kLow15 = 0x7FFF7FFF7FFF7FFFull;
      int32_t x = from;
      for (; x + 4 <= to; x += 4) {
        uint64_t colours, depths;
        std::memcpy(&colours, c + x, sizeof colours);
        std::memcpy(&depths, d + x, sizeof depths);
        const uint64_t other = colours ^ (kMarks * kWaterKeyColour);
        const uint64_t set = ((other & kLow15) + kLow15) | other;
        depths = (depths & ~kMarks) | ((~set >> 15) & kMarks);
        std::memcpy(d + x, &depths, sizeof depths);
      }
      for (; x < to; ++x) d[x] = uint16_t((d[x] & ~1) | (c[x] == kWaterKeyColour ? 1 : 0));
    } else {
      for (int32_t x = from; x < to; ++x) d[x] = WaterKeyMark(c[x], d[x]);
    }
  };
  for (int32_t y = std::max(rect.top, 0); y < bottom; ++y) {
    const auto *picture = reinterpret_cast<const uint16_t *>(colour->pixels + size_t(y) * colour->pitch);
    auto *d = reinterpret_cast<uint16_t *>(depth->pixels + size_t(y) * depth->pitch);
    if (keyColour && y >= keyRect.top && y < keyRect.bottom) {
      mark(picture, d, left, keyLeft);
      mark(keyColour + size_t(y) * size_t(colour->pitch / 2), d, keyLeft, keyRight);
      mark(picture, d, keyRight, right);
    } else {
      mark(picture, d, left, right);
    }
  }
}

// The rectangle of the picture read into `colour` (rows of `pitch` pixels,
// `height` rows) and, with a back world, of the depth buffer into its depth
// image, where bit 15 then marks the main view's part of the screen.
void ReadBackInto(uint16_t *colour, int32_t pitch, int32_t height, JW_GraphicsWorld *back, const JW_Rect &rect) {
  if (!DROVAK_loaded()) return;
  DROVAK.window(DROVAK_WINDOW_HIDDEN);
  DROVAK.flushwindow();
  DROVAK.sync(0);
  if (colour) ReadScreenRect(rect, pitch, height, colour, 0);
  if (back == nullptr) return;
  WINDOW *d = back->depthWindow;
  if (!d || !d->pixels) return;
  DROVAK.window(DROVAK_WINDOW_DEPTH);
  auto *cells = reinterpret_cast<uint16_t *>(d->pixels);
  ReadScreenRect(rect, d->pitch / 2, d->height, cells, 1);
  if (!gHwFrame.inset) {
    JW_Rect screen = gScreenRect;
    screen.top = std::max(screen.top, rect.top);
    screen.right = std::min(screen.right, d->width);
    screen.bottom = std::min({screen.bottom, rect.bottom, d->height});
    if (screen.top < screen.bottom) JW_MarkRectCells(cells, &screen, d->pitch / 2, 1);
  }
}

void ReadBack(const JW_GraphicsWorld *page, JW_GraphicsWorld *back, const JW_Rect &rect) {
  WINDOW *w = page->window;
  const bool colour = w && w->pixels;
  ReadBackInto(colour ? reinterpret_cast<uint16_t *>(w->pixels) : nullptr, colour ? w->pitch / 2 : 0,
               colour ? w->height : 0, back, rect);
}

void ScenePass(ViewProjection *view, JW_GraphicsWorld *page, JW_GraphicsWorld *back, const JW_Rect &rect,
               uint32_t flags, uint32_t mode, uint32_t options, uint32_t skyMode) {
  BeginScenePass(view, rect, back != nullptr, flags, mode, options);
  BeginHardwareFrame(view, page, back, &rect, flags, int32_t(skyMode));
  if (!Walk().done) TraverseTerrain(page);
  if (!gHwFrame.horizon.skyDrawn) {
    if (gHwFrame.horizon.mode != 0)
      DrawDeferredSky(page);
    else
      DrawSkyFirst();
  }
  FlushScene(page, 1);
  ResetDrawLists();
  ClearObjectLists();
  ResetObjectBuffer();
  EndScenePass();
}

// Whether the picture draws its water where the key pass keys it, with the
// same depth: water drawn as cells, not as a mirror plane. Then the two
// passes differ in the water's rows alone, and the key pass needs no more.
bool KeyPassRowsSuffice(const ViewProjection &view) {
  const bool mirror = !gHoleNoMirrorWater && (view.fovMode == 0 || gFogDensity != 0) && HoleWaterLevel() != 0.0f &&
                      !gHoleShadedWater;
  return !mirror && DROVAK_loaded() && DROVAK.clip != nullptr;
}

// Rows from..to (to not included) of the depth image whose depth buffer
// words lie beyond every cell and object, where the sky, its ground bands
// or nothing was drawn: the first and last such row, or an empty pair.
std::pair<int32_t, int32_t> FarRows(const WINDOW &depth, const JW_Rect &rect, int32_t from, int32_t to) {
  const auto far = uint16_t(std::clamp(std::floor(gDepthBands[0].lo * 65535.0f) - 1.0f, 0.0f, 65535.0f));
  const int32_t right = std::min(rect.right, depth.width);
  int32_t first = to, last = from - 1;
  for (int32_t y = std::max({from, rect.top, 0}); y < std::min({to, rect.bottom, depth.height}); ++y) {
    const auto *d = reinterpret_cast<const uint16_t *>(depth.pixels + size_t(y) * depth.pitch);
    for (int32_t x = std::max(rect.left, 0); x < right; ++x)
      if (d[x] >= far) {
        first = std::min(first, y), last = y;
        break;
      }
  }
  return {first, last + 1};
}

// A frame whose water is keyed, drawn in the order that costs least: the
// picture first, as the frame shows it, its depth read back and the
// rectangle of its water noted; then the key pass over that rectangle
// alone (the module draws nothing else), its depth read back over it and
// its key marking it. Elsewhere the picture's depth is the key pass's, and
// the picture's own key-coloured pixels (none, unless a texture shows the
// key) are marked as the key pass would mark them. A water ground band,
// drawn behind everything, counts only in the rows where the picture shows
// it: where the depth buffer holds nothing nearer than the sky's. A picture
// without water keys nothing, as a key pass that draws no water.
void DrawPictureThenWaterKey(ViewProjection *view, JW_GraphicsWorld *page, JW_GraphicsWorld *back,
                             const JW_Rect &rect, uint32_t flags, uint32_t mode, uint32_t options, uint32_t skyMode) {
  gHwScene.keyPassPending = 0;
  gHwScene.noteKeyRows = 1;
  gHwScene.keyWaterSeen = 0;
  gHwScene.keyRows[0] = gHwScene.bandRows[0] = float(rect.bottom);
  gHwScene.keyRows[1] = gHwScene.bandRows[1] = float(rect.top);
  gHwScene.keyColumns[0] = gHwScene.bandColumns[0] = float(rect.right);
  gHwScene.keyColumns[1] = gHwScene.bandColumns[1] = float(rect.left);
  ScenePass(view, page, back, rect, flags, mode, options, skyMode);
  gHwScene.noteKeyRows = 0;
  WINDOW *w = page->window, *d = back->depthWindow;
  if (!w || !w->pixels || !d || !d->pixels) {
    ReadBack(page, back, rect);
    return;
  }
  const int32_t pitch = w->pitch / 2;
  // The depth read before its main-view mark, which would hide how far it is.
  ReadBackInto(reinterpret_cast<uint16_t *>(w->pixels), pitch, w->height, nullptr, rect);
  DROVAK.window(DROVAK_WINDOW_DEPTH);
  ReadScreenRect(rect, d->pitch / 2, d->height, reinterpret_cast<uint16_t *>(d->pixels), 1);
  gHwScene.waterDrawn = 0;
  // The rectangle the water's vertices span, a pixel more each way, and
  // the rectangles of its ground bands in the rows where they show.
  const auto row = [&](float y) { return int32_t(std::clamp(y, float(rect.top), float(rect.bottom))); };
  const auto column = [&](float x) { return int32_t(std::clamp(x, float(rect.left), float(rect.right))); };
  int32_t top = rect.bottom, bottom = rect.top, left = rect.right, right = rect.left;
  if (gHwScene.keyRows[0] <= gHwScene.keyRows[1]) {
    top = std::max(row(std::floor(gHwScene.keyRows[0])) - 1, rect.top);
    bottom = std::min(row(std::ceil(gHwScene.keyRows[1])) + 2, rect.bottom);
    left = std::max(column(std::floor(gHwScene.keyColumns[0])) - 1, rect.left);
    right = std::min(column(std::ceil(gHwScene.keyColumns[1])) + 2, rect.right);
  }
  if (gHwScene.bandRows[0] <= gHwScene.bandRows[1]) {
    const auto [first, end] =
        FarRows(*d, rect, row(std::floor(gHwScene.bandRows[0])), row(std::ceil(gHwScene.bandRows[1])));
    if (first < end) {
      top = std::min(top, std::max(first - 1, rect.top)), bottom = std::max(bottom, std::min(end + 1, rect.bottom));
      left = std::min(left, std::max(column(gHwScene.bandColumns[0]) - 1, rect.left));
      right = std::max(right, std::min(column(gHwScene.bandColumns[1]) + 1, rect.right));
    }
  }
  if (!gHwFrame.inset) {
    JW_Rect screen = gScreenRect;
    screen.right = std::min(screen.right, d->width);
    screen.bottom = std::min(screen.bottom, d->height);
    JW_MarkRectCells(reinterpret_cast<uint16_t *>(d->pixels), &screen, d->pitch / 2, 1);
  }
  if (!gHwScene.keyWaterSeen) return;
  static std::vector<uint16_t> keyColour;
  keyColour.resize(size_t(pitch) * size_t(w->height));
  gHwScene.keyPassPending = 1;
  const JW_Rect keyed = {left, top, std::max(left, right), std::max(top, bottom)};
  const bool anyKeyed = keyed.right > keyed.left && keyed.bottom > keyed.top;
  // An empty clip would be the whole page: a pixel off the picture's
  // rectangle, no drawing at all.
  if (anyKeyed)
    DROVAK.clip(keyed.left, keyed.top, keyed.right, keyed.bottom);
  else
    DROVAK.clip(rect.right, rect.bottom, rect.right + 1, rect.bottom + 1);
  ScenePass(view, page, back, rect, flags, mode, options, skyMode);
  DROVAK.clip(0, 0, 0, 0);
  gHwScene.keyPassPending = 0;
  if (anyKeyed) ReadBackInto(keyColour.data(), pitch, w->height, back, keyed);
  if (gHwScene.waterDrawn) MarkWaterKeyPixels(page, back, rect, keyColour.data(), anyKeyed ? keyed : JW_Rect{});
  if (gFogDensity != 0) SetFogRenderStates();
}

}  // namespace

// ---- buffers ---------------------------------------------------------------------------------------------

int16_t AllocSceneBuffers() {
  if (!gHardware3DMode) return AllocSoftwareSceneBuffers();
  for (JW_Handle block : gOctantBlocks)
    if (block == 0) {
      if (const int error = BuildCourseGrid(); error != 0) return int16_t(error);
      break;
    }
  return AllocHardwareSceneBuffers();
}

void FreeSceneBuffers() {
  FreeHardwareSceneBuffers();
  FreeSoftwareSceneBuffers();
  // The scenery's column angle tables go with the software scene's buffers.
  if (!gHardware3DMode) ClearAngleLists();
}

// ---- the walk ----------------------------------------------------------------------------------------------

int32_t OctantForHeading(uint32_t heading) {
  float deg = float(heading & 0xFFFF) * 0.0054931640625f + 22.5f;
  while (deg >= 360.0f) deg -= 360.0f;
  while (deg < 0.0f) deg += 360.0f;
  return std::clamp(int32_t(deg / 45.0f), 0, 7);
}

void SelectTraversalOctant(const ViewProjection &view) {
  TraversalState &t = Walk();
  t.octant = OctantForHeading(view.heading);
  t.step = 1, t.shift = 0;
  t.xm = gGridWidth - 2, t.zm = gGridDepth - 2;
  StartOctantWalk();
}

void SelectStartLevel(const ViewProjection &view) {
  TraversalState &t = Walk();
  float camX, depth;
  GridCameraPoint(t.cx, t.cz, camX, depth);
  const int32_t step =
      ChooseGridStartStep(depth, view.nearClip, view.midClip, view.farClip, -1024.0f, t.switchDistances);
  t.switchIndex = 0;
  SaveLevelTextures();
  SetLevelMap(step);
  if (step > 1) {
    SetLevelGrid(step, step == 8 ? 3 : step == 4 ? 2 : 1);
  }
}

void SetLevelGrid(int32_t step, int32_t shift) {
  TraversalState &t = Walk();
  const int32_t mask = ~(step - 1);
  t.step = step, t.shift = shift;
  t.xm = (gGridWidth - step - 1) & mask;
  t.zm = ((gGridDepth - step - 1) & mask) - step;
  StartOctantWalk();
  ApplyLevelTextures(step);
}

int32_t StepCell() {
  TraversalState &t = Walk();
  bool left = false;
  const bool newLine = StepGridWalk(t, left, [&] {
    if (t.runEndX < 0) t.runEndX = t.cx, t.runEndZ = t.cz;
  });
  if (!newLine) return 0;
  if (left) t.done = 1;
  if (t.suppress > 0) --t.suppress;
  return 1;
}

void JumpToLineEnd() { JumpToGridLineEnd(Walk()); }

void EndLineAtCell() {
  TraversalState &t = Walk();
  t.runEndX = t.cx, t.runEndZ = t.cz;
  JumpToLineEnd();
}

void MarkLineStart() { MarkGridLineStart(Walk()); }

void SkipToFirstVisibleCell() {
  TraversalState &t = Walk();
  t.runEndX = t.runEndZ = -1;
  bool found = false;
  while (!t.done) {
    if (!PixelsInvisible(t.cx, t.cz)) {
      found = true;
      break;
    }
    if (StepCell()) break;
  }
  if (!found && !t.done) {
    t.linePosition += t.step;
    if (!PixelsInvisible(t.cx, t.cz)) {
      found = true;
    } else {
      JW_Point first[4];
      CellPixelCorners(t.cx, t.cz, first);
      if (first[0].x < gHwScene.rect.right) {  // the line starts left of the picture
        JumpToLineEnd();
        while (!t.done && PixelsAllLeft(t.cx, t.cz)) {
          t.linePosition += t.step;
          StepCell();
          if (t.done) break;
          JumpToLineEnd();
        }
      } else {
        while (!t.done && PixelsAllRight(t.cx, t.cz)) {
          t.linePosition += t.step;
          EndLineAtCell();
          StepCell();
        }
      }
    }
  }
  if (t.done) return;
  MarkLineStart();
  ClearCornerCaches();
}

void StepDownLevel() {
  TraversalState &t = Walk();
  t.sx >>= 1, t.sz >>= 1, t.ax >>= 1, t.az >>= 1;
  const int32_t old = t.step;
  t.step = old >> 1;
  t.shift = t.step == 4 ? 2 : t.step == 2 ? 1 : 0;
  ++t.switchIndex;
  if (t.step == 4) {
    t.xm = (gGridWidth - 5) & ~3, t.zm = ((gGridDepth - 5) & ~3) - 4;
  } else if (t.step == 2) {
    t.xm = (gGridWidth - 3) & ~1, t.zm = ((gGridDepth - 3) & ~1) - 2;
  } else {
    t.xm = gGridWidth - 2, t.zm = gGridDepth - 2;
    t.switchIndex = 3;
  }
  // A missing finer map: straight on to the cell map.
  if (t.step > 1 && gHoleRenderData.levelCells[t.step == 4 ? 1 : 0] == nullptr) {
    t.step = 1, t.shift = 0, t.switchIndex = 3;
    t.sx = t.sx > 0 ? 1 : t.sx < 0 ? -1 : 0, t.sz = t.sz > 0 ? 1 : t.sz < 0 ? -1 : 0;
    t.ax = t.ax > 0 ? 1 : t.ax < 0 ? -1 : 0, t.az = t.az > 0 ? 1 : t.az < 0 ? -1 : 0;
    t.xm = gGridWidth - 2, t.zm = gGridDepth - 2;
  }
  SetLevelMap(t.step);
  ApplyLevelTextures(t.step);
  const auto moveEdge = [&](int32_t &v, int32_t limit) {
    if (v != 0) v = limit;
  };
  // The line end, the pivots and the line restart of rows and columns.
  if (t.kind == kWalkRows) {
    moveEdge(t.ex, t.xm), moveEdge(t.lx, t.xm);
  } else if (t.kind == kWalkColumns) {
    moveEdge(t.ez, t.zm), moveEdge(t.lz, t.zm);
  } else {
    moveEdge(t.ex, t.xm), moveEdge(t.ez, t.zm), moveEdge(t.px, t.xm), moveEdge(t.pz, t.zm);
  }
  if (t.step <= 2) gHwFrame.minObjectHeight = 1.0f;
}

void BackUpAfterLevelStep() {
  TraversalState &t = Walk();
  const int32_t n = t.backUp;
  if (t.kind == kWalkRows) {
    t.cz -= n * t.sz, t.lz -= n * t.sz;
    t.suppress = 2 * n;
  } else if (t.kind == kWalkColumns) {
    t.cx -= n * t.sx, t.lx -= n * t.sx;
    t.suppress = 2 * n;
  } else {
    const int32_t oldZ = t.cz;
    t.cz -= n * t.az, t.lz -= n * t.az;
    t.suppress = 2 * n;
    if (t.cz < 0 || t.cz > t.zm) {
      t.cz = oldZ;
      t.cx -= n * t.ax, t.lx -= n * t.ax;
      t.suppress += 2 * n;
    }
  }
  t.cx = std::clamp(t.cx, 0, std::max(t.xm, 0)), t.lx = std::clamp(t.lx, 0, std::max(t.xm, 0));
  t.cz = std::clamp(t.cz, 0, std::max(t.zm, 0)), t.lz = std::clamp(t.lz, 0, std::max(t.zm, 0));
  ClearCornerCaches();
}

void TraverseTerrain(JW_GraphicsWorld *page) {
  TraversalState &t = Walk();
  HorizonState &h = gHwFrame.horizon;
  int32_t quota = 10;
  if (h.mode == 0 && !h.skyDrawn) DrawSkyFirst();
  uint32_t emitted = 0;
  float lastRow = 0.0f;
  bool searching = true;
  while (!t.done) {
    if (searching) t.runEndX = t.runEndZ = -1;
    searching = true;
    // The first visible cell of the line.
    EnsureCellRoom(page);
    float depth = 0.0f;
    QuadNode *node = BuildQuadAtWrite(depth);
    if (node == nullptr) break;
    bool ended = false;
    while (AllLeft(node)) {
      h.trackFirst = 0;
      if (StepCell()) {
        t.linePosition += t.step;
        if ((!t.farPhase && t.suppress == 0) || t.done) {
          ended = true;
          break;
        }
      }
      ClearCornerCaches();
      node = BuildQuadAtWrite(depth);
      if (node == nullptr) {
        ended = true;
        break;
      }
    }
    if (ended) {
      t.done = 1;
      break;
    }
    MarkLineStart();
    t.firstX = t.cx, t.firstZ = t.cz;
    const float firstDepth = depth;
    float lastDepth = depth;
    lastRow = node->v[0].y;
    if (h.trackFirst) TrackRow(node->v[0].y, true);
    // The run of the line.
    bool emit = true;
    for (;;) {
      if (emit && !AllBelow(node)) {
        EmitCell();
        emitted = 1;
      }
      if (StepCell()) break;
      if (gDrawLists.cost >= gDrawLists.costLimit && h.skyDrawn) FlushScene(page, 0);
      EnsureCellRoom(page);
      node = BuildQuadAtWrite(depth);
      if (node == nullptr) break;
      lastDepth = depth;
      lastRow = node->v[0].y;
      if (AllRight(node)) {
        EndLineAtCell();
        h.trackLast = 0;
        StepCell();
        break;
      }
      if (t.firstLine && h.mode != 0) {
        TrackRow(node->v[0].y, true);
        if (HoleWaterLevel() != 0.0f && !gHoleNoMirrorWater) {
          DROVAK_vertex water{};
          ProjectWaterPoint(t.cx, t.cz, water);
          lastRow = std::min(lastRow, water.y);
        }
      }
      emit = !AllAbove(node);
    }
    ClearCornerCaches();
    // The end of the line.
    if ((!t.farPhase && !emitted) || t.done) {
      t.done = 1;
      break;
    }
    const float sw = SwitchDistance();
    if ((firstDepth < sw || lastDepth < sw) && !t.firstLine && t.step > 1) {
      StepDownLevel();
      BackUpAfterLevelStep();
    } else if (gHwActorHooks.drawLineObjects) {
      gHwActorHooks.drawLineObjects(t.octant, t.linePosition, t.step);
    }
    t.linePosition += t.step;
    if (firstDepth <= gHwFrame.viewDistance + 2.3f || lastDepth <= gHwFrame.viewDistance + 2.3f) {
      t.farPhase = 0;
      emitted = 0;
    }
    t.firstLine = 0;
    if (h.trackLast) {
      if (lastRow != 0.0f) TrackRow(lastRow, false);
      h.trackLast = 0;
    }
    const bool waterHidden = TerrainSurface(kTexWater).hidden;
    if (!gHwFrame.waterSkyDrawn && (gHwScene.waterPlane || waterHidden) && h.mode != 0 &&
        gHwScene.waterTopY < gHwScene.rectF[3] && --quota <= 0) {
      if (h.skyDrawn) {
        gHwFrame.waterSkyDrawn = 1;
        DrawDeferredSky(page);
      } else {
        gHwFrame.waterSkyDrawn = waterHidden ? 1 : 0;
      }
    }
    const bool objectsFull = gDrawLists.objectWrite >= kObjectBufferFull;
    if (gDrawLists.write < std::min(gNodeFlushMark, kNodeFlushMark) && !objectsFull) {
      if (gDrawLists.cost >= gDrawLists.costLimit && h.skyDrawn) FlushScene(page, 0);
    } else {
      if (!h.skyDrawn) DrawDeferredSky(page);
      FlushScene(page, objectsFull ? 1 : 0);
      if (objectsFull) {
        ClearObjectLists();
        ResetObjectBuffer();
      }
    }
  }
  if (gHwActorHooks.drawSceneActors)
    gHwActorHooks.drawSceneActors();
  else
    NoteSeam("DrawSceneActors");
}

// ---- the frame --------------------------------------------------------------------------------------------

void FlushScene(JW_GraphicsWorld *page, int32_t drawObjects) {
  FlushHardwareScene(gHwFrame.view, page, &gHwScene.rect, drawObjects);
  ++gHwFrame.flushes;
  ResetDrawLists();
}

void BeginScenePass(ViewProjection *view, const JW_Rect &rect, bool, uint32_t flags, uint32_t mode,
                    uint32_t options) {
  HardwareFrame &f = gHwFrame;
  f.view = view;
  gHwScene.rect = rect;
  gHwScene.rectF[0] = float(rect.left), gHwScene.rectF[1] = float(rect.right);
  gHwScene.rectF[2] = float(rect.top), gHwScene.rectF[3] = float(rect.bottom);
  f.inset = mode & 0xFF;
  gHwScene.waterPlane = (!gHoleNoMirrorWater && !gHwScene.keyPassPending && (view->fovMode == 0 || gFogDensity != 0) &&
                         HoleWaterLevel() != 0.0f && !gHoleShadedWater)
                            ? 1
                            : 0;
  f.animatedWater = gHwScene.waterPlane ? 0 : 1;
  f.waterSkyDrawn = 0;
  gHwScene.waterTopY = gHwScene.rectF[3];
  gHwScene.depthLo = gDepthBands[3].lo;
  gHwScene.depthSpan = gDepthBands[3].span;
  ClearCornerCaches();
  TraversalState &t = f.walk;
  t = TraversalState{};
  t.farPhase = 1, t.firstLine = 1;
  t.runEndX = t.runEndZ = -1;
  f.viewDistance = view->distance;
  HorizonState &h = f.horizon;
  h.mode = HoleHorizonMode();
  h.minimum = 5000.0f, h.sum = 0.0f, h.count = 0;
  h.trackFirst = h.trackLast = h.mode != 0 ? 1 : 0;
  h.skyDrawn = 0;
  if (gHoleShadedWater)
    for (const auto &pair : gHoleSurfaceColours)
      if (SurfaceIsWater(pair[0])) {
        gHwScene.waterShade = pair[1];
        break;
      }
  Vec3 ball{};
  if (gCurrentPlayer) ball = gCurrentPlayer->record.position;
  const float dx = view->focusX - ball.x, dy = view->focusY - ball.y, dh = view->baseHeight - ball.z;
  f.clampHeight = view->baseHeight + (std::sqrt(dx * dx + dy * dy + dh * dh) <= 2.0f ? 0.25f : 1.5f);
  ResetDrawLists();
  ResetObjectBuffer();
  f.minObjectHeight = float(view->fovValid);
  f.stripes = BankStripesOn() ? 1 : 0;
  f.viewKind = uint8_t(flags & 0xFF);
  f.quarterHeight = float(int32_t(float(rect.bottom - rect.top) / 4.0f));
  BuildGridCameraTables(*view);
  f.ballCell[0] = int32_t(gGridHalfWidth - ball.x), f.ballCell[1] = int32_t(ball.y + gGridHalfDepth);
  float x0, d0, x1, d1;
  GridCameraPoint(0, 0, x0, d0);
  GridCameraPoint(1, 1, x1, d1);
  f.cellCentre[0] = (x1 - x0) * 0.5f, f.cellCentre[1] = (d1 - d0) * 0.5f;
  SelectTraversalOctant(*view);
  f.options = options;
  f.centreX = float(int32_t(view->centerXf + float(rect.left)));
  f.centreY = float(int32_t(view->centerYf + float(rect.top)));
  f.camCos = view->cosHeading, f.camSin = view->sinHeading;
  f.camHeight = view->eyeAbsHeight, f.focal = view->focal;
  view->pinX = view->pinTopY = -2048;
  view->pinDepth = 0;
  SelectStartLevel(*view);
  SkipToFirstVisibleCell();
  gHwScene.clock = float(PLAT_GetTickCount()) / 1000.0f;
  ResetSurfaceEmitters();
}

void EndScenePass() { RestoreLevelTextures(); }

// A hole that measures no horizon has its sky drawn before the walk, on the
// row the view itself gives the sky (as the software scene does): the row
// the walk remembers is never measured for such a hole, and a sky held there
// would not follow the view up and down.
void DrawSkyFirst() {
  const float depth = gHwFrame.inset ? 0.5f : 0.99998474f;
  DrawSkyHardware(gHwFrame.view, nullptr, depth, gHwScene.rect, 0, 0);
  gHwFrame.horizon.skyDrawn = 1;
}

void DrawDeferredSky(JW_GraphicsWorld *page) {
  HorizonState &h = gHwFrame.horizon;
  int32_t row;
  if (h.skyDrawn) {
    row = int32_t(gHwScene.horizonRow);
  } else {
    if (h.mode == 2 && h.count != 0)
      row = int32_t(std::nearbyint(h.sum)) / int32_t(h.count);
    else if (h.mode != 2 && h.minimum != 5000.0f)
      row = int32_t(std::nearbyint(h.minimum));
    else
      row = int32_t(gHwScene.horizonRow);
    gHwScene.horizonRow = float(row);
  }
  if (HoleHasScenery()) {
    const float width = float(gHwScene.rect.right - gHwScene.rect.left);
    const bool reflect = gHwScene.waterTopY != gHwScene.rectF[3] &&
                         gHwScene.waterTopY < float(row) + 3.0f * BankSkyHeight() * (width / float(gScreenWidth));
    if (!(h.skyDrawn && !reflect)) {
      const float saved = gHwScene.waterTopY;
      if (!h.skyDrawn && !reflect) gHwScene.waterTopY = float(row);
      DrawSceneryLayersFogged(gHwFrame.view, page, nullptr, gHwScene.rect, row, reflect ? 1u : 0u,
                              int32_t(gHwScene.waterTopY));
      gHwScene.waterTopY = saved;
    }
  } else {
    DrawSkyHardware(gHwFrame.view, page, 0.5f, gHwScene.rect, 1, row);
  }
  h.skyDrawn = 1;
}

void RenderSceneHardware(ViewProjection *view, JW_GraphicsWorld *page, JW_GraphicsWorld *back, const JW_Rect &rect,
                         uint32_t flags, uint32_t mode, uint32_t options, uint32_t skyMode) {
  if (view == nullptr || gDrawLists.arena == nullptr || gHoleRenderData.cells == nullptr) return;
  const uint8_t savedIndex = gRandomIndex;
  gRandomIndex = 37;
  HardwareFrame &f = gHwFrame;
  f.cells = f.flushes = 0;
  f.noPages = (page == nullptr && back == nullptr) ? 1 : 0;
  if (gDepthMarkClear && page && back && (mode & 0xFF) == 0) {
    gHwScene.keyPassPending = 1;
    gHwScene.waterDrawn = 0;
  } else {
    gHwScene.keyPassPending = 0;
    gHwScene.waterDrawn = HoleWaterLevel() != 0.0f ? 1 : 0;
  }
  f.remapWaterDepth = (!gDepthMarkClear && view->fovMode != 0) ? 1 : 0;
  if (gHwScene.keyPassPending && KeyPassRowsSuffice(*view)) {
    DrawPictureThenWaterKey(view, page, back, rect, flags, mode, options, skyMode);
  } else {
    JW_GraphicsWorld *depthWorld = back;
    for (;;) {
      ScenePass(view, page, depthWorld, rect, flags, mode, options, skyMode);
      if (page == nullptr) {
        // Straight to the screen: the hole map goes over the frame as a texture.
        if (gCameraMoverLinks.holeMapDraw) gCameraMoverLinks.holeMapDraw(0);
        else NoteSeam("HoleMapImage::Draw");
        break;
      }
      ReadBack(page, depthWorld, rect);
      if (gHwScene.keyPassPending && gHwScene.waterDrawn && depthWorld) {
        gHwScene.keyPassPending = 0;
        MarkWaterKeyPixels(page, depthWorld, rect);
        if (gFogDensity != 0) SetFogRenderStates();
        depthWorld = nullptr;
        continue;
      }
      break;
    }
  }
  gRandomIndex = savedIndex;
  WINDOW_unset();
  AdvanceTextureFrame(10);
}
