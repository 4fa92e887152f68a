// The ball meets the hole's objects as the program plays its shots: the
// shot view the program installs decides the hits, on the first hole of the
// sample parkland course loaded as the game loads it. A drive into a tree's
// trunk turns back short of it, a chip into the flagstick drops off it, a
// launch keeps its aim in the view, and a shot flown again from its record
// or from the view it came with meets what the shooter's met.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "app/program_links.h"
#include "course/holes/hole_inf.h"
#include "course/physics/ball_links.h"
#include "course/physics/ball_state.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_sequence.h"
#include "hud/shot/replay_buffer.h"
#include "hud/shot/shot_meter.h"
#include "scene/view.h"
#include "support/golf_harness.h"
#include "support/sample_trees.h"
#include "support/scratch_program.h"
#include "sys/util/rand.h"

namespace {

float Yards(uint32_t fixed16) { return static_cast<float>(fixed16) / 65536.0f; }

class ObjectHitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harness.UseSampleCourses();
    InstallShotView();
    gPowerMeter = PowerMeter();
    game = harness.NewGameOnSampleHole("HARROW", 1, 1);
    ASSERT_NE(game, nullptr);
    player = game->playerGroup->players[0];
    ASSERT_NE(gObjectShapeLookup, nullptr) << "the loaded hole's objects answer the ball";
    randomA = gRandomIndex;
    randomB = gRandomIndexB;
  }
  void TearDown() override {
    SetShotViewLink(nullptr);
    gReceivedShotView.reset();
    ReplayStopRecording(true);
  }

  BallState &Ball() { return player->record.ballAnim.ball; }
  // The player's ball at p, and the main view stood behind it facing `aim`
  // as a turn stands it.
  void StandAt(const Vec3 &p, const Vec3 &aim) {
    Ball().SetPosition(p);
    Ball().UpdatePhase();
    player->SyncPositionFromBall();
    gShotAimPoint = aim;
    gShotServices.turnMainViewToAim(0);
  }
  // The player's ball launched where it lies with velocity v, no contacts.
  void Launch(const Vec3 &v) {
    BallState &b = Ball();
    b.SetVelocity(v);
    b.SetSpin(v, 0.0f, 30.0f);
    b.LoadAirConstants();
    b.ClearContacts();
  }
  // The height above `base` at which the launch crosses the row of `base`
  // up the hole, with the hole's objects out of its way (-1: never).
  float CrossingHeight(const Vec3 &base) {
    SetShotViewLink(nullptr);
    BallState b = Ball();
    b.BeginFlight();
    float z = -1.0f;
    for (int steps = 0; b.IsInFlight() && steps < 4000 && z < 0.0f; ++steps) {
      b.Step(b.rolling ? 0.0125f : kShotTimeStep);
      if (b.position.y >= base.y) z = b.position.z - base.z;
    }
    InstallShotView();
    return z;
  }
  // Searches the launch of horizontal velocity `along` whose path crosses
  // the row of `base` between the heights given; false when none does.
  bool LaunchCrossingAt(const Vec3 &along, const Vec3 &base, float low, float high) {
    for (float vz = 0.5f; vz < 30.0f; vz += 0.25f) {
      Launch({along.x, along.y, vz});
      const float z = CrossingHeight(base);
      if (z >= low && z <= high) return true;
    }
    return false;
  }
  // The launch set up, flown as the program records a shot, from the same
  // random state each time.
  BallState Fly() {
    gRandomIndex = randomA;
    gRandomIndexB = randomB;
    BallState b = Ball();
    b.CopyContacts(Ball());
    gShotServices.recordBallFlight(b, kShotTimeStep);
    return b;
  }
  // The player's shot of the launch set up (PlayShot), from the same random
  // state each time.
  void PlayShot() {
    gRandomIndex = randomA;
    gRandomIndexB = randomB;
    player->PlayShot();
  }

  // A drive from 12 yards below an open tree into its trunk: the tree, its
  // base, its cell and its height, and the launch set up on the player's ball.
  struct Tree {
    uint8_t type = 0;
    Vec3 base;
    int32_t cell = -1;
    float height = 0.0f;
  };
  void SetUpDriveIntoATree(Tree &tree) {
    int32_t col = 0, row = 0;
    ASSERT_TRUE(testsupport::FindOpenTree(col, row));
    tree.type = CellObjectAt(col, row);
    tree.cell = row * gTerrain.width + col;
    tree.height = Yards(static_cast<uint32_t>(gHoleObjects[tree.type].heightFixed));
    CellToWorldPoint(tree.base, col, row);
    tree.base.z = TerrainHeightAt(tree.base.x, tree.base.y);
    Vec3 from{tree.base.x, tree.base.y - 12.0f, 0.0f};
    from.z = TerrainHeightAt(from.x, from.y);
    StandAt(from, {tree.base.x, tree.base.y + 150.0f, tree.base.z});
    ASSERT_TRUE(LaunchCrossingAt({0.0f, 60.0f, 0.0f}, tree.base, 0.05f * tree.height, 0.3f * tree.height))
        << "no drive crosses the tree low";
  }

  testsupport::ScratchProgramFolder folder{"object_hits"};
  GolfHarness harness;
  HarnessMode *game = nullptr;
  GolfPlayer *player = nullptr;
  uint8_t randomA = 0, randomB = 0;
};

