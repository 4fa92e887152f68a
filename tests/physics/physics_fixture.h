// Shared pieces of the ball and terrain tests: a game link with a settable
// pin, conditions and scatter switch, and a fixture that resets the ball's
// globals and installs it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "course/course_catalogue.h"
#include "course/course_load.h"
#include "course/holes/hole_builder.h"
#include "course/holes/hole_files.h"
#include "course/physics/ball_links.h"
#include "course/physics/ball_state.h"
#include "course/physics/club_tables.h"
#include "course/physics/phys_world.h"
#include "course/physics/surface_physics.h"
#include "course/physics/wind.h"
#include "course/terrain.h"
#include "hud/shot/shot_meter.h"
#include "platform/files_fs.h"
#include "sys/datafolders.h"
#include "sys/util/rand.h"

class TestGameLink final : public BallGameLink {
 public:
  void GetPinPosition(Vec3 &out) override { out = pin; }
  CourseConditions GetConditions() override { return conditions; }
  void GetTargetPoint(Vec3 &out) override { out = target; }
  void GetAimTargetPoint(Vec3 &out) override { out = aim; }
  bool ScatterOff() override { return scatterOff; }
  GolferShotRecord &CurrentGolfer() override { return golfer; }
  bool CurrentBallAltModel() override { return altModel; }
  bool IsBallOnGreenOrFringe() override { return onGreen; }
  int WindSetting() override { return windSetting; }
  bool WindGusty() override { return gusty; }
  bool ObjectHitsOff() override { return objectHitsOff; }

  GolferShotRecord golfer;
  bool altModel = false;
  bool onGreen = false;
  int windSetting = 0;
  bool gusty = false;
  bool objectHitsOff = false;
  Vec3 pin{0.0f, 0.0f, 0.0f};
  Vec3 target{0.0f, 0.0f, 0.0f};
  Vec3 aim{0.0f, 0.0f, 0.0f};
  CourseConditions conditions;
  bool scatterOff = false;
};

class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetBallGameLink(&link);
    SetShotViewLink(nullptr);
    ResetSurfacePhysics();
    ResetHoleSurfaceRules();
    gNoScatter = 0;
    gCupDisabled = 0;
    gPowerMeter = PowerMeter();
    gAimTarget = {};
    gAimDistance = 0.0f;
    gRandomIndex = 0;
    gRandomIndexB = 0;
    gPhysicsWorld = PhysicsWorld();
    BuildAeroTables(gBallAero);
  }
  void TearDown() override {
    SetBallGameLink(nullptr);
    ClearAeroTables(gBallAero);
    ClearTerrain();
  }
  // Makes a hole current; it stays alive with the fixture.
  void Install(HoleBuilder &b, bool floatHeights = false) {
    hole = b.Build();
    InstallHole(hole, floatHeights);
  }
  // A flat hole of one surface.
  void Flat(int W, int D, uint8_t surface) {
    HoleBuilder b(W, D);
    b.FillSurface(0, 0, W - 1, D - 1, surface);
    Install(b);
  }
  // Puts the pin on the ground at (x, y).
  void PinAt(float x, float y) { link.pin = {x, y, TerrainHeightAt(x, y)}; }

  TestGameLink link;
  BuiltHole hole;
};

// A hole of a sample course the data tool wrote into the program folder,
// loaded the way the game loads it; the pin is the hole's first pin.
class SampleHoleTest : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    if (!std::getenv("QRL_PROGRAM_DIR")) GTEST_SKIP() << "no program folder given";
    PLAT_FilesSetRoots({});
    PLAT_FilesForgetAll();
    SetUpDataFolders();
    ASSERT_EQ(BuildCourseCatalogue(), 0);
  }
  void TearDown() override {
    SetShotViewLink(nullptr);
    UnloadCourse();
    FreeHoleData();
    FreeCourseCatalogue();
    PhysicsTest::TearDown();
  }
  bool LoadSampleHole(const char *course, int number) {
    const int32_t index = FindCourseByName(course);
    if (index == -1 || LoadCourseFiles(index, number, false) != 0) return false;
    const auto *header = static_cast<const HoleHeader *>(JW_MemLockHandle(gHoleHeader));
    CellCenterPoint(header->pins[0], link.pin);
    CellCenterPoint(header->tees[0], tee);
    CellCenterPoint(header->teeAims[0], teeAim);
    JW_MemUnlockHandle(gHoleHeader);
    link.pin.z = TerrainHeightAt(link.pin.x, link.pin.y);
    tee.z = TerrainHeightAt(tee.x, tee.y);
    teeAim.z = TerrainHeightAt(teeAim.x, teeAim.y);
    return true;
  }
  Vec3 tee, teeAim;  // the first tee and its aim point
};

// A shot view with a fixed camera; its heading is that of its forward axis.
class FixedViewLink final : public ShotViewLink {
 public:
  bool GetShotViewOrigin(Vec3 &out) override {
    out = view.eye;
    return true;
  }
  bool GetViewHeading(int32_t &out) override {
    out = HeadingBetween(view.eye, Vec3Add(view.eye, view.forward));
    return true;
  }
  bool GetViewTransform(ViewTransform &out) override {
    out = view;
    return true;
  }
  ViewTransform view;
};

// A ball placed at p and started with velocity v and spin the way every
// caller starts a shot.
inline BallState LaunchedBall(const Vec3 &p, const Vec3 &v, float sideSpin, float backSpin,
                              uint32_t altModel = 0) {
  BallState ball;
  ball.altModel = altModel;
  ball.SetPosition(p);
  ball.SetVelocity(v);
  ball.SetSpin(v, sideSpin, backSpin);
  ball.LoadAirConstants();
  ball.BeginFlight();
  return ball;
}

// Runs a shot the way every caller does: one 0.025 s step in the air, two
// 0.0125 s steps while rolling; afterStep(ball) runs after each. Returns the
// number of iterations.
template <class AfterStep>
inline int RunShot(BallState &ball, AfterStep &&afterStep, int maxIterations = 4000) {
  int n = 0;
  while (ball.IsInFlight() && n < maxIterations) {
    if (ball.rolling) {
      ball.Step(0.0125f);
      ball.Step(0.0125f);
    } else {
      ball.Step(0.025f);
    }
    ++n;
    afterStep(ball);
  }
  return n;
}
inline int RunShot(BallState &ball, int maxIterations = 4000) {
  return RunShot(ball, [](const BallState &) {}, maxIterations);
}
