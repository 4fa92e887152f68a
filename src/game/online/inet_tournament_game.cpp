/*
 * Gives the online stroke-play round its standings, before the first hole and after each hole.
 * Either a dialog is opened or kGolfStandingsClosed is posted directly, and that message carries
 * the game on. Entries kept from an earlier fetch are still shown when a new fetch fails.
 */
#include "game/online/inet_tournament_game.h"

#include "game/events/tournament_game.h"
#include "game/flow/golf_flow.h"
#include "platform/platform.h"

namespace {

using F = FlowCall;

// The pause that stands for the opening standings when the service gave none.
constexpr uint32_t kNoStandingsPauseMs = 10000;

intptr_t Call(F call, intptr_t a = 0) { return GolfFlowCall(call, a); }

void Pause(uint32_t ms) {
  if (gInternetServices.waitMs)
    gInternetServices.waitMs(ms);
  else
    PLAT_Sleep(ms);
}

}  // namespace

INetTournamentGame::INetTournamentGame() {
  minPlayers = 1;
  modeId = 0;
}

void INetTournamentGame::ShowStandings() {
  Call(F::kPresentWholeScreen);
  Call(F::kDetachScreen);
  if (FetchStandings() != 0 || entryCount != 0) {
    if (gTournamentServices.showEventStandings)
      gTournamentServices.showEventStandings();
    else
      CloseStandingsAtOnce(*this, "ShowEventStandings");
  } else {
    Pause(kNoStandingsPauseMs);
    PostGolfMessage(kGolfStandingsClosed, 0);
  }
  Call(F::kReattachScreen);
}

void INetTournamentGame::OnHoleEnd() {
  Call(F::kLockInput, 0);
  if (FetchStandings() == 0 && entryCount == 0) {
    PostGolfMessage(kGolfStandingsClosed, 0);
  } else {
    ShowOnlineRoundStandings(*this);
  }
  Call(F::kLockInput, 1);
}

void INetTournamentGame::SetNetworkGame(uint32_t value) {
  StrokeGame::SetNetworkGame(value);
  // Set again after the base call, so that one person can play alone whatever the base made of the
  // minimum.
  minPlayers = 1;
}
