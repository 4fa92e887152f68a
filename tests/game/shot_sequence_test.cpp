// A player's turn and shot on a loaded sample hole, in the headless harness:
// the swing's values go through the shot computation and PlayShot records
// the flight in 25-ms steps, chooses the swings, calls the shot's hooks in
// their order and hands over to the after-shot handling once; the remote-shot
// record, the inset and camera choices, and the opponent's timed shot.
#include "game/flow/shot_sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/winmain.h"
#include "course/course_catalogue.h"
#include "course/course_load.h"
#include "course/holes/hole_files.h"
#include "course/physics/ball_links.h"
#include "course/terrain.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/flow/swing_anims.h"
#include "game/records/golfer_roster.h"
#include "hud/shot/replay_buffer.h"
#include "hud/shot/shot_meter.h"
#include "platform/files_fs.h"
#include "scene/anims/ball_anim.h"
#include "support/golf_harness.h"
#include "support/swing_hooks.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "sys/golf_prefs.h"
#include "sys/util/rand.h"
#include "sys/util/util.h"

namespace {

std::vector<std::string> gSeams;
int gFramesLeft = 0;
std::vector<uint8_t> gSent;
bool gEndDemo = false;

void Note(const char *name) { gSeams.emplace_back(name); }

// The program's hooks, each hook that stands for a part still to come
// recording its name; the replay ones record and do the real work.
void InstallRecordingHooks() {
  gShotServices = ShotServices();
  gSwingAnimServices = SwingAnimServices();
  InstallShotServices();
  ShotServices &s = gShotServices;
  s.restoreSavedPage = [] { Note("restoreSavedPage"); };
  s.restoreHud = [](int) { Note("restoreHud"); };
  s.closeChatInput = [] { Note("closeChatInput"); };
  s.hideHoleInfo = [] { Note("hideHoleInfo"); };
  s.leaveScreen = [] { Note("leaveScreen"); };
  s.beginReplay = [] {
    Note("beginReplay");
    ReplayStopRecording(false);
    return ReplayBeginRecording(0);
  };
  s.recordBallFlight = [](BallState &b, float dt) {
    Note("recordBallFlight");
    return ReplayRecordBallFlight(b, dt);
  };
  s.addReplayRecord = [](uint32_t t, const Vec3 &p, const uint8_t *st, const Vec3 *spin) {
    Note("addReplayRecord");
    ReplayAddRecord(t, p, st, spin);
  };
  s.endReplay = [](uint32_t t) {
    Note("endReplay");
    ReplayEndRecording(t);
  };
  s.sendGameData = [](const uint8_t *data, size_t size) {
    Note("sendGameData");
    gSent.assign(data, data + size);
  };
  s.writeCheckpoint = [] { Note("writeCheckpoint"); };
  s.announceShotResult = [](int, int, int) { Note("announceShotResult"); };
  s.announceFlightEnd = [](const BallState &) { Note("announceFlightEnd"); };
  s.freeGolferImages = [](GolfPlayer *) { Note("freeGolferImages"); };
  s.setUpShotInset = [](int) { Note("setUpShotInset"); };
  s.setCameraTiming = [](uint32_t, uint8_t) { Note("setCameraTiming"); };
  s.startShotCamera = [](int) {
    Note("startShotCamera");
    return 0;
  };
  s.resumeAnimations = [] { Note("resumeAnimations"); };
  s.runAnimationFrame = [] {
    if (gFramesLeft <= 0) return false;
    --gFramesLeft;
    Note("frame");
    return true;
  };
  s.attractEndRequested = [] { return gEndDemo; };
  s.stopCommentary = [] { Note("stopCommentary"); };
  s.startAutoReplay = [] { Note("startAutoReplay"); };
  s.onShotFinished = [] { Note("onShotFinished"); };
  s.mainViewEye = [](Vec3 &eye, uint32_t &heading) {
    eye = gCurrentPlayer ? gCurrentPlayer->record.position : Vec3{};
    heading = 0;
    return true;
  };
}

class ShotSequenceTest : public ::testing::Test {
  testsupport::SavedSwingHooks savedSwingHooks_;

