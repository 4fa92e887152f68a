// Shoot-out: the elimination decision (worst score, ties and chip-offs,
// random draws, hazards, a golfer who can no longer catch up, the shot
// clock), the displayed distances, the chip-off spot, its saved data, the
// leading machine's drop spot, and a whole four-golfer game headless.
#include "game/modes/shootout_game.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "course/holes/hole_builder.h"
#include "course/holes/hole_files.h"
#include "course/physics/ball_links.h"
#include "course/terrain.h"
#include "game/flow/game_comm.h"
#include "game/flow/golf_sync.h"
#include "hole_game_fixture.h"
#include "loaded_hole.h"
#include "scorecard_fixture.h"
#include "sys/jw/jw_mem.h"

using namespace hole_games;

namespace {

// A 60 x 60 hole of one surface with its pins at (30, 20) and its tees at
// (30, 55), made the loaded hole.
class OneSurfaceHole : public LoadedHole {
 public:
  // Builder is static because it runs before the base class is constructed.
  explicit OneSurfaceHole(uint8_t surface) : LoadedHole(Builder(surface), 4) {}

 private:
  static HoleBuilder Builder(uint8_t surface) {
    HoleBuilder b(60, 60);
    // The corners are inclusive, so 0 to 59 covers the whole hole.
    b.FillSurface(0, 0, 59, 59, surface);
    // All four pin and tee sets lie at the same spots, so the set a game picks makes no
    // difference.
    for (int k = 0; k < 4; ++k) b.Pin(k, 30, 20).Tee(k, 30, 55).TeeAim(k, 30, 50);
    return b;
  }
};

// Calls IsHoleComplete directly on seats set up by hand, with no shots played. Seats count from 0,
// and Out and Safe return masks with one bit for each seat, so 0x8 is seat 3.
class Shootout : public HoleGameTest {
 protected:
  // Tests also call this in the middle of their body to start again with a fresh four-golfer game.
  void SetUp() override {
    game = static_cast<ShootoutGame *>(NewGame(4, 4));
    ASSERT_NE(game, nullptr);
  }
  // Everybody holed with these scores; the flags of 0x20 as given.
  void Holed(std::array<uint32_t, 4> scores, uint32_t selected = 0) {
    for (int i = 0; i < 4; ++i) {
      SetSeat(game, i, scores[i], true);
      // Without this flag a golfer does not count as a person. That decides how a tie for the
      // worst score is settled: by a chip-off if a person is in it, by a draw if not.
      if (!(selected & (1u << i))) Rec(game, i).flags &= ~kGolferSelected;
    }
  }
  uint32_t Out() const {
    uint32_t mask = 0;
    for (int i = 0; i < 4; ++i) mask |= (Rec(game, i).flags & kGolferOutOfPlay) ? 1u << i : 0;
    return mask;
  }
  uint32_t Safe() const {
    uint32_t mask = 0;
    for (int i = 0; i < 4; ++i) mask |= (Rec(game, i).flags & kGolferSafeInChipOff) ? 1u << i : 0;
    return mask;
  }

