/*
 * Builds two lookups over the terrain cells of the current hole: eight lists of object cells, one
 * for each drawing direction, and a summed table for counting object cells in a rectangle.
 * BuildCourseGrid makes the table first, then turns each direction into lines with LinesOf, walks
 * them in BuildOctantBlock and copies the bytes into a memory handle. ObjectCellsIn and
 * ObjectColumnsIn answer from the table, but only while its cells, size and generation still match
 * gTerrain.
 */
#include "course/course_grid.h"

#include <algorithm>
#include <cstring>

JW_Handle gOctantBlocks[8] = {};

bool IsListedObject(uint8_t object) { return object >= 1 && object <= 127 && !(object >= 83 && object <= 86); }

namespace {
// Overwrites four bytes that already exist, for offsets and counts that become known only after
// their place was reserved. Shifting keeps the low byte first on any machine.
void PutU32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}
void AppendU32(std::vector<uint8_t> &b, uint32_t v) {
  for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
}
void AppendU16(std::vector<uint8_t> &b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

// A line runs from its start cell by the step until it leaves the grid, so no length is stored.
struct Line {
  int32_t c, r;    // start cell
  int32_t dc, dr;  // step
};

// The lines of block k in drawing order.
std::vector<Line> LinesOf(int k, int32_t W, int32_t D) {
  // Each direction covers every cell exactly once: D lines for rows, W for columns, W + D - 1 for
  // diagonals. In a grid of W = 3, D = 2, block 1 starts its four lines at (2,0), (1,0), (0,0) and
  // (0,1).
  std::vector<Line> lines;
  switch (k) {
    case 0:
      for (int32_t r = 0; r < D; ++r) lines.push_back({0, r, 1, 0});
      break;
    case 1:
      for (int32_t s = W - 1; s >= 0; --s) lines.push_back({s, 0, 1, 1});
      // Starts at 1 because the line from the corner (0,0) was already added by the loop above.
      for (int32_t s = 1; s < D; ++s) lines.push_back({0, s, 1, 1});
      break;
    case 2:
      for (int32_t c = W - 1; c >= 0; --c) lines.push_back({c, 0, 0, 1});
      break;
    case 3:
      for (int32_t s = D - 1; s >= 0; --s) lines.push_back({W - 1, s, -1, 1});
      for (int32_t s = W - 2; s >= 0; --s) lines.push_back({s, 0, -1, 1});
      break;
    case 4:
      for (int32_t r = D - 1; r >= 0; --r) lines.push_back({W - 1, r, -1, 0});
      break;
    case 5:
      for (int32_t s = 0; s < W; ++s) lines.push_back({s, D - 1, -1, -1});
      for (int32_t s = D - 2; s >= 0; --s) lines.push_back({W - 1, s, -1, -1});
      break;
    case 6:
      for (int32_t c = 0; c < W; ++c) lines.push_back({c, D - 1, 0, -1});
      break;
    case 7:
      for (int32_t s = 0; s < D; ++s) lines.push_back({0, s, 1, -1});
      for (int32_t s = 1; s < W; ++s) lines.push_back({s, D - 1, 1, -1});
      break;
    default:
      break;
  }
  return lines;
}
}  // namespace

std::vector<uint8_t> BuildOctantBlock(int k, const TerrainCell *cells, int32_t W, int32_t D) {
  std::vector<uint8_t> block;
  if (cells == nullptr || W <= 0 || D <= 0) return block;
  const std::vector<Line> lines = LinesOf(k, W, D);
  // Room for the offset table comes first, so the records can simply be appended behind it.
  block.resize(lines.size() * 4);
  for (size_t li = 0; li < lines.size(); ++li) {
    // The current size is where this line's record begins. With four lines the first offset is 16,
    // and if that line is empty its count alone takes 4 bytes, so the second is 20.
    PutU32(block, li * 4, static_cast<uint32_t>(block.size()));
    const size_t countAt = block.size();
    // Holds the place of the count, which is filled in after the walk.
    AppendU32(block, 0);
    uint32_t n = 0;
    for (int32_t c = lines[li].c, r = lines[li].r; c >= 0 && c < W && r >= 0 && r < D;
         c += lines[li].dc, r += lines[li].dr) {
      const uint8_t object = cells[static_cast<size_t>(r) * W + c].object;
      if (!IsListedObject(object)) continue;
      AppendU16(block, static_cast<uint16_t>(c));
      AppendU16(block, static_cast<uint16_t>(r));
      AppendU32(block, object);
      ++n;
    }
    PutU32(block, countAt, n);
  }
  return block;
}

namespace {
// (W + 1) x (D + 1) running counts: sums[r][c] = cells with an object in
// columns < c and rows < r.
struct ObjectCellSums {
  std::vector<uint32_t> sums;
  const TerrainCell *cells = nullptr;
  int32_t width = 0, depth = 0;
  // Tells apart two holes whose cells share the same address and size.
  uint32_t generation = 0;
} gObjectCellSums;

bool CountsAsObject(uint8_t object) { return object >= 1 && object <= 127; }
}  // namespace

