// Terrain cells of the software scene: every visible cell of the terrain
// scan becomes a terrain quad in the main list (plain noise, textured,
// shaded, or composited from up to three layers), maybe followed by a shadow
// or a patch overlay, and, when a depth image is drawn, a depth entry in the
// depth list. Two emitter sets: the far set (cheaper handlers, no dither)
// until the scan comes nearer than the view's texture distance, then the near
// set.
//
// The cell emitters read the scan's position (gSwCellScan) and the corner
// block the scan has already projected into the corner slots of the next
// main-list entry (SwNextCornerSlots). Cell and patch data come from the
// hole: a patch number past its table, a mask pair past the mask table, or a
// mask outside the mask data draws the cell plain without follow-up; a
// shadow offset outside the mask data leaves the cell unshadowed.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "scene/hole_render_data.h"
#include "scene/software/sw_lists.h"

// Where the scan stands, as the emitters read it.
struct SwCellScan {
  int32_t column = 0, row = 0;  // grid cell of corner 0
  int32_t step = 1, shift = 0;  // level of detail: 1, 2, 4 or 8 and its log2
  HoleCellMap map;              // the level's cells
  bool stripes = false;         // fairway stripes on (the bank's flag)
  // The water horizon: while armed and not in force, water cells move the
  // water line up to their topmost corner.
  bool waterArmed = false, waterInForce = false;
  int32_t waterLine = 0;
  // The depth list: each cell's value is that of its first corner's depth
  // plus this extent (16.16); viewBit is 0x8000 for the main view; with
  // markWater (the main view's depth image written) water gets bit 0.
  int32_t depthExtent = 0;
  uint16_t viewBit = 0x8000;
  bool markWater = false;
};
extern SwCellScan gSwCellScan;

// Points the scan at a level's cell map (the locked hole's).
void SwSetCellLevel(int32_t step);

// Where the scan writes the next cell's four corners: the corner block of
// the main list's next entry (a scratch block when the list has no room,
// and the cell is then not emitted).
SwPoint *SwNextCornerSlots();

// The current cell into the main list; with depth, also its depth entry.
void SwEmitCell(int32_t cornerDepth);
void SwEmitCellWithDepth(int32_t cornerDepth);

// The two per-surface emitters: each makes the terrain quad of a texture
// record with the cell's four corner shades at the main list's write
// position (committed by the caller); null when the record has nothing to
// draw. The plain one draws noise; the textured one maps the texture.
using SwSurfaceEmitter = SwTerrainQuad *(*)(uint32_t record, const uint8_t shades[4]);
SwTerrainQuad *SwEmitPlainCell(uint32_t record, const uint8_t shades[4]);
SwTerrainQuad *SwEmitTexturedCell(uint32_t record, const uint8_t shades[4]);
// One emitter per terrain texture record (0-28), and the four handler
// slots the sets fill.
extern std::array<SwSurfaceEmitter, kTerrainTextureCount> gSwCellEmitters;
struct SwCellHandlers {
  SwHandler flatNoise, shadedNoise, shadedTextured, composited;
};
extern SwCellHandlers gSwCellHandlers;

// Far: every record plain (the stripe record textured at steps 4 and 8),
// undithered handlers. Near: textured records textured, the stripe record as
// the fairway's, dithered handlers.
void SwUseFarEmitters();
void SwUseNearEmitters();

// The depth value of a depth (16.16 yards): 0 for 0 or less, else depth /
// 700 with bit 0 clear (bit 0 marks water), 0x7ffe from 350 yards on, with
// the view bit.
uint16_t SwDepthValue(int32_t depth, uint16_t viewBit);

// Heights of the split diagonal's two grid points that differ by this much
// (16.16) or more make composite quads and overlays split along the other
// diagonal.
inline constexpr int32_t kSwSplitRise = 19660;
