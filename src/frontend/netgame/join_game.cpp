/*
 * Joins a listed network game, adds a hosted game to a group, and shows the wait boxes while a
 * connection or a resumed Internet match is pending. JoinNetGame and AddGameToGroup both look up
 * records through gNetSession, ask for the password, hand the comm manager a derived key, fill
 * gNetPlayerRecord and gNetGameFlags, and open a clubhouse through NetGames(). WaitForResumedGame
 * pumps messages behind the pop-up in gLobbyWaitPopup until the saved match's group is listed,
 * calls one of those two, then lays the saved records over the live ones. InstallNetGameLinks
 * connects all this to the lobby, checkpoint and game-mode services.
 */
#include <openssl/crypto.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "frontend/lobby/net_connect_screen.h"
#include "frontend/lobby/net_lobby_screen.h"
#include "frontend/netgame/net_game.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/golfer_profile.h"
#include "game/flow/player_group.h"
#include "game/online/services/tourtrak_client.h"
#include "game/records/checkpoint.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/jw_graphics.h"
#include "net/comm/comm_layer.h"
#include "net/comm/comm_manager.h"
#include "net/player_info.h"
#include "net/session/net_session.h"
#include "platform/platform.h"
#include "sys/appstate.h"
#include "sys/pending.h"
#include "ui/game_text.h"

LobbyWaitPopup *gLobbyWaitPopup = nullptr;

namespace {

const char *Text(const char *t) { return t ? t : ""; }

// Text that does not fit is cut, and the result stays terminated. If out has no terminator within
// size, used equals size and nothing is written.
void AppendText(char *out, size_t size, const char *text) {
  const size_t used = strnlen(out, size);
  if (used + 1 >= size) return;
  std::snprintf(out + used, size - used, "%s", text);
}

// The name may fill all kNameBytes of its field without a terminator, hence the extra byte in out.
void RecordName(const SessionRecord &record, char out[SessionRecord::kNameBytes + 1]) {
  std::memcpy(out, record.bytes + SessionRecord::kNameAt, SessionRecord::kNameBytes);
  out[SessionRecord::kNameBytes] = '\0';
}

NetGameServices gServices;

// Only null entries are filled, so a partly set table keeps its own functions.
void FillStandIns(NetGameServices &s) {
  if (!s.openHostClubhouse) s.openHostClubhouse = [](int32_t) { NotBuiltYet("OpenHostClubhouse"); };
  if (!s.openGuestClubhouse) s.openGuestClubhouse = [](int32_t) { NotBuiltYet("OpenGuestClubhouse"); };
}

}  // namespace

// Filling again on each call lets callers use either pointer without a null check, even when
// SetNetGameServices has never run.
const NetGameServices &NetGames() {
  FillStandIns(gServices);
  return gServices;
}

void SetNetGameServices(const NetGameServices *services) {
  gServices = services ? *services : NetGameServices{};
  FillStandIns(gServices);
}

// ---- the stored round scores ----

void ClearStoredRoundScores() {
  gTournamentId = 0;
  gTournamentNumber = 0;
  gPriorRoundCount = 0;
  std::fill(std::begin(gPriorRoundTotals), std::end(gPriorRoundTotals), 0u);
}

// Enters the earlier rounds' totals as strokes on player 0's record, one hole per round: round i
// goes to hole i. The count is capped at kStoredRoundScores, so a count of 6 still writes just
// holes 0 to 3.
void ApplyStoredRoundScores() {
  GolfPlayer *first = gCurrentGame && gCurrentGame->playerGroup ? gCurrentGame->playerGroup->GetPlayer(0) : nullptr;
  if (!first) return;
  const uint32_t count = std::min(gPriorRoundCount, kStoredRoundScores);
  for (uint32_t i = 0; i < count; ++i)
    first->record.SetHoleStrokes(static_cast<int>(i), 0, gPriorRoundTotals[i], 0);
}

// ---- joining and adding ----

