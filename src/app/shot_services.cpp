// The shot's hooks as the program fills them: the replay buffer records the
// flight, the main view gives the eye, the animation list plays the shot
// back, the sounds are serviced. Hooks of parts still to come (cameras,
// inset, after-shot handling, commentary, network, checkpoint) stay empty.
#include "app/winmain.h"
#include "audio/sound_service.h"
#include "game/current_game.h"
#include "game/shot_sequence.h"
#include "game/swing_anims.h"
#include "hud/game_screen.h"
#include "hud/game_view.h"
#include "hud/hud_bar.h"
#include "hud/replay_buffer.h"
#include "hud/swing_meter.h"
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

  SwingAnimServices &a = gSwingAnimServices;
  a.stopAll = AnimListStopAll;
  a.lastRecordInCup = [] { return ReplayGetCount() > 0 && ReplayLastState()[4] != 0; };
  a.lastRecordSurface = [] {
    return ReplayGetCount() > 0 ? static_cast<uint8_t>(ReplayLastState()[kReplayLieByte] << 4) : uint8_t{0};
  };
  InstallHudParts();
}

void InstallHudParts() {
  // The HUD bar makes the swing meter; a person's turn swings through it.
  static GameScreenParts parts;
  parts = GameParts();
  parts.swingMeter = [](HudBar *bar) -> UiControl * { return MakeSwingMeter(&bar->Children()); };
  SetGameScreenParts(&parts);
}
