// Polygon clipping, glyph blending, the colour table and small window helpers.
#include "gfx/cora/composite.h"

#include <algorithm>
#include <cstring>

#include "gfx/cora/blit.h"
#include "gfx/cora/gfx_report.h"
#include "gfx/cora/window.h"
#include "sys/cora/cora_misc.h"

// Clips polygons one edge at a time: a pass reads the array its caller's pointer names, fills one
// of two shared buffers and moves the pointer there, so that passes can be chained. The XOR
// helpers grab pixels from the current window, change them and draw them back, and the composited
// fill blends a temporary 32-bit window. The colour table is global state, saved, restored and
// patched as raw memory.
uint32_t COLOUR_table[64];

namespace {
POLY_vertex polybuffers[2][POLY_MAXVERTICES * 2];

enum class Edge { XMin, XMax, YMin, YMax };

// The output goes to whichever buffer is not the input, so a polygon in the caller's own array
// starts in polybuffers[0] and is never overwritten. A result lasts until a later pass writes the
// same buffer. An empty polygon gives 0.
int polyclip(int n, POLY_vertex **vertices, Edge edge) {
  const WINDOW &w = WINDOW_current;
  const POLY_vertex *in = *vertices;
  POLY_vertex *out = (in == polybuffers[0]) ? polybuffers[1] : polybuffers[0];
  const int cap = POLY_MAXVERTICES * 2;
  auto inside = [&](const POLY_vertex &p) {
    switch (edge) {
      case Edge::XMin: return p.x >= w.clipleft;
      case Edge::XMax: return p.x < w.clipright;
      case Edge::YMin: return p.y >= w.cliptop;
      default: return p.y < w.clipbottom;
    }
  };
  const bool alongx = edge == Edge::XMin || edge == Edge::XMax;
  const int32_t clip = edge == Edge::XMin ? w.clipleft : edge == Edge::XMax ? w.clipright
                     : edge == Edge::YMin ? w.cliptop : w.clipbottom;
  n = std::min(n, cap / 2);
  int m = 0;
  // One start vertex can add two points, so the loop stops while two slots are still free.
  for (int i = 0; i < n && m < cap - 1; ++i) {
    const POLY_vertex &s = in[i], &e = in[(i + 1) % n];
    bool si = inside(s), ei = inside(e);
    if (si) out[m++] = s;
    if (si != ei) {
      int32_t a0 = alongx ? s.x : s.y, a1 = alongx ? e.x : e.y;
      int32_t b0 = alongx ? s.y : s.x, b1 = alongx ? e.y : e.x;
      // The ends lie on different sides of the edge, so a1 - a0 cannot be zero. The fraction is
      // 16.16: from x 0 to 40 with the clip at 10, t is 655360 / 40 = 16384, a quarter. The 64-bit
      // shift keeps large coordinates from overflowing.
      int32_t t = int32_t((int64_t(clip - a0) << 16) / (a1 - a0));
      int32_t other = lerp16(b0, b1, t);
      POLY_vertex c = alongx ? POLY_vertex{clip, other} : POLY_vertex{other, clip};
      // A crossing on a kept start point adds nothing; one on a dropped start
      // point (a vertex lying on the clip line) takes its place.
      if (!si || c.x != s.x || c.y != s.y) out[m++] = c;
    }
  }
  *vertices = out;
  return m;
}
}  // namespace

int polyclipxmin(int n, POLY_vertex **v) { return polyclip(n, v, Edge::XMin); }
int polyclipxmax(int n, POLY_vertex **v) { return polyclip(n, v, Edge::XMax); }
int polyclipymin(int n, POLY_vertex **v) { return polyclip(n, v, Edge::YMin); }
int polyclipymax(int n, POLY_vertex **v) { return polyclip(n, v, Edge::YMax); }

