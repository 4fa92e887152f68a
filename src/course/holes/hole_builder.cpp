/*
 * Collects a hole in memory, then writes it as file bytes or hands it to the terrain queries.
 * HoleBuilder's setters fill one BuiltHole, ignore cells outside the grid and return the builder
 * for chaining; Build gives a copy. Masks lie end to end in one block, offset pairs point into it,
 * patch entries name a pair, and cells name a patch entry counted from 1. InstallHole lends the
 * hole's own buffers to gTerrain without copying them.
 */
#include "course/holes/hole_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "course/course_grid.h"
#include "course/holes/hole_files.h"
#include "course/physics/ball_links.h"

namespace {
// Low byte first whatever the host's order: 0x12345678 becomes 78 56 34 12.
void AppendU32(std::vector<uint8_t> &b, uint32_t v) {
  for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
}
}  // namespace

std::vector<uint8_t> BuiltHole::HeightBytes() const {
  std::vector<uint8_t> out;
  out.reserve(heights.size() * 4);
  for (int32_t v : heights) AppendU32(out, static_cast<uint32_t>(v));
  return out;
}

std::vector<uint8_t> BuiltHole::CellBytes() const {
  std::vector<uint8_t> out;
  out.reserve(cells.size() * 4);
  for (const TerrainCell &c : cells) {
    out.push_back(static_cast<uint8_t>(c.patch));
    out.push_back(static_cast<uint8_t>(c.patch >> 8));
    out.push_back(c.surface);
    out.push_back(c.object);
  }
  return out;
}

// Blocks that do not fit whole are left out: width 10 with s = 4 gives two blocks, and columns 8
// and 9 go uncounted.
std::vector<uint8_t> BuiltHole::LodCellBytes(int s) const {
  const int32_t bw = LodBlockCount(width, s), bd = LodBlockCount(depth, s);
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(bw) * bd * 4);
  for (int32_t br = 0; br < bd; ++br) {
    for (int32_t bc = 0; bc < bw; ++bc) {
      int counts[16] = {};
      for (int32_t r = br * s; r < br * s + s; ++r)
        for (int32_t c = bc * s; c < bc * s + s; ++c) ++counts[cells[static_cast<size_t>(r) * width + c].surface >> 4];
      // max_element returns the first of equal counts, so a tie goes to the lowest surface code.
      const int code = static_cast<int>(std::max_element(counts, counts + 16) - counts);
      out.insert(out.end(), {0, 0, static_cast<uint8_t>(code << 4), 0});
    }
  }
  return out;
}

std::vector<uint8_t> BuiltHole::MissionHeader() const {
  const char magic[] = "QRLZEL HOLE V1.2";
  // Made from the magic rather than inserted into an empty vector, which
  // GCC 12 takes for a write past a zero-sized buffer.
  std::vector<uint8_t> out(magic, magic + 16);
  // The order fixes the offsets ReadHoleHeaderV12 relies on: pins at 28, tees at 44, tee aims at
  // 60, guid at 76.
  AppendU32(out, static_cast<uint32_t>(width));
  AppendU32(out, static_cast<uint32_t>(depth));
  AppendU32(out, static_cast<uint32_t>(objectIdLimit));
  for (int32_t v : pins) AppendU32(out, static_cast<uint32_t>(v));
  for (int32_t v : tees) AppendU32(out, static_cast<uint32_t>(v));
  for (int32_t v : teeAims) AppendU32(out, static_cast<uint32_t>(v));
  out.insert(out.end(), guid, guid + 16);
  return out;
}

std::vector<uint8_t> EncodeRunMask(const bool covered[256]) {
  std::vector<uint8_t> out;
  int i = 0;
  while (i < 256) {
    const bool on = covered[i];
    int len = 0;
    while (i + len < 256 && covered[i + len] == on && len < 127) ++len;
    // Bit 7 holds the state and the low seven bits the length, hence the limit of 127. A fully
    // covered mask becomes 0xFF, 0xFF, 0x82 (127 + 127 + 2).
    out.push_back(static_cast<uint8_t>((on ? 0x80 : 0) | len));
    i += len;
  }
  return out;
}

