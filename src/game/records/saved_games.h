// Saved games: a game that is not a network game saved to "game%04d.dat"
// (1-9999) in the "Games" folder, and the last game "LastGame.dat" in the
// same format: version word, mode id, the base game's state, the mode's own
// data and the preferences record. A save goes to a temporary file that
// replaces the old one only when every byte was written; a load builds the
// game apart and makes it current only when the whole file was read.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "sys/jw/jw_file.h"

class GameModeBase;

inline constexpr uint32_t kSavedGameHeaderBytes = 20;  // version word and 16 reserved bytes
inline constexpr int kLastSavedGameNumber = 9999;

// Modes whose games are saved: 0-4 and 8-15.
bool IsSavedGameMode(uint32_t mode);
// The program folder's "Games", created when missing.
int16_t GetSavedGamesFolder(JW_FileSpec *out);
// True when the saved-games drive has more than `bytes` free, or when that
// cannot be asked.
bool HasDiskSpace(uint32_t bytes);
// Saves gCurrentGame: 0 without writing for network games and modes not
// saved; 1 for a name that is not a plain file name or a game whose state
// would not read back (nothing written); 10 when the disk is
// full or a write fails; 28 when the written file cannot be read back. A
// failed save keeps the old file and the game's saveName and saveTime.
int16_t SaveGameToFile(JW_FileSpec *folder, const char *name);
// Saves under the game's own name, or the next free "game%04d.dat"; count
// gets the number of files the folder held before, less one (then + 1).
int16_t SaveGameToNewFile(GameModeBase *game, uint16_t *count, bool useOwnName);
// 0 (the file's game is current), 1 (not read: a missing or damaged file,
// a mode id no writer stores or whose mode is not built), 5 (another
// version). A file is read as its writer made it: players in the current
// record form, every golfer, setting and score in range, the current seat
// in use whenever any seat is, and nothing after the preferences record. Nothing changes unless the whole file was read; the file itself
// is never touched.
int16_t LoadGameFromFile(JW_FileSpec *folder, const char *name, int32_t readPreferences);
// True when a player is in use at the game's current seat: a game that can
// be taken up again (one with nobody in it is still being set up).
bool HasPlayerOnTee(const GameModeBase *game);

// The renderer's fog setting, carried by the memory form (none: 0).
extern uint32_t (*gFogSettingGet)();
extern void (*gFogSettingSet)(uint32_t value);
