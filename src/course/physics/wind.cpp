/*
 * Produces the wind speed from two independently wandering values, a base and a gust that may be
 * negative, added and clamped on request. A gusting value draws a random target, ramps to it
 * linearly by the frame tick and draws again once its change time has passed. SetupWindForRound
 * has to create both before the sum can differ from 0.
 */
#include "course/physics/wind.h"

#include <algorithm>

#include "course/physics/ball_links.h"
#include "sys/appstate.h"
#include "sys/frame_due.h"
#include "sys/util/rand.h"

int32_t gWindSpeed = 0;
GustingValue *gWindBase = nullptr;
GustingValue *gWindGust = nullptr;
void (*gSetAmbientMixHook)(int32_t) = nullptr;

void SetAmbientMix(int32_t windSetting) {
  if (gSetAmbientMixHook) gSetAmbientMixHook(windSetting);
}

// A current value outside the new limits moves to their middle: 0 becomes 6 for the range 4 to 8.
void GustingValue::SetRange(int32_t min, int32_t max) {
  minimum = min;
  maximum = max;
  if (max == min) current = min;
  else if (current < min || current > max) current = (max - min) / 2 + min;
  // The ramp rebuilds current from start and target on every update: hold
  // them at the value until the first retarget, or a freshly set gusting
  // wind would read 0 for its first seconds.
  if (start < min || start > max || target < min || target > max) start = target = current;
}

void GustingValue::SetHoldTime(int32_t ms) {
  holdTime = ms;
  if (ms != -1) ScheduleNext();
}

void GustingValue::ScheduleNext() {
  // A hold of 0 (or less) retargets on the next update.
  const int32_t a = holdTime > 0 ? Rand31() % holdTime : 0;
  // Adding two draws makes delays near the hold time likelier than very short or long ones; a hold
  // of 3000 gives at most 5998 ms.
  const int32_t b = holdTime > 0 ? Rand31() % holdTime : 0;
  nextChange = gFrameTick + static_cast<uint32_t>(a) + static_cast<uint32_t>(b);
}

void GustingValue::Retarget() {
  start = current;
  const int32_t span = maximum - minimum;
  // The maximum itself is never drawn: 4 to 8 gives 7 at most.
  target = span > 0 ? minimum + Rand31() % span : minimum;
  if (rampTime < 1) current = target;
  rampStart = gFrameTick;
  if (holdTime != -1) ScheduleNext();
}

bool GustingValue::Update() {
  if (holdTime == -1 || rampTime == -1) return false;
  bool changed = false;
  // The signed difference keeps the comparison right when the 32-bit tick wraps round.
  if (static_cast<int32_t>(gFrameTick - nextChange) >= 0) {
    Retarget();
    changed = true;
  }
  if (rampTime >= 1) {
    const int64_t elapsed = std::min<int64_t>(rampTime, static_cast<int64_t>(gFrameTick - rampStart));
    // The product is taken in 64 bits so it cannot overflow. From 4 to 7, at 550 of 1100 ms, 1650
    // / 1100 truncates to 1 and gives 5.
    current = start + static_cast<int32_t>(static_cast<int64_t>(target - start) * elapsed / rampTime);
    if (elapsed < rampTime) FrameDueSoon();  // the wind shown moves on
  }
  FrameDueAt(nextChange);
  return changed;
}

int32_t CurrentWindValue() {
  int32_t v = 0;
  if (gWindBase) {
    gWindBase->Update();
    v += gWindBase->current;
  }
  if (gWindGust) {
    gWindGust->Update();
    v += gWindGust->current;
  }
  return std::clamp(v, 0, 30);
}

namespace {
// A ramp below 0 leaves the ramp time as it is (a steady value never ramps).
void Configure(GustingValue &g, int32_t min, int32_t max, int32_t ramp, int32_t hold) {
  g.SetRange(min, max);
  if (ramp >= 0) g.SetRampTime(ramp);
  g.SetHoldTime(hold);
}
}  // namespace

void SetupWindForRound() {
  if (!gWindBase) gWindBase = new GustingValue();
  if (!gWindGust) gWindGust = new GustingValue();
  BallGameLink &game = GameLink();
  const int32_t setting = game.WindSetting();
  const bool gusty = game.WindGusty();
  if (setting == 1) {
    if (gusty) {
      Configure(*gWindBase, 4, 8, 1100, 3000);
      Configure(*gWindGust, -1, 2, 2000, 5000);
    } else {
      // Equal limits pin both values, 4 and -1 for a steady 3, and the hold of -1 makes Update
      // return at once.
      Configure(*gWindBase, 4, 4, -1, -1);
      Configure(*gWindGust, -1, -1, -1, -1);
    }
  } else if (setting == 2) {
    if (gusty) {
      Configure(*gWindBase, 10, 15, 800, 1700);
      Configure(*gWindGust, -3, 2, 2000, 5000);
    } else {
      Configure(*gWindBase, 10, 10, -1, -1);
      Configure(*gWindGust, -3, -3, -1, -1);
    }
  } else {
    Configure(*gWindBase, 0, 0, -1, -1);
    Configure(*gWindGust, 0, 0, -1, -1);
    gWindSpeed = 0;
  }
  SetAmbientMix(setting);
}

void FreeWind() {
  delete gWindBase;
  delete gWindGust;
  // Nulled so that CurrentWindValue reads 0 and the next set-up allocates again.
  gWindBase = gWindGust = nullptr;
}
