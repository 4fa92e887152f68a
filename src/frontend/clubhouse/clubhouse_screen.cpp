/*
 * Builds the network clubhouse screen common to host and guest, draws the game's summary on it and
 * handles its chat, opening and leaving. OpenClubhouse deletes the previous screen before it makes
 * the new one, because both share global pointers that the destructor clears. On each DrawAll,
 * FormatGameSummary turns the current session record into lines and SummaryRows places them.
 * Leaving runs from a click through LeaveNetClubhouse to the host's or guest's own Leave, which
 * closes the network; gLeavingToMenus tells Leave whether the caller picks the next screen.
 */
#include "frontend/clubhouse/clubhouse_screen.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "course/course_catalogue.h"
#include "frontend/course_select_screen.h"
#include "frontend/frontend_seams.h"
#include "frontend/game_launch.h"
#include "frontend/golfer/golfer_select_screen.h"
#include "frontend/lobby/net_connect_screen.h"
#include "frontend/lobby/net_fonts.h"
#include "frontend/lobby/net_lobby_screen.h"
#include "frontend/main_menu.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/jw_graphics.h"
#include "net/comm/comm_layer.h"
#include "net/comm/comm_manager.h"
#include "net/session/net_session.h"
#include "sys/trace_stage.h"
#include "sys/util/util.h"
#include "ui/controls/image_button.h"
#include "ui/controls/message_box.h"
#include "ui/controls/push_button.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"

NetClubhouse *gClubhouseScreen = nullptr;
ClubhouseChatBox *gClubChatBox = nullptr;
// Held at 1 around LeaveNetClubhouse by the two click handlers, which choose the next screen
// themselves; without it Leave would also go to the main menu.
uint32_t gLeavingToMenus = 0;

namespace {

constexpr uint32_t kShown = kUiEnabled | kUiShown;
constexpr int32_t kSummaryX = 546, kSummaryTop = 320, kSummaryStep = 13;

uint32_t U32At(const SessionRecord &r, uint32_t at) {
  uint32_t v;
  std::memcpy(&v, r.bytes + at, 4);
  return v;
}
uint16_t U16At(const SessionRecord &r, uint32_t at) {
  uint16_t v;
  std::memcpy(&v, r.bytes + at, 2);
  return v;
}

// The record's text field as a terminated string, whatever the peer wrote.
void FieldText(const SessionRecord &r, uint32_t at, uint32_t bytes, char *out, size_t size) {
  // The search for the end stops at the field's width, as the field may have no terminator; a text
  // longer than the output is then cut to leave room for the zero.
  size_t n = strnlen(reinterpret_cast<const char *>(r.bytes + at), bytes);
  if (n >= size) n = size - 1;
  std::memcpy(out, r.bytes + at, n);
  out[n] = '\0';
}

// A summary line is cut at its width: a group's and its game's names
// together can be longer than the line.
void Append(char *line, const char *text) {
  if (!text) return;
  const size_t used = strnlen(line, kSummaryLineBytes);
  if (used + 1 >= kSummaryLineBytes) return;
  StrCopyBounded(line + used, kSummaryLineBytes - used, text);
}

int32_t NoAction(TreeListItem *) { return 0; }

// The course's display name up to its first caret.
const char *CourseCaption() {
  // The caption lives in one static buffer, so a later call overwrites it. With no game, or no
  // record for the course, it is empty.
  static char caption[260];
  caption[0] = '\0';
  if (!gCurrentGame) return caption;
  CourseRecord record{};
  if (GetCourseRecord(gCurrentGame->courseSelection.courseIndex, &record) != 0) return caption;
  CourseDisplayName(record.courseName, caption, sizeof caption);
  if (char *caret = std::strchr(caption, '^')) *caret = '\0';
  return caption;
}

void EndNetworkQuietly() {
  // The manager is closed while the comm layer still exists; the layer is destroyed after it.
  if (gCommManager) gCommManager->Close();
  DestroyCommLayer();
  gCommStage = kCommStageNone;
  FrontEnd().stopAmbienceAndMusic();
  FrontEnd().startRangeAmbience();
}

}  // namespace

