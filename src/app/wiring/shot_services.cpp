// The shot's hooks as the program fills them: the replay buffer records the
// flight, the main view gives the eye, the animation list plays the shot
// back through the shot cameras, the sounds are serviced. Hooks of parts
// still to come (inset, after-shot handling, commentary, network) stay
// empty; the checkpoint is written through gCheckPoint.
#include "app/wiring/aim_services.h"
#include "app/winmain.h"
#include "audio/commentary/commentary_queue.h"
#include "audio/sound_service.h"
#include "game/announcer/announcer.h"
#include "game/computer/computer_golfer.h"
#include "game/events/pro_am.h"
#include "game/flow/current_game.h"
#include "game/flow/game_comm.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_sequence.h"
#include "game/flow/swing_anims.h"
#include "game/modes/four_ball.h"
#include "game/modes/shootout_game.h"
#include "game/modes/skins_game.h"
#include "game/records/checkpoint.h"
#include "game/records/golfer_anims.h"
#include "gfx/jw/cursor.h"
#include "gfx/jw/jw_graphics.h"
#include "hud/chat/chat_panel.h"
#include "hud/dialogs/mode_dialogs.h"
#include "hud/game_screen.h"
#include "hud/game_view.h"
#include "hud/hud_bar.h"
#include "hud/icon_bar.h"
#include "hud/player_stats.h"
#include "hud/info/golfer_inset.h"
#include "hud/info/hole_info.h"
#include "hud/map/hole_map_image.h"
#include "hud/road_trace.h"
#include "hud/settings_menu.h"
#include "hud/setup/aggr_safe.h"
#include "hud/setup/shot_bar.h"
#include "hud/setup/spin_selector.h"
#include "hud/shot/after_shot.h"
#include "hud/shot/aim_target.h"
#include "hud/shot/replay_bar.h"
#include "hud/shot/replay_buffer.h"
#include "hud/shot/shot_banners.h"
#include "hud/shot/shot_meter.h"
#include "hud/shot/swing_meter.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "scene/anims/anim_list.h"
#include "scene/anims/ball_anim.h"
#include "scene/anims/flag_anim.h"
#include "scene/anims/golfer_anim.h"
#include "scene/cameras/camera_mover.h"
#include "scene/cameras/shot_cameras.h"
#include "scene/cameras/shot_view_anim.h"
#include "scene/frame_detail.h"
#include "scene/scene_services.h"
#include "scene/view.h"
#include "sys/appstate.h"
#include "ui/screen_manager.h"

