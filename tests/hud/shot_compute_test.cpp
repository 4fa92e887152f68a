// The swing meter's shot values and the shot computation on a flat hole: the
// deviation's error, hook and slice, the mishit rolls and their chances, the
// direction error by the club's carry, and the wind.
#include <cmath>

#include "../physics/physics_fixture.h"
#include "course/physics/lie_effect.h"
#include "game/flow/current_game.h"
#include "game/records/golfer_record.h"
#include "hud/game_view.h"
#include "scene/view_angle.h"

namespace {

constexpr float kPerDeviation = 0.00015260186f;

class ShotComputeTest : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    Flat(60, 400, kSurfFairway);
    gNoScatter = 1;
    gShotDifficulty = 4;
    record.Reset();
  }
  void TearDown() override {
    delete gCurrentGame;
    gCurrentGame = nullptr;
    gWindSpeed = 0;
    PhysicsTest::TearDown();
  }
  // The record and the ball link agree on the club; the marks as given.
  BallState Strike(int club, int32_t powerMark, int32_t deviation, uint8_t level = 0) {
    record.club = static_cast<uint8_t>(club);
    record.level = level;
    link.golfer.club = club;
    BallState ball;
    ball.SetPosition({0.0f, -150.0f, TerrainHeightAt(0.0f, -150.0f)});
    gAimTarget = {0.0f, 0.0f, TerrainHeightAt(0.0f, 0.0f)};
    gPowerMeter.powerMark = powerMark;
    gPowerMeter.deviation = deviation;
    gPowerMeter.ComputeShot(ball, record);
    return ball;
  }
  // The random state after n fresh draws from (a, b).
  static void Draws(uint8_t a, uint8_t b, int n) {
    gRandomIndex = a;
    gRandomIndexB = b;
    for (int i = 0; i < n; ++i) Rand15();
  }
  static float Heading(const BallState &ball) {
    return static_cast<float>(AngleFromDelta(ball.velocity.y, ball.velocity.x)) * 6.2831855f / 65536.0f;
  }
  GolferRecord record;
};

TEST_F(ShotComputeTest, MeterValuesAreKeptToWholeSteps) {
  PowerMeter m;
  m.SetPower(0.5f, 0);
  EXPECT_EQ(m.targetPosition, 16380);
  EXPECT_EQ(m.targetPower, 16380.0f / 32768.0f);
  m.SetPower(1.2f, 0);
  EXPECT_EQ(m.targetPosition, 40950);
  EXPECT_NEAR(m.targetPower, 1.05f, 1e-4f);
  EXPECT_FLOAT_EQ(m.PositionToPower(40960), 1.05f);
  EXPECT_FLOAT_EQ(m.PositionToPower(45000), 1.05f);
  EXPECT_FLOAT_EQ(m.PositionToPower(45000, 15), 1.09f);
  m.SetPower(-0.3f, 0);
  EXPECT_EQ(m.targetPower, 0.0f);
  // A swing in progress keeps the set-up as it is; top/back spin still moves.
  m.SetPower(0.5f, 0);
  m.swingState = 2;
  m.SetPower(0.9f, 0);
  m.SetSideSpin(20.0f, -50.0f, 50.0f);
  EXPECT_EQ(m.targetPosition, 16380);
  EXPECT_EQ(m.sideSpinSetting, 0.0f);
  EXPECT_TRUE(m.SetTopBackSpin(60.0f, -30.0f, 40.0f));
  EXPECT_EQ(m.backSpinSetting, 40.0f);
  EXPECT_FALSE(m.SetTopBackSpin(40.0f, -30.0f, 40.0f));
  m.swingState = 0;
  EXPECT_EQ(m.SnapPowerPosition(), 16380);
  EXPECT_EQ(m.deviation, 0);
  m.ResetShotValues();
  EXPECT_EQ(m.targetPower, 1.0f);
  EXPECT_EQ(m.backSpinSetting, 0.0f);
}

TEST_F(ShotComputeTest, ACleanFullSwingDrawsOnlyTheCoin) {
  gPowerMeter.sideSpinSetting = 3.0f;
  Draws(17, 90, 1);
  const uint8_t a = gRandomIndex, b = gRandomIndexB;
  gRandomIndex = 17;
  gRandomIndexB = 90;
  Strike(0, kMeterFull, 0);
  EXPECT_EQ(gRandomIndex, a);
  EXPECT_EQ(gRandomIndexB, b);
  EXPECT_EQ(gPowerMeter.accuracyError, 0.0f);
  EXPECT_EQ(gPowerMeter.swingSide, 3.0f);
  EXPECT_EQ(gPowerMeter.swingPower, 1.0f);
  EXPECT_EQ(gPowerMeter.mishit, 0u);
  EXPECT_EQ(gPowerMeter.powerFactor, 1.0f);
  EXPECT_EQ(gPowerMeter.angleFactor, 1.0f);
}

