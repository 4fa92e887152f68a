// The sprites' frame: the software renderer started headless at 800 x 600,
// the first hole of the sample course loaded, the interface archive of the
// data set mounted (its ground effects, flags and ball banks), the main view
// over the whole screen behind the tee facing the pin, a grass-and-sky clean
// page, the golfer image cache and the occluded draws' scratch shapes made,
// and the test clock.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/display_setup.h"
#include "app/winmain.h"
#include "course/course_catalogue.h"
#include "course/course_load.h"
#include "course/holes/hole_files.h"
#include "course/terrain.h"
#include "gfx/cora/blit.h"
#include "gfx/cora/display.h"
#include "gfx/cora/window.h"
#include "gfx/drovak/drovak.h"
#include "gfx/drovak/drovak_driver.h"
#include "gfx/jw/jw_graphics.h"
#include "gfx/shapes/brush.h"
#include "platform/files_fs.h"
#include "platform/platform.h"
#include "platform/registry_store.h"
#include "scene/anims/anim_list.h"
#include "scene/view.h"
#include "support/png_image.h"
#include "sys/appstate.h"
#include "sys/archive/archive_mount.h"
#include "sys/cora/cora_mem.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_mem.h"

namespace scenetest {

// Builds a whole playable scene from real game data for each test and takes it down again
// afterwards. SetUp works in dependency order: memory pools, display, data folders, course,
// interface art, then the view, which needs the tee and pin points read from the hole header. A
// test then draws into the work page and checks it through Pixel, ReadPage or MatchPage. Most of
// the state is in the program's globals, so TearDown has to put back whatever a later test could
// trip over.
class OnSampleHole : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("QRL_PROGRAM_DIR")) {
      GTEST_SKIP() << "no program folder given";
    }
    // The pools outlive a single test: TearDown leaves them in place, so a later test in the same
    // process finds them made and skips this step.
    if (!MEM_pools[0]) {
      ASSERT_GT(MEM_initdefault(), 0);
    }
    PLAT_ForceHeadless(true);
    // The process id in the folder name keeps test processes running at the same time out of each
    // other's files.
    dir_ = std::filesystem::temp_directory_path() / ("qrl_sprites_" + std::to_string(PLAT_GetProcessId()));
    std::filesystem::create_directories(dir_);
    REGSTORE_UseFile((dir_ / "registry.txt").string());
    // The 800 x 600 size is written out again in the rectangle, the display request, the UI800
    // folder and the golfer cache, so a change has to reach all of them.
    gScreenWidth = 800, gScreenHeight = 600, gScreenDepth = 16;
    gScreenRect = {0, 0, 800, 600};
    gDisplayModeIndex = 1;
    gHardware3DMode = 0;
    gScreenUpdatesEnabled = 1;
    gWorkPage = 0, gSparePage = 1, gBackgroundPage = 2;
    CORA_displayrequest = {};
    CORA_displayrequest.width = 800;
    CORA_displayrequest.height = 600;
    CORA_displayrequest.defaultdepth = 16;
    CORA_displayrequest.pagecount = 2;
    SetAppActive();
    ASSERT_EQ(Setup3D(1, 0), 1);
    SetDisplayResolution(1, 0);
    ApplyDisplayMode(1, 2);
    ASSERT_TRUE(OpenGameDisplay(&gScreenRect, gScreenDepth));
    InitDepthRanges();
    PLAT_FilesSetRoots({});
    PLAT_FilesForgetAll();
    SetUpDataFolders();
    ASSERT_EQ(BuildCourseCatalogue(), 0);
    const int32_t course = FindCourseByName("HARROW");
    ASSERT_NE(course, -1);
    ASSERT_EQ(LoadCourseFiles(course, 1, false), 0);
    // The header pointer is used only between lock and unlock; the two points are kept in members
    // because PlaceMainView needs them later.
    const auto *header = static_cast<const HoleHeader *>(JW_MemLockHandle(gHoleHeader));
    CellCenterPoint(header->pins[0], pin_);
    CellCenterPoint(header->tees[0], tee_);
    JW_MemUnlockHandle(gHoleHeader);
    ASSERT_EQ(JW_GetAppFolderSpec(&ui_), 0);
    JW_AppendFolder(&ui_, "|DATA|UI800");  // the in-game art of 800 x 600
    ASSERT_EQ(MountArchive(&ui_, "ui.viv"), 0);
    gGolferCache = JW_MemNewHandle(800 * 600 + 4096, 0);
    BrushInitScratch();
    // Time moves only when the second function is called: 20 ms takes now_ from 100000 to 100020
    // with no real waiting. Both functions capture this, so the clock must be detached before the
    // fixture goes.
    clock_ = {[this] { return now_; }, [this](uint32_t ms) { now_ += ms; }};
    PLAT_SetTestClock(&clock_);
    PlaceMainView(12.0f);
  }
  void TearDown() override {
    // GoogleTest calls TearDown even when SetUp skipped, and in that case there is nothing to
    // undo.
    if (!std::getenv("QRL_PROGRAM_DIR")) return;
    AnimListClear();
    gAnimList = AnimList{};
    gAnimSkipToEnd = 0;
    PLAT_SetTestClock(nullptr);
    BrushFreeScratch();
    if (gGolferCache) JW_MemDisposeHandle(gGolferCache);
    gGolferCache = 0;
    UnmountArchive();
    UnloadCourse();
    FreeHoleData();
    FreeCourseCatalogue();
    JW_DisposeDisplay();
    WINDOW_unset();
    GRAPH_close3d();
    DROVAKDRIVER_set(nullptr);
    REGSTORE_UseFile("");
    std::filesystem::remove_all(dir_);
  }
  // The main view over the whole screen, `back` yards behind the tee facing
  // the pin; the clean page painted for its horizon, the depth image far.
  void PlaceMainView(float back) {
    const uint32_t keepAngle = 0;
    gMainView.SetViewport(gScreenRect, &keepAngle, 0, 1);
    gMainView.SetHeading(HeadingBetween(tee_, pin_));
    // The ground distance turns tee-to-pin into a unit direction, so tee and pin must not
    // coincide. With the tee at (0, 0), the pin at (0, 100) and back 12, the eye goes to (0, -12).
    const float d = std::hypot(pin_.x - tee_.x, pin_.y - tee_.y);
    gMainView.PlaceEye(tee_.x - back * (pin_.x - tee_.x) / d, tee_.y - back * (pin_.y - tee_.y) / d, tee_.z);
    gMainView.FaceToward(pin_);
    gPrimaryView = &gMainView;
    PaintBackground(gMainView.centerY + gMainView.originY);
  }
  static void PaintBackground(int horizon) {
    // Both pages get the same picture, so a pixel that later differs between them was drawn after
    // this. A horizon of 250 gives sky in rows 0 to 249 and grass from 250 down.
    for (int page : {gBackgroundPage, gWorkPage}) {
      WINDOW_set(gPageWorlds[page].window);
      GRAPH_fillrect(0, 0, gScreenWidth, horizon, GRAPH_makecolour(0xFF88B8E8u));
      GRAPH_fillrect(0, horizon, gScreenWidth, gScreenHeight - horizon, GRAPH_makecolour(0xFF3C8C3Cu));
      WINDOW_unset();
    }
    FillDepth(0xFFFE);
    JW_AddDirtyRect(&gScreenRect);
  }
  static void FillDepth(uint16_t value) {
    WINDOW *d = gPageWorlds[gWorkPage].depthWindow;
    for (int y = 0; y < d->height; ++y) {
      // The pitch counts bytes, so the row is found on the byte pointer before the cast to 16-bit
      // values.
      auto *row = reinterpret_cast<uint16_t *>(d->pixels + y * d->pitch);
      std::fill(row, row + d->width, value);
    }
  }
  static uint16_t Pixel(int page, int x, int y) {
    const WINDOW *w = gPageWorlds[page].window;
    return reinterpret_cast<const uint16_t *>(w->pixels + y * w->pitch)[x];
  }
  static std::vector<uint16_t> ReadPage(int page, const JW_Rect &r) {
    std::vector<uint16_t> out;
    // Right and bottom are exclusive and rows follow one another: for left 10, top 20, right 14,
    // bottom 22 there are 8 values, and pixel (11, 21) is at index 5.
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) out.push_back(Pixel(page, x, y));
    return out;
  }
  // A page (the work page unless said) against its reviewed reference.
  void MatchPage(const std::string &name, int page = -1) {
    const WINDOW *w = gPageWorlds[page < 0 ? gWorkPage : page].window;
    const auto picture = testsupport::RgbFrom565(reinterpret_cast<const uint16_t *>(w->pixels), w->width, w->height,
                                                 w->pitch / 2);
    const auto match = testsupport::MatchReference(picture, std::string(SCENE_TEST_SOURCE_DIR) + "/" + name, 40.0,
                                                   (dir_ / name).string());
    EXPECT_TRUE(match.matched) << match.message;
  }
  std::filesystem::path dir_;
  JW_FileSpec ui_{};
  Vec3 pin_{}, tee_{};
  PlatTestClock clock_;
  uint32_t now_ = 100000;
};

}  // namespace scenetest
