// Writing 4-bit coverage glyphs into the current window, shared by the font
// driver and the text writer: the colours of the 16 levels are converted once
// per colour change, not per pixel.
#pragma once

#include <cstdint>

struct FONT_coverage {
  const uint8_t *image;  // two pixels per byte, high nibble left
  int rowBytes;
  int height;
  const uint32_t *premultiplied;  // 16 ARGB colours, channels multiplied by alpha
  const uint32_t *c565;           // the same as 565 in the low half, alpha on top
  const uint8_t *blend;           // 16 x 256 palette indices for 8-bit windows, or null
};

uint32_t FONT_premultiply(uint32_t argb);
uint32_t FONT_to565(uint32_t premultiplied);
// table[level x 256 + index]: the palette index nearest the level's colour
// over palette entry index; a level of alpha 0 keeps every index.
void build8bittable(uint8_t *table, const uint32_t premultiplied[16]);
// The glyph rectangle at image (u, v), w x h, to window (x, y), in whole
// source bytes; wholly inside the clip it is written directly, else pixel by
// pixel through the clipped blend.
void FONT_blitcoverage(const FONT_coverage &c, int x, int y, int u, int v, int w, int h);
