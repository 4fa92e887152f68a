/*
 * Plays a golfer's shot from the emptied click queue to the after-shot handler. PlayShot first
 * flies a copy of the ball to its rest, so the message to other machines, the inset, the swing and
 * the cameras are all settled from a finished result; the frame loop then only shows it. BeginTurn
 * comes before it, and for a mode-added opponent arms the timeout whose task calls it. A received
 * view in gReceivedShotView is used for one flight and cleared. gHudRedrawAllowed drops to 0
 * during set-up, and each way out of PlayShot puts it back to 1.
 */
#include "game/flow/shot_sequence.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "course/holes/hole_inf.h"
#include "course/physics/ball_links.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/game_comm.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/flow/swing_anims.h"
#include "gfx/jw/cursor.h"
#include "hud/shot/shot_meter.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "sys/appstate.h"
#include "sys/cora/cora_misc.h"
#include "sys/golf_prefs.h"
#include "sys/jw/jw_error.h"
#include "sys/jw/jw_file.h"
#include "sys/trace_stage.h"
#include "sys/util/rand.h"
#include "sys/util/util.h"

uint32_t gShotInsetView = 0;
uint32_t gShotInsetFollow = 0;
uint32_t gHudRedrawAllowed = 1;
Vec3 gShotRestPoint;
float gShotDistance = 0.0f;
BallState gLastShotLaunch{BallState::Unset{}};
uint32_t gDiskWaitTime = 0;
uint32_t gInsetGolferFlag = 0;
uint32_t gSwapToShotView = 0;
ShotServices gShotServices;
const ShotViewPlace *gFlightView = nullptr;
std::optional<ShotViewPlace> gReceivedShotView;

namespace {

// Deferred control clicks still queued for the main window.
constexpr uint32_t kDeferredClick = 0x900;
constexpr float kOtherBallGap = 0.33f;     // yards: a ball this close to the rest point is not shown
constexpr float kNearLanding = 30.0f;      // yards from the eye: too near for the inset
constexpr float kDiskWaitSeconds = 5.0f;

// Drops the hook's answer, so hooks whose result matters are tested and called directly instead.
// The arguments are evaluated even when the hook is null.
template <typename F, typename... A>
void Hook(F f, A &&...a) {
  if (f) f(a...);
}

// PlayShot sends a shot only when this holds; in a network game a shot on somebody else's turn is
// played here but not sent on again.
bool NetworkTurn() {
  return gCurrentGame && gCurrentGame->IsNetworkGame() && gCurrentGame->IsLocalPlayersTurn();
}

bool IsActivePlayer(const GolfPlayer *p) {
  return (p->record.flags & kGolferInUse) && !(p->record.flags & kGolferOutOfPlay);
}

bool AttractDemo() { return GolfFlowCall(FlowCall::kAttractDemoRunning) != 0; }

float Distance(const Vec3 &a, const Vec3 &b) { return Vec3Length(Vec3Subtract(a, b)); }

// Back to the menus from inside the shot, with no after-shot handling: the
// attract demo's end, and a shot whose golfer cannot be shown.
void LeaveShotForMenus() {
  // There is a single timeout, so arming it with no callback displaces an AutoShotTask that is
  // still waiting and would otherwise start a shot from the menus.
  StartTimeout(nullptr, 0);
  Hook(gShotServices.finishShotView);
  if (gShotServices.activeMover && gShotServices.activeMover() != 0) Hook(gShotServices.finishMover);
  // PlayShot returns straight after this function without reaching its own reset, so the flag has
  // to be restored here.
  gHudRedrawAllowed = 1;
  if (gCurrentGame) gCurrentGame->ReleaseHoleData();
  JW_HideCursor();
  GolfFlowCall(FlowCall::kExitGameToMenus);
  GolfFlowCall(FlowCall::kKeyboardFilter, 1);
}

void EndAttractDemo() { LeaveShotForMenus(); }

}  // namespace

// ---- the launch fields and the remote-shot record -------------------------------------------------

