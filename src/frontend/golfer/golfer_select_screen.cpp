/*
 * Builds the golfer selection screen and answers its clicks and keys. The constructor fills the
 * roster list from the profiles and the built-in golfers, rebuilds the chosen list from the
 * golfers already in the current game, and publishes its controls both as globals and as the state
 * the selection actions work on. InstallServices hands those actions the functions here that store
 * seats, refresh buttons and redraw. A click shows the row's picture and refreshes the buttons; a
 * double click fires the matching arrow. The destructor writes the chosen rows back into the
 * player group, so an old screen must be gone before the next is built.
 */
#include "frontend/golfer/golfer_select_screen.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <strings.h>
#include <tuple>

#include "audio/sound_object.h"
#include "frontend/frontend_seams.h"
#include "frontend/game_launch.h"
#include "frontend/game_mode_screen.h"
#include "frontend/main_menu.h"
#include "frontend/pregame_seams.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/golfer_profile.h"
#include "game/flow/player_group.h"
#include "game/records/golfer_roster.h"
#include "game/records/user_bitmaps.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/cursor.h"
#include "gfx/jw/jw_graphics.h"
#include "gfx/jw/shell_anim.h"
#include "hud/player_stats.h"
#include "sys/datafolders.h"
#include "sys/trace_stage.h"
#include "ui/controls/image_button.h"
#include "ui/controls/push_button.h"
#include "ui/controls/tree_list_box.h"
#include "ui/dialog.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"

GolferSelectScreen *gGolferSelectScreen = nullptr;
TreeListBox *gAvailableGolferList = nullptr;
TreeListBox *gChosenGolferList = nullptr;
TreeListBox *gGolferTypeList = nullptr;
ImageButton *gAddGolferButton = nullptr;
ImageButton *gRemoveGolferButton = nullptr;
PushButton *gNewGolferButton = nullptr;
PushButton *gEditGolferButton = nullptr;
PushButton *gDeleteGolferButton = nullptr;
PushButton *gGolferStatsButton = nullptr;
// The row whose picture is on show. RowClicked compares it with the clicked row to avoid loading
// the same picture again.
TreeListItem *gPreviewedGolferItem = nullptr;
uint32_t gExitToMainMenu = 0;
// The next numbers for the seat labels of people and of computer players. PersonLabel counts them
// up, and StoreChosenGolfers starts both at 1 again before it rebuilds the labels.
uint32_t gHumanSlotNumber = 1;
uint32_t gComputerSlotNumber = 1;

