/*
 * Turns a mode id into a game object and swaps it in for the current one. The order is build,
 * carry over, replace: the new object is constructed while the old one is still current, receives
 * its players and course selection, and only then takes over gCurrentGame, after which the old
 * object is deleted. A failed build stops before anything is swapped. Callers that run the steps
 * themselves must keep that order.
 */
#include "game/mode_factory.h"

#include <iterator>

#include "game/events/pro_am.h"
#include "game/events/scheduled_event.h"
#include "game/events/season_tour.h"
#include "game/events/tournament_game.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/modes/driving_range.h"
#include "game/modes/four_ball.h"
#include "game/modes/match_play.h"
#include "game/modes/shootout_game.h"
#include "game/modes/skins_game.h"
#include "game/modes/stroke_game.h"
#include "game/modes/team_cup.h"
#include "game/online/inet_match_game.h"
#include "game/online/inet_tournament_game.h"
#include "game/online/vorn_game.h"

namespace {

// A tournament without its field is no game.
GameModeBase *WithField(TournamentGame *game) {
  // Ownership passes through: the caller gets the object, or null after it has been deleted here.
  if (game->roster) return game;
  delete game;
  return nullptr;
}

}  // namespace

GameModeBase *NewGameForMode(uint32_t modeId) {
  switch (modeId) {
    case 0:
      return new StrokeGame;
    case 1:
      return new PracticeGame;
    case 2:
      return WithField(new TournamentGame);
    case 3:
      return new SkinsGame;
    case 4:
      return new ShootoutGame;
    case 6:
    case 16:
      return new INetTournamentGame;
    case 7:
      return new VornGame;
    case 8:
      return new MatchPlayGame;
    case 9:
      return new FoursomesGame;
    case 10:
      return new FourBallGame;
    case 11:
      return new DrivingRangeGame;
    case 12:
      return WithField(new ScheduledEvent);
    case 13: {
      auto *game = new QRLTourEvent;
      // This event needs two rosters, so WithField's single test does not cover it.
      if (game->tourRoster && game->schoolRoster) return game;
      delete game;
      return nullptr;
    }
    case 14:
      return WithField(new ProAmEvent);
    case 15:
      return new KelmarCupMatch;
    case 17:
      return new INetTourneyMatchGame;
    default:
      return nullptr;
  }
}

// Copies values, so the two games share no player group afterwards. The play order is reset last,
// since it has to apply to the copied players.
void CarryOverFrom(GameModeBase &game, const GameModeBase &previous) {
  game.saveVersion = previous.saveVersion;
  if (game.playerGroup && previous.playerGroup) game.playerGroup->CopyFrom(*previous.playerGroup);
  game.courseSelection = previous.courseSelection;
  game.gameAborted = previous.gameAborted;
  game.gameActive = previous.gameActive;
  game.networkGame = previous.networkGame;
  if (game.playerGroup) game.playerGroup->ResetOrder();
}

void ReplaceCurrentGame(GameModeBase *game) {
  GameModeBase *previous = gCurrentGame;
  // The new game becomes current before the old one is deleted, so destructors that look at
  // gCurrentGame never find the dying object. The argument must not be null when a previous game
  // exists.
  gCurrentGame = game;
  if (!previous) return;
  // The player on turn must not outlive the group that holds him.
  if (previous->playerGroup && game->playerGroup)
    for (int i = 0; i < kGroupPlayers; ++i)
      if (gCurrentPlayer && gCurrentPlayer == previous->playerGroup->players[i])
        gCurrentPlayer = game->playerGroup->players[i];
  delete previous;
}

bool CreateGameForMode(uint32_t modeId) {
  GameModeBase *game = NewGameForMode(modeId);
  // Nothing half-made: without a new object the previous game stays
  // current (or no game is).
  if (!game) return false;
  if (gCurrentGame) CarryOverFrom(*game, *gCurrentGame);
  // Runs after the carry-over, which would otherwise overwrite any course selection made here.
  if (auto *season = dynamic_cast<QRLTourEvent *>(game)) season->SelectFirstEvent();
  ReplaceCurrentGame(game);
  return gCurrentGame != nullptr;
}

// The table ends at id 11, so 12 to 17 give "Unknown" although the factory builds games for them.
// Id 16 is thus "Unknown" while id 6, the same class, is "INetTournament".
const char *GameModeName(uint32_t modeId, bool highlightPlayback) {
  if (highlightPlayback) return "SavedShotReplay";
  static constexpr const char *kNames[] = {"Stroke",   "Practice",  "Tournament", "Skins",     "Shootout", "Unknown",
                                           "INetTournament", "Vorn", "MatchPlay", "Foursomes", "FourBall",
                                           "DrivingRange"};
  return modeId < std::size(kNames) ? kNames[modeId] : "Unknown";
}
