// The hole map made again at 800 x 600 (a 200 x 560-cell hole with trees,
// rings and the pin) and the drop's inset painted (360 x 270, the ground
// searched once) beside memset of the same bytes, against the aim of 50 ms;
// and the map's 5-6-5 pixels made texels with their alpha bit beside
// pixman's conversion of the same 256 x 256 image to a1r5g5b5.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "../support/bench_pages.h"
#include "course/holes/hole_inf.h"
#include "course/surface_map_colours.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "hud/drop/green_inset.h"
#include "hud/map/hole_map_image.h"
#include "sys/appstate.h"
#include "sys/golf_prefs.h"

namespace {

constexpr int kColumns = 200, kRows = 560;

class PinGame : public GameModeBase {
 public:
  Vec3 *GetPinPosition(Vec3 *out) override {
    *out = {0.0f, -200.0f, 1.0f};
    return out;
  }
};

// A long hole: fairway down the middle, rough either side, out of bounds
// beyond, a pond and a green; trees along the rough.
struct Hole {
  std::vector<TerrainCell> cells;
  std::vector<float> heights;
  TerrainHole saved = gTerrain;
  GameModeBase *savedGame = gCurrentGame;
  PinGame game;
  Hole() {
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c) {
        const int d = std::abs(c - kColumns / 2);
        uint8_t surface = d < 25 ? kSurfFairway : d < 60 ? kSurfRough : kSurfOB;
        if (std::hypot(c - 120.0, r - 300.0) < 15.0) surface = kSurfWater;
        if (std::hypot(c - 100.0, r - 80.0) < 14.0) surface = kSurfGreen;
        const uint8_t object = d == 40 && r % 9 == 0 ? static_cast<uint8_t>(32 + r % 6) : 0;
        cells.push_back({0, static_cast<uint8_t>(surface | (c + r) % 16), object});
        heights.push_back(static_cast<float>(std::sin(c * 0.05) + std::cos(r * 0.03)));
      }
    for (int i = 0; i < kSurfaceMapColourCount; ++i) {
      gSurfaceMapColours[i] = static_cast<uint32_t>(0x2000 + i * 0x0101);
      gSurfaceDropColours[i] = static_cast<uint32_t>(0x8410 + i);
    }
    std::fill(std::begin(gHoleSettings.holeMapTexture), std::end(gHoleSettings.holeMapTexture), 1);
    gHoleSettings.holeMapTexture[kSurfOB >> 4] = 0;
    gTerrain = TerrainHole{};
    gTerrain.width = kColumns, gTerrain.depth = kRows;
    gTerrain.halfWidth = kColumns / 2.0f, gTerrain.halfDepth = kRows / 2.0f;
    gTerrain.heights = heights.data();
    gTerrain.heightsAreFloat = true;
    gTerrain.cells = cells.data();
    gCurrentGame = &game;
    gScreenWidth = 800, gScreenHeight = 600, gDisplayModeIndex = 1, gHardware3DMode = 0;
    gGolfPrefs.SetFlagBit10(1);
  }
  ~Hole() {
    gHoleMapImage.FreeImage();
    gTerrain = saved;
    gCurrentGame = savedGame;
  }
};

void BM_HoleMapBuild(benchmark::State &state) {
  Hole hole;
  // The map's image is a window of the game's memory pool.
  if (!benchsupport::MakePages(800, 600)) {
    state.SkipWithError("no pages");
    return;
  }
  for (auto _ : state) {
    gHoleMapImage.FreeImage();
    gHoleMapImage.BuildCurrent();
    benchmark::ClobberMemory();
  }
  if (!gHoleMapImage.image) {
    state.SkipWithError("no map image");
    return;
  }
  state.counters["width"] = gHoleMapImage.mapWidth;
  state.counters["height"] = gHoleMapImage.mapHeight;
  state.counters["aim_ms"] = 50;
  gHoleMapImage.FreeImage();
  benchsupport::FreePages();
}
BENCHMARK(BM_HoleMapBuild)->Unit(benchmark::kMillisecond);

void MemsetBytes(benchmark::State &state, size_t bytes) {
  std::vector<uint8_t> image(bytes);
  for (auto _ : state) {
    std::memset(image.data(), 0x5A, bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// The map image's bytes at 800 x 600 (at most 210 x 319 pixels).
void BM_MemsetHoleMapImage(benchmark::State &state) { MemsetBytes(state, size_t(210) * 319 * 2); }
BENCHMARK(BM_MemsetHoleMapImage)->Unit(benchmark::kMillisecond);

void BM_DropInsetPaint(benchmark::State &state) {
  Hole hole;
  if (!benchsupport::MakePages(800, 600)) {
    state.SkipWithError("no pages");
    return;
  }
  gGreenInsetImage.Init();
  // On the fairway: the first picture holds allowed ground.
  const Vec3 from{0.0f, 0.0f, 1.0f};
  for (auto _ : state) {
    gGreenInsetImage.SetCentre(from.x, from.y, from.z);
    gGreenInsetImage.Paint(0);
    JW_ResetDirtyRects();
    benchmark::ClobberMemory();
  }
  state.counters["width"] = gGreenInsetImage.pixelWidth;
  state.counters["height"] = gGreenInsetImage.pixelHeight;
  state.counters["aim_ms"] = 50;
  gGreenInsetImage.Release();
  benchsupport::FreePages();
}
BENCHMARK(BM_DropInsetPaint)->Unit(benchmark::kMillisecond);

void BM_MemsetDropInset(benchmark::State &state) { MemsetBytes(state, size_t(360) * 270 * 2); }
BENCHMARK(BM_MemsetDropInset)->Unit(benchmark::kMillisecond);

std::vector<uint16_t> MapPixels() {
  std::vector<uint16_t> p(256 * 256);
  for (size_t i = 0; i < p.size(); ++i) p[i] = (i % 7) == 0 ? 0 : static_cast<uint16_t>(i * 2654435761u >> 16);
  return p;
}

void BM_MapTo1555(benchmark::State &state) {
  const std::vector<uint16_t> source = MapPixels();
  std::vector<uint16_t> texels(source.size());
  for (auto _ : state) {
    ConvertMapTo1555(source.data(), texels.data(), source.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size() * 2));
}
BENCHMARK(BM_MapTo1555)->Unit(benchmark::kMicrosecond);

void BM_PixmanConvert565To1555(benchmark::State &state) {
  std::vector<uint16_t> source = MapPixels(), texels(source.size());
  pixman_image_t *from = pixman_image_create_bits(PIXMAN_r5g6b5, 256, 256, reinterpret_cast<uint32_t *>(source.data()), 512);
  pixman_image_t *to = pixman_image_create_bits(PIXMAN_a1r5g5b5, 256, 256, reinterpret_cast<uint32_t *>(texels.data()), 512);
  if (!from || !to) {
    state.SkipWithError("pixman could not make its images");
    return;
  }
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, 0, 0, 256, 256);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(from);
  pixman_image_unref(to);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size() * 2));
}
BENCHMARK(BM_PixmanConvert565To1555)->Unit(benchmark::kMicrosecond);

}  // namespace
