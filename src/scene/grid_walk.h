// The far-to-near walk of the course grid that both scene renderers share.
// The octant of the view's heading picks the far corner and the order:
// kinds 1 and 2 walk rows and columns, 3 to 6 the diagonals, each line from
// its start (lx, lz) to its end (ex, ez) in steps of the current level of
// detail. A walk record is any structure with the fields used below; each
// renderer keeps its own beside its other frame state.
#pragma once

#include <algorithm>
#include <cstdint>

#include "course/holes/hole_files.h"
#include "scene/hole_render_data.h"

// The scan line of cell (c, r) in an octant's order (0 is farthest).
inline int32_t GridLineIndex(int32_t octant, int32_t c, int32_t r) {
  const int32_t w = gGridWidth, h = gGridDepth;
  switch (octant) {
    case 0: return r;
    case 1: return w - c + r - 1;
    case 2: return w - c - 1;
    case 3: return h - r - c + w - 2;
    case 4: return h - r - 1;
    case 5: return h - r + c - 1;
    case 6: return c;
    default: return r + c;
  }
}

inline constexpr int32_t kGridWalkRows = 1, kGridWalkColumns = 2;

template <class W>
bool GridWalkInGrid(const W &t, int32_t x, int32_t z) {
  return x >= 0 && x <= t.xm && z >= 0 && z <= t.zm;
}

// The octant's order at the walk's current step and limits, from its far
// corner.
template <class W>
void StartGridWalk(W &t) {
  const int32_t s = t.step, xm = t.xm, zm = t.zm;
  static constexpr int32_t kKind[8] = {1, 4, 2, 3, 1, 5, 2, 6};
  static constexpr int32_t kBackUp[8] = {2, 3, 3, 4, 3, 3, 2, 2};
  t.kind = kKind[t.octant];
  t.backUp = kBackUp[t.octant];
  t.ax = t.az = t.px = t.pz = t.lx = t.lz = t.ex = t.ez = 0;
  switch (t.octant) {
    case 0: t.cx = 0, t.cz = 0, t.sx = s, t.sz = s, t.lx = 0, t.ex = xm; break;
    case 1:
      t.cx = xm, t.cz = 0, t.sx = s, t.sz = s, t.lx = xm - s, t.lz = 0, t.ax = -s, t.az = s, t.px = 0;
      t.ex = xm, t.ez = zm;
      break;
    case 2: t.cx = xm, t.cz = 0, t.sx = -s, t.sz = s, t.lz = 0, t.ez = zm; break;
    case 3:
      t.cx = xm, t.cz = zm, t.sx = -s, t.sz = s, t.lx = xm, t.lz = zm - s, t.ax = -s, t.az = -s, t.pz = 0;
      t.ex = 0, t.ez = zm;
      break;
    case 4: t.cx = xm, t.cz = zm, t.sx = -s, t.sz = -s, t.lx = xm, t.ex = 0; break;
    case 5:
      t.cx = 0, t.cz = zm, t.sx = -s, t.sz = -s, t.lx = s, t.lz = zm, t.ax = s, t.az = -s, t.px = xm;
      t.ex = 0, t.ez = 0;
      break;
    case 6: t.cx = 0, t.cz = zm, t.sx = s, t.sz = -s, t.lz = zm, t.ez = 0; break;
    default:
      t.cx = 0, t.cz = 0, t.sx = s, t.sz = -s, t.lx = 0, t.lz = s, t.ax = s, t.az = s, t.pz = zm;
      t.ex = xm, t.ez = 0;
      break;
  }
}

// One cell on: false while the line goes on; at its end `atLineEnd` runs
// (the walk still on the line's last cell), the walk moves to the next
// line's start and true is answered, with `left` set once it left the grid.
template <class W, class F>
bool StepGridWalk(W &t, bool &left, F &&atLineEnd) {
  if (t.kind == kGridWalkRows) {
    if (t.cx != t.ex) {
      t.cx += t.sx;
      return false;
    }
    atLineEnd();
    t.cx = t.lx;
    t.cz += t.sz;
    if (t.cz < 0 || t.cz > t.zm) left = true;
  } else if (t.kind == kGridWalkColumns) {
    if (t.cz != t.ez) {
      t.cz += t.sz;
      return false;
    }
    atLineEnd();
    t.cz = t.lz;
    t.cx += t.sx;
    if (t.cx < 0 || t.cx > t.xm) left = true;
  } else {
    if (t.cx != t.ex && t.cz != t.ez) {
      t.cx += t.sx;
      t.cz += t.sz;
      return false;
    }
    atLineEnd();
    t.cx = t.lx, t.cz = t.lz;
    if (t.kind == 4 || t.kind == 5) {
      if (t.lx != t.px)
        t.lx += t.ax;
      else
        t.lz += t.az;
    } else {
      if (t.lz != t.pz)
        t.lz += t.az;
      else
        t.lx += t.ax;
    }
    if (!GridWalkInGrid(t, t.cx, t.cz)) left = true;
  }
  return true;
}

// Straight to the last cell of the current line.
template <class W>
void JumpToGridLineEnd(W &t) {
  if (t.kind == kGridWalkRows) {
    t.cx = t.ex;
  } else if (t.kind == kGridWalkColumns) {
    t.cz = t.ez;
  } else {
    const int32_t nx = t.sx ? (t.ex - t.cx) / t.sx : 0, nz = t.sz ? (t.ez - t.cz) / t.sz : 0;
    const int32_t n = std::max(0, std::min(nx, nz));
    t.cx += n * t.sx;
    t.cz += n * t.sz;
  }
}

// Later lines begin one step before this line's first visible cell.
template <class W>
void MarkGridLineStart(W &t) {
  if (t.kind == kGridWalkRows) {
    if (t.cx - t.sx >= 0 && t.cx - t.sx <= t.xm) t.lx = t.cx - t.sx;
  } else if (t.kind == kGridWalkColumns) {
    if (t.cz - t.sz >= 0 && t.cz - t.sz <= t.zm) t.lz = t.cz - t.sz;
  } else if (t.kind == 4 || t.kind == 5) {
    if (t.cx - t.sx >= 0 && t.cx - t.sx <= t.xm) t.lx = t.cx - t.sx, t.lz = t.cz;
  } else {
    if (t.cz - t.sz >= 0 && t.cz - t.sz <= t.zm) t.lx = t.cx, t.lz = t.cz - t.sz;
  }
}

// The level of detail a frame starts at, from the depth of the walk's far
// corner: the coarsest step whose distance it reaches, with the distances at
// which the walk turns finer noted in order (`none` past the last). A hole
// without that coarse cell map is walked cell by cell.
template <class T>
int32_t ChooseGridStartStep(T depth, T nearDistance, T midDistance, T farDistance, T none, T (&switches)[3]) {
  std::fill(std::begin(switches), std::end(switches), none);
  int32_t step = 1;
  if (depth >= farDistance) {
    step = 8;
    switches[0] = farDistance, switches[1] = midDistance, switches[2] = nearDistance;
  } else if (depth >= midDistance) {
    step = 4;
    switches[0] = midDistance, switches[1] = nearDistance;
  } else if (depth >= nearDistance) {
    step = 2;
    switches[0] = nearDistance;
  }
  if (step > 1 && gHoleRenderData.levelCells[step == 8 ? 2 : step == 4 ? 1 : 0] == nullptr) {
    step = 1;
    std::fill(std::begin(switches), std::end(switches), none);
  }
  return step;
}
