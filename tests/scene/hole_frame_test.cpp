// The frame every later picture is drawn in: a sample hole read by the
// course loader, the main view set up over the screen and placed behind the
// first tee facing the pin, and an object in the animation list that marks
// the pin and the tee, stepped by the program's idle step into the software
// renderer's pages.
#include <gtest/gtest.h>

#include "ui/screen_manager.h"
#include "ui/ui_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/display_setup.h"
#include "app/winmain.h"
#include "course/course_catalogue.h"
#include "course/course_load.h"
#include "course/holes/hole_files.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "gfx/cora/blit.h"
#include "gfx/cora/display.h"
#include "gfx/cora/window.h"
#include "gfx/drovak/drovak.h"
#include "gfx/drovak/drovak_driver.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/jw_graphics.h"
#include "platform/files_fs.h"
#include "platform/platform.h"
#include "platform/registry_store.h"
#include "scene/anims/anim_list.h"
#include "scene/view.h"
#include "support/png_image.h"
#include "sys/appstate.h"
#include "sys/cora/cora_mem.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_file.h"
#include "sys/jw/jw_mem.h"

namespace {

// Marks the pin and the tee with a pole and a foot, projected through its
// view every frame; the list erases the last picture from the clean page.
class HoleMarkers : public AnimObject {
 public:
  HoleMarkers(const Vec3 &pin, const Vec3 &tee) : points_{pin, tee} {}
  uint32_t IsDue(uint32_t) override { return 1; }
  JW_Error Update(uint32_t *done, uint32_t) override {
    *done = 0;
    ++updates;
    JW_Rect all = gNullRect;
    WINDOW_set(gPageWorlds[gWorkPage].window);
    // The pin: a red flagstick of 2.5 yards with its flag; the tee: a blue
    // peg of half a yard. Never smaller than a few pixels.
    const uint32_t colours[2] = {0xFFE02020u, 0xFF2040F0u};
    const float heights[2] = {2.5f, 0.5f};
    for (int i = 0; i < 2; ++i) {
      ViewPixel foot{}, top{};
      const Vec3 &p = points_[i];
      if (ViewWorldToScreen(view, p, foot) <= 0.0f) continue;
      ViewWorldToScreen(view, Vec3{p.x, p.y, p.z + heights[i]}, top);
      const int poleTop = std::min(top.y, foot.y - 12);
      const JW_Rect pole = {foot.x - 1, poleTop, foot.x + 2, foot.y};
      const JW_Rect base = {foot.x - 5, foot.y - 2, foot.x + 6, foot.y + 3};
      const JW_Rect flag = i == 0 ? JW_Rect{foot.x + 2, poleTop, foot.x + 10, poleTop + 5} : pole;
      for (const JW_Rect &r : {pole, base, flag})
        GRAPH_fillrect(r.left, r.top, r.right - r.left, r.bottom - r.top, GRAPH_makecolour(colours[i]));
      JW_Rect both;
      JW_UnionRect(&pole, &base, &both);
      JW_UnionRect(&both, &flag, &both);
      if (all.left == gNullRect.left) all = both;
      else JW_UnionRect(&all, &both, &all);
    }
    WINDOW_unset();
    if (all.left != gNullRect.left) {
      JW_IntersectRect(&all, &gScreenRect, &rect);
      JW_AddDirtyRect(&rect);
      drawn = 1;
    }
    return 0;
  }
  int updates = 0;

