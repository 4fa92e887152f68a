// The HUD art of the three interface archives: 8-bit frames over one colour
// table (the file's first entry; index 255 transparent), sized for each
// folder's screens, with the round's overlay shapes and stand-in ball banks
// beside them. The bar art is a dark console along the bottom right with a
// dial well for the swing meter; the other pieces are framed plates and
// rings in their own colours.
#include "uiart/ui_archive.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <strings.h>

#include "art/shape_writer.h"
#include "courses/course_art.h"
#include "hud/hud_art.h"
#include "mkdata.h"
#include "sys/datafolders.h"

namespace {

std::vector<UiArchiveContributor> &Contributors() {
  static std::vector<UiArchiveContributor> list;
  return list;
}

constexpr uint8_t kClear = 255;
// Palette: 1-63 a slate ramp, 64-95 a gold ramp, 96-127 a green ramp, 128-159
// a red ramp, 160-191 a blue ramp, 192 a dark glass (half alpha), 200 white.
constexpr int kSlate = 1, kGold = 64, kGreen = 96, kRed = 128, kBlue = 160;
constexpr uint8_t kGlass = 192, kWhite = 200;

uint32_t Argb(int a, int r, int g, int b) {
  return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

std::vector<uint32_t> HudPalette() {
  std::vector<uint32_t> p(256, Argb(255, 0, 0, 0));
  auto ramp = [&](int first, int count, int r0, int g0, int b0, int r1, int g1, int b1) {
    for (int i = 0; i < count; ++i) {
      const double t = double(i) / (count - 1);
      p[size_t(first + i)] = Argb(255, int(r0 + (r1 - r0) * t), int(g0 + (g1 - g0) * t), int(b0 + (b1 - b0) * t));
    }
  };
  ramp(kSlate, 63, 18, 24, 34, 120, 136, 160);
  ramp(kGold, 32, 90, 64, 16, 250, 214, 110);
  ramp(kGreen, 32, 10, 60, 20, 120, 220, 120);
  ramp(kRed, 32, 80, 10, 10, 240, 90, 80);
  ramp(kBlue, 32, 10, 30, 90, 110, 170, 250);
  p[kGlass] = Argb(128, 8, 12, 20);
  p[kWhite] = Argb(255, 250, 250, 250);
  p[kClear] = 0;
  return p;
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

// A plate with rounded corners: a light rim and a ramp from top to bottom.
void Plate(ShapeImageSpec &s, int left, int top, int right, int bottom, int ramp, int rampLength) {
  const int radius = std::max(2, std::min(right - left, bottom - top) / 6);
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      const int cx = x < left + radius ? left + radius : x >= right - radius ? right - radius - 1 : x;
      const int cy = y < top + radius ? top + radius : y >= bottom - radius ? bottom - radius - 1 : y;
      const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      if (d2 > radius * radius) continue;
      const bool rim = x == left || y == top || x == right - 1 || y == bottom - 1 || d2 > (radius - 1) * (radius - 1);
      const int shade = (bottom - 1 - y) * (rampLength - 1) / std::max(1, bottom - top - 1);
      Put(s, x, y, rim ? uint8_t(ramp + rampLength - 1) : uint8_t(ramp + shade / 2));
    }
}

// A ring of the given width round (cx, cy), filled with glass inside.
void Ring(ShapeImageSpec &s, double cx, double cy, double radius, double width, int ramp, bool glass) {
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      if (d <= radius && d > radius - width) {
        const double t = (d - (radius - width)) / width;
        Put(s, x, y, uint8_t(ramp + int(31 * (1.0 - std::fabs(t - 0.5) * 2.0))));
      } else if (glass && d <= radius - width) {
        Put(s, x, y, kGlass);
      }
    }
}

// The bar art, frame 2 of "pmback98.fsh": from the bar's top-left corner to
// the screen's bottom-right pixel. A console band along the bottom, a raised
// dial well on the left for the swing meter and a panel on the right for the
// wind; the rest is transparent, so the 3-D view shows through.
ShapeImageSpec BarArt(const UiArtFolder &f) {
  int w = 0, h = 0;
  BarArtSize(f, &w, &h);
  ShapeImageSpec s = Blank(w, h);
  const int band = std::max(8, int(h * 0.24));
  for (int y = h - band; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int edge = y == h - band ? 62 : 8 + (h - 1 - y) * 30 / band;
      Put(s, x, y, uint8_t(kSlate + std::min(edge, 62)));
    }
  const double r = h * 0.46;
  Ring(s, r + 4, h - r - 2, r, std::max(3.0, r * 0.12), kSlate, true);
  Ring(s, r + 4, h - r - 2, r * 0.86, std::max(2.0, r * 0.05), kGold, false);
  const int panelW = int(w * 0.16), panelH = int(h * 0.42);
  Plate(s, w - panelW - 6, h - band - panelH - 4, w - 6, h - band - 4, kSlate, 40);
  // Slots for the shot bar's club and shot type along the band.
  for (int k = 0; k < 3; ++k) {
    const int left = int(w * (0.34 + 0.16 * k)), right = left + int(w * 0.14);
    Plate(s, left, h - band + 3, right, h - 3, kSlate + 10, 20);
  }
  return s;
}

struct Piece {
  const char *file;
  int frames;     // images after the colour table
  int width, height;  // at 800 x 600
  int ramp;
  bool ring;
};

// Every file of the table but the bar and the ball banks: the frame counts
// the panels read, sizes for 800 x 600.
const Piece kPieces[] = {
    {"redarrow.fsh", 4, 16, 16, kRed, false},      {"shotdota.fsh", 2, 8, 8, kRed, true},
    {"shotdotb.fsh", 2, 8, 8, kGold, true},        {"shotdotc.fsh", 2, 8, 8, kGreen, true},
    {"lieinf98.fsh", 11, 96, 40, kSlate, false},   {"settings.fsh", 4, 36, 28, kSlate, false},
    {"clubsel.fsh", 22, 64, 28, kGold, false},     {"shotclok.fsh", 8, 48, 48, kRed, true},
    {"ballssbg.fsh", 2, 60, 60, kSlate, true},
    {"bssbutn1.fsh", 5, 20, 20, kBlue, true},      {"bssbutn2.fsh", 5, 20, 20, kBlue, true},
    {"bssbutn3.fsh", 5, 20, 20, kBlue, true},      {"aggrsafe.fsh", 6, 40, 20, kGreen, false},
    {"darvotip.fsh", 2, 64, 64, kSlate, false},    {"mcalib.fsh", 2, 200, 120, kSlate, false},
    {"ironicon.fsh", 2, 32, 32, kGold, false},
    {"chipicon.fsh", 2, 32, 32, kGold, false},     {"putticon.fsh", 2, 32, 32, kGold, false},
};

std::vector<uint8_t> PieceFile(const UiArtFolder &f, const Piece &p, const std::vector<uint8_t> &clut) {
  const int w = std::max(4, int(p.width * f.scale)), h = std::max(4, int(p.height * f.scale));
  std::vector<ShapeImageSpec> frames;
  for (int k = 0; k < p.frames; ++k) {
    ShapeImageSpec s = Blank(w, h);
    s.anchorX = w / 2;
    s.anchorY = h / 2;
    // Frames differ in shade so a state change shows.
    const int ramp = p.ramp + (k % 2) * 6;
    if (p.ring)
      Ring(s, w / 2.0, h / 2.0, std::min(w, h) / 2.0, std::max(2.0, std::min(w, h) * 0.14), ramp, true);
    else
      Plate(s, 0, 0, w, h, ramp, 24);
    frames.push_back(s);
  }
  return FramesFile(ShapeLayout::kLeadingChunk, frames, clut);
}

// The distance panel's "dstinfui.fsh": four small icons beside its texts,
// each drawn with its anchor (the top-left corner) on the panel's left edge
// or middle and its text a step to the right, so an icon stays narrower
// than that step: frame 1 the pin's flag, 2 the last shot's ball and trail,
// 3 uphill (an arrow up), 4 downhill (an arrow down); frame 5 repeats the
// flag for a reader that asks one past them.
std::vector<uint8_t> DistanceIconsFile(const UiArtFolder &f, const std::vector<uint8_t> &clut) {
  const int w = std::max(5, int(9 * f.scale)), h = std::max(7, int(12 * f.scale));
  std::vector<ShapeImageSpec> frames;
  for (int icon = 1; icon <= 5; ++icon) {
    ShapeImageSpec s = Blank(w, h);
    const int kind = icon == 5 ? 1 : icon;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t ink = kClear;
        if (kind == 1) {
          // A pole down the left and a pennant from its top.
          if (x <= std::max(0, w / 8)) ink = kWhite;
          else if (y < h / 2 && x - 1 <= (w - 1) * (h / 2 - y) / std::max(1, h / 2)) ink = uint8_t(kRed + 24);
        } else if (kind == 2) {
          // A ball at the bottom right and a dotted trail up to the left.
          const double bx = w - 1 - w / 4.0, by = h - 1 - w / 4.0;
          if (std::hypot(x + 0.5 - bx, y + 0.5 - by) <= w / 4.0) ink = kWhite;
          else if (x % 2 == 0 && y == x * (h - 1) / std::max(1, w - 1)) ink = uint8_t(kGold + 28);
        } else {
          // An arrow: the head's half width grows down (up) to the shaft.
          const bool up = kind == 3;
          const int row = up ? y : h - 1 - y, head = h / 2, mid = w / 2;
          const bool on = row < head ? std::abs(x - mid) <= row * mid / std::max(1, head - 1)
                                     : std::abs(x - mid) <= std::max(1, w / 6);
          if (on) ink = up ? uint8_t(kGreen + 28) : uint8_t(kRed + 28);
        }
        Put(s, x, y, ink);
      }
    frames.push_back(s);
  }
  return FramesFile(ShapeLayout::kLeadingChunk, frames, clut);
}

