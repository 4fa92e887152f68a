// The computer golfer's inner steps on the first hole of a sample course in
// the headless harness: one candidate drive simulated, recorded and rated;
// the difficulty of a long putt (its flight included); the obstacle list of
// the hole. The yardsticks: the bare recorded flight of the same drive
// (ReplayRecordBallFlight alone), the bare putt flight, and one pass over the
// hole's object bytes.
#include <benchmark/benchmark.h>

#include "app/winmain.h"
#include "course/course_catalogue.h"
#include "course/course_load.h"
#include "course/physics/ball_links.h"
#include "course/terrain.h"
#include "game/computer/computer_golfer.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_sequence.h"
#include "game/records/golfer_roster.h"
#include "hud/shot/replay_buffer.h"
#include "hud/shot/shot_meter.h"
#include "platform/files_fs.h"
#include "program_folder.h"
#include "support/golf_harness.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"

namespace {

struct PlanSetUp {
  GolfHarness harness;
  GolfPlayer *player = nullptr;
  Vec3 pin{};
  bool ok = false;

  PlanSetUp() {
    benchsupport::ProgramFolder();
    harness.UseSampleCourses();
    gShotServices.runAnimationFrame = nullptr;
    HarnessMode *game = harness.NewGameOnSampleHole("HARROW", 1, 1);
    if (!game) return;
    player = game->playerGroup->players[0];
    player->record.clubBag = kRosterClubBag;
    game->GetPinPosition(&pin);
    gPowerMeter = PowerMeter();
    ok = true;
  }
  ~PlanSetUp() {
    gPlanningShot = 0;
    ReplayStopRecording(true);
  }
  ComputerGolfer Drive() const {
    ComputerGolfer g(kPlanSafe);
    g.ball = player->record.ballAnim.ball.position;
    g.lie = kSurfTee;
    g.pin = pin;
    g.SetTarget(pin);
    g.club = 0;
    g.shotType = 1;
    return g;
  }
  // The ball 15 yards short of the pin, on the line from the tee.
  void PuttFromFifteenYards() {
    BallState &ball = player->record.ballAnim.ball;
    const Vec3 d = Vec3Subtract(pin, ball.position);
    ball.SetPosition(Vec3Subtract(pin, Vec3Scale(d, 15.0f / Vec3Length(d))));
    ball.UpdatePhase();
    player->record.SetShotType(kShotPutt);
    gShotAimPoint = gAimTarget = pin;
  }
};

void BM_SimulateDriveCandidate(benchmark::State &state) {
  PlanSetUp s;
  if (!s.ok) {
    state.SkipWithError("no sample course");
    return;
  }
  ComputerGolfer::FreeGlobals();
  gPlanBest = new ComputerGolfer(kPlanSafe);
  gPlanCurrent = new ComputerGolfer(kPlanSafe);
  gPlanPrevious = new ComputerGolfer(kPlanSafe);
  gPlanningShot = 1;
  ComputerGolfer g = s.Drive();
  g.BuildObstacleList();
  for (auto _ : state) {
    ComputerGolfer c = g;
    benchmark::DoNotOptimize(c.SimulateCandidates(0.025f, 0, 1));
  }
  state.counters["obstacles"] = static_cast<double>(g.obstacleCount);
}
BENCHMARK(BM_SimulateDriveCandidate)->Unit(benchmark::kMicrosecond);

// Yardstick: the same drive launched once, its flight alone recorded.
void BM_RecordedDriveFlightAlone(benchmark::State &state) {
  PlanSetUp s;
  if (!s.ok) {
    state.SkipWithError("no sample course");
    return;
  }
  gPlanningShot = 1;
  ComputerGolfer g = s.Drive();
  BallState launched = s.player->record.ballAnim.ball;
  g.ApplyPlan(launched, 0, 0);
  for (auto _ : state) {
    BallState b = launched;
    ReplayStopRecording(false);
    ReplayBeginRecording(0);
    benchmark::DoNotOptimize(ReplayRecordBallFlight(b, 0.025f));
  }
}
BENCHMARK(BM_RecordedDriveFlightAlone)->Unit(benchmark::kMicrosecond);

void BM_EvaluateLongPutt(benchmark::State &state) {
  PlanSetUp s;
  if (!s.ok) {
    state.SkipWithError("no sample course");
    return;
  }
  s.PuttFromFifteenYards();
  for (auto _ : state) benchmark::DoNotOptimize(ShotEvaluator::Rate(0.6f, 0.0f, 0.0f, nullptr));
}
BENCHMARK(BM_EvaluateLongPutt)->Unit(benchmark::kMicrosecond);

// Yardstick: the same putt launched and stepped to rest, nothing else.
void BM_PuttFlightAlone(benchmark::State &state) {
  PlanSetUp s;
  if (!s.ok) {
    state.SkipWithError("no sample course");
    return;
  }
  s.PuttFromFifteenYards();
  BallState launched = s.player->record.ballAnim.ball;
  launched.Launch(0, 0, 1, 0.0f, 0.0f);
  for (auto _ : state) {
    BallState b = launched;
    b.BeginFlight();
    for (int pass = 0; pass < kPlanFlightPasses && b.IsInFlight(); ++pass) {
      if (b.onGround) {
        b.Step(0.0125f);
        if (b.IsInFlight()) b.Step(0.0125f);
      } else {
        b.Step(0.025f);
      }
    }
    benchmark::DoNotOptimize(b.position);
  }
}
BENCHMARK(BM_PuttFlightAlone)->Unit(benchmark::kMicrosecond);

void BM_BuildObstacleList(benchmark::State &state) {
  PlanSetUp s;
  if (!s.ok) {
    state.SkipWithError("no sample course");
    return;
  }
  ComputerGolfer g = s.Drive();
  for (auto _ : state) {
    g.BuildObstacleList();
    benchmark::DoNotOptimize(g.obstacleCount);
  }
  state.counters["obstacles"] = static_cast<double>(g.obstacleCount);
  state.counters["cells"] = static_cast<double>(gTerrain.width) * gTerrain.depth;
}
BENCHMARK(BM_BuildObstacleList)->Unit(benchmark::kMicrosecond);

// Yardstick: one pass reading every cell's object byte.
void BM_ObjectBytePass(benchmark::State &state) {
  PlanSetUp s;
  if (!s.ok) {
    state.SkipWithError("no sample course");
    return;
  }
  for (auto _ : state) {
    uint32_t objects = 0;
    for (int32_t r = 0; r < gTerrain.depth; ++r)
      for (int32_t c = 0; c < gTerrain.width; ++c) objects += CellObjectAt(c, r) != 0 ? 1u : 0u;
    benchmark::DoNotOptimize(objects);
  }
}
BENCHMARK(BM_ObjectBytePass)->Unit(benchmark::kMicrosecond);

}  // namespace
