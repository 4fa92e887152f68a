// The software scene's cell emitters and their two sets.
#include "scene/software/sw_cells.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "course/holes/hole_files.h"
#include "gfx/cora/shape.h"
#include "scene/hardware/hw_scene.h"

// Turns the terrain cell at the scan's position into a main-list entry and, on request, a matching
// depth entry. The scan first projects the four corners straight into the next entry's corner
// block; the emitters reserve that same position again and fill in the remaining fields around
// them. Reserving never advances the list, so the position holds still until the single commit at
// the end of a cell. Cell, patch and mask data decide between a plain, textured or composite quad,
// and the chosen emitter set decides its handler. The level must be set before the far set is
// chosen, because that set depends on the step.
SwCellScan gSwCellScan;
// Plain until a set is chosen.
std::array<SwSurfaceEmitter, kTerrainTextureCount> gSwCellEmitters = [] {
  std::array<SwSurfaceEmitter, kTerrainTextureCount> plain{};
  plain.fill(SwEmitPlainCell);
  return plain;
}();
SwCellHandlers gSwCellHandlers = {SwDrawNoiseQuad, SwDrawShadedNoiseQuad, SwDrawShadedQuadUndithered,
                                  SwDrawShadedCompositeQuad};

namespace {

// What one cell may write into the main list: its quad and an overlay record.
constexpr uint32_t kCellBytes =
    uint32_t(std::max(sizeof(SwTerrainQuad), sizeof(SwCompositeQuad)) + sizeof(SwOverlayRecord));
// Multiples of 8 mean that the commit's rounding adds nothing to a quad, so an overlay record
// placed right behind it sits where the drawing side looks: at entry plus quad size.
static_assert(sizeof(SwTerrainQuad) % 8 == 0 && sizeof(SwCompositeQuad) % 8 == 0);

// Takes the projected corners when the list is full. The emitters then fail the same reservation
// and do not read it.
SwPoint gScratchCorners[4];

// The offset of the terrain quad serves composite quads as well; the static asserts beside the
// list handlers hold the two layouts equal.
SwPoint *CornersAt(uint8_t *entry) { return reinterpret_cast<SwPoint *>(entry + offsetof(SwTerrainQuad, corners)); }
uint32_t &FollowUpAt(uint8_t *entry) {
  return *reinterpret_cast<uint32_t *>(entry + offsetof(SwTerrainQuad, followUp));
}

SwCellScan &Scan() { return gSwCellScan; }

// The level's cell holding grid cell (c, r); false outside the map.
bool ReadCell(int32_t c, int32_t r, TerrainCell &out) {
  const SwCellScan &s = Scan();
  if (s.map.cells == nullptr || c < 0 || r < 0) return false;
  // Grid positions become map positions by the level's shift: at step 4 (shift 2) grid column 13
  // reads map column 3.
  const int64_t x = c >> s.shift, y = r >> s.shift;
  // Without this test a column past the row's end would read the start of the next row, since the
  // index alone could still be inside the map.
  if (x >= s.map.rowLength) return false;
  const int64_t index = y * s.map.rowLength + x;
  if (index >= s.map.count) return false;
  out = s.map.cells[index];
  return true;
}

// Corner shades: the cell's own, the next cell along the row and the two of
// the next row (the cell's own where the map ends).
void CornerShades(const TerrainCell &own, uint8_t out[4]) {
  const SwCellScan &s = Scan();
  const int32_t c = s.column, r = s.row, k = s.step;
  const int32_t cs[4] = {c, c + k, c, c + k}, rs[4] = {r, r, r + k, r + k};
  // The low four bits of a surface byte are the shade and the high four the surface code: 0x5A is
  // code 5 with shade 10. One step in grid cells is one cell of the level's map.
  for (int i = 0; i < 4; ++i) {
    TerrainCell n;
    out[i] = (ReadCell(cs[i], rs[i], n) ? n : own).surface & 0x0F;
  }
}

// Null for a number past the table; the tests below turn that into not drawn, without image and
// untextured.
const TerrainTextureRecord *Record(uint32_t record) {
  return record < uint32_t(kTerrainTextureCount) ? &gTerrainTextures[record] : nullptr;
}
bool MarkedNotDrawn(uint32_t record) {
  const TerrainTextureRecord *r = Record(record);
  return r == nullptr || r->notDrawn != 0;
}
// The width must be 64 because the textured quad handlers map coordinates 0 to 63 onto the image.
const SHAPE *ImageOf(uint32_t record) {
  const TerrainTextureRecord *r = Record(record);
  return r != nullptr && SwIsFillTexture(r->image) && r->image->width() == 64 ? r->image : nullptr;
}
bool Drawn(uint32_t record) { return !MarkedNotDrawn(record) && ImageOf(record) != nullptr; }
bool Textured(uint32_t record) {
  const TerrainTextureRecord *r = Record(record);
  return r != nullptr && r->textured != 0;
}
// Only 0 to 15, the range of a cell's four-bit code, is looked up; higher texture records count as
// not water.
bool IsWater(uint32_t record) { return record < 16 && SurfaceIsWater(record); }

bool AllEqual(const uint8_t s[4]) { return s[0] == s[1] && s[1] == s[2] && s[2] == s[3]; }

// Points outside the grid, or a hole without heights, count as height 0, so the split test needs
// no bounds check of its own.
int32_t GridHeight(int32_t c, int32_t r) {
  const int32_t *h = gHoleRenderData.heightsFixed;
  if (h == nullptr || c < 0 || r < 0 || c >= gGridWidth || r >= gGridDepth) return 0;
  return h[size_t(r) * size_t(gGridWidth) + size_t(c)];
}

// The split rule: grid points 1 and 2 apart by 0.3 or more in height.
bool SplitMirrored() {
  const SwCellScan &s = Scan();
  // Taken in 64 bits so that neither the difference nor its absolute value can overflow. Heights
  // 2.0 and 1.5 differ by 32768, which is above 19660, so the quad is mirrored.
  const int64_t rise = int64_t(GridHeight(s.column + s.step, s.row)) - GridHeight(s.column, s.row + s.step);
  return std::llabs(rise) >= kSwSplitRise;
}

// Split along the other diagonal: corners (and their shades) swapped pairwise.
void SwapCorners(SwPoint corners[4], uint8_t shades[4]) {
  // The two triangles are corners 0, 1, 2 and 1, 2, 3 and share the edge 1-2. After the swap that
  // edge joins the former corners 0 and 3. Shades must move along or they would light the wrong
  // corners.
  std::swap(corners[0], corners[1]);
  std::swap(corners[2], corners[3]);
  std::swap(shades[0], shades[1]);
  std::swap(shades[2], shades[3]);
}

// Smaller y is higher in the picture, hence the minimum. Once the line is in force it no longer
// moves.
void RaiseWaterLine(const SwPoint corners[4]) {
  SwCellScan &s = Scan();
  if (!s.waterArmed || s.waterInForce) return;
  for (int i = 0; i < 4; ++i) s.waterLine = std::min<int32_t>(s.waterLine, corners[i].y);
}

// Widest horizontal and vertical extents of the quad's two diagonals.
int32_t Across(const SwPoint c[4]) { return std::max(std::abs(c[0].x - c[3].x), std::abs(c[1].x - c[2].x)); }
// Swapping the corners pairwise only exchanges the two diagonals, so the result is the same before
// and after mirroring. With y values 100, 102, 118, 121 the diagonals span 21 and 16, giving 21.
int32_t Down(const SwPoint c[4]) { return std::max(std::abs(c[0].y - c[3].y), std::abs(c[1].y - c[2].y)); }

// The length runs to the end of all mask data, not to the end of this mask, so it is a reading
// limit and not a size. A pointer at or past the end gives an empty mask.
SwMask MaskOf(const uint8_t *mask) {
  const uint8_t *end = HoleMaskDataEnd();
  if (mask == nullptr || end == nullptr || mask >= end) return {};
  return {mask, uint32_t(end - mask)};
}

// What the cell put into the main list, as the depth entry needs it.
struct CellResult {
  // Null means that the cell added nothing to the main list, and then no depth entry follows
  // either.
  uint8_t *entry = nullptr;
  bool composite = false;
  uint32_t records[3] = {};  // base, overlay, third of a composite
  bool hasThird = false;
  uint32_t ownRecord = 0;  // the cell's surface record after the stripe rule
};

// A cell drawn through its surface's emitter (plain or textured quad).
uint8_t *EmitSurfaceQuad(uint32_t record, uint32_t code, const uint8_t shades[4]) {
  uint8_t *at = SwListReserve(gSwMainList, kCellBytes);
  if (at == nullptr) return nullptr;
  // Done before the drawable test, so that water which is not drawn still raises the water line.
  // It goes by the raw surface code, not by the striped record.
  if (IsWater(code)) RaiseWaterLine(CornersAt(at));
  if (!Drawn(record)) return nullptr;
  // The emitter reserves the same position again and keeps the corners there. Committing is left
  // to the caller, which knows whether a follow-up adds bytes.
  return reinterpret_cast<uint8_t *>(gSwCellEmitters[record](record, shades));
}

// Builds the layered quad in place and leaves the commit to the caller. Base, overlay and a
// non-zero third must already have images, since their data is taken without a check.
uint8_t *EmitComposite(uint32_t base, uint32_t overlay, uint32_t third, const uint8_t *mask0, const uint8_t *mask1,
                       const uint8_t cellShades[4]) {
  const SwCellScan &s = Scan();
  uint8_t *at = SwListReserve(gSwMainList, kCellBytes);
  if (at == nullptr) return nullptr;
  SwPoint corners[4];
  // The corners lie inside the entry that is reset below, so they are copied out first; the reset
  // would wipe the scan's projection.
  std::memcpy(corners, CornersAt(at), sizeof corners);
  uint8_t shades[4];
  std::memcpy(shades, cellShades, 4);
  uint8_t mirror = 0;
  if (SplitMirrored()) {
    SwapCorners(corners, shades);
    mirror = 1;
  }
  auto &q = *reinterpret_cast<SwCompositeQuad *>(at);
  q = SwCompositeQuad{};
  std::memcpy(q.corners, corners, sizeof corners);
  std::memcpy(q.shades, shades, 4);
  q.mask0 = MaskOf(mask0);
  q.mask1 = third ? MaskOf(mask1) : SwMask{};
  q.base = ImageOf(base)->data();
  q.overlay = ImageOf(overlay)->data();
  q.third = third ? ImageOf(third)->data() : nullptr;
  q.baseSurface = uint8_t(base), q.overlaySurface = uint8_t(overlay), q.thirdSurface = uint8_t(third);
  q.mirror = mirror;
  const int32_t across = Across(corners), down = Down(corners);
  const bool texturedLayer = Textured(base) || Textured(overlay) || (third && Textured(third));
  // Mapped reading is for the stripe ground at steps 4 and 8, and for step 1 cells at least 3
  // pixels high.
  const bool mapped = ((s.step == 4 || s.step == 8) && base == uint32_t(kTexStripe)) || (s.step == 1 && down >= 3);
  // Kinds 5 to 7 need both mapping and a textured layer; the others go by size alone. A cell 20
  // across and 10 down gets kind 6 when mapped and textured, otherwise kind 1.
  if (mapped && texturedLayer)
    q.tileKind = across < 16 ? 5 : down < 16 ? 6 : 7;
  else if (across < 16)
    q.tileKind = 0;
  else if (across < 32)
    q.tileKind = down >= 16 ? 2 : 1;
  else
    q.tileKind = down >= 16 ? 4 : 3;
  // Four equal shades need a single ramp, so the flat handler serves both sets; otherwise the
  // current set chooses between dithered and undithered.
  q.handler = AllEqual(shades) ? SwDrawCompositeQuad : gSwCellHandlers.composited;
  return at;
}

// The shadow or the overlay after the quad at `at`; the bytes they add.
uint32_t AddFollowUp(uint8_t *at, bool composite, int32_t shadow) {
  // A shadow of 0 means none, -1 darkens the quad without a record, and other values are offsets
  // into the mask data.
  if (shadow == 0) return 0;
  if (shadow == -1) {
    FollowUpAt(at) = kSwShadowFollowUp;
    return 0;
  }
  const uint8_t *bitmap = HoleMaskAt(shadow);
  if (bitmap == nullptr) return 0;  // outside the mask data: unshadowed
  SwPoint *corners = CornersAt(at);
  uint8_t mirror;
  // A composite was already mirrored when it was built, and swapping again would undo that. A
  // terrain quad is mirrored here, so that it and its overlay split along the same diagonal.
  if (composite) {
    mirror = reinterpret_cast<const SwCompositeQuad *>(at)->mirror;
  } else {
    mirror = SplitMirrored() ? 1 : 0;
    if (mirror) SwapCorners(corners, reinterpret_cast<SwTerrainQuad *>(at)->shades);
  }
  // The record goes right behind the quad, within the bytes reserved for the cell. The drawing
  // side finds it by the same quad size.
  const uint32_t size = composite ? sizeof(SwCompositeQuad) : sizeof(SwTerrainQuad);
  auto &r = *reinterpret_cast<SwOverlayRecord *>(at + size);
  r = SwOverlayRecord{};
  std::memcpy(r.corners, corners, sizeof r.corners);
  r.bitmap = MaskOf(bitmap);
  r.mirror = mirror;
  // Detail 2 makes the overlay a 32-pixel tile, 1 a 16-pixel tile: a cell 17 pixels high gets the
  // larger one, a cell 16 high the smaller.
  r.detail = Down(corners) > 16 ? 2 : 1;
  FollowUpAt(at) = kSwOverlayFollowUp;
  return sizeof(SwOverlayRecord);
}

// Chooses the cell's form, fills the entry and commits it once. Unpatched cells get a surface
// quad, patches with a second layer a composite, and patches without one a surface quad that may
// carry a shadow.
CellResult EmitCellEntry() {
  CellResult out;
  const SwCellScan &s = Scan();
  TerrainCell cell;
  if (!ReadCell(s.column, s.row, cell)) return out;
  const uint32_t code = cell.surface >> 4;
  const uint32_t record = StripedRecord(code, s.column, s.stripes);
  out.ownRecord = record;
  uint8_t shades[4];
  CornerShades(cell, shades);

  const uint8_t *patchEntry = cell.patch != 0 ? HolePatchEntry(s.step, cell.patch) : nullptr;
  if (patchEntry == nullptr) {  // unpatched, or a patch number past its table
    out.entry = EmitSurfaceQuad(record, code, shades);
    if (out.entry) SwListCommit(gSwMainList, sizeof(SwTerrainQuad));
    return out;
  }
  const HolePatch patch = ReadHolePatch(patchEntry);
  uint8_t *at = nullptr;
  if (patch.second != 0) {
    const uint32_t overlay = StripedRecord(patch.second, s.column, s.stripes);
    const uint32_t third = patch.third != 0 ? StripedRecord(patch.third, s.column, s.stripes) : 0;
    const HoleRenderData &d = gHoleRenderData;
    // The table holds two offsets per pair: pair 5 is at entries 10 and 11. The second counts only
    // when there is a third layer.
    const uint32_t *pair =
        d.maskTable != nullptr && patch.maskPair < d.maskPairCount ? d.maskTable + 2 * size_t(patch.maskPair) : nullptr;
    const uint8_t *mask0 = pair ? HoleMaskAt(pair[0]) : nullptr;
    const uint8_t *mask1 = pair && third ? HoleMaskAt(pair[1]) : nullptr;
    if (mask0 == nullptr || (third != 0 && mask1 == nullptr)) {
      // Masks the hole does not hold: the cell plain, without follow-up.
      out.entry = EmitSurfaceQuad(record, code, shades);
      if (out.entry) SwListCommit(gSwMainList, sizeof(SwTerrainQuad));
      return out;
    }
    uint8_t *slot = SwListReserve(gSwMainList, kCellBytes);
    if (slot == nullptr) return out;
    // One layer marked not drawn is enough to raise the water line, and this comes before the base
    // test because that test may end the cell.
    if (MarkedNotDrawn(record) || MarkedNotDrawn(overlay) || (third && MarkedNotDrawn(third)))
      RaiseWaterLine(CornersAt(slot));
    if (!Drawn(record)) return out;
    if (ImageOf(overlay) != nullptr && (third == 0 || ImageOf(third) != nullptr)) {
      at = EmitComposite(record, overlay, third, mask0, mask1, shades);
      out.composite = at != nullptr;
      out.records[0] = record, out.records[1] = overlay, out.records[2] = third;
      out.hasThird = third != 0;
    } else {
      // A layer without a texture: the cell keeps its own ground.
      at = reinterpret_cast<uint8_t *>(gSwCellEmitters[record](record, shades));
    }
  } else {
    at = EmitSurfaceQuad(record, code, shades);
  }
  if (at == nullptr) return out;
  const uint32_t size = out.composite ? sizeof(SwCompositeQuad) : sizeof(SwTerrainQuad);
  // The follow-up is written first because its size is part of the commit. Quad and record become
  // one entry, matching the total that the quad's handler returns.
  SwListCommit(gSwMainList, size + AddFollowUp(at, out.composite, patch.shadow));
  out.entry = at;
  return out;
}

// When the depth list has no room the entry is dropped, while the cell stays in the main list.
void AppendDepthQuad(const SwPoint corners[4], uint16_t value) {
  auto *d = SwListAppend<SwDepthQuad>(gSwDepthList, SwDrawDepthQuad);
  if (d == nullptr) return;
  std::memcpy(d->corners, corners, sizeof d->corners);
  d->value = value;
}

// A composite cell whose layers are part water, part not: a depth tile of
// the same kind from the quad's masks.
void AppendDepthComposite(const SwCompositeQuad &q, bool baseWater, bool overlayWater, bool thirdWater, uint16_t plain,
                          uint16_t water) {
  auto *d = SwListAppend<SwDepthCompositeQuad>(gSwDepthList, SwDrawDepthCompositeQuad);
  if (d == nullptr) return;
  std::memcpy(d->corners, q.corners, sizeof d->corners);
  d->mirror = q.mirror;
  d->tileKind = q.tileKind;
  // value0 goes to the base and value1 to what the masks lay over it. Here base and overlay are
  // water and the third is not, so the third's mask moves into first place and brings in the plain
  // value.
  if (baseWater && overlayWater) {
    d->value0 = water, d->value1 = plain, d->mask0 = q.mask1;
  } else if (baseWater) {
    d->value0 = water, d->value1 = plain, d->mask0 = q.mask0;
    if (!thirdWater) d->mask1 = q.mask1;
  } else if (overlayWater) {
    // Water lies over plain ground. The second mask is passed on only if the third layer is water
    // too, because a mask that is present always brings in value1.
    d->value0 = plain, d->value1 = water, d->mask0 = q.mask0;
    if (thirdWater) d->mask1 = q.mask1;
  } else {
    // Only the third layer is water, so its mask takes the first place and the overlay counts as
    // part of the plain base.
    d->value0 = plain, d->value1 = water, d->mask0 = q.mask1;
  }
}

}  // namespace

