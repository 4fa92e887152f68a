// One arrow key on the course selection (the course made the game's, its
// files found, its description read, the logo and beauty shot loaded and
// the screen drawn again) beside a raw read of the files it opens; and the
// practice screen built (its scorecard, three hole-button files and 18
// buttons) beside memcpy of an 800 x 600 16-bit page.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "course/course_catalogue.h"
#include "frontend/course_select_screen.h"
#include "frontend/frontend_seams.h"
#include "frontend/practice_screen.h"
#include "menu_bench.h"
#include "game/flow/current_game.h"
#include "sys/datafolders.h"
#include "ui/controls/tree_list_box.h"
#include "ui/screen_manager.h"
#include "program_folder.h"

namespace {

namespace fs = std::filesystem;

class PracticeModeGame : public GameModeBase {
 public:
  uint16_t GetGameMode(uint32_t) override { return 1; }
};

bool Ready(benchmark::State &state) {
  if (!benchsupport::StartMenus(state)) return false;
  static const bool once = [] {
    SetUpDataFolders();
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

void BM_CourseArrowKey(benchmark::State &state) {
  if (!Ready(state)) return;
  GameModeBase game;
  gCurrentGame = &game;
  OpenCourseSelect(nullptr);
  if (!gCourseList || !gCourseList->Items() || !gCourseList->Items()->next) {
    state.SkipWithError("fewer than two courses");
    return;
  }
  TreeListItem *rows[2] = {gCourseList->Items(), gCourseList->Items()->next};
  int k = 0;
  for (auto _ : state) {
    // Down, then up: each press chooses the other course.
    k ^= 1;
    rows[k]->Select();
    SelectCourse(rows[k]);
  }
  delete gCurrentScreen;
  gCurrentScreen = nullptr;
  gCurrentGame = nullptr;
}

// The peer: the files one choice opens, read whole.
void BM_RawReadOfCourseFiles(benchmark::State &state) {
  const fs::path courses = fs::path(benchsupport::ProgramFolder()) / "DATA" / "COURSES";
  const fs::path files[] = {courses / "HARROW" / "COURSE.DAT", courses / "HARROW" / "zqpract.dat",
                            courses / "HARROW" / "Logo.fsh", courses / "HARROW" / "Beauty.fsh",
                            courses / "HARROW" / "H01.HNF"};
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

void BM_PracticeScreenBuild(benchmark::State &state) {
  if (!Ready(state)) return;
  PracticeModeGame game;
  gCurrentGame = &game;
  game.courseSelection.LoadCourseNames(static_cast<uint16_t>(FindCourseByName("HARROW")));
  GetCourseVideoSpec();
  for (auto _ : state) {
    auto *screen = new PracticeScreen(0x808, 0);
    screen->Show(0);
    benchmark::DoNotOptimize(screen->holeButtons_[17]);
    delete screen;
  }
  gPracticeScreen = nullptr;
  gCurrentGame = nullptr;
}

// The peer: one 800 x 600 16-bit page copied.
void BM_MemcpyOfPage(benchmark::State &state) {
  std::vector<uint16_t> from(800 * 600, 0x1234), to(800 * 600);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * sizeof from[0]);
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(from.size() * sizeof from[0]));
}

BENCHMARK(BM_CourseArrowKey)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawReadOfCourseFiles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PracticeScreenBuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyOfPage)->Unit(benchmark::kMicrosecond);

}  // namespace
