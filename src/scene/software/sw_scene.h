// The software scene: one view of the loaded hole painted without 3-D
// hardware. The grid is walked from its far side toward the eye one scan
// line (a row, a column or a diagonal of cells) at a time, in one of eight
// orders chosen by the heading; every corner is projected in 16.16 fixed
// point from two per-frame tables, every visible cell becomes a terrain
// entry of the main draw list (and a depth entry of the depth list), and the
// objects, the pin, the golfer, the balls and the tracked effects join the
// lists at the line they stand on. The sky is drawn first, at a horizon row
// measured on the far lines. Far lines are walked coarse (up to 8 x 8 cells
// at once) and refined toward the eye.
//
// All state lives for one call of RenderSceneSoftware. Main thread only.
#pragma once

#include <cstdint>

#include "gfx/jw/jw_graphics.h"
#include "scene/software/sw_lists.h"

struct Brush;
struct ViewProjection;

// ---- buffers --------------------------------------------------------------------------------------

// The sizes of the four work buffers in bytes, and the offset at which the
// scan flushes each. Read by AllocSceneBuffers.
struct SwBufferSizes {
  uint32_t mainList, mainFlush;
  uint32_t depthList, depthFlush;
  uint32_t objects, objectsFlush;
  uint32_t depthObjects, depthObjectsFlush;
};
inline constexpr SwBufferSizes kSwDefaultBufferSizes = {204800, 171200, 143360, 131360, 51200, 44800, 30720, 25920};
extern SwBufferSizes gSwBufferSizes;

// The software half of AllocSceneBuffers: the octant blocks when missing,
// the lists, the object buffers and the three tables; 2 when memory is
// short (nothing kept). The remembered horizon row starts at a quarter of
// the display height.
int16_t AllocSoftwareSceneBuffers();
void FreeSoftwareSceneBuffers();

// ---- the frame ------------------------------------------------------------------------------------------

// flags8: 0 or 1 draw the pin as the cup image while the current ball lies
// on the green or fringe, 0 also binds the flag to this view, 1 or 2 give
// pin entries the hole's own pin image. mode 0 is the main view. options:
// bits 1, 2, 4 the golfer, 8 (or 128) the balls, 32 the tracked effects.
// skyMode 2 also writes the sky and water into the depth image.
void RenderSceneSoftware(ViewProjection *view, JW_GraphicsWorld *page, JW_GraphicsWorld *back, const JW_Rect &rect,
                         uint32_t flags8, uint32_t mode, uint32_t options, uint32_t skyMode);

// One ground band of the scenery layers, drawn at once (while the sky is
// drawn) as a quad textured with the surface's texture in the given shade;
// turned to water below the water line while the water horizon is in
// force. Water bands also fill the depth image (skyMode 2) with the
// farthest value marked as water.
void SwEmitGroundQuad(float topLeftX, float topRightX, float bottomRightX, float bottomLeftX, float topY, float bottomY,
                      uint32_t surface, uint32_t shade, JW_GraphicsWorld *page, JW_GraphicsWorld *back);
// Makes the scenery layers draw their ground bands through SwEmitGroundQuad
// (what the program installs at start; tools drawing the scene do the same).
void InstallSwGroundBands();

// The octant (0-7) of a 16-bit heading: 45-degree sectors centred on the
// eight grid directions.
int32_t SwOctantForHeading(uint32_t heading);
// The scan line index of cell (c, r) in an octant's order (0 is farthest).
int32_t SwLineIndex(int32_t octant, int32_t c, int32_t r);

// ---- what the frame did (read by tests and the benchmark) -------------------------------------------

struct SwFrameStats {
  int32_t octant = 0;
  int32_t startStep = 0;   // the level the scan began at
  uint32_t lines = 0;      // scan lines ended
  uint32_t cells = 0;      // cells emitted
  uint32_t flushes = 0;    // lists run before the end
  bool flushedBeforeSky = false;
  uint32_t restarts = 0;   // water-horizon restarts
  uint32_t refinements = 0;
  int32_t horizonRow = 0;  // the row the sky was drawn at
  bool skyDrawn = false;
  bool nothingInView = false;
  uint32_t objects = 0, pins = 0, sprites = 0;  // entries appended
};
extern SwFrameStats gSwFrameStats;

// The row the sky falls back to when a frame measures none.
extern int32_t gSwHorizonRow;

// ---- the scan's state, shared with the object placement ---------------------------------------------

struct SwScene {
  ViewProjection *view = nullptr;
  JW_GraphicsWorld *page = nullptr, *back = nullptr;
  JW_Rect rect{};
  uint32_t flags8 = 0, mode = 0, options = 0, skyMode = 0;
  int32_t centreX = 0, centreY = 0;
  int32_t focal = 0, eyeHeight = 0, viewDistance = 0, targetHeight = 0;  // 16.16
  int32_t nearDistance = 0, midDistance = 0, farDistance = 0, textureDistance = 0;
  int32_t minObjectHeight = 1, quarterHeight = 0;  // pixels
  uint16_t viewBit = 0x8000;
  int32_t halfDiagX = 0, halfDiagDepth = 0;
  int32_t playerCell[2] = {};
  // The walk: kind 1 rows, 2 columns, 3-6 diagonals; (cx, cz) the cell,
  // (sx, sz) the step along the line, (lx, lz) the next line's start moved
  // by (ax, az) until the pivot (px, pz), (ex, ez) the line's end.
  int32_t octant = 0, kind = 1;
  int32_t cx = 0, cz = 0, sx = 0, sz = 0, ax = 0, az = 0, lx = 0, lz = 0, px = 0, pz = 0, ex = 0, ez = 0;
  int32_t xm = 0, zm = 0;
  int32_t step = 1, shift = 0;
  int32_t backUp = 2;
  int32_t switchDistances[3] = {};
  int32_t switchIndex = 3;
  int32_t linePosition = 0;   // the first object line of the current line
  int32_t nextObjectLine = 0; // object lines before it were placed
  int32_t nextMarkLine = 0;   // sprite marks before it were read
  bool finished = false, farRegion = true, firstLine = true;
  bool measureStarts = false, measureEnds = false, skyDrawn = false, nearSet = false;
  int32_t horizonMinimum = 5000, horizonSum = 0, horizonCount = 0;
  int32_t firstC = 0, firstR = 0, lastC = -1, lastR = -1;  // visible cells of the line
};
extern SwScene gSwScene;

// 16.16 camera x and depth of grid point (c, r), and its height (16.16,
// absolute) limited near the eye as the projection limits it.
void SwGridPoint(int32_t c, int32_t r, int32_t &x, int32_t &depth);
int32_t SwGridHeight(int32_t c, int32_t r);
// The screen point of a camera-space point (x, depth 16.16, absolute height
// 16.16): off-screen below the picture at depth 0.5 or less.
SwPoint SwProjectPoint(int32_t x, int32_t depth, int32_t height);
// round(focal / depth x 65536), the scale of the projection (depth > 0.5).
int32_t SwProjectionScale(int32_t depth);
// The lists are run and started again, the sky drawn first when it was not.
void SwFlushScene();