// The mouse-swing speed panel's "analog.fsh": after the colour table the
// slider's knob (a gold handle as tall as the slider's ticks are apart) and
// the two arrows at the slider's ends, each as normal, lit and pressed
// image: the fast arrow (pointing right) first, then the slow one. The
// arrows are the panel's arrow size of the folder's display mode.
constexpr int kCalibrationArrow[5] = {11, 13, 13, 21, 21};
constexpr int kCalibrationPanelHeight[5] = {120, 140, 200, 260, 280};

std::vector<uint8_t> AnalogFile(const UiArtFolder &f, const std::vector<uint8_t> &clut) {
  std::vector<ShapeImageSpec> frames;
  const int knobH = std::max(8, kCalibrationPanelHeight[f.mode] / 5), knobW = std::max(5, knobH / 2);
  ShapeImageSpec knob = Blank(knobW, knobH);
  Plate(knob, 0, 0, knobW, knobH, kGold, 32);
  for (int y = 2; y < knobH - 2; ++y) Put(knob, knobW / 2, y, kWhite);  // the grip line
  frames.push_back(knob);
  const int a = kCalibrationArrow[f.mode];
  for (bool pointsRight : {true, false})
    for (int look = 0; look < 3; ++look) {
      ShapeImageSpec s = Blank(a, a);
      const int ramp = look == 0 ? kSlate + 30 : look == 1 ? kBlue + 8 : kGold;
      for (int y = 0; y < a; ++y) {
        // A triangle: its base along one side, its tip at the middle of the other.
        const int half = std::min(y, a - 1 - y);
        for (int x = 0; x <= half * 2 && x < a; ++x) {
          const bool rim = x == half * 2 || x == 0 || y == 0 || y == a - 1;
          Put(s, pointsRight ? x : a - 1 - x, y, rim ? uint8_t(ramp + 20) : uint8_t(ramp + 8 + y * 10 / a));
        }
      }
      frames.push_back(s);
    }
  return FramesFile(ShapeLayout::kLeadingChunk, frames, clut);
}

