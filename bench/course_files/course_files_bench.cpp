// Loading the sample courses' files: the largest hole's archive through the
// hole loader beside a plain read of the same file, and the course catalogue
// beside a plain walk of the course folders reading each "COURSE.DAT".
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "course/course_catalogue.h"
#include "course/holes/hole_files.h"
#include "platform/files_fs.h"
#include "sys/datafolders.h"

namespace {

namespace fs = std::filesystem;

struct Setup {
  fs::path courses;
  fs::path largest;  // the largest hole archive
  Setup() {
    if (!std::getenv("QRL_PROGRAM_DIR")) setenv("QRL_PROGRAM_DIR", QRL_PROGRAM_DIR_BUILD, 1);
    PLAT_FilesSetRoots({});
    SetUpDataFolders();
    courses = fs::path(std::getenv("QRL_PROGRAM_DIR")) / "DATA" / "COURSES";
    uintmax_t best = 0;
    // The courses are the folders; shared art (the pin flag) lies beside them.
    for (const auto &course : fs::directory_iterator(courses)) {
      if (!course.is_directory()) continue;
      for (const auto &file : fs::directory_iterator(course.path()))
        if (file.path().extension() == ".HBF" && file.file_size() > best) {
          best = file.file_size();
          largest = file.path();
        }
    }
    if (largest.empty()) {
      std::fprintf(stderr, "bench_course_files: no hole archive under %s\n", courses.c_str());
      std::exit(1);
    }
  }
};

Setup &Data() {
  static Setup setup;
  return setup;
}

void BM_LoadLargestHole(benchmark::State &state) {
  Setup &d = Data();
  JW_FileSpec folder = gProgramFolderSpec;
  JW_AppendFolder(&folder, "|DATA|COURSES");
  JW_AppendFolder(&folder, d.largest.parent_path().filename().c_str());
  const std::string name = d.largest.filename().string();
  for (auto _ : state) {
    CourseLoadContext context{};
    int16_t pin = 0;
    if (LoadHoleFiles(&folder, name.c_str(), true, false, &pin, false, &context, false) != 0)
      state.SkipWithError("the hole did not load");
    FreeHoleData();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(d.largest)));
  state.SetLabel(d.largest.parent_path().filename().string() + "/" + name);
}
BENCHMARK(BM_LoadLargestHole)->Unit(benchmark::kMillisecond);

// Peer: the same archive read whole with the standard library.
void BM_ReadLargestHolePlain(benchmark::State &state) {
  Setup &d = Data();
  for (auto _ : state) {
    std::ifstream in(d.largest, std::ios::binary);
    std::vector<char> bytes(fs::file_size(d.largest));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(d.largest)));
}
BENCHMARK(BM_ReadLargestHolePlain)->Unit(benchmark::kMillisecond);

void BM_BuildCourseCatalogue(benchmark::State &state) {
  Data();
  for (auto _ : state) {
    BuildCourseCatalogue();
    benchmark::DoNotOptimize(GetCourseCount());
  }
  FreeCourseCatalogue();
}
BENCHMARK(BM_BuildCourseCatalogue)->Unit(benchmark::kMicrosecond);

// Peer: the folders listed and each "COURSE.DAT" and "GUID.DAT" read with the
// standard library.
void BM_WalkCourseFoldersPlain(benchmark::State &state) {
  Setup &d = Data();
  for (auto _ : state) {
    size_t bytes = 0;
    for (const auto &course : fs::directory_iterator(d.courses)) {
      if (!course.is_directory()) continue;
      for (const char *file : {"COURSE.DAT", "GUID.DAT"}) {
        std::ifstream in(course.path() / file, std::ios::binary);
        bytes += std::string(std::istreambuf_iterator<char>(in), {}).size();
      }
    }
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_WalkCourseFoldersPlain)->Unit(benchmark::kMicrosecond);

}  // namespace
