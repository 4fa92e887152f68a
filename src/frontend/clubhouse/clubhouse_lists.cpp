// The two player lists of the clubhouse: the Pro Shop (connected, not
// chosen) and On the Tee (who will play, at most four). The host moves
// players with the arrows or a double click; a guest's lists follow the
// host's messages.
#include <cstring>
#include <new>
#include <tuple>
#include <utility>

#include "audio/ambience.h"
#include "frontend/clubhouse/clubhouse_messages.h"
#include "frontend/clubhouse/clubhouse_screen.h"
#include "frontend/golfer/golfer_select_screen.h"
#include "frontend/lobby/net_connect_screen.h"
#include "frontend/main_menu.h"
#include "game/flow/current_game.h"
#include "game/flow/golfer_profile.h"
#include "game/online/net_records.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/shell_anim.h"
#include "net/comm/comm_layer.h"
#include "net/comm/comm_manager.h"
#include "sys/jw/jw_mem.h"
#include "ui/controls/image_button.h"
#include "ui/controls/push_button.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"

// The screen constructors fill these four and the NetClubhouse destructor sets them back to null,
// so with no clubhouse open the functions here find null and leave the lists alone. On a guest's
// screen both arrows stay null, which UpdatePickButtons skips.
TreeListBox *gProShopList = nullptr;
TreeListBox *gOnTheTeeList = nullptr;
ImageButton *gAddPlayerButton = nullptr;
ImageButton *gRemovePlayerButton = nullptr;

namespace {

constexpr uint32_t kShown = kUiEnabled | kUiShown;
constexpr uint32_t kMaxOnTee = 4;
constexpr uint16_t kMatchPlayMode = 8;

uint32_t Count(const TreeListBox *list) {
  uint32_t n = 0;
  for (const TreeListItem *item = list ? list->Items() : nullptr; item; item = item->next) ++n;
  return n;
}

bool MatchPlay() { return gCurrentGame && gCurrentGame->GetGameMode(0) == kMatchPlayMode; }

void Headings(NetClubhouse *screen) {
  for (auto [x, text] : {std::pair<int32_t, const char *>{184, gProShopStr}, {543, gOnTheTeeStr}})
    if (PushButton *b = AddMenuText(screen, x, 212, text, kFont16, kFnpLeft, kMenuLabelColours, nullptr, nullptr))
      b->shadowColour_ = 0xFFFFFFFF;
}

TreeListBox *List(NetClubhouse *screen, int32_t x, int32_t y, int32_t rows, uint32_t style, ListAction action,
                  const char *help) {
  TreeListBox *list = AddMenuList(screen, x, y, rows, 160, 16, kFont12, style, kShown, kMenuListColours, action, help);
  return list;
}

ImageButton *Arrow(NetClubhouse *screen, int32_t y, const char *dim, const char *on, const char *sel,
                   int32_t (*action)(GenericControl *), const char *help) {
  // The button starts at 0, 0 and gets its place from the three art calls below, which share one x
  // and y so that the picture does not jump between states. A nonzero AddControl means the screen
  // did not take the button, so it is deleted here.
  auto *arrow = new (std::nothrow) ImageButton(screen, 0, 0, 3, kShown, 0, nullptr);
  if (!arrow) return nullptr;
  if (screen->AddControl(arrow) != 0) {
    delete arrow;
    return nullptr;
  }
  arrow->SetDisabledArt(dim, 436, y, kAnimLoop, 0, 1);
  arrow->SetNormalArt(on, 436, y, kAnimLoop, 0, 1);
  arrow->SetPressedArt(sel, 436, y, kAnimLoop, 0, 1);
  arrow->ReleaseSound();
  arrow->clickSound_ = GetMenuSound(6);
  arrow->SetAction(action);
  screen->SetControlHelp(arrow, help, -1, -1);
  return arrow;
}

void Redraw(TreeListBox *list) {
  if (!list) return;
  list->Erase(0);
  list->Draw(0);
}

// The item moves to the other list with its text and id.
void MoveItem(TreeListItem *item, TreeListBox *from, TreeListBox *to) {
  if (!item || !from || !to) return;
  from->Erase(0);
  to->Erase(0);
  // Just text and id are passed on, so a selection or disabled state is not carried over. The new
  // row is made first because it is built from the old one, which RemoveItem then takes out;
  // callers must read what they need from the item before the move.
  to->AddItem(item->Text(), item->userData, nullptr);
  from->RemoveItem(item);
  from->ClampTop();
  from->Draw(0);
  to->Draw(0);
}

void AddEntry(TreeListBox *list, const PlayerInfo &info, bool select) {
  if (!list) return;
  char name[16];
  // The name may fill all 16 bytes with no terminator, so the copy's last byte is set to zero and
  // at most 15 characters show.
  std::memcpy(name, info.name, sizeof name);
  name[15] = '\0';
  char row[48];
  FormatPlayerEntry(row, sizeof row, name, info.golferValue);
  list->Erase(0);
  TreeListItem *item = list->AddItem(row, static_cast<intptr_t>(info.id), nullptr);
  if (item && select) item->Select();
  list->Draw(0);
}

// A control message of the comm layer at least `need` bytes long.
bool Sized(const uint8_t *block, uint32_t need) { return block && JW_MemGetPtrSize(block) >= need; }

// The tee is searched first and the search ends at the first row found; an unknown id changes
// nothing.
void RemoveById(uint32_t id) {
  for (TreeListBox *list : {gOnTheTeeList, gProShopList}) {
    TreeListItem *item = list ? list->FindItemByData(static_cast<intptr_t>(id)) : nullptr;
    if (!item) continue;
    list->Erase(0);
    list->RemoveItem(item);
    list->ClampTop();
    list->Draw(0);
    return;
  }
}

}  // namespace

