// Tournament play (mode 2): the golfers of the player group play a
// stroke-play event of one to four rounds against a field of up to 200
// entries, most of them simulated. While the persons play a hole the rest
// of the field plays beside them, hole by hole; standings are shown after
// every hole, prize money paid at the end, and a tie for the lead that
// involves a person and another golfer of the persons' pairing is played
// off from the course's playoff hole until it is broken.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "game/flow/current_game.h"

class TournamentRoster;
class GolfPlayer;
struct TournamentPlace;

// The standings the in-game interface shows over a tournament; each closes
// by posting 0x715 when the event is over (gameAborted) and 0x723
// otherwise. Until the interface installs its own, a stand-in closes at
// once that way.
struct TournamentServices {
  // The leaderboard of the field (the round's when the round is not over).
  void (*showEventStandings)() = nullptr;
  // The standings of a kind (2: the round's).
  void (*showRoundStandings)(uint32_t kind) = nullptr;
};
extern TournamentServices gTournamentServices;

inline constexpr uint16_t kTournamentModeId = 2;
inline constexpr uint32_t kTournamentSaveMark = 1;

class TournamentGame : public GameModeBase {
 public:
  TournamentGame();
  ~TournamentGame() override;

  void ShowStandings() override;
  void OnHoleEnd() override;
  void OnRoundEnd() override;
  void ResumeAfterStandings() override;
  // Advances the field one hole and decides round, hole and playoff; false
  // once the event is decided.
  bool GetNextHole(uint16_t *round, uint16_t *hole) override;
  // After the last hole of the event, or in a playoff: the leader among
  // the active players by their strokes (the event's on the last hole),
  // tied set when a later seat has the same; 0 while someone has not holed.
  bool IsHoleComplete(uint16_t *leader, uint32_t *tied, uint32_t apply) override;
  void FinishRound() override;
  void PrepareGame() override;
  void SetNetworkGame(uint32_t value) override;
  uint32_t GetSaveDataSize() override;
  uint16_t SaveGame(JW_FileHandle file) override;
  uint16_t LoadGame(JW_FileHandle file) override;

  // A playoff begins or ends: during one, it ends when the tie is broken;
  // otherwise, after the last round, one begins when needed or the event is
  // decided.
  void CheckForPlayoff(int roundFinished);
  // The course's playoff start hole (the scorecard's TOURNAMENT value, 0
  // outside 0-17).
  static uint16_t PlayoffStartHole();
  // The rounds of the event: the course selection's, held to 1-4 (a longer
  // event is played as four rounds, with a debug line).
  uint16_t EventRounds();
  // A loaded game's round is one of the event's, or the play-off's round
  // after the last while a play-off runs.
  bool LoadedRoundIsPlayable();

  TournamentRoster *roster = nullptr;  // owned; null when it could not be made
};

// The player's standing in the field of the tournament being played: the
// place and event total of the player's entry and the totals of the entries
// just before and after it in the standings (the player's own total where
// there is none). All zeros outside a tournament, or for a golfer no longer
// in the event's field.
void GetTournamentGamePlace(GolfPlayer *player, TournamentPlace &out);
