// The in-game tests' start and end: the program folder's sample data, the
// game display opened at 800 x 600 with the software renderer (or the
// hardware one) and the game texts loaded; and all of it let go again.
#pragma once

#include <gtest/gtest.h>

#include "app/winmain.h"
#include "gfx/font/fnp.h"
#include "hud/game_screen.h"
#include "platform/files_config.h"
#include "scene/scene_services.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "support/golf_harness.h"
#include "ui/game_text.h"
#include "support/scratch_program.h"

// softwareOnly 0 starts the hardware renderer module the preferences name.
inline void StartHudDisplay(int32_t softwareOnly = 1) {
  PLAT_FilesSetRoots({testsupport::ProgramDrive(QRL_TEST_PROGRAM_DIR)});
  PLAT_FilesForgetAll();
  ASSERT_EQ(SetUpDataFolders(), 0);
  ASSERT_EQ(Setup3D(softwareOnly, 0), 1);
  SetDisplayResolution(1, 0);
  ApplyDisplayMode(1, 2);
  // The hardware renderer's staging images, as the start-up makes them.
  if (gHardware3DMode) {
    InitDepthRanges();
    InitRendererWorkImages();
  }
  ASSERT_TRUE(OpenGameDisplay(&gScreenRect, gScreenDepth));
  SetLanguage(1);
}

// Before the display fixture's own tear-down.
inline void StopHudDisplay() {
  FreeFontSet();
  FreeAllStrings();
  SetGameScreenParts(nullptr);
  PLAT_FilesSetRoots({});
  PLAT_FilesForgetAll();
}

// The program answers the listed flow calls of a harness round (the in-game
// screen's); every other call stays the harness's.
inline void ForwardToProgram(GolfHarness &harness, std::vector<FlowCall> calls) {
  const GolfFlowService harnessService = gGolfFlowService;
  InstallGolfFlowCalls();
  harness.forward = gGolfFlowService;
  gGolfFlowService = harnessService;
  harness.forwarded = std::move(calls);
}
