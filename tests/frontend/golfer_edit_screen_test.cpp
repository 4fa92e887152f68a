// The golfer editor: the names it refuses (and that nothing is written
// then), the level row's steps and the custom level, the settings written
// to every kind of profile and shown again, a new golfer made from the
// golfer selection and taken through the club screen, a seat of the game
// picking up the edits, renames, the network editor's proposed name, and
// the page against its reviewed picture.
#include <filesystem>
#include <pwd.h>
#include <strings.h>

#include "golfer_edit_fixture.h"
#include "platform/winmsg.h"

namespace {

using edittest::EditorTest;
using edittest::gMessages;
using edittest::ModeGame;

// Each case opens an editor anew in one players folder. The only accepted name comes last, because
// it writes files and leaves the editor for the selection.
TEST_F(EditorTest, RefusedNamesShowTheirMessageAndWriteNothing) {
  MakeGolfer("Ann");
  MakeGolfer("Bea");
  // The built-in golfer's displayed name is typed in capitals, so its refusal also shows that the
  // comparison ignores case.
  std::string pro = GolferRoster.displayNames[9];
  for (char &c : pro) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The rows come in pairs that mark the edges of the rules. "Operator" is refused in the network
  // editor, spaced out or not, yet accepted in the ordinary one. A taken name gives the amateur or
  // the network message by the editor in use. Blanks, bytes above 0x7F and names that would act as
  // a path, such as "a/b" and "..", count as no name at all.
  const struct {
    const char *editing;  // null: a new golfer
    bool network;
    std::string typed;
    const char **message;  // null: accepted
  } cases[] = {
      {nullptr, false, "   ", &gNeedNameStr},
      {nullptr, false, " \xA0\xE9 \xC3", &gNeedNameStr},
      {nullptr, false, pro, &gNameUsedProStr},
      {nullptr, true, "Operator", &gNameReservedStr},
      {nullptr, true, "O P E R A T O R", &gNameReservedStr},
      {nullptr, false, "bea", &gNameUsedAmateurStr},
      {nullptr, true, "BEA", &gNameUsedNetStr},
      {"Ann", false, "BEA", &gNameUsedAmateurStr},
      {"Ann", false, "a/b", &gNeedNameStr},
      {"Ann", false, "..", &gNeedNameStr},
      {nullptr, false, "Operator", nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typed);
    gMessages.clear();
    // Taken before the editor opens, so the later comparison covers files written by the opening
    // as well as by the refused save.
    const std::vector<std::string> before = Files();
    // The network editor gets a name without files instead of null, since null would make it
    // propose a name and create that golfer's profiles, which would upset the file comparison.
    if (c.network)
      OpenNewGolferEditor(c.editing ? c.editing : "Nobody Yet");
    else
      OpenGolferEditor(c.editing, 0);
    ASSERT_NE(gGolferEditScreen, nullptr);
    Name(c.typed.c_str());
    if (c.message) {
      // A refused save returns 0. Its message box is closed by the fixture's idle step, which also
      // records the text, so the one-element list below means exactly one message was shown.
      EXPECT_EQ(SaveEditedGolfer(), 0u);
      EXPECT_EQ(gMessages, std::vector<std::string>{*c.message});
      EXPECT_EQ(Files(), before);
      EXPECT_NE(gGolferEditScreen, nullptr);  // the editor stays
    } else {
      // The accepted name goes through Continue rather than a bare save, so the change of screen
      // is checked along with the written file.
      OnGolferEditContinue(nullptr);
      EXPECT_TRUE(gMessages.empty());
      EXPECT_EQ(gGolferEditScreen, nullptr);
      EXPECT_NE(gGolferSelectScreen, nullptr);
      EXPECT_NE(GolferFileExists(c.typed.c_str()), 0);
    }
  }
  // Ann was edited under three refused names, one of them Bea's, so both records must still carry
  // their own names.
  EXPECT_STREQ(Load("Ann")->record.name, "Ann");
  EXPECT_STREQ(Load("Bea")->record.name, "Bea");
}

// File names are lower case, so "Ann" and "ANN" share the same three files. The check for taken
// names must not count the golfer's own files, and the rename must not remove what it has just
// written.
TEST_F(EditorTest, ACaseOnlyChangeKeepsTheFilesWithTheNewSpelling) {
  MakeGolfer("Ann");
  const std::vector<std::string> before = Files();
  ASSERT_NE(Edit("Ann"), nullptr);
  Name("ANN");
  EXPECT_EQ(SaveEditedGolfer(), 1u);
  EXPECT_TRUE(gMessages.empty());
  EXPECT_EQ(Files(), before);
  // The lookup uses a third spelling, so the "ANN" compared here must come from the stored record
  // and not from the name asked for.
  for (uint32_t kind : {0u, kProfileKindNetwork, kProfileKindTour}) EXPECT_STREQ(Load("ann", kind)->record.name, "ANN");
}

TEST_F(EditorTest, AGolferMissingAKindGetsItWithTheEdits) {
  MakeGolfer("Ann");
  // The editor must still open with one of the three files gone, and the save must create that
  // file again with the edits in it, not just update the two that are left.
  std::filesystem::remove(players_ / "^ann.qrl");
  ASSERT_NE(Edit("Ann"), nullptr);
  gGolferOptionRows[kRowTee]->SetIndex(3);
  OnGolferOptionChanged(nullptr);
  EXPECT_EQ(SaveEditedGolfer(), 1u);
  EXPECT_TRUE(gMessages.empty());
  EXPECT_EQ(Files(), (std::vector<std::string>{"^ann.amt", "^ann.net", "^ann.qrl"}));
  EXPECT_EQ(Load("Ann", kProfileKindTour)->record.tee, 3);
}

// Forward runs 0, 1, 2, 3 and back to 0; the network editor leaves out 3, so 2 goes to 0 and a
// step back from 0 gives 2. Custom, 4, can be left in both directions but is never reached by
// stepping: forward gives 0, back gives the highest level on offer, 3 or 2.
TEST_F(EditorTest, TheLevelRowStepsThroughTheLevelsAndSkipsOneClickForTheNetwork) {
  MakeGolfer("Ann");
  const struct {
    bool network;
    int from;
    bool back;
    int to;
  } steps[] = {
      {false, 0, false, 1}, {false, 1, false, 2}, {false, 2, false, 3}, {false, 3, false, 0}, {false, 4, false, 0},
      {false, 0, true, 3},  {false, 1, true, 0},  {false, 2, true, 1},  {false, 3, true, 2},  {false, 4, true, 3},
      {true, 0, false, 1},  {true, 1, false, 2},  {true, 2, false, 0},  {true, 4, false, 0},  {true, 0, true, 2},
      {true, 1, true, 0},   {true, 2, true, 1},   {true, 4, true, 2},
  };
  for (const auto &s : steps) {
    SCOPED_TRACE(std::to_string(s.network) + ": " + std::to_string(s.from) + (s.back ? " back" : " forward"));
    if (s.network)
      OpenNewGolferEditor("Ann");
    else
      Edit("Ann");
    ASSERT_NE(gGolferEditScreen, nullptr);
    // Custom is reached here as a player reaches it, by changing a setting. Level 1 is set first
    // because a changed row at the one-click level would leave the level as it is.
    if (s.from == kCustomLevel) {
      SetGolferLevel(1);
      Step(kRowShaft);  // any change of a setting makes the golfer custom
    } else {
      SetGolferLevel(s.from);
    }
    // Confirms the starting level, so that a failed preparation is not mistaken for a wrong step.
    ASSERT_EQ(gEditGolferPlayer->record.level, s.from);
    Step(kRowLevel, s.back);
    EXPECT_EQ(gEditGolferPlayer->record.level, s.to);
    EXPECT_EQ(Shown(kRowLevel), s.to);
  }
}

TEST_F(EditorTest, AChangedRowMakesTheGolferCustomExceptAtTheOneClickLevel) {
  MakeGolfer("Ann");
  ASSERT_NE(Edit("Ann"), nullptr);
  SetGolferLevel(0);
  const uint8_t shaft = gEditGolferPlayer->record.shaft;
  Step(kRowTee);
  EXPECT_EQ(gEditGolferPlayer->record.level, kCustomLevel);
  EXPECT_EQ(Shown(kRowLevel), kCustomLevel);
  EXPECT_EQ(gEditGolferPlayer->record.shaft, shaft);  // the rows keep what they show
  EXPECT_EQ(Shown(kRowTee), 1);

  // The one-click level fixes the swing: its row shrinks to a single choice and is disabled
  // together with the power guide. Changing another row, such as the tee, must not turn this level
  // into custom.
  SetGolferLevel(kOneClickLevel);
  DialogChoiceButton *swing = gGolferOptionRows[kRowSwingType];
  EXPECT_EQ(swing->count_, 1u);
  EXPECT_STREQ(swing->Caption(), g1ClickSetting);
  EXPECT_FALSE(Enabled(swing));
  EXPECT_FALSE(Enabled(gGolferOptionRows[kRowPowerGuide]));
  Step(kRowTee);
  EXPECT_EQ(gEditGolferPlayer->record.level, kOneClickLevel);
  // Leaving the one-click level has to bring back both swing choices and enable the two rows
  // again.
  SetGolferLevel(2);
  EXPECT_EQ(swing->count_, 2u);
  EXPECT_TRUE(Enabled(swing));
  EXPECT_TRUE(Enabled(gGolferOptionRows[kRowPowerGuide]));
}

TEST_F(EditorTest, EverySettingIsWrittenToEveryKindAndShownAgain) {
  MakeGolfer("Ann");
  ASSERT_NE(Edit("Ann"), nullptr);
  // Every row away from what level 1 shows.
  const std::vector<std::pair<int, int>> rows = {
      {kRowShaft, 2},         {kRowTee, 3},          {kRowTapIns, 1},          {kRowRiskMeter, 1},
      {kRowPowerGuide, 0},    {kRowTargeting, 0},    {kRowClubCaddie, 0},      {kRowGreenReader, 1},
      {kRowPuttingArrow, 1},  {kRowPuttingCaddie, 1}, {kRowMulligans, 2},      {kRowHandicap, 17},
      {kRowCourseManagement, 0}, {kRowSwingType, 1}, {kRowTeamSide, 1}};
  // The indexes set here are positions in the rows, not the stored values. Shaft index 2 is stored
  // as 0, power guide 0 as 1 and targeting 0 as 2, and index 1 of the tap-in row clears its flag,
  // while tee and handicap are stored as they stand.
  for (const auto &[row, index] : rows) {
    gGolferOptionRows[row]->SetIndex(index);
    OnGolferOptionChanged(gGolferOptionRows[row]);
  }
  // The caddie list counts from 0 and the record from 1, so row 2 is expected as caddie 3 in the
  // files.
  gCaddieList->FindItem(2)->Select();
  EXPECT_EQ(SaveEditedGolfer(), 1u);
  for (uint32_t kind : {0u, kProfileKindNetwork, kProfileKindTour}) {
    SCOPED_TRACE(kind);
    const auto ann = Load("Ann", kind);
    const GolferRecord &r = ann->record;
    EXPECT_EQ(r.level, kCustomLevel);
    EXPECT_EQ(r.shaft, 0);
    EXPECT_EQ(r.tee, 3);
    EXPECT_EQ(r.flags & (kGolferTapIns | kGolferRiskMeter | kGolferPuttingArrow | kGolferPuttingCaddie), 0u);
    EXPECT_EQ(r.powerGuide, 1);
    EXPECT_EQ(r.targetingArc, 2);
    EXPECT_EQ(r.clubCaddie, 0u);
    EXPECT_EQ(r.greenReader, 0u);
    EXPECT_EQ(r.GetMulliganMode(), kMulligansPerNine);
    EXPECT_EQ(r.handicap, 17u);
    EXPECT_EQ(r.courseManagement, 0u);
    EXPECT_EQ(r.swingType, kSwingProTouch);
    EXPECT_EQ(r.flags & (kGolferTeamUS | kGolferTeamIntl), uint32_t{kGolferTeamIntl});
    EXPECT_EQ(r.caddie, 3);
    EXPECT_EQ(r.flags & (kProfileKindNetwork | kProfileKindTour), kind);  // each file keeps its kind
  }
  // Opening the golfer again tests the mapping the other way: each stored value must lead back to
  // the row index it came from.
  ASSERT_NE(Edit("Ann"), nullptr);
  EXPECT_EQ(Shown(kRowLevel), kCustomLevel);
  for (const auto &[row, index] : rows) EXPECT_EQ(Shown(row), index) << "row " << row;
  EXPECT_EQ(gCaddieList->GetSelectedRow(), 2);
  // The first team's flag takes the place of the second's.
  gGolferOptionRows[kRowTeamSide]->SetIndex(0);
  // The row was set without calling its change handler, and the choice must still reach the file.
  // Both team flags are masked in the check, so a leftover flag of the second team would fail it.
  EXPECT_EQ(SaveEditedGolfer(), 1u);
  EXPECT_EQ(Load("Ann")->record.flags & (kGolferTeamUS | kGolferTeamIntl), uint32_t{kGolferTeamUS});
}

TEST_F(EditorTest, MulligansAreLockedOutsideStrokePlayAndPractice) {
  for (uint16_t mode : {0, 1, 3, 8, 13}) {
    SCOPED_TRACE(mode);
    // Use deletes the open screen before the old game and then owns the new one, so no editor
    // outlives the game it was opened in. Of the modes tried, only 0 and 1 leave the row enabled.
    Use(new ModeGame(mode));
    ASSERT_NE(Edit(nullptr), nullptr);
    EXPECT_EQ(Enabled(gGolferOptionRows[kRowMulligans]), mode <= 1);
  }
}

TEST_F(EditorTest, TheHomeSpotIsTheLogoOnTheSelectionAndTheEditor) {
  // The logo's corner leads home; the pointer beside the golfer's picture,
  // outside the logo, neither leads there nor shows its tip.
  const auto homeSpot = [](UiScreen *screen) -> HotspotButton * {
    // Returns the first hotspot among the screen's controls, or null if it has none, which the
    // caller asserts against.
    for (uint32_t i = 0; i < screen->ControlCount(); ++i)
      if (auto *spot = dynamic_cast<HotspotButton *>(screen->ControlAt(i))) return spot;
    return nullptr;
  };
  ASSERT_EQ(OpenGolferSelect(nullptr), 0);
  // The editor does not exist yet when this list is built, so null stands for it. The second pass
  // opens it with the selection's New Golfer handler and then checks the same spot there.
  for (UiScreen *screen : {static_cast<UiScreen *>(gGolferSelectScreen), static_cast<UiScreen *>(nullptr)}) {
    if (!screen) {
      OnNewGolferClicked();
      screen = gGolferEditScreen;
    }
    ASSERT_NE(screen, nullptr);
    HotspotButton *spot = homeSpot(screen);
    ASSERT_NE(spot, nullptr);
    const JW_Rect r = *spot->Rect();
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 260);
    EXPECT_EQ(r.bottom, 190);
    // The first point lies 5 pixels inside the right and bottom edges, the second outside both.
    EXPECT_NE(spot->HitTest(255, 185, 0), 0);
    EXPECT_EQ(spot->HitTest(290, 200, 0), 0);
  }
}

