// The library's debug output: messages on named channels (what a message is
// about) go to named devices (where it is shown). A message prints only when
// its channel is on, then on every device that is on. The program switches
// both sets; the environment settings "PRINT_CHANNEL" and "PRINT_DEVICE"
// (words separated by blanks or commas, a leading '-' switching off, each
// word naming the entry with the longest case-insensitive common prefix)
// are applied after every switch, so they always win.
#pragma once

#include <cstdint>

#if defined(__GNUC__)
#define PRINT_FORMAT(a, b) __attribute__((format(printf, a, b)))
#else
#define PRINT_FORMAT(a, b)
#endif

inline constexpr int PRINT_CHANNELS = 64;
inline constexpr int PRINT_DEVICES = 8;
// Size of the formatting buffer of debugprint and the mono printers; longer
// texts are cut to fit.
inline constexpr int PRINT_BUFFERSIZE = 272;

// Built-in channels. Switching PRINT_ALL switches every channel; switching
// PRINT_CORA every channel of the library group (0-15).
enum : int32_t {
  PRINT_ALL = 0,
  PRINT_CORA = 1,
  PRINT_ALERT = 2,
  PRINT_GENERAL = 3,
  PRINT_MEMORY = 4,
  PRINT_CONNECTION = 5,
  PRINT_GRAPHICS = 6,
  PRINT_FILE = 7,
  PRINT_INPUT = 8,
  PRINT_SYSTEM = 9,
  PRINT_3D = 10,
  PRINT_FONT = 11,
  PRINT_CODEC = 12,
  PRINT_MATH = 13,
  PRINT_KVGL = 14,
  PRINT_CAPTURE = 15,
};

// Built-in devices: an in-memory 80 x 25 text page, standard output and
// standard error (the debugger's output on this platform).
enum : int32_t { PRINT_MONO = 0, PRINT_CONSOLE = 1, PRINT_DEBUGGER = 2 };

// Sets up once (later calls return at once): every device and channel off,
// devices 3-7 and channels 16-63 cleared, then "alert" on the console, with
// the environment settings applied.
void PRINT_init();
// Makes the next call set up again.
void PRINT_shutdown();

void debugprint(int32_t channel, const char *format, ...) PRINT_FORMAT(2, 3);

void PRINT_setchannel(int32_t channel, int on);
void PRINT_setdevice(int32_t device, int on);
// Names a channel (16-63 start unnamed); the name must outlive its use.
void PRINT_setchannelname(int32_t channel, const char *name);
int PRINT_channelenabled(int32_t channel);
int PRINT_deviceenabled(int32_t device);
// Calls a device's output whether or not it is on.
void PRINT_devicecall(int32_t device, int32_t channel, const char *text);

// Sets the calling thread's last error code (errno on this platform).
void SYS_setlasterror(uint32_t code);

// ---- the monochrome text page ------------------------------------------------
// 80 x 25 cells of (attribute << 8 | character), kept in memory; the "mono"
// device writes here. The cursor is a byte offset into the page.

void MONO_write(const char *text);
void MONO_printf(const char *format, ...) PRINT_FORMAT(1, 2);
// Moves the cursor first when 0 <= column < 80 and 0 <= row < 25.
void MONO_printat(int32_t column, int32_t row, const char *format, ...) PRINT_FORMAT(3, 4);
void MONO_clear();
void MONO_settop(int32_t row);
void MONO_setattr(int32_t attribute);
void MONO_settab(int32_t width);
// Pages 0 and 1 (the two text pages of the adapter's memory).
void MONO_setpage(int32_t page);

inline constexpr int MONO_COLUMNS = 80;
inline constexpr int MONO_ROWS = 25;
// The current page's cells and the cursor, for whoever shows the page.
const uint16_t *MONO_cells();
int32_t MONO_cursor();
// Puts the page state back as the program starts it (tests).
void MONO_reset();
