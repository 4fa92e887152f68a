// The tee view the player studies before every shot, as the game draws it:
// RenderMainView into the work page (the main view's field-of-view mode, the
// focal length of the display mode of the size, the water overlay the
// program installs) from the first tee of the first sample hole, turned
// through 36 headings, at 640 x 480, 800 x 600 and 1600 x 1200 through the
// renderer module. Counters: cells per frame and the frames' median, 90th
// percentile and worst time in milliseconds, and the median frame's work:
// its processor time on every thread. Beside each size, the
// like-for-like peer: the module's whole work for the same 36 frames,
// recorded once, played back through llvmpipe at that size. The hole frame
// of this program (BM_HoleFrameThroughModule) draws the other field-of-view
// mode at 800 x 600.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tee_view.h"

namespace {

using namespace benchhole;

void BM_TeeViewAsPlayed(benchmark::State &state) {
  Views v{};
  if (!StartHole(v)) return state.SkipWithError("no renderer module or sample hole");
  SetAppActive();
  gScreenUpdatesEnabled = 0;  // no display: nothing is presented
  const Size size = kSizes[state.range(0)];
  AtSize at(size);
  const Headings headings = AllRound();
  TeeCounts counts;
  if (const char *error = StartTeeView(v, headings, at, size, counts)) return state.SkipWithError(error);
  std::vector<double> times, work;
  const UnshadowedUploads unshadowed;
  for (auto _ : state)
    if (!DrawTeeViews(v, headings, counts, &times, nullptr, &work)) return state.SkipWithError("the tee view failed");
  state.counters["s/frame"] =
      benchmark::Counter(kHeadings, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["cells"] = double(counts.cells) / double(kHeadings * (state.iterations() + 1));
  ReportSpread(state, times);
  ReportWork(state, work);
  state.SetLabel(std::to_string(size.w) + "x" + std::to_string(size.h));
}
BENCHMARK(BM_TeeViewAsPlayed)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

#if QRL_BENCH_LLVMPIPE
// The like-for-like peer at each size: the module's whole work for the 36
// frames (recorded once through the module, after the first pass) played
// back through llvmpipe.
void BM_LlvmpipeSameTeeView(benchmark::State &state) {
  Views v{};
  if (!StartHole(v)) return state.SkipWithError("no renderer module or sample hole");
  SetAppActive();
  gScreenUpdatesEnabled = 0;
  const Size size = kSizes[state.range(0)];
  benchsupport::FrameRecorder &recorder = benchsupport::FrameRecorder::The();
  {
    AtSize at(size);
    const Headings headings = AllRound();
    TeeCounts counts;
    if (const char *error = StartTeeView(v, headings, at, size, counts)) return state.SkipWithError(error);
    recorder.Start();
    const bool drawn =
        DrawTeeViews(v, headings, counts, nullptr, [] { benchsupport::FrameRecorder::The().EndFrame(); });
    recorder.Stop();
    if (!drawn) return state.SkipWithError("the tee view failed");
  }
  if (recorder.Frames() != size_t(kHeadings) || recorder.Triangles() == 0)
    return state.SkipWithError("the frames were not recorded");
  if (recorder.StaleBinds() != 0) return state.SkipWithError("the frames bound a texture the recorder never saw");
  if (!recorder.PrepareGl(size.w, size.h)) return state.SkipWithError("no EGL software OpenGL");
  std::vector<double> times;
  for (auto _ : state) recorder.PlayGl(times);
  state.counters["s/frame"] =
      benchmark::Counter(kHeadings, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["triangles/frame"] = double(recorder.Triangles()) / kHeadings;
  ReportSpread(state, times);
  state.SetLabel(std::to_string(size.w) + "x" + std::to_string(size.h));
}
BENCHMARK(BM_LlvmpipeSameTeeView)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
