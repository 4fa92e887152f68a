// The software scene's draw lists: the terrain scan does not draw, it appends
// self-describing entries to two lists and runs them afterwards (or whenever
// a list fills). The main list is drawn into the page's picture window, the
// depth list into the back page's depth image (16-bit, larger is farther).
//
// An entry is an in-memory record led by its handler; running a list calls
// each entry's handler with the entry's address, and the handler draws it
// and answers the bytes it occupies (with any record that trails it), so
// the runner needs no dispatch by kind. Entries are built by this program's
// own emitters; the handlers trust them, but every texture, mask and colour
// table they reach is bounded before it is read or written.
//
// Terrain entries carry a corner block: four screen points, corner 0 = grid
// point (column, row), 1 = (column + s, row), 2 = (column, row + s), 3 =
// (column + s, row + s). A quad is two triangles, from corner 0 (0, 1, 2)
// and from corner 1 (1, 2, 3).
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "gfx/jw/jw_graphics.h"
#include "scene/software/sw_raster.h"

struct Brush;
struct SHAPE;
struct ViewProjection;

using SwHandler = uint32_t (*)(const uint8_t *entry);

// A coverage mask of the hole's mask data with the bytes that may be read
// from it (its runs are read no further).
struct SwMask {
  const uint8_t *bytes = nullptr;
  uint32_t size = 0;
  std::span<const uint8_t> span() const { return {bytes, bytes ? size : 0}; }
};

// What follows a terrain quad: nothing, a shadow (both triangles darkened),
// or a patch overlay, whose record trails the quad.
enum : uint32_t { kSwNoFollowUp = 0, kSwShadowFollowUp = 1, kSwOverlayFollowUp = 2 };

// ---- main-list entries --------------------------------------------------------------------------

// Noise, textured, shaded noise and shaded textured quads: the surface's
// 64 x 64 texture and a shade (0-15) per corner.
struct SwTerrainQuad {
  SwHandler handler;
  SwPoint corners[4];
  uint32_t followUp;
  const SHAPE *texture;
  uint8_t shades[4];
};

// A cell whose ground changes inside it: a tile composed from the base
// layer, the overlay through mask 0 and the third layer (when there is one)
// through mask 1, by tile kind 0-7 (see scene/tile_compose.h). Texels are
// the layers' 64 x 64 textures; surfaces are their texture record numbers.
struct SwCompositeQuad {
  SwHandler handler;
  SwPoint corners[4];
  uint32_t followUp;
  uint8_t shades[4];
  SwMask mask0, mask1;
  const uint8_t *base, *overlay, *third;
  uint8_t baseSurface, overlaySurface, thirdSurface;
  uint8_t mirror;  // the texture coordinates mirrored (the corners were swapped)
  uint8_t tileKind;
};

// Trails a quad whose follow-up is the overlay (it has no handler): its own
// corners (the quad's, swapped when mirrored), the shadow bitmap, and its
// detail: 1 a soft 16 x 16 tile, 2 a smoothed 32 x 32 tile.
struct SwOverlayRecord {
  SwPoint corners[4];
  SwMask bitmap;
  uint8_t mirror;
  uint8_t detail;
};

// An object drawn stretched to width x height with its foot at (x, y): with
// an anchor scale (16.16) by the filtered stretch at the anchor scaled by
// it, else by the plain stretch.
struct SwObjectRecord {
  int16_t x, y, width, height;
  int32_t anchorScale;
  const Brush *image;
};
struct SwObjectBatch {
  SwHandler handler;
  uint32_t count;
  const SwObjectRecord *records;
};

// The pin standing at (x, y).
struct SwPinEntry {
  SwHandler handler;
  int16_t x, y, width, height;
  int32_t anchorScale;
};

struct SwBrushSprite {
  SwHandler handler;
  Brush *image;
  int16_t x, y, width, height;  // x, y: the foot point
};

struct SwBlendSprite {
  SwHandler handler;
  const SHAPE *image;
  int16_t x, y;  // top-left
};

// Another player's ball on the green: a bar from (x, y) to (x + width, y)
// drawn with a square pen of `height` pixels whose top-left corner follows
// the line (pixels x .. x + width + height - 1, y .. y + height - 1), over
// everything already drawn. colour is ARGB.
struct SwBallMarker {
  SwHandler handler;
  int16_t x, y, width, height;
  uint32_t colour;
};

// ---- depth-list entries -----------------------------------------------------------------------------

struct SwDepthQuad {
  SwHandler handler;
  SwPoint corners[4];
  uint32_t value;  // the low 16 bits are written
};

// A cell partly under water: the tile of the composite quad it belongs to,
// composed from all-0 and all-1 layers, gives value0 where it is 0 and
// value1 where it is 1.
struct SwDepthCompositeQuad {
  SwHandler handler;
  SwPoint corners[4];
  uint16_t value0, value1;
  SwMask mask0, mask1;
  uint8_t mirror;
  uint8_t tileKind;
};

// An object's silhouette: its image drawn with every colour of its table
// replaced by the depth value.
struct SwDepthObjectRecord {
  int16_t x, y, width, height;
  const Brush *image;
  uint32_t depth;
};
struct SwDepthObjectBatch {
  SwHandler handler;
  uint32_t count;
  const SwDepthObjectRecord *records;
};

struct SwDepthPin {
  SwHandler handler;
  int16_t x, y, height;
  uint32_t depth;
};

// ---- handlers ---------------------------------------------------------------------------------------------