// Any step other than 8, 4 or 2 becomes 1. Step, shift and map must change together, since cells
// are looked up through all three.
void SwSetCellLevel(int32_t step) {
  SwCellScan &s = Scan();
  s.step = step == 8 || step == 4 || step == 2 ? step : 1;
  s.shift = std::countr_zero(uint32_t(s.step));
  s.map = HoleLevelCellMap(s.step);
}

// Asks for the same number of bytes as the emitters, so when this falls back to the scratch block
// they fail as well.
SwPoint *SwNextCornerSlots() {
  uint8_t *at = SwListReserve(gSwMainList, kCellBytes);
  return at ? CornersAt(at) : gScratchCorners;
}

SwTerrainQuad *SwEmitPlainCell(uint32_t record, const uint8_t shades[4]) {
  uint8_t *at = SwListReserve(gSwMainList, kCellBytes);
  const SHAPE *texture = ImageOf(record);
  if (at == nullptr || texture == nullptr) return nullptr;
  auto &q = *reinterpret_cast<SwTerrainQuad *>(at);
  q.handler = AllEqual(shades) ? gSwCellHandlers.flatNoise : gSwCellHandlers.shadedNoise;
  // The list is not cleared between frames, so this field may hold an old entry's value; left
  // alone, it could make the handler look for an overlay record.
  q.followUp = kSwNoFollowUp;
  q.texture = texture;
  std::memcpy(q.shades, shades, 4);
  return &q;
}

