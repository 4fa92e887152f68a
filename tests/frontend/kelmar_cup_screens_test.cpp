// The team cup's stages on a started display over the data tool's art,
// fonts and courses: the side and its options, the members and their
// random draw, the pairs, the schedule and singles, the score line, the
// tee-off and the play-off.
#include "frontend/cup/kelmar_cup_screens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "course/course_catalogue.h"
#include "frontend/frontend_seams.h"
#include "frontend/main_menu.h"
#include "game/flow/current_game.h"
#include "game/flow/player_group.h"
#include "game/game_seams.h"
#include "game/modes/team_cup.h"
#include "game/records/golfer_roster.h"
#include "platform/platform.h"
#include "support/png_image.h"
#include "sys/datafolders.h"
#include "sys/util/rand.h"
#include "ui/controls/push_button.h"
#include "ui/controls/tree_list_box.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"
#include "ui_display_fixture.h"

namespace {

// Filled by the service lambdas installed in SetUp. They capture nothing, so the log has to live
// outside the fixture; SetUp clears it to keep one test's calls out of the next.
std::vector<std::string> gCalls;

// Rows come back in list order, disabled ones included. A null list gives an empty vector, so a
// list pointer that a closed screen has reset can be passed.
std::vector<std::string> Texts(const TreeListBox *list) {
  std::vector<std::string> out;
  for (TreeListItem *i = list ? list->Items() : nullptr; i; i = i->next) out.emplace_back(i->Text());
  return out;
}

// A golfer already taken stays in the source list as a disabled row, so this gives those still
// free while Texts gives them all.
std::vector<std::string> EnabledTexts(const TreeListBox *list) {
  std::vector<std::string> out;
  for (TreeListItem *i = list ? list->Items() : nullptr; i; i = i->next)
    if (i->Enabled()) out.emplace_back(i->Text());
  return out;
}

// The screen's buttons whose action is the one given.
std::vector<PushButton *> ButtonsOf(UiScreen *screen, ControlAction action) {
  // The cast yields null for controls of other kinds, which drops them. Buttons keep the screen's
  // control order, and the schedule test compares their ids in that order.
  std::vector<PushButton *> out;
  for (uint32_t i = 0; i < screen->ControlCount(); ++i)
    if (auto *b = dynamic_cast<PushButton *>(screen->ControlAt(i)); b && b->Action() == action) out.push_back(b);
  return out;
}

// The whole caption must match, not a part of it. A button without a caption, or a null caption
// asked for, counts as not shown.
bool Shows(UiScreen *screen, const char *caption) {
  for (uint32_t i = 0; i < screen->ControlCount(); ++i)
    if (auto *b = dynamic_cast<PushButton *>(screen->ControlAt(i));
        b && b->Caption() && caption && std::string(b->Caption()) == caption)
      return true;
  return false;
}

// Gives each test a new cup game, cleared cup front-end state and a roster with every golfer
// installed. The handlers are called directly with these globals in place, so whatever a test
// changes in them must be undone in TearDown.
class CupScreens : public uitest::OnDisplay {
 protected:
  void SetUp() override {
    uitest::OnDisplay::SetUp();
    SetLanguage(1);
    ASSERT_EQ(SetUpDataFolders(), 0);
    ASSERT_EQ(AllocCourseCatalogue(), 0);
    ASSERT_EQ(BuildCourseCatalogue(), 0);
    InstallGameModeLinks();
    // The roster is a global that tests edit, for example by marking a golfer as not installed.
    // The copy taken here is what TearDown writes back.
    savedRoster_ = std::make_unique<GolferRosterTable>(GolferRoster);
    GolferRoster = BuiltInGolferTable();
    GolferRoster.proCount = kProGolfers;
    // With every golfer installed, what the lists offer depends on the side and the roster, not on
    // the machine's own data.
    for (GolferInfo &info : GolferRoster.golferInfo) info.installed = 1;
    gCalls.clear();
    FrontEndServices s;
    // Nothing reaches the disk: the name is logged and 0 returned, so tests can count the saves.
    s.saveGameToFile = [](GameModeBase *, JW_FileSpec *, const char *name) -> int16_t {
      gCalls.push_back(std::string("save ") + name);
      return 0;
    };
    s.stopAmbienceAndMusic = [] { gCalls.push_back("stop music"); };
    s.startRangeAmbience = [] { gCalls.push_back("range ambience"); };
    s.startCupMusic = [] { gCalls.push_back("cup music"); };
    SetFrontEndServices(&s);
    gKelmarCup = KelmarCupFrontEnd{};
    // cup_ and gCurrentGame are the same object. The global is the one deleted in TearDown; cup_
    // only gives tests access to the cup's own methods and must not be deleted too.
    cup_ = new KelmarCupMatch;
    gCurrentGame = cup_;
    cup_->courseSelection.LoadCourseNames(static_cast<uint16_t>(FindCourseByName("HARROW")));
    // Any message box is answered with Cancel at once, so a test cannot stall waiting for a
    // player.
    PLAT_SetMessageBoxHook([](const char *, const char *, uint32_t) { return PLAT_IDCANCEL; });
  }
  void TearDown() override {
    // The screen goes first, while the game, the roster and the cup state it was opened on still
    // exist.
    delete gCurrentScreen;
    gCurrentScreen = nullptr;
    DeleteMenuLight();
    TakeClicks();
    SetCurrentPlayer(nullptr);
    // This also frees the object cup_ points to.
    delete gCurrentGame;
    gCurrentGame = nullptr;
    gKelmarCup = KelmarCupFrontEnd{};
    GolferRoster = *savedRoster_;
    SetFrontEndServices(nullptr);
    PLAT_SetMessageBoxHook(nullptr);
    SetDataFolderServices({});
    FreeCourseCatalogue();
    FreeAllStrings();
    uitest::OnDisplay::TearDown();
  }
  // Reads the work page, so a screen must have been drawn there first. The pitch is in bytes and a
  // 565 pixel takes two, hence the halving to get the row step in pixels.
  static testsupport::RgbImage PageImage() {
    const WINDOW *w = gPageWorlds[gWorkPage].window;
    return testsupport::RgbFrom565(reinterpret_cast<const uint16_t *>(w->pixels), w->width, 600, w->pitch / 2);
  }
  // Reads the names from the game, not from the list on screen, so comparing the two shows whether
  // they stay in step.
  std::vector<std::string> Roster(uint16_t team) {
    std::vector<std::string> out;
    for (uint16_t m = 0; m < kCupRosterSize; ++m) out.emplace_back(cup_->GetRosterEntry(team, m)->name);
    return out;
  }
  // A full team of the members screen, drawn from the tick.
  void RandomTeam(uint32_t tick) {
    // The tick must be set before the draw. A fixed value makes a team repeatable, which the
    // reference picture relies on, and two different values serve to get two different teams.
    now_ = tick;
    PickRandomTeam(nullptr);
  }
  KelmarCupMatch *cup_ = nullptr;
  std::unique_ptr<GolferRosterTable> savedRoster_;
};

// ---- the side ------------------------------------------------------------------------

TEST_F(CupScreens, TheOtherSideClearsTheCompletedListsTheSameSideKeepsThem) {
  OpenKelmarCupTeamScreen();
  ASSERT_NE(dynamic_cast<KelmarCupTeamScreen *>(gCurrentScreen), nullptr);
  EXPECT_EQ(cup_->courseSelection.holeCount, 18);
  // Both flags are set by hand as if the lists were finished. Choosing the first side again must
  // leave them at 1; only the change to the second side resets them.
  gKelmarCup.teamComplete = gKelmarCup.pairsComplete = 1;
  ChooseFirstTeam(nullptr);
  EXPECT_EQ(gKelmarCup.teamComplete, 1u);
  EXPECT_EQ(gKelmarCup.pairsComplete, 1u);
  ChooseSecondTeam(nullptr);
  EXPECT_EQ(cup_->userTeam, 1);
  EXPECT_EQ(gKelmarCup.teamComplete, 0u);
  EXPECT_EQ(gKelmarCup.pairsComplete, 0u);
  EXPECT_EQ(gKelmarCup.secondTeamButton->normalColour_, 0xFFE4B800u);
  EXPECT_EQ(gKelmarCup.firstTeamButton->normalColour_, 0xFF006E5Eu);
}

TEST_F(CupScreens, TheSkillStepsBothWaysAndFastPlayTogglesIntoTheGame) {
  cup_->SetComputerSkill(0);
  cup_->SetFastPlay(false);
  OpenKelmarCupTeamScreen();
  PushButton *skill = gKelmarCup.skillButton;
  ASSERT_NE(skill, nullptr);
  EXPECT_STREQ(skill->Caption(), gPoorStr);
  // The handler takes its direction from this flag, set here in place of a real right click. From
  // 0 the step back wraps to 4, and the left click that follows wraps from 4 to 0.
  skill->rightButton_ = 1;
  CycleComputerSkill(skill);
  EXPECT_EQ(cup_->GetComputerSkill(), 4u);
  EXPECT_STREQ(skill->Caption(), gSpectacularStr);
  skill->rightButton_ = 0;
  CycleComputerSkill(skill);
  EXPECT_EQ(cup_->GetComputerSkill(), 0u);
  EXPECT_STREQ(gKelmarCup.fastPlayButton->Caption(), gOffStr);
  ToggleFastPlay(gKelmarCup.fastPlayButton);
  EXPECT_TRUE(cup_->IsFastPlay());
  EXPECT_STREQ(gKelmarCup.fastPlayButton->Caption(), gOnStr);
  // Every change is written as the last game at once.
  EXPECT_GE(std::count(gCalls.begin(), gCalls.end(), "save LastGame.dat"), 5);
}

// ---- the members ---------------------------------------------------------------------

TEST_F(CupScreens, EachSidesListOfAvailableGolfers) {
  // Pins the name first, since the rest of the test treats this one golfer as the exception to the
  // split at kStockGolfers.
  EXPECT_STREQ(kCupSecondTeamGolfer, "Anders Moll");
  OpenKelmarCupMembersScreen();
  const std::vector<std::string> first = Texts(gKelmarCup.availableList);
  EXPECT_EQ(std::count(first.begin(), first.end(), kCupSecondTeamGolfer), 0);
  // The first side is offered the golfers from kStockGolfers upward, each exactly once, except the
  // one reserved for the second side.
  for (int g = kStockGolfers; g < kRosterGolfers; ++g)
    if (std::string(GolferRoster.displayNames[g]) != kCupSecondTeamGolfer) {
      EXPECT_EQ(std::count(first.begin(), first.end(), GolferRoster.displayNames[g]), 1) << g;
    }
  cup_->userTeam = 1;
  OpenKelmarCupMembersScreen();
  const std::vector<std::string> second = Texts(gKelmarCup.availableList);
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(second.front(), kCupSecondTeamGolfer);
  // Behind the reserved golfer in front, the second side has only roster rows below kStockGolfers.
  for (size_t i = 1; i < second.size(); ++i) EXPECT_LT(FindRosterGolferByName(second[i].c_str()), kStockGolfers);
  // A built-in golfer not installed is not offered.
  GolferRoster.golferInfo[FindRosterGolferByName(kCupSecondTeamGolfer)].installed = 0;
  OpenKelmarCupMembersScreen();
  EXPECT_EQ(std::count(Texts(gKelmarCup.availableList).begin(), Texts(gKelmarCup.availableList).end(),
                       kCupSecondTeamGolfer),
            0);
}

// A golfer is his name: with a row for each kind of profile he still joins
// once, and the random draw ends when every golfer has joined.
TEST_F(CupScreens, AGolferWithTwoRowsJoinsOnceAndTheDrawEnds) {
  OpenKelmarCupMembersScreen();
  TreeListBox *available = gKelmarCup.availableList;
  TreeListBox *members = gKelmarCup.membersList;
  available->Clear();
  // The list is refilled by hand so that one name stands on rows 0 and 2, with a different golfer
  // between them.
  available->AddItem("Pat Lowe", 0, nullptr);
  available->AddItem("Sam Reed", 1, nullptr);
  available->AddItem("Pat Lowe", 2, nullptr);
  available->FindItem(0)->Select();
  AddSelectedGolferToTeam(nullptr);
  available->FindItem(2)->Select();
  AddSelectedGolferToTeam(nullptr);
  EXPECT_EQ(Texts(members), (std::vector<std::string>{"Pat Lowe"}));
  // Joining from row 0 disables row 2 as well, because rows are matched by name. Only Sam Reed is
  // left to choose.
  EXPECT_EQ(EnabledTexts(available), (std::vector<std::string>{"Sam Reed"}));
  EXPECT_STREQ(cup_->GetRosterEntry(0, 0)->name, "Pat Lowe");
  // Only one free golfer remains, so the draw must stop at two members. A loop that insisted on
  // twelve would never end here.
  RandomTeam(5000);
  EXPECT_EQ(Texts(members), (std::vector<std::string>{"Pat Lowe", "Sam Reed"}));
  members->FindItem(0)->Select();
  RemoveGolferFromTeam(nullptr);
  // Removal also works by name and frees both rows. Sam Reed is still a member, so his row stays
  // disabled.
  EXPECT_EQ(EnabledTexts(available), (std::vector<std::string>{"Pat Lowe", "Pat Lowe"}));
}

TEST_F(CupScreens, RandomAtTwelveReplacesTheWholeTeam) {
  OpenKelmarCupMembersScreen();
  RandomTeam(123457);
  const std::vector<std::string> first = Texts(gKelmarCup.membersList);
  ASSERT_EQ(first.size(), 12u);
  // A set drops repeats, so twelve entries mean twelve different golfers.
  EXPECT_EQ(std::set<std::string>(first.begin(), first.end()).size(), 12u);
  EXPECT_EQ(Roster(0), first);
  // The team is already full, so this draw has to start over instead of filling gaps.
  RandomTeam(987651);
  const std::vector<std::string> second = Texts(gKelmarCup.membersList);
  ASSERT_EQ(second.size(), 12u);
  EXPECT_NE(second, first);
  // Exactly the new members are taken from the list.
  for (TreeListItem *i = gKelmarCup.availableList->Items(); i; i = i->next)
    EXPECT_EQ(i->Enabled(), std::count(second.begin(), second.end(), i->Text()) == 0) << i->Text();
  EXPECT_EQ(Roster(0), second);
}

// Continue completes the team at random, and the pairs the same way.
TEST_F(CupScreens, ContinueCompletesTheMembersAndThePairs) {
  OpenKelmarCupMembersScreen();
  // One member is picked by hand, leaving eleven to the draw. He must still be first in the roster
  // afterwards.
  gKelmarCup.availableList->FindItem(3)->Select();
  AddSelectedGolferToTeam(nullptr);
  const std::string chosen = Texts(gKelmarCup.membersList).front();
  // The side and members screens keep the music playing; the pairs start it.
  EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "cup music"), 0);
  now_ = 777777;
  // Enter takes the same way as Continue: the team is filled up, the flag set and the pairs screen
  // opened.
  EXPECT_EQ(gCurrentScreen->OnKeyDown(kUiKeyEnter), 1);
  ASSERT_NE(dynamic_cast<KelmarCupPairingScreen *>(gCurrentScreen), nullptr);
  EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "cup music"), 1);
  EXPECT_EQ(gKelmarCup.teamComplete, 1u);
  // The pointer is reset when its screen closes, so later code cannot reach a freed list.
  EXPECT_EQ(gKelmarCup.membersList, nullptr);
  const std::vector<std::string> roster = Roster(0);
  EXPECT_EQ(roster.front(), chosen);
  EXPECT_EQ(std::set<std::string>(roster.begin(), roster.end()).size(), 12u);
  EXPECT_EQ(Texts(gKelmarCup.pairSourceList), roster);
  EXPECT_TRUE(Shows(gCurrentScreen, gStrBack));
  EXPECT_TRUE(Shows(gCurrentScreen, gModeName[9]));  // foursomes first
  gKelmarCup.pairSourceList->FindItem(4)->Select();
  AddSelectedGolferToPairs(nullptr);
  gKelmarCup.pairSourceList->FindItem(7)->Select();
  AddSelectedGolferToPairs(nullptr);
  // A match stores the golfer's index in the team's roster, not his name: rows 4 and 7 of the
  // source list become golfers 4 and 7 of the first match.
  EXPECT_EQ(cup_->GetMatchGolfer(0, 0, 0), 4);
  EXPECT_EQ(cup_->GetMatchGolfer(0, 0, 1), 7);
  EXPECT_EQ(gCurrentScreen->OnKeyDown(kUiKeyEnter), 1);
  ASSERT_NE(dynamic_cast<KelmarCupScheduleScreen *>(gCurrentScreen), nullptr);
  EXPECT_EQ(gKelmarCup.pairsComplete, 1u);
  // Five matches of two golfers need ten different indices, so two of the twelve sit out. A
  // repeated golfer would make the set smaller than ten.
  std::set<uint16_t> paired;
  for (uint16_t m = 0; m < 5; ++m)
    for (uint16_t w = 0; w < 2; ++w) paired.insert(cup_->GetMatchGolfer(0, m, w));
  EXPECT_EQ(paired.size(), 10u);
  EXPECT_EQ(cup_->GetMatchGolfer(0, 0, 0), 4);
  // Back on the pairs the stored pairs show, their golfers taken.
  EXPECT_EQ(gCurrentScreen->OnKeyDown(kUiKeyEscape), 1);
  ASSERT_NE(dynamic_cast<KelmarCupPairingScreen *>(gCurrentScreen), nullptr);
  // The list has one row per golfer, so five pairs make ten rows and two source rows stay enabled.
  EXPECT_EQ(Texts(gKelmarCup.pairList).size(), 10u);
  EXPECT_EQ(EnabledTexts(gKelmarCup.pairSourceList).size(), 2u);
  // Random with ten pairs draws them all anew.
  now_ = 31337;
  PickRandomPairs(nullptr);
  EXPECT_EQ(Texts(gKelmarCup.pairList).size(), 10u);
  EXPECT_EQ(EnabledTexts(gKelmarCup.pairSourceList).size(), 2u);
}

