// Shape mover, blits, fills, lines and colours on the current window.
#include "gfx/cora/blit.h"
#include "gfx/cora/pixel_io.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gfx/cora/display.h"
#include "gfx/cora/gfx_report.h"
#include "gfx/cora/palette.h"
#include "gfx/drovak/drovak.h"
#include "gfx/raster/flatpoly.h"
#include "gfx/raster/span.h"
#include "sys/cora/cora_proc.h"

int GRAPH_procset = -1;
uint32_t GRAPH_fillvalue = 0;
GRAPH_flatpolyfn GRAPH_flatpoly = flatpoly;
GFX_rendererprims GFX_renderer = {};

namespace {

using gfxpix::rd16;
using gfxpix::rd32;
using gfxpix::wr16;
using gfxpix::wr32;
inline uint32_t rotr(uint32_t v, unsigned bytes) {
  unsigned s = (bytes & 3) * 8;
  return s ? (v >> s) | (v << (32 - s)) : v;
}

// The table of 16-bit colours (alpha in the top byte) of the 8-bit shape
// being drawn onto a 16-bit window.
uint32_t clut16a[256];

// ---- processor-specific pieces ---------------------------------------------------

// Copies n bytes (n <= 16) in the largest pieces first.
inline void copytail(uint8_t *&d, const uint8_t *&s, size_t &n) {
  for (size_t piece : {size_t(8), size_t(4), size_t(2), size_t(1)}) {
    while (n >= piece) {
      std::memcpy(d, s, piece);
      d += piece;
      s += piece;
      n -= piece;
    }
  }
}

// Writes `piece` bytes of the pattern as it continues at this position.
inline void fillpiece(uint8_t *d, uint32_t pattern, size_t piece) {
  uint32_t p[4] = {pattern, pattern, pattern, pattern};
  std::memcpy(d, p, piece);
}

// The shared shape of the fills: align the destination, then blocks, then a
// tail. The pattern is rotated as bytes are written so that byte i of the
// area always holds byte (i mod 4) of the pattern.
void memfillblocks(void *destination, uint32_t pattern, size_t bytes, size_t align, bool nontemporal) {
  auto *d = static_cast<uint8_t *>(destination);
  size_t n = bytes;
  for (size_t piece = 1; piece < align && n; piece <<= 1) {
    if ((reinterpret_cast<uintptr_t>(d) & piece) && n >= piece) {
      fillpiece(d, pattern, piece);
      d += piece;
      n -= piece;
      pattern = rotr(pattern, unsigned(piece));
    }
  }
#if defined(__SSE2__)
  if (nontemporal && n >= 32 && (reinterpret_cast<uintptr_t>(d) & 31) == 0) {
    __m128i v = _mm_set1_epi32(int(pattern));
    while (n >= 32) {
      _mm_stream_si128(reinterpret_cast<__m128i *>(d), v);
      _mm_stream_si128(reinterpret_cast<__m128i *>(d + 16), v);
      d += 32;
      n -= 32;
    }
    _mm_sfence();
  }
#else
  (void)nontemporal;
#endif
  if ((pattern & 0xFF) * 0x01010101u == pattern) {
    std::memset(d, int(pattern & 0xFF), n);  // one byte repeated
    return;
  }
  uint64_t p64 = uint64_t(pattern) | uint64_t(pattern) << 32;
  if (n >= 64) {
    // Lay down 64 bytes, then keep doubling the filled run by copying it:
    // its length stays a multiple of four, so the pattern carries on.
    for (int i = 0; i < 8; ++i) std::memcpy(d + 8 * i, &p64, 8);
    size_t filled = 64, whole = n & ~size_t(63);
    while (filled < whole) {
      size_t chunk = std::min(filled, whole - filled);
      std::memcpy(d + filled, d, chunk);
      filled += chunk;
    }
    d += whole;
    n -= whole;
  }
  while (n >= 8) {
    std::memcpy(d, &p64, 8);
    d += 8;
    n -= 8;
  }
  for (size_t piece : {size_t(4), size_t(2), size_t(1)}) {
    if (n >= piece) {
      fillpiece(d, pattern, piece);
      d += piece;
      n -= piece;
      pattern = rotr(pattern, unsigned(piece));
    }
  }
}

void copyblocks(void *destination, const void *source, size_t bytes, size_t block) {
  auto *d = static_cast<uint8_t *>(destination);
  auto *s = static_cast<const uint8_t *>(source);
  size_t n = bytes;
  if (n >= 4 && (reinterpret_cast<uintptr_t>(d) & 1)) {
    *d++ = *s++;
    --n;
  }
  if (n >= 4 && (reinterpret_cast<uintptr_t>(d) & 2)) {
    std::memcpy(d, s, 2);
    d += 2;
    s += 2;
    n -= 2;
  }
  // The whole blocks in one run: the C library moves them with the widest
  // instructions the machine has.
  size_t whole = n - n % block;
  std::memcpy(d, s, whole);
  d += whole;
  s += whole;
  n -= whole;
  copytail(d, s, n);
}

// ---- row routines ------------------------------------------------------------------


// Masked draw: transparent pixels are never written.
GFX_ROW(mask8) {
  GFX_ROWARGS;
  for (int i = 0; i < n; ++i)
    if (s[i] != 255) d[i] = s[i];
}
GFX_ROW(mask16) {
  GFX_ROWARGS;
  for (int i = 0; i < n; ++i) {
    uint16_t p = rd16(s + 2 * i);
    if (p) wr16(d + 2 * i, p);
  }
}
GFX_ROW(mask24) {
  GFX_ROWARGS;
  for (int i = 0; i < n; ++i)
    if (s[3 * i] | s[3 * i + 1] | s[3 * i + 2]) std::memcpy(d + 3 * i, s + 3 * i, 3);
}
GFX_ROW(mask32) {
  GFX_ROWARGS;
  for (int i = 0; i < n; ++i) {
    uint32_t p = rd32(s + 4 * i);
    if (p > 0x00FFFFFF) wr32(d + 4 * i, p);
  }
}
GFX_ROW(mask8to16) {
  GFX_ROWARGS;
  for (int i = 0; i < n; ++i)
    if (s[i] != 255) wr16(d + 2 * i, uint16_t(clut16a[s[i]]));
}

// Opaque copies, one set per processor set.
template <void (*COPY)(void *, const void *, size_t), int B>
void copyrow(void *d, const void *s, int n) {
  COPY(d, s, size_t(n) * B);
}
// Fills: the source is ignored.
template <void (*FILL)(void *, uint32_t, size_t), int B>
void fillrow(void *d, const void *, int n) {
  FILL(d, GRAPH_fillvalue, size_t(n) * B);
}
void fill24(void *dv, const void *, int n) {
  auto *d = static_cast<uint8_t *>(dv);
  for (int i = 0; i < n; ++i, d += 3) {
    d[0] = uint8_t(GRAPH_fillvalue);
    d[1] = uint8_t(GRAPH_fillvalue >> 8);
    d[2] = uint8_t(GRAPH_fillvalue >> 16);
  }
}
// Grab: the arguments are the same as for a draw, the bytes go the other way.
template <int B>
void grabrow(void *window, const void *shaperow, int n) {
  std::memcpy(const_cast<void *>(shaperow), window, size_t(n) * B);
}

// Blends of a premultiplied ARGB source row.
inline uint32_t blendchannels(uint32_t src, uint32_t dst, uint32_t a) {
  uint32_t out = 0;
  for (int sh = 0; sh <= 16; sh += 8) {
    uint32_t c = ((src >> sh) & 0xFF) + ((((dst >> sh) & 0xFF) * (255 - a)) >> 8);
    out |= (c & 0xFF) << sh;
  }
  return out;
}
GFX_ROW(blend32) {
  GFX_ROWARGS;
  for (int i = 0; i < n; ++i) {
    uint32_t src = rd32(s + 4 * i);
    uint32_t a = src >> 24;
    if (!a) continue;
    uint32_t dst = rd32(d + 4 * i);
    uint32_t t = dst >> 24;
    if (!t) {
      wr32(d + 4 * i, src);
      continue;
    }
    uint32_t alpha = 255 - (((255 - t) * (255 - a)) >> 8);
    wr32(d + 4 * i, alpha << 24 | blendchannels(src, dst, a));
  }
}
GFX_ROW(blend24) {
  GFX_ROWARGS;
  for (int i = 0; i < n; ++i) {
    uint32_t src = rd32(s + 4 * i);
    uint32_t a = src >> 24;
    if (!a) continue;
    uint8_t *p = d + 3 * i;
    uint32_t dst = p[0] | p[1] << 8 | p[2] << 16;
    uint32_t c = blendchannels(src, dst, a);
    p[0] = uint8_t(c);
    p[1] = uint8_t(c >> 8);
    p[2] = uint8_t(c >> 16);
  }
}
GFX_ROW(blend8) {
  GFX_ROWARGS;
  for (int i = 0; i < n; ++i) {
    uint32_t src = rd32(s + 4 * i);
    uint32_t a = src >> 24;
    if (!a) continue;
    uint32_t under = GRAPH_palette[d[i]];
    uint32_t result = (under >> 24) ? blendchannels(src, under, a) : under;
    d[i] = uint8_t(argbto8(result));
  }
}
// The 16-bit rows go through rd16/wr16 like every other row routine: a
// window made over a shape may start at any byte.
#if defined(__SSE2__)
// Eight pixels of SPAN_blend565 at once, with the same integer steps: the
// 5-6-5 fields widened by shifting, (field x (255 - alpha)) >> 8 added to
// the colour, the sum's top bits packed back; alpha under 16 keeps the
// pixel, from 252 the colour replaces it.
inline void blend565x8(uint8_t *d, const uint8_t *s) {
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 16));
  const __m128i a = _mm_packs_epi32(_mm_srli_epi32(lo, 24), _mm_srli_epi32(hi, 24));
  const int keep = _mm_movemask_epi8(_mm_cmplt_epi16(a, _mm_set1_epi16(16)));
  if (keep == 0xFFFF) return;
  const __m128i byte = _mm_set1_epi32(0xFF);
  const __m128i r = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(lo, 16), byte), _mm_and_si128(_mm_srli_epi32(hi, 16), byte));
  const __m128i g = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(lo, 8), byte), _mm_and_si128(_mm_srli_epi32(hi, 8), byte));
  const __m128i b = _mm_packs_epi32(_mm_and_si128(lo, byte), _mm_and_si128(hi, byte));
  const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d));
  const __m128i k = _mm_sub_epi16(_mm_set1_epi16(255), a);
  const __m128i m5 = _mm_set1_epi16(31), m6 = _mm_set1_epi16(63);
  const __m128i pr = _mm_slli_epi16(_mm_srli_epi16(p, 11), 3);
  const __m128i pg = _mm_slli_epi16(_mm_and_si128(_mm_srli_epi16(p, 5), m6), 2);
  const __m128i pb = _mm_slli_epi16(_mm_and_si128(p, m5), 3);
  const __m128i br = _mm_add_epi16(r, _mm_srli_epi16(_mm_mullo_epi16(pr, k), 8));
  const __m128i bg = _mm_add_epi16(g, _mm_srli_epi16(_mm_mullo_epi16(pg, k), 8));
  const __m128i bb = _mm_add_epi16(b, _mm_srli_epi16(_mm_mullo_epi16(pb, k), 8));
  auto pack = [&](__m128i cr, __m128i cg, __m128i cb) {
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_and_si128(_mm_srli_epi16(cr, 3), m5), 11),
                                     _mm_slli_epi16(_mm_and_si128(_mm_srli_epi16(cg, 2), m6), 5)),
                        _mm_and_si128(_mm_srli_epi16(cb, 3), m5));
  };
  const __m128i opaque = _mm_cmpgt_epi16(a, _mm_set1_epi16(251));
  __m128i out = _mm_or_si128(_mm_and_si128(opaque, pack(r, g, b)), _mm_andnot_si128(opaque, pack(br, bg, bb)));
  const __m128i kept = _mm_cmplt_epi16(a, _mm_set1_epi16(16));
  out = _mm_or_si128(_mm_and_si128(kept, p), _mm_andnot_si128(kept, out));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(d), out);
}
#endif
GFX_ROW(blend565row) {
  GFX_ROWARGS;
  int i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= n; i += 8) blend565x8(d + 2 * i, s + 4 * i);
