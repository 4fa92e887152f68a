// The golf flow's import table as the program fills it: the parts that
// exist answer for themselves; a part still to come records its name in
// the not-built log and answers "nothing done".
#include <cstring>

#include "app/activation.h"
#include "app/display_setup.h"
#include "app/winmain.h"
#include "audio/commentary/commentary_queue.h"
#include "audio/game_sounds.h"
#include "audio/sound_object.h"
#include "audio/sound_service.h"
#include "course/course_load.h"
#include "course/holes/hole_files.h"
#include "course/overlay_shapes.h"
#include "course/physics/ball_state.h"
#include "course/physics/point_events.h"
#include "course/physics/wind.h"
#include "course/terrain.h"
#include "frontend/cup/kelmar_cup_screens.h"
#include "frontend/game_launch.h"
#include "frontend/scores/highlights_screen.h"
#include "frontend/vorn/wait_screen.h"
#include "game/announcer/announcer.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/golf_sync.h"
#include "game/flow/mode_services.h"
#include "game/flow/player_group.h"
#include "game/flow/swing_anims.h"
#include "game/online/inet_tournament_game.h"
#include "game/records/checkpoint.h"
#include "game/records/golfer_anims.h"
#include "game/records/saved_games.h"
#include "game/records/saved_shots.h"
#include "gfx/cora/window.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/cursor.h"
#include "gfx/jw/jw_graphics.h"
#include "gfx/shapes/brush.h"
#include "hud/chat/chat_panel.h"
#include "hud/clock/shot_clock.h"
#include "hud/game_screen.h"
#include "hud/game_view.h"
#include "hud/info/golfer_inset.h"
#include "hud/info/hole_info.h"
#include "hud/map/hole_map_image.h"
#include "hud/road_trace.h"
#include "hud/setup/aggr_safe.h"
#include "hud/shot/after_shot.h"
#include "hud/shot/replay_buffer.h"
#include "hud/shot/swing_meter.h"
#include "net/comm.h"
#include "platform/platform.h"
#include "scene/anims/anim_list.h"
#include "scene/anims/ball_anim.h"
#include "scene/anims/ball_cart.h"
#include "scene/anims/flag_anim.h"
#include "scene/anims/ground_effects.h"
#include "scene/cameras/fly_over.h"
#include "scene/frame_detail.h"
#include "scene/hardware/hw_backend.h"
#include "scene/hardware/hw_frame.h"
#include "scene/hole_render_data.h"
#include "scene/render_view.h"
#include "scene/scene_services.h"
#include "scene/scenery/water_overlay.h"
#include "scene/view.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "sys/pending.h"
#include "sys/util/util.h"
#include "ui/controls/message_box.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"

