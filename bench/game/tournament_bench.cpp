// A whole tournament of 200 entries simulated end to end: the field made
// (28 professionals and 172 golfers of the roster), four rounds of 18 holes
// played by every pairing, the standings sorted and the prizes paid. The
// yardstick sorts the same 200 scores with std::stable_sort once per hole
// played (72 times): what keeping standings with the library's sort costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "course/course_graphics.h"
#include "game/events/tournament_roster.h"
#include "game/flow/current_game.h"
#include "game/records/golfer_roster.h"
#include "sys/jw/jw_mem.h"

namespace {

// The roster file's golfers, made without a file.
class FullRoster : public TournamentRoster {
 public:
  void LoadRosterFile() override {
    for (int i = 0; entryCount < kMaxFieldEntries; ++i) {
      const std::string name = "Listed " + std::to_string(i);
      if (AddEntry(std::make_unique<ListedEntry>(entryCount, this), name.c_str())) ++listedCount;
    }
  }
};

void BM_SimulatedEvent200(benchmark::State &state) {
  GolferRoster = BuiltInGolferTable();
  GolferRoster.proCount = kProGolfers;
  for (int g = kStockGolfers; g < kRosterGolfers; ++g) GolferRoster.golferInfo[g].installed = 1;
  gScorecard = JW_MemNewHandle(sizeof(ScorecardRecord), JW_MEM_CLEAR);
  auto *card = static_cast<ScorecardRecord *>(JW_MemLockHandle(gScorecard));
  for (int h = 0; h < 18; ++h) card->par[h] = 4;
  for (int i = 0; i < kPrizePlaces; ++i) card->tourneyPurse[i] = 90000 - 1000 * i;
  JW_MemUnlockHandle(gScorecard);
  GameModeBase game;  // nobody in the group: the whole field is simulated
  gCurrentGame = &game;
  FullRoster roster;
  roster.game = &game;
  int32_t winner = 0;
  for (auto _ : state) {
    roster.Reset(0);
    roster.StartEvent(nullptr);
    roster.AdvanceField(0, 4);
    roster.SortStandings();
    roster.AwardPrizes();
    winner = roster.GetListHead(0)->score[0];
  }
  state.counters["entries"] = roster.entryCount;
  state.counters["winning_score"] = winner;
  gCurrentGame = nullptr;
  JW_MemDisposeHandle(gScorecard);
  gScorecard = 0;
}
BENCHMARK(BM_SimulatedEvent200)->Unit(benchmark::kMicrosecond);

void BM_StdStableSortStandings72(benchmark::State &state) {
  std::vector<std::pair<int32_t, std::string>> field;
  for (int i = 0; i < kMaxFieldEntries; ++i) field.emplace_back((i * 37) % 41 - 20, "Listed " + std::to_string(i));
  for (auto _ : state) {
    auto scores = field;
    for (int hole = 0; hole < 72; ++hole) {
      for (auto &e : scores) e.first += (hole + e.second.size()) % 3 - 1;
      std::stable_sort(scores.begin(), scores.end());
    }
    benchmark::DoNotOptimize(scores.data());
  }
}
BENCHMARK(BM_StdStableSortStandings72)->Unit(benchmark::kMicrosecond);

}  // namespace
