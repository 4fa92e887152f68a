// GameView::Present, run after every 3-D frame, on three 16-bit page worlds
// of 800 x 600 and 1600 x 1200, beside memcpy of the three whole screens the
// present moves (the background into the spare page, the frame over it, the
// composed page back into the drawing page).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "../support/bench_pages.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "gfx/jw/jw_graphics.h"
#include "hud/game_view.h"
#include "sys/cora/cora_mem.h"

namespace {

using benchsupport::FreePages;
using benchsupport::MakePages;

// Panels that draw nothing: the figure is the view's own page work.
class QuietPanels : public GameViewLink {
 public:
  void SetGolferInset(int32_t) override {}
  void DrawGolferInset(int32_t) override {}
  void ShowHoleInfo(int32_t) override {}
  void DrawHoleInfo(int32_t) override {}
  void SetHudBar(int32_t) override {}
  void DrawHudBar(int32_t) override {}
  void SaveHudBarBackground() override {}
  void EraseShotClock(int32_t) override {}
  void DrawShotClock(int32_t) override {}
  void DrawChatPanel(int32_t) override {}
  void DrawGreenReader() override {}
  void DrawHoleMap(int32_t) override {}
  void MaskHoleMapPage() override {}
  void MarkHoleMapValid() override {}
  void PointHoleMapAtSecondView() override {}
  void TellGreenGrid() override {}
  void RetargetShotAnim(int32_t) override {}
  void FreezeShotAnim() override {}
  void UnfreezeShotAnim() override {}
  void RetargetFlagSprites(int32_t) override {}
  void StartGrassOverlay(JW_GraphicsWorld *, JW_GraphicsWorld *) override {}
  void SetGrassOverlayWriteBack(int32_t) override {}
  void ClearAimTargetDrawn() override {}
  void ClearAimPathRedraw() override {}
  void SwapRendererSavedRects() override {}
};

void BM_GameViewPresent(benchmark::State &state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  if (!MakePages(w, h)) {
    state.SkipWithError("no page worlds");
    return;
  }
  QuietPanels panels;
  SetGameViewLink(&panels);
  GolfPlayer player;
  gCurrentPlayer = &player;
  GameView view;
  for (auto _ : state) {
    benchmark::DoNotOptimize(view.Present());
    JW_ResetDirtyRects();
  }
  view.RestoreSavedPage();
  gCurrentPlayer = nullptr;
  SetGameViewLink(nullptr);
  FreePages();
  state.SetBytesProcessed(int64_t(state.iterations()) * w * h * 2 * 3);
}
BENCHMARK(BM_GameViewPresent)->Args({800, 600})->Args({1600, 1200})->Unit(benchmark::kMicrosecond);

void BM_MemcpyThreeScreens(benchmark::State &state) {
  const size_t bytes = static_cast<size_t>(state.range(0)) * state.range(1) * 2;
  std::vector<uint8_t> a(bytes, 7), b(bytes, 9), c(bytes);
  for (auto _ : state) {
    std::memcpy(c.data(), a.data(), bytes);
    std::memcpy(c.data(), b.data(), bytes);
    std::memcpy(a.data(), c.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes) * 3);
}
BENCHMARK(BM_MemcpyThreeScreens)->Args({800, 600})->Args({1600, 1200})->Unit(benchmark::kMicrosecond);

}  // namespace
