// The aim target's art in every "ui.viv": "targetp.fsh", the putt target
// laid flat on the green (rings around texel (56, 56), the point the putt is
// aimed at, transparent around them), and "pinsmall.fsh", the cup-sized disc
// that lies on the aim point of a putt.
#include <cmath>

#include "art/shape_writer.h"
#include "uiart/ui_archive.h"

namespace {

constexpr uint8_t kClear = 255, kRingLight = 1, kRingDark = 2, kCentre = 3, kDisc = 4, kDiscRim = 5;

// The game blends the target's colours as premultiplied by their alpha (a
// channel above the alpha would overflow the blend and come out as another
// colour: magenta and yellow rows where two cells of the target meet).
uint32_t Premultiplied(uint32_t argb) {
  const uint32_t a = argb >> 24;
  uint32_t out = argb & 0xFF000000u;
  for (int shift : {16, 8, 0}) out |= (((argb >> shift) & 0xFFu) * a + 127) / 255 << shift;
  return out;
}

std::vector<uint8_t> TargetArt() {
  ShapeImageSpec s;
  s.type = 123;
  s.width = s.height = 168;
  s.flags = 0x4000;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      const double d = std::hypot(x + 0.5 - 56.0, y + 0.5 - 56.0);
      uint8_t v = kClear;
      if (d < 4.0) v = kCentre;
      else if (d < 50.0) v = (static_cast<int>(d) / 8) % 2 ? kRingDark : kRingLight;
      s.pixels.push_back(v);
    }
  std::vector<uint32_t> palette(256, 0);
  palette[kRingLight] = Premultiplied(0x70FFFFFFu);
  palette[kRingDark] = Premultiplied(0x50203020u);
  palette[kCentre] = Premultiplied(0xE0FFD040u);
  return BrushFile(s, ClutChunk(42, palette));
}

// The putt's disc is drawn half a yard high and twice as wide as its art,
// so the art is mostly clear: a cup-sized disc (4.25 inches across) lies
// flat at the bottom of a 16 x 64 canvas, 8 texels wide and 6 high (the
// green seen at a putter's eye), white with a dark rim. It stands on the
// aim point (anchored at its bottom centre): the ground nearer than that
// point would hide a disc reaching below it.
std::vector<uint8_t> PinArt() {
  constexpr int kWidth = 16, kHeight = 64;
  constexpr double kCentreX = 8.0, kCentreY = 61.0, kHalfWide = 4.0, kHalfHigh = 3.0;
  ShapeImageSpec s;
  s.type = 123;
  s.width = kWidth;
  s.height = kHeight;
  s.anchorX = 8;
  s.anchorY = 64;
  s.flags = 0x4000;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      const double u = (x + 0.5 - kCentreX) / kHalfWide, v = (y + 0.5 - kCentreY) / kHalfHigh;
      const double d = u * u + v * v;
      s.pixels.push_back(d < 0.45 ? kDisc : d < 1.0 ? kDiscRim : kClear);
    }
  std::vector<uint32_t> palette(256, 0);
  palette[kDisc] = 0xFFF0F0F0u;
  palette[kDiscRim] = 0xFF202020u;
  return BrushFile(s, ClutChunk(42, palette));
}

void AddAimArt(const UiArtFolder &, std::vector<ArchiveMember> &members) {
  UiArchivePut(members, "targetp.fsh", TargetArt());
  UiArchivePut(members, "pinsmall.fsh", PinArt());
}
UI_ARCHIVE_MEMBERS(AddAimArt);

}  // namespace
