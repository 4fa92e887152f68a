#include <benchmark/benchmark.h>

#include <cmath>

#include "course/ball_links.h"
#include "course/ball_state.h"
#include "course/hole_builder.h"
#include "course/phys_world.h"
#include "course/terrain.h"

namespace {

// A 60 x 400 hole with rolling ground and a patched strip of cells.
BuiltHole &BenchHole() {
  static BuiltHole hole = [] {
    HoleBuilder b(60, 400);
    b.Heights([](float x, float z) { return 0.02f * x + 0.5f * std::sin(z * 0.05f); });
    b.FillSurface(0, 0, 59, 399, kSurfRough).FillSurface(20, 0, 40, 399, kSurfFairway);
    bool half[256];
    for (int i = 0; i < 256; ++i) half[i] = (i % 16) < 7 || (i / 16) > 10;
    for (int r = 0; r < 400; ++r) b.Patch(30, r, kSurfSand >> 4, EncodeRunMask(half), kSurfGreen >> 4, EncodeRunMask(half));
    return b.Build();
  }();
  InstallHole(hole);
  if (gBallAero.drag.count == 0) BuildAeroTables(gBallAero);
  return hole;
}

void BM_TerrainHeightAt(benchmark::State &state) {
  BenchHole();
  float x = -10.3f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(TerrainHeightAt(x, 12.7f));
    x += 0.001f;
    if (x > 10.0f) x = -10.3f;
  }
}
BENCHMARK(BM_TerrainHeightAt);

void BM_TerrainSurfaceDetailAtPatched(benchmark::State &state) {
  BenchHole();
  // Column 30 is patched: world x = 30 - 30 - u.
  float u = 0.01f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(TerrainSurfaceDetailAt(-u, 12.3f));
    u += 0.013f;
    if (u > 0.99f) u = 0.01f;
  }
}
BENCHMARK(BM_TerrainSurfaceDetailAtPatched);

BallState LaunchedBall() {
  BallState ball;
  ball.SetPosition({2.0f, -185.0f, TerrainHeightAt(2.0f, -185.0f)});
  const Vec3 v{-3.0f, 60.0f, 16.0f};
  ball.SetVelocity(v);
  ball.SetSpin(v, 4.0f, 45.0f);
  ball.LoadAirConstants();
  ball.BeginFlight();
  return ball;
}

void BM_BallStep(benchmark::State &state) {
  BenchHole();
  BallState start = LaunchedBall();
  BallState ball = start;
  for (auto _ : state) {
    if (!ball.IsInFlight()) ball = start;
    ball.Step(ball.rolling ? 0.0125f : 0.025f);
    benchmark::DoNotOptimize(ball.position);
  }
}
BENCHMARK(BM_BallStep);

// Whole drives, launch to rest, as the computer golfer runs them.
void RunDrives(benchmark::State &state) {
  const BallState start = LaunchedBall();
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
  state.SetItemsProcessed(state.iterations());
}

// "Any object near the ball?" answered from the hole's summed object counts.
void BM_FullDrive(benchmark::State &state) {
  BenchHole();
  RunDrives(state);
}
BENCHMARK(BM_FullDrive)->Unit(benchmark::kMicrosecond);

// The same drives with the old answer: a scan of the 27 x 27 cells around
// the ball on every step (what the ball falls back to when the counts are
// not built for the current hole).
void BM_FullDriveOldScan(benchmark::State &state) {
  BenchHole();
  ++gTerrainGeneration;  // the counts no longer match the hole
  RunDrives(state);
}
BENCHMARK(BM_FullDriveOldScan)->Unit(benchmark::kMicrosecond);

}  // namespace

// The aerodynamic tables live from a course's load to its unload; the
// benchmark program unloads them before it ends.
int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ClearAeroTables(gBallAero);
  ClearTerrain();
  return 0;
}
