// The practice screen and the driving-range game choice on a started
// display over the data tool's courses: the quick choices (the pars from
// the course's scorecard), Tee Off with the holes chosen and the way back
// with them, no golfer, the keys, the hole buttons' art and a course whose
// practice picture is missing; the range's three games and its keys; the
// practice page against its reviewed picture.
#include "frontend/practice_screen.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "course/course_graphics.h"
#include "course_screen_fixture.h"
#include "frontend/main_menu.h"
#include "game/modes/driving_range.h"
#include "platform/files_fs.h"
#include "sys/jw/jw_mem.h"

namespace {

using coursetest::Called;
using coursetest::gCalls;
using coursetest::ModeGame;

// The holes whose buttons are on, as a mask.
uint32_t ButtonsOn() {
  uint32_t mask = 0;
  for (int h = 0; h < kPracticeHoles; ++h)
    if (gPracticeScreen->holeButtons_[h] && gPracticeScreen->holeButtons_[h]->On()) mask |= 1u << h;
  return mask;
}

TreeListItem *Choice(int n) { return gPracticeHoleList ? gPracticeHoleList->FindItemByData(n) : nullptr; }

class Practice : public coursetest::Screens {
 protected:
  void SetUp() override {
    coursetest::Screens::SetUp();
    ResetPracticeHoles();
  }
  PracticeScreen *Open(const char *course, uint32_t returnFlag) {
    Use(kModePractice, course);
    OpenPracticeScreen(nullptr, returnFlag);
    return gPracticeScreen;
  }
};

TEST_F(Practice, QuickChoices) {
  int32_t pars[kPracticeHoles];
  for (int h = 0; h < kPracticeHoles; ++h) pars[h] = 3 + h % 3;  // 3, 4, 5, 3, ...
  const uint32_t par3 = 0x9249, par4 = par3 << 1, par5 = par3 << 2;
  const struct {
    int choice;
    uint32_t before;
    const int32_t *pars;
    uint32_t after;
  } cases[] = {
      {0, 0x20, pars, 0x1FF},      {1, 0x1, pars, 0x3FE00},     {2, 0, pars, 0x3FFFF},
      {3, 0, pars, par3},          {4, 0x3FFFF, pars, par4},    {5, 1, pars, par5},
      {6, 0x3FFFF, pars, 0},       {7, 0x1FF, pars, 0x3FE00},   {7, 0, pars, 0x3FFFF},
      {3, 0x808, nullptr, 0x808},  {5, 0x1, nullptr, 0x1},      {8, 0x5, pars, 0x5},
  };
  for (const auto &c : cases)
    EXPECT_EQ(PracticeChoiceMask(c.choice, c.before, c.pars), c.after) << "choice " << c.choice;
  EXPECT_EQ(FirstPracticeHole(0x808), 3);
  EXPECT_EQ(FirstPracticeHole(0), -1);
  EXPECT_EQ(FirstPracticeHole(1u << 20), -1);  // past hole 18
  EXPECT_EQ(CountPracticeHoles(0x808 | 1u << 25), 2);

  // On the screen the pars come from the course's scorecard, and the
  // buttons follow the choice.
  ASSERT_NE(Open("HARROW", 0), nullptr);
  ASSERT_TRUE(gPracticeScreen->scorecardRead_);
  const auto *card = static_cast<const ScorecardRecord *>(JW_MemLockHandle(gScorecard));
  uint32_t cardPar3 = 0;
  for (int h = 0; h < kPracticeHoles; ++h)
    if (card->par[h] == 3) cardPar3 |= 1u << h;
  JW_MemUnlockHandle(gScorecard);
  ASSERT_NE(cardPar3, 0u);
  OnPracticeChoice(Choice(3));
  EXPECT_EQ(gPracticeScreen->holeMask_, cardPar3);
  EXPECT_EQ(ButtonsOn(), cardPar3);
  EXPECT_EQ(gPracticeHoleList->Selected(), nullptr);  // the list is a row of commands
  OnPracticeChoice(Choice(0));
  OnPracticeChoice(Choice(7));
  EXPECT_EQ(ButtonsOn(), 0x3FE00u);
  // Each hole has its par label and help text.
  ASSERT_NE(gPracticeScreen->holeInfo_[0], nullptr);
  EXPECT_EQ(std::string(gPracticeScreen->holeInfo_[0]).rfind("Par ", 0), 0u) << gPracticeScreen->holeInfo_[0];
}

TEST_F(Practice, HolesFourAndTwelveStartOnFourWithTwoAndComeBackChosen) {
  ModeGame *game = nullptr;
  ASSERT_NE(Open("HARROW", 0), nullptr);
  game = static_cast<ModeGame *>(gCurrentGame);
  // None chosen: Tee Off does nothing.
  OnPracticeChoice(Choice(6));
  gCalls.clear();
  PracticeTeeOff(nullptr);
  EXPECT_FALSE(Called("start"));
  EXPECT_EQ(gCurrentScreen, gPracticeScreen);

  for (int hole : {4, 12}) {
    PracticeHoleButton *b = gPracticeScreen->holeButtons_[hole - 1];
    b->Fire();
  }
  EXPECT_EQ(gPracticeScreen->holeMask_, 0x808u);
  EXPECT_EQ(gCurrentScreen->OnKeyDown(kUiKeyEnter), 1);  // Enter is Tee Off
  EXPECT_TRUE(Called("start"));
  EXPECT_TRUE(Called("mask 2056"));
  EXPECT_EQ(game->courseSelection.firstHole, 3);
  EXPECT_EQ(game->courseSelection.currentHole, 3);
  EXPECT_EQ(game->courseSelection.holeCount, 2);
  EXPECT_EQ(gPracticeHoleMask, 0x808u);

  // After the game the screen opens with the return flag: both still on.
  delete gCurrentScreen;
  gCurrentScreen = nullptr;
  game->courseSelection.currentHole = 11;
  OpenPracticeScreen(nullptr, 1);
  ASSERT_NE(gPracticeScreen, nullptr);
  EXPECT_EQ(ButtonsOn(), 0x808u);
  EXPECT_EQ(game->courseSelection.currentHole, 3);
  EXPECT_STREQ(gPracticeScreen->leftButton_->Caption(), gCancelStr);
}

TEST_F(Practice, NoGolferGetsTheMessageAndTheGolferSelection) {
  Use(kModePractice, "HARROW", 0);
  OpenPracticeScreen(nullptr, 0);
  ASSERT_NE(gPracticeScreen, nullptr);
  gCalls.clear();
  PLAT_PostMessage(gQueueWindow, WM_CHAR, 13, 0);  // the small message's OK
  PracticeTeeOff(nullptr);
  EXPECT_FALSE(Called("start"));
  EXPECT_TRUE(Called("golfer select"));
}

TEST_F(Practice, EscapeIsTheLeftButton) {
  ASSERT_NE(Open("HARROW", 0), nullptr);
  EXPECT_EQ(gCurrentScreen->OnKeyDown(kUiKeyEscape), 1);
  EXPECT_NE(dynamic_cast<CourseSelectScreen *>(gCurrentScreen), nullptr);
  ASSERT_NE(Open("HARROW", 1), nullptr);
  EXPECT_EQ(gCurrentScreen->OnKeyDown(kUiKeyEscape), 1);
  EXPECT_NE(gMainMenuScreen, nullptr);
  EXPECT_EQ(gCurrentScreen, gMainMenuScreen);
}

TEST_F(Practice, HoleButtonsFromTheCourseElseTheMenus) {
  // Saltmarsh Bay has no hole buttons of its own: the menus' are used.
  for (const char *course : {"HARROW", "SALTMARSH"}) {
    SCOPED_TRACE(course);
    ASSERT_NE(Open(course, 0), nullptr);
    for (ShapeFile *art : gPracticeScreen->buttonArt_) ASSERT_NE(art, nullptr);
    EXPECT_EQ(gPracticeScreen->buttonArt_[0]->CountImages(), 18u);
    // Hole 1 is on and drawn where its button stands.
    EXPECT_TRUE(DrawnIn({400, 200, 432, 232}));
  }
}

// The folder `from` mirrored at `to` by links, but for the file at the
// relative path `left`: the folders on its way are real, the rest links.
void MirrorWithout(const std::filesystem::path &from, const std::filesystem::path &to,
                   const std::filesystem::path &left) {
  namespace fs = std::filesystem;
  fs::create_directories(to);
  const fs::path first = *left.begin();
  fs::path rest;
  for (auto it = std::next(left.begin()); it != left.end(); ++it) rest /= *it;
  for (const auto &e : fs::directory_iterator(from)) {
    const fs::path name = e.path().filename();
    if (name != first)
      fs::create_symlink(e.path(), to / name);
    else if (!rest.empty())
      MirrorWithout(e.path(), to / name, rest);
  }
}

TEST_F(Practice, MissingPracticePictureAsksForTheDiscAndCancelGoesToTheCourses) {
  // The picture is missing from a program folder of the test's own: the
  // shared one, which other test programs read meanwhile, stays whole.
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("qrl_practice_nopicture_" + std::to_string(getpid()));
  fs::remove_all(root);
  MirrorWithout(QRL_TEST_PROGRAM_DIR, root, fs::path("DATA") / "COURSES" / "SALTMARSH" / "bgpract.dct");
  ASSERT_TRUE(fs::exists(root / "DATA" / "COURSES" / "SALTMARSH" / "COURSE.DAT"));
  ASSERT_FALSE(fs::exists(root / "DATA" / "COURSES" / "SALTMARSH" / "bgpract.dct"));
  PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, root.string(), "QRL3D"}});
  PLAT_FilesForgetAll();
  answer_ = PLAT_IDCANCEL;
  Use(kModePractice, "SALTMARSH");
  OpenPracticeScreen(nullptr, 0);
  PLAT_FilesSetRoots({});
  PLAT_FilesForgetAll();
  fs::remove_all(root);
  EXPECT_EQ(gPracticeScreen, nullptr);
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_NE(dynamic_cast<CourseSelectScreen *>(gCurrentScreen), nullptr);
}