// ---- the summary -----------------------------------------------------------------------------

void FormatGameSummary(const SessionRecord &record, char lines[kSummaryLines][kSummaryLineBytes]) {
  // Append measures the text already in a line, so each line must be a terminated string before
  // the first piece goes in.
  for (size_t i = 0; i < kSummaryLines; ++i) lines[i][0] = '\0';
  char text[64];

  const uint32_t room = U32At(record, SessionRecord::kGroupIdAt);
  SessionRecord roomRecord{};
  // The group's name and a slash go before the game's name when the group is found; an id of 0 or
  // an unknown group leaves the game's name alone.
  if (room != 0 && gNetSession && gNetSession->FindBySecondFirstZero(room, roomRecord)) {
    FieldText(roomRecord, SessionRecord::kNameAt, SessionRecord::kNameBytes, text, sizeof text);
    Append(lines[0], text);
    Append(lines[0], "/");
  }
  FieldText(record, SessionRecord::kNameAt, SessionRecord::kNameBytes, text, sizeof text);
  Append(lines[0], text);

  // A peer's level or mode outside the tables shows nothing rather than
  // another table's text.
  const uint32_t level = U16At(record, SessionRecord::kLevelAt);
  const uint32_t mode = U16At(record, SessionRecord::kGameTypeAt);
  if (level <= 4 && mode < 18) {
    // Both tables are read one place on: level 0 takes gLevels[1] and mode 17 takes gNetMode[18].
    Append(lines[1], gLevels[level + 1]);
    Append(lines[1], "-");
    Append(lines[1], gNetMode[mode + 1]);
  }

  // The top bit is masked off and the rest is the time in seconds. Zero leaves the line empty, and
  // SummaryRows then gives it no row.
  const uint32_t seconds = U32At(record, SessionRecord::kShotClockAt) & 0x7FFFFFFF;
  if (seconds != 0)
    std::snprintf(lines[2], kSummaryLineBytes, IsLanguage4() ? "%us shot" : "%us shot clock", seconds);

  // These values stand when there is no first player to read: calm wind, and no words at all for
  // fairways, greens or rough.
  uint32_t wind = 0, gust = 0, fairway = 1, green = 1, rough = 0;
  if (gCurrentGame && gCurrentGame->playerGroup && gCurrentGame->playerGroup->players[0]) {
    const GolferRecord &r = gCurrentGame->playerGroup->players[0]->record;
    wind = r.windSetting;
    gust = r.gustSetting;
    fairway = r.fairwaySetting;
    green = r.greenSetting;
    rough = r.lieSetting;
  }
  // The wind is one phrase of words, "Strong gusting wind" (the wind's own
  // word first in French): a blank between words that do not bring one.
  auto word = [&lines](const char *text) {
    if (!text || !*text) return;
    const size_t n = strnlen(lines[3], kSummaryLineBytes);
    if (n > 0 && lines[3][n - 1] != ' ') Append(lines[3], " ");
    Append(lines[3], text);
  };
  const bool french = IsLanguageFrench() != 0;
  if (french && wind != 0) word(gWindWindStr);
  // Wind 2 with gust 1 gives the strong, gusting and wind words in turn. Wind 0 gives the calm
  // word alone, whatever the gust, and a wind above 2 adds no strength word.
  word(wind == 1 ? gBreezyWindStr : wind == 2 ? gStrongWindStr : wind == 0 ? gCalmWindStr : "");
  if (wind != 0 && gust == 1) word(gGustingWindStr);
  if (!french && wind != 0) word(gWindWindStr);

  // Each piece ends with its separator, which the last one loses; a text
  // file whose pieces lack it gets one here, so the cut takes no letters.
  auto piece = [&lines](const char *text) {
    Append(lines[4], text);
    const size_t n = text ? std::strlen(text) : 0;
    if (n < 2 || text[n - 2] != ',' || text[n - 1] != ' ') Append(lines[4], ", ");
  };
  if (fairway == 0) piece(gDryFairwaysStr);
  if (fairway == 2) piece(gDampFairwaysStr);
  if (rough == 1) piece(gHeavyRoughStr);
  if (green == 0) piece(gFastGreensStr);
  if (green == 2) piece(gSlowGreensStr);
  const size_t course = std::strlen(lines[4]);
  // Takes off the last piece's two-character separator. With no pieces the length is 0 and the
  // line stays empty, so its row is dropped.
  lines[4][course >= 2 ? course - 2 : 0] = '\0';

  // The stored byte counts from zero: 0 is shown as 1 and 3 as 4.
  const int rounds = static_cast<int8_t>(record.bytes[SessionRecord::kRoundsAt]) + 1;
  std::snprintf(lines[5], kSummaryLineBytes, "%s %d", NumberOfRoundsStr ? NumberOfRoundsStr : "", rounds);

  const uint32_t options = U32At(record, SessionRecord::kOptionsAt);
  // Bits 4 to 7 hold the swing and bit 1 turns fast play off. Options of 0x22 give swing 2, the
  // ProTouchStr text, with the off text after it; swings other than 1 and 2 show AnySwingStr.
  const uint32_t swing = (options >> 4) & 15;
  const char *swingText = swing == 1 ? ThreeClickStr : swing == 2 ? ProTouchStr : AnySwingStr;
  std::snprintf(lines[6], kSummaryLineBytes, "%s, %s %s", swingText ? swingText : "", gFastPlayStr ? gFastPlayStr : "",
                (options & 2) ? gOffStr : gOnStr);
}

