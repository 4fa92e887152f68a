// The art of the game-mode and golfer selection screens in the menus
// folder: their backgrounds "bgmodes.dct" and "golferback.dct", the six
// arrow images of the golfer lists, and the "PICS" folder with the golfers'
// pictures: "sbea.fsh" for a golfer without one, "circle.fsh" the round
// frame over a golfer's own picture, and one per built-in golfer.
#include <cmath>
#include <fstream>

#include "art/logo_mark.h"
#include "art/shape_writer.h"
#include "frontend/golfer/golfer_select_screen.h"
#include "game/records/golfer_roster.h"
#include "mkdata.h"
#include "movie/mad_encoder.h"
#include "sys/datafolders.h"

namespace {

constexpr uint8_t kClear = 255;
constexpr int kW = 800, kH = 608;

uint32_t Rgb(int r, int g, int b) { return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

// A green shade with the game's mark in the top-left corner, panels where
// the lists and buttons stand and the dark band along the bottom.
std::vector<uint8_t> Background(bool golfers) {
  std::vector<uint32_t> rgb(static_cast<size_t>(kW) * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const int v = 120 + y * 70 / kH;
      uint32_t c = Rgb(60, v, 70);
      LogoCornerPixel(x, y, &c);  // the game's mark, where a click leads home
      if (!golfers) {
        if (x >= 200 && x < 420 && y >= 190 && y < 500) c = Rgb(232, 236, 228);
        if (x >= 450 && x < 790 && y >= 230 && y < 480) c = Rgb(150, 166, 190);
        if (x >= 130 && x < 505 && y >= 502 && y < 540) c = Rgb(240, 240, 232);
      } else {
        if (x >= 140 && x < 400 && y >= 236 && y < 530) c = Rgb(232, 236, 228);
        // The chosen golfers' panel ends above the golfer's picture
        // (455-605 x 355-505); the golfer buttons have their own right of it.
        if (x >= 560 && x < 790 && y >= 236 && y < 352) c = Rgb(226, 230, 236);
        if (x >= 615 && x < 790 && y >= 372 && y < 526) c = Rgb(226, 230, 236);
      }
      if (y >= 540) c = Rgb(196, 210, 190);
      rgb[static_cast<size_t>(y) * kW + x] = c;
    }
  return EncodeDctPicture(RgbToYuv(rgb, kW, kH), 8);
}

ShapeImageSpec Frame(int w, int h) {
  ShapeImageSpec s;
  s.type = 123;
  s.width = w;
  s.height = h;
  s.flags = 0x4000;
  s.pixels.assign(static_cast<size_t>(w) * h, kClear);
  return s;
}

// An arrow 30 x 20 pointing right or left in palette colour 0.
std::vector<uint8_t> Arrow(bool right, uint32_t colour) {
  std::vector<uint32_t> pal(256, 0);
  pal[0] = colour;
  ShapeImageSpec s = Frame(30, 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) {
      const int ax = right ? x : 29 - x;
      const bool shaft = ax < 18 && y >= 7 && y < 13;
      const bool head = ax >= 18 && std::abs(y - 10) <= (29 - ax);
      if (shaft || head) s.pixels[static_cast<size_t>(y) * 30 + x] = 0;
    }
  return FramesFile(ShapeLayout::kPaired, {s}, ClutChunk(42, pal));
}

// A golfer's picture, 150 x 150: a figure on a ground whose colours come
// from the golfer's index, so each golfer looks apart.
std::vector<uint8_t> GolferPicture(int index) {
  std::vector<uint32_t> pal(256, 0);
  pal[0] = Rgb(80 + index * 5 % 120, 150, 90 + index * 11 % 140);  // ground
  pal[1] = Rgb(224, 176, 144);                                      // face
  pal[2] = Rgb(30 + index * 37 % 200, 40 + index * 23 % 180, 160);   // shirt
  pal[3] = Rgb(40, 40, 48);                                         // trousers
  ShapeImageSpec s = Frame(150, 150);
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 150; ++x) {
      uint8_t c = 0;
      if (std::hypot(x - 75.0, y - 40.0) < 18) c = 1;
      else if (x >= 50 && x < 100 && y >= 60 && y < 105) c = 2;
      else if (x >= 55 && x < 95 && y >= 105 && y < 145) c = 3;
      s.pixels[static_cast<size_t>(y) * 150 + x] = c;
    }
  return FramesFile(ShapeLayout::kPaired, {s}, ClutChunk(42, pal));
}

// The picture of a golfer without one: a grey silhouette.
std::vector<uint8_t> NoPicture() {
  std::vector<uint32_t> pal(256, 0);
  pal[0] = Rgb(200, 200, 200);
  pal[1] = Rgb(120, 120, 120);
  ShapeImageSpec s = Frame(150, 150);
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 150; ++x)
      s.pixels[static_cast<size_t>(y) * 150 + x] =
          std::hypot(x - 75.0, y - 45.0) < 22 || (x >= 45 && x < 105 && y >= 75) ? 1 : 0;
  return FramesFile(ShapeLayout::kPaired, {s}, ClutChunk(42, pal));
}

// A ring 150 across, clear inside and outside.
std::vector<uint8_t> Circle() {
  std::vector<uint32_t> pal(256, 0);
  pal[0] = Rgb(0, 48, 143);
  ShapeImageSpec s = Frame(150, 150);
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 150; ++x) {
      const double d = std::hypot(x - 74.5, y - 74.5);
      if (d >= 68 && d < 75) s.pixels[static_cast<size_t>(y) * 150 + x] = 0;
    }
  return FramesFile(ShapeLayout::kPaired, {s}, ClutChunk(42, pal));
}

bool WritePreGameArt(const std::filesystem::path &root, std::string &error) {
  const std::filesystem::path folder = root / gDataFolderName / gMenusFolderName;
  const std::filesystem::path pics = folder / "PICS";
  std::error_code ec;
  std::filesystem::create_directories(pics, ec);
  const uint32_t dim = Rgb(150, 150, 150), on = Rgb(0, 48, 143), selected = Rgb(212, 1, 57);
  const struct {
    const char *name;
    std::vector<uint8_t> bytes;
  } files[] = {
      {"bgmodes.dct", Background(false)},
      {"golferback.dct", Background(true)},
      {"ArrowRightDim.fsh", Arrow(true, dim)},
      {"ArrowRightOn.fsh", Arrow(true, on)},
      {"ArrowRightSel.fsh", Arrow(true, selected)},
      {"ArrowLeftDim.fsh", Arrow(false, dim)},
      {"ArrowLeftOn.fsh", Arrow(false, on)},
      {"ArrowLeftSel.fsh", Arrow(false, selected)},
  };
  for (const auto &f : files)
    if (!MkdataWriteFile(folder / f.name, f.bytes, error)) return false;
  if (!MkdataWriteFile(pics / "sbea.fsh", NoPicture(), error) || !MkdataWriteFile(pics / "circle.fsh", Circle(), error))
    return false;
  for (int index = kStockGolfers; index < kRosterGolfers; ++index) {
    char name[32];
    GolferPictureName(index, name, sizeof name);
    if (!MkdataWriteFile(pics / name, GolferPicture(index), error)) return false;
  }
  return true;
}

}  // namespace

MKDATA_WRITER("pre-game art", 21, WritePreGameArt);
