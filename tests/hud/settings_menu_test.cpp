// The in-game settings menu on the pages of the software renderer, with the
// texts and fonts the data tool wrote: its entries by game mode, the enable
// rules at each opening, the range-lie list, the one-letter keys, the idle
// close of turn-order games, and the save and quit roads with scripted
// message boxes in a program folder of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "../display/display_test_util.h"
#include "hud_test_start.h"
#include "app/winmain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "hud/hud_bar.h"
#include "hud/icon_bar.h"
#include "hud/info/golfer_inset.h"
#include "hud/settings_menu.h"
#include "hud/shot/swing_meter.h"
#include "platform/winmsg.h"
#include "scene/anims/anim_list.h"
#include "support/golf_harness.h"
#include "support/scratch_program.h"
#include "sys/appstate.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"

namespace {

// A game whose kind the tests set through plain fields. The three range questions can be true only
// in mode 11, so a leftover range value does no harm in the other modes.
class MenuGame : public GameModeBase {
 public:
  uint16_t GetGameMode(uint32_t) override { return mode; }
  uint32_t IsRangeGame0() override { return mode == 11 && range == 0; }
  uint32_t IsRangeGame1() override { return mode == 11 && range == 1; }
  uint32_t IsRangeGame2() override { return mode == 11 && range == 2; }
  // With failSave set the file is left untouched and an error code comes back; otherwise the base
  // class really writes the game.
  uint16_t SaveGame(JW_FileHandle file) override { return failSave ? 10 : GameModeBase::SaveGame(file); }
  uint16_t mode = 0;
  uint32_t range = 0;
  bool failSave = false;
};

// What the menu asked of the pieces built elsewhere.
struct Asked {
  // The seam lambdas append a name here as the menu calls them, so a test can check the order as
  // well as the calls. The two flags below work the other way: a test sets them and the menu reads
  // them as the state of the lists.
  std::vector<std::string> calls;
  bool clubListOpen = false, shotTypeListShown = false;
} gAsked;

// Seams not named here stay empty from s{}. runPlayOptionsDialog is one of them, so a test that
// chooses the play options entry has to set it first.
SettingsMenuSeams RecordingSeams() {
  SettingsMenuSeams s{};
  s.clubListOpen = [] { return gAsked.clubListOpen; };
  s.closeClubList = [] { gAsked.calls.push_back("closeClubList"); };
  s.openClubList = [] { gAsked.calls.push_back("openClubList"); };
  s.shotTypeListShown = [] { return gAsked.shotTypeListShown; };
  s.hideShotTypeList = [] { gAsked.calls.push_back("hideShotTypeList"); };
  s.openShotTypeList = [] { gAsked.calls.push_back("openShotTypeList"); };
  s.pressAggrSafe = [](int32_t aggressive) {
    gAsked.calls.push_back(aggressive ? "aggressive" : "safe");
    return true;
  };
  s.holeInfoKey = [](uint32_t) { gAsked.calls.push_back("holeInfo"); };
  s.runGameOptionsDialog = [] {
    gAsked.calls.push_back("gameOptions");
    return false;
  };
  s.showScoreScreen = [](int32_t) { gAsked.calls.push_back("scoreScreen"); };
  return s;
}

// Answers 0 to every message, so the window serves only as a mailbox: posted game messages wait in
// its queue until GolfMessages takes them out.
PlatResult QuietQueue(PlatHwnd, uint32_t, PlatWParam, PlatLParam) { return 0; }

// Collects the entry numbers from top to bottom by following the list's own links, so the result
// shows the order as well as the contents.
std::vector<intptr_t> Items(const TreeListBox &list) {
  std::vector<intptr_t> out;
  for (TreeListItem *i = list.Items(); i; i = i->next) out.push_back(i->userData);
  return out;
}

class SettingsMenuTest : public dtest::Display {
 protected:
  void SetUp() override {
    dtest::Display::SetUp();
    StartHudDisplay();
    PLAT_RegisterClass("HudMenuTestQueue", QuietQueue, 0);
    gQueueWindow = PLAT_CreateWindow(0, "HudMenuTestQueue", "queue", 0, 0, 0, 10, 10, 0);
    gAsked = {};
    gSettingsMenuSeams = RecordingSeams();
    game_ = new MenuGame;
    gCurrentGame = game_;
    // Seats player 0 of game_, so the game has to exist by now. Tests that need another kind of
    // player call Person again before Build.
    Person(true);
    bar_ = new HudBar;
    gHudBar = bar_;
    // Nothing here presents a 3-D frame, so the bar is marked as baked by hand.
    bar_->value_ = 1;
    gHudInputEnabled = 1;
    // Equal ticks mean no idle time has passed, so the five-second close cannot strike before a
    // test moves gFrameTick.
    gFrameTick = gLastInputTick = 1000;
    SetAnimationsSuspended(0);
  }
  void TearDown() override {
    // The hook set by Answer holds a pointer to this fixture, so it must go before the fixture
    // does.
    PLAT_SetMessageBoxHook(nullptr);
    // The menus clear their globals when deleted, so this is harmless after a test that has
    // already deleted them. They go before the bar they were created on.
    delete gSettingsMenu;
    delete gRangeLieMenu;
    delete bar_;
    gHudBar = nullptr;
    // The current player lives in the game's player group, so the pointer is dropped before the
    // game is deleted.
    SetCurrentPlayer(nullptr);
    gCurrentGame = nullptr;
    delete game_;
    gSettingsMenuSeams = {};
    SetAnimationsSuspended(0);
    PLAT_DestroyWindow(gQueueWindow);
    gQueueWindow = 0;
    FreeHudPageMasks();
    StopHudDisplay();
    dtest::Display::TearDown();
  }
  // Makes player 0 a person or a computer golfer and puts him on turn. Flags and level are changed
  // together so that the record agrees with itself, and the swing type goes back to 0 unless one
  // is given.
  void Person(bool human, uint32_t swingType = 0) {
    GolfPlayer *p = game_->playerGroup->GetPlayer(0);
    p->record.flags = kGolferInUse | (human ? uint32_t{kGolferSelected} : 0u);
    p->record.level = human ? 1 : kComputerGolferLevel;
    p->record.swingType = swingType;
    SetCurrentPlayer(p);
  }
  void Build() {
    // The lie menu is created first and in every mode, even off the range. A failed ASSERT in this
    // helper ends only the helper, not the test that called it.
    ASSERT_EQ(CreateRangeLieMenu(bar_, 799, 599), 1);
    ASSERT_EQ(CreateSettingsMenu(bar_, 799, 599), 1);
    ASSERT_NE(gSettingsMenu, nullptr);
  }
  // Looks an entry up by its number and not by its row, since rows shift with the game mode. The
  // result is null when the mode has no such entry.
  TreeListItem *Entry(int32_t entry) { return gSettingsMenu->list->FindItemByData(entry); }
  bool RangeShown() { return gRangeLieMenu && (gRangeLieMenu->Flags() & kUiShown); }
  // Selects the entry and fires the list directly, without mouse or keys. The menu need not be
  // open, which the save and quit tests make use of.
  void Choose(int32_t entry) {
    TreeListItem *item = Entry(entry);
    ASSERT_NE(item, nullptr) << entry;
    item->Select();
    gSettingsMenu->list->Fire();
  }
  // Takes the waiting game messages out of the queue, so each call returns just those posted since
  // the last one. The first of a pair is the message number, the second its value. A call with the
  // result ignored simply empties the queue.
  std::vector<std::pair<uint32_t, intptr_t>> GolfMessages() {
    std::vector<std::pair<uint32_t, intptr_t>> out;
    PlatMsg m;
    while (PLAT_PeekMessage(&m, gQueueWindow, kGolfMessage, kGolfMessage, PM_REMOVE))
      out.push_back({static_cast<uint32_t>(m.wParam), static_cast<intptr_t>(m.lParam)});
    return out;
  }
  // Every box is answered in turn from the list (the last answer repeats).
  void Answer(std::vector<int> answers) {
    // Each call starts a new script and forgets the earlier boxes, so box counts hold from the
    // latest Answer on. The list needs at least one answer, because the hook always picks one from
    // it.
    boxes_.clear();
    answers_ = std::move(answers);
    PLAT_SetMessageBoxHook([this](const char *text, const char *, uint32_t) {
      boxes_.push_back(text ? text : "");
      // The box was added just above, so size() - 1 is its own index. With {No, OK} the first box
      // gets No, and the second and any later ones get OK.
      return answers_[std::min(boxes_.size() - 1, answers_.size() - 1)];
    });
  }

