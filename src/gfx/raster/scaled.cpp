// Scaled, faded, filtered and flipped shape draws, and small services of the
// same modules.
#include "gfx/raster/scaled.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gfx/cora/blit.h"
#include "gfx/cora/convert.h"
#include "gfx/cora/gfx_report.h"
#include "gfx/cora/palette.h"
#include "gfx/cora/pixel_io.h"
#include "gfx/cora/window.h"
#include "gfx/drovak/drovak.h"
#include "gfx/drovak/texchop.h"
#include "gfx/raster/span.h"
#include "gfx/raster/texpoly.h"
#include "sys/archive/bigfile.h"

namespace {

using gfxpix::rd16;
using gfxpix::rd32;
using gfxpix::wr16;
using gfxpix::wr32;

bool onrenderer(const WINDOW &w) {
  return w.drovakid != WINDOW_MEMORY && w.drovakid != WINDOW_NOLOCK && !w.pixels;
}

// round(a x b) for 16.16 b, halves up.
int32_t roundfix(int64_t a, int64_t b) { return int32_t((a * b + 32768) >> 16); }

// ---- scaled draws ----------------------------------------------------------------------

// The shape in a type the span routines take onto the current window, and
// the 8-bit table they use; `owned` is the converted copy to free.
struct ScaleSource {
  const SHAPE *shape = nullptr;
  SHAPE *owned = nullptr;
  bool eightto16 = false;
};

ScaleSource scalesource(const SHAPE *shape, bool masked) {
  const WINDOW &w = WINDOW_current;
  ScaleSource s;
  if (shape->type() == w.type) {
    s.shape = shape;
    return s;
  }
  if (shape->type() == SHAPE_TYPE_8 && (w.depth == 15 || w.depth == 16)) {
    if (w.type == SHAPE_TYPE_4444) {
      uint32_t argb[256];
      const uint32_t *clut = getclutptr(shape, argb);
      for (int i = 0; i < 256; ++i) SCALE_table16[i] = CONV_8888to4444(clut[i]);
    } else {
      uint16_t clut[256];
      getclut16ptr(shape, clut);
      for (int i = 0; i < 256; ++i) {
        const uint16_t p = clut[i];
        // 5-6-5 to 1-5-5-5, keyed: 0 stays 0.
        SCALE_table16[i] = w.depth == 15 ? (p ? uint16_t(0x8000 | ((p >> 1) & 0x7FE0) | (p & 31)) : 0) : p;
      }
    }
    s.shape = shape;
    s.eightto16 = true;
    return s;
  }
  s.owned = SHAPE_converttype(shape, w.type, 0, masked ? 1 : 0);
  s.shape = s.owned;
  return s;
}

int scaleddraw(const SHAPE *shape, int x, int y, int w, int h, bool masked) {
  if (!shape || w == 0 || h == 0) return 0;
  const WINDOW &win = WINDOW_current;
  if (!win.pixels || win.storagedepth < 8) return 0;
  const int aw = std::abs(w), ah = std::abs(h);
  if (!(x < win.clipright && y < win.clipbottom && x + aw > win.clipleft && y + ah > win.cliptop)) return 0;
  ScaleSource source = scalesource(shape, masked);
  if (!source.shape) return 0;
  const SHAPE *s = source.shape;
  const int sw = s->width(), sh = s->height();
  if (sw <= 0 || sh <= 0) {
    if (source.owned) GFX_free(source.owned);
    return 0;
  }
  const int32_t sx = int32_t((int64_t(sw) << 16) / w), sy = int32_t((int64_t(sh) << 16) / h);
  int32_t u = sx / 2 + (w < 0 ? sw << 16 : 0), v = sy / 2 + (h < 0 ? sh << 16 : 0);
  int left = x, top = y, columns = aw, rows = ah;
  if (left < win.clipleft) {
    u += sx * (win.clipleft - left);
    columns -= win.clipleft - left;
    left = win.clipleft;
  }
  if (top < win.cliptop) {
    v += sy * (win.cliptop - top);
    rows -= win.cliptop - top;
    top = win.cliptop;
  }
  columns = std::min(columns, win.clipright - left);
  rows = std::min(rows, win.clipbottom - top);
  std::vector<int32_t> table(size_t(columns) + 2);
  SCALE_columns(table.data(), u, 0, sx, 0, sw, columns);
  for (int32_t &c : table) c = std::clamp(c, 0, sw - 1);
  SCALE_setrow(0, table.data());
  const int rowbytes = SHAPE_rowbytes(s);
  const int bytes = win.storagedepth / 8;
  for (int r = 0; r < rows; ++r, v += sy) {
    const uint8_t *sourcerow = s->data() + int64_t(rowbytes) * std::clamp(v >> 16, 0, sh - 1);
    const intptr_t offset = WindowPixelOffset(left, top + r);
    if (source.eightto16) {
      (masked ? scale8to16key : scale8to16)(offset, sourcerow, columns);
    } else if (bytes == 3) {
      // Three-byte pixels: all-zero pixels are transparent when masked.
      uint8_t *d = win.pixels + offset;
      for (int i = 0; i < columns; ++i) {
        const uint8_t *p = sourcerow + 3 * int64_t(table[size_t(i)]);
        if (!masked || p[0] || p[1] || p[2]) std::memcpy(d + 3 * i, p, 3);
      }
    } else {
      (masked ? scalecopykey : scalecopy)(offset, sourcerow, columns);
    }
  }
  SCALE_setrow(0, nullptr);
  if (source.owned) GFX_free(source.owned);
  return 1;
}

// The left edge that puts the anchor at x for a drawn size w.
int anchored(int x, int anchor, int size, int w) {
  if (size <= 0) return x;
  const int64_t scale = (int64_t(w) << 16) / size;
  return w >= 0 ? x - roundfix(anchor, scale) : x - roundfix(size - anchor, -scale);
}

// ---- faded blend -------------------------------------------------------------------

uint8_t fadetable[256];
int fadelevel = -1;
uint32_t fadedclut[256];

void buildfade(int level) {
  if (level == fadelevel) return;
  uint32_t sum = 0;
  for (int i = 0; i < 256; ++i, sum += uint32_t(level)) fadetable[i] = uint8_t(sum >> 8);
  fadelevel = level;
}
uint32_t fade(uint32_t argb) {
  return uint32_t(fadetable[argb >> 24]) << 24 | uint32_t(fadetable[(argb >> 16) & 0xFF]) << 16 |
         uint32_t(fadetable[(argb >> 8) & 0xFF]) << 8 | fadetable[argb & 0xFF];
}
// c + t x (255 - a) >> 8 for each colour channel (kept to 255).
uint32_t fadeover(uint32_t faded, uint32_t target) {
  const uint32_t a = faded >> 24;
  uint32_t out = 0;
  for (int sh = 0; sh <= 16; sh += 8) {
    const uint32_t c = ((faded >> sh) & 0xFF) + ((((target >> sh) & 0xFF) * (255 - a)) >> 8);
    out |= std::min(c, 255u) << sh;
  }
  return out;
}

void faded32(void *dst, const void *src, int n) {
  auto *d = static_cast<uint8_t *>(dst);
  auto *s = static_cast<const uint8_t *>(src);
  for (int i = 0; i < n; ++i) wr32(d + 4 * i, 0xFF000000u | fadeover(fade(rd32(s + 4 * i)), rd32(d + 4 * i)));
}
void faded24(void *dst, const void *src, int n) {
  auto *d = static_cast<uint8_t *>(dst);
  auto *s = static_cast<const uint8_t *>(src);
  for (int i = 0; i < n; ++i) {
    uint8_t *p = d + 3 * i;
    const uint32_t c = fadeover(fade(rd32(s + 4 * i)), p[0] | p[1] << 8 | p[2] << 16);
    p[0] = uint8_t(c);
    p[1] = uint8_t(c >> 8);
    p[2] = uint8_t(c >> 16);
  }
}
void faded8(void *dst, const void *src, int n) {
  auto *d = static_cast<uint8_t *>(dst);
  auto *s = static_cast<const uint8_t *>(src);
  for (int i = 0; i < n; ++i) d[i] = uint8_t(GRAPH_makecolour(fadeover(fade(rd32(s + 4 * i)), GRAPH_palette[d[i]])));
}
// 16-bit rows: each pixel blended with the faded colour of its source
// pixel (an ARGB word, or an index into the faded colour table).
template <uint16_t *(*Blend)(uint16_t *, uint32_t), bool Indexed>
void faded16(void *dst, const void *src, int n) {
  auto *d = static_cast<uint8_t *>(dst);
  auto *s = static_cast<const uint8_t *>(src);
  for (int i = 0; i < n; ++i) {
    uint16_t p = rd16(d + 2 * i);
    Blend(&p, Indexed ? fadedclut[s[i]] : fade(rd32(s + 4 * i)));
    wr16(d + 2 * i, p);
  }
}
constexpr auto faded565 = faded16<blend565, false>;
constexpr auto faded555 = faded16<blend555, false>;
constexpr auto faded8to16 = faded16<blend565, true>;
constexpr GFX_rowtable kFadedTable = {faded8, faded555, faded565, faded24, faded32,
                                      nullptr, 3, SHAPE_TYPE_8888, GFX_ROW_BLEND};

// ---- filtered draws ----------------------------------------------------------------

// How a sample lands on the current window's pixels.
enum class Put { Palette8, Blend555, Blend565, Colour16, Store24, Store32 };
Put putkind() {
  const WINDOW &w = WINDOW_current;
  switch (w.storagedepth) {
    case 8: return Put::Palette8;
    case 16: return w.depth == 15 ? Put::Blend555 : w.type == SHAPE_TYPE_565 ? Put::Blend565 : Put::Colour16;
    case 24: return Put::Store24;
    default: return Put::Store32;
  }
}

// One ARGB sample onto a pixel: 5-6-5 and 1-5-5-5 blend, 8 bits blend over
// the palette colour underneath, other types store the colour.
template <Put K>
inline void putsample(uint8_t *d, uint32_t argb) {
  if constexpr (K == Put::Palette8) {
    *d = uint8_t(GRAPH_makecolour(fadeover(argb, GRAPH_palette[*d]) | 0xFF000000u));
  } else if constexpr (K == Put::Blend555 || K == Put::Blend565) {
    uint16_t p = rd16(d);
    K == Put::Blend555 ? blend555(&p, argb) : blend565(&p, argb);
    wr16(d, p);
  } else if constexpr (K == Put::Colour16) {
    wr16(d, uint16_t(GRAPH_makecolour(argb)));
  } else if constexpr (K == Put::Store24) {
    d[0] = uint8_t(argb);
    d[1] = uint8_t(argb >> 8);
    d[2] = uint8_t(argb >> 16);
  } else {
    wr32(d, argb);
  }
}

// Runs body(put) with the sample writer of the current window's type.
template <class Body>
void withputter(Body &&body) {
  switch (putkind()) {
    case Put::Palette8: body(putsample<Put::Palette8>); break;
    case Put::Blend555: body(putsample<Put::Blend555>); break;
    case Put::Blend565: body(putsample<Put::Blend565>); break;
    case Put::Colour16: body(putsample<Put::Colour16>); break;
    case Put::Store24: body(putsample<Put::Store24>); break;
    default: body(putsample<Put::Store32>); break;
  }
}

// The shape as 32-bit pixels (itself when it already is); `owned` to free.
const SHAPE *as32(const SHAPE *shape, SHAPE *&owned) {
  owned = nullptr;
  if (shape->type() == SHAPE_TYPE_8888) return shape;
  owned = SHAPE_convertdepth(shape, 32);
  return owned;
}

}  // namespace

