// The hardware renderer's back end: work images, render and fog states,
// hole colour tables, the frame begin and the image conversions.
#include "scene/hardware/hw_backend.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "course/course_graphics.h"
#include "course/holes/hole_files.h"
#include "course/holes/hole_inf.h"
#include "gfx/cora/window.h"
#include "gfx/drovak/clip.h"
#include "gfx/drovak/drovak.h"
#include "gfx/shapes/brush.h"
#include "gfx/shapes/shape_convert.h"
#include "scene/hole_render_data.h"
#include "scene/texture_manager.h"
#include "scene/view.h"
#include "sys/appstate.h"
#include "sys/jw/jw_error.h"
#include "sys/jw/jw_mem.h"

// Written by the display set-up's texture options, read here.
uint8_t gTextureFormatBytes[18] = {};
TileImagePair gTileImages[2][3] = {};
SHAPE *gBillboardImages[4] = {};
FrameTarget gFrameTarget = {};
// Pointers owned here: PrepareHoleColourTables allocates the tables and refills them for later
// holes, and FreeHoleColourTables releases them. A null entry means that the palette has no table,
// so readers test for it first.
uint32_t *gExpandedPalettes[16] = {};
uint32_t gShadeRamp[16] = {};
uint32_t gHoleBaseColour = 0xFF000000u;
uint32_t gFrameColourKey = 0;
int32_t gSkyTextureSize = 64;
// Kept as gSkyTextureSize / 256, so the starting values agree: 64 / 256 = 0.25. PrepareSkySlot
// sets both together.
float gSkyTextureScale = 0.25f;
int32_t gSkyTallestImage = 0;
TextureRecord *gTerrainTextureSlots[29] = {};

namespace {

// Both tests are needed before a call through the renderer's function table: the library has to be
// loaded and its entry filled in.
bool RendererReady() { return DROVAK_loaded() && DROVAK.setstate != nullptr; }

// Returns 0 without calling anything when the renderer is not ready. SetFogRenderStates reads 0 as
// a refusal, so an absent renderer and a refused state take the same path there.
intptr_t SetState(int32_t state, intptr_t value) { return RendererReady() ? DROVAK.setstate(state, value) : 0; }

// Header and pixels share one zeroed block. The texel size is passed apart from the type, so an
// image can be typed as 8-bit and still have room for 16-bit texels.
SHAPE *NewImage(int width, int height, int bytesPerTexel, uint8_t type) {
  const uint32_t bytes = SHAPE_HEADERSIZE + uint32_t(width) * height * bytesPerTexel;
  auto *shape = static_cast<SHAPE *>(JW_MemAllocPtr(bytes, JW_MEM_CLEAR));
  shape->settype(type);
  shape->setwidth(width);
  shape->setheight(height);
  return shape;
}

// The fog table's rows by density 1..3.
constexpr int32_t kDirectStart[3] = {0, 20, 40};
constexpr float kDirectGrowth[3] = {1.0f, 1.1f, 1.1f};
constexpr int32_t kDirectStep[3] = {5, 20, 25};
constexpr int32_t kDirectMax[3] = {100, 180, 240};
constexpr float kPalettedGrowth[3] = {1.0f, 1.1f, 1.1f};
constexpr int32_t kPalettedStep[3] = {5, 4, 5};

// The top bits of each channel are repeated in its low bits, so the full range is reached: red 31
// gives 248 | 7 = 255, and red 16 gives 128 | 4 = 132. A plain shift would leave white at 248.
uint32_t Widen565(uint16_t c) {
  const uint32_t r5 = (c >> 11) & 31, g6 = (c >> 5) & 63, b5 = c & 31;
  return 0xFF000000u | (r5 << 3 | r5 >> 2) << 16 | (g6 << 2 | g6 >> 4) << 8 | (b5 << 3 | b5 >> 2);
}

// Compares all 32 bits, so an entry with the same colour but another alpha does not count as
// holding it.
bool PaletteHolds(const uint32_t palette[256], uint32_t colour) {
  return std::find(palette, palette + 256, colour) != palette + 256;
}

}  // namespace

// ---- texture settings ------------------------------------------------------------------------------

HardwareTextureSettings HardwareTextures() {
  // The bytes are read afresh on every call, so a change of the texture options shows at the next
  // call. Bytes 14 to 17 are not used here.
  const uint8_t *b = gTextureFormatBytes;
  HardwareTextureSettings s{};
  s.objectFlags = b[0], s.objectFormat = b[1];
  s.terrainFlags = b[2], s.compositeFlags = b[3];
  s.shadowFlags = b[4], s.shadowFormat = b[5];
  s.terrainFormat = b[6], s.skyKeyedFormat = b[7], s.skyPlainFormat = b[8];
  s.spritePalette = b[9];
  s.compositeFormat = b[10];
  s.skyDirect = b[11];
  s.billboardFlags = b[12], s.billboardFormat = b[13];
  return s;
}

// ---- work images and states ------------------------------------------------------------------------

