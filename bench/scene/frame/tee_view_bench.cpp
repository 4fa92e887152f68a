// The tee view the player studies before every shot, as the game draws it:
// RenderMainView into the work page (the main view's field-of-view mode, the
// focal length of the display mode of the size, the water overlay the
// program installs) from the first tee of the first sample hole, turned
// through 36 headings, at 640 x 480, 800 x 600 and 1600 x 1200 through the
// renderer module. Counters: cells per frame and the frames' median, 90th
// percentile and worst time in milliseconds. Beside each size, the
// like-for-like peer: the module's whole work for the same 36 frames,
// recorded once, played back through llvmpipe at that size. The hole frame
// of this program (BM_HoleFrameThroughModule) draws the other field-of-view
// mode at 800 x 600.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench_hole.h"
#include "gfx/drovak/clip.h"
#include "scene/render_view.h"
#include "scene/scenery/water_overlay.h"

namespace {

using namespace benchhole;

struct Size {
  int w, h, displayMode;
};
constexpr Size kSizes[3] = {{640, 480, 0}, {800, 600, 1}, {1600, 1200, 4}};

// The module's display, the screen globals and the work page at one size
// for the life of a benchmark; the 800 x 600 set-up of the program again
// after it.
class AtSize {
 public:
  explicit AtSize(const Size &size) : size_(size) {
    colour_ = WINDOW_make(size.w, size.h, 16, GFX_defaultblockflags());
    depth_ = WINDOW_make(size.w, size.h, 16, GFX_defaultblockflags());
    saved_ = gPageWorlds[gWorkPage];
    JW_GraphicsWorld &page = gPageWorlds[gWorkPage];
    page = JW_GraphicsWorld{};
    page.window = colour_, page.depthWindow = depth_, page.bounds = {0, 0, size.w, size.h};
    ok_ = colour_ && depth_ && SetMode(size.w, size.h, size.displayMode);
  }
  ~AtSize() {
    gPageWorlds[gWorkPage] = saved_;
    SetMode(kW, kH, 1);
    if (colour_) WINDOW_destroy(colour_);
    if (depth_) WINDOW_destroy(depth_);
  }
  bool ok() const { return ok_; }

 private:
  static bool SetMode(int w, int h, int displayMode) {
    const int mode = findvideomode(w, h, 16, 2, 1);
    if (mode == 0 || !DROVAK.setvideomode(mode, 2, DROVAK_DEPTH_16)) return false;
    gScreenWidth = w, gScreenHeight = h, gScreenRect = {0, 0, w, h};
    gDisplayModeIndex = displayMode;
    return true;
  }
  Size size_;
  WINDOW *colour_ = nullptr, *depth_ = nullptr;
  JW_GraphicsWorld saved_{};
  bool ok_ = false;
};

// The 36 headings from the first tee, one frame each; each frame's time in
// seconds goes to `times` when given, its cells to `cells`, and `endFrame`
// runs after it. False when a frame failed.
bool DrawTeeViews(const Views &v, uint64_t &cells, std::vector<double> *times, void (*endFrame)() = nullptr) {
  for (int k = 0; k < kHeadings; ++k) {
    ViewProjection &view = gMainView;
    view.SetHeading(uint32_t(k * 65536 / kHeadings));
    view.focusX = v.x[0], view.focusY = v.y[0];
    view.baseHeight = TerrainHeightAt(v.x[0], v.y[0]);
    view.SetOffsets(0.0f, 0.0f);
    const auto started = std::chrono::steady_clock::now();
    if (RenderMainView(true, true) != 0) return false;
    if (times) times->push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    if (endFrame) endFrame();
    cells += gHwFrame.cells;
  }
  return true;
}

// The hole, the water overlay the program installs and the module at
// `size`, with the first pass drawn (it composes the view's tiles, as the
// hole's start does); an error text, or null.
const char *StartTeeView(const Views &v, const AtSize &at, const Size &size, uint64_t &cells) {
  if (!at.ok()) return "the module refused the size";
  gRenderViewParts.waterOverlay = DrawWaterOverlayForView;
  if (!DrawTeeViews(v, cells, nullptr)) return "the tee view failed";
  if (cells == 0) return "the tee view walked no cell";
  if (gMainView.fovMode != 1 || gMainView.focal != kFocalByDisplayMode[size.displayMode])
    return "not the game's own view";
  return nullptr;
}

void ReportSpread(benchmark::State &state, std::vector<double> times) {
  std::sort(times.begin(), times.end());
  if (times.empty()) return;
  state.counters["median ms"] = 1e3 * times[times.size() / 2];
  state.counters["p90 ms"] = 1e3 * times[std::min(times.size() - 1, times.size() * 9 / 10)];
  state.counters["worst ms"] = 1e3 * times.back();
}

void BM_TeeViewAsPlayed(benchmark::State &state) {
  Views v{};
  if (!StartHole(v)) return state.SkipWithError("no renderer module or sample hole");
  SetAppActive();
  gScreenUpdatesEnabled = 0;  // no display: nothing is presented
  const Size size = kSizes[state.range(0)];
  AtSize at(size);
  uint64_t cells = 0;
  if (const char *error = StartTeeView(v, at, size, cells)) return state.SkipWithError(error);
  std::vector<double> times;
  for (auto _ : state)
    if (!DrawTeeViews(v, cells, &times)) return state.SkipWithError("the tee view failed");
  state.counters["s/frame"] =
      benchmark::Counter(kHeadings, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["cells"] = double(cells) / double(kHeadings * (state.iterations() + 1));
  ReportSpread(state, times);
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
    uint64_t cells = 0;
    if (const char *error = StartTeeView(v, at, size, cells)) return state.SkipWithError(error);
    recorder.Start();
    const bool drawn = DrawTeeViews(v, cells, nullptr, [] { benchsupport::FrameRecorder::The().EndFrame(); });
    recorder.Stop();
    if (!drawn) return state.SkipWithError("the tee view failed");
  }
  if (recorder.Frames() != size_t(kHeadings) || recorder.Triangles() == 0)
    return state.SkipWithError("the frames were not recorded");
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
