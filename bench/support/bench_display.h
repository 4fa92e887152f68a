// The display the benchmarks present through: the software renderer module
// of the program folder in an 800 x 600 video mode and the game's display
// worlds, started once per program. False when the module is missing.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "gfx/cora/display.h"
#include "gfx/drovak/drovak_driver.h"
#include "gfx/jw/jw_graphics.h"
#include "platform/files_fs.h"
#include "platform/platform.h"
#include "sys/appstate.h"
#include "sys/cora/cora_mem.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_file.h"
#include "program_folder.h"

namespace benchsupport {

constexpr int kDisplayWidth = 800, kDisplayHeight = 600;

inline bool StartDisplay() {
  static const bool started = [] {
    if (!MEM_pools[0]) MEM_init(64u << 20);
    PLAT_ForceHeadless(true);
    CORA_displayrequest.width = kDisplayWidth;
    CORA_displayrequest.height = kDisplayHeight;
    CORA_displayrequest.pagecount = 2;
    if (!DROVAKDRIVER_set("plainpixz") || !GRAPH_set3dmode(kDisplayWidth, kDisplayHeight, 16, 2, 0)) return false;
    SetAppActive();
    return JW_CreateDisplay(nullptr, &gScreenRect, 16) == 1;
  }();
  return started;
}

// The program folder's sample data: its menus (the main archive) and fonts.
inline void UseSampleFolders() {
  PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, benchsupport::ProgramFolder(), "QRL3D"}});
  PLAT_FilesForgetAll();
  JW_GetAppFolderSpec(&gMenusSpec);
  JW_AppendFolder(&gMenusSpec, "|DATA|MENUS");
  JW_GetAppFolderSpec(&gFontsSpec);
  JW_AppendFolder(&gFontsSpec, "|DATA|FONTS");
}

// One full-screen present per iteration: the whole screen dirty, then
// JW_UpdateScreen.
inline void PresentFullScreen(benchmark::State &state) {
  if (!StartDisplay()) {
    state.SkipWithError("no renderer module");
    return;
  }
  for (auto _ : state) {
    JW_AddDirtyRect(&gScreenRect);
    JW_UpdateScreen();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kDisplayWidth * kDisplayHeight * 2);
}

}  // namespace benchsupport
