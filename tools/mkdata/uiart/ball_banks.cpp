// The ball banks of the interface archives: "swball.fsh", "swshadow.fsh"
// and "swrough.fsh" (frame n is the image of size n, 1-16, anchored at its
// top-left corner) and "hwballs.fsh" (the 64 x 64 ball texture with every
// size at its placement, and the 16 x 16 shadow texture). 8-bit images with
// their own colour table; index 255 is clear.
#include <algorithm>
#include <cmath>

#include "art/shape_writer.h"
#include "scene/anims/ball_anim.h"
#include "uiart/ui_archive.h"

namespace {

constexpr uint8_t kClear = 255;
enum : uint8_t { kWhite = 1, kLight = 2, kGrey = 3, kShadow = 4, kGrass = 5, kDarkGrass = 6 };

std::vector<uint8_t> Palette() {
  std::vector<uint32_t> p(256, 0xFF000000u);
  p[kWhite] = 0xFFFFFFFFu;
  p[kLight] = 0xFFE4E4E4u;
  p[kGrey] = 0xFFB0B0B0u;
  p[kShadow] = 0xFF283028u;
  p[kGrass] = 0xFF3E8A2Eu;
  p[kDarkGrass] = 0xFF2A6A20u;
  p[kClear] = 0;
  return ClutChunk(42, p);
}

ShapeImageSpec Blank(int w, int h) {
  ShapeImageSpec s;
  s.width = w;
  s.height = h;
  s.flags = 0x4000;
  s.clut = Palette();
  s.pixels.assign(size_t(w) * h, kClear);
  return s;
}

// A lit ball of diameter `size` with its top-left at (x0, y0); with rough,
// grass blades over its lower part.
void PaintBall(ShapeImageSpec &s, int x0, int y0, int size, bool rough) {
  const double r = size / 2.0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double dx = x + 0.5 - r, dy = y + 0.5 - r;
      if (dx * dx + dy * dy > r * r + 0.25 && size > 2) continue;
      const double light = (dx + dy) / (r + 0.001);
      uint8_t c = light < -0.4 ? kWhite : light < 0.5 ? kLight : kGrey;
      if (rough && y >= size / 2 && (x + y) % 2 == 0) c = (x % 3 == 0) ? kDarkGrass : kGrass;
      s.pixels[size_t(y0 + y) * s.width + (x0 + x)] = c;
    }
}

// The shadow of size n: an ellipse 0.75 n wide and 0.25 n high, at least
// 2 x 2 (the depth-tested draw leaves out a last row and column).
ShapeImageSpec ShadowImage(int n) {
  const int w = std::max(2, int(0.75 * n + 0.5)), h = std::max(2, int(0.25 * n + 0.5));
  ShapeImageSpec s = Blank(w, h);
  const double rx = w / 2.0, ry = h / 2.0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = (x + 0.5 - rx) / rx, dy = (y + 0.5 - ry) / ry;
      if (dx * dx + dy * dy <= 1.2 || w <= 2) s.pixels[size_t(y) * w + x] = kShadow;
    }
  return s;
}

}  // namespace

std::vector<ArchiveMember> BallBankMembers() {
  std::vector<ShapeImageSpec> balls, shadows, roughs;
  for (int n = 1; n <= kBallImageSizes; ++n) {
    ShapeImageSpec b = Blank(n, n), r = Blank(n, n);
    PaintBall(b, 0, 0, n, false);
    PaintBall(r, 0, 0, n, true);
    balls.push_back(b);
    roughs.push_back(r);
    shadows.push_back(ShadowImage(n));
  }
  // The texture: every size at its placement, the rough sizes too.
  ShapeImageSpec texture = Blank(64, 64);
  for (int n = 1; n <= kBallImageSizes; ++n)
    for (const BallPlacement *table : {kBallPlacements, kRoughPlacements}) {
      const BallPlacement &p = table[n - 1];
      const int fits = std::min({n, p.right - p.left + 1, p.bottom - p.top + 1, 64 - p.left, 64 - p.top});
      PaintBall(texture, p.left, p.top, fits, table == kRoughPlacements);
    }
  ShapeImageSpec shadowTexture = ShadowImage(16);
  ShapeImageSpec square = Blank(16, 16);
  for (int y = 0; y < shadowTexture.height; ++y)
    for (int x = 0; x < shadowTexture.width; ++x)
      square.pixels[size_t(y + 6) * 16 + x + 2] = shadowTexture.pixels[size_t(y) * shadowTexture.width + x];
  return {{"swball.fsh", FramesFile(ShapeLayout::kImagesOnly, balls, {})},
          {"swshadow.fsh", FramesFile(ShapeLayout::kImagesOnly, shadows, {})},
          {"swrough.fsh", FramesFile(ShapeLayout::kImagesOnly, roughs, {})},
          {"hwballs.fsh", FramesFile(ShapeLayout::kImagesOnly, {texture, square}, {})}};
}
