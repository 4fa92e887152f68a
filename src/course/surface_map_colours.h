// The hole's map colours: one RGB565 colour for every surface byte (surface
// code x 16 + shade), the average colour of the surface's ground texture in
// the palette of that shade. The overhead pictures of the hole (the map and
// the green reader) colour the ground from it. Filled when a hole's
// description has been read; all zero while no hole is loaded.
//
// Main thread only.
#pragma once

#include <cstdint>

inline constexpr int kSurfaceMapColourCount = 256;
// The low 16 bits of each entry are the colour.
extern uint32_t gSurfaceMapColours[kSurfaceMapColourCount];

// The drop-highlight colour of every surface byte (the ball drop's inset
// shows the ground where a drop is allowed in it): the map colour lifted
// halfway to white, so the zone reads as the same ground in sunlight.
extern uint32_t gSurfaceDropColours[kSurfaceMapColourCount];

// From the texture averages of the hole's description: surface code n takes
// texture slot n; code 0 and a slot without a texture stay black
// (their highlight a plain grey).
void FillSurfaceMapColours();
