// One page of the standings (ten rows of a 200-entry field, kind 0) painted
// into an 800 x 600 page in the leaderboard's row font, in microseconds,
// beside memcpy of the list area's rectangle between two 800 x 600 pages.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../support/bench_display.h"
#include "../support/bench_pages.h"
#include "game/events/field_entry.h"
#include "game/events/tournament_game.h"
#include "game/events/tournament_roster.h"
#include "game/flow/current_game.h"
#include "gfx/jw/jw_graphics.h"
#include "hud/dialogs/standings_view.h"
#include "hud/hud_bar.h"

namespace {

constexpr int kFieldSize = 200;

struct Fixture {
  TournamentGame *game = nullptr;
  LeaderboardScreen *board = nullptr;
  bool Make() {
    if (!benchsupport::MakePages(800, 600)) return false;
    benchsupport::UseSampleFolders();
    game = new TournamentGame;
    gCurrentGame = game;
    TournamentRoster &field = *game->roster;
    // The count goes up only as an entry is stored, so the constructor gets the entry's own index
    // and Init the one before it.
    for (int32_t i = 0; i < kFieldSize; ++i) {
      const std::string name = "Golfer " + std::to_string(i);
      auto e = std::make_unique<ListedEntry>(field.entryCount, &field);
      e->Init(field.entryCount - 1, name.c_str());
      field.entries[field.entryCount++] = std::move(e);
    }
    field.listHead[2] = field.listHead[0] = 0;
    // Scores cycle from -8 to 8 (entry 0 gets -8, entry 16 gets 8, entry 17 gets -8 again), so 200
    // entries share 17 values and the sort meets many ties. They must be set before SortStandings
    // runs.
    for (int32_t i = 0; i < field.entryCount; ++i) {
      field.entries[i]->JoinEvent(i - 1);
      field.entries[i]->score[0] = i % 17 - 8;
    }
    field.SortStandings();
    board = new LeaderboardScreen(0, 0, "leader1back.fsh");
    // Row 100 puts the painted page in the middle of the field, not at its top.
    board->firstRow = kFieldSize / 2;
    return board->rowFont != 0;
  }
  // Also runs after a Make that failed part way, when board or game may still be null. The global
  // is cleared before the game it points to is deleted.
  ~Fixture() {
    delete board;
    gCurrentGame = nullptr;
    delete game;
    FreeHudPageMasks();
    benchsupport::FreePages();
  }
};

void BM_StandingsViewPaint(benchmark::State &state) {
  Fixture f;
  if (!f.Make()) {
    state.SkipWithError("no page worlds, field or row font");
    return;
  }
  int32_t rows = 0;
  for (auto _ : state) {
    // Overwritten on each pass, so the counter reports the rows of one paint, not a sum.
    rows = StandingsView_Paint(*f.board);
    JW_ResetDirtyRects();
  }
  state.counters["rows"] = rows;
}
BENCHMARK(BM_StandingsViewPaint)->Unit(benchmark::kMicrosecond);

// The list area (the same fixture's) copied row by row between pages.
void BM_MemcpyStandingsRect(benchmark::State &state) {
  Fixture f;
  if (!f.Make()) {
    state.SkipWithError("no page worlds, field or row font");
    return;
  }
  const ListRect r = f.board->GetListRect();
  // Clipped to the page so that no copy runs past the vectors: a left of 700 with a width of 200
  // leaves 100 pixels.
  const int left = std::max(r.left, 0), top = std::max(r.top, 0);
  const int w = std::min(r.width, 800 - left), h = std::min(r.height, 600 - top);
  std::vector<uint16_t> from(800 * 600, 0x1234), to(800 * 600);
  for (auto _ : state) {
    for (int y = top; y < top + h; ++y)
      std::memcpy(&to[size_t(y) * 800 + left], &from[size_t(y) * 800 + left], size_t(w) * 2);
    // Makes the compiler treat the copied pixels as read, so it can't drop the memcpy calls.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * w * h * 2);
}
BENCHMARK(BM_MemcpyStandingsRect)->Unit(benchmark::kMicrosecond);

}  // namespace
