// The season's pages on a started display over the data tool's courses,
// fonts and texts: the dates, the ordinal endings, the schedule table's
// rows, grey rows and prizes, the cut course names, page 2's second and
// page 4's way out.
#include "frontend/season/season_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "course/course_catalogue.h"
#include "game/events/schedule.h"
#include "game/events/season_tour.h"
#include "game/flow/course_selection.h"
#include "game/flow/current_game.h"
#include "game/mode_factory.h"
#include "game/game_seams.h"
#include "platform/platform.h"
#include "support/png_image.h"
#include "sys/datafolders.h"
#include "sys/util/util.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"
#include "ui_display_fixture.h"

namespace {

// Fills only what the pages read, on top of Reset. The month counts from 0, so 11 is the last
// entry of gToken_tbl_month. With a null course no course is set; otherwise slot 0 gets the name
// and a fixed disc name.
EventDescriptor Event(const char *name, int32_t month, int32_t day, int32_t rounds, const char *course) {
  EventDescriptor e{};
  e.Reset();
  std::snprintf(e.name, sizeof e.name, "%s", name);
  e.month = month;
  e.day = day;
  e.rounds = rounds;
  if (course) {
    std::snprintf(e.courseName[0], sizeof e.courseName[0], "%s", course);
    std::snprintf(e.courseDiscName[0], sizeof e.courseDiscName[0], "Sample Courses");
    e.courseCount = 1;
  }
  return e;
}

class SeasonPages : public uitest::OnDisplay {
 protected:
  // The base display comes first, and the data folders must be set up before the course catalogue
  // is built. gMissingCourseName is global, so a name left by an earlier test is cleared here.
  void SetUp() override {
    uitest::OnDisplay::SetUp();
    SetLanguage(1);
    ASSERT_EQ(SetUpDataFolders(), 0);
    ASSERT_EQ(AllocCourseCatalogue(), 0);
    ASSERT_EQ(BuildCourseCatalogue(), 0);
    InstallGameModeLinks();
    gCurrentGame = &game_;
    gMissingCourseName[0] = '\0';
  }
  // Runs even when an assertion in SetUp failed. The screen is deleted while the display still
  // stands, and gCurrentGame is cleared because game_ dies with the fixture. The base class goes
  // last.
  void TearDown() override {
    delete gCurrentScreen;
    gCurrentScreen = nullptr;
    Schedule::Dispose(&gSeasonSchedule);
    gCurrentGame = nullptr;
    gMissingCourseName[0] = '\0';
    SetDataFolderServices({});
    FreeCourseCatalogue();
    FreeAllStrings();
    uitest::OnDisplay::TearDown();
  }
  // Replaces the global schedule, so a test may call it repeatedly. An empty list leaves a
  // schedule that exists but holds no events. A failed assertion returns from this helper only,
  // not from the calling test.
  void UseSchedule(const std::vector<EventDescriptor> &events) {
    Schedule::Dispose(&gSeasonSchedule);
    ASSERT_EQ(Schedule::Create(&gSeasonSchedule), 0);
    for (const EventDescriptor &e : events) ASSERT_EQ(HandleArrayAppend(gSeasonSchedule, &e, 1), 0);
  }
  // Reads the work page's window. The pitch counts bytes, so halving it gives the step in 16-bit
  // pixels.
  static testsupport::RgbImage PageImage() {
    const WINDOW *w = gPageWorlds[gWorkPage].window;
    return testsupport::RgbFrom565(reinterpret_cast<const uint16_t *>(w->pixels), w->width, 600, w->pitch / 2);
  }
  // True when anything but the dialog's plain art lies in the rows' band.
  static bool Inked(const testsupport::RgbImage &with, const testsupport::RgbImage &without, int top, int bottom) {
    // Three bytes per pixel, compared over the full width. Both images must have the same width,
    // and bottom itself is not compared.
    const size_t row = static_cast<size_t>(with.width) * 3;
    for (int y = top; y < bottom; ++y)
      if (std::memcmp(&with.rgb[y * row], &without.rgb[y * row], row) != 0) return true;
    return false;
  }
  // The page as the dialog draws it over a fresh page.
  testsupport::RgbImage Drawn(QrlSeasonDialog &dialog) {
    dialog.Show(0);
    return PageImage();
  }
  GameModeBase game_;
};

TEST_F(SeasonPages, EndDatesCarryIntoTheNextMonthAndYear) {
  char text[96];
  // The end is the start day plus the rounds: 30 + 3 = 33, less December's 31, gives 2, and month
  // 11 wraps to month 0.
  FormatEventDates(Event("New Year", 11, 30, 3, nullptr), text, sizeof text);
  EXPECT_STREQ(text, (std::string(gToken_tbl_month[11]) + " 30 - " + gToken_tbl_month[0] + " 2").c_str());
  // February counts 28 days here: 27 + 4 = 31, less 28, gives March 3.
  FormatEventDates(Event("Late Winter", 1, 27, 4, nullptr), text, sizeof text);
  EXPECT_STREQ(text, (std::string(gToken_tbl_month[1]) + " 27 - " + gToken_tbl_month[2] + " 3").c_str());
}

TEST_F(SeasonPages, TheSeasonNumbersOrdinalEnding) {
  // The index is one above the place in HilightsStrings: season 2 expects 7, and the welcome line
  // below takes entry 6. Season 0 shares the ending of season 1.
  const struct {
    int32_t season, index;
  } cases[] = {{0, 8}, {1, 8}, {2, 7}, {3, 9}, {4, 9}, {11, 9}};
  for (const auto &c : cases) EXPECT_EQ(SeasonSuffixIndex(c.season), c.index) << c.season;
  // The welcome line takes the number and its ending.
  QRLTourEvent season;
  season.stage = 2;
  // Must come before the dialog is constructed: welcome_ is checked without a Show, so the
  // constructor has to build it from the current game.
  gCurrentGame = &season;
  QrlSeasonDialog dialog(2);
  EXPECT_STREQ(dialog.welcome_, ("Welcome to your 2" + std::string(HilightsStrings[6]) + " season on the tour!").c_str());
  // season is a local, so the global must stop pointing at it before it is destroyed; TearDown
  // still runs after that.
  gCurrentGame = &game_;
}

TEST_F(SeasonPages, PrizesComeFromTheScorecardOrTheTourCard) {
  QrlSeasonDialog dialog(2);
  char prize[kPrizeTextBytes];
  dialog.GetPrizeText("HARROW", false, prize, sizeof prize);
  EXPECT_STREQ(prize, "$360,000");  // the data tool's purse for the winner
  // The flag picks the tour card text in place of the purse for the same course.
  dialog.GetPrizeText("HARROW", true, prize, sizeof prize);
  EXPECT_STREQ(prize, gTourCard);
  dialog.GetPrizeText("NOWHERE", false, prize, sizeof prize);
  EXPECT_STREQ(prize, "Not Installed");
  // Language 2 is French, which puts the dollar sign last and parts the thousands with a space.
  SetLanguage(2);
  ASSERT_TRUE(IsLanguageFrench());
  dialog.GetPrizeText("HARROW", false, prize, sizeof prize);
  EXPECT_STREQ(prize, "360 000$");
  SetLanguage(1);
}

TEST_F(SeasonPages, APrizeFolderThatDoesNotFitFailsItsRoot) {
  JW_FileSpec out{};
  EXPECT_TRUE(PrizeFolder(gProgramFolderSpec, "HARROW", &out));
  EXPECT_NE(std::strstr(out.folder, "\\DATA\\COURSES\\HARROW"), nullptr);
  // 250 letters behind the root and its course folders are too long for the folder field.
  // PrizeFolder then returns false, and GetPrizeText answers as it does for a course it cannot
  // find.
  const std::string longName(250, 'A');
  EXPECT_FALSE(PrizeFolder(gProgramFolderSpec, longName.c_str(), &out));
  QrlSeasonDialog dialog(2);
  char prize[kPrizeTextBytes];
  dialog.GetPrizeText(longName.c_str(), false, prize, sizeof prize);
  EXPECT_STREQ(prize, "Not Installed");
}

// Only the events there are are listed, five at most; a course of none of
// the listed folders greys its row and adds the note below the rows.
TEST_F(SeasonPages, TheScheduleTableListsAtMostFiveEventsAndGreysTheMissing) {
  QrlSeasonDialog dialog(2);
  // The tops of the first row and of the note, each less two pixels of margin.
  const int rowsTop = dialog.ScaleY(0.304f) - 2, noteTop = dialog.ScaleY(0.651f) - 2;
  UseSchedule({});
  // The baseline for the comparisons below: with no events it holds only the page's fixed art, so
  // any difference is a row or the note.
  const auto empty = Drawn(dialog);
  EXPECT_FALSE(dialog.courseMissing_);
  UseSchedule({Event("Harbour Classic", 2, 14, 4, "HARROW")});
  const auto one = Drawn(dialog);
  EXPECT_TRUE(Inked(one, empty, rowsTop, rowsTop + 14));
  EXPECT_FALSE(Inked(one, empty, rowsTop + 20, noteTop + 20)) << "a second row or the note drawn";
  std::vector<EventDescriptor> seven;
  // Two events more than the table takes, all on a course that is installed, so a missing course
  // cannot bring up the note.
  for (int i = 0; i < 7; ++i) seven.push_back(Event(("Open " + std::to_string(i)).c_str(), 3, 1 + i, 4, "HARROW"));
  UseSchedule(seven);
  const auto five = Drawn(dialog);
  EXPECT_FALSE(dialog.courseMissing_);
  // A sixth row would land in the note's band, so this one check covers both.
  EXPECT_FALSE(Inked(five, empty, noteTop, noteTop + 20)) << "a sixth row or the note drawn";
  UseSchedule({Event("Harbour Classic", 2, 14, 4, "HARROW"), Event("Lost Links", 5, 2, 4, "NOWHERE")});
  const auto grey = Drawn(dialog);
  // The flag follows the latest Show: the same dialog had it false for the schedules before.
  EXPECT_TRUE(dialog.courseMissing_);
  EXPECT_TRUE(Inked(grey, empty, noteTop, noteTop + 20));
}

TEST_F(SeasonPages, AMissingCourseIsNamedUpToItsCaret) {
  std::snprintf(gMissingCourseName, sizeof gMissingCourseName, "Sample Courses^Disc 2");
  QrlSeasonDialog cut(4);
  const auto withCaret = Drawn(cut);
  // The dialog is already built, so the name has to be read anew on each Show for this change to
  // count.
  std::snprintf(gMissingCourseName, sizeof gMissingCourseName, "Sample Courses");
  const auto plain = Drawn(cut);
  EXPECT_FALSE(Inked(withCaret, plain, 0, 600));
  // The same words without a caret are drawn in full. This shows that the equality above comes
  // from the cut and not from a page that leaves the name out.
  std::snprintf(gMissingCourseName, sizeof gMissingCourseName, "Sample Courses Disc 2");
  const auto longer = Drawn(cut);
  EXPECT_TRUE(Inked(longer, plain, 0, 600));
}

// Page 2 waits its second on the clock and closes by itself, its picture
// left on the screen.
TEST_F(SeasonPages, PageTwoClosesAfterASecondAndStays) {
  UseSchedule({Event("Harbour Classic", 2, 14, 4, "HARROW")});
  const uint32_t before = now_;
  const auto blank = PageImage();
  EXPECT_EQ(RunQrlSeasonDialog(0, 2), 1);
  // The fixture's clock gives an exact figure, so the wait is compared for equality and not within
  // a range.
  EXPECT_EQ(now_ - before, kSeasonPageMs);
  EXPECT_EQ(gCurrentScreen, nullptr);
  EXPECT_TRUE(Inked(PageImage(), blank, 100, 500));
}

TEST_F(SeasonPages, PageFoursSecondButtonLeavesTheSeason) {
  std::snprintf(gMissingCourseName, sizeof gMissingCourseName, "Sample Courses");
  // The keys reach the dialog's loop: to the second button, then press it.
  for (uint32_t key : {9u, 9u, 13u}) PLAT_PostMessage(gQueueWindow, WM_CHAR, key, 0);
  // The call returns only once the page is closed, which is why its keys were queued beforehand.
  EXPECT_EQ(RunQrlSeasonDialog(0, 4), 1);
  std::vector<uint32_t> ids;
  PlatMsg m;
  while (PLAT_PeekMessage(&m, gQueueWindow, kGolfMessage, kGolfMessage, PM_REMOVE)) ids.push_back(static_cast<uint32_t>(m.wParam));
  // Comparing the whole list also proves that the message was posted exactly once.
  EXPECT_EQ(ids, (std::vector<uint32_t>{kLeaveSeasonMessage}));
  EXPECT_EQ(game_.modalDialog.load(), 0u);
}

// The career opens its pages through the program's own entry: the school's
// welcome (closed by its button), a tour season's (closed by the clock)
// and the course that is not installed (left by its second button).
TEST_F(SeasonPages, TheCareerShowsItsPages) {
  // Static so that the lambda below can reach it without a capture, and cleared because it would
  // outlive a repeated run of the test.
  static std::vector<int32_t> pages;
  pages.clear();
  const SeasonServices saved = gSeasonServices;
  // Records the page number, then runs the real dialog, so each page needs its keys queued or the
  // clock to close it.
  gSeasonServices.showSeasonPage = [](int32_t page) {
    pages.push_back(page);
    RunQrlSeasonDialog(0, page);
  };
  gGameTextLookup = LookupGameText;
  gCurrentGame = nullptr;
  ASSERT_TRUE(CreateGameForMode(13));
  auto *season = dynamic_cast<QRLTourEvent *>(gCurrentGame);
  ASSERT_NE(season, nullptr);
  ASSERT_EQ(season->BeginStage(), 1);
  // One Tab and Enter press the school page's button; page 4's second button below takes two Tabs.
  for (uint32_t key : {9u, 13u}) PLAT_PostMessage(gQueueWindow, WM_CHAR, key, 0);
  season->ShowStandings();
  EXPECT_EQ(pages, (std::vector<int32_t>{0}));
  season->onTour = 1;
  const uint32_t before = now_;
  ASSERT_EQ(season->BeginStage(), 1);
  EXPECT_EQ(pages, (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(now_ - before, kSeasonPageMs);
  // The only event is on a course that is not installed, so FindNextEvent finds none to play,
  // returns -1 and opens page 4.
  UseSchedule({Event("Lost Links", 5, 2, 4, "NOWHERE")});
  for (uint32_t key : {9u, 9u, 13u}) PLAT_PostMessage(gQueueWindow, WM_CHAR, key, 0);
  EventDescriptor next{};
  EXPECT_EQ(season->FindNextEvent(&next, 0, true), -1);
  EXPECT_EQ(pages, (std::vector<int32_t>{0, 2, 4}));
  std::vector<uint32_t> ids;
  PlatMsg m;
  while (PLAT_PeekMessage(&m, gQueueWindow, kGolfMessage, kGolfMessage, PM_REMOVE)) ids.push_back(static_cast<uint32_t>(m.wParam));
  // The queue was not emptied between the pages, so only the presence of the message is checked,
  // not the whole list.
  EXPECT_NE(std::find(ids.begin(), ids.end(), kLeaveSeasonMessage), ids.end());
  // The test owns the game made for mode 13; TearDown only clears the pointer and would not free
  // it.
  delete gCurrentGame;
  gCurrentGame = &game_;
  gSeasonServices = saved;
  gGameTextLookup = nullptr;
}

TEST_F(SeasonPages, PageTwoMatchesItsReference) {
  QRLTourEvent season;
  season.stage = 3;
  gCurrentGame = &season;
  // Two of the events also run past a month's end: April 29 plus 4 gives May 3, December 30 plus 3
  // gives January 2.
  UseSchedule({Event("Harbour Classic", 2, 14, 4, "HARROW"), Event("Saltmarsh Open", 3, 29, 4, "SALTMARSH"),
               Event("Lost Links", 11, 30, 3, "NOWHERE")});
  EXPECT_EQ(RunQrlSeasonDialog(0, 2), 1);
  const auto match = testsupport::MatchReference(PageImage(), std::string(FRONTEND_TEST_REFERENCES) + "/season_page2.png", 40.0,
                                                 (std::filesystem::temp_directory_path() / "failed_season_page2.png").string());
  EXPECT_TRUE(match.matched) << match.message;
  gCurrentGame = &game_;
}

}  // namespace
