// Match play: the hole decision (holing out, halving, handicap strokes,
// concessions, the look-ahead), the match status and its early end, the
// score texts, the opponents it seats, its saved data, and whole matches
// played headless.
#include "game/modes/match_play.h"

#include <gtest/gtest.h>

#include "game/records/golfer_roster.h"
#include "game/records/saved_games.h"
#include "hole_game_fixture.h"
#include "scorecard_fixture.h"
#include "support/scratch_program.h"
#include "sys/pending.h"

using namespace hole_games;

namespace {

// Each test starts from a fresh two-person match; NewGame takes the mode id, 8 for match play, and
// the number of people to seat. The tests then set strokes and holed flags by hand and call the
// match's methods directly. A failed ASSERT here keeps the test body from running on a null game.
class Match : public HoleGameTest {
 protected:
  void SetUp() override {
    game = static_cast<MatchPlayGame *>(NewGame(8, 2));
    ASSERT_NE(game, nullptr);
  }
  // Both outputs start at 99, which is neither a seat nor a yes or no, so a test cannot pass on a
  // value left from an earlier call. A non-zero `apply` records the decision in the match; 0 only
  // asks what it would be.
  bool Decide(uint32_t apply, uint16_t &winner, uint32_t &halved) {
    winner = 99;
    halved = 99;
    return game->IsHoleComplete(&winner, &halved, apply);
  }

