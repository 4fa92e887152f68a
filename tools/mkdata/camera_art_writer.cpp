// The art of the in-game view dialogs, in every interface-art folder: the
// camera dialog's "camback.fsh" (a panel with the well the picture of the
// hole fills, and the pad of arrows under it that move and turn the camera)
// and the view rotation dialog's turning arrows "btncarol.fsh" and
// "btncaror.fsh" (normal, lit and pressed look each).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "art/shape_writer.h"
#include "mkdata.h"
#include "sys/datafolders.h"

namespace {

constexpr int kCamWidth = 600, kCamHeight = 470;
// The picture's well and the hotspots' places in the dialog.
constexpr int kWellLeft = 47, kWellTop = 63, kWellRight = 494, kWellBottom = 383;
struct Pad {
  int x, y, w, h;
  int dx, dy;  // where the arrow points; (0, 0) for the turning bars
  int turn;    // -1 turns left, 1 right, 0 moves
};
constexpr Pad kPads[] = {{233, 407, 25, 22, -1, 0, 0}, {261, 393, 22, 15, 0, -1, 0}, {261, 432, 25, 22, 0, 1, 0},
                         {290, 407, 25, 22, 1, 0, 0},  {194, 395, 27, 50, 0, 0, -1}, {325, 395, 27, 50, 0, 0, 1}};

enum : uint8_t { kShadeCount = 64, kRim = 64, kInnerRim = 65, kWell = 66, kPadFill = 67, kInk = 68 };

uint32_t Mix(uint32_t a, uint32_t b, int k, int n) {
  uint32_t out = 0xFF000000u;
  for (int shift : {16, 8, 0}) {
    const int ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    out |= static_cast<uint32_t>(ca + (cb - ca) * k / n) << shift;
  }
  return out;
}

// Whether (x, y) lies on the glyph of a pad: a triangle toward its
// direction, or a curved arrow for the turning bars.
bool OnGlyph(const Pad &p, int x, int y) {
  const double u = (x - p.x + 0.5) / p.w - 0.5, v = (y - p.y + 0.5) / p.h - 0.5;
  if (p.turn != 0) {
    // A bar of the circle round the pad's far side, its head at the bottom.
    const double cx = p.turn < 0 ? 0.45 : -0.45;
    const double r = std::hypot((u - cx) * 0.55, v);
    if (v > 0.28) return std::abs(u) < (0.5 - v) * 1.4;
    return r > 0.30 && r < 0.40;
  }
  const double along = p.dx != 0 ? u * p.dx : v * p.dy;
  const double across = p.dx != 0 ? v : u;
  return along > -0.35 && along < 0.35 && std::abs(across) < (0.35 - along) * 0.9;
}

std::vector<uint8_t> CameraBackground() {
  std::vector<uint32_t> palette(256, 0xFF000000u);
  for (int k = 0; k < kShadeCount; ++k) palette[k] = Mix(0xFFE8E0C8u, 0xFFB8AC8Cu, k, kShadeCount - 1);
  palette[kRim] = 0xFF3C3428u;
  palette[kInnerRim] = Mix(0xFF3C3428u, 0xFFB8AC8Cu, 1, 2);
  palette[kWell] = 0xFF202820u;
  palette[kPadFill] = 0xFFD8CCA8u;
  palette[kInk] = 0xFF00308Fu;
  ShapeImageSpec image;
  image.type = 123;
  image.width = kCamWidth;
  image.height = kCamHeight;
  for (int y = 0; y < kCamHeight; ++y)
    for (int x = 0; x < kCamWidth; ++x) {
      const int ring = std::min(std::min(x, y), std::min(kCamWidth - 1 - x, kCamHeight - 1 - y));
      uint8_t c = static_cast<uint8_t>(y * (kShadeCount - 1) / (kCamHeight - 1));
      if (ring < 3) c = kRim;
      else if (ring < 5) c = kInnerRim;
      if (x >= kWellLeft - 3 && x <= kWellRight + 3 && y >= kWellTop - 3 && y <= kWellBottom + 3) c = kInnerRim;
      if (x >= kWellLeft && x <= kWellRight && y >= kWellTop && y <= kWellBottom) c = kWell;
      for (const Pad &p : kPads)
        if (x >= p.x && x < p.x + p.w && y >= p.y && y < p.y + p.h) c = OnGlyph(p, x, y) ? kInk : kPadFill;
      image.pixels.push_back(c);
    }
  return BrushFile(image, ClutChunk(42, palette));
}

// A turning arrow: a quarter ring with its head, pointing left or right;
// transparent round it (colour 0).
std::vector<uint8_t> TurnArrow(bool left) {
  constexpr int kSize = 32;
  std::vector<uint32_t> palette(256, 0);
  const uint32_t looks[3][2] = {{0xFF00308Fu, 0xFF6C8CC8u}, {0xFFD40139u, 0xFFF08CA0u}, {0xFF6C000Eu, 0xFFD40139u}};
  std::vector<ShapeImageSpec> frames;
  for (int look = 0; look < 3; ++look) {
    palette[1 + look * 2] = looks[look][0];
    palette[2 + look * 2] = looks[look][1];
    frames.push_back(PaintedImage(kSize, kSize, 0, 0, [&](int x, int y) -> uint8_t {
      const int mx = left ? kSize - 1 - x : x;  // drawn pointing right, mirrored for the left one
      const double cx = 6.0, cy = 26.0;
      const double r = std::hypot(mx + 0.5 - cx, y + 0.5 - cy);
      const bool arc = r > 13.0 && r < 19.0 && mx + 0.5 >= cx && y + 0.5 <= cy;
      // The head: a triangle at the arc's right end, pointing down.
      const bool head = y >= 17 && y < 29 && std::abs(mx + 0.5 - 22.0) < (29 - y) * 0.75;
      if (!arc && !head) return 0;
      const bool edge = (arc && (r < 14.0 || r > 18.0)) || (head && std::abs(mx + 0.5 - 22.0) > (29 - y) * 0.75 - 1);
      return static_cast<uint8_t>(1 + look * 2 + (edge ? 0 : 1));
    }));
  }
  return FramesFile(ShapeLayout::kLeadingChunk, frames, ClutChunk(42, palette));
}

bool Write(const std::filesystem::path &file, const std::vector<uint8_t> &bytes, std::string &error) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
  if (bytes.empty() || !out) {
    error = file.string() + ": cannot write";
    return false;
  }
  return true;
}

bool WriteCameraArt(const std::filesystem::path &root, std::string &error) {
  const std::vector<uint8_t> back = CameraBackground(), left = TurnArrow(true), right = TurnArrow(false);
  for (const char *folder : {gUi640FolderName, gUi800FolderName, gUi1280FolderName}) {
    const std::filesystem::path dir = root / gDataFolderName / folder;
    if (!Write(dir / "camback.fsh", back, error) || !Write(dir / "btncarol.fsh", left, error) ||
        !Write(dir / "btncaror.fsh", right, error))
      return false;
  }
  return true;
}

}  // namespace

MKDATA_WRITER("camera dialog art", 11, WriteCameraArt);
