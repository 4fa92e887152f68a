// Small operations the computer golfer's turn and its searches share
// (computer_golfer.cpp defines them). Not for use outside the planner.
#pragma once

#include <cstdint>

#include "course/vec3.h"

class GolferRecord;

namespace plan_util {

inline constexpr float kTwoPi = 6.2831855f;
inline constexpr float kPi = 3.1415927f;
inline constexpr float kHalfPi = 1.5707964f;
inline constexpr float kRadToHeading = 10430.378f;
inline constexpr float kHeadingToRad = kTwoPi / 65536.0f;

// The current player's golfer record, or null.
GolferRecord *CurrentRecord();
float Distance3(const Vec3 &a, const Vec3 &b);
bool IsZero(const Vec3 &v);
bool SandLie(uint8_t lie);

// The club's side-spin limits and top/back spin range for the current golfer.
struct SpinLimits {
  float sideLow, sideHigh, backLow, topHigh;
};
SpinLimits ClubSpinLimits(int club, int shotType);

// The power below which a plan of the kind counts as too soft.
float SoftPower(int32_t kind);

}  // namespace plan_util
