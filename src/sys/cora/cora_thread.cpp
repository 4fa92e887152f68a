/*
 * Provides locks, threads with priorities, and events on top of pthreads and the standard library.
 * Lock records come from a free list that grows by whole pages. Threads are entered in a table
 * whose serial numbers tell one use of a slot from the next, so a caller's record can still be
 * checked after its thread has ended. Creation is a handshake under one lock: the new thread
 * reports its id, waits until it is registered, then copies its arguments. The events share one
 * mutex, which lets a thread wait on several at once.
 */
#include "sys/cora/cora_thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <vector>

#include "platform/platform.h"
#include "sys/cora/cora_page.h"
#include "sys/cora/cora_timer.h"

// ---- critical sections -----------------------------------------------------

struct CRITSECT {
  // Constructed when the record is handed out and destroyed when it is given back; on the free
  // list this is raw memory that must not be locked.
  std::recursive_mutex cs;
  CRITSECT *next;
  // kFreeTag while the record is on the free list, 0 while it is in use.
  uint32_t tag;
};

namespace {

constexpr uint32_t kFreeTag = 0x46524545;  // "EERF"

// The free list of records. Most locks are made during start-up, but modules
// also make them from their own threads, so the list has a lock of its own.
std::mutex gCritLock;
CRITSECT *gCritFree = nullptr;
// Records wanted from the next growth; each growth replaces it with the number its block really
// held.
int gCritBatch = 32;

// ---- the thread table ------------------------------------------------------

struct ThreadEntry {
  // Taken from a rising counter, so the record of an ended thread does not match a newer thread in
  // the same slot.
  uint32_t serial;  // 0 = empty
  THREADHANDLE handle;
  uint32_t threadid;
  int32_t level;
};

// The table lock guards the entries, the two counters and mainLevel. mainId and createLock are
// written during set-up, before initialised is published. createLock makes thread creations take
// turns.
struct ThreadTable {
  std::atomic<bool> initialised{false};
  std::mutex initLock;
  std::mutex lock;  // the table lock
  std::condition_variable ended;  // an entry was removed
  std::vector<ThreadEntry> entries;
  uint32_t nextSerial = 1;
  uintptr_t nextHandle = 1;
  uint32_t mainId = 0;
  int32_t mainLevel = 0;
  CRITSECT *createLock = nullptr;
};

// Allocated once and not freed, so threads still running while the program exits do not lose the
// table to static destruction.
ThreadTable &Table() {
  static auto *table = new ThreadTable;
  return *table;
}

// The kernel's thread id rather than the pthread handle, because setpriority needs it.
uint32_t CurrentId() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

// Nice values that stand in for the system priorities. Raising a thread above
// normal needs privileges; without them the level is recorded only.
int NiceFor(int32_t priority) {
  switch (priority) {
    case -15: return 19;
    case -2: return 10;
    case -1: return 5;
    case 1: return -5;
    case 2: return -10;
    case 15: return -20;
    default: return 0;
  }
}

void ApplyLevel(uint32_t threadid, int32_t level) {
  // An id of 0 would mean the calling thread to setpriority, so it is turned away. The result of
  // the call is ignored: a refused change leaves only the recorded level.
  if (threadid == 0) return;
  setpriority(PRIO_PROCESS, static_cast<id_t>(threadid), NiceFor(THREAD_levelpriority(level)));
}

void RemoveEntry(int32_t index, uint32_t serial) {
  ThreadTable &t = Table();
  {
    std::lock_guard<std::mutex> lock(t.lock);
    if (index < 0 || static_cast<size_t>(index) >= t.entries.size()) return;
    ThreadEntry &e = t.entries[index];
    // An entry can be removed both by THREAD_terminate and by its ending thread. The serial makes
    // the later attempt do nothing, even when the slot has gone to another thread meanwhile.
    if (e.serial != serial || serial == 0) return;
    e = ThreadEntry{};
  }
  t.ended.notify_all();
}

// The start block lives on the creator's stack until the new thread has
// copied it and cleared the handle word.
struct StartBlock {
  std::mutex m;
  std::condition_variable cv;
  uint32_t threadid = 0;  // written by the new thread
  bool resumed = false;   // the creator has registered it
  THREADHANDLE handleWord = 0;
  THREADREC *record = nullptr;
  THREAD_fn function = nullptr;
  THREAD_argfn argfunction = nullptr;
  void *argument = nullptr;
};

// Runs on the new thread. Holding back until resumed means the thread's function starts with its
// table entry and priority in place. The index and serial are copied because the record may be the
// creator's temporary one.
void *ThreadStart(void *p) {
  auto *block = static_cast<StartBlock *>(p);
  THREAD_fn function;
  THREAD_argfn argfunction;
  void *argument;
  int32_t index;
  uint32_t serial;
  {
    std::unique_lock<std::mutex> lock(block->m);
    block->threadid = CurrentId();
    block->cv.notify_all();
    block->cv.wait(lock, [&] { return block->resumed; });
    function = block->function;
    argfunction = block->argfunction;
    argument = block->argument;
    index = block->record->index;
    serial = block->record->serial;
    block->handleWord = 0;  // releases the creator; the block is gone after this
    // Notified with the mutex still held, so the creator cannot return and drop the block until
    // this thread has let go of it.
    block->cv.notify_all();
  }
  if (argfunction)
    argfunction(argument);
  else if (function)
    function();
  // Reached when the function returns; a thread that ends through THREAD_exit removes its entry
  // there.
  RemoveEntry(index, serial);
  return nullptr;
}

// Callers pass either function or argfunction and null for the other. A failed start returns 0 and
// leaves the caller's record untouched. Handles are numbers counted up from 1 by the table, not
// pthread handles.
THREADHANDLE Create(THREAD_fn function, THREAD_argfn argfunction, void *argument,
                    uint32_t stacksize, int32_t priority, THREADREC *record) {
  THREAD_init(0);
  ThreadTable &t = Table();
  THREADREC scratch{};
  // The temporary record lives long enough, because this function does not return before the new
  // thread has copied its index and serial.
  if (!record) record = &scratch;
  CRIT_enter(t.createLock);

  StartBlock block;
  block.record = record;
  block.function = function;
  block.argfunction = argfunction;
  block.argument = argument;

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // Nobody joins these threads; their end shows in the table and through its ended condition.
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (stacksize) {
    // pthread_attr_setstacksize refuses sizes below the minimum, so small requests are raised to
    // it. A size of 0 keeps the system's default.
    size_t size = std::max<size_t>(stacksize, PTHREAD_STACK_MIN);
    pthread_attr_setstacksize(&attr, size);
  }
  THREADHANDLE handle = 0;
  {
    std::lock_guard<std::mutex> lock(t.lock);
    handle = t.nextHandle++;
  }
  block.handleWord = handle;
  pthread_t thread;
  const int made = pthread_create(&thread, &attr, ThreadStart, &block);
  pthread_attr_destroy(&attr);
  if (made != 0) {
    CRIT_leave(t.createLock);
    return 0;
  }

  std::unique_lock<std::mutex> lock(block.m);
  block.cv.wait(lock, [&] { return block.threadid != 0; });
  record->handle = handle;
  record->stacksize = stacksize;
  record->priority = priority;
  record->reserved = 0;
  record->threadid = block.threadid;
  // These values stay when no slot is free, and THREAD_isdone and THREAD_wait read them as
  // finished.
  record->serial = 0;
  record->index = -1;
  {
    std::lock_guard<std::mutex> tl(t.lock);
    for (size_t i = 0; i < t.entries.size(); ++i) {
      if (t.entries[i].serial != 0) continue;
      const uint32_t serial = t.nextSerial++;
      t.entries[i] = ThreadEntry{serial, handle, block.threadid, priority};
      record->serial = serial;
      record->index = static_cast<int32_t>(i);
      break;
    }
    // A full table: the thread runs without an entry and counts as done.
  }
  // Set before the thread is resumed, so its function begins at the wanted level.
  ApplyLevel(block.threadid, priority);
  block.resumed = true;
  block.cv.notify_all();
  block.cv.wait(lock, [&] { return block.handleWord == 0; });
  lock.unlock();
  CRIT_leave(t.createLock);
  return handle;
}

}  // namespace

