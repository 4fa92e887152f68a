/*
 * Takes the player from the menus into network play: it settles who the network golfer is, makes
 * the comm layer for the chosen connection and opens golfer selection or the lobby.
 * StartNetworkPlay tears down the old screen, connection and game, then either shows the
 * connection screen or goes straight back to the kind of connection used last. The screen's
 * buttons run the same steps by hand. The flows share gNetPlayerName, gCurrentGame and
 * gExitToMainMenu, and a failed step leaves the player on the connection screen or brings it up.
 */
#include "frontend/lobby/net_connect_screen.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>

#include "audio/ambience.h"
#include "frontend/frontend_seams.h"
#include "frontend/game_launch.h"
#include "frontend/golfer/golfer_select_screen.h"
#include "frontend/lobby/net_lobby_screen.h"
#include "frontend/main_menu.h"
#include "frontend/pregame_seams.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/golfer_profile.h"
#include "game/flow/player_group.h"
#include "game/mode_factory.h"
#include "game/online/services/account_service.h"
#include "game/online/net_records.h"
#include "game/records/checkpoint.h"
#include "gfx/font/fnp.h"
#include "net/comm/comm_layer.h"
#include "net/comm/comm_manager.h"
#include "sys/cmdline.h"
#include "sys/pending.h"
#include "sys/registry_key.h"
#include "sys/trace_stage.h"
#include "ui/controls/image_button.h"
#include "ui/controls/message_box.h"
#include "ui/dialog.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"

NetConnectScreen *gNetConnectScreen = nullptr;
uint32_t gNetScreenShown = 0;
const char *gFrontEndTitle = nullptr;
uint32_t gAutoInternetPending = 1;

namespace {

constexpr uint32_t kShown = kUiEnabled | kUiShown;
constexpr uint16_t kModeRecordedPros = 7;

NetConnectServices StandIns() {
  NetConnectServices s;
  s.enterVornService = [](int32_t) { NotBuiltYet("EnterVornService"); };
  return s;
}

NetConnectServices gServices = StandIns();

// Carries the caller's buffer and the result through the enumeration's untyped argument.
struct FirstNetGolfer {
  char *out;
  size_t size;
  int32_t found;
};

// A profile counts only if it loads and carries the network flag. The name is taken from the
// loaded record, not from the name the enumeration gave, and is cut to the buffer's size.
void TakeNetGolfer(const char *name, void *argument) {
  auto *find = static_cast<FirstNetGolfer *>(argument);
  GolfPlayer probe;
  if (LoadGolferProfile(&probe, name, kProfileKindNetwork) != 0) return;
  if (!(probe.record.flags & kGolferNetwork)) return;
  std::snprintf(find->out, find->size, "%s", probe.record.name);
  find->found = 1;
  FindGolferFileByName(probe.record.name);
}

// The four players emptied, then the network golfer as player 0.
void SeatNetGolfer() {
  GameModeBase *game = gCurrentGame;
  if (!game || !game->playerGroup) return;
  for (int i = 0; i < kGroupPlayers; ++i)
    if (GolfPlayer *p = game->playerGroup->GetPlayer(i)) p->record.Reset();
  game->playerGroup->ResetOrder();
  // A profile that does not load leaves player 0 empty and not marked as in use.
  if (GolfPlayer *first = game->playerGroup->GetPlayer(0); first && gNetPlayerName[0])
    if (LoadGolferProfile(first, gNetPlayerName, kProfileKindNetwork) == 0) first->record.flags |= kGolferInUse;
}

// A made comm layer sends its events to the queue the lobby drains.
bool MakeCommLayer(int32_t type) {
  if (!CreateCommLayer(type)) return false;
  if (gCommManager) gCommManager->SetPostToQueue();
  return true;
}

// The screen's LAN button ends here. On failure nothing is opened, so the player stays on the
// connection screen, with a message only in the localized languages.
void LanConnect() {
  const int32_t kind = LanProtocolSetting();
  if (MakeCommLayer(kind)) {
    if (gCurrentGame) gCurrentGame->SetNetworkGame(1);
    gExitToMainMenu = 0;
    FrontEnd().openGolferSelect(0);
    return;
  }
  if (IsLocalizedLanguage()) ShowMessageBox(gNetInitFailed, 1, 0, nullptr, 0, nullptr);
}

}  // namespace