 protected:
  void SetUp() override {
    PLAT_FilesSetRoots({});
    PLAT_FilesForgetAll();
    SetUpDataFolders();
    JW_GetAppFolderSpec(&gProgramFolderSpec);
    InitBuiltInGolfers();
    InstallPlayerServices();  // the data-folder lookup asks for the players, as in the program
    ASSERT_EQ(BuildCourseCatalogue(), 0);
    InstallGameModeLinks();
    InstallRecordingHooks();
    gSeams.clear();
    gSent.clear();
    gFramesLeft = 4;  // one as the HUD is restored, three of playback
    gEndDemo = false;
    gGolfPrefs = GolfPrefs();
    gPowerMeter = PowerMeter();
    game = harness.NewGameOnSampleHole("HARROW", 1, 2);
    ASSERT_NE(game, nullptr);
    player = game->playerGroup->players[0];
  }
  void TearDown() override {
    gShotServices = ShotServices();
    // The program's hooks brought the scene's swing with them.
    savedSwingHooks_.Restore();
    FreeBallImages();
    SetBallGameLink(nullptr);
    StartTimeout(nullptr, 0);
    ReplayStopRecording(true);
    UnloadCourse();
    FreeHoleData();
    FreeCourseCatalogue();
  }
  // A person's drive at the pin: 90 % power, a little late.
  void SetUpDrive() {
    player->record.club = 0;
    player->record.shotType = kShotFull;
    Vec3 pin;
    game->GetPinPosition(&pin);
    gAimTarget = pin;
    gPowerMeter.SetPower(0.9f, 0);
    gPowerMeter.SnapPowerPosition();
    gPowerMeter.deviation = -300;
    gPowerMeter.ComputeShot(player->record.ballAnim.ball, player->record);
  }
  // Positions of the seams named, in the order they ran.
  static std::vector<std::string> Only(const std::vector<std::string> &names) {
    std::vector<std::string> out;
    for (const std::string &s : gSeams)
      if (std::find(names.begin(), names.end(), s) != names.end()) out.push_back(s);
    return out;
  }

