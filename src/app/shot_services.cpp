// The shot's hooks as the program fills them: the replay buffer records the
// flight, the main view gives the eye, the animation list plays the shot
// back, the sounds are serviced. Hooks of parts still to come (cameras,
// inset, after-shot handling, commentary, network, checkpoint) stay empty.
#include "app/winmain.h"
#include "audio/sound_service.h"
#include "game/computer_golfer.h"
#include "game/current_game.h"
#include "game/shot_sequence.h"
#include "game/swing_anims.h"
#include "hud/game_view.h"
#include "hud/shot_meter.h"
#include "hud/replay_buffer.h"
#include "platform/platform.h"
#include "scene/anim_list.h"
#include "scene/view.h"

namespace {

// The tick the shot's recording began at: the shot hands times from it.
uint32_t gRecordingStart = 0;

}  // namespace

void InstallShotServices() {
  ShotServices &s = gShotServices;
  s.beginReplay = [] {
    ReplayStopRecording(false);
    gRecordingStart = PLAT_GetTickCount();
    return ReplayBeginRecording(gRecordingStart);
  };
  s.recordBallFlight = ReplayRecordBallFlight;
  s.setRestSurface = [](uint16_t surface) { gRestSurface = surface; };
  s.addReplayRecord = [](uint32_t time, const Vec3 &position, const uint8_t *state, const Vec3 *spin) {
    ReplayAddRecord(gRecordingStart + time, position, state, spin);
  };
  s.endReplay = [](uint32_t time) { ReplayEndRecording(gRecordingStart + time); };
  s.clearReplayPlaying = [] { ReplaySetPlaying(0); };
  s.mainView = [] { return static_cast<const ViewProjection *>(&gMainView); };
  s.mainViewEye = [](Vec3 &eye, uint32_t &heading) {
    eye = {gMainView.eyeX, gMainView.eyeY, gMainView.eyeAbsHeight};
    heading = gMainView.heading;
    return true;
  };
  s.restoreSavedPage = [] {
    if (gCurrentGame && gCurrentGame->gameView) gCurrentGame->gameView->RestoreSavedPage();
  };
  s.runAnimationFrame = [] {
    if (!AnimListAnyRunning()) return false;
    AnimFrame();
    return true;
  };
  s.resumeAnimations = [] { SetAnimationsSuspended(0); };
  s.restartAnimationClocks = [] { AnimListSetAllStartTicks(PLAT_GetTickCount()); };
  s.serviceSounds = [] { ServiceSounds(0); };
  // The computer golfer: its turn, the meter's shot computation and the
  // replay buffer its trial flights are recorded in.
  s.takeComputerTurn = [](GolfPlayer *, int kind) {
    ComputerGolfer plan(kind);
    plan.TakeTurn();
  };
  s.computeShot = [](BallState &ball, const GolferRecord &record) { gPowerMeter.ComputeShot(ball, record); };
  s.replayCount = ReplayGetCount;
  s.replayHeight = [](int32_t index) {
    return index >= 0 && index < ReplayGetCount() ? ReplayGetRecord(index).position.z : 0.0f;
  };

  SwingAnimServices &a = gSwingAnimServices;
  a.stopAll = AnimListStopAll;
  a.lastRecordInCup = [] { return ReplayGetCount() > 0 && ReplayLastState()[4] != 0; };
  a.lastRecordSurface = [] {
    return ReplayGetCount() > 0 ? static_cast<uint8_t>(ReplayLastState()[kReplayLieByte] << 4) : uint8_t{0};
  };
}