namespace {

// The main road is told the frame half-way through each shot's flight, and
// the ball at rest in the picture of the camera that filmed the shot.
bool gHalfFlightTraced = false;
const ViewProjection *gShotFilmView = nullptr;

// The swing attaches the player's ball: at the player's position, in the
// primary view, in the list (kept when done). The swing animation draws
// nothing yet and so never reaches its strike frame: the ball is struck as
// it is attached, and plays the recorded flight back from the start.
int16_t StrikeAttachedBall(GolfPlayer *player) {
  // An inactive application plays nothing back (its frames do not run).
  if (!player || !IsAppActive()) return 0;
  BallAnim &ball = player->record.ballAnim;
  ReplaySetPlaying(0);
  if (ball.inFlight) return 0;
  ball.ball.SetPosition(player->record.position);
  ball.SetView(gPrimaryView);
  if (const int32_t error = AnimListAdd(2, &ball, 0, 0, 0); error != 0) return static_cast<int16_t>(error);
  ball.Launch();
  return 0;
}

// The hole map stands over the last picture of the camera that filmed the
// landing as it stood over the flight, the ball at rest on it (a map not
// drawn for this hole is left alone).
void RedrawHoleMapAtRest() {
  if (gHoleMapImage.image && gHoleMapImage.IsCurrent()) gHoleMapImage.Draw(1);
}

// The shot cameras: the player code starts, begins and finishes the mover
// that films its shot.
void InstallShotCameraServices() {
  ShotServices &s = gShotServices;
  InstallShotCameraClasses();
  // The gallery camera scales its stand by the shot's random-table cursor.
  s.setCameraTiming = [](uint32_t, uint8_t randomCursor) { gShotCameraVariation = randomCursor; };
  s.clearCameraMover = [] { gActiveCameraMover = nullptr; };
  s.startShotCamera = [](int kind) { return StartShotCamera(kind, 0); };
  s.activeMover = [] { return !gActiveCameraMover ? 0 : gActiveCameraMover == &gFullScreenCameraMover ? 1 : 2; };
  s.moverHasWork = [] { return gActiveCameraMover && gActiveCameraMover->active != 0; };
  s.dropMover = [] { gActiveCameraMover = nullptr; };
  // The golfer animation of the side the camera sees: the second from the
  // front, the first from behind.
  s.moverGolferFlags = [](uint32_t &second, uint32_t &first) {
    second = gActiveCameraMover ? gActiveCameraMover->GetFrontSide() : 0;
    first = gActiveCameraMover ? gActiveCameraMover->GetBackSide() : 0;
  };
  s.moverView = [] {
    return gActiveCameraMover ? static_cast<const ViewProjection *>(&gActiveCameraMover->moverView) : nullptr;
  };
  s.beginMover = [] {
    if (gActiveCameraMover) gActiveCameraMover->Begin();
  };
  s.finishMover = [] {
    if (!gActiveCameraMover) return;
    // The camera's last frame shows the ball at rest, and stays on the
    // screen under the after-shot menu. Where the rest is told, it is told
    // in the full picture: a full-screen camera's frame is that picture, but
    // the inset's camera films into its own small one, where the ball would
    // be told as lying under the inset.
    if (!gShotFilmView && gActiveCameraMover == &gFullScreenCameraMover) gShotFilmView = &gActiveCameraMover->moverView;
    TraceShotStage("rest", gShotFilmView ? gShotFilmView : gPrimaryView);
    gActiveCameraMover->RefreshLieDisplay();
    gActiveCameraMover->Finish();
    gActiveCameraMover = nullptr;
    RedrawHoleMapAtRest();
  };
  // The shot view's film for the full-screen camera preferences no
  // full-screen mover films: the ball camera (0), the reverse ball camera
  // (1) and the gallery camera (2). A putt is watched from behind the
  // putter, and a shot the cameras would not film (too short, ending out
  // of play) has no film either.
  s.prepareShotView = [] {
    const int32_t pref = GameModeBase::GetFullCameraPref();
    const bool putt = gCurrentPlayer && gCurrentPlayer->IsBallOnGreenOrFringe();
    int32_t kind = -1;
    if (!putt && pref >= 0 && pref <= 2 && gFullScreenCameraMover.CameraMover::IsShotCameraWanted()) {
      kind = pref == 0 ? kFullBallCam : pref == 1 ? NextReverseBallCamKind(0) : NextGalleryCamKind(0);
      if (!IsCameraKindAllowed(kind, 0)) kind = -1;
    }
    gShotViewAnim.Prepare(kind);
    gSwapToShotView = kind >= 0 ? 1 : 0;
  };
  // The film's last picture stays under the after-shot menu, the ball at
  // rest in it.
  s.finishShotView = [] {
    if (!gShotViewAnim.Running()) return;
    gShotViewAnim.Finish();
    RedrawHoleMapAtRest();
    gShotFilmView = &gShotView;
    TraceShotStage("rest", gShotFilmView);
  };
  s.returnToMainView = [] { ReturnToMainView(false); };
  gSwingAnimServices.pipMoverActive = [] { return gActiveCameraMover == &gPipCameraMover && gPipCameraMover.active; };
  // The in-game screen's teardown lets go of the chains.
  if (!GameParts().resetCameraMovers) {
    static GameScreenParts parts;
    parts = GameParts();
    parts.resetCameraMovers = ResetCameraMovers;
    SetGameScreenParts(&parts);
  }
}

// The HUD as the shot finds it (the saved page is back): the picture under
// it on the drawing page, the aim marker and the golfer figure gone (the
// swing is drawn in their place), the HUD's pieces handed back to the
// page's mask layer and the hole panel shown in full once more.
void RestoreHudForShot(int redrawGolfer) {
  RestoreScreenRect(nullptr);
  if (gAimTargetControl) {
    gAimTargetControl->Erase(0);
    gAimTargetControl->shown = 0;
  }
  if (gGolferInsetPanel) gGolferInsetPanel->Erase(0);
  if (gChatMessagePanel) gChatMessagePanel->RestoreBackground(0);
  // The bar's own, with the meter's face and the shot bar's club art.
  if (gHudBar) gHudBar->RestoreBackground();
  if (gHoleInfoPanel) {
    gHoleInfoPanel->RestoreBackground(0);
    gHoleInfoPanel->Invalidate();
  }
  if (redrawGolfer && gCurrentPlayer) {
    if (auto *swing = dynamic_cast<GolferSwingAnim *>(gCurrentPlayer->record.golferAnim[0])) {
      swing->Erase();
      uint32_t done = 0;
      swing->Update(&done, PLAT_GetTickCount());
    }
  }
}

}  // namespace

