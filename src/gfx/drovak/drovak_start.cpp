// Starting and stopping the renderer on the library window, the 3-D video
// mode, the callbacks handed to the module, and the hooks that keep the
// current window and the error box in step with the renderer.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "gfx/cora/display.h"
#include "gfx/cora/libwindow.h"
#include "gfx/cora/window.h"
#include "gfx/drovak/drovak_driver.h"
#include "gfx/drovak/texchop.h"
#include "platform/winmsg.h"
#include "sys/cora/cora_error.h"
#include "sys/cora/cora_print.h"
#include "sys/cora/cora_synctask.h"
#include "sys/cora/cora_thread.h"

namespace {

// Non-zero from a successful start until DROVAK_stop clears it. DROVAK_stop does nothing while it
// is 0, so stopping twice does no harm.
int gStarted = 0;            // result of the last DROVAK_init made by DROVAK_start
bool gExitStopRegistered = false;
bool gLoadedBySet3d = false;  // GRAPH_set3dmode loaded the module itself
int g3dMode = 0;              // the module's number of the current mode, 0 = none
bool gClose3dRegistered = false;
bool gHookInstalled = false;
// The module's own window entry while WindowHook stands in its place in the table, null otherwise.
int32_t (*gSavedWindow)(int32_t) = nullptr;
int gLockHeld = 0;
int gDirectDrawGeneration = 0;
std::string gDefaultName;
// Taken during static initialisation, so it names the thread that runs the program's initialisers.
// GRAPH_abort3d compares against it.
std::thread::id gMainThread = std::this_thread::get_id();

CRITSECT *DisplayLock() { return THREAD_displaylock(); }

// ---- callbacks ---------------------------------------------------------------

void CbSyncTasks() { SYNCTASK_run(0); }

void *CbGetHwnd() { return GRAPH_gethwnd(); }

// Answers 0 for a hand-over and 1 for a release. The generation rises in both cases, so an older
// count shows that the object has changed.
intptr_t CbDirectDraw(void *object) {
  // There is no display object interface to query here: a given object is
  // kept as it is, and the generation count follows every hand-over.
  if (object) {
    CORA_display.directdraw = object;
    ++gDirectDrawGeneration;
    return 0;
  }
  CORA_display.directdraw = nullptr;
  ++gDirectDrawGeneration;
  return 1;
}

void CbLock(int32_t enter) {
  CRITSECT *lock = DisplayLock();
  if (enter == 1) {
    CRIT_enter(lock);
    gLockHeld = 1;
  } else {
    // Cleared before the lock is left; afterwards another thread could already have entered and
    // set it to 1.
    gLockHeld = 0;
    CRIT_leave(lock);
  }
}

void CbMessage(int32_t kind, const char *text) {
  if (!text) return;
  if (kind == 0) {
    // The text goes through "%s" so that a percent sign in the module's message is not read as a
    // format.
    ERROR_REPORT("%s", text);
    return;
  }
  debugprint(kind == 2 ? PRINT_ALERT : PRINT_GRAPHICS, "%s", text);
}

void CbEvent(int32_t code, intptr_t) {
  if (code == DROVAK_EVENT_RESET && DROVAK_callbacktable.resethook) DROVAK_callbacktable.resethook();
}

void *CbNativeWindow(void *hwnd) {
  return PLAT_NativeWindow(static_cast<PlatHwnd>(reinterpret_cast<uintptr_t>(hwnd)));
}

uint32_t PollTask(uint32_t, int32_t) {
  // Closing the module empties the table without removing this task, so the entry is tested on
  // each run.
  if (DROVAK.setstate) DROVAK.setstate(DROVAK_STATE_POLL, 0);
  return 0;
}

void ExitStop() {
  DROVAK_stop(1);
}

void Close3dAtExit() { GRAPH_close3d(); }

void ModeCallback(int32_t code, intptr_t value) {
  // Keeps the number right when the module reports a mode change through its callback; other codes
  // are ignored.
  if (code == DROVAK_MODECODE_SETMODE) g3dMode = static_cast<int>(value);
}

// Stands in for the module's window entry. It unlocks the current window and blanks its record
// down to type and depth, and only when the module accepts the number does it fill the record from
// the display. After a refusal the record stays blank.
int32_t WindowHook(int32_t n) {
  WINDOW_unlock();
  const WINDOW *display = WINDOW_getdisplay();
  const uint8_t type = display->type, depth = display->depth;
  std::memset(&WINDOW_current, 0, sizeof WINDOW_current);
  WINDOW_current.type = type;
  WINDOW_current.depth = depth;
  if (!gSavedWindow) return 0;
  int32_t r = gSavedWindow(n);
  if (r) {
    WINDOW_current = *display;
    WINDOW_current.drovakid = static_cast<uint8_t>(n);
    // The copied shape and pixel addresses belong to the display record, not to window n.
    WINDOW_current.shape = nullptr;
    WINDOW_current.pixels = nullptr;
  }
  return r;
}

}  // namespace