TEST_F(Practice, PageMatchesItsReference) {
  ASSERT_NE(Open("HARROW", 0), nullptr);
  OnPracticeChoice(Choice(1));
  const auto match = testsupport::MatchReference(PageImage(), std::string(FRONTEND_TEST_REFERENCES) + "/practice.png", 40.0,
                                                 (std::filesystem::temp_directory_path() / "failed_practice.png").string());
  EXPECT_TRUE(match.matched) << match.message;
}

// ---- the driving range ------------------------------------------------------------------

class Range : public coursetest::Screens {
 protected:
  DrivingRangeGame *Open(uint32_t returnFlag, int players = 1) {
    delete gCurrentScreen;
    gCurrentScreen = nullptr;
    delete gCurrentGame;
    gCurrentGame = nullptr;  // a new game copies settings from the current one
    auto *game = new DrivingRangeGame;
    gCurrentGame = game;
    for (int i = 0; i < players; ++i) {
      game->playerGroup->players[i]->record.flags |= kGolferInUse | kGolferSelected | kGolferRoster;
      game->playerGroup->players[i]->record.name[0] = 'R';
    }
    OpenDrivingRangeScreen(nullptr, returnFlag);
    return game;
  }
  // The choice button of range game n (1-3).
  static GenericControl *GameButton(int n) {
    for (uint32_t i = 0; i < gCurrentScreen->ControlCount(); ++i)
      if (auto *b = dynamic_cast<PushButton *>(gCurrentScreen->ControlAt(i)))
        if (b->Caption() == gDrivingRangeGameStrings[n - 1]) return b;
    return nullptr;
  }
};

