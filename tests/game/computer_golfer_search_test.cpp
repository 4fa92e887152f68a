// The computer golfer's searches on holes built in the test: a strip of
// fairway with a lake across it, a green, an out-of-bounds end. Every flight
// is a real planning flight of the current player's ball; a recording hook
// on the planner's keep-alive call sees each flight's candidate just after it
// has flown (gPlanCurrent), so the order and count of flights can be checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "course/holes/hole_builder.h"
#include "course/physics/ball_state.h"
#include "course/physics/lie_effect.h"
#include "course/terrain.h"
#include "game/computer/computer_golfer.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_sequence.h"
#include "game/records/golfer_roster.h"
#include "hud/shot/replay_buffer.h"
#include "hud/shot/shot_meter.h"
#include "support/golf_harness.h"
#include "support/scratch_program.h"

namespace {

constexpr int kW = 81, kD = 460;
constexpr int kBallCol = 40, kBallRow = 20;

// What each flight left in gPlanCurrent, seen at the next keep-alive call.
struct Flown {
  Vec3 target, aim;
  float topBackSpin;
  float cupSpeedOfBest;
  uint8_t club;
};
std::vector<Flown> gFlown;
uint32_t gSeenSimulations = 0;

bool RecordFlight() {
  // A new flight began since the last call: the one before it is complete.
  if (gPlanSimulations != gSeenSimulations && gPlanCurrent) {
    gSeenSimulations = gPlanSimulations;
    if (gPlanSimulations > 1)
      gFlown.push_back({gPlanCurrent->target, gPlanCurrent->aim, gPlanCurrent->topBackSpin,
                        gPlanBest ? gPlanBest->cupSpeed : 0.0f, gPlanCurrent->club});
  }
  return false;
}

class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harness.UseSampleCourses();
    gShotServices.computeShot = [](BallState &ball, const GolferRecord &record) {
      gPowerMeter.ComputeShot(ball, record);
    };
    gPowerMeter = PowerMeter();
    gShotDifficulty = 4;
    game = harness.NewGameOnSampleHole("HARROW", 1, 1);
    ASSERT_NE(game, nullptr);
    player = game->playerGroup->players[0];
    player->record.clubBag = kRosterClubBag;
    gFlown.clear();
    gSeenSimulations = 0;
    gPlanSimulations = 0;
    gShotServices.runAnimationFrame = RecordFlight;
    std::copy(std::begin(gHolePinCells), std::end(gHolePinCells), savedPins);
  }
  void TearDown() override {
    gShotServices.runAnimationFrame = nullptr;
    gPlanningShot = 0;
    gSimulateOnly = 0;
    gPlanNoCupCapture = 0;
    ReplayStopRecording(true);
    ComputerGolfer::FreeGlobals();
    std::copy(std::begin(savedPins), std::end(savedPins), gHolePinCells);
    ClearTerrain();
  }

  // The strip: fairway everywhere, then whatever the test paints.
  HoleBuilder &Strip() {
    builder.FillSurface(0, 0, kW - 1, kD - 1, kSurfFairway);
    return builder;
  }
  // Rows r0..r1 across the whole strip.
  void Band(int r0, int r1, uint8_t surface) { builder.FillSurface(0, r0, kW - 1, r1, surface); }
  void Green(int row, int radius) {
    builder.FillSurface(kBallCol - radius, row - radius, kBallCol + radius, row + radius, kSurfGreen);
  }
  void Install() {
    hole = builder.Build();
    InstallHole(hole);
  }
  static Vec3 Cell(int c, int r) {
    Vec3 p;
    CellCenterPoint(r * kW + c, p);
    return p;
  }
  // The ball placed at the strip's start, a plan of the kind for it with
  // the pin `rows` rows up the strip, and fresh candidates.
  ComputerGolfer PlanFrom(int32_t kind, int pinRow) {
    BallState &b = player->record.ballAnim.ball;
    b.SetPosition(Cell(kBallCol, kBallRow));
    b.UpdatePhase();
    ComputerGolfer g(kind);
    g.ball = b.position;
    g.lie = static_cast<uint8_t>(b.surfaceType << 4);
    g.lieEffect = &LookupLieEffect(g.lie, 0);
    g.pin = Cell(kBallCol, pinRow);
    // The ball's cup is the game's pin: the built hole's.
    for (int32_t &cell : gHolePinCells) cell = pinRow * kW + kBallCol;
    g.par = 3;
    g.SetTarget(g.pin);
    g.shotType = 1;
    ComputerGolfer::FreeGlobals();
    gPlanBest = new ComputerGolfer(kind);
    gPlanCurrent = new ComputerGolfer(kind);
    gPlanPrevious = new ComputerGolfer(kind);
    gPlanningShot = 1;
    gPlanSimulations = 0;
    gSeenSimulations = 0;
    gFlown.clear();
    return g;
  }
  float Along(const ComputerGolfer &g, const Vec3 &p) const { return p.y - g.ball.y; }

  testsupport::ScratchProgramFolder folder{"search"};
  GolfHarness harness;
  HarnessMode *game = nullptr;
  GolfPlayer *player = nullptr;
  HoleBuilder builder{kW, kD};
  BuiltHole hole;
  int32_t savedPins[4] = {};
};

