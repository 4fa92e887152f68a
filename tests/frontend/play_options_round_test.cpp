// The play options dialog over a round of the headless harness on the
// sample course: a golfer of the player's own on the first tee changes the
// tees, and OK moves the ball and saves the golfer; a new swing type makes
// the golfer figure load its pictures again.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

#include "display/display_test_util.h"
#include "platform/files_config.h"
#include "frontend/options/play_options_dialog.h"
#include "game/flow/golf_player.h"
#include "game/flow/golfer_profile.h"
#include "game/flow/player_group.h"
#include "game/records/golfer_roster.h"
#include "hud/hud_test_start.h"
#include "hud/info/golfer_inset.h"
#include "support/golf_harness.h"
#include "sys/datafolders.h"
#include "ui/dialog.h"

namespace {

std::function<void()> gScript;

class PlayOptionsRound : public dtest::Display {
 protected:
  void SetUp() override {
    dtest::Display::SetUp();
    StartHudDisplay();
    InstallPlayerServices();
    harness.UseSampleCourses();
    game = harness.NewGameOnSampleHole("HARROW", 1, 1);
    ASSERT_NE(game, nullptr);
    game->gameActive = 1;
    player = game->playerGroup->players[0];
    // A golfer of the player's own, with its profile files.
    std::snprintf(player->record.name, sizeof player->record.name, "Walker");
    player->record.flags &= ~kGolferRoster;
    player->record.flags |= kGolferSelected;
    player->record.tee = 0;
    player->aimAtHoleTarget = 1;
    // In the data folder's players folder, as the game keeps them.
    DeleteGolferProfiles("Walker");
    ASSERT_EQ(CreateGolferProfiles("Walker"), 0);
    ASSERT_EQ(SaveGolferProfile(player), 0);
    SetModalIdleStep([] {
      if (gScript) {
        auto s = std::move(gScript);
        gScript = nullptr;
        s();
      }
      return 0;
    });
  }
  void TearDown() override {
    SetModalIdleStep(nullptr);
    gScript = nullptr;
    DeleteGolferProfiles("Walker");
    StopHudDisplay();
    dtest::Display::TearDown();
  }
  // The dialog run with the script acting in it.
  int32_t Run(std::function<void(PlayOptionsDialog &)> script) {
    gScript = [script] {
      auto *d = dynamic_cast<PlayOptionsDialog *>(gCurrentScreen);
      ASSERT_NE(d, nullptr);
      script(*d);
    };
    return RunPlayOptionsDialog();
  }
  static void Step(DialogChoiceButton *c) {
    c->rightButton_ = 0;
    c->Cycle();
  }

  GolfHarness harness;
  HarnessMode *game = nullptr;
  GolfPlayer *player = nullptr;
};

TEST_F(PlayOptionsRound, NewTeesMoveTheBallThereAndOkSavesTheGolfer) {
  const Vec3 before = player->record.ballAnim.ball.position;
  Vec3 tee{}, reference{};
  game->GetTeePosition(1, &tee, &reference);
  ASSERT_EQ(Run([](PlayOptionsDialog &d) {
              Step(d.Choice(kPlayTees));
              d.controls_[kPlayOk]->Fire();
            }),
            1);
  EXPECT_EQ(player->record.tee, 1);
  const Vec3 after = player->record.ballAnim.ball.position;
  EXPECT_NE(after.x, before.x);
  EXPECT_NEAR(after.x, tee.x, 1.0f);
  EXPECT_NEAR(after.y, tee.y, 1.0f);
  GolfPlayer saved;
  ASSERT_EQ(LoadGolferProfile(&saved, "Walker", 0), 0);
  EXPECT_EQ(saved.record.tee, 1);
  EXPECT_EQ(saved.record.level, 4);
}

TEST_F(PlayOptionsRound, EscapeChangesNothingButTheGameGoesOn) {
  const Vec3 before = player->record.ballAnim.ball.position;
  const uint8_t tee = player->record.tee;
  ASSERT_EQ(Run([](PlayOptionsDialog &d) {
              Step(d.Choice(kPlayTees));
              d.EndDialog(1);  // as the modal loop ends on Esc
            }),
            1);
  EXPECT_EQ(player->record.tee, tee);
  EXPECT_EQ(player->record.ballAnim.ball.position.x, before.x);
  GolfPlayer saved;
  ASSERT_EQ(LoadGolferProfile(&saved, "Walker", 0), 0);
  EXPECT_EQ(saved.record.tee, tee);
}

// The figure at the ball stands as the swing type has it: a new type
// chosen and kept by OK makes every player's pictures load again at the
// next update; Cancel keeps them.
TEST_F(PlayOptionsRound, ANewSwingTypeMakesTheFigureLoadAgain) {
  auto *inset = static_cast<GolferInset *>(MakeGolferInset());
  ASSERT_NE(inset, nullptr);
  // The custom level: OK writes back nothing but what the dialog shows.
  player->record.level = 4;
  const uint32_t swing = player->record.swingType;
  const struct {
    uint16_t button;
    bool forgotten;
  } cases[] = {{kPlayCancel, false}, {kPlayOk, true}};
  for (const auto &c : cases) {
    inset->loaded[0] = 1;
    const uint8_t level = player->record.level, shaft = player->record.shaft, arc = player->record.targetingArc;
    const uint16_t button = c.button;
    Run([button](PlayOptionsDialog &d) {
      ASSERT_TRUE(d.controls_[kPlaySwingType]->Flags() & kUiEnabled);
      Step(d.Choice(kPlaySwingType));
      d.controls_[button]->Fire();
    });
    EXPECT_EQ(player->record.swingType != swing, c.forgotten) << button;
    EXPECT_EQ(player->record.level, level);
    EXPECT_EQ(player->record.shaft, shaft);
    EXPECT_EQ(player->record.targetingArc, arc);
    EXPECT_EQ(inset->loaded[0], c.forgotten ? 0u : 1u) << button;
  }
  delete inset;
}

}  // namespace
