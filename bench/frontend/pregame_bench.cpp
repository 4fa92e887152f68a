// The golfer roster built from 200 profile files (each read once, as the game
// reads it) beside a raw read of the same files; and one value click of the
// game-mode screen (the settings applied and "LastGame.dat" written through
// the saved-game writer) beside a plain write of that file's bytes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frontend/frontend_seams.h"
#include "frontend/game_mode_screen.h"
#include "frontend/golfer/golfer_select_screen.h"
#include "game/flow/current_game.h"
#include "game/flow/golfer_profile.h"
#include "game/records/saved_games.h"
#include "menu_bench.h"
#include "platform/files_fs.h"
#include "sys/datafolders.h"
#include "ui/controls/tree_list_box.h"

namespace {

namespace fs = std::filesystem;
constexpr int kProfiles = 200;

const fs::path &Root() {
  static const fs::path root = [] {
    const fs::path r = benchsupport::MakeScratchProgramFolder("qrl_pregame_bench");
    for (int i = 0; i < kProfiles; ++i) CreateGolferProfile(("Golfer " + std::to_string(i)).c_str(), 0);
    return r;
  }();
  return root;
}

void BM_RosterOf200Profiles(benchmark::State &state) {
  Root();
  GameModeBase game;
  gCurrentGame = &game;
  for (auto _ : state) {
    TreeListBox list(0, 0, 15, 0, nullptr, 0, 0, 0, kUiKindListBox, kUiEnabled, kStyleOwnItemText, 0);
    EnumGolferProfileRecords(AddGolferProfileToRoster, &list, 0);
    benchmark::DoNotOptimize(list.Items());
  }
  gCurrentGame = nullptr;
}

// The peer: every profile file's bytes read whole.
void BM_RawReadOf200Profiles(benchmark::State &state) {
  const fs::path players = Root() / "Players";
  for (auto _ : state) {
    size_t total = 0;
    for (const auto &e : fs::directory_iterator(players)) {
      std::ifstream in(e.path(), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      total += bytes.size();
    }
    benchmark::DoNotOptimize(total);
  }
}

void BM_ValueClickApplyAndWrite(benchmark::State &state) {
  Root();
  FrontEndServices s;
  s.saveGameToFile = [](GameModeBase *, JW_FileSpec *folder, const char *name) -> int16_t {
    return SaveGameToFile(folder, name);
  };
  SetFrontEndServices(&s);
  GameModeBase game;
  game.options = kDefaultGameOptions;
  gCurrentGame = &game;
  gModeSettings = ModeSettings{};
  for (auto _ : state) {
    StepOption(kRowWind, false, gModeSettings);
    ApplyModeSettings(0);
  }
  gCurrentGame = nullptr;
  SetFrontEndServices(nullptr);
}

// The peer: the same file's bytes written plainly.
void BM_PlainWriteOfLastGame(benchmark::State &state) {
  const fs::path file = Root() / "LastGame.dat";
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) bytes.assign(4096, '\0');
  const fs::path copy = Root() / "plain.dat";
  for (auto _ : state) {
    std::ofstream out(copy, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

BENCHMARK(BM_RosterOf200Profiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawReadOf200Profiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValueClickApplyAndWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainWriteOfLastGame)->Unit(benchmark::kMicrosecond);

}  // namespace
