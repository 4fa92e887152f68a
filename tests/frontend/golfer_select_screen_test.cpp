// The golfer selection screen on a started display with the data tool's
// golfers, pictures and texts: the roster's order, what it leaves out and
// its one read of each profile, the instruction row of an empty roster, the
// seat labels and the tournament's first seat, the right arrow per mode,
// Continue with the players equal to the chosen list, and the page against
// its reviewed picture.
#include <gtest/gtest.h>

#include <sys/inotify.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "course/course_catalogue.h"
#include "frontend/frontend_seams.h"
#include "frontend/game_launch.h"
#include "frontend/golfer/golfer_edit_screen.h"
#include "frontend/golfer/golfer_select_screen.h"
#include "frontend/pregame_seams.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/golfer_profile.h"
#include "game/flow/player_group.h"
#include "game/records/golfer_roster.h"
#include "game/records/user_bitmaps.h"
#include "gfx/jw/shell_anim.h"
#include "support/png_image.h"
#include "support/sdl_road.h"
#include "sys/datafolders.h"
#include "ui/controls/image_button.h"
#include "ui/controls/tree_list_box.h"
#include "ui/game_text.h"
#include "ui_display_fixture.h"
#include "support/scratch_program.h"

namespace {

std::vector<std::string> gCalls;

// A game whose mode id the test chooses.
class ModeGame : public GameModeBase {
 public:
  explicit ModeGame(uint16_t mode) : mode_(mode) {}
  uint16_t GetGameMode(uint32_t) override { return mode_; }
  uint16_t mode_;
};

std::vector<std::string> Texts(const TreeListBox *list) {
  std::vector<std::string> out;
  for (TreeListItem *i = list ? list->Items() : nullptr; i; i = i->next) out.push_back(i->Text());
  return out;
}

class GolferScreen : public uitest::OnDisplay {
 protected:
  void SetUp() override {
    uitest::OnDisplay::SetUp();
    SetLanguage(1);
    ASSERT_EQ(JW_GetAppFolderSpec(&gProgramFolderSpec), 0);
    // The test's own golfers, made as the data tool makes its sample ones,
    // where the game writes (never in the shared program folder).
    players_ = testsupport::WrittenBelowProgramDrive("GolferScreenPlayers." + std::to_string(getpid()));
    std::filesystem::remove_all(players_);
    std::filesystem::create_directories(players_);
    gPlayersSpec = gProgramFolderSpec;
    JW_AppendFolder(&gPlayersSpec, players_.filename().c_str());
    for (const auto &[name, picture] : {std::pair{"Ann", "ann.bmp"}, std::pair{"Amateur Darvo", ""},
                                        std::pair{"Pat", ""}, std::pair{"Robin Hale", ""}}) {
      ASSERT_EQ(CreateGolferProfiles(name), 0);
      for (uint32_t kind : {0u, kProfileKindNetwork, kProfileKindTour}) {
        GolfPlayer p;
        ASSERT_EQ(LoadGolferProfile(&p, name, kind), 0);
        std::snprintf(p.record.pictureFile, sizeof p.record.pictureFile, "%s", picture);
        ASSERT_EQ(SaveGolferProfile(&p), 0);
      }
    }
    gUserBitmapList.Build();
    InitBuiltInGolfers();
    InstallPlayerServices();  // the data-folder lookup asks for the players, as in the program
    GolferRoster = BuiltInGolferTable();
    GolferRoster.golferInfo[20].installed = 1;  // an unlisted pro whose files are there
    savedSave_ = gSaveGolferProfile;
    gSaveGolferProfile = [](GolfPlayer *) -> int16_t {
      gCalls.push_back("save");
      return 0;
    };
    gCalls.clear();
    FrontEndServices f;
    f.saveGameToFile = [](GameModeBase *, JW_FileSpec *, const char *name) -> int16_t {
      gCalls.push_back(std::string("write ") + name);
      return 0;
    };
    f.openDrivingRangeScreen = [](int32_t) { gCalls.push_back("range"); };
    SetFrontEndServices(&f);
    PreGameServices p;
    p.openCourseSelect = [] { gCalls.push_back("course"); };
    SetPreGameServices(&p);
    Use(new GameModeBase);
  }
  void TearDown() override {
    delete gCurrentScreen;
    gCurrentScreen = nullptr;
    DeleteMenuLight();
    TakeClicks();
    delete gCurrentGame;
    gCurrentGame = nullptr;
    gSaveGolferProfile = savedSave_;
    SetFrontEndServices(nullptr);
    SetPreGameServices(nullptr);
    gUserBitmapList = UserBitmapList{};
    std::filesystem::remove_all(players_);
    FreeAllStrings();
    uitest::OnDisplay::TearDown();
  }
  // A new game; the screen of the old one is closed first.
  void Use(GameModeBase *game) {
    delete gCurrentScreen;
    gCurrentScreen = nullptr;
    delete gCurrentGame;
    gCurrentGame = game;
  }
  GolferSelectScreen *Open() {
    OpenGolferSelect(nullptr);
    return gGolferSelectScreen;
  }
  GolfPlayer *Seat(int k) { return gCurrentGame->playerGroup->GetPlayer(k); }
  void Seat(int k, const char *name, bool person, int golfer = 3) {
    GolferRecord &r = Seat(k)->record;
    r.flags = kGolferInUse | (person ? uint32_t{kGolferSelected} : 0u) | (golfer >= kStockGolfers ? uint32_t{kGolferRoster} : 0u);
    r.golferIndex = static_cast<uint32_t>(golfer);
    std::snprintf(r.name, sizeof r.name, "%s", name);
  }
  void Add(const char *name) {
    TreeListItem *item = gAvailableGolferList->FindItemByText(name);
    ASSERT_NE(item, nullptr) << name;
    gChosenGolferList->selected_ = nullptr;
    item->Select();
    AddChosenGolfer();
  }
  std::vector<std::string> Players() {
    std::vector<std::string> out;
    for (int k = 0; k < 4; ++k)
      if (Seat(k)->record.flags & kGolferInUse) out.push_back(Seat(k)->record.name);
    return out;
  }
  static std::string Pro(int index) { return GolferRoster.displayNames[index]; }
  static testsupport::RgbImage PageImage() {
    const WINDOW *w = gPageWorlds[gWorkPage].window;
    return testsupport::RgbFrom565(reinterpret_cast<const uint16_t *>(w->pixels), w->width, 600, w->pitch / 2);
  }
  std::filesystem::path players_;
  int16_t (*savedSave_)(GolfPlayer *) = nullptr;
};

TEST_F(GolferScreen, RosterPutsOwnPicturesAndTheDefaultGolferFirstThenListedOrInstalledPros) {
  // Pat's profile of the game's kind holds a version no writer makes.
  std::ofstream(players_ / "^pat.amt", std::ios::binary | std::ios::trunc).write("\x63\0\0\0", 4);
  ASSERT_NE(Open(), nullptr);
  const std::vector<std::string> rows = Texts(gAvailableGolferList);
  ASSERT_GE(rows.size(), 3u);
  // Ann has her own picture, Amateur Darvo none: both head the list.
  const std::vector<std::string> head(rows.begin(), rows.begin() + 2);
  EXPECT_TRUE((head == std::vector<std::string>{"Ann", "Amateur Darvo"}) ||
              (head == std::vector<std::string>{"Amateur Darvo", "Ann"}));
  EXPECT_EQ(rows[2], "Robin Hale");  // Pat's profile cannot be read: left out
  std::vector<std::string> pros;
  for (int p : {7, 8, 9, 10, 11, 12, 13, 14, 15, 20, 26, 27}) pros.push_back(Pro(p));
  EXPECT_EQ(std::vector<std::string>(rows.begin() + 3, rows.end()), pros);
  TreeListItem *ann = gAvailableGolferList->FindItemByText("Ann");
  EXPECT_STREQ(reinterpret_cast<const char *>(ann->userData), "ann.bmp");
  EXPECT_EQ(gAvailableGolferList->FindItemByText(Pro(20).c_str())->userData, 20);
  EXPECT_EQ(IsUserGolferItem(ann), 1u);
  EXPECT_EQ(IsUserGolferItem(gAvailableGolferList->FindItemByText(Pro(7).c_str())), 0u);
  EXPECT_EQ(IsUserGolferItem(nullptr), 1u);
  // A pro's picture comes from the menus' pictures.
  ShowGolferPicture(gAvailableGolferList->FindItemByText(Pro(9).c_str()));
  ASSERT_NE(gGolferSelectScreen->picture_, nullptr);
  EXPECT_EQ(gGolferSelectScreen->frame_, nullptr);
}

// The roster opens each profile file of the game's kind once, for the name
// and the row alike, and no other kind's file: counted by the system's
// reports of every open in the players' folder, so any road to a profile
// (a second load for the row, a look at the name alone) counts.
TEST_F(GolferScreen, TheRosterOpensEachProfileOnce) {
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0) << std::strerror(errno);
  // The closes too: the system folds an event into an unread one just like it,
  // so two opens in a row with nothing between would count once.
  ASSERT_GE(inotify_add_watch(watch, players_.c_str(), IN_OPEN | IN_CLOSE), 0) << std::strerror(errno);
  ASSERT_NE(Open(), nullptr);
  std::map<std::string, int> opens;
  alignas(inotify_event) char events[16384];
  for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;)
    for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
      const auto *e = reinterpret_cast<const inotify_event *>(events + at);
      if (e->len > 0 && (e->mask & IN_OPEN) && !(e->mask & IN_ISDIR)) ++opens[e->name];
      at += ssize_t(sizeof(inotify_event)) + e->len;
    }
  close(watch);
  EXPECT_EQ(opens, (std::map<std::string, int>{{"^amateur darvo.amt", 1}, {"^ann.amt", 1}, {"^pat.amt", 1},
                                               {"^robin hale.amt", 1}}));
  EXPECT_EQ(Texts(gAvailableGolferList).size(), 4u + 12u);  // every profile made a row
}

