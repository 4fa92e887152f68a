// The library's locking vocabulary: critical sections from a recycled pool
// of records, threads kept in a table so they can be asked about and waited
// for, and events with waits measured in timer ticks.
#pragma once

#include <cstdint>

// ---- critical sections -----------------------------------------------------

// A recursive lock; the handle is the record's address.
struct CRITSECT;

// Null only when no page can be had for a new batch of records.
CRITSECT *CRIT_create();
void CRIT_enter(CRITSECT *cs);
void CRIT_leave(CRITSECT *cs);
// Null is ignored; the record goes back to the free list for reuse.
void CRIT_delete(CRITSECT *cs);
// Adds a batch of records to the free list; 0 when no page could be had.
int CRIT_grow();
// Records per batch (starts at 32, then what one page-rounded batch holds).
int CRIT_batchcount();

// ---- threads ---------------------------------------------------------------

using THREADHANDLE = uintptr_t;  // 0 = none

struct THREADREC {
  THREADHANDLE handle;
  uint32_t stacksize;
  int32_t priority;  // level -3..3
  uint32_t reserved;
  uint32_t threadid;
  uint32_t serial;
  int32_t index;
};

// Record arguments: null names the main thread, THREAD_CALLER the calling one.
inline THREADREC *const THREAD_CALLER = reinterpret_cast<THREADREC *>(~uintptr_t{0});

// Once only: the table for count entries (100 when 0), the main thread (the
// caller) and the create lock.
void THREAD_init(int32_t count);
// Entries in the table (0 before THREAD_init).
int32_t THREAD_tablesize();

using THREAD_fn = void (*)();
using THREAD_argfn = void (*)(void *argument);

// Starts function on a new thread; returns its handle, 0 when it could not
// be made. The record (caller-owned) is filled in.
THREADHANDLE THREAD_create(THREAD_fn function, uint32_t stacksize, int32_t priority, int32_t unused,
                           THREADREC *record);
THREADHANDLE THREAD_createarg(THREAD_argfn function, void *argument, uint32_t stacksize,
                              int32_t priority, int32_t unused, THREADREC *record);
// Ends a thread's standing in the table. On the calling thread it also ends
// the thread (as THREAD_exit). Another thread cannot be killed safely here: it
// is taken out of the table (so it counts as done) and runs on until its
// function returns.
void THREAD_terminate(THREADREC *record);
// Removes the calling thread's entry and ends the thread.
[[noreturn]] void THREAD_exit();
bool THREAD_iscurrent(const THREADREC *record);
int32_t THREAD_getpriority(const THREADREC *record);
void THREAD_setpriority(THREADREC *record, int32_t level);
// True once the record's entry no longer holds its serial number.
bool THREAD_isdone(const THREADREC *record);
// ticks 0: waits until done, then 1. Otherwise waits at most ticks and
// returns THREAD_isdone. 0 when the record has no handle.
int32_t THREAD_wait(const THREADREC *record, uint32_t ticks);
THREADHANDLE THREAD_handle(const THREADREC *record);
uint32_t THREAD_threadid(const THREADREC *record);
// The calling thread's system id.
uint32_t THREAD_currentid();

// The priority table: level -3..3 to the system-neutral priority numbers the
// library uses (-15, -2, -1, 0, 1, 2, 15); any other level is 0. And back: a
// number outside the table reads as level 0.
int32_t THREAD_levelpriority(int32_t level);
int32_t THREAD_prioritylevel(int32_t priority);

// The create lock, held while a thread starts. It is also the display lock:
// the renderer's lock callback and the library window's painting take it.
CRITSECT *THREAD_displaylock();

void sleepms(uint32_t milliseconds);
// ticks * 1000 / TIMER_rate milliseconds (100 ticks a second when stopped).
void THREAD_sleepticks(uint32_t ticks);
// Milliseconds for ticks at the current rate.
uint32_t THREAD_tickstoms(uint32_t ticks);

// ---- events ----------------------------------------------------------------

struct EVENTOBJ;
using EVENT = EVENTOBJ *;

inline constexpr uint32_t EVENT_INFINITE = 0xFFFFFFFFu;

EVENT EVENT_create();        // auto-reset, clear
EVENT EVENT_createmanual();  // manual-reset, clear
void EVENT_set(EVENT event);
void EVENT_reset(EVENT event);
// Releases the threads waiting now (a manual event) or one of them (an auto
// event), then leaves the event clear.
void EVENT_pulse(EVENT event);
// Closing an event that threads still wait on wakes them: a wait that was
// not ended by a set returns 0 (as a time-out); the event is freed when the
// last of them has returned. A handle is not used after it was closed.
void EVENT_close(EVENT event);
// Set, then close: the waiters the set releases return the (closed) handle.
void EVENT_release(EVENT event);
// Waits for any of count events; returns the one that ended the wait (the
// first signalled in order), 0 on time-out.
EVENT EVENT_waitmany(uint32_t count, const EVENT *handles, uint32_t milliseconds);
EVENT EVENT_wait(EVENT event);
EVENT EVENT_waitany(uint32_t count, const EVENT *handles);
bool EVENT_poll(EVENT event);
// Threads waiting on the event now (tests and diagnostics).
uint32_t EVENT_waiting(EVENT event);
bool EVENT_waitticks(EVENT event, uint32_t ticks);
