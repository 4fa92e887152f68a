// How the computer golfer scores at each of its five levels: ten whole
// 18-hole rounds of stroke play per level on the sample course HARROW, one
// roster professional playing alone, each round from its own fixed random
// cursor, headless through the harness with real hole loads and flights.
// Beside each level's mean and spread stands the course's par, the figure
// the rounds are read against. One run per level is the measurement: its
// wall time is beside the point.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "course/course_catalogue.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/mode_factory.h"
#include "game/records/golfer_roster.h"
#include "game/records/golfer_stats.h"
#include "round_start.h"
#include "support/golf_harness.h"
#include "sys/util/rand.h"

namespace {

constexpr char kCourse[] = "HARROW";
constexpr int kRounds = 10;
constexpr int kHoles = 18;
constexpr uint32_t kProfessional = 9;  // a roster professional of middling ratings

struct Round {
  int strokes = 0;
  int par = 0;
  bool complete = false;
};

// One round of the professional at the level, from the cursor.
Round PlayRound(int level, uint8_t cursor) {
  Round result;
  GolfHarness harness;
  harness.UseSampleCourses();
  harness.computerTurns = true;
  delete gCurrentGame;
  gCurrentGame = nullptr;
  const benchround::FirstGameState first;
  first.Start(cursor, static_cast<uint8_t>(cursor * 7 + 3));
  if (!CreateGameForMode(0)) return result;
  GameModeBase *game = gCurrentGame;
  GolferRecord templ;
  CreateGolferFromRoster(kProfessional, 0, &templ);
  const bool seated = game->playerGroup->players[0]->InitFromGolfer(kProfessional, &templ) == 0;
  GolferRecord::Release(&templ);
  if (!seated) return result;
  game->playerGroup->players[0]->record.flags &= ~kGolferSelected;
  game->SetComputerSkill(static_cast<uint32_t>(level));
  CourseSelection &cs = game->courseSelection;
  if (!cs.SetCurrentCourse(0, kCourse)) return result;
  cs.firstHole = cs.currentHole = cs.currentRound = 0;
  cs.holeCount = kHoles;
  cs.roundCount = 1;
  std::array<int32_t, kHoles> pars{};
  harness.onCall = [&](FlowCall call) {
    if (call == FlowCall::kBeginTurn) HolePar(cs.currentHole, pars[cs.currentHole]);
  };
  game->StartGame();
  harness.Pump(50000000);
  harness.onCall = nullptr;
  result.complete = !harness.trace.empty() && harness.trace.back() == kGolfEndGame;
  for (int hole = 0; hole < kHoles; ++hole) {
    uint32_t strokes = 0;
    game->playerGroup->players[0]->record.GetHoleStrokes(0, static_cast<uint16_t>(hole), &strokes, nullptr);
    result.strokes += static_cast<int>(strokes & ~kPickedUp);
    result.par += pars[static_cast<size_t>(hole)];
  }
  delete gCurrentGame;
  gCurrentGame = nullptr;
  return result;
}

void BM_ComputerLevelRounds(benchmark::State &state) {
  if (!std::getenv("QRL_PROGRAM_DIR")) setenv("QRL_PROGRAM_DIR", QRL_PROGRAM_DIR_BUILD, 1);
  const int level = static_cast<int>(state.range(0));
  std::vector<int> scores;
  int par = 0;
  for (auto _ : state) {
    scores.clear();
    for (int round = 0; round < kRounds; ++round) {
      const Round r = PlayRound(level, static_cast<uint8_t>(11 + 37 * round));
      if (!r.complete || r.par <= 0) {
        state.SkipWithError("a round did not reach its end on the sample course (is it installed?)");
        return;
      }
      scores.push_back(r.strokes);
      par = r.par;
    }
  }
  double mean = 0.0;
  for (int s : scores) mean += s;
  mean /= static_cast<double>(scores.size());
  double spread = 0.0;
  for (int s : scores) spread += (s - mean) * (s - mean);
  spread = std::sqrt(spread / static_cast<double>(scores.size()));
  int low = scores.front(), high = scores.front();
  for (int s : scores) low = std::min(low, s), high = std::max(high, s);
  state.counters["mean"] = mean;
  state.counters["spread"] = spread;
  state.counters["best"] = low;
  state.counters["worst"] = high;
  state.counters["par"] = par;
  std::printf("level %d: mean %.1f (%+.1f against par %d), spread %.1f, rounds %d-%d:", level, mean, mean - par, par,
              spread, low, high);
  for (int s : scores) std::printf(" %d", s);
  std::printf("\n");
}
BENCHMARK(BM_ComputerLevelRounds)->DenseRange(0, 4)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