  MenuGame *game_ = nullptr;
  HudBar *bar_ = nullptr;
  std::vector<std::string> boxes_;
  std::vector<int> answers_;
};

TEST_F(SettingsMenuTest, TheEntriesFollowTheGameMode) {
  using V = std::vector<intptr_t>;
  // Entries expected in every case below, together with 17, 18 and 19. Sorting in the helper means
  // the menu must list its entries in rising order: with({10}) becomes 0, 2, 4, 5, 6, 7, 8, 10,
  // 17, 18, 19.
  const V common{0, 2, 4, 5, 6, 7, 8};
  auto with = [&](V extra) {
    V all = common;
    all.insert(all.end(), extra.begin(), extra.end());
    for (intptr_t e : {17, 18, 19}) all.push_back(e);
    std::sort(all.begin(), all.end());
    return all;
  };
  struct Case {
    uint16_t mode;
    uint32_t range, network, modeId;
    V want;
  };
  // The mode alone does not settle the entries. Mode 2 has entry 1 in a local game and loses it in
  // a network game, and in mode 11 range 0 brings entry 11 where ranges 1 and 2 bring 12.
  const Case cases[] = {
      {0, 0, 0, 0, with({})},      {1, 0, 0, 0, with({10})},      {11, 0, 0, 11, with({11, 14})},
      {11, 1, 0, 11, with({12, 14})}, {11, 2, 0, 11, with({12, 14})}, {2, 0, 0, 0, with({1})},
      {2, 0, 1, 0, with({})},      {3, 0, 0, 0, with({9})},       {4, 0, 0, 0, with({9})},
      {6, 0, 1, 0, with({1})},     {7, 0, 1, 0, with({1})},       {8, 0, 0, 0, with({9})},
      {9, 0, 0, 0, with({9})},     {10, 0, 0, 0, with({9})},      {14, 0, 0, 0, with({1, 16})},
      {15, 0, 0, 15, with({1})},
  };
  for (const Case &c : cases) {
    game_->mode = c.mode;
    game_->range = c.range;
    game_->networkGame = c.network;
    // modeId is a field of its own beside the answer of GetGameMode, so both are set to keep the
    // game consistent.
    game_->modeId = static_cast<uint16_t>(c.modeId);
    Build();
    EXPECT_EQ(Items(*gSettingsMenu->list), c.want) << "mode " << c.mode << " range " << c.range;
    EXPECT_STREQ(Entry(0)->Text(), gSettingsListStr[0]);
    delete gSettingsMenu;
    delete gRangeLieMenu;
    // The deleted menus must clear their globals themselves: the next Build and TearDown both
    // depend on it.
    EXPECT_EQ(gSettingsMenu, nullptr);
    EXPECT_EQ(gRangeLieMenu, nullptr);
  }
}

TEST_F(SettingsMenuTest, EachOpeningEnablesTheEntriesForThePlayerOnTurn) {
  struct Case {
    const char *what;
    uint16_t mode;
    uint32_t network;
    bool human;
    uint32_t swing;
    std::vector<std::pair<int32_t, bool>> want;
  };
  // Each case names only the entries that matter to it. The computer golfer has the same swing
  // value as the person above him, so entries 6 and 8 go off because of who is on turn and not
  // because of the swing.
  const Case cases[] = {
      {"practice", 1, 0, true, 0, {{0, false}, {2, true}, {4, true}, {17, true}, {8, false}}},
      {"stroke play, mouse swing", 0, 0, true, 0x30000000, {{0, true}, {2, true}, {6, true}, {8, true}}},
      {"computer golfer", 0, 0, false, 0x30000000, {{17, false}, {4, false}, {6, false}, {8, false}, {5, true}}},
      {"turn order", 0, 1, true, 0, {{2, false}, {19, true}}},
      {"range", 11, 0, true, 0, {{0, false}, {2, false}, {14, true}}},
  };
  for (const Case &c : cases) {
    game_->mode = c.mode;
    game_->networkGame = c.network;
    Person(c.human, c.swing);
    Build();
    // The enabled state is checked after an opening because it is worked out then. Opening also
    // suspends the animations, and closing has to release them again.
    gSettingsMenu->SetPopupOpen(1, 0);
    EXPECT_EQ(gAnimationsSuspended, 1u) << c.what;
    for (auto [entry, on] : c.want) EXPECT_EQ(Entry(entry)->Enabled(), on) << c.what << " entry " << entry;
    gSettingsMenu->SetPopupOpen(0, 0);
    EXPECT_EQ(gAnimationsSuspended, 0u) << c.what;
    delete gSettingsMenu;
    delete gRangeLieMenu;
  }
}

TEST_F(SettingsMenuTest, MarkingTheLieEntryOnTheOpenRangeShowsTheCurrentLie) {
  game_->mode = 11;
  // The player's tee value doubles as the row of the lie list: 3 must come up as row 3.
  gCurrentPlayer->record.tee = 3;
  Build();
  gSettingsMenu->SetPopupOpen(1, 0);
  // Marking is enough to show the lie list; nothing is chosen yet. Marking another entry puts it
  // away again.
  gSettingsMenu->list->SetMarkedItem(Entry(kEntryRangeLie));
  ASSERT_TRUE(RangeShown());
  EXPECT_EQ(gRangeLieMenu->GetSelectedRow(), 3);
  EXPECT_EQ(Items(*gRangeLieMenu).size(), 11u);
  gSettingsMenu->list->SetMarkedItem(Entry(kEntryGameOptions));
  EXPECT_FALSE(RangeShown());
  // Choosing the lie entry itself does nothing: the menu stays open.
  Choose(kEntryRangeLie);
  EXPECT_TRUE(gSettingsMenu->IsOpen());
  // Left moves to the lie list at the current lie, Right back to the menu.
  gSettingsMenu->list->SetMarkedItem(Entry(kEntryRangeLie));
  // The selection is wiped so that row 3 after the Left key must come from the player's lie and
  // cannot be left over from before.
  gRangeLieMenu->selected_ = nullptr;
  EXPECT_EQ(gSettingsMenu->OnKeyDown(kUiKeyLeft), 1);
  EXPECT_TRUE(gRangeLieMenu->HasFocus());
  EXPECT_FALSE(gSettingsMenu->list->HasFocus());
  EXPECT_EQ(gRangeLieMenu->GetSelectedRow(), 3);
  // Keys still go to the settings menu, which passes them to the list that has the focus. Down
  // therefore moves the lie from row 3 to row 4 and leaves the menu's own row alone.
  EXPECT_EQ(gSettingsMenu->OnKeyDown(kUiKeyDown), 1);
  EXPECT_EQ(gRangeLieMenu->GetSelectedRow(), 4);
  EXPECT_EQ(gSettingsMenu->OnKeyDown(kUiKeyRight), 1);
  // Going back drops the lie list's selection, so no row stays lit in a list without focus.
  EXPECT_EQ(gRangeLieMenu->Selected(), nullptr);
  EXPECT_TRUE(gSettingsMenu->list->HasFocus());
}

// I, C and S put the shot bar's pop-up (the shot-type list) away, S brings
// it up; none of them hides the bar itself, which nothing but S would have
// shown again (the I key once left the round without its club).
TEST_F(SettingsMenuTest, TheLetterKeysReachTheirPanels) {
  Build();
  struct Case {
    uint32_t key;
    bool clubListOpen, shotTypeListShown, menuOpenBefore;
    std::vector<std::string> calls;
    bool menuOpenAfter;
  };
  const Case cases[] = {
      {'i', false, false, false, {}, true},
      {'I', false, false, true, {}, false},
      {'I', true, true, false, {"closeClubList", "hideShotTypeList"}, true},
      {'c', false, true, true, {"hideShotTypeList", "openClubList"}, false},
      {'C', true, false, false, {"closeClubList"}, false},
      {'s', true, true, true, {"closeClubList", "hideShotTypeList"}, false},
      {'S', false, false, false, {"openShotTypeList"}, false},
      {'a', false, false, false, {"aggressive"}, false},
      {'Z', false, false, false, {"safe"}, false},
      {'p', false, false, false, {"holeInfo"}, false},
      {'Q', false, false, true, {}, false},  // a key nobody uses closes the menu
  };
  for (const Case &c : cases) {
    gAsked.calls.clear();
    gAsked.clubListOpen = c.clubListOpen;
    gAsked.shotTypeListShown = c.shotTypeListShown;
    // Every case starts from its own open or closed state, so the order of the cases does not
    // matter.
    gSettingsMenu->SetPopupOpen(c.menuOpenBefore ? 1 : 0, 0);
    const int32_t took = gSettingsMenu->OnKeyDown(c.key);
    // Q closes the menu and still returns 0, so a caller sees the key as not taken. The other
    // letters return 1 even when they find nothing to put away.
    EXPECT_EQ(took, c.key == 'Q' ? 0 : 1) << char(c.key);
    EXPECT_EQ(gAsked.calls, c.calls) << char(c.key);
    EXPECT_EQ(gSettingsMenu->IsOpen(), c.menuOpenAfter) << char(c.key);
  }
  // Nothing is taken while the HUD is not up for input.
  gSettingsMenu->SetPopupOpen(0, 0);
  gHudInputEnabled = 0;
  EXPECT_EQ(gSettingsMenu->OnKeyDown('I'), 0);
  EXPECT_FALSE(gSettingsMenu->IsOpen());
}

TEST_F(SettingsMenuTest, AChosenEntryLeavesTheMenuClosedInItsClosedLook) {
  game_->mode = 11;
  Build();
  for (int32_t entry : {kEntryClose, kEntryGameOptions, kEntryScoreCard}) {
    gSettingsMenu->SetPopupOpen(1, 0);
    // The lie list is brought up on purpose, so that choosing an entry has to close two things and
    // not just the menu.
    gSettingsMenu->list->SetMarkedItem(Entry(kEntryRangeLie));
    ASSERT_TRUE(RangeShown());
    Choose(entry);
    EXPECT_FALSE(gSettingsMenu->IsOpen()) << entry;
    EXPECT_FALSE(RangeShown()) << entry;
    EXPECT_EQ(gAnimationsSuspended, 0u) << entry;
    EXPECT_EQ(game_->modalDialog, 0u) << entry;
  }
  // The close entry asks nothing of the other pieces, so only the two later choices leave a call.
  EXPECT_EQ(gAsked.calls, (std::vector<std::string>{"gameOptions", "scoreScreen"}));
}

// A new swing type from the play options stands the golfer at the ball
// differently: every player's figure pictures load again at the next
// update; the options closed with the same swing keep them.
TEST_F(SettingsMenuTest, ANewSwingTypeFromThePlayOptionsLoadsTheGolferFiguresAgain) {
  Build();
  auto *inset = static_cast<GolferInset *>(MakeGolferInset());
  ASSERT_NE(inset, nullptr);
  // Static so that the seam lambda can read it without a capture.
  static uint32_t chosenSwing = 0;
  gSettingsMenuSeams.runPlayOptionsDialog = [] { gCurrentPlayer->record.swingType = chosenSwing; };
  struct Case {
    uint32_t swing, loadedAfter;
  } cases[] = {{kSwingThreeClick, 1}, {kSwingProTouch, 0}};
  for (const Case &c : cases) {
    // Two players' slots are marked as loaded, so the check covers more than the player on turn.
    inset->loaded[0] = inset->loaded[2] = 1;
    // Both cases start from the three-click swing. Choosing it again leaves the marks at 1, while
    // the other swing clears them to 0.
    gCurrentPlayer->record.swingType = kSwingThreeClick;
    chosenSwing = c.swing;
    Choose(kEntryPlayOptions);
    EXPECT_EQ(inset->loaded[0], c.loadedAfter) << c.swing;
    EXPECT_EQ(inset->loaded[2], c.loadedAfter) << c.swing;
  }
  delete inset;
}

TEST_F(SettingsMenuTest, ATurnOrderGameClosesTheMenuFiveSecondsAfterTheLastInput) {
  for (uint32_t network : {0u, 1u}) {
    game_->networkGame = network;
    Build();
    gSettingsMenu->SetPopupOpen(1, 0);
    // One millisecond short of the limit the menu must stay open; at exactly 5000 it closes. Both
    // ticks are counted from gLastInputTick, so the value left by the first round does not disturb
    // the second.
    gFrameTick = gLastInputTick + 4999;
    gSettingsMenu->Update();
    EXPECT_TRUE(gSettingsMenu->IsOpen()) << network;
    gFrameTick = gLastInputTick + 5000;
    gSettingsMenu->Update();
    EXPECT_EQ(gSettingsMenu->IsOpen(), network == 0) << network;
    delete gSettingsMenu;
    delete gRangeLieMenu;
  }
}

// ---- saving and quitting -------------------------------------------------------------------------

class SettingsSaveTest : public SettingsMenuTest {
 protected:
  // The base SetUp comes first because it makes the game and the bar that the lines below use. The
  // menus are built last, once the folder is in place and the game counts as active.
  void SetUp() override {
    SettingsMenuTest::SetUp();
    folder_.emplace("settings_menu");
    game_->gameActive = 1;
    Build();
  }
  void TearDown() override {
    folder_.reset();
    SettingsMenuTest::TearDown();
  }
  std::filesystem::path Games() const { return folder_->Root() / "Games"; }
  size_t GameFiles() const {
    size_t n = 0;
    // The folder may not exist before the first save, and the directory iterator would throw on a
    // missing one. No folder counts as no files.
    if (std::filesystem::exists(Games()))
      for (const auto &e : std::filesystem::directory_iterator(Games())) n += e.path().extension() == ".dat";
    return n;
  }
  std::optional<testsupport::ScratchProgramFolder> folder_;
};

TEST_F(SettingsSaveTest, SavingWritesANewGameAskesBeforeOverwritingAndCanBeCancelled) {
  Answer({PLAT_IDOK});
  Choose(kEntrySaveGame);
  // With no games saved yet the number is 1. The name is also kept in the game, which is how the
  // next save knows it was saved before.
  EXPECT_TRUE(std::filesystem::exists(Games() / "game0001.dat"));
  EXPECT_STREQ(game_->saveName, "game0001.dat");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], LookupGameText("gGameDialogStrings", 3));
  EXPECT_FALSE(gSettingsMenu->IsOpen());
  EXPECT_EQ(gAnimationsSuspended, 0u);

  // Saved before: OK writes over it, No makes a new file (the count of the
  // saved games, now above 1, formatted into its text), Cancel writes
  // nothing.
  Answer({PLAT_IDOK});
  Choose(kEntrySaveGame);
  // The overwrite goes to the same file, so the count stays at one.
  EXPECT_EQ(GameFiles(), 1u);
  EXPECT_EQ(boxes_.front(), LookupGameText("gGameDialogStrings", 2));
  // Each round refuses the overwrite and so adds a file, taking the count from 1 to 3. The box
  // checked afterwards is from the second round, because Answer clears the list each time.
  for (int round = 0; round < 2; ++round) {
    Answer({PLAT_IDNO, PLAT_IDOK});
    Choose(kEntrySaveGame);
  }
  EXPECT_EQ(GameFiles(), 3u);
  ASSERT_EQ(boxes_.size(), 2u);
  std::string three = LookupGameText("gGameDialogStrings", 4);
  // The stored text holds a %d where the menu puts the number of saved games, here 3.
  three.replace(three.find("%d"), 2, "3");
  EXPECT_EQ(boxes_[1], three);
  Answer({PLAT_IDCANCEL});
  Choose(kEntrySaveGame);
  EXPECT_EQ(GameFiles(), 3u);
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(gAnimationsSuspended, 0u);
  EXPECT_EQ(game_->modalDialog, 0u);
}

