// The course selection and the multi-course event screen on a started
// display over the data tool's courses: the list and its selection, the
// logo's size and the beauty shot (its own or GENERAL's) on the page, the
// description by language, the online line's count, Tee Off into the game
// on the chosen course, the page against its reviewed picture; the events'
// list, description and the screen's way in and out.
#include "frontend/course_select_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "course_screen_fixture.h"
#include "frontend/multi_course_screen.h"
#include "frontend/practice_screen.h"
#include "game/events/schedule.h"
#include "game/flow/course_selection.h"
#include "game/flow/event_descriptor.h"
#include "ui/controls/tree_list_box.h"
#include "ui/game_text.h"

namespace {

using coursetest::Called;
using coursetest::gCalls;
using coursetest::ModeGame;

constexpr uint16_t kModeScheduledEvent = 12;

std::vector<std::string> Texts(const TreeListBox *list) {
  std::vector<std::string> out;
  for (TreeListItem *i = list ? list->Items() : nullptr; i; i = i->next) out.push_back(i->Text());
  return out;
}

class CourseScreen : public coursetest::Screens {
 protected:
  CourseSelectScreen *Open() {
    OpenCourseSelect(nullptr);
    return dynamic_cast<CourseSelectScreen *>(gCurrentScreen);
  }
};

TEST_F(CourseScreen, ListsTheCataloguedCoursesAndChoosingOneMakesItTheGames) {
  ModeGame *game = Use(kModeStrokePlay, "SALTMARSH");
  ASSERT_NE(Open(), nullptr);
  ASSERT_NE(gCourseList, nullptr);
  EXPECT_EQ(Texts(gCourseList), (std::vector<std::string>{"Harrow Glen", "Saltmarsh Bay"}));
  ASSERT_NE(gCourseList->Selected(), nullptr);
  EXPECT_STREQ(gCourseList->Selected()->Text(), "Saltmarsh Bay");
  EXPECT_EQ(gSelectedCourseIndex, FindCourseByName("SALTMARSH"));
  EXPECT_NE(std::strstr(gCourseDescription, "wind off the bay"), nullptr) << gCourseDescription;

  // The row already chosen changes nothing: the description is not rebuilt.
  std::strcpy(gCourseDescription, "kept");
  CourseChosen(gCourseList->Selected());
  EXPECT_STREQ(gCourseDescription, "kept");

  TreeListItem *harrow = gCourseList->FindItemByText("Harrow Glen");
  harrow->Select();
  CourseChosen(harrow);
  EXPECT_STREQ(game->courseSelection.courseFullName, "HARROW");
  EXPECT_EQ(gSelectedCourseIndex, harrow->row);
  EXPECT_NE(std::strstr(gCourseDescription, "brook crosses the course"), nullptr) << gCourseDescription;

  // Leaving writes the choice.
  gCalls.clear();
  OpenMainMenu(nullptr);
  EXPECT_TRUE(Called("save LastGame.dat"));
}

TEST_F(CourseScreen, LogoIsDrawnAtMost210WideAndTheBeautyShotFallsBackToGenerals) {
  const struct {
    int32_t w, h, drawnW, drawnH;
  } sizes[] = {{300, 100, 210, 70}, {150, 50, 150, 50}, {210, 31, 210, 31}, {420, 101, 210, 51}, {209, 90, 209, 90}};
  for (const auto &s : sizes) {
    int32_t w = 0, h = 0;
    CourseLogoDrawSize(s.w, s.h, &w, &h);
    EXPECT_EQ(w, s.drawnW) << s.w << "x" << s.h;
    EXPECT_EQ(h, s.drawnH) << s.w << "x" << s.h;
  }

  // Harrow Glen's logo is 300 x 100: on the page it ends at 210 x 70.
  Use(kModeStrokePlay, "HARROW");
  ASSERT_NE(Open(), nullptr);
  ASSERT_EQ(gCourseLogo.width, 300);
  EXPECT_TRUE(DrawnIn({430 + 200, 263 + 30, 430 + 210, 263 + 40}));
  EXPECT_FALSE(DrawnIn({430 + 211, 263, 430 + 300, 263 + 100}));
  EXPECT_FALSE(DrawnIn({430, 263 + 71, 430 + 210, 263 + 100}));
  // Its own beauty shot has a blue pond; Saltmarsh Bay has none of its
  // own and shows the grey one of GENERAL.
  const int pondX = 565 + 60, pondY = 370 + 125;
  ASSERT_EQ(gCourseBeauty.valid, 1);
  const uint32_t harrowPond = PixelAt(pondX, pondY);
  EXPECT_GT(harrowPond & 0xFF, 150u);
  CourseChosen(gCourseList->FindItemByText("Saltmarsh Bay"));
  ASSERT_EQ(gCourseBeauty.valid, 1);
  const uint32_t generalPond = PixelAt(pondX, pondY);
  EXPECT_NE(generalPond, harrowPond);
  EXPECT_LT(generalPond & 0xFF, 180u);
  EXPECT_EQ(gCourseLogo.width, 150);
  EXPECT_TRUE(DrawnIn({430 + 100, 263 + 20, 430 + 150, 263 + 30}));
  EXPECT_FALSE(DrawnIn({430 + 151, 263, 430 + 210, 263 + 50}));
}

TEST_F(CourseScreen, DescriptionOnlyInLanguagesOneAndSixAndTheDiscTextWithoutOne) {
  const JW_Rect box = {140, 505, 495, 550};
  for (int language : {1, 2, 6, 3}) {
    SCOPED_TRACE(language);
    SetLanguage(language);
    Use(kModeStrokePlay, "HARROW");
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(DrawnIn(box), language == 1 || language == 6);
  }
  // An empty description (the course's files not at hand) shows the disc
  // text in its place.
  SetLanguage(1);
  Use(kModeStrokePlay, "HARROW");
  ASSERT_NE(Open(), nullptr);
  gCourseDescription[0] = '\0';
  gCurrentScreen->DrawAll(0);
  static_cast<CourseScreenBase *>(gCurrentScreen)->Show(0);
  EXPECT_TRUE(DrawnIn(box));
}

// Each installed course's description reads as sentences (the table's line
// ends with its own full stop before the file's lines join it) and stays
// inside its strip above the help line, where the pointer's help box and the
// bottom band's buttons would otherwise cover its last lines.
TEST_F(CourseScreen, EveryDescriptionEndsAboveTheHelpLine) {
  SetLanguage(1);
  Use(kModeStrokePlay, "HARROW");
  ASSERT_NE(Open(), nullptr);
  const std::vector<std::string> courses = Texts(gCourseList);
  ASSERT_GE(courses.size(), 2u);
  for (const std::string &name : courses) {
    SCOPED_TRACE(name);
    CourseChosen(gCourseList->FindItemByText(name.c_str()));
    ASSERT_NE(gCourseDescription[0], '\0');
    gCurrentScreen->DrawAll(0);
    static_cast<CourseScreenBase *>(gCurrentScreen)->Show(0);
    EXPECT_TRUE(DrawnIn({140, 505, 495, 530}));
    EXPECT_FALSE(DrawnIn({130, 566, 505, 600})) << gCourseDescription;
  }
  EXPECT_NE(std::strstr(gCourseDescription, "par 72. "), nullptr) << gCourseDescription;
}

TEST_F(CourseScreen, OnlineCountIsOnePlusTheLobbysEntry) {
  CourseGameCount table[] = {{"Harrow Glen", 3}, {"Other Links", 9}};
  gCourseGameCounts = table;
  gCourseGameCountsSize = 2;
  EXPECT_EQ(OnlineCourseCount("Harrow Glen"), 4u);
  EXPECT_EQ(OnlineCourseCount("Saltmarsh Bay"), 1u);
  // A name that fills its field without an end matches nothing.
  CourseGameCount unterminated{};
  std::memset(unterminated.name, 'x', sizeof unterminated.name);
  unterminated.count = 5;
  gCourseGameCounts = &unterminated;
  gCourseGameCountsSize = 1;
  EXPECT_EQ(OnlineCourseCount(std::string(40, 'x').c_str()), 1u);
  gCourseGameCounts = nullptr;
  gCourseGameCountsSize = 0;
  EXPECT_EQ(OnlineCourseCount("Harrow Glen"), 1u);
}

TEST_F(CourseScreen, TeeOffStartsTheGameOnTheChosenCourse) {
  ModeGame *game = Use(kModeStrokePlay, "HARROW");
  ASSERT_NE(Open(), nullptr);
  TreeListItem *salt = gCourseList->FindItemByText("Saltmarsh Bay");
  salt->Select();
  CourseChosen(salt);
  TakeGolfMessages();
  gCalls.clear();
  EXPECT_EQ(gCurrentScreen->OnKeyDown(kUiKeyEnter), 1);
  EXPECT_EQ(gCurrentScreen, nullptr);  // the launch closed the screen
  EXPECT_TRUE(Called("start"));
  EXPECT_TRUE(Called("save LastGame.dat"));
  EXPECT_STREQ(game->courseSelection.courseFullName, "SALTMARSH");
  const std::vector<uint32_t> ids = TakeGolfMessages();
  EXPECT_NE(std::find(ids.begin(), ids.end(), uint32_t{kGolfGameStart}), ids.end());
}

TEST_F(CourseScreen, PracticeContinuesToThePracticeScreenAndEscapeGoesBackToTheGolfers) {
  Use(kModePractice, "HARROW");
  ASSERT_NE(Open(), nullptr);
  gCalls.clear();
  TeeOffClicked(nullptr);
  ASSERT_NE(gPracticeScreen, nullptr);
  EXPECT_EQ(gPracticeReturnFlag, 0u);
  EXPECT_FALSE(Called("start"));
  // The course screen's leaving put the practice holes back to hole 1.
  EXPECT_TRUE(Called("mask 1"));
  EXPECT_EQ(gPracticeHoleMask, 1u);

  ASSERT_NE(Open(), nullptr);
  gCalls.clear();
  EXPECT_EQ(gCurrentScreen->OnKeyDown(kUiKeyEscape), 1);
  EXPECT_TRUE(Called("golfer select"));
}

TEST_F(CourseScreen, TheCupsFormGoesOnByItsOwnStepAndEscapeToTheMainMenu) {
  ModeGame *game = Use(kModeStrokePlay, "HARROW");
  static int nexts = 0;
  nexts = 0;
  auto *screen = new KelmarCupCourseScreen([](GenericControl *) -> int32_t {
    ++nexts;
    return 0;
  });
  gCurrentScreen = screen;
  ASSERT_NE(gCourseList, nullptr);
  EXPECT_EQ(Texts(gCourseList), (std::vector<std::string>{"Harrow Glen", "Saltmarsh Bay"}));
  CourseChosen(gCourseList->FindItemByText("Saltmarsh Bay"));
  EXPECT_STREQ(game->courseSelection.courseFullName, "SALTMARSH");
  EXPECT_EQ(screen->OnKeyDown(kUiKeyEnter), 1);
  EXPECT_EQ(nexts, 1);
  EXPECT_EQ(gCurrentScreen->OnKeyDown(kUiKeyEscape), 1);
  EXPECT_EQ(gCurrentScreen, gMainMenuScreen);
}

TEST_F(CourseScreen, PageMatchesItsReference) {
  Use(kModeStrokePlay, "HARROW");
  ASSERT_NE(Open(), nullptr);
  const auto match = testsupport::MatchReference(PageImage(), std::string(FRONTEND_TEST_REFERENCES) + "/course_select.png", 40.0,
                                                 (std::filesystem::temp_directory_path() / "failed_course_select.png").string());
  EXPECT_TRUE(match.matched) << match.message;
}

// ---- the multi-course events ---------------------------------------------------------

std::vector<EventDescriptor> gEvents;

EventDescriptor Event(const char *name, int rounds, std::initializer_list<const char *> installed) {
  EventDescriptor e{};
  std::snprintf(e.name, sizeof e.name, "%s", name);
  e.rounds = rounds;
  for (const char *folder : installed) e.resolved[e.resolvedCount++] = FindCourseByName(folder);
  e.courseCount = e.resolvedCount;
  return e;
}

class EventScreen : public coursetest::Screens {
 protected:
  void SetUp() override {
    coursetest::Screens::SetUp();
    gEvents.clear();
    PreGameServices p;
    p.scheduleEventCount = [] { return static_cast<int32_t>(gEvents.size()); };
    p.scheduleEvent = [](int32_t i, EventDescriptor *out) -> int16_t {
      if (i < 0 || i >= static_cast<int32_t>(gEvents.size())) return 7;
      *out = gEvents[static_cast<size_t>(i)];
      return 0;
    };
    SetPreGameServices(&p);
  }
};

TEST_F(EventScreen, EventOverTwoCoursesAlternatesThemAndTeesOffOnTheFirst) {
  gEvents = {Event("Coastal Swing Classic", 2, {}), Event("Two Links Open^Spring", 4, {"SALTMARSH", "HARROW"})};
  ModeGame *game = Use(kModeScheduledEvent, "HARROW");
  OpenCourseSelect(nullptr);
  ASSERT_NE(gMultiCourseScreen, nullptr);
  // The game had no event and its course's files are at hand: event 0.
  EXPECT_EQ(gMultiCourseEvent, 0);
  EXPECT_EQ(Texts(gEventList), (std::vector<std::string>{"Coastal Swing Classic", "Two Links Open"}));
  TreeListItem *coastal = gEventList->FindItem(0);
  EXPECT_FALSE(coastal->Enabled());
  EXPECT_STREQ(coastal->helpText, "Needs the Coastal Courses Disc");
  EXPECT_STREQ(gEventList->FindItem(1)->helpText, gMultiCoursesListStr);

  SelectEvent(gEventList->FindItem(1));
  EXPECT_EQ(gMultiCourseEvent, 1);
  EXPECT_STREQ(gCourseDescription,
               "Play a 4-round tournament at the courses of Two Links Open \n\n"
               "Round 1 : Saltmarsh Bay \nRound 2 : Harrow Glen \nRound 3 : Saltmarsh Bay \nRound 4 : Harrow Glen \n");
  EXPECT_STREQ(game->courseSelection.courseFullName, "SALTMARSH");
  EXPECT_EQ(game->courseSelection.roundCount, 4);

  // Choosing the greyed event leaves the current one in place.
  SelectEvent(coastal);
  EXPECT_EQ(gMultiCourseEvent, 1);
  EXPECT_EQ(gEventList->GetSelectedRow(), 1);

  // Coming back shows the game's event again, found by its name.
  OpenMainMenu(nullptr);
  gMultiCourseEvent = 0;
  OpenCourseSelect(nullptr);
  ASSERT_NE(gMultiCourseScreen, nullptr);
  EXPECT_EQ(gMultiCourseEvent, 1);
  TakeGolfMessages();
  gCalls.clear();
  EXPECT_EQ(gCurrentScreen->OnKeyDown(kUiKeyEnter), 1);
  EXPECT_TRUE(Called("start"));
  EXPECT_STREQ(game->courseSelection.courseFullName, "SALTMARSH");
}

// The events of the data tool's "mtourney.dat", through the schedule.
TEST_F(EventScreen, TheSampleScheduleIsListed) {
  // The schedule's keywords are the game text's words.
  struct Loaded {
    Loaded() {
      gGameTextLookup = LookupGameText;
      Schedule::LoadMultiCourse();
    }
    ~Loaded() {
      Schedule::Dispose(&gMultiCourseSchedule);
      gGameTextLookup = nullptr;
    }
  } loaded;
  ASSERT_EQ(Schedule::GetEventCount(&gMultiCourseSchedule), 3);
  SetPreGameServices(nullptr);
  ModeGame *game = Use(kModeScheduledEvent, "HARROW");
  OpenCourseSelect(nullptr);
  ASSERT_NE(gMultiCourseScreen, nullptr);
  EXPECT_EQ(Texts(gEventList),
            (std::vector<std::string>{"Coastal Links Series", "Saltmarsh and Harrow Trophy", "Highland Swing Tour"}));
  EXPECT_TRUE(gEventList->FindItem(0)->Enabled());
  TreeListItem *highland = gEventList->FindItem(2);
  EXPECT_FALSE(highland->Enabled());
  EXPECT_STREQ(highland->helpText, "Needs the Highland Courses Disc");
  SelectEvent(gEventList->FindItem(1));
  EXPECT_STREQ(game->courseSelection.courseFullName, "SALTMARSH");
  EXPECT_EQ(game->courseSelection.roundCount, 3);
  EXPECT_STREQ(game->courseSelection.courseDescriptor.name, "Saltmarsh and Harrow Trophy");
}

TEST_F(EventScreen, LongEventsStayWithinTheDescriptionsBytes) {
  EventDescriptor e = Event("A Very Long Event Name Indeed", 6, {"HARROW", "SALTMARSH"});
  char big[4096];
  FormatEventDescription(e, big, sizeof big);
  char cut[kCourseDescriptionBytes];
  std::memset(cut, 'z', sizeof cut);
  FormatEventDescription(e, cut, sizeof cut);
  const size_t full = std::strlen(big);
  EXPECT_EQ(std::strlen(cut), std::min(full, kCourseDescriptionBytes - 1));
  EXPECT_EQ(std::string(big, std::strlen(cut)), std::string(cut));
  // A short buffer is cut at its last byte; rounds past six are not told.
  char small[40];
  FormatEventDescription(e, small, sizeof small);
  EXPECT_EQ(std::strlen(small), sizeof small - 1);
  e.rounds = 1000;
  FormatEventDescription(e, big, sizeof big);
  EXPECT_EQ(std::strstr(big, "Round 7 "), nullptr);
}

// The description of an event chosen on the screen: its rounds, each on the
// installed course it falls to (courses not installed are passed over), the
// name cut at its caret; without an installed course only the headline.
TEST_F(EventScreen, TheDescriptionTellsEachRoundsInstalledCourse) {
  EventDescriptor e{};
  e.Reset();
  std::snprintf(e.name, sizeof e.name, "%s", "Three Links^Autumn");
  e.SetRounds(3);
  for (const char *course : {"HARROW", "NOWHERE", "SALTMARSH"}) {
    e.AddCourseName(course);
    ++e.courseCount;
  }
  ASSERT_TRUE(e.ResolveCourses());
  ASSERT_EQ(e.resolvedCount, 2);
  BuildEventDescription(e);
  EXPECT_STREQ(gCourseDescription,
               "Play a 3-round tournament at the courses of Three Links \n\n"
               "Round 1 : Harrow Glen \nRound 2 : Saltmarsh Bay \nRound 3 : Harrow Glen \n");
  BuildEventDescription(Event("Coastal Swing Classic", 2, {}));
  EXPECT_STREQ(gCourseDescription, "Play a 2-round tournament at the courses of Coastal Swing Classic \n\n");
}

TEST_F(EventScreen, NoPlayableEventAndNoCourseFilesLeaveForTheGolferSelection) {
  gEvents = {Event("Coastal Swing Classic", 2, {})};
  Use(kModeProAm, "HARROW");
  // The course's files are asked for once; the prompt is declined.
  GetDataFolderServices().currentCourseFolder = [](std::string &folder) {
    folder = "NOWHERE";
    return true;
  };
  answer_ = PLAT_IDCANCEL;
  gCalls.clear();
  OpenCourseSelect(nullptr);
  EXPECT_EQ(gMultiCourseScreen, nullptr);
  EXPECT_TRUE(Called("golfer select"));
}

}  // namespace
