// The polygon edge buffer and the winding test.
#include "gfx/cora/polyedge.h"

POLY_edge POLY_edges[POLY_MAXEDGES];

int POLY_cross(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy) {
  const int64_t c = (int64_t(bx) - ax) * (int64_t(cy) - by) - (int64_t(by) - ay) * (int64_t(cx) - bx);
  return (c > 0) - (c < 0);
}
