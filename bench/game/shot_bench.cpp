// A player's shot from PlayShot to the start of its playback, on the first
// hole of a sample course in the headless harness: the flight is stepped and
// recorded, the swings chosen and loaded, the hooks run. The yardstick is the
// bare recording of the same flight (ReplayRecordBallFlight alone).
#include <benchmark/benchmark.h>

#include "app/winmain.h"
#include "course/course_catalogue.h"
#include "course/course_load.h"
#include "course/physics/ball_links.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_sequence.h"
#include "game/records/golfer_roster.h"
#include "hud/shot/replay_buffer.h"
#include "hud/shot/shot_meter.h"
#include "platform/files_fs.h"
#include "support/golf_harness.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"

namespace {

// The state both shot benchmarks start from. Each failed load returns early with ok still false,
// and the destructor runs even then, so callers test ok before they touch player. The harness is a
// member, so it is built before the constructor's body and outlives the destructor's.
struct ShotSetUp {
  GolfHarness harness;
  GolfPlayer *player = nullptr;
  BallState launch;
  bool ok = false;

  // A drive at the pin from the tee, or a putt of `puttYards` toward it.
  explicit ShotSetUp(float puttYards) {
    PLAT_FilesSetRoots({});
    PLAT_FilesForgetAll();
    SetUpDataFolders();
    JW_GetAppFolderSpec(&gProgramFolderSpec);
    InitBuiltInGolfers();
    if (BuildCourseCatalogue() != 0) return;
    InstallGameModeLinks();
    gShotServices = ShotServices();
    InstallShotServices();
    // Must follow InstallShotServices, so that installing the services cannot put the hook back.
    gShotServices.runAnimationFrame = nullptr;  // the playback itself is not timed
    HarnessMode *game = harness.NewGame(1, 1);
    const int32_t course = FindCourseByName("HARROW");
    if (course == -1 || LoadCourseFiles(course, 1, false) != 0) return;
    player = game->playerGroup->players[0];
    player->record.golferIndex = 7;
    SetCurrentPlayer(player);
    player->PlaceBallOnTee();
    Vec3 pin;
    game->GetPinPosition(&pin);
    BallState &ball = player->record.ballAnim.ball;
    if (puttYards > 0.0f) {
      // Measured from the tee, so the ball has to be placed there first.
      const Vec3 d = Vec3Subtract(pin, ball.position);
      const float len = Vec3Length(d);
      // Steps back from the pin along the line to the tee. With the pin 400 away and a putt of 20,
      // the scale is 20 / 400 = 0.05, which leaves the ball 20 short of the pin.
      Vec3 at = Vec3Subtract(pin, Vec3Scale(d, puttYards / len));
      ball.SetPosition(at);
      // Taken from the ball, not from the computed point, so the record and the ball agree after
      // SetPosition.
      player->record.position = ball.position;
      player->record.club = kGolferPutter;
      player->record.shotType = kShotPutt;
    } else {
      player->record.club = 0;
      player->record.shotType = kShotFull;
    }
    gAimTarget = pin;
    gPowerMeter = PowerMeter();
    gPowerMeter.SetPower(puttYards > 0.0f ? 0.6f : 0.95f, 0);
    gPowerMeter.SnapPowerPosition();
    // Works from the power just set and from the club and shot type in the record, so it comes
    // after all of them. The ball it leaves is kept as the launch.
    gPowerMeter.ComputeShot(ball, player->record);
    launch = ball;
    // Each copy of a BallState here is an assignment followed by CopyContacts; keep the two
    // together.
    launch.CopyContacts(ball);
    ok = true;
  }
  ~ShotSetUp() {
    gShotServices = ShotServices();
    SetBallGameLink(nullptr);
    ReplayStopRecording(true);
    UnloadCourse();
    FreeHoleData();
    FreeCourseCatalogue();
  }
  // Puts the kept launch back into the player's ball, so each iteration plays the same shot and
  // not one from where the last left the ball. The copy is inside the timed loop, as it is in
  // BareFlight.
  void Restore() {
    BallState &ball = player->record.ballAnim.ball;
    ball = launch;
    ball.CopyContacts(launch);
  }
};

void Shot(benchmark::State &state, float puttYards) {
  ShotSetUp s(puttYards);
  if (!s.ok) {
    state.SkipWithError("sample hole not loaded");
    return;
  }
  for (auto _ : state) {
    s.Restore();
    s.player->PlayShot();
  }
  // The size of the last recording alone, not a sum over the iterations.
  state.counters["records"] = static_cast<double>(ReplayGetCount());
}

void BareFlight(benchmark::State &state, float puttYards) {
  ShotSetUp s(puttYards);
  if (!s.ok) {
    state.SkipWithError("sample hole not loaded");
    return;
  }
  for (auto _ : state) {
    // Flown on a local copy, so the launch stays unchanged for the next iteration.
    BallState ball = s.launch;
    ball.CopyContacts(s.launch);
    // Ends the recording of the iteration before, so that the new one does not begin on top of it.
    ReplayStopRecording(false);
    ReplayBeginRecording(0);
    benchmark::DoNotOptimize(ReplayRecordBallFlight(ball, kShotTimeStep));
  }
}

// A length of 0 chooses the drive, because ShotSetUp takes only lengths above 0 as putts.
void BM_PlayShotDrive(benchmark::State &state) { Shot(state, 0.0f); }
void BM_BareFlightDrive(benchmark::State &state) { BareFlight(state, 0.0f); }
void BM_PlayShotLongPutt(benchmark::State &state) { Shot(state, 20.0f); }
void BM_BareFlightLongPutt(benchmark::State &state) { BareFlight(state, 20.0f); }

BENCHMARK(BM_PlayShotDrive)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareFlightDrive)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlayShotLongPutt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareFlightLongPutt)->Unit(benchmark::kMicrosecond);

}  // namespace
