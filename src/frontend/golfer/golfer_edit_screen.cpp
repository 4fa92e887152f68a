/*
 * Runs the screen on which one golfer's name, look, caddie and playing options are edited. The
 * constructor loads or makes the working golfer, gEditGolferPlayer, and builds controls from its
 * record. Level changes go straight into that record, while the other rows stay in the controls
 * until SaveEditedGolfer copies them over and writes the profile files. The controls are reached
 * through globals which the constructor sets and the destructor clears, so an old editor must be
 * deleted before a new one is built. A detour to the club screen carries the unsaved control state
 * in gDraft, which ReturnToGolferEditor puts back.
 */
#include "frontend/golfer/golfer_edit_screen.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <pwd.h>
#include <strings.h>
#include <tuple>
#include <unistd.h>

#include "audio/sound_object.h"
#include "frontend/golfer/club_select_screen.h"
#include "frontend/game_launch.h"
#include "frontend/golfer/golfer_select_actions.h"
#include "frontend/golfer/golfer_select_screen.h"
#include "frontend/main_menu.h"
#include "frontend/pregame_seams.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/golfer_profile.h"
#include "game/flow/player_group.h"
#include "game/online/net_records.h"
#include "game/records/golfer_roster.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/cursor.h"
#include "gfx/jw/jw_graphics.h"
#include "gfx/jw/shell_anim.h"
#include "hud/player_stats.h"
#include "sys/datafolders.h"
#include "sys/trace_stage.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/image_button.h"
#include "ui/controls/tree_list_box.h"
#include "ui/dialog.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"

GolferEditScreen *gGolferEditScreen = nullptr;
EditBox *gGolferNameBox = nullptr;
TreeListBox *gGolferLookList = nullptr;
TreeListBox *gCaddieList = nullptr;
DialogChoiceButton *gGolferOptionRows[kGolferOptionRows] = {};
// Slot 0 of a row holds its label, the values follow, and a null ends the list, hence the two
// extra slots. The choice buttons are built on these arrays, which must therefore outlive them.
const char *gGolferOptionLists[kGolferOptionRows][kGolferOptionValues + 2] = {};
uint32_t gNewGolfer = 0;
// Set to 1 when OpenNewGolferEditor is called without a name. It makes the network editor show its
// create title even when a profile was found or made.
uint32_t gEditorNoName = 0;
// The look whose picture was loaded last. OnGolferLookChosen does nothing for the same name, and
// the destructor empties it so that the next editor loads its picture again.
char gLastGolferLookName[kGolferLookNameBytes] = {};