// A replay plays the shot's swing again: both swings prepared as the shot
// prepared them, from the main view with the sides the camera sees, but as
// a replay (each keeps the variation it drew for the shot, so the view
// swaps at the same frame); the first strikes the ball at its strike frame
// and the recorded flight plays from its start. A swing that strikes
// nothing (the camera sees neither) leaves the ball struck as the playback
// starts, as the shot did.
int16_t StartReplaySwing(GolfPlayer *player) {
  if (!player || !IsAppActive()) return 0;
  const ShotServices &s = gShotServices;
  uint32_t second = 0, first = 1;
  if (s.activeMover && s.activeMover() == 1 && s.moverGolferFlags) s.moverGolferFlags(second, first);
  int16_t error = PrepareBothGolferAnims(&gMainView, player->record.swingAnim, 1, second, first);
  if (error != 0) return error;
  ReplaySetPlaying(0);
  if ((error = StartShotEffects(static_cast<int>(second))) != 0) return error;
  return GolferAnimWillStrike(player) ? 0 : StrikeAttachedBall(player);
}

void InstallShotServices() {
  ShotServices &s = gShotServices;
  // A shot's times count from its launch: the recording starts at 0, as the
  // flight's own steps do, whatever the clock says (playback takes the
  // clock's reading at its start).
  s.beginReplay = [] {
    ReplayStopRecording(false);
    gHalfFlightTraced = false;
    gShotFilmView = nullptr;
    return ReplayBeginRecording(0);
  };
  s.recordBallFlight = ReplayRecordBallFlight;
  // Each shot lets go of both swings' images: the shot's own swings load
  // theirs again as they are prepared.
  s.freeGolferImages = [](GolfPlayer *player) {
    if (!player) return;
    for (GolferAnim *anim : player->record.golferAnim)
      if (anim) anim->FreeImages();
  };
  s.writeCheckpoint = [] { gCheckPoint.Write(); };
  s.setRestSurface = [](uint16_t surface) { gRestSurface = surface; };
  // The announcer hears the shot at its launch: the in-flight line waits
  // for the landing, the lines after it for the playback's end.
  s.announceShotResult = [](int startSurface, int yards, int club) { AnnounceShotResult(startSurface, yards, club); };
  s.clearCommentaryCut = [] { gCommentaryCut = 0; };
  s.announceFlightEnd = [](const BallState &ball) { AnnounceShotLanding(ball); };
  s.stopCommentary = StartCommentary;
  s.addReplayRecord = [](uint32_t time, const Vec3 &position, const uint8_t *state, const Vec3 *spin) {
    ReplayAddRecord(time, position, state, spin);
  };
  s.endReplay = [](uint32_t time) { ReplayEndRecording(time); };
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
  s.restoreHud = RestoreHudForShot;
  // The shot plays with no current screen: the after-shot handling makes
  // its menu current, the next turn the in-game screen.
  s.leaveScreen = [] {
    gCurrentScreen = nullptr;
    gAfterShot.afterShotActive = 0;
  };
  // The pin's flag leaves the list until a picture draws the pin again (the
  // inset's mover gives the inset its own); the inset itself is the
  // picture-in-picture mover's, which the shot's camera starts.
  s.setUpShotInset = [](int) { gFlagAnim.Detach(); };
  s.runAnimationFrame = [] {
    // An inactive application steps no animation, nor does a suspended
    // list: a flight in the list would never end the playback. A quit (a
    // signal, the window closed) ends it at once; asking pumps the window
    // system's events.
    if (!AnimListAnyRunning() || !IsAppActive() || AnimationsSuspended() || PLAT_QuitPending()) return false;
    AnimFrame();
    // The ball as the full picture shows it (the picture-in-picture camera
    // films it apart).
    const ViewProjection *shown =
        gActiveCameraMover == &gFullScreenCameraMover ? &gActiveCameraMover->moverView : gPrimaryView;
    if (ReplayIsPlaying()) TraceShotStage("flight", shown);
    // The half flight as the player sees it: past the flight's half, on the
    // first frame the full picture follows the ball when the camera does
    // (the swing hands the picture over as the ball comes down, which for a
    // drive may be after its half).
    const bool following = gShotViewAnim.PreparedKind() < 0 || gShotViewAnim.Running();
    if (!gHalfFlightTraced && ReplayIsPlaying() && ReplayGetProgress() >= 0.5 &&
        (following || ReplayGetProgress() >= 0.95)) {
      gHalfFlightTraced = true;
      TraceShotStage("half flight", shown);
    }
    return true;
  };
  // A shot filmed from where neither swing shows the ball attaches none:
  // the ball is struck as the playback starts.
  s.resumeAnimations = [] {
    SetAnimationsSuspended(0);
    if (gCurrentPlayer && ReplayGetCount() > 0 && !GolferAnimWillStrike(gCurrentPlayer))
      StrikeAttachedBall(gCurrentPlayer);
  };
  s.restartAnimationClocks = [] { AnimListSetAllStartTicks(PLAT_GetTickCount()); };
  s.serviceSounds = [] { ServiceSounds(0); };
  // The other players' balls lie on the course while the shot plays.
  s.addBallAnim = [](GolfPlayer *player) -> int16_t {
    return player ? static_cast<int16_t>(AnimListAdd(2, &player->record.ballAnim, 0, 0, 0)) : int16_t{0};
  };
  s.ballAnimVisible = [](GolfPlayer *player) { return player && player->record.ballAnim.IsVisible() != 0; };
  s.eraseBallAnim = [](GolfPlayer *player) {
    if (player) player->record.ballAnim.Erase();
  };
  // The frame-time controller's second detail level: with it at 3 the
  // automatic full-screen camera films the shot.
  s.detailSetting2 = [] { return static_cast<int>(gPublishedDetailB); };
  s.copyMainViewToSecond = [] { *gSecondaryView = gMainView; };
  s.presentWholeScreen = [] { PresentFullScreen(); };
  // A key, a button held or the application put aside ends the attract
  // demo's shot.
  s.attractEndRequested = [] { return JW_WaitKeyToggle() != 0 || JW_IsMouseButtonDown() != 0 || !IsAppActive(); };
  // A remote machine's shot is seen from where its player stood.
  s.setMainViewEye = [](const Vec3 &eye, uint32_t heading) {
    gMainView.SetHeading(static_cast<int64_t>(heading));
    gMainView.PlaceEye(eye.x, eye.y, eye.z);
  };
  s.refreshGameScreen = [] { RefreshGameScreen(0, 1, 0, 0); };
  // The hardware view option flies the main view in half a second from
  // where it stands to its picture set up for the front page: the whole
  // screen, the eye placed from the turn's offsets.
  s.flyToFrontView = [] {
    const ViewProjection from = gMainView;
    gMainView.SetViewport(gScreenRect, nullptr, 0, gMainView.fovMode);
    gMainView.UpdateFromOffsets();
    FlyOverRequest fly;
    fly.from = &from;
    fly.seconds = 0.5f;
    fly.follow = 1;
    fly.mode = 0;
    FlyOverHole(fly);
  };
  // Every turn points the player and the main view at the hole's target
  // (from the tee) or at the pin, and once the shot is planned stands the
  // view behind the ball, facing the aim: its focus on the ball, the eye
  // swung round behind it and placed from the turn's offsets. The view
  // follows the ball from stroke to stroke, and the ball and the golfer
  // standing at it are in the picture.
  s.aimAtHoleTarget = [](GolfPlayer *) { AimPlayerAtHoleTarget(&gMainView); };
  s.aimAtPin = [](GolfPlayer *) { AimPlayerAtPin(&gMainView); };
  s.turnMainViewToAim = [](int) {
    if (const GolfPlayer *player = gCurrentPlayer) {
      const Vec3 &ball = player->record.ballAnim.ball.position;
      gMainView.focusX = ball.x;
      gMainView.focusY = ball.y;
      gMainView.baseHeight = ball.z;
    }
    gMainView.FaceToward(gShotAimPoint);
    gMainView.UpdateFromOffsets();
  };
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
  InstallShotCameraServices();
  InstallShotSetup();

  InstallGolferAnimServices();
  SwingAnimServices &a = gSwingAnimServices;
  a.stopAll = AnimListStopAll;
  // The player's ball drawn where it lies, in the main view and the inset.
  a.drawBallInViews = [](GolfPlayer *player) {
    if (!player) return;
    player->record.ballAnim.DrawInMainView(nullptr, nullptr);
    player->record.ballAnim.DrawInSecondView(nullptr, nullptr);
  };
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
  // The icon bar, the settings menu and its range-lie list.
  parts.iconButton = MakeIconBarButton;
  parts.rangeLieMenu = [](HudBar *bar) -> UiControl * {
    return CreateRangeLieMenu(bar, gScreenWidth - 1, gScreenHeight - 1) ? gRangeLieMenu : nullptr;
  };
  parts.settingsMenu = [](HudBar *bar) -> UiControl * {
    return CreateSettingsMenu(bar, gScreenWidth - 1, gScreenHeight - 1) ? gSettingsMenu : nullptr;
  };
  parts.settingsListOpen = [](UiControl *menu) -> int32_t { return static_cast<SettingsMenu *>(menu)->IsOpen(); };
  parts.fireSettingsList = [](UiControl *menu) {
    if (PopupList *list = static_cast<SettingsMenu *>(menu)->list) list->Fire();
  };
  parts.fireRangeLieMenu = [](UiControl *menu) { static_cast<PopupList *>(menu)->Fire(); };
  // Space with the settings list closed swings.
  parts.meterKey = [](UiControl *meter, uint32_t key) { meter->OnKeyDown(key); };
  parts.replayBar = []() -> UiScreen * { return CreateReplayBar() == 0 ? gReplayBar : nullptr; };
  // The shot bar: club, shot type and the club art in the page masks.
  parts.shotBar = [](HudBar *) { return MakeShotBar(); };
  parts.captionShotType = [](UiControl *bar, int32_t redraw) { static_cast<ShotBar *>(bar)->UpdateShotTypeCaption(redraw); };
  parts.clubArtMask = [](UiControl *bar, JW_GraphicsWorld *page, int32_t flag) {
    static_cast<ShotBar *>(bar)->DrawClubBaseArtTo(page, flag);
  };
  // The meter's face in the page masks beside the bar's art.
  parts.meterFaceMask = [](UiControl *meter, JW_GraphicsWorld *page, int32_t flag) {
    static_cast<SwingMeter *>(meter)->DrawFaceInto(page, flag);
  };
  SetGameScreenParts(&parts);
  InstallAimTarget();
  InstallAfterShot();
  // The pro-am's automatic pick-up says so at the centre of the screen, in
  // a message that closes by itself.
  gProAmServices.showPickUpMessage = ShowPickUpMessageNow;
}