// ---- the line scan ------------------------------------------------------------------------------

TEST_F(SearchTest, ALineScanFindsTheLastStretchAndThePointNearestThePin) {
  Strip();
  Band(110, 119, kSurfWater);  // 89.5 .. 99.5 yards out
  Band(300, kD - 1, kSurfOB);  // from 279.5 yards
  Install();
  ComputerGolfer g = PlanFrom(kPlanSafe, 170);  // the pin 150 yards up the strip
  float distance = 0.0f, heading = 0.0f;
  DistanceAndHeading(g.ball, g.pin, distance, heading);
  ASSERT_NEAR(distance, 150.0f, 1e-3f);

  struct Case {
    const char *what;
    int32_t worst;
    float end;
    float first, last, nearest, result;
  };
  for (const Case &c : {
           // Over the water to out of bounds: the walk stops at the first
           // out-of-bounds point, 279.5 yards out.
           Case{"whole line", 1, 1000.0f, 99.5f, 279.0f, 150.0f, 0.0f},
           // Cut short of the pin: the nearest point is the last one.
           Case{"short", 1, 120.0f, 99.5f, 120.0f, 120.0f, 30.0f},
           Case{"short of the water", 1, 80.0f, 0.0f, 80.0f, 80.0f, 70.0f},
           // Water allowed: one stretch from the ball.
           Case{"water allowed", 5, 200.0f, 0.0f, 200.0f, 150.0f, 0.0f},
           // Nothing as good as a green on the line.
           Case{"none", 0, 1000.0f, -1.0f, -1.0f, -1.0f, -1.0f},
       }) {
    float first = 7.0f, last = 7.0f, nearest = 7.0f;
    const float r = g.ScanLine(c.worst, heading, c.end, &first, &last, &nearest);
    EXPECT_NEAR(first, c.first, 0.01f) << c.what;
    EXPECT_NEAR(last, c.last, 0.01f) << c.what;
    EXPECT_NEAR(nearest, c.nearest, 0.01f) << c.what;
    EXPECT_NEAR(r, c.result, 0.01f) << c.what;
  }
  // Every output may be left out.
  EXPECT_NEAR(g.ScanLine(1, heading, 1000.0f, nullptr, nullptr, nullptr), 0.0f, 0.01f);
}

// ---- the lay-up search --------------------------------------------------------------------------

