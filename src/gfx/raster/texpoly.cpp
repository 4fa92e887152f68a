// Textured polygons: clipping, the edge walk, the texture row tables and the
// span routines; and the per-row edge tables of the four-point shape draw.
#include "gfx/raster/texpoly.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "gfx/cora/convert.h"
#include "gfx/cora/gfx_report.h"
#include "gfx/cora/window.h"
#include "gfx/raster/polyedge.h"
#include "gfx/raster/span.h"
#include "sys/cora/cora_misc.h"

// Draws a textured polygon as horizontal spans and also builds per-row edge tables for other
// drawing code. TEXPOLY_draw brings the texture into a type the spans can read, clips the corners,
// installs the row table and walks the edges; for each row drawspan sets the steps and calls a
// span routine chosen by pixel format and mode. Texture, row table, steps and lookup are globals
// shared by these stages, so they must be set before a span routine runs and only one polygon can
// be drawn at a time. The table builders at the end depend only on the window's clip rows.
int32_t TEXPOLY_du = 0, TEXPOLY_dv = 0;
const uint8_t *TEXPOLY_texels = nullptr;
// Index of the current row table's first entry, shifted up by 16 so that adding a 16.16 v and
// shifting down gives the entry for that row directly.
uint32_t TEXPOLY_rowcode = 0;
const int32_t *TEXPOLY_rowtable = nullptr;
int32_t TEXPOLY_texwidth = 0, TEXPOLY_texheight = 0;
// Low half: the colour as a window pixel. Bit 31: set when the pixel is to be drawn in the keyed
// modes.
uint32_t TEXPOLY_lookup[256];
// One table per texel value, indexed by the destination byte. A null entry means the texel is
// opaque.
const uint8_t *TEXPOLY_translucency[256];

