#include "sys/cora/cora_timer.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/platform.h"
#include "sys/cora/cora_error.h"
#include "sys/cora/cora_synctask.h"
#include "sys/cora/cora_thread.h"

std::atomic<uint32_t> TIMER_rate{0};
std::atomic<uint32_t> TIMER_running{0};
std::atomic<uint32_t> TIMER_step{0};
std::atomic<uint32_t> TIMER_fraction{0};
std::atomic<uint32_t> TIMER_nextdue{0};
std::atomic<uint32_t> TIMER_holdcount{0};
std::atomic<uint32_t> TIMER_latecount{0};
std::atomic<uint32_t> TIMER_ticks{0};
std::atomic<uint32_t> TIMER_taskticks{0};
std::atomic<uint32_t> TIMER_slowticks{0};

namespace {

std::atomic<uint32_t> gPeriod{0};
std::atomic<uint32_t> gEventId{0};
std::atomic<uint32_t> gSlowAccumulator{0};
std::atomic<uint32_t> gElapsedMark{0};
std::atomic<uint32_t> gDeadline{0};
std::atomic<TIMER_tickfn> gTickTable[TIMER_TICKSLOTS];
std::mutex gTickTableLock;  // writers only; the timer thread just reads

// The timer thread's wake event. The callback sets it from the driver's
// thread while the timer thread may be closing it, so both go through a lock.
std::mutex gThreadEventLock;
EVENT gThreadEvent = nullptr;
THREADREC gTimerThread{};
bool gTimerThreadMade = false;
bool gStopRegistered = false;

// ---- the system driver: a thread sleeping to absolute monotonic deadlines --

struct SystemDriver {
  std::mutex m;
  std::condition_variable cv;
  bool armed = false;
  uint32_t id = 0;
  uint32_t nextId = 1;
  std::chrono::steady_clock::time_point when;
  bool started = false;
};

SystemDriver &Sys() {
  static auto *driver = new SystemDriver;
  return *driver;
}

void SystemDriverThread() {
  SystemDriver &d = Sys();
  std::unique_lock<std::mutex> lock(d.m);
  for (;;) {
    if (!d.armed) {
      d.cv.wait(lock);
      continue;
    }
    const auto when = d.when;
    if (d.cv.wait_until(lock, when) != std::cv_status::timeout) continue;
    if (!d.armed || std::chrono::steady_clock::now() < d.when) continue;
    d.armed = false;
    lock.unlock();
    TIMER_callback();
    lock.lock();
  }
}

uint32_t SystemArm(uint32_t delay, uint32_t due) {
  SystemDriver &d = Sys();
  std::lock_guard<std::mutex> lock(d.m);
  if (!d.started) {
    std::thread(SystemDriverThread).detach();
    d.started = true;
  }
  // The due tick sits on a whole-millisecond edge of the same clock the tick
  // count reads, so sleeping to that edge keeps the average rate exact; a late
  // timer waits the callback's delay from the next edge instead.
  const auto now = std::chrono::steady_clock::now();
  const auto edge = std::chrono::floor<std::chrono::milliseconds>(now);
  const uint32_t nowTick = static_cast<uint32_t>(edge.time_since_epoch().count());
  int32_t ahead = static_cast<int32_t>(due - nowTick);
  if (ahead < 1) ahead = static_cast<int32_t>(delay);
  d.when = edge + std::chrono::milliseconds(ahead);
  d.armed = true;
  d.id = d.nextId++;
  if (d.nextId == 0) d.nextId = 1;
  d.cv.notify_all();
  return d.id;
}

void SystemCancel(uint32_t id) {
  SystemDriver &d = Sys();
  std::lock_guard<std::mutex> lock(d.m);
  if (d.id == id) d.armed = false;
  d.cv.notify_all();
}

const TIMER_driver kSystemDriver = {SystemArm, SystemCancel};
std::atomic<const TIMER_driver *> gDriver{&kSystemDriver};

// Ticks nobody listens to are not slept through one by one: while the
// system's own timer runs and no tick function is registered, the timer
// wakes about once a second and the counters are brought up to the clock
// whenever they are read.
constexpr uint32_t kQuietWakeMs = 1000;
std::mutex gCountLock;

bool AnyTickFunction() {
  for (const auto &slot : gTickTable)
    if (slot.load()) return true;
  return false;
}

bool Quiet() { return gDriver.load() == &kSystemDriver && !AnyTickFunction() && !LOWTIMER_running(); }

// A quiet timer that has a listener again ticks from the next tick on.
void TickAgain() {
  if (TIMER_running.load() == 0 || gDriver.load() != &kSystemDriver) return;
  const int32_t ahead = static_cast<int32_t>(TIMER_nextdue.load() - PLAT_GetTickCount());
  gEventId.store(gDriver.load()->arm(ahead > 1 ? static_cast<uint32_t>(ahead - 1) : 1, TIMER_nextdue.load()));
}

// Counts every tick whose due time has come (held ticks are dropped, as a
// held timer never wakes for them), stepping the due time as the callback
// does; more than a second behind, the count starts afresh from now.
void CatchUp() {
  if (TIMER_running.load() == 0 || !Quiet()) return;
  std::lock_guard<std::mutex> lock(gCountLock);
  const uint32_t now = PLAT_GetTickCount();
  if (static_cast<int32_t>(now - TIMER_nextdue.load()) > 1000) {
    TIMER_nextdue.store(now);
    TIMER_latecount.fetch_add(1);
  }
  while (static_cast<int32_t>(now - TIMER_nextdue.load()) >= 0) {
    if (TIMER_holdcount.load() == 0) {
      TIMER_ticks.fetch_add(1);
      TIMER_taskticks.fetch_add(1);
    }
    const uint32_t acc = TIMER_step.load() + TIMER_fraction.load();
    TIMER_nextdue.fetch_add(acc >> 16);
    TIMER_fraction.store(acc & 0xFFFF);
  }
}

void TimerThread() {
  EVENT ev = EVENT_create();
  {
    std::lock_guard<std::mutex> lock(gThreadEventLock);
    gThreadEvent = ev;
  }
  // Published before looking at the running flag, so a stop either sees the
  // event and sets it or is seen here. The clock is first read after the
  // first wake, so the first tick is counted without touching the clock.
  if (TIMER_running.load() != 0) EVENT_wait(ev);
  uint32_t last = PLAT_GetTickCount();
  while (TIMER_running.load() != 0) {
    if (Quiet()) {
      CatchUp();
    } else {
      TIMER_ticks.fetch_add(1);
      TIMER_taskticks.fetch_add(1);
    }
    const uint32_t now = PLAT_GetTickCount();
    uint32_t acc = gSlowAccumulator.load() + (now - last) * 1193u;
    last = now;
    TIMER_slowticks.fetch_add(acc >> 16);
    gSlowAccumulator.store(acc & 0xFFFF);
    for (auto &slot : gTickTable) {
      TIMER_tickfn f = slot.load();
      if (f) f();
    }
    EVENT_wait(ev);
  }
  {
    std::lock_guard<std::mutex> lock(gThreadEventLock);
    gThreadEvent = nullptr;
  }
  EVENT_close(ev);
  TIMER_rate.store(0);
}

void StopAtExit() { TIMER_stop(); }

// ---- the secondary timer ---------------------------------------------------

CRITSECT *gLowLock = nullptr;
std::atomic<bool> gLowStop{false};
std::mutex gLowEventLock;
EVENT gLowEvent = nullptr;
THREADREC gLowThread{};
TIMER_tickfn gLowSlots[TIMER_TICKSLOTS] = {};
bool gLowStopRegistered = false;
bool gLowDeleteOnExit = false;  // LOWTIMER_stop ran on the secondary thread itself

void LowThread() {
  EVENT ev = EVENT_create();
  {
    std::lock_guard<std::mutex> lock(gLowEventLock);
    gLowEvent = ev;
  }
  CRITSECT *cs = gLowLock;
  while (!gLowStop.load()) {
    EVENT_wait(ev);
    if (gLowStop.load()) break;
    CRIT_enter(cs);
    for (TIMER_tickfn f : gLowSlots) {
      if (!f) break;
      f();
      if (gLowStop.load()) break;
    }
    CRIT_leave(cs);
  }
  {
    std::lock_guard<std::mutex> lock(gLowEventLock);
    gLowEvent = nullptr;
  }
  EVENT_close(ev);
  if (gLowDeleteOnExit) {
    gLowDeleteOnExit = false;
    CRIT_delete(cs);
  }
}

}  // namespace

