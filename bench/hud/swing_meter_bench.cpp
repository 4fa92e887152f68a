// The swing meter's needle: one 182-position step painted (SwingMeter::
// Advance) on 16-bit pages of 800 x 600 and 1600 x 1200, the face art a
// full ring scaled to the page, beside the fastest needle's budget: after
// an over-swing the downswing crosses a step every 2.5 ms.
// Run with QRL_PROGRAM_DIR naming a program folder (the meter's font).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "gfx/cora/shape.h"
#include "gfx/cora/gfx_report.h"
#include "hud/shot_meter.h"
#include "hud/swing_meter.h"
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

}  // namespace