namespace {

constexpr const char *kFile = "\\cora\\cmn\\texpoly";
constexpr const char *kTableFile = "\\cora\\cmn\\linearmapf";
constexpr int kMaxTableRows = 1200;

// ---- texture row tables ----------------------------------------------------------

// Every row table in one array: the fixed tables of 2^s-byte rows (s = 0..7,
// 4 x 2^s + 3 entries each) first, then the dynamic table.
constexpr int fixedentries(int s) { return (4 << s) + 3; }
// 7 + 11 + 19 + 35 + 67 + 131 + 259 + 515 = 1044 entries; the dynamic table starts right after
// them.
constexpr int kFixedTotal = [] {
  int n = 0;
  for (int s = 0; s < 8; ++s) n += fixedentries(s);
  return n;
}();
std::vector<int32_t> rowarray;
// Index of each fixed table's first entry: 0, 7, 18 and so on.
int fixedstart[8];
int dynamicrowbytes = -1;
int dynamicrows = 0;  // rows the dynamic table holds

void buildfixedtables() {
  // The array is filled once. Later resizes leave at least kFixedTotal entries, so the fixed part
  // survives them.
  if (!rowarray.empty()) return;
  rowarray.resize(kFixedTotal);
  int at = 0;
  for (int s = 0; s < 8; ++s) {
    fixedstart[s] = at;
    for (int y = 0; y < fixedentries(s); ++y) rowarray[size_t(at + y)] = y << s;
    at += fixedentries(s);
  }
}

// ---- span helpers --------------------------------------------------------------------

inline const uint8_t *texel(int32_t u, int32_t v, int bytes) {
  // With rowcode 7 << 16 and v = 2.5 the index is 9, which is row 2 of the table of 2-byte rows
  // and holds offset 4. A negative v would land in the table before this one, so u and v must
  // already be inside the texture; drawspan sees to that.
  return TEXPOLY_texels + TEXPOLY_rowtable[(TEXPOLY_rowcode + uint32_t(v)) >> 16] + (u >> 16) * bytes;
}
inline uint16_t texel16(int32_t u, int32_t v) {
  uint16_t t;
  // memcpy because the address is only a byte pointer and need not suit a direct 16-bit read.
  std::memcpy(&t, texel(u, v, 2), 2);
  return t;
}
inline uint16_t load16(const uint8_t *d) {
  uint16_t p;
  std::memcpy(&p, d, 2);
  return p;
}
inline void store16(uint8_t *d, uint16_t p) { std::memcpy(d, &p, 2); }

// One rule per pixel of an 8-bit span: rule(texel, destination byte).
template <class Rule>
void span8(int32_t u, int32_t v, uint8_t *d, int count, Rule rule) {
  // Copied to locals because a write through a byte pointer may alias the globals, which would
  // otherwise have to be read again for each pixel.
  const int32_t du = TEXPOLY_du, dv = TEXPOLY_dv;
  for (int i = 0; i < count; ++i, u += du, v += dv) rule(*texel(u, v, 1), d[i]);
}

// Refuses an empty or oversized span with a report; callers must return without drawing when it
// yields false.
bool lookupcount(int32_t u, int32_t v, uint8_t *d, int count) {
  if (count >= 1 && count <= 8192) return true;
  GFX_REPORT(kFile, "linmapuv8_16 - BAD PARMS (%lx %lx %lx %d)\n", (unsigned long)(uint32_t)u,
             (unsigned long)(uint32_t)v, (unsigned long)(uintptr_t)d, count);
  return false;
}

// ---- clipping ------------------------------------------------------------------------

struct TexVertex {
  // x and y are whole window pixels, u and v are 16.16 texture positions.
  int32_t x, y, u, v;
};
enum class Side { Left, Right, Top, Bottom };
// Clip passes read one buffer and write the other, so the corners of the last pass stay valid
// until the next draw.
TexVertex clipbuffers[2][POLY_MAXEDGES];

// One Sutherland-Hodgman pass against one side of the clip; the crossing
// gets its other coordinate and its texture coordinates by a 16.16 ratio.
int clipside(int n, TexVertex **vertices, Side side) {
  const WINDOW &w = WINDOW_current;
  const TexVertex *in = *vertices;
  // Whichever buffer is not being read. Clipping in place would overwrite corners that are still
  // needed, as one edge can produce two points.
  TexVertex *out = in == clipbuffers[0] ? clipbuffers[1] : clipbuffers[0];
  const bool alongx = side == Side::Left || side == Side::Right;
  const int32_t clip = side == Side::Left ? w.clipleft : side == Side::Right ? w.clipright
                     : side == Side::Top  ? w.cliptop : w.clipbottom;
  // Right and bottom are exclusive, yet crossings are placed exactly on the clip value, one past
  // the last pixel. That suits spans, whose right end is exclusive too.
  auto inside = [&](const TexVertex &p) {
    switch (side) {
      case Side::Left: return p.x >= clip;
      case Side::Right: return p.x < clip;
      case Side::Top: return p.y >= clip;
      default: return p.y < clip;
    }
  };
  int m = 0;
  // An edge can add two points, its start and a crossing, so the loop stops while there is still
  // room for both.
  for (int i = 0; i < n && m < POLY_MAXEDGES - 1; ++i) {
    const TexVertex &s = in[i], &e = in[(i + 1) % n];
    const bool si = inside(s), ei = inside(e);
    if (si) out[m++] = s;
    if (si == ei) continue;
    const int32_t a0 = alongx ? s.x : s.y, a1 = alongx ? e.x : e.y;
    const int32_t b0 = alongx ? s.y : s.x, b1 = alongx ? e.y : e.x;
    // The divisor cannot be zero here, since the two ends lie on different sides. For x from -10
    // to 30 and a clip at 0 the ratio is 10 / 40, or 0x4000.
    const int32_t t = fixdivmod(clip - a0, a1 - a0, nullptr);
    const int32_t other = lerp16(b0, b1, t);
    TexVertex c{alongx ? clip : other, alongx ? other : clip, lerp16(s.u, e.u, t), lerp16(s.v, e.v, t)};
    // An edge that leaves from a point lying on the clip line would give that point twice; it has
    // already been stored above.
    if (si && c.x == s.x && c.y == s.y) continue;
    out[m++] = c;
  }
  *vertices = out;
  return m;
}

// (b - a) / n rounded to nearest.
int32_t roundeddiv(int64_t d, int32_t n) { return int32_t((d + (d >= 0 ? n / 2 : -(n / 2))) / n); }

// Draws one span from (u0, v0) towards (u1, v1) over `count` pixels from
// column x of a row, cut to the clip and kept inside the texture.
void drawspan(TEXPOLY_spanfn span, int32_t row, int32_t x, int32_t count, int32_t u0, int32_t v0, int32_t u1,
              int32_t v1) {
  const WINDOW &w = WINDOW_current;
  // The steps come from the full width, before clipping shortens count, so a cut span shows the
  // same texels as an uncut one. Ten texels over 4 pixels give a step of 2.5. count must not be
  // zero on entry.
  int32_t du = roundeddiv(int64_t(u1) - u0, count), dv = roundeddiv(int64_t(v1) - v0, count);
  if (x < w.clipleft) {
    const int32_t skip = w.clipleft - x;
    // Skips the texels of the hidden pixels so that the visible part keeps its place.
    u0 += du * skip;
    v0 += dv * skip;
    count -= skip;
    x = w.clipleft;
  }
  count = std::min(count, w.clipright - x);
  if (count <= 0) return;
  // Rounded steps must not walk off the texture's last texel.
  const int32_t umax = TEXPOLY_texwidth * 65536 - 1, vmax = TEXPOLY_texheight * 65536 - 1;
  // The limits are the last 16.16 positions inside the texture: a width of 64 gives 4194303, which
  // still shifts down to column 63.
  u0 = std::clamp(u0, 0, umax);
  v0 = std::clamp(v0, 0, vmax);
  if (count > 1) {
    // Positions change evenly, so if the first and last are inside, those between are too. When
    // the last one is outside, the step is shortened to end at the limit; the division truncates
    // towards zero and so cannot overshoot.
    const int64_t ulast = u0 + int64_t(du) * (count - 1), vlast = v0 + int64_t(dv) * (count - 1);
    if (ulast < 0 || ulast > umax) du = int32_t((std::clamp<int64_t>(ulast, 0, umax) - u0) / (count - 1));
    if (vlast < 0 || vlast > vmax) dv = int32_t((std::clamp<int64_t>(vlast, 0, vmax) - v0) / (count - 1));
  }
  // The span routines take their steps from these globals, so they must be set before the call.
  TEXPOLY_du = du;
  TEXPOLY_dv = dv;
  const int bytes = w.storagedepth / 8;
  span(u0, v0, w.pixels + int64_t(w.pitch) * row + int64_t(x) * bytes, count);
}

}  // namespace