void BuildObjectCellSums() {
  ObjectCellSums &t = gObjectCellSums;
  t.sums.clear();
  t.cells = gTerrain.cells;
  t.width = gTerrain.width;
  t.depth = gTerrain.depth;
  t.generation = gTerrainGeneration;
  if (t.cells == nullptr || t.width <= 0 || t.depth <= 0) return;
  // One extra column and row of zeros spare the queries a special case at the left and top edges.
  const size_t stride = static_cast<size_t>(t.width) + 1;
  t.sums.assign(stride * (static_cast<size_t>(t.depth) + 1), 0);
  for (int32_t r = 0; r < t.depth; ++r) {
    const TerrainCell *row = t.cells + static_cast<size_t>(r) * t.width;
    uint32_t run = 0;
    for (int32_t c = 0; c < t.width; ++c) {
      run += CountsAsObject(row[c].object) ? 1u : 0u;
      // The count of this row so far plus the total of the rows above gives the sum over the whole
      // rectangle up to this cell.
      t.sums[(r + 1) * stride + c + 1] = t.sums[r * stride + c + 1] + run;
    }
  }
}

int32_t ObjectCellsIn(int32_t c0, int32_t r0, int32_t c1, int32_t r1) {
  const ObjectCellSums &t = gObjectCellSums;
  if (t.sums.empty() || t.cells != gTerrain.cells || t.width != gTerrain.width || t.depth != gTerrain.depth ||
      t.generation != gTerrainGeneration)
    return -1;
  // Clipping comes before any indexing, so callers may pass a rectangle that reaches over the edge
  // or lies outside the grid.
  c0 = std::max(c0, 0), r0 = std::max(r0, 0);
  c1 = std::min(c1, t.width - 1), r1 = std::min(r1, t.depth - 1);
  if (c0 > c1 || r0 > r1) return 0;
  const size_t stride = static_cast<size_t>(t.width) + 1;
  const uint32_t *lo = t.sums.data() + static_cast<size_t>(r0) * stride;
  const uint32_t *hi = t.sums.data() + (static_cast<size_t>(r1) + 1) * stride;
  // Both bounds are inclusive, hence the + 1 on the far side. The strip left of c0 and the rows
  // above r0 are taken off, and their shared corner is added back; a passing dip below zero wraps
  // and cancels out in unsigned arithmetic.
  return static_cast<int32_t>(hi[c1 + 1] - hi[c0] - lo[c1 + 1] + lo[c0]);
}

uint32_t ObjectColumnsIn(int32_t c0, int32_t r0, int32_t c1, int32_t r1) {
  const ObjectCellSums &t = gObjectCellSums;
  if (t.sums.empty() || t.cells != gTerrain.cells || t.width != gTerrain.width || t.depth != gTerrain.depth ||
      t.generation != gTerrainGeneration)
    return ~0u;
  // Bits count from the column asked for, not the clipped one: with c0 = -2, column 0 is bit 2.
  const int32_t first = c0;
  c0 = std::max(c0, 0), r0 = std::max(r0, 0);
  // The limit of first + 31 keeps the shift below within 32 bits.
  c1 = std::min({c1, t.width - 1, first + 31}), r1 = std::min(r1, t.depth - 1);
  if (r0 > r1) return 0;
  const size_t stride = static_cast<size_t>(t.width) + 1;
  const uint32_t *lo = t.sums.data() + static_cast<size_t>(r0) * stride;
  const uint32_t *hi = t.sums.data() + (static_cast<size_t>(r1) + 1) * stride;
  uint32_t columns = 0;
  for (int32_t c = c0; c <= c1; ++c)
    if (hi[c + 1] - hi[c] - lo[c + 1] + lo[c] != 0) columns |= 1u << (c - first);
  return columns;
}

int BuildCourseGrid() {
  BuildObjectCellSums();
  for (int k = 0; k < 8; ++k) {
    const std::vector<uint8_t> block = BuildOctantBlock(k, gTerrain.cells, gTerrain.width, gTerrain.depth);
    if (gOctantBlocks[k] != 0) JW_MemDisposeHandle(gOctantBlocks[k]);
    // Cleared before the allocation, so a failure below cannot leave a disposed handle in the
    // slot.
    gOctantBlocks[k] = 0;
    if (block.empty()) continue;  // no hole: nothing to index
    const JW_Handle h = JW_MemNewHandle(static_cast<uint32_t>(block.size()), 0);
    if (h == 0) return 2;
    void *p = JW_MemLockHandle(h);
    if (p == nullptr) {
      JW_MemDisposeHandle(h);
      return 2;
    }
    if (!block.empty()) std::memcpy(p, block.data(), block.size());
    JW_MemUnlockHandle(h);
    gOctantBlocks[k] = h;
  }
  return 0;
}

void FreeCourseGrid() {
  for (JW_Handle &h : gOctantBlocks) {
    if (h != 0) JW_MemDisposeHandle(h);
    h = 0;
  }
}
