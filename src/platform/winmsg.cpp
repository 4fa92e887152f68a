/*
 * Provides Win32-style windows, messages, timers and input state on top of SDL2. The thread that
 * starts SDL creates the native windows and turns SDL events into posted messages; a message loop
 * on the owning thread takes them from its queue and dispatches them to the window's procedure.
 * Calls sent between threads wait in a separate list that the receiver runs while it peeks or
 * waits. gLock guards classes, windows and queues and is released around window procedures,
 * because they call back in here. gPointerLock guards the pointer, and where both are needed gLock
 * is taken first.
 */
#include "platform/winmsg.h"
#include "platform/input_wait.h"

#include <SDL.h>
#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"
#include "platform/relative_pointer.h"

namespace {

// Folds a name for comparison without regard to case. Null gives an empty string; the cast matters
// because tolower is undefined for negative char values.
std::string Lower(const char *s) {
  std::string out(s ? s : "");
  for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A registered class. The name keeps the spelling given at registration while the key in gClasses
// is lower-cased. A window copies these fields when created, so unregistering the class leaves
// existing windows working.
struct WindowClass {
  std::string name;
  PlatWndProc proc = nullptr;
  uint32_t style = 0;
};

// A window timer in the milliseconds of PLAT_GetTickCount. That count wraps at 32 bits, so due is
// compared through a signed difference and not with a plain less-than.
struct Timer {
  uintptr_t id = 0;
  uint32_t elapse = 0;
  uint32_t due = 0;
};

// The record behind a handle. It exists with or without a native window, so messages, timers and
// paints also work headless.
struct Window {
  PlatHwnd handle = 0;
  std::string className;
  PlatWndProc proc = nullptr;
  uint32_t classStyle = 0;
  std::string title;
  uint32_t style = 0, exStyle = 0;
  // The creating thread: its queue receives the window's messages, and PLAT_DestroyWindow refuses
  // other threads.
  uint32_t thread = 0;
  bool visible = false;
  int showCommand = SW_HIDE;
  // A flag and not a queued message, so several invalidations before the next paint give a single
  // WM_PAINT.
  bool paintPending = false;
  int x = 0, y = 0, width = 0, height = 0;
  std::vector<Timer> timers;
  // On-screen form (SDL2 backend); touched only by the SDL thread, read
  // under the lock by PLAT_NativeWindow.
  SDL_Window *native = nullptr;
  // SDL's window number, by which WindowOfNativeId leads an SDL event back to the handle.
  uint32_t nativeId = 0;
  int nativeShow = -1;  // show command last applied to the native window
  std::string nativeTitle;
  // A one-time request to raise the window, set by PLAT_SetForegroundWindow and cleared when
  // PumpNative copies it.
  bool nativeRaise = false;
};

// A message sent from one thread to another thread's window. It lives on the sender's stack and
// the receiver's queue holds a pointer to it, so the sender may not return before done is set, and
// the receiver may not touch it afterwards.
struct SentCall {
  PlatHwnd hwnd = 0;
  uint32_t message = 0;
  PlatWParam wParam = 0;
  PlatLParam lParam = 0;
  PlatResult result = 0;
  bool taken = false;
  bool done = false;
};

// What waits for one thread. The quit request is kept apart from the posted messages so that those
// matching the filter are taken before WM_QUIT.
struct ThreadQueue {
  std::deque<PlatMsg> posted;
  std::deque<SentCall *> sent;
  bool quit = false;
  int quitCode = 0;
  std::condition_variable cv;
};

// Not recursive. Functions whose names end in Locked, and QueueOf, expect it held;
// TranslateSdlEvent, PumpNative and RunSentCalls take it themselves and must be called without it.
std::mutex gLock;
// Shared by the waiting senders: a wake-up may be meant for another one, so each checks the done
// flag of its own call.
std::condition_variable gSentDone;
std::unordered_map<std::string, WindowClass> gClasses;
// Ordered by handle, and handles are given out rising, so a walk meets older windows first.
// Searches, paints and timers depend on that order.
std::map<PlatHwnd, Window> gWindows;
std::unordered_map<uint32_t, ThreadQueue> gQueues;  // element references stay valid
// Starts above zero because a zero handle means no window.
PlatHwnd gNextHandle = 0x100;

// Held state by virtual key: 0x8000 while down, otherwise 0. The left and right mouse buttons are
// kept here too.
std::atomic<uint16_t> gKeyState[256];
std::atomic<bool> gCapsLock{false};
std::atomic<bool> gNumLock{false}, gScrollLock{false};
// Held state by scan code: 0x80 while down. Index bit 7 marks an extended key.
std::atomic<uint8_t> gScanState[256];
// The desktop size reported while there is no display to ask.
std::atomic<int> gDesktopW{1600}, gDesktopH{1200};
// Taken inside gLock by PLAT_PostMessage. Code holding it must therefore release it before calling
// anything that takes gLock, or two threads could block each other.
std::mutex gPointerLock;
bool gPointerMoved = false;
PlatHwnd gPointerWindow = 0;
int gPointerX = 0, gPointerY = 0;  // the last move request
int gPointerNowX = 0, gPointerNowY = 0;  // where the pointer is
std::atomic<bool> gPointerRelative{false};  // SDL's relative mode gives the motion
// Win32's display count: the cursor shows while this is zero or more. PumpNative applies it.
std::atomic<int> gCursorCount{0};
std::atomic<bool> gArrowWanted{false};

std::atomic<uint32_t> gSignalThread{0};
std::atomic<int> gSignalQuit{0};  // lock-free: safe to set from a signal handler
std::atomic<int> gSignalSeen{0};  // stays set: the waits before the message loop read it

// The thread that initialised SDL video; only it creates native windows and
// pumps SDL events.
std::atomic<uint32_t> gSdlThread{0};
std::atomic<uint32_t> gSdlClaim{0};  // the thread starting SDL, set before gSdlThread
// Stays set after a failed start: PumpNative then returns at once, and waiting threads sleep on
// their queues instead of in SDL.
std::atomic<bool> gSdlFailed{false};
int gCursorApplied = 1;

// Text input: wanted by the interface (an edit box has the focus), applied
// by the SDL thread, which alone may start and stop it.
std::atomic<bool> gTextInputWanted{false};
// The applied state for other threads to read. PLAT_TranslateMessage uses it to decide whether
// printable characters are left to SDL.
std::atomic<bool> gTextInputLive{false};
bool gTextInputApplied = false;  // SDL thread only

// The SDL thread waits in SDL for its events; a message posted to it from
// another thread wakes it with an event of this type (one at a time).
std::atomic<uint32_t> gWakeEventType{0};
// Set while a wake event is on its way and cleared when TranslateSdlEvent meets it, so a burst of
// posts does not fill SDL's queue.
std::atomic<bool> gWakePending{false};

// Creates the queue on first use. A message can therefore be left for a thread that has not yet
// looked for any.
ThreadQueue &QueueOf(uint32_t tid) { return gQueues[tid]; }

// Looks the id up among this process's own threads, which Linux lists under /proc/self/task. It
// lets a message reach a live thread that has no queue yet.
bool ThreadExists(uint32_t tid) {
  if (tid == 0) return false;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%u", tid);
  return ::access(path, F_OK) == 0;
}

// The pointer holds only while gLock stays held; after releasing the lock, look the handle up
// again, as the window may be gone.
Window *FindLocked(PlatHwnd h) {
  auto it = gWindows.find(h);
  return it == gWindows.end() ? nullptr : &it->second;
}

// Wakes a thread that may be waiting for its messages: on its queue, and
// the SDL thread, which waits in SDL, through an event of its own.
void WakeLocked(uint32_t tid) {
  QueueOf(tid).cv.notify_all();
  // The SDL thread needs no event when it is itself the caller, since it is running and will look
  // at its queue before it waits.
  if (tid == 0 || tid != gSdlThread.load() || tid == PLAT_GetCurrentThreadId()) return;
  const uint32_t type = gWakeEventType.load();
  // Type 0 means no wake event could be registered. The exchange lets the first poster push the
  // event while the following ones rely on it.
  if (type == 0 || gWakePending.exchange(true)) return;
  SDL_Event e{};
  e.type = type;
  // A push that did not go in must not leave the flag set, or later posts would count on an event
  // that never comes.
  if (SDL_PushEvent(&e) != 1) gWakePending.store(false);
}

void PostLocked(uint32_t tid, const PlatMsg &m) {
  ThreadQueue &q = QueueOf(tid);
  q.posted.push_back(m);
  WakeLocked(tid);
}

// Both bounds inclusive; 0 and 0 mean no filter, as in Win32.
bool InRange(uint32_t message, uint32_t lo, uint32_t hi) {
  if (lo == 0 && hi == 0) return true;
  return message >= lo && message <= hi;
}

// Tool windows and headless runs get no window on screen but keep their record and their messages.
bool WantsNative(const Window &w) {
  return w.visible && !(w.exStyle & WS_EX_TOOLWINDOW) && !PLAT_IsHeadless();
}

// ---- SDL2 backend --------------------------------------------------------------

struct KeyMap {
  // A vk of 0 marks a key with no mapping. The extended flag separates keys sharing a scan code:
  // Home and keypad 7 both have 0x47, and Home alone is extended.
  uint8_t vk;
  uint8_t scan;
  bool extended;
};

// Maps by the key's place on the keyboard, not by the character the layout puts there. Runs that
// are consecutive on both sides are computed: the 3 key gives '3' with scan 2 + 2 = 4, and F5
// gives 0x3B + 4 = 0x3F. The rest go through the switch.
KeyMap MapScancode(SDL_Scancode sc) {
  // Indexed from A. Scan codes follow the keyboard rows and not the alphabet, so letters need a
  // table.
  static const uint8_t letterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                         0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                         0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  // Indexed by the keypad digit. SDL numbers keypad 1 to 9 in a row with 0 after them, so the
  // computed range starts at index 1 and keypad 0 has its own case.
  static const uint8_t padScan[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
    return {static_cast<uint8_t>('A' + (sc - SDL_SCANCODE_A)), letterScan[sc - SDL_SCANCODE_A], false};
  // SDL places 0 after 9, so 0 is left to the switch.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
    return {static_cast<uint8_t>('1' + (sc - SDL_SCANCODE_1)), static_cast<uint8_t>(2 + (sc - SDL_SCANCODE_1)), false};
  // F11 and F12 do not continue the scan codes of F1 to F10 and are handled below.
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10)
    return {static_cast<uint8_t>(VK_F1 + (sc - SDL_SCANCODE_F1)), static_cast<uint8_t>(0x3B + (sc - SDL_SCANCODE_F1)), false};
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9)
    return {static_cast<uint8_t>(VK_NUMPAD0 + 1 + (sc - SDL_SCANCODE_KP_1)), padScan[1 + (sc - SDL_SCANCODE_KP_1)], false};
  switch (sc) {
    case SDL_SCANCODE_0: return {'0', 0x0B, false};
    case SDL_SCANCODE_RETURN: return {VK_RETURN, 0x1C, false};
    case SDL_SCANCODE_ESCAPE: return {VK_ESCAPE, 0x01, false};
    case SDL_SCANCODE_BACKSPACE: return {VK_BACK, 0x0E, false};
    case SDL_SCANCODE_TAB: return {VK_TAB, 0x0F, false};
    case SDL_SCANCODE_SPACE: return {VK_SPACE, 0x39, false};
    case SDL_SCANCODE_MINUS: return {VK_OEM_MINUS, 0x0C, false};
    case SDL_SCANCODE_EQUALS: return {VK_OEM_PLUS, 0x0D, false};
    case SDL_SCANCODE_LEFTBRACKET: return {VK_OEM_4, 0x1A, false};
    case SDL_SCANCODE_RIGHTBRACKET: return {VK_OEM_6, 0x1B, false};
    case SDL_SCANCODE_BACKSLASH: return {VK_OEM_5, 0x2B, false};
    case SDL_SCANCODE_SEMICOLON: return {VK_OEM_1, 0x27, false};
    case SDL_SCANCODE_APOSTROPHE: return {VK_OEM_7, 0x28, false};
    case SDL_SCANCODE_GRAVE: return {VK_OEM_3, 0x29, false};
    case SDL_SCANCODE_COMMA: return {VK_OEM_COMMA, 0x33, false};
    case SDL_SCANCODE_PERIOD: return {VK_OEM_PERIOD, 0x34, false};
    case SDL_SCANCODE_SLASH: return {VK_OEM_2, 0x35, false};
    case SDL_SCANCODE_CAPSLOCK: return {VK_CAPITAL, 0x3A, false};
    case SDL_SCANCODE_F11: return {VK_F11, 0x57, false};
    case SDL_SCANCODE_F12: return {VK_F12, 0x58, false};
    case SDL_SCANCODE_PRINTSCREEN: return {VK_SNAPSHOT, 0x37, true};
    case SDL_SCANCODE_SCROLLLOCK: return {VK_SCROLL, 0x46, false};
    case SDL_SCANCODE_PAUSE: return {VK_PAUSE, 0x45, false};
    case SDL_SCANCODE_INSERT: return {VK_INSERT, 0x52, true};
    case SDL_SCANCODE_HOME: return {VK_HOME, 0x47, true};
    case SDL_SCANCODE_PAGEUP: return {VK_PRIOR, 0x49, true};
    case SDL_SCANCODE_DELETE: return {VK_DELETE, 0x53, true};
    case SDL_SCANCODE_END: return {VK_END, 0x4F, true};
    case SDL_SCANCODE_PAGEDOWN: return {VK_NEXT, 0x51, true};
    case SDL_SCANCODE_RIGHT: return {VK_RIGHT, 0x4D, true};
    case SDL_SCANCODE_LEFT: return {VK_LEFT, 0x4B, true};
    case SDL_SCANCODE_DOWN: return {VK_DOWN, 0x50, true};
    case SDL_SCANCODE_UP: return {VK_UP, 0x48, true};
    case SDL_SCANCODE_NUMLOCKCLEAR: return {VK_NUMLOCK, 0x45, true};
    case SDL_SCANCODE_KP_DIVIDE: return {VK_DIVIDE, 0x35, true};
    case SDL_SCANCODE_KP_MULTIPLY: return {VK_MULTIPLY, 0x37, false};
    case SDL_SCANCODE_KP_MINUS: return {VK_SUBTRACT, 0x4A, false};
    case SDL_SCANCODE_KP_PLUS: return {VK_ADD, 0x4E, false};
    case SDL_SCANCODE_KP_ENTER: return {VK_RETURN, 0x1C, true};
    case SDL_SCANCODE_KP_0: return {VK_NUMPAD0, 0x52, false};
    case SDL_SCANCODE_KP_PERIOD: return {VK_DECIMAL, 0x53, false};
    case SDL_SCANCODE_APPLICATION: return {VK_APPS, 0x5D, true};
    // Left and right modifiers give the shared virtual key here; SidedVk supplies the sided one.
    case SDL_SCANCODE_LCTRL: return {VK_CONTROL, 0x1D, false};
    case SDL_SCANCODE_LSHIFT: return {VK_SHIFT, 0x2A, false};
    case SDL_SCANCODE_LALT: return {VK_MENU, 0x38, false};
    case SDL_SCANCODE_LGUI: return {VK_LWIN, 0x5B, true};
    case SDL_SCANCODE_RCTRL: return {VK_CONTROL, 0x1D, true};
    case SDL_SCANCODE_RSHIFT: return {VK_SHIFT, 0x36, false};
    case SDL_SCANCODE_RALT: return {VK_MENU, 0x38, true};
    case SDL_SCANCODE_RGUI: return {VK_RWIN, 0x5C, true};
    default: return {0, 0, false};
  }
}

// The second virtual key to record for a modifier, so callers can ask for either the shared or the
// sided code. Returns 0 for keys without sides.
uint8_t SidedVk(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_LSHIFT: return VK_LSHIFT;
    case SDL_SCANCODE_RSHIFT: return VK_RSHIFT;
    case SDL_SCANCODE_LCTRL: return VK_LCONTROL;
    case SDL_SCANCODE_RCTRL: return VK_RCONTROL;
    case SDL_SCANCODE_LALT: return VK_LMENU;
    case SDL_SCANCODE_RALT: return VK_RMENU;
    default: return 0;
  }
}

