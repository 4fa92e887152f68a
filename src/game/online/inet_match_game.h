// The Internet tournament match (mode id 17): match play between two people
// on two machines whose match is registered with and reported to the online
// tournament-tracking service. The scorecard it posts carries hole results
// (2 a hole won by this machine's player, 1 any other), the standings
// between holes are the match leader board, and a match interrupted by a
// crash is restored from its checkpoint when the match starts again. What
// it shares with the Internet tournament is InternetGame's (inet_game.h).
//
// Main thread only; the service's exchanges block it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/modes/match_play.h"
#include "game/online/inet_game.h"

extern template class InternetGame<MatchPlayGame>;

// The network match dialog over the match leader board; it closes with
// 0x723, or 0x715 once the game is over. Null: it closes at once that way.
extern void (*gShowMatchBoard)(const uint8_t *board, size_t size);

class INetTourneyMatchGame : public InternetGame<MatchPlayGame> {
 public:
  INetTourneyMatchGame();

  void OnHoleEnd() override;
  // 0x705 restores a match waiting to be resumed instead of starting it.
  void HandleGolfMessage(uint32_t id, intptr_t value) override;

  // The hole results up to the current hole (the argument is not used).
  int32_t SendHoleScores(int32_t first) override;
  // The standings, then the match leader board into matchBoard.
  int32_t FetchStandings() override;

  uint8_t matchBoard[kMatchBoardBytes] = {};
};