// ---- scaled entries ------------------------------------------------------------------------

int SHAPE_blitscaled(const SHAPE *s, int x, int y, int w, int h) { return scaleddraw(s, x, y, w, h, false); }
int SHAPE_drawscaled(const SHAPE *s, int x, int y, int w, int h) { return scaleddraw(s, x, y, w, h, true); }
int SHAPE_blitscaledcentered(const SHAPE *s, int x, int y, int w, int h) {
  if (!s) return 0;
  return scaleddraw(s, anchored(x, s->anchorx(), s->width(), w), anchored(y, s->anchory(), s->height(), h), w, h,
                    false);
}
int SHAPE_drawscaledcentered(const SHAPE *s, int x, int y, int w, int h) {
  if (!s) return 0;
  return scaleddraw(s, anchored(x, s->anchorx(), s->width(), w), anchored(y, s->anchory(), s->height(), h), w, h,
                    true);
}
int SHAPE_blitscaledhome(const SHAPE *s, int w, int h) { return s ? SHAPE_blitscaled(s, s->homex(), s->homey(), w, h) : 0; }
int SHAPE_drawscaledhome(const SHAPE *s, int w, int h) { return s ? SHAPE_drawscaled(s, s->homex(), s->homey(), w, h) : 0; }
int SHAPE_blitscaledsize(int w, int h, const SHAPE *s, int x, int y) { return SHAPE_blitscaled(s, x, y, w, h); }
int SHAPE_blitscaledsizecentered(int w, int h, const SHAPE *s, int x, int y) {
  return SHAPE_blitscaledcentered(s, x, y, w, h);
}
int SHAPE_blitscaledsizehome(int w, int h, const SHAPE *s) { return SHAPE_blitscaledhome(s, w, h); }
int SHAPE_drawscaledsize(int w, int h, const SHAPE *s, int x, int y) { return SHAPE_drawscaled(s, x, y, w, h); }
int SHAPE_drawstretched(int w, int h, const SHAPE *s, int x, int y) { return SHAPE_drawscaledcentered(s, x, y, w, h); }
int SHAPE_drawscaledsizehome(int w, int h, const SHAPE *s) { return SHAPE_drawscaledhome(s, w, h); }

