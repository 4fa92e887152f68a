#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "physics_fixture.h"

namespace {

class BallTest : public PhysicsTest {
 protected:
  // A ball lying on the ground at p, moving with v, rolling.
  BallState Rolling(Vec3 p, Vec3 v) {
    BallState ball;
    ball.SetPosition(p);
    ball.moving = 1;
    ball.onGround = 1;
    ball.rolling = 1;
    ball.flightTime = 1.0f;
    ball.SetVelocity(v);
    return ball;
  }
};

TEST_F(BallTest, FreshBallAndPlacing) {
  Flat(20, 20, kSurfFairway);
  BallState ball;
  EXPECT_EQ(ball.pinDistance, 100000.0f);
  EXPECT_EQ(ball.onGround, 1);
  for (const ContactRecord &c : ball.contacts) EXPECT_EQ(c.objectCell, -1);
  ball.SetPosition({1.0f, 2.0f, 0.0f});
  Vec3 old;
  ball.PlaceOnTee(old, {3.0f, 4.0f, 0.0f});
  EXPECT_EQ(old.x, 1.0f);
  EXPECT_EQ(old.y, 2.0f);
  EXPECT_EQ(ball.surfaceType, kSurfTee >> 4);
  EXPECT_EQ(ball.launchPosition.x, 3.0f);
  ball.PlaceInCup(old, {0.0f, 0.0f, 0.0f});
  EXPECT_EQ(ball.inCup, 1);
  EXPECT_EQ(ball.surfaceType, kSurfGreen >> 4);

  ball.SetSpinVector({0.0f, 0.0f, 0.0f});
  EXPECT_EQ(ball.spinRate, 0.0f);
  EXPECT_EQ(ball.spinAxis.x, 0.0f);
  ball.SetSpin({0.0f, 0.0f, 1.0f}, 7.0f, 50.0f);  // vertical direction
  EXPECT_EQ(ball.spinVector.x, 0.0f);
  EXPECT_EQ(ball.spinVector.y, 0.0f);
  EXPECT_EQ(ball.spinVector.z, 7.0f);
  ball.SetSpin({1.0f, 0.0f, 0.3f}, 0.0f, 50.0f);  // back spin: axis (dir.y, -dir.x)
  EXPECT_FLOAT_EQ(ball.spinVector.y, -50.0f);

  // Nothing non-finite gets into a ball from outside.
  ball.SetVelocity({NAN, 1.0f, 0.0f});
  EXPECT_EQ(ball.speed, 0.0f);
  ball.SetSpinVector({0.0f, INFINITY, 0.0f});
  EXPECT_EQ(ball.spinRate, 0.0f);
  ball.SetPosition({NAN, 0.0f, 0.0f});
  EXPECT_TRUE(Vec3IsFinite(ball.position));
}

TEST_F(BallTest, FlightWithoutAirIsAParabola) {
  Flat(200, 200, kSurfFairway);
  BallState ball;
  ball.SetPosition({0.0f, 0.0f, 0.0f});
  ball.SetVelocity({10.0f, 5.0f, 20.0f});
  ball.BeginFlight();
  ball.dragK = 0.0f;
  const float g = ball.gravity.z * -1.0f, dt = 0.025f;
  for (int n = 1; n <= 40; ++n) {
    ball.Step(dt);
    ASSERT_EQ(ball.rolling, 0);
    EXPECT_NEAR(ball.position.x, 10.0f * n * dt, 1e-3f) << n;
    EXPECT_NEAR(ball.position.y, 5.0f * n * dt, 1e-3f) << n;
    EXPECT_NEAR(ball.position.z, 20.0f * n * dt - g * dt * dt * n * (n + 1) / 2.0f, 2e-3f) << n;
    EXPECT_EQ(gLastBallPosition.z, ball.position.z);
  }
}

TEST_F(BallTest, SpinLiftsAndDecays) {
  Flat(200, 200, kSurfFairway);
  auto heightAfter = [&](float backSpin, float &spinOut) {
    BallState ball;
    ball.SetPosition({0.0f, 0.0f, 0.0f});
    const Vec3 v{40.0f, 0.0f, 15.0f};
    ball.SetVelocity(v);
    ball.SetSpin(v, 0.0f, backSpin);
    ball.BeginFlight();
    for (int n = 0; n < 40; ++n) ball.Step(0.025f);
    spinOut = ball.spinRate;
    return ball.position.z;
  };
  float spin = 0.0f, noSpin = 0.0f;
  const float lifted = heightAfter(60.0f, spin);
  const float plain = heightAfter(0.0f, noSpin);
  EXPECT_GT(lifted, plain + 1.0f);
  EXPECT_LT(spin, 60.0f);
  EXPECT_GT(spin, 50.0f);
  // A spin that falls below 1 rev/s in a step becomes exactly 0.
  BallState ball;
  ball.SetPosition({0.0f, 0.0f, 0.0f});
  ball.SetVelocity({30.0f, 0.0f, 10.0f});
  ball.SetSpinVector({0.0f, -1.0001f, 0.0f});
  ball.BeginFlight();
  ball.Step(0.025f);
  EXPECT_EQ(ball.spinRate, 0.0f);
  EXPECT_EQ(ball.spinAxis.y, 0.0f);
}

TEST_F(BallTest, ShotThroughTheCallOrderFliesBouncesRollsAndRests) {
  HoleBuilder b(40, 200);
  b.FillSurface(0, 0, 39, 199, kSurfFairway).FillSurface(10, 85, 30, 130, kSurfGreen);
  Install(b);
  link.pin = {0.0f, 50.0f, 0.0f};
  link.target = {1.0f, 2.0f, 3.0f};
  BallState player;
  Vec3 old;
  player.PlaceOnTee(old, {0.0f, -80.0f, 0.0f});
  BallState ball = player;
  ball.CopyContacts(player);
  const Vec3 v{0.0f, 30.0f, 14.0f};
  ball.SetVelocity(v);
  ball.SetSpin(v, 0.0f, 40.0f);
  ball.LoadAirConstants();
  Vec3 oldWind;
  ball.SwapWind(oldWind, {0.5f, 0.0f, 0.0f});
  ball.BeginFlight();
  // The first phase update of a shot never bounces.
  EXPECT_EQ(ball.bounceCount, 0);
  EXPECT_EQ(ball.velocity.z, 14.0f);
  bool flew = false, rolled = false;
  float apex = 0.0f;
  int n = 0;
  while (ball.IsInFlight() && n < 4000) {
    if (ball.rolling) {
      rolled = true;
      ball.Step(0.0125f);
      ball.Step(0.0125f);
    } else {
      flew = true;
      ball.Step(0.025f);
    }
    apex = std::fmax(apex, ball.position.z);
    ++n;
  }
  EXPECT_TRUE(flew);
  EXPECT_TRUE(rolled);
  EXPECT_GT(apex, 5.0f);
  EXPECT_GE(ball.bounceCount, 1);
  EXPECT_EQ(ball.moving, 0);
  EXPECT_EQ(ball.onGround, 1);
  EXPECT_EQ(ball.speed, 0.0f);
  EXPECT_EQ(ball.position.z, TerrainHeightAt(ball.position.x, ball.position.y));
  EXPECT_EQ(ball.surfaceType, TerrainSurfaceDetailAt(ball.position.x, ball.position.y) >> 4);
  EXPECT_EQ(ball.lastGoodLanding.y, ball.position.y);
  EXPECT_GT(ball.position.y, -15.0f);  // on the green, which starts at y = -15
  EXPECT_EQ(ball.surfaceType, kSurfGreen >> 4);
  EXPECT_EQ(gBallReachedGreen, 1);
  // It stopped following the ball at the first bounce, still in the air.
  EXPECT_GT(gLastBallPosition.z, 0.0f);
  EXPECT_LT(gLastBallPosition.y, ball.position.y);
}

TEST_F(BallTest, RollDragRisesToAt225TimesWhenSlow) {
  Flat(40, 40, kSurfGreen);
  link.pin = {15.0f, 15.0f, 0.0f};
  gSurfacePhysics[7].friction = 0.0f;  // only the roll drag acts
  const float L = gSurfacePhysics[7].length, drag = gSurfacePhysics[7].dragCoef, dt = 0.001f;
  struct Case {
    float speed, factor;
  } cases[] = {{0.5f * L, 225.0f}, {L, 225.0f}, {2.0f * L, 56.25f}, {5.0f * L, 9.0f}, {15.0f * L, 1.0f}, {20.0f * L, 1.0f}};
  for (const Case &c : cases) {
    BallState ball = Rolling({0.0f, 0.0f, 0.0f}, {c.speed, 0.0f, 0.0f});
    ball.SetSpinVector({0.0f, 100.0f, 0.0f});  // keeps the contact point fast, so the ball does not stop
    ball.dragK = 0.0f;
    ball.Step(dt);
    ASSERT_EQ(ball.moving, 1) << c.speed;
    EXPECT_NEAR(ball.velocity.x, c.speed - drag * c.factor * c.speed * dt, c.speed * 1e-5f) << c.speed;
  }
}

TEST_F(BallTest, CupCaptureAndRimThrow) {
  Flat(20, 20, kSurfGreen);
  PinAt(0.0f, 0.0f);
  struct Case {
    float dc, speed;
    bool captured, thrown;
  } cases[] = {
      {0.0f, 3.5f, true, false},  {0.0f, 3.6f, false, true},  {0.03f, 3.0f, true, false},
      {0.06f, 1.79f, true, false}, {0.06f, 1.81f, false, true}, {0.0f, 6.5f, false, false},
  };
  for (const Case &c : cases) {
    BallState ball = Rolling({c.dc, 0.0f, 0.0f}, {-c.speed, 0.0f, 0.0f});
    ball.ResolveGroundContact();
    EXPECT_EQ(ball.inCup, c.captured) << c.dc << " " << c.speed;
    EXPECT_EQ(ball.rimDone, c.thrown) << c.dc << " " << c.speed;
    if (c.captured) {
      EXPECT_EQ(ball.holedSpeed, c.speed);
    }
    if (c.thrown) {
      const float q = (c.dc / 0.06f * 10.0f) * (c.dc / 0.06f * 10.0f);
      EXPECT_FLOAT_EQ(ball.velocity.z, (100.0f - q) / 100.0f * 1.9f);
      EXPECT_EQ(ball.onGround, 0);
      // Back on the ground in the cup: no second throw.
      ball.position.z = 0.0f;
      ball.velocity = {-3.0f, 0.0f, 0.0f};
      ball.speed = 3.0f;
      ball.ResolveGroundContact();
      EXPECT_EQ(ball.velocity.z, 0.0f);
      EXPECT_EQ(ball.inCup, 0);
    }
  }
  // With the cup switched off nothing is captured.
  gCupDisabled = 1;
  BallState ball = Rolling({0.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f});
  ball.ResolveGroundContact();
  EXPECT_EQ(ball.inCup, 0);
}

TEST_F(BallTest, LipDeflectsAtMostThreeTimes) {
  Flat(20, 20, kSurfGreen);
  PinAt(0.0f, 0.0f);
  BallState ball = Rolling({0.07f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f});
  for (int k = 1; k <= 5; ++k) {
    ball.position = {0.07f, 0.0f, 0.0f};
    ball.prevPosition = ball.position;
    ball.SetVelocity({0.0f, 2.0f, 0.0f});
    ball.ResolveGroundContact();
    EXPECT_EQ(ball.lipCount, k < 3 ? k : 3);
    EXPECT_NEAR(ball.speed, 2.0f, 1e-5f);
    if (k <= 3) {
      EXPECT_NE(ball.velocity.x, 0.0f) << k;
    } else {
      EXPECT_EQ(ball.velocity.x, 0.0f) << k;
    }
  }
  EXPECT_EQ(ball.lipHit, 1);
  // From the pin's own spot the heading to the pin is that of a zero delta
  // (an eighth of a turn), not 0: a ball heading 0.4 rad then bends left.
  ball = Rolling({0.07f, 0.0f, 0.0f}, {2.0f * std::cos(0.4f), 2.0f * std::sin(0.4f), 0.0f});
  ball.prevPosition = {0.0f, 0.0f, 0.0f};
  ball.ResolveGroundContact();
  EXPECT_EQ(ball.lipCount, 1);
  EXPECT_GT(std::atan2(ball.velocity.y, ball.velocity.x), 0.6f);
}

TEST_F(BallTest, RollingIntoTheCupSinksAndRests) {
  Flat(20, 20, kSurfGreen);
  PinAt(0.0f, 0.0f);
  BallState ball = Rolling({0.5f, 0.0f, 0.0f}, {-1.5f, 0.0f, 0.0f});
  ball.BeginFlight();
  ball.rolling = 1;
  RunShot(ball);
  EXPECT_EQ(ball.moving, 0);
  EXPECT_EQ(ball.inCup, 1);
  EXPECT_LE(ball.position.z, -1.0f / 36.0f);
  EXPECT_LT(std::fabs(ball.position.x), 0.06f);
  EXPECT_EQ(ball.surfaceType, kSurfGreen >> 4);
}

TEST_F(BallTest, WaterAndOutOfBoundsStop) {
  HoleBuilder b(40, 40);
  b.FillSurface(0, 0, 39, 39, kSurfFairway).FillSurface(0, 0, 39, 17, kSurfWater).FillSurface(0, 30, 39, 39, 0xD0);
  Install(b);
  link.pin = {0.0f, 15.0f, 0.0f};
  // Rolling toward -y into the water (rows 0-17 lie below y = -2).
  BallState ball = Rolling({0.5f, 0.5f, 0.0f}, {0.0f, -6.0f, 0.0f});
  RunShot(ball);
  EXPECT_EQ(ball.moving, 0);
  EXPECT_EQ(ball.inWater, 1);
  EXPECT_EQ(ball.surfaceType, kSurfWater >> 4);
  // With the hole's water switch off, water is ground like any other.
  gWaterBehaviour = 0;
  ball = Rolling({0.5f, 0.5f, 0.0f}, {0.0f, -6.0f, 0.0f});
  RunShot(ball);
  EXPECT_EQ(ball.moving, 0);
  EXPECT_EQ(ball.inWater, 0);
  gWaterBehaviour = 1;
  // A surface the hole marks out of bounds stops the ball where it lands.
  gHoleOBCode1 = 0xD0;
  ball = BallState();
  ball.SetPosition({0.5f, 0.5f, 0.0f});
  ball.SetVelocity({0.0f, 8.0f, 8.0f});
  ball.BeginFlight();
  RunShot(ball);
  EXPECT_EQ(ball.moving, 0);
  EXPECT_EQ(ball.surfaceType, 0xD);
  EXPECT_LT(ball.position.y, 14.0f);  // where it came down, no roll
  // Off the grid: out of bounds, at rest once below -6.
  ball = BallState();
  ball.SetPosition({15.0f, 5.0f, 0.0f});
  ball.SetVelocity({-25.0f, 0.0f, 10.0f});
  ball.BeginFlight();
  RunShot(ball);
  EXPECT_EQ(ball.moving, 0);
  EXPECT_EQ(ball.surfaceType, kSurfOB >> 4);
  EXPECT_LT(ball.position.x, -20.0f);
  EXPECT_EQ(ball.position.z, -7.0f);
}

// Runs a shot past the grid's edge. Off the grid the ball may climb no
// higher than it had been before the edge, or than its vertical speed at the
// edge could carry it against gravity.
struct EdgeRun {
  bool left = false;
  float apexBefore = -1e9f, limit = 0.0f, apexAfter = -1e9f;
  int iterations = 0;
};
EdgeRun RunOverTheEdge(BallState &ball) {
  EdgeRun run;
  const float g = -ball.gravity.z;
  while (ball.IsInFlight() && run.iterations < 4000) {
    const float z0 = ball.position.z, vz0 = std::fmax(ball.velocity.z, 0.0f);
    if (ball.rolling) {
      ball.Step(0.0125f);
      ball.Step(0.0125f);
    } else {
      ball.Step(0.025f);
    }
    ++run.iterations;
    if (!run.left && ball.surfaceType == (kSurfOB >> 4)) {
      run.left = true;
      run.apexBefore = std::fmax(run.apexBefore, z0);
      run.limit = std::fmax(run.apexBefore, z0 + vz0 * vz0 / (2.0f * g)) + 0.05f;
    }
    if (run.left) run.apexAfter = std::fmax(run.apexAfter, ball.position.z);
    else run.apexBefore = std::fmax(run.apexBefore, ball.position.z);
  }
  return run;
}

TEST_F(BallTest, BallsRolledOrFlownOffEveryEdgeFallBelowItAndRest) {
  // Sloping ground, so that each edge lies at its own height.
  HoleBuilder b(24, 24);
  b.Heights([](float x, float z) { return 0.04f * x - 0.03f * z + 0.2f * std::sin(0.7f * x); });
  b.FillSurface(0, 0, 23, 23, kSurfFairway).FillSurface(8, 8, 15, 15, kSurfRough);
  Install(b);
  PinAt(0.0f, 0.0f);
  // Each way out and how far from the middle the ball leaves (cells are
  // found by truncation, so +x and -y reach half a cell further).
  const struct {
    Vec3 d;
    float edge;
  } ways[] = {{{1.0f, 0.0f, 0.0f}, 12.5f}, {{-1.0f, 0.0f, 0.0f}, 11.5f}, {{0.0f, 1.0f, 0.0f}, 11.5f},
              {{0.0f, -1.0f, 0.0f}, 12.5f}};
  for (const auto &way : ways) {
    const Vec3 &d = way.d;
    // Rolled from just inside the edge.
    for (float speed : {1.5f, 4.0f, 8.0f, 14.0f, 21.5f}) {
      const float x = d.x * (way.edge - 0.6f), y = d.y * (way.edge - 0.6f);
      BallState ball = Rolling({x, y, TerrainHeightAt(x, y)}, Vec3Scale(d, speed));
      const EdgeRun run = RunOverTheEdge(ball);
      const std::string what = "rolled " + std::to_string(d.x) + "," + std::to_string(d.y) + " at " +
                               std::to_string(speed);
      ASSERT_TRUE(run.left) << what << " rests at " << ball.position.x << "," << ball.position.y;
      EXPECT_EQ(ball.moving, 0) << what;
      EXPECT_LT(run.iterations, 4000) << what;
      EXPECT_EQ(ball.surfaceType, kSurfOB >> 4) << what;
      EXPECT_LE(ball.position.z, -6.0f) << what;
      EXPECT_LE(run.apexAfter, run.limit) << what;
      EXPECT_LT(std::fabs(Vec3Dot(ball.position, d)), 12.0f + speed * 2.0f) << what;
    }
    // Flown from the middle, crossing the edge rising, near the top and falling.
    for (const Vec3 v : {Vec3{40.0f, 0.0f, 10.0f}, Vec3{15.0f, 0.0f, 12.0f}, Vec3{25.0f, 0.0f, 3.0f}}) {
      BallState ball;
      ball.SetPosition({0.0f, 0.0f, TerrainHeightAt(0.0f, 0.0f)});
      ball.SetVelocity({d.x * v.x + d.y * v.y, d.y * v.x - d.x * v.y, v.z});
      ball.BeginFlight();
      const EdgeRun run = RunOverTheEdge(ball);
      const std::string what = "flown " + std::to_string(d.x) + "," + std::to_string(d.y) + " at " +
                               std::to_string(v.x) + "," + std::to_string(v.z);
      ASSERT_TRUE(run.left) << what;
      EXPECT_EQ(ball.moving, 0) << what;
      EXPECT_EQ(ball.surfaceType, kSurfOB >> 4) << what;
      EXPECT_LE(ball.position.z, -6.0f) << what;
      EXPECT_LE(run.apexAfter, run.limit) << what;
    }
  }
}

TEST_F(BallTest, DriveThatRunsOffTheEndOfTheHoleRestsBeyondIt) {
  HoleBuilder b(60, 300);
  b.Heights([](float x, float z) { return 0.02f * x + 0.5f * std::sin(z * 0.05f); });
  b.FillSurface(0, 0, 59, 299, kSurfRough).FillSurface(20, 0, 40, 299, kSurfFairway);
  Install(b);
  link.pin = {0.0f, 140.0f, TerrainHeightAt(0.0f, 140.0f)};
  BallState ball = LaunchedBall({2.0f, -5.0f, TerrainHeightAt(2.0f, -5.0f)}, {-3.0f, 52.0f, 19.0f}, 6.0f, 48.0f);
  const EdgeRun run = RunOverTheEdge(ball);
  ASSERT_TRUE(run.left) << ball.position.y;
  EXPECT_EQ(ball.moving, 0);
  EXPECT_LE(ball.position.z, -6.0f);
  EXPECT_GT(ball.position.y, 149.5f);
  EXPECT_LT(ball.position.y, 250.0f);
  EXPECT_LE(run.apexAfter, run.limit);
}

TEST_F(BallTest, BounceKeepsAShareOfTheEnergyByImpactAngle) {
  // No spin and no scatter: the tangential part loses one friction impulse
  // of 0.75 s (0.45 x keep x cosA x cosA of itself), the normal part comes
  // back times 1.2 x the surface's bounce, and the whole is scaled by
  // 0.3 x (2.7 - cosA).
  Flat(20, 20, kSurfFairway);
  gNoScatter = 1;
  const float e = 1.2f * 0.5f, keep = 0.52f;  // fairway, middle firmness
  struct Case {
    Vec3 v;
  } cases[] = {{{0.0f, 0.0f, -10.0f}}, {{8.0f, 0.0f, -6.0f}}, {{0.0f, 12.0f, -5.0f}}, {{-20.0f, 0.0f, -2.0f}}};
  for (const Case &c : cases) {
    BallState ball = Rolling({0.0f, 0.0f, 0.0f}, c.v);
    ball.Bounce({0.0f, 0.0f, 1.0f}, c.v.z, {3.0f, 4.0f, 0.0f});
    const float cosA = -c.v.z / Vec3Length(c.v);
    const float keepT = 1.0f - 0.75f * 0.45f * keep * cosA * cosA, scale = 0.3f * (2.7f - cosA);
    EXPECT_NEAR(ball.velocity.x, c.v.x * keepT * scale, 1e-4f) << c.v.x << "," << c.v.z;
    EXPECT_NEAR(ball.velocity.y, c.v.y * keepT * scale, 1e-4f) << c.v.y << "," << c.v.z;
    EXPECT_NEAR(ball.velocity.z, -c.v.z * e * scale, 1e-4f) << c.v.x << "," << c.v.z;
    EXPECT_NEAR(ball.speed, Vec3Length(ball.velocity), 1e-5f);
    EXPECT_EQ(ball.bounceCount, 1);
  }
}

TEST_F(BallTest, BackSpinPullsASlowBallBackWithoutRebound) {
  // Backspin strong enough to turn the ground-level motion round: below
  // 10 yd/s the ball checks back (its horizontal speed times 1 + keep x cosA
  // after the friction) and does not rebound; from 10 yd/s it rebounds.
  Flat(20, 20, kSurfGreen);
  gNoScatter = 1;
  const float keep = 0.8f;  // green, middle speed
  for (float speed : {6.0f, 9.95f, 10.05f, 14.0f}) {
    const Vec3 v = Vec3Scale(Vec3{0.6f, 0.0f, -0.8f}, speed);
    BallState ball = Rolling({0.0f, 0.0f, 0.0f}, v);
    ball.SetSpinVector({0.0f, -300.0f, 0.0f});  // back spin for a ball going +x
    ball.Bounce({0.0f, 0.0f, 1.0f}, v.z, {3.0f, 4.0f, 0.0f});
    if (speed < 10.0f) {
      EXPECT_EQ(ball.velocity.z, 0.0f) << speed;
      EXPECT_LT(ball.velocity.x, 0.0f) << speed;
      // Back over the same friction without the check-back factor: the
      // ratio of the two is 1 + keep x cosA.
      BallState rubbed = Rolling({0.0f, 0.0f, 0.0f}, v);
      rubbed.SetSpinVector({0.0f, -300.0f, 0.0f});
      rubbed.velocity.z = 0.0f;
      rubbed.ApplyGroundFriction(keep * 0.8f, 0.2f * 0.35f, {0.0f, 0.0f, 1.0f}, 0.75f, 0.8f, 0.04f);
      EXPECT_NEAR(ball.velocity.x, rubbed.velocity.x * (1.0f + keep * 0.8f) * 0.3f * 1.9f, 1e-3f) << speed;
    } else {
      EXPECT_NEAR(ball.velocity.z, -v.z * 1.2f * 0.4f * 0.3f * 1.9f, 1e-4f) << speed;
    }
  }
}

TEST_F(BallTest, RollingOntoADraggierSurfaceHops) {
  // Table byte 0x92 (index 1) is above 128: the surface change makes the
  // ball hop by k x speed up, k = new drag / old drag x 0.125 at most 0.75,
  // and loses k of its horizontal speed, when it rolls faster than 4 L of
  // the new surface.
  Flat(20, 20, kSurfFairway);
  link.conditions.fairwayFirmness = 0;  // the fairway's roll drag as in the table
  ASSERT_GT(gRandomTable[1], 128);
  const float fast = 257.5f / 297.0f;  // index 257: byte 1
  const float slow = 1.5f / 297.0f;    // index 1 too, but below 4 L
  struct Case {
    uint8_t from, to;
    float speed, k;
  } cases[] = {
      {kSurfFairway, kSurfRough, fast, 1.0f / 0.45f * 0.125f},
      {kSurfFairway, kSurfHeavyRough, fast, 1.5f / 0.45f * 0.125f},
      {kSurfGreen, kSurfBunker, fast, 1.5f / 0.35f * 0.125f},
      {kSurfCartpath, kSurfHeavyRough, fast, 0.75f},  // 0.815 capped
      {kSurfRough, kSurfFairway, fast, 0.0f},         // less drag: no hop
      {kSurfFairway, kSurfHeavyRough, slow, 0.0f},    // below 4 L
      {kSurfRough, kSurfRough, fast, 0.0f},           // no change
  };
  for (const Case &c : cases) {
    BallState ball = Rolling({0.0f, 0.0f, 0.0f}, {c.speed * 0.6f, c.speed * 0.8f, 0.0f});
    ball.RollSurfaceTransition(c.from, c.to);
    EXPECT_NEAR(ball.velocity.z, c.k * c.speed, 1e-6f) << int(c.from) << ">" << int(c.to);
    EXPECT_NEAR(ball.velocity.x, c.speed * 0.6f * (1.0f - c.k), 1e-6f) << int(c.from) << ">" << int(c.to);
    EXPECT_NEAR(ball.velocity.y, c.speed * 0.8f * (1.0f - c.k), 1e-6f) << int(c.from) << ">" << int(c.to);
  }
}

TEST_F(BallTest, LipBendsThePathByTheDistanceFromTheCup) {
  // On the lip (0.06 to 0.0806 yd from the pin) a slow ball turns by
  // (d / 0.06 x 10)^2 / 100 x 0.175 radians, toward the side the pin is on,
  // and keeps its speed.
  Flat(20, 20, kSurfGreen);
  PinAt(0.0f, 0.0f);
  for (float dc : {0.062f, 0.07f, 0.08f}) {
    const float q = dc / 0.06f * 10.0f, turn = q * q / 100.0f * 0.175f;
    for (float side : {1.0f, -1.0f}) {
      // Going +y past the pin: with the pin at -x of the ball the path bends
      // left (more heading), with it at +x right.
      BallState ball = Rolling({side * dc, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f});
      ball.ResolveGroundContact();
      ASSERT_EQ(ball.lipCount, 1) << dc;
      const float heading = std::atan2(ball.velocity.y, ball.velocity.x);
      EXPECT_NEAR(heading, 1.5707964f + side * turn, 1e-3f) << dc << " " << side;
      EXPECT_NEAR(ball.speed, 2.0f, 1e-5f);
      EXPECT_NEAR(Vec3Length(ball.velocity), 2.0f, 1e-4f);
    }
  }
}

TEST_F(BallTest, StopThresholdIsFiveTimesTheStoppingLength) {
  // A ball on the ground slower than L stops once its contact point moves no
  // faster than 5 L.
  struct Case {
    uint8_t surface;
    float speedInL, contactInL;
    bool stops;
  } cases[] = {
      {kSurfGreen, 0.9f, 4.9f, true},   {kSurfGreen, 0.9f, 5.1f, false}, {kSurfGreen, 1.1f, 0.0f, false},
      {kSurfRough, 0.5f, 4.99f, true},  {kSurfRough, 0.5f, 5.05f, false},
      {kSurfFairway, 1.0f, 5.0f, true}, {kSurfFairway, 0.2f, 6.0f, false},
  };
  for (const Case &c : cases) {
    Flat(20, 20, c.surface);
    link.pin = {8.0f, 8.0f, 0.0f};
    const float L = gSurfacePhysics[c.surface >> 4].length;
    BallState ball = Rolling({0.25f, 0.5f, 0.0f}, {c.speedInL * L, 0.0f, 0.0f});
    ball.contactSpeed = c.contactInL * L;
    ball.UpdatePhase();
    EXPECT_EQ(ball.moving == 0, c.stops) << int(c.surface) << " " << c.speedInL << " " << c.contactInL;
  }
}

TEST_F(BallTest, RimThrowsAFastBallOffTheCup) {
  // Not captured and slower than 6 yd/s: the rim pushes the ball back along
  // its heading turned by q x pi x 0.0025 by m = (100 - q)/100 x 2.5 +
  // (9.5 - speed) x 0.2 and throws it up.
  Flat(20, 20, kSurfGreen);
  PinAt(0.0f, 0.0f);
  struct Case {
    float dc, speed;
  } cases[] = {{0.03f, 4.0f}, {0.045f, 3.0f}, {0.015f, 5.9f}, {0.0599f, 2.0f}};
  for (const Case &c : cases) {
    // Rolling toward -x with the pin ahead: the heading to the pin equals
    // the ball's, so the turn is taken off.
    BallState ball = Rolling({c.dc, 0.0f, 0.0f}, {-c.speed, 0.0f, 0.0f});
    ball.ResolveGroundContact();
    ASSERT_EQ(ball.rimDone, 1) << c.dc << " " << c.speed;
    const float q = (c.dc / 0.06f * 10.0f) * (c.dc / 0.06f * 10.0f);
    const float h = 3.1415927f - q * 3.1415927f * 0.0025f;
    const float m = (100.0f - q) / 100.0f * 2.5f + (6.0f - c.speed + 3.5f) * 0.2f;
    EXPECT_NEAR(ball.velocity.x, -c.speed - m * std::cos(h), 2e-3f) << c.dc << " " << c.speed;
    EXPECT_NEAR(ball.velocity.y, -m * std::sin(h), 2e-3f) << c.dc << " " << c.speed;
    EXPECT_FLOAT_EQ(ball.velocity.z, (100.0f - q) / 100.0f * 1.9f);
  }
}

TEST_F(BallTest, LieVariantOnStoppingComesFromX) {
  // x = 0.25 gives the percent 0, 0.0625 gives 24, 0.125 gives 48.
  struct Case {
    uint8_t surface;
    float x;
    uint8_t before, after;
  } cases[] = {
      {kSurfRough, 0.25f, 0, kLieSunk},     {kSurfRough, 0.0625f, 0, 0},
      {kSurfRough, 0.25f, kLieNestled, kLieNestled},
      {kSurfHeavyRough, 0.0625f, 0, kLieBuried}, {kSurfHeavyRough, 0.125f, 0, 0},
      {kSurfBunker, 0.0625f, kLieNestled, kLieBuried}, {kSurfBunker, 0.125f, kLieNestled, kLieNestled},
      {kSurfFairway, 0.25f, kLieNestled, 0},
  };
  for (const Case &c : cases) {
    Flat(20, 20, c.surface);
    link.pin = {5.0f, 5.0f, 0.0f};
    for (int again = 0; again < 2; ++again) {
      BallState ball = Rolling({c.x, 0.5f, 0.0f}, {0.0f, 0.0f, 0.0f});
      ball.lieVariant = c.before;
      ball.contactSpeed = 0.0f;
      ball.UpdatePhase();
      EXPECT_EQ(ball.moving, 0);
      EXPECT_EQ(ball.lieVariant, c.after) << int(c.surface) << " " << c.x;
    }
  }
}

TEST_F(BallTest, RestSlopeClass) {
  struct Case {
    float kx, ky;
    uint8_t before, want;
  } cases[] = {
      {0.0f, 0.0f, 0, 0},    {0.0f, 0.0f, 5, 5},     {0.1f, 0.0f, 0, 7},  {-0.1f, 0.0f, 0, 9},
      {0.05f, 0.0f, 0, 6},   {-0.05f, 0.0f, 0, 8},   {0.0f, 0.1f, 0, 3},  {0.0f, -0.1f, 0, 5},
      {0.0f, 0.05f, 0, 2},   {0.0f, -0.05f, 0, 4},   {-0.1f, 0.05f, 0, 9},
  };
  for (const Case &c : cases) {
    HoleBuilder b(40, 40);
    b.Heights([&](float x, float z) { return c.kx * x + c.ky * z; });
    Install(b);
    BallState ball;
    ball.SetPosition({0.0f, 0.0f, 0.0f});
    ball.slopeClass = c.before;
    ball.RestSlopeClass({0.0f, 10.0f, TerrainHeightAt(0.0f, 10.0f)});
    EXPECT_EQ(ball.slopeClass, c.want) << c.kx << " " << c.ky;
  }
}

TEST_F(BallTest, FinalLieMovesOffObjectsAndInsideTheMargin) {
  HoleBuilder b(20, 20);
  b.Object(10, 9, 40).Object(10, 10, 130);  // a tree and a footprint cell below it
  b.Object(5, 9, 80).Object(5, 10, 130);    // a pin flag and its footprint
  Install(b);
  BallState ball;
  ball.SetPosition({-0.5f, 0.5f, 0.0f});  // cell (10, 10)
  ball.ResolveFinalLie();
  EXPECT_EQ(ball.position.x, -0.5f);
  EXPECT_EQ(ball.position.y, 1.5f);
  ball.SetPosition({4.5f, 0.5f, 0.0f});  // cell (5, 10): leads to the pin flag
  ball.ResolveFinalLie();
  EXPECT_EQ(ball.position.y, 0.5f);
  ball.SetPosition({8.0f, -8.5f, 0.0f});  // 2 yards inside the edge
  ball.ResolveFinalLie();
  EXPECT_EQ(ball.position.x, 7.0f);
  EXPECT_EQ(ball.position.y, -7.0f);
  EXPECT_EQ(ball.moving, 0);
}

TEST_F(BallTest, ProbingBallFoundBelowTheGroundGoesBackToTheCrossing) {
  Flat(20, 20, kSurfFairway);
  PinAt(8.0f, 8.0f);
  // The last step went from 0.15 above the ground to 0.1 below it; in fifths
  // back along it the point 0.2 yards back lies on the ground.
  for (const uint8_t probe : {0, 1}) {
    BallState ball = Rolling({0.5f, 0.0f, -0.1f}, {-4.0f, 0.0f, -2.0f});
    ball.prevPosition = {1.0f, 0.0f, 0.15f};
    ball.rolling = 0;
    ball.probeMode = probe;
    ball.ResolveGroundContact();
    EXPECT_NEAR(ball.position.x, probe ? 0.7f : 0.5f, 1e-5f) << int(probe);
    EXPECT_NEAR(ball.position.z, 0.0f, 1e-5f) << int(probe);
    EXPECT_EQ(ball.onGround, 1);
  }
}

TEST_F(BallTest, NoNonFiniteStateFromAnyStep) {
  Flat(100, 100, kSurfFairway);
  gPhysicsWorld.airDensity = INFINITY;  // as a world file with absurd values would give
  BallState ball;
  ball.SetPosition({0.0f, 0.0f, 0.0f});
  ball.SetVelocity({20.0f, 0.0f, 20.0f});
  ball.SetSpin({1.0f, 0.0f, 0.0f}, 5.0f, 40.0f);
  ball.BeginFlight();
  RunShot(ball);
  EXPECT_EQ(ball.moving, 0);
  EXPECT_TRUE(Vec3IsFinite(ball.position));
  EXPECT_TRUE(Vec3IsFinite(ball.velocity));
  EXPECT_TRUE(Vec3IsFinite(ball.spinVector));
}

class FixedView final : public ShotViewLink {
 public:
  bool GetShotViewOrigin(Vec3 &out) override {
    out = origin;
    return true;
  }
  Vec3 origin;
};

TEST_F(BallTest, WaterAndSandNearTheAim) {
  HoleBuilder b(40, 200);
  b.FillSurface(0, 0, 39, 199, kSurfWater).FillSurface(0, 0, 39, 99, kSurfSand);
  Install(b);
  FixedView view;
  view.origin = {0.0f, -90.0f, 0.0f};
  SetShotViewLink(&view);
  link.aim = {0.0f, 10.0f, 0.0f};  // 100 yards from the view
  link.pin = {0.0f, 50.0f, 0.0f};
  struct Case {
    float y, vz;
    bool water, sand;
  } cases[] = {{30.0f, -5.0f, true, false}, {-20.0f, -5.0f, false, false}, {-10.0f, -5.0f, false, true},
               {-0.5f, -5.0f, false, true}, {30.0f, 2.0f, false, false}};
  for (const Case &c : cases) {
    BallState ball = Rolling({0.5f, c.y, 0.0f}, {0.0f, 10.0f, c.vz});
    ball.ResolveGroundContact();
    EXPECT_EQ(ball.waterNearAim, c.water) << c.y;
    EXPECT_EQ(ball.sandNearAim, c.sand) << c.y;
  }
  SetShotViewLink(nullptr);
}

TEST_F(BallTest, AlternateModelFliesRestsAndPlugs) {
  Flat(60, 300, kSurfFairway);
  link.pin = {0.0f, 100.0f, 0.0f};
  BallState ball = LaunchedBall({0.0f, -120.0f, 0.0f}, {0.0f, 50.0f, 18.0f}, 3.0f, 45.0f, 1);
  RunShot(ball);
  EXPECT_EQ(ball.moving, 0);
  EXPECT_GT(ball.bounceCount, 0);
  EXPECT_GT(ball.position.y, -20.0f);
  EXPECT_TRUE(Vec3IsFinite(ball.position));
  // A steep, fast landing plugs by the percent from the height and the pin
  // offset: 0.25 gives 24 (below 30 for Sand, not below 15 for a Bunker),
  // 0.125 gives 12.
  struct Case {
    uint8_t surface;
    float pinOffsetY;
    bool plugged;
  } cases[] = {{kSurfSand, 0.25f, true}, {kSurfBunker, 0.25f, false}, {kSurfBunker, 0.125f, true},
               {kSurfSand, 0.5f, false}};
  for (const Case &c : cases) {
    Flat(20, 20, c.surface);
    BallState b2 = Rolling({0.0f, 0.0f, 0.0f}, {0.0f, 5.0f, -40.0f});
    b2.altModel = 1;
    b2.lieVariant = kLieBuried;
    b2.AlternateBounce({0.0f, 0.0f, 1.0f}, -40.0f, {0.0f, c.pinOffsetY, 0.0f});
    EXPECT_EQ(b2.moving == 0, c.plugged) << int(c.surface) << " " << c.pinOffsetY;
    if (c.plugged) {
      EXPECT_EQ(b2.lieVariant, kLieNestled);
    }
  }
}

TEST_F(BallTest, RecordBytes) {
  BallState ball;
  ball.velocity = {1.5f, -2.0f, 3.25f};
  ball.spinVector = {0.0f, 42.0f, 0.0f};
  ball.contacts[3].objectCell = 77;
  ball.mishit = -1;
  ball.slopeAcross = 0.125f;
  uint8_t bytes[kBallRecordSize];
  WriteBallRecord(ball, bytes);
  float v;
  std::memcpy(&v, bytes + 148, 4);
  EXPECT_EQ(v, 1.5f);
  std::memcpy(&v, bytes + 176, 4);
  EXPECT_EQ(v, 42.0f);
  EXPECT_EQ(bytes[208 + 3 * 32], 77);
  EXPECT_EQ(bytes[876], 0xFF);
  BallState back;
  ReadBallRecord(back, bytes);
  uint8_t again[kBallRecordSize];
  WriteBallRecord(back, again);
  EXPECT_EQ(std::memcmp(bytes, again, kBallRecordSize), 0);
  // A received record with a non-finite value reads it as 0.
  const float nan = NAN;
  std::memcpy(bytes + 76, &nan, 4);
  ReadBallRecord(back, bytes);
  EXPECT_EQ(back.position.x, 0.0f);
}

// Records the game writes at every stage of a shot, and in the thinnest and
// the densest atmosphere a world can have.
std::vector<BallState> RealBalls(TestGameLink &link) {
  std::vector<BallState> balls;
  balls.emplace_back();
  link.pin = {0.0f, 60.0f, 0.0f};
  for (uint32_t alt : {0u, 1u}) {
    BallState b = LaunchedBall({0.0f, -80.0f, 0.0f}, {1.0f, 45.0f, 16.0f}, 5.0f, 50.0f, alt);
    for (int i = 0; i < 30; ++i) b.Step(0.025f);
    balls.push_back(b);  // in the air
    int n = 0;
    while (b.IsInFlight() && !b.rolling && n++ < 4000) b.Step(0.025f);
    balls.push_back(b);  // rolling
    RunShot(b);
    balls.push_back(b);  // at rest
  }
  BallState off;
  off.SetPosition({0.0f, 0.0f, 0.0f});
  off.SetVelocity({60.0f, 0.0f, 10.0f});
  off.BeginFlight();
  RunShot(off);
  balls.push_back(off);  // at rest off the grid
  const PhysicsWorld saved = gPhysicsWorld;
  for (bool thin : {true, false}) {
    gPhysicsWorld.gravity = thin ? 0.001f : kMaxGravity;
    gPhysicsWorld.SetHeightAsl(thin ? kMaxHeightAslM : kMinHeightAslM);
    gPhysicsWorld.SetTemperature(thin ? kMaxTemperatureC : kMinTemperatureC);
    balls.emplace_back();
    // Under the weakest gravity a lofted ball is still up when the shot's
    // time runs out.
    BallState lofted = LaunchedBall({0.0f, 0.0f, 0.0f}, {0.0f, 5.0f, 20.0f}, 0.0f, 30.0f);
    const int iterations = RunShot(lofted);
    EXPECT_EQ(lofted.moving, 0);
    if (thin) {
      EXPECT_GE(lofted.flightTime, kMaxShotSeconds) << iterations;
    }
    balls.push_back(lofted);
  }
  gPhysicsWorld = saved;
  return balls;
}

TEST_F(BallTest, RecordsTheGameWritesReadBackWhole) {
  Flat(40, 200, kSurfFairway);
  for (const BallState &ball : RealBalls(link)) {
    uint8_t bytes[kBallRecordSize], again[kBallRecordSize];
    WriteBallRecord(ball, bytes);
    BallState back;
    ASSERT_TRUE(ReadBallRecord(back, bytes));
    WriteBallRecord(back, again);
    EXPECT_EQ(std::memcmp(bytes, again, kBallRecordSize), 0);
  }
}

TEST_F(BallTest, ImpossibleRecordsAreRefusedAndTheBallKept) {
  Flat(40, 200, kSurfFairway);
  const BallState flying = RealBalls(link)[1];
  uint8_t good[kBallRecordSize];
  WriteBallRecord(flying, good);
  struct Case {
    const char *what;
    size_t offset;
    float value;
  } cases[] = {
      {"no gravity", offsetof(BallState, gravity) + 8, 0.0f},
      {"gravity up", offsetof(BallState, gravity) + 8, 10.7f},
      {"gravity beyond any world's", offsetof(BallState, gravity) + 8, -150.0f},
      {"gravity sideways", offsetof(BallState, gravity), 2.0f},
      {"no air", offsetof(BallState, airDensity), 0.0f},
      {"air no world has", offsetof(BallState, airDensity), 5.0f},
      {"drag pushing", offsetof(BallState, dragK), -0.01f},
      {"drag of no air", offsetof(BallState, dragK), 2.0f},
      {"slow-down factor", offsetof(BallState, dragFactorLow), 1.0f},
      {"lift", offsetof(BallState, liftFactor), 1.0f},
      {"lift coefficient", offsetof(BallState, spinLift), 40.0f},
      {"shot time", offsetof(BallState, flightTime), 1.0e6f},
      {"negative shot time", offsetof(BallState, flightTime), -1.0f},
      {"far away", offsetof(BallState, position), 1.0e7f},
      {"far up", offsetof(BallState, position) + 8, 1.0e9f},
      {"last landing far away", offsetof(BallState, lastGoodLanding) + 4, -1.0e30f},
      {"speed", offsetof(BallState, speed), 1.0e5f},
      {"negative speed", offsetof(BallState, speed), -3.0f},
      {"velocity", offsetof(BallState, velocity) + 8, 1.0e5f},
      {"spin", offsetof(BallState, spinVector) + 4, 1.0e6f},
      {"spin rate", offsetof(BallState, spinRate), 1.0e6f},
      {"wind", offsetof(BallState, wind), 1.0e4f},
      {"contact position", offsetof(BallState, contacts) + 5 * sizeof(ContactRecord) + 4, 1.0e8f},
      {"contact beside its object", offsetof(BallState, contacts) + offsetof(ContactRecord, hitOffset), 1.5f},
      {"contact left of its object", offsetof(BallState, contacts) + offsetof(ContactRecord, hitOffset), -0.5f},
      {"contact's object sunk", offsetof(BallState, contacts) + offsetof(ContactRecord, objectHeight), -2.0f},
      {"contact's object too tall", offsetof(BallState, contacts) + offsetof(ContactRecord, objectHeight), 1.0e6f},
      {"contact's object too wide", offsetof(BallState, contacts) + offsetof(ContactRecord, objectWidth), 1.0e12f},
  };
  // Through a file, as a saved shot comes back.
  std::FILE *file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  for (const Case &c : cases) {
    uint8_t bad[kBallRecordSize];
    std::memcpy(bad, good, kBallRecordSize);
    std::memcpy(bad + c.offset, &c.value, 4);
    std::rewind(file);
    ASSERT_EQ(std::fwrite(bad, 1, kBallRecordSize, file), kBallRecordSize);
    std::rewind(file);
    uint8_t read[kBallRecordSize];
    ASSERT_EQ(std::fread(read, 1, kBallRecordSize, file), kBallRecordSize);
    BallState ball = RealBalls(link)[0];
    uint8_t before[kBallRecordSize], after[kBallRecordSize];
    WriteBallRecord(ball, before);
    EXPECT_FALSE(ReadBallRecord(ball, read)) << c.what;
    WriteBallRecord(ball, after);
    EXPECT_EQ(std::memcmp(before, after, kBallRecordSize), 0) << c.what;
  }
  std::fclose(file);
  // A contact names a cell or none (-1).
  {
    uint8_t bad[kBallRecordSize];
    std::memcpy(bad, good, kBallRecordSize);
    const int32_t cell = -2;
    std::memcpy(bad + offsetof(BallState, contacts), &cell, 4);
    BallState ball;
    EXPECT_FALSE(ReadBallRecord(ball, bad));
  }
  for (size_t at : {offsetof(BallState, surfaceType), offsetof(BallState, prevSurfaceType)}) {
    uint8_t bad[kBallRecordSize];
    std::memcpy(bad, good, kBallRecordSize);
    bad[at] = 16;
    BallState ball;
    EXPECT_FALSE(ReadBallRecord(ball, bad)) << at;
  }
}

TEST_F(BallTest, EveryAcceptedRecordComesToRestWithinTheShotLoop) {
  // The far corners of what a record may hold: the weakest gravity, the
  // highest and farthest positions, the fastest ball, on and off the grid.
  Flat(40, 200, kSurfFairway);
  const BallState flying = RealBalls(link)[1];
  struct Case {
    const char *what;
    float gravity;
    Vec3 position, velocity;
    uint8_t rolling, inCup;
  } cases[] = {
      {"weakest gravity", -0.001f, {0.0f, 0.0f, 10.0f}, {0.0f, 5.0f, 20.0f}, 0, 0},
      {"highest", -10.7f, {0.0f, 0.0f, kMaxRecordCoord}, {0.0f, 0.0f, kMaxRecordSpeed}, 0, 0},
      {"far off the grid", -10.7f, {kMaxRecordCoord, -kMaxRecordCoord, 0.0f}, {0.0f, 0.0f, 0.0f}, 1, 0},
      {"fast along the ground", -10.7f, {0.0f, 0.0f, 0.0f}, {0.0f, kMaxRecordSpeed, 0.0f}, 1, 0},
      {"high in the cup", -10.7f, {0.5f, 0.5f, kMaxRecordCoord}, {0.0f, 0.0f, 0.0f}, 1, 1},
  };
  for (const Case &c : cases) {
    for (uint32_t alt : {0u, 1u}) {
      BallState b = flying;
      b.altModel = alt;
      b.gravity = {0.0f, 0.0f, c.gravity};
      b.position = c.position;
      b.SetVelocity(c.velocity);
      b.rolling = c.rolling;
      b.inCup = c.inCup;
      b.flightTime = 0.0f;
      uint8_t bytes[kBallRecordSize];
      WriteBallRecord(b, bytes);
      BallState ball;
      ASSERT_TRUE(ReadBallRecord(ball, bytes)) << c.what;
      EXPECT_LT(RunShot(ball), 4000) << c.what << " " << alt;
      EXPECT_EQ(ball.moving, 0) << c.what << " " << alt;
      EXPECT_TRUE(Vec3IsFinite(ball.position)) << c.what << " " << alt;
    }
  }
}

}  // namespace