void InstallShotSetup() {
  SettingsMenuSeams &m = gSettingsMenuSeams;
  m.clubListOpen = [] { return gClubList != nullptr; };
  m.closeClubList = [] { ToggleClubList(false); };
  m.openClubList = [] { ToggleClubList(true); };
  m.shotTypeListShown = ShotTypeListShown;
  m.hideShotTypeList = [] { CloseShotTypeList(); };
  m.openShotTypeList = [] { OpenShotTypeList(nullptr); };
  m.pressAggrSafe = PressAggrSafe;
  m.resetAggrSafeChoice = ResetAggrSafeChoice;
  AimTargetServices &a = gAimTargetServices;
  a.resetAggrSafeChoice = ResetAggrSafeChoice;
  a.refreshShotBar = [] {
    ShotBar::UpdateClubText();
    if (gShotBar) gShotBar->Refresh();
  };
  a.shotBarPopupShown = ShotTypeListShown;
  // The pointer over the open settings list is the list's, not the aim's.
  a.settingsPanelShown = [] { return gSettingsMenu && gSettingsMenu->IsOpen() != 0; };
  a.clubListOpen = [] { return gClubList != nullptr; };
  gAfterShotSeams.resetAggrSafe = ResetAggrSafeChoice;
  // A new club or shot type holds the spins to the club and re-captions
  // the spin buttons.
  gSwingMeterClubChanged = SpinButtonsClubChanged;
}