// Filled by position, so the order must match DROVAK_callbacks. DROVAK_countreset lands in
// resethook, which CbEvent calls on a display reset.
DROVAK_callbacks DROVAK_callbacktable = {
    CbSyncTasks, CbGetHwnd, GRAPH_sethandler, GRAPH_gethandler, CbDirectDraw, CbLock, CbMessage, CbEvent,
    DROVAK_countreset, CbNativeWindow, GRAPH_runonwindowthread,
};

void DROVAK_countreset() { CORA_countreset(); }
int DROVAK_resetcount() { return static_cast<int>(CORA_displayresets.load()); }
int DROVAK_directdrawgeneration() { return gDirectDrawGeneration; }
int DROVAK_islocked() { return gLockHeld; }

// ---- start and stop ----------------------------------------------------------

int DROVAK_start(int windowed) {
  if (!DROVAK_loaded()) return gStarted;
  if (CORA_displayrequest.width == 0) CORA_displayrequest.width = 640;
  if (CORA_displayrequest.height == 0) CORA_displayrequest.height = 480;
  DisplayLock();

  bool haveWindow = GRAPH_gethwnd() != nullptr;
  // A windowed start rebuilds an existing library window, while a full-screen start keeps it.
  if (windowed && haveWindow) {
    GRAPH_close();
    haveWindow = false;
  }
  if (!haveWindow && !GRAPH_init(CORA_displayrequest.width, CORA_displayrequest.height, !windowed))
    return gStarted;

  // The module expects these three states before init. The callback table is passed by address and
  // must outlive the module's use of it.
  DROVAK.setstate(DROVAK_STATE_WINDOWED, windowed ? 1 : 0);
  DROVAK.setstate(DROVAK_STATE_HWND, reinterpret_cast<intptr_t>(GRAPH_gethwnd()));
  DROVAK.setstate(DROVAK_STATE_CALLBACKS, reinterpret_cast<intptr_t>(&DROVAK_callbacktable));
  int r = DROVAK.init();
  if (r == 0) {
    GRAPH_close();
    return gStarted;
  }
  // The task is added only if the module answers non-zero; DROVAK_stop asks the same question
  // before removing it.
  if (DROVAK.setstate(DROVAK_STATE_POLL, 0)) SYNCTASK_add(PollTask, 1, 1);
  if (!gExitStopRegistered) {
    gExitStopRegistered = true;
    std::atexit(ExitStop);
  }
  ERROR_unlockhook = DROVAK_abortstop;
  TEXCHOP_installprims();
  gStarted = r;
  return gStarted;
}

// The order matters: polling ends first, then the module restores the display while the library
// window still exists, and only then is the window closed.
void DROVAK_stop(int closewindow) {
  if (!gStarted) return;
  if (DROVAK_loaded()) {
    if (DROVAK.setstate(DROVAK_STATE_POLL, 0)) SYNCTASK_remove(PollTask);
    DROVAK.restore();
  }
  if (closewindow) GRAPH_close();
  gStarted = 0;
}

