#include "sys/cora/cora_synctask.h"

#include <thread>

#include "sys/cora/cora_error.h"
#include "sys/cora/cora_timer.h"

std::atomic<int32_t> SYNCTASK_depth{0};

namespace {

// Several threads read and write the table without a lock; every word is an
// atomic so they see whole values.
struct Slot {
  std::atomic<SYNCTASK_fn> function{nullptr};
  std::atomic<uint32_t> interval{0};
  std::atomic<uint32_t> nextdue{0};
  std::atomic<uint32_t> busy{0};
};

Slot gSlots[SYNCTASK_SLOTS];
std::atomic<uint32_t> gLastRun{0};

}  // namespace

void SYNCTASK_add(SYNCTASK_fn function, uint32_t interval, uint32_t firstdelay) {
  const int32_t depth = SYNCTASK_depth.fetch_add(1);
  // Nested or concurrent adds pass over as many empty slots as there are adds
  // ahead of them, so they do not land in the same one.
  int chosen = -1;
  int passed = 0;
  for (int i = 0; i < SYNCTASK_SLOTS; ++i) {
    SYNCTASK_fn f = gSlots[i].function.load();
    if (f == function) {
      chosen = i;
    } else if (chosen < 0 && f == nullptr) {
      if (passed >= depth)
        chosen = i;
      else
        ++passed;
    }
  }
  if (chosen < 0) {
    ERROR_REPORT("SYNCTASK_add - LIST FULL\n");
  } else {
    Slot &s = gSlots[chosen];
    s.function.store(function);
    s.interval.store(interval);
    s.nextdue.store(TIMER_gettaskticks() + firstdelay);
    s.busy.store(0);
  }
  SYNCTASK_depth.fetch_sub(1);
}

void SYNCTASK_remove(SYNCTASK_fn function) {
  for (Slot &s : gSlots) {
    if (s.function.load() == function) {
      s.function.store(nullptr);
      return;
    }
  }
}

uint32_t SYNCTASK_run(uint32_t argument) {
  uint32_t tick = TIMER_gettaskticks();
  uint32_t last = gLastRun.load();
  // Once per task tick: of two callers in the same tick only one runs them.
  if (tick == last || !gLastRun.compare_exchange_strong(last, tick)) return 0;
  uint32_t result = 0;
  for (Slot &s : gSlots) {
    SYNCTASK_fn f = s.function.load();
    if (!f) continue;
    const uint32_t due = s.nextdue.load();
    if (static_cast<int32_t>(tick - due) < 0) continue;
    if (s.busy.exchange(1) != 0) continue;  // running on another thread
    result |= f(argument, static_cast<int32_t>(tick - due));
    s.nextdue.store(tick + s.interval.load());
    s.busy.store(0);
  }
  return result;
}

uint32_t SYNCTASK_runfor(uint32_t ticks) {
  const uint32_t start = TIMER_get();
  uint32_t result = 0;
  while (TIMER_get() - start < ticks) {
    result = SYNCTASK_run(0);
    if (result) break;
    std::this_thread::yield();
  }
  return result;
}

void SYNCTASK_clear() {
  for (Slot &s : gSlots) {
    s.function.store(nullptr);
    s.busy.store(0);
  }
  gLastRun.store(TIMER_gettaskticks());
}
