// The library's input layer: the keyboard device for the modifier state,
// scan-code to character tables, key substitutions that bind keys to
// functions, blocking key waits, the mouse position clamped to an area and
// a few calls on input devices.
//
// The keyboard device stands in for the system's keyboard input device: its
// state is the platform's key state by scan code. The library window thread
// collects the key and mouse messages; this layer turns them into keys and
// mouse state.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- keyboard --------------------------------------------------------------------

// The keyboard device; null when released.
struct KEY_device;
extern KEY_device *KEY_keyboard;

// What KEY_getstate(2) answers.
struct KEY_description {
  uint32_t type;
  char instanceName[260];
  char productName[260];
  uint32_t capabilities;
  uint32_t axes, buttons, povs;  // bit masks of the objects present
};

using KEY_pollfn = uint32_t (*)();

int KEY_init();
void KEY_shutdown();
// 0 sets the key buffer size (1..32); 10 sets the key poll hook.
int KEY_setstate(int32_t setting, intptr_t value);
// 2: the device description; 6: the 256-byte key state. Null otherwise.
const void *KEY_getstate(int32_t which);
// A character, an extended key (code << 8), or 0.
uint32_t translatekey(uint32_t scanCode);
uint32_t KEY_read();
uint32_t KEY_peek();
void KEY_flush();
uint32_t KEY_readtranslated();
uint32_t KEY_poll();
// 0 waits for a key; otherwise 0 when `ticks` ticks pass first.
uint32_t KEY_wait(uint32_t ticks);
uint32_t KEY_waitdeadline();
// 1 when a PC-98 keyboard was found (never here); 0 otherwise.
int KEY_keyboardtype();
// The empty key hook of the game's start.
void KEY_setemptyhook();
// The caps-lock flag of translatekey.
bool KEY_capslock();

// The scan-code tables: plain, shift, caps lock, control, alt.
inline constexpr int KEY_TABLESIZE = 91;
extern const uint8_t KEY_tables[5][KEY_TABLESIZE];
// The PC-98 scan-code map.
extern const uint8_t KEY_pc98map[128];

// ---- key substitutions -------------------------------------------------------------

using KEY_subfn = void (*)();
inline constexpr int KEY_MAXSUBS = 64;
// 1 when bound; 0 (with a report) when all 64 slots hold other functions.
int interpretsub(uint32_t key, KEY_subfn function);
// The key, or 0 when a bound function took it.
uint32_t interpretkey(uint32_t key);
// Drops every binding (tests and a new session of bindings).
void interpretclear();

// ---- mouse -----------------------------------------------------------------------

struct MOUSE_state {
  int32_t x, y, buttons;
};
// The public copy, read by the game without a lock.
extern MOUSE_state MOUSE_public;

using MOUSE_cursorfn = int (*)();
using MOUSE_getstatefn = int (*)(int32_t *x, int32_t *y);
using MOUSE_movedfn = int (*)(int32_t buttons);
struct MOUSE_hooks {
  MOUSE_cursorfn hide, show;
  MOUSE_getstatefn getstate;
  MOUSE_movedfn moved;
};
extern MOUSE_hooks MOUSE_hooktable;

int MOUSE_started();
void MOUSE_init();
void MOUSE_setarea(int32_t left, int32_t top, int32_t right, int32_t bottom);
void MOUSE_getarea(int32_t *left, int32_t *top, int32_t *right, int32_t *bottom);
void MOUSE_setpos(int32_t x, int32_t y);
// Called by the library window for every mouse message.
void updatemouse(int32_t x, int32_t y, int32_t buttons, int32_t callHook);
int MOUSE_poll();
int MOUSE_getstate(int32_t *x, int32_t *y);
int MOUSE_show();
int MOUSE_hide();
int MOUSE_hidecount();

// ---- input device calls --------------------------------------------------------

enum : int32_t {
  DINPUT_OK = 0,
  DINPUT_ERR_INVALIDPARAM = static_cast<int32_t>(0x80070057u),
  DINPUT_ERR_NOTACQUIRED = static_cast<int32_t>(0x8007000Cu),
};
int32_t DINPUT_getstate(KEY_device *device, void *buffer, size_t size);
int32_t DINPUT_setbuffersize(KEY_device *device, uint32_t size);
int32_t DINPUT_describe(KEY_device *device, KEY_description *description);
int32_t DINPUT_setaxismode(KEY_device *device, int32_t mode);
int32_t DINPUT_getaxismode(KEY_device *device);
int32_t DINPUT_setcooperation(KEY_device *device, int32_t mode);
int32_t DINPUT_getgranularity(KEY_device *device, uint32_t object);