// ---- faded blend ----------------------------------------------------------------------------

int SHAPE_blendfaded(const SHAPE *shape, int x, int y, int level) {
  if (!shape) return 0;
  level = std::clamp(level, 0, 255);
  const WINDOW &win = WINDOW_current;
  if (onrenderer(win)) {
    if (!DROVAK_loaded() || !GFX_renderer.texchopdraw || !DROVAK.getstate || !DROVAK.setstate) return 0;
    const intptr_t blend = DROVAK.getstate(DROVAK_STATE_BLEND), texture = DROVAK.getstate(DROVAK_STATE_TEXTURE);
    const uint32_t colour = TEXCHOP_vertexcolour;
    DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_ALPHA);
    TEXCHOP_vertexcolour = uint32_t(level) << 24 | 0xFFFFFF;
    GFX_renderer.texchopdraw(shape, x, y, shape->width(), shape->height());
    TEXCHOP_vertexcolour = colour;
    DROVAK.setstate(DROVAK_STATE_BLEND, blend);
    if (DROVAK.settexture) DROVAK.settexture(uint32_t(texture));
    return 1;
  }
  if (!win.pixels) return 0;
  buildfade(level);
  GFX_rowtable table = kFadedTable;
  if (SHAPE_typedepth(shape->type()) == 8 && !SHAPE_isclut(shape->type()) && win.depth == 16 &&
      win.type == SHAPE_TYPE_565) {
    uint32_t argb[256];
    const uint32_t *clut = getclutptr(shape, argb);
    for (int i = 0; i < 256; ++i) fadedclut[i] = fade(clut[i]);
    table.override = faded8to16;
    table.type = SHAPE_TYPE_8;
  }
  movdfl(shape, x, y, &table);
  return 1;
}
int SHAPE_blendfadedcentered(const SHAPE *s, int x, int y, int level) {
  return s ? SHAPE_blendfaded(s, x - s->anchorx(), y - s->anchory(), level) : 0;
}
int SHAPE_blendfadedhome(const SHAPE *s, int level) { return s ? SHAPE_blendfaded(s, s->homex(), s->homey(), level) : 0; }