TEST_F(SearchTest, ALayUpStopsShortOfALakeItCannotCarry) {
  Strip();
  Band(170, 300, kSurfWater);  // 149.5 .. 280.5 yards: no club carries it
  Green(340, 8);
  Install();
  for (int32_t kind : {kPlanSafe, kPlanAggressive}) {
    ComputerGolfer g = PlanFrom(kind, 340);
    g.LayupSearch();
    ASSERT_NE(gPlanBest->club, kNoPlanClub) << kind;
    EXPECT_LT(Along(g, g.target), 149.5f) << kind;
    EXPECT_LT(Along(g, g.restPoint), 149.5f) << kind;
    EXPECT_LE(ComputerGolfer::SurfaceBadness(g.restSurface), 1) << kind;
    EXPECT_EQ(g.searchFlags & kSearchedFan, 0u) << kind << ": found without fanning out";
    // One probe and a few flights per club at most, never a fan's worth.
    EXPECT_LE(gPlanSimulations, 20u * 8u) << kind;
  }
}

TEST_F(SearchTest, ALayUpNearThePinIsDrawnHalfwayToIt) {
  Strip();
  Green(95, 5);  // the pin 75 yards out, the green 70 .. 80.5 yards
  Install();
  ComputerGolfer g = PlanFrom(kPlanSafe, 95);
  g.LayupSearch();
  EXPECT_NE(g.searchFlags & kSearchedLayup, 0u);
  // The lay-up point two thirds down the green's stretch of the line,
  // drawn halfway (75 / 150) toward the pin.
  float first = 0.0f, last = 0.0f;
  float d = 0.0f, h = 0.0f;
  DistanceAndHeading(g.ball, g.pin, d, h);
  ASSERT_GE(g.ScanLine(0, h, 1000.0f, &first, &last, nullptr), 0.0f);
  const float layUp = last - (last - first) / 3.0f;
  const float halfway = 0.5f * layUp + 0.5f * 75.0f;
  bool aimed = false;
  for (const Flown &f : gFlown) aimed = aimed || std::fabs(Along(g, f.target) - halfway) < 0.3f;
  EXPECT_TRUE(aimed) << "no flight targeted " << halfway << " yards out";
}

TEST_F(SearchTest, ADefaultLayUpWithNothingToScanReportsARefusal) {
  Strip();
  Band(0, kD - 1, kSurfWater);
  builder.FillSurface(kBallCol - 1, kBallRow - 1, kBallCol + 1, kBallRow + 1, kSurfFairway);
  Install();
  ComputerGolfer g = PlanFrom(kPlanDefault, 340);
  g.LayupSearch();
  EXPECT_EQ(g.launchRefused, 1u);
  // The default kind only probes: nothing rated, nothing kept.
  EXPECT_EQ(gPlanBest->club, kNoPlanClub);
  EXPECT_LE(gPlanSimulations, 21u) << "a probe per club";
}

// ---- the approach search ------------------------------------------------------------------------

TEST_F(SearchTest, AnApproachStopsFourPassesAfterAHoledPlan) {
  Strip();
  Green(40, 12);
  Install();
  BallState &b = player->record.ballAnim.ball;
  ComputerGolfer g = PlanFrom(kPlanSafe, 40);
  // A putt of 5 yards on the green.
  b.SetPosition(Cell(kBallCol, 35));
  b.UpdatePhase();
  g.ball = b.position;
  g.lie = kSurfGreen;
  g.club = kPutter;
  g.shotType = 7;
  g.ApproachSearch();
  ASSERT_GT(gPlanBest->cupSpeed, 0.0f) << "a 5-yard putt on a flat green holes";
  EXPECT_NE(g.searchFlags & kSearchedApproach, 0u);
  RecordFlight();
  size_t firstHoled = gFlown.size();
  for (size_t i = 0; i < gFlown.size(); ++i)
    if (gFlown[i].cupSpeedOfBest > 0.0f) {
      firstHoled = i;
      break;
    }
  // The flight that holed, then at most four passes of one flight each.
  EXPECT_LE(gFlown.size() - firstHoled, 5u);
  EXPECT_LE(gPlanSimulations, static_cast<uint32_t>(kApproachSimulations + kApproachFinishing));
}