// ---- span routines ----------------------------------------------------------------------

void linmapuv8_8(int32_t u, int32_t v, uint8_t *d, int count) {
  span8(u, v, d, count, [](uint8_t t, uint8_t &p) { p = t; });
}
void linmapuv8_8k(int32_t u, int32_t v, uint8_t *d, int count) {
  span8(u, v, d, count, [](uint8_t t, uint8_t &p) {
    if (t != 255) p = t;
  });
}
// Texel 254 darkens the window pixel and 255 leaves it; the rest are stored.
void linmapuv8_8s(int32_t u, int32_t v, uint8_t *d, int count) {
  span8(u, v, d, count, [](uint8_t t, uint8_t &p) {
    if (t == 254)
      p = SCALE_darken[p];
    else if (t != 255)
      p = t;
  });
}
void linmapuv8_8r(int32_t u, int32_t v, uint8_t *d, int count) {
  span8(u, v, d, count, [](uint8_t t, uint8_t &p) { p = SCALE_remap[t]; });
}
// The key is tested after the remap, so the table can make an index transparent or a transparent
// one visible.
void linmapuv8_8rk(int32_t u, int32_t v, uint8_t *d, int count) {
  span8(u, v, d, count, [](uint8_t t, uint8_t &p) {
    const uint8_t r = SCALE_remap[t];
    if (r != 255) p = r;
  });
}
// As with the keyed remap, 254 and 255 have their special meaning after the remap, not before it.
void linmapuv8_8rs(int32_t u, int32_t v, uint8_t *d, int count) {
  span8(u, v, d, count, [](uint8_t t, uint8_t &p) {
    const uint8_t r = SCALE_remap[t];
    if (r == 254)
      p = SCALE_darken[p];
    else if (r != 255)
      p = r;
  });
}
// The table belongs to the texel and is indexed by what is already in the window, so the result
// depends on drawing order.
void linmapuv8_8t(int32_t u, int32_t v, uint8_t *d, int count) {
  span8(u, v, d, count, [](uint8_t t, uint8_t &p) {
    const uint8_t *table = TEXPOLY_translucency[t];
    p = table ? table[p] : t;
  });
}

