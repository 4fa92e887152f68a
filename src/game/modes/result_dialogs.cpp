/*
 * Passes each hole-game dialog to the hook set in gModeServices. Without a hook the call is logged
 * through NotBuiltYet; the match and shoot-out dialogs then close at once through CloseGameDialog,
 * and the skins hole goes on through FinishSkinsHoleNow. The two message calls are only logged.
 */
#include "game/modes/result_dialogs.h"

#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "game/flow/mode_services.h"
#include "game/flow/player_group.h"
#include "sys/pending.h"

namespace {
constexpr int32_t kOneButton = 1;
}  // namespace

void CloseGameDialog() {
  // With no current game the test is false, so the standings-closed message is posted.
  PostGolfMessage(gCurrentGame && gCurrentGame->gameAborted ? kGolfEndGame : kGolfStandingsClosed, 0);
}

void ShowMatchDialog() {
  if (gModeServices.showMatchDialog) {
    gModeServices.showMatchDialog();
    return;
  }
  NotBuiltYet("ShowMatchDialog");
  CloseGameDialog();
}

void ShowShootoutStandings(int32_t seat) {
  if (gModeServices.showShootoutStandings) {
    gModeServices.showShootoutStandings(seat);
    return;
  }
  NotBuiltYet("ShowShootoutStandings");
  CloseGameDialog();
}

void ShowTimedGameMessage(uint32_t kind, const char *text) {
  if (gModeServices.showTimedGameMessage)
    gModeServices.showTimedGameMessage(kind, text);
  else
    NotBuiltYet("ShowTimedGameMessage");
}

void FinishSkinsHoleNow() {
  GameModeBase *game = gCurrentGame;
  if (!game) return;
  // Outside a playoff and with no next hole pending, play goes on with the next turn.
  if (!game->playoff && !game->pendingNextHole) {
    game->PostNextTurnMessage();
    return;
  }
  // Ordering comes first, since NextToPlay picks from the ordered group.
  if (game->playerGroup) {
    game->playerGroup->OrderByScore();
    game->courseSelection.SetCurrentPlayerIndex(game->playerGroup->NextToPlay());
  }
  PostGolfMessage(kGolfNextHole, 0);
}

void FinishSkinsHole() {
  if (gModeServices.finishSkinsHole) {
    gModeServices.finishSkinsHole();
    return;
  }
  NotBuiltYet("FinishSkinsHole");
  FinishSkinsHoleNow();
}

void ShowModeMessage(const char *text) {
  if (gModeServices.showMessageBox)
    gModeServices.showMessageBox(text, kOneButton);
  else
    NotBuiltYet("ShowMessageBox");
}