  ShootoutGame *game = nullptr;
};

TEST_F(Shootout, TheWorstScoreGoesOut) {
  Holed({4, 5, 5, 6});
  uint16_t leader = 99;
  uint32_t flag = 99;
  EXPECT_TRUE(game->IsHoleComplete(&leader, &flag, 0));
  EXPECT_EQ(Out(), 0u);  // the look-ahead eliminates nobody
  EXPECT_TRUE(game->IsHoleComplete(&leader, &flag, 1));
  EXPECT_EQ(flag, 0u);
  // Seat 3's 6 is the worst score and nobody shares it.
  EXPECT_EQ(Out(), 0x8u);
  EXPECT_EQ(game->lastEliminated, game->playerGroup->players[3]);
  EXPECT_EQ(game->GetModeStatus(), 0u);
}

TEST_F(Shootout, ATieForTheWorstWithAPersonIsAChipOffAndTheGroupComesBack) {
  OneSurfaceHole hole(kSurfFairway);
  Holed({4, 5, 6, 6}, 0x4);
  uint16_t leader = 0;
  uint32_t flag = 0;
  // Not complete yet: seats 2 and 3 share the worst score and seat 2 is a person.
  EXPECT_FALSE(game->IsHoleComplete(&leader, &flag, 1));
  EXPECT_EQ(leader, kChipOffCalled);
  EXPECT_EQ(game->GetModeStatus(), 1u);
  // One chip for each of the two who tied.
  EXPECT_EQ(game->chipOffShotsLeft, 2);
  // The two who did not tie are out of play for the chip-off only. The safe flag marks them, so
  // that they can be brought back when it ends.
  EXPECT_EQ(Out(), 0x3u);
  EXPECT_EQ(Safe(), 0x3u);
  EXPECT_EQ(game->chipOffGroup->players[2]->record.flags & kGolferOutOfPlay, 0u);

  // The chip-off: the balls dropped, both chip, seat 3 ends farther.
  Vec3 pin;
  game->GetPinPosition(&pin);
  game->PlaceChipOffBalls(Vec3{pin.x, pin.y + 20.0f, pin.z});
  // Dropping the balls clears the strokes, so the chips are counted on an empty card.
  EXPECT_EQ(Strokes(game, 2), 0u);
  const float away[4] = {0, 0, 2.0f, 7.0f};
  for (int seat : {2, 3}) {
    game->courseSelection.SetCurrentPlayerIndex(static_cast<uint16_t>(seat));
    SetSeat(game, seat, 1, false);
    // Seat 2 ends 2 from the pin and seat 3 ends 7 from it.
    Rec(game, seat).ballAnim.ball.position = Vec3{pin.x + away[seat], pin.y, pin.z};
    const bool decided = game->IsHoleComplete(&leader, &flag, 1);
    // The first chip settles nothing; the decision falls once the second ball is down.
    EXPECT_EQ(decided, seat == 3) << seat;
  }
  EXPECT_EQ(game->GetModeStatus(), 0u);
  // Only the farther of the two stays out; seats 0 and 1 are back in play.
  EXPECT_EQ(Out(), 0x8u);
  EXPECT_EQ(Safe(), 0u);
  EXPECT_EQ(Strokes(game, 2), 6u);  // the hole's card is back
  EXPECT_EQ(Strokes(game, 0), 4u);
}

TEST_F(Shootout, AllTiedWithoutPeopleOneGoesOutAtRandom) {
  for (uint8_t cursor : {0, 77, 200}) {
    // The game of the pass before has already lost a golfer, so each cursor gets a new one.
    SetUp();
    Holed({5, 5, 5, 5});
    gRandomIndex = cursor;
    uint16_t leader = 0;
    uint32_t flag = 0;
    EXPECT_TRUE(game->IsHoleComplete(&leader, &flag, 1));
    const uint32_t out = Out();
    // Exactly one bit may be set, whichever seat it is.
    EXPECT_TRUE(out == 1 || out == 2 || out == 4 || out == 8) << out;
    EXPECT_EQ(game->GetModeStatus(), 0u);
  }
}

TEST_F(Shootout, AChipInWaterIsOutBeforeTheOthersChip) {
  OneSurfaceHole hole(kSurfFairway);
  Holed({4, 5, 6, 6}, 0x4);
  uint16_t leader = 0;
  uint32_t flag = 0;
  game->IsHoleComplete(&leader, &flag, 1);
  Vec3 pin;
  game->GetPinPosition(&pin);
  game->PlaceChipOffBalls(Vec3{pin.x, pin.y + 20.0f, pin.z});
  game->courseSelection.SetCurrentPlayerIndex(2);
  SetSeat(game, 2, 1, false);
  // The ball holds only the upper four bits of a surface code, hence the shift.
  Rec(game, 2).ballAnim.ball.surfaceType = kSurfWater >> 4;
  const int32_t water = gWaterBehaviour;
  gWaterBehaviour = 1;
  EXPECT_TRUE(game->IsHoleComplete(&leader, &flag, 1));
  // Restored before the checks below, so a failure there cannot leave the setting changed for
  // other tests.
  gWaterBehaviour = water;
  EXPECT_EQ(game->GetModeStatus(), 0u);
  // Seat 3 has not chipped, so the shot left over has to be cancelled as well.
  EXPECT_EQ(game->chipOffShotsLeft, 0);
  EXPECT_EQ(Out(), 0x4u);
  EXPECT_EQ(Strokes(game, 3), 6u);
}

TEST_F(Shootout, OneStillPuttingWhoCannotCatchTheWorstIsOut) {
  // Seat 3's 0 is a placeholder; the next line gives it the real state.
  Holed({4, 5, 6, 0});
  SetSeat(game, 3, 6, false);  // 6 taken, not in: 7 at best
  uint16_t leader = 0;
  uint32_t flag = 0;
  // The 7 he would need is worse than the 6 already in, so the hole ends without waiting for him.
  EXPECT_TRUE(game->IsHoleComplete(&leader, &flag, 1));
  EXPECT_EQ(Out(), 0x8u);
  SetUp();
  Holed({4, 5, 6, 0});
  SetSeat(game, 3, 5, false);  // can still tie
  // With 5 taken he can still hole out for 6 and tie, so the decision has to wait.
  EXPECT_FALSE(game->IsHoleComplete(&leader, &flag, 1));
  EXPECT_EQ(Out(), 0u);
}

TEST_F(Shootout, FiveShotClockInfractionsPutTheGolferOut) {
  SetSeat(game, 1, 2, false);
  game->courseSelection.SetCurrentPlayerIndex(1);
  game->SetShotClockInfractions(1, 4);
  uint16_t leader = 0;
  uint32_t flag = 0;
  // Four infractions are still allowed; the fifth ends the hole at once, though nobody has holed
  // out.
  EXPECT_FALSE(game->IsHoleComplete(&leader, &flag, 1));
  game->IncShotClockInfractions(1);
  EXPECT_TRUE(game->IsHoleComplete(&leader, &flag, 1));
  EXPECT_EQ(Out(), 0x2u);
}

TEST_F(Shootout, TheAnnouncerAsksWhetherAStrokeDecidesTheHole) {
  // Seat 0 is in for 4, and seats 2 and 3 are put out below, which leaves seat 1 to play against
  // that 4.
  Holed({4, 0, 0, 0});
  for (int seat : {2, 3}) Rec(game, seat).flags |= kGolferOutOfPlay;
  game->courseSelection.SetCurrentPlayerIndex(1);
  // The question is what happens if the stroke goes in. After 2 taken it makes 3, beats the 4 and
  // decides the hole; after 3 it makes 4 and only ties.
  for (const auto &[taken, decides] : std::vector<std::pair<uint32_t, int>>{{2, 1}, {3, 0}}) {
    SetSeat(game, 1, taken, false);
    EXPECT_EQ(game->IsGameDecidingShot(), decides) << taken;
    // Asking must leave no trace: strokes, cup state and flags are as they were before the call.
    EXPECT_EQ(Strokes(game, 1), taken);
    EXPECT_EQ(Rec(game, 1).ballAnim.ball.inCup, 0);
    EXPECT_EQ(Out(), 0xCu);
  }
}

TEST(ShootoutRules, DisplayedDistances) {
  // Shown values are in yards, so n / 36 is a number of inches and n / 3 a number of feet. 5.3
  // yards is 15.9 feet and shows as 16 feet, 10.05 yards is 30.15 feet and shows as 30, while 12.7
  // goes to whole yards.
  const struct {
    float yards, shown;
  } cases[] = {{0.6f, 19.0f / 36}, {5.3f, 16.0f / 3}, {12.7f, 13.0f}, {10.05f, 30.0f / 3}, {0.05f, 1.0f / 36}};
  for (const auto &c : cases) EXPECT_FLOAT_EQ(RoundDistanceForDisplay(c.yards), c.shown) << c.yards;
}

TEST_F(Shootout, TheChipOffSpotTakesFairwayAtOnceAndRoughAfterThirtyFiveTries) {
  game->courseSelection.pinSet = 0;
  SetCurrentPlayer(game->playerGroup->players[0]);
  Vec3 spot[2];
  uint8_t cursorAfter[2];
  int k = 0;
  for (uint8_t surface : {kSurfFairway, kSurfRough}) {
    OneSurfaceHole hole(surface);
    // The same cursors for both surfaces, so both searches try the same spots in the same order.
    gRandomIndex = 40;
    gRandomIndexB = 9;
    game->FindChipOffSpot(&spot[k]);
    // Kept to show how far the search drew; k has moved on after this line, hence the k - 1 below.
    cursorAfter[k++] = gRandomIndex;
    Vec3 pin;
    game->GetPinPosition(&pin);
    const float d = std::hypot(spot[k - 1].x - pin.x, spot[k - 1].y - pin.y);
    EXPECT_GE(d, 39.9f);
    EXPECT_LT(d, 59.1f);
  }
  // The rough spot is the first one tried, taken once 35 more were tried.
  EXPECT_FLOAT_EQ(spot[0].x, spot[1].x);
  EXPECT_FLOAT_EQ(spot[0].y, spot[1].y);
  // The spot is the same but more draws were used, which shows that the rough was taken only after
  // further tries.
  EXPECT_NE(cursorAfter[0], cursorAfter[1]);
  {
    // Off every surface that is ever taken early: the hundred-and-first try, 5 yards out.
    OneSurfaceHole hole(kSurfCartpath);
    game->FindChipOffSpot(&spot[0]);
    Vec3 pin;
    game->GetPinPosition(&pin);
    EXPECT_NEAR(std::hypot(spot[0].x - pin.x, spot[0].y - pin.y), 5.0f, 0.01f);
  }
}

TEST_F(Shootout, OnlyTheLeadingMachinesFiniteSpotOnTheHolePlacesTheBalls) {
  OneSurfaceHole hole(kSurfFairway);
  game->networkGame = 1;
  game->gameActive = 1;
  for (int i = 0; i < 4; ++i) game->playerGroup->players[i]->netPlayerId = static_cast<uint32_t>(i + 1);
  // This machine is player 3 and player 1 leads, so the spot has to come from elsewhere.
  gGameComm.localNetId = [] { return 3u; };
  gGameComm.sessionHostId = [] { return 1u; };
  GolfHarness harness;  // the queue the handler posts to
  Vec3 pin;
  game->GetPinPosition(&pin);
  const Vec3 good{pin.x, pin.y + 10.0f, pin.z};
  const auto send = [&](uint32_t sender, Vec3 at) {
    // The sender's id is at byte 0 and the point at byte 12; three floats bring it to 24 bytes.
    // The block goes with the message and is not freed here.
    auto *block = static_cast<uint8_t *>(JW_MemAllocPtr(24, 16));
    std::memcpy(block, &sender, 4);
    std::memcpy(block + 12, &at, sizeof at);
    game->HandleGolfMessage(kGolfShootoutSpot, reinterpret_cast<intptr_t>(block));
    // The number of messages posted tells the outcome: 1 if the spot was taken, 0 if it was
    // ignored.
    return DrainQueue();
  };
  const float nan = std::nanf("");
  EXPECT_EQ(send(2, good), 0);                           // not the leading machine
  EXPECT_EQ(send(1, Vec3{nan, pin.y, pin.z}), 0);        // not a number
  EXPECT_EQ(send(1, Vec3{pin.x + 1000.0f, pin.y, 0}), 0);  // off the hole
  // None of the three refused spots has moved a ball.
  EXPECT_NE(Rec(game, 0).ballAnim.ball.position.y, good.y);
  EXPECT_EQ(send(1, good), 1);
  EXPECT_FLOAT_EQ(Rec(game, 0).ballAnim.ball.position.y, good.y);
  game->hostPlayerId = 2;  // the lead has moved on
  // The session host is still 1, so it is hostPlayerId that decides who may send the spot.
  EXPECT_EQ(send(1, good), 0);
  EXPECT_EQ(send(2, good), 1);
}

TEST_F(Shootout, APlayerWhoLeavesIsOutAndTheLeadPassesOn) {
  game->networkGame = 1;
  game->gameActive = 1;
  for (int i = 0; i < 4; ++i) game->playerGroup->players[i]->netPlayerId = static_cast<uint32_t>(i + 1);
  gGameComm.localNetId = [] { return 3u; };
  game->courseSelection.SetCurrentPlayerIndex(2);  // this machine's turn
  game->localPlayer = 2;
  // Static, because the lambda captures nothing; it is cleared since it would outlast the test.
  static std::vector<std::pair<uint32_t, uint32_t>> sent;
  sent.clear();
  gGameComm.sendToAll = [](uint32_t message, uint32_t value) { sent.emplace_back(message, value); };
  // The value is the network id, so 1 means seat 0.
  game->HandleGolfMessage(kGolfPlayerDropped, 1);  // the leading machine goes
  EXPECT_EQ(Rec(game, 0).flags & (kGolferInUse | kGolferLeftGame | kGolferOutOfPlay), kGolferLeftGame | kGolferOutOfPlay);
  EXPECT_EQ(game->hostPlayerId, 2);
  EXPECT_EQ(sent, (std::vector<std::pair<uint32_t, uint32_t>>{{kGolfPlayerLeft, 1}}));
  // Seat 0 is no longer in use, so the second notice sends nothing.
  game->HandleGolfMessage(kGolfPlayerDropped, 1);  // told twice: once is enough
  EXPECT_EQ(sent.size(), 1u);
  DrainQueue();

  // During a chip-off a safe golfer's leaving waits until it is over.
  Holed({0, 4, 6, 6}, 0x4);
  uint16_t leader = 0;
  uint32_t flag = 0;
  // Seats 2 and 3 tie at 6, which makes seat 1, network id 2, the safe one.
  game->IsHoleComplete(&leader, &flag, 1);
  ASSERT_EQ(game->GetModeStatus(), 1u);
  game->HandleGolfMessage(kGolfPlayerDropped, 2);
  // Holds the network id of the golfer who left until the chip-off is over; -1 means that nobody
  // is waiting.
  EXPECT_EQ(ShootoutGame::pendingLeaver, 2);
  EXPECT_FALSE(Rec(game, 1).flags & kGolferInUse);
  // He is struck from the kept group too, or he would be back in the game when that group returns.
  EXPECT_FALSE(game->chipOffGroup->players[1]->record.flags & kGolferInUse);
  EXPECT_EQ(game->GetModeStatus(), 1u);
  // Once it is over, his leaving is handled.
  game->chipOffState = 0;
  game->HandleGolfMessage(kGolfPlayerDropped, 2);
  EXPECT_EQ(ShootoutGame::pendingLeaver, -1);
  EXPECT_TRUE(Rec(game, 1).flags & kGolferOutOfPlay);
}

TEST_F(Shootout, TheChipOffBarrierAsksEveryGolferStillInTheGameUntilAllAreThere) {
  // Four machines, this one (1) leading; A and B are safe while C and D
  // chip, and their machines run the chip-off too.
  GolfHarness harness;  // the queue and the window timers
  game->networkGame = 1;
  game->gameActive = 1;
  for (int i = 0; i < 4; ++i) game->playerGroup->players[i]->netPlayerId = static_cast<uint32_t>(i + 1);
  gLocalNetId = 1;
  gGameComm.localNetId = [] { return 1u; };
  gGameModeServices.isHost = [] { return true; };
  static std::vector<std::array<uint32_t, 3>> sent;  // to (0: all), message, value
  sent.clear();
  gGameComm.sendTo = [](uint32_t to, uint32_t m, uint32_t v) { sent.push_back({to, m, v}); };
  gGameComm.sendToAll = [](uint32_t m, uint32_t v) { sent.push_back({0, m, v}); };
  gGameComm.barrierTimer = SyncBarrierTimer;
  gSyncState = kGolfAfterShotDone;  // the hole's last barrier
  // Plays another machine's answer to the barrier: its id in word 0 and the state it has reached
  // in word 3.
  const auto answer = [&](uint32_t from, uint32_t state) {
    auto *block = static_cast<uint32_t *>(JW_MemAllocPtr(16, 16));
    block[0] = from;
    block[3] = state;
    game->HandleGolfMessage(kGolfSyncAck, reinterpret_cast<intptr_t>(block));
  };
  // Empties the queue and returns the ids of the game's own messages; any others are dropped.
  const auto queued = [] {
    std::vector<uint32_t> ids;
    PlatMsg m{};
    while (PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE))
      if (m.message == kGolfMessage) ids.push_back(static_cast<uint32_t>(m.wParam));
    return ids;
  };