// The icon bar's "BarIcons.fsh": after the colour table three frames per
// icon (away, pointer over, pressed), 40 x 28 at 800 x 600, the top-left
// corner the anchor. A plate with a glyph: the settings icon three menu
// rows, the game-options icon two sliders, the score-card icon a grid.
std::vector<uint8_t> BarIconsFile(const UiArtFolder &f, const std::vector<uint8_t> &clut) {
  const int w = std::max(8, int(40 * f.scale)), h = std::max(6, int(28 * f.scale));
  std::vector<ShapeImageSpec> frames;
  for (int icon = 0; icon < 3; ++icon)
    for (int state = 0; state < 3; ++state) {
      ShapeImageSpec s = Blank(w, h);
      const int ramp = state == 0 ? kSlate + 8 : state == 1 ? kBlue : kBlue + 4;
      Plate(s, 0, 0, w, h, ramp, 24);
      const uint8_t ink = state == 1 ? kWhite : uint8_t(kGold + 28);
      const int l = w / 5, r = w - w / 5, t = h / 4, b = h - h / 4;
      for (int y = t; y < b; ++y)
        for (int x = l; x < r; ++x) {
          bool on = false;
          if (icon == 0) on = (y - t) % std::max(3, (b - t) / 3) < std::max(1, (b - t) / 8);
          if (icon == 1) {
            const int row = (y - t) * 2 / std::max(1, b - t);
            const int knob = row == 0 ? l + (r - l) / 3 : l + 2 * (r - l) / 3;
            on = (y - t) % std::max(2, (b - t) / 2) == std::max(1, (b - t) / 4) || (std::abs(x - knob) <= 1 &&
                 std::abs((y - t) % std::max(2, (b - t) / 2) - std::max(1, (b - t) / 4)) <= 2);
          }
          if (icon == 2) on = x == l || x == r - 1 || y == t || y == b - 1 || (x - l) % std::max(2, (r - l) / 4) == 0 ||
                              (y - t) % std::max(2, (b - t) / 3) == 0;
          if (on) Put(s, x, y, ink);
        }
      frames.push_back(s);
    }
  return FramesFile(ShapeLayout::kLeadingChunk, frames, clut);
}

