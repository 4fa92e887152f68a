// The library's time base: a timer thread that counts ticks at a chosen
// frequency and calls up to eight tick functions, and a secondary timer
// thread, woken on the same ticks, for up to eight more at a lower priority.
// The game runs it at 1000 ticks a second, so one tick is one millisecond.
// With the system's own timer and no tick function of either thread, the
// ticks are not slept through one at a time: the thread wakes about once a
// second, and the counters are brought up to the clock when they are read
// (TIMER_get, TIMER_gettaskticks).
#pragma once

#include <atomic>
#include <cstdint>

// ---- globals of the time base ---------------------------------------------
// Read from several threads, so every word is atomic.

// Ticks per second while running, 0 when stopped (waits then assume 100).
extern std::atomic<uint32_t> TIMER_rate;
// The frequency while running, 0 once stopping has begun; the callback re-arms
// only while it is non-zero.
extern std::atomic<uint32_t> TIMER_running;
// Milliseconds per tick in 16.16, and the fraction carried between ticks.
extern std::atomic<uint32_t> TIMER_step;
extern std::atomic<uint32_t> TIMER_fraction;
// The tick count (system clock, milliseconds) at which the next tick is due.
extern std::atomic<uint32_t> TIMER_nextdue;
// While non-zero the callback does not wake the timer thread.
extern std::atomic<uint32_t> TIMER_holdcount;
// How often the due time fell more than a second behind and was reset.
extern std::atomic<uint32_t> TIMER_latecount;
// Counted once per wake of the timer thread (or, while no tick function
// listens, up to the clock when read): the tick counter (TIMER_get) and the
// task tick counter (the synchronous tasks' time base).
extern std::atomic<uint32_t> TIMER_ticks;
extern std::atomic<uint32_t> TIMER_taskticks;
// Ticks of 65536/1,193,182 s (about 18.2 a second), counted from elapsed
// milliseconds x 1193 in 16.16.
extern std::atomic<uint32_t> TIMER_slowticks;

// ---- start and stop --------------------------------------------------------

// Starts or restarts the timer; 0 means 100 ticks a second. Failures go
// through ERROR_hook. The result carries no meaning for callers.
int32_t TIMER_init(uint32_t frequency);
// Stops the one-shot timer and the timer thread; also runs at program exit.
void TIMER_stop();
uint32_t TIMER_hold();
uint32_t TIMER_release();

// ---- reading time ----------------------------------------------------------

uint32_t TIMER_get();
// The synchronous tasks' tick count (TIMER_taskticks, brought up to date).
uint32_t TIMER_gettaskticks();
// Ticks since the previous call (the first call measures from 0).
uint32_t TIMER_elapsed();
// Sets the tick counter, the elapsed mark and the deadline to 0.
void TIMER_reset();
void TIMER_setdeadline(uint32_t ticks);
// True when now - deadline, as a signed 32-bit value, is 0 or more, so it
// stays right across the counter's wrap.
bool TIMER_deadlinepassed();
// Both run the synchronous tasks while they wait.
void TIMER_waitdeadline();
void TIMER_delay(uint32_t ticks);

// ---- tick functions --------------------------------------------------------

using TIMER_tickfn = void (*)();
inline constexpr int TIMER_TICKSLOTS = 8;
// Once only per function; nothing happens when all eight slots are taken.
void TIMER_addtick(TIMER_tickfn function);
void TIMER_removetick(TIMER_tickfn function);

// The secondary timer: started by the first add, stopped when its last
// function is removed or at program exit.
void LOWTIMER_add(TIMER_tickfn function);
void LOWTIMER_remove(TIMER_tickfn function);
void wininittimer();
void LOWTIMER_stop();
void LOWTIMER_wake();
// True while the secondary thread exists.
bool LOWTIMER_running();

// ---- the one-shot timer ----------------------------------------------------

// The one-shot callback: steps the due time, re-arms itself while running and
// wakes the timer threads. The driver calls it; tests may call it directly.
void TIMER_callback();

// What fires the callback. The system driver is a thread that sleeps to
// absolute monotonic deadlines. A test installs its own, together with a test
// clock (PLAT_SetTestClock), to drive the time base step by step.
struct TIMER_driver {
  // Arms one firing of TIMER_callback: delay milliseconds from now, the due
  // time being the tick count due. Returns an event id, 0 on failure.
  uint32_t (*arm)(uint32_t delay, uint32_t due);
  // Cancels a pending firing.
  void (*cancel)(uint32_t id);
};
// Null puts the system driver back. Only while the timer is stopped.
void TIMER_setdriver(const TIMER_driver *driver);
