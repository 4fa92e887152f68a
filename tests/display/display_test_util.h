// Shared by the display tests: a registry of their own, the test module
// folder as the program folder, the software renderer started the way the
// game's start-up starts it, and a renderer description whose mode list a
// test chooses.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/display_setup.h"
#include "app/winmain.h"
#include "gfx/cora/blit.h"
#include "gfx/cora/display.h"
#include "gfx/cora/libwindow.h"
#include "gfx/cora/window.h"
#include "gfx/drovak/drovak.h"
#include "gfx/drovak/drovak_driver.h"
#include "gfx/jw/jw_graphics.h"
#include "platform/files_fs.h"
#include "platform/platform.h"
#include "platform/registry_store.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_file.h"
#include "sys/cora/cora_mem.h"
#include "../support/scratch_program.h"

namespace dtest {

class Display : public ::testing::Test {
 protected:
  void SetUp() override {
    // One memory manager for the whole test program: starting it again would
    // free what earlier tests left in its pools.
    if (!MEM_pools[0]) {
      ASSERT_GT(MEM_initdefault(), 0);
    }
    PLAT_ForceHeadless(true);
    setenv("QRL_PROGRAM_DIR", DISPLAY_TEST_MODULES, 1);
    unsetenv("DROVAK_DRIVERNAME");
    dir_ = std::filesystem::temp_directory_path() / ("qrl_display_" + std::to_string(PLAT_GetProcessId()));
    std::filesystem::create_directories(dir_);
    REGSTORE_UseFile(dir_ + "/registry.txt");
    gScreenWidth = 800, gScreenHeight = 600, gScreenDepth = 16;
    gScreenRect = {0, 0, 800, 600};
    gDisplayModeIndex = 1;
    gHardware3DMode = 0;
    gScreenUpdatesEnabled = 1;
    gWorkPage = 0, gSparePage = 1, gBackgroundPage = 2;
    CORA_displayrequest.flags = 0;
    CORA_displayrequest.width = 800;
    CORA_displayrequest.height = 600;
    CORA_displayrequest.defaultdepth = 16;
    CORA_displayrequest.depthbuffer = 0;
    CORA_displayrequest.pagecount = 2;
    SetAppActive();
  }
  void TearDown() override {
    JW_DisposeDisplay();
    StopRenderer();
    REGSTORE_UseFile("");
    std::filesystem::remove_all(dir_);
    unsetenv("DROVAK_DRIVERNAME");
  }
  static void StopRenderer() {
    WINDOW_unset();
    GRAPH_close3d();
    DROVAKDRIVER_set(nullptr);
  }
  // The start-up's display path: the software renderer in the 800 x 600
  // mode, the display worlds, and one presented turn.
  void StartDisplay() {
    ASSERT_EQ(Setup3D(1, 0), 1);
    SetDisplayResolution(1, 0);
    ApplyDisplayMode(1, 2);
    ASSERT_TRUE(OpenGameDisplay(&gScreenRect, gScreenDepth));
    JW_AddDirtyRect(&gScreenRect);
    JW_UpdateScreen();
  }
  std::string dir_;
};

// Pixels of the renderer's shown page.
inline std::vector<uint16_t> ReadDisplay(int x, int y, int w, int h) {
  std::vector<uint16_t> pixels(static_cast<size_t>(w) * h);
  DROVAK.window(DROVAK_WINDOW_DISPLAY);
  DROVAK.readrect(x, y, w, h, pixels.data());
  DROVAK.window(DROVAK_WINDOW_NONE);
  return pixels;
}

// Fills a rectangle of a window with a pixel value.
inline void Fill(WINDOW *window, int x, int y, int w, int h, uint32_t value) {
  WINDOW_set(window);
  GRAPH_fillrect(x, y, w, h, value);
  WINDOW_unset();
}

// A renderer description offering the game's five sizes, each available or
// not by bit n of `available`; swapped into the loaded module's table.
class OfferedModes {
 public:
  explicit OfferedModes(uint32_t available, uint32_t maxTexture = 2048) {
    original_ = DROVAK.about;
    base_ = *original_();
    const int32_t w[5] = {640, 800, 1024, 1280, 1600}, h[5] = {480, 600, 768, 1024, 1200};
    for (int i = 0; i < 5; ++i)
      modes_[i + 1] = {w[i], h[i], 16, DROVAK_TEX_RGB_565, int32_t((available >> i) & 1), 3, 3, 0, 0, 0};
    base_.modes = modes_;
    base_.modeCount = 5;
    base_.maxTexWidth = base_.maxTexHeight = maxTexture;
    current_ = &base_;
    DROVAK.about = [] { return static_cast<const DROVAK_aboutrecord *>(current_); };
  }
  ~OfferedModes() { DROVAK.about = original_; }

 private:
  const DROVAK_aboutrecord *(*original_)();
  DROVAK_aboutrecord base_{};
  DROVAK_mode modes_[6] = {};
  static inline const DROVAK_aboutrecord *current_ = nullptr;
};

constexpr uint16_t kPage = 0x39E7;  // a grey the sample art never uses

// The display started, both pages a plain grey, and the data tool's menus
// and 800-wide interface art folders found.
class WithArt : public Display {
 protected:
  void SetUp() override {
    Display::SetUp();
    PLAT_FilesSetRoots({testsupport::ProgramDrive(QRL_TEST_PROGRAM_DIR)});
    PLAT_FilesForgetAll();
    ASSERT_EQ(JW_GetAppFolderSpec(&gInterfaceArtSpec[1]), 0);
    JW_AppendFolder(&gInterfaceArtSpec[1], "|DATA|UI800");
    ASSERT_EQ(JW_GetAppFolderSpec(&gMenusSpec), 0);
    JW_AppendFolder(&gMenusSpec, "|DATA|MENUS");
    StartDisplay();
    for (int page : {gWorkPage, gBackgroundPage}) Fill(gPageWorlds[page].window, 0, 0, 800, 600, kPage);
    JW_AddDirtyRect(&gScreenRect);
    JW_UpdateScreen();
  }
  void TearDown() override {
    PLAT_SetTestClock(nullptr);
    gInterfaceArtSpec[1] = {};
    gMenusSpec = {};
    PLAT_FilesSetRoots({});
    PLAT_FilesForgetAll();
    Display::TearDown();
  }
  static uint16_t PagePixel(int x, int y) {
    const WINDOW *w = gPageWorlds[gWorkPage].window;
    return *reinterpret_cast<const uint16_t *>(w->pixels + y * w->pitch + x * 2);
  }
  // Pixels of the work page that are not the plain grey.
  static int PageDifferences() {
    int wrong = 0;
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 800; ++x) wrong += PagePixel(x, y) != kPage;
    return wrong;
  }
};

}  // namespace dtest
