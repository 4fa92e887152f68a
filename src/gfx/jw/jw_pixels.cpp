// The 16-bit, mask and depth-buffer pixel routines of the HUD and sprites.
#include <algorithm>
#include <cstring>

#include "gfx/cora/shape.h"
#include "gfx/cora/window.h"
#include "gfx/jw/jw_graphics.h"

namespace {

// A block placed at (x, y) in a destination, clipped. A block starting left
// of or above the destination starts later; one reaching past the right or
// bottom edge keeps one column or row less than the room left.
struct Block {
  int sx, sy;  // first source column and row
  int dx, dy;  // first destination column and row
  int w, h;
};

// Trims one block against a dw by dh destination and reports whether any of it is left. With sw =
// 10 and x = -3 it starts at source column 3, keeps 7 columns and lands at column 0. The source
// start moves by the amount cut off, so the part that shows stays in register.
bool ClipBlock(int sw, int sh, int x, int y, int dw, int dh, Block *b) {
  *b = {0, 0, x, y, sw, sh};
  if (x < 0) b->sx = -x, b->w += x, b->dx = 0;
  if (y < 0) b->sy = -y, b->h += y, b->dy = 0;
  // The far edge is tested after the near one, using the shortened size. For dw = 100 and sw = 10,
  // x = 90 fits exactly and keeps all 10 columns, while x = 95 keeps 100 - 95 - 1 = 4, columns 95
  // to 98.
  if (b->dx + b->w > dw) b->w = dw - b->dx - 1;
  if (b->dy + b->h > dh) b->h = dh - b->dy - 1;
  // A block wholly outside ends with a size of zero or less, which the caller must treat as
  // nothing to draw.
  return b->w > 0 && b->h > 0;
}

// Visits every pixel of a clipped block: f(source index, destination index).
template <typename F>
void ForBlock(int sw, int sh, int x, int y, int dw, int dh, F f) {
  // The widths sw and dw serve both as clip limits and as row lengths, so both buffers must be
  // packed with no padding between rows.
  Block b;
  if (!ClipBlock(sw, sh, x, y, dw, dh, &b)) return;
  for (int row = 0; row < b.h; ++row) {
    const size_t s = static_cast<size_t>(b.sy + row) * sw + b.sx;
    const size_t d = static_cast<size_t>(b.dy + row) * dw + b.dx;
    for (int col = 0; col < b.w; ++col) f(s + col, d + col);
  }
}

// Changes the top bit alone and keeps the 15 below it: 0x1234 becomes 0x9234 when set, and goes
// back to 0x1234 when cleared.
uint16_t Mark(uint16_t cell, int32_t set) { return set ? cell | 0x8000 : cell & 0x7FFF; }

}  // namespace

void JW_BlitClipped16(const uint16_t *source, int16_t sw, int16_t sh, int16_t x, int16_t y, uint16_t *destination,
                      int16_t dw, int16_t dh) {
  ForBlock(sw, sh, x, y, dw, dh, [&](size_t s, size_t d) {
    // A source value of 0 is transparent and leaves the destination pixel as it was.
    if (source[s] != 0) destination[d] = source[s];
  });
}

void JW_BlitClipped8(const uint8_t *source, int16_t sw, int16_t sh, int16_t x, int16_t y, uint8_t *destination,
                     int16_t dw, int16_t dh, int32_t mode) {
  ForBlock(sw, sh, x, y, dw, dh, [&](size_t s, size_t d) {
    // Zero is transparent in mode 1 alone; any other mode copies zeros too.
    if (mode != 1 || source[s] != 0) destination[d] = source[s];
  });
}

void JW_StampMask16(const uint8_t *mask, int16_t sw, int16_t sh, int16_t x, int16_t y, uint16_t *destination,
                    int16_t dw, int16_t dh, uint16_t colour) {
  ForBlock(sw, sh, x, y, dw, dh, [&](size_t s, size_t d) {
    // A mask byte of 255 lies outside the shape; 0 to 254 all count as inside, with no blending
    // between them.
    if (mask[s] < 255) destination[d] = colour;
  });
}

void JW_MarkMaskBits16(const uint8_t *mask, int16_t sw, int16_t sh, int16_t x, int16_t y, uint16_t *destination,
                       int16_t dw, int16_t dh, int32_t set) {
  ForBlock(sw, sh, x, y, dw, dh, [&](size_t s, size_t d) {
    if (mask[s] < 255) destination[d] = Mark(destination[d], set);
  });
}

// The rectangle isn't clipped, so it must already lie inside the cells. Right and bottom are
// exclusive, and an empty rectangle marks nothing.
void JW_MarkRectCells(uint16_t *cells, const JW_Rect *rect, int32_t rowLength, int32_t set) {
  // A row at a time with the choice made once: every frame marks the whole
  // screen of its depth image, in a loop the compiler can widen.
  const uint16_t keep = set ? 0xFFFF : 0x7FFF, add = set ? 0x8000 : 0;
  for (int32_t y = rect->top; y < rect->bottom; ++y) {
    uint16_t *row = cells + static_cast<size_t>(y) * rowLength;
    for (int32_t x = rect->left; x < rect->right; ++x) row[x] = uint16_t((row[x] & keep) | add);
  }
}

