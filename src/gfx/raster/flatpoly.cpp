// Flat polygons, the assertion box and the debug line of the library.
#include "gfx/raster/flatpoly.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gfx/cora/blit.h"
#include "gfx/cora/composite.h"
#include "gfx/cora/gfx_report.h"
#include "gfx/cora/window.h"
#include "gfx/drovak/drovak.h"
#include "gfx/raster/polyedge.h"
#include "gfx/raster/span.h"
#include "platform/platform.h"
#include "sys/cora/cora_print.h"

namespace {

// These three are set by flatsetspan and read by the span routines, whose calls carry only an
// address and a count. flatsetspan must therefore run before any span, and again when the colour
// or window format changes.
uint32_t fillvalue = 0;
int spanbytes = 2;  // bytes per pixel of the spans; 3 = left alone
int spandepth = 16;

// A window that has a pixel address is filled by spans even when its id is a renderer's.
bool onrenderer(const WINDOW &w) {
  return w.drovakid != WINDOW_MEMORY && w.drovakid != WINDOW_NOLOCK && !w.pixels;
}

// Renderer windows take the polygon as one triangle fan, untextured and
// unfiltered; mode 1 keeps the caller's blending with the alpha halved.
int rendererpoly(uint32_t colour, int count, const int32_t *vertices, int mode) {
  if (!DROVAK_loaded() || !DROVAK.drawtrifan || !DROVAK.getstate || !DROVAK.setstate) return 0;
  // The three states are saved here and put back on the way out, also when an allocation failed,
  // so the caller's set-up survives.
  const intptr_t filter = DROVAK.getstate(DROVAK_STATE_FILTER), blend = DROVAK.getstate(DROVAK_STATE_BLEND),
                 texture = DROVAK.getstate(DROVAK_STATE_TEXTURE);
  DROVAK.setstate(DROVAK_STATE_FILTER, 0);
  DROVAK.setstate(DROVAK_STATE_TEXTURE, 0);
  uint32_t vertexcolour = colour;
  // Alpha 0xFF becomes 0x7F. Any other mode is drawn opaque here, whereas the span path refuses
  // modes other than 0 and 1.
  if (mode == 1)
    vertexcolour = ((colour >> 24) / 2) << 24 | (colour & 0xFFFFFF);
  else
    DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_OPAQUE);
  auto *fan = static_cast<DROVAK_vertex *>(
      GFX_alloc("flatpoly 3drvk buffer", int(sizeof(DROVAK_vertex)) * count, GFX_defaultblockflags()));
  auto *indices = static_cast<uint32_t *>(
      GFX_alloc("flatpoly index buffer", int(sizeof(uint32_t)) * count, GFX_defaultblockflags()));
  int result = 0;
  if (fan && indices) {
    for (int i = 0; i < count; ++i) {
      fan[i] = DROVAK_vertex{float(vertices[2 * i]), float(vertices[2 * i + 1]), 0.0f, 1.0f, vertexcolour, 0, 0, 0};
      indices[i] = uint32_t(i);
    }
    // A fan of count points has count - 2 triangles, so five points make three.
    DROVAK.drawtrifan(count - 2, fan, indices);
    result = 1;
  }
  DROVAK.setstate(DROVAK_STATE_FILTER, filter);
  DROVAK.setstate(DROVAK_STATE_BLEND, blend);
  DROVAK.setstate(DROVAK_STATE_TEXTURE, texture);
  if (fan) GFX_free(fan);
  if (indices) GFX_free(indices);
  return result;
}

// (x1 - x0) x 65536 / rows rounded to nearest.
int32_t roundedstep(int32_t x0, int32_t x1, int32_t rows) {
  // The product is taken in 64 bits because a wide edge times 65536 overflows 32. Half of rows is
  // added away from zero: 0 to 2 over 3 rows gives 131073 / 3 = 43691, and 0 to -2 gives -43691.
  // rows must not be 0.
  const int64_t d = (int64_t(x1) - x0) * 65536;
  return int32_t((d + (d >= 0 ? rows / 2 : -(rows / 2))) / rows);
}

}  // namespace

