#include "game/game_seams.h"

#include "game/current_game.h"
#include "game/player_group.h"
#include "sys/pending.h"

int32_t DefaultPlayerGolfer() {
  NotBuiltYet("DefaultPlayerGolfer");
  return kRosterGolferCount;
}
void LoadDefaultSchedules() { NotBuiltYet("LoadDefaultSchedules"); }

GameModeBase *CreateGameForMode(int32_t) {
  NotBuiltYet("CreateGameForMode");
  return nullptr;
}
int16_t LoadGameFromFile(JW_FileSpec *, const char *, int32_t) {
  NotBuiltYet("LoadGameFromFile");
  return 7;  // the file was not found
}
void SetCurrentCourse(int32_t, const char *) { NotBuiltYet("SetCurrentCourse"); }
void SetUpDefaultPlayer(GameModeBase *, int32_t) { NotBuiltYet("SetUpDefaultPlayer"); }
void SetDefaultGameOptions(GameModeBase *) { NotBuiltYet("SetDefaultGameOptions"); }
void SelectCourseByName(GameModeBase *) { NotBuiltYet("SelectCourseByName"); }

void EndShownGame(GameModeBase *) { NotBuiltYet("EndShownGame"); }
void ReloadProfiles(GameModeBase *game) {
  if (game && game->playerGroup) game->playerGroup->SaveProfiles();
}
void UpdateProfileFiles(GameModeBase *game, JW_FileSpec *folder, const char *name) {
  if (game && game->playerGroup) game->playerGroup->UpdateLastGamePlayers(folder, name);
}
void ClearPlayerStats(GameModeBase *game) {
  if (game && game->playerGroup) game->playerGroup->ClearPlayerStats();
}
void FreeSavedShotList() { NotBuiltYet("FreeSavedShotList"); }
void FreeComputerGolferGlobals() { NotBuiltYet("FreeComputerGolferGlobals"); }