// The swing meter: a dial background (frame 1 the click swing's, frame 8
// the mouse swing's) inside a ring of faces (frames 1-8 by the shot's
// difficulty, 9 the plain face) and the fills the needle paints, each drawn
// with its anchor on the screen's bottom-right pixel. The ring reaches from
// half the background's width plus 2 to the face's edge; the dial's centre
// sits the mode's centre shift left of the background's middle.
constexpr int kMeterCentreShift[5] = {-2, -3, -4, -6, -6};

void MeterFiles(const UiArtFolder &f, const std::vector<uint8_t> &clut, std::vector<ArchiveMember> &members) {
  const int face = std::max(40, int(170 * f.scale)) | 1, back = std::max(24, int(110 * f.scale)) | 1;
  const int margin = std::max(4, int(6 * f.scale));
  // From the anchor (the bottom-right pixel) back to the face's centre.
  const int toCentre = face / 2 + margin;
  const double inner = back / 2 + 2, outer = face / 2.0;
  auto faceFrames = [&](int ramp, bool zones) {
    std::vector<ShapeImageSpec> frames;
    for (int k = 1; k <= 9; ++k) {
      ShapeImageSpec s = Blank(face, face);
      s.anchorX = s.anchorY = face / 2 + toCentre;
      const double c = face / 2.0;
      for (int y = 0; y < face; ++y)
        for (int x = 0; x < face; ++x) {
          const double d = std::hypot(x + 0.5 - c, y + 0.5 - c);
          if (d < inner || d > outer) continue;
          // Angle as a meter position: 0 straight down, 32768 straight up,
          // clockwise past the top into the over-swing.
          double turn = std::atan2(c - (y + 0.5), x + 0.5 - c) / (2 * M_PI) * 65536.0;
          double pos = 49152.0 - turn;
          while (pos >= 49152.0) pos -= 65536.0;
          int v = ramp + 8 + int(16 * (d - inner) / std::max(1.0, outer - inner));
          if (zones && k <= 8) {
            // The accuracy zone below zero narrows as the shot gets harder.
            const double zone = 6553.0 * (9 - k) / 8.0;
            if (pos < 0 && pos > -zone) v = kGreen + 20;
            else if (pos <= -zone && pos > -6553) v = kRed + 16;
          }
          if (pos > 32768 && pos < 40960) v = kGold + 12;  // the over-swing
          if (pos < -6553 || pos > 40960) continue;
          Put(s, x, y, uint8_t(std::min(v, ramp + 31)));
        }
      frames.push_back(s);
    }
    return FramesFile(ShapeLayout::kLeadingChunk, frames, clut);
  };
  UiArchivePut(members, "powerb98.fsh", faceFrames(kSlate + 20, true));
  UiArchivePut(members, "powerh98.fsh", faceFrames(kGreen, false));
  UiArchivePut(members, "powert98.fsh", faceFrames(kGold, false));
  std::vector<ShapeImageSpec> dials;
  for (int k = 1; k <= 9; ++k) {
    ShapeImageSpec s = Blank(back, back);
    s.anchorX = back / 2 + toCentre + kMeterCentreShift[f.mode];
    s.anchorY = back / 2 + toCentre;
    Ring(s, back / 2.0, back / 2.0, back / 2.0, std::max(2.0, back * 0.06), k == 8 ? kGold : kBlue, true);
    dials.push_back(s);
  }
  UiArchivePut(members, "shtart98.fsh", FramesFile(ShapeLayout::kLeadingChunk, dials, clut));
}

