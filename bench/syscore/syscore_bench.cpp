// Pool allocation against the C heap at several fill levels, the jitter of
// the 1000 Hz tick, idle and with the other cores busy, and debugprint calls
// per second beside plain formatting and printing.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "sys/cora/cora_mem.h"
#include "sys/cora/cora_print.h"
#include "sys/cora/cora_timer.h"

namespace {

constexpr uint32_t kPoolBytes = 16u << 20;
constexpr uint32_t kSlot = 12;

// Sizes like the library's own blocks: mostly small, some large.
int32_t RandomSize(std::mt19937 &rng) {
  const uint32_t r = rng() % 100;
  if (r < 70) return static_cast<int32_t>(16 + rng() % 240);
  if (r < 95) return static_cast<int32_t>(256 + rng() % 3840);
  return static_cast<int32_t>(4096 + rng() % 61440);
}

struct PoolAlloc {
  std::vector<uint64_t> region = std::vector<uint64_t>(kPoolBytes / 8);
  PoolAlloc() { MEM_createpool(kSlot, "BENCH", region.data(), kPoolBytes, 8, 64, 0, 0, 0, 0, 1, nullptr); }
  ~PoolAlloc() { MEM_deletepool(kSlot); }
  void *Alloc(int32_t size) { return MEM_alloc(nullptr, size, kSlot); }
  void Free(void *p) { MEM_free(p); }
};

struct HeapAlloc {
  void *Alloc(int32_t size) { return std::malloc(static_cast<size_t>(size)); }
  void Free(void *p) { std::free(p); }
};

// Fills to the given percentage of the pool's size, then measures one free
// and one allocation of a random live block per iteration.
template <typename A>
void BM_AllocFree(benchmark::State &state) {
  A a;
  std::mt19937 rng(42);
  const uint64_t target = static_cast<uint64_t>(kPoolBytes) * static_cast<uint64_t>(state.range(0)) / 100;
  std::vector<std::pair<void *, int32_t>> live;
  uint64_t used = 0;
  while (used < target) {
    const int32_t size = RandomSize(rng);
    void *p = a.Alloc(size);
    if (!p) break;
    live.emplace_back(p, size);
    used += static_cast<uint64_t>(size) + 16;
  }
  int64_t failed = 0;
  for (auto _ : state) {
    const size_t i = rng() % live.size();
    a.Free(live[i].first);
    const int32_t size = RandomSize(rng);
    void *p = a.Alloc(size);
    if (!p) {
      ++failed;
      p = a.Alloc(live[i].second);  // the freed room always fits its old size
    } else {
      live[i].second = size;
    }
    live[i].first = p;
    benchmark::DoNotOptimize(p);
  }
  state.SetItemsProcessed(state.iterations() * 2);
  state.counters["blocks"] = static_cast<double>(live.size());
  state.counters["refused"] = static_cast<double>(failed);
  for (auto &[p, s] : live) a.Free(p);
}
BENCHMARK_TEMPLATE(BM_AllocFree, PoolAlloc)->Arg(50)->Arg(70)->Arg(90);
BENCHMARK_TEMPLATE(BM_AllocFree, HeapAlloc)->Arg(50)->Arg(70)->Arg(90);

// ---- debugprint ------------------------------------------------------------------

// Standard output goes to /dev/null while a printing benchmark runs.
struct QuietStdout {
  int saved;
  QuietStdout() {
    std::fflush(stdout);
    saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
  }
  ~QuietStdout() {
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
  }
};

// A message on a switched-off channel, beside the formatting it skips.
void BM_DebugprintOff(benchmark::State &state) {
  PRINT_init();
  PRINT_setchannel(PRINT_GRAPHICS, 0);
  int i = 0;
  for (auto _ : state) debugprint(PRINT_GRAPHICS, "frame %d at %f\n", ++i, 1.5);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DebugprintOff);

void BM_SnprintfPeer(benchmark::State &state) {
  char text[PRINT_BUFFERSIZE];
  int i = 0;
  for (auto _ : state) {
    std::snprintf(text, sizeof text, "frame %d at %f\n", ++i, 1.5);
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SnprintfPeer);

// A message on the console, beside printf and fflush of the same text.
void BM_DebugprintConsole(benchmark::State &state) {
  PRINT_init();
  PRINT_setdevice(PRINT_CONSOLE, 1);
  QuietStdout quiet;
  int i = 0;
  for (auto _ : state) debugprint(PRINT_ALERT, "frame %d at %f\n", ++i, 1.5);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DebugprintConsole);

void BM_PrintfFlushPeer(benchmark::State &state) {
  QuietStdout quiet;
  int i = 0;
  for (auto _ : state) {
    std::printf("frame %d at %f\n", ++i, 1.5);
    std::fflush(stdout);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrintfFlushPeer);

// ---- tick jitter -------------------------------------------------------------

std::vector<int64_t> gStamps;
std::atomic<size_t> gStampCount{0};

void Stamp() {
  const size_t i = gStampCount.load(std::memory_order_relaxed);
  if (i < gStamps.size()) {
    gStamps[i] = std::chrono::duration_cast<std::chrono::nanoseconds>(
                     std::chrono::steady_clock::now().time_since_epoch())
                     .count();
    gStampCount.store(i + 1, std::memory_order_relaxed);
  }
}

// Ten seconds of ticks; the intervals between tick-function calls are
// binned. Argument 1 keeps every other core busy meanwhile.
void BM_TickJitter(benchmark::State &state) {
  const bool busy = state.range(0) != 0;
  for (auto _ : state) {
    gStamps.assign(12000, 0);
    gStampCount = 0;
    std::atomic<bool> stop{false};
    std::vector<std::thread> spinners;
    if (busy) {
      const unsigned n = std::max(1u, std::thread::hardware_concurrency()) - 1;
      for (unsigned i = 0; i < std::max(1u, n); ++i)
        spinners.emplace_back([&] {
          volatile uint64_t x = 0;
          while (!stop.load(std::memory_order_relaxed)) x = x + 1;
        });
    }
    TIMER_init(1000);
    TIMER_addtick(Stamp);
    std::this_thread::sleep_for(std::chrono::seconds(10));
    TIMER_removetick(Stamp);
    const uint32_t late = TIMER_latecount.load();
    TIMER_stop();
    stop = true;
    for (auto &t : spinners) t.join();

    const size_t n = gStampCount.load();
    std::vector<double> gaps;
    for (size_t i = 1; i < n; ++i) gaps.push_back((gStamps[i] - gStamps[i - 1]) / 1e6);
    std::sort(gaps.begin(), gaps.end());
    auto count = [&](double lo, double hi) {
      return static_cast<double>(std::count_if(gaps.begin(), gaps.end(), [&](double g) { return g >= lo && g < hi; }));
    };
    state.counters["ticks_per_s"] = static_cast<double>(n) / 10.0;
    state.counters["p50_ms"] = gaps.empty() ? 0 : gaps[gaps.size() / 2];
    state.counters["p99_ms"] = gaps.empty() ? 0 : gaps[gaps.size() * 99 / 100];
    state.counters["max_ms"] = gaps.empty() ? 0 : gaps.back();
    state.counters["h_lt0.5"] = count(0, 0.5);
    state.counters["h_0.5_0.9"] = count(0.5, 0.9);
    state.counters["h_0.9_1.1"] = count(0.9, 1.1);
    state.counters["h_1.1_2"] = count(1.1, 2.0);
    state.counters["h_2_5"] = count(2.0, 5.0);
    state.counters["h_ge5"] = count(5.0, 1e9);
    state.counters["late_resets"] = late;
  }
}
BENCHMARK(BM_TickJitter)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
