// The menus' benchmark set-up: the display started through the renderer
// module, the sample program folder as drive C, the menus' and fonts'
// folders, the main window's queue window, a test clock (waits take no
// time) and language 1. False, with the state told, without a renderer
// module.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/bench_display.h"
#include "app/winmain.h"
#include "platform/files_fs.h"
#include "sys/cora/cora_mem.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_mem.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"
#include "program_folder.h"

namespace benchsupport {

inline bool StartMenus(benchmark::State &state) {
  if (!StartDisplay()) {
    state.SkipWithError("no renderer module");
    return false;
  }
  static const bool once = [] {
    PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, benchsupport::ProgramFolder(), "QRL3D"}});
    PLAT_FilesForgetAll();
    JW_GetAppFolderSpec(&gMenusSpec);
    JW_AppendFolder(&gMenusSpec, "|DATA|MENUS");
    JW_GetAppFolderSpec(&gFontsSpec);
    JW_AppendFolder(&gFontsSpec, "|DATA|FONTS");
    PLAT_RegisterClass("BenchQueue", MainWndProc, 0);
    if (!gQueueWindow) gQueueWindow = PLAT_CreateWindow(0, "BenchQueue", "queue", 0, 0, 0, 10, 10, 0);
    static PlatTestClock clock;
    static uint32_t now = 1000;
    clock.now = [] { return now; };
    clock.sleep = [](uint32_t ms) { now += ms; };
    PLAT_SetTestClock(&clock);
    SetLanguage(1);
    return true;
  }();
  return once;
}

// A program folder of the benchmark's own below the temporary folder
// ("<tag>.<pid>"), holding an empty "Players" folder, made drive C with the
// program and players folders pointed at it. Every one made is removed
// when the benchmark program ends.
inline std::filesystem::path MakeScratchProgramFolder(const std::string &tag) {
  namespace fs = std::filesystem;
  const fs::path r = fs::temp_directory_path() / (tag + "." + std::to_string(getpid()));
  fs::remove_all(r);
  fs::create_directories(r / "Players");
  if (!MEM_pools[0]) JW_MemInit();
  PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, r.string(), "QRL3D"}});
  PLAT_FilesForgetAll();
  JW_GetAppFolderSpec(&gProgramFolderSpec);
  gPlayersSpec = gProgramFolderSpec;
  JW_AppendFolder(&gPlayersSpec, gPlayersFolderName);
  static std::vector<fs::path> made;
  if (made.empty())
    std::atexit([] {
      for (const fs::path &p : made) fs::remove_all(p);
    });
  made.push_back(r);
  return r;
}

}  // namespace benchsupport
