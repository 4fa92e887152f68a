#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <cmath>
#include <cstdlib>

#include "course/course_catalogue.h"
#include "course/course_load.h"
#include "course/holes/hole_builder.h"
#include "course/holes/hole_files.h"
#include "course/physics/ball_links.h"
#include "course/physics/ball_state.h"
#include "course/physics/phys_world.h"
#include "course/terrain.h"
#include "courses/course_gen.h"
#include "hud/shot/shot_meter.h"
#include "platform/files_fs.h"
#include "sys/datafolders.h"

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

// The callers' step order: one 0.025 s step in the air, two 0.0125 s
// steps while rolling.
void PlayToRest(BallState &ball) {
  while (ball.IsInFlight()) {
    if (ball.rolling) {
      ball.Step(0.0125f);
      ball.Step(0.0125f);
    } else {
      ball.Step(0.025f);
    }
  }
}

// Whole drives, launch to rest, as the computer golfer runs them.
void RunDrives(benchmark::State &state) {
  const BallState start = LaunchedBall();
  for (auto _ : state) {
    BallState ball = start;
    PlayToRest(ball);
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

// ---- whole shots among trees ----

// The sample hole with the most trees, loaded from the program folder the
// way the game loads it, so its trees are the description's records with
// their heights and images.
struct TreeHole {
  const SampleCourse *course = nullptr;
  int number = 0;
  int trees = 0;
  Vec3 tee, aim;
};

bool LoadTreeDenseHole(TreeHole &t) {
  static const TreeHole densest = [] {
    TreeHole best;
    for (const SampleCourse &course : SampleCourses()) {
      for (int h = 1; h <= static_cast<int>(course.holes.size()); ++h) {
        const BuiltHole hole = BuildSampleHole(course, h);
        int trees = 0;
        for (const TerrainCell &c : hole.cells) trees += c.object >= 32 && c.object <= 79;
        if (trees > best.trees) {
          best.course = &course;
          best.number = h;
          best.trees = trees;
        }
      }
    }
    if (!std::getenv("QRL_PROGRAM_DIR")) setenv("QRL_PROGRAM_DIR", QRL_PROGRAM_DIR_BUILD, 1);
    PLAT_FilesSetRoots({});
    SetUpDataFolders();
    BuildCourseCatalogue();
    return best;
  }();
  t = densest;
  UnloadCourse();
  FreeHoleData();
  if (t.course == nullptr || LoadCourseFiles(FindCourseByName(t.course->folder), t.number, false) != 0) return false;
  const auto *header = static_cast<const HoleHeader *>(JW_MemLockHandle(gHoleHeader));
  CellCenterPoint(header->tees[0], t.tee);
  CellCenterPoint(header->teeAims[0] > 0 ? header->teeAims[0] : header->pins[0], t.aim);
  JW_MemUnlockHandle(gHoleHeader);
  t.tee.z = TerrainHeightAt(t.tee.x, t.tee.y);
  return true;
}

class BehindTheTee final : public ShotViewLink {
 public:
  bool GetShotViewOrigin(Vec3 &out) override {
    out = view.eye;
    return true;
  }
  bool GetViewTransform(ViewTransform &out) override {
    out = view;
    return true;
  }
  ViewTransform view;
};
BehindTheTee gBehindTheTee;

// The view from behind the tee, looking at the aim point.
void LookFromBehindTheTee(const TreeHole &t) {
  const Vec3 fwd = Vec3Normalize({t.aim.x - t.tee.x, t.aim.y - t.tee.y, 0.0f});
  gBehindTheTee.view.eye = {t.tee.x - 10.0f * fwd.x, t.tee.y - 10.0f * fwd.y, t.tee.z + 2.0f};
  gBehindTheTee.view.forward = fwd;
  gBehindTheTee.view.right = {fwd.y, -fwd.x, 0.0f};
  SetShotViewLink(&gBehindTheTee);
}

// Shots from the tee fanned across 40 degrees with the club chosen for the
// aim, launch to rest, the way the computer golfer's search runs them.
void RunTreeShots(benchmark::State &state, bool collisions) {
  TreeHole t;
  if (!LoadTreeDenseHole(t)) {
    state.SkipWithError("the sample hole did not load (run mkdata into the program folder)");
    return;
  }
  LookFromBehindTheTee(t);
  if (!collisions) gObjectShapeLookup = nullptr;
  gNoScatter = 1;
  const Vec3 d = Vec3Subtract(t.aim, t.tee);
  int shot = 0;
  int64_t hits = 0;
  for (auto _ : state) {
    const float a = (static_cast<float>(shot++ % 41) - 20.0f) * 0.017453292f;
    gAimTarget = {t.tee.x + d.x * std::cos(a) - d.y * std::sin(a), t.tee.y + d.x * std::sin(a) + d.y * std::cos(a),
                  0.0f};
    BallState ball;
    Vec3 old;
    ball.PlaceOnTee(old, t.tee);
    ball.Launch(1, 0, 1, 0.0f, 0.0f);
    ball.BeginFlight();
    PlayToRest(ball);
    hits += ball.contacts[0].objectCell != -1;
    benchmark::DoNotOptimize(ball.position);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["trees"] = t.trees;
  state.counters["shots_hitting"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
  gNoScatter = 0;
  SetShotViewLink(nullptr);
  UnloadCourse();
  FreeHoleData();
}

void BM_WholeShotsAmongTrees(benchmark::State &state) { RunTreeShots(state, true); }
BENCHMARK(BM_WholeShotsAmongTrees)->Unit(benchmark::kMicrosecond);

// The peer: the same shots with no object ever hit.
void BM_WholeShotsAmongTreesNoCollision(benchmark::State &state) { RunTreeShots(state, false); }
BENCHMARK(BM_WholeShotsAmongTreesNoCollision)->Unit(benchmark::kMicrosecond);

}  // namespace

// The aerodynamic tables live from a course's load to its unload; the
// benchmark program unloads them before it ends.
int main(int argc, char **argv) {
  const int result = benchsupport::RunBenchmarks(argc, argv);
  ClearAeroTables(gBallAero);
  ClearTerrain();
  return result;
}
