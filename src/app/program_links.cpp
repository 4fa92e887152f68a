// The one place the program hands its libraries their links. The libraries
// are built and tested apart, each over stand-ins of what lies above it; the
// installers below (most of them the program's, a few the libraries' own)
// replace those stand-ins with the real calls, in the order the start needs
// them. A table no installer fills here keeps its stand-in on purpose: the
// part it waits for is not built yet (tests/foundation/program_links_test.cpp
// names each one). Within a link the program fills, a call whose part is
// still to come keeps the library's stand-in answer.
#include "app/program_links.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/activation.h"
#include "app/display_setup.h"
#include "app/wiring/info_services.h"
#include "app/movie_display.h"
#include "app/startup.h"
#include "app/winmain.h"
#include "audio/commentary/commentary_queue.h"
#include "audio/output/snd_output.h"
#include "audio/ambience.h"
#include "audio/game_sounds.h"
#include "audio/snd_lib.h"
#include "audio/sound_object.h"
#include "audio/sound_service.h"
#include "course/course_catalogue.h"
#include "course/course_load.h"
#include "course/overlay_shapes.h"
#include "course/holes/hole_files.h"
#include "course/holes/hole_inf.h"
#include "course/physics/ball_links.h"
#include "course/physics/wind.h"
#include "frontend/netgame/net_game.h"
#include "game/announcer/announcer.h"
#include "game/computer/computer_golfer.h"
#include "game/computer/plan_status_display.h"
#include "frontend/camera/camera_dialog.h"
#include "frontend/leaderboard/run_leaderboard.h"
#include "frontend/scores/score_screen.h"
#include "frontend/online/account_login_dialog.h"
#include "frontend/online/net_wait_popup.h"
#include "frontend/clubhouse/clubhouse_screen.h"
#include "frontend/lobby/net_connect_screen.h"
#include "frontend/vorn/vorn_screen.h"
#include "game/online/services/account_service.h"
#include "game/online/services/tourtrak_http.h"
#include "game/online/services/usage_stats.h"
#include "frontend/season/season_dialog.h"
#include "game/events/season_tour.h"
#include "game/events/tournament_game.h"
#include "game/flow/course_selection.h"
#include "game/flow/current_game.h"
#include "game/flow/game_comm.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/mode_services.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_replay.h"
#include "game/flow/shot_sequence.h"
#include "game/flow/swing_anims.h"
#include "game/game_course_link.h"
#include "game/modes/four_ball.h"
#include "game/modes/result_dialogs.h"
#include "game/modes/team_cup.h"
#include "game/modes/match_play.h"
#include "game/online/inet_match_game.h"
#include "game/online/internet_player.h"
#include "game/online/net_records.h"
#include "game/online/vorn_game.h"
#include "game/modes/shootout_game.h"
#include "game/records/checkpoint.h"
#include "game/records/golfer_record.h"
#include "game/records/golfer_roster.h"
#include "gfx/cora/display.h"
#include "gfx/cora/gfx_math.h"
#include "gfx/cora/window.h"
#include "gfx/drovak/drovak_driver.h"
#include "hud/calibration/calibration_panels.h"
#include "hud/chat/chat_panel.h"
#include "net/comm/comm_layer.h"
#include "platform/platform.h"
#include "net/session/session_events.h"
#include "hud/clock/shot_clock.h"
#include "hud/dialogs/mode_dialogs.h"
#include "hud/dialogs/standings_view.h"
#include "hud/settings_menu.h"
#include "hud/game_screen.h"
#include "hud/game_view.h"
#include "hud/drop/green_inset.h"
#include "hud/green/green_reader.h"
#include "hud/info/hole_info.h"
#include "hud/map/hole_map.h"
#include "hud/map/hole_map_image.h"
#include "hud/hud_bar.h"
#include "hud/shot/after_shot.h"
#include "hud/shot/aim_target.h"
#include "hud/shot/replay_bar.h"
#include "hud/shot/shot_banners.h"
#include "hud/shot/replay_buffer.h"
#include "hud/scorecard/scorecard.h"
#include "hud/shot/shot_meter.h"
#include "hud/shot/swing_meter.h"
#include "scene/anims/anim_list.h"
#include "scene/anims/ball_anim.h"
#include "scene/anims/ball_cart.h"
#include "scene/anims/flag_anim.h"
#include "scene/cameras/camera_mover.h"
#include "scene/cameras/shot_view_anim.h"
#include "scene/anims/golfer_anim.h"
#include "scene/detail_radius.h"
#include "scene/hardware/hw_objects.h"
#include "scene/overlays/terrain_grid.h"
#include "scene/render_view.h"
#include "scene/scene_course_link.h"
#include "scene/scene_services.h"
#include "scene/scenery/scenery_layers.h"
#include "scene/scenery/water_overlay.h"
#include "scene/sky.h"
#include "scene/software/sw_scene.h"
#include "scene/view.h"
#include "sys/appstate.h"
#include "sys/cora/cora_proc.h"
#include "sys/datafolders.h"
#include "sys/golf_prefs.h"
#include "sys/jw/jw_error.h"
#include "sys/jw/jw_file.h"
#include "sys/pending.h"
#include "sys/registry_key.h"
#include "ui/busy_pump.h"
#include "ui/controls/message_box.h"
#include "ui/dialog.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"
#include "ui/ui_control.h"