// ---- the two screens' lists ------------------------------------------------------------------

HostClubhouse::HostClubhouse() {
  gExitToMainMenu = 1;
  gNetScreenShown = 1;
  gCurrentScreen = this;
  Headings(this);
  AddMenuText(this, 780, 555, gStrTeeOff, kFont26, kFnpRight, kMenuButtonColours, ClubhouseTeeOffClicked, gTeeOffHelp);
  gProShopList = List(this, 155, 241, 8, 0x1A8, ProShopListClicked, gAvailableGolferListHelp);
  gOnTheTeeList = List(this, 546, 242, 4, 0xAC, TeeListClicked, gSelectedGolferListHelp);
  if (gOnTheTeeList) {
    gOnTheTeeList->ReleaseSound();
    gOnTheTeeList->clickSound_ = GetMenuSound(0);
  }

  uint16_t value = 0;
  if (FindGolferFileByName(gNetPlayerName)) value = static_cast<uint16_t>(gNetGolferValue);
  char row[48];
  FormatPlayerEntry(row, sizeof row, gNetPlayerName, value);
  const uint32_t self = gCommManager ? gCommManager->GetLocalPlayerId() : 0;
  // The host starts on the tee in a disabled row, which RemovePlayerClicked and UpdatePickButtons
  // both refuse, so the host cannot be moved off.
  if (gOnTheTeeList)
    if (TreeListItem *item = gOnTheTeeList->AddItem(row, static_cast<intptr_t>(self), nullptr)) item->SetEnabled(0);

  for (auto [x, y, text] : {std::tuple<int32_t, int32_t, const char *>{472, 224, gAddStr}, {476, 302, gStrRemove}})
    if (PushButton *b = AddMenuText(this, x, y, text, kFont12, kFnpCentre, kMenuLabelColours, nullptr, nullptr))
      b->shadowColour_ = 0xFFFFFFFF;
  gAddPlayerButton = Arrow(this, 242, "ArrowRightDim.fsh", "ArrowRightOn.fsh", "ArrowRightSel.fsh", AddPlayerClicked,
                           gAddGolferHelp);
  gRemovePlayerButton = Arrow(this, 272, "ArrowLeftDim.fsh", "ArrowLeftOn.fsh", "ArrowLeftSel.fsh",
                              RemovePlayerClicked, gRemoveGolferHelp);
  // Comes last, since it reads both lists and sets both arrows. The Pro Shop is still empty and
  // the tee holds one row, so both arrows start disabled.
  UpdatePickButtons();
}