namespace {

constexpr uint32_t kShown = kUiEnabled | kUiShown;
constexpr uint16_t kTournament = 2;
constexpr int32_t kPictureX = 455, kPictureY = 355, kPictureSize = 150;
constexpr const char *kDefaultGolferName = "Amateur Darvo";
constexpr const char *kNoPicture = "sbea.fsh";
constexpr const char *kPictureFrame = "circle.fsh";

// Colour sets: normal, disabled, focused, pressed.
using Colours = MenuColours;
constexpr Colours kTitleColours = {0xFF00308F, 0xFF9E9E9E, 0xFFD40139, 0xFF00308F};
constexpr Colours kLabelColours = {0xFF5B5B5B, 0xFF5B5B5B, 0xFFD40139, 0xFF5B5B5B};
constexpr Colours kButtonColours = {0xFF00308F, 0xFF5B5B5B, 0xFFD40139, 0xFFD40139};
constexpr Colours kListColours = {0xFF00308F, 0xFF5B5B5B, 0xFFD40139, 0xFF6C000E};

uint16_t Mode() { return gCurrentGame ? gCurrentGame->GetGameMode(0) : 0; }
bool NetworkGame() { return gCurrentGame && gCurrentGame->IsNetworkGame(); }
// Connection type 0 within a network game. UpdateGolferSelectButtons then locks the buttons, and
// the actions refuse to add or remove golfers.
bool InternetGame() { return NetworkGame() && PreGame().connectionType() == 0; }

int32_t Rows(const TreeListBox *list) {
  int32_t n = 0;
  for (TreeListItem *i = list ? list->Items() : nullptr; i; i = i->next) ++n;
  return n;
}

// A row's user data: a golfer index, or the name of the golfer's own picture file.
bool HoldsPictureName(intptr_t data) { return data < 0 || data >= kRosterGolfers; }

PlayerGroup *Group() { return gCurrentGame ? gCurrentGame->playerGroup : nullptr; }

// Erases the sprite before deleting it and clears the caller's pointer, so that Show and Hide,
// which test the pointers, skip it afterwards.
void DeleteAnim(ShellAnim *&anim) {
  if (!anim) return;
  anim->Erase();
  delete anim;
  anim = nullptr;
}

void DropPictures() {
  if (!gGolferSelectScreen) return;
  DeleteAnim(gGolferSelectScreen->picture_);
  DeleteAnim(gGolferSelectScreen->frame_);
}

JW_FileSpec PicsFolder() {
  JW_FileSpec spec = *MainArchive();
  JW_AppendFolder(&spec, "PICS");
  return spec;
}

ShellAnim *NewPicture(const char *name, JW_FileSpec *folder) {
  return new (std::nothrow) ShellAnim(name, folder, kPictureX, kPictureY, kAnimLoop, 15, 0, 0);
}

void RedrawScreen() {
  if (gGolferSelectScreen) gGolferSelectScreen->Show(0);
}

// The small yes/no message of the delete question.
void (*gYes)() = nullptr;
void (*gNo)() = nullptr;
// The message takes plain functions without captures, so the two answers wait in gYes and gNo.
// There is one pair of them, so only one question can be open at a time.
void AskYesNo(const char *text, void (*yes)(), void (*no)()) {
  gYes = yes;
  gNo = no;
  ShowModalMessage(
      text, [](int32_t) { if (gYes) gYes(); }, [](int32_t) { if (gNo) gNo(); }, nullptr);
}

// Members not set here stay null, and the actions then use their own fallbacks: profiles are
// deleted and created by the profile functions directly, and texts go to the common message box.
void InstallServices() {
  GolferSelectServices s;
  s.getSelectedGolferItem = GetSelectedGolferItem;
  s.storeChosenGolfers = StoreChosenGolfers;
  s.storeGolferSlot = StoreGolferSlot;
  s.updateGolferSelectButtons = UpdateGolferSelectButtons;
  s.redrawScreen = RedrawScreen;
  s.dropPictures = [] {  // after a deletion: the golfer's row is gone too
    gPreviewedGolferItem = nullptr;
    DropPictures();
  };
  s.showModalMessage = AskYesNo;
  s.openGolferEditor = [](const char *name, int32_t flag) { PreGame().openGolferEditor(name, flag); };
  s.openNewGolferEditor = [](const char *name) { PreGame().openNewGolferEditor(name); };
  s.drawPlayerStats = [](const GolferRecord &record, char *text, size_t size) {
    DrawPlayerStats(const_cast<GolferRecord &>(record), text, size);
  };
  // The file name is ignored because WriteLastGame takes none. The result is always 0, so the
  // action's step that deletes a failed save is not taken with this service.
  s.saveGameToFile = [](const char *) -> int16_t {
    WriteLastGame();
    return 0;
  };
  // Outside a network game this answers 1, which the actions read as "connected"; only a network
  // game can report 0.
  s.connectionType = [] { return NetworkGame() ? PreGame().connectionType() : 1; };
  s.setLocalPlayerName = [](const char *name) { PreGame().setLocalPlayerName(name); };
  SetGolferSelectServices(s);
}

// Turns an action without parameters into the form a control calls. As the action is a template
// argument, each one gets a function of its own that can be stored as a plain pointer.
template <int32_t (*F)()>
int32_t AsAction(GenericControl *) {
  return F();
}

ImageButton *AddArrow(GolferSelectScreen *screen, int32_t x, int32_t y, const char *dim, const char *on,
                      const char *selected, ControlAction action, const char *help, const char *label,
                      int32_t labelX, int32_t labelY) {
  auto *arrow = new (std::nothrow) ImageButton(screen, 0, 0, 3, kShown, 0, nullptr);
  if (!arrow) return nullptr;
  // A non-zero result means the screen did not take the control, so it is still owned here and
  // must be deleted.
  if (screen->AddControl(arrow) != 0) {
    delete arrow;
    return nullptr;
  }
  arrow->SetDisabledArt(dim, x, y, kAnimLoop, 0, 1);
  arrow->SetNormalArt(on, x, y, kAnimLoop, 0, 1);
  arrow->SetPressedArt(selected, x, y, kAnimLoop, 0, 1);
  arrow->ReleaseSound();
  arrow->clickSound_ = GetMenuSound(6);
  arrow->SetAction(action);
  screen->SetControlHelp(arrow, help, -1, -1);
  if (PushButton *l = AddMenuText(screen, labelX, labelY, label, kFont12, kFnpCentre, kLabelColours, nullptr, nullptr)) {
    l->shadowColour_ = 0xFFFFFFFF;
    l->shadowOffset_ = 0;
  }
  return arrow;
}

// An emptied roster says how to make a golfer.
void ShowRosterInstructions() {
  if (!gAvailableGolferList || gAvailableGolferList->Items()) return;
  gAvailableGolferList->AddItem(gRosterInstructionsStr, 0, nullptr);
  gAvailableGolferList->SetEnabled(0, 1);
}

// Numbers people and computer players separately, in the order of the calls. Seats holding a
// person, a computer and a person get the numbers 1, 1 and 2.
void PersonLabel(char *out, size_t size, bool person) {
  uint32_t &number = person ? gHumanSlotNumber : gComputerSlotNumber;
  const char *initial = person ? gPlayerInitialForGolferScreen : gCPUInitialForGolferScreen;
  std::snprintf(out, size, "%s %u", initial ? initial : "", number++);
}

// The golfer a list item names is one of the professionals the roster lists.
bool IsListedPro(const TreeListItem *item) {
  // A missing row gives -1 and so counts as no pro. The first test also rules out the stock
  // golfers, which IsListedGolfer by itself would accept from index 0.
  const int index = item ? FindRosterGolferByName(item->Text()) : -1;
  return index >= kStockGolfers && IsListedGolfer(index);
}

void ClearSelection(TreeListBox *list) {
  if (list) list->selected_ = nullptr;
}

// A click on a row of either list: its picture, and a double click moves it.
int32_t RowClicked(TreeListItem *item, TreeListBox *list, TreeListBox *other, ImageButton *arrow, bool roomNeeded) {
  GolferSelectScreen *screen = gGolferSelectScreen;
  if (!item || !screen || !list) return 0;
  if (item != gPreviewedGolferItem) {
    ClearSelection(other);
    gPreviewedGolferItem = item;
    ShowGolferPicture(item);
    screen->Show(0);
  }
  const bool twice = (list->button_ & (8 | 16)) != 0;
  if (twice && (!roomNeeded || Rows(gChosenGolferList) < kChosenGolfersMax) && arrow) {
    // The move goes through the arrow, so a double click takes the same path as the button. The
    // click state is cleared afterwards so that it does not count as a double click again.
    arrow->Activate(0);
    list->button_ = 0;
    screen->Show(0);
  } else {
    UpdateGolferSelectButtons();
  }
  return 0;
}

}  // namespace