// ---- filtered stretch ----------------------------------------------------------------------

int SHAPE_drawstretched32(const SHAPE *shape, int x, int y, int w, int h) {
  if (!shape || shape->width() <= 0 || shape->height() <= 0) return 0;
  const WINDOW &win = WINDOW_current;
  if (!win.pixels || win.storagedepth < 8) return 0;
  const int64_t scale = (int64_t(w) << 16) / shape->width();
  if (std::llabs(scale) <= 655) return 0;
  // Negative sizes are drawn as their magnitude; the flips mirror shapes.
  w = std::max(std::abs(w), 2);
  h = std::max(std::abs(h), 2);
  SHAPE *owned;
  const SHAPE *s = as32(shape, owned);
  if (!s) return 0;
  const int sw = s->width(), sh = s->height(), rowbytes = SHAPE_rowbytes(s);
  // The filter footprint: one texel when enlarging, the texels one pixel
  // covers when reducing; the source area is inset by half of it less half a
  // texel so that edge samples stay inside the picture.
  auto inset = [](int size, int drawn) {
    const int64_t footprint = std::max<int64_t>(65536, (int64_t(size) << 16) / drawn);
    return std::max<int64_t>(footprint / 2 - 32768, 0);
  };
  const int64_t ix = std::min<int64_t>(inset(sw, w), int64_t(sw - 1) << 15),
                iy = std::min<int64_t>(inset(sh, h), int64_t(sh - 1) << 15);
  // Steps rounded up and positions held at the far end, so that the first
  // and last pixels sample the two ends exactly.
  const int64_t uend = (int64_t(sw - 1) << 16) - ix, vend = (int64_t(sh - 1) << 16) - iy;
  const int64_t du = (uend - ix + w - 2) / (w - 1), dv = (vend - iy + h - 2) / (h - 1);
  int64_t u0 = ix, v = iy;
  int left = x, top = y, columns = w, rows = h;
  if (left < win.clipleft) {
    u0 = std::min(u0 + du * (win.clipleft - left), uend);
    columns -= win.clipleft - left;
    left = win.clipleft;
  }
  if (top < win.cliptop) {
    v = std::min(v + dv * (win.cliptop - top), vend);
    rows -= win.cliptop - top;
    top = win.cliptop;
  }
  columns = std::min(columns, win.clipright - left);
  rows = std::min(rows, win.clipbottom - top);
  const int bytes = win.storagedepth / 8;
  withputter([&](auto put) {
    for (int r = 0; r < rows; ++r, v = std::min(v + dv, vend)) {
      uint8_t *d = win.pixels + int64_t(win.pitch) * (top + r) + int64_t(left) * bytes;
      const uint8_t *sourcerow = s->data() + int64_t(rowbytes) * (v >> 16);
      int64_t u = u0;
      for (int i = 0; i < columns; ++i, u = std::min(u + du, uend), d += bytes)
        put(d, bilinear32(sourcerow + 4 * (u >> 16), int(u), int(v), rowbytes));
    }
  });
  if (owned) GFX_free(owned);
  return 1;
}

