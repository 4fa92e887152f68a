// The time base: start-up checks, the callback's step and late rules, the
// deadline arithmetic, tick functions and the secondary timer. A test driver
// and a test clock run the timer thread one tick at a time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "sys/cora/cora_error.h"
#include "sys/cora/cora_thread.h"
#include "sys/cora/cora_timer.h"
#include "report_hook.h"

namespace {

using syscoretest::CollectReports;
using syscoretest::gReports;

// A clock that moves only when told, and a one-shot timer that fires (on a
// thread of its own, as the system's does) when the clock reaches the armed
// due time.
struct Drive {
  static inline std::atomic<uint32_t> now{0};
  static inline std::atomic<bool> armed{false};
  static inline std::atomic<uint32_t> due{0};
  static inline std::atomic<uint32_t> lastDelay{0};
  static inline std::atomic<uint32_t> ids{0};
  static inline std::atomic<uint32_t> fired{0};
  static inline std::atomic<bool> firing{false};

  static uint32_t Arm(uint32_t delay, uint32_t d) {
    lastDelay = delay;
    due = d;
    armed = true;
    return ++ids;
  }
  static void Cancel(uint32_t) { armed = false; }
  static constexpr TIMER_driver kDriver{Arm, Cancel};

  // The clock's sleep (only the start-up check sleeps) moves it, but never
  // past a firing that is due, and not past a first firing the timer thread
  // has not counted yet: a clock that ran ahead of a slow thread would queue
  // a second wake, which would then land in a later test step. Each call also
  // lets a real millisecond pass, so the check waits for the thread as long
  // as it would on the system clock; a first wake the thread missed (its
  // event not made yet) is given up on after a few hundred of them.
  static inline int stuck = 0;
  static void Sleep(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (firing || (armed && static_cast<int32_t>(now - due) >= 0)) return;
    if (fired != 0 && TIMER_get() == 0 && ++stuck < 300) return;
    stuck = 0;
    now += ms ? ms : 1;
  }
  PlatTestClock clock{[] { return now.load(); }, Sleep};
  std::atomic<bool> quit{false};
  std::thread firer;

  // Without a firer nothing calls back on its own: for tests that call the
  // callback themselves and read what it left.
  explicit Drive(uint32_t start, bool fire = true) {
    now = start;
    armed = false;
    fired = 0;
    stuck = 0;
    TIMER_stop();
    TIMER_setdriver(&kDriver);
    PLAT_SetTestClock(&clock);
    if (!fire) return;
    firer = std::thread([this] {
      while (!quit) {
        if (armed && static_cast<int32_t>(now - due) >= 0) {
          firing = true;
          armed = false;
          TIMER_callback();
          ++fired;
          firing = false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(20));
      }
    });
  }
  ~Drive() {
    TIMER_stop();
    TIMER_removetick(CountPass);
    quit = true;
    if (firer.joinable()) firer.join();
    PLAT_SetTestClock(nullptr);
    TIMER_setdriver(nullptr);
  }

  // Moves the clock by ms; fires when due, and waits until it has.
  static void Advance(uint32_t ms) {
    const uint32_t before = fired;
    const bool willFire = armed && static_cast<int32_t>(now + ms - due) >= 0;
    now += ms;
    while (willFire && fired == before) std::this_thread::sleep_for(std::chrono::microseconds(20));
  }

