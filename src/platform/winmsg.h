// Windows and their message queues: the small window system the game's main
// loop, the library window and every posting thread run on.
//
// Shape: every window belongs to the thread that created it and has a window
// procedure taken from its registered class. Each thread has a queue of
// posted messages; PLAT_PeekMessage / PLAT_GetMessage on a thread take the
// messages of that thread's windows and the thread messages posted to it
// (window 0). Any thread may post. Messages are handed to the window
// procedure by PLAT_DispatchMessage on the owning thread.
//
// With a display (SDL2 backend) a window that is shown gets a real on-screen
// window; keyboard, mouse and focus events of it arrive as the WM_ messages
// below on the thread that owns it. Headless, windows exist only in memory.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- handles and records -----------------------------------------------------

// A window handle: 0 is "no window". Handles are not reused within a process.
using PlatHwnd = uint32_t;
using PlatWParam = uintptr_t;
using PlatLParam = intptr_t;
using PlatResult = intptr_t;

using PlatWndProc = PlatResult (*)(PlatHwnd window, uint32_t message, PlatWParam wParam,
                                   PlatLParam lParam);

struct PlatMsg {
  PlatHwnd hwnd = 0;
  uint32_t message = 0;
  PlatWParam wParam = 0;
  PlatLParam lParam = 0;
  uint32_t time = 0;  // tick at posting
};

// Helpers for the packed parameters.
constexpr uint16_t PLAT_LOWORD(uintptr_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
constexpr uint16_t PLAT_HIWORD(uintptr_t v) { return static_cast<uint16_t>((v >> 16) & 0xFFFF); }
// Signed halves of a mouse lParam.
constexpr int PLAT_GET_X_LPARAM(PlatLParam l) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uintptr_t>(l) & 0xFFFF));
}
constexpr int PLAT_GET_Y_LPARAM(PlatLParam l) {
  return static_cast<int16_t>(static_cast<uint16_t>((static_cast<uintptr_t>(l) >> 16) & 0xFFFF));
}
constexpr PlatLParam PLAT_MAKELPARAM(int lo, int hi) {
  return static_cast<PlatLParam>(static_cast<uint32_t>((static_cast<uint32_t>(lo) & 0xFFFF) |
                                                       ((static_cast<uint32_t>(hi) & 0xFFFF) << 16)));
}

// ---- message numbers ---------------------------------------------------------

constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_CREATE = 0x0001;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_MOVE = 0x0003;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_ACTIVATE = 0x0006;
constexpr uint32_t WM_SETFOCUS = 0x0007;
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_SETTEXT = 0x000C;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_ERASEBKGND = 0x0014;
constexpr uint32_t WM_SHOWWINDOW = 0x0018;
constexpr uint32_t WM_SETTINGCHANGE = 0x001A;
constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr uint32_t WM_NCACTIVATE = 0x0086;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_SYSCHAR = 0x0106;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint32_t WM_TIMER = 0x0113;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
constexpr uint32_t WM_POWERBROADCAST = 0x0218;
constexpr uint32_t WM_USER = 0x0400;

// WM_ACTIVATE low word.
constexpr uint32_t WA_INACTIVE = 0;
constexpr uint32_t WA_ACTIVE = 1;
constexpr uint32_t WA_CLICKACTIVE = 2;

// WM_SYSCOMMAND wParam (low four bits are the system's own).
constexpr uint32_t SC_SIZE = 0xF000;
constexpr uint32_t SC_MINIMIZE = 0xF020;
constexpr uint32_t SC_MAXIMIZE = 0xF030;
constexpr uint32_t SC_CLOSE = 0xF060;
constexpr uint32_t SC_KEYMENU = 0xF100;
constexpr uint32_t SC_RESTORE = 0xF120;
constexpr uint32_t SC_SCREENSAVE = 0xF140;

// Mouse-message wParam flags.
constexpr uint32_t MK_LBUTTON = 0x0001;
constexpr uint32_t MK_RBUTTON = 0x0002;
constexpr uint32_t MK_SHIFT = 0x0004;
constexpr uint32_t MK_CONTROL = 0x0008;
constexpr uint32_t MK_MBUTTON = 0x0010;

