// The computer golfer on the first hole of a sample course, in the headless
// harness: the shot evaluator and the automatic swing errors, the skill
// errors of a hit, the candidate simulation and its rating, the risk choice,
// the club steps, whole turns (set up for a person, hit and hit again for
// the computer) and a stroke-play hole played by a mode-added opponent.
#include "game/computer/computer_golfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/winmain.h"
#include "course/course_catalogue.h"
#include "course/course_load.h"
#include "course/physics/ball_state.h"
#include "course/physics/club_tables.h"
#include "course/physics/lie_effect.h"
#include "course/terrain.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_sequence.h"
#include "game/mode_factory.h"
#include "game/records/golfer_roster.h"
#include "hud/shot/replay_buffer.h"
#include "hud/shot/shot_meter.h"
#include "physics/physics_fixture.h"
#include "support/golf_harness.h"
#include "support/scratch_program.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "sys/util/rand.h"

namespace {

float Dist(const Vec3 &a, const Vec3 &b) { return Vec3Length(Vec3Subtract(a, b)); }

// Hits of the plan: the meter's shot computed into the player's own ball
// (planning flights fly copies).
int gOwnHits = 0;

// A fixed shot view at `from`, looking at `to`.
void LookToward(FixedViewLink &link, const Vec3 &from, const Vec3 &to);

class ComputerGolferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harness.UseSampleCourses();
    gOwnHits = 0;
    gShotServices.computeShot = [](BallState &ball, const GolferRecord &record) {
      if (gCurrentPlayer && &ball == &gCurrentPlayer->record.ballAnim.ball) ++gOwnHits;
      gPowerMeter.ComputeShot(ball, record);
    };
    gPowerMeter = PowerMeter();
    gShotDifficulty = 4;
    gShotFactServices = ShotFactServices();
    game = harness.NewGameOnSampleHole("HARROW", 1, 2);
    ASSERT_NE(game, nullptr);
    for (int i = 0; i < 2; ++i) game->playerGroup->players[i]->record.clubBag = kRosterClubBag;
    player = game->playerGroup->players[0];
    game->GetPinPosition(&pin);
  }
  void TearDown() override {
    SetShotViewLink(nullptr);
    gShotFactServices = ShotFactServices();
    gPlanningShot = 0;
    gSimulateOnly = 0;
    gPlanNoCupCapture = 0;
    ReplayStopRecording(true);
  }

  BallState &Ball() { return player->record.ballAnim.ball; }
  // The player's ball at a point (its lie from the ground there).
  void PlaceBall(const Vec3 &p) {
    Ball().SetPosition(p);
    Ball().UpdatePhase();
  }
  // A cell centre of the surface, nearest the pin (false when the hole has
  // none).
  bool FindSurface(uint8_t surface, Vec3 &out, float minFromPin = 0.0f) {
    bool found = false;
    float best = 0.0f;
    for (int32_t r = 0; r < gTerrain.depth; ++r)
      for (int32_t c = 0; c < gTerrain.width; ++c) {
        if (CellSurfaceAt(c, r) != surface) continue;
        Vec3 p;
        CellCenterPoint(r * gTerrain.width + c, p);
        if (TerrainSurfaceDetailAt(p.x, p.y) >> 4 != surface >> 4) continue;
        const float d = Dist(p, pin);
        if (d < minFromPin || (found && d >= best)) continue;
        found = true;
        best = d;
        out = p;
      }
    return found;
  }
  // The current player a computer-controlled golfer of this machine.
  void MakeComputer() { player->record.flags &= ~kGolferSelected; }
  // A plan of the kind for the current player's ball, as the turn reads it.
  ComputerGolfer Plan(int32_t kind) {
    ComputerGolfer g(kind);
    g.ball = Ball().position;
    g.lie = static_cast<uint8_t>(Ball().surfaceType << 4);
    g.pin = pin;
    g.SetTarget(pin);
    g.club = 0;
    g.shotType = 1;
    return g;
  }
  // A safe plan from the cell of the surface nearest the pin beyond
  // `fromPin`, with fresh candidates and planning on.
  ComputerGolfer PlanningFrom(uint8_t surface, float fromPin) {
    Vec3 p;
    EXPECT_TRUE(FindSurface(surface, p, fromPin));
    PlaceBall(p);
    NewCandidates(kPlanSafe);
    gPlanningShot = 1;
    return Plan(kPlanSafe);
  }
  void NewCandidates(int32_t kind) {
    ComputerGolfer::FreeGlobals();
    gPlanBest = new ComputerGolfer(kind);
    gPlanCurrent = new ComputerGolfer(kind);
    gPlanPrevious = new ComputerGolfer(kind);
  }

  // A low shot with club 3 at each tree 40-200 yards out in turn, with fresh
  // candidates and planning on, until one strikes: true with that shot
  // flown. The shot view stays behind it for the test's own flights.
  bool StrikeATree(ComputerGolfer &shot) {
    ComputerGolfer g = Plan(kPlanSafe);
    g.BuildObstacleList();
    EXPECT_GT(g.obstacleCount, 0) << "the sample hole has trees";
    NewCandidates(kPlanSafe);
    gPlanningShot = 1;
    for (int i = 0; i < g.obstacleCount; ++i) {
      const PlanObstacle &o = gObstacles[static_cast<size_t>(i)];
      if (o.distance < 40.0f || o.distance > 200.0f) continue;
      shot = Plan(kPlanSafe);
      shot.club = 3;
      shot.aim = Vec3{o.x, o.y, o.z};
      shot.SetTarget(shot.aim);
      LookToward(treeView, Ball().position, shot.aim);
      SetShotViewLink(&treeView);
      if (shot.SimulateCandidates(0.025f, 0, 1) != 0) return true;
    }
    return false;
  }

  FixedViewLink treeView;
  testsupport::ScratchProgramFolder folder{"computer"};
  GolfHarness harness;
  HarnessMode *game = nullptr;
  GolfPlayer *player = nullptr;
  Vec3 pin{};
};

// ---- shot difficulty -----------------------------------------------------------------------------