namespace {

constexpr uint32_t kShown = kUiEnabled | kUiShown;
constexpr int32_t kDefaultGolfer = 15;
constexpr int32_t kPictureX = 378, kPictureY = 192;
constexpr int32_t kRowX = 628;
constexpr int32_t kLookRows = 13;
constexpr int32_t kCaddies = 4;
constexpr int32_t kHandicaps = 19;
constexpr const char *kNoPicture = "sbea.fsh";
constexpr const char *kPictureFrame = "circle.fsh";

constexpr MenuColours kTitleColours = {0xFF00308F, 0xFF9E9E9E, 0xFFD40139, 0xFF00308F};
constexpr MenuColours kLabelColours = {0xFF5B5B5B, 0xFF5B5B5B, 0xFFD40139, 0xFF5B5B5B};
constexpr MenuColours kButtonColours = {0xFF00308F, 0xFF5B5B5B, 0xFFD40139, 0xFFD40139};
constexpr MenuColours kClubsColours = {0xFF00308F, 0xFF5B5B5B, 0xFFD40139, 0xFF00308F};
constexpr MenuColours kListColours = {0xFF00308F, 0xFF5B5B5B, 0xFFD40139, 0xFF6C000E};
constexpr MenuColours kLevelRowColours = {0xFFFFFFFF, 0xFF5B5B5B, 0xFFD40139, 0xFFD40139};
constexpr MenuColours kRowColours = {0xFF00308F, 0xFF5B5B5B, 0xFFD40139, 0xFFD40139};

// Static because the option list of the team row keeps a pointer to it.
char gTeamLabel[64] = {};

// The editor as the player left it for the club screen: what its controls
// showed, which the working golfer's record does not hold until Continue.
struct EditorDraft {
  // True from the moment the editor leaves for the club screen until ReturnToGolferEditor uses the
  // draft up or OpenEditor drops it.
  bool kept = false;
  char name[256] = {};
  // Row indexes as the buttons show them, not the values the record stores; the two differ for
  // several rows.
  int32_t rows[kGolferOptionRows] = {};
  bool lookChosen = false, caddieChosen = false;
  intptr_t look = 0, caddie = 0;
  uint32_t network = 0, newGolfer = 0, noName = 0;
} gDraft;

uint16_t Mode() { return gCurrentGame ? gCurrentGame->GetGameMode(0) : 0; }
bool NetworkEditor() { return gGolferEditScreen && gGolferEditScreen->networkEditor_; }
bool InternetGame() {
  return gCurrentGame && gCurrentGame->IsNetworkGame() && PreGame().connectionType() == 0;
}
// Null while there is no working golfer, which the callers have to test for.
GolferRecord *Record() { return gEditGolferPlayer ? &gEditGolferPlayer->record : nullptr; }
DialogChoiceButton *Row(int r) { return gGolferOptionRows[r]; }

// The range is tested before the array is read. Callers cast the record's unsigned look index, so
// a huge stored value arrives negative and counts as not installed.
bool Installed(int32_t i) { return i >= 0 && i < kRosterGolfers && GolferRoster.golferInfo[i].installed; }
// The looks the list offers: installed golfers and the listed professionals.
bool Offered(int32_t i) { return Installed(i) || (i >= 0 && i < kRosterGolfers && IsListedGolfer(i)); }
// The default golfer when it is there, else the first one installed.
int32_t DefaultLook() {
  if (Installed(kDefaultGolfer)) return kDefaultGolfer;
  for (int32_t i = 0; i < kRosterGolfers; ++i)
    if (Installed(i)) return i;
  // With nothing installed the fixed index is returned all the same; there is no failure value to
  // test for.
  return kDefaultGolfer;
}

const char *Text(const char *t) { return t ? t : ""; }

// The order of the values here gives each row index its meaning. ShowGolferSettings and
// SaveEditedGolfer both translate by these positions, so reordering a list means changing all
// three.
void FillOptionLists() {
  auto fill = [](int row, const char *label, std::initializer_list<const char *> values) {
    const char **list = gGolferOptionLists[row];
    int n = 0;
    list[n++] = Text(label);
    // Values stop at slot kGolferOptionValues, which leaves the last slot for the null. The loop
    // after it clears whatever a longer earlier list left behind.
    for (const char *v : values)
      if (n <= kGolferOptionValues) list[n++] = Text(v);
    while (n < kGolferOptionValues + 2) list[n++] = nullptr;
  };
  std::snprintf(gTeamLabel, sizeof gTeamLabel, "%s:", Text(gKelmCupTeam));
  fill(kRowLevel, gLevelStr, {gLevels[0], gLevels[1], gLevels[2], gLevels[3], gLevels[4]});
  fill(kRowShaft, gShaftStr, {gFlexStr, gRegularStr, gStiffStr});
  fill(kRowTee, gTeeStr, {gRedTeeStr, gWhiteTeeStr, gBlueTeeStr, gBlackTeeStr});
  fill(kRowTapIns, gTapinsStr, {gOnStr, gOffStr});
  fill(kRowRiskMeter, gRiskMeterStr, {gOnStr, gOffStr});
  fill(kRowPowerGuide, gPowerGuideStr, {gOnStr, gOffStr});
  fill(kRowTargeting, gTargetingArcStr, {gUnadjustedStr, gAdjustedForLieStr});
  // Off comes first here and in the course management row, while the other on/off rows start with
  // on. Index 1 therefore means on for these two.
  fill(kRowClubCaddie, gClubCaddieStr, {gOffStr, gOnStr});
  fill(kRowGreenReader, gGreenReaderStr, {gOnStr, gOffStr});
  fill(kRowPuttingArrow, gPuttingArrowStr, {gOnStr, gOffStr});
  fill(kRowPuttingCaddie, gPuttingCaddieStr, {gOnStr, gOffStr});
  fill(kRowMulligans, gMulligansStr, {gOnStr, gOffStr, gOnePerNineStr});
  fill(kRowHandicap, gHandicapStr, {});
  // The empty fill above has cleared the slots, so the 19 numbers go in directly: handicap index 0
  // sits in slot 1 and index 18 in slot 19, with a null after them.
  for (int i = 0; i < kHandicaps; ++i) gGolferOptionLists[kRowHandicap][1 + i] = Text(gCountingNumbersStr[i]);
  fill(kRowCourseManagement, gCourseManagementStr, {gOffStr, gOnStr});
  fill(kRowSwingType, SwingTypeStr, {ThreeClickStr, ProTouchStr});
  fill(kRowTeamSide, gTeamLabel, {gUnitedStatesTeam, gInternationalTeam, gNoneStr});
}

// Rows that return NullClickHandler can change without touching the level. Those under default
// turn the golfer into a custom one, since a preset level no longer describes it.
ControlAction RowAction(int row) {
  switch (row) {
    case kRowLevel:
      return OnGolferLevelChosen;
    case kRowTapIns:
    case kRowClubCaddie:
    case kRowHandicap:
    case kRowSwingType:
    case kRowTeamSide:
      return NullClickHandler;
    default:
      return OnGolferOptionChanged;
  }
}

const char *RowHelp(int row) { return row == kRowTeamSide ? gKelmCupTeam : gGolferEditHelp[row]; }

// A row's value; one outside the row's list leaves the row as it was.
void SetRow(int row, int32_t value) {
  DialogChoiceButton *b = Row(row);
  // The test for a negative value must come before the unsigned cast. ShowGolferSettings relies on
  // the refusal: it passes -1 for a mulligan mode it doesn't know.
  if (b && value >= 0 && static_cast<uint32_t>(value) < b->count_) b->SetIndex(value);
}
// A row whose button could not be made reads as index 0, and that is what gets saved for it.
int32_t RowIndex(int row) { return Row(row) ? static_cast<int32_t>(Row(row)->GetIndex()) : 0; }

void Repaint(UiControl *c) {
  if (!c) return;
  c->Erase(0);
  c->Draw(0);
}

// Takes the pointer by reference so that the owner's field becomes null. The picture is erased
// while the object still exists.
void DeleteAnim(ShellAnim *&anim) {
  if (!anim) return;
  anim->Erase();
  delete anim;
  anim = nullptr;
}

// Works on a copy, so appending the folder leaves the main archive's own spec unchanged.
JW_FileSpec Folder(const char *name) {
  JW_FileSpec spec = *MainArchive();
  JW_AppendFolder(&spec, name);
  return spec;
}

ShellAnim *NewPicture(const char *name, JW_FileSpec *folder) {
  return new (std::nothrow) ShellAnim(name, folder, kPictureX, kPictureY, kAnimLoop, 15, 0, 0);
}

// The signed comparison accepts codes 33 to 127. Blanks, control characters and bytes from 128 up,
// which read as negative, do not count, so a name of three spaces is refused.
bool HasVisibleCharacter(const char *name) {
  for (const char *c = name; *c; ++c)
    if (static_cast<signed char>(*c) > 32) return true;
  return false;
}

bool IsProfessionalName(const char *name) {
  // Professionals follow the stock golfers in the roster. With a count of 0, last is kStockGolfers
  // - 1 and the loop does not run. The 64-bit sum can't overflow on a large count.
  const int64_t last = static_cast<int64_t>(GolferRoster.proCount) + kStockGolfers - 1;
  for (int32_t i = kStockGolfers; i <= last && i < kRosterGolfers; ++i)
    if (strncasecmp(name, GolferRoster.displayNames[i], sizeof GolferRoster.displayNames[i]) == 0) return true;
  return false;
}

bool IsReservedName(const char *name) {
  char lower[256];
  std::snprintf(lower, sizeof lower, "%s", name);
  for (char *c = lower; *c; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  return std::strstr(lower, "operator") || std::strstr(lower, "o p e r a t o r");
}

// Returns 0 so that SaveEditedGolfer can refuse in one statement. The editor is shown again
// because the message was displayed over it.
uint32_t Refuse(const char *text) {
  ShowModalMessage(text, nullptr, nullptr, nullptr);
  if (gGolferEditScreen) gGolferEditScreen->Show(0);
  return 0;
}

// Keeps at most 15 characters, which with the terminator fill the 16-byte buffers used here. A
// null name becomes an empty one.
void CopyName(char *out, size_t size, const char *name) { std::snprintf(out, size, "%.*s", 15, name ? name : ""); }

// Replaces the current screen by a new editor.
int32_t OpenEditor(const char *name, uint32_t network) {
  gDraft = EditorDraft{};  // a golfer opened afresh: nothing left for the clubs
  gExitToMainMenu = 1;
  char copy[256];  // the name may live in the screen about to go
  std::snprintf(copy, sizeof copy, "%s", name ? name : "");
  JW_WaitForClick();
  // The old screen goes first. If it is an editor, its destructor clears the name box, list and
  // row globals, and would wipe those of a new editor built before it.
  delete gCurrentScreen;
  gCurrentScreen = nullptr;
  auto *screen = new (std::nothrow) GolferEditScreen(copy, network);
  if (!screen) return 0;
  gGolferEditScreen = screen;
  gCurrentScreen = screen;
  screen->Show(0);
  JW_AddDirtyRect(&gScreenRect);
  TraceStage("golfer editor");
  return 0;
}

bool NetworkProfileExists(const char *name) {
  char file[32];
  return ProfileFileName(name, kProfileKindNetwork, file, sizeof file) && JW_FileExists(&gPlayersSpec, file);
}

}  // namespace

// ---- the level and the rows ----------------------------------------------------------

void SetGolferLevel(int32_t level) {
  GolferRecord *r = Record();
  // Levels outside the known range are ignored, and so is a call without a working golfer.
  if (!r || level < 0 || level > kCustomLevel) return;
  // A one-click golfer stays one-click when a setting changes. A request for the custom level then
  // leaves the record's level alone, and the row below shows the level held, not the one asked
  // for.
  if (!(level == kCustomLevel && r->level == kOneClickLevel)) r->SetLevel(static_cast<uint8_t>(level));
  SetRow(kRowLevel, r->level <= kCustomLevel ? r->level : 0);
  const bool oneClick = r->level == kOneClickLevel;
  const char **swing = gGolferOptionLists[kRowSwingType];
  // The swing row's list is rewritten in place. With one-click it has a single value, as the null
  // in slot 2 ends it; otherwise it has two.
  swing[1] = Text(oneClick ? g1ClickSetting : ThreeClickStr);
  swing[2] = oneClick ? nullptr : Text(ProTouchStr);
  if (DialogChoiceButton *b = Row(kRowSwingType)) {
    b->SetEnabled(oneClick ? 0 : 1, 0);
    // The button must reread its list after the rewrite, or its choices would still be those of
    // the earlier level.
    b->RefreshChoices();
  }
  if (DialogChoiceButton *b = Row(kRowPowerGuide)) b->SetEnabled(oneClick ? 0 : 1, 0);
  // A preset level brings its own settings, so the rows are loaded from the record. For the custom
  // level that would undo the player's change, which is still held by the row alone.
  if (level != kCustomLevel) ShowGolferSettings();
  for (DialogChoiceButton *b : gGolferOptionRows) Repaint(b);
}

// Loads the rows from the record, the reverse of the translation in SaveEditedGolfer. It leaves
// the record untouched, and a stored value with no place in its list leaves that row as it was.
void ShowGolferSettings() {
  GolferRecord *r = Record();
  if (!r) return;
  // The record counts caddies from 1 and the list counts rows from 0. A stored 0 means no caddie
  // and selects nothing.
  if (gCaddieList && r->caddie >= 1 && r->caddie <= kCaddies)
    if (TreeListItem *item = gCaddieList->FindItem(r->caddie - 1)) item->Select();
  SetRow(kRowLevel, r->level <= kCustomLevel ? r->level : 0);
  // The shaft is stored in the opposite order to the list: 2 is flex at index 0, 1 is regular, and
  // 0 is stiff at index 2.
  SetRow(kRowShaft, 2 - static_cast<int32_t>(r->shaft));
  SetRow(kRowTapIns, (r->flags & kGolferTapIns) ? 0 : 1);
  SetRow(kRowRiskMeter, (r->flags & kGolferRiskMeter) ? 0 : 1);
  SetRow(kRowTargeting, r->targetingArc == 2 ? 0 : 1);
  SetRow(kRowCourseManagement, r->courseManagement ? 1 : 0);
  SetRow(kRowClubCaddie, r->clubCaddie ? 1 : 0);
  SetRow(kRowGreenReader, r->greenReader ? 0 : 1);
  // One-click has a single swing entry, so index 0 is its sole valid choice. The power guide is
  // shown as on, whatever the record holds, and SetGolferLevel keeps both rows disabled.
  if (r->level == kOneClickLevel) {
    SetRow(kRowSwingType, 0);
    SetRow(kRowPowerGuide, 0);
  } else {
    SetRow(kRowSwingType, r->swingType == kSwingProTouch ? 1 : 0);
    if (r->powerGuide <= 1) SetRow(kRowPowerGuide, r->powerGuide == 1 ? 0 : 1);
  }
  SetRow(kRowPuttingCaddie, (r->flags & kGolferPuttingCaddie) ? 0 : 1);
  SetRow(kRowPuttingArrow, (r->flags & kGolferPuttingArrow) ? 0 : 1);
  SetRow(kRowTee, r->tee);
  if (r->level == kCustomLevel) {
    const uint8_t mode = r->GetMulliganMode();
    SetRow(kRowMulligans, mode == kMulligansNone ? 1 : mode == kMulligansUnlimited ? 0 : mode == kMulligansPerNine ? 2 : -1);
  } else {
    // For a preset level the mulligans come from a scratch record put at that level, not from the
    // golfer's own record. A mode the golfer stored earlier thus does not show up under a preset.
    GolferRecord defaults;
    defaults.swingType = r->swingType;
    defaults.SetLevel(r->level);
    SetRow(kRowMulligans, defaults.GetMulliganMode() == kMulligansUnlimited ? 0 : 1);
  }
  SetRow(kRowHandicap, static_cast<int32_t>(r->handicap));
  // Neither team bit gives index 2, none. If both were set, the United States side would be shown.
  SetRow(kRowTeamSide, (r->flags & kGolferTeamUS) ? 0 : (r->flags & kGolferTeamIntl) ? 1 : 2);
}

// Runs after the row has moved, so its index is the level stepped onto. The right button steps
// backward, and that direction decides where a level that can't be chosen is passed over to.
int32_t OnGolferLevelChosen(GenericControl *control) {
  DialogChoiceButton *row = Row(kRowLevel);
  if (!row) return 0;
  const bool backward = control ? control->rightButton_ != 0 : false;
  const bool network = NetworkEditor();
  switch (row->GetIndex()) {
    case 0:
    case 1:
    case 2:
      SetGolferLevel(static_cast<int32_t>(row->GetIndex()));
      break;
    case 3:
      // The network golfer never plays the one-click swing: the step passes over it.
      if (network)
        SetGolferLevel(backward ? 2 : 0);
      else
        SetGolferLevel(kOneClickLevel);
      break;
    default:
      // The custom level is reached only by changing a setting.
      row->SetIndex(0);
      // Going forward past the presets starts again at 0. Going backward lands on one-click, or on
      // 2 in the network editor, where one-click isn't offered.
      SetGolferLevel(backward ? (network ? 2 : kOneClickLevel) : 0);
      break;
  }
  return 0;
}

// The option buttons have already changed when this runs; it adjusts the level to match and leaves
// their new values for saving.
int32_t OnGolferOptionChanged(GenericControl *) {
  SetGolferLevel(kCustomLevel);
  return 0;
}

// ---- the look ------------------------------------------------------------------------

int32_t OnGolferLookChosen(TreeListItem *item) {
  GolferEditScreen *screen = gGolferEditScreen;
  // The caddie list shares this handler. Show also passes a null item when nothing is selected,
  // which ends here.
  if (!screen || !gGolferLookList || !item || !(gGolferLookList->Flags() & kUiShown)) return 0;
  if (std::strncmp(item->Text(), gLastGolferLookName, sizeof gLastGolferLookName) == 0) return 0;
  if (SoundObject *camera = GetMenuSound(7); camera && ClickSoundsOn()) camera->Play();
  // Both old animations go before new ones are loaded. Roster pictures have no frame, so frame_
  // has to be null when moving on from a user picture.
  DeleteAnim(screen->picture_);
  DeleteAnim(screen->frame_);
  JW_FileSpec pics = Folder("PICS");
  // A picture in the user folder with the look's name takes precedence over the roster picture and
  // gets the frame at the same position.
  if (UserPictureExists(item->Text())) {
    JW_FileSpec user = gProgramFolderSpec;
    JW_AppendFolder(&user, gUserFolderName);
    char file[64];
    std::snprintf(file, sizeof file, "%s.bmp", item->Text());
    screen->picture_ = NewPicture(file, &user);
    screen->frame_ = NewPicture(kPictureFrame, &pics);
  } else {
    char file[32];
    // The item's data is the roster index given to AddItem in the constructor.
    GolferPictureName(static_cast<int32_t>(item->userData), file, sizeof file);
    screen->picture_ = NewPicture(file, &pics);
  }
  if (!StartGolferPicture(screen->picture_)) {
    delete screen->picture_;
    screen->picture_ = NewPicture(kNoPicture, &pics);
    if (!StartGolferPicture(screen->picture_)) {
      delete screen->picture_;
      screen->picture_ = nullptr;
    }
  }
  if (screen->frame_ && !StartGolferPicture(screen->frame_)) {
    delete screen->frame_;
    screen->frame_ = nullptr;
  }
  // Remembered even when no picture could be started, so clicking the same look again does not
  // retry.
  std::snprintf(gLastGolferLookName, sizeof gLastGolferLookName, "%s", item->Text());
  return 0;
}

// ---- leaving -------------------------------------------------------------------------

int32_t OnCustomizeClubsClicked(GenericControl *control) {
  // The club screen replaces the editor: what the player typed and chose
  // is kept to show again when it comes back.
  gDraft = EditorDraft{};
  // The draft must be complete before OpenClubSelect runs, because the controls it is read from go
  // away with the editor.
  gDraft.kept = true;
  if (gGolferNameBox) std::snprintf(gDraft.name, sizeof gDraft.name, "%s", gGolferNameBox->Text());
  for (int row = 0; row < kGolferOptionRows; ++row) gDraft.rows[row] = RowIndex(row);
  if (TreeListItem *look = gGolferLookList ? gGolferLookList->Selected() : nullptr) {
    gDraft.lookChosen = true;
    gDraft.look = look->userData;
  }
  if (TreeListItem *caddie = gCaddieList ? gCaddieList->Selected() : nullptr) {
    gDraft.caddieChosen = true;
    gDraft.caddie = caddie->userData;
  }
  gDraft.network = NetworkEditor() ? 1 : 0;
  gDraft.newGolfer = gNewGolfer;
  gDraft.noName = gEditorNoName;
  return OpenClubSelect(control);
}

// False means nothing was done and the caller must open an editor some other way. True means the
// old screen has been replaced, and is returned even when there was no memory for the new one.
bool ReturnToGolferEditor() {
  if (!gDraft.kept || !gEditGolferPlayer) {
    gDraft = EditorDraft{};
    return false;
  }
  // The draft is copied and cleared at once, so it serves a single return; a second call finds
  // nothing kept.
  const EditorDraft draft = gDraft;
  gDraft = EditorDraft{};
  // Restored before the editor is built, because the constructor chooses the title from it.
  gEditorNoName = draft.noName;
  gExitToMainMenu = 1;
  JW_WaitForClick();
  delete gCurrentScreen;
  gCurrentScreen = nullptr;
  // The working golfer stays as it is (its level, and its bag when the club
  // screen took one): the editor is built over it, not from its files.
  auto *screen = new (std::nothrow) GolferEditScreen(nullptr, draft.network, true);
  if (!screen) return true;
  gGolferEditScreen = screen;
  gCurrentScreen = screen;
  // The constructor got no name and made an empty box, and it filled the rows from the record. The
  // draft goes on top afterwards; in the other order the record would overwrite it.
  if (gGolferNameBox) gGolferNameBox->SetText(draft.name);
  for (int row = 0; row < kGolferOptionRows; ++row) SetRow(row, draft.rows[row]);
  if (draft.lookChosen && gGolferLookList)
    if (TreeListItem *item = gGolferLookList->FindItemByData(draft.look)) item->Select();
  if (draft.caddieChosen && gCaddieList)
    if (TreeListItem *item = gCaddieList->FindItemByData(draft.caddie)) item->Select();
  screen->Show(0);
  JW_AddDirtyRect(&gScreenRect);
  TraceStage("golfer editor");
  return true;
}

int32_t OnGolferEditBack(GenericControl *) {
  if (gGolferNameBox) gGolferNameBox->SetText("");
  return OpenGolferSelect(nullptr);
}

int32_t OnGolferEditContinue(GenericControl *) {
  // A refused save returns 0 and the editor stays open with the player's entries still in its
  // controls.
  if (SaveEditedGolfer() == 1) OpenGolferSelect(nullptr);
  return 0;
}

// Works in a fixed order: check the name, fill the record, write the files, then refresh the seats
// of the current game. A refused name leaves both the record and the files as they were. Returns 1
// when saved and 0 after showing a message.
uint32_t SaveEditedGolfer() {
  GolferRecord *r = Record();
  if (!r || !gGolferNameBox) return 0;
  const bool network = NetworkEditor();
  char name[16];
  CopyName(name, sizeof name, gGolferNameBox->Text());
  if (!HasVisibleCharacter(name)) return Refuse(gNeedNameStr);
  if (IsProfessionalName(name)) return Refuse(gNameUsedProStr);
  if (network && IsReservedName(name)) return Refuse(gNameReservedStr);
  // A name no profile file can be made of is refused before anything is written.
  if (!IsProfileName(name)) return Refuse(gNeedNameStr);
  char old[16];
  // Taken before the record's name is overwritten. An empty old name marks a golfer that has not
  // been saved before, and decides below between creating and renaming.
  CopyName(old, sizeof old, r->name);
  // Another golfer's files (of any kind, case ignored as the files are) are never taken over.
  const bool sameGolfer = old[0] && strcasecmp(old, name) == 0;
  // Changing Bob to BOB passes as the same golfer, while changing Bob to Al is refused when Al
  // already has a file.
  if (!sameGolfer && GolferFileExists(name)) return Refuse(network ? gNameUsedNetStr : gNameUsedAmateurStr);

  std::snprintf(r->name, sizeof r->name, "%s", name);
  r->flags |= kGolferInUse;
  if (network) r->flags |= kGolferNetwork;
  if (Mode() == kModeSeason) r->flags |= kGolferTour;
  TreeListItem *caddie = gCaddieList ? gCaddieList->Selected() : nullptr;
  // Stored from 1, so row 0 becomes caddie 1 and 0 stands for no selection.
  r->caddie = static_cast<uint8_t>(caddie ? caddie->row + 1 : 0);
  TreeListItem *look = gGolferLookList ? gGolferLookList->Selected() : nullptr;
  r->golferIndex = look ? static_cast<uint32_t>(look->userData) : kDefaultGolfer;
  if (UserPictureExists(name))
    std::snprintf(r->pictureFile, sizeof r->pictureFile, "%s.bmp", name);
  else
    r->pictureFile[0] = '\0';

  auto flag = [r](uint32_t bit, bool on) { r->flags = on ? (r->flags | bit) : (r->flags & ~bit); };
  // The same reversal as in ShowGolferSettings: index 0, flex, is stored as 2.
  r->shaft = static_cast<uint8_t>(2 - RowIndex(kRowShaft));
  flag(kGolferTapIns, RowIndex(kRowTapIns) == 0);
  flag(kGolferRiskMeter, RowIndex(kRowRiskMeter) == 0);
  flag(kGolferPuttingCaddie, RowIndex(kRowPuttingCaddie) == 0);
  flag(kGolferPuttingArrow, RowIndex(kRowPuttingArrow) == 0);
  // The first entry, unadjusted, is stored as 2 and the second as 1.
  r->targetingArc = RowIndex(kRowTargeting) == 0 ? 2 : 1;
  r->courseManagement = RowIndex(kRowCourseManagement) == 1 ? 1 : 0;
  r->clubCaddie = RowIndex(kRowClubCaddie) == 1 ? 1 : 0;
  r->greenReader = RowIndex(kRowGreenReader) == 0 ? 1 : 0;
  // For a one-click golfer the row has just index 0, so the three-click type is what gets stored.
  r->swingType = RowIndex(kRowSwingType) == 0 ? kSwingThreeClick : kSwingProTouch;
  r->powerGuide = RowIndex(kRowPowerGuide) == 0 ? 1 : 0;
  r->tee = static_cast<uint8_t>(RowIndex(kRowTee));
  const int32_t mulligans = RowIndex(kRowMulligans);
  r->SetMulliganMode(mulligans == 0 ? kMulligansUnlimited : mulligans == 1 ? kMulligansNone : kMulligansPerNine);
  r->handicap = static_cast<uint32_t>(RowIndex(kRowHandicap));
  const int32_t team = RowIndex(kRowTeamSide);
  // The two bits are written separately, so choosing none clears both and changing sides never
  // leaves both set.
  flag(kGolferTeamUS, team == 0);
  flag(kGolferTeamIntl, team == 1);

  // Zero means success. Each later step runs only while e is still 0, so the first error is the
  // one that ends the save.
  int16_t e = 0;
  if (!old[0]) {
    e = CreateNewGolferProfile(gEditGolferPlayer);
  } else if (std::strcmp(old, name) == 0 || sameGolfer) {
    // A change of letter case only: the same files, now holding the new spelling.
    e = SaveGolferProfile(gEditGolferPlayer);
  } else {
    // The files take the new name first, and the save then writes the edited record into them. If
    // the rename fails, no save is tried.
    e = RenameGolferProfile(old, name);
    if (!e) e = SaveGolferProfile(gEditGolferPlayer);
  }
  // A golfer missing a kind (made before the kinds came together) gets it now, so every kind is edited.
  if (!e) e = CreateDefaultGolferProfiles(name);
  if (!e) e = CopyGolferProfile(gEditGolferPlayer);
  if (e) {
    // The record keeps the name its files have, so a second try writes to them.
    if (!old[0]) {
      DeleteGolferProfiles(name);  // no file of that name was there before
      // With the name empty again, the next try takes the path for a new golfer.
      r->name[0] = '\0';
    } else if (GolferFileExists(old) && !GolferFileExists(name)) {
      // Goes back to the old name only if its files are still there and none exist under the new
      // one. If the rename went through and a later step failed, the record keeps the new name.
      std::snprintf(r->name, sizeof r->name, "%s", old);
    }
    return Refuse(gGolferDiskErrStr);
  }
  if (network) std::snprintf(gNetPlayerName, sizeof gNetPlayerName, "%s", name);
  // A seat of the current game holding the golfer (under its old name too) picks up the edits.
  if (PlayerGroup *group = gCurrentGame ? gCurrentGame->playerGroup : nullptr) {
    for (int k = 0; k < kGroupPlayers; ++k) {
      GolfPlayer *seat = group->GetPlayer(k);
      if (!seat || seat == gEditGolferPlayer) continue;
      if (std::strcmp(seat->record.name, name) == 0 || (old[0] && std::strcmp(seat->record.name, old) == 0)) {
        // Reads the seat's golfer back from the files, so it must follow the save. It uses the new
        // name even for a seat found under the old one, and the search ends at the first match.
        LoadGolferProfile(seat, name, GameProfileKind());
        break;
      }
    }
  }
  return 1;
}

// ---- opening -------------------------------------------------------------------------

void ProposedNetworkGolferName(char *out, size_t size) {
  if (!out || size == 0) return;
  const char *login = nullptr;
  // The name comes from the account entry, then from the USER variable. If neither exists, login
  // stays null, which CopyName turns into an empty name.
  if (const passwd *pw = getpwuid(getuid()); pw && pw->pw_name && *pw->pw_name) login = pw->pw_name;
  if (!login) login = std::getenv("USER");
  char name[16];
  CopyName(name, sizeof name, login);
  // A login that can't name a profile file gives way to the generic name.
  if (!IsProfileName(name)) CopyName(name, sizeof name, gGenericGolferNameStr);
  std::snprintf(out, size, "%s", name);
}

int32_t OpenGolferEditor(const char *name, int32_t) { return OpenEditor(name, 0); }

// Opens the network editor for the given name. Without one it creates profiles under a proposed
// name if the current network name has none; if that name already has a profile, the buffer stays
// empty and the editor starts a new golfer.
int32_t OpenNewGolferEditor(const char *name) {
  gEditorNoName = 0;
  char buffer[256] = {};
  if (name && *name) {
    std::snprintf(buffer, sizeof buffer, "%s", name);
  } else {
    gEditorNoName = 1;
    if (!NetworkProfileExists(gNetPlayerName)) {
      ProposedNetworkGolferName(buffer, sizeof buffer);
      std::snprintf(gNetPlayerName, sizeof gNetPlayerName, "%s", buffer);
      if (CreateDefaultGolferProfiles(buffer) != 0) buffer[0] = '\0';  // nothing to edit: a new golfer
    }
  }
  return OpenEditor(buffer, 1);
}

// ---- the screen ----------------------------------------------------------------------

GolferEditScreen::GolferEditScreen(const char *name, uint32_t networkEditor, bool keepGolfer)
    : ZelMenu("EditGolferBack.dct", nullptr, 0, 0, MainArchive(), 0, 0) {
  DeleteMenuLight();
  // Must run before the option buttons are built, since they take their labels and values from
  // these lists.
  FillOptionLists();
  gExitToMainMenu = 1;
  // Registered here, not just by the opener, because NetworkEditor and the list handlers look the
  // screen up while the constructor is still at work.
  gGolferEditScreen = this;
  networkEditor_ = networkEditor;
  gCurrentScreen = this;
  if (auto *logo = new (std::nothrow) HotspotButton(this, kUiKeyEscape, 0, 3, kShown, 0, nullptr)) {
    logo->SetRect(50, 20, 260, 190);
    logo->SetAction(OnGolferScreenMainMenu);
    if (AddControl(logo) != 0)
      delete logo;
    else
      SetControlHelp(logo, gGoMainMenuHelp, -1, -1);
  }

  // When the golfer is kept, the record's own name decides whether it is new; the name argument is
  // null on that path.
  const bool named = keepGolfer ? Record() && Record()->name[0] : name && *name;
  if (!keepGolfer) {
    // The current player may be the golfer about to be deleted, so that pointer is dropped first.
    if (gCurrentPlayer == gEditGolferPlayer) SetCurrentPlayer(nullptr);
    delete gEditGolferPlayer;
    gEditGolferPlayer = new (std::nothrow) GolfPlayer;
  }
  gNewGolfer = named ? 0 : 1;
  if (GolferRecord *r = Record(); r && keepGolfer) {
    SetCurrentPlayer(gEditGolferPlayer);
  } else if (r) {
    if (!named) {
      // A nameless golfer starts as a copy of one made from the roster, with a look that is
      // installed where possible.
      GolferRecord made;
      CreateGolferFromRoster(0, 1, &made);
      r->CopyFrom(made);
      r->golferIndex = static_cast<uint32_t>(DefaultLook());
    } else {
      LoadGolferProfile(gEditGolferPlayer, name, networkEditor ? kProfileKindNetwork : 0);
      // A profile can refer to a look that is not installed here. It is switched to the default so
      // that a picture can be found.
      if (!Installed(static_cast<int32_t>(r->golferIndex))) r->golferIndex = static_cast<uint32_t>(DefaultLook());
    }
    SetCurrentPlayer(gEditGolferPlayer);
  }
  CopyBackgroundToPage();

  for (auto [caption, x, y, align] : {std::tuple{gStrChooseSettings, 775, 152, kFnpRight},
                                      std::tuple{gEditName, 159, 218, kFnpLeft},
                                      std::tuple{gGolferAnimationsStr, 159, 283, kFnpLeft},
                                      std::tuple{gStrSetup, 601, 240, kFnpCentre}})
    if (PushButton *l = AddMenuText(this, x, y, caption, kFont18, align, kLabelColours, nullptr, nullptr))
      l->shadowColour_ = 0xFFFFFFFF;

  // The limit of 15 characters matches CopyName, so what is typed is not cut when saved.
  gGolferNameBox = new (std::nothrow) EditBox(163, 247, 180, SizeFont(kFont16), this, name && *name ? name : "", 15, 0,
                                              kFnpLeft, 2, 10, kShown);
  // A nonzero result means the menu did not take the control, so it is deleted here and the global
  // set to null. The option rows below follow the same rule.
  if (gGolferNameBox && AddControl(gGolferNameBox) != 0) {
    delete gGolferNameBox;
    gGolferNameBox = nullptr;
  }
  if (gGolferNameBox) {
    gGolferNameBox->shadowColour_ = 0;
    gGolferNameBox->SetFlag4(1);
    SetControlHelp(gGolferNameBox, gGolferNameHelp, -1, -1);
    if (InternetGame()) gGolferNameBox->SetEnabled(0, 0);
  }

  gGolferLookList = AddMenuList(this, 133, 312, kLookRows, 180, 17, kFont12, 0x1A8, kShown, kListColours,
                                OnGolferLookChosen, gGolferAnimationsStr);
  if (gGolferLookList) {
    const int64_t last = static_cast<int64_t>(GolferRoster.proCount) + kStockGolfers - 1;
    // The roster index goes along as item data; saving writes it to the record, and the draft
    // finds the look again by it.
    for (int32_t i = 0; i <= last && i < kRosterGolfers; ++i)
      if (Offered(i)) gGolferLookList->AddItem(GolferRoster.displayNames[i], i, nullptr);
    if (GolferRecord *r = Record())
      if (TreeListItem *item = gGolferLookList->FindItemByData(static_cast<intptr_t>(r->golferIndex))) item->Select();
  }

  if (PushButton *clubs = AddMenuText(this, 158, 542, gStrCustomizeClubs, kFont13, kFnpLeft, kClubsColours,
                                      OnCustomizeClubsClicked, gChooseClubsHelp))
    clubs->shadowColour_ = 0xFFFFFFFF;

  for (int row = 0; row < kGolferOptionRows; ++row) {
    // The level row stands apart at 270 in a larger font. The others are 17 apart: row 1 at 297,
    // row 2 at 314.
    const int32_t y = row == 0 ? 270 : 280 + 17 * row;
    const MenuColours &c = row == 0 ? kLevelRowColours : kRowColours;
    auto *b = new (std::nothrow) DialogChoiceButton(kRowX, y, gGolferOptionLists[row], SizeFont(row == 0 ? kFont18 : kFont12),
                                                    nullptr, 0, static_cast<uint16_t>(row), kShown, c.normal, c.normal);
    if (b && AddControl(b) != 0) {
      delete b;
      b = nullptr;
    }
    // Stored even when null, so a row that failed can be recognised by Row's callers.
    gGolferOptionRows[row] = b;
    if (!b) continue;
    b->SetColours(c.normal, c.disabled, c.focused, c.pressed);
    b->shadowOffset_ = 0;
    b->SetAction(RowAction(row));
    SetControlHelp(b, RowHelp(row), -1, -1);
  }
  // Mulligans can be changed in stroke play and practice alone. In other modes the row is disabled
  // but still shows its value, which is also saved.
  if (Mode() != kModeStrokePlay && Mode() != kModePractice)
    if (DialogChoiceButton *b = Row(kRowMulligans)) b->SetEnabled(0, 0);

  // Occupies the same place as the look list but is created without the shown flag.
  gCaddieList = AddMenuList(this, 133, 312, kLookRows, 125, 16, kFont13, 0x120, kUiEnabled, kListColours,
                            OnGolferLookChosen, gCaddieAnimationsStr);
  if (gCaddieList) {
    for (int i = 0; i < kCaddies; ++i) gCaddieList->AddItem(Text(gCaddieName[i]), i + 1, nullptr);
    if (GolferRecord *r = Record(); r && r->caddie >= 1 && r->caddie <= kCaddies)
      if (TreeListItem *item = gCaddieList->FindItem(r->caddie - 1)) item->Select();
  }

  if (GolferRecord *r = Record()) {
    // The level is copied first because SetGolferLevel may change the record, putting an unknown
    // level back to 0. It does not load the rows for a custom golfer, so that is done here. Both
    // calls need the rows and the caddie list to exist.
    const uint8_t level = r->level;
    SetGolferLevel(level <= kCustomLevel ? level : 0);
    if (level == kCustomLevel) ShowGolferSettings();
  }

  const char *title;
  if (networkEditor)
    title = gNewGolfer || gEditorNoName ? gCreateNetGolferStr : gEditNetGolferStr;
  else if (Mode() == kModeSeason)
    title = QRLTourGolferEditMenuStr[gNewGolfer ? 0 : 1];
  else
    title = GolferEditMenuStr[gNewGolfer ? 0 : 1];
  AddMenuText(this, 775, 75, title, kFont45, kFnpRight, kTitleColours, nullptr, nullptr);
  AddMenuText(this, 12, 555, gGameDialogStrings[12], kFont26, kFnpLeft, kButtonColours, OnGolferEditBack, gCancelHelp);
  AddMenuText(this, 780, 555, gDialogStr[120], kFont26, kFnpRight, kButtonColours, OnGolferEditContinue,
              gContinueHelp);
}

GolferEditScreen::~GolferEditScreen() {
  gLastGolferLookName[0] = '\0';
  // The working golfer outlives the editor, but the next screen may replace it.
  if (gCurrentPlayer && gCurrentPlayer == gEditGolferPlayer) SetCurrentPlayer(nullptr);
  delete picture_;
  delete frame_;
  picture_ = frame_ = nullptr;
  // Cleared only if it still points to this screen. The control globals below are cleared without
  // such a test.
  if (gGolferEditScreen == this) gGolferEditScreen = nullptr;
  gGolferNameBox = nullptr;
  gGolferLookList = gCaddieList = nullptr;
  for (DialogChoiceButton *&b : gGolferOptionRows) b = nullptr;
}

// Escape and Enter act like the Back and Continue texts and return 1 as handled; other keys go to
// the base menu.
int32_t GolferEditScreen::OnKeyDown(uint32_t key) {
  if (key == kUiKeyEscape) {
    OnGolferEditBack(nullptr);
    return 1;
  }
  if (key == kUiKeyEnter) {
    OnGolferEditContinue(nullptr);
    return 1;
  }
  return ZelMenu::OnKeyDown(key);
}

void GolferEditScreen::Show(int32_t) {
  // Loads the picture of the selected look before the menu is drawn; the pictures are then updated
  // after it. If that look's picture is already loaded, the call returns early and the existing
  // one is used again.
  OnGolferLookChosen(gGolferLookList ? gGolferLookList->Selected() : nullptr);
  ZelMenu::Show(0);
  if (picture_) picture_->Update();
  if (frame_) frame_->Update();
}

void GolferEditScreen::Hide(int32_t) {
  // The pictures are erased from the screen but not deleted, so a later Show can use them again.
  if (picture_) picture_->Erase();
  if (frame_) frame_->Erase();
  HideFrontEndScreen();
}
