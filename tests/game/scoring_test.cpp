/*
 * Checks how a golfer's record stores strokes and putts by round and hole and turns them into
 * scores against par. The fixture puts its own scorecard into the global gScorecard, gives each
 * test a fresh GolferRecord and brings the former card back afterwards. Tests write through the
 * record's setters and read back through its one-hole, range and total queries. The answers also
 * depend on two more globals, the current game with its mode id and the prior-rounds link, and
 * teardown clears both so that no mode or link carries over.
 */
#include <gtest/gtest.h>

#include "course/course_graphics.h"
#include "game/flow/current_game.h"
#include "game/records/golfer_record.h"

namespace {

// A loaded scorecard: par 4 everywhere but the listed holes, stroke index
// hole + 1.
class Scoring : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = gScorecard;
    gScorecard = JW_MemNewHandle(sizeof(ScorecardRecord), JW_MEM_CLEAR);
    // A fatal failure here skips the test body, but TearDown still runs.
    ASSERT_NE(gScorecard, 0u);
    auto *card = static_cast<ScorecardRecord *>(JW_MemLockHandle(gScorecard));
    for (int h = 0; h < 18; ++h) {
      // Holes count from 0, so the par 3 is the third hole and the par 5 the fifth.
      card->par[h] = h == 2 ? 3 : (h == 4 ? 5 : 4);
      card->handicap[h] = h + 1;
    }
    JW_MemUnlockHandle(gScorecard);
  }
  void TearDown() override {
    // Disposes whatever card is installed by now, so a test that drops the card has to put another
    // in its place.
    JW_MemDisposeHandle(gScorecard);
    gScorecard = saved_;
    delete gCurrentGame;
    gCurrentGame = nullptr;
    gPriorRoundsLink = nullptr;
  }
  static void PlayMode(int32_t mode) {
    // The global owns the game: the previous one goes here and the last one in TearDown.
    delete gCurrentGame;
    gCurrentGame = new GameModeBase;
    gCurrentGame->modeId = mode;
  }

  JW_Handle saved_ = 0;
  GolferRecord r_;
};

TEST_F(Scoring, HandicapStrokesByStrokeIndex) {
  // At handicap 9 the holes with index 1 to 9 get a stroke and index 10 is the first without.
  for (uint32_t handicap : {0u, 9u, 18u}) {
    r_.handicap = handicap;
    for (int hole = 0; hole < 18; ++hole)
      EXPECT_EQ(r_.GetsHandicapStroke(hole), hole + 1 <= static_cast<int>(handicap) ? 1 : 0)
          << "handicap " << handicap << " index " << hole + 1;
  }
  // An index of 0 gives a stroke even at handicap 0; never more than one.
  auto *card = static_cast<ScorecardRecord *>(JW_MemLockHandle(gScorecard));
  card->handicap[0] = 0;
  JW_MemUnlockHandle(gScorecard);
  r_.handicap = 0;
  EXPECT_EQ(r_.GetsHandicapStroke(0), 1);
}

TEST_F(Scoring, ModesWithoutHandicapStrokes) {
  r_.handicap = 18;
  const struct {
    int32_t mode;
    int stroke;
  } modes[] = {{0, 1}, {8, 1}, {1, 0}, {11, 0}, {2, 0}, {7, 0}, {6, 0}, {16, 0}, {17, 0}};
  // Hole 3 has index 4, well inside handicap 18, so a 0 in this table comes from the mode alone.
  for (const auto &m : modes) {
    PlayMode(m.mode);
    EXPECT_EQ(r_.GetsHandicapStroke(3), m.stroke) << "mode " << m.mode;
  }
}

TEST_F(Scoring, NoScorecardNoHandicapStroke) {
  r_.handicap = 18;
  JW_MemDisposeHandle(gScorecard);
  gScorecard = 0;
  EXPECT_EQ(r_.GetsHandicapStroke(3), 0);
  // Starts at 99 to show that this failure clears the output, unlike an out-of-range call, which
  // leaves it alone.
  int32_t out = 99;
  ASSERT_EQ(r_.SetHoleStrokes(0, 0, 5, 2), kScoreOk);
  EXPECT_EQ(r_.GetScoreToPar(0, 0, 18, &out), kScoreLockFailed);
  EXPECT_EQ(out, 0);
  // A blank card, so that TearDown has a live handle to dispose.
  gScorecard = JW_MemNewHandle(sizeof(ScorecardRecord), JW_MEM_CLEAR);
}

TEST_F(Scoring, HoleScoreToParWithAndWithoutTheHandicapStroke) {
  r_.handicap = 9;
  ASSERT_EQ(r_.SetHoleStrokes(0, 3, 5, 2), kScoreOk);  // par 4, index 4
  int32_t out = 0;
  // The last argument asks for the handicap stroke: 5 - 1 - 4 = 0 with it, 5 - 4 = 1 without.
  ASSERT_EQ(r_.GetHoleScoreToPar(0, 3, &out, 1), kScoreOk);
  EXPECT_EQ(out, 0);
  ASSERT_EQ(r_.GetHoleScoreToPar(0, 3, &out, 0), kScoreOk);
  EXPECT_EQ(out, 1);
  r_.handicap = 3;  // no stroke on index 4
  ASSERT_EQ(r_.GetHoleScoreToPar(0, 3, &out, 1), kScoreOk);
  EXPECT_EQ(out, 1);
}