// Terrain quads (each draws its first triangle, the follow-up's first part,
// its second triangle, the follow-up's second part).
uint32_t SwDrawNoiseQuad(const uint8_t *entry);
uint32_t SwDrawTexturedQuad(const uint8_t *entry);
uint32_t SwDrawShadedNoiseQuad(const uint8_t *entry);
uint32_t SwDrawShadedNoiseQuadDithered(const uint8_t *entry);
uint32_t SwDrawShadedQuadUndithered(const uint8_t *entry);
uint32_t SwDrawShadedQuad(const uint8_t *entry);
uint32_t SwDrawCompositeQuad(const uint8_t *entry);
uint32_t SwDrawShadedCompositeQuad(const uint8_t *entry);
uint32_t SwDrawShadedCompositeQuadDithered(const uint8_t *entry);
// Objects, the pin and the sprites.
uint32_t SwDrawObjectBatch(const uint8_t *entry);
uint32_t SwDrawPin(const uint8_t *entry);
uint32_t SwDrawBrushSprite(const uint8_t *entry);
uint32_t SwDrawBlendSprite(const uint8_t *entry);
uint32_t SwDrawBallMarker(const uint8_t *entry);
// The depth list.
uint32_t SwDrawDepthQuad(const uint8_t *entry);
uint32_t SwDrawDepthCompositeQuad(const uint8_t *entry);
uint32_t SwDrawDepthObjectBatch(const uint8_t *entry);
uint32_t SwDrawDepthPin(const uint8_t *entry);

// The shaded textured quad the information panels draw: four corners, a
// 64 x 64 texture and a shade per corner through the hole's shade ramps,
// dithered, into the current window.
void SwDrawShadedQuad(const SwPoint corners[4], const SHAPE *texture, const uint8_t shades[4]);

// ---- the lists ---------------------------------------------------------------------------------------------

struct SwDrawList {
  uint8_t *begin = nullptr;
  uint32_t capacity = 0;    // bytes
  uint32_t flushLimit = 0;  // the scan flushes once `used` reaches it
  uint32_t used = 0;
};
extern SwDrawList gSwMainList;
extern SwDrawList gSwDepthList;

inline constexpr uint32_t kSwMainListBytes = 204800, kSwMainListFlush = 171200;
inline constexpr uint32_t kSwDepthListBytes = 143360, kSwDepthListFlush = 131360;

// 0, or 2 when memory is short (nothing is kept then).
int16_t SwAllocDrawLists();
void SwFreeDrawLists();
inline bool SwListFull(const SwDrawList &list) { return list.used >= list.flushLimit; }

// Room for an entry of `bytes` at the list's write position (null when the
// list lacks it); SwListCommit then moves the write position past it.
uint8_t *SwListReserve(SwDrawList &list, uint32_t bytes);
void SwListCommit(SwDrawList &list, uint32_t bytes);
// An entry of its kind led by its handler, appended (null when full).
template <typename Entry>
Entry *SwListAppend(SwDrawList &list, SwHandler handler) {
  auto *entry = reinterpret_cast<Entry *>(SwListReserve(list, sizeof(Entry)));
  if (entry == nullptr) return nullptr;
  *entry = Entry{};
  entry->handler = handler;
  SwListCommit(list, sizeof(Entry));
  return entry;
}

// Runs a list's entries from its start into the current window; the number
// of entries run. A handler that answers 0 or a size past the list's end
// stops the run.
uint32_t SwRunList(const SwDrawList &list);

// ---- the hole's shade ramps ---------------------------------------------------------------------------

// Shade s's ramp is the hole's terrain palette s (palette 16 repeats 15),
// copied at the hole's load; black until then, and for a palette the hole
// lacks.
extern const uint16_t *gSwShadeRamps[kSwRampLevels];
// Fills the ramps from the loaded hole's terrain palettes; 0.
int16_t BuildHolePaletteTables();

// ---- frames -------------------------------------------------------------------------------------------------

// The six tile images that composite, depth and overlay tiles are composed
// into (set 0: composite and depth tiles, set 1: overlay tiles; sizes 16, 32
// and 64 at index 0-2; 8-bit), headed at start-up by InitSoftwareTileTables
// (scene/scene_services.h), which also clears the reduced terrain images
// and the software detail circle.
const SHAPE *SwTileImage(int set, int sizeIndex);

// Starts both lists empty and takes the frame's drawing context; with the
// hole's sky mode 0 the sky is drawn at once (into the depth image too when
// skyMode is 2).
void SwBeginLists(const ViewProjection *view, JW_GraphicsWorld *page, JW_GraphicsWorld *backPage, const JW_Rect &rect,
                  uint8_t flags8, uint32_t skyMode);
// Fills the rectangle of the back page's depth image with the farthest value
// of the view's half (0xfffe main view, mode 0; else 0x7ffe).
void SwClearDepthImage(const ViewProjection *view, JW_GraphicsWorld *backPage, const JW_Rect &rect, uint32_t mode,
                       uint32_t skyMode);
// Run the main list into the page's picture and the depth list into the back
// page's depth image, each clipped to the rectangle. After the depth list no
// object image keeps a depth-filled colour table.
void SwRunMainList(const ViewProjection *view, JW_GraphicsWorld *page, const JW_Rect &rect);
void SwRunDepthList(const ViewProjection *view, JW_GraphicsWorld *backPage, const JW_Rect &rect, uint32_t mode);
