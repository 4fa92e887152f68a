// The headless harness's game of two holes with two players: every later
// harness test runs at least this. The yardstick posts and dispatches the
// same number of window messages through the same queue window with a
// procedure that does nothing: what the queue alone costs.
#include <benchmark/benchmark.h>

#include "game/flow/golf_flow.h"
#include "platform/winmsg.h"
#include "support/golf_harness.h"
#include "sys/appstate.h"

namespace {

void BM_TwoHoleHarnessGame(benchmark::State &state) {
  GolfHarness harness;
  size_t messages = 0;
  for (auto _ : state) {
    HarnessMode *game = harness.NewGame(2, 2);
    game->StartGame();
    harness.Pump();
    messages = harness.trace.size();
  }
  state.counters["golf_messages"] = static_cast<double>(messages);
}
BENCHMARK(BM_TwoHoleHarnessGame);

PlatResult NothingProc(PlatHwnd, uint32_t, PlatWParam, PlatLParam) { return 0; }

void BM_QueueRoundTripSameCount(benchmark::State &state) {
  PLAT_ForceHeadless(true);
  PLAT_ResetWindowsForTest();
  PLAT_RegisterClass("BenchQueue", NothingProc, 0);
  const PlatHwnd window = PLAT_CreateWindow(0, "BenchQueue", "q", WS_POPUP, 0, 0, 1, 1, 0);
  constexpr int kMessages = 32;  // the two-hole game's golf messages
  for (auto _ : state) {
    for (int i = 0; i < kMessages; ++i) {
      PLAT_PostMessage(window, 0x700, static_cast<PlatWParam>(i), 0);
      PlatMsg m{};
      PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE);
      PLAT_DispatchMessage(&m);
    }
  }
  PLAT_ResetWindowsForTest();
}
BENCHMARK(BM_QueueRoundTripSameCount);

}  // namespace
