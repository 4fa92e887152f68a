// The software scene's draw lists, their handlers, the tile images the
// composite and overlay entries are composed into, and the frame's begin,
// depth clear and runs.
#include "scene/software/sw_lists.h"

#include <algorithm>
#include <cstring>

#include "course/course_graphics.h"
#include "course/holes/hole_inf.h"
#include "gfx/cora/blit.h"
#include "gfx/cora/shape.h"
#include "gfx/cora/window.h"
#include "gfx/jw/cursor.h"
#include "gfx/raster/scaled.h"
#include "gfx/shapes/brush.h"
#include "gfx/shapes/shape_convert.h"
#include "scene/detail_radius.h"
#include "scene/hardware/hw_backend.h"
#include "scene/hardware/hw_frame.h"
#include "scene/hardware/hw_objects.h"
#include "scene/hole_render_data.h"
#include "scene/scene_services.h"
#include "scene/sky.h"
#include "scene/tile_compose.h"
#include "sys/jw/jw_mem.h"

// Holds the software scene's two draw lists and draws them entry by entry. SwBeginLists empties
// both and records the frame's target; after the emitters have filled them, each run selects a
// window and clip and calls the handler at the start of each entry, whose returned size leads to
// the next. Composite and overlay quads are composed into a few shared tiles just before drawing,
// so a tile's content lasts only for the quad at hand. Depth silhouettes borrow an object image's
// colour table, which has to be put back before that image is drawn in its own colours.
SwDrawList gSwMainList;
SwDrawList gSwDepthList;

namespace {
// The ramps' colours: copies of the hole's palettes, which go with the
// course while the ramps outlive it.
uint16_t gRampColours[kSwRampLevels][256];
}  // namespace

// The pointers lead to static storage, so a ramp can be read before any hole is loaded and is then
// all zero.
const uint16_t *gSwShadeRamps[kSwRampLevels] = {
    gRampColours[0],  gRampColours[1],  gRampColours[2],  gRampColours[3],  gRampColours[4],  gRampColours[5],
    gRampColours[6],  gRampColours[7],  gRampColours[8],  gRampColours[9],  gRampColours[10], gRampColours[11],
    gRampColours[12], gRampColours[13], gRampColours[14], gRampColours[15], gRampColours[16]};

// The quad handlers find the corner block of either terrain kind in one
// place.
static_assert(offsetof(SwTerrainQuad, corners) == offsetof(SwCompositeQuad, corners));
// The cell emitters write the follow-up of both quad kinds through the terrain quad's offset, so
// the two must agree.
static_assert(offsetof(SwTerrainQuad, followUp) == offsetof(SwCompositeQuad, followUp));

