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
#include <thread>
#include <vector>

#include "../support/bench_pages.h"
#include "gfx/cora/gfx_report.h"
#include "gfx/cora/shape.h"
#include "hud/shot/shot_meter.h"
#include "hud/shot/swing_meter.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"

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

// The swing's clock: real milliseconds. The interval since the last read
// is taken at every read while the needle runs, on the swing's thread (the
// library's window thread reads the clock too); sleeps are skipped. The
// intervals are counted in 0.05 us buckets up to 100 us, longer ones kept.
struct Intervals {
  std::thread::id thread;
  int64_t last = -1;
  uint64_t count = 0;
  double sumUs = 0, maxUs = 0;
  std::vector<uint64_t> buckets = std::vector<uint64_t>(2000);
  std::vector<double> longer;
  void Add(double us) {
    ++count;
    sumUs += us;
    maxUs = std::max(maxUs, us);
    if (us < 100.0) ++buckets[static_cast<size_t>(us / 0.05)];
    else longer.push_back(us);
  }
  double Percentile(double fraction) const {
    uint64_t seen = 0;
    const auto wanted = static_cast<uint64_t>(fraction * static_cast<double>(count));
    for (size_t k = 0; k < buckets.size(); ++k)
      if ((seen += buckets[k]) > wanted) return (static_cast<double>(k) + 1.0) * 0.05;
    return maxUs;
  }
} gIntervals;
int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
uint32_t SwingClock() {
  const int64_t ns = NowNs();
  if (std::this_thread::get_id() == gIntervals.thread) {
    if (gPowerMeter.swingState != 0 && gIntervals.last >= 0) gIntervals.Add(double(ns - gIntervals.last) / 1000.0);
    gIntervals.last = gPowerMeter.swingState != 0 ? ns : -1;
  }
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
  gIntervals = Intervals{};
  gIntervals.thread = std::this_thread::get_id();
  const PlatTestClock clock{SwingClock, [](uint32_t) {}};
  PLAT_SetTestClock(&clock);
  {
    SwingMeter meter(nullptr);
    gPracticeSwing = 1;
    for (auto _ : state) {
      gIntervals.last = -1;
      meter.RunSwing();  // left alone: it runs out at the bottom of the dial
    }
    gPracticeSwing = 0;
  }
  PLAT_SetTestClock(nullptr);
  if (window) PLAT_DestroyWindow(window);
  PLAT_ForceHeadless(true);
  FreePages();
  gScreenUpdatesEnabled = 1;
  if (gIntervals.count == 0) return;
  state.counters["interval_mean_us"] = gIntervals.sumUs / static_cast<double>(gIntervals.count);
  state.counters["interval_p99_us"] = gIntervals.Percentile(0.99);
  state.counters["interval_p99_99_us"] = gIntervals.Percentile(0.9999);
  state.counters["interval_max_us"] = gIntervals.maxUs;
  state.counters["over_1ms"] = static_cast<double>(
      std::count_if(gIntervals.longer.begin(), gIntervals.longer.end(), [](double us) { return us > 1000.0; }));
  state.counters["clock_us"] = 1000.0;      // the tick the needle is stepped by
  state.counters["dead_band_us"] = 5000.0;  // a press's room in the ±363 band
}
BENCHMARK(BM_SwingPollInterval)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
