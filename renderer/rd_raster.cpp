// The software rasteriser of the renderer module: z-buffered,
// perspective-correct triangles into 565 pages, with colour key, alpha
// blending, table fog and nearest or bilinear texels.
//
// Coverage: pixel centres sit on integer coordinates (the convention the
// game's 2-D quads and glyphs were laid out for). Vertices are snapped to
// 1/16 pixel and edges are exact integer half-planes, so the top-left rule
// holds exactly: shared edges are drawn once, whatever the slope.
// Triangles reaching far outside the page are first cut to a guard band, so
// the integer edge arithmetic never overflows; span ends are exact integer
// quotients carried from row to row, with no table of reciprocals and no
// limit on the width.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
// The AVX-512 headers start vectors as "undefined" on purpose; GCC takes
// that for an uninitialised read.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif

#include "rd_internal.h"

namespace rd {
namespace {

// Screen-linear attributes: z, q (rhw, or 1 when affine), u·q, v·q and the
// four colour channels 0..255.
enum { AZ, AQ, AU, AV, AR, AG, AB, AA, ACOUNT };
static_assert(ACOUNT % 4 == 0, "the wide loops take the attributes four or eight at a time");

struct SV {
  double x, y;
  float a[ACOUNT];
};

constexpr double kGuard = 16384.0;

SV ToSV(const DROVAK_vertex &v, bool perspective) {
  SV s;
  s.x = v.x;
  s.y = v.y;
  float q = perspective ? v.rhw : 1.0f;
  if (!(q > 0.0f) || !std::isfinite(q)) q = perspective ? 1e-30f : 1.0f;
  s.a[AZ] = v.z;
  s.a[AQ] = q;
  s.a[AU] = v.u * q;
  s.a[AV] = v.v * q;
  s.a[AR] = static_cast<float>((v.colour >> 16) & 0xFF);
  s.a[AG] = static_cast<float>((v.colour >> 8) & 0xFF);
  s.a[AB] = static_cast<float>(v.colour & 0xFF);
  s.a[AA] = static_cast<float>(v.colour >> 24);
  return s;
}

bool Finite(const SV &v) {
  if (!std::isfinite(v.x) || !std::isfinite(v.y)) return false;
  for (float f : v.a)
    if (!std::isfinite(f)) return false;
  return true;
}

SV Lerp(const SV &p, const SV &c, double t) {
  SV r;
  r.x = p.x + (c.x - p.x) * t;
  r.y = p.y + (c.y - p.y) * t;
  for (int i = 0; i < ACOUNT; ++i) r.a[i] = static_cast<float>(p.a[i] + (c.a[i] - p.a[i]) * t);
  return r;
}

// One Sutherland-Hodgman pass against axis `axis` (0 x, 1 y), keeping the
// side where sign * (coordinate - limit) <= 0.
int ClipPass(const SV *in, int n, SV *out, int axis, double limit, double sign) {
  int m = 0;
  for (int i = 0; i < n; ++i) {
    const SV &p = in[(i + n - 1) % n];
    const SV &c = in[i];
    double dp = sign * ((axis ? p.y : p.x) - limit);
    double dc = sign * ((axis ? c.y : c.x) - limit);
    if (dp <= 0) out[m++] = p;
    if ((dp <= 0) != (dc <= 0)) out[m++] = Lerp(p, c, dp / (dp - dc));
  }
  return m;
}

// Conversions that stay defined for any float, NaN included (which reads as 0).
inline uint16_t DepthOf(float z) {
  return z > 0.0f ? (z < 1.0f ? static_cast<uint16_t>(z * 65535.0f + 0.5f) : 65535) : 0;
}
inline int ByteOf(float v) { return v > 0.0f ? (v < 255.0f ? static_cast<int>(v + 0.5f) : 255) : 0; }

inline int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}
inline int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// floor(a / b) and its remainder in [0, b), for b > 0 and |a| well under
// 2^52 (edge values within the guard band): a double quotient, put right by
// at most one step, costs less than an integer division.
inline void FloorDivMod(int64_t a, int64_t b, int64_t &q, int64_t &r) {
  q = static_cast<int64_t>(std::floor(static_cast<double>(a) / static_cast<double>(b)));
  r = a - q * b;
  if (r < 0) {
    --q;
    r += b;
  } else if (r >= b) {
    ++q;
    r -= b;
  }
}

// 5- and 6-bit fields widened to 8 bits, as Expand565 does.
inline uint32_t Rep5x(uint32_t v) { return (v << 3) | (v >> 2); }
inline uint32_t Rep6x(uint32_t v) { return (v << 2) | (v >> 4); }

struct Texel {
  int r, g, b, a;
  bool keyed;
};

inline int WrapIndex(float f, int size) {
  // f is in texels; repeat addressing. The common case (inside the texture)
  // is one comparison; the rest guards NaN and huge values.
  if (f >= 0.0f && f < static_cast<float>(size)) {
    const int i = static_cast<int>(f);
    return i < size ? i : size - 1;
  }
  if (std::fabs(f) < 1e8f) {
    int i = static_cast<int>(f);
    if (static_cast<float>(i) > f) --i;  // floor
    if ((size & (size - 1)) == 0) return i & (size - 1);
    i %= size;
    return i < 0 ? i + size : i;
  }
  if (!std::isfinite(f)) return 0;
  float s = static_cast<float>(size);
  f -= std::floor(f / s) * s;
  if (!(f >= 0.0f && f < s)) return 0;  // beyond float precision: any texel is as good
  return std::min(static_cast<int>(f), size - 1);
}

inline Texel Fetch(const TexelImage &t, int x, int y) {
  size_t i = static_cast<size_t>(y) * t.stride + x;
  uint32_t c = t.argb[i];
  return {static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>(c & 0xFF),
          static_cast<int>(c >> 24), t.keyed[i] != 0};
}

Texel Sample(const TexelImage &t, float u, float v, bool filter) {
  if (!filter) return Fetch(t, WrapIndex(u * t.width, t.width), WrapIndex(v * t.height, t.height));
  float fu = u * t.width - 0.5f, fv = v * t.height - 0.5f;
  if (!std::isfinite(fu) || !std::isfinite(fv)) return Fetch(t, 0, 0);
  float flu = std::floor(fu), flv = std::floor(fv);
  int wx = static_cast<int>((fu - flu) * 256.0f), wy = static_cast<int>((fv - flv) * 256.0f);
  wx = std::clamp(wx, 0, 256);
  wy = std::clamp(wy, 0, 256);
  int x0 = WrapIndex(flu, t.width), y0 = WrapIndex(flv, t.height);
  int x1 = (x0 + 1) % t.width, y1 = (y0 + 1) % t.height;
  Texel a = Fetch(t, x0, y0), b = Fetch(t, x1, y0), c = Fetch(t, x0, y1), d = Fetch(t, x1, y1);
  auto mix = [&](int pa, int pb, int pc, int pd) {
    int top = pa * (256 - wx) + pb * wx;
    int bottom = pc * (256 - wx) + pd * wx;
    return (top * (256 - wy) + bottom * wy) >> 16;
  };
  // A keyed texel keeps its colour out of the mix: the key shows as
  // transparency (its alpha is 0), never as a fringe of the key colour. The
  // colour is then the mix of the texels that are not keyed.
  Texel r{mix(a.r, b.r, c.r, d.r), mix(a.g, b.g, c.g, d.g), mix(a.b, b.b, c.b, d.b),
          mix(a.a, b.a, c.a, d.a), false};
  if (a.keyed || b.keyed || c.keyed || d.keyed) {
    const int weight[4] = {a.keyed ? 0 : (256 - wx) * (256 - wy), b.keyed ? 0 : wx * (256 - wy),
                           c.keyed ? 0 : (256 - wx) * wy, d.keyed ? 0 : wx * wy};
    const int total = weight[0] + weight[1] + weight[2] + weight[3];
    auto kept = [&](int pa, int pb, int pc, int pd) {
      if (total == 0) return 0;
      const int64_t sum = int64_t{pa} * weight[0] + int64_t{pb} * weight[1] + int64_t{pc} * weight[2] +
                          int64_t{pd} * weight[3];
      return static_cast<int>((sum + total / 2) / total);
    };
    r.r = kept(a.r, b.r, c.r, d.r);
    r.g = kept(a.g, b.g, c.g, d.g);
    r.b = kept(a.b, b.b, c.b, d.b);
  }
  int nearestX = (wx >= 128) ? 1 : 0, nearestY = (wy >= 128) ? 1 : 0;
  const Texel *near[2][2] = {{&a, &b}, {&c, &d}};
  r.keyed = near[nearestY][nearestX]->keyed;
  return r;
}

struct Edge {
  int64_t xi, yi, dx, dy, bias;
};

// A triangle ready for its rows: edges, attribute planes and the rows it
// covers. Rows depend on nothing but this, so any row may be drawn by any
// thread, in any order, with the same pixels.
struct Setup {
  Target tg;
  RasterState st;
  uint8_t fogTable[64];  // the state's fog table as it was when drawn
  Edge e[3];
  double x0, y0;
  double a0[ACOUNT], dadx[ACOUNT], dady[ACOUNT];
  int64_t yStart, yEnd;
};

// What every pixel of one span shares. A pixel's attributes are the span's
// start values plus its offset from the start times the x steps, each in
// float, so any pixel can be worked out on its own: singly or eight at once,
// with the same result.
struct SpanConsts {
  float base[ACOUNT], step[ACOUNT];
  uint16_t *row, *zrow;
  bool zTest, zWrite, fog;
  int fogR, fogG, fogB;
};

// All but the attribute planes.
inline SpanConsts MakeConstsNoPlanes(const Setup &s, int64_t y) {
  const Target &tg = s.tg;
  const RasterState &st = s.st;
  SpanConsts c;
  c.row = tg.colour + y * tg.pitch;
  c.zrow = tg.depth ? tg.depth + y * tg.depthPitch : nullptr;
  c.zTest = c.zrow && st.zTest;
  c.zWrite = c.zrow && st.zWrite;
  c.fog = st.fog && st.fogTable != nullptr;
  c.fogR = (st.fogColour >> 16) & 0xFF;
  c.fogG = (st.fogColour >> 8) & 0xFF;
  c.fogB = st.fogColour & 0xFF;
  return c;
}

// One row's span, xl to xr.
struct Piece {
  int64_t y, xl, xr;
};

SpanConsts MakeConsts(const Setup &s, int64_t y, int64_t xl) {
  SpanConsts c = MakeConstsNoPlanes(s, y);
  for (int k = 0; k < ACOUNT; ++k) {
    c.base[k] = static_cast<float>(s.a0[k] + s.dadx[k] * (static_cast<double>(xl) - s.x0) +
                                   s.dady[k] * (static_cast<double>(y) - s.y0));
    c.step[k] = static_cast<float>(s.dadx[k]);
  }
  return c;
}

// One pixel, `offset` pixels from the span's start.
template <bool kTextured, int kBlend>
inline void ShadePixel(const RasterState &st, const SpanConsts &c, int64_t x, float offset) {
  float at[ACOUNT];
  for (int k = 0; k < ACOUNT; ++k) at[k] = c.base[k] + c.step[k] * offset;
  const float z = at[AZ];
  const uint16_t zq = DepthOf(z);
  if (c.zTest && zq > c.zrow[x]) return;
  int r = ByteOf(at[AR]), g = ByteOf(at[AG]), b = ByteOf(at[AB]), a = ByteOf(at[AA]);
  if constexpr (kTextured) {
    const TexelImage &tex = *st.texture;
    const float w = 1.0f / at[AQ];
    const float u = at[AU] * w, vv = at[AV] * w;
    int tr, tg8, tb, ta;
    bool keyed;
    if (!st.filter) {
      const size_t i = static_cast<size_t>(WrapIndex(vv * tex.height, tex.height)) * tex.stride +
                       WrapIndex(u * tex.width, tex.width);
      const uint32_t t = tex.argb[i];
      keyed = tex.keyed[i] != 0;
      tr = (t >> 16) & 0xFF;
      tg8 = (t >> 8) & 0xFF;
      tb = t & 0xFF;
      ta = t >> 24;
    } else {
      const Texel t = Sample(tex, u, vv, true);
      tr = t.r;
      tg8 = t.g;
      tb = t.b;
      ta = t.a;
      keyed = t.keyed;
    }
    if (kBlend == DROVAK_BLEND_KEY && keyed) return;
    r = (tr * (r + 1)) >> 8;
    g = (tg8 * (g + 1)) >> 8;
    b = (tb * (b + 1)) >> 8;
    a = (ta * (a + 1)) >> 8;
    // A blended texel that is wholly clear adds nothing: it writes neither
    // colour nor depth, so what lies behind a billboard's empty corners
    // still shows to later draws and to the depth picture.
    if (kBlend == DROVAK_BLEND_ALPHA && a == 0) return;
  }
  if (c.fog) {
    const int idx = z > 0.0f ? (z < 1.0f ? static_cast<int>(z * 32.0f) : 31) : 0;
    const int f = std::max(st.fogTable[idx], st.fogTable[32 + idx]);
    r += ((c.fogR - r) * f) / 255;
    g += ((c.fogG - g) * f) / 255;
    b += ((c.fogB - b) * f) / 255;
  }
  if constexpr (kBlend == DROVAK_BLEND_ALPHA) {
    const uint32_t p = c.row[x];
    const int dr = static_cast<int>(Rep5x(p >> 11)), dg = static_cast<int>(Rep6x((p >> 5) & 63)),
              db = static_cast<int>(Rep5x(p & 31));
    r = (r * a + dr * (255 - a) + 127) / 255;
    g = (g * a + dg * (255 - a) + 127) / 255;
    b = (b * a + db * (255 - a) + 127) / 255;
  }
  c.row[x] = static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | ((b >> 3) & 0x1F));
  if (c.zWrite) c.zrow[x] = zq;
}

