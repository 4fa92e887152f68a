// The software scene's tests: the software renderer module of the program
// folder started headless at 640 x 480, whose page windows the fillers and
// the draw lists draw into; and the first sample hole loaded on top of it
// through the scene's course link (its textures, palettes, masks and object
// images bound, the draw lists made).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/display_setup.h"
#include "app/winmain.h"
#include "course/course_catalogue.h"
#include "course/course_load.h"
#include "course/holes/hole_files.h"
#include "gfx/cora/blit.h"
#include "gfx/cora/display.h"
#include "gfx/cora/window.h"
#include "gfx/drovak/drovak_driver.h"
#include "gfx/jw/jw_graphics.h"
#include "platform/files_fs.h"
#include "platform/platform.h"
#include "platform/registry_store.h"
#include "scene/hole_render_data.h"
#include "scene/scene_course_link.h"
#include "scene/scene_services.h"
#include "scene/software/sw_lists.h"
#include "scene/view.h"
#include "support/png_image.h"
#include "sys/appstate.h"
#include "sys/cora/cora_mem.h"
#include "sys/datafolders.h"

namespace swtest {

// A window's pixels, row by row (it is made current to be read, and left
// so).
inline std::vector<uint16_t> Pixels(WINDOW *w) {
  WINDOW_set(w);
  const WINDOW &c = WINDOW_current;
  std::vector<uint16_t> out(size_t(c.width) * size_t(c.height));
  for (int y = 0; y < c.height; ++y)
    std::memcpy(&out[size_t(y) * c.width], c.pixels + size_t(y) * c.pitch, 2 * size_t(c.width));
  return out;
}
inline void Fill(WINDOW *w, uint16_t value) {
  WINDOW_set(w);
  WINDOW_resetclip();
  GRAPH_fillrect(0, 0, WINDOW_current.width, WINDOW_current.height, value);
}
// A pixel of the current window.
inline uint16_t At(int x, int y) {
  const WINDOW &c = WINDOW_current;
  uint16_t v;
  std::memcpy(&v, c.pixels + size_t(y) * c.pitch + 2 * size_t(x), 2);
  return v;
}

class SwDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("QRL_PROGRAM_DIR")) {
      GTEST_SKIP() << "no program folder given";
    }
    if (!MEM_pools[0]) {
      ASSERT_GT(MEM_initdefault(), 0);
    }
    PLAT_ForceHeadless(true);
    dir_ = std::filesystem::temp_directory_path() / ("qrl_sw_" + std::to_string(PLAT_GetProcessId()));
    std::filesystem::create_directories(dir_);
    REGSTORE_UseFile((dir_ / "registry.txt").string());
    gScreenDepth = 16;
    gDisplayModeIndex = 0;
    gHardware3DMode = 0;
    gScreenUpdatesEnabled = 1;
    gWorkPage = 0, gSparePage = 1, gBackgroundPage = 2;
    CORA_displayrequest = {};
    CORA_displayrequest.width = 640;
    CORA_displayrequest.height = 480;
    CORA_displayrequest.defaultdepth = 16;
    CORA_displayrequest.pagecount = 2;
    SetAppActive();
    ASSERT_EQ(Setup3D(1, 0), 1);
    SetDisplayResolution(0, 1);
    ApplyDisplayMode(1, 2);
    ASSERT_TRUE(OpenGameDisplay(&gScreenRect, gScreenDepth));
    started_ = true;
    ASSERT_EQ(gScreenWidth, 640);
    ASSERT_EQ(gScreenHeight, 480);
    InitDepthRanges();
    InitSoftwareTileTables();
  }
  void TearDown() override {
    if (!started_) return;
    WINDOW_unset();
    JW_DisposeDisplay();
    GRAPH_close3d();
    DROVAKDRIVER_set(nullptr);
    REGSTORE_UseFile("");
    std::filesystem::remove_all(dir_);
  }

  static JW_GraphicsWorld &Page() { return gPageWorlds[gWorkPage]; }
  static const JW_Rect &Screen() { return gScreenRect; }

  // A 640 x 480 picture of pixels against its reviewed reference beside this
  // test.
  void MatchPicture(const testsupport::RgbImage &picture, const std::string &name) {
    const auto match = testsupport::MatchReference(picture, std::string(SCENE_TEST_SOURCE_DIR) + "/" + name, 40.0,
                                                   (dir_ / name).string());
    EXPECT_TRUE(match.matched) << match.message;
  }

  std::filesystem::path dir_;
  bool started_ = false;
};

// The first hole of the sample course loaded and bound in software mode.
class SwSampleHole : public SwDisplay {
 protected:
  void SetUp() override {
    SwDisplay::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    PLAT_FilesSetRoots({});
    PLAT_FilesForgetAll();
    ASSERT_EQ(SetUpDataFolders(), 0);
    ASSERT_EQ(BuildCourseCatalogue(), 0);
    const int32_t course = FindCourseByName("HARROW");
    ASSERT_NE(course, -1);
    SetCourseLoadLink(&gSceneCourseLink);
    linked_ = true;
    SetSceneDetail(2, 0, 2);
    ASSERT_EQ(LoadCourseFiles(course, 1, false), 0);
    loaded_ = true;
    ASSERT_EQ(LockHoleRenderData(), 0);
    ASSERT_EQ(SwAllocDrawLists(), 0);
  }
  void TearDown() override {
    SwFreeDrawLists();
    if (loaded_) {
      UnlockHoleRenderData();
      UnloadCourse();
      FreeHoleData();
      FreeCourseCatalogue();
    }
    if (linked_) SetCourseLoadLink(nullptr);
    SwDisplay::TearDown();
  }
  bool linked_ = false, loaded_ = false;
};

}  // namespace swtest
