/*
 * Answers queries on the hole's grid: heights, normals, surface codes, objects and boxes around
 * chosen codes. For a world point, InsideCell decides whether it lies on the grid and PlainCell
 * then picks the cell under it. Heights and normals come from one of the two triangles that split
 * the cell; detailed surfaces come from up to two masks painted over the cell's own code. Columns
 * run against world x, and a Vec3 here holds x, z and then height. The queries share gTerrain,
 * whose half sizes SetTerrainGeometry derives.
 */
#include "course/terrain.h"

#include <cmath>
#include <cstring>

#include "course/run_mask.h"
#include "scene/view_angle.h"

TerrainHole gTerrain;

char gSurfaceNames[16][24];

static const char kDefaultSurfaceNames[16][24] = {
    "None", "Fairway", "Sand",     "Rough",  "Heavy Rough", "Water",   "Tee",     "Green",
    "Bunker", "OB",    "Cartpath", "Fringe", "E.S.H.",      "Fairway", "Fairway", "Fairway"};

const char kSurfaceLandSounds[16][32] = {
    "error",    "landfway", "landtrap", "hitrough", "hitrough", "inwater",  "landfway", "landgren",
    "landtrap", "hitrough", "hitpath",  "landgren", "hitrough", "landfway", "landfway", "landfway"};

void ResetSurfaceNames() { std::memcpy(gSurfaceNames, kDefaultSurfaceNames, sizeof(gSurfaceNames)); }

// The mask makes any number a valid index: 16 gives entry 0.
const char *DefaultSurfaceName(int code) { return kDefaultSurfaceNames[code & 15]; }

