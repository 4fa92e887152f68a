// The object and actor pass of a hardware frame on the first sample hole at
// 800 x 600, the golfer at address on the tee with the ball teed up: the
// same 72 views as the whole-frame benchmark (tee and 150 yards down, 36
// headings), one frame per iteration. Measured in one run: the frame with
// the hole's objects (trees, galleries, pin and flag) and the actors
// (golfer, balls, markers), the frame with both passes left out, the time
// spent inside the two passes alone (their walk, tests and queuing), and
// beside them memcpy of one 800 x 600 16-bit frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

// The game's headers first: the scene names a function as the course names a type.
#include "game/flow/golf_player.h"
#include "bench_hole.h"
#include "game/flow/swing_anims.h"

namespace {

using namespace benchhole;
using Clock = std::chrono::steady_clock;

HardwareActorHooks gRealHooks{};
double gPassSeconds = 0;

void TimedLineObjects(int32_t octant, int32_t firstLine, int32_t lines) {
  const Clock::time_point start = Clock::now();
  gRealHooks.drawLineObjects(octant, firstLine, lines);
  gPassSeconds += std::chrono::duration<double>(Clock::now() - start).count();
}
void TimedSceneActors() {
  const Clock::time_point start = Clock::now();
  gRealHooks.drawSceneActors();
  gPassSeconds += std::chrono::duration<double>(Clock::now() - start).count();
}
void NoLineObjects(int32_t, int32_t, int32_t) {}
void NoSceneActors() {}

// The hole with the golfer standing on its first tee, kept for the run.
bool StartBusyHole(Views &views) {
  if (!StartHole(views)) return false;
  static const render_hole::TeeGolfer *golfer = new render_hole::TeeGolfer;  // kept past the run's end
  (void)golfer;
  gRealHooks = gHwActorHooks;
  return gCurrentPlayer != nullptr && gRealHooks.drawLineObjects && gRealHooks.drawSceneActors;
}

// View k of the 72, drawn as the game's main view draws it.
void DrawView(const Views &v, Page &page, int k) {
  const int spot = (k / kHeadings) % 2;
  ViewProjection &view = gMainView;
  view.SetViewport(gScreenRect, nullptr, 0, 0);
  view.SetHeading(uint32_t((k % kHeadings) * 65536 / kHeadings));
  view.focusX = v.x[spot], view.focusY = v.y[spot];
  view.baseHeight = TerrainHeightAt(v.x[spot], v.y[spot]);
  view.UpdateTransform();
  gPrimaryView = &view;
  uint32_t options = 8;  // the balls
  if (PrepareGolferAnim(&view, 0, 0, 0) == 0) options |= 4;
  RenderSceneHardware(&view, &page.world, &page.world, gScreenRect, 0, 0, options, 2);
}

// Quads handed to the module, counted while the views are first drawn.
DROVAK_entries gPassOn{};
double gQuads = 0;
int32_t CountQuad(const DROVAK_vertex *a, const DROVAK_vertex *b, const DROVAK_vertex *c, const DROVAK_vertex *d) {
  ++gQuads;
  return gPassOn.drawquad(a, b, c, d);
}
int32_t CountMesh(int32_t count, const DROVAK_vertex *v, const uint32_t *i) {
  gQuads += count;
  return gPassOn.drawquadmesh(count, v, i);
}

void RunFrames(benchmark::State &state, const HardwareActorHooks &hooks, bool manual) {
  Views v{};
  if (!StartBusyHole(v)) return state.SkipWithError("no renderer module, sample hole or golfer");
  Page page;
  gHwActorHooks = hooks;
  // Every view drawn once before timing: each texture made, quads counted.
  gPassOn = DROVAK;
  DROVAK.drawquad = CountQuad, DROVAK.drawquadmesh = CountMesh;
  gQuads = 0;
  for (int k = 0; k < 2 * kHeadings; ++k) DrawView(v, page, k);
  DROVAK = gPassOn;
  int k = 0;
  for (auto _ : state) {
    gPassSeconds = 0;
    DrawView(v, page, k++ % (2 * kHeadings));
    if (manual) state.SetIterationTime(gPassSeconds);
  }
  gHwActorHooks = gRealHooks;
  state.counters["quads/frame"] = gQuads / (2 * kHeadings);
  double objectCells = 0;
  for (int32_t i = 0; gTerrain.cells && i < gTerrain.width * gTerrain.depth; ++i)
    objectCells += gTerrain.cells[i].object >= 1 && gTerrain.cells[i].object <= 127 ? 1 : 0;
  state.counters["object cells"] = objectCells;
}

void BM_BusyFrameWithObjectsAndActors(benchmark::State &state) { RunFrames(state, gRealHooks, false); }
BENCHMARK(BM_BusyFrameWithObjectsAndActors)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BusyFrameWithoutObjectsAndActors(benchmark::State &state) {
  RunFrames(state, {NoLineObjects, NoSceneActors}, false);
}
BENCHMARK(BM_BusyFrameWithoutObjectsAndActors)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ObjectAndActorPassAlone(benchmark::State &state) {
  RunFrames(state, {TimedLineObjects, TimedSceneActors}, true);
}
BENCHMARK(BM_ObjectAndActorPassAlone)->Unit(benchmark::kMillisecond)->UseManualTime();

// One 800 x 600 16-bit frame copied.
void BM_MemcpyFrame800x600x2(benchmark::State &state) {
  std::vector<uint16_t> from(size_t(kW) * kH, 0x5A5A), to(size_t(kW) * kH);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * 2);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 2);
}
BENCHMARK(BM_MemcpyFrame800x600x2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
