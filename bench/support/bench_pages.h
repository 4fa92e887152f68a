// Three 16-bit page worlds of the given size, without a display: what the
// HUD and the game view draw into and copy between.
#pragma once

#include "gfx/jw/jw_graphics.h"
#include "sys/cora/cora_mem.h"

namespace benchsupport {

inline bool MakePages(int width, int height) {
  if (!MEM_pools[0]) MEM_init(256u << 20);
  gScreenWidth = width;
  gScreenHeight = height;
  gScreenRect = {0, 0, width, height};
  gWorkPage = 0, gSparePage = 1, gBackgroundPage = 2;
  for (JW_GraphicsWorld &page : gPageWorlds)
    if (JW_NewGraphicsWorld(&gScreenRect, 16, nullptr, 0, &page) != 0) return false;
  return true;
}

inline void FreePages() {
  for (JW_GraphicsWorld &page : gPageWorlds) JW_DisposeGraphicsWorld(&page);
}

}  // namespace benchsupport
