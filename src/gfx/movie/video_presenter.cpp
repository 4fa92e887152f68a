/*
 * Converts frame words, each holding two lumas and one shared chroma pair, to window pixels at
 * their own size or doubled. ShowFrame makes the display window current, hands FrameToDisplay the
 * rectangle stored by VideoPresenterOpen, then calls WINDOW_unset. FrameToDisplay clips by whole
 * pairs, picks or blends source rows and sends each word through FramePairToPixels. The stored
 * rectangle and the conversion tables are global state kept between calls; the tables are rebuilt
 * when the depth changes.
 */
#include "gfx/movie/video_presenter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "gfx/cora/window.h"
#include "gfx/drovak/drovak_driver.h"

namespace {

// Colour offsets reach at most 113 either way (63.5 x 1.772), so clamp8 is indexed from 143 to 623
// and needs no range check.
struct ConvertTables {
  int32_t depth = -1;
  int32_t cbGreen[128], cbBlue[128], crRed[128], crGreen[128];
  uint8_t clamp8[768];                                // channel sum + 256 -> 0..255
  uint32_t red[2][256], green[2][256], blue[2][256];  // two roundings, in place
};
ConvertTables gTables;

struct Presenter {
  int32_t x = 0, y = 0, width = 0, height = 0, mode = 0;
};
Presenter gPresenter;

// A channel of `bits` bits at `shift`: the left pixel truncates, the right
// one rounds, so the pair's error is spread.
void Channel(uint32_t (&out)[2][256], int bits, int shift) {
  // With 5 bits, 12 gives 1 on the left and (12 + 4) >> 3 = 2 on the right. The cap keeps 255 from
  // rounding up to 32, which would spill into the next channel.
  for (int v = 0; v < 256; ++v) {
    const int drop = 8 - bits, top = (1 << bits) - 1;
    const int a = v >> drop;
    const int b = drop ? std::min((v + (1 << (drop - 1))) >> drop, top) : v;
    out[0][v] = static_cast<uint32_t>(a) << shift;
    out[1][v] = static_cast<uint32_t>(b) << shift;
  }
}

// Per-sample average of two frame words.
uint32_t Average(uint32_t a, uint32_t b) { return ((a >> 1) + (b >> 1) + (a & b & 0x01010101)) & 0x7F7F7F7F; }

// Source row into the words to convert, per mode and kind of output row.
void RowsAverage(const uint32_t *a, const uint32_t *b, int32_t n, uint32_t *out) {
  for (int32_t k = 0; k < n; ++k) out[k] = Average(a[k], b[k]);
}

// Doubles a row's width: each pixel, then the average of it and its right
// neighbour; the chrominance likewise.
void RowWiden(const uint32_t *src, int32_t n, uint32_t *out) {
  // A word is left luma in the top byte, right luma below it, then the chroma bytes. The last pair
  // serves as its own neighbour, so nothing past the row is read.
  for (int32_t k = 0; k < n; ++k) {
    const uint32_t a = src[k], b = src[std::min(k + 1, n - 1)];
    const uint32_t y0 = a >> 24, y1 = (a >> 16) & 0xFF, y2 = b >> 24;
    out[2 * k] = y0 << 24 | ((y0 + y1) >> 1) << 16 | (a & 0xFFFF);
    out[2 * k + 1] = y1 << 24 | ((y1 + y2) >> 1) << 16 | (Average(a, b) & 0xFFFF);
  }
}

}  // namespace

void FrameConvertTables(int32_t depth) {
  if (gTables.depth == depth) return;
  ConvertTables &t = gTables;
  for (int c = 0; c < 128; ++c) {
    // The half centres the 128 steps on zero, from -63.5 to 63.5.
    const double s = c - 64 + 0.5;
    t.cbGreen[c] = static_cast<int32_t>(std::lround(s * -0.3441));
    t.cbBlue[c] = static_cast<int32_t>(std::lround(s * 1.772));
    t.crRed[c] = static_cast<int32_t>(std::lround(s * 1.402));
    t.crGreen[c] = static_cast<int32_t>(std::lround(s * -0.7141));
  }
  for (int i = 0; i < 768; ++i) t.clamp8[i] = static_cast<uint8_t>(std::clamp(i - 256, 0, 255));
  if (depth == 15) {
    Channel(t.red, 5, 10), Channel(t.green, 5, 5), Channel(t.blue, 5, 0);
  } else if (depth == 16) {
    Channel(t.red, 5, 11), Channel(t.green, 6, 5), Channel(t.blue, 5, 0);
  } else {
    Channel(t.red, 8, 16), Channel(t.green, 8, 8), Channel(t.blue, 8, 0);
    // The channels are ORed together, so setting alpha in the red tables alone makes each 32-bit
    // pixel opaque.
    for (uint32_t &v : t.red[0]) v |= 0xFF000000u;
    for (uint32_t &v : t.red[1]) v |= 0xFF000000u;
  }
  t.depth = depth;
}

void FramePairToPixels(uint32_t word, int32_t depth, uint32_t *left, uint32_t *right) {
  FrameConvertTables(depth);
  const ConvertTables &t = gTables;
  // Luma has seven bits and is doubled to 0-254. Both pixels share the chroma, so the offsets,
  // with clamp8's 256 added, are worked out once.
  const int32_t y0 = 2 * static_cast<int32_t>((word >> 24) & 0x7F), y1 = 2 * static_cast<int32_t>((word >> 16) & 0x7F);
  const uint32_t cb = (word >> 8) & 0x7F, cr = word & 0x7F;
  const int32_t r = t.crRed[cr] + 256, g = t.cbGreen[cb] + t.crGreen[cr] + 256, b = t.cbBlue[cb] + 256;
  *left = t.red[0][t.clamp8[y0 + r]] | t.green[0][t.clamp8[y0 + g]] | t.blue[0][t.clamp8[y0 + b]];
  *right = t.red[1][t.clamp8[y1 + r]] | t.green[1][t.clamp8[y1 + g]] | t.blue[1][t.clamp8[y1 + b]];
}

