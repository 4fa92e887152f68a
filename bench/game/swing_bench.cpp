// Loading a golfer's swing image before a shot: found in the program's image
// folder (level 0) and in its "TEMP" copy (level 1, after a miss on the
// hard disk). The yardstick is a plain read of the same file into memory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "game/records/golfer_record.h"
#include "game/records/golfer_roster.h"
#include "golfers/swing_art.h"
#include "platform/files_fs.h"
#include "sys/datafolders.h"

namespace {

constexpr uint32_t kGolfer = 15;

struct Scratch {
  std::filesystem::path base, level0File;
  Scratch() {
    base = std::filesystem::temp_directory_path() / ("qrl_swing_bench_" + std::to_string(::getpid()));
    std::filesystem::remove_all(base);
    InitBuiltInGolfers();
    // Pair 0 on the hard disk, pair 1 only in TEMP.
    for (uint32_t pair : {0u, 1u}) {
      const SwingEntry *e = RosterSwingEntry(kGolfer, pair, 0);
      const auto folder = pair == 0 ? base / "hd" / "data" / "golfer" : base / "hd" / "TEMP" / "data" / "golfer";
      std::filesystem::create_directories(folder);
      const std::vector<uint8_t> bytes = SwingImageFile(GolferRoster, kGolfer, pair, 0, false);
      std::ofstream(folder / e->fileName, std::ios::binary)
          .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
      if (pair == 0) level0File = folder / e->fileName;
    }
    PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, (base / "hd").string(), "QRL3D"}});
    JW_GetAppFolderSpec(&gProgramFolderSpec);
  }
  ~Scratch() {
    PLAT_FilesSetRoots({});
    std::filesystem::remove_all(base);
  }
};

Scratch &TheScratch() {
  static Scratch scratch;
  return scratch;
}

void LoadAt(benchmark::State &state, uint32_t id) {
  TheScratch();
  GolferRecord r;
  r.golferIndex = kGolfer;
  for (auto _ : state) {
    if (r.LoadSwingImage(0, id, nullptr, 0, 0, 0) != 0) {
      state.SkipWithError("swing image not loaded");
      break;
    }
    r.golferAnim[0]->FreeImages();
  }
}

void BM_LoadSwingImageLevel0(benchmark::State &state) { LoadAt(state, 0); }
void BM_LoadSwingImageLevel1(benchmark::State &state) { LoadAt(state, 2); }

void BM_PlainFileRead(benchmark::State &state) {
  const std::filesystem::path file = TheScratch().level0File;
  for (auto _ : state) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    benchmark::DoNotOptimize(bytes.data());
  }
}

BENCHMARK(BM_LoadSwingImageLevel0);
BENCHMARK(BM_LoadSwingImageLevel1);
BENCHMARK(BM_PlainFileRead);

}  // namespace
