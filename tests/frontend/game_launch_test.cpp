// The game launch through the headless harness over the data tool's
// courses: the player counts per mode, the shoot-out's start hole, practice
// and the range, a stroke-play game played to its end and back to the
// menus, and the course files: the description of "COURSE.DAT", the folder
// chosen and a course folder without its practice file.
#include "frontend/game_launch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "course/course_catalogue.h"
#include "frontend/frontend_seams.h"
#include "game/events/schedule.h"
#include "game/flow/course_selection.h"
#include "game/flow/current_game.h"
#include "game/flow/player_group.h"
#include "game/game_seams.h"
#include "game/mode_factory.h"
#include "game/modes/stroke_game.h"
#include "game/records/saved_games.h"
#include "platform/files_fs.h"
#include "platform/platform.h"
#include "support/golf_harness.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "sys/util/util.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"
#include "support/scratch_program.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> gCalls;

bool Called(const std::string &what) { return std::find(gCalls.begin(), gCalls.end(), what) != gCalls.end(); }

class Launch : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = fs::temp_directory_path() / ("qrl_launch_" + std::to_string(PLAT_GetProcessId()));
    fs::create_directories(scratch_);
    PLAT_FilesSetRoots({testsupport::ProgramDrive(QRL_TEST_PROGRAM_DIR)});
    PLAT_FilesForgetAll();
    ASSERT_EQ(SetUpDataFolders(), 0);
    ASSERT_EQ(AllocCourseCatalogue(), 0);
    ASSERT_EQ(BuildCourseCatalogue(), 0);
    InstallGameModeLinks();
    gCalls.clear();
    FrontEndServices s;
    s.openGolferSelect = [](int32_t) { gCalls.push_back("golfer select"); };
    s.openPracticeScreen = [](int32_t) { gCalls.push_back("practice screen"); };
    s.openDrivingRangeScreen = [](int32_t) { gCalls.push_back("range screen"); };
    s.setMenuDisplay = [] { gCalls.push_back("menu display"); };
    // The shared program folder keeps no "LastGame.dat" from these games.
    s.saveGameToFile = [](GameModeBase *, JW_FileSpec *, const char *name) -> int16_t {
      gCalls.push_back(std::string("save ") + name);
      return 0;
    };
    SetFrontEndServices(&s);
    gAttractDemo = 0;
    // No display here: a display test before this one leaves the
    // application active, and its boxes would mark a screen that is gone.
    ClearAppActive();
    SetLanguage(1);
  }
  void TearDown() override {
    gAttractDemo = 0;
    SetFrontEndServices(nullptr);
    SetDataFolderServices({});
    FreeCourseCatalogue();
    FreeAllStrings();
    PLAT_FilesSetRoots({});
    PLAT_FilesForgetAll();
    fs::remove_all(scratch_);
  }
  // A game of the mode with n golfers on HARROW.
  HarnessMode *Game(int mode, int players, int holes = 2) {
    HarnessMode *game = harness_.NewGame(holes, players);
    game->forcedMode = mode;
    game->courseSelection.SetCurrentCourse(0, "HARROW");
    game->SelectCourseByName();
    return game;
  }
  GolfHarness harness_;
  fs::path scratch_;
};

TEST_F(Launch, PlayerCountsPerMode) {
  const struct {
    int mode, players;
    const char *const *message;  // null: the game starts
  } cases[] = {
      {kModeSkins, 1, &gNotEnoughSkinsPlayers},       {kModeMatchPlay, 1, &gNotEnoughMatchPlayPlayers},
      {kModeMatchPlay, 3, &gOnlyTwoPlayersStr},       {kModeFourBall, 2, &gNotEnoughFourBallPlayers},
      {kModeFoursomes, 2, &gNotEnoughFoursomesPlayers}, {kModeShootOut, 3, &gNotEnoughShootoutPlayers},
      {kModeProAm, 3, &gWrongNumberOfProAmPlayersStr}, {kModeStrokePlay, 0, &gNotEnoughPlayers},
      {kModeProAm, 2, nullptr},                        {kModeProAm, 4, nullptr},
      {kModeMatchPlay, 2, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.players << " golfers");
    Game(c.mode, c.players);
    gCalls.clear();
    // The small message is answered by the key its box waits for.
    if (c.message) PLAT_PostMessage(gQueueWindow, WM_CHAR, 13, 0);
    LaunchGame(nullptr);
    const bool started = harness_.QueuedGolfMessages() > 0;
    if (c.message) {
      EXPECT_FALSE(started);
      if (c.players > 0) {
        EXPECT_EQ(PlayerCountMessage(static_cast<uint16_t>(c.mode), static_cast<uint16_t>(c.players)), *c.message);
      }
      EXPECT_TRUE(Called("golfer select"));
    } else {
      EXPECT_TRUE(started);
      EXPECT_EQ(PlayerCountMessage(static_cast<uint16_t>(c.mode), static_cast<uint16_t>(c.players)), nullptr);
      EXPECT_FALSE(Called("golfer select"));
      EXPECT_EQ(gCurrentGame->courseSelection.currentPlayer, 0);
    }
  }
}