HoleBuilder::HoleBuilder(int32_t width, int32_t depth) {
  hole_.width = width > 0 ? width : 1;
  hole_.depth = depth > 0 ? depth : 1;
  hole_.heights.assign(static_cast<size_t>(hole_.width) * hole_.depth, 0);
  hole_.cells.assign(static_cast<size_t>(hole_.width) * hole_.depth, TerrainCell{0, kSurfFairway, 0});
  // The empty first pair makes the first Patch call use pair 1.
  hole_.maskOffsets.assign(8, 0);  // mask number 0 is unused
}

static bool InGrid(const BuiltHole &h, int32_t c, int32_t r) { return c >= 0 && r >= 0 && c < h.width && r < h.depth; }

// Rounds to the nearest 1/65536: 1.5 is stored as 98304.
HoleBuilder &HoleBuilder::Height(int32_t c, int32_t r, float h) {
  if (InGrid(hole_, c, r))
    hole_.heights[static_cast<size_t>(r) * hole_.width + c] = static_cast<int32_t>(std::lround(h * 65536.0f));
  return *this;
}

// World x falls as the column rises, while z rises with the row: on a 10 x 10 grid, vertex (0, 0)
// is at x = 5, z = -5.
HoleBuilder &HoleBuilder::Heights(const std::function<float(float x, float z)> &fn) {
  const float hw = static_cast<float>(hole_.width) / 2.0f, hd = static_cast<float>(hole_.depth) / 2.0f;
  for (int32_t r = 0; r < hole_.depth; ++r)
    for (int32_t c = 0; c < hole_.width; ++c) Height(c, r, fn(hw - static_cast<float>(c), static_cast<float>(r) - hd));
  return *this;
}

HoleBuilder &HoleBuilder::Surface(int32_t c, int32_t r, uint8_t surfaceByte) {
  if (InGrid(hole_, c, r)) hole_.cells[static_cast<size_t>(r) * hole_.width + c].surface = surfaceByte;
  return *this;
}

// Both corners are included. Parts outside the grid are dropped, and a reversed box changes
// nothing.
HoleBuilder &HoleBuilder::FillSurface(int32_t c0, int32_t r0, int32_t c1, int32_t r1, uint8_t surfaceByte) {
  for (int32_t r = r0; r <= r1; ++r)
    for (int32_t c = c0; c <= c1; ++c) Surface(c, r, surfaceByte);
  return *this;
}

HoleBuilder &HoleBuilder::Patch(int32_t c, int32_t r, uint8_t firstCode, const std::vector<uint8_t> &firstMask,
                                uint8_t secondCode, const std::vector<uint8_t> &secondMask) {
  if (!InGrid(hole_, c, r)) return *this;
  // Taken before the offsets are appended, so it is the number of the pair being added.
  const uint32_t m = static_cast<uint32_t>(hole_.maskOffsets.size() / 8);
  AppendU32(hole_.maskOffsets, static_cast<uint32_t>(hole_.maskData.size()));
  hole_.maskData.insert(hole_.maskData.end(), firstMask.begin(), firstMask.end());
  AppendU32(hole_.maskOffsets, static_cast<uint32_t>(hole_.maskData.size()));
  hole_.maskData.insert(hole_.maskData.end(), secondMask.begin(), secondMask.end());
  hole_.patches.push_back(firstCode & 0x0F);
  hole_.patches.push_back(secondCode & 0x0F);
  hole_.patches.push_back(static_cast<uint8_t>(m));
  hole_.patches.push_back(static_cast<uint8_t>(m >> 8));
  // The last four bytes are the shadow offset, and 0 means no shadow. A second Patch on a cell
  // starts a fresh entry, so a shadow set earlier is lost to that cell.
  hole_.patches.resize(hole_.patches.size() + 4, 0);
  hole_.cells[static_cast<size_t>(r) * hole_.width + c].patch = static_cast<uint16_t>(hole_.patches.size() / 8);
  return *this;
}