TEST_F(Scoring, StrokesPuttsAndPickingUp) {
  ASSERT_EQ(r_.SetHoleStrokes(2, 7, 6, 2), kScoreOk);
  // The pick-up adds its 1 stroke to the 6 and sets a flag in the same word, so a reader of the
  // count has to mask kPickedUp off.
  ASSERT_EQ(r_.PickUpHole(2, 7, 1, 0), kScoreOk);
  uint32_t s = 0, p = 0;
  ASSERT_EQ(r_.GetHoleStrokes(2, 7, &s, &p), kScoreOk);
  EXPECT_EQ(s, 7u | kPickedUp);
  EXPECT_EQ(p, 2u);
  EXPECT_EQ(r_.IsHolePickedUp(2, 7), 1);
  EXPECT_EQ(r_.IsHolePickedUp(2, 8), 0);
  // The added stroke counted as a putt marks the putt word too.
  ASSERT_EQ(r_.PickUpHole(2, 8, 1, 1), kScoreOk);
  ASSERT_EQ(r_.GetHoleStrokes(2, 8, &s, &p), kScoreOk);
  EXPECT_EQ(s, 1u | kPickedUp);
  EXPECT_EQ(p, 1u | kPickedUp);
  // Adding and taking back.
  ASSERT_EQ(r_.AddHoleStrokes(4, 17, 3, 1), kScoreOk);
  // The last argument says whether putts change too. Adding 3 with it gives 3 and 3; taking 1 back
  // without it leaves 2 strokes and 3 putts, so putts may exceed strokes.
  ASSERT_EQ(r_.AddHoleStrokes(4, 17, -1, 0), kScoreOk);
  ASSERT_EQ(r_.GetHoleStrokes(4, 17, &s, &p), kScoreOk);
  EXPECT_EQ(s, 2u);
  EXPECT_EQ(p, 3u);
}

TEST_F(Scoring, RoundsAndHolesOutsideTheTableAreRefused) {
  ASSERT_EQ(r_.SetHoleStrokes(4, 17, 4, 2), kScoreOk);  // the last word of each half
  uint32_t s = 77, p = 77, total = 77;
  int32_t toPar = 77;
  const struct {
    int round, hole;
  } bad[] = {{5, 0}, {0, 18}, {-1, 0}, {0, -1}, {6, 3}};
  // Rounds run from 0 to 4 and holes from 0 to 17. Hole 18 of round 0 must be refused, not run on
  // into round 1.
  for (const auto &b : bad) {
    EXPECT_EQ(r_.GetHoleStrokes(b.round, b.hole, &s, &p), kScoreOutOfRange);
    EXPECT_EQ(r_.SetHoleStrokes(b.round, b.hole, 1, 1), kScoreOutOfRange);
    EXPECT_EQ(r_.AddHoleStrokes(b.round, b.hole, 1, 1), kScoreOutOfRange);
    EXPECT_EQ(r_.PickUpHole(b.round, b.hole, 1, 1), kScoreOutOfRange);
    EXPECT_EQ(r_.GetHoleScoreToPar(b.round, b.hole, &toPar, 1), kScoreOutOfRange);
    EXPECT_EQ(r_.GetTotalStrokes(b.round, b.hole, &total), kScoreOutOfRange);
    // This one returns the answer itself, so a bad place reads as not picked up.
    EXPECT_EQ(r_.IsHolePickedUp(b.round, b.hole), 0);
  }
  // The end of a range is exclusive: 18 takes in the last hole and 19 is too far.
  EXPECT_EQ(r_.GetScoreToPar(5, 0, 18, &toPar), kScoreOutOfRange);
  EXPECT_EQ(r_.GetScoreToPar(0, 0, 19, &toPar), kScoreOutOfRange);
  EXPECT_EQ(r_.GetStrokeTotal(0, -1, 3, &total), kScoreOutOfRange);
  uint32_t net[18] = {};
  EXPECT_EQ(r_.GetNetHoleScores(0, 0, 19, net, nullptr), kScoreOutOfRange);
  EXPECT_EQ(s, 77u);
  EXPECT_EQ(p, 77u);
  EXPECT_EQ(total, 77u);
  EXPECT_EQ(toPar, 77);
  // Nothing was written past the table: the last words are as they were.
  ASSERT_EQ(r_.GetHoleStrokes(4, 17, &s, &p), kScoreOk);
  EXPECT_EQ(s, 4u);
  EXPECT_EQ(p, 2u);
  EXPECT_EQ(JW_MemGetHandleSize(r_.strokeTable) >= kStrokeTableBytes, true);
}

