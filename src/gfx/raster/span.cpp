// Scaled row copies, the affine triangle, single-pixel blends and the
// bilinear samplers.
#include "gfx/raster/span.h"
#include "gfx/cora/pixel_io.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "gfx/cora/blit.h"
#include "gfx/cora/convert.h"
#include "gfx/cora/palette.h"
#include "gfx/cora/window.h"

// Turns source pixels into window pixels one at a time: scaled rows, affine triangles, blended
// points and bilinear samples. A scaled draw first fills a column table with SCALE_columns and
// installs it with SCALE_setrow, then calls one of the row copies, which write into WINDOW_current
// at a byte offset. The row copies and bilinear8 depend on file-wide tables that callers must load
// beforehand, so two set-ups cannot be active at once. The triangle needs none of that state: it
// interpolates its edges per row and steps through the source in 16.16. The blends expect colours
// already multiplied by their alpha.
int32_t SCALE_sourceoffset = 0;
const int32_t *SCALE_columntable = nullptr;
uint8_t SCALE_remap[256];
uint8_t SCALE_darken[256];
uint16_t SCALE_table16[256];
uint32_t SCALE_argbtable[256];
int32_t *SHAPE_rowtable = nullptr;

namespace {
using gfxpix::rd16;
using gfxpix::rd32;
using gfxpix::wr16;
using gfxpix::wr32;

// Bytes per pixel of the scaled copies: window depths between 17 and 32 bits
// are handled as 32-bit pixels.
int scalebytes() {
  // Tests ranges, not exact values, so a 15-bit window counts as two bytes and a 24-bit one as
  // four.
  int d = WINDOW_current.depth;
  return d > 16 ? 4 : d > 8 ? 2 : 1;
}
// The index is in pixels, not bytes, and may include whole rows when the table came from
// SCALE_columns. The wider formats multiply it by the pixel size in 64 bits.
inline int32_t col(int i) { return SCALE_sourceoffset + SCALE_columntable[i]; }

// Cache behind SHAPE_rowtable. It holds multiples of a single row size, the one in
// rowoffsetsbytes, where -1 means nothing has been built yet.
std::vector<int32_t> rowoffsets;
int rowoffsetsbytes = -1;
}  // namespace

// Keeps only the pointer, so the column array must stay alive and unchanged until the row copies
// that use it are done.
void SCALE_setrow(int32_t sourceOffset, const int32_t *columns) {
  SCALE_sourceoffset = sourceOffset;
  SCALE_columntable = columns;
}

// Walks a 16.16 source position and stores row x rowPixels + column for each destination pixel, so
// sloping source lines work as well as level ones. With rowPixels 64, u = 1.5 and v = 2.0 the
// entry is 2 x 64 + 1 = 129.
void SCALE_columns(int32_t *table, int32_t u, int32_t v, int32_t du, int32_t dv, int32_t rowPixels, int count) {
  // Rounded up to an even number: a count of 5 writes 6 entries, so the table needs room for one
  // more than an odd count.
  int entries = ((count + 1) / 2) * 2;
  bool pow2 = rowPixels > 0 && (rowPixels & (rowPixels - 1)) == 0;
  int shift = 0;
  while (pow2 && (1 << shift) < rowPixels) ++shift;
  for (int i = 0; i < entries; ++i) {
    int32_t row = v >> 16;
    // The shift goes through unsigned because row is negative when v is, and the result must still
    // wrap to the right negative offset.
    table[i] = (pow2 ? int32_t(uint32_t(row) << shift) : row * rowPixels) + (u >> 16);
    u += du;
    v += dv;
  }
}

// The transparent value depends on the depth: a pixel of zero for 16 and 32 bits, index 255 for 8
// bits. The 32-bit test covers the alpha byte too, so 0xFF000000 is still written.
void scalecopykey(intptr_t destination, const void *sourceRow, int count) {
  uint8_t *d = WINDOW_current.pixels + destination;
  auto *s = static_cast<const uint8_t *>(sourceRow);
  switch (scalebytes()) {
    case 4:
      for (int i = 0; i < count; ++i) {
        uint32_t p = rd32(s + 4 * int64_t(col(i)));
        if (p) wr32(d + 4 * i, p);
      }
      break;
    case 2:
      for (int i = 0; i < count; ++i) {
        uint16_t p = rd16(s + 2 * int64_t(col(i)));
        if (p) wr16(d + 2 * i, p);
      }
      break;
    default:
      for (int i = 0; i < count; ++i) {
        uint8_t p = s[col(i)];
        if (p != 255) d[i] = p;
      }
      break;
  }
}

