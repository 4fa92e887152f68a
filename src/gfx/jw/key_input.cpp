// Keyboard and mouse input of the library: see key_input.h.
#include "gfx/jw/key_input.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "gfx/cora/display.h"
#include "gfx/cora/libwindow.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "sys/cora/cora_error.h"
#include "sys/cora/cora_synctask.h"
#include "sys/cora/cora_timer.h"

// ---- tables ------------------------------------------------------------------------

// Scan codes 0..90 of the United States layout. Below 128 a character; from
// 128 an extended key (see translatekey).
const uint8_t KEY_tables[5][KEY_TABLESIZE] = {
    // plain
    {0x00, 0x1B, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x30, 0x2D, 0x3D, 0x08, 0x09, 0x71, 0x77, 0x65,
     0x72, 0x74, 0x79, 0x75, 0x69, 0x6F, 0x70, 0x5B, 0x5D, 0x0D, 0x00, 0x61, 0x73, 0x64, 0x66, 0x67, 0x68, 0x6A, 0x6B,
     0x6C, 0x3B, 0x27, 0x60, 0x00, 0x5C, 0x7A, 0x78, 0x63, 0x76, 0x62, 0x6E, 0x6D, 0x2C, 0x2E, 0x2F, 0x00, 0x2A, 0x00,
     0x20, 0x00, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0x00, 0x00, 0xC7, 0xC8, 0xC9, 0x2D, 0xCB,
     0xCC, 0xCD, 0x2B, 0xCF, 0xD0, 0xD1, 0xD2, 0xD3, 0x00, 0x00, 0x00, 0x87, 0x88, 0x00, 0x00},
    // shift
    {0x00, 0x1B, 0x21, 0x40, 0x23, 0x24, 0x25, 0x5E, 0x26, 0x2A, 0x28, 0x29, 0x5F, 0x2B, 0x08, 0x8F, 0x51, 0x57, 0x45,
     0x52, 0x54, 0x59, 0x55, 0x49, 0x4F, 0x50, 0x7B, 0x7D, 0x0D, 0x00, 0x41, 0x53, 0x44, 0x46, 0x47, 0x48, 0x4A, 0x4B,
     0x4C, 0x3A, 0x22, 0x7E, 0x00, 0x7C, 0x5A, 0x58, 0x43, 0x56, 0x42, 0x4E, 0x4D, 0x3C, 0x3E, 0x3F, 0x00, 0x00, 0x00,
     0x20, 0x00, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0x00, 0x00, 0xC7, 0xC8, 0xC9, 0x2D, 0xCB,
     0xCC, 0xCD, 0x2B, 0xCF, 0xD0, 0xD1, 0xD2, 0xD3, 0x00, 0x00, 0x00, 0x89, 0x8A, 0x00, 0x00},
    // caps lock
    {0x00, 0x1B, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x30, 0x2D, 0x3D, 0x08, 0x8F, 0x51, 0x57, 0x45,
     0x52, 0x54, 0x59, 0x55, 0x49, 0x4F, 0x50, 0x5B, 0x5D, 0x0D, 0x00, 0x41, 0x53, 0x44, 0x46, 0x47, 0x48, 0x4A, 0x4B,
     0x4C, 0x3B, 0x27, 0x60, 0x00, 0x5C, 0x5A, 0x58, 0x43, 0x56, 0x42, 0x4E, 0x4D, 0x2C, 0x2E, 0x2F, 0x00, 0x00, 0x00,
     0x20, 0x00, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0x00, 0x00, 0xC7, 0xC8, 0xC9, 0x2D, 0xCB,
     0xCC, 0xCD, 0x2B, 0xCF, 0xD0, 0xD1, 0xD2, 0xD3, 0x00, 0x00, 0x00, 0x89, 0x8A, 0x00, 0x00},
    // control
    {0x00, 0x1B, 0x21, 0x00, 0x23, 0x24, 0x25, 0x1E, 0x26, 0x2A, 0x28, 0x29, 0x1F, 0xB3, 0x7F, 0x09, 0x11, 0x17, 0x05,
     0x12, 0x14, 0x19, 0x15, 0x09, 0x0F, 0x10, 0x1B, 0x1D, 0x0D, 0x00, 0x01, 0x13, 0x04, 0x06, 0x07, 0x08, 0x0A, 0x0B,
     0x0C, 0x3B, 0x2C, 0x60, 0x00, 0x1C, 0x1A, 0x18, 0x03, 0x16, 0x02, 0x0E, 0xB2, 0x3C, 0x3E, 0x3F, 0x00, 0x00, 0x00,
     0x20, 0x00, 0xDE, 0xDF, 0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0x00, 0x00, 0xC7, 0xC8, 0xC9, 0x2D, 0xCB,
     0xCC, 0xCD, 0x2B, 0xCF, 0xD0, 0xD1, 0xD2, 0xD3, 0x00, 0x00, 0x00, 0x8B, 0x8C, 0x00, 0x00},
    // alt
    {0x00, 0x1B, 0x21, 0x40, 0x23, 0x24, 0x25, 0x5E, 0x26, 0x2A, 0x28, 0x29, 0x5F, 0x2B, 0x08, 0x8F, 0x90, 0x91, 0x92,
     0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x7B, 0x7D, 0x0D, 0x00, 0x9E, 0x9F, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5,
     0xA6, 0x3A, 0x22, 0x7E, 0x00, 0x7C, 0xAC, 0xAD, 0xAE, 0xAF, 0xB0, 0xB1, 0xB2, 0x3C, 0x3E, 0x3F, 0x00, 0x00, 0x00,
     0x20, 0x00, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF, 0x80, 0x81, 0x00, 0x00, 0xC7, 0xC8, 0xC9, 0x2D, 0xCB,
     0xCC, 0xCD, 0x2B, 0xCF, 0xD0, 0xD1, 0xD2, 0xD3, 0x00, 0x00, 0x00, 0x8D, 0x8E, 0x00, 0x00},
};

