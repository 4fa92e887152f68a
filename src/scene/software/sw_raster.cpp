// The software scene's triangle and rectangle fillers.
#include "scene/software/sw_raster.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "gfx/cora/shape.h"
#include "gfx/cora/window.h"
#include "sys/util/rand.h"

namespace {

constexpr int64_t kOne = 65536;

// The window's clip as the fillers address it: rows from the clip's top,
// columns from its left; W and H the last column and row.
struct Target {
  uint8_t *pixels = nullptr;
  int64_t pitch = 0;
  int32_t left = 0, top = 0;
  int32_t W = -1, H = -1;

  uint16_t *Row(int32_t y) const {
    return reinterpret_cast<uint16_t *>(pixels + (int64_t(y) + top) * pitch) + left;
  }
};

bool TargetOf(const WINDOW &w, Target &t) {
  if (w.pixels == nullptr || w.storagedepth != 16 || (w.pitch & 1) != 0 ||
      (reinterpret_cast<uintptr_t>(w.pixels) & 1) != 0)
    return false;
  // A clip outside the window's own pixels is cut to them.
  const int32_t left = std::clamp(w.clipleft, 0, w.width), right = std::clamp(w.clipright, 0, w.width);
  const int32_t top = std::clamp(w.cliptop, 0, w.height), bottom = std::clamp(w.clipbottom, 0, w.height);
  t.pixels = w.pixels;
  t.pitch = w.pitch;
  t.left = left, t.top = top;
  t.W = right - left - 1, t.H = bottom - top - 1;
  return t.W >= 0 && t.H >= 0;
}

struct Texture {
  const uint8_t *texels = nullptr;
  int32_t shift = 0;  // log2 of the width
  uint32_t mask = 0;  // texels - 1 of the square
};

bool TextureOf(const SHAPE *s, Texture &t) {
  if (!SwIsFillTexture(s)) return false;
  t.texels = s->data();
  t.shift = std::countr_zero(uint32_t(s->width()));
  t.mask = (1u << (2 * t.shift)) - 1;
  return true;
}

// ---- edges ---------------------------------------------------------------------------------------------

template <int N>
struct Vertex {
  int32_t x, y;
  int32_t a[N > 0 ? N : 1];
};

template <int N>
struct Edge {
  int64_t x = 0, dx = 0;
  int32_t a[N > 0 ? N : 1] = {}, da[N > 0 ? N : 1] = {};
  int32_t rows = 0;       // steps until the edge's end row
  int32_t startRow = 0;   // the row its x is exact on
  const Vertex<N> *from = nullptr, *to = nullptr, *then = nullptr;  // then: the third vertex, or null
};

// An edge from one vertex to another, its x exact at the first one's row. A
// zero-height edge counts as one row.
template <int N, bool Reciprocal>
void StartEdge(Edge<N> &e, const Vertex<N> &from, const Vertex<N> &to) {
  const int32_t dy = to.y - from.y, dx = to.x - from.x;
  e.from = &from;
  e.to = &to;
  e.startRow = from.y;
  e.rows = std::max(dy, 1);
  e.x = int64_t(from.x) * kOne;
  if constexpr (Reciprocal) {
    const uint32_t r = SwReciprocal(dy);
    e.dx = int64_t(dx) * int64_t(r);
    for (int i = 0; i < N; ++i) {
      e.a[i] = from.a[i];
      e.da[i] = int32_t(((int64_t(to.a[i]) - from.a[i]) * int64_t(r) + 0x8000) >> 16);
    }
  } else {
    e.dx = SwFloatSlope(dx, dy);
  }
}

template <int N>
void Advance(Edge<N> &e, int64_t steps) {
  e.x += e.dx * steps;
  for (int i = 0; i < N; ++i) e.a[i] = int32_t(e.a[i] + int64_t(e.da[i]) * steps);
}

// One row down; at the end of its rows the edge goes on along the third
// edge, exact at its vertex.
template <int N, bool Reciprocal>
void StepEdge(Edge<N> &e) {
  Advance(e, 1);
  if (--e.rows <= 0 && e.then != nullptr) {
    const Vertex<N> *from = e.to, *to = e.then;
    StartEdge<N, Reciprocal>(e, *from, *to);
    e.then = nullptr;
  }
}

// The span of a row: pixels first .. last (clip-relative, inside 0 .. W);
// values at `first` and their step per pixel.
template <int N>
struct Span {
  uint16_t *row;
  int32_t first, last;
  int32_t a[N > 0 ? N : 1], da[N > 0 ? N : 1];
};

// Walks a triangle's rows and hands every drawn span to `fill`. lo and hi
// bound each interpolated value at the span's ends (so that nothing read by
// it can leave its table, whatever the rounding of the edge steps).
template <int N, bool Reciprocal, typename Fill>
void WalkTriangle(const Target &t, const SwPoint *p, const int32_t (*values)[3], const int32_t *lo, const int32_t *hi,
                  Fill &&fill) {
  Vertex<N> v[3];
  for (int k = 0; k < 3; ++k) {
    v[k].x = p[k].x - t.left;
    v[k].y = p[k].y - t.top;
    for (int i = 0; i < N; ++i) v[k].a[i] = values[i][k];
  }
  // The top vertex: the later one wins a tie.
  int top = v[1].y <= v[0].y ? 1 : 0;
  if (v[2].y <= v[top].y) top = 2;
  const int a = (top + 1) % 3, b = (top + 2) % 3;
  const int32_t bottom = std::max(v[a].y, v[b].y);
  if (v[top].y == bottom || bottom < 1 || v[top].y > t.H) return;

  // Two edges leave the top vertex; one that is horizontal or ends above
  // row 1 is replaced by the edge from its end to the remaining vertex.
  Edge<N> edges[2];
  const int ends[2] = {a, b};
  for (int k = 0; k < 2; ++k) {
    const int end = ends[k], other = ends[1 - k];
    Edge<N> &e = edges[k];
    if (v[end].y == v[top].y || v[end].y < 1) {
      StartEdge<N, Reciprocal>(e, v[end], v[other]);
    } else {
      StartEdge<N, Reciprocal>(e, v[top], v[end]);
      if (v[end].y < v[other].y) e.then = &v[other];
    }
  }
  const int32_t first = std::max(v[top].y, 0), last = std::min(bottom, t.H);
  for (Edge<N> &e : edges) {
    const int64_t skip = int64_t(first) - e.startRow;
    if (skip <= 0) continue;
    Advance(e, skip);
    e.rows -= int32_t(skip);
    if (e.rows <= 0 && e.then != nullptr) {
      // Past its end vertex above the window: carry on down the third edge.
      const Vertex<N> *from = e.to, *to = e.then;
      StartEdge<N, Reciprocal>(e, *from, *to);
      e.then = nullptr;
      const int64_t more = int64_t(first) - e.startRow;
      Advance(e, more);
      e.rows -= int32_t(more);
    }
  }

  for (int32_t y = first;; ++y) {
    const Edge<N> &l = edges[0].x <= edges[1].x ? edges[0] : edges[1];
    const Edge<N> &r = &l == &edges[0] ? edges[1] : edges[0];
    const int64_t start = l.x >> 16, end = r.x >> 16;
    if (start <= t.W && r.x >= kOne) {
      Span<N> s;
      s.row = t.Row(y);
      s.first = int32_t(std::max<int64_t>(start, 0));
      s.last = int32_t(std::min<int64_t>(end, t.W));
      const int64_t count = end - start + 1;
      for (int i = 0; i < N; ++i) {
        const int32_t left = std::clamp(l.a[i], lo[i], hi[i]), right = std::clamp(r.a[i], lo[i], hi[i]);
        s.da[i] = int32_t((int64_t(right) - left) / count);
        s.a[i] = int32_t(left + int64_t(s.da[i]) * (s.first - start));
      }
      fill(s);
    }
    if (y >= last) break;
    StepEdge<N, Reciprocal>(edges[0]);
    StepEdge<N, Reciprocal>(edges[1]);
  }
}

// Shades stay inside the ramp: at most just under 16.0, so that a dithered
// pixel reaches level 16 at most.
constexpr int32_t kShadeHi = 16 * kOne - 1 - 0x8000;

// The ramp level of a dithered pixel: its shade a quarter lower, never below
// 0 (a span falling toward shade 0 would otherwise fall off the ramp), raised
// by the draw d x 128 (up to half a shade).
int32_t Dithered(int32_t shade, uint8_t d) { return (std::max(shade - 0x4000, 0) + int32_t(d) * 128) >> 16; }

// A span of one value, four pixels to a 64-bit store between the unaligned
// ends.
void FillSpan(uint16_t *p, uint16_t *end, uint16_t value) {
  while (p < end && (reinterpret_cast<uintptr_t>(p) & 7) != 0) *p++ = value;
  const uint64_t four = value * 0x0001000100010001ull;
  for (; end - p >= 4; p += 4) std::memcpy(p, &four, 8);
  while (p < end) *p++ = value;
}

uint16_t Darken(uint16_t p) { return uint16_t(p - ((p >> 2) & 0x39E7)); }
uint16_t DarkenEighth(uint16_t p) { return uint16_t(p - ((p >> 3) & 0x18E3)); }

}  // namespace