// Has no key: index 255 is remapped and stored like the others.
void scaleremap8(intptr_t destination, const void *sourceRow, int count) {
  uint8_t *d = WINDOW_current.pixels + destination;
  auto *s = static_cast<const uint8_t *>(sourceRow);
  for (int i = 0; i < count; ++i) d[i] = SCALE_remap[s[col(i)]];
}

namespace {
// Two indices are commands rather than colours: 254 darkens what is already in the window through
// SCALE_darken, and 255 leaves it alone.
inline void shadowrule(uint8_t &d, uint8_t s) {
  if (s < 254)
    d = s;
  else if (s == 254)
    d = SCALE_darken[d];
}
}  // namespace

void scaleshadow8(intptr_t destination, const void *sourceRow, int count) {
  uint8_t *d = WINDOW_current.pixels + destination;
  auto *s = static_cast<const uint8_t *>(sourceRow);
  for (int i = 0; i < count; ++i) shadowrule(d[i], s[col(i)]);
}

// The remap comes before the shadow rule, so it is the remapped value that decides: an index
// mapped to 254 darkens, and one mapped to 255 becomes transparent.
void scaleremapshadow8(intptr_t destination, const void *sourceRow, int count) {
  uint8_t *d = WINDOW_current.pixels + destination;
  auto *s = static_cast<const uint8_t *>(sourceRow);
  for (int i = 0; i < count; ++i) shadowrule(d[i], SCALE_remap[s[col(i)]]);
}

// Copies whole pixels without looking at their value, so the source must have the same pixel size
// as the window.
void scalecopy(intptr_t destination, const void *sourceRow, int count) {
  uint8_t *d = WINDOW_current.pixels + destination;
  auto *s = static_cast<const uint8_t *>(sourceRow);
  switch (scalebytes()) {
    case 4:
      for (int i = 0; i < count; ++i) std::memcpy(d + 4 * i, s + 4 * int64_t(col(i)), 4);
      break;
    case 2:
      for (int i = 0; i < count; ++i) std::memcpy(d + 2 * i, s + 2 * int64_t(col(i)), 2);
      break;
    default:
      for (int i = 0; i < count; ++i) d[i] = s[col(i)];
      break;
  }
}

void scalecopytri(intptr_t destination, const void *sourceRow, int count) {
  scalecopy(destination, sourceRow, count);
}

// Writes two bytes per pixel whatever the window's depth, so it must only be used on a 16-bit
// surface with SCALE_table16 filled in that surface's format.
void scale8to16(intptr_t destination, const void *sourceRow, int count) {
  uint8_t *d = WINDOW_current.pixels + destination;
  auto *s = static_cast<const uint8_t *>(sourceRow);
  for (int i = 0; i < count; ++i) wr16(d + 2 * i, SCALE_table16[s[col(i)]]);
}

// The key is tested on the index before the lookup, so entry 255 of SCALE_table16 is not used
// here.
void scale8to16key(intptr_t destination, const void *sourceRow, int count) {
  uint8_t *d = WINDOW_current.pixels + destination;
  auto *s = static_cast<const uint8_t *>(sourceRow);
  for (int i = 0; i < count; ++i) {
    uint8_t p = s[col(i)];
    if (p != 255) wr16(d + 2 * i, SCALE_table16[p]);
  }
}

// Indices 253 to 255 act on the destination and do not reach SCALE_table16; lower ones are looked
// up as colours.
void scale8to16shadow(intptr_t destination, const void *sourceRow, int count) {
  uint8_t *d = WINDOW_current.pixels + destination;
  auto *s = static_cast<const uint8_t *>(sourceRow);
  for (int i = 0; i < count; ++i) {
    uint8_t code = s[col(i)];
    if (code == 255) continue;
    uint16_t p = rd16(d + 2 * i);
    // The masks drop the bits that a shift pushes from one five-bit field into the next. For
    // 0x7FFF, code 254 halves each field from 31 to 15 (0x3DEF), and code 253 takes a quarter off,
    // 31 - 7 = 24 (0x6318).
    if (code == 254)
      p = uint16_t((p >> 1) & 0x3DEF);
    else if (code == 253)
      p = uint16_t(p - ((p >> 2) & 0x1CE7));
    else
      p = SCALE_table16[code];
    wr16(d + 2 * i, p);
  }
}

// ---- affine triangle ------------------------------------------------------------------

namespace {
struct TriPoint {
  int64_t x, y, u, v;  // 16.16
};
}  // namespace