// Overwrites the whole entry with the held bit or zero; codes of 256 and above are ignored.
void SetKey(uint32_t vk, bool down) {
  if (vk < 256) gKeyState[vk].store(down ? 0x8000 : 0);
}

bool KeyDown(uint32_t vk) { return vk < 256 && (gKeyState[vk].load() & 0x8000) != 0; }

// The buttons as a mouse message's flags. A motion event carries the
// buttons held when the pointer moved: SDL's present state may already be
// past it when a batch of events is translated at once.
PlatWParam MouseFlags(uint32_t b = SDL_GetMouseState(nullptr, nullptr)) {
  PlatWParam f = 0;
  if (b & SDL_BUTTON(SDL_BUTTON_LEFT)) f |= MK_LBUTTON;
  if (b & SDL_BUTTON(SDL_BUTTON_RIGHT)) f |= MK_RBUTTON;
  if (b & SDL_BUTTON(SDL_BUTTON_MIDDLE)) f |= MK_MBUTTON;
  // Shift and Control come from the state kept by the key events, not from SDL, so they match the
  // events already translated.
  if (KeyDown(VK_SHIFT)) f |= MK_SHIFT;
  if (KeyDown(VK_CONTROL)) f |= MK_CONTROL;
  return f;
}

// Takes gLock itself. Returns 0 for an event of a window that is no longer recorded, and the
// caller then drops it.
PlatHwnd WindowOfNativeId(uint32_t id) {
  std::lock_guard<std::mutex> lock(gLock);
  for (auto &[h, w] : gWindows)
    if (w.native && w.nativeId == id) return h;
  return 0;
}

uint32_t ClassStyleOf(PlatHwnd h) {
  std::lock_guard<std::mutex> lock(gLock);
  Window *w = FindLocked(h);
  return w ? w->classStyle : 0;
}

