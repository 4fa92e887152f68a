#include <cmath>
#include <cstring>

#include "physics_fixture.h"

namespace {

class BallTest : public PhysicsTest {
 protected:
  // A flat hole of one surface.
  void Flat(int W, int D, uint8_t surface) {
    HoleBuilder b(W, D);
    b.FillSurface(0, 0, W - 1, D - 1, surface);
    Install(b);
  }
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
  BallState ball;
  ball.altModel = 1;
  ball.SetPosition({0.0f, -120.0f, 0.0f});
  const Vec3 v{0.0f, 50.0f, 18.0f};
  ball.SetVelocity(v);
  ball.SetSpin(v, 3.0f, 45.0f);
  ball.LoadAirConstants();
  ball.BeginFlight();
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

}  // namespace
