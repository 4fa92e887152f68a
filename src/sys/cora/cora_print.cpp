/*
 * Sends formatted debug text from numbered channels to the output devices that are switched on,
 * and keeps a character-cell text page in memory. Channel and device tables are set up on first
 * use, and each setter afterwards re-applies the matching environment variable, so entries named
 * there override the program's own calls. A message is formatted once, then passed to every
 * enabled device if its channel is on. The mono device writes into the text page, whose cursor,
 * attribute and scrolling state sit behind a separate lock.
 */
#include "sys/cora/cora_print.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// kOn is the switch itself; kLibraryGroup marks the channels that follow PRINT_CORA when it is
// switched.
enum : uint32_t { kOn = 1, kLibraryGroup = 2 };

using DeviceOutput = void (*)(int32_t channel, const char *text);

// Both fields are atomic because printing reads them without taking a lock. The name is a borrowed
// pointer, not a copy.
struct Channel {
  std::atomic<const char *> name;
  std::atomic<uint32_t> flags;
};

struct Device {
  const char *name;
  DeviceOutput output;
  std::atomic<uint32_t> flags;
};

// The position in this list is the channel number, and it also decides ties when a setting word
// fits several names equally well.
constexpr const char *kChannelNames[16] = {"all",    "cora", "alert", "general", "memory", "connection",
                                           "graphics", "file", "input", "system",  "3d",     "font",
                                           "codec",  "math", "kvgl",  "capture"};

void MonoOutput(int32_t, const char *text) { MONO_write(text); }
void ConsoleOutput(int32_t, const char *text) {
  std::fputs(text, stdout);
  // Flushed after each message so that the text is not left in the buffer if the program stops
  // abruptly.
  std::fflush(stdout);
}
void DebuggerOutput(int32_t, const char *text) {
  std::fputs(text, stderr);
  std::fflush(stderr);
}

Channel gChannels[PRINT_CHANNELS];
Device gDevices[PRINT_DEVICES] = {
    {"mono", MonoOutput, {0}}, {"console", ConsoleOutput, {0}}, {"debugger", DebuggerOutput, {0}}};
std::atomic<bool> gSetUp{false};
std::mutex gSetUpLock;

bool ValidChannel(int32_t c) { return c >= 0 && c < PRINT_CHANNELS; }
bool ValidDevice(int32_t d) { return d >= 0 && d < PRINT_DEVICES; }

// Atomic OR and AND change only the kOn bit, so group membership survives switching.
void Switch(std::atomic<uint32_t> &flags, bool on) {
  if (on)
    flags.fetch_or(kOn);
  else
    flags.fetch_and(~uint32_t{kOn});
}

void SwitchChannel(int32_t channel, bool on) {
  if (!ValidChannel(channel)) return;
  for (int32_t c = 0; c < PRINT_CHANNELS; ++c) {
    // PRINT_ALL reaches every channel, PRINT_CORA itself and those carrying the group bit, and any
    // other number just its own channel.
    const bool chosen = channel == PRINT_ALL || c == channel ||
                        (channel == PRINT_CORA && (gChannels[c].flags.load() & kLibraryGroup));
    if (chosen) Switch(gChannels[c].flags, on);
  }
}

void SwitchDevice(int32_t device, bool on) {
  if (ValidDevice(device)) Switch(gDevices[device].flags, on);
}

// Characters a word shares with a name from the start, counted up to the
// end of the shorter of the two (the word is lower case already).
size_t SharedPrefix(const std::string &word, const char *name) {
  size_t n = 0;
  while (n < word.size() && name[n] && word[n] == std::tolower(static_cast<unsigned char>(name[n]))) ++n;
  return n;
}

// Applies a setting text: each word switches the entry whose name shares the
// longest prefix with it (the first one on a tie).
template <typename NameOf, typename SwitchFn>
void ApplySetting(const char *variable, int count, NameOf nameOf, SwitchFn switchEntry) {
  const char *value = std::getenv(variable);
  if (!value) return;
  // Considers no more than the first 255 characters of the variable.
  std::string text(value, strnlen(value, 255));
  for (char &ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  size_t at = 0;
  while (at < text.size()) {
    // "alert,-file" yields "alert" to switch on and "file" to switch off. Words apply from left to
    // right, so a later one can undo an earlier one; doubled separators produce empty words, which
    // are skipped.
    const size_t end = text.find_first_of(" ,", at);
    std::string word = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    bool on = true;
    if (!word.empty() && word[0] == '-') {
      on = false;
      word.erase(0, 1);
    }
    if (word.empty()) continue;
    int best = -1;
    size_t bestLength = 0;
    for (int i = 0; i < count; ++i) {
      const char *name = nameOf(i);
      if (!name) continue;
      const size_t n = SharedPrefix(word, name);
      // Starting from zero with a strict comparison means a word sharing no first letter switches
      // nothing. With the default names, "c" picks "cora", the first match of length 1, while
      // "con" picks "connection".
      if (n > bestLength) best = i, bestLength = n;
    }
    if (best >= 0) switchEntry(best, on);
  }
}

// Goes through SwitchChannel rather than PRINT_setchannel, which would call back here without end.
void ApplyChannelSetting() {
  ApplySetting(
      "PRINT_CHANNEL", PRINT_CHANNELS, [](int i) { return gChannels[i].name.load(); },
      [](int i, bool on) { SwitchChannel(i, on); });
}

void ApplyDeviceSetting() {
  // A device without an output reports no name, so no setting word can select it.
  ApplySetting(
      "PRINT_DEVICE", PRINT_DEVICES, [](int i) { return gDevices[i].output ? gDevices[i].name : nullptr; },
      [](int i, bool on) { SwitchDevice(i, on); });
}

void FormatInto(char (&buffer)[PRINT_BUFFERSIZE], const char *format, va_list args) {
  // A null format leaves an empty string; text that is too long is cut to fit, terminator
  // included.
  buffer[0] = '\0';
  if (format) std::vsnprintf(buffer, sizeof buffer, format, args);
}

}  // namespace