// ---- four-point draw --------------------------------------------------------------------------

namespace {

// Walks the rows of the four-point outline inside the current window's clip:
// for every row `span` gets the row, the first and last column (exclusive)
// and u, v at the first column with their steps (16.16). False when no row
// of the outline is inside.
template <typename Span>
bool quadrows(const int32_t *corners, const int32_t *points, const WINDOW &win, Span span) {
  int top = 0, bottom = 0;
  for (int i = 1; i < 4; ++i) {
    if (points[2 * i + 1] < points[2 * top + 1]) top = i;
    if (points[2 * i + 1] >= points[2 * bottom + 1]) bottom = i;
  }
  const int32_t first = std::max(points[2 * top + 1], win.cliptop);
  const int32_t last = std::min(points[2 * bottom + 1], win.clipbottom);
  if (first >= last || last <= 0) return false;
  // Which way round the outline runs, from the two edges leaving the top
  // point: the one with the smaller x per row is the left chain.
  const int next = (top + 1) & 3, prev = (top + 3) & 3;
  auto slope = [&](int to) {
    const int64_t dy = points[2 * to + 1] - points[2 * top + 1];
    const int64_t dx = points[2 * to] - points[2 * top];
    return dy ? double(dx) / double(dy) : (dx < 0 ? -1e18 : 1e18);
  };
  const int leftstep = slope(next) < slope(prev) ? 1 : 3;
  // Per-row tables of x and of u, v at both ends.
  const size_t rowsneeded = size_t(last);
  std::vector<int32_t> xl(rowsneeded, 1), xr(rowsneeded, 0), ul(rowsneeded), vl(rowsneeded), ur(rowsneeded),
      vr(rowsneeded);
  auto chain = [&](int step, std::vector<int32_t> &xs, std::vector<int32_t> &us, std::vector<int32_t> &vs, bool min) {
    for (int a = top; a != bottom;) {
      const int b = (a + step) & 3;
      const int32_t y0 = points[2 * a + 1], rows = points[2 * b + 1] - y0;
      if (rows > 0) {
        const int32_t xa = points[2 * a], xb = points[2 * b];
        (min ? buildedgemin : buildedgemax)(xs.data(), y0, rows, xa, xb);
        // An edge flatter than a pixel a row puts the span's end where the
        // edge leaves the row (its outermost pixel there): the texel at that
        // end is taken there too, a row's step along the edge. Taken where
        // the edge enters the row, the whole row between sampled the corner's
        // texel (a flat seam of a grid drawn in one colour).
        const bool atRowEnd = std::abs(int64_t(xb) - xa) > rows && (min ? xb < xa : xb > xa);
        for (int k = 0; k < 2; ++k) {
          const int32_t ta = corners[2 * a + k], tb = corners[2 * b + k];
          const int32_t shift = atRowEnd ? int32_t((int64_t(tb) - ta) / rows) : 0;
          buildfixededge((k ? vs : us).data(), y0, rows, ta + shift, tb + shift);
        }
      }
      a = b;
    }
  };
  chain(leftstep, xl, ul, vl, true);
  chain(4 - leftstep, xr, ur, vr, false);
  for (int32_t row = first; row < last; ++row) {
    int32_t x0 = xl[size_t(row)], x1 = xr[size_t(row)];
    if (x1 <= x0 || x1 <= win.clipleft || x0 >= win.clipright) continue;
    const int32_t width = x1 - x0;
    const int64_t du = (int64_t(ur[size_t(row)]) - ul[size_t(row)]) / width;
    const int64_t dv = (int64_t(vr[size_t(row)]) - vl[size_t(row)]) / width;
    int64_t u = ul[size_t(row)], v = vl[size_t(row)];
    if (x0 < win.clipleft) {
      u += du * (win.clipleft - x0);
      v += dv * (win.clipleft - x0);
      x0 = win.clipleft;
    }
    span(row, x0, std::min(x1, win.clipright), u, v, du, dv);
  }
  return true;
}

}  // namespace