void CopyLaunchFields(BallState &to, const BallState &from) {
  // The raw copy takes the leading 25 bytes, so the surface, lie and flag members must stay at the
  // front of BallState. The contacts are not among the fields copied below; PlayShot moves them
  // separately with CopyContacts once a flight has produced them.
  std::memcpy(static_cast<void *>(&to), &from, kBallStateBytes);
  to.gravity = from.gravity;
  to.airDensity = from.airDensity;
  to.spinLift = from.spinLift;
  to.liftFactor = from.liftFactor;
  to.dragFactorLow = from.dragFactorLow;
  to.dragFactorHigh = from.dragFactorHigh;
  to.dragK = from.dragK;
  to.position = from.position;
  to.groundPoint = from.groundPoint;
  to.prevPosition = from.prevPosition;
  to.prevGroundPoint = from.prevGroundPoint;
  to.lastGoodLanding = from.lastGoodLanding;
  to.speed = from.speed;
  to.spinRate = from.spinRate;
  to.contactSpeed = from.contactSpeed;
  to.velocity = from.velocity;
  to.spinVector = from.spinVector;
  to.spinAxis = from.spinAxis;
  to.wind = from.wind;
  to.launchBackSpin = from.launchBackSpin;
  to.launchPosition = from.launchPosition;
  to.powerRatio = from.powerRatio;
  to.altModel = from.altModel;
}

namespace {

void PutU32(uint8_t *p, uint32_t v) { putlittleendian(p, v, 4); }
uint32_t GetU32(const uint8_t *p) { return getlittleendian(p, 4); }
// The bit pattern is sent rather than a converted number, so the receiver gets exactly the
// shooter's float.
void PutF32(uint8_t *p, float v) { PutU32(p, std::bit_cast<uint32_t>(v)); }
// A value that is not a number reads as 0.
float GetF32(const uint8_t *p) {
  const float v = std::bit_cast<float>(GetU32(p));
  // Infinities become 0 too, so neither they nor a NaN reach the eye, the power or the accuracy
  // from a received record.
  return std::isfinite(v) ? v : 0.0f;
}

}  // namespace

void RemoteShotRecord::Write(uint8_t out[kRemoteShotRecordSize]) const {
  // Clearing first gives bytes 25 to 27, between the lie at 24 and the ball at 28, the zeros that
  // Read insists on.
  std::memset(out, 0, kRemoteShotRecordSize);
  PutU32(out, messageId);
  PutF32(out + kEyeOffset, eye.x);
  PutF32(out + kEyeOffset + 4, eye.y);
  PutF32(out + kEyeOffset + 8, eye.z);
  PutU32(out + kHeadingOffset, heading);
  out[kClubOffset] = club;
  out[kFairwayOffset] = fairwaySetting;
  out[kGreenOffset] = greenSetting;
  out[kWindOffset] = windSetting;
  out[kLieOffset] = lieSetting;
  WriteBallRecord(ball, out + kBallOffset);
  PutU32(out + kWindDirectionOffset, windDirection);
  PutU32(out + kShotTypeOffset, shotType);
  PutF32(out + kPowerOffset, shotPower);
  PutF32(out + kAccuracyOffset, accuracyError);
}

bool RemoteShotRecord::Read(const uint8_t in[kRemoteShotRecordSize]) {
  if (GetU32(in) != 0x70F) return false;
  if (in[kClubOffset] > 20 || in[kFairwayOffset] > 2 || in[kGreenOffset] > 2 || in[kWindOffset] > 2 ||
      in[kLieOffset] > 2)
    return false;
  if (in[25] != 0 || in[26] != 0 || in[27] != 0) return false;
  // The ball is decoded into a local and the members are assigned only after the last check, which
  // is what leaves the record unchanged on a refusal. Keep new checks above the first assignment.
  BallState b;
  if (!ReadBallRecord(b, in + kBallOffset)) return false;
  eye = {GetF32(in + kEyeOffset), GetF32(in + kEyeOffset + 4), GetF32(in + kEyeOffset + 8)};
  heading = GetU32(in + kHeadingOffset);
  club = in[kClubOffset];
  fairwaySetting = in[kFairwayOffset];
  greenSetting = in[kGreenOffset];
  windSetting = in[kWindOffset];
  lieSetting = in[kLieOffset];
  ball = b;
  windDirection = GetU32(in + kWindDirectionOffset);
  shotType = GetU32(in + kShotTypeOffset);
  shotPower = GetF32(in + kPowerOffset);
  accuracyError = GetF32(in + kAccuracyOffset);
  return true;
}

