// Critical sections, threads and events.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "sys/cora/cora_page.h"
#include "sys/cora/cora_thread.h"
#include "sys/cora/cora_timer.h"

namespace {

// Levels map to themselves except at the ends, where -3 and 3 jump to -15 and 15. Each row is
// checked in both directions, so the two functions must undo each other on these seven values.
TEST(Thread, PriorityTable) {
  const struct {
    int32_t level, priority;
  } table[] = {{-3, -15}, {-2, -2}, {-1, -1}, {0, 0}, {1, 1}, {2, 2}, {3, 15}};
  for (const auto &row : table) {
    EXPECT_EQ(THREAD_levelpriority(row.level), row.priority);
    EXPECT_EQ(THREAD_prioritylevel(row.priority), row.level);
  }
  // An unknown level falls back to 0 and is not clamped: 7 gives 0, not 15.
  for (int32_t odd : {7, -4, 100}) EXPECT_EQ(THREAD_levelpriority(odd), 0);
  // Here 3 and -3 are priorities, not levels. The table has no such priorities, so they too give
  // 0.
  for (int32_t odd : {3, -3, 14, -16}) EXPECT_EQ(THREAD_prioritylevel(odd), 0);
}

TEST(Thread, CriticalSectionsAreRecycledInPageBatches) {
  CRIT_delete(nullptr);
  CRITSECT *a = CRIT_create();
  ASSERT_NE(a, nullptr);
  CRIT_enter(a);
  // Each enter needs its own leave, so the section is given up twice before it is deleted.
  CRIT_enter(a);  // recursive
  CRIT_leave(a);
  CRIT_leave(a);
  CRIT_delete(a);
  EXPECT_EQ(CRIT_create(), a);  // the deleted record comes back first
  EXPECT_GT(CRIT_batchcount(), 32);
  CRIT_delete(a);
}

TEST(Thread, PagesRoundUpAndComeBackZeroed) {
  // The size is passed by reference: 100 goes in and the rounded size, one whole page, comes back
  // in the same variable.
  size_t size = 100;
  auto *p = static_cast<unsigned char *>(PAGE_alloc(size));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(size, PAGE_size());
  // The last byte of the rounded size lies well past the 100 asked for, so this shows that the
  // whole page is usable and cleared.
  EXPECT_EQ(p[size - 1], 0);
  PAGE_free(p);
  PAGE_free(nullptr);
}

// A worker that holds until released, then lingers a moment before returning.
struct Gate {
  // Manual reset keeps the event set, so a worker that reaches its wait after the gate was opened
  // still gets through.
  EVENT go = EVENT_createmanual();
  EVENT started = EVENT_createmanual();
  // Both flags start at the opposite of what the test expects, so a worker that never wrote them
  // would fail the checks.
  std::atomic<bool> onWorker{false};
  std::atomic<bool> mainSeen{true};
  std::atomic<bool> finished{false};  // the worker no longer touches the gate
  ~Gate() {
    EVENT_close(go);
    EVENT_close(started);
  }
};

void GatedWorker(void *arg) {
  auto *g = static_cast<Gate *>(arg);
  g->onWorker = THREAD_iscurrent(THREAD_CALLER);
  g->mainSeen = THREAD_iscurrent(nullptr);
  // Set after both flags are stored, so whoever waited for it reads the worker's answers.
  EVENT_set(g->started);
  EVENT_wait(g->go);
  // The pause keeps the thread alive after the gate opens, so a wait that returned too early would
  // be noticed.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  g->finished = true;
}

TEST(Thread, WaitReturnsOnlyAfterTheEntryClears) {
  THREAD_init(0);
  EXPECT_TRUE(THREAD_iscurrent(nullptr));
  EXPECT_GE(THREAD_tablesize(), 100);
  Gate gate;
  THREADREC rec{};
  ASSERT_NE(THREAD_createarg(GatedWorker, &gate, 64 * 1024, 0, 0, &rec), 0u);
  EXPECT_EQ(rec.handle, THREAD_handle(&rec));
  EXPECT_NE(rec.threadid, THREAD_currentid());
  EVENT_wait(gate.started);
  EXPECT_TRUE(gate.onWorker);
  EXPECT_FALSE(gate.mainSeen);
  EXPECT_FALSE(THREAD_isdone(&rec));
  // The worker is still held at the gate, so the limit of 1 runs out and the result is 0.
  EXPECT_EQ(THREAD_wait(&rec, 1), 0);
  EVENT_set(gate.go);
  // A limit of 0 means wait for as long as it takes, not poll: the worker still has its pause
  // ahead.
  EXPECT_EQ(THREAD_wait(&rec, 0), 1);
  EXPECT_TRUE(THREAD_isdone(&rec));
  // A record that never had a thread returns 0 at once, even without a limit.
  THREADREC none{};
  EXPECT_EQ(THREAD_wait(&none, 0), 0);
}

TEST(Thread, AFreedEntryIsTheNextOneTaken) {
  // The gates hold a and c in the table while only b is let go, which leaves b's entry as the one
  // just freed.
  Gate a, b, c, d;
  THREADREC ra{}, rb{}, rc{}, rd{};
  THREAD_createarg(GatedWorker, &a, 0, 0, 0, &ra);
  THREAD_createarg(GatedWorker, &b, 0, -1, 0, &rb);
  THREAD_createarg(GatedWorker, &c, 0, 0, 0, &rc);
  EXPECT_EQ(THREAD_getpriority(&rb), -1);
  // Level 7 is outside the table, so it replaces the -1 with 0.
  THREAD_setpriority(&rb, 7);
  EXPECT_EQ(THREAD_getpriority(&rb), 0);
  EVENT_set(b.go);
  THREAD_wait(&rb, 0);
  THREAD_createarg(GatedWorker, &d, 0, 0, 0, &rd);
  EXPECT_EQ(rd.index, rb.index);
  // The index is reused but the serial keeps growing, which tells d's thread from b's in the same
  // entry.
  EXPECT_GT(rd.serial, rc.serial);
  // The gates are locals, so their workers must be released and waited for before the scope ends.
  for (Gate *g : {&a, &c, &d}) EVENT_set(g->go);
  for (THREADREC *r : {&ra, &rc, &rd}) EXPECT_EQ(THREAD_wait(r, 0), 1);
}

void EndsItself() {
  THREAD_exit();
}

TEST(Thread, ExitAndTerminateClearTheEntry) {
  THREADREC rec{};
  THREAD_create(EndsItself, 0, 0, 0, &rec);
  EXPECT_EQ(THREAD_wait(&rec, 0), 1);
  Gate g;
  THREADREC other{};
  THREAD_createarg(GatedWorker, &g, 0, 0, 0, &other);
  EVENT_wait(g.started);
  // This clears the entry while the worker is still held at its gate; the thread itself runs on
  // until the gate opens.
  THREAD_terminate(&other);
  EXPECT_TRUE(THREAD_isdone(&other));
  EVENT_set(g.go);
  // Out of the table, so it cannot be waited for: the gate must outlive it.
  while (!g.finished) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(Thread, SleepTicksFollowTheRate) {
  TIMER_stop();
  std::vector<uint32_t> slept;
  uint32_t now = 0;
  // The clock stands still and its sleep callback only notes the milliseconds, so no real time
  // passes.
  PlatTestClock clock{[&] { return now; }, [&](uint32_t ms) { slept.push_back(ms); }};
  PLAT_SetTestClock(&clock);
  THREAD_sleepticks(5);
  sleepms(3);
  // The clock refers to locals of this test and must be taken out before they go.
  PLAT_SetTestClock(nullptr);
  // With the timer stopped a tick counts as 10 ms, so 5 ticks become 50; the plain 3 ms pass
  // through unchanged.
  EXPECT_EQ(slept, (std::vector<uint32_t>{50, 3}));
}

TEST(Event, AutoAndManual) {
  EVENT autoEv = EVENT_create();
  EVENT manual = EVENT_createmanual();
  EXPECT_FALSE(EVENT_poll(autoEv));
  EVENT_set(autoEv);
  EVENT_set(manual);
  EXPECT_TRUE(EVENT_poll(autoEv));
  EXPECT_FALSE(EVENT_poll(autoEv));  // consumed
  EXPECT_TRUE(EVENT_poll(manual));
  EXPECT_TRUE(EVENT_poll(manual));   // stays set
  EVENT_reset(manual);
  EXPECT_FALSE(EVENT_poll(manual));
  EVENT_pulse(manual);  // nobody waits: stays clear
  EXPECT_FALSE(EVENT_poll(manual));
  EXPECT_FALSE(EVENT_waitticks(autoEv, 1));
  EVENT_close(autoEv);
  EVENT_release(manual);
}

TEST(Event, WaitAnyReturnsTheOneThatEndedTheWait) {
  EVENT evs[3] = {EVENT_create(), EVENT_create(), EVENT_createmanual()};
  EXPECT_EQ(EVENT_waitmany(3, evs, 5), nullptr);
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EVENT_set(evs[1]);
  });
  // The other two events are never set before this, so only the setter thread can end the wait.
  EXPECT_EQ(EVENT_waitany(3, evs), evs[1]);
  setter.join();
  // Two set at once: the first in order wins, and the other stays set.
  EVENT_set(evs[2]);
  // Set after evs[2] yet returned first: the place in the array decides, not the order of setting.
  // Being an auto event it is used up, which leaves evs[2] for the second call.
  EVENT_set(evs[0]);
  EXPECT_EQ(EVENT_waitmany(3, evs, 0), evs[0]);
  EXPECT_EQ(EVENT_waitmany(3, evs, 0), evs[2]);
  // A pulse releases a thread that waits on it.
  std::atomic<bool> released{false};
  std::thread waiter([&] {
    EVENT_wait(evs[0]);
    released = true;
  });
  // A pulse reaches only threads already waiting, and one sent before the waiter blocks is lost,
  // so it is repeated until the waiter reports back.
  while (!released) {
    EVENT_pulse(evs[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  waiter.join();
  EXPECT_FALSE(EVENT_poll(evs[0]));
  for (EVENT e : evs) EVENT_close(e);
}

TEST(Event, WaitersOutliveReleaseAndClose) {
  // Threads blocked on an event that is released or closed under them all
  // return, and the last one out frees it (ASan and TSan watch the frees).
  const struct {
    bool manual, release;
    // Release wakes all three waiters of a manual event but just one of an auto event, whose
    // signal is consumed; close ends every wait with 0.
    int woken;  // waits that end with the handle; the rest end with 0
  } cases[] = {{true, true, 3}, {false, true, 1}, {true, false, 0}, {false, false, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "manual " << c.manual << " release " << c.release);
    EVENT ev = c.manual ? EVENT_createmanual() : EVENT_create();
    EVENT other = EVENT_createmanual();  // never set: a wait on both ends through ev
    std::atomic<int> woken{0}, ended{0};
    std::vector<std::thread> waiters;
    waiters.emplace_back([&] {
      if (EVENT_wait(ev)) ++woken;
      ++ended;
    });
    waiters.emplace_back([&] {
      // The limit is far longer than the test needs, so this wait ends through the handle and not
      // by timing out.
      if (EVENT_waitticks(ev, 100000)) ++woken;
      ++ended;
    });
    waiters.emplace_back([&] {
      const EVENT both[2] = {other, ev};
      if (EVENT_waitany(2, both)) ++woken;
      ++ended;
    });
    while (EVENT_waiting(ev) < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (c.release)
      EVENT_release(ev);
    else
      EVENT_close(ev);
    for (std::thread &t : waiters) t.join();
    EXPECT_EQ(ended.load(), 3);
    EXPECT_EQ(woken.load(), c.woken);
    // The two-event wait must also have withdrawn from the event that did not end it.
    EXPECT_EQ(EVENT_waiting(other), 0u);
    EVENT_close(other);
  }
}

}  // namespace