void linmapuv16_16(int32_t u, int32_t v, uint8_t *d, int count) {
  for (int i = 0; i < count; ++i, u += TEXPOLY_du, v += TEXPOLY_dv) store16(d + 2 * i, texel16(u, v));
}
// A texel of zero is the transparent one in 16-bit textures.
void linmapuv16_16k(int32_t u, int32_t v, uint8_t *d, int count) {
  for (int i = 0; i < count; ++i, u += TEXPOLY_du, v += TEXPOLY_dv)
    if (uint16_t t = texel16(u, v)) store16(d + 2 * i, t);
}
// Samples four texels as ARGB and blends the result over the window. In a 565 window zero texels
// expand to zero alpha and zero colour, so averaging them with opaque ones gives a premultiplied
// colour and soft edges: white beside a transparent texel, halfway, becomes 127 in each of the
// four channels.
void linmapuv16_16f(int32_t u, int32_t v, uint8_t *d, int count) {
  const bool fifteen = WINDOW_current.depth == 15;
  auto expand = [fifteen](uint16_t t) { return fifteen ? CONV_1555to8888(t) : TEXPOLY_expand565(t); };
  for (int i = 0; i < count; ++i, u += TEXPOLY_du, v += TEXPOLY_dv) {
    // The texel, the one to its right and the two below, repeated at the
    // texture's last column and row.
    const int32_t ur = std::min(u + 65536, TEXPOLY_texwidth * 65536 - 1);
    const int32_t vd = std::min(v + 65536, TEXPOLY_texheight * 65536 - 1);
    const uint32_t quad[4] = {expand(texel16(u, v)), expand(texel16(ur, v)), expand(texel16(u, vd)),
                              expand(texel16(ur, vd))};
    // The quad is a 2 x 2 image of 4-byte pixels, hence 8 bytes per row. Only the fractions of u
    // and v matter here, since the whole parts chose the four texels.
    const uint32_t argb = bilinear32(quad, u, v, 8);
    uint16_t pixel = load16(d + 2 * i);
    fifteen ? blend555(&pixel, argb) : blend565(&pixel, argb);
    store16(d + 2 * i, pixel);
  }
}

void linmapuv8_16(int32_t u, int32_t v, uint8_t *d, int count) {
  if (!lookupcount(u, v, d, count)) return;
  for (int i = 0; i < count; ++i, u += TEXPOLY_du, v += TEXPOLY_dv)
    store16(d + 2 * i, uint16_t(TEXPOLY_lookup[*texel(u, v, 1)]));
}
// Bit 31 of the entry decides whether to draw, so transparency follows the palette's alpha rather
// than a fixed index.
void linmapuv8_16k(int32_t u, int32_t v, uint8_t *d, int count) {
  if (!lookupcount(u, v, d, count)) return;
  for (int i = 0; i < count; ++i, u += TEXPOLY_du, v += TEXPOLY_dv) {
    const uint32_t e = TEXPOLY_lookup[*texel(u, v, 1)];
    if (e & 0x80000000u) store16(d + 2 * i, uint16_t(e));
  }
}

