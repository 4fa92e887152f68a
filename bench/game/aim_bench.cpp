// The aim target's default aim on the first hole of a sample course in the
// headless harness: a computer golfer's drive solved onto its target (up to
// seven calm flights), and a person's long putt with its scale point. The
// yardstick in the same run: the whole drive flown once from the same
// launch, as the physics benchmark flies it. A frame is 16 ms.
#include <benchmark/benchmark.h>

#include "app/wiring/aim_services.h"
#include "course/physics/ball_state.h"
#include "course/terrain.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/records/golfer_roster.h"
#include "hud/shot/aim_target.h"
#include "hud/shot/replay_buffer.h"
#include "hud/shot/shot_meter.h"
#include "program_folder.h"
#include "support/golf_harness.h"

namespace {

struct AimSetUp {
  GolfHarness harness;
  GolfPlayer *player = nullptr;
  AimTarget *aim = nullptr;
  Vec3 pin{}, tee{};
  bool ok = false;

  AimSetUp() {
    benchsupport::ProgramFolder();
    harness.UseSampleCourses();
    HarnessMode *game = harness.NewGameOnSampleHole("HARROW", 1, 1);
    if (!game) return;
    player = game->playerGroup->players[0];
    player->record.clubBag = kRosterClubBag;
    game->GetPinPosition(&pin);
    tee = player->record.ballAnim.ball.position;
    InstallAimTarget();
    aim = static_cast<AimTarget *>(MakeAimTarget());
    gPowerMeter = PowerMeter();
    ok = aim != nullptr;
  }
  ~AimSetUp() {
    delete gAimTargetControl;
    ReplayStopRecording(true);
  }
  Vec3 Toward(float yards) const {
    const BallState &b = player->record.ballAnim.ball;
    const float r = Vec3Length(Vec3Subtract(pin, b.position));
    Vec3 p = Vec3Add(b.position, Vec3Scale(Vec3Subtract(pin, b.position), yards / r));
    p.z = TerrainHeightAt(p.x, p.y);
    return p;
  }
  // A computer golfer's drive from the tee.
  void Drive() {
    player->record.flags &= ~kGolferSelected;
    player->record.club = 0;
    player->record.ballAnim.ball.SetPosition(tee);
    gShotAimPoint = Toward(230.0f);
  }
};

void BM_DefaultAimComputerDrive(benchmark::State &state) {
  AimSetUp s;
  if (!s.ok) return state.SkipWithError("no sample hole");
  s.Drive();
  const Vec3 aim = gShotAimPoint;
  for (auto _ : state) {
    gShotAimPoint = aim;
    s.aim->ComputeDefaultAim(0, kAimPrimary);
    benchmark::DoNotOptimize(s.aim->landingPoint);
  }
}
BENCHMARK(BM_DefaultAimComputerDrive)->Unit(benchmark::kMicrosecond);

void BM_DefaultAimLongPutt(benchmark::State &state) {
  AimSetUp s;
  if (!s.ok) return state.SkipWithError("no sample hole");
  s.player->record.flags |= kGolferSelected;
  s.player->record.club = 20;
  s.player->record.powerGuide = 0;
  Vec3 green = s.Toward(Vec3Length(Vec3Subtract(s.pin, s.tee)) - 20.0f);
  s.player->record.ballAnim.ball.SetPosition(green);
  const Vec3 aim = s.pin;
  for (auto _ : state) {
    gShotAimPoint = aim;
    s.aim->ComputeDefaultAim(0, kAimPrimary);
    benchmark::DoNotOptimize(gAimRecords[kAimPrimary].point);
  }
}
BENCHMARK(BM_DefaultAimLongPutt)->Unit(benchmark::kMicrosecond);

// The yardstick: the same drive's launch flown once to rest.
void BM_WholeDriveFlight(benchmark::State &state) {
  AimSetUp s;
  if (!s.ok) return state.SkipWithError("no sample hole");
  s.Drive();
  s.aim->ComputeDefaultAim(0, kAimPrimary);
  const BallState launched = s.player->record.ballAnim.ball;
  for (auto _ : state) {
    BallState ball = launched;
    Vec3 old;
    ball.SwapWind(old, Vec3{});
    ball.BeginFlight();
    for (int i = 0; i < kAimFlightSteps && ball.IsInFlight(); ++i) ball.Step(kAimStep);
    benchmark::DoNotOptimize(ball.position);
  }
}
BENCHMARK(BM_WholeDriveFlight)->Unit(benchmark::kMicrosecond);

}  // namespace
