// The golfer selection actions: what each mode lets into the chosen list,
// pro-am pairs, the player group kept equal to the chosen list, editing and
// deleting custom golfers only, the last custom golfer deleted, the pros'
// profile texts and unreadable profiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "frontend/golfer/golfer_select_actions.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/records/golfer_roster.h"
#include "platform/platform.h"
#include "sys/cora/cora_mem.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_file.h"
#include "sys/jw/jw_mem.h"
#include "ui/controls/tree_list_box.h"
#include "ui/game_text.h"

namespace {

std::vector<std::string> gCalls;
uint32_t gRosterWhileEditing = 0;
TreeListBox *gPick = nullptr;  // the list whose selection the screen reports
std::vector<std::string> gUnreadable;
int gLoads = 0;
int gSaves = 0;
uint32_t gSavedFlags = 0;  // the flags of the last golfer saved
int16_t gCreateResult = 0;
bool gAnswerYes = true;

TreeListItem *Selected() { return gPick ? gPick->Selected() : nullptr; }
// Counts the read before looking at gUnreadable, so failed reads count too. A success fills in
// only the name and golferIndex; the record's flags stay as the caller left them.
int16_t Load(GolfPlayer *p, const char *name, uint32_t) {
  ++gLoads;
  for (const std::string &u : gUnreadable)
    if (u == name) return 4;
  std::snprintf(p->record.name, sizeof p->record.name, "%s", name);
  p->record.golferIndex = 3;
  return 0;
}
int16_t Save(GolfPlayer *p) {
  ++gSaves;
  gSavedFlags = p->record.flags;
  return 0;
}

// Counts from the first golfer after the stock ones. The name comes from GolferRoster, so call
// this only once SetUp has assigned the table.
const char *Pro(int i) { return GolferRoster.displayNames[kStockGolfers + i]; }

class Actions : public ::testing::Test {
 protected:
  void SetUp() override {
    // One memory manager for the whole test program: the menu tests beside
    // these keep fonts and handles in it.
    if (!MEM_pools[0]) JW_MemInit();
    // The table has to be in GolferRoster before the roster rows are added further down, because
    // Pro(0) and Pro(1) take their names from it.
    InitBuiltInGolfers();
    InstallPlayerServices();  // the data-folder lookup asks for the players, as in the program
    GolferRoster = BuiltInGolferTable();
    game_ = new GameModeBase;
    gCurrentGame = game_;
    // The load and save hooks are globals shared by the whole test program; TearDown puts these
    // two back.
    savedLoad_ = gLoadGolferProfile;
    savedSave_ = gSaveGolferProfile;
    gLoadGolferProfile = Load;
    gSaveGolferProfile = Save;
    gCalls.clear();
    gUnreadable.clear();
    gLoads = gSaves = 0;
    gAnswerYes = true;
    // Goes over the addresses of the three fields, so each new list is stored in screen_ itself.
    // The fixture owns them and TearDown deletes them.
    for (TreeListBox **l : {&screen_.rosterList, &screen_.chosenList, &screen_.slotList})
      *l = new TreeListBox(0, 0, 15, 0, nullptr, 0, 0, 0, kUiKindListBox, kUiEnabled, kStyleOwnItemText, 0);
    for (const char *n : {Pro(0), Pro(1), "Ann", "Bob", "Cid"}) screen_.rosterList->AddItem(n, 0, nullptr);
    gGolferSelectState = &screen_;
    gPick = screen_.rosterList;
    GolferSelectServices s;
    s.getSelectedGolferItem = Selected;
    s.saveGameToFile = [](const char *name) -> int16_t {
      gCalls.push_back(std::string("save ") + name);
      return 0;
    };
    s.deleteProfileAllKinds = [](const char *name) { gCalls.push_back(std::string("delete ") + name); };
    gCreateResult = 0;
    s.createDefaultProfiles = [](const char *name) -> int16_t {
      gCalls.push_back(std::string("create ") + name);
      return gCreateResult;
    };
    s.openGolferEditor = [](const char *name, int32_t) {
      gCalls.push_back(std::string("edit ") + (name ? name : "-"));
      gRosterWhileEditing = gGolferSelectState->rosterList->Flags();
    };
    // Answers at once, before returning, so the action under test has run to its end when the
    // click handler comes back. The question is logged ahead of anything the answer causes.
    s.showModalMessage = [](const char *text, void (*yes)(), void (*no)()) {
      gCalls.push_back(std::string("ask ") + text);
      (gAnswerYes ? yes : no)();
    };
    // Joins text, headline and font with bars. A null headline or font is written as "-", so a
    // test can tell it from an empty one.
    s.showMessage = [](const char *text, const char *headline, const char *font) {
      gCalls.push_back(std::string("show ") + (text ? text : "") + "|" + (headline ? headline : "-") + "|" + (font ? font : "-"));
    };
    SetGolferSelectServices(s);
  }
  void TearDown() override {
    SetGolferSelectServices(GolferSelectServices{});
    // The global pointers are cleared before what they point to is deleted, so nothing reaches the
    // old lists or game through them.
    gGolferSelectState = nullptr;
    gCurrentGame = nullptr;
    delete game_;
    for (TreeListBox *l : {screen_.rosterList, screen_.chosenList, screen_.slotList}) delete l;
    gLoadGolferProfile = savedLoad_;
    gSaveGolferProfile = savedSave_;
  }
  void Pick(const char *name) { screen_.rosterList->FindItemByText(name)->Select(); }
  // Returns the length of the chosen list after the attempt: a refused golfer shows as an
  // unchanged count, not as an error. The name must be a row of the roster, since Pick uses the
  // found item unchecked.
  int32_t Add(const char *name) {
    gPick = screen_.rosterList;
    Pick(name);
    AddChosenGolfer();
    return Chosen();
  }
  int32_t Chosen() {
    int32_t n = 0;
    for (TreeListItem *i = screen_.chosenList->Items(); i; i = i->next) ++n;
    return n;
  }
  // The names of the seats in use, in seat order. Empty seats are skipped, so a gap between two
  // players does not show in the result.
  std::vector<std::string> Players() {
    std::vector<std::string> out;
    for (int n = 0; n < 4; ++n) {
      GolfPlayer *p = game_->playerGroup->GetPlayer(n);
      if (p->record.flags & kGolferInUse) out.push_back(p->record.name);
    }
    return out;
  }
  GameModeBase *game_ = nullptr;
  GolferSelectState screen_;
  int16_t (*savedLoad_)(GolfPlayer *, const char *, uint32_t) = nullptr;
  int16_t (*savedSave_)(GolfPlayer *) = nullptr;
};

TEST_F(Actions, EachModeLimitsTheChosenGolfers) {
  // Static because the connectionType lambda captures nothing and can still read it; each case
  // then changes the answer without setting the services again.
  static int32_t connection = 0;
  GolferSelectServices services;
  services.getSelectedGolferItem = Selected;
  services.connectionType = [] { return connection; };
  SetGolferSelectServices(services);
  const struct {
    int32_t mode;
    bool network;
    int32_t connection;  // 0 the Internet, 1 a local network
    int32_t most;
  } cases[] = {{0, false, 0, 4}, {8, false, 0, 2}, {11, false, 0, 1}, {13, false, 0, 1},
               {0, true, 1, 1},  {0, true, 0, 0}};
  for (const auto &c : cases) {
    screen_.chosenList->Clear();
    // Clearing the chosen list directly bypasses RemoveChosenGolfer, which is what enables a
    // golfer's roster row again, so the rows greyed by the previous case are enabled by hand.
    for (TreeListItem *i = screen_.rosterList->Items(); i; i = i->next) i->SetEnabled(1);
    game_->modeId = c.mode;
    game_->networkGame = c.network ? 1 : 0;
    connection = c.connection;
    // Five attempts, one more than the highest limit of four, so every case has at least one
    // golfer refused.
    for (const char *n : {"Ann", "Bob", "Cid", Pro(0), Pro(1)}) Add(n);
    EXPECT_EQ(Chosen(), c.most) << c.mode << (c.network ? " network" : "");
  }
  game_->networkGame = 0;
}

TEST_F(Actions, ProAmAlternatesProsAndAmateursAndRemovesPairs) {
  // Pros belong on rows 0 and 2, amateurs on rows 1 and 3. The accepted order here is Pro(0), Ann,
  // Pro(1), Bob; removing Pro(0) takes Ann from row 1 and leaves Pro(1), Bob.
  game_->modeId = 14;
  EXPECT_EQ(Add("Ann"), 0);  // an amateur can't lead
  EXPECT_EQ(Add(Pro(0)), 1);
  EXPECT_EQ(Add(Pro(1)), 1);  // a second pro at row 1: refused
  EXPECT_EQ(Add("Ann"), 2);
  EXPECT_EQ(Add(Pro(1)), 3);
  EXPECT_EQ(Add("Bob"), 4);
  EXPECT_FALSE(screen_.rosterList->FindItemByText(Pro(0))->Enabled());
  screen_.chosenList->FindItemByText(Pro(0))->Select();
  RemoveChosenGolfer();  // the pro leaves with its amateur
  EXPECT_EQ(Chosen(), 2);
  EXPECT_EQ(screen_.chosenList->FindItem(0)->Text(), std::string(Pro(1)));
  EXPECT_TRUE(screen_.rosterList->FindItemByText(Pro(0))->Enabled());
  EXPECT_TRUE(screen_.rosterList->FindItemByText("Ann")->Enabled());
  screen_.chosenList->FindItemByText("Bob")->Select();
  RemoveChosenGolfer();  // an amateur takes its pro (the row before) along
  EXPECT_EQ(Chosen(), 0);
}

TEST_F(Actions, PlayersFollowTheChosenListAndTheLastGameIsSavedEachTime) {
  Add(Pro(0));
  Add("Ann");
  Add("Bob");
  EXPECT_EQ(Players(), (std::vector<std::string>{Pro(0), "Ann", "Bob"}));
  screen_.chosenList->FindItemByText("Ann")->Select();
  RemoveChosenGolfer();
  EXPECT_EQ(Players(), (std::vector<std::string>{Pro(0), "Bob"}));
  // Three additions and one removal, each writing the file once.
  EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "save LastGame.dat"), 4);
}

