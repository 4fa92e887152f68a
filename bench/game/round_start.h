// What a round played in a benchmark follows beyond its own set-up: the
// random stream (the game draws its pin set as it is made), the camera
// preferences and the cameras' rotation (the shot cameras draw from the same
// stream as the shots, and which cameras run follows both). A benchmark
// that has played before, or a profile load that put the preferences in
// order, would otherwise change the next round's shots.
#pragma once

#include <cstdint>

#include "scene/cameras/camera_kinds.h"
#include "sys/golf_prefs.h"
#include "sys/util/rand.h"

namespace benchround {

// Holds the preferences while it lives and gives them back at its end.
class FirstGameState {
 public:
  FirstGameState() : kept_(gGolfPrefs) {}
  ~FirstGameState() { gGolfPrefs = kept_; }
  FirstGameState(const FirstGameState &) = delete;
  FirstGameState &operator=(const FirstGameState &) = delete;

  // As the first game after a first start: call before the game is made.
  void Start(uint8_t indexA, uint8_t indexB) const {
    gGolfPrefs.SetDefaults();
    gGolfPrefs.SetGameDefaults();
    ResetCameraKindCounters();
    gRandomIndex = indexA;
    gRandomIndexB = indexB;
  }

 private:
  GolfPrefs kept_;
};

}  // namespace benchround