// Virtual-key codes.
constexpr uint32_t VK_LBUTTON = 0x01;
constexpr uint32_t VK_RBUTTON = 0x02;
constexpr uint32_t VK_MBUTTON = 0x04;
constexpr uint32_t VK_BACK = 0x08;
constexpr uint32_t VK_TAB = 0x09;
constexpr uint32_t VK_RETURN = 0x0D;
constexpr uint32_t VK_SHIFT = 0x10;
constexpr uint32_t VK_CONTROL = 0x11;
constexpr uint32_t VK_MENU = 0x12;  // Alt
constexpr uint32_t VK_PAUSE = 0x13;
constexpr uint32_t VK_CAPITAL = 0x14;
constexpr uint32_t VK_ESCAPE = 0x1B;
constexpr uint32_t VK_SPACE = 0x20;
constexpr uint32_t VK_PRIOR = 0x21;  // Page Up
constexpr uint32_t VK_NEXT = 0x22;   // Page Down
constexpr uint32_t VK_END = 0x23;
constexpr uint32_t VK_HOME = 0x24;
constexpr uint32_t VK_LEFT = 0x25;
constexpr uint32_t VK_UP = 0x26;
constexpr uint32_t VK_RIGHT = 0x27;
constexpr uint32_t VK_DOWN = 0x28;
constexpr uint32_t VK_SNAPSHOT = 0x2C;
constexpr uint32_t VK_INSERT = 0x2D;
constexpr uint32_t VK_DELETE = 0x2E;
// '0'..'9' are 0x30..0x39 and 'A'..'Z' are 0x41..0x5A.
constexpr uint32_t VK_LWIN = 0x5B;
constexpr uint32_t VK_RWIN = 0x5C;
constexpr uint32_t VK_APPS = 0x5D;
constexpr uint32_t VK_NUMPAD0 = 0x60;
constexpr uint32_t VK_NUMPAD9 = 0x69;
constexpr uint32_t VK_MULTIPLY = 0x6A;
constexpr uint32_t VK_ADD = 0x6B;
constexpr uint32_t VK_SUBTRACT = 0x6D;
constexpr uint32_t VK_DECIMAL = 0x6E;
constexpr uint32_t VK_DIVIDE = 0x6F;
constexpr uint32_t VK_F1 = 0x70;
constexpr uint32_t VK_F4 = 0x73;
constexpr uint32_t VK_F8 = 0x77;
constexpr uint32_t VK_F10 = 0x79;
constexpr uint32_t VK_F11 = 0x7A;
constexpr uint32_t VK_F12 = 0x7B;
constexpr uint32_t VK_NUMLOCK = 0x90;
constexpr uint32_t VK_SCROLL = 0x91;
constexpr uint32_t VK_LSHIFT = 0xA0;
constexpr uint32_t VK_RSHIFT = 0xA1;
constexpr uint32_t VK_LCONTROL = 0xA2;
constexpr uint32_t VK_RCONTROL = 0xA3;
constexpr uint32_t VK_LMENU = 0xA4;
constexpr uint32_t VK_RMENU = 0xA5;
constexpr uint32_t VK_OEM_1 = 0xBA;       // ;:
constexpr uint32_t VK_OEM_PLUS = 0xBB;    // =+
constexpr uint32_t VK_OEM_COMMA = 0xBC;   // ,<
constexpr uint32_t VK_OEM_MINUS = 0xBD;   // -_
constexpr uint32_t VK_OEM_PERIOD = 0xBE;  // .>
constexpr uint32_t VK_OEM_2 = 0xBF;       // /?
constexpr uint32_t VK_OEM_3 = 0xC0;       // `~
constexpr uint32_t VK_OEM_4 = 0xDB;       // [{
constexpr uint32_t VK_OEM_5 = 0xDC;       // \|
constexpr uint32_t VK_OEM_6 = 0xDD;       // ]}
constexpr uint32_t VK_OEM_7 = 0xDE;       // '"

