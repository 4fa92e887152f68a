// The mode factory, stroke play, practice and the driving range: what each
// id makes and what passes from one game to the next, stroke play's hole,
// round and game ends, practice's hole mask and question, and the range's
// marks, spots, targets and kept settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "course/holes/hole_builder.h"
#include "course/holes/hole_files.h"
#include "course/physics/ball_links.h"
#include "course/terrain.h"
#include "game/flow/golf_player.h"
#include "game/flow/mode_services.h"
#include "game/flow/player_group.h"
#include "game/mode_factory.h"
#include "game/modes/driving_range.h"
#include "game/modes/stroke_game.h"
#include "game/records/golfer_roster.h"
#include "loaded_hole.h"
#include "platform/platform.h"
#include "support/golf_harness.h"
#include "ui/controls/message_box.h"

namespace {

// ---- shared set-up ------------------------------------------------------------------------------

// The built-in golfers 7-34 installed, nothing preferred; put back after.
class RosterScope {
 public:
  // The initialisers copy the old roster and preference before the body changes either. proCount
  // has to agree with the number of entries marked installed, and kRosterGolfers, one past the
  // last index, stands for no preference.
  RosterScope() : saved_(GolferRoster), preferred_(gPreferredGolfer) {
    GolferRoster.proCount = kRosterGolfers - kStockGolfers;
    for (int k = 0; k < kRosterGolfers; ++k) GolferRoster.golferInfo[k].installed = k >= kStockGolfers ? 1 : 0;
    gPreferredGolfer = kRosterGolfers;
  }
  ~RosterScope() {
    GolferRoster = saved_;
    gPreferredGolfer = preferred_;
  }

 private:
  GolferRosterTable saved_;
  uint32_t preferred_;
};

// Puts a golfer in a seat by adding flags, so flags already set there remain. It leaves the player
// on turn alone; a test that needs one calls SetCurrentPlayer itself. A name longer than the
// record's field is cut to fit and stays terminated.
void Enter(GameModeBase *game, int seat, const char *name, uint32_t extraFlags = kGolferSelected) {
  GolferRecord &r = game->playerGroup->players[seat]->record;
  r.flags |= kGolferInUse | extraFlags;
  std::snprintf(r.name, sizeof r.name, "%s", name);
}

// Each test starts with no current game and no player on turn, and the message boxes are answered
// from a list. A test fills `answers_` with the buttons to press and afterwards reads `asked_` to
// see which questions came up, so the number of boxes can be checked as well as their effect.
class Modes : public ::testing::Test {
 protected:
  void SetUp() override {
    delete gCurrentGame;
    gCurrentGame = nullptr;
    // The player on turn belongs to the game's player group, so the pointer must not outlive that
    // game.
    SetCurrentPlayer(nullptr);
    answers_.clear();
    asked_.clear();
    PLAT_SetMessageBoxHook([this](const char *text, const char *, uint32_t) {
      asked_.emplace_back(text ? text : "");
      // An unplanned question is answered No once the list is empty. In practice that ends the
      // round, so a forgotten answer cannot send it round again.
      const int answer = answers_.empty() ? PLAT_IDNO : answers_.front();
      if (!answers_.empty()) answers_.erase(answers_.begin());
      return answer;
    });
    // The modes ask their questions through this service. Routing it to ShowMessageBox brings them
    // to the platform hook above, where they are recorded.
    gModeServices.showMessageBox = [](const char *text, int32_t set) {
      return ShowMessageBox(text, set, 0, nullptr, 0, nullptr);
    };
  }
  void TearDown() override {
    SetCurrentPlayer(nullptr);
    delete gCurrentGame;
    gCurrentGame = nullptr;
    gModeServices = ModeServices{};
    // The hook captures this fixture, so it has to be removed before the fixture is destroyed.
    PLAT_SetMessageBoxHook(nullptr);
  }

  // As a member it is built before SetUp and destroyed after TearDown, so games are created and
  // deleted while the test roster is in place.
  RosterScope roster_;
  std::vector<int> answers_;  // the platform's answers, in order
  std::vector<std::string> asked_;
};

// ---- the factory --------------------------------------------------------------------------------

// A stroke game that says when it is deleted.
class WatchedStroke : public StrokeGame {
 public:
  // Keeps only the pointer, so the flag must outlive the game; the destructor writes through it.
  explicit WatchedStroke(bool *deleted) : deleted_(deleted) {}
  ~WatchedStroke() override { *deleted_ = true; }