bool IsListedGolfer(int32_t index) { return (index >= 0 && index <= 15) || index == 26 || index == 27; }

void GolferPictureName(int32_t index, char *out, size_t size) { std::snprintf(out, size, "golf%02d.fsh", index); }

// ---- the roster and the seats --------------------------------------------------------

void AddGolferProfileToRoster(const char *name, const GolferRecord &r, void *argument) {
  auto *list = static_cast<TreeListBox *>(argument);
  if (!list || !name) return;
  const char *picture = r.pictureFile;
  const size_t pictureLength = strnlen(picture, sizeof r.pictureFile);
  if (pictureLength > 0) {
    for (uint32_t i = 0; i < gUserBitmapList.count; ++i) {
      const char *file = gUserBitmapList.GetName(i);
      // The stored name may fill its field without a closing zero, so its measured length is
      // compared and the file name must end at the same place. A stored "ab" therefore does not
      // match a file called "abc".
      if (file && std::strncmp(file, picture, pictureLength) == 0 && file[pictureLength] == 0) {
        list->AddItemFirst(name, reinterpret_cast<intptr_t>(file));
        return;
      }
    }
  } else if (std::strcmp(name, kDefaultGolferName) == 0) {
    list->AddItemFirst(name, static_cast<intptr_t>(r.golferIndex));
    return;
  }
  list->AddItem(name, static_cast<intptr_t>(r.golferIndex), nullptr);
}

void AddBuiltInGolfersToRoster() {
  if (!gAvailableGolferList) return;
  // The last index is worked out in 64 bits, and the loop also stops at kRosterGolfers, so a large
  // proCount cannot run past the tables. A golfer outside the listed set appears only when it is
  // marked as installed.
  const int64_t last = static_cast<int64_t>(GolferRoster.proCount) + kStockGolfers - 1;
  for (int32_t p = kStockGolfers; p <= last && p < kRosterGolfers; ++p)
    if (IsListedGolfer(p) || GolferRoster.golferInfo[p].installed)
      gAvailableGolferList->AddItem(GolferRoster.displayNames[p], p, nullptr);
}

// A null row also gives 1, so callers check for a row first where the difference matters.
uint32_t IsUserGolferItem(const TreeListItem *item) { return item && RosterFileIndex(item->text) >= 0 ? 0 : 1; }

// The chosen list comes first: if both lists have a selection, the buttons act on the chosen
// golfer.
TreeListItem *GetSelectedGolferItem() {
  if (gChosenGolferList && gChosenGolferList->Selected()) return gChosenGolferList->Selected();
  return gAvailableGolferList ? gAvailableGolferList->Selected() : nullptr;
}

