// The mode factory: a game-mode id (0-17) becomes the current game. One game
// object exists at a time; a new one takes over the course selection, the
// players, the save version and the abort, active and network flags of the
// one it replaces, which is then deleted.
//
// Main thread only.
#pragma once

#include <cstdint>

// True when gCurrentGame is set afterwards. An id whose mode has no class
// (5, above 17, or a mode not built yet) makes nothing: a previous game
// then stays the current game, untouched, and the answer is false.
bool CreateGameForMode(uint32_t modeId);

// The same in steps, so a saved-game load can read its file into the new
// object before it becomes current: the object of the id (null: no class),
// the previous game's course selection, players and flags copied into it
// (the play order reset), and the swap that makes it current and deletes
// the previous one.
class GameModeBase;
GameModeBase *NewGameForMode(uint32_t modeId);
void CarryOverFrom(GameModeBase &game, const GameModeBase &previous);
void ReplaceCurrentGame(GameModeBase *game);

// The mode's name in the session statistics ("Stroke", "Practice", ...;
// "Unknown" for an id without one, "SavedShotReplay" for a game in
// highlight playback).
const char *GameModeName(uint32_t modeId, bool highlightPlayback = false);