TEST_F(SettingsSaveTest, NoFreeGameNumberSaysSo) {
  std::filesystem::create_directories(Games());
  // A single file with the highest number is enough. Numbering goes on from the highest one found
  // and does not look for gaps, so 9999 leaves none free although 1 to 9998 are unused.
  std::ofstream(Games() / "game9999.dat") << "x";
  Answer({PLAT_IDOK});
  Choose(kEntrySaveGame);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], LookupGameText("gGameDialogStrings", 5));
}

TEST_F(SettingsSaveTest, QuittingConfirmedKeepsTheLastGameAndEndsIt) {
  const auto last = folder_->Root() / "LastGame.dat";
  // Refused: play goes on, nothing posted.
  Answer({PLAT_IDNO});
  // Esc and the quit entry lead to the same question, so the test uses both.
  EXPECT_EQ(gSettingsMenu->OnKeyDown(kUiKeyEscape), 1);
  EXPECT_EQ(boxes_, (std::vector<std::string>{LookupGameText("gGameDialogStrings", 6)}));
  EXPECT_TRUE(GolfMessages().empty());
  EXPECT_EQ(game_->gameAborted, 0u);
  EXPECT_EQ(gAnimationsSuspended, 0u);
  // Confirmed: the last game is written, the game is over and 0x70E goes out.
  Answer({PLAT_IDYES});
  Choose(kEntryQuit);
  EXPECT_TRUE(std::filesystem::exists(last));
  EXPECT_EQ(game_->gameAborted, 1u);
  EXPECT_EQ(GolfMessages(), (std::vector<std::pair<uint32_t, intptr_t>>{{kGolfQuitGame, 0}}));
  // A save that fails leaves no last game behind.
  game_->gameAborted = 0;
  // LastGame.dat is still there from the quit above, so the failing save must remove it and not
  // merely write nothing. The game ends all the same.
  game_->failSave = true;
  Answer({PLAT_IDYES});
  EXPECT_EQ(gSettingsMenu->OnKeyDown(kUiKeyEscape), 1);
  EXPECT_FALSE(std::filesystem::exists(last));
  EXPECT_EQ(game_->gameAborted, 1u);
}