// ---- styles and show commands ------------------------------------------------

constexpr uint32_t CS_VREDRAW = 0x0001;
constexpr uint32_t CS_HREDRAW = 0x0002;
constexpr uint32_t CS_DBLCLKS = 0x0008;

constexpr uint32_t WS_OVERLAPPED = 0x00000000;
constexpr uint32_t WS_POPUP = 0x80000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_CAPTION = 0x00C00000;
constexpr uint32_t WS_SYSMENU = 0x00080000;
constexpr uint32_t WS_THICKFRAME = 0x00040000;
constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000;
constexpr uint32_t WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr uint32_t WS_EX_TOPMOST = 0x00000008;
constexpr uint32_t WS_EX_TOOLWINDOW = 0x00000080;
constexpr uint32_t WS_EX_WINDOWEDGE = 0x00000100;
constexpr uint32_t WS_EX_APPWINDOW = 0x00040000;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;

// PLAT_PeekMessage removal flag.
constexpr uint32_t PM_NOREMOVE = 0;
constexpr uint32_t PM_REMOVE = 1;

// ---- threads -----------------------------------------------------------------

// The calling thread's id (the kernel thread id; never 0).
uint32_t PLAT_GetCurrentThreadId();

// ---- classes and windows -----------------------------------------------------

// Registers a window class (names compare without regard to case). False when
// the name is taken or the procedure is null.
bool PLAT_RegisterClass(const char *className, PlatWndProc proc, uint32_t classStyle);
bool PLAT_UnregisterClass(const char *className);

// Creates a window owned by the calling thread; WM_CREATE is sent to it before
// this returns. 0 when the class is unknown. With WS_VISIBLE it is shown.
PlatHwnd PLAT_CreateWindow(uint32_t exStyle, const char *className, const char *title,
                           uint32_t style, int x, int y, int width, int height, PlatHwnd parent);
// Sends WM_DESTROY to the window and removes it with its pending messages.
// Only the owning thread may destroy a window (false otherwise, as for an
// unknown handle).
bool PLAT_DestroyWindow(PlatHwnd window);
bool PLAT_IsWindow(PlatHwnd window);
// Owning thread of a window, 0 for an unknown handle.
uint32_t PLAT_GetWindowThreadId(PlatHwnd window);

bool PLAT_SetWindowText(PlatHwnd window, const char *text);
// Copies the title (truncated to size - 1, always terminated); returns its
// length, 0 for an unknown window.
size_t PLAT_GetWindowText(PlatHwnd window, char *buffer, size_t size);
size_t PLAT_GetClassName(PlatHwnd window, char *buffer, size_t size);
// Finds a window of this process by class and/or title (null means any;
// both compare without regard to case). 0 when none.
PlatHwnd PLAT_FindWindow(const char *className, const char *title);

// Shows, hides, maximises or minimises a window (SW_ command); returns
// whether it was visible before. Becoming visible asks for a WM_PAINT.
// Callable from any thread.
bool PLAT_ShowWindow(PlatHwnd window, int showCommand);
bool PLAT_IsWindowVisible(PlatHwnd window);
// The last SW_ command applied (SW_HIDE for a window never shown).
int PLAT_GetShowCommand(PlatHwnd window);
bool PLAT_SetWindowPos(PlatHwnd window, int x, int y, int width, int height);
bool PLAT_GetWindowRect(PlatHwnd window, int *x, int *y, int *width, int *height);
uint32_t PLAT_GetWindowStyle(PlatHwnd window);
uint32_t PLAT_GetWindowExStyle(PlatHwnd window);
// Brings the window to the front and gives it the keyboard (SDL2: raises it).
bool PLAT_SetForegroundWindow(PlatHwnd window);

// Asks for (or withdraws) a WM_PAINT: it is delivered, once, when the owning
// thread's queue holds no posted message.
bool PLAT_InvalidateWindow(PlatHwnd window);
bool PLAT_ValidateWindow(PlatHwnd window);

// ---- posting and taking messages --------------------------------------------

