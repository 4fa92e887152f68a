// Ground queries over the loaded hole: heights, normals and the surface under
// a point, the hole's coordinate system and its cells.
//
// One grid cell is one world unit. The origin lies at the grid's centre: with
// W columns and D rows, hw = W/2 and hd = D/2, a world point (x, z) has grid
// coordinates gx = hw - x (columns grow as x falls) and gz = hd + z. Vectors
// handed out here are (x, z, height), the component order of the ball's.
//
// Every query reads the current hole (gTerrain) and allocates nothing; the
// triangle and sub-cell scratch records are static, so all of this runs on
// the main thread only. Anything a file or an index table names that lies
// outside the loaded data answers "no patch" or -1 rather than reading past
// the hole.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "course/vec3.h"

// Surface bytes (code x 16).
enum SurfaceByte : uint8_t {
  kSurfNone = 0x00,
  kSurfFairway = 0x10,
  kSurfSand = 0x20,
  kSurfRough = 0x30,
  kSurfHeavyRough = 0x40,
  kSurfWater = 0x50,
  kSurfTee = 0x60,
  kSurfGreen = 0x70,
  kSurfBunker = 0x80,
  kSurfOB = 0x90,
  kSurfCartpath = 0xA0,
  kSurfFringe = 0xB0,
  kSurfESH = 0xC0,
};

// The 4-byte cell of the ".QF1" map.
struct TerrainCell {
  uint16_t patch;   // 0 none, else the 1-based sub-cell patch entry
  uint8_t surface;  // high nibble: surface code; low nibble: the renderer's
  uint8_t object;   // 0 none, 1-127 object id, 129-138 footprint direction
};
static_assert(sizeof(TerrainCell) == 4);
// The cell maps are used as loaded, in the files' little-endian order.
static_assert(std::endian::native == std::endian::little);

// The loaded hole as the queries see it. The loaders (or the in-code hole
// builder) point these at locked hole data; sizes bound every index.
struct TerrainHole {
  int32_t width = 0;  // W, columns
  int32_t depth = 0;  // D, rows
  float halfWidth = 0.0f;
  float halfDepth = 0.0f;
  // W x D heights: 16.16 fixed point, or 32-bit floats in 3-D mode.
  const void *heights = nullptr;
  bool heightsAreFloat = false;
  const TerrainCell *cells = nullptr;       // W x D
  const uint8_t *patches = nullptr;         // 8-byte entries, numbered from 1
  uint32_t patchCount = 0;
  const uint8_t *maskData = nullptr;        // run-length masks
  uint32_t maskDataSize = 0;
  const uint8_t *maskOffsets = nullptr;     // pairs of u32 offsets
  uint32_t maskOffsetPairs = 0;
};

extern TerrainHole gTerrain;

// Sets the grid size and the half extents of the current hole.
void SetTerrainGeometry(int32_t width, int32_t depth);
// Forgets the current hole (every query then answers "outside").
void ClearTerrain();
// Counts the two calls above, so that tables built from one hole can tell
// that another has taken its place.
extern uint32_t gTerrainGeneration;

constexpr float kTerrainOutsideHeight = -7.0f;

// Names (24 bytes) and landing sounds (32 bytes) of the 16 surface codes; the
// names are reset from the defaults before each hole.
extern char gSurfaceNames[16][24];
extern const char kSurfaceLandSounds[16][32];
void ResetSurfaceNames();
// The name a surface code (0-15) has before a hole renames it.
const char *DefaultSurfaceName(int code);

// Inside test with the half-unit shift (-0.5 < gx < W - 0.5, same for gz).
bool TerrainIsInside(float x, float z);

float TerrainHeightAt(float x, float z);
float TerrainAverageHeightAt(float x, float z);
Vec3 TerrainNormalAt(float x, float z);
// Both of the above from one look-up of the triangle.
float TerrainHeightNormalAt(float x, float z, Vec3 &normal);

struct TerrainTriangle {
  Vec3 v[3];  // (x, z, height) each
};
// The grid triangle under the point (a static record the next call reuses).
const TerrainTriangle &TriangleAt(float x, float z);

void CellHeightRange(int32_t cellIndex, float &minOut, float &maxOut);
void CellToWorldPoint(Vec3 &out, int32_t c, int32_t r);
void CellToWorld(int32_t c, int32_t r, Vec3 &out);
void CellCenterPoint(int32_t cellIndex, Vec3 &out);

// Heading from one point to another (x and the second horizontal axis), in
// 65536ths of a turn.
int32_t HeadingBetween(const Vec3 &from, const Vec3 &to);

uint8_t TerrainSurfaceAt(float x, float z);
uint8_t CellSurfaceAt(int32_t c, int32_t r);
uint8_t TerrainSurfaceDetailAt(float x, float z);
int CellSurfaceLayers(int32_t c, int32_t r, uint8_t out[3]);

// The object byte of a cell; 0 for cells outside the grid.
uint8_t CellObjectAt(int32_t c, int32_t r);
uint8_t CellObjectByIndex(int32_t cellIndex);

int32_t FollowFootprintToObject(int32_t cellIndex);

// Boxes are x0, z0, x1, z1 in columns and rows.
struct CellBox {
  int32_t x0, z0, x1, z1;
};
bool FindCellsWithCodes(CellBox &box, const uint8_t *codes, int count, bool firstBandOnly);
void GrowBoxOverCodes(CellBox &box, const uint8_t *codes, int count);
bool FindGreenBounds(CellBox &box);
void GrowBoxOverGreen(CellBox &box);

// Writes the surface byte into the high nibble of every sub-cell the mask
// covers. The mask is read at most maskLength bytes far.
void ApplyRunMask(uint8_t subCells[256], const uint8_t *mask, size_t maskLength, uint8_t surface);
