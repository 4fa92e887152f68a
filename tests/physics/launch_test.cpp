// The shot launch and the club tables: power, aim corrections, reach, launch
// angle and spin limits, the table readers, and whole shots on built holes.
#include <cmath>
#include <string>

#include "course/physics/lie_effect.h"
#include "physics_fixture.h"

namespace {

class LaunchTest : public PhysicsTest {
 protected:
  // A ball lying at p on its surface, the aim dist yards along +y.
  BallState BallAt(Vec3 p, float aimDist) {
    BallState ball;
    p.z = TerrainHeightAt(p.x, p.y);
    ball.SetPosition(p);
    gAimTarget = {p.x, p.y + aimDist, TerrainHeightAt(p.x, p.y + aimDist)};
    return ball;
  }
  static float AimDistance(const BallState &ball) { return Vec3Length(Vec3Subtract(gAimTarget, ball.position)); }
  static float Elevation(const Vec3 &v) { return std::atan2(v.z, Vec3LengthXY(v)); }
};

TEST_F(LaunchTest, ThreeFootPuttUsesTheFourFootEntry) {
  Flat(40, 40, kSurfGreen);
  link.golfer.club = kPutter;
  gNoScatter = 1;
  BallState ball = BallAt({0.0f, 0.0f, 0.0f}, 1.0f);
  EXPECT_EQ(ball.Launch(0, 0, 0, 0.0f, 0.0f), 1);
  EXPECT_FLOAT_EQ(ball.powerRatio, 0.75f);
  const float clubSpeed = 1.5f - (4.0f - 3.0f) / 4.0f * 0.186f * 1.5f;
  const float lie = LieEffectForClub(LookupLieEffect(kSurfGreen, 0), kPutter);
  EXPECT_NEAR(ball.speed, clubSpeed * std::sqrt(0.75f) * lie, 1e-4f);
  // A putt rolls along the ground with no back spin.
  EXPECT_NEAR(ball.velocity.z, 0.0f, 1e-6f);
  EXPECT_NEAR(Vec3LengthXY(ball.spinVector), 0.0f, 1e-6f);
}

TEST_F(LaunchTest, ShortAimsMoveOutToTheMinimumDistance) {
  Flat(40, 40, kSurfGreen);
  struct Case {
    int club;
    float aim;
    int noScatter;
    float want;
  };
  const Case cases[] = {
      {kPutter, 0.7f, 0, 1.0f}, {kPutter, 0.4f, 0, 0.5f}, {kPutter, 0.7f, 1, 0.7f},
      {kPutter, 0.4f, 1, 0.5f}, {16, 0.7f, 0, 1.0f},      {16, 0.7f, 1, 0.7f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "club " << c.club << " aim " << c.aim << " noScatter " << c.noScatter);
    link.golfer.club = c.club;
    gNoScatter = c.noScatter;
    BallState ball = BallAt({0.0f, 0.0f, 0.0f}, c.aim);
    ball.Launch(0, 0, 0, 0.0f, 0.0f);
    EXPECT_NEAR(AimDistance(ball), c.want, 1e-4f);
  }
}

TEST_F(LaunchTest, PreviewBeyondReachIsPulledBack) {
  Flat(40, 700, kSurfTee);
  gNoScatter = 1;
  struct Case {
    float aim;
    int extra;
    int rosterIndex;
    int result;
    float aimAfter;
    float power;
  };
  const Case cases[] = {
      {300.0f, 0, 0, 0, 250.0f, 1.0f},     {300.0f, 1, 0, 0, 262.5f, 1.05f},
      {300.0f, 1, 15, 0, 272.5f, 1.09f},   {200.0f, 0, 0, 1, 200.0f, 0.8f},
      {255.0f, 1, 0, 1, 255.0f, 1.02f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "aim " << c.aim << " extra " << c.extra);
    link.golfer.club = 0;
    link.golfer.rosterIndex = c.rosterIndex;
    // A roster golfer of standard strength.
    link.golfer.drivingDistance = 270;
    BallState ball = BallAt({0.0f, -300.0f, 0.0f}, c.aim);
    EXPECT_EQ(ball.Launch(0, 0, c.extra, 0.0f, 0.0f), c.result);
    EXPECT_NEAR(AimDistance(ball), c.aimAfter, 1e-2f);
    EXPECT_NEAR(ball.powerRatio, c.power, 1e-4f);
  }
}

TEST_F(LaunchTest, PowerFloorAngleCapAndBackSpinLimits) {
  Flat(40, 400, kSurfTee);
  gNoScatter = 1;
  link.golfer.club = 19;
  // A tiny power is raised to 0.02.
  BallState ball = BallAt({0.0f, -100.0f, 0.0f}, 30.0f);
  ball.Launch(0, 0, 0, 0.01f, 0.0f);
  EXPECT_FLOAT_EQ(ball.powerRatio, 0.02f);

  // Full back spin setting steepens the launch: 37 + 50 x p x 37 / 50 x lie.
  gPowerMeter.backSpinSetting = 50.0f;
  const float lie = LookupLieEffect(kSurfTee, 0).backSpinFactor;
  struct Case {
    float power;
    float wantDegrees;
  };
  const float steep = 1.4f;  // 37 + 51.8 x lie lands within 1.8 degrees of vertical
  const Case cases[] = {{1.0f, 37.0f + 37.0f * lie}, {steep, 88.2f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.power);
    ASSERT_EQ(lie, 1.0f) << "the tee row leaves the angle as the club gives it";
    ball = BallAt({0.0f, -100.0f, 0.0f}, 30.0f);
    ball.Launch(0, 0, 0, c.power, 0.0f);
    EXPECT_NEAR(Elevation(ball.velocity) * 57.29578f, c.wantDegrees, 1e-3f);
  }

  // Back spin always within 0..170, none with the putter.
  for (int club : {0, 9, 16, 19, kPutter}) {
    for (float setting : {-50.0f, 0.0f, 50.0f}) {
      SCOPED_TRACE(testing::Message() << "club " << club << " setting " << setting);
      link.golfer.club = club;
      gPowerMeter.backSpinSetting = setting;
      ball = BallAt({0.0f, -100.0f, 0.0f}, 60.0f);
      ball.Launch(0, 0, 0, 3.0f, 0.0f);
      const float back = Vec3LengthXY(ball.spinVector);
      EXPECT_GE(back, 0.0f);
      EXPECT_LE(back, 170.0f + 1e-3f);
      if (club == kPutter) {
        EXPECT_EQ(back, 0.0f);
      } else {
        EXPECT_GT(back, 0.0f);
      }
    }
  }
}

TEST_F(LaunchTest, ClubDistancesSpeedsAndClasses) {
  // Golfer club percent scales carry and maximum; the raw record is untouched.
  link.golfer.clubDistancePercent[0] = 90;
  EXPECT_EQ(GetClubDistanceFairway(0, 0), 225);
  EXPECT_EQ(GetClubMaxDistanceFairway(0, 0), 252);
  EXPECT_EQ(GetClubRecord(0, 0, 1).carry, 250);
  link.golfer.clubDistancePercent[0] = 100;
  EXPECT_EQ(GetClubDistanceFairway(0, 0), 250);

  struct Case {
    int club, swing, selection, carry;
  };
  const Case carries[] = {
      {0, 1, 0, 225},      {0, 2, 0, 200},     {kPutter, 1, 0, 53}, {kPutter, 2, 0, 53},
      {0, 0, 9, 200},      {0, 0, 8, 237},     {5, 0, 4, 40},       {5, 0, 5, 12},
      {5, 0, 6, 4},        {16, 0, 11, 30},    {16, 0, 10, 53},     {kPutter, 2, 9, 42},
  };
  for (const Case &c : carries) {
    SCOPED_TRACE(testing::Message() << "club " << c.club << " swing " << c.swing << " sel " << c.selection);
    EXPECT_EQ(GetClubCarryDistance(c.club, c.swing, c.selection), c.carry);
  }

  // The putter's speed comes from the putt table at the aim distance.
  gAimDistance = 2.0f;  // 6 feet
  EXPECT_NEAR(GetClubLaunchSpeed(kPutter, 2), 2.38375f, 1e-5f);
  gAimDistance = 100.0f;  // beyond 160 feet: the last entry
  EXPECT_NEAR(GetClubLaunchSpeed(kPutter, 0), 27.5f - (160.0f - 300.0f) / 160.0f * 0.186f * 27.5f, 1e-3f);
  link.altModel = true;
  gAimDistance = 2.0f;
  EXPECT_FLOAT_EQ(GetClubLaunchSpeed(kPutter, 0), 2.96f);
  link.altModel = false;
  // Other clubs: swing length, shot selection and back spin setting.
  EXPECT_FLOAT_EQ(GetClubLaunchSpeed(0, 0), 94.25f);
  EXPECT_FLOAT_EQ(GetClubLaunchSpeed(0, 1), 94.25f * 0.94f);
  gPowerMeter.backSpinSetting = 50.0f;
  EXPECT_FLOAT_EQ(GetClubLaunchSpeed(0, 0), 94.25f * 0.8f);
}

TEST_F(LaunchTest, AlternateClassFourHasNoDistanceAndAFiniteLaunch) {
  Flat(40, 400, kSurfFairway);
  link.altModel = true;
  link.golfer.shotSelection = 11;
  for (int club : {0, 5, 16, 19}) {
    SCOPED_TRACE(club);
    link.golfer.club = club;
    EXPECT_EQ(GetClubCarryDistance(club, 0, 11), 0);
    EXPECT_EQ(GetClubMaxDistance(club, 0, 11), 0);
    BallState ball = BallAt({0.0f, -100.0f, 0.0f}, 50.0f);
    ball.altModel = 1;
    EXPECT_EQ(ball.Launch(0, 0, 1, 0.0f, 0.0f), 0);  // pulled back to a reach of 0
    EXPECT_TRUE(Vec3IsFinite(ball.velocity));
    EXPECT_TRUE(Vec3IsFinite(ball.spinVector));
    EXPECT_EQ(ball.speed, 0.0f);
    EXPECT_TRUE(Vec3IsFinite(gAimTarget));
  }
}

TEST_F(LaunchTest, ClubChoiceForADistance) {
  GolferShotRecord g;
  struct Case {
    float distance;
    uint8_t lie;
    int club;
  };
  const Case cases[] = {
      {150.0f, kSurfFairway, 13}, {60.0f, kSurfFairway, 19}, {251.0f, kSurfTee, 0},
      {300.0f, kSurfTee, 0},      {300.0f, kSurfFairway, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.distance);
    EXPECT_EQ(IsClubUsableFromLie(g, c.lie, c.distance, 0), c.club);
  }
  g.shotSelection = 7;
  EXPECT_EQ(IsClubUsableFromLie(g, kSurfFairway, 150.0f, 0), kPutter);
  g.shotSelection = 0;
  g.bag = 1u << kPutter;
  EXPECT_EQ(IsClubUsableFromLie(g, kSurfFairway, 150.0f, 0), kPutter);
  EXPECT_EQ(ClubIndexRecord(22), nullptr);
  EXPECT_EQ(ClubIndexRecord(0)->carry, 250);
}

// Whole shots: club, lie and power through the flight, bounce and roll.
TEST_F(LaunchTest, WholeShotsLandWhereTheirClubsSay) {
  gNoScatter = 1;
  HoleBuilder b(60, 700);
  b.FillSurface(0, 0, 59, 699, kSurfFairway).FillSurface(20, 0, 40, 20, kSurfTee);
  b.FillSurface(20, 600, 40, 699, kSurfGreen).FillSurface(20, 300, 40, 320, kSurfBunker);
  Install(b);
  link.pin = {0.0f, 330.0f, 0.0f};

  struct Shot {
    const char *name;
    int club;
    Vec3 from;
    float aim;
    float minCarry, maxCarry;  // first landing, yards from the ball
  };
  // The carry comes from the flight (aerodynamic tables), not the club
  // table; the driver flies about 250 yards.
  const Shot shots[] = {
      {"driver", 0, {0.0f, -340.0f, 0.0f}, 300.0f, 235.0f, 265.0f},
      {"wedge", 19, {0.0f, 0.0f, 0.0f}, 60.0f, 45.0f, 70.0f},
      {"club 16 from the fairway", 16, {0.0f, 100.0f, 0.0f}, 100.0f, 85.0f, 110.0f},
      // The bunker row takes power off the same club.
      {"club 16 from the bunker", 16, {0.0f, -40.0f, 0.0f}, 100.0f, 50.0f, 80.0f},
  };
  for (const Shot &s : shots) {
    SCOPED_TRACE(s.name);
    link.golfer.club = s.club;
    gPowerMeter.swingPower = 1.0f;
    BallState ball = BallAt(s.from, s.aim);
    ball.Launch(0, 1, 0, 0.0f, 0.0f);
    ball.BeginFlight();
    float carry = -1.0f;
    RunShot(ball, [&](const BallState &b) {
      if (carry < 0.0f && b.bounceCount > 0) carry = Vec3LengthXY(Vec3Subtract(b.position, s.from));
    });
    std::printf("%s: carry %.3f rest %.1f\n", s.name, carry, Vec3LengthXY(Vec3Subtract(ball.position, s.from)));
    EXPECT_FALSE(ball.IsInFlight());
    EXPECT_GE(carry, s.minCarry);
    EXPECT_LE(carry, s.maxCarry);
  }
}

// A teed-up driver on the first hole of a sample course, as course loading
// reads it from the program folder: no scatter, no wind, aimed at the tee's
// aim point down the fairway.
class SampleHoleLaunch : public SampleHoleTest {};

TEST_F(SampleHoleLaunch, TeedUpDriveCarriesLikeTheDriver) {
  ASSERT_TRUE(LoadSampleHole("HARROW", 1));
  gNoScatter = 1;
  link.golfer.club = 0;
  gPowerMeter.swingPower = 1.0f;
  BallState ball;
  Vec3 old;
  ball.PlaceOnTee(old, tee);
  gAimTarget = teeAim;
  ball.Launch(0, 1, 0, 0.0f, 0.0f);
  ball.BeginFlight();
  float carry = -1.0f;
  RunShot(ball, [&](const BallState &b) {
    if (carry < 0.0f && b.bounceCount > 0) carry = Vec3LengthXY(Vec3Subtract(b.position, tee));
  });
  const float rest = Vec3LengthXY(Vec3Subtract(ball.position, tee));
  std::printf("sample hole drive: carry %.1f rest %.1f yards\n", carry, rest);
  EXPECT_FALSE(ball.IsInFlight());
  EXPECT_GE(carry, 235.0f);
  EXPECT_LE(carry, 265.0f);
  EXPECT_GT(rest, carry) << "it runs on after landing";
}

TEST_F(LaunchTest, TenFootPuttStopsNearTheCup) {
  Flat(40, 40, kSurfGreen);
  gNoScatter = 1;
  link.golfer.club = kPutter;
  const Vec3 from{0.0f, -5.0f, 0.0f};
  BallState ball = BallAt(from, 10.0f / 3.0f);
  PinAt(gAimTarget.x, gAimTarget.y);
  gCupDisabled = 1;  // how far it rolls, not whether it drops
  ASSERT_EQ(ball.Launch(0, 0, 0, 0.0f, 0.0f), 1);
  ball.BeginFlight();
  RunShot(ball);
  const float miss = Vec3LengthXY(Vec3Subtract(ball.position, gAimTarget));
  std::printf("10-foot putt: rests %.2f yards from the cup (%.2f along the line)\n", miss,
              ball.position.y - gAimTarget.y);
  // Putts are struck to run a little past: medium green, 3 feet long.
  EXPECT_LT(miss, 1.25f);
  EXPECT_GT(ball.position.y, gAimTarget.y);
}

TEST_F(LaunchTest, AimBehindTheViewIsBroughtIntoSight) {
  FixedViewLink v;  // looking up the hole (+y)
  v.view.eye = {0.0f, -20.0f, 2.0f};
  SetShotViewLink(&v);
  BallState ball;
  // 5 yards behind the eye: moved a yard at a time until it is in front.
  gAimTarget = {0.0f, -25.0f, 2.0f};
  ball.KeepAimInView();
  EXPECT_NEAR(gAimTarget.y, -19.0f, 1e-4f);
  // Already within 45 degrees of the heading: left alone.
  gAimTarget = {4.0f, -10.0f, 0.0f};
  ball.KeepAimInView();
  EXPECT_EQ(gAimTarget.x, 4.0f);
  EXPECT_EQ(gAimTarget.y, -10.0f);
  // A ball that keeps its aim never moves it.
  ball.keepAim = 1;
  gAimTarget = {0.0f, -25.0f, 2.0f};
  ball.KeepAimInView();
  EXPECT_EQ(gAimTarget.y, -25.0f);
  SetShotViewLink(nullptr);
}

TEST_F(LaunchTest, MeterPowerAndQuickLaunch) {
  struct Case {
    float p;
    int roster;
    float want;
  };
  // The meter keeps the power of its step: 0.5 is 16380 positions.
  const float half = 16380.0f / 32768.0f;
  for (const Case c : {Case{0.5f, 0, half}, Case{1.2f, 0, 1.05f}, Case{1.2f, 15, 1.09f}, Case{-0.3f, 0, 0.0f}}) {
    gPowerMeter.SetPower(c.p, 0, c.roster);
    EXPECT_NEAR(gPowerMeter.targetPower, c.want, 2e-4f);
  }
  // A preview moves a shown meter to its power.
  Flat(40, 400, kSurfTee);
  gNoScatter = 1;
  gPowerMeter.shown = true;
  link.golfer.club = 0;
  BallState ball = BallAt({0.0f, -150.0f, 0.0f}, 125.0f);
  const uint32_t refreshes = ShotBar::clubTextRefreshes;
  ball.Launch(0, 0, 0, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(gPowerMeter.targetPower, half);
  EXPECT_EQ(ShotBar::clubTextRefreshes, refreshes + 1);

  // The quick launch: power from the horizontal distance, 0.8 of the angle.
  link.golfer.club = 19;
  gPowerMeter = PowerMeter();
  ball = BallAt({0.0f, -150.0f, 0.0f}, 0.0f);
  const Vec3 target{0.0f, -150.0f + 31.5f, ball.position.z};
  ClubLaunchSetup(ball, target, link.golfer);
  EXPECT_NEAR(ball.speed, 29.5f * std::sqrt(0.5f), 1e-3f);
  EXPECT_NEAR(Elevation(ball.velocity) * 57.29578f, 37.0f * 0.8f, 1e-3f);
  EXPECT_EQ(ball.spinRate, 0.0f);
}

}  // namespace

// The shot prediction flies the player's ball as a probe without scatter,
// 0.025 s a step whether in the air or on the ground, and gives up after 650
// steps (16 s). Every predicted ball must come to rest well within that, as
// the shot itself does.
TEST_F(SampleHoleLaunch, PredictedSecondShotsComeToRest) {
  ASSERT_TRUE(LoadSampleHole("SALTMARSH", 1));
  link.scatterOff = true;
  // Steps of the predicted flight from `start` with `club` aimed at `aim`.
  const auto fly = [&](const Vec3 &start, int club, const Vec3 &aim, const std::string &what) {
    link.golfer.club = club;
    BallState ball;
    ball.SetPosition(start);
    ball.onGround = 1;
    gAimTarget = aim;
    ball.probeMode = 1;
    ball.Launch(0, 0, 0, 1.0f, 0.0f);
    Vec3 old;
    ball.SwapWind(old, Vec3{});
    ball.BeginFlight();
    int steps = 0;
    for (; ball.IsInFlight() && steps < 4000; ++steps) ball.Step(0.025f);
    EXPECT_LT(steps, 650) << what << ": still moving after " << ball.flightTime << " s at (" << ball.position.x << ", "
                          << ball.position.y << ")";
    EXPECT_GT(Vec3LengthXY(Vec3Subtract(ball.position, start)), 0.5f * Vec3LengthXY(Vec3Subtract(aim, start))) << what;
  };

  // Toward Saltmarsh Bay's pond, onto ground that falls away more steeply
  // ahead: 180 yards out, 20 to the right of the line from the tee to the
  // pin, aimed a little right of the pin.
  const Vec3 line = Vec3Normalize(Vec3Subtract(link.pin, tee));
  Vec3 start = Vec3Add(tee, Vec3Add(Vec3Scale(line, 180.0f), Vec3{20.0f * line.y, -20.0f * line.x, 0.0f}));
  start.z = TerrainHeightAt(start.x, start.y);
  const Vec3 toPin = Vec3Normalize(Vec3Subtract(link.pin, start));
  const float c = std::cos(0.1f), s = std::sin(0.1f);
  const Vec3 heading{toPin.x * c - toPin.y * s, toPin.y * c + toPin.x * s, 0.0f};
  for (const int club : {4, 5, 6, 7, 8, 10, 12})
    for (const float yards : {150.0f, 175.0f, 200.0f, 225.0f, 250.0f})
      fly(start, club, Vec3Add(start, Vec3Scale(heading, yards)),
          "club " + std::to_string(club) + " aimed " + std::to_string(int(yards)) + " yards");

  // At the pin from farther back, into the bunkers by the green, where a
  // ball pressed into the sand kept moving.
  struct Lie {
    float x, y;
    int club;
  };
  for (const Lie &lie : {Lie{-8.0f, 1.0f, 0}, Lie{0.0f, 81.0f, 8}, Lie{-20.0f, 89.0f, 8}}) {
    const Vec3 at{lie.x, lie.y, TerrainHeightAt(lie.x, lie.y)};
    fly(at, lie.club, link.pin,
        "club " + std::to_string(lie.club) + " from (" + std::to_string(int(lie.x)) + ", " +
            std::to_string(int(lie.y)) + ") at the pin");
  }
}
