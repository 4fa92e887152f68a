// The program started as it starts (WinMain, headless, on the sample data,
// to its main loop), then asked, table by table, whether the links between
// its libraries still hold the stand-ins the libraries were built with. A
// stand-in left in place is a part of the game the program never reaches:
// only the links listed as waiting for a part not built yet may keep one.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "audio/music/music_source.h"
#include "audio/snd_internal.h"
#include "app/winmain.h"
#include "audio/game_sounds.h"
#include "audio/sound_object.h"
#include "course/course_load.h"
#include "course/holes/hole_files.h"
#include "course/holes/hole_inf.h"
#include "course/terrain.h"
#include "course/overlay_shapes.h"
#include "course/physics/ball_links.h"
#include "course/physics/wind.h"
#include "frontend/frontend_seams.h"
#include "frontend/lobby/net_connect_screen.h"
#include "frontend/pregame_seams.h"
#include "game/computer/computer_golfer.h"
#include "game/announcer/announcer.h"
#include "game/computer/plan_status_display.h"
#include "game/events/pro_am.h"
#include "game/events/season_tour.h"
#include "game/events/tournament_game.h"
#include "game/modes/team_cup.h"
#include "game/flow/course_selection.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/golf_sync.h"
#include "game/flow/mode_services.h"
#include "game/flow/shot_replay.h"
#include "game/flow/shot_sequence.h"
#include "game/flow/swing_anims.h"
#include "game/online/inet_game.h"
#include "game/online/inet_match_game.h"
#include "game/online/services/account_service.h"
#include "game/online/services/tourtrak_client.h"
#include "game/online/services/usage_stats.h"
#include "game/records/checkpoint.h"
#include "game/records/golfer_anims.h"
#include "game/records/golfer_record.h"
#include "game/records/golfer_swing.h"
#include "game/records/saved_games.h"
#include "game/records/saved_shots.h"
#include "gfx/movie/movie_player.h"
#include "hud/game_screen.h"
#include "hud/chat/chat_panel.h"
#include "hud/clock/shot_clock.h"
#include "hud/dialogs/mode_dialogs.h"
#include "hud/dialogs/standings_view.h"
#include "hud/game_view.h"
#include "hud/green/green_reader.h"
#include "hud/settings_menu.h"
#include "hud/setup/shot_bar.h"
#include "hud/shot/after_shot.h"
#include "hud/shot/aim_target.h"
#include "hud/shot/replay_bar.h"
#include "hud/shot/shot_banners.h"
#include "hud/shot/swing_meter.h"
#include "platform/platform.h"
#include "scene/anims/anim_list.h"
#include "scene/anims/ball_anim.h"
#include "scene/anims/flag_anim.h"
#include "scene/cameras/camera_mover.h"
#include "scene/cameras/camera_sequence.h"
#include "scene/detail_radius.h"
#include "scene/hardware/hw_frame.h"
#include "scene/hardware/hw_objects.h"
#include "scene/hardware/hw_scene.h"
#include "scene/render_view.h"
#include "scene/scene_course_link.h"
#include "sys/archive/archive_seams.h"
#include "sys/datafolders.h"
#include "sys/golf_prefs.h"
#include "sys/jw/jw_error.h"
#include "sys/registry_key.h"
#include "ui/busy_pump.h"
#include "ui/controls/detail_options.h"
#include "ui/dialog.h"
#include "ui/screen_manager.h"