int32_t FrameToDisplay(int32_t x, int32_t y, const uint32_t *frame, int32_t width, int32_t height, int32_t mode) {
  if (mode < 0 || mode > 3) return -1;
  const int32_t depth = WINDOW_current.depth;
  if (depth != 15 && depth != 16 && depth != 32) return -2;
  // The doubled paths write packed 16-bit pixels, so they cannot serve a 32-bit window.
  if (mode != 0 && depth == 32) return -2;
  if (!frame || width < 2 || height < 1 || !WINDOW_current.pixels) return 0;
  FrameConvertTables(depth);
  x &= ~1;
  const int32_t scale = mode ? 2 : 1;
  const int32_t pairWidth = 2 * scale;  // output pixels of one source pair
  const int32_t words = width / 2;
  // Rounds up to the first pair wholly inside the clip: with x 0, clipleft 5 and two-pixel pairs,
  // (5 + 1) / 2 = 3, so drawing starts at column 6. k1 rounds down in the same way.
  const int32_t k0 = std::max<int32_t>(0, (WINDOW_current.clipleft - x + pairWidth - 1) / pairWidth);
  const int32_t k1 = std::min<int32_t>(words, (WINDOW_current.clipright - x) / pairWidth);
  // Division truncates toward zero, so the sign is tested separately. Fewer than two visible pairs
  // draw nothing and still return 0.
  if (WINDOW_current.clipright - x < 0 || k1 - k0 < 2) return 0;

  std::vector<uint32_t> work(static_cast<size_t>(words) * 2), wide(static_cast<size_t>(words) * 2);
  const int32_t bytes = depth == 32 ? 4 : 2;

  // One output row: oy in output rows, from the words of the source row(s).
  auto drawRow = [&](int32_t oy) {
    const int32_t row = y + oy;
    if (row < WINDOW_current.cliptop || row >= WINDOW_current.clipbottom) return;
    const int32_t sy = oy / scale;
    const uint32_t *src = frame + static_cast<size_t>(sy) * words;
    if (mode >= 2 && (oy & 1)) {
      const uint32_t *below = frame + static_cast<size_t>(std::min(sy + 1, height - 1)) * words;
      RowsAverage(src, below, words, work.data());
      src = work.data();
    }
    // The address is taken from WINDOW_current for each row, so rows drawn after the reselect
    // below use the new surface.
    uint8_t *out = WINDOW_current.pixels + static_cast<ptrdiff_t>(row) * WINDOW_current.pitch +
                   static_cast<ptrdiff_t>(x + k0 * pairWidth) * bytes;
    if (mode == 3) {
      RowWiden(src, words, wide.data());
      for (int32_t k = k0; k < k1; ++k) {
        for (int h = 0; h < 2; ++h) {
          uint32_t l, r;
          FramePairToPixels(wide[2 * k + h], depth, &l, &r);
          const uint32_t both = l | r << 16;
          std::memcpy(out, &both, 4);
          out += 4;
        }
      }
      return;
    }
    for (int32_t k = k0; k < k1; ++k) {
      uint32_t l, r;
      FramePairToPixels(src[k], depth, &l, &r);
      if (mode == 0 && bytes == 2) {
        const uint32_t both = l | r << 16;
        std::memcpy(out, &both, 4);
        out += 4;
      } else if (mode == 0) {
        std::memcpy(out, &l, 4);
        std::memcpy(out + 4, &r, 4);
        out += 8;
      } else {
        // Each pixel is written twice, giving l, l, r, r as four 16-bit pixels.
        const uint32_t pair[2] = {l | l << 16, r | r << 16};
        std::memcpy(out, pair, 8);
        out += 8;
      }
    }
  };

  const int32_t outHeight = height * scale;
  if (mode == 0) {
    for (int32_t oy = 0; oy < outHeight; ++oy) drawRow(oy);
    return 0;
  }
  // Even rows come first; mode 1 ends there and leaves the odd rows of the window as they were.
  for (int32_t oy = 0; oy < outHeight; oy += 2) drawRow(oy);
  if (mode == 1) return 0;
  // The product is the doubled picture's pixel count: 320 x 240 gives 307200 and reselects, 240 x
  // 160 gives exactly 153600 and does not.
  if (static_cast<int64_t>(width) * height * 4 > 153600) {
    // A large picture takes long enough that the display surface may have
    // gone; select it again before the second half.
    WINDOW_reselect();
    if (!WINDOW_current.pixels) return 0;
  }
  for (int32_t oy = 1; oy < outHeight; oy += 2) drawRow(oy);
  return 0;
}

void VideoPresenterOpen(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mode) {
  gPresenter = Presenter{x, y, width, height, mode};
}

void ShowFrame(const uint32_t *frame) {
  // FrameToDisplay draws into whichever window is current, so the selection must come before it.
  WINDOW_display();
  FrameToDisplay(gPresenter.x, gPresenter.y, frame, gPresenter.width, gPresenter.height, gPresenter.mode);
  WINDOW_unset();
}