  MatchPlayGame *game = nullptr;
};

// With A in for 4 and B on 3, B's next stroke could still hole out for 4, so the hole stays open.
// Once B has taken 4 without holing, his best is 5 and A has won, although B's ball is not in the
// cup.
TEST_F(Match, AHoledFourWaitsForBThenWinsWhenBMissesHisFourth) {
  uint16_t winner;
  uint32_t halved;
  SetSeat(game, 0, 4, true);
  SetSeat(game, 1, 3, false);
  EXPECT_FALSE(Decide(1, winner, halved));  // B can still halve
  SetSeat(game, 1, 4, false);
  ASSERT_TRUE(Decide(1, winner, halved));
  EXPECT_EQ(winner, 0);
  EXPECT_EQ(halved, 0u);
  EXPECT_EQ(game->holeResult[0], 0);
  EXPECT_EQ(game->holesWon[0], 1);
  EXPECT_EQ(Strokes(game, 0), 4u);
  // Applying the decision also fills in the loser's unfinished card: 4 + 2 + 2 * 1 = 8 instead of
  // the 4 strokes he had taken. The winner's card stays as played.
  EXPECT_EQ(Strokes(game, 1), 4u + 2 + 2 * 1);  // B plays second
  // Decided again (a second look at the same hole) counts it once.
  ASSERT_TRUE(Decide(1, winner, halved));
  EXPECT_EQ(game->holesWon[0], 1);
}

TEST_F(Match, BothInInFourHalveTheHole) {
  uint16_t winner;
  uint32_t halved;
  SetSeat(game, 0, 4, true);
  SetSeat(game, 1, 4, true);
  ASSERT_TRUE(Decide(1, winner, halved));
  EXPECT_EQ(winner, kNoPlayer);
  EXPECT_EQ(halved, 1u);
  // A halved hole keeps -1 in holeResult, the same value as a hole with no decision yet, so the
  // array alone cannot tell the two apart.
  EXPECT_EQ(game->holeResult[0], -1);
  EXPECT_EQ(game->holesWon[0] + game->holesWon[1], 0);
}

// B lies 5 and can finish in 6 at best. Level, that loses to A's 5; with a stroke received it
// counts as 5 and would halve, so the hole must stay open. The first call passes 0 so that it
// leaves no win behind for the last check.
TEST_F(Match, AHandicapStrokeCountsFiveStillPuttingAsFour) {
  uint16_t winner;
  uint32_t halved;
  SetSeat(game, 0, 5, true);
  SetSeat(game, 1, 5, false);
  EXPECT_TRUE(Decide(0, winner, halved));  // level without the stroke: A has won
  Rec(game, 1).handicap = 1;               // receives a stroke on the first hole
  EXPECT_FALSE(Decide(1, winner, halved));
  EXPECT_EQ(game->holesWon[0], 0);
}

// A pick-up decides the hole at once: B wins with his ball still out of the cup, and the strokes A
// had taken are not compared. The pick-up bit shares the stroke value, so A's card must still read
// 3 with that bit set.
TEST_F(Match, PickingUpConcedesTheHole) {
  uint16_t winner;
  uint32_t halved;
  SetSeat(game, 0, 3 | kPickedUp, true);
  SetSeat(game, 1, 2, false);
  ASSERT_TRUE(Decide(1, winner, halved));
  EXPECT_EQ(winner, 1);
  EXPECT_EQ(game->holesWon[1], 1);
  EXPECT_EQ(Strokes(game, 0), 3 | kPickedUp);  // the player who picked up keeps his card
}

TEST_F(Match, TheLookAheadRecordsNothing) {
  uint16_t winner;
  uint32_t halved;
  SetSeat(game, 0, 3, true);
  SetSeat(game, 1, 5, false);
  ASSERT_TRUE(Decide(0, winner, halved));
  EXPECT_EQ(winner, 0);
  EXPECT_EQ(game->holeResult[0], -1);
  EXPECT_EQ(game->holesWon[0], 0);
  EXPECT_EQ(Strokes(game, 1), 5u);
}

// A side's holesUp is its own wins less the best count among the other sides. For wins of 0, 1, 4,
// 1 that gives 0 - 4 = -4, 1 - 4 = -3, 4 - 1 = 3 and -3. When two sides share the top count, as in
// 2, 2, 0, 0, there is no leader and the answer is -1.
TEST_F(Match, StatusAndLeadingSide) {
  const struct {
    uint16_t won[4];
    int16_t up[4];
    int32_t leader;
  } cases[] = {
      {{3, 1, 0, 0}, {2, -2, -3, -3}, 0},
      {{2, 2, 0, 0}, {0, 0, -2, -2}, -1},
      {{0, 1, 4, 1}, {-4, -3, 3, -3}, 2},
  };
  for (const auto &c : cases) {
    std::copy(std::begin(c.won), std::end(c.won), game->holesWon);
    game->UpdateMatchStatus();
    for (int s = 0; s < 4; ++s) EXPECT_EQ(game->holesUp[s], c.up[s]) << c.won[0] << c.won[1] << " side " << s;
    EXPECT_EQ(game->GetLeadingSide(), c.leader);
  }
}

// GetNextHole counts the hole just finished before it compares. After 14 earlier holes, 15 are
// done and 3 remain, so 3 up plays on; after 15, only 2 remain and 3 up ends the match, while 2 up
// still plays on. After 17 nothing is left, so the match ends even when level.
TEST_F(Match, AnEighteenHoleMatchEndsWhenTheLeadExceedsTheHolesLeft) {
  const struct {
    uint16_t played;  // holes finished before this one
    uint16_t aWins;
    bool playsOn;
  } cases[] = {{14, 3, true}, {15, 3, false}, {15, 2, true}, {17, 0, false}};
  for (const auto &c : cases) {
    game->holesPlayed = c.played;
    game->courseSelection.currentHole = c.played;
    // A row that ends the match leaves gameAborted at 1, so it is cleared before each row.
    game->gameAborted = 0;
    game->holesWon[0] = c.aWins;
    game->holesWon[1] = 0;
    game->UpdateMatchStatus();
    uint16_t round = 0, hole = 0;
    EXPECT_EQ(game->GetNextHole(&round, &hole), c.playsOn) << c.played << " played, " << c.aWins << " up";
    EXPECT_EQ(game->gameAborted, c.playsOn ? 0u : 1u);
    if (c.playsOn) {
      EXPECT_EQ(hole, c.played + 1);
    }
  }
  // A player gone: the match cannot go on.
  RecordMessageBoxes();
  game->holesPlayed = 3;
  game->courseSelection.currentHole = 3;
  game->gameAborted = 0;
  // The last row left the wins at 0 to 0 and only three holes are behind, so the score cannot end
  // the match here. Taking seat 1 out of use is the one reason left, and the message box confirms
  // it.
  Rec(game, 1).flags &= ~kGolferInUse;
  uint16_t round = 0, hole = 0;
  EXPECT_FALSE(game->GetNextHole(&round, &hole));
  EXPECT_EQ(game->gameAborted, 1u);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], GameText("gNotEnoughPlayersToContinue", 0, "There are not enough players to continue."));
}

