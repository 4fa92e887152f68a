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
#include "hud/dialogs/standings_view.h"
#include "hud/game_view.h"
#include "hud/green/green_reader.h"
#include "hud/settings_menu.h"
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
#include "scene/hardware/hw_objects.h"
#include "scene/hardware/hw_scene.h"
#include "scene/render_view.h"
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

// The links that keep their stand-ins until the part they serve is built;
// the change that builds a part installs its links and takes them off here.
const std::set<std::string> kWaiting = {
    // The network game layer: the host flag.
    "gGameModeServices",
    // The camera movers' markers.
    "gCameraMarkerSource",
};

// Tables of plain function pointers, compared whole.
template <class T>
bool Same(const T &a, const T &b) {
  static_assert(std::has_unique_object_representations_v<T>);
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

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
};

// The game-mode table but for the network game's name, which the sessions
// fill apart from the rest.
GameModeServices WithoutNetGameName(GameModeServices services, const GameModeServices &before) {
  services.netGameName = before.netGameName;
  services.netGameOptions = before.netGameOptions;
  return services;
}

struct Link {
  const char *name;
  bool standIn;
};

// Every link table between the libraries, by the name it is installed
// through: true while it holds its stand-in. A table several installers
// fill is asked once for each.
std::vector<Link> Links(const Before &b) {
  const DataFolderServices &folders = GetDataFolderServices();
  return {
      // The system layer.
      {"JW_SetErrorHooks", JW_ErrorHooksAreStandIns()},
      {"RegistryKey::SetProductKeySource", RegistryKey::ProductKeySourceIsStandIn()},
      {"GolfPrefs::SetHardwareRendererQuery", GolfPrefs::HardwareRendererQueryIsStandIn()},
      {"ArchiveSetIdleCursor", ArchiveIdleCursorIsStandIn()},
      {"DataFolderServices.busyCursor", !folders.busyCursor},
      {"DataFolderServices.gameInPlay", !folders.gameInPlay},
      {"DataFolderServices.golferFiles", !folders.golferFiles},
      {"DataFolderServices.activePlayer", !folders.activePlayer},
      {"DataFolderServices.musicSourceHasDisc", !folders.musicSourceHasDisc},
      // The sound's output and the music's question to the game.
      {"SNDDX_install", SNDDRV_driver() == nullptr},
      {"SetMusicRoundQuery", MusicRoundQueryIsStandIn()},
      {"DataFolderServices.allowSoundLoads", !folders.allowSoundLoads},
      // The graphics layer.
      {"gMovieDisplayHooks", Same(gMovieDisplayHooks, b.movieDisplay)},
      // The course.
      {"SetBallGameLink", &GameLink() == b.ballGame},
      {"SetShotViewLink", &ViewLink() == b.shotView},
      {"SetCourseLoadLink", &CourseLink() == b.courseLoad},
      {"SetOverlayServices", &CurrentOverlayServices() == b.overlays},
      {"SetHoleObjectQuery", HoleObjectQueryIsStandIn()},
      {"gSetAmbientMixHook", gSetAmbientMixHook == b.setAmbientMixHook},
      // The sound sets.
      {"gSoundGameLink", !gSoundGameLink.gameInPlay || !gSoundGameLink.windSetting || !gSoundGameLink.shotFacts},
      {"gSoundBallLandedQuery", !gSoundBallLandedQuery},
      // The game.
      {"gGolfFlowService", gGolfFlowService == b.golfFlow},
      {"gShotServices", Same(gShotServices, b.shot)},
      {"gSwingAnimServices", Same(gSwingAnimServices, b.swingAnim)},
      {"gModeServices", Same(gModeServices, b.mode)},
      {"gGameModeServices", Same(WithoutNetGameName(gGameModeServices, b.gameMode), b.gameMode)},
      {"gGameModeServices.netGameName", gGameModeServices.netGameName == b.gameMode.netGameName},
      {"gGameModeServices.netGameOptions", gGameModeServices.netGameOptions == b.gameMode.netGameOptions},
      {"gCheckpointServices", Same(gCheckpointServices, b.checkpoint)},
      {"gInternetServices", Same(gInternetServices, b.internet)},
      {"gInternetServices.openWaitScreen", gInternetServices.openWaitScreen == b.internet.openWaitScreen},
      {"gInternetServices.closeWaitScreen", gInternetServices.closeWaitScreen == b.internet.closeWaitScreen},
      {"SetNetConnectServices", Same(NetConnect(), b.netConnect)},
      {"gProAmServices", Same(gProAmServices, b.proAm)},
      {"gTournamentServices", Same(gTournamentServices, b.tournament)},
      {"gSeasonServices", Same(gSeasonServices, b.season)},
      {"gPlanStatusServices", Same(gPlanStatusServices, b.planStatus)},
      {"gShotFactServices", Same(gShotFactServices, b.shotFacts)},
      {"gShotReplayHooks", Same(gShotReplayHooks, b.shotReplay)},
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
      {"gStatsLineClient", Same(gStatsLineClient, b.statsLine)},
      {"gCheckpointServices.getClientCard", gCheckpointServices.getClientCard == b.checkpoint.getClientCard},
      {"gCheckpointServices.setClientCard", gCheckpointServices.setClientCard == b.checkpoint.setClientCard},
      {"gShowMatchBoard", gShowMatchBoard == b.showMatchBoard},
      {"gCupBoards", Same(gCupBoards, b.cupBoards)},
      {"gShotClockServices", Same(gShotClockServices, b.shotClock)},
      {"gChatServices", Same(gChatServices, b.chat)},
      {"gRunLeaderboard", gRunLeaderboard == b.runLeaderboard},
      // The scene.
      {"SetBallAnimLink", &BallLink() == b.ballAnim},
      {"SetFlagAnimLink", &FlagLink() == b.flagAnim},
      {"SetAnimFrameLink", &FrameLink() == b.animFrame},
      {"InstallShotCameraClasses", BallCameraMaker() == b.ballCamera},
      {"gNewGolferAnim", gNewGolferAnim == b.newGolferAnim},
      {"gViewWorldToScreen", gViewWorldToScreen == b.viewWorldToScreen},
      {"gCameraMoverLinks", Same(gCameraMoverLinks, b.cameraMover)},
      {"gSkyOperations", Same(gSkyOperations, b.sky)},
      {"gRenderViewParts", Same(gRenderViewParts, b.renderView)},
      {"gCameraMarkerSource", gCameraMarkerSource == b.cameraMarkerSource},
      // The interface.
      {"SetBusyPumpHooks", BusyPumpHooksAreStandIns()},
      {"SetModalIdleStep", ModalIdleStepIsStandIn()},
      {"SetScreenManagerLinks", ScreenManagerLinksAreStandIns()},
      {"SetDialogGameLinks", DialogGameLinksAreStandIns()},
      {"SetMainMenuOpener", MainMenuOpenerIsStandIn()},
      {"SetPreferencesOpener", PreferencesOpenerIsStandIn()},
      {"SetDetailSettings", Same(CurrentDetailSettings(), b.detail)},
      // The in-game interface.
      {"SetGameViewLink", &ViewPanels() == b.gameView},
      {"SetGameScreenParts", &GameParts() == b.gameScreenParts},
      {"gAfterShotSeams", Same(gAfterShotSeams, b.afterShot)},
      {"gReplayBarSeams", Same(gReplayBarSeams, b.replayBar)},
      {"gShotBannerSeams", Same(gShotBannerSeams, b.shotBanners)},
      {"gSettingsMenuSeams", Same(gSettingsMenuSeams, b.settingsMenu)},
      {"gSwingMeterSeams", Same(gSwingMeterSeams, b.swingMeter)},
      {"gAimTargetServices", Same(gAimTargetServices, b.aimTarget)},
      {"gGreenReaderServices", Same(gGreenReaderServices, b.greenReader)},
      // The front end.
      {"SetFrontEndServices", Same(FrontEnd(), b.frontEnd)},
      {"SetPreGameServices", Same(PreGame(), b.preGame)},
  };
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
  for (const Link &link : Links(before)) EXPECT_TRUE(link.standIn) << link.name << " before the start";
  for (const std::string &name : kWaiting) {
    bool known = false;
    for (const Link &link : Links(before)) known = known || name == link.name;
    EXPECT_TRUE(known) << name << " is waiting but never asked";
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
  std::vector<std::string> waiting;
  for (const Link &link : Links(before)) {
    const bool listed = kWaiting.count(link.name) != 0;
    if (link.standIn && listed)
      waiting.push_back(link.name);
    else if (link.standIn)
      ADD_FAILURE() << link.name << " still holds its stand-in after the start";
    else if (listed)
      ADD_FAILURE() << link.name << " is installed now: take it off the waiting list";
  }
  for (const std::string &name : waiting) std::printf("waiting for a part not built yet: %s\n", name.c_str());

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

}  // namespace
