// Skins: the pot and the purse (carried skins, nine-hole rows, damaged
// values), the money texts, the statistics of a finished game, the saved
// data with cards kept aside, and whole games with carry-overs and a
// sudden-death playoff played headless.
#include "game/modes/skins_game.h"

#include <gtest/gtest.h>

#include <cstring>

#include "course/course_graphics.h"
#include "game/records/golfer_stats.h"
#include "hole_game_fixture.h"
#include "scorecard_fixture.h"
#include "sys/pending.h"

using namespace hole_games;

namespace {

// Row 2 of the purse pays 100 x (hole + 1) dollars.
constexpr uint16_t kRow = 2;
uint32_t Purse(int entry) { return 100u * static_cast<uint32_t>(entry + 1); }

// The loaded scorecard's purse rows: row kRow as above, the others 1.
void FillPurse() {
  auto *card = static_cast<ScorecardRecord *>(JW_MemLockHandle(gScorecard));
  for (int r = 0; r < 5; ++r)
    for (int h = 0; h < 18; ++h) card->skinsPurse[r][h] = r == kRow ? static_cast<int32_t>(Purse(h)) : 1;
  JW_MemUnlockHandle(gScorecard);
}

class Skins : public HoleGameTest {
 protected:
  void SetUp() override {
    FillPurse();
    game = static_cast<SkinsGame *>(NewGame(3, 2));
    ASSERT_NE(game, nullptr);
    game->purseRow = kRow;
  }
  SkinsGame *game = nullptr;
};

TEST_F(Skins, ThePotCoversTheCarriedSkins) {
  const struct {
    uint16_t holeCount, holesPlayed, inPot;
    uint32_t playoff, pot;
  } cases[] = {
      {18, 2, 3, 0, Purse(0) + Purse(1) + Purse(2)},  // holes 1 and 2 halved
      {18, 0, 1, 0, Purse(0)},
      {9, 3, 1, 0, Purse(6)},                          // nine holes: every second entry
      {9, 4, 2, 0, Purse(6) + Purse(8)},
      {18, 18, 18, 1, 0},                              // the playoff: the round's whole purse
      {18, 40, 18, 0, 0},                              // past the row: nothing read beyond it
      {9, 3, 9, 0, Purse(0) + Purse(2) + Purse(4) + Purse(6)},
  };
  uint32_t all = 0;
  for (int h = 0; h < 18; ++h) all += Purse(h);
  for (const auto &c : cases) {
    game->courseSelection.holeCount = c.holeCount;
    game->holesPlayed = c.holesPlayed;
    game->skinsInPot = c.inPot;
    game->playoff = c.playoff;
    EXPECT_EQ(game->ComputePot(), c.playoff ? all : c.pot) << c.holeCount << "/" << c.holesPlayed << "/" << c.inPot;
    EXPECT_EQ(game->potValue, c.playoff ? all : c.pot);
  }
  game->courseSelection.holeCount = 18;
  EXPECT_EQ(game->GetRoundPurse(), all);
  game->courseSelection.firstHole = 9;  // a playoff from a later first hole stays within the row
  game->playoff = 1;
  game->skinsInPot = 1;
  EXPECT_EQ(game->ComputePot(), Purse(17));
  game->courseSelection.holeCount = 3;
  EXPECT_EQ(game->GetRoundPurse(), Purse(0) + Purse(2) + Purse(4));
}

TEST_F(Skins, MoneyTexts) {
  const struct {
    uint32_t money;
    const char *text;
  } cases[] = {{0, "$0"}, {999, "$999"}, {1000, "$1K"}, {12500, "$12K"}};
  for (const auto &c : cases) {
    Rec(game, 1).skinsMoney = c.money;
    uint16_t seat = 1;
    char text[16];
    game->FormatScore(&seat, text, sizeof text);
    EXPECT_STREQ(text, c.text);
  }
}

TEST_F(Skins, EqualMoneyWinsNobodyTheGameButTheMoneyCounts) {
  const auto saveProfile = gSaveGolferProfile;
  gSaveGolferProfile = [](GolfPlayer *) -> int16_t { return 0; };
  const auto word = [this](int seat, int w) {
    uint8_t *block = GolferRecord::GetStatsBlock(&Rec(game, seat));
    uint32_t v = 0;
    std::memcpy(&v, block + 4 * w, 4);
    JW_MemUnlockHandle(Rec(game, seat).statsHandle);
    return v;
  };
  for (int seat : {0, 1}) Rec(game, seat).flags &= ~kGolferRoster;
  for (const auto &[a, b] : std::vector<std::pair<uint32_t, uint32_t>>{{700, 700}, {300, 900}}) {
    Rec(game, 0).skinsMoney = a;
    Rec(game, 1).skinsMoney = b;
    const uint32_t before[2] = {word(0, kStatSkinsMoney), word(1, kStatSkinsMoney)};
    const uint32_t won[2] = {word(0, kStatSkinsGamesWon), word(1, kStatSkinsGamesWon)};
    game->FinishRound();
    EXPECT_EQ(word(0, kStatSkinsMoney), before[0] + a);
    EXPECT_EQ(word(1, kStatSkinsMoney), before[1] + b);
    EXPECT_EQ(word(0, kStatSkinsGamesWon), won[0]);
    EXPECT_EQ(word(1, kStatSkinsGamesWon), won[1] + (b > a ? 1u : 0u));
  }
  gSaveGolferProfile = saveProfile;
}

TEST_F(Skins, ANewRoundStartsFromNothing) {
  game->holesPlayed = 12;
  game->skinsInPot = 4;
  game->potValue = 900;
  game->skinCarried[3] = 1;
  Rec(game, 0).skinsMoney = 500;
  Rec(game, 1).skinsWon = 3;
  Rec(game, 1).SetHoleStrokes(0, 2, 5, 2);
  game->savedStrokeTables[1] = Rec(game, 1).strokeTable;
  Rec(game, 1).strokeTable = 0;
  game->ResetRound();
  EXPECT_EQ(game->holesPlayed, 0);
  EXPECT_EQ(game->skinsInPot, 1);
  EXPECT_EQ(game->potValue, 0u);
  EXPECT_EQ(game->skinCarried[3], 0u);
  EXPECT_EQ(Rec(game, 0).skinsMoney, 0u);
  EXPECT_EQ(Rec(game, 1).skinsWon, 0);
  EXPECT_EQ(game->savedStrokeTables[1], 0);
  EXPECT_LT(game->purseRow, kSkinsPurseRows);
  EXPECT_EQ(game->courseSelection.currentPlayer, 0);
}

// ---- whole games --------------------------------------------------------------------------------------

struct SkinsRun {
  std::vector<uint32_t> trace;
  uint32_t money[2] = {};
  uint16_t skins[2] = {};
  uint32_t card[2][18] = {};  // the regular round's strokes after the game
  int carryOverMessages = 0;
  int playoffMessages = 0;
  std::vector<uint32_t> pots;  // the pot each time the result is shown
  uint32_t playoff = 0;
  int holeStarts = 0;
};

SkinsRun *gRun = nullptr;

SkinsRun PlaySkins(const std::map<int, std::array<uint32_t, 4>> &holes, std::array<uint32_t, 4> playoffHole2) {
  SkinsRun run;
  gRun = &run;
  GolfHarness harness;
  ParFourScorecard card;
  FillPurse();
  StrokeScript script;
  script.holes = holes;
  script.Install(harness);
  // The result dialog as the interface shows it: the carry-over message
  // once, the playoff message in the playoff, the pot drawn.
  gModeServices.showSkinsResult = [] {
    auto *skins = static_cast<SkinsGame *>(gCurrentGame);
    if (skins->pendingNextHole)
      ++gRun->carryOverMessages;
    else if (skins->playoff)
      ++gRun->playoffMessages;
    skins->pendingNextHole = 0;
    gRun->pots.push_back(skins->ComputePot());
    CloseGameDialog();
  };
  auto *game = static_cast<SkinsGame *>(NewGame(3, 2));
  game->purseRow = kRow;
  game->StartGame();
  // Once the playoff starts its second hole is played as given.
  harness.onCall = [&, install = harness.onCall](FlowCall call) {
    if (game->playoff && game->courseSelection.currentHole == 1) script.holes[1] = playoffHole2;
    install(call);
  };
  harness.Pump(200000);
  run.trace = harness.trace;
  run.holeStarts = CountOf(harness.trace, kGolfHoleStart);
  run.playoff = game->playoff;
  for (int s = 0; s < 2; ++s) {
    run.money[s] = Rec(game, s).skinsMoney;
    run.skins[s] = Rec(game, s).skinsWon;
    for (int h = 0; h < 18; ++h) run.card[s][h] = Strokes(game, s, h);
  }
  gRun = nullptr;
  return run;
}

TEST(SkinsRound, CarriedSkinsGoToTheNextWinner) {
  std::map<int, std::array<uint32_t, 4>> holes;
  for (int h = 0; h < 18; ++h) holes[h] = {4, 4, 4, 4};
  holes[2] = {3, 4, 4, 4};    // A takes holes 1-3
  holes[17] = {5, 4, 4, 4};   // B takes 4-18
  const SkinsRun run = PlaySkins(holes, {4, 4, 4, 4});
  ASSERT_FALSE(run.trace.empty());
  EXPECT_EQ(run.trace.back(), kGolfEndGame);
  EXPECT_EQ(run.holeStarts, 18);
  EXPECT_EQ(run.playoff, 0u);
  EXPECT_EQ(run.money[0], Purse(0) + Purse(1) + Purse(2));
  EXPECT_EQ(run.skins[0], 3);
  uint32_t rest = 0;
  for (int h = 3; h < 18; ++h) rest += Purse(h);
  EXPECT_EQ(run.money[1], rest);
  EXPECT_EQ(run.skins[1], 15);
  EXPECT_EQ(run.carryOverMessages, 0);
}

TEST(SkinsRound, ALevelRoundGoesToAPlayoffAndTheWinnerKeepsHisCard) {
  std::map<int, std::array<uint32_t, 4>> holes;
  for (int h = 0; h < 18; ++h) holes[h] = {4, 4, 4, 4};
  // The playoff's first hole is halved too; B wins its second.
  const SkinsRun run = PlaySkins(holes, {5, 3, 4, 4});
  ASSERT_FALSE(run.trace.empty());
  EXPECT_EQ(run.trace.back(), kGolfEndGame);
  EXPECT_EQ(run.playoff, 1u);
  EXPECT_EQ(run.holeStarts, 20);
  EXPECT_EQ(run.carryOverMessages, 1);
  EXPECT_EQ(run.playoffMessages, 1);  // after the halved playoff hole
  uint32_t all = 0;
  for (int h = 0; h < 18; ++h) all += Purse(h);
  ASSERT_GE(run.pots.size(), 2u);
  EXPECT_EQ(run.pots[run.pots.size() - 2], all);  // the pot when the playoff begins
  EXPECT_EQ(run.pots.back(), all);                // a halved playoff hole does not raise it
  EXPECT_EQ(run.money[1], all);
  EXPECT_EQ(run.skins[1], 18);
  EXPECT_EQ(run.money[0], 0u);
  for (int h = 0; h < 18; ++h) EXPECT_EQ(run.card[1][h], 4u) << "hole " << h + 1;
}

// ---- saved games --------------------------------------------------------------------------------------

TEST_F(Skins, APlayoffIsSavedWithItsKeptCardsAndDamagedDataIsRefused) {
  game->playoff = 1;
  game->holesPlayed = 19;
  game->skinsInPot = 18;
  game->skinCarried[4] = 1;
  for (int seat : {0, 1}) {
    Rec(game, seat).SetHoleStrokes(0, 3, 4 + seat, 2);
    game->savedStrokeTables[seat] = Rec(game, seat).strokeTable;
    Rec(game, seat).strokeTable = 0;
  }
  Rec(game, 0).SetHoleStrokes(0, 0, 6, 2);  // the playoff's own card

  SavedGamesFolder folder;
  ASSERT_EQ(folder.Save("skins.dat"), 0);
  // The game in memory changed after the save: what is read below came
  // from the file (the loaded game may stand where this one was freed).
  game->playoff = 0;
  game->holesPlayed = 0;
  ASSERT_EQ(folder.Load("skins.dat"), 0);
  auto *loaded = static_cast<SkinsGame *>(gCurrentGame);
  game = loaded;
  EXPECT_EQ(loaded->GetGameMode(0), 3);
  EXPECT_EQ(loaded->playoff, 1u);
  EXPECT_EQ(loaded->holesPlayed, 19);
  EXPECT_EQ(loaded->skinsInPot, 18);
  EXPECT_EQ(loaded->purseRow, kRow);
  EXPECT_EQ(loaded->skinCarried[4], 1u);
  EXPECT_EQ(Strokes(loaded, 0, 0), 6u);
  for (int seat : {0, 1}) {
    ASSERT_NE(loaded->savedStrokeTables[seat], 0) << seat;
    GolferRecord kept;
    kept.strokeTable = loaded->savedStrokeTables[seat];
    uint32_t strokes = 0, putts = 0;
    kept.GetHoleStrokes(0, 3, &strokes, &putts);
    kept.strokeTable = 0;
    EXPECT_EQ(strokes, 4u + seat);
    EXPECT_EQ(putts, 2u);
  }
  EXPECT_EQ(loaded->savedStrokeTables[2], 0);

  // A purse row past the five, more skins than holes, a kept-card flag
  // that is neither 0 nor 1: the file is refused and the game stays.
  const std::vector<uint8_t> good = folder.Bytes("skins.dat");
  const size_t at = SavedGamesFolder::ModeDataAt(good, 78 + 2 * (4 + 720) + 2 * 4);
  for (const auto &[offset, value] : std::vector<std::pair<size_t, uint8_t>>{{2, 5}, {0, 19}, {78, 2}}) {
    std::vector<uint8_t> bad = good;
    bad[at + offset] = value;
    folder.Write("bad.dat", bad);
    EXPECT_EQ(folder.Load("bad.dat"), 1) << offset;
    EXPECT_EQ(gCurrentGame, loaded);
  }
}

}  // namespace
