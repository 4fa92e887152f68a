// The menus' own art in the menus folder: "genback.dct", the plain
// background of the option screens; "amlight.fsh", the light that sweeps
// along the bottom of the menus; and the test buttons' state images
// ("ibnormal.fsh" ... "ibchecked.fsh"), each a frame of one colour that tells
// which image is drawn.
#include <cmath>
#include <fstream>

#include "art/shape_writer.h"
#include "mkdata.h"
#include "movie/mad_encoder.h"
#include "sys/datafolders.h"

namespace {

constexpr uint8_t kClear = 255;  // the transparent palette entry

bool WriteFile(const std::filesystem::path &path, const std::vector<uint8_t> &bytes, std::string &error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (bytes.empty() || !out) {
    error = path.string() + ": cannot write";
    return false;
  }
  return true;
}

uint32_t Rgb(int r, int g, int b) { return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

// 800 x 608 (the codec's blocks are 16 rows; the screen shows 600): a soft
// blue-grey shade with a pale panel on the right where the options stand and
// a darker band along the bottom.
std::vector<uint8_t> GenericBackground() {
  constexpr int kW = 800, kH = 608;
  std::vector<uint32_t> rgb(static_cast<size_t>(kW) * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const int v = 150 + y * 60 / kH;
      uint32_t c = Rgb(v - 40, v - 20, v + 20 > 255 ? 255 : v + 20);
      if (x >= 340 && x < 790 && y >= 60 && y < 520) c = Rgb(226, 228, 232);
      if (y >= 540) c = Rgb(40, 52, 96);
      rgb[static_cast<size_t>(y) * kW + x] = c;
    }
  return EncodeDctPicture(RgbToYuv(rgb, kW, kH), 8);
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
      {"amlight.fsh", MenuLight()},
      {"ibnormal.fsh", ButtonArt({Rgb(0, 0, 255)})},
      {"ibfocus.fsh", ButtonArt({Rgb(0, 255, 0)})},
      {"ibpressed.fsh", ButtonArt({Rgb(255, 0, 0), Rgb(192, 0, 0), Rgb(128, 0, 0)})},
      {"ibdisabled.fsh", ButtonArt({Rgb(128, 128, 128)})},
      {"ibchecked.fsh", ButtonArt({Rgb(255, 255, 0)})},
  };
  for (const auto &f : files)
    if (!WriteFile(folder / f.name, f.bytes, error)) return false;
  return true;
}

}  // namespace

MKDATA_WRITER("menu art", 20, WriteMenuArt);