const uint8_t KEY_pc98map[128] = {
    0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x00, 0x2B, 0x0E, 0x0F,  //
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x29, 0x1A, 0x1C, 0x1E, 0x1F, 0x20,  //
    0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x92, 0x28, 0x1B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32,  //
    0x33, 0x34, 0x35, 0x00, 0x39, 0x00, 0xD1, 0xC9, 0xD2, 0xD3, 0xC8, 0xCB, 0xCD, 0xD0, 0xC7, 0xCF,  //
    0x4A, 0x46, 0xC7, 0xC8, 0xC9, 0x37, 0xCB, 0x4C, 0xCD, 0x4E, 0xCF, 0xD0, 0xD1, 0x00, 0xD2, 0x00,  //
    0xD3, 0x00, 0x57, 0x58, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0x00, 0x00, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x00, 0x00, 0x00, 0x00,  //
    0x2A, 0x3A, 0x00, 0x38, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};

// ---- keyboard device ---------------------------------------------------------------

struct KEY_device {
  // Cleared when the axis mode or cooperation changes; the next DINPUT_getstate sets it again.
  bool acquired = false;
  uint32_t buffersize = 0;
  int32_t axismode = 2;
  int32_t cooperation = 0;
};

// Null before KEY_init and after KEY_shutdown; the device calls answer a null device with an error
// or a fixed value.
KEY_device *KEY_keyboard = nullptr;

namespace {

constexpr const char *kKeyFile = "\\cora\\patch2\\pc\\key";
constexpr const char *kInterpretFile = "\\cora\\cmn\\intprt";
// Key-state codes of the modifiers (set-1 scan codes; right-hand keys + 0x80).
constexpr int kLeftAlt = 0x38, kRightAlt = 0xB8, kLeftCtrl = 0x1D, kRightCtrl = 0x9D, kLeftShift = 0x2A,
              kRightShift = 0x36;
constexpr uint32_t kCapsLockScan = 58;

// Flipped by translatekey, not read from the system's own lock state. Being atomic, it can be read
// or cleared without a lock.
std::atomic<bool> gCapsFlag{false};
KEY_pollfn gPollHook = nullptr;
KEY_pollfn gEmptyHook = nullptr;
// Keeps the exit handler from being registered twice when the keyboard is shut down and started
// again.
bool gShutdownRegistered = false;
// One shared buffer behind KEY_getstate(6): the pointer handed out shows new contents after the
// next such call, and translatekey makes one for nearly every key.
uint8_t gKeyState[256];
KEY_description gDescription;

// The file and line are stored before the hook runs, so that it can read them. The value goes with
// texts that contain a %d.
void Report(const char *file, const char *text, int value = 0) {
  ERROR_file = file;
  ERROR_line = __LINE__;
  ERROR_hook(text, value);
}

uint32_t TranslateForWindow(uint32_t scanCode) { return translatekey(scanCode); }

uint32_t NoKey() { return 0; }

}  // namespace