#endif
  for (; i < n; ++i) {
    uint16_t v = rd16(d + 2 * i);
    SPAN_blend565(v, rd32(s + 4 * i));
    wr16(d + 2 * i, v);
  }
}
GFX_ROW(blend555row) {
  GFX_ROWARGS;
  for (int i = 0; i < n; ++i) {
    uint16_t v = rd16(d + 2 * i);
    blend555(&v, rd32(s + 4 * i));
    wr16(d + 2 * i, v);
  }
}
GFX_ROW(blend8to16) {
  GFX_ROWARGS;
  for (int i = 0; i < n; ++i) {
    uint16_t v = rd16(d + 2 * i);
    blend565p(&v, clut16a[s[i]]);
    wr16(d + 2 * i, v);
  }
}
#undef GFX_ROW
#undef GFX_ROWARGS

constexpr GFX_rowtable kMaskTable = {mask8, mask16, mask16, mask24, mask32, nullptr, 0, 0, GFX_ROW_MASK};
constexpr GFX_rowtable kBlendTable = {blend8,  blend555row, blend565row, blend24, blend32,
                                      nullptr, 3,           125,         GFX_ROW_BLEND};
constexpr GFX_rowtable kGrabTable = {grabrow<1>, grabrow<2>, grabrow<2>, grabrow<3>, grabrow<4>,
                                     nullptr,    0,          0,          GFX_ROW_GRAB};