TEST_F(GolferScreen, AnEmptyRosterShowsItsInstructionDisabled) {
  gPlayersSpec = gProgramFolderSpec;
  JW_AppendFolder(&gPlayersSpec, "NoPlayersHere");
  Use(new ModeGame(kModeSeason));  // no professionals in the season
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(Texts(gAvailableGolferList), (std::vector<std::string>{gRosterInstructionsStr}));
  EXPECT_EQ(gAvailableGolferList->Flags() & kUiEnabled, 0u);
  EXPECT_STREQ(static_cast<PushButton *>(gGolferSelectScreen->ControlAt(6))->Caption(), gStrTeeOff);
}

TEST_F(GolferScreen, SeatsAreLabelledPersonsAndComputersInSeatOrder) {
  Seat(0, "Ann", true);
  Seat(1, Pro(8).c_str(), false, 8);
  Seat(2, "Robin Hale", true);
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(Texts(gChosenGolferList), (std::vector<std::string>{"Ann", Pro(8), "Robin Hale"}));
  const std::string person = gPlayerInitialForGolferScreen, computer = gCPUInitialForGolferScreen;
  EXPECT_EQ(Texts(gGolferTypeList), (std::vector<std::string>{person + " 1", computer + " 1", person + " 2"}));
  EXPECT_STREQ(gChosenGolferSlots[1].name, Pro(8).c_str());
  EXPECT_EQ(gChosenGolferSlots[1].flag, 0u);
  EXPECT_STREQ(gChosenGolferSlots[3].name, "NULL");
  // The chosen golfers are greyed in the roster.
  EXPECT_FALSE(gAvailableGolferList->FindItemByText("Ann")->Enabled());
  // A click on a type label turns the seat over.
  OnGolferTypeClicked(gGolferTypeList->FindItem(1));
  EXPECT_EQ(Texts(gGolferTypeList), (std::vector<std::string>{person + " 1", person + " 2", person + " 3"}));
}