namespace {

// Called with gCritLock held.
int GrowLocked() {
  // Batches come whole pages at a time; later batches hold as many records as
  // the rounded block did.
  size_t bytes = static_cast<size_t>(gCritBatch) * sizeof(CRITSECT);
  void *pages = PAGE_alloc(bytes);
  if (!pages) return 0;
  // Recounted from the size after the allocation: a block of 4096 bytes with records of 56 bytes
  // would hold 73, and the next batch asks for 73.
  const int count = static_cast<int>(bytes / sizeof(CRITSECT));
  gCritBatch = count;
  auto *records = static_cast<CRITSECT *>(pages);
  // Pushed from the last to the first, so the list hands the records out in rising address order.
  for (int i = count - 1; i >= 0; --i) {
    CRITSECT *r = &records[i];
    r->next = gCritFree;
    r->tag = kFreeTag;
    gCritFree = r;
  }
  return 1;
}

}  // namespace

// Adds a batch even when free records remain. Returns 0 when no pages could be had.
int CRIT_grow() {
  std::lock_guard<std::mutex> lock(gCritLock);
  return GrowLocked();
}

int CRIT_batchcount() {
  std::lock_guard<std::mutex> lock(gCritLock);
  return gCritBatch;
}

namespace {

// Kept apart from CRIT_create because THREAD_init makes its own lock here; going through
// CRIT_create would enter THREAD_init again while initLock is held.
CRITSECT *CritCreate() {
  CRITSECT *r;
  {
    std::lock_guard<std::mutex> lock(gCritLock);
    if (!gCritFree && !GrowLocked()) return nullptr;
    r = gCritFree;
    gCritFree = r->next;
  }
  // Done outside the list lock: once unlinked, the record belongs to this caller alone.
  new (&r->cs) std::recursive_mutex();
  r->next = nullptr;
  r->tag = 0;
  return r;
}

}  // namespace