// The plain pixel loop of one row.
template <bool kTextured, int kBlend>
void Span(const Setup &s, int64_t y, int64_t xl, int64_t xr) {
  const SpanConsts c = MakeConsts(s, y, xl);
  for (int64_t x = xl; x <= xr; ++x) ShadePixel<kTextured, kBlend>(s.st, c, x, static_cast<float>(x - xl));
}

#if defined(__x86_64__) || defined(__i386__)
#define RD_AVX2 __attribute__((target("avx2")))
#define RD_AVX2_LAMBDA __attribute__((target("avx2")))

// v > 0 ? (v < limit ? int(scaled) : top) : 0, NaN reading as 0: DepthOf
// and ByteOf on eight values.
RD_AVX2 inline __m256i ClampToInt(__m256 v, __m256 scaled, float limit, int top) {
  const __m256 above = _mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_GT_OQ);
  const __m256 below = _mm256_cmp_ps(v, _mm256_set1_ps(limit), _CMP_LT_OQ);
  const __m256i t = _mm256_cvttps_epi32(_mm256_and_ps(scaled, below));
  const __m256i clamped = _mm256_blendv_epi8(_mm256_set1_epi32(top), t, _mm256_castps_si256(below));
  return _mm256_and_si256(clamped, _mm256_castps_si256(above));
}

// Eight 32-bit lanes of values under 65536 as eight 16-bit lanes, in order.
RD_AVX2 inline __m128i Narrow(__m256i v) {
  return _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

RD_AVX2 inline __m256i ByteOf8(__m256 v) {
  return ClampToInt(v, _mm256_add_ps(v, _mm256_set1_ps(0.5f)), 255.0f, 255);
}

inline bool PowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

// MakeConsts with the attribute planes four doubles at a time: the same
// products and sums in the same order, so the same floats.
RD_AVX2 inline SpanConsts MakeConsts8(const Setup &s, int64_t y, int64_t xl) {
  SpanConsts c = MakeConstsNoPlanes(s, y);
  const __m256d dx = _mm256_set1_pd(static_cast<double>(xl) - s.x0);
  const __m256d dy = _mm256_set1_pd(static_cast<double>(y) - s.y0);
  for (int h = 0; h < ACOUNT; h += 4) {
    const __m256d dadx = _mm256_loadu_pd(s.dadx + h);
    const __m256d sum = _mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(s.a0 + h), _mm256_mul_pd(dadx, dx)),
                                      _mm256_mul_pd(_mm256_loadu_pd(s.dady + h), dy));
    _mm_storeu_ps(c.base + h, _mm256_cvtpd_ps(sum));
    _mm_storeu_ps(c.step + h, _mm256_cvtpd_ps(dadx));
  }
  return c;
}

// MakeConsts8's values for another row of the same triangle into `c`: the
// row's lines of the page and the depth buffer and its start values (the
// rest is the triangle's, as MakeConsts8 left it).
RD_AVX2 inline void NextRowConsts8(const Setup &s, int64_t y, int64_t xl, SpanConsts &c) {
  c.row = s.tg.colour + y * s.tg.pitch;
  c.zrow = s.tg.depth ? s.tg.depth + y * s.tg.depthPitch : nullptr;
  const __m256d dx = _mm256_set1_pd(static_cast<double>(xl) - s.x0);
  const __m256d dy = _mm256_set1_pd(static_cast<double>(y) - s.y0);
  for (int h = 0; h < ACOUNT; h += 4) {
    const __m256d sum = _mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(s.a0 + h), _mm256_mul_pd(_mm256_loadu_pd(s.dadx + h), dx)),
                                      _mm256_mul_pd(_mm256_loadu_pd(s.dady + h), dy));
    _mm_storeu_ps(c.base + h, _mm256_cvtpd_ps(sum));
  }
}

// Filtered samples read each texel with its right-hand neighbour as one
// 64-bit pair, two pairs to 128 bits. These byte picks put a pair's left and
// right values of one channel into the two halves of a 32-bit lane (zeros
// above each byte): blue then green of the first pair, then of the second;
// red then alpha likewise.
constexpr int8_t kZ = -128;
alignas(16) constexpr int8_t kPickBG[16] = {0, kZ, 4, kZ, 1, kZ, 5, kZ, 8, kZ, 12, kZ, 9, kZ, 13, kZ};
alignas(16) constexpr int8_t kPickRA[16] = {2, kZ, 6, kZ, 3, kZ, 7, kZ, 10, kZ, 14, kZ, 11, kZ, 15, kZ};
RD_AVX2 inline __m128i PickPairs(const int8_t (&pick)[16]) {
  return _mm_load_si128(reinterpret_cast<const __m128i *>(pick));
}

// Up to sixteen 565 pixels from their colour channels (16-bit lanes, 0..255),
// blended over the pixels `old` when kBlend asks, with the single-pixel
// path's arithmetic: every product and sum stays under 65536.
template <int kBlend>
RD_AVX2 __attribute__((always_inline)) inline __m256i Pack565x16(__m256i c16[4], __m256i old16) {
  if constexpr (kBlend == DROVAK_BLEND_ALPHA) {
    const __m256i p5r = _mm256_srli_epi16(old16, 11),
                  p6g = _mm256_and_si256(_mm256_srli_epi16(old16, 5), _mm256_set1_epi16(63)),
                  p5b = _mm256_and_si256(old16, _mm256_set1_epi16(31));
    const __m256i d[3] = {_mm256_or_si256(_mm256_slli_epi16(p5r, 3), _mm256_srli_epi16(p5r, 2)),
                          _mm256_or_si256(_mm256_slli_epi16(p6g, 2), _mm256_srli_epi16(p6g, 4)),
                          _mm256_or_si256(_mm256_slli_epi16(p5b, 3), _mm256_srli_epi16(p5b, 2))};
    const __m256i k = _mm256_sub_epi16(_mm256_set1_epi16(255), c16[3]);
    for (int i = 0; i < 3; ++i) {
      const __m256i x1 = _mm256_add_epi16(
          _mm256_add_epi16(_mm256_mullo_epi16(c16[i], c16[3]), _mm256_mullo_epi16(d[i], k)), _mm256_set1_epi16(128));
      c16[i] = _mm256_srli_epi16(_mm256_add_epi16(x1, _mm256_srli_epi16(x1, 8)), 8);  // (x + 127) / 255
    }
  } else {
    (void)old16;
  }
  return _mm256_or_si256(
      _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(c16[0], _mm256_set1_epi16(0xF8)), 8),
                      _mm256_slli_epi16(_mm256_and_si256(c16[1], _mm256_set1_epi16(0xFC)), 3)),
      _mm256_and_si256(_mm256_srli_epi16(c16[2], 3), _mm256_set1_epi16(0x1F)));
}

// Eight pixels at a time where nothing asks for the single-pixel path: a
// texture whose sides are powers of two, not both keyed and filtered. Fog
// and the colour key of nearest texels are worked out here too. Each group of eight is worked out with the single-pixel path's
// arithmetic; a group whose texture coordinates lie far out, and the last
// pixels of the span, take the single-pixel path itself.
// Eight texels by eight loads: on some processors a gather instruction
// takes longer than the loads it stands for. Kept out of line: it is the
// rare way of Gather8Near, which is drawn into every loop.
RD_AVX2 __attribute__((noinline)) __m256i Gather8(const int *base, __m256i index) {
  alignas(32) int32_t at[8];
  _mm256_store_si256(reinterpret_cast<__m256i *>(at), index);
  return _mm256_setr_epi32(base[at[0]], base[at[1]], base[at[2]], base[at[3]], base[at[4]], base[at[5]], base[at[6]],
                           base[at[7]]);
}

// Gather8 where the eight texels lie within eight side by side, as they do
// wherever a texture is drawn larger than it is (a near billboard or
// ground cell at a large size): one load of the eight from the lowest and
// one shuffle. `padded`: the image holds at least seven texels past any
// index (its rows are eight or more apart, and a copy of the first row
// follows the last).
RD_AVX2 __attribute__((always_inline)) inline __m256i Gather8Near(const int *base, __m256i index, bool padded) {
  if (padded) {
    const __m128i low = _mm256_castsi256_si128(index);
    const int first = std::min(_mm_cvtsi128_si32(low), _mm256_extract_epi32(index, 7));
    const __m256i from = _mm256_sub_epi32(index, _mm256_set1_epi32(first));
    // Every lane 0..7 from the lowest (unsigned, so one below it is far out).
    if (_mm256_testz_si256(from, _mm256_set1_epi32(~7)))
      return _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(base + first)), from);
  }
  return Gather8(base, index);
}

// The pixels of an upright span of nearest texels that may show, as the
// offsets `from` to `to` from its start (which is xl); false when none may.
// Its texels come from one row of the texture (v does not change along it),
// and the texel column the groups work out, floor(((u + du x offset) x w) x
// width) in float, moves one way only along the span: each step rounds, and
// rounding never turns a rise into a fall. So the pixels whose texel lies
// within the row's shown texels (see TexelImage::rowShown) are one run, and
// every pixel before or after it has a texel of alpha 0, which a blended
// span leaves as it is (colour and depth). Spans whose texels leave the
// texture (where it repeats) or whose row changes keep all their pixels.
RD_AVX2 inline bool ShownPixels(const SpanConsts &c, const TexelImage &tex, int64_t count, int64_t &from, int64_t &to) {
  from = 0;
  to = count - 1;
  if (c.step[AV] != 0.0f || tex.rowShown.size() != static_cast<size_t>(tex.height)) return true;
  const float w = 1.0f / c.base[AQ];
  const float width = static_cast<float>(tex.width), height = static_cast<float>(tex.height);
  const float fv = (c.base[AV] * w) * height;
  if (!(fv >= 0.0f && fv < height)) return true;
  const auto column = [&](int64_t offset) {
    return ((c.base[AU] + c.step[AU] * static_cast<float>(offset)) * w) * width;
  };
  const float first = column(0), last = column(count - 1);
  if (!(first >= 0.0f && first < width && last >= 0.0f && last < width)) return true;
  const TexelImage::Shown shown = tex.rowShown[static_cast<size_t>(fv)];
  if (shown.first > shown.last) return false;
  const int32_t firstColumn = static_cast<int32_t>(first), lastColumn = static_cast<int32_t>(last);
  if (firstColumn == lastColumn) return firstColumn >= shown.first && firstColumn <= shown.last;
  // Where the run lies, from the column's slope, a pixel wider each side;
  // then the pixels just outside it are checked: before it (after it) the
  // columns must lie on the far side of the shown ones the span comes from
  // (goes to), or the run takes the span's start (end) after all.
  const bool rising = firstColumn < lastColumn;
  const float perColumn = static_cast<float>(count - 1) / (last - first);
  const float e1 = (static_cast<float>(shown.first) - first) * perColumn,
              e2 = (static_cast<float>(shown.last + 1) - first) * perColumn;
  const float low = std::min(e1, e2), high = std::max(e1, e2);
  from = static_cast<int64_t>(std::clamp(std::floor(low) - 1.0f, 0.0f, static_cast<float>(count)));
  to = static_cast<int64_t>(std::clamp(std::ceil(high) + 1.0f, -1.0f, static_cast<float>(count - 1)));
  const auto columnAt = [&](int64_t offset) { return static_cast<int32_t>(column(offset)); };
  if (from > 0) {
    const int32_t before = columnAt(from - 1);
    if (rising ? before >= shown.first : before <= shown.last) from = 0;
  }
  if (to < count - 1) {
    const int32_t after = columnAt(to + 1);
    if (rising ? after <= shown.last : after >= shown.first) to = count - 1;
  }
  return from <= to;
}

