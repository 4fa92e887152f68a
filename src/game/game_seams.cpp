/*
 * Gives the program's start-up and shut-down plain functions that forward to the golfers, the game
 * and its player group. A null game makes the functions that take one do nothing, and those that
 * work on players also need the player group.
 */
#include "game/game_seams.h"

#include "game/computer/computer_golfer.h"
#include "game/events/schedule.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"

int32_t DefaultPlayerGolfer() {
  // A preference outside the roster yields kRosterGolferCount, one past the last valid index.
  // SetUpDefaultPlayer refuses that value, so passing it on leaves player 0 as it was.
  return gPreferredGolfer < static_cast<uint32_t>(kRosterGolferCount) ? static_cast<int32_t>(gPreferredGolfer)
                                                                      : kRosterGolferCount;
}
void LoadDefaultSchedules() { Schedule::LoadDefaultSchedules(); }

void SetCurrentCourse(int32_t mustBeZero, const char *folder) {
  if (gCurrentGame) gCurrentGame->courseSelection.SetCurrentCourse(static_cast<uint32_t>(mustBeZero), folder);
}
void SetUpDefaultPlayer(GameModeBase *game, int32_t golfer) {
  if (!game || !game->playerGroup || golfer < 0 || golfer >= kRosterGolferCount) return;
  GolfPlayer *player = game->playerGroup->GetPlayer(0);
  if (!player) return;
  GolferRecord record;
  // The record is a local that must be filled from the roster before InitFromGolfer reads it.
  CreateGolferFromRoster(static_cast<uint32_t>(golfer), 1, &record);
  player->InitFromGolfer(static_cast<uint32_t>(golfer), &record);
}
void SetDefaultGameOptions(GameModeBase *game) {
  if (!game) return;
  game->SetWindSetting(1);
  game->SetGustSetting(0);
  game->SetFairwaySetting(1);
  game->SetLieSetting(0);
  game->SetGreenSetting(1);
  game->SetShotClockOn(false);
  game->SetFastPlay(true);
  game->SetComputerSkill(2);
}
void SelectCourseByName(GameModeBase *game) {
  if (game) game->SelectCourseByName();
}

// The game's own end: its hole data, pictures and in-game screen released,
// play over (the attract demo ends the same way).
void EndShownGame(GameModeBase *game) {
  if (game) game->ReleaseHoleData();
}
void ReloadProfiles(GameModeBase *game) {
  // In spite of the function's name, this writes the profiles out and reads nothing back.
  if (game && game->playerGroup) game->playerGroup->SaveProfiles();
}
void UpdateProfileFiles(GameModeBase *game, JW_FileSpec *folder, const char *name) {
  if (game && game->playerGroup) game->playerGroup->UpdateLastGamePlayers(folder, name);
}
void ClearPlayerStats(GameModeBase *game) {
  if (game && game->playerGroup) game->playerGroup->ClearPlayerStats();
}
void FreeComputerGolferGlobals() { ComputerGolfer::FreeGlobals(); }
