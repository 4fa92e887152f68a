// Headings of horizontal vectors for the view and the ball. Kept inline here
// (it needs only the integer angle of the maths library) so that the course
// library can use it without linking the scene.
#pragma once

#include <cmath>
#include <cstdint>

#include "gfx/cora/gfx_math.h"

// Multiplies both components by the same power of two so that small vectors
// keep their precision once rounded to integers.
inline void ScaleDeltaForAngle(float &a, float &b) {
  const float ma = std::fabs(a), mb = std::fabs(b);
  float k = 1.0f;
  if (ma < 1.0f && mb < 1.0f) k = 32768.0f;
  else if (ma < 8.0f && mb < 8.0f) k = 4096.0f;
  else if (ma < 32.0f && mb < 32.0f) k = 1024.0f;
  else if (ma < 128.0f && mb < 128.0f) k = 256.0f;
  else if (ma < 512.0f && mb < 512.0f) k = 64.0f;
  else if (ma < 2048.0f && mb < 2048.0f) k = 16.0f;
  a *= k;
  b *= k;
}

// Nearest integer (ties to even); values no integer can hold are pinned to a
// large one of the same sign, which keeps the direction.
inline int32_t AngleDeltaToInt(float v) {
  if (!(v == v)) return 0;
  if (v > 1.0e9f) return 1000000000;
  if (v < -1.0e9f) return -1000000000;
  return static_cast<int32_t>(std::nearbyint(v));
}

// The 16-bit angle of a vector with b along the zero direction and a along
// the quarter turn (atan2(a, b)); AngleFromDelta(dy, dx) is the polar angle of
// (dx, dy) from +x toward +y. Not wrapped: -32768 .. 32768.
inline int32_t AngleFromDelta(float a, float b) {
  ScaleDeltaForAngle(a, b);
  return MATH_angle(AngleDeltaToInt(a), AngleDeltaToInt(b));
}