const NetConnectServices &NetConnect() { return gServices; }

// Null brings back the defaults, and a table without enterVornService gets the default one, so the
// flows can call it without a test.
void SetNetConnectServices(const NetConnectServices *services) {
  gServices = services ? *services : StandIns();
  if (!gServices.enterVornService) gServices.enterVornService = StandIns().enterVornService;
}

// With no buffer or no network golfer the result is 0 and the buffer is not written.
int32_t FindFirstNetGolfer(char *out, size_t size) {
  if (!out || size == 0) return 0;
  FirstNetGolfer find{out, size, 0};
  EnumGolferProfiles(TakeNetGolfer, &find, kProfileKindNetwork);
  return find.found;
}

int32_t LanProtocolSetting() {
  RegistryKey key(gNetworkStr, 1);
  uint32_t value = 0;
  const int got = key.GetDword(gProtocolStr, &value);
  key.Close();
  // Only 1 and 2 are taken from the registry. A missing entry, or a value such as 0 or 3, falls
  // back to kConnectLanTcp.
  return got && (value == 1 || value == 2) ? static_cast<int32_t>(value) : kConnectLanTcp;
}

// ---- the flows ---------------------------------------------------------------------------

int32_t NetConnectInternet(GenericControl *) {
  // A nonzero result means the login was not made. The order matters: the golfer is seated after
  // the login and before the comm layer is made, and the game is marked as a network game only
  // once that layer exists.
  if (RunAccountLogin(0) != 0) return 0;
  SeatNetGolfer();
  if (!MakeCommLayer(kConnectInternet)) return 0;
  if (gCurrentGame) gCurrentGame->SetNetworkGame(1);
  gExitToMainMenu = 0;
  FrontEnd().openGolferSelect(0);
  return 0;
}

// The way back to the internet after a network game. No connection screen is up at this point, so
// every failure has to open one, where NetConnectInternet can simply return. Success goes directly
// to the lobby and passes over golfer selection.
void InternetFlowWithLogin() {
  if (RunAccountLogin(1) != 0) {
    OpenNetConnectScreen(nullptr);
    return;
  }
  SeatNetGolfer();
  if (!MakeCommLayer(kConnectInternet)) {
    OpenNetConnectScreen(nullptr);
    return;
  }
  gExitToMainMenu = 0;
  EnterNetLobby(nullptr);
}

int32_t NetConnectNesk(GenericControl *) {
  gExitToMainMenu = 0;
  NetConnect().enterVornService(0);
  return 0;
}

int32_t NetConnectLan(GenericControl *) {
  LanConnect();
  return 0;
}

// Unlike the button's LanConnect, this seats the golfer itself and opens the connection screen
// when the layer cannot be made, because the old screen has already been deleted.
void LanFlowFromStart() {
  std::snprintf(gNetGolferName, sizeof gNetGolferName, "%s", gNetPlayerName);
  SeatNetGolfer();
  const int32_t kind = LanProtocolSetting();
  if (MakeCommLayer(kind)) {
    if (gCurrentGame) gCurrentGame->SetNetworkGame(1);
    gExitToMainMenu = 0;
    FrontEnd().openGolferSelect(0);
    return;
  }
  if (IsLocalizedLanguage()) ShowMessageBox(gNetInitFailed, 1, 0, nullptr, 0, nullptr);
  OpenNetConnectScreen(nullptr);
}

int32_t NetConnectToMainMenu(GenericControl *) {
  // A plain exit: the game object goes back to the menus' own.
  gExitToMainMenu = 0;
  // The connection goes first, so the main menu starts without a comm layer.
  DestroyCommLayer();
  QuitGameToMainMenu(nullptr, 0);
  return 0;
}