// ---- small operations ---------------------------------------------------------------------------

ShotInsetChoice ChooseShotInset(int32_t fullCamPref, bool fullCam6, int32_t followPref, bool special, bool fromGreen,
                                float landingDistance) {
  // The preferences propose both flags and the first matching case below takes them away, so the
  // order counts. A green shot never reaches the distance test: with a follow preference of 1 it
  // keeps follow even when it lands 5 yards off, and with 2 it loses it. Off the green, a landing
  // at 30 yards keeps both flags and one at 29.9 clears them.
  ShotInsetChoice c;
  c.view = fullCamPref == 1 || fullCamPref == 2 || fullCam6 ? 1 : 0;
  c.follow = followPref != 0 ? 1 : 0;
  if (special) {
    c.view = c.follow = 0;
  } else if (fromGreen) {
    c.view = 0;
    if (followPref == 2) c.follow = 0;
  } else if (landingDistance < kNearLanding) {
    c.view = c.follow = 0;
  }
  return c;
}

int IsPuttingSurface() {
  if (!gCurrentPlayer) return 0;
  // The surface codes are the surface number shifted left by four, so the ball's number is shifted
  // before comparing. On the green or fringe preference word 6 decides alone; elsewhere bit 11
  // must be set, and the tee is still ruled out.
  const uint8_t surface = static_cast<uint8_t>(gCurrentPlayer->record.ballAnim.ball.surfaceType << 4);
  if (surface == kSurfGreen || surface == kSurfFringe) return GameModeBase::GetPrefWord6();
  if (!GameModeBase::IsPrefBit11Set()) return 0;
  return surface == kSurfTee ? 0 : 1;
}

// The single frame comes last, so that it runs with the HUD restored and the screen marked dirty.
void RestoreHudBeforeShot(int redrawGolfer) {
  Hook(gShotServices.restoreHud, redrawGolfer);
  GolfFlowCall(FlowCall::kMarkScreenDirty);
  GolfFlowCall(FlowCall::kKeyboardFilter, 0);
  Hook(gShotServices.runAnimationFrame);
}

uint32_t RecordFlight(BallState &ball, float timeStep) {
  // Must come before the recorder, which steps `ball` itself from the launch to its rest;
  // afterwards the launch values would be gone. Without a recorder the duration is 0 and the ball
  // stays where it was.
  CopyLaunchFields(gLastShotLaunch, ball);
  const uint32_t duration = gShotServices.recordBallFlight ? gShotServices.recordBallFlight(ball, timeStep) : 0;
  Hook(gShotServices.setRestSurface, static_cast<uint16_t>(ball.surfaceType << 4));
  return duration;
}

int GolfPlayer::SelectShotCamera() {
  Hook(gShotServices.clearCameraMover);
  const int32_t full = GameModeBase::GetFullCameraPref();
  // A negative kind means that no camera qualifies. A full-screen preference of 3 to 9 wins over
  // picture-in-picture: preference 6 with picture-in-picture on still gives kFullDefaultCam. The
  // old mover is cleared before this, so it is gone even when nothing new starts.
  int kind = -1;
  if (full >= 3 && full <= 9)
    kind = kFullDefaultCam;
  else if (gGolfPrefs.GetPipCamera() != 0)
    kind = kPipDefaultCam;
  else if (gShotServices.canTimeAimPass && gShotServices.canTimeAimPass())
    kind = kPipStaticCam;
  if (kind < 0 || !gShotServices.startShotCamera) return 0;
  return gShotServices.startShotCamera(kind);
}

