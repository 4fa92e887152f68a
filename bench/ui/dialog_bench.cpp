// The shaded frames in both modes, in pixels a second, beside memset over
// the same bytes; and one turn of a dialog's modal loop beside one turn of
// the main loop, both running the program's idle step on an 800 x 600
// display.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "app/winmain.h"
#include "support/bench_display.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "ui/dialog.h"
#include "ui/generic_control.h"
#include "ui/screen_manager.h"

namespace {

const JW_Rect kPanel = {50, 50, 750, 550};
constexpr int32_t kBand = 6;
// The panel is 700 x 500 and the band adds 6 pixels on each side, so this is 712 x 512 = 364,544
// pixels. The byte counts below take two bytes a pixel, 729,088 a frame.
constexpr int64_t kPixels = int64_t(700 + 2 * kBand) * (500 + 2 * kBand);

void ShadedFrame(benchmark::State &state, int32_t halving) {
  if (!benchsupport::StartDisplay()) {
    state.SkipWithError("no renderer module");
    return;
  }
  for (auto _ : state) DrawShadedFrame(&kPanel, kBand, halving, &gPageWorlds[gWorkPage], nullptr);
  state.SetItemsProcessed(state.iterations() * kPixels);
  state.SetBytesProcessed(state.iterations() * kPixels * 2);
}
void BM_ShadedFrameNoisy(benchmark::State &state) { ShadedFrame(state, 0); }
void BM_ShadedFrameHalving(benchmark::State &state) { ShadedFrame(state, 1); }

// The peer: memset over the bytes the frame touches.
void BM_MemsetSameBytes(benchmark::State &state) {
  std::vector<uint8_t> bytes(static_cast<size_t>(kPixels) * 2);
  for (auto _ : state) {
    std::memset(bytes.data(), static_cast<int>(state.iterations() & 0xFF), bytes.size());
    // These two make the compiler treat the buffer as read, so it cannot drop the memset as a dead
    // store.
    benchmark::DoNotOptimize(bytes.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
  state.SetBytesProcessed(state.iterations() * kPixels * 2);
}

constexpr int kTurns = 200;

bool StartLoop() {
  if (!benchsupport::StartDisplay()) return false;
  // The window outlives the call: the library may run a benchmark function several times, and
  // later calls reuse the first window.
  if (!gQueueWindow) {
    JW_GetAppFolderSpec(&gFontsSpec);
    JW_AppendFolder(&gFontsSpec, "|DATA|FONTS");
    PLAT_RegisterClass("BenchQueue", MainWndProc, 0);
    gQueueWindow = PLAT_CreateWindow(0, "BenchQueue", "queue", 0, 0, 0, 10, 10, 0);
  }
  SetAppActive();
  return gQueueWindow != 0;
}

ZelDialog *gDialog = nullptr;
int gTurn = 0;

void BM_ModalLoopTurn(benchmark::State &state) {
  if (!StartLoop()) {
    state.SkipWithError("no renderer module");
    return;
  }
  // The lambda captures nothing, so it reaches the dialog and the turn count through globals. Turn
  // 200 still runs its idle frame before it ends the dialog.
  SetModalIdleStep([] {
    IdleFrame();
    if (++gTurn == kTurns) gDialog->EndDialog(0);
    return 0;
  });
  for (auto _ : state) {
    state.PauseTiming();
    gDialog = new ZelDialog(nullptr, nullptr, 100, 100, 0, nullptr, 600, 400);
    // The step tests for equality, so a count left at 200 would go on to 201 and the dialog would
    // never be ended.
    gTurn = 0;
    state.ResumeTiming();
    gDialog->DoModal();
    state.PauseTiming();
    delete gDialog;
    state.ResumeTiming();
  }
  // The step uses gDialog, which is deleted by now, so it must not stay installed.
  SetModalIdleStep(nullptr);
  // One iteration is 200 turns: the reported time covers all of them, the item rate counts single
  // turns.
  state.SetItemsProcessed(state.iterations() * kTurns);
}

void BM_MainLoopTurn(benchmark::State &state) {
  if (!StartLoop()) {
    state.SkipWithError("no renderer module");
    return;
  }
  UiScreen screen;
  gCurrentScreen = &screen;
  for (auto _ : state) {
    gQuitRequested = 0;
    RunMainLoop(kTurns);
  }
  // The screen lives on this stack frame, so the global must let go of it before the return.
  gCurrentScreen = nullptr;
  state.SetItemsProcessed(state.iterations() * kTurns);
}

BENCHMARK(BM_ShadedFrameNoisy);
BENCHMARK(BM_ShadedFrameHalving);
BENCHMARK(BM_MemsetSameBytes);
BENCHMARK(BM_ModalLoopTurn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MainLoopTurn)->Unit(benchmark::kMicrosecond);

}  // namespace
