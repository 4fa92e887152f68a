// The trees of a loaded sample hole: one a ball played up the hole meets
// before anything else.
#pragma once

#include <cstdint>

#include "course/terrain.h"

namespace testsupport {

inline bool IsTreeType(uint8_t t) { return t >= 32 && t <= 79; }

// A tree at least 20 rows up the hole whose 14 rows below (and 8 columns
// either side) hold no other object and no water or out of bounds, so a
// ball played up the hole from there meets this tree first.
inline bool FindOpenTree(int32_t &col, int32_t &row) {
  const int32_t W = gTerrain.width, D = gTerrain.depth;
  for (int32_t r = 20; r < D - 5; ++r)
    for (int32_t c = 10; c < W - 10; ++c) {
      if (!IsTreeType(CellObjectAt(c, r))) continue;
      bool open = true;
      for (int32_t rr = r - 14; rr < r && open; ++rr)
        for (int32_t cc = c - 8; cc <= c + 8 && open; ++cc) {
          const uint8_t s = CellSurfaceAt(cc, rr) & 0xF0;
          open = CellObjectAt(cc, rr) == 0 && s != kSurfOB && s != kSurfWater;
        }
      if (open) {
        col = c;
        row = r;
        return true;
      }
    }
  return false;
}

}  // namespace testsupport
