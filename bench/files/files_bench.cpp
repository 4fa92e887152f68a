// Opens per second in a folder of 1000 files: a plain open of the exact
// host path against the file layer's open by volume label with the name
// written in the same case, and in another case (matched through the name
// cache).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files_fs.h"
#include "sys/jw/jw_file.h"

namespace {

constexpr int kFiles = 1000;

struct Folder {
  std::filesystem::path root;
  Folder() {
    root = std::filesystem::temp_directory_path() / ("qrl_files_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "DATA" / "Many");
    for (int i = 0; i < kFiles; ++i) std::ofstream(root / "DATA" / "Many" / Name(i)) << "x";
    PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, root.string(), "BENCH"}});
  }
  ~Folder() {
    PLAT_FilesSetRoots({});
    std::filesystem::remove_all(root);
  }
  static std::string Name(int i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "File%04d.Dat", i);
    return buf;
  }
};

Folder &TheFolder() {
  static Folder folder;
  return folder;
}

JW_FileSpec Spec() {
  JW_FileSpec s{};
  JW_SetVolumeLabel(&s, "BENCH");
  JW_SetFolder(&s, "\\DATA\\MANY");  // the folder itself is written in another case
  return s;
}

std::string Lower(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void BM_PlainOpen(benchmark::State &state) {
  const std::string dir = (TheFolder().root / "DATA" / "Many").string();
  int i = 0;
  for (auto _ : state) {
    int32_t h = 0;
    if (PLAT_FileOpen(dir + "/" + Folder::Name(i++ % kFiles), PLAT_OPEN_READ, h) != 0)
      state.SkipWithError("open failed");
    PLAT_FileClose(h);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainOpen);

void BM_JwOpen(benchmark::State &state, bool otherCase) {
  TheFolder();
  JW_FileSpec spec = Spec();
  int i = 0;
  for (auto _ : state) {
    std::string name = Folder::Name(i++ % kFiles);
    if (otherCase) name = Lower(name);
    JW_FileHandle h = 0;
    if (JW_OpenFile(&spec, name.c_str(), JW_OPEN_READ, &h) != 0) state.SkipWithError("open failed");
    JW_CloseFile(h);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_JwOpen, caseless_folder_exact_name, false);
BENCHMARK_CAPTURE(BM_JwOpen, caseless_folder_other_case_name, true);

void BM_JwFileExistsMissing(benchmark::State &state) {
  TheFolder();
  JW_FileSpec spec = Spec();
  for (auto _ : state) benchmark::DoNotOptimize(JW_FileExists(&spec, "nothere.dat"));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_JwFileExistsMissing);

}  // namespace