SwTerrainQuad *SwEmitTexturedCell(uint32_t record, const uint8_t shades[4]) {
  SwTerrainQuad *q = SwEmitPlainCell(record, shades);
  if (q == nullptr) return nullptr;
  // Starts from the plain quad and replaces just the handler. Equal shades need one ramp; unequal
  // ones go undithered for a textured record and to the set's handler for any other.
  if (AllEqual(shades))
    q->handler = SwDrawTexturedQuad;
  else
    q->handler = Textured(record) ? SwDrawShadedQuadUndithered : gSwCellHandlers.shadedTextured;
  return q;
}

void SwEmitCell(int32_t) { EmitCellEntry(); }

void SwEmitCellWithDepth(int32_t cornerDepth) {
  const SwCellScan &s = Scan();
  const CellResult cell = EmitCellEntry();
  if (cell.entry == nullptr) return;
  // Added in 64 bits and clamped, so a large extent cannot wrap around and a negative sum becomes
  // 0.
  const int64_t depth = std::clamp<int64_t>(int64_t(cornerDepth) + s.depthExtent, 0, INT32_MAX);
  // A corner at 10 yards with an extent of 1 gives 720896; divided by 700 and made even that is
  // 0x404, or 0x8404 in the main view and 0x8405 for water.
  const uint16_t plain = SwDepthValue(int32_t(depth), s.viewBit);
  const uint16_t water = uint16_t(plain | 1);
  if (s.markWater && cell.composite) {
    const bool b = IsWater(cell.records[0]), o = IsWater(cell.records[1]);
    const bool t = cell.hasThird && IsWater(cell.records[2]);
    // Two layers are mixed when exactly one is water; with three, one water layer is enough. Cells
    // that are not mixed take a single flat value.
    const bool mixed = cell.hasThird ? (b || o || t) : b != o;
    // All three layers water is water throughout: the own surface below.
    if (mixed && !(b && o && t)) {
      AppendDepthComposite(*reinterpret_cast<const SwCompositeQuad *>(cell.entry), b, o, t, plain, water);
      return;
    }
  }
  const bool marked = s.markWater && IsWater(cell.ownRecord);
  // Uses the corners as the entry now holds them, mirrored or not, so the depth triangles split
  // where the drawn ones do.
  AppendDepthQuad(CornersAt(cell.entry), marked ? water : plain);
}

