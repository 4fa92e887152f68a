// The shot setup's art in the interface archives: the club art
// "clubsel.fsh" (the club icon, its base plate and the two step arrows),
// the club frame "gridwind.fsh" (nine pieces: four corners, four edges, the
// centre), the spin buttons "bssbutn1.fsh" - "bssbutn3.fsh" (normal, with
// the focus, pressed) and the safe and aggressive pair "aggrsafe.fsh".
// Every image is 8-bit over the file's leading colour table (index 255
// clear) and anchored so that drawn on the screen's bottom-right pixel it
// lands where the HUD wants it: the arrows and the icon in the bar's strip,
// the spin buttons in a diamond left of the swing meter, the pair left of
// the diamond.
#include <algorithm>
#include <cmath>

#include "art/shape_writer.h"
#include "uiart/ui_archive.h"

namespace {

constexpr uint8_t kClear = 255;
// 1-31 a slate ramp, 32-63 gold, 64-95 green, 96-127 red, 128-159 blue,
// 200 white, 201 black.
constexpr int kSlate = 1, kGold = 32, kGreen = 64, kRed = 96, kBlue = 128;
constexpr uint8_t kWhite = 200, kInk = 201;

std::vector<uint8_t> Palette() {
  std::vector<uint32_t> p(256, 0xFF000000u);
  auto ramp = [&](int first, int count, int r0, int g0, int b0, int r1, int g1, int b1) {
    for (int i = 0; i < count; ++i) {
      const double t = double(i) / (count - 1);
      p[size_t(first + i)] = 0xFF000000u | uint32_t(int(r0 + (r1 - r0) * t)) << 16 |
                             uint32_t(int(g0 + (g1 - g0) * t)) << 8 | uint32_t(int(b0 + (b1 - b0) * t));
    }
  };
  ramp(kSlate, 31, 18, 24, 34, 120, 136, 160);
  ramp(kGold, 32, 90, 64, 16, 250, 214, 110);
  ramp(kGreen, 32, 10, 60, 20, 120, 220, 120);
  ramp(kRed, 32, 80, 10, 10, 240, 90, 80);
  ramp(kBlue, 32, 10, 30, 90, 110, 170, 250);
  p[kWhite] = 0xFFFAFAFAu;
  p[kInk] = 0xFF101010u;
  p[kClear] = 0;
  return ClutChunk(42, p);
}

ShapeImageSpec Blank(int w, int h) {
  ShapeImageSpec s;
  s.width = std::max(w, 1);
  s.height = std::max(h, 1);
  s.flags = 0x4000;
  s.pixels.assign(size_t(s.width) * s.height, kClear);
  return s;
}

void Put(ShapeImageSpec &s, int x, int y, uint8_t v) {
  if (x >= 0 && y >= 0 && x < s.width && y < s.height) s.pixels[size_t(y) * s.width + x] = v;
}

// A rounded plate: a light rim, a ramp from top to bottom.
void Plate(ShapeImageSpec &s, int ramp) {
  const int w = s.width, h = s.height, r = std::max(2, std::min(w, h) / 5);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int cx = std::clamp(x, r, w - r - 1), cy = std::clamp(y, r, h - r - 1);
      const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      if (d2 > r * r) continue;
      const bool rim = x == 0 || y == 0 || x == w - 1 || y == h - 1 || d2 > (r - 1) * (r - 1);
      Put(s, x, y, uint8_t(rim ? ramp + 31 : ramp + 6 + (h - 1 - y) * 14 / std::max(1, h - 1)));
    }
}

// A disc with a rim.
void Disc(ShapeImageSpec &s, int ramp) {
  const double c = s.width / 2.0, r = s.width / 2.0;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      const double d = std::hypot(x + 0.5 - c, y + 0.5 - c);
      if (d > r) continue;
      Put(s, x, y, uint8_t(d > r - 1.5 ? ramp + 31 : ramp + 8 + int(12 * (1.0 - d / r))));
    }
}

// A filled triangle pointing up (dir -1) or down (dir 1), or left/right
// when sideways.
void Arrow(ShapeImageSpec &s, int dir, bool sideways, uint8_t ink) {
  const int w = s.width, h = s.height;
  const int n = std::min(w, h) * 2 / 3, ox = (w - n) / 2, oy = (h - n) / 2;
  for (int i = 0; i < n; ++i) {
    const int row = dir < 0 ? i : n - 1 - i;  // the tip at row 0 for up
    const int half = i / 2;
    for (int j = n / 2 - half; j <= n / 2 + half; ++j) {
      if (sideways)
        Put(s, ox + row, oy + j, ink);
      else
        Put(s, ox + j, oy + row, ink);
    }
  }
}

