// The aim target as the program wires it: the in-game screen makes it, the
// players' turns begin their shots on it, the computer golfer takes its
// default aim from it, and the swing, the shot sequence and the modes hide
// and reset it.
#include "app/wiring/aim_services.h"
#include "course/physics/ball_links.h"
#include "course/physics/ball_state.h"
#include "game/computer/computer_golfer.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/mode_services.h"
#include "game/flow/shot_sequence.h"
#include "game/flow/swing_anims.h"
#include "hud/game_screen.h"
#include "hud/shot/aim_target.h"
#include "hud/shot/shot_meter.h"
#include "hud/shot/swing_meter.h"
#include "platform/input_wait.h"
#include "platform/winmsg.h"
#include "scene/anims/golfer_anim.h"

namespace {

AimTarget *EnsureAimTarget() {
  if (!gAimTargetControl) MakeAimTarget();
  return gAimTargetControl;
}

void ResetShownAim() {
  if (gAimTargetControl) gAimTargetControl->Reset(0, 0, 0, 1);
}

}  // namespace

void InstallAimTarget() {
  static GameScreenParts parts;
  parts = GameParts();
  parts.aimTarget = MakeAimTarget;
  SetGameScreenParts(&parts);

  gAimTargetBeginShot = [](BallState &ball, const Vec3 &point, GolferRecord &record) {
    AimTarget *aim = EnsureAimTarget();
    if (!aim) return false;
    aim->BeginShot(ball, point, &record, 1);
    return true;
  };
  gComputeDefaultAim = [](int computerPlan, Vec3 &landing) {
    AimTarget *aim = EnsureAimTarget();
    if (!aim) {
      DefaultAimStandIn(computerPlan, landing);
      return;
    }
    // The planner only sets the shot up: the player's ball is kept as it
    // lies, and the meter takes the power that carries to the aim.
    GolfPlayer *player = gCurrentPlayer;
    const BallState kept = player ? player->record.ballAnim.ball : BallState(BallState::Unset{});
    aim->placingByClick = computerPlan ? 1 : 0;
    aim->ComputeDefaultAim(0, kAimPrimary);
    aim->placingByClick = 0;
    landing = aim->landingPoint;
    if (player) {
      player->record.ballAnim.ball = kept;
      LaunchCopyTowardAim(*player);
    }
    // The computer's own swing errors grow with the difficulty of what it set up.
    gShotDifficulty = ShotEvaluator::Rate(gPowerMeter.targetPower, gPowerMeter.sideSpinSetting,
                                          gPowerMeter.backSpinSetting, nullptr);
  };
  // A golfer of level 3 swings with the errors of his table on the targets
  // the set-up gave the meter.
  gSwingMeterSeams.computerSwingError = [](GolfPlayer *player) {
    if (!player) return;
    ShotEvaluator::RateResult(player->record.club, &gPowerMeter.targetPower, &gPowerMeter.sideSpinSetting,
                              &gPowerMeter.backSpinSetting);
  };
  // The mouse swing's backswing has reached its top once the golfer's swing
  // shows the frame at which it strikes.
  gSwingMeterSeams.golferSwingFrame = [](int32_t *frame, int32_t *markFrame) {
    return GolferSwingFrame(gCurrentPlayer, frame, markFrame);
  };
  gSwingMeterSeams.eraseAimTarget = [] {
    if (!gAimTargetControl) return;
    gAimTargetControl->Erase(0);
    gAimTargetControl->shown = 0;
  };
  gShotServices.resetAimTarget = ResetShownAim;
  gModeServices.resetAimTarget = [] {
    if (gAimTargetControl) gAimTargetControl->Reset(1, 0, 0, 1);
  };
  gModeServices.clearAimSetup = [] {
    if (gAimTargetControl) gAimTargetControl->Erase(0);
  };
  gModeServices.aimTargetShown = [] { return gAimTargetControl ? static_cast<int32_t>(gAimTargetControl->shown) : 0; };

  AimTargetServices &s = gAimTargetServices;
  s.swingAnimation = [] { return ChooseSwingAnimation(1000.0f); };
  s.waitForInput = [](uint32_t ms) { PLAT_WaitInputMessage(ms); };
}
