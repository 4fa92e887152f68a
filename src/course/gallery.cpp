/*
 * Scatters the loaded objects with ids 16 to 31 around the green by writing their ids into the
 * terrain cells. PlaceObjectsOnLies locks the cells and the hole header, sets the limits for the
 * game mode and walks the rows; CellAllowsGallery judges the ground and GalleryKindNearby keeps
 * equal kinds apart. Both helpers read the shared gCells pointer, so they work only while
 * PlaceObjectsOnLies holds its lock.
 */
#include "course/gallery.h"

#include <algorithm>
#include <vector>

#include "course/holes/hole_files.h"
#include "course/holes/hole_inf.h"
#include "sys/util/rand.h"

namespace {

constexpr int kGalleryFirst = 16, kGalleryLast = 31;

TerrainCell *gCells = nullptr;  // locked while the gallery is placed

bool Busy(int32_t mode) { return mode == 2 || mode == 3 || (mode >= 12 && mode <= 15); }

// Bytes from 128 up are footprint directions around an object, not objects, so they do not count.
bool Standing(uint8_t object) { return object != 0 && object < 128; }

// The box from n cells before to n cells after the cell, clamped.
CellBox Around(int32_t column, int32_t row, int32_t n) {
  CellBox box{column, row, column, row};
  GrowCellBox(box, n, true, true);
  return box;
}

}  // namespace

// Both ends are inclusive and stay two cells inside the grid: a width of 100 limits x to 2..97. A
// side whose flag is false is not clamped either.
void GrowCellBox(CellBox &box, int32_t n, bool growTop, bool growBottom) {
  box.x0 = std::max(box.x0 - n, 2);
  box.x1 = std::min(box.x1 + n, gGridWidth - 3);
  if (growTop) box.z0 = std::max(box.z0 - n, 2);
  if (growBottom) box.z1 = std::min(box.z1 + n, gGridDepth - 3);
}

bool GalleryKindNearby(int32_t column, int32_t row, uint8_t objectId) {
  const CellBox box = Around(column, row, 8);
  for (int32_t z = box.z0; z <= box.z1; ++z)
    for (int32_t x = box.x0; x <= box.x1; ++x)
      if (gCells[int64_t(z) * gGridWidth + x].object == objectId) return true;
  return false;
}

bool CellAllowsGallery(int32_t column, int32_t row, int32_t cellIndex, const GalleryParams &p) {
  const int32_t W = gGridWidth, D = gGridDepth;
  if (column < 1 || row < 1 || column >= W - 1 || row >= D - 1) return false;
  for (int32_t dz = -1; dz <= 1; ++dz)
    for (int32_t dx = -1; dx <= 1; ++dx)
      if (Standing(gCells[cellIndex + dz * W + dx].object)) return false;
  const uint8_t code = gCells[cellIndex].surface & 0xF0;
  if (std::find(p.allowed, p.allowed + 4, code) == p.allowed + 4) return false;
  float low, high, nlow, nhigh;
  // high stays the cell's own highest corner while low sinks to the lowest of the five cells, so
  // only drops count: a top of 10.0 beside a low of 8.6 gives 1.4 and fails, a higher neighbour
  // does not.
  CellHeightRange(cellIndex, low, high);
  for (int32_t neighbour : {cellIndex + 1, cellIndex - 1, cellIndex + W, cellIndex - W}) {
    CellHeightRange(neighbour, nlow, nhigh);
    low = std::min(low, nlow);
    if (high - low >= 1.3f) return false;
  }
  // Only ground lying too far below the reference fails; higher ground passes, and 0 turns the
  // test off.
  if (p.referenceHeight != 0.0f && low < p.referenceHeight && p.referenceHeight - low > 1.6f) return false;
  const CellBox nearBox = Around(column, row, p.nearRadius);
  CellBox search{nearBox.x0, nearBox.z0, nearBox.x1 + 1, nearBox.z1 + 1};
  if (FindCellsWithCodes(search, p.avoided, p.nearCodes, true)) return false;
  // Here a hit is wanted: one of the first two avoided codes must lie in this wider box, although
  // the near box must hold none. With radius 12 and row 50 it spans rows 36 to 61.
  CellBox green{column - p.greenRadius, row - 2 - p.greenRadius, column + p.greenRadius - 1,
                row + p.greenRadius - 1};
  green.x0 = std::max(green.x0, 2);
  green.z0 = std::max(green.z0, 2);
  green.x1 = std::min(green.x1, W - 3);
  green.z1 = std::min(green.z1, D - 3);
  CellBox greenSearch{green.x0, green.z0, green.x1 + 1, green.z1 + 1};
  return FindCellsWithCodes(greenSearch, p.avoided, 2, true);
}