TEST_F(Launch, ShootOutStartsOnOneOfTheFirstFifteenHoles) {
  std::vector<int> seen(18);
  for (int i = 0; i < 40; ++i) {
    HarnessMode *game = Game(kModeShootOut, 4);
    LaunchGame(nullptr);
    ASSERT_LT(game->courseSelection.firstHole, 15);
    EXPECT_EQ(game->courseSelection.currentHole, game->courseSelection.firstHole);
    ++seen[game->courseSelection.firstHole];
  }
  EXPECT_GT(std::count_if(seen.begin(), seen.end(), [](int n) { return n > 0; }), 3);
}

TEST_F(Launch, PracticeAndRangeOpenTheirScreensOutsideTheDemo) {
  const struct {
    int mode;
    bool demo;
    const char *screen;  // null: straight into play
  } cases[] = {
      {kModePractice, false, "practice screen"},
      {kModeDrivingRange, false, "range screen"},
      {kModePractice, true, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.demo ? " in the demo" : ""));
    Game(c.mode, 1);
    gAttractDemo = c.demo ? 1 : 0;
    gCalls.clear();
    LaunchGame(nullptr);
    EXPECT_EQ(harness_.QueuedGolfMessages() > 0, c.screen == nullptr);
    if (c.screen) {
      EXPECT_TRUE(Called(c.screen));
    }
  }
}

TEST_F(Launch, PlayNowPlaysStrokePlayToItsEndAndGoesBackToTheMenus) {
  HarnessMode *game = Game(kModeStrokePlay, 2, 2);
  gCurrentScreen = nullptr;
  LaunchGame(nullptr);
  harness_.Pump();
  ASSERT_FALSE(harness_.trace.empty());
  EXPECT_EQ(harness_.trace.back(), kGolfEndGame);
  EXPECT_GE(game->holeEnds, 1);
  EXPECT_EQ(harness_.Count(FlowCall::kExitGameToMenus), 1);
  // The description was read from the course's "COURSE.DAT".
  EXPECT_EQ(std::string(gCourseDescription).rfind("Parkland golf among old oaks, par 72. A brook", 0), 0u);
}

TEST_F(Launch, CourseDescription) {
  std::string numbers;
  for (int i = 0; i < 20; ++i) numbers += "4 " + std::to_string(300 + i) + "\r\n";
  const std::string head = numbers + "Par 72\r\nName\r\n";
  std::string nine;
  for (int i = 1; i <= 9; ++i) nine += "line" + std::to_string(i) + "\r\n";
  const std::string longLine(100, 'x');
  std::string eightLong;
  for (int i = 0; i < 8; ++i) eightLong += longLine + "\r\n";
  const struct {
    const char *what;
    std::string text;
    std::string description;
  } cases[] = {
      {"nine lines: eight kept", head + nine, "line1 line2 line3 line4 line5 line6 line7 line8"},
      {"fewer lines", head + "one\r\ntwo\r\n", "one two"},
      {"a line without CR adds nothing", head + "one\r\ntwo\nthree\r\n", "one three"},
      {"the last line without a line feed", head + "one\r\ntwo\r", "one two"},
      {"fewer than 20 number lines", "1 2\r\n3 4\r\n", ""},
      {"no digit at all", "no numbers here", ""},
      {"over-long", head + eightLong, (longLine + ' ').append(longLine + ' ').append(longLine + ' ')
                                          .append(longLine + ' ').append(longLine + ' ').append(longLine + ' ')
                                          .append(longLine.substr(0, 639 - 606))},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    char out[kCourseDescriptionBytes];
    std::fill(std::begin(out), std::end(out), '?');
    BuildCourseDescription(c.text, out, sizeof out);
    EXPECT_EQ(std::string(out), c.description);
  }
}

TEST_F(Launch, CourseFilesDecideTheFolder) {
  Game(kModeStrokePlay, 1);
  gCourseSpec = {};
  ASSERT_EQ(FindCourseFiles(), 0);
  char folder[300] = {};
  JW_GetFolderName(&gCourseSpec, folder, sizeof folder);
  const std::string path = folder;
  ASSERT_GE(path.size(), 6u);
  EXPECT_EQ(StrCompareNoCase(path.substr(path.size() - 6).c_str(), "HARROW"), 0) << path;
  EXPECT_TRUE(JW_FileExists(&gCourseSpec, "H01.HNF"));
}

// A course folder without its practice file, and no disc: one prompt, then
// the search ends with "file not found" and the description stays.
TEST_F(Launch, CourseWithoutPracticeFilePromptsOnceThenGivesUp) {
  const fs::path course = scratch_ / "DATA" / "COURSES" / "HARROW";
  fs::create_directories(course);
  const fs::path source = fs::path(QRL_TEST_PROGRAM_DIR) / "DATA" / "COURSES" / "HARROW";
  for (const char *name : {"COURSE.DAT", "H01.HNF"}) fs::copy_file(source / name, course / name);
  PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, scratch_.string(), "QRL3D"}});
  PLAT_FilesForgetAll();
  Game(kModeStrokePlay, 1);
  std::snprintf(gCourseDescription, sizeof gCourseDescription, "%s", "before");
  harness_.boxes.clear();
  EXPECT_EQ(FindCourseFiles(), 7);
  EXPECT_EQ(harness_.boxes.size(), 1u);
  EXPECT_STREQ(gCourseDescription, "before");
}

