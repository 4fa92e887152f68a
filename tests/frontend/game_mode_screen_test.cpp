// The game-mode screen: the option values and their steps, values off the
// lists, what a choice writes into the game object and "LastGame.dat", the
// rows of every mode on a started display, the event rows without an
// installed course, the settings shown again on the next visit, and the
// page against its reviewed picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "course/course_catalogue.h"
#include "frontend/frontend_seams.h"
#include "frontend/game_launch.h"
#include "frontend/game_mode_screen.h"
#include "frontend/pregame_seams.h"
#include "game/events/schedule.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "support/png_image.h"
#include "sys/util/util.h"
#include "ui/controls/push_button.h"
#include "ui/controls/tree_list_box.h"
#include "ui/game_text.h"
#include "ui_display_fixture.h"

namespace {

// What "LastGame.dat" was given: the game's options word, shot clock and holes.
struct Saved {
  uint16_t mode;
  uint32_t options, clock;
  uint16_t rounds, first, holes;
};
std::vector<Saved> gSaved;
std::vector<std::string> gCalls;

std::vector<std::string> Steps(ModeOptionRow row, ModeSettings s, bool back, int n) {
  std::vector<std::string> out{OptionText(row, s)};
  for (int i = 0; i < n; ++i) {
    StepOption(row, back, s);
    out.push_back(OptionText(row, s));
  }
  return out;
}

class ModeValues : public ::testing::Test {
 protected:
  void SetUp() override { SetLanguage(1); }
  void TearDown() override { FreeAllStrings(); }
};

TEST_F(ModeValues, EachRowStepsThroughItsListBothWays) {
  const ModeSettings s;
  EXPECT_EQ(Steps(kRowShotClock, s, false, 12),
            (std::vector<std::string>{gOffStr, g10secStr, g15secStr, g20secStr, g25secStr, g30secStr, g35secStr,
                                      g40secStr, g45secStr, g50secStr, g55secStr, g60secStr, gOffStr}));
  EXPECT_EQ(Steps(kRowShotClock, s, true, 3), (std::vector<std::string>{gOffStr, g60secStr, g55secStr, g50secStr}));
  EXPECT_EQ(Steps(kRowRounds, s, false, 3), (std::vector<std::string>{"1", "2", "4", "1"}));
  EXPECT_EQ(Steps(kRowRounds, s, true, 3), (std::vector<std::string>{"1", "4", "2", "1"}));
  ModeSettings eighteen;
  eighteen.holeCount = 18;
  EXPECT_EQ(Steps(kRowHoles, eighteen, false, 3),
            (std::vector<std::string>{gStrokeTypes[0], gStrokeTypes[1], gStrokeTypes[2], gStrokeTypes[0]}));
  EXPECT_EQ(Steps(kRowHoles, eighteen, true, 2), (std::vector<std::string>{gStrokeTypes[0], gStrokeTypes[2], gStrokeTypes[1]}));
  EXPECT_EQ(Steps(kRowSkill, s, false, 3), (std::vector<std::string>{gGoodStr, gGreatStr, gSpectacularStr, gPoorStr}));
  EXPECT_EQ(Steps(kRowRough, s, true, 2), (std::vector<std::string>{gLightStr, gHeavyStr, gLightStr}));
  // The seconds behind the captions: no 5-second setting.
  ModeSettings clock;
  std::vector<uint32_t> seconds;
  for (int i = 0; i < 13; ++i) {
    seconds.push_back(clock.shotClock);
    StepOption(kRowShotClock, false, clock);
  }
  EXPECT_EQ(seconds, (std::vector<uint32_t>{0, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 0}));
}

// Values a stored game may hold that no list has show, and step from, the
// nearest listed value.
TEST_F(ModeValues, ValuesOffTheListsShowTheNearestListedOne) {
  const struct {
    ModeOptionRow row;
    uint32_t value;
    const char *const *shown;
    const char *const *afterStep;
  } cases[] = {
      {kRowShotClock, 65, &g60secStr, &gOffStr},
      {kRowShotClock, 7, &g10secStr, &g15secStr},
      {kRowShotClock, 4000000000u, &g60secStr, &gOffStr},
      {kRowWind, 9, &gStrongStr, &gCalmStr},
      {kRowGreens, 15, &gSlowStr, &gFastStr},
      {kRowSkill, 12, &gSpectacularStr, &gPoorStr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + " " + std::to_string(c.value));
    ModeSettings s;
    if (c.row == kRowShotClock) s.shotClock = c.value;
    if (c.row == kRowWind) s.wind = c.value;
    if (c.row == kRowGreens) s.greens = c.value;
    if (c.row == kRowSkill) s.skill = c.value;
    EXPECT_STREQ(OptionText(c.row, s), *c.shown);
    StepOption(c.row, false, s);
    EXPECT_STREQ(OptionText(c.row, s), *c.afterStep);
  }
  ModeSettings s;
  s.mode = 13;
  EXPECT_STREQ(OptionText(kRowWind, s), gAuto);
  EXPECT_STREQ(OptionText(kRowFastPlay, s), gOnStr);
}

TEST_F(ModeValues, NamesAndDescriptionsOfTheRows) {
  EXPECT_STREQ(GetGameModeName(0), gMainModeNames[11]);
  EXPECT_STREQ(GetGameModeName(2), gModeName[2]);
  EXPECT_STREQ(GetGameModeName(7), gModeName[12]);
  EXPECT_STREQ(GetGameModeName(13), gModeName[0]);
  EXPECT_STREQ(GetGameModeName(-1), gModeName[0]);
  const struct {
    uint16_t mode;
    int32_t n;
  } cases[] = {{0, 1}, {2, 2}, {12, 3}, {3, 4}, {8, 5}, {9, 6}, {10, 7}, {4, 8}, {11, 9}, {13, 10}, {14, 11}, {15, 12}, {1, 0}, {7, 0}};
  for (const auto &c : cases) EXPECT_EQ(ModeDescriptionIndex(c.mode), c.n) << c.mode;
  for (int row = 0; row < kModeListRows; ++row) EXPECT_EQ(ModeListRow(gModeListOrder[row]), row);
  EXPECT_EQ(ModeListRow(16), -1);
}

// ---- on a started display --------------------------------------------------------

class ModeScreen : public uitest::OnDisplay {
 protected:
  void SetUp() override {
    uitest::OnDisplay::SetUp();
    SetLanguage(1);
    ASSERT_EQ(AllocCourseCatalogue(), 0);
    ASSERT_EQ(BuildCourseCatalogue(), 0);
    gSaved.clear();
    gCalls.clear();
    FrontEndServices s;
    s.saveGameToFile = [](GameModeBase *game, JW_FileSpec *, const char *name) -> int16_t {
      EXPECT_STREQ(name, "LastGame.dat");
      const CourseSelection &c = game->courseSelection;
      gSaved.push_back({game->GetGameMode(0), game->options, game->shotClockSeconds, c.roundCount, c.firstHole,
                        c.holeCount});
      return 0;
    };
    s.openGolferSelect = [](int32_t) { gCalls.push_back("golfers"); };
    SetFrontEndServices(&s);
    PreGameServices p;
    p.openTeamCupScreens = [] { gCalls.push_back("cup"); };
    SetPreGameServices(&p);
    gModeSettings = ModeSettings{};
    gCurrentGame = new GameModeBase;
    gCurrentGame->options = kDefaultGameOptions;
  }
  void TearDown() override {
    delete gCurrentScreen;
    gCurrentScreen = nullptr;
    DeleteMenuLight();
    TakeClicks();
    delete gCurrentGame;
    gCurrentGame = nullptr;
    SetFrontEndServices(nullptr);
    SetPreGameServices(nullptr);
    FreeCourseCatalogue();
    FreeAllStrings();
    uitest::OnDisplay::TearDown();
  }
  GameModeScreen *Open() {
    OpenGameModeScreen(nullptr);
    return gGameModeScreen;
  }
  void Choose(uint16_t mode) {
    TreeListItem *item = gModeList->FindItemByData(ModeListRow(mode));
    ASSERT_NE(item, nullptr);
    item->Select();
    OnModeChosen(item);
  }
  // A click on a row's value: left, or right with the right button.
  void Click(ModeOptionRow row, bool right = false) {
    PushButton *v = gGameModeScreen->values_[row];
    v->rightButton_ = right ? 1 : 0;
    v->Action()(v);
  }
  std::vector<int> ShownRows() {
    std::vector<int> rows;
    for (int r = 0; r < kModeOptionRows; ++r)
      if ((gGameModeScreen->values_[r]->Flags() & kUiShown)) rows.push_back(r);
    return rows;
  }
  int Highlighted() {
    for (int r = 0; r < kModeOptionRows; ++r)
      if (gGameModeScreen->values_[r]->normalColour_ == 0xFFFFFFFF) return r;
    return -1;
  }
  static testsupport::RgbImage PageImage() {
    const WINDOW *w = gPageWorlds[gWorkPage].window;
    return testsupport::RgbFrom565(reinterpret_cast<const uint16_t *>(w->pixels), w->width, 600, w->pitch / 2);
  }
};

TEST_F(ModeScreen, RowsAndFirstHighlightOfEveryMode) {
  GameModeScreen *screen = Open();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(gCurrentScreen, screen);
  const std::vector<int> all = {kRowShotClock, kRowFastPlay, kRowSkill, kRowWind, kRowGusts,
                                kRowFairways, kRowRough, kRowGreens};
  auto with = [&all](std::initializer_list<int> add, std::initializer_list<int> drop) {
    std::vector<int> rows;
    for (int r = 0; r < kModeOptionRows; ++r) {
      bool on = std::find(all.begin(), all.end(), r) != all.end();
      if (std::find(add.begin(), add.end(), r) != add.end()) on = true;
      if (std::find(drop.begin(), drop.end(), r) != drop.end()) on = false;
      if (on) rows.push_back(r);
    }
    return rows;
  };
  const struct {
    uint16_t mode;
    std::vector<int> rows;
    int first;
  } cases[] = {
      {11, with({}, {kRowShotClock, kRowFastPlay, kRowSkill, kRowFairways}), kRowWind},
      {1, with({}, {kRowShotClock}), kRowFastPlay},
      {0, with({kRowHoles}, {}), kRowHoles},
      {2, with({kRowRounds}, {}), kRowRounds},
      {14, with({}, {kRowShotClock}), kRowFastPlay},
      {12, with({}, {}), kRowShotClock},
      {13, with({}, {kRowShotClock}), kRowFastPlay},
      {15, with({}, {kRowShotClock}), kRowFastPlay},
      {3, with({kRowHoles}, {}), kRowHoles},
      {8, with({kRowHoles}, {}), kRowHoles},
      {9, with({kRowHoles}, {}), kRowHoles},
      {10, with({kRowHoles}, {}), kRowHoles},
      {4, with({}, {}), kRowShotClock},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.mode);
    Choose(c.mode);
    EXPECT_EQ(gModeSettings.mode, c.mode);
    EXPECT_EQ(ShownRows(), c.rows);
    EXPECT_EQ(Highlighted(), c.first);
    const bool automatic = c.mode == 13 || c.mode == 15;
    for (int r : {kRowWind, kRowGusts, kRowFairways, kRowRough, kRowGreens}) {
      EXPECT_EQ((screen->values_[r]->Flags() & kUiEnabled) != 0, !automatic) << r;
      if (automatic) {
        EXPECT_STREQ(screen->values_[r]->Caption(), gAuto);
      }
    }
    EXPECT_STREQ(screen->labels_[kRowSkill]->Caption(), c.mode == 15 ? gLevelStr : gOpponentsStr);
  }
  // Every choice went into "LastGame.dat" at once.
  EXPECT_GE(gSaved.size(), 13u);
}