// What the eight-pixel loop reads for every row of a triangle: worked out
// once for the rows of a band, not again for each (most rows of a distant
// billboard are one or two groups long, and cost more to start than to
// draw).
struct Fixed8 {
  alignas(32) int32_t fogWeight[32];  // filled (and read) only with fog
  __m256 step[ACOUNT];
  __m256 texWidth, texHeight;
  __m256i maskx, masky, width;
  const int *texels;
  bool padded;
};

RD_AVX2 inline void MakeFixed8(const Setup &s, bool fog, Fixed8 &f) {
  const RasterState &st = s.st;
  const TexelImage *tex = st.texture;
  if (fog)
    for (int i = 0; i < 32; ++i) f.fogWeight[i] = std::max(st.fogTable[i], st.fogTable[32 + i]);
  for (int k = 0; k < ACOUNT; ++k) f.step[k] = _mm256_set1_ps(static_cast<float>(s.dadx[k]));
  f.padded = tex && tex->stride >= 8;
  f.texels = tex ? reinterpret_cast<const int *>(tex->argb.data()) : nullptr;
  f.texWidth = _mm256_set1_ps(tex ? static_cast<float>(tex->width) : 0.0f);
  f.texHeight = _mm256_set1_ps(tex ? static_cast<float>(tex->height) : 0.0f);
  f.maskx = _mm256_set1_epi32(tex ? tex->width - 1 : 0);
  f.masky = _mm256_set1_epi32(tex ? tex->height - 1 : 0);
  f.width = _mm256_set1_epi32(tex ? tex->stride : 0);
}

// The eight-pixel loop for one set of choices fixed for the whole span:
// bilinear texels or nearest (kFilter), fog (kFog), a colour that does not
// change along the row (kColour 1, and 2 when it is white, which leaves
// the texels as they are), a depth and q that do not (kUpright: an
// object's billboard or a flat fill, whose depth and perspective divide are
// then worked out once). Each choice is made once a span, so the loop
// carries none of the others' work, tests or registers.
template <bool kTextured, int kBlend, bool kFilter, bool kFog, int kColour, bool kUpright>
RD_AVX2 void SpanAvx2Loop(const Setup &s, const Fixed8 &f, const SpanConsts &c, int64_t xl, int64_t xr) {
  const RasterState &st = s.st;
  const TexelImage *tex = st.texture;
  constexpr bool filter = kFilter;
  constexpr bool colourFlat = kColour != 0;
  // Nearest texels under a flat colour and no fog: an opaque group is
  // modulated four bytes a pixel as they were fetched, and goes to the page
  // from there (a white colour leaves them as they are, (t x 256) >> 8
  // being t). The products are the 16-bit lanes' below.
  constexpr bool kTexelsToPage = kTextured && kColour != 0 && !kFilter && !kFog && kBlend != DROVAK_BLEND_KEY;
  const int32_t *const fogWeight = f.fogWeight;
  __m256 base[ACOUNT];
  for (int k = 0; k < ACOUNT; ++k) base[k] = _mm256_set1_ps(c.base[k]);
  const __m256 *const step = f.step;
  const __m256 lanes = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
  // Upright: a step of 0 adds exactly nothing, so every pixel's depth and q
  // are the start's, and so are its depth step and 1 / q.
  __m256i zqUpright = _mm256_setzero_si256();
  __m256 wUpright = _mm256_setzero_ps();
  if constexpr (kUpright) {
    zqUpright = ClampToInt(base[AZ], _mm256_add_ps(_mm256_mul_ps(base[AZ], _mm256_set1_ps(65535.0f)), _mm256_set1_ps(0.5f)),
                           1.0f, 65535);
    if constexpr (kTextured) wUpright = _mm256_div_ps(_mm256_set1_ps(1.0f), base[AQ]);
  }
  // Each channel's multiplier (colour + 1) of a flat colour, as the bytes
  // of a texel widen to 16-bit lanes: blue, green, red, alpha.
  __m256i tint = _mm256_setzero_si256();
  if constexpr (kTexelsToPage && kColour == 1) {
    const int16_t tb = static_cast<int16_t>(ByteOf(c.base[AB]) + 1), tg = static_cast<int16_t>(ByteOf(c.base[AG]) + 1),
                  tr = static_cast<int16_t>(ByteOf(c.base[AR]) + 1), ta = static_cast<int16_t>(ByteOf(c.base[AA]) + 1);
    tint = _mm256_setr_epi16(tb, tg, tr, ta, tb, tg, tr, ta, tb, tg, tr, ta, tb, tg, tr, ta);
  }
  // Set (and read) only for a flat colour: its bytes, which ByteOf8 would
  // give in every lane, worked out once (white is 255 by its choice).
  __m128i flat16[4];
  if constexpr (kColour == 2)
    for (int k = 0; k < 4; ++k) flat16[k] = _mm_set1_epi16(255);
  else if constexpr (colourFlat)
    for (int k = 0; k < 4; ++k) flat16[k] = _mm_set1_epi16(static_cast<int16_t>(ByteOf(c.base[AR + k])));
  const __m128i one16 = _mm_set1_epi16(1);
  const __m256 absmask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
  const __m256i byte = _mm256_set1_epi32(0xFF);
  const bool padded = kTextured && f.padded;
  // What every group reads, in locals: the groups' stores to the page could
  // otherwise be to the span's, the triangle's or the texture's own fields,
  // read again for every group.
  uint16_t *const rowStart = c.row, *const zrowStart = c.zrow;
  const bool zTest = c.zTest, zWrite = c.zWrite;
  const int64_t pageWidth = s.tg.width;
  const int *const texels = f.texels;
  const __m256 texWidth = f.texWidth, texHeight = f.texHeight;
  const __m256i maskx = f.maskx, masky = f.masky, width = f.width;
  // An upright span whose v does not change along it (a billboard standing
  // square to the view) reads one row of texels: its row, and the row's
  // first texel, are worked out once (a step of 0 adds exactly nothing, so
  // every group's v is the start's).
  const bool rowFixed = kTextured && kUpright && !kFilter && c.step[AV] == 0.0f;
  __m256 fvRow = _mm256_setzero_ps(), flvRow = _mm256_setzero_ps();
  __m256i rowIndex = _mm256_setzero_si256();
  if (rowFixed) {
    fvRow = _mm256_mul_ps(_mm256_mul_ps(base[AV], wUpright), texHeight);
    flvRow = _mm256_floor_ps(fvRow);
    rowIndex = _mm256_mullo_epi32(_mm256_and_si256(_mm256_cvttps_epi32(flvRow), masky), width);
  }
  // A blended upright span of nearest texels draws only its pixels whose
  // texels may show: a billboard's clear sides are skipped whole. Finding
  // them costs more than the few groups a shorter span would skip (a
  // distant tree's rows), so only a span of more than four groups looks.
  int64_t from = 0, to = xr - xl;
  if constexpr (kTextured && kBlend == DROVAK_BLEND_ALPHA && !kFilter && kUpright)
    if (to >= 32 && !ShownPixels(c, *tex, to + 1, from, to)) return;
  for (int64_t x = xl + from; x <= xl + to; x += 8) {
    // The last group of a span may be short: its other lanes write back the
    // pixels they read (this thread alone draws this row), and at the page's
    // right edge it works on copies, of which only the span's go back.
    const int n = static_cast<int>(std::min<int64_t>(8, xl + to - x + 1));
    const bool edge = x + 8 > pageWidth;
    uint16_t shortRow[8], shortDepth[8];
    uint16_t *row = rowStart + x, *zrow = zrowStart ? zrowStart + x : nullptr;
    if (edge) {
      std::memset(shortRow, 0, sizeof shortRow);
      std::memset(shortDepth, 0, sizeof shortDepth);
      std::memcpy(shortRow, row, sizeof(uint16_t) * n);
      row = shortRow;
      if (zrow) {
        std::memcpy(shortDepth, zrow, sizeof(uint16_t) * n);
        zrow = shortDepth;
      }
    }
    const __m256i inSpan = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256 offset = _mm256_add_ps(_mm256_set1_ps(static_cast<float>(x - xl)), lanes);
    __m256 at[ACOUNT];
    for (int k = 0; k < (colourFlat ? AR : ACOUNT); ++k)
      at[k] = kUpright && (k == AZ || k == AQ) ? base[k] : _mm256_add_ps(base[k], _mm256_mul_ps(step[k], offset));
    const __m256i zq =
        kUpright ? zqUpright
                 : ClampToInt(at[AZ], _mm256_add_ps(_mm256_mul_ps(at[AZ], _mm256_set1_ps(65535.0f)), _mm256_set1_ps(0.5f)),
                              1.0f, 65535);
    __m256i pass = inSpan;
    __m128i zold16 = _mm_setzero_si128();
    if (zrow) zold16 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(zrow));
    if (zTest) pass = _mm256_andnot_si256(_mm256_cmpgt_epi32(zq, _mm256_cvtepu16_epi32(zold16)), pass);
    if (_mm256_testz_si256(pass, pass)) continue;
    __m256i r = _mm256_setzero_si256(), g = r, b = r, a = r;
    if constexpr (!colourFlat) {
      r = ByteOf8(at[AR]);
      g = ByteOf8(at[AG]);
      b = ByteOf8(at[AB]);
      a = ByteOf8(at[AA]);
    }
    __m128i t16[4] = {};
    __m128i out16 = _mm_setzero_si128();
    bool toPage = false;
    if constexpr (kTextured) {
      const __m256 w = kUpright ? wUpright : _mm256_div_ps(_mm256_set1_ps(1.0f), at[AQ]);
      __m256 fu = _mm256_mul_ps(_mm256_mul_ps(at[AU], w), texWidth);
      __m256 fv = rowFixed ? fvRow : _mm256_mul_ps(_mm256_mul_ps(at[AV], w), texHeight);
      if (filter) {
        fu = _mm256_sub_ps(fu, _mm256_set1_ps(0.5f));
        fv = _mm256_sub_ps(fv, _mm256_set1_ps(0.5f));
      }
      const __m256 near = _mm256_and_ps(_mm256_cmp_ps(_mm256_and_ps(fu, absmask), _mm256_set1_ps(1e8f), _CMP_LT_OQ),
                                        _mm256_cmp_ps(_mm256_and_ps(fv, absmask), _mm256_set1_ps(1e8f), _CMP_LT_OQ));
      if (((_mm256_movemask_ps(near) | (0xFF << n)) & 0xFF) != 0xFF) {
        for (int i = 0; i < n; ++i) ShadePixel<kTextured, kBlend>(st, c, x + i, static_cast<float>(x + i - xl));
        continue;
      }
      const __m256 flu = _mm256_floor_ps(fu);
      const __m256i ix = _mm256_and_si256(_mm256_cvttps_epi32(flu), maskx);
      __m256 flv;
      __m256i index;
      if (rowFixed) {
        flv = flvRow;
        index = _mm256_add_epi32(rowIndex, ix);
      } else {
        flv = _mm256_floor_ps(fv);
        const __m256i iy = _mm256_and_si256(_mm256_cvttps_epi32(flv), masky);
        index = _mm256_add_epi32(_mm256_mullo_epi32(iy, width), ix);
      }
      const __m256i t = filter ? _mm256_setzero_si256() : Gather8Near(texels, index, padded);
      if constexpr (kBlend == DROVAK_BLEND_KEY) {
        // The flags are bytes; the array has room for the three read past
        // the last.
        const __m256i keyed =
            _mm256_i32gather_epi32(reinterpret_cast<const int *>(tex->keyed.data()), index, 1);
        pass = _mm256_and_si256(pass, _mm256_cmpeq_epi32(_mm256_and_si256(keyed, byte), _mm256_setzero_si256()));
        if (_mm256_testz_si256(pass, pass)) continue;
      }
      if constexpr (kTexelsToPage) {
        __m256i m = t;
        if constexpr (kColour == 1) {
          const __m256i zero = _mm256_setzero_si256();
          const __m256i low = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(t, zero), tint), 8);
          const __m256i high = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(t, zero), tint), 8);
          m = _mm256_packus_epi16(low, high);
        }
        if constexpr (kBlend == DROVAK_BLEND_ALPHA) {
          // Wholly clear pixels pass nothing (as below); a group whose
          // pixels that pass are all at alpha 255 blends to its colours (the
          // edge of a cutout, clear and solid, as well as its inside).
          const __m256i alpha = _mm256_srli_epi32(m, 24);
          pass = _mm256_andnot_si256(_mm256_cmpeq_epi32(alpha, _mm256_setzero_si256()), pass);
          if (_mm256_testz_si256(pass, pass)) continue;
          const __m256i solid = _mm256_cmpeq_epi32(alpha, _mm256_set1_epi32(255));
          toPage = _mm256_testc_si256(solid, pass);
        } else {
          toPage = true;
        }
        if (toPage)
          out16 = Narrow(_mm256_or_si256(
              _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(m, 8), _mm256_set1_epi32(0xF800)),
                              _mm256_and_si256(_mm256_srli_epi32(m, 5), _mm256_set1_epi32(0x07E0))),
              _mm256_and_si256(_mm256_srli_epi32(m, 3), _mm256_set1_epi32(0x001F))));
      }
      if (!filter) {
        if (!toPage) {
          t16[0] = Narrow(_mm256_and_si256(_mm256_srli_epi32(t, 16), byte));
          t16[1] = Narrow(_mm256_and_si256(_mm256_srli_epi32(t, 8), byte));
          t16[2] = Narrow(_mm256_and_si256(t, byte));
          t16[3] = Narrow(_mm256_srli_epi32(t, 24));
        }
      } else {
        // The four texels around the sample, weighed in 1/256ths as Sample
        // weighs them.
        const __m256 scale = _mm256_set1_ps(256.0f);
        const __m256i top = _mm256_set1_epi32(256);
        const __m256i wx = _mm256_min_epi32(
            _mm256_max_epi32(_mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(fu, flu), scale)), _mm256_setzero_si256()), top);
        const __m256i wy = _mm256_min_epi32(
            _mm256_max_epi32(_mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(fv, flv), scale)), _mm256_setzero_si256()), top);
        // Texel pairs and one multiply-add a channel, as the sixteen-pixel
        // loop weighs them (see there): four pixels' pairs a load.
        const long long *pairs = reinterpret_cast<const long long *>(texels);
        const __m256i below = _mm256_add_epi32(index, width);
        const __m256i upper[2] = {_mm256_i32gather_epi64(pairs, _mm256_castsi256_si128(index), 4),
                                  _mm256_i32gather_epi64(pairs, _mm256_extracti128_si256(index, 1), 4)};
        const __m256i lower[2] = {_mm256_i32gather_epi64(pairs, _mm256_castsi256_si128(below), 4),
                                  _mm256_i32gather_epi64(pairs, _mm256_extracti128_si256(below, 1), 4)};
        const __m256i pickBG = _mm256_broadcastsi128_si256(PickPairs(kPickBG));
        const __m256i pickRA = _mm256_broadcastsi128_si256(PickPairs(kPickRA));
        const __m256i xWeights = _mm256_or_si256(_mm256_sub_epi32(top, wx), _mm256_slli_epi32(wx, 16));
        const __m256i firstFour = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
        __m256i mixedBG[2], mixedRA[2];
        for (int h = 0; h < 2; ++h) {
          const __m256i spread = _mm256_add_epi32(firstFour, _mm256_set1_epi32(4 * h));
          const __m256i wxs = _mm256_permutevar8x32_epi32(xWeights, spread);
          const __m256i wys = _mm256_permutevar8x32_epi32(wy, spread), wy0s = _mm256_sub_epi32(top, wys);
          auto mix = [&](__m256i pick) RD_AVX2_LAMBDA {
            const __m256i up = _mm256_madd_epi16(_mm256_shuffle_epi8(upper[h], pick), wxs);
            const __m256i down = _mm256_madd_epi16(_mm256_shuffle_epi8(lower[h], pick), wxs);
            return _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(up, wy0s), _mm256_mullo_epi32(down, wys)), 16);
          };
          mixedBG[h] = mix(pickBG);
          mixedRA[h] = mix(pickRA);
        }
        // Packed, each 128-bit half holds pixels 0, 1, 4, 5 (then 2, 3, 6,
        // 7) a channel pair each; gathered into the first channel of the
        // eight pixels, then the second.
        const __m256i words = _mm256_broadcastsi128_si256(_mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15));
        const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
        auto planes = [&](const __m256i *mixed) RD_AVX2_LAMBDA {
          return _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(_mm256_packus_epi32(mixed[0], mixed[1]), words), order);
        };
        const __m256i bg = planes(mixedBG), ra = planes(mixedRA);
        t16[0] = _mm256_castsi256_si128(ra);
        t16[1] = _mm256_extracti128_si256(bg, 1);
        t16[2] = _mm256_castsi256_si128(bg);
        t16[3] = _mm256_extracti128_si256(ra, 1);
      }
    }
    const __m128i old16 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row));
    if (!toPage) {
      // The colour arithmetic on 16-bit lanes: every product and sum below
      // stays under 65536, so it is the single-pixel path's arithmetic.
      __m128i c16[4];
      for (int k = 0; k < 4; ++k) {
        const __m128i v = colourFlat ? flat16[k] : Narrow(k == 0 ? r : k == 1 ? g : k == 2 ? b : a);
        if constexpr (kTextured)
          c16[k] = _mm_srli_epi16(_mm_mullo_epi16(t16[k], _mm_add_epi16(v, one16)), 8);
        else
          c16[k] = v;
      }
      if constexpr (kTextured && kBlend == DROVAK_BLEND_ALPHA) {
        // Wholly clear texels pass nothing, as in the single-pixel path.
        const __m256i clear = _mm256_cmpeq_epi32(_mm256_cvtepu16_epi32(c16[3]), _mm256_setzero_si256());
        pass = _mm256_andnot_si256(clear, pass);
        if (_mm256_testz_si256(pass, pass)) continue;
      }
      if constexpr (kFog) {
        // As the single-pixel path: the depth's step of the table, and the
        // move towards the fog colour divided towards zero.
        const __m256i idx = ClampToInt(at[AZ], _mm256_mul_ps(at[AZ], _mm256_set1_ps(32.0f)), 1.0f, 31);
        const __m256i f = _mm256_i32gather_epi32(fogWeight, idx, 4);
        const int fogC[3] = {c.fogR, c.fogG, c.fogB};
        for (int k = 0; k < 3; ++k) {
          const __m256i v = _mm256_cvtepu16_epi32(c16[k]);
          const __m256i product = _mm256_mullo_epi32(_mm256_sub_epi32(_mm256_set1_epi32(fogC[k]), v), f);
          const __m256i moved =
              _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(product), _mm256_set1_ps(255.0f)));
          c16[k] = Narrow(_mm256_add_epi32(v, moved));
        }
      }
      __m256i wide[4];
      for (int k = 0; k < 4; ++k) wide[k] = _mm256_zextsi128_si256(c16[k]);
      // Blending at alpha 255 gives the colour itself ((c x 255 + 127) / 255
      // is c): a group wholly opaque (most of a billboard's) skips the blend.
      if (kBlend == DROVAK_BLEND_ALPHA && _mm_movemask_epi8(_mm_cmpeq_epi16(c16[3], _mm_set1_epi16(255))) == 0xFFFF)
        out16 = _mm256_castsi256_si128(Pack565x16<DROVAK_BLEND_OPAQUE>(wide, _mm256_setzero_si256()));
      else
        out16 = _mm256_castsi256_si128(Pack565x16<kBlend>(wide, _mm256_zextsi128_si256(old16)));
    }
    const __m128i pass16 = _mm_packs_epi32(_mm256_castsi256_si128(pass), _mm256_extracti128_si256(pass, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(row), _mm_blendv_epi8(old16, out16, pass16));
    if (zWrite) {
      const __m128i z16 = _mm_packus_epi32(_mm256_castsi256_si128(zq), _mm256_extracti128_si256(zq, 1));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(zrow), _mm_blendv_epi8(zold16, z16, pass16));
    }
    if (edge) {
      std::memcpy(rowStart + x, shortRow, sizeof(uint16_t) * n);
      if (zrowStart) std::memcpy(zrowStart + x, shortDepth, sizeof(uint16_t) * n);
    }
  }
}