namespace {
// Gives the names their defaults during static initialisation, before any hole resets them.
struct SurfaceNamesInit {
  SurfaceNamesInit() { ResetSurfaceNames(); }
} gSurfaceNamesInit;

// Truncation toward zero of a grid coordinate; false when the value cannot be
// a cell of any grid (not a number, or far outside).
bool TruncCell(float v, int32_t &out) {
  // Converting a float that does not fit in an int32_t is undefined, so the range is tested before
  // the cast.
  if (!(v > -1.0e8f && v < 1.0e8f)) return false;
  out = static_cast<int32_t>(v);
  return true;
}

bool HaveHole() { return gTerrain.cells != nullptr && gTerrain.width > 0 && gTerrain.depth > 0; }

// The rounded cell of the inside test.
bool InsideCell(float x, float z, int32_t &c, int32_t &r) {
  if (!HaveHole()) return false;
  // Pushes the point half a cell away from the centre before truncating. With a width of 100, x
  // counts as inside above -49.5 and below 50.5, because results between -1 and 0 also truncate to
  // column 0.
  const float xs = x >= 0.0f ? x + 0.5f : x - 0.5f;
  const float zs = z >= 0.0f ? z + 0.5f : z - 0.5f;
  if (!TruncCell(gTerrain.halfWidth - xs, c) || !TruncCell(gTerrain.halfDepth + zs, r)) return false;
  return c >= 0 && c < gTerrain.width && r >= 0 && r < gTerrain.depth;
}

// The cell under an inside point (truncated grid coordinates).
void PlainCell(float x, float z, int32_t &c, int32_t &r) {
  // The results of TruncCell go unchecked, so the point must have passed InsideCell first.
  TruncCell(gTerrain.halfWidth - x, c);
  TruncCell(gTerrain.halfDepth + z, r);
  if (c < 0) c = 0;
  if (c >= gTerrain.width) c = gTerrain.width - 1;
  if (r < 0) r = 0;
  if (r >= gTerrain.depth) r = gTerrain.depth - 1;
}

float HeightAtIndex(int32_t i) {
  if (gTerrain.heights == nullptr || i < 0 || i >= gTerrain.width * gTerrain.depth) return 0.0f;
  if (gTerrain.heightsAreFloat) {
    float f;
    // Copied bytewise, so the height data needs no particular alignment or type.
    std::memcpy(&f, static_cast<const uint8_t *>(gTerrain.heights) + static_cast<size_t>(i) * 4, 4);
    return f;
  }
  int32_t v;
  std::memcpy(&v, static_cast<const uint8_t *>(gTerrain.heights) + static_cast<size_t>(i) * 4, 4);
  // Integer heights are 16.16 fixed point and the factor is 1/65536: 98304 reads as 1.5.
  return static_cast<float>(v) * 1.5258789e-5f;
}

// The height index is separate from the position, so a corner beyond the last row or column keeps
// its true place while borrowing an edge height.
Vec3 VertexPoint(int32_t c, int32_t r, int32_t heightIndex) {
  return {gTerrain.halfWidth - static_cast<float>(c), static_cast<float>(r) - gTerrain.halfDepth,
          HeightAtIndex(heightIndex)};
}

TerrainTriangle gTriangle;

// Fills the triangle for an inside point; false outside.
bool BuildTriangle(float x, float z, TerrainTriangle &t) {
  int32_t c, r;
  if (!InsideCell(x, z, c, r)) return false;
  PlainCell(x, z, c, r);
  const int32_t W = gTerrain.width;
  const int32_t i = r * W + c;
  const bool lastRow = r >= gTerrain.depth - 1;
  const bool lastCol = c >= W - 1;
  // In the last column i + 1 would be the first cell of the next row, so the cell's own height is
  // reused and the ground runs on level there. The last row is treated likewise.
  const int32_t iRight = lastCol ? i : i + 1;                 // (c + 1, r)
  const int32_t iDown = lastRow ? i : i + W;                  // (c, r + 1)
  const int32_t iDiag = lastRow ? iRight : (lastCol ? iDown : i + W + 1);  // (c + 1, r + 1)
  const float u = (gTerrain.halfWidth - x) - static_cast<float>(c);
  const float v = (gTerrain.halfDepth + z) - static_cast<float>(r);
  // The cell is split along the diagonal from (c + 1, r) to (c, r + 1). Fractions 0.25 and 0.5 add
  // up to 0.75 and take the half at (c, r); 0.5 and 0.75 take the other. Points on the diagonal
  // belong to the first half.
  if (u + v <= 1.0f) {
    t.v[0] = VertexPoint(c + 1, r, iRight);
    t.v[1] = VertexPoint(c, r, i);
    t.v[2] = VertexPoint(c, r + 1, iDown);
  } else {
    // The corners turn the same way as in the first half, so NormalOfTriangle points upward for
    // both.
    t.v[0] = VertexPoint(c + 1, r, iRight);
    t.v[1] = VertexPoint(c, r + 1, iDown);
    t.v[2] = VertexPoint(c + 1, r + 1, iDiag);
  }
  return true;
}

const TerrainCell *CellPtr(int32_t c, int32_t r) {
  if (!HaveHole() || c < 0 || r < 0 || c >= gTerrain.width || r >= gTerrain.depth) return nullptr;
  return &gTerrain.cells[static_cast<size_t>(r) * gTerrain.width + c];
}

// The patch entry of a cell's patch number; null when the number names no
// entry of the loaded table.
const uint8_t *PatchEntry(uint16_t patch) {
  // Patch numbers start at 1, with 0 for none, and entries are 8 bytes long: number 3 starts at
  // byte 16.
  if (patch == 0 || gTerrain.patches == nullptr || patch > gTerrain.patchCount) return nullptr;
  return gTerrain.patches + static_cast<size_t>(patch - 1) * 8;
}

// The mask of one layer (0 first, 1 second) of mask number m; null when the
// number or the offset lies outside the loaded tables.
const uint8_t *MaskOf(uint16_t m, int layer, size_t &length) {
  if (gTerrain.maskOffsets == nullptr || gTerrain.maskData == nullptr || m >= gTerrain.maskOffsetPairs)
    return nullptr;
  // Offsets are stored little-endian.
  const uint8_t *p = gTerrain.maskOffsets + static_cast<size_t>(m) * 8 + layer * 4;
  const uint32_t off = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
        (static_cast<uint32_t>(p[3]) << 24);
  if (off >= gTerrain.maskDataSize) return nullptr;
  // A mask's own length is not stored, so the limit is the rest of the data; the walker stops
  // after 256 pixels anyway.
  length = gTerrain.maskDataSize - off;
  return gTerrain.maskData + off;
}

uint16_t LoadU16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Whether a mask covers sub-cell i (0-255): one of the sub-cells
// ApplyRunMask would paint.
bool RunMaskCovers(const uint8_t *mask, size_t maskLength, int32_t i) {
  // Stays false when the mask's bytes end before sub-cell i.
  bool covers = false;
  ForEachMaskRun(mask, maskLength, [&](int32_t pos, int32_t len, bool covered) {
    // Runs come in ascending order, so the first one ending beyond i contains it: after runs of 20
    // and 30, i = 25 lies in the second. A run of length 0 is passed over too.
    if (i >= pos + len) return true;
    covers = covered;
    return false;
  });
  return covers;
}

// The patch entry of a cell when it has a usable one (a first layer).
const uint8_t *UsablePatch(const TerrainCell &cell) {
  const uint8_t *entry = PatchEntry(cell.patch);
  return entry != nullptr && (entry[0] & 0x0F) != 0 ? entry : nullptr;
}

// The surface byte of sub-cell i of a cell with a usable patch entry: the
// cell's own surface, painted over by the first and then the second layer
// where their masks cover it.
uint8_t PatchedSubCell(const TerrainCell &cell, const uint8_t *entry, int32_t i) {
  // The low four bits of bytes 0 and 1 are the layers' surface codes; bytes 2 and 3 hold the mask
  // number that both layers share.
  const uint8_t first = entry[0] & 0x0F, second = entry[1] & 0x0F;
  const uint16_t m = LoadU16(entry + 2);
  uint8_t out = cell.surface & 0xF0;
  size_t len = 0;
  if (const uint8_t *mask = MaskOf(m, 0, len); mask != nullptr && RunMaskCovers(mask, len, i))
    out = static_cast<uint8_t>(first << 4);
  // Tested last, so where both masks cover the sub-cell the second layer wins.
  if (second != 0) {
    if (const uint8_t *mask = MaskOf(m, 1, len); mask != nullptr && RunMaskCovers(mask, len, i))
      out = static_cast<uint8_t>(second << 4);
  }
  return out;
}

int32_t SubCellIndexOf(float v) {
  if (!(v > -1.0e6f && v < 1.0e6f)) return 0;
  // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The
  // clamp then keeps the index within the 16 sub-cells of a side.
  int32_t i = static_cast<int32_t>(std::nearbyint(v));
  return i < 0 ? 0 : (i > 15 ? 15 : i);
}
}  // namespace