void SummaryRows(const char lines[kSummaryLines][kSummaryLineBytes], int32_t rows[kSummaryLines]) {
  rows[0] = kSummaryTop;
  rows[1] = kSummaryTop + kSummaryStep;
  int32_t k = 2;
  for (size_t i = 2; i < kSummaryLines; ++i) rows[i] = lines[i][0] ? kSummaryTop + kSummaryStep * k++ : -1;
}

// ---- the screen ------------------------------------------------------------------------------

NetClubhouse::NetClubhouse() : ZelMenu("ClubHouseBack.dct", nullptr, 0, 0, MainArchive(), 0, 0) {
  gExitToMainMenu = 1;
  gNetScreenShown = 1;
  LoadSharedNetFonts();
  gCurrentScreen = this;
  CopyBackgroundToPage();

  if (auto *hotspot = new (std::nothrow) HotspotButton(this, kUiKeyEscape, 27, 3, kShown, 0, nullptr)) {
    hotspot->SetRect(50, 20, 260, 190);
    hotspot->SetAction(ClubhouseMainMenuClicked);
    if (AddControl(hotspot) != 0)
      delete hotspot;
    else
      SetControlHelp(hotspot, gGoMainMenuHelp, -1, -1);
  }
  AddMenuText(this, 775, 75, gClubhouseStr, kFont45, kFnpRight, kMenuTitleColours, nullptr, nullptr);
  if (PushButton *course = AddMenuText(this, 775, 152, CourseCaption(), kFont18, kFnpRight, kMenuLabelColours, nullptr,
                                       nullptr))
    course->shadowColour_ = 0xFFFFFFFF;
  AddMenuText(this, 12, 555, gStrBack, kFont26, kFnpLeft, kMenuButtonColours, ClubhouseBackClicked, gCancelHelp);
  if (PushButton *label = AddMenuText(this, 185, 385, gChatBoxStr, kFont16, kFnpLeft, kMenuLabelColours, nullptr, nullptr))
    label->shadowColour_ = 0xFFFFFFFF;

  // Made before the chat box, which takes this list as its history below.
  gLobbyChatList = AddMenuList(this, 155, 413, 6, 745, 13, kFont12, 0x3A8, kShown, kMenuListColours, NoAction,
                               gChatHistoryHelp);

  // The length limit depends on the player's name, as SendClubhouseChat puts name and text into
  // one line.
  gClubChatBox = new (std::nothrow) ClubhouseChatBox(188, 529, 745, SizeFont(kFont12), this,
                                                     LobbyChatMaxLength(gNetPlayerName), 3, kShown);
  if (gClubChatBox && AddControl(gClubChatBox) != 0) {
    delete gClubChatBox;
    gClubChatBox = nullptr;
  }
  if (gClubChatBox) {
    gClubChatBox->history_ = gLobbyChatList;
    gClubChatBox->shadowColour_ = 0;
    gClubChatBox->SetFlag4(1);
    gClubChatBox->SetAction(SendClubhouseChat);
    SetControlHelp(gClubChatBox, gChatHelp, -1, -1);
  }
}

