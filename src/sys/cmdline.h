// The program's command-line options: a table of 18 entries, each with its
// text, whether it takes a value and a handler. Before the line is read
// every handler runs once in reset form; each option found then runs its
// handler in set form with the rest of the line.
#pragma once

#include <cstdint>

// Option state kept here (the display-mode and renderer flags live with the
// main loop's state in sys/appstate.h).
extern uint32_t gInternetReady;  // /INETREADY (no further effect)
extern uint32_t gNoAttractDemo;  // /NODEMO
extern uint32_t gUseD3D;         // /D3D: the 3-D set-up is asked for Direct3D
extern int32_t gResOverride;     // /RES: display mode used when nonzero
extern uint32_t gShowFps;        // /SHOWFPS
extern uint32_t gMoviesOff;      // /NOMOVIES
extern uint32_t gNoIntro;        // /NOINTRO (also set by /QUILNET)
extern uint32_t gSportsNetwork;  // /QUILNET: leaving a game returns to the sports-network menu
extern uint32_t gTipsAlways;     // /DARVOTIPS
extern uint32_t gScreenshotsOn;  // /SCREENSHOT: F8 saves screenshots

// What the options change outside this layer; the program fills it. A null
// entry is skipped.
struct CmdLineServices {
  // Host setters: (reset, text) -> 1, or 0 when the text is too long.
  int (*setGameServerHost)(int reset, const char *text) = nullptr;
  int (*setTourTrakHost)(int reset, const char *text) = nullptr;
  int (*setShotServerHost)(int reset, const char *text) = nullptr;
  // Preference bits 0 (game sounds) and 1 (menu sounds).
  void (*setGameSounds)(int on) = nullptr;
  void (*setMenuSounds)(int on) = nullptr;
  // /WAITFORPROCESS: 1 while the process runs. Null: the built-in check,
  // which does not count a process that started after this one (a new
  // process that reused the id).
  int (*processExists)(uint32_t pid) = nullptr;
  void (*sleep)(uint32_t ms) = nullptr;  // null: PLAT_Sleep
  // Ends the wait early (asked to quit); null: PLAT_QuitSignalled.
  bool (*quitRequested)() = nullptr;
};

struct CmdLineOption {
  const char *text;
  uint32_t takesValue;  // informative only
  int (*handler)(int reset, const char *rest);
};
constexpr int kCmdLineOptionCount = 18;
extern const CmdLineOption gCmdLineOptions[kCmdLineOptionCount];

// Resets every option, then reads the line. Always succeeds (returns 1).
int ParseCommandLine(const char *line, const CmdLineServices &services);

// 1 while a process with that id runs, else 0 (also for one that has ended
// and is not yet reaped). A process that started after this one took over a
// freed id and does not count. The built-in check of /WAITFORPROCESS.
int ProcessExists(uint32_t pid);