TEST_F(CupScreens, MembersScreenMatchesItsReference) {
  OpenKelmarCupMembersScreen();
  // The tick is fixed because the picture shows the names drawn; a different one would give a
  // different team and no match.
  RandomTeam(424242);
  gKelmarCup.screen->Show(0);
  const auto match = testsupport::MatchReference(PageImage(), std::string(FRONTEND_TEST_REFERENCES) + "/cup_members.png", 40.0,
                                                 (std::filesystem::temp_directory_path() / "failed_cup_members.png").string());
  EXPECT_TRUE(match.matched) << match.message;
}

// ---- the series ----------------------------------------------------------------------

TEST_F(CupScreens, ASecondSeriesStartsWithEmptyPairsAndNoWayBack) {
  // Series are five matches long, so match 5 is the first of the second one and its pairs have yet
  // to be chosen.
  cup_->currentMatch = 5;
  OpenKelmarCupPairingScreen();
  EXPECT_TRUE(Texts(gKelmarCup.pairList).empty());
  EXPECT_FALSE(Shows(gCurrentScreen, gStrBack));
  EXPECT_TRUE(Shows(gCurrentScreen, gModeName[10]));  // four-ball
  UiScreen *pairs = gCurrentScreen;
  EXPECT_EQ(pairs->OnKeyDown(kUiKeyEscape), 1);
  // Escape is taken but changes nothing, so the same screen object is still current.
  EXPECT_EQ(gCurrentScreen, pairs);
}