void KEY_clearcapslock() { gCapsFlag = false; }
bool KEY_capslock() { return gCapsFlag; }

// A repeated call keeps the existing device and just installs the translator again. It returns 1
// in either case.
int KEY_init() {
  if (!KEY_keyboard) {
    KEY_setrawkeys(0);
    KEY_keyboard = new KEY_device;
    // The device must exist by now, as the call rejects a null one.
    DINPUT_setcooperation(KEY_keyboard, 0);
    KEY_setstate(0, 32);
    if (!gShutdownRegistered) {
      gShutdownRegistered = true;
      std::atexit(KEY_shutdown);
    }
  }
  KEY_settranslate(TranslateForWindow);
  return 1;
}

// Harmless when called twice, since deleting null does nothing. The translator stays installed;
// with no device, translatekey sees every modifier as up.
void KEY_shutdown() {
  delete KEY_keyboard;
  KEY_keyboard = nullptr;
}

// Setting 0 takes a buffer size and setting 10 a poll function, which is why the value is wide
// enough for a pointer. A value of 0 for setting 10 removes the function.
int KEY_setstate(int32_t setting, intptr_t value) {
  switch (setting) {
    case 0:
      KEY_setbuffersize(static_cast<int>(value));
      return 1;
    case 10:
      gPollHook = reinterpret_cast<KEY_pollfn>(value);
      return 1;
    default:
      Report(kKeyFile, "[KEY] - Invalid setstate\n");
      return 0;
  }
}

const void *KEY_getstate(int32_t which) {
  switch (which) {
    case 2:
      if (!KEY_keyboard || DINPUT_describe(KEY_keyboard, &gDescription) != DINPUT_OK) return nullptr;
      return &gDescription;
    case 6:
      // With no keyboard the read fails and the buffer is zeroed, so this choice never returns
      // null. translatekey relies on that, as it uses the pointer unchecked.
      if (DINPUT_getstate(KEY_keyboard, gKeyState, sizeof gKeyState) != DINPUT_OK)
        std::memset(gKeyState, 0, sizeof gKeyState);
      return gKeyState;
    default:
      Report(kKeyFile, "[KEY] - Invalid getstate (%d)\n", which);
      return nullptr;
  }
}

// Turns a scan code into a key value: a character in the low byte, or an extended key in the
// second byte with the low byte zero. 0 means no key.
uint32_t translatekey(uint32_t scanCode) {
  if (scanCode == kCapsLockScan) {
    // Each call with this code flips the flag, so a press must be translated once; a second call
    // would undo the first.
    gCapsFlag = !gCapsFlag;
    return 0;
  }
  // Codes past the end of a table row give no key instead of reading beyond it.
  if (scanCode >= KEY_TABLESIZE) return 0;
  const auto *state = static_cast<const uint8_t *>(KEY_getstate(6));
  // The top bit of a state byte means the key is held; the other bits are ignored.
  const auto down = [&](int code) { return (state[code] & 0x80) != 0; };
  // One table is chosen, the first match winning: alt, control, shift, then caps lock. Shift with
  // caps lock on therefore uses the plain shift table, and the two don't cancel out.
  int table = 0;
  if (down(kLeftAlt) || down(kRightAlt)) table = 4;
  else if (down(kLeftCtrl) || down(kRightCtrl)) table = 3;
  else if (down(kLeftShift) || down(kRightShift)) table = 1;
  else if (gCapsFlag) table = 2;
  const uint32_t entry = KEY_tables[table][scanCode];
  if (entry < 128) return entry;
  // Entries from 144 up lose 128, while 128 to 143 stay as they are: 0xBB becomes 0x3B00 and 0x87
  // becomes 0x8700. The first group lands on 16 to 127 in the high byte, so the two can't collide.
  return (entry >= 144 ? entry - 128 : entry) << 8;
}