CRITSECT *DROVAK_abortstop() {
  DROVAK_stop(1);
  ERROR_unlockhook = nullptr;
  return nullptr;
}

// The main thread can shut 3-D down completely. Any other thread only minimises the window and
// returns the display lock still held, to be left after the error box closes.
CRITSECT *GRAPH_abort3d() {
  if (std::this_thread::get_id() == gMainThread) {
    GRAPH_close3d();
    return nullptr;
  }
  CRITSECT *lock = DisplayLock();
  CRIT_enter(lock);
  if (void *hwnd = GRAPH_gethwnd()) PLAT_ShowWindow(static_cast<PlatHwnd>(reinterpret_cast<uintptr_t>(hwnd)), SW_MINIMIZE);
  return lock;
}

// ---- window hook -------------------------------------------------------------

void DROVAK_installwindowhook() {
  if (!DROVAK_loaded()) return;
  DROVAK.setstate(DROVAK_STATE_MODECALLBACK, reinterpret_cast<intptr_t>(&ModeCallback));
  // Without this test a second call would save WindowHook as the module's entry, and the hook
  // would then call itself without end.
  if (!gHookInstalled) {
    gSavedWindow = DROVAK.window;
    DROVAK.window = WindowHook;
    gHookInstalled = true;
  }
}

void DROVAK_removewindowhook() {
  if (DROVAK_loaded()) DROVAK.setstate(DROVAK_STATE_MODECALLBACK, 0);
  if (gHookInstalled) {
    DROVAK.window = gSavedWindow;
    gSavedWindow = nullptr;
    gHookInstalled = false;
  }
}

void DROVAK_forgetwindowhook() {
  // The module is going: its window entry must never be called again.
  gSavedWindow = nullptr;
  // Clearing the flag keeps DROVAK_removewindowhook from writing the null pointer back, and lets
  // the next module be hooked.
  gHookInstalled = false;
}

// ---- 3-D video mode ----------------------------------------------------------

int findvideomode(int width, int height, int depth, int pages, int depthbuffer) {
  if (!DROVAK_loaded() || !DROVAK.about) return 0;
  const DROVAK_aboutrecord *about = DROVAK.about();
  if (!about || !about->modes) return 0;
  // Lower scores are better and 10000 means unfit. The comparison is strict, so an unfit mode is
  // never chosen and the earlier of two equal modes wins.
  int best = 0, bestScore = 10000;
  for (uint32_t n = 1; n <= about->modeCount; ++n) {
    const DROVAK_mode &m = about->modes[n];
    int score;
    const int modePages = depthbuffer ? m.pagesWithDepth : m.pagesNoDepth;
    if (m.width != width || m.height != height || !m.available || modePages < pages) {
      score = 10000;
    } else {
      const int md = m.bitsPerPixel;
      int e = md - depth;
      // Too few bits cost double. For a request of 16, a 15-bit mode scores 2 and a 32-bit mode
      // 16, so the 15-bit one wins. For a request of 8, a 16-bit mode scores 8 * 4 = 32.
      if (e < 0) e = (depth - md) * 2;
      if (md > 8) score = depth > 8 ? e : e * 4;
      else score = depth > 8 ? 10000 : e;
    }
    if (score < bestScore) {
      bestScore = score;
      best = static_cast<int>(n);
      if (score == 0) break;
    }
  }
  return best;
}