TEST_F(ComputerGolferTest, WithoutAPlayerOrGameTheRatingIsFourAndNothingMoves) {
  SetCurrentPlayer(nullptr);
  gPowerMeter.SetPower(0.7f, 0);
  const float power = gPowerMeter.targetPower;
  const uint8_t a = gRandomIndex, b = gRandomIndexB;
  EXPECT_EQ(ShotEvaluator::Rate(0.3f, 10.0f, 5.0f, nullptr), 4);
  EXPECT_EQ(gPowerMeter.targetPower, power);
  EXPECT_EQ(gRandomIndex, a);
  EXPECT_EQ(gRandomIndexB, b);
  float p = 0.8f, s = 0.0f, t = 0.0f;
  ShotEvaluator::RateResult(0, &p, &s, &t);
  EXPECT_EQ(p, 0.8f);
  EXPECT_EQ(gRandomIndex, a);
}

TEST_F(ComputerGolferTest, APuttRatesByWhereTheFlownBallStops) {
  Vec3 green;
  ASSERT_TRUE(FindSurface(kSurfGreen, green, 4.0f));
  PlaceBall(green);
  player->record.SetShotType(kShotPutt);
  const float s = Dist(Ball().position, pin);
  BallState flown = Ball();
  struct Case {
    const char *what;
    float fromPin;  // share of the starting distance
    bool holed;
    int32_t rating;
  };
  for (const Case &c : {Case{"holed", 0.5f, true, 1}, Case{"30 % away", 0.3f, false, 15},
                        Case{"11 % away", 0.11f, false, 5}}) {
    flown.position = Vec3Add(pin, Vec3{s * c.fromPin, 0.0f, 0.0f});
    flown.inCup = c.holed ? 1 : 0;
    EXPECT_EQ(ShotEvaluator::Rate(0.5f, 0.0f, 0.0f, &flown), c.rating) << c.what;
  }
  // From the pin itself there is nothing to miss by.
  PlaceBall(pin);
  Ball().position = pin;
  flown.position = Vec3Add(pin, Vec3{3.0f, 0.0f, 0.0f});
  flown.inCup = 0;
  EXPECT_EQ(ShotEvaluator::Rate(0.5f, 0.0f, 0.0f, &flown), 1);
}

TEST_F(ComputerGolferTest, SpinAskedOfTheClubAddsDifficulty) {
  player->record.SetShotType(kShotFull);
  player->record.SetClub(0);
  const ClubRecord &r = GetClubRecord(0, kShotFull);
  const float side = std::fabs(r.sideSpinHigh);
  const float top = r.backSpinHigh - r.backSpinMid;
  const int32_t plain = ShotEvaluator::Rate(1.0f, 0.0f, 0.0f, nullptr);
  EXPECT_EQ(plain, std::min(4 + LookupLieEffect(kSurfTee, 0).difficulty + r.difficulty, 15));
  struct Case {
    float side, top;
    int32_t added;
  };
  const float aboveThreeQuarters = std::floor(0.75f * side) + 1.0f;
  for (const Case &c : {Case{aboveThreeQuarters, 0, 8}, Case{-aboveThreeQuarters, 0, 8},
                        Case{std::floor(0.5f * side), 0, 4}, Case{1.0f, 0, 2},
                        Case{0, std::floor(0.25f * top), 0}, Case{0, std::floor(0.25f * top) + 1.0f, 3}}) {
    const int32_t rating = ShotEvaluator::Rate(1.0f, c.side, c.top, nullptr);
    EXPECT_EQ(rating, std::min(plain + c.added, 15)) << c.side << " / " << c.top;
  }
  EXPECT_EQ(ShotEvaluator::Rate(1.0f, aboveThreeQuarters, top, nullptr), 15);
}

// ---- the automatic swing errors ------------------------------------------------------------------

TEST_F(ComputerGolferTest, EasyShotsDrawNothingAndHardOnesStayWithinTheirLimits) {
  for (int32_t difficulty : {1, 2}) {
    gShotDifficulty = difficulty;
    float p = 0.9f, s = 3.0f, t = 1.0f;
    const uint8_t a = gRandomIndex;
    ShotEvaluator::RateResult(0, &p, &s, &t);
    EXPECT_EQ(gRandomIndex, a);
    EXPECT_EQ(p, 0.9f);
    EXPECT_EQ(s, 3.0f);
    EXPECT_EQ(t, 1.0f);
  }
  gShotDifficulty = 15;
  // The draws, in order: the power error, its sign (not for a roster
  // golfer), the side-spin error, its sign, the top/back spin error; a sign
  // only follows an error that is not 0.
  player->record.flags &= ~kGolferRoster;
  for (int cursor = 0; cursor < 256; ++cursor) {
    uint8_t at = static_cast<uint8_t>(cursor);
    const bool powerError = gRandomTable[at++] % 14 != 0;
    if (powerError) ++at;
    const bool sideError = gRandomTable[at++] % 14 != 0;
    if (sideError) ++at;
    const float topBack = static_cast<float>(gRandomTable[at++] % 14);
    gRandomIndex = static_cast<uint8_t>(cursor);
    float p = 0.5f, s = 0.0f, t = 0.0f;
    ShotEvaluator::RateResult(0, &p, &s, &t);
    EXPECT_EQ(gRandomIndex, at) << cursor;
    EXPECT_EQ(p != 0.5f, powerError) << cursor;
    EXPECT_EQ(s != 0.0f, sideError) << cursor;
    EXPECT_EQ(t, topBack) << cursor;
  }
  for (uint32_t flags : {0u, static_cast<uint32_t>(kGolferRoster)}) {
    player->record.flags = (player->record.flags & ~kGolferRoster) | flags;
    bool downward = false;
    for (int cursor = 0; cursor < 256; ++cursor) {
      gRandomIndex = static_cast<uint8_t>(cursor);
      float p = 1.1f, s = 0.0f, t = 0.0f;
      ShotEvaluator::RateResult(0, &p, &s, &t);
      EXPECT_LE(p, 1.15f);
      EXPECT_LE(std::fabs(p - 1.1f), 0.13f + 1e-6f);
      EXPECT_GE(t, 0.0f);
      EXPECT_LE(std::fabs(s), 26.0f);
      if (flags) {
        EXPECT_GE(p, 1.1f) << "a roster golfer errs only upward";
      }
      downward = downward || p < 1.1f;
    }
    EXPECT_EQ(downward, flags == 0u);
  }
}

