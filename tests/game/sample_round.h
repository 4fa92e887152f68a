// One round of the sample course HARROW played headless through the
// harness (its sample courses in use, its scripted swings): the current
// game, its group seated, starts on the first hole for one round of 18
// holes and is pumped to its end. The pars are noted as each hole is
// played.
#pragma once

#include <array>
#include <cstdint>

#include "game/flow/current_game.h"
#include "game/records/golfer_stats.h"
#include "support/golf_harness.h"

inline bool PlaySampleRound(GolfHarness &harness, GameModeBase &game, std::array<int32_t, 18> &pars) {
  CourseSelection &cs = game.courseSelection;
  if (!cs.SetCurrentCourse(0, "HARROW")) return false;
  cs.firstHole = cs.currentHole = cs.currentRound = cs.currentPlayer = 0;
  cs.holeCount = 18;
  cs.roundCount = 1;
  harness.onCall = [&](FlowCall call) {
    if (call == FlowCall::kBeginTurn) HolePar(cs.currentHole, pars[cs.currentHole]);
  };
  game.StartGame();
  harness.Pump(1000000);
  harness.onCall = nullptr;
  return true;
}