TEST_F(SearchTest, TopSpinOfAShortPlanHalvesThenGoes) {
  Strip();
  Green(340, 8);
  Install();
  ComputerGolfer g = PlanFrom(kPlanSafe, 340);
  // A wedge can never get there: every pass is too short.
  g.club = 18;
  g.topBackSpin = 3.0f;
  g.ApproachSearch();
  RecordFlight();
  ASSERT_GE(gFlown.size(), 4u);
  // The first flight and the first pass with 3.0, then 1.5, then none.
  const float expected[4] = {3.0f, 3.0f, 1.5f, 0.0f};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(gFlown[static_cast<size_t>(i)].topBackSpin, expected[i]) << i;
}

// ---- the fan search and the obstacle clearance ---------------------------------------------------

TEST_F(SearchTest, TheFanTriesDirectionsInTurnAndTheSafeKindAimsMidLine) {
  Strip();
  Green(340, 8);
  Install();
  ComputerGolfer g = PlanFrom(kPlanSafe, 340);
  g.club = 10;
  ASSERT_EQ(g.Simulate(), 0u);  // the straight plan the fan starts from
  const Vec3 aimed = gPlanCurrent->aim;
  float aimDistance = 0.0f, hA = 0.0f, landDistance = 0.0f, hL = 0.0f;
  DistanceAndHeading(g.ball, aimed, aimDistance, hA);
  DistanceAndHeading(g.ball, gPlanCurrent->landingPoint, landDistance, hL);
  g.FanSearch();
  RecordFlight();
  EXPECT_NE(g.searchFlags & kSearchedFan, 0u);
  ASSERT_GE(gFlown.size(), 5u);
  // Each direction's first flight targets the next delta: +1.5, -1.5, +3,
  // -3 degrees from the aim; the safe kind at the mean of the scanned line's
  // first, last and nearest points.
  const float scan = std::min(1.5f * 320.0f, 400.0f);
  std::vector<Vec3> targets;
  for (size_t i = 1; i < gFlown.size(); ++i) {
    const Flown &f = gFlown[i];  // [0] is the straight plan
    if (targets.empty() || Vec3Length(Vec3Subtract(targets.back(), f.target)) > 0.01f) targets.push_back(f.target);
  }
  ASSERT_GE(targets.size(), 4u);
  const float deltas[4] = {0.02617994f, -0.02617994f, 0.05235988f, -0.05235988f};
  for (int i = 0; i < 4; ++i) {
    float first = 0.0f, last = 0.0f, nearest = 0.0f;
    float found = g.ScanLine(0, hL + deltas[i], scan, &first, &last, &nearest);
    if (found < 0.0f) found = g.ScanLine(1, hL + deltas[i], scan, &first, &last, &nearest);
    ASSERT_GE(found, 0.0f);
    Vec3 expected;
    g.PointAt(expected, (first + last + nearest) / 3.0f, hA + deltas[i]);
    EXPECT_NEAR(targets[static_cast<size_t>(i)].x, expected.x, 0.05f) << i;
    EXPECT_NEAR(targets[static_cast<size_t>(i)].y, expected.y, 0.05f) << i;
  }
  ASSERT_NE(gPlanBest->club, kNoPlanClub);
  EXPECT_EQ(g.club, gPlanBest->club);
}

TEST_F(SearchTest, TheShapingAngleIsBroughtIntoAHalfTurnEitherWay) {
  constexpr float kPi = 3.1415927f;
  struct Case {
    float landing, pin, angle;
  };
  for (const Case &c : {Case{1.5f * kPi, 0.0f, -0.5f * kPi}, Case{0.0f, 1.5f * kPi, 0.5f * kPi},
                        Case{0.25f, 0.5f, -0.25f}, Case{0.1f, 2.0f * kPi - 0.1f, 0.2f}})
    EXPECT_NEAR(ComputerGolfer::ShapingAngle(c.landing, c.pin), c.angle, 1e-5f) << c.landing << " " << c.pin;
}

}  // namespace
