// Current palette, remap table and the glue stubs of the library.
#include "gfx/cora/palette.h"

#include <algorithm>
#include <cstring>

#include "gfx/cora/blit.h"
#include "gfx/cora/display.h"
#include "gfx/cora/gfx_report.h"
#include "gfx/drovak/drovak.h"
#include "gfx/drovak/drovak_driver.h"

uint32_t GRAPH_palette[256] = {};
uint8_t GRAPH_usable[256] = {
#define O8 1, 1, 1, 1, 1, 1, 1, 1
#define O64 O8, O8, O8, O8, O8, O8, O8, O8
    O64, O64, O64, O64,
#undef O64
#undef O8
};
// Starts as all zeros, so each index maps to entry 0 until makeremap or setremaptable fills the
// table.
uint8_t GRAPH_remap[256] = {};
const uint8_t *GRAPH_inversetable = nullptr;
uint32_t GRAPH_palettechanges = 0;

namespace {
// Keeps (first, count) inside the 256 entries; returns false when nothing is left.
bool clamprange(int &first, int &count) {
  // The part below zero comes off the count: first -4 with count 10 becomes first 0 with count 6.
  if (first < 0) {
    count += first;
    first = 0;
  }
  // Capping at 256 keeps 256 - first from going negative: first 300 becomes 256, the count ends at
  // 0 or less and the caller is told nothing is left.
  if (first > 256) first = 256;
  count = std::min(count, 256 - first);
  return count > 0;
}
}  // namespace

void setpalette(int first, int count, const uint8_t *rgb) {
  int f = first, n = count;
  if (clamprange(f, n)) {
    // The source pointer skips the triples that belong to the entries cut off. With first -4 it
    // moves 12 bytes, so entry 0 still receives the fifth triple.
    rgb += 3 * (f - first);
    for (int i = 0; i < n; ++i, rgb += 3)
      GRAPH_palette[f + i] = 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
  }
  // Called even when the range came out empty, so the change counter advances on each call;
  // updatepalette clamps the range again itself.
  updatepalette(nullptr, f, n);
}

void setpalette32(int first, int count, const uint32_t *argb) {
  int f = first, n = count;
  if (clamprange(f, n)) fastmemcpy(GRAPH_palette + f, argb + (f - first), size_t(n) * 4);
  updatepalette(nullptr, f, n);
}

void setvgapalette(int first, int count, const uint8_t *rgb6) {
  int f = first, n = count;
  if (clamprange(f, n)) {
    rgb6 += 3 * (f - first);
    // Widens 6 bits to 8 by repeating the top bits at the bottom, so 63 becomes 255 and 32 becomes
    // 130. The mask keeps an input above 63 from spilling into the neighbouring component.
    auto w = [](uint8_t c) { return uint32_t((c << 2) | (c >> 4)) & 0xFF; };
    for (int i = 0; i < n; ++i, rgb6 += 3)
      GRAPH_palette[f + i] = 0xFF000000u | w(rgb6[0]) << 16 | w(rgb6[1]) << 8 | w(rgb6[2]);
  }
  updatepalette(nullptr, f, n);
}

void getpalette(int first, int count, uint8_t *rgb) {
  int f = first, n = count;
  if (!clamprange(f, n)) return;
  rgb += 3 * (f - first);
  for (int i = 0; i < n; ++i, rgb += 3) {
    uint32_t c = GRAPH_palette[f + i];
    rgb[0] = uint8_t(c >> 16);
    rgb[1] = uint8_t(c >> 8);
    rgb[2] = uint8_t(c);
  }
}

void getpalette32(int first, int count, uint32_t *argb) {
  int f = first, n = count;
  if (clamprange(f, n)) std::memcpy(argb + (f - first), GRAPH_palette + f, size_t(n) * 4);
}

void makeremap(int first, int count, const uint8_t *rgb) {
  int f = first, n = count;
  if (!clamprange(f, n)) return;
  rgb += 3 * (f - first);
  for (int i = 0; i < n; ++i, rgb += 3) {
    uint32_t c = 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
    // Entries outside the clamped range keep their earlier mapping.
    GRAPH_remap[f + i] = uint8_t(argbto8(c));
  }
}

void setremaptable(const uint8_t *table) { std::memcpy(GRAPH_remap, table, 256); }

// Reports the call and returns 0; the caller's buffer is left unwritten.
int getvgapalette(int, int, uint8_t *) {
  GFX_REPORT("\\cora\\pc\\palette",
             "getvgapalette - STOP USING VGA PALETTES, THEY`VE BEEN OBSOLETE FOR 5 YEARS!\n");
  return 0;
}

void updatepalette(CORA_displayrecord *display, int first, int count) {
  // Counted before the early returns, so a change registers even when the display record is not
  // touched.
  ++GRAPH_palettechanges;
  if (!display) display = &CORA_display;
  if (!GRAPH_get3dmode() || display->depth > 8) return;
  if (!clamprange(first, count)) return;
  for (int i = first; i < first + count; ++i) {
    uint32_t c = GRAPH_palette[i];
    display->palette[i] = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 0};
  }
  // These two lines can only widen the recorded span: with 10..19 already noted, an update of
  // 40..49 leaves 10..49.
  display->changedfirst = int16_t(std::min<int>(display->changedfirst, first));
  display->changedlast = int16_t(std::max<int>(display->changedlast, first + count - 1));
  setwinpalette(display);
  // In a window the entries are read back after setwinpalette, so GRAPH_palette follows whatever
  // the record holds by then. The top byte of each word is kept.
  if (!display->fullscreen) {
    for (int i = first; i < first + count; ++i) {
      const CORA_paletteentry &e = display->palette[i];
      GRAPH_palette[i] = (GRAPH_palette[i] & 0xFF000000u) | uint32_t(e.red) << 16 |
                         uint32_t(e.green) << 8 | e.blue;
    }
  }
}

void movevideowindow(int, int, int, int, int) {
  GFX_REPORT("\\cora\\pc\\gluevc", "movevideowindow - STUBBED.  REQUIRES LIBRARY WORK.\n");
}

void selecthiddenpage() {
  if (DROVAK.window) DROVAK.window(2);
}
void selecthiddenpage2() { selecthiddenpage(); }
int GRAPH_returnzero(int) { return 0; }
int GRAPH_returnzero2(int) { return 0; }
