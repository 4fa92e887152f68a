/*
 * Keeps one circle per renderer, centred on the eye, and answers whether a world point lies inside
 * it. Setting, clearing and testing all go through the active circle, so a change of renderer
 * leaves the other's circle as it was.
 */
#include "scene/detail_radius.h"

#include <algorithm>
#include <cmath>

#include "game/flow/current_game.h"
#include "sys/appstate.h"

SceneDetailCircle gSoftwareDetailCircle;
SceneDetailCircle gHardwareDetailCircle;

namespace {

int32_t TruncToInt(float v) {
  // The negated test also catches a value that is not a number, which becomes 0.
  if (!(v > -2.0e9f && v < 2.0e9f)) return v > 0.0f ? 2000000000 : v < 0.0f ? -2000000000 : 0;
  return static_cast<int32_t>(v);
}

float GroundDistanceSquared(const Vec3 &a, const Vec3 &b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

}  // namespace

SceneDetailCircle &ActiveDetailCircle() { return gHardware3DMode ? gHardwareDetailCircle : gSoftwareDetailCircle; }

void SetSceneDetailRadius(const Vec3 &eye, const Vec3 &target) {
  Vec3 pin = eye;
  if (gCurrentGame) gCurrentGame->GetPinPosition(&pin);
  // With the target 100 yards off and the pin 200, this is max(11000, 32000), a radius of about
  // 179 yards.
  const float r2 = std::max(1.1f * GroundDistanceSquared(eye, target), 0.8f * GroundDistanceSquared(eye, pin));
  SceneDetailCircle &c = ActiveDetailCircle();
  c.radiusSquared = TruncToInt(r2);
  c.centreX = TruncToInt(eye.x);
  c.centreY = TruncToInt(eye.y);
}

void ClearSceneDetailRadius() { ActiveDetailCircle().radiusSquared = 0; }

bool InSceneDetailCircle(int32_t worldX, int32_t worldY) {
  const SceneDetailCircle &c = ActiveDetailCircle();
  if (c.radiusSquared <= 0) return false;
  // Squared in 64 bits, since large differences would overflow 32.
  const int64_t dx = int64_t(worldX) - c.centreX, dy = int64_t(worldY) - c.centreY;
  return dx * dx + dy * dy <= c.radiusSquared;
}
