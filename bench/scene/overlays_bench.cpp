// The overlays over an 800 x 600 picture of a level green: ms per aim-path
// preview at its longest (a roll still turning after 1,291 steps: every
// step simulated and 1,290 segments drawn) and per grid overlay of each
// square mode and the web, beside memcpy of one frame's 960,000 bytes (a
// frame at 60 Hz has 16.7 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "course/physics/ball_state.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "gfx/cora/window.h"
#include "gfx/jw/jw_graphics.h"
#include "gfx/shapes/brush.h"
#include "platform/platform.h"
#include "scene/anims/ball_anim.h"
#include "scene/overlays/aim_path.h"
#include "scene/overlays/terrain_grid.h"
#include "scene/view.h"
#include "sys/appstate.h"
#include "sys/cora/cora_mem.h"
#include "ui/game_text.h"

namespace {

constexpr int kW = 800, kH = 600;
constexpr int32_t kCols = 200, kRows = 400;
constexpr size_t kFrameBytes = size_t(kW) * kH * 2;

class PinGame : public GameModeBase {
 public:
  Vec3 *GetPinPosition(Vec3 *out) override {
    *out = {0.0f, -80.0f, 0.0f};
    return out;
  }
};

// A roll that never settles and turns on every step by more than the
// preview needs to begin a segment, so that every step records one.
void Circling(BallState &ball) {
  if (Vec3Length(ball.velocity) == 0.0f) ball.velocity = {2.0f, 0.0f, 0.0f};
  const float c = std::cos(0.02f), s = std::sin(0.02f);
  const Vec3 v = ball.velocity;
  ball.velocity = {v.x * c - v.y * s, v.x * s + v.y * c, 0.0f};
  ball.position = Vec3Add(ball.position, Vec3Scale(ball.velocity, 0.025f));
  ball.moving = 1;
}

struct Green {
  bool ok = false;
  std::vector<float> heights;
  std::vector<TerrainCell> cells;
  PinGame game;
  GolfPlayer player;
  JW_GraphicsWorld page{};
  Green() {
    if (!MEM_pools[0]) MEM_initdefault();
    gScreenWidth = kW, gScreenHeight = kH, gScreenRect = {0, 0, kW, kH};
    gScreenUpdatesEnabled = 0;
    gHardware3DMode = 0;
    SetTerrainGeometry(kCols, kRows);
    heights.resize(size_t(kCols) * kRows);
    for (int32_t r = 0; r < kRows; ++r)
      for (int32_t c = 0; c < kCols; ++c) heights[size_t(r) * kCols + c] = 0.02f * float(r) + 0.01f * float(c % 17);
    cells.assign(size_t(kCols) * kRows, TerrainCell{0, kSurfGreen, 0});
    gTerrain.heights = heights.data();
    gTerrain.heightsAreFloat = true;
    gTerrain.cells = cells.data();
    page.window = WINDOW_make(kW, kH, 16, 0);
    page.depthWindow = WINDOW_make(kW, kH, 16, 0);
    if (!page.window || !page.depthWindow) return;
    gPageWorlds[gWorkPage] = page;
    BrushInitScratch();
    if (!gScratchShape8) return;
    gCurrentGame = &game;
    SetCurrentPlayer(&player);
    player.record.position = player.record.ballAnim.ball.position = {0.0f, -100.0f, 0.0f};
    player.record.club = kPutterClub;
    player.record.flags |= kGolferSelected | kGolferPuttingArrow;
    gShotAimPoint = {0.0f, -80.0f, 0.0f};
    ViewProjection &v = gMainView;
    v.SetViewport(gScreenRect, nullptr, 0, 0);
    v.SetHeading(32768);
    v.focusX = 0.0f, v.focusY = -100.0f, v.baseHeight = 0.0f;
    v.UpdateTransform();
    gAimPathStep = Circling;
    // The box a never-settling roll asks is answered at once, once.
    PLAT_SetMessageBoxHook([](const char *, const char *, uint32_t) { return PLAT_IDOK; });
    ok = gAimPathPreview.AllocBuffer();
  }
  void Clear() {
    for (WINDOW *w : {page.window, page.depthWindow})
      for (int y = 0; y < kH; ++y) {
        auto *row = reinterpret_cast<uint16_t *>(w->pixels + size_t(y) * size_t(w->pitch));
        for (int x = 0; x < kW; ++x) row[x] = w == page.window ? uint16_t(0x4C26 + (x & 7)) : uint16_t(0xC000 - y);
      }
  }
};
Green &TheGreen() {
  static Green g;
  return g;
}

void BM_AimPathPreview(benchmark::State &state) {
  Green &g = TheGreen();
  if (!g.ok) {
    state.SkipWithError("no green, pages or scratch image");
    return;
  }
  g.Clear();
  for (auto _ : state) {
    gAimPathPreview.updatePending = 1;
    gAimPathPreview.Draw(0);
    benchmark::ClobberMemory();
  }
  if (gAimPathCount != kAimPathRecords) state.SkipWithError("the roll did not run its 1,291 steps");
  state.counters["segments"] = double(gAimPathCount);
}
BENCHMARK(BM_AimPathPreview)->Unit(benchmark::kMillisecond);

void BM_GridOverlay(benchmark::State &state) {
  Green &g = TheGreen();
  if (!g.ok) {
    state.SkipWithError("no green, pages or scratch image");
    return;
  }
  const auto mode = static_cast<int32_t>(state.range(0));
  // The grid alone: the preview's flag is off.
  g.player.record.flags &= ~kGolferPuttingArrow;
  g.Clear();
  for (auto _ : state) {
    TerrainGridOverlay(&gMainView, &g.page, &g.page, mode, 0, gScreenRect, nullptr, 0);
    benchmark::ClobberMemory();
  }
  g.player.record.flags |= kGolferPuttingArrow;
}
BENCHMARK(BM_GridOverlay)->DenseRange(1, 5)->Unit(benchmark::kMillisecond);

// The peer: one frame's bytes copied.
void BM_OverlayFrameMemcpyPeer(benchmark::State &state) {
  std::vector<uint8_t> a(kFrameBytes, 1), b(kFrameBytes, 2);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), kFrameBytes);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_OverlayFrameMemcpyPeer)->Unit(benchmark::kMillisecond);

}  // namespace
