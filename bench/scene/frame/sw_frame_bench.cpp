// The program's own software scene on the first sample hole from its first
// tee, 36 headings a pass, at 640 x 480 and 800 x 600: the whole frame with
// its depth image, the frame without it, and the walk with its lists built
// but never run; frames per second of each, beside a memset of one frame of
// that size per heading, and beside the same headings through the renderer
// module (BM_HoleFrameThroughModule of this program, two views a heading at
// 800 x 600).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_hole.h"
#include "scene/hole_render_data.h"
#include "scene/scene_services.h"
#include "scene/software/sw_scene.h"

namespace {

using namespace benchhole;

// The software scene's tables beside the hardware ones the hole was bound
// with: the tile images, the level textures again (the tile set-up drops
// them) and the scene's own buffers. It runs after the hardware frames of
// this program (its file links last), whose level textures it remakes.
bool StartSoftware() {
  static const bool ok = [] {
    Views v{};
    if (!StartHole(v)) return false;
    InitSoftwareTileTables();
    BuildLevelTerrainTextures();
    return AllocSoftwareSceneBuffers() == 0;
  }();
  return ok;
}

// Each size with its display mode, whose focal length gives the view the
// angle a player sees at that size.
struct Size {
  int w, h, displayMode;
};
constexpr Size kSizes[2] = {{640, 480, 0}, {800, 600, 1}};

enum class Kind { kWithDepth, kPictureOnly, kScanAlone };

void RunFrames(benchmark::State &state, Kind kind) {
  if (!StartSoftware()) return state.SkipWithError("no sample hole for the software scene");
  const Size size = kSizes[state.range(0)];
  float tx = 0, ty = 0;
  if (!render_hole::TeePoint(0, tx, ty)) return state.SkipWithError("the hole has no tee");
  const int32_t savedW = gScreenWidth, savedH = gScreenHeight, savedMode = gDisplayModeIndex;
  const JW_Rect savedRect = gScreenRect;
  gScreenWidth = size.w, gScreenHeight = size.h, gScreenRect = {0, 0, size.w, size.h};
  gDisplayModeIndex = size.displayMode;
  WINDOW *colour = WINDOW_make(size.w, size.h, 16, GFX_defaultblockflags());
  WINDOW *depth = WINDOW_make(size.w, size.h, 16, GFX_defaultblockflags());
  JW_GraphicsWorld page{};
  page.window = colour, page.depthWindow = depth, page.bounds = gScreenRect;
  ViewProjection view;
  uint64_t cells = 0, frames = 0;
  const auto pass = [&] {
    for (int k = 0; k < kHeadings; ++k) {
      view.SetViewport(gScreenRect, nullptr, 0, 1);
      view.SetHeading(uint32_t(k * 65536 / kHeadings));
      view.focusX = tx, view.focusY = ty;
      view.baseHeight = TerrainHeightAt(tx, ty);
      view.UpdateTransform();
      JW_GraphicsWorld *p = kind == Kind::kScanAlone ? nullptr : &page;
      JW_GraphicsWorld *b = kind == Kind::kWithDepth ? &page : nullptr;
      RenderSceneSoftware(&view, p, b, gScreenRect, 0, 0, 0, 2);
      cells += gSwFrameStats.cells;
      ++frames;
    }
  };
  pass();
  const bool drew = cells > 0;
  for (auto _ : state) pass();
  WINDOW_destroy(colour);
  WINDOW_destroy(depth);
  gScreenWidth = savedW, gScreenHeight = savedH, gScreenRect = savedRect;
  gDisplayModeIndex = savedMode;
  if (!drew) return state.SkipWithError("the frames drew no cell");
  state.counters["fps"] = benchmark::Counter(double(kHeadings), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["cells/frame"] = double(cells) / double(frames);
  state.SetLabel(std::to_string(size.w) + "x" + std::to_string(size.h));
}

void BM_SoftwareFrameWithDepth(benchmark::State &state) { RunFrames(state, Kind::kWithDepth); }
BENCHMARK(BM_SoftwareFrameWithDepth)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_SoftwareFramePictureOnly(benchmark::State &state) { RunFrames(state, Kind::kPictureOnly); }
BENCHMARK(BM_SoftwareFramePictureOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_SoftwareScanAlone(benchmark::State &state) { RunFrames(state, Kind::kScanAlone); }
BENCHMARK(BM_SoftwareScanAlone)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer of the same size: one frame cleared per heading.
void BM_SoftwareFrameMemsetPeer(benchmark::State &state) {
  const Size size = kSizes[state.range(0)];
  std::vector<uint16_t> frame(size_t(size.w) * size.h);
  for (auto _ : state)
    for (int k = 0; k < kHeadings; ++k) {
      std::memset(frame.data(), 0x5A, frame.size() * 2);
      benchmark::DoNotOptimize(frame.data());
      benchmark::ClobberMemory();
    }
  state.counters["fps"] = benchmark::Counter(double(kHeadings), benchmark::Counter::kIsIterationInvariantRate);
  state.SetLabel(std::to_string(size.w) + "x" + std::to_string(size.h));
}
BENCHMARK(BM_SoftwareFrameMemsetPeer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
