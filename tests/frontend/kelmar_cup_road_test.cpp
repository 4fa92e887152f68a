// A team cup driven headless from the main menu's cup button through the
// harness: a course, the second side, random members, the pairs completed
// by Continue, two matches of the series switched, Tee Off; the harness
// plays the match and the way back opens the stage the next match needs,
// the singles after match 19 and the play-off after a level cup.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "course/course_catalogue.h"
#include "frontend/course_select_screen.h"
#include "frontend/cup/kelmar_cup_screens.h"
#include "frontend/frontend_seams.h"
#include "frontend/game_launch.h"
#include "frontend/main_menu.h"
#include "game/game_seams.h"
#include "game/hole_game_fixture.h"
#include "game/modes/team_cup.h"
#include "game/records/golfer_roster.h"
#include "platform/files_fs.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "sys/pending.h"
#include "ui/controls/push_button.h"
#include "ui/controls/tree_list_box.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"
#include "support/scratch_program.h"

namespace {

using namespace hole_games;

PushButton *ButtonCaptioned(UiScreen *screen, const char *caption) {
  for (uint32_t i = 0; screen && i < screen->ControlCount(); ++i)
    if (auto *b = dynamic_cast<PushButton *>(screen->ControlAt(i));
        b && b->Caption() && caption && std::string(b->Caption()) == caption)
      return b;
  return nullptr;
}

PushButton *ToggleOf(UiScreen *screen, uint16_t match) {
  for (uint32_t i = 0; screen && i < screen->ControlCount(); ++i)
    if (auto *b = dynamic_cast<PushButton *>(screen->ControlAt(i));
        b && b->Action() == ToggleMatchPlayOrSim && b->Id() == match)
      return b;
  return nullptr;
}

void Click(PushButton *button) {
  ASSERT_NE(button, nullptr);
  button->Action()(button);
}

int gBoards = 0;

class CupRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    PLAT_FilesSetRoots({testsupport::ProgramDrive(QRL_TEST_PROGRAM_DIR)});
    PLAT_FilesForgetAll();
    ASSERT_EQ(SetUpDataFolders(), 0);
    ASSERT_EQ(AllocCourseCatalogue(), 0);
    ASSERT_EQ(BuildCourseCatalogue(), 0);
    InstallGameModeLinks();
    SetLanguage(1);
    ClearAppActive();
    savedRoster_ = std::make_unique<GolferRosterTable>(GolferRoster);
    GolferRoster = BuiltInGolferTable();
    GolferRoster.proCount = kProGolfers;
    for (GolferInfo &info : GolferRoster.golferInfo) info.installed = 1;
    FrontEndServices s;
    // The shared program folder keeps no "LastGame.dat" from this cup.
    s.saveGameToFile = [](GameModeBase *, JW_FileSpec *, const char *) -> int16_t { return 0; };
    s.setMenuDisplay = [] {};
    SetFrontEndServices(&s);
    gKelmarCup = KelmarCupFrontEnd{};
    script_.Install(harness_);
    RecordMessageBoxes();
    gBoards = 0;
    gCupBoards.showScoreBoard = gCupBoards.showStandings = [] {
      ++gBoards;
      CloseGameDialog();
    };
    gCupBoards.showWinner = [](int32_t) {};
  }
  void TearDown() override {
    delete gCurrentScreen;
    gCurrentScreen = nullptr;
    DeleteMenuLight();
    SetCurrentPlayer(nullptr);
    delete gCurrentGame;
    gCurrentGame = nullptr;
    gKelmarCup = KelmarCupFrontEnd{};
    GolferRoster = *savedRoster_;
    gCupBoards = CupBoards{};
    gCupRandom = Rand15;
    gModeServices = ModeServices{};
    DrainQueue();
    ClearNotBuiltLog();
    SetFrontEndServices(nullptr);
    SetDataFolderServices({});
    FreeCourseCatalogue();
    FreeAllStrings();
    PLAT_FilesSetRoots({});
    PLAT_FilesForgetAll();
  }
  KelmarCupMatch *Cup() { return CurrentCup(); }
  // Tee Off on the stage, the match played to its end, and the way back.
  void PlayFromStage() {
    ASSERT_NE(gKelmarCup.screen, nullptr);
    Click(ButtonCaptioned(gCurrentScreen, gStrTeeOff));
    ASSERT_EQ(gCurrentScreen, nullptr) << "the match did not start";
    const size_t before = harness_.trace.size();
    harness_.Pump(200000);
    ASSERT_GT(harness_.trace.size(), before);
    EXPECT_EQ(harness_.trace.back(), kGolfEndGame);
    ShowFrontEndAfterGame();
  }

  GolfHarness harness_;
  ParFourScorecard card_;
  StrokeScript script_;
  std::unique_ptr<GolferRosterTable> savedRoster_;
};

