// Builds a hole in code: grid size, vertex heights, cell surfaces, sub-cell
// patches with their masks, objects and pins. Tests use it in place of hole
// files; the data tool writes its members out as the hole's files.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "course/terrain.h"

struct BuiltHole {
  int32_t width = 0, depth = 0;
  int32_t objectIdLimit = 0;
  int32_t pins[4] = {}, tees[4] = {}, teeAims[4] = {};  // cell indices, 0 = none
  std::vector<int32_t> heights;      // 16.16 fixed point, W x D (".QZH")
  std::vector<float> floatHeights;   // the 3-D mode form (filled by InstallHole)
  std::vector<TerrainCell> cells;    // W x D (".QF1")
  std::vector<uint8_t> maskData;     // run-length masks (".QMD")
  std::vector<uint8_t> patches;      // 8-byte entries from number 1 (".QMT")
  std::vector<uint8_t> maskOffsets;  // pairs of u32 offsets (".QM2")
  std::vector<uint8_t> lodPatches;   // patch table of the distant maps (".QMB")
  uint8_t guid[16] = {};             // the hole's identifier

  // File forms, little-endian.
  std::vector<uint8_t> HeightBytes() const;
  std::vector<uint8_t> CellBytes() const;
  // The distant-terrain map of level s (2, 4 or 8: ".QF2", ".QF4", ".QF8"):
  // one cell per s x s block carrying the block's most common surface.
  std::vector<uint8_t> LodCellBytes(int s) const;
  // The mission member ("QRLZEL HOLE V1.2" header, 92 bytes).
  std::vector<uint8_t> MissionHeader() const;
};

// Run-length form of a 16 x 16 coverage (row by row, bit 7 = covered).
std::vector<uint8_t> EncodeRunMask(const bool covered[256]);

class HoleBuilder {
 public:
  HoleBuilder(int32_t width, int32_t depth);

  // Vertex heights.
  HoleBuilder &Height(int32_t c, int32_t r, float h);
  // Every vertex from a function of its world point (x, z).
  HoleBuilder &Heights(const std::function<float(float x, float z)> &fn);
  // Surface byte (code x 16) of one cell or of the box c0..c1, r0..r1.
  HoleBuilder &Surface(int32_t c, int32_t r, uint8_t surfaceByte);
  HoleBuilder &FillSurface(int32_t c0, int32_t r0, int32_t c1, int32_t r1, uint8_t surfaceByte);
  // A sub-cell patch on a cell: first (and optional second) layer surface
  // codes 1-15 with their masks.
  HoleBuilder &Patch(int32_t c, int32_t r, uint8_t firstCode, const std::vector<uint8_t> &firstMask,
                     uint8_t secondCode = 0, const std::vector<uint8_t> &secondMask = {});
  // A shadow over a cell: its patch entry (made when the cell has none, with
  // no layers) gets the offset of the run-length shadow mask, or -1 (the
  // whole cell in shadow) for an empty mask. After the cell's Patch.
  HoleBuilder &Shadow(int32_t c, int32_t r, const std::vector<uint8_t> &mask);
  // The raw patch number of a cell (for damaged data).
  HoleBuilder &PatchNumber(int32_t c, int32_t r, uint16_t number);
  // The raw object byte of a cell (an object id or a footprint direction).
  HoleBuilder &Object(int32_t c, int32_t r, uint8_t objectByte);
  // Pin, tee and tee-aim slots (0-3).
  HoleBuilder &Pin(int slot, int32_t c, int32_t r);
  HoleBuilder &Tee(int slot, int32_t c, int32_t r);
  HoleBuilder &TeeAim(int slot, int32_t c, int32_t r);

  BuiltHole Build() const;

 private:
  BuiltHole hole_;
};

// Makes a built hole the current one for every terrain query (the hole must
// stay alive while in use): geometry, data, pin cells and object-id limit.
void InstallHole(BuiltHole &hole, bool floatHeights = false);
