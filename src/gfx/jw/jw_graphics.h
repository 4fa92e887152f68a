// The game's own layer over the drawing library: graphics worlds (a window,
// an optional 16-bit depth window, a palette and the world's rectangle), the
// display world and the page worlds the screens draw into.
#pragma once

#include <cstdint>

struct WINDOW;

// A rectangle: left, top, right, bottom; right and bottom exclusive.
struct JW_Rect {
  int32_t left, top, right, bottom;
};

struct JW_GraphicsWorld {
  WINDOW *window;          // for the display world, the display window itself
  WINDOW *depthWindow;     // 16-bit, screen-sized, larger is farther; or null
  uint8_t palette[256][4]; // red, green, blue, unused; 8-bit worlds only
  JW_Rect bounds;
};