// Goes up whenever the geometry is set or the terrain cleared, so an unchanged count means neither
// has happened in between.
uint32_t gTerrainGeneration = 0;

void SetTerrainGeometry(int32_t width, int32_t depth) {
  ++gTerrainGeneration;
  gTerrain.width = width;
  gTerrain.depth = depth;
  // Divided as a float so that odd sizes keep their half: 101 gives 50.5.
  gTerrain.halfWidth = static_cast<float>(width) / 2.0f;
  gTerrain.halfDepth = static_cast<float>(depth) / 2.0f;
}

void ClearTerrain() {
  ++gTerrainGeneration;
  gTerrain = TerrainHole{};
}

bool TerrainIsInside(float x, float z) {
  int32_t c, r;
  return InsideCell(x, z, c, r);
}

namespace {
// Solves the plane through the triangle for the height at (x, z). The normal here is the reverse
// of NormalOfTriangle's, which does not matter because only ratios of its components are used.
float HeightOnTriangle(const TerrainTriangle &t, float x, float z) {
  const Vec3 &p0 = t.v[0], &p1 = t.v[1], &p2 = t.v[2];
  // Components in (x, z, height) order: n = (P0 - P1) x (P2 - P1).
  const Vec3 a = Vec3Subtract(p0, p1), b = Vec3Subtract(p2, p1);
  const Vec3 n = Vec3Cross(a, b);
  // An upright or collapsed triangle has no single height at a point and would divide by zero.
  if (n.z == 0.0f) return p0.z;
  return p0.z + ((p0.y - z) * n.y + (p0.x - x) * n.x) / n.z;
}

// The result is not scaled to unit length. Ground rising one yard per yard of z gives (0, -1, 1),
// so a caller that needs a unit vector must normalise it.
Vec3 NormalOfTriangle(const TerrainTriangle &t) {
  return Vec3Cross(Vec3Subtract(t.v[2], t.v[1]), Vec3Subtract(t.v[0], t.v[1]));
}
}  // namespace

float TerrainHeightAt(float x, float z) {
  TerrainTriangle t;
  if (!BuildTriangle(x, z, t)) return kTerrainOutsideHeight;
  return HeightOnTriangle(t, x, z);
}

float TerrainHeightNormalAt(float x, float z, Vec3 &normal) {
  TerrainTriangle t;
  if (!BuildTriangle(x, z, t)) {
    normal = {0.0f, 0.0f, 1.0f};
    return kTerrainOutsideHeight;
  }
  normal = NormalOfTriangle(t);
  return HeightOnTriangle(t, x, z);
}

