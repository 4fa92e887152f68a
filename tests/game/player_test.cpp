#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/winmain.h"
#include "course/course_graphics.h"
#include "course/holes/hole_builder.h"
#include "course/physics/wind.h"
#include "files/files_fixture.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/records/golfer_roster.h"
#include "hud/shot/replay_buffer.h"
#include "scene/view.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "sys/golf_prefs.h"
#include "sys/util/rand.h"
#include "scorecard_fixture.h"

namespace {

// A game that answers the players' questions from fields the tests set.
class TestGame : public GameModeBase {
 public:
  // Nonzero makes NextToPlay go round the seats from the current player instead of using up the
  // queue.
  uint32_t UsesRotatingOrder() override { return rotating; }
  uint32_t IsRangeGame0() override { return rangeGame0; }
  void GetTeePosition(int32_t tee, Vec3 *teePoint, Vec3 *referencePoint) override {
    // Keeps the tee number passed in, so a test can see that the tee limit was applied before the
    // question was asked.
    teeAsked = tee;
    *teePoint = teeAt;
    *referencePoint = aimAt;
  }
  // The first player of `preference` still in use.
  bool ChooseNextPlayer(uint16_t *out) override {
    // Counts the questions, not the answers, so a final call that returns false is counted too.
    ++asked;
    // The search restarts at the head of the list on each call. A caller that refuses an answer
    // gets the same seat again unless it clears that seat's kGolferInUse bit first.
    for (uint16_t i : preference)
      if (playerGroup->GetPlayer(i)->record.flags & kGolferInUse) {
        *out = i;
        return true;
      }
    // The output is left unwritten here, so a caller must look at the result before using the
    // index.
    return false;
  }

  uint32_t rotating = 0, rangeGame0 = 0;
  Vec3 teeAt, aimAt;
  int32_t teeAsked = -1;
  std::vector<uint16_t> preference;
  int asked = 0;
};

// A game of four seats on a scratch disk (profile and preference files go
// there), with a scorecard whose stroke index is hole + 1.
class Players : public FilesFixture {
 protected:
  void SetUp() override {
    FilesFixture::SetUp();
    InsertDisc();
    InitBuiltInGolfers();
    InstallPlayerServices();  // the data-folder lookup asks for the players, as in the program
    // Copied after the built-in golfers are set up and before a test changes the installed marks,
    // so TearDown puts back a complete table.
    savedRoster_ = GolferRoster;
    gGolfPrefs.SetFullCamera(1);  // keep the camera preferences as they are
    // The software renderer is the mode in which camera preferences get rewritten; the tests rely
    // on that as their starting point.
    gHardware3DMode = 0;
    game_ = new TestGame;
    // The group is made here only if the base class has not already made one.
    if (!game_->playerGroup) game_->playerGroup = new PlayerGroup(4);
    group_ = game_->playerGroup;
    gCurrentGame = game_;
  }
  void TearDown() override {
    // The current-player globals refer to players of this group, so they are cleared before the
    // game is deleted.
    SetCurrentPlayer(nullptr);
    gCurrentPlayerRecord = nullptr;
    FreeWind();
    delete gCurrentGame;
    gCurrentGame = nullptr;
    GolferRoster = savedRoster_;
    // These are the values tests count on at their start: the roster test expects golfer 15 first,
    // and the tee test lowers the limit to 1.
    gPreferredGolfer = 15;
    gCourseTeeLimit = 3;
    gSaveGolferProfile = savedSave_;
    gLoadGolferProfile = savedLoad_;
    gPlaceMainViewAtTee = nullptr;
    gReplayClearPlaying = nullptr;
    gAimTargetBeginShot = nullptr;
    FilesFixture::TearDown();
  }

  GolfPlayer *P(int i) { return group_->GetPlayer(i); }
  // Seat i in use with a name and a stroke word on the current hole.
  void Enter(int i, const char *name, uint32_t strokes = 0, uint32_t extraFlags = 0) {
    GolferRecord &r = P(i)->record;
    // Bits are only added. A test that enters the same seat again must clear its flags first, or
    // marks such as out of play carry over.
    r.flags |= kGolferInUse | extraFlags;
    std::snprintf(r.name, sizeof r.name, "%s", name);
    // The strokes go to the round and hole current at this moment, so a test sets those before it
    // calls Enter. The word may carry kPickedUp along with the count.
    r.SetHoleStrokes(game_->courseSelection.currentRound, game_->courseSelection.currentHole, strokes, 0);
  }
  uint32_t Strokes(int i) {
    uint32_t s = 0;
    P(i)->GetHoleStrokes(&s, nullptr);
    return s;
  }
  uint32_t Putts(int i) {
    uint32_t s = 0, p = 0;
    P(i)->GetHoleStrokes(&s, &p);
    return p;
  }
  // Copies of the arrays, so a value taken before a call does not change with it.
  std::vector<uint16_t> Order() const { return {group_->playOrder, group_->playOrder + 4}; }
  std::vector<uint16_t> Queue() const { return {group_->turnQueue, group_->turnQueue + 4}; }

  TestGame *game_ = nullptr;
  PlayerGroup *group_ = nullptr;
  ParFourScorecard card_;
  GolferRosterTable savedRoster_{};
  // Member initializers run when the fixture is constructed, before SetUp, so these two hold the
  // hooks as they stood before the player services were installed.
  decltype(gSaveGolferProfile) savedSave_ = gSaveGolferProfile;
  decltype(gLoadGolferProfile) savedLoad_ = gLoadGolferProfile;
};

// Marks a position with no player in the expected arrays below. It is a different thing from
// kNoPlayer, the answer when nobody can be named.
constexpr uint16_t E = kEmptyOrderEntry;

// A fresh group lists its seats in both arrays although nobody is in use; being in the order does
// not make a player active.
TEST_F(Players, NewGroupHasFourUnusedPlayersInSeatOrder) {
  EXPECT_EQ(group_->count, 4);
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(P(i), nullptr);
    EXPECT_EQ(P(i)->record.flags & kGolferInUse, 0u);
    EXPECT_EQ(P(i)->record.swingAnim[0], kNoSwingAnim);
    EXPECT_EQ(P(i)->record.targetingArc, 1);
    EXPECT_EQ(P(i)->kind, kGolfPlayerKind);
  }
  EXPECT_EQ(Order(), (std::vector<uint16_t>{0, 1, 2, 3}));
  EXPECT_EQ(Queue(), Order());
  EXPECT_EQ(group_->FindFreeSlot(), 0);
  EXPECT_EQ(group_->CountActivePlayers(), 0);
}