namespace {

// ---- tiles, masks, coordinates ---------------------------------------------------------------------------

constexpr int kTileSizes[3] = {16, 32, 64};

// Header and pixels in one block with room for the largest tile; the smaller sizes use just the
// front part.
struct TileImage {
  alignas(8) uint8_t bytes[SHAPE_HEADERSIZE + 64 * 64];
  SHAPE *shape() { return reinterpret_cast<SHAPE *>(bytes); }
};
// Two sets are needed because an overlay is composed between the two triangles of its quad. With
// one set it would overwrite the composite tile before the second triangle is drawn.
TileImage gTiles[2][3];  // set A, set B; 16, 32, 64
enum : int { kSetComposite = 0, kSetOverlay = 1 };

// Any size other than 16 or 32 selects the 64-pixel tile.
int SizeIndex(int size) { return size == 16 ? 0 : size == 32 ? 1 : 2; }
SHAPE *Tile(int set, int size) { return gTiles[set][SizeIndex(size)].shape(); }

// Writes the image headers once. Composing later changes just the pixels, so this must run before
// a tile is drawn.
void HeadTiles() {
  for (auto &set : gTiles)
    for (int i = 0; i < 3; ++i) {
      std::memset(set[i].bytes, 0, sizeof set[i].bytes);
      SHAPE *s = set[i].shape();
      s->settype(uint8_t(SHAPE_typefordepth(8)));
      s->setwidth(kTileSizes[i]);
      s->setheight(kTileSizes[i]);
    }
}

// The layers the depth composite is built from: all 0 and all 1.
uint8_t gMaskTiles[2][kLayerTexels];

// The bytes act as palette indices in the depth composite: 0 picks the base's value and 1 that of
// the layers over it.
void FillMaskTiles() {
  std::memset(gMaskTiles[0], 0, kLayerTexels);
  std::memset(gMaskTiles[1], 1, kLayerTexels);
}

// Per tile size, variant 0 and variant 1 (u mirrored), the four corners.
constexpr SwTexCoord Corner(int u, int v) { return {u << 16, v << 16}; }
// Coordinates are 16.16 and end at size minus 1. A mirrored quad has its corners swapped pairwise,
// so its u values are swapped too: corner 0 is then the former corner 1 and keeps (15, 0) on a
// 16-pixel tile. The image thus stays in place and just the diagonal changes.
constexpr SwTexCoord kCoords[3][2][4] = {
    {{Corner(0, 0), Corner(15, 0), Corner(0, 15), Corner(15, 15)},
     {Corner(15, 0), Corner(0, 0), Corner(15, 15), Corner(0, 15)}},
    {{Corner(0, 0), Corner(31, 0), Corner(0, 31), Corner(31, 31)},
     {Corner(31, 0), Corner(0, 0), Corner(31, 31), Corner(0, 31)}},
    {{Corner(0, 0), Corner(63, 0), Corner(0, 63), Corner(63, 63)},
     {Corner(63, 0), Corner(0, 0), Corner(63, 63), Corner(0, 63)}},
};
const SwTexCoord *Coords(int size, uint8_t mirror) { return kCoords[SizeIndex(size)][mirror ? 1 : 0]; }

// The depth tiles are never composed with textured reading.
constexpr int kDepthTileKind[kTileKinds] = {0, 1, 2, 3, 4, 0, 3, 4};

// ---- the frame's drawing context ----------------------------------------------------------------------

// The window a run draws into and its clip, set again after a draw that
// changes the current window.
WINDOW *gRunTarget = nullptr;
JW_Rect gRunRect = {};

// The window comes first because the clip is set on the current one.
void SelectTarget(WINDOW *window, const JW_Rect &rect) {
  WINDOW_set(window);
  WINDOW_setclip(rect.left, rect.top, rect.right, rect.bottom);
}

// ---- the palette save area ----------------------------------------------------------------------------

// The one object image whose colour table holds a depth value, and the
// table's header and colours as they were.
struct SavedTable {
  // Room for a 16-byte header and 256 colours of four bytes, the larger of the two accepted table
  // forms.
  uint8_t bytes[16 + 256 * 4];
  uint32_t size = 0;
  SHAPE *table = nullptr;
  const SHAPE *holder = nullptr;
};
// There is a single save area, so no more than one table can be borrowed at a time.
SavedTable gSavedTable;

// The colour table a depth silhouette is written through: the image's chained
// table of 256 colours, 5-6-5 or 8-8-8-8 (the course's object images carry
// the latter), whose entries the 8-to-16-bit draw reads. Null for any other
// image: it gets no silhouette.
SHAPE *DepthTable(const SHAPE *image) {
  if (image == nullptr || image->type() != SHAPE_TYPE_8) return nullptr;
  const SHAPE *clut = SHAPE_clut(image);
  if (clut == nullptr || clut->width() < 256) return nullptr;
  if (clut->type() != SHAPE_CLUT_565 && clut->type() != SHAPE_CLUT_8888) return nullptr;
  // The constness is dropped because the table is overwritten for a while and later restored.
  return const_cast<SHAPE *>(clut);
}

// Copies header and colours back, and with the header the table's original type. Calling it with
// nothing borrowed does nothing, so it can be called at any frame step.
void PutTableBack() {
  if (gSavedTable.table != nullptr) std::memcpy(gSavedTable.table->b, gSavedTable.bytes, gSavedTable.size);
  gSavedTable.table = nullptr;
  gSavedTable.holder = nullptr;
}

// The image's table, its own header and colours saved first unless they
// already are. An 8-8-8-8 table is read as 5-6-5 while it holds the depth,
// as the sprites' depth stamps do.
SHAPE *TakeTable(const SHAPE *image) {
  // The same image again keeps its first saved copy. Saving once more would store the depth
  // colours as if they were the original ones.
  if (image != nullptr && image == gSavedTable.holder) return gSavedTable.table;
  SHAPE *clut = DepthTable(image);
  if (clut == nullptr) return nullptr;
  // The previous table must go back before its saved bytes are overwritten below.
  PutTableBack();
  // Measured from the original type, before it is changed: 1040 bytes for 8-8-8-8 and 528 for
  // 5-6-5.
  gSavedTable.size = 16 + 256 * (clut->type() == SHAPE_CLUT_8888 ? 4 : 2);
  std::memcpy(gSavedTable.bytes, clut->b, gSavedTable.size);
  // Comes after the copy, so that the saved header still names the original type.
  clut->settype(SHAPE_CLUT_565);
  gSavedTable.table = clut;
  gSavedTable.holder = image;
  return clut;
}

// ---- helpers -----------------------------------------------------------------------------------------------

const WINDOW &Target() { return WINDOW_current; }

SwShadeRamp Ramps() { return gSwShadeRamps; }
// Shades past the last level use level 16 instead of reading beyond the array.
const uint16_t *Ramp(uint8_t shade) { return gSwShadeRamps[std::min<int>(shade, kSwRampLevels - 1)]; }

// Shades become 16.16 so that they can be interpolated across a triangle: shade 10 is 655360.
void Shades16(const uint8_t in[4], int32_t out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = int32_t(in[i]) << 16;
}

const SwPoint *QuadCorners(const uint8_t *entry) {
  return reinterpret_cast<const SwPoint *>(entry + offsetof(SwTerrainQuad, corners));
}

// Multiplies by a 16.16 factor and rounds to nearest, in 64 bits so the product cannot overflow.
// An anchor of 7 at half scale (0x8000) gives 4.
int32_t ScaledAnchor(int32_t anchor, int32_t scale) { return int32_t((int64_t(anchor) * scale + 0x8000) >> 16); }

bool LayerTextured(uint8_t record) { return record < kTerrainTextureCount && gTerrainTextures[record].textured != 0; }

// ---- follow-ups ---------------------------------------------------------------------------------------------

// The overlay tile of the quad being drawn and its coordinates.
const SHAPE *gOverlayTile = nullptr;
// Kept from the first half of an overlay to the second, so the tile is composed once per quad.
const SwTexCoord *gOverlayCoords = nullptr;

void NoFollowUpFirst(const uint8_t *, uint32_t) {}
// Returns the bytes that follow the quad, here none.
uint32_t NoFollowUpSecond(const uint8_t *, uint32_t) { return 0; }

void ShadowFirst(const uint8_t *quad, uint32_t) { SwDarkenTriangle(Target(), QuadCorners(quad)); }
uint32_t ShadowSecond(const uint8_t *quad, uint32_t) {
  // Starting one corner further on gives corners 1, 2, 3, the quad's second triangle.
  SwDarkenTriangle(Target(), QuadCorners(quad) + 1);
  return 0;
}

void OverlayFirst(const uint8_t *quad, uint32_t quadSize) {
  // The record starts right behind its quad, and the two quad kinds differ in size, so the size is
  // passed in.
  const auto &r = *reinterpret_cast<const SwOverlayRecord *>(quad + quadSize);
  const int size = r.detail == 2 ? 32 : 16;
  SHAPE *tile = Tile(kSetOverlay, size);
  if (size == 32)
    ComposeShadowTile32Smoothed(r.bitmap.span(), tile->data());
  else
    ComposeShadowTile16(r.bitmap.span(), true, tile->data());
  gOverlayTile = tile;
  gOverlayCoords = Coords(size, r.mirror);
  // Draws from the record's own corners, which the emitter copied after mirroring; the null stands
  // where other quads pass a shade ramp.
  SwFillTexturedTriangle(Target(), r.corners, gOverlayTile, gOverlayCoords, nullptr);
}
uint32_t OverlaySecond(const uint8_t *quad, uint32_t quadSize) {
  const auto &r = *reinterpret_cast<const SwOverlayRecord *>(quad + quadSize);
  if (gOverlayTile != nullptr) SwFillTexturedTriangle(Target(), r.corners + 1, gOverlayTile, gOverlayCoords + 1, nullptr);
  // Cleared so that a later quad cannot draw with a tile composed for this one.
  gOverlayTile = nullptr;
  // Counts the record even when nothing was drawn, or the run would take it for the next entry.
  return sizeof(SwOverlayRecord);
}

struct FollowUp {
  void (*first)(const uint8_t *quad, uint32_t quadSize);
  uint32_t (*second)(const uint8_t *quad, uint32_t quadSize);
};
// Indexed by the quad's follow-up value, so the order here must match those constants.
constexpr FollowUp kFollowUps[3] = {
    {NoFollowUpFirst, NoFollowUpSecond}, {ShadowFirst, ShadowSecond}, {OverlayFirst, OverlaySecond}};

// A quad: its first triangle, the follow-up's first part, its second
// triangle, the follow-up's second part.
template <typename Quad, typename Triangle>
uint32_t DrawQuad(const uint8_t *entry, Triangle &&triangle) {
  const auto &q = *reinterpret_cast<const Quad *>(entry);
  // A value outside the table is treated as no follow-up.
  const FollowUp &f = kFollowUps[q.followUp < 3 ? q.followUp : 0];
  triangle(q, 0);
  f.first(entry, sizeof(Quad));
  triangle(q, 1);
  // Quad plus follow-up is the whole entry, the same sum that the emitter committed.
  return uint32_t(sizeof(Quad)) + f.second(entry, sizeof(Quad));
}

// ---- terrain quads -------------------------------------------------------------------------------------------

uint32_t DrawShadedNoise(const uint8_t *entry, bool dither) {
  // The index k selects the triangle: corners and shades 0, 1, 2 for the first and 1, 2, 3 for the
  // second, so the two meet along edge 1-2.
  return DrawQuad<SwTerrainQuad>(entry, [dither](const SwTerrainQuad &q, int k) {
    int32_t shades[4];
    Shades16(q.shades, shades);
    SwFillShadedNoiseTriangle(Target(), q.corners + k, shades + k, q.texture, Ramps(), dither);
  });
}

uint32_t DrawShadedTextured(const uint8_t *entry, bool dither) {
  return DrawQuad<SwTerrainQuad>(entry, [dither](const SwTerrainQuad &q, int k) {
    int32_t shades[4];
    Shades16(q.shades, shades);
    // Size 64 is fixed, as the cell emitters accept only images 64 wide. Terrain quads always use
    // the unmirrored coordinates.
    SwFillShadedTexturedTriangle(Target(), q.corners + k, shades + k, q.texture, Coords(64, 0) + k, Ramps(), dither);
  });
}

// The composite quad's tile (set A, of its kind's size); null when the kind
// has no tile or a layer is missing.
const SHAPE *ComposeQuadTile(const SwCompositeQuad &q) {
  const int size = TileKindSize(q.tileKind);
  if (size == 0) return nullptr;
  const TerrainTileLayers<uint8_t> layers{q.base,
                                          q.overlay,
                                          q.third,
                                          LayerTextured(q.baseSurface),
                                          LayerTextured(q.overlaySurface),
                                          LayerTextured(q.thirdSurface)};
  SHAPE *tile = Tile(kSetComposite, size);
  // The tile is passed with its exact length, 1024 bytes for size 32, and a refused composition
  // leaves the quad undrawn.
  if (!ComposeTerrainTile(q.tileKind, layers, q.mask0.span(), q.mask1.span(), {tile->data(), size_t(size) * size}))
    return nullptr;
  return tile;
}

uint32_t DrawComposite(const uint8_t *entry, bool shaded, bool dither) {
  const auto &quad = *reinterpret_cast<const SwCompositeQuad *>(entry);
  // Composed once, ahead of both triangles, which then share the tile.
  const SHAPE *tile = ComposeQuadTile(quad);
  const SwTexCoord *coords = tile ? Coords(tile->width(), quad.mirror) : nullptr;
  return DrawQuad<SwCompositeQuad>(entry, [&](const SwCompositeQuad &q, int k) {
    // Skips just the triangles. The follow-up still runs and the full size is still returned, so
    // the list stays in step.
    if (tile == nullptr) return;
    if (!shaded) {
      // The unshaded form is chosen when all four shades are equal, so the first stands for all.
      SwFillTexturedTriangle(Target(), q.corners + k, tile, coords + k, Ramp(q.shades[0]));
      return;
    }
    int32_t shades[4];
    Shades16(q.shades, shades);
    SwFillShadedTexturedTriangle(Target(), q.corners + k, shades + k, tile, coords + k, Ramps(), dither);
  });
}

}  // namespace

