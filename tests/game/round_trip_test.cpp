// Games through their files: a fresh game of every mode, set up as the
// game-mode screen sets it up, saved, read back and played to its end; an
// event saved with its round out of step is refused at load; an event that
// stands at or past its last round ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "course/course_catalogue.h"
#include "course/course_graphics.h"
#include "frontend/game_mode_screen.h"
#include "game/events/schedule.h"
#include "game/events/tournament_game.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/mode_factory.h"
#include "game/modes/shootout_game.h"
#include "game/records/saved_games.h"
#include "support/fresh_memory.h"
#include "support/golf_harness.h"
#include "support/scratch_program.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_mem.h"
#include "ui/game_text.h"

namespace fs = std::filesystem;

namespace {

// People at this machine in the first `n` seats.
void SeatPeople(GameModeBase &game, int n) {
  const char *names[] = {"Ann", "Bo", "Cy", "Di"};
  for (int i = 0; i < kGroupPlayers; ++i) {
    GolferRecord &r = game.playerGroup->players[i]->record;
    if (i < n) {
      r.flags |= kGolferInUse | kGolferSelected;
      std::snprintf(r.name, sizeof r.name, "%s", names[i]);
      r.clubBag = kRosterClubBag;
    } else {
      r.flags &= ~(kGolferInUse | kGolferSelected);
    }
  }
}

// Foursomes and four-ball want four; so does the shoot-out, three holes
// of which put out one golfer each (the front end fills its seats with
// roster golfers).
int PeopleFor(uint16_t mode) { return mode == 4 || mode == 9 || mode == 10 ? 4 : 2; }

class GameFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("QRL_PROGRAM_DIR")) GTEST_SKIP() << "no program folder given";
    testsupport::FreshHandleTables();
    folder_ = std::make_unique<testsupport::ScratchProgramFolder>("game_files");
    harness_ = std::make_unique<GolfHarness>();
    SetUpDataFolders();
    ASSERT_EQ(BuildCourseCatalogue(), 0);
    // The schedules' keywords are words of the game's texts.
    SetLanguage(1);
    gGameTextLookup = LookupGameText;
    ASSERT_EQ(Schedule::LoadDefaultSchedules(), 0);
    ASSERT_GT(Schedule::GetEventCount(&gMultiCourseSchedule), 0);
    ASSERT_EQ(GetSavedGamesFolder(&games_), 0);
  }
  void TearDown() override {
    if (gScorecard) JW_MemDisposeHandle(gScorecard);
    gScorecard = 0;
    for (JW_Handle *schedule : {&gMultiCourseSchedule, &gSeasonSchedule, &gCustomSchedule}) Schedule::Dispose(schedule);
    FreeCourseCatalogue();
    gGameTextLookup = nullptr;
    FreeAllStrings();
    SetCurrentPlayer(nullptr);
    delete gCurrentGame;
    gCurrentGame = nullptr;
    harness_.reset();
    folder_.reset();
  }

  // A game of the mode as the game-mode screen leaves it, on the course
  // (null: the catalogue's first), people seated.
  GameModeBase *FreshGame(uint16_t mode, const char *course) {
    SetCurrentPlayer(nullptr);
    delete gCurrentGame;
    gCurrentGame = nullptr;
    if (!CreateGameForMode(0)) return nullptr;
    SeatPeople(*gCurrentGame, PeopleFor(mode));
    CourseSelection &cs = gCurrentGame->courseSelection;
    if (course ? !cs.SetCurrentCourse(0, course) : !cs.LoadCourseNames(0)) return nullptr;
    gModeSettings = ModeSettings{};
    gModeSettings.mode = mode;
    ApplyModeSettings(0);
    return gCurrentGame && gCurrentGame->GetGameMode(0) == mode ? gCurrentGame : nullptr;
  }
  fs::path File(const char *name) const { return folder_->Root() / "Games" / name; }
  // The game's messages taken until its end. The harness's stand-in strokes
  // all drop in one, so a shoot-out's chip-off would tie for ever: in a
  // chip-off each golfer but the first in play stops a yard or more short,
  // the later seats the farther.
  void PlayToTheEnd(GameModeBase &game) {
    auto *shootout = dynamic_cast<ShootoutGame *>(&game);
    for (int n = 0; n < 200000; ++n) {
      const size_t seen = harness_->trace.size();
      if (harness_->Pump(1) == 0) return;
      if (harness_->trace.size() > seen && harness_->trace.back() == kGolfEndGame) return;
      GolfPlayer *p = gCurrentPlayer;
      const int seat = game.IndexOfPlayer(p);
      if (!shootout || !shootout->chipOffState || !p || !p->record.ballAnim.ball.inCup) continue;
      int first = 0;
      while (first < kGroupPlayers && (game.playerGroup->players[first]->record.flags & kGolferOutOfPlay)) ++first;
      if (seat <= first) continue;
      BallState &ball = p->record.ballAnim.ball;
      Vec3 pin{};
      game.GetPinPosition(&pin);
      ball.inCup = 0;
      ball.position = {pin.x + 1.0f + static_cast<float>(seat), pin.y, pin.z};
    }
  }

  std::unique_ptr<testsupport::ScratchProgramFolder> folder_;
  std::unique_ptr<GolfHarness> harness_;
  JW_FileSpec games_{};
};

