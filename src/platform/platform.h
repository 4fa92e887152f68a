// Our stand-in for the operating-system services the game was designed
// against: clock, sleep, message boxes, zeroed memory pages, process exit and
// the folders the game lives in. Window, message-loop, registry and
// single-instance services sit beside this in their own headers.
//
// Only src/platform and renderer/ include SDL; everything else calls this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// ---- backend ---------------------------------------------------------------

// True when no display is used: no window, no audio device. Chosen once, on
// first ask: forced by QRL_HEADLESS=1, otherwise when there is no X11 or
// Wayland display to open.
bool PLAT_IsHeadless();
// Forces the backend choice (tests); must come before first use.
void PLAT_ForceHeadless(bool headless);

// ---- clock -----------------------------------------------------------------

// Milliseconds since an arbitrary start, 32 bits wide, wrapping as the
// original tick did. Taken from the monotonic clock.
uint32_t PLAT_GetTickCount();
// Sleeps the calling thread for ms milliseconds (0 yields).
void PLAT_Sleep(uint32_t ms);

// A test clock replaces both: GetTickCount answers the test's value and Sleep
// advances it instead of waiting. Pass nullptr to go back to the real clock.
struct PlatTestClock {
  std::function<uint32_t()> now;
  std::function<void(uint32_t)> sleep;
};
void PLAT_SetTestClock(const PlatTestClock *clock);

// ---- message boxes ---------------------------------------------------------

enum : uint32_t {
  PLAT_MB_OK = 0x0,
  PLAT_MB_OKCANCEL = 0x1,
  PLAT_MB_ABORTRETRYIGNORE = 0x2,
  PLAT_MB_RETRYCANCEL = 0x5,
  PLAT_MB_YESNO = 0x4,
  PLAT_MB_ICONERROR = 0x10,    // the stop sign
  PLAT_MB_ICONWARNING = 0x30,  // the exclamation mark
  PLAT_MB_ICONMASK = 0xF0,
};
enum : int {
  PLAT_IDOK = 1,
  PLAT_IDCANCEL = 2,
  PLAT_IDABORT = 3,
  PLAT_IDRETRY = 4,
  PLAT_IDIGNORE = 5,
  PLAT_IDYES = 6,
  PLAT_IDNO = 7,
};

// Shows a modal box and returns the button pressed. With a display it is an
// SDL message box; headless it is a line on standard error answered with the
// box's first button (OK, Retry or Yes) unless a test scripts the answer.
int PLAT_MessageBox(const char *text, const char *caption, uint32_t type);

// A box's text laid out in lines of at most `columns` characters, broken at
// blanks: the display library breaks a box's lines only where the text does,
// so a long message would make a box wider than the screen. The text's own
// line ends stay; a word longer than a line stands alone on its line.
std::string PLAT_WrapBoxText(std::string_view text, size_t columns);
// The line width of the boxes the display library shows.
inline constexpr size_t kPlatBoxColumns = 64;

// The quit signals' handler calls this (async-signal-safe): a box on screen
// is closed, and the call that showed it ends the game in order (exit 0).
// A box asked for once quit was signalled is not shown: its text goes to
// standard error and the game ends the same way (unless it is ending
// already: then the box's cancel answer comes back).
void PLAT_CloseBoxOnQuit();

// Tests script message boxes: every box is passed to the hook (which may
// record it) and the hook's return value is the answer. nullptr restores
// the default behaviour.
using PlatMessageBoxHook = std::function<int(const char *text, const char *caption, uint32_t type)>;
void PLAT_SetMessageBoxHook(PlatMessageBoxHook hook);
// True while a hook is installed.
bool PLAT_MessageBoxHookSet();

// ---- memory pages ----------------------------------------------------------

// Fresh zeroed memory, rounded up to whole pages, so the bytes after a block's
// end up to the page boundary read as zero. Null when the system refuses.
void *PLAT_PageAlloc(size_t bytes);
void PLAT_PageFree(void *pages, size_t bytes);
size_t PLAT_PageSize();

// ---- process ---------------------------------------------------------------

// Ends the process through the C runtime's exit so functions registered with
// atexit run. Orderly ends pass 0; failures pass a non-zero code.
[[noreturn]] void PLAT_ExitProcess(int code);
enum : int { PLAT_EXIT_OK = 0, PLAT_EXIT_FAILURE = 1 };
// Ends the process at once: nothing registered for exit runs (no settings
// are saved). Output streams are flushed first so the last message is seen.
[[noreturn]] void PLAT_TerminateProcess(int code);
// The calling process's id.
uint32_t PLAT_GetProcessId();
// True while a process with this id runs. With a nonzero startTime (from
// PLAT_ProcessStartTime) the process must also have started at that time,
// so a new process that reused the id does not count.
bool PLAT_ProcessExists(uint32_t pid, uint64_t startTime = 0);
// A process's start time in clock ticks since boot, 0 when it does not run.
uint64_t PLAT_ProcessStartTime(uint32_t pid);
// The running program's own executable, as an absolute path (empty when it
// cannot be known).
std::string PLAT_ExecutablePath();
// Starts the program at an absolute path with these arguments, without a
// shell; it inherits the environment and the standard streams (no other
// open file). Its process id, or 0 when it could not be started.
uint32_t PLAT_SpawnProcess(const std::string &path, const std::vector<std::string> &args);

// ---- folders ---------------------------------------------------------------

// The program folder: where the game's data lives. QRL_PROGRAM_DIR when set,
// else the folder of the running executable. Ends without a separator.
std::string PLAT_ProgramFolder();
// The user's config folder for the game ($XDG_CONFIG_HOME/qrl3d, else
// ~/.config/qrl3d; $XDG_RUNTIME_DIR/qrl3d when that one cannot be made or
// written; QRL_CONFIG_DIR overrides them all, for tests). Created owner-only
// when missing; an existing folder's access is left as it is. When none can
// be written it is the first of them (PLAT_FolderProblem says why); empty
// when none of these variables is set.
std::string PLAT_ConfigFolder();
// The user's data folder for the game: where saved games, golfer profiles,
// saved shots, screenshots and the preferences file go, never the program
// folder ($XDG_DATA_HOME/qrl3d, else ~/.local/share/qrl3d). Not created
// here; empty when neither variable is set.
std::string PLAT_DataFolder();
// Makes the data folder (owner-only when new). True when it can be written.
bool PLAT_MakeDataFolder(const std::string &dir);
// Why the game's writes below the program folder cannot be kept, in words
// for the player: "the data folder <path> cannot be written (<the system's
// reason>)", or that there is none; empty when the data folder can be
// written (it is made when missing). A write refused for this reason would
// otherwise be reported by a code with no cause ("file was not found").
std::string PLAT_DataFolderProblemText();
// 0 when the folder is there and the user may write it, else the errno
// value of the cause: EACCES for a folder (or the nearest existing one above
// a missing one) the user may not write, ENOTDIR when a file stands in the
// way, ENOENT when nothing prevents creating it.
int PLAT_FolderProblem(const std::string &folder);