void InitRendererWorkImages() {
  // The first billboard image stands for the whole set: once it exists, a further call allocates
  // nothing and only sets the render states again.
  if (gBillboardImages[0] == nullptr) {
    constexpr int kSides[4] = {256, 256, 128, 32};
    for (int i = 0; i < 4; ++i) gBillboardImages[i] = NewImage(kSides[i], kSides[i], 2, SHAPE_TYPE_565);
    constexpr int kTiles[3] = {16, 32, 64};
    for (auto &set : gTileImages)
      for (int i = 0; i < 3; ++i) {
        // Room for 16-bit texels: the direct-colour renderer composes its
        // tiles at 16 bits in the same images.
        SHAPE *shape = NewImage(kTiles[i], kTiles[i], 2, SHAPE_TYPE_8);
        // The pixel pointer is stored beside its shape, so the two must be replaced together if an
        // image is ever allocated anew.
        set[i] = {shape, shape->data()};
      }
  }
  SetDefaultRenderStates();
}

void SetDefaultRenderStates() {
  if (!RendererReady()) return;
  SetState(7, 1);
  SetState(5, 0);
  SetState(6, 1);
  SetState(11, 0);
  SetState(4, 1);
  SetState(2, 0);
  // This state is touched only for the paletted renderer in 3-D mode; the direct-colour one keeps
  // whatever it has.
  if (gHardware3DMode && gDisplayKind == 1) SetState(DROVAK_STATE_SUSPEND, 0);
  SetFogRenderStates();
}

// Kind 4 fills entries 0 to 31 and repeats the last in entry 63; other kinds fill 32 to 63 and
// leave the lower half zero. Each offset is the one before times the growth plus the step. Density
// 2 gives 20, 40, 62 and so on up to 180 for kind 4, and 0, 4, 8, 13 and so on up to 240
// otherwise.
void BuildFogTable(int32_t density, int32_t rendererKind, uint8_t table[64]) {
  std::memset(table, 0, 64);
  if (density < 1 || density > 3) return;
  const int d = density - 1;
  if (rendererKind == 4) {
    float g = 0.0f;
    for (int i = 0; i < 32; ++i) {
      // The limit applies only to the stored value while the offset goes on growing. It has to
      // come before the cast, because a float above 255 does not fit the byte.
      table[i] = static_cast<uint8_t>(std::min(float(kDirectStart[d]) + g, float(kDirectMax[d])));
      g = g * kDirectGrowth[d] + float(kDirectStep[d]);
    }
    table[63] = table[31];
    return;
  }
  float v = 0.0f;
  for (int i = 32; i < 64; ++i) {
    table[i] = static_cast<uint8_t>(std::min(v, 240.0f));
    v = v * kPalettedGrowth[d] + float(kPalettedStep[d]);
  }
}

void SetFogRenderStates() {
  // The table must outlive the call: the renderer keeps its address.
  static uint8_t table[64];
  if (!gHardware3DMode || gFogDensity < 1 || gFogDensity > 3 || !RendererReady()) return;
  BuildFogTable(gFogDensity, gDisplayKind, table);
  // Colour and table are sent only after the renderer has accepted fog; a 0 leaves both as they
  // were.
  if (SetState(DROVAK_STATE_FOG, 1) == 0) return;
  SetState(DROVAK_STATE_FOGCOLOUR, static_cast<intptr_t>(0xFFD0E0FFu));
  SetState(DROVAK_STATE_FOGTABLE, reinterpret_cast<intptr_t>(table));
}

// ---- hole colour tables -----------------------------------------------------------------------------

HoleShadeColours CurrentHoleShadeColours() {
  // The shades of lighting are the hole's palettes: the reference is the
  // hole's ground texture in the terrain palette, each shade the same
  // texture's mean colour in the palette of that shade.
  HoleShadeColours c{};
  // Slot 3 serves when no hole header is loaded or it cannot be locked. Otherwise the header's
  // texture number is held to 1..16, so it stays a usable index, and it is copied out before the
  // handle is unlocked.
  int slot = 3;
  if (const auto *header = static_cast<const HoleHeader *>(gHoleHeader ? JW_MemLockHandle(gHoleHeader) : nullptr)) {
    slot = std::clamp(header->texture, 1, 16);
    JW_MemUnlockHandle(gHoleHeader);
  }
  const TerrainTextureSlot &t = gHoleSettings.slots[slot];
  c.reference = t.colour32[15];
  for (int i = 0; i < 15; ++i) c.shades[i] = t.colour32[i];
  c.base = gHoleSettings.waterColour32;
  return c;
}