// Draws by the pixel-centre rule: a row or column belongs to the triangle when its centre lies at
// or past the near edge and before the far one, so triangles that share an edge do not paint the
// same pixel twice. Pixels are copied without conversion or keying.
void affinetri(const SHAPE *shape, const int32_t source[6], const int32_t window[6]) {
  const WINDOW &win = WINDOW_current;
  if (!shape || !win.pixels || win.storagedepth < 8) return;
  // Packed data are never pixels: the triangle reads an unpacked copy.
  const SHAPE_unpacked unpacked(shape);
  shape = unpacked.get();
  // unpacked has to live to the end of the function, since shape may now point at what it holds.
  if (!shape) return;
  TriPoint p[3];
  // Widened to 64 bits so that the products of two 16.16 differences in the edge interpolation
  // keep their high bits.
  for (int i = 0; i < 3; ++i) p[i] = {window[2 * i], window[2 * i + 1], source[2 * i], source[2 * i + 1]};
  std::sort(p, p + 3, [](const TriPoint &a, const TriPoint &b) { return a.y < b.y; });
  const TriPoint &top = p[0], &mid = p[1], &bot = p[2];
  int64_t height = bot.y - top.y;
  // A triangle less than one pixel high is dropped, which also keeps the long edge's height from
  // being zero in the divisions below.
  if (height < 65536) return;
  auto along = [](const TriPoint &a, const TriPoint &b, int64_t y) {
    int64_t dy = b.y - a.y;
    if (dy == 0) return a;
    TriPoint r;
    r.y = y;
    r.x = a.x + (b.x - a.x) * (y - a.y) / dy;
    r.u = a.u + (b.u - a.u) * (y - a.y) / dy;
    r.v = a.v + (b.v - a.v) * (y - a.y) / dy;
    return r;
  };
  // The point on the long edge level with the middle corner. The line between them is the
  // triangle's widest row and gives the source step for the whole triangle.
  TriPoint longmid = along(top, bot, mid.y);
  int64_t width = mid.x - longmid.x;
  // Bounds the divisor: under one pixel the steps would explode, and 1536 pixels or more is
  // refused. The sign is kept, so the steps come out right with the middle corner on either side.
  if (std::llabs(width) < 65536 || std::llabs(width) >= 1536LL * 65536) return;
  // Source steps per window pixel along a row are constant.
  int64_t du = ((mid.u - longmid.u) << 16) / width;
  int64_t dv = ((mid.v - longmid.v) << 16) / width;
  const int bytes = win.storagedepth / 8;
  const int sw = shape->width(), sh = shape->height();
  const int srow = SHAPE_rowbytes(shape);
  // Pixels are copied as they are; 4- and 1-bit pixels are read as such and
  // land as palette indices in 8-bit windows.
  const int sbits = SHAPE_typedepth(shape->type());
  // Rounds 15-bit pixels up to 2 bytes. Sources of 1 or 4 bits count as one byte and so match only
  // an 8-bit window.
  const int sbytes = sbits < 8 ? 1 : (sbits + 1) / 8;
  if (sbits == 0 || sbytes != bytes || sw <= 0 || sh <= 0) return;
  // Adding 32767 finds the first row whose centre is not above the point: y = 2.5 gives row 2, y
  // just over 2.5 gives row 3. The end row uses the same sum and is exclusive.
  int ystart = int((top.y + 32767) >> 16), yend = int((bot.y + 32767) >> 16);
  ystart = std::max(ystart, win.cliptop);
  yend = std::min(yend, win.clipbottom);
  for (int y = ystart; y < yend; ++y) {
    int64_t cy = (int64_t(y) << 16) + 32768;
    TriPoint a = along(top, bot, cy);
    // The long edge bounds one side of each row; the other side changes from the upper short edge
    // to the lower one at the middle corner.
    TriPoint b = cy < mid.y ? along(top, mid, cy) : along(mid, bot, cy);
    if (a.x > b.x) std::swap(a, b);
    int xs = int((a.x + 32767) >> 16), xe = int((b.x + 32767) >> 16);
    // Source position at the first pixel centre of the span.
    int64_t off = (int64_t(xs) << 16) + 32768 - a.x;
    int64_t u = a.u + ((du * off) >> 16), v = a.v + ((dv * off) >> 16);
    // The source position must move along with the start column, or the image would slide as the
    // triangle crosses the clip edge.
    if (xs < win.clipleft) {
      u += du * (win.clipleft - xs);
      v += dv * (win.clipleft - xs);
      xs = win.clipleft;
    }
    xe = std::min(xe, win.clipright);
    uint8_t *d = win.pixels + int64_t(win.pitch) * y + int64_t(xs) * bytes;
    for (int x = xs; x < xe; ++x, d += bytes, u += du, v += dv) {
      // Interpolation can land slightly outside the source, so the position is held to its edge
      // pixels.
      int su = std::clamp(int(u >> 16), 0, sw - 1), sv = std::clamp(int(v >> 16), 0, sh - 1);
      const uint8_t *row = shape->data() + int64_t(srow) * sv;
      // In 4-bit rows the even pixel is the low nibble; in 1-bit rows the leftmost pixel is the
      // high bit.
      if (sbits == 4) *d = (su & 1) ? uint8_t(row[su >> 1] >> 4) : uint8_t(row[su >> 1] & 15);
      else if (sbits == 1) *d = uint8_t((row[su >> 3] >> (7 - (su & 7))) & 1);
      else std::memcpy(d, row + int64_t(su) * sbytes, size_t(bytes));
    }
  }
}

