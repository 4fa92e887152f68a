// The tee view the player studies before every shot, as the game draws it,
// shared by the tee view benchmarks: RenderMainView into the work page (the
// main view's field-of-view mode, the focal length of the display mode of
// the size, the water overlay the program installs) from the hole's first
// tee, at one of the game's screen sizes through the renderer module.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "bench_hole.h"
#include "scene/render_view.h"
#include "scene/scenery/water_overlay.h"

namespace benchhole {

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
  AtSize(const AtSize &) = delete;
  AtSize &operator=(const AtSize &) = delete;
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

// The headings of a run of tee views (16-bit angles).
using Headings = std::vector<uint32_t>;

// The 36 headings all round, 10 degrees apart.
inline Headings AllRound() {
  Headings h;
  for (int k = 0; k < kHeadings; ++k) h.push_back(uint32_t(k * 65536 / kHeadings));
  return h;
}

// What a run of tee views saw.
struct TeeCounts {
  uint64_t cells = 0;
  int keyed = 0;  // frames that ran the water-key pass
};

// Processor time of the whole process (every thread) in seconds.
inline double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// The tee views from the first tee at the headings, one frame each; each
// frame's time in seconds goes to `times` when given, its processor time on
// every thread (the main thread's and the drawing threads') to `work`, and
// `endFrame` runs after it. False when a frame failed.
inline bool DrawTeeViews(const Views &v, const Headings &headings, TeeCounts &counts, std::vector<double> *times,
                         void (*endFrame)() = nullptr, std::vector<double> *work = nullptr) {
  for (const uint32_t heading : headings) {
    ViewProjection &view = gMainView;
    view.SetHeading(heading);
    view.focusX = v.x[0], view.focusY = v.y[0];
    view.baseHeight = TerrainHeightAt(v.x[0], v.y[0]);
    view.SetOffsets(0.0f, 0.0f);
    const double worked = work ? ProcessSeconds() : 0.0;
    const auto started = std::chrono::steady_clock::now();
    if (RenderMainView(true, true) != 0) return false;
    if (times) times->push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    if (work) work->push_back(ProcessSeconds() - worked);
    if (endFrame) endFrame();
    counts.cells += gHwFrame.cells;
    counts.keyed += gDepthMarkClear != 0 && gHwScene.waterDrawn != 0 ? 1 : 0;
  }
  return true;
}

// The water overlay the program installs and the module at `size`, with
// the first pass drawn (it composes the views' tiles, as the hole's start
// does); an error text, or null.
inline const char *StartTeeView(const Views &v, const Headings &headings, const AtSize &at, const Size &size,
                                TeeCounts &counts) {
  if (!at.ok()) return "the module refused the size";
  gRenderViewParts.waterOverlay = DrawWaterOverlayForView;
  if (!DrawTeeViews(v, headings, counts, nullptr)) return "the tee view failed";
  if (counts.cells == 0) return "the tee view walked no cell";
  if (gMainView.fovMode != 1 || gMainView.focal != kFocalByDisplayMode[size.displayMode])
    return "not the game's own view";
  return nullptr;
}

// Around the timed frames of a benchmark that plays nothing back: the
// llvmpipe peer's recorder copies none of their uploads (the copies would
// be timed with the frames).
struct UnshadowedUploads {
#if QRL_BENCH_LLVMPIPE
  UnshadowedUploads() { benchsupport::FrameRecorder::The().Pause(); }
  ~UnshadowedUploads() { benchsupport::FrameRecorder::The().Resume(); }
  UnshadowedUploads(const UnshadowedUploads &) = delete;
  UnshadowedUploads &operator=(const UnshadowedUploads &) = delete;
#endif
};

// The frames' median processor time on every thread in milliseconds: the
// work of a frame, which a loaded machine stretches less than its time.
inline void ReportWork(benchmark::State &state, std::vector<double> work) {
  if (work.empty()) return;
  std::nth_element(work.begin(), work.begin() + work.size() / 2, work.end());
  state.counters["work ms"] = 1e3 * work[work.size() / 2];
}

// The frames' median, 90th percentile and worst time in milliseconds.
inline void ReportSpread(benchmark::State &state, std::vector<double> times) {
  std::sort(times.begin(), times.end());
  if (times.empty()) return;
  state.counters["median ms"] = 1e3 * times[times.size() / 2];
  state.counters["p90 ms"] = 1e3 * times[std::min(times.size() - 1, times.size() * 9 / 10)];
  state.counters["worst ms"] = 1e3 * times.back();
}

}  // namespace benchhole
