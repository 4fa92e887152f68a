// Stroke play and practice: the two plain modes over the base game.
//
// Stroke play (mode 0) plays every hole of every round to the end and
// scores strokes; its hole test and network switch serve the tournament-like
// modes too. Practice (mode 1) plays the holes of a mask over and over,
// keeps no statistics and ends when the player declines to go round again.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "game/flow/current_game.h"

class StrokeGame : public GameModeBase {
 public:
  StrokeGame();

  void OnHoleEnd() override;
  void OnRoundEnd() override;
  bool GetNextHole(uint16_t *round, uint16_t *hole) override;
  // Over when every player in use and in play has holed out; the leader is
  // the fewest strokes, ties going to the later seat that has holed. A
  // player out of play never holds the hole open. halved is always 0.
  bool IsHoleComplete(uint16_t *leader, uint32_t *halved, uint32_t apply) override;
  void SetNetworkGame(uint32_t value) override;
};

class PracticeGame : public GameModeBase {
 public:
  PracticeGame();

  bool GetNextHole(uint16_t *round, uint16_t *hole) override;
  void FinishRound() override;
  uint16_t SaveGame(JW_FileHandle file) override;
  uint16_t LoadGame(JW_FileHandle file) override;

  // Bit n: hole n (0-17) is practised.
  uint32_t practiceHoleMask = 1;
};

// The screen pages before a dialog over the game: the view prepared, the
// current page kept as the background and the whole screen marked dirty.
void RefreshPagesForDialog(GameModeBase &game);

// A practice or range golfer for seat 0 when none is in use: a fresh
// built-in golfer with every club, chosen among those not yet in the group.
// Nothing is made when the roster has no free golfer.
void MakeDefaultPracticeGolfer(GameModeBase &game);