// Checks a stable sort by net strokes. Strokes of 4, 3, 4, 3 give the order 1, 3, 0, 2: the two
// threes lead in their earlier order, then the two fours.
TEST_F(Players, OrderByScore) {
  struct Seat {
    bool inUse;
    uint32_t strokes;
    uint32_t flags;    // extra flags
    uint32_t handicap;
  };
  struct Case {
    const char *what;
    Seat seats[4];
    std::vector<uint16_t> orderBefore;
    std::vector<uint16_t> expected;
  };
  const uint32_t up = kPickedUp;
  // In the third case seat 1 is out of play and its entry turns into the empty marker, while seat
  // 0, picked up, keeps its entry but goes last in spite of its 2 strokes. In the last case seat
  // 2's single stroke less its handicap stroke is 0, level with the others' 0, so nothing moves.
  const Case cases[] = {
      {"equal strokes keep their order",
       {{true, 4, 0, 0}, {true, 3, 0, 0}, {true, 4, 0, 0}, {true, 3, 0, 0}}, {0, 1, 2, 3}, {1, 3, 0, 2}},
      {"a handicap stroke makes 5 equal 4 (first stays first)",
       {{true, 5, 0, 18}, {true, 4, 0, 0}, {true, 6, 0, 0}, {true, 4, 0, 0}}, {0, 1, 2, 3}, {0, 1, 3, 2}},
      {"out of play and picked up go behind",
       {{true, 2 | up, 0, 18}, {true, 1, kGolferOutOfPlay, 0}, {true, 6, 0, 0}, {true, 2, 0, 0}},
       {0, 1, 2, 3}, {3, 2, E, 0}},
      {"empty positions stay behind the players",
       {{true, 3, 0, 0}, {false, 0, 0, 0}, {true, 1, 0, 0}, {false, 0, 0, 0}}, {0, E, 2, E}, {2, 0, E, E}},
      {"no stroke yet takes no handicap stroke",
       {{true, 0, 0, 18}, {true, 0, 0, 0}, {true, 1, 0, 18}, {true, 0, 0, 0}}, {0, 1, 2, 3}, {0, 1, 2, 3}},
  };
  // Hole 5 has stroke index 6 on this card, so a handicap of 18 earns one stroke there and a
  // handicap of 0 none: 5 strokes count as 4.
  game_->courseSelection.currentHole = 5;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < 4; ++i) {
      // Enter only sets bits, so flags left by the previous case are cleared here.
      P(i)->record.flags = 0;
      P(i)->record.handicap = c.seats[i].handicap;
      if (c.seats[i].inUse) Enter(i, "p", c.seats[i].strokes, c.seats[i].flags);
    }
    for (int p = 0; p < 4; ++p) group_->playOrder[p] = c.orderBefore[p];
    group_->OrderByScore();
    EXPECT_EQ(Order(), c.expected);
    // Sorting also refills the queue with the new order, so the next turns follow it.
    EXPECT_EQ(Queue(), c.expected);
  }
}

// Seats 0 and 2 can play; seat 1 is unused and seat 3 is out of play. Each player taken has its
// queue entry blanked, while the passed-over entries 1 and 3 stay where they are.
TEST_F(Players, NextToPlayTakesTheQueueOnceThenFour) {
  Enter(0, "a");
  Enter(2, "c");
  Enter(3, "d", 0, kGolferOutOfPlay);
  group_->ResetOrder();
  EXPECT_EQ(group_->NextToPlay(), 0);
  EXPECT_EQ(group_->NextToPlay(), 2);
  EXPECT_EQ(group_->NextToPlay(), kNoPlayer);
  EXPECT_EQ(Queue(), (std::vector<uint16_t>{E, 1, E, 3}));
  // A player put back into the queue plays again.
  EXPECT_EQ(group_->SetOrderSlot(2), 2);
  // SetOrderSlot looked up seat 2's position in the play order and wrote it back into the queue at
  // that position, so it can be taken a second time.
  EXPECT_EQ(group_->NextToPlay(), 2);
  // A player outside the order has no slot: nothing is written.
  group_->playOrder[1] = E;
  // With seat 1 gone from the play order there is no position to write to, so the queue must come
  // out unchanged.
  EXPECT_EQ(group_->SetOrderSlot(1), kNoPlayer);
  EXPECT_EQ(Queue(), (std::vector<uint16_t>{E, 1, E, 3}));
}

// In rotation the search starts after the current seat and wraps round. From seat 2 it passes
// unused seat 3 and comes to 0; from unused seat 1 it comes to 2; with no current player it starts
// at seat 0.
TEST_F(Players, RangeRotationNeverAnswersFourWhilePlayersAreActive) {
  game_->rotating = 1;
  Enter(0, "a");
  Enter(2, "c");
  const struct {
    int current;  // -1: none
    uint16_t next;
  } cases[] = {{-1, 0}, {0, 2}, {2, 0}, {3, 0}, {1, 2}};
  for (const auto &c : cases) {
    SetCurrentPlayer(c.current < 0 ? nullptr : P(c.current));
    EXPECT_EQ(group_->NextToPlay(), c.next) << c.current;
  }
  // Around and around, with the queue untouched.
  SetCurrentPlayer(P(0));
  for (int turn = 0; turn < 8; ++turn) {
    const uint16_t next = group_->NextToPlay();
    // Checked before use, because the answer becomes a seat index on the next line.
    ASSERT_LT(next, 4);
    SetCurrentPlayer(P(next));
  }
  EXPECT_EQ(Queue(), (std::vector<uint16_t>{0, 1, 2, 3}));
  // With no active seat the search must still end, and answer kNoPlayer.
  P(0)->record.flags = P(2)->record.flags = 0;
  EXPECT_EQ(group_->NextToPlay(), kNoPlayer);
}

// The limit is 15 strokes: seats 0 and 3 are at it, seat 1 with 14 is one below, and seat 2 counts
// as finished because it picked up, although it has 3 strokes.
TEST_F(Players, NextPlayerWithinTheLimit) {
  Enter(0, "a", 15);
  Enter(1, "b", 14);
  Enter(2, "c", 3 | kPickedUp);
  Enter(3, "d", 15);
  group_->ResetOrder();
  // The search has to take refused players out of use for a while to get past them, so the flags
  // are noted here and compared at the end.
  const uint32_t flagsBefore[4] = {P(0)->record.flags, P(1)->record.flags, P(2)->record.flags,
                                   P(3)->record.flags};
  // Read on entry as well as written: 0 here lets the search run, while 12 further down stops it.
  uint16_t index = 0;
  // Seat 0 comes off the queue first and is refused at 15, then seat 1 is accepted. The game is
  // not asked at all, as the total of four questions below shows.
  EXPECT_EQ(group_->ChooseNextPlayerWithinLimit(&index), 1);
  EXPECT_EQ(index, 1);
  // The queue is used up past the players at the limit: the game chooses.
  game_->preference = {3, 0, 2, 1};
  EXPECT_EQ(group_->ChooseNextPlayerWithinLimit(&index), 1);
  EXPECT_EQ(index, 1);
  // The game is asked four times and answers 3, 0, 2 and then 1. It can only get beyond seat 3
  // because each refused seat is out of use when the next question comes.
  EXPECT_EQ(game_->asked, 4);  // 3, 0 and 2 were at the limit
  // Nobody below the limit: the game's last answer, false.
  game_->preference = {3, 0};
  EXPECT_EQ(group_->ChooseNextPlayerWithinLimit(&index), 0);
  // Also covers the failing search: players set aside on the way are back in use even when nobody
  // was found.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(P(i)->record.flags, flagsBefore[i]) << i;
  // 12 asks for nobody.
  index = 12;
  EXPECT_EQ(group_->ChooseNextPlayerWithinLimit(&index), 0);
  EXPECT_EQ(index, kNoPlayer);
}