// Narrow colours are repeated across the word: 8-bit 0x12 becomes 0x12121212, 16-bit 0x1234
// becomes 0x12341234. depth is kept apart because 15 and 16-bit pixels share 16-bit storage but
// need different darkening masks.
void flatsetspan(uint32_t colour, int storagedepth, int depth) {
  spandepth = depth;
  switch (storagedepth) {
    case 8:
      spanbytes = 1;
      fillvalue = (colour & 0xFF) * 0x01010101u;
      break;
    case 16:
      spanbytes = 2;
      fillvalue = (colour & 0xFFFF) * 0x00010001u;
      break;
    case 32:
      spanbytes = 4;
      fillvalue = colour;
      break;
    default:
      spanbytes = 3;
      fillvalue = colour;
      break;
  }
}

void flatspanfill(uint8_t *address, int count) {
  if (count <= 0 || spanbytes == 3) return;
  // The length is in bytes: three 16-bit pixels are 6, not a whole number of 32-bit words.
  MEM_fill32(address, fillvalue, size_t(count) * spanbytes);
}

void flatspandarken(uint8_t *address, int count) {
  switch (spanbytes) {
    case 1:
      for (int i = 0; i < count; ++i) address[i] = SCALE_darken[address[i]];
      break;
    case 2: {
      // The shift drops each channel's low bit into the top of the channel below, and the mask
      // clears it: at depth 16, 0xFFFF becomes 0x7FFF, then 0x7BEF.
      const uint16_t mask = spandepth == 15 ? 0x3DEF : 0x7BEF;
      for (int i = 0; i < count; ++i) {
        uint16_t p;
        std::memcpy(&p, address + 2 * i, 2);
        p = uint16_t((p >> 1) & mask);
        std::memcpy(address + 2 * i, &p, 2);
      }
      break;
    }
    case 4:
      for (int i = 0; i < count; ++i) {
        uint32_t p;
        std::memcpy(&p, address + 4 * i, 4);
        p = (p >> 1) & 0x7F7F7F7Fu;
        std::memcpy(address + 4 * i, &p, 4);
      }
      break;
    default: break;
  }
}

int flatpoly(uint32_t colour, int count, const int32_t *vertices, int winding, int mode) {
  if (!vertices || count < 3) return 0;
  if (count > POLY_MAXPOINTS) {
    GFX_REPORT("\\cora\\cmn\\flatpoly", "flatpoly - TOO MANY POINTS (%d)\n", count);
    return 0;
  }
  const WINDOW &w = WINDOW_current;
  // The renderer path leaves before the clip and winding work, so neither applies to it.
  if (onrenderer(w)) return rendererpoly(colour, count, vertices, mode);
  if (!w.pixels) return 0;
  void (*span)(uint8_t *, int) = mode == 0 ? flatspanfill : mode == 1 ? flatspandarken : nullptr;
  if (!span) return 0;
  flatsetspan(colour, w.storagedepth, w.depth);

  POLY_box box;
  if (!POLY_boxinclip(count, vertices, box)) return 0;
  // The winding comes from the unclipped points. If every tested triple lies on one line it stays
  // 0, which POLY_walk treats like a positive one.
  if (winding == 0)
    winding = POLY_windingof(count, [&](int i, int32_t &x, int32_t &y) {
      x = vertices[2 * i];
      y = vertices[2 * i + 1];
    });

  POLY_vertex copy[POLY_MAXPOINTS];
  for (int i = 0; i < count; ++i) copy[i] = {vertices[2 * i], vertices[2 * i + 1]};
  POLY_vertex *v = copy;
  int n = count;
  // Each pass runs only when the box crosses that side. v is passed by address and may come back
  // pointing elsewhere, so later code must read through v, not copy. The right and bottom limits
  // are exclusive, hence >=.
  if (box.left < w.clipleft) n = polyclipxmin(n, &v);
  if (n >= 3 && box.right >= w.clipright) n = polyclipxmax(n, &v);
  if (n >= 3 && box.top < w.cliptop) n = polyclipymin(n, &v);
  if (n >= 3 && box.bottom >= w.clipbottom) n = polyclipymax(n, &v);
  if (n < 3) return 0;

  int first = 0;
  for (int i = 1; i < n; ++i)
    if (v[i].y < v[first].y) first = i;
  // Edge i joins vertex i - 1 to vertex i, the order POLY_walk relies on, and is turned so that
  // its top end comes first. An edge from y 10 to 13 covers rows 10, 11 and 12; a level edge has
  // no rows, gets step 0 and is skipped by the walk.
  for (int i = 0; i < n; ++i) {
    POLY_vertex a = v[(i + n - 1) % n], b = v[i];
    if (a.y > b.y) std::swap(a, b);
    POLY_edge &e = POLY_edges[i];
    e = POLY_edge{};
    e.top = a.y;
    e.rows = b.y - a.y;
    // Shifting as unsigned avoids a left shift of a negative value.
    e.x = int32_t(uint32_t(a.x) << 16);
    e.dx = e.rows ? roundedstep(a.x, b.x, e.rows) : 0;
  }
  const int bytes = spanbytes;
  return POLY_walk(n, first, v[first].y, winding, [&](int32_t row, const POLY_edge &l, const POLY_edge &r) {
    int32_t x, width;
    bool swapped;
    POLY_spanof(l.x, r.x, x, width, swapped);
    // Rounded steps can stray a fraction past the clip on long edges.
    const int32_t end = std::min(x + width, w.clipright);
    x = std::max(x, w.clipleft);
    if (end > x) span(w.pixels + int64_t(w.pitch) * row + int64_t(x) * bytes, end - x);
  });
}

