// A whole stroke-play round: two golfers play the 18 holes of a sample
// course headless, through the program's window procedure, from the game's
// start to its end, with scripted swings, real hole loads and real ball
// flights.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "course/course_catalogue.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/mode_services.h"
#include "game/flow/player_group.h"
#include "game/mode_factory.h"
#include "game/modes/driving_range.h"
#include "game/modes/stroke_game.h"
#include "game/records/golfer_roster.h"
#include "platform/platform.h"
#include "scene/cameras/camera_kinds.h"
#include "support/golf_harness.h"
#include "support/scratch_program.h"
#include "sys/golf_prefs.h"
#include "sys/util/rand.h"
#include "ui/controls/message_box.h"

namespace {

struct Card {
  std::vector<uint32_t> strokes[2];
  std::vector<uint32_t> trace;
  int shots = 0;
  int cameraStarts = 0, moverBegins = 0, moverFinishes = 0;
  int scoreScreens = 0;
  int exits = 0;
  int holeStarts = 0;
  uint32_t gameAborted = 0;
};

// A new game of the mode made from no previous one, the random cursor at
// (a, b) first: the game's own draws start from there too.
bool FreshGame(uint32_t mode, uint8_t a, uint8_t b) {
  delete gCurrentGame;
  gCurrentGame = nullptr;
  gRandomIndex = a;
  gRandomIndexB = b;
  return CreateGameForMode(mode);
}

// Two people in seats 0 and 1 of the current game.
void SeatTwoGolfers(GameModeBase *game) {
  const char *names[] = {"Ann", "Bo"};
  for (int i = 0; i < 2; ++i) {
    GolferRecord &r = game->playerGroup->players[i]->record;
    r.flags |= kGolferInUse | kGolferSelected;
    std::snprintf(r.name, sizeof r.name, "%s", names[i]);
    r.clubBag = kRosterClubBag;
  }
}

// The camera settings and the shot cameras' rotations last the whole run:
// a golfer's profile load puts the settings in the software renderer's form
// (full screen off, the window's automatic camera), and each filmed putt
// turns the putt cameras' rotation. They choose whether the window films a
// shot with the ball camera, which takes its height from the random cursor
// the next swing draws from. A round starts them as a program that has
// loaded a profile has them, whatever ran before in this one, and leaves
// the settings as it found them.
class RoundCameras {
 public:
  RoundCameras() : full_(gGolfPrefs.GetFullCamera()), pip_(gGolfPrefs.GetPipCamera()) {
    gGolfPrefs.SetFullCamera(0);
    gGolfPrefs.SetPipCamera(3);
    ResetCameraKindCounters();
  }
  ~RoundCameras() {
    gGolfPrefs.SetFullCamera(full_);
    gGolfPrefs.SetPipCamera(pip_);
  }