// Argument 1 asks for an opponent, 0 for a golfer of either sort. Opponents are numbered from 7
// up, so installed golfer 3 is passed over even when it is free.
TEST_F(Players, PickUnusedRosterGolfer) {
  // Clears both marks on the whole table first, so each call describes the complete roster for the
  // steps that follow.
  const auto install = [](std::initializer_list<int> installed, std::initializer_list<int> base) {
    for (GolferInfo &g : GolferRoster.golferInfo) g.installed = g.baseGolfer = 0;
    for (int k : installed) GolferRoster.golferInfo[k].installed = 1;
    for (int k : base) GolferRoster.golferInfo[k].baseGolfer = 1;
  };
  // Fixed random indexes make the draws repeatable. The loops below then move the first index in
  // steps of 37 to show that the results hold wherever the sequence starts.
  gRandomIndex = 17;
  gRandomIndexB = 99;
  install({3, 12, 15, 20}, {});
  EXPECT_EQ(group_->PickUnusedRosterGolfer(1), 15u) << "the preferred golfer first";
  Enter(0, "a");
  P(0)->record.golferIndex = 15;
  Enter(1, "b");
  // Golfers 15 and 12 are now taken by seats 0 and 1, and 3 is too low for an opponent, which
  // leaves 20.
  P(1)->record.golferIndex = 12;
  EXPECT_EQ(group_->PickUnusedRosterGolfer(1), 20u) << "the one installed opponent left";

  // Only stock golfers installed: opponents come from the base set.
  install({0, 1, 2}, {9, 3});
  for (int cursor = 0; cursor < 256; cursor += 37) {
    gRandomIndex = static_cast<uint8_t>(cursor);
    EXPECT_EQ(group_->PickUnusedRosterGolfer(1), 9u) << cursor;
    const uint32_t any = group_->PickUnusedRosterGolfer(0);
    EXPECT_LE(any, 2u) << cursor;
  }
  install({0, 1, 2}, {3});
  for (int cursor = 0; cursor < 256; cursor += 37) {
    gRandomIndex = static_cast<uint8_t>(cursor);
    const uint32_t k = group_->PickUnusedRosterGolfer(1);
    // Base golfer 3 is no opponent either, so there is no proper candidate. The answer may be 0 or
    // a number from 7 up, but must not be 1 to 6.
    EXPECT_TRUE(k == 0 || k >= 7) << k;
  }
  install({}, {});
  EXPECT_EQ(group_->PickUnusedRosterGolfer(0), 0u) << "nothing free";
  // The preferred golfer is taken from the base set too.
  install({}, {15, 30});
  // Seat 0 held golfer 15 until here. It has to let go of it before the preferred golfer can be
  // drawn again.
  P(0)->record.golferIndex = 1;
  EXPECT_EQ(group_->PickUnusedRosterGolfer(1), 15u);
}

// Templates differ at roster index 7. Index 3 gets unlimited mulligans, level 1 and a statistics
// block; index 20 gets no mulligans, level 2, the roster flag and no statistics.
TEST_F(Players, RosterTemplatesAndInitFromGolfer) {
  struct Case {
    uint32_t index;
    int selected;
    uint8_t mulligans;  // mode after the template
    uint32_t rosterFlag;
    bool stats;
  };
  const Case cases[] = {
      {3, 1, kMulligansUnlimited, 0, true},
      {3, 0, kMulligansUnlimited, 0, true},
      {20, 1, kMulligansNone, kGolferRoster, false},
      {20, 0, kMulligansNone, kGolferRoster, false},
  };
  for (const Case &c : cases) {
    // Joins index and selection into one number for the failure message: 3 and 1 show as 31, 20
    // and 0 as 200.
    SCOPED_TRACE(c.index * 10 + c.selected);
    GolferRecord t;
    // A leftover name shows that building the template empties it; that empty name is what makes
    // the player take the roster's name below.
    std::strcpy(t.name, "Old");
    CreateGolferFromRoster(c.index, c.selected, &t);
    EXPECT_EQ(t.GetMulliganMode(), c.mulligans);
    EXPECT_EQ(t.flags & (kGolferInUse | kGolferRoster | kGolferSelected),
              kGolferInUse | c.rosterFlag | (c.selected ? kGolferSelected : 0u));
    EXPECT_EQ(t.level, c.index < 7 ? 1 : 2);
    EXPECT_EQ(t.clubBag, kRosterClubBag);
    EXPECT_EQ(t.statsHandle != 0, c.stats);
    EXPECT_STREQ(t.name, "");
    // The player takes the table's name for a roster template or an empty one.
    GolfPlayer p;
    ASSERT_EQ(p.InitFromGolfer(c.index, &t), 0);
    // The player's name is the table's name cut to 15 characters, so longer display names are
    // compared by their start.
    EXPECT_EQ(std::string(p.record.name), std::string(GolferRoster.displayNames[c.index]).substr(0, 15));
    EXPECT_EQ(p.record.golferIndex, c.index);
  }
}

// The template gets values that differ from those the player would otherwise hold, so a field that
// is taken can be told from one that is not. When a field is added to the record, decide which
// kind it is and set it here too.
TEST_F(Players, InitFromGolferTakesTheListedFieldsOnly) {
  GolferRecord t;
  t.flags = kGolferSelected | kGolferTapIns;
  std::strcpy(t.name, "Ann");
  std::strcpy(t.pictureFile, "pic.bmp");
  t.caddie = 0;
  t.clubBag = 0x10FF;
  t.targetingArc = 3;
  t.mulligans = kMulligansPerNine;  // no marks: the player gets both nines
  t.tee = 2;
  t.level = 3;
  t.windSetting = 2;
  t.fairwaySetting = 2;
  t.greenSetting = 2;
  t.lieSetting = 1;
  t.gustSetting = 1;
  t.rangeFlags = 7;
  t.powerGuide = 1;
  t.turnViewA = 1.5f;
  t.turnViewB = -2.0f;
  t.swingType = kSwingProTouch;
  t.courseManagement = 0;
  t.shaft = 2;
  t.handicap = 9;
  t.club = 5;
  t.clubCaddie = 0;
  t.greenReader = 0;
  t.holeMapOption = 0;
  t.streakWord = 44;
  t.SetClubDistance(4, 90);
  t.SetClubShape(4, -2);
  // The block is reached through its handle, and the unlock below ends that access before the
  // template is handed on.
  uint8_t *stats = GolferRecord::GetStatsBlock(&t);
  ASSERT_NE(stats, nullptr);
  stats[7] = 77;
  JW_MemUnlockHandle(t.statsHandle);

  GolfPlayer p;
  // A value of the player's own, so the check for 4 below shows that the template's 9 did not
  // replace it.
  p.record.handicap = 4;
  ASSERT_EQ(p.InitFromGolfer(2, &t), 0);
  const GolferRecord &r = p.record;
  // The template itself is not marked in use; InitFromGolfer adds that bit.
  EXPECT_EQ(r.flags, kGolferSelected | kGolferTapIns | kGolferInUse);
  EXPECT_EQ(r.golferIndex, 2u);
  EXPECT_STREQ(r.name, "Ann");
  EXPECT_STREQ(r.pictureFile, "");
  EXPECT_EQ(r.caddie, 0);
  EXPECT_EQ(r.clubBag, 0x10FFu);
  EXPECT_EQ(r.targetingArc, 1);
  EXPECT_EQ(r.mulligans, kMulligansPerNine | kMulliganFrontNine | kMulliganBackNine);
  EXPECT_EQ(r.tee, 2);
  EXPECT_EQ(r.level, 3);
  EXPECT_EQ(r.windSetting + r.fairwaySetting + r.greenSetting, 6);
  EXPECT_EQ(r.lieSetting, 1);
  EXPECT_EQ(r.gustSetting, 0) << "gust comes from the game";
  EXPECT_EQ(r.rangeFlags, 7u);
  EXPECT_EQ(r.powerGuide, 1);
  EXPECT_EQ(r.turnViewA, 1.5f);
  EXPECT_EQ(r.turnViewB, -2.0f);
  EXPECT_EQ(r.swingType, kSwingProTouch);
  EXPECT_EQ(r.courseManagement, 0u);
  EXPECT_EQ(r.shaft, 2);
  EXPECT_EQ(r.handicap, 4u) << "not taken";
  EXPECT_EQ(r.club, 0);
  // Three options the template sets to 0 read 1 each in the player, hence 3: they are not taken
  // over.
  EXPECT_EQ(r.clubCaddie + r.greenReader + r.holeMapOption, 3u);
  EXPECT_EQ(r.streakWord, 0u);
  EXPECT_EQ(r.GetClubDistance(4), 90u);
  EXPECT_EQ(r.GetClubShape(4), -2);
  uint8_t *copied = GolferRecord::GetStatsBlock(&p.record);
  ASSERT_NE(copied, nullptr);
  // One marked byte stands for the whole block and shows that the statistics came along with the
  // record.
  EXPECT_EQ(copied[7], 77);
  JW_MemUnlockHandle(p.record.statsHandle);

  // No room for the handles: error 2, the record released.
  JW_MemFailAllocationsForTest(1);
  // This player was already filled by the first call, so the failure must also release what it
  // held: the in-use bit and both handles end up 0.
  EXPECT_EQ(p.InitFromGolfer(2, &t), kPlayerNoMemory);
  // Turned off at once, or allocations made after this test would fail as well.
  JW_MemFailAllocationsForTest(0);
  EXPECT_EQ(p.record.flags & kGolferInUse, 0u);
  EXPECT_EQ(p.record.statsHandle, 0u);
  EXPECT_EQ(p.record.strokeTable, 0u);
}

