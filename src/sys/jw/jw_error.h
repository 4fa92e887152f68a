// Porting-layer error codes and the two ways of putting an error on screen:
// a warning after which the game goes on, or a fatal error that ends the
// process at once.
#pragma once

#include <cstdint>

#include "platform/winmsg.h"

// Signed 16-bit; 0 means no error. Codes 1-30 each have one message text.
using JW_Error = int16_t;

enum : JW_Error {
  JW_ERR_NONE = 0,
  JW_ERR_UNKNOWN = 1,
  JW_ERR_MEMFULL = 2,
  JW_ERR_FREEBLOCK = 3,
  JW_ERR_BADHANDLE = 4,
  JW_ERR_RESFILENOTFOUND = 5,
  JW_ERR_RESNOTFOUND = 6,
  JW_ERR_FILENOTFOUND = 7,
  JW_ERR_VOLNOTFOUND = 8,
  JW_ERR_VOLNOTINIT = 9,
  JW_ERR_DISKFULL = 10,
  JW_ERR_DUPNAME = 11,
  JW_ERR_BADDEPTH = 12,
  JW_ERR_PIXMAPPURGED = 13,
  JW_ERR_NOMOVIECOMPONENT = 14,
  JW_ERR_OLDMOVIECOMPONENT = 15,
  JW_ERR_MOVIE = 16,
  JW_ERR_BADMOVIE = 17,
  JW_ERR_BADTRACK = 18,
  JW_ERR_BADTIME = 19,
  JW_ERR_BADDURATION = 20,
  JW_ERR_SOUND = 21,
  JW_ERR_OLDSOUNDMANAGER = 22,
  JW_ERR_NOCHANNELS = 23,
  JW_ERR_CHANNELBUSY = 24,
  JW_ERR_NOSOUNDHARDWARE = 25,
  JW_ERR_POORSOUNDHARDWARE = 26,
  JW_ERR_USERABORT = 27,
  JW_ERR_READ = 28,
  JW_ERR_WRITE = 29,
  JW_ERR_SEEK = 30,
};
constexpr int JW_ERROR_COUNT = 31;

// The message text of a code (a code outside 0..30 gives the text of code 1).
const char *JW_ErrorText(int code);
// The text a report shows: the table text, or for a code outside 0..30 the
// text of code 1 followed by the number, e.g. "An Unknown Error Has Occured (57)".
// Returns the length written (always terminated).
int JW_FormatErrorText(int code, char *buffer, int size);

// Shows the text of a nonzero code (code 0 does nothing). Not fatal: the game
// is suspended first and comes back after the box. Fatal: the process ends at
// once with a failure exit code, without the shut-down sequence.
void JW_ReportError(JW_Error code, bool fatal);
// The same for a caller's text; a null text does nothing.
void JW_ShowErrorBox(const char *text, bool fatal);

// Win32 error code -> porting-layer code.
JW_Error JW_MapSystemError(uint32_t systemError);
// POSIX errno -> porting-layer code (the same classes as the table above).
JW_Error JW_MapErrno(int err);

// A trace line for the developer (standard error, when QRL_TRACE is set).
void DebugOutputText(const char *text, int ignored = 0);
// Writes the text to standard error and ends the process with code 1.
[[noreturn]] void FatalDebugExit(const char *text);

// What the reports need from the program, which sits above this layer. The
// program fills these at start; until then a report has no window to
// minimise, no suspend and the caption "qrl3d".
struct JW_ErrorHooks {
  void (*suspendApp)() = nullptr;          // pause the game (not fatal reports)
  PlatHwnd (*queueWindow)() = nullptr;     // owner of the box, shown maximised after it
  PlatHwnd (*displayWindow)() = nullptr;   // the library's display window
  const char *(*windowTitle)() = nullptr;  // caption of the box
};
void JW_SetErrorHooks(const JW_ErrorHooks &hooks);
// Whether none was filled (the reports run as before the program's start).
bool JW_ErrorHooksAreStandIns();

// The exit code of the fatal path.
constexpr int JW_FATAL_EXIT_CODE = 1;
