// What the start-up asks of the front-end screens that are not built yet.
// Each call records its name in the not-built log (sys/pending.h).
#pragma once

#include <cstdint>

// Stops any running game, deletes "LastGame.dat" and opens the main menu.
void AbandonGameToMenus(int32_t unused);
