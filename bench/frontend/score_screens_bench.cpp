// The saved-game browser's list filled from 200 saved games (each loaded as
// the browser loads it) beside a raw read of the same files; and the score
// card of four golfers drawn into the 800 x 600 page beside memcpy of the
// card's rectangle.
#include <benchmark/benchmark.h>

#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "course/course_catalogue.h"
#include "course/course_graphics.h"
#include "course/holes/hole_files.h"
#include "frontend/frontend_seams.h"
#include "frontend/scores/saved_games_screen.h"
#include "course/course_graphics.h"
#include "course/holes/hole_files.h"
#include "game/records/saved_games.h"
#include "game/flow/current_game.h"
#include "game/flow/player_group.h"
#include "game/records/saved_games.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/jw_graphics.h"
#include "hud/scorecard/scorecard.h"
#include "menu_bench.h"
#include "platform/files_fs.h"
#include "program_folder.h"
#include "sys/datafolders.h"
#include "ui/screen_manager.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSavedGames = 200;

// StartMenus is asked on every call and its failure passed on, while the block below runs once.
// The benchmark library may call a benchmark function several times while it settles on an
// iteration count, so the catalogue must not be built again each time.
bool Ready(benchmark::State &state) {
  if (!benchsupport::StartMenus(state)) return false;
  static const bool once = [] {
    SetUpDataFolders();
    InstallGameModeLinks();  // the course folder is the current game's
    AllocCourseCatalogue();
    BuildCourseCatalogue();
    // "LastGame.dat" of the shared program folder stays as it is.
    static FrontEndServices services;
    services.saveGameToFile = [](GameModeBase *, JW_FileSpec *, const char *) -> int16_t { return 0; };
    SetFrontEndServices(&services);
    return true;
  }();
  return once;
}

// A program folder of the benchmark's own: the sample data linked, and a
// "Games" of 200 copies of the first sample game. Empty when the sample has
// no saved game.
fs::path ScratchWithGames() {
  // Built on first use and kept, so the list fill and its raw-read peer work on the same 200
  // files. An empty result is kept as well, and both callers test for it.
  static const fs::path root = [] {
    const fs::path program = benchsupport::ProgramFolder();
    const fs::path sample = program / "Games" / "game0001.dat";
    // Static so that the captureless exit handler can name it, and constructed before the handler
    // is registered, so it is still alive when the handler runs.
    static const fs::path dir = fs::temp_directory_path() / ("qrl_bench_games_" + std::to_string(PLAT_GetProcessId()));
    std::error_code ec;
    fs::remove_all(dir, ec);
    std::atexit([] {
      std::error_code gone;
      fs::remove_all(dir, gone);
    });
    fs::create_directories(dir / "Games", ec);
    if (!fs::exists(sample)) return fs::path();
    // Links spare a copy of the data. At exit remove_all deletes the links themselves and does not
    // follow them into the program folder.
    for (const char *name : {"DATA", "Players"})
      if (fs::exists(program / name)) fs::create_directory_symlink(program / name, dir / name, ec);
    // Numbering starts at 1 with four digits, so the files run from game0001.dat to game0200.dat.
    // A failed copy does not throw.
    for (int i = 1; i <= kSavedGames; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "game%04d.dat", i);
      fs::copy_file(sample, dir / "Games" / name, fs::copy_options::overwrite_existing, ec);
    }
    return dir;
  }();
  return root;
}

// StartMenus sets drive C only the first time it runs, so a caller that moves it must put the
// shared program folder back itself.
void UseRoot(const fs::path &root) {
  PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, root.string(), "QRL3D"}});
  PLAT_FilesForgetAll();
}

void BM_FillSavedGameList(benchmark::State &state) {
  if (!Ready(state)) return;
  const fs::path root = ScratchWithGames();
  if (root.empty()) {
    state.SkipWithError("the sample data has no saved game");
    return;
  }
  UseRoot(root);
  GetSavedGamesFolder(&gSavedGamesFolder);
  auto *browser = new SaveGameBrowser;
  gCurrentScreen = browser;
  for (auto _ : state) {
    // Emptied on each pass, so that the row count read after the loop is one pass's 200 and not a
    // running sum.
    if (gSavedGameList) gSavedGameList->Clear();
    FillSavedGameList();
    benchmark::DoNotOptimize(gCurrentGame);
  }
  // Taken before the browser is deleted but judged last, so a short list still gets the full
  // clean-up. No list counts as 0 rows.
  const int rows = gSavedGameList && gSavedGameList->Items() ? gSavedGameList->totalRows_ : 0;
  delete browser;
  gCurrentScreen = nullptr;
  delete gCurrentGame;
  gCurrentGame = nullptr;
  UseRoot(benchsupport::ProgramFolder());
  if (rows != kSavedGames) state.SkipWithError("not every saved game was listed");
}

