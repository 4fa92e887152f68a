/*
 * Stateless arithmetic for the green reader. The box functions pad and shape the view rectangle,
 * the zoom functions step through an ascending 15-entry table, and the last two answer yes or no
 * about a heading and the reader's place on screen. None of them keeps anything between calls.
 */
#include "hud/green/green_rules.h"

#include <algorithm>

#include "hud/green/green_grid.h"
#include "hud/green/green_reader.h"

void WidenToSpan(float &low, float &high, float span) {
  if (high - low >= span) return;
  const float centre = (low + high) / 2.0f;
  low = centre - span / 2.0f;
  high = centre + span / 2.0f;
}

void GreenLayoutBox(float x0, float z0, float x1, float z1, float aspect, float quad[8]) {
  const float w = x1 - x0, h = z1 - z0;
  x0 -= w / 8.0f, x1 += w / 8.0f;
  z0 -= h / 8.0f, z1 += h / 8.0f;
  // Squaring grows only the height: x 0..16, z 0..8 pads to -2..18 and -1..9, then z becomes
  // -6..14.
  if (x1 - x0 > z1 - z0) {
    const float cz = (z0 + z1) / 2.0f, half = (x1 - x0) / 2.0f;
    z0 = cz - half, z1 = cz + half;
  }
  const float cx = (x0 + x1) / 2.0f, half = (z1 - z0) * aspect / 2.0f;
  x0 = cx - half, x1 = cx + half;
  const float box[8] = {x0, z0, x1, z0, x0, z1, x1, z1};
  std::copy(box, box + 8, quad);
}

float GreenZoomIn(const float steps[15], float zoom) {
  for (int i = 0; i < kGreenZoomSteps; ++i)
    if (steps[i] >= zoom) return steps[std::min(i + 1, kGreenZoomSteps - 1)];
  return steps[kGreenZoomSteps - 1];
}

// With steps 1, 2, 4, a zoom of 3 stops at 4 and returns 2.
float GreenZoomOut(const float steps[15], float zoom) {
  if (zoom <= steps[1]) return steps[0];
  for (int i = 2; i < kGreenZoomSteps; ++i)
    if (steps[i] >= zoom) return steps[i - 1];
  return steps[kGreenZoomSteps - 1];
}

bool GreenHeadingInCone(int32_t viewHeading, int32_t heading) {
  // Measured the short way round, so a view near heading 0 keeps both sides.
  int32_t d = (viewHeading - heading) & 0xFFFF;
  if (d > 0x8000) d = 0x10000 - d;
  return d <= kGreenAimCone;
}

bool GreenReaderMovesAside(int32_t sx, const int32_t avoid[4], int32_t mode, int32_t screenWidth) {
  const int32_t m = std::clamp(mode, 0, 4);
  const int32_t w = GreenReaderWidth(screenWidth);
  const int32_t dLeft = kGreenDefaultRight[m] - w, dRight = kGreenDefaultRight[m];
  const int32_t aLeft = kGreenAlternativeLeft[m], aRight = aLeft + w;
  const int32_t left = avoid[0], right = avoid[2];
  bool move = sx > dLeft;
  if (right > dLeft && left < dRight) move = true;
  // These tests override the earlier ones, so their order matters. An absent, all-zero box fails
  // left > 0 and blocks nothing.
  if (left > 0 && right > aLeft && left < aRight) move = false;
  if (sx < aRight) move = false;
  return move;
}
