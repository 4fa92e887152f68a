// The circle of full object detail round the camera: the shot cameras set it
// when they start so that the objects between the eye and what it films are
// drawn whole; the main view's drawing clears it. Each renderer keeps its own
// circle; the calls act on the active one (software while gHardware3DMode is
// 0, else hardware).
//
// Main thread only.
#pragma once

#include <cstdint>

#include "course/vec3.h"

struct SceneDetailCircle {
  int32_t centreX = 0, centreY = 0;  // the eye, truncated to whole yards
  int32_t radiusSquared = 0;         // 0: no circle
};
extern SceneDetailCircle gSoftwareDetailCircle;
extern SceneDetailCircle gHardwareDetailCircle;

// The active renderer's circle.
SceneDetailCircle &ActiveDetailCircle();
// Squared radius = max(1.1 |eye - target|^2, 0.8 |eye - pin|^2) over x and y,
// truncated; centred on the eye.
void SetSceneDetailRadius(const Vec3 &eye, const Vec3 &target);
void ClearSceneDetailRadius();
// Whether a world point (whole yards) lies within the active circle
// (distance squared at most the radius squared); never without a circle.
bool InSceneDetailCircle(int32_t worldX, int32_t worldY);