int Px(double v, double scale) { return std::max(1, int(std::lround(v * scale))); }

// The anchor that puts the image's top-left corner at (left, top) when it
// is drawn on the screen's bottom-right pixel.
void AnchorAt(ShapeImageSpec &s, const UiArtFolder &f, int left, int top) {
  s.anchorX = f.screenWidth - 1 - left;
  s.anchorY = f.screenHeight - 1 - top;
}

std::vector<uint8_t> ClubArt(const UiArtFolder &f, const std::vector<uint8_t> &clut) {
  const double k = f.scale;
  const int W = f.screenWidth, H = f.screenHeight;
  const int strip = int(0.05 * H);
  const int arrowW = Px(16, k), arrowH = Px(14, k);
  std::vector<ShapeImageSpec> shapes;
  // 1: a plate under the two arrows at the strip's right end.
  ShapeImageSpec base = Blank(2 * arrowW + Px(8, k), std::max(4, strip - 2));
  Plate(base, kSlate);
  AnchorAt(base, f, W - 1 - base.width, H - base.height - 1);
  shapes.push_back(base);
  // 2-7: the club icon (a club head on a plate), just left of the distance
  // panel (from 0.64 of the width), whose icons and texts fill the strip
  // from there to the shot bar's texts.
  const int iconW = Px(26, k), iconH = std::max(6, strip - Px(6, k));
  const int iconLeft = std::max(0, int(0.64 * W) - iconW - Px(6, k));
  for (int n = 2; n <= 7; ++n) {
    ShapeImageSpec s = Blank(iconW, iconH);
    const int state = (n - 2) % 3;
    Plate(s, state == 0 ? kSlate + 4 : kBlue);
    // The shaft and the head.
    for (int y = iconH / 5; y < iconH - iconH / 4; ++y) Put(s, iconW / 2 + (y - iconH / 5) / 3, y, kWhite);
    for (int x = iconW / 2 - iconW / 6; x <= iconW / 2 + iconW / 5; ++x)
      for (int y = iconH - iconH / 4; y < iconH - iconH / 8; ++y) Put(s, x, y, state == 2 ? kWhite : uint8_t(kGold + 28));
    AnchorAt(s, f, iconLeft, H - strip + (strip - iconH) / 2);
    shapes.push_back(s);
  }
  // 8-13: the arrows, drawn from their top-left corner (the bar moves
  // them): longer up, shorter down; normal, pointer over, pressed.
  for (int n = 8; n <= 13; ++n) {
    ShapeImageSpec s = Blank(arrowW, arrowH);
    const int state = (n - 8) % 3;
    Arrow(s, n < 11 ? -1 : 1, false, state == 0 ? uint8_t(kGold + 24) : state == 1 ? kWhite : uint8_t(kRed + 28));
    shapes.push_back(s);
  }
  // 14-21: the group-box marks and boxes (never shown in play).
  for (int n = 14; n <= 21; ++n) {
    ShapeImageSpec s = Blank(Px(12, k), Px(8, k));
    Plate(s, kSlate);
    shapes.push_back(s);
  }
  return FramesFile(ShapeLayout::kLeadingChunk, shapes, clut);
}

// Nine pieces of a thin gold frame round a dark glass centre.
std::vector<uint8_t> FrameArt(const UiArtFolder &f, const std::vector<uint8_t> &clut) {
  const int n = Px(6, f.scale);
  std::vector<ShapeImageSpec> pieces;
  for (int piece = 0; piece < 9; ++piece) {
    ShapeImageSpec s = Blank(n, n);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const bool top = y == 0, bottom = y == n - 1, left = x == 0, right = x == n - 1;
        bool edge = false;
        switch (piece) {
          case 0: edge = top || left; break;
          case 1: edge = top || right; break;
          case 2: edge = bottom || left; break;
          case 3: edge = bottom || right; break;
          case 4: edge = top; break;
          case 5: edge = right; break;
          case 6: edge = left; break;
          case 7: edge = bottom; break;
          default: break;
        }
        Put(s, x, y, edge ? uint8_t(kGold + 26) : uint8_t(kSlate + 2));
      }
    pieces.push_back(s);
  }
  return FramesFile(ShapeLayout::kLeadingChunk, pieces, clut);
}

// The meter's centre from the bottom-right pixel, as its art puts it.
int MeterToCentre(const UiArtFolder &f) {
  const int face = std::max(40, int(170 * f.scale)) | 1, margin = std::max(4, int(6 * f.scale));
  return face / 2 + margin;
}
int MeterRadius(const UiArtFolder &f) { return (std::max(40, int(170 * f.scale)) | 1) / 2; }

