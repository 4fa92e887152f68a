// The golf flow's calls as the program answers them, walked one by one on a
// loaded sample hole with the in-game display up: a call whose part is
// built does its work without a word in the not-built log; a call whose
// part is still to come names itself there, and the waiting list says which
// part it waits for. A new call id that the walk does not name fails it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../display/display_test_util.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "hud/game_screen.h"
#include "hud_test_start.h"
#include "support/flow_calls_waiting.h"
#include "sys/pending.h"
#include "ui/screen_manager.h"

namespace {

using F = FlowCall;

enum class Arg { kNone, kPlayer, kOne, kText, kCourse };

struct Walk {
  FlowCall call;
  Arg arg;
};

// In the order walked: the round's own work first, its teardown last.
// The calls that leave the round for the menus or change the display
// mode are not walked here: a whole round ends with them.
const Walk kWalk[] = {
    {F::kLockInput, Arg::kNone},
    {F::kShowCursor, Arg::kNone},
    {F::kHideCursor, Arg::kNone},
    {F::kCentreCursor, Arg::kNone},
    {F::kKeyboardFilter, Arg::kNone},
    {F::kPresent, Arg::kNone},
    {F::kFullRedrawNext, Arg::kNone},
    {F::kScreenUpdates, Arg::kNone},
    {F::kScreenUpdates, Arg::kOne},
    {F::kCopyPageToBackground, Arg::kNone},
    {F::kMarkScreenDirty, Arg::kNone},
    {F::kPresentWholeScreen, Arg::kNone},
    {F::kRestartTimeout, Arg::kNone},
    {F::kAttractDemoRunning, Arg::kNone},
    {F::kDeleteFrontEndScreen, Arg::kNone},
    {F::kCurrentScreenControls, Arg::kOne},
    {F::kDetachScreen, Arg::kNone},
    {F::kReattachScreen, Arg::kNone},
    {F::kInGameScreenExists, Arg::kNone},
    {F::kEnterInGameScreen, Arg::kNone},
    {F::kMakeInGameScreenCurrent, Arg::kNone},
    {F::kInstallPalette, Arg::kNone},
    {F::kMeterActive, Arg::kOne},
    {F::kMeterActive, Arg::kNone},
    {F::kUpdateGolferInset, Arg::kPlayer},
    {F::kBuildHoleMap, Arg::kNone},
    {F::kAddChatLine, Arg::kText},
    {F::kStartShotClock, Arg::kNone},
    {F::kRestoreHudPage, Arg::kNone},
    {F::kClearShotChoice, Arg::kNone},
    {F::kRefreshHoleInfo, Arg::kNone},
    {F::kSuspendAnimations, Arg::kNone},
    {F::kResumeAnimations, Arg::kNone},
    {F::kRemoveFinishedAnimations, Arg::kNone},
    {F::kMarkAnimationsDrawn, Arg::kNone},
    {F::kRestartBallCart, Arg::kNone},
    {F::kAllocateTextures, Arg::kOne},
    {F::kTextureReloadPending, Arg::kNone},
    {F::kClearTextureReload, Arg::kNone},
    {F::kResetRenderStates, Arg::kNone},
    {F::kRenderMainView, Arg::kOne},
    {F::kStartGrassOverlay, Arg::kNone},
    {F::kClearRenderCounters, Arg::kNone},
    {F::kSetViewOffsets, Arg::kPlayer},
    {F::kSurfaceUnderEye, Arg::kNone},
    {F::kFlyOver, Arg::kNone},
    {F::kHoleFlyOverValue, Arg::kNone},
    {F::kPrepareBallImages, Arg::kPlayer},
    {F::kRemoveBallAnim, Arg::kPlayer},
    {F::kDetachGolferAnims, Arg::kPlayer},
    {F::kResetGolferAnims, Arg::kPlayer},
    {F::kPlaceBallAtPosition, Arg::kPlayer},
    {F::kHoleLoaded, Arg::kNone},
    {F::kClearPointEvents, Arg::kNone},
    {F::kPreloadCourse, Arg::kCourse},
    {F::kStopAmbientLoops, Arg::kNone},
    {F::kStartAmbientLoops, Arg::kNone},
    {F::kResetSoundLoadFailures, Arg::kNone},
    {F::kCreateGameSounds, Arg::kNone},
    {F::kFadeShotLoop, Arg::kNone},
    {F::kFlushAnnouncer, Arg::kNone},
    {F::kAnnounceHole, Arg::kNone},
    {F::kAnnouncerPlaying, Arg::kNone},
    {F::kHoleCommentary, Arg::kNone},
    {F::kClearAnnouncerHole, Arg::kNone},
    {F::kVornHoleStart, Arg::kNone},
    {F::kClearCheckpoint, Arg::kNone},
    {F::kNetConnectionType, Arg::kNone},
    {F::kRestoreHighlightGame, Arg::kNone},
    {F::kHudExists, Arg::kNone},
    {F::kInGameScreenCurrent, Arg::kNone},
    {F::kClearReplayPending, Arg::kNone},
    {F::kBeginTurn, Arg::kPlayer},
    {F::kPlayComputerShot, Arg::kPlayer},
    // The after-shot sequences, each ending in the after-shot's resume.
    {F::kHoleOutSequence, Arg::kNone},
    {F::kTakeBackShot, Arg::kNone},
    {F::kRetakeTwoStrokes, Arg::kNone},
    {F::kDropBall, Arg::kNone},
    {F::kRetakeOneStroke, Arg::kNone},
    {F::kPickUpBalls, Arg::kNone},
    {F::kResumeAfterShot, Arg::kNone},
    {F::kStopReplayRecording, Arg::kNone},
    // The teardown of the round.
    {F::kEndOpenFrame, Arg::kNone},
    {F::kFreeScaledImages, Arg::kNone},
    {F::kShutDownFlags, Arg::kNone},
    {F::kClearAnimations, Arg::kNone},
    {F::kDeleteShotSprites, Arg::kNone},
    {F::kReleaseTextures, Arg::kNone},
    {F::kTearDownInGameScreen, Arg::kNone},
    {F::kFreeFontSet, Arg::kNone},
    {F::kUnlockRenderData, Arg::kNone},
    {F::kResetGroupAnims, Arg::kNone},
    {F::kFreeSceneBuffers, Arg::kNone},
    {F::kReleaseGrassOverlay, Arg::kNone},
    {F::kFreeWindObjects, Arg::kNone},
    {F::kFreeHoleData, Arg::kNone},
    {F::kUnloadCourse, Arg::kNone},
    {F::kLoadCourseFiles, Arg::kCourse},
    {F::kAllocSceneBuffers, Arg::kNone},
    {F::kLockRenderData, Arg::kNone},
    {F::kCloseConnection, Arg::kNone},
    {F::kClearPages, Arg::kNone},
};
const FlowCall kLeaveTheRound[] = {F::kSetGameDisplay, F::kExitGameToMenus, F::kShowFrontEndAfterGame,
                                   F::kReopenHighlights};

class FlowCallWalk : public dtest::Display {
 protected:
  void SetUp() override {
    dtest::Display::SetUp();
    StartHudDisplay();
    harness_.UseSampleCourses();
    game_ = harness_.NewGameOnSampleHole("HARROW", 1, 1);
    ASSERT_NE(game_, nullptr);
    game_->gameActive = 1;
    InstallGolfFlowCalls();  // the program's own answers to every call
  }
  void TearDown() override {
    if (gGameScreen) TearDownGameScreen();
    gCurrentScreen = nullptr;
    StopHudDisplay();
    dtest::Display::TearDown();
  }
  GolfHarness harness_;
  HarnessMode *game_ = nullptr;
};

TEST_F(FlowCallWalk, EveryCallWithABuiltPartAnswersAndTheRestSayWhatTheyWaitFor) {
  // Every call id is walked or leaves the round.
  for (int c = 0; c < static_cast<int>(F::kCount); ++c) {
    const auto call = static_cast<FlowCall>(c);
    const bool walked = std::any_of(std::begin(kWalk), std::end(kWalk), [&](const Walk &w) { return w.call == call; });
    const bool leaves = std::find(std::begin(kLeaveTheRound), std::end(kLeaveTheRound), call) != std::end(kLeaveTheRound);
    EXPECT_TRUE(walked != leaves) << FlowCallName(call);
  }
  GolfPlayer *player = game_->playerGroup->players[0];
  const int32_t course = game_->courseSelection.courseIndex;
  char text[] = "a line of chat";
  for (const Walk &w : kWalk) {
    intptr_t a = 0, b = 0;
    switch (w.arg) {
      case Arg::kNone: break;
      case Arg::kPlayer: a = reinterpret_cast<intptr_t>(player); break;
      case Arg::kOne: a = 1, b = 1; break;
      case Arg::kText: a = reinterpret_cast<intptr_t>(text); break;
      case Arg::kCourse: a = course, b = 1; break;
    }
    ClearNotBuiltLog();
    GolfFlowCall(w.call, a, b);
    const std::vector<std::string> log = NotBuiltLog();
    const bool said = std::find(log.begin(), log.end(), FlowCallName(w.call)) != log.end();
    if (const char *part = FlowCallWaitsFor(w.call)) {
      EXPECT_TRUE(said) << FlowCallName(w.call) << " is built now: take it off the list (it waited for " << part
                        << ")";
    } else {
      EXPECT_FALSE(said) << FlowCallName(w.call) << " reached the not-built log";
    }
  }
  gGolfFlowService = nullptr;
}

}  // namespace