TEST_F(SettingsSaveTest, ATurnOrderGameIsLeftThroughItsMessageWithoutALastGame) {
  game_->networkGame = 1;
  Answer({PLAT_IDYES});
  EXPECT_EQ(gSettingsMenu->OnKeyDown(kUiKeyEscape), 1);
  // The order counts: the checkpoint is discarded before the quit message goes out.
  EXPECT_EQ(GolfMessages(),
            (std::vector<std::pair<uint32_t, intptr_t>>{{kGolfDiscardCheckpoint, 0}, {kGolfQuitGame, 0}}));
  EXPECT_FALSE(std::filesystem::exists(folder_->Root() / "LastGame.dat"));
  // The VORN mode's tournament question comes first and decides alone.
  game_->mode = 7;
  for (auto [answer, leaves] : {std::pair{PLAT_IDNO, false}, std::pair{PLAT_IDYES, true}}) {
    game_->gameAborted = 0;
    // The first box gets No, which leads on to the tournament question, and the second box gets
    // the answer under test. Only Yes there ends the game.
    Answer({PLAT_IDNO, answer});
    Choose(kEntryQuit);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1], gNESKEndTournStr);
    EXPECT_EQ(game_->gameAborted, leaves ? 1u : 0u) << answer;
    // Empties the queue, so messages of this round do not carry over into the next.
    GolfMessages();
  }
}

