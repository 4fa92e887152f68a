// The announcer's costs against the 16.7-ms frame they run in, beside the
// physics' whole drive (the computer golfer's unit of planning): a variant
// picked with the memory full (2000 stems searched), and a turn's start on
// the green, whose break line simulates the putt until its power is within
// a tenth of the distance, at most six times (the "putts" counter).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

#include "audio/commentary/commentary_queue.h"
#include "audio/sound_service.h"
#include "course/holes/hole_builder.h"
#include "course/holes/hole_files.h"
#include "course/physics/ball_links.h"
#include "course/physics/ball_state.h"
#include "course/physics/phys_world.h"
#include "course/terrain.h"
#include "game/announcer/announcer.h"
#include "game/announcer/announcer_internal.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/mode_factory.h"
#include "game/scorecard_fixture.h"
#include "hud/shot/shot_meter.h"
#include "sys/golf_prefs.h"

namespace {

// The frame the game runs at, in microseconds: what a call may cost.
constexpr double kFrameMicroseconds = 16667.0;

void PerFrame(benchmark::State &state) {
  // Calls that fit in one frame.
  state.counters["calls_per_frame"] =
      benchmark::Counter(double(state.iterations()) * kFrameMicroseconds / 1e6, benchmark::Counter::kIsRate);
}

void BM_PickClipVariantFullMemory(benchmark::State &state) {
  ClearClipMemory();
  char stem[16];
  for (int i = 0; ClipMemoryEntries() < kClipMemoryEntries; ++i) {
    std::snprintf(stem, sizeof stem, "STEM%d", i);
    PickClipVariant(stem, 5);
  }
  // A stem the memory has no room for: every entry is compared.
  for (auto _ : state) benchmark::DoNotOptimize(PickClipVariant("NOTKEPT", 7));
  if (ClipMemoryEntries() != kClipMemoryEntries) state.SkipWithError("the memory is not full");
  PerFrame(state);
  ClearClipMemory();
}
BENCHMARK(BM_PickClipVariantFullMemory)->Unit(benchmark::kMicrosecond);

// A 60 x 120 hole: rough, a tilted green around the pin at (30, 20).
BuiltHole &GreenHole() {
  static BuiltHole hole = [] {
    HoleBuilder b(60, 120);
    b.Heights([](float x, float z) { return 0.04f * x + 0.02f * z; });
    b.FillSurface(0, 0, 59, 119, kSurfRough).FillSurface(10, 0, 50, 45, kSurfGreen);
    for (int k = 0; k < 4; ++k) b.Pin(k, 30, 20).Tee(k, 30, 110).TeeAim(k, 30, 60);
    return b.Build();
  }();
  InstallHole(hole);
  if (gBallAero.drag.count == 0) BuildAeroTables(gBallAero);
  return hole;
}

void BM_AnnounceTurnOnTheGreen(benchmark::State &state) {
  GreenHole();
  ParFourScorecard card;
  gSoundUnavailable = 1;  // the clips are queued, not heard
  gGolfPrefs.SetGameSounds(1);
  gGolfPrefs.SetCommentary(1);
  if (!CreateGameForMode(0)) {
    state.SkipWithError("no stroke-play game");
    return;
  }
  GameModeBase *game = gCurrentGame;
  GolfPlayer *player = game->playerGroup->players[0];
  player->record.flags |= kGolferInUse | kGolferSelected;
  player->record.club = kGolferPutter;
  SetCurrentPlayer(player);
  Vec3 pin;
  game->GetPinPosition(&pin);
  BallState &ball = player->record.ballAnim.ball;
  ball.SetPosition({pin.x + 3.0f, pin.y + 9.0f, TerrainHeightAt(pin.x + 3.0f, pin.y + 9.0f)});
  ball.surfaceType = kSurfGreen >> 4;
  player->record.position = ball.position;
  gAimTarget = pin;
  gShotAimPoint = pin;
  // Far more power than the putt wants: the first putts overshoot and the
  // power is corrected.
  gPowerMeter.targetPower = 0.6f;
  for (auto _ : state) {
    BeginCommentaryTurn();
    AnnounceTurn();
  }
  FlushCommentaryQueue();
  if (gPuttSimulations < 2) state.SkipWithError("the putt's power was not corrected");
  state.counters["putts"] = gPuttSimulations;
  PerFrame(state);
  SetCurrentPlayer(nullptr);
  delete gCurrentGame;
  gCurrentGame = nullptr;
}
BENCHMARK(BM_AnnounceTurnOnTheGreen)->Unit(benchmark::kMicrosecond);

// The physics benchmark's whole drive, launch to rest, on its own kind of
// hole: the peer the announcer's figures stand beside.
BuiltHole &DriveHole() {
  static BuiltHole hole = [] {
    HoleBuilder b(60, 400);
    b.Heights([](float x, float z) { return 0.02f * x + 0.5f * std::sin(z * 0.05f); });
    b.FillSurface(0, 0, 59, 399, kSurfRough).FillSurface(20, 0, 40, 399, kSurfFairway);
    return b.Build();
  }();
  InstallHole(hole);
  if (gBallAero.drag.count == 0) BuildAeroTables(gBallAero);
  return hole;
}

void BM_FullDrive(benchmark::State &state) {
  DriveHole();
  BallState start;
  start.SetPosition({2.0f, -185.0f, TerrainHeightAt(2.0f, -185.0f)});
  const Vec3 v{-3.0f, 60.0f, 16.0f};
  start.SetVelocity(v);
  start.SetSpin(v, 4.0f, 45.0f);
  start.LoadAirConstants();
  start.BeginFlight();
  for (auto _ : state) {
    BallState ball = start;
    while (ball.IsInFlight()) {
      if (ball.rolling) {
        ball.Step(0.0125f);
        ball.Step(0.0125f);
      } else {
        ball.Step(0.025f);
      }
    }
    benchmark::DoNotOptimize(ball.position);
  }
  PerFrame(state);
}
BENCHMARK(BM_FullDrive)->Unit(benchmark::kMicrosecond);

}  // namespace