// Averages corner heights of the rounded cell from InsideCell, not the cell that PlainCell would
// pick. With a width of 100, x = 0.7 falls in column 48 here but in column 49 for TerrainHeightAt.
float TerrainAverageHeightAt(float x, float z) {
  int32_t c, r;
  if (!InsideCell(x, z, c, r)) return kTerrainOutsideHeight;
  const int32_t W = gTerrain.width;
  const int32_t i = r * W + c;
  if (c >= W - 1) return HeightAtIndex(i);
  if (r >= gTerrain.depth - 1) return (HeightAtIndex(i) + HeightAtIndex(i + 1)) / 2.0f;
  return (HeightAtIndex(i) + HeightAtIndex(i + 1) + HeightAtIndex(i + W) + HeightAtIndex(i + W + 1)) / 4.0f;
}

Vec3 TerrainNormalAt(float x, float z) {
  TerrainTriangle t;
  if (!BuildTriangle(x, z, t)) return {0.0f, 0.0f, 1.0f};
  return NormalOfTriangle(t);
}

// Returns a reference to one shared triangle that the next call overwrites; copy it to keep it.
// Outside the grid all its corners collapse onto the point.
const TerrainTriangle &TriangleAt(float x, float z) {
  if (!BuildTriangle(x, z, gTriangle)) {
    for (Vec3 &v : gTriangle.v) v = {x, z, kTerrainOutsideHeight};
  }
  return gTriangle;
}

void CellHeightRange(int32_t cellIndex, float &minOut, float &maxOut) {
  const int32_t W = gTerrain.width;
  if (!HaveHole() || cellIndex < 0 || cellIndex >= W * gTerrain.depth) {
    minOut = maxOut = kTerrainOutsideHeight;
    return;
  }
  const int32_t c = cellIndex % W, r = cellIndex / W;
  const int32_t right = c >= W - 1 ? cellIndex : cellIndex + 1;
  const int32_t down = r >= gTerrain.depth - 1 ? cellIndex : cellIndex + W;
  // Uses the same edge substitutes as BuildTriangle. As both triangles are flat, the four corner
  // heights bound the ground of the whole cell.
  const int32_t diag = r >= gTerrain.depth - 1 ? right : (c >= W - 1 ? down : cellIndex + W + 1);
  const float h[4] = {HeightAtIndex(cellIndex), HeightAtIndex(right), HeightAtIndex(down), HeightAtIndex(diag)};
  minOut = maxOut = h[0];
  for (float v : h) {
    if (v < minOut) minOut = v;
    if (v > maxOut) maxOut = v;
  }
}

void CellToWorldPoint(Vec3 &out, int32_t c, int32_t r) {
  out.x = gTerrain.halfWidth - static_cast<float>(c);
  out.y = static_cast<float>(r) - gTerrain.halfDepth;
  // The position is worked out even for a cell off the grid; only the height falls back. The point
  // is the cell's corner, not its centre.
  out.z = CellPtr(c, r) ? HeightAtIndex(r * gTerrain.width + c) : kTerrainOutsideHeight;
}

void CellToWorld(int32_t c, int32_t r, Vec3 &out) { CellToWorldPoint(out, c, r); }

void CellCenterPoint(int32_t cellIndex, Vec3 &out) {
  // With no hole loaded the width is 0, and the division below would fail.
  const int32_t W = gTerrain.width > 0 ? gTerrain.width : 1;
  const int32_t c = cellIndex % W, r = cellIndex / W;
  out.x = gTerrain.halfWidth - static_cast<float>(c) - 0.5f;
  out.y = static_cast<float>(r) - gTerrain.halfDepth + 0.5f;
  out.z = TerrainHeightAt(out.x, out.y);
}

int32_t HeadingBetween(const Vec3 &from, const Vec3 &to) {
  const float dx = to.x - from.x, dz = to.y - from.y;
  float a = 0.0f;
  // AngleFromDelta's units, 65536 to a turn, become radians here; identical points keep angle 0.
  if (dx != 0.0f || dz != 0.0f) a = static_cast<float>(AngleFromDelta(dz, dx)) * 9.5873802e-05f;
  // Reverses the sense of the angle, turns it back by a quarter and returns to 65536 units per
  // turn. Angle 0 gives about -16384: the result is not wrapped into 0 to 65535.
  return static_cast<int32_t>((-a - 1.5707964f) * 10430.378f);
}

