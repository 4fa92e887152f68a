// The team cup's members list filled from 100 profiles flagged for the
// first side (each loaded as the game loads it), run beside the roster of
// 200 profiles; and the season's page 2 opened, drawn, presented and
// closed on the test clock beside one full-screen present.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "course/course_catalogue.h"
#include "frontend/cup/kelmar_cup_screens.h"
#include "frontend/season/season_dialog.h"
#include "game/events/schedule.h"
#include "game/events/season_tour.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/golfer_profile.h"
#include "game/flow/player_group.h"
#include "game/records/golfer_roster.h"
#include "menu_bench.h"
#include "platform/files_fs.h"
#include "sys/datafolders.h"
#include "sys/util/util.h"
#include "ui/controls/tree_list_box.h"

namespace {

namespace fs = std::filesystem;
// Serves both as the number of profiles written and as the fewest rows the members benchmark
// accepts.
constexpr int kProfiles = 100;

const fs::path &CupRoot() {
  static const fs::path root = benchsupport::MakeScratchProgramFolder("qrl_cup_bench");
  return root;
}

// 100 local profiles of the first side, in a folder of their own.
bool MakeCupProfiles() {
  // The library may call a benchmark function several times while it settles the iteration count.
  // This static runs the writing once per process and remembers the outcome, so a failure is
  // reported again on later calls without another attempt.
  static const bool made = [] {
    CupRoot();
    bool ok = true;
    for (int i = 0; i < kProfiles && ok; ++i) {
      const std::string name = "Cup Golfer " + std::to_string(i);
      GolfPlayer player;
      // Zero means success for these calls. The load runs only if the create succeeded, and the
      // save below only if both did; the first failure ends the loop.
      ok = CreateGolferProfile(name.c_str(), 0) == 0 && gLoadGolferProfile(&player, name.c_str(), 0) == 0;
      player.record.flags |= kGolferTeamUS;
      ok = ok && gSaveGolferProfile(&player) == 0;
    }
    return ok;
  }();
  return made;
}

void BM_CupMembersOf100Profiles(benchmark::State &state) {
  if (!MakeCupProfiles()) {
    state.SkipWithError("the profiles could not be written");
    return;
  }
  // Set on each call, since the season benchmark points drive C at a different folder and the
  // profiles are written only once.
  PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, CupRoot().string(), "QRL3D"}});
  PLAT_FilesForgetAll();
  int64_t rows = 0;
  for (auto _ : state) {
    // Built anew in each pass so that the fill starts from an empty list; building and destroying
    // the list are therefore part of the measured time.
    TreeListBox list(0, 0, 15, 0, nullptr, 0, 0, 0, kUiKindListBox, kUiEnabled, kStyleOwnItemText, 0);
    FillKelmarCupAvailableGolfers(&list, false);
    rows = CupListRows(&list);
    benchmark::DoNotOptimize(list.Items());
  }
  if (rows < kProfiles) state.SkipWithError("the flagged profiles were not listed");
}

void BM_SeasonPage2(benchmark::State &state) {
  if (!benchsupport::StartMenus(state)) return;
  PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, benchsupport::ProgramFolder(), "QRL3D"}});
  PLAT_FilesForgetAll();
  // The order matters: the data folders come first, then the catalogue's allocation, then its
  // building, and the first non-zero result stops the chain.
  if (SetUpDataFolders() != 0 || AllocCourseCatalogue() != 0 || BuildCourseCatalogue() != 0) {
    state.SkipWithError("no sample data");
    return;
  }
  QRLTourEvent season;
  season.stage = 2;
  gCurrentGame = &season;
  Schedule::Dispose(&gSeasonSchedule);
  Schedule::Create(&gSeasonSchedule);
  // Five events, one a month, with the courses alternating: i = 3 gives "Open 3" in month 3 on day
  // 10 at SALTMARSH, while i = 0, 2 and 4 are played at HARROW.
  for (int i = 0; i < 5; ++i) {
    EventDescriptor e{};
    e.Reset();
    std::snprintf(e.name, sizeof e.name, "Open %d", i);
    e.month = i;
    e.day = 10;
    e.rounds = 4;
    std::snprintf(e.courseName[0], sizeof e.courseName[0], "%s", i % 2 ? "SALTMARSH" : "HARROW");
    e.courseCount = 1;
    HandleArrayAppend(gSeasonSchedule, &e, 1);
  }
  for (auto _ : state) benchmark::DoNotOptimize(RunQrlSeasonDialog(0, 2));
  // The global points at the local season object, so it must be cleared before this function
  // returns.
  gCurrentGame = nullptr;
  Schedule::Dispose(&gSeasonSchedule);
  FreeCourseCatalogue();
}

// The peer: one full-screen present of the same display.
void BM_SeasonPeerPresentFullScreen(benchmark::State &state) { benchsupport::PresentFullScreen(state); }

}  // namespace

BENCHMARK(BM_CupMembersOf100Profiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeasonPage2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeasonPeerPresentFullScreen)->Unit(benchmark::kMillisecond);