TEST_F(Match, ScoreTexts) {
  game->holesWon[0] = 3;
  game->holesWon[1] = 1;
  game->UpdateMatchStatus();
  const std::string up = std::string("2") + GameText("gScoringLabel", 22, " UP");
  char text[32];
  // Only the side in front gets a text. At 3 to 1, seat 0 reads 2 UP, while the trailing seat 1
  // and the unused seat 2 both get an empty string.
  for (uint16_t seat : {0, 1, 2}) {
    game->FormatScore(&seat, text, sizeof text);
    EXPECT_STREQ(text, seat == 0 ? up.c_str() : "") << seat;
  }
  game->holesWon[1] = 3;
  game->UpdateMatchStatus();
  uint16_t seat = 1;
  game->FormatScore(&seat, text, sizeof text);
  EXPECT_STREQ(text, GameText("gScoringLabel", 20, "AS"));
}

TEST_F(Match, FourPeopleLeaveTwoSeatsAndOnePersonGetsAnOpponent) {
  for (int i = 2; i < 4; ++i) Rec(game, i).flags |= kGolferInUse;
  game->AddRosterPlayer();
  EXPECT_EQ(game->playerGroup->CountActivePlayers(), 2);
  EXPECT_FALSE(Rec(game, 2).flags & kGolferInUse);
  EXPECT_FALSE(Rec(game, 3).flags & kGolferInUse);

  // The roster is a global table, so it is copied whole and put back once the opponent is chosen.
  // With only the golfers from kStockGolfers up installed, the index check below has a known
  // range.
  const GolferRosterTable saved = GolferRoster;
  for (int k = 0; k < kRosterGolfers; ++k) GolferRoster.golferInfo[k].installed = k >= kStockGolfers ? 1 : 0;
  Rec(game, 1).flags = 0;
  // Seat 3 is a deliberately wrong starting value: the check for 1 at the end then shows that
  // AddRosterPlayer moved currentPlayer to the opponent's seat.
  game->courseSelection.currentPlayer = 3;
  gCourseTeeLimit = 2;
  game->AddRosterPlayer();
  GolferRoster = saved;
  gCourseTeeLimit = 3;
  const GolferRecord &opponent = Rec(game, 1);
  EXPECT_EQ(opponent.flags & (kGolferInUse | kGolferSelected | kGolferOutOfPlay), kGolferInUse | kGolferSelected);
  EXPECT_GE(opponent.golferIndex, static_cast<uint32_t>(kStockGolfers));
  EXPECT_EQ(opponent.tee, 2);
  EXPECT_EQ(game->courseSelection.currentPlayer, 1);
}

// ---- saved matches -----------------------------------------------------------------------------

// Seven holes played: B took the first, A the sixth.
void PlayedSeven(MatchPlayGame *game) {
  // Expects a game with no results yet, because it writes just two of the seven; the other five
  // stay at -1 and so read as halved. currentHole counts from 0, so 7 is the eighth hole, the next
  // to play. UpdateMatchStatus comes last because holesUp is worked out from holesWon.
  game->holesPlayed = 7;
  game->courseSelection.currentHole = 7;
  game->holeResult[0] = 1;
  game->holeResult[5] = 0;
  game->holesWon[0] = 1;
  game->holesWon[1] = 1;
  game->UpdateMatchStatus();
}