namespace {

namespace fs = std::filesystem;

// The entries the running program leaves with the library's answer, each
// with why; the change that builds what one waits for installs it and takes
// it off here.
std::map<std::string, std::string> Waiting();

// The ball camera's maker, put back as found.
CameraMaker BallCameraMaker() {
  const CameraMaker maker = RegisterCameraClass(CameraClass::kBall, nullptr);
  RegisterCameraClass(CameraClass::kBall, maker);
  return maker;
}

// What each table the libraries show held before the program started: the
// stand-in its library was built with.
struct Before {
  const BallAnimLink *ballAnim = &BallLink();
  const FlagAnimLink *flagAnim = &FlagLink();
  const AnimFrameLink *animFrame = &FrameLink();
  const GameViewLink *gameView = &ViewPanels();
  const BallGameLink *ballGame = &GameLink();
  const ShotViewLink *shotView = &ViewLink();
  const CourseLoadLink *courseLoad = &CourseLink();
  const OverlayServices *overlays = &CurrentOverlayServices();
  const GameScreenParts *gameScreenParts = &GameParts();
  FrontEndServices frontEnd = FrontEnd();
  PreGameServices preGame = PreGame();
  DetailSettings detail = CurrentDetailSettings();
  MovieDisplayHooks movieDisplay = gMovieDisplayHooks;
  GolfFlowService golfFlow = gGolfFlowService;
  ShotServices shot = gShotServices;
  SwingAnimServices swingAnim = gSwingAnimServices;
  ModeServices mode = gModeServices;
  GameModeServices gameMode = gGameModeServices;
  CheckpointServices checkpoint = gCheckpointServices;
  InternetServices internet = gInternetServices;
  NetConnectServices netConnect = NetConnect();
  ProAmServices proAm = gProAmServices;
  TournamentServices tournament = gTournamentServices;
  SeasonServices season = gSeasonServices;
  PlanStatusServices planStatus = gPlanStatusServices;
  ShotFactServices shotFacts = gShotFactServices;
  ShotReplayHooks shotReplay = gShotReplayHooks;
  AfterShotSeams afterShot = gAfterShotSeams;
  ReplayBarSeams replayBar = gReplayBarSeams;
  ShotBannerSeams shotBanners = gShotBannerSeams;
  SettingsMenuSeams settingsMenu = gSettingsMenuSeams;
  SwingMeterSeams swingMeter = gSwingMeterSeams;
  AimTargetServices aimTarget = gAimTargetServices;
  GreenReaderServices greenReader = gGreenReaderServices;
  CameraMoverLinks cameraMover = gCameraMoverLinks;
  SkyOperations sky = gSkyOperations;
  RenderViewParts renderView = gRenderViewParts;
  CameraMaker ballCamera = BallCameraMaker();
  decltype(gPlaceMainViewAtTee) placeMainViewAtTee = gPlaceMainViewAtTee;
  decltype(gReplayClearPlaying) replayClearPlaying = gReplayClearPlaying;
  decltype(gAimTargetBeginShot) aimTargetBeginShot = gAimTargetBeginShot;
  decltype(gComputeDefaultAim) computeDefaultAim = gComputeDefaultAim;
  decltype(gGameTextLookup) gameTextLookup = gGameTextLookup;
  decltype(gFogSettingGet) fogSettingGet = gFogSettingGet;
  decltype(gFogSettingSet) fogSettingSet = gFogSettingSet;
  decltype(gBestShotLabel) bestShotLabel = gBestShotLabel;
  decltype(gNetMessageHook) netMessageHook = gNetMessageHook;
  decltype(gNewGolferAnim) newGolferAnim = gNewGolferAnim;
  decltype(gViewWorldToScreen) viewWorldToScreen = gViewWorldToScreen;
  decltype(gSwingMeterClubChanged) swingMeterClubChanged = gSwingMeterClubChanged;
  decltype(gTourTrakClientMaker) tourTrakClientMaker = gTourTrakClientMaker;
  StatsLineClient statsLine = gStatsLineClient;
  decltype(gShowMatchBoard) showMatchBoard = gShowMatchBoard;
  CupBoards cupBoards = gCupBoards;
  ShotClockServices shotClock = gShotClockServices;
  ChatServices chat = gChatServices;
  decltype(gRunLeaderboard) runLeaderboard = gRunLeaderboard;
  decltype(gSetAmbientMixHook) setAmbientMixHook = gSetAmbientMixHook;
  decltype(gCameraMarkerSource) cameraMarkerSource = gCameraMarkerSource;
  SoundGameLink soundGame = gSoundGameLink;
  ShotSetupSeams shotSetup = gShotSetupSeams;
  AnnouncerLinks announcer = gAnnouncerLinks;
  HardwareActorHooks hwActors = gHwActorHooks;
  AccountServices account = gAccountServices;
};

struct Link {
  std::string name;
  bool standIn;
  bool entry = false;  // one entry of a table (may be the library's own before the start)
};

// The entries of a table of plain function pointers, each pointer one
// entry named by its place ("gShotServices[12]"): true while nothing
// answers it (a null hook does nothing and says nothing). An entry the
// library fills with its own answer is that library's work; one whose
// answer is a stand-in names itself in the not-built log when it is
// reached, which the played round and the main road watch.
template <class T>
void AddTable(std::vector<Link> &links, const std::string &table, const T &now) {
  static_assert(std::has_unique_object_representations_v<T>);
  static_assert(sizeof(T) % sizeof(void *) == 0, "a table holds pointers only");
  unsigned char a[sizeof(T)];
  std::memcpy(a, &now, sizeof a);
  static constexpr unsigned char kNull[sizeof(void *)] = {};
  for (size_t i = 0; i < sizeof(T) / sizeof(void *); ++i)
    links.push_back({table + "[" + std::to_string(i) + "]",
                     std::memcmp(a + i * sizeof(void *), kNull, sizeof(void *)) == 0, true});
}

// An entry's name from its member, as AddTable names it.
template <class T, class M>
std::string Entry(const char *table, M T::*member) {
  static const T probe{};
  const auto offset = reinterpret_cast<const char *>(&(probe.*member)) - reinterpret_cast<const char *>(&probe);
  return std::string(table) + "[" + std::to_string(static_cast<size_t>(offset) / sizeof(void *)) + "]";
}

// The slot of a virtual operation in its class's table of operations (the
// member pointer of a virtual operation holds one more than the slot's
// byte offset) and what an object's table holds there.
template <class C, class F>
size_t VirtualSlot(F C::*op) {
  struct {
    uintptr_t ptr;
    ptrdiff_t adjust;
  } raw{};
  static_assert(sizeof op == sizeof raw);
  std::memcpy(&raw, &op, sizeof raw);
  EXPECT_EQ(raw.ptr & 1u, 1u) << "not a virtual operation";
  return (raw.ptr - 1) / sizeof(void *);
}
template <class C>
const void *VirtualEntry(const C *object, size_t slot) {
  const void *const *table = nullptr;
  std::memcpy(&table, static_cast<const void *>(object), sizeof table);
  return table[slot];
}
// An operation of a link class whose library answer is a stand-in: true
// while the installed object answers with the library's own.
#define OPERATION(Class, op, now, before)                                                                    \
  Link {                                                                                                     \
    #Class "::" #op, VirtualEntry(now, VirtualSlot(&Class::op)) == VirtualEntry(before, VirtualSlot(&Class::op)) \
  }

// The operations of the link classes whose library answers are stand-ins
// (those that answer for themselves are the library's own work).
void AddLinkOperations(std::vector<Link> &links, const Before &b) {
  {
    const BallAnimLink *now = &BallLink(), *before = b.ballAnim;
    links.insert(links.end(), {
        OPERATION(BallAnimLink, HoleMapTracksBall, now, before),
        OPERATION(BallAnimLink, TrackBallOnHoleMap, now, before),
        OPERATION(BallAnimLink, ShowBackspinMarker, now, before),
        OPERATION(BallAnimLink, WaterSpot, now, before),
        OPERATION(BallAnimLink, InsetShown, now, before),
        OPERATION(BallAnimLink, BallShown, now, before),
        OPERATION(BallAnimLink, ReactionAllowed, now, before),
        OPERATION(BallAnimLink, UpdatePositionalSounds, now, before),
        OPERATION(BallAnimLink, TrailAllowed, now, before),
        OPERATION(BallAnimLink, ShotCounted, now, before),
        OPERATION(BallAnimLink, DeepVoice, now, before),
        OPERATION(BallAnimLink, SwapToShotView, now, before),
        OPERATION(BallAnimLink, NoDivotInShotView, now, before),
    });
  }
  {
    const FlagAnimLink *now = &FlagLink(), *before = b.flagAnim;
    links.insert(links.end(), {
        OPERATION(FlagAnimLink, WindDirection, now, before),
        OPERATION(FlagAnimLink, AimMarker, now, before),
        OPERATION(FlagAnimLink, RedrawAimMarker, now, before),
        OPERATION(FlagAnimLink, CalibrationActive, now, before),
        OPERATION(FlagAnimLink, RedrawFinishedShotGolfer, now, before),
    });
  }
  {
    const AnimFrameLink *now = &FrameLink(), *before = b.animFrame;
    links.insert(links.end(), {
        OPERATION(AnimFrameLink, AttractDemoRunning, now, before),
        OPERATION(AnimFrameLink, AttractCaption, now, before),
    });
  }
  {
    const GameViewLink *now = &ViewPanels(), *before = b.gameView;
    links.insert(links.end(), {
        OPERATION(GameViewLink, EraseShotClock, now, before),
        OPERATION(GameViewLink, DrawShotClock, now, before),
        OPERATION(GameViewLink, SetShotClockBackWindow, now, before),
        OPERATION(GameViewLink, DrawChatPanel, now, before),
        OPERATION(GameViewLink, DrawHoleMap, now, before),
        OPERATION(GameViewLink, MaskHoleMapPage, now, before),
        OPERATION(GameViewLink, MarkHoleMapValid, now, before),
        OPERATION(GameViewLink, PointHoleMapAtSecondView, now, before),
        OPERATION(GameViewLink, RetargetShotAnim, now, before),
        OPERATION(GameViewLink, FreezeShotAnim, now, before),
        OPERATION(GameViewLink, UnfreezeShotAnim, now, before),
        OPERATION(GameViewLink, StartGrassOverlay, now, before),
        OPERATION(GameViewLink, SetGrassOverlayWriteBack, now, before),
        OPERATION(GameViewLink, SwapRendererSavedRects, now, before),
        OPERATION(GameViewLink, RenderView, now, before),
        OPERATION(GameViewLink, RotateRendererViewValues, now, before),
        OPERATION(GameViewLink, FlushPointerInput, now, before),
        OPERATION(GameViewLink, RenderGameView, now, before),
        OPERATION(GameViewLink, PictureInPictureOn, now, before),
        OPERATION(GameViewLink, PreRendering, now, before),
        OPERATION(GameViewLink, TurnsPuttingView, now, before),
        OPERATION(GameViewLink, WantsStepBack, now, before),
        OPERATION(GameViewLink, IsGolfer15Variant9, now, before),
        OPERATION(GameViewLink, SpecialCameraOffset, now, before),
    });
  }
  {
    const BallGameLink *now = &GameLink(), *before = b.ballGame;
    links.insert(links.end(), {
        OPERATION(BallGameLink, CurrentGolfer, now, before),
        OPERATION(BallGameLink, SetClubByShotType, now, before),
        OPERATION(BallGameLink, IsBallOnGreenOrFringe, now, before),
        OPERATION(BallGameLink, CurrentBallAltModel, now, before),
        OPERATION(BallGameLink, WindSetting, now, before),
        OPERATION(BallGameLink, WindGusty, now, before),
        OPERATION(BallGameLink, PinIndex, now, before),
        OPERATION(BallGameLink, ObjectHitsOff, now, before),
    });
  }
  {
    const ShotViewLink *now = &ViewLink(), *before = b.shotView;
    links.insert(links.end(), {
        OPERATION(ShotViewLink, GetViewHeading, now, before),
        OPERATION(ShotViewLink, GetViewTransform, now, before),
        OPERATION(ShotViewLink, NearDistance, now, before),
    });
  }
  {
    const CourseLoadLink *now = &CourseLink(), *before = b.courseLoad;
    links.insert(links.end(), {
        OPERATION(CourseLoadLink, GetGameSeed, now, before),
        OPERATION(CourseLoadLink, IsDrivingRange, now, before),
        OPERATION(CourseLoadLink, IsRangeGame0, now, before),
        OPERATION(CourseLoadLink, IsRangeGame1, now, before),
        OPERATION(CourseLoadLink, IsRangeGame2, now, before),
        OPERATION(CourseLoadLink, GetGameMode, now, before),
        OPERATION(CourseLoadLink, GetPinIndex, now, before),
        OPERATION(CourseLoadLink, SetPinIndex, now, before),
        OPERATION(CourseLoadLink, AllowsCancel, now, before),
        OPERATION(CourseLoadLink, OnDiscPromptCancelled, now, before),
        OPERATION(CourseLoadLink, AttractDemoRunning, now, before),
        OPERATION(CourseLoadLink, IsNetworkGame, now, before),
        OPERATION(CourseLoadLink, ObjectDetail, now, before),
        OPERATION(CourseLoadLink, TextureDetail, now, before),
        OPERATION(CourseLoadLink, CreateObjectTexturePacker, now, before),
        OPERATION(CourseLoadLink, BuildHolePaletteTables, now, before),
        OPERATION(CourseLoadLink, PrepareHoleColourTables, now, before),
        OPERATION(CourseLoadLink, PrepareSkyTextures, now, before),
        OPERATION(CourseLoadLink, PrepareHorizonStrip, now, before),
        OPERATION(CourseLoadLink, PrepareSceneryImages, now, before),
        OPERATION(CourseLoadLink, UnlockHoleRenderData, now, before),
        OPERATION(CourseLoadLink, FreeSceneBuffers, now, before),
        OPERATION(CourseLoadLink, ReleaseHoleTextures, now, before),
        OPERATION(CourseLoadLink, BuildLevelTerrainTextures, now, before),
        OPERATION(CourseLoadLink, FreeLevelTerrainTextures, now, before),
        OPERATION(CourseLoadLink, FreeSceneCourseData, now, before),
        OPERATION(CourseLoadLink, ForgetHoleMapImage, now, before),
    });
  }
}

// Every link between the libraries: a table installed as a whole, each
// entry of a table of function pointers, and each stand-in operation of a
// link class: true while it holds its stand-in.
std::vector<Link> Links(const Before &b) {
  std::vector<Link> links = {
      // The system layer.
      {"JW_SetErrorHooks", JW_ErrorHooksAreStandIns()},
      {"RegistryKey::SetProductKeySource", RegistryKey::ProductKeySourceIsStandIn()},
      {"GolfPrefs::SetHardwareRendererQuery", GolfPrefs::HardwareRendererQueryIsStandIn()},
      {"ArchiveSetIdleCursor", ArchiveIdleCursorIsStandIn()},
      // The sound's output and the music's question to the game.
      {"SNDDX_install", SNDDRV_driver() == nullptr},
      {"SetMusicRoundQuery", MusicRoundQueryIsStandIn()},
      // The graphics layer.
      // The course.
      {"SetBallGameLink", &GameLink() == b.ballGame},
      {"SetShotViewLink", &ViewLink() == b.shotView},
      {"SetCourseLoadLink", &CourseLink() == b.courseLoad},
      // The course loader's link is the scene's, with the game's answers
      // laid over it.
      {"SceneCourseLink under SetCourseLoadLink", dynamic_cast<SceneCourseLink *>(&CourseLink()) == nullptr},
      {"SetOverlayServices", &CurrentOverlayServices() == b.overlays},
      {"SetHoleObjectQuery", HoleObjectQueryIsStandIn()},
      {"gSetAmbientMixHook", gSetAmbientMixHook == b.setAmbientMixHook},
      // The sound sets.
      {"gSoundBallLandedQuery", !gSoundBallLandedQuery},
      // The game.
      {"gGolfFlowService", gGolfFlowService == b.golfFlow},
      {"gPlaceMainViewAtTee", gPlaceMainViewAtTee == b.placeMainViewAtTee},
      {"gReplayClearPlaying", gReplayClearPlaying == b.replayClearPlaying},
      {"gAimTargetBeginShot", gAimTargetBeginShot == b.aimTargetBeginShot},
      {"gComputeDefaultAim", gComputeDefaultAim == b.computeDefaultAim},
      {"gGameTextLookup", gGameTextLookup == b.gameTextLookup},
      {"gFogSettingGet", gFogSettingGet == b.fogSettingGet},
      {"gFogSettingSet", gFogSettingSet == b.fogSettingSet},
      {"gBestShotLabel", gBestShotLabel == b.bestShotLabel},
      {"gNetMessageHook", gNetMessageHook == b.netMessageHook},
      {"gSwingMeterClubChanged", gSwingMeterClubChanged == b.swingMeterClubChanged},
      {"gTourTrakClientMaker", gTourTrakClientMaker == b.tourTrakClientMaker},
      {"gShowMatchBoard", gShowMatchBoard == b.showMatchBoard},
      {"gRunLeaderboard", gRunLeaderboard == b.runLeaderboard},
      // The scene.
      {"SetBallAnimLink", &BallLink() == b.ballAnim},
      {"SetFlagAnimLink", &FlagLink() == b.flagAnim},
      {"SetAnimFrameLink", &FrameLink() == b.animFrame},
      {"InstallShotCameraClasses", BallCameraMaker() == b.ballCamera},
      {"gNewGolferAnim", gNewGolferAnim == b.newGolferAnim},
      {"gViewWorldToScreen", gViewWorldToScreen == b.viewWorldToScreen},
      {"gCameraMarkerSource", gCameraMarkerSource == b.cameraMarkerSource},
      // The interface.
      {"SetBusyPumpHooks", BusyPumpHooksAreStandIns()},
      {"SetModalIdleStep", ModalIdleStepIsStandIn()},
      {"SetScreenManagerLinks", ScreenManagerLinksAreStandIns()},
      {"SetDialogGameLinks", DialogGameLinksAreStandIns()},
      {"SetMainMenuOpener", MainMenuOpenerIsStandIn()},
      {"SetPreferencesOpener", PreferencesOpenerIsStandIn()},
      // The in-game interface.
      {"SetGameViewLink", &ViewPanels() == b.gameView},
      {"SetGameScreenParts", &GameParts() == b.gameScreenParts},
      // The front end.
  };
  AddTable(links, "gMovieDisplayHooks", gMovieDisplayHooks);
  AddTable(links, "gShotServices", gShotServices);
  AddTable(links, "gSwingAnimServices", gSwingAnimServices);
  AddTable(links, "gModeServices", gModeServices);
  AddTable(links, "gGameModeServices", gGameModeServices);
  AddTable(links, "gCheckpointServices", gCheckpointServices);
  AddTable(links, "gInternetServices", gInternetServices);
  AddTable(links, "SetNetConnectServices", NetConnect());
  AddTable(links, "gProAmServices", gProAmServices);
  AddTable(links, "gTournamentServices", gTournamentServices);
  AddTable(links, "gSeasonServices", gSeasonServices);
  AddTable(links, "gPlanStatusServices", gPlanStatusServices);
  AddTable(links, "gShotFactServices", gShotFactServices);
  AddTable(links, "gShotReplayHooks", gShotReplayHooks);
  AddTable(links, "gStatsLineClient", gStatsLineClient);
  AddTable(links, "gCupBoards", gCupBoards);
  AddTable(links, "gShotClockServices", gShotClockServices);
  AddTable(links, "gChatServices", gChatServices);
  AddTable(links, "gCameraMoverLinks", gCameraMoverLinks);
  AddTable(links, "gSkyOperations", gSkyOperations);
  AddTable(links, "gRenderViewParts", gRenderViewParts);
  AddTable(links, "SetDetailSettings", CurrentDetailSettings());
  AddTable(links, "gAfterShotSeams", gAfterShotSeams);
  AddTable(links, "gReplayBarSeams", gReplayBarSeams);
  AddTable(links, "gShotBannerSeams", gShotBannerSeams);
  AddTable(links, "gSettingsMenuSeams", gSettingsMenuSeams);
  AddTable(links, "gSwingMeterSeams", gSwingMeterSeams);
  AddTable(links, "gAimTargetServices", gAimTargetServices);
  AddTable(links, "gGreenReaderServices", gGreenReaderServices);
  AddTable(links, "SetFrontEndServices", FrontEnd());
  AddTable(links, "SetPreGameServices", PreGame());
  // The data folders' services are function objects: empty is the stand-in.
  const DataFolderServices &folders = GetDataFolderServices();
  links.insert(links.end(), {
      {"DataFolderServices.golferFiles", !folders.golferFiles, true},
      {"DataFolderServices.golferFolderPath", !folders.golferFolderPath, true},
      {"DataFolderServices.activePlayer", !folders.activePlayer, true},
      {"DataFolderServices.gameInPlay", !folders.gameInPlay, true},
      {"DataFolderServices.replaceUnavailableGolfers", !folders.replaceUnavailableGolfers, true},
      {"DataFolderServices.currentCourseFolder", !folders.currentCourseFolder, true},
      {"DataFolderServices.loadCurrentCourseNames", !folders.loadCurrentCourseNames, true},
      {"DataFolderServices.currentCourseName", !folders.currentCourseName, true},
      {"DataFolderServices.rebuildCourseCatalogue", !folders.rebuildCourseCatalogue, true},
      {"DataFolderServices.showMessageBox", !folders.showMessageBox, true},
      {"DataFolderServices.waitForDisc", !folders.waitForDisc, true},
      {"DataFolderServices.getInputBlock", !folders.getInputBlock, true},
      {"DataFolderServices.setInputBlock", !folders.setInputBlock, true},
      {"DataFolderServices.hideOverlayScreen", !folders.hideOverlayScreen, true},
      {"DataFolderServices.redisplayOverlayScreen", !folders.redisplayOverlayScreen, true},
      {"DataFolderServices.busyCursor", !folders.busyCursor, true},
      {"DataFolderServices.animateBusyCursor", !folders.animateBusyCursor, true},
      {"DataFolderServices.setCursorAnimation", !folders.setCursorAnimation, true},
      {"DataFolderServices.musicSourceHasDisc", !folders.musicSourceHasDisc, true},
      {"DataFolderServices.allowSoundLoads", !folders.allowSoundLoads, true},
      {"DataFolderServices.quitRequested", !folders.quitRequested, true},
  });
  AddTable(links, "SetGameScreenParts", GameParts());
  AddTable(links, "SetOverlayServices", CurrentOverlayServices());
  AddTable(links, "gSoundGameLink", gSoundGameLink);
  AddTable(links, "gShotSetupSeams", gShotSetupSeams);
  AddTable(links, "gAnnouncerLinks", gAnnouncerLinks);
  AddTable(links, "gHwActorHooks", gHwActorHooks);
  AddTable(links, "gAccountServices", gAccountServices);
  AddLinkOperations(links, b);
  return links;
}

// A program folder of its own, the sample data and the renderer modules
// linked in, so the settings the start writes stay out of the shared one;
// and a settings folder of its own, so no earlier start is seen.
struct ProgramFolder {
  explicit ProgramFolder(const std::string &from) {
    root = fs::temp_directory_path() / ("qrl_links_" + std::to_string(PLAT_GetProcessId()));
    fs::remove_all(root);
    fs::create_directories(root / "program");
    fs::create_directories(root / "settings");
    for (const auto &e : fs::directory_iterator(from)) {
      const fs::path target = root / "program" / e.path().filename();
      if (e.is_directory())
        fs::create_directory_symlink(e.path(), target);
      else if (e.path().extension() == ".so")
        fs::create_symlink(e.path(), target);
    }
  }
  ~ProgramFolder() { fs::remove_all(root); }
  fs::path root;
};

TEST(ProgramLinks, TheStartInstallsEveryLinkButThoseWaitingForUnbuiltParts) {
  const Before before;
  // Every query answers "stand-in" before the start: an answer after it
  // means something.
  for (const Link &link : Links(before))
    if (!link.entry) {
      EXPECT_TRUE(link.standIn) << link.name << " before the start";
    }
  const std::map<std::string, std::string> waitingList = Waiting();
  for (const auto &[name, why] : waitingList) {
    bool known = false;
    for (const Link &link : Links(before)) known = known || name == link.name;
    EXPECT_TRUE(known) << name << " is waiting (" << why << ") but never asked";
  }

  // Kept until the process ends: the program saves its preferences there
  // once more on its way out.
  static const ProgramFolder folder(PLAT_ProgramFolder());
  setenv("QRL_PROGRAM_DIR", (folder.root / "program").c_str(), 1);
  setenv("QRL_CONFIG_DIR", (folder.root / "settings").c_str(), 1);
  // The processor clock is given, not measured: a measurement costs a second.
  setenv("QRL_CPU_HZ", "447000000", 1);
  setenv("QRL_QUIT_AFTER_FRAMES", "20", 1);
  ASSERT_EQ(WinMain(nullptr, nullptr, "/NOINTRO", 1), 0);

  // The program puts no link back as it ends: what it holds now it held in
  // its main loop.
  for (const Link &link : Links(before)) {
    const auto listed = waitingList.find(link.name);
    if (link.standIn && listed != waitingList.end())
      std::printf("left with the library's answer: %s (%s)\n", link.name.c_str(), listed->second.c_str());
    else if (link.standIn)
      ADD_FAILURE() << link.name << " still holds its stand-in after the start";
    else if (listed != waitingList.end())
      ADD_FAILURE() << link.name << " is installed now: take it off the waiting list";
  }

  // What the program answers where the libraries have no answer of their
  // own, on the libraries' own paths.
  //
  // A hole object with either image stamps a footprint of its larger
  // radius (diameter 2r + 2: cells up to r + 1 from it); one with neither
  // is left as read.
  struct Grid {
    HoleHeader header{};
    TerrainCell cells[11 * 11]{};
    Grid() { header.width = header.depth = 11; }
    uint8_t At(int col, int row) const { return cells[row * 11 + col].object; }
  };
  const HoleObject saved[3] = {gHoleObjects[40], gHoleObjects[41], gHoleObjects[42]};
  gHoleObjects[40].main.valid = 1;
  gHoleObjects[40].radiusLeft = 1, gHoleObjects[40].radiusRight = 2;
  gHoleObjects[41].second.valid = 1;
  gHoleObjects[41].radiusLeft = 2, gHoleObjects[41].radiusRight = 0;
  gHoleObjects[42].radiusLeft = gHoleObjects[42].radiusRight = 2;
  const struct {
    uint8_t id;
    uint8_t left3, left4;  // 3 and 4 cells left of the object
  } objects[] = {{40, 132, 0}, {41, 132, 0}, {42, 0, 0}};
  for (const auto &o : objects) {
    Grid g;
    g.cells[5 * 11 + 5].object = o.id;
    RegisterCellObject(&g.header, g.cells, 5 * 11 + 5, o.id, false, 0, false);
    EXPECT_EQ(g.At(5, 5), o.id) << int(o.id);
    EXPECT_EQ(g.At(2, 5), o.left3) << int(o.id);
    EXPECT_EQ(g.At(1, 5), o.left4) << int(o.id);
  }
  for (int i = 0; i < 3; ++i) gHoleObjects[40 + i] = saved[i];

  // The cameras' picture-in-picture flag is up while the window's mover is
  // the running one.
  ShotCameraMover *const running = gActiveCameraMover;
  const struct {
    ShotCameraMover *mover;
    bool on;
  } movers[] = {{nullptr, false}, {&gFullScreenCameraMover, false}, {&gPipCameraMover, true}};
  for (const auto &m : movers) {
    gActiveCameraMover = m.mover;
    EXPECT_EQ(ViewPanels().PictureInPictureOn(), m.on) << (m.mover ? int(m.mover->isPip) : -1);
  }
  gActiveCameraMover = running;

  // The pro-am's pick-up is told in the centred message that closes by
  // itself, not in a banner.
  EXPECT_EQ(gProAmServices.showPickUpMessage, &ShowPickUpMessageNow);

  // Galleries step aside inside the shot camera's circle of full detail,
  // its rim included; without a circle nothing does.
  ASSERT_NE(gInSceneDetailCircle, nullptr);
  SceneDetailCircle &circle = ActiveDetailCircle();
  const SceneDetailCircle keep = circle;
  circle = {100, -40, 25};
  EXPECT_TRUE(gInSceneDetailCircle(100, -40));
  EXPECT_TRUE(gInSceneDetailCircle(105, -40));
  EXPECT_TRUE(gInSceneDetailCircle(97, -44));
  EXPECT_FALSE(gInSceneDetailCircle(106, -40));
  EXPECT_FALSE(gInSceneDetailCircle(104, -44));
  circle.radiusSquared = 0;
  EXPECT_FALSE(gInSceneDetailCircle(100, -40));
  circle = keep;
}

std::map<std::string, std::string> Waiting() {
  const char *commManager = "installed at run time: the comm manager fills it as it starts and takes it back as it ends";
  const char *nullAnswer = "null is the library's own answer, as its table says";
  const char *noStarCharge = "the game has no rule for how the star golfer's charge is won or spent: at 0 its art and banner never show";
  return {
      // The shot.
      {Entry("gShotServices", &ShotServices::canTimeAimPass),
       "whether the shot cameras can time the ball's pass by the aim point (3-D scene): the game has no rule for how they "
       "find it; with the inset Off no camera films the shot"},
      {Entry("gShotServices", &ShotServices::pageInHoleData),
       "the hole's data is resident: there is nothing to page in"},
      {Entry("gShotServices", &ShotServices::sendGameData), nullAnswer},
      // The modes.
      {Entry("gGameModeServices", &GameModeServices::isHost), commManager},
      // The checkpoint.
      {Entry("gCheckpointServices", &CheckpointServices::ask),
       "null is the library's own answer: the checkpoint asks through the modes' message box"},
      {Entry("gCheckpointServices", &CheckpointServices::setLocalPlayerName), commManager},
      {Entry("gCheckpointServices", &CheckpointServices::setAcceptingPlayers), commManager},
      {Entry("gCheckpointServices", &CheckpointServices::refreshAddresses), commManager},
      {Entry("gCheckpointServices", &CheckpointServices::setNetAppState), commManager},
      {Entry("gCheckpointServices", &CheckpointServices::openListener), commManager},
      {Entry("gCheckpointServices", &CheckpointServices::firstPlayerNetId), commManager},
      {Entry("gCheckpointServices", &CheckpointServices::getLocalAddress), commManager},
      {Entry("gCheckpointServices", &CheckpointServices::setLocalAddress), commManager},
      {Entry("gCheckpointServices", &CheckpointServices::isHosting), commManager},
      {Entry("gCheckpointServices", &CheckpointServices::newMatchGame),
       "null is the library's own answer: the checkpoint makes the Internet match's game itself"},
      // The interface.
      {Entry("gPlanStatusServices", &PlanStatusServices::waitForClick), nullAnswer},
      {Entry("gChatServices", &ChatServices::ctrlHeld), nullAnswer},
      {Entry("gAfterShotSeams", &AfterShotSeams::holeReteeFlag), nullAnswer},
      {Entry("gAfterShotSeams", &AfterShotSeams::gimmesAllowed), nullAnswer},
      {Entry("gAfterShotSeams", &AfterShotSeams::starCharge), noStarCharge},
      {Entry("gAfterShotSeams", &AfterShotSeams::setStarCharge), noStarCharge},
      {Entry("gReplayBarSeams", &ReplayBarSeams::cameraAllowed), nullAnswer},
      {Entry("gReplayBarSeams", &ReplayBarSeams::saveShot), nullAnswer},
      {Entry("gReplayBarSeams", &ReplayBarSeams::freeSpace), nullAnswer},
      {Entry("gReplayBarSeams", &ReplayBarSeams::sendToGroup), nullAnswer},
      {Entry("gShotBannerSeams", &ShotBannerSeams::starCharged), noStarCharge},
      {Entry("gShotBannerSeams", &ShotBannerSeams::startReplayCamera), nullAnswer},
      {Entry("gShotSetupSeams", &ShotSetupSeams::tipHint),
       "null is right: the tip animation the spin buttons' hints go to is never switched on, so nothing shows them"},
      // The data folders.
      {"DataFolderServices.hideOverlayScreen",
       "null is right: no overlay screen is ever set, so a disc prompt has none to hide"},
      {"DataFolderServices.redisplayOverlayScreen",
       "null is right: no overlay screen is ever set, so a disc prompt has none to show again"},
      {"DataFolderServices.quitRequested", nullAnswer},
      // The link classes.
      {"GameViewLink::RotateRendererViewValues",
       "the game has no rule for when the shot view pre-renders into the spare page, so its view values never rotate"},
      {"GameViewLink::PreRendering", "the game has no rule for when the shot view pre-renders into the spare page: it never does"},
      {"GameViewLink::TurnsPuttingView",
       "the game has no rule for which golfers carry the flag that turns the putting view: none does"},
      {"GameViewLink::WantsStepBack", "the game has no rule for which modes step the ball's camera back before a shot: none do"},
      {"GameViewLink::SpecialCameraOffset",
       "the game has no rule for the stored sideways offset of the star golfer's special view: it is 0"},
  };
}

}  // namespace