TEST_F(ComputerGolferTest, PuttErrorsGrowWithTheDistanceAndStayCapped) {
  // Only the distance to the pin counts.
  PlaceBall(Vec3Add(pin, Vec3{30.0f, 0.0f, 0.0f}));
  for (int cursor = 0; cursor < 256; ++cursor) {
    gRandomIndex = static_cast<uint8_t>(cursor);
    float p = 0.8f, s = 30.0f, t = 0.0f;
    ShotEvaluator::RateResult(kPutter, &p, &s, &t);
    EXPECT_EQ(gRandomIndex, static_cast<uint8_t>(cursor + 4));
    EXPECT_LE(std::fabs(p - 0.8f), 0.2f + 1e-6f);
    EXPECT_LE(std::fabs(s), 37.5f);
  }
  // Under two yards: no error and no draw.
  PlaceBall(Vec3Add(pin, Vec3{1.5f, 0.0f, 0.0f}));
  const uint8_t a = gRandomIndex;
  float p = 0.3f, s = 0.0f, t = 0.0f;
  ShotEvaluator::RateResult(kPutter, &p, &s, &t);
  EXPECT_EQ(p, 0.3f);
  EXPECT_EQ(gRandomIndex, a);
}

// ---- plan execution -----------------------------------------------------------------------------

TEST_F(ComputerGolferTest, SkewedRandomDrawsItsSignEvenWithoutDraws) {
  for (int32_t n : {0, -6}) {
    const uint8_t a = gRandomIndex, b = gRandomIndexB;
    EXPECT_EQ(SkewedRandom(n, 3), -0.25f * static_cast<float>(n));
    EXPECT_EQ(gRandomIndex, static_cast<uint8_t>(a + 1));
    EXPECT_EQ(gRandomIndexB, b);
  }
  // Sixteen draws of 0..2 less 4, either sign.
  for (int cursor = 0; cursor < 256; cursor += 7) {
    gRandomIndex = static_cast<uint8_t>(cursor);
    const float v = SkewedRandom(16, 3);
    EXPECT_GE(v, -36.0f);
    EXPECT_LE(v, 28.0f);
    EXPECT_EQ(v, std::floor(v));
  }
}

TEST_F(ComputerGolferTest, APlanWithoutAnAimPlaysShortOfTheTargetByTheRoll) {
  Vec3 fairway;
  ASSERT_TRUE(FindSurface(kSurfFairway, fairway, 120.0f));
  PlaceBall(fairway);
  ComputerGolfer g = Plan(kPlanSafe);
  g.club = 10;
  const GolferRecord &r = player->record;
  const float d = std::hypot(pin.x - fairway.x, pin.y - fairway.y);
  const float wanted = d * static_cast<float>(GetClubCarryDistance(10, r.shaft, 1)) /
                       static_cast<float>(GetClubMaxDistance(10, r.shaft, 1));
  BallState copy = Ball();
  g.ApplyPlan(copy, 0, 0);
  EXPECT_EQ(r.club, 10);
  EXPECT_EQ(r.shotType, kShotFull);
  EXPECT_NEAR(std::hypot(g.aim.x - fairway.x, g.aim.y - fairway.y), std::min(wanted, d), 1.0f);
  EXPECT_GT(Vec3Length(copy.velocity), 0.0f);

  // An aim already chosen is used as it is; the default kind aims at the
  // target.
  ComputerGolfer set = Plan(kPlanSafe);
  set.club = 10;
  set.aim = Vec3Add(fairway, Vec3{20.0f, 0.0f, 0.0f});
  set.aim.z = TerrainHeightAt(set.aim.x, set.aim.y);
  const Vec3 chosen = set.aim;
  copy = Ball();
  set.ApplyPlan(copy, 0, 0);
  EXPECT_EQ(set.aim.x, chosen.x);
  EXPECT_EQ(set.aim.y, chosen.y);
  EXPECT_EQ(set.launchRefused, 0u);
  ComputerGolfer plain = Plan(kPlanDefault);
  plain.club = 10;
  plain.SetTarget(chosen);
  copy = Ball();
  plain.ApplyPlan(copy, 0, 0);
  EXPECT_NEAR(plain.aim.x, chosen.x, 1e-3f);
  EXPECT_NEAR(plain.aim.y, chosen.y, 1e-3f);
}

TEST_F(ComputerGolferTest, ALaunchBeyondReachIsRefusedAndStillComputed) {
  ComputerGolfer g = Plan(kPlanSafe);
  g.club = 18;
  g.aim = pin;  // far past a short iron's reach from the tee
  BallState copy = Ball();
  g.ApplyPlan(copy, 0, 0);
  EXPECT_EQ(g.launchRefused, 1u);
  EXPECT_LT(Dist(g.aim, Ball().position), Dist(pin, Ball().position));
  EXPECT_GT(Vec3Length(copy.velocity), 0.0f);
}

TEST_F(ComputerGolferTest, SkillErrorsOfAPerfectRatingArePushedOffZeroWhenEasingOff) {
  GolferRatings &ratings = GolferRoster.ratings[player->record.golferIndex];
  const GolferRatings saved = ratings;
  ratings.skill[0] = 150;  // tee skill: no draws, an error of exactly 0
  for (uint32_t ease : {0u, 1u}) {
    ComputerGolfer g = Plan(kPlanSafe);
    g.club = 10;
    g.easeOff = ease;
    BallState copy = Ball();
    g.ApplyPlan(copy, 0, 0);
    const float planned = gPowerMeter.targetPower;
    g.aim = Vec3{};
    copy = Ball();
    g.ApplyPlan(copy, 0, 1);
    if (ease) {
      EXPECT_LT(gPowerMeter.targetPower, planned);
      EXPECT_GT(gPowerMeter.targetPower, planned - 0.02f);
      EXPECT_EQ(gPowerMeter.deviation, static_cast<int32_t>(-0.01f * 6553.0f));
    } else {
      EXPECT_EQ(gPowerMeter.targetPower, planned);
      EXPECT_EQ(gPowerMeter.deviation, 0);
    }
  }
  ratings = saved;
}