GuestClubhouse::GuestClubhouse() {
  gExitToMainMenu = 1;
  gNetScreenShown = 1;
  gCurrentScreen = this;
  Headings(this);
  gProShopList = List(this, 155, 241, 8, 0x3A8, nullptr, gAvailableGolferListHelp);
  gOnTheTeeList = List(this, 546, 242, 4, 0x2AC, nullptr, gSelectedGolferListHelp);
}

void MovePlayerToTee(TreeListItem *item) { MoveItem(item, gProShopList, gOnTheTeeList); }

void MovePlayerToProShop(TreeListItem *item) { MoveItem(item, gOnTheTeeList, gProShopList); }

// A double click in ProShopListClicked also calls this, with null, so it works from the list's
// selection and not from its argument.
int32_t AddPlayerClicked(GenericControl *) {
  TreeListItem *item = gProShopList ? gProShopList->Selected() : nullptr;
  if (!item || Count(gOnTheTeeList) >= kMaxOnTee) return 0;
  // The host fills one of the two places, so in match play the first guest moved across is
  // accepted (count 1) and the next is refused (count 2).
  if (MatchPlay() && Count(gOnTheTeeList) >= 2) return 0;
  // The id is handed to the comm manager before the move, because the move takes this item out of
  // its list.
  if (gCommManager) gCommManager->SetPlayerReady(static_cast<uint32_t>(item->userData));
  MovePlayerToTee(item);
  UpdatePickButtons();
  return 0;
}

int32_t RemovePlayerClicked(GenericControl *) {
  TreeListItem *item = gOnTheTeeList ? gOnTheTeeList->Selected() : nullptr;
  const uint32_t self = gCommManager ? gCommManager->GetLocalPlayerId() : 0;
  // The host's own row is refused both by its disabled state and by its id.
  if (!item || !item->Enabled() || static_cast<uint32_t>(item->userData) == self) return 0;
  if (gCommManager) gCommManager->ClearPlayerReady(static_cast<uint32_t>(item->userData));
  MovePlayerToProShop(item);
  UpdatePickButtons();
  return 0;
}

// A click in one list drops the other's selection, so the two arrows are not both offered at once.
int32_t ProShopListClicked(TreeListItem *) {
  if (gOnTheTeeList) {
    gOnTheTeeList->selected_ = nullptr;
    Redraw(gOnTheTeeList);
  }
  // Bit 8 of the button state marks a double click. It is read and then cleared, so the same click
  // is not counted again on the next call.
  const bool twice = gProShopList && (gProShopList->button_ & 8) != 0;
  if (gProShopList) gProShopList->button_ = 0;
  if (twice && !(MatchPlay() && Count(gOnTheTeeList) >= 2))
    AddPlayerClicked(nullptr);
  else
    UpdatePickButtons();
  return 0;
}

int32_t TeeListClicked(TreeListItem *) {
  if (gProShopList) {
    gProShopList->selected_ = nullptr;
    Redraw(gProShopList);
  }
  const bool twice = gOnTheTeeList && (gOnTheTeeList->button_ & 8) != 0;
  if (gOnTheTeeList) gOnTheTeeList->button_ = 0;
  if (twice)
    RemovePlayerClicked(nullptr);
  else
    UpdatePickButtons();
  return 0;
}

