// The busy message pump: it keeps the screen moving while the main thread is
// held, takes the main window's interface messages and deferred clicks, and
// leaves golf and network messages to the main loop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "app/winmain.h"
#include "sys/appstate.h"
#include "ui/busy_pump.h"
#include "ui/ui_thread_check.h"
#include "ui_display_fixture.h"

namespace {

struct Seen {
  uint32_t message;
  std::thread::id thread;
};
std::mutex gSeenLock;
std::vector<Seen> gSeen;

PlatResult Record(PlatHwnd, uint32_t message, PlatWParam, PlatLParam) {
  std::lock_guard<std::mutex> lock(gSeenLock);
  gSeen.push_back({message, std::this_thread::get_id()});
  return 0;
}

std::atomic<int> gFrames{0};
int CountingIdle() {
  ++gFrames;
  return IdleFrame();
}

std::thread::id gFiredOn;
bool gOwnedWhenFired = false;
int32_t Fired(GenericControl *) {
  gFiredOn = std::this_thread::get_id();
  gOwnedWhenFired = UiThreadOwnsUi();
  return 0;
}

// A control that counts its frames: the screen animates while it grows.
class Ticker : public UiControl {
 public:
  Ticker() : UiControl(kUiEnabled | kUiShown, 0, 0, 0, nullptr) {}
  int32_t Update() override {
    ++updates;
    return 1;
  }
  std::atomic<int> updates{0};
};

class Pump : public uitest::OnDisplay {
 protected:
  void SetUp() override {
    uitest::OnDisplay::SetUp();
    SetAppActive();
    PLAT_RegisterClass("UiPumpRecord", Record, 0);
    window_ = PLAT_CreateWindow(0, "UiPumpRecord", "queue", 0, 0, 0, 10, 10, 0);
    queue_ = gQueueWindow;
    gQueueWindow = window_;
    gSeen.clear();
    gFrames = 0;
    BusyPumpHooks hooks;
    hooks.idleFrame = CountingIdle;
    SetBusyPumpHooks(hooks);
  }
  void TearDown() override {
    StopBusyPump();
    SetBusyPumpHooks(BusyPumpHooks{});
    gQueueWindow = queue_;
    PLAT_DestroyWindow(window_);
    uitest::OnDisplay::TearDown();
  }
  PlatHwnd window_ = 0, queue_ = 0;
};

TEST_F(Pump, StopWithoutStartReturnsAtOnce) {
  StopBusyPump();
  EXPECT_FALSE(BusyPumpRunning());
  EXPECT_TRUE(UiThreadOwnsUi());
}

TEST_F(Pump, HeldMainThreadKeepsTheScreenMovingAndLeavesGolfMessagesToTheMainLoop) {
  UiScreen screen;
  auto *ticker = new Ticker;
  auto *button = new GenericControl(&screen, 0, 1, 0, kUiEnabled | kUiShown, 0, nullptr);
  button->SetRect(10, 10, 50, 30);
  button->SetAction(Fired);
  ASSERT_EQ(screen.AddControl(ticker), 0);
  ASSERT_EQ(screen.AddControl(button), 0);
  gCurrentScreen = &screen;
  button->Activate(0);  // its click sound ends at once: the pump's first frame posts it and fires it

  std::thread *pump = StartBusyPump();
  ASSERT_NE(pump, nullptr);
  EXPECT_EQ(StartBusyPump(), pump);  // a second start keeps the running pump
  EXPECT_FALSE(UiThreadOwnsUi());    // the main thread must leave the interface alone now
  PLAT_PostMessage(gQueueWindow, 0x700, 1, 0);
  PLAT_PostMessage(gQueueWindow, WM_KEYDOWN, VK_DOWN, 0);
  PLAT_PostMessage(gQueueWindow, 0x1400, 2, 0);
  // The long work, until the pump has run frames, animated the screen and
  // taken the key (the click fires on its first frame).
  auto keyTaken = [] {
    std::lock_guard<std::mutex> lock(gSeenLock);
    return !gSeen.empty();
  };
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while ((gFrames.load() <= 10 || ticker->updates.load() <= 10 || !keyTaken()) &&
         std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  StopBusyPump();
  EXPECT_FALSE(BusyPumpRunning());
  EXPECT_TRUE(UiThreadOwnsUi());

  EXPECT_GT(gFrames.load(), 10);
  EXPECT_GT(ticker->updates.load(), 10);
  EXPECT_NE(gFiredOn, std::thread::id{});
  EXPECT_NE(gFiredOn, std::this_thread::get_id());
  EXPECT_TRUE(gOwnedWhenFired);
  {
    std::lock_guard<std::mutex> lock(gSeenLock);
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].message, static_cast<uint32_t>(WM_KEYDOWN));
    EXPECT_NE(gSeen[0].thread, std::this_thread::get_id());
  }
  // The main loop finds the golf and network messages after the pump stopped.
  PlatMsg m;
  std::vector<uint32_t> left;
  while (PLAT_PeekMessage(&m, gQueueWindow, 0, 0, PM_REMOVE)) {
    left.push_back(m.message);
    PLAT_DispatchMessage(&m);
  }
  EXPECT_EQ(left, (std::vector<uint32_t>{0x700, 0x1400}));
  EXPECT_EQ(gSeen.back().thread, std::this_thread::get_id());
  gCurrentScreen = nullptr;
}

}  // namespace
