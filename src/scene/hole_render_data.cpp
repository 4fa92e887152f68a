/*
 * Binds a hole's terrain data for drawing and prepares the table of terrain texture records.
 * LockHoleRenderData turns memory handles into the pointers and counts of gHoleRenderData, which
 * the cell, patch, mask and bank readers use until UnlockHoleRenderData clears them.
 * FillHoleTerrainTextures takes the records from the hole's texture slots, and
 * BuildLevelTerrainTextures derives striped and reduced images from those records, so it has to
 * run second. SaveLevelTextures, ApplyLevelTextures and RestoreLevelTextures swap the derived
 * records into the ordinary stripe, green, tee and sand places and back, so a lookup by number
 * finds the image for the current level.
 */
#include "scene/hole_render_data.h"

#include <cstddef>
#include <cstring>

#include "course/course_load.h"
#include "course/holes/hole_files.h"
#include "course/holes/hole_inf.h"
#include "gfx/cora/shape.h"
#include "scene/texture_manager.h"
#include "scene/view.h"
#include "sys/jw/jw_mem.h"

// The texture bank is the hole header block the hole files fill.
static_assert(offsetof(HoleHeader, flags) == kBankFlags && offsetof(HoleHeader, texture) == kBankGroundSurface &&
              offsetof(HoleHeader, shade) == kBankGroundPalette && offsetof(HoleHeader, pins) == kBankPinCell &&
              offsetof(HoleHeader, horizonValue) == kBankSkyHeight &&
              offsetof(HoleHeader, horizonNumber) == kBankSkyAnchor && sizeof(HoleHeader) >= kBankMinBytes);

HoleRenderData gHoleRenderData;
TerrainTextureRecord gTerrainTextures[kTerrainTextureCount];

namespace {

constexpr int kTexels = kTerrainTextureSize * kTerrainTextureSize;

// The handles locked into the working pointers, in the order they were
// locked; unlocking gives back exactly these.
struct LockedHandles {
  JW_Handle bank = 0, heights = 0, cells = 0, levels[3] = {}, masks = 0, patches = 0, coarse = 0, table = 0;
};
LockedHandles gLocked;

// Sets the pointer and lockedOut together: either both are set or both are empty. UnlockFrom
// relies on this pairing when it takes a null pointer to mean that no lock is held.
template <typename T>
T *LockInto(JW_Handle handle, JW_Handle &lockedOut) {
  lockedOut = 0;
  if (handle == 0) return nullptr;
  void *p = JW_MemLockHandle(handle);
  if (p == nullptr) return nullptr;
  lockedOut = handle;
  return static_cast<T *>(p);
}

// Does nothing for a null pointer, so the unlock path can run over a partly bound or wholly
// unbound set. Clearing both values keeps a second call from unlocking the handle twice.
template <typename T>
void UnlockFrom(T *&pointer, JW_Handle &handle) {
  if (pointer == nullptr) return;
  if (handle != 0) JW_MemUnlockHandle(handle);
  handle = 0;
  pointer = nullptr;
}

// Offsets whose mask would start outside the mask data read as no mask, so
// a damaged table makes those cells plain instead of reading past the data.
void CheckMaskTable() {
  HoleRenderData &d = gHoleRenderData;
  // Each pair is two 32-bit offsets, hence eight bytes a pair where LockHoleRenderData counts them
  // and two entries a pair here.
  const uint32_t entries = d.maskPairCount * 2;
  for (uint32_t k = 0; k < entries; ++k)
    if (d.maskTable[k] != kNoMask && d.maskTable[k] >= d.maskDataSize) d.maskTable[k] = kNoMask;
}

// The static images of records 17-19 and the nine reductions.
struct LevelImage {
  // The texels follow the header directly, so one block of bytes can be viewed as a SHAPE.
  uint8_t bytes[SHAPE_HEADERSIZE + kTexels];
  SHAPE *shape() { return reinterpret_cast<SHAPE *>(bytes); }
};
// Static storage that is never freed; BuildLevelTerrainTextures rewrites these images in place.
LevelImage gStripeHalf, gStripeBands, gBlank;
// Heap images owned by this table, indexed by surface and then by reduction. An entry is null when
// its source is untextured or an allocation failed.
SHAPE *gReduced[3][3] = {};  // green, tee, sand

bool IsTerrainImage(const SHAPE *s) {
  // The mask drops the top bit of the type, so an 8-bit image passes with that bit set or clear.
  return s != nullptr && (s->type() & 0x7F) == SHAPE_TYPE_8 && s->width() == kTerrainTextureSize &&
         s->height() == kTerrainTextureSize;
}

// A slot's image is taken only when it is a whole 64 x 64 8-bit image lying
// inside the terrain texture file.
const SHAPE *WholeSlotImage(const SHAPE *image) {
  if (!IsTerrainImage(image) || gTerrainPaletteFile == 0) return nullptr;
  const auto *base = static_cast<const uint8_t *>(JW_MemLockHandle(gTerrainPaletteFile));
  if (base == nullptr) return nullptr;
  const size_t size = JW_MemGetHandleSize(gTerrainPaletteFile);
  // The base address is only compared with the image's address below, so the lock need not outlast
  // the size query.
  JW_MemUnlockHandle(gTerrainPaletteFile);
  const auto *at = reinterpret_cast<const uint8_t *>(image);
  // The offset is checked against the size first, so the unsigned subtraction after it cannot
  // wrap. The bytes left must hold the header and all 4096 texels; one byte fewer rejects the
  // image.
  const bool inside = at >= base && size_t(at - base) <= size && size - size_t(at - base) >= SHAPE_HEADERSIZE + kTexels;
  return inside ? image : nullptr;
}

// The block is cleared on allocation, so header fields not set here read as zero. Returns null
// when memory runs out, which ends the caller's chain of reductions.
SHAPE *NewTerrainImage(uint8_t type) {
  auto *s = static_cast<SHAPE *>(JW_MemTryAllocPtr(SHAPE_HEADERSIZE + kTexels, JW_MEM_CLEAR));
  if (s == nullptr) return nullptr;
  s->settype(type);
  s->setwidth(kTerrainTextureSize);
  s->setheight(kTerrainTextureSize);
  return s;
}

}  // namespace