void JoinNetGame(uint32_t gameId) {
  SessionRecord r, g;
  // Until the lobby chat line is sent, each early return leaves gNetGameRecord and
  // gNetPlayerRecord as this function found them.
  if (!gNetSession || !gNetSession->FindByFirst(gameId, r)) return;
  char text[160] = {};
  std::snprintf(text, sizeof text, "%s%s", gNetGolferName, Text(gHasJoinedStr));
  const uint32_t group = r.GroupId();
  // Stays all zero, an empty password, when no dialog runs.
  char typed[16] = {};
  if (group != 0) {
    if (!gNetSession->FindBySecondFirstZero(group, g)) return;
    if (!gSkipGamePasswordDialog) {
      if (RunGamePasswordDialog(g, 0) != 0) return;
      std::memcpy(typed, gTypedGamePassword, sizeof typed);
    }
    char name[SessionRecord::kNameBytes + 1];
    RecordName(g, name);
    AppendText(text, sizeof text, name);
    AppendText(text, sizeof text, "/");
  }
  // A protected game outside any group (a LAN game or a tournament) asks
  // too: its host refuses every join that cannot prove the password.
  if (RecordHasPassword(r) && (group == 0 || !CheckRecordPassword(r, typed)) && !gSkipGamePasswordDialog) {
    // A grouped game reaches this dialog when the password typed for the group does not match the
    // game's own field. The new entry replaces the group's in typed, because the join key below is
    // made from r and must use r's password.
    if (RunGamePasswordDialog(r, 0) != 0) return;
    std::memcpy(typed, gTypedGamePassword, sizeof typed);
  }
  char name[SessionRecord::kNameBytes + 1];
  RecordName(r, name);
  AppendText(text, sizeof text, name);
  AppendText(text, sizeof text, "\"");
  gNetSession->SendLobbyChat(text);
  // From here on the join is under way. For a grouped game the totals are zeroed, so
  // ApplyStoredRoundScores below writes nothing unless they are filled again in between.
  if (group != 0) {
    gNetGameRecord = g;
    ClearStoredRoundScores();
  }
  if (gCommManager) {
    uint8_t key[kJoinKeyBytes];
    MakeJoinKey(r, typed, key);
    // The key is set before JoinHost so that it is there when the host asks for proof. Null stands
    // for a game without a password or a skipped dialog.
    gCommManager->SetJoinKey(RecordHasPassword(r) && !gSkipGamePasswordDialog ? key : nullptr);
    OPENSSL_cleanse(key, sizeof key);
    gCommManager->JoinHost(r.bytes + SessionRecord::kAddressAt);
  }
  std::memset(typed, 0, sizeof typed);
  std::memset(gTypedGamePassword, 0, sizeof gTypedGamePassword);
  gNetSession->LeaveLobby();
  gNetPlayerRecord = r;
  if (group != 0) gNetSession->FindBySecondFirstZero(group, gNetGameRecord);
  SetupLocalNetPlayer(WireGet16(r.bytes + SessionRecord::kLevelAt));
  ApplyStoredRoundScores();
  gNetGameFlags = r.bytes[SessionRecord::kOptionsAt];
  gLobbyLeavingToGolfers = 1;
  const uint32_t weather = WireGet32(r.bytes + SessionRecord::kWeatherAt);
  // The lobby keeps the word as received, while ApplyWeather works on its own sanitized copy.
  if (gNetLobbyScreen) gNetLobbyScreen->weather_ = weather;
  ApplyWeather(weather);
  NetGames().openGuestClubhouse(0);
}