// Appends a message to the queue of the window's thread. Window 0 posts a
// thread message to the calling thread. False for an unknown window.
bool PLAT_PostMessage(PlatHwnd window, uint32_t message, PlatWParam wParam, PlatLParam lParam);
// Posts a thread message (window 0) to the given thread. False when the id is
// not a thread of this process.
bool PLAT_PostThreadMessage(uint32_t threadId, uint32_t message, PlatWParam wParam,
                            PlatLParam lParam);
// Asks the calling thread's loop to end: WM_QUIT with the code is returned
// once every earlier posted message has been taken.
void PLAT_PostQuitMessage(int exitCode);

// Calls the window procedure and returns its result. From a thread that does
// not own the window, the call is handed to the owning thread, which runs it
// inside its next PLAT_PeekMessage / PLAT_GetMessage / PLAT_WaitMessage, and
// this call waits for it. 0 for an unknown window.
PlatResult PLAT_SendMessage(PlatHwnd window, uint32_t message, PlatWParam wParam,
                            PlatLParam lParam);

// Takes (PM_REMOVE) or looks at (PM_NOREMOVE) the next message for the calling
// thread. window 0 means any window of the thread and thread messages;
// minMessage = maxMessage = 0 means every message. Never blocks. Order:
// messages sent from other threads are run first; then posted messages in
// order; then WM_QUIT; then WM_PAINT; then due WM_TIMER.
bool PLAT_PeekMessage(PlatMsg *msg, PlatHwnd window, uint32_t minMessage, uint32_t maxMessage,
                      uint32_t removeFlags);
// Takes the oldest message posted to the window, with an id in the range,
// from the queue of the thread that owns it, whichever thread calls: the
// busy pump's way into the main thread's queue. Posted messages only.
bool PLAT_TakeWindowMessage(PlatMsg *msg, PlatHwnd window, uint32_t minMessage, uint32_t maxMessage);
// Waits for and takes the next message: > 0 for a message, 0 for WM_QUIT.
int PLAT_GetMessage(PlatMsg *msg, PlatHwnd window, uint32_t minMessage, uint32_t maxMessage);
// Waits until a message is there for the calling thread (or timeoutMs passed;
// 0xFFFFFFFF waits without limit). True when one is there. With `accept`,
// only messages whose id it accepts count (sent calls always run): a loop
// that leaves other messages queued rests all the same. The thread that
// runs SDL waits in SDL for its events; a post from another thread wakes
// it. Nothing is polled but the quit signals' flag.
bool PLAT_WaitMessage(uint32_t timeoutMs = 0xFFFFFFFFu, bool (*accept)(uint32_t message) = nullptr);

// Hands a taken message to its window's procedure (thread messages and
// unknown windows give 0).
PlatResult PLAT_DispatchMessage(const PlatMsg *msg);
// For WM_KEYDOWN / WM_SYSKEYDOWN of a key that makes a character (letters,
// digits, the numeric keypad, space, punctuation, Enter, Backspace, Tab,
// Esc) posts WM_CHAR (WM_SYSCHAR for the system form) with the character,
// taking Shift and Caps Lock into account, as the next message its thread
// takes; true when it posted. While text
// input runs on a display, WM_KEYDOWN gives only the control characters
// (Enter, Backspace, Tab, Esc, Ctrl+letter): the rest come as text.
bool PLAT_TranslateMessage(const PlatMsg *msg);

// ---- text input --------------------------------------------------------------

// Asks for text input (while an edit box has the focus) or ends it. With a
// display the typed text arrives as WM_CHAR, one per character, in the
// keyboard's own layout and with its dead keys and input methods: UTF-8
// taken to the game's 8-bit text (printable ASCII and Latin-1), any other
// character refused. Headless it changes nothing. Any thread.
void PLAT_SetTextInput(bool on);
// Whether text input runs on the display now (applied by the SDL thread).
bool PLAT_TextInputActive();

