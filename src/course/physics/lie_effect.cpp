/*
 * Works out how the surface and the ball's position in it change a shot. ApplyLieToShot looks up
 * one row and multiplies or shifts the caller's values by it, with random scatter unless that is
 * suppressed. ApplyLieOutcome handles stronger mishits: surface and club group select a set of
 * flags, random bytes thin them out, and the remaining ones bend angle, side spin or heading. Both
 * draw from shared random sources, so the number and order of draws affect later results.
 */
#include "course/physics/lie_effect.h"

#include <cmath>

#include "course/physics/ball_links.h"
#include "course/physics/ball_state.h"
#include "course/physics/surface_physics.h"
#include "course/terrain.h"
#include "gfx/cora/gfx_math.h"
#include "scene/view_angle.h"
#include "sys/util/rand.h"

// LookupLieEffect falls back to index 4, so a row inserted above it changes the default for
// unknown surfaces.
const LieEffect kLieEffects[kLieEffectRows] = {
    {0x60, 0, 1.0f, 1.0f, 0.8f, 1, 6, 0.1f, 1.0f, 1.0f, -2},
    {0x10, 0, 1.0f, 1.0f, 1.0f, 1, 6, 0.2f, 1.0f, 1.0f, 0},
    {0xB0, 0, 1.0f, 1.0f, 1.0f, 1, 4, 0.2f, 1.0f, 1.0f, 0},
    {0x70, 0, 1.0f, 1.0f, 1.0f, 1, 1, 0.2f, 1.0f, 1.0f, 0},
    {0x30, 0, 0.98f, 0.94f, 1.1f, 3, 30, 1.3f, 0.9f, 0.9f, 2},
    {0x30, 1, 0.95f, 0.91f, 1.2f, 3, 40, 1.8f, 0.7f, 0.65f, 4},
    {0x30, 2, 1.0f, 0.9f, 1.1f, 6, 35, 1.0f, 1.0f, 1.0f, 2},
    {0x40, 0, 0.94f, 0.86f, 1.25f, 5, 60, 1.8f, 0.7f, 0.7f, 6},
    {0x40, 4, 0.95f, 0.89f, 1.4f, 5, 50, 1.5f, 0.8f, 0.8f, 4},
    {0x20, 0, 0.96f, 0.65f, 1.3f, 6, 70, 2.0f, 0.8f, 0.85f, 7},
    {0x20, 1, 0.85f, 0.6f, 1.5f, 7, 0, 2.5f, 0.7f, 0.7f, 9},
    {0x80, 0, 0.96f, 0.65f, 1.3f, 5, 55, 2.0f, 0.82f, 0.87f, 7},
    {0x80, 1, 0.85f, 0.6f, 1.5f, 6, 0, 2.5f, 0.7f, 0.7f, 8},
    {0x80, 4, 0.99f, 0.7f, 1.3f, 4, 30, 1.0f, 0.87f, 0.9f, 4},
    {0xA0, 0, 0.9f, 0.9f, 1.5f, 2, 40, 1.0f, 0.0f, 0.8f, 5},
};

const uint16_t kLieOutcomeTable[3][6] = {
    {0x3C0, 0x0E1, 0x0E1, 0x0E1, 0x0E1, 0x360},
    {0x3C0, 0x0E1, 0x0E1, 0x0E1, 0x001, 0x360},
    {0x321, 0x0A1, 0x0A1, 0x0E1, 0x021, 0x360},
};

const LieEffect &LookupLieEffect(uint8_t code, uint8_t variant) {
  const LieEffect *taken = nullptr;
  for (const LieEffect &row : kLieEffects) {
    if (row.code != code) continue;
    // An exact match replaces a variant-0 row found earlier, while a variant-0 row fills in only
    // when nothing is taken, so row order within a code does not matter. Code 0x40 with variant 2
    // has no row and gets 0x40 variant 0.
    if (row.variant == variant) taken = &row;
    else if (row.variant == 0 && taken == nullptr) taken = &row;
  }
  return taken ? *taken : kLieEffects[4];
}