namespace {

// ---- the system layer ---------------------------------------------------------------------

// An error report can come at any moment of the start: it finds the window
// and the title through these, as far as they exist by then.
const char *WindowTitle() { return gWindowTitle; }
PlatHwnd QueueWindow() { return gQueueWindow; }
PlatHwnd DisplayWindow() { return static_cast<PlatHwnd>(reinterpret_cast<uintptr_t>(GRAPH_gethwnd())); }
void SuspendForReport() { SuspendApp(); }

// A measured processor clock is kept in the start settings with the
// processor it was measured on, so only a first start on a processor (or a
// start after it changed) spends its second measuring.
const CPU_clockstore kKeptProcessorClock = {
    [](const char *processor) -> uint64_t {
      RegistryKey start("Start", 1);
      char kept[RegistryKey::kReadBufferSize] = {};
      uint32_t kHz = 0;
      const bool same = start.GetString("Processor", kept, sizeof kept) && std::strcmp(kept, processor) == 0;
      const bool read = same && start.GetDword("Processor Clock", &kHz);
      start.Close();
      return read ? uint64_t{kHz} * 1000u : 0;
    },
    [](const char *processor, uint64_t hz) {
      // In kHz: a double word holds any clock up to 4 THz.
      if (hz / 1000u > UINT32_MAX) return;
      RegistryKey start("Start", 1);
      start.SetString("Processor", processor);
      start.SetDword("Processor Clock", static_cast<uint32_t>(hz / 1000u));
      start.Close();
    },
};

// ---- the course ---------------------------------------------------------------------------

// The hole's objects are registered once the hole description has been read
// (it is read before the hole files): an object with either of its images
// stamps a footprint of its larger radius.
HoleObjectInfo HoleObjectRecord(int objectId) {
  if (objectId < 0 || objectId >= kHoleObjectCount) return {};
  const HoleObject &o = gHoleObjects[objectId];
  return {o.main.valid || o.second.valid, std::max(o.radiusLeft, o.radiusRight)};
}

// How near the eye an object may stand and still be met by the ball: the
// picture's near plane. The view's own clip distances follow the detail
// settings and the frame rate of the machine showing it; a hit decided by
// them would differ between the machines of a network game, and a tree a
// few yards in front of the ball would stand clear at a high detail.
constexpr float kShotViewNearDistance = 0.1f;

// The camera space of a view: right, up and depth from its eye, as
// ViewProjection::WorldToCamera has them.
ViewTransform CameraSpace(const Vec3 &eye, float sinHeading, float cosHeading) {
  ViewTransform t;
  t.eye = eye;
  t.right = {-cosHeading, sinHeading, 0.0f};
  t.up = {0.0f, 0.0f, 1.0f};
  t.forward = {-sinHeading, -cosHeading, 0.0f};
  return t;
}

// The ball judges its landing, meets the hole's objects and keeps its aim
// in view from the picture on the screen; while a shot's flight is recorded,
// from the view the shot is flown in (the one every machine playing it
// shares). The wind panel takes its arrow from it too.
class ProgramShotView final : public ShotViewLink {
 public:
  bool GetShotViewOrigin(Vec3 &out) override {
    if (const ShotViewPlace *flight = gFlightView) {
      out = flight->eye;
      return true;
    }
    const ViewProjection *view = gPrimaryView;
    if (!view) return false;
    out = {view->eyeX, view->eyeY, view->eyeAbsHeight};
    return true;
  }
  bool GetViewHeading(int32_t &out) override {
    if (const ShotViewPlace *flight = gFlightView) {
      out = static_cast<int32_t>(flight->heading & 0xFFFFu);
      return true;
    }
    const ViewProjection *view = gPrimaryView;
    if (!view) return false;
    out = static_cast<int32_t>(view->heading);
    return true;
  }
  bool GetViewTransform(ViewTransform &out) override {
    if (const ShotViewPlace *flight = gFlightView) {
      // As the view's SetHeading turns it.
      int32_t s = 0, c = 0;
      MATH_sincos(static_cast<int32_t>(flight->heading & 0xFFFFu), &s, &c);
      out = CameraSpace(flight->eye, static_cast<float>(s) / 65536.0f, static_cast<float>(c) / 65536.0f);
      return true;
    }
    const ViewProjection *view = gPrimaryView;
    if (!view) return false;
    out = CameraSpace({view->eyeX, view->eyeY, view->eyeAbsHeight}, view->sinHeading, view->cosHeading);
    return true;
  }
  float NearDistance() override { return kShotViewNearDistance; }
};

// A new course or hole leaves the hole map's image behind.
class ProgramCourseLink final : public GameCourseLinkOver<SceneCourseLink> {
 public:
  void ForgetHoleMapImage() override { gHoleMapImage.FreeImage(); }
  // The attract demo's course that fails to load says nothing.
  bool AttractDemoRunning() override { return gAttractDemo != 0; }
  // The player's detail settings: the object detail decides whether the
  // hole's objects share their images, the terrain detail (the texture
  // detail of the 3-D set-up) how large the hole's textures are loaded.
  int32_t ObjectDetail() override { return static_cast<int32_t>(gGraphicsPrefs.objectDetail); }
  int32_t TextureDetail() override { return static_cast<int32_t>(gGraphicsPrefs.terrainDetail); }
};

// ---- the scene ----------------------------------------------------------------------------

// The mode in which a pair plays one ball (foursomes), and the scene's
// display option that draws no trail.
constexpr uint16_t kFoursomesMode = 9;
constexpr int kPlainDisplayOption = 4;

// The seat of a player of the current game's group, or -1.
int32_t SeatOf(const GameModeBase &game, const BallAnim &anim) {
  const PlayerGroup *group = game.playerGroup;
  if (!group) return -1;
  for (int seat = 0; seat < kGroupPlayers; ++seat) {
    const GolfPlayer *p = group->players[seat];
    if (p && &p->record.ballAnim == &anim) return seat;
  }
  return -1;
}

class ProgramBallAnim final : public BallAnimLink {
 public:
  // The preferences ask the hole map to follow the ball.
  bool HoleMapTracksBall() override { return GameModeBase::IsPrefBit10Set() != 0; }
  void TrackBallOnHoleMap(const Vec3 &point) override { gHoleMapImage.TrackBall(point); }
  void ShowBackspinMarker() override { gHoleMapImage.ShowBackspinMarker(); }
  void WaterSpot(const ViewPixel &pixel) override { StartWaterOverlaySplash(pixel.x, pixel.y); }
  // Only the balls of golfers in play are on the course; in foursomes the
  // pair plays one ball, so the partner's own (left where the pair's last
  // shot was struck from) is not shown.
  bool BallShown(const BallAnim &anim) override {
    const GameModeBase *game = gCurrentGame;
    if (!game || !gCurrentPlayer || &gCurrentPlayer->record.ballAnim == &anim) return true;
    const int32_t seat = SeatOf(*game, anim);
    if (seat < 0) return true;
    const uint32_t flags = game->playerGroup->players[seat]->record.flags;
    if (!(flags & kGolferInUse) || (flags & kGolferOutOfPlay)) return false;
    if (auto *pairs = dynamic_cast<FoursomesGame *>(gCurrentGame); pairs && pairs->GetGameMode(0) == kFoursomesMode) {
      const uint16_t current = game->courseSelection.currentPlayer;
      if (pairs->HasActivePartner(current) && pairs->GetPartner(current) == seat) return false;
    }
    return true;
  }
  // The range lets no end-of-flight reaction run.
  bool ReactionAllowed() override { return !gCurrentGame || gCurrentGame->UsesRangeBehaviour() == 0; }
  // A trail follows full shots only, outside the plainest display, and
  // never while the meter holds a swing.
  bool TrailAllowed() override {
    return SceneDisplayOption() != kPlainDisplayOption && gCurrentPlayer &&
           gCurrentPlayer->record.shotType < kShotThreeQuarter && gPowerMeter.swingState == 0;
  }
  bool ShotCounted() override {
    uint32_t strokes = 0;
    return gCurrentPlayer && gCurrentPlayer->GetHoleStrokes(&strokes, nullptr) == 0 && strokes > 0;
  }
  // The full-screen camera preference 1 films the shot without divots.
  bool NoDivotInShotView() override { return GameModeBase::GetFullCameraPref() == 1; }
  // The crowd answers the shot once the played-back ball comes to rest.
  void UpdatePositionalSounds(uint8_t holed) override { PlayCrowdReaction(holed); }
  // The inset films the shot: its copies of the ground effects start too.
  bool InsetShown() override { return gActiveCameraMover == &gPipCameraMover && gPipCameraMover.active; }
  // The golfer's look carries the deeper of the two shouts.
  bool DeepVoice() override {
    const GolfPlayer *p = gCurrentPlayer;
    return p && IsRosterGolfer(p->record.golferIndex) &&
           BuiltInGolferTable().golferInfo[p->record.golferIndex].reactionVariant != 0;
  }
  bool SwapToShotView() override { return gSwapToShotView != 0; }
};

class ProgramFlagAnim final : public FlagAnimLink {
 public:
  uint32_t WindDirection() override { return static_cast<uint32_t>(CurrentWindDirection()); }
  // The flag holds still under the swing calibration panels.
  bool CalibrationActive() override { return IsCalibrationActive() != 0; }
  // In the shot view the golfer who has finished his swing stands under
  // the flag's picture: he is drawn again first.
  void RedrawFinishedShotGolfer() override {
    GolfPlayer *p = gCurrentPlayer;
    auto *golfer = p ? dynamic_cast<GolferSwingAnim *>(p->record.golferAnim[1]) : nullptr;
    if (!golfer || !golfer->bank || !golfer->IsFinished()) return;
    golfer->drawn = 0;
    uint32_t done = 0;
    golfer->Update(&done, PLAT_GetTickCount());
  }
  // The aim target is the aim marker: its shown flag and what it last covered.
  bool AimMarker(JW_Rect *rect) override {
    const AimTarget *aim = gAimTargetControl;
    if (!aim || !aim->shown) return false;
    const JW_Rect &r = aim->rect_;
    if (r.right <= r.left || r.bottom <= r.top) return false;
    *rect = r;
    return true;
  }
  // The marker drawn again where a sprite's old picture was erased: the
  // pixels it covers outside the clip keep their one blend.
  void RedrawAimMarker(const JW_Rect &clip) override {
    AimTarget *aim = gAimTargetControl;
    JW_Rect covered;
    if (!aim || !aim->shown || !AimMarker(&covered)) return;
    JW_Rect inside;
    JW_IntersectRect(&covered, &clip, &inside);
    if (inside.right <= inside.left || inside.bottom <= inside.top) return;
    WINDOW *page = gPageWorlds[gWorkPage].window;
    if (!page || !page->pixels || page->storagedepth != 16) return;
    JW_Rect area;
    const JW_Rect whole{0, 0, page->width, page->height};
    JW_IntersectRect(&covered, &whole, &area);
    if (area.right <= area.left || area.bottom <= area.top) return;
    const int32_t w = area.right - area.left, pitch = page->pitch / 2;
    auto *pixels = reinterpret_cast<uint16_t *>(page->pixels);
    std::vector<uint16_t> kept(static_cast<size_t>(w) * static_cast<size_t>(area.bottom - area.top));
    for (int32_t y = area.top; y < area.bottom; ++y)
      std::copy_n(pixels + static_cast<ptrdiff_t>(y) * pitch + area.left, w,
                  kept.begin() + static_cast<ptrdiff_t>(y - area.top) * w);
    aim->Draw(0);
    for (int32_t y = area.top; y < area.bottom; ++y)
      for (int32_t x = area.left; x < area.right; ++x)
        if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom)
          pixels[static_cast<ptrdiff_t>(y) * pitch + x] = kept[static_cast<size_t>(y - area.top) * w + (x - area.left)];
  }
};

