// The wind indicator's arrows, "wind.fsh" in the interface art folder of each
// display size: sixteen 8-bit frames, frame k pointing k sixteenths of a
// turn counter-clockwise from straight up (up is a wind blowing along the
// view, a quarter turn points left). A light arrow with a dark rim over
// transparent pixels, sized for the folder's screens.
#include <cmath>
#include <fstream>

#include "art/shape_writer.h"
#include "mkdata.h"
#include "sys/datafolders.h"

namespace {

constexpr uint8_t kClear = 255, kRim = 1, kFill = 2;

// Inside the arrow of radius r pointing along +u, grown by `grow` pixels:
// a shaft from the tail to the head's base, then a head narrowing to the tip.
bool InArrow(double u, double v, double r, double grow) {
  const double tail = -0.35 * r - grow, base = 0.05 * r, tip = 0.5 * r + grow;
  if (u < tail || u > tip) return false;
  if (u <= base) return std::fabs(v) <= 0.07 * r + grow;
  const double half = 0.3 * r * (0.5 * r - u) / (0.45 * r) + grow;
  return std::fabs(v) <= half;
}

ShapeImageSpec ArrowFrame(int size, int frame) {
  ShapeImageSpec s;
  s.type = 123;
  s.width = s.height = size;
  s.flags = 0x4000;
  const double r = size / 2.0, angle = frame * (2.0 * M_PI / 16.0);
  // Screen rows grow downwards: up is (0, -1), a quarter turn is (-1, 0).
  const double dx = -std::sin(angle), dy = -std::cos(angle);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double px = x + 0.5 - r, py = y + 0.5 - r;
      const double u = px * dx + py * dy, v = -px * dy + py * dx;
      s.pixels.push_back(InArrow(u, v, r, 0.0) ? kFill : InArrow(u, v, r, 1.5) ? kRim : kClear);
    }
  return s;
}

bool WriteWindArt(const std::filesystem::path &root, std::string &error) {
  std::vector<uint32_t> palette(256, 0xFF000000u);
  palette[kRim] = 0xFF202020u;
  palette[kFill] = 0xFFF4E8A0u;
  palette[kClear] = 0;
  const struct {
    const char *folder;
    int size;
  } sizes[] = {{gUi640FolderName, 32}, {gUi800FolderName, 40}, {gUi1280FolderName, 64}};
  for (const auto &s : sizes) {
    std::vector<ShapeImageSpec> frames;
    for (int k = 0; k < 16; ++k) frames.push_back(ArrowFrame(s.size, k));
    const std::vector<uint8_t> bytes = FramesFile(ShapeLayout::kLeadingChunk, frames, ClutChunk(42, palette));
    const std::filesystem::path file = root / gDataFolderName / s.folder / "wind.fsh";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
      error = file.string() + ": cannot write";
      return false;
    }
  }
  return true;
}

}  // namespace

MKDATA_WRITER("wind arrows", 10, WriteWindArt);
