// The library's single error-report hook and its default, the abort box.
//
// Every library module reports a fatal condition the same way: it stores its
// module path in ERROR_file and the line in ERROR_line, then calls
// ERROR_hook(format, ...). The text names the reporting function, then " - ",
// then the problem, and ends with a newline. ERROR_REPORT does all three.
#pragma once

#include <cstdint>

struct CRITSECT;

using ERROR_hookfn = void (*)(const char *format, ...);
// Returns a critical section the abort box leaves after its box, or null.
using ERROR_unlockfn = CRITSECT *(*)();

extern const char *ERROR_file;
extern int32_t ERROR_line;
// Never null: starts as abortbox, and installabortbox sets it again.
extern ERROR_hookfn ERROR_hook;
// Installed by the 3-D set-up while it owns the display; null otherwise.
extern ERROR_unlockfn ERROR_unlockhook;

// Sets ERROR_hook to abortbox.
void installabortbox();

// Shows "Abort Message" with the formatted report and ends the program with a
// failure code. Returns at once (and only then) when entered again while it
// already runs.
void abortbox(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Title and buffer size of the abort box.
inline constexpr const char *ERROR_ABORTTITLE = "Abort Message";
inline constexpr int ERROR_TEXTSIZE = 512;

// Report from a library module: records where, then calls the hook.
#define ERROR_REPORT(...)            \
  do {                               \
    ERROR_file = __FILE__;           \
    ERROR_line = __LINE__;           \
    ERROR_hook(__VA_ARGS__);         \
  } while (0)
