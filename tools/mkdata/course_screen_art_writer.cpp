// The art of the course, practice and driving-range screens: the menus'
// backgrounds "courseback.dct", "netconn.dct", the lobby's
// "NetGamesBack.dct", the clubhouse's "ClubHouseBack.dct" and the recorded
// rounds' "VORNBack.dct", the practice hole buttons
// ("pracbtna.fsh" normal, "pracbtnb.fsh" focused, "pracbtnc.fsh" chosen, 18
// frames each, one per hole) in the menus folder, a beauty shot in
// COURSES\GENERAL for courses without their own, and per course its
// "Logo.fsh", its practice picture and (but for the last course, which
// shows the menus' ones) its own hole buttons.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "art/logo_mark.h"
#include "art/shape_writer.h"
#include "course/course_catalogue.h"
#include "mkdata.h"
#include "movie/mad_encoder.h"
#include "sys/datafolders.h"

namespace {

constexpr uint8_t kClear = 255;
constexpr int kButtonSize = 32;

uint32_t Rgb(int r, int g, int b) {
  auto c = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
  return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

std::vector<uint8_t> Picture(int w, int h, uint32_t (*pixel)(int x, int y)) {
  std::vector<uint32_t> rgb(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) rgb[static_cast<size_t>(y) * w + x] = pixel(x, y);
  return EncodeDctPicture(RgbToYuv(rgb, w, h), 8);
}

// 800 x 608: the game's mark in the top-left corner, the list's panel on the left, the art's
// panel on the right, the description's strip above the band along the
// bottom, where Back and Tee Off stand.
uint32_t CourseBackground(int x, int y) {
  const int v = 120 + y * 70 / 608;
  uint32_t c = Rgb(56, v, 84);
  LogoCornerPixel(x, y, &c);  // the game's mark, where a click leads home
  if (x >= 140 && x < 400 && y >= 245 && y < 495) c = Rgb(232, 236, 228);
  if (x >= 420 && x < 790 && y >= 250 && y < 495) c = Rgb(214, 222, 232);
  if (x >= 130 && x < 505 && y >= 500 && y < 546) c = Rgb(240, 240, 232);
  if (y >= 548) c = Rgb(196, 210, 190);
  return c;
}

// 800 x 608: the recorded rounds' screen: a television studio's blue, the
// message of the day's white card, the list's pale panel under it and the
// band along the bottom.
uint32_t VornBackground(int x, int y) {
  uint32_t c = Rgb(30, 50 + y * 60 / 608, 110);
  LogoCornerPixel(x, y, &c);  // the game's mark, where a click leads home
  if (x >= 180 && x < 600 && y >= 210 && y < 346) c = Rgb(248, 248, 244);
  if (x >= 150 && x < 720 && y >= 346 && y < 500) c = Rgb(222, 228, 238);
  if (y >= 548) c = Rgb(196, 210, 190);
  return c;
}

// 800 x 608: the range's sky over a long green tee, the choices' panel on
// the right.
uint32_t RangeBackground(int x, int y) {
  uint32_t c = y < 260 ? Rgb(150 + y / 4, 190 + y / 8, 235) : Rgb(70, 140 - (y - 260) / 8, 70);
  LogoCornerPixel(x, y, &c);  // the game's mark, where a click leads home
  if (x >= 480 && x < 790 && y >= 280 && y < 400) c = Rgb(236, 238, 240);
  if (y >= 548) c = Rgb(196, 210, 190);
  return c;
}

// 800 x 608: the lobby's clubhouse wall, light panels under the players,
// the games and the chat, the game's mark in the corner and the bottom band.
uint32_t LobbyBackground(int x, int y) {
  uint32_t c = Rgb(88 + y * 40 / 608, 70 + y * 30 / 608, 52);
  LogoCornerPixel(x, y, &c);  // the game's mark, where a click leads home
  if (x >= 140 && x < 430 && y >= 230 && y < 375) c = Rgb(232, 236, 228);
  if (x >= 440 && x < 790 && y >= 190 && y < 375) c = Rgb(214, 222, 232);
  if (x >= 140 && x < 790 && y >= 380 && y < 565) c = Rgb(240, 240, 232);
  if (y >= 570) c = Rgb(196, 210, 190);
  return c;
}

// The clubhouse: the Pro Shop panel on the left, On the Tee and the game's
// settings on the right, the chat below.
uint32_t ClubhouseBackground(int x, int y) {
  uint32_t c = Rgb(70 + y * 40 / 608, 84 + y * 30 / 608, 60);
  LogoCornerPixel(x, y, &c);  // the game's mark, where a click leads home
  if (x >= 140 && x < 420 && y >= 200 && y < 375) c = Rgb(236, 232, 218);
  if (x >= 530 && x < 790 && y >= 200 && y < 310) c = Rgb(222, 232, 214);
  if (x >= 140 && x < 790 && y >= 380 && y < 565) c = Rgb(240, 240, 232);
  if (x >= 530 && x < 790 && y >= 314 && y < 410) c = Rgb(250, 248, 238);
  if (y >= 570) c = Rgb(186, 204, 180);
  return c;
}

// The course's practice picture, 320 x 240: the holes' fairways as bands.
uint32_t PracticePicture(int x, int y) {
  const bool fairway = ((x / 36 + y / 40) % 3) == 0;
  return fairway ? Rgb(90, 170, 80) : Rgb(40, 110, 50);
}

ShapeImageSpec Frame(int w, int h) {
  ShapeImageSpec s;
  s.width = w;
  s.height = h;
  s.flags = 0x4000;
  s.pixels.assign(static_cast<size_t>(w) * h, kClear);
  return s;
}

// Digits of three by five cells, a row of three bits each.
constexpr uint8_t kDigits[10][5] = {{7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7},
                                    {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1},
                                    {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};

// The hole number in colour index c, centred, cells of 3 pixels.
void DrawNumber(ShapeImageSpec &s, int number, uint8_t c) {
  const std::string text = std::to_string(number);
  const int width = static_cast<int>(text.size()) * 12 - 3;
  const int left = (s.width - width) / 2, top = (s.height - 15) / 2;
  for (size_t i = 0; i < text.size(); ++i)
    for (int row = 0; row < 5; ++row)
      for (int col = 0; col < 3; ++col)
        if (kDigits[text[i] - '0'][row] & (4 >> col))
          for (int dy = 0; dy < 3; ++dy)
            for (int dx = 0; dx < 3; ++dx)
              s.pixels[static_cast<size_t>(top + row * 3 + dy) * s.width + left + static_cast<int>(i) * 12 +
                       col * 3 + dx] = c;
}

// 18 frames of a 32-pixel round button: 0 normal (pale disc, blue number),
// 1 focused (a red ring, clear inside), 2 chosen (blue disc, white number).
std::vector<uint8_t> HoleButtons(int kind) {
  std::vector<uint32_t> pal(256, 0);
  pal[0] = Rgb(236, 238, 240);
  pal[1] = Rgb(0, 48, 143);
  pal[2] = Rgb(212, 1, 57);
  pal[3] = Rgb(255, 255, 255);
  std::vector<ShapeImageSpec> frames;
  for (int hole = 1; hole <= 18; ++hole) {
    ShapeImageSpec s = Frame(kButtonSize, kButtonSize);
    for (int y = 0; y < kButtonSize; ++y)
      for (int x = 0; x < kButtonSize; ++x) {
        const double d = std::hypot(x - 15.5, y - 15.5);
        uint8_t &p = s.pixels[static_cast<size_t>(y) * kButtonSize + x];
        if (kind == 1) {
          if (d >= 13.5 && d < 16) p = 2;
        } else if (d < 15) {
          p = kind == 0 ? 0 : 1;
        }
      }
    if (kind != 1) DrawNumber(s, hole, kind == 0 ? 1 : 3);
    frames.push_back(std::move(s));
  }
  return FramesFile(ShapeLayout::kPaired, frames, ClutChunk(42, pal));
}

// A course logo w x h: the course's colour with a white flag on a pin.
std::vector<uint8_t> Logo(int w, int h, uint32_t colour) {
  std::vector<uint32_t> pal(256, 0);
  pal[0] = colour;
  pal[1] = Rgb(255, 255, 255);
  pal[2] = Rgb(30, 30, 30);
  ShapeImageSpec s = Frame(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t c = 0;
      const int pinX = w / 4;
      if (std::abs(x - pinX) <= 1 && y > h / 6 && y < h * 5 / 6) c = 2;
      if (x > pinX + 1 && x < pinX + w / 6 && y > h / 6 && y < h / 6 + (x - pinX) / 2 + h / 8) c = 1;
      s.pixels[static_cast<size_t>(y) * w + x] = c;
    }
  return BrushFile(s, ClutChunk(42, pal));
}

// A beauty shot, 200 x 150: sky, grass and a pond in the given colour.
std::vector<uint8_t> Beauty(uint32_t water) {
  std::vector<uint32_t> pal(256, 0);
  for (int i = 0; i < 64; ++i) {
    pal[i] = Rgb(120 + i, 170 + i, 240);  // sky
    pal[64 + i] = Rgb(40 + i / 2, 110 + i, 50);  // grass
  }
  pal[200] = water;
  ShapeImageSpec s = Frame(200, 150);
  s.flags = 0;
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x) {
      uint8_t c = static_cast<uint8_t>(y < 60 ? y : 64 + std::min(63, (y - 60) * 63 / 90));
      if (y > 100 && std::hypot((x - 60) / 2.0, y - 125) < 14) c = 200;
      s.pixels[static_cast<size_t>(y) * 200 + x] = c;
    }
  return BrushFile(s, ClutChunk(42, pal));
}

bool WriteCourseScreenArt(const std::filesystem::path &root, std::string &error) {
  const std::filesystem::path menus = root / gDataFolderName / gMenusFolderName;
  const std::filesystem::path courses = root / gDataFolderName / gCoursesFolderName;
  std::error_code ec;
  std::filesystem::create_directories(courses / gGeneralFolderName, ec);
  if (!MkdataWriteFile(menus / "courseback.dct", Picture(800, 608, CourseBackground), error) ||
      !MkdataWriteFile(menus / "netconn.dct", Picture(800, 608, RangeBackground), error) ||
      !MkdataWriteFile(menus / "NetGamesBack.dct", Picture(800, 608, LobbyBackground), error) ||
      !MkdataWriteFile(menus / "VORNBack.dct", Picture(800, 608, VornBackground), error) ||
      !MkdataWriteFile(menus / "ClubHouseBack.dct", Picture(800, 608, ClubhouseBackground), error) ||
      !MkdataWriteFile(courses / gGeneralFolderName / "Beauty.fsh", Beauty(Rgb(150, 150, 160)), error))
    return false;
  const char *buttons[3] = {"pracbtna.fsh", "pracbtnb.fsh", "pracbtnc.fsh"};
  for (int k = 0; k < 3; ++k)
    if (!MkdataWriteFile(menus / buttons[k], HoleButtons(k), error)) return false;
  // Harrow Glen: a wide logo (drawn 210 wide), its own beauty shot, hole
  // buttons and "mvkpract.dct". Saltmarsh Bay: a small logo drawn as it is,
  // the GENERAL beauty shot, the menus' hole buttons and "bgpract.dct".
  struct Course {
    const char *folder;
    int logoW, logoH;
    uint32_t colour;
    bool ownArt;
    const char *practice;
  };
  const Course list[] = {{"HARROW", 300, 100, Rgb(20, 90, 40), true, "mvkpract.dct"},
                         {"SALTMARSH", 150, 50, Rgb(20, 70, 130), false, "bgpract.dct"}};
  for (const Course &c : list) {
    const std::filesystem::path folder = courses / c.folder;
    if (!MkdataWriteFile(folder / "Logo.fsh", Logo(c.logoW, c.logoH, c.colour), error) ||
        !MkdataWriteFile(folder / c.practice, Picture(320, 240, PracticePicture), error))
      return false;
    if (!c.ownArt) continue;
    if (!MkdataWriteFile(folder / "Beauty.fsh", Beauty(Rgb(40, 90, 200)), error)) return false;
    for (int k = 0; k < 3; ++k)
      if (!MkdataWriteFile(folder / buttons[k], HoleButtons(k), error)) return false;
  }
  return true;
}

}  // namespace

MKDATA_WRITER("course screen art", 26, WriteCourseScreenArt);
