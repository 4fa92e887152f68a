// A stroke round on the harness's hole with the program's own in-game
// screen, HUD pieces and settings-menu dialogs, in a program folder of its
// own and a registry file of its own: the first golfer is on turn and
// swings with the mouse. The pages of the display are 800 x 600.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "../display/display_test_util.h"
#include "app/program_links.h"
#include "app/winmain.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "hud/hud_bar.h"
#include "hud/shot/swing_meter.h"
#include "hud/hud_test_start.h"
#include "platform/registry_store.h"
#include "support/golf_harness.h"
#include "support/png_image.h"
#include "support/scratch_program.h"
#include "ui/dialog.h"
#include "ui/screen_manager.h"

class HarnessRound : public dtest::Display {
 protected:
  void SetUp() override {
    dtest::Display::SetUp();
    // The round's art and data come from the program folder the build wrote.
    setenv("QRL_PROGRAM_DIR", QRL_TEST_PROGRAM_DIR, 1);
    registryDir_ = std::filesystem::temp_directory_path() / ("qrl_round_reg_" + std::to_string(PLAT_GetProcessId()));
    std::filesystem::create_directories(registryDir_);
    REGSTORE_UseFile((registryDir_ / "registry.txt").string());
    harness_.emplace();
    StartHudDisplay();
    folder_.emplace("harness_round");
    gCurrentScreen = nullptr;
    ForwardToProgram(*harness_, {FlowCall::kInGameScreenExists, FlowCall::kEnterInGameScreen,
                                 FlowCall::kMakeInGameScreenCurrent, FlowCall::kTearDownInGameScreen,
                                 FlowCall::kCurrentScreenControls});
    InstallHudParts();
    InstallViewDialogs();
    game_ = harness_->NewGame(2, 1);
    ASSERT_NE(game_, nullptr);
    player_ = game_->playerGroup->players[0];
    player_->record.swingType = kMouseSwingType;
    player_->record.flags |= kGolferSelected;
    harness_->standInShots = false;  // the turn waits for its player
    game_->StartGame();
    harness_->Pump();
    ASSERT_EQ(gCurrentScreen, gGameScreen);
    ASSERT_NE(gHudBar, nullptr);
    ASSERT_NE(gSwingMeter, nullptr);
    // The harness presents no 3-D frame: the bar counts as baked, as after one.
    if (gHudBar) gHudBar->value_ = 1;
  }
  void TearDown() override {
    SetModalIdleStep(nullptr);
    TearDownGameScreen();
    JW_DisposeDisplay();
    StopRenderer();
    harness_.reset();
    folder_.reset();
    StopHudDisplay();
    REGSTORE_UseFile("");
    std::filesystem::remove_all(registryDir_);
    dtest::Display::TearDown();
  }

  // The drawing page as it stands.
  static testsupport::RgbImage PagePicture() {
    WINDOW *page = gPageWorlds[gWorkPage].window;
    return testsupport::RgbFrom565(reinterpret_cast<const uint16_t *>(JW_GetImagePixels(page)), page->width,
                                   page->height, page->pitch / 2);
  }
  // Redrawn with QRL_UPDATE_REFERENCES=1 (look at every picture first).
  static void ExpectPicture(const testsupport::RgbImage &picture, const std::string &reference) {
    const std::string name = std::filesystem::path(reference).filename().string();
    const auto match = testsupport::MatchReference(
        picture, reference, 40.0, (std::filesystem::temp_directory_path() / ("failed_" + name)).string());
    EXPECT_TRUE(match.matched) << name << ": " << match.message;
  }

  std::optional<GolfHarness> harness_;
  std::optional<testsupport::ScratchProgramFolder> folder_;
  std::filesystem::path registryDir_;
  HarnessMode *game_ = nullptr;
  GolfPlayer *player_ = nullptr;
};