// In modes 0 and 8 the limit is reached at 15 strokes; in modes 1 and 11 even 20 strokes do not
// reach it. A picked-up hole counts as reached at 2 strokes.
TEST_F(Players, StrokeLimit) {
  struct Case {
    int32_t mode;
    uint32_t strokes;
    int reached;
  };
  const Case cases[] = {
      {0, 14, 0}, {0, 15, 1}, {0, 40, 1}, {0, 2 | kPickedUp, 1}, {1, 20, 0}, {11, 20, 0}, {8, 15, 1},
  };
  Enter(0, "a");
  // A round and hole other than the first show that the limit looks at the current hole's word.
  game_->courseSelection.currentRound = 1;
  game_->courseSelection.currentHole = 16;
  for (const Case &c : cases) {
    game_->modeId = c.mode;
    P(0)->record.SetHoleStrokes(1, 16, c.strokes, 0);
    EXPECT_EQ(P(0)->HasReachedStrokeLimit(), c.reached) << c.mode << " " << c.strokes;
  }
}

// The second argument of AddStroke marks a putt, and holding the putter counts as one too. With
// club 7 the calls give 2 strokes and 1 putt; two more with the putter make 4 and 3.
TEST_F(Players, PutterStrokesAndPickUps) {
  Enter(0, "a");
  game_->courseSelection.currentHole = 3;
  GolferRecord &r = P(0)->record;
  r.clubBag = kRosterClubBag;
  r.SetClub(7);
  P(0)->AddStroke(1, 0);
  P(0)->AddStroke(1, 1);
  EXPECT_EQ(Strokes(0), 2u);
  EXPECT_EQ(Putts(0), 1u);
  r.SetClub(kGolferPutter);
  P(0)->AddStroke(2, 0);
  EXPECT_EQ(Strokes(0), 4u);
  EXPECT_EQ(Putts(0), 3u);
  P(0)->PickUpHole();
  // Picking up adds a stroke of its own before it sets the mark: 4 becomes 5, and with the putter
  // in hand 3 putts become 4.
  EXPECT_EQ(Strokes(0), 5u | kPickedUp);
  EXPECT_EQ(Putts(0), 4u | kPickedUp);
  EXPECT_EQ(P(0)->IsHolePickedUp(), 1);
  // Without the putter the putt word is left alone.
  Enter(1, "b", 2);
  P(1)->record.club = 3;
  P(1)->PickUpHole();
  EXPECT_EQ(Strokes(1), 3u | kPickedUp);
  EXPECT_EQ(Putts(1), 0u);
}

// Under the software renderer full-screen cameras 1 and 2 stay as they are. Other choices become
// camera 0, and the old choice moves to the small picture: 3 gives 2 and 7 gives 6, while 0, 6 and
// 12 give 3.
TEST_F(Players, CameraPreferences) {
  struct Case {
    int32_t full;
    int32_t newFull, newPip;
  };
  const Case cases[] = {{6, 0, 3}, {0, 0, 3}, {3, 0, 2}, {4, 0, 1}, {5, 0, 4}, {7, 0, 6},
                        {8, 0, 7}, {9, 0, 8}, {12, 0, 3}, {1, 1, 9}, {2, 2, 9}};
  GolfPlayer p;
  for (const Case &c : cases) {
    gGolfPrefs.SetFullCamera(c.full);
    // Set afresh for each case, so a 9 left at the end means the small picture was not touched.
    gGolfPrefs.SetPipCamera(9);
    p.NormalizeCameraPrefs();
    EXPECT_EQ(gGolfPrefs.GetFullCamera(), c.newFull) << c.full;
    EXPECT_EQ(gGolfPrefs.GetPipCamera(), c.newPip) << c.full;
  }
  // Every profile load normalises them: settings already in order are not
  // written again, a change is.
  const std::filesystem::path prefs = hd_ / "qrl3d.dat";
  // With the file gone, its presence afterwards tells whether anything was written. The setters do
  // not create it; the normalising call does, and only when it changes a setting.
  std::filesystem::remove(prefs);
  gGolfPrefs.SetFullCamera(0);
  gGolfPrefs.SetPipCamera(3);
  p.NormalizeCameraPrefs();
  EXPECT_FALSE(std::filesystem::exists(prefs));
  gGolfPrefs.SetPipCamera(9);
  p.NormalizeCameraPrefs();
  EXPECT_EQ(gGolfPrefs.GetPipCamera(), 3);
  EXPECT_TRUE(std::filesystem::exists(prefs));
  // The hardware renderer keeps them.
  gHardware3DMode = 1;
  gGolfPrefs.SetFullCamera(6);
  p.NormalizeCameraPrefs();
  EXPECT_EQ(gGolfPrefs.GetFullCamera(), 6);
  gHardware3DMode = 0;
  gGolfPrefs.SetFullCamera(1);
}