// Records who sits in the row's seat and appends that seat's label. Person or computer is read
// from the player in the group, so the group must be up to date before the call. The label goes to
// the end of the type list, so rows have to be stored in ascending order for label and golfer to
// stand side by side.
void StoreGolferSlot(TreeListItem *item) {
  if (!item || item->row < 0 || item->row >= kChosenGolfersMax) return;
  const int32_t k = item->row;
  PlayerGroup *group = Group();
  GolfPlayer *player = group ? group->GetPlayer(k) : nullptr;
  GolferSlot &slot = gChosenGolferSlots[k];
  char label[64];
  bool person = player && (player->record.flags & kGolferSelected);
  // In a tournament the first seat is turned into a person's once. The flag is cleared after use,
  // so the player can later switch that seat to the computer and have it stay so.
  if (!person && player && Mode() == kTournament && k == 0 && gForceFirstGolferHuman == 1) {
    person = true;
    player->record.flags |= kGolferSelected;
    // A custom golfer's choice is written to its profile, because the next ApplyGolferSelection
    // loads the golfer from there. A built-in golfer gets its choice from the stored seat instead.
    if (!(player->record.flags & kGolferRoster)) gSaveGolferProfile(player);
    gForceFirstGolferHuman = 0;
  }
  PersonLabel(label, sizeof label, person);
  std::snprintf(slot.name, sizeof slot.name, "%s", player ? player->record.name : "");
  slot.flag = person ? 1 : 0;
  if (!gGolferTypeList) return;
  gGolferTypeList->SetEnabled(NetworkGame() || Mode() == kModeSeason ? 0 : 1, 1);
  gGolferTypeList->AddItem(label, 0, nullptr);
}

// Stores the four seats afresh. The labels and both counters must be cleared first, or the new
// labels would be added below the old ones with numbers that run on.
void StoreChosenGolfers() {
  gHumanSlotNumber = 1;
  gComputerSlotNumber = 1;
  if (gGolferTypeList) gGolferTypeList->Clear();
  for (int32_t k = 0; k < kChosenGolfersMax; ++k) {
    if (TreeListItem *item = gChosenGolferList ? gChosenGolferList->FindItem(k) : nullptr) {
      StoreGolferSlot(item);
    } else {
      // The name "NULL" marks an empty seat, and it also keeps a departed golfer's flag from being
      // found by name in ApplyGolferSelection.
      std::snprintf(gChosenGolferSlots[k].name, sizeof gChosenGolferSlots[k].name, "NULL");
      gChosenGolferSlots[k].flag = 0;
    }
  }
}

// Brings a picture to its fixed size and starts it. It returns 0 for a null picture or one without
// shapes and leaves the deletion to the caller, which still owns it.
uint32_t StartGolferPicture(ShellAnim *picture) {
  if (!picture || !picture->shapes) return 0;
  picture->SetDrawSize(kPictureSize, kPictureSize);
  picture->Start();
  picture->Update();
  picture->Erase();
  picture->Update();
  return 1;
}

void ShowGolferPicture(TreeListItem *item) {
  GolferSelectScreen *screen = gGolferSelectScreen;
  if (!item || !screen) return;
  DropPictures();
  JW_FileSpec pics = PicsFolder();
  ShellAnim *picture = nullptr;
  // A bitmap named after the golfer wins over the file name carried by the row. Without either,
  // the index picks the built-in picture: index 7 gives golf07.fsh from the PICS folder.
  if (UserPictureExists(item->Text()) || HoldsPictureName(item->userData)) {
    JW_FileSpec user = gProgramFolderSpec;
    JW_AppendFolder(&user, gUserFolderName);
    char file[64];
    std::snprintf(file, sizeof file, "%s.bmp", item->Text());
    if (HoldsPictureName(item->userData) && !UserPictureExists(item->Text()))
      std::snprintf(file, sizeof file, "%s", reinterpret_cast<const char *>(item->userData));
    picture = NewPicture(file, &user);
    screen->frame_ = NewPicture(kPictureFrame, &pics);
  } else {
    char file[32];
    GolferPictureName(static_cast<int32_t>(item->userData), file, sizeof file);
    picture = NewPicture(file, &pics);
  }
  // If the picture cannot be started the general one takes its place, and if that fails too the
  // screen simply has no picture. Deleting a null picture is harmless, so a failed allocation
  // takes the same path.
  if (!StartGolferPicture(picture)) {
    delete picture;
    picture = NewPicture(kNoPicture, &pics);
    if (!StartGolferPicture(picture)) {
      delete picture;
      picture = nullptr;
    }
  }
  screen->picture_ = picture;
  if (screen->frame_ && !StartGolferPicture(screen->frame_)) {
    delete screen->frame_;
    screen->frame_ = nullptr;
  }
}

