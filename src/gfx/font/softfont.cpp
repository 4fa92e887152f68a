// The software font driver "SOFTFONT": per font a texture record with the
// 4-bit glyph image and its 16 ramp colours converted once per update, and
// glyph rectangles blended into the current window.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx/cora/blit.h"
#include "gfx/cora/palette.h"
#include "gfx/cora/window.h"
#include "gfx/font/font.h"
#include "gfx/font/font_blit.h"
#include "gfx/raster/span.h"
#include "sys/cora/cora_error.h"
#include "sys/cora/cora_mem.h"

namespace {

constexpr const char *kBlock = "SOFTFONT";

// The record borrows image, so the glyph pixels must stay in place as long as it is drawn from,
// but it owns blend and releases it when freed.
struct SoftTexture {
  int32_t width;
  int32_t height;
  uint8_t depth;
  const uint8_t *image;
  uint8_t *blend;  // 16 x 256 palette indices, made at 8 bits or less
  uint32_t colours[16];
  uint32_t premultiplied[16];
  uint32_t c565[16];
};

// Not an owner: the record SoftDraw reads, or null for nothing to draw.
SoftTexture *gSelected = nullptr;

FONT_texture SoftTalloc(int width, int height) {
  auto *t = static_cast<SoftTexture *>(MEM_alloc(kBlock, int32_t(sizeof(SoftTexture)), 0));
  if (!t) return nullptr;
  // The zero fill leaves blend null, which is how SoftTupdate knows that it still has to allocate
  // the table.
  std::memset(t, 0, sizeof *t);
  t->width = width;
  t->height = height;
  return t;
}

int SoftTupdate(FONT_texture texture, const uint8_t *image, const uint32_t colours[16]) {
  auto *t = static_cast<SoftTexture *>(texture);
  // The depth is taken from the window current at update time, so a blend table is made only if a
  // window of 8 bits or less is set now.
  t->depth = WINDOW_current.depth;
  t->image = image;
  for (int i = 0; i < 16; ++i) {
    t->colours[i] = colours[i];
    t->premultiplied[i] = FONT_premultiply(colours[i]);
    // The 565 form is made from the premultiplied colour, not the raw one, so the line above has
    // to come first.
    t->c565[i] = FONT_to565(t->premultiplied[i]);
  }
  if (t->depth <= 8) {
    // 16 levels of 256 entries make 4096 bytes. The block is kept for later updates; if it can't
    // be had, 0 is returned although image and ramps have already been replaced.
    if (!t->blend) t->blend = static_cast<uint8_t *>(MEM_alloc(kBlock, 4096, 0));
    if (!t->blend) return 0;
    build8bittable(t->blend, t->premultiplied);
  }
  return 1;
}

void SoftTfree(FONT_texture texture) {
  auto *t = static_cast<SoftTexture *>(texture);
  if (!t) return;
  // Without this a later SoftDraw would read a freed record.
  if (gSelected == t) gSelected = nullptr;
  MEM_free(t->blend);
  MEM_free(t);
}

void SoftSettexture(FONT_texture texture) { gSelected = static_cast<SoftTexture *>(texture); }

// A quad is four vertices: the first gives position and texel corner, the second the width through
// u, the third the height through v. Sizes come from texels, so nothing is scaled.
int SoftDraw(int quads, const FONTVERTEX *v, const uint32_t *) {
  if (!WINDOW_current.pixels) {
    ERROR_REPORT(
        "FONT_drawtext - Using software font driver to draw into a DROVAK window.\nEither call WINDOW_set, "
        "WINDOW_hidden, WINDOW_display, or install a DROVAK font driver\n");
    return 1;
  }
  if (!gSelected) return 1;
  if (WINDOW_current.depth < 9 && !gSelected->blend)
    ERROR_REPORT(
        "FONT_drawtext - 8bit draws not initialized, Must call FONT_tupdate while 8bit WINDOW_set is active");
  for (int q = 0; q < quads; ++q, v += 4) {
    // Two pixels share a byte and rows round up: a width of 13 gives (13 + 1) / 2 = 7 bytes.
    const FONT_coverage c{gSelected->image, (gSelected->width + 1) / 2, gSelected->height, gSelected->premultiplied,
                          gSelected->c565, gSelected->blend};
    FONT_blitcoverage(c, int(std::lround(v[0].x)), int(std::lround(v[0].y)), int(std::lround(v[0].u)),
                  int(std::lround(v[0].v)), int(std::lround(v[1].u - v[0].u)), int(std::lround(v[2].v - v[0].v)));
  }
  return 1;
}

void *SoftAlloc(int32_t size) { return MEM_alloc(kBlock, size, 0); }
void SoftFree(void *block) { MEM_free(block); }

}  // namespace

const FONT_driver SOFTFONT_driver = {SoftTalloc, SoftTupdate, SoftTfree, SoftSettexture,
                                     SoftDraw,   SoftAlloc,   SoftFree};
const FONT_driver *FONT_driverp = &SOFTFONT_driver;

// Null selects the software driver again, so this call can't leave FONT_driverp null.
void FONT_setdriver(const FONT_driver *driver) { FONT_driverp = driver ? driver : &SOFTFONT_driver; }