// The roster player on seat 1 is replaced by a GamePlayer object that carries over name, golfer,
// network id and strokes. The other seats keep the plain kind, and their course management follows
// the level: off at level 2, on at level 1.
TEST_F(Players, MakeGamePlayersReplacesTheModesOpponents) {
  Enter(0, "Me", 3, kGolferSelected);
  P(0)->record.level = 2;
  Enter(1, "Pro", 4, kGolferRoster);
  P(1)->record.golferIndex = 21;
  P(1)->netPlayerId = 77;
  Enter(3, "Sel", 0, kGolferSelected);
  P(3)->record.level = 1;
  // Seat 1's old pointer is not looked at again after the call, since that object is replaced.
  GolfPlayer *before[4] = {P(0), P(1), P(2), P(3)};
  game_->courseSelection.currentPlayer = 1;
  group_->MakeGamePlayers();

  EXPECT_EQ(P(0), before[0]);
  EXPECT_EQ(P(0)->record.courseManagement, 0u);
  EXPECT_EQ(P(3)->record.courseManagement, 1u);
  ASSERT_NE(dynamic_cast<GamePlayer *>(P(1)), nullptr);
  EXPECT_STREQ(P(1)->record.name, "Pro");
  EXPECT_EQ(P(1)->record.golferIndex, 21u);
  EXPECT_EQ(P(1)->netPlayerId, 77u);
  EXPECT_EQ(Strokes(1), 4u);
  EXPECT_EQ(dynamic_cast<GamePlayer *>(P(0)), nullptr);
  EXPECT_EQ(P(2), before[2]);
  EXPECT_EQ(Order(), (std::vector<uint16_t>{0, 1, E, 3}));
  // Seat 0 comes before current seat 1 and is blank in the queue, yet stays in the order. Unused
  // seat 2 is blank in both.
  EXPECT_EQ(Queue(), (std::vector<uint16_t>{E, 1, E, 3}));
  // The global must follow the replacement; left alone it would still point to the object that
  // seat 1 used to hold.
  EXPECT_EQ(gCurrentPlayer, P(1));
  ASSERT_NE(gCurrentPlayerRecord, nullptr);
  EXPECT_EQ(gCurrentPlayerRecord(), &P(1)->record);
}

// Three seats are entered and two are active, since seat 1 is out of play. Which of the two sets a
// question looks at is what these checks pin down, as the methods differ.
TEST_F(Players, GroupQuestions) {
  Enter(0, "a", 0, kGolferSelected);
  Enter(1, "b", 2, kGolferOutOfPlay);
  Enter(2, "c");
  EXPECT_EQ(group_->CountActivePlayers(), 2);
  EXPECT_EQ(group_->CountEnteredPlayers(), 3);
  EXPECT_EQ(group_->NoSelectedPlayerLeft(), 0);
  EXPECT_EQ(group_->FindFreeSlot(), 3);
  // Strokes of an inactive player do not start the hole.
  EXPECT_EQ(group_->HasHoleStarted(), 0);
  P(2)->AddStroke(1, 0);
  EXPECT_EQ(group_->HasHoleStarted(), 1);
  P(0)->record.flags |= kGolferOutOfPlay;
  // Seat 0 was the one selected player. Seat 2 is still active but not selected, so it does not
  // count here.
  EXPECT_EQ(group_->NoSelectedPlayerLeft(), 1);

  for (int i = 0; i < 3; ++i) P(i)->record.ballAnim.ball.inCup = 1;
  EXPECT_EQ(group_->AllPlayersDone(), 1);
  P(1)->record.ballAnim.ball.inCup = 0;
  EXPECT_EQ(group_->AllPlayersDone(), 0) << "out of play is still in use";
  // The ball holds the surface as the upper four bits moved down, hence the shift. Seat 2 is the
  // one active player left, so its ball alone decides.
  P(2)->record.ballAnim.ball.surfaceType = kSurfGreen >> 4;
  EXPECT_EQ(group_->AllBallsOnGreen(), 1) << "only active players count";

  // Network ids.
  P(0)->netPlayerId = 5;
  P(2)->netPlayerId = 5;
  P(3)->netPlayerId = 9;  // not in use
  EXPECT_EQ(group_->FindByNetPlayerId(5), 0);
  EXPECT_EQ(group_->FindByNetPlayerId(9), -1);
  // Two players share id 5 here, and the value goes to the first match, seat 0, and no further.
  group_->SetNetSyncValue(5, 0x70d);
  EXPECT_EQ(P(0)->netSyncValue, 0x70du);
  EXPECT_EQ(P(2)->netSyncValue, 0u);
  EXPECT_EQ(group_->AllNetSyncValuesEqual(0x70d), 0);
  // Seat 1 has to agree as well although it is out of play; seat 3, not in use, has no say.
  P(1)->netSyncValue = P(2)->netSyncValue = 0x70d;
  EXPECT_EQ(group_->AllNetSyncValuesEqual(0x70d), 1);
  group_->ClearNetSyncValues();
  EXPECT_EQ(group_->AllNetSyncValuesEqual(0), 1);

  // The data-folder lookup sees the active players' golfers.
  P(2)->record.golferIndex = 12;
  int golfer = -1;
  ASSERT_TRUE(GetDataFolderServices().activePlayer);
  EXPECT_TRUE(GetDataFolderServices().activePlayer(2, golfer));
  EXPECT_EQ(golfer, 12);
  // An out-of-play seat is refused like an unused one, and seat 4, past the last, is refused
  // rather than looked up.
  EXPECT_FALSE(GetDataFolderServices().activePlayer(1, golfer));
  EXPECT_FALSE(GetDataFolderServices().activePlayer(4, golfer));
}

// Seat 0 is saved with its out-of-play and no-profile marks off and its skins money at 0, while
// the record in play keeps all of them. The roster golfer on seat 1 is not saved.
TEST_F(Players, ProfilesAreSavedForThisMachinesGolfersOnly) {
  struct Saved {
    std::string name;
    uint32_t flags;
    uint32_t money;
  };
  // The hook is a plain function pointer, so its lambda can capture nothing and writes to a
  // static. A static outlives the test, hence the clear that follows.
  static std::vector<Saved> saved;
  saved.clear();
  gSaveGolferProfile = [](GolfPlayer *p) -> int16_t {
    saved.push_back({p->record.name, p->record.flags, p->record.skinsMoney});
    return 0;
  };
  Enter(0, "Ann", 0, kGolferOutOfPlay | kGolferNoProfile);
  P(0)->record.skinsMoney = 500;
  P(0)->record.skinsWon = 2;
  Enter(1, "Pro", 0, kGolferRoster);
  Enter(2, "Bob");
  group_->SaveProfiles();
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0].name, "Ann");
  EXPECT_EQ(saved[0].flags & (kGolferOutOfPlay | kGolferNoProfile), 0u);
  EXPECT_EQ(saved[0].money, 0u);
  EXPECT_EQ(saved[1].name, "Bob");
  EXPECT_EQ(P(0)->record.flags & (kGolferOutOfPlay | kGolferNoProfile), kGolferOutOfPlay | kGolferNoProfile);
  EXPECT_EQ(P(0)->record.skinsMoney, 500u);
  EXPECT_EQ(P(0)->record.skinsWon, 2);

  // A network game: the remote "Ann" on seat 0 must not overwrite ours.
  saved.clear();
  game_->networkGame = 1;
  game_->localPlayer = 2;
  group_->SaveProfiles();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].name, "Bob");
}

// The kind follows the game: 0 in mode 0, the tour kind in mode 13, and the network kind in a
// network game, which wins over mode 13. The roster golfer on seat 1 is not loaded.
TEST_F(Players, ProfilesReloadByKind) {
  struct Loaded {
    std::string name;
    uint32_t kind;
  };
  static std::vector<Loaded> loaded;
  gLoadGolferProfile = [](GolfPlayer *p, const char *name, uint32_t kind) -> int16_t {
    loaded.push_back({name, kind});
    // Wipes the record as a real load might, name and flags included, so the group has to put back
    // what it needs itself.
    p->record.Reset();
    return 0;
  };
  Enter(0, "Ann");
  Enter(1, "Pro", 0, kGolferRoster);
  const struct {
    int32_t mode;
    uint32_t network;
    uint32_t kind;
  } cases[] = {{0, 0, 0}, {13, 0, kGolferTour}, {13, 1, kGolferNetwork}, {8, 1, kGolferNetwork}};
  for (const auto &c : cases) {
    loaded.clear();
    game_->modeId = c.mode;
    game_->networkGame = c.network;
    // The hook's reset emptied the name in the previous case.
    std::strcpy(P(0)->record.name, "Ann");
    group_->ReloadProfilesByKind();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].name, "Ann");
    EXPECT_EQ(loaded[0].kind, c.kind);
    // The reset cleared this bit, so the group must have set it again. Without it seat 0 would
    // drop out of the next case.
    EXPECT_NE(P(0)->record.flags & kGolferInUse, 0u);
  }
}

