/*
 * Runs window messages and idle frames on a second thread, one PumpTurn after another, until
 * StopBusyPump clears gPumpRun and joins it. The hooks are copied and read without a lock by each
 * turn, so they belong in place before StartBusyPump.
 */
#include "ui/busy_pump.h"

#include <atomic>
#include <cassert>

#include "platform/platform.h"
#include "platform/winmsg.h"
#include "sys/appstate.h"
#include "ui/generic_control.h"
#include "ui/screen_manager.h"
#include "ui/ui_thread_check.h"

namespace {

std::atomic<uint32_t> gPumpRun{0};
std::thread *gPumpThread = nullptr;
std::atomic<std::thread::id> gPumpThreadId{};
BusyPumpHooks gHooks;

// One turn takes at most one message; an idle frame runs only when neither an interface message
// nor a deferred click waits.
void PumpTurn() {
  if (!IsAppActive()) {
    if (gHooks.minimised && gHooks.minimised()) {
      if (gHooks.suspendApp) gHooks.suspendApp();
    } else if (gHooks.resumeApp) {
      gHooks.resumeApp();
    }
  }
  gFrameTick = PLAT_GetTickCount();
  PlatMsg msg;
  if (PLAT_TakeWindowMessage(&msg, gQueueWindow, 0, 0x3FF)) {
    PLAT_DispatchMessage(&msg);
  } else if (PLAT_TakeWindowMessage(&msg, gQueueWindow, kDeferredClickMessage, kDeferredClickMessage)) {
    RunDeferredClick(static_cast<uint32_t>(msg.wParam), msg.lParam);
  } else if (gHooks.idleFrame) {
    gHooks.idleFrame();
  }
}

void PumpBody() {
  gPumpThreadId.store(std::this_thread::get_id());
  while (gPumpRun.load()) PumpTurn();
}

}  // namespace

void SetBusyPumpHooks(const BusyPumpHooks &hooks) { gHooks = hooks; }
bool BusyPumpHooksAreStandIns() {
  return !gHooks.idleFrame && !gHooks.suspendApp && !gHooks.resumeApp && !gHooks.minimised;
}

// Without a pump the stored id is the empty one, and then every thread passes.
bool UiThreadOwnsUi() {
  const std::thread::id pump = gPumpThreadId.load();
  return pump == std::thread::id{} || pump == std::this_thread::get_id();
}

bool BusyPumpRunning() { return gPumpThread != nullptr; }
bool BusyPumpStopRequested() { return gPumpRun.load() == 0; }
bool OnBusyPumpThread() { return gPumpThreadId.load() == std::this_thread::get_id(); }

std::thread *StartBusyPump() {
  // A second start while the pump runs keeps the running thread: a second
  // thread over the same queue and pages would race the first.
  if (gPumpThread) return gPumpThread;
  // Set before the thread exists, or PumpBody could read 0 and end at once.
  gPumpRun.store(1);
  gPumpThread = new std::thread(PumpBody);
  // Also stored here, so the caller has lost the interface by the time this returns, even if
  // PumpBody has not run yet.
  gPumpThreadId.store(gPumpThread->get_id());
  return gPumpThread;
}

void StopBusyPump() {
  gPumpRun.store(0);
  if (!gPumpThread) return;
  assert(gPumpThread->get_id() != std::this_thread::get_id());
  gPumpThread->join();
  delete gPumpThread;
  gPumpThread = nullptr;
  // Cleared only after the join, so ownership returns once the last turn is over.
  gPumpThreadId.store(std::thread::id{});
}
