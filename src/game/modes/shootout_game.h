// Shoot-out (mode 4): four golfers, and on every hole the worst score is
// eliminated until one is left. A tie for the worst is settled by a
// chip-off: the tied golfers' balls are dropped at one spot near the green,
// each plays one shot, and the ball farthest from the pin (by its rounded,
// displayed distance) goes out; a ball in a hazard goes out at once; a
// chip-off that ties again is played again among the tied. The group as it
// was before the chip-off is kept in chipOffGroup. In a network game the
// leading machine finds the drop spot and players who leave are
// eliminated.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "course/vec3.h"
#include "game/flow/current_game.h"

class PlayerGroup;
class GolfPlayer;

// The player flag of a golfer safe while the others play a chip-off (set
// together with out of play).
inline constexpr uint32_t kGolferSafeInChipOff = 0x200;
// The leader value that says a chip-off has been called.
inline constexpr uint16_t kChipOffCalled = 12;
inline constexpr uint32_t kShootoutSaveBytes = 6;

enum ShootoutMessageId : uint32_t {
  kGolfShootoutChipOff = 0x725,
  kGolfShootoutSpot = 0x726,
  kGolfShootoutSendSpot = 0x727,
  kGolfShootoutChipOffTurn = 0x728,
};

// A distance as the game shows it: whole inches below a yard, whole feet
// below ten yards, else whole yards (at least one unit), 0.0667 yard taken
// off first.
float RoundDistanceForDisplay(float yards);

class ShootoutGame : public GameModeBase {
 public:
  ShootoutGame();
  ~ShootoutGame() override;

  void OnHoleEnd() override;
  void ResumeAfterStandings() override;
  void HandleGolfMessage(uint32_t id, intptr_t value) override;
  void AdvanceTurn() override;
  // "Elim" for a golfer out of play and not merely safe, else nothing.
  void FormatScore(uint16_t *playerIndex, char *out, size_t outSize) override;
  bool GetNextHole(uint16_t *round, uint16_t *hole) override;
  bool IsHoleComplete(uint16_t *leader, uint32_t *flag, uint32_t apply) override;
  uint16_t RecordShotStatistics() override;
  bool ChooseNextPlayer(uint16_t *out) override;
  void IsHoleUnstarted(uint32_t *out) override;
  void PrepareGame() override;
  void AddRosterPlayer() override;
  void SetupForPlayerCount(uint32_t n) override;
  uint32_t GetModeStatus() override { return chipOffState; }
  void ResetRound() override;
  uint32_t GetSaveDataSize() override { return kBaseSaveDataSize + kShootoutSaveBytes; }
  uint16_t SaveGame(JW_FileHandle file) override;
  uint16_t LoadGame(JW_FileHandle file) override;
  bool IsGameHost() override;

  // For the announcer: 1 when, with two players left, holing the current
  // player's next stroke would decide the hole.
  int IsGameDecidingShot();
  // A random player in play, in seat order; false (nobody picked) while a
  // golfer with flag 0x20 is in play.
  bool PickRandomPlayer(uint16_t *seat);
  // The farthest balls of a chip-off flagged; true when every player in
  // play is at the same rounded distance.
  bool FindChipOffLoser(uint32_t (&flags)[4]);
  void FindChipOffSpot(Vec3 *point);
  void PlaceChipOffBalls(const Vec3 &point);

  // ---- fields, in this order ----
  uint32_t chipOffState = 0;
  PlayerGroup *chipOffGroup = nullptr;  // owned
  uint16_t chipOffShotsLeft = 0;
  uint16_t hostPlayerId = 1;
  GolfPlayer *lastEliminated = nullptr;

  // Network ids of players who left during a chip-off, handled after it.
  static int32_t pendingLeaver;
  static int32_t pendingLeaver2;

 private:
  uint16_t InPlayCount() const;
  bool SelectedInPlay() const;
  // The chip-off over: the group as it was, nobody safe any more.
  void EndChipOff();
  // A chip-off among the players in play (the group kept when `keep`).
  void StartChipOff(bool keep);
  // Out of play, the order by score, lastEliminated and the next to play
  // (with apply); always true.
  bool Eliminate(uint16_t seat, uint16_t *leader, uint32_t apply);
  bool ChipInHazard(const GolfPlayer *p) const;
  void PlayerLeft(uint32_t id);
  void SyncAck(intptr_t value);
  void TakeSpot(intptr_t value);

  bool barrierOpen_ = false;

 public:
  // The shoot-out data after the base data (a file: the chip-off group in
  // its file form), by stream mode; a read refuses values no writer
  // produces.
  uint16_t StreamModeData(int op, void *target);
};