 private:
  int32_t full_, pip_;
};

// Plays a round of `holes` holes on `course` from the random cursor given,
// every stroke swung through the swing meter as `kind` makes it.
Card PlayRound(const char *course, uint16_t holes, uint8_t cursorA, uint8_t cursorB,
               SwingKind kind = SwingKind::kSpace) {
  Card card;
  testsupport::ScratchProgramFolder folder("round");
  RoundCameras cameras;
  GolfHarness harness;
  harness.UseSampleCourses();
  harness.swingKind = kind;
  harness.swingScript = {{1.0f, 0}, {0.96f, 364}, {1.02f, -546}, {0.92f, 0}};
  if (!FreshGame(0, cursorA, cursorB)) return card;
  GameModeBase *game = gCurrentGame;
  SeatTwoGolfers(game);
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
  card.cameraStarts = harness.cameraStarts;
  card.moverBegins = harness.moverBegins;
  card.moverFinishes = harness.moverFinishes;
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
  int total = 0, holedUnderTheLimit = 0;
  for (int i = 0; i < 2; ++i)
    for (size_t h = 0; h < card.strokes[i].size(); ++h) {
      const uint32_t strokes = card.strokes[i][h] & ~kPickedUp;
      EXPECT_GE(strokes, 1u) << "player " << i << " hole " << h + 1;
      // Holed out, or stopped at the stroke limit (a penalty may come on top).
      EXPECT_LE(strokes, kStrokeLimit + 1) << "player " << i << " hole " << h + 1;
      total += static_cast<int>(strokes);
      holedUnderTheLimit += strokes < kStrokeLimit ? 1 : 0;
    }
  // The shots really travel: most holes are holed well before the limit.
  EXPECT_GE(holedUnderTheLimit, 30);
  // Every stroke but the penalties is a shot played.
  EXPECT_LE(card.shots, total);
  EXPECT_GE(card.shots, 36);
  // Every shot asks for its camera; every mover begun is finished, and all
  // but the short putts are filmed.
  EXPECT_EQ(card.cameraStarts, card.shots);
  EXPECT_EQ(card.moverBegins, card.moverFinishes);
  EXPECT_GE(card.moverBegins, 36);
}

TEST(Round, MouseStrokesPlayTheHolesOut) {
  // A short stroke spends its budget on shorter shots: more of them, every
  // hole still ends.
  const Card card = PlayRound("HARROW", 2, 17, 201, SwingKind::kMouseStroke);
  ASSERT_FALSE(card.trace.empty());
  EXPECT_EQ(card.trace.back(), kGolfEndGame);
  EXPECT_EQ(card.holeStarts, 2);
  EXPECT_GE(card.shots, 4);
  for (int i = 0; i < 2; ++i)
    for (uint32_t strokes : card.strokes[i]) EXPECT_GE(strokes & ~kPickedUp, 2u);
}

// A hole of stroke play against a roster golfer the mode adds, who plans
// and plays its own strokes.
void PlayHoleAgainstTheComputer() {
  testsupport::ScratchProgramFolder folder("round");
  GolfHarness harness;
  harness.UseSampleCourses();
  harness.computerTurns = true;
  ASSERT_TRUE(StartHoleAgainstRosterGolfer());
  harness.Pump(1000000);
  EXPECT_GE(harness.computerShots, 1);
}

TEST(Round, TheSameScriptFromTheSameCursorGivesTheSameCard) {
  const Card first = PlayRound("HARROW", 6, 90, 3);
  // Between the two, a game whose computer golfer plans its shots with
  // trial flights: nothing it leaves behind may change the next round.
  PlayHoleAgainstTheComputer();
  const Card second = PlayRound("HARROW", 6, 90, 3);
  ASSERT_EQ(first.strokes[0].size(), 6u);
  EXPECT_EQ(first.strokes[0], second.strokes[0]);
  EXPECT_EQ(first.strokes[1], second.strokes[1]);
  EXPECT_EQ(first.trace, second.trace);
  EXPECT_EQ(first.shots, second.shots);
}

TEST(Round, PracticePlaysItsHolesAsksAndEnds) {
  testsupport::ScratchProgramFolder folder("round");
  GolfHarness harness;
  harness.UseSampleCourses();
  std::vector<std::string> asked;
  int answers = 0;
  PLAT_SetMessageBoxHook([&](const char *text, const char *, uint32_t) {
    asked.emplace_back(text ? text : "");
    return ++answers == 1 ? PLAT_IDYES : PLAT_IDNO;  // once more, then no
  });
  gModeServices.showMessageBox = [](const char *text, int32_t set) {
    return ShowMessageBox(text, set, 0, nullptr, 0, nullptr);
  };
  ASSERT_TRUE(FreshGame(1, 40, 9));
  auto *practice = static_cast<PracticeGame *>(gCurrentGame);
  ASSERT_TRUE(practice->courseSelection.SetCurrentCourse(0, "HARROW"));
  practice->practiceHoleMask = 0x5;  // holes 1 and 3
  practice->courseSelection.firstHole = 0;
  practice->courseSelection.currentHole = 0;
  practice->StartGame();
  harness.Pump(1000000);
  PLAT_SetMessageBoxHook(nullptr);

  std::vector<int> loaded;
  for (const FlowRecord &c : harness.calls)
    if (c.call == FlowCall::kLoadCourseFiles) loaded.push_back(static_cast<int>(c.b));
  EXPECT_EQ(loaded, (std::vector<int>{1, 3, 1, 3}));
  EXPECT_EQ(asked.size(), 2u);
  ASSERT_FALSE(harness.trace.empty());
  EXPECT_EQ(harness.trace.back(), kGolfEndGame);
  EXPECT_EQ(harness.scoreScreens, 0);  // practice has no end-of-round screen
  EXPECT_EQ(harness.Count(FlowCall::kExitGameToMenus), 1);
}

TEST(Round, TheRangeRotatesItsGolfersAndMarksTheirBalls) {
  testsupport::ScratchProgramFolder folder("round");
  GolfHarness harness;
  harness.UseSampleCourses();
  ASSERT_TRUE(FreshGame(11, 5, 77));
  auto *range = static_cast<DrivingRangeGame *>(gCurrentGame);
  SeatTwoGolfers(range);
  range->playerGroup->players[0]->record.clubBag = 0x100F;
  range->playerGroup->players[0]->record.tee = 1;
  range->rangeKind = 0;
  std::vector<GolfPlayer *> turns;
  harness.onCall = [&](FlowCall call) {
    if (call == FlowCall::kBeginTurn) turns.push_back(gCurrentPlayer);
  };
  range->StartGame();
  // The range never ends by itself: 45 balls, then the player quits.
  while (harness.shotsPlayed < 45 && harness.Pump(1) == 1) {
  }
  EXPECT_EQ(harness.shotsPlayed, 45);
  ASSERT_GE(turns.size(), 45u);
  for (size_t k = 1; k < turns.size(); ++k) EXPECT_NE(turns[k], turns[k - 1]) << k;
  EXPECT_EQ(range->shotMarks.Count(), 40u);  // the oldest gave way
  EXPECT_EQ(range->playerGroup->players[0]->record.clubBag, 0x1FFFFFu);
  PostGolfMessage(kGolfQuitGame, 0);
  harness.Pump();
  EXPECT_EQ(harness.trace.back(), kGolfEndGame);
  // Everybody leaves with his own bag and tee.
  EXPECT_EQ(range->playerGroup->players[0]->record.clubBag, 0x100Fu);
  EXPECT_EQ(range->playerGroup->players[0]->record.tee, 1);
  EXPECT_EQ(range->playerGroup->players[1]->record.clubBag, kRosterClubBag);
  // Only the driving range's own holes were loaded.
  const int32_t rangeIndex = FindCourseByName("RANGE");
  for (const FlowRecord &c : harness.calls)
    if (c.call == FlowCall::kLoadCourseFiles) {
      EXPECT_EQ(c.a, rangeIndex);
      EXPECT_EQ(c.b, 1);
    }
}

}  // namespace