TEST_F(ModeScreen, ClicksStepTheValuesIntoTheGameAndLastGame) {
  GameModeScreen *screen = Open();
  ASSERT_NE(screen, nullptr);
  Choose(2);  // the tournament plays 18 holes from hole 1
  Click(kRowRounds);
  Click(kRowRounds);
  EXPECT_STREQ(screen->values_[kRowRounds]->Caption(), "4");
  EXPECT_EQ(gCurrentGame->courseSelection.roundCount, 4);
  EXPECT_EQ(gCurrentGame->courseSelection.holeCount, 18);
  Click(kRowShotClock, true);  // off -> 60
  Click(kRowShotClock, true);  // -> 55
  EXPECT_STREQ(screen->values_[kRowShotClock]->Caption(), g55secStr);
  EXPECT_TRUE(gCurrentGame->IsShotClockOn());
  EXPECT_EQ(gCurrentGame->shotClockSeconds, 55u);
  Click(kRowSkill);
  EXPECT_EQ(gCurrentGame->GetComputerSkill(), 3u);
  // Calm wind: gusts off and locked; breezy again lets them on.
  Click(kRowGusts);
  EXPECT_EQ(gCurrentGame->GetGustSetting(), 1u);
  Click(kRowWind, true);  // breezy -> calm
  EXPECT_EQ(gCurrentGame->GetWindSetting(), 0u);
  EXPECT_EQ(gCurrentGame->GetGustSetting(), 0u);
  EXPECT_STREQ(screen->values_[kRowGusts]->Caption(), gOffStr);
  EXPECT_EQ(screen->values_[kRowGusts]->Flags() & kUiEnabled, 0u);
  Click(kRowWind);
  EXPECT_NE(screen->values_[kRowGusts]->Flags() & kUiEnabled, 0u);
  EXPECT_STREQ(screen->values_[kRowGusts]->Caption(), gOffStr);
  ASSERT_FALSE(gSaved.empty());
  const Saved last = gSaved.back();
  EXPECT_EQ(last.clock, 55u);
  EXPECT_EQ(last.options & 1u, 1u);
  EXPECT_EQ((last.options >> 28) & 15u, 3u);
  EXPECT_EQ(last.rounds, 4);
  // Rounds outside the tournament are 1; the shoot-out plays 3 holes.
  Choose(4);
  EXPECT_EQ(gCurrentGame->courseSelection.roundCount, 1);
  EXPECT_EQ(gCurrentGame->courseSelection.holeCount, 3);
  // Practice never has a shot clock.
  Choose(1);
  EXPECT_FALSE(gCurrentGame->IsShotClockOn());
  EXPECT_EQ(gCurrentGame->GetGameMode(0), 1);
}