// ---- handlers of the main list --------------------------------------------------------------------------

uint32_t SwDrawNoiseQuad(const uint8_t *entry) {
  return DrawQuad<SwTerrainQuad>(entry, [](const SwTerrainQuad &q, int k) {
    // The flat handler is given only to quads with four equal shades, so the first one selects the
    // ramp.
    SwFillNoiseTriangle(Target(), q.corners + k, q.texture, Ramp(q.shades[0]));
  });
}

uint32_t SwDrawTexturedQuad(const uint8_t *entry) {
  return DrawQuad<SwTerrainQuad>(entry, [](const SwTerrainQuad &q, int k) {
    SwFillTexturedTriangle(Target(), q.corners + k, q.texture, Coords(64, 0) + k, Ramp(q.shades[0]));
  });
}

uint32_t SwDrawShadedNoiseQuad(const uint8_t *entry) { return DrawShadedNoise(entry, false); }
uint32_t SwDrawShadedNoiseQuadDithered(const uint8_t *entry) { return DrawShadedNoise(entry, true); }
uint32_t SwDrawShadedQuadUndithered(const uint8_t *entry) { return DrawShadedTextured(entry, false); }
uint32_t SwDrawShadedQuad(const uint8_t *entry) { return DrawShadedTextured(entry, true); }
uint32_t SwDrawCompositeQuad(const uint8_t *entry) { return DrawComposite(entry, false, false); }
uint32_t SwDrawShadedCompositeQuad(const uint8_t *entry) { return DrawComposite(entry, true, false); }
uint32_t SwDrawShadedCompositeQuadDithered(const uint8_t *entry) { return DrawComposite(entry, true, true); }

