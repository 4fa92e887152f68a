// The hardware renderer's back end: the fixed work images, the renderer's
// default and fog states, the loaded hole's colour tables (expanded
// palettes, the shade ramp, the base colour), its sky and terrain textures,
// the begin of every hardware frame with the water colour key, and the
// conversions of 8-bit art into 16-bit textures.
//
// "3-D mode" is gHardware3DMode. The renderer kind is the 3-D set-up's
// gDisplayKind: 1 for the paletted renderer, 4 for the direct-colour one.
// Main thread only.
#pragma once

#include <cstdint>

#include "gfx/cora/shape.h"
#include "gfx/jw/jw_graphics.h"
#include "sys/jw/jw_mem.h"

struct Brush;
struct HoleObject;
struct ViewProjection;
struct TextureRecord;

// ---- work images ---------------------------------------------------------------------

// A tile image published as its shape and its first pixel.
struct TileImagePair {
  SHAPE *shape;
  uint8_t *pixels;
};
// Sets 0 and 1, sizes 16, 32 and 64 (index 0, 1, 2). Set 0's 16 and 64 are
// the composite terrain tiles' targets, set 1's 16 the shadow tiles'.
extern TileImagePair gTileImages[2][3];
// The billboard staging images: 256 x 256 (two), 128 x 128 and 32 x 32,
// 16 bits a texel.
extern SHAPE *gBillboardImages[4];
enum : int { kBillboard256A = 0, kBillboard256B = 1, kBillboard128 = 2, kBillboard32 = 3 };

// ---- the frame being drawn ----------------------------------------------------------------

struct FrameTarget {
  JW_GraphicsWorld *page;
  WINDOW *window;
  JW_Rect rect;
  uint8_t flags;  // 1 and 2 draw the flag with the hole's own flag image
};
extern FrameTarget gFrameTarget;

// ---- texture settings ----------------------------------------------------------------------

// The scene's reading of the display set-up's eighteen texture format
// bytes (gTextureFormatBytes): a format id of the renderer, or the flags
// byte that goes with it (non-zero: paletted, 8-bit indexed).
struct HardwareTextureSettings {
  uint8_t objectFlags, objectFormat;
  uint8_t terrainFlags, compositeFlags;
  uint8_t shadowFlags, shadowFormat;
  uint8_t terrainFormat, skyKeyedFormat, skyPlainFormat;
  uint8_t spritePalette;  // sprites are drawn paletted
  uint8_t compositeFormat;
  uint8_t skyDirect;      // the flags byte of both sky formats
  uint8_t billboardFlags, billboardFormat;
};
// The eighteen bytes in the set-up's order, written by its texture options.
extern uint8_t gTextureFormatBytes[18];
HardwareTextureSettings HardwareTextures();

// ---- render states ----------------------------------------------------------------------

void InitRendererWorkImages();
void SetDefaultRenderStates();
void SetFogRenderStates();
// The fog table for a density and renderer kind (all zero for density 0
// or above 3).
void BuildFogTable(int32_t density, int32_t rendererKind, uint8_t table[64]);

// ---- hole colour tables ---------------------------------------------------------------------

// Per palette of the hole, 256 ARGB colours; [15] is the terrain palette,
// whose entry 255 carries the frame's colour key.
extern uint32_t *gExpandedPalettes[16];
extern uint32_t gShadeRamp[16];
extern uint32_t gHoleBaseColour;
// The hole's reference colour, its fifteen shade colours and its base
// colour as the course loader made them (ARGB).
struct HoleShadeColours {
  uint32_t reference;
  uint32_t shades[15];
  uint32_t base;
};
HoleShadeColours CurrentHoleShadeColours();
// Fifteen greys from the shade colours against the reference, 15 white. A
// black reference gives full white; a grey brighter than the reference
// stays 255.
void BuildShadeRamp(const HoleShadeColours &colours, uint32_t ramp[16]);
// Each channel halved plus 0x55, alpha 0xFF.
uint32_t LightenBaseColour(uint32_t colour);
int16_t PrepareHoleColourTables();
void FreeHoleColourTables();

// ---- frame begin ------------------------------------------------------------------------------

