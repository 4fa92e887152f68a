// The library's integer trigonometry. Angles are 32-bit integers with 65536
// to the full turn; results are 16.16 fixed point (65536 = 1.0). Ball
// physics, the cameras, the aiming interface and the golfers all take their
// sines and cosines from here, so every result is bit-exact and any change
// here changes replays.
#pragma once

#include <cstdint>

// Quarter-wave table: entry k is the sine of k/256 of a quarter turn, 16.16.
extern const int32_t gMathSinTable[257];
// Arctangent table for MATH_angle: entry i is atan(i/256) in 1/65536 turns.
extern const int32_t gMathAtanTable[257];

// Table forms: index counts 1024 steps per turn.
int32_t MATH_tablesin(int32_t index);
int32_t MATH_tablecos(int32_t index);
void MATH_tablesincos(int32_t index, int32_t *sine, int32_t *cosine);

// Interpolated forms on a full angle (the low 6 bits step off the table).
int32_t MATH_sin(int32_t angle);
int32_t MATH_cos(int32_t angle);
// Note: the cosine here may differ by one from MATH_cos; the two round the
// negative product differently, and callers depend on each as it is.
void MATH_sincos(int32_t angle, int32_t *sine, int32_t *cosine);

// Direction of the vector (x, y) measured from +y toward +x, in 1/65536 of a
// turn, -32768..32768 (not wrapped). Equal magnitudes give the octant
// boundary, so (0, 0) gives 8192.
int32_t MATH_angle(int32_t x, int32_t y);