  // Fires the next tick and waits for the timer thread to finish the pass it
  // makes for it (its tick functions run last).
  static inline std::atomic<uint32_t> passes{0};
  static void CountPass() { ++passes; }
  static void Tick() {
    TIMER_addtick(CountPass);
    const uint32_t before = passes;
    Advance(static_cast<int32_t>(due - now) > 0 ? due - now : 0);
    while (passes == before) std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
};

TEST(Timer, InitChecksItsFrequency) {
  ERROR_hook = CollectReports;
  const struct {
    uint32_t asked, rate, step;
    const char *report;
  } cases[] = {
      {0, 100, 655360, nullptr},
      {20000, 100, 655360, "TIMER_init - BAD TIMER FREQUENCY SPECIFIED 20000\n"},
      {1000, 1000, 65536, nullptr},
      {2000, 2000, 32768, "TIMER_init - MULTIMEDIA TIMER CANNOT SUPPORT THIS FREQUENCY.\n"},
  };
  for (const auto &c : cases) {
    Drive drive(1000);
    gReports.clear();
    TIMER_init(c.asked);
    EXPECT_EQ(TIMER_rate.load(), c.rate) << c.asked;
    EXPECT_EQ(TIMER_step.load(), c.step) << c.asked;
    EXPECT_GE(TIMER_get(), 1u);  // the first tick was seen
    if (c.report) {
      EXPECT_EQ(gReports, std::vector<std::string>{c.report});
    } else {
      EXPECT_TRUE(gReports.empty()) << gReports.front();
    }
  }
  installabortbox();
}

TEST(Timer, InitReportsATimerThatNeverTicks) {
  Drive drive(1000, /*fire=*/false);
  static constexpr TIMER_driver kRefuses{[](uint32_t, uint32_t) -> uint32_t { return 0; },
                                         [](uint32_t) {}};
  TIMER_setdriver(&kRefuses);
  ERROR_hook = CollectReports;
  gReports.clear();
  TIMER_init(1000);
  EXPECT_EQ(TIMER_rate.load(), 0u);
  EXPECT_EQ(gReports, std::vector<std::string>{
                          "TIMER_init - FAILED TO INITIALIZE WINDOWS MULTIMEDIA TIMER, TRY RE-RUNNING.\n"});
  installabortbox();
}

TEST(Timer, CallbackStepsAndResetsWhenLate) {
  Drive drive(50000, /*fire=*/false);
  const struct {
    int32_t dueFromNow;  // before the step of 1 ms
    uint32_t expectDelay, expectDue, expectLate;
  } cases[] = {
      {10, 10, 50011, 0},      // ahead: waits until one tick before due
      {-1000, 1, 49001, 0},    // delay -1000: only the delay shortens
      {-1001, 1, 50001, 1},    // delay -1001, over a second late: starts afresh
  };
  for (const auto &c : cases) {
    TIMER_running = 1000;
    TIMER_step = 65536;
    TIMER_fraction = 0;
    TIMER_nextdue = 50000 + c.dueFromNow;
    const uint32_t late = TIMER_latecount.load();
    TIMER_callback();
    EXPECT_EQ(Drive::lastDelay.load(), c.expectDelay) << c.dueFromNow;
    EXPECT_EQ(TIMER_nextdue.load(), c.expectDue) << c.dueFromNow;
    EXPECT_EQ(TIMER_latecount.load() - late, c.expectLate) << c.dueFromNow;
  }
  TIMER_running = 0;
}

TEST(Timer, FractionCarriesBetweenTicks) {
  Drive drive(7000, /*fire=*/false);
  TIMER_running = 300;
  TIMER_step = 65536000u / 300;  // 3 1/3 ms a tick
  TIMER_fraction = 0;
  TIMER_nextdue = 7000;
  std::vector<uint32_t> gaps;
  for (int i = 0; i < 6; ++i) {
    const uint32_t before = TIMER_nextdue;
    TIMER_callback();
    gaps.push_back(TIMER_nextdue - before);
  }
  TIMER_running = 0;
  // The step truncates to just under 3 1/3, so the carry comes on the fourth.
  EXPECT_EQ(gaps, (std::vector<uint32_t>{3, 3, 3, 4, 3, 3}));
}

std::atomic<int> gTickCalls[9];
std::atomic<bool> gTickOnTimerThread{true};
template <int N>
void CountTick() {
  ++gTickCalls[N];
  if (THREAD_iscurrent(nullptr)) gTickOnTimerThread = false;
}

TEST(Timer, TickFunctionsRunOnTheTimerThreadOnceEach) {
  Drive drive(0xFFFFFF00u);  // the clock wraps during the test
  TIMER_init(1000);
  TIMER_addtick(CountTick<0>);
  TIMER_addtick(CountTick<0>);
  TIMER_addtick(CountTick<1>);
  TIMER_addtick(CountTick<2>);
  TIMER_addtick(CountTick<3>);
  TIMER_addtick(CountTick<4>);
  TIMER_addtick(CountTick<5>);
  TIMER_addtick(CountTick<6>);
  Drive::Tick();  // the drive's own tick function takes the last slot
  TIMER_addtick(CountTick<7>);  // the ninth: no room
  Drive::Tick();
  for (auto &c : gTickCalls) c = 0;
  const uint32_t start = TIMER_get();
  for (int i = 0; i < 300; ++i) Drive::Tick();
  // Once per counted tick, however the wakes merged.
  const int counted = static_cast<int>(TIMER_get() - start);
  EXPECT_GE(counted, 300);
  EXPECT_EQ(gTickCalls[0].load(), counted);
  EXPECT_EQ(gTickCalls[6].load(), counted);
  EXPECT_EQ(gTickCalls[7].load(), 0);
  EXPECT_TRUE(gTickOnTimerThread);

  // Held ticks do not wake the thread.
  TIMER_hold();
  const uint32_t held = TIMER_get();
  Drive::Advance(5);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(TIMER_get(), held);
  EXPECT_EQ(TIMER_release(), 0u);
  EXPECT_EQ(TIMER_release(), 0u);

  TIMER_removetick(CountTick<0>);
  const int calls = gTickCalls[0];
  Drive::Tick();
  EXPECT_EQ(gTickCalls[0].load(), calls);
  for (auto f : {CountTick<1>, CountTick<2>, CountTick<3>, CountTick<4>, CountTick<5>,
                 CountTick<6>})
    TIMER_removetick(f);
}

TEST(Timer, SlowCounterCountsEighteenASecond) {
  Drive drive(100);
  TIMER_init(100);
  Drive::Tick();
  const uint32_t slow = TIMER_slowticks.load();
  const uint32_t from = Drive::now;
  while (Drive::now - from < 1000) Drive::Tick();  // a second of clock
  // Elapsed ms x 1193 / 65536 (18.2 a second); the carried fraction may add one.
  const uint32_t whole = (Drive::now - from) * 1193u / 65536u;
  EXPECT_GE(TIMER_slowticks.load() - slow, whole);
  EXPECT_LE(TIMER_slowticks.load() - slow, whole + 1);
}

TEST(Timer, DeadlinesAndElapsedAcrossTheWrap) {
  TIMER_stop();
  TIMER_reset();
  EXPECT_EQ(TIMER_elapsed(), 0u);
  TIMER_ticks = 0xFFFFFFF0u;
  EXPECT_EQ(TIMER_elapsed(), 0xFFFFFFF0u);
  TIMER_setdeadline(0x20);
  const struct {
    uint32_t now;
    bool passed;
  } cases[] = {{0xFFFFFFF0u, false}, {0xFFFFFFFFu, false}, {0x0F, false}, {0x10, true},
               {0x11, true}, {0x7FFFFFF0u, true}};
  for (const auto &c : cases) {
    TIMER_ticks = c.now;
    EXPECT_EQ(TIMER_deadlinepassed(), c.passed) << std::hex << c.now;
  }
  TIMER_ticks = 0x05;
  EXPECT_EQ(TIMER_elapsed(), 0x15u);
  TIMER_reset();
  EXPECT_EQ(TIMER_get(), 0u);
  EXPECT_TRUE(TIMER_deadlinepassed());
}

std::atomic<int> gLowCalls[9];
template <int N>
void CountLow() {
  ++gLowCalls[N];
}

TEST(Timer, SecondaryTimer) {
  TIMER_stop();
  for (auto &c : gLowCalls) c = 0;
  LOWTIMER_add(CountLow<0>);
  LOWTIMER_add(CountLow<0>);
  EXPECT_TRUE(LOWTIMER_running());
  LOWTIMER_add(CountLow<1>);
  LOWTIMER_add(CountLow<2>);
  LOWTIMER_add(CountLow<3>);
  LOWTIMER_add(CountLow<4>);
  LOWTIMER_add(CountLow<5>);
  LOWTIMER_add(CountLow<6>);
  LOWTIMER_add(CountLow<7>);
  LOWTIMER_add(CountLow<8>);  // no room
  while (gLowCalls[7] == 0) {
    LOWTIMER_wake();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_GT(gLowCalls[0].load(), 0);
  EXPECT_EQ(gLowCalls[8].load(), 0);
  for (auto f : {CountLow<0>, CountLow<1>, CountLow<2>, CountLow<3>, CountLow<4>, CountLow<5>,
                 CountLow<6>}) {
    LOWTIMER_remove(f);
    EXPECT_TRUE(LOWTIMER_running());
  }
  LOWTIMER_remove(CountLow<7>);
  EXPECT_FALSE(LOWTIMER_running());
}

TEST(Timer, RealClockAdvancesTheTick) {
  ASSERT_EQ(TIMER_init(1000), 1000);
  const uint32_t start = TIMER_get();
  while (TIMER_get() - start < 20) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  TIMER_stop();
  EXPECT_EQ(TIMER_rate.load(), 0u);
  const uint32_t stopped = TIMER_get();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(TIMER_get(), stopped);
}

}  // namespace