class ProgramAnimFrame final : public AnimFrameLink {
 public:
  uint32_t AttractDemoRunning() override { return gAttractDemo; }
  const char *AttractCaption() override { return gMenuBarString[14] ? gMenuBarString[14] : ""; }  // entry 15
};

// ---- the in-game interface ----------------------------------------------------------------

class ProgramGameView final : public GameViewLink {
 public:
  void RenderGameView() override {
    if (gCurrentGame) gCurrentGame->RenderView(true, true);
  }
  // The game view's own pictures into the drawing page: the main view over
  // the whole screen (with its depth image and water), or a view in a
  // rectangle of it (the landing close-up, the replay's inset).
  int16_t RenderView(ViewProjection *view, const JW_Rect &rect, int32_t flags1, int32_t flags2) override {
    JW_GraphicsWorld *page = &gPageWorlds[gWorkPage];
    const bool main = view == &gMainView && rect.right - rect.left == gScreenWidth;
    const uint8_t flags8 = static_cast<uint8_t>(flags1);
    const int32_t mode = main ? 0 : 1;
    const uint32_t options = static_cast<uint32_t>(flags2);
    return ::RenderView(view, page, main ? page : nullptr, &rect, &flags8, &mode, &options, main ? 1 : 0);
  }
  // The water of a frame put together moves at once; a kept frame has its
  // waves written into the background too; the water areas go with the
  // pages they were measured on.
  void StartGrassOverlay(JW_GraphicsWorld *page, JW_GraphicsWorld *background) override {
    if (page) StartWaterOverlay(page->window, page->depthWindow, background);
  }
  void SetGrassOverlayWriteBack(int32_t on) override { SetWaterOverlayWriteBack(on != 0 ? 1u : 0u); }
  void SwapRendererSavedRects() override { SwapWaterOverlayRects(); }
  void EraseShotClock(int32_t toFront) override {
    if (TheShotClock()) TheShotClock()->Erase(toFront);
  }
  void DrawShotClock(int32_t toFront) override {
    if (TheShotClock()) TheShotClock()->Draw(toFront);
  }
  void SetShotClockBackWindow(JW_GraphicsWorld *page) override {
    if (TheShotClock()) TheShotClock()->SetBackWindow(page, 0);
  }
  void DrawChatPanel(int32_t toFront) override {
    if (gChatMessagePanel) gChatMessagePanel->Draw(toFront);
  }
  // The hole map goes into the frame with the other panels; the scene's
  // flagged pixels keep clear of it.
  void DrawHoleMap(int32_t) override {
    if (gHoleMap) gHoleMap->Draw(0);
    else gHoleMapImage.Draw(0);
  }
  void MaskHoleMapPage() override { gHoleMapImage.MaskPage(); }
  void MarkHoleMapValid() override {
    if (gHoleMapImage.image) gHoleMapImage.buildState = kMapShown;
  }
  void PointHoleMapAtSecondView() override {
    JW_SetSpriteOptions(&gHoleMapImage.marker.sprite, &gPageWorlds[gWorkPage], nullptr, 0);
  }
  // The pointer's pending clicks and moves go before the view is drawn again.
  void FlushPointerInput() override {
    PlatMsg m{};
    while (PLAT_PeekMessage(&m, gQueueWindow, WM_MOUSEMOVE, WM_MBUTTONDBLCLK, PM_REMOVE)) {
    }
  }
  // The featured golfer in his special swing.
  bool IsGolfer15Variant9(const GolfPlayer &player) override {
    return player.record.golferIndex == kFeaturedGolfer && player.record.swingAnim[1] == 9;
  }
  // The cameras film in the picture-in-picture window: the running mover is
  // the window's.
  bool PictureInPictureOn() override { return gActiveCameraMover && gActiveCameraMover->isPip; }
  // The shot view's film, while one runs, keeps step with the pages.
  void RetargetShotAnim(int32_t update) override { gShotViewAnim.Retarget(update); }
  void FreezeShotAnim() override { gShotViewAnim.Freeze(); }
  void UnfreezeShotAnim() override { gShotViewAnim.Unfreeze(); }
};