TEST_F(CupScreens, TheScheduleGoesBackOnlyBeforeASeriesFirstMatch) {
  for (uint16_t match : {0, 1, 4, 5, 7, 10, 14, 15, 19}) {
    cup_->currentMatch = match;
    OpenKelmarCupScheduleScreen();
    // True only for the first match of a series: 10 % 5 is 0 and offers the way back, 14 % 5 is 4
    // and does not.
    const bool back = match % 5 == 0;
    EXPECT_EQ(Shows(gCurrentScreen, gStrBack), back) << match;
    gCurrentScreen->OnKeyDown(kUiKeyEscape);
    // Told apart by what the screen is: the way back frees the schedule,
    // and the pairing screen may take its address.
    EXPECT_EQ(dynamic_cast<KelmarCupPairingScreen *>(gCurrentScreen) != nullptr, back) << match;
    EXPECT_EQ(dynamic_cast<KelmarCupScheduleScreen *>(gCurrentScreen) != nullptr, !back) << match;
  }
}

TEST_F(CupScreens, ADecidedMatchHasNoToggleAndTwoTogglesRestore) {
  cup_->currentMatch = 10;
  for (uint16_t t = 0; t < 2; ++t) {
    // Results are signed per side, so one match is stored as 5 and -5. After 14 of 18 holes four
    // remain, fewer than the lead of five, which decides it.
    cup_->SetMatchResult(t, 12, t == 0 ? 5 : -5);  // five up with four to play
    cup_->SetMatchHolesPlayed(t, 12, 14);
  }
  OpenKelmarCupScheduleScreen();
  std::vector<PushButton *> toggles = ButtonsOf(gCurrentScreen, ToggleMatchPlayOrSim);
  std::vector<uint16_t> ids;
  for (PushButton *b : toggles) ids.push_back(b->Id());
  // The button ids are match numbers. The series runs from 10 to 14, and the decided match 12 is
  // left out.
  EXPECT_EQ(ids, (std::vector<uint16_t>{10, 11, 13, 14}));
  PushButton *first = toggles.front();
  // Kind 0 is a match to be played and 1 a simulated one; the caption follows the kind.
  ASSERT_EQ(cup_->GetMatchKind(0, 10), 0u);
  EXPECT_STREQ(first->Caption(), gStrPlayMatch);
  ToggleMatchPlayOrSim(first);
  EXPECT_EQ(cup_->GetMatchKind(0, 10), 1u);
  EXPECT_STREQ(first->Caption(), gStrSimMatch);
  ToggleMatchPlayOrSim(first);
  EXPECT_EQ(cup_->GetMatchKind(0, 10), 0u);
  EXPECT_STREQ(first->Caption(), gStrPlayMatch);
  // The other side's choice is never touched.
  cup_->userTeam = 1;
  // The handler looks up the user's side at the time of the click, so the same button now changes
  // side 1.
  ToggleMatchPlayOrSim(first);
  EXPECT_EQ(cup_->GetMatchKind(1, 10), 1u);
  EXPECT_EQ(cup_->GetMatchKind(0, 10), 0u);
}

