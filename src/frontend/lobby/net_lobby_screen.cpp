/*
 * Builds the lobby page and runs its course-room drop-down, chat line, and entry and exit paths.
 * EnterNetLobby checks the course and golfer files, then OpenNetLobby replaces the current screen
 * with a new lobby, whose constructor publishes its controls through globals that the free
 * functions and button actions work on. The drop-down rows point into the lobby's own
 * courseTable_, and gLobbyCourseRow holds the room last accepted. Each frame Update hands over to
 * NetLobby::HandleEvents. On the way out, gLobbyLeavingToGolfers, gCurrentScreen and
 * gExitToMainMenu decide whether the destructor ends the connection and which screen follows.
 */
#include "frontend/lobby/net_lobby_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>

#include "audio/ambience.h"
#include "frontend/frontend_seams.h"
#include "frontend/game_launch.h"
#include "frontend/golfer/golfer_select_screen.h"
#include "frontend/course_select_screen.h"
#include "frontend/lobby/net_connect_screen.h"
#include "frontend/lobby/net_fonts.h"
#include "frontend/main_menu.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/jw_graphics.h"
#include "net/comm/comm_layer.h"
#include "net/comm/comm_manager.h"
#include "net/session/net_session.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_error.h"
#include "sys/jw/jw_mem.h"
#include "sys/pending.h"
#include "sys/registry_key.h"
#include "sys/trace_stage.h"
#include "ui/controls/image_button.h"
#include "ui/controls/message_box.h"
#include "ui/dialog.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"

NetLobbyScreen *gNetLobbyScreen = nullptr;
TreeListBox *gLobbyGamesList = nullptr;
TreeListBox *gLobbyPlayersList = nullptr;
TreeListBox *gLobbyChatList = nullptr;
LobbyChatEdit *gLobbyChatEdit = nullptr;
PushButton *gLobbyActionButton = nullptr;
CourseButton *gLobbyCourseButton = nullptr;
LobbyCourseList *gLobbyCourseList = nullptr;
// The accepted room's row. The list's own selection can run ahead of it until OnCourseChosen has
// checked the new course, and a refused choice goes back to this row.
int32_t gLobbyCourseRow = 0;
const char *gCreateGameRowText = "";
// Set by EnterNetLobby and used up by OpenNetLobby, which enters the course room itself only when
// this is 0, as on a return from another screen.
uint32_t gLobbyFirstEntry = 0;
// While this is 1 the destructor leaves the connection alone; the constructor puts it back to 0.
uint32_t gLobbyLeavingToGolfers = 0;
uint32_t gLobbyHelpPending = 0;
// Source of row 0 in the course table, so the pseudo-room can be handled like a course record.
CourseRecord gLobbyRoomRecord{};

namespace {

constexpr uint32_t kShown = kUiEnabled | kUiShown;
constexpr const char *kMainLobbyName = "Main Lobby";
constexpr const char *kMainLobbyFrench = "Salle d'attente";
constexpr int32_t kCoursePrefixWidth = 25;


bool DropDownShown() { return gLobbyCourseList && (gLobbyCourseList->flags_ & kUiShown); }

// Writes one name into all four text fields, bounded by the size of folderName, so the other three
// must be at least that large.
void WriteRoomName(const char *name) {
  for (char *field : {gLobbyRoomRecord.folderName, gLobbyRoomRecord.volumeLabel, gLobbyRoomRecord.courseName,
                      gLobbyRoomRecord.secondLine})
    std::snprintf(field, sizeof gLobbyRoomRecord.folderName, "%s", name);
}

PushButton *AddLabel(NetLobbyScreen *lobby, int32_t x, int32_t y, const char *caption, int font, bool title) {
  PushButton *label = AddMenuText(lobby, x, y, caption, font, kFnpRight, title ? kMenuTitleColours : kMenuLabelColours,
                                  nullptr, nullptr);
  if (label && !title) label->shadowColour_ = 0xFFFFFFFF;
  return label;
}

// Returns null when the allocation or AddControl fails. A list the screen refused is still owned
// here and has to be deleted. The indent argument is what becomes the list's width.
template <class List>
List *AddLobbyList(NetLobbyScreen *lobby, int32_t x, int32_t y, int32_t rows, uint32_t style, uint32_t flags,
                   int32_t indent, int32_t gap, ListAction action, const char *help) {
  auto *list = new (std::nothrow) List(x, y, rows, lobby->SizeFont(kFont12), lobby, style, 0, 0, kUiKindListBox,
                                       flags, kStyleOwnItemText, gap);
  if (!list) return nullptr;
  if (lobby->AddControl(list) != 0) {
    delete list;
    return nullptr;
  }
  list->SetColours(kMenuListColours.normal, kMenuListColours.disabled, kMenuListColours.focused, kMenuListColours.pressed);
  list->SetWidth(indent);
  list->SetListAction(action);
  list->ReleaseSound();
  list->clickSound_ = GetMenuSound(1);
  if (help) lobby->SetControlHelp(list, help, -1, -1);
  return list;
}

int32_t NoAction(TreeListItem *) { return 0; }

// The players' and the games' lists stand above the chat box and show the
// rows that fit there. Eight rows of the list font reached far into it: the
// lists' scroll bars ran into the chat, and a list erased to be drawn again
// took the chat's first lines with it.
void FitAboveChat(TreeListBox *list, int32_t chatTop) {
  if (!list) return;
  // The floor of 1 keeps the division below from dividing by zero.
  const int32_t step = std::max(list->rowHeight_ + list->rowGap_, 1);
  const int32_t room = chatTop - list->listTop_ - 2;  // the list's frame
  // Can only lower the row count, never raise it, and leaves at least one row. With listTop_ 240,
  // chatTop 387 and a step of 34, room is 145 and four rows remain.
  list->visibleRows_ = std::clamp(room / step, 1, list->visibleRows_);
  list->Relayout();
}

// The screen drawn again whole: the covered lists and the labels come back.
void RedrawLobby() {
  if (!gNetLobbyScreen) return;
  gNetLobbyScreen->Hide(0);
  gNetLobbyScreen->Show(0);
}

}  // namespace