TEST_F(Range, EachChoiceStartsItsGameTypeAndEnterTheFirst) {
  for (int n : {3, 2}) {
    DrivingRangeGame *game = Open(0);
    ASSERT_NE(GameButton(n), nullptr);
    game->rangeKind = 7;
    TakeGolfMessages();
    static_cast<PushButton *>(GameButton(n))->Fire();
    EXPECT_EQ(game->rangeKind, static_cast<uint32_t>(n - 1));
    const std::vector<uint32_t> ids = TakeGolfMessages();
    EXPECT_NE(std::find(ids.begin(), ids.end(), uint32_t{kGolfGameStart}), ids.end());
  }
  DrivingRangeGame *game = Open(1);
  game->rangeKind = 7;
  // Enter clicks the first game, which starts with the focus.
  EXPECT_EQ(gCurrentScreen->OnKeyDown(kUiKeyEnter), 1);
  gCurrentScreen->Update();
  for (const PlatMsg &click : TakeClicks()) RunDeferredClick(kDeferredClickId, click.lParam);
  EXPECT_EQ(game->rangeKind, 0u);
}

TEST_F(Range, EscapeOpensTheGolferSelectionEvenAsCancel) {
  Open(1);
  gCalls.clear();
  EXPECT_EQ(gCurrentScreen->OnKeyDown(kUiKeyEscape), 1);
  EXPECT_TRUE(Called("golfer select"));
  // Without a golfer the game does not start.
  DrivingRangeGame *game = Open(0, 0);
  game->rangeKind = 7;
  gCalls.clear();
  PLAT_PostMessage(gQueueWindow, WM_CHAR, 13, 0);
  static_cast<PushButton *>(GameButton(3))->Fire();
  EXPECT_EQ(game->rangeKind, 7u);
  EXPECT_TRUE(Called("golfer select"));
}

}  // namespace
