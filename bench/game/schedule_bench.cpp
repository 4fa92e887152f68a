// Schedules: every sample schedule file parsed (the custom and multi-course
// events and the 22 season files), beside the yardstick of reading the
// same bytes with std::ifstream; and a tour season of 20 events sat out
// with SkipEvent over the 100 golfers of "qrltour.rst", each event
// simulated whole (compare BM_SimulatedEvent200 of the same run).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "course/course_catalogue.h"
#include "course/course_graphics.h"
#include "game/events/schedule.h"
#include "game/events/season_tour.h"
#include "game/flow/course_selection.h"
#include "platform/files_fs.h"
#include "program_folder.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_mem.h"
#include "ui/game_text.h"

namespace {

// The sample program folder as drive C, its catalogue and texts loaded, for
// one benchmark's time: the file roots go back to the program's own after it.
class InProgramFolder {
 public:
  // The roots are set first so that the data folders and the catalogue are looked up under the
  // sample folder. A catalogue that fails to build leaves ready_ false instead of ending the run,
  // so a benchmark must ask Ready() before it loads a schedule.
  InProgramFolder() {
    PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, benchsupport::ProgramFolder(), "QRL3D"}});
    PLAT_FilesForgetAll();
    SetUpDataFolders();
    ready_ = BuildCourseCatalogue() == 0;
    SetLanguage(1);
    gGameTextLookup = LookupGameText;
  }
  // Runs on the early SkipWithError returns too, so a benchmark that found no catalogue still
  // clears the roots for the next one.
  ~InProgramFolder() {
    PLAT_FilesSetRoots({});
    PLAT_FilesForgetAll();
  }
  // A copy would clear the roots at its own end while the first object still relies on them.
  InProgramFolder(const InProgramFolder &) = delete;
  InProgramFolder &operator=(const InProgramFolder &) = delete;
  bool Ready() const { return ready_; }

 private:
  bool ready_ = false;
};

// Two fixed names and a pair for each of 11 stages, 2 + 11 * 2 = 24 in all: one name for each load
// call in BM_ParseEverySampleSchedule.
std::vector<std::string> ScheduleFiles() {
  std::vector<std::string> names = {kCustomScheduleFile, kMultiCourseScheduleFile};
  for (int stage = 1; stage <= 11; ++stage) {
    char name[32];
    std::snprintf(name, sizeof name, kQualifyingStageFormat, stage);
    names.emplace_back(name);
    std::snprintf(name, sizeof name, kTourStageFormat, stage);
    names.emplace_back(name);
  }
  return names;
}

void BM_ParseEverySampleSchedule(benchmark::State &state) {
  InProgramFolder in;
  if (!in.Ready()) return state.SkipWithError("no course catalogue in the program folder (run mkdata)");
  int32_t events = 0;
  for (auto _ : state) {
    Schedule::LoadCustom();
    Schedule::LoadMultiCourse();
    // Assigned, not added, so the sum starts afresh in each pass and the counter shows the events
    // of one pass, however many iterations are run.
    events = Schedule::GetEventCount(&gCustomSchedule) + Schedule::GetEventCount(&gMultiCourseSchedule);
    for (int32_t stage = 1; stage <= 11; ++stage) {
      // Both stage loads leave their result in gSeasonSchedule, so the count is taken after each
      // one, before the next load replaces it.
      Schedule::LoadQualifyingStage(stage);
      events += Schedule::GetEventCount(&gSeasonSchedule);
      Schedule::LoadTourStage(stage);
      events += Schedule::GetEventCount(&gSeasonSchedule);
    }
  }
  for (JW_Handle *h : {&gCustomSchedule, &gSeasonSchedule, &gMultiCourseSchedule}) Schedule::Dispose(h);
  if (events == 0) return state.SkipWithError("no sample schedule held an event");
  state.counters["events"] = events;
}
BENCHMARK(BM_ParseEverySampleSchedule)->Unit(benchmark::kMillisecond);

void BM_IfstreamReadEverySampleSchedule(benchmark::State &state) {
  const char *program = benchsupport::ProgramFolder();
  const std::vector<std::string> names = ScheduleFiles();
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const std::string &name : names) {
      // A file that does not open reads as an empty string and adds 0 bytes; the benchmark is
      // skipped only when the whole pass adds up to nothing.
      std::ifstream in(std::string(program) + "/schedule/" + name, std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      bytes += text.size();
      benchmark::DoNotOptimize(text.data());
    }
  }
  if (bytes == 0) return state.SkipWithError("no sample schedule file in the program folder");
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_IfstreamReadEverySampleSchedule)->Unit(benchmark::kMillisecond);

void BM_TourSeasonSatOut(benchmark::State &state) {
  InProgramFolder in;
  if (!in.Ready()) return state.SkipWithError("no course catalogue in the program folder (run mkdata)");
  // The simulated events need a scorecard but no course is loaded, so one is made by hand: par 4
  // on 18 holes, 72 in all, and a purse that falls by 1000 a place, 90000 for index 0, 89000 for
  // index 1.
  gScorecard = JW_MemNewHandle(sizeof(ScorecardRecord), JW_MEM_CLEAR);
  auto *card = static_cast<ScorecardRecord *>(JW_MemLockHandle(gScorecard));
  for (int h = 0; h < 18; ++h) card->par[h] = 4;
  for (int i = 0; i < kPrizePlaces; ++i) card->tourneyPurse[i] = 90000 - 1000 * i;
  JW_MemUnlockHandle(gScorecard);
  auto *game = new QRLTourEvent;
  gCurrentGame = game;
  int32_t events = 0;
  for (auto _ : state) {
    // One game object serves all iterations, so the stage, the tour mark, the flags and the roster
    // are put back here; otherwise a second iteration would begin where the first season ended.
    game->stage = 0;
    game->onTour = 1;
    game->eventFlags = 0;
    game->tourRoster->Reset(0);
    game->BeginStage();
    events = 0;
    while (game->StartNextEvent()) {
      game->SkipEvent();
      ++events;
      // The season ends either here or when StartNextEvent finds no further event. The flag must
      // be tested before the flags are cleared for the next event, or the end of the season would
      // be lost.
      if (game->eventFlags & kSeasonOver) break;
      game->eventFlags = 0;
    }
  }
  state.counters["events"] = events;
  // Read while the game still exists, since the roster is reached through it.
  state.counters["field"] = game->tourRoster->entryCount;
  const bool played = events > 0;
  // The global lets go of the game before the delete, so it does not point at freed memory.
  gCurrentGame = nullptr;
  delete game;
  JW_MemDisposeHandle(gScorecard);
  gScorecard = 0;
  Schedule::Dispose(&gSeasonSchedule);
  // The skip is reported after the clean-up, so an empty season gives back the game, the scorecard
  // and the schedule as well.
  if (!played) state.SkipWithError("the season held no event");
}
BENCHMARK(BM_TourSeasonSatOut)->Unit(benchmark::kMillisecond);

}  // namespace
