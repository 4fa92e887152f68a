// The 3-D set-up: which renderer module draws the game and at which
// resolution. It lists the renderer modules installed in the program's
// library folder ("Software": plainpixz.so, "hq": hq7z.so), the display
// sizes the selected module offers, and stores the selection where the
// program's start reads it ("Hardware Acceleration", "Drovak Driver",
// "Driver Enumeration", "Drovak Resolution").
//
// Every call answers 0 on success and a non-zero code on failure. The text
// calls fill the caller's buffer of `size` bytes: lists are consecutive
// zero-terminated texts ended by an empty text; what does not fit is left
// out and the call fails, the buffer still holding a well-formed list.
#pragma once

#include <cstddef>

enum : int {
  kTDSetupOk = 0,
  kTDSetupNotReady = 1,    // no Init, or a null argument
  kTDSetupTooSmall = 2,    // the buffer could not hold everything
  kTDSetupUnknown = 3,     // no such renderer or resolution
  kTDSetupWriteFailed = 4, // the selection could not be stored
  kTDSetupNoModule = 5,    // the renderer's module cannot be read
};

int TDSETUP_Init(const char *programFolder);
int TDSETUP_GetRenderOptions(char *buffer, size_t size);
int TDSETUP_GetCurrentRenderer(char *buffer, size_t size);
int TDSETUP_GetCurrentResolution(char *buffer, size_t size);
int TDSETUP_SetCurrentRenderer(const char *name);
int TDSETUP_GetResolutionOptions(char *buffer, size_t size);
int TDSETUP_SetCurrentResolution(const char *text);
int TDSETUP_SaveSettings();
int TDSETUP_Release();

// The calls as a table, so that the screens reach the set-up through one
// place; SetTDSetupCalls(nullptr) puts the library's own calls back.
struct TDSetupCalls {
  int (*init)(const char *programFolder);
  int (*getRenderOptions)(char *buffer, size_t size);
  int (*getCurrentRenderer)(char *buffer, size_t size);
  int (*getCurrentResolution)(char *buffer, size_t size);
  int (*setCurrentRenderer)(const char *name);
  int (*getResolutionOptions)(char *buffer, size_t size);
  int (*setCurrentResolution)(const char *text);
  int (*saveSettings)();
  int (*release)();
};
const TDSetupCalls &TDSetup();
void SetTDSetupCalls(const TDSetupCalls *calls);

// The renderer names and the module file of each, in list order.
inline constexpr const char *kTDSetupSoftwareName = "Software";
inline constexpr const char *kTDSetupHardwareName = "hq";