// A shot view from behind the ball toward a point, as the shot's camera
// gives it (the ball's object test sees the course's objects through it).
void LookToward(FixedViewLink &link, const Vec3 &from, const Vec3 &to) {
  Vec3 f = Vec3Subtract(to, from);
  f.z = 0.0f;
  f = Vec3Normalize(f);
  link.view.eye = Vec3Add(from, Vec3{-f.x * 3.0f, -f.y * 3.0f, 1.5f});
  link.view.forward = f;
  link.view.up = Vec3{0.0f, 0.0f, 1.0f};
  link.view.right = Vec3{f.y, -f.x, 0.0f};
}

// A tee rating above 150 makes the error value a fixed -(n / 4) with no
// draws: the power error is then known, and what happens to it shows.
TEST_F(ComputerGolferTest, PowerErrorsPastFullPowerAreCutOrReflected) {
  GolferRatings &ratings = GolferRoster.ratings[player->record.golferIndex];
  const GolferRatings saved = ratings;
  const GolferRecord &r = player->record;
  const float carry = static_cast<float>(GetClubCarryDistance(10, r.shaft, 1));
  Vec3 toPin = Vec3Subtract(pin, Ball().position);
  toPin.z = 0.0f;
  toPin = Vec3Normalize(toPin);
  // The plan's power from an aim `share` of the club's carry away, and the
  // power after the error.
  auto hit = [&](float share, int32_t kind, uint32_t overSwing, float &planned) {
    ComputerGolfer g = Plan(kind);
    g.skill = 2;
    g.club = 10;
    g.aim = Vec3Add(Ball().position, Vec3Scale(toPin, share * carry));
    g.aim.z = TerrainHeightAt(g.aim.x, g.aim.y);
    const Vec3 aim = g.aim;
    BallState copy = Ball();
    g.ApplyPlan(copy, overSwing, 0);
    planned = g.power;
    g.aim = aim;
    copy = Ball();
    g.ApplyPlan(copy, overSwing, 1);
    return g.power;
  };
  // +0.05 on a planned 0.98: three times in four only a third of it.
  ratings.skill[0] = 150 + 6 * 80;  // n = -80: 20 x 0.25 % = +0.05
  int cut = 0, whole = 0;
  for (int cursor = 0; cursor < 256; cursor += 2) {
    gRandomIndex = static_cast<uint8_t>(cursor);
    gRandomIndexB = static_cast<uint8_t>(255 - cursor);
    float planned = 0.0f;
    const float power = hit(0.98f, kPlanSafe, 0, planned);
    ASSERT_GT(planned, 0.95f);
    ASSERT_LE(planned, 1.0f);
    if (std::fabs(power - (planned + 0.05f / 3.0f)) < 1e-4f) ++cut;
    else if (std::fabs(power - (planned + 0.05f)) < 1e-4f) ++whole;
  }
  EXPECT_EQ(cut + whole, 128);
  EXPECT_GT(cut, 2 * whole);
  EXPECT_GT(whole, 128 / 8);
  // Past 1 + margin the excess is reflected back below it.
  ratings.skill[0] = 150 + 6 * 216;  // 54 x 0.25 % x 0.6 (full power) = +0.081
  float planned = 0.0f;
  const float power = hit(1.02f, kPlanAggressive, 1, planned);
  ASSERT_GT(planned, 1.0f);
  EXPECT_NEAR(power, 2.0f * 1.05f - (planned + 0.081f), 1e-4f);
  EXPECT_LT(power, 1.05f);
  ratings = saved;
}

// ---- candidate simulation and rating ------------------------------------------------------------

TEST_F(ComputerGolferTest, RestingInWaterCostsAThousandTimesTheDistanceForEveryKind) {
  for (int32_t kind : {kPlanDefault, kPlanSafe, kPlanAggressive}) {
    ComputerGolfer g = Plan(kind);
    g.club = kPutter;
    g.power = 0.5f;
    g.restPoint = Vec3Add(pin, Vec3{2.0f, 0.0f, 0.0f});
    g.landingSurface = kSurfGreen;
    g.restSurface = kSurfGreen;
    g.RatePlan();
    const float dry = g.score;
    g.restSurface = kSurfWater;
    g.RatePlan();
    EXPECT_NEAR(g.score - dry, 1000.0f * (Dist(g.restPoint, pin) + 1.0f), 0.05f) << kind;
  }
  EXPECT_EQ(ComputerGolfer::SurfaceBadness(0x91), 5);
  EXPECT_EQ(ComputerGolfer::SurfaceBadness(kSurfFringe), 1);
  EXPECT_EQ(ComputerGolfer::SurfaceBadness(kSurfESH), 5);
}

TEST_F(ComputerGolferTest, HazardsAndObstaclesMeasureFromTheBall) {
  ComputerGolfer g = Plan(kPlanSafe);
  Vec3 water;
  if (FindSurface(kSurfWater, water)) {
    EXPECT_EQ(g.HazardDistance(water, 5), 0.0f);
  }
  Vec3 green;
  ASSERT_TRUE(FindSurface(kSurfGreen, green));
  const float h = g.HazardDistance(green, 0);
  EXPECT_GT(h, 0.0f);
  EXPECT_TRUE(std::isfinite(h));
  // No obstacles, or no recorded flight: nothing to clear.
  g.obstacleCount = 0;
  EXPECT_FLOAT_EQ(g.ObstacleClearance(0.0f), 3.1415927f);
  g.BuildObstacleList();
  ReplayStopRecording(false);
  ReplaySetCount(0);
  EXPECT_FLOAT_EQ(g.ObstacleClearance(0.0f), 3.1415927f);
  for (int i = 0; i < g.obstacleCount; ++i) {
    const PlanObstacle &o = gObstacles[static_cast<size_t>(i)];
    EXPECT_GE(o.height, 2.0f);
    EXPECT_FLOAT_EQ(o.top, o.z + o.height);
    EXPECT_NEAR(o.distSq, o.distance * o.distance, 1e-2f * (1.0f + o.distSq));
  }
}

// One tree 10 yards out, straight along heading 1.0, 8 yards high; a flight
// recorded along the same heading, passing it at a height the test sets.
float gPassingHeight = 0.0f;