TEST_F(GolferScreen, TheTournamentsFirstSeatIsAPersonOncePerVisit) {
  Use(new ModeGame(2));
  Seat(0, "Robin Hale", false);
  ASSERT_NE(Open(), nullptr);
  const std::string person = gPlayerInitialForGolferScreen, computer = gCPUInitialForGolferScreen;
  EXPECT_EQ(Texts(gGolferTypeList), (std::vector<std::string>{person + " 1"}));
  EXPECT_NE(Seat(0)->record.flags & kGolferSelected, 0u);
  EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "save"), 1);  // its profile keeps the flag
  OnGolferTypeClicked(gGolferTypeList->FindItem(0));
  EXPECT_EQ(Texts(gGolferTypeList), (std::vector<std::string>{computer + " 1"}));
}

TEST_F(GolferScreen, TheRightArrowFollowsTheModesLimit) {
  const struct {
    uint16_t mode;
    int chosen;
    bool enabled;
  } cases[] = {{0, 3, true}, {8, 1, true}, {8, 2, false}, {11, 1, false}, {13, 1, false}, {11, 0, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " with " + std::to_string(c.chosen));
    Use(new ModeGame(c.mode));
    const char *names[3] = {"Ann", "Robin Hale", "Amateur Darvo"};
    for (int k = 0; k < c.chosen; ++k) Seat(k, names[k], true);
    ASSERT_NE(Open(), nullptr);
    gAvailableGolferList->FindItemByText(Pro(9).c_str()) ? gAvailableGolferList->FindItemByText(Pro(9).c_str())->Select()
                                                        : gAvailableGolferList->Items()->Select();
    UpdateGolferSelectButtons();
    EXPECT_EQ((gAddGolferButton->Flags() & kUiEnabled) != 0, c.enabled);
    EXPECT_EQ(gRemoveGolferButton->Flags() & kUiEnabled, 0u);
  }
}

