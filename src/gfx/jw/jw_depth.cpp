// Depth-buffer routines over an image window and a 16-bit depth window.
#include "gfx/jw/jw_depth.h"

#include <algorithm>
#include <cstring>

#include "gfx/cora/window.h"

namespace {

// The pixels both rectangles may visit: offsets from each rectangle's
// top-left corner, after clipping each to its window.
struct Span {
  // Offsets from either rectangle's corner, so one x, y pair addresses matching pixels in both
  // windows.
  int x0, y0, x1, y1;  // offsets, x1 and y1 exclusive
};

bool Visit(const WINDOW *a, const JW_Rect &ra, const WINDOW *b, const JW_Rect &rb, Span *s) {
  if (!a || !b || !a->pixels || !b->pixels) return false;
  auto clip = [](const WINDOW *w, const JW_Rect &r, Span *s) {
    // Clip is never wider than the window's own pixels.
    int left = std::max({r.left, w->clipleft, 0}), top = std::max({r.top, w->cliptop, 0});
    int right = std::min({r.right, w->clipright, w->width}), bottom = std::min({r.bottom, w->clipbottom, w->height});
    // Offsets only shrink here. A rectangle with left -5 in a window clipped at 0 gives x0 = 5,
    // and the second window then also starts at its own offset 5, which keeps the pixels paired.
    s->x0 = std::max(s->x0, left - r.left);
    s->y0 = std::max(s->y0, top - r.top);
    s->x1 = std::min(s->x1, right - r.left);
    s->y1 = std::min(s->y1, bottom - r.top);
  };
  *s = {0, 0, std::min(ra.right - ra.left, rb.right - rb.left), std::min(ra.bottom - ra.top, rb.bottom - rb.top)};
  clip(a, ra, s);
  clip(b, rb, s);
  // Rectangles that miss their clip, or are empty or inverted, end with x1 <= x0 or y1 <= y0;
  // callers then touch nothing.
  return s->x1 > s->x0 && s->y1 > s->y0;
}

// pitch counts bytes, hence the 2 * x. The caller must keep x and y inside the window, as offsets
// from Visit do.
uint16_t Depth(const WINDOW *d, int x, int y) {
  uint16_t v;
  std::memcpy(&v, d->pixels + intptr_t(d->pitch) * y + 2 * x, 2);
  return v;
}

}  // namespace

void JW_MaskBehindDepth8(WINDOW *mask, const JW_Rect &rect, WINDOW *depth, const JW_Rect &depthRect,
                         uint16_t threshold, uint8_t value) {
  Span s;
  if (!Visit(mask, rect, depth, depthRect, &s)) return;
  for (int y = s.y0; y < s.y1; ++y) {
    uint8_t *row = mask->pixels + intptr_t(mask->pitch) * (rect.top + y) + rect.left;
    for (int x = s.x0; x < s.x1;) {
      // Runs of four empty mask bytes are passed over together.
      if (x + 4 <= s.x1) {
        // The group read needs four pixels left in the span, so it stays inside the row. When the
        // four are not all 255, just the pixel at x is tested and x moves on by one.
        uint32_t four;
        std::memcpy(&four, row + x, 4);
        if (four == 0xFFFFFFFFu) {
          x += 4;
          continue;
        }
      }
      if (Depth(depth, depthRect.left + x, depthRect.top + y) < threshold) row[x] = value;
      ++x;
    }
  }
}

void JW_CutBehindDepth32(WINDOW *image, const JW_Rect &rect, WINDOW *depth, const JW_Rect &depthRect,
                         uint16_t threshold) {
  Span s;
  if (!Visit(image, rect, depth, depthRect, &s)) return;
  for (int y = s.y0; y < s.y1; ++y) {
    uint8_t *row = image->pixels + intptr_t(image->pitch) * (rect.top + y) + 4 * intptr_t(rect.left);
    for (int x = s.x0; x < s.x1; ++x) {
      // Alpha is the fourth byte. The comparison is strict: with threshold 500, depth 499 clears
      // the pixel and 500 keeps it.
      if (row[4 * x + 3] != 0 && Depth(depth, depthRect.left + x, depthRect.top + y) < threshold)
        std::memset(row + 4 * x, 0, 4);
    }
  }
}

void JW_StampDepth32(WINDOW *image, const JW_Rect &rect, WINDOW *depth, const JW_Rect &depthRect,
                     uint16_t value) {
  Span s;
  if (!Visit(image, rect, depth, depthRect, &s)) return;
  for (int y = s.y0; y < s.y1; ++y) {
    const uint8_t *row = image->pixels + intptr_t(image->pitch) * (rect.top + y) + 4 * intptr_t(rect.left);
    // The old depth is not compared, so an opaque or partly transparent pixel overwrites nearer
    // and farther values alike.
    uint8_t *drow = depth->pixels + intptr_t(depth->pitch) * (depthRect.top + y) + 2 * intptr_t(depthRect.left);
    for (int x = s.x0; x < s.x1; ++x)
      if (row[4 * x + 3] != 0) std::memcpy(drow + 2 * x, &value, 2);
  }
}
