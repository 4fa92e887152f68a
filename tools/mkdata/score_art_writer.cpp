// The art of the score screen and the saved games: "scoreback.fsh", the
// score screen's panel in every interface-art folder (640 x 460: a card of
// pale course rows over a dark green band for the players' white rows), and
// the menus' backgrounds "saveback.dct" (the saved-game browser: the card's
// place, the list and the facts line) and "HighlightsBack.dct" (the
// highlights: the list on the left, the description on the right).
#include <algorithm>
#include <filesystem>

#include "art/logo_mark.h"
#include "art/shape_writer.h"
#include "mkdata.h"
#include "movie/mad_encoder.h"
#include "sys/datafolders.h"

namespace {

constexpr int kScoreWidth = 640, kScoreHeight = 460;
// Where the card lies in the score screen's panel, and its player band (the
// card's corner is 18, 105 into the panel; the players' rows start 149
// below it and take four rows of 25).
constexpr int kCardLeft = 18, kCardTop = 105, kCardRight = 622;
constexpr int kBandTop = kCardTop + 148, kBandBottom = kCardTop + 250;

uint32_t Rgb(int r, int g, int b) {
  auto c = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
  return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

enum : uint8_t { kRim = 0, kPaper = 1, kCard = 2, kBand = 3, kRule = 4, kShadeBase = 8 };

std::vector<uint8_t> ScorePanel() {
  std::vector<uint32_t> palette(256, 0xFF000000u);
  palette[kRim] = Rgb(34, 64, 40);
  palette[kPaper] = Rgb(236, 232, 214);
  palette[kCard] = Rgb(248, 246, 236);
  palette[kBand] = Rgb(30, 92, 52);
  palette[kRule] = Rgb(150, 160, 140);
  for (int k = 0; k < 32; ++k) palette[kShadeBase + k] = Rgb(236 - k, 232 - k, 214 - k);
  ShapeImageSpec image;
  image.type = 123;
  image.width = kScoreWidth;
  image.height = kScoreHeight;
  for (int y = 0; y < kScoreHeight; ++y)
    for (int x = 0; x < kScoreWidth; ++x) {
      const int ring = std::min(std::min(x, y), std::min(kScoreWidth - 1 - x, kScoreHeight - 1 - y));
      uint8_t c = static_cast<uint8_t>(kShadeBase + y * 31 / (kScoreHeight - 1));
      if (x >= kCardLeft && x < kCardRight && y >= kCardTop - 4 && y < kBandBottom + 54) {
        c = kCard;
        if ((y - kCardTop + 4) % 25 == 0 && (y < kBandTop || y >= kBandBottom)) c = kRule;
        if (y >= kBandTop && y < kBandBottom) c = kBand;
      }
      if (ring < 4) c = kRim;
      image.pixels.push_back(c);
    }
  return BrushFile(image, ClutChunk(42, palette));
}

std::vector<uint8_t> Picture(int w, int h, uint32_t (*pixel)(int x, int y)) {
  std::vector<uint32_t> rgb(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) rgb[static_cast<size_t>(y) * w + x] = pixel(x, y);
  return EncodeDctPicture(RgbToYuv(rgb, w, h), 8);
}

// 800 x 608: the game's mark in the corner, the card (its player band dark for the white
// rows, from 360 to 460), the list and the facts line along the bottom.
uint32_t SaveBackground(int x, int y) {
  uint32_t c = Rgb(46, 96 + y * 60 / 608, 70);
  LogoCornerPixel(x, y, &c);  // the game's mark, where a click leads home
  if (x >= 160 && x < 790 && y >= 196 && y < 506) c = Rgb(246, 244, 234);
  if (x >= 160 && x < 790 && y >= 358 && y < 460) c = Rgb(30, 92, 52);
  if (y >= 508) c = Rgb(226, 230, 218);
  return c;
}

// 800 x 608: the list's panel on the left, the description's on the right.
uint32_t HighlightsBackground(int x, int y) {
  uint32_t c = Rgb(40 + y * 30 / 608, 70 + y * 50 / 608, 110);
  LogoCornerPixel(x, y, &c);  // the game's mark, where a click leads home
  if (x >= 150 && x < 420 && y >= 230 && y < 490) c = Rgb(232, 236, 228);
  if (x >= 435 && x < 790 && y >= 262 && y < 545) c = Rgb(244, 242, 232);
  if (y >= 548 && !(x >= 435 && x < 790)) c = Rgb(196, 206, 220);
  return c;
}

bool WriteScoreArt(const std::filesystem::path &root, std::string &error) {
  const std::vector<uint8_t> panel = ScorePanel();
  for (const char *folder : {gUi640FolderName, gUi800FolderName, gUi1280FolderName}) {
    std::filesystem::create_directories(root / gDataFolderName / folder);
    if (!MkdataWriteFile(root / gDataFolderName / folder / "scoreback.fsh", panel, error)) return false;
  }
  const std::filesystem::path menus = root / gDataFolderName / gMenusFolderName;
  std::filesystem::create_directories(menus);
  return MkdataWriteFile(menus / "saveback.dct", Picture(800, 608, SaveBackground), error) &&
         MkdataWriteFile(menus / "HighlightsBack.dct", Picture(800, 608, HighlightsBackground), error);
}

}  // namespace

MKDATA_WRITER("score and saved-game art", 21, WriteScoreArt);