// A dialog over the game restores the whole game frame from the page that
// holds it, the background page (the game view bakes its HUD into it), and
// once closed presents the game's frame again.
const DialogGameLinks kDialogGameLinks = {
    [] { return gHudBar && (gHudBar->Flags() & kUiShown) != 0; },
    [] { return gCurrentGame && gCurrentGame->gameView ? gBackgroundPage : int32_t{-1}; },
    [] {
      if (gCurrentGame && gCurrentGame->gameView) gCurrentGame->gameView->Present();
    },
    [] { return TheShotClock() != nullptr; },
    UpdateShotClock,
};

// ---- the game's modes ---------------------------------------------------------------------

int32_t MatchHolesUp(GolfPlayer *player) {
  auto *match = dynamic_cast<MatchPlayGame *>(gCurrentGame);
  const PlayerGroup *group = match ? match->playerGroup : nullptr;
  if (!group || !player) return 0;
  for (int seat = 0; seat < std::min(group->count, kGroupPlayers); ++seat)
    if (group->GetPlayer(seat) == player) return match->GetHolesUp(static_cast<uint16_t>(seat));
  return 0;
}

// The name of the network game (the lobby's record) for the game's own
// texts: cut at its field's end whatever the record holds.
const char *NetGameName() {
  static char name[SessionRecord::kNameBytes];
  std::memcpy(name, gNetGameRecord.bytes + SessionRecord::kNameAt, sizeof name - 1);
  name[sizeof name - 1] = '\0';
  return name;
}

void InstallModeAnswers() {
  gGameModeServices.netGameName = NetGameName;
  gModeServices.refreshGameScreen = RefreshGameScreen;
  // The range's reset and its next ball refresh the lie, distance and shot
  // panels, then the lie panel (or the whole HUD bar while it is not baked
  // into the picture).
  gModeServices.updateShotPanels = UpdateShotPanels;
  gModeServices.redrawLieOrHudBar = RedrawLieOrHudBar;
  // The last recorded moment of the shot has the ball in the cup.
  gGameModeServices.lastReplayState = []() -> uint32_t { return ReplayGetCount() > 0 ? ReplayLastState()[4] : 0u; };
  // The computer golfer's advice moves the aim target the player sees.
  PlanStatusServices &plan = gPlanStatusServices;
  plan.resetAimTarget = [](int arg, int redraw, int keepAim, int refresh) {
    if (gAimTargetControl) gAimTargetControl->Reset(arg, redraw, keepAim, refresh);
  };
  plan.resetAimToDefault = [] {
    if (gAimTargetControl) gAimTargetControl->ResetToDefault();
  };
  plan.onAimChanged = [] {
    if (gAimTargetControl) gAimTargetControl->OnAimChanged();
  };
  plan.setComputerPlanFlag = [](int on) {
    if (gAimTargetControl) gAimTargetControl->placingByClick = on ? 1 : 0;
  };
  gShotFactServices.holesUp = MatchHolesUp;
  gShotFactServices.tournamentPlace = GetTournamentGamePlace;
  // A saved shot replays under the after-shot menu.
  gShotReplayHooks.createReplayBar = CreateReplayBar;
  gShotReplayHooks.resetShotPages = ResetAfterShotForHole;
  // The season's pages, movies, boxes, fades and the announcer's welcome
  // lines; its standings keep their stand-ins.
  SeasonServices &season = gSeasonServices;
  season.playMovie = [](const char *name) {
    JW_FileSpec spec{};
    if (name && FindMovieFile(name, &spec)) PlayMoviesInMovieMode({name});
  };
  season.showMessage = [](const char *text) { ShowMessageBox(text, 1, 0, nullptr, 0, nullptr); };
  season.showSeasonPage = [](int32_t page) { RunQrlSeasonDialog(0, page); };
  season.fadeOutSounds = FadeOutAllSounds;
  season.playClip = [](const char *name) {
    PlayCommentaryClip(0, name, kCommentaryGeneralFolder, 0);
    StartCommentary();
  };
}