// ---- the member classes --------------------------------------------------------------

int32_t LobbyList::Update() { return DropDownShown() ? 1 : TreeListBox::Update(); }
int32_t LobbyList::IsActive() { return DropDownShown() ? 0 : TreeListBox::IsActive(); }
// The open drop-down lies over the games list: its clicks are the drop-down's.
int32_t LobbyList::HitTest(int32_t x, int32_t y, uint32_t button) {
  return DropDownShown() ? 0 : TreeListBox::HitTest(x, y, button);
}

// Hiding erases and redraws the listed controls with present 0, so the caller still has to bring
// the result to the screen.
void LobbyCourseList::SetShown(int32_t on, int32_t redraw) {
  UiControl::SetShown(on, redraw);
  if (on) {
    TakeFocus(this);
    return;
  }
  for (UiControl *c : {static_cast<UiControl *>(gLobbyChatList), static_cast<UiControl *>(gLobbyGamesList),
                       static_cast<UiControl *>(gLobbyChatEdit)})
    if (c) {
      c->Erase(0);
      c->Draw(0);
    }
}

// A key typed into the chat closes an open drop-down first and is then still handled as chat
// input.
int32_t LobbyChatEdit::OnKeyDown(uint32_t key) {
  if (DropDownShown()) CloseCourseDropDown(nullptr);
  return ClubChatBox::OnKeyDown(key);
}

int32_t LobbyChatEdit::IsActive() { return DropDownShown() ? 0 : UiControl::IsActive(); }

void CourseButton::Draw(int32_t present) {
  PushButton::Draw(present);
  if (!label_ || !(flags_ & kUiShown)) return;
  // The font must be set before measuring, because FnpTextWidth takes no font of its own and the
  // label is placed by its width.
  FnpSetFont(font_, &gPageWorlds[gWorkPage], kFnpLeft, 0xFF5B5B5B, 1, 0, shadowOffset_, 0xFFFFFFFF);
  const int32_t width = FnpTextWidth(label_, static_cast<int32_t>(std::strlen(label_)));
  // The label ends 10 pixels before the caption: with captionX_ 502 and a label 60 wide it starts
  // at 432.
  const int32_t x = captionX_ - width - 10;
  FnpDrawText(x, captionY_, label_);
  // Remembered for Erase; the extra shadowOffset_ and 2 pixels take in the shadow and the lower
  // edge.
  labelRect_ = {x, captionY_, x + width + shadowOffset_, captionY_ + FnpLineHeight() + 2};
  JW_AddDirtyRect(&labelRect_);
  if (present) JW_UpdateScreen();
}

// The base class knows nothing of the label, so its rectangle is restored separately from the
// background page. A left edge of -1 means the label has not been drawn yet. The base gets present
// 0 so that the screen is updated at most once, after both parts are gone.
void CourseButton::Erase(int32_t present) {
  GenericControl::Erase(0);
  if (labelRect_.left != -1) {
    if (const JW_Error error =
            JW_CopyWorldRect(&gPageWorlds[gWorkPage], &labelRect_, &gPageWorlds[gBackgroundPage], &labelRect_))
      JW_ReportError(error, false);
    JW_AddDirtyRect(&labelRect_);
  }
  if (present) JW_UpdateScreen();
}