// A built hole: tees on the left, the ball placed and at rest.
TEST_F(Players, PlaceBallOnTee) {
  HoleBuilder b(40, 40);
  // Later patches lie over the fairway. Cell 7, 7 is inside the tee patch of 5 to 10 and cell 27,
  // 27 inside the green of 25 to 30.
  b.FillSurface(0, 0, 39, 39, kSurfFairway).FillSurface(5, 5, 10, 10, kSurfTee).FillSurface(25, 25, 30, 30, kSurfGreen);
  BuiltHole hole = b.Build();
  InstallHole(hole);
  Vec3 tee, aim;
  CellToWorldPoint(tee, 7, 7);
  CellToWorldPoint(aim, 27, 27);
  // Reads the ground height from the installed hole, so it has to come after InstallHole.
  tee.z = TerrainHeightAt(tee.x, tee.y);
  game_->teeAt = tee;
  game_->aimAt = aim;
  // Statics, because the two hooks below are lambdas without captures; the count is set to 0 for
  // each run.
  static int cleared;
  static Vec3 viewAt, viewAim;
  cleared = 0;
  gReplayClearPlaying = [] { ++cleared; };
  gPlaceMainViewAtTee = [](const Vec3 &t, const Vec3 &a) {
    viewAt = t;
    viewAim = a;
  };

  Enter(0, "a");
  GolfPlayer &p = *P(0);
  p.record.tee = 3;
  gCourseTeeLimit = 1;
  // Leftovers from an earlier shot, here a green view and a moving ball, show that placing the
  // ball clears them.
  p.onGreenView = 1;
  p.record.ballAnim.ball.velocity = {3.0f, 1.0f, 0.0f};
  p.PlaceBallOnTee();
  EXPECT_EQ(p.record.tee, 1);
  // The wanted tee 3 was brought down to the course limit of 1 before the game was asked for the
  // position.
  EXPECT_EQ(game_->teeAsked, 1);
  EXPECT_EQ(p.aimAtHoleTarget, 1u);
  EXPECT_EQ(p.onGreenView, 0u);
  EXPECT_EQ(p.record.position.x, tee.x);
  EXPECT_EQ(p.record.position.y, tee.y);
  EXPECT_EQ(p.dropReference.x, tee.x);
  EXPECT_EQ(p.record.ballAnim.ball.position.x, tee.x);
  EXPECT_EQ(p.record.ballAnim.ball.surfaceType, kSurfTee >> 4);
  EXPECT_EQ(p.record.ballAnim.ball.velocity.x, 0.0f);
  EXPECT_EQ(p.record.ballAnim.ball.IsInFlight(), 0);
  EXPECT_EQ(viewAt.x, tee.x);
  EXPECT_EQ(viewAim.y, aim.y);
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(p.IsBallOnGreenOrFringe(), 0);

  // The range's kind 0 does not aim at the hole's target; a player not in
  // use only clears the replay.
  game_->rangeGame0 = 1;
  P(1)->record.tee = 3;
  P(1)->PlaceBallOnTee();
  EXPECT_EQ(P(1)->aimAtHoleTarget, 0u);
  // The tee limit is applied even to this unused seat, 3 becoming 1, while its position stays at
  // 0.
  EXPECT_EQ(P(1)->record.tee, 1);
  EXPECT_EQ(P(1)->record.position.x, 0.0f);
  EXPECT_EQ(cleared, 2);

  // The ball moves onto the green: the player follows it.
  p.record.ballAnim.ball.SetPosition(aim);
  p.SyncPositionFromBall();
  EXPECT_EQ(p.aimAtHoleTarget, 0u);
  EXPECT_EQ(p.record.position.x, aim.x);
  EXPECT_EQ(p.IsBallOnGreenOrFringe(), 1);

  // From the tee the club for 150 yards comes out of the bag.
  p.record.clubBag = kRosterClubBag;
  // The step above moved the player to the green, so the position is put back on the tee before a
  // club is chosen.
  p.record.position = tee;
  p.PlaceBallAt(150.0f, aim);
  EXPECT_NE(p.record.club, kGolferPutter);
  // The bag is a bit mask with one bit for each club number; the shift binds before the mask, so
  // this tests the chosen club's own bit.
  EXPECT_TRUE(kRosterClubBag >> p.record.club & 1u);
  EXPECT_GT(p.record.ballAnim.ball.velocity.z, 0.0f);
  ClearTerrain();
}

TEST_F(Players, AimTarget) {
  static int begun;
  begun = 0;
  GolfPlayer &p = *P(0);
  p.record.clubCaddie = 0;
  // With the club caddie off the shot setup is kept; with it on, below, the aim-target hook is
  // called and the setup is released.
  p.PlaceAimTarget({1.0f, 2.0f, 0.0f});
  EXPECT_EQ(p.keepShotSetup, 1u);
  // Answers false for the point at x = 5, which leads to the single message box counted at the
  // end.
  gAimTargetBeginShot = [](BallState &, const Vec3 &point, GolferRecord &) {
    ++begun;
    return point.x == 1.0f;
  };
  p.record.clubCaddie = 1;
  p.PlaceAimTarget({1.0f, 2.0f, 0.0f});
  EXPECT_EQ(p.keepShotSetup, 0u);
  EXPECT_EQ(begun, 1);
  p.PlaceAimTarget({5.0f, 2.0f, 0.0f});  // the aim target cannot be made
  EXPECT_EQ(boxes_, 1);
}

// The program's own calls: the main view stands on the tee facing the aim,
// and a replay that was playing stops.
TEST_F(Players, TeePlacementMovesTheMainViewAndStopsTheReplay) {
  HoleBuilder b(40, 40);
  b.FillSurface(0, 0, 39, 39, kSurfTee);
  BuiltHole hole = b.Build();
  InstallHole(hole);
  InstallPlayerViewCalls();
  InstallShotServices();  // installed after the player view calls, as the program starts
  // Both cells are in column 10, so tee and aim share their x and the view looks straight along y.
  CellToWorldPoint(game_->teeAt, 10, 10);
  CellToWorldPoint(game_->aimAt, 10, 30);
  Enter(0, "a");
  ReplaySetPlaying(1);
  P(0)->PlaceBallOnTee();
  EXPECT_EQ(ReplayIsPlaying(), 0u);
  EXPECT_NEAR(gMainView.eyeX, game_->teeAt.x, 1e-4);
  EXPECT_NEAR(gMainView.eyeY, game_->teeAt.y, 1e-4);
  // Facing the aim: the focus lies between the tee and the aim point.
  EXPECT_EQ(gMainView.heading, static_cast<uint32_t>(HeadingBetween(game_->teeAt, game_->aimAt)) & 0xFFFF);
  EXPECT_NEAR(gMainView.focusX, game_->teeAt.x, 1e-3);
  EXPECT_GT(std::abs(gMainView.focusY - game_->aimAt.y), 0.0f);
  // The focus lies nearer the aim than the tee does, and the check before this one shows that it
  // is not on the aim itself.
  EXPECT_LT(std::abs(gMainView.focusY - game_->aimAt.y), std::abs(game_->teeAt.y - game_->aimAt.y));
  ClearTerrain();
}