// ---- sound --------------------------------------------------------------------------------

// What the crowd judges a shot by: where the ball lay, where its flight
// ended and where it is now against the pin, the stroke against par.
bool CrowdShotFactsNow(CrowdShotFacts &f) {
  GameModeBase *game = gCurrentGame;
  GolfPlayer *player = gCurrentPlayer;
  if (!game || !player) return false;
  const BallState &ball = player->record.ballAnim.ball;
  const Vec3 last = ReplayLastPosition();
  Vec3 pin{};
  game->GetPinPosition(&pin);
  f.mode = game->GetGameMode(0);
  f.shotLength = Vec3Length(Vec3Subtract(last, ball.launchPosition));
  f.pinDistance = 3.0 * Vec3Length(Vec3Subtract(pin, last));
  f.ballPinDistance = 3.0 * Vec3Length(Vec3Subtract(pin, ball.position));
  f.lastSurface = ReplayLastState()[kReplayLieByte] & 0x0F;
  f.club = player->record.club;
  uint32_t strokes = 0;
  player->GetHoleStrokes(&strokes, nullptr);
  f.strokes = static_cast<int32_t>(strokes) + 1;
  f.par = ScorecardPar(game->GetCurrentHole());
  f.replayNearCup = ReplayCurrentState()[kReplayRollingByte] != 0;
  f.cupContact = ball.lipHit != 0 || ball.rimDone != 0;
  auto *shootout = dynamic_cast<ShootoutGame *>(game);
  f.decidesShootout = shootout && shootout->IsGameDecidingShot() != 0;
  return true;
}

void PlayEffect(const char *name) {
  if (SoundObject *sound = GameSound(name)) sound->Play();
}

void InstallSoundLinks() {
  // The library keeps out of the renderer's surface lock on every start.
  SetSoundSurfaceTest(DROVAK_islocked);
  gSoundGameLink.gameInPlay = [] { return gCurrentGame && gCurrentGame->gameActive; };
  gSoundGameLink.windSetting = [] { return gCurrentPlayer ? int32_t{gCurrentPlayer->record.windSetting} : 0; };
  gSoundGameLink.shotFacts = CrowdShotFactsNow;
  gSoundBallLandedQuery = ShotBallHasLanded;
  // The in-flight line reads where the recorded flight first came down and
  // where it rests.
  gAnnouncerLinks.firstLandingSurface = [] { return gFirstLandingSurface; };
  gAnnouncerLinks.restSurface = [] { return gRestSurface; };
  gSetAmbientMixHook = ApplyAmbientMix;
  gAfterShotSeams.playCupSound = [] { PlayEffect("intocup1.bnk"); };
  gAfterShotSeams.playCrowdReaction = [](int holed) { PlayCrowdReaction(holed); };
  gPlanStatusServices.playVoice = PlayEffect;
  gCheckpointServices.stopAmbienceAndMusic = StopAmbienceAndMusic;
  gCheckpointServices.startRangeAmbience = StartRangeAmbience;
  // A resumed Internet match makes its comm layer; the manager's Init
  // installs the rest of the comm slots.
  gCheckpointServices.createCommLayer = [](uint32_t type) { return CreateCommLayer(static_cast<int32_t>(type)) != 0; };
  // The sessions post into the comm layer's event queue, which the network
  // screens drain.
  gSessionEventSink = PostCommEvent;
  // Sounds keep going while the game waits for the disk.
  JW_SetDiskWaitService([] { ServiceSounds(1); });
  GetDataFolderServices().allowSoundLoads = [](bool on) { gSoundLoadEnabled = on ? 1 : 0; };
}

}  // namespace

// The timed turn: the clock is made with the in-game screen, started at
// every turn by the flow, stopped by the swing and kept going by the modal
// loops; a late shot's infraction is judged once the shot is over.
void InstallShotClockAndChat() {
  static GameScreenParts parts;
  parts = GameParts();
  parts.shotClock = MakeShotClock;
  // The chat of a network round: its lines go out to the game's machines
  // under this machine's player name.
  parts.chatPanel = MakeChatPanel;
  parts.closeChatInput = [](UiControl *chat) { static_cast<MessagePanel *>(chat)->CloseInputLine(); };
  parts.resetChatLines = [](UiControl *chat) { static_cast<MessagePanel *>(chat)->ResetLines(); };
  parts.reopenChatInput = [](UiControl *chat) { static_cast<MessagePanel *>(chat)->ReopenInputLine(); };
  // An official round of the second tournament or a later one is played on
  // the clock.
  parts.internetShotExchangeReady = []() -> int32_t {
    InterNetPlayer *online = CurrentInternetPlayer();
    return online && online->IsOfficialRound() != 0 && online->GetTournamentNumber() > 1 ? 1 : 0;
  };
  SetGameScreenParts(&parts);
  // Quitting an official Internet round asks in the words for it.
  gSettingsMenuSeams.internetPlayerConnected = [] {
    InterNetPlayer *online = CurrentInternetPlayer();
    return online && online->IsOfficialRound() != 0;
  };
  gShotServices.closeChatInput = [] {
    if (gChatMessagePanel) gChatMessagePanel->CloseInputLine();
  };
  gAfterShotSeams.eraseMessagePanel = [] {
    if (gChatMessagePanel) gChatMessagePanel->Erase(0);
  };
  gChatServices.send = [](const uint8_t *record, uint32_t size) {
    if (gGameComm.sendGameData) gGameComm.sendGameData(record, size);
  };
  gChatServices.localName = []() -> const char * {
    const GolfPlayer *local = gCurrentGame ? gCurrentGame->GetLocalPlayer() : nullptr;
    return local ? local->record.netName : "";
  };
  gSwingMeterSeams.stopShotClock = [] {
    if (TheShotClock()) TheShotClock()->Stop();
  };
  gAimTargetServices.updateShotClock = UpdateShotClock;
  gShotServices.updateShotClock = UpdateShotClock;
  gAfterShotSeams.shotClockExpired = [] { return TheShotClock() && TheShotClock()->IsTimedOut(); };
  gAfterShotSeams.shotClockTimeOut = [] {
    if (TheShotClock()) TheShotClock()->OnTimeOut();
  };
  gShotClockServices.showMessage = [](const char *text) { ShowMessageBox(text, 1, 0, nullptr, 0, nullptr); };
  gShotClockServices.refreshHoleInfo = [](int32_t seat) {
    if (gAfterShotSeams.refreshHoleInfoLine) gAfterShotSeams.refreshHoleInfoLine(seat);
  };
}