// Hosts a new game with the settings and password field of an existing group. The lookup writes
// straight into gNetGameRecord, so a cancelled dialog leaves that global on the group and the
// stored scores cleared, with nothing hosted.
void AddGameToGroup(uint32_t groupId) {
  if (!gNetSession || !gNetSession->FindBySecondFirstZero(groupId, gNetGameRecord)) return;
  ClearStoredRoundScores();
  if (RunGamePasswordDialog(gNetGameRecord, 0) != 0) return;
  // A reference to the global, not a copy: a change to gNetGameRecord before the copies below
  // would change what they take.
  const SessionRecord &group = gNetGameRecord;
  if (NetLobbyScreen *lobby = gNetLobbyScreen) {
    lobby->netMode_ = WireGet16(group.bytes + SessionRecord::kGameTypeAt);
    lobby->level_ = WireGet16(group.bytes + SessionRecord::kLevelAt);
    lobby->shotClockIndex_ = ShotClockIndexOf(WireGet32(group.bytes + SessionRecord::kShotClockAt));
    // Mask 2 set means fast play is off: options 2 gives fastPlay_ 0, options 1 gives 1.
    lobby->fastPlay_ = (group.bytes[SessionRecord::kOptionsAt] & 2) ? 0 : 1;
    // The byte is read as signed and held at 0 or above: 0xFF is -1 and becomes index 0, not 255.
    lobby->roundsIndex_ = static_cast<uint32_t>(std::max<int8_t>(static_cast<int8_t>(group.bytes[SessionRecord::kRoundsAt]), 0));
    lobby->weather_ = WireGet32(group.bytes + SessionRecord::kWeatherAt);
    // The host keeps the password as typed: the group's field is only its
    // digest, and the joins of the new game prove the typed one.
    std::memcpy(lobby->password_, gTypedGamePassword, sizeof lobby->password_);
    StartNetGame(lobby);
  }
  ApplyStoredRoundScores();
  // Starts zeroed, so a field neither copied from the group nor written below stays 0. The address
  // field is handed to OpenListener instead of being copied from the group.
  SessionRecord n{};
  if (gCommManager) gCommManager->OpenListener(n.bytes + SessionRecord::kAddressAt);
  // Both records have the same layout, so fields move in wire form at the same offset, without
  // conversion.
  auto copy = [&](uint32_t at, uint32_t bytes) { std::memcpy(n.bytes + at, group.bytes + at, bytes); };
  copy(SessionRecord::kCourseKeyNameAt, SessionRecord::kCourseKeyNameBytes);
  copy(SessionRecord::kAuthorAt, SessionRecord::kAuthorBytes);
  copy(SessionRecord::kCourseKeyAt, SessionRecord::kCourseKeyBytes);
  copy(SessionRecord::kGameTypeAt, 2);
  copy(SessionRecord::kLevelAt, 2);
  copy(SessionRecord::kRoundsAt, 1);
  copy(SessionRecord::kOptionsAt, 1);
  copy(SessionRecord::kShotClockAt, 4);
  copy(SessionRecord::kWeatherAt, 4);
  // With the group's field in the new game, the password typed for the group also passes
  // CheckRecordPassword for the game, and JoinNetGame need not ask a second time.
  copy(SessionRecord::kPasswordAt, SessionRecord::kPasswordBytes);
  WirePut32(n.bytes + SessionRecord::kGroupIdAt, groupId);
  PlayerInfo host{};
  host.id = gCommManager ? gCommManager->GetLocalPlayerId() : 0;
  host.flags = kPlayerSlotUsed;
  // The golfer value is the network profile's own, not whether one was found.
  if (uint32_t value = 0; FindNetGolferValue(gNetPlayerName, &value)) host.golferValue = static_cast<uint16_t>(value);
  StrCopyBounded(host.name, sizeof host.name, gNetPlayerName);  // 15 characters at most
  WritePlayerInfo(n.bytes + SessionRecord::kPlayersAt, host);
  // The typed copy is wiped right after this, so the key below has to be made from the hosted
  // copy.
  std::memcpy(gHostedGamePassword, gTypedGamePassword, sizeof gHostedGamePassword);
  std::memset(gTypedGamePassword, 0, sizeof gTypedGamePassword);
  if (gCommManager) {
    uint8_t key[kJoinKeyBytes];
    MakeJoinKey(n, gHostedGamePassword, key);
    // Set before HostGame announces the game, so the first joiner already meets the check. A null
    // key asks for no proof.
    gCommManager->RequireJoinKey(RecordHasPassword(n) ? key : nullptr);
    // Unlike a plain memset on a buffer about to leave scope, this wipe is not dropped by the
    // optimiser.
    OPENSSL_cleanse(key, sizeof key);
  }
  gNetGameFlags = n.bytes[SessionRecord::kOptionsAt];
  gNetPlayerRecord = n;
  gNetSession->HostGame(n);
  gLobbyLeavingToGolfers = 1;
  NetGames().openHostClubhouse(0);
}

// ---- the wait boxes ----

NetWaitBox::NetWaitBox(const char *text, int32_t x, int32_t y, int32_t width, int32_t height)
    : ZelDialog(UiArtArchive(), "netconbk.fsh", x, y, 0, "aurora18.ffn", width, height), text_(text) {
  hideOnClose_ = 0;
  redrawParentOnClose_ = 0;
  // Keeps the work page's picture under the box in the spare page, and the destructor copies it
  // back. That area of the spare page must stay untouched while the box lives.
  JW_CopyWorldRect(&gPageWorlds[gSparePage], &frame_, &gPageWorlds[gWorkPage], &frame_);
}

NetWaitBox::~NetWaitBox() {
  JW_CopyWorldRect(&gPageWorlds[gWorkPage], &frame_, &gPageWorlds[gSparePage], &frame_);
  JW_AddDirtyRect(&frame_);
}

int32_t NetWaitBox::Update() {
  UiScreen::Update();
  return 1;
}

