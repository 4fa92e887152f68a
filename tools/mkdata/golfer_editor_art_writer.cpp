// The art of the golfer editor and the club selection screen in the menus
// folder: their backgrounds "EditGolferBack.dct" and "clubselectback.dct",
// and the shot-shape icons of the club table, "traj-b.fsh" (normal),
// "traj-c.fsh" (focused) and "traj-e.fsh" (pressed), each with the five
// shapes as frames 1 to 5: a strong draw, a draw, straight, a fade and a
// strong fade.
#include <cmath>

#include "art/logo_mark.h"
#include "art/shape_writer.h"
#include "mkdata.h"
#include "movie/mad_encoder.h"
#include "sys/datafolders.h"

namespace {

constexpr uint8_t kClear = 255;
constexpr int kW = 800, kH = 608;

uint32_t Rgb(int r, int g, int b) { return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

// The green shade of the pre-game screens with the game's mark in the top-left corner and
// the dark band along the bottom. The editor has a panel for the name and
// the looks on the left, one for the settings on the right (the level row
// on a dark band of its own) and a frame for the golfer's picture between
// them; the club screen one panel for the table.
std::vector<uint8_t> Background(bool editor) {
  std::vector<uint32_t> rgb(static_cast<size_t>(kW) * kH);
  const uint32_t panel = Rgb(232, 236, 228), settings = Rgb(226, 230, 236), frame = Rgb(196, 206, 214);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const int v = 120 + y * 70 / kH;
      uint32_t c = Rgb(60, v, 70);
      LogoCornerPixel(x, y, &c);  // the game's mark, where a click leads home
      if (editor) {
        if (x >= 125 && x < 360 && y >= 205 && y < 535) c = panel;
        if (x >= 440 && x < 790 && y >= 225 && y < 550) c = settings;
        if (x >= 440 && x < 790 && y >= 262 && y < 292) c = Rgb(70, 96, 128);  // the level row's band
        if (x >= 370 && x < 536 && y >= 184 && y < 350) c = frame;
      } else {
        if (x >= 140 && x < 765 && y >= 196 && y < 540) c = panel;
        if (x >= 140 && x < 765 && y >= 226 && y < 229) c = frame;  // the rule under the headings
      }
      if (y >= 550) c = Rgb(196, 210, 190);
      rgb[static_cast<size_t>(y) * kW + x] = c;
    }
  return EncodeDctPicture(RgbToYuv(rgb, kW, kH), 8);
}

// One shape icon, 60 x 20: a tee on the left and the ball's flight bending
// left (shape < 0) or right (shape > 0) as it goes up the picture's width.
ShapeImageSpec ShapeIcon(int shape) {
  ShapeImageSpec s;
  s.type = 123;
  s.width = 60;
  s.height = 20;
  s.flags = 0x4000;
  s.pixels.assign(static_cast<size_t>(s.width) * s.height, kClear);
  auto plot = [&s](int x, int y, uint8_t colour) {
    if (x >= 0 && x < s.width && y >= 0 && y < s.height) s.pixels[static_cast<size_t>(y) * s.width + x] = colour;
  };
  for (int x = 2; x < 58; ++x) {
    const double t = (x - 2) / 55.0;
    // Straight shots fly level; the curve is drawn as a sideways bend of the line.
    const double bend = shape * 3.5 * t * t;
    const int y = static_cast<int>(std::lround(10 + bend));
    plot(x, y, 0);
    plot(x, y + 1, 0);
  }
  for (int y = 8; y < 13; ++y) plot(1, y, 1);  // the tee
  const int endY = static_cast<int>(std::lround(10 + shape * 3.5));
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      if (dx * dx + dy * dy <= 5) plot(56 + dx, endY + dy, 1);  // the ball where it lands
  return s;
}

std::vector<uint8_t> TrajectoryFile(uint32_t line, uint32_t ball) {
  std::vector<uint32_t> pal(256, 0);
  pal[0] = line;
  pal[1] = ball;
  std::vector<ShapeImageSpec> frames;
  for (int shape = -2; shape <= 2; ++shape) frames.push_back(ShapeIcon(shape));
  return FramesFile(ShapeLayout::kPaired, frames, ClutChunk(42, pal));
}

bool WriteGolferEditorArt(const std::filesystem::path &root, std::string &error) {
  const std::filesystem::path folder = root / gDataFolderName / gMenusFolderName;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const uint32_t white = Rgb(255, 255, 255);
  const struct {
    const char *name;
    std::vector<uint8_t> bytes;
  } files[] = {
      {"EditGolferBack.dct", Background(true)},
      {"clubselectback.dct", Background(false)},
      {"traj-b.fsh", TrajectoryFile(Rgb(0, 48, 143), white)},
      {"traj-c.fsh", TrajectoryFile(Rgb(212, 1, 57), white)},
      {"traj-e.fsh", TrajectoryFile(Rgb(108, 0, 14), Rgb(255, 230, 120))},
  };
  for (const auto &f : files)
    if (!MkdataWriteFile(folder / f.name, f.bytes, error)) return false;
  return true;
}

}  // namespace

MKDATA_WRITER("golfer editor art", 21, WriteGolferEditorArt);
