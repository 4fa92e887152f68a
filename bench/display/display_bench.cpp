// A full-screen present (JW_UpdateScreen of one 800 x 600 dirty rectangle
// onto the software renderer's shown page) against memcpy of the same
// bytes, the merge of 1000 overlapping dirty zones, and the software
// cursor's draw and erase of one present against row copies of its
// 25 x 25 save-under.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "../support/bench_display.h"
#include "gfx/cora/display.h"
#include "gfx/drovak/drovak_driver.h"
#include "gfx/jw/cursor.h"
#include "gfx/jw/shell_anim.h"
#include "gfx/jw/jw_graphics.h"
#include "gfx/jw/zone.h"
#include "platform/files_fs.h"
#include "platform/platform.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_file.h"
#include "sys/appstate.h"
#include "sys/cora/cora_mem.h"
#include "program_folder.h"

namespace {

constexpr int kW = 800, kH = 600;

using benchsupport::StartDisplay;

void BM_PresentFullScreen(benchmark::State &state) { benchsupport::PresentFullScreen(state); }
BENCHMARK(BM_PresentFullScreen);

void BM_MemcpyFullScreen(benchmark::State &state) {
  std::vector<uint8_t> from(kW * kH * 2, 7), to(kW * kH * 2);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 2);
}
BENCHMARK(BM_MemcpyFullScreen);

// 1000 zones of 60 x 40 on a 20-pixel grid: each overlaps its neighbours.
void BM_Merge1000OverlappingZones(benchmark::State &state) {
  if (!MEM_pools[0]) MEM_init(64u << 20);
  ZONE_init(nullptr, 1000);
  for (auto _ : state) {
    ZONE_reset();
    for (int i = 0; i < 1000; ++i) ZONE_addrect((i % 40) * 20, (i / 40) * 20, 60, 40);
    ZONE_merge();
    benchmark::DoNotOptimize(ZONE_outputcount());
  }
  state.counters["zones out"] = ZONE_outputcount();
}
BENCHMARK(BM_Merge1000OverlappingZones);

// The arrow from the data tool's 800-wide interface art, drawn into the
// work page and erased again, as every present does.
void BM_CursorDrawAndErase(benchmark::State &state) {
  if (!StartDisplay()) {
    state.SkipWithError("no renderer module");
    return;
  }
  PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, benchsupport::ProgramFolder(), "QRL3D"}});
  PLAT_FilesForgetAll();
  JW_GetAppFolderSpec(&gInterfaceArtSpec[1]);
  JW_AppendFolder(&gInterfaceArtSpec[1], "|DATA|UI800");
  JW_InitCursors();
  if (!gArrowCursor || !gArrowCursor->shapes) {
    state.SkipWithError("no cursor art");
    return;
  }
  gMouseX = 400, gMouseY = 300;
  uint32_t tick = 0;
  for (auto _ : state) {
    gFrameTick = tick += 16;
    JW_DrawCursor();
    JW_EraseCursor();
    JW_ResetDirtyRects();
  }
  JW_RestoreSystemCursor();
}
BENCHMARK(BM_CursorDrawAndErase)->Unit(benchmark::kMicrosecond);

// The peer: the save and the restore as plain row copies.
void BM_MemcpyCursorSaveAndRestore(benchmark::State &state) {
  std::vector<uint16_t> page(kW * kH, 7), save(25 * 25);
  for (auto _ : state) {
    for (int y = 0; y < 25; ++y) std::memcpy(&save[y * 25], &page[(300 + y) * kW + 400], 50);
    for (int y = 0; y < 25; ++y) std::memcpy(&page[(300 + y) * kW + 400], &save[y * 25], 50);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyCursorSaveAndRestore)->Unit(benchmark::kMicrosecond);

}  // namespace