TEST_F(EditorTest, ANewGolferFromTheSelectionThroughTheClubScreenToARename) {
  ASSERT_EQ(OpenGolferSelect(nullptr), 0);
  OnNewGolferClicked();
  ASSERT_NE(gGolferEditScreen, nullptr);
  // The button is found by its place, third from the end of the controls, so adding controls at
  // the end of the editor breaks this lookup.
  EXPECT_STREQ(static_cast<PushButton *>(gGolferEditScreen->ControlAt(gGolferEditScreen->ControlCount() - 3))->Caption(),
               GolferEditMenuStr[0]);
  EXPECT_EQ(gGolferLookList->Selected()->userData, 15);  // the default golfer
  Name("Ann");
  // The item is looked up by roster index. The fixture marks golfers 3, 15 and 20 as installed, so
  // 20 is one that the list can offer.
  TreeListItem *look = gGolferLookList->FindItemByData(20);
  ASSERT_NE(look, nullptr);
  look->Select();
  OnGolferLookChosen(look);
  EXPECT_STREQ(gLastGolferLookName, GolferRoster.displayNames[20]);
  // The level is stepped before the other rows, whose changes then make the golfer custom. That is
  // the level the reopened editor has to show.
  Step(kRowLevel);  // 1 -> 2
  Step(kRowTee);
  Step(kRowRiskMeter);
  Step(kRowHandicap);
  // Read before Continue, because the rows belong to the editor and it is gone afterwards.
  const int tee = Shown(kRowTee), risk = Shown(kRowRiskMeter), handicap = Shown(kRowHandicap);
  OnGolferEditContinue(nullptr);
  EXPECT_TRUE(gMessages.empty());
  ASSERT_NE(gGolferSelectScreen, nullptr);
  EXPECT_EQ(Files(), (std::vector<std::string>{"^ann.amt", "^ann.net", "^ann.qrl"}));
  EXPECT_NE(gAvailableGolferList->FindItemByText("Ann"), nullptr);

  ASSERT_NE(Edit("Ann"), nullptr);
  EXPECT_EQ(Shown(kRowLevel), kCustomLevel);
  EXPECT_EQ(Shown(kRowTee), tee);
  EXPECT_EQ(Shown(kRowRiskMeter), risk);
  EXPECT_EQ(Shown(kRowHandicap), handicap);
  EXPECT_EQ(gGolferLookList->Selected()->userData, 20);

  // The club screen: a club out, 85 % for the driver, its shape one on.
  const uint32_t bag = gEditGolferPlayer->record.clubBag;
  const int shape = gEditGolferPlayer->record.GetClubShape(0);
  OnCustomizeClubsClicked(nullptr);
  ASSERT_NE(gClubSelectScreen, nullptr);
  // Finds the lowest club in the bag below the putter; the list row and the bit share the number.
  // With low bits 0110 the search stops at 1, and taking that club out leaves 0100. The assertion
  // stops the test if the putter is the only club.
  int out = 0;
  while (out < kBagPutter && !(bag >> out & 1)) ++out;
  ASSERT_LT(out, kBagPutter);
  OnClubBagRowClicked(gClubBagList->FindItem(out));
  gClubSelectScreen->rangeButtons_[0]->SetIndex(3);
  OnClubRangeChanged(gClubSelectScreen->rangeButtons_[0]);
  // The handler is called directly, without a mouse event, so the left button is set as held for
  // the call and released afterwards, so that later code does not see it down.
  PLAT_SetAsyncKeyState(VK_LBUTTON, true);
  OnClubShapeClicked(gClubSelectScreen->shapeButtons_[0]);
  PLAT_SetAsyncKeyState(VK_LBUTTON, false);
  // Ann already has files, so OK writes the clubs at once, as the load below shows. For a golfer
  // not yet saved nothing is written until Continue.
  OnClubSelectOk(nullptr);
  EXPECT_TRUE(gMessages.empty());
  ASSERT_NE(gGolferEditScreen, nullptr);  // back to the editor, which reloads the golfer
  {
    const auto ann = Load("Ann");
    const GolferRecord &r = ann->record;
    EXPECT_EQ(r.clubBag, bag & ~(1u << out));
    EXPECT_EQ(r.GetClubDistance(0), 84u);  // 85 %, read back as index 3
    EXPECT_EQ(ClubRangeIndexOfWord(r.GetClubDistance(0)), 3);
    // Shapes run from -2 to 2 and wrap at the top: 0 becomes 1, while 2 becomes -2.
    EXPECT_EQ(r.GetClubShape(0), shape == 2 ? -2 : shape + 1);
    EXPECT_EQ(r.tee, tee);  // the editor's settings are still there
  }

  // Seated in the game, Ann picks up her edits, and a rename follows her.
  GolfPlayer *seat = gCurrentGame->playerGroup->GetPlayer(1);
  ASSERT_EQ(LoadGolferProfile(seat, "Ann", 0), 0);
  // Set after the load, so that the loaded record cannot replace the flag that marks the seat as
  // taken.
  seat->record.flags |= kGolferInUse;
  ASSERT_NE(Edit("Ann"), nullptr);
  gGolferOptionRows[kRowTee]->SetIndex(0);
  OnGolferOptionChanged(nullptr);
  EXPECT_EQ(SaveEditedGolfer(), 1u);
  // The seat was not loaded again, so the save itself must have carried the edit over to the
  // seated player.
  EXPECT_EQ(seat->record.tee, 0);
  ASSERT_NE(Edit("Ann"), nullptr);
  Name("Bea");
  EXPECT_EQ(SaveEditedGolfer(), 1u);
  // The exact list also proves that the rename left none of the files under the old name.
  EXPECT_EQ(Files(), (std::vector<std::string>{"^bea.amt", "^bea.net", "^bea.qrl"}));
  for (uint32_t kind : {0u, kProfileKindNetwork, kProfileKindTour}) {
    const auto p = Load("Bea", kind);
    EXPECT_STREQ(p->record.name, "Bea");
    EXPECT_EQ(p->record.tee, 0);
  }
  EXPECT_EQ(Load("Bea")->record.clubBag, bag & ~(1u << out));
  EXPECT_STREQ(seat->record.name, "Bea");
}

