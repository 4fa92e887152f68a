// The texture manager over a recording renderer table (uploads cost nothing
// here): a request for a key a record holds beside one that takes a
// candidate over, and the key look-up over 4,096 bound records beside
// std::unordered_map.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "gfx/cora/shape.h"
#include "gfx/drovak/drovak.h"
#include "scene/texture_manager.h"

namespace {

constexpr uint32_t kRecords = 4096;

uint32_t gNextHandle = 1;

// A manager with one pool of 4,096 16 x 16 textures, every record bound to a
// key: small keys and tile keys (top bit set) mixed.
struct Pool {
  DROVAK_entries saved = DROVAK;
  std::vector<uint8_t> shape = std::vector<uint8_t>(SHAPE_HEADERSIZE + 16 * 16 * 2);
  std::vector<uint32_t> keys;
  Pool() {
    DROVAK.talloc = [](int32_t, int32_t, int32_t, int32_t, int32_t) -> uint32_t { return gNextHandle++; };
    DROVAK.tupdate = [](uint32_t, const void *, const uint32_t *) -> int32_t { return 1; };
    DROVAK.treset = [] { gNextHandle = 1; };
    auto *s = reinterpret_cast<SHAPE *>(shape.data());
    s->settype(SHAPE_TYPE_565);
    s->setwidth(16);
    s->setheight(16);
    const TextureSizeEntry list[] = {{15, 15, DROVAK_TEX_RGB_565, 0, kRecords, 0}, {}};
    uint32_t bytes = 0;
    TextureManagerStart(nullptr, list, &bytes);
    for (uint32_t k = 0; k < kRecords; ++k) {
      keys.push_back(k % 2 ? 0x80000000u | (k * 2654435761u >> 1) : 400 + k);
      Create(keys.back());
    }
  }
  ~Pool() {
    TextureManagerRelease();
    DROVAK = saved;
  }
  TextureRecord *Create(uint32_t key) {
    return CreateTextureFromShape(reinterpret_cast<const SHAPE *>(shape.data()), 16, DROVAK_TEX_RGB_565, 0, key, 1,
                                  nullptr, nullptr);
  }
};

void BM_CreateTextureHit(benchmark::State &state) {
  Pool pool;
  size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pool.Create(pool.keys[k]));
    k = (k + 1) % kRecords;
  }
}
BENCHMARK(BM_CreateTextureHit);

// Every request names a key no record holds, so each takes a candidate over
// (and the candidates are ranked again once per 512 requests).
void BM_CreateTextureMiss(benchmark::State &state) {
  Pool pool;
  uint32_t key = 0x40000000u;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pool.Create(key++));
    AdvanceTextureFrame(1);
  }
}
BENCHMARK(BM_CreateTextureMiss);

void BM_FindTextureByKey(benchmark::State &state) {
  Pool pool;
  size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindTextureByKey(pool.keys[k], 0, 0));
    k = (k + 1) % kRecords;
  }
}
BENCHMARK(BM_FindTextureByKey);

void BM_UnorderedMapLookup(benchmark::State &state) {
  Pool pool;
  std::unordered_map<uint32_t, TextureRecord *> map;
  for (uint32_t key : pool.keys) map[key] = FindTextureByKey(key, 0, 0);
  size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.find(pool.keys[k]));
    k = (k + 1) % kRecords;
  }
}
BENCHMARK(BM_UnorderedMapLookup);

}  // namespace
