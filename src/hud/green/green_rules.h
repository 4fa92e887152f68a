// The green reader's rules, apart from the screen and the hole: the view box
// it lays out, the zoom steps its + and - keys choose, the aim cone of its
// drag and the side of the screen it stands on.
#pragma once

#include <cstdint>

// The least the reader shows around a putt, in yards (grid cells) each way.
inline constexpr float kGreenPuttViewYards = 15.0f;
// low and high pulled apart about their middle to at least `span`.
void WidenToSpan(float &low, float &high, float span);
// The view quad (x, z of corners 0-3) over a box of grid points: the box
// widened by an eighth of its size on every side, made square when wider
// than tall, then given the reader's width-to-height ratio about its centre.
void GreenLayoutBox(float x0, float z0, float x1, float z1, float aspect, float quad[8]);

// The zoom the + key chooses: the step after the first step not below the
// zoom (the last step at the end of the table).
float GreenZoomIn(const float steps[15], float zoom);
// The zoom the - key chooses: the step before the first step, from the
// third on, not below the zoom; the first step while the zoom is not above
// the second; the last step while the zoom is above them all.
float GreenZoomOut(const float steps[15], float zoom);

// A 16-bit heading lies within 45 degrees either side of the view's.
bool GreenHeadingInCone(int32_t viewHeading, int32_t heading);

// The reader moves to its alternative place (left) for a landing point at
// screen x sx, given the aim information box (left, top, right, bottom; all
// 0 while there is none) on a screen of display mode 0-4.
bool GreenReaderMovesAside(int32_t sx, const int32_t avoid[4], int32_t mode, int32_t screenWidth);