template <void (*COPY)(void *, const void *, size_t)>
constexpr GFX_rowtable copytable() {
  return {copyrow<COPY, 1>, copyrow<COPY, 2>, copyrow<COPY, 2>, copyrow<COPY, 3>, copyrow<COPY, 4>,
          nullptr,          2,                0,                GFX_ROW_COPY};
}
template <void (*FILL)(void *, uint32_t, size_t)>
constexpr GFX_rowtable filltable() {
  return {fillrow<FILL, 1>, fillrow<FILL, 2>, fillrow<FILL, 2>, fill24, fillrow<FILL, 4>,
          nullptr,          0,                0,                GFX_ROW_FILL};
}
// Index 0 integer, 1 FPU doubles, 2 FPU integers, 3 MMX, 4 SSE.
const GFX_rowtable kCopyTables[5] = {copytable<memcopyint>(), copytable<memcopyfld>(), copytable<memcopyfild>(),
                                     copytable<memcopymmx>(), copytable<memcopysse>()};
const GFX_rowtable kFillTables[5] = {filltable<memfillint>(), filltable<memfillint>(), filltable<memfillint>(),
                                     filltable<memfillmmx>(), filltable<memfillsse>()};

// No MMX state exists in portable code; the name marks where the original
// left MMX mode after a copy or fill of set 3.
inline void emms() {}

// ---- sub-byte windows -----------------------------------------------------------------

inline uint32_t getsub(const uint8_t *row, int i, int bits) {
  if (bits == 4) return (i & 1) ? (row[i >> 1] >> 4) : (row[i >> 1] & 15);
  return (row[i >> 3] >> (7 - (i & 7))) & 1;
}
inline void putsub(uint8_t *row, int i, int bits, uint32_t v) {
  if (bits == 4) {
    uint8_t &b = row[i >> 1];
    b = (i & 1) ? uint8_t((b & 0x0F) | ((v & 15) << 4)) : uint8_t((b & 0xF0) | (v & 15));
    return;
  }
  uint8_t &b = row[i >> 3];
  uint8_t m = uint8_t(0x80 >> (i & 7));
  b = (v & 1) ? uint8_t(b | m) : uint8_t(b & ~m);
}

bool isrenderertarget(const WINDOW &w) {
  return w.drovakid != WINDOW_MEMORY && w.drovakid != WINDOW_NOLOCK && !w.pixels;
}

int depthbytes(int bits) { return bits == 15 ? 2 : (bits + 7) / 8; }

// Whether pixel i of a row of `bits` per pixel is transparent by the shape's
// own rule: index 0 in 4 bits, 255 in 8, value 0 in 16, all-zero in 24 and
// alpha 0 in 32.
bool sourceclear(const uint8_t *row, int i, int bits) {
  switch (bits) {
    case 4: return getsub(row, i, 4) == 0;
    case 8: return row[i] == 255;
    case 15: case 16: return rd16(row + 2 * i) == 0;
    case 24: return (row[3 * i] | row[3 * i + 1] | row[3 * i + 2]) == 0;
    case 32: return row[4 * i + 3] == 0;
    default: return false;
  }
}

// A block of the mover's own, freed when the draw ends.
struct OwnedShape {
  SHAPE *p = nullptr;
  OwnedShape() = default;
  OwnedShape(const OwnedShape &) = delete;
  OwnedShape &operator=(const OwnedShape &) = delete;
  ~OwnedShape() {
    if (p) GFX_free(p);
  }
};

// The routine and converter the per-row conversion hands rows through.
GFX_rowroutine rowconverter_ = nullptr;
GFX_rowroutine rowtarget_ = nullptr;
std::vector<uint8_t> rowbuffer_;

}  // namespace

// ---- processor-specific copies and fills -------------------------------------------

void memcopyint(void *d, const void *s, size_t n) { copyblocks(d, s, n, 32); }
// Moves through 8-byte integer pieces: bit-exact, unlike the FPU original.
void memcopyfld(void *d, const void *s, size_t n) { copyblocks(d, s, n, 128); }
void memcopyfild(void *d, const void *s, size_t n) { copyblocks(d, s, n, 128); }
void memcopymmx(void *d, const void *s, size_t n) { copyblocks(d, s, n, 128); }

void memcopysse(void *destination, const void *source, size_t bytes) {
  auto *d = static_cast<uint8_t *>(destination);
  auto *s = static_cast<const uint8_t *>(source);
  size_t n = bytes;
  for (size_t piece = 1; piece < 32 && n; piece <<= 1) {
    if ((reinterpret_cast<uintptr_t>(d) & piece) && n >= piece) {
      std::memcpy(d, s, piece);
      d += piece;
      s += piece;
      n -= piece;
    }
  }
#if defined(__SSE2__)
  if (n >= 32 && (reinterpret_cast<uintptr_t>(d) & 31) == 0) {
    while (n >= 32) {
      __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
      __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 16));
      _mm_stream_si128(reinterpret_cast<__m128i *>(d), a);
      _mm_stream_si128(reinterpret_cast<__m128i *>(d + 16), b);
      d += 32;
      s += 32;
      n -= 32;
    }
    _mm_sfence();
  }
#endif
  while (n >= 32) {
    std::memcpy(d, s, 32);
    d += 32;
    s += 32;
    n -= 32;
  }
  copytail(d, s, n);
}

void memfillint(void *d, uint32_t pattern, size_t n) { memfillblocks(d, pattern, n, 4, false); }
void memfillmmx(void *d, uint32_t pattern, size_t n) { memfillblocks(d, pattern, n, 8, false); }
void memfillsse(void *d, uint32_t pattern, size_t n) { memfillblocks(d, pattern, n, 32, true); }

