// The hole as the scene reads it: the loaded hole's handles locked into
// plain working pointers while a hole is played, the texture bank's fields,
// and the 29 terrain texture records with the level textures built once per
// course load.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "course/terrain.h"

struct SHAPE;
struct HoleObject;

// ---- working pointers --------------------------------------------------------------

// Each is the locked address of one hole handle, or null while unlocked.
struct HoleRenderData {
  uint8_t *textureBank = nullptr;      // the hole header block (fields below)
  float *heightsFloat = nullptr;       // the height grid as floats (3-D mode)
  int32_t *heightsFixed = nullptr;     // the same block read as 16.16
  TerrainCell *cells = nullptr;        // level 1
  TerrainCell *levelCells[3] = {};     // levels 2, 4 and 8
  const uint8_t *maskData = nullptr;   // run-length coverage and shadow masks
  uint32_t maskDataSize = 0;           // bytes, from the handle
  const uint8_t *patchTable = nullptr;        // level 1, 8-byte entries
  uint32_t patchCount = 0;
  const uint8_t *coarsePatchTable = nullptr;  // levels 2, 4 and 8, 8-byte entries
  uint32_t coarsePatchCount = 0;
  // Per mask-pair number two u32 offsets into the mask data; an offset
  // whose mask would start outside the data reads kNoMask once locked.
  uint32_t *maskTable = nullptr;
  uint32_t maskPairCount = 0;
  HoleObject *objectTable = nullptr;   // the hole's 128 object records
};
extern HoleRenderData gHoleRenderData;

inline constexpr uint32_t kNoMask = 0xFFFFFFFFu;

// The mask of one mask-table offset or shadow offset (null for kNoMask, a
// negative offset or one outside the data), and the end of the mask data
// that every mask reader stops at.
const uint8_t *HoleMaskAt(int64_t offset);
const uint8_t *HoleMaskDataEnd();

// ---- the cells of a level and their patches ------------------------------------------------

// The cell map of a level of detail (step 1, 2, 4 or 8): level 1 is the
// grid itself, the others one cell per step x step block. Null cells while
// the hole is unlocked.
struct HoleCellMap {
  const TerrainCell *cells = nullptr;
  int32_t rowLength = 0;
  int32_t count = 0;
};
HoleCellMap HoleLevelCellMap(int32_t step);

// Entry `number` (1-based, as cells carry it) of the level's cell-patch
// table (level 1's own, else the reduced levels' shared one); null for 0 or
// a number past the table.
const uint8_t *HolePatchEntry(int32_t step, uint32_t number);
// A patch entry's fields: the second and third layer surfaces (0 none), the
// mask pair number, and the follow-up (0 none, -1 the whole cell in shadow,
// else the offset of a shadow mask in the mask data).
struct HolePatch {
  uint8_t second, third;
  uint16_t maskPair;
  int32_t shadow;
};
HolePatch ReadHolePatch(const uint8_t *entry);

// The texture record of a surface code on a grid column: fairway on a column
// whose bit 1 is clear takes the stripe record while the stripes are on.
uint32_t StripedRecord(uint32_t surface, int32_t column, bool stripesOn);

// Locks the texture bank (4 at once when there is none), then every other
// hole handle; 4 when the mask data, either patch table or the mask table is
// missing, after unlocking everything again; else 0.
int16_t LockHoleRenderData();
// Unlocks every set working pointer and clears it; twice does nothing.
void UnlockHoleRenderData();

// ---- the texture bank ----------------------------------------------------------------

// Byte offsets of the fields the scene reads.
inline constexpr uint32_t kBankFlags = 0;           // u8, bit 0: fairway stripes on
inline constexpr uint32_t kBankGroundSurface = 12;  // u32, default ground surface code
inline constexpr uint32_t kBankGroundPalette = 16;  // u32, default ground palette index
inline constexpr uint32_t kBankPinCell = 32;        // u32, cell index of the current pin
inline constexpr uint32_t kBankSkyHeight = 80;      // i32, 16.16
inline constexpr uint32_t kBankSkyAnchor = 84;      // u16, the sky slot facing heading 0
inline constexpr uint32_t kBankMinBytes = 86;

// The fields of the locked bank (0 while unlocked).
bool BankStripesOn();
uint32_t BankGroundSurface();
uint32_t BankGroundPalette();
uint32_t BankPinCell();
float BankSkyHeight();
uint16_t BankSkyAnchor();

// ---- terrain texture records -----------------------------------------------------------

inline constexpr int kTerrainTextureCount = 29;
inline constexpr int kTerrainTextureSize = 64;  // 8-bit, 64 x 64
// Records 0-15 are the surface codes, 16 the second fairway texture of the
// stripes; the course load fills 17-28.
enum : int {
  kTexFairway = 1,
  kTexSand = 2,
  kTexWater = 5,
  kTexTee = 6,
  kTexGreen = 7,
  kTexStripe = 16,
  kTexStripeHalf = 17,   // columns 0-31 stripe, 32-63 fairway
  kTexStripeBands = 18,  // 16-column bands stripe, fairway, stripe, fairway
  kTexBlank = 19,        // all 255
  kTexGreenReduced = 20,  // 20-22
  kTexTeeReduced = 23,    // 23-25
  kTexSandReduced = 26,   // 26-28
};

struct TerrainTextureRecord {
  const SHAPE *image = nullptr;        // 8-bit 64 x 64; null: not present
  const void *secondImage = nullptr;   // what the hardware renderer textures from
  uint32_t textured = 0;               // drawn texture-mapped near the view
  uint32_t notDrawn = 0;               // cells of this surface are not drawn
  uint16_t textureNumber = 0;          // the record's own index
};
extern TerrainTextureRecord gTerrainTextures[kTerrainTextureCount];

// Records 0-16 from the hole description's terrain textures: a texture that
// is not a whole 8-bit 64 x 64 image leaves its record empty.
void FillHoleTerrainTextures();
// Records 17-28 (after the terrain textures are loaded).
void BuildLevelTerrainTextures();
// Three reductions of a 64 x 64 8-bit image, each from the one before, each
// a new image the caller frees (FreeTerrainImage); an allocation failure
// leaves the later outputs null.
void ReduceTerrainTexture(const SHAPE *source, SHAPE *out[3]);
void FreeTerrainImage(SHAPE *image);
// Frees the nine reduced images and clears their pointers (course unload).
void FreeLevelTerrainTextures();
// Drops the texture records the hole's terrain and tiles hold in the
// texture manager (hole end, course load).
void ReleaseHoleTextures();

// The four records a level of detail replaces (stripe, Green, Tee, Sand):
// saved at a frame's start, swapped for the level's variants (step 8 and 4
// the stripe's and the reduced ones, 2 the stripe back and the first
// reductions, 1 the originals), put back at its end.
void SaveLevelTextures();
void ApplyLevelTextures(int32_t step);
void RestoreLevelTextures();
