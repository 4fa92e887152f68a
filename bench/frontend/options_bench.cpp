// The preferences screen built to its first present (the renderer modules of
// the program folder scanned for their sizes), and each options dialog of
// play built and presented. Their peer in the same run is the main menu's
// build to its first present.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "frontend/options/game_options_dialog.h"
#include "frontend/options/play_options_dialog.h"
#include "frontend/options/preferences_screen.h"
#include "frontend/options/sound_prefs_dialog.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "gfx/jw/jw_graphics.h"
#include "menu_bench.h"
#include "platform/registry_store.h"
#include "sys/datafolders.h"

namespace {

// The settings the screen stores go to a file of the run's own, in a
// folder of its own (the store keeps its lock file beside it).
class OwnSettings {
 public:
  OwnSettings() : folder_(std::filesystem::temp_directory_path() / ("qrl_options_bench_" + std::to_string(getpid()))) {
    std::filesystem::create_directories(folder_);
    REGSTORE_UseFile((folder_ / "settings.txt").string());
  }
  ~OwnSettings() {
    REGSTORE_UseFile("");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

 private:
  std::filesystem::path folder_;
};

bool Ready(benchmark::State &state) {
  if (!benchsupport::StartMenus(state)) return false;
  JW_GetAppFolderSpec(&gInterfaceArtSpec[1]);
  JW_AppendFolder(&gInterfaceArtSpec[1], "|DATA|UI800");
  return true;
}

void BM_OpenPreferencesScreen(benchmark::State &state) {
  if (!Ready(state)) return;
  OwnSettings settings;
  for (auto _ : state) {
    OpenPreferencesScreen();
    JW_UpdateScreen();
  }
  if (!gPreferencesScreen || gPreferencesScreen->rendererCount_ == 0)
    state.SkipWithError("no renderer module was listed");
  delete gCurrentScreen;
  gCurrentScreen = nullptr;
}

// One dialog of play built, presented and closed, over a game and a golfer.
template <class Dialog>
void OpenDialog(benchmark::State &state) {
  if (!Ready(state)) return;
  GameModeBase game;
  gCurrentGame = &game;
  GolfPlayer player;
  std::snprintf(player.record.name, sizeof player.record.name, "Bench");
  player.record.SetLevel(1);
  SetCurrentPlayer(&player);
  for (auto _ : state) {
    auto dialog = std::make_unique<Dialog>();
    dialog->Show(0);
    JW_UpdateScreen();
  }
  SetCurrentPlayer(nullptr);
  gCurrentGame = nullptr;
}

void BM_OpenPlayOptionsDialog(benchmark::State &state) { OpenDialog<PlayOptionsDialog>(state); }
void BM_OpenGameOptionsDialog(benchmark::State &state) { OpenDialog<GameOptionsDialog>(state); }
void BM_OpenSoundDialog(benchmark::State &state) { OpenDialog<PreferencesDialog>(state); }

BENCHMARK(BM_OpenPreferencesScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPlayOptionsDialog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenGameOptionsDialog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSoundDialog)->Unit(benchmark::kMillisecond);

}  // namespace
