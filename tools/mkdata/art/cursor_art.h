// The game's mouse cursors, drawn in code: the arrow, the busy and wait
// animation, the hand, the swing and the aim cursors, and the green
// reader's pan and zoom pointers. Every frame fits the
// cursor's 25 x 25 save-under from frame 1's anchor. 8-bit frames with a
// shared 32-bit palette whose entry 0 is fully transparent.
#pragma once

#include <vector>

#include "art/sample_art.h"

// Palette entries of the cursor art.
enum : uint8_t { kCursorClear = 0, kCursorBlack = 1, kCursorWhite = 2, kCursorYellow = 3, kCursorBlue = 4 };

std::vector<uint32_t> CursorPalette();
// The arrow's frames: its hot spot (anchor) is the tip at (0, 0).
std::vector<ShapeImageSpec> ArrowCursorFrames();
// The cursor files with their names.
std::vector<ArtFile> CursorArtFiles();
