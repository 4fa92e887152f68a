/*
 * Turns error codes into message texts, maps Win32 and errno numbers to those codes, and puts
 * reports on screen. Both report calls end in ShowReport, which readies the screen, shows the box
 * and then either ends the process or brings the queue window back. The windows, the suspend step
 * and the caption come from callbacks the program registers; each may be null, and a mutex guards
 * the shared set.
 */
#include "sys/jw/jw_error.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/platform.h"

namespace {

// One slot of 64 bytes per code, as the texts were always kept.
constexpr char kErrorTexts[JW_ERROR_COUNT][64] = {
    "No Error",
    "An Unknown Error Has Occured",
    "memory was full",
    "operated on a free block",
    "operated on an invalid handle",
    "resource file was not found",
    "resource was not found",
    "file was not found",
    "volume was not found",
    "volume not initialized",
    "disk was full",
    "A duplicate file or directory name was used",
    "screen depth is not supported",
    "pixmap was purged and can no longer be accessed",
    "Movie component was not installed",
    "Movie component is an old version",
    "Some movie error occurred.",
    "Movie was invalid",
    "Movie track was invalid.",
    "Movie time was invalid.",
    "Movie duration was invalid",
    "Sound error occurred.",
    "Sound manager is too old for required capabilities",
    "No more sound channels were available",
    "Channel was already playing a sound",
    "Required sound hardware was not present.",
    "Insufficient sound hardware",
    "User Abort",
    "Error reading file",
    "Error Writing file",
    "Error seeking file",
};

std::mutex gHookLock;
JW_ErrorHooks gHooks;

// Returns a copy so the lock is free before a callback runs; one that reports an error or sets
// hooks itself would otherwise deadlock on this non-recursive mutex.
JW_ErrorHooks Hooks() {
  std::lock_guard<std::mutex> lock(gHookLock);
  return gHooks;
}

// The steps both reports share.
void ShowReport(const char *text, bool fatal, bool minimiseQueueWindow) {
  const JW_ErrorHooks hooks = Hooks();
  if (!fatal && hooks.suspendApp) hooks.suspendApp();
  PLAT_SetArrowCursor();
  PLAT_ShowCursor(true);
  PlatHwnd minimise = 0;
  // With the flag set and no queueWindow hook nothing is minimised; the display window is no
  // fallback.
  if (minimiseQueueWindow) {
    if (hooks.queueWindow) minimise = hooks.queueWindow();
  } else if (hooks.displayWindow) {
    minimise = hooks.displayWindow();
  }
  if (minimise) PLAT_ShowWindow(minimise, SW_MINIMIZE);
  PLAT_ShowCursor(true);
  const char *caption = hooks.windowTitle ? hooks.windowTitle() : nullptr;
  if (!caption || !*caption) caption = "qrl3d";
  // A fatal report carries the exclamation mark, a warning the stop sign.
  PLAT_MessageBox(text, caption, PLAT_MB_OK | (fatal ? PLAT_MB_ICONWARNING : PLAT_MB_ICONERROR));
  if (fatal) PLAT_TerminateProcess(JW_FATAL_EXIT_CODE);
  // Only a warning gets here. The queue window is asked for afresh and maximised even when it was
  // the display window that was minimised.
  if (hooks.queueWindow) {
    if (PlatHwnd q = hooks.queueWindow()) PLAT_ShowWindow(q, SW_SHOWMAXIMIZED);
  }
}

}  // namespace

const char *JW_ErrorText(int code) {
  if (code < 0 || code >= JW_ERROR_COUNT) return kErrorTexts[JW_ERR_UNKNOWN];
  return kErrorTexts[code];
}

// snprintf returns the length it wanted, so a cut text is clamped to what fits: code 57 needs 33
// characters, and with size 10 the result is 9.
int JW_FormatErrorText(int code, char *buffer, int size) {
  if (!buffer || size <= 0) return 0;
  int n;
  if (code < 0 || code >= JW_ERROR_COUNT)
    n = std::snprintf(buffer, static_cast<size_t>(size), "%s (%d)", kErrorTexts[JW_ERR_UNKNOWN], code);
  else
    n = std::snprintf(buffer, static_cast<size_t>(size), "%s", kErrorTexts[code]);
  if (n < 0) n = 0;
  return n < size ? n : size - 1;
}

void JW_ReportError(JW_Error code, bool fatal) {
  if (code == 0) return;
  // Never cut: a table text has at most 63 characters, the numbered form at most 37 (28 plus "
  // (-32768)").
  char text[96];
  JW_FormatErrorText(code, text, sizeof text);
  ShowReport(text, fatal, false);
}

void JW_ShowErrorBox(const char *text, bool fatal) {
  if (!text) return;
  ShowReport(text, fatal, true);
}

JW_Error JW_MapSystemError(uint32_t systemError) {
  switch (systemError) {
    case 0: return JW_ERR_NONE;
    case 2: case 3: return JW_ERR_FILENOTFOUND;
    case 6: return JW_ERR_BADHANDLE;
    case 8: case 14: return JW_ERR_MEMFULL;
    case 15: case 20: case 53: case 55: return JW_ERR_VOLNOTFOUND;
    case 39: case 112: return JW_ERR_DISKFULL;
    case 52: case 80: case 183: return JW_ERR_DUPNAME;
    case 157: return JW_ERR_FREEBLOCK;
    default: return JW_ERR_UNKNOWN;
  }
}

// Pass the errno saved right after the failing call: 0 maps to no error, so a lost value would
// read as success. Unlisted values such as EACCES become the unknown error.
JW_Error JW_MapErrno(int err) {
  switch (err) {
    case 0: return JW_ERR_NONE;
    case ENOENT: case ENOTDIR: return JW_ERR_FILENOTFOUND;
    case EBADF: return JW_ERR_BADHANDLE;
    case ENOMEM: return JW_ERR_MEMFULL;
    case ENODEV: case ENXIO: case ENOMEDIUM: return JW_ERR_VOLNOTFOUND;
    case ENOSPC: case EDQUOT: return JW_ERR_DISKFULL;
    case EEXIST: case ENOTEMPTY: return JW_ERR_DUPNAME;
    default: return JW_ERR_UNKNOWN;
  }
}

void DebugOutputText(const char *text, int) {
  // Read once, at the first call; later changes to QRL_TRACE have no effect. Unset, empty and "0"
  // mean off.
  static const bool trace = [] {
    const char *v = std::getenv("QRL_TRACE");
    return v && *v && std::strcmp(v, "0") != 0;
  }();
  if (!trace || !text) return;
  std::fputs(text, stderr);
  std::fflush(stderr);
}

void FatalDebugExit(const char *text) {
  if (text) std::fputs(text, stderr);
  PLAT_TerminateProcess(1);
}

// Replaces the whole set: a member left null here clears the earlier hook.
void JW_SetErrorHooks(const JW_ErrorHooks &hooks) {
  std::lock_guard<std::mutex> lock(gHookLock);
  gHooks = hooks;
}

bool JW_ErrorHooksAreStandIns() {
  const JW_ErrorHooks h = Hooks();
  return !h.suspendApp && !h.queueWindow && !h.displayWindow && !h.windowTitle;
}