// Works out both arrows afresh from the lists, so it must follow a change of rows or selection. In
// match play with the host and one guest on the tee, adding is off (count 2) and removing is on
// once the guest's row is selected; with the host alone, removing is off (count 1).
void UpdatePickButtons() {
  const uint32_t onTee = Count(gOnTheTeeList);
  const bool add = gProShopList && gProShopList->Items() && gProShopList->Selected() && onTee < kMaxOnTee &&
                   !(MatchPlay() && onTee == 2);
  const TreeListItem *chosen = gOnTheTeeList ? gOnTheTeeList->Selected() : nullptr;
  const bool remove = onTee > 1 && chosen && chosen->Enabled();
  for (auto [arrow, on] : {std::pair<ImageButton *, bool>{gAddPlayerButton, add}, {gRemovePlayerButton, remove}}) {
    if (!arrow) continue;
    arrow->Erase(0);
    arrow->SetEnabled(on ? 1 : 0, 0);
    arrow->Draw(0);
  }
}

// The newcomer's row goes in before the roster is built, so the list sent to the newcomer holds
// that player too, as a Pro Shop entry. A block shorter than PlayerInfo is ignored before anything
// is announced.
void HostPlayerJoined(const uint8_t *block) {
  if (!Sized(block, sizeof(PlayerInfo))) return;
  PlayerInfo info;
  std::memcpy(&info, block, sizeof info);
  info.name[15] = '\0';
  if (gCommManager) gCommManager->SendPlayerJoined(info);
  AddEntry(gProShopList, info, true);
  UpdatePickButtons();
  uint32_t size = 0;
  if (uint8_t *message = BuildRosterMessage(gProShopList, gOnTheTeeList, &size)) {
    if (gCommManager) gCommManager->SendRecordList(static_cast<int32_t>(info.id), message, size);
    // The message belongs to this function and is freed whether or not there was a manager to send
    // it.
    FreeCommData(message);
  }
}

void HostPlayerLeft(const uint8_t *block) {
  if (!Sized(block, sizeof(PlayerInfo))) return;
  PlayerInfo info;
  std::memcpy(&info, block, sizeof info);
  info.name[15] = '\0';
  if (gCommManager) gCommManager->SendPlayerLeft(info);
  RemoveById(info.id);
  UpdatePickButtons();
}

// Replaces both lists whole and takes over the message, which it frees. A null message gets size
// 0, so RosterEntry fails at index 0 and both lists end up empty.
void GuestSetPlayerList(uint8_t *message) {
  const uint32_t size = message ? JW_MemGetPtrSize(message) : 0;
  for (TreeListBox *list : {gProShopList, gOnTheTeeList})
    if (list) {
      list->Erase(0);
      list->Clear();
    }
  PlayerInfo info;
  for (uint32_t k = 0; RosterEntry(message, size, k, &info); ++k)
    AddEntry((info.flags & kRosterFlagOnTee) ? gOnTheTeeList : gProShopList, info, false);
  for (TreeListBox *list : {gProShopList, gOnTheTeeList})
    if (list) list->Draw(0);
  FreeCommData(message);
}

void GuestAddPlayer(uint8_t *message) {
  // PlayerInfo follows a four-byte word at the start. A message too short for both changes no list
  // but is still freed below.
  if (Sized(message, 4 + sizeof(PlayerInfo))) {
    PlayerInfo info;
    std::memcpy(&info, message + 4, sizeof info);
    AddEntry(gProShopList, info, false);
  }
  FreeCommData(message);
}

void GuestRemovePlayer(uint8_t *message) {
  if (Sized(message, 4 + sizeof(PlayerInfo))) {
    uint32_t id;
    // Reads the id as the first field of PlayerInfo, so that field must stay at the front of the
    // struct.
    std::memcpy(&id, message + 4, 4);
    RemoveById(id);
  }
  FreeCommData(message);
}

// Looks in the Pro Shop alone, so a repeated message for a player already on the tee finds no row
// and changes nothing.
void GuestPlayerToTee(uint32_t id) {
  if (TreeListItem *item = gProShopList ? gProShopList->FindItemByData(static_cast<intptr_t>(id)) : nullptr)
    MovePlayerToTee(item);
}

void GuestPlayerToProShop(uint32_t id) {
  if (TreeListItem *item = gOnTheTeeList ? gOnTheTeeList->FindItemByData(static_cast<intptr_t>(id)) : nullptr)
    MovePlayerToProShop(item);
}
