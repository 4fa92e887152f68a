#include "golfers/swing_art.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <tuple>

#include "art/shape_writer.h"
#include "game/records/golfer_roster.h"
#include "sys/datafolders.h"

namespace {

// Palette indices of the figure; 0 is transparent.
enum : uint8_t { kClear = 0, kSkin = 1, kShirt = 2, kTrousers = 3, kSteel = 4, kHair = 5, kShoes = 6 };

std::vector<uint8_t> GolferPalette(uint32_t golfer) {
  std::vector<uint32_t> pal(256, 0xFF000000u);
  pal[kClear] = 0;
  pal[kSkin] = 0xFFE0B090u - (golfer % 4) * 0x00101010u;
  // Each golfer's shirt in a hue of its own around the colour wheel.
  const double a = golfer * 2.0 * 3.14159265358979 / kRosterGolfers;
  auto channel = [&](double phase) { return uint32_t(128 + 110 * std::cos(a + phase)); };
  pal[kShirt] = 0xFF000000u | channel(0.0) << 16 | channel(2.094) << 8 | channel(4.189);
  pal[kTrousers] = golfer % 2 ? 0xFF303848u : 0xFFB8B0A0u;
  pal[kSteel] = 0xFFC8CCD0u;
  pal[kHair] = 0xFF000000u | (0x201008u * (1 + golfer % 5));
  pal[kShoes] = 0xFF181818u;
  return ClutChunk(42, pal);
}

struct Canvas {
  int width, height;
  std::vector<uint8_t> pixels;
  void Fill(int x0, int y0, int x1, int y1, uint8_t v) {
    for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(width, x1); ++x) pixels[size_t(y) * width + x] = v;
  }
};

// One frame of a swing for a golfer `ih` pixels tall: the club turns from
// behind the golfer (t = 0) through the ball (t = 2/3) to the finish (t =
// 1). Shorter swings (pair % 5) start lower. Mirrored for the second view.
ShapeImageSpec SwingFrame(int ih, uint32_t pair, double t, bool mirrored) {
  const int w = ih * 3 / 4 | 1, h = ih + ih / 8;
  Canvas c{w, h, std::vector<uint8_t>(size_t(w) * h, kClear)};
  const int cx = w / 2, ground = h - 1;
  const int legTop = ground - ih * 45 / 100, bodyTop = ground - ih * 80 / 100, head = ih / 8;
  const int stance = ih / 14 + int(pair % 3);
  c.Fill(cx - stance - ih / 20, legTop, cx - stance, ground - ih / 40, kTrousers);
  c.Fill(cx + stance, legTop, cx + stance + ih / 20, ground - ih / 40, kTrousers);
  c.Fill(cx - stance - ih / 14, ground - ih / 40, cx - stance + ih / 60, ground + 1, kShoes);
  c.Fill(cx + stance - ih / 60, ground - ih / 40, cx + stance + ih / 14, ground + 1, kShoes);
  c.Fill(cx - ih / 10, bodyTop, cx + ih / 10, legTop, kShirt);
  c.Fill(cx - head / 2, bodyTop - head - 2, cx + head / 2, bodyTop - 2, kSkin);
  c.Fill(cx - head / 2, bodyTop - head - 2, cx + head / 2, bodyTop - head + head / 4, kHair);
  // Hands and club head on one line out from the shoulders.
  const double reach = 0.55 + 0.1 * (pair % 5);
  const double angle = (1.0 - reach) * 3.14159 + t * (2.0 * reach) * 3.14159;  // 0 = straight up
  const int sx = cx, sy = bodyTop + ih / 20;
  const double dx = std::sin(angle), dy = -std::cos(angle);
  const int hand = ih / 4, clubLen = ih / 2, block = std::max(2, ih / 25);
  for (int k = 1; k <= 4; ++k) {
    const int px = sx + int(dx * hand * k / 4), py = sy + int(dy * hand * k / 4);
    c.Fill(px - block / 2, py - block / 2, px + block / 2 + 1, py + block / 2 + 1, k < 4 ? kShirt : kSkin);
  }
  for (int k = 1; k <= 6; ++k) {
    const int px = sx + int(dx * (hand + clubLen * k / 6)), py = sy + int(dy * (hand + clubLen * k / 6));
    const int s = k < 6 ? 1 : block;
    c.Fill(px - s / 2, py - s / 2, px + s / 2 + 1, py + s / 2 + 1, kSteel);
  }
  if (mirrored)
    for (int y = 0; y < h; ++y) std::reverse(c.pixels.begin() + size_t(y) * w, c.pixels.begin() + size_t(y + 1) * w);
  ShapeImageSpec s;
  s.type = 123;
  s.width = w;
  s.height = h;
  s.anchorX = cx;
  s.anchorY = ground;
  s.flags = 0x4000;  // colour 0 lets the scene through
  s.pixels = std::move(c.pixels);
  s.packMethod = 0x10;
  return s;
}

