// The list boxes' scroll-bar art in the menus folder: the track's two end
// caps (the arrows) and its middle piece, the thumb's top, middle and
// bottom, and the expand and collapse boxes. Each is one small 8-bit image
// over a shared palette.
#include <fstream>
#include <string>

#include "art/shape_writer.h"
#include "mkdata.h"
#include "sys/datafolders.h"

namespace {

// Draws the scroll-bar pieces pixel by pixel and writes them as eight small files. For each piece
// Image calls a pixel function over the whole area, collects the palette indexes it returns and
// packs them with the shared palette. WriteScrollBarArt builds all the images before it opens the
// first file, then stops at the first one that fails.
constexpr int kBarWidth = 16;
constexpr int kBoxSize = 11;
// These values are the pixel bytes themselves and also the slots Palette fills, so a new one needs
// a colour there or it shows as the black fill.
enum : uint8_t { kTrack, kTrackEdge, kCap, kArrow, kThumb, kThumbEdge, kBox, kBoxEdge, kMark };

const std::vector<uint32_t> &Palette() {
  static const std::vector<uint32_t> palette = [] {
    std::vector<uint32_t> p(256, 0xFF000000u);
    p[kTrack] = 0xFFC8C0A8u;
    p[kTrackEdge] = 0xFF8C8470u;
    p[kCap] = 0xFFA8A088u;
    p[kArrow] = 0xFF28305Cu;
    p[kThumb] = 0xFF5C6C9Cu;
    p[kThumbEdge] = 0xFF28305Cu;
    p[kBox] = 0xFFF0ECE0u;
    p[kBoxEdge] = 0xFF28305Cu;
    p[kMark] = 0xFF00308Fu;
    return p;
  }();
  return palette;
}

using PixelFn = uint8_t (*)(int x, int y, int w, int h);

// Pixels go in row by row from y = 0. PixelFn is a plain function pointer, so the lambdas passed
// here cannot capture; they hand on choices such as up or plus as constants.
std::vector<uint8_t> Image(int w, int h, PixelFn pixel) {
  ShapeImageSpec image;
  image.type = 123;
  image.width = w;
  image.height = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.pixels.push_back(pixel(x, y, w, h));
  return BrushFile(image, ClutChunk(42, Palette()));
}

// An end cap with a triangle pointing up (or down).
uint8_t Cap(int x, int y, int w, int h, bool up) {
  if (x == 0 || x == w - 1 || y == 0 || y == h - 1) return kTrackEdge;
  const int row = up ? y - 3 : h - 4 - y;  // 0 at the tip
  const int centre = w / 2;
  // The range is half open, so row 0 covers no pixel. In a 16 x 16 cap pointing up, the arrow runs
  // from two pixels at y = 4 to ten at y = 8; pointing down, it mirrors this from y = 11 to y = 7.
  return row >= 0 && row < 6 && x >= centre - row && x < centre + row ? kArrow : kCap;
}

// The sides are edged in each piece, but the top and bottom only where asked, so the pieces stack
// without a line across the joins.
uint8_t ThumbPixel(int x, int y, int w, int h, bool top, bool bottom) {
  if (x == 0 || x == w - 1 || (top && y == 0) || (bottom && y == h - 1)) return kThumbEdge;
  return kThumb;
}

uint8_t BoxPixel(int x, int y, int w, int h, bool plus) {
  if (x == 0 || y == 0 || x == w - 1 || y == h - 1) return kBoxEdge;
  // The centre comes from the width and serves both directions, so the box must be square. At size
  // 11 the centre is 5 and the strokes run from 2 to 8, equally far from both edges.
  const int c = w / 2;
  if (y == c && x >= 2 && x <= w - 3) return kMark;
  if (plus && x == c && y >= 2 && y <= h - 3) return kMark;
  return kBox;
}

bool WriteScrollBarArt(const std::filesystem::path &root, std::string &error) {
  const std::filesystem::path folder = root / gDataFolderName / gMenusFolderName;
  std::filesystem::create_directories(folder);
  const std::pair<const char *, std::vector<uint8_t>> files[] = {
      {"track-t.fsh", Image(kBarWidth, 16, [](int x, int y, int w, int h) { return Cap(x, y, w, h, true); })},
      {"track-b.fsh", Image(kBarWidth, 16, [](int x, int y, int w, int h) { return Cap(x, y, w, h, false); })},
      {"track-m.fsh",
       Image(kBarWidth, 8, [](int x, int, int w, int) -> uint8_t { return x == 0 || x == w - 1 ? kTrackEdge : kTrack; })},
      {"thumb-t.fsh", Image(12, 4, [](int x, int y, int w, int h) { return ThumbPixel(x, y, w, h, true, false); })},
      {"thumb-m.fsh", Image(12, 4, [](int x, int y, int w, int h) { return ThumbPixel(x, y, w, h, false, false); })},
      {"thumb-b.fsh", Image(12, 4, [](int x, int y, int w, int h) { return ThumbPixel(x, y, w, h, false, true); })},
      {"plus.fsh", Image(kBoxSize, kBoxSize, [](int x, int y, int w, int h) { return BoxPixel(x, y, w, h, true); })},
      {"minus.fsh", Image(kBoxSize, kBoxSize, [](int x, int y, int w, int h) { return BoxPixel(x, y, w, h, false); })},
  };
  for (const auto &[name, bytes] : files) {
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    // Writing no bytes leaves the stream in a good state, so an empty image has to be tested for
    // separately.
    if (bytes.empty() || !out) {
      error = (folder / name).string() + ": cannot write";
      return false;
    }
  }
  return true;
}

}  // namespace

MKDATA_WRITER("scroll-bar art", 10, WriteScrollBarArt);