uint32_t KEY_read() { return KEY_readbuffer() & 0xFFFF; }
uint32_t KEY_peek() { return KEY_peekbuffer() & 0xFFFF; }

// Empties the buffer by reading until it reports 0, the value for no key.
void KEY_flush() {
  while (KEY_readbuffer() != 0) {
  }
}

// A key with a substitution comes back as 0, its function having already run, so callers can't
// tell it from an empty buffer.
uint32_t KEY_readtranslated() { return interpretkey(KEY_read()); }

uint32_t KEY_poll() { return gPollHook ? gPollHook() : 0; }

// Waits for a key from the poll hook, running the sync tasks on each pass. With ticks = 0 there is
// no time limit, so without a hook that gives a key it doesn't return.
uint32_t KEY_wait(uint32_t ticks) {
  const uint32_t start = PLAT_GetTickCount();
  for (;;) {
    SYNCTASK_run(0);
    // The key is polled before the time is checked, so even a very short wait polls once and a key
    // found on the last pass still counts.
    if (const uint32_t key = KEY_poll()) return key;
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x00000010 is
    // 0x20 ticks.
    if (ticks != 0 && PLAT_GetTickCount() - start >= ticks) return 0;
    PLAT_Sleep(1);
  }
}

// The same loop as KEY_wait, but ended by the timer's own deadline instead of a tick count passed
// in.
uint32_t KEY_waitdeadline() {
  for (;;) {
    SYNCTASK_run(0);
    if (const uint32_t key = KEY_poll()) return key;
    if (TIMER_deadlinepassed()) return 0;
    PLAT_Sleep(1);
  }
}

int KEY_keyboardtype() {
  // No PC-98 keyboard is ever attached to this platform: scan codes stay as
  // they come.
  return 0;
}

void KEY_setemptyhook() { gEmptyHook = NoKey; }

// ---- key substitutions -------------------------------------------------------------

namespace {
// One slot per function, however many keys lead to it. The key tables hold slot numbers, not
// pointers.
KEY_subfn gSlots[KEY_MAXSUBS];
uint8_t gLowKeys[256];   // slot + 1 per key below 256
uint8_t gHighKeys[256];  // slot + 1 per high byte of keys 256..65535

// Finds the table byte for a key, or null above 65535. High keys are told apart by their second
// byte alone, so 0x3B00 and 0x3B01 share an entry; the extended keys of translatekey have a zero
// low byte and don't clash.
uint8_t *SlotEntry(uint32_t key) {
  if (key < 256) return &gLowKeys[key];
  if (key < 65536) return &gHighKeys[key >> 8];
  return nullptr;
}
}  // namespace

int interpretsub(uint32_t key, KEY_subfn function) {
  int slot = -1;
  // Looks for the function first and for a free slot second, so binding one function to many keys
  // uses a single slot.
  for (int i = 0; i < KEY_MAXSUBS && slot < 0; ++i)
    if (gSlots[i] == function) slot = i;
  for (int i = 0; i < KEY_MAXSUBS && slot < 0; ++i)
    if (!gSlots[i]) slot = i;
  if (slot < 0) {
    Report(kInterpretFile, "interpretsub -- MAXIMUM 64 KEYSUBS");
    return 0;
  }
  gSlots[slot] = function;
  // Stored as slot + 1 so that 0 can mean no substitution.
  if (uint8_t *entry = SlotEntry(key)) *entry = static_cast<uint8_t>(slot + 1);
  return 1;
}

// Runs the function bound to a key and returns 0 to show it was used up; a key with no binding
// comes back unchanged.
uint32_t interpretkey(uint32_t key) {
  const uint8_t *entry = SlotEntry(key);
  if (!entry || *entry == 0 || !gSlots[*entry - 1]) return key;
  gSlots[*entry - 1]();
  return 0;
}

