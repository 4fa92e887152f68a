// The golfer's swing choices and reactions, the depth keys of the two swing
// animations, the sand and divot effects, and the featured golfer's streak.
#include "game/flow/swing_anims.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "course/physics/ball_links.h"
#include "course/terrain.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_sequence.h"
#include "game/records/golfer_roster.h"
#include "scorecard_fixture.h"
#include "support/golf_harness.h"

namespace {

// The harness mode with a pin where the test puts it.
class PinMode : public HarnessMode {
 public:
  PinMode() : HarnessMode(1) {}
  // The pin is copied into the caller's vector and the same pointer is returned, so a test moves
  // the pin just by assigning the field.
  Vec3 *GetPinPosition(Vec3 *out) override {
    *out = pin;
    return out;
  }
  bool IsFirstShotOfHole() override { return firstShot; }
  // The answer comes from the test's own fields rather than from strokes. The halved flag is
  // always cleared, so this mode never reports a tied hole.
  bool IsHoleComplete(uint16_t *leader, uint32_t *halved, uint32_t) override {
    *leader = holeLeader;
    *halved = 0;
    return holeDone;
  }
  // Set() places the player on the same y axis at 100 - start, so start is the player's ground
  // distance to this default pin.
  Vec3 pin{0.0f, 100.0f, 0.0f};
  bool firstShot = true;
  bool holeDone = false;
  uint16_t holeLeader = 0;
};

// Fixture with two golfers in play, the first of them current. The globals that the swing code
// reads are put back to defaults before each test, since they outlive the fixture.
class SwingAnimsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // ReactionThresholds writes into the global roster table, so it is rebuilt for each test.
    InitBuiltInGolfers();
    gSwingAnimServices = SwingAnimServices();
    gShotServices = ShotServices();
    game = new PinMode();
    gCurrentGame = game;
    for (int i = 0; i < 2; ++i) {
      GolferRecord &r = game->playerGroup->players[i]->record;
      r.flags |= kGolferInUse | kGolferSelected;
    }
    player = game->playerGroup->players[0];
    SetCurrentPlayer(player);
    harness.holeLoaded = true;
    gAimDistance = 0.0f;
    gShotRestPoint = {};
    ResetSurfaceNames();
  }
  void TearDown() override {
    // Drops the callbacks a test installed, so that later tests do not record into gEffects.
    gSwingAnimServices = SwingAnimServices();
    ResetSurfaceNames();
  }
  // The player `start` yards short of the pin, club and shot type, lie.
  void Set(uint32_t golfer, int club, uint32_t type, float start, uint8_t lie = kSurfFairway) {
    GolferRecord &r = player->record;
    r.golferIndex = golfer;
    r.club = static_cast<uint8_t>(club);
    r.shotType = type;
    r.position = {0.0f, 100.0f - start, 0.0f};
    // The surface constants carry their code in the high four bits, while the ball stores the bare
    // code, hence the shift.
    r.ballAnim.ball.surfaceType = static_cast<uint8_t>(lie >> 4);
  }

  // As a member it is constructed before SetUp runs and destroyed after TearDown, so it spans
  // everything the test does.
  GolfHarness harness;
  PinMode *game = nullptr;
  GolfPlayer *player = nullptr;
};