TEST_F(Actions, TheFirstGolferIsWrittenBackOnlyAfterItWasRead) {
  gUnreadable = {"Ann"};
  Add("Ann");
  EXPECT_EQ(gSaves, 0);
  // The failed read leaves the request standing, so it is still there for the next golfer who can
  // be read.
  EXPECT_EQ(gForceFirstGolferHuman, 1);
  screen_.chosenList->FindItemByText("Ann")->Select();
  RemoveChosenGolfer();
  gUnreadable.clear();
  // Load would not clear a kGolferRoster bit left in seat 0, so the test does it before Bob takes
  // that seat.
  game_->playerGroup->GetPlayer(0)->record.flags &= ~kGolferRoster;
  Add("Bob");
  EXPECT_EQ(gSaves, 1);
  EXPECT_NE(gSavedFlags & kGolferSelected, 0u);  // written as a person
}

TEST_F(Actions, AnUnreadableProfileIsReportedAndLeavesItsPlayerEmpty) {
  Add("Ann");
  gUnreadable = {"Bob"};
  gCalls.clear();
  // Counted from here because adding Bob reads Ann again as well: the selection is applied to the
  // whole chosen list, not just to the new row.
  gLoads = 0;
  Add("Bob");
  // Only the player is missing. Bob's row stays in the chosen list, where it is selected and
  // removed below.
  EXPECT_EQ(Players(), (std::vector<std::string>{"Ann"}));
  // The missing profiles are made, then read once more; still unreadable: the message.
  auto shown = [] {
    return std::count_if(gCalls.begin(), gCalls.end(), [](const std::string &c) { return c.rfind("show ", 0) == 0; });
  };
  EXPECT_EQ(shown(), 1);
  EXPECT_NE(std::find(gCalls.begin(), gCalls.end(), "create Bob"), gCalls.end());
  EXPECT_EQ(gLoads, 3);  // Ann once, Bob twice
  // When they cannot be made, no second read.
  screen_.chosenList->FindItemByText("Bob")->Select();
  RemoveChosenGolfer();
  gCalls.clear();
  gLoads = 0;
  gCreateResult = 10;
  // Cid is added while still readable and made unreadable afterwards, so the counts below belong
  // to the single ApplyGolferSelection call.
  Add("Cid");
  gUnreadable = {"Cid"};
  gCalls.clear();
  gLoads = 0;
  ApplyGolferSelection(0);
  EXPECT_EQ(shown(), 1);
  EXPECT_EQ(gLoads, 2);  // Ann, and Cid once
  EXPECT_EQ(Players(), (std::vector<std::string>{"Ann"}));
}