// ---- working pointers --------------------------------------------------------------

const uint8_t *HoleMaskAt(int64_t offset) {
  const HoleRenderData &d = gHoleRenderData;
  if (d.maskData == nullptr || offset < 0 || offset == kNoMask || offset >= int64_t(d.maskDataSize)) return nullptr;
  return d.maskData + offset;
}

const uint8_t *HoleMaskDataEnd() {
  const HoleRenderData &d = gHoleRenderData;
  return d.maskData ? d.maskData + d.maskDataSize : nullptr;
}

// ---- the cells of a level and their patches ------------------------------------------------

HoleCellMap HoleLevelCellMap(int32_t step) {
  const HoleRenderData &d = gHoleRenderData;
  // Steps 2, 4 and 8 select levels 1, 2 and 3; other values fall back to the full grid. The coarse
  // cell arrays have no entry for level 0, hence the index level - 1 below.
  const int level = step == 8 ? 3 : step == 4 ? 2 : step == 2 ? 1 : 0;
  if (level == 0) return {d.cells, gGridWidth, gGridWidth * gGridDepth};
  const GridLevel &g = gGridLevels[level];
  return {d.levelCells[level - 1], g.blocksWide, g.blocksWide * g.blocksDeep};
}

// Patch numbers start at 1, and 0 means no patch. Number 3, for example, is the entry at byte 16.
// A number past the table's count gives null, so callers must test the result.
const uint8_t *HolePatchEntry(int32_t step, uint32_t number) {
  const HoleRenderData &d = gHoleRenderData;
  const bool fine = step <= 1;
  const uint8_t *table = fine ? d.patchTable : d.coarsePatchTable;
  const uint32_t count = fine ? d.patchCount : d.coarsePatchCount;
  if (table == nullptr || number == 0 || number > count) return nullptr;
  return table + size_t(number - 1) * 8;
}

HolePatch ReadHolePatch(const uint8_t *entry) {
  HolePatch e{};
  e.second = entry[0];
  e.third = entry[1];
  // An entry is two layer bytes, a 16-bit mask pair and a 32-bit shadow value, eight bytes in all.
  // Copying the wider fields avoids any demand on the entry's alignment.
  std::memcpy(&e.maskPair, entry + 2, 2);
  std::memcpy(&e.shadow, entry + 4, 4);
  return e;
}

uint32_t StripedRecord(uint32_t surface, int32_t column, bool stripesOn) {
  // Bit 1 of the column makes stripes two columns wide: columns 0 and 1 are striped, 2 and 3
  // plain, 4 and 5 striped again. Surfaces other than the fairway pass through unchanged.
  return surface == kTexFairway && (column & 2) == 0 && stripesOn ? uint32_t(kTexStripe) : surface;
}

