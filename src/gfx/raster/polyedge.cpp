// The polygon edge buffer and the winding test.
#include "gfx/raster/polyedge.h"

#include "gfx/cora/window.h"

// POLY_walk steps these edges in place, so they must be rebuilt before each walk.
POLY_edge POLY_edges[POLY_MAXEDGES];

int POLY_cross(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy) {
  // The 64-bit differences keep far-apart points from overflowing. (0,0), (4,0), (4,3) gives 4 x 3
  // - 0 = 12, so 1.
  const int64_t c = (int64_t(bx) - ax) * (int64_t(cy) - by) - (int64_t(by) - ay) * (int64_t(cx) - bx);
  return (c > 0) - (c < 0);
}

bool POLY_boxinclip(int count, const int32_t *xy, POLY_box &box) {
  // Reads the first point unconditionally, so count must be at least 1.
  box = {xy[0], xy[1], xy[0], xy[1]};
  for (int i = 1; i < count; ++i) {
    box.left = std::min(box.left, xy[2 * i]);
    box.right = std::max(box.right, xy[2 * i]);
    box.top = std::min(box.top, xy[2 * i + 1]);
    box.bottom = std::max(box.bottom, xy[2 * i + 1]);
  }
  const WINDOW &w = WINDOW_current;
  return !(box.top >= w.clipbottom || box.bottom < w.cliptop || box.left >= w.clipright || box.right < w.clipleft);
}