// ---- the services ----------------------------------------------------------------------

namespace {

LobbyServices LobbyStandIns() {
  LobbyServices s;
  s.createNetGame = [] { NotBuiltYet("CreateNetGame"); };
  s.addGameToGroup = [](uint32_t) { NotBuiltYet("AddGameToGroup"); };
  s.joinNetGame = [](uint32_t) { NotBuiltYet("JoinNetGame"); };
  s.openLobbyWaitPopup = [](const char *, int32_t) { NotBuiltYet("OpenLobbyWaitPopup"); };
  return s;
}

LobbyServices gLobbyServices = LobbyStandIns();

}  // namespace

const LobbyServices &Lobby() { return gLobbyServices; }

// Fills every empty slot after the copy, so callers of Lobby() can call through any entry without
// testing it for null.
void SetLobbyServices(const LobbyServices *services) {
  const LobbyServices standIns = LobbyStandIns();
  gLobbyServices = services ? *services : standIns;
  auto fill = [](auto &slot, auto standIn) {
    if (!slot) slot = standIn;
  };
  fill(gLobbyServices.createNetGame, standIns.createNetGame);
  fill(gLobbyServices.addGameToGroup, standIns.addGameToGroup);
  fill(gLobbyServices.joinNetGame, standIns.joinNetGame);
  fill(gLobbyServices.openLobbyWaitPopup, standIns.openLobbyWaitPopup);
}

// ---- the screen ----------------------------------------------------------------------