void fastmemcpy(void *d, const void *s, size_t n) {
  if (PROCINFO.sse)
    memcopysse(d, s, n);
  else if (PROCINFO.mmx) {
    memcopymmx(d, s, n);
    emms();
  } else if (PROCINFO.intel && PROCINFO.family5)
    memcopyfild(d, s, n);
  else
    memcopyint(d, s, n);
}

void MEM_fill32(void *address, uint32_t pattern, size_t bytes) {
  if (PROCINFO.sse)
    memfillsse(address, pattern, bytes);
  else if (PROCINFO.mmx)
    memfillmmx(address, pattern, bytes);
  else
    memfillint(address, pattern, bytes);
}

int GRAPH_chooseprocset() {
  if (GRAPH_procset < 0) GRAPH_procset = PROCINFO.sse ? 4 : PROCINFO.mmx ? 3 : 0;
  return GRAPH_procset;
}

// ---- the shape mover ----------------------------------------------------------------

void convertcopyrow(void *destination, const void *source, int count) {
  if (rowbuffer_.size() < size_t(count) * 4 + 16) rowbuffer_.resize(size_t(count) * 4 + 16);
  rowconverter_(rowbuffer_.data(), source, count);
  rowtarget_(destination, rowbuffer_.data(), count);
}

int movdfl(const SHAPE *shape, int x, int y, const GFX_rowtable *table) {
  if (!shape || !table) return 0;
  if (SHAPE_typedepth(shape->type()) == 0)
    GFX_REPORT("\\cora\\cmn\\movdfl", "movdfl - INVALID SHAPE TYPE ($%02x)\n", shape->type());
  const WINDOW &win = WINDOW_current;
  if (!win.pixels) return 0;  // an empty window or an unlocked renderer target

  const bool fill = table->kind == GFX_ROW_FILL;
  // Packed data are never pixels: every row routine, the override ones
  // included, works on the unpacked copy.
  const SHAPE_unpacked unpacked(fill ? nullptr : shape);
  if (!fill) shape = unpacked.get();
  if (!shape) return 0;
  const int target = table->type ? table->type : win.type;
  const SHAPE *src = shape;
  OwnedShape converted;
  GFX_rowroutine converter = nullptr;
  if (!fill && !table->override && shape->type() != target) {
    converter = SHAPE_rowconverter(shape, target, table->mode != 2);
    if (!converter) {
      converted.p = SHAPE_converttype(shape, target, table->mode == 1, table->mode != 2);
      if (!converted.p) return 0;
      src = converted.p;
    }
  }
  const bool temp = converted.p != nullptr;

  const int w = shape->width(), h = shape->height();
  const int x0 = std::max(x, win.clipleft), y0 = std::max(y, win.cliptop);
  const int x1 = std::min<int64_t>(int64_t(x) + w, win.clipright);
  const int y1 = std::min<int64_t>(int64_t(y) + h, win.clipbottom);
  const int cols = x1 - x0, rows = y1 - y0;
  if (cols <= 0 || rows <= 0) return 0;
  const int skipx = x0 - x, skipy = y0 - y;
  const int srcbits = SHAPE_typedepth(src->type()) == 15 ? 16 : SHAPE_typedepth(src->type());
  const int srcrow = fill ? 0 : SHAPE_rowbytes(src);
  const uint8_t *srcbase = fill ? nullptr : src->data() + size_t(srcrow) * skipy;

  // Windows narrower than a byte per pixel: pixel by pixel. A masked draw of
  // a converted source leaves the source's own transparent pixels as well as
  // those that come out as 0.
  if (win.storagedepth < 8) {
    const int bits = win.storagedepth;
    const bool ownmask = table->kind == GFX_ROW_MASK && (converter || temp);
    const int origbits = SHAPE_typedepth(shape->type());
    const int origrow = SHAPE_rowbytes(shape);
    if (converter && rowbuffer_.size() < size_t(w) + 16) rowbuffer_.resize(size_t(w) + 16);
    for (int r = 0; r < rows; ++r) {
      uint8_t *drow = win.pixels + int64_t(win.pitch) * (y0 + r);
      const uint8_t *srow = fill ? nullptr : srcbase + size_t(srcrow) * r;
      if (converter && srow) {
        converter(rowbuffer_.data(), srow, w);  // into the window's type first
        srow = rowbuffer_.data();
      }
      for (int c = 0; c < cols; ++c) {
        switch (table->kind) {
          case GFX_ROW_FILL: putsub(drow, x0 + c, bits, GRAPH_fillvalue); break;
          case GFX_ROW_COPY: putsub(drow, x0 + c, bits, getsub(srow, skipx + c, bits)); break;
          case GFX_ROW_MASK: {
            uint32_t v = getsub(srow, skipx + c, bits);
            if (ownmask && sourceclear(shape->data() + size_t(origrow) * (skipy + r), skipx + c, origbits)) break;
            if (v || bits == 1) putsub(drow, x0 + c, bits, v);
            break;
          }
          case GFX_ROW_GRAB:
            putsub(const_cast<uint8_t *>(srow), skipx + c, bits, getsub(drow, x0 + c, bits));
            break;
          case GFX_ROW_BLEND: break;  // no blend onto sub-byte windows
        }
      }
    }
    return 0;
  }

  GFX_rowroutine routine = table->override;
  if (!routine) {
    switch (win.depth) {
      case 8: routine = table->r8; break;
      case 15: routine = table->r15; break;
      case 16: routine = table->r16; break;
      case 24: routine = table->r24; break;
      default: routine = win.depth > 16 ? table->r32 : table->r8; break;
    }
  }
  uint8_t *dst = win.pixels + int64_t(win.pitch) * y0 + ((int64_t(x0) * win.storagedepth) >> 3);
  const int dstbytes = win.storagedepth / 8;

  // A masked draw whose source was converted: the source's own transparent
  // pixels must stay unwritten even where the conversion gives them a
  // colour (an alpha-0 ARGB pixel onto 24 bits, a 16-bit 0 or a 4-bit 0 onto
  // palette indices). Each row is converted into the row buffer, the source's
  // transparent pixels are set to the window's transparent value, and the
  // masked row routine takes it from there.
  const bool keepmask = table->kind == GFX_ROW_MASK && (converter || temp);
  if (converter || keepmask) {
    const int tbits = SHAPE_typedepth(target) == 15 ? 16 : SHAPE_typedepth(target);
    const int tbytes = std::max(1, tbits / 8);
    const int origbits = SHAPE_typedepth(shape->type());
    const int origrow = SHAPE_rowbytes(shape);
    const bool subbyte = origbits < 8;
    const bool direct = converter && table->mode == 2 && !subbyte && !keepmask;
    if (rowbuffer_.size() < size_t(w) * tbytes + 16) rowbuffer_.resize(size_t(w) * tbytes + 16);
    uint8_t *buf = rowbuffer_.data();
    for (int r = 0; r < rows; ++r) {
      const uint8_t *srow = srcbase + size_t(srcrow) * r;  // converted (temp) or original row
      uint8_t *drow = dst + int64_t(win.pitch) * r;
      if (direct) {
        converter(drow, srow + ((int64_t(skipx) * srcbits) >> 3), cols);
        continue;
      }
      if (!keepmask && !subbyte) {
        rowconverter_ = converter;
        rowtarget_ = routine;
        convertcopyrow(drow, srow + ((int64_t(skipx) * srcbits) >> 3), cols);
        continue;
      }
      // The whole row into the buffer, so that sub-byte offsets stay right.
      if (converter)
        converter(buf, srow, w);
      else
        std::memcpy(buf, srow, size_t(srcrow));
      if (keepmask) {
        const uint8_t *orow = shape->data() + size_t(origrow) * (skipy + r);
        const int key = tbits == 8 ? 255 : 0;
        for (int i = 0; i < w; ++i)
          if (sourceclear(orow, i, origbits)) std::memset(buf + size_t(i) * tbytes, key, size_t(tbytes));
      }
      routine(drow, buf + size_t(skipx) * tbytes, cols);
    }
    return 0;
  }

  const size_t srcskip = size_t((int64_t(skipx) * srcbits) >> 3);
  const bool contiguous = fill ? (cols == win.width && int64_t(cols) * dstbytes == win.pitch)
                               : (cols == w && srcrow == win.pitch && int64_t(cols) * dstbytes == win.pitch &&
                                  srcbits == win.storagedepth);
  if (contiguous) {
    routine(dst, fill ? nullptr : srcbase + srcskip, cols * rows);
  } else {
    for (int r = 0; r < rows; ++r)
      routine(dst + int64_t(win.pitch) * r, fill ? nullptr : srcbase + size_t(srcrow) * r + srcskip, cols);
  }
  return 0;
}