// First index: 0 for an 8-bit window, 1 for 16-bit texels, 2 for 8-bit texels through
// TEXPOLY_lookup. Second index: the mode. Modes a group has no routine for use its keyed copy:
// bilinear (3) exists only for 16-bit texels, translucency (7) only for an 8-bit window.
const TEXPOLY_spanfn TEXPOLY_spans[3][8] = {
    {linmapuv8_8, linmapuv8_8k, linmapuv8_8s, linmapuv8_8k, linmapuv8_8r, linmapuv8_8rk, linmapuv8_8rs,
     linmapuv8_8t},
    {linmapuv16_16, linmapuv16_16k, linmapuv16_16k, linmapuv16_16f, linmapuv16_16, linmapuv16_16k, linmapuv16_16k,
     linmapuv16_16k},
    {linmapuv8_16, linmapuv8_16k, linmapuv8_16k, linmapuv8_16k, linmapuv8_16, linmapuv8_16k, linmapuv8_16k,
     linmapuv8_16k},
};

uint32_t TEXPOLY_expand565(uint16_t t) {
  // Zero is the transparent texel and gets zero alpha. The others become opaque, with their high
  // bits repeated below so that 31 and 63 both reach 255.
  if (!t) return 0;
  const uint32_t r = (t >> 11) & 31, g = (t >> 5) & 63, b = t & 31;
  return 0xFF000000u | ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
}

// ---- the polygon ---------------------------------------------------------------------------

int TEXPOLY_winding(int count, const int32_t *points) {
  return POLY_windingof(count, [&](int i, int32_t &x, int32_t &y) {
    x = points[2 * i];
    y = points[2 * i + 1];
  });
}

// Publishes the texture and its row offsets for the span routines. Returns 1 when a fixed table
// serves and 0 when the dynamic one is used. The texture must outlive the spans, as only its data
// pointer is kept.
int TEXPOLY_settexture(const SHAPE *texture) {
  buildfixedtables();
  const int rowbytes = SHAPE_rowbytes(texture), height = texture->height();
  TEXPOLY_texels = texture->data();
  TEXPOLY_texwidth = texture->width();
  TEXPOLY_texheight = height;
  // A fixed table fits when the row is exactly 2^s bytes and the height at most four times that:
  // 64-byte rows use table 6, up to 256 rows high.
  int fixed = -1;
  for (int s = 0; s < 8; ++s)
    if (rowbytes == (1 << s) && height <= (4 << s)) fixed = s;
  int start;
  if (fixed >= 0) {
    start = fixedstart[fixed];
  } else {
    // One shared dynamic table: a new row size starts it again, a taller
    // texture of the same row size extends it.
    if (rowbytes != dynamicrowbytes) dynamicrows = 0;
    dynamicrowbytes = rowbytes;
    // Two entries more than the height are kept past the last row.
    if (height + 2 > dynamicrows) {
      dynamicrows = height + 2;
      rowarray.resize(size_t(kFixedTotal) + size_t(dynamicrows));
      for (int y = 0; y < dynamicrows; ++y) rowarray[size_t(kFixedTotal + y)] = y * rowbytes;
    }
    start = kFixedTotal;
  }
  // Taken after the resize above, which may have moved the array.
  TEXPOLY_rowtable = rowarray.data();
  TEXPOLY_rowcode = uint32_t(start) << 16;
  return fixed >= 0;
}