int64_t SwFloatSlope(int32_t dx, int32_t dy) {
  if (dy == 0) return 0;
  const float q = float(dx) / float(dy);
  if (!(q > -2047.0f && q < 2047.0f)) return int64_t(dx) * kOne / dy;
  const uint32_t bits = std::bit_cast<uint32_t>(q + 6144.0f);
  return int32_t((bits + 0x2400000u) << 5);
}

uint32_t SwReciprocal(int32_t dy) {
  if (dy <= 0) return 0;
  return 0x80000000u / (uint32_t(dy) << 15);
}

bool SwIsFillTexture(const SHAPE *s) {
  if (s == nullptr || s->type() != SHAPE_TYPE_8) return false;
  const int w = s->width();
  return (w == 16 || w == 32 || w == 64) && s->height() >= w;
}

void SwFillFlatTriangle(const WINDOW &target, const SwPoint *points, uint16_t value) {
  Target t;
  if (!TargetOf(target, t)) return;
  WalkTriangle<0, false>(t, points, nullptr, nullptr, nullptr,
                         [&](const Span<0> &s) { FillSpan(s.row + s.first, s.row + s.last + 1, value); });
}

void SwDarkenTriangle(const WINDOW &target, const SwPoint *points) {
  Target t;
  if (!TargetOf(target, t)) return;
  WalkTriangle<0, false>(t, points, nullptr, nullptr, nullptr, [&](const Span<0> &s) {
    for (uint16_t *p = s.row + s.first, *end = s.row + s.last + 1; p < end; ++p) *p = Darken(*p);
  });
}