// Spans of rows of a triangle whose choices are made: a flat colour is
// white or not row by row (it may change down the triangle).
template <bool kTextured, int kBlend, bool kFilter, bool kFog, bool kFlat, bool kUpright>
RD_AVX2 void SpanAvx2(const Setup &s, const Piece *pieces, int count) {
  Fixed8 f;
  MakeFixed8(s, kFog, f);
  SpanConsts c = MakeConsts8(s, pieces[0].y, pieces[0].xl);
  for (int i = 0; i < count; ++i) {
    const int64_t y = pieces[i].y, xl = pieces[i].xl, xr = pieces[i].xr;
    if (i) NextRowConsts8(s, y, xl, c);
    if constexpr (kFlat) {
      // White: ByteOf gives 255 for all four channels. It does from 254.5
      // up (v + 0.5 is exact there) and for nothing below, NaN included:
      // one comparison of the four.
      static_assert(AG == AR + 1 && AB == AR + 2 && AA == AR + 3, "the colour channels lie side by side");
      if (_mm_movemask_ps(_mm_cmpge_ps(_mm_loadu_ps(c.base + AR), _mm_set1_ps(254.5f))) == 0xF)
        SpanAvx2Loop<kTextured, kBlend, kFilter, kFog, 2, kUpright>(s, f, c, xl, xr);
      else
        SpanAvx2Loop<kTextured, kBlend, kFilter, kFog, 1, kUpright>(s, f, c, xl, xr);
    } else {
      SpanAvx2Loop<kTextured, kBlend, kFilter, kFog, 0, kUpright>(s, f, c, xl, xr);
    }
  }
}

// The spans of one texturing and blend, by choice: filter 8, fog 4, flat
// colour 2, upright 1. Untextured and keyed triangles are never filtered
// here.
template <bool kTextured, int kBlend>
struct SpanAvx2Choices {
  using Fn = void (*)(const Setup &, const Piece *, int);
  template <int kChoice>
  static constexpr Fn Pick() {
    constexpr bool filter = kTextured && kBlend != DROVAK_BLEND_KEY && (kChoice & 8) != 0;
    return SpanAvx2<kTextured, kBlend, filter, (kChoice & 4) != 0, (kChoice & 2) != 0, (kChoice & 1) != 0>;
  }
  template <int... kChoices>
  static constexpr std::array<Fn, sizeof...(kChoices)> Make(std::integer_sequence<int, kChoices...>) {
    return {Pick<kChoices>()...};
  }
  static constexpr std::array<Fn, 16> kSpan = Make(std::make_integer_sequence<int, 16>{});
};

// ---- sixteen pixels at a time ----------------------------------------------

#define RD_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512dq")))
#define RD_AVX512_LAMBDA __attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512dq")))

// ClampToInt on sixteen values.
RD_AVX512 inline __m512i ClampToInt16(__m512 v, __m512 scaled, float limit, int top) {
  const __mmask16 above = _mm512_cmp_ps_mask(v, _mm512_setzero_ps(), _CMP_GT_OQ);
  const __mmask16 below = _mm512_cmp_ps_mask(v, _mm512_set1_ps(limit), _CMP_LT_OQ);
  return _mm512_maskz_mov_epi32(above, _mm512_mask_cvttps_epi32(_mm512_set1_epi32(top), below, scaled));
}