int SHAPE_drawquad(const SHAPE *shape, const int32_t *corners, const int32_t *points) {
  if (!shape || !corners || !points || shape->width() <= 0 || shape->height() <= 0) return 0;
  const WINDOW &win = WINDOW_current;
  if (!win.pixels || win.storagedepth < 8) return 0;
  SHAPE *owned = nullptr;
  const SHAPE *s = shape;
  const bool eightbit = shape->type() == SHAPE_TYPE_8;
  if (!eightbit && shape->type() != SHAPE_TYPE_8888) s = as32(shape, owned);
  if (!s) return 0;
  uint32_t argb[256];
  const uint32_t *clut = eightbit ? getclutptr(s, argb) : nullptr;
  const int sw = s->width(), sh = s->height(), rowbytes = SHAPE_rowbytes(s);
  const int bytes = win.storagedepth / 8;
  const int64_t umax = int64_t(sw - 1) << 16, vmax = int64_t(sh - 1) << 16;
  bool drawn = false;
  withputter([&](auto put) {
    drawn = quadrows(corners, points, win, [&](int32_t row, int32_t x0, int32_t x1, int64_t u, int64_t v, int64_t du,
                                              int64_t dv) {
      uint8_t *d = win.pixels + int64_t(win.pitch) * row + int64_t(x0) * bytes;
      for (int32_t x = x0; x < x1; ++x, u += du, v += dv, d += bytes) {
        const int64_t cu = std::clamp<int64_t>(u, 0, umax), cv = std::clamp<int64_t>(v, 0, vmax);
        const uint8_t *texel = s->data() + int64_t(rowbytes) * (cv >> 16);
        // Bilinear samples need their right and lower neighbours inside.
        const int fx = (cu >> 16) < sw - 1 ? int(cu) : 0, fy = (cv >> 16) < sh - 1 ? int(cv) : 0;
        put(d, eightbit ? clut[texel[cu >> 16]] : bilinear32(texel + 4 * (cu >> 16), fx, fy, rowbytes));
      }
    });
  });
  if (owned) GFX_free(owned);
  return drawn ? 1 : 0;
}