void SwUseFarEmitters() {
  gSwCellEmitters.fill(SwEmitPlainCell);
  // Reads the step, so the level has to be set first; the fill above has just made this record
  // plain.
  if (Scan().step == 4 || Scan().step == 8) gSwCellEmitters[kTexStripe] = SwEmitTexturedCell;
  gSwCellHandlers = {SwDrawNoiseQuad, SwDrawShadedNoiseQuad, SwDrawShadedQuadUndithered, SwDrawShadedCompositeQuad};
}

void SwUseNearEmitters() {
  for (int r = 0; r < kTerrainTextureCount; ++r)
    gSwCellEmitters[r] = gTerrainTextures[r].textured ? SwEmitTexturedCell : SwEmitPlainCell;
  // Must follow the loop, which fills the fairway's slot and would otherwise overwrite this one.
  gSwCellEmitters[kTexStripe] = gSwCellEmitters[kTexFairway];
  gSwCellHandlers = {SwDrawNoiseQuad, SwDrawShadedNoiseQuadDithered, SwDrawShadedQuad,
                     SwDrawShadedCompositeQuadDithered};
}

uint16_t SwDepthValue(int32_t depth, uint16_t viewBit) {
  if (depth <= 0) return 0;
  // At 350 yards the quotient would be 32768 and spill into the view bit. Just below it is 32767,
  // made even 0x7FFE, so the cap joins without a jump.
  if (depth >= 350 * 65536) return uint16_t(0x7FFE | viewBit);
  return uint16_t(((depth / 700) & ~1) | viewBit);
}