// ---- stored forms ---------------------------------------------------------------------------

class StoredPlayers : public Players {
 protected:
  // Fills each kind of seat: a selected player, an installed roster golfer, an out-of-play player
  // whose golfer is missing, and an unused seat that still has data. All four must survive
  // storing.
  void SetUp() override {
    Players::SetUp();
    JW_GetAppFolderSpec(&folder_);
    for (GolferInfo &g : GolferRoster.golferInfo) g.installed = 0;
    for (int k : {0, 9, 21}) GolferRoster.golferInfo[k].installed = 1;
    Enter(0, "Ann", 5, kGolferSelected);
    P(0)->record.level = 1;
    P(0)->netPlayerId = 11;
    Enter(1, "Pro", 7, kGolferRoster);
    P(1)->record.golferIndex = 21;
    P(1)->netPlayerId = 12;
    Enter(2, "Gone", 3, kGolferOutOfPlay);
    P(2)->record.golferIndex = 30;  // a built-in golfer not installed here
    std::strcpy(P(3)->record.name, "Idle");
    P(3)->record.golferIndex = 33;  // not in use: kept as it is
    // The two arrays differ and the queue has an empty entry, so a reader that swaps them or
    // refuses the marker is caught.
    const uint16_t queue[4] = {2, E, 0, 1}, order[4] = {1, 0, 2, 3};
    std::memcpy(group_->turnQueue, queue, sizeof queue);
    std::memcpy(group_->playOrder, order, sizeof order);
  }
  // A saved game: a 20-byte header, then the group with its offsets.
  std::string SaveGame(const char *name) {
    JW_FileHandle f = kJW_NoFile;
    EXPECT_EQ(JW_OpenFile(&folder_, name, JW_OPEN_WRITE, &f), 0);
    const uint8_t header[20] = {26};
    EXPECT_EQ(JW_WriteFile(f, header, sizeof header), 20);
    // Saving also fills the header: its words at bytes 4, 8, 12 and 16 become the positions of the
    // four players, so the header must be in the file first.
    EXPECT_EQ(group_->Save(f, 1), 0);
    JW_CloseFile(f);
    return Read(hd_ / name);
  }
  // Loads the group part of a saved game into a new group.
  int16_t LoadGame(const char *name, PlayerGroup &into) {
    JW_FileHandle f = kJW_NoFile;
    EXPECT_EQ(JW_OpenFile(&folder_, name, JW_OPEN_READ, &f), 0);
    // The group's load starts at the first player, so the 20 header bytes are passed over here.
    JW_SetFilePos(f, JW_SEEK_BEGIN, 20);
    const int16_t error = into.Load(f, 1);
    JW_CloseFile(f);
    return error;
  }
  static uint32_t Word(const std::string &bytes, size_t at) {
    uint32_t w = 0;
    // Copied byte by byte, since a position in the file need not be aligned for a 32-bit read.
    std::memcpy(&w, bytes.data() + at, 4);
    return w;
  }
  static std::vector<uint16_t> Halves(const std::string &bytes, size_t at) {
    std::vector<uint16_t> v(4);
    std::memcpy(v.data(), bytes.data() + at, 8);
    return v;
  }
  void ExpectSamePlayers(PlayerGroup &loaded) {
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      GolferRecord &a = P(i)->record, &b = loaded.GetPlayer(i)->record;
      EXPECT_STREQ(b.name, a.name);
      // The tagged mark describes the stored form and is set in the file, so it is left out of the
      // comparison.
      EXPECT_EQ(b.flags & ~kGolferTagged, a.flags & ~kGolferTagged);
      uint32_t sa = 0, sb = 0;
      a.GetHoleStrokes(0, 0, &sa, nullptr);
      b.GetHoleStrokes(0, 0, &sb, nullptr);
      EXPECT_EQ(sb, sa);
    }
    EXPECT_EQ(std::vector<uint16_t>(loaded.turnQueue, loaded.turnQueue + 4), Queue());
    EXPECT_EQ(std::vector<uint16_t>(loaded.playOrder, loaded.playOrder + 4), Order());
  }

  JW_FileSpec folder_{};
};

TEST_F(StoredPlayers, FileFormRoundTrip) {
  const std::string bytes = SaveGame("game.dat");
  // Each offset names its player's flag word; the arrays end the file, the
  // queue first.
  for (int k = 0; k < 4; ++k) {
    const uint32_t at = Word(bytes, 4 + 4 * k);
    ASSERT_LT(at + 4, bytes.size());
    EXPECT_EQ(Word(bytes, at), P(k)->record.flags) << k;
    EXPECT_NE(Word(bytes, at) & kGolferTagged, 0u);
  }
  EXPECT_EQ(Word(bytes, 4), 20u);
  // 20 header bytes, four records of equal size, then 16 bytes for two arrays of four 2-byte
  // entries.
  EXPECT_EQ(bytes.size(), 20 + 4 * GolferRecord::kTaggedFormBytes + 16);
  EXPECT_EQ(Halves(bytes, bytes.size() - 16), Queue());
  EXPECT_EQ(Halves(bytes, bytes.size() - 8), Order());

  PlayerGroup loaded;
  // A value the file cannot hold; finding it again after the load shows that the id was left
  // alone.
  loaded.GetPlayer(0)->netPlayerId = 99;
  ASSERT_EQ(LoadGame("game.dat", loaded), 0);
  ExpectSamePlayers(loaded);
  EXPECT_EQ(loaded.GetPlayer(0)->netPlayerId, 99u) << "the file form carries no network id";
  // An uninstalled golfer gives way to the first installed from 7 up; a
  // player not in use keeps its golfer.
  EXPECT_EQ(loaded.GetPlayer(1)->record.golferIndex, 21u);
  EXPECT_EQ(loaded.GetPlayer(2)->record.golferIndex, 9u);
  EXPECT_EQ(loaded.GetPlayer(3)->record.golferIndex, 33u);
}

// A seat number above 3 that is not the empty marker must be refused, as must a file that ends too
// soon. After a refusal the play order still reads 0, 1, 2, 3.
TEST_F(StoredPlayers, FileFormRefusesForeignOrderEntriesAndShortFiles) {
  std::string bytes = SaveGame("game.dat");
  const struct {
    const char *what;
    size_t at;          // from the end
    uint16_t value;
    size_t cut;         // bytes cut off the end
  } cases[] = {{"seat 5 in the order", 2, 5, 0}, {"0xFFFE in the queue", 16, 0xFFFE, 0}, {"cut short", 0, 0, 3}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::string bad = bytes.substr(0, bytes.size() - c.cut);
    // Counting from the end, 2 is the last order entry and 16 the first queue entry; 0 means that
    // nothing is overwritten and the case only cuts the file.
    if (c.at) std::memcpy(bad.data() + bad.size() - c.at, &c.value, 2);
    Write(hd_ / "bad.dat", bad);
    PlayerGroup loaded;
    EXPECT_NE(LoadGame("bad.dat", loaded), 0);
    EXPECT_EQ(std::vector<uint16_t>(loaded.playOrder, loaded.playOrder + 4), (std::vector<uint16_t>{0, 1, 2, 3}));
  }
}

