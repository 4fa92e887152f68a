/*
 * Checks how the game picks a renderer module, tests its abilities, sets a screen size and tunes
 * texture memory and detail. Tests built on Setup get the display fixture's registry, modules and
 * default 800 x 600 settings, and usually call Setup3D before anything that needs the renderer.
 * OfferedModes stands in for the renderer's description where a test needs a particular mode list
 * or texture limit. The plain TEST cases have no fixture, so they set the global preferences and
 * tuning values themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "display_test_util.h"
#include "app/winmain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "platform/files_fs.h"
#include "platform/winmsg.h"
#include "scene/view.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_file.h"
#include "sys/reg_prefs.h"
#include "../support/scratch_program.h"

namespace {

class Setup : public dtest::Display {};

// Each case writes the driver preference, starts the renderer and reads back what was chosen. The
// last two share the driver name tamber and differ in the software flag, which alone changes the
// module and keeps the environment variable from being set.
TEST_F(Setup, DriverPreferenceChoosesTheModuleAndDisplayKind) {
  struct Case {
    const char *driver;
    int softwareOnly;
    const char *module;
    uint8_t kind;
    bool glideEnvironment;
  } cases[] = {
      {"hq", 0, "hq7z", 4, false},
      {"tamber2", 0, "tamber2z", 4, false},
      {"tamber", 0, "tamberz", 1, true},
      {"tamber", 1, "plainpixz", 1, false},  // software only: the software module, whatever the driver
  };
  for (const Case &c : cases) {
    // The tamber case leaves this variable set, and the case after it expects it to be absent.
    unsetenv("SST_GAMMA");
    gDisplayKind = 0;
    ASSERT_EQ(WriteRegPrefString(kRegDrovakDriver, c.driver), 0);
    EXPECT_EQ(Setup3D(c.softwareOnly, 0), 1) << c.driver;
    EXPECT_STREQ(DROVAK_dllname(), c.module) << c.driver;
    EXPECT_EQ(gDisplayKind, c.kind) << c.driver;
    EXPECT_EQ(gHardware3DMode, c.softwareOnly ? 0 : 1) << c.driver;
    const char *gamma = std::getenv("SST_GAMMA");
    EXPECT_EQ(gamma != nullptr && std::string(gamma) == "1.0", c.glideEnvironment) << c.driver;
    // Starts at 9 so that the 0 below must have come from the registry.
    uint32_t launching = 9;
    ASSERT_EQ(ReadRegPref(kRegLaunching, &launching), 0);
    EXPECT_EQ(launching, 0u);  // cleared once the video mode is up
    // The next case has to load its module afresh, so this one is closed first.
    StopRenderer();
  }
  // An undecided choice was settled for the hardware card and written back.
  uint32_t choice = 9;
  ASSERT_EQ(ReadRegPref(kRegDriverEnumeration, &choice), 0);
  EXPECT_EQ(choice, 1u);
}

TEST_F(Setup, ARendererWithSmallTexturesFailsTheCapsTest) {
  // The variable names the module in place of the one the hq preference would give. The fixture's
  // TearDown removes it again.
  setenv("DROVAK_DRIVERNAME", "smalltexz", 1);
  ASSERT_EQ(WriteRegPrefString(kRegDrovakDriver, "hq"), 0);
  EXPECT_EQ(Setup3D(0, 0), 0);
  EXPECT_EQ(gHardware3DMode, 0);
  EXPECT_EQ(gDirectDrawProbe, 0);
  EXPECT_EQ(GRAPH_get3dmode(), 0);  // the 3-D mode was left again
}

TEST_F(Setup, CapsTestAsksForTextureSizesAndFormats) {
  ASSERT_EQ(Setup3D(1, 0), 1);
  EXPECT_TRUE(Probe3DCaps());
  {
    dtest::OfferedModes small(0x1F, 128);
    EXPECT_FALSE(Probe3DCaps());
  }
  EXPECT_EQ(ProbeDirectDraw(), 80);  // the hardware module is installed here
  // The desktop size comes from the platform (a fixed size headless).
  PLAT_SetHeadlessDesktopSize(1234, 567);
  int32_t desk[3] = {};
  GRAPH_desktopsize(desk);
  EXPECT_EQ(desk[0], 1234);
  EXPECT_EQ(desk[1], 567);
  // The headless desktop size belongs to the platform layer and outlives the fixture, so it is set
  // again for the tests that follow.
  PLAT_SetHeadlessDesktopSize(1600, 1200);
}

TEST_F(Setup, ModesFallBackToSmallerSizes) {
  ASSERT_EQ(Setup3D(1, 0), 1);
  ASSERT_TRUE(OpenGameDisplay(&gScreenRect, gScreenDepth));
  dtest::OfferedModes offered(0x03);  // 640 x 480 and 800 x 600 only
  gDisplayModeIndex = 3;
  // This call takes index 3 at its word and sets 1280 without asking whether the mode is offered.
  // The fallback happens in ApplyDisplayMode, which settles on index 1, the largest size on offer
  // below it, and corrects the globals to match.
  SetDisplayResolution(0, 0);
  EXPECT_EQ(gScreenWidth, 1280);
  EXPECT_EQ(ApplyDisplayMode(0, 0), 0);
  EXPECT_EQ(gDisplayModeIndex, 1);
  EXPECT_EQ(gScreenWidth, 800);
  EXPECT_EQ(gScreenHeight, 600);
  EXPECT_EQ(gScreenRect.right, 800);
  // The page worlds were built again for the size that was set.
  ASSERT_NE(gPageWorlds[gWorkPage].window, nullptr);
  EXPECT_EQ(gPageWorlds[gWorkPage].window->width, 800);
  EXPECT_EQ(gInsetLeft[1], 460);
  EXPECT_EQ(gInsetLeft[0], 300);

  BuildModeList();
  // Mode n is looked up by bit n of the mask, so 0x03 makes 0 and 1 available and leaves 2 out.
  EXPECT_EQ(IsModeAvailable(0), 1);
  EXPECT_EQ(IsModeAvailable(1), 1);
  EXPECT_EQ(IsModeAvailable(2), 0);
}

TEST_F(Setup, TheGolfFlowSwitchesToTheGameSizeAndCentresThePointer) {
  StartDisplay();  // the front end's 800 x 600
  gDisplayModeIndex = 0;  // the game is played at 640 x 480
  InstallGolfFlowCalls();
  gGolfFlowService(FlowCall::kSetGameDisplay, 0, 2);
  EXPECT_EQ(gScreenWidth, 640);
  EXPECT_EQ(gScreenHeight, 480);
  ASSERT_NE(gPageWorlds[gWorkPage].window, nullptr);
  EXPECT_EQ(gPageWorlds[gWorkPage].window->width, 640);
  const uint32_t frameTick = gFrameTick;
  // Pointer warps are ignored within 250 ms of a click, so the frame time is moved 1000 past the
  // last one. The old tick is put back afterwards.
  gFrameTick = gLastClickTick + 1000;  // no click just now: the pointer may move
  gGolfFlowService(FlowCall::kCentreCursor, 0, 0);
  gFrameTick = frameTick;
  int x = 0, y = 0;
  ASSERT_TRUE(PLAT_LastPointerMove(nullptr, &x, &y));
  // The target is 16 left of and above the middle of 640 x 480: 320 - 16 = 304 and 240 - 16 = 224.
  EXPECT_EQ(x, 304);
  EXPECT_EQ(y, 224);
  // InstallGolfFlowCalls filled this global, and later tests should not find it set.
  gGolfFlowService = nullptr;
}

// With several modes on offer an available one reads 1. Here it reads 2, so callers must test for
// nonzero and not for 1.
TEST_F(Setup, OneOfferedModeMarksTheSmallestWithTwo) {
  ASSERT_EQ(Setup3D(1, 0), 1);
  dtest::OfferedModes offered(0x01);
  BuildModeList();
  EXPECT_EQ(IsModeAvailable(0), 2);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(IsModeAvailable(i), 0);
}

TEST_F(Setup, ForcedResolutionIsAlways800By600) {
  for (int index = 0; index < 5; ++index) {
    gDisplayModeIndex = index;
    // A width that the forced size never gives, so a call that changed nothing would be noticed on
    // each pass.
    gScreenWidth = 1600;
    SetDisplayResolution(1, 0);
    EXPECT_EQ(gScreenWidth, 800);
    EXPECT_EQ(gScreenHeight, 600);
    EXPECT_EQ(gCurrentModeIndex, 1);
    EXPECT_EQ(gScreenSizeChanged, 1);
    EXPECT_EQ(CORA_displayrequest.width, 800);
  }
  gDisplayModeIndex = 2;
  SetDisplayResolution(0, 0);
  EXPECT_EQ(gScreenWidth, 1024);
  // 1024 x 768 pixels at 2 bytes each make 1572864.
  EXPECT_EQ(ScreenBytesForMode(), 1572864);
}

// The first row is the base with everything at its lowest. Terrain detail 1 adds 0x100000, and in
// the last row object detail 2 and mode 3 together add ten more such steps, making 11.
TEST(TextureMemory, BudgetGrowsWithDetailAndScreenSize) {
  struct Case {
    uint32_t terrain, object;
    int32_t mode;
    uint32_t budget;
  } cases[] = {
      {0, 0, 0, 0x5FFE00},
      {1, 0, 0, 0x100000 + 0x5FFE00},
      {1, 2, 3, 11 * 0x100000 + 0x5FFE00},
  };
  // The preferences are global and there is no fixture here to restore them.
  const GraphicsPrefs saved = gGraphicsPrefs;
  for (const Case &c : cases) {
    gGraphicsPrefs.terrainDetail = c.terrain;
    gGraphicsPrefs.objectDetail = c.object;
    gDisplayModeIndex = c.mode;
    EXPECT_EQ(TextureBudget(), c.budget);
  }
  gGraphicsPrefs = saved;
  gDisplayModeIndex = 1;
}

TEST(TextureOptions, ListsAndFormatBytesFollowTheKind) {
  gGraphicsPrefs.terrainDetail = 0;
  SetRendererTextureOptions(4);
  ASSERT_NE(gTextureMainList, nullptr);
  EXPECT_EQ(gTextureMainList[0].widthLess1, 0x0F);
  EXPECT_EQ(gTextureMainList[0].heightLess1, 0x0F);
  EXPECT_EQ(gTextureMainList[0].format, DROVAK_TEX_RGB_565);
  EXPECT_EQ(gTextureMainList[0].flags, 0);
  EXPECT_EQ(gTextureMainList[0].count, 340u);
  EXPECT_EQ(gTextureMainList[4].reserve, 251u);
  // The list has no stored length: an entry whose count is 0 ends it.
  int entries = 0;
  while (gTextureMainList[entries].count) ++entries;
  EXPECT_EQ(entries, 12);
  EXPECT_EQ(gTextureFormatBytes[1], 7);
  EXPECT_EQ(gTextureFormatBytes[17], 7);

  gGraphicsPrefs.objectTextureDepth = 1;
  SetRendererTextureOptions(1);
  EXPECT_EQ(gTextureMainList[1].flags, 4u);  // the paletted lists' flag
  EXPECT_EQ(gTextureMainList[1].reserve, 486u);
  EXPECT_EQ(gTextureFormatBytes[9], 4);
  EXPECT_EQ(gTextureFormatBytes[17], 2);
  // For kind 1 the object texture depth matters: going from 1 to 0 changes format 9 from 4 to 0
  // and format 17 from 2 to 3.
  gGraphicsPrefs.objectTextureDepth = 0;
  SetRendererTextureOptions(1);
  EXPECT_EQ(gTextureFormatBytes[9], 0);
  EXPECT_EQ(gTextureFormatBytes[17], 3);
  EXPECT_EQ(gTextureLoopFirst[0].count, 2048u);
}

TEST(DetailTuning, StepsTowardsTheTargetsOrJumps) {
  gTerrainDetail = 1;
  // Quiet: no tuning mode, no force, a small counter: nothing changes.
  gDetailBlend = 1.0f, gDetailA = 1.0f, gDetailB = 1.0f;
  // The call returns the second detail value rounded to a whole number, here the untouched 1.0.
  gFrameTuningMode = 0, gFrameTuningCounter = 10, gFrameTimeValue = 300;
  EXPECT_EQ(TuneDetailForFrameTime(0), 1);
  EXPECT_FLOAT_EQ(gDetailBlend, 1.0f);

  struct Case {
    float frame;
    int32_t counter;
    uint8_t mode;
    int32_t force;
    float blend, a, b;
  } cases[] = {
      // Slow frames (v < 25) with a large counter: steps of 0.005 and 0.3.
      {600, 60, 0, 0, 0.995f, 1.3f, 1.3f},
      // Tuning mode 2 jumps to the targets: 0.8, 3 - 1 / 2 = 3, 6 - 1 = 5.
      {900, 0, 2, 0, 0.8f, 3.0f, 5.0f},
      // v >= 100 without force: blend 1.5 and both details 1.
      {3000, 0, 2, 0, 1.5f, 1.0f, 1.0f},
      // Forced: jump to 1.0 everywhere.
      {3000, 99, 0, 1, 1.0f, 1.0f, 1.0f},
      // Tuning mode 2, counter past 50: 0.5, 5 - 1 = 4, 8.
      {3000, -51, 2, 0, 0.5f, 4.0f, 8.0f},
  };
  for (const Case &c : cases) {
    // Every case starts from 1.0, so a single step shows plainly: 1.0 - 0.005 = 0.995 and 1.0 +
    // 0.3 = 1.3. The third and fifth cases share frame value and mode, so the counter of -51 alone
    // moves the targets from 1.5, 1, 1 to 0.5, 4, 8.
    gDetailBlend = 1.0f, gDetailA = 1.0f, gDetailB = 1.0f;
    gFrameTimeValue = c.frame, gFrameTuningCounter = c.counter, gFrameTuningMode = c.mode;
    const int32_t b = TuneDetailForFrameTime(c.force);
    EXPECT_NEAR(gDetailBlend, c.blend, 1e-5) << c.frame;
    EXPECT_NEAR(gDetailA, c.a, 1e-5) << c.frame;
    EXPECT_NEAR(gDetailB, c.b, 1e-5) << c.frame;
    EXPECT_EQ(b, static_cast<int32_t>(std::lround(c.b)));
  }
  // These globals have no fixture to reset them, and a leftover mode or counter would change later
  // tuning.
  gFrameTuningMode = 0, gFrameTuningCounter = 0;
  gTerrainDetail = 0;
}

TEST_F(Setup, LoadingScreenWithoutAPictureLeavesTheWorkPageClear) {
  ASSERT_EQ(Setup3D(1, 0), 1);
  ASSERT_TRUE(OpenGameDisplay(&gScreenRect, gScreenDepth));
  // Filled white first, so a black pixel afterwards proves that the page was cleared.
  dtest::Fill(gPageWorlds[gWorkPage].window, 0, 0, 800, 600, 0xFFFF);
  ShowLoadingScreen(0);
  // Without a picture the work page is left cleared.
  const auto *pixels = reinterpret_cast<const uint16_t *>(JW_GetImagePixels(gPageWorlds[gWorkPage].window));
  EXPECT_EQ(pixels[300 * 800 + 400], 0);

  EXPECT_STREQ(LoadingPictureName(), "load.fsh");
  // With no current game the general picture is named; mode 15 has a picture of its own.
  GameModeBase cup;
  cup.modeId = 15;
  gCurrentGame = &cup;
  EXPECT_STREQ(LoadingPictureName(), "kcload.fsh");
  // The game object is a local, so the global must drop it before the test ends.
  gCurrentGame = nullptr;
}

// The loading picture the data tool writes is drawn into the work page.
TEST_F(Setup, LoadingScreenShowsTheSamplePicture) {
  // The picture is found through the program drive and the menus folder, which the plain display
  // fixture does not set up.
  PLAT_FilesSetRoots({testsupport::ProgramDrive(QRL_TEST_PROGRAM_DIR)});
  PLAT_FilesForgetAll();
  ASSERT_EQ(JW_GetAppFolderSpec(&gMenusSpec), 0);
  JW_AppendFolder(&gMenusSpec, "|DATA|MENUS");
  ASSERT_EQ(Setup3D(1, 0), 1);
  ASSERT_TRUE(OpenGameDisplay(&gScreenRect, gScreenDepth));
  ShowLoadingScreen(0);
  // Display::TearDown does not reset the folder or the roots, so it is done here. The checks below
  // need only the page, where the picture is already drawn.
  gMenusSpec = {};
  PLAT_FilesSetRoots({});
  PLAT_FilesForgetAll();
  // The flag (0xE02020 as 5-6-5) and the flagstick. Showing the page whole is
  // the scene's full-screen present.
  const auto *pixels = reinterpret_cast<const uint16_t *>(JW_GetImagePixels(gPageWorlds[gWorkPage].window));
  // 0xE0 keeps its top five bits as 28, and each 0x20 becomes 8 in six bits or 4 in five: 0xE000 +
  // 0x100 + 4 = 0xE104. The index is row 260, column 420 of an 800-wide page.
  EXPECT_EQ(pixels[260 * 800 + 420], 0xE104);
  EXPECT_EQ(pixels[300 * 800 + 399], 0x2104);
}

}  // namespace