NetLobbyScreen::NetLobbyScreen() : ZelMenu("NetGamesBack.dct", nullptr, 0, 0, MainArchive(), 0, 0) {
  DeleteMenuLight();
  // Must come before the course list is filled and the room button is made, since both read
  // gLobbyRoomRecord.
  WriteRoomName(IsLanguageFrench() ? kMainLobbyFrench : kMainLobbyName);
  // With this set, a lobby that ends network play on destruction goes back to the connection
  // screen.
  gExitToMainMenu = 1;
  gNetScreenShown = 1;
  LoadSharedNetFonts();
  // gNetLobbyScreen is assigned only after construction, so FillLobbyCourseList, called further
  // down, finds this lobby through gCurrentScreen.
  gCurrentScreen = this;
  CopyBackgroundToPage();

  if (auto *hotspot = new (std::nothrow) HotspotButton(this, kUiKeyEscape, 0, 3, kShown, 0, nullptr)) {
    hotspot->SetRect(50, 20, 260, 190);
    hotspot->SetAction(NetLobbyOnMainMenu);
    if (AddControl(hotspot) != 0)
      delete hotspot;
    else
      SetControlHelp(hotspot, gGoMainMenuHelp, -1, -1);
  }
  // Counts from an earlier visit would otherwise appear beside the courses until new ones arrive.
  if (gCourseGameCounts)
    for (size_t i = 0; i < gCourseGameCountsSize; ++i) gCourseGameCounts[i] = CourseGameCount{};

  AddLabel(this, 775, 75, gStrNetGames, kFont45, true);
  AddLabel(this, 775, 152, gStrCreateNetGame, kFont18, false);
  AddLabel(this, 257, 214, gStrPlayers, kFont14, false);
  AddLabel(this, 463, 238, gStrGames, kFont14, false);
  AddLabel(this, 165, 385, gChatBoxStr, kFont14, false);
  AddMenuText(this, 12, 555, gStrBack, kFont26, kFnpLeft, kMenuButtonColours, NetLobbyOnBack, gCancelHelp);

  gLobbyActionButton = AddMenuText(this, 470, 348, gContinueStr, kFont14, kFnpRight, kMenuButtonColours,
                                   OnActionButton, gCreateGameHelpStr);
  if (gLobbyActionButton) {
    gLobbyActionButton->shadowColour_ = 0;
    gLobbyActionButton->hotkeys_[0] = 'R';
    gLobbyActionButton->hotkeys_[1] = 'r';
    // Starts hidden and disabled because the lobby opens with row 0, the main lobby, selected;
    // OnCourseChosen shows it for a course room.
    gLobbyActionButton->SetShown(0, 0);
    gLobbyActionButton->SetEnabled(0, 0);
  }
  netMode_ = 3;

  const int32_t courses = std::max<int32_t>(GetCourseCount(), 0);
  // One row more than there are courses, for the pseudo-room in row 0: 12 courses give 13 rows.
  // List items keep pointers into this array, so it must not be reallocated while the list is in
  // use. If the allocation fails the row count drops to 0 and the list stays empty.
  courseTableRows_ = courses + 1;
  courseTable_ = new (std::nothrow) CourseRecord[static_cast<size_t>(courseTableRows_)]();
  if (!courseTable_) courseTableRows_ = 0;
  // Created without kUiShown, so it stays hidden until OpenCourseDropDown.
  gLobbyCourseList = AddLobbyList<LobbyCourseList>(this, 475, 240, 8, 0x1A8, kUiEnabled, 230, 16, OnCourseChosen,
                                                   gCoursesHelp);
  FillLobbyCourseList();
  if (gLobbyCourseList && gLobbyCourseList->Items()) gLobbyCourseList->Items()->Select();
  gLobbyCourseRow = gLobbyCourseList ? std::max(gLobbyCourseList->GetSelectedRow(), 0) : 0;

  const char *roomName = gLobbyRoomRecord.courseName;
  gLobbyCourseButton = new (std::nothrow) CourseButton(502, 199, roomName, SizeFont(kFont14), this, 0, kFnpLeft, 0,
                                                       3, kShown, 0, nullptr);
  if (gLobbyCourseButton && AddControl(gLobbyCourseButton) != 0) {
    delete gLobbyCourseButton;
    gLobbyCourseButton = nullptr;
  }
  if (gLobbyCourseButton) {
    gLobbyCourseButton->label_ = gNetCourseStr;
    SetCourseButtonCaption(gLobbyCourseList ? gLobbyCourseList->Selected() : nullptr);
    gLobbyCourseButton->SetColours(kMenuButtonColours.normal, kMenuButtonColours.disabled, kMenuButtonColours.focused,
                                   kMenuButtonColours.pressed);
    gLobbyCourseButton->shadowColour_ = 0;
    gLobbyCourseButton->SetAction(OpenCourseDropDown);
    gLobbyCourseButton->ReleaseSound();
    gLobbyCourseButton->clickSound_ = GetMenuSound(1);
    SetControlHelp(gLobbyCourseButton, gCourseHelpStr, -1, -1);
  }
  level_ = 0;

  gLobbyGamesList = AddLobbyList<LobbyList>(this, 475, 240, 8, 0x1A8, kShown, 230, 16, OnGamesListActivate, nullptr);
  gLobbyPlayersList = AddLobbyList<LobbyList>(this, 175, 240, 8, 0x3A8, kShown, 160, 16, NoAction,
                                              gAvailableGolferListHelp);
  gLobbyChatList = AddLobbyList<LobbyList>(this, 175, 387, 9, 0x3A8, kShown, 745, 0, NoAction, gChatHistoryHelp);
  if (gLobbyChatList) gLobbyChatList->SetRowHeight(gLobbyChatList->rowHeight_ + 4);
  // The chat list has to exist by now, as its top edge limits the height of the other two lists.
  if (gLobbyChatList) {
    FitAboveChat(gLobbyGamesList, gLobbyChatList->listTop_);
    FitAboveChat(gLobbyPlayersList, gLobbyChatList->listTop_);
  }

  // The limit depends on the player's name, which must therefore be set before the lobby is built.
  gLobbyChatEdit = new (std::nothrow) LobbyChatEdit(200, 541, 745, SizeFont(kFont12), this,
                                                    LobbyChatMaxLength(gNetPlayerName), 3, kShown);
  if (gLobbyChatEdit && AddControl(gLobbyChatEdit) != 0) {
    delete gLobbyChatEdit;
    gLobbyChatEdit = nullptr;
  }
  if (gLobbyChatEdit) {
    gLobbyChatEdit->history_ = gLobbyChatList;
    gLobbyChatEdit->shadowColour_ = 0;
    gLobbyChatEdit->SetFlag4(0);
    gLobbyChatEdit->SetAction(SendLobbyChatLine);
    SetControlHelp(gLobbyChatEdit, gChatHelp, -1, -1);
  }

  fastPlay_ = 1;
  swingType_ = 1;
  reservedOption_ = 1;
  recordCount_ = 0;
  records_ = static_cast<SessionRecord *>(JW_MemTryAllocPtr(kLobbyRecordCopyBytes, 0));
  gLobbyLeavingToGolfers = 0;
}