// ---- the turn ----------------------------------------------------------------------------------------

void GolfPlayer::BeginTurn() {
  if (!AttractDemo()) JW_WaitForClick();
  Hook(gShotServices.clearGreenReaderAim);
  if (gCurrentGame && gCurrentGame->IsLocalPlayersTurn()) Hook(gShotServices.resetAimTarget);
}

void GamePlayer::BeginTurn() {
  if (!AttractDemo()) JW_WaitForClick();
  // No input is waited for here: the shot comes from AutoShotTask when the timeout runs out.
  StartTimeout(AutoShotTask, kAutoShotSeconds);
}

void AutoShotTask() {
  Hook(gShotServices.runAnimationFrame);
  Hook(gShotServices.drawGolferInset);
  Hook(gShotServices.drawHoleMap);
  Hook(gShotServices.presentWholeScreen);
  // The player is looked up when the timeout fires, not when it was armed, so whoever is current
  // then takes the shot.
  if (gCurrentPlayer) gCurrentPlayer->PlayShot();
}

void GolfPlayer::PlayComputerShot() {
  JW_ShowCursor();
  GolfFlowCall(FlowCall::kKeyboardFilter, 0);
  // The aim has to be set before takeComputerTurn, which plans from it, and the main view is
  // turned only once the turn has been planned.
  if (aimAtHoleTarget) Hook(gShotServices.aimAtHoleTarget, this);
  else Hook(gShotServices.aimAtPin, this);
  Hook(gShotServices.takeComputerTurn, this, 0);
  Hook(gShotServices.turnMainViewToAim, GameModeBase::IsPrefBit12Set());
}

void GamePlayer::PlayComputerShot() {
  if (aimAtHoleTarget) Hook(gShotServices.aimAtHoleTarget, static_cast<GolfPlayer *>(this));
  else Hook(gShotServices.aimAtPin, static_cast<GolfPlayer *>(this));
  // Range game 0 and mode 7 use plan kind 0, as an ordinary GolfPlayer does; the other games use
  // kind 1 for this opponent.
  const bool plain = gCurrentGame && (gCurrentGame->IsRangeGame0() != 0 || gCurrentGame->GetGameMode(0) == 7);
  Hook(gShotServices.takeComputerTurn, static_cast<GolfPlayer *>(this), plain ? 0 : 1);
  Hook(gShotServices.turnMainViewToAim, GameModeBase::IsPrefBit12Set());
}

// ---- the shot ----------------------------------------------------------------------------------------