// ---- the start of network play -------------------------------------------------------------

void StartNetworkPlay(int32_t) {
  StopAmbienceAndMusic();
  gExitToMainMenu = 0;
  // The flag is read before it is cleared, as the choice at the end still needs to know where the
  // player came from.
  const uint32_t fromNetScreen = gNetScreenShown;
  gNetScreenShown = 0;
  PreGame().leaveNetClubhouse(0);
  // A match in progress that resumes takes over here, before the screen, connection and game are
  // torn down.
  if (gCheckPoint.ResumeIfInProgress()) return;
  UiScreen *previous = gCurrentScreen;
  // The pointer is cleared before the delete, so nothing that runs during destruction finds a
  // dying screen as the current one.
  gCurrentScreen = nullptr;
  delete previous;

  // The type has to be read while the old layer still exists; the next lines replace it with
  // kConnectNone.
  int32_t lastType = GetConnectionType();
  DestroyCommLayer();
  CreateCommLayer(kConnectNone);
  gCommStage = kCommStageNone;

  GameModeBase *game = gCurrentGame;
  bool vorn = false;
  // Remembered now, because the game object is replaced further down. A local game is written out
  // as the last game first, and its connection type is set to none, which leads to the connection
  // screen.
  const bool wasNetwork = game && game->IsNetworkGame();
  if (game && !wasNetwork) {
    game->SelectCourseByName();
    WriteLastGame();
    lastType = kConnectNone;
  } else if (game) {
    vorn = game->GetGameMode(0) == kModeRecordedPros;
  }
  // The golfers of the last game name the network golfer.
  char lastName[kNetPlayerNameBytes] = {};
  if (game && game->playerGroup)
    for (int i = 0; i < kGroupPlayers; ++i) {
      // The first player in use whose golfer file is found gives the name. It is copied out
      // because the record may not outlive the old game.
      GolfPlayer *p = game->playerGroup->GetPlayer(i);
      if (p && (p->record.flags & kGolferInUse) && FindGolferFileByName(p->record.name)) {
        std::snprintf(lastName, sizeof lastName, "%s", p->record.name);
        break;
      }
    }
  if (!CreateGameForMode(1) || !gCurrentGame) return;
  gCurrentGame->SetModeWord(1);
  gCurrentGame->SetNetworkGame(1);
  // After a game of mode kModeRecordedPros the network name stays as it was. Otherwise it is
  // replaced by the last golfer's name, or left empty if there was none.
  if (!vorn) {
    gNetPlayerName[0] = '\0';
    if (lastName[0]) std::snprintf(gNetPlayerName, sizeof gNetPlayerName, "%s", lastName);
  }
  if (gCurrentGame->playerGroup) {
    for (int i = 0; i < kGroupPlayers; ++i)
      if (GolfPlayer *p = gCurrentGame->playerGroup->GetPlayer(i)) p->record.Reset();
    gCurrentGame->playerGroup->ResetOrder();
  }

  // Without a name, the search for a network golfer decides: one that is found is taken and the
  // connection screen opens, otherwise the player first has to make a golfer in the editor.
  if (!gNetPlayerName[0]) {
    char name[kNetPlayerNameBytes] = {};
    if (FindFirstNetGolfer(name, sizeof name)) {
      std::snprintf(gNetPlayerName, sizeof gNetPlayerName, "%s", name);
      OpenNetConnectScreen(nullptr);
    } else {
      PreGame().openNewGolferEditor(nullptr);
    }
    return;
  }
  // Only a player who comes from a network game, not from the network screen and with a known
  // connection type, skips the connection screen. The same type is then started again without
  // asking.
  if (!wasNetwork || fromNetScreen || lastType == kConnectNone) {
    OpenNetConnectScreen(nullptr);
  } else if (lastType == kConnectInternet) {
    if (vorn)
      NetConnect().enterVornService(1);
    else
      InternetFlowWithLogin();
  } else {
    LanFlowFromStart();
  }
}

