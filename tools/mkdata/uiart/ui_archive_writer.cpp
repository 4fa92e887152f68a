// The HUD art of the three interface archives: 8-bit frames over one colour
// table (the file's first entry; index 255 transparent), sized for each
// folder's screens, with the round's overlay shapes and stand-in ball banks
// beside them. The bar art is a dark console along the bottom right with a
// dial well for the swing meter; the other pieces are framed plates and
// rings in their own colours.
#include "uiart/ui_archive.h"

#include <algorithm>
#include <cmath>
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
constexpr uint8_t kGlass = 192, kWhite = 200, kBlack = 0;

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
    {"redarrow.fsh", 4, 16, 16, kRed, false},      {"powerb98.fsh", 10, 150, 150, kSlate, true},
    {"powerh98.fsh", 10, 150, 150, kGreen, true},  {"powert98.fsh", 10, 150, 150, kGold, true},
    {"shtart98.fsh", 9, 170, 170, kBlue, true},    {"shotdota.fsh", 2, 8, 8, kRed, true},
    {"shotdotb.fsh", 2, 8, 8, kGold, true},        {"shotdotc.fsh", 2, 8, 8, kGreen, true},
    {"lieinf98.fsh", 11, 96, 40, kSlate, false},   {"settings.fsh", 4, 36, 28, kSlate, false},
    {"clubsel.fsh", 22, 64, 28, kGold, false},     {"shotclok.fsh", 8, 48, 48, kRed, true},
    {"dstinfui.fsh", 5, 120, 40, kSlate, false},   {"ballssbg.fsh", 2, 60, 60, kSlate, true},
    {"bssbutn1.fsh", 5, 20, 20, kBlue, true},      {"bssbutn2.fsh", 5, 20, 20, kBlue, true},
    {"bssbutn3.fsh", 5, 20, 20, kBlue, true},      {"aggrsafe.fsh", 6, 40, 20, kGreen, false},
    {"darvotip.fsh", 2, 64, 64, kSlate, false},    {"analog.fsh", 4, 200, 120, kSlate, false},
    {"mcalib.fsh", 2, 200, 120, kSlate, false},    {"ironicon.fsh", 2, 32, 32, kGold, false},
    {"chipicon.fsh", 2, 32, 32, kGold, false},     {"putticon.fsh", 2, 32, 32, kGold, false},
    {"BarIcons.fsh", 10, 32, 32, kSlate, false},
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

// Stand-in ball banks: round balls and shadows of sizes 1-16 pixels, the
// rough's half-hidden ball, and the 64-pixel ball with its 16-pixel shadow.
std::vector<uint8_t> BallBank(int kind, const std::vector<uint8_t> &clut) {
  std::vector<ShapeImageSpec> frames;
  auto disc = [](int size, uint8_t colour, double cut) {
    ShapeImageSpec s = Blank(size, size);
    s.anchorX = size / 2;
    s.anchorY = size / 2;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x)
        if (std::hypot(x + 0.5 - size / 2.0, y + 0.5 - size / 2.0) <= size / 2.0 && y >= size * cut)
          Put(s, x, y, colour);
    return s;
  };
  if (kind == 3) {
    frames.push_back(disc(64, kWhite, 0.0));
    frames.push_back(disc(16, kGlass, 0.0));
  } else {
    for (int size = 1; size <= 16; ++size)
      frames.push_back(disc(size, kind == 1 ? kGlass : kWhite, kind == 2 ? 0.4 : 0.0));
  }
  return FramesFile(ShapeLayout::kLeadingChunk, frames, clut);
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
  const char *balls[4] = {"swball.fsh", "swshadow.fsh", "swrough.fsh", "hwballs.fsh"};
  for (int k = 0; k < 4; ++k) UiArchivePut(members, balls[k], BallBank(k, clut));
  for (const Piece &p : kPieces) UiArchivePut(members, p.file, PieceFile(f, p, clut));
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