void PRINT_init() {
  if (gSetUp.load()) return;
  std::lock_guard<std::mutex> lock(gSetUpLock);
  // Another thread may have finished the set-up while this one waited for the lock.
  if (gSetUp.load()) return;
  for (int c = 0; c < PRINT_CHANNELS; ++c) {
    gChannels[c].name = c < 16 ? kChannelNames[c] : nullptr;
    gChannels[c].flags = c < 16 ? uint32_t(kLibraryGroup) : 0u;
  }
  for (int d = 0; d < PRINT_DEVICES; ++d) {
    gDevices[d].flags = 0;
    if (d >= 3) gDevices[d].name = nullptr, gDevices[d].output = nullptr;
  }
  // Must be set before the two setters below: they call PRINT_init themselves, and with the flag
  // still false they would try to take the lock this thread already holds.
  gSetUp = true;
  PRINT_setchannel(PRINT_ALERT, 1);
  PRINT_setdevice(PRINT_CONSOLE, 1);
}

// Only the flag is cleared. Switches and names keep their values until the next call that runs
// PRINT_init, which restores the defaults.
void PRINT_shutdown() { gSetUp = false; }

void debugprint(int32_t channel, const char *format, ...) {
  PRINT_init();
  // Tested before formatting, so a disabled channel does not pay for it.
  if (!PRINT_channelenabled(channel)) return;
  char text[PRINT_BUFFERSIZE];
  va_list args;
  va_start(args, format);
  FormatInto(text, format, args);
  va_end(args);
  for (Device &d : gDevices)
    if ((d.flags.load() & kOn) && d.output) d.output(channel, text);
}

void PRINT_setchannel(int32_t channel, int on) {
  PRINT_init();
  SwitchChannel(channel, on != 0);
  ApplyChannelSetting();
}

void PRINT_setdevice(int32_t device, int on) {
  PRINT_init();
  SwitchDevice(device, on != 0);
  ApplyDeviceSetting();
}

void PRINT_setchannelname(int32_t channel, const char *name) {
  PRINT_init();
  if (!ValidChannel(channel)) return;
  // The pointer is kept and read again whenever the channel setting is applied, so the string must
  // outlive its use here. Null takes the channel out of name matching.
  gChannels[channel].name = name;
  // Lets a channel that gets its name late still pick up a setting meant for it.
  ApplyChannelSetting();
}

// Does not trigger the set-up; before it has run, the flags are zero and the answer is 0.
int PRINT_channelenabled(int32_t channel) {
  return ValidChannel(channel) && (gChannels[channel].flags.load() & kOn) ? 1 : 0;
}

int PRINT_deviceenabled(int32_t device) {
  return ValidDevice(device) && (gDevices[device].flags.load() & kOn) ? 1 : 0;
}

// Reaches the device even when it is switched off; neither its own flag nor the channel's is
// consulted.
void PRINT_devicecall(int32_t device, int32_t channel, const char *text) {
  if (ValidDevice(device) && gDevices[device].output && text) gDevices[device].output(channel, text);
}

void SYS_setlasterror(uint32_t code) { errno = static_cast<int>(code); }

// ---- the monochrome text page ---------------------------------------------------

