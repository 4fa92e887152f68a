// A full-screen present (JW_UpdateScreen of one 800 x 600 dirty rectangle
// onto the software renderer's shown page) against memcpy of the same
// bytes, and the merge of 1000 overlapping dirty zones.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "../support/bench_display.h"
#include "gfx/cora/display.h"
#include "gfx/drovak/drovak_driver.h"
#include "gfx/jw/jw_graphics.h"
#include "gfx/jw/zone.h"
#include "platform/platform.h"
#include "sys/appstate.h"
#include "sys/cora/cora_mem.h"

namespace {

constexpr int kW = 800, kH = 600;

using benchsupport::StartDisplay;

void BM_PresentFullScreen(benchmark::State &state) { benchsupport::PresentFullScreen(state); }
BENCHMARK(BM_PresentFullScreen);

void BM_MemcpyFullScreen(benchmark::State &state) {
  std::vector<uint8_t> from(kW * kH * 2, 7), to(kW * kH * 2);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 2);
}
BENCHMARK(BM_MemcpyFullScreen);

// 1000 zones of 60 x 40 on a 20-pixel grid: each overlaps its neighbours.
void BM_Merge1000OverlappingZones(benchmark::State &state) {
  if (!MEM_pools[0]) MEM_init(64u << 20);
  ZONE_init(nullptr, 1000);
  for (auto _ : state) {
    ZONE_reset();
    for (int i = 0; i < 1000; ++i) ZONE_addrect((i % 40) * 20, (i / 40) * 20, 60, 40);
    ZONE_merge();
    benchmark::DoNotOptimize(ZONE_outputcount());
  }
  state.counters["zones out"] = ZONE_outputcount();
}
BENCHMARK(BM_Merge1000OverlappingZones);

}  // namespace