bool WriteUiArchives(const std::filesystem::path &root, std::string &error) {
  for (const UiArtFolder &f : UiArtFolders()) {
    std::vector<ArchiveMember> members = UiArchiveBaseMembers(f);
    for (UiArchiveContributor c : Contributors()) c(f, members);
    if (!WriteArchiveFile(root / gDataFolderName / f.folder / kHudArtArchive, ArchiveForm::kFull, members, error))
      return false;
  }
  return true;
}

}  // namespace

const std::vector<UiArtFolder> &UiArtFolders() {
  static const std::vector<UiArtFolder> folders = {
      {gUi640FolderName, 0, 640, 480, kHudPanelWidth[0], kHudPanelHeight[0], 0.8},
      {gUi800FolderName, 1, 800, 600, kHudPanelWidth[1], kHudPanelHeight[1], 1.0},
      {gUi1280FolderName, 3, 1280, 1024, kHudPanelWidth[3], kHudPanelHeight[3], 1.6},
  };
  return folders;
}

int UiArchiveRegister(UiArchiveContributor contributor) {
  Contributors().push_back(contributor);
  return static_cast<int>(Contributors().size());
}

void UiArchivePut(std::vector<ArchiveMember> &members, const std::string &name, std::vector<uint8_t> data) {
  for (ArchiveMember &m : members)
    if (strcasecmp(m.name.c_str(), name.c_str()) == 0) {
      m.data = std::move(data);
      return;
    }
  members.push_back({name, std::move(data)});
}

void BarArtSize(const UiArtFolder &folder, int *width, int *height) {
  int32_t left = 0, top = 0;
  HudBarArtOrigin(folder.screenWidth, folder.screenHeight, folder.mode, &left, &top);
  *width = folder.screenWidth - left;
  *height = folder.screenHeight - top;
}

std::vector<ArchiveMember> UiArchiveBaseMembers(const UiArtFolder &f) {
  const std::vector<uint8_t> clut = ClutChunk(42, HudPalette());
  std::vector<ArchiveMember> members;
  for (ArchiveMember &m : BallBankMembers()) UiArchivePut(members, m.name, std::move(m.data));
  for (const Piece &p : kPieces) UiArchivePut(members, p.file, PieceFile(f, p, clut));
  MeterFiles(f, clut, members);
  UiArchivePut(members, "analog.fsh", AnalogFile(f, clut));
  UiArchivePut(members, "dstinfui.fsh", DistanceIconsFile(f, clut));
  UiArchivePut(members, "BarIcons.fsh", BarIconsFile(f, clut));
  // The bar: frame 1 a small plate, frame 2 the console the bar draws.
  std::vector<ShapeImageSpec> bar;
  ShapeImageSpec first = Blank(32, 16);
  Plate(first, 0, 0, 32, 16, kSlate, 24);
  bar.push_back(first);
  bar.push_back(BarArt(f));
  UiArchivePut(members, "pmback98.fsh", FramesFile(ShapeLayout::kLeadingChunk, bar, clut));
  // The round's overlays come from the same archive while the screen is built.
  for (ArchiveMember &m : OverlayMembers()) UiArchivePut(members, m.name, std::move(m.data));
  return members;
}

MKDATA_WRITER("interface archives", 30, WriteUiArchives);