namespace {

UiScreen *gDetachedScreen = nullptr;  // the screen set aside while a hole loads
// The last crowd clip fades over this many ticks of the volume ramp (1 s).
constexpr int32_t kCrowdFadeTicks = 100;

// The player of a machine of the network game, or null.
const GolfPlayer *NetworkPlayer(uint32_t netId) {
  const PlayerGroup *group = gCurrentGame ? gCurrentGame->playerGroup : nullptr;
  if (!group) return nullptr;
  for (const GolfPlayer *p : group->players)
    if (p && (p->record.flags & kGolferInUse) && p->netPlayerId == netId) return p;
  return nullptr;
}

intptr_t ProgramFlowService(FlowCall call, intptr_t a, intptr_t b) {
  switch (call) {
    case FlowCall::kLockInput:
      gInputLocked = static_cast<uint32_t>(a);
      return 0;
    case FlowCall::kShowCursor:
      JW_ShowCursor();
      return 0;
    case FlowCall::kHideCursor:
      JW_HideCursor();
      return 0;
    case FlowCall::kKeyboardFilter:
      SetKeyboardFilter(static_cast<int>(a));
      return 0;
    case FlowCall::kSetGameDisplay:
      // The game's screen size (a 0) and the mode applied for it (b 2).
      SetDisplayResolution(static_cast<int32_t>(a), 0);
      ApplyDisplayMode(static_cast<int32_t>(a), static_cast<int32_t>(b));
      return 0;
    case FlowCall::kCentreCursor:
      JW_SetMousePos(static_cast<int16_t>(gScreenWidth / 2 - 16), static_cast<int16_t>(gScreenHeight / 2 - 16));
      return 0;
    case FlowCall::kPresent:
      JW_UpdateScreen();
      return 0;
    case FlowCall::kCopyPageToBackground:
      // The rendered frame becomes what every erase copies back from.
      JW_CopyWorldRect(&gPageWorlds[gBackgroundPage], &gScreenRect, &gPageWorlds[gWorkPage], &gScreenRect);
      return 0;
    case FlowCall::kCurrentScreenControls:
      if (gCurrentScreen) {
        gCurrentScreen->ShowAllControls(static_cast<int32_t>(a));
        gCurrentScreen->EnableAllControls(static_cast<int32_t>(a));
      }
      return 0;
    case FlowCall::kAttractDemoRunning:
      return gAttractDemo != 0;
    case FlowCall::kDetachScreen:
      gDetachedScreen = gCurrentScreen;
      gCurrentScreen = nullptr;
      return 0;
    case FlowCall::kReattachScreen:
      gCurrentScreen = gDetachedScreen;
      gDetachedScreen = nullptr;
      return 0;
    case FlowCall::kLockRenderData:
      return LockHoleRenderData();
    case FlowCall::kUnlockRenderData:
      UnlockHoleRenderData();
      return 0;
    case FlowCall::kFlyOver:
      if (a) FlyOverViews(*reinterpret_cast<const FlyOverRequest *>(a));
      return 0;
    case FlowCall::kRenderMainView:
      return RenderMainView(a != 0, b != 0);
    case FlowCall::kStartGrassOverlay:
      StartWaterOverlay(gPageWorlds[gWorkPage].window, gPageWorlds[gWorkPage].depthWindow,
                        &gPageWorlds[gBackgroundPage]);
      return 0;
    case FlowCall::kReleaseGrassOverlay:
      ReleaseWaterOverlay();
      return 0;
    case FlowCall::kAllocateTextures:
      return AllocateTextureMemory(static_cast<int32_t>(a));
    case FlowCall::kResetRenderStates:
      SetDefaultRenderStates();
      return 0;
    case FlowCall::kAllocSceneBuffers:
      return AllocSceneBuffers();
    case FlowCall::kFreeSceneBuffers:
      FreeSceneBuffers();
      return 0;
    case FlowCall::kReleaseTextures:
      TextureManagerRelease();
      return 0;
    case FlowCall::kResetSoundLoadFailures:
      ResetSoundLoadFailures();
      return 0;
    case FlowCall::kCreateGameSounds:
      CreateGameSounds();
      return 0;
    case FlowCall::kStopAmbientLoops:
      StopAmbientLoops();
      return 0;
    case FlowCall::kStartAmbientLoops:
      StartAmbientLoops();
      return 0;
    case FlowCall::kFadeShotLoop:
      // The last shot's crowd dies away as the next turn starts.
      if (gCrowdReaction) gCrowdReaction->FadeOut(kCrowdFadeTicks);
      return 0;
    case FlowCall::kHoleLoaded:
      return gHoleHeader != 0;
    case FlowCall::kUnloadCourse:
      return UnloadCourse();
    case FlowCall::kFreeHoleData:
      return FreeHoleData();
    case FlowCall::kLoadCourseFiles:
      return LoadCourseFiles(static_cast<int32_t>(a), static_cast<int32_t>(b), false);
    case FlowCall::kPreloadCourse:
      return CheckCourseHoles(static_cast<int32_t>(a), true);
    case FlowCall::kDeleteShotSprites:
      DeleteShotSprites();
      return 0;
    case FlowCall::kShutDownFlags:
      FlagAnimShutdown();
      return 0;
    case FlowCall::kPrepareBallImages:
      return PrepareBallImages();
    case FlowCall::kRemoveBallAnim:
      if (auto *player = reinterpret_cast<GolfPlayer *>(a)) AnimListRemove(&player->record.ballAnim);
      return 0;
    case FlowCall::kClearPointEvents:
      gPointEventList.Clear();
      return 0;
    case FlowCall::kSetViewOffsets:
      if (const auto *player = reinterpret_cast<const GolfPlayer *>(a))
        gMainView.SetOffsets(player->record.turnViewA, player->record.turnViewB);
      return 0;
    case FlowCall::kExitGameToMenus:
      ExitGameToMenus(static_cast<int32_t>(a));
      return 0;
    case FlowCall::kShowFrontEndAfterGame:
      ShowFrontEndAfterGame();
      return 0;
    case FlowCall::kInGameScreenExists:
    case FlowCall::kHudExists:
      return gGameScreen != nullptr;
    case FlowCall::kInGameScreenCurrent:
      return gGameScreen != nullptr && (gCurrentScreen == gGameScreen || (gReplayBar && gCurrentScreen == gReplayBar));
    // The after-shot sequences the golf messages start.
    case FlowCall::kHoleOutSequence:
      StartHoleOut();
      return 0;
    case FlowCall::kTakeBackShot:
      RestoreStateBeforeShot();
      return 0;
    case FlowCall::kRetakeTwoStrokes:
      ApplyTwoStrokeRetake();
      return 0;
    case FlowCall::kDropBall:
      StartBallDrop();
      return 0;
    case FlowCall::kRetakeOneStroke:
      ApplyOneStrokeRetake();
      return 0;
    case FlowCall::kPickUpBalls:
      PickUpRemainingBalls(a != 0);
      return 0;
    case FlowCall::kResumeAfterShot:
      return ResumePlayAfterShot();
    case FlowCall::kClearReplayPending:
      TraceHoleStage("end", &gMainView);
      ResetAfterShotForHole();
      return 0;
    case FlowCall::kCloseConnection:
      CloseCommLayer();
      return 0;
    case FlowCall::kNetConnectionType:
      return GetConnectionType();
    case FlowCall::kRestartBallCart:
      BallCartRestart();
      return 0;
    case FlowCall::kEnterInGameScreen:
      EnterGameScreen();
      return 0;
    case FlowCall::kMakeInGameScreenCurrent:
      if (gGameScreen) gCurrentScreen = gGameScreen;
      return 0;
    case FlowCall::kTearDownInGameScreen:
      TearDownGameScreen();
      return 0;
    // The screen: updates held while a hole is set up, the whole of it
    // drawn at the next present, both pages cleared when play ends.
    case FlowCall::kFullRedrawNext:
    case FlowCall::kMarkScreenDirty:
      JW_AddDirtyRect(&gScreenRect);
      return 0;
    case FlowCall::kScreenUpdates:
      if (a)
        JW_EnableScreenUpdates();
      else
        JW_DisableScreenUpdates();
      return 0;
    case FlowCall::kPresentWholeScreen:
      JW_AddDirtyRect(&gScreenRect);
      JW_UpdateScreen();
      return 0;
    case FlowCall::kClearPages:
      for (const int32_t page : {gWorkPage, gBackgroundPage}) {
        if (WINDOW *window = gPageWorlds[page].window) {
          WINDOW_set(window);
          WINDOW_clear(0);
          WINDOW_unset();
        }
      }
      JW_AddDirtyRect(&gScreenRect);
      return 0;
    case FlowCall::kRestartTimeout:
      RestartTimeout(1);
      return 0;
    // The 16-bit pages take no palette: every 8-bit image carries its own.
    case FlowCall::kInstallPalette:
      return 0;
    // The front end's screen goes as play takes over; the in-game screen
    // and the after-shot menu are the game's and stay.
    case FlowCall::kDeleteFrontEndScreen:
      if (gCurrentScreen && gCurrentScreen != gGameScreen && gCurrentScreen != gReplayBar) delete gCurrentScreen;
      gCurrentScreen = nullptr;
      return 0;
    case FlowCall::kMeterActive:
      if (gSwingMeter) gSwingMeter->SetEnabled(a != 0 ? 1 : 0, 0);
      return 0;
    case FlowCall::kRestoreHudPage:
      if (gCurrentGame && gCurrentGame->gameView) gCurrentGame->gameView->RestoreSavedPage();
      return 0;
    case FlowCall::kStopReplayRecording:
      ReplayStopRecording(true);
      return 0;
    case FlowCall::kFreeFontSet:
      FreeFontSet();
      return 0;
    // The animation list.
    case FlowCall::kSuspendAnimations:
      SetAnimationsSuspended(1);
      return 0;
    // The hole map of the hole (and player and pin) now in play.
    case FlowCall::kBuildHoleMap:
      gHoleMapImage.BuildCurrent();
      return 0;
    case FlowCall::kResumeAnimations:
      SetAnimationsSuspended(0);
      return 0;
    case FlowCall::kClearAnimations:
      AnimListClear();
      return 0;
    case FlowCall::kRemoveFinishedAnimations:
      AnimListRemoveFinished(0);
      return 0;
    case FlowCall::kMarkAnimationsDrawn:
      // A fresh frame is on the page: nothing of the old one needs erasing.
      AnimListSetAllDrawnFlags(0);
      return AnimListUpdateAll();
    // The fly-over ends every frame it opens before it returns: no frame is
    // left open for the teardown to close.
    case FlowCall::kEndOpenFrame:
      return 0;
    // The golfers' swings.
    case FlowCall::kDetachGolferAnims:
      if (a && reinterpret_cast<GolfPlayer *>(a) == gCurrentPlayer) DetachGolferAnims();
      return 0;
    case FlowCall::kResetGolferAnims:
      if (auto *player = reinterpret_cast<GolfPlayer *>(a))
        for (GolferAnim *anim : player->record.golferAnim)
          if (anim) anim->FreeImages();
      return 0;
    case FlowCall::kResetGroupAnims:
      if (gCurrentGame && gCurrentGame->playerGroup) gCurrentGame->playerGroup->FreeGolferAnimImages();
      return 0;
    // The hole: its wind, and a ball put back where its player left it.
    case FlowCall::kFreeWindObjects:
      FreeWind();
      return 0;
    case FlowCall::kPlaceBallAtPosition:
      if (auto *player = reinterpret_cast<GolfPlayer *>(a)) {
        BallState &ball = player->record.ballAnim.ball;
        ball.SetPosition(player->record.position);
        ball.UpdatePhase();
      }
      return 0;
    // The VORN mode starts its hole by fetching the recorded professional's
    // pin.
    case FlowCall::kVornHoleStart:
      return gCurrentGame && gCurrentGame->fetchHolePin && !gCurrentGame->fetchHolePin(*gCurrentGame) ? 1 : 0;
    case FlowCall::kSurfaceUnderEye:
      return TerrainSurfaceDetailAt(gMainView.eyeX, gMainView.eyeY) >> 4;
    // The announcer: a turn begins with the queue flushed (a clip still
    // playing finishes) and the turn's lines; an event's very first shot is
    // introduced whatever the queue holds; a hole starts with its course
    // clips unsaid.
    case FlowCall::kFlushAnnouncer:
      BeginCommentaryTurn();
      return 0;
    case FlowCall::kAnnounceHole:
      AnnounceTurn();
      return 0;
    case FlowCall::kHoleCommentary:
      AnnounceTurnIfEnabled();
      return 0;
    case FlowCall::kClearAnnouncerHole:
      ResetHoleClipFlags();
      return 0;
    case FlowCall::kAnnouncerPlaying:
      return CommentaryQueueHead() != nullptr ? 1 : 0;
    // Answers, not work: nothing of these is there yet.
    case FlowCall::kHoleFlyOverValue:
    case FlowCall::kRestoreHighlightGame:
      return 0;
    // A team-cup play-off hole loads its textures afresh, however it was
    // reached.
    case FlowCall::kTextureReloadPending:
      return gKelmarCup.playoffPending;
    case FlowCall::kClearTextureReload:
      gKelmarCup.playoffPending = 0;
      return 0;
    case FlowCall::kReopenHighlights:
      OpenHighlightsScreen(nullptr);
      return 0;
    case FlowCall::kBeginTurn:
      if (auto *player = reinterpret_cast<GolfPlayer *>(a)) {
        TraceTurnStage(&gMainView);
        if (player->IsBallOnGreenOrFringe()) TraceShotStage("putt", &gMainView);
        player->BeginTurn();
      }
      return 0;
    // A chat line is shown under the name of the machine that sent it; a
    // machine that has no player in the game is not listened to.
    case FlowCall::kAddChatLine:
      if (const GolfPlayer *sender = NetworkPlayer(static_cast<uint32_t>(b)); sender && a) {
        char name[sizeof sender->record.netName + 1] = {};
        std::memcpy(name, sender->record.netName, strnlen(sender->record.netName, sizeof sender->record.netName));
        AddChatLineToPanel(name, reinterpret_cast<const char *>(a));
      }
      return 0;
    case FlowCall::kStartShotClock:
      if (TheShotClock()) TheShotClock()->Start();
      return 0;
    case FlowCall::kClearCheckpoint:
      gCheckPoint.Clear();
      return 0;
    case FlowCall::kUpdateGolferInset: {
      // a: the player placed; 1 from a saved shot's replay, which shows the
      // figure at once.
      GolfPlayer *player = a > 1 ? reinterpret_cast<GolfPlayer *>(a) : gCurrentPlayer;
      if (!gGolferInsetPanel || !player) return 0;
      gGolferInsetPanel->Update(player->record);
      if (a == 1) gGolferInsetPanel->Draw(0, 0);
      return 0;
    }
    case FlowCall::kRefreshHoleInfo:
      if (gHoleInfoPanel) {
        gHoleInfoPanel->ResetForHole();
        gHoleInfoPanel->Draw(0);
      }
      return 0;
    // The renderer's per-frame counters after a still render of the view.
    case FlowCall::kClearRenderCounters:
      ClearRenderCounters();
      return 0;
    // The buffer the golfer's scaled frames are unpacked into goes with
    // the game's pictures; the next game's preparation makes it again.
    case FlowCall::kFreeScaledImages:
      JW_MemDisposeHandle(gGolferCache);
      gGolferCache = 0;
      return 0;
    // The aggressive and safe buttons forget the choice of the last shot.
    case FlowCall::kClearShotChoice:
      ResetAggrSafeChoice();
      return 0;
    case FlowCall::kPlayComputerShot:
      if (a) reinterpret_cast<GolfPlayer *>(a)->PlayComputerShot();
      return 0;
    default:
      NotBuiltYet(FlowCallName(call));
      (void)b;
      return 0;
  }
}

}  // namespace