// The game-mode screen writes LastGame.dat as a mode is chosen; the game is
// then saved as a player saves it, read back and played from its first
// hole to its end. The driving range and the season have no end of their
// own (a range game runs until left; a season is a career): they are only
// read back.
TEST_F(GameFiles, AFreshGameOfEveryModeSavesReadsBackAndPlaysToItsEnd) {
  const uint16_t modes[] = {0, 1, 2, 3, 4, 8, 9, 10, 11, 12, 13, 14, 15};
  for (const char *course : {static_cast<const char *>(nullptr), "HARROW", "SALTMARSH"}) {
    for (uint16_t mode : modes) {
      SCOPED_TRACE(std::string(course ? course : "the default course") + ", mode " + std::to_string(mode));
      GameModeBase *game = FreshGame(mode, course);
      ASSERT_NE(game, nullptr);
      EXPECT_TRUE(fs::exists(folder_->Root() / "LastGame.dat"));
      ASSERT_EQ(SaveGameToFile(&games_, "trip.dat"), 0);
      const CourseSelection saved = game->courseSelection;

      ASSERT_TRUE(CreateGameForMode(0));
      ASSERT_EQ(LoadGameFromFile(&games_, "trip.dat", 0), 0);
      ASSERT_EQ(LoadGameFromFile(&gProgramFolderSpec, "LastGame.dat", 0), 0);
      GameModeBase *loaded = gCurrentGame;
      ASSERT_EQ(loaded->GetGameMode(0), mode);
      EXPECT_STREQ(loaded->courseSelection.courseFullName, saved.courseFullName);
      EXPECT_EQ(loaded->courseSelection.roundCount, saved.roundCount);
      EXPECT_EQ(loaded->courseSelection.holeCount, saved.holeCount);
      if (mode == 12 || mode == 14) {
        EXPECT_GE(loaded->courseSelection.courseDescriptor.rounds, 1);
        EXPECT_STREQ(loaded->courseSelection.courseDescriptor.name, saved.courseDescriptor.name);
      }
      if (mode == 11 || mode == 13) continue;

      harness_->trace.clear();
      loaded->StartGame();
      PlayToTheEnd(*loaded);
      ASSERT_FALSE(harness_->trace.empty());
      EXPECT_EQ(harness_->trace.back(), kGolfEndGame);
    }
  }
}

// An event whose saved round or first hole is out of step with its rounds
// and holes is refused whole: the game in hand stays current.
TEST_F(GameFiles, AnEventSavedWithItsRoundOrHolesOutOfStepIsRefused) {
  constexpr size_t kRoundAt = 66 + 8, kFirstHoleAt = 66 + 2;  // in the course selection's form
  for (uint16_t mode : {2, 12, 14}) {
    GameModeBase *game = FreshGame(mode, "HARROW");
    ASSERT_NE(game, nullptr) << mode;
    ASSERT_EQ(SaveGameToFile(&games_, "event.dat"), 0) << mode;
    ASSERT_EQ(LoadGameFromFile(&games_, "event.dat", 0), 0) << mode;
    game = gCurrentGame;
    std::vector<uint8_t> bytes;
    {
      std::ifstream in(File("event.dat"), std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(bytes.size(), kRoundAt + 2);
    ASSERT_EQ(bytes[kRoundAt] | bytes[kRoundAt + 1] << 8, 0) << mode;
    const uint16_t rounds = game->courseSelection.roundCount;
    struct Change {
      size_t at;
      uint16_t value;
    };
    // The round after the last (no play-off runs) and further, and a first
    // hole from which the round would run past the 18th.
    const Change changes[] = {{kRoundAt, rounds}, {kRoundAt, static_cast<uint16_t>(rounds + 1)},
                              {kRoundAt, 5}, {kFirstHoleAt, 17}};
    for (const Change &c : changes) {
      std::vector<uint8_t> b = bytes;
      b[c.at] = static_cast<uint8_t>(c.value);
      b[c.at + 1] = static_cast<uint8_t>(c.value >> 8);
      std::ofstream(File("bad.dat"), std::ios::binary | std::ios::trunc)
          .write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
      GameModeBase *inHand = gCurrentGame;
      EXPECT_NE(LoadGameFromFile(&games_, "bad.dat", 0), 0) << mode << " at " << c.at << " = " << c.value;
      EXPECT_EQ(gCurrentGame, inHand);
    }
    ASSERT_EQ(LoadGameFromFile(&games_, "event.dat", 0), 0) << mode;
  }
}

// A blank event (the factory's) would be written as a record no loader
// takes: the save says so and leaves nothing behind.
TEST_F(GameFiles, AnEventThatWouldNotReadBackIsNotSaved) {
  ASSERT_TRUE(CreateGameForMode(12));
  SeatPeople(*gCurrentGame, 2);
  ASSERT_TRUE(gCurrentGame->courseSelection.SetCurrentCourse(0, "HARROW"));
  ASSERT_EQ(gCurrentGame->courseSelection.courseDescriptor.rounds, 0);
  EXPECT_EQ(SaveGameToFile(&games_, "blank.dat"), 1);
  EXPECT_FALSE(fs::exists(File("blank.dat")));
  EXPECT_EQ(gCurrentGame->saveName[0], '\0');
}

// A tournament that stands at or past its last round when a round ends is
// decided, not played on.
TEST_F(GameFiles, AnEventAtOrPastItsLastRoundEnds) {
  for (uint16_t round : {0, 1, 3}) {
    ASSERT_TRUE(CreateGameForMode(2));
    auto *game = static_cast<TournamentGame *>(gCurrentGame);
    game->courseSelection.roundCount = 1;
    game->courseSelection.currentRound = round;
    game->gameAborted = 0;
    game->CheckForPlayoff(1);
    EXPECT_EQ(game->gameAborted, 1u) << round;
  }
}

}  // namespace