RD_AVX512 inline __m256i ByteOf16(__m512 v) {
  return _mm512_cvtepi32_epi16(ClampToInt16(v, _mm512_add_ps(v, _mm512_set1_ps(0.5f)), 255.0f, 255));
}

// MakeConsts with the eight attribute planes as one vector of doubles: the
// same products and sums in the same order, so the same floats.
RD_AVX512 inline SpanConsts MakeConsts16(const Setup &s, int64_t y, int64_t xl) {
  SpanConsts c = MakeConstsNoPlanes(s, y);
  const __m512d dx = _mm512_set1_pd(static_cast<double>(xl) - s.x0);
  const __m512d dy = _mm512_set1_pd(static_cast<double>(y) - s.y0);
  const __m512d dadx = _mm512_loadu_pd(s.dadx);
  const __m512d sum = _mm512_add_pd(_mm512_add_pd(_mm512_loadu_pd(s.a0), _mm512_mul_pd(dadx, dx)),
                                    _mm512_mul_pd(_mm512_loadu_pd(s.dady), dy));
  _mm256_storeu_ps(c.base, _mm512_mask_cvtpd_ps(_mm256_setzero_ps(), 0xFF, sum));
  _mm256_storeu_ps(c.step, _mm512_mask_cvtpd_ps(_mm256_setzero_ps(), 0xFF, dadx));
  return c;
}

// What the sixteen-pixel loop works out once for the rows of a triangle it
// is handed.
struct Wide16 {
  __m512 step[ACOUNT];
  bool colourFlat;
  __m512i fogLow, fogHigh, fogColour[3];
};

RD_AVX512 inline void MakeWide16(const RasterState &st, const SpanConsts &c, Wide16 &w) {
  for (int k = 0; k < ACOUNT; ++k) w.step[k] = _mm512_set1_ps(c.step[k]);
  // A colour that does not change along the row (a step of 0 adds exactly
  // nothing) is worked out once a row.
  w.colourFlat = c.step[AR] == 0.0f && c.step[AG] == 0.0f && c.step[AB] == 0.0f && c.step[AA] == 0.0f;
  // The fog weight of each of the 32 depth steps: the larger of the table's
  // two halves.
  w.fogLow = _mm512_setzero_si512(), w.fogHigh = _mm512_setzero_si512();
  if (c.fog) {
    const __m256i halves = _mm256_max_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(st.fogTable)),
                                           _mm256_loadu_si256(reinterpret_cast<const __m256i *>(st.fogTable + 32)));
    w.fogLow = _mm512_cvtepu8_epi32(_mm256_castsi256_si128(halves));
    w.fogHigh = _mm512_cvtepu8_epi32(_mm256_extracti128_si256(halves, 1));
  }
  w.fogColour[0] = _mm512_set1_epi32(c.fogR);
  w.fogColour[1] = _mm512_set1_epi32(c.fogG);
  w.fogColour[2] = _mm512_set1_epi32(c.fogB);
}

// A filtered keyed texture and one whose sides are not powers of two take
// the single-pixel path.
template <bool kTextured, int kBlend>
inline bool WideTexture(const RasterState &st) {
  if constexpr (!kTextured) return true;
  const TexelImage *tex = st.texture;
  return PowerOfTwo(tex->width) && PowerOfTwo(tex->height) && !(kBlend == DROVAK_BLEND_KEY && st.filter);
}

enum { kGroupDone, kGroupStore, kGroupSingle };