// ---- the controls --------------------------------------------------------------------

void PreviewSelectedGolfer(TreeListItem *item) {
  if (!item || !gEditGolferPlayer) return;
  if (gLoadGolferProfile(gEditGolferPlayer, item->Text(), GameProfileKind()) == 0) SetCurrentPlayer(gEditGolferPlayer);
}

// Works out which buttons fit the selection, the number of chosen golfers and the mode. All are
// first erased and disabled, then the allowed ones are enabled, and they are drawn at the end in
// their final state. For a custom golfer it also loads the profile, so it is not free to call.
void UpdateGolferSelectButtons() {
  if (!gGolferSelectScreen || !gAvailableGolferList || !gChosenGolferList) return;
  const int32_t chosen = Rows(gChosenGolferList);
  const uint16_t mode = Mode();
  if (mode == kModeProAm) {
    // Pro-am seats alternate, starting with a pro. With 0 or 2 golfers chosen the free pros can be
    // picked, and with 1 or 3 the custom golfers. With 4 the choice does not matter, because the
    // add button stays disabled.
    const bool amateurs = chosen == 1 || chosen == 3 || chosen == 4;
    for (TreeListItem *i = gAvailableGolferList->Items(); i; i = i->next) {
      const bool free = !gChosenGolferList->FindItemByText(i->text);
      i->SetEnabled(free && (IsUserGolferItem(i) ? amateurs : !amateurs) ? 1 : 0);
    }
  }
  TreeListItem *item = gChosenGolferList->Selected();
  const bool fromRoster = item == nullptr;
  if (!item) item = gAvailableGolferList->Selected();
  UiControl *buttons[] = {gAddGolferButton, gRemoveGolferButton, gEditGolferButton, gGolferStatsButton,
                          gDeleteGolferButton};
  for (UiControl *b : buttons) {
    if (!b) continue;
    b->Erase(0);
    b->SetEnabled(0, 0);
  }
  if (item && fromRoster && chosen < kChosenGolfersMax && gAddGolferButton) {
    // The limits are two golfers in match play and one on the driving range or in a season; the
    // other modes stop at the four seats tested above.
    const bool full = (chosen == 2 && mode == kModeMatchPlay) ||
                      (chosen == 1 && (mode == kModeDrivingRange || mode == kModeSeason));
    if (!full) gAddGolferButton->SetEnabled(1, 0);
  }
  if (item && !fromRoster && chosen >= 1 && gRemoveGolferButton) gRemoveGolferButton->SetEnabled(1, 0);
  if (item) {
    const bool user = IsUserGolferItem(item) != 0;
    if ((user || IsListedPro(item)) && gGolferStatsButton) gGolferStatsButton->SetEnabled(1, 0);
    if (user) {
      PreviewSelectedGolfer(item);
      if (gEditGolferButton) gEditGolferButton->SetEnabled(1, 0);
      if (gDeleteGolferButton) gDeleteGolferButton->SetEnabled(1, 0);
    }
  }
  // This comes after the normal rules because it overrides them: whatever was enabled above is
  // disabled again.
  if (InternetGame()) {
    for (UiControl *b : buttons)
      if (b) b->SetEnabled(0, 0);
    if (gNewGolferButton) gNewGolferButton->SetEnabled(0, 1);
  }
  for (UiControl *b : buttons)
    if (b) b->Draw(0);
}

// In a network game a click neither changes the picture nor moves a golfer. The buttons still
// follow the selection, because Update watches the selected row.
int32_t OnAvailableGolferClicked(TreeListItem *item) {
  if (NetworkGame()) return 0;
  return RowClicked(item, gAvailableGolferList, gChosenGolferList, gAddGolferButton, true);
}

int32_t OnChosenGolferClicked(TreeListItem *item) {
  return RowClicked(item, gChosenGolferList, gAvailableGolferList, gRemoveGolferButton, false);
}

// Switches a seat between person and computer. The clicked row belongs to the list that
// StoreChosenGolfers clears, so it must not be used after that call. All labels are rebuilt
// because one switch can change the numbers of the seats below it.
int32_t OnGolferTypeClicked(TreeListItem *item) {
  PlayerGroup *group = Group();
  GolfPlayer *player = item && group ? group->GetPlayer(item->row) : nullptr;
  if (!player) return 0;
  player->record.flags ^= kGolferSelected;
  if (!(player->record.flags & kGolferRoster)) gSaveGolferProfile(player);
  if (gGolferTypeList) gGolferTypeList->Erase(0);
  StoreChosenGolfers();
  if (gGolferTypeList) gGolferTypeList->Draw(0);
  RedrawScreen();
  return 0;
}

