// One menu frame with the sweeping light at 800 x 600 (the light erased,
// moved on and drawn) beside memcpy of the area the light saves under it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "../support/bench_display.h"
#include "gfx/cora/window.h"
#include "gfx/jw/shell_anim.h"
#include "platform/files_fs.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_file.h"
#include "ui/dialog.h"
#include "ui/zel_menu.h"

namespace {

bool UseSampleMenus() {
  benchsupport::UseSampleFolders();
  return true;
}

// The light's frame interval: each update finds it due to move.
constexpr uint32_t kLightStepMs = 17;

// A menu with a fresh light, or null (the benchmark skipped) without the
// renderer module or the light's art.
std::unique_ptr<ZelMenu> LitMenu(benchmark::State &state) {
  if (!benchsupport::StartDisplay() || !UseSampleMenus()) {
    state.SkipWithError("no renderer module");
    return nullptr;
  }
  DeleteMenuLight();
  auto menu = std::make_unique<ZelMenu>(nullptr, nullptr, 0, 0, MainArchive(), 1, 0);
  if (!gMenuLight || !gMenuLight->shapes || !gMenuLight->smallSave) {
    state.SkipWithError("no \"amlight.fsh\" in the sample data");
    return nullptr;
  }
  return menu;
}

void BM_MenuFrameWithLight(benchmark::State &state) {
  const auto menu = LitMenu(state);
  if (!menu) return;
  menu->Show(0);
  uint32_t tick = gFrameTick;
  for (auto _ : state) {
    gFrameTick = tick += kLightStepMs;
    menu->Update();
    if (!gMenuLight->Playing()) gMenuLight->Restart();  // the sweep again
  }
  DeleteMenuLight();
}

// The peer: copying the rows of the light's save-under window once.
void BM_MemcpyLightSaveArea(benchmark::State &state) {
  const auto menu = LitMenu(state);
  if (!menu) return;
  const WINDOW *save = gMenuLight->smallSave;
  const size_t bytes = static_cast<size_t>(save->width) * save->height * 2;
  std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
  DeleteMenuLight();
}

BENCHMARK(BM_MenuFrameWithLight)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyLightSaveArea)->Unit(benchmark::kMicrosecond);

}  // namespace