// Sixteen pixels, lane i at offset[i] from the start of its row's span with
// that span's start values base[k][i]: the eight-pixel loop's arithmetic, a
// lane at a time. `zold` holds the depth under the lanes in `inSpan` (when
// there is a depth buffer) and `old()` gives their colour. Answers whether
// there is anything to store (`out16` and `zq` under `pass`), or that a
// lane's texture coordinates lie far out and the pixels take the
// single-pixel path.
template <bool kTextured, int kBlend, typename OldColour>
RD_AVX512 inline int Shade16(const RasterState &st, const SpanConsts &c, const Wide16 &wide, const __m512 *base,
                             __m512 offset, __mmask16 inSpan, __m256i zold, const OldColour &old, __mmask16 &pass,
                             __m256i &out16, __m256i &zq) {
  const TexelImage *tex = st.texture;
  const bool filter = st.filter;
  const __m256i one16 = _mm256_set1_epi16(1);
  const __m512 absmask = _mm512_castsi512_ps(_mm512_set1_epi32(0x7FFFFFFF));
  const __m512i byte = _mm512_set1_epi32(0xFF);
  auto at = [&](int k) RD_AVX512_LAMBDA { return _mm512_add_ps(base[k], _mm512_mul_ps(wide.step[k], offset)); };
  const __m512 z = at(AZ);
  zq = _mm512_cvtepi32_epi16(
      ClampToInt16(z, _mm512_add_ps(_mm512_mul_ps(z, _mm512_set1_ps(65535.0f)), _mm512_set1_ps(0.5f)), 1.0f, 65535));
  pass = inSpan;
  if (c.zTest) pass = _kandn_mask16(_mm256_cmpgt_epu16_mask(zq, zold), pass);
  if (pass == 0) return kGroupDone;
  __m256i c16[4];
  for (int k = 0; k < 4; ++k) c16[k] = ByteOf16(wide.colourFlat ? base[AR + k] : at(AR + k));
  if constexpr (kTextured) {
    const __m512 w = _mm512_div_ps(_mm512_set1_ps(1.0f), at(AQ));
    __m512 fu = _mm512_mul_ps(_mm512_mul_ps(at(AU), w), _mm512_set1_ps(static_cast<float>(tex->width)));
    __m512 fv = _mm512_mul_ps(_mm512_mul_ps(at(AV), w), _mm512_set1_ps(static_cast<float>(tex->height)));
    if (filter) {
      fu = _mm512_sub_ps(fu, _mm512_set1_ps(0.5f));
      fv = _mm512_sub_ps(fv, _mm512_set1_ps(0.5f));
    }
    const __mmask16 near =
        _mm512_cmp_ps_mask(_mm512_and_ps(fu, absmask), _mm512_set1_ps(1e8f), _CMP_LT_OQ) &
        _mm512_cmp_ps_mask(_mm512_and_ps(fv, absmask), _mm512_set1_ps(1e8f), _CMP_LT_OQ);
    if ((near & inSpan) != inSpan) return kGroupSingle;
    const __m512 flu = _mm512_roundscale_ps(fu, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    const __m512 flv = _mm512_roundscale_ps(fv, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    const __m512i maskx = _mm512_set1_epi32(tex->width - 1), masky = _mm512_set1_epi32(tex->height - 1);
    const __m512i ix = _mm512_and_si512(_mm512_cvttps_epi32(flu), maskx);
    const __m512i iy = _mm512_and_si512(_mm512_cvttps_epi32(flv), masky);
    const __m512i stride = _mm512_set1_epi32(tex->stride);
    const __m512i index = _mm512_add_epi32(_mm512_mullo_epi32(iy, stride), ix);
    const int *texels = reinterpret_cast<const int *>(tex->argb.data());
    __m512i t = filter ? _mm512_setzero_si512() : _mm512_i32gather_epi32(index, texels, 4);
    if constexpr (kBlend == DROVAK_BLEND_KEY) {
      // The flags are bytes; the array has room for the three read past
      // the last.
      const __m512i keyed = _mm512_i32gather_epi32(index, tex->keyed.data(), 1);
      pass = _kandn_mask16(_mm512_test_epi32_mask(keyed, byte), pass);
      if (pass == 0) return kGroupDone;
    }
    __m256i t16[4];  // red, green, blue, alpha of the sixteen samples
    if (!filter) {
      t16[0] = _mm512_cvtepi32_epi16(_mm512_and_si512(_mm512_srli_epi32(t, 16), byte));
      t16[1] = _mm512_cvtepi32_epi16(_mm512_and_si512(_mm512_srli_epi32(t, 8), byte));
      t16[2] = _mm512_cvtepi32_epi16(_mm512_and_si512(t, byte));
      t16[3] = _mm512_cvtepi32_epi16(_mm512_srli_epi32(t, 24));
    } else {
      const __m512 scale = _mm512_set1_ps(256.0f);
      const __m512i top = _mm512_set1_epi32(256);
      const __m512i wx = _mm512_min_epi32(
          _mm512_max_epi32(_mm512_cvttps_epi32(_mm512_mul_ps(_mm512_sub_ps(fu, flu), scale)), _mm512_setzero_si512()), top);
      const __m512i wy = _mm512_min_epi32(
          _mm512_max_epi32(_mm512_cvttps_epi32(_mm512_mul_ps(_mm512_sub_ps(fv, flv), scale)), _mm512_setzero_si512()), top);
      // Each texel and its right-hand neighbour in one 64-bit load, on
      // this row and the next (see TexelImage::stride): eight pixels' pairs
      // in each of the four loads.
      const __m512i below = _mm512_add_epi32(index, stride);
      const __m512i upper[2] = {_mm512_i32gather_epi64(_mm512_castsi512_si256(index), texels, 4),
                                _mm512_i32gather_epi64(_mm512_extracti64x4_epi64(index, 1), texels, 4)};
      const __m512i lower[2] = {_mm512_i32gather_epi64(_mm512_castsi512_si256(below), texels, 4),
                                _mm512_i32gather_epi64(_mm512_extracti64x4_epi64(below, 1), texels, 4)};
      // A pair's left and right values of one channel become the two
      // halves of a 32-bit lane (blue and green lanes from one shuffle,
      // red and alpha from the other), so one multiply-add weighs them
      // across: left x (256 - wx) + right x wx, the single-pixel sum.
      const __m512i pickBG = _mm512_broadcast_i32x4(PickPairs(kPickBG));
      const __m512i pickRA = _mm512_broadcast_i32x4(PickPairs(kPickRA));
      const __m512i xWeights = _mm512_or_si512(_mm512_sub_epi32(top, wx), _mm512_slli_epi32(wx, 16));
      const __m512i firstEight = _mm512_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
      __m512i mixedBG[2], mixedRA[2];
      for (int h = 0; h < 2; ++h) {
        // Lane j of these holds a channel of pixel 8h + j / 2.
        const __m512i spread = _mm512_add_epi32(firstEight, _mm512_set1_epi32(8 * h));
        const __m512i wxs = _mm512_permutexvar_epi32(spread, xWeights);
        const __m512i wys = _mm512_permutexvar_epi32(spread, wy), wy0s = _mm512_sub_epi32(top, wys);
        auto mix = [&](__m512i pick) RD_AVX512_LAMBDA {
          const __m512i up = _mm512_madd_epi16(_mm512_shuffle_epi8(upper[h], pick), wxs);
          const __m512i down = _mm512_madd_epi16(_mm512_shuffle_epi8(lower[h], pick), wxs);
          return _mm512_srli_epi32(_mm512_add_epi32(_mm512_mullo_epi32(up, wy0s), _mm512_mullo_epi32(down, wys)), 16);
        };
        mixedBG[h] = mix(pickBG);
        mixedRA[h] = mix(pickRA);
      }
      // Back to one channel of sixteen pixels a half: pixel i's first
      // channel is 16-bit word 4i of its half, the second word 4i + 2.
      alignas(64) static constexpr uint16_t kWords[32] = {0, 4,  8,  12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60,
                                                          2, 6, 10, 14, 18, 22, 26, 30, 34, 38, 42, 46, 50, 54, 58, 62};
      const __m512i gatherWords = _mm512_load_si512(kWords);
      const __m512i bg = _mm512_permutex2var_epi16(mixedBG[0], gatherWords, mixedBG[1]);
      const __m512i ra = _mm512_permutex2var_epi16(mixedRA[0], gatherWords, mixedRA[1]);
      t16[0] = _mm512_castsi512_si256(ra);
      t16[1] = _mm512_extracti64x4_epi64(bg, 1);
      t16[2] = _mm512_castsi512_si256(bg);
      t16[3] = _mm512_extracti64x4_epi64(ra, 1);
    }
    for (int k = 0; k < 4; ++k)
      c16[k] = _mm256_srli_epi16(_mm256_mullo_epi16(t16[k], _mm256_add_epi16(c16[k], one16)), 8);
    // Wholly clear texels pass nothing, as in the single-pixel path.
    if constexpr (kBlend == DROVAK_BLEND_ALPHA) {
      pass &= _mm256_test_epi16_mask(c16[3], c16[3]);
      if (pass == 0) return kGroupDone;
    }
  }
  if (c.fog) {
    // The depth's step of the table, then colour + (fog - colour) x weight
    // / 255 as the single-pixel path divides: towards zero.
    const __m512i idx = ClampToInt16(z, _mm512_mul_ps(z, _mm512_set1_ps(32.0f)), 1.0f, 31);
    const __m512i f = _mm512_permutex2var_epi32(wide.fogLow, idx, wide.fogHigh);
    for (int k = 0; k < 3; ++k) {
      const __m512i v = _mm512_cvtepu16_epi32(c16[k]);
      const __m512i product = _mm512_mullo_epi32(_mm512_sub_epi32(wide.fogColour[k], v), f);
      const __m512i moved =
          _mm512_cvttps_epi32(_mm512_div_ps(_mm512_cvtepi32_ps(product), _mm512_set1_ps(255.0f)));
      c16[k] = _mm512_cvtepi32_epi16(_mm512_add_epi32(v, moved));
    }
  }
  out16 = Pack565x16<kBlend>(c16, kBlend == DROVAK_BLEND_ALPHA ? old() : _mm256_setzero_si256());
  return kGroupStore;
}

// The eight-pixel loop's work on sixteen pixels, where the processor has
// AVX-512: the lanes past a span's end are masked off, so loads and stores
// never reach beyond it. Fog and the colour key of nearest texels are worked
// out here too; a filtered keyed texture, one whose sides are not powers of
// two, and a group whose texture coordinates lie far out take the
// single-pixel path.
template <bool kTextured, int kBlend>
RD_AVX512 void SpanAvx512(const Setup &s, int64_t y, int64_t xl, int64_t xr) {
  const RasterState &st = s.st;
  const SpanConsts c = MakeConsts16(s, y, xl);
  if (!WideTexture<kTextured, kBlend>(st)) {
    for (int64_t x = xl; x <= xr; ++x) ShadePixel<kTextured, kBlend>(st, c, x, static_cast<float>(x - xl));
    return;
  }
  Wide16 wide;
  MakeWide16(st, c, wide);
  __m512 base[ACOUNT];
  for (int k = 0; k < ACOUNT; ++k) base[k] = _mm512_set1_ps(c.base[k]);
  const __m512 lanes = _mm512_setr_ps(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  for (int64_t x = xl; x <= xr; x += 16) {
    const int n = static_cast<int>(std::min<int64_t>(16, xr - x + 1));
    const __mmask16 inSpan = static_cast<__mmask16>((1u << n) - 1);
    uint16_t *row = c.row + x, *zrow = c.zrow ? c.zrow + x : nullptr;
    const __m512 offset = _mm512_add_ps(_mm512_set1_ps(static_cast<float>(x - xl)), lanes);
    const __m256i zold = zrow ? _mm256_maskz_loadu_epi16(inSpan, zrow) : _mm256_setzero_si256();
    __mmask16 pass;
    __m256i out16, zq;
    const int done = Shade16<kTextured, kBlend>(
        st, c, wide, base, offset, inSpan, zold,
        [&]() RD_AVX512_LAMBDA { return _mm256_maskz_loadu_epi16(inSpan, row); }, pass, out16, zq);
    if (done == kGroupSingle) {
      for (int i = 0; i < n; ++i) ShadePixel<kTextured, kBlend>(st, c, x + i, static_cast<float>(x + i - xl));
    } else if (done == kGroupStore) {
      _mm256_mask_storeu_epi16(row, pass, out16);
      if (c.zWrite) _mm256_mask_storeu_epi16(zrow, pass, zq);
    }
  }
}

// `p` moved back by `lanes` pixels, for a masked load or store whose first
// lane is `lanes` in: only the masked lanes are read or written.
inline uint16_t *Back(uint16_t *p, int lanes) {
  return reinterpret_cast<uint16_t *>(reinterpret_cast<uintptr_t>(p) - sizeof(uint16_t) * static_cast<unsigned>(lanes));
}

// Short spans of several rows of a triangle, sixteen pixels in all at most,
// side by side in one group: each lane starts from its own row's values, so
// every pixel is the one SpanAvx512 draws, and a triangle a few pixels wide
// costs one group for several rows instead of one for each (the rows' long
// chain from depth to texel to page is waited for once).
template <bool kTextured, int kBlend>
RD_AVX512 void PiecesAvx512(const Setup &s, const Piece *pieces, int count) {
  const RasterState &st = s.st;
  if (count <= 1 || !WideTexture<kTextured, kBlend>(st)) {
    for (int i = 0; i < count; ++i) SpanAvx512<kTextured, kBlend>(s, pieces[i].y, pieces[i].xl, pieces[i].xr);
    return;
  }
  SpanConsts c[16];
  int first[16];
  __mmask16 mask[16];
  __m512 base[ACOUNT];
  const __m512 lanes = _mm512_setr_ps(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  __m512 offset = lanes;
  __m256i zold = _mm256_setzero_si256();
  int used = 0;
  for (int i = 0; i < count; ++i) {
    const Piece &p = pieces[i];
    c[i] = MakeConsts16(s, p.y, p.xl);
    const int n = static_cast<int>(p.xr - p.xl + 1);
    first[i] = used;
    mask[i] = static_cast<__mmask16>(((1u << n) - 1) << used);
    for (int k = 0; k < ACOUNT; ++k) {
      const __m512 start = _mm512_set1_ps(c[i].base[k]);
      base[k] = i == 0 ? start : _mm512_mask_mov_ps(base[k], mask[i], start);
    }
    if (used) offset = _mm512_mask_sub_ps(offset, mask[i], lanes, _mm512_set1_ps(static_cast<float>(used)));
    if (c[i].zrow) zold = _mm256_mask_loadu_epi16(zold, mask[i], Back(c[i].zrow + p.xl, used));
    used += n;
  }
  Wide16 wide;
  MakeWide16(st, c[0], wide);
  const __mmask16 inSpan = static_cast<__mmask16>((1u << used) - 1);
  __mmask16 pass;
  __m256i out16, zq;
  const int done = Shade16<kTextured, kBlend>(
      st, c[0], wide, base, offset, inSpan, zold,
      [&]() RD_AVX512_LAMBDA {
        __m256i old = _mm256_setzero_si256();
        for (int i = 0; i < count; ++i)
          old = _mm256_mask_loadu_epi16(old, mask[i], Back(c[i].row + pieces[i].xl, first[i]));
        return old;
      },
      pass, out16, zq);
  if (done == kGroupSingle) {
    for (int i = 0; i < count; ++i)
      for (int64_t x = pieces[i].xl; x <= pieces[i].xr; ++x)
        ShadePixel<kTextured, kBlend>(st, c[i], x, static_cast<float>(x - pieces[i].xl));
  } else if (done == kGroupStore) {
    for (int i = 0; i < count; ++i) {
      const __mmask16 m = pass & mask[i];
      if (m == 0) continue;
      _mm256_mask_storeu_epi16(Back(c[i].row + pieces[i].xl, first[i]), m, out16);
      if (c[i].zWrite) _mm256_mask_storeu_epi16(Back(c[i].zrow + pieces[i].xl, first[i]), m, zq);
    }
  }
}
#endif

using SpanFn = void (*)(const Setup &, int64_t, int64_t, int64_t);
// Draws several short spans of one triangle together (see PiecesAvx512).
using PiecesFn = void (*)(const Setup &, const Piece *, int);

int gSpanKind = -1;
int SpanKind() {
  if (gSpanKind < 0) ChooseSpanKind();
  return gSpanKind;
}

// Null where the pixel loops draw a row at a time.
PiecesFn ChoosePieces(const RasterState &st) {
#if defined(__x86_64__) || defined(__i386__)
  const bool t = st.texture != nullptr;
  if (SpanKind() == kSpanAvx512) {
    switch (st.blend) {
      case DROVAK_BLEND_KEY: return t ? PiecesAvx512<true, DROVAK_BLEND_KEY> : PiecesAvx512<false, DROVAK_BLEND_KEY>;
      case DROVAK_BLEND_ALPHA: return t ? PiecesAvx512<true, DROVAK_BLEND_ALPHA> : PiecesAvx512<false, DROVAK_BLEND_ALPHA>;
      case DROVAK_BLEND_OPAQUE: return t ? PiecesAvx512<true, DROVAK_BLEND_OPAQUE> : PiecesAvx512<false, DROVAK_BLEND_OPAQUE>;
      default: break;
    }
  }
#else
  (void)st;
#endif
  return nullptr;
}

#if defined(__x86_64__) || defined(__i386__)
// The eight-pixel loop for a triangle's rows: its filtering and fog, and
// whether its colour (a step of 0 adds exactly nothing) and its depth and q
// are the same along every row, are the triangle's, chosen once. Null for
// a texture whose sides are not powers of two, or a filtered keyed one:
// they take the plain loop.
PiecesFn ChooseRowsAvx2(const Setup &s) {
  const RasterState &st = s.st;
  const bool t = st.texture != nullptr;
  const bool filter = t && st.filter;
  if (t && (!PowerOfTwo(st.texture->width) || !PowerOfTwo(st.texture->height) ||
            (st.blend == DROVAK_BLEND_KEY && filter)))
    return nullptr;
  auto still = [&](int k) { return static_cast<float>(s.dadx[k]) == 0.0f; };
  const bool flat = still(AR) && still(AG) && still(AB) && still(AA);
  const bool upright = still(AZ) && still(AQ);
  const bool fog = st.fog && st.fogTable != nullptr;
  const int choice = (filter ? 8 : 0) | (fog ? 4 : 0) | (flat ? 2 : 0) | (upright ? 1 : 0);
  switch (st.blend) {
    case DROVAK_BLEND_KEY:
      return t ? SpanAvx2Choices<true, DROVAK_BLEND_KEY>::kSpan[choice]
               : SpanAvx2Choices<false, DROVAK_BLEND_KEY>::kSpan[choice];
    case DROVAK_BLEND_ALPHA:
      return t ? SpanAvx2Choices<true, DROVAK_BLEND_ALPHA>::kSpan[choice]
               : SpanAvx2Choices<false, DROVAK_BLEND_ALPHA>::kSpan[choice];
    default:
      return t ? SpanAvx2Choices<true, DROVAK_BLEND_OPAQUE>::kSpan[choice]
               : SpanAvx2Choices<false, DROVAK_BLEND_OPAQUE>::kSpan[choice];
  }
}

#endif

// The eight-pixel loop's rows for the triangle, or null where its spans
// are drawn a row at a time by ChooseSpan's loop.
PiecesFn ChooseRows(const Setup &s) {
#if defined(__x86_64__) || defined(__i386__)
  if (SpanKind() == kSpanAvx2 && s.st.blend >= DROVAK_BLEND_OPAQUE && s.st.blend <= DROVAK_BLEND_ALPHA)
    return ChooseRowsAvx2(s);
#else
  (void)s;
#endif
  return nullptr;
}

SpanFn ChooseSpan(const Setup &s) {
  const RasterState &st = s.st;
  const bool t = st.texture != nullptr;
#if defined(__x86_64__) || defined(__i386__)
  if (SpanKind() == kSpanAvx512) {
    switch (st.blend) {
      case DROVAK_BLEND_KEY: return t ? SpanAvx512<true, DROVAK_BLEND_KEY> : SpanAvx512<false, DROVAK_BLEND_KEY>;
      case DROVAK_BLEND_ALPHA: return t ? SpanAvx512<true, DROVAK_BLEND_ALPHA> : SpanAvx512<false, DROVAK_BLEND_ALPHA>;
      case DROVAK_BLEND_OPAQUE: return t ? SpanAvx512<true, DROVAK_BLEND_OPAQUE> : SpanAvx512<false, DROVAK_BLEND_OPAQUE>;
      default: break;
    }
  }
#endif
  switch (st.blend) {
    case DROVAK_BLEND_KEY: return t ? Span<true, DROVAK_BLEND_KEY> : Span<false, DROVAK_BLEND_KEY>;
    case DROVAK_BLEND_ALPHA: return t ? Span<true, DROVAK_BLEND_ALPHA> : Span<false, DROVAK_BLEND_ALPHA>;
    default: return t ? Span<true, DROVAK_BLEND_OPAQUE> : Span<false, DROVAK_BLEND_OPAQUE>;
  }
}

// Rows first..last of a triangle. Each edge bounds a row's span by
// floor((c(y) - bias) / (|dy| x 16)), c growing by 16 dx a row: the quotient
// and remainder are carried from row to row, exactly as dividing anew.
// With `rows`, every row's span goes to it, up to sixteen at a time.
void Rows(const Setup &s, SpanFn span, PiecesFn pieces, PiecesFn rows, int64_t first, int64_t last) {
  const Target &tg = s.tg;
  // A level edge leaves a row empty when dx (16 y - yi) < bias, which grows
  // (dx > 0) or falls (dx < 0) with y: its empty rows come first (last), and
  // are cut from the rows here, each tested as every row was, so that the
  // rows below test none.
  for (const Edge &ed : s.e) {
    if (ed.dy != 0) continue;
    const auto empty = [&](int64_t y) { return ed.dx * (y * 16 - ed.yi) < ed.bias; };
    if (ed.dx > 0) {
      while (first <= last && empty(first)) ++first;
    } else if (ed.dx < 0) {
      while (first <= last && empty(last)) --last;
    } else if (empty(first)) {
      return;
    }
  }
  if (first > last) return;
  struct Bound {
    int64_t q, r, d, kq, kr;
    bool left;
  } bounds[3];
  int nb = 0;
  for (const Edge &ed : s.e) {
    if (ed.dy == 0) continue;
    Bound &b = bounds[nb++];
    b.left = ed.dy < 0;
    b.d = (b.left ? -ed.dy : ed.dy) * 16;
    FloorDivMod(ed.dx * (first * 16 - ed.yi) + ed.dy * ed.xi - ed.bias, b.d, b.q, b.r);
    FloorDivMod(ed.dx * 16, b.d, b.kq, b.kr);
  }
  // Short spans wait to be drawn several at a time.
  Piece waiting[16];
  int waitingCount = 0;
  int64_t waitingPixels = 0;
  for (int64_t y = first; y <= last; ++y) {
    int64_t xl = std::max<int64_t>(tg.clipLeft, 0), xr = std::min<int64_t>(tg.width, tg.clipRight) - 1;
    for (int i = 0; i < nb; ++i) {
      Bound &b = bounds[i];
      // Left edges: ceil((bias - c) / d) = -floor((c - bias) / d).
      if (b.left) xl = std::max(xl, -b.q);
      else xr = std::min(xr, b.q);
      // The carry without a branch: it comes as the edge's slope has it,
      // which a branch would guess wrong half the time.
      b.r += b.kr;
      const int64_t carry = b.r >= b.d;
      b.q += b.kq + carry;
      b.r -= b.d & -carry;
    }
    if (xl > xr) continue;
    if (y < last) {
      // The next row's span starts and ends near this one's: its lines of
      // the page and the depth buffer are asked for while this row draws
      // (small triangles all over the page would wait for each in turn).
      const int64_t next = (y + 1) * tg.pitch;
      __builtin_prefetch(tg.colour + next + xl, 1);
      __builtin_prefetch(tg.colour + next + xr, 1);
      if (tg.depth) {
        __builtin_prefetch(tg.depth + (y + 1) * tg.depthPitch + xl, 1);
        __builtin_prefetch(tg.depth + (y + 1) * tg.depthPitch + xr, 1);
      }
    }
    if (rows) {
      if (waitingCount == 16) {
        rows(s, waiting, waitingCount);
        waitingCount = 0;
      }
      waiting[waitingCount++] = {y, xl, xr};
      continue;
    }
    const int64_t n = xr - xl + 1;
    if (!pieces || n >= 16) {
      span(s, y, xl, xr);
      continue;
    }
    if (waitingPixels + n > 16) {
      pieces(s, waiting, waitingCount);
      waitingCount = 0;
      waitingPixels = 0;
    }
    waiting[waitingCount++] = {y, xl, xr};
    waitingPixels += n;
  }
  if (waitingCount) (rows ? rows : pieces)(s, waiting, waitingCount);
}

// Triangles wait in a queue, set up, until something reads, shows or changes
// the pages or the textures; then the page is cut into bands of rows that the
// drawing threads share, each band drawing every queued triangle that
// reaches it, in the order they came. Rows do not depend on each other, so
// the pixels are those of drawing each triangle whole, one after another.
struct Queued {
  Setup s;
  SpanFn span;
  PiecesFn pieces, rows;
  int64_t area;  // of the bounding box: what the queue costs to draw
};
constexpr size_t kQueueMax = 4096;
constexpr int64_t kBandRows = 16;
// Below this much work a queue is drawn by the calling thread alone.
constexpr int64_t kShareArea = 16 * 1024;
std::vector<Queued> gQueue;
int64_t gQueuedArea = 0;
// The rows of each queued triangle, apart from the rest: the bands are
// sorted out from these without reading the whole queue again.
struct RowRange {
  int32_t first, last;
};
std::vector<RowRange> gQueuedRows;
int64_t gQueuedTop = 0, gQueuedBottom = 0;

// Fills waiting before the queue's triangles (a page and its depth).
struct Fill {
  uint16_t *pixels;
  int32_t width, height;
  uint16_t value;
};
Fill gFills[2];
int gFillCount = 0;

void FillRows(const Fill &f, int64_t first, int64_t last) {
  if (first > last) return;
  const size_t row = static_cast<size_t>(f.width);
  uint16_t *from = f.pixels + first * row, *to = f.pixels + (last + 1) * row;
  // The usual values (black, the farthest depth) are one byte twice.
  if ((f.value & 0xFF) == (f.value >> 8)) std::memset(from, f.value & 0xFF, sizeof(uint16_t) * (to - from));
  else std::fill(from, to, f.value);
}

// Queues of small triangles (fewer bounding-box pixels a triangle than
// this) gain from the threads on a quiet machine and lose on a busy one,
// where a band held by a thread that lost its processor costs more than the
// rows are worth. They go whichever way drew them at less time a pixel
// lately; every 16th such queue tries the other way again.
constexpr int64_t kSmallTriangle = 4096;
// A queue this large is shared whatever its triangles' sizes: a frame's
// whole scene can be thousands of small ground triangles beside a few large
// objects, and drawn alone on a trial it would take twice as long.
constexpr int64_t kWholeShareArea = 512 * 1024;
struct SmallQueueCost {
  double perPixel[2] = {0, 0};  // seconds: drawn alone, shared
  uint32_t count = 0;
} gSmallCost;

bool ShareSmallQueue() {
  SmallQueueCost &c = gSmallCost;
  if (c.perPixel[0] == 0) return false;
  if (c.perPixel[1] == 0) return true;
  const bool better = c.perPixel[1] < c.perPixel[0];
  return ++c.count % 16 == 0 ? !better : better;
}

void RecordSmallQueue(bool shared, double seconds, int64_t area) {
  double &cost = gSmallCost.perPixel[shared ? 1 : 0];
  const double now = seconds / static_cast<double>(area);
  cost = cost == 0 ? now : 0.75 * cost + 0.25 * now;
}

// A part of the queue handed to the drawing threads while the calling
// thread goes on setting up triangles and building textures (a frame's
// objects each bring a texture to build): the threads would otherwise wait
// for the whole frame's queue. One part at a time, each drawn whole (the
// fills waiting before its triangles first) before the next part or the
// rest of the queue, so the pixels are the same.
struct Batch {
  std::vector<Queued> queue;
  std::vector<RowRange> rows;
  Fill fills[2];
  int fillCount = 0;
  std::vector<uint32_t> start, list;  // each band's triangles, in the order they came
  int64_t top = 0, bottom = 0;
  bool handedOut = false;
} gBatch;
// The queued area at which the queue goes to idle drawing threads.
constexpr int64_t kBatchArea = 64 * 1024;

void DrawBatchBand(void *context, int64_t band) {
  const Batch &b = *static_cast<const Batch *>(context);
  const int64_t first = b.top + band * kBandRows, last = std::min(b.bottom, first + kBandRows - 1);
  for (int i = 0; i < b.fillCount; ++i)
    FillRows(b.fills[i], first, std::min<int64_t>(last, b.fills[i].height - 1));
  for (uint32_t k = b.start[band]; k < b.start[band + 1]; ++k) {
    const Queued &q = b.queue[b.list[k]];
    Rows(q.s, q.span, q.pieces, q.rows, std::max(first, q.s.yStart), std::min(last, q.s.yEnd));
  }
}

// Waits for the part handed out (the calling thread draws its bands left).
void FinishBatch() {
  if (!gBatch.handedOut) return;
  WaitForSharedWork();
  gBatch.handedOut = false;
  gBatch.queue.clear();
  gBatch.rows.clear();
  gBatch.fillCount = 0;
}

// The queue, and the fills waiting before it, to the drawing threads when
// they have finished the last part.
void DrawLater() {
  if (SharedWorkBusy()) return;
  FinishBatch();
  Batch &b = gBatch;
  b.queue.swap(gQueue);
  b.rows.swap(gQueuedRows);
  b.top = gQueuedTop, b.bottom = gQueuedBottom;
  b.fillCount = gFillCount;
  for (int i = 0; i < gFillCount; ++i) {
    b.fills[i] = gFills[i];
    b.top = 0;
    b.bottom = std::max<int64_t>(b.bottom, gFills[i].height - 1);
  }
  gFillCount = 0;
  const int64_t bands = (b.bottom - b.top + kBandRows) / kBandRows;
  b.start.assign(static_cast<size_t>(bands) + 1, 0);
  for (const RowRange &r : b.rows)
    for (int64_t i = (r.first - b.top) / kBandRows; i <= (r.last - b.top) / kBandRows; ++i) ++b.start[i + 1];
  for (int64_t i = 0; i < bands; ++i) b.start[i + 1] += b.start[i];
  b.list.resize(b.start[bands]);
  std::vector<uint32_t> fill(b.start.begin(), b.start.end() - 1);
  for (uint32_t k = 0; k < b.rows.size(); ++k) {
    const RowRange &r = b.rows[k];
    for (int64_t i = (r.first - b.top) / kBandRows; i <= (r.last - b.top) / kBandRows; ++i) b.list[fill[i]++] = k;
  }
  gQueuedArea = 0;
  b.handedOut = ShareWorkLaterCall(bands, DrawBatchBand, &b);
  if (b.handedOut) return;
  // No drawing threads: drawn here and now.
  for (int64_t i = 0; i < bands; ++i) DrawBatchBand(&b, i);
  b.queue.clear();
  b.rows.clear();
  b.fillCount = 0;
}

void Enqueue(const Setup &s, SpanFn span, PiecesFn pieces, PiecesFn rows, int64_t area) {
  if (gQueue.capacity() < kQueueMax) {
    gQueue.reserve(kQueueMax);
    gQueuedRows.reserve(kQueueMax);
  }
  gQueuedTop = gQueue.empty() ? s.yStart : std::min(gQueuedTop, s.yStart);
  gQueuedBottom = gQueue.empty() ? s.yEnd : std::max(gQueuedBottom, s.yEnd);
  gQueue.push_back({s, span, pieces, rows, area});
  gQueuedRows.push_back({static_cast<int32_t>(s.yStart), static_cast<int32_t>(s.yEnd)});
  Setup &q = gQueue.back().s;
  if (q.st.fog && q.st.fogTable) {
    std::memcpy(q.fogTable, q.st.fogTable, sizeof q.fogTable);
    q.st.fogTable = q.fogTable;
  }
  gQueuedArea += area;
  if (gQueue.size() == kQueueMax) {
    // A full queue goes to the drawing threads too, once they have drawn the
    // last part (this thread helps them finish it): this thread goes back to
    // setting up the frame's triangles rather than drawing the queue, so
    // thousands of small ground triangles keep the threads busy beside it.
    FinishBatch();
    DrawLater();
  } else if (gQueuedArea >= kBatchArea) {
    DrawLater();
  }
}

void RasterSV(const Target &tg, const RasterState &st, SV v0, SV v1, SV v2) {
  int64_t X[3], Y[3];
  SV *v[3] = {&v0, &v1, &v2};
  for (int i = 0; i < 3; ++i) {
    X[i] = std::llround(v[i]->x * 16.0);
    Y[i] = std::llround(v[i]->y * 16.0);
  }
  int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
  if (area == 0) return;
  if (area < 0) {
    std::swap(v[1], v[2]);
    std::swap(X[1], X[2]);
    std::swap(Y[1], Y[2]);
    area = -area;
  }

  Setup s;
  s.tg = tg;
  s.st = st;
  for (int i = 0; i < 3; ++i) {
    int j = (i + 1) % 3;
    s.e[i].xi = X[i];
    s.e[i].yi = Y[i];
    s.e[i].dx = X[j] - X[i];
    s.e[i].dy = Y[j] - Y[i];
    bool topLeft = s.e[i].dy < 0 || (s.e[i].dy == 0 && s.e[i].dx > 0);
    s.e[i].bias = topLeft ? 0 : 1;
  }

  int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
  s.yStart = std::max<int64_t>(CeilDiv(minY, 16), std::max<int32_t>(tg.clipTop, 0));
  s.yEnd = std::min<int64_t>(FloorDiv(maxY, 16), std::min(tg.height, tg.clipBottom) - 1);
  if (s.yStart > s.yEnd) return;

  // Attribute planes from the snapped positions.
  s.x0 = X[0] / 16.0;
  s.y0 = Y[0] / 16.0;
  double ex1 = X[1] / 16.0 - s.x0, ey1 = Y[1] / 16.0 - s.y0;
  double ex2 = X[2] / 16.0 - s.x0, ey2 = Y[2] / 16.0 - s.y0;
  double det = ex1 * ey2 - ex2 * ey1;
  for (int k = 0; k < ACOUNT; ++k) {
    double d1 = static_cast<double>(v[1]->a[k]) - v[0]->a[k];
    double d2 = static_cast<double>(v[2]->a[k]) - v[0]->a[k];
    s.a0[k] = v[0]->a[k];
    s.dadx[k] = (d1 * ey2 - d2 * ey1) / det;
    s.dady[k] = (d2 * ex1 - d1 * ex2) / det;
  }

  const int64_t minX = std::max<int64_t>(FloorDiv(std::min({X[0], X[1], X[2]}), 16), 0);
  const int64_t maxX = std::min<int64_t>(FloorDiv(std::max({X[0], X[1], X[2]}), 16), tg.width - 1);
  Enqueue(s, ChooseSpan(s), ChoosePieces(st), ChooseRows(s), (s.yEnd - s.yStart + 1) * std::max<int64_t>(maxX - minX + 1, 1));
}

}  // namespace

void FlushTriangles() {
  FinishBatch();
  if (gQueue.empty()) {
    for (int i = 0; i < gFillCount; ++i) FillRows(gFills[i], 0, gFills[i].height - 1);
    gFillCount = 0;
    ReleaseRetiredImages();
    return;
  }
  int64_t top = gQueuedTop, bottom = gQueuedBottom;
  // Waiting fills are done band by band with the triangles, so the bands
  // cover their rows too.
  for (int i = 0; i < gFillCount; ++i) {
    top = 0;
    bottom = std::max<int64_t>(bottom, gFills[i].height - 1);
  }
  const bool small = gQueuedArea >= kShareArea && gQueuedArea < kWholeShareArea &&
                     gQueuedArea < kSmallTriangle * static_cast<int64_t>(gQueue.size());
  const bool share = gQueuedArea >= kShareArea && (!small || ShareSmallQueue());
  const auto started = std::chrono::steady_clock::now();
  if (!share && gFillCount == 0) {
    for (const Queued &q : gQueue) Rows(q.s, q.span, q.pieces, q.rows, q.s.yStart, q.s.yEnd);
  } else {
    // Each band's triangles, in the order they came.
    const int64_t bands = (bottom - top + kBandRows) / kBandRows;
    static std::vector<uint32_t> start, list;
    start.assign(static_cast<size_t>(bands) + 1, 0);
    for (const RowRange &r : gQueuedRows)
      for (int64_t b = (r.first - top) / kBandRows; b <= (r.last - top) / kBandRows; ++b) ++start[b + 1];
    for (int64_t b = 0; b < bands; ++b) start[b + 1] += start[b];
    list.resize(start[bands]);
    static std::vector<uint32_t> fill;
    fill.assign(start.begin(), start.end() - 1);
    for (uint32_t i = 0; i < gQueuedRows.size(); ++i) {
      const RowRange &r = gQueuedRows[i];
      for (int64_t b = (r.first - top) / kBandRows; b <= (r.last - top) / kBandRows; ++b) list[fill[b]++] = i;
    }
    const int fills = gFillCount;
    auto drawBand = [&](int64_t band) {
      const int64_t first = top + band * kBandRows, last = std::min(bottom, first + kBandRows - 1);
      for (int i = 0; i < fills; ++i) FillRows(gFills[i], first, std::min<int64_t>(last, gFills[i].height - 1));
      for (uint32_t k = start[band]; k < start[band + 1]; ++k) {
        const Queued &q = gQueue[list[k]];
        Rows(q.s, q.span, q.pieces, q.rows, std::max(first, q.s.yStart), std::min(last, q.s.yEnd));
      }
    };
    if (share) {
      ShareWork(bands, drawBand);
    } else {
      for (int64_t b = 0; b < bands; ++b) drawBand(b);
    }
  }
  if (small)
    RecordSmallQueue(share, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
                     gQueuedArea);
  gQueue.clear();
  gQueuedRows.clear();
  gQueuedArea = 0;
  gFillCount = 0;
  ReleaseRetiredImages();
}

void FillLater(uint16_t *pixels, int32_t width, int32_t height, uint16_t value) {
  // Fills go before every queued triangle: one after triangles waits for
  // them to be drawn.
  if (!gQueue.empty() || gFillCount == 2) FlushTriangles();
  if (!pixels || width <= 0 || height <= 0) return;
  gFills[gFillCount++] = {pixels, width, height, value};
}

bool TrianglesQueued() { return !gQueue.empty() || gBatch.handedOut; }

int SpanKindChosen() { return SpanKind(); }

void ChooseSpanKind() {
  // QRL_RENDERER_LANES=1 keeps the one-pixel loop, 8 goes no wider than the
  // eight-pixel one.
  const char *lanes = std::getenv("QRL_RENDERER_LANES");
  const int widest = lanes && *lanes ? std::atoi(lanes) : 16;
  gSpanKind = kSpanPlain;
#if defined(__x86_64__) || defined(__i386__)
  if (widest >= 8 && __builtin_cpu_supports("avx2")) gSpanKind = kSpanAvx2;
  if (widest >= 16 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq"))
    gSpanKind = kSpanAvx512;
#else
  (void)widest;
#endif
}

void DrawTriangle(const Target &tg, const RasterState &st, const DROVAK_vertex &a, const DROVAK_vertex &b,
                  const DROVAK_vertex &c) {
  if (!tg.colour || tg.width <= 0 || tg.height <= 0) return;
  const bool persp = st.perspective && st.texture != nullptr;
  SV p[3] = {ToSV(a, persp), ToSV(b, persp), ToSV(c, persp)};
  for (const SV &s : p)
    if (!Finite(s)) return;  // a vertex at infinity or NaN has no place on the page

  double area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
  if (area == 0.0) return;
  if ((st.cull == 1 && area > 0) || (st.cull == 2 && area < 0)) return;

  bool inside = true;
  for (const SV &s : p)
    if (std::fabs(s.x) > kGuard || std::fabs(s.y) > kGuard) inside = false;
  if (inside) {
    RasterSV(tg, st, p[0], p[1], p[2]);
    return;
  }
  // Cut to the guard band; attributes are screen-linear, so the cut is exact.
  SV bufA[8], bufB[8];
  int n = 3;
  std::memcpy(static_cast<void *>(bufA), p, sizeof p);
  n = ClipPass(bufA, n, bufB, 0, kGuard, 1.0);
  n = ClipPass(bufB, n, bufA, 0, -kGuard, -1.0);
  n = ClipPass(bufA, n, bufB, 1, kGuard, 1.0);
  n = ClipPass(bufB, n, bufA, 1, -kGuard, -1.0);
  for (int i = 1; i + 1 < n; ++i) RasterSV(tg, st, bufA[0], bufA[i], bufA[i + 1]);
}

namespace {
void PlotPixel(const Target &tg, const RasterState &st, int64_t x, int64_t y, float z, uint32_t colour) {
  if (x < std::max<int64_t>(tg.clipLeft, 0) || y < std::max<int64_t>(tg.clipTop, 0) ||
      x >= std::min(tg.width, tg.clipRight) || y >= std::min(tg.height, tg.clipBottom))
    return;
  uint16_t zq = DepthOf(z);
  uint16_t *zp = tg.depth ? tg.depth + y * tg.depthPitch + x : nullptr;
  if (zp && st.zTest && zq > *zp) return;
  uint16_t *dst = tg.colour + y * tg.pitch + x;
  if (st.blend == DROVAK_BLEND_ALPHA) {
    uint32_t a = colour >> 24, d = Expand565(*dst), out = 0xFF000000u;
    for (int sh = 0; sh <= 16; sh += 8) {
      uint32_t s = (colour >> sh) & 0xFF, dd = (d >> sh) & 0xFF;
      out |= ((s * a + dd * (255 - a) + 127) / 255) << sh;
    }
    colour = out;
  }
  *dst = Pack565(colour);
  if (zp && st.zWrite) *zp = zq;
}

uint32_t LerpColour(uint32_t a, uint32_t b, float t) {
  uint32_t out = 0;
  for (int sh = 0; sh < 32; sh += 8) {
    float ca = static_cast<float>((a >> sh) & 0xFF), cb = static_cast<float>((b >> sh) & 0xFF);
    out |= static_cast<uint32_t>(ByteOf(ca + (cb - ca) * t)) << sh;
  }
  return out;
}
}  // namespace

void DrawLine(const Target &tg, const RasterState &st, const DROVAK_vertex &a, const DROVAK_vertex &b) {
  if (!tg.colour) return;
  double ax = a.x, ay = a.y, bx = b.x, by = b.y;
  if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) return;
  // Liang-Barsky against the page (one pixel of margin), so huge lines cost
  // no more than their visible part.
  double t0 = 0.0, t1 = 1.0, dx = bx - ax, dy = by - ay;
  const double lim[4][2] = {{-dx, ax + 1.0}, {dx, tg.width - ax}, {-dy, ay + 1.0}, {dy, tg.height - ay}};
  for (const auto &l : lim) {
    if (l[0] == 0.0) {
      if (l[1] < 0) return;
      continue;
    }
    double t = l[1] / l[0];
    if (l[0] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 > t1) return;
  }
  double length = std::max(std::fabs(dx), std::fabs(dy));
  if (length < 1e-9) return;
  int64_t first = static_cast<int64_t>(std::ceil(t0 * length));
  int64_t last = static_cast<int64_t>(std::ceil(t1 * length));  // exclusive: b itself is not drawn
  for (int64_t i = first; i < last; ++i) {
    double t = i / length;
    int64_t x = static_cast<int64_t>(std::floor(ax + dx * t + 0.5));
    int64_t y = static_cast<int64_t>(std::floor(ay + dy * t + 0.5));
    float z = static_cast<float>(a.z + (b.z - a.z) * t);
    PlotPixel(tg, st, x, y, z, LerpColour(a.colour, b.colour, static_cast<float>(t)));
  }
}

void DrawPoint(const Target &tg, const RasterState &st, const DROVAK_vertex &a) {
  if (!tg.colour || !std::isfinite(a.x) || !std::isfinite(a.y)) return;
  if (std::fabs(a.x) > kGuard || std::fabs(a.y) > kGuard) return;
  PlotPixel(tg, st, static_cast<int64_t>(std::floor(a.x + 0.5)), static_cast<int64_t>(std::floor(a.y + 0.5)), a.z,
            a.colour);
}

}  // namespace rd
