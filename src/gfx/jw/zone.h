// The dirty-zone manager: collects the rectangles of the screen that changed
// while a frame was composed, merges them into a list without overlaps and
// copies exactly those areas from the current window to the display.
#pragma once

#include <cstdint>

// Inclusive bounds. An empty zone has left and top 0x7FFFFFFF, right and
// bottom 0x80000000 until it is given a point.
struct ZONE {
  int32_t left, top, right, bottom;
};

using ZONE_clearfn = void (*)();

// Starts the manager with room for `capacity` zones per list (an earlier store
// is freed first). The first flip copies the whole window.
ZONE *ZONE_init(ZONE_clearfn clear, int capacity);
void ZONE_free();
// A null function selects the default: clear the current window to 0.
void ZONE_setclear(ZONE_clearfn clear);
void ZONE_reset();
ZONE *ZONE_new();
void ZONE_add(int32_t x, int32_t y);
ZONE *ZONE_addrect(int32_t x, int32_t y, int32_t width, int32_t height);
// Copies every merged zone from the current window to the display.
void ZONE_flip();

// out = the overlap of a and b; true when it is not empty (bounds inclusive).
bool ZONE_intersect(ZONE *out, const ZONE *a, const ZONE *b);
// Builds the output list from the previous and current lists.
void ZONE_merge();

// Read access for the drawing layer and tests.
int ZONE_capacity();
int ZONE_currentcount();
int ZONE_outputcount();
const ZONE *ZONE_output();