// Returns 0 when the arguments, the window depth or the position rule out drawing, otherwise 1 for
// a single-row polygon or the result of the edge walk. points are whole window pixels and uv are
// 16.16; a winding of 0 means it is worked out from the points.
int TEXPOLY_draw(const SHAPE *texture, int count, const int32_t *uv, const int32_t *points, int winding, int mode) {
  if (!texture || !uv || !points || count < 3 || mode < 0 || mode > 7) return 0;
  if (texture->width() <= 0 || texture->height() <= 0) return 0;
  if (count > POLY_MAXPOINTS) {
    GFX_REPORT(kFile, "TEXPOLY_draw - TOO MANY POINTS (%d)\n", count);
    return 0;
  }
  const WINDOW &w = WINDOW_current;
  if (!w.pixels || (w.depth != 8 && w.depth != 15 && w.depth != 16)) return 0;

  POLY_box box;
  // Besides rejecting polygons, this gives the box that later decides which clip passes are
  // needed.
  if (!POLY_boxinclip(count, points, box)) return 0;
  if (winding == 0) winding = TEXPOLY_winding(count, points);

  // The span group, and the texture in the type its spans read.
  const bool eightbit = SHAPE_typedepth(texture->type() & 0x7F) == 8 && !SHAPE_isclut(texture->type() & 0x7F);
  // 8-bit texels keep their indices on a 15- or 16-bit window and are coloured by lookup, which
  // avoids converting the whole texture.
  const int group = w.depth == 8 ? 0 : eightbit ? 2 : 1;
  const int wanted = group == 2 ? int(SHAPE_TYPE_8) : int(w.type);
  SHAPE *converted = nullptr;
  if (texture->type() != wanted) {
    // This copy is owned here and released at the end, so the code below must not return early.
    converted = SHAPE_converttype(texture, wanted, 0, mode != 0);
    if (!converted) return 0;
  }
  const SHAPE *tex = converted ? converted : texture;
  if (group == 2) {
    uint32_t argb[256];
    // The palette comes from the caller's texture, because tex may be a converted copy.
    const uint32_t *clut = getclutptr(texture, argb);
    for (int i = 0; i < 256; ++i) {
      const uint32_t c = clut[i];
      const uint16_t p = w.depth == 15 ? CONV_8888to1555(c) : w.type == SHAPE_TYPE_4444 ? CONV_8888to4444(c)
                                                                                        : CONV_8888to565(c);
      // Bit 31 of the colour is the top bit of its alpha, so palette entries with alpha 128 or
      // more are drawn in the keyed modes. The 16-bit pixel below it cannot touch that bit.
      TEXPOLY_lookup[i] = (c & 0x80000000u) | p;
    }
  }
  const TEXPOLY_spanfn span = TEXPOLY_spans[group][mode];

  TexVertex *v = clipbuffers[0];
  for (int i = 0; i < count; ++i) v[i] = {points[2 * i], points[2 * i + 1], uv[2 * i], uv[2 * i + 1]};
  int n = count;
  // Each pass runs only if the box reaches over that side, and only while at least three corners
  // are left. clipside points v at the buffer holding its output.
  if (box.left < w.clipleft) n = clipside(n, &v, Side::Left);
  if (n >= 3 && box.right >= w.clipright) n = clipside(n, &v, Side::Right);
  if (n >= 3 && box.top < w.cliptop) n = clipside(n, &v, Side::Top);
  if (n >= 3 && box.bottom > w.clipbottom) n = clipside(n, &v, Side::Bottom);
  int result = 0;
  if (n >= 3) {
    TEXPOLY_settexture(tex);
    int first = 0, lo = 0, hi = 0;
    // first is the topmost corner, where the walk starts; lo and hi are the leftmost and
    // rightmost, used for a flat polygon.
    for (int i = 1; i < n; ++i) {
      if (v[i].y < v[first].y) first = i;
      if (v[i].x < v[lo].x) lo = i;
      if (v[i].x > v[hi].x) hi = i;
    }
    int32_t lastrow = v[0].y;
    for (int i = 1; i < n; ++i) lastrow = std::max(lastrow, v[i].y);
    // A flat polygon has no edge with rows to walk, so it is drawn as one span at least a pixel
    // wide. Its row can equal clipbottom, and drawspan cuts columns only, so the row is tested
    // here.
    if (lastrow == v[first].y) {
      // All on one row: from the leftmost point to the rightmost.
      if (v[first].y < w.clipbottom)
        drawspan(span, v[first].y, v[lo].x, std::max(v[hi].x - v[lo].x, 1), v[lo].u, v[lo].v, v[hi].u, v[hi].v);
      result = 1;
    } else {
      for (int i = 0; i < n; ++i) {
        // Edge i joins corner i - 1 to corner i, with its ends ordered so that it runs downwards
        // and its row count is not negative.
        TexVertex a = v[(i + n - 1) % n], b = v[i];
        if (a.y > b.y) std::swap(a, b);
        POLY_edge &e = POLY_edges[i];
        e = POLY_edge{int32_t(uint32_t(a.x) << 16), 0, a.u, a.v, 0, 0, a.y, b.y - a.y};
        // A level edge keeps zero steps, which avoids dividing by zero. Otherwise x gets a 16.16
        // step: from 10 to 20 over 4 rows is 2.5, or 163840. u and v are 16.16 already and need no
        // scaling.
        if (e.rows) {
          e.dx = int32_t((int64_t(b.x) - a.x) * 65536 / e.rows);
          e.du = int32_t((int64_t(b.u) - a.u) / e.rows);
          e.dv = int32_t((int64_t(b.v) - a.v) / e.rows);
        }
      }
      result = POLY_walk(n, first, v[first].y, winding, [&](int32_t row, const POLY_edge &l, const POLY_edge &r) {
        int32_t x, width;
        bool swapped;
        POLY_spanof(l.x, r.x, x, width, swapped);
        // drawspan divides by the width, so an empty row must stop here.
        if (width == 0) return;
        // When the two edges have changed sides the texture ends are exchanged as well, so that
        // the span's left pixel gets the texel of the edge that is really on the left.
        const POLY_edge &from = swapped ? r : l, &to = swapped ? l : r;
        drawspan(span, row, x, width, from.u, from.v, to.u, to.v);
      });
    }
  }
  if (converted) GFX_free(converted);
  return result;
}

