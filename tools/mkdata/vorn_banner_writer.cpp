// The banners the recorded professionals' service hands the wait screen:
// brush files as the service keeps them (one "grfx" image of 8-bit colours
// with its "!pal"), made here for the tests and benchmarks that stand in
// for the service. Not part of the program folder: the game only ever
// downloads them.
#include "vorn_banner_writer.h"

#include <algorithm>
#include <cmath>

#include "art/shape_writer.h"

namespace {

uint32_t Rgb(int r, int g, int b) {
  auto c = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
  return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

}  // namespace

std::vector<uint8_t> VornBannerFile(int which, int width, int height) {
  // Two looks: a fairway green with a ball in flight, and a clubhouse red
  // with a gold stripe; each with a light frame.
  const bool green = which % 2 == 0;
  std::vector<uint32_t> pal(256, 0);
  for (int i = 0; i < 64; ++i)
    pal[i] = green ? Rgb(30 + i, 110 + i, 40 + i / 2) : Rgb(150 + i, 30 + i / 2, 40 + i / 2);
  pal[200] = Rgb(250, 250, 246);  // the ball, the frame
  pal[201] = green ? Rgb(20, 60, 30) : Rgb(230, 180, 40);
  ShapeImageSpec s;
  s.width = width;
  s.height = height;
  s.pixels.assign(static_cast<size_t>(width) * height, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t c = static_cast<uint8_t>(std::min(63, x * 63 / std::max(1, width - 1)));
      if (green) {
        const double cx = width * 0.75, cy = height * 0.4;
        if (std::hypot(x - cx, y - cy) < height * 0.15) c = 200;
        if (y > height * 3 / 4) c = 201;
      } else if (y > height * 2 / 5 && y < height * 3 / 5) {
        c = 201;
      }
      if (x < 2 || y < 2 || x >= width - 2 || y >= height - 2) c = 200;
      s.pixels[static_cast<size_t>(y) * width + x] = c;
    }
  return BrushFile(s, ClutChunk(42, pal));
}