int SHAPE_texturequad(const SHAPE *shape, const int32_t *points, const int32_t *texels, int) {
  if (!shape || !points || !texels || shape->width() <= 0 || shape->height() <= 0) return 0;
  const WINDOW &win = WINDOW_current;
  // An 8-bit texture into an 8-bit window keeps its colour indices (the
  // caller draws the window through the texture's own table); any other
  // pair is drawn in colour.
  if (shape->type() != SHAPE_TYPE_8 || win.storagedepth != 8) return SHAPE_drawquad(shape, texels, points);
  if (!win.pixels) return 0;
  const int64_t umax = int64_t(shape->width() - 1) << 16, vmax = int64_t(shape->height() - 1) << 16;
  const int rowbytes = SHAPE_rowbytes(shape);
  const bool drawn = quadrows(texels, points, win, [&](int32_t row, int32_t x0, int32_t x1, int64_t u, int64_t v,
                                                       int64_t du, int64_t dv) {
    uint8_t *d = win.pixels + int64_t(win.pitch) * row + x0;
    for (int32_t x = x0; x < x1; ++x, u += du, v += dv) {
      const int64_t cu = std::clamp<int64_t>(u, 0, umax), cv = std::clamp<int64_t>(v, 0, vmax);
      *d++ = shape->data()[int64_t(rowbytes) * (cv >> 16) + (cu >> 16)];
    }
  });
  return drawn ? 1 : 0;
}

int SHAPE_drawquadwhole(const SHAPE *shape, const int32_t *points) {
  if (!shape) return 0;
  const int32_t w = (shape->width() - 1) * 65536, h = (shape->height() - 1) * 65536;
  const int32_t corners[8] = {0, 0, w, 0, w, h, 0, h};
  return SHAPE_drawquad(shape, corners, points);
}

// ---- flips ------------------------------------------------------------------------------------

