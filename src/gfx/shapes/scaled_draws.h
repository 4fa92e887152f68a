// The scaled, four-point and faded shape draws the brushes use, as a table:
// it holds the drawing core's own draws; tests put recording stand-ins in,
// and a null entry draws nothing.
#pragma once

#include <cstdint>

#include "gfx/cora/shape.h"

struct GFX_scaleddraws {
  // Opaque stretch of the whole shape to w x h at x, y.
  int (*blitscaled)(const SHAPE *shape, int x, int y, int w, int h);
  // Masked stretch of the whole shape to w x h at x, y.
  int (*drawscaled)(const SHAPE *shape, int x, int y, int w, int h);
  // Masked stretch, size first, the shape's anchor placed at x, y.
  int (*drawstretched)(int w, int h, const SHAPE *shape, int x, int y);
  // Maps the source quadrilateral (four 16.16 corners, x then y) onto four
  // destination points (pixels, x then y).
  int (*drawquad)(const SHAPE *shape, const int32_t sourceCorners[8], const int32_t destinationPoints[8]);
  // Per-pixel blend with every source colour and alpha scaled by level / 256.
  int (*blendfaded)(const SHAPE *shape, int x, int y, int level);
  int (*blendfadedcentered)(const SHAPE *shape, int x, int y, int level);
};
extern GFX_scaleddraws GFX_scaled;
