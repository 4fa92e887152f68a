/*
 * Times a lock and unlock pair on one memory handle, and the delivery of posted window messages to
 * the current game. The message benchmark installs a counting game and drains the queue through
 * the window procedure. Both begin by resetting the layer they use.
 */
#include <benchmark/benchmark.h>

#include "app/winmain.h"
#include "game/flow/current_game.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "sys/appstate.h"
#include "sys/jw/jw_mem.h"

namespace {

void BM_HandleLockUnlock(benchmark::State &state) {
  JW_MemResetForTest();
  JW_Handle h = JW_MemNewHandle(1024, 0);
  for (auto _ : state) {
    void *p = JW_MemLockHandle(h);
    benchmark::DoNotOptimize(p);
    JW_MemUnlockHandle(h);
  }
  JW_MemDisposeHandle(h);
}
BENCHMARK(BM_HandleLockUnlock);

struct CountingGame : GameModeBase {
  uint64_t count = 0;
  void HandleGolfMessage(uint32_t, intptr_t) override { ++count; }
};

// Golf messages through PostMessage -> PeekMessage -> MainWndProc, in
// batches of 64 posted before they are taken.
void BM_PostedMessageDispatch(benchmark::State &state) {
  PLAT_ForceHeadless(true);
  PLAT_ResetWindowsForTest();
  PLAT_RegisterClass("QWindow", MainWndProc, 0);
  gQueueWindow = PLAT_CreateWindow(WS_EX_TOOLWINDOW, "QWindow", "bench", WS_POPUP, 0, 0, 10, 10, 0);
  auto *game = new CountingGame;
  gCurrentGame = game;
  PlatMsg m;
  for (auto _ : state) {
    for (int i = 0; i < 64; ++i) PLAT_PostMessage(gQueueWindow, 0x700, 1, i);
    while (PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE)) PLAT_DispatchMessage(&m);
  }
  // The total is what the game received, not what was posted, so a message lost on the way would
  // lower the rate.
  state.SetItemsProcessed(static_cast<int64_t>(game->count));
  state.counters["messages/s"] =
      benchmark::Counter(static_cast<double>(game->count), benchmark::Counter::kIsRate);
  // Cleared before the delete, so the window reset below cannot reach a freed game through it.
  gCurrentGame = nullptr;
  delete game;
  PLAT_ResetWindowsForTest();
}
BENCHMARK(BM_PostedMessageDispatch);

}  // namespace