// Maps the texture's corners to the four points in the order top left, top right, bottom right,
// bottom left. The far corners are one 16.16 unit short of the full size so that they stay on the
// last column and row.
int TEXPOLY_drawquad(const SHAPE *texture, const int32_t *points, int winding, int mode) {
  if (!texture || !points) return 0;
  const int32_t w = texture->width() * 65536 - 1, h = texture->height() * 65536 - 1;
  const int32_t uv[8] = {0, 0, w, 0, w, h, 0, h};
  return TEXPOLY_draw(texture, 4, uv, points, winding, mode);
}

int TEXPOLY_drawpoints(const SHAPE *texture, int count, const int32_t *uv, const int32_t *const *points, int winding,
                       int mode) {
  if (!points || count < 3) return 0;
  // Tested before copying, as the local array has room for POLY_MAXPOINTS points only.
  // TEXPOLY_draw checks the remaining arguments.
  if (count > POLY_MAXPOINTS) {
    GFX_REPORT(kFile, "TEXPOLY_drawpoints - TOO MANY POINTS (%d)\n", count);
    return 0;
  }
  int32_t copy[2 * POLY_MAXPOINTS];
  for (int i = 0; i < count; ++i) {
    if (!points[i]) return 0;
    copy[2 * i] = points[i][0];
    copy[2 * i + 1] = points[i][1];
  }
  return TEXPOLY_draw(texture, count, uv, copy, winding, mode);
}

// ---- edge tables --------------------------------------------------------------------------