 private:
  bool *deleted_;
};

// An id without a class must fail before anything is touched: with no game the pointer stays null,
// and with a game that same object stays current, undeleted and with its player still seated.
TEST_F(Modes, IdsWithoutAClassMakeNothingAndKeepThePreviousGame) {
  for (uint32_t id : {5u, 18u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(CreateGameForMode(id));
    EXPECT_EQ(gCurrentGame, nullptr);

    bool deleted = false;
    auto *previous = new WatchedStroke(&deleted);
    Enter(previous, 0, "Ann");
    gCurrentGame = previous;
    EXPECT_FALSE(CreateGameForMode(id));
    EXPECT_EQ(gCurrentGame, previous);
    EXPECT_FALSE(deleted);
    EXPECT_TRUE(previous->playerGroup->players[0]->record.flags & kGolferInUse);
    // The refused call left ownership with the test. The game is deleted inside the loop because
    // its destructor writes to `deleted`, which is local to this pass.
    delete previous;
    gCurrentGame = nullptr;
  }
}

TEST_F(Modes, EachClassAnswersItsModeAndName) {
  const struct {
    uint32_t id;
    const char *name;
    uint32_t mulligans, shotOptions;
  } cases[] = {{0, "Stroke", 1, 1},   {1, "Practice", 1, 1},  {3, "Skins", 0, 0},
               {4, "Shootout", 0, 0}, {8, "MatchPlay", 0, 0}, {11, "DrivingRange", 0, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.id);
    // No deletion is needed between rows: a successful call deletes the game it replaces, and
    // TearDown deletes the last one.
    ASSERT_TRUE(CreateGameForMode(c.id));
    EXPECT_EQ(gCurrentGame->GetGameMode(0), c.id);
    EXPECT_EQ(gCurrentGame->allowMulligans, c.mulligans);
    EXPECT_EQ(gCurrentGame->allowShotOptions, c.shotOptions);
    EXPECT_STREQ(GameModeName(c.id), c.name);
  }
  EXPECT_STREQ(GameModeName(5), "Unknown");
  EXPECT_STREQ(GameModeName(12), "Unknown");
  // The second argument changes the answer for the same id: 0 is Stroke without it and
  // SavedShotReplay with it.
  EXPECT_STREQ(GameModeName(0, true), "SavedShotReplay");
}

TEST_F(Modes, PracticeAfterStrokePlayTakesOverTheSelectionPlayersAndFlags) {
  bool deleted = false;
  auto *stroke = new WatchedStroke(&deleted);
  Enter(stroke, 0, "Ann");
  // Seats 0 and 2 are filled with a gap between them, so the checks show that golfers keep their
  // seat numbers and are not moved together.
  Enter(stroke, 2, "Cy");
  stroke->playerGroup->players[2]->record.SetHoleStrokes(0, 4, 6, 2);
  CourseSelection &cs = stroke->courseSelection;
  std::snprintf(cs.courseFullName, sizeof cs.courseFullName, "%s", "Brackwen");
  cs.holeCount = 18;
  cs.firstHole = 0;
  cs.currentHole = 4;
  cs.roundCount = 2;
  stroke->saveVersion = 23;
  stroke->gameAborted = 1;
  stroke->networkGame = 1;
  // The order is reversed to 3, 2, 1, 0 because it is the one thing here that must not carry over:
  // the new game starts again from 0, 1, 2, 3 in both the play order and the turn queue.
  for (int i = 0; i < 4; ++i) stroke->playerGroup->playOrder[i] = static_cast<uint16_t>(3 - i);
  gCurrentGame = stroke;
  SetCurrentPlayer(stroke->playerGroup->players[2]);

  ASSERT_TRUE(CreateGameForMode(1));
  EXPECT_TRUE(deleted);
  GameModeBase *practice = gCurrentGame;
  EXPECT_EQ(practice->GetGameMode(0), 1);
  EXPECT_STREQ(practice->courseSelection.courseFullName, "Brackwen");
  EXPECT_EQ(practice->courseSelection.holeCount, 18);
  EXPECT_EQ(practice->courseSelection.currentHole, 4);
  EXPECT_EQ(practice->courseSelection.roundCount, 2);
  EXPECT_EQ(practice->saveVersion, 23);
  EXPECT_EQ(practice->gameAborted, 1u);
  EXPECT_EQ(practice->networkGame, 1u);
  EXPECT_STREQ(practice->playerGroup->players[0]->record.name, "Ann");
  EXPECT_STREQ(practice->playerGroup->players[2]->record.name, "Cy");
  uint32_t strokes = 0;
  practice->playerGroup->players[2]->record.GetHoleStrokes(0, 4, &strokes, nullptr);
  EXPECT_EQ(strokes, 6u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(practice->playerGroup->playOrder[i], i);
    EXPECT_EQ(practice->playerGroup->turnQueue[i], i);
  }
  // The player on turn now lives in the new group.
  EXPECT_EQ(gCurrentPlayer, practice->playerGroup->players[2]);
}

// ---- stroke play --------------------------------------------------------------------------------

class CountingStroke : public StrokeGame {
 public:
  // Replaces the real statistics with a counter, so the test can tell how often a round's end was
  // recorded without needing full cards.
  uint16_t RecordRoundStatistics() override {
    ++roundStatistics;
    return 0;
  }
  int roundStatistics = 0;
};

// The last hole is first + count - 1, held to 17: 9 + 9 - 1 = 17, and 12 + 9 - 1 = 20 becomes 17.
// Before it the hole goes up by one and no statistics are taken. On it the statistics run once,
// then either the round goes up and the hole returns to the first, or the game ends and
// gameAborted becomes 1.
TEST_F(Modes, StrokePlayGoesHoleByHoleThenRoundByRoundThenEnds) {
  const struct {
    uint16_t first, count, rounds, round, hole;
    bool next;
    uint16_t nextRound, nextHole;
    int statistics;
    uint32_t aborted;
  } cases[] = {
      {9, 9, 1, 0, 9, true, 0, 10, 0, 0},
      {9, 9, 1, 0, 16, true, 0, 17, 0, 0},
      {9, 9, 1, 0, 17, false, 0, 17, 1, 1},    // nine holes from the tenth end after index 17
      {12, 9, 1, 0, 17, false, 0, 17, 1, 1},   // a range past hole 17 stops there
      {0, 18, 2, 0, 17, true, 1, 0, 1, 0},     // the next round starts at the first hole
      {9, 9, 3, 1, 17, true, 2, 9, 1, 0},
      {0, 18, 2, 1, 17, false, 1, 17, 1, 1},   // the last round: the game is over
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << "+" << c.count << " r" << c.round << " h" << c.hole);
    CountingStroke game;
    CourseSelection &cs = game.courseSelection;
    cs.firstHole = c.first;
    cs.holeCount = c.count;
    cs.roundCount = c.rounds;
    cs.currentRound = c.round;
    cs.currentHole = c.hole;
    uint16_t round = c.round, hole = c.hole;
    EXPECT_EQ(game.GetNextHole(&round, &hole), c.next);
    // Only a true answer promises a next round and hole, so the outputs are not compared when the
    // game is over.
    if (c.next) {
      EXPECT_EQ(round, c.nextRound);
      EXPECT_EQ(hole, c.nextHole);
    }
    EXPECT_EQ(game.roundStatistics, c.statistics);
    EXPECT_EQ(game.gameAborted, c.aborted);
  }
}

// The leader and the end of the hole are separate answers. With 3 holed against 5 still out, seat
// 0 already leads but the hole goes on. With 5 holed against 4 still out, the lowest score is not
// in yet, so no leader is written. A tie goes to the later seat.
TEST_F(Modes, StrokePlayHoleEndsWhenEveryoneInPlayHasHoledOut) {
  struct Seat {
    bool inUse, outOfPlay;
    uint32_t strokes;
    bool holed;
  };
  const struct {
    const char *what;
    Seat seats[2];
    bool complete;
    uint16_t leader;  // 9: not written
  } cases[] = {
      {"the other player out of play, ball anywhere", {{true, false, 4, true}, {true, true, 2, false}}, true, 0},
      {"equal strokes, both holed: the later seat", {{true, false, 4, true}, {true, false, 4, true}}, true, 1},
      {"the fewest strokes not yet holed", {{true, false, 5, true}, {true, false, 4, false}}, false, 9},
      {"the leader holed, another still out", {{true, false, 3, true}, {true, false, 5, false}}, false, 0},
      {"a seat not in use counts for nothing", {{true, false, 3, true}, {false, false, 0, false}}, true, 0},
      {"a picked-up hole holds no lead", {{true, false, 15 | kPickedUp, true}, {true, false, 6, true}}, true, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    StrokeGame game;
    // Must be the same hole that SetHoleStrokes fills below, since the check reads the strokes of
    // the current hole.
    game.courseSelection.currentHole = 3;
    for (int i = 0; i < 2; ++i) {
      GolferRecord &r = game.playerGroup->players[i]->record;
      if (c.seats[i].inUse) r.flags |= kGolferInUse;
      if (c.seats[i].outOfPlay) r.flags |= kGolferOutOfPlay;
      r.SetHoleStrokes(0, 3, c.seats[i].strokes, 0);
      r.ballAnim.ball.inCup = c.seats[i].holed ? 1 : 0;
    }
    uint16_t leader = 9;
    // Starts at 7 so that the 0 expected below proves the method wrote it.
    uint32_t halved = 7;
    EXPECT_EQ(game.IsHoleComplete(&leader, &halved, 1), c.complete);
    EXPECT_EQ(leader, c.leader);
    EXPECT_EQ(halved, 0u);
  }
}

// The minimum follows the network switch: one golfer is enough until it is turned on, then two are
// required.
TEST_F(Modes, StrokePlayNetworkSwitchAsksForTwoPlayers) {
  StrokeGame game;
  EXPECT_EQ(game.GetMinPlayers(), 1u);
  game.SetNetworkGame(1);
  EXPECT_EQ(game.IsNetworkGame(), 1u);
  EXPECT_EQ(game.GetMinPlayers(), 2u);
}

// ---- practice -----------------------------------------------------------------------------------

TEST_F(Modes, PracticeWalksItsMaskThenAsksToGoRoundAgain) {
  ASSERT_TRUE(CreateGameForMode(1));
  auto *practice = static_cast<PracticeGame *>(gCurrentGame);
  // One bit per hole, counted from bit 0: 0x5 is binary 101, so holes 0 and 2 are in and hole 1 is
  // passed over.
  practice->practiceHoleMask = 0x5;
  // No game came before this one, so practice seats a default golfer itself; the test calls that
  // golfer Ann.
  GolfPlayer *ann = practice->playerGroup->players[0];
  ASSERT_TRUE(ann->record.flags & kGolferInUse);
  SetCurrentPlayer(ann);
  CourseSelection &cs = practice->courseSelection;

  uint16_t round = 0, hole = 0;
  cs.currentHole = 0;
  EXPECT_TRUE(practice->GetNextHole(&round, &hole));
  EXPECT_EQ(hole, 2);
  EXPECT_TRUE(asked_.empty());

  // From the last hole of the mask: the question; the first button clears
  // the round's strokes and starts again from the first hole of the mask.
  cs.currentHole = 2;
  ann->record.SetHoleStrokes(0, 0, 4, 2);
  ann->record.SetHoleStrokes(0, 2, 5, 1);
  answers_ = {PLAT_IDYES};
  EXPECT_TRUE(practice->GetNextHole(&round, &hole));
  EXPECT_EQ(hole, 0);
  ASSERT_EQ(asked_.size(), 1u);
  for (int h : {0, 2}) {
    // Filled with 9 first, so the zeros can only come from the cleared card.
    uint32_t strokes = 9, putts = 9;
    ann->record.GetHoleStrokes(0, h, &strokes, &putts);
    EXPECT_EQ(strokes, 0u);
    EXPECT_EQ(putts, 0u);
  }

  // The second button ends practice.
  answers_ = {PLAT_IDNO};
  // The accepted restart set this to 0, so it is put back to agree with currentHole, which is
  // still 2.
  hole = 2;
  EXPECT_FALSE(practice->GetNextHole(&round, &hole));
  EXPECT_EQ(asked_.size(), 2u);

  // A golfer nobody chose is not asked.
  ann->record.flags &= ~kGolferSelected;
  EXPECT_FALSE(practice->GetNextHole(&round, &hole));
  EXPECT_EQ(asked_.size(), 2u);
}

TEST_F(Modes, PracticeWithNobodyMakesADefaultGolferWithEveryClub) {
  ASSERT_TRUE(CreateGameForMode(1));
  const GolferRecord &r = gCurrentGame->playerGroup->players[0]->record;
  EXPECT_TRUE(r.flags & kGolferInUse);
  EXPECT_TRUE(r.flags & kGolferSelected);
  EXPECT_TRUE(r.flags & kGolferRoster);
  EXPECT_GE(r.golferIndex, uint32_t{kStockGolfers});
  // All 21 low bits set, one for each club.
  EXPECT_EQ(r.clubBag, 0x1FFFFFu);
  EXPECT_EQ(r.tee, 2);
  EXPECT_EQ(gCurrentGame->courseSelection.currentPlayer, 0);
  EXPECT_EQ(gCurrentGame->courseSelection.currentHole, 0);
  for (int i = 1; i < 4; ++i) EXPECT_FALSE(gCurrentGame->playerGroup->players[i]->record.flags & kGolferInUse);
  // With no built-in golfer free, nobody is made.
  for (GolferInfo &g : GolferRoster.golferInfo) g.installed = g.baseGolfer = 0;
  // The earlier game is removed by hand, because a game made while it was still current would take
  // over its golfer. The factory still succeeds with no golfer to pick; it is just seat 0 that
  // stays empty.
  SetCurrentPlayer(nullptr);
  delete gCurrentGame;
  gCurrentGame = nullptr;
  ASSERT_TRUE(CreateGameForMode(1));
  EXPECT_FALSE(gCurrentGame->playerGroup->players[0]->record.flags & kGolferInUse);
}

// ---- the driving range --------------------------------------------------------------------------

// A 60 x 60 range of fairway with a green of 9 x 9 cells around (30, 30),
// tee cells in the given slots (0: none) and pins in the first `pins` slots,
// made the loaded hole with its header; all of it gone after.
class RangeHole : public LoadedHole {
 public:
  // The builder runs while the base class is still being constructed, which is why it is a static
  // function that takes its settings as arguments and uses no member.
  RangeHole(std::vector<int32_t> teeSlots, int pins) : LoadedHole(Builder(teeSlots, pins), pins) {}

 private:
  static HoleBuilder Builder(const std::vector<int32_t> &teeSlots, int pins) {
    HoleBuilder b(60, 60);
    b.FillSurface(0, 0, 59, 59, kSurfFairway);
    b.FillSurface(26, 26, 34, 34, kSurfGreen);
    // Pins stand two cells apart in one row, at x = 28, 30 and 32, which leaves a free green cell
    // between neighbours for the putting tests.
    for (int k = 0; k < pins; ++k) b.Pin(k, 28 + 2 * k, 30);
    for (size_t k = 0; k < teeSlots.size(); ++k)
      if (teeSlots[k]) b.Tee(static_cast<int>(k), 10 + static_cast<int32_t>(k), 50);
    return b;
  }
};

class Range : public Modes {
 protected:
  // A range game of `kind` with Ann in seat 0 on turn.
  DrivingRangeGame *NewRange(uint32_t kind) {
    // Safe to repeat within a test: the player is let go first, then the old game is deleted. The
    // new game belongs to gCurrentGame, so a pointer from an earlier call is dead after the next
    // one. It is built directly, not by the factory, so nothing carries over.
    SetCurrentPlayer(nullptr);
    delete gCurrentGame;
    gCurrentGame = nullptr;
    auto *range = new DrivingRangeGame;
    gCurrentGame = range;
    range->rangeKind = kind;
    Enter(range, 0, "Ann");
    SetCurrentPlayer(range->playerGroup->players[0]);
    return range;
  }
  void TearDown() override {
    // The tee limit is a global that some range tests change; it goes back to 3 for the tests that
    // follow.
    gCourseTeeLimit = 3;
    Modes::TearDown();
  }
};

TEST_F(Range, AnswersTheRangeQuestionsByKind) {
  for (uint32_t kind : {0u, 1u, 2u}) {
    SCOPED_TRACE(kind);
    DrivingRangeGame range;
    range.rangeKind = kind;
    EXPECT_EQ(range.GetGameMode(0), 11);
    EXPECT_EQ(range.IsNotRangeGame1(), kind != 1 ? 1u : 0u);
    EXPECT_EQ(range.IsDrivingRange(), 1u);
    EXPECT_EQ(range.UsesRotatingOrder(), 1u);
    EXPECT_EQ(range.UsesRangeBehaviour(), 1u);
    EXPECT_EQ(range.UsesHoleBehaviour(), 0u);
    EXPECT_EQ(range.IsOfflineGame(), 0u);
    EXPECT_EQ(range.IsOfflineGame2(), 0u);
    EXPECT_EQ(range.IsRangeGame0(), kind == 0 ? 1u : 0u);
    EXPECT_EQ(range.IsRangeGame1(), kind == 1 ? 1u : 0u);
    EXPECT_EQ(range.IsRangeGame2(), kind == 2 ? 1u : 0u);
    uint16_t round = 0, hole = 5;
    // The range has no last hole to reach: it says to go on and leaves the hole at 5.
    EXPECT_TRUE(range.GetNextHole(&round, &hole));
    EXPECT_EQ(hole, 5);
    EXPECT_EQ(range.RecordShotStatistics(), 0);
    EXPECT_EQ(range.RecordRoundStatistics(), 0);
  }
}

TEST_F(Range, OnlySeatZeroPassesFromThePreviousGame) {
  auto *stroke = new StrokeGame;
  Enter(stroke, 0, "Ann");
  Enter(stroke, 1, "Bo");
  // An unusual bag, so finding it in the new game shows that the whole record came across and not
  // just the name. Bo, in seat 1, is left behind.
  stroke->playerGroup->players[0]->record.clubBag = 0x100F;
  gCurrentGame = stroke;
  ASSERT_TRUE(CreateGameForMode(11));
  GameModeBase *range = gCurrentGame;
  EXPECT_STREQ(range->playerGroup->players[0]->record.name, "Ann");
  EXPECT_EQ(range->playerGroup->players[0]->record.clubBag, 0x100Fu);
  for (int i = 1; i < 4; ++i) EXPECT_FALSE(range->playerGroup->players[i]->record.flags & kGolferInUse) << i;
}

TEST_F(Range, FortyMarksAtMostTheOldestGoingFirst) {
  RangeHole hole({1, 1, 1, 1}, 1);
  DrivingRangeGame *range = NewRange(1);
  BallState &ball = gCurrentPlayer->record.ballAnim.ball;
  // The ball's x is the shot number, 0 to 40. The 41st shot pushes out the mark at x = 0, so index
  // 0 holds 1 and index 39 holds 40. This range is of kind 1, whose marks keep the ball's own
  // height of 0.5.
  for (int n = 0; n < 41; ++n) {
    ball.position = {static_cast<float>(n), 2.0f, 0.5f};
    range->SetShotContext(0);
  }
  ASSERT_EQ(range->shotMarks.Count(), 40u);
  ShotMark first{}, last{};
  ASSERT_TRUE(range->shotMarks.Get(0, &first));
  ASSERT_TRUE(range->shotMarks.Get(39, &last));
  EXPECT_EQ(first.position[0], 1.0f);
  EXPECT_EQ(last.position[0], 40.0f);
  EXPECT_EQ(last.position[2], 0.5f);

  // A holed ball, a ball in the water and other contexts leave no mark.
  ball.inCup = 1;
  range->SetShotContext(0);
  ball.inCup = 0;
  ball.inWater = 1;
  range->SetShotContext(0);
  ball.inWater = 0;
  range->SetShotContext(2);
  EXPECT_EQ(range->shotContext, 2u);
  ASSERT_TRUE(range->shotMarks.Get(39, &last));
  EXPECT_EQ(last.position[0], 40.0f);

  range->ResetRange();
  EXPECT_EQ(range->shotMarks.Count(), 0u);
  EXPECT_EQ(range->shotMarks.marks, 0);
  // A recognisable byte to look for in the mark. It turns up at index 2 of the copied bytes, so
  // the order of the first fields in BallState matters here.
  ball.lieVariant = 0x5A;
  range->SetShotContext(0);
  ASSERT_EQ(range->shotMarks.Count(), 1u);
  ASSERT_TRUE(range->shotMarks.Get(0, &first));
  EXPECT_EQ(first.shotRecord[2], 0x5A);  // the ball's first 25 bytes
}

TEST_F(Range, KindZeroMarksRestOnTheGround) {
  RangeHole hole({1, 1, 1, 1}, 1);
  DrivingRangeGame *range = NewRange(0);
  BallState &ball = gCurrentPlayer->record.ballAnim.ball;
  ball.position = {3.0f, 4.0f, 9.0f};
  range->SetShotContext(0);
  ShotMark mark{};
  ASSERT_TRUE(range->shotMarks.Get(0, &mark));
  // The ball was at height 9, which the mark must not keep: for this kind the height is read from
  // the terrain under the ball's x and y.
  EXPECT_EQ(mark.position[2], TerrainHeightAt(3.0f, 4.0f));
}

TEST_F(Range, ShuffledSpotsPassOverSpotsWithoutATeeCell) {
  RangeHole hole({1, 0, 1, 1}, 1);  // slot 1 empty; spots 4 and above have no cell
  for (uint32_t kind : {0u, 1u}) {
    SCOPED_TRACE(kind);
    DrivingRangeGame *range = NewRange(kind);
    range->ShuffleLies();
    const size_t length = kind == 1 ? 23 : 11;
    EXPECT_EQ(range->lieSequenceLength, length);
    // As many different values as entries, with the largest one less than the length, is how the
    // test recognises a permutation starting at 0.
    std::set<int> all(range->lieSequence, range->lieSequence + length);
    EXPECT_EQ(all.size(), length);
    EXPECT_EQ(*all.rbegin(), static_cast<int>(length) - 1);
    // Each permutation gives the usable spots once each before the next.
    for (int pass = 0; pass < 3; ++pass) {
      std::multiset<int> spots;
      // Three draws use up the usable spots 0, 2 and 3, since entries without a tee cell are
      // skipped. The next pass must give the same three again, in whatever order.
      for (int k = 0; k < 3; ++k) spots.insert(range->NextLieFromSequence());
      EXPECT_EQ(spots, (std::multiset<int>{0, 2, 3})) << pass;
    }
  }
}

// Each block loads its own hole and lets it go at the closing brace, so only one is loaded at a
// time. Passing -1 asks for a new target, while a number from 0 names the pin. With one pin or
// none there is no other to choose, and the pin set must stay at 0.
TEST_F(Range, BoundsOfTheHoleData) {
  {
    // No tee cell among the spots: spot 0, and no endless walk.
    RangeHole hole({0, 0, 0, 0}, 1);
    DrivingRangeGame *range = NewRange(1);
    range->ShuffleLies();
    EXPECT_EQ(range->NextLieFromSequence(), 0);
    // One pin keeps its target.
    range->courseSelection.pinSet = 0;
    range->SetRangeTarget(-1);
    EXPECT_EQ(range->courseSelection.pinSet, 0);
  }
  {
    // No pin: the target stays; the hole load keeps the pin set too.
    RangeHole hole({1, 1, 1, 1}, 0);
    DrivingRangeGame *range = NewRange(0);
    range->courseSelection.pinSet = 0;
    range->SetRangeTarget(-1);
    EXPECT_EQ(range->courseSelection.pinSet, 0);
  }
  {
    // Three pins: every new target differs from the last.
    RangeHole hole({1, 1, 1, 1}, 3);
    DrivingRangeGame *range = NewRange(0);
    std::set<int> seen;
    // Thirty draws give each of the three pins room to come up, while every single draw must stay
    // below 3 and differ from the one before.
    for (int n = 0; n < 30; ++n) {
      const uint16_t before = range->courseSelection.pinSet;
      range->SetRangeTarget(-1);
      EXPECT_NE(range->courseSelection.pinSet, before);
      EXPECT_LT(range->courseSelection.pinSet, 3);
      seen.insert(range->courseSelection.pinSet);
    }
    EXPECT_EQ(seen.size(), 3u);
    range->SetRangeTarget(1);
    EXPECT_EQ(range->courseSelection.pinSet, 1);
  }
}

TEST_F(Range, PuttingSpotsLieOnFreeGreenCellsOfTheArea) {
  RangeHole hole({1, 1, 1, 1}, 2);  // pins at (28, 30) and (30, 30)
  DrivingRangeGame *range = NewRange(2);
  GolferRecord &r = gCurrentPlayer->record;
  range->courseSelection.pinSet = 0;
  // Fills the area as lowest x, lowest y, highest x, highest y. Starting from the pin at (28, 30),
  // it reaches the edges of the green, 26 to 34 both ways.
  range->ComputeTargetArea();
  // The pin's cell grown over the green.
  EXPECT_EQ(range->targetArea[0], 26);
  EXPECT_EQ(range->targetArea[1], 26);
  EXPECT_EQ(range->targetArea[2], 34);
  EXPECT_EQ(range->targetArea[3], 34);
  for (int n = 0; n < 20; ++n) {
    range->PickPuttingSpot(r);
    EXPECT_EQ(TerrainSurfaceAt(r.position.x, r.position.y), kSurfGreen);
  }
  const struct {
    int32_t area[4];
    bool moves;
    // A cell number is y * 60 + x on this hole: 28 * 60 + 30 = 1710, and 30 * 60 + 29 = 1829. The
    // second row shows that every pin's cell is kept free, not just the current target's.
    int32_t cell;  // where the ball goes
  } cases[] = {
      {{30, 28, 30, 28}, true, 28 * 60 + 30},   // one cell: no width, no height
      {{28, 30, 30, 30}, true, 30 * 60 + 29},   // two pins and one free cell between
      {{2, 2, 6, 6}, false, 0},                 // no green at all: the ball stays
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.area[0]);
    std::copy(c.area, c.area + 4, range->targetArea);
    // A place far off the hole, so a ball that was not moved is easy to recognise.
    r.position = {-99.0f, -99.0f, 0.0f};
    range->PickPuttingSpot(r);
    if (!c.moves) {
      EXPECT_EQ(r.position.x, -99.0f);
      continue;
    }
    Vec3 expected;
    CellCenterPoint(c.cell, expected);
    EXPECT_EQ(r.position.x, expected.x);
    EXPECT_EQ(r.position.y, expected.y);
  }
}

TEST_F(Range, SpotsTeePointsAndTheirMarks) {
  RangeHole hole({1, 1, 1, 0}, 1);
  DrivingRangeGame *range = NewRange(0);
  gCourseTeeLimit = kRangeTeeLimit;
  // With the range's tee limit in force, 5 is accepted as it is, while 11 falls back to spot 0.
  range->SelectNextBall(11);
  EXPECT_EQ(gCurrentPlayer->record.tee, 0);
  range->SelectNextBall(5);
  EXPECT_EQ(gCurrentPlayer->record.tee, 5);

  const struct {
    int32_t tee;
    int32_t slot;     // whose cell the ball stands on
    uint8_t bits;     // the tee bits of kind 0
  } cases[] = {{0, 0, 0x01}, {1, 1, 0x02}, {2, 2, 0x01}, {3, 0, 0}, {7, 0, 0}, {-1, 0, 0}};
  // Spots 0 to 2 have a cell and use it. Spots 3, 7 and -1 have none, so the ball stands on slot
  // 0's cell but gets no tee bits, which sets spot 3 apart from a real spot 0. The aim is the pin
  // in each case.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.tee);
    // Cleared so that any bits found afterwards were set by this call.
    gCurrentPlayer->record.ballAnim.ball.lieVariant = 0;
    Vec3 tee, aim, cell, pin;
    range->GetTeePosition(c.tee, &tee, &aim);
    CellCenterPoint(hole.hole.tees[c.slot], cell);
    CellCenterPoint(hole.hole.pins[0], pin);
    EXPECT_EQ(tee.x, cell.x);
    EXPECT_EQ(tee.y, cell.y);
    EXPECT_EQ(aim.x, pin.x);
    EXPECT_EQ(gCurrentPlayer->record.ballAnim.ball.lieVariant, c.bits);
  }
  // Kind 1 marks nothing; kind 2 hits from the golfer's own point.
  range->rangeKind = 1;
  gCurrentPlayer->record.ballAnim.ball.lieVariant = 0;
  Vec3 tee, aim;
  range->GetTeePosition(0, &tee, &aim);
  EXPECT_EQ(gCurrentPlayer->record.ballAnim.ball.lieVariant, 0);
  range->rangeKind = 2;
  // Kind 2 must take this point unchanged, although slot 0 has a tee cell that kind 0 would have
  // used.
  gCurrentPlayer->record.position = {1.0f, 2.0f, 3.0f};
  range->GetTeePosition(0, &tee, &aim);
  EXPECT_EQ(tee.x, 1.0f);
  EXPECT_EQ(tee.y, 2.0f);
}