void SwFillNoiseTriangle(const WINDOW &target, const SwPoint *points, const SHAPE *texture, const uint16_t *palette) {
  Target t;
  Texture tex;
  if (palette == nullptr || !TargetOf(target, t) || !TextureOf(texture, tex)) return;
  WalkTriangle<0, false>(t, points, nullptr, nullptr, nullptr, [&](const Span<0> &s) {
    uint32_t o = uint32_t(RandomByte()) * 8;
    for (uint16_t *p = s.row + s.first, *end = s.row + s.last + 1; p < end; ++p) *p = palette[tex.texels[o++ & tex.mask]];
  });
}

void SwFillNoiseRect(const WINDOW &target, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const SHAPE *texture,
                     const uint16_t *palette) {
  Target t;
  Texture tex;
  if (palette == nullptr || !TargetOf(target, t) || !TextureOf(texture, tex)) return;
  x0 -= t.left, x1 -= t.left, y0 -= t.top, y1 -= t.top;
  if (y0 == y1 || y1 < 1 || y0 > t.H || x0 > t.W || x1 < 1) return;
  const int32_t first = std::max(x0, 0), last = std::min(x1, t.W);
  for (int32_t y = std::max(y0, 0), bottom = std::min(y1, t.H); y <= bottom; ++y) {
    uint16_t *row = t.Row(y);
    uint32_t o = uint32_t(RandomByte()) * 8;
    for (int32_t x = first; x <= last; ++x) row[x] = palette[tex.texels[o++ & tex.mask]];
  }
}