// A network game goes to the lobby after the local name has been copied to the network golfer. A
// season needs no further choice and starts the game at once, the driving range opens its own
// screen, and the other modes go on to the course.
int32_t OnGolferSelectContinue(GenericControl *control) {
  if (NetworkGame()) {
    PreGame().copyLocalNameToNetGolfer();
    PreGame().enterNetLobby();
    return 0;
  }
  switch (Mode()) {
    case kModeSeason:
      return LaunchGame(control);
    case kModeDrivingRange:
      FrontEnd().openDrivingRangeScreen(0);
      return 0;
    default:
      TraceStage("golfers chosen");
      PreGame().openCourseSelect();
      return 0;
  }
}

// Leaving a network game: the question, then the connection is closed.
static bool LeaveNetworkGame() {
  if (!NetworkGame()) return true;
  if (PreGame().confirmQuitNetGame() == 0) return false;
  PreGame().destroyCommLayer();
  return true;
}

// NetworkGame is tested here as well, since an ordinary game goes back to the mode screen, while a
// network game has to be left first.
int32_t OnGolferSelectBack(GenericControl *) {
  if (!NetworkGame()) return OpenGameModeScreen(nullptr);
  if (!LeaveNetworkGame()) return 0;
  FrontEnd().stopAmbienceAndMusic();
  FrontEnd().startRangeAmbience();
  if (gExitToMainMenu) PreGame().openNetConnectScreen();
  return 0;
}

int32_t OnGolferScreenMainMenu(GenericControl *) {
  if (!LeaveNetworkGame()) return 0;
  FrontEnd().stopAmbienceAndMusic();
  FrontEnd().startRangeAmbience();
  return QuitGameToMainMenu(nullptr, 0);
}

// ---- the screen ----------------------------------------------------------------------

