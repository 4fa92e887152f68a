// The library window: the one window the program shows. GRAPH_init starts a
// thread of its own that creates the window and runs its message loop;
// messages are dispatched through a sorted table of per-message handlers, so
// the library, the game and the renderer module can each claim messages.
// Keyboard messages fill a small ring of keys; mouse messages go to the
// mouse hook.
//
// With a display the window is an on-screen window of the platform layer
// (SDL2), created and pumped on the window thread; headless it is the same
// window without a screen, and tests inject input by posting to it.
#pragma once

#include <cstdint>

#include "gfx/drovak/drovak.h"  // GRAPH_handler

// ---- the window ----------------------------------------------------------------

// Starts the window thread and window for a client of width x height. Returns
// the window handle, 0 on failure.
void *GRAPH_init(int width, int height, int fullScreen);
// Asks the window thread to destroy the window, waits for it, unregisters the
// class on the last close.
void GRAPH_close();
// 1 when the library window exists and is active.
int GRAPH_isactive();
// Posts a message to the library window; 0 when there is none.
int GRAPH_postmessage(uint32_t message, intptr_t lParam, uintptr_t wParam);
// The application name: the window class and the first title. Null (the
// default) takes the program's file name.
void GRAPH_setappname(const char *name);

void GRAPH_placewindow(int x, int y, int width, int height);
void GRAPH_centrewindow(int width, int height);
void GRAPH_fillscreen();
void GRAPH_setmousepos(void *display, int x, int y);

// The message that asks the window thread to destroy the window.
inline constexpr uint32_t GRAPH_DESTROYREQUEST = 0x466;  // WM_USER + 102
// Runs a task on the window thread (wParam the function, lParam its argument).
inline constexpr uint32_t GRAPH_RUNTASK = 0x469;  // WM_USER + 105
// Runs task(argument) on the window thread and waits for it; at once when
// there is no window.
void GRAPH_runonwindowthread(void (*task)(void *), void *argument);
// Answer to WM_POWERBROADCAST: suspend requests are refused.
inline constexpr intptr_t GRAPH_BROADCAST_QUERY_DENY = 0x424D5144;

// ---- handlers --------------------------------------------------------------------

inline constexpr int GRAPH_MAXHANDLERS = 128;
// 1 when the table changed. A null handler removes the message's entry.
int GRAPH_sethandler(uint32_t message, GRAPH_handler handler);
GRAPH_handler GRAPH_gethandler(uint32_t message);
// Messages in the table.
int GRAPH_handlercount();

// The code a special key gives (Page Up 0x4900 ...), 0 for other keys or
// messages other than key-down.
uint32_t GRAPH_specialkey(uint32_t message, uint32_t virtualKey);

// ---- keyboard ring -------------------------------------------------------------

void KEY_putbuffer(uint32_t keyCode, uint32_t scanCode, uint32_t extended);
// (scan code << 16) | key, 0 when empty.
uint32_t KEY_readbuffer();
uint32_t KEY_peekbuffer();
void KEY_setbuffersize(int size);
// 1 while the key of the scan code is down (set by the window's handlers).
uint8_t KEY_statebyte(uint32_t scanCode);
// Scan-code translation used for ring entries without a key code; until the
// key layer sets one, such entries translate to 0 (skipped).
using KEY_translatefn = uint32_t (*)(uint32_t scanCode);
void KEY_settranslate(KEY_translatefn translate);
// Raw keys: every key-down goes to the ring as a scan code.
void KEY_setrawkeys(int on);
// A 128-entry table that renames the scan codes of incoming key messages
// before they are stored (null: none).
void KEY_setscanmap(const uint8_t *map);
const uint8_t *KEY_getscanmap();
// Clears the caps-lock flag of the key translation (the key layer's).
void KEY_clearcapslock();

// ---- mouse ---------------------------------------------------------------------

// Where the window's mouse messages go (the mouse layer sets it).
using GRAPH_mousefn = void (*)(int x, int y, int buttons, int pressed);
void GRAPH_setmousehook(GRAPH_mousefn hook);

// ---- keyboard hook ---------------------------------------------------------------

using GRAPH_keyhookfn = int (*)(uint32_t modifierScan, uint32_t key);
void GRAPH_hookkeys(int altCombinations, GRAPH_keyhookfn callback);
void GRAPH_unhookkeys();
// What the hook decides for one key while the application is active: 1 when
// the key is swallowed. (The platform layer has no system-wide hook; the
// window thread asks this for each key-down of its own window.)
int GRAPH_filterkey(uint32_t virtualKey, int altDown, int ctrlDown);