bool HasLieEffectRow(uint8_t code, uint8_t variant) {
  for (const LieEffect &row : kLieEffects)
    if (row.code == code && row.variant == variant) return true;
  return false;
}

float LieEffectForClub(const LieEffect &row, int club) {
  if (row.powerDriver == row.powerWedge) return row.powerDriver;
  // Blends linearly from powerDriver at club 0 to powerWedge at club 19. Code 0x20, variant 0,
  // club 10 gives 9 / 19 * 0.31 + 0.65, about 0.797.
  return static_cast<float>(19 - club) / 19.0f * (row.powerDriver - row.powerWedge) + row.powerWedge;
}

void ApplyLieToShot(uint8_t code, uint8_t variant, int club, float /*power*/, float *powerFactorTarget,
                    float *scatterTarget, float *spareOut, float *direction, float *backSpin,
                    float *sideSpin, int *difficulty) {
  const LieEffect &row = LookupLieEffect(code, variant);
  const bool roughSetting =
      (code == kSurfRough || code == kSurfHeavyRough) && GameLink().GetConditions().rough == 1;
  const bool scatter = !ScatterSuppressed();
  if (powerFactorTarget) {
    if (roughSetting) *powerFactorTarget *= 0.95f;
    *powerFactorTarget *= LieEffectForClub(row, club);
  }
  if (scatter && scatterTarget && row.powerScatter != 0) {
    const int32_t m = row.powerScatter * 50;
    // Two draws make small deviations likelier than large ones. A powerScatter of 6 gives m = 300,
    // so r runs from -300 to 298 and the factor from 0.97 to about 1.03.
    int32_t r = (Rand31() % m) + (Rand31() % m) - m;
    if (code == kSurfRough && (variant & 2)) r += Rand31() % m;
    if (roughSetting) r = static_cast<int32_t>(static_cast<float>(r) * 1.5f);
    *scatterTarget *= 1.0f + static_cast<float>(r) * 0.0001f;
  }
  if (spareOut) *spareOut = row.spareFactor;
  if (scatter && direction && row.directionScatter != 0.0f) {
    // Half the spread in hundredths of a degree: 2.0 gives m = 100, so the heading moves by about
    // one degree either way.
    const int32_t m = static_cast<int32_t>(row.directionScatter * 100.0f) / 2;
    if (m > 0) {
      const int32_t r = (Rand31() % m) + (Rand31() % m) - m;
      float d = static_cast<float>(r) * 6.2831855f / 36000.0f;
      if (roughSetting) d *= 1.5f;
      *direction += d;
    }
  }
  if (club != 20) {
    if (backSpin) {
      *backSpin *= row.backSpinFactor;
      if (roughSetting) *backSpin *= 0.7f;
    }
    if (sideSpin) *sideSpin *= row.sideSpinFactor;
  }
  if (difficulty) *difficulty += row.difficulty + (roughSetting ? 1 : 0);
}

// The order of tests decides: variant bit 1 wins over the surface, and sand or bunker over a sunk
// ball. The result is a column of kLieOutcomeTable, or -1 for no outcome.
int LieOutcomeRow(uint8_t code, uint8_t /*slopeClass*/, uint8_t variant) {
  const bool sunk = (variant & (2 | 4)) != 0;
  if (variant & 1) return 4;
  if (gSurfacePhysics[code >> 4].elasticity >= 0.5f) return 5;
  if (code == kSurfSand || code == kSurfBunker) return 3;
  if (code == kSurfHeavyRough) return sunk ? 0 : 2;
  if (code == kSurfRough) return sunk ? 0 : (GameLink().GetConditions().rough == 1 ? 2 : 1);
  return sunk ? 0 : -1;
}

int ClubOutcomeGroup(int club) {
  if (club >= 13) return 2;
  switch (club) {
    case 4: case 5: case 7: case 8: case 10: case 12: return 1;
    default: return 0;
  }
}