void GolfPlayer::PlayShot() {
  ShotServices &s = gShotServices;
  GameModeBase *game = gCurrentGame;
  BallState &ball = record.ballAnim.ball;

  // 1-3: input quiet, the pointer as an arrow.
  GolfFlowCall(FlowCall::kKeyboardFilter, 0);
  const int clubAtSwing = record.club;
  PlatMsg m{};
  // Both filter bounds are the same message, so only the deferred clicks are thrown away and
  // everything else stays queued. A click left behind would act on its control during or after the
  // shot.
  while (PLAT_PeekMessage(&m, gQueueWindow, kDeferredClick, kDeferredClick, PM_REMOVE)) {
  }
  JW_WaitForClick();
  JW_ShowCursor();
  GolfFlowCall(FlowCall::kPresent);
  JW_SetBusyCursor(0);
  JW_SetArrowCursor();

  // 4-9: the screen for the shot.
  if (gHardware3DMode && GameModeBase::IsPrefBit12Set()) {
    Hook(s.flyToFrontView);
    Hook(s.refreshGameScreen);
  } else if (IsPuttingSurface()) {
    Hook(s.refreshGameScreen);
  }
  Hook(s.restoreSavedPage);
  RestoreHudBeforeShot(0);
  // Cleared only after RestoreHudBeforeShot, whose own frame still has to run with redrawing
  // allowed.
  gHudRedrawAllowed = 0;
  if (game && game->IsNetworkGame()) Hook(s.closeChatInput);
  Hook(s.hideHoleInfo);
  Hook(s.leaveScreen);
  if (game) game->sceneRedrawFlag = 1;

  // 10-16: the flight, recorded at once, sent and checkpointed.
  const int startSurface = ball.surfaceType << 4;
  // The flight is stepped on this copy, which ends up holding the rest state, while `ball` keeps
  // the starting lie for the launch fields sent below.
  BallState working = ball;
  working.CopyContacts(ball);
  // A nonzero answer only costs the other balls and the inset further down. The variable is then
  // reused for the golfer animations, so the shot itself still plays.
  int16_t r = s.beginReplay ? s.beginReplay() : 0;
  const bool sending = NetworkTurn();
  ShotViewPlace view;
  bool haveView = false;
  if (gReceivedShotView) {
    view = *gReceivedShotView;
    haveView = true;
  } else if (s.mainViewEye) {
    haveView = s.mainViewEye(view.eye, view.heading);
  }
  // Cleared as soon as it is copied, so that the next shot taken on this machine uses the main
  // view again.
  gReceivedShotView.reset();
  RemoteShotRecord remote;
  if (sending) {
    // Read refuses a setting above 2, so a larger one is replaced first: a wind of 3 becomes 0, a
    // fairway or green of 3 becomes 1. The player's record is changed as well, so it agrees with
    // what is sent.
    if (record.windSetting > 2) record.windSetting = 0;
    if (record.fairwaySetting > 2) record.fairwaySetting = 1;
    if (record.greenSetting > 2) record.greenSetting = 1;
    remote.eye = view.eye;
    remote.heading = view.heading;
    remote.club = record.club;
    remote.fairwaySetting = record.fairwaySetting;
    remote.greenSetting = record.greenSetting;
    remote.windSetting = record.windSetting;
    remote.lieSetting = record.lieSetting;
    // The launch half comes from the ball that has not flown; the contacts exist only after
    // RecordFlight and are added from `working` just before sending.
    CopyLaunchFields(remote.ball, ball);
    remote.windDirection = static_cast<uint32_t>(CurrentWindDirection());
    remote.shotType = record.shotType;
    remote.shotPower = gPowerMeter.swingPower;
    remote.accuracyError = gPowerMeter.accuracyError;
  }
  // Points at a local, so it may be set only for the length of RecordFlight and must be null again
  // before PlayShot returns.
  gFlightView = haveView ? &view : nullptr;
  const uint32_t d = RecordFlight(working, kShotTimeStep);
  gFlightView = nullptr;
  // RecordFlight saved the launch before there were any contacts, so they are added now.
  gLastShotLaunch.CopyContacts(working);
  if (sending) {
    remote.ball.CopyContacts(working);
    uint8_t bytes[kRemoteShotRecordSize];
    remote.Write(bytes);
    // Through the comm manager unless the program routes it itself.
    if (s.sendGameData)
      s.sendGameData(bytes, kRemoteShotRecordSize);
    else if (gGameComm.sendGameData)
      gGameComm.sendGameData(bytes, kRemoteShotRecordSize);
  }
  Hook(s.writeCheckpoint);

  // 17: what the shot is shown with.
  Vec3 eye;
  uint32_t heading = 0;
  // The eye is asked for again because the inset is judged from this machine's own picture, not
  // from the view a received shot was flown in. Without an eye the distance is 0, which counts as
  // too near and clears both inset flags for a shot from off the green.
  const bool haveEye = s.mainViewEye && s.mainViewEye(eye, heading);
  const float landingDistance = haveEye ? Distance(eye, gLastBallPosition) : 0.0f;
  const uint8_t rest = static_cast<uint8_t>(working.surfaceType << 4);
  const bool special = rest == kSurfOB || rest == gHoleOBCode1 || rest == gHoleOBCode2;
  const bool fromGreen = IsBallOnGreenOrFringe() != 0;
  const int32_t fullCam = GameModeBase::GetFullCameraPref();
  // Preference 6 counts only when the second detail setting is not 3 and the hole's first clip
  // limit is not 0. When it holds, the camera selection below is skipped.
  const bool fullCam6 = fullCam == 6 && (s.detailSetting2 ? s.detailSetting2() : 0) != 3 &&
                        gHoleSettings.clipLimits[0] != 0;
  const ShotInsetChoice inset = ChooseShotInset(fullCam, fullCam6, gGolfPrefs.GetField32(), special, fromGreen,
                                                landingDistance);
  gShotInsetView = inset.view;
  gShotInsetFollow = inset.follow;
  gInsetGolferFlag = gGolfPrefs.GetField32() != 0 ? 1 : 0;

  // 18: the rest point, the last record, the commentary.
  gShotRestPoint = working.position;
  gShotDistance = Distance(gShotRestPoint, record.position);
  uint8_t state[kBallStateBytes];
  // The last replay record lies one step past the flight: a flight of 4000 ms gets its rest record
  // at 4025, and the replay's end and the camera timing use the same figure.
  std::memcpy(state, &working, sizeof state);
  Hook(s.addReplayRecord, d + kShotTimeStepMs, gShotRestPoint, static_cast<const uint8_t *>(state),
       static_cast<const Vec3 *>(&working.spinVector));
  Hook(s.endReplay, d + kShotTimeStepMs);
  Hook(s.announceShotResult, startSurface, static_cast<int>(gShotDistance), clubAtSwing);
  Hook(s.clearCommentaryCut);
  dropReference = working.lastGoodLanding;
  Hook(s.announceFlightEnd, static_cast<const BallState &>(working));

  // 19-21: the swings.
  Hook(s.freeGolferImages, this);
  // Has to follow the last addReplayRecord, because it asks for the surface of the last record.
  UpdateSpecialBallAnim();
  Vec3 pin;
  if (game) game->GetPinPosition(&pin);
  // Exactly 0 is how the swing choosers recognise a holed ball, so it is set outright rather than
  // measured.
  const float toPin = working.inCup ? 0.0f : Distance(gShotRestPoint, pin);
  record.swingAnim[0] = ChooseSwingAnimation(toPin);
  // Swing ids come in pairs, the even one for the first animation and the next for the second: a
  // choice of 8 gives 8 and 9. IsGolfer15Variant9 reads the second id, so it can be asked only
  // after this line.
  record.swingAnim[1] = record.swingAnim[0] + 1;
  const bool featuredSwing = IsGolfer15Variant9() != 0;
  if (featuredSwing) gShotInsetView = 1;

  // 22-23: the other balls, the inset.
  if (r == 0 && game && game->playerGroup) {
    for (int i = 0; i < kGroupPlayers && r == 0; ++i) {
      GolfPlayer *other = game->playerGroup->players[i];
      if (!other || other == this || !IsActivePlayer(other)) continue;
      if (Distance(other->record.ballAnim.ball.position, gShotRestPoint) > kOtherBallGap && s.addBallAnim)
        r = s.addBallAnim(other);
    }
  }
  // Reached with r at 0 only if the replay began and each other ball was added without an error.
  if (r == 0 && (gShotInsetView || gShotInsetFollow)) Hook(s.setUpShotInset, featuredSwing || fullCam6 ? 1 : 0);

  // 24-25: the cameras.
  Hook(s.setCameraTiming, d + kShotTimeStepMs, gRandomIndex);
  // Moved on after the cameras were given the old value, so the next draw does not repeat their
  // number.
  ++gRandomIndex;
  // By default the ball goes with the first animation. A full-screen mover may change both flags;
  // a picture-in-picture mover's flags are read into separate variables and decide only whether
  // the main view is copied.
  uint32_t attachSecond = 0, attachFirst = 1;
  bool pipCopy = false;
  auto Mover = [&] { return s.activeMover ? s.activeMover() : 0; };
  if (!fullCam6) {
    Hook(s.prepareShotView);
    SelectShotCamera();
    // An idle mover is dropped before the tests below, so they and the later clean-up see no
    // mover.
    if (Mover() != 0 && !(s.moverHasWork && s.moverHasWork())) Hook(s.dropMover);
    if (Mover() == 1 && s.moverGolferFlags) {
      s.moverGolferFlags(attachSecond, attachFirst);
    } else if (Mover() == 2 && s.moverGolferFlags) {
      uint32_t a = 0, b = 0;
      s.moverGolferFlags(a, b);
      pipCopy = a != 0 || b != 0;
    }
  }

  // 26-30: the golfer animations and the effects.
  ::StartHoleMapTracking();
  const ViewProjection *main = s.mainView ? s.mainView() : nullptr;
  r = PrepareBothGolferAnims(main, record.swingAnim, 0, attachSecond, attachFirst);
  if (r == 0) {
    if (pipCopy && gShotInsetFollow == 0) Hook(s.copyMainViewToSecond);
  } else {
    // One second try with the ball attached to both animations; only its result decides whether
    // the shot goes on.
    r = PrepareBothGolferAnims(main, record.swingAnim, 0, 1, 1);
  }
  // The mover is started even when the animations failed; in that case LeaveShotForMenus finishes
  // it.
  if (Mover() != 0) {
    Hook(s.pageInHoleData);
    Hook(s.beginMover);
  }
  if (r == 0) {
    Hook(s.clearReplayPlaying);
    r = StartShotEffects(static_cast<int>(attachSecond));
  }
  if (r != 0) {
    // The golfer's swing images are missing or unreadable: the player is
    // told why and goes back to the menus; the program does not end.
    JW_ReportError(r, false);
    LeaveShotForMenus();
    return;
  }

  // 31-32: the playback.
  Hook(s.resumeAnimations);
  const uint32_t waitStart = PLAT_GetTickCount();
  JW_WaitForDiskIdle(kDiskWaitSeconds);
  gDiskWaitTime = PLAT_GetTickCount() - waitStart;
  // Restarted after the disk wait, so that the seconds spent waiting do not count as animation
  // time.
  Hook(s.restartAnimationClocks);
  Hook(s.saveBallCart);
  TraceStage("flight");
  // Ends when no animation is running any more. With no frame hook the playback is skipped and the
  // shot goes straight to its end.
  while (s.runAnimationFrame && s.runAnimationFrame()) {
    gFrameTick = PLAT_GetTickCount();
    Hook(s.serviceSounds);
    if (AttractDemo() && s.attractEndRequested && s.attractEndRequested()) {
      EndAttractDemo();
      return;
    }
  }

  // A quit during the playback ends the shot where it is: the program is
  // going, and the after-shot handling (its banners, its menu) would only
  // hold it up.
  if (PLAT_QuitPending()) {
    Hook(s.finishShotView);
    if (Mover() != 0) Hook(s.finishMover);
    gHudRedrawAllowed = 1;
    GolfFlowCall(FlowCall::kKeyboardFilter, 1);
    return;
  }

  // 33-36: after the playback.
  TraceStage("rest");
  if (s.ballAnimVisible && !s.ballAnimVisible(this)) Hook(s.eraseBallAnim, this);
  Hook(s.finishShotView);
  if (Mover() != 0) Hook(s.finishMover);
  Hook(s.stopCommentary);
  // The main view is the default. The full-screen mover's view replaces it only in 3-D mode with
  // preference bit 12 set, and only for a ball neither holed nor at rest on an out-of-bounds or
  // special surface.
  gLastShotView = main;
  if (gHardware3DMode && GameModeBase::IsPrefBit12Set() && !special && !working.inCup && Mover() == 1 &&
      s.moverView)
    gLastShotView = s.moverView();
  // Cursor shows can nest, so hiding is repeated until the cursor is gone; the limit of 64 ends
  // the loop even if it stays visible.
  for (int i = 0; i < 64 && JW_IsCursorShown(); ++i) JW_HideCursor();
  Hook(s.startAutoReplay);
  Hook(s.onShotFinished);
  // Set after onShotFinished, so the after-shot handler still runs with HUD redrawing held back.
  gHudRedrawAllowed = 1;
  GolfFlowCall(FlowCall::kKeyboardFilter, 1);
}
