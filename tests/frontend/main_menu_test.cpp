// The main menu on a started display with the data tool's pictures, fonts
// and texts: its page, its keys, the display notice and the attract demo's
// clock and start.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "course/course_catalogue.h"
#include "frontend/frontend_seams.h"
#include "frontend/game_launch.h"
#include "frontend/main_menu.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "platform/platform.h"
#include "support/png_image.h"
#include "sys/appstate.h"
#include "sys/cmdline.h"
#include "ui/game_text.h"
#include "ui/zel_menu.h"
#include "ui_display_fixture.h"

namespace {

// Drives the main menu and the ways back to it from a game, with the services around it replaced
// by stubs. Each stub pushes a short line such as "filter 1" into gCalls, and the message box hook
// puts its text in boxes_ and returns answer_, so a test acts on a screen and then reads what was
// asked for and in what order. Clicks the code posts stay in the queue until TakeClicks fetches
// them. The second fixture builds on the first and swaps in stubs for the cup, practice and
// saved-game paths. The tests share gCalls and the game's globals, so these are reset between
// tests and, where a test runs several cases, between those.
std::vector<std::string> gCalls;

class MainMenu : public uitest::OnDisplay {
 protected:
  void SetUp() override {
    uitest::OnDisplay::SetUp();
    SetLanguage(1);
    // The menu selects the game's course: the sample courses are there.
    ASSERT_EQ(AllocCourseCatalogue(), 0);
    ASSERT_EQ(BuildCourseCatalogue(), 0);
    gCalls.clear();
    FrontEndServices s;
    s.openGameModeScreen = [] { gCalls.push_back("game mode"); };
    s.setKeyboardFilter = [](int on) { gCalls.push_back("filter " + std::to_string(on)); };
    s.setPracticeHoleMask = [](GameModeBase *, uint32_t mask) { gCalls.push_back("mask " + std::to_string(mask)); };
    s.stopAmbienceAndMusic = [] { gCalls.push_back("stop music"); };
    SetFrontEndServices(&s);
    game_ = new GameModeBase;
    gCurrentGame = game_;
    gNoAttractDemo = 0;
    gAttractDemo = 0;
    gDisplayDowngraded = 0;
    gQuitRequested = 0;  // a queue window closed by an earlier test sets it
    // The hook captures this fixture, so TearDown has to remove it before the fixture is
    // destroyed. A null text is kept as an empty string, so the box is still counted.
    PLAT_SetMessageBoxHook([this](const char *text, const char *, uint32_t) {
      boxes_.push_back(text ? text : "");
      return answer_;
    });
  }
  void TearDown() override {
    // The screen goes first, while the game, the services and the texts it was opened with still
    // exist.
    delete gCurrentScreen;
    gCurrentScreen = nullptr;
    DeleteMenuLight();
    // Clicks posted but never handled are drained here, or the next test would find them in the
    // queue.
    TakeClicks();
    // The game is deleted through the global and not through game_: starting the demo or leaving a
    // game can put another object there, after which game_ may point at one already gone.
    delete gCurrentGame;
    gCurrentGame = nullptr;
    gAttractDemo = 0;
    gNoAttractDemo = 0;
    SetFrontEndServices(nullptr);
    PLAT_SetMessageBoxHook(nullptr);
    FreeCourseCatalogue();
    FreeAllStrings();
    uitest::OnDisplay::TearDown();
  }
  MainMenuScreen *Open() {
    OpenMainMenu(nullptr);
    return gMainMenuScreen;
  }
  static testsupport::RgbImage PageImage() {
    // The picture is taken from the work page's own pixels. They are 16 bits each and the pitch is
    // in bytes, so half the pitch is the row step in pixels.
    const WINDOW *w = gPageWorlds[gWorkPage].window;
    return testsupport::RgbFrom565(reinterpret_cast<const uint16_t *>(w->pixels), w->width, 600, w->pitch / 2);
  }
  GameModeBase *game_ = nullptr;
  std::vector<std::string> boxes_;
  int answer_ = PLAT_IDOK;
};

TEST_F(MainMenu, PageShowsTheTitleAndEightButtonsAndMatchesItsReference) {
  MainMenuScreen *menu = Open();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(gCurrentScreen, menu);
  // Eight buttons plus the title and the subtitle, which are controls 0 and 1.
  ASSERT_EQ(menu->ControlCount(), 10u);
  ASSERT_NE(gPlayNowButton, nullptr);
  EXPECT_STREQ(static_cast<PushButton *>(gPlayNowButton)->Caption(), "Play Now");
  EXPECT_EQ(gPlayNowButton->Action(), PlayNowClicked);
  // The title and the subtitle take no clicks.
  EXPECT_EQ(menu->ControlAt(0)->IsActive(), 0);
  EXPECT_EQ(menu->ControlAt(1)->IsActive(), 0);
  EXPECT_EQ(menu->leftRightNav_, 1);
  // The frame tick has not moved since the menu opened, so the deadline can be compared exactly.
  EXPECT_EQ(menu->demoDeadline_, gFrameTick + kDemoIdleMs);
  EXPECT_EQ(gCalls.back(), "filter 1");
  const auto match = testsupport::MatchReference(PageImage(), std::string(FRONTEND_TEST_REFERENCES) + "/main_menu.png", 40.0,
                                                 (std::filesystem::temp_directory_path() / "failed_main_menu.png").string());
  EXPECT_TRUE(match.matched) << match.message;
}

TEST_F(MainMenu, EnterWithoutFocusOpensTheGameModesAndEscAsksToQuit) {
  MainMenuScreen *menu = Open();
  ASSERT_NE(menu, nullptr);
  menu->SetFocusControl(nullptr);
  EXPECT_EQ(menu->OnKeyDown(kUiKeyEnter), 1);
  EXPECT_EQ(gCalls.back(), "game mode");
  // With the focus on Play Now, Enter activates the button instead.
  gCalls.clear();
  menu->SetFocusControl(gPlayNowButton);
  menu->OnKeyDown(kUiKeyEnter);
  // The button's own action has not run at this point, so no service was called; TakeClicks then
  // drops whatever the key posted before Esc is tried.
  EXPECT_TRUE(gCalls.empty());
  TakeClicks();
  // Esc asks; the second answer keeps the menu.
  answer_ = PLAT_IDCANCEL;
  EXPECT_EQ(menu->OnKeyDown(kUiKeyEscape), 1);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], gSureQuitStr);
  EXPECT_EQ(gCurrentScreen, menu);
  EXPECT_EQ(gQuitRequested, 0u);
}

