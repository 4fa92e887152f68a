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

// The mode's name in the session statistics ("Stroke", "Practice", ...;
// "Unknown" for an id without one, "SavedShotReplay" for a game in
// highlight playback).
const char *GameModeName(uint32_t modeId, bool highlightPlayback = false);
