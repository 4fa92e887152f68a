// A sorted list filled one name at a time (each insert lays the list out
// again), in microseconds per insert at 100, 1,000 and 10,000 names, beside a
// sorted std::vector<std::string> taking the same names; and the time from a
// deferred click's post in a frame to its control's action, on the busy pump
// beside the main loop, both running the program's idle frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/winmain.h"
#include "gfx/font/fnp.h"
#include "support/bench_display.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "ui/busy_pump.h"
#include "ui/controls/tree_list_box.h"
#include "ui/dialog.h"
#include "ui/generic_control.h"
#include "ui/screen_manager.h"

namespace {

using Clock = std::chrono::steady_clock;

// The sample data's folders: the list's art and font come from there.
bool UseSampleData() {
  if (!benchsupport::StartDisplay()) return false;
  static const bool ready = [] {
    benchsupport::UseSampleFolders();
    PLAT_RegisterClass("BenchListQueue", MainWndProc, 0);
    gQueueWindow = PLAT_CreateWindow(0, "BenchListQueue", "queue", 0, 0, 0, 10, 10, 0);
    return gQueueWindow != 0;
  }();
  SetAppActive();
  return ready;
}

// Names in a scattered order, so that each lands somewhere in the middle.
std::vector<std::string> Names(int64_t count) {
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(count));
  uint32_t seed = 12345;
  for (int64_t i = 0; i < count; ++i) {
    seed = seed * 1103515245u + 12345u;
    char name[32];
    std::snprintf(name, sizeof name, "Golfer %08u", seed >> 1);
    names.emplace_back(name);
  }
  return names;
}

// The time per insert (shown as "per_insert=12.3u", in seconds).
void PerInsert(benchmark::State &state) {
  state.counters["per_insert"] = benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ListSortedAdd(benchmark::State &state) {
  if (!UseSampleData()) {
    state.SkipWithError("no renderer module");
    return;
  }
  JW_Handle font = 0;
  if (FnpLoadFont(&font, &gFontsSpec, "aurora10.ffn", 0) != kFnpOk) {
    state.SkipWithError("no \"aurora10.ffn\" in the sample data");
    return;
  }
  const auto names = Names(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto list = std::make_unique<TreeListBox>(100, 100, 10, font, nullptr, kListSorted, 0, 1, kUiKindListBox,
                                              kUiEnabled | kUiShown, kStyleOwnItemText, 0);
    state.ResumeTiming();
    for (const std::string &name : names) list->AddItem(name.c_str(), 0, nullptr);
    benchmark::DoNotOptimize(list->totalRows_);
    state.PauseTiming();
    list.reset();
    state.ResumeTiming();
  }
  PerInsert(state);
  FnpFreeFont(&font);
}

// The peer: the same names kept sorted in a vector of strings.
void BM_VectorSortedInsert(benchmark::State &state) {
  const auto names = Names(state.range(0));
  for (auto _ : state) {
    std::vector<std::string> sorted;
    for (const std::string &name : names) sorted.insert(std::upper_bound(sorted.begin(), sorted.end(), name), name);
    benchmark::DoNotOptimize(sorted.data());
  }
  PerInsert(state);
}

BENCHMARK(BM_ListSortedAdd)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorSortedInsert)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// ---- a deferred click's way to its action ----

std::atomic<int64_t> gPostedAt{0}, gFiredAt{0};
std::atomic<bool> gArmed{false}, gQuitOnFire{false};

int64_t Now() { return Clock::now().time_since_epoch().count(); }

// A control that posts its deferred click from its frame update once armed,
// as a control does when its click sound has ended, and notes when its action
// runs.
class ClickSource : public GenericControl {
 public:
  explicit ClickSource(UiScreen *screen) : GenericControl(screen, 0, 1, 0, kUiEnabled | kUiShown, 0, nullptr) {
    SetRect(10, 10, 50, 30);
    SetAction(Fired);
  }
  int32_t Update() override {
    if (gArmed.exchange(false)) {
      gPostedAt = Now();
      PLAT_PostMessage(gQueueWindow, kDeferredClickMessage, kDeferredClickId, ClickHandle());
    }
    return GenericControl::Update();
  }

 private:
  static int32_t Fired(GenericControl *) {
    gFiredAt = Now();
    if (gQuitOnFire.load()) PLAT_PostQuitMessage(0);
    return 0;
  }
};

struct ClickScreen {
  ClickScreen() {
    screen.AddControl(new ClickSource(&screen));
    gCurrentScreen = &screen;
    gArmed = false;
  }
  ~ClickScreen() {
    gCurrentScreen = nullptr;
    DropQueuedClicks();
  }
  UiScreen screen;
};

void Arm() {
  gFiredAt = 0;
  gArmed = true;
}

void SetLatency(benchmark::State &state) {
  state.SetIterationTime(std::chrono::duration<double>(Clock::duration(gFiredAt.load() - gPostedAt.load())).count());
}

// The main loop on this thread: the click is posted in one idle frame and
// fires when the loop next looks at the queue.
void BM_ClickLatencyMainLoop(benchmark::State &state) {
  if (!UseSampleData()) {
    state.SkipWithError("no renderer module");
    return;
  }
  ClickScreen clicks;
  gQuitOnFire = true;
  for (auto _ : state) {
    Arm();
    RunMainLoop(0);
    SetLatency(state);
  }
  gQuitOnFire = false;
}

// The busy pump running the idle frames while this thread is held in long
// work: the pump posts the click in one frame and takes it in its next turn.
void BM_ClickLatencyBusyPump(benchmark::State &state) {
  if (!UseSampleData()) {
    state.SkipWithError("no renderer module");
    return;
  }
  ClickScreen clicks;
  BusyPumpHooks hooks;
  hooks.idleFrame = IdleFrame;
  SetBusyPumpHooks(hooks);
  StartBusyPump();
  for (auto _ : state) {
    Arm();
    while (gFiredAt.load() == 0) std::this_thread::yield();
    SetLatency(state);
  }
  StopBusyPump();
  SetBusyPumpHooks(BusyPumpHooks{});
}

BENCHMARK(BM_ClickLatencyMainLoop)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClickLatencyBusyPump)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