// Draws straight into the current window without a list entry, dithered and without a follow-up.
// The coordinates follow the texture's own width, where the list handlers assume 64.
void SwDrawShadedQuad(const SwPoint corners[4], const SHAPE *texture, const uint8_t shades[4]) {
  if (!SwIsFillTexture(texture)) return;
  int32_t s[4];
  Shades16(shades, s);
  const SwTexCoord *coords = Coords(texture->width(), 0);
  for (int k = 0; k < 2; ++k)
    SwFillShadedTexturedTriangle(WINDOW_current, corners + k, s + k, texture, coords + k, Ramps(), true);
}

uint32_t SwDrawObjectBatch(const uint8_t *entry) {
  const auto &batch = *reinterpret_cast<const SwObjectBatch *>(entry);
  JW_IdleCursor();
  for (uint32_t i = 0; i < batch.count; ++i) {
    const SwObjectRecord &r = batch.records[i];
    const SHAPE *shape = r.image ? r.image->image : nullptr;
    if (shape == nullptr) continue;
    // With an anchor scale, x and y name the anchor point, and the scaled anchor is taken off to
    // place the image. Without one they go to the drawing call unchanged.
    if (r.anchorScale != 0)
      SHAPE_drawstretched32(shape, r.x - ScaledAnchor(r.image->anchorX, r.anchorScale),
                            r.y - ScaledAnchor(r.image->anchorY, r.anchorScale), r.width, r.height);
    else
      SHAPE_drawstretched(r.width, r.height, shape, r.x, r.y);
  }
  // Batches have a fixed size in the list however many records are in use.
  return sizeof(SwObjectBatch);
}