// The code points of UTF-8 text; a malformed sequence counts as one
// character no font has (0xFFFD), so it is refused like any other.
std::vector<uint32_t> DecodeUtf8(const char *text, size_t size) {
  // The least code point that needs each number of continuation bytes. The bytes C0 80 decode to
  // 0, below 0x80, and are refused.
  static constexpr uint32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};  // shorter forms are overlong
  std::vector<uint32_t> out;
  const auto *b = reinterpret_cast<const unsigned char *>(text);
  size_t i = 0;
  while (i < size) {
    const unsigned char lead = b[i];
    // Continuation bytes expected after the lead; -1 stays for a byte that cannot begin a
    // character.
    int more = -1;
    uint32_t c = 0;
    if (lead < 0x80) more = 0, c = lead;
    else if ((lead & 0xE0) == 0xC0) more = 1, c = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0) more = 2, c = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0) more = 3, c = lead & 0x07;
    // The whole sequence must fit: a lead wanting one more byte at the very end has size - i = 1,
    // which is not more than 1, so it is bad. The negative case is tested first and never reaches
    // the cast.
    bool bad = more < 0 || size - i <= static_cast<size_t>(more);
    for (int k = 1; !bad && k <= more; ++k) {
      if ((b[i + k] & 0xC0) != 0x80) bad = true;
      // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29 =
      // 0xE9.
      c = (c << 6) | (b[i + k] & 0x3F);
    }
    // The test on bad also keeps a negative count from indexing the table.
    if (!bad && c < kLeast[more]) bad = true;
    if (bad) {
      out.push_back(0xFFFD);
      // Steps over one byte only, so a good character right after a broken one is still found. A
      // cut-off E2 82 therefore gives two replacement characters.
      ++i;
      continue;
    }
    out.push_back(c);
    i += static_cast<size_t>(more) + 1;
  }
  return out;
}

// The game's 8-bit character for a code point: printable ASCII and the
// Latin-1 letters and signs, which its fonts hold; 0 for any other.
int Latin1Of(uint32_t c) {
  // The gap from 0x7F to 0x9F holds control codes. The value itself is the character: 0xE9 stays
  // 0xE9, while 0x20AC gives 0.
  return (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF) ? static_cast<int>(c) : 0;
}

// Starts or stops SDL's text input as the interface last asked (SDL thread).
void ApplyTextInput() {
  // Read once, so the SDL call and both recorded states agree even if another thread changes the
  // wish meanwhile; the next pump picks that up.
  const bool want = gTextInputWanted.load();
  if (want == gTextInputApplied) return;
  if (want)
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
  gTextInputApplied = want;
  gTextInputLive.store(want);
}

// Turns one SDL event into posted messages and key state. It runs on the SDL thread with gLock
// free and calls no window procedure: those run later, when the message is dispatched. Events for
// unknown windows are dropped.
void TranslateSdlEvent(const SDL_Event &e) {
  switch (e.type) {
    case SDL_WINDOWEVENT: {
      PlatHwnd h = WindowOfNativeId(e.window.windowID);
      if (!h) return;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          PLAT_PostMessage(h, WM_ACTIVATEAPP, 1, 0);
          PLAT_PostMessage(h, WM_NCACTIVATE, 1, 0);
          PLAT_PostMessage(h, WM_ACTIVATE, WA_ACTIVE, 0);
          PLAT_InvalidateWindow(h);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          PLAT_PostMessage(h, WM_NCACTIVATE, 0, 0);
          PLAT_PostMessage(h, WM_ACTIVATE, WA_INACTIVE, 0);
          PLAT_PostMessage(h, WM_ACTIVATEAPP, 0, 0);
          // The releases of keys held now will go to another program, so without this they would
          // appear held when the focus returns.
          for (auto &k : gKeyState) k.store(0);
          for (auto &k : gScanState) k.store(0);
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
          PLAT_InvalidateWindow(h);
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // Width goes in the low half of lParam and height in the high half.
          PLAT_PostMessage(h, WM_SIZE, 0, PLAT_MAKELPARAM(e.window.data1, e.window.data2));
          break;
        case SDL_WINDOWEVENT_MOVED:
          PLAT_PostMessage(h, WM_MOVE, 0, PLAT_MAKELPARAM(e.window.data1, e.window.data2));
          break;
        case SDL_WINDOWEVENT_CLOSE:
          // A close is a request. PLAT_DefWindowProc turns SC_CLOSE into WM_CLOSE and then
          // destroys the window, and the window's procedure can step in at either message.
          PLAT_PostMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
          break;
        default:
          break;
      }
      break;
    }
    case SDL_MOUSEMOTION: {
      PlatHwnd h = WindowOfNativeId(e.motion.windowID);
      int x = e.motion.x, y = e.motion.y;
      if (gPointerRelative.load()) {
        // The place the pointer would have, moved by the motion.
        std::lock_guard<std::mutex> lock(gPointerLock);
        // The sum starts from the last reported place, and posting the message below stores the
        // new one, so motions add up: from 400, a motion of -5 gives 395 and the next starts
        // there.
        x = gPointerNowX + e.motion.xrel;
        y = gPointerNowY + e.motion.yrel;
      }
      if (h) PLAT_PostMessage(h, WM_MOUSEMOVE, MouseFlags(e.motion.state), PLAT_MAKELPARAM(x, y));
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      PlatHwnd h = WindowOfNativeId(e.button.windowID);
      if (!h) return;
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      // The buttons' asynchronous state, as the keys keep theirs (polling
      // loops such as the swing read it without taking messages).
      if (e.button.button == SDL_BUTTON_LEFT) SetKey(VK_LBUTTON, down);
      else if (e.button.button == SDL_BUTTON_RIGHT) SetKey(VK_RBUTTON, down);
      // A press on a window of ours that has lost the keyboard focus takes
      // it back, as a window manager gives it to the window clicked. A
      // display with none (a virtual one) gives it back to no one: the game
      // stayed inactive, drew no frame and took no key until it was killed.
      if (down) {
        SDL_Window *win = SDL_GetWindowFromID(e.button.windowID);
        if (win && SDL_GetKeyboardFocus() != win) SDL_SetWindowInputFocus(win);
      }
      // As in Win32, a class without CS_DBLCLKS gets a second plain press. A third quick click
      // also counts as a double.
      const bool dbl = down && e.button.clicks >= 2 && (ClassStyleOf(h) & CS_DBLCLKS);
      uint32_t msg = 0;
      if (e.button.button == SDL_BUTTON_LEFT)
        msg = down ? (dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP;
      else if (e.button.button == SDL_BUTTON_RIGHT)
        msg = down ? (dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN) : WM_RBUTTONUP;
      else if (e.button.button == SDL_BUTTON_MIDDLE)
        msg = down ? (dbl ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN) : WM_MBUTTONUP;
      // Buttons other than left, right and middle leave msg at 0 and post nothing.
      if (msg) PLAT_PostMessage(h, msg, MouseFlags(), PLAT_MAKELPARAM(e.button.x, e.button.y));
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      PlatHwnd h = WindowOfNativeId(e.key.windowID);
      KeyMap k = MapScancode(e.key.keysym.scancode);
      if (!h && k.vk) {
        // SDL sends the keys of a display whose keyboard focus left every
        // window of ours to no window: they reach no one. Said once, so a
        // game that takes no key says why.
        static bool said = false;
        if (!said) std::fprintf(stderr, "qrl3d: keys arrive with no window of the game's (no keyboard focus)\n");
        said = true;
      }
      if (!h || !k.vk) return;
      const bool down = e.type == SDL_KEYDOWN;
      // Must be read before SetKey changes it: it tells a first press from an automatic repeat.
      const bool wasDown = KeyDown(k.vk);
      SetKey(k.vk, down);
      if (uint8_t sided = SidedVk(e.key.keysym.scancode)) SetKey(sided, down);
      // For example the right arrow, scan 0x4D and extended, goes to index 0xCD, while keypad 6
      // stays at 0x4D.
      gScanState[(k.scan & 0x7F) | (k.extended ? 0x80 : 0)].store(down ? 0x80 : 0);
      // Repeats are left out, or holding the key would switch the lock back and forth.
      if (down && k.vk == VK_CAPITAL && !e.key.repeat) gCapsLock.store(!gCapsLock.load());
      if (down && k.vk == VK_NUMLOCK && !e.key.repeat) gNumLock.store(!gNumLock.load());
      if (down && k.vk == VK_SCROLL && !e.key.repeat) gScrollLock.store(!gScrollLock.load());
      // Read after SetKey, so the press of Alt itself already counts as a system key.
      const bool alt = KeyDown(VK_MENU);
      const bool sys = alt || k.vk == VK_F10;
      // Builds Win32's lParam: repeat count in the low word, scan code from bit 16, extended in
      // bit 24, Alt in 29, previous state in 30 and release in 31. The right arrow's first press
      // gives 0x014D0001 and its release 0xC14D0001.
      uint32_t lp = 1u | (static_cast<uint32_t>(k.scan) << 16);
      if (k.extended) lp |= 1u << 24;
      if (alt) lp |= 1u << 29;
      // A release always reports the key as previously down; a press does so only when it repeats.
      if (down ? wasDown : true) lp |= 1u << 30;
      if (!down) lp |= 1u << 31;
      const uint32_t msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
      PLAT_PostMessage(h, msg, k.vk, static_cast<PlatLParam>(lp));
      break;
    }
    case SDL_TEXTINPUT: {
      PlatHwnd h = WindowOfNativeId(e.text.windowID);
      if (!h || !gTextInputApplied) return;
      // The game's text is 8-bit Latin-1: a character it has becomes one
      // WM_CHAR, any other is refused.
      const size_t size = strnlen(e.text.text, sizeof e.text.text);
      for (const uint32_t c : DecodeUtf8(e.text.text, size))
        if (const int ch = Latin1Of(c)) PLAT_PostMessage(h, WM_CHAR, static_cast<PlatWParam>(ch), 1);
      break;
    }
    default:
      // The event has no other content: its arrival ends SDL's wait, and the waiting loop then
      // finds the message in the queue. The test for 0 covers the case where no type was
      // registered.
      if (e.type == gWakeEventType.load() && e.type != 0) gWakePending.store(false);
      break;
  }
}