  Holed({4, 5, 6, 6}, 0xF);
  uint16_t leader = 0;
  uint32_t flag = 0;
  game->IsHoleComplete(&leader, &flag, 1);
  ASSERT_EQ(Safe(), 0x3u);
  // Clears what the hole's decision posted, so that the later checks see the barrier's messages
  // alone.
  DrainQueue();
  game->HandleGolfMessage(kGolfShootoutChipOff, 0);
  // The first request goes out once, to everybody.
  EXPECT_EQ(sent, (std::vector<std::array<uint32_t, 3>>{{0, kGolfSyncRequest, kGolfShootoutChipOff}}));
  // Machine 3 answered with the state it had before it got here: the
  // resend asks it, and every other machine not yet there, for the
  // chip-off.
  sent.clear();
  answer(3, kGolfShotDone);
  game->HandleGolfMessage(kGolfTimerId, static_cast<intptr_t>(kSyncTimerId));
  // Each absent machine is asked by itself. Player 2 is among them though his golfer is safe, and
  // this machine does not ask itself.
  EXPECT_EQ(sent, (std::vector<std::array<uint32_t, 3>>{{2, kGolfSyncRequest, kGolfShootoutChipOff},
                                                        {3, kGolfSyncRequest, kGolfShootoutChipOff},
                                                        {4, kGolfSyncRequest, kGolfShootoutChipOff}}));
  answer(2, kGolfShootoutChipOff);
  answer(3, kGolfShootoutChipOff);
  EXPECT_TRUE(queued().empty());
  // With machine 4 still to come, the resend timer keeps running and nothing is posted.
  EXPECT_NE(gSyncTimer, 0u);
  answer(4, kGolfShootoutChipOff);
  // The last answer opens the barrier: the spot is asked for once and the timer stops.
  EXPECT_EQ(queued(), std::vector<uint32_t>{kGolfShootoutSendSpot});
  EXPECT_EQ(gSyncTimer, 0u);
  gLocalNetId = 0;
  gGameModeServices = GameModeServices{};
}