// The water key for the two most frequent pixel values of the water image:
// their mean colour, moved off every colour the palette holds (blue + 2 on
// the first two tries, then green + 1, at most ten changes).
uint32_t SearchColourKey(const uint32_t palette[256], uint8_t a, uint8_t b);
// The two most frequent values of an 8-bit image (ties: the lower value).
void MostFrequentPair(const uint8_t *pixels, int32_t count, uint8_t *first, uint8_t *second);
void BeginHardwareFrame(ViewProjection *view, JW_GraphicsWorld *page, JW_GraphicsWorld *backPage, const JW_Rect *rect,
                        uint32_t flags, int32_t skyMode);
// The key the last frame stored into the terrain palette.
extern uint32_t gFrameColourKey;

// ---- sky and terrain textures --------------------------------------------------------------------

// The twelve sky slots are the course's horizon images (the whole image or
// its left half) with their second records (the right half of a wide one).
extern int32_t gSkyTextureSize;
extern float gSkyTextureScale;
extern int32_t gSkyTallestImage;
// The sky texture size for a terrain detail.
int32_t SkyTextureSizeFor(int32_t terrainDetail);
// How one sky image becomes textures: the drawn width of its left (or only)
// part and of its right part (0: kept whole), and the drawn height.
struct SkyImagePlan {
  int32_t leftWidth, leftDrawn, rightWidth, rightDrawn, drawnHeight;
};
SkyImagePlan PlanSkyImage(int32_t width, int32_t height, int32_t size);
// The key of a keyed sky palette: 0xFF85859F moved off the palette's colours
// (odd tries green - 1, even tries red - 1, at most six changes).
uint32_t SearchSkyKey(const uint32_t palette[256]);
int16_t PrepareSkyTextures();
// The texture records of the 29 terrain textures (pinned).
extern TextureRecord *gTerrainTextureSlots[29];
void AllocTerrainTileBuffers();
void FreeTerrainTileBuffers();

// ---- conversions ------------------------------------------------------------------------------------

// A new size x size 16-bit image (16-byte header and pixels, allocated with
// JW_MemAllocPtr) of an 8-bit shape converted through its palette, or the
// shape itself when the format is not 3, 4, 7 or 9. Size 0: the rounded
// larger side; clamped to 8..256. The source's width field becomes the
// size.
SHAPE *ConvertImageTo16(SHAPE *shape, const SHAPE *palette, int32_t size, int32_t format, int32_t keyed);
// The same for a locked image record: its alternative image becomes the new
// 16-bit image. Formats 3, 4 and 7 only.
int16_t ConvertBrushTo16(Brush *brush, int32_t size, int32_t format, int32_t keyed);
// Converts the first `count` 8-bit pixels through a 32-bit palette into a
// 16-bit texture format (3, 4 or 7), index-alpha texels for 9; with keyed
// the value 255 becomes fully transparent.
void ConvertPixelsTo16(const uint8_t *pixels, int32_t width, int32_t height, int32_t rowLength,
                       const uint32_t palette[256], int32_t format, int32_t keyed, uint16_t *out, int32_t outRowLength,
                       int32_t outRows);
uint16_t PackTexel(uint32_t argb, int32_t format);
// The colours of a colour-table chunk as ARGB, 16-bit tables widened (none
// or missing entries: opaque black).
void ClutColours(const SHAPE *clut, uint32_t out[256]);

// ---- image records and their textures ----------------------------------------------------------------

// Replaces a record's image by a new handle (and, when given, its colour
// table), releasing what it held; the record is left unlocked.
void ReplaceBrushImage(Brush &brush, JW_Handle image, JW_Handle clut, bool clutShared, int16_t depth);

// The texture-record slot of an image record: the variable the texture
// manager clears when it takes the record's texture over.
TextureRecord **BrushTextureSlot(const Brush *brush);
// An object image the course load prepared for the texture pools is kept
// in rows of its square texture's side, its picture at the top-left (the
// record's width x height); 0 for an image as it was loaded. The records
// are the course's: a course load forgets them all.
uint32_t PreparedTextureSide(const Brush *brush);
void SetPreparedTextureSide(const Brush *brush, uint32_t side);
void ForgetPreparedImages();
// The image an object draws with: its own, or its alias's.
const Brush &ObjectImage(const HoleObject &object);
TextureRecord *ObjectTexture(const HoleObject &object);