// ---- start and stop --------------------------------------------------------

int32_t TIMER_init(uint32_t frequency) {
  TIMER_stop();
  if (frequency == 0) frequency = 100;
  if (frequency < 1 || frequency > 10000) {
    ERROR_REPORT("TIMER_init - BAD TIMER FREQUENCY SPECIFIED %d\n", static_cast<int>(frequency));
    frequency = 100;
  }
  TIMER_fraction.store(0);
  TIMER_step.store(65536000u / frequency);
  TIMER_ticks.store(0);
  TIMER_slowticks.store(0);
  gSlowAccumulator.store(0);

  // The driver is always there: no "timer not found" case.
  gPeriod.store(1);
  if (TIMER_step.load() < 0x10000) {
    ERROR_REPORT("TIMER_init - MULTIMEDIA TIMER CANNOT SUPPORT THIS FREQUENCY.\n");
    TIMER_rate.store(0);
    TIMER_running.store(0);
  }
  // The thread waits for its first wake; mark the timer running first so it
  // does not take itself for stopped.
  TIMER_running.store(frequency);
  gTimerThreadMade = THREAD_create(TimerThread, 0, 2, 0, &gTimerThread) != 0;
  if (!gTimerThreadMade) {
    TIMER_running.store(0);
    ERROR_REPORT("TIMER_init - FAILED TO CREATE TIMER THREAD.\n");
    TIMER_rate.store(0);
  }
  if (!gStopRegistered) {
    gStopRegistered = true;
    std::atexit(StopAtExit);
  }
  TIMER_rate.store(frequency);
  TIMER_running.store(frequency);

  if (gEventId.load() == 0) {
    // Arms the first one-shot without waking the thread.
    const uint32_t hold = TIMER_holdcount.exchange(1);
    TIMER_nextdue.store(PLAT_GetTickCount());
    TIMER_callback();
    TIMER_holdcount.store(hold);
  }

  const uint32_t first = TIMER_get();
  const uint32_t start = PLAT_GetTickCount();
  while (TIMER_get() == first && PLAT_GetTickCount() - start < 5 * TIMER_rate.load()) PLAT_Sleep(1);
  if (TIMER_get() == first) TIMER_stop();
  if (TIMER_rate.load() == 0)
    ERROR_REPORT("TIMER_init - FAILED TO INITIALIZE WINDOWS MULTIMEDIA TIMER, TRY RE-RUNNING.\n");
  return static_cast<int32_t>(TIMER_rate.load());
}

