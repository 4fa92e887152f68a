// What a copy of the game driven by a test through its standard input needs
// on both sides of its threads: one writer of its report lines, the
// program's queue window, work run on the main thread between its messages,
// and the wait for the input queued before to be taken.
#pragma once

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/winmsg.h"
#include "ui/generic_control.h"
#include "ui/screen_manager.h"

namespace copyprogram {

inline std::mutex gOut;

inline void Say(const std::string &line) {
  std::lock_guard<std::mutex> lock(gOut);
  std::fprintf(stdout, "%s\n", line.c_str());
  std::fflush(stdout);
}

// The program's queue window, found through the platform's own locked
// window table once the main thread has made and named it (the program's
// handle is the main thread's own variable, which this thread must not
// read). Waits for it.
inline PlatHwnd FoundQueueWindow() {
  static std::atomic<PlatHwnd> found{0};
  PlatHwnd window = found.load();
  while (!window) {
    window = PLAT_FindWindow("QWindow", "QRLQW");
    if (!window) usleep(10000);
  }
  found = window;
  return window;
}

// Runs its work on the main thread: a deferred click of a control no screen
// holds.
class MainThreadWork : public GenericControl {
 public:
  MainThreadWork() : GenericControl(nullptr, 0, 0, 3, 0, 0, nullptr) {}
  int32_t Fire() override {
    std::vector<std::function<void()>> work;
    uint64_t taken = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      work.swap(work_);
      taken = posted_;
    }
    for (auto &w : work) w();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ran_ = taken;
    }
    ran_signal_.notify_all();
    return 0;
  }
  // Queued in order: a command that follows another at once is not lost.
  // Returns once the work has run. Its wake-up is a deferred click, and a
  // dialog or message box that closes drops the deferred clicks still
  // queued (a click meant for it must not fire on the screen beneath), ours
  // among them: the wake-up is posted again until the work has run, a
  // minute at most (the test's own checks then tell what was lost).
  void Post(std::function<void()> work) {
    uint64_t ticket = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      work_.push_back(std::move(work));
      ticket = ++posted_;
    }
    const PlatHwnd window = FoundQueueWindow();
    std::unique_lock<std::mutex> lock(mutex_);
    for (int i = 0; i < 300 && ran_ < ticket; ++i) {
      lock.unlock();
      PLAT_PostMessage(window, kDeferredClickMessage, kDeferredClickId, ClickHandle());
      lock.lock();
      ran_signal_.wait_for(lock, std::chrono::milliseconds(200), [&] { return ran_ >= ticket; });
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable ran_signal_;
  std::vector<std::function<void()>> work_;
  uint64_t posted_ = 0;  // work queued so far
  uint64_t ran_ = 0;     // of which has run
};

inline MainThreadWork *gWork = nullptr;

// Whether a control of the screen has taken a click or key whose action
// waits for its sound to end (it fires from a later frame).
inline bool ClickPending() {
  UiScreen *screen = gCurrentScreen;
  for (uint32_t i = 0; screen && i < screen->ControlCount(); ++i)
    if (auto *c = dynamic_cast<GenericControl *>(screen->ControlAt(i)); c && (c->style_ & kStylePending)) return true;
  return false;
}

// Waits until the main thread has taken the input queued before and no
// action waits to fire: a control drops a click that comes while its last
// one is pending, and a loaded machine runs the copy's frames slowly.
// Gives up after a while (a loop that runs no deferred work): the test's
// own checks tell what was lost.
inline void AwaitInputTaken() {
  for (int i = 0; i < 300; ++i) {
    auto pending = std::make_shared<std::promise<bool>>();
    std::future<bool> answer = pending->get_future();
    gWork->Post([pending] { pending->set_value(ClickPending()); });
    if (answer.wait_for(std::chrono::seconds(2)) == std::future_status::ready && !answer.get()) return;
    usleep(20000);
  }
}


}  // namespace copyprogram
