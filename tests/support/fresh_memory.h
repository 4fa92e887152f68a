// Fresh handle tables for a test that wants them. Wiping the tables would
// orphan the one block the game keeps for the whole program, the golfer
// image cache: it is given back first and made anew by the next game.
#pragma once

#include "gfx/shapes/brush.h"
#include "sys/jw/jw_mem.h"

namespace testsupport {

inline void FreshHandleTables() {
  if (gGolferCache) JW_MemDisposeHandle(gGolferCache);
  gGolferCache = 0;
  JW_MemInit();
}

}  // namespace testsupport