TEST_F(CupRoad, FromTheCupButtonThroughTheSeriesToTheSinglesAndThePlayOff) {
  gCurrentGame = nullptr;
  ASSERT_TRUE(CreateGameForMode(0));
  OpenMainMenu(nullptr);
  Click(ButtonCaptioned(gCurrentScreen, gStrKelmCup));
  ASSERT_NE(dynamic_cast<KelmarCupCourseScreen *>(gCurrentScreen), nullptr);
  CourseChosen(gCourseList->FindItemByText("Saltmarsh Bay"));
  ASSERT_EQ(gCurrentScreen->OnKeyDown(kUiKeyEnter), 1);
  ASSERT_NE(dynamic_cast<KelmarCupTeamScreen *>(gCurrentScreen), nullptr);
  KelmarCupMatch *cup = Cup();
  ASSERT_NE(cup, nullptr);
  EXPECT_STREQ(cup->courseSelection.courseFullName, "SALTMARSH");
  Click(gKelmarCup.secondTeamButton);
  EXPECT_EQ(cup->userTeam, 1);
  Click(ButtonCaptioned(gCurrentScreen, gStrContinue));
  ASSERT_NE(dynamic_cast<KelmarCupMembersScreen *>(gCurrentScreen), nullptr);
  // The second side's list: its one built-in golfer (the sample data has
  // no profile flagged for it); the rest of its roster stays the cup's.
  Click(ButtonCaptioned(gCurrentScreen, gStrKelmCupRandom));
  EXPECT_EQ(CupListRows(gKelmarCup.membersList), 1);
  EXPECT_STREQ(cup->GetRosterEntry(1, 0)->name, kCupSecondTeamGolfer);
  Click(ButtonCaptioned(gCurrentScreen, gStrContinue));
  ASSERT_NE(dynamic_cast<KelmarCupPairingScreen *>(gCurrentScreen), nullptr);
  Click(ButtonCaptioned(gCurrentScreen, gStrContinue));  // the pairs completed at random
  ASSERT_NE(dynamic_cast<KelmarCupScheduleScreen *>(gCurrentScreen), nullptr);
  // Match 0 simulated, match 2 played: the first played match is 2.
  Click(ToggleOf(gCurrentScreen, 0));
  Click(ToggleOf(gCurrentScreen, 2));
  EXPECT_EQ(cup->GetMatchKind(1, 0), 1u);
  EXPECT_EQ(cup->GetMatchKind(1, 2), 0u);
  PlayFromStage();
  EXPECT_EQ(cup->currentMatch, 3);
  for (uint16_t m = 0; m <= 2; ++m) EXPECT_EQ(cup->IsMatchDecided(0, m), 1u) << m;
  ASSERT_NE(dynamic_cast<KelmarCupScheduleScreen *>(gCurrentScreen), nullptr);
  EXPECT_EQ(ButtonCaptioned(gCurrentScreen, gStrBack), nullptr);
  // The rest of the series is simulated: its end opens the next pairs.
  PlayFromStage();
  EXPECT_EQ(cup->currentMatch, 5);
  ASSERT_NE(dynamic_cast<KelmarCupPairingScreen *>(gCurrentScreen), nullptr);

  // The last four-ball played: the singles follow.
  cup->currentMatch = 19;
  cup->matchFormat = kCupFourBall;
  cup->SetMatchKind(1, 19, 0);
  OpenKelmarCupScheduleScreen();
  PlayFromStage();
  EXPECT_EQ(cup->currentMatch, 20);
  ASSERT_NE(dynamic_cast<KelmarCupSinglesScreen *>(gCurrentScreen), nullptr);

  // A cup level at 16 after the last singles goes to the play-off.
  for (uint16_t m = 0; m < kCupMatches; ++m) {
    const int32_t r = m < 16 ? 2 : -2;
    for (uint16_t t = 0; t < 2; ++t) {
      cup->SetMatchResult(t, m, m == 31 ? 0 : t == 0 ? r : -r);
      cup->SetMatchHolesPlayed(t, m, m == 31 ? 0 : 18);
    }
  }
  cup->currentMatch = 31;
  cup->matchFormat = kCupSingles;
  cup->SetMatchKind(1, 31, 0);
  for (int h = 0; h < 18; ++h) script_.holes[h] = {5, 4, 4, 4};  // team 1's golfer wins every hole
  OpenKelmarCupSinglesScreen();
  PlayFromStage();
  for (int h = 0; h < 18; ++h) script_.holes[h] = {3, 4, 4, 4};  // and team 0's the play-off
  ASSERT_EQ(cup->playoff, 1u);
  EXPECT_EQ(cup->GetTeamMatchesWon(0), cup->GetTeamMatchesWon(1));
  // The way back started the play-off: one hole, the teams' first golfers.
  EXPECT_EQ(gCurrentScreen, nullptr);
  EXPECT_EQ(cup->courseSelection.holeCount, 1);
  EXPECT_EQ(gKelmarCup.playoffPending, 1u);
  harness_.Pump(200000);
  EXPECT_EQ(harness_.trace.back(), kGolfEndGame);
  EXPECT_EQ(cup->playoff, 0u);
  EXPECT_EQ(cup->currentMatch, kCupMatches);
  EXPECT_EQ(cup->GetTeamMatchesWon(0), 1);
}

}  // namespace
