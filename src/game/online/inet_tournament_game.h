// The Internet tournament (mode ids 6 and 16, the same object for both):
// stroke play whose round is registered with, scored by and ranked on the
// online tournament-tracking service. Standings from the service are shown
// before the first hole and after every hole; the local player's scorecard
// goes up when he finishes a hole (on the last hole it is retried until it
// gets through or he gives up); an official round is played with the
// three-click swing and uploads every stroke of the local player. What it
// shares with the Internet match is InternetGame's (inet_game.h).
//
// Main thread only; the service's exchanges block it.
#pragma once

#include <cstdint>

#include "game/modes/stroke_game.h"
#include "game/online/inet_game.h"

extern template class InternetGame<StrokeGame>;

class INetTournamentGame : public InternetGame<StrokeGame> {
 public:
  INetTournamentGame();

  // Before the first hole of the first round: the event standings, or
  // after a fetch that brought nothing, a 10-s pause and 0x723.
  void ShowStandings() override;
  void OnHoleEnd() override;
  void SetNetworkGame(uint32_t value) override;
};