NetLobbyScreen::~NetLobbyScreen() {
  JW_MemFreePtr(records_);
  records_ = nullptr;
  delete[] courseTable_;
  courseTable_ = nullptr;
  gNetScreenShown = 0;
  // Guards against clearing the pointer when it already names another lobby.
  if (gNetLobbyScreen == this) gNetLobbyScreen = nullptr;
  // The controls go with the menu: nothing may reach them afterwards.
  gLobbyGamesList = gLobbyPlayersList = gLobbyChatList = nullptr;
  gLobbyChatEdit = nullptr;
  gLobbyActionButton = nullptr;
  gLobbyCourseButton = nullptr;
  gLobbyCourseList = nullptr;
  // Ends the connection unless the player is going to the golfer screen. OpenNetLobby clears
  // gCurrentScreen before it deletes the old screen, so replacing one lobby with another skips
  // this too. The pointer is cleared before the call so that a connection screen opened from there
  // does not find this half-destroyed lobby as the current screen.
  if (!gLobbyLeavingToGolfers && gCurrentScreen) {
    gCurrentScreen = nullptr;
    LeaveNetworkPlay(nullptr);
  }
}

int32_t NetLobbyScreen::OnKeyDown(uint32_t key) {
  switch (key) {
    // Tab hides the drop-down directly, without the OnStateChanged call that CloseCourseDropDown
    // makes, and the key then goes on to the normal handling below.
    case kUiKeyTab:
      if (DropDownShown()) {
        gLobbyCourseList->SetShown(0, 1);
        if (gLobbyCourseButton) gLobbyCourseButton->SetAction(OpenCourseDropDown);
        RedrawLobby();
      }
      break;
    // Swallowed here, so neither the chat box nor the base screen sees the left and right keys.
    case kUiKeyLeft:
    case kUiKeyRight:
      return 1;
    case kUiKeyUp:
    case kUiKeyDown:
      if (DropDownShown()) return gLobbyCourseList->OnKeyDown(key);
      break;
    case kUiKeyEnter:
      // An open drop-down takes Enter before the chat does, so choosing a room never sends a
      // half-typed line.
      if (DropDownShown()) {
        CloseCourseDropDown(nullptr);
        return 1;
      }
      if (gLobbyChatEdit && gLobbyChatEdit->Text()[0]) {
        gLobbyChatEdit->Fire();
        return 1;
      }
      break;
    case kUiKeyEscape:
      NetLobbyOnBack(nullptr);
      return 1;
    default:
      break;
  }
  if (gLobbyChatEdit && gLobbyChatEdit->HasFocus()) return gLobbyChatEdit->OnKeyDown(key);
  return UiScreen::OnKeyDown(key);
}

int32_t NetLobbyScreen::OnMouseDown(int32_t x, int32_t y, uint32_t buttons) {
  // A click on the room button is left out because the button's own action closes the list.
  // Closing it here as well would switch that action back to opening, and the same click would
  // open the list again.
  if (DropDownShown() && !gLobbyCourseList->HitTest(x, y, buttons) &&
      !(gLobbyCourseButton && gLobbyCourseButton->HitTest(x, y, buttons)))
    CloseCourseDropDown(nullptr);
  return UiScreen::OnMouseDown(x, y, buttons);
}

int32_t NetLobbyScreen::Update() { return NetLobby::HandleEvents(this); }

void NetLobbyScreen::DrawAll(int32_t present) { UiScreen::DrawAll(present); }

void NetLobbyScreen::Show(int32_t) { ZelMenu::Show(0); }

void NetLobbyScreen::Hide(int32_t) { HideFrontEndScreen(); }

// ---- entry and exit ----------------------------------------------------------------------

uint32_t LobbyChatMaxLength(const char *name) {
  const size_t n = name ? std::strlen(name) : 0;
  // The 77 is kChatLineMax less the two characters of ": ". A name of 10 leaves 67, and 10 + 2 +
  // 67 = 79. Names of 77 or more give 0 instead of wrapping below zero.
  return n >= 77 ? 0 : static_cast<uint32_t>(77 - n);
}

namespace {

// Tries the course already selected, then each course in turn. LoadCourseNames changes the game's
// selection as it goes, so on success the first usable course stays selected.
bool CourseFilesReady() {
  if (EnsureCourseFiles(true)) return true;
  const int32_t count = GetCourseCount();
  if (count <= 0 || !gCurrentGame) return false;
  for (int32_t i = 0; i < count; ++i)
    if (gCurrentGame->courseSelection.LoadCourseNames(static_cast<uint16_t>(i)) && EnsureCourseFiles(false))
      return true;
  return false;
}

// Only a result of exactly 1 counts as ready; a missing game, group or player counts as not ready.
bool FirstGolferReady() {
  if (!gCurrentGame || !gCurrentGame->playerGroup) return false;
  GolfPlayer *first = gCurrentGame->playerGroup->GetPlayer(0);
  return first && EnsureGolferFile(static_cast<int>(first->record.golferIndex), true, true, false) == 1;
}

}  // namespace

