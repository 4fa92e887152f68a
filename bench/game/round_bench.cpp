// The wall time of a whole headless round: two golfers, 18 holes of stroke
// play on a sample course, hole loads, scripted swings, ball flights and
// the golf messages from the game's start to its end. Beside it, the same
// 18 hole loads alone with nothing played: what the course files cost.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "course/course_catalogue.h"
#include "course/course_load.h"
#include "course/holes/hole_files.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/mode_factory.h"
#include "program_folder.h"
#include "round_start.h"
#include "support/golf_harness.h"
#include "sys/util/rand.h"

namespace {

constexpr char kCourse[] = "HARROW";

void BM_EighteenHoleStrokeRound(benchmark::State &state) {
  benchsupport::ProgramFolder();
  const benchround::FirstGameState first;
  int shots = 0;
  for (auto _ : state) {
    GolfHarness harness;
    harness.UseSampleCourses();
    delete gCurrentGame;
    gCurrentGame = nullptr;
    first.Start(17, 201);
    CreateGameForMode(0);
    GameModeBase *game = gCurrentGame;
    for (int i = 0; i < 2; ++i) {
      GolferRecord &r = game->playerGroup->players[i]->record;
      r.flags |= kGolferInUse | kGolferSelected;
      std::snprintf(r.name, sizeof r.name, "%c", 'A' + i);
      r.clubBag = kRosterClubBag;
    }
    CourseSelection &cs = game->courseSelection;
    cs.SetCurrentCourse(0, kCourse);
    cs.firstHole = 0;
    cs.holeCount = 18;
    cs.roundCount = 1;
    game->StartGame();
    harness.Pump(1000000);
    shots = harness.shotsPlayed;
    // The game goes with its harness: the next benchmark finds none.
    delete gCurrentGame;
    gCurrentGame = nullptr;
    if (shots == 0) break;
  }
  if (shots == 0) return state.SkipWithError("the round played no shot (no sample course?)");
  state.counters["shots"] = shots;
}
BENCHMARK(BM_EighteenHoleStrokeRound)->Unit(benchmark::kMillisecond);

void BM_EighteenHoleLoadsAlone(benchmark::State &state) {
  benchsupport::ProgramFolder();
  int loaded = 0;
  for (auto _ : state) {
    GolfHarness harness;
    harness.UseSampleCourses();
    const int32_t index = FindCourseByName(kCourse);
    loaded = 0;
    for (int hole = 1; hole <= 18; ++hole) {
      UnloadCourse();
      FreeHoleData();
      loaded += index >= 0 && LoadCourseFiles(index, hole, false) == 0;
    }
  }
  UnloadCourse();
  FreeHoleData();
  if (loaded != 18) state.SkipWithError("the sample course's 18 holes did not all load");
}
BENCHMARK(BM_EighteenHoleLoadsAlone)->Unit(benchmark::kMillisecond);

}  // namespace
