/*
 * Checks the golfer record through small tables of cases: picking clubs from the bag, the tie
 * between club and shot type, tuning per club, the defaults of the levels, mulligans, and reset,
 * copy and release. The bag is a bit mask, which the tests build with Bag. Some answers also
 * depend on the globals gCurrentPlayerRecord, gAimDistance, gSwingMeterClubChanged and
 * gNewGolferAnim; a test that sets one clears or restores it at its end, because the next test
 * sees the same globals. Stroke tables and stats sit behind handles, and a stats block that was
 * fetched is unlocked again before the record is reset or copied.
 */
#include "game/records/golfer_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "course/physics/ball_links.h"

namespace {

// Sets bit c for club c, so Bag({3, 7}) is 0x08 + 0x80 = 0x88 and an empty list gives 0. A
// repeated club changes nothing, since the bits are ORed. Club numbers must stay between 0 and 31,
// the width of the mask.
uint32_t Bag(std::initializer_list<int> clubs) {
  uint32_t bag = 0;
  for (int c : clubs) bag |= 1u << c;
  return bag;
}

// Both searches begin at the given club, so a club that is in the bag is its own answer.
// NextClubInBag prefers higher numbers and turns downward when it finds none: from club 5, {3, 7}
// gives 7 but {3} gives 3. PrevClubInBag prefers lower numbers.
TEST(GolferBag, NextAndPreviousClub) {
  struct Case {
    const char *what;
    uint32_t bag;
    int club;
    int next, prev;
  };
  // Club 20, the putter, is no ordinary step up from 19: with {0, 20} the next club from 19 is 0.
  // It is the answer only when the bag holds none of the clubs 0-19, or when the search starts
  // from it, even if the bag lacks it.
  const Case cases[] = {
      {"empty bag", 0, 5, 20, 20},
      {"putter only", Bag({20}), 5, 20, 20},
      {"up to the nearer longer club", Bag({3, 7}), 5, 7, 3},
      {"only a shorter-numbered club", Bag({3}), 5, 3, 3},
      {"the club itself", Bag({5}), 5, 5, 5},
      {"the putter stays", Bag({3}), 20, 20, 20},
      {"prev 19 with {0, 20}", Bag({0, 20}), 19, 0, 0},
      {"nothing above, going down", Bag({2}), 19, 2, 2},
  };
  GolferRecord r;
  for (const Case &c : cases) {
    r.clubBag = c.bag;
    EXPECT_EQ(GolferRecord::NextClubInBag(c.club, &r), c.next) << c.what;
    EXPECT_EQ(GolferRecord::PrevClubInBag(c.club, &r), c.prev) << c.what;
  }
}

TEST(GolferBag, NullRecordIsTheCurrentPlayers) {
  // Static, because the hook below is a plain function pointer and its lambda can therefore
  // capture nothing.
  static GolferRecord current;
  current.clubBag = Bag({9});
  gCurrentPlayerRecord = [] { return &current; };
  EXPECT_EQ(GolferRecord::NextClubInBag(4, nullptr), 9);
  gCurrentPlayerRecord = nullptr;
  EXPECT_EQ(GolferRecord::NextClubInBag(4, nullptr), 4);  // no player: unchanged
}

// A lie that takes the three longest clubs down to 0.9 of their power.
float StubFactor(int club, const LieInputs &) { return club < 3 ? 0.9f : 1.0f; }

// The neighbours are found by reach, which is the table distance times the square of the lie
// factor. With {4, 6, 8} and club 5 at 220, club 6 at 225 is the next longer and club 8 at 200 the
// next shorter. If no club lies on the wanted side, the bag's shortest or longest club is
// returned, and 255 means that the bag holds no club to choose from.
TEST(GolferBag, ShorterAndLongerClubForLie) {
  GolferRecord r;
  const LieInputs plain{0x10, 0, [](int, const LieInputs &) { return 1.0f; }};
  // Club 3 is just outside the stub's range and keeps its 250. With {0, 9}, club 0 at 226.8 is
  // then the nearest shorter club, and as nothing reaches beyond 250 it is also the answer for
  // longer. With the factor applied once, club 0 would reach 252 and the shorter club would be 9.
  const LieInputs stub{0x30, 0, StubFactor};
  struct Case {
    const char *what;
    uint32_t bag;
    int club;
    const LieInputs &lie;
    int shorter, longer;
  };
  // Maximum distances of the table: club 0 280, 3 250, 4 230, 5 220, 6 225,
  // 8 and 9 200, 10 183, 11 175, 12 170.
  const Case cases[] = {
      {"neighbours; equal reach goes to the first club", Bag({8, 9, 11, 12, 20}), 10, plain, 11, 8},
      {"by reach, not by number", Bag({4, 6, 8}), 5, plain, 8, 6},
      {"nothing shorter: the shortest", Bag({2, 4}), 5, plain, 4, 4},
      {"nothing longer: the longest", Bag({8, 12}), 5, plain, 8, 8},
      // 280 x 0.9 x 0.9 = 226.8 falls below club 3's 250 (x 0.9 alone would not).
      {"lie factor squared", Bag({0, 9}), 3, stub, 0, 0},
      {"putter passes through", Bag({1}), 20, plain, 20, 20},
      {"no club 0-19", Bag({20}), 5, plain, 255, 255},
  };
  for (const Case &c : cases) {
    r.clubBag = c.bag;
    EXPECT_EQ(GolferRecord::ShorterClubForLie(c.club, &r, c.lie), c.shorter) << c.what;
    EXPECT_EQ(GolferRecord::LongerClubForLie(c.club, &r, c.lie), c.longer) << c.what;
  }
  // Without a stub the lie effect's own factor is taken (Fairway: none).
  r.clubBag = Bag({8, 9, 11, 12});
  EXPECT_EQ(GolferRecord::ShorterClubForLie(10, &r, LieInputs{0x10, 0}), 11);
}

// Shot type 7 and club 20 go together, so setting one brings the other along, in both directions.
// When SetClub leaves the putter, it takes the new type from the aim distance: 9.5 gives type 5,
// while exactly 10 already gives type 4.
TEST(GolferClubs, ClubAndShotTypeFollowEachOther) {
  struct Case {
    const char *what;
    uint32_t shotType;
    int club;   // SetClub(club), or -1 for SetShotType(setType)
    uint32_t setType;
    float shotDistance;
    int wantClub;
    uint32_t wantType;
  };
  const Case cases[] = {
      {"putter from a full shot", 1, 20, 0, 50.0f, 20, 7},
      {"club 3 from a putt, 9.5 yards", 7, 3, 0, 9.5f, 3, 5},
      {"club 3 from a putt, 10 yards", 7, 3, 0, 10.0f, 3, 4},
      {"putt type takes the putter", 1, -1, 7, 50.0f, 20, 7},
      {"full shot leaves the putter for the shortest bag club", 7, -1, 1, 50.0f, 12, 1},
  };
  for (const Case &c : cases) {
    GolferRecord r;
    r.clubBag = Bag({0, 5, 12, 20});
    // Club and type must agree at the start, otherwise the case would begin in a state that the
    // two setters do not produce.
    r.club = c.shotType == 7 ? 20 : 5;
    r.shotType = c.shotType;
    // Set before the call, because SetClub reads this global and not an argument.
    gAimDistance = c.shotDistance;
    if (c.club >= 0)
      r.SetClub(c.club);
    else
      r.SetShotType(c.setType);
    EXPECT_EQ(r.club, c.wantClub) << c.what;
    EXPECT_EQ(r.shotType, c.wantType) << c.what;
  }
  gAimDistance = 0.0f;
}

// Moving from a full shot to the putter changes both club and shot type, yet the hook must run
// exactly twice: once with captions and once without.
TEST(GolferClubs, SwingMeterHearsOfEveryChange) {
  // Static so that the lambda, which can capture nothing, is able to count in them.
  static int clamps = 0, captions = 0;
  gSwingMeterClubChanged = [](int withCaptions) { ++(withCaptions ? captions : clamps); };
  GolferRecord r;
  r.clubBag = Bag({4, 20});
  r.shotType = 1;
  r.SetClub(20);  // also sets the putt type
  EXPECT_EQ(clamps, 1);
  EXPECT_EQ(captions, 1);
  gSwingMeterClubChanged = nullptr;
}

// A shape from -2 to 2 is stored as a code from 0 to 4: 0 is none, 1 and 2 stand for -1 and -2, 3
// and 4 for 1 and 2. Values outside that range, such as 5 and -3, are stored as 0 and not clamped
// to the nearest end.
TEST(GolferClubs, TuningDistanceAndShape) {
  GolferRecord r;
  EXPECT_EQ(r.GetClubDistance(3), 100u);  // never tuned
  r.SetClubDistance(3, 95);
  EXPECT_EQ(r.GetClubDistance(3), 95u);
  const struct {
    int shape;
    uint32_t code;
    int back;
  } shapes[] = {{-2, 2, -2}, {-1, 1, -1}, {0, 0, 0}, {1, 3, 1}, {2, 4, 2}, {5, 0, 0}, {-3, 0, 0}};
  for (const auto &s : shapes) {
    r.SetClubShape(7, s.shape);
    EXPECT_EQ(r.clubTuning[7].shape, s.code) << s.shape;
    EXPECT_EQ(r.GetClubShape(7), s.back) << s.shape;
  }
  // Clubs outside 0-20 are refused, never written past the table.
  r.SetClubDistance(21, 50);
  r.SetClubShape(-1, 1);
  // A club outside the table reads as 100, the same answer as for a club that was never tuned.
  EXPECT_EQ(r.GetClubDistance(21), 100u);
}

// Levels 0 to 3 overwrite the settings with a fixed set, while level 4 changes nothing but the
// level itself. The power guide also depends on the swing type: level 1 turns it off for
// three-click and on for pro touch.
TEST(GolferSettings, LevelsApplyTheirDefaults) {
  struct Case {
    uint8_t level;
    uint32_t swingType;
    uint8_t shaft;
    uint32_t bits;
    uint8_t tee, arc, guide, mulligans;
    uint32_t aids;  // course management, club caddie and green reader
  };
  const Case cases[] = {
      {0, kSwingThreeClick, 2, 0x1D000, 0, 1, 1, 1, 1},
      {1, kSwingThreeClick, 1, 0x1D000, 1, 1, 0, 1, 1},
      {2, kSwingThreeClick, 0, 0x11000, 3, 2, 0, 0, 0},
      {3, kSwingThreeClick, 0, 0x1D000, 3, 1, 0, 1, 1},
      {1, kSwingProTouch, 1, 0x1D000, 1, 1, 1, 1, 1},  // pro touch: the guide is on
      {2, kSwingProTouch, 0, 0x11000, 3, 2, 0, 0, 0},  // ... except at level 2
  };
  for (const Case &c : cases) {
    GolferRecord r;
    // None of the expected bit sets contains 0x2000, so this shows that SetLevel clears old option
    // bits and does not just add new ones. The in-use and tour flags must come through untouched.
    r.flags = kGolferInUse | 0x2000 | kGolferTour;
    // The swing type has to be in place before SetLevel, which reads it to choose the power guide.
    r.swingType = c.swingType;
    r.SetLevel(c.level);
    const int l = c.level;
    EXPECT_EQ(r.level, c.level);
    EXPECT_EQ(r.shaft, c.shaft) << l;
    EXPECT_EQ(r.flags, kGolferInUse | kGolferTour | c.bits) << l;
    EXPECT_EQ(r.tee, c.tee) << l;
    EXPECT_EQ(r.targetingArc, c.arc) << l;
    EXPECT_EQ(r.powerGuide, c.guide) << l;
    EXPECT_EQ(r.mulligans, c.mulligans) << l;
    EXPECT_EQ(r.courseManagement, c.aids) << l;
    EXPECT_EQ(r.clubCaddie, c.aids) << l;
    EXPECT_EQ(r.greenReader, c.aids) << l;
  }
  // Level 4 keeps every hand-made setting.
  GolferRecord r;
  // These values differ from what the other levels would set, so a default applied by mistake
  // would show. 0x32 is mulligan mode 2 with the marks of both nines.
  r.shaft = 1, r.tee = 2, r.powerGuide = 0, r.mulligans = 0x32, r.flags = 0x2001;
  r.targetingArc = 2, r.greenReader = 0, r.swingType = kSwingProTouch;
  r.SetLevel(4);
  EXPECT_EQ(r.level, 4);
  EXPECT_EQ(r.shaft, 1);
  EXPECT_EQ(r.tee, 2);
  EXPECT_EQ(r.powerGuide, 0);
  EXPECT_EQ(r.mulligans, 0x32);
  EXPECT_EQ(r.flags, 0x2001u);
  EXPECT_EQ(r.targetingArc, 2);
  EXPECT_EQ(r.greenReader, 0u);
}

// The steps run in order on one record, each starting from the state the previous one left. Holes
// count from 0, so 8 is the last of the front nine, 9 the first of the back nine and 17 the last
// of the round.
TEST(GolferSettings, MulligansPerNine) {
  GolferRecord r;
  struct Step {
    const char *what;
    void (*act)(GolferRecord &);
    int front, back;  // CanTakeMulligan(8), CanTakeMulligan(9)
  };
  const Step steps[] = {
      {"none", [](GolferRecord &g) { g.SetMulliganMode(0); }, 0, 0},
      {"unlimited", [](GolferRecord &g) { g.SetMulliganMode(1); }, 1, 1},
      {"one per nine: both marked", [](GolferRecord &g) { g.SetMulliganMode(2); }, 1, 1},
      {"front nine spent", [](GolferRecord &g) { g.UseMulligan(8); }, 0, 1},
      {"back nine spent", [](GolferRecord &g) { g.UseMulligan(17); }, 0, 0},
      {"refilled", [](GolferRecord &g) { g.RefillMulligans(); }, 1, 1},
  };
  for (const Step &s : steps) {
    s.act(r);
    EXPECT_EQ(r.CanTakeMulligan(8), s.front) << s.what;
    EXPECT_EQ(r.CanTakeMulligan(9), s.back) << s.what;
  }
  EXPECT_EQ(r.GetMulliganMode(), 2);
  r.UseMulligan(0);
  // The front nine's mark was just spent and 0x12 carries only one mark, so 0x32 can only result
  // if SetMulliganMode keeps the mode from its argument and sets both marks (0x30) afresh.
  r.SetMulliganMode(0x12);  // the marks go with a new mode and come back
  EXPECT_EQ(r.mulligans, 0x32);
}

TEST(GolferLifecycle, ResetGivesTheDefaults) {
  GolferRecord r;
  std::strcpy(r.name, "Someone");
  r.flags = 0xFFFF, r.golferIndex = 9, r.handicap = 12, r.clubBag = 0xFF, r.club = 7, r.shotType = 4;
  r.caddie = 3, r.targetingArc = 2, r.powerGuide = 1, r.mulligans = 0x32, r.level = 3, r.shaft = 2;
  r.greenReader = 0, r.swingType = kSwingProTouch, r.streakWord = 5, r.rangeFlags = 3, r.turnViewA = 2.0f;
  r.imageScale[0] = 777;
  r.clubTuning[4] = {90, 3};
  // Makes sure that the record owns a stats block when Reset runs. The call leaves the block
  // locked, hence the unlock before the reset.
  ASSERT_NE(GolferRecord::GetStatsBlock(&r), nullptr);
  JW_MemUnlockHandle(r.statsHandle);
  r.Reset();
  EXPECT_EQ(r.flags, 0u);
  EXPECT_EQ(r.golferIndex, 0u);
  EXPECT_EQ(r.handicap, 0u);
  EXPECT_STREQ(r.name, "");
  EXPECT_EQ(r.statsHandle, 0u);
  EXPECT_EQ(r.clubBag, 0u);
  EXPECT_EQ(r.club, 0);
  EXPECT_EQ(r.shotType, 0u);
  EXPECT_EQ(r.caddie, 1);
  EXPECT_EQ(r.targetingArc, 1);
  EXPECT_EQ(r.powerGuide, 0);
  EXPECT_EQ(r.mulligans, 0);
  EXPECT_EQ(r.level, 0);
  EXPECT_EQ(r.shaft, 0);
  EXPECT_EQ(r.clubCaddie, 1u);
  EXPECT_EQ(r.courseManagement, 1u);
  EXPECT_EQ(r.holeMapOption, 1u);
  EXPECT_EQ(r.greenReader, 1u);
  EXPECT_EQ(r.swingType, kSwingThreeClick);
  EXPECT_EQ(r.streakWord, 0u);
  EXPECT_EQ(r.rangeFlags, 0u);
  EXPECT_EQ(r.turnViewA, 0.0f);
  EXPECT_EQ(r.clubTuning[4].percent, 0u);
  EXPECT_EQ(r.imageScale[0], 777u);  // never reset
  EXPECT_NE(r.golferAnim[0], nullptr);
  EXPECT_NE(r.golferAnim[1], nullptr);
}

// Every field that must not be copied gets a different value in the destination beforehand, so
// that both a missing copy and one too many are noticed.
TEST(GolferLifecycle, CopyTakesExactlyItsFields) {
  GolferRecord src, dst;
  src.flags = kGolferInUse | kGolferSelected;
  src.golferIndex = 15;
  std::strcpy(src.name, "Copied");
  std::strcpy(src.pictureFile, "face.bmp");
  src.clubBag = Bag({0, 4, 20});
  src.skinsMoney = 500, src.skinsWon = 2, src.caddie = 2, src.tee = 3, src.level = 1, src.shaft = 1;
  src.windSetting = 2, src.gustSetting = 1, src.greenSetting = 2, src.rangeFlags = 6, src.turnViewB = 1.5f;
  src.club = 4, src.shotType = 1, src.handicap = 11, src.swingType = kSwingProTouch, src.streakWord = 9;
  src.greenReader = 0, src.clubTuning[2] = {110, 4};
  src.ballAnim.type = 3;
  src.ballAnim.ball.position = {1.0f, 2.0f, 3.0f};
  ASSERT_EQ(src.SetHoleStrokes(1, 4, 5, 2), kScoreOk);
  uint8_t *stats = GolferRecord::GetStatsBlock(&src);
  ASSERT_NE(stats, nullptr);
  // A marker byte inside the block, to show later that the contents were copied and not merely a
  // new block made.
  stats[107] = 0x5A;
  JW_MemUnlockHandle(src.statsHandle);

  dst.handicap = 7, dst.swingType = kSwingThreeClick, dst.gustSetting = 0, dst.greenReader = 1;
  dst.streakWord = 1, dst.ballAnim.type = 8;
  dst.CopyFrom(src);
  EXPECT_EQ(dst.flags, src.flags);
  EXPECT_EQ(dst.golferIndex, 15u);
  EXPECT_STREQ(dst.name, "Copied");
  EXPECT_STREQ(dst.pictureFile, "face.bmp");
  EXPECT_EQ(dst.clubBag, src.clubBag);
  EXPECT_EQ(dst.skinsMoney, 500u);
  EXPECT_EQ(dst.skinsWon, 2);
  EXPECT_EQ(dst.club, 4);
  EXPECT_EQ(dst.shotType, 1u);
  EXPECT_EQ(dst.tee, 3);
  EXPECT_EQ(dst.shaft, 1);
  EXPECT_EQ(dst.windSetting, 2);
  EXPECT_EQ(dst.greenSetting, 2);
  EXPECT_EQ(dst.rangeFlags, 6u);
  EXPECT_EQ(dst.turnViewB, 1.5f);
  EXPECT_EQ(dst.clubTuning[2].percent, 110u);
  // The ball animation is copied only in part: the ball's position comes from the source, while
  // the type stays 8, as checked below.
  EXPECT_EQ(dst.ballAnim.ball.position.y, 2.0f);
  // Kept from the destination.
  EXPECT_EQ(dst.handicap, 7u);
  EXPECT_EQ(dst.swingType, kSwingThreeClick);
  EXPECT_EQ(dst.gustSetting, 0);
  EXPECT_EQ(dst.greenReader, 1u);
  EXPECT_EQ(dst.streakWord, 1u);
  EXPECT_EQ(dst.ballAnim.type, 8u);
  // The two blocks are the destination's own copies.
  EXPECT_NE(dst.strokeTable, src.strokeTable);
  uint32_t strokes = 0, putts = 0;
  ASSERT_EQ(dst.GetHoleStrokes(1, 4, &strokes, &putts), kScoreOk);
  EXPECT_EQ(strokes, 5u);
  EXPECT_EQ(putts, 2u);
  stats = GolferRecord::GetStatsBlock(&dst);
  ASSERT_NE(stats, nullptr);
  EXPECT_EQ(stats[107], 0x5A);
  JW_MemUnlockHandle(dst.statsHandle);
}

TEST(GolferLifecycle, CopyFromARecordWithoutBlocksGivesZeroedBlocks) {
  GolferRecord src, dst;
  ASSERT_EQ(dst.SetHoleStrokes(0, 0, 4, 1), kScoreOk);
  dst.CopyFrom(src);
  // Starts at 9, a value that neither record holds, so a call that writes nothing cannot pass for
  // a kept score.
  uint32_t strokes = 9;
  ASSERT_EQ(dst.GetHoleStrokes(0, 0, &strokes, nullptr), kScoreOk);
  EXPECT_EQ(strokes, 4u);  // nothing to copy: the destination's table stays
  EXPECT_NE(dst.statsHandle, 0u);
}

// Release clears the in-use flag but keeps the selection, frees both blocks by handle and empties
// both swing slots. A null record is accepted here and by GetStatsBlock.
TEST(GolferLifecycle, ReleaseEndsParticipation) {
  GolferRecord r;
  r.flags = kGolferInUse | kGolferSelected;
  r.swingAnim[0] = 3;
  ASSERT_EQ(r.SetHoleStrokes(0, 0, 4, 1), kScoreOk);
  GolferRecord::Release(&r);
  EXPECT_EQ(r.flags, kGolferSelected);
  EXPECT_EQ(r.strokeTable, 0u);
  EXPECT_EQ(r.statsHandle, 0u);
  EXPECT_EQ(r.swingAnim[0], kNoSwingAnim);
  EXPECT_EQ(r.swingAnim[1], kNoSwingAnim);
  EXPECT_EQ(GolferRecord::GetStatsBlock(nullptr), nullptr);
  GolferRecord::Release(nullptr);
}

TEST(GolferLifecycle, AnimationsMayBeMissing) {
  GolferAnim *(*saved)() = gNewGolferAnim;
  gNewGolferAnim = [] { return static_cast<GolferAnim *>(nullptr); };
  {
    // The inner scope destroys the record while the stub is still installed, so construction,
    // Release, Reset and destruction all run without animations.
    GolferRecord r;
    EXPECT_EQ(r.golferAnim[0], nullptr);
    GolferRecord::Release(&r);
    r.Reset();
  }
  gNewGolferAnim = saved;
}

}  // namespace
