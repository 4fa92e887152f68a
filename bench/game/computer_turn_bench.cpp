// Whole computer-golfer turns on the sample course, from a pinned random
// cursor, at skills 0-4: a par-5 tee shot, a 150-yard carry over water, a
// greenside bunker, a lie behind a tree and a 30-foot putt. Each scenario
// reports the median and 95th percentile of a turn's wall time and flights;
// beside them, one candidate flight of the same scenario (the unit every
// search spends). Then a whole round: a scripted person and three computer
// golfers over 18 holes of stroke play.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "course/physics/ball_state.h"
#include "course/terrain.h"
#include "game/computer/computer_golfer.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_sequence.h"
#include "game/mode_factory.h"
#include "game/records/golfer_roster.h"
#include "hud/shot/replay_buffer.h"
#include "hud/shot/shot_meter.h"
#include "program_folder.h"
#include "round_start.h"
#include "support/golf_harness.h"
#include "sys/util/rand.h"

namespace {

// Each turn benchmark builds a TurnSetUp, which tries holes until one offers the wanted lie and
// leaves the ball there, then takes the computer's turn from that ball and the same random cursor
// in every timed iteration. A turn leaves its flight count and best plan in globals
// (gPlanSimulations, gPlanBest), which are read after TakeTurn and before the set-up's destructor
// frees the planner's globals. The round benchmark uses no TurnSetUp: it seats four golfers itself
// and lets the harness pump the whole game.
enum Scenario { kParFiveTee, kWaterCarry, kBunker, kBehindTree, kLongPutt };
// Indexed by Scenario, so the order here must follow the enum's.
constexpr const char *kScenarioNames[] = {"par-5 tee", "water carry", "bunker", "behind a tree", "30-ft putt"};

float Dist(const Vec3 &a, const Vec3 &b) { return Vec3Length(Vec3Subtract(a, b)); }

struct TurnSetUp {
  GolfHarness harness;
  HarnessMode *game = nullptr;
  GolfPlayer *player = nullptr;
  Vec3 pin{}, start{};
  bool ok = false;

  // The loop ends at the first hole where ok turns true, so game, player and pin belong to that
  // hole. If no hole up to 18 fits, or a hole cannot be made, ok stays false and the caller must
  // not take a turn.
  TurnSetUp(Scenario s, int32_t skill) {
    benchsupport::ProgramFolder();
    harness.UseSampleCourses();
    gShotServices.runAnimationFrame = nullptr;
    // Par 5 (hole 4) for the tee shot; otherwise the first hole with the lie.
    for (int hole = s == kParFiveTee ? 4 : 1; hole <= 18 && !ok; ++hole) {
      game = harness.NewGameOnSampleHole("HARROW", hole, 1);
      if (!game) return;
      player = game->playerGroup->players[0];
      player->record.clubBag = kRosterClubBag;
      player->record.flags &= ~kGolferSelected;  // the computer plays it
      game->SetComputerSkill(static_cast<uint32_t>(skill));
      game->GetPinPosition(&pin);
      player->PlaceBallOnTee();
      // The tee shot accepts its hole without a search; the other lies are looked for with the
      // ball still on the tee, and Find moves it only on success.
      ok = s == kParFiveTee || Find(s);
    }
    start = player ? player->record.ballAnim.ball.position : Vec3{};
  }
  // Members are destroyed after this body, so the planner's globals are freed while the harness
  // still exists.
  ~TurnSetUp() {
    gPlanningShot = 0;
    ReplayStopRecording(true);
    ComputerGolfer::FreeGlobals();
  }
  void Place(const Vec3 &p) {
    BallState &b = player->record.ballAnim.ball;
    b.SetPosition(p);
    // Comes after the move, so the phase is not left over from the old position.
    b.UpdatePhase();
  }
  // Samples the surface under the straight line at one-unit steps, from the start up to but not
  // including the end: a length of 160 gives 160 samples, at fractions 0, 1/160 and so on to
  // 159/160. Two equal points give no sample and false, so the division by d never meets zero.
  static bool Crosses(const Vec3 &from, const Vec3 &to, uint8_t surface) {
    const float d = Dist(from, to);
    for (float t = 0.0f; t < d; t += 1.0f) {
      const float f = t / d;
      if (TerrainSurfaceAt(from.x + f * (to.x - from.x), from.y + f * (to.y - from.y)) == surface) return true;
    }
    return false;
  }
  bool Find(Scenario s) {
    ComputerGolfer g(kPlanSafe);
    g.ball = player->record.ballAnim.ball.position;
    // The obstacles land in the global gObstacles while their count stays in g, which is why the
    // search below reads both.
    if (s == kBehindTree) g.BuildObstacleList();
    // Row by row, the first cell that fits wins, so the same terrain gives the same lie in every
    // run.
    for (int32_t r = 0; r < gTerrain.depth; ++r)
      for (int32_t c = 0; c < gTerrain.width; ++c) {
        Vec3 p;
        CellCenterPoint(r * gTerrain.width + c, p);
        const uint8_t surface = CellSurfaceAt(c, r);
        const float d = Dist(p, pin);
        bool fits = false;
        // Crosses stands last in the condition, so the walk along the line is made only for cells
        // whose surface and distance already fit.
        if (s == kWaterCarry)
          fits = (surface == kSurfFairway || surface == kSurfRough) && d > 150.0f && d < 175.0f &&
                 Crosses(p, pin, kSurfWater);
        else if (s == kBunker)
          fits = (surface == kSurfBunker || surface == kSurfSand) && d > 15.0f && d < 60.0f;
        else if (s == kLongPutt)
          fits = surface == kSurfGreen && std::fabs(d - 10.0f) < 0.5f;
        if (fits) {
          Place(p);
          return true;
        }
      }
    if (s != kBehindTree) return false;
    // 12 yards behind a tree, on the tree's line to the pin.
    for (int i = 0; i < g.obstacleCount; ++i) {
      const PlanObstacle &o = gObstacles[static_cast<size_t>(i)];
      const Vec3 tree{o.x, o.y, o.z};
      const float d = Dist(tree, pin);
      // Besides keeping the shot to a useful length, the lower bound keeps d away from zero for
      // the division below.
      if (d < 60.0f || d > 250.0f) continue;
      // Points from the pin towards the tree, cut to 12 yards: a tree 120 yards out gives a factor
      // of 0.1, and the ball ends about 132 yards from the pin with the tree between.
      const Vec3 away = Vec3Scale(Vec3Subtract(tree, pin), 12.0f / d);
      Vec3 p = Vec3Add(tree, away);
      // The step along the line also shifts the height, so it is replaced by the ground's own.
      p.z = TerrainHeightAt(p.x, p.y);
      const uint8_t surface = TerrainSurfaceAt(p.x, p.y);
      if (surface == kSurfFairway || surface == kSurfRough || surface == kSurfHeavyRough) {
        Place(p);
        return true;
      }
    }
    return false;
  }
};

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(std::min<double>(q * static_cast<double>(v.size()), v.size() - 1.0))];
}

