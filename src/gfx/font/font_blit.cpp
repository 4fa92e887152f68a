/*
 * Blends 4-bit coverage glyphs over the pixels of the current window, and converts the sixteen
 * level colours into the forms this needs. Colours go through FONT_premultiply first; FONT_to565
 * and build8bittable take its results, and FONT_blitcoverage picks the form that suits the
 * window's depth. Since the colours are already multiplied by alpha, blending just adds them to a
 * dimmed background. The 8-bit table is built from GRAPH_palette, so it must be rebuilt when the
 * palette changes.
 */
#include "gfx/font/font_blit.h"

#include <algorithm>
#include <cstring>

#include "gfx/cora/blit.h"
#include "gfx/cora/palette.h"
#include "gfx/cora/window.h"
#include "gfx/raster/span.h"

uint32_t FONT_premultiply(uint32_t argb) {
  const uint32_t a = argb >> 24;
  // Adding 128 before the division rounds: channel 255 at alpha 128 gives 128. A channel never
  // ends up above its alpha.
  auto ch = [&](int shift) { return (((argb >> shift & 0xFF) * a + 128) / 255) << shift; };
  return (argb & 0xFF000000u) | ch(16) | ch(8) | ch(0);
}

uint32_t FONT_to565(uint32_t argb) {
  const uint32_t r = ((argb >> 16 & 0xFF) * 31 + 128) / 255;
  const uint32_t g = ((argb >> 8 & 0xFF) * 63 + 128) / 255;
  const uint32_t b = ((argb & 0xFF) * 31 + 128) / 255;
  // Alpha keeps the top byte and the 565 value fits in the low 16 bits: 0xFF808080 becomes
  // 0xFF008410.
  return (argb & 0xFF000000u) | r << 11 | g << 5 | b;
}

void build8bittable(uint8_t *table, const uint32_t premultiplied[16]) {
  for (int level = 0; level < 16; ++level) {
    uint8_t *row = table + level * 256;
    const uint32_t c = premultiplied[level];
    const uint32_t a = c >> 24;
    if (a == 0) {
      for (int i = 0; i < 256; ++i) row[i] = uint8_t(i);
      continue;
    }
    for (int i = 0; i < 256; ++i) {
      const uint32_t p = GRAPH_palette[i];
      auto ch = [&](int shift) {
        // Colour plus what shows through: 128 at alpha 128 over 100 gives 128 + 49 = 177.
        return std::min<uint32_t>(255, (c >> shift & 0xFF) + (p >> shift & 0xFF) * (255 - a) / 255) << shift;
      };
      row[i] = uint8_t(GRAPH_makecolour(0xFF000000u | ch(16) | ch(8) | ch(0)));
    }
  }
}

namespace {

uint32_t BlendOver32(uint32_t pixel, uint32_t c) {
  const uint32_t a = c >> 24, pa = pixel >> 24;
  if (a == 255 || pa == 0) return c;
  if (a == 0) return pixel;
  // The two transparencies multiply, so alpha can only grow: 128 over 128 gives 255 - 63 = 192.
  uint32_t out = (255 - (255 - a) * (255 - pa) / 255) << 24;
  for (int shift = 0; shift < 24; shift += 8)
    out |= std::min<uint32_t>(255, (pixel >> shift & 0xFF) * (255 - a) / 256 + (c >> shift & 0xFF)) << shift;
  return out;
}

}  // namespace

void FONT_blitcoverage(const FONT_coverage &t, int x, int y, int u, int v, int w, int h) {
  const int rowBytes = t.rowBytes;
  // An odd width rounds up: 5 pixels take 3 bytes, so 6 are written.
  const int bytes = (w + 1) / 2;
  if (bytes <= 0 || h <= 0 || u < 0 || v < 0) return;
  // The glyph rectangle stays inside the image (checked when the font was made).
  if (v + h > t.height || u / 2 + bytes > rowBytes) return;
  const uint8_t *src = t.image + v * rowBytes + u / 2;
  const WINDOW &win = WINDOW_current;
  // With u = 7 and x = 20 the first byte holds pixels 6 and 7; starting at 19 puts pixel 7 at 20.
  const int x0 = x - (u & 1);  // whole source bytes: an odd x starts a pixel early
  // The right and bottom tests are strict, so a glyph ending exactly on those limits takes the
  // slower path below.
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
                blend555(&p, t.premultiplied[level]);
              else
                blend565p(&p, t.c565[level]);
              std::memcpy(dst, &p, 2);
              dst += 2;
              break;
            }
            case 32: {
              uint32_t p;
              std::memcpy(&p, dst, 4);
              p = BlendOver32(p, t.premultiplied[level]);
              std::memcpy(dst, &p, 4);
              dst += 4;
              break;
            }
            default:
              // Without a table the pixel stays as it is, but dst must still advance.
              if (t.blend) *dst = t.blend[level * 256 + *dst];
              dst += 1;
              break;
          }
        }
      }
    }
    return;
  }
  // Reached by glyphs that may cross the clip, and by windows of another storage depth even when
  // the glyph is wholly inside.
  for (int row = 0; row < h; ++row, src += rowBytes) {
    for (int i = 0; i < bytes; ++i) {
      const int levels[2] = {src[i] >> 4, src[i] & 15};
      for (int k = 0; k < 2; ++k)
        if (levels[k]) GRAPH_blendpixel(x0 + 2 * i + k, y + row, t.premultiplied[levels[k]]);
    }
  }
}

