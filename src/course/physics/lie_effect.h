// How the lie changes a shot: the built-in lie-effect table, its lookup, the
// application of a row to a shot's power, direction and spins, and the lie
// outcomes of a mishit from an awkward lie.
#pragma once

#include <cstdint>

#include "course/vec3.h"

struct BallState;

struct LieEffect {
  uint8_t code;     // surface byte (type << 4)
  uint8_t variant;  // 0 normal, 1 nestled/plugged, 2 sunk down, 4 buried
  float powerDriver;
  float powerWedge;
  float spareFactor;
  int32_t powerScatter;      // half-percent steps
  int32_t bounceScatter;     // bounce and roll scatter on this surface
  float directionScatter;    // degrees
  float backSpinFactor;
  float sideSpinFactor;
  int32_t difficulty;
};

constexpr int kLieEffectRows = 15;
extern const LieEffect kLieEffects[kLieEffectRows];

// Exact (code, variant) row; else the code's variant-0 row; else row 4
// (Rough).
const LieEffect &LookupLieEffect(uint8_t code, uint8_t variant);
// True when the table has a row for exactly (code, variant).
bool HasLieEffectRow(uint8_t code, uint8_t variant);
float LieEffectForClub(const LieEffect &row, int club);

// Every pointer may be null and is then skipped.
void ApplyLieToShot(uint8_t code, uint8_t variant, int club, float power, float *powerFactorTarget,
                    float *scatterTarget, float *spareOut, float *direction, float *backSpin,
                    float *sideSpin, int *difficulty);

// Lie-outcome flag bits.
enum : uint16_t {
  kLieOutHigher = 0x01,
  kLieOutLower = 0x20,
  kLieOutHeadingUp = 0x40,
  kLieOutHeadingDown = 0x80,
  kLieOutSideDown = 0x100,
  kLieOutSideUp = 0x200,
};
extern const uint16_t kLieOutcomeTable[3][6];

int LieOutcomeRow(uint8_t code, uint8_t slopeClass, uint8_t variant);
int ClubOutcomeGroup(int club);
// Keeps one bit of each pair, drawing bytes from the random table's cursor.
uint16_t RollOutcomeFlags(uint16_t flags);
// angle in radians, sideSpin -50..50, direction's horizontal part.
void ApplyLieOutcome(BallState &ball, int club, float mishitAmount, float *angle, float *sideSpin,
                     Vec3 *direction);