// Frames are the same for every golfer of one height (only the palette
// differs), so each is drawn and packed once.
const std::vector<uint8_t> &FrameBytes(int ih, uint32_t pair, int frame, int frames, bool mirrored) {
  static std::map<std::tuple<int, uint32_t, int, int, bool>, std::vector<uint8_t>> cache;
  auto key = std::make_tuple(ih, pair, frame, frames, mirrored);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  const double t = frames > 1 ? double(frame) / (frames - 1) : 0.0;
  return cache[key] = ShapeImageBytes(SwingFrame(ih, pair, t, mirrored));
}

std::string EntryName(const SwingEntry &e) { return std::string(e.fileName, strnlen(e.fileName, sizeof e.fileName)); }

bool WriteFile(const std::filesystem::path &p, const std::vector<uint8_t> &bytes, std::string &error) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
  if (bytes.empty() || !out) {
    error = p.string() + ": cannot write";
    return false;
  }
  return true;
}

}  // namespace

std::vector<uint8_t> SwingImageFile(const GolferRosterTable &table, uint32_t golfer, uint32_t pair,
                                    uint32_t variant, bool single) {
  const SwingEntry *e = SwingEntryOf(table, golfer, pair, variant);
  if (!e || e->fileName[0] == '\0' || e->imageHeight <= 0) return {};
  const int frames = single || e->lastFrame < 1 ? 1 : std::max(e->lastFrame, e->impactFrame);
  const bool mirrored = variant == 1;
  // The palette first in the directory, its data behind the frames.
  std::vector<ShapeEntrySpec> entries{{"!pal", GolferPalette(golfer)}};
  std::vector<size_t> order;
  for (int f = 0; f < frames; ++f) {
    const std::string id = "f" + std::to_string(1001 + f).substr(1);  // f001, f002 ...
    // A single frame shows the top of the backswing.
    entries.push_back({id, FrameBytes(e->imageHeight, pair, single ? 0 : f, frames, mirrored)});
    if (entries.back().data.empty()) return {};
    order.push_back(size_t(f) + 1);
  }
  order.push_back(0);
  return ShapeFileBytes(entries, order);
}

bool WriteSwingImages(const GolferRosterTable &table, const std::filesystem::path &root, std::string &error) {
  const std::filesystem::path main = root / gDataFolderName / gGolferFolderName;
  const std::filesystem::path pip = main / gPipFolderName, single = main / gSingleFolderName;
  for (const auto &folder : {main, pip, single}) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
      error = folder.string() + ": " + ec.message();
      return false;
    }
  }
  for (uint32_t g = 0; g < kRosterGolfers; ++g)
    for (uint32_t pair = 0; pair < kSwingPairs; ++pair)
      for (uint32_t v = 0; v < 2; ++v) {
        const SwingEntry *e = SwingEntryOf(table, g, pair, v);
        if (!e || e->fileName[0] == '\0') continue;
        const std::string name = EntryName(*e);
        const std::vector<uint8_t> file = SwingImageFile(table, g, pair, v, false);
        if (!WriteFile(main / name, file, error) || !WriteFile(pip / name, file, error) ||
            !WriteFile(single / name, SwingImageFile(table, g, pair, v, true), error))
          return false;
      }
  return true;
}