TEST_F(SwingAnimsTest, SwingChoices) {
  struct Case {
    uint32_t golfer;
    int club;
    uint32_t type;
    // start is the distance short of the pin, aim goes to gAimDistance, shot is how far the ball
    // came to rest from the player, and toPin is the argument of the call. A toPin of 0 stands for
    // a holed ball.
    float start, aim, shot, toPin;
    uint32_t want;
  };
  const Case cases[] = {
      // any golfer but 15
      {7, kGolferPutter, 7, 5.0f, 0, 0, 0.0f, 8},     // the putt drops
      {7, kGolferPutter, 7, 5.0f, 0, 0, 1.5f, 6},     // and misses
      {7, 0, 1, 250.0f, 0, 0, 1000.0f, 2},            // a wood
      {7, 0, 4, 250.0f, 0, 0, 1000.0f, 4},            // a wood's shorter shot
      {7, 8, 1, 150.0f, 0, 0, 1000.0f, 0},            // an iron
      // the featured golfer
      {15, 0, 1, 400.0f, 250.0f, 0, 1000.0f, 2},      // before the shot
      {15, 0, 1, 400.0f, 250.0f, 180.0f, 220.0f, 30}, // a 180-yard drive aimed past 200
      {15, 0, 1, 400.0f, 250.0f, 250.0f, 150.0f, 2},  // a 250-yard drive
      {15, 0, 1, 400.0f, 150.0f, 180.0f, 220.0f, 2},  // aimed short of 200
      {15, 0, 6, 400.0f, 250.0f, 0, 1000.0f, 22},
      {15, kGolferPutter, 7, 6.7f, 0, 0, 0.0f, 40},   // holed from 20 feet
      {15, kGolferPutter, 7, 5.0f, 0, 0, 0.0f, 8},
      {15, kGolferPutter, 7, 3.0f, 0, 0, 0.0f, 38},
      {15, kGolferPutter, 7, 4.0f, 0, 0, 0.5f, 34},   // missed from 4 yards
      {15, kGolferPutter, 7, 6.0f, 0, 0, 0.5f, 6},
      {15, kGolferPutter, 7, 2.0f, 0, 0, 0.5f, 36},
      {15, 8, 1, 150.0f, 0, 0, 1000.0f, 0},
      {15, 8, 4, 150.0f, 0, 0, 1000.0f, 32},
      {15, 15, 1, 80.0f, 0, 0, 1000.0f, 24},
      {15, 15, 4, 80.0f, 0, 0, 1000.0f, 14},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "golfer " << c.golfer << " club " << c.club << " start " << c.start
                                    << " toPin " << c.toPin);
    Set(c.golfer, c.club, c.type, c.start);
    gAimDistance = c.aim;
    // The rest point is measured from the player. With start 400 and shot 180 the player is at y
    // -300 and the ball at -120, leaving 220 to the pin, which is the toPin of that row.
    gShotRestPoint = {0.0f, 100.0f - c.start + c.shot, 0.0f};
    EXPECT_EQ(ChooseSwingAnimation(c.toPin), c.want);
  }
  // Rough and sand lies of the featured golfer.
  Set(15, 8, 1, 150.0f, kSurfRough);
  EXPECT_EQ(ChooseSwingAnimation(1000.0f), 26u);
  Set(15, 15, 1, 20.0f, kSurfSand);
  EXPECT_EQ(ChooseSwingAnimation(10.0f), 10u);
  // The pin now stands 2 above the player, and the next call also passes a shorter toPin. Both
  // inputs differ from the sand case before it.
  game->pin.z = 2.0f;
  EXPECT_EQ(ChooseSwingAnimation(3.0f), 12u);
  // The last hole of each nine, from the tee.
  game->courseSelection.currentHole = 8;
  Set(15, 0, 1, 400.0f, kSurfTee);
  EXPECT_EQ(ChooseSwingAnimation(1000.0f), 28u);
}

TEST_F(SwingAnimsTest, FeaturedOffsetsAndVariantNine) {
  Set(15, 0, 1, 10.0f);
  const std::pair<uint32_t, uint32_t> offsets[] = {{22, 4}, {23, 0}, {28, 2}, {46, 2}, {34, 6},
                                                   {36, 6}, {38, 8}, {40, 8}, {2, 0}};
  for (auto [id, want] : offsets) EXPECT_EQ(GetGolfer15Offset(id), want) << id;
  player->record.swingAnim[1] = 9;
  EXPECT_EQ(IsGolfer15Variant9(), 1);
  // Set() leaves swingAnim alone, so variant 9 is still stored and the zero below comes from the
  // golfer index.
  Set(7, 0, 1, 10.0f);
  EXPECT_EQ(GetGolfer15Offset(22), 0u);
  EXPECT_EQ(IsGolfer15Variant9(), 0);
}

