// Loading a sample course with a warm file cache: the check of all 18
// holes, and one hole loaded whole (description, gallery, physics world,
// scorecard, hole files, gallery placement, object index, horizons), each
// beside a plain read of the files it opens.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "course/course_catalogue.h"
#include "course/course_load.h"
#include "platform/files_fs.h"
#include "sys/datafolders.h"

namespace {

namespace fs = std::filesystem;

struct Setup {
  fs::path courses;
  int32_t harrow = -1;
  Setup() {
    if (!std::getenv("QRL_PROGRAM_DIR")) setenv("QRL_PROGRAM_DIR", QRL_PROGRAM_DIR_BUILD, 1);
    PLAT_FilesSetRoots({});
    SetUpDataFolders();
    BuildCourseCatalogue();
    harrow = FindCourseByName("HARROW");
    courses = fs::path(std::getenv("QRL_PROGRAM_DIR")) / "DATA" / "COURSES";
  }
};

Setup &Data() {
  static Setup setup;
  return setup;
}

size_t ReadWhole(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes(static_cast<size_t>(fs::file_size(file)));
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes.size();
}

void BM_CheckCourseHoles(benchmark::State &state) {
  Setup &d = Data();
  for (auto _ : state)
    if (CheckCourseHoles(d.harrow, true) != 0) state.SkipWithError("the check failed");
}
BENCHMARK(BM_CheckCourseHoles)->Unit(benchmark::kMillisecond);

// The peer: reading the 18 hole archives whole.
void BM_ReadHoleArchives(benchmark::State &state) {
  Setup &d = Data();
  for (auto _ : state) {
    size_t bytes = 0;
    for (int hole = 1; hole <= 18; ++hole) {
      char name[16];
      std::snprintf(name, sizeof name, "H%02d.HBF", hole);
      bytes += ReadWhole(d.courses / "HARROW" / name);
    }
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_ReadHoleArchives)->Unit(benchmark::kMillisecond);

void BM_LoadOneHole(benchmark::State &state) {
  Setup &d = Data();
  for (auto _ : state) {
    if (LoadCourseFiles(d.harrow, 1, false) != 0) state.SkipWithError("the hole did not load");
    UnloadCourse();
    FreeHoleData();
  }
}
BENCHMARK(BM_LoadOneHole)->Unit(benchmark::kMillisecond);

// The peer: reading the files one hole's load opens.
void BM_ReadOneHolesFiles(benchmark::State &state) {
  Setup &d = Data();
  const fs::path h = d.courses / "HARROW";
  const std::vector<fs::path> files = {h / "H01.HNF", h / "H01.HBF", h / "TERRAIN.FSH", h / "SCRCARD.ASC",
                                       h / "horiz.viv", d.courses / "GENERAL" / "gallery.viv",
                                       d.courses / "GENERAL" / "phyworld.xnf", d.courses / "pinflag.fsh"};
  for (auto _ : state) {
    size_t bytes = 0;
    for (const fs::path &f : files) bytes += ReadWhole(f);
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_ReadOneHolesFiles)->Unit(benchmark::kMillisecond);

}  // namespace