namespace {

// The modes' boards and messages over the round.
void InstallModeDialogs() {
  ModeServices &m = gModeServices;
  m.showMatchDialog = ShowMatchDialogNow;
  m.showSkinsDialog = ShowSkinsDialogNow;
  m.showSkinsResult = ShowSkinsResultNow;
  m.finishSkinsHole = FinishSkinsHoleNow;
  m.showShootoutStandings = ShowShootoutStandingsNow;
  m.showTimedGameMessage = [](uint32_t n, const char *name) { ShowTimedGameMessageNow(n, name); };
  gShowMatchBoard = ShowMatchInetDialog;
  gCupBoards.showScoreBoard = ShowKelmarCupScoreBoardNow;
  gCupBoards.showStandings = ShowKelmarCupStandingsNow;
  gCupBoards.showWinner = ShowKelmarCupWinnerNow;
  gSettingsMenuSeams.showTeamCupBoards = ShowKelmarCupBoardsFromMenu;
  // The events' standings and the leaderboard they are shown in.
  gRunLeaderboard = [](uint32_t pendingMessage, uint32_t kind) { RunLeaderboard(pendingMessage, kind, 0); };
  gTournamentServices.showEventStandings = ShowEventStandingsNow;
  gTournamentServices.showRoundStandings = ShowRoundStandingsNow;
  gSeasonServices.showFieldStandings = ShowTournamentFieldStandingsNow;
  gSeasonServices.showLeaderboard = [](int32_t) { ShowEventStandingsNow(); };
  gSettingsMenuSeams.showRoundStandings = [](int32_t reason) { ShowRoundStandingsNow(static_cast<uint32_t>(reason)); };
  gSettingsMenuSeams.showStandingsFromMenu = ShowStandingsFromMenuNow;
  // The score screen: from the icon bar and the settings menu, and at the
  // end of a stroke round, which goes on once it is left.
  gSettingsMenuSeams.showScoreScreen = [](int32_t kind) { ShowScoreScreen(kind); };
  m.showScoreScreen = [](uint32_t kind) {
    ShowScoreScreen(static_cast<int32_t>(kind));
    if (kind != kScoreScreenNothing && gCurrentGame && !gCurrentGame->gameAborted)
      PostGolfMessage(kGolfStandingsClosed, 0);
  };
  gSwingAnimServices.previousHoleWinner = []() -> int {
    if (!gCurrentGame || gCurrentGame->GetCurrentHole() == 0) return -1;
    uint16_t leader = kNoHoleLeader;
    ScorecardScoreHelper(gCurrentGame->GetCurrentRound(), gCurrentGame->GetCurrentHole() - 1, &leader);
    return leader == kNoHoleLeader ? -1 : leader;
  };
  gSeasonServices.showTimedMessage = [](int32_t n, const char *name) {
    ShowTimedGameMessageNow(static_cast<uint32_t>(std::max(n, int32_t{0})), name);
  };
}

}  // namespace

// The green reader: the in-game screen makes it; the aim target tells it
// where the aim went, where its information box stands and when the
// landing close-up covers it; the turns and the range forget its aim.
// What the account manager's exchanges show: the waiting pop-up over the
// screen and the server's answers in the message box.
void InstallAccountServices() {
  gAccountServices.showWait = NetWaitPopupShowCentred;
  gAccountServices.hideWait = NetWaitPopupHide;
  gAccountServices.showMessage = [](const char *text, const char *headline) {
    ShowMessageBox(text, 1, 0, headline, 0, nullptr);
  };
  gAccountServices.runLoginDialog = RunAccountLoginDialog;
}

// The online services over HTTP: the tracking client the Internet rounds
// make, the statistics lines' client and the checkpoint's copy of the
// client's scorecard record.
void InstallTrackingClient() {
  gTourTrakClientMaker = MakeHttpTourTrakClient;
  gStatsLineClient.open = OpenStatsLineClient;
  gStatsLineClient.postLine = PostStatsLineNow;
  gStatsLineClient.close = CloseStatsLineClient;
  gCheckpointServices.getClientCard = GetCurrentClientCard;
  gCheckpointServices.setClientCard = SetCurrentClientCard;
}

// The connection screen's way into the recorded professionals' service; a
// check or login that fails with no screen left goes back to the
// connection screen.
void InstallVornService() {
  static const NetConnectServices kVorn = {[](int32_t relogin) {
    EnterVornService(relogin);
    if (!gCurrentScreen) OpenNetConnectScreen(nullptr);
  }};
  SetNetConnectServices(&kVorn);
  // A resumed round against a recorded professional fetches the pin of the
  // hole it stood on, as the hole's start does; a fetch the player gives up
  // has already ended the tournament.
  gCheckpointServices.fetchVornRound = [] { (void)FetchVornPin(); };
}