// A new golfer, a typed name and changed rows, then Customize Clubs: the
// club screen's Cancel and OK both come back to the editor as it was left
// (once "Please give your golfer a name." and an empty editor), and the bag
// chosen there is written with the golfer at Continue.
TEST_F(EditorTest, ANewGolfersEditsComeBackFromTheClubScreen) {
  ASSERT_EQ(OpenGolferSelect(nullptr), 0);
  OnNewGolferClicked();
  ASSERT_NE(gGolferEditScreen, nullptr);
  Name("Ann");
  Step(kRowTee);
  Step(kRowRiskMeter);
  Step(kRowHandicap);
  TreeListItem *look = gGolferLookList->FindItemByData(20);
  ASSERT_NE(look, nullptr);
  look->Select();
  // What the rows show is kept here as the measure for both returns from the club screen.
  int32_t shown[kGolferOptionRows];
  for (int row = 0; row < kGolferOptionRows; ++row) shown[row] = Shown(row);
  // A failed ASSERT in here only leaves the lambda and the test goes on; the text in how tells
  // which return went wrong.
  auto sameEditor = [&](const char *how) {
    ASSERT_NE(gGolferEditScreen, nullptr) << how;
    EXPECT_EQ(gCurrentScreen, gGolferEditScreen) << how;
    EXPECT_STREQ(gGolferNameBox->Text(), "Ann") << how;
    for (int row = 0; row < kGolferOptionRows; ++row) EXPECT_EQ(Shown(row), shown[row]) << how << ", row " << row;
    ASSERT_NE(gGolferLookList->Selected(), nullptr) << how;
    EXPECT_EQ(gGolferLookList->Selected()->userData, 20) << how;
  };

  OnCustomizeClubsClicked(nullptr);
  ASSERT_NE(gClubSelectScreen, nullptr);
  OnClubSelectBack(nullptr);
  sameEditor("cancel");

  // Read after the cancelled visit, so the expected bag starts from what Cancel left in the golfer
  // held in memory.
  const uint32_t bag = gEditGolferPlayer->record.clubBag;
  OnCustomizeClubsClicked(nullptr);
  ASSERT_NE(gClubSelectScreen, nullptr);
  int out = 0;
  while (out < kBagPutter && !(bag >> out & 1)) ++out;
  ASSERT_LT(out, kBagPutter);
  OnClubBagRowClicked(gClubBagList->FindItem(out));
  OnClubSelectOk(nullptr);
  // The streamed text is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(gMessages.empty()) << gMessages.front();
  sameEditor("OK");
  EXPECT_TRUE(Files().empty()) << "nothing is written before Continue";

  OnGolferEditContinue(nullptr);
  EXPECT_TRUE(gMessages.empty());
  ASSERT_NE(gGolferSelectScreen, nullptr);
  for (uint32_t kind : {0u, kProfileKindNetwork, kProfileKindTour}) {
    const auto ann = Load("Ann", kind);
    EXPECT_EQ(ann->record.golferIndex, 20u) << kind;
    EXPECT_EQ(ann->record.handicap, static_cast<uint32_t>(shown[kRowHandicap])) << kind;
  }
  EXPECT_EQ(Load("Ann")->record.clubBag, bag & ~(1u << out));
  EXPECT_EQ(Load("Ann")->record.tee, shown[kRowTee]);
}

