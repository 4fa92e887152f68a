// The hole panel's art in the pictures folder: the panel's background for
// one to four players ("scorebga.fsh" .. "scorebgd.fsh"), the charge art
// shown at the top of the screen while a golfer is on a streak
// ("charge.fsh"), the senior professionals' shared portrait ("senior.fsh")
// and the featured golfer's two other faces ("gol215.fsh", "gol315.fsh").
#include <cmath>

#include "art/shape_writer.h"
#include "mkdata.h"
#include "sys/datafolders.h"

namespace {

constexpr uint8_t kClear = 255;
constexpr uint8_t kChargeSeeThrough = 139;  // pal[139] stays clear

uint32_t Rgb(int r, int g, int b) { return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

ShapeImageSpec Frame(int w, int h) {
  ShapeImageSpec s;
  s.type = 123;
  s.width = w;
  s.height = h;
  s.flags = 0x4000;
  s.pixels.assign(static_cast<size_t>(w) * h, kClear);
  return s;
}

// A dark green card with a pale rim and rounded corners, a header row for
// the hole, par and stroke, and a row per player under it.
std::vector<uint8_t> PanelBackground(int players) {
  std::vector<uint32_t> pal(256, 0);
  pal[0] = Rgb(18, 52, 30);     // the card
  pal[1] = Rgb(196, 214, 170);  // the rim
  pal[2] = Rgb(30, 78, 44);     // the header row
  pal[3] = Rgb(24, 64, 38);     // every other player row
  const int w = 260, h = 45 + 20 * players;
  ShapeImageSpec s = Frame(w, h);
  constexpr int r = 8;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int cx = x < r ? r : x >= w - r ? w - 1 - r : x;
      const int cy = y < r ? r : y >= h - r ? h - 1 - r : y;
      const double d = std::hypot(x - cx, y - cy);
      if (d > r) continue;
      uint8_t c = 0;
      if (d > r - 2 || x < 2 || y < 2 || x >= w - 2 || y >= h - 2) c = 1;
      else if (y < 24) c = 2;
      else if (((y - 24) / 20) % 2 == 1) c = 3;
      s.pixels[static_cast<size_t>(y) * w + x] = c;
    }
  return FramesFile(ShapeLayout::kPaired, {s}, ClutChunk(42, pal));
}

// A gold ribbon with a flame in its middle.
std::vector<uint8_t> Charge() {
  std::vector<uint32_t> pal(256, 0);
  pal[0] = Rgb(214, 160, 24);
  pal[1] = Rgb(120, 60, 10);
  pal[2] = Rgb(240, 72, 20);
  pal[3] = Rgb(255, 220, 80);
  const int w = 160, h = 28;
  ShapeImageSpec s = Frame(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int slant = std::abs(y - h / 2) / 2;
      if (x < slant || x >= w - slant) continue;
      uint8_t c = (y < 2 || y >= h - 2) ? 1 : 0;
      const double fx = (x - w / 2) / 10.0, fy = (y - 4) / 20.0;
      if (fy > 0 && fx * fx < fy * (1.2 - fy)) c = fy > 0.5 && std::fabs(fx) < 0.3 ? 3 : 2;
      s.pixels[static_cast<size_t>(y) * w + x] = c;
    }
  // The ribbon's see-through colour is the one the panel leaves to the scene.
  for (uint8_t &p : s.pixels)
    if (p == kClear) p = kChargeSeeThrough;
  return FramesFile(ShapeLayout::kPaired, {s}, ClutChunk(42, pal));
}

// A face in a square picture: hair, face, shirt on a plain ground.
std::vector<uint8_t> Face(uint32_t ground, uint32_t hair, uint32_t shirt, bool cap) {
  std::vector<uint32_t> pal(256, 0);
  pal[0] = ground;
  pal[1] = Rgb(224, 176, 144);
  pal[2] = shirt;
  pal[3] = hair;
  pal[4] = Rgb(30, 30, 36);  // eyes
  const int n = 150;
  ShapeImageSpec s = Frame(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      uint8_t c = 0;
      const double d = std::hypot(x - 75.0, y - 52.0);
      if (d < 26) c = (y < 40 && (cap || d > 20)) ? 3 : 1;
      if ((std::abs(x - 66) < 3 || std::abs(x - 84) < 3) && std::abs(y - 52) < 3) c = 4;
      if (y >= 82 && std::abs(x - 75) < 40 + (y - 82) / 3) c = 2;
      s.pixels[static_cast<size_t>(y) * n + x] = c;
    }
  return FramesFile(ShapeLayout::kPaired, {s}, ClutChunk(42, pal));
}

bool WriteHolePanelArt(const std::filesystem::path &root, std::string &error) {
  const std::filesystem::path pics = root / gDataFolderName / gMenusFolderName / "PICS";
  std::error_code ec;
  std::filesystem::create_directories(pics, ec);
  const char *backgrounds[4] = {"scorebga.fsh", "scorebgb.fsh", "scorebgc.fsh", "scorebgd.fsh"};
  for (int i = 0; i < 4; ++i)
    if (!MkdataWriteFile(pics / backgrounds[i], PanelBackground(i + 1), error)) return false;
  return MkdataWriteFile(pics / "charge.fsh", Charge(), error) &&
         MkdataWriteFile(pics / "senior.fsh", Face(Rgb(150, 170, 190), Rgb(220, 220, 220), Rgb(90, 60, 110), false),
                         error) &&
         MkdataWriteFile(pics / "gol215.fsh", Face(Rgb(200, 120, 60), Rgb(60, 40, 20), Rgb(200, 30, 40), true),
                         error) &&
         MkdataWriteFile(pics / "gol315.fsh", Face(Rgb(60, 90, 160), Rgb(60, 40, 20), Rgb(240, 240, 240), true),
                         error);
}

}  // namespace

MKDATA_WRITER("hole panel art", 22, WriteHolePanelArt);
