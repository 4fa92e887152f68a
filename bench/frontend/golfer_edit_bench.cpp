// The golfer editor's Customize Clubs and the club screen's Back: the club
// screen built and presented, then the editor built again from the golfer's
// profile and presented, on the data tool's default golfer. Its peer in the
// same run is the main menu's build to its first present.
#include <benchmark/benchmark.h>

#include <cstring>

#include "frontend/golfer/club_select_screen.h"
#include "frontend/golfer/golfer_edit_screen.h"
#include "frontend/golfer/golfer_select_screen.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "gfx/jw/jw_graphics.h"
#include "menu_bench.h"
#include "sys/datafolders.h"

namespace {

constexpr const char *kGolfer = "Amateur Darvo";

void BM_GolferEditorToClubScreenAndBack(benchmark::State &state) {
  if (!benchsupport::StartMenus(state)) return;
  JW_GetAppFolderSpec(&gProgramFolderSpec);
  gPlayersSpec = gProgramFolderSpec;
  JW_AppendFolder(&gPlayersSpec, gPlayersFolderName);
  GameModeBase game;
  gCurrentGame = &game;
  OpenGolferEditor(kGolfer, 0);
  if (!gGolferEditScreen || !gEditGolferPlayer || std::strcmp(gEditGolferPlayer->record.name, kGolfer) != 0) {
    state.SkipWithError("the data tool's default golfer did not load");
  } else {
    for (auto _ : state) {
      OnCustomizeClubsClicked(nullptr);
      JW_UpdateScreen();
      OnClubSelectBack(nullptr);
      JW_UpdateScreen();
    }
  }
  delete gCurrentScreen;
  gCurrentScreen = nullptr;
  if (gCurrentPlayer == gEditGolferPlayer) SetCurrentPlayer(nullptr);
  delete gEditGolferPlayer;
  gEditGolferPlayer = nullptr;
  gCurrentGame = nullptr;
}

BENCHMARK(BM_GolferEditorToClubScreenAndBack)->Unit(benchmark::kMillisecond);

}  // namespace