TEST_F(Scoring, ScoreToParOverRanges) {
  r_.handicap = 2;  // strokes on holes 0 and 1
  const uint32_t strokes[5] = {5, 4, 3, 0, 6};  // pars 4, 4, 3, 4, 5; hole 3 unplayed
  for (int h = 0; h < 5; ++h) ASSERT_EQ(r_.SetHoleStrokes(1, h, strokes[h], 1), kScoreOk);
  int32_t out = 55;
  ASSERT_EQ(r_.GetScoreToPar(1, 0, 5, &out), kScoreOk);
  // Hole by hole: 5 - 1 - 4 = 0, 4 - 1 - 4 = -1, 3 - 3 = 0, nothing for the unplayed hole, and 6 -
  // 5 = 1, which sums to 0.
  EXPECT_EQ(out, (1 - 1) + (0 - 1) + 0 + 1);
  ASSERT_EQ(r_.GetScoreToPar(1, 3, 3, &out), kScoreOk);  // empty range
  EXPECT_EQ(out, 0);
  ASSERT_EQ(r_.GetScoreToPar(1, 4, 2, &out), kScoreOk);  // backwards: nothing
  EXPECT_EQ(out, 0);
  uint32_t total = 0;
  ASSERT_EQ(r_.GetStrokeTotal(1, 0, 5, &total), kScoreOk);
  // Gross strokes, 5 + 4 + 3 + 0 + 6; the two handicap strokes are not taken off.
  EXPECT_EQ(total, 18u);
  ASSERT_EQ(r_.GetStrokeTotal(1, 2, 2, &total), kScoreOk);
  EXPECT_EQ(total, 0u);
  uint32_t net[18], putts[18];
  for (int h = 0; h < 18; ++h) net[h] = putts[h] = 99;
  ASSERT_EQ(r_.GetNetHoleScores(1, 0, 5, net, putts), kScoreOk);
  EXPECT_EQ(net[0], 4u);
  EXPECT_EQ(net[1], 3u);
  EXPECT_EQ(net[2], 3u);
  EXPECT_EQ(net[3], 99u);  // unplayed: the caller's value stays
  EXPECT_EQ(net[4], 6u);
  EXPECT_EQ(putts[0], 1u);
  EXPECT_EQ(putts[3], 99u);
  EXPECT_EQ(net[5], 99u);
}

TEST_F(Scoring, TotalsAcrossRounds) {
  for (int h = 0; h < 18; ++h) ASSERT_EQ(r_.SetHoleStrokes(0, h, 4, 2), kScoreOk);
  for (int h = 0; h < 18; ++h) ASSERT_EQ(r_.SetHoleStrokes(1, h, 100, 2), kScoreOk);
  uint32_t total = 0;
  ASSERT_EQ(r_.GetTotalStrokes(1, 2, &total), kScoreOk);
  // Here the last hole is included: all of round 0 is 72, and holes 0, 1 and 2 of round 1 add 300,
  // which makes 372.
  EXPECT_EQ(total, 18u * 4 + 3 * 100);
  ASSERT_EQ(r_.GetTotalStrokes(0, 0, &total), kScoreOk);
  EXPECT_EQ(total, 4u);
}

TEST_F(Scoring, OnlineRoundsPlayedBeforeTakeTheStoredTotal) {
  // Static, so that the lambda can reach it without a capture.
  static PriorRounds prior;
  prior = {2, 72, 2};
  gPriorRoundsLink = [](PriorRounds &out) {
    out = prior;
    return true;
  };
  ASSERT_EQ(r_.SetHoleStrokes(0, 0, 70, 0), kScoreOk);  // the login's total of round 0
  ASSERT_EQ(r_.SetHoleStrokes(2, 0, 5, 0), kScoreOk);
  int32_t out = 0;
  PlayMode(16);
  ASSERT_EQ(r_.GetScoreToPar(0, 0, 18, &out), kScoreOk);
  // The 70 in hole 0's word stands for the whole round and is set against the link's 72.
  EXPECT_EQ(out, -2);
  ASSERT_EQ(r_.GetScoreToPar(1, 0, 18, &out), kScoreOk);  // word 0: nothing played
  EXPECT_EQ(out, 0);
  ASSERT_EQ(r_.GetScoreToPar(2, 0, 18, &out), kScoreOk);  // the round in play: hole by hole
  EXPECT_EQ(out, 1);
  PlayMode(0);  // offline: hole by hole
  ASSERT_EQ(r_.GetScoreToPar(0, 0, 18, &out), kScoreOk);
  // The same word now reads as 70 strokes on one par 4.
  EXPECT_EQ(out, 66);
}

TEST_F(Scoring, FreedTableStartsAgainFromZero) {
  ASSERT_EQ(r_.SetHoleStrokes(0, 0, 5, 2), kScoreOk);
  GolferRecord::FreeStrokeTable(&r_);
  EXPECT_EQ(r_.strokeTable, 0u);
  uint32_t s = 9, p = 9;
  // Reading after the free succeeds and overwrites the 9s with zeros, so a missing table counts as
  // nothing played, not as an error.
  ASSERT_EQ(r_.GetHoleStrokes(0, 0, &s, &p), kScoreOk);
  EXPECT_EQ(s, 0u);
  EXPECT_EQ(p, 0u);
}

}  // namespace
