#include "sys/cora/cora_error.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "platform/platform.h"
#include "platform/winmsg.h"
#include "sys/cora/cora_thread.h"

const char *ERROR_file = nullptr;
int32_t ERROR_line = 0;
ERROR_hookfn ERROR_hook = abortbox;
ERROR_unlockfn ERROR_unlockhook = nullptr;

namespace {

// Set while the box is up: a report made from inside it (the unlock hook,
// the box itself) returns instead of stacking a second box.
std::atomic<int32_t> gInsideAbort{0};

bool OnMainThread() {
  // On Linux the first thread's id is the process id.
  return static_cast<pid_t>(syscall(SYS_gettid)) == getpid();
}

}  // namespace

void installabortbox() { ERROR_hook = abortbox; }

void abortbox(const char *format, ...) {
  if (gInsideAbort.exchange(1) != 0) return;

  // Formatted with truncation: a long report can never run past the box's text.
  char text[ERROR_TEXTSIZE];
  text[0] = 0;
  if (format) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
  }
  char title[128];
  std::snprintf(title, sizeof title, "%s", ERROR_ABORTTITLE);

  CRITSECT *unlock = ERROR_unlockhook ? ERROR_unlockhook() : nullptr;
  PLAT_ShowCursor(true);
  PLAT_MessageBox(text, title, PLAT_MB_OKCANCEL | PLAT_MB_ICONERROR);
  if (unlock) CRIT_leave(unlock);

  // The main thread ends through the C run-time so the exit functions (the
  // pool's release among them) run; another thread must not run them under
  // the main thread's feet, so it ends the process directly. Either way the
  // program failed, and says so in its exit code.
  if (OnMainThread()) PLAT_ExitProcess(PLAT_EXIT_FAILURE);
  PLAT_TerminateProcess(PLAT_EXIT_FAILURE);
}