// ---- renderer path helpers -------------------------------------------------------------

namespace {
bool rendererpath() { return isrenderertarget(WINDOW_current) && DROVAK_loaded(); }

intptr_t getstate(int s) { return DROVAK.getstate ? DROVAK.getstate(s) : 0; }
void setstate(int s, intptr_t v) {
  if (DROVAK.setstate) DROVAK.setstate(s, v);
}
void settexture(intptr_t t) {
  if (DROVAK.settexture) DROVAK.settexture(uint32_t(t));
}

// A shape through the staging texture, unfiltered so each pixel lands where
// and as it would in memory; the renderer's states are put back after.
int texdraw(const SHAPE *shape, int x, int y, int blend) {
  if (!GFX_renderer.texchopdraw) return 0;
  intptr_t s10 = getstate(DROVAK_STATE_BLEND), s1 = getstate(DROVAK_STATE_TEXTURE),
           s2 = getstate(DROVAK_STATE_FILTER);
  setstate(DROVAK_STATE_BLEND, blend);
  setstate(DROVAK_STATE_FILTER, 0);
  GFX_renderer.texchopdraw(shape, x, y, shape->width(), shape->height());
  setstate(DROVAK_STATE_FILTER, s2);
  setstate(DROVAK_STATE_BLEND, s10);
  settexture(s1);
  return 1;
}

// Index of the palette entry that a masked draw treats as transparent.
int transparentindex(const SHAPE *shape) { return SHAPE_typedepth(shape->type()) == 4 ? 0 : 255; }

// A draw into a memory window through a row table; 8-bit shapes onto 16-bit
// windows take the table's routine of their 16-bit colours instead.
void drawtable(const SHAPE *shape, int x, int y, GFX_rowtable table, GFX_rowroutine from8to16) {
  if (SHAPE_typedepth(shape->type()) == 8 && WINDOW_current.depth == 16) {
    getclut16aptr(shape, clut16a);
    table.override = from8to16;
    table.type = SHAPE_TYPE_8;
  }
  movdfl(shape, x, y, &table);
}

// The masked draw into memory windows.
void drawmasked(const SHAPE *shape, int x, int y) { drawtable(shape, x, y, kMaskTable, mask8to16); }

// A masked draw for a renderer window, as the ARGB shape the staging
// texture takes: the shape is drawn as memory draws it onto the display's
// type twice, over two backgrounds; where the two differ the source was
// transparent (alpha 0), elsewhere the drawn pixel is opaque. So every
// source type keeps exactly the transparency and colours it has in memory.
SHAPE *stagemasked(const SHAPE *shape) {
  const WINDOW display = WINDOW_current;
  const int w = shape->width(), h = shape->height();
  const int displaydepth = display.depth == 15 ? 1555 : display.type == SHAPE_TYPE_4444 ? 4444 : display.depth;
  if (w <= 0 || h <= 0 || display.storagedepth < 8) return nullptr;
  WINDOW *under[2] = {WINDOW_trycreate(w, h, displaydepth, 0), WINDOW_trycreate(w, h, displaydepth, 0)};
  SHAPE *staged = under[0] && under[1] ? SHAPE_create(w, h, 32, 0) : nullptr;
  if (staged) {
    for (int i = 0; i < 2; ++i) {
      std::memset(under[i]->pixels, i ? 0xFF : 0, size_t(under[i]->pitch) * h);
      WINDOW_current = *under[i];
      drawmasked(shape, 0, 0);
    }
    const int bytes = under[0]->storagedepth / 8;
    for (int row = 0; row < h; ++row) {
      const uint8_t *a = under[0]->pixels + int64_t(under[0]->pitch) * row;
      const uint8_t *b = under[1]->pixels + int64_t(under[1]->pitch) * row;
      uint8_t *out = staged->data() + size_t(w) * 4 * row;
      for (int i = 0; i < w; ++i, a += bytes, b += bytes) {
        uint32_t pixel = 0;
        std::memcpy(&pixel, a, size_t(bytes));
        wr32(out + 4 * i, std::memcmp(a, b, size_t(bytes)) ? 0u : 0xFF000000u | GRAPH_pixeltorgb(pixel));
      }
    }
  }
  WINDOW_current = display;
  for (WINDOW *u : under) WINDOW_destroy(u);
  return staged;
}

// A blend for a renderer window, as the ARGB shape the staging texture
// takes. The 2-D blend takes colours as premultiplied, leaves a pixel alone
// under alpha 16 and replaces it from 252; the renderer multiplies by alpha
// itself. So the ends are kept and the colours between are divided by their
// alpha.
SHAPE *stageblend(const SHAPE *shape) {
  SHAPE *staged = SHAPE_converttype(shape, SHAPE_TYPE_8888, 0, 1);
  if (!staged) return nullptr;
  // Palette colours blend onto 16 bits at 5-6-5 precision.
  const bool palette = SHAPE_typedepth(shape->type()) <= 8 && WINDOW_current.depth == 16;
  uint8_t *p = staged->data();
  for (int64_t i = 0, n = int64_t(staged->width()) * staged->height(); i < n; ++i, p += 4) {
    if (palette) {
      p[0] &= 0xF8;
      p[1] &= 0xFC;
      p[2] &= 0xF8;
    }
    const uint32_t a = p[3];
    if (a < 16) {
      p[3] = 0;
    } else if (a >= 252) {
      p[3] = 255;
    } else {
      for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::min<uint32_t>(255, (p[k] * 255u + a / 2) / a));
    }
  }
  return staged;
}

