// ViewWorldToScreen over a cloud of points beside memcpy of the points' and
// pixels' bytes, and AnimListRunFrame with 16 idle objects beside one
// JW_UpdateScreen of the full 800 x 600 frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "../support/bench_display.h"
#include "gfx/cora/display.h"
#include "gfx/drovak/drovak_driver.h"
#include "gfx/jw/jw_graphics.h"
#include "platform/platform.h"
#include "scene/anims/anim_list.h"
#include "scene/view.h"
#include "sys/appstate.h"
#include "sys/cora/cora_mem.h"

namespace {

// Measures three costs that have nothing in common but the frame size: projecting a fixed cloud of
// points, one pass over an animation list, and presenting a full screen. The projection and its
// copy peer build the same cloud and count one item per point, so their rates compare directly.
// The list and the present give plain time per iteration. The list benchmark needs the display
// started first and skips with an error if that fails.
constexpr int kW = 800, kH = 600;
constexpr int kPoints = 4096;

std::vector<Vec3> Cloud() {
  std::vector<Vec3> points(kPoints);
  // The points form 64 columns by 64 rows. Point 100 is column 36 of row 1, at x = 52, y = -291, z
  // = 9.
  for (int i = 0; i < kPoints; ++i)
    points[i] = {float(i % 64) * 7.0f - 200.0f, float(i / 64) * 9.0f - 300.0f, float(i % 13)};
  return points;
}

void BM_ViewWorldToScreen(benchmark::State &state) {
  ViewProjection view;
  const uint32_t keep = 0;
  view.SetViewport({0, 0, kW, kH}, &keep, 0, 1);
  view.focusX = 3.0f, view.focusY = -40.0f;
  ViewSetHeading(&view, 30000);
  const std::vector<Vec3> points = Cloud();
  std::vector<ViewPixel> pixels(kPoints);
  for (auto _ : state) {
    for (int i = 0; i < kPoints; ++i) ViewWorldToScreen(&view, points[i], pixels[i]);
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
}
BENCHMARK(BM_ViewWorldToScreen);

// The bytes a projection reads and writes, copied.
void BM_MemcpyPointsAndPixels(benchmark::State &state) {
  const std::vector<Vec3> points = Cloud();
  std::vector<uint8_t> to(sizeof(Vec3) * kPoints + sizeof(ViewPixel) * kPoints);
  for (auto _ : state) {
    std::memcpy(to.data(), points.data(), sizeof(Vec3) * kPoints);
    // The source is the head of the buffer just written. The two ranges stay apart, as memcpy
    // requires, only while a ViewPixel is no larger than a Vec3.
    std::memcpy(to.data() + sizeof(Vec3) * kPoints, to.data(), sizeof(ViewPixel) * kPoints);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
}
BENCHMARK(BM_MemcpyPointsAndPixels);

using benchsupport::StartDisplay;

// Due every frame, nothing drawn: the list's own cost.
struct Idle : AnimObject {
  uint32_t IsDue(uint32_t) override { return 1; }
};

void BM_AnimListRunFrame16Idle(benchmark::State &state) {
  if (!StartDisplay()) {
    state.SkipWithError("no renderer module");
    return;
  }
  std::vector<std::unique_ptr<Idle>> objects;
  for (int i = 0; i < kAnimListEntries; ++i) {
    objects.push_back(std::make_unique<Idle>());
    // The first argument is 0, 1, 3 and 4 for one object each and 2 for the twelve between: i = 14
    // gives 3 and i = 15 gives 4.
    AnimListAdd(i < 2 ? i : (i >= 14 ? i - 11 : 2), objects.back().get(), 0, 0, 0);
  }
  for (auto _ : state) AnimListRunFrame();
  // The list was handed raw pointers, so it is emptied before the vector frees the objects on
  // return.
  AnimListClear();
}
BENCHMARK(BM_AnimListRunFrame16Idle);

void BM_PresentFullFrame(benchmark::State &state) { benchsupport::PresentFullScreen(state); }
BENCHMARK(BM_PresentFullFrame);

}  // namespace
