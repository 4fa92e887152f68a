// Loading every text from the game text file, with its lines in load order
// and reversed (each look-up then rewinds once), beside one fread of the
// same file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files_fs.h"
#include "platform/platform.h"
#include "ui/game_text.h"

namespace {

namespace fs = std::filesystem;

// The data tool's file, or null when the sample data is not there.
std::string SampleFile() {
  std::ifstream in(PLAT_ProgramFolder() + "/DATA/MENUS/GameText.dat", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A drive C: holding the file, its lines reversed when asked.
fs::path Drive(const std::string &bytes, bool reversed) {
  const fs::path dir = fs::temp_directory_path() /
                       ("qrl_text_bench_" + std::to_string(::getpid()) + (reversed ? "_r" : "_s"));
  fs::create_directories(dir / "DATA" / "MENUS");
  std::string out = bytes;
  if (reversed) {
    std::vector<std::string> lines;
    std::stringstream in(bytes);
    for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
    std::reverse(lines.begin(), lines.end());
    out.clear();
    for (const std::string &l : lines) out += l;
  }
  std::ofstream(dir / "DATA" / "MENUS" / "GameText.dat", std::ios::binary) << out;
  return dir;
}

void UseDrive(const fs::path &dir) {
  PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, dir.string(), "QRL3D"}});
  PLAT_FilesForgetAll();
}

void Load(benchmark::State &state, bool reversed) {
  const std::string bytes = SampleFile();
  if (bytes.empty()) {
    state.SkipWithError("no sample GameText.dat in the program folder");
    return;
  }
  const fs::path dir = Drive(bytes, reversed);
  UseDrive(dir);
  gLanguageId = 1;
  for (auto _ : state) {
    LoadAllStrings();
    benchmark::DoNotOptimize(gDarvoHanroStr);
    state.PauseTiming();
    FreeAllStrings();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
  PLAT_FilesSetRoots({});
  fs::remove_all(dir);
}

void BM_LoadAllStringsSorted(benchmark::State &state) { Load(state, false); }
void BM_LoadAllStringsReversed(benchmark::State &state) { Load(state, true); }

// The peer: one fread of the whole file.
void BM_FreadWholeFile(benchmark::State &state) {
  const std::string bytes = SampleFile();
  if (bytes.empty()) {
    state.SkipWithError("no sample GameText.dat in the program folder");
    return;
  }
  const fs::path dir = Drive(bytes, false);
  const std::string path = (dir / "DATA" / "MENUS" / "GameText.dat").string();
  std::vector<char> buffer(bytes.size());
  for (auto _ : state) {
    FILE *f = std::fopen(path.c_str(), "rb");
    benchmark::DoNotOptimize(std::fread(buffer.data(), 1, buffer.size(), f));
    std::fclose(f);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
  fs::remove_all(dir);
}

BENCHMARK(BM_LoadAllStringsSorted)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadAllStringsReversed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreadWholeFile)->Unit(benchmark::kMicrosecond);

}  // namespace