// The X server's connection broke (the server ended or was killed): nothing
// can be shown or asked any more, and the ordinary end would talk to the
// server again from its exit handlers, on whichever thread noticed, and
// wait there for good. The process ends at once instead.
int DisplayLost(void *) {
  static const char kMessage[] = "qrl3d: the display went away; the game ends\n";
  // Written straight to standard error, so no stdio lock held by another thread can stop it. The
  // closing zero of the text is left out.
  [[maybe_unused]] const ssize_t written = write(2, kMessage, sizeof kMessage - 1);
  _exit(1);
}

// The X library SDL loaded is told to end the game on a lost connection.
void WatchDisplayConnection() {
  const char *driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0) return;
  // RTLD_NOLOAD gives a handle only if the library is already in the process, so this cannot bring
  // in a second copy. The handler is found by name and the game needs no link to X11.
  void *x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!x11) return;
  using IOErrorHandler = int (*)(void *);
  using SetIOErrorHandler = IOErrorHandler (*)(IOErrorHandler);
  if (auto set = reinterpret_cast<SetIOErrorHandler>(dlsym(x11, "XSetIOErrorHandler"))) set(DisplayLost);
  dlclose(x11);  // the library stays, as SDL loaded it
}

// Creates, updates and destroys the on-screen windows of the calling thread,
// then takes SDL's events. Runs only on the SDL thread (the first thread that
// shows a window with a display).
void PumpNative() {
  // Must be called with gLock free. It copies the wanted changes under the lock, carries them out
  // in SDL without it, and records the results under the lock again, so other threads can post
  // while SDL works.
  if (PLAT_IsHeadless() || gSdlFailed.load()) return;
  const uint32_t tid = PLAT_GetCurrentThreadId();
  uint32_t sdl = gSdlThread.load();
  if (sdl != 0 && sdl != tid) return;

  // A copy of what the SDL calls need, since the window record may not be read once gLock is
  // released.
  struct Want {
    PlatHwnd h;
    int show;
    std::string title;
    int x, y, w, hgt;
    bool raise;
    SDL_Window *current;
  };
  std::vector<Want> wants;
  {
    std::lock_guard<std::mutex> lock(gLock);
    for (auto &[h, w] : gWindows) {
      if (w.thread != tid) continue;
      // Once on screen a window keeps its native form until destroyed;
      // hiding only hides it.
      const bool want = WantsNative(w) || w.native != nullptr;
      if (!want) continue;
      // Nothing has changed since the last pump, so SDL is not called for this window.
      if (want && w.native && w.nativeShow == w.showCommand && w.nativeTitle == w.title && !w.nativeRaise)
        continue;
      wants.push_back({h, w.showCommand, w.title, w.x, w.y, w.width, w.height, w.nativeRaise, w.native});
      // Cleared as it is copied: a raise asked for while SDL works sets it again for the next
      // pump.
      w.nativeRaise = false;
    }
  }
  if (sdl == 0) {
    // SDL is not started until a window really needs the screen.
    if (wants.empty()) return;
    // SDL starts on one thread only: a second thread wanting a window at the
    // same moment leaves it to the first (two starts at once crash SDL).
    uint32_t unclaimed = 0;
    if (!gSdlClaim.compare_exchange_strong(unclaimed, tid)) return;
    // The pages are shown one to one in the window: the window system's own
    // framebuffer takes them with no GL context, which a software GL would
    // spend far more on at every present (an environment setting still wins).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      std::fprintf(stderr, "qrl3d: no display (%s); running without a window\n", SDL_GetError());
      gSdlFailed.store(true);
      return;
    }
    WatchDisplayConnection();
    const uint32_t wake = SDL_RegisterEvents(1);
    // SDL answers -1 when it has no event types left. It is stored as 0, which WakeLocked reads as
    // no wake event.
    gWakeEventType.store(wake == static_cast<uint32_t>(-1) ? 0 : wake);
    // SDL starts with text input on: it is on only while asked for.
    gTextInputApplied = SDL_IsTextInputActive() == SDL_TRUE;
    // Stored after the wake type, so a thread that sees the SDL thread set also sees the type with
    // which to wake it.
    gSdlThread.store(tid);
  }
  for (auto &w : wants) {
    SDL_Window *win = w.current;
    if (!win) {
      // A size of 16 or less counts as not given: a width of 0 becomes 800 and a height of 0
      // becomes 600.
      int width = w.w > 16 ? w.w : 800, height = w.hgt > 16 ? w.hgt : 600;
      // Values far off any usual desktop, such as the lowest int, mean no chosen place and centre
      // the window.
      int x = (w.x <= -4096 || w.x >= 10000) ? SDL_WINDOWPOS_CENTERED : w.x;
      int y = (w.y <= -4096 || w.y >= 10000) ? SDL_WINDOWPOS_CENTERED : w.y;
      // Created hidden so that the show command below decides how it first appears.
      win = SDL_CreateWindow(w.title.c_str(), x, y, width, height, SDL_WINDOW_HIDDEN);
      if (!win) {
        std::fprintf(stderr, "qrl3d: cannot open a window (%s)\n", SDL_GetError());
        // The record keeps no native window, so the next pump tries again while the window is
        // still wanted.
        continue;
      }
    }
    SDL_SetWindowTitle(win, w.title.c_str());
    switch (w.show) {
      case SW_HIDE: SDL_HideWindow(win); break;
      case SW_SHOWMAXIMIZED: SDL_ShowWindow(win); SDL_MaximizeWindow(win); break;
      case SW_SHOWMINIMIZED:
      case SW_MINIMIZE: SDL_MinimizeWindow(win); break;
      case SW_RESTORE: SDL_ShowWindow(win); SDL_RestoreWindow(win); break;
      default: SDL_ShowWindow(win); break;
    }
    if (w.raise) SDL_RaiseWindow(win);
    std::lock_guard<std::mutex> lock(gLock);
    // The handle is looked up anew because the lock was free during the SDL calls. If its record
    // has gone, the native window has no owner and is destroyed.
    if (Window *pw = FindLocked(w.h)) {
      pw->native = win;
      pw->nativeId = SDL_GetWindowID(win);
      pw->nativeShow = w.show;
      pw->nativeTitle = w.title;
    } else {
      SDL_DestroyWindow(win);
    }
  }
  // Cursor changes may be asked for on any thread; they are gathered in atomics and reach SDL
  // here.
  const int cursor = gCursorCount.load() >= 0 ? 1 : 0;
  if (cursor != gCursorApplied) {
    SDL_ShowCursor(cursor ? SDL_ENABLE : SDL_DISABLE);
    gCursorApplied = cursor;
  }
  if (gArrowWanted.exchange(false)) {
    // Created once and kept, since SDL goes on using the cursor after it is set.
    static SDL_Cursor *arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    if (arrow) SDL_SetCursor(arrow);
  }
  ApplyTextInput();
  SDL_Event e;
  while (SDL_PollEvent(&e)) TranslateSdlEvent(e);
}

// Acts only on the SDL thread, to which the native windows belong. Call it with gLock free.
void DestroyNative(SDL_Window *win) {
  if (win && gSdlThread.load() == PLAT_GetCurrentThreadId()) SDL_DestroyWindow(win);
}

void TakeSignalQuit(uint32_t tid) {
  // The thread is compared first, so other threads leave the flag for the one named. The exchange
  // takes it once, and it becomes an ordinary quit with code 0.
  if (gSignalThread.load() == tid && gSignalQuit.exchange(0)) {
    std::lock_guard<std::mutex> lock(gLock);
    ThreadQueue &q = QueueOf(tid);
    q.quit = true;
    q.quitCode = 0;
  }
}

// The stores here take no lock, because the interrupted thread may be holding gLock. The queue is
// changed later by TakeSignalQuit.
void SignalHandler(int) {
  gSignalQuit.store(1);
  gSignalSeen.store(1);
  PLAT_CloseBoxOnQuit();
}

// Runs the calls that other threads sent to this thread's windows.
void RunSentCalls(uint32_t tid) {
  for (;;) {
    SentCall *call = nullptr;
    PlatWndProc proc = nullptr;
    {
      std::lock_guard<std::mutex> lock(gLock);
      ThreadQueue &q = QueueOf(tid);
      if (q.sent.empty()) return;
      // Taken off the list before the procedure runs: the procedure may peek or send, which enters
      // this function again, and must not meet the same call twice.
      call = q.sent.front();
      q.sent.pop_front();
      call->taken = true;
      if (Window *w = FindLocked(call->hwnd)) proc = w->proc;
    }
    // Called without gLock so that it can use the window functions. A handle with no window
    // answers 0.
    PlatResult r = proc ? proc(call->hwnd, call->message, call->wParam, call->lParam) : 0;
    {
      std::lock_guard<std::mutex> lock(gLock);
      // The result goes in before done, under the lock. Once done is seen the sender returns and
      // the call's storage is gone, so nothing may use it after this block.
      call->result = r;
      call->done = true;
    }
    gSentDone.notify_all();
  }
}