TEST_F(Actions, EditAndDeleteLeaveBuiltInGolfersAlone) {
  Pick(Pro(0));
  OnEditGolferClicked();
  OnDeleteGolferClicked();
  EXPECT_TRUE(gCalls.empty());
  Pick("Ann");
  // SetUp builds the list with kUiEnabled alone. It is shown first so that both bits can be seen
  // to go and come back.
  screen_.rosterList->SetShown(1, 0);
  OnEditGolferClicked();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"edit Ann"}));
  // Out of reach while the editor is built; no editor took the screen's
  // place, so it is back as it was.
  EXPECT_EQ(gRosterWhileEditing & (kUiEnabled | kUiShown), 0u);
  EXPECT_EQ(screen_.rosterList->Flags() & (kUiEnabled | kUiShown), kUiEnabled | kUiShown);
}

TEST_F(Actions, AnEditorThatTakesTheScreensPlaceLeavesItAlone) {
  GolferSelectServices s;
  s.openGolferEditor = [](const char *, int32_t) {
    gCalls.push_back("editor");
    gGolferSelectState = nullptr;  // the screen is gone: its controls with it
  };
  SetGolferSelectServices(s);
  screen_.rosterList->SetShown(1, 0);
  OnNewGolferClicked();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"editor"}));
  // Both bits are still off, so nothing was written back to the list once gGolferSelectState had
  // become null. screen_ itself still exists, which is why its flags can be read here.
  EXPECT_EQ(screen_.rosterList->Flags() & (kUiEnabled | kUiShown), 0u);
  gGolferSelectState = &screen_;
}