int16_t LockHoleRenderData() {
  HoleRenderData &d = gHoleRenderData;
  // Dropping earlier locks first lets a new hole be bound over an old one without losing the
  // handles that must be given back.
  UnlockHoleRenderData();
  // Water standing above lower ground needs the frame's water-key pass.
  gDepthMarkClear = gWaterOverGround != 0 ? 1 : 0;
  d.textureBank = LockInto<uint8_t>(gHoleHeader, gLocked.bank);
  if (d.textureBank == nullptr) return 4;
  // Both height views read the one block: floats in 3-D mode, else 16.16.
  d.heightsFloat = LockInto<float>(gHeightGrid, gLocked.heights);
  d.heightsFixed = reinterpret_cast<int32_t *>(d.heightsFloat);
  d.cells = LockInto<TerrainCell>(gTerrainCells, gLocked.cells);
  for (int k = 0; k < 3; ++k) d.levelCells[k] = LockInto<TerrainCell>(gTerrainLod[k], gLocked.levels[k]);
  d.maskData = LockInto<const uint8_t>(gMaskData, gLocked.masks);
  // The counts come from the block sizes and are 0 when a lock failed, so the range checks in the
  // readers then refuse every entry.
  d.maskDataSize = d.maskData ? JW_MemGetHandleSize(gMaskData) : 0;
  d.patchTable = LockInto<const uint8_t>(gPatchTable, gLocked.patches);
  d.patchCount = d.patchTable ? JW_MemGetHandleSize(gPatchTable) / 8 : 0;
  d.coarsePatchTable = LockInto<const uint8_t>(gLodPatchTable, gLocked.coarse);
  d.coarsePatchCount = d.coarsePatchTable ? JW_MemGetHandleSize(gLodPatchTable) / 8 : 0;
  d.maskTable = LockInto<uint32_t>(gMaskOffsets, gLocked.table);
  d.maskPairCount = d.maskTable ? JW_MemGetHandleSize(gMaskOffsets) / 8 : 0;
  d.objectTable = gHoleObjects;
  if (!d.maskData || !d.patchTable || !d.coarsePatchTable || !d.maskTable) {
    // Nothing half-bound is left for the renderers to read.
    UnlockHoleRenderData();
    return 4;
  }
  // Has to follow the binding of both the mask data and the table, since it compares the table's
  // offsets with the data size. It corrects the locked table in place.
  CheckMaskTable();
  return 0;
}

void UnlockHoleRenderData() {
  HoleRenderData &d = gHoleRenderData;
  UnlockFrom(d.textureBank, gLocked.bank);
  // Only a second view of the float pointer's block, so it is cleared without an unlock of its
  // own.
  d.heightsFixed = nullptr;
  UnlockFrom(d.heightsFloat, gLocked.heights);
  UnlockFrom(d.cells, gLocked.cells);
  for (int k = 0; k < 3; ++k) UnlockFrom(d.levelCells[k], gLocked.levels[k]);
  UnlockFrom(d.maskData, gLocked.masks);
  d.maskDataSize = 0;
  UnlockFrom(d.patchTable, gLocked.patches);
  d.patchCount = 0;
  UnlockFrom(d.coarsePatchTable, gLocked.coarse);
  d.coarsePatchCount = 0;
  UnlockFrom(d.maskTable, gLocked.table);
  d.maskPairCount = 0;
  d.objectTable = nullptr;
}

// ---- the texture bank ----------------------------------------------------------------

namespace {
// Copies the bytes, so a field may lie at any offset, and yields zero while no bank is locked.
template <typename T>
T BankField(uint32_t offset) {
  T value{};
  if (gHoleRenderData.textureBank) std::memcpy(&value, gHoleRenderData.textureBank + offset, sizeof value);
  return value;
}
}  // namespace

bool BankStripesOn() { return (BankField<uint8_t>(kBankFlags) & 1) != 0; }
uint32_t BankGroundSurface() { return BankField<uint32_t>(kBankGroundSurface); }
uint32_t BankGroundPalette() { return BankField<uint32_t>(kBankGroundPalette); }
uint32_t BankPinCell() { return BankField<uint32_t>(kBankPinCell); }
// The bank holds a 16.16 fixed-point number: a stored 98304 reads as 1.5.
float BankSkyHeight() { return static_cast<float>(BankField<int32_t>(kBankSkyHeight)) / 65536.0f; }
uint16_t BankSkyAnchor() { return BankField<uint16_t>(kBankSkyAnchor); }

// ---- terrain texture records -----------------------------------------------------------