uint32_t SwDrawPin(const uint8_t *entry) {
  const auto &e = *reinterpret_cast<const SwPinEntry *>(entry);
  const Brush *image = &gHoleObjects[kPinObjectType].main;
  int32_t width = e.width;
  // Flags 1 and 2 switch to the flag brush, whose width follows its own proportions: at height 60
  // a 20 by 80 image is drawn 15 wide. Otherwise the entry's width holds.
  if (gFrameTarget.flags == 1 || gFrameTarget.flags == 2) {
    image = &gPinFlagBrush;
    // A pin image without rows gives no width to draw it at.
    if (image->height <= 0) return sizeof(SwPinEntry);
    width = int32_t(e.height) * image->width / image->height;
  }
  // The full size is returned on early exits too, so that the run goes on with the next entry.
  if (image->image == nullptr) return sizeof(SwPinEntry);
  if (e.anchorScale == 0) {
    SHAPE_drawstretched(width, e.height, image->image, e.x, e.y);
    // The pole from just above the foot to just below the top.
    if (e.height > 1) GRAPH_drawline(e.x, e.y - 1, e.x, e.y - e.height + 1, GRAPH_makecolour(0xD9C111u));
  } else {
    SHAPE_drawstretched32(image->image, e.x - ScaledAnchor(image->anchorX, e.anchorScale),
                          e.y - ScaledAnchor(image->anchorY, e.anchorScale), width, e.height);
  }
  return sizeof(SwPinEntry);
}