TEST_F(Actions, DeletingTheLastCustomGolferLeavesTheInstructions) {
  auto &roster = *screen_.rosterList;
  // Ann is left as the only roster row, so deleting her empties the list.
  roster.RemoveItem(roster.FindItemByText(Pro(0)));
  roster.RemoveItem(roster.FindItemByText(Pro(1)));
  roster.RemoveItem(roster.FindItemByText("Bob"));
  roster.RemoveItem(roster.FindItemByText("Cid"));
  Add("Ann");
  gAnswerYes = false;
  gPick = screen_.rosterList;
  Pick("Ann");
  OnDeleteGolferClicked();
  EXPECT_EQ(gDeleteConfirmed, 0);
  EXPECT_EQ(Chosen(), 1);
  gAnswerYes = true;
  Pick("Ann");
  gCalls.clear();
  OnDeleteGolferClicked();
  ASSERT_GE(gCalls.size(), 2u);
  // Entry 0 is the question and entry 1 the deletion. More calls may follow, hence the check for
  // at least two.
  EXPECT_EQ(gCalls[1], "delete Ann");
  EXPECT_EQ(gDeleteConfirmed, 1);
  // Deleting a golfer who is already chosen also takes her out of the chosen list.
  EXPECT_EQ(Chosen(), 0);
  ASSERT_NE(roster.Items(), nullptr);
  EXPECT_STREQ(roster.Items()->Text(), gRosterInstructionsStr ? gRosterInstructionsStr : "");
  EXPECT_EQ(roster.Items()->next, nullptr);
  EXPECT_FALSE(roster.Flags() & kUiEnabled);
}

TEST_F(Actions, ProsProfileTextsAndStatistics) {
  const struct {
    int32_t fileIndex, text;
  } cases[] = {{6, -1}, {7, 0}, {15, 8}, {16, -1}, {25, -1}, {26, 12}, {27, 13}, {28, -1}, {-1, -1}};
  // The cases sit on the edges of two ranges: 7 gives 0 and 15 gives 8 (index less 7), 26 gives 12
  // and 27 gives 13 (index less 14). Their neighbours 6, 16, 25 and 28 have no text.
  for (const auto &c : cases) EXPECT_EQ(ProfileTextIndex(c.fileIndex), c.text) << c.fileIndex;
  EXPECT_EQ(RosterFileIndex(Pro(0)), 7);
  std::string upper = Pro(1);
  // The lookup must ignore letter case. The cast to unsigned char is needed because toupper is
  // undefined for negative char values.
  for (char &ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(RosterFileIndex(upper.c_str()), 8);
  EXPECT_EQ(RosterFileIndex("Ann"), -1);
  EXPECT_EQ(RosterFileIndex(GolferRoster.displayNames[0]), -1);  // a stock golfer is not in the file table's roster

  Pick(Pro(0));
  OnStatsClicked();
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_NE(gCalls[0].find("|aurora10.ffn"), std::string::npos);
  gCalls.clear();
  gUnreadable = {"Bob"};
  Pick("Bob");
  OnStatsClicked();  // unreadable: nothing shown
  EXPECT_TRUE(gCalls.empty());
  Pick("Ann");
  OnStatsClicked();
  ASSERT_EQ(gCalls.size(), 1u);
  // A custom golfer's statistics come without a headline and in a different font from a pro's
  // profile text.
  EXPECT_NE(gCalls[0].find("|-|aurora8.ffn"), std::string::npos);
}

TEST_F(Actions, ProfileExistsRefusesNamesThatLeaveThePlayersFolder) {
  // "../Players/^ann" leads out of a folder and back into one named Players, so a name is refused
  // for its path parts wherever it ends up. The cast gives the null entry the same type as the
  // strings, which the braced list needs.
  for (const char *name : {"", "../Players/^ann", "a/b", static_cast<const char *>(nullptr)})
    EXPECT_EQ(ProfileExists(name), 0) << (name ? name : "null");
}

}  // namespace