int32_t EnterNetLobby(GenericControl *control) {
  if (gCurrentGame) gCurrentGame->SetNetworkGame(1);
  if (!CourseFilesReady() || !FirstGolferReady()) {
    // Makes LeaveNetworkPlay open the connection screen, so the player is not left without a
    // screen.
    gExitToMainMenu = 1;
    LeaveNetworkPlay(nullptr);
    return 0;
  }
  RegistryKey key("Network", 1);
  uint32_t doHelp = 1;
  // A missing DoHelp value counts as yes. Writing 0 at once means the help is requested on the
  // first entry only.
  if (!key.GetDword("DoHelp", &doHelp) || doHelp != 0) {
    key.SetDword("DoHelp", 0);
    gLobbyHelpPending = 1;
  }
  key.Close();
  if (gCommManager) gCommManager->SetLocalPlayerName(gNetPlayerName);
  // Must be set before OpenNetLobby, which reads and clears it.
  gLobbyFirstEntry = 1;
  OpenNetLobby(control);
  if (GetConnectionType() == kConnectInternet) Lobby().openLobbyWaitPopup(gDarvoServerStr, 0);
  return 0;
}

int32_t OpenNetLobby(GenericControl *) {
  UiScreen *previous = gCurrentScreen;
  // Cleared before the delete so that a lobby being replaced does not end network play from its
  // destructor.
  gCurrentScreen = nullptr;
  delete previous;
  if (gCommManager) gCommManager->SetLocalPlayerName(gNetPlayerName);
  gInputLocked = 0;
  // Chosen again on each opening, since the connection kind may have changed since the last lobby.
  gCreateGameRowText = GetConnectionType() == kConnectInternet ? gCreateGameINetStr : gCreateGameLANStr;
  auto *lobby = new (std::nothrow) NetLobbyScreen;
  if (!lobby) return 0;
  gNetLobbyScreen = lobby;
  gCurrentScreen = lobby;
  lobby->Show(0);
  const JW_Rect page = {0, 0, 800, 600};
  JW_AddDirtyRect(&page);
  if (!gLobbyFirstEntry) EnterCourseRoom();
  gLobbyFirstEntry = 0;
  if (gCurrentGame) gCurrentGame->SetNetworkGame(1);
  PostCommEvent(kNetEvConnectStatus, kNetStatusReady);
  TraceStage("network lobby");
  return 0;
}

void LeaveNetworkPlay(GenericControl *control) {
  // The connection is taken down before the next screen opens, so that screen starts with no
  // connection and stage kCommStageNone.
  DestroyCommLayer();
  gCommStage = kCommStageNone;
  if (gExitToMainMenu) OpenNetConnectScreen(control);
}

int32_t ConfirmQuitNetGame() {
  if (gCurrentGame && gCurrentGame->IsNetworkGame()) {
    const char *question = GetConnectionType() == kConnectInternet ? gQuitKvQuilnetStr : gQuitKvsportLANStr;
    // Any answer other than 0 means stay. Outside a network game the question is skipped and
    // leaving is agreed at once.
    if (ShowMessageBox(question, 4, 1, nullptr, 0, nullptr) != 0) return 0;
  }
  const JW_Rect page = {0, 0, 800, 600};
  JW_AddDirtyRect(&page);
  JW_UpdateScreen();
  return 1;
}

int32_t NetLobbyOnBack(GenericControl *) {
  // Must precede the screen change: the lobby's destructor reads it and then keeps the connection
  // for the return.
  gLobbyLeavingToGolfers = 1;
  FrontEnd().openGolferSelect(0);
  return 0;
}

int32_t NetLobbyOnMainMenu(GenericControl *) {
  // Nothing is torn down until the player has agreed, so a refusal leaves the lobby as it was.
  if (ConfirmQuitNetGame() != 1) return 0;
  DestroyCommLayer();
  gCommStage = kCommStageNone;
  // The main menu replaces the lobby: its going must not open the
  // connection screen as well.
  gExitToMainMenu = 0;
  QuitGameToMainMenu(nullptr, 0);
  return 0;
}

void ShowLobbyHelp() {
  TraceStage("lobby help");
  if (GetConnectionType() == kConnectInternet)
    RunNoticeDialog(gINetGamesHelpStr, gINetHelpTitleStr, 1, 1);
  else
    RunNoticeDialog(gLANGamesHelpStr, gLANHelpTitleStr, 1, 1);
}