// At most one bit of each pair survives, and possibly none. With 0x01 and 0x20 both set and even
// draws, 0x01 stays half the time, 0x20 a quarter, and neither a quarter. The later test of a pair
// draws only if its bit is still set, so the number of draws varies.
uint16_t RollOutcomeFlags(uint16_t flags) {
  if (flags & 0x01) {
    if (RandomByte() & 1) flags &= ~0x20;
    else flags &= ~0x01;
  }
  if (flags & 0x20) {
    if (RandomByte() < 128) flags &= ~0x01;
    else flags &= ~0x20;
  }
  if (flags & 0x40) {
    if (RandomByte() > 127) flags &= ~0x80;
    else flags &= ~0x40;
  }
  if (flags & 0x80) {
    if (RandomByte() & 4) flags &= ~0x80;
    else flags &= ~0x40;
  }
  if (flags & 0x100) {
    if (RandomByte() & 32) flags &= ~0x200;
    else flags &= ~0x100;
  }
  if (flags & 0x200) {
    if (RandomByte() & 64) flags &= ~0x100;
    else flags &= ~0x200;
  }
  return flags;
}

void ApplyLieOutcome(BallState &ball, int club, float mishitAmount, float *angle, float *sideSpin,
                     Vec3 *direction) {
  constexpr float kDeg = 3.1415927f / 180.0f;
  const int row = LieOutcomeRow(static_cast<uint8_t>(ball.surfaceType << 4), ball.prevSlopeClass, ball.lieVariant);
  const float amount = std::fabs(mishitAmount);
  if (row < 0 || !(amount > 0.6f)) return;
  // Strength grows from 0 just above 0.6 to 1 at 1.6, whatever the sign of the mishit.
  const float k = std::fmin(amount - 0.6f, 1.0f);
  const uint16_t flags = RollOutcomeFlags(kLieOutcomeTable[ClubOutcomeGroup(club)][row]);
  if (flags & (kLieOutHigher | kLieOutLower)) {
    // The byte is drawn even when angle is null, so the random sequence does not depend on it. An
    // amount of 1.1 and a byte of 128 give 5 degrees up, or half of that down; changes of one
    // degree or less are dropped and leave mishit untouched.
    const float a = static_cast<float>(RandomByte()) * k / 256.0f * 20.0f * kDeg;
    if (angle) {
      if (flags & kLieOutHigher) {
        if (a > kDeg) {
          *angle = std::fmin(*angle + a, 90.0f * kDeg);
          ball.mishit = 1;
        }
      } else if (a / 2.0f > kDeg) {
        *angle = std::fmax(*angle - a / 2.0f, kDeg);
        ball.mishit = -1;
      }
    }
  }
  if (flags & (kLieOutSideDown | kLieOutSideUp)) {
    const float d = static_cast<float>(RandomByte()) * k * 0.8f / 256.0f * 50.0f;
    if (sideSpin) {
      if (flags & kLieOutSideUp) *sideSpin = std::fmin(*sideSpin + d, 50.0f);
      else *sideSpin = std::fmax(*sideSpin - d, -50.0f);
    }
  }
  if (flags & (kLieOutHeadingUp | kLieOutHeadingDown)) {
    const float a = static_cast<float>(RandomByte()) * k / 256.0f * 20.0f * kDeg;
    if (direction) {
      float h = 0.0f;
      if (direction->x != 0.0f || direction->y != 0.0f)
        h = static_cast<float>(AngleFromDelta(direction->y, direction->x)) * 9.5873802e-05f;
      h += (flags & kLieOutHeadingUp) ? a : -a;
      while (h < 0.0f) h += 6.2831855f;
      while (h >= 6.2831855f) h -= 6.2831855f;
      int32_t s, c;
      // The factor converts radians to 65536 steps per turn. The horizontal part comes back with
      // length 1, so its former length is lost, while z stays.
      MATH_sincos(static_cast<int32_t>(h * 10430.378f), &s, &c);
      direction->x = static_cast<float>(c) / 65536.0f;
      direction->y = static_cast<float>(s) / 65536.0f;
    }
  }
}
