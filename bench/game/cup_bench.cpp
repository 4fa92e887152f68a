// A whole team cup with every match simulated (the person plays none),
// end to end: each stage's game prepared, its matches simulated hole by
// hole, played out and counted at its first standings, the stages moved
// on to the winner. The yardstick draws the same number of random numbers
// with std::mt19937 into the same 32 match results: what the simulation's
// draws alone would cost with the library's generator.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "game/flow/current_game.h"
#include "game/flow/mode_services.h"
#include "game/modes/team_cup.h"
#include "sys/util/rand.h"

namespace {

void BM_WholeSimulatedCup(benchmark::State &state) {
  gCupBoards.showScoreBoard = [] {};
  gCupBoards.showStandings = [] {};
  gCupBoards.showWinner = [](int32_t) {};
  gModeServices.showMessageBox = [](const char *, int32_t) { return 0; };
  int64_t draws = 0;
  static int64_t *counter = nullptr;
  counter = &draws;
  gCupRandom = [] {
    ++*counter;
    return Rand15();
  };
  KelmarCupMatch cup;
  gCurrentGame = &cup;
  int games = 0;
  for (auto _ : state) {
    cup.currentMatch = kCupMatches;
    cup.ResetRound();  // a new cup
    for (uint16_t m = 0; m < kCupMatches; ++m) cup.SetMatchKind(0, m, 1);
    while (cup.currentMatch < kCupMatches && !cup.playoff) {
      cup.PrepareGame();
      cup.ShowStandings();
      ++games;
    }
    benchmark::DoNotOptimize(cup.teams[0].matchesWon);
  }
  state.counters["games_per_cup"] = static_cast<double>(games) / static_cast<double>(state.iterations());
  state.counters["draws_per_cup"] = static_cast<double>(draws) / static_cast<double>(state.iterations());
  gCurrentGame = nullptr;
  gCupRandom = Rand15;
  gCupBoards = CupBoards{};
  gModeServices = ModeServices{};
}
BENCHMARK(BM_WholeSimulatedCup)->Unit(benchmark::kMillisecond);

// About 32 matches of some 16 holes, two draws a hole, plus the weather.
void BM_MersenneDrawsOfACup(benchmark::State &state) {
  std::mt19937 gen(7);
  int32_t results[kCupMatches] = {};
  for (auto _ : state) {
    for (int m = 0; m < kCupMatches; ++m)
      for (int h = 0; h < 16; ++h) {
        const uint32_t d = gen() % 100 + 1;
        results[m] += d < 40 ? 0 : gen() % 100 + 1 < 50 ? -1 : 1;
      }
    for (int w = 0; w < 5 * 4; ++w) benchmark::DoNotOptimize(gen());
    benchmark::DoNotOptimize(results);
  }
}
BENCHMARK(BM_MersenneDrawsOfACup)->Unit(benchmark::kMillisecond);

}  // namespace