TEST_F(CupScreens, ScheduleMatchesItsReference) {
  OpenKelmarCupScheduleScreen();
  const auto match = testsupport::MatchReference(PageImage(), std::string(FRONTEND_TEST_REFERENCES) + "/cup_schedule.png", 40.0,
                                                 (std::filesystem::temp_directory_path() / "failed_cup_schedule.png").string());
  EXPECT_TRUE(match.matched) << match.message;
}

TEST_F(CupScreens, SinglesMeetMemberForMember) {
  // Every singles slot is first filled with golfer 11, so the expected order can only come from
  // opening the screen.
  for (uint16_t t = 0; t < 2; ++t)
    for (uint16_t m = 20; m < kCupMatches; ++m) cup_->SetMatchGolfer(t, m, 0, 11);
  cup_->currentMatch = 20;
  OpenKelmarCupSinglesScreen();
  // The twelve singles are matches 20 to 31, with member r of one side against member r of the
  // other: match 23 is golfer 3 against golfer 3.
  for (uint16_t r = 0; r < kCupRosterSize; ++r) {
    EXPECT_EQ(cup_->GetMatchGolfer(0, static_cast<uint16_t>(20 + r), 0), r);
    EXPECT_EQ(cup_->GetMatchGolfer(1, static_cast<uint16_t>(20 + r), 0), r);
  }
  EXPECT_EQ(ButtonsOf(gCurrentScreen, ToggleMatchPlayOrSim).size(), 12u);
  EXPECT_FALSE(Shows(gCurrentScreen, gStrBack));
  EXPECT_EQ(gCurrentScreen->OnKeyDown(kUiKeyEscape), 1);
  EXPECT_EQ(gCurrentScreen, gMainMenuScreen);
}

