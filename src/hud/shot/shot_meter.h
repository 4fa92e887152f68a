// The in-game interface's side of a shot: the swing meter's shot values, its
// power setting and the shot bar's club text. The shot set-up writes the
// wanted power and spins into the meter, the swing fixes its two marks, and
// the shot computation (ComputeShot) turns the marks into the launch values
// the ball's launch reads back from here. The value operations are inline,
// so the ball code can use them without linking the interface.
//
// Meter positions count 1/32768 of full power: 32768 is full power, the
// over-swing zone runs on to 40960, the accuracy zone down to -6553; a
// stored mark is a whole multiple of 182 (one step of the dial).
#pragma once

#include <algorithm>
#include <cstdint>

#include "course/physics/wind.h"
#include "course/vec3.h"
#include "gfx/cora/gfx_math.h"

struct BallState;
class GolferRecord;

inline constexpr int32_t kMeterFull = 32768;
inline constexpr int32_t kMeterOverSwing = 8192;  // positions past full power
inline constexpr int32_t kMeterStep = 182;
inline constexpr int32_t kMeterAccuracyFloor = -6553;
inline constexpr int32_t kMeterMarkUnset = 49152;

class PowerMeter {
 public:
  // ---- the shot values ----
  // Computed by ComputeShot (the launch reads them): the resulting power
  // ratio, its side spin, and the mishit factors on launch power and angle.
  float swingPower = 0.0f;
  float swingSide = 0.0f;
  float powerFactor = 1.0f;
  float angleFactor = 1.0f;
  float accuracyError = 0.0f;  // 0 none, 1 the largest deviation that counts
  uint32_t mishit = 0;         // the computed shot is a mishit
  // Wanted by the shot set-up: power ratio (0 .. 1 + margin, a whole
  // meter step), side spin and top/back spin within the club's limits.
  float targetPower = 1.0f;
  float sideSpinSetting = 0.0f;
  float backSpinSetting = 0.0f;
  int32_t targetPosition = 0;
  int32_t fullPosition = kMeterFull;
  // The swing's marks and state (0 idle .. 5 accuracy set).
  int32_t swingState = 0;
  int32_t powerMark = kMeterMarkUnset;
  int32_t deviation = kMeterMarkUnset;  // < 0 late, >= 0 early
  // Whether the HUD has a swing meter (from its making to its end): the
  // launch's previews then move its wanted power to the aim.
  bool shown = false;

  // The over-swing margin: 0.05, 0.09 for roster golfer 15 (the long
  // hitter), whose meter reaches further.
  static float Margin(int rosterIndex) { return rosterIndex == 15 ? 0.09f : 0.05f; }
  static float MaxPower(int rosterIndex) { return 1.0f + Margin(rosterIndex); }

  // targetPower as a meter position, a whole step toward zero.
  int32_t PowerToPosition(int rosterIndex = 0) const {
    float p;
    if (targetPower <= 1.0f)
      p = static_cast<float>(fullPosition) * targetPower;
    else
      p = static_cast<float>(fullPosition) +
          (targetPower - 1.0f) / Margin(rosterIndex) * static_cast<float>(kMeterOverSwing);
    const int32_t whole = static_cast<int32_t>(p);
    return whole / kMeterStep * kMeterStep;
  }
  // A meter position as a power ratio, never above 1 + margin.
  float PositionToPower(int32_t position, int rosterIndex = 0) const {
    if (position <= fullPosition) return static_cast<float>(position) / static_cast<float>(fullPosition);
    const float p = 1.0f + static_cast<float>(position - fullPosition) / static_cast<float>(kMeterOverSwing) *
                               Margin(rosterIndex);
    return std::min(p, MaxPower(rosterIndex));
  }
  // Sets the wanted power, held to 0 .. 1 + margin and stored as the power
  // of its meter step. Ignored while a swing runs.
  void SetPower(float p, int /*redraw*/, int rosterIndex = 0) {
    if (swingState >= 1) return;
    if (!(p >= 0.0f)) p = 0.0f;
    targetPower = std::min(p, MaxPower(rosterIndex));
    fullPosition = kMeterFull;
    targetPosition = PowerToPosition(rosterIndex);
    targetPower = PositionToPower(targetPosition, rosterIndex);
  }
  // Side spin held to [low, high], the club's limits. Ignored while a
  // swing runs.
  void SetSideSpin(float value, float low, float high) {
    if (swingState >= 1) return;
    sideSpinSetting = std::max(low, std::min(value, high));
  }
  // Top/back spin held to [low, high] (the low bound wins when they cross).
  // True when the stored value changed. Works during a swing too.
  bool SetTopBackSpin(float value, float low, float high) {
    const float v = std::max(low, std::min(value, high));
    if (v == backSpinSetting) return false;
    backSpinSetting = v;
    return true;
  }
  // The power mark on the wanted power with no deviation, as the computer
  // golfer strikes without swinging. Returns the mark.
  int32_t SnapPowerPosition(int rosterIndex = 0) {
    powerMark = PowerToPosition(rosterIndex);
    deviation = 0;
    return powerMark;
  }
  void ResetShotValues() {
    fullPosition = kMeterFull;
    targetPower = 1.0f;
    sideSpinSetting = 0.0f;
    backSpinSetting = 0.0f;
    accuracyError = 0.0f;
    powerFactor = 1.0f;
    angleFactor = 1.0f;
  }

  // Turns the marks of a finished swing (or the computer golfer's snapped
  // ones) into the launch: power, hook or slice, mishit, direction error,
  // and the wind unless putting. Leaves the marks, targetPower and
  // backSpinSetting as they are. (shot_compute.cpp, in the interface.)
  void ComputeShot(BallState &ball, const GolferRecord &record);
};

inline PowerMeter gPowerMeter;
// The set-up shot's difficulty, 1-15 (4 until first set): the default aim
// and the computer golfer set it; the dial and the shot computation read it.
inline int32_t gShotDifficulty = 4;

// The shot bar's club text: the ball code calls ShotBar::UpdateClubText,
// which forwards to the bar when one is built.
#include "hud/setup/shot_bar.h"
