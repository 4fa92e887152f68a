// A stroke-play game saved in the middle of its first hole, another game
// made current, the file read back and resumed: the same hole goes on with
// the same players, strokes, balls and options, and the round plays to its
// end on the sample course.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_sequence.h"
#include "game/mode_factory.h"
#include "game/records/saved_games.h"
#include "support/fresh_memory.h"
#include "support/golf_harness.h"
#include "support/scratch_program.h"
#include "sys/jw/jw_mem.h"

namespace {

// Carries what the shot hook saw over to the test body. The error starts at -1, so a save that
// never ran cannot be taken for a successful one.
struct MidHole {
  bool saved = false;
  int16_t error = -1;
  uint16_t count = 0;
  uint16_t player = 0;
  uint32_t strokes = 0;
  Vec3 ball{};
  uint32_t options = 0;
};
MidHole gMidHole;
void (*gHarnessAfterShot)() = nullptr;

// After the round's first shot has been handled, the game is saved.
void SaveAfterFirstShot() {
  // The handler that was installed before runs first, so the shot is fully dealt with before
  // anything is read or saved.
  if (gHarnessAfterShot) gHarnessAfterShot();
  // Saves only once. The hook stays installed for the rest of both games, and a second save would
  // overwrite the values that the test compares with.
  if (gMidHole.saved || !gCurrentGame || !gCurrentPlayer) return;
  gMidHole.saved = true;
  GameModeBase *game = gCurrentGame;
  gMidHole.player = game->courseSelection.currentPlayer;
  // Round 0, hole 0. The putts are not wanted, hence the null pointer.
  gCurrentPlayer->record.GetHoleStrokes(0, 0, &gMidHole.strokes, nullptr);
  gMidHole.ball = gCurrentPlayer->record.position;
  gMidHole.options = game->options;
  gMidHole.error = SaveGameToNewFile(game, &gMidHole.count, false);
}

TEST(Resume, AGameSavedMidHoleIsReadBackAndPlaysToTheEnd) {
  if (!std::getenv("QRL_PROGRAM_DIR")) GTEST_SKIP() << "no program folder given";
  testsupport::FreshHandleTables();
  testsupport::ScratchProgramFolder folder("resume");
  GolfHarness harness;
  harness.UseSampleCourses();
  // Cleared so that a repeated run in the same process saves again.
  gMidHole = {};
  // Taken only after the harness is set up, so that its own handler is the one kept and called
  // from SaveAfterFirstShot.
  gHarnessAfterShot = gShotServices.onShotFinished;
  gShotServices.onShotFinished = SaveAfterFirstShot;

  ASSERT_TRUE(CreateGameForMode(0));
  GameModeBase *game = gCurrentGame;
  const char *names[] = {"Ann", "Bo"};
  for (int i = 0; i < 2; ++i) {
    GolferRecord &r = game->playerGroup->players[i]->record;
    r.flags |= kGolferInUse | kGolferSelected;
    std::snprintf(r.name, sizeof r.name, "%s", names[i]);
    r.clubBag = kRosterClubBag;
  }
  CourseSelection &cs = game->courseSelection;
  ASSERT_TRUE(cs.SetCurrentCourse(0, "HARROW"));
  cs.firstHole = cs.currentHole = cs.currentRound = 0;
  // Two holes in one round: the save falls on the first, and the second shows that the resumed
  // game can also move on.
  cs.holeCount = 2;
  cs.roundCount = 1;
  game->SetOptionFlags(true, kOptionFastPlay);
  game->StartGame();
  harness.Pump(1000000);
  ASSERT_TRUE(gMidHole.saved);
  ASSERT_EQ(gMidHole.error, 0);
  EXPECT_EQ(gMidHole.count, 1);
  ASSERT_EQ(gMidHole.strokes, 1u);

  // Another game is current when the file is read back.
  ASSERT_TRUE(CreateGameForMode(1));
  JW_FileSpec games;
  ASSERT_EQ(GetSavedGamesFolder(&games), 0);
  ASSERT_EQ(LoadGameFromFile(&games, "game0001.dat", 0), 0);
  GameModeBase *loaded = gCurrentGame;
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetGameMode(0), 0);
  EXPECT_EQ(loaded->courseSelection.currentHole, 0);
  EXPECT_EQ(loaded->courseSelection.currentPlayer, gMidHole.player);
  EXPECT_EQ(loaded->options, gMidHole.options);
  GolfPlayer *shooter = loaded->playerGroup->players[gMidHole.player];
  uint32_t strokes = 0;
  shooter->record.GetHoleStrokes(0, 0, &strokes, nullptr);
  EXPECT_EQ(strokes, 1u);
  EXPECT_STREQ(shooter->record.name, names[gMidHole.player]);
  EXPECT_FLOAT_EQ(shooter->record.position.x, gMidHole.ball.x);
  EXPECT_FLOAT_EQ(shooter->record.position.y, gMidHole.ball.y);

  // Drops the first game's entries, so the checks below see nothing but the resumed play.
  harness.trace.clear();
  ASSERT_EQ(loaded->ResumeGame(), 0);
  harness.Pump(1000000);
  ASSERT_FALSE(harness.trace.empty());
  EXPECT_EQ(harness.trace.back(), kGolfEndGame);
  // The resumed hole is continued and not started again, so two holes give a single start event. A
  // count of 2 would mean that the first hole was begun anew.
  EXPECT_EQ(std::count(harness.trace.begin(), harness.trace.end(), kGolfHoleStart), 1);  // the second hole
  for (int i = 0; i < 2; ++i)
    for (int h = 0; h < 2; ++h) {
      uint32_t s = 0;
      loaded->playerGroup->players[i]->record.GetHoleStrokes(0, h, &s, nullptr);
      EXPECT_GE(s, 1u) << "player " << i << " hole " << h + 1;
    }
  // Puts the earlier handler back, since the hook is global and outlives this test.
  gShotServices.onShotFinished = gHarnessAfterShot;
  gHarnessAfterShot = nullptr;
}

}  // namespace