// Draws a staged copy through the staging texture and lets it go.
int texdrawstaged(SHAPE *staged, int x, int y, int blend) {
  if (!staged) return 0;
  texdraw(staged, x, y, blend);
  GFX_free(staged);
  return 1;
}
}  // namespace

// ---- shape draws ------------------------------------------------------------------------

int SHAPE_draw(const SHAPE *shape, int x, int y) {
  if (!shape) return 0;
  int key = transparentindex(shape);
  uint32_t saved = GRAPH_palette[key];
  GRAPH_palette[key] = 0;
  if (isrenderertarget(WINDOW_current)) {
    if (rendererpath()) texdrawstaged(stagemasked(shape), x, y, DROVAK_BLEND_ALPHA);
  } else {
    drawmasked(shape, x, y);
  }
  GRAPH_palette[key] = saved;
  return 0;
}
int SHAPE_drawat(const SHAPE *s, int x, int y) { return SHAPE_draw(s, x, y); }
int SHAPE_drawcentered(const SHAPE *s, int x, int y) { return SHAPE_draw(s, x - s->anchorx(), y - s->anchory()); }
int SHAPE_drawcentered2(const SHAPE *s, int x, int y) { return SHAPE_drawcentered(s, x, y); }
int SHAPE_drawhome(const SHAPE *s) { return SHAPE_draw(s, s->homex(), s->homey()); }
int SHAPE_drawhome2(const SHAPE *s) { return SHAPE_drawhome(s); }

int SHAPE_blit(const SHAPE *shape, int x, int y) {
  if (!shape) return 0;
  if (isrenderertarget(WINDOW_current)) return rendererpath() ? texdraw(shape, x, y, DROVAK_BLEND_OPAQUE) : 0;
  int set = GRAPH_chooseprocset();
  movdfl(shape, x, y, &kCopyTables[set]);
  if (set == 3) emms();
  return 0;
}
int SHAPE_blitat(const SHAPE *s, int x, int y) { return SHAPE_blit(s, x, y); }
int SHAPE_blitcentered(const SHAPE *s, int x, int y) { return SHAPE_blit(s, x - s->anchorx(), y - s->anchory()); }
int SHAPE_blitcentered2(const SHAPE *s, int x, int y) { return SHAPE_blitcentered(s, x, y); }
int SHAPE_blithome(const SHAPE *s) { return SHAPE_blit(s, s->homex(), s->homey()); }
int SHAPE_blithome2(const SHAPE *s) { return SHAPE_blithome(s); }

int SHAPE_blend(const SHAPE *shape, int x, int y) {
  if (!shape) return 0;
  if (isrenderertarget(WINDOW_current))
    return rendererpath() ? texdrawstaged(stageblend(shape), x, y, DROVAK_BLEND_ALPHA) : 0;
  drawtable(shape, x, y, kBlendTable, blend8to16);
  return 0;
}
int SHAPE_blendcentered(const SHAPE *s, int x, int y) { return SHAPE_blend(s, x - s->anchorx(), y - s->anchory()); }
int SHAPE_blendhome(const SHAPE *s) { return SHAPE_blend(s, s->homex(), s->homey()); }

namespace {
// Grabs from an unlocked renderer window: the rows the lock really has,
// converted to the shape's own type.
int grabrenderer(SHAPE *shape, int x, int y) {
  if (!rendererpath() || !DROVAK.lockwindow || (shape->type() & SHAPE_PACKED) || x < 0 || y < 0) return 0;
  DROVAK_lock *lock = DROVAK.lockwindow();
  if (!lock) return 0;
  struct Unlock {
    DROVAK_lock *lock;
    ~Unlock() {
      if (DROVAK.unlockwindow) DROVAK.unlockwindow(lock);
    }
  } unlock{lock};
  const int rows = std::min(shape->height(), lock->height - y), cols = std::min(shape->width(), lock->width - x);
  const int displaytype = WINDOW_typeofformat(uint32_t(lock->format));
  const int displaybits = SHAPE_typedepth(displaytype);
  if (rows <= 0 || cols <= 0 || displaybits < 8) return 0;
  const uint8_t *first = static_cast<const uint8_t *>(lock->pixels) + int64_t(lock->pitch) * y +
                         int64_t(x) * depthbytes(displaybits);
  const size_t srcrow = size_t(cols) * depthbytes(displaybits);
  const int shaperow = SHAPE_rowbytes(shape);
  if (displaytype == (shape->type() & 0x7F)) {
    for (int i = 0; i < rows; ++i) std::memcpy(shape->data() + size_t(shaperow) * i, first + int64_t(lock->pitch) * i, srcrow);
    return 0;
  }
  // Another type: the rectangle as a shape of the display's type, converted
  // whole (some types take more than one step).
  OwnedShape grabbed, converted;
  grabbed.p = SHAPE_create(cols, rows, displaybits == 15 ? 1555 : displaybits == 16 ? 565 : displaybits, 0);
  if (!grabbed.p) return 0;
  grabbed.p->settype(uint8_t(displaytype));
  for (int i = 0; i < rows; ++i) std::memcpy(grabbed.p->data() + srcrow * i, first + int64_t(lock->pitch) * i, srcrow);
  converted.p = SHAPE_converttype(grabbed.p, shape->type(), 0, 0);
  if (!converted.p) return 0;
  const size_t outrow = size_t(SHAPE_rowbytes(converted.p));
  for (int i = 0; i < rows; ++i)
    std::memcpy(shape->data() + size_t(shaperow) * i, converted.p->data() + outrow * i, std::min(outrow, size_t(shaperow)));
  return 0;
}
}  // namespace

