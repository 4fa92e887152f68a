// Terrain tiles composed per second for every tile kind (8-bit texels, and
// the 16-bit kinds of the hardware path) and for the shadow tiles, each
// beside memcpy of the same number of tile bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "course/holes/hole_builder.h"
#include "scene/tile_compose.h"
#include "sys/util/rand.h"

namespace {

// A curved edge through the cell and a blob of a third layer: the masks of
// a fairway's border with a bunker's lip.
std::vector<uint8_t> EdgeMask() {
  bool covered[256] = {};
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) covered[r * 16 + c] = c < 3 + (r * r) / 24;
  return EncodeRunMask(covered);
}

std::vector<uint8_t> BlobMask() {
  bool covered[256] = {};
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) covered[r * 16 + c] = (r - 9) * (r - 9) + (c - 10) * (c - 10) < 20;
  return EncodeRunMask(covered);
}

template <typename T>
std::vector<T> Ramp(uint32_t seed) {
  std::vector<T> v(kLayerTexels);
  for (uint32_t i = 0; i < v.size(); ++i) v[i] = static_cast<T>(i * 7 + seed);
  return v;
}

// Tiles of a kind with a third layer; arg 1 says whether the layers are
// textured (kinds 5-7 read them so).
template <typename T>
void BM_ComposeTerrainTile(benchmark::State &state) {
  const int kind = static_cast<int>(state.range(0));
  const bool textured = state.range(1) != 0;
  const std::vector<T> base = Ramp<T>(0), over = Ramp<T>(3), third = Ramp<T>(5);
  const std::vector<uint8_t> mask0 = EdgeMask(), mask1 = BlobMask();
  const size_t texels = static_cast<size_t>(TileKindSize(kind) * TileKindSize(kind));
  std::vector<T> tile(texels);
  const TerrainTileLayers<T> layers{base.data(), over.data(), third.data(), textured, textured, textured};
  for (auto _ : state) {
    ComposeTerrainTile(kind, layers, mask0, mask1, tile);
    benchmark::DoNotOptimize(tile.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(texels * sizeof(T)));
}
BENCHMARK(BM_ComposeTerrainTile<uint8_t>)->ArgNames({"kind", "textured"})
    ->Args({0, 0})->Args({1, 0})->Args({2, 0})->Args({3, 0})->Args({4, 0})
    ->Args({5, 1})->Args({6, 1})->Args({7, 1});
BENCHMARK(BM_ComposeTerrainTile<uint16_t>)->ArgNames({"kind", "textured"})
    ->Args({0, 0})->Args({3, 0})->Args({5, 1})->Args({6, 1});

// Shadow tiles: 0 hard 16 x 16, 1 soft 16 x 16, 2 smoothed 32 x 32, 3 soft
// alpha 16 x 16 with 16-bit texels.
void BM_ComposeShadowTile(benchmark::State &state) {
  const int which = static_cast<int>(state.range(0));
  const std::vector<uint8_t> mask = EdgeMask();
  std::vector<uint8_t> tile(1024);
  std::vector<uint16_t> tile16(256);
  for (auto _ : state) {
    switch (which) {
      case 0: ComposeShadowTile16(mask, false, tile.data()); break;
      case 1: ComposeShadowTile16(mask, true, tile.data()); break;
      case 2: ComposeShadowTile32Smoothed(mask, tile.data()); break;
      default: ComposeAlphaShadowTile16(mask, true, tile16.data()); break;
    }
    benchmark::DoNotOptimize(tile.data());
    benchmark::DoNotOptimize(tile16.data());
    benchmark::ClobberMemory();
  }
  static constexpr int64_t kBytes[4] = {256, 256, 1024, 512};
  state.SetItemsProcessed(int64_t(state.iterations()));
  state.SetBytesProcessed(int64_t(state.iterations()) * kBytes[which]);
}
BENCHMARK(BM_ComposeShadowTile)->ArgName("shadow")->DenseRange(0, 3);

// The peer: one tile's bytes copied (256, 512, 1,024, 4,096 and 8,192: the
// 16 x 16, 32 x 32 and 64 x 64 tiles of 8-bit texels and the 16-bit ones).
void BM_MemcpyTileBytes(benchmark::State &state) {
  const size_t bytes = static_cast<size_t>(state.range(0));
  std::vector<uint8_t> from(bytes, 7), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_MemcpyTileBytes)->ArgName("bytes")->Arg(256)->Arg(512)->Arg(1024)->Arg(4096)->Arg(8192);

}  // namespace
