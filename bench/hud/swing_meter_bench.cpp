// The swing meter's needle: one 182-position step painted (SwingMeter::
// Advance) on 16-bit pages of 800 x 600 and 1600 x 1200, the face art a
// full ring scaled to the page, beside the fastest needle's budget: after
// an over-swing the downswing crosses a step every 2.5 ms.
// The swing loop's polling: the interval between two needle steps of a
// whole unstopped swing (RunSwing), with the platform layer pumping SDL's
// events at every poll (a visible window on SDL's dummy or offscreen
// driver) and without (headless), beside the 1 ms clock the steps are
// timed by and the 5 ms an accuracy press inside the ±363 band has at the
// fastest downswing.
// Run with QRL_PROGRAM_DIR naming a program folder (the meter's font).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "gfx/cora/shape.h"
#include "gfx/cora/gfx_report.h"
#include "hud/shot_meter.h"
#include "hud/swing_meter.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "../support/bench_pages.h"

namespace {

using benchsupport::FreePages;
using benchsupport::MakePages;

// A ring of drawable pixels round the dial's centre, anchored on the
// bottom-right pixel like the meter's art.
SHAPE *RingArt(int size, float inner) {
  SHAPE *s = SHAPE_create(size, size, 8, 0);
  if (!s) return nullptr;
  const float c = size / 2.0f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float d = std::hypot(x + 0.5f - c, y + 0.5f - c);
      s->data()[y * size + x] = d >= inner && d <= c ? 1 : 255;
    }
  s->setanchorx(size + 8);
  s->setanchory(size + 8);
  return s;
}

void BM_SwingAdvanceOneStep(benchmark::State &state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  if (SetUpDataFolders() != 0 || !MakePages(w, h)) {
    state.SkipWithError("no program folder or no page worlds");
    return;
  }
  gDisplayModeIndex = w <= 800 ? 1 : 4;
  const int size = h * 170 / 600 | 1;
  const float inner = size * 0.33f;
  SHAPE *ring = RingArt(size, inner);
  if (!ring) {
    state.SkipWithError("no art");
    FreePages();
    return;
  }
  {
    SwingMeter meter(nullptr);
    for (Brush *set : {meter.faceArt, meter.fillArt})
      for (int i = 0; i < 9; ++i) set[i].image = ring;
    std::fill(std::begin(meter.fillColours), std::end(meter.fillColours), uint16_t{0x07E0});
    std::fill(std::begin(meter.fillDrawable), std::end(meter.fillDrawable), false);
    meter.fillDrawable[1] = true;
    meter.artLoaded = 1;
    meter.radius = inner;
    meter.centreX = w - 9 - size / 2;
    meter.centreY = h - 9 - size / 2;
    meter.rect_ = {w - 8 - size, h - 8 - size, w - 8, h - 8};
    gPowerMeter.swingState = 2;
    int32_t p = 0;
    for (auto _ : state) {
      meter.position = p;
      benchmark::DoNotOptimize(meter.Advance(kMeterStep));
      p = (p + kMeterStep) % kSwingTop;
      JW_ResetDirtyRects();
    }
    gPowerMeter.swingState = 0;
    for (Brush *set : {meter.faceArt, meter.fillArt})
      for (int i = 0; i < 9; ++i) set[i].image = nullptr;
    meter.artLoaded = 0;
  }
  GFX_free(ring);
  FreePages();
  state.counters["budget_us"] = 2500.0;  // the fastest needle's step
}
BENCHMARK(BM_SwingAdvanceOneStep)->Args({800, 600})->Args({1600, 1200})->Unit(benchmark::kMicrosecond);

// The swing's clock: real milliseconds, every read noted; sleeps skipped.
std::vector<int64_t> gReads;
int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
uint32_t SwingClock() {
  const int64_t ns = NowNs();
  gReads.push_back(ns);
  return static_cast<uint32_t>(ns / 1000000);
}

void BM_SwingPollInterval(benchmark::State &state) {
  const bool pumping = state.range(0) != 0;
  if (SetUpDataFolders() != 0 || !MakePages(800, 600)) {
    state.SkipWithError("no program folder or no page worlds");
    return;
  }
  gDisplayModeIndex = 1;
  gScreenUpdatesEnabled = 0;  // no display to present to
  PlatHwnd window = 0;
  if (pumping) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    PLAT_ForceHeadless(false);
    PLAT_RegisterClass("SwingBench", PLAT_DefWindowProc, 0);
    window = PLAT_CreateWindow(0, "SwingBench", "qrl3d", WS_VISIBLE, 0, 0, 800, 600, 0);
    PlatMsg m;
    while (PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    }
    if (!PLAT_NativeWindow(window)) {
      state.SkipWithError("SDL opened no window");
      PLAT_DestroyWindow(window);
      PLAT_ForceHeadless(true);
      FreePages();
      return;
    }
  } else {
    PLAT_ForceHeadless(true);
  }
  const PlatTestClock clock{SwingClock, [](uint32_t) {}};
  PLAT_SetTestClock(&clock);
  std::vector<double> intervals;
  {
    SwingMeter meter(nullptr);
    gPracticeSwing = 1;
    for (auto _ : state) {
      gReads.clear();
      gReads.reserve(1u << 22);
      meter.RunSwing();  // left alone: it runs out at the bottom of the dial
      for (size_t k = 1; k < gReads.size(); ++k) intervals.push_back(double(gReads[k] - gReads[k - 1]) / 1000.0);
    }
    gPracticeSwing = 0;
  }
  PLAT_SetTestClock(nullptr);
  if (window) PLAT_DestroyWindow(window);
  PLAT_ForceHeadless(true);
  FreePages();
  gScreenUpdatesEnabled = 1;
  if (intervals.empty()) return;
  std::sort(intervals.begin(), intervals.end());
  double sum = 0;
  for (double v : intervals) sum += v;
  state.counters["interval_mean_us"] = sum / double(intervals.size());
  state.counters["interval_p99_us"] = intervals[intervals.size() * 99 / 100];
  state.counters["interval_max_us"] = intervals.back();
  state.counters["clock_us"] = 1000.0;       // the tick the needle is stepped by
  state.counters["dead_band_us"] = 5000.0;   // a press's room in the ±363 band
}
BENCHMARK(BM_SwingPollInterval)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