TEST_F(SwingAnimsTest, ReactionThresholds) {
  for (uint32_t golfer : {7u, 15u})
    for (uint32_t pair : {3u, 4u}) {
      // Each golfer has 72 entries, three to a pair, so golfer 15's pair 4 begins at 15 * 72 + 12
      // = 1092. The value is 16.16 fixed point, here 10.0. Pair 3 needs its last argument below
      // it, pair 4 needs its fourth argument to reach it.
      GolferRoster.swingTable[golfer * 72 + pair * 3].motionValue = 10 * 65536;
    }
  // Near the pin: the start inside the threshold, the shot long enough.
  gShotRestPoint = game->pin;
  gShotRestPoint.x += 0.5f;
  EXPECT_EQ(TestGolferReaction(15, 3, 0, 2.2f, 9.0f), 1);
  EXPECT_EQ(TestGolferReaction(7, 3, 0, 2.2f, 9.0f), 0) << "others need 2.33";
  EXPECT_EQ(TestGolferReaction(7, 3, 0, 2.4f, 9.0f), 1);
  EXPECT_EQ(TestGolferReaction(15, 3, 0, 2.2f, 10.0f), 0);
  // The offsets add up to 0.9. The ball stays there for the pair 4 checks, which still succeed, so
  // that pair does not need a ball near the pin.
  gShotRestPoint.x += 0.4f;
  EXPECT_EQ(TestGolferReaction(15, 3, 0, 2.2f, 9.0f), 0) << "beyond 0.83 of the pin";
  // A long first shot.
  EXPECT_EQ(TestGolferReaction(15, 4, 0, 10.0f, 50.0f), 1);
  EXPECT_EQ(TestGolferReaction(15, 4, 0, 9.9f, 50.0f), 0);
  game->firstShot = false;
  EXPECT_EQ(TestGolferReaction(15, 4, 0, 10.0f, 50.0f), 0);
  game->firstShot = true;
  EXPECT_EQ(TestGolferReaction(7, 19, 0, 10.0f, 50.0f), 0) << "pair 19 is the featured golfer's";
  game->forcedMode = 11;
  EXPECT_EQ(TestGolferReaction(15, 4, 0, 10.0f, 50.0f), 0) << "no reaction on the range";
  EXPECT_EQ(GetGolferAnimEntry(15, 0, 0), 0u);
  // The thresholds written above sit in a global table, so the built-in values are restored.
  InitBuiltInGolfers();
}

TEST_F(SwingAnimsTest, DepthKeysAndCorrections) {
  struct Depth {
    float z;
    int replay, full;
    uint16_t want;
  };
  // A z of 175 falls in the middle of a 32768-wide range, giving 16384. Without replay and with
  // full set, 32768 is added, giving 49152. In the rows beyond either end full is 0, and replay
  // alone picks the limits: 0 and 32767 with it, 32768 and 65535 without.
  for (const Depth d : {Depth{-1.0f, 1, 0, 0}, Depth{-1.0f, 0, 0, 32768}, Depth{175.0f, 1, 1, 16384},
                        Depth{175.0f, 0, 1, 49152}, Depth{175.0f, 0, 0, 16384}, Depth{400.0f, 1, 0, 32767},
                        Depth{400.0f, 0, 0, 65535}})
    EXPECT_EQ(SoftwareGolferDepth(d.z, d.replay, d.full), d.want) << d.z << " " << d.replay << " " << d.full;
  // First animation: 138 in software, the putter 92 (184 in hardware), the
  // featured golfer's putter 368 more; 46 on the range's second kind.
  EXPECT_EQ(CorrectFirstAnimDepth(1000, 1, 1, 0, 0), 1000 - 138 - 92 - 368);
  EXPECT_EQ(CorrectFirstAnimDepth(1000, 1, 0, 1, 0), 1000 - 184);
  // The range correction replaces the others: putter and featured golfer are both set, yet only 46
  // is taken off.
  EXPECT_EQ(CorrectFirstAnimDepth(1000, 1, 1, 0, 1), 1000 - 46);
  // The corrections total 598, more than the key of 100, so the result stops at 1 and not at 0.
  EXPECT_EQ(CorrectFirstAnimDepth(100, 1, 1, 0, 0), 1) << "a near golfer does not wrap";
  // Second animation: 92 in software, 184 for the putter, 368 more.
  EXPECT_EQ(CorrectSecondAnimDepth(1000, 1, 1, 0), 1000 - 92 - 184 - 368);
  EXPECT_EQ(CorrectSecondAnimDepth(1000, 0, 0, 1), 1000);
  EXPECT_EQ(CorrectSecondAnimDepth(300, 1, 1, 0), 1) << "the second key is guarded too";
}

// At namespace scope because the callback below captures nothing. It keeps its contents between
// calls, so it is cleared before each check.
std::vector<std::pair<GolferAnim *, int>> gEffects;