void SwFillShadedNoiseTriangle(const WINDOW &target, const SwPoint *points, const int32_t *shades,
                               const SHAPE *texture, SwShadeRamp ramp, bool dither) {
  Target t;
  Texture tex;
  if (ramp == nullptr || !TargetOf(target, t) || !TextureOf(texture, tex)) return;
  const int32_t values[1][3] = {{shades[0], shades[1], shades[2]}};
  const int32_t lo[1] = {0}, hi[1] = {kShadeHi};
  WalkTriangle<1, true>(t, points, values, lo, hi, [&](const Span<1> &s) {
    uint32_t o = (uint32_t(RandomByte()) * 8) & 255;
    int32_t shade = s.a[0];
    uint16_t *p = s.row + s.first, *end = s.row + s.last + 1;
    if (!dither) {
      for (; p < end; ++p, shade += s.da[0], o = (o + 1) & 255) *p = ramp[shade >> 16][tex.texels[o]];
      return;
    }
    for (; p < end; ++p, shade += s.da[0], o = (o + 1) & 255)
      *p = ramp[Dithered(shade, RandomByte())][tex.texels[o]];
  });
}

void SwFillTexturedTriangle(const WINDOW &target, const SwPoint *points, const SHAPE *texture,
                            const SwTexCoord *coords, const uint16_t *palette) {
  Target t;
  Texture tex;
  if (!TargetOf(target, t) || !TextureOf(texture, tex)) return;
  const int32_t values[2][3] = {{coords[0].u, coords[1].u, coords[2].u}, {coords[0].v, coords[1].v, coords[2].v}};
  const int32_t edge = int32_t((kOne << tex.shift) - 1);
  const int32_t lo[2] = {0, 0}, hi[2] = {edge, edge};
  const int32_t shift = tex.shift;
  WalkTriangle<2, true>(t, points, values, lo, hi, [&](const Span<2> &s) {
    int32_t u = s.a[0], v = s.a[1];
    uint16_t *p = s.row + s.first, *end = s.row + s.last + 1;
    if (palette != nullptr) {
      for (; p < end; ++p, u += s.da[0], v += s.da[1])
        *p = palette[tex.texels[((v >> 16) << shift) + (u >> 16)]];
      return;
    }
    for (; p < end; ++p, u += s.da[0], v += s.da[1]) {
      const uint8_t texel = tex.texels[((v >> 16) << shift) + (u >> 16)];
      if (texel == kSwOverlayDark) *p = Darken(*p);
      else if (texel == kSwOverlayHalf) *p = DarkenEighth(*p);
    }
  });
}

void SwFillShadedTexturedTriangle(const WINDOW &target, const SwPoint *points, const int32_t *shades,
                                  const SHAPE *texture, const SwTexCoord *coords, SwShadeRamp ramp, bool dither) {
  Target t;
  Texture tex;
  if (ramp == nullptr || !TargetOf(target, t) || !TextureOf(texture, tex)) return;
  const int32_t values[3][3] = {{shades[0], shades[1], shades[2]},
                                {coords[0].u, coords[1].u, coords[2].u},
                                {coords[0].v, coords[1].v, coords[2].v}};
  const int32_t edge = int32_t((kOne << tex.shift) - 1);
  const int32_t lo[3] = {0, 0, 0}, hi[3] = {kShadeHi, edge, edge};
  const int32_t shift = tex.shift;
  WalkTriangle<3, true>(t, points, values, lo, hi, [&](const Span<3> &s) {
    int32_t shade = s.a[0], u = s.a[1], v = s.a[2];
    uint16_t *p = s.row + s.first, *end = s.row + s.last + 1;
    if (!dither) {
      for (; p < end; ++p, shade += s.da[0], u += s.da[1], v += s.da[2])
        *p = ramp[shade >> 16][tex.texels[((v >> 16) << shift) + (u >> 16)]];
      return;
    }
    for (; p < end; ++p, shade += s.da[0], u += s.da[1], v += s.da[2])
      *p = ramp[Dithered(shade, RandomByte())][tex.texels[((v >> 16) << shift) + (u >> 16)]];
  });
}