CRITSECT *CRIT_create() {
  THREAD_init(0);
  return CritCreate();
}

// The lock is recursive: its owner may enter again and has to leave as many times.
void CRIT_enter(CRITSECT *cs) { cs->cs.lock(); }
void CRIT_leave(CRITSECT *cs) { cs->cs.unlock(); }

// No thread may hold or wait for the lock at this point, since its mutex is destroyed. The record
// returns to the free list, and its page is not given back.
void CRIT_delete(CRITSECT *cs) {
  if (!cs) return;
  cs->cs.~recursive_mutex();
  std::lock_guard<std::mutex> lock(gCritLock);
  cs->tag = kFreeTag;
  cs->next = gCritFree;
  gCritFree = cs;
}

// ---- threads ---------------------------------------------------------------

void THREAD_init(int32_t count) {
  ThreadTable &t = Table();
  // The acquire pairs with the release store at the end, so a thread that sees true also sees the
  // filled table. The second test, under initLock, stops a thread that lost the race from setting
  // up again.
  if (t.initialised.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> once(t.initLock);
  if (t.initialised.load(std::memory_order_relaxed)) return;
  // The table is as many 12-byte entries as fit in the page-rounded block.
  size_t bytes = static_cast<size_t>(count > 0 ? count : 100) * 12;
  const size_t page = PAGE_size();
  // The default of 100 entries takes 1200 bytes, which with 4096-byte pages rounds up to 4096 and
  // gives 341 entries. The first call fixes the size; later counts are ignored.
  bytes = (bytes + page - 1) / page * page;
  t.entries.assign(bytes / 12, ThreadEntry{});
  // Whichever thread gets here first is taken as the main thread, so the main thread should make
  // the first call.
  t.mainId = CurrentId();
  t.createLock = CritCreate();
  t.initialised.store(true, std::memory_order_release);
}

int32_t THREAD_tablesize() {
  ThreadTable &t = Table();
  if (!t.initialised.load()) return 0;
  std::lock_guard<std::mutex> lock(t.lock);
  return static_cast<int32_t>(t.entries.size());
}

THREADHANDLE THREAD_create(THREAD_fn function, uint32_t stacksize, int32_t priority, int32_t,
                           THREADREC *record) {
  return Create(function, nullptr, nullptr, stacksize, priority, record);
}

THREADHANDLE THREAD_createarg(THREAD_argfn function, void *argument, uint32_t stacksize,
                              int32_t priority, int32_t, THREADREC *record) {
  return Create(nullptr, function, argument, stacksize, priority, record);
}

void THREAD_terminate(THREADREC *record) {
  THREAD_init(0);
  // THREAD_exit does not return, so the THREAD_CALLER marker is not followed as a pointer further
  // down.
  if (record == THREAD_CALLER || (record && record->threadid == CurrentId())) THREAD_exit();
  if (!record) return;  // the main thread is never taken out of the table
  // Another thread is not stopped: only its entry goes, so it counts as done while its function
  // runs on to its end.
  RemoveEntry(record->index, record->serial);
}

// Finds its own entry by thread id, as there is no record to go by. A thread without an entry
// keeps index -1, which RemoveEntry turns away, and ends all the same.
void THREAD_exit() {
  THREAD_init(0);
  ThreadTable &t = Table();
  const uint32_t me = CurrentId();
  int32_t index = -1;
  uint32_t serial = 0;
  {
    std::lock_guard<std::mutex> lock(t.lock);
    for (size_t i = 0; i < t.entries.size(); ++i) {
      if (t.entries[i].serial != 0 && t.entries[i].threadid == me) {
        index = static_cast<int32_t>(i);
        serial = t.entries[i].serial;
        break;
      }
    }
  }
  RemoveEntry(index, serial);
  pthread_exit(nullptr);
}

bool THREAD_iscurrent(const THREADREC *record) {
  THREAD_init(0);
  if (record == THREAD_CALLER) return true;
  if (!record) return CurrentId() == Table().mainId;
  return CurrentId() == record->threadid;
}

int32_t THREAD_levelpriority(int32_t level) {
  switch (level) {
    case -3: return -15;
    case -2: return -2;
    case -1: return -1;
    case 1: return 1;
    case 2: return 2;
    case 3: return 15;
    default: return 0;
  }
}

int32_t THREAD_prioritylevel(int32_t priority) {
  switch (priority) {
    case -15: return -3;
    case -2: return -2;
    case -1: return -1;
    case 1: return 1;
    case 2: return 2;
    case 15: return 3;
    default: return 0;
  }
}

// Answers with the recorded level, which can differ from what the system granted. The main thread
// has no entry, so its level is held in mainLevel.
int32_t THREAD_getpriority(const THREADREC *record) {
  THREAD_init(0);
  ThreadTable &t = Table();
  std::lock_guard<std::mutex> lock(t.lock);
  uint32_t id = 0;
  if (!record)
    return t.mainLevel;
  id = record == THREAD_CALLER ? CurrentId() : record->threadid;
  if (id == t.mainId) return t.mainLevel;
  for (const ThreadEntry &e : t.entries)
    if (e.serial != 0 && e.threadid == id) return e.level;
  // Without an entry, a record's own priority is used, forced into the known levels; the calling
  // thread counts as level 0.
  return record == THREAD_CALLER ? 0 : THREAD_prioritylevel(THREAD_levelpriority(record->priority));
}

void THREAD_setpriority(THREADREC *record, int32_t level) {
  THREAD_init(0);
  ThreadTable &t = Table();
  // The trip through both tables turns anything outside -3 to 3 into 0: 3 becomes 15 and then 3
  // again, 7 becomes 0.
  level = THREAD_prioritylevel(THREAD_levelpriority(level));
  uint32_t id;
  {
    std::lock_guard<std::mutex> lock(t.lock);
    id = !record ? t.mainId : record == THREAD_CALLER ? CurrentId() : record->threadid;
    if (id == t.mainId) t.mainLevel = level;
    for (ThreadEntry &e : t.entries)
      if (e.serial != 0 && e.threadid == id) e.level = level;
  }
  // The record's copy is kept in step because THREAD_getpriority falls back on it once the entry
  // is gone.
  if (record && record != THREAD_CALLER) record->priority = level;
  ApplyLevel(id, level);
}

bool THREAD_isdone(const THREADREC *record) {
  THREAD_init(0);
  // The main thread and the caller are by definition still running.
  if (!record || record == THREAD_CALLER) return false;
  ThreadTable &t = Table();
  std::lock_guard<std::mutex> lock(t.lock);
  if (record->index < 0 || static_cast<size_t>(record->index) >= t.entries.size()) return true;
  return t.entries[record->index].serial != record->serial || record->serial == 0;
}

int32_t THREAD_wait(const THREADREC *record, uint32_t ticks) {
  if (!record || record == THREAD_CALLER || record->handle == 0) return 0;
  ThreadTable &t = Table();
  // Repeats the test of THREAD_isdone because it runs with the table lock held, and that function
  // would lock the same mutex again.
  auto done = [&] {
    if (record->index < 0 || static_cast<size_t>(record->index) >= t.entries.size()) return true;
    return t.entries[record->index].serial != record->serial || record->serial == 0;
  };
  std::unique_lock<std::mutex> lock(t.lock);
  if (ticks == 0) {
    // In slices of a hundredth of a second.
    while (!done()) t.ended.wait_for(lock, std::chrono::milliseconds(10));
    return 1;
  }
  // The predicate is rechecked after each wake-up, since ended is notified whenever any thread's
  // entry is removed.
  t.ended.wait_for(lock, std::chrono::milliseconds(THREAD_tickstoms(ticks)), done);
  return done() ? 1 : 0;
}

THREADHANDLE THREAD_handle(const THREADREC *record) { return record ? record->handle : 0; }
uint32_t THREAD_threadid(const THREADREC *record) { return record ? record->threadid : 0; }
uint32_t THREAD_currentid() { return CurrentId(); }

// Hands out the creation lock itself: while a caller holds it, no other thread can get through
// creating a thread.
CRITSECT *THREAD_displaylock() {
  THREAD_init(0);
  return Table().createLock;
}

uint32_t THREAD_tickstoms(uint32_t ticks) {
  uint32_t rate = TIMER_rate.load();
  if (rate == 0) rate = 100;
  // Multiplied in 64 bits so large tick counts do not overflow, and rounded down: 50 ticks at rate
  // 100 are 500 ms, 1 tick at rate 300 is 3 ms.
  return static_cast<uint32_t>(static_cast<uint64_t>(ticks) * 1000 / rate);
}

void sleepms(uint32_t milliseconds) { PLAT_Sleep(milliseconds); }
void THREAD_sleepticks(uint32_t ticks) { PLAT_Sleep(THREAD_tickstoms(ticks)); }

// ---- events ----------------------------------------------------------------

namespace {

// One per wait, on the waiting thread's stack. Its own condition variable lets it be listed with
// several events and woken by whichever comes first.
struct Waiter {
  std::condition_variable cv;
};

}  // namespace

// An automatic event is cleared by the one waiter that takes it, while a manual one stays set
// until reset or pulsed. The fields are read and changed under gEventLock.
struct EVENTOBJ {
  bool manual = false;
  bool signalled = false;
  // A pulse releases the waiters registered when it happened: it bumps the
  // generation and leaves tokens for them (all of them for a manual event).
  uint64_t pulseGeneration = 0;
  uint32_t pulseTokens = 0;
  // Closed by its owner: the record lives on until the last waiter has left
  // it, and a waiter that finds it closed gives up its wait.
  bool closed = false;
  std::vector<Waiter *> waiters;
};

namespace {

// One lock for all events keeps wait-any simple and free of lock ordering.
std::mutex gEventLock;

EVENT MakeEvent(bool manual) {
  auto *e = new (std::nothrow) EVENTOBJ;
  if (e) e->manual = manual;
  return e;
}

void WakeWaiters(EVENTOBJ *e) {
  // Every waiter is woken, even for an automatic event. The first to get the lock takes the
  // signal, and the others look again and go back to waiting.
  for (Waiter *w : e->waiters) w->cv.notify_one();
}

}  // namespace

EVENT EVENT_create() { return MakeEvent(false); }
EVENT EVENT_createmanual() { return MakeEvent(true); }

void EVENT_set(EVENT event) {
  if (!event) return;
  std::lock_guard<std::mutex> lock(gEventLock);
  event->signalled = true;
  WakeWaiters(event);
}

void EVENT_reset(EVENT event) {
  if (!event) return;
  std::lock_guard<std::mutex> lock(gEventLock);
  event->signalled = false;
}

void EVENT_pulse(EVENT event) {
  if (!event) return;
  std::lock_guard<std::mutex> lock(gEventLock);
  event->signalled = false;
  // A pulse with nobody waiting leaves nothing behind but a cleared signal.
  if (event->waiters.empty()) return;
  ++event->pulseGeneration;
  // With three waiters a manual event leaves 3 tokens, an automatic one 1. Tokens unclaimed from
  // an earlier pulse are replaced, not added to.
  event->pulseTokens = event->manual ? static_cast<uint32_t>(event->waiters.size()) : 1;
  WakeWaiters(event);
}

void EVENT_close(EVENT event) {
  if (!event) return;
  std::lock_guard<std::mutex> lock(gEventLock);
  if (event->waiters.empty()) {
    delete event;
    return;
  }
  // Threads still wait on it: wake them; the last one to leave frees it.
  event->closed = true;
  WakeWaiters(event);
}

void EVENT_release(EVENT event) {
  // Set first, so that a waiter can still get the event as its result; one that finds it only
  // closed gets null.
  EVENT_set(event);
  EVENT_close(event);
}

EVENT EVENT_waitmany(uint32_t count, const EVENT *handles, uint32_t milliseconds) {
  if (count == 0 || !handles) return nullptr;
  for (uint32_t i = 0; i < count; ++i)
    if (!handles[i]) return nullptr;
  // Fixed once, before the loop, so wake-ups that bring no result do not lengthen the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  std::unique_lock<std::mutex> lock(gEventLock);
  Waiter me;
  std::vector<uint64_t> generations(count);
  bool registered = false;
  EVENT result = nullptr;
  for (;;) {
    bool closed = false;
    // Stops at the first ready event, so the lowest index wins and signals on later events are not
    // consumed.
    for (uint32_t i = 0; i < count && !result; ++i) {
      EVENTOBJ *e = handles[i];
      if (e->signalled) {
        if (!e->manual) e->signalled = false;
        result = e;
      } else if (registered && e->pulseGeneration != generations[i] && e->pulseTokens > 0) {
        // Reached only when the pulse came after this thread registered; a pulse from before then
        // has the generation noted at registration.
        --e->pulseTokens;
        result = e;
      }
      closed = closed || e->closed;
    }
    // An event closed under the wait can never be set again: the wait ends
    // as a time-out would.
    if (result || closed || milliseconds == 0) break;
    // The lock is held from the look above until the wait begins, so no set or pulse can fall
    // between looking and registering.
    if (!registered) {
      for (uint32_t i = 0; i < count; ++i) {
        handles[i]->waiters.push_back(&me);
        generations[i] = handles[i]->pulseGeneration;
      }
      registered = true;
    }
    if (milliseconds == EVENT_INFINITE) {
      me.cv.wait(lock);
    } else if (me.cv.wait_until(lock, deadline) == std::cv_status::timeout) {
      // One last look: a set that raced the time-out still counts.
      for (uint32_t i = 0; i < count && !result; ++i) {
        EVENTOBJ *e = handles[i];
        if (e->signalled) {
          if (!e->manual) e->signalled = false;
          result = e;
        }
      }
      break;
    }
  }
  // The waiter must leave every list before the function returns, because the lists point into
  // this stack frame.
  if (registered) {
    for (uint32_t i = 0; i < count; ++i) {
      auto &w = handles[i]->waiters;
      w.erase(std::remove(w.begin(), w.end(), &me), w.end());
    }
    // The last waiter out frees a closed event (once, even when it was
    // listed twice).
    for (uint32_t i = 0; i < count; ++i) {
      EVENTOBJ *e = handles[i];
      if (!e->closed || !e->waiters.empty() ||
          std::find(handles, handles + i, e) != handles + i)
        continue;
      delete e;
    }
  }
  return result;
}

EVENT EVENT_wait(EVENT event) { return EVENT_waitmany(1, &event, EVENT_INFINITE); }

EVENT EVENT_waitany(uint32_t count, const EVENT *handles) {
  return EVENT_waitmany(count, handles, EVENT_INFINITE);
}

// A successful poll of an automatic event takes its signal, so a second poll fails unless it was
// set again.
bool EVENT_poll(EVENT event) { return EVENT_waitmany(1, &event, 0) != nullptr; }

uint32_t EVENT_waiting(EVENT event) {
  if (!event) return 0;
  std::lock_guard<std::mutex> lock(gEventLock);
  // Counts registrations, so a wait that lists the event twice counts as two.
  return static_cast<uint32_t>(event->waiters.size());
}

// Here 0 ticks means a single look without waiting, whereas THREAD_wait takes 0 as no limit.
bool EVENT_waitticks(EVENT event, uint32_t ticks) {
  return EVENT_waitmany(1, &event, THREAD_tickstoms(ticks)) != nullptr;
}