NetClubhouse::~NetClubhouse() {
  gNetScreenShown = 0;
  // Cleared only if it still names this screen. The pointers below are cleared without such a
  // test, so the old clubhouse must be deleted before a new one is built, or the new one would
  // lose its controls.
  if (gClubhouseScreen == this) gClubhouseScreen = nullptr;
  gLobbyChatList = nullptr;
  gClubChatBox = nullptr;
  gProShopList = gOnTheTeeList = nullptr;
  gAddPlayerButton = gRemovePlayerButton = nullptr;
}

int32_t NetClubhouse::OnKeyDown(uint32_t key) {
  // Enter sends typed text even when the chat box has no focus, and Escape is taken before the box
  // can see it. Other keys go to the box when it has focus, otherwise to the base screen.
  if (key == kUiKeyEnter && gClubChatBox && gClubChatBox->Text()[0]) {
    gClubChatBox->Fire();
    return 1;
  }
  if (key == kUiKeyEscape) {
    ClubhouseBackClicked(nullptr);
    return 1;
  }
  if (gClubChatBox && gClubChatBox->HasFocus()) return gClubChatBox->OnKeyDown(key);
  return UiScreen::OnKeyDown(key);
}

int32_t NetClubhouse::Update() {
  ZelMenu::Update();
  return 1;
}

void NetClubhouse::DrawAll(int32_t present) {
  // The base draws without presenting, so that the summary is on the page before the screen is
  // updated.
  UiScreen::DrawAll(0);
  char lines[kSummaryLines][kSummaryLineBytes];
  FormatGameSummary(gCurrentNetGame, lines);
  int32_t rows[kSummaryLines];
  SummaryRows(lines, rows);
  FnpSetFont(SizeFont(kFont12), &gPageWorlds[gWorkPage], kFnpLeft, 0xFF000000u, 1, 0, 0, 0);
  for (size_t i = 0; i < kSummaryLines; ++i)
    if (rows[i] >= 0) FnpDrawText(kSummaryX, rows[i], lines[i]);
  // Eight steps reach from 320 to 424, which covers the seventh line at its lowest row, 398.
  const JW_Rect area = {kSummaryX, kSummaryTop, 800, kSummaryTop + kSummaryStep * 8};
  JW_AddDirtyRect(&area);
  if (present) JW_UpdateScreen();
}

void NetClubhouse::Show(int32_t) { ZelMenu::Show(0); }

void NetClubhouse::Hide(int32_t) { HideFrontEndScreen(); }

// ---- opening and leaving -----------------------------------------------------------------------

namespace {

template <class Screen>
void OpenClubhouse(uint32_t stage) {
  UiScreen *previous = gCurrentScreen;
  // Cleared before the delete so that it does not point at a destroyed screen. If there is no
  // memory for the new screen, it stays null and the comm stage is left as it was.
  gCurrentScreen = nullptr;
  if (previous == gNetLobbyScreen) gLobbyLeavingToGolfers = 1;  // the lobby's going ends no network play
  delete previous;
  gLobbyLeavingToGolfers = 0;
  auto *screen = new (std::nothrow) Screen;
  if (!screen) return;
  gClubhouseScreen = screen;
  gCurrentScreen = screen;
  screen->Show(0);
  const JW_Rect page = {0, 0, 800, 600};
  JW_AddDirtyRect(&page);
  gCommStage = stage;
}

}  // namespace