namespace {

constexpr int32_t kRowBytes = MONO_COLUMNS * 2;
constexpr int32_t kPageBytes = MONO_ROWS * kRowBytes;

// Each cell holds the character in its low byte and the attribute in its high byte. The two pages
// share one cursor, attribute, tab width and top row.
struct MonoState {
  uint16_t pages[2][MONO_COLUMNS * MONO_ROWS] = {};
  int32_t page = 0;
  int32_t cursor = 1920;    // byte offset
  uint8_t attribute = 7;
  int32_t tab = 8;
  int32_t top = 0;          // first row of the scrolling region
};

MonoState gMono;
std::mutex gMonoLock;

uint16_t *Cells() { return gMono.pages[gMono.page]; }
// Cleared cells take the attribute in force at that moment.
uint16_t Blank() { return static_cast<uint16_t>(gMono.attribute << 8 | ' '); }

void ClearRow(int32_t row) {
  for (int c = 0; c < MONO_COLUMNS; ++c) Cells()[row * MONO_COLUMNS + c] = Blank();
}

// Acts only once the cursor has passed the last cell, so filling the bottom right corner does not
// scroll until more output follows. Rows above top stay in place; the others move up in ascending
// order, each copied before it is overwritten.
void ScrollIfNeeded() {
  if (gMono.cursor < kPageBytes) return;
  uint16_t *cells = Cells();
  for (int32_t row = gMono.top + 1; row < MONO_ROWS; ++row)
    std::memcpy(cells + (row - 1) * MONO_COLUMNS, cells + row * MONO_COLUMNS, kRowBytes);
  ClearRow(MONO_ROWS - 1);
  gMono.cursor = (MONO_ROWS - 1) * kRowBytes;
}

void ClearPage() {
  // Blanks the fixed rows above top as well, although the cursor returns to the top row of the
  // scrolling region.
  for (int32_t row = 0; row < MONO_ROWS; ++row) ClearRow(row);
  gMono.cursor = gMono.top * kRowBytes;
}

// Caller holds gMonoLock.
void WriteLocked(const char *text) {
  if (!text) return;
  // Local to one call: a 0x0E at the very end of a text has no effect on the next text.
  bool attributeNext = false;
  for (const char *p = text; *p; ++p) {
    const uint8_t ch = static_cast<uint8_t>(*p);
    if (attributeNext) {
      // Whatever byte follows 0x0E becomes the attribute, even one that would otherwise be a
      // control code.
      gMono.attribute = ch;
      attributeNext = false;
      continue;
    }
    if (ch >= 32) {
      // The previous character may have left the cursor just past the page, so room is made before
      // the cell is written.
      ScrollIfNeeded();
      Cells()[gMono.cursor / 2] = static_cast<uint16_t>(gMono.attribute << 8 | ch);
      gMono.cursor += 2;
      continue;
    }
    switch (ch) {
      case 0x0E:
        attributeNext = true;
        break;
      case 8:
        // Steps back without erasing, and may cross into the row above.
        if (gMono.cursor > 0) gMono.cursor -= 2;
        break;
      case 9:
        if (gMono.tab > 1) {
          const int32_t column = (gMono.cursor % kRowBytes) / 2;
          // With tab width 8, column 10 goes to 16, moving the cursor 12 bytes. A stop beyond the
          // row's end leaves the cursor where it is.
          const int32_t next = (column / gMono.tab + 1) * gMono.tab;
          if (next < MONO_COLUMNS) gMono.cursor += (next - column) * 2;
        }
        break;
      case 10:
        gMono.cursor = (gMono.cursor / kRowBytes + 1) * kRowBytes;
        ScrollIfNeeded();
        break;
      case 11:
        gMono.cursor = gMono.top * kRowBytes;
        break;
      case 12:
        ClearPage();
        break;
      default:
        break;
    }
  }
}

void PrintLocked(const char *format, va_list args) {
  char text[PRINT_BUFFERSIZE];
  FormatInto(text, format, args);
  WriteLocked(text);
}

}  // namespace

void MONO_write(const char *text) {
  std::lock_guard<std::mutex> lock(gMonoLock);
  WriteLocked(text);
}

void MONO_printf(const char *format, ...) {
  std::lock_guard<std::mutex> lock(gMonoLock);
  va_list args;
  va_start(args, format);
  PrintLocked(format, args);
  va_end(args);
}

void MONO_printat(int32_t column, int32_t row, const char *format, ...) {
  std::lock_guard<std::mutex> lock(gMonoLock);
  // A position outside the page is ignored and the text continues at the current cursor.
  if (column >= 0 && column < MONO_COLUMNS && row >= 0 && row < MONO_ROWS)
    gMono.cursor = row * kRowBytes + column * 2;
  va_list args;
  va_start(args, format);
  PrintLocked(format, args);
  va_end(args);
}

void MONO_clear() {
  std::lock_guard<std::mutex> lock(gMonoLock);
  ClearPage();
}

void MONO_settop(int32_t row) {
  std::lock_guard<std::mutex> lock(gMonoLock);
  // Leaves the cursor alone; the new top counts from the next scroll, home or clear.
  if (row >= 0 && row < MONO_ROWS) gMono.top = row;
}

void MONO_setattr(int32_t attribute) {
  std::lock_guard<std::mutex> lock(gMonoLock);
  gMono.attribute = static_cast<uint8_t>(attribute);
}

void MONO_settab(int32_t width) {
  std::lock_guard<std::mutex> lock(gMonoLock);
  if (width >= 1) gMono.tab = width;
}

void MONO_setpage(int32_t page) {
  std::lock_guard<std::mutex> lock(gMonoLock);
  if (page == 0 || page == 1) gMono.page = page;
}

// Points at the live cells of the page selected now; a later MONO_setpage does not redirect it.
const uint16_t *MONO_cells() { return Cells(); }

int32_t MONO_cursor() {
  std::lock_guard<std::mutex> lock(gMonoLock);
  return gMono.cursor;
}

void MONO_reset() {
  std::lock_guard<std::mutex> lock(gMonoLock);
  // Cells of both pages become zero, not blanks with an attribute as after MONO_clear.
  gMono = MonoState{};
}