TEST_F(EditorTest, TheNetworkEditorProposesTheUsersNameAndMakesItsProfiles) {
  // Room for 15 characters and the terminator, which is why the login name is cut to 15 below.
  char expected[16];
  ProposedNetworkGolferName(expected, sizeof expected);
  const passwd *pw = getpwuid(getuid());
  // The expected name is worked out separately: the account's login, else USER, else an empty
  // string. If the result is not usable as a profile name, the generic golfer name is expected.
  std::string login = pw && pw->pw_name ? pw->pw_name : (getenv("USER") ? getenv("USER") : "");
  login = login.substr(0, 15);
  EXPECT_STREQ(expected, IsProfileName(login.c_str()) ? login.c_str() : gGenericGolferNameStr);

  // The fixture has cleared the network player's name, so null makes the editor propose one. The
  // golfer's file must exist as soon as the editor is open, before Continue.
  OpenNewGolferEditor(nullptr);
  ASSERT_NE(gGolferEditScreen, nullptr);
  EXPECT_EQ(gEditorNoName, 1u);
  EXPECT_STREQ(gNetPlayerName, expected);
  EXPECT_STREQ(gGolferNameBox->Text(), expected);
  EXPECT_NE(GolferFileExists(expected), 0);
  EXPECT_STREQ(static_cast<PushButton *>(gGolferEditScreen->ControlAt(gGolferEditScreen->ControlCount() - 3))->Caption(),
               gCreateNetGolferStr);
  // Continue keeps the golfer as the network play's.
  OnGolferEditContinue(nullptr);
  EXPECT_TRUE(gMessages.empty());
  GolfPlayer net;
  ASSERT_EQ(LoadGolferProfile(&net, expected, kProfileKindNetwork), 0);
  EXPECT_NE(net.record.flags & kGolferNetwork, 0u);
  // Once the network golfer is there, no name opens a new golfer.
  OpenNewGolferEditor(nullptr);
  ASSERT_NE(gGolferEditScreen, nullptr);
  EXPECT_STREQ(gGolferNameBox->Text(), "");
  EXPECT_EQ(gNewGolfer, 1u);
}

TEST_F(EditorTest, PageMatchesItsReference) {
  // The golfer has a fixed name, level and look, which keeps the page comparable with the stored
  // picture from run to run.
  MakeGolfer("Ann");
  ASSERT_NE(Edit("Ann"), nullptr);
  const auto match = testsupport::MatchReference(PageImage(), std::string(FRONTEND_TEST_REFERENCES) + "/golfer_edit.png", 40.0,
                                                 (std::filesystem::temp_directory_path() / "failed_golfer_edit.png").string());
  EXPECT_TRUE(match.matched) << match.message;
}

}  // namespace