// A drive at a tree's trunk meets it in the view the program shows and turns
// back short of it; the same drive with the objects out of its way flies on.
// The view's clip distances, which follow the detail settings of the machine
// showing it, have no say: the tree stands nearer the eye than this one.
TEST_F(ObjectHitsTest, ADriveIntoATreeTurnsBackShortOfIt) {
  Tree tree;
  ASSERT_NO_FATAL_FAILURE(SetUpDriveIntoATree(tree));
  SetShotViewLink(nullptr);
  const BallState past = Fly();
  InstallShotView();
  EXPECT_GT(past.position.y, tree.base.y + 5.0f) << "without the tree it flies on";
  gMainView.nearClip = 60.0f;
  // The flight as the ball's own rules have it in the view on the screen.
  const BallState flown = Fly();
  EXPECT_EQ(flown.lastObjectType, tree.type);
  EXPECT_EQ(flown.hitBigTree, 1u);
  EXPECT_EQ(flown.lowHit, 1u);

  PlayShot();
  const ContactRecord &hit = gLastShotLaunch.contacts[0];
  ASSERT_EQ(hit.objectCell, tree.cell) << "the drive meets the tree";
  EXPECT_LE(hit.hitOffset, 0.1f) << "in its trunk";
  EXPECT_FLOAT_EQ(hit.objectHeight, tree.height);
  EXPECT_NEAR(hit.position.y, tree.base.y, 2.0f);
  EXPECT_LT(gShotRestPoint.y, tree.base.y) << "a trunk hit turns the ball back";
  EXPECT_LT(gShotRestPoint.y, past.position.y - 5.0f);
  EXPECT_EQ(gShotRestPoint.x, flown.position.x);
  EXPECT_EQ(gShotRestPoint.y, flown.position.y);
}

// A chip from short of the green into the flagstick drops off it: the
// contact at the pin's cell, the flagstick's mark, and the ball well short
// of where the chip runs without it.
TEST_F(ObjectHitsTest, AChipIntoTheFlagstickDropsOffIt) {
  const int32_t pinCell = gHolePinCells[std::clamp<int>(game->courseSelection.pinSet, 0, 3)];
  ASSERT_GE(pinCell, 0);
  // The flagstick stands at its cell's base point, where the ball meets it.
  Vec3 pin;
  CellToWorldPoint(pin, pinCell % gTerrain.width, pinCell / gTerrain.width);
  pin.z = TerrainHeightAt(pin.x, pin.y);
  HoleObjectShape stick;
  ASSERT_TRUE(gObjectShapeLookup(80, stick)) << "the flagstick has its image";
  const float flag = Yards(static_cast<uint32_t>(stick.height16));
  ASSERT_GT(flag, 1.0f) << "the flagstick stands";
  // Off the green and its fringe, 3 yards on from their edge below the pin.
  Vec3 from = pin;
  for (int i = 0; i < 80; ++i) {
    from.y -= 1.0f;
    const uint8_t s = TerrainSurfaceDetailAt(from.x, from.y) & 0xF0;
    if (s != kSurfGreen && s != kSurfFringe) break;
  }
  from.y -= 3.0f;
  from.z = TerrainHeightAt(from.x, from.y);
  StandAt(from, {pin.x, pin.y + 30.0f, pin.z});
  ASSERT_FALSE(player->IsBallOnGreenOrFringe());
  ASSERT_TRUE(LaunchCrossingAt({0.0f, 12.0f, 0.0f}, pin, 0.3f * flag, 0.6f * flag)) << "no chip crosses the pin";
  SetShotViewLink(nullptr);
  const BallState free = Fly();
  InstallShotView();

  const BallState chip = Fly();
  EXPECT_EQ(chip.contacts[0].objectCell, pinCell);
  EXPECT_EQ(chip.hitFlagstick, 1u);
  EXPECT_EQ(chip.lastObjectType, 80);
  EXPECT_EQ(free.contacts[0].objectCell, -1);
  EXPECT_EQ(free.hitFlagstick, 0u);
  EXPECT_LT(chip.position.y, free.position.y - 3.0f) << "the flagstick takes the chip's pace";
}

