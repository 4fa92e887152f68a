// The software font driver "SOFTFONT": per font a texture record with the
// 4-bit glyph image and its 16 ramp colours converted once per update, and
// glyph rectangles blended into the current window.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx/cora/blit.h"
#include "gfx/cora/palette.h"
#include "gfx/cora/span.h"
#include "gfx/cora/window.h"
#include "gfx/font/font.h"
#include "sys/cora/cora_error.h"
#include "sys/cora/cora_mem.h"

namespace {

constexpr const char *kBlock = "SOFTFONT";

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

SoftTexture *gSelected = nullptr;

uint32_t Premultiply(uint32_t argb) {
  const uint32_t a = argb >> 24;
  auto ch = [&](int shift) { return (((argb >> shift & 0xFF) * a + 128) / 255) << shift; };
  return (argb & 0xFF000000u) | ch(16) | ch(8) | ch(0);
}

uint32_t To565(uint32_t argb) {
  const uint32_t r = ((argb >> 16 & 0xFF) * 31 + 128) / 255;
  const uint32_t g = ((argb >> 8 & 0xFF) * 63 + 128) / 255;
  const uint32_t b = ((argb & 0xFF) * 31 + 128) / 255;
  return (argb & 0xFF000000u) | r << 11 | g << 5 | b;
}

void Build8BitTable(SoftTexture *t) {
  for (int level = 0; level < 16; ++level) {
    uint8_t *row = t->blend + level * 256;
    const uint32_t c = t->premultiplied[level];
    const uint32_t a = c >> 24;
    if (a == 0) {
      for (int i = 0; i < 256; ++i) row[i] = uint8_t(i);
      continue;
    }
    for (int i = 0; i < 256; ++i) {
      const uint32_t p = GRAPH_palette[i];
      auto ch = [&](int shift) {
        return std::min<uint32_t>(255, (c >> shift & 0xFF) + (p >> shift & 0xFF) * (255 - a) / 255) << shift;
      };
      row[i] = uint8_t(GRAPH_makecolour(0xFF000000u | ch(16) | ch(8) | ch(0)));
    }
  }
}

uint32_t BlendOver32(uint32_t pixel, uint32_t c) {
  const uint32_t a = c >> 24, pa = pixel >> 24;
  if (a == 255 || pa == 0) return c;
  if (a == 0) return pixel;
  uint32_t out = (255 - (255 - a) * (255 - pa) / 255) << 24;
  for (int shift = 0; shift < 24; shift += 8)
    out |= std::min<uint32_t>(255, (pixel >> shift & 0xFF) * (255 - a) / 256 + (c >> shift & 0xFF)) << shift;
  return out;
}

void SoftGlyphBlit(const SoftTexture *t, int x, int y, int u, int v, int w, int h) {
  const int rowBytes = (t->width + 1) / 2;
  const int bytes = (w + 1) / 2;
  if (bytes <= 0 || h <= 0 || u < 0 || v < 0) return;
  // The glyph rectangle stays inside the image (checked when the font was made).
  if (v + h > t->height || u / 2 + bytes > rowBytes) return;
  const uint8_t *src = t->image + v * rowBytes + u / 2;
  const WINDOW &win = WINDOW_current;
  const int x0 = x - (u & 1);  // whole source bytes: an odd x starts a pixel early
  const bool inside = x0 >= win.clipleft && y >= win.cliptop && x0 + 2 * bytes < win.clipright &&
                      y + h < win.clipbottom;
  if (inside && (win.storagedepth == 8 || win.storagedepth == 16 || win.storagedepth == 32)) {
    for (int row = 0; row < h; ++row, src += rowBytes) {
      uint8_t *dst = win.pixels + ptrdiff_t(y + row) * win.pitch + (ptrdiff_t(x0) << win.pixelshift);
      for (int i = 0; i < bytes; ++i) {
        const int levels[2] = {src[i] >> 4, src[i] & 15};
        for (int level : levels) {
          switch (win.storagedepth) {
            case 16: {
              uint16_t p;
              std::memcpy(&p, dst, 2);
              if (win.depth == 15)
                blend555(&p, t->premultiplied[level]);
              else
                blend565p(&p, t->c565[level]);
              std::memcpy(dst, &p, 2);
              dst += 2;
              break;
            }
            case 32: {
              uint32_t p;
              std::memcpy(&p, dst, 4);
              p = BlendOver32(p, t->premultiplied[level]);
              std::memcpy(dst, &p, 4);
              dst += 4;
              break;
            }
            default:
              if (t->blend) *dst = t->blend[level * 256 + *dst];
              dst += 1;
              break;
          }
        }
      }
    }
    return;
  }
  for (int row = 0; row < h; ++row, src += rowBytes) {
    for (int i = 0; i < bytes; ++i) {
      const int levels[2] = {src[i] >> 4, src[i] & 15};
      for (int k = 0; k < 2; ++k)
        if (levels[k]) GRAPH_blendpixel(x0 + 2 * i + k, y + row, t->premultiplied[levels[k]]);
    }
  }
}

FONT_texture SoftTalloc(int width, int height) {
  auto *t = static_cast<SoftTexture *>(MEM_alloc(kBlock, int32_t(sizeof(SoftTexture)), 0));
  if (!t) return nullptr;
  std::memset(t, 0, sizeof *t);
  t->width = width;
  t->height = height;
  return t;
}

int SoftTupdate(FONT_texture texture, const uint8_t *image, const uint32_t colours[16]) {
  auto *t = static_cast<SoftTexture *>(texture);
  t->depth = WINDOW_current.depth;
  t->image = image;
  for (int i = 0; i < 16; ++i) {
    t->colours[i] = colours[i];
    t->premultiplied[i] = Premultiply(colours[i]);
    t->c565[i] = To565(t->premultiplied[i]);
  }
  if (t->depth <= 8) {
    if (!t->blend) t->blend = static_cast<uint8_t *>(MEM_alloc(kBlock, 4096, 0));
    if (!t->blend) return 0;
    Build8BitTable(t);
  }
  return 1;
}

void SoftTfree(FONT_texture texture) {
  auto *t = static_cast<SoftTexture *>(texture);
  if (!t) return;
  if (gSelected == t) gSelected = nullptr;
  MEM_free(t->blend);
  MEM_free(t);
}

void SoftSettexture(FONT_texture texture) { gSelected = static_cast<SoftTexture *>(texture); }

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
    SoftGlyphBlit(gSelected, int(std::lround(v[0].x)), int(std::lround(v[0].y)), int(std::lround(v[0].u)),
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

void FONT_setdriver(const FONT_driver *driver) { FONT_driverp = driver ? driver : &SOFTFONT_driver; }