// args: scenario, skill.
void BM_ComputerTurn(benchmark::State &state) {
  const auto scenario = static_cast<Scenario>(state.range(0));
  const auto skill = static_cast<int32_t>(state.range(1));
  TurnSetUp s(scenario, skill);
  if (!s.ok) {
    state.SkipWithError("no such lie on the sample course");
    return;
  }
  const BallState before = s.player->record.ballAnim.ball;
  std::vector<double> ms, flights;
  for (auto _ : state) {
    // Ball and cursor are put back before the clock is read, so the collected times leave this out
    // and each turn starts from the same state.
    s.player->record.ballAnim.ball = before;
    gRandomIndex = 77;
    gRandomIndexB = 140;
    const auto t0 = std::chrono::steady_clock::now();
    ComputerGolfer g(kPlanSafe);
    g.TakeTurn();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    flights.push_back(gPlanSimulations);
  }
  // The yardstick: one rated flight of the turn's own plan.
  s.player->record.ballAnim.ball = before;
  ComputerGolfer g(kPlanSafe);
  g.TakeTurn();
  s.player->record.ballAnim.ball = before;
  // Held by value, so the flights below work on this copy and not on the planner's stored best.
  ComputerGolfer one = *gPlanBest;
  // Set by hand because the flights are called directly here, outside TakeTurn, and cleared again
  // once they are timed.
  gPlanningShot = 1;
  const auto t0 = std::chrono::steady_clock::now();
  constexpr int kFlights = 20;
  // Timed as a group and divided by their number, which evens out the clock's grain over a single
  // short flight.
  for (int i = 0; i < kFlights; ++i) one.SimulateCandidates(kPlanTimeStep, one.OverSwingFlag(), 1);
  const double flightMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / kFlights;
  gPlanningShot = 0;
  state.SetLabel(kScenarioNames[scenario]);
  state.counters["median_ms"] = Percentile(ms, 0.5);
  state.counters["p95_ms"] = Percentile(ms, 0.95);
  state.counters["flights_median"] = Percentile(flights, 0.5);
  state.counters["flights_p95"] = Percentile(flights, 0.95);
  state.counters["one_flight_ms"] = flightMs;
}
BENCHMARK(BM_ComputerTurn)
    ->ArgsProduct({{kParFiveTee, kWaterCarry, kBunker, kBehindTree, kLongPutt}, {0, 1, 2, 3, 4}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

// A scripted person and three computer golfers, 18 holes of stroke play.
void BM_RoundAgainstThreeComputerGolfers(benchmark::State &state) {
  benchsupport::ProgramFolder();
  const benchround::FirstGameState first;
  int computerShots = 0;
  for (auto _ : state) {
    GolfHarness harness;
    harness.UseSampleCourses();
    harness.computerTurns = true;
    harness.scriptedSwings = true;
    delete gCurrentGame;
    gCurrentGame = nullptr;
    first.Start(17, 201);
    CreateGameForMode(0);
    GameModeBase *game = gCurrentGame;
    GolferRecord &person = game->playerGroup->players[0]->record;
    person.flags |= kGolferInUse | kGolferSelected;
    person.clubBag = kRosterClubBag;
    for (int seat = 1; seat < 4; ++seat) {
      GolferRecord templ;
      // Seats 1 to 3 take roster golfers 9, 10 and 11. The template is released once the seat has
      // been filled from it.
      CreateGolferFromRoster(8 + seat, 0, &templ);
      game->playerGroup->players[seat]->InitFromGolfer(8 + seat, &templ);
      GolferRecord::Release(&templ);
      game->playerGroup->players[seat]->record.flags &= ~kGolferSelected;
    }
    game->SetComputerSkill(static_cast<uint32_t>(state.range(0)));
    CourseSelection &cs = game->courseSelection;
    cs.SetCurrentCourse(0, "HARROW");
    cs.firstHole = 0;
    cs.holeCount = 18;
    cs.roundCount = 1;
    game->StartGame();
    harness.Pump(50000000);
    computerShots = harness.computerShots;
    // With no computer shot there is no round to time, so the loop stops and the run is reported
    // as an error below.
    if (computerShots == 0) break;
  }
  if (computerShots == 0) return state.SkipWithError("the computer golfers played no shot (no sample course?)");
  state.counters["computer_shots"] = computerShots;
}
BENCHMARK(BM_RoundAgainstThreeComputerGolfers)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