void OpenHostClubhouse() {
  gHandshakeBusy = 0;
  // HostClubhouse::Leave sets this guard and does not reset it, so a new host screen could not be
  // left unless it were cleared here.
  gHostLeaveGuard = 0;
  OpenClubhouse<HostClubhouse>(kCommStageClubhouse);
  TraceStage("clubhouse host");
}

void OpenGuestClubhouse() {
  gGuestGameStarted = 0;
  OpenClubhouse<GuestClubhouse>(kCommStageClubhouseTee);
  TraceStage("clubhouse guest");
}

void LeaveNetClubhouse() {
  if (gClubhouseScreen) LeaveClubhouseNow();
}

void LeaveClubhouseNow() {
  // Input is unlocked even if there is no clubhouse to leave.
  gInputLocked = 0;
  if (gClubhouseScreen) gClubhouseScreen->Leave();
}

void HostClubhouse::Leave() {
  // A second call returns at once, so hosting and the network are stopped once for each opened
  // screen.
  if (gHostLeaveGuard) return;
  gHostLeaveGuard = 1;
  if (gNetSession) gNetSession->StopHosting();
  EndNetworkQuietly();
  if (!gLeavingToMenus && gExitToMainMenu) QuitGameToMainMenu(nullptr, 0);
}

void GuestClubhouse::Leave() {
  EndNetworkQuietly();
  if (!gLeavingToMenus) QuitGameToMainMenu(nullptr, 0);
}

int32_t ClubhouseBackClicked(GenericControl *) {
  // Only a network game asks first, and a nonzero answer keeps the player in the clubhouse.
  if (gCurrentGame && gCurrentGame->IsNetworkGame() &&
      ShowMessageBox(gQuitNetGame, 4, 1, nullptr, 0, nullptr) != 0)
    return 0;
  // Read before leaving, since Leave destroys the comm layer; it decides which connection flow
  // opens afterwards.
  const int32_t type = GetConnectionType();
  gLeavingToMenus = 1;
  LeaveNetClubhouse();
  gLeavingToMenus = 0;
  if (type == kConnectInternet)
    InternetFlowWithLogin();
  else
    LanFlowFromStart();
  return 0;
}

int32_t ClubhouseMainMenuClicked(GenericControl *) {
  if (ConfirmQuitNetGame() != 1) return 0;
  gLeavingToMenus = 1;
  LeaveNetClubhouse();
  gLeavingToMenus = 0;
  // The teardown is repeated here because LeaveNetClubhouse does nothing with no clubhouse open,
  // and a host whose guard is set returns early.
  DestroyCommLayer();
  gCommStage = kCommStageNone;
  FrontEnd().stopAmbienceAndMusic();
  FrontEnd().startRangeAmbience();
  // The flag kept Leave from making this call, so the main menu is opened here once.
  QuitGameToMainMenu(nullptr, 0);
  return 0;
}

int32_t SendClubhouseChat(GenericControl *) {
  if (!gClubChatBox || !gClubChatBox->Text()[0]) return 0;
  char line[kChatLineMax + 1];
  FormatLobbyChatLine(line, sizeof line, gNetPlayerName, gClubChatBox->Text());
  if (gCommManager) gCommManager->SendChat(line);
  gClubChatBox->Erase(0);
  gClubChatBox->SetText("");
  // The caret goes back to the start because the text it stood in is now empty; the box is cleared
  // even if there was no manager to send the line.
  gClubChatBox->caretIndex_ = 0;
  gClubChatBox->Draw(0);
  return 0;
}