TEST_F(GolferScreen, ContinueLeavesThePlayersEqualToTheChosenList) {
  ASSERT_NE(Open(), nullptr);
  Add("Ann");
  Add(Pro(9).c_str());
  Add("Robin Hale");
  EXPECT_EQ(Texts(gChosenGolferList), (std::vector<std::string>{"Ann", Pro(9), "Robin Hale"}));
  EXPECT_EQ(Players(), Texts(gChosenGolferList));
  gChosenGolferList->FindItemByText(Pro(9).c_str())->Select();
  RemoveChosenGolfer();
  EXPECT_EQ(Players(), (std::vector<std::string>{"Ann", "Robin Hale"}));
  EXPECT_TRUE(gAvailableGolferList->FindItemByText(Pro(9).c_str())->Enabled());
  OnGolferSelectContinue(nullptr);
  EXPECT_EQ(gCalls.back(), "course");
  delete gCurrentScreen;  // the next screen takes over: the last game is written
  gCurrentScreen = nullptr;
  EXPECT_EQ(gCalls.back(), "write LastGame.dat");
  EXPECT_EQ(Players(), (std::vector<std::string>{"Ann", "Robin Hale"}));
  // The driving range continues to its own screen.
  Use(new ModeGame(kModeDrivingRange));
  Open();
  OnGolferSelectContinue(nullptr);
  EXPECT_EQ(gCalls.back(), "range");
}

