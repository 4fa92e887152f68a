// The wind's speed: steady and gusting settings, ranges, retarget times and
// the limits of the summed value, on a test clock.
#include "physics_fixture.h"
#include "sys/appstate.h"

namespace {

// Each wind test writes its settings into link, calls SetupWindForRound and moves gFrameTick by
// hand, so CurrentWindValue is read at chosen ticks. The fixed-value and ramp checks drive a
// GustingValue directly, and the last test hands a wind vector straight to a ball. Settings, wind
// and tick are globals, so TearDown frees the wind and zeroes the tick before the base fixture's
// own teardown.
class WindTest : public PhysicsTest {
 protected:
  void TearDown() override {
    FreeWind();
    gFrameTick = 0;
    PhysicsTest::TearDown();
  }
};

TEST_F(WindTest, SteadyWindsAreConstant) {
  struct Case {
    int setting;
    int32_t value;
  };
  for (const Case c : {Case{0, 0}, Case{1, 3}, Case{2, 7}}) {
    SCOPED_TRACE(c.setting);
    link.windSetting = c.setting;
    link.gusty = false;
    gFrameTick = 1000;
    SetupWindForRound();
    for (uint32_t t = 0; t < 60000; t += 500) {
      gFrameTick = 1000 + t;
      ASSERT_EQ(CurrentWindValue(), c.value);
    }
  }
}

TEST_F(WindTest, GustingLightWindStaysInItsRangesAndRetargets) {
  link.windSetting = 1;
  link.gusty = true;
  gFrameTick = 5000;
  SetupWindForRound();
  int32_t baseMin = 99, baseMax = -99, gustMin = 99, gustMax = -99;
  uint32_t lastBaseRetarget = gFrameTick, lastGustRetarget = gFrameTick;
  uint32_t longestBaseHold = 0, longestGustHold = 0;
  for (uint32_t t = 5000; t < 5000 + 600000; t += 10) {
    gFrameTick = t;
    // nextChange is read before CurrentWindValue, because that call may pick a new target; a
    // difference afterwards marks a retarget at this tick.
    const uint32_t baseChange = gWindBase->nextChange, gustChange = gWindGust->nextChange;
    const int32_t v = CurrentWindValue();
    // The limits are the sums of the two ranges: 4 - 1 = 3 and 7 + 1 = 8.
    ASSERT_GE(v, 3);
    ASSERT_LE(v, 8);
    if (gWindBase->nextChange != baseChange) {
      longestBaseHold = std::max(longestBaseHold, t - lastBaseRetarget);
      lastBaseRetarget = t;
      // The subtraction is unsigned, so a nextChange already behind t would wrap to a huge number
      // and fail too.
      ASSERT_LT(gWindBase->nextChange - t, 6000u);
    }
    if (gWindGust->nextChange != gustChange) {
      longestGustHold = std::max(longestGustHold, t - lastGustRetarget);
      lastGustRetarget = t;
      ASSERT_LT(gWindGust->nextChange - t, 10000u);
    }
    baseMin = std::min(baseMin, gWindBase->target);
    baseMax = std::max(baseMax, gWindBase->target);
    gustMin = std::min(gustMin, gWindGust->target);
    gustMax = std::max(gustMax, gWindGust->target);
  }
  // Targets run from the minimum to one below the maximum.
  EXPECT_EQ(baseMin, 4);
  EXPECT_EQ(baseMax, 7);
  EXPECT_EQ(gustMin, -1);
  EXPECT_EQ(gustMax, 1);
  // A hold of at most 5999 ticks is noticed at the next 10-tick sample, so 6000 is the longest
  // that can be measured.
  EXPECT_LE(longestBaseHold, 6000u);
  EXPECT_LE(longestGustHold, 10000u);
}

TEST_F(WindTest, ValueIsHeldToItsLimitsAndAFixedValueNeverChanges) {
  link.windSetting = 2;
  SetupWindForRound();
  gWindBase->current = 40;
  EXPECT_EQ(CurrentWindValue(), 30);
  gWindBase->current = -20;
  EXPECT_EQ(CurrentWindValue(), 0);

  GustingValue g;
  g.SetRange(3, 9);
  g.SetRampTime(100);
  // With no hold time set, holdTime stays -1 and Update never retargets; current rests at the
  // middle of the range, (3 + 9) / 2 = 6.
  EXPECT_EQ(g.holdTime, -1);
  EXPECT_EQ(g.current, 6);
  for (uint32_t t : {0u, 1000u, 100000u, 0xFFFFFFF0u}) {
    gFrameTick = t;
    EXPECT_FALSE(g.Update());
    EXPECT_EQ(g.current, 6);
  }
}

TEST_F(WindTest, RampMovesTowardTheTargetOverTheRampTime) {
  GustingValue g;
  g.SetRange(0, 100);
  g.SetRampTime(1000);
  gFrameTick = 0;
  g.SetHoldTime(1000000);
  // Starting from 0 makes the halfway value simply target / 2, rounded down: a target of 61 gives
  // 30.
  g.current = 0;
  g.Retarget();
  const int32_t target = g.target;
  EXPECT_EQ(g.current, 0);  // ramps, not a jump
  gFrameTick = 500;
  g.Update();
  EXPECT_EQ(g.current, target / 2);
  gFrameTick = 1500;
  g.Update();
  EXPECT_EQ(g.current, target);
}

// The same drive with and without wind: a following wind carries it further.
TEST_F(WindTest, WindMovesTheBall) {
  HoleBuilder b(60, 700);
  b.FillSurface(0, 0, 59, 699, kSurfFairway);
  Install(b);
  gNoScatter = 1;
  link.golfer.club = 0;
  gPowerMeter.swingPower = 1.0f;
  float rest[3];
  const Vec3 winds[3] = {{0.0f, 0.0f, 0.0f}, {0.0f, 10.0f, 0.0f}, {8.0f, 0.0f, 0.0f}};
  for (int i = 0; i < 3; ++i) {
    BallState ball;
    ball.SetPosition({0.0f, -300.0f, TerrainHeightAt(0.0f, -300.0f)});
    gAimTarget = {0.0f, 0.0f, 0.0f};
    ball.Launch(0, 1, 0, 0.0f, 0.0f);
    Vec3 old;
    // The wind goes in before BeginFlight, and nothing else differs between the three shots.
    ball.SwapWind(old, winds[i]);
    ball.BeginFlight();
    RunShot(ball);
    // The third wind blows across the shot, so its drift shows in x, which starts and aims at 0.
    rest[i] = i == 2 ? ball.position.x : ball.position.y;
  }
  EXPECT_GT(rest[1], rest[0] + 5.0f);
  EXPECT_GT(rest[2], 5.0f);
}

}  // namespace
