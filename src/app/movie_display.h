// The movie player's display hooks: the movie's own mode while it plays and
// the game's mode applied again afterwards.
#pragma once

#include <cstdint>

void EnterMovieDisplayMode(int32_t width, int32_t height);
void RestoreGameDisplayMode();
// Installs both into the movie player.
void InstallMovieDisplayHooks();
