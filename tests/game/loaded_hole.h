// A hole built in code made the loaded hole for the game's queries: its
// terrain, pin cells and a header with its size, pins, tees and tee aims.
// Everything goes again with the object.
#pragma once

#include <algorithm>

#include "course/holes/hole_builder.h"
#include "course/holes/hole_files.h"
#include "course/physics/ball_links.h"
#include "course/terrain.h"
#include "sys/jw/jw_mem.h"

class LoadedHole {
 public:
  LoadedHole(const HoleBuilder &builder, int pinCount) : hole(builder.Build()) {
    InstallHole(hole);
    saved_ = gHoleHeader;
    gHoleHeader = JW_MemNewHandle(sizeof(HoleHeader), JW_MEM_CLEAR);
    auto *h = static_cast<HoleHeader *>(JW_MemLockHandle(gHoleHeader));
    h->width = hole.width;
    h->depth = hole.depth;
    h->pinCount = pinCount;
    std::copy(hole.tees, hole.tees + 4, h->tees);
    std::copy(hole.teeAims, hole.teeAims + 4, h->teeAims);
    std::copy(hole.pins, hole.pins + 4, h->pins);
    JW_MemUnlockHandle(gHoleHeader);
  }
  ~LoadedHole() {
    JW_MemDisposeHandle(gHoleHeader);
    gHoleHeader = saved_;
    for (int32_t &c : gHolePinCells) c = 0;
    ClearTerrain();
  }
  LoadedHole(const LoadedHole &) = delete;
  LoadedHole &operator=(const LoadedHole &) = delete;

  BuiltHole hole;

 private:
  JW_Handle saved_ = 0;
};