uint32_t SwDrawBrushSprite(const uint8_t *entry) {
  const auto &e = *reinterpret_cast<const SwBrushSprite *>(entry);
  if (e.image == nullptr) return sizeof(SwBrushSprite);
  JW_Rect drawn;
  // A copy, because the brush drawer takes a pointer that is not const and the run's own clip is
  // needed again below.
  JW_Rect clip = gRunRect;
  BrushDrawScaled(e.image, gFrameTarget.page, &drawn, e.width, e.height, e.x, e.y, &clip);
  // The brush drawer leaves another window current.
  if (gRunTarget != nullptr) SelectTarget(gRunTarget, gRunRect);
  return sizeof(SwBrushSprite);
}

uint32_t SwDrawBlendSprite(const uint8_t *entry) {
  const auto &e = *reinterpret_cast<const SwBlendSprite *>(entry);
  if (e.image != nullptr) SHAPE_blend(e.image, e.x, e.y);
  return sizeof(SwBlendSprite);
}

uint32_t SwDrawBallMarker(const uint8_t *entry) {
  const auto &e = *reinterpret_cast<const SwBallMarker *>(entry);
  const uint32_t c = e.colour;
  // Packs 8-8-8 into 5-6-5 by dropping the low bits of each channel: 0xFF8040 becomes 0xFC08.
  const auto colour = uint16_t(((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F));
  // The box is wider than the entry's width by its height, so width 0 still gives a square. A
  // height of 0 or a negative width draws nothing.
  if (e.height > 0 && e.width >= 0) GRAPH_fillrect(e.x, e.y, e.width + e.height, e.height, colour);
  return sizeof(SwBallMarker);
}

// ---- handlers of the depth list ---------------------------------------------------------------------------

uint32_t SwDrawDepthQuad(const uint8_t *entry) {
  const auto &q = *reinterpret_cast<const SwDepthQuad *>(entry);
  // The depth value is written as if it were a colour, the same over both triangles.
  SwFillFlatTriangle(Target(), q.corners, uint16_t(q.value));
  SwFillFlatTriangle(Target(), q.corners + 1, uint16_t(q.value));
  return sizeof(SwDepthQuad);
}

uint32_t SwDrawDepthCompositeQuad(const uint8_t *entry) {
  const auto &q = *reinterpret_cast<const SwDepthCompositeQuad *>(entry);
  // The mapped kinds 5, 6 and 7 become 0, 3 and 4, as the constant mask layers have no texture to
  // map. An unknown kind is treated as 0.
  const int kind = kDepthTileKind[q.tileKind < kTileKinds ? q.tileKind : 0];
  const int size = TileKindSize(kind);
  // The third layer exists only when a second mask does; it uses the same all-1 tile as the
  // overlay, so both take value1.
  const TerrainTileLayers<uint8_t> layers{gMaskTiles[0], gMaskTiles[1], q.mask1.bytes ? gMaskTiles[1] : nullptr};
  // Shares the composite set with the main list, which works because each tile is drawn before the
  // next entry is composed.
  SHAPE *tile = Tile(kSetComposite, size);
  if (!ComposeTerrainTile(kind, layers, q.mask0.span(), q.mask1.span(), {tile->data(), size_t(size) * size}))
    return sizeof(SwDepthCompositeQuad);
  uint16_t palette[256];
  // Tile bytes are 0 or 1, so entry 1 gets the upper layers' value and the rest the base's.
  std::fill(std::begin(palette), std::end(palette), q.value0);
  palette[1] = q.value1;
  const SwTexCoord *coords = Coords(size, q.mirror);
  SwFillTexturedTriangle(Target(), q.corners, tile, coords, palette);
  SwFillTexturedTriangle(Target(), q.corners + 1, tile, coords + 1, palette);
  return sizeof(SwDepthCompositeQuad);
}

uint32_t SwDrawDepthObjectBatch(const uint8_t *entry) {
  const auto &batch = *reinterpret_cast<const SwDepthObjectBatch *>(entry);
  JW_IdleCursor();
  for (uint32_t i = 0; i < batch.count; ++i) {
    const SwDepthObjectRecord &r = batch.records[i];
    const SHAPE *shape = r.image ? r.image->image : nullptr;
    SHAPE *table = TakeTable(shape);
    // Images without a suitable colour table leave no silhouette, but the rest of the batch goes
    // on.
    if (table == nullptr) continue;
    // With one depth in the whole table, the ordinary stretched draw writes that depth whatever
    // the pixel's index. It has to be filled anew per record, since one image may appear at
    // several depths.
    ShapeFillPalette(table, uint16_t(r.depth));
    SHAPE_drawstretched(r.width, r.height, shape, r.x, r.y);
  }
  return sizeof(SwDepthObjectBatch);
}

uint32_t SwDrawDepthPin(const uint8_t *entry) {
  const auto &e = *reinterpret_cast<const SwDepthPin *>(entry);
  const HoleObject &pin = gHoleObjects[kPinObjectType];
  SHAPE *table = TakeTable(pin.main.image);
  if (table == nullptr) return sizeof(SwDepthPin);
  ShapeFillPalette(table, uint16_t(e.depth));
  // The ratio is width over height in 16.16: height 50 at 0x4000 gives 12.5, rounded to 13.
  const int32_t width = ScaledAnchor(e.height, pin.ratioFixed);
  SHAPE_drawstretched(width, e.height, pin.main.image, e.x, e.y);
  // The same pole line as in the picture, so the depth silhouette includes it.
  if (e.height > 1) GRAPH_drawline(e.x, e.y - 1, e.x, e.y - e.height + 1, uint16_t(e.depth));
  return sizeof(SwDepthPin);
}

// ---- the lists ---------------------------------------------------------------------------------------------

int16_t SwAllocDrawLists() {
  // Frees earlier lists first, so a repeated call does not leak them.
  SwFreeDrawLists();
  auto *main = static_cast<uint8_t *>(JW_MemTryAllocPtr(kSwMainListBytes, 0));
  auto *depth = static_cast<uint8_t *>(JW_MemTryAllocPtr(kSwDepthListBytes, 0));
  // Both lists or neither: whichever block was obtained is given back, and the lists stay empty
  // with error 2.
  if (main == nullptr || depth == nullptr) {
    if (main) JW_MemFreePtr(main);
    if (depth) JW_MemFreePtr(depth);
    return 2;
  }
  gSwMainList = {main, kSwMainListBytes, kSwMainListFlush, 0};
  gSwDepthList = {depth, kSwDepthListBytes, kSwDepthListFlush, 0};
  return 0;
}

// Resets the lists as well, and a null start makes later reservations fail and runs end at once.
void SwFreeDrawLists() {
  for (SwDrawList *list : {&gSwMainList, &gSwDepthList}) {
    if (list->begin) JW_MemFreePtr(list->begin);
    *list = SwDrawList{};
  }
}

uint8_t *SwListReserve(SwDrawList &list, uint32_t bytes) {
  // The fill is compared with the capacity before subtracting, because an unsigned difference
  // would wrap to a huge amount of room.
  if (list.begin == nullptr || list.used > list.capacity || bytes > list.capacity - list.used) return nullptr;
  return list.begin + list.used;
}

void SwListCommit(SwDrawList &list, uint32_t bytes) {
  // Entries stay 8-byte aligned, as their pointers need.
  const uint32_t aligned = (bytes + 7u) & ~7u;
  // A commit of 52 bytes advances by 56. The cap keeps the fill within the block even when
  // rounding would pass its end.
  list.used = std::min(list.capacity, list.used + aligned);
}

// Walks the list by the sizes the handlers return, so a handler must report exactly what was
// committed for its entry. Returns the number of handlers called.
uint32_t SwRunList(const SwDrawList &list) {
  uint32_t at = 0, count = 0;
  while (list.begin != nullptr && at < list.used) {
    SwHandler handler;
    // The handler pointer is the first field of an entry, which is why one loop can run all kinds.
    std::memcpy(&handler, list.begin + at, sizeof handler);
    if (handler == nullptr) break;
    const uint32_t size = handler(list.begin + at);
    ++count;
    // A size of 0 would repeat the same entry forever, and one larger than the rest would lead
    // past the fill; both end the run.
    if (size == 0 || size > list.used - at) break;
    // Must round just as the commit does, or the next handler would be read from the wrong place.
    at += (size + 7u) & ~7u;
  }
  return count;
}

// ---- the hole's shade ramps ---------------------------------------------------------------------------

int16_t BuildHolePaletteTables() {
  for (int s = 0; s < kSwRampLevels; ++s) {
    // A missing palette gives a ramp of zeros, so an earlier hole's colours do not linger.
    if (gTerrainPalettes[s] != nullptr)
      std::memcpy(gRampColours[s], gTerrainPalettes[s], sizeof gRampColours[s]);
    else
      std::memset(gRampColours[s], 0, sizeof gRampColours[s]);
    gSwShadeRamps[s] = gRampColours[s];
  }
  return 0;
}

// ---- frames -------------------------------------------------------------------------------------------------

void InitSoftwareTileTables() {
  // The tiles need their headers and the mask layers their constant bytes before the first
  // composition.
  HeadTiles();
  FillMaskTiles();
  FreeLevelTerrainTextures();
  gSoftwareDetailCircle = SceneDetailCircle{};
}

// Set 0 holds the composites and set 1 the overlays; size index 0, 1, 2 stands for 16, 32, 64.
// Other values give null.
const SHAPE *SwTileImage(int set, int sizeIndex) {
  if (set < 0 || set > 1 || sizeIndex < 0 || sizeIndex > 2) return nullptr;
  return gTiles[set][sizeIndex].shape();
}

void SwBeginLists(const ViewProjection *view, JW_GraphicsWorld *page, JW_GraphicsWorld *backPage, const JW_Rect &rect,
                  uint8_t flags8, uint32_t skyMode) {
  gFrameTarget = FrameTarget{page, page ? page->window : nullptr, rect, flags8};
  // Only the fill is reset and the old bytes remain, so emitters must write each field that a
  // handler reads.
  gSwMainList.used = 0;
  gSwDepthList.used = 0;
  // The sky is drawn here just for horizon mode 0, and into the depth page too only when the sky
  // mode is 2.
  if (HoleHorizonMode() == 0) DrawSkySoftware(view, page, skyMode == 2 ? backPage : nullptr, rect, 0, 0);
}

void SwClearDepthImage(const ViewProjection *, JW_GraphicsWorld *backPage, const JW_Rect &rect, uint32_t mode,
                       uint32_t skyMode) {
  // Done before the page check, so a borrowed table goes back even when there is no depth image to
  // clear.
  PutTableBack();
  if (skyMode == 2) FillMaskTiles();
  if (backPage == nullptr || backPage->depthWindow == nullptr) return;
  WINDOW_set(backPage->depthWindow);
  // Clears to the farthest depth with the water bit off: 0xFFFE in mode 0, which has the view bit
  // set, and 0x7FFE otherwise. These are the values SwDepthValue gives from 350 yards on.
  GRAPH_fillrect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, mode == 0 ? 0xFFFEu : 0x7FFEu);
  WINDOW_unset();
}