TEST_F(SettingsSaveTest, TheInternetModesAskWhetherToEndTheRoundFirst) {
  for (uint16_t mode : {6, 7}) {
    game_->mode = mode;
    // The first pass ends with a confirmed quit, so the mark is cleared before mode 7 has its
    // turn.
    game_->gameAborted = 0;
    Answer({PLAT_IDOK});  // end the round: 0x715 with 1, nothing more asked
    Choose(kEntryQuit);
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(GolfMessages(), (std::vector<std::pair<uint32_t, intptr_t>>{{kGolfEndGame, 1}}));
    Answer({PLAT_IDCANCEL});  // keep playing
    Choose(kEntryQuit);
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(GolfMessages().empty());
    EXPECT_EQ(game_->gameAborted, 0u);
    EXPECT_EQ(gAnimationsSuspended, 0u);
    Answer({PLAT_IDNO, PLAT_IDYES});  // on to the quit question
    Choose(kEntryQuit);
    EXPECT_EQ(boxes_.size(), 2u);
    // networkGame is 0 here, so the quit message comes alone, without the checkpoint message seen
    // in the turn-order test.
    EXPECT_EQ(GolfMessages(), (std::vector<std::pair<uint32_t, intptr_t>>{{kGolfQuitGame, 0}}));
  }
}

}  // namespace