TEST_F(ComputerGolferTest, AFlightClearsATreeByPassingOverOrBeside) {
  ComputerGolfer g = Plan(kPlanSafe);
  g.obstacleCount = 1;
  g.shotLength = 30.0f;
  gObstacles[0] = PlanObstacle{0, 0, 0, 8.0f, 2.0f, 10.0f, 8.0f, 1.1f, 0.9f, 100.0f};
  const float dist[5] = {0.0f, 25.0f, 100.0f, 400.0f, 900.0f};
  for (int i = 0; i < 5; ++i) {
    g.pathDistSq[static_cast<size_t>(i)] = dist[i];
    g.pathHeading[static_cast<size_t>(i)] = 1.0f;
  }
  gShotServices.replayCount = [] { return int32_t{5}; };
  gShotServices.replayHeight = [](int32_t) { return gPassingHeight; };
  gPassingHeight = 8.0f + 0.05f * 10.0f;  // just over the top, by 5 % of the distance
  EXPECT_FLOAT_EQ(g.ObstacleClearance(0.0f), 3.1415927f);
  gPassingHeight = 3.0f;  // through the crown: inside by 0.1 rad
  EXPECT_NEAR(g.ObstacleClearance(0.0f), -0.1f, 1e-5f);
  EXPECT_NEAR(g.ObstacleClearance(0.3f), 0.2f, 1e-5f);  // turned 0.3 rad: beside it
}

TEST_F(ComputerGolferTest, ASimulatedPlanIsRecordedRatedKeptAndCorrected) {
  ComputerGolfer g = PlanningFrom(kSurfFairway, 120.0f);
  g.club = 10;
  g.searchFlags = 1;
  ComputerGolfer twin = g;
  twin.searchFlags = 2;
  const Vec3 aimBefore = g.aim;
  ASSERT_EQ(g.SimulateCandidates(0.025f, 0, 1), 0u);
  EXPECT_GT(ReplayGetCount(), 1);
  EXPECT_EQ(gPlanCurrent->searchFlags, 1u);
  EXPECT_EQ(gPlanBest->club, 10);
  EXPECT_EQ(gPlanBest->score, g.score);
  EXPECT_GT(g.carry, 0.0f);
  EXPECT_GE(g.shotLength, g.carry * 0.5f);
  EXPECT_EQ(gAimLandingRecord[0], g.restSurface >> 4);
  // The aim moved by the miss, scaled by carry over length.
  const Vec3 miss = Vec3Scale(Vec3Subtract(g.target, g.restPoint), g.carry / g.shotLength);
  EXPECT_NEAR(g.aim.x, gPlanBest->aim.x + miss.x, 1e-2f);
  EXPECT_NEAR(g.aim.y, gPlanBest->aim.y + miss.y, 1e-2f);
  EXPECT_NE(gPlanBest->aim.x, aimBefore.x);  // the roll-short aim ApplyPlan chose
  // The same plan again scores the same: the first stays best.
  ASSERT_EQ(twin.SimulateCandidates(0.025f, 0, 1), 0u);
  EXPECT_EQ(twin.score, gPlanBest->score);
  EXPECT_EQ(gPlanBest->searchFlags, 1u);
  EXPECT_EQ(gPlanPrevious->searchFlags, 1u);
  EXPECT_EQ(gPlanCurrent->searchFlags, 2u);
  // Probes neither rate nor correct.
  gSimulateOnly = 1;
  ComputerGolfer probe = Plan(kPlanSafe);
  probe.club = 10;
  probe.score = -7.0f;
  probe.SimulateCandidates(0.025f, 0, 1);
  EXPECT_EQ(probe.score, -7.0f);
  EXPECT_EQ(gPlanBest->searchFlags, 1u);
}

TEST_F(ComputerGolferTest, APuttTakesItsLandingFromWhereItStops) {
  ComputerGolfer g = PlanningFrom(kSurfGreen, 6.0f);
  g.club = kPutter;
  g.shotType = 7;
  g.SimulateCandidates(0.025f, 0, 1);
  EXPECT_EQ(g.landingPoint.x, g.restPoint.x);
  EXPECT_EQ(g.landingPoint.y, g.restPoint.y);
  EXPECT_EQ(g.landingSurface, g.restSurface);
  EXPECT_GE(gShotDifficulty, 1);
  EXPECT_LE(gShotDifficulty, 15);
}

TEST_F(ComputerGolferTest, AFlightThatStrikesAnObjectIsNeitherRatedKeptNorUsed) {
  ComputerGolfer shot(kPlanSafe);
  ASSERT_TRUE(StrikeATree(shot));
  EXPECT_EQ(gPlanBest->club, kNoPlanClub);
  EXPECT_EQ(shot.aim.x, shot.target.x);
  // A planning flight stops where it strikes.
  EXPECT_NEAR(Dist(shot.restPoint, shot.objectHitPoint), 0.0f, 0.5f);
}

TEST_F(ComputerGolferTest, AnAimThatStaysBlockedIsHalvedSixTimesAndKept) {
  ComputerGolfer shot(kPlanSafe);
  ASSERT_TRUE(StrikeATree(shot));
  // The blocked plan is the best there is; clearing it aims at the pin,
  // but a struck flight corrects nothing, so every try is the same.
  const Vec3 a0 = shot.aim;
  gPlanBest->CopyFrom(shot);
  gPlanSimulations = 0;
  shot.ClearObstacle();
  // The flight that learns the correction, then f = 1, 1/2 .. 1/32: halved
  // six times, f = 1/64 is not tried.
  EXPECT_EQ(gPlanSimulations, 7u);
  EXPECT_EQ(shot.aim.x, a0.x);
  EXPECT_EQ(shot.aim.y, a0.y);
  EXPECT_EQ(shot.target.x, pin.x);
  // Without a best plan nothing is flown.
  NewCandidates(kPlanSafe);
  gPlanSimulations = 0;
  shot.ClearObstacle();
  EXPECT_EQ(gPlanSimulations, 0u);
}

TEST_F(ComputerGolferTest, ThePlanningSwitchesReachTheBall) {
  gPlanningShot = 1;
  EXPECT_TRUE(GameLink().ScatterOff());
  EXPECT_FALSE(GameLink().ObjectHitsOff());
  gPlanningShot = 0;
  gSimulateOnly = 1;
  EXPECT_FALSE(GameLink().ScatterOff());
  EXPECT_TRUE(GameLink().ObjectHitsOff());
  gPlanNoCupCapture = 1;
  EXPECT_EQ(gCupDisabled, 1);
}