// The peer: the same 200 files read whole.
void BM_RawReadOfSavedGames(benchmark::State &state) {
  const fs::path root = ScratchWithGames();
  if (root.empty()) {
    state.SkipWithError("the sample data has no saved game");
    return;
  }
  std::vector<fs::path> files;
  // The paths are gathered before timing starts, leaving only opening and reading in the loop.
  for (const auto &entry : fs::directory_iterator(root / "Games")) files.push_back(entry.path());
  for (auto _ : state) {
    size_t total = 0;
    for (const fs::path &f : files) {
      std::ifstream in(f, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      total += bytes.size();
    }
    benchmark::DoNotOptimize(total);
  }
}

void BM_ShowScorecard(benchmark::State &state) {
  if (!Ready(state)) return;
  GameModeBase game;
  // The game lives on the stack, so every way out of this function must clear the pointer again.
  gCurrentGame = &game;
  game.courseSelection.LoadCourseNames(static_cast<uint16_t>(FindCourseByName("HARROW")));
  game.courseSelection.holeCount = 18;
  game.courseSelection.currentHole = 14;
  for (int i = 0; i < kGroupPlayers; ++i) {
    GolferRecord &r = game.playerGroup->GetPlayer(i)->record;
    r.flags = kGolferInUse | kGolferSelected;
    std::snprintf(r.name, sizeof r.name, "Golfer %d", i + 1);
    r.handicap = 4u * static_cast<uint32_t>(i);
    // Holes 0 to 13 are filled, matching currentHole 14. The first value runs from 3 to 6 and the
    // second from 1 to 3: for i = 1, h = 2 they are 6 and 1.
    for (int h = 0; h < 14; ++h) r.SetHoleStrokes(0, h, 3 + (h + i) % 4, 1 + (h + i) % 3);
  }
  CourseLoadContext context{};
  if (!GetCourseVideoSpec()) {
    state.SkipWithError("no course folder");
    gCurrentGame = nullptr;
    return;
  }
  if (LoadScorecardFile(&gCourseSpec, &context) != 0) {
    state.SkipWithError("the course's card could not be read");
    gCurrentGame = nullptr;
    return;
  }
  JW_Handle font = 0;
  // Loaded once outside the loop, so the timing covers drawing alone.
  if (FnpLoadFont(&font, &gFontsSpec, "aurora12.ffn", 0) != kFnpOk) {
    state.SkipWithError("no card font");
    gCurrentGame = nullptr;
    return;
  }
  // The left and top, 98 and 175, are the same offsets the memcpy peer uses.
  gScorecardLeft = 98, gScorecardTop = 175, gScoreFrontNine = 0, gScoreShowPutts = 0, gScoreScreenKind = 0;
  for (auto _ : state) ShowScorecard(font);
  FnpFreeFont(&font);
  game.playerGroup->ClearScores();
  gCurrentGame = nullptr;
}

// The peer: the card's rectangle (604 x 300 pixels of a 16-bit page) copied
// row by row.
void BM_MemcpyOfCardRect(benchmark::State &state) {
  constexpr int kWidth = 800, kCardWidth = 604, kCardHeight = 300;
  std::vector<uint16_t> from(kWidth * 600, 0x1234), to(kWidth * 600);
  for (auto _ : state) {
    // The first row starts at element 175 * 800 + 98 = 140098. Rows 175 to 474 and columns 98 to
    // 701 stay inside the page, at 1,208 bytes a row.
    for (int y = 0; y < kCardHeight; ++y)
      std::memcpy(&to[static_cast<size_t>(175 + y) * kWidth + 98], &from[static_cast<size_t>(175 + y) * kWidth + 98],
                  kCardWidth * sizeof(uint16_t));
    benchmark::DoNotOptimize(to.data());
  }
}

// Each benchmark shares its peer's unit, so the paired figures can be compared directly.
BENCHMARK(BM_FillSavedGameList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawReadOfSavedGames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowScorecard)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyOfCardRect)->Unit(benchmark::kMicrosecond);

}  // namespace