// Looks for one message in a fixed order: posted, quit, paint, timer. The filter applies to each
// except that the quit ignores the window. msg is written only when true is returned, and without
// remove the same message is found again next time.
bool PeekLocked(uint32_t tid, PlatMsg *msg, PlatHwnd filter, uint32_t lo, uint32_t hi, bool remove) {
  ThreadQueue &q = QueueOf(tid);
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (filter && it->hwnd != filter) continue;
    if (!InRange(it->message, lo, hi)) continue;
    *msg = *it;
    if (remove) q.posted.erase(it);
    return true;
  }
  if (q.quit && InRange(WM_QUIT, lo, hi)) {
    *msg = PlatMsg{0, WM_QUIT, static_cast<PlatWParam>(q.quitCode), 0, PLAT_GetTickCount()};
    // One request gives one WM_QUIT.
    if (remove) q.quit = false;
    return true;
  }
  if (InRange(WM_PAINT, lo, hi)) {
    for (auto &[h, w] : gWindows) {
      // A hidden window keeps its pending paint until it is shown.
      if (w.thread != tid || !w.paintPending || !w.visible || (filter && h != filter)) continue;
      *msg = PlatMsg{h, WM_PAINT, 0, 0, PLAT_GetTickCount()};
      if (remove) w.paintPending = false;
      return true;
    }
  }
  if (InRange(WM_TIMER, lo, hi)) {
    const uint32_t now = PLAT_GetTickCount();
    for (auto &[h, w] : gWindows) {
      if (w.thread != tid || (filter && h != filter)) continue;
      for (Timer &t : w.timers) {
        // The signed difference survives the tick count's wrap: with due at 0xFFFFFFFB and now at
        // 5 it is 10, so the timer is due.
        if (static_cast<int32_t>(now - t.due) < 0) continue;
        *msg = PlatMsg{h, WM_TIMER, t.id, 0, now};
        // The next time counts from now, so missed periods do not pile up: a 50 ms timer taken 120
        // ms late gives one message.
        if (remove) t.due = now + t.elapse;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

uint32_t PLAT_GetCurrentThreadId() {
  // The kernel's thread id, kept per thread to spare the system call. It is the same number that
  // ThreadExists finds under /proc.
  thread_local uint32_t tid = static_cast<uint32_t>(::syscall(SYS_gettid));
  return tid;
}

bool PLAT_RegisterClass(const char *className, PlatWndProc proc, uint32_t classStyle) {
  if (!className || !*className || !proc) return false;
  std::lock_guard<std::mutex> lock(gLock);
  // A name already taken, in whatever case, is refused and the earlier class stays as it was.
  auto [it, added] = gClasses.try_emplace(Lower(className));
  if (!added) return false;
  it->second = WindowClass{className, proc, classStyle};
  return true;
}

bool PLAT_UnregisterClass(const char *className) {
  std::lock_guard<std::mutex> lock(gLock);
  return gClasses.erase(Lower(className)) > 0;
}

PlatHwnd PLAT_CreateWindow(uint32_t exStyle, const char *className, const char *title,
                           uint32_t style, int x, int y, int width, int height, PlatHwnd parent) {
  PlatHwnd h = 0;
  PlatWndProc proc = nullptr;
  {
    std::lock_guard<std::mutex> lock(gLock);
    auto c = gClasses.find(Lower(className));
    if (c == gClasses.end()) return 0;
    h = gNextHandle++;
    Window &w = gWindows[h];
    w.handle = h;
    w.className = c->second.name;
    w.proc = proc = c->second.proc;
    w.classStyle = c->second.style;
    w.title = title ? title : "";
    w.style = style;
    w.exStyle = exStyle;
    w.thread = PLAT_GetCurrentThreadId();
    w.x = x, w.y = y, w.width = width, w.height = height;
    // Makes the thread's queue exist from now on, so posts to the thread are accepted without
    // asking the system about it.
    QueueOf(w.thread);
  }
  // The record is already in place and gLock is free, so the handler can use its handle. An answer
  // of -1 refuses the window: it is destroyed again, WM_DESTROY included, and the caller gets 0.
  if (proc(h, WM_CREATE, 0, 0) == -1) {
    PLAT_DestroyWindow(h);
    return 0;
  }
  if (style & WS_VISIBLE) PLAT_ShowWindow(h, SW_SHOW);
  return h;
}

bool PLAT_DestroyWindow(PlatHwnd window) {
  PlatWndProc proc = nullptr;
  {
    std::lock_guard<std::mutex> lock(gLock);
    Window *w = FindLocked(window);
    if (!w || w->thread != PLAT_GetCurrentThreadId()) return false;
    proc = w->proc;
  }
  // The window is still known here, so its handler can read its title or kill its timers.
  proc(window, WM_DESTROY, 0, 0);
  SDL_Window *native = nullptr;
  {
    std::lock_guard<std::mutex> lock(gLock);
    Window *w = FindLocked(window);
    if (!w) return true;  // destroyed again from inside WM_DESTROY
    native = w->native;
    ThreadQueue &q = QueueOf(w->thread);
    // Messages left for a dead handle would otherwise be returned by a later peek.
    std::erase_if(q.posted, [&](const PlatMsg &m) { return m.hwnd == window; });
    // Senders still waiting on this window are released with a result of 0; without this they
    // would wait for good.
    for (auto it = q.sent.begin(); it != q.sent.end();) {
      if ((*it)->hwnd == window) {
        (*it)->done = true;
        it = q.sent.erase(it);
      } else {
        ++it;
      }
    }
    gWindows.erase(window);
  }
  gSentDone.notify_all();
  // The native pointer was copied out first, so SDL is called with gLock free.
  DestroyNative(native);
  return true;
}

bool PLAT_IsWindow(PlatHwnd window) {
  std::lock_guard<std::mutex> lock(gLock);
  return FindLocked(window) != nullptr;
}

uint32_t PLAT_GetWindowThreadId(PlatHwnd window) {
  std::lock_guard<std::mutex> lock(gLock);
  Window *w = FindLocked(window);
  return w ? w->thread : 0;
}

bool PLAT_SetWindowText(PlatHwnd window, const char *text) {
  std::lock_guard<std::mutex> lock(gLock);
  Window *w = FindLocked(window);
  if (!w) return false;
  w->title = text ? text : "";
  // The title on screen is set by the owner's next pump, so the owner is woken even if no message
  // is waiting for it.
  WakeLocked(w->thread);
  return true;
}

// Cuts the text to fit and always ends it with a zero when there is room for one: ten characters
// into a buffer of eight copy seven and return 7.
static size_t CopyOut(const std::string &s, char *buffer, size_t size) {
  if (!buffer || size == 0) return 0;
  size_t n = std::min(s.size(), size - 1);
  std::memcpy(buffer, s.data(), n);
  buffer[n] = '\0';
  return n;
}

size_t PLAT_GetWindowText(PlatHwnd window, char *buffer, size_t size) {
  std::lock_guard<std::mutex> lock(gLock);
  Window *w = FindLocked(window);
  if (!w) {
    if (buffer && size) buffer[0] = '\0';
    return 0;
  }
  return CopyOut(w->title, buffer, size);
}

size_t PLAT_GetClassName(PlatHwnd window, char *buffer, size_t size) {
  std::lock_guard<std::mutex> lock(gLock);
  Window *w = FindLocked(window);
  if (!w) {
    if (buffer && size) buffer[0] = '\0';
    return 0;
  }
  return CopyOut(w->className, buffer, size);
}

// Null for either argument matches anything, and case is ignored in both. The oldest matching
// window of this process is returned, or 0.
PlatHwnd PLAT_FindWindow(const char *className, const char *title) {
  const std::string c = className ? Lower(className) : std::string();
  const std::string t = title ? Lower(title) : std::string();
  std::lock_guard<std::mutex> lock(gLock);
  for (auto &[h, w] : gWindows) {
    if (className && Lower(w.className.c_str()) != c) continue;
    if (title && Lower(w.title.c_str()) != t) continue;
    return h;
  }
  return 0;
}

// Returns whether the window was visible before, not whether the call worked.
bool PLAT_ShowWindow(PlatHwnd window, int showCommand) {
  uint32_t tid = 0;
  bool was = false;
  {
    std::lock_guard<std::mutex> lock(gLock);
    Window *w = FindLocked(window);
    if (!w) return false;
    was = w->visible;
    w->showCommand = showCommand;
    w->visible = showCommand != SW_HIDE;
    // Only a change from hidden to visible asks for a paint; showing a visible window again does
    // not.
    if (w->visible && !was) w->paintPending = true;
    if (w->visible) w->style |= WS_VISIBLE;
    else w->style &= ~WS_VISIBLE;
    tid = w->thread;
    WakeLocked(tid);
  }
  // On the owner's thread the change is carried out at once. The lock has been released because
  // PumpNative takes it.
  if (tid == PLAT_GetCurrentThreadId()) PumpNative();
  return was;
}

bool PLAT_IsWindowVisible(PlatHwnd window) {
  std::lock_guard<std::mutex> lock(gLock);
  Window *w = FindLocked(window);
  return w && w->visible;
}

int PLAT_GetShowCommand(PlatHwnd window) {
  std::lock_guard<std::mutex> lock(gLock);
  Window *w = FindLocked(window);
  return w ? w->showCommand : SW_HIDE;
}

bool PLAT_SetWindowPos(PlatHwnd window, int x, int y, int width, int height) {
  SDL_Window *native = nullptr;
  {
    std::lock_guard<std::mutex> lock(gLock);
    Window *w = FindLocked(window);
    if (!w) return false;
    w->x = x, w->y = y, w->width = width, w->height = height;
    // The native pointer is taken only on the window's own thread. That thread alone destroys the
    // window, so the pointer stays good after the lock is released.
    if (w->thread == PLAT_GetCurrentThreadId()) native = w->native;
  }
  if (native && gSdlThread.load() == PLAT_GetCurrentThreadId()) {
    SDL_SetWindowSize(native, width, height);
    SDL_SetWindowPosition(native, x, y);
  }
  return true;
}

// Gives the position and size stored at creation or by PLAT_SetWindowPos. Any of the output
// pointers may be null.
bool PLAT_GetWindowRect(PlatHwnd window, int *x, int *y, int *width, int *height) {
  std::lock_guard<std::mutex> lock(gLock);
  Window *w = FindLocked(window);
  if (!w) return false;
  if (x) *x = w->x;
  if (y) *y = w->y;
  if (width) *width = w->width;
  if (height) *height = w->height;
  return true;
}

uint32_t PLAT_GetWindowStyle(PlatHwnd window) {
  std::lock_guard<std::mutex> lock(gLock);
  Window *w = FindLocked(window);
  return w ? w->style : 0;
}

uint32_t PLAT_GetWindowExStyle(PlatHwnd window) {
  std::lock_guard<std::mutex> lock(gLock);
  Window *w = FindLocked(window);
  return w ? w->exStyle : 0;
}

bool PLAT_SetForegroundWindow(PlatHwnd window) {
  std::lock_guard<std::mutex> lock(gLock);
  Window *w = FindLocked(window);
  if (!w) return false;
  // Only marks the request: the owner's next pump raises the native window.
  w->nativeRaise = true;
  WakeLocked(w->thread);
  return true;
}

bool PLAT_InvalidateWindow(PlatHwnd window) {
  std::lock_guard<std::mutex> lock(gLock);
  Window *w = FindLocked(window);
  if (!w) return false;
  w->paintPending = true;
  WakeLocked(w->thread);
  return true;
}

bool PLAT_ValidateWindow(PlatHwnd window) {
  std::lock_guard<std::mutex> lock(gLock);
  Window *w = FindLocked(window);
  if (!w) return false;
  // Withdraws a paint that has not been taken yet, as when the window was drawn outside WM_PAINT.
  w->paintPending = false;
  return true;
}

bool PLAT_PostMessage(PlatHwnd window, uint32_t message, PlatWParam wParam, PlatLParam lParam) {
  std::lock_guard<std::mutex> lock(gLock);
  uint32_t tid;
  if (window == 0) {
    // Handle 0 posts to the calling thread itself; such a message has no window and
    // PLAT_DispatchMessage ignores it.
    tid = PLAT_GetCurrentThreadId();
  } else {
    Window *w = FindLocked(window);
    if (!w) return false;
    tid = w->thread;
  }
  if (message >= WM_MOUSEMOVE && message <= WM_MBUTTONUP) {
    // The pointer is where the last mouse report put it.
    std::lock_guard<std::mutex> pointer(gPointerLock);
    // The halves are signed, since a drag can leave the window to the left or above: 0xFFFF is
    // read as -1.
    gPointerNowX = int16_t(lParam & 0xFFFF);
    gPointerNowY = int16_t((lParam >> 16) & 0xFFFF);
  }
  PostLocked(tid, PlatMsg{window, message, wParam, lParam, PLAT_GetTickCount()});
  return true;
}

bool PLAT_PostThreadMessage(uint32_t threadId, uint32_t message, PlatWParam wParam,
                            PlatLParam lParam) {
  std::lock_guard<std::mutex> lock(gLock);
  // A thread that has not used messages yet is accepted if it exists; an unknown id is refused, so
  // no queue is made for it.
  if (!gQueues.count(threadId) && !ThreadExists(threadId)) return false;
  PostLocked(threadId, PlatMsg{0, message, wParam, lParam, PLAT_GetTickCount()});
  return true;
}

void PLAT_PostQuitMessage(int exitCode) { PLAT_PostQuitToThread(PLAT_GetCurrentThreadId(), exitCode); }

bool PLAT_PostQuitToThread(uint32_t threadId, int exitCode) {
  std::lock_guard<std::mutex> lock(gLock);
  if (!gQueues.count(threadId) && !ThreadExists(threadId)) return false;
  ThreadQueue &q = QueueOf(threadId);
  // A flag and not a queued message: a second request before the first is taken only replaces the
  // exit code.
  q.quit = true;
  q.quitCode = exitCode;
  WakeLocked(threadId);
  return true;
}

// Returns the procedure's answer, or 0 when the window is unknown. On the window's own thread the
// procedure is called directly, ahead of posted messages; on another thread the call is queued and
// this one waits.
PlatResult PLAT_SendMessage(PlatHwnd window, uint32_t message, PlatWParam wParam,
                            PlatLParam lParam) {
  const uint32_t tid = PLAT_GetCurrentThreadId();
  PlatWndProc proc = nullptr;
  SentCall call{window, message, wParam, lParam};
  {
    std::unique_lock<std::mutex> lock(gLock);
    Window *w = FindLocked(window);
    if (!w) return 0;
    if (w->thread == tid) {
      proc = w->proc;
    } else {
      ThreadQueue &q = QueueOf(w->thread);
      q.sent.push_back(&call);
      WakeLocked(w->thread);
      // Our own thread may be sent to meanwhile: keep running those calls so
      // two threads sending to each other do not stall.
      while (!call.done) {
        // A call sent to this thread signals its queue and not gSentDone, so the wait is cut into
        // 10 ms pieces to look for one.
        gSentDone.wait_for(lock, std::chrono::milliseconds(10));
        if (call.done) break;
        if (!QueueOf(tid).sent.empty()) {
          lock.unlock();
          RunSentCalls(tid);
          lock.lock();
        }
      }
      // Still 0 if the window was destroyed before its thread took the call.
      return call.result;
    }
  }
  return proc(window, message, wParam, lParam);
}

bool PLAT_PeekMessage(PlatMsg *msg, PlatHwnd window, uint32_t minMessage, uint32_t maxMessage,
                      uint32_t removeFlags) {
  if (!msg) return false;
  const uint32_t tid = PLAT_GetCurrentThreadId();
  // The order matters: SDL's events and a signalled quit enter the queue first, sent calls run
  // next, and then the queue is searched. Because of the sent calls, even a peek that removes
  // nothing can run window procedures.
  PumpNative();
  TakeSignalQuit(tid);
  RunSentCalls(tid);
  std::lock_guard<std::mutex> lock(gLock);
  return PeekLocked(tid, msg, window, minMessage, maxMessage, (removeFlags & PM_REMOVE) != 0);
}

// Takes a posted message of a window belonging to any thread. It does not pump SDL, run sent calls
// or make quit, paint and timer messages, and it never waits.
bool PLAT_TakeWindowMessage(PlatMsg *msg, PlatHwnd window, uint32_t minMessage, uint32_t maxMessage) {
  if (!msg || window == 0) return false;
  std::lock_guard<std::mutex> lock(gLock);
  Window *w = FindLocked(window);
  if (!w) return false;
  ThreadQueue &q = QueueOf(w->thread);
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (it->hwnd != window || !InRange(it->message, minMessage, maxMessage)) continue;
    *msg = *it;
    q.posted.erase(it);
    return true;
  }
  return false;
}

namespace {

constexpr uint32_t kForever = 0xFFFFFFFFu;
// The longest a thread with the quit signals waits before it looks at their
// flag again (a signal handler cannot wake it).
constexpr uint32_t kSignalLookMs = 100;
// SDL's wait is asked for at most this long at a time.
constexpr uint32_t kSdlWaitMs = 1000;

// Whether a message the waiter would take is there: a sent call, or a
// posted message, the quit, a paint or a due timer that it accepts.
bool ReadyLocked(uint32_t tid, bool (*accept)(uint32_t message)) {
  // Called with gLock held and removes nothing. A sent call counts whatever accept says, since the
  // waiter must run it for the sender to go on.
  ThreadQueue &q = QueueOf(tid);
  if (!q.sent.empty()) return true;
  PlatMsg m;
  if (!accept) return PeekLocked(tid, &m, 0, 0, 0, false);
  for (const PlatMsg &p : q.posted)
    if (accept(p.message)) return true;
  if (q.quit && accept(WM_QUIT)) return true;
  // Paints and timers are not in the posted list, so each is looked for through its own
  // one-message range.
  if (accept(WM_PAINT) && PeekLocked(tid, &m, 0, WM_PAINT, WM_PAINT, false)) return true;
  return accept(WM_TIMER) && PeekLocked(tid, &m, 0, WM_TIMER, WM_TIMER, false);
}

// Milliseconds until the first timer of the thread's windows is due.
uint32_t NextTimerLocked(uint32_t tid) {
  const uint32_t now = PLAT_GetTickCount();
  uint32_t next = kForever;
  for (auto &[h, w] : gWindows) {
    if (w.thread != tid) continue;
    for (const Timer &t : w.timers) {
      // Signed for the same reason as in PeekLocked; an overdue timer gives 0, and a thread
      // without timers gets kForever.
      const int32_t left = static_cast<int32_t>(t.due - now);
      next = std::min(next, left <= 0 ? 0u : static_cast<uint32_t>(left));
    }
  }
  return next;
}

}  // namespace

bool PLAT_WaitMessage(uint32_t timeoutMs, bool (*accept)(uint32_t message)) {
  const uint32_t tid = PLAT_GetCurrentThreadId();
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    PumpNative();
    TakeSignalQuit(tid);
    RunSentCalls(tid);
    std::unique_lock<std::mutex> lock(gLock);
    // Tested under the same lock that the wait below releases, so a post cannot slip in unnoticed
    // between the test and the sleep.
    if (ReadyLocked(tid, accept)) return true;
    uint32_t left = kForever;
    if (timeoutMs != kForever) {
      const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
      // A timeout of 0 still makes one full look before it gives up.
      if (waited.count() >= timeoutMs) return false;
      left = timeoutMs - static_cast<uint32_t>(waited.count());
    }
    // Timers shorten the wait only if the caller accepts them; otherwise an overdue timer it never
    // takes would keep this loop spinning. At least 1 ms is waited.
    if (!accept || accept(WM_TIMER)) left = std::min(left, std::max(NextTimerLocked(tid), 1u));
    if (gSignalThread.load() == tid) left = std::min(left, kSignalLookMs);
    if (gSdlThread.load() == tid && !PLAT_IsHeadless() && !gSdlFailed.load()) {
      // The SDL thread's events come from SDL: it waits there, and other
      // threads wake it with an event of their own (WakeLocked).
      lock.unlock();
      SDL_Event e;
      // One event is translated here; the pump at the top of the loop takes the others.
      if (SDL_WaitEventTimeout(&e, static_cast<int>(std::min(left, kSdlWaitMs)))) TranslateSdlEvent(e);
      continue;
    }
    if (left == kForever)
      QueueOf(tid).cv.wait(lock);
    else
      QueueOf(tid).cv.wait_for(lock, std::chrono::milliseconds(left));
  }
}

void PLAT_SetTextInput(bool on) {
  // An unchanged wish wakes no one.
  if (gTextInputWanted.exchange(on) == on) return;
  // The SDL thread applies it before it takes the next key.
  const uint32_t sdl = gSdlThread.load();
  // Before SDL starts, storing the wish is enough, as the first pump applies it.
  if (sdl == 0) return;
  std::lock_guard<std::mutex> lock(gLock);
  WakeLocked(sdl);
}

bool PLAT_TextInputActive() { return gTextInputLive.load(); }

int PLAT_DisplayRefreshHz() {
  // Asks the first display. SDL reports a rate of 0 when it does not know it, and 60 is the answer
  // then and whenever there is no display.
  SDL_DisplayMode mode;
  if (!PLAT_IsHeadless() && gSdlThread.load() != 0 && SDL_GetCurrentDisplayMode(0, &mode) == 0 &&
      mode.refresh_rate > 0)
    return mode.refresh_rate;
  return 60;
}

// Waits for key, character or mouse messages and leaves them in the queue. Other messages do not
// end the wait, and sent calls are not run here.
bool PLAT_WaitInputMessage(uint32_t timeoutMs) {
  const uint32_t tid = PLAT_GetCurrentThreadId();
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    PumpNative();
    std::unique_lock<std::mutex> lock(gLock);
    PlatMsg m;
    if (PeekLocked(tid, &m, 0, WM_KEYDOWN, WM_SYSCHAR, false) ||
        PeekLocked(tid, &m, 0, WM_MOUSEMOVE, WM_MBUTTONDBLCLK, false))
      return true;
    const auto waited = std::chrono::steady_clock::now() - start;
    if (waited >= std::chrono::milliseconds(timeoutMs)) return false;
    // Native input enters the queue only through PumpNative, which does not signal a sleeping SDL
    // thread, so the wait goes in steps of 5 ms, or less when less time is left.
    const std::chrono::steady_clock::duration step =
        std::min<std::chrono::steady_clock::duration>(std::chrono::milliseconds(5),
                                                      std::chrono::milliseconds(timeoutMs) - waited);
    QueueOf(tid).cv.wait_for(lock, step);
  }
}