void NetWaitBox::Show(int32_t present) {
  DrawAll(present);
  DrawTexts();
  JW_Rect box{frame_.left + 22, frame_.top + 30, frame_.right - 22, frame_.bottom - 30};
  FnpSetFont(font1_, &gPageWorlds[gWorkPage], kFnpCentre, 0xFF000000u, 0xFF000000u, 0, 1, 0xFF9E9E9Eu);
  FnpDrawTextBox(0, Text(text_), &box, FnpLineHeight());
  JW_AddDirtyRect(&box);
}

// Takes the picture from the background page, so the copy in the spare page is left for the
// destructor.
void NetWaitBox::Hide(int32_t) {
  JW_CopyWorldRect(&gPageWorlds[gWorkPage], &frame_, &gPageWorlds[gBackgroundPage], &frame_);
  JW_AddDirtyRect(&frame_);
}

int32_t NetWaitBox::DoModal() {
  Show(1);
  return ZelDialog::DoModal();
}

namespace {

// Closing sets gLobbyWaitPopup to null, which is how the loop in WaitForResumedGame notices the
// cancel and stops.
int32_t OnLobbyWaitCancel(GenericControl *) {
  CloseLobbyWaitPopup();
  LeaveNetworkPlay(nullptr);
  return 0;
}

}  // namespace

LobbyWaitPopup::LobbyWaitPopup(const char *text, int32_t x, int32_t y, int32_t width, int32_t height)
    : NetWaitBox(text, x, y, width, height) {
  cancel_ = new (std::nothrow) DialogButton(frame_.right - 40, frame_.bottom - 25, Text(gCancelStr), font2_, this, 0,
                                            kFnpCentre, 1, 3, kUiEnabled | kUiShown, 0, nullptr);
  if (!cancel_) return;
  cancel_->SetColours(0xFF00308F, 0xFF5B5B5B, 0xFFD40139, 0xFFD40139);
  cancel_->SetAction(OnLobbyWaitCancel);
  // A button the dialog did not accept is deleted here, and the pop-up goes on without one.
  if (AddControl(cancel_) != 0) {
    delete cancel_;
    cancel_ = nullptr;
  }
}

// Has two modes. With waiting_ set it redraws and leaves pending events to the lobby's handler.
// Otherwise it takes at most one event per call itself and acts only on the connect status.
int32_t LobbyWaitPopup::Update() {
  UiScreen::Update();
  if (waiting_) {
    Show(0);
    if (gCommManager && gCommManager->PendingEventCount() && gNetLobbyScreen) NetLobby::HandleEvents(gNetLobbyScreen);
    return 1;
  }
  CommEvent event;
  if (!gCommManager || !gCommManager->PopEvent(event)) return 1;
  // The event is already off the queue, so its data is released before the return that ignores
  // other codes.
  if (CommEventOwnsData(event.code)) FreeCommData(reinterpret_cast<void *>(event.data));
  if (event.code != kNetEvConnectStatus) return 1;
  switch (static_cast<uint32_t>(event.data)) {
    case kNetStatusReady:
      CloseLobbyWaitPopup();
      EnterCourseRoom();
      break;
    case kNetStatusFailed:
      CloseLobbyWaitPopup();
      ShowMessageBox(Text(gCouldNotConnectStr), 1, 0, nullptr, 0, nullptr);
      LeaveNetworkPlay(nullptr);
      break;
    // Unlike a failure, a refusal shows no message here and does not leave network play.
    case kNetStatusRefused:
      CloseLobbyWaitPopup();
      break;
    default:
      break;
  }
  // The pop-up may be gone: nothing of it is touched now.
  return 0;
}

// Any earlier pop-up is closed first, so its destructor restores the page before the new one saves
// it. The box is centred across the screen: at 640 by 480 it sits at 160, 192 and measures 320 by
// 96.
void OpenLobbyWaitPopup(const char *text, int32_t waiting) {
  CloseLobbyWaitPopup();
  const int32_t w = gScreenWidth, h = gScreenHeight;
  gLobbyWaitPopup = new (std::nothrow) LobbyWaitPopup(text, w / 4, 2 * h / 5, w / 2, h / 5);
  if (!gLobbyWaitPopup) return;
  gLobbyWaitPopup->Show(0);
  gLobbyWaitPopup->waiting_ = waiting ? 1 : 0;
}

// The global is cleared before the delete, so code run by the destructor finds no pop-up. Calling
// this with none open does nothing.
void CloseLobbyWaitPopup() {
  LobbyWaitPopup *popup = gLobbyWaitPopup;
  gLobbyWaitPopup = nullptr;
  delete popup;
}

