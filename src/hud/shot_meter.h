// The in-game interface's side of a shot: the swing meter's shot values, its
// power setting and the shot bar's club text. The interface fills the
// values while the player swings; the ball's launch reads them and moves the
// meter in previews. Header only, so the ball code can use
// it without linking the interface.
#pragma once

#include <algorithm>
#include <cstdint>

#include "course/vec3.h"
#include "course/wind.h"
#include "gfx/cora/gfx_math.h"

class PowerMeter {
 public:
  // The shot values of the last swing.
  float swingPower = 0.0f;       // power fraction the swing reached
  float swingSide = 0.0f;        // side value of the swing
  float targetPower = 1.0f;      // the meter's target power
  float sideSpinSetting = 0.0f;  // -50..50
  float backSpinSetting = 0.0f;  // -50..50
  float powerFactor = 1.0f;      // 1 unless a mishit changed it
  float angleFactor = 1.0f;      // 1 unless a mishit changed it
  // Whether a meter is on screen (previews move it).
  bool shown = false;

  // Top of the meter: 1.05, 1.09 for roster golfer 15 (the long hitter).
  static float MaxPower(int rosterIndex) { return rosterIndex == 15 ? 1.09f : 1.05f; }
  // Sets the target power, held to 0 .. the top of the meter.
  void SetPower(float p, int /*redraw*/, int rosterIndex = 0) {
    if (!(p > 0.0f)) p = 0.0f;
    targetPower = std::min(p, MaxPower(rosterIndex));
  }
};

inline PowerMeter gPowerMeter;

class ShotBar {
 public:
  // The club name and distance shown on the bar follow the club in hand; the
  // interface redraws it on the next frame. Counts the refreshes asked for.
  static void UpdateClubText() { ++clubTextRefreshes; }
  static inline uint32_t clubTextRefreshes = 0;
};