// A preview's launch moves an aim more than 45 degrees off the view's
// heading forward in the view the program shows until it lies within them;
// with no view it stays.
TEST_F(ObjectHitsTest, ALaunchKeepsItsAimInTheShotView) {
  Vec3 pin;
  game->GetPinPosition(&pin);
  const Vec3 at = Ball().position;
  StandAt(at, pin);
  const Vec3 eye{gMainView.eyeX, gMainView.eyeY, gMainView.eyeAbsHeight};
  // 20 yards to the right of the eye, level with it.
  const Vec3 aside{eye.x - 20.0f * gMainView.cosHeading, eye.y + 20.0f * gMainView.sinHeading, eye.z};
  auto off = [&](const Vec3 &p) {
    int32_t d = (HeadingBetween(eye, p) - static_cast<int32_t>(gMainView.heading)) & 0xFFFF;
    return d > 32768 ? 65536 - d : d;
  };
  ASSERT_GT(off(aside), 8192);

  SetShotViewLink(nullptr);
  gAimTarget = aside;
  Ball().KeepAimInView();
  EXPECT_EQ(gAimTarget.x, aside.x);
  EXPECT_EQ(gAimTarget.y, aside.y);

  InstallShotView();
  gAimTarget = aside;
  Ball().KeepAimInView();
  EXPECT_LE(off(gAimTarget), 8192);
  EXPECT_GT(off(gAimTarget), 8192 - 1000) << "moved no further than it had to";
  Vec3 before, now;
  ViewWorldToCamera(&gMainView, aside, before);
  ViewWorldToCamera(&gMainView, gAimTarget, now);
  EXPECT_NEAR(now.x, before.x, 0.02f) << "straight forward in the view";
  EXPECT_GT(now.z, before.z);
}

// A shot played again as another machine plays it meets the tree where the
// shooter's did and comes to rest in the same place: from the contacts its
// record brings, with no view at all; or from the view it came with, while
// this machine's own picture has turned away. Turned away with neither, it
// flies past.
TEST_F(ObjectHitsTest, AShotFlownAgainMeetsWhatTheShootersMet) {
  Tree tree;
  ASSERT_NO_FATAL_FAILURE(SetUpDriveIntoATree(tree));
  const BallState launch = Ball();
  const ShotViewPlace shooterView{{gMainView.eyeX, gMainView.eyeY, gMainView.eyeAbsHeight}, gMainView.heading};
  PlayShot();
  ASSERT_EQ(gLastShotLaunch.contacts[0].objectCell, tree.cell);
  const Vec3 rest = gShotRestPoint;
  ContactRecord contacts[20];
  std::memcpy(contacts, gLastShotLaunch.contacts, sizeof contacts);

  struct Case {
    const char *what;
    bool contacts, view, shotView;
    bool same;
  };
  for (const Case &c : {Case{"its contacts, no view", true, false, false, true},
                        Case{"the view it came with", false, true, true, true},
                        Case{"neither, this machine's picture turned away", false, true, false, false}}) {
    SCOPED_TRACE(c.what);
    Ball() = launch;
    if (c.contacts) std::memcpy(Ball().contacts, contacts, sizeof contacts);
    if (c.view) InstallShotView(); else SetShotViewLink(nullptr);
    // The picture swung a quarter turn round the ball.
    ViewOrbitAround(&gMainView, launch.position, 0x4000);
    if (c.shotView) gReceivedShotView = shooterView;
    PlayShot();
    EXPECT_FALSE(gReceivedShotView) << "the shot took it";
    EXPECT_EQ(gShotRestPoint.x == rest.x && gShotRestPoint.y == rest.y && gShotRestPoint.z == rest.z, c.same);
    EXPECT_EQ(gLastShotLaunch.contacts[0].objectCell == tree.cell, c.same);
    StandAt(launch.position, {tree.base.x, tree.base.y + 150.0f, tree.base.z});
  }
}

}  // namespace
