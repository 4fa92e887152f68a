// The loaded hole's special surfaces as the ball plays them, for the code
// outside the ball's flight that must agree with it (the shot cameras).
#pragma once

#include <cstdint>

// Surface bytes (code x 16) the hole plays as water (only while its water
// behaviour is on) and as out of bounds (the plain code and the hole's two
// out-of-play codes).
bool IsWaterCode(uint8_t code);
bool IsOBCode(uint8_t code);