TEST_F(ShotComputeTest, ErrorSpinAndMishitByClubAndGolfer) {
  // A late driver: the largest error; beyond 4914 it is a mishit whatever
  // the rolls, for the computer golfer (who never rolls) too.
  Strike(0, kMeterFull, -6553);
  EXPECT_FLOAT_EQ(gPowerMeter.accuracyError, 6553 * kPerDeviation * 0.9f);
  EXPECT_EQ(gPowerMeter.mishit, 1u);
  for (uint8_t seed = 0; seed < 40; ++seed) {
    gRandomIndex = seed;
    gRandomIndexB = static_cast<uint8_t>(3 * seed);
    Strike(0, kMeterFull, -6553, 3);
    // The rolls would move the power or its factors.
    EXPECT_EQ(gPowerMeter.swingPower, 1.0f) << "the computer golfer rolls no mishit";
    EXPECT_EQ(gPowerMeter.powerFactor, 1.0f);
    EXPECT_EQ(gPowerMeter.mishit, 1u);
  }
  // Late hooks by up to 15, early slices by up to 8.5.
  EXPECT_FLOAT_EQ(gPowerMeter.swingSide, -15.0f);
  Strike(0, kMeterFull, 4000, 3);
  const float scale4000 = 4000 * kPerDeviation * 0.9f * 1.5f;
  EXPECT_FLOAT_EQ(gPowerMeter.swingSide, 8.5f * std::min(0.9f * scale4000, 1.0f));
  EXPECT_EQ(gPowerMeter.mishit, 0u);

  // An early putt: its own error factor, no difficulty, no rolls.
  gShotDifficulty = 15;
  Draws(40, 41, 1);
  const uint8_t p = gRandomIndex;
  gRandomIndex = 40;
  gRandomIndexB = 41;
  Strike(kPutter, kMeterFull / 2, 364);
  const float err = 364 * kPerDeviation * 0.77f;
  EXPECT_FLOAT_EQ(gPowerMeter.accuracyError, err);
  EXPECT_FLOAT_EQ(gPowerMeter.swingSide, 8.5f * 0.9f * err);
  EXPECT_EQ(gRandomIndex, p);
  EXPECT_EQ(gPowerMeter.mishit, 0u);
}

TEST_F(ShotComputeTest, OverSwingMishitChanceIsFiftyPercentAtTwoThousand) {
  // Over-swing at the end of the zone, 2000 late: the first roll hits below
  // 20 + 30. Find random states whose first roll is 49 and 50.
  int found[2][2] = {{-1, -1}, {-1, -1}};
  for (int a = 0; a < 256 && (found[0][0] < 0 || found[1][0] < 0); ++a)
    for (int b = 0; b < 256; ++b) {
      Draws(static_cast<uint8_t>(a), static_cast<uint8_t>(b), 1);
      const int r = Rand15() % 100;
      if (r == 49 || r == 50) found[r - 49][0] = a, found[r - 49][1] = b;
    }
  ASSERT_GE(found[0][0], 0);
  ASSERT_GE(found[1][0], 0);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "roll 49" : "roll 50");
    gRandomIndex = static_cast<uint8_t>(found[i][0]);
    gRandomIndexB = static_cast<uint8_t>(found[i][1]);
    Strike(0, kMeterFull + kMeterOverSwing, -2000);
    // Only the first roll's mishit moves the power and loft factors.
    EXPECT_EQ(gPowerMeter.powerFactor != 1.0f, i == 0);
    EXPECT_EQ(gPowerMeter.angleFactor != 1.0f, i == 0);
  }
}

TEST_F(ShotComputeTest, DirectionErrorShrinksWithTheCarry) {
  // A late error turns the launch by 1.5 x its scale of the whole angle:
  // 16 degrees, over carry x 0.0125 past 80 yards. (The computer golfer, so
  // no roll adds to the scale.)
  const float scale = 2000 * kPerDeviation * 0.9f * 1.5f;
  for (int club : {0, 19}) {
    SCOPED_TRACE(club);
    const float straight = Heading(Strike(club, kMeterFull, 0, 3));
    const float turned = Heading(Strike(club, kMeterFull, -2000, 3));
    const float carry = static_cast<float>(GetClubCarryDistance(club, 0, 0));
    float want = 16.0f * 0.017453292f * 1.5f * scale;
    if (carry > 80.0f) want /= carry * 0.0125f;
    EXPECT_NEAR(straight - turned, want, 2e-3f);
  }
  EXPECT_GT(GetClubCarryDistance(0, 0, 0), 80);
  EXPECT_LE(GetClubCarryDistance(19, 0, 0), 80);
}

TEST_F(ShotComputeTest, WindOnlyOffTheGreen) {
  gCurrentGame = new GameModeBase();
  gCurrentGame->gameView->windDirection = 16384;
  gWindSpeed = 10;
  const Vec3 wind = gCurrentGame->gameView->GetWindVector();
  const BallState drive = Strike(0, kMeterFull, 0);
  EXPECT_EQ(drive.wind.x, wind.x);
  EXPECT_EQ(drive.wind.y, wind.y);
  const BallState putt = Strike(kPutter, kMeterFull / 4, 0);
  EXPECT_EQ(putt.wind.x, 0.0f);
  EXPECT_EQ(putt.wind.y, 0.0f);
}

}  // namespace