// Each grey is the shade's RGB vector length relative to the reference's, with lengths cut to
// whole numbers. With reference 0x808080 (length 221) and shade 0x404040 (length 110), 110 * 255 /
// 221 = 126, so the entry is 0xFF7E7E7E.
void BuildShadeRamp(const HoleShadeColours &colours, uint32_t ramp[16]) {
  const auto length = [](uint32_t c) {
    const int64_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    return static_cast<int64_t>(std::sqrt(double(r * r + g * g + b * b)));
  };
  const int64_t m0 = length(colours.reference);
  for (int i = 0; i < 15; ++i) {
    // A black reference would divide by zero: every shade is then full.
    const int64_t grey = m0 == 0 ? 255 : std::min<int64_t>(length(colours.shades[i]) * 255 / m0, 255);
    // Multiplying by 0x010101 copies the grey into red, green and blue. The limit of 255 above
    // keeps one channel from carrying into the next.
    ramp[i] = 0xFF000000u + static_cast<uint32_t>(grey) * 0x010101u;
  }
  ramp[15] = 0xFFFFFFFFu;
}

// A channel ends between 85 (from 0) and 212 (from 255), so nothing spills into its neighbour. The
// alpha of the input is ignored.
uint32_t LightenBaseColour(uint32_t colour) {
  uint32_t out = 0xFF000000u;
  for (int shift : {16, 8, 0}) out |= (((colour >> shift) & 0xFF) / 2 + 0x55) << shift;
  return out;
}

// Returns 0, or 2 when a table cannot be allocated. The loop then stops, leaving the later
// palettes as they were, but the shade ramp and base colour are still made because they do not
// depend on the tables.
int16_t PrepareHoleColourTables() {
  if (!gHardware3DMode) return 0;
  int16_t result = 0;
  for (int p = 0; p < 16; ++p) {
    // A table from an earlier hole is reused and overwritten in place, so pointers to it stay good
    // from hole to hole.
    if (gExpandedPalettes[p] == nullptr)
      gExpandedPalettes[p] = static_cast<uint32_t *>(JW_MemTryAllocPtr(256 * sizeof(uint32_t), JW_MEM_CLEAR));
    if (gExpandedPalettes[p] == nullptr) {
      result = 2;
      break;
    }
    // A palette the hole lacks leaves its table unchanged: zeros when new, the earlier colours
    // when reused.
    if (const uint16_t *source = gTerrainPalettes[p])
      for (int i = 0; i < 256; ++i) gExpandedPalettes[p][i] = Widen565(source[i]);
  }
  const HoleShadeColours colours = CurrentHoleShadeColours();
  BuildShadeRamp(colours, gShadeRamp);
  gHoleBaseColour = LightenBaseColour(colours.base);
  return result;
}

void FreeHoleColourTables() {
  // Nothing is released once 3-D mode is off, so this has to run before the mode is switched.
  if (!gHardware3DMode) return;
  for (uint32_t *&table : gExpandedPalettes) {
    if (table) JW_MemFreePtr(table);
    table = nullptr;
  }
}

// ---- frame begin ---------------------------------------------------------------------------------------

void MostFrequentPair(const uint8_t *pixels, int32_t count, uint8_t *first, uint8_t *second) {
  uint32_t histogram[256] = {};
  for (int32_t i = 0; i < count; ++i) ++histogram[pixels[i]];
  // The strict comparison lets the lower value win a tie. An empty image gives the pair 0 and 1.
  int a = 0;
  for (int v = 1; v < 256; ++v)
    if (histogram[v] > histogram[a]) a = v;
  // The second value must start on something other than the first, or the loop below would compare
  // against the winner's own count and never move. An image filled with 7 gives 7 and 0; one
  // filled with 0 gives 0 and 1.
  int b = a == 0 ? 1 : 0;
  for (int v = 0; v < 256; ++v)
    if (v != a && histogram[v] > histogram[b]) b = v;
  *first = static_cast<uint8_t>(a);
  *second = static_cast<uint8_t>(b);
}

// The mean is taken channel by channel, so no carry crosses over. Entries 0xFF204060 and
// 0xFF406080 give 0xFF305070; if the palette keeps holding the result, it becomes 0xFF305072,
// 0xFF305074, then 0xFF305174.
uint32_t SearchColourKey(const uint32_t palette[256], uint8_t a, uint8_t b) {
  const uint32_t x = palette[a], y = palette[b];
  uint32_t key = ((x | y) & 0xFF000000u);
  for (int shift : {16, 8, 0}) key |= ((((x >> shift) & 0xFF) + ((y >> shift) & 0xFF)) / 2) << shift;
  for (int tries = 0; tries < 10 && PaletteHolds(palette, key); ++tries) key += tries < 2 ? 2u : 0x100u;
  return key;
}