void ExpectSameMatch(const MatchPlayGame *a, const MatchPlayGame *b) {
  EXPECT_EQ(a->holesPlayed, b->holesPlayed);
  EXPECT_TRUE(std::equal(std::begin(a->holeResult), std::end(a->holeResult), b->holeResult));
  EXPECT_TRUE(std::equal(std::begin(a->holesWon), std::end(a->holesWon), b->holesWon));
  EXPECT_TRUE(std::equal(std::begin(a->holesUp), std::end(a->holesUp), b->holesUp));
}

TEST_F(Match, ASavedMatchReloadsEqualAndADamagedOneIsRefused) {
  PlayedSeven(game);
  game->holesWon[2] = 0;
  SavedGamesFolder folder;
  ASSERT_EQ(folder.Save("match.dat"), 0);
  // Loading puts another game in gCurrentGame, so the expected state is built separately here
  // instead of being read from the saved game afterwards.
  MatchPlayGame before;
  PlayedSeven(&before);
  ASSERT_EQ(folder.Load("match.dat"), 0);
  auto *loaded = static_cast<MatchPlayGame *>(gCurrentGame);
  game = loaded;
  EXPECT_EQ(loaded->GetGameMode(0), 8);
  EXPECT_EQ(loaded->courseSelection.currentHole, 7);
  ExpectSameMatch(loaded, &before);

  // A result that names no side, more holes won than a round has.
  const std::vector<uint8_t> good = folder.Bytes("match.dat");
  const size_t at = SavedGamesFolder::ModeDataAt(good, kMatchSaveBytes);
  // The damaged bytes are counted from the start of the match's own data. Offset 2 + 4 * 3 = 14
  // falls in the fourth hole's result; 2 + 4 * 18 = 74 is just past the eighteen results, where
  // the holes won begin. A refused file must return 1 and leave the loaded match current.
  for (const auto &[offset, value] : std::vector<std::pair<size_t, uint8_t>>{{2 + 4 * 3, 4}, {74, 19}}) {
    std::vector<uint8_t> bad = good;
    bad[at + offset] = value;
    folder.Write("bad.dat", bad);
    EXPECT_EQ(folder.Load("bad.dat"), 1) << offset;
    EXPECT_EQ(gCurrentGame, loaded);
  }
}

TEST_F(Match, TheMemoryFormCarriesTheMatch) {
  PlayedSeven(game);
  std::vector<uint8_t> block(kBaseSaveDataSize + kMatchSaveBytes + 8 * 1024);
  JW_MemCursor out{block.data(), block.data() + block.size()};
  ASSERT_EQ(game->SaveGameToMemory(&out), 0);
  MatchPlayGame copy;
  // The reading cursor ends exactly where writing stopped, not at the end of the larger block.
  // Equal positions afterwards show that loading consumes just the bytes that saving produced.
  JW_MemCursor in{block.data(), out.pos};
  ASSERT_EQ(copy.LoadGameFromMemory(&in), 0);
  EXPECT_EQ(in.pos, out.pos);
  ExpectSameMatch(&copy, game);
}

// ---- whole matches --------------------------------------------------------------------------------

struct MatchRun {
  // Copies of what the harness and the match held at the end, since the harness is local to
  // PlayMatch and gone when it returns.
  std::vector<uint32_t> trace;
  std::vector<std::string> boxes;
  int holeStarts = 0;
  uint16_t holesPlayed = 0;
  int32_t leader = -1;
  int16_t up = 0;
};