// ---- the room ----------------------------------------------------------------------------

int32_t IsInMainLobby() {
  // Without a list or a selection the answer is 0, the same as for a course room.
  const TreeListItem *item = gLobbyCourseList ? gLobbyCourseList->Selected() : nullptr;
  return item && item->row == 0 ? 1 : 0;
}

// The result points into the lobby's courseTable_: it is valid only while that lobby exists, and
// its contents are rewritten by FillLobbyCourseList.
const CourseRecord *GetRoomCourseRecord() {
  const TreeListItem *item = gLobbyCourseList ? gLobbyCourseList->Selected() : nullptr;
  return item ? reinterpret_cast<const CourseRecord *>(item->userData) : nullptr;
}

// Writes all 16 bytes in either case, so the caller need not clear out first.
void GetRoomCourseKey(uint8_t out[16]) {
  const CourseRecord *record = GetRoomCourseRecord();
  if (record)
    std::memcpy(out, record->courseGuid, 16);
  else
    std::memset(out, 0, 16);
}

// Rebuilds every row from the catalogue and the current game counts. Clear drops the items, so the
// selected row and scroll position are saved first and put back at the end by number.
void FillLobbyCourseList() {
  NetLobbyScreen *lobby = gNetLobbyScreen ? gNetLobbyScreen : dynamic_cast<NetLobbyScreen *>(gCurrentScreen);
  TreeListBox *list = gLobbyCourseList;
  if (!list || !lobby || !lobby->courseTable_) return;
  const int32_t selected = list->GetSelectedRow();
  const int32_t top = list->topRow_;
  list->Clear();
  FnpSetFont(lobby->SizeFont(kFont14), &gPageWorlds[gWorkPage], kFnpLeft, 0xFF000000u, 1, 0, 0, 0);
  for (int32_t r = 0; r < lobby->courseTableRows_; ++r) {
    CourseRecord &record = lobby->courseTable_[r];
    if (r == 0) {
      // Row r holds course r - 1. A record that cannot be read is reported but still gets its row,
      // which keeps row numbers and course numbers in step.
      record = gLobbyRoomRecord;
    } else if (const int16_t error = GetCourseRecord(r - 1, &record); error != 0) {
      JW_ReportError(error, false);
    }
    char name[sizeof record.courseName];
    CourseDisplayName(record.courseName, name, sizeof name);
    char prefix[64] = {};
    for (size_t i = 0; gCourseGameCounts && i < gCourseGameCountsSize; ++i) {
      const CourseGameCount &entry = gCourseGameCounts[i];
      // Skips entries with no games and names without a terminator inside their field. The match
      // is on folderName, not on the displayed name.
      if (entry.count != 0 && strnlen(entry.name, sizeof entry.name) < sizeof entry.name &&
          std::strncmp(entry.name, record.folderName, sizeof entry.name) == 0) {
        std::snprintf(prefix, sizeof prefix, "%u", entry.count);
        break;
      }
    }
    size_t n = std::strlen(prefix);
    // Pads the count with spaces until it is at least 25 pixels wide, so course names line up
    // roughly. A count 7 wide with spaces of 4 gets five of them and ends at 27; a course without
    // games gets spaces only.
    while (n + 1 < sizeof prefix && FnpTextWidth(prefix, static_cast<int32_t>(n)) < kCoursePrefixWidth) {
      prefix[n++] = ' ';
      prefix[n] = '\0';
    }
    char text[sizeof prefix + sizeof name];
    std::snprintf(text, sizeof text, "%s%s", prefix, name);
    list->AddItem(text, reinterpret_cast<intptr_t>(&record), nullptr);
  }
  if (TreeListItem *item = selected >= 0 ? list->FindItem(selected) : nullptr) item->Select();
  // Keeps the old scroll position unless the list is now too short: with 20 rows and 8 visible, a
  // top row of 15 becomes 12.
  list->topRow_ = std::min(top, std::max(0, list->totalRows_ - list->visibleRows_));
}

void SetCourseButtonCaption(TreeListItem *item) {
  if (!gLobbyCourseButton || !item) return;
  const auto *record = reinterpret_cast<const CourseRecord *>(item->userData);
  if (!record) return;
  // Static, so the text outlives this call; the next call overwrites it.
  static char caption[sizeof record->courseName];
  CourseDisplayName(record->courseName, caption, sizeof caption);
  gLobbyCourseButton->SetCaption(caption);
}

