// The water overlay on an 800 x 600 page whose lower 40 % is water: ms per
// full mirror pass and per interlaced wave step, beside memcpy of one
// frame's 960,000 bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "gfx/cora/window.h"
#include "gfx/jw/jw_graphics.h"
#include "scene/render_view.h"
#include "scene/scenery/water_overlay.h"
#include "sys/appstate.h"
#include "sys/cora/cora_mem.h"

namespace {

// Prepares three pages, each with a colour and a depth window, and times the two water passes over
// them. The pages are filled once, on first use, and are not filled again between benchmarks, so a
// pass works on whatever earlier passes left there. The mirror pass takes only page 0, while the
// wave step is also handed page 2. Water starts at row 600 - 240 = 360.
constexpr int kW = 800, kH = 600, kWaterTop = kH - kH * 40 / 100;
constexpr size_t kFrameBytes = size_t(kW) * kH * 2;

struct WaterPages {
  bool ok = false;
  WaterPages() {
    if (!MEM_pools[0]) MEM_initdefault();
    // Any window that cannot be made ends the constructor with ok still false, and both water
    // benchmarks then skip instead of touching a null window.
    for (int i = 0; i < 3; ++i) {
      gPageWorlds[i].window = WINDOW_make(kW, kH, 16, 0);
      gPageWorlds[i].depthWindow = WINDOW_make(kW, kH, 16, 0);
      if (!gPageWorlds[i].window || !gPageWorlds[i].depthWindow) return;
    }
    gWorkPage = 0, gSparePage = 1, gBackgroundPage = 2;
    gHardware3DMode = 0;
    gScreenUpdatesEnabled = 0;  // no display to mark dirty rectangles on
    for (int i = 0; i < 3; ++i) {
      WINDOW *c = gPageWorlds[i].window, *d = gPageWorlds[i].depthWindow;
      for (int y = 0; y < kH; ++y) {
        // The pitch is a distance in bytes, so the row is found on the byte pointer before the
        // cast to 16-bit pixels.
        auto *cr = reinterpret_cast<uint16_t *>(c->pixels + size_t(y) * size_t(c->pitch));
        auto *dr = reinterpret_cast<uint16_t *>(d->pixels + size_t(y) * size_t(d->pitch));
        // Depth falls down the page in both parts, by 4 a row on the ground and by 2 on the water.
        // Row 359 holds 0x9000 + 964, row 360 holds 0x9001 + 480, and the water values are all
        // odd.
        for (int x = 0; x < kW; ++x) {
          cr[x] = uint16_t((y * 37 + x * 11) & 0xFFFF);
          // Ground rising toward the horizon above a lake.
          dr[x] = y >= kWaterTop ? uint16_t(0x9001 + 2 * (kH - y)) : uint16_t(0x9000 + 4 * (kH - y));
        }
      }
    }
    ok = true;
  }
};
WaterPages &Pages() {
  static WaterPages p;
  return p;
}

void BM_WaterMirrorPass(benchmark::State &state) {
  if (!Pages().ok) {
    state.SkipWithError("no 800 x 600 pages");
    return;
  }
  for (auto _ : state) {
    // A false result means there was no water to mirror, so the run is reported as an error and
    // not as a very fast pass.
    if (!DrawWaterOverlay(gPageWorlds[0].window, gPageWorlds[0].depthWindow, 2)) {
      state.SkipWithError("the mirror pass found no water");
      return;
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WaterMirrorPass)->Unit(benchmark::kMillisecond);

void BM_WaterWaveStep(benchmark::State &state) {
  if (!Pages().ok) {
    state.SkipWithError("no 800 x 600 pages");
    return;
  }
  // Set by hand to rows 360 to 599, so the step does not rely on the mirror benchmark having run
  // first.
  gWaterOverlayRects[0] = {0, kWaterTop, kW, kH};
  gWaterOverlay.interlace = 8;
  for (auto _ : state) {
    WaterOverlayWavePass(&gPageWorlds[2], gPageWorlds[0].window, gPageWorlds[0].depthWindow);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WaterWaveStep)->Unit(benchmark::kMillisecond);

// The peer: one frame's bytes copied.
void BM_WaterFrameMemcpyPeer(benchmark::State &state) {
  std::vector<uint8_t> a(kFrameBytes, 1), b(kFrameBytes, 2);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), kFrameBytes);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WaterFrameMemcpyPeer)->Unit(benchmark::kMillisecond);

}  // namespace