 private:
  Vec3 points_[2];
};

std::vector<uint16_t> ReadPage(WINDOW *window, const JW_Rect &r) {
  std::vector<uint16_t> pixels;
  WINDOW_set(window);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      pixels.push_back(reinterpret_cast<const uint16_t *>(WINDOW_current.pixels + y * WINDOW_current.pitch)[x]);
  WINDOW_unset();
  return pixels;
}

std::vector<uint16_t> ReadDisplay() {
  std::vector<uint16_t> pixels(static_cast<size_t>(gScreenWidth) * gScreenHeight);
  DROVAK.window(DROVAK_WINDOW_DISPLAY);
  DROVAK.readrect(0, 0, gScreenWidth, gScreenHeight, pixels.data());
  DROVAK.window(DROVAK_WINDOW_NONE);
  return pixels;
}

class HoleFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("QRL_PROGRAM_DIR")) {
      GTEST_SKIP() << "no program folder given";
    }
    if (!MEM_pools[0]) {
      ASSERT_GT(MEM_initdefault(), 0);
    }
    PLAT_ForceHeadless(true);
    dir_ = std::filesystem::temp_directory_path() / ("qrl_scene_" + std::to_string(PLAT_GetProcessId()));
    std::filesystem::create_directories(dir_);
    REGSTORE_UseFile((dir_ / "registry.txt").string());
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
    // The start-up's display path with the software renderer.
    ASSERT_EQ(Setup3D(1, 0), 1);
    SetDisplayResolution(1, 0);
    ApplyDisplayMode(1, 2);
    ASSERT_TRUE(OpenGameDisplay(&gScreenRect, gScreenDepth));
    InitDepthRanges();
    // The sample course from the program folder.
    PLAT_FilesSetRoots({});
    PLAT_FilesForgetAll();
    SetUpDataFolders();
    ASSERT_EQ(BuildCourseCatalogue(), 0);
    const int32_t course = FindCourseByName("HARROW");
    ASSERT_NE(course, -1);
    ASSERT_EQ(LoadCourseFiles(course, 1, false), 0);
    const auto *header = static_cast<const HoleHeader *>(JW_MemLockHandle(gHoleHeader));
    CellCenterPoint(header->pins[0], pin_);
    CellCenterPoint(header->tees[0], tee_);
    JW_MemUnlockHandle(gHoleHeader);
  }
  void TearDown() override {
    AnimListClear();
    markers_.reset();
    gCurrentGame = nullptr;
    gCurrentScreen = nullptr;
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
  // A clean background: sky above the horizon row, grass below, in the
  // third page and the work page.
  static void PaintBackground(int horizon) {
    for (int page : {gBackgroundPage, gWorkPage}) {
      WINDOW_set(gPageWorlds[page].window);
      GRAPH_fillrect(0, 0, gScreenWidth, horizon, GRAPH_makecolour(0xFF88B8E8u));
      GRAPH_fillrect(0, horizon, gScreenWidth, gScreenHeight - horizon, GRAPH_makecolour(0xFF3C8C3Cu));
      WINDOW_unset();
    }
    JW_AddDirtyRect(&gScreenRect);
  }
  std::filesystem::path dir_;
  Vec3 pin_{}, tee_{};
  std::unique_ptr<HoleMarkers> markers_;
};