// Returns 1 for a message, 0 for WM_QUIT and -1 for a null msg. A loop that tests only for
// non-zero would therefore go on after -1.
int PLAT_GetMessage(PlatMsg *msg, PlatHwnd window, uint32_t minMessage, uint32_t maxMessage) {
  if (!msg) return -1;
  for (;;) {
    if (PLAT_PeekMessage(msg, window, minMessage, maxMessage, PM_REMOVE))
      return msg->message == WM_QUIT ? 0 : 1;
    PLAT_WaitMessage();
  }
}

PlatResult PLAT_DispatchMessage(const PlatMsg *msg) {
  if (!msg || msg->hwnd == 0) return 0;
  PlatWndProc proc = nullptr;
  {
    std::lock_guard<std::mutex> lock(gLock);
    Window *w = FindLocked(msg->hwnd);
    // The window may have been destroyed between the taking of the message and its dispatch; the
    // message is then dropped.
    if (!w) return 0;
    proc = w->proc;
  }
  return proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Makes a character message from a key press, by the US layout. Returns true when one was queued;
// the key message itself is left for the caller to dispatch.
bool PLAT_TranslateMessage(const PlatMsg *msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return false;
  const uint32_t vk = static_cast<uint32_t>(msg->wParam);
  const bool shift = KeyDown(VK_SHIFT);
  // Control together with Alt does not count, because many layouts use that pair to type
  // characters.
  const bool ctrl = KeyDown(VK_CONTROL) && !KeyDown(VK_MENU);
  int ch = 0;
  if (vk >= 'A' && vk <= 'Z') {
    // Control and a letter give the control codes from 1: Control+C is 3. Otherwise Shift and Caps
    // Lock cancel each other out.
    if (ctrl) ch = static_cast<int>(vk - 'A' + 1);
    else ch = (shift != gCapsLock.load()) ? static_cast<int>(vk) : static_cast<int>(vk - 'A' + 'a');
  } else if (vk >= '0' && vk <= '9') {
    // Indexed by the digit, so Shift+2 gives '@'.
    static const char shifted[] = ")!@#$%^&*(";
    ch = shift ? shifted[vk - '0'] : static_cast<int>(vk);
  } else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
    ch = static_cast<int>('0' + (vk - VK_NUMPAD0));
  } else {
    struct Pair { uint32_t vk; char plain, shifted; };
    static const Pair table[] = {
        {VK_SPACE, ' ', ' '},     {VK_RETURN, '\r', '\r'},  {VK_BACK, '\b', '\b'},
        {VK_TAB, '\t', '\t'},     {VK_ESCAPE, 27, 27},      {VK_MULTIPLY, '*', '*'},
        {VK_ADD, '+', '+'},       {VK_SUBTRACT, '-', '-'},  {VK_DECIMAL, '.', '.'},
        {VK_DIVIDE, '/', '/'},    {VK_OEM_1, ';', ':'},     {VK_OEM_PLUS, '=', '+'},
        {VK_OEM_COMMA, ',', '<'}, {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PERIOD, '.', '>'},
        {VK_OEM_2, '/', '?'},     {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},
        {VK_OEM_5, '\\', '|'},    {VK_OEM_6, ']', '}'},     {VK_OEM_7, '\'', '"'},
    };
    for (const Pair &p : table)
      if (p.vk == vk) ch = shift ? p.shifted : p.plain;
  }
  if (!ch) return false;
  // While SDL's text input runs, the characters come from it in the
  // keyboard's own layout; only the control keys are translated here.
  if (ch >= 32 && msg->message == WM_KEYDOWN && gTextInputLive.load() && !PLAT_IsHeadless()) return false;
  const uint32_t out = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  // The character is the next message taken, ahead of input queued after
  // its key: characters typed as text meanwhile keep their order with it.
  std::lock_guard<std::mutex> lock(gLock);
  uint32_t tid = PLAT_GetCurrentThreadId();
  // The character goes to the queue of the thread owning the window, which need not be the
  // caller's.
  if (msg->hwnd) {
    Window *w = FindLocked(msg->hwnd);
    if (!w) return false;
    tid = w->thread;
  }
  ThreadQueue &q = QueueOf(tid);
  q.posted.push_front(PlatMsg{msg->hwnd, out, static_cast<PlatWParam>(ch), msg->lParam, PLAT_GetTickCount()});
  WakeLocked(tid);
  return true;
}