GolferSelectScreen::GolferSelectScreen() : ZelMenu("golferback.dct", nullptr, 0, 0, MainArchive(), 0, 0) {
  DeleteMenuLight();
  // The globals are set before InstallServices and before any control exists, because the
  // functions handed out there find the screen through them.
  gGolferSelectScreen = this;
  gGolferSelectState = this;
  gExitToMainMenu = 1;
  gPreviewedGolferItem = nullptr;
  gCurrentScreen = this;
  InstallServices();
  const bool network = NetworkGame();
  const uint16_t mode = Mode();

  JW_FileSpec pics = PicsFolder();
  picture_ = NewPicture(kNoPicture, &pics);
  if (!StartGolferPicture(picture_)) {
    delete picture_;
    picture_ = nullptr;
  }
  CopyBackgroundToPage();

  if (auto *logo = new (std::nothrow) HotspotButton(this, kUiKeyEscape, 0, 3, kShown, 0, nullptr)) {
    logo->SetRect(50, 20, 260, 190);
    logo->SetAction(OnGolferScreenMainMenu);
    if (AddControl(logo) != 0)
      delete logo;
    else
      SetControlHelp(logo, gGoMainMenuHelp, -1, -1);
  }
  AddMenuText(this, 775, 75, network ? gStrNetGolfers : gStrGolfers, kFont45, kFnpRight, kTitleColours, nullptr, nullptr);
  for (auto [caption, x, y, align] : {std::tuple{gStrChooseGolferDesc, 775, 152, kFnpRight},
                                      std::tuple{gStrAvailableGolfers, 178, 243, kFnpLeft},
                                      std::tuple{gStrSelectedGolfers, 572, 243, kFnpLeft}})
    if (PushButton *l = AddMenuText(this, x, y, caption, kFont18, align, kLabelColours, nullptr, nullptr))
      l->shadowColour_ = 0xFFFFFFFF;
  AddMenuText(this, 12, 555, gStrBack, kFont26, kFnpLeft, kButtonColours, OnGolferSelectBack, gCancelHelp);
  const bool season = mode == kModeSeason;
  AddMenuText(this, 780, 555, season ? gStrTeeOff : gStrContinue, kFont26, kFnpRight, kButtonColours,
          OnGolferSelectContinue, season ? gTeeOffHelp : gContinueHelp);

  // A fresh working player replaces the one an earlier screen may have left, so no settings carry
  // over from it.
  delete gEditGolferPlayer;
  gEditGolferPlayer = new (std::nothrow) GolfPlayer;

  gAvailableGolferList =
      AddMenuList(this, 147, 273, 15, 180, 16, kFont12, 0x1A8, kShown, kListColours, OnAvailableGolferClicked,
                  gAvailableGolferListHelp);
  if (gAvailableGolferList) EnumGolferProfileRecords(AddGolferProfileToRoster, gAvailableGolferList, GameProfileKind());
  gChosenGolferList = AddMenuList(this, 572, 276, 4, 150, 18, kFont12, 0xAC, kShown, kListColours,
                                  OnChosenGolferClicked, gSelectedGolferListHelp);
  gGolferTypeList = AddMenuList(this, 732, 276, 4, 42, 18, kFont12, 0xAC, kShown, kListColours,
                                OnGolferTypeClicked, gChangePlayerModeHelp);
  rosterList = gAvailableGolferList;
  chosenList = gChosenGolferList;
  slotList = gGolferTypeList;

  struct GolferButton {
    PushButton **slot;
    const char *caption;
    int32_t x, y;
    ControlAction action;
    const char *help;
  };
  const GolferButton golferButtons[] = {
      {&gNewGolferButton, gStrCapNew, 670, 386, AsAction<OnNewGolferClicked>, gCreateGolferHelp},
      {&gEditGolferButton, gStrCapEdit, 667, 421, AsAction<OnEditGolferClicked>, gEditGolferHelp},
      {&gDeleteGolferButton, gStrCapDelete, 647, 456, AsAction<OnDeleteGolferClicked>, gGolferDeleteHelp},
  };
  auto addGolferButton = [this](const GolferButton &b) {
    auto *button = new (std::nothrow)
        PushButton(b.x, b.y, b.caption, SizeFont(kFont16), this, 0, kFnpLeft, 0, 3, kShown, 0, nullptr);
    if (button && AddControl(button) != 0) {
      delete button;
      button = nullptr;
    }
    *b.slot = button;
    if (!button) return;
    button->SetColours(kButtonColours.normal, kButtonColours.disabled, kButtonColours.focused,
                       kButtonColours.pressed);
    button->shadowOffset_ = 0;
    button->SetAction(b.action);
    SetControlHelp(button, b.help, -1, -1);
  };
  for (const GolferButton &b : golferButtons) addGolferButton(b);
  gAddGolferButton = AddArrow(this, 435, 290, "ArrowRightDim.fsh", "ArrowRightOn.fsh", "ArrowRightSel.fsh",
                              AsAction<AddChosenGolfer>, gAddGolferHelp, gAddStr, 471, 272);
  gRemoveGolferButton = AddArrow(this, 435, 313, "ArrowLeftDim.fsh", "ArrowLeftOn.fsh", "ArrowLeftSel.fsh",
                                 AsAction<RemoveChosenGolfer>, gRemoveGolferHelp, gStrRemove, 475, 343);
  addGolferButton({&gGolferStatsButton, gStrCapStats, 625, 491, AsAction<OnStatsClicked>, gProfileHelp});
  statsButton = gGolferStatsButton;
  newButton = gNewGolferButton;
  addButton = gAddGolferButton;
  editButton = gEditGolferButton;
  removeButton = gRemoveGolferButton;
  deleteButton = gDeleteGolferButton;

  // Seasons and network games offer only golfers with a profile. Elsewhere the built-in golfers
  // follow the profiles already listed.
  if (!season && !network) AddBuiltInGolfersToRoster();
  gHumanSlotNumber = 1;
  gComputerSlotNumber = 1;
  // Set before the golfers are restored below, because StoreGolferSlot may use it up for the first
  // of them.
  gForceFirstGolferHuman = 1;
  for (GolferSlot &slot : gChosenGolferSlots) {
    std::snprintf(slot.name, sizeof slot.name, "NULL");
    slot.flag = 0;
  }
  PlayerGroup *group = Group();
  // Golfers already in the game return to the chosen list, so coming back to this screen keeps the
  // selection. Their roster rows are disabled against a second choice, and the roster's user data
  // is copied so that a click finds the right picture.
  for (int32_t k = 0; k < kChosenGolfersMax && group && gChosenGolferList; ++k) {
    GolfPlayer *player = group->GetPlayer(k);
    if (!player || !(player->record.flags & kGolferInUse)) continue;
    TreeListItem *row = gChosenGolferList->AddItem(player->record.name, 0, nullptr);
    if (!row) continue;
    StoreGolferSlot(row);
    if (TreeListItem *roster = gAvailableGolferList ? gAvailableGolferList->FindItemByText(row->text) : nullptr) {
      roster->SetEnabled(0);
      row->userData = roster->userData;
    }
  }
  // This has to wait until profiles and built-in golfers have been added, since it acts only on an
  // empty list.
  ShowRosterInstructions();
}

