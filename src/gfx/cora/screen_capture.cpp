/*
 * Turns the clip rectangle of the current window into a TGA image in memory or on disk, and checks
 * window records for consistency. SCREEN_savetga sizes a buffer with SCREEN_tgasize, has
 * SCREEN_writetga fill it and passes it to savefile. The pixels arrive one at a time through
 * GRAPH_getpixel, which reads window memory directly or locks the renderer's surface. These steps
 * all work from WINDOW_current, so the window and its clip must stay the same between sizing and
 * writing, or the buffer no longer fits the image.
 */
#include "gfx/cora/screen_capture.h"

#include <cstring>

#include "gfx/cora/display.h"
#include "gfx/cora/palette.h"
#include "gfx/cora/shape.h"
#include "gfx/cora/window.h"
#include "gfx/drovak/drovak.h"
#include "sys/archive/vivarchive.h"
#include "sys/cora/cora_print.h"

namespace {

// Rounds up to whole bytes: depth 15 gives 2, and depth 4 gives 1, so each 4-bit pixel takes a
// full byte in the image.
int32_t BytesPerPixel(const WINDOW &w) { return (w.depth + 7) / 8; }

void Put16(uint8_t *p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

int32_t ClipWidth() { return WINDOW_current.clipright - WINDOW_current.clipleft; }
int32_t ClipHeight() { return WINDOW_current.clipbottom - WINDOW_current.cliptop; }

// Returns the stored value as it is, a palette index or a packed colour word. It checks no bounds;
// GRAPH_getpixel does that first.
uint32_t ReadPixel(const uint8_t *pixels, int32_t pitch, int32_t bits, int32_t x, int32_t y) {
  const uint8_t *row = pixels + static_cast<ptrdiff_t>(y) * pitch;
  switch (bits) {
    case 4: {
      // Two pixels share a byte, the even one in the low half: for 0xA3, x = 0 gives 3 and x = 1
      // gives 10.
      const uint8_t b = row[x >> 1];
      return (x & 1) ? b >> 4 : b & 15;
    }
    case 8:
      return row[x];
    case 15:
    case 16:
      return uint32_t{row[2 * x]} | uint32_t{row[2 * x + 1]} << 8;
    case 24:
      return uint32_t{row[3 * x]} | uint32_t{row[3 * x + 1]} << 8 | uint32_t{row[3 * x + 2]} << 16;
    case 32: {
      uint32_t v;
      std::memcpy(&v, row + 4 * x, 4);
      return v;
    }
    default:
      return 0;
  }
}

}  // namespace

uint32_t GRAPH_getpixel(int32_t x, int32_t y) {
  const WINDOW &w = WINDOW_current;
  // The right and bottom edges are exclusive: a clip of 0 to 640 accepts x up to 639.
  if (x < w.clipleft || x >= w.clipright || y < w.cliptop || y >= w.clipbottom) return 0;
  if (w.pixels) return ReadPixel(w.pixels, w.pitch, w.depth, x, y);
  // A renderer target without a pixel address: lock it for the read.
  if (w.drovakid < 1 || w.drovakid > 254 || !DROVAK_loaded() || !DROVAK.window || !DROVAK.lockwindow) return 0;
  // The window must be selected first, because lockwindow takes no argument to say which one is
  // meant. The lock lasts for a single pixel, so a capture along this path locks and unlocks once
  // per pixel.
  DROVAK.window(w.drovakid);
  DROVAK_lock *lock = DROVAK.lockwindow();
  if (!lock) return 0;
  uint32_t v = 0;
  // The locked surface has its own size, which may be smaller than the clip; a pixel beyond it
  // reads as 0.
  if (lock->pixels && x < lock->width && y < lock->height)
    v = ReadPixel(static_cast<const uint8_t *>(lock->pixels), lock->pitch, w.depth, x, y);
  if (DROVAK.unlockwindow) DROVAK.unlockwindow(lock);
  return v;
}

// An 8-bit clip of 100 x 50 needs 18 + 768 + 5000 = 5786 bytes. An empty clip still counts the
// header and, at 8 bits, the palette.
int32_t SCREEN_tgasize() {
  const int32_t width = ClipWidth(), height = ClipHeight();
  if (width <= 0 || height <= 0) return kTgaHeaderSize + (WINDOW_current.depth == 8 ? 768 : 0);
  return kTgaHeaderSize + (WINDOW_current.depth == 8 ? 768 : 0) + width * height * BytesPerPixel(WINDOW_current);
}

int32_t SCREEN_writetgapixels(int32_t left, int32_t top, int32_t width, int32_t height, uint8_t *out) {
  const int32_t bytes = BytesPerPixel(WINDOW_current);
  uint8_t *p = out;
  for (int32_t y = top; y < top + height; ++y) {
    for (int32_t x = left; x < left + width; ++x) {
      const uint32_t v = GRAPH_getpixel(x, y);
      // Low byte first, so the 24-bit value 0x123456 is written as 56 34 12. A pixel outside the
      // clip is written as 0 and still takes its bytes, which keeps the rows evenly long.
      for (int32_t b = 0; b < bytes; ++b) *p++ = static_cast<uint8_t>(v >> (8 * b));
    }
  }
  return static_cast<int32_t>(p - out);
}

int32_t SCREEN_writetga(uint8_t *buffer) {
  const WINDOW &w = WINDOW_current;
  const bool mapped = w.depth == 8;
  // A crossed clip counts as empty, in line with what SCREEN_tgasize reserves for it.
  const int32_t width = ClipWidth() > 0 ? ClipWidth() : 0, height = ClipHeight() > 0 ? ClipHeight() : 0;
  std::memset(buffer, 0, kTgaHeaderSize);
  // Colour-map flag, then image type: 1 is colour-mapped, 2 is true colour, both uncompressed.
  buffer[1] = mapped ? 1 : 0;
  buffer[2] = mapped ? 1 : 2;
  Put16(buffer + 5, mapped ? 256 : 0);
  buffer[7] = mapped ? 24 : 0;
  Put16(buffer + 8, static_cast<uint32_t>(w.clipleft));
  // The vertical origin is counted from the bottom of the window: height 480 with clipbottom 400
  // gives 80.
  Put16(buffer + 10, static_cast<uint32_t>(w.height - w.clipbottom));
  Put16(buffer + 12, static_cast<uint32_t>(width));
  Put16(buffer + 14, static_cast<uint32_t>(height));
  buffer[16] = static_cast<uint8_t>(BytesPerPixel(w) * 8);
  // Marks the first row as the top one, matching the order in which SCREEN_writetgapixels emits
  // rows.
  buffer[17] = 0x20;
  uint8_t *p = buffer + kTgaHeaderSize;
  if (mapped) {
    for (int i = 0; i < 256; ++i) {
      const uint32_t c = GRAPH_palette[i];
      *p++ = static_cast<uint8_t>(c);
      *p++ = static_cast<uint8_t>(c >> 8);
      *p++ = static_cast<uint8_t>(c >> 16);
    }
  }
  const int32_t n = SCREEN_writetgapixels(w.clipleft, w.cliptop, width, height, p);
  // Depth 16 also covers 4444 pixels, whose bits must not be shifted; 15-bit windows already have
  // the target layout.
  if (w.depth == 16 && w.type != SHAPE_TYPE_4444) {
    // 565 to 1-5-5-5; black stays 0 so it reads as transparent.
    for (int32_t i = 0; i + 1 < n; i += 2) {
      uint32_t v = uint32_t{p[i]} | uint32_t{p[i + 1]} << 8;
      // Red and green move down one bit and green loses its lowest: 0xF800 becomes 0xFC00, and
      // 0x07E0 becomes 0x83E0. The top bit marks the pixel as opaque.
      if (v != 0) v = ((v >> 1) & 0xFFE0) | (v & 0x1F) | 0x8000;
      Put16(p + i, v);
    }
  }
  return static_cast<int32_t>(p + n - buffer);
}

int32_t SCREEN_savetga(const char *name) {
  const int32_t size = SCREEN_tgasize();
  auto *image = static_cast<uint8_t *>(CORA_alloc(size));
  if (!image) {
    debugprint(PRINT_ALERT, "SCREEN_savetga - no memory for %d bytes\n", size);
    return 0;
  }
  SCREEN_writetga(image);
  WINDOW_saved saved;
  WINDOW_save(&saved);
  // Unsetting the window releases a locked renderer surface, so none is held during the file
  // write. It must come after the image is filled, which reads WINDOW_current, and after the save,
  // since it overwrites that record.
  WINDOW_unset();
  const int32_t written = savefile(name, image, size);
  WINDOW_restore(&saved);
  CORA_free(image);
  if (!written) debugprint(PRINT_ALERT, "SCREEN_savetga - could not write %s\n", name ? name : "");
  return written ? 1 : 0;
}

int32_t SCREEN_save(int32_t flags, const char *name) { return (flags & 1) ? SCREEN_savetga(name) : 0; }

int32_t WINDOW_validate(const WINDOW *w) {
  if (!w || w->tag == 0) return 1;
  int32_t ok = 1;
  // A failed check only clears the result and the rest still run, so one call reports each problem
  // it finds.
  auto check = [&](bool good, const char *what) {
    if (!good) {
      debugprint(PRINT_ALERT, "WINDOW_validate - %s\n", what);
      ok = 0;
    }
  };
  auto within = [](int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; };
  check(w->tag == WINDOW_TAG, "id");
  check(within(w->width, 1, 16384), "width");
  check(within(w->height, 1, 16384), "height");
  check(within(w->depth, 1, 32), "bpp");
  check(within(w->type, 0, 127), "type");
  // SHAPE_typedepth ignores bit 7, so 251 would pass for 123; the limit of 127 is tested first to
  // rule that out.
  check(w->type <= 127 && SHAPE_typedepth(w->type) == w->depth, "bpp==type");
  check(within(w->clipleft, 0, 16384), "minx");
  check(within(w->clipright, 0, 16384), "maxx");
  check(within(w->cliptop, 0, 16384), "miny");
  check(within(w->clipbottom, 0, 16384), "maxy");
  if (w->shape) {
    check(w->shape->type() == w->type, "w->shape->type==w->type");
    check(w->shape->width() == w->width, "w->shape->width==w->width");
  }
  return ok;
}
