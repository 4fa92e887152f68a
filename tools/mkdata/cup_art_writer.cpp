// The team cup's art in the menus folder: the six stage backgrounds
// ("kc0back.dct" ... "kc5back.dct"), the add and remove arrows of the
// members and pairs ("KelmArrowRightDim.fsh" ... "KelmArrowLeftSel.fsh":
// disabled, normal, pressed) and the cup lists' scroll bar
// ("kcscroll-t/m/b.fsh", "kcthumb-t/m/b.fsh"). The side flags are the
// dialog art's.
#include <algorithm>
#include <cmath>
#include <string>

#include "art/logo_mark.h"
#include "art/shape_writer.h"
#include "mkdata.h"
#include "movie/mad_encoder.h"
#include "sys/datafolders.h"

namespace {

// Frame fills every image with this index. Arrow leaves palette entry 255 at zero, alpha included,
// so pixels it never paints stay transparent.
constexpr uint8_t kClear = 255;

// Clamping keeps a channel that is out of range from spilling into its neighbour's bits; alpha is
// fully opaque.
uint32_t Rgb(int r, int g, int b) {
  auto c = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
  return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

// Right and bottom are exclusive: {140, 245, 400, 495} covers 260 x 250 pixels.
struct Panel {
  int left, top, right, bottom;
};

// 800 x 608: a deep green fading to the bottom band, the cup's gold rule
// under the titles, the game's mark in the top-left corner and the stage's
// panels in cream.
std::vector<uint8_t> StageBackground(std::initializer_list<Panel> panels) {
  constexpr int kW = 800, kH = 608;
  std::vector<uint32_t> rgb(static_cast<size_t>(kW) * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // Integer steps down the picture: green runs from 70 at the top row to 119 at row 607, blue
      // from 64 to 83.
      const int v = 70 + y * 50 / kH;
      uint32_t c = Rgb(16, v, 64 + y * 20 / kH);
      // From here on each later test paints over the earlier ones, so the order decides what
      // shows: rule, mark, panels, then the bottom band over everything.
      if (y >= 178 && y < 182 && x >= 330 && x < 790) c = Rgb(228, 184, 0);
      LogoCornerPixel(x, y, &c);  // the game's mark, where a click leads home
      for (const Panel &p : panels)
        if (x >= p.left && x < p.right && y >= p.top && y < p.bottom) c = Rgb(240, 236, 220);
      if (y >= 548) c = Rgb(196, 206, 186);
      rgb[static_cast<size_t>(y) * kW + x] = c;
    }
  return EncodeDctPicture(RgbToYuv(rgb, kW, kH), 8);
}

ShapeImageSpec Frame(int w, int h) {
  ShapeImageSpec s;
  s.type = 123;
  s.width = w;
  s.height = h;
  // BarPiece sets this back to 0 for the scroll bar pieces; the arrows keep it.
  s.flags = 0x4000;
  s.pixels.assign(static_cast<size_t>(w) * h, kClear);
  return s;
}

// An arrow 28 x 22 with a rim, pointing right or left.
std::vector<uint8_t> Arrow(bool right, uint32_t fill) {
  std::vector<uint32_t> pal(256, 0);
  pal[0] = fill;
  pal[1] = Rgb(20, 40, 30);
  constexpr int kW = 28, kH = 22;
  ShapeImageSpec s = Frame(kW, kH);
  // Works in right-pointing coordinates, with ax running from the tail to the tip. The head spans
  // all 22 rows at ax 15 and narrows to row 11 alone at ax 27.
  auto inside = [](int ax, int y) {
    const bool shaft = ax < 15 && y >= 7 && y < 15;
    const bool head = ax >= 15 && std::abs(y - 11) <= (27 - ax);
    return shaft || head;
  };
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // A left arrow is the same shape mirrored: x 0 reads ax 27, the tip.
      const int ax = right ? x : kW - 1 - x;
      if (!inside(ax, y)) continue;
      // A pixel is rim when a direct neighbour lies outside the shape. The border tests are needed
      // because inside() has no lower bound on ax and still holds for rows -1 and 22 near ax 15,
      // so the tail and the head's corners would otherwise lose their rim.
      const bool rim = !inside(ax - 1, y) || !inside(ax + 1, y) || !inside(ax, y - 1) || !inside(ax, y + 1) ||
                       ax == 0 || y == 0 || y == kH - 1;
      s.pixels[static_cast<size_t>(y) * kW + x] = rim ? 1 : 0;
    }
  return FramesFile(ShapeLayout::kPaired, {s}, ClutChunk(42, pal));
}

// These values are the palette indices BarPiece fills in, and what its pixel callbacks return.
enum : uint8_t { kTrack, kEdge, kCap, kMark, kThumb };

// The callback is a plain function pointer, so only lambdas without captures fit; that is why the
// callers write the up, top and bottom choices as literals.
std::vector<uint8_t> BarPiece(int w, int h, uint8_t (*pixel)(int x, int y, int w, int h)) {
  std::vector<uint32_t> pal(256, 0xFF000000u);
  pal[kTrack] = Rgb(214, 222, 200);
  pal[kEdge] = Rgb(0, 80, 66);
  pal[kCap] = Rgb(190, 204, 176);
  pal[kMark] = Rgb(0, 110, 94);
  pal[kThumb] = Rgb(228, 184, 0);
  ShapeImageSpec s = Frame(w, h);
  s.flags = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.pixels[static_cast<size_t>(y) * w + x] = pixel(x, y, w, h);
  return BrushFile(s, ClutChunk(42, pal));
}

uint8_t Cap(int x, int y, int w, int h, bool up) {
  if (x == 0 || x == w - 1 || y == 0 || y == h - 1) return kEdge;
  // Counts rows from the triangle's tip. In a 16 x 16 cap pointing up, row 0 (y 4) marks nothing,
  // row 1 only x 8, and row 5 (y 9) x 4 to 12; pointing down, the widest row is y 6.
  const int row = up ? y - 4 : h - 5 - y;
  return row >= 0 && row < 6 && std::abs(x - w / 2) < row ? kMark : kCap;
}

// The sides are always edged, but top and bottom only where asked, so the three pieces stack into
// one outline with no lines across the joins.
uint8_t Thumb(int x, int y, int w, int h, bool top, bool bottom) {
  if (x == 0 || x == w - 1 || (top && y == 0) || (bottom && y == h - 1)) return kEdge;
  return kThumb;
}

bool WriteCupArt(const std::filesystem::path &root, std::string &error) {
  const std::filesystem::path menus = root / gDataFolderName / gMenusFolderName;
  std::error_code ec;
  std::filesystem::create_directories(menus, ec);
  // The panels lie under each stage's lists and rows.
  const struct {
    const char *name;
    // Filled while the array is initialised, so all eighteen pictures are built in memory before
    // the first is written.
    std::vector<uint8_t> bytes;
  } files[] = {
      {"kc0back.dct", StageBackground({{140, 245, 400, 495}, {420, 250, 790, 495}})},
      {"kc1back.dct", StageBackground({{370, 280, 640, 400}, {560, 455, 760, 505}})},
      {"kc2back.dct", StageBackground({{140, 215, 360, 520}, {505, 215, 740, 520}})},
      {"kc3back.dct", StageBackground({{135, 215, 370, 520}, {480, 215, 740, 480}})},
      {"kc4back.dct", StageBackground({{170, 205, 780, 500}})},
      {"kc5back.dct", StageBackground({{170, 195, 780, 530}})},
      {"KelmArrowRightDim.fsh", Arrow(true, Rgb(150, 150, 150))},
      {"KelmArrowRightOn.fsh", Arrow(true, Rgb(0, 110, 94))},
      {"KelmArrowRightSel.fsh", Arrow(true, Rgb(228, 184, 0))},
      {"KelmArrowLeftDim.fsh", Arrow(false, Rgb(150, 150, 150))},
      {"KelmArrowLeftOn.fsh", Arrow(false, Rgb(0, 110, 94))},
      {"KelmArrowLeftSel.fsh", Arrow(false, Rgb(228, 184, 0))},
      {"kcscroll-t.fsh", BarPiece(16, 16, [](int x, int y, int w, int h) { return Cap(x, y, w, h, true); })},
      {"kcscroll-b.fsh", BarPiece(16, 16, [](int x, int y, int w, int h) { return Cap(x, y, w, h, false); })},
      {"kcscroll-m.fsh",
       BarPiece(16, 8, [](int x, int, int w, int) -> uint8_t { return x == 0 || x == w - 1 ? kEdge : kTrack; })},
      {"kcthumb-t.fsh", BarPiece(12, 4, [](int x, int y, int w, int h) { return Thumb(x, y, w, h, true, false); })},
      {"kcthumb-m.fsh", BarPiece(12, 4, [](int x, int y, int w, int h) { return Thumb(x, y, w, h, false, false); })},
      {"kcthumb-b.fsh", BarPiece(12, 4, [](int x, int y, int w, int h) { return Thumb(x, y, w, h, false, true); })},
  };
  for (const auto &f : files)
    if (!MkdataWriteFile(menus / f.name, f.bytes, error)) return false;
  return true;
}

}  // namespace

MKDATA_WRITER("team cup art", 10, WriteCupArt);
