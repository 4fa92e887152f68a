// What the start-up and shut-down ask of the golfers, players, game modes
// and saved games.
#pragma once

#include "game/records/golfer_roster.h"

#include <cstdint>

#include "game/records/saved_games.h"
#include "game/records/saved_shots.h"
#include "sys/jw/jw_file.h"

class GameModeBase;

// The default player golfer: the preferred built-in golfer (below
// kRosterGolferCount for a valid one).
inline constexpr int32_t kRosterGolferCount = kRosterGolfers;
int32_t DefaultPlayerGolfer();
// Loads the default tournament schedules.
void LoadDefaultSchedules();

// Saved games (LoadGameFromFile: 0 when done, 5 for another version).
inline constexpr int16_t kSavedGameOldFormat = 5;
// Sets the current game's course by folder name.
void SetCurrentCourse(int32_t unused, const char *folder);
// Player 0 of a fresh game becomes the roster golfer, played by a person.
void SetUpDefaultPlayer(GameModeBase *game, int32_t golfer);
// A fresh game's options through its setters (1, 0, 1, 0, 1, 0, 1, 2).
void SetDefaultGameOptions(GameModeBase *game);
// Selects the game's course by its stored name, else the first installed.
void SelectCourseByName(GameModeBase *game);

// Shut-down: the shown game's end operation; the players' profiles
// written, then the saved last game's players updated in the file of that
// folder and name; the players' statistics cleared. The last three work on
// the game's player group and do nothing without one.
void EndShownGame(GameModeBase *game);
void ReloadProfiles(GameModeBase *game);
void UpdateProfileFiles(GameModeBase *game, JW_FileSpec *folder, const char *name);
void ClearPlayerStats(GameModeBase *game);
void FreeComputerGolferGlobals();
