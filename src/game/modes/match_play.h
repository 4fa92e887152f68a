// Match play (mode 8): each hole is won by one side or halved, and the match
// ends as soon as a side leads by more holes than remain. A side is an index
// 0-3; here every player is his own side. Four-ball, foursomes, the team cup
// and the Internet match build on this class and add their operations from
// slot 94 on; skins decides its holes with the same rules (the free
// functions below).
//
// Main thread only.
#pragma once

#include <cstdint>

#include "game/flow/current_game.h"

// ---- the hole rules shared with skins --------------------------------------------------------

// One seat on the current hole. In play: in use and not out of play.
// Closed: the hole was ended by picking up (bit 28 of the stroke word).
// Net: the stroke word less the handicap stroke the golfer receives (none
// on a closed hole, which keeps bit 28 and so compares above every open
// one).
struct MatchSeat {
  bool inUse = false;
  bool inPlay = false;
  bool closed = false;
  bool inHole = false;
  uint32_t net = 0;
};
struct MatchHole {
  MatchSeat seat[4];
};
inline constexpr uint32_t kMatchNoBest = 1000000;

MatchHole GatherMatchHole(GameModeBase &game);
// Players in use whose hole is not closed; `last` the last of them (4: none).
int CountOpenPlayers(const MatchHole &hole, uint16_t &last);
// The fewest net strokes among open players in play (an equal count takes
// the lead when its ball is in the hole); 4 when none. best gets the count.
uint16_t FindMatchLeader(const MatchHole &hole, uint32_t &best);
// Open players in play, in the hole, at exactly `best`.
int CountTiedInHole(const MatchHole &hole, uint32_t best);
// The lost-hole mark on a seat: best + 2 + 2 x its place in the play order
// (4 when absent), putts 0. A failed write is reported, not fatal.
void MarkHoleLost(GameModeBase &game, int seat, uint32_t best);
// Marks every player in play but `keep` who is not in the hole or, while his
// hole is open, is not at `best`.
void MarkHoleLosers(GameModeBase &game, const MatchHole &hole, int keep, uint32_t best);
// The match hole decision (see MatchPlayGame::IsHoleComplete): with apply,
// `award` gives the hole to a seat (it runs before the losers are marked)
// and `halve` records a halved hole.
bool DecideMatchHole(GameModeBase &game, uint16_t *winner, uint32_t *halved, uint32_t apply,
                     void (*award)(GameModeBase &, uint16_t), void (*halve)(GameModeBase &));
// The match order of play. `halve` runs where the best remaining player can
// only tie the players in the hole (the hole is halved). With `pairs`
// (seats 0/1 against 2/3) a pair's score counts once: a partner level with
// the low player in the hole neither halves it nor plays on unless both
// opponents are level there too, and a player whose partner has fewer
// strokes gives him the turn.
bool ChooseMatchPlayer(GameModeBase &game, uint16_t *out, void (*halve)(GameModeBase &), bool pairs = false);
// The fixed pairs: seats 0 and 1 against 2 and 3.
inline constexpr int PairPartner(int seat) { return seat ^ 1; }
inline constexpr bool SamePair(int a, int b) { return (a < 2) == (b < 2); }
// Fewer players in use than the game needs: the message that play cannot
// go on, and the game over.
bool TooFewPlayersToGoOn(GameModeBase &game);
void EndForWantOfPlayers(GameModeBase &game);
// Every player of level 2 tees from the course's tee limit.
void TeeLevelTwoFromLimit(GameModeBase &game);
// The construction every hole game shares: the current player moved past
// the seats not in use, level-2 golfers at the tee limit, out-of-play
// cleared and the card discarded.
void SeatHoleGamePlayers(GameModeBase &game);
// Fills seats with computer opponents (not yet in the group) until `target`
// players are in play: flag 0x20, the tee limit, no winnings. Stops at 35
// failed picks, without a free seat or on an initialisation error.
void AddRosterOpponents(GameModeBase &game, int target);

// Reads or writes one block of a mode's saved data (file or memory cursor:
// the JW_FileStreamOp modes). True when the whole block moved.
bool StreamModeBytes(int op, void *target, uint8_t *bytes, uint32_t count);

// A mode's saved game: the base's form, then the mode's own data through
// its StreamModeData (nothing more while only the room is asked for, the
// file handle being null).
template <class Mode>
uint16_t SaveModeGame(Mode &mode, JW_FileHandle file) {
  if (const uint16_t error = mode.GameModeBase::SaveGame(file); error != 0 || file == kJW_NoFile) return error;
  return mode.StreamModeData(JW_STREAM_FILE_WRITE, &file);
}
template <class Mode>
uint16_t LoadModeGame(Mode &mode, JW_FileHandle file) {
  if (const uint16_t error = mode.GameModeBase::LoadGame(file); error != 0) return error;
  return mode.StreamModeData(JW_STREAM_FILE_READ, &file);
}

// ---- match play -------------------------------------------------------------------------------

inline constexpr uint32_t kMatchSaveBytes = 98;
inline constexpr uint16_t kMatchSides = 4;

class MatchPlayGame : public GameModeBase {
 public:
  MatchPlayGame();

  void ShowStandings() override;
  void OnHoleEnd() override;
  void OnRoundEnd() override;
  void ResumeAfterStandings() override;
  void FormatScore(uint16_t *playerIndex, char *out, size_t outSize) override;
  bool GetNextHole(uint16_t *round, uint16_t *hole) override;
  bool IsHoleComplete(uint16_t *winner, uint32_t *halved, uint32_t apply) override;
  bool ChooseNextPlayer(uint16_t *out) override;
  void PrepareGame() override;
  void AddRosterPlayer() override;
  void ResetRound() override;
  uint32_t GetSaveDataSize() override { return kBaseSaveDataSize + kMatchSaveBytes; }
  uint16_t SaveGame(JW_FileHandle file) override;
  uint16_t LoadGame(JW_FileHandle file) override;
  uint16_t SaveGameToMemory(JW_MemCursor *cursor) override;
  uint16_t LoadGameFromMemory(JW_MemCursor *cursor) override;

  // ---- the operations match play adds, slot 86 on ----
  virtual int32_t GetHoleResult(uint16_t hole);                 // 86
  virtual int32_t GetSideOfHole(uint16_t) { return -1; }        // 87
  virtual int32_t GetLeadingSide();                             // 88
  virtual void UpdateMatchStatus();                             // 89
  virtual int32_t GetHolesUp(uint16_t side);                    // 90
  virtual uint32_t MatchSlot91(uint32_t) { return 1; }          // 91
  virtual void MatchSlot92(uint32_t) {}                         // 92
  virtual uint32_t MatchSlot93(uint32_t) { return 0; }          // 93

  // The hole's winner (side -1 clears it): the side that had it loses it.
  void SetHoleResult(uint16_t hole, int32_t side);

  // ---- fields, in this order ----
  uint16_t holesPlayed = 0;
  int32_t holeResult[18];
  uint16_t holesWon[kMatchSides] = {};
  int16_t holesUp[kMatchSides] = {};
  uint16_t matchReserved[kMatchSides] = {};

  // The hole to a side: a win counted once, the status, a playoff decided.
  void AwardHole(uint16_t side);
  // The match data after the base data, read or written by stream mode; a
  // read refuses values no writer produces and then changes nothing.
  uint16_t StreamModeData(int op, void *target);
};