void interpretclear() {
  std::fill(std::begin(gSlots), std::end(gSlots), nullptr);
  std::fill(std::begin(gLowKeys), std::end(gLowKeys), 0);
  std::fill(std::begin(gHighKeys), std::end(gHighKeys), 0);
}

// ---- mouse -----------------------------------------------------------------------

MOUSE_state MOUSE_public = {};

namespace {
int ZeroCursor() { return 0; }
int ZeroState(int32_t *, int32_t *) { return 0; }
int ZeroMoved(int32_t) { return 0; }

std::mutex gMouseLock;  // the window thread writes, the game reads
bool gMouseStarted = false;
// Until MOUSE_init sets this, updatemouse drops whatever the window reports.
bool gMouseEnabled = false;
int32_t gAreaLeft = 0, gAreaTop = 0, gAreaRight = 0, gAreaBottom = 0;
// The position and buttons MOUSE_getstate reports. MOUSE_public is kept equal to it by writing
// both under the lock.
MOUSE_state gMouse = {};
int gHideCount = 0;

// The area's right and bottom are exclusive, as every rectangle here.
int32_t ClampX(int32_t x) { return std::clamp(x, gAreaLeft, std::max(gAreaLeft, gAreaRight - 1)); }
// The inner max keeps the upper limit from falling below the lower one, which std::clamp doesn't
// allow. An area from 0 to 480 gives 0 to 479; an empty one pins the pointer to its top.
int32_t ClampY(int32_t y) { return std::clamp(y, gAreaTop, std::max(gAreaTop, gAreaBottom - 1)); }

void WindowMouse(int x, int y, int buttons, int pressed) { updatemouse(x, y, buttons, pressed); }
}  // namespace

// Filled with functions that return 0, so calls through the table work before MOUSE_init has run.
MOUSE_hooks MOUSE_hooktable = {ZeroCursor, ZeroCursor, ZeroState, ZeroMoved};

int MOUSE_started() { return gMouseStarted ? 1 : 0; }

// Resets the state, then puts the real functions in the table. The moved entry is left alone, so a
// handler set earlier survives.
void MOUSE_init() {
  {
    std::lock_guard<std::mutex> lock(gMouseLock);
    gAreaLeft = 0;
    gAreaTop = 0;
    // The area comes from the requested display size, so that request must be filled in before
    // this call.
    gAreaRight = CORA_displayrequest.width;
    gAreaBottom = CORA_displayrequest.height;
    gMouse = {};
    MOUSE_public = {};
    gHideCount = 0;
    gMouseEnabled = true;
    gMouseStarted = true;
  }
  MOUSE_hooktable.hide = MOUSE_hide;
  MOUSE_hooktable.show = MOUSE_show;
  MOUSE_hooktable.getstate = MOUSE_getstate;
  // Comes last, so that the first window event finds the area, state and table ready.
  GRAPH_setmousehook(WindowMouse);
}

void MOUSE_setarea(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  int32_t x, y;
  {
    std::lock_guard<std::mutex> lock(gMouseLock);
    gAreaLeft = left, gAreaTop = top, gAreaRight = right, gAreaBottom = bottom;
    x = gMouse.x, y = gMouse.y;
  }
  // Setting the old position again pulls the pointer into the new area. The lock must be released
  // by now, since MOUSE_setpos takes it and a std::mutex can't be locked twice by one thread.
  MOUSE_setpos(x, y);
}

void MOUSE_getarea(int32_t *left, int32_t *top, int32_t *right, int32_t *bottom) {
  std::lock_guard<std::mutex> lock(gMouseLock);
  if (left) *left = gAreaLeft;
  if (top) *top = gAreaTop;
  if (right) *right = gAreaRight;
  if (bottom) *bottom = gAreaBottom;
}

void MOUSE_setpos(int32_t x, int32_t y) {
  {
    std::lock_guard<std::mutex> lock(gMouseLock);
    x = ClampX(x);
    y = ClampY(y);
    gMouse.x = MOUSE_public.x = x;
    gMouse.y = MOUSE_public.y = y;
  }
  // Moving the pointer leaves the current drawing window alone here.
  GRAPH_setmousepos(&CORA_display, x, y);
}