TEST_F(Shootout, AChipOffIsSavedWithItsGroupAndDamagedDataIsRefused) {
  OneSurfaceHole hole(kSurfFairway);
  Holed({4, 5, 6, 6}, 0x4);
  uint16_t leader = 0;
  uint32_t flag = 0;
  game->IsHoleComplete(&leader, &flag, 1);
  game->PlaceChipOffBalls(Vec3{});
  SetSeat(game, 2, 1, false);
  // The chip is on the card but IsHoleComplete has not seen it, so the count is still 2.
  ASSERT_EQ(game->chipOffShotsLeft, 2);
  SavedGamesFolder folder;
  ASSERT_EQ(folder.Save("shoot.dat"), 0);
  ASSERT_EQ(folder.Load("shoot.dat"), 0);
  auto *loaded = static_cast<ShootoutGame *>(gCurrentGame);
  // Out and Safe read this member, so it has to point at the loaded game before they are used.
  game = loaded;
  EXPECT_EQ(loaded->chipOffState, 1u);
  EXPECT_EQ(loaded->chipOffShotsLeft, 2);
  EXPECT_EQ(Out(), 0x3u);
  EXPECT_EQ(Safe(), 0x3u);
  EXPECT_EQ(Strokes(loaded, 2), 1u);
  uint32_t kept = 0;
  loaded->chipOffGroup->players[3]->record.GetHoleStrokes(0, 0, &kept, nullptr);
  // The live card shows the 1 stroke of the chip while the kept group still has the hole's 6. Both
  // must be in the save, or the hole could not be restored after the chip-off.
  EXPECT_EQ(kept, 6u);
  EXPECT_FALSE(loaded->chipOffGroup->players[0]->record.flags & kGolferOutOfPlay);

  const std::vector<uint8_t> good = folder.Bytes("shoot.dat");
  const size_t shots = SavedGamesFolder::ModeDataAt(good, 2);
  // Five shots left is more than four golfers could have.
  for (const auto &[at, value] : std::vector<std::pair<size_t, uint8_t>>{{shots, 5}}) {
    std::vector<uint8_t> bad = good;
    bad[at] = value;
    folder.Write("bad.dat", bad);
    EXPECT_EQ(folder.Load("bad.dat"), 1);
    EXPECT_EQ(gCurrentGame, loaded);
  }
}