GolferSelectScreen::~GolferSelectScreen() {
  // Must come first: it reads the chosen list and the screen state, both of which are cleared
  // further down.
  ApplyGolferSelection(0);
  if (gCurrentGame) {
    // The current player may be the working player that a preview loaded, so the pointer is
    // cleared before that player is deleted.
    if (gCurrentPlayer == gEditGolferPlayer) SetCurrentPlayer(nullptr);
    delete gEditGolferPlayer;
    gEditGolferPlayer = nullptr;
  }
  delete picture_;
  delete frame_;
  picture_ = frame_ = nullptr;
  // Empty services keep later actions from calling into a screen that no longer exists.
  SetGolferSelectServices(GolferSelectServices{});
  if (gGolferSelectScreen == this) gGolferSelectScreen = nullptr;
  if (gGolferSelectState == this) gGolferSelectState = nullptr;
  gAvailableGolferList = gChosenGolferList = gGolferTypeList = nullptr;
  gAddGolferButton = gRemoveGolferButton = nullptr;
  gNewGolferButton = gEditGolferButton = gDeleteGolferButton = gGolferStatsButton = nullptr;
  gPreviewedGolferItem = nullptr;
}

int32_t GolferSelectScreen::OnKeyDown(uint32_t key) {
  // The menu gets the key first, so Escape and Enter act as Back and Continue only when it has no
  // use for them.
  if (ZelMenu::OnKeyDown(key)) return 1;
  if (key == kUiKeyEscape) {
    OnGolferSelectBack(nullptr);
    return 1;
  }
  if (key == kUiKeyEnter) {
    OnGolferSelectContinue(nullptr);
    return 1;
  }
  return 0;
}

// Compares the selected rows with those of the last call, so a selection changed by other means
// than a click also reaches the buttons. The first call only notes the rows. The refresh is
// limited to real changes because it may load a profile.
int32_t GolferSelectScreen::Update() {
  const int32_t chosen = gChosenGolferList ? gChosenGolferList->GetSelectedRow() : -1;
  const int32_t roster = gAvailableGolferList ? gAvailableGolferList->GetSelectedRow() : -1;
  if (!rowsKnown_) {
    rowsKnown_ = true;
    lastChosenRow_ = chosen;
    lastRosterRow_ = roster;
  }
  if (chosen != lastChosenRow_ || roster != lastRosterRow_) {
    lastChosenRow_ = chosen;
    lastRosterRow_ = roster;
    UpdateGolferSelectButtons();
  }
  return ZelMenu::Update();
}

// Tab drops both selections before the focus moves. If a golfer list then has the focus, its first
// enabled row is selected and the list fires as if the row had been picked. Other keys get the
// menu's own handling alone.
void GolferSelectScreen::MoveFocus(uint32_t key) {
  const bool tab = key == kUiKeyTab;
  if (tab) {
    JW_WaitForClick();
    ClearSelection(gAvailableGolferList);
    ClearSelection(gChosenGolferList);
    UpdateGolferSelectButtons();
  }
  ZelMenu::MoveFocus(key);
  if (!tab) return;
  for (TreeListBox *list : {gAvailableGolferList, gChosenGolferList}) {
    if (!list || !list->HasFocus()) continue;
    for (TreeListItem *i = list->Items(); i; i = i->next)
      if (i->Enabled()) {
        i->Select();
        list->Fire();
        break;
      }
  }
  // The lists are redrawn because their selections were changed directly, without a redraw.
  for (TreeListBox *list : {gAvailableGolferList, gChosenGolferList, gGolferTypeList}) {
    if (!list) continue;
    list->Erase(0);
    list->Draw(0);
  }
  UpdateGolferSelectButtons();
}

// Everything is taken down and drawn again in order: menu, picture, then the frame, which has to
// lie on top of the picture. The whole screen is marked as changed.
void GolferSelectScreen::Show(int32_t) {
  Hide(0);
  ZelMenu::Show(0);
  if (picture_) picture_->Update();
  if (frame_) frame_->Update();
  JW_AddDirtyRect(&gScreenRect);
}

void GolferSelectScreen::Hide(int32_t) {
  if (picture_) picture_->Erase();
  if (frame_) frame_->Erase();
  HideFrontEndScreen();
}

int32_t OpenGolferSelect(GenericControl *) {
  JW_WaitForClick();
  // The old screen must be deleted before the new one is built. Its destructor stores the
  // selection the new constructor reads, and clears the same list and button globals the new
  // constructor fills; in the other order the new screen would lose its controls.
  delete gCurrentScreen;
  // Cleared at once, so that a failed allocation below does not leave a pointer to the deleted
  // screen.
  gCurrentScreen = nullptr;
  auto *screen = new (std::nothrow) GolferSelectScreen;
  if (!screen) return 0;
  gCurrentScreen = screen;
  CopyBackgroundToPage();
  UpdateGolferSelectButtons();
  screen->Show(0);
  TraceStage("golfer select");
  return 0;
}
