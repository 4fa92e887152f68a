// What the main menu, the game launch and the ways back to the menus ask of
// parts built elsewhere: the program's display switch, music, saved games
// and the screens behind the menu's buttons. Each entry starts as a
// stand-in that records its name in the not-built log (sys/pending.h) and
// answers as said; the program or the part's own issue fills it in.
#pragma once

#include <cstdint>

#include "sys/jw/jw_file.h"

class GameModeBase;
class GenericControl;

struct FrontEndServices {
  // Back to the menus' display mode (the program's set-up, 800 x 600).
  void (*setMenuDisplay)() = nullptr;
  // The keyboard filter of the 3-D screen (Alt+Tab, the system keys).
  void (*setKeyboardFilter)(int on) = nullptr;
  // "LastGame.dat": writes and reads the current game in the saved-game
  // form; 0 or a porting-layer error code. The stand-in write answers 0 and
  // writes nothing, so an existing file is kept; the read answers 7.
  int16_t (*saveGameToFile)(GameModeBase *game, JW_FileSpec *folder, const char *name) = nullptr;
  int16_t (*loadGameFromFile)(JW_FileSpec *folder, const char *name, int32_t flags) = nullptr;
  // The practice game's hole mask.
  void (*setPracticeHoleMask)(GameModeBase *game, uint32_t mask) = nullptr;
  // Music and ambience.
  void (*startShellMusic)() = nullptr;
  void (*stopShellMusic)() = nullptr;
  // The team cup's music (its stage screens).
  void (*startCupMusic)() = nullptr;
  void (*applyMusicPrefs)() = nullptr;
  void (*checkGameMusic)() = nullptr;
  void (*stopAmbienceAndMusic)() = nullptr;
  void (*startRangeAmbience)() = nullptr;
  // The screens behind the buttons (the control clicked, or null).
  void (*openGolferSelect)(int32_t flag) = nullptr;
  void (*openGameModeScreen)() = nullptr;
  void (*startNetworkPlay)(int32_t flag) = nullptr;
  void (*openTeamCup)() = nullptr;
  void (*openSavedGames)() = nullptr;
  void (*openPreferences)() = nullptr;
  // returnFlag: 1 from the game launcher and after a game, else 0.
  void (*openPracticeScreen)(int32_t returnFlag) = nullptr;
  void (*openDrivingRangeScreen)(int32_t returnFlag) = nullptr;
  // The next team-cup screen over its background, or the extra match again.
  void (*openCupScreen)(const char *background) = nullptr;
  void (*restartExtraMatch)() = nullptr;
  // The team cup's current match number and its extra-match flag.
  int32_t (*cupMatchNumber)() = nullptr;
  int32_t (*cupExtraMatch)() = nullptr;
  // The season event's course check: null when it can be played, else the
  // message to show.
  const char *(*prepareSeasonEvent)(GameModeBase *game) = nullptr;
  // The showcase movie: switches to the mode closest to the size and plays
  // it; 1 when it played.
  int32_t (*playShowcaseMovie)(const char *name, int32_t width, int32_t height) = nullptr;
  // Starts a new copy of the program that waits for this one to end, and
  // ends this one; 1 when the copy started.
  int32_t (*relaunchProgram)() = nullptr;
};

// The services in use; SetFrontEndServices(nullptr) puts the stand-ins back.
// A null entry of the given set takes its stand-in.
const FrontEndServices &FrontEnd();
void SetFrontEndServices(const FrontEndServices *services);
