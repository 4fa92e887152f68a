// The game's fly-over: the picture carried from one view to another by a
// transition camera, frame by frame through the renderer, before play goes
// on. Only with the hardware renderer.
//
// Main thread only.
#pragma once

#include <cstdint>

struct FlyOverRequest;

// Runs the whole fly-over; returns the frames drawn (0 when it did not run).
uint32_t FlyOverViews(const FlyOverRequest &request);