void SwRunMainList(const ViewProjection *, JW_GraphicsWorld *page, const JW_Rect &rect) {
  if (page == nullptr || page->window == nullptr) return;
  // Remembered for handlers whose drawing leaves another window current, so that they can select
  // this one again.
  gRunTarget = page->window;
  gRunRect = rect;
  gFrameTarget.page = page, gFrameTarget.window = page->window, gFrameTarget.rect = rect;
  SelectTarget(gRunTarget, rect);
  SwRunList(gSwMainList);
  WINDOW_unset();
  // The target is valid only during a run; null keeps a later draw from selecting a window that
  // may be gone.
  gRunTarget = nullptr;
}

void SwRunDepthList(const ViewProjection *, JW_GraphicsWorld *backPage, const JW_Rect &rect, uint32_t) {
  if (backPage == nullptr || backPage->depthWindow == nullptr) return;
  gRunTarget = backPage->depthWindow;
  gRunRect = rect;
  // The frame target now points at the depth image, and it stays so after the run until it is set
  // again.
  gFrameTarget.page = backPage, gFrameTarget.window = backPage->depthWindow, gFrameTarget.rect = rect;
  SelectTarget(gRunTarget, rect);
  SwRunList(gSwDepthList);
  // The last silhouette's table is still borrowed when the list ends; without this the image would
  // next be drawn in depth values.
  PutTableBack();
  WINDOW_unset();
  gRunTarget = nullptr;
}