void InstallAfterShot() {
  gShotServices.onShotFinished = [] {
    TraceShotStage("rest", &gMainView);
    TraceShotDistance(gShotDistance);
    OnShotFinished();
  };
  AfterShotSeams &a = gAfterShotSeams;
  a.setItemEnabled = [](int item, bool on) {
    if (ReplayBar *bar = TheReplayBar()) bar->SetItemEnabled(item, on);
  };
  a.buildMenu = [] {
    if (ReplayBar *bar = TheReplayBar()) bar->BuildMenu();
  };
  a.startCountdown = [](uint32_t tick) {
    if (ReplayBar *bar = TheReplayBar()) bar->StartCountdown(tick);
  };
  a.activateMenu = [] {
    if (ReplayBar *bar = TheReplayBar()) bar->ShowMainList();
    TraceShotStage("after-shot menu", gShotFilmView ? gShotFilmView : &gMainView);
  };
  a.waitForClick = [] { return JW_WaitForClick() != 0; };
  a.pause = [](uint32_t ms) { PLAT_Sleep(ms); };
  a.sendGameData = [](const uint8_t *data, uint32_t size) {
    if (gGameComm.sendGameData) gGameComm.sendGameData(data, size);
  };
  gSettingsMenuSeams.giveUpHole = [] { ChoosePickUp(); };
  a.writeBanners = WriteShotTextLines;
  // Foursomes: the partner holds the pair's ball while a tentative stroke
  // is looked at.
  a.beginStrokeCheck = [](int seat) {
    if (auto *pairs = dynamic_cast<FoursomesGame *>(gCurrentGame)) pairs->LendBallToPartner(static_cast<uint16_t>(seat));
  };
  a.endStrokeCheck = [](int seat) {
    if (auto *pairs = dynamic_cast<FoursomesGame *>(gCurrentGame)) pairs->RestorePartnerBall(static_cast<uint16_t>(seat));
  };
  a.replaying = [] { return gReplayRunning != 0; };
  gShotServices.startAutoReplay = [] { StartAutoReplay(); };
  // The main road is told the replay's start and its end, once the menu
  // is back.
  gReplayBarSeams.runReplay = [](int32_t choice) {
    TraceShotStage("replay", gPrimaryView);
    RunReplay(choice, false);
    TraceShotStage("replay end", gShotFilmView ? gShotFilmView : gPrimaryView);
  };
  gShotBannerSeams.startReplaySwing = StartReplaySwing;
  // A key during the automatic replay: the sprites jump to their last
  // frames as the flight does.
  gShotBannerSeams.skipToEnd = [](int on) { SetAnimSkipToEnd(on != 0 ? 1u : 0u); };
  // The pair's partner in four-ball and foursomes names the pair's win.
  gShotBannerSeams.partnerOf = [](int32_t player) -> int32_t {
    auto *pairs = dynamic_cast<FoursomesGame *>(gCurrentGame);
    if (!pairs || player < 0 || player >= kGroupPlayers) return -1;
    const auto seat = static_cast<uint16_t>(player);
    return pairs->HasActivePartner(seat) ? pairs->GetPartner(seat) : -1;
  };
  // A skins win names the skins at stake on the hole and the money they
  // are worth, as the standings write money.
  gShotBannerSeams.skinsOnHole = []() -> int32_t {
    auto *skins = dynamic_cast<SkinsGame *>(gCurrentGame);
    return skins ? skins->skinsInPot : 1;
  };
  gShotBannerSeams.formatMoney = [](char *out, size_t size) {
    if (!out || size == 0) return;
    out[0] = '\0';
    if (auto *skins = dynamic_cast<SkinsGame *>(gCurrentGame))
      FormatPlayerScoreLine(static_cast<int32_t>(skins->ComputePot()), out, size);
  };
  // The shoot-out names the golfer its decision on the hole puts out.
  gShotBannerSeams.eliminatedPlayer = []() -> int32_t {
    auto *shootout = dynamic_cast<ShootoutGame *>(gCurrentGame);
    if (!shootout || !shootout->lastEliminated || !shootout->playerGroup) return -1;
    for (int seat = 0; seat < kGroupPlayers; ++seat)
      if (shootout->playerGroup->players[seat] == shootout->lastEliminated) return seat;
    return -1;
  };
  gSettingsMenuSeams.partnerOf = [](uint16_t player) -> GolfPlayer * {
    auto *pairs = dynamic_cast<FoursomesGame *>(gCurrentGame);
    if (!pairs || player >= kGroupPlayers || !pairs->HasActivePartner(player)) return nullptr;
    const int32_t partner = pairs->GetPartner(player);
    return partner >= 0 && partner < kGroupPlayers ? pairs->playerGroup->players[partner] : nullptr;
  };
  gShotBannerSeams.inputDown = [] {
    return PLAT_GetAsyncKeyState(VK_ESCAPE) != 0 || PLAT_GetAsyncKeyState(VK_SPACE) != 0 ||
           PLAT_GetAsyncKeyState(VK_LBUTTON) != 0;
  };
}
