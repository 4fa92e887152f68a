// The movie player's display hooks: the movie's own mode while it plays and
// the game's mode applied again afterwards.
#pragma once

#include <cstdint>

void EnterMovieDisplayMode(int32_t width, int32_t height);
void RestoreGameDisplayMode();
// After the start's movies: the game's screen size and the menus' display
// mode as the start sets them up (worlds, layout and pointer bounds).
void LeaveMovieDisplayMode();
// Installs both into the movie player.
void InstallMovieDisplayHooks();