TEST_F(CupScreens, TheScoreLineSharesHalvedMatches) {
  // Each side gets half a point per halved match: 10 and 6 won with 3 halved give 10 + 1.5 and 6 +
  // 1.5. With an even number halved, as in 8, 6 and 2, no decimal is printed.
  const struct {
    uint32_t won0, won1, halved;
    const char *line;
  } cases[] = {{10, 6, 3, "11.5 - 7.5"}, {0, 0, 1, "0.5 - 0.5"}, {8, 6, 2, "9 - 7"}, {3, 1, 0, "3 - 1"}};
  for (const auto &c : cases) {
    char line[32];
    FormatKelmarCupScore(c.won0, c.won1, c.halved, line, sizeof line);
    EXPECT_STREQ(line, c.line);
  }
  cup_->SetTeamMatchesWon(0, 10);
  cup_->SetTeamMatchesWon(1, 6);
  // The halved matches are set through side 0 alone, yet the line on screen adds them to both
  // sides.
  cup_->SetTeamMatchesHalved(0, 3);
  cup_->currentMatch = 20;
  OpenKelmarCupSinglesScreen();
  EXPECT_TRUE(Shows(gCurrentScreen, "11.5 - 7.5"));
}

// ---- the tee ---------------------------------------------------------------------------