// The fallback for messages a window's procedure does not handle. Alt+F4 runs through it in steps,
// each sent to the window again: WM_SYSKEYDOWN, WM_SYSCOMMAND with SC_CLOSE, WM_CLOSE, then
// destruction.
PlatResult PLAT_DefWindowProc(PlatHwnd window, uint32_t message, PlatWParam wParam,
                              PlatLParam lParam) {
  switch (message) {
    case WM_CLOSE:
      PLAT_DestroyWindow(window);
      return 0;
    case WM_SYSKEYDOWN:
      // Bit 29 is the Alt flag that TranslateSdlEvent sets; F4 alone does not close the window.
      if (wParam == VK_F4 && (static_cast<uintptr_t>(lParam) & (1u << 29)))
        return PLAT_SendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SYSCOMMAND:
      // Win32 keeps the low four bits of a system command for itself, so they are masked off
      // before comparing.
      if ((wParam & 0xFFF0) == SC_CLOSE) return PLAT_SendMessage(window, WM_CLOSE, 0, 0);
      if ((wParam & 0xFFF0) == SC_MINIMIZE) PLAT_ShowWindow(window, SW_MINIMIZE);
      if ((wParam & 0xFFF0) == SC_MAXIMIZE) PLAT_ShowWindow(window, SW_SHOWMAXIMIZED);
      if ((wParam & 0xFFF0) == SC_RESTORE) PLAT_ShowWindow(window, SW_RESTORE);
      return 0;
    case WM_PAINT:
      PLAT_ValidateWindow(window);
      return 0;
    case WM_NCACTIVATE:
      // Non-zero lets the change of the title bar's state go ahead.
      return 1;
    default:
      return 0;
  }
}

