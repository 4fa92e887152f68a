#include "course/course_grid.h"

#include <cstring>

JW_Handle gOctantBlocks[8] = {};

bool IsListedObject(uint8_t object) { return object >= 1 && object <= 127 && !(object >= 83 && object <= 86); }

namespace {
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

struct Line {
  int32_t c, r;    // start cell
  int32_t dc, dr;  // step
};

// The lines of block k in drawing order.
std::vector<Line> LinesOf(int k, int32_t W, int32_t D) {
  std::vector<Line> lines;
  switch (k) {
    case 0:
      for (int32_t r = 0; r < D; ++r) lines.push_back({0, r, 1, 0});
      break;
    case 1:
      for (int32_t s = W - 1; s >= 0; --s) lines.push_back({s, 0, 1, 1});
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
  block.resize(lines.size() * 4);
  for (size_t li = 0; li < lines.size(); ++li) {
    PutU32(block, li * 4, static_cast<uint32_t>(block.size()));
    const size_t countAt = block.size();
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

int BuildCourseGrid() {
  for (int k = 0; k < 8; ++k) {
    const std::vector<uint8_t> block = BuildOctantBlock(k, gTerrain.cells, gTerrain.width, gTerrain.depth);
    if (gOctantBlocks[k] != 0) JW_MemDisposeHandle(gOctantBlocks[k]);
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
