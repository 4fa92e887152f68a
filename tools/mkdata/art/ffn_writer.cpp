/*
 * Builds a font file as one byte buffer. A first pass places the glyph boxes in rows and finds the
 * size of the shared image. The buffer can then be allocated once, zeroed, and filled in place
 * with the header, one 11-byte record per glyph, the image header and the pixels. Places are kept
 * in glyph order, so index i means the same glyph in the list, the records and the pixel loop.
 */
#include "art/ffn_writer.h"

#include <algorithm>

namespace {

// Stores the low bytes of v, lowest first: 0x1234 in two bytes becomes 34 12. The buffer must
// already reach past the last byte written.
void Put(std::vector<uint8_t> &b, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

}  // namespace

std::vector<uint8_t> WriteFfn(const FfnSpec &s) {
  const int bits = s.oneBit ? 1 : 4;
  // Pack glyphs into rows, left to right, one empty column between them.
  struct Place { int x, y; };
  std::vector<Place> at;
  int x = 0, y = 0, rowHeight = 0, width = 0;
  for (const FfnGlyph &g : s.glyphs) {
    // The x > 0 test lets a glyph wider than imageWidth stand alone at the start of a row. The
    // image then grows to hold it.
    if (x > 0 && x + g.width > s.imageWidth) {
      x = 0;
      y += rowHeight + 1;
      rowHeight = 0;
    }
    at.push_back({x, y});
    width = std::max(width, x + g.width);
    rowHeight = std::max(rowHeight, g.height);
    x += g.width + 1;
    // Rounds up to the next even column, so a 4-wide glyph at 0 is followed by one at 6, not 5.
    if (!s.oneBit) x = (x + 1) & ~1;
  }
  // The minimums here and below give an empty glyph list a 2 x 1 image.
  const int height = std::max(1, y + rowHeight);
  width = std::max(width, 2);
  const size_t rowBytes = (size_t(bits) * size_t(width) + 7) / 8;

  const size_t count = s.glyphs.size();
  const size_t tableEnd = 32 + 11 * count;
  // Moves the image header up to a 16-byte boundary: three glyphs end their table at 65, so the
  // image starts at 80.
  const size_t image = (tableEnd + 15) & ~size_t(15);
  std::vector<uint8_t> b(image + 16 + rowBytes * size_t(height), 0);
  b[0] = 'F', b[1] = 'N', b[2] = 'T', b[3] = 'F';
  Put(b, 4, uint32_t(32 + 11 * count + 16 + rowBytes * size_t(height)), 4);
  Put(b, 8, 100, 2);
  Put(b, 10, uint32_t(count), 2);
  Put(b, 12, s.flags, 4);
  b[16] = uint8_t(int8_t(s.xorigin));
  b[17] = uint8_t(int8_t(s.yorigin));
  b[18] = uint8_t(int8_t(s.ascent));
  b[19] = uint8_t(int8_t(s.descent));
  Put(b, 20, 32, 4);
  Put(b, 28, uint32_t(image), 4);
  for (size_t i = 0; i < count; ++i) {
    const FfnGlyph &g = s.glyphs[i];
    const size_t r = 32 + 11 * i;
    Put(b, r, g.code, 2);
    b[r + 2] = uint8_t(g.width);
    b[r + 3] = uint8_t(g.height);
    Put(b, r + 4, uint32_t(at[i].x), 2);
    Put(b, r + 6, uint32_t(at[i].y), 2);
    b[r + 8] = uint8_t(int8_t(std::clamp(g.advance, -128, 127)));
    b[r + 9] = uint8_t(int8_t(std::clamp(g.xoffset, -128, 127)));
    b[r + 10] = uint8_t(int8_t(std::clamp(g.yoffset, -128, 127)));
  }
  b[image] = s.oneBit ? 121 : 122;
  Put(b, image + 4, uint32_t(width), 2);
  Put(b, image + 6, uint32_t(height), 2);
  uint8_t *pixels = b.data() + image + 16;
  for (size_t i = 0; i < count; ++i) {
    const FfnGlyph &g = s.glyphs[i];
    for (int gy = 0; gy < g.height; ++gy) {
      for (int gx = 0; gx < g.width; ++gx) {
        const int level = g.levels[size_t(gy * g.width + gx)];
        const int px = at[i].x + gx;
        uint8_t *row = pixels + size_t(at[i].y + gy) * rowBytes;
        if (s.oneBit) {
          // The leftmost pixel is the highest bit: px 10 sets 0x20 in byte 1. OR is enough because
          // the buffer starts zeroed and the boxes do not overlap.
          if (level) row[px / 8] |= uint8_t(0x80 >> (px % 8));
        } else {
          // An even column takes the high nibble, an odd one the low nibble.
          row[px / 2] |= uint8_t((level & 15) << ((px & 1) ? 0 : 4));
        }
      }
    }
  }
  return b;
}