HoleBuilder &HoleBuilder::Shadow(int32_t c, int32_t r, const std::vector<uint8_t> &mask) {
  if (!InGrid(hole_, c, r)) return *this;
  TerrainCell &cell = hole_.cells[static_cast<size_t>(r) * hole_.width + c];
  // A number past the table, as PatchNumber can set, also gets a new entry; otherwise the write
  // below would land outside the table.
  if (cell.patch == 0 || cell.patch > hole_.patches.size() / 8) {
    // No layers, and a mask-pair number that names no pair.
    hole_.patches.insert(hole_.patches.end(), {0, 0, 0xFF, 0xFF, 0, 0, 0, 0});
    cell.patch = static_cast<uint16_t>(hole_.patches.size() / 8);
  }
  uint32_t value = 0xFFFFFFFFu;
  if (!mask.empty()) {
    // Offset 0 would read as "no shadow": a zero run keeps the mask off it.
    if (hole_.maskData.empty()) hole_.maskData.push_back(0);
    value = static_cast<uint32_t>(hole_.maskData.size());
    hole_.maskData.insert(hole_.maskData.end(), mask.begin(), mask.end());
  }
  // Entries count from 1, so patch 3 starts at byte 16. The pointer is taken after the insert
  // above, which may move the buffer.
  uint8_t *entry = hole_.patches.data() + static_cast<size_t>(cell.patch - 1) * 8;
  for (int k = 0; k < 4; ++k) entry[4 + k] = static_cast<uint8_t>(value >> (8 * k));
  return *this;
}

HoleBuilder &HoleBuilder::PatchNumber(int32_t c, int32_t r, uint16_t number) {
  if (InGrid(hole_, c, r)) hole_.cells[static_cast<size_t>(r) * hole_.width + c].patch = number;
  return *this;
}

HoleBuilder &HoleBuilder::Object(int32_t c, int32_t r, uint8_t objectByte) {
  if (!InGrid(hole_, c, r)) return *this;
  hole_.cells[static_cast<size_t>(r) * hole_.width + c].object = objectByte;
  // The limit is one past the highest id: object 40 raises it to 41. Footprint bytes from 128 up
  // leave it alone.
  if (objectByte >= 1 && objectByte <= 127 && objectByte >= hole_.objectIdLimit) hole_.objectIdLimit = objectByte + 1;
  return *this;
}

// Cell (0, 0) has index 0, which reads as an empty slot, so a pin there does not count.
HoleBuilder &HoleBuilder::Pin(int slot, int32_t c, int32_t r) {
  if (slot >= 0 && slot < 4 && InGrid(hole_, c, r)) hole_.pins[slot] = r * hole_.width + c;
  return *this;
}

HoleBuilder &HoleBuilder::Tee(int slot, int32_t c, int32_t r) {
  if (slot >= 0 && slot < 4 && InGrid(hole_, c, r)) hole_.tees[slot] = r * hole_.width + c;
  return *this;
}

HoleBuilder &HoleBuilder::TeeAim(int slot, int32_t c, int32_t r) {
  if (slot >= 0 && slot < 4 && InGrid(hole_, c, r)) hole_.teeAims[slot] = r * hole_.width + c;
  return *this;
}

BuiltHole HoleBuilder::Build() const { return hole_; }

// gTerrain keeps pointers into the hole's vectors, so resizing one of them while the hole is
// installed would leave a dangling pointer.
void InstallHole(BuiltHole &hole, bool floatHeights) {
  ClearTerrain();
  SetTerrainGeometry(hole.width, hole.depth);
  if (floatHeights) {
    hole.floatHeights.resize(hole.heights.size());
    for (size_t i = 0; i < hole.heights.size(); ++i)
      hole.floatHeights[i] = static_cast<float>(hole.heights[i]) * 1.5258789e-5f;
    gTerrain.heights = hole.floatHeights.data();
    gTerrain.heightsAreFloat = true;
  } else {
    gTerrain.heights = hole.heights.data();
  }
  gTerrain.cells = hole.cells.data();
  gTerrain.patches = hole.patches.empty() ? nullptr : hole.patches.data();
  gTerrain.patchCount = static_cast<uint32_t>(hole.patches.size() / 8);
  gTerrain.maskData = hole.maskData.empty() ? nullptr : hole.maskData.data();
  gTerrain.maskDataSize = static_cast<uint32_t>(hole.maskData.size());
  gTerrain.maskOffsets = hole.maskOffsets.data();
  gTerrain.maskOffsetPairs = static_cast<uint32_t>(hole.maskOffsets.size() / 8);
  for (int k = 0; k < 4; ++k) gHolePinCells[k] = hole.pins[k];
  gObjectIdLimit = hole.objectIdLimit;
  BuildObjectCellSums();
}
