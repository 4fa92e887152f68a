// The golfer standing at the ball when no swing plays: the HUD keeps a
// scaled picture of the current player (its golfer figure) and both scene
// renderers draw the same picture inside the scene, at its feet point,
// scale and depth.
//
// Main thread only.
#pragma once

#include <cstdint>

struct Brush;

struct GolferFigure {
  const Brush *image = nullptr;  // the frame, anchored at the feet
  int32_t x = 0, y = 0;          // the feet on the screen
  int32_t scale = 0;             // 16.16
  uint16_t depth = 0;            // the figure's depth key (larger is farther)
};

// Installed by the HUD; false (or no hook) while there is no figure to draw
// (before the first draw after a load).
extern bool (*gGolferFigure)(GolferFigure &out);