TEST_F(HoleFrame, MarkersAtPinAndTeeThroughTheIdleStep) {
  // The main view: the whole screen, the eye behind the tee, facing the pin.
  const uint32_t keepAngle = 0;
  gMainView.SetViewport(gScreenRect, &keepAngle, 0, 1);
  gMainView.SetHeading(HeadingBetween(tee_, pin_));
  const float back = 12.0f;
  gMainView.PlaceEye(tee_.x - back * (pin_.x - tee_.x) / std::hypot(pin_.x - tee_.x, pin_.y - tee_.y),
                     tee_.y - back * (pin_.y - tee_.y) / std::hypot(pin_.x - tee_.x, pin_.y - tee_.y),
                     tee_.z);
  gMainView.FaceToward(pin_);
  PaintBackground(gMainView.centerY + gMainView.originY);

  GameModeBase game;
  game.gameActive = 1;
  gCurrentGame = &game;
  UiScreen screen;  // the frame steps the list while a screen shows the game
  gCurrentScreen = &screen;
  markers_ = std::make_unique<HoleMarkers>(pin_, tee_);
  HoleMarkers &markers = *markers_;
  markers.SetView(&gMainView);
  ASSERT_EQ(AnimListAdd(0, &markers, 0, 0, 0), 0);
  for (int step = 0; step < 3; ++step) IdleFrame();
  EXPECT_EQ(markers.updates, 3);

  // Both marks lie on the screen, the pin's farther up, near the centre column.
  ViewPixel pin{}, tee{};
  ASSERT_GT(ViewWorldToScreen(&gMainView, pin_, pin), 0.0f);
  ASSERT_GT(ViewWorldToScreen(&gMainView, tee_, tee), 0.0f);
  EXPECT_TRUE(JW_PtInRect(pin.x, pin.y, &gScreenRect) && JW_PtInRect(tee.x, tee.y, &gScreenRect))
      << pin.x << "," << pin.y << " " << tee.x << "," << tee.y;
  EXPECT_LT(pin.y, tee.y);
  EXPECT_GT(pin.y, gMainView.centerY);

  const std::vector<uint16_t> shown = ReadDisplay();
  const testsupport::RgbImage picture = testsupport::RgbFrom565(shown.data(), gScreenWidth, gScreenHeight, gScreenWidth);
  const auto match = testsupport::MatchReference(picture, std::string(SCENE_TEST_SOURCE_DIR) + "/hole_markers.png", 40.0,
                                                 (dir_ / "hole_markers.png").string());
  EXPECT_TRUE(match.matched) << match.message;

  // The view turns: the next frame has put the third page back where the
  // old marks were.
  const JW_Rect old = markers.rect;
  ViewRotate(&gMainView, 3000);
  IdleFrame();
  JW_Rect overlap;
  JW_IntersectRect(&old, &markers.rect, &overlap);
  ASSERT_TRUE(overlap.left >= overlap.right || overlap.top >= overlap.bottom) << "the marks moved too little";
  EXPECT_EQ(ReadPage(gPageWorlds[gWorkPage].window, old), ReadPage(gPageWorlds[gBackgroundPage].window, old));
  const std::vector<uint16_t> after = ReadDisplay();
  const std::vector<uint16_t> clean = ReadPage(gPageWorlds[gBackgroundPage].window, old);
  size_t k = 0, differing = 0;
  for (int y = old.top; y < old.bottom; ++y)
    for (int x = old.left; x < old.right; ++x) differing += after[size_t(y) * gScreenWidth + x] != clean[k++];
  EXPECT_EQ(differing, 0u);

  // Suspended, nothing is stepped, but what is drawn is still presented.
  SetAnimationsSuspended(1);
  WINDOW_set(gPageWorlds[gWorkPage].window);
  GRAPH_fillrect(10, 10, 20, 20, GRAPH_makecolour(0xFFFFFF00u));
  WINDOW_unset();
  const JW_Rect square = {10, 10, 30, 30};
  JW_AddDirtyRect(&square);
  IdleFrame();
  SetAnimationsSuspended(0);
  EXPECT_EQ(markers.updates, 4);
  EXPECT_NE(ReadDisplay()[15 * gScreenWidth + 15], after[15 * gScreenWidth + 15]);

  // The attract demo's caption, in the in-game font: the strip under it
  // comes back from the third page first, then the text is drawn centred at
  // the bottom.
  JW_FileSpec fonts{};
  ASSERT_EQ(JW_GetAppFolderSpec(&fonts), 0);
  JW_AppendFolder(&fonts, "|DATA|FONTS");
  ASSERT_EQ(LoadFontSet(&fonts), 0);
  struct Attract : AnimFrameLink {
    uint32_t AttractDemoRunning() override { return 1; }
    const char *AttractCaption() override { return "Demonstration"; }
  } attract;
  SetAnimFrameLink(&attract);
  WINDOW_set(gPageWorlds[gWorkPage].window);
  GRAPH_fillrect(0, 540, gScreenWidth, 60, GRAPH_makecolour(0xFFFFFF00u));
  WINDOW_unset();
  IdleFrame();
  SetAnimFrameLink(nullptr);
  const int32_t line = FnpLineHeight();
  FreeFontSet();
  ASSERT_GT(line, 4);
  const JW_Rect rightOfText = {gScreenWidth - 60, gScreenHeight - line, gScreenWidth, gScreenHeight};
  EXPECT_EQ(ReadPage(gPageWorlds[gWorkPage].window, rightOfText),
            ReadPage(gPageWorlds[gBackgroundPage].window, rightOfText));
  const JW_Rect above = {gScreenWidth - 60, gScreenHeight - line - 2, gScreenWidth, gScreenHeight - line};
  for (uint16_t p : ReadPage(gPageWorlds[gWorkPage].window, above)) ASSERT_EQ(p, GRAPH_makecolour(0xFFFFFF00u));
  const JW_Rect caption = {gScreenWidth / 2 - 40, gScreenHeight - line, gScreenWidth / 2 + 40, gScreenHeight};
  const std::vector<uint16_t> text = ReadPage(gPageWorlds[gWorkPage].window, caption);
  EXPECT_NE(std::count(text.begin(), text.end(), uint16_t(GRAPH_makecolour(0xFF000000u))), 0);
}

}  // namespace