void InstallGreenReader() {
  static GameScreenParts parts;
  parts = GameParts();
  parts.greenReader = MakeGreenReader;
  SetGameScreenParts(&parts);
  AimTargetServices &a = gAimTargetServices;
  a.greenReaderFollow = [] {
    if (GreenReader *reader = TheGreenReader()) reader->FollowAim(0);
  };
  a.hideGreenReader = [] {
    if (GreenReader *reader = TheGreenReader()) reader->HideForInset();
  };
  a.showGreenReader = [] {
    if (GreenReader *reader = TheGreenReader()) reader->ShowAfterAim();
  };
  a.greenReaderAvoid = [](const JW_Rect &r) {
    if (GreenReader *reader = TheGreenReader()) reader->SetAvoidRect(r.left, r.top, r.right, r.bottom);
  };
  const auto forget = [] {
    if (GreenReader *reader = TheGreenReader()) reader->ClearAimCache();
  };
  gModeServices.clearGreenReaderCache = forget;
  gShotServices.clearGreenReaderAim = forget;
}

// The hole map: the in-game screen makes its panel; the flow, the restore,
// the shot, the after-shot handling, the cameras, the scene and the course
// loads build, draw, track, switch and free its image; the after-shot
// handling asks the player where to drop.
void InstallHoleMap() {
  static GameScreenParts parts;
  parts = GameParts();
  parts.holeMap = MakeHoleMap;
  SetGameScreenParts(&parts);
  static OverlayServices overlays;
  overlays = CurrentOverlayServices();
  overlays.loadBackspinShape = [](JW_FileSpec *folder) { return gHoleMapImage.LoadBackspinShape(folder); };
  overlays.freeHoleMapImages = [] { gHoleMapImage.FreeAll(); };
  SetOverlayServices(&overlays);
  gCheckpointServices.buildHoleMap = [] {
    gHoleMapImage.BuildCurrent();
    gHoleMapImage.MaskPage();
  };
  gModeServices.freeHoleMapImage = [] { gHoleMapImage.FreeImage(); };
  gCameraMoverLinks.holeMapSetHardwareMode = [](int32_t on) { gHoleMapImage.SetHardwareMode(on); };
  gCameraMoverLinks.holeMapDraw = [](int32_t flag) { gHoleMapImage.Draw(flag); };
  gCameraMoverLinks.holeMapRect = [] { return gHoleMapImage.MapRect(); };
  gCameraMoverLinks.holeMapMaskPage = [] { gHoleMapImage.MaskPage(); };
  const auto showBall = [] {
    gHoleMapImage.Draw(0);
    gHoleMapImage.ShowBackspinMarker();
    if (gCurrentPlayer) gHoleMapImage.TrackBall(gCurrentPlayer->record.position);
  };
  gShotServices.trackBallOnHoleMap = showBall;
  gAfterShotSeams.showBallOnHoleMap = showBall;
  gShotServices.drawHoleMap = [] {
    if (gHoleMap) gHoleMap->Draw(0);
  };
  gSwingAnimServices.maskPageUnderMap = [] { gHoleMapImage.MaskPage(); };
  gAimTargetServices.drawHoleMap = [] {
    if (gHoleMap) gHoleMap->Draw(0);
  };
  gAimTargetServices.drawHoleMapAim = [](const Vec3 &from, const Vec3 &to) {
    if (HoleMap *map = TheHoleMap()) map->DrawAimOverlay(from, to, 0);
  };
  gAfterShotSeams.chooseDropPoint = ChooseDropPointOnInset;
  // The hole panel's fade-out uncovers the map: draw it again.
  gHoleInfoRedrawHoleMap = RedrawHoleMap;
}

bool ShotBallHasLanded() {
  // The launch's own record has the ball on the ground: only a later one
  // counts. A ball that stops where it first comes down (out of bounds off
  // the hole) never counts a bounce, but lies on the ground.
  if (!ReplayIsPlaying() || !(ReplayGetProgress() > 0.0)) return false;
  const uint8_t *state = ReplayCurrentState();
  return state[kReplayContactCountByte] > 0 || state[kReplayGroundByte] != 0;
}

// The view and swing settings of the in-game menu: the camera position
// dialog (the aim comes back to its default after a new camera), the
// mouse-swing speed panel and the swing help; the HUD pieces keep still
// while a panel is open.
void InstallViewDialogs() {
  static GameScreenParts parts;
  parts = GameParts();
  parts.calibrationUp = IsCalibrationActive;
  // A refresh of the whole frame lets go of the flag first; the render
  // that follows puts it back where the pin is drawn.
  parts.detachFlag = [] { gFlagAnim.Detach(); };
  SetGameScreenParts(&parts);
  gSettingsMenuSeams.runCameraDialog = [] { return RunCameraDialog() != 0; };
  gSettingsMenuSeams.aimToDefault = [] {
    if (gAimTargetControl) gAimTargetControl->ResetToDefault();
  };
  gSettingsMenuSeams.openMouseCalibration = [] { OpenAnalogCalibration(); };
  gSettingsMenuSeams.openSwingSetting = [] { OpenProSwingCalibration(); };
}

void InstallShotView() {
  static ProgramShotView shotView;
  SetShotViewLink(&shotView);
}