int GRAPH_set3dmode(int width, int height, int depth, int pages, int depthbuffer) {
  if (width == 0) width = 640;
  if (height == 0) height = 480;
  if (depth == 0) depth = 16;
  if (pages == 0) pages = 2;
  // A value of 1 means a depth buffer as deep as the colour: depth 16 gives DROVAK_DEPTH_16, depth
  // 32 gives DROVAK_DEPTH_24.
  if (depthbuffer == 1) depthbuffer = depth;
  int kind = depthbuffer == 0 ? DROVAK_DEPTH_NONE : (depthbuffer < 24 ? DROVAK_DEPTH_16 : DROVAK_DEPTH_24);

  if (!DROVAK_loaded()) {
    gDefaultName = *DROVAK_dllname() ? DROVAK_dllname() : "hq6z.dll";
    // Makes GRAPH_close3d unload the module again; one that was already loaded stays.
    gLoadedBySet3d = true;
    if (!DROVAKDRIVER_set(gDefaultName.c_str())) return 0;
  }
  CORA_displayrequest.width = width;
  CORA_displayrequest.height = height;
  const bool windowed = (CORA_displayrequest.flags & CORA_DISPLAY_FULLSCREEN) == 0;
  if (!DROVAK_start(windowed ? 1 : 0)) return 0;

  if (g3dMode == 0) {
    if (!gClose3dRegistered) {
      gClose3dRegistered = true;
      // DROVAK_start has registered ExitStop by now, and exit handlers run in reverse order, so
      // this one runs while the renderer is still started.
      std::atexit(Close3dAtExit);
    }
    // Must follow DROVAK_start, which installs its own abort hook.
    ERROR_unlockhook = GRAPH_abort3d;
    DROVAK_installwindowhook();
  }

  int mode = findvideomode(width, height, depth, pages, kind != DROVAK_DEPTH_NONE);
  if (mode == 0 && kind != DROVAK_DEPTH_NONE) {
    const DROVAK_aboutrecord *about = DROVAK.about();
    if (about && (about->caps & DROVAK_CAP_DEPTHOPTIONAL)) {
      // Second try without a depth buffer, only for modules that declare it optional. The request
      // record is changed only if a mode is found.
      mode = findvideomode(width, height, depth, pages, 0);
      if (mode) {
        kind = DROVAK_DEPTH_NONE;
        CORA_displayrequest.depthbuffer = 0;
      }
    }
  }
  // With no fitting mode the first one is tried, and setvideomode may still refuse it.
  if (mode == 0) mode = 1;

  int r = DROVAK.setvideomode(mode, pages, kind);
  if (r && DROVAK.about()) {
    if (WINDOW_set(WINDOW_getdisplay())) {
      WINDOW_unset();
      g3dMode = mode;
      const WINDOW *display = WINDOW_getdisplay();
      // The mode set may differ from the one asked for, so the request takes the display's real
      // size.
      CORA_displayrequest.width = display->width;
      CORA_displayrequest.height = display->height;
      CORA_display.depth = display->depth;
      CORA_displayrequest.pagecount = pages;
    } else {
      WINDOW_unset();
      r = 0;
    }
  }
  // The registry store writes through on every change; nothing to flush.
  return r ? 1 : 0;
}

void GRAPH_close3d() {
  if (g3dMode == 0) return;
  WINDOW_unset();
  // The renderer must stop before the module is unloaded, because DROVAK_stop calls restore
  // through the table.
  DROVAK_stop(1);
  if (gLoadedBySet3d) {
    DROVAKDRIVER_set(nullptr);
    gLoadedBySet3d = false;
  }
  g3dMode = 0;
  ERROR_unlockhook = nullptr;
}

int GRAPH_get3dmode() { return g3dMode; }

int GRAPH_current3dwindow() { return WINDOW_current.drovakid; }

// The record needs room for three words; a null one is ignored.
void GRAPH_desktopsize(int32_t *record) {
  if (!record) return;
  int w = 0, h = 0;
  PLAT_GetDesktopSize(&w, &h);
  record[0] = w;
  record[1] = h;
  record[2] = 0;
}

void WINDOW_reselect() {
  WINDOW_saved saved;
  WINDOW_save(&saved);
  WINDOW_unset();
  WINDOW_restore(&saved);
}