void BeginHardwareFrame(ViewProjection *, JW_GraphicsWorld *page, JW_GraphicsWorld *, const JW_Rect *rect,
                        uint32_t flags, int32_t) {
  uint32_t *terrain = gExpandedPalettes[15];
  // A hole without a water image keeps the previous frame's key.
  if (const SHAPE *water = gHoleSettings.slots[5].image; water != nullptr && terrain != nullptr) {
    uint8_t a = 0, b = 0;
    MostFrequentPair(water->data(), water->width() * water->height(), &a, &b);
    // The key is searched before it is stored, so the search sees entry 255 as the last frame or
    // the hole's set-up left it.
    gFrameColourKey = SearchColourKey(terrain, a, b);
    terrain[255] = gFrameColourKey;
  }
  if (RendererReady()) {
    DROVAK.window(DROVAK_WINDOW_HIDDEN);
    DROVAK.clearwindow();
    DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_OPAQUE);
    // Only the palette is sent, with no pixels. It has to follow the store into entry 255 above,
    // or paletted terrain would be drawn with the previous key.
    if (HardwareTextures().terrainFlags != 0 && terrain != nullptr) DROVAK.tupdate(0, nullptr, terrain);
  }
  const JW_Rect r = rect ? *rect : gScreenRect;
  float farTerm;
  constexpr uint32_t kFarBits = 0x37800080u;
  // Copying the bits gives exactly this float, with no rounding from a decimal literal and no
  // pointer cast between unrelated types.
  std::memcpy(&farTerm, &kFarBits, sizeof farTerm);
  CLIP_setviewport(float(r.left), float(r.top), float(r.right - r.left), float(r.bottom - r.top), 10.0f, farTerm);
  CLIP_setmode(3);
  WINDOW_unset();
  // The target is recorded even when the renderer is not ready. A null page gives a null window,
  // and only the low byte of the flags is kept.
  gFrameTarget.page = page;
  gFrameTarget.window = page ? page->window : nullptr;
  gFrameTarget.rect = r;
  gFrameTarget.flags = static_cast<uint8_t>(flags & 0xFF);
}

// ---- conversions -------------------------------------------------------------------------------------------