// Moves whole coordinates to pixel centres: 3 becomes 3.5, or 229376. Corners at rows 0 and 10
// therefore fill rows 0 to 9. The shift is done unsigned to allow negative coordinates.
void SHAPE_drawtri(const SHAPE *shape, const int32_t source[6], const int32_t window[6]) {
  int32_t s[6], w[6];
  for (int i = 0; i < 6; ++i) {
    s[i] = int32_t(uint32_t(source[i]) << 16) + 32768;
    w[i] = int32_t(uint32_t(window[i]) << 16) + 32768;
  }
  affinetri(shape, s, w);
}

// ---- single-pixel blends --------------------------------------------------------------

namespace {
// channel + pixel channel x (255 - alpha) / 256, kept to the channel's bits.
inline uint32_t mixfield(uint32_t c, uint32_t p, uint32_t a) { return c + ((p * (255 - a)) >> 8); }
}  // namespace

uint16_t *blend565(uint16_t *pixel, uint32_t argb) {
  SPAN_blend565(*pixel, argb);
  return pixel + 1;
}

// Pixels it writes get the top bit set, while those skipped for low alpha keep the bit they had.
uint16_t *blend555(uint16_t *pixel, uint32_t argb) {
  uint32_t a = argb >> 24;
  if (a < 16) return pixel + 1;
  if (a >= 252) {
    *pixel = uint16_t(0x8000 | ((argb >> 9) & 0x7C00) | ((argb >> 6) & 0x03E0) | ((argb >> 3) & 0x1F));
    return pixel + 1;
  }
  uint16_t p = *pixel;
  uint32_t r = mixfield((argb >> 16) & 0xFF, ((p >> 10) & 31) << 3, a);
  uint32_t g = mixfield((argb >> 8) & 0xFF, ((p >> 5) & 31) << 3, a);
  uint32_t b = mixfield(argb & 0xFF, (p & 31) << 3, a);
  *pixel = uint16_t(0x8000 | (((r >> 3) & 31) << 10) | (((g >> 3) & 31) << 5) | ((b >> 3) & 31));
  return pixel + 1;
}

// Mixes the 5- and 6-bit fields directly, without widening them to 8 bits first, so the colour
// fields must be premultiplied at that size.
uint16_t *blend565p(uint16_t *pixel, uint32_t colour) {
  uint32_t a = colour >> 24;
  if (a < 16) return pixel + 1;
  if (a >= 252) {
    *pixel = uint16_t(colour);
    return pixel + 1;
  }
  uint16_t p = *pixel;
  uint32_t r = mixfield((colour >> 11) & 31, (p >> 11) & 31, a);
  uint32_t g = mixfield((colour >> 5) & 63, (p >> 5) & 63, a);
  uint32_t b = mixfield(colour & 31, p & 31, a);
  *pixel = uint16_t(((r & 31) << 11) | ((g & 63) << 5) | (b & 31));
  return pixel + 1;
}