// A season started from the menus first checks that every qualifying
// event's courses are installed: with one course folder gone (and no disc)
// the player is asked for the disc that holds it; with all there, nothing.
TEST_F(Launch, ASeasonAsksForTheDiscOfACourseThatIsNotInstalled) {
  const fs::path program(QRL_TEST_PROGRAM_DIR);
  fs::create_directories(scratch_ / "DATA" / "COURSES");
  fs::create_directory_symlink(program / "schedule", scratch_ / "schedule");
  for (const auto &entry : fs::directory_iterator(program / "DATA"))
    if (entry.path().filename() != "COURSES")
      fs::create_directory_symlink(entry.path(), scratch_ / "DATA" / entry.path().filename());
  for (const auto &entry : fs::directory_iterator(program / "DATA" / "COURSES"))
    if (entry.path().filename() != "SALTMARSH")
      fs::create_directory_symlink(entry.path(), scratch_ / "DATA" / "COURSES" / entry.path().filename());
  SetFrontEndServices(nullptr);
  // The schedules' keywords are words of the game's texts.
  gGameTextLookup = LookupGameText;
  const std::string programEnv = std::getenv("QRL_PROGRAM_DIR") ? std::getenv("QRL_PROGRAM_DIR") : "";
  struct Restore {
    std::string program;
    ~Restore() {
      if (program.empty())
        unsetenv("QRL_PROGRAM_DIR");
      else
        setenv("QRL_PROGRAM_DIR", program.c_str(), 1);
      gGameTextLookup = nullptr;
      Schedule::Dispose(&gSeasonSchedule);
    }
  } restore{programEnv};
  for (const bool installed : {true, false}) {
    SCOPED_TRACE(installed ? "every course installed" : "SALTMARSH removed");
    if (!installed) {
      setenv("QRL_PROGRAM_DIR", scratch_.c_str(), 1);
      PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, scratch_.string(), "QRL3D"}});
      PLAT_FilesForgetAll();
      ASSERT_EQ(SetUpDataFolders(), 0);
      ASSERT_EQ(BuildCourseCatalogue(), 0);
      // The program's own courses stay catalogued; the one without its
      // folder counts as not installed.
      ASSERT_TRUE(IsCourseNotInstalled(FindCourseByName("SALTMARSH")));
      ASSERT_FALSE(IsCourseNotInstalled(FindCourseByName("HARROW")));
    }
    ASSERT_TRUE(CreateGameForMode(kModeSeason));
    const char *prompt = FrontEnd().prepareSeasonEvent(gCurrentGame);
    if (installed) {
      EXPECT_EQ(prompt, nullptr);
      EXPECT_GT(Schedule::GetEventCount(&gSeasonSchedule), 0);  // the check read real events
    } else {
      ASSERT_NE(prompt, nullptr);
      const std::string text = prompt;
      EXPECT_EQ(text.rfind("Sample Courses\n", 0), 0u) << text;
      EXPECT_NE(text.find(GameText("gPleaseInsertCDToPlayThisCourse", 0, "Please insert")), std::string::npos);
    }
  }
}

// The front end's own save and hole mask: the practice game gets its holes,
// and a game that is not current is saved as itself, the current one kept;
// the file reads back into a practice game with the same holes.
TEST_F(Launch, FrontEndSavesTheGivenGameAndSetsThePracticeHoles) {
  PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, scratch_.string(), "QRL3D"}});
  PLAT_FilesForgetAll();
  SetFrontEndServices(nullptr);
  ASSERT_TRUE(CreateGameForMode(kModePractice));
  auto *practice = dynamic_cast<PracticeGame *>(gCurrentGame);
  ASSERT_NE(practice, nullptr);
  FrontEnd().setPracticeHoleMask(practice, 1u << 4 | 1u << 9);
  EXPECT_EQ(practice->practiceHoleMask, 1u << 4 | 1u << 9);

  JW_FileSpec folder;
  ASSERT_EQ(GetSavedGamesFolder(&folder), 0);
  GameModeBase other;
  gCurrentGame = &other;
  EXPECT_EQ(FrontEnd().saveGameToFile(practice, &folder, gLastGameFileName), 0);
  EXPECT_EQ(gCurrentGame, &other);
  gCurrentGame = practice;
  ASSERT_TRUE(JW_FileExists(&folder, gLastGameFileName));

  FrontEnd().setPracticeHoleMask(practice, 1);
  ASSERT_EQ(LoadGameFromFile(&folder, gLastGameFileName, 0), 0);
  auto *loaded = dynamic_cast<PracticeGame *>(gCurrentGame);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->practiceHoleMask, 1u << 4 | 1u << 9);
  // A game that is not a practice game keeps no mask and nothing fails.
  FrontEnd().setPracticeHoleMask(&other, 2);
}

}  // namespace
