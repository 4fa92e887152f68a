// Match play for two pairs: seats 0 and 1 against seats 2 and 3.
//
// FourBallGame (mode 10): every golfer plays his own ball and the better
// ball of each pair counts. holesWon is kept per seat (the seat whose ball
// won the hole) and holesUp per seat with the pair's totals, so the score
// text of any seat shows its pair's standing.
//
// FoursomesGame (mode 9): the partners play one ball by alternate shots.
// After every shot the ball and the hole's score pass to the partner
// (HandOverBall), and the shooter arrays carry who plays next from shot to
// shot and from hole to hole; they are kept in saved games but not in
// checkpoints.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "game/modes/match_play.h"
#include "scene/anims/ball_anim.h"

inline constexpr uint32_t kShooterSaveBytes = 32;

class FourBallGame : public MatchPlayGame {
 public:
  FourBallGame();

  void OnRoundEnd() override;
  bool GetNextHole(uint16_t *round, uint16_t *hole) override;
  bool IsHoleComplete(uint16_t *winner, uint32_t *halved, uint32_t apply) override;
  bool ChooseNextPlayer(uint16_t *out) override;
  void UpdateMatchStatus() override;

  // ---- the operations the pairs add, slot 94 on ----
  virtual int32_t GetPartner(uint16_t seat);                // 94: -1 outside 0-3
  virtual uint32_t IsPartnerOf(uint16_t a, uint16_t b);     // 95
  virtual uint32_t HasActivePartner(uint16_t seat);         // 96: in use, not out of play, not gone
};

class FoursomesGame : public FourBallGame {
 public:
  FoursomesGame();

  void AdvanceTurn() override;
  bool ChooseNextPlayer(uint16_t *out) override;
  void ResetRound() override;
  uint32_t GetSaveDataSize() override { return kBaseSaveDataSize + kMatchSaveBytes + kShooterSaveBytes; }
  uint16_t SaveGame(JW_FileHandle file) override;
  uint16_t LoadGame(JW_FileHandle file) override;

  // ---- slot 97 on ----
  // The seat that plays the pair's ball when the flow chose `seat`.
  virtual uint16_t ResolveShooter(uint16_t seat, uint32_t fromLie);  // 97
  // After the seat's shot: the partner takes the ball and the score.
  virtual void HandOverBall(uint16_t seat);                          // 98
  // Around a look-ahead of the hole decision: the partner holds the seat's
  // ball and score, then gets his own back.
  virtual void LendBallToPartner(uint16_t seat);                     // 99
  virtual void RestorePartnerBall(uint16_t seat);                    // 100

  // ---- fields, in this order ----
  int32_t lastShooter[4];
  int32_t lastShooterFromLie[4];
  BallAnim partnerBallBackup;
  uint32_t partnerStrokesBackup = 0;
  uint32_t partnerPuttsBackup = 0;

  // Both shooter arrays back to -1 (no shot yet).
  void ClearShooters();
  // The shooter arrays after the match data, read or written by stream
  // mode; a read refuses a shooter that is no seat and then changes nothing.
  uint16_t StreamShooters(int op, void *target);
  // The saved game's mode data: the match, then the shooters (checkpoints
  // keep the match's form).
  uint16_t StreamModeData(int op, void *target);
};

// The stroke and putt words of a seat on the current hole.
void GetSeatHoleScore(GameModeBase &game, int seat, uint32_t *strokes, uint32_t *putts);
void SetSeatHoleScore(GameModeBase &game, int seat, uint32_t strokes, uint32_t putts);

// The network game's rule when a four-ball or foursomes player leaves (the
// game answering mode 9 or 10; nothing otherwise): every hole his ball won
// goes to his partner, when he has one still playing.
void PassHolesToPartner(GameModeBase &game, int seat);

// Who takes a turn the flow has chosen for a seat: the seat itself, or,
// while a pair plays one ball, the pair's shooter (fromLie: the ball was
// placed at a lie).
uint16_t TurnShooterFor(GameModeBase &game, uint16_t seat, uint32_t fromLie);