TEST_F(StoredPlayers, MemoryFormRoundTrip) {
  // 16 bytes for the two arrays, then for each player the record's own size and 4 bytes of network
  // id.
  uint32_t size = 16;
  for (int i = 0; i < 4; ++i) size += P(i)->record.StoredSize() + 4;
  // Eight bytes more than needed, so the cursor check below shows that the writer stops by its own
  // count and not at the end of the block.
  std::vector<uint8_t> block(size + 8, 0xCD);
  JW_MemCursor out{block.data(), block.data() + block.size()};
  ASSERT_EQ(group_->SaveToMemory(&out), 0);
  ASSERT_EQ(out.pos, block.data() + size);
  // In memory the order comes before the queue.
  const std::string bytes(reinterpret_cast<char *>(block.data()), size);
  EXPECT_EQ(Halves(bytes, size - 16), Order());
  EXPECT_EQ(Halves(bytes, size - 8), Queue());

  PlayerGroup loaded;
  JW_MemCursor in{block.data(), block.data() + size};
  ASSERT_EQ(loaded.LoadFromMemory(&in), 0);
  EXPECT_EQ(in.pos, block.data() + size);
  ExpectSamePlayers(loaded);
  EXPECT_EQ(loaded.GetPlayer(0)->netPlayerId, 11u);
  EXPECT_EQ(loaded.GetPlayer(1)->netPlayerId, 12u);

  // A block that ends early, or one with a foreign order entry, fails.
  for (uint32_t end : {size - 1, size - 9, 100u}) {
    // One byte short ends inside the queue, the last array; nine bytes short ends inside the order
    // before it.
    PlayerGroup shortened;
    JW_MemCursor cut{block.data(), block.data() + end};
    EXPECT_NE(shortened.LoadFromMemory(&cut), 0) << end;
  }
  // Changes the low byte of the first order entry, turning seat 1 into 7, which is no seat.
  block[size - 16] = 7;
  PlayerGroup foreign;
  JW_MemCursor bad{block.data(), block.data() + size};
  EXPECT_NE(foreign.LoadFromMemory(&bad), 0);
  EXPECT_EQ(std::vector<uint16_t>(foreign.playOrder, foreign.playOrder + 4), (std::vector<uint16_t>{0, 1, 2, 3}));
  // Too small a block for the writer either.
  JW_MemCursor tight{block.data(), block.data() + size - 1};
  EXPECT_NE(group_->SaveToMemory(&tight), 0);
}

// Without the tagged flag the record is written in the old fixed-size form, and the player's
// loader must tell the two forms apart by that flag.
TEST_F(StoredPlayers, OldFormPlayerRecordStillLoads) {
  GolferRecord old;
  old.flags = kGolferInUse;  // no tagged-form flag
  std::strcpy(old.name, "Elder");
  old.level = 3;
  std::vector<uint8_t> block(GolferRecord::kOldFormBytes + 4);
  JW_MemCursor out{block.data(), block.data() + block.size()};
  ASSERT_EQ(old.SaveToMemory(&out), 0);
  ASSERT_EQ(out.pos, block.data() + GolferRecord::kOldFormBytes);
  const uint8_t id[4] = {5, 0, 0, 0};
  // The network id goes right where the record ended, as the memory form expects it; 5 is stored
  // low byte first.
  std::memcpy(out.pos, id, 4);
  JW_MemCursor in{block.data(), block.data() + block.size()};
  ASSERT_EQ(P(3)->LoadFromMemory(&in), 0);
  EXPECT_STREQ(P(3)->record.name, "Elder");
  EXPECT_EQ(P(3)->record.level, 3);
  EXPECT_EQ(P(3)->netPlayerId, 5u);
}

// The update goes through the header's positions to each player and rewrites the fields from tag
// 14 on in place, so the file keeps its length.
TEST_F(StoredPlayers, LastGameUpdateRewritesOnlyTheTailOfSoundRecords) {
  const std::string before = SaveGame("LastGame.dat");
  // Scores (tag 9) and names (tag 3) stay as saved; settings are rewritten.
  P(0)->record.level = 3;
  P(0)->record.shaft = 2;
  // Would raise the saved 5 strokes to 9 if scores were written; the last check still expects 5.
  P(0)->AddStroke(4, 0);
  std::strcpy(P(0)->record.name, "Changed");
  const uint32_t at0 = Word(before, 4), at1 = Word(before, 8);

  // Offsets past the end, inside the header, at garbage or at an old-form
  // flag word: nothing is written.
  std::string bad = before;
  // In turn: a word that would run past the end, a place within the 20-byte header, the middle of
  // a record, and a value so large that adding 16 wraps round to 0 in 32 bits.
  const uint32_t offsets[4] = {static_cast<uint32_t>(before.size()) - 2, 8, at0 + 10, 0xFFFFFFF0u};
  std::memcpy(bad.data() + 4, offsets, sizeof offsets);
  Write(hd_ / "LastGame.dat", bad);
  EXPECT_EQ(group_->UpdateLastGamePlayers(&folder_, "LastGame.dat"), 0);
  EXPECT_EQ(Read(hd_ / "LastGame.dat"), bad);

  // A resumed game or a highlight replay leaves the file alone.
  Write(hd_ / "LastGame.dat", before);
  game_->resumedGame = 1;
  EXPECT_EQ(group_->UpdateLastGamePlayers(&folder_, "LastGame.dat"), 0);
  EXPECT_EQ(Read(hd_ / "LastGame.dat"), before);
  game_->resumedGame = 0;
  // A file that cannot be found gives an error, unlike unusable positions or a resumed game, which
  // return 0 and leave the file as it is.
  EXPECT_EQ(group_->UpdateLastGamePlayers(&folder_, "missing.dat"), 7);

  ASSERT_EQ(group_->UpdateLastGamePlayers(&folder_, "LastGame.dat"), 0);
  const std::string after = Read(hd_ / "LastGame.dat");
  ASSERT_EQ(after.size(), before.size());
  // Player 0's bytes up to the end of tag 13 are untouched.
  size_t tag14 = at0 + 4;
  // Steps over the 14 fields with tags 0 to 13. Each has a 2-byte tag, a 2-byte length and its
  // data, so a field with 16 bytes of data moves the position on by 20.
  for (int tag = 0; tag < 14; ++tag) {
    uint16_t length = 0;
    std::memcpy(&length, before.data() + tag14 + 2, 2);
    tag14 += 4 + length;
  }
  EXPECT_EQ(after.substr(0, tag14), before.substr(0, tag14));
  // The part from tag 14 up to the next player's start must differ, because level and shaft were
  // changed; otherwise an update that wrote nothing would pass.
  EXPECT_NE(after.substr(tag14, at1 - tag14), before.substr(tag14, at1 - tag14));
  PlayerGroup loaded;
  ASSERT_EQ(LoadGame("LastGame.dat", loaded), 0);
  EXPECT_EQ(loaded.GetPlayer(0)->record.level, 3);
  EXPECT_EQ(loaded.GetPlayer(0)->record.shaft, 2);
  EXPECT_STREQ(loaded.GetPlayer(0)->record.name, "Ann");
  uint32_t strokes = 0;
  loaded.GetPlayer(0)->record.GetHoleStrokes(0, 0, &strokes, nullptr);
  EXPECT_EQ(strokes, 5u);
}

}  // namespace