int32_t OpenNetConnectScreen(GenericControl *) {
  UiScreen *previous = gCurrentScreen;
  gCurrentScreen = nullptr;
  delete previous;
  std::snprintf(gNetGolferName, sizeof gNetGolferName, "%s", gNetPlayerName);
  if (gCurrentGame && gCurrentGame->playerGroup)
    if (GolfPlayer *first = gCurrentGame->playerGroup->GetPlayer(0); first && gNetGolferName[0])
      if (LoadGolferProfile(first, gNetGolferName, kProfileKindNetwork) == 0) first->record.flags |= kGolferInUse;
  auto *screen = new (std::nothrow) NetConnectScreen;
  if (!screen) return 0;
  gNetConnectScreen = screen;
  gCurrentScreen = screen;
  screen->Show(0);
  // Show may have logged in and moved on to another screen, so the page is presented only if this
  // one is still current.
  if (gCurrentScreen == screen) {
    const JW_Rect page = {0, 0, 800, 600};
    JW_AddDirtyRect(&page);
    JW_UpdateScreen();
    TraceStage("network connection");
  }
  return 0;
}

// ---- the screen ----------------------------------------------------------------------------

NetConnectScreen::NetConnectScreen() : ZelMenu("netconn.dct", nullptr, 0, 0, MainArchive(), 1, 0) {
  // Stays 1 while the player is on this screen; each flow sets it to 0 before it leads away.
  gExitToMainMenu = 1;
  gCurrentScreen = this;
  CopyBackgroundToPage();
  if (auto *hotspot = new (std::nothrow) HotspotButton(this, 0, 0, 3, kShown, 0, nullptr)) {
    hotspot->SetRect(50, 20, 260, 190);
    hotspot->SetAction(NetConnectToMainMenu);
    // A nonzero result means the screen did not take the control, so it is deleted here; after
    // success it is left to the screen.
    if (AddControl(hotspot) != 0)
      delete hotspot;
    else
      SetControlHelp(hotspot, gGoMainMenuHelp, -1, -1);
  }
  AddMenuText(this, 775, 75, gStrNetConnection, kFont45, kFnpRight, kMenuTitleColours, nullptr, nullptr);
  if (PushButton *subtitle =
          AddMenuText(this, 775, 152, gStrChooseFromList, kFont18, kFnpRight, kMenuLabelColours, nullptr, nullptr))
    subtitle->shadowColour_ = 0xFFFFFFFF;
  AddMenuText(this, 12, 555, gStrBack, kFont26, kFnpLeft, kMenuButtonColours, NetConnectToMainMenu, gCancelHelp);
  // This control is kept because Show passes it to NetConnectInternet when it starts the login by
  // itself.
  internet_ = AddMenuText(this, 775, 298, gInternetStr, kFont26, kFnpRight, kMenuButtonColours, NetConnectInternet,
                          gInternetHelp);
  AddMenuText(this, 770, 333, gNESKStr, kFont26, kFnpRight, kMenuButtonColours, NetConnectNesk, gNESKHelp);
  AddMenuText(this, 760, 367, gLANStr, kFont26, kFnpRight, kMenuButtonColours, NetConnectLan, gLANHelp);
}

NetConnectScreen::~NetConnectScreen() {
  // The global is cleared only if it still names this screen, so a newer one is not lost.
  if (gNetConnectScreen == this) gNetConnectScreen = nullptr;
}

void NetConnectScreen::Show(int32_t present) {
  if (gSportsNetwork && gAutoInternetPending) {
    // Cleared before the attempt, so a later showing of the screen does not start the login again
    // after it was refused.
    gAutoInternetPending = 0;
    NetConnectInternet(internet_);
    // A login that was not made leaves the player here.
    if (gCurrentScreen != this) return;
  }
  ZelMenu::Show(present);
}
