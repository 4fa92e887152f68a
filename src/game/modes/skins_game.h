// Skins (mode 3): every hole is worth a skin paid from one of the course's
// five skins purse rows; a player who wins a hole outright takes every skin
// at stake, a halved hole carries its skin to the next. Skins still at stake
// after the last hole go to a sudden-death playoff over the holes again,
// the regular round's cards kept aside, until a hole is won. Holes are
// decided and played in the order of match play.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "game/flow/current_game.h"

inline constexpr uint32_t kSkinsSaveBytes = 2974;  // with all four kept tables
inline constexpr uint16_t kSkinsPurseRows = 5;

class SkinsGame : public GameModeBase {
 public:
  SkinsGame();
  ~SkinsGame() override;

  void ShowStandings() override;
  void OnHoleEnd() override;
  void OnRoundEnd() override;
  void ResumeAfterStandings() override;
  // "$%d" below 1,000, else "$%dK" in whole thousands.
  void FormatScore(uint16_t *playerIndex, char *out, size_t outSize) override;
  bool GetNextHole(uint16_t *round, uint16_t *hole) override;
  bool IsHoleComplete(uint16_t *winner, uint32_t *halved, uint32_t apply) override;
  bool ChooseNextPlayer(uint16_t *out) override;
  void IsHoleUnstarted(uint32_t *out) override;
  void FinishRound() override;
  void PrepareGame() override;
  void AddRosterPlayer() override;
  void ResetRound() override;
  uint32_t GetSaveDataSize() override { return kBaseSaveDataSize + kSkinsSaveBytes; }
  uint16_t SaveGame(JW_FileHandle file) override;
  uint16_t LoadGame(JW_FileHandle file) override;

  // The money at stake on the hole in play (kept in potValue); 0 when the
  // scorecard cannot be locked.
  uint32_t ComputePot();
  // The purse of the whole round.
  uint32_t GetRoundPurse();
  // After the last hole: 1 when the game ends.
  int CheckRoundEnd();

  // ---- fields, in this order ----
  uint32_t potValue = 0;
  uint16_t skinsInPot = 1;
  uint16_t purseRow = 0;
  uint16_t holesPlayed = 0;
  uint32_t skinCarried[18] = {};
  JW_Handle savedStrokeTables[4] = {};

 private:
  // Every player back to the start of a game: no winnings, the tee limit,
  // in play, no card, no kept-aside card.
  void ResetPlayers();
  void ReleaseKeptTables();
  // The seat's card kept aside and a new empty one started.
  void KeepCardAside(int seat);
  // The winner's regular-round card back in place of his playoff card.
  void RestoreKeptCard(int seat);
  // A skin (with every carried one) to a seat: the pot and the skins at
  // stake, and a playoff decided.
  void PaySkins(uint16_t seat);

 public:
  // The skins data after the base data, by stream mode; a read refuses
  // values no writer produces and then changes nothing.
  uint16_t StreamModeData(int op, void *target);
};