// Knockdown above, draw left, fade right, backspin below the diamond's centre.
void SpinCentre(const UiArtFolder &f, int id, int *x, int *y) {
  const int c = MeterToCentre(f), size = Px(18, f.scale), gap = Px(3, f.scale);
  const int cx = f.screenWidth - 1 - c - MeterRadius(f) - size - gap * 3;
  const int cy = f.screenHeight - 1 - c;
  const int step = size + gap;
  *x = cx + (id == 2 ? -step : id == 3 ? step : 0);
  *y = cy + (id == 1 ? -step : id == 4 ? step : 0);
}

std::vector<uint8_t> SpinArt(const UiArtFolder &f, int which, const std::vector<uint8_t> &clut) {
  const int size = Px(18, f.scale);
  std::vector<ShapeImageSpec> buttons;
  for (int id = 1; id <= 4; ++id) {
    ShapeImageSpec s = Blank(size, size);
    Disc(s, which == 0 ? kBlue : which == 1 ? kGold : kRed);
    const uint8_t ink = which == 0 ? kWhite : kInk;
    if (id == 1) Arrow(s, 1, false, ink);       // knockdown: down
    if (id == 4) Arrow(s, -1, false, ink);      // backspin: up
    if (id == 2 || id == 3) {
      // Draw curls left, fade curls right: a dot and its sideways arrow.
      ShapeImageSpec arrow = Blank(size, size);
      Arrow(arrow, 1, true, ink);
      for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
          const uint8_t v = arrow.pixels[size_t(y) * size + x];
          if (v == kClear) continue;
          Put(s, id == 3 ? x : size - 1 - x, y, v);
        }
    }
    int cx = 0, cy = 0;
    SpinCentre(f, id, &cx, &cy);
    AnchorAt(s, f, cx - size / 2, cy - size / 2);
    buttons.push_back(s);
  }
  return FramesFile(ShapeLayout::kLeadingChunk, buttons, clut);
}

// Frame 1 unused; 2, 3 safe (normal, lit); 4, 5 aggressive.
std::vector<uint8_t> AggrSafeArt(const UiArtFolder &f, const std::vector<uint8_t> &clut) {
  const int w = Px(34, f.scale), h = Px(16, f.scale), gap = Px(4, f.scale);
  int cx = 0, cy = 0;
  SpinCentre(f, 2, &cx, &cy);
  const int left = cx - Px(18, f.scale) - gap * 2 - w;
  std::vector<ShapeImageSpec> frames;
  ShapeImageSpec unused = Blank(4, 4);
  frames.push_back(unused);
  for (int n = 2; n <= 5; ++n) {
    ShapeImageSpec s = Blank(w, h);
    const bool safe = n <= 3, lit = n % 2 == 1;
    Plate(s, safe ? kGreen : kRed);
    if (lit)
      for (int x = 2; x < w - 2; ++x) Put(s, x, h - 3, kWhite), Put(s, x, 2, kWhite);
    // A shield for safe, a flag for aggressive.
    const int mx = w / 2, my = h / 2, r = std::max(2, h / 4);
    for (int y = -r; y <= r; ++y)
      for (int x = -r; x <= r; ++x)
        if (safe ? (std::abs(x) <= r - std::max(0, y) / 2) : (x >= 0 && std::abs(y) <= r - x / 2 + 0 && y < 1))
          Put(s, mx + x, my + y, lit ? kWhite : kInk);
    AnchorAt(s, f, left, safe ? cy - h - gap / 2 : cy + gap / 2);
    frames.push_back(s);
  }
  return FramesFile(ShapeLayout::kLeadingChunk, frames, clut);
}

void AddShotSetupArt(const UiArtFolder &folder, std::vector<ArchiveMember> &members) {
  const std::vector<uint8_t> clut = Palette();
  UiArchivePut(members, "clubsel.fsh", ClubArt(folder, clut));
  UiArchivePut(members, "gridwind.fsh", FrameArt(folder, clut));
  UiArchivePut(members, "bssbutn1.fsh", SpinArt(folder, 0, clut));
  UiArchivePut(members, "bssbutn2.fsh", SpinArt(folder, 1, clut));
  UiArchivePut(members, "bssbutn3.fsh", SpinArt(folder, 2, clut));
  UiArchivePut(members, "aggrsafe.fsh", AggrSafeArt(folder, clut));
}

}  // namespace

UI_ARCHIVE_MEMBERS(AddShotSetupArt);
