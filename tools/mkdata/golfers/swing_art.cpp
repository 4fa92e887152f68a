#include "golfers/swing_art.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <tuple>

#include "art/shape_writer.h"
#include "game/records/golfer_roster.h"
#include "golfers/golfer_figure.h"
#include "sys/datafolders.h"

namespace {

std::vector<uint8_t> GolferPalette(uint32_t golfer) { return ClutChunk(42, GolferColours(golfer, kRosterGolfers)); }

// One frame of a swing for a golfer `ih` pixels tall, from behind (the
// first view) or from the front (the second).
ShapeImageSpec SwingFrame(int ih, uint32_t pair, double phase, bool front) {
  GolferImage g = DrawGolferFrame(ih, StrokeKindOfPair(pair), phase, front);
  ShapeImageSpec s;
  s.type = 123;
  s.width = g.width;
  s.height = g.height;
  s.anchorX = g.anchorX;
  s.anchorY = g.anchorY;
  s.flags = 0x4000;  // colour 0 lets the scene through
  s.pixels = std::move(g.pixels);
  s.packMethod = 0x10;
  return s;
}

// Frames are the same for every golfer of one height (only the palette
// differs), so each is drawn and packed once.
const std::vector<uint8_t> &FrameBytes(int ih, uint32_t pair, double phase, bool front) {
  static std::map<std::tuple<int, StrokeKind, double, bool>, std::vector<uint8_t>> cache;
  auto key = std::make_tuple(ih, StrokeKindOfPair(pair), phase, front);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  return cache[key] = ShapeImageBytes(SwingFrame(ih, pair, phase, front));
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
  const bool front = variant == 1;
  // The palette first in the directory, its data behind the frames.
  std::vector<ShapeEntrySpec> entries{{"!pal", GolferPalette(golfer)}};
  std::vector<size_t> order;
  for (int f = 0; f < frames; ++f) {
    const std::string id = "f" + std::to_string(1001 + f).substr(1);  // f001, f002 ...
    // Frame numbers count from 1: the ball is struck on the frame the entry
    // names. A single frame shows the golfer at address.
    entries.push_back({id, FrameBytes(e->imageHeight, pair, SwingPhase(f, frames, e->impactFrame - 1), front)});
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
