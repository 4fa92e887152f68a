// The game's answers to the course loader, over a base link that answers the
// rest (the scene's preparation steps): the program lays them over the
// scene's link, tests over the plain stand-in.
#pragma once

#include <cstdint>

#include "course/course_load.h"
#include "game/flow/current_game.h"

template <class Base>
class GameCourseLinkOver : public Base {
 public:
  int32_t GetGameSeed() override { return gCurrentGame ? static_cast<int32_t>(gCurrentGame->GetGameSeed()) : 0; }
  int32_t IsDrivingRange() override { return gCurrentGame ? static_cast<int32_t>(gCurrentGame->IsDrivingRange()) : 0; }
  int32_t IsRangeGame0() override { return gCurrentGame ? static_cast<int32_t>(gCurrentGame->IsRangeGame0()) : 0; }
  int32_t IsRangeGame1() override { return gCurrentGame ? static_cast<int32_t>(gCurrentGame->IsRangeGame1()) : 0; }
  int32_t IsRangeGame2() override { return gCurrentGame ? static_cast<int32_t>(gCurrentGame->IsRangeGame2()) : 0; }
  int32_t GetGameMode() override { return gCurrentGame ? gCurrentGame->GetGameMode(0) : 0; }
  int16_t GetPinIndex() override { return gCurrentGame ? static_cast<int16_t>(gCurrentGame->courseSelection.pinSet) : 0; }
  void SetPinIndex(int16_t pin) override {
    if (gCurrentGame && pin >= 0 && pin < 4) gCurrentGame->courseSelection.pinSet = static_cast<uint16_t>(pin);
  }
  bool AllowsCancel() override { return gCurrentGame && gCurrentGame->mayCancel; }
  void OnDiscPromptCancelled() override {
    if (!gCurrentGame) return;
    gCurrentGame->quitFlag = 1;
    gCurrentGame->turnInProgress = 0;
  }
  bool IsNetworkGame() override { return gCurrentGame && gCurrentGame->IsNetworkGame(); }
};