// ---- the resumed Internet match ----

namespace {

const char *kResumeWaitText = "Please wait for players to join the game...";

void WaitForResumedGame(bool host) {
  if (!gNetLobbyScreen) return;
  OpenLobbyWaitPopup(kResumeWaitText, 1);
  // Kept only to compare with the global later, never dereferenced, since a cancel deletes the
  // pop-up during the loop.
  LobbyWaitPopup *popup = gLobbyWaitPopup;
  GameModeBase *match = gCheckPoint.GetMatchGame();
  // Rows are one above the course index: index 4 selects row 5. A missing match counts as index 0,
  // and row 0 is the fallback when the row is not in the list.
  gLobbyCourseRow = (match ? match->courseSelection.courseIndex : 0) + 1;
  if (gLobbyCourseList) {
    TreeListItem *row = gLobbyCourseList->FindItem(gLobbyCourseRow);
    if (!row) row = gLobbyCourseList->FindItem(0);
    if (row) row->Select();
  }
  EnterCourseRoom();
  const uint32_t group = gCheckPoint.GetSavedGameRecord()->GroupId();
  SessionRecord found{}, game{};
  for (;;) {
    // The host needs only the group's own record, while the guest also needs a game inside the
    // group to join.
    if (gNetSession && gNetSession->FindBySecondFirstZero(group, found) &&
        (host || gNetSession->FindBySecondFirstSet(group, game)))
      break;
    // The window was closed (its queue window destroyed): the wait ends as
    // on a quit, and the main loop, which looks at the same flag, ends the
    // program.
    if (gQuitRequested) {
      CloseLobbyWaitPopup();
      return;
    }
    PlatMsg m;
    if (PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        // The program is ending: the quit goes on to the main loop.
        PLAT_PostQuitMessage(static_cast<int>(m.wParam));
        CloseLobbyWaitPopup();
        return;
      }
      // A message without a window would reach no window procedure, so it is given the queue
      // window.
      if (m.hwnd == 0) m.hwnd = gQueueWindow;
      PLAT_DispatchMessage(&m);
      // Cancel ended network play: nothing more is done.
      if (gLobbyWaitPopup != popup || !popup) return;
    } else {
      const int rest = RunModalIdleStep();
      // When the pop-up could not be created there is no Cancel button, and the wait ends after
      // this one step.
      if (gLobbyWaitPopup != popup || !popup) return;
      // Rests until a message comes (the lobby's news among them) or the
      // next frame is due.
      if (rest > 0) PLAT_WaitMessage(static_cast<uint32_t>(rest));
    }
  }
  CloseLobbyWaitPopup();
  if (host)
    AddGameToGroup(group);
  else
    JoinNetGame(game.GameId());
  // Has to follow the add or join, which fills both globals from the live records and would
  // overwrite the saved ones.
  gNetGameRecord = *gCheckPoint.GetSavedGameRecord();
  TakeSavedMatchRecord(gNetPlayerRecord, *gCheckPoint.GetSavedPlayerRecord());
}

}  // namespace

void WaitAndAddResumedGame() { WaitForResumedGame(true); }
void WaitAndJoinResumedGame() { WaitForResumedGame(false); }

// The login flow can come back without a lobby screen, in which case there is nothing to wait in.
void WaitForResumedPlayers() {
  InternetFlowWithLogin();
  if (gNetLobbyScreen) WaitAndAddResumedGame();
}

// Differs from WaitForResumedPlayers only in joining a game where that one adds it.
void WaitForResumedPlayersChecked() {
  InternetFlowWithLogin();
  if (gNetLobbyScreen) WaitAndJoinResumedGame();
}

// ---- the links ----

void InstallNetGameLinks() {
  LobbyServices lobby;
  lobby.createNetGame = CreateNetGame;
  lobby.addGameToGroup = AddGameToGroup;
  lobby.joinNetGame = JoinNetGame;
  lobby.openLobbyWaitPopup = OpenLobbyWaitPopup;
  SetLobbyServices(&lobby);
  gCheckpointServices.waitForResumedPlayers = [](int hosted) {
    if (hosted)
      WaitForResumedPlayers();
    else
      WaitForResumedPlayersChecked();
  };
  // The game reads the network game's option flags (its swing rule among
  // them) from the record it plays.
  gGameModeServices.netGameOptions = [] { return static_cast<uint32_t>(gNetPlayerRecord.bytes[SessionRecord::kOptionsAt]); };
}
