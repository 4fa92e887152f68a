// The Internet tournament match (mode id 17): match play between two people
// on two machines whose match is registered with and reported to the online
// tournament-tracking service. The scorecard it posts carries hole results
// (2 a hole won by this machine's player, 1 any other), the standings
// between holes are the match leader board, and a match interrupted by a
// crash is restored from its checkpoint when the match starts again.
//
// Main thread only; the service's exchanges block it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/internet_player.h"
#include "game/match_play.h"

inline constexpr uint16_t kInternetMatchId = 17;

// The network match dialog over the match leader board; it closes with
// 0x723, or 0x715 once the game is over. Null: it closes at once that way.
extern void (*gShowMatchBoard)(const uint8_t *board, size_t size);

class INetTourneyMatchGame : public InterNetPlayer, public MatchPlayGame {
 public:
  INetTourneyMatchGame();

  void OnHoleEnd() override;
  void OnRoundEnd() override;
  void ResumeAfterStandings() override;
  // 0x705 restores a match waiting to be resumed instead of starting it;
  // the quit (0x70E) and the match's end (0x714) post their state codes.
  void HandleGolfMessage(uint32_t id, intptr_t value) override;
  void AdvanceTurn() override;
  uint16_t StartNextHole(uint32_t *found) override;
  // Every player's stroke: the hole decided and the results posted when the
  // player has finished it (retried on the last hole), the upload of an
  // official round, then the statistics.
  uint16_t RecordShotStatistics() override;
  void FinishRound() override;
  void PrepareGame() override;
  // 0: modeId (8 as made, so a test by id alone sees match play); 1: the
  // Internet family, 6; 2: 17.
  uint16_t GetGameMode(uint32_t kind) override;

  // The hole results up to the current hole (the argument is not used).
  int32_t SendHoleScores(int32_t first) override;
  // The standings, then the match leader board into matchBoard.
  int32_t FetchStandings() override;

  uint8_t matchBoard[kMatchBoardBytes] = {};
};