// ---- a whole game ---------------------------------------------------------------------------------------

TEST(ShootoutRound, FourGolfersDownToOneWithAChipOff) {
  GolfHarness harness;
  ParFourScorecard card;
  StrokeScript script;
  script.holes[0] = {4, 5, 5, 6};  // D out
  script.holes[1] = {4, 5, 5, 0};  // B and C tie: a chip-off, C's chip the longer
  script.holes[2] = {5, 4, 0, 0};  // A out
  // Distances left after the chips by seat: B ends 2 from the pin and C 6, so C goes out.
  script.chip = {0, 2.0f, 6.0f, 0};
  script.Install(harness);
  std::vector<int32_t> standings;
  // A static pointer lets the lambda, which captures nothing, write to the local vector.
  static std::vector<int32_t> *seen = nullptr;
  seen = &standings;
  gModeServices.showShootoutStandings = [](int32_t seat) {
    seen->push_back(seat);
    // Closes the standings at once, since nobody is there to do it and the game waits for that.
    CloseGameDialog();
  };
  OneSurfaceHole hole(kSurfFairway);
  // With one golfer out on each hole, four are down to one after three holes.
  auto *game = static_cast<ShootoutGame *>(NewGame(4, 4, 3));
  game->StartGame();
  harness.Pump(100000);
  ASSERT_FALSE(harness.trace.empty());
  EXPECT_EQ(harness.trace.back(), kGolfEndGame);
  EXPECT_EQ(CountOf(harness.trace, kGolfShootoutChipOff), 1);
  EXPECT_EQ(CountOf(harness.trace, kGolfHoleStart), 3);
  const auto out = [&](int seat) { return (Rec(game, seat).flags & kGolferOutOfPlay) != 0; };
  EXPECT_TRUE(out(0));
  EXPECT_FALSE(out(1));
  EXPECT_TRUE(out(2));
  EXPECT_TRUE(out(3));
  EXPECT_EQ(game->chipOffState, 0u);
  EXPECT_EQ(Strokes(game, 1, 1), 5u);  // the chip-off left the hole's card as it was
  ASSERT_FALSE(standings.empty());
  EXPECT_EQ(standings.back(), 1);  // the winner
  // The hook writes to a vector that ends with this test, so it must not stay installed.
  gModeServices = ModeServices{};
}

}  // namespace