// A 565 window takes the quick blend with its alpha cut-offs at 16 and 252. Other formats are read
// back to ARGB, blended there, and plotted again.
void GRAPH_blendpixel(int x, int y, uint32_t argb) {
  const WINDOW &win = WINDOW_current;
  if (x < win.clipleft || x >= win.clipright || y < win.cliptop || y >= win.clipbottom) return;
  if (win.pixels && win.depth == 16 && win.type == SHAPE_TYPE_565) {
    uint8_t *q = WindowPixelAddress(x, y);
    uint16_t v = rd16(q);
    SPAN_blend565(v, argb);
    wr16(q, v);
    return;
  }
  uint32_t a = argb >> 24;
  if (a == 255) {
    GRAPH_plot(x, y, GRAPH_makecolour(argb));
    return;
  }
  if (a == 0 || !win.pixels || win.storagedepth < 8) return;
  const uint8_t *q = WindowPixelAddress(x, y);
  uint32_t raw;
  switch (win.storagedepth) {
    case 8: raw = q[0]; break;
    case 16: raw = rd16(q); break;
    case 24: raw = q[0] | q[1] << 8 | q[2] << 16; break;
    default: raw = rd32(q); break;
  }
  uint32_t under = GRAPH_pixeltorgb(raw);
  uint32_t pa = under >> 24;
  uint32_t out;
  // A fully transparent pixel has no colour to contribute, so the new colour replaces it whole.
  if (pa == 0) {
    out = argb;
  } else {
    // Combines coverage: 128 over 128 gives 255 - 127 x 127 / 255 = 192.
    uint32_t ra = 255 - ((255 - pa) * (255 - a)) / 255;
    out = ra << 24;
    for (int sh = 0; sh <= 16; sh += 8) {
      // The weight is 256 - a with rounding, so the sum can pass 255: 128 at alpha 128 over 255
      // gives 256. The clamp below stops that from carrying into the next channel.
      uint32_t c = ((argb >> sh) & 0xFF) + ((((under >> sh) & 0xFF) * (256 - a) + 128) >> 8);
      out |= std::min<uint32_t>(c, 255) << sh;
    }
  }
  GRAPH_plot(x, y, GRAPH_makecolour(out));
}

// ---- row offsets and bilinear samples -----------------------------------------------------

int SHAPE_rowoffsets(const SHAPE *shape) {
  int bytes = SHAPE_rowbytes(shape), h = std::max(shape->height(), 0);
  size_t need = (size_t(h) + 3) & ~size_t(3);  // written in groups of four
  // Offsets for another row size are useless, so they are thrown away; for the same size the table
  // only grows.
  if (bytes != rowoffsetsbytes) {
    rowoffsets.clear();
    rowoffsetsbytes = bytes;
  }
  if (rowoffsets.size() < need) {
    size_t from = rowoffsets.size();
    rowoffsets.resize(need);
    for (size_t i = from; i < need; ++i) rowoffsets[i] = int32_t(i) * bytes;
  }
  // Set again on each call because resize may have moved the array. Pointers taken from an earlier
  // call must not be kept.
  SHAPE_rowtable = rowoffsets.data();
  return h;
}

namespace {
// The four weights add up to 64, so a channel cannot exceed 255 or spill into its neighbour. With
// fx = 4 and fy = 0, channels 0 and 255 give 255 x 32 / 64 = 127.
inline uint32_t weigh(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, int fx, int fy) {
  uint32_t out = 0;
  for (int sh = 0; sh < 32; sh += 8) {
    uint32_t c = ((p00 >> sh) & 0xFF) * (8 - fx) * (8 - fy) + ((p01 >> sh) & 0xFF) * fx * (8 - fy) +
                 ((p10 >> sh) & 0xFF) * (8 - fx) * fy + ((p11 >> sh) & 0xFF) * fx * fy;
    out |= (c / 64) << sh;
  }
  return out;
}
}  // namespace

uint32_t bilinear32(const void *source, int fx, int fy, int rowBytes) {
  auto *s = static_cast<const uint8_t *>(source);
  // Only the top three fraction bits count, giving steps of an eighth: 0x8000 becomes 4.
  int ix = (fx >> 13) & 7, iy = (fy >> 13) & 7;
  uint32_t p00 = rd32(s);
  if (!ix && !iy) return p00;
  // A neighbour is read only when its weight is not zero, so an exact position on the last column
  // or row does not read beyond it.
  uint32_t p01 = ix ? rd32(s + 4) : 0, p10 = iy ? rd32(s + rowBytes) : 0, p11 = ix && iy ? rd32(s + rowBytes + 4) : 0;
  return weigh(p00, p01, p10, p11, ix, iy);
}

uint32_t bilinear8(const void *source, int fx, int fy, int rowBytes) {
  auto *s = static_cast<const uint8_t *>(source);
  int ix = (fx >> 13) & 7, iy = (fy >> 13) & 7;
  // Indices are turned into colours before weighing, as the average of two palette indices means
  // nothing.
  uint32_t p00 = SCALE_argbtable[s[0]];
  if (!ix && !iy) return p00;
  uint32_t p01 = ix ? SCALE_argbtable[s[1]] : 0, p10 = iy ? SCALE_argbtable[s[rowBytes]] : 0,
           p11 = ix && iy ? SCALE_argbtable[s[rowBytes + 1]] : 0;
  return weigh(p00, p01, p10, p11, ix, iy);
}