// The table needs 16 rows of 256 bytes, one row per coverage.
void blend4to8(const uint8_t *table, const uint8_t *source, uint8_t *destination, int width, int height,
               int sourceskip, int destinationskip) {
  for (int y = 0; y < height; ++y) {
    int x = 0;
    for (; x + 1 < width; x += 2) {
      uint8_t b = *source++;
      destination[0] = table[(b >> 4) << 8 | destination[0]];
      destination[1] = table[(b & 15) << 8 | destination[1]];
      destination += 2;
    }
    // An odd width uses the high nibble of one more byte and ignores the low one, so sourceskip
    // counts from (width + 1) / 2 bytes.
    if (x < width) {
      uint8_t b = *source++;
      destination[0] = table[(b >> 4) << 8 | destination[0]];
      destination += 1;
    }
    source += sourceskip;
    destination += destinationskip;
  }
}

void COLOUR_save(uint32_t *words) { std::memcpy(words, COLOUR_table, sizeof COLOUR_table); }
void COLOUR_restore(const uint32_t *words) { std::memcpy(COLOUR_table, words, sizeof COLOUR_table); }
// The offset is in bytes, not words: offset 250 with count 20 copies 6 bytes.
void COLOUR_put(int count, int offset, const uint8_t *bytes) {
  // Kept inside the table's 256 bytes.
  if (offset < 0 || count <= 0 || offset >= int(sizeof COLOUR_table)) return;
  count = std::min(count, int(sizeof COLOUR_table) - offset);
  std::memcpy(reinterpret_cast<uint8_t *>(COLOUR_table) + offset, bytes, size_t(count));
}

uint32_t SHAPE_formatoftype(const SHAPE *shape) {
  uint32_t f;
  switch (shape->type()) {
    case 32: case 33: case 45: case 64: case 122: f = 1; break;
    case 35: case 41: case 65: case 123: f = 2; break;
    case 3: case 36: case 66: case 126: f = 3; break;
    case 42: case 120: f = 4; break;
    case 4: case 67: case 127: f = 5; break;
    case 5: case 125: f = 6; break;
    case 109: f = 7; break;
    // This type is told apart by its first two data bytes, high byte first: 24 and 251 make 6395.
    case 248: f = (shape->data()[0] << 8 | shape->data()[1]) == 6395 ? 12 : 0; break;
    default: f = 0; break;
  }
  if (shape->homexword() & 0x2000) f |= 0x80000000u;
  return f;
}

// The same table as the window's own format-to-type lookup.
int shapetypefordepth(uint32_t format) { return WINDOW_typeofformat(format); }

void xorrect(int x, int y, int width, int height, uint8_t byte) {
  const WINDOW &w = WINDOW_current;
  if (width <= 0 || height <= 0 || !w.pixels) return;
  SHAPE *shape = SHAPE_create(width, height, w.depth, 0);
  if (!shape) return;
  shape->settype(w.type);
  SHAPE_grab(shape, x, y);
  size_t n = size_t(SHAPE_rowbytes(shape)) * height;
  // Whole bytes are flipped, whatever the pixel size, so the same call repeated on unchanged
  // pixels restores them.
  for (size_t i = 0; i < n; ++i) shape->data()[i] ^= byte;
  SHAPE_blit(shape, x, y);
  GFX_free(shape);
}

// Each side stops one pixel short of the next, because a corner flipped twice would vanish. For 0,
// 0, 10, 5 the top covers x 0 to 9, the right side y 0 to 4, the bottom x 1 to 10 and the left
// side y 1 to 5.
void xorframe(int left, int top, int right, int bottom, uint8_t byte) {
  int w = right - left, h = bottom - top;
  xorrect(left, top, w, 1, byte);
  xorrect(right, top, 1, h, byte);
  xorrect(left + 1, bottom, w, 1, byte);
  xorrect(left, top + 1, 1, h, byte);
}

void fillcomposited(int x, int y, int width, int height, uint32_t argb) {
  if (width <= 0 || height <= 0) return;
  WINDOW *temp = WINDOW_trycreate(width, height, 32, 0);
  if (!temp) return;
  uint8_t *p = temp->pixels;
  for (int i = 0; i < width * height; ++i) std::memcpy(p + 4 * size_t(i), &argb, 4);
  SHAPE_blend(temp->shape, x, y);
  WINDOW_destroy(temp);
}