namespace {
// Fills entry[row] from `value` by `step` for the rows inside the clip.
void filltable(int32_t *table, int first, int rows, int64_t value, int64_t step, bool whole) {
  const WINDOW &w = WINDOW_current;
  int row = first;
  // Rows above the clip are stepped over without being written: first = -3 with 10 rows and a clip
  // top of 0 moves value on by 3 steps and leaves 7 rows. The table is indexed by window row, so
  // it must reach up to the clip's bottom.
  if (row < w.cliptop) {
    const int skip = std::min(w.cliptop - row, rows);
    value += step * skip;
    row += skip;
    rows -= skip;
  }
  for (; rows > 0 && row < w.clipbottom; --rows, ++row, value += step)
    table[row] = whole ? int32_t(value >> 16) : int32_t(value);
}

// Returns true when the table must not be built, after reporting it.
bool toomany(const char *name, int rows) {
  if (rows <= kMaxTableRows) return false;
  GFX_REPORT(kTableFile, "%s (linearmapf) - exceeded 1200 max height (%d)\n", name, rows);
  return true;
}

void buildtable(const char *name, int32_t *table, int first, int rows, int32_t a, int32_t b, bool min,
                bool limited = true) {
  if (!table || rows <= 0 || (limited && toomany(name, rows))) return;
  // 16.16 step per row from whole coordinates, in 64 bits to hold the scaled difference.
  const int64_t step = ((int64_t(b) - a) * 65536) / rows;
  int64_t start = int64_t(a) * 65536;
  // Within a row the edge runs from one value to the next. The min table takes the smaller end and
  // the max table the larger: from 10 to 20 over 5 rows, min gives 10, 12, 14, 16, 18 and max
  // gives 12, 14, 16, 18, 20.
  if (min ? step < 0 : step >= 1) start += step;
  filltable(table, first, rows, start, step, true);
}

void buildfixed(const char *name, int32_t *table, int first, int rows, int32_t a, int32_t b, bool firststep,
                bool limited = true) {
  if (!table || rows <= 0 || (limited && toomany(name, rows))) return;
  // a and b are taken in the units the table will hold, with no scaling, so the step is a
  // truncated whole number of those units.
  const int64_t step = (int64_t(b) - a) / rows;
  filltable(table, first, rows, int64_t(a) + (firststep ? step : 0), step, false);
}
}  // namespace

void buildtablemin(int32_t *table, int first, int rows, int32_t a, int32_t b) {
  buildtable("buildtablemin", table, first, rows, a, b, true);
}
void buildtablemax(int32_t *table, int first, int rows, int32_t a, int32_t b) {
  buildtable("buildtablemax", table, first, rows, a, b, false);
}
// A negative direction starts one step in, the same shift buildtablemin makes for a falling edge,
// so the two tables describe the same end of each row.
void buildfixedtablemin(int32_t *table, int first, int rows, int32_t a, int32_t b, int direction) {
  buildfixed("buildfixedtablemin", table, first, rows, a, b, direction < 0);
}
// Here a direction of 1 or more starts one step in, matching buildtablemax on a rising edge.
void buildfixedtable(int32_t *table, int first, int rows, int32_t a, int32_t b, int direction) {
  buildfixed("buildfixedtable", table, first, rows, a, b, direction >= 1);
}
// Same values as buildtablemin but without the 1200-row limit, so the caller must make sure the
// table is long enough.
void buildedgemin(int32_t *table, int first, int rows, int32_t a, int32_t b) {
  buildtable("buildedgemin", table, first, rows, a, b, true, false);
}
void buildedgemax(int32_t *table, int first, int rows, int32_t a, int32_t b) {
  buildtable("buildedgemax", table, first, rows, a, b, false, false);
}
// Starts at a itself, without the first step, and has no row limit.
void buildfixededge(int32_t *table, int first, int rows, int32_t a, int32_t b) {
  buildfixed("buildfixededge", table, first, rows, a, b, false, false);
}

// 2^32 / n rounded down, so 3 gives 0x55555555. For 1 the true result needs 33 bits and for 0
// there is none; both return the largest value.
uint32_t fixedrecip32(uint32_t n) { return n <= 1 ? 0xFFFFFFFFu : uint32_t((uint64_t(1) << 32) / n); }