// ---- the risk choice and the club steps ----------------------------------------------------------

TournamentPlace gStanding;

TEST_F(ComputerGolferTest, TheRiskChoiceFollowsSkillLieAndMode) {
  MakeComputer();
  game->courseSelection.holeCount = 9;
  game->courseSelection.currentHole = 0;
  GolfPlayer *other = game->playerGroup->players[1];
  // The other golfer holed in 5; this one has 2 on the hole: holing wins it.
  other->record.SetHoleStrokes(0, 0, 5, 0);
  other->record.ballAnim.ball.inCup = 1;
  player->record.SetHoleStrokes(0, 0, 2, 0);
  gShotFactServices.holesUp = [](GolfPlayer *) { return int32_t{7}; };
  gShotFactServices.tournamentPlace = [](GolfPlayer *, TournamentPlace &out) { out = gStanding; };
  struct Case {
    const char *what;
    int mode;
    int32_t skill;
    uint8_t lie;
    int32_t strokes;
    float fromPin;
    int32_t always;  // the kind every cursor gives
    TournamentPlace standing{};
  };
  for (const Case &c : {Case{"skill 0", 8, 0, kSurfFairway, 2, 40.0f, kPlanSafe},
                        Case{"no reason", 0, 4, kSurfFairway, 2, 260.0f, kPlanSafe},
                        Case{"re-teed", 8, 4, kSurfTee, 1, 260.0f, kPlanSafe},
                        Case{"match, holing wins", 8, 4, kSurfFairway, 2, 260.0f, kPlanAggressive},
                        // 10 strokes clear of the next, one behind the leader, in the last round.
                        Case{"tournament, chasing", 2, 4, kSurfFairway, 2, 260.0f, kPlanAggressive, {2, 70, 69, 80, 0}},
                        Case{"tournament, caught", 2, 4, kSurfFairway, 2, 260.0f, kPlanSafe, {2, 70, 69, 60, 0}}}) {
    game->forcedMode = c.mode;
    gStanding = c.standing;
    int32_t other = -1;
    for (int cursor = 0; cursor < 256; cursor += 5) {
      gRandomIndex = static_cast<uint8_t>(cursor);
      ComputerGolfer g = Plan(kPlanSafe);
      g.skill = c.skill;
      g.lie = c.lie;
      g.par = 4;
      g.strokesSoFar = c.strokes;
      g.ball = Vec3Add(pin, Vec3{c.fromPin, 0.0f, 0.0f});
      const int32_t kind = g.ChooseRiskKind();
      if (kind != c.always) other = kind;
    }
    EXPECT_EQ(other, -1) << c.what;
  }
  EXPECT_EQ(GetMatchHoleStatus(0, 0), 1);
  // A person's turn takes no risk choice at all.
  player->record.flags |= kGolferSelected;
  EXPECT_EQ(Plan(kPlanSafe).ChooseRiskKind(), 0);
}

TEST_F(ComputerGolferTest, ShotFactsCountHoledBallsAndTheMostStrokes) {
  GolfPlayer *other = game->playerGroup->players[1];
  player->record.SetHoleStrokes(0, 0, 3, 0);
  other->record.SetHoleStrokes(0, 0, 3, 0);
  other->record.ballAnim.ball.inCup = 1;
  Ball().inCup = 0;
  int32_t holed = -1, examined = -1;
  CountFlaggedPlayers(2, &holed, &examined);
  EXPECT_EQ(holed, 1);
  EXPECT_EQ(examined, 2);
  int32_t most = -1, tie = -1;
  GetShootoutMostStrokes(2, 0, 0, &most, &tie);
  EXPECT_EQ(most, 0);  // 3 + 1 for the ball still out
  EXPECT_EQ(tie, 0);
  Ball().inCup = 1;
  GetShootoutMostStrokes(2, 0, 0, &most, &tie);
  EXPECT_EQ(most, 0);  // shared: the current player keeps it
  EXPECT_EQ(tie, 1);
  GetShootoutMostStrokes(0, 0, 0, &most, &tie);
  EXPECT_EQ(most, 0);
  EXPECT_EQ(tie, 0);
  EXPECT_EQ(GetCurrentHoleStrokes(), 3);
  EXPECT_EQ(GetMatchHoleStatus(0, 0), -1);  // holing the 4th loses to 3
}

TEST_F(ComputerGolferTest, ShotTypesStepLongerAndShorter) {
  ComputerGolfer g = Plan(kPlanSafe);
  const GolferRecord *r = &player->record;
  struct Step {
    bool longer;
    int32_t from, to;
    int expectedClub;
  };
  for (const Step &s : {Step{true, 6, 5, GolferRecord::NextClubInBag(13, r)},
                        Step{true, 5, 4, GolferRecord::NextClubInBag(16, r)},
                        Step{false, 1, 4, GolferRecord::NextClubInBag(16, r)},
                        Step{false, 4, 5, GolferRecord::NextClubInBag(13, r)},
                        Step{false, 5, 6, GolferRecord::NextClubInBag(10, r)}}) {
    g.shotType = s.from;
    EXPECT_EQ(s.longer ? g.LongerPlan(r) : g.ShorterPlan(r), 1u);
    EXPECT_EQ(g.shotType, s.to);
    EXPECT_EQ(g.club, s.expectedClub);
  }
  g.shotType = 1;
  EXPECT_EQ(g.LongerPlan(r), 0u);
  g.shotType = 6;
  EXPECT_EQ(g.ShorterPlan(r), 0u);
  g.lie = kSurfBunker;
  g.shotType = 4;
  EXPECT_EQ(g.ShorterPlan(r), 0u);
  EXPECT_EQ(g.shotType, 4);
  // From the tee the longest club may be taken; from anywhere else not.
  g.shotType = 4;
  g.lie = kSurfTee;
  g.SetTarget(Vec3Add(g.ball, Vec3{600.0f, 0.0f, 0.0f}));
  EXPECT_EQ(g.LongerPlan(r), 1u);
  EXPECT_EQ(g.club, 0);
  g.lie = kSurfFairway;
  g.ChooseLongClub(r);
  EXPECT_EQ(g.club, GolferRecord::NextClubInBag(1, r));
}

// ---- whole turns ---------------------------------------------------------------------------------