TEST_F(Range, GolfersLeaveWithTheirOwnBagTeeAndRangeFlags) {
  RangeHole hole({1, 1, 1, 1}, 2);
  GolfHarness harness;
  DrivingRangeGame *range = NewRange(0);
  Enter(range, 1, "Bo");
  GolferRecord &ann = range->playerGroup->players[0]->record;
  GolferRecord &bo = range->playerGroup->players[1]->record;
  ann.clubBag = 0x100F;
  ann.tee = 1;
  ann.rangeFlags = 0x4;
  bo.clubBag = 0x15F5C9;
  bo.tee = 3;
  // Starting the range puts each golfer's own bag and tee aside and hands out all the clubs, so
  // the personal values have to be set before this call.
  range->StartGame();
  EXPECT_EQ(ann.clubBag, 0x1FFFFFu);
  EXPECT_EQ(bo.clubBag, 0x1FFFFFu);
  ann.tee = 7;
  ann.rangeFlags = 0x10;
  range->ApplyRangeSettings();
  // Releasing the hole gives back each golfer's own bag and tee, so the tee of 7 used on the range
  // is dropped. The range flags are joined instead: 0x4 from before and 0x10 gained here make
  // 0x14.
  range->ReleaseHoleData();
  EXPECT_EQ(ann.clubBag, 0x100Fu);
  EXPECT_EQ(ann.tee, 1);
  EXPECT_EQ(ann.rangeFlags, 0x14u);
  EXPECT_EQ(bo.clubBag, 0x15F5C9u);
  EXPECT_EQ(bo.tee, 3);
}