TEST_F(ModeScreen, EventRowsAreGreyWithoutAnInstalledEventCourse) {
  Open();
  ASSERT_NE(gModeList, nullptr);
  for (int row = 0; row < kModeListRows; ++row) {
    const uint16_t mode = gModeListOrder[row];
    EXPECT_EQ(gModeList->FindItemByData(row)->Enabled(), mode != 12 && mode != 14) << mode;
  }
  // With one, they can be chosen.
  delete gCurrentScreen;
  gCurrentScreen = nullptr;
  PreGameServices p;
  p.firstInstalledEvent = [](EventDescriptor *) -> int32_t { return 1; };
  SetPreGameServices(&p);
  Open();
  EXPECT_TRUE(gModeList->FindItemByData(ModeListRow(12))->Enabled());
  EXPECT_TRUE(gModeList->FindItemByData(ModeListRow(14))->Enabled());
}

// The event modes take an event of the multi-course schedule: a fresh
// scheduled event (the factory's game holds none) on one of the schedule's
// courses takes the event that plays it, and is saved with it; a game that
// already holds an event keeps it; the pro-am takes the first event with an
// installed course.
TEST_F(ModeScreen, TheEventModesTakeAnEventOfTheSchedule) {
  struct Loaded {
    // The schedule's keywords are the game text's words.
    Loaded() {
      gGameTextLookup = LookupGameText;
      Schedule::LoadMultiCourse();
    }
    ~Loaded() {
      Schedule::Dispose(&gMultiCourseSchedule);
      gGameTextLookup = nullptr;
    }
  } loaded;
  std::string saltmarshEvent, firstInstalled;
  for (int32_t i = 0; i < Schedule::GetEventCount(&gMultiCourseSchedule); ++i) {
    EventDescriptor e{};
    ASSERT_EQ(Schedule::GetEvent(&gMultiCourseSchedule, i, &e), 0);
    if (!e.Load()) continue;
    if (firstInstalled.empty()) firstInstalled = e.name;
    for (int32_t c = 0; c < e.courseCount && saltmarshEvent.empty(); ++c)
      if (StrCompareNoCase(e.courseName[c], "SALTMARSH") == 0) saltmarshEvent = e.name;
  }
  ASSERT_FALSE(saltmarshEvent.empty());
  ASSERT_FALSE(firstInstalled.empty());
  ASSERT_TRUE(gCurrentGame->courseSelection.SetCurrentCourse(0, "SALTMARSH"));

  gModeSettings.mode = 12;
  ApplyModeSettings(0);
  ASSERT_EQ(gCurrentGame->GetGameMode(0), 12);
  CourseSelection *c = &gCurrentGame->courseSelection;
  EXPECT_STREQ(c->courseDescriptor.name, saltmarshEvent.c_str());
  EXPECT_GE(c->courseDescriptor.rounds, 1);
  EXPECT_EQ(c->roundCount, c->courseDescriptor.rounds);
  EXPECT_EQ(c->holeCount, 18);
  ASSERT_FALSE(gSaved.empty());
  EXPECT_EQ(gSaved.back().mode, 12);
  EXPECT_EQ(gSaved.back().rounds, c->roundCount);

  std::snprintf(c->courseDescriptor.name, sizeof c->courseDescriptor.name, "%s", "Kept Event");
  ApplyModeSettings(0);
  EXPECT_STREQ(gCurrentGame->courseSelection.courseDescriptor.name, "Kept Event");

  gModeSettings.mode = 14;
  ApplyModeSettings(0);
  ASSERT_EQ(gCurrentGame->GetGameMode(0), 14);
  c = &gCurrentGame->courseSelection;
  EXPECT_STREQ(c->courseDescriptor.name, firstInstalled.c_str());
  EXPECT_GE(c->courseDescriptor.rounds, 1);
}