// Without the course's files (and the disc prompt declined) no match
// starts: the schedule stays.
TEST_F(CupScreens, MissingCourseFilesKeepTheSchedule) {
  // Starts from the current services and replaces a single one, so the others keep working.
  // TearDown resets them all.
  DataFolderServices folders = GetDataFolderServices();
  folders.loadCurrentCourseNames = [] { return false; };
  SetDataFolderServices(folders);
  OpenKelmarCupScheduleScreen();
  UiScreen *schedule = gCurrentScreen;
  // Set beforehand so that the failed tee-off can be seen to clear it.
  gKelmarCup.pairsComplete = 1;
  // The key must be queued before the call, because the prompt takes its input while
  // TeeOffKelmarCupMatch is still running.
  PLAT_PostMessage(gQueueWindow, WM_CHAR, kUiKeyEscape, 0);  // the disc prompt declined
  TeeOffKelmarCupMatch(nullptr);
  EXPECT_EQ(gCurrentScreen, schedule);
  EXPECT_EQ(gKelmarCup.pairsComplete, 0u);
  EXPECT_NE(std::find(gCalls.begin(), gCalls.end(), "range ambience"), gCalls.end());
  EXPECT_EQ(cup_->gameActive, 0u);
}

TEST_F(CupScreens, ThePlayOffSetsUpTheLastMatchOnADrawnHole) {
  // Static, so that the lambda can read it without a capture.
  static int32_t drawn = 0;
  gCupRandom = [] { return drawn; };
  // The draw is reduced to the course's 18 holes: 40 % 18 is 4, the value expected in firstHole.
  drawn = 40;  // hole 4 of 18
  for (uint16_t t = 0; t < 2; ++t) {
    // Kind 1 and golfer 9 are deliberately not what the play-off needs, so the zeros checked below
    // prove that it sets both itself.
    cup_->SetMatchKind(t, 31, 1);
    cup_->SetMatchGolfer(t, 31, 0, 9);
    cup_->SetMatchResult(t, 31, 0);
  }
  cup_->currentMatch = 31;
  StartKelmarCupPlayoff();
  EXPECT_EQ(cup_->playoff, 1u);
  EXPECT_EQ(gKelmarCup.playoffPending, 1u);
  EXPECT_EQ(cup_->courseSelection.firstHole, 4);
  EXPECT_EQ(cup_->courseSelection.holeCount, 1);
  for (uint16_t t = 0; t < 2; ++t) {
    EXPECT_EQ(cup_->GetMatchKind(t, 31), 0u);
    EXPECT_EQ(cup_->GetMatchGolfer(t, 31, 0), 0);
  }
  // The way back from a match asks for it by the cup's marker.
  EXPECT_EQ(FrontEnd().cupExtraMatch(), 1);
  EXPECT_EQ(FrontEnd().cupMatchNumber(), 31);
  // TearDown does not restore this hook, so it is put back here; otherwise later tests would keep
  // drawing 40.
  gCupRandom = Rand15;
}

}  // namespace