// New and Edit ask for the golfer editor, which is not built yet: the screen
// stays as it was, every list and button answering the pointer; and a
// removed golfer takes its seat label with it. Clicked with SDL's own
// events through the library window, as a player clicks.
TEST_F(GolferScreen, AfterTheEditorTheListsStillTakeClicksAndARemovalRelabelsTheSeats) {
  Seat(0, "Ann", true);
  Seat(1, "Robin Hale", true);
  sdlroad::InFreshProcess([this] {
    PLAT_SetTestClock(nullptr);  // SDL and the library window's thread keep real time
    SDL_Window *window = sdlroad::ShowLibraryWindow();
    if (!window) return true;  // no SDL video here: nothing to drive
    if (!Open()) return false;
    sdlroad::Events events(window);
    const std::string person = gPlayerInitialForGolferScreen;
    events.Click(682, 396);  // New: the golfer editor, left again with Esc
    RunMainLoop(40);
    bool ok = true;
    if (gGolferEditScreen == nullptr || gCurrentScreen != gGolferEditScreen) {
      std::fprintf(stderr, "New did not open the golfer editor\n");
      ok = false;
    }
    events.Key(SDL_SCANCODE_ESCAPE);
    RunMainLoop(40);
    if (!gAvailableGolferList || !gChosenGolferList || !gNewGolferButton) {
      std::fprintf(stderr, "the golfer screen did not come back after the editor\n");
      return false;
    }
    for (UiControl *c : {static_cast<UiControl *>(gAvailableGolferList), static_cast<UiControl *>(gChosenGolferList),
                         static_cast<UiControl *>(gNewGolferButton)}) {
      const uint32_t active = kUiEnabled | kUiShown;
      if ((c->Flags() & active) != active) {
        std::fprintf(stderr, "a control stayed out of reach after the editor\n");
        ok = false;
      }
    }
    TreeListItem *robin = gChosenGolferList->FindItemByText("Robin Hale");
    if (!robin) return false;
    JW_Rect row;
    robin->GetRowRect(&row);
    events.Press((row.left + row.right) / 2, (row.top + row.bottom) / 2);
    RunMainLoop(10);
    events.Release((row.left + row.right) / 2, (row.top + row.bottom) / 2);
    RunMainLoop(30);
    const JW_Rect &arrow = gRemoveGolferButton->rect_;
    events.Click((arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2);
    RunMainLoop(60);
    const std::vector<std::string> chosen = Texts(gChosenGolferList), labels = Texts(gGolferTypeList);
    std::fprintf(stderr, "chosen %zu labels %zu\n", chosen.size(), labels.size());
    return ok && chosen == std::vector<std::string>{"Ann"} && labels == std::vector<std::string>{person + " 1"} &&
           Players() == std::vector<std::string>{"Ann"};
  });
}

TEST_F(GolferScreen, TheGolfersPictureLeavesThePanelsClear) {
  ASSERT_NE(Open(), nullptr);
  ASSERT_NE(gGolferSelectScreen->picture_, nullptr);
  const JW_Rect r = gGolferSelectScreen->picture_->rect;
  ASSERT_GT(r.right, r.left);
  // Under the picture the background shows its green backdrop, no panel:
  // green above red and blue in every pixel of the background page.
  const WINDOW *bg = gPageWorlds[gBackgroundPage].window;
  int panel = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const uint16_t p = *reinterpret_cast<const uint16_t *>(bg->pixels + y * bg->pitch + x * 2);
      const int red = (p >> 11) << 3, green = ((p >> 5) & 63) << 2, blue = (p & 31) << 3;
      panel += !(green > red + 20 && green > blue + 20);
    }
  EXPECT_EQ(panel, 0);
  // And the buttons beside it stand clear of it.
  for (PushButton *b : {gNewGolferButton, gEditGolferButton, gDeleteGolferButton, gGolferStatsButton}) {
    const JW_Rect &c = b->rect_;
    EXPECT_TRUE(c.right <= r.left || c.left >= r.right || c.bottom <= r.top || c.top >= r.bottom) << b->Caption();
  }
}

TEST_F(GolferScreen, PageMatchesItsReference) {
  Seat(0, "Ann", true);
  ASSERT_NE(Open(), nullptr);
  gAvailableGolferList->FindItemByText(Pro(9).c_str())->Select();
  OnAvailableGolferClicked(gAvailableGolferList->Selected());
  const auto match = testsupport::MatchReference(PageImage(), std::string(FRONTEND_TEST_REFERENCES) + "/golfer_select.png", 40.0,
                                                 (std::filesystem::temp_directory_path() / "failed_golfer_select.png").string());
  EXPECT_TRUE(match.matched) << match.message;
}

}  // namespace