int flatpolyptrs(uint32_t colour, int count, const int32_t *const *vertices, int winding, int mode) {
  if (!vertices || count < 3) return 0;
  if (count > POLY_MAXPOINTS) {
    GFX_REPORT("\\cora\\cmn\\flatpoly", "flatpolyptrs - TOO MANY POINTS (%d)\n", count);
    return 0;
  }
  int32_t points[2 * POLY_MAXPOINTS];
  for (int i = 0; i < count; ++i) {
    // One null vertex address refuses the whole polygon before anything is drawn.
    if (!vertices[i]) return 0;
    points[2 * i] = vertices[i][0];
    points[2 * i + 1] = vertices[i][1];
  }
  return flatpoly(colour, count, points, winding, mode);
}

int dbgprintf2(const char *format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  if (!format) {
    va_end(args);
    return 0;
  }
  const int wanted = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  // vsnprintf returns the length the full text would need, which can exceed what the buffer holds.
  if (wanted < 0) return 0;
  // The channel's own buffer is smaller than the line: hand it over in pieces.
  const int length = std::min(wanted, int(sizeof line) - 1);
  constexpr int kPiece = PRINT_BUFFERSIZE - 16;
  // The pieces are not terminated, so the precision bounds each one; passing them as arguments
  // also keeps percent signs in the text from being read as formats.
  for (int at = 0; at < length; at += kPiece) debugprint(2, "%.*s", std::min(kPiece, length - at), line + at);
  return std::min(wanted, int(sizeof line) - 1);
}

int libassert(const char *file, int line, const char *expression) {
  if (!file) file = "";
  if (!expression) expression = "";
  // Logged before the box opens, so the line is already out if Abort ends the program.
  dbgprintf2("%s(%d) : Assertion Failed: %s\n", file, line, expression);
  char text[1024];
  std::snprintf(text, sizeof text,
                "Assertion Failed!\n\nFile:\t%s\nLine:\t%d\n\n\n%s is FALSE\n\n\n(Press Retry to debug the application)",
                file, line, expression);
  const int pressed = PLAT_MessageBox(text, "CORA Library", PLAT_MB_ABORTRETRYIGNORE | PLAT_MB_ICONERROR);
  if (pressed == PLAT_IDABORT) std::abort();
  return pressed == PLAT_IDRETRY ? 1 : 0;
}