void InstallGolfFlowCalls() {
  gGolfFlowService = ProgramFlowService;
  // The ground effects size their frames once the overlay art is loaded.
  static OverlayServices overlays;
  overlays = CurrentOverlayServices();
  overlays.initGroundEffectFrameCounts = InitGroundEffectFrameCounts;
  SetOverlayServices(&overlays);
  // Checkpoints and network starts carry the renderer's fog setting.
  gFogSettingGet = [] { return static_cast<uint32_t>(gFogDensity); };
  gFogSettingSet = [](uint32_t value) { gFogDensity = static_cast<int32_t>(value); };
  gBestShotLabel = [](bool putt) -> const char * { return putt ? gBestPuttStr : gBestShotStr; };
  gModeServices.showMessageBox = [](const char *text, int32_t buttonSet) {
    return ShowMessageBox(text, buttonSet, 0, nullptr, 0, nullptr);
  };
  // A restored round finds its files as a launch does; the network layer
  // adds its own calls when it exists (without a comm layer no round is
  // restored, and the checkpoint stays for the next time).
  gCheckpointServices.ensurePlayerGolferFiles = [] { return EnsurePlayerGolferFiles(true, false) != 0; };
  gCheckpointServices.ensureCourseFiles = [] { return EnsureCourseFiles(true); };
  gCheckpointServices.findCourseFiles = [](const char *) { return FindCourseFiles() == 0; };
  gCheckpointServices.ensureGolferFile = [](GolfPlayer *player, int prompt, int copy, int substitute) {
    return player && EnsureGolferFile(static_cast<int>(player->record.golferIndex), prompt != 0, copy != 0,
                                      substitute != 0) != 0;
  };
  gNetMessageHook = [](const char *text, uint32_t timeoutMs) {
    ShowMessageBox(text, 1, 0, nullptr, timeoutMs, nullptr);
  };
  gModeServices.prepareModalDialog = [] {
    if (gCurrentGame) PrepareModalDialog(gCurrentGame->gameView);
  };
  // The Internet modes' boxes, waits and the recorded stroke's screen.
  gInternetServices.showMessage = [](const char *text, const char *headline, int32_t buttons, uint32_t timeoutMs) {
    return ShowMessageBox(text, buttons, 0, headline, timeoutMs, nullptr);
  };
  gInternetServices.waitForClick = [] { JW_WaitForClick(); };
  gInternetServices.waitMs = PLAT_Sleep;
  gInternetServices.fadeOutAllSounds = FadeOutAllSounds;
  gInternetServices.openWaitScreen = OpenWaitScreen;
  gInternetServices.closeWaitScreen = CloseWaitScreen;
  gInternetServices.redrawGameScreen = [] {
    RefreshGameScreen(0, 0, 0, 0);
    EnterGameScreen();
    JW_UpdateScreen();
  };
}
