// The tee view over water as the game draws it: the sample course's hole 14,
// whose pond lies above lower ground in sight from the tee, so every frame
// runs the water-key pass. RenderMainView into the work page (the main
// view's field-of-view mode, the focal length of the display mode of the
// size, the water overlay the program installs) from the first tee, turned
// through 13 headings 5 degrees apart across the pond, at 800 x 600 and
// 1600 x 1200, at the game's own detail settings (the player's settings as
// the game reads them, the texture lists of that detail). Each size runs
// the frames as played (keyed), the same frames with the key pass over the
// whole picture (as on a renderer module without the clip: the frame drew
// the scene twice) and the same frames dry: the hole's water taken as not
// lying over lower ground, so no frame keys it (one pass, the cost of a
// frame without water to key). Counters: cells, keyed frames
// (a share), the terrain detail, and the frames' median, 90th percentile
// and worst time in milliseconds. Beside each size, the like-for-like peer:
// the module's whole work for the same keyed frames, recorded once, played
// back through llvmpipe at that size.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tee_view.h"

namespace {

using namespace benchhole;

constexpr int32_t kPondHole = 14;
constexpr int kSizeArgs[2] = {1, 2};  // 800 x 600, 1600 x 1200

// The headings across the pond: 150 to 210 degrees.
Headings AcrossThePond() {
  Headings h;
  for (int degrees = 150; degrees <= 210; degrees += 5) h.push_back(uint32_t(degrees * 65536 / 360));
  return h;
}

// The pond hole at the game's detail, kept for the run.
bool StartPondHole(Views &v) {
  if (!StartHole(v, kPondHole, true)) return false;
  SetAppActive();
  gScreenUpdatesEnabled = 0;  // no display: nothing is presented
  return true;
}

// The pond's first frames drawn at `size`; an error text, or null.
const char *StartPondView(Views &v, const AtSize &at, const Size &size, const Headings &headings, TeeCounts &counts) {
  if (const char *error = StartTeeView(v, headings, at, size, counts)) return error;
  if (counts.keyed != int(headings.size())) return "a view of the pond ran no water-key pass";
  return nullptr;
}

void BM_WaterTeeViewAsPlayed(benchmark::State &state) {
  const Size size = kSizes[state.range(0)];
  // 0 dry, 1 keyed, 2 keyed over the whole picture.
  const int64_t way = state.range(1);
  Views v{};
  if (!StartPondHole(v)) return state.SkipWithError("no renderer module or sample hole");
  const Headings headings = AcrossThePond();
  TeeCounts counts;
  AtSize at(size);
  if (const char *error = StartPondView(v, at, size, headings, counts)) return state.SkipWithError(error);
  const uint8_t markClear = gDepthMarkClear;
  const auto clip = DROVAK.clip;
  if (way == 0) gDepthMarkClear = 0;
  if (way == 2) DROVAK.clip = nullptr;
  std::vector<double> times;
  bool drawn = true;
  {
    const UnshadowedUploads unshadowed;
    for (auto _ : state)
      if (!(drawn = DrawTeeViews(v, headings, counts, &times))) break;
  }
  gDepthMarkClear = markClear;
  DROVAK.clip = clip;
  if (!drawn) return state.SkipWithError("the tee view failed");
  const double frames = double(headings.size()) * double(state.iterations() + 1);
  state.counters["s/frame"] = benchmark::Counter(double(headings.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                                              benchmark::Counter::kInvert);
  state.counters["cells"] = double(counts.cells) / frames;
  state.counters["keyed"] = double(counts.keyed) / frames;
  state.counters["detail"] = gTerrainDetail;
  ReportSpread(state, times);
  state.SetLabel(std::to_string(size.w) + "x" + std::to_string(size.h) + (way == 0 ? " dry" : way == 1 ? " keyed" : " keyed whole"));
}
BENCHMARK(BM_WaterTeeViewAsPlayed)
    ->Args({kSizeArgs[0], 1})
    ->Args({kSizeArgs[0], 2})
    ->Args({kSizeArgs[0], 0})
    ->Args({kSizeArgs[1], 1})
    ->Args({kSizeArgs[1], 2})
    ->Args({kSizeArgs[1], 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#if QRL_BENCH_LLVMPIPE
// The like-for-like peer at each size: the module's whole work for the same
// frames (recorded once through the module, after the first pass) played
// back through llvmpipe.
void BM_LlvmpipeSameWaterTeeView(benchmark::State &state) {
  const Size size = kSizes[state.range(0)];
  Views v{};
  if (!StartPondHole(v)) return state.SkipWithError("no renderer module or sample hole");
  const Headings headings = AcrossThePond();
  benchsupport::FrameRecorder &recorder = benchsupport::FrameRecorder::The();
  {
    TeeCounts counts;
    AtSize at(size);
    if (const char *error = StartPondView(v, at, size, headings, counts)) return state.SkipWithError(error);
    recorder.Start();
    const bool drawn =
        DrawTeeViews(v, headings, counts, nullptr, [] { benchsupport::FrameRecorder::The().EndFrame(); });
    recorder.Stop();
    if (!drawn) return state.SkipWithError("the tee view failed");
  }
  if (recorder.Frames() != headings.size() || recorder.Triangles() == 0)
    return state.SkipWithError("the frames were not recorded");
  if (recorder.StaleBinds() != 0) return state.SkipWithError("the frames bound a texture the recorder never saw");
  if (!recorder.PrepareGl(size.w, size.h)) return state.SkipWithError("no EGL software OpenGL");
  std::vector<double> times;
  for (auto _ : state) recorder.PlayGl(times);
  state.counters["s/frame"] = benchmark::Counter(double(headings.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                                              benchmark::Counter::kInvert);
  state.counters["triangles/frame"] = double(recorder.Triangles()) / double(headings.size());
  ReportSpread(state, times);
  state.SetLabel(std::to_string(size.w) + "x" + std::to_string(size.h));
}
BENCHMARK(BM_LlvmpipeSameWaterTeeView)
    ->Arg(kSizeArgs[0])
    ->Arg(kSizeArgs[1])
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

}  // namespace
