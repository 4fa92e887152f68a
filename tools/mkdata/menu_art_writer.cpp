// The menus' own art in the menus folder: "genback.dct", the plain
// background of the option screens; "bgmain.dct" and "logoanim.fsh", the
// main menu's background and logo animation; "amlight.fsh", the light that sweeps
// along the bottom of the menus; and the test buttons' state images
// ("ibnormal.fsh" ... "ibchecked.fsh"), each a frame of one colour that tells
// which image is drawn.
#include <cmath>
#include <fstream>
#include <iterator>

#include "art/logo_mark.h"
#include "art/shape_writer.h"
#include "mkdata.h"
#include "movie/mad_encoder.h"
#include "sys/datafolders.h"

namespace {

constexpr uint8_t kClear = 255;  // the transparent palette entry

uint32_t Rgb(int r, int g, int b) { return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

// 800 x 608 (the codec's blocks are 16 rows; the screen shows 600): a soft
// blue-grey shade, a pale panel under the title and whatever stands below it
// (the preferences' labels and values from x 200, the practice holes'
// rows down to y 550, the credits' two columns centred on x 300 and 600) and
// the menus' pale band along the bottom under the buttons at y 555, on which
// their blue captions read.
std::vector<uint8_t> GenericBackground() {
  constexpr int kW = 800, kH = 608;
  std::vector<uint32_t> rgb(static_cast<size_t>(kW) * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const int v = 150 + y * 60 / kH;
      uint32_t c = Rgb(v - 40, v - 20, v + 20 > 255 ? 255 : v + 20);
      if (x >= 150 && x < 790 && y >= 60 && y < 552) c = Rgb(226, 228, 232);
      if (y >= 556) c = Rgb(196, 210, 190);
      rgb[static_cast<size_t>(y) * kW + x] = c;
    }
  return EncodeDctPicture(RgbToYuv(rgb, kW, kH), 8);
}

// The main menu's background, 800 x 608: a sky over rolling green, a flag
// on the horizon, a pale panel on the right where the menu stands and the
// dark band along the bottom.
std::vector<uint8_t> MainMenuBackground() {
  constexpr int kW = 800, kH = 608;
  std::vector<uint32_t> rgb(static_cast<size_t>(kW) * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const double hill = 330 + 28 * std::sin(x / 120.0) + 14 * std::sin(x / 47.0 + 1.3);
      uint32_t c;
      if (y < hill) {
        const int v = 150 + y * 80 / 330;
        c = Rgb(v - 60 > 0 ? v - 60 : 0, v - 20, 255);
      } else {
        const int v = 110 + static_cast<int>((y - hill) * 60 / (kH - hill + 1));
        const bool stripe = ((x + y * 2) / 60) % 2 == 0;
        c = Rgb(40, stripe ? v + 20 : v, 50);
      }
      // The flag on the horizon at x 220.
      if (x >= 218 && x < 221 && y >= 250 && y < 320) c = Rgb(235, 235, 235);
      if (x >= 221 && x < 251 && y >= 250 && y < 268) c = Rgb(212, 1, 57);
      if (x >= 480 && x < 790 && y >= 240 && y < 535) c = Rgb(232, 236, 228);
      if (y >= 540) c = Rgb(196, 210, 190);
      rgb[static_cast<size_t>(y) * kW + x] = c;
    }
  return EncodeDctPicture(RgbToYuv(rgb, kW, kH), 8);
}

// The logo animation of the main menu: eight frames of a ball flying an arc
// over the game's mark, the last frame held with the ball at rest.
std::vector<uint8_t> LogoAnimation() {
  constexpr LogoPart kParts[] = {LogoPart::kMark, LogoPart::kBall, LogoPart::kBallShade, LogoPart::kUnderline};
  std::vector<uint32_t> pal(256, 0x00000000u);
  for (size_t i = 0; i < std::size(kParts); ++i) pal[i] = LogoPartColour(kParts[i]);
  constexpr int kW = 260, kH = 150, kFrames = 8;
  std::vector<ShapeImageSpec> frames;
  for (int f = 0; f < kFrames; ++f) {
    ShapeImageSpec s;
    s.type = 123;
    s.width = kW;
    s.height = kH;
    s.flags = 0x4000;
    int bx = 0, by = 0;
    LogoBallAt(f, kFrames, &bx, &by);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const LogoPart part = LogoFramePart(x, y, bx, by);
        uint8_t index = kClear;
        for (size_t i = 0; i < std::size(kParts); ++i)
          if (kParts[i] == part) index = static_cast<uint8_t>(i);
        s.pixels.push_back(index);
      }
    frames.push_back(s);
  }
  return FramesFile(ShapeLayout::kPaired, frames, ClutChunk(42, pal));
}

// Four frames of a round glow whose radius breathes.
std::vector<uint8_t> MenuLight() {
  std::vector<uint32_t> pal(256, 0x00000000u);
  for (int i = 0; i < 64; ++i) pal[static_cast<size_t>(i)] = Rgb(255, 255 - i, 200 - 3 * i);
  std::vector<ShapeImageSpec> frames;
  constexpr int kSize = 24;
  for (int f = 0; f < 4; ++f) {
    ShapeImageSpec s;
    s.type = 123;
    s.width = s.height = kSize;
    s.anchorX = s.anchorY = kSize / 2;
    s.flags = 0x4000;
    const double radius = 8 + f;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const double d = std::hypot(x - kSize / 2 + 0.5, y - kSize / 2 + 0.5);
        s.pixels.push_back(d >= radius ? kClear : static_cast<uint8_t>(d * 63 / radius));
      }
    frames.push_back(s);
  }
  return FramesFile(ShapeLayout::kPaired, frames, ClutChunk(42, pal));
}

// frames solid 40 x 20 frames, frame k in colours[k].
std::vector<uint8_t> ButtonArt(const std::vector<uint32_t> &colours) {
  std::vector<uint32_t> pal(256, 0x00000000u);
  std::vector<ShapeImageSpec> frames;
  for (size_t k = 0; k < colours.size(); ++k) {
    pal[k] = colours[k];
    ShapeImageSpec s;
    s.type = 123;
    s.width = 40;
    s.height = 20;
    s.pixels.assign(40 * 20, static_cast<uint8_t>(k));
    frames.push_back(s);
  }
  return FramesFile(ShapeLayout::kPaired, frames, ClutChunk(42, pal));
}

bool WriteMenuArt(const std::filesystem::path &root, std::string &error) {
  const std::filesystem::path folder = root / gDataFolderName / gMenusFolderName;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const struct {
    const char *name;
    std::vector<uint8_t> bytes;
  } files[] = {
      {"genback.dct", GenericBackground()},
      {"bgmain.dct", MainMenuBackground()},
      {"logoanim.fsh", LogoAnimation()},
      {"amlight.fsh", MenuLight()},
      {"ibnormal.fsh", ButtonArt({Rgb(0, 0, 255)})},
      {"ibfocus.fsh", ButtonArt({Rgb(0, 255, 0)})},
      {"ibpressed.fsh", ButtonArt({Rgb(255, 0, 0), Rgb(192, 0, 0), Rgb(128, 0, 0)})},
      {"ibdisabled.fsh", ButtonArt({Rgb(128, 128, 128)})},
      {"ibchecked.fsh", ButtonArt({Rgb(255, 255, 0)})},
  };
  for (const auto &f : files)
    if (!MkdataWriteFile(folder / f.name, f.bytes, error)) return false;
  return true;
}

}  // namespace

MKDATA_WRITER("menu art", 20, WriteMenuArt);