TEST_F(ComputerGolferTest, DefaultTurnsSetTheShotUpFromEveryLie) {
  struct Case {
    uint8_t surface;
    bool putt;
  };
  int tried = 0;
  for (const Case &c : {Case{kSurfTee, false}, Case{kSurfFairway, false}, Case{kSurfRough, false},
                        Case{kSurfSand, false}, Case{kSurfBunker, false}, Case{kSurfGreen, true},
                        Case{kSurfFringe, true}}) {
    Vec3 p;
    if (c.surface == kSurfTee) {
      player->PlaceBallOnTee();
    } else {
      if (!FindSurface(c.surface, p, 3.0f)) continue;
      PlaceBall(p);
    }
    ++tried;
    const BallState before = Ball();
    gShotAimPoint = Vec3{};
    gPowerMeter.targetPower = 0.0f;
    ComputerGolfer g(kPlanDefault);
    g.TakeTurn();
    const GolferRecord &r = player->record;
    EXPECT_EQ(r.club == kPutter, c.putt) << int{c.surface};
    EXPECT_EQ(r.shotType == kShotPutt, c.putt) << int{c.surface};
    EXPECT_EQ(gShotAimPoint.x, g.aim.x);
    EXPECT_GT(Dist(gShotAimPoint, before.position), 0.4f) << int{c.surface};
    EXPECT_GT(gPowerMeter.targetPower, 0.0f) << int{c.surface};
    EXPECT_EQ(gPlanBest->club, r.club);
    EXPECT_EQ(gPlanningShot, 0u);
    EXPECT_EQ(std::memcmp(&before, &Ball(), sizeof before), 0) << "set up only";
  }
  EXPECT_GE(tried, 5);
}

TEST_F(ComputerGolferTest, APersonsOrARemoteTurnIsSetUpOnACopy) {
  for (bool remote : {false, true}) {
    if (remote) {
      // A computer golfer played on another machine of a network game.
      MakeComputer();
      game->networkGame = 1;
      game->localPlayer = 1;
    }
    const BallState before = Ball();
    gOwnHits = 0;
    ComputerGolfer g(kPlanSafe);
    g.TakeTurn();
    EXPECT_EQ(std::memcmp(&before, &Ball(), sizeof before), 0) << remote;
    EXPECT_EQ(gOwnHits, 0) << remote;
    EXPECT_EQ(g.kind, kPlanSafe) << "no risk choice for a turn played elsewhere";
    EXPECT_EQ(player->record.club, g.club);
    EXPECT_EQ(gShotAimPoint.x, g.aim.x);
    EXPECT_EQ(gPlanningShot, 0u);
    EXPECT_EQ(gPlanNoCupCapture, 0);
  }
  game->networkGame = 0;
}

TEST_F(ComputerGolferTest, TheComputerHitsItsPlanAndTheSameCursorHitsTheSame) {
  MakeComputer();
  game->SetComputerSkill(0);  // skill 0 hits three times more when not near the pin
  Vec3 velocity[2];
  int hits[2];
  for (int run = 0; run < 2; ++run) {
    player->PlaceBallOnTee();
    gRandomIndex = 33;
    gRandomIndexB = 190;
    gOwnHits = 0;
    ComputerGolfer g(kPlanSafe);
    g.TakeTurn();
    velocity[run] = Ball().velocity;
    hits[run] = gOwnHits;
  }
  EXPECT_EQ(hits[0], hits[1]);
  EXPECT_GE(hits[0], 4);
  EXPECT_EQ(velocity[0].x, velocity[1].x);
  EXPECT_EQ(velocity[0].y, velocity[1].y);
  EXPECT_GT(Vec3Length(velocity[0]), 10.0f);
}

TEST_F(ComputerGolferTest, EasingOffAnUnderParFinishHitsAgainUpToTheLimit) {
  MakeComputer();
  game->playerGroup->players[1]->record.streakWord = 3;  // the other golfer is on a streak
  const int32_t par = ScorecardPar(game->GetCurrentHole());
  ASSERT_GE(par, 3);
  Vec3 green;
  ASSERT_TRUE(FindSurface(kSurfGreen, green, 4.0f));
  PlaceBall(green);
  ComputerGolfer g(kPlanSafe);
  g.TakeTurn();
  // Three or more under par on a green: every hit is taken again.
  EXPECT_EQ(gOwnHits, kMaxPlanHits);
  EXPECT_EQ(g.easeOff, 1u);
  EXPECT_EQ(g.kind, kPlanSafe);  // easing off keeps the safe kind
}

// ---- a hole played by a mode-added opponent -------------------------------------------------------

TEST(ComputerRound, AModeAddedOpponentPlaysEveryStrokeOfItsHole) {
  testsupport::ScratchProgramFolder folder("computer");
  GolfHarness harness;
  harness.UseSampleCourses();
  harness.computerTurns = true;
  ASSERT_TRUE(StartHoleAgainstRosterGolfer());
  GameModeBase *game = gCurrentGame;
  harness.Pump(1000000);

  ASSERT_FALSE(harness.trace.empty());
  EXPECT_EQ(harness.trace.back(), kGolfEndGame);
  // The game's start made the roster golfer the mode's own opponent.
  GolfPlayer *opponent = game->playerGroup->players[1];
  ASSERT_NE(dynamic_cast<GamePlayer *>(opponent), nullptr);
  uint32_t strokes = 0;
  opponent->record.GetHoleStrokes(0, 0, &strokes, nullptr);
  strokes &= ~kPickedUp;
  EXPECT_GE(harness.computerShots, 1);
  EXPECT_LE(harness.computerShots, static_cast<int>(strokes));  // penalties come on top
  EXPECT_LE(strokes, kStrokeLimit + 1);
  EXPECT_EQ(gPlanningShot, 0u);
}

// ---- rounds against computer golfers ---------------------------------------------------------------

// Each computer turn as the shot hook ran it: the kind it planned with and
// the flights it made.
struct TurnSeen {
  int32_t kind;
  uint32_t flights;
};
std::vector<TurnSeen> gTurns;
void (*gProgramTurn)(GolfPlayer *, int) = nullptr;

struct RoundResult {
  int32_t computerStrokes = 0;
  bool complete = false;
};