TEST_F(Range, NewSpotsAndTargetsFromTheMenu) {
  RangeHole hole({1, 1, 1, 1}, 3);
  DrivingRangeGame *range = NewRange(0);
  range->ShuffleLies();
  // A new target is chosen to differ from the game's pin set, so that must match the player's
  // selection at the start, or the first new target could equal `before`.
  range->courseSelection.pinSet = gCurrentPlayer->rangeSelection;
  std::set<int> targets;
  for (int n = 0; n < 8; ++n) {
    const uint16_t before = gCurrentPlayer->rangeSelection;
    range->ApplyRangeSettings();
    // Only slots 0 to 3 have tee cells on this hole, so a new spot has to be one of them.
    EXPECT_LT(gCurrentPlayer->record.tee, 4);
    EXPECT_NE(gCurrentPlayer->rangeSelection, before);
    EXPECT_EQ(gCurrentPlayer->rangeSelection, range->courseSelection.pinSet);
    targets.insert(gCurrentPlayer->rangeSelection);
  }
  EXPECT_GT(targets.size(), 1u);
  // The target follows whoever is on turn.
  Enter(range, 1, "Bo");
  range->playerGroup->players[1]->rangeSelection = 2;
  // Bo's own selection is 2. Asking for the pin position must use it and also copy it to the
  // game's pin set, in place of the target left from Ann's turn.
  SetCurrentPlayer(range->playerGroup->players[1]);
  Vec3 pin, cell;
  range->GetPinPosition(&pin);
  CellCenterPoint(hole.hole.pins[2], cell);
  EXPECT_EQ(pin.x, cell.x);
  EXPECT_EQ(range->courseSelection.pinSet, 2);
}

}  // namespace