uint16_t PackTexel(uint32_t argb, int32_t format) {
  // Low bits are cut, not rounded. 0xFF804020 becomes 0xC104 in 1555, 0xF842 in 4444 and 0x8204 in
  // 565. The single alpha bit of 1555 is set from 0x80 up, and any format not named in the switch
  // is packed as 565.
  const uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  switch (format) {
    case DROVAK_TEX_ARGB_1555: return uint16_t((a >= 0x80 ? 0x8000 : 0) | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
    case DROVAK_TEX_ARGB_4444: return uint16_t((a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4);
    default: return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
  }
}

void ConvertPixelsTo16(const uint8_t *pixels, int32_t width, int32_t height, int32_t rowLength,
                       const uint32_t palette[256], int32_t format, int32_t keyed, uint16_t *out, int32_t outRowLength,
                       int32_t outRows) {
  // The picture is cropped to the output, so rows and columns beyond it are never written. Texels
  // outside the picture keep what the caller put there, which is zero for the freshly cleared
  // images used in this code.
  width = std::min(width, outRowLength);
  height = std::min(height, outRows);
  // Each of the 256 indices converted once: the pixels are then one look-up
  // each (an object's images are converted at every hole start).
  uint16_t texel[256];
  for (int i = 0; i < 256; ++i) {
    // Index-alpha texels carry alpha in the high byte and the index in the low one. This is tested
    // before the keyed case, so index 255 keeps its palette alpha here. In the other formats a
    // keyed 255 becomes 0, which is transparent where the format has alpha and plain black in 565.
    if (format == DROVAK_TEX_ALPHAINDEX_88)
      texel[i] = uint16_t((palette[i] >> 24) << 8 | i);
    else if (keyed && i == 255)
      texel[i] = 0;
    else
      texel[i] = PackTexel(palette[i], format);
  }
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t *src = pixels + size_t(y) * rowLength;
    uint16_t *dst = out + size_t(y) * outRowLength;
    for (int32_t x = 0; x < width; ++x) dst[x] = texel[src[x]];
  }
}

// The colours of a colour-table chunk as ARGB (16-bit tables widened).
void ClutColours(const SHAPE *clut, uint32_t out[256]) {
  std::fill(out, out + 256, 0xFF000000u);
  if (clut == nullptr) return;
  // The chunk's width is its number of entries. Holding it to 256 protects the output array, and a
  // shorter table leaves the rest at the opaque black filled in above.
  const int count = std::clamp(clut->width(), 0, 256);
  const uint8_t *e = clut->data();
  // 32-bit entries are taken over with their own alpha, which PrepareSkySlot later tests. 16-bit
  // entries are read low byte first and come out opaque.
  if (SHAPE_depth(clut) == 32) {
    for (int i = 0; i < count; ++i) std::memcpy(&out[i], e + 4 * i, 4);
  } else {
    for (int i = 0; i < count; ++i) out[i] = Widen565(uint16_t(e[2 * i] | e[2 * i + 1] << 8));
  }
}

namespace {

// Index-alpha is left out because ConvertBrushTo16 does not take it; ConvertImageTo16 admits it by
// a test of its own.
bool ConvertibleFormat(int32_t format) {
  return format == DROVAK_TEX_ARGB_1555 || format == DROVAK_TEX_RGB_565 || format == DROVAK_TEX_ARGB_4444;
}

// Size 0 picks the next power of two that covers the larger side: 100 x 40 gives 128, 300 x 200
// stops at 256, and 5 x 5 is raised to 8. A size given by the caller is only clamped, so 100 stays
// 100.
int32_t TextureSideFor(const SHAPE *shape, int32_t size) {
  if (size == 0) {
    int32_t n = std::max(shape->width(), shape->height()), side = 1;
    while (side < n && side < 256) side <<= 1;
    size = side;
  }
  return std::clamp(size, 8, 256);
}

}  // namespace

SHAPE *ConvertImageTo16(SHAPE *shape, const SHAPE *palette, int32_t size, int32_t format, int32_t keyed) {
  // The result may be the argument itself, so a caller has to compare the two pointers before it
  // frees either one.
  if (shape == nullptr || (!ConvertibleFormat(format) && format != DROVAK_TEX_ALPHAINDEX_88)) return shape;
  size = TextureSideFor(shape, size);
  SHAPE *out = NewImage(size, size, 2, SHAPE_TYPE_565);
  std::memcpy(out->b, shape->b, SHAPE_HEADERSIZE);
  // Both sides are read before the source's width field is overwritten below; afterwards the
  // picture's own width is gone and the padding would be converted as well.
  const int width = std::min(shape->width(), size), height = std::min(shape->height(), size);
  // Square sources are laid out with the texture size as their row length.
  shape->setwidth(size);
  uint32_t colours[256];
  ClutColours(palette, colours);
  ConvertPixelsTo16(shape->data(), width, height, size, colours, format, keyed,
                    reinterpret_cast<uint16_t *>(out->data()), size, size);
  return out;
}

// The record must come in locked. It returns 0 when there is nothing to convert, 2 when memory is
// short, with the record untouched, and otherwise the status of releasing the old image.
int16_t ConvertBrushTo16(Brush *brush, int32_t size, int32_t format, int32_t keyed) {
  if (brush == nullptr || brush->image == nullptr || !ConvertibleFormat(format)) return 0;
  SHAPE *source = brush->image;
  size = TextureSideFor(source, size);
  const JW_Handle handle = JW_MemNewHandle(SHAPE_HEADERSIZE + uint32_t(size) * size * 2, JW_MEM_CLEAR);
  if (handle == 0) return 2;
  auto *out = static_cast<SHAPE *>(JW_MemLockHandle(handle));
  std::memcpy(out->b, source->b, SHAPE_HEADERSIZE);
  uint32_t colours[256];
  // The record's own colour table goes before the one linked to the image. Both are read while the
  // record is still locked.
  ClutColours(brush->clut ? brush->clut : SHAPE_clut(source), colours);
  const int width = std::min(source->width(), size), height = std::min(source->height(), size);
  // Unlike ConvertImageTo16, the row length is the source's own width, and the source's header is
  // not changed.
  ConvertPixelsTo16(source->data(), width, height, source->width(), colours, format, keyed,
                    reinterpret_cast<uint16_t *>(out->data()), size, size);
  out->setwidth(size);
  out->settype(SHAPE_TYPE_565);
  // The source's link to its colour table lay behind its own pixels; the
  // direct-colour copy has no table, and a link past its block would make
  // the lock below refuse it.
  out->setnext(0);
  JW_MemUnlockHandle(handle);
  // The handle is exchanged while the record is unlocked, and the old block is released only after
  // the record has let go of it. The lock at the end gives the caller back a locked record on the
  // new image.
  BrushUnlock(brush);
  const JW_Handle old = brush->imageHandle;
  brush->imageHandle = handle;
  brush->depth = 16;
  const int16_t status = old ? JW_MemDisposeHandle(old) : 0;
  BrushLock(brush);
  return status;
}

// ---- sky images ------------------------------------------------------------------------------------------------

int32_t SkyTextureSizeFor(int32_t terrainDetail) {
  constexpr int32_t kSizes[3] = {64, 128, 256};
  // A detail outside 0..2 takes the nearest size: -1 gives 64 and 5 gives 256.
  return kSizes[std::clamp(terrainDetail, 0, 2)];
}

// Images narrower than 360 stay whole. A 320 x 200 image at size 256 is drawn 256 x 200. A 400 x
// 300 image at size 128 is cut into two parts of 200 columns, each drawn 128 x 128. With an odd
// width the right part gets the extra column.
SkyImagePlan PlanSkyImage(int32_t width, int32_t height, int32_t size) {
  SkyImagePlan plan{};
  plan.drawnHeight = std::min(height, size);
  if (width < 360) {
    plan.leftWidth = width;
    plan.leftDrawn = std::min(width, size);
    return plan;
  }
  plan.leftWidth = width / 2;
  plan.leftDrawn = size;
  plan.rightWidth = width - width / 2;
  plan.rightDrawn = std::min(plan.rightWidth, size);
  return plan;
}

// The changes run 0xFF85849F, 0xFF84849F, 0xFF84839F and so on to 0xFF82829F after six, so no
// channel borrows from its neighbour.
uint32_t SearchSkyKey(const uint32_t palette[256]) {
  uint32_t key = 0xFF85859Fu;
  for (int tries = 1; tries <= 6 && PaletteHolds(palette, key); ++tries) key -= (tries & 1) ? 0x100u : 0x10000u;
  return key;
}

namespace {

// The terrain palette as ARGB: the expanded table when the hole's colour
// tables are made, else widened from the hole's palette.
void TerrainPalette32(uint32_t out[256]) {
  if (gExpandedPalettes[15]) {
    std::memcpy(out, gExpandedPalettes[15], 256 * sizeof(uint32_t));
    return;
  }
  for (int i = 0; i < 256; ++i) out[i] = gTerrainPalettes[15] ? Widen565(gTerrainPalettes[15][i]) : 0xFF000000u;
}

// Owns the 16-bit copies of the terrain images. An entry stays null when the terrain format is
// 8-bit indexed, since the texture then uses the loaded image directly.
SHAPE *gTerrain16[kTerrainTextureCount] = {};

// A new handle of a size x size 16-bit image converted through the palette.
JW_Handle Convert8ToHandle16(const SHAPE *source, int32_t size, const uint32_t palette[256], int32_t format) {
  // The caller owns the handle, which comes back unlocked, and has to keep the source locked
  // during the call. Index 255 is always treated as keyed. The header is copied first, so the
  // type, link and width set afterwards replace the source's.
  const JW_Handle handle = JW_MemNewHandle(SHAPE_HEADERSIZE + uint32_t(size) * size * 2, JW_MEM_CLEAR);
  if (handle == 0) return 0;
  auto *out = static_cast<SHAPE *>(JW_MemLockHandle(handle));
  std::memcpy(out->b, source->b, SHAPE_HEADERSIZE);
  out->settype(SHAPE_TYPE_565);
  out->setnext(0);
  out->setwidth(size);
  ConvertPixelsTo16(source->data(), std::min(source->width(), size), std::min(source->height(), size), source->width(),
                    palette, format, 1, reinterpret_cast<uint16_t *>(out->data()), size, size);
  JW_MemUnlockHandle(handle);
  return handle;
}

}  // namespace

// Takes ownership of the image handle, and of the colour table unless it is marked as shared. The
// record's width and height are not touched, so the caller sets them when the new image differs.
void ReplaceBrushImage(Brush &brush, JW_Handle image, JW_Handle clut, bool clutShared, int16_t depth) {
  BrushUnlock(&brush);
  if (brush.imageHandle) JW_MemDisposeHandle(brush.imageHandle);
  if (brush.packedHandle) JW_MemDisposeHandle(brush.packedHandle);
  // A shared table belongs to someone else, and a table that is being put back into the same
  // record must survive; only a table of its own that is being replaced is released.
  if (brush.clutHandle && !brush.clutShared && brush.clutHandle != clut) JW_MemDisposeHandle(brush.clutHandle);
  brush.imageHandle = image;
  brush.packedHandle = 0;
  brush.packed = 0;
  // The old pointers lead into released blocks, so they are cleared; the record has to be locked
  // again before its image is read.
  brush.image = nullptr;
  brush.clutHandle = clut;
  brush.clut = nullptr;
  brush.clutShared = clutShared ? 1 : 0;
  brush.depth = depth;
  brush.valid = 1;
}

namespace {

// A new handle with the bytes of another; 0 when memory is short.
JW_Handle CopyHandle(JW_Handle from) {
  const size_t size = JW_MemGetHandleSize(from);
  const JW_Handle to = JW_MemNewHandle(size, 0);
  if (to == 0) return 0;
  const void *source = JW_MemLockHandle(from);
  void *target = JW_MemLockHandle(to);
  if (source && target) std::memcpy(target, source, size);
  JW_MemUnlockHandle(to);
  JW_MemUnlockHandle(from);
  return to;
}

// One sky slot in 3-D mode; 0 or an error code.
int16_t PrepareSkySlot(Brush &main, Brush &second) {
  // An empty slot or one that cannot be locked counts as nothing to do, not as an error. The same
  // goes for an image that is not 8-bit, which is unlocked and kept.
  if (!main.valid || BrushLock(&main) != 0 || main.image == nullptr) return 0;
  const SHAPE *image = main.image;
  if (SHAPE_depth(image) != 8) {
    BrushUnlock(&main);
    return 0;
  }
  const HardwareTextureSettings s = HardwareTextures();
  const bool scenery = gHoleSettings.scenery != 0;
  const JW_Handle paletteHandle = JW_MemNewHandle(SHAPE_HEADERSIZE + 256 * 4, JW_MEM_CLEAR);
  if (paletteHandle == 0) {
    BrushUnlock(&main);
    JW_ReportError(2, false);
    return 2;
  }
  auto *palette = static_cast<SHAPE *>(JW_MemLockHandle(paletteHandle));
  palette->settype(SHAPE_CLUT_8888);
  palette->setwidth(256);
  palette->setheight(1);
  uint32_t colours[256];
  ClutColours(main.clut ? main.clut : SHAPE_clut(image), colours);
  if (s.skyKeyedFormat == DROVAK_TEX_INDEX_8 && scenery) {
    // The key is searched in the unchanged palette and then stored in entry 255. Colours with
    // alpha below 0xC8 take the key too, because an indexed texture has only the key to mark a
    // see-through texel.
    const uint32_t key = SearchSkyKey(colours);
    colours[255] = key;
    for (uint32_t &c : colours)
      if ((c >> 24) < 0xC8) c = key;
  }
  std::memcpy(palette->data(), colours, sizeof colours);
  const int32_t size = SkyTextureSizeFor(gTerrainDetail);
  gSkyTextureSize = size;
  gSkyTextureScale = float(size) / 256.0f;
  // Grows over all twelve slots; PrepareSkyTextures sets it to 0 before the first.
  gSkyTallestImage = std::max(gSkyTallestImage, image->height());
  const SkyImagePlan plan = PlanSkyImage(image->width(), image->height(), size);
  JW_Handle parts[2] = {};
  int16_t status = 0;
  if (plan.rightWidth == 0) {
    parts[0] = ShapeResample(image, plan.leftDrawn, plan.drawnHeight, size, 255, scenery);
    if (parts[0] == 0) status = 2;
  } else {
    JW_Handle halves[2] = {};
    // The two halves are only stepping stones: each is resampled into its part and both are
    // released below, whether or not the resampling worked.
    status = ShapeSplitColumns(image, &halves[0], &halves[1], plan.leftWidth, 0, 255);
    const int32_t drawn[2] = {plan.leftDrawn, plan.rightDrawn};
    for (int k = 0; k < 2 && status == 0; ++k) {
      const auto *half = static_cast<const SHAPE *>(JW_MemLockHandle(halves[k]));
      parts[k] = half ? ShapeResample(half, drawn[k], plan.drawnHeight, size, 255, scenery) : 0;
      if (half) JW_MemUnlockHandle(halves[k]);
      if (parts[k] == 0) status = 2;
    }
    for (JW_Handle h : halves)
      if (h) JW_MemDisposeHandle(h);
  }
  const int32_t height = main.height;
  BrushUnlock(&main);
  // Up to here the main record still has its old image, so a failure releases the new parts and
  // the palette and leaves the slot as it was.
  if (status != 0) {
    for (JW_Handle h : parts)
      if (h) JW_MemDisposeHandle(h);
    JW_MemUnlockHandle(paletteHandle);
    JW_MemDisposeHandle(paletteHandle);
    JW_ReportError(status, false);
    return status;
  }
  const int32_t drawnWidths[2] = {plan.leftDrawn, plan.rightDrawn};
  for (int k = 0; k < 2 && parts[k]; ++k) {
    auto *part = static_cast<SHAPE *>(JW_MemLockHandle(parts[k]));
    // The type is read before the link is cleared and written back after it, so it comes through
    // unchanged whatever setnext does to the header.
    const uint8_t type = part->type();
    part->setnext(0);
    part->settype(type);
    part->setwidth(drawnWidths[k]);
    part->setheight(scenery ? size : plan.drawnHeight);
    if (s.skyDirect == 0) {
      // Textured at 16 bits: the converted image replaces the 8-bit one.
      const JW_Handle converted = Convert8ToHandle16(part, size, colours,
                                                     scenery ? s.skyKeyedFormat : s.skyPlainFormat);
      JW_MemUnlockHandle(parts[k]);
      JW_MemDisposeHandle(parts[k]);
      parts[k] = converted;
      if (converted == 0) {
        JW_ReportError(2, false);
        status = 2;
      }
    } else {
      JW_MemUnlockHandle(parts[k]);
    }
  }
  JW_MemUnlockHandle(paletteHandle);
  const int16_t depth = s.skyDirect == 0 ? 16 : 8;
  // The palette passes to the main record as its own, so it is not released here. Any later exit
  // must leave it alone.
  ReplaceBrushImage(main, parts[0], paletteHandle, false, depth);
  // A split image's record covers the left half only. For 16-bit textures the width then becomes
  // the full texture side, which is also the row length of the converted image.
  main.width = plan.rightWidth ? plan.leftWidth : main.width;
  if (s.skyDirect == 0) main.width = size;
  if (parts[1]) {
    // The second half holds a palette of its own: each image lets go of
    // what it holds, whichever of the two goes first.
    BrushClear(&second);
    const JW_Handle secondPalette = CopyHandle(paletteHandle);
    if (secondPalette == 0) {
      JW_MemDisposeHandle(parts[1]);
      JW_ReportError(2, false);
      return 2;
    }
    ReplaceBrushImage(second, parts[1], secondPalette, false, depth);
    second.width = s.skyDirect == 0 ? size : plan.rightWidth;
    second.height = height;
  }
  return status;
}

// Keyed by the record's address. BrushTextureSlot hands out pointers to the mapped values, which
// an unordered_map keeps in place when it grows; a container that moves its elements would break
// them.
std::unordered_map<const Brush *, TextureRecord *> gBrushSlots;
std::unordered_map<const Brush *, uint32_t> gPreparedSides;

}  // namespace

// The second records are emptied first, so a slot that is no longer split keeps no old right half.
// An error in one slot is reported by PrepareSkySlot and does not stop the others; the result is 0
// in every case.
int16_t PrepareSkyTextures() {
  gSkyTallestImage = 0;
  for (int i = 0; i < 12; ++i) {
    Brush &main = gHorizonImages[i], &second = gHorizonPrepared[i];
    BrushFree(&second);
    BrushClear(&second);
    if (gHardware3DMode) {
      PrepareSkySlot(main, second);
      continue;
    }
    if (!gHoleSettings.scenery || !main.valid || BrushLock(&main) != 0 || main.image == nullptr) continue;
    const SHAPE *image = main.image;
    // Outside 3-D mode, scenery images are brought to 256 rows: a height of 200 asks for 56 more.
    // If that fails, the slot keeps its image and height.
    if (image->height() < 256 && SHAPE_depth(image) == 8) {
      const JW_Handle taller = ShapeStretchRows(image, image->height(), 256 - image->height(), 255, 1);
      BrushUnlock(&main);
      if (taller) {
        ReplaceBrushImage(main, taller, 0, false, 8);
        main.height = 256;
      }
    } else {
      BrushUnlock(&main);
    }
  }
  return 0;
}

// ---- terrain textures ------------------------------------------------------------------------------------

void AllocTerrainTileBuffers() {
  if (!gHardware3DMode) return;
  // Copies of the previous hole are released before new ones are made, so repeated calls do not
  // leak.
  FreeTerrainTileBuffers();
  const HardwareTextureSettings s = HardwareTextures();
  uint32_t palette[256];
  TerrainPalette32(palette);
  for (int i = 0; i < kTerrainTextureCount; ++i) {
    TerrainTextureRecord &record = gTerrainTextures[i];
    record.textureNumber = static_cast<uint16_t>(i);
    gTerrainTextureSlots[i] = nullptr;
    if (record.image == nullptr) continue;
    const SHAPE *texels = record.image;
    if (s.terrainFormat != DROVAK_TEX_INDEX_8) {
      SHAPE *copy = NewImage(64, 64, 2, SHAPE_TYPE_565);
      ConvertPixelsTo16(record.image->data(), std::min(record.image->width(), 64), std::min(record.image->height(), 64),
                        record.image->width(), palette, s.terrainFormat, 1, reinterpret_cast<uint16_t *>(copy->data()),
                        64, 64);
      gTerrain16[i] = copy;
      texels = copy;
    }
    // Borrowed, not owned: it names either the copy held in gTerrain16 or the loaded image itself.
    record.secondImage = texels;
    TextureRecord *texture = CreateTextureFromShape(texels, 64, s.terrainFormat, s.terrainFlags, uint32_t(i), 1,
                                                    nullptr, &gTerrainTextureSlots[i]);
    if (!texture) continue;
    // Set on new and reused textures alike. A texture that could not be created leaves its slot
    // null, and the loop goes on with the next number.
    texture->locked = 1;
    // The last hole's texture of this number is lent out again by its key,
    // with that hole's image: it takes this hole's, and the slot names it.
    if (gTerrainTextureSlots[i] != texture) {
      gTerrainTextureSlots[i] = texture;
      if (DROVAK.tupdate) DROVAK.tupdate(texture->handle, texels->data(), nullptr);
    }
  }
}

void FreeTerrainTileBuffers() {
  for (int i = 0; i < kTerrainTextureCount; ++i) {
    if (gTerrain16[i] == nullptr) continue;
    // Cleared only when it names the copy about to be freed; with an indexed format it names the
    // loaded image, which is not released here.
    if (gTerrainTextures[i].secondImage == gTerrain16[i]) gTerrainTextures[i].secondImage = nullptr;
    JW_MemFreePtr(gTerrain16[i]);
    gTerrain16[i] = nullptr;
  }
}

// ---- image records and their textures ------------------------------------------------------------------------

TextureRecord **BrushTextureSlot(const Brush *brush) { return &gBrushSlots[brush]; }

uint32_t PreparedTextureSide(const Brush *brush) {
  const auto it = gPreparedSides.find(brush);
  return it == gPreparedSides.end() ? 0 : it->second;
}

void SetPreparedTextureSide(const Brush *brush, uint32_t side) {
  // Side 0 removes the entry, so the map holds non-zero sides only and a missing record reads as
  // 0.
  if (side == 0)
    gPreparedSides.erase(brush);
  else
    gPreparedSides[brush] = side;
}

// The entries go by address, and the next course fills the same records with other images, so
// sides left over would be applied to the wrong pictures.
void ForgetPreparedImages() { gPreparedSides.clear(); }

const Brush &ObjectImage(const HoleObject &object) {
  // Alias 0 means the object's own image, and a number past the table is treated the same way.
  // Only one step is followed: the alias's own alias is not looked at.
  if (object.alias != 0 && object.alias < uint32_t(kHoleObjectCount)) return gHoleObjects[object.alias].main;
  return object.main;
}

// Null until a texture has been stored in the slot. The look-up goes by the image record's
// address, so pass the object itself; a copy without an alias would get an empty slot of its own.
TextureRecord *ObjectTexture(const HoleObject &object) { return *BrushTextureSlot(&ObjectImage(object)); }