  GolfHarness harness;
  HarnessMode *game = nullptr;
  GolfPlayer *player = nullptr;
};

TEST_F(ShotSequenceTest, APersonsDriveIsRecordedPlayedAndHandedOver) {
  SetUpDrive();
  const BallState launch = player->record.ballAnim.ball;
  const Vec3 dropBefore = player->dropReference;
  const uint8_t ra = gRandomIndex, rb = gRandomIndexB;

  player->PlayShot();

  // The same launch stepped on its own at 0.025 s from the same random state.
  BallState alone = launch;
  alone.CopyContacts(launch);
  const uint8_t afterA = gRandomIndex, afterB = gRandomIndexB;
  gRandomIndex = ra;
  gRandomIndexB = rb;
  alone.BeginFlight();
  for (int steps = 0; alone.IsInFlight() && steps < kReplayCapacity; ++steps) {
    if (alone.rolling) {
      alone.Step(0.0125f);
      if (alone.IsInFlight()) alone.Step(0.0125f);
    } else {
      alone.Step(0.025f);
    }
  }
  gRandomIndex = afterA;
  gRandomIndexB = afterB;
  EXPECT_EQ(gShotRestPoint.x, alone.position.x);
  EXPECT_EQ(gShotRestPoint.y, alone.position.y);
  EXPECT_EQ(gShotRestPoint.z, alone.position.z);
  EXPECT_GT(gShotDistance, 100.0f);

  // 25-ms records, the last one 25 ms after the flight's end.
  const int32_t n = ReplayGetCount();
  ASSERT_GT(n, 10);
  EXPECT_LE(n, kReplayCapacity);
  for (int32_t i = 1; i < n; ++i) ASSERT_EQ(ReplayGetRecord(i).time - ReplayGetRecord(i - 1).time, 25u) << i;
  EXPECT_EQ(ReplayGetDuration(), ReplayGetRecord(n - 1).time);
  EXPECT_EQ(ReplayLastPosition().x, gShotRestPoint.x);

  // The launch kept with its flight's contacts; the drop point moved.
  EXPECT_EQ(gLastShotLaunch.velocity.x, launch.velocity.x);
  EXPECT_EQ(std::memcmp(gLastShotLaunch.contacts, alone.contacts, sizeof alone.contacts), 0);
  EXPECT_FALSE(player->dropReference.x == dropBefore.x && player->dropReference.y == dropBefore.y);
  EXPECT_EQ(player->dropReference.x, alone.lastGoodLanding.x);

  // A driver's swing and its second view.
  EXPECT_EQ(player->record.swingAnim[0], 2u);
  EXPECT_EQ(player->record.swingAnim[1], 3u);

  const std::vector<std::string> order = {
      "restoreSavedPage", "restoreHud", "frame", "hideHoleInfo", "leaveScreen", "beginReplay", "recordBallFlight",
      "writeCheckpoint", "addReplayRecord", "endReplay", "announceShotResult", "announceFlightEnd",
      "freeGolferImages", "setCameraTiming", "resumeAnimations", "frame", "frame", "frame", "stopCommentary",
      "startAutoReplay", "onShotFinished"};
  EXPECT_EQ(Only(order), order);
  EXPECT_EQ(gHudRedrawAllowed, 1u);
  EXPECT_TRUE(gSent.empty()) << "an offline shot is sent nowhere";
}

TEST_F(ShotSequenceTest, ANetworkShotSendsTheClampedRecordAfterTheFlight) {
  game->networkGame = 1;
  game->localPlayer = 0;
  game->courseSelection.currentPlayer = 0;
  player->record.windSetting = 3;
  player->record.fairwaySetting = 3;
  player->record.greenSetting = 3;
  player->record.lieSetting = 2;
  SetUpDrive();
  gPowerMeter.accuracyError = 0.125f;
  player->PlayShot();

  ASSERT_EQ(gSent.size(), kRemoteShotRecordSize);
  RemoteShotRecord got;
  ASSERT_TRUE(got.Read(gSent.data()));
  EXPECT_EQ(got.windSetting, 0);
  EXPECT_EQ(got.fairwaySetting, 1);
  EXPECT_EQ(got.greenSetting, 1);
  EXPECT_EQ(got.lieSetting, 2);
  EXPECT_EQ(gSent[RemoteShotRecord::kLieOffset], 2);
  EXPECT_EQ(player->record.windSetting, 0) << "the clamp is kept";
  EXPECT_EQ(player->record.fairwaySetting, 1);
  EXPECT_EQ(got.club, 0);
  EXPECT_EQ(got.accuracyError, 0.125f);
  EXPECT_EQ(got.ball.position.x, gLastShotLaunch.position.x);
  EXPECT_EQ(std::memcmp(got.ball.contacts, gLastShotLaunch.contacts, sizeof got.ball.contacts), 0);
  EXPECT_NE(got.ball.contacts[0].objectCell, 0) << "the image carries the flight's contacts";
  const std::vector<std::string> order = {"recordBallFlight", "sendGameData", "writeCheckpoint"};
  EXPECT_EQ(Only(order), order);
}

// The machine that replays a shot takes its launch from the record over a
// ball of its own, whose air and drag values come from its own last launch:
// the copied launch flies where the shooter's flew.
TEST_F(ShotSequenceTest, ALaunchCopiedOverAnotherBallFliesTheSameFlight) {
  SetUpDrive();
  const BallState &launch = player->record.ballAnim.ball;
  BallState other = launch;
  other.dragK *= 1.5f;
  other.dragFactorLow *= 2.0f;
  other.powerRatio = 0.25f;
  other.launchBackSpin = 0.0f;
  CopyLaunchFields(other, launch);
  BallState shooter = launch;
  for (BallState *b : {&shooter, &other}) {
    b->BeginFlight();
    for (int i = 0; i < 4000 && b->IsInFlight(); ++i) b->Step(0.025f);
  }
  EXPECT_FALSE(shooter.IsInFlight());
  EXPECT_GT(std::hypot(shooter.position.x - launch.position.x, shooter.position.y - launch.position.y), 50.0f)
      << "a drive";
  EXPECT_EQ(other.position.x, shooter.position.x);
  EXPECT_EQ(other.position.y, shooter.position.y);
  EXPECT_EQ(other.position.z, shooter.position.z);
}

TEST_F(ShotSequenceTest, AnOpponentShootsFourSecondsAfterItsTurnBegins) {
  auto *opponent = new GamePlayer();
  opponent->CopyFrom(*game->playerGroup->players[1]);
  delete game->playerGroup->players[1];
  game->playerGroup->players[1] = opponent;
  SetCurrentPlayer(opponent);
  opponent->PlaceBallOnTee();
  opponent->BeginTurn();
  harness.clock += 3999;
  CheckTimeout();
  EXPECT_TRUE(Only({"onShotFinished"}).empty());
  harness.clock += 1;
  CheckTimeout();
  EXPECT_EQ(Only({"onShotFinished"}).size(), 1u);
}

TEST_F(ShotSequenceTest, TheAttractDemoEndsInsideThePlaybackWithoutTheAfterShot) {
  harness.attractDemo = true;
  gEndDemo = true;
  SetUpDrive();
  player->PlayShot();
  EXPECT_EQ(Only({"frame"}).size(), 2u) << "the HUD's frame and one of playback";
  EXPECT_TRUE(Only({"onShotFinished", "startAutoReplay"}).empty());
  EXPECT_EQ(harness.Count(FlowCall::kExitGameToMenus), 1);
  EXPECT_EQ(gHudRedrawAllowed, 1u);
}

// A golfer whose swing images are nowhere to be found (a saved game or
// profile naming a golfer this install lacks them for): the player is told
// and the game goes back to the menus; the program goes on.
TEST_F(ShotSequenceTest, AGolferWithoutSwingImagesIsToldAndTheGameGoesToTheMenus) {
  SetUpDrive();
  const JW_FileSpec program = gProgramFolderSpec;
  JW_AppendFolder(&gProgramFolderSpec, "|NOWHERE");
  harness.boxes.clear();
  player->PlayShot();
  gProgramFolderSpec = program;
  EXPECT_EQ(harness.Count(FlowCall::kExitGameToMenus), 1);
  ASSERT_FALSE(harness.boxes.empty()) << "the player was told";
  EXPECT_TRUE(Only({"onShotFinished", "startAutoReplay"}).empty()) << "no after-shot";
  EXPECT_EQ(gHudRedrawAllowed, 1u);
}

TEST(RemoteShotRecordTest, EveryFieldAtItsOffset) {
  RemoteShotRecord r;
  r.eye = {1.5f, -2.0f, 3.25f};
  r.heading = 0x1234;
  r.club = 20;
  r.fairwaySetting = 1;
  r.greenSetting = 2;
  r.windSetting = 0;
  r.lieSetting = 1;
  r.ball.position = {10.0f, 20.0f, 30.0f};
  r.windDirection = 0xBEEF;
  r.shotType = 7;
  r.shotPower = 0.75f;
  r.accuracyError = 0.5f;
  uint8_t b[kRemoteShotRecordSize];
  r.Write(b);
  auto U32 = [&](size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24; };
  auto F32 = [&](size_t at) {
    const uint32_t u = U32(at);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  };
  EXPECT_EQ(U32(0), 0x70Fu);
  EXPECT_EQ(F32(4), 1.5f);
  EXPECT_EQ(F32(8), -2.0f);
  EXPECT_EQ(F32(12), 3.25f);
  EXPECT_EQ(U32(16), 0x1234u);
  EXPECT_EQ(b[20], 20);
  EXPECT_EQ(b[21], 1);
  EXPECT_EQ(b[22], 2);
  EXPECT_EQ(b[23], 0);
  EXPECT_EQ(b[24], 1);
  EXPECT_EQ(b[25] | b[26] | b[27], 0);
  EXPECT_EQ(F32(28 + 76), 10.0f);  // the ball image's position
  EXPECT_EQ(U32(924), 0xBEEFu);
  EXPECT_EQ(U32(928), 7u);
  EXPECT_EQ(F32(932), 0.75f);
  EXPECT_EQ(F32(936), 0.5f);
  RemoteShotRecord back;
  ASSERT_TRUE(back.Read(b));
  EXPECT_EQ(back.ball.position.y, 20.0f);
  // Bytes no shooter writes are refused.
  for (size_t at : {size_t{0}, size_t{20}, size_t{23}, size_t{26}}) {
    uint8_t bad[kRemoteShotRecordSize];
    std::memcpy(bad, b, sizeof bad);
    bad[at] = 0x7F;
    EXPECT_FALSE(back.Read(bad)) << at;
  }
}

TEST(ShotInsetTest, TheInsetDecision) {
  struct Case {
    int32_t fullCam;
    bool fullCam6;
    int32_t follow;
    bool special, fromGreen;
    float landing;
    uint32_t view, followOut;
  };
  const Case cases[] = {
      {1, false, 2, false, false, 120.0f, 1, 1},   // the inset camera preference
      {2, false, 0, false, false, 120.0f, 1, 0},
      {6, true, 1, false, false, 120.0f, 1, 1},    // camera 6 where the hole allows
      {6, false, 1, false, false, 120.0f, 0, 1},
      {1, false, 1, true, false, 120.0f, 0, 0},    // at rest out of bounds or on a special surface
      {1, false, 0, false, true, 120.0f, 0, 0},    // from the green: follow 0, 1 and 2
      {1, false, 1, false, true, 120.0f, 0, 1},
      {1, false, 2, false, true, 120.0f, 0, 0},
      {1, false, 1, false, false, 29.9f, 0, 0},    // landing under 30 yards from the eye
      {1, false, 1, false, false, 30.0f, 1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.fullCam << " " << c.follow << " " << c.special << " " << c.fromGreen
                                    << " " << c.landing);
    const ShotInsetChoice got = ChooseShotInset(c.fullCam, c.fullCam6, c.follow, c.special, c.fromGreen, c.landing);
    EXPECT_EQ(got.view, c.view);
    EXPECT_EQ(got.follow, c.followOut);
  }
}

TEST(ShotCameraTest, CameraByPreferenceAndPuttingSurface) {
  static int started;
  static bool timeable;
  gShotServices = ShotServices();
  gShotServices.startShotCamera = [](int kind) {
    started = kind;
    return 5;
  };
  gShotServices.canTimeAimPass = [] { return timeable; };
  struct Case {
    int32_t full, pip;
    bool timeable;
    int want;
  };
  GolfPlayer p;
  for (const Case c : {Case{3, 1, true, kFullDefaultCam}, Case{9, 0, false, kFullDefaultCam},
                       Case{2, 4, false, kPipDefaultCam}, Case{0, 0, true, kPipStaticCam}, Case{10, 0, false, -1}}) {
    gGolfPrefs.SetFullCamera(c.full);
    gGolfPrefs.SetPipCamera(c.pip);
    timeable = c.timeable;
    started = -1;
    EXPECT_EQ(p.SelectShotCamera(), c.want < 0 ? 0 : 5);
    EXPECT_EQ(started, c.want);
  }
  gShotServices = ShotServices();

  SetCurrentPlayer(&p);
  BallState &ball = p.record.ballAnim.ball;
  gGolfPrefs = GolfPrefs();
  gGolfPrefs.SetField24(1);
  ball.surfaceType = kSurfGreen >> 4;
  EXPECT_EQ(IsPuttingSurface(), 1);
  gGolfPrefs.SetField24(0);
  EXPECT_EQ(IsPuttingSurface(), 0);
  ball.surfaceType = kSurfFairway >> 4;
  EXPECT_EQ(IsPuttingSurface(), 0);
  gGolfPrefs.SetFlagBit11(1);
  EXPECT_EQ(IsPuttingSurface(), 1);
  ball.surfaceType = kSurfTee >> 4;
  EXPECT_EQ(IsPuttingSurface(), 0);
  SetCurrentPlayer(nullptr);
  gGolfPrefs = GolfPrefs();
}

}  // namespace