void InstallProgramLinks() {
  // What the system layer asks from the first registry read on: the error
  // reports' window and title, the product key of the settings path and the
  // renderer in use.
  JW_ErrorHooks hooks;
  hooks.suspendApp = SuspendForReport;
  hooks.queueWindow = QueueWindow;
  hooks.displayWindow = DisplayWindow;
  hooks.windowTitle = WindowTitle;
  JW_SetErrorHooks(hooks);
  RegistryKey::SetProductKeySource(ProductKey);
  CPU_setclockstore(&kKeptProcessorClock);
  GolfPrefs::SetHardwareRendererQuery([] { return gHardware3DMode != 0; });

  // The busy pump runs the same idle step as the main loop.
  BusyPumpHooks pumpHooks;
  pumpHooks.idleFrame = IdleFrame;
  pumpHooks.suspendApp = SuspendApp;
  pumpHooks.resumeApp = ResumeApp;
  SetBusyPumpHooks(pumpHooks);
  InstallMovieDisplayHooks();
  // The sound library keeps out of the renderer's surface lock, reports
  // fatal errors through the system library's hook and runs its service
  // clients among the synchronous tasks.
  SNDSYS_bindplatform(DROVAK_islocked);
  // It is heard through the platform's sound output: SDL2, or the null or
  // WAV capture backend the environment asks for.
  SNDDX_install();
  // The music plays during rounds, not during replays of highlights.
  SetMusicRoundQuery([] { return GameShown() && !gCurrentGame->highlightPlayback; });
  GetDataFolderServices().musicSourceHasDisc = [] { gCdAudioPlayer.CheckDisc(1); };
  gCheckpointServices.checkMusicEnabled = [] {
    if (gMusicSource) gMusicSource->CheckEnabled();
  };

  InstallBusyCursorCalls();
  // A disc prompt lifts the screen manager's input block while its box is
  // up, so the box can be answered; a disc put in adds its courses to the
  // catalogue.
  DataFolderServices &folders = GetDataFolderServices();
  folders.getInputBlock = [] { return gInputLocked; };
  folders.setInputBlock = [](uint32_t block) { gInputLocked = block; };
  ConnectCourseCatalogue();
  InstallGameModeLinks();
  gGameTextLookup = LookupGameText;
  InstallPlayerViewCalls();
  // The shot's hooks, and with them the shot cameras, the golfer
  // animations, the in-game screen's parts, the aim target and the
  // after-shot handling.
  InstallShotServices();
  InstallGreenReader();
  InstallHoleMap();
  // The distance, lie and hole panels and the golfer figure.
  InstallInfoPanels();
  // The course loader asks the game and the scene: the game's answers laid
  // over the scene's link, in place of the game's own link just installed.
  static ProgramCourseLink courseLink;
  SetCourseLoadLink(&courseLink);
  SetHoleObjectQuery(HoleObjectRecord);
  InstallShotView();
  SetModalIdleStep(IdleFrame);  // dialogs' loops run the same idle step
  InstallGolfFlowCalls();
  InstallFrontEndCalls();
  // The display set-up's settings are the preferences record's own fields:
  // the detail screen edits them in place once they are loaded.
  InstallDetailSettings();
  // The data-folder lookup asks the current game for its players (none
  // while there is no game).
  InstallPlayerServices();
  InstallModeAnswers();
  InstallShotClockAndChat();
  InstallModeDialogs();
  InstallAccountServices();
  InstallTrackingClient();
  // Network games from the lobby: creating, joining, the waits, the login.
  InstallNetGameLinks();
  // Hosting and joining end in the clubhouse.
  NetGameServices netGames;
  netGames.openHostClubhouse = [](int32_t) { OpenHostClubhouse(); };
  netGames.openGuestClubhouse = [](int32_t) { OpenGuestClubhouse(); };
  SetNetGameServices(&netGames);
  InstallVornService();
  InstallSoundLinks();
  InstallViewDialogs();

  // The pictures: the hardware scene draws the sky through the sky's own
  // operations; the animations ask the game and the in-game screen.
  InstallSkyOperations();
  // Without 3-D hardware the scene is the program's own software renderer.
  gRenderViewParts.renderSoftware = RenderSceneSoftware;
  // The scenery's ground bands are drawn by it at once while the sky goes in.
  InstallSwGroundBands();
  gRenderViewParts.waterOverlay = DrawWaterOverlayForView;
  gRenderViewParts.terrainGrid = [](ViewProjection *view, JW_GraphicsWorld *page, JW_GraphicsWorld *back,
                                    int32_t gridMode, int32_t viewMode, const JW_Rect &rect) {
    TerrainGridOverlay(view, page, back, gridMode, static_cast<uint32_t>(viewMode), rect, nullptr, 0);
  };
  InstallAnimationLinks();
  InstallBallCartLinks();
  static ProgramGameView gameView;
  SetGameViewLink(&gameView);
  SetDialogGameLinks(&kDialogGameLinks);
}

void InstallBallCartLinks() {
  // The driving range's ball cart: its art with the range game, its drives,
  // its copy in the picture-in-picture camera, and its part in shots and
  // replays.
  gModeServices.loadBallCartImages = LoadBallCartImages;
  gModeServices.freeBallCart = FreeBallCart;
  gModeServices.runBallCart = [] {
    if (!BallCartExists()) CreateBallCart(&gMainView, 0);
    BallCartRestart();
  };
  gModeServices.drawBallCart = DrawBallCartInView;
  gCameraMoverLinks.createBallCart = CreateBallCart;
  gCameraMoverLinks.freeBallCartCopy = FreeBallCartCopy;
  gShotServices.saveBallCart = BallCartSaveState;
  gShotBannerSeams.ballCartHit = BallCartIsHit;
  gShotBannerSeams.restoreBallCart = [] {
    if (!BallCartIsHit()) return;
    BallCartRestoreState();
    BallCartClearHit();
  };
  gShotBannerSeams.clearBallCartHit = BallCartClearHit;
}

void InstallAnimationLinks() {
  // The hardware scene draws the ground effects the running camera tracks
  // into the shot's picture.
  gCameraMarkerSource = [](int32_t slot, Vec3 &base, AnimObject *&marker, int32_t &kind) {
    CameraMover *mover = gActiveCameraMover;
    AnimObject *tracked = mover ? mover->GetTrackedEffect(slot) : nullptr;
    if (!tracked) return false;
    base = *mover->GetTrackedEffectPoint(slot);
    marker = tracked;
    kind = mover->GetTrackedEffectKind(slot);
    return true;
  };
  // The inset keeps the golfer shown as the preferences ask at each shot.
  gCameraMoverLinks.insetGolferFlag = [] { return gInsetGolferFlag; };
  // The range's resting balls are drawn as the game's own balls are.
  gModeServices.drawBallMarks = DrawBallMarks;
  static ProgramBallAnim ballAnim;
  SetBallAnimLink(&ballAnim);
  static ProgramFlagAnim flagAnim;
  SetFlagAnimLink(&flagAnim);
  static ProgramAnimFrame animFrame;
  SetAnimFrameLink(&animFrame);
}