// Setting an id that the window already uses restarts that timer with the new period instead of
// adding a second one.
bool PLAT_SetTimer(PlatHwnd window, uintptr_t id, uint32_t elapseMs) {
  std::lock_guard<std::mutex> lock(gLock);
  Window *w = FindLocked(window);
  if (!w) return false;
  const uint32_t due = PLAT_GetTickCount() + elapseMs;
  for (Timer &t : w->timers) {
    if (t.id == id) {
      t.elapse = elapseMs, t.due = due;
      WakeLocked(w->thread);
      return true;
    }
  }
  w->timers.push_back(Timer{id, elapseMs, due});
  // A thread already asleep worked out its wait without this timer, so it is woken to do so again.
  WakeLocked(w->thread);
  return true;
}

bool PLAT_KillTimer(PlatHwnd window, uintptr_t id) {
  std::lock_guard<std::mutex> lock(gLock);
  Window *w = FindLocked(window);
  if (!w) return false;
  return std::erase_if(w->timers, [&](const Timer &t) { return t.id == id; }) > 0;
}

int16_t PLAT_GetAsyncKeyState(uint32_t virtualKey) {
  // The cast makes 0x8000 negative, so callers may test for a value below zero as with Win32.
  return virtualKey < 256 ? static_cast<int16_t>(gKeyState[virtualKey].load()) : 0;
}

void PLAT_SetAsyncKeyState(uint32_t virtualKey, bool down) { SetKey(virtualKey, down); }

// Indexed by scan code and not by virtual key; the caller must supply all 256 bytes.
void PLAT_GetKeyboardState(uint8_t state[256]) {
  for (int i = 0; i < 256; ++i) state[i] = gScanState[i].load();
}

void PLAT_SetScanKeyState(uint32_t scanCode, bool down) {
  if (scanCode < 256) gScanState[scanCode].store(down ? 0x80 : 0);
}

namespace {
// Returns null for a number outside 0 to 2; both users test for it.
std::atomic<bool> *LockFlag(int which) {
  switch (which) {
    case 0: return &gCapsLock;
    case 1: return &gNumLock;
    case 2: return &gScrollLock;
    default: return nullptr;
  }
}
}  // namespace

bool PLAT_GetLockKey(int which) {
  std::atomic<bool> *flag = LockFlag(which);
  return flag && flag->load();
}

void PLAT_SetLockKey(int which, bool on) {
  std::atomic<bool> *flag = LockFlag(which);
  if (!flag) return;
  flag->store(on);
  if (gSdlThread.load() == 0) return;
  // The other modifiers are kept, and the three locks are rebuilt from our own flags, so SDL
  // agrees with what PLAT_GetLockKey reports.
  int mods = SDL_GetModState() & ~(KMOD_CAPS | KMOD_NUM | KMOD_SCROLL);
  if (gCapsLock.load()) mods |= KMOD_CAPS;
  if (gNumLock.load()) mods |= KMOD_NUM;
  if (gScrollLock.load()) mods |= KMOD_SCROLL;
  SDL_SetModState(static_cast<SDL_Keymod>(mods));
}

void PLAT_MovePointer(PlatHwnd window, int x, int y) {
  {
    std::lock_guard<std::mutex> lock(gPointerLock);
    // Recorded even with no native window, so PLAT_LastPointerMove can report the request in a
    // headless run.
    gPointerMoved = true;
    gPointerWindow = window;
    gPointerX = gPointerNowX = x;
    gPointerY = gPointerNowY = y;
  }
  // In relative mode the stored place is what counts: the next motion is added to it, and no warp
  // is needed.
  if (gPointerRelative.load()) return;
  if (auto *native = static_cast<SDL_Window *>(PLAT_NativeWindow(window))) SDL_WarpMouseInWindow(native, x, y);
}

// Returns whether relative mode is on after the call, so switching it off gives false. It works
// only on the SDL thread, once SDL has started.
bool PLAT_SetPointerRelative(bool on) {
  if (PLAT_IsHeadless() || gSdlThread.load() == 0 || gSdlThread.load() != PLAT_GetCurrentThreadId()) return false;
  if (!on) {
    if (gPointerRelative.exchange(false)) SDL_SetRelativeMouseMode(SDL_FALSE);
    return false;
  }
  // Elsewhere the pointer is moved back itself.
  const char *driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "wayland") != 0) return false;
  if (SDL_SetRelativeMouseMode(SDL_TRUE) != 0) return false;
  // Set only after SDL agreed; from then on motion events are read as steps instead of positions.
  gPointerRelative.store(true);
  return true;
}

// Returns false until a move has been asked for. It reports the request, whereas PLAT_GetPointer
// also follows the mouse.
bool PLAT_LastPointerMove(PlatHwnd *window, int *x, int *y) {
  std::lock_guard<std::mutex> lock(gPointerLock);
  if (window) *window = gPointerWindow;
  if (x) *x = gPointerX;
  if (y) *y = gPointerY;
  return gPointerMoved;
}

void PLAT_GetPointer(int *x, int *y) {
  std::lock_guard<std::mutex> lock(gPointerLock);
  if (x) *x = gPointerNowX;
  if (y) *y = gPointerNowY;
}

void PLAT_GetDesktopSize(int *width, int *height) {
  // The headless size stands in when there is no display or SDL cannot tell its mode.
  int w = gDesktopW.load(), h = gDesktopH.load();
  SDL_DisplayMode mode;
  if (!PLAT_IsHeadless() && gSdlThread.load() != 0 && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    w = mode.w;
    h = mode.h;
  }
  if (width) *width = w;
  if (height) *height = h;
}

void PLAT_SetHeadlessDesktopSize(int width, int height) {
  gDesktopW.store(width);
  gDesktopH.store(height);
}

// Returns the new count. Calls must balance: two hides take it from 0 to -2, and two shows are
// needed before the cursor is back.
int PLAT_ShowCursor(bool show) { return show ? ++gCursorCount : --gCursorCount; }

void PLAT_SetArrowCursor() { gArrowWanted.store(true); }

void PLAT_InstallQuitSignals(uint32_t threadId) {
  // Stored before the handlers go in, so a signal arriving at once already has a thread to act on
  // it.
  gSignalThread.store(threadId);
  struct sigaction sa {};
  sa.sa_handler = SignalHandler;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

bool PLAT_QuitSignalled() { return gSignalSeen.load() != 0; }

// Leaves the quit in place for the message loop. The peek pumps SDL and runs sent calls, so call
// it only where window procedures may run.
bool PLAT_QuitPending() {
  PlatMsg m{};
  return PLAT_PeekMessage(&m, 0, WM_QUIT, WM_QUIT, PM_NOREMOVE) || PLAT_QuitSignalled();
}

// Null until the owner's pump has created the native window, and always when headless.
void *PLAT_NativeWindow(PlatHwnd window) {
  std::lock_guard<std::mutex> lock(gLock);
  Window *w = FindLocked(window);
  return w ? static_cast<void *>(w->native) : nullptr;
}

void PLAT_ResetWindowsForTest() {
  std::lock_guard<std::mutex> lock(gLock);
  // Waiting senders are released before the queues that point to their calls are cleared. The
  // handle counter is left alone, so a handle from before the reset does not match a new window.
  for (auto &[tid, q] : gQueues)
    for (SentCall *c : q.sent) c->done = true;
  gWindows.clear();
  gClasses.clear();
  gQueues.clear();
  gSentDone.notify_all();
  for (auto &k : gKeyState) k.store(0);
  for (auto &k : gScanState) k.store(0);
  gCapsLock.store(false);
  gNumLock.store(false);
  gScrollLock.store(false);
}