// Takes one mouse report from the window: clamps it, stores position and buttons together, and
// then tells the moved hook if callHook is set.
void updatemouse(int32_t x, int32_t y, int32_t buttons, int32_t callHook) {
  bool clamped = false;
  {
    std::lock_guard<std::mutex> lock(gMouseLock);
    if (!gMouseEnabled) return;
    const int32_t cx = ClampX(x), cy = ClampY(y);
    // Remembers whether the real pointer is outside the area: in one 640 wide, x = 700 is stored
    // as 639 and the pointer is then moved there to match.
    clamped = cx != x || cy != y;
    gMouse = {cx, cy, buttons};
    MOUSE_public = gMouse;
    x = cx, y = cy;
  }
  if (clamped) GRAPH_setmousepos(&CORA_display, x, y);
  // Called after the lock is released, so a handler can use MOUSE_getstate or MOUSE_setpos without
  // blocking itself.
  if (callHook && MOUSE_hooktable.moved) MOUSE_hooktable.moved(buttons);
}

// Goes through the table, so it gives 0 before MOUSE_init and the buttons afterwards.
int MOUSE_poll() { return MOUSE_hooktable.getstate ? MOUSE_hooktable.getstate(nullptr, nullptr) : 0; }

int MOUSE_getstate(int32_t *x, int32_t *y) {
  // Position and buttons are read under one lock, so they belong to the same report. Either
  // pointer may be null.
  std::lock_guard<std::mutex> lock(gMouseLock);
  if (x) *x = gMouse.x;
  if (y) *y = gMouse.y;
  return gMouse.buttons;
}

int MOUSE_show() { return --gHideCount; }
// Hides are counted and the new count returned, so two hides need two shows. A show with no hide
// before it takes the count below zero.
int MOUSE_hide() { return ++gHideCount; }
int MOUSE_hidecount() { return gHideCount; }

// ---- input device calls --------------------------------------------------------

int32_t DINPUT_getstate(KEY_device *device, void *buffer, size_t size) {
  if (!device || !buffer) return DINPUT_ERR_INVALIDPARAM;
  // A device that lost its acquisition takes it again and reads once more.
  if (!device->acquired) device->acquired = true;
  // The whole state is read into a local array of 256 bytes and then cut to the caller's size. A
  // larger buffer keeps its old bytes past 256.
  uint8_t state[256];
  PLAT_GetKeyboardState(state);
  std::memcpy(buffer, state, std::min(size, sizeof state));
  return DINPUT_OK;
}

int32_t DINPUT_setbuffersize(KEY_device *device, uint32_t size) {
  if (!device) return DINPUT_ERR_INVALIDPARAM;
  device->buffersize = size;
  return DINPUT_OK;
}

int32_t DINPUT_describe(KEY_device *device, KEY_description *description) {
  if (!device || !description) return DINPUT_ERR_INVALIDPARAM;
  *description = KEY_description{};
  description->type = 0x13;  // a keyboard
  std::snprintf(description->instanceName, sizeof description->instanceName, "%s", "Keyboard");
  std::snprintf(description->productName, sizeof description->productName, "%s", "Keyboard");
  description->capabilities = 1;  // attached
  description->buttons = 0xFFFFFFFFu;
  return DINPUT_OK;
}

int32_t DINPUT_setaxismode(KEY_device *device, int32_t mode) {
  if (!device) return DINPUT_ERR_INVALIDPARAM;
  device->acquired = false;
  // Two modes exist: 2 is kept and anything else is stored as 3.
  device->axismode = mode == 2 ? 2 : 3;
  return DINPUT_OK;
}

// Returns 0 for a null device, which is neither of the two modes.
int32_t DINPUT_getaxismode(KEY_device *device) { return device ? device->axismode : 0; }

int32_t DINPUT_setcooperation(KEY_device *device, int32_t mode) {
  if (!device) return DINPUT_ERR_INVALIDPARAM;
  device->acquired = false;
  // Just 5 is kept as given; any other value is stored as 0.
  device->cooperation = mode == 5 ? 5 : 0;
  return DINPUT_OK;
}

int32_t DINPUT_getgranularity(KEY_device *device, uint32_t) { return 1; }
