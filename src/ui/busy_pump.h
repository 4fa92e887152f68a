// The busy message pump: while long front-end work holds the main thread
// (connecting, waiting for other players), a second thread keeps the game
// alive. It takes the main queue window's interface messages (ids up to
// 0x3FF) and deferred clicks (0x900) and otherwise runs whole idle frames,
// so the current screen, the busy cursor and the animations keep moving.
// Golf messages (0x700), network messages (0x1400) and every other id stay
// queued for the main loop.
#pragma once

#include <thread>

// What the pump runs of the program; the program's start-up sets them.
struct BusyPumpHooks {
  int (*idleFrame)() = nullptr;
  void (*suspendApp)() = nullptr;
  int (*resumeApp)() = nullptr;
  // The main window is minimised (none: never).
  bool (*minimised)() = nullptr;
};
void SetBusyPumpHooks(const BusyPumpHooks &hooks);
// Whether none was set (the pump would run no idle frame).
bool BusyPumpHooksAreStandIns();

// Starts the pump thread at once and returns it; while it runs, the same
// thread is returned.
std::thread *StartBusyPump();
// Clears the run flag and, when a thread was started, waits for it to end.
// Not from the pump's own thread.
void StopBusyPump();
bool BusyPumpRunning();
// Whether the pump has been told to stop (work it runs ends early then).
bool BusyPumpStopRequested();
// Whether the calling thread is the pump's.
bool OnBusyPumpThread();