// ---- through a harness round ------------------------------------------------------------------------

namespace {

// A stroke-play round of the harness with the program's own in-game screen
// and HUD pieces, in a program folder of its own; the harness answers every
// box with its first button.
class SettingsRoad : public dtest::Display {
 protected:
  void SetUp() override {
    dtest::Display::SetUp();
    harness_.emplace();
    StartHudDisplay();
    folder_.emplace("settings_road");
    gCurrentScreen = nullptr;
    // These calls of the game flow go to the program's own screen code instead of the harness, so
    // the round gets a real screen with the real menu on it.
    ForwardToProgram(*harness_, {FlowCall::kInGameScreenExists, FlowCall::kEnterInGameScreen,
                                 FlowCall::kMakeInGameScreenCurrent, FlowCall::kTearDownInGameScreen,
                                 FlowCall::kCurrentScreenControls});
    InstallHudParts();
  }
  void TearDown() override {
    // The screen is torn down while the display and renderer still exist, and the harness goes
    // only after all three.
    TearDownGameScreen();
    JW_DisposeDisplay();
    StopRenderer();
    harness_.reset();
    folder_.reset();
    StopHudDisplay();
    dtest::Display::TearDown();
  }
  // Press and release land on the same point with the button state cleared first, so the screen
  // sees one complete new click.
  void Click(int32_t x, int32_t y) {
    gMouseButtonDown = 0;
    gCurrentScreen->OnMouseDown(x, y, 0);
    gCurrentScreen->OnMouseUp(x, y, 0);
  }
  std::optional<GolfHarness> harness_;
  std::optional<testsupport::ScratchProgramFolder> folder_;
};

TEST_F(SettingsRoad, TheIconOpensTheMenuTheGameIsSavedAndEscEndsTheGame) {
  HarnessMode *game = harness_->NewGame(2, 1);
  harness_->standInShots = false;  // the first turn waits for its player
  game->StartGame();
  // Working through the queued messages brings the round to its first turn. The screen, the menu
  // and the icon checked below are looked up after that.
  harness_->Pump();
  ASSERT_EQ(gCurrentScreen, gGameScreen);
  ASSERT_NE(gSettingsMenu, nullptr);
  IconBarButton *icon = FindIconBarButton(kIconSettings);
  ASSERT_NE(icon, nullptr);
  // The harness presents no 3-D frame: the bar counts as baked, as after one.
  gHudBar->value_ = 1;

  // The middle of the icon's rectangle, so the click follows the icon if the bar's layout changes.
  Click((icon->rect_.left + icon->rect_.right) / 2, (icon->rect_.top + icon->rect_.bottom) / 2);
  ASSERT_TRUE(gSettingsMenu->IsOpen());
  EXPECT_EQ(game->modalDialog, 1u);
  // Down to the save entry (the second row) and Enter.
  gCurrentScreen->OnKeyDown(kUiKeyDown);
  // The menu opens with no row picked: the first Down reaches the top row and this one the save
  // entry.
  gCurrentScreen->OnKeyDown(kUiKeyDown);
  ASSERT_NE(gSettingsMenu->list->Selected(), nullptr);
  EXPECT_EQ(gSettingsMenu->list->Selected()->userData, kEntrySaveGame);
  gCurrentScreen->OnKeyDown(kUiKeyEnter);
  EXPECT_FALSE(gSettingsMenu->IsOpen());
  EXPECT_TRUE(std::filesystem::exists(folder_->Root() / "Games" / "game0001.dat"));
  ASSERT_FALSE(harness_->boxes.empty());
  EXPECT_EQ(harness_->boxes.back(), LookupGameText("gGameDialogStrings", 3));
  harness_->Pump();
  // The box of the save must not end the round, so no end message may have passed by now.
  EXPECT_EQ(std::count(harness_->trace.begin(), harness_->trace.end(), kGolfEndGame), 0) << "play goes on";
  EXPECT_EQ(game->gameAborted, 0u);

  // I opens it again; Esc asks, keeps the last game and ends the game.
  gCurrentScreen->OnKeyDown('I');
  EXPECT_TRUE(gSettingsMenu->IsOpen());
  gCurrentScreen->OnKeyDown(kUiKeyEscape);
  EXPECT_EQ(harness_->boxes.back(), LookupGameText("gGameDialogStrings", 6));
  EXPECT_TRUE(std::filesystem::exists(folder_->Root() / "LastGame.dat"));
  harness_->Pump();
  const auto quit = std::find(harness_->trace.begin(), harness_->trace.end(), kGolfQuitGame);
  ASSERT_NE(quit, harness_->trace.end());
  // The search starts at the quit message, so the end message has to come after it. One from
  // earlier in the round would not satisfy the check.
  EXPECT_NE(std::find(quit, harness_->trace.end(), kGolfEndGame), harness_->trace.end());
  EXPECT_EQ(gGameScreen, nullptr) << "the game has ended";
}

}  // namespace