void PlaceObjectsOnLies(int32_t gameMode) {
  if (gameMode == 1 || gameMode == 11) return;  // the packer's requests go with the scene
  if (gTerrainCells == 0 || gHoleHeader == 0 || gGridWidth < 8 || gGridDepth < 8) return;
  struct Kind {
    int32_t count;
    uint8_t id;
  };
  std::vector<Kind> kinds;
  for (int id = kGalleryFirst; id <= kGalleryLast; ++id)
    if (gHoleObjects[id].main.valid) kinds.push_back({0, static_cast<uint8_t>(id)});
  const bool busy = Busy(gameMode);
  GalleryParams p{{0x30, 0x40, 0xA0, 0x90}, {0x70, 0xB0, 0x10, 0x20, 0xC0, 0x50}, 6, 4, busy ? 19 : 12, 0.0f,
                  busy ? 6 : 3, busy ? 40 : 128};
  if (gHoleObjects[0].ratio != 0.0f) p.nearCodes = 5;

  gCells = static_cast<TerrainCell *>(JW_MemLockHandle(gTerrainCells));
  const auto *header = static_cast<const HoleHeader *>(JW_MemLockHandle(gHoleHeader));
  if (gCells == nullptr || header == nullptr) {
    if (gCells) JW_MemUnlockHandle(gTerrainCells);
    if (header) JW_MemUnlockHandle(gHoleHeader);
    gCells = nullptr;
    return;
  }
  // The reference height: the mean of the pin cells' highest corners; an
  // empty fourth slot is left out of the mean.
  const int64_t cellCount = int64_t(gGridWidth) * gGridDepth;
  float sum = 0.0f;
  int terms = 0;
  for (int k = 0; k < 4; ++k) {
    int32_t cell = header->pins[k];
    if (k == 3 && cell == 0) break;
    if (cell < 0 || cell >= cellCount) cell = 0;
    float low, high;
    CellHeightRange(cell, low, high);
    sum += high;
    ++terms;
  }
  p.referenceHeight = terms ? sum / static_cast<float>(terms) : 0.0f;
  // An exact 0 would switch off the height test in CellAllowsGallery.
  if (p.referenceHeight == 0.0f) p.referenceHeight = 0.1f;

  CellBox box{};
  if (!kinds.empty() && FindGreenBounds(box)) {
    GrowCellBox(box, p.greenRadius, true, false);
    // With green rows 40 to 60 and radius 19 the scan runs from row 55 down to row 21.
    box.z1 -= 5;
    for (int32_t z = box.z1; z >= box.z0 && kinds.size() > 2; --z) {
      for (int32_t x = box.x0; x < box.x1; ++x) {
        const int32_t cell = z * gGridWidth + x;
        if (!CellAllowsGallery(x, z, cell, p)) continue;
        const int32_t n = static_cast<int32_t>(kinds.size());
        // A draw of n or more leaves the cell empty, so spread sets the density: 16 kinds with
        // spread 40 draw from 0..39, with 128 from 0..127.
        int32_t r = static_cast<int32_t>(RandomByte()) % std::max(p.spread + n - 16, 1);
        if (r >= n) continue;
        if (kinds[size_t(r)].count > p.maxPerKind) continue;
        if (GalleryKindNearby(x, z, kinds[size_t(r)].id)) {
          // One second draw, which may land on the same kind again, so both tests are repeated.
          r = (static_cast<int32_t>(RandomByte()) + r) % n;
          if (kinds[size_t(r)].count > p.maxPerKind || GalleryKindNearby(x, z, kinds[size_t(r)].id)) continue;
        }
        gCells[cell].object = kinds[size_t(r)].id;
        ++kinds[size_t(r)].count;
      }
      // Full kinds leave between rows. The last kind moves into the gap, so k stays put to test it
      // too.
      for (size_t k = 0; k < kinds.size();) {
        if (kinds[k].count >= p.maxPerKind) {
          kinds[k] = kinds.back();
          kinds.pop_back();
        } else {
          ++k;
        }
      }
    }
  }
  JW_MemUnlockHandle(gTerrainCells);
  JW_MemUnlockHandle(gHoleHeader);
  gCells = nullptr;
}