TEST_F(SwingAnimsTest, SandSplashAndDivots) {
  gEffects.clear();
  gSwingAnimServices.startGroundEffect = [](GolferAnim *a, int e) { gEffects.emplace_back(a, e); };
  gSwingAnimServices.insetShown = [] { return true; };
  GolferAnim *first = player->record.golferAnim[0];
  GolferAnim *second = player->record.golferAnim[1];
  ASSERT_TRUE(first && second);
  Set(7, 15, 1, 30.0f, kSurfSand);
  StartShotEffects(0);
  // The argument picks the animation that gets effect 1. The other gets effect 4, and the order of
  // the two starts is checked as well.
  EXPECT_EQ(gEffects, (std::vector<std::pair<GolferAnim *, int>>{{first, 1}, {second, 4}}));
  gEffects.clear();
  StartShotEffects(1);
  EXPECT_EQ(gEffects, (std::vector<std::pair<GolferAnim *, int>>{{second, 1}, {first, 4}})) << "the ball on the second";
  gEffects.clear();
  // The surface code is still sand, so this shows that the splash depends on the surface's name
  // too.
  std::strcpy(gSurfaceNames[2], "Beach");
  StartShotEffects(0);
  EXPECT_TRUE(gEffects.empty()) << "no splash on a renamed sand";
  ResetSurfaceNames();

  struct Case {
    int club;
    uint8_t lie;
    // With 0 the club, lie and aim decide. A 1 gives a divot even for club 10 aimed at 10, but not
    // for the putter or on the green, and -1 suppresses one.
    int32_t divotWord;
    float aim;
    int want;
  };
  const Case cases[] = {
      {15, kSurfFairway, 0, 80.0f, 1}, {15, kSurfFairway, 0, 60.0f, 0}, {10, kSurfRough, 0, 80.0f, 0},
      {10, kSurfRough, 1, 10.0f, 1},   {15, kSurfRough, -1, 80.0f, 0},  {kGolferPutter, kSurfFairway, 1, 80.0f, 0},
      {15, kSurfGreen, 1, 80.0f, 0},   {14, kSurfTee, 0, 70.0f, 1},     {15, kSurfHeavyRough, 0, 61.0f, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "club " << c.club << " lie " << int(c.lie) << " word " << c.divotWord);
    Set(7, c.club, 1, 100.0f, c.lie);
    player->record.ballAnim.ball.reserved = static_cast<uint32_t>(c.divotWord);
    gAimDistance = c.aim;
    EXPECT_EQ(IsDivotLie(), c.want);
  }
  // Same club, lie, word and aim as the first case, which gave a divot, so only the new name can
  // change the answer.
  Set(7, 15, 1, 100.0f, kSurfFairway);
  std::strcpy(gSurfaceNames[1], "Links");
  gAimDistance = 80.0f;
  EXPECT_EQ(IsDivotLie(), 0) << "a renamed fairway";
}

TEST_F(SwingAnimsTest, FeaturedStreak) {
  // Every hole is a par 4, so on hole 0 two strokes are an eagle, three a birdie and four a par.
  ParFourScorecard card;
  GolfPlayer *opponent = game->playerGroup->players[1];
  opponent->record.flags &= ~kGolferSelected;  // a mode-added opponent
  Set(15, kGolferPutter, 7, 1.0f);
  GolferRecord &r = player->record;
  r.handicap = 0;
  r.ballAnim.ball.inCup = 1;
  auto Strokes = [&](uint32_t n) { r.SetHoleStrokes(0, 0, n, 0); };
  Strokes(3);  // a birdie does not start it
  EXPECT_EQ(UpdateFeaturedStreak(1), 0);
  EXPECT_EQ(r.streakWord, 0u);
  Strokes(2);  // an eagle does
  // The call returns 1 only when the streak starts. Keeping it returns 0, so the state has to be
  // read from streakWord.
  EXPECT_EQ(UpdateFeaturedStreak(1), 1);
  EXPECT_EQ(r.streakWord, 1u);
  Strokes(3);  // a birdie keeps it
  EXPECT_EQ(UpdateFeaturedStreak(0), 0);
  EXPECT_EQ(r.streakWord, 1u);
  r.ballAnim.ball.inCup = 0;
  Strokes(4);  // not holed yet: unchanged
  UpdateFeaturedStreak(0);
  EXPECT_EQ(r.streakWord, 1u);
  // The four strokes set above now count, because the ball is in the cup.
  r.ballAnim.ball.inCup = 1;  // a par ends it
  UpdateFeaturedStreak(0);
  EXPECT_EQ(r.streakWord, 0u);

  // Cleared outside the four modes, without an opponent, in network games.
  for (int k = 0; k < 3; ++k) {
    // Set again in each pass, so that the zero checked below was written by this pass's call.
    r.streakWord = 1;
    // Undoes the selection made in pass 1, so that pass 2 has its opponent back and differs by the
    // network flag.
    opponent->record.flags &= ~kGolferSelected;
    game->forcedMode = k == 0 ? 1 : -1;
    if (k == 1) opponent->record.flags |= kGolferSelected;
    game->networkGame = k == 2 ? 1 : 0;
    EXPECT_EQ(UpdateFeaturedStreak(1), 0) << k;
    EXPECT_EQ(r.streakWord, 0u) << k;
  }
}

}  // namespace
