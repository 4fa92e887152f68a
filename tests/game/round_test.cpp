// A whole stroke-play round: two golfers play the 18 holes of a sample
// course headless, through the program's window procedure, from the game's
// start to its end, with scripted swings, real hole loads and real ball
// flights.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "course/course_catalogue.h"
#include "game/current_game.h"
#include "game/golf_flow.h"
#include "game/golf_player.h"
#include "game/mode_factory.h"
#include "game/player_group.h"
#include "support/golf_harness.h"
#include "sys/util/rand.h"

namespace {

struct Card {
  std::vector<uint32_t> strokes[2];
  std::vector<uint32_t> trace;
  int shots = 0;
  int scoreScreens = 0;
  int exits = 0;
  int holeStarts = 0;
  uint32_t gameAborted = 0;
};

// Plays a round of `holes` holes on `course` from the random cursor given.
Card PlayRound(const char *course, uint16_t holes, uint8_t cursorA, uint8_t cursorB) {
  Card card;
  GolfHarness harness;
  harness.UseSampleCourses();
  harness.swingScript = {{1.0f, 0.0f}, {0.96f, 2.0f}, {1.03f, -3.0f}, {0.9f, 0.0f}};
  delete gCurrentGame;
  gCurrentGame = nullptr;
  gRandomIndex = cursorA;
  gRandomIndexB = cursorB;
  if (!CreateGameForMode(0)) return card;
  GameModeBase *game = gCurrentGame;
  const char *names[] = {"Ann", "Bo"};
  for (int i = 0; i < 2; ++i) {
    GolferRecord &r = game->playerGroup->players[i]->record;
    r.flags |= kGolferInUse | kGolferSelected;
    std::snprintf(r.name, sizeof r.name, "%s", names[i]);
    r.clubBag = kRosterClubBag;
  }
  CourseSelection &cs = game->courseSelection;
  EXPECT_TRUE(cs.SetCurrentCourse(0, course));
  cs.firstHole = 0;
  cs.holeCount = holes;
  cs.roundCount = 1;
  cs.currentRound = 0;
  cs.currentHole = 0;

  game->StartGame();
  harness.Pump(1000000);

  card.trace = harness.trace;
  card.shots = harness.shotsPlayed;
  card.scoreScreens = harness.scoreScreens;
  card.exits = harness.Count(FlowCall::kExitGameToMenus);
  for (uint32_t id : harness.trace) card.holeStarts += id == kGolfHoleStart ? 1 : 0;
  card.gameAborted = game->gameAborted;
  for (int i = 0; i < 2; ++i)
    for (int h = 0; h < holes; ++h) {
      uint32_t strokes = 0;
      game->playerGroup->players[i]->record.GetHoleStrokes(0, h, &strokes, nullptr);
      card.strokes[i].push_back(strokes);
    }
  return card;
}

TEST(Round, TwoGolfersPlayEighteenHolesOfStrokePlayToTheEnd) {
  const Card card = PlayRound("HARROW", 18, 17, 201);
  ASSERT_FALSE(card.trace.empty());
  EXPECT_EQ(card.trace.front(), kGolfGameStart);
  EXPECT_EQ(card.trace.back(), kGolfEndGame);
  EXPECT_EQ(card.holeStarts, 18);
  EXPECT_EQ(card.scoreScreens, 1);  // the round's end reached the score screen
  EXPECT_EQ(card.exits, 1);         // and the game went back to the menus
  EXPECT_EQ(card.gameAborted, 1u);
  int total = 0;
  for (int i = 0; i < 2; ++i)
    for (size_t h = 0; h < card.strokes[i].size(); ++h) {
      const uint32_t strokes = card.strokes[i][h] & ~kPickedUp;
      EXPECT_GE(strokes, 1u) << "player " << i << " hole " << h + 1;
      // Holed out, or stopped at the stroke limit (a penalty may come on top).
      EXPECT_LE(strokes, kStrokeLimit + 1) << "player " << i << " hole " << h + 1;
      total += static_cast<int>(strokes);
    }
  // Every stroke but the penalties is a shot played.
  EXPECT_LE(card.shots, total);
  EXPECT_GE(card.shots, 36);
}

TEST(Round, TheSameScriptFromTheSameCursorGivesTheSameCard) {
  const Card first = PlayRound("HARROW", 6, 90, 3);
  const Card second = PlayRound("HARROW", 6, 90, 3);
  ASSERT_EQ(first.strokes[0].size(), 6u);
  EXPECT_EQ(first.strokes[0], second.strokes[0]);
  EXPECT_EQ(first.strokes[1], second.strokes[1]);
  EXPECT_EQ(first.trace, second.trace);
  EXPECT_EQ(first.shots, second.shots);
}

}  // namespace
