// The green reader's art in every "ui.viv": the flag, cup and ball drawn on
// its picture of the green, the aim mark and aim cross (anchored at their
// bottom centre, the point they stand on), and the up and down faces of its
// three mode buttons (target, pan, zoom), which the reader stretches to its
// button size.
#include <cmath>
#include <cstdlib>
#include <functional>

#include "art/shape_writer.h"
#include "uiart/ui_archive.h"

namespace {

enum : uint8_t {
  kClear = 255,
  kWhite = 1,
  kBlack = 2,
  kRed = 3,
  kYellow = 4,
  kFaceLight = 5,
  kFace = 6,
  kFaceDark = 7,
  kFaceSunk = 8,
  kIcon = 9,
  kIconLit = 10,
  kPole = 11,
  kHole = 12,
};

std::vector<uint32_t> Palette() {
  std::vector<uint32_t> p(256, 0);
  p[kWhite] = 0xFFF8F8F8u;
  p[kBlack] = 0xFF101010u;
  p[kRed] = 0xFFD02020u;
  p[kYellow] = 0xFFFFD840u;
  p[kFaceLight] = 0xFFC8D0C8u;
  p[kFace] = 0xFF8C968Cu;
  p[kFaceDark] = 0xFF404840u;
  p[kFaceSunk] = 0xFF646E64u;
  p[kIcon] = 0xFF1C241Cu;
  p[kIconLit] = 0xFFFFE070u;
  p[kPole] = 0xFFE0E0D0u;
  p[kHole] = 0xFF050805u;
  return p;
}

using Painter = std::function<uint8_t(int x, int y)>;

std::vector<uint8_t> Art(int w, int h, int anchorX, int anchorY, const Painter &paint) {
  return BrushFile(PaintedImage(w, h, anchorX, anchorY, paint), ClutChunk(42, Palette()));
}

double Distance(int x, int y, double cx, double cy) { return std::hypot(x + 0.5 - cx, y + 0.5 - cy); }

// A disc with a rim, filling the square.
std::vector<uint8_t> Disc(int size, uint8_t body, uint8_t rim) {
  const double c = size / 2.0;
  return Art(size, size, size / 2, size / 2, [=](int x, int y) {
    const double d = Distance(x, y, c, c);
    return d < c - 1.5 ? body : d < c ? rim : uint8_t{kClear};
  });
}

// The flag: a pole with a red pennant, standing on its bottom-left corner.
std::vector<uint8_t> Flag() {
  return Art(12, 18, 0, 18, [](int x, int y) -> uint8_t {
    if (x <= 1) return kPole;
    if (y < 8 && x - 2 < 10 - std::abs(y - 4) * 2) return y == 0 || x == 11 ? kBlack : kRed;
    return kClear;
  });
}

// The aim mark: a yellow pin head on a short stem; the aim cross: a white
// cross with a black outline. Both stand on their bottom centre.
std::vector<uint8_t> Mark() {
  return Art(9, 13, 4, 13, [](int x, int y) -> uint8_t {
    const double d = Distance(x, y, 4.5, 4.5);
    if (d < 3.5) return kYellow;
    if (d < 4.5) return kBlack;
    if (x == 4 && y >= 8) return kBlack;
    return kClear;
  });
}

std::vector<uint8_t> Cross() {
  return Art(11, 11, 5, 11, [](int x, int y) -> uint8_t {
    const bool bar = (std::abs(x - 5) <= 1 && y >= 0) || std::abs(y - 5) <= 1;
    const bool core = x == 5 || y == 5;
    return core ? kWhite : bar ? kBlack : kClear;
  });
}

// A button face 32 pixels square: raised when up, sunken and lit when down,
// with its icon.
std::vector<uint8_t> Button(bool down, const std::function<bool(int, int)> &icon) {
  constexpr int kSize = 32;
  return Art(kSize, kSize, 0, 0, [=](int x, int y) -> uint8_t {
    const bool edge = x == 0 || y == 0 || x == kSize - 1 || y == kSize - 1;
    if (edge) return kBlack;
    const bool light = x == 1 || y == 1, dark = x == kSize - 2 || y == kSize - 2;
    if (light) return down ? kFaceDark : kFaceLight;
    if (dark) return down ? kFaceLight : kFaceDark;
    const int shift = down ? 1 : 0;
    if (icon(x - shift, y - shift)) return down ? kIconLit : kIcon;
    return down ? kFaceSunk : kFace;
  });
}

bool TargetIcon(int x, int y) {
  const double d = Distance(x, y, 16.0, 16.0);
  return (d > 8.0 && d < 10.0) || (d < 2.5) || ((x == 15 || x == 16) && (y < 9 || y > 22)) ||
         ((y == 15 || y == 16) && (x < 9 || x > 22));
}

bool PanIcon(int x, int y) {
  // Four arrows from the centre.
  const int dx = x - 16, dy = y - 16;
  const bool shaftH = std::abs(dy) <= 1 && std::abs(dx) <= 10;
  const bool shaftV = std::abs(dx) <= 1 && std::abs(dy) <= 10;
  const int ax = std::abs(dx), ay = std::abs(dy);
  const bool headH = ax >= 7 && ax <= 11 && ay <= 11 - ax + 1 && ay <= 4;
  const bool headV = ay >= 7 && ay <= 11 && ax <= 11 - ay + 1 && ax <= 4;
  return shaftH || shaftV || headH || headV;
}

bool ZoomIcon(int x, int y) {
  // A magnifying glass with a plus in the lens.
  const double d = Distance(x, y, 13.0, 13.0);
  const bool ring = d > 6.0 && d < 8.5;
  const bool plus = (std::abs(x - 13) <= 0 && std::abs(y - 13) <= 3) || (std::abs(y - 13) <= 0 && std::abs(x - 13) <= 3);
  const bool handle = x >= 18 && y >= 18 && x <= 26 && y <= 26 && std::abs(x - y) <= 1;
  return ring || plus || handle;
}

void AddGreenArt(const UiArtFolder &, std::vector<ArchiveMember> &members) {
  UiArchivePut(members, "gr_flag.fsh", Flag());
  UiArchivePut(members, "gr_cup.fsh", Disc(16, kHole, kBlack));
  UiArchivePut(members, "gr_ball.fsh", Disc(16, kWhite, kBlack));
  UiArchivePut(members, "gr_mark.fsh", Mark());
  UiArchivePut(members, "gr_aim.fsh", Cross());
  UiArchivePut(members, "gr_trgtu.fsh", Button(false, TargetIcon));
  UiArchivePut(members, "gr_trgtd.fsh", Button(true, TargetIcon));
  UiArchivePut(members, "gr_panu.fsh", Button(false, PanIcon));
  UiArchivePut(members, "gr_pand.fsh", Button(true, PanIcon));
  UiArchivePut(members, "gr_zoomu.fsh", Button(false, ZoomIcon));
  UiArchivePut(members, "gr_zoomd.fsh", Button(true, ZoomIcon));
}
UI_ARCHIVE_MEMBERS(AddGreenArt);

}  // namespace