void TIMER_stop() {
  if (TIMER_running.load() != 0 || gTimerThreadMade) {
    TIMER_rate.store(0);
    TIMER_running.store(0);
    if (const uint32_t id = gEventId.load()) gDriver.load()->cancel(id);
    {
      std::lock_guard<std::mutex> lock(gThreadEventLock);
      if (gThreadEvent) EVENT_set(gThreadEvent);
    }
    // Waits for the thread to close its event and end (not from the thread
    // itself, should a tick function stop the timer).
    if (gTimerThreadMade && !THREAD_iscurrent(&gTimerThread)) {
      while (!THREAD_isdone(&gTimerThread)) {
        {
          std::lock_guard<std::mutex> lock(gThreadEventLock);
          if (gThreadEvent) EVENT_set(gThreadEvent);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      gTimerThreadMade = false;
    }
  }
  TIMER_fraction.store(0);
  TIMER_holdcount.store(0);
  gPeriod.store(0);
  gEventId.store(0);
}

uint32_t TIMER_hold() { return TIMER_holdcount.fetch_add(1) + 1; }

uint32_t TIMER_release() {
  uint32_t h = TIMER_holdcount.load();
  while (h != 0 && !TIMER_holdcount.compare_exchange_weak(h, h - 1)) {
  }
  return h == 0 ? 0 : h - 1;
}

// ---- reading time ----------------------------------------------------------

uint32_t TIMER_get() {
  CatchUp();
  return TIMER_ticks.load();
}

uint32_t TIMER_gettaskticks() {
  CatchUp();
  return TIMER_taskticks.load();
}

uint32_t TIMER_elapsed() {
  const uint32_t now = TIMER_get();
  return now - gElapsedMark.exchange(now);
}

void TIMER_reset() {
  TIMER_ticks.store(0);
  gElapsedMark.store(0);
  gDeadline.store(0);
}

void TIMER_setdeadline(uint32_t ticks) { gDeadline.store(TIMER_get() + ticks); }

bool TIMER_deadlinepassed() {
  return static_cast<int32_t>(TIMER_get() - gDeadline.load()) >= 0;
}

void TIMER_waitdeadline() {
  while (!TIMER_deadlinepassed()) {
    SYNCTASK_run(0);
    std::this_thread::yield();
  }
}

void TIMER_delay(uint32_t ticks) {
  const uint32_t start = TIMER_get();
  while (static_cast<int32_t>(TIMER_get() - start) < static_cast<int32_t>(ticks)) {
    SYNCTASK_run(0);
    std::this_thread::yield();
  }
}

// ---- tick functions --------------------------------------------------------

void TIMER_addtick(TIMER_tickfn function) {
  if (!function) return;
  std::lock_guard<std::mutex> lock(gTickTableLock);
  for (auto &slot : gTickTable)
    if (slot.load() == function) return;
  for (auto &slot : gTickTable) {
    if (slot.load() == nullptr) {
      CatchUp();
      slot.store(function);
      TickAgain();
      return;
    }
  }
}

void TIMER_removetick(TIMER_tickfn function) {
  std::lock_guard<std::mutex> lock(gTickTableLock);
  for (auto &slot : gTickTable)
    if (slot.load() == function) slot.store(nullptr);
}

// ---- the one-shot timer ----------------------------------------------------

void TIMER_callback() {
  if (TIMER_running.load() != 0 && Quiet()) {
    CatchUp();
    const uint32_t id = gDriver.load()->arm(kQuietWakeMs, PLAT_GetTickCount() + kQuietWakeMs);
    gEventId.store(id);
    if (id == 0) {
      TIMER_rate.store(0);
      TIMER_running.store(0);
      gPeriod.store(0);
    }
    {
      std::lock_guard<std::mutex> lock(gThreadEventLock);
      if (gThreadEvent && TIMER_holdcount.load() == 0) EVENT_set(gThreadEvent);
    }
    return;
  }
  const uint32_t acc = TIMER_step.load() + TIMER_fraction.load();
  TIMER_nextdue.fetch_add(acc >> 16);
  TIMER_fraction.store(acc & 0xFFFF);

  if (TIMER_running.load() != 0) {
    const uint32_t now = PLAT_GetTickCount();
    int32_t delay = static_cast<int32_t>(TIMER_nextdue.load() - now - 1);
    if (delay < 1) {
      // More than a second behind: start afresh rather than race to catch up.
      if (delay < -1000) {
        TIMER_nextdue.store(now + 1);
        TIMER_latecount.fetch_add(1);
      }
      delay = 1;
    }
    const uint32_t id = gDriver.load()->arm(static_cast<uint32_t>(delay), TIMER_nextdue.load());
    gEventId.store(id);
    if (id == 0) {
      TIMER_rate.store(0);
      TIMER_running.store(0);
      gPeriod.store(0);
    }
  }
  {
    std::lock_guard<std::mutex> lock(gThreadEventLock);
    if (gThreadEvent && TIMER_holdcount.load() == 0) EVENT_set(gThreadEvent);
  }
  LOWTIMER_wake();
}

void TIMER_setdriver(const TIMER_driver *driver) {
  gDriver.store(driver ? driver : &kSystemDriver);
}

// ---- the secondary timer ---------------------------------------------------

void wininittimer() {
  if (!gLowStopRegistered) {
    gLowStopRegistered = true;
    std::atexit(LOWTIMER_stop);
  }
  gLowLock = CRIT_create();
  gLowStop.store(false);
  CRIT_enter(gLowLock);
  THREAD_create(LowThread, 0, 1, 0, &gLowThread);
  CRIT_leave(gLowLock);
}

void LOWTIMER_add(TIMER_tickfn function) {
  if (!function) return;
  CatchUp();
  if (!gLowLock) wininittimer();
  CRIT_enter(gLowLock);
  bool present = false;
  for (TIMER_tickfn f : gLowSlots) present |= f == function;
  if (!present) {
    for (TIMER_tickfn &f : gLowSlots) {
      if (!f) {
        f = function;
        break;
      }
    }
  }
  CRIT_leave(gLowLock);
  TickAgain();
}

void LOWTIMER_remove(TIMER_tickfn function) {
  if (!gLowLock) return;
  CRIT_enter(gLowLock);
  for (int i = 0; i < TIMER_TICKSLOTS; ++i) {
    if (gLowSlots[i] != function) continue;
    for (int j = i; j + 1 < TIMER_TICKSLOTS; ++j) gLowSlots[j] = gLowSlots[j + 1];
    gLowSlots[TIMER_TICKSLOTS - 1] = nullptr;
    break;
  }
  const bool empty = gLowSlots[0] == nullptr;
  CRIT_leave(gLowLock);
  if (empty) LOWTIMER_stop();
}

void LOWTIMER_stop() {
  if (!gLowLock) return;
  gLowStop.store(true);
  LOWTIMER_wake();
  if (THREAD_iscurrent(&gLowThread)) {
    // The thread still holds the lock around this call; it deletes it itself.
    gLowDeleteOnExit = true;
  } else {
    THREAD_wait(&gLowThread, 0);
    CRIT_delete(gLowLock);
  }
  gLowLock = nullptr;
}

void LOWTIMER_wake() {
  std::lock_guard<std::mutex> lock(gLowEventLock);
  if (gLowEvent) EVENT_set(gLowEvent);
}

bool LOWTIMER_running() { return gLowLock != nullptr; }