int SHAPE_grab(SHAPE *shape, int x, int y) {
  if (!shape) return 0;
  if (isrenderertarget(WINDOW_current)) return grabrenderer(shape, x, y);
  movdfl(shape, x, y, &kGrabTable);
  shape->sethomex(x);
  shape->sethomey(y);
  return 0;
}
int SHAPE_grabat(SHAPE *s, int x, int y) { return SHAPE_grab(s, x, y); }
int SHAPE_grabcentered(SHAPE *s, int x, int y) { return SHAPE_grab(s, x - s->anchorx(), y - s->anchory()); }
int SHAPE_grabcentered2(SHAPE *s, int x, int y) { return SHAPE_grabcentered(s, x, y); }
int SHAPE_grabhome(SHAPE *s) { return SHAPE_grab(s, s->homex(), s->homey()); }
int SHAPE_grabhome2(SHAPE *s) { return SHAPE_grabhome(s); }

// ---- fills, lines and boxes -------------------------------------------------------------

void GRAPH_fillrect(int x, int y, int width, int height, uint32_t colour) {
  const WINDOW &win = WINDOW_current;
  if (width <= 0 || height <= 0) return;
  switch (win.depth) {
    case 4: GRAPH_fillvalue = (colour & 15) * 17; break;
    case 8: GRAPH_fillvalue = (colour & 0xFF) * 0x01010101u; break;
    case 15: case 16: GRAPH_fillvalue = (colour & 0xFFFF) * 0x00010001u; break;
    default: GRAPH_fillvalue = colour; break;
  }
  int set = GRAPH_chooseprocset();
  // The mover clips the header's rectangle; clipping here first keeps sizes
  // beyond the header's 16-bit fields right and gives the same pixels.
  int64_t l = std::max<int64_t>(x, win.clipleft), t = std::max<int64_t>(y, win.cliptop);
  int64_t r = std::min<int64_t>(int64_t(x) + width, win.clipright);
  int64_t b = std::min<int64_t>(int64_t(y) + height, win.clipbottom);
  if (r <= l || b <= t) return;
  SHAPE header{};
  header.settype(win.type);
  header.setwidth(int(r - l));
  header.setheight(int(b - t));
  x = int(l);
  y = int(t);
  movdfl(&header, x, y, &kFillTables[set]);
  if (set == 3) emms();
}

int cliplineint(int *px0, int *py0, int *px1, int *py1) {
  const WINDOW &win = WINDOW_current;
  const int64_t l = win.clipleft, t = win.cliptop, r = win.clipright - 1, b = win.clipbottom - 1;
  int64_t x0 = *px0, y0 = *py0, x1 = *px1, y1 = *py1;
  auto inside = [&](int64_t x, int64_t y) { return x >= l && x <= r && y >= t && y <= b; };
  if (inside(x0, y0) && inside(x1, y1)) return 1;
  if ((x0 < l && x1 < l) || (x0 > r && x1 > r) || (y0 < t && y1 < t) || (y0 > b && y1 > b)) return 0;
  bool swapped = false;
  auto order = [&](bool byx) {
    if (byx ? x0 > x1 : y0 > y1) {
      std::swap(x0, x1);
      std::swap(y0, y1);
      swapped = !swapped;
    }
  };
  order(true);
  if (x0 < l && x1 != x0) {
    y0 += (y1 - y0) * (l - x0) / (x1 - x0);
    x0 = l;
  }
  if (x1 > r && x1 != x0) {
    y1 = y0 + (y1 - y0) * (r - x0) / (x1 - x0);
    x1 = r;
  }
  order(false);
  if (y0 < t && y1 != y0) {
    x0 += (x1 - x0) * (t - y0) / (y1 - y0);
    y0 = t;
  }
  if (y1 > b && y1 != y0) {
    x1 = x0 + (x1 - x0) * (b - y0) / (y1 - y0);
    y1 = b;
  }
  if (!inside(x0, y0) || !inside(x1, y1)) return 0;
  // Hand the ends back in the caller's order, so the end point stays the end.
  if (swapped) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  *px0 = int(x0);
  *py0 = int(y0);
  *px1 = int(x1);
  *py1 = int(y1);
  return 1;
}

void GRAPH_plot(int x, int y, uint32_t value) {
  const WINDOW &win = WINDOW_current;
  uint8_t *row;
  int bits;
  DROVAK_lock *lock = nullptr;
  if (win.pixels) {
    if (x < win.clipleft || x >= win.clipright || y < win.cliptop || y >= win.clipbottom) return;
    row = win.pixels + int64_t(win.pitch) * y;
    bits = win.storagedepth;
    if (bits < 8) {
      putsub(row, x, bits, value);
      return;
    }
    row += (int64_t(x) * bits) >> 3;
  } else {
    if (!isrenderertarget(win) || !DROVAK_loaded() || !DROVAK.lockwindow) return;
    lock = DROVAK.lockwindow();
    if (!lock) return;
    if (x < 0 || x >= lock->width || y < 0 || y >= lock->height) {
      if (DROVAK.unlockwindow) DROVAK.unlockwindow(lock);
      return;
    }
    int depth = CORA_display.depth ? CORA_display.depth : 16;
    bits = depth == 15 ? 16 : depth;
    row = static_cast<uint8_t *>(lock->pixels) + int64_t(lock->pitch) * y + int64_t(x) * depthbytes(depth);
  }
  switch (bits) {
    case 8: row[0] = uint8_t(value); break;
    case 16: wr16(row, uint16_t(value)); break;
    case 24:
      row[0] = uint8_t(value);
      row[1] = uint8_t(value >> 8);
      row[2] = uint8_t(value >> 16);
      break;
    default: wr32(row, value); break;
  }
  if (lock && DROVAK.unlockwindow) DROVAK.unlockwindow(lock);
}

