// Synchronous tasks: once per task tick, lateness, the full table, and the
// library's waits running them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "sys/cora/cora_error.h"
#include "sys/cora/cora_synctask.h"
#include "sys/cora/cora_thread.h"
#include "sys/cora/cora_timer.h"
#include "report_hook.h"

namespace {

struct Call {
  uint32_t argument;
  int32_t lateness;
  uint32_t tick;
};
std::vector<Call> gCalls;

uint32_t Record(uint32_t argument, int32_t lateness) {
  gCalls.push_back({argument, lateness, TIMER_taskticks.load()});
  return 0x10;
}

template <int N>
uint32_t Slot(uint32_t, int32_t) {
  return 1u << N;
}

using syscoretest::CollectReports;
using syscoretest::gReports;

struct SyncTask : testing::Test {
  void SetUp() override {
    TIMER_stop();
    TIMER_taskticks = 1000;
    SYNCTASK_clear();
    gCalls.clear();
    gReports.clear();
  }
  void TearDown() override {
    SYNCTASK_clear();
    installabortbox();
  }
};

TEST_F(SyncTask, OncePerTickWithLateness) {
  SYNCTASK_add(Record, 10, 5);  // first due at 1005
  TIMER_taskticks = 1003;
  EXPECT_EQ(SYNCTASK_run(7), 0u);  // not due yet
  TIMER_taskticks = 1010;
  EXPECT_EQ(SYNCTASK_run(7), 0x10u);
  EXPECT_EQ(SYNCTASK_run(7), 0u);  // same tick: nothing runs
  TIMER_taskticks = 1019;
  EXPECT_EQ(SYNCTASK_run(7), 0u);  // next due 10 after the call, not after 1005
  TIMER_taskticks = 1020;
  SYNCTASK_run(8);
  ASSERT_EQ(gCalls.size(), 2u);
  EXPECT_EQ(gCalls[0].lateness, 5);
  EXPECT_EQ(gCalls[0].argument, 7u);
  EXPECT_EQ(gCalls[1].lateness, 0);
  EXPECT_EQ(gCalls[1].argument, 8u);
}

TEST_F(SyncTask, IntervalZeroRunsEveryTickAndReAddingMovesIt) {
  SYNCTASK_add(Record, 0, 0);
  for (uint32_t t = 1001; t <= 1004; ++t) {
    TIMER_taskticks = t;
    SYNCTASK_run(0);
  }
  EXPECT_EQ(gCalls.size(), 4u);
  SYNCTASK_add(Record, 0, 100);  // the same slot, due later
  TIMER_taskticks = 1050;
  SYNCTASK_run(0);
  EXPECT_EQ(gCalls.size(), 4u);
  SYNCTASK_remove(Record);
  TIMER_taskticks = 1200;
  EXPECT_EQ(SYNCTASK_run(0), 0u);
}

TEST_F(SyncTask, TheSeventeenthIsReportedAsFull) {
  ERROR_hook = CollectReports;
  SYNCTASK_add(Slot<0>, 1, 0);
  SYNCTASK_add(Slot<1>, 1, 0);
  SYNCTASK_add(Slot<2>, 1, 0);
  SYNCTASK_add(Slot<3>, 1, 0);
  SYNCTASK_add(Slot<4>, 1, 0);
  SYNCTASK_add(Slot<5>, 1, 0);
  SYNCTASK_add(Slot<6>, 1, 0);
  SYNCTASK_add(Slot<7>, 1, 0);
  SYNCTASK_add(Slot<8>, 1, 0);
  SYNCTASK_add(Slot<9>, 1, 0);
  SYNCTASK_add(Slot<10>, 1, 0);
  SYNCTASK_add(Slot<11>, 1, 0);
  SYNCTASK_add(Slot<12>, 1, 0);
  SYNCTASK_add(Slot<13>, 1, 0);
  SYNCTASK_add(Slot<14>, 1, 0);
  SYNCTASK_add(Slot<15>, 1, 0);
  EXPECT_TRUE(gReports.empty());
  SYNCTASK_add(Slot<3>, 1, 0);  // already there: its slot is reused even when full
  EXPECT_TRUE(gReports.empty());
  SYNCTASK_add(Slot<16>, 1, 0);
  EXPECT_EQ(gReports, std::vector<std::string>{"SYNCTASK_add - LIST FULL\n"});
  TIMER_taskticks = 1001;
  EXPECT_EQ(SYNCTASK_run(0), 0xFFFFu);  // all sixteen ran, the seventeenth is not there
  EXPECT_EQ(SYNCTASK_depth.load(), 0);
}

std::vector<int> gOrder;
template <int N>
uint32_t InOrder(uint32_t, int32_t) {
  gOrder.push_back(N);
  return 0;
}

TEST_F(SyncTask, AnAddInProgressMakesTheNextTakeALaterEmptySlot) {
  // As if one add were still under way: the next passes over one empty slot.
  SYNCTASK_depth = 1;
  SYNCTASK_add(InOrder<1>, 0, 0);
  SYNCTASK_depth = 0;
  SYNCTASK_add(InOrder<2>, 0, 0);
  gOrder.clear();
  TIMER_taskticks = 1001;
  SYNCTASK_run(0);
  EXPECT_EQ(gOrder, (std::vector<int>{2, 1}));  // slots are run in order
}

// A task still running on one thread is passed over by a round on another.
EVENT gEntered, gRelease;
std::atomic<int> gBlockingCalls{0};
uint32_t Blocking(uint32_t, int32_t) {
  ++gBlockingCalls;
  EVENT_set(gEntered);
  EVENT_wait(gRelease);
  return 0x1;
}

TEST_F(SyncTask, ARunningTaskIsSkippedByAnotherThread) {
  gEntered = EVENT_createmanual();
  gRelease = EVENT_createmanual();
  gBlockingCalls = 0;
  SYNCTASK_add(Blocking, 0, 0);
  SYNCTASK_add(Slot<1>, 0, 0);
  TIMER_taskticks = 1001;
  std::thread other([] { SYNCTASK_run(0); });
  EVENT_wait(gEntered);
  TIMER_taskticks = 1002;
  EXPECT_EQ(SYNCTASK_run(0), 0x2u);  // only the other task
  EXPECT_EQ(gBlockingCalls.load(), 1);
  EVENT_set(gRelease);
  other.join();
  TIMER_taskticks = 1003;
  EXPECT_EQ(SYNCTASK_run(0), 0x3u);  // free again once it returned
  EVENT_close(gEntered);
  EVENT_close(gRelease);
}

// The timer is stopped and each task call moves both tick counters on by
// one, so a wait sees exactly one new task tick per round, however the test
// threads are scheduled.
void NextTick() {
  ++TIMER_ticks;
  ++TIMER_taskticks;
}
std::atomic<int> gWaitCalls{0};
std::atomic<bool> gWaitOnCaller{false};
uint32_t CountWait(uint32_t, int32_t) {
  ++gWaitCalls;
  gWaitOnCaller = THREAD_iscurrent(nullptr);
  NextTick();
  return 0;
}
uint32_t StopAtThird(uint32_t, int32_t) {
  NextTick();
  return ++gWaitCalls >= 3 ? 1 : 0;
}

TEST_F(SyncTask, LibraryWaitsRunTheTasks) {
  gWaitCalls = 0;
  SYNCTASK_add(CountWait, 0, 0);
  NextTick();  // a tick the tasks have not run in yet
  TIMER_delay(20);
  EXPECT_EQ(gWaitCalls.load(), 20);  // one round per tick, on the waiting thread
  EXPECT_TRUE(gWaitOnCaller);
  TIMER_setdeadline(10);
  TIMER_waitdeadline();
  EXPECT_TRUE(TIMER_deadlinepassed());
  EXPECT_EQ(gWaitCalls.load(), 30);
  TIMER_setdeadline(0);
  TIMER_waitdeadline();  // already passed: no round
  EXPECT_EQ(gWaitCalls.load(), 30);
  SYNCTASK_remove(CountWait);

  gWaitCalls = 0;
  SYNCTASK_add(StopAtThird, 0, 0);
  NextTick();
  EXPECT_EQ(SYNCTASK_runfor(100000), 1u);  // ends on the first non-zero round
  EXPECT_EQ(gWaitCalls.load(), 3);
  EXPECT_EQ(SYNCTASK_runfor(0), 0u);
}

}  // namespace