int SHAPE_horizflip(SHAPE *shape) {
  if (!shape) return 0;
  if (shape->type() & SHAPE_PACKED) {
    GFX_REPORT("\\cora\\cmn\\hflip", "SHAPE_horizflip - CAN NOT FLIP PACKED SHAPES. PACKTYPE %02x\n", shape->type());
    return 0;
  }
  const int bits = SHAPE_typedepth(shape->type());
  if (bits < 8) {
    GFX_REPORT("\\cora\\cmn\\hflip", "SHAPE_horizflip - CAN NOT FLIP %d BIT SHAPES.\n", bits);
    return 0;
  }
  const int bytes = ((bits + 1) & ~1) / 8, w = shape->width(), rowbytes = SHAPE_rowbytes(shape);
  for (int y = 0; y < shape->height(); ++y) {
    uint8_t *row = shape->data() + int64_t(rowbytes) * y;
    for (int a = 0, b = w - 1; a < b; ++a, --b) std::swap_ranges(row + a * bytes, row + (a + 1) * bytes, row + b * bytes);
  }
  shape->setanchorx(w - shape->anchorx());
  return 1;
}

int SHAPE_vertflip(SHAPE *shape) {
  if (!shape) return 0;
  if (shape->type() & SHAPE_PACKED) {
    GFX_REPORT("\\cora\\cmn\\vflip", "SHAPE_vertflip - CAN NOT FLIP PACKED SHAPES. PACKTYPE %02x\n", shape->type());
    return 0;
  }
  const int h = shape->height(), rowbytes = SHAPE_rowbytes(shape);
  // The row buffer holds one real row, however wide.
  std::vector<uint8_t> buffer(size_t(std::max(rowbytes, 0)));
  for (int a = 0, b = h - 1; a < b; ++a, --b) {
    uint8_t *ra = shape->data() + int64_t(rowbytes) * a, *rb = shape->data() + int64_t(rowbytes) * b;
    fastmemcpy(buffer.data(), ra, buffer.size());
    fastmemcpy(ra, rb, buffer.size());
    fastmemcpy(rb, buffer.data(), buffer.size());
  }
  shape->setanchory(h - shape->anchory());
  return 1;
}

// ---- small services -------------------------------------------------------------------------

int32_t fixdiv(int32_t a, int32_t b) { return b ? int32_t((int64_t(a) << 16) / b) : 0; }
int32_t fixdiv16(int32_t a, int32_t b) { return fixdiv(a, b); }

void BIG_findchunks(const void *table, size_t length, const uint32_t *ids, const uint8_t **results) {
  if (!ids || !results) return;
  for (; *ids; ++ids, ++results) *results = findchunk(table, length, *ids);
}

int MEM_checkptr(const void *address, size_t size, int writable) {
  if (size == 0) return 1;  // nothing to read or write
  if (!address) return 0;
  const uintptr_t start = reinterpret_cast<uintptr_t>(address);
  if (size > UINTPTR_MAX - start) return 0;
  uintptr_t covered = start;  // the range up to here is mapped as asked
  const uintptr_t end = start + size;
  FILE *maps = std::fopen("/proc/self/maps", "r");
  if (!maps) return 0;
  char line[512];
  bool linestart = true;
  while (covered < end && std::fgets(line, sizeof line, maps)) {
    // Only the start of a line holds the range; long paths run on.
    const bool start = linestart;
    linestart = std::strchr(line, '\n') != nullptr;
    if (!start) continue;
    unsigned long lo = 0, hi = 0;
    char perms[5] = {};
    if (std::sscanf(line, "%lx-%lx %4s", &lo, &hi, perms) != 3) continue;
    // Mappings come in address order: a gap before `covered` ends the check.
    if (lo > covered) break;
    if (hi <= covered) continue;
    if (perms[0] != 'r' || (writable && perms[1] != 'w')) break;
    covered = hi;
  }
  std::fclose(maps);
  return covered >= end ? 1 : 0;
}