void GRAPH_drawline(int x0, int y0, int x1, int y1, uint32_t colour) {
  if (isrenderertarget(WINDOW_current)) {
    if (!rendererpath() || !GFX_renderer.rendline) return;
    intptr_t s1 = getstate(DROVAK_STATE_TEXTURE), s2 = getstate(DROVAK_STATE_FILTER);
    settexture(0);
    setstate(DROVAK_STATE_FILTER, 0);
    GFX_renderer.rendline(float(x0), float(y0), float(x1), float(y1), colour);
    setstate(DROVAK_STATE_TEXTURE, s1);
    setstate(DROVAK_STATE_FILTER, s2);
    return;
  }
  if (!WINDOW_current.pixels) return;
  if (!cliplineint(&x0, &y0, &x1, &y1)) return;
  int dx = x1 - x0, dy = y1 - y0;
  int ax = 2 * std::abs(dx), ay = 2 * std::abs(dy);
  int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  int x = x0, y = y0;
  if (ax <= ay) {
    int err = ax - std::abs(dy);
    while (y != y1) {
      GRAPH_plot(x, y, colour);
      if (err >= 0) {
        x += sx;
        err -= ay;
      }
      y += sy;
      err += ax;
    }
  } else {
    int err = ay - std::abs(dx);
    while (x != x1) {
      GRAPH_plot(x, y, colour);
      if (err >= 0) {
        y += sy;
        err -= ax;
      }
      x += sx;
      err += ay;
    }
  }
}

void GRAPH_drawbox(int x0, int y0, int x1, int y1, uint32_t colour) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  if (isrenderertarget(WINDOW_current)) {
    if (!rendererpath() || !GFX_renderer.rendbox) return;
    intptr_t s1 = getstate(DROVAK_STATE_TEXTURE), s2 = getstate(DROVAK_STATE_FILTER);
    settexture(0);
    setstate(DROVAK_STATE_FILTER, 0);
    GFX_renderer.rendbox(float(x0), float(y0), float(x1), float(y1), colour);
    setstate(DROVAK_STATE_TEXTURE, s1);
    setstate(DROVAK_STATE_FILTER, s2);
    return;
  }
  int w = x1 - x0 + 1;
  GRAPH_fillrect(x0, y0, w, 1, colour);
  GRAPH_fillrect(x1, y0 + 1, 1, y1 - y0 - 1, colour);
  GRAPH_fillrect(x0, y0 + 1, 1, y1 - y0 - 1, colour);
  GRAPH_fillrect(x0, y1, w, 1, colour);
}

// ---- colours ------------------------------------------------------------------------------

uint16_t argbto565(uint32_t c) { return CONV_8888to565(c); }
uint16_t argbto555(uint32_t c) { return CONV_8888to1555(c); }
uint16_t GRAPH_argbto4444(uint32_t c) { return CONV_8888to4444(c); }
uint32_t argbswaprb(uint32_t c) { return (c & 0xFF00FF00u) | ((c >> 16) & 0xFF) | ((c & 0xFF) << 16); }

int argbto8(uint32_t c) {
  if (GRAPH_inversetable)
    return GRAPH_inversetable[((c >> 19) & 31) << 10 | ((c >> 11) & 31) << 5 | ((c >> 3) & 31)];
  return GRAPH_nearestcolour(nullptr, c);
}

int GRAPH_nearestcolour(const uint32_t *palette, uint32_t argb) {
  if (!palette) palette = GRAPH_palette;
  int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  int best = 99999, index = 0;
  for (int i = 0; i < 256; ++i) {
    if (!GRAPH_usable[i]) continue;
    uint32_t p = palette[i];
    int dr = int((p >> 16) & 0xFF) - r, dg = int((p >> 8) & 0xFF) - g, db = int(p & 0xFF) - b;
    int d = dr * dr + dg * dg + db * db;
    if (d < best) {
      best = d;
      index = i;
    }
  }
  return index;
}

uint32_t GRAPH_makecolour(uint32_t argb) {
  const WINDOW &win = WINDOW_current;
  int depth = win.depth;
  if (depth <= 8) return uint32_t(argbto8(argb));
  if (depth == 15) return argbto555(argb);
  if (depth == 16) return win.type == SHAPE_TYPE_4444 ? GRAPH_argbto4444(argb) : argbto565(argb);
  if (depth == 24 || depth == 32) return argb;
  return 0;
}

void copybytes(void *destination, const void *source, size_t count) {
  auto *d = static_cast<uint8_t *>(destination);
  auto *s = static_cast<const uint8_t *>(source);
  for (size_t i = 0; i < count; ++i) d[i] = s[i];
}

// ---- polygons -------------------------------------------------------------------------------

namespace {
int polyentry(uint32_t colour, int count, const int32_t *vertices, int winding, int mode) {
  if (!GRAPH_flatpoly) return 0;
  return GRAPH_flatpoly(colour, count, vertices, winding, mode);
}
}  // namespace

int GRAPH_drawpoly(uint32_t c, int n, const int32_t *v) { return polyentry(c, n, v, 0, 0); }
int GRAPH_drawpolydarken(uint32_t c, int n, const int32_t *v) { return polyentry(c, n, v, 0, 1); }
int GRAPH_drawpolyshadow(int n, const int32_t *v) { return polyentry(0, n, v, 0, 1); }
int GRAPH_drawpolyshadowv(int n, const int32_t *p) { return polyentry(0, n, p, 0, 1); }
int GRAPH_drawpolydarkenv(uint32_t c, int n, const int32_t *p) { return polyentry(c, n, p, 0, 1); }
int GRAPH_drawpolyv(uint32_t c, int n, const int32_t *p) { return polyentry(c, n, p, 0, 0); }

// ---- pixels -----------------------------------------------------------------------------------

uint32_t GRAPH_pixeltorgb(uint32_t p) {
  const WINDOW &win = WINDOW_current;
  switch (win.depth) {
    case 15:
      return ((p & 0x8000) ? 0xFF000000u : 0u) | (((p >> 10) & 31) << 3) << 16 | (((p >> 5) & 31) << 3) << 8 |
             ((p & 31) << 3);
    case 16:
      if (win.type == SHAPE_TYPE_4444)
        return (((p >> 12) & 15) << 4) << 24 | (((p >> 8) & 15) << 4) << 16 | (((p >> 4) & 15) << 4) << 8 |
               ((p & 15) << 4);
      return ((p & 0xFFFF) ? 0xFF000000u : 0u) | (((p >> 11) & 31) << 3) << 16 | (((p >> 5) & 63) << 2) << 8 |
             ((p & 31) << 3);
    case 24:
    case 32: return p;
    default: return GRAPH_palette[p & 0xFF];
  }
}

uint8_t *WindowPixelAddress(int x, int y) {
  const WINDOW &w = WINDOW_current;
  return w.pixels + int64_t(w.pitch) * y + ((int64_t(w.storagedepth) * x) >> 3);
}

intptr_t WindowPixelOffset(int x, int y) {
  const WINDOW &w = WINDOW_current;
  return intptr_t(((int64_t(w.storagedepth) * x) >> 3) + int64_t(w.pitch) * y);
}
