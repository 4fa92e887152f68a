// A whole hardware frame of the first sample hole at 800 x 600: the main
// view at the first tee and 150 yards down the hole, each turned through 36
// headings. Measured three ways in one run: the walk alone (every renderer
// entry a no-op, so only the traversal, the cells and the node lists
// count), the same frames through the renderer module, and beside them
// Mesa's llvmpipe drawing the triangles the module was handed (captured
// once) and a memset of one 16-bit frame; and the like-for-like peer: every
// call of the 72 frames to the module recorded and played back through
// llvmpipe (the same textures, states, clears and read-backs). Counters:
// cells, flushes and terrain tiles composed (texture misses) per frame, and
// the frames' median and 90th-percentile times in milliseconds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include <algorithm>

#include "bench_hole.h"
#include "gfx/drovak/clip.h"

#if QRL_BENCH_LLVMPIPE
#include "../../support/llvmpipe.h"
#endif

namespace {

using namespace benchhole;

struct FrameCounts {
  double cells = 0, flushes = 0, composed = 0, frames = 0;
};

// The 72 views, one frame each; each frame's time in seconds is added to
// `times` when given, and `endFrame` runs after each.
void DrawAllViews(const Views &v, Page &page, FrameCounts *counts, std::vector<double> *times = nullptr,
                  void (*endFrame)() = nullptr) {
  for (int spot = 0; spot < 2; ++spot)
    for (int k = 0; k < kHeadings; ++k) {
      ViewProjection &view = gMainView;
      view.SetViewport(gScreenRect, nullptr, 0, 0);
      view.SetHeading(uint32_t(k * 65536 / kHeadings));
      view.focusX = v.x[spot], view.focusY = v.y[spot];
      view.baseHeight = TerrainHeightAt(v.x[spot], v.y[spot]);
      view.UpdateTransform();
      const uint32_t composedBefore = gTilesComposed;
      const auto started = std::chrono::steady_clock::now();
      RenderSceneHardware(&view, &page.world, &page.world, gScreenRect, 0, 0, 0, 2);
      if (times) times->push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
      if (endFrame) endFrame();
      if (counts) {
        counts->cells += gHwFrame.cells;
        counts->flushes += gHwFrame.flushes;
        counts->composed += gTilesComposed - composedBefore;
        counts->frames += 1;
      }
    }
}

// The median and 90th percentile of frame times (seconds), in milliseconds.
void ReportSpread(benchmark::State &state, std::vector<double> times) {
  if (times.empty()) return;
  std::sort(times.begin(), times.end());
  state.counters["median ms"] = 1e3 * times[times.size() / 2];
  state.counters["p90 ms"] = 1e3 * times[std::min(times.size() - 1, times.size() * 9 / 10)];
}

void Report(benchmark::State &state, const FrameCounts &c) {
  // Seconds per frame (printed with its SI prefix: m for milliseconds).
  state.counters["s/frame"] =
      benchmark::Counter(2 * kHeadings, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  if (c.frames == 0) return;
  state.counters["cells"] = c.cells / c.frames;
  state.counters["flushes"] = c.flushes / c.frames;
  state.counters["tex misses"] = c.composed / c.frames;
}

// ---- every entry a no-op: the walk alone ----

intptr_t NoState(int32_t, intptr_t) { return 1; }
int32_t NoTexture(uint32_t) { return 1; }
int32_t NoQuad(const DROVAK_vertex *, const DROVAK_vertex *, const DROVAK_vertex *, const DROVAK_vertex *) { return 1; }
int32_t NoTri(const DROVAK_vertex *, const DROVAK_vertex *, const DROVAK_vertex *) { return 1; }
int32_t NoMesh(int32_t, const DROVAK_vertex *, const uint32_t *) { return 1; }
int32_t NoLine(const DROVAK_vertex *, const DROVAK_vertex *) { return 1; }
int32_t NoUpdate(uint32_t, const void *, const uint32_t *) { return 1; }
int32_t NoReadrect(int32_t, int32_t, int32_t, int32_t, void *) { return 1; }

void BM_HoleFrameTraversalAlone(benchmark::State &state) {
  Views v{};
  if (!StartHole(v)) return state.SkipWithError("no renderer module or sample hole");
  Page page;
  const DROVAK_entries real = DROVAK;
  DROVAK.setstate = NoState, DROVAK.settexture = NoTexture, DROVAK.drawquad = NoQuad, DROVAK.drawtri = NoTri;
  DROVAK.drawquadmesh = NoMesh, DROVAK.drawline = NoLine, DROVAK.tupdate = NoUpdate, DROVAK.readrect = NoReadrect;
  FrameCounts counts;
  DrawAllViews(v, page, &counts);
  for (auto _ : state) DrawAllViews(v, page, nullptr);
  DROVAK = real;
  Report(state, counts);
}
BENCHMARK(BM_HoleFrameTraversalAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HoleFrameThroughModule(benchmark::State &state) {
  Views v{};
  if (!StartHole(v)) return state.SkipWithError("no renderer module or sample hole");
  Page page;
  FrameCounts counts;
  DrawAllViews(v, page, &counts);
  std::vector<double> times;
  for (auto _ : state) DrawAllViews(v, page, nullptr, &times);
  if (counts.cells == 0) return state.SkipWithError("the frames walked no cell");
  Report(state, counts);
  ReportSpread(state, times);
}
BENCHMARK(BM_HoleFrameThroughModule)->Unit(benchmark::kMillisecond)->UseRealTime();

#if QRL_BENCH_LLVMPIPE
// The triangles the module is handed for the 72 frames, captured once.
std::vector<DROVAK_vertex> gTriangles;
DROVAK_entries gPassOn{};
int32_t CaptureQuad(const DROVAK_vertex *a, const DROVAK_vertex *b, const DROVAK_vertex *c, const DROVAK_vertex *d) {
  gTriangles.insert(gTriangles.end(), {*a, *b, *c, *a, *c, *d});
  return gPassOn.drawquad(a, b, c, d);
}
int32_t CaptureTri(const DROVAK_vertex *a, const DROVAK_vertex *b, const DROVAK_vertex *c) {
  gTriangles.insert(gTriangles.end(), {*a, *b, *c});
  return gPassOn.drawtri(a, b, c);
}
int32_t CaptureMesh(int32_t count, const DROVAK_vertex *v, const uint32_t *i) {
  for (int32_t q = 0; q < count; ++q) {
    const DROVAK_vertex *p = v + 4 * q;
    gTriangles.insert(gTriangles.end(), {p[0], p[1], p[2], p[0], p[2], p[3]});
  }
  return gPassOn.drawquadmesh(count, v, i);
}

void BM_LlvmpipeSameTriangles(benchmark::State &state) {
  Views v{};
  if (!StartHole(v)) return state.SkipWithError("no renderer module or sample hole");
  if (gTriangles.empty()) {
    Page page;
    gPassOn = DROVAK;
    DROVAK.drawquad = CaptureQuad, DROVAK.drawtri = CaptureTri, DROVAK.drawquadmesh = CaptureMesh;
    DrawAllViews(v, page, nullptr);
    DROVAK = gPassOn;
  }
  static std::vector<uint16_t> texels(64 * 64, 0xF7A5);
  if (!benchsupport::StartGl(kW, kH, texels.data())) return state.SkipWithError("no EGL software OpenGL");
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBegin(GL_TRIANGLES);
    for (const DROVAK_vertex &t : gTriangles) benchsupport::GlVertex(t);
    glEnd();
    glFinish();
  }
  Report(state, FrameCounts{});
  state.counters["triangles/frame"] = double(gTriangles.size() / 3) / (2 * kHeadings);
}
BENCHMARK(BM_LlvmpipeSameTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();

// The like-for-like peer: the module's whole work for the same 72 frames
// (recorded once through the module) played back through llvmpipe.
void BM_LlvmpipeSameWork(benchmark::State &state) {
  Views v{};
  if (!StartHole(v)) return state.SkipWithError("no renderer module or sample hole");
  benchsupport::FrameRecorder &recorder = benchsupport::FrameRecorder::The();
  {
    Page page;
    DrawAllViews(v, page, nullptr);  // the frames' textures settled, as the module's own run has them
    recorder.Start();
    DrawAllViews(v, page, nullptr, nullptr, [] { benchsupport::FrameRecorder::The().EndFrame(); });
    recorder.Stop();
  }
  if (recorder.Frames() != size_t(2 * kHeadings) || recorder.Triangles() == 0)
    return state.SkipWithError("the frames were not recorded");
  if (!recorder.PrepareGl(kW, kH)) return state.SkipWithError("no EGL software OpenGL");
  std::vector<double> times;
  for (auto _ : state) recorder.PlayGl(times);
  Report(state, FrameCounts{});
  ReportSpread(state, times);
  state.counters["triangles/frame"] = double(recorder.Triangles()) / (2 * kHeadings);
}
BENCHMARK(BM_LlvmpipeSameWork)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// One 16-bit frame cleared, 72 times (one per view).
void BM_MemsetFrames(benchmark::State &state) {
  std::vector<uint16_t> frame(size_t(kW) * kH);
  for (auto _ : state)
    for (int k = 0; k < 2 * kHeadings; ++k) {
      std::memset(frame.data(), 0x5A, frame.size() * 2);
      benchmark::DoNotOptimize(frame.data());
      benchmark::ClobberMemory();
    }
  Report(state, FrameCounts{});
}
BENCHMARK(BM_MemsetFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