// Stroke play on the sample course: a scripted person and three computer
// golfers of the mode at the skill, from a fixed random cursor. Prints the
// cards.
RoundResult PlayRound(int32_t skill, uint8_t cursor, int holes) {
  testsupport::ScratchProgramFolder folder("round");
  GolfHarness harness;
  harness.UseSampleCourses();
  harness.computerTurns = true;
  harness.scriptedSwings = true;
  gProgramTurn = gShotServices.takeComputerTurn;
  gShotServices.takeComputerTurn = [](GolfPlayer *p, int kind) {
    gProgramTurn(p, kind);
    // The person's turns are set up by the default kind too; only the
    // computer golfers' own turns count here.
    if (dynamic_cast<GamePlayer *>(p)) gTurns.push_back({gPlanBest ? gPlanBest->kind : -1, gPlanSimulations});
  };
  delete gCurrentGame;
  gCurrentGame = nullptr;
  gRandomIndex = cursor;
  gRandomIndexB = static_cast<uint8_t>(cursor * 7 + 3);
  RoundResult result;
  EXPECT_TRUE(CreateGameForMode(0));
  if (!gCurrentGame) return result;
  GameModeBase *game = gCurrentGame;
  GolfPlayer *person = game->playerGroup->players[0];
  person->record.flags |= kGolferInUse | kGolferSelected;
  person->record.clubBag = kRosterClubBag;
  for (int seat = 1; seat < 4; ++seat) {
    GolferRecord templ;
    CreateGolferFromRoster(8 + seat, 0, &templ);
    EXPECT_EQ(game->playerGroup->players[seat]->InitFromGolfer(8 + seat, &templ), 0);
    GolferRecord::Release(&templ);
    game->playerGroup->players[seat]->record.flags &= ~kGolferSelected;
  }
  game->SetComputerSkill(static_cast<uint32_t>(skill));
  CourseSelection &cs = game->courseSelection;
  EXPECT_TRUE(cs.SetCurrentCourse(0, "HARROW"));
  cs.firstHole = 0;
  cs.holeCount = static_cast<uint16_t>(holes);
  cs.roundCount = 1;
  cs.currentRound = 0;
  cs.currentHole = 0;
  game->StartGame();
  harness.Pump(50000000);
  result.complete = !harness.trace.empty() && harness.trace.back() == kGolfEndGame;
  std::printf("skill %d, cursor %d:\n", skill, cursor);
  for (int seat = 1; seat < 4; ++seat) {
    GolfPlayer *p = game->playerGroup->players[seat];
    std::printf("  %-16.16s", p->record.name);
    for (int hole = 0; hole < holes; ++hole) {
      uint32_t strokes = 0;
      p->record.GetHoleStrokes(0, hole, &strokes, nullptr);
      const bool picked = (strokes & kPickedUp) != 0;
      strokes &= ~kPickedUp;
      std::printf(" %2u%s", strokes, picked ? "p" : " ");
      result.computerStrokes += static_cast<int32_t>(strokes);
      EXPECT_GE(strokes, 1u) << "seat " << seat << " hole " << hole + 1;
      EXPECT_LE(strokes, kStrokeLimit) << "seat " << seat << " hole " << hole + 1;
      EXPECT_FALSE(picked) << "seat " << seat << " hole " << hole + 1 << " was not holed";
    }
    std::printf("\n");
  }
  gShotServices.takeComputerTurn = gProgramTurn;
  EXPECT_EQ(gPlanningShot, 0u);
  return result;
}

// A guard against a search that runs away: the approach search spends at
// most 55 flights and a lay-up a probe and a few flights per club, but a fan
// search that finds no good direction sweeps five passes of a half turn
// each (on the sample course's worst lies about a thousand quick flights).
constexpr uint32_t kTurnFlightBound = 2000;

// Checks the turns of a round; the most flights of one.
uint32_t CheckTurns(int32_t skill) {
  EXPECT_FALSE(gTurns.empty());
  uint32_t most = 0;
  int aggressive = 0;
  for (const TurnSeen &t : gTurns) {
    aggressive += t.kind == kPlanAggressive;
    EXPECT_TRUE(t.kind == kPlanSafe || t.kind == kPlanAggressive) << t.kind;
    if (skill == 0) {
      EXPECT_EQ(t.kind, kPlanSafe);
    }
    EXPECT_LE(t.flights, kTurnFlightBound);
    most = std::max(most, t.flights);
  }
  std::printf("  %zu computer turns (%d aggressive), at most %u flights in one\n", gTurns.size(), aggressive, most);
  return most;
}

// A skill's rounds: three random cursors, nine holes each (all 18 with
// QRL_FULL_ROUNDS set). Every computer turn plans safe or aggressive (never
// aggressive at skill 0) within the searches' budgets, and every round
// holes out within the stroke limit. Returns the computer golfers' strokes
// summed over the three.
int32_t PlayRoundsAtSkill(int32_t skill) {
  const int holes = std::getenv("QRL_FULL_ROUNDS") ? 18 : 9;
  int32_t strokes = 0;
  for (uint8_t cursor : {uint8_t{11}, uint8_t{97}, uint8_t{203}}) {
    gTurns.clear();
    const RoundResult r = PlayRound(skill, cursor, holes);
    EXPECT_TRUE(r.complete) << skill << "/" << int{cursor};
    strokes += r.computerStrokes;
    CheckTurns(skill);
  }
  std::printf("strokes at skill %d: %d\n", skill, strokes);
  return strokes;
}

// The worst and the best skill play their rounds; summed over the three
// cursors, the best takes fewer strokes than the worst. The middle skill's
// rounds are a case of their own, so the two run side by side.
TEST(ComputerRound, ThreeComputerGolfersPlayStrokePlayAtTheWorstAndTheBestSkill) {
  const int32_t worst = PlayRoundsAtSkill(0);
  const int32_t best = PlayRoundsAtSkill(4);
  EXPECT_LT(best, worst);
}

TEST(ComputerRound, ThreeComputerGolfersPlayStrokePlayAtTheMiddleSkill) { PlayRoundsAtSkill(2); }

TEST(ComputerRound, EighteenHolesAgainstThreeComputerGolfers) {
  gTurns.clear();
  const RoundResult r = PlayRound(2, 53, 18);
  EXPECT_TRUE(r.complete);
  CheckTurns(2);
}

}  // namespace
