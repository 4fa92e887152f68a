// The library window, its message thread, the handler table, the keyboard
// ring and the input handlers.
//
// The window is a window of the platform layer owned by the library window
// thread: with a display it is an SDL2 window whose events the platform
// layer turns into WM_ messages on this thread; headless it exists in memory
// only and receives whatever is posted to it.
//
// Full screen leaves the system's screen-saver and power settings alone: the
// display layer inhibits the screen saver for this process only while it
// runs, so nothing is left switched off should the game end abruptly.
#include "gfx/cora/libwindow.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "gfx/cora/display.h"
#include "gfx/cora/window.h"
#include "gfx/drovak/drovak_driver.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "sys/cora/cora_dllpath.h"
#include "sys/cora/cora_error.h"
#include "sys/cora/cora_synctask.h"
#include "sys/cora/cora_thread.h"
#include "sys/util/util.h"

namespace {

// ---- state -------------------------------------------------------------------

struct HandlerEntry {
  uint32_t message;
  GRAPH_handler handler;
};

// Guards the handler table. The window thread also holds it through each dispatch, so a
// GRAPH_sethandler call from another thread waits until the current message has been handled.
CRITSECT *gHandlerLock = nullptr;
// Kept sorted by message with at most one entry for each, because lookup and insertion both use a
// binary search. Only the first gHandlerCount entries are valid.
HandlerEntry gHandlers[GRAPH_MAXHANDLERS];
int gHandlerCount = 0;

CRITSECT *gRingLock = nullptr;
uint32_t gRing[32];
int gRingRead = 0, gRingWrite = 0, gRingSize = 32;
// Read and write positions are equal both when the ring is empty and when it is full, so this
// count is what tells the two apart.
int gRingCount = 0;  // keys held: a ring of n holds n keys

// Indexed by scan code after any renaming by gScanMap. Atomic because the window thread writes it
// while KEY_statebyte may be called from other threads.
std::atomic<uint8_t> gKeyDown[128];
uint32_t gLastScan = 0;
KEY_translatefn gTranslate = nullptr;
const uint8_t *gScanMap = nullptr;  // 128 entries, or null
std::atomic<int> gRawKeys{0};

GRAPH_mousefn gMouseHook = nullptr;

// Wanted records that GRAPH_hookkeys was called; installed says whether keys are filtered at the
// moment. Losing activation clears only the second, so OnActivate can restore the filter when the
// window comes back.
std::atomic<int> gHookWanted{0};
std::atomic<int> gHookInstalled{0};
std::atomic<int> gAltCombinations{0};
GRAPH_keyhookfn gKeyCallback = nullptr;

std::string gAppName;
bool gAppNameSet = false;
// GRAPH_init calls not yet matched by GRAPH_close. The window class is registered when this leaves
// 0 and unregistered when it returns to 0.
int gClassCount = 0;
bool gFirstInit = true;

// Start-up hand-over between GRAPH_init and the window thread.
std::atomic<int> gStartupPublished{0};  // 1 published, 2 signalled by GRAPH_init
std::atomic<PlatHwnd> gNewWindow{0};
std::atomic<int> gThreadFailed{0};
std::atomic<int> gDestroyRequest{0};
std::atomic<PlatHwnd> gWindow{0};

int gWidth = 640, gHeight = 480;
bool gFullScreen = false;
constexpr int kCentred = -8192;  // a first window's position: centred by the platform
int gKeptX = kCentred, gKeptY = kCentred;
// The record of the thread that owns the current window (each window thread
// has its own, so closing an old window waits for the right thread).
std::atomic<THREADREC *> gOwnerRecord{nullptr};

PlatHwnd Hwnd() { return gWindow.load(); }

// Keeps the atomic handle and the copy in CORA_display the same. The handle also controls the
// window thread, whose message loop runs only while it equals that thread's own window.
void SetWindow(PlatHwnd h) {
  gWindow.store(h);
  CORA_display.hwnd = reinterpret_cast<void *>(static_cast<uintptr_t>(h));
}

// Used while waiting for the window thread: sync tasks go on being served between the
// one-millisecond sleeps, so a wait does not hold them up.
void Yield() {
  SYNCTASK_run(0);
  PLAT_Sleep(1);
}

// ---- handlers registered by the library ------------------------------------------

int OnActivateApp(void *, void *, uint32_t, uintptr_t wParam, intptr_t, intptr_t *) {
  CORA_display.active = wParam ? 1 : 0;
  return 0;
}

int OnActivate(void *, void *hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t *result) {
  const PlatHwnd h = static_cast<PlatHwnd>(reinterpret_cast<uintptr_t>(hwnd));
  const bool active = PLAT_LOWORD(wParam) != WA_INACTIVE;
  const bool minimised = PLAT_HIWORD(wParam) != 0;
  if (active && !minimised) {
    *result = PLAT_DefWindowProc(h, message, wParam, lParam);
    // Puts the key filter back after a deactivation removed it, provided GRAPH_hookkeys asked for
    // it and GRAPH_unhookkeys has not withdrawn it.
    if (gHookWanted && !gHookInstalled) gHookInstalled = 1;
  } else {
    if (gHookWanted) gHookInstalled = 0;
    PLAT_ShowCursor(true);
    // Keys released while another window has the focus send no key-up here, so without this they
    // would still read as held on return.
    for (auto &k : gKeyDown) k = 0;
    *result = PLAT_DefWindowProc(h, message, wParam, lParam);
  }
  return 1;
}

int OnSizeMove(void *, void *hwnd, uint32_t, uintptr_t, intptr_t, intptr_t *) {
  // A full-screen window sits at the origin; leaving early keeps that place from replacing the
  // remembered windowed one.
  if (CORA_display.fullscreen) return 0;
  int x = 0, y = 0, w = 0, h = 0;
  if (PLAT_GetWindowRect(static_cast<PlatHwnd>(reinterpret_cast<uintptr_t>(hwnd)), &x, &y, &w, &h)) {
    CORA_display.windowx = x;
    CORA_display.windowy = y;
    gKeptX = x;
    gKeptY = y;
  }
  if (CORA_display.displaychanged) CORA_display.displaychanged();
  return 0;
}

int OnClose(void *, void *, uint32_t, uintptr_t, intptr_t, intptr_t *) {
  // Claiming the message keeps default processing from destroying the window. The quit message
  // posted here makes PLAT_GetMessage return 0 in WindowThread, which then queues QuitTask.
  PLAT_PostQuitMessage(0);
  return 1;
}

int OnPaint(void *, void *hwnd, uint32_t, uintptr_t, intptr_t, intptr_t *result) {
  const PlatHwnd h = static_cast<PlatHwnd>(reinterpret_cast<uintptr_t>(hwnd));
  if (CORA_display.fullscreen) PLAT_SetForegroundWindow(h);
  CRITSECT *lock = THREAD_displaylock();
  CRIT_enter(lock);
  // Because this handler claims the paint message, default processing does not run, so the window
  // is marked as painted here, under the display lock.
  PLAT_ValidateWindow(h);
  CRIT_leave(lock);
  if (!CORA_display.fullscreen && CORA_display.displaychanged) CORA_display.displaychanged();
  *result = 1;
  return 1;
}

int OnEraseBackground(void *, void *, uint32_t, uintptr_t, intptr_t, intptr_t *result) {
  if (!CORA_display.fullscreen) return 0;
  *result = 1;
  return 1;
}

int OnSettingChange(void *, void *, uint32_t, uintptr_t, intptr_t, intptr_t *result) {
  *result = 0;
  return 0;
}

int OnSysCommand(void *, void *hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t *result) {
  // The system uses the low four bits of the command for itself, so they are masked off before
  // comparing: 0xF063 becomes 0xF060, which is SC_CLOSE.
  const uint32_t command = static_cast<uint32_t>(wParam) & 0xFFF0;
  if (command == SC_CLOSE || command == SC_MINIMIZE || command == SC_MAXIMIZE || command == SC_RESTORE) {
    *result = PLAT_DefWindowProc(static_cast<PlatHwnd>(reinterpret_cast<uintptr_t>(hwnd)), message, wParam, lParam);
    return 1;
  }
  // Other system commands, such as those for moving or sizing, are swallowed in full screen; in a
  // window they go on to default processing.
  if (CORA_display.fullscreen) {
    *result = 0;
    return 1;
  }
  return 0;
}

int OnDestroyRequest(void *, void *, uint32_t, uintptr_t, intptr_t, intptr_t *) {
  // Only leaves a note. WindowThread destroys the window after the dispatch has returned and the
  // handler lock is free, not from inside the window's own procedure.
  gDestroyRequest = 1;
  return 1;
}

struct KeyParams {
  int repeat;
  uint32_t scan;
  uint32_t extended;
};

uint32_t MapScan(uint32_t scan) { return gScanMap ? gScanMap[scan & 0x7F] : scan; }

// Takes a key message's lParam apart: repeat count in bits 0-15, scan code from bit 16, extended
// flag in bit 24. For example 0x01490001 gives repeat 1, scan 0x49 (before any renaming) and
// extended 1. The repeat is capped at the ring size, since further copies would only push out
// earlier ones.
KeyParams SplitKey(intptr_t lParam) {
  const uint32_t l = static_cast<uint32_t>(lParam);
  int repeat = static_cast<int>(l & 0xFFFF);
  repeat = std::min(repeat, gRingSize);
  return {repeat, MapScan((l >> 16) & 0x7F), (l >> 24) & 1};
}

int OnChar(void *, void *, uint32_t, uintptr_t wParam, intptr_t lParam, intptr_t *) {
  KeyParams k = SplitKey(lParam);
  for (int i = 0; i < k.repeat; ++i) KEY_putbuffer(static_cast<uint32_t>(wParam), k.scan, k.extended);
  return 1;
}

int OnKeyDown(void *, void *, uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t *) {
  KeyParams k = SplitKey(lParam);
  gLastScan = k.scan;
  gKeyDown[k.scan & 127] = 1;
  // In raw mode the entry is stored with key code 0, and ReadRing translates its scan code when
  // the key is read. WindowThread skips PLAT_TranslateMessage in this mode, so the press does not
  // arrive a second time as WM_CHAR.
  if (gRawKeys) {
    for (int i = 0; i < k.repeat; ++i) KEY_putbuffer(0, k.scan, k.extended);
    return 1;
  }
  const uint32_t code = GRAPH_specialkey(message, static_cast<uint32_t>(wParam));
  // An ordinary key is left to default processing; its character reaches the ring through OnChar.
  if (code == 0) return 0;
  for (int i = 0; i < k.repeat; ++i) KEY_putbuffer(code, k.scan, k.extended);
  return 1;
}

int OnKeyUp(void *, void *, uint32_t, uintptr_t, intptr_t lParam, intptr_t *) {
  const uint32_t scan = MapScan((static_cast<uint32_t>(lParam) >> 16) & 0x7F) & 0x7F;
  gKeyDown[scan] = 0;
  // Releasing either of the two shift keys, scan codes 42 and 54, clears both, so neither can stay
  // marked as held when only one key-up arrives.
  if (scan == 42 || scan == 54) gKeyDown[42] = gKeyDown[54] = 0;
  return 0;
}

// Packs the held buttons into bits: left 1, right 2, middle 4. Left and middle held together give
// 5.
int MouseButtons(uintptr_t wParam) {
  return ((wParam & MK_LBUTTON) ? 1 : 0) | ((wParam & MK_RBUTTON) ? 2 : 0) | ((wParam & MK_MBUTTON) ? 4 : 0);
}

int OnMouseDown(void *, void *, uint32_t, uintptr_t wParam, intptr_t lParam, intptr_t *) {
  if (gMouseHook) gMouseHook(PLAT_GET_X_LPARAM(lParam), PLAT_GET_Y_LPARAM(lParam), MouseButtons(wParam), 1);
  return 0;
}

int OnMouseUp(void *, void *, uint32_t, uintptr_t wParam, intptr_t lParam, intptr_t *) {
  if (gMouseHook) gMouseHook(PLAT_GET_X_LPARAM(lParam), PLAT_GET_Y_LPARAM(lParam), MouseButtons(wParam), 0);
  return 0;
}

int OnRunTask(void *, void *, uint32_t, uintptr_t wParam, intptr_t lParam, intptr_t *result) {
  auto task = reinterpret_cast<void (*)(void *)>(wParam);
  if (task) task(reinterpret_cast<void *>(lParam));
  *result = 1;
  return 1;
}

int OnPowerBroadcast(void *, void *, uint32_t, uintptr_t, intptr_t, intptr_t *result) {
  *result = GRAPH_BROADCAST_QUERY_DENY;
  return 1;
}

// Runs once, in the first GRAPH_init. A message has one handler, so these replace any set earlier
// for the same messages, while a GRAPH_sethandler call made later replaces the library's own.
void RegisterLibraryHandlers() {
  GRAPH_sethandler(WM_ACTIVATEAPP, OnActivateApp);
  GRAPH_sethandler(WM_ACTIVATE, OnActivate);
  GRAPH_sethandler(WM_SIZE, OnSizeMove);
  GRAPH_sethandler(WM_MOVE, OnSizeMove);
  GRAPH_sethandler(WM_CLOSE, OnClose);
  GRAPH_sethandler(WM_PAINT, OnPaint);
  GRAPH_sethandler(WM_ERASEBKGND, OnEraseBackground);
  GRAPH_sethandler(WM_SETTINGCHANGE, OnSettingChange);
  GRAPH_sethandler(WM_SYSCOMMAND, OnSysCommand);
  GRAPH_sethandler(GRAPH_DESTROYREQUEST, OnDestroyRequest);
  GRAPH_sethandler(WM_CHAR, OnChar);
  GRAPH_sethandler(WM_KEYDOWN, OnKeyDown);
  GRAPH_sethandler(WM_SYSKEYDOWN, OnKeyDown);
  GRAPH_sethandler(WM_KEYUP, OnKeyUp);
  GRAPH_sethandler(WM_SYSKEYUP, OnKeyUp);
  // The class is registered with CS_DBLCLKS, so the second press of a double click arrives as a
  // DBLCLK message instead of a DOWN one. Both must be listed or that press would be lost.
  for (uint32_t m : {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONDBLCLK, WM_MBUTTONDOWN,
                     WM_MBUTTONDBLCLK})
    GRAPH_sethandler(m, OnMouseDown);
  // Pointer movement shares the release handler, so the hook gets pressed = 0 for it even while a
  // button is held; the buttons argument shows what is down.
  for (uint32_t m : {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP, WM_MOUSEMOVE}) GRAPH_sethandler(m, OnMouseUp);
  GRAPH_sethandler(WM_POWERBROADCAST, OnPowerBroadcast);
  GRAPH_sethandler(GRAPH_RUNTASK, OnRunTask);
}

// ---- window procedure and thread ---------------------------------------------------

PlatResult WindowProc(PlatHwnd window, uint32_t message, PlatWParam wParam, PlatLParam lParam) {
  if (GRAPH_handler handler = GRAPH_gethandler(message)) {
    intptr_t result = 0;
    // A handler that returns nonzero has claimed the message, and its result becomes the answer.
    // On 0 the result is dropped and default processing follows, which lets handlers such as
    // OnActivateApp merely observe.
    if (handler(&CORA_display, reinterpret_cast<void *>(static_cast<uintptr_t>(window)), message, wParam, lParam,
                &result))
      return result;
  }
  return PLAT_DefWindowProc(window, message, wParam, lParam);
}

uint32_t QuitTask(uint32_t, int32_t) {
  WINDOW_unset();
  SYNCTASK_remove(QuitTask);
  PLAT_ExitProcess(PLAT_EXIT_OK);
}

void WindowThread(void *argument) {
  THREADREC *record = static_cast<THREADREC *>(argument);
  const uint32_t base = CORA_displayrequest.basestyle ? CORA_displayrequest.basestyle : WS_VISIBLE;
  uint32_t style, exStyle;
  int x, y, w, h;
  if (gFullScreen) {
    // The platform layer has no desktop-sized popup: a full-screen window is
    // a borderless window of the display size at the origin.
    style = base | WS_POPUP;
    exStyle = WS_EX_TOPMOST;
    x = 0;
    y = 0;
    w = gWidth;
    h = gHeight;
  } else {
    if (CORA_displayrequest.flags & CORA_DISPLAY_RESIZABLE) {
      style = base | WS_OVERLAPPEDWINDOW;
      exStyle = WS_EX_APPWINDOW;
    } else {
      style = base | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
      exStyle = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;
    }
    // The platform's windows have no frame of their own: the window
    // rectangle is the client rectangle.
    x = gKeptX;
    y = gKeptY;
    w = gWidth;
    h = gHeight;
  }
  const PlatHwnd window = PLAT_CreateWindow(exStyle, gAppName.c_str(), gAppName.c_str(), style, x, y, w, h, 0);
  if (!window) {
    // The failure flag must be set before the publication, because GRAPH_init reads it as soon as
    // it sees gStartupPublished leave 0.
    gThreadFailed = 1;
    gStartupPublished = 1;
    return;
  }
  // The game draws its own pointer: the system's is cleared over the window.
  PLAT_ShowCursor(false);
  // Keys start unshifted: the translation's caps flag is cleared and, on an
  // ordinary keyboard, the three lock keys are switched off.
  KEY_clearcapslock();
  if (!gScanMap) {
    for (int which = 0; which < 3; ++which) setlockkeys(which, 0);
  }

  // Hand-over: publish, wait for GRAPH_init's signal, take over as the
  // library window, then clear the published event.
  gNewWindow = window;
  // From here the thread waits until GRAPH_init has closed any earlier window. Taking over sooner
  // would change the handle under the old thread, whose loop would then end without destroying its
  // window.
  gStartupPublished = 1;
  while (gStartupPublished.load() != 2) PLAT_Sleep(1);
  // Stored before the handle, so that a GRAPH_close which sees the new window also finds the
  // record of the thread to wait for.
  gOwnerRecord = record;
  SetWindow(window);
  // The place is noted before GRAPH_init goes on: it places the window
  // again itself, and its place must not be overwritten by this one.
  CORA_display.windowx = gFullScreen ? 0 : x;
  CORA_display.windowy = gFullScreen ? 0 : y;
  // Releases GRAPH_init, which is spinning until this returns to 0 and then reads the new handle.
  gStartupPublished = 0;

  if (gFullScreen) PLAT_SetForegroundWindow(window);
  CORA_display.active = 1;

  while (Hwnd() == window) {
    PlatMsg msg;
    int got = PLAT_GetMessage(&msg, 0, 0, 0);
    if (got > 0) {
      const bool keyDown = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
      bool swallow = false;
      if (keyDown && gHookInstalled && GRAPH_isactive()) {
        swallow = GRAPH_filterkey(static_cast<uint32_t>(msg.wParam), (PLAT_GetAsyncKeyState(VK_MENU) & 0x8000) != 0,
                                  (PLAT_GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0) != 0;
      }
      if (!swallow) {
        // WindowProc takes this lock again through GRAPH_gethandler during the dispatch, so it has
        // to be one that the same thread can enter twice.
        CRIT_enter(gHandlerLock);
        // Special keys are put in the ring by OnKeyDown. Translating them too would add a second
        // entry for those that also give a character, such as the digits of the number pad.
        if (keyDown && !gRawKeys && GRAPH_specialkey(msg.message, static_cast<uint32_t>(msg.wParam)) == 0)
          PLAT_TranslateMessage(&msg);
        PLAT_DispatchMessage(&msg);
        CRIT_leave(gHandlerLock);
      }
    } else if (got == 0) {
      // The quit message does not end this loop. QuitTask is queued with the sync tasks, and it
      // unsets the window and ends the process.
      SYNCTASK_add(QuitTask, 1, 1);
    }
    // The exchange takes the request and clears it in one step. The window is destroyed before the
    // handle goes to 0, so GRAPH_close, which waits on the handle, goes on only once it is gone.
    if (gDestroyRequest.exchange(0)) {
      PLAT_DestroyWindow(window);
      SetWindow(0);
    }
  }
}

}  // namespace

// ---- the window ----------------------------------------------------------------

void GRAPH_setappname(const char *name) {
  // Call this while no class is registered: the same string registers the class, creates the
  // window and unregisters the class, so it must not change in between.
  gAppNameSet = name != nullptr;
  gAppName = name ? name : "";
}

void *GRAPH_init(int width, int height, int fullScreen) {
  if (!gHandlerLock) gHandlerLock = CRIT_create();
  if (gClassCount++ == 0) {
    if (!gAppNameSet) {
      std::string path = getdllsearchpath() ? getdllsearchpath() : "";
      size_t slash = path.find_last_of('/');
      // Takes what follows the last slash, so "/games/golf" gives "golf". An empty path, or one
      // ending in a slash, gives "DLL".
      gAppName = path.empty() ? "DLL" : (slash == std::string::npos ? path : path.substr(slash + 1));
      if (gAppName.empty()) gAppName = "DLL";
    }
    if (!PLAT_RegisterClass(gAppName.c_str(), WindowProc, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS)) {
      ERROR_file = "\\cora\\pc\\startup";
      ERROR_line = __LINE__;
      ERROR_hook("GRAPH_init - FAILED WINDOWS CALL REGISTERCLASS (%d)", 0);
      gClassCount = 0;
      return nullptr;
    }
  }
  if (gFirstInit) {
    gFirstInit = false;
    if (!gRingLock) gRingLock = CRIT_create();
    gRingSize = 32;
    gRingRead = gRingWrite = gRingCount = 0;
    RegisterLibraryHandlers();
  } else if (Hwnd() && (fullScreen != 0) != gFullScreen) {
    GRAPH_centrewindow(width, height);
    return reinterpret_cast<void *>(static_cast<uintptr_t>(Hwnd()));
  }

  CORA_display.active = 1;
  gWidth = width;
  gHeight = height;
  gFullScreen = fullScreen != 0;
  CORA_display.width = width;
  CORA_display.height = height;
  CORA_display.fullscreen = gFullScreen ? 1 : 0;
  gThreadFailed = 0;
  gStartupPublished = 0;
  THREAD_init(0);
  auto *record = new THREADREC{};
  // The record belongs to this function until the window thread puts it in gOwnerRecord; after
  // that GRAPH_close deletes it. The failure paths therefore delete it here.
  if (!THREAD_createarg(WindowThread, record, 0, 0, 0, record)) {
    delete record;
    return nullptr;
  }

  while (gStartupPublished.load() == 0) Yield();
  if (gThreadFailed) {
    // The thread has published its failure but may still be returning, so its record is freed only
    // after it has ended.
    THREAD_wait(record, 0);
    delete record;
    return nullptr;
  }
  // With a window already open in the same mode, the class count is 2 at this point; closing the
  // old window lowers it to 1, so the class the new window uses stays registered. The signal comes
  // only after that.
  if (Hwnd()) GRAPH_close();
  gStartupPublished = 2;
  while (gStartupPublished.load() != 0) Yield();

  if (!gFullScreen) {
    PLAT_SetForegroundWindow(Hwnd());
    GRAPH_centrewindow(width, height);
  }
  return reinterpret_cast<void *>(static_cast<uintptr_t>(Hwnd()));
}

void GRAPH_close() {
  const PlatHwnd window = Hwnd();
  if (window) {
    // Taking the record out in one step leaves it with a single owner, who waits for the thread
    // and then deletes it.
    THREADREC *record = gOwnerRecord.exchange(nullptr);
    PLAT_PostMessage(window, GRAPH_DESTROYREQUEST, 0, 0);
    while (Hwnd() == window) Yield();
    if (record) {
      THREAD_wait(record, 0);
      delete record;
    }
  }
  if (gClassCount > 0 && --gClassCount == 0) PLAT_UnregisterClass(gAppName.c_str());
}

int GRAPH_isactive() { return Hwnd() != 0 && CORA_display.active ? 1 : 0; }

// The parameters run lParam then wParam, the reverse of PLAT_PostMessage, and are swapped in the
// call below. Mixing them up compiles with a literal 0 and with many other integers.
int GRAPH_postmessage(uint32_t message, intptr_t lParam, uintptr_t wParam) {
  const PlatHwnd window = Hwnd();
  if (!window) return 0;
  return PLAT_PostMessage(window, message, wParam, lParam) ? 1 : 0;
}

void GRAPH_runonwindowthread(void (*task)(void *), void *argument) {
  if (!task) return;
  const PlatHwnd window = Hwnd();
  // OnRunTask answers 1, so a zero answer means the task was not reported as run. It is then
  // called directly, on the calling thread, but only if the window is gone.
  if (!window || !PLAT_SendMessage(window, GRAPH_RUNTASK, reinterpret_cast<uintptr_t>(task),
                                   reinterpret_cast<intptr_t>(argument))) {
    // No window (or it went while asking): nothing on screen to serve.
    if (!Hwnd()) task(argument);
  }
}

void GRAPH_placewindow(int x, int y, int width, int height) {
  const PlatHwnd window = Hwnd();
  if (!window) return;
  if (width == 0) width = CORA_display.width;
  if (height == 0) height = CORA_display.height;
  // Zero in either coordinate asks for centring, so (0, 100) is centred as well and the 100 is
  // ignored.
  if (x == 0 || y == 0) {
    // Centred in the work area: the platform layer centres a window placed
    // at this far-away position when it puts it on screen.
    x = kCentred;
    y = kCentred;
  }
  PLAT_SetWindowPos(window, x, y, width, height);
  int rx = 0, ry = 0, rw = 0, rh = 0;
  // Reads the place back because the platform chooses the final position of a centred window;
  // CORA_display should hold that and not the placeholder coordinates.
  if (PLAT_GetWindowRect(window, &rx, &ry, &rw, &rh)) {
    CORA_display.windowx = rx;
    CORA_display.windowy = ry;
    CORA_display.width = rw;
    CORA_display.height = rh;
  }
}

void GRAPH_centrewindow(int width, int height) { GRAPH_placewindow(0, 0, width, height); }

void GRAPH_fillscreen() {
  int32_t desk[3];
  GRAPH_desktopsize(desk);
  GRAPH_placewindow(0, 0, desk[0], desk[1]);
}

void GRAPH_setmousepos(void *, int x, int y) {
  PLAT_MovePointer(Hwnd(), x, y);
  PLAT_ShowCursor(false);
}

// ---- handlers --------------------------------------------------------------------

int GRAPH_sethandler(uint32_t message, GRAPH_handler handler) {
  // Created on demand so that handlers can be registered before the first GRAPH_init.
  if (!gHandlerLock) gHandlerLock = CRIT_create();
  CRIT_enter(gHandlerLock);
  int changed = 0;
  HandlerEntry *end = gHandlers + gHandlerCount;
  HandlerEntry *at = std::lower_bound(gHandlers, end, message,
                                      [](const HandlerEntry &e, uint32_t m) { return e.message < m; });
  const bool present = at != end && at->message == message;
  if (!handler) {
    if (present) {
      std::copy(at + 1, end, at);
      --gHandlerCount;
      changed = 1;
    }
  } else if (present) {
    at->handler = handler;
    // A full table refuses only new messages, with a return of 0; replacing or removing an
    // existing entry still works.
    changed = 1;
  } else if (gHandlerCount < GRAPH_MAXHANDLERS) {
    // Entries move up one slot starting from the last, so none is overwritten before it has been
    // copied. Adding message 5 to 2, 7, 9 moves 9, then 7, and leaves the second slot free.
    std::copy_backward(at, end, end + 1);
    *at = {message, handler};
    ++gHandlerCount;
    changed = 1;
  }
  CRIT_leave(gHandlerLock);
  return changed;
}

GRAPH_handler GRAPH_gethandler(uint32_t message) {
  if (!gHandlerLock) return nullptr;
  CRIT_enter(gHandlerLock);
  HandlerEntry *end = gHandlers + gHandlerCount;
  HandlerEntry *at = std::lower_bound(gHandlers, end, message,
                                      [](const HandlerEntry &e, uint32_t m) { return e.message < m; });
  GRAPH_handler h = (at != end && at->message == message) ? at->handler : nullptr;
  CRIT_leave(gHandlerLock);
  return h;
}

int GRAPH_handlercount() {
  if (!gHandlerLock) return 0;
  CRIT_enter(gHandlerLock);
  const int n = gHandlerCount;
  CRIT_leave(gHandlerLock);
  return n;
}

uint32_t GRAPH_specialkey(uint32_t message, uint32_t vk) {
  if (message != WM_KEYDOWN && message != WM_SYSKEYDOWN) return 0;
  // Number-pad digits give the same codes as the navigation keys printed on them, so the pad works
  // alike with Num Lock on or off.
  switch (vk) {
    case VK_PRIOR: case VK_NUMPAD0 + 9: return 0x4900;
    case VK_NEXT: case VK_NUMPAD0 + 3: return 0x5100;
    case VK_END: case VK_NUMPAD0 + 1: return 0x4F00;
    case VK_HOME: case VK_NUMPAD0 + 7: return 0x4700;
    case VK_LEFT: case VK_NUMPAD0 + 4: return 0x4B00;
    case VK_UP: case VK_NUMPAD0 + 8: return 0x4800;
    case VK_RIGHT: case VK_NUMPAD0 + 6: return 0x4D00;
    case VK_DOWN: case VK_NUMPAD0 + 2: return 0x5000;
    case VK_INSERT: case VK_NUMPAD0: return 0x5200;
    case VK_DELETE: return 0x5300;
    case VK_NUMPAD0 + 5: return 0x4C00;
    case VK_F11: return 0x8700;
    case VK_F12: return 0x8800;
    default:
      break;
  }
  // F1 to F10 have consecutive codes 0x100 apart, so F3 gives 0x3B00 + 2 * 0x100 = 0x3D00. F11 and
  // F12 do not continue that run and are listed above.
  if (vk >= VK_F1 && vk <= VK_F10) return 0x3B00 + (vk - VK_F1) * 0x100;
  return 0;
}

// ---- keyboard ring -------------------------------------------------------------

void KEY_putbuffer(uint32_t keyCode, uint32_t scanCode, uint32_t extended) {
  if (!gRingLock) gRingLock = CRIT_create();
  CRIT_enter(gRingLock);
  if (gRingCount == gRingSize) {  // full: the oldest key goes
    gRingRead = (gRingRead + 1) % gRingSize;
    --gRingCount;
  }
  // Layout: extended flag in the low byte, scan code in the next, key code in the upper half. Page
  // Up with scan 0x49 and the extended flag is stored as 0x49004901, and ReadRing returns it as
  // 0x00494900.
  gRing[gRingWrite] = (extended & 0xFF) | ((scanCode & 0xFF) << 8) | ((keyCode & 0xFFFF) << 16);
  gRingWrite = (gRingWrite + 1) % gRingSize;
  ++gRingCount;
  CRIT_leave(gRingLock);
}

namespace {
// Returns the oldest entry that has a key. Peeking leaves that entry in place but still drops the
// entries before it that translate to nothing, so both readers can change the ring.
uint32_t ReadRing(bool take) {
  if (!gRingLock) gRingLock = CRIT_create();
  CRIT_enter(gRingLock);
  uint32_t result = 0;
  while (gRingCount > 0) {
    const uint32_t entry = gRing[gRingRead];
    const uint32_t scan = (entry >> 8) & 0xFF;
    uint32_t key = entry >> 16;
    if (key == 0 && gTranslate) key = gTranslate(scan);
    const int next = (gRingRead + 1) % gRingSize;
    if (key != 0) {
      if (take) {
        gRingRead = next;
        --gRingCount;
      }
      result = (scan << 16) | key;
      break;
    }
    // Translates to nothing: consumed; if it was the last, the answer is its
    // scan code with no key.
    gRingRead = next;
    if (--gRingCount == 0) result = scan << 16;
  }
  CRIT_leave(gRingLock);
  return result;
}
}  // namespace

uint32_t KEY_readbuffer() { return ReadRing(true); }
uint32_t KEY_peekbuffer() { return ReadRing(false); }

void KEY_setbuffersize(int size) {
  if (!gRingLock) gRingLock = CRIT_create();
  CRIT_enter(gRingLock);
  // gRing has 32 slots, so 100 becomes 32, and 0 becomes 1 to keep the modulo valid. Held keys are
  // discarded, since their positions were counted with the old size.
  gRingSize = std::clamp(size, 1, 32);
  gRingRead = gRingWrite = gRingCount = 0;
  CRIT_leave(gRingLock);
}

uint8_t KEY_statebyte(uint32_t scanCode) { return scanCode < 128 ? gKeyDown[scanCode].load() : 0; }

void KEY_settranslate(KEY_translatefn translate) { gTranslate = translate; }
void KEY_setrawkeys(int on) { gRawKeys = on ? 1 : 0; }
void KEY_setscanmap(const uint8_t *map) { gScanMap = map; }
const uint8_t *KEY_getscanmap() { return gScanMap; }

void GRAPH_setmousehook(GRAPH_mousefn hook) { gMouseHook = hook; }

// ---- keyboard hook ---------------------------------------------------------------

void GRAPH_hookkeys(int altCombinations, GRAPH_keyhookfn callback) {
  // The settings are stored before the two flags because the window thread may start filtering as
  // soon as gHookInstalled is set.
  gAltCombinations = altCombinations ? 1 : 0;
  gKeyCallback = callback;
  gHookWanted = 1;
  gHookInstalled = 1;
}

void GRAPH_unhookkeys() {
  // Does nothing in windowed mode: the hook stays wanted and installed there.
  if (!CORA_display.fullscreen) return;
  gHookInstalled = 0;
  gHookWanted = 0;
}

// Looks for the key combinations the hook intercepts and passes them to the callback, whose answer
// decides whether the key is swallowed. Alt+Tab is reported as (56, 15) and Ctrl+Escape as (29,
// 1), while a key such as VK_LWIN comes with modifier 0 and its virtual-key code.
int GRAPH_filterkey(uint32_t vk, int altDown, int ctrlDown) {
  uint32_t modifier = 0, key = 0;
  bool intercepted = false;
  if (gAltCombinations && altDown) {
    if (vk == VK_TAB) intercepted = true, modifier = 56, key = 15;
    else if (vk == VK_ESCAPE) intercepted = true, modifier = 56, key = 1;
    else if (vk == VK_SPACE && ctrlDown) intercepted = true, modifier = 56, key = 57;
  } else if (!ctrlDown) {
    if (vk == VK_LWIN || vk == VK_RWIN || vk == VK_APPS || vk == VK_SNAPSHOT) intercepted = true, modifier = 0, key = vk;
  } else if (vk == VK_ESCAPE) {
    intercepted = true, modifier = 29, key = 1;
  }
  if (!intercepted) return 0;
  // With no callback set, an intercepted combination is simply swallowed.
  if (!gKeyCallback) return 1;
  return gKeyCallback(modifier, key) ? 1 : 0;
}
