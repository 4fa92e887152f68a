/*
 * Picks target detail values from the frame statistics and the terrain detail setting, then jumps
 * or creeps towards them and publishes the two levels as whole numbers. The unrounded values
 * persist between calls, so small steps add up.
 */
#include "scene/frame_detail.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "scene/cameras/camera_kinds.h"
#include "scene/view.h"

float &gFrameTimeValue = gCameraFrameStats.ringSum;
int32_t &gFrameTuningCounter = gCameraFrameStats.headingChange;
uint8_t &gFrameTuningMode = gCameraFrameStats.state;
float gDetailBlend = 1.0f, gDetailA = 1.0f, gDetailB = 1.0f;
int32_t gPublishedDetailA = 1, gPublishedDetailB = 1;

namespace {
float Towards(float value, float target, float step) {
  return value < target ? std::min(value + step, target) : std::max(value - step, target);
}
}  // namespace

int32_t TuneDetailForFrameTime(int32_t force) {
  const int32_t counter = std::abs(gFrameTuningCounter);
  // At rest, with a heading change below 51, the published levels hold.
  if (gFrameTuningMode == 0 && !force && counter < 51) return gPublishedDetailB;
  const float v = std::clamp(gFrameTimeValue / 30.0f, 1.0f, 100.0f);
  const int32_t t = gTerrainDetail;
  float blend, a, b;
  if (force || (counter < 51 && v >= 35)) {
    a = b = 1.0f;
    blend = (v >= 100 && !force) ? 1.5f : 1.0f;
  } else if (counter < 51 && v >= 25) {
    blend = 0.8f;
    a = static_cast<float>(3 - t / 2);
    // With terrain detail 2 this branch gives a = 2 and b = 4; the last branch gives 3 and 6.
    b = static_cast<float>(6 - t);
  } else {
    blend = 0.5f;
    a = static_cast<float>(5 - t);
    b = static_cast<float>((5 - t) * 2);
  }
  if (force || gFrameTuningMode == 2) {
    gDetailBlend = blend;
    gDetailA = std::round(a);
    gDetailB = std::round(b);
  } else {
    gDetailBlend = Towards(gDetailBlend, blend, 0.005f);
    // Going from 1 to 3 takes seven calls; the published level already turns 2 on the second, at
    // 1.6.
    gDetailA = Towards(gDetailA, a, 0.3f);
    gDetailB = Towards(gDetailB, b, 0.3f);
  }
  gPublishedDetailA = static_cast<int32_t>(std::lround(gDetailA));
  gPublishedDetailB = static_cast<int32_t>(std::lround(gDetailB));
  return gPublishedDetailB;
}

void ClearRenderCounters() {
  gFrameTuningCounter = 0;
  gFrameTuningMode = 0;
}