uint8_t TerrainSurfaceAt(float x, float z) {
  int32_t c, r;
  if (!InsideCell(x, z, c, r)) return kSurfOB;
  PlainCell(x, z, c, r);
  // No null check is needed, since InsideCell and PlainCell leave a cell on the grid. The mask
  // drops the low four bits, leaving the code.
  return CellPtr(c, r)->surface & 0xF0;
}

uint8_t CellSurfaceAt(int32_t c, int32_t r) {
  const TerrainCell *cell = CellPtr(c, r);
  return cell ? (cell->surface & 0xF0) : static_cast<uint8_t>(kSurfOB);
}

uint8_t TerrainSurfaceDetailAt(float x, float z) {
  int32_t c, r;
  if (!InsideCell(x, z, c, r)) return kSurfOB;
  PlainCell(x, z, c, r);
  const TerrainCell &cell = *CellPtr(c, r);
  const uint8_t *entry = UsablePatch(cell);
  if (entry == nullptr) return cell.surface & 0xF0;
  const float px = gTerrain.halfWidth - static_cast<float>(c);
  const float pz = static_cast<float>(r) - gTerrain.halfDepth;
  // Column numbers grow as x falls, hence px - x, while rows grow with z. An offset of 0.4 gives
  // sub-cell 6; with 3 along z the index below is 3 * 16 + 6 = 54.
  const int32_t fx = SubCellIndexOf((px - x) * 15.0f);
  const int32_t fz = SubCellIndexOf((z - pz) * 15.0f);
  return PatchedSubCell(cell, entry, fz * 16 + fx);
}

// Returns how many entries of out were written, lowest layer first. The masks are not consulted,
// so a listed layer need not cover any given point of the cell, and the same code may appear
// twice.
int CellSurfaceLayers(int32_t c, int32_t r, uint8_t out[3]) {
  const TerrainCell *cell = CellPtr(c, r);
  if (cell == nullptr) {
    out[0] = kSurfOB;
    return 1;
  }
  out[0] = cell->surface & 0xF0;
  const uint8_t *entry = PatchEntry(cell->patch);
  if (entry == nullptr || (entry[0] & 0x0F) == 0) return 1;
  out[1] = static_cast<uint8_t>((entry[0] & 0x0F) << 4);
  if ((entry[1] & 0x0F) == 0) return 2;
  out[2] = static_cast<uint8_t>((entry[1] & 0x0F) << 4);
  return 3;
}

uint8_t CellObjectAt(int32_t c, int32_t r) {
  const TerrainCell *cell = CellPtr(c, r);
  return cell ? cell->object : 0;
}

uint8_t CellObjectByIndex(int32_t cellIndex) {
  if (!HaveHole() || cellIndex < 0 || cellIndex >= gTerrain.width * gTerrain.depth) return 0;
  return gTerrain.cells[cellIndex].object;
}

// Walks from cell to cell as the direction bytes tell it, 133 for instance moving one column and
// one row on, and returns the index of the cell where the walk ends.
int32_t FollowFootprintToObject(int32_t cellIndex) {
  const int32_t W = gTerrain.width;
  const int32_t count = W * gTerrain.depth;
  if (!HaveHole() || cellIndex < 0 || cellIndex >= count) return -1;
  // Column and row are followed apart: a step past the side edge would
  // otherwise wrap into the neighbouring row and find somebody else's object.
  int32_t c = cellIndex % W, r = cellIndex / W;
  for (int steps = 0;; ++steps) {
    const uint8_t b = gTerrain.cells[r * W + c].object;
    // A byte of 0 ends the walk as well, so the returned cell's byte may still be 0.
    if (b < 128) return r * W + c;
    int32_t dc = 0, dr = 0;
    switch (b) {
      case 129: dr = 1; break;
      case 130: dr = -1; break;
      case 132: dc = 1; break;
      case 133: dc = 1, dr = 1; break;
      case 134: dc = 1, dr = -1; break;
      case 136: dc = -1; break;
      case 137: dc = -1, dr = 1; break;
      case 138: dc = -1, dr = -1; break;
      default: return r * W + c;
    }
    // Cells can point at each other, such as 132 with 136 to its right; the limit ends such a
    // loop.
    if (steps >= 200) return -1;
    c += dc;
    r += dr;
    // A footprint that points off the grid leads to no object.
    if (c < 0 || c >= W || r < 0 || r >= gTerrain.depth) return -1;
  }
}

// The low four bits of the surface are masked off before comparing, so the codes passed in must
// have theirs clear.
static bool CodeMatches(uint8_t surface, const uint8_t *codes, int count) {
  for (int k = 0; k < count; ++k)
    if ((surface & 0xF0) == codes[k]) return true;
  return false;
}

