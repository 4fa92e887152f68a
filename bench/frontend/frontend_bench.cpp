// The main menu from OpenMainMenu to its first present (its 35 fonts, the
// DCT background and 10 controls) beside a raw read of the files it opens
// and memcpy of one 800 x 600 16-bit page; and one credits page drawn and
// presented beside memset of the credit area.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "menu_bench.h"
#include "app/winmain.h"
#include "frontend/credits.h"
#include "frontend/main_menu.h"
#include "platform/files_fs.h"
#include "sys/datafolders.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"
#include "program_folder.h"

namespace {

bool Ready(benchmark::State &state) { return benchsupport::StartMenus(state); }

void BM_OpenMainMenuToFirstPresent(benchmark::State &state) {
  if (!Ready(state)) return;
  for (auto _ : state) {
    OpenMainMenu(nullptr);
    JW_UpdateScreen();
  }
  delete gCurrentScreen;
  gCurrentScreen = nullptr;
}

// The peer: the bytes of the menu's picture, animation and 35 fonts read
// whole, and one page copied.
void BM_RawReadOfMenuFilesAndPageCopy(benchmark::State &state) {
  namespace fs = std::filesystem;
  const fs::path data = fs::path(benchsupport::ProgramFolder()) / "DATA";
  std::vector<fs::path> files = {data / "MENUS" / "bgmain.dct", data / "MENUS" / "logoanim.fsh"};
  for (const auto &e : fs::directory_iterator(data / "FONTS"))
    if (e.path().extension() == ".ffn" && files.size() < 37) files.push_back(e.path());
  std::vector<uint16_t> from(800 * 600, 0x1234), to(800 * 600);
  for (auto _ : state) {
    size_t total = 0;
    for (const fs::path &f : files) {
      std::ifstream in(f, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      total += bytes.size();
    }
    std::memcpy(to.data(), from.data(), from.size() * 2);
    benchmark::DoNotOptimize(total);
    benchmark::DoNotOptimize(to.data());
  }
}

void BM_CreditsPage(benchmark::State &state) {
  if (!Ready(state)) return;
  int32_t line = 0;
  for (auto _ : state) {
    line = DrawCreditsPage(line);
    if (line >= kCreditLines) line = 0;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 800 * 375 * 2);
}

// The peer: memset of the credit area's bytes (800 x 375, 16 bits).
void BM_MemsetCreditArea(benchmark::State &state) {
  std::vector<uint16_t> area(800 * 375);
  for (auto _ : state) {
    std::memset(area.data(), static_cast<int>(state.iterations() & 0xFF), area.size() * 2);
    benchmark::DoNotOptimize(area.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 800 * 375 * 2);
}

BENCHMARK(BM_OpenMainMenuToFirstPresent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawReadOfMenuFilesAndPageCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreditsPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemsetCreditArea)->Unit(benchmark::kMicrosecond);

}  // namespace

