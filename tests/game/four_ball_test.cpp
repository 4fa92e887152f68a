// Four-ball and foursomes: the pair hole decision, the pair status, the
// pair order of play, the alternate-shot shooter and hand-over, the saved
// shooters, a leaving player's holes, and whole matches played headless.
#include "game/modes/four_ball.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "hole_game_fixture.h"
#include "scorecard_fixture.h"
#include "sys/pending.h"

using namespace hole_games;

namespace {

// Base fixture for both pair modes. NewGame also puts the object it makes in gCurrentGame, so a
// test that makes or loads another game must point game at the new one before using it again.
class Pairs : public HoleGameTest {
 protected:
  void Make(uint32_t mode) {
    // The downcast is unchecked and holds just for modes 9 and 10, whose games are FourBallGame
    // objects.
    game = static_cast<FourBallGame *>(NewGame(mode, 4));
    ASSERT_NE(game, nullptr);
  }
  FourBallGame *game = nullptr;
};

class FourBall : public Pairs {
 protected:
  void SetUp() override { Make(10); }
};

class Foursomes : public Pairs {
 protected:
  void SetUp() override { Make(9); }
  // Valid in mode 9 alone; a plain four-ball game is no FoursomesGame and has no shooter records.
  FoursomesGame *four() { return static_cast<FoursomesGame *>(game); }
};

TEST_F(FourBall, TheFactoryMakesBothPairModes) {
  EXPECT_EQ(game->GetGameMode(0), 10);
  EXPECT_EQ(game->minPlayers, 3u);
  ASSERT_NE(NewGame(9, 4), nullptr);
  EXPECT_EQ(gCurrentGame->GetGameMode(0), 9);
  EXPECT_NE(dynamic_cast<FoursomesGame *>(gCurrentGame), nullptr);
  game = static_cast<FourBallGame *>(gCurrentGame);
  // Partners are seats 0/1 and 2/3, so seat 2 gives 3. Seat 4 does not exist and gives -1.
  EXPECT_EQ(game->GetPartner(2), 3);
  EXPECT_EQ(game->GetPartner(4), -1);
  EXPECT_EQ(game->IsPartnerOf(1, 0), 1u);
  EXPECT_EQ(game->IsPartnerOf(1, 2), 0u);
}

TEST_F(FourBall, PairHoleDecisions) {
  constexpr uint32_t P = kPickedUp;
  // A decided hole rewrites the words of seats that neither holed at the best score nor picked up,
  // as best + 2 + 2 * seat. With a best of 4, seat 1 becomes 8, seat 2 becomes 10 and seat 3
  // becomes 12. When nobody can hole out against a pair that picked up, kMatchNoBest stands in for
  // the best score. An undecided hole leaves the words as they were.
  const struct {
    const char *what;
    uint32_t strokes[4];
    bool holed[4];
    bool decided;
    uint16_t winner;
    uint32_t halved;
    uint32_t marked[4];  // the stroke words after the decision
  } cases[] = {
      {"seat 0 in with 4 wins for the pair; his partner out and the 5s are marked",
       {4, 3, 5, 5}, {true, false, true, true}, true, 0, 0, {4, 4 + 2 + 2, 4 + 2 + 4, 4 + 2 + 6}},
      {"an opponent level in the hole, the other on 2 strokes can still win",
       {4, 3, 4, 2}, {true, false, true, false}, false, kNoPlayer, 0, {4, 3, 4, 2}},
      {"level in the hole with nobody able to better it: halved",
       {4, 4, 4, 4}, {true, false, true, false}, true, kNoPlayer, 1, {4, 4 + 2 + 2, 4, 4 + 2 + 6}},
      {"both opponents picked up: the first open seat of the other pair wins at once",
       {2, 3, 3 | P, 4 | P}, {false, false, true, true}, true, 0, 0, {kMatchNoBest + 2, kMatchNoBest + 4, 3 | P, 4 | P}},
      {"nobody in the hole yet", {2, 3, 2, 3}, {false, false, false, false}, false, kNoPlayer, 0, {2, 3, 2, 3}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // The row before may have stored a win; without the reset it would still be in holeResult[0]
    // and holesWon[0] when this row is checked.
    game->ResetRound();
    for (int s = 0; s < 4; ++s) SetSeat(game, s, c.strokes[s], c.holed[s]);
    // Both start at 99, a value no decision gives, so the checks also show that an undecided hole
    // writes kNoPlayer and 0.
    uint16_t winner = 99;
    uint32_t halved = 99;
    EXPECT_EQ(game->IsHoleComplete(&winner, &halved, 1), c.decided);
    EXPECT_EQ(winner, c.winner);
    EXPECT_EQ(halved, c.halved);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(Strokes(game, s), c.marked[s]) << "seat " << s;
    // A halved hole stores no seat and leaves -1, the same value as a hole still open. Seat 0 is
    // the one winner in the table, so holesWon[0] is enough to check.
    EXPECT_EQ(game->holeResult[0], c.decided && c.winner < 4 ? c.winner : -1);
    EXPECT_EQ(game->holesWon[0], c.decided && c.winner == 0 ? 1 : 0);
  }
}

// Four level scores would end an ordinary hole as halved. In a play-off the halved flag is still
// set, but the result is false, because another hole has to be played.
TEST_F(FourBall, AHalvedPlayoffHoleIsNotTheEnd) {
  game->playoff = 1;
  for (int s = 0; s < 4; ++s) SetSeat(game, s, 4, true);
  uint16_t winner = 0;
  uint32_t halved = 0;
  EXPECT_FALSE(game->IsHoleComplete(&winner, &halved, 1));
  EXPECT_EQ(halved, 1u);
}

// A pair's standing is the sum of its two seats' wins less the other pair's: {2, 1, 0, 1} is 3
// against 1, so 2 up and 2 down. In the second row seat 1 is gone: his win still counts for seat
// 0, while his own standing is 0. The leader is given as a seat, 2 for the second pair, or -1 when
// the pairs are level.
TEST_F(FourBall, PairStatusFromTheSeatsWins) {
  const struct {
    uint16_t won[4];
    bool partnerOfTopIn;
    int16_t up[4];
    int32_t leader;
  } cases[] = {
      {{2, 1, 0, 1}, true, {2, 2, -2, -2}, 0},
      {{2, 1, 0, 1}, false, {2, 0, -2, -2}, 0},  // a partner gone keeps no lead
      {{1, 1, 2, 0}, true, {0, 0, 0, 0}, -1},
      {{0, 1, 3, 1}, true, {-3, -3, 3, 3}, 2},
  };
  for (const auto &c : cases) {
    // The flag sets or clears seat 1 alone. In the last row the top seat is 2, whose partner, seat
    // 3, is put in use below.
    Rec(game, 1).flags = c.partnerOfTopIn ? Rec(game, 1).flags | kGolferInUse : Rec(game, 1).flags & ~kGolferInUse;
    Rec(game, 3).flags |= kGolferInUse;
    // holesUp is worked out from holesWon, so the wins can be written directly without playing or
    // storing any hole.
    std::copy(std::begin(c.won), std::end(c.won), game->holesWon);
    game->UpdateMatchStatus();
    for (int s = 0; s < 4; ++s) EXPECT_EQ(game->holesUp[s], c.up[s]) << c.won[0] << c.won[1] << c.won[2] << c.won[3] << " seat " << s;
    EXPECT_EQ(game->GetLeadingSide(), c.leader);
  }
  // Every seat's score text shows its pair's standing.
  std::copy(std::begin(cases[0].won), std::end(cases[0].won), game->holesWon);
  Rec(game, 1).flags |= kGolferInUse;
  game->UpdateMatchStatus();
  char text[32];
  // Seat 1 has won one hole himself, so a text of 2 shows that the pair's standing is used and not
  // his own wins.
  uint16_t seat = 1;
  game->FormatScore(&seat, text, sizeof text);
  EXPECT_EQ(std::string(text), std::string("2") + GameText("gScoringLabel", 22, " UP"));
}

TEST_F(FourBall, OrderOfPlayCountsAPairsScoreOnce) {
  // The ball is moved from the pin along x alone, which makes yards its exact distance. The same
  // surface type for every ball leaves distance and score to decide the turn.
  const auto place = [&](int seat, uint32_t strokes, bool holed, float yards) {
    Vec3 pin;
    game->GetPinPosition(&pin);
    SetSeat(game, seat, strokes, holed);
    Rec(game, seat).ballAnim.ball.position = Vec3{pin.x + yards, pin.y, pin.z};
    Rec(game, seat).ballAnim.ball.surfaceType = 1;
  };
  // In the first row seat 1 is farthest at 60 but his side already has a 4, so seat 3 at 20 plays
  // before seat 2 at 10. In the second, seat 3 is farther, yet his partner has 2 strokes against 3
  // and goes first. In the last, seat 1 on 2 strokes can still beat three 4s.
  const struct {
    const char *what;
    uint32_t strokes[4];
    bool holed[4];
    float yards[4];
    bool chosen;
    uint16_t next;
  } cases[] = {
      {"the low player's partner waits while the opponents can still match him",
       {4, 3, 3, 3}, {true, false, false, false}, {0, 60, 10, 20}, true, 3},
      {"a farther ball whose partner has fewer strokes gives him the turn",
       {4, 3, 2, 3}, {true, false, false, false}, {0, 60, 10, 20}, true, 2},
      {"partners level in the hole do not halve it",
       {4, 4, 3, 3}, {true, true, false, false}, {0, 0, 10, 20}, true, 3},
      {"both opponents level with the pair: the partner plays on to win it",
       {4, 2, 4, 4}, {true, false, true, true}, {0, 60, 0, 0}, true, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    game->ResetRound();
    for (int s = 0; s < 4; ++s) place(s, c.strokes[s], c.holed[s], c.yards[s]);
    uint16_t next = 99;
    EXPECT_EQ(game->ChooseNextPlayer(&next), c.chosen);
    if (c.chosen) {
      EXPECT_EQ(next, c.next);
    }
  }
}

// ---- foursomes ----------------------------------------------------------------------------------

TEST_F(Foursomes, AShotFromALiePassesTheBallAndScoreAndTakesThePartnerOutOfTheQueue) {
  Rec(game, 0).ballAnim.ball.position = Vec3{12.0f, 3.0f, -40.0f};
  Rec(game, 0).ballAnim.ball.surfaceType = 2;
  SetSeat(game, 0, 3, false);
  // This mark makes the shot count as played from a lie; with 0, as for seat 2 further down, it
  // counts as a tee shot.
  game->playerGroup->players[0]->aimAtHoleTarget = 1;
  // The partner's entry is put in the queue explicitly, so that its absence after the hand-over
  // proves the removal.
  game->playerGroup->turnQueue[1] = 1;
  four()->HandOverBall(0);
  EXPECT_EQ(Strokes(game, 1), 3u);
  EXPECT_EQ(Rec(game, 1).ballAnim.ball.position.x, 12.0f);
  EXPECT_EQ(Rec(game, 1).ballAnim.ball.position.z, -40.0f);
  EXPECT_EQ(Rec(game, 1).ballAnim.ball.surfaceType, 2);
  EXPECT_EQ(Rec(game, 1).position.x, 12.0f);  // the stored position follows the ball
  for (uint16_t entry : game->playerGroup->turnQueue) EXPECT_NE(entry, 1);
  // Both seats of the pair keep the same shooter, so either one can be asked who played last.
  for (int s : {0, 1}) {
    EXPECT_EQ(four()->lastShooter[s], 0);
    EXPECT_EQ(four()->lastShooterFromLie[s], 0);
  }
  EXPECT_EQ(four()->lastShooter[2], -1);
  // From the tee nothing leaves the queue and only the last shooter moves.
  game->playerGroup->ResetOrder();
  game->playerGroup->players[2]->aimAtHoleTarget = 0;
  four()->HandOverBall(2);
  EXPECT_EQ(four()->lastShooter[3], 2);
  // The lie record keeps its -1: a tee shot does not count in the alternation of shots from a lie.
  EXPECT_EQ(four()->lastShooterFromLie[3], -1);
  EXPECT_EQ(game->playerGroup->turnQueue[3], 3);
}

TEST_F(Foursomes, TheShooterAlternatesWithinThePair) {
  // fromLie chooses the record that is read. In the fourth row lastShooter is 0, which alone would
  // pass the shot to seat 1, but the lie record says 1 played last, so seat 0 is up.
  const struct {
    int32_t last, lastFromLie;
    uint16_t seat;
    uint32_t fromLie;
    bool partnerIn;
    uint16_t shooter;
  } cases[] = {
      {-1, -1, 0, 0, true, 0},  // nobody has played: the seat
      {0, -1, 0, 0, true, 1},   // he played last: his partner
      {1, -1, 0, 0, true, 0},
      {0, 1, 0, 1, true, 0},    // from a lie the lie shots alternate
      {1, 0, 0, 1, true, 1},
      {0, 0, 0, 1, false, 0},   // no partner left: always the seat
      {2, 2, 2, 0, true, 3},
      {-1, -1, 4, 1, true, 4},  // no seat
  };
  for (const auto &c : cases) {
    // Seat 4 has no partner; 0 merely keeps the record index below in range for that row.
    const int partner = c.seat < 4 ? c.seat ^ 1 : 0;
    // Every seat gets the same value, so the result does not depend on which partner's entry is
    // read.
    std::fill(std::begin(four()->lastShooter), std::end(four()->lastShooter), c.last);
    std::fill(std::begin(four()->lastShooterFromLie), std::end(four()->lastShooterFromLie), c.lastFromLie);
    Rec(game, partner).flags = c.partnerIn ? Rec(game, partner).flags | kGolferInUse : Rec(game, partner).flags & ~kGolferInUse;
    // The queue is put back in seat order for each row, since a row that drops the partner would
    // otherwise affect the next.
    game->playerGroup->ResetOrder();
    EXPECT_EQ(four()->ResolveShooter(c.seat, c.fromLie), c.shooter) << c.last << "/" << c.lastFromLie << " seat " << c.seat;
    // The partner leaves the queue only when he takes a shot from a lie, as in the fifth row. From
    // the tee he can be the shooter and keep his entry.
    const bool dropped = c.fromLie && c.shooter != c.seat;
    if (c.seat < 4) {
      EXPECT_EQ(game->playerGroup->turnQueue[partner] == partner, !dropped);
    }
  }
}

TEST_F(Foursomes, TheLookAheadLendsTheBallAndGivesItBack) {
  // Seat 0 has just holed the pair's ball in 4; his partner still shows
  // the pair's score of two shots ago.
  SetSeat(game, 0, 4, true);
  SetSeat(game, 1, 2, false);
  SetSeat(game, 2, 4, true);
  SetSeat(game, 3, 4, false);
  Rec(game, 0).ballAnim.ball.position = Vec3{1.0f, 2.0f, 3.0f};
  Rec(game, 1).ballAnim.ball.position = Vec3{50.0f, 0.0f, 0.0f};
  uint16_t winner = 99;
  uint32_t halved = 0;
  // Seat 1 shows 2 strokes and no holed ball, so he seems able to beat the 4s and the hole stays
  // open.
  EXPECT_FALSE(game->IsHoleComplete(&winner, &halved, 0));  // the stale partner looks able to win
  // The loan overwrites the partner's strokes and ball, so RestorePartnerBall must follow once the
  // question is answered; until then he counts as holed in 4.
  four()->LendBallToPartner(0);
  EXPECT_EQ(Strokes(game, 1), 4u);
  EXPECT_EQ(Rec(game, 1).ballAnim.ball.inCup, 1);
  EXPECT_TRUE(game->IsHoleComplete(&winner, &halved, 0));  // one ball: halved
  EXPECT_EQ(halved, 1u);
  four()->RestorePartnerBall(0);
  EXPECT_EQ(Strokes(game, 1), 2u);
  EXPECT_EQ(Rec(game, 1).ballAnim.ball.inCup, 0);
  EXPECT_EQ(Rec(game, 1).ballAnim.ball.position.x, 50.0f);
}

TEST_F(Foursomes, TheShootersAreKeptInFilesButNotInCheckpoints) {
  four()->lastShooter[0] = four()->lastShooter[1] = 1;
  four()->lastShooterFromLie[2] = four()->lastShooterFromLie[3] = 3;
  game->holeResult[2] = 2;
  game->holesWon[2] = 1;
  game->UpdateMatchStatus();
  EXPECT_EQ(game->GetSaveDataSize(), kBaseSaveDataSize + 130);
  SavedGamesFolder folder;
  ASSERT_EQ(folder.Save("four.dat"), 0);
  ASSERT_EQ(folder.Load("four.dat"), 0);
  auto *loaded = static_cast<FoursomesGame *>(gCurrentGame);
  // The load replaced gCurrentGame, so the fixture's pointer has to follow it.
  game = loaded;
  EXPECT_EQ(loaded->GetGameMode(0), 9);
  EXPECT_EQ(loaded->lastShooter[1], 1);
  EXPECT_EQ(loaded->lastShooterFromLie[3], 3);
  EXPECT_EQ(loaded->lastShooter[2], -1);
  EXPECT_EQ(loaded->holeResult[2], 2);
  EXPECT_EQ(loaded->holesUp[3], 1);
  // A shooter that is no seat is refused.
  std::vector<uint8_t> bad = folder.Bytes("four.dat");
  // The shooters come after the match's own bytes in the mode data. A 7 is beyond seat 3, while -1
  // for nobody is accepted, as the load above shows.
  bad[SavedGamesFolder::ModeDataAt(bad, kMatchSaveBytes + kShooterSaveBytes) + kMatchSaveBytes + 4] = 7;
  folder.Write("bad.dat", bad);
  EXPECT_EQ(folder.Load("bad.dat"), 1);
  // A refused file leaves the game in play where it was.
  EXPECT_EQ(gCurrentGame, loaded);

  // The checkpoint form is the match's: the copy keeps its own shooters.
  std::vector<uint8_t> block(kBaseSaveDataSize + kMatchSaveBytes + 8 * 1024);
  JW_MemCursor out{block.data(), block.data() + block.size()};
  ASSERT_EQ(loaded->SaveGameToMemory(&out), 0);
  FoursomesGame copy;
  // The reading cursor ends where the writing one stopped, so the load has to use exactly the
  // bytes that were saved.
  JW_MemCursor in{block.data(), out.pos};
  ASSERT_EQ(copy.LoadGameFromMemory(&in), 0);
  EXPECT_EQ(in.pos, out.pos);
  EXPECT_EQ(copy.lastShooter[1], -1);
  EXPECT_EQ(copy.holeResult[2], 2);
}

TEST_F(Foursomes, ALeavingPlayersHolesGoToHisPartner) {
  GolfHarness harness;
  // The drop message names a golfer by network id, here seat + 1: id 1 is seat 0 and id 4 is seat
  // 3.
  for (int i = 0; i < 4; ++i) game->playerGroup->players[i]->netPlayerId = static_cast<uint32_t>(i + 1);
  // The state is set anew for each drop, so both messages meet a running network game. Local id 3
  // is seat 2, so the golfer who leaves is never the local one.
  const auto leave = [&](uint32_t id) {
    game->networkGame = 1;
    game->gameActive = 1;
    game->gameAborted = 0;
    game->localPlayer = 2;
    game->courseSelection.SetCurrentPlayerIndex(2);
    gGameComm.localNetId = [] { return 3u; };
    game->HandleGolfMessage(kGolfPlayerDropped, id);
  };
  game->SetHoleResult(2, 0);
  game->SetHoleResult(5, 0);
  game->SetHoleResult(6, 3);
  game->UpdateMatchStatus();
  leave(1);  // seat 0 goes; seat 1 plays on
  EXPECT_EQ(game->holeResult[2], 1);
  EXPECT_EQ(game->holeResult[5], 1);
  EXPECT_EQ(game->holesWon[0], 0);
  EXPECT_EQ(game->holesWon[1], 2);
  EXPECT_EQ(game->holeResult[6], 3);
  // With the partner gone too, his holes stay his.
  Rec(game, 2).flags |= kGolferLeftGame;
  leave(4);
  EXPECT_EQ(game->holeResult[6], 3);
  // The lambda made seat 2 the current player; the global is cleared so that it does not outlast
  // this game.
  SetCurrentPlayer(nullptr);
}

// ---- whole matches --------------------------------------------------------------------------------

struct PairRun {
  // The seat that played each turn; holes runs parallel to it, index by index.
  std::vector<int> turns;
  std::vector<int> holes;  // the hole of each turn
  int holeStarts = 0;
  int16_t up[4] = {};
  // The last message seen, which tells a match that ended from one where the pump merely stopped.
  uint32_t lastTrace = 0;
};

// A match where the pair 0/1 holes in 3 and the other in 4 on every hole.
PairRun PlayPairs(uint32_t mode) {
  PairRun run;
  GolfHarness harness;
  ParFourScorecard card;
  StrokeScript script;
  for (int h = 0; h < 18; ++h) script.holes[h] = {3, 3, 4, 4};
  script.Install(harness);
  // Install has set the script's own callback. It is kept and called after the hole is noted, so
  // the script still plays the turns and each hole is recorded before the turn is played.
  const auto scripted = harness.onCall;
  harness.onCall = [&](FlowCall call) {
    if (call == FlowCall::kBeginTurn && gCurrentPlayer && gCurrentGame)
      run.holes.push_back(gCurrentGame->GetCurrentHole());
    scripted(call);
  };
  RecordMessageBoxes();
  auto *game = static_cast<FourBallGame *>(NewGame(mode, 4));
  game->StartGame();
  harness.Pump(200000);
  run.turns = script.turns;
  run.holeStarts = CountOf(harness.trace, kGolfHoleStart);
  std::copy(std::begin(game->holesUp), std::end(game->holesUp), run.up);
  run.lastTrace = harness.trace.empty() ? 0 : harness.trace.back();
  return run;
}

// One hole is gained each time: after nine holes 9 up with 9 to play can still be caught, after
// ten 10 up with 8 left cannot.
TEST(PairRound, FourBallTheBetterPairWinsTenUpWithEightToPlay) {
  const PairRun run = PlayPairs(10);
  EXPECT_EQ(run.lastTrace, kGolfEndGame);
  EXPECT_EQ(run.holeStarts, 10);
  EXPECT_EQ(run.up[0], 10);
  EXPECT_EQ(run.up[1], 10);
  EXPECT_EQ(run.up[2], -10);
  // Every golfer plays his own ball: all four play on every hole.
  for (int s = 0; s < 4; ++s) EXPECT_GE(std::count(run.turns.begin(), run.turns.end(), s), 10) << s;
  ClearNotBuiltLog();
}

TEST(PairRound, FoursomesPartnersTakeAlternateShotsAtOneBall) {
  const PairRun run = PlayPairs(9);
  EXPECT_EQ(run.lastTrace, kGolfEndGame);
  EXPECT_EQ(run.holeStarts, 10);
  EXPECT_EQ(run.up[0], 10);
  EXPECT_EQ(run.up[3], -10);
  // On every hole a pair's shots alternate between its two golfers; the
  // winners' one ball takes three shots a hole.
  ASSERT_EQ(run.holes.size(), run.turns.size());
  int winnersShots = 0;
  for (int pair : {0, 1}) {
    int last = -1, lastHole = -1;
    for (size_t i = 0; i < run.turns.size(); ++i) {
      // Integer division gives the pair: seats 0 and 1 give 0, seats 2 and 3 give 1.
      if (run.turns[i] / 2 != pair) continue;
      winnersShots += pair == 0 ? 1 : 0;
      // Alternation is checked inside one hole; the first shot of a new hole is not compared with
      // the last shot of the hole before.
      if (run.holes[i] == lastHole) {
        EXPECT_NE(run.turns[i], last) << "hole " << lastHole << " turn " << i;
      }
      last = run.turns[i];
      lastHole = run.holes[i];
    }
  }
  // Ten holes of three shots at one ball; two balls a pair would take 60.
  EXPECT_EQ(winnersShots, 30);
  ClearNotBuiltLog();
}

}  // namespace
