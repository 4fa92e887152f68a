// What the flat and the textured polygon fillers share: the edge buffer,
// the winding test and the walk of the two edge chains from the top vertex
// down to the bottom one.
#pragma once

#include <algorithm>
#include <cstdint>

#include "gfx/cora/composite.h"

// The most points a polygon draw takes (the pointer entries copy into an
// array of this many); more are refused.
inline constexpr int POLY_MAXPOINTS = 64;
// Edges after clipping: the clip passes can add vertices, and a clip pass
// hands back at most twice its buffer's vertex count.
inline constexpr int POLY_MAXEDGES = POLY_MAXVERTICES * 2;

// One polygon edge, top end first: x in 16.16 at the current row and its
// step per row, texture coordinates (16.16) and their steps, the top row and
// the rows left.
struct POLY_edge {
  int32_t x, dx;
  int32_t u, v, du, dv;
  int32_t top, rows;
};
extern POLY_edge POLY_edges[POLY_MAXEDGES];

// The bounding box of count x, y pairs; false when it lies wholly outside
// the current window's clip (nothing of the polygon can show).
struct POLY_box {
  int32_t left, top, right, bottom;
};
bool POLY_boxinclip(int count, const int32_t *xy, POLY_box &box);

// Sign of the cross product (b - a) x (c - b): 1, -1 or 0 on one line.
int POLY_cross(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy);

// Winding of the polygon: the sign of the first triple (0, 1, 2), (3, 4, 5)
// ... that is not on one line; 0 when all are. xy(i, x, y) reads point i.
template <class Points>
int POLY_windingof(int count, Points &&xy) {
  for (int i = 0; i + 2 < count; i += 3) {
    int32_t x[3], y[3];
    for (int k = 0; k < 3; ++k) xy(i + k, x[k], y[k]);
    if (int s = POLY_cross(x[0], y[0], x[1], y[1], x[2], y[2])) return s;
  }
  return 0;
}

// Walks the n edges built in POLY_edges (edge i runs from vertex i - 1 to
// vertex i) from the topmost vertex `top`, whose row is `row`. One chain steps
// backwards through the edges and the other forwards; with a negative
// winding the forward chain is the left one. span(row, left, right) runs for
// every row while both current edges have rows left, then both edges step.
// Returns 1 when the chains meet, -1 when a chain's next edge starts above the
// current row (the outline is not convex); the rows drawn so far stay.
template <class Span>
int POLY_walk(int n, int top, int32_t row, int winding, Span &&span) {
  POLY_edge *e = POLY_edges;
  int back = top, fore = (top + 1) % n;
  for (;;) {
    while (e[back].rows <= 0) {
      int next = (back + n - 1) % n;
      if (next == fore) return 1;
      back = next;
      if (e[back].top < row) return -1;
    }
    while (e[fore].rows <= 0) {
      int next = (fore + 1) % n;
      if (next == back) return 1;
      fore = next;
      if (e[fore].top < row) return -1;
    }
    POLY_edge &left = winding < 0 ? e[fore] : e[back];
    POLY_edge &right = winding < 0 ? e[back] : e[fore];
    const int32_t run = std::min(left.rows, right.rows);
    for (int32_t i = 0; i < run; ++i, ++row) {
      span(row, left, right);
      left.x += left.dx, left.u += left.du, left.v += left.dv;
      right.x += right.dx, right.u += right.du, right.v += right.dv;
    }
    left.rows -= run;
    right.rows -= run;
  }
}

// The pixels of one row between two edges: from floor(left x) up to (not
// including) floor(right x); when the edges have crossed, from the right
// edge with at least one pixel. first/count come back; count 0 = nothing.
// `swapped` tells the caller the span runs from the right edge.
inline void POLY_spanof(int32_t left, int32_t right, int32_t &first, int32_t &count, bool &swapped) {
  int32_t width = (right - (left & ~0xFFFF)) >> 16;
  swapped = width < 0;
  if (!swapped) {
    first = left >> 16;
    count = width;
    return;
  }
  first = right >> 16;
  count = std::max((left - (right & ~0xFFFF)) >> 16, 1);
}
