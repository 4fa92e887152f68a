// Synchronous tasks: functions called at a fixed tick interval, not from the
// timer thread but from whatever code is waiting. Every wait loop of the
// library calls SYNCTASK_run, and the due tasks run there, on the waiting
// thread.
#pragma once

#include <atomic>
#include <cstdint>

// Called as function(argument, lateness in task ticks); the results of one
// round are or-ed together.
using SYNCTASK_fn = uint32_t (*)(uint32_t argument, int32_t lateness);

inline constexpr int SYNCTASK_SLOTS = 16;

// The number of SYNCTASK_add calls in progress.
extern std::atomic<int32_t> SYNCTASK_depth;

// Enters or re-enters a task, first due firstdelay task ticks from now.
// Reports "SYNCTASK_add - LIST FULL\n" when no slot can be used.
void SYNCTASK_add(SYNCTASK_fn function, uint32_t interval, uint32_t firstdelay);
// Clears the first slot holding the function.
void SYNCTASK_remove(SYNCTASK_fn function);
// Runs the due tasks, at most once per task tick; 0 when none ran.
uint32_t SYNCTASK_run(uint32_t argument);
// Runs the tasks until ticks ticks of TIMER_get have passed or a round
// returns non-zero; returns the last result.
uint32_t SYNCTASK_runfor(uint32_t ticks);
// Forgets every task and the tick of the last run (tests).
void SYNCTASK_clear();