// Refilling first brings the game counts up to date. The button's action is swapped with
// CloseCourseDropDown's, which makes the button a toggle.
int32_t OpenCourseDropDown(GenericControl *) {
  FillLobbyCourseList();
  if (gLobbyCourseList) gLobbyCourseList->SetShown(1, 1);
  if (gLobbyCourseButton) gLobbyCourseButton->SetAction(CloseCourseDropDown);
  return 0;
}

int32_t CloseCourseDropDown(GenericControl *) {
  if (gLobbyCourseList) {
    // Runs while the list is still shown, before it is hidden and the page redrawn.
    gLobbyCourseList->OnStateChanged();
    gLobbyCourseList->SetShown(0, 1);
  }
  if (gLobbyCourseButton) gLobbyCourseButton->SetAction(OpenCourseDropDown);
  RedrawLobby();
  return 0;
}

// Moves to another room in stages: hide the list, load the course, check its files, and only then
// accept the row, empty the old room's lists and enter the new one. Choosing the room already
// accepted does nothing.
int32_t OnCourseChosen(TreeListItem *item) {
  TreeListBox *list = gLobbyCourseList;
  if (!list) return 0;
  const int32_t row = list->GetSelectedRow();
  if (row == gLobbyCourseRow) return 0;
  TreeListItem *previous = list->FindItem(gLobbyCourseRow);
  if (previous && gLobbyActionButton) {
    // The list already carries the new selection here, so this tests the room being entered, not
    // the one being left.
    const bool course = IsInMainLobby() == 0;
    gLobbyActionButton->SetShown(course ? 1 : 0, 1);
    gLobbyActionButton->SetEnabled(course ? 1 : 0, 1);
  }
  list->SetShown(0, 1);
  RedrawLobby();
  // Works as an undo because gLobbyCourseRow keeps the old row until both checks have passed.
  auto reselect = [list] {
    if (TreeListItem *again = list->FindItem(gLobbyCourseRow)) again->Select();
  };
  if (!item) {
    reselect();
    if (gLobbyCourseButton) gLobbyCourseButton->SetAction(OpenCourseDropDown);
    return 0;
  }
  // Rows are one ahead of course numbers: row 3 loads course 2.
  if (!gCurrentGame || !gCurrentGame->courseSelection.LoadCourseNames(static_cast<uint16_t>(row - 1))) {
    ShowMessageBox(gCouldNotSetCourse, 1, 0, nullptr, 0, nullptr);
    reselect();
    return 0;
  }
  if (!EnsureCourseFiles(true)) {
    // The new names are already loaded at this point, so the game's selection has to go back along
    // with the list's.
    gCurrentGame->courseSelection.LoadCourseNames(static_cast<uint16_t>(gLobbyCourseRow - 1));
    reselect();
    return 0;
  }
  if (gLobbyCourseButton) {
    // Erased before the caption changes, while the button still covers the area of the old text.
    gLobbyCourseButton->Erase(0);
    gLobbyCourseButton->SetAction(OpenCourseDropDown);
    SetCourseButtonCaption(list->Selected());
    gLobbyCourseButton->Draw(0);
  }
  gLobbyCourseRow = row;
  // Games and chat lines belong to the room being left, so they are cleared before EnterCourseRoom
  // asks for the new room.
  for (TreeListBox *l : {gLobbyGamesList, gLobbyChatList})
    if (l) {
      l->Erase(0);
      l->Clear();
      l->Draw(0);
    }
  EnterCourseRoom();
  RedrawLobby();
  return 0;
}

void FormatLobbyChatLine(char *out, size_t size, const char *name, const char *text) {
  if (!out || size == 0) return;
  // The limit counts the terminator, so at most 79 characters are written, or fewer for a smaller
  // buffer; longer text is cut off.
  const size_t limit = std::min(size, static_cast<size_t>(kChatLineMax + 1));
  std::snprintf(out, limit, "%s: %s", name ? name : "", text ? text : "");
}

// An empty line is ignored. Without a session the text is cleared all the same, and nothing here
// adds the line to the chat history.
int32_t SendLobbyChatLine(GenericControl *) {
  if (!gLobbyChatEdit || !gLobbyChatEdit->Text()[0]) return 0;
  char line[kChatLineMax + 1];
  FormatLobbyChatLine(line, sizeof line, gNetPlayerName, gLobbyChatEdit->Text());
  if (gNetSession) gNetSession->SendLobbyChat(line);
  gLobbyChatEdit->Erase(0);
  gLobbyChatEdit->SetText("");
  // The old caret position would lie beyond the end of the emptied text.
  gLobbyChatEdit->caretIndex_ = 0;
  gLobbyChatEdit->Draw(0);
  return 0;
}