// The display's refresh rate in Hz (60 headless or when unknown).
int PLAT_DisplayRefreshHz();
// Default handling: WM_CLOSE destroys the window; Alt+F4 (WM_SYSKEYDOWN with
// VK_F4) sends SC_CLOSE; WM_SYSCOMMAND SC_CLOSE sends WM_CLOSE; WM_PAINT
// validates; WM_NCACTIVATE answers 1; everything else 0.
PlatResult PLAT_DefWindowProc(PlatHwnd window, uint32_t message, PlatWParam wParam,
                              PlatLParam lParam);

// ---- timers ------------------------------------------------------------------

// A WM_TIMER (wParam = id) for the window every elapseMs, delivered when
// nothing else waits. Setting an existing id restarts it.
bool PLAT_SetTimer(PlatHwnd window, uintptr_t id, uint32_t elapseMs);
bool PLAT_KillTimer(PlatHwnd window, uintptr_t id);

// ---- keyboard and pointer state ---------------------------------------------

// High bit (0x8000) set while the key (or mouse button) is down. Kept from the
// key and button events the backend produces; tests may set it.
int16_t PLAT_GetAsyncKeyState(uint32_t virtualKey);
void PLAT_SetAsyncKeyState(uint32_t virtualKey, bool down);
// The keyboard by scan code: 256 bytes, one per set-1 scan code (extended
// keys at scan code + 0x80), 0x80 while the key is down. Kept from the key
// events the backend produces; headless (and in tests) set by hand.
void PLAT_GetKeyboardState(uint8_t state[256]);
void PLAT_SetScanKeyState(uint32_t scanCode, bool down);
// The lock keys: 0 Caps Lock, 1 Num Lock, 2 Scroll Lock. Setting changes the
// state the backend translates keys with (the keyboard lights themselves
// are not ours to switch).
bool PLAT_GetLockKey(int which);
void PLAT_SetLockKey(int which, bool on);
// Moves the pointer to a client point of the window. Headless the request
// is only recorded; PLAT_LastPointerMove tells the last one (false if none).
void PLAT_MovePointer(PlatHwnd window, int x, int y);
bool PLAT_LastPointerMove(PlatHwnd *window, int *x, int *y);
// Where the pointer is, in client coordinates of the game's window: the
// last move request or mouse-move message posted (the SDL2 backend posts
// one for every motion, tests post their own).
void PLAT_GetPointer(int *x, int *y);
// The desktop's size: the display's mode with SDL2; headless a fixed size
// (1600 x 1200) that tests may change.
void PLAT_GetDesktopSize(int *width, int *height);
void PLAT_SetHeadlessDesktopSize(int width, int height);
// Shows or hides the pointer over the game's windows (SDL2); counts like the
// system's show counter. Returns the new count.
int PLAT_ShowCursor(bool show);
// Sets the arrow pointer shape.
void PLAT_SetArrowCursor();

// ---- quitting from outside ---------------------------------------------------

// Makes SIGINT and SIGTERM post WM_QUIT (code 0) to the given thread: the
// thread's next PLAT_PeekMessage / PLAT_GetMessage returns it.
void PLAT_InstallQuitSignals(uint32_t threadId);
// True once SIGINT or SIGTERM arrived: the waits of the start-up, before the
// message loop runs, end on it (the loop then finds WM_QUIT).
bool PLAT_QuitSignalled();
// True while the calling thread's queue holds a quit (WM_QUIT left in place
// for the loop that ends the program) or a quit signal arrived. Asking
// pumps the window system's events, as every peek does: the loops that
// play animations on without taking messages ask it every frame.
bool PLAT_QuitPending();
// Posts WM_QUIT with the code to another thread (a test's or the signal
// handler's route); PLAT_PostQuitMessage is the calling thread's form.
bool PLAT_PostQuitToThread(uint32_t threadId, int exitCode);

// ---- native window -----------------------------------------------------------

// The SDL_Window of a shown window with the SDL2 backend (as void*), null
// headless or while it has no on-screen window. Only the renderer uses it.
void *PLAT_NativeWindow(PlatHwnd window);

// Drops every window, class and queue (tests only; no messages are sent).
void PLAT_ResetWindowsForTest();