// The box comes in with x1 and z1 exclusive and goes out with them inclusive: 10 to 20 searches
// columns 10 to 19, and a match in the last one sets x1 to 19.
bool FindCellsWithCodes(CellBox &box, const uint8_t *codes, int count, bool firstBandOnly) {
  const int32_t W = gTerrain.width, D = gTerrain.depth;
  const int32_t x0 = box.x0 < 0 ? 0 : box.x0, z0 = box.z0 < 0 ? 0 : box.z0;
  const int32_t x1 = box.x1 > W ? W : box.x1, z1 = box.z1 > D ? D : box.z1;
  // Starts inside out so that the first match sets all four sides. The search limits were copied
  // out above for this reason, and without a match the box stays this way.
  box = {W, D, -1, -1};
  if (!HaveHole()) return false;
  bool any = false;
  for (int32_t r = z0; r < z1; ++r) {
    bool rowMatch = false;
    for (int32_t c = x0; c < x1; ++c) {
      if (!CodeMatches(CellPtr(c, r)->surface, codes, count)) continue;
      rowMatch = true;
      if (c < box.x0) box.x0 = c;
      if (c > box.x1) box.x1 = c;
      if (r < box.z0) box.z0 = r;
      if (r > box.z1) box.z1 = r;
    }
    // With firstBandOnly the first row without a match after a matching one ends the search,
    // leaving out separate areas further down.
    if (rowMatch) any = true;
    else if (any && firstBandOnly) break;
  }
  return any;
}

// Expects inclusive bounds and widens the box a line at a time while the line next to it holds a
// matching cell. Every step lengthens the lines tested on the other sides, so the passes repeat
// until one changes nothing.
void GrowBoxOverCodes(CellBox &box, const uint8_t *codes, int count) {
  if (!HaveHole()) return;
  const int32_t W = gTerrain.width, D = gTerrain.depth;
  auto columnMatches = [&](int32_t c, bool unpatchedOnly) {
    for (int32_t r = box.z0; r <= box.z1; ++r) {
      const TerrainCell *cell = CellPtr(c, r);
      if (cell == nullptr) continue;
      if (unpatchedOnly && cell->patch != 0) continue;
      if (CodeMatches(cell->surface, codes, count)) return true;
    }
    return false;
  };
  auto rowMatches = [&](int32_t r) {
    for (int32_t c = box.x0; c <= box.x1; ++c) {
      const TerrainCell *cell = CellPtr(c, r);
      if (cell != nullptr && CodeMatches(cell->surface, codes, count)) return true;
    }
    return false;
  };
  for (bool changed = true; changed;) {
    changed = false;
    // On this side alone, cells with a patch do not count as matches. The low sides stop at 1,
    // while the high sides may reach the last column or row.
    if (box.x0 > 1 && columnMatches(box.x0 - 1, true)) --box.x0, changed = true;
    if (box.x1 < W - 1 && columnMatches(box.x1 + 1, false)) ++box.x1, changed = true;
    if (box.z0 > 1 && rowMatches(box.z0 - 1)) --box.z0, changed = true;
    if (box.z1 < D - 1 && rowMatches(box.z1 + 1)) ++box.z1, changed = true;
  }
}

static const uint8_t kGreenCodes[2] = {kSurfGreen, kSurfFringe};

bool FindGreenBounds(CellBox &box) {
  // The whole grid with exclusive ends, as the search expects; on return the ends are inclusive,
  // ready for GrowBoxOverGreen.
  box = {0, 0, gTerrain.width, gTerrain.depth};
  return FindCellsWithCodes(box, kGreenCodes, 2, true);
}

void GrowBoxOverGreen(CellBox &box) { GrowBoxOverCodes(box, kGreenCodes, 2); }

// Replaces just the surface code of covered sub-cells and keeps their low four bits. A later call
// paints over an earlier one, so layers must be applied from the lowest up.
void ApplyRunMask(uint8_t subCells[256], const uint8_t *mask, size_t maskLength, uint8_t surface) {
  ForEachMaskRun(mask, maskLength, [&](int32_t pos, int32_t len, bool covered) {
    if (covered) {
      for (int32_t j = 0; j < len; ++j)
        subCells[pos + j] = static_cast<uint8_t>((subCells[pos + j] & 0x0F) | (surface & 0xF0));
    }
    return true;
  });
}