void FillHoleTerrainTextures() {
  for (int n = 0; n <= kTexStripe; ++n) {
    TerrainTextureRecord &r = gTerrainTextures[n];
    // Every record is reset first, so nothing of the previous hole survives in a slot whose image
    // is refused.
    r = TerrainTextureRecord{};
    r.textureNumber = static_cast<uint16_t>(n);
    // Surface code 0 has no texture slot; slots 1-16 are records 1-16.
    if (n == 0) continue;
    const TerrainTextureSlot &slot = gHoleSettings.slots[n];
    r.image = WholeSlotImage(slot.image);
    // Needs both an accepted image and the slot's mark; an image without the mark is kept but
    // stays untextured.
    r.textured = r.image && slot.rendererMark ? 1 : 0;
  }
}

void BuildLevelTerrainTextures() {
  // Frees the earlier reductions and clears records that point at them before the table is filled
  // again.
  FreeLevelTerrainTextures();
  const SHAPE *fairway = gTerrainTextures[kTexFairway].image;
  const SHAPE *stripe = gTerrainTextures[kTexStripe].image;
  // A course with only one of the two images blends it with itself.
  if (!fairway) fairway = stripe;
  if (!stripe) stripe = fairway;
  for (int n = kTexStripeHalf; n < kTerrainTextureCount; ++n) {
    gTerrainTextures[n] = TerrainTextureRecord{};
    gTerrainTextures[n].textureNumber = static_cast<uint16_t>(n);
  }
  if (fairway) {
    const uint8_t *f = fairway->data(), *s = stripe->data();
    for (LevelImage *image : {&gStripeHalf, &gStripeBands}) {
      std::memcpy(image->bytes, fairway->b, SHAPE_HEADERSIZE);
      // The header is copied from the fairway image along with its next value, which is zeroed
      // because these images stand alone.
      image->shape()->setnext(0);
    }
    for (int row = 0; row < kTerrainTextureSize; ++row) {
      const size_t o = size_t(row) * kTerrainTextureSize;
      uint8_t *half = gStripeHalf.shape()->data() + o, *bands = gStripeBands.shape()->data() + o;
      // Follows the column rule in StripedRecord. Four columns hold two striped and two plain, so
      // the half image is 32 texels of stripe, then 32 of fairway. Eight columns hold that pattern
      // twice, giving four bands of 16 texels that start with stripe.
      std::memcpy(half, s + o, 32);
      std::memcpy(half + 32, f + o + 32, 32);
      for (int band = 0; band < 4; ++band)
        std::memcpy(bands + band * 16, (band % 2 == 0 ? s : f) + o + band * 16, 16);
    }
    gTerrainTextures[kTexStripeHalf].image = gStripeHalf.shape();
    gTerrainTextures[kTexStripeHalf].textured = 1;
    gTerrainTextures[kTexStripeBands].image = gStripeBands.shape();
    gTerrainTextures[kTexStripeBands].textured = 1;
  }
  std::memset(gBlank.bytes, 0, SHAPE_HEADERSIZE);
  gBlank.shape()->settype(SHAPE_TYPE_8);
  gBlank.shape()->setwidth(kTerrainTextureSize);
  gBlank.shape()->setheight(kTerrainTextureSize);
  std::memset(gBlank.shape()->data(), 255, kTexels);
  // The textured mark stays 0 from the reset above, although the record has an image.
  gTerrainTextures[kTexBlank].image = gBlank.shape();

  const int sources[3] = {kTexGreen, kTexTee, kTexSand};
  const int firsts[3] = {kTexGreenReduced, kTexTeeReduced, kTexSandReduced};
  for (int k = 0; k < 3; ++k) {
    const TerrainTextureRecord &source = gTerrainTextures[sources[k]];
    if (!source.textured || !source.image) continue;
    ReduceTerrainTexture(source.image, gReduced[k]);
    for (int j = 0; j < 3; ++j) {
      // A reduction that could not be allocated leaves a null image here, which ApplyLevelTextures
      // tests for before it copies the record.
      gTerrainTextures[firsts[k] + j].image = gReduced[k][j];
      gTerrainTextures[firsts[k] + j].textured = source.textured;
    }
  }
}