// A match of the given seats (people, or one person and an opponent the
// match seats itself) where seat 0 wins every hole.
MatchRun PlayMatch(bool withOpponent) {
  MatchRun run;
  GolfHarness harness;
  ParFourScorecard card;
  StrokeScript script;
  // Strokes by seat: seat 0 takes 3 and seat 1 takes 5 on every hole, so seat 0 goes one up each
  // time.
  for (int h = 0; h < 18; ++h) script.holes[h] = {3, 5, 4, 4};
  script.Install(harness);
  RecordMessageBoxes();
  auto *game = static_cast<MatchPlayGame *>(NewGame(8, withOpponent ? 1 : 2));
  if (withOpponent) {
    const GolferRosterTable saved = GolferRoster;
    for (int k = 0; k < kRosterGolfers; ++k) GolferRoster.golferInfo[k].installed = k >= kStockGolfers ? 1 : 0;
    game->AddRosterPlayer();
    GolferRoster = saved;
  }
  game->StartGame();
  harness.Pump(100000);
  run.trace = harness.trace;
  run.boxes = Boxes();
  run.holeStarts = CountOf(harness.trace, kGolfHoleStart);
  run.holesPlayed = game->holesPlayed;
  run.leader = game->GetLeadingSide();
  run.up = game->holesUp[0];
  return run;
}

// After nine holes the lead is 9 with 9 left, which is not enough; the tenth win makes it 10
// against 8.
TEST(MatchRound, TenHolesUpEndsTheMatchWithTheWinnersMessage) {
  for (bool opponent : {false, true}) {
    SCOPED_TRACE(opponent ? "against an opponent" : "two people");
    const MatchRun run = PlayMatch(opponent);
    ASSERT_FALSE(run.trace.empty());
    EXPECT_EQ(run.trace.back(), kGolfEndGame);
    EXPECT_EQ(run.holeStarts, 10);  // 10 up with 8 to play
    EXPECT_EQ(run.holesPlayed, 10);
    EXPECT_EQ(run.leader, 0);
    EXPECT_EQ(run.up, 10);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0], std::string("A") + GameText("gGameDialogStrings", 17, " wins the match!"));
  }
  ClearNotBuiltLog();
}

TEST(MatchRound, RealShotsOnASampleCourseDecideEveryHoleToTheMatchsEnd) {
  testsupport::ScratchProgramFolder folder("match");
  GolfHarness harness;
  harness.UseSampleCourses();
  // Scripted swings and fixed random cursors make the shots repeat from run to run.
  harness.swingScript = {{1.0f, 0}, {0.9f, 1200}, {1.03f, -900}, {0.95f, 300}};
  RecordMessageBoxes();
  gRandomIndex = 17;
  gRandomIndexB = 201;
  auto *game = static_cast<MatchPlayGame *>(NewGame(8, 2, 6));
  for (int seat : {0, 1}) Rec(game, seat).clubBag = kRosterClubBag;
  ASSERT_TRUE(game->courseSelection.SetCurrentCourse(0, "HARROW"));
  game->StartGame();
  harness.Pump(1000000);
  ASSERT_FALSE(harness.trace.empty());
  EXPECT_EQ(harness.trace.back(), kGolfEndGame);
  const int holes = CountOf(harness.trace, kGolfHoleStart);
  EXPECT_EQ(holes, game->holesPlayed);
  // Every hole played has its result, and the holes won add up.
  int won = 0;
  for (int h = 0; h < holes; ++h) won += game->holeResult[h] >= 0 ? 1 : 0;
  EXPECT_EQ(won, game->holesWon[0] + game->holesWon[1]);
  // The match ran to its last hole or stopped once decided.
  const int32_t lead = std::abs(game->holesWon[0] - game->holesWon[1]);
  // In a match of 6 holes, 3 up after 4 ends it, since 3 > 6 - 4. A level match runs all six and
  // shows no winner's message, hence the box count below.
  EXPECT_TRUE(holes == 6 || lead > 6 - holes) << holes << " holes, lead " << lead;
  EXPECT_EQ(Boxes().size(), game->GetLeadingSide() >= 0 ? 1u : 0u);
}

}  // namespace
