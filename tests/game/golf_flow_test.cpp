// Golf messages and the turn, hole and round flow, played through the
// headless harness: the messages of whole games, the entry rules, blocks
// and their release, the end of the game, hole skips, the order of turns,
// the wind, and restored games picked up where they stood.
#include "game/flow/golf_flow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "course/course_graphics.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "hud/game_view.h"
#include "platform/winmsg.h"
#include "support/golf_harness.h"
#include "sys/jw/jw_mem.h"

namespace {

using Ids = std::vector<uint32_t>;

// One turn in which the player makes a single stroke, in the order the queue delivers it. Expected
// traces repeat it once per stroke, so two players holing out at the first stroke give two copies
// per hole.
const Ids kTurn = {kGolfShowTurn, kGolfTurnSync, kGolfTurnReady, kGolfTurnBegin, kGolfAfterShotDone, kGolfShotDone};

// Joins the parts in order. Taking a list of Ids lets a test mix braced single messages with kTurn
// in one expression.
Ids Concat(std::initializer_list<Ids> parts) {
  Ids all;
  for (const Ids &p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A block as the network layer makes them: `size` bytes of the memory
// manager, `text` from byte 8 (not terminated when it fills the block).
void *ChatBlock(uint32_t size, const std::string &text) {
  // The block is handed over with its message: the tests never free it, and they check that the
  // handler or the purge did.
  auto *block = static_cast<char *>(JW_MemAllocPtr(size, 0));
  std::memset(block, 0, size);
  // The copy is cut to the room left after the header, so long text can't run past the block.
  // `size` must be at least kChatTextOffset, otherwise the subtraction wraps to a huge length.
  std::memcpy(block + kChatTextOffset, text.data(), std::min<size_t>(text.size(), size - kChatTextOffset));
  return block;
}

// Reads from the record of the current round. Player and hole count from 0, unlike the hole
// numbers passed to the course loader, which count from 1.
uint32_t Strokes(GameModeBase *game, int player, int hole) {
  uint32_t strokes = 0;
  game->playerGroup->players[player]->record.GetHoleStrokes(game->courseSelection.currentRound, hole, &strokes,
                                                             nullptr);
  return strokes;
}

// googletest builds a fresh fixture, and so a fresh harness, for each test. Within a test the
// trace and the recorded calls pile up across games, which is why loops over cases clear them by
// hand.
class GolfFlow : public ::testing::Test {
 protected:
  GolfHarness harness;
  // A game on its first hole with the hole loaded, ready for a message.
  HarnessMode *ActiveGame(int holes, int players) {
    HarnessMode *game = harness.NewGame(holes, players);
    // Set by hand because StartGame is not run here; without it HandleGolfMessage ignores the
    // messages the tests send. The same goes for the loaded hole below, without which
    // kGolfHoleStart stops.
    game->gameActive = 1;
    harness.holeLoaded = true;
    return game;
  }
};

TEST_F(GolfFlow, TwoHolesOfTwoPlayersRunTheMessagesOfTheTableOnce) {
  HarnessMode *game = harness.NewGame(2, 2);
  game->StartGame();
  harness.Pump();
  // Only the first hole passes through the prepare and load messages. The second is loaded while
  // kGolfNextHole is handled, so kGolfHoleStart follows it directly.
  const Ids expected = Concat({{kGolfGameStart, kGolfPrepareHole, kGolfLoadHole, kGolfHoleStart}, kTurn, kTurn,
                               {kGolfNextHole, kGolfHoleStart}, kTurn, kTurn, {kGolfRoundDone, kGolfEndGame}});
  EXPECT_EQ(harness.trace, expected);
  EXPECT_EQ(game->standings, 1);  // the first hole only
  // The hole end runs on the way from the first hole to the second. The last hole goes straight to
  // the end of the round and does not count here.
  EXPECT_EQ(game->holeEnds, 1);
  EXPECT_EQ(game->roundEnds, 1);
  EXPECT_EQ(harness.Count(FlowCall::kExitGameToMenus), 1);
  EXPECT_EQ(harness.Count(FlowCall::kBeginTurn), 4);
  EXPECT_EQ(harness.QueuedGolfMessages(), 0);
  EXPECT_EQ(game->gameActive, 0u);
  EXPECT_EQ(gCurrentPlayer, nullptr);
  // Each player played one stroke on each hole; the second hole was loaded
  // as hole 2 of the course.
  for (int p = 0; p < 2; ++p)
    for (int h = 0; h < 2; ++h) EXPECT_EQ(Strokes(game, p, h), 1u) << p << " " << h;
  // For kLoadCourseFiles the record's `b` is the hole number, counted from 1.
  std::vector<intptr_t> loads;
  for (const FlowRecord &r : harness.calls)
    if (r.call == FlowCall::kLoadCourseFiles) loads.push_back(r.b);
  EXPECT_EQ(loads, (std::vector<intptr_t>{1, 2}));
}

TEST_F(GolfFlow, ShowTurnWith666RedrawsWithoutGoingOn) {
  ActiveGame(1, 1);
  // The redraw still sets gGolfState; what it leaves out is posting kGolfTurnSync, which would
  // start the turn a second time.
  gCurrentGame->HandleGolfMessage(kGolfShowTurn, kRedrawTurnOnly);
  EXPECT_EQ(harness.QueuedGolfMessages(), 0);
  EXPECT_EQ(gGolfState, kGolfShowTurn);
  gCurrentGame->HandleGolfMessage(kGolfShowTurn, 0);
  // A direct HandleGolfMessage call leaves nothing in the trace; only messages taken from the
  // queue by Pump do. The trace therefore shows what the call posted, not the call itself.
  harness.Pump(1);
  EXPECT_EQ(harness.trace, Ids{kGolfTurnSync});
}

TEST_F(GolfFlow, EndOfGameRunsOnceAndClearsTheQueue) {
  ActiveGame(2, 2);
  // A dialog's loop inside the teardown hands over a second 0x715.
  int reentered = 0;
  harness.onCall = [&](FlowCall call) {
    // The counter goes up at each teardown but the message is sent only at the first, so a missing
    // re-entry guard shows up as a count above 1 instead of endless recursion.
    if (call == FlowCall::kTearDownInGameScreen && reentered++ == 0) gCurrentGame->HandleGolfMessage(kGolfEndGame, 0);
  };
  // This pointer travels inside a queued message, so clearing the queue has to free the block as
  // well as drop the message.
  void *block = ChatBlock(40, "stale");
  PostGolfMessage(kGolfShowTurn, 0);
  PostGolfMessage(kGolfChatLine, reinterpret_cast<intptr_t>(block));
  PostGolfMessage(kGolfNextHole, 0);
  gCurrentGame->HandleGolfMessage(kGolfEndGame, 0);
  EXPECT_EQ(reentered, 1);
  EXPECT_EQ(harness.Count(FlowCall::kReleaseTextures), 1);  // the hole data went once
  EXPECT_EQ(harness.Count(FlowCall::kExitGameToMenus), 1);
  EXPECT_EQ(harness.QueuedGolfMessages(), 0);
  // A size of 0 from JW_MemGetPtrSize is how these tests recognise a block that has been freed.
  EXPECT_EQ(JW_MemGetPtrSize(block), 0u);  // purged with its message
  EXPECT_EQ(gEndingGame, 0u);
  EXPECT_TRUE(harness.chat.empty());
}

// NewGame alone leaves the game inactive. Messages that carry a block must still free it, because
// the sender gave up ownership when handing it over.
TEST_F(GolfFlow, NothingHappensWhileNoGameIsActiveAndBlocksAreFreed) {
  harness.NewGame(1, 1);
  const uint32_t ids[] = {kGolfGameStart, kGolfShowTurn, kGolfNextHole, kGolfEndGame, kGolfSkipHole, 0x7ff};
  for (uint32_t id : ids) gCurrentGame->HandleGolfMessage(id, 0);
  for (uint32_t id : {kGolfChatLine, kGolfRemoteShot, kGolfSyncAck, kGolfPing, kGolfPlaceBall}) {
    void *block = ChatBlock(960, "hello");
    gCurrentGame->HandleGolfMessage(id, reinterpret_cast<intptr_t>(block));
    EXPECT_EQ(JW_MemGetPtrSize(block), 0u) << std::hex << id;
  }
  EXPECT_TRUE(harness.calls.empty());
  EXPECT_EQ(harness.QueuedGolfMessages(), 0);
  EXPECT_TRUE(harness.chat.empty());
}

TEST_F(GolfFlow, HighlightPlaybackTakesOnlyTheRetake) {
  HarnessMode *game = ActiveGame(1, 1);
  // During playback the chat line is dropped but its block is still freed, and even kGolfEndGame
  // has no effect.
  game->highlightPlayback = 1;
  // Stands for the game to return to. The retake makes it gCurrentGame, in place of the one being
  // played back.
  auto *before = new HarnessMode(1);
  harness.highlightReturn = before;
  void *block = ChatBlock(40, "ignored");
  game->HandleGolfMessage(kGolfChatLine, reinterpret_cast<intptr_t>(block));
  game->HandleGolfMessage(kGolfShowTurn, 0);
  game->HandleGolfMessage(kGolfEndGame, 0);
  EXPECT_EQ(JW_MemGetPtrSize(block), 0u);
  EXPECT_TRUE(harness.calls.empty());
  EXPECT_EQ(gCurrentGame, game);
  // From here on `game` dangles, so the checks below go only through gCurrentGame and the harness.
  game->HandleGolfMessage(kGolfRetakeOneStroke, 0);  // deletes `game`
  EXPECT_EQ(gCurrentGame, before);
  EXPECT_EQ(harness.Count(FlowCall::kReopenHighlights), 1);
  // In playback the retake message means going back to the highlights; the stroke itself is not
  // retaken.
  EXPECT_EQ(harness.Count(FlowCall::kRetakeOneStroke), 0);
}

TEST_F(GolfFlow, ChatTextStaysInsideItsBlock) {
  ActiveGame(1, 1);
  const std::string hundredFifty(150, 'x');
  // The 200-byte block has room for all 150 characters, so the cut to 80 in the last case comes
  // from the handler and not from ChatBlock. An empty text still yields one chat line.
  struct Case {
    uint32_t size;
    std::string text;
    std::string expected;
  } cases[] = {
      {24, "twelve bytes", "twelve bytes"},  // fills the block, no terminator
      {8, "", ""},                           // nothing after the header
      {40, "hi", "hi"},
      {200, hundredFifty, std::string(80, 'x')},  // at most the record's 80 bytes
  };
  for (const Case &c : cases) {
    harness.chat.clear();
    void *block = ChatBlock(c.size, c.text);
    gCurrentGame->HandleGolfMessage(kGolfChatLine, reinterpret_cast<intptr_t>(block));
    // An ASSERT, because the next line indexes chat[0] and must not run on an empty list.
    ASSERT_EQ(harness.chat.size(), 1u) << c.size;
    EXPECT_EQ(harness.chat[0], c.expected) << c.size;
    EXPECT_EQ(JW_MemGetPtrSize(block), 0u);
  }
}

TEST_F(GolfFlow, StandingsOnlyAtTheFirstHoleOfTheFirstRoundOrInVorn) {
  // Mode 7 shows the standings in round 1 too, where mode 0 shows none in round 2. A playoff or a
  // later hole suppresses them in mode 0.
  struct Case {
    uint16_t round;
    bool firstHole;
    int mode;
    uint32_t playoff;
    bool standings;
  } cases[] = {
      {0, true, 0, 0, true},  {2, true, 0, 0, false}, {1, true, 7, 0, true},
      {0, true, 0, 1, false}, {0, false, 0, 0, false},
  };
  for (const Case &c : cases) {
    // A new game for each case starts the standings counter at 0 again, so it can be compared with
    // 0 or 1.
    HarnessMode *game = ActiveGame(3, 1);
    game->courseSelection.currentRound = c.round;
    game->courseSelection.currentHole = c.firstHole ? 0 : 1;
    game->forcedMode = c.mode;
    game->playoff = c.playoff;
    harness.trace.clear();
    game->HandleGolfMessage(kGolfHoleStart, 0);
    EXPECT_EQ(game->standings, c.standings ? 1 : 0) << c.round << " " << c.mode << " " << c.playoff;
    harness.Pump(1);
    EXPECT_EQ(harness.trace, Ids{kGolfShowTurn});  // the base standings post it too
  }
}

TEST_F(GolfFlow, HoleStartWithoutHoleDataStops) {
  HarnessMode *game = ActiveGame(1, 1);
  harness.holeLoaded = false;
  // Neither the standings nor kGolfShowTurn may follow, since a turn can't be shown on a hole that
  // isn't there.
  game->HandleGolfMessage(kGolfHoleStart, 0);
  EXPECT_EQ(harness.QueuedGolfMessages(), 0);
  EXPECT_EQ(game->standings, 0);
}

TEST_F(GolfFlow, AHoleThatFailsToLoadEndsTheGame) {
  // failingHole counts from 1, and 0 lets every load succeed. A first hole that fails goes through
  // kGolfHoleLoadFailed; a later one fails inside kGolfNextHole, which posts kGolfEndGame itself.
  struct Case {
    int failingHole;
    bool renderDataMissing;
    Ids expected;
  } cases[] = {
      {1, false, {kGolfGameStart, kGolfPrepareHole, kGolfLoadHole, kGolfHoleLoadFailed, kGolfEndGame}},
      {2, false, Concat({{kGolfGameStart, kGolfPrepareHole, kGolfLoadHole, kGolfHoleStart}, kTurn, {kGolfNextHole, kGolfEndGame}})},
      // Loaded, but its render data lacks a block: not played either.
      {0, true, {kGolfGameStart, kGolfPrepareHole, kGolfLoadHole, kGolfHoleLoadFailed, kGolfEndGame}},
  };
  for (const Case &c : cases) {
    HarnessMode *game = harness.NewGame(2, 1);
    harness.trace.clear();
    harness.calls.clear();
    // Both switches are written on every pass, so a failure set for one case does not leak into
    // the next.
    harness.failLoadOfHole = c.failingHole;
    harness.renderDataMissing = c.renderDataMissing;
    game->StartGame();
    harness.Pump();
    EXPECT_EQ(harness.trace, c.expected) << c.failingHole;
    EXPECT_EQ(harness.Count(FlowCall::kExitGameToMenus), 1);
    EXPECT_EQ(harness.QueuedGolfMessages(), 0);
  }
}

TEST_F(GolfFlow, SkippingAHole) {
  // The last hole: no strokes for an unfinished hole, then the menus.
  HarnessMode *game = ActiveGame(1, 1);
  // This must come first: it puts the player on turn into gCurrentPlayer, which the next line
  // uses.
  game->courseSelection.SetCurrentPlayerIndex(0);
  gCurrentPlayer->record.SetHoleStrokes(0, 0, 3, 1);
  game->HandleGolfMessage(kGolfSkipHole, 0);
  EXPECT_EQ(Strokes(game, 0, 0), 0u);
  EXPECT_EQ(harness.Count(FlowCall::kExitGameToMenus), 1);
  EXPECT_EQ(game->gameActive, 0u);
  EXPECT_EQ(harness.QueuedGolfMessages(), 0);

  // An earlier hole moves on; a holed ball keeps its score.
  game = ActiveGame(2, 1);
  harness.calls.clear();
  game->courseSelection.SetCurrentPlayerIndex(0);
  gCurrentPlayer->record.SetHoleStrokes(0, 0, 4, 1);
  // The ball in the cup is what makes the difference: the 3 strokes above were wiped to 0, while
  // these 4 stay.
  gCurrentPlayer->record.ballAnim.ball.inCup = 1;
  game->HandleGolfMessage(kGolfSkipHole, 0);
  EXPECT_EQ(Strokes(game, 0, 0), 4u);
  EXPECT_EQ(game->courseSelection.currentHole, 1);
  EXPECT_EQ(game->holeEnds, 1);
  EXPECT_EQ(harness.Count(FlowCall::kExitGameToMenus), 0);
  harness.Pump(1);
  EXPECT_EQ(harness.trace, Ids{kGolfNextHole});
}

// Calls AdvanceTurn directly on a prepared position and looks at what it posts, without playing
// any strokes.
class AdvanceTurnCase : public GolfFlow {
 protected:
  // Both players holed out on the current hole, `strokes` each.
  HarnessMode *HoledOut(int holes, uint32_t first, uint32_t second) {
    HarnessMode *game = ActiveGame(holes, 2);
    // The last player is on turn, so a change to player 0 afterwards is the work of AdvanceTurn.
    game->courseSelection.SetCurrentPlayerIndex(1);
    const uint32_t strokes[] = {first, second};
    for (int p = 0; p < 2; ++p) {
      GolferRecord &r = game->playerGroup->players[p]->record;
      r.SetHoleStrokes(0, game->courseSelection.currentHole, strokes[p], 0);
      r.ballAnim.ball.inCup = 1;
    }
    return game;
  }
  // Returns just the first waiting message. Where two are expected, the test has to pump twice
  // itself.
  Ids Queued() {
    harness.trace.clear();
    harness.Pump(1);
    return harness.trace;
  }
};

TEST_F(AdvanceTurnCase, LastPlayerHoledOnTheLastHoleEndsTheRound) {
  HarnessMode *game = HoledOut(1, 3, 4);
  game->AdvanceTurn();
  EXPECT_EQ(Queued(), Ids{kGolfRoundDone});
  EXPECT_EQ(game->holeEnds, 0);
  // Honours: the lower score is on turn.
  EXPECT_EQ(gCurrentPlayer, game->playerGroup->players[0]);
}

// Two holes are left, yet the round ends. The checks on holeEnds, currentHole and the animations
// show that the search for a next hole was not even started.
TEST_F(AdvanceTurnCase, AnAbortedTournamentNeverLooksForAnotherHole) {
  HarnessMode *game = HoledOut(3, 3, 4);
  game->forcedMode = 2;
  game->gameAborted = 1;
  game->AdvanceTurn();
  EXPECT_EQ(Queued(), Ids{kGolfRoundDone});
  EXPECT_EQ(game->holeEnds, 0);
  EXPECT_EQ(game->courseSelection.currentHole, 0);
  EXPECT_EQ(harness.Count(FlowCall::kClearAnimations), 0);
}

TEST_F(AdvanceTurnCase, APlayoffHoleWonOutrightEnds) {
  HarnessMode *game = HoledOut(3, 3, 4);
  // With 3 strokes against 4 the playoff is decided, so the remaining holes are not needed.
  game->playoff = 1;
  game->AdvanceTurn();
  // The next hole was found and posted, and the round ends all the same.
  harness.Pump(2);
  EXPECT_EQ(harness.trace, (Ids{kGolfNextHole, kGolfRoundDone}));
}

TEST_F(AdvanceTurnCase, AnotherHoleFollowsAndAnUnfinishedHoleGoesOn) {
  HarnessMode *game = HoledOut(3, 3, 4);
  game->AdvanceTurn();
  EXPECT_EQ(Queued(), Ids{kGolfNextHole});
  EXPECT_EQ(game->courseSelection.currentHole, 1);

  // Player 1 still to putt: the turn passes to him.
  game = ActiveGame(1, 2);
  game->courseSelection.SetCurrentPlayerIndex(0);
  // Player 0 has had his place in the order and has holed out in 2, which leaves player 1 as the
  // only one to play.
  game->playerGroup->turnQueue[0] = kEmptyOrderEntry;
  game->playerGroup->players[0]->record.SetHoleStrokes(0, 0, 2, 0);
  game->playerGroup->players[0]->record.ballAnim.ball.inCup = 1;
  game->AdvanceTurn();
  EXPECT_EQ(gCurrentPlayer, game->playerGroup->players[1]);
  EXPECT_EQ(gPlayerChanged, 1u);
  EXPECT_EQ(Queued(), Ids{kGolfShowTurn});
}

TEST_F(GolfFlow, AModeWithoutANextHoleChangesNothing) {
  HarnessMode *game = ActiveGame(1, 1);
  game->courseSelection.currentHole = 0;
  // Starts at 7 so that the 0 expected below proves StartNextHole wrote the result even though it
  // found no hole.
  uint32_t found = 7;
  EXPECT_EQ(game->StartNextHole(&found), 0);
  EXPECT_EQ(found, 0u);
  EXPECT_EQ(game->courseSelection.currentHole, 0);
  EXPECT_EQ(game->holeEnds, 0);
  EXPECT_EQ(harness.QueuedGolfMessages(), 0);
}

// A full turn is 65536, so a thirty-second of it is 2048.
TEST_F(GolfFlow, TurnWindMovesAtMostAThirtySecondOfATurn) {
  HarnessMode *game = ActiveGame(1, 2);
  harness.standInShots = false;
  // Close to the upper end, so that a few steps up can cross the wrap to 0 and exercise the range
  // checks.
  game->gameView->windDirection = 65000;
  bool moved = false;
  for (int turn = 0; turn < 2000; ++turn) {
    const int32_t before = game->gameView->windDirection;
    game->BeginPlayerTurn(static_cast<uint16_t>(turn % 2));
    const int32_t after = game->gameView->windDirection;
    ASSERT_GE(after, 0);
    ASSERT_LT(after, 65536);
    // Takes the shorter way round the circle. From 65000 to 500 gives 1036; from 500 to 65000
    // gives 64500, which the next line turns into -1036.
    int32_t step = (after - before) & 0xFFFF;
    if (step > 32768) step -= 65536;
    ASSERT_LE(std::abs(step), 2048) << turn;
    // Without this the test would also pass for a wind that never changes.
    moved |= step != 0;
  }
  EXPECT_TRUE(moved);
}

TEST(GolfHoleWind, MinusAnEighthOfATurnPerOctantOfTheNextEntry) {
  // This is the zero fill for the table; the contents to put back at the end are in `keep`.
  const int32_t saved[21] = {};
  int32_t keep[21];
  std::memcpy(keep, gHoleDirections, sizeof keep);
  std::memcpy(gHoleDirections, saved, sizeof saved);
  // The angle is minus octant times 8192, modulo 65536: octant 1 gives 57344 and octant 7 gives
  // 8192. The octant is read from entry hole + 1, so hole 17 uses entry 18.
  struct Case {
    int32_t hole;
    int32_t octant;
    uint32_t angle;
  } cases[] = {{0, 0, 0}, {0, 1, 57344}, {4, 4, 32768}, {17, 7, 8192}, {9, 2, 49152}};
  for (const Case &c : cases) {
    gHoleDirections[c.hole + 1] = c.octant;
    // An EXPECT and not an ASSERT, so that a failure still reaches the line that restores the
    // global table.
    EXPECT_EQ(GetHoleWindDirection(0, c.hole), c.angle) << c.hole;
    // Keeps a single entry nonzero at a time, so reading the wrong entry would give 0 and fail the
    // cases with a nonzero octant.
    gHoleDirections[c.hole + 1] = 0;
  }
  std::memcpy(gHoleDirections, keep, sizeof keep);
}

TEST_F(GolfFlow, NextTurnMessageByAutoAdvanceAndPendingHole) {
  // In these cases a pending hole leads to kGolfNextHole. With none pending, auto-advance leads to
  // kGolfShowTurn, and without auto-advance only the first hole does.
  struct Case {
    bool firstHole;
    uint32_t autoAdvance;
    uint32_t pending;
    uint32_t expected;
  } cases[] = {
      {true, 1, 0, kGolfShowTurn}, {true, 1, 1, kGolfNextHole},  {false, 0, 0, kGolfNextHole},
      {false, 1, 0, kGolfShowTurn}, {false, 1, 1, kGolfNextHole}, {true, 0, 0, kGolfShowTurn},
  };
  for (const Case &c : cases) {
    HarnessMode *game = ActiveGame(3, 1);
    game->courseSelection.currentHole = c.firstHole ? 0 : 2;
    game->autoAdvanceHole = c.autoAdvance;
    game->pendingNextHole = c.pending;
    harness.trace.clear();
    game->PostNextTurnMessage();
    harness.Pump(1);
    EXPECT_EQ(harness.trace, Ids{c.expected}) << c.firstHole << c.autoAdvance << c.pending;
  }
}

// ResumeGame picks the entry point from the current hole and the strokes already recorded. The
// three parts share one harness, so the trace is cleared before the second and third.
TEST_F(GolfFlow, ARestoredGameIsPickedUpWhereItStood) {
  // Before the first stroke: the game starts over.
  HarnessMode *game = harness.NewGame(1, 1);
  EXPECT_EQ(game->ResumeGame(), 0);
  harness.Pump();
  EXPECT_EQ(harness.trace.front(), kGolfGameStart);
  EXPECT_EQ(harness.trace.back(), kGolfEndGame);
  EXPECT_EQ(game->resumedGame, 1u);

  // Between holes: the hole's end runs and the hole loads through 0x713.
  game = harness.NewGame(3, 2);
  harness.trace.clear();
  game->courseSelection.currentHole = 1;
  EXPECT_EQ(game->ResumeGame(), 0);
  // Checked before pumping: the hole end runs inside ResumeGame itself, not through a message.
  EXPECT_EQ(game->holeEnds, 1);
  harness.Pump();
  // Of three holes the second and third remain, so the hole sequence appears twice. Neither is the
  // first hole, hence no standings.
  EXPECT_EQ(harness.trace, Concat({{kGolfNextHole, kGolfHoleStart}, kTurn, kTurn, {kGolfNextHole, kGolfHoleStart},
                                   kTurn, kTurn, {kGolfRoundDone, kGolfEndGame}}));
  EXPECT_EQ(game->standings, 0);

  // In the middle of a hole: player 0 has played and lies short; player 1
  // plays next, then player 0 holes out.
  game = harness.NewGame(1, 2);
  harness.trace.clear();
  game->playerGroup->turnQueue[0] = kEmptyOrderEntry;
  game->playerGroup->players[0]->record.SetHoleStrokes(0, 0, 1, 0);
  EXPECT_EQ(game->ResumeGame(), 0);
  EXPECT_EQ(gCurrentPlayer, game->playerGroup->players[1]);
  harness.Pump();
  // The hole is already under way, so the trace opens with a turn and has no kGolfHoleStart.
  // Player 0 ends with 2 strokes, the restored one and the one that holes out.
  EXPECT_EQ(harness.trace, Concat({kTurn, kTurn, {kGolfRoundDone, kGolfEndGame}}));
  EXPECT_EQ(Strokes(game, 0, 0), 2u);
  EXPECT_EQ(Strokes(game, 1, 0), 1u);
}

}  // namespace