// Each pass keeps every second texel of the previous image and repeats the result twice across and
// twice down, so the size stays 64 x 64. The three outputs therefore hold 2 x 2, 4 x 4 and 8 x 8
// copies of the source. If an allocation fails, the images already made stay valid and the rest
// are null. The caller owns them and frees them with FreeTerrainImage.
void ReduceTerrainTexture(const SHAPE *source, SHAPE *out[3]) {
  for (int k = 0; k < 3; ++k) out[k] = nullptr;
  if (!IsTerrainImage(source)) return;
  const SHAPE *from = source;
  for (int k = 0; k < 3; ++k) {
    SHAPE *image = NewTerrainImage(source->type());
    if (image == nullptr) return;
    constexpr int kHalf = kTerrainTextureSize / 2;
    const uint8_t *src = from->data();
    uint8_t *dst = image->data();
    for (int y = 0; y < kTerrainTextureSize; ++y)
      for (int x = 0; x < kTerrainTextureSize; ++x)
        dst[y * kTerrainTextureSize + x] = src[(y % kHalf) * 2 * kTerrainTextureSize + (x % kHalf) * 2];
    out[k] = image;
    from = image;
  }
}

void FreeTerrainImage(SHAPE *image) {
  if (image) JW_MemFreePtr(image);
}

void FreeLevelTerrainTextures() {
  for (int k = 0; k < 3; ++k) {
    for (int j = 0; j < 3; ++j) {
      // A reference, so that clearing it after the free empties the table entry itself and a
      // repeated call finds nothing to free.
      SHAPE *&image = gReduced[k][j];
      if (image == nullptr) continue;
      // A record still pointing at a freed image would be read later.
      for (TerrainTextureRecord &r : gTerrainTextures)
        if (r.image == image) r.image = nullptr;
      FreeTerrainImage(image);
      image = nullptr;
    }
  }
}

void ReleaseHoleTextures() {
  for (TexturePool *p = GetTexturePoolList(); p; p = p->next)
    for (TextureRecord &r : p->records) ReleaseTextureRecord(&r);
}

// ---- level textures ---------------------------------------------------------------------------------------

namespace {
// The records the levels replace (stripe, Green, Tee, Sand) as the frame
// found them.
TerrainTextureRecord gSavedLevelRecords[4];
// The order is fixed: ApplyLevelTextures picks saved records by position, 0 for the stripe and 1
// to 3 for green, tee and sand.
constexpr int kLevelRecords[4] = {kTexStripe, kTexGreen, kTexTee, kTexSand};
}  // namespace

// Must run before the first ApplyLevelTextures of a frame; saving later would keep a level's
// replacements as if they were the originals.
void SaveLevelTextures() {
  for (int i = 0; i < 4; ++i) gSavedLevelRecords[i] = gTerrainTextures[kLevelRecords[i]];
}

void ApplyLevelTextures(int32_t step) {
  // Copies the whole record, including its texture number, so the target then carries the number
  // of the reduced texture. Without an image the target keeps what it already held.
  auto take = [](int target, int source) {
    if (gTerrainTextures[source].image != nullptr) gTerrainTextures[target] = gTerrainTextures[source];
  };
  switch (step) {
    case 8:
      gTerrainTextures[kTexStripe] = gTerrainTextures[kTexStripeBands];
      take(kTexGreen, kTexGreenReduced + 2), take(kTexTee, kTexTeeReduced + 2), take(kTexSand, kTexSandReduced + 2);
      break;
    case 4:
      gTerrainTextures[kTexStripe] = gTerrainTextures[kTexStripeHalf];
      take(kTexGreen, kTexGreenReduced + 1), take(kTexTee, kTexTeeReduced + 1), take(kTexSand, kTexSandReduced + 1);
      break;
    case 2:
      // A block two columns wide is wholly striped or wholly plain, so the ordinary stripe image
      // serves again from this step on.
      gTerrainTextures[kTexStripe] = gSavedLevelRecords[0];
      take(kTexGreen, kTexGreenReduced), take(kTexTee, kTexTeeReduced), take(kTexSand, kTexSandReduced);
      break;
    default:
      // The stripe record is left alone here and relies on step 2 having restored it. Going
      // straight from step 8 or 4 to the finest step would keep the banded or half image.
      gTerrainTextures[kTexGreen] = gSavedLevelRecords[1];
      gTerrainTextures[kTexTee] = gSavedLevelRecords[2];
      gTerrainTextures[kTexSand] = gSavedLevelRecords[3];
      break;
  }
}

// Puts back all four records, the stripe included, whichever step was applied last. It needs a
// preceding SaveLevelTextures, or it writes stale or empty records into the table.
void RestoreLevelTextures() {
  for (int i = 0; i < 4; ++i) gTerrainTextures[kLevelRecords[i]] = gSavedLevelRecords[i];
}
