// Start-up, main-loop and shut-down calls into parts of the game that are not
// built yet. Each one is named for what the program needs; it does no work,
// records its name in the not-built log (sys/pending.h) and answers so the
// program can go on running. Where a part exists, its real call is used
// instead and its seam is gone from this file.
#pragma once

#include <cstdint>

struct WINDOW;

// ---- library start-up -----------------------------------------------------------


// ---- game objects ------------------------------------------------------------