void JW_MarkShapeBits16(const uint8_t *shape8, const JW_Rect *rect8, int32_t rowLength8, uint8_t key,
                        uint16_t *shape16, const JW_Rect *rect16, int32_t rowLength16, int32_t set) {
  // Both rectangles count their right and bottom edges as inside, unlike JW_MarkRectCells: left 10
  // and right 12 give 3 columns. The smaller of the two sizes is used, so neither rectangle is
  // overrun.
  const int32_t w = std::min(rect8->right - rect8->left, rect16->right - rect16->left) + 1;
  const int32_t h = std::min(rect8->bottom - rect8->top, rect16->bottom - rect16->top) + 1;
  for (int32_t row = 0; row < h; ++row)
    for (int32_t col = 0; col < w; ++col) {
      const uint8_t p = shape8[static_cast<size_t>(rect8->top + row) * rowLength8 + rect8->left + col];
      if (p == key) continue;
      uint16_t &cell = shape16[static_cast<size_t>(rect16->top + row) * rowLength16 + rect16->left + col];
      cell = Mark(cell, set);
    }
}

void JW_CopyRows16(const JW_Rect *rect, const uint16_t *source, uint16_t *destination, int32_t rowLength) {
  // The source holds just the rectangle, w pixels to a row, while the destination has rows of
  // rowLength. A negative width must stop here, since it would turn into a huge byte count in the
  // copy.
  const int32_t w = rect->right - rect->left;
  if (w <= 0) return;
  for (int32_t y = rect->top; y < rect->bottom; ++y, source += w)
    std::memcpy(destination + static_cast<size_t>(y) * rowLength + rect->left, source, static_cast<size_t>(w) * 2);
}

void JW_DrawCircle16(uint16_t *buffer, int32_t cx, int32_t cy, int32_t radius, uint16_t colour, int32_t width,
                     int32_t height, int32_t rowLength, const uint16_t *exclusions, int32_t exclusionCount) {
  // Clips each point by itself, so a circle may hang over any edge. A pixel whose present colour
  // is in the exclusion list is kept.
  const auto plot = [&](int32_t px, int32_t py) {
    if (px < 0 || py < 0 || px >= width || py >= height) return;
    uint16_t &p = buffer[static_cast<size_t>(py) * rowLength + px];
    if (exclusions && std::find(exclusions, exclusions + exclusionCount, p) != exclusions + exclusionCount) return;
    p = colour;
  };
  const auto eight = [&](int32_t x, int32_t y) {
    plot(cx + x, cy + y), plot(cx - x, cy + y), plot(cx + x, cy - y), plot(cx - x, cy - y);
    plot(cx + y, cy + x), plot(cx - y, cy + x), plot(cx + y, cy - x), plot(cx - y, cy - x);
  };
  // Integer circle stepping: d decides whether y drops as x advances through one eighth, and
  // eight() mirrors each point. Radius 3 starts with d = -3 and plots (0,3), then (1,3) with d =
  // 3, which takes y to 2; x is then 2 as well, and the loop ends.
  int32_t d = 3 - 2 * radius, x = 0, y = radius;
  while (x < y) {
    eight(x, y);
    if (d >= 0) {
      d += 4 * (x - y) + 10;
      --y;
    } else {
      d += 4 * x + 6;
    }
    ++x;
  }
  // Plots the diagonal point the loop stops short of, (2,2) for radius 3. Radius 0 comes straight
  // here and plots the centre; a negative radius draws nothing.
  if (x == y) eight(x, y);
}

uint32_t JW_HalveColour(uint32_t colour, int32_t withAlpha) {
  // The mask removes the bit each channel shifts into its lower neighbour. 0xFF804020 gives
  // 0x7F402010 here, or 0xFF402010 when the alpha byte is kept.
  if (withAlpha) return (colour >> 1) & 0x7F7F7F7Fu;
  return (colour & 0xFF000000u) | ((colour >> 1) & 0x007F7F7Fu);
}

// Copies between the same coordinates of two worlds wherever the depth value is at or beyond the
// threshold. It returns 0 whether or not anything was copied.
int16_t JW_CopyRectByDepth(JW_GraphicsWorld *destination, JW_GraphicsWorld *source, int32_t left, int32_t top,
                           int32_t right, int32_t bottom, const uint16_t *depth, uint16_t threshold) {
  if (!destination || !source || !destination->window || !source->window || !depth) return 0;
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, gScreenWidth);
  bottom = std::min(bottom, gScreenHeight);
  if (left >= gScreenWidth || top >= gScreenHeight || right < 1 || bottom < 1) return 0;
  const WINDOW &dw = *destination->window, &sw = *source->window;
  // Pixels are copied as raw bytes without conversion, so both windows need the same storage
  // depth.
  if (!dw.pixels || !sw.pixels || dw.storagedepth != sw.storagedepth) return 0;
  // Both pages are screen-sized; never read or write past either.
  right = std::min({right, dw.width, sw.width});
  bottom = std::min({bottom, dw.height, sw.height});
  const int bytes = dw.storagedepth / 8;
  for (int32_t y = top; y < bottom; ++y) {
    // The depth image has rows of gScreenWidth cells, whatever the pitch of the windows.
    const uint16_t *z = depth + static_cast<size_t>(y) * gScreenWidth;
    uint8_t *d = dw.pixels + static_cast<size_t>(y) * dw.pitch;
    const uint8_t *s = sw.pixels + static_cast<size_t>(y) * sw.pitch;
    for (int32_t x = left; x < right; ++x)
      if (z[x] >= threshold) std::memcpy(d + x * bytes, s + x * bytes, bytes);
  }
  return 0;
}