// A game whose mode id the test chooses (no class of the factory has it).
class ModeGame : public GameModeBase {
 public:
  explicit ModeGame(uint16_t mode) : mode_(mode) {}
  uint16_t GetGameMode(uint32_t) override { return mode_; }
  uint16_t mode_;
};

TEST_F(ModeScreen, TheNextVisitShowsTheSettingsAndASeasonGameTurnsBack) {
  Open();
  Choose(0);
  Click(kRowHoles);  // front nine -> back nine
  Click(kRowGreens, true);
  Click(kRowShotClock);
  // Every way out saves; the next visit reads the game again.
  EXPECT_EQ(gGameModeScreen->OnKeyDown(kUiKeyEnter), 1);
  EXPECT_EQ(gCalls.back(), "golfers");
  delete gCurrentScreen;
  gCurrentScreen = nullptr;
  gModeSettings = ModeSettings{};
  GameModeScreen *again = Open();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(gModeSettings.mode, 0);
  EXPECT_STREQ(again->values_[kRowHoles]->Caption(), gStrokeTypes[2]);
  EXPECT_STREQ(again->values_[kRowGreens]->Caption(), gFastStr);
  EXPECT_STREQ(again->values_[kRowShotClock]->Caption(), g10secStr);
  EXPECT_EQ(gModeList->Selected(), gModeList->FindItemByData(ModeListRow(0)));
  EXPECT_EQ(gSaved.back().first, 9);
  EXPECT_EQ(gSaved.back().holes, 9);
  // A season game becomes a game of the mode chosen last, keeping fast play and skill.
  delete gCurrentScreen;
  gCurrentScreen = nullptr;
  delete gCurrentGame;
  auto *season = new ModeGame(13);
  season->options = kDefaultGameOptions;
  season->SetComputerSkill(4);
  season->SetFastPlay(false);
  gCurrentGame = season;
  Open();
  // A new game (it may stand where the season was freed): told by its mode.
  ASSERT_NE(gCurrentGame, nullptr);
  EXPECT_EQ(gCurrentGame->GetGameMode(0), 0);
  EXPECT_EQ(gCurrentGame->GetComputerSkill(), 4u);
  EXPECT_FALSE(gCurrentGame->IsFastPlay());
  // Esc leaves for the main menu; the team cup continues to its own screens.
  Choose(15);
  ContinueFromModeScreen(nullptr);
  EXPECT_EQ(gCalls.back(), "cup");
}

TEST_F(ModeScreen, PageMatchesItsReference) {
  Open();
  Choose(0);
  gGameModeScreen->Show(0);
  const auto match = testsupport::MatchReference(PageImage(), std::string(FRONTEND_TEST_REFERENCES) + "/game_mode.png", 40.0,
                                                 (std::filesystem::temp_directory_path() / "failed_game_mode.png").string());
  EXPECT_TRUE(match.matched) << match.message;
}

}  // namespace
