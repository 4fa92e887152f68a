// The game's mark: a ring with a bar through it over a red underline, and
// the ball that flies over it in the main menu's logo animation. The main
// menu shows it as that animation; every other front-end screen has it in
// its background's top-left corner, where a click on it leads home.
#pragma once

#include <cstdint>

enum class LogoPart : uint8_t { kNone, kMark, kUnderline, kBall, kBallShade };

// The part at (x, y) of the logo's 260 x 150 frame, the ball at (bx, by).
LogoPart LogoFramePart(int x, int y, int bx, int by);
// The ball's place in frame f of `frames` (the last at rest).
void LogoBallAt(int f, int frames, int *bx, int *by);
// The colour of each part (0xAARRGGBB).
uint32_t LogoPartColour(LogoPart part);
// The mark as the main menu shows it once its ball has come to rest, in
// screen coordinates: true with the colour where the mark is.
bool LogoCornerPixel(int x, int y, uint32_t *colour);