TEST_F(MainMenu, DowngradedDisplayIsSaidOnce) {
  MainMenuScreen *menu = Open();
  ASSERT_NE(menu, nullptr);
  gDisplayDowngraded = 1;
  menu->Update();
  // The first update shows the notice and clears the flag, so this second one must add no box.
  menu->Update();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], gVideoDowngradedStr);
  EXPECT_EQ(gDisplayDowngraded, 0u);
}

// The demo is tried only after a full minute since the menu (or the last
// failed try) and more than a minute without input, and never with /NODEMO.
TEST_F(MainMenu, DemoClock) {
  // Each row differs from the one that starts the demo in what holds it back. In the third the
  // menu's minute is over (60001) but the last input is 1 ms too recent (59999), which shows that
  // both clocks must have run out.
  const struct {
    const char *what;
    uint32_t sinceMenu, sinceInput;
    bool noDemo, tried;
  } cases[] = {
      {"59 999 ms", 59999, 59999, false, false},
      {"60 001 ms", 60001, 60001, false, true},
      {"input 59 999 ms ago", 60001, 59999, false, false},
      {"/NODEMO", 60001, 60001, true, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    MainMenuScreen *menu = Open();
    ASSERT_NE(menu, nullptr);
    const uint32_t built = gFrameTick;
    gNoAttractDemo = c.noDemo ? 1 : 0;
    Advance(c.sinceMenu);
    // Set after the clock has advanced, so the input's age is exact when Update looks at it: 60001
    // ms on with an age of 59999 puts the input 2 ms after the menu opened.
    gLastInputTick = gFrameTick - c.sinceInput;
    // No course files reachable: a try fails and moves the deadline on.
    menu->Update();
    EXPECT_EQ(gAttractDemo, 0u);
    // A try restarts the wait from the current tick, here 60001 ms after opening; without one the
    // deadline stays where opening the menu put it.
    EXPECT_EQ(menu->demoDeadline_, c.tried ? gFrameTick + kDemoIdleMs : built + kDemoIdleMs);
  }
}

TEST_F(MainMenu, DemoStartSetsUpOneHoleAtSkillFourAndClicksPlayNow) {
  MainMenuScreen *menu = Open();
  ASSERT_NE(menu, nullptr);
  // Both players are put in the game first, so that player 1 being out afterwards is the demo's
  // doing.
  for (int i = 0; i < 2; ++i) game_->playerGroup->GetPlayer(i)->record.flags |= kGolferInUse;
  // Empties the queue, so the one click counted below can only come from the demo's start.
  TakeClicks();
  menu->StartAttractDemo(9);
  // The demo plays practice: a new game of that mode took the old one's place.
  GameModeBase *demo = gCurrentGame;
  ASSERT_NE(demo, nullptr);
  EXPECT_EQ(demo->GetGameMode(0), kModePractice);
  EXPECT_EQ(demo->GetComputerSkill(), 4u);
  const uint16_t hole = demo->courseSelection.currentHole;
  EXPECT_LT(hole, 18);
  EXPECT_EQ(demo->courseSelection.firstHole, hole);
  EXPECT_EQ(demo->courseSelection.holeCount, 1);
  EXPECT_EQ(demo->courseSelection.currentPlayer, 0);
  // The hole may be any from 0 to 17, so the expected mask is built from it: hole 3 would give
  // "mask 8", that hole's bit alone.
  EXPECT_NE(std::find(gCalls.begin(), gCalls.end(), "mask " + std::to_string(1u << hole)), gCalls.end());
  // Player 0 plays the roster golfer; the others are out.
  EXPECT_EQ(demo->playerGroup->GetPlayer(1)->record.flags & kGolferInUse, 0u);
  EXPECT_EQ(demo->playerGroup->GetPlayer(0)->record.flags & kGolferOutOfPlay, 0u);
  const std::vector<PlatMsg> clicks = TakeClicks();
  ASSERT_EQ(clicks.size(), 1u);
  // The demo does not call the button's action itself but posts a deferred click with the button's
  // handle, leaving the start to the message loop.
  EXPECT_EQ(clicks[0].wParam, kDeferredClickId);
  EXPECT_EQ(clicks[0].lParam, gPlayNowButton->ClickHandle());
}

// A game whose mode id the test chooses.
class ModeGame : public GameModeBase {
 public:
  explicit ModeGame(uint16_t mode) : mode_(mode) {}
  uint16_t GetGameMode(uint32_t) override { return mode_; }
  uint16_t mode_;
};

class Returns : public MainMenu {
 protected:
  void SetUp() override {
    // The base set-up comes first, since it installs its own services and the set below must
    // replace them.
    MainMenu::SetUp();
    FrontEndServices s;
    s.setMenuDisplay = [] { gCalls.push_back("menu display"); };
    s.setKeyboardFilter = [](int on) { gCalls.push_back("filter " + std::to_string(on)); };
    s.openCupScreen = [](const char *background) { gCalls.push_back(std::string("cup ") + background); };
    s.restartExtraMatch = [] { gCalls.push_back("extra match"); };
    s.cupMatchNumber = [] { return gMatch; };
    s.cupExtraMatch = [] { return gExtra; };
    s.openPracticeScreen = [](int32_t) { gCalls.push_back("practice screen"); };
    s.saveGameToFile = [](GameModeBase *, JW_FileSpec *, const char *name) -> int16_t {
      gCalls.push_back(std::string("save ") + name);
      return 0;
    };
    s.loadGameFromFile = [](JW_FileSpec *, const char *name, int32_t) -> int16_t {
      gCalls.push_back(std::string("load ") + name);
      return gLoadResult;
    };
    SetFrontEndServices(&s);
    gLoadResult = 0;
    gExtra = 0;
  }
  void Use(uint16_t mode) {
    // Deletes whatever game is current, even one the code under test put there, then points game_
    // and the global at the same new one.
    delete gCurrentGame;
    gCurrentGame = game_ = new ModeGame(mode);
  }
  // Static, because the service lambdas capture nothing and still have to read the values a case
  // sets.
  static int32_t gMatch, gExtra;
  static int16_t gLoadResult;
};
int32_t Returns::gMatch = 0, Returns::gExtra = 0;
int16_t Returns::gLoadResult = 0;

// The match number picks the screen: 7 leads to kc4back.dct, 20 and 31 to kc5back.dct, and 32 to
// the main menu. A pending extra match comes before that choice, so 31 with the extra flag
// restarts the match instead of opening a cup screen.
TEST_F(Returns, AfterATeamCupMatchTheNextCupScreen) {
  const struct {
    int32_t match, extra;
    const char *next;
  } cases[] = {{5, 0, "cup kc3back.dct"},  {10, 0, "cup kc3back.dct"}, {15, 0, "cup kc3back.dct"},
               {7, 0, "cup kc4back.dct"},  {20, 0, "cup kc5back.dct"}, {31, 0, "cup kc5back.dct"},
               {32, 0, "main menu"},       {31, 1, "extra match"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "match " << c.match << (c.extra ? ", extra" : ""));
    gMatch = c.match;
    gExtra = c.extra;
    gCalls.clear();
    delete gCurrentScreen;
    gCurrentScreen = nullptr;
    game_->gameActive = 1;
    ShowFrontEndAfterGame();
    EXPECT_EQ(game_->gameActive, 0u);
    EXPECT_TRUE(std::find(gCalls.begin(), gCalls.end(), "menu display") != gCalls.end());
    // The main menu is not opened through a stub, so its own pointer is checked instead of the
    // last call.
    if (std::string(c.next) == "main menu") {
      EXPECT_NE(gMainMenuScreen, nullptr);
    } else {
      EXPECT_EQ(gCalls.back(), c.next);
    }
  }
}

// Leaving a pre-game screen keeps the settings of match play in
// "LastGame.dat" and puts back those saved before for pro-am.
TEST_F(Returns, LeavingTheGolferSelectionWritesOrRestoresTheLastGame) {
  Use(kModeMatchPlay);
  QuitGameToMainMenu(nullptr, 0);
  EXPECT_TRUE(std::find(gCalls.begin(), gCalls.end(), "save LastGame.dat") != gCalls.end());
  EXPECT_TRUE(std::find(gCalls.begin(), gCalls.end(), "load LastGame.dat") == gCalls.end());
  EXPECT_NE(gMainMenuScreen, nullptr);
  // Without this the "save" line of match play would still be there and fail the pro-am check that
  // nothing is saved.
  gCalls.clear();
  Use(kModeProAm);
  QuitGameToMainMenu(nullptr, 0);
  EXPECT_TRUE(std::find(gCalls.begin(), gCalls.end(), "load LastGame.dat") != gCalls.end());
  EXPECT_TRUE(std::find(gCalls.begin(), gCalls.end(), "save LastGame.dat") == gCalls.end());
}

// The two practice rows differ only in the demo flag, which sends the demo to the main menu and a
// player's own practice to the practice screen. The 7 is simply a non-zero load result, meaning
// that the load failed.
TEST_F(Returns, AfterAGameOrTheDemoTheLastGameComesBack) {
  const struct {
    const char *what;
    uint16_t mode;
    bool demo;
    int16_t load;
    const char *next;
  } cases[] = {
      {"stroke play", kModeStrokePlay, false, 0, "main menu"},
      {"the demo's practice", kModePractice, true, 0, "main menu"},
      {"practice", kModePractice, false, 0, "practice screen"},
      {"no last game", kModeStrokePlay, false, 7, "main menu"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Use(c.mode);
    GolfPlayer *p = game_->playerGroup->GetPlayer(0);
    p->record.flags |= kGolferInUse;
    // A non-zero statistic is planted, so that finding 0 after a failed load proves it was
    // cleared. The stub loads nothing, so the value says nothing when the load succeeds.
    GolferRecord::GetStatsBlock(&p->record)[0] = 5;
    gAttractDemo = c.demo ? 1 : 0;
    gLoadResult = c.load;
    gCalls.clear();
    delete gCurrentScreen;
    gCurrentScreen = nullptr;
    game_->gameActive = 1;
    ExitGameToMenus(0);
    // Without a last game a practice game takes the old one's place.
    game_ = gCurrentGame;
    ASSERT_NE(game_, nullptr);
    p = game_->playerGroup->GetPlayer(0);
    EXPECT_EQ(gAttractDemo, 0u);
    EXPECT_EQ(game_->gameActive, 0u);
    // The keyboard filter must go off before anything else happens; a main menu opened later turns
    // it on again.
    EXPECT_EQ(gCalls.front(), "filter 0");
    EXPECT_TRUE(std::find(gCalls.begin(), gCalls.end(), "load LastGame.dat") != gCalls.end());
    EXPECT_TRUE(std::find(gCalls.begin(), gCalls.end(), "menu display") != gCalls.end());
    // A missing or damaged last game clears the players' statistics.
    if (c.load != 0) {
      EXPECT_EQ(GolferRecord::GetStatsBlock(&p->record)[0], 0);
    }
    if (std::string(c.next) == "main menu") {
      EXPECT_NE(gMainMenuScreen, nullptr);
    } else {
      EXPECT_TRUE(std::find(gCalls.begin(), gCalls.end(), c.next) != gCalls.end());
    }
  }
}

}  // namespace
