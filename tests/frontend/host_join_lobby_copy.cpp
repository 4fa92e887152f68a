// A copy of the game for the tests that create, host and join network games
// between processes: the program's own start (every link the program
// installs, headless), driven through standard input, one command a line:
//   click X Y / rclick X Y   the pointer there, the left (right) button
//                  pressed and let go
//   dblclick X Y   the pointer there, the left button pressed and let go
//                  twice, the second press a double click
//   char N         the key of character code N (13 Enter, 27 Esc, 32 Space)
//   key N          the virtual key N pressed and let go (40 the down arrow)
//   type TEXT      the characters of TEXT, taken before the next command
//   lan ADDRESS    the copy's LAN address setting
//   server HOST    the game-server host setting
//   login NAME PASSWORD   the stored Internet login (as a kept login; the
//                  name may hold blanks, the password none)
//   keep-login     the kept-login preference on (the preferences live in
//                  the program folder the copies share)
//   account HOST   the account manager's host setting ("AccountHost"), and
//                  the tracking and shot services' ("TourTrakHost",
//                  "ShotServerHost")
//   match-checkpoint HOSTING GROUP GAME OTHER   an Internet match of this
//                  copy's golfer and OTHER (the host's player first), group
//                  GROUP, game GAME, its first hole's turn: the checkpoint
//                  a shot writes, as this copy's host (1) or guest (0);
//                  said as "checkpoint GAME"
//   skip-proof     joins skip the game password dialog and send no proof
//   turn-click MS [early]  from now on, MS milliseconds after each turn of
//                  this copy's player has begun (the game's hook at the
//                  turn's start; with "early" from the moment the copy tells
//                  the turn, before the turn's own set-up), a click on the
//                  hole map a quarter of the way from the ball to the aim
//                  (short of any trouble the aim avoids), its button held
//                  150 ms; said as "turn-click MS", each click as
//                  "turn-clicked X Y"
//   drop           a click on the first point the drop chooser's inset
//                  allows, when a drop is being chosen; said as "dropped"
//                  (or "no drop" when none was)
//   menu-enter     Enter on the after-shot menu, as the player presses it,
//                  when the menu is up (it takes the choice the menu's
//                  countdown would take, without the wait); said as
//                  "menu-entered" (or "no menu")
//   report         what the screen shows, on standard output (below)
// Queued input goes to the program's main window as the display would send
// it; the other commands run on the main thread between its messages (also
// inside a modal dialog's loop). A message box is answered "yes" and told as
// "box TEXT". The report:
//   screen lobby|golfers|connection|main|host-club|guest-club|create|
//          password|login|other
//   stage N (the comm stage), net alive|half|none (the comm layer: manager
//   and session, one of them, neither), room ROW, drop-down shown|hidden,
//   row N LEFT TOP (the course drop-down's rows), game N LEFT TOP TEXT (the
//   games list), record NAME clock WORD weather WORD (each listed game),
//   group ID NAME (each listed group),
//   action LEFT TOP RIGHT BOTTOM (the lobby's action button), selected ROW
//   TEXT (the games list's selected row),
//   ctl ID LEFT TOP RIGHT BOTTOM (the create-game dialog's controls, id 10 the
//   name field), field user|password|ok LEFT TOP RIGHT BOTTOM (the login or
//   password dialog), club NAME (the clubhouse's players),
//   weather WIND GUSTS FAIRWAYS GREENS SKY FOG (applied to the game),
//   mode ID holes N first HOLE clock SECONDS|off (the game object),
//   hosted MODE CLOCK WEATHER GROUP NAME (the hosted or joined record),
//   net-group GROUP NAME (the group record),
//   popup waiting|connecting CANCEL-LEFT TOP RIGHT BOTTOM (the lobby's
//   wait pop-up), resume pending (a broken-off match waits),
//   opens ROW X (a games list row that opens, its box), shop-row|tee-row
//   LEFT TOP NAME (the clubhouse's lists), chat TEXT (the clubhouse's chat
//   lines), ink shop|tee|chat N (the pixels the page shows written over
//   the picture in that list's rows), add-player LEFT TOP RIGHT BOTTOM
//   (the host's arrow onto the tee), play mode MODE hole H turn P local L
//   state WORD and strokes SEAT N (seats 0 and 1, on the hole) while a
//   network game runs, with input locked L hud H screen game|replay|none|
//   other busy B (what takes the player's input), gates chat C capture P
//   enabled N/M meter FLAGS swing S bar V dialog D modal G (the chat line
//   open, the in-game screen's pointer capture, its controls enabled of
//   all, the meter's flags, the swing's state, the HUD bar's value, a
//   dialog up, the game's dialog mark), map LEFT TOP RIGHT
//   BOTTOM (the hole map) and aim X Y start X Y (the aim point, and where
//   it stood as this copy's last turn began), end
// Its LAN broadcasts go to the port QRL_TEST_LAN_PORT names, the test's own.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/winmain.h"
#include "copy_main_thread.h"
#include "support/drop_click.h"
#include "frontend/clubhouse/clubhouse_screen.h"
#include "frontend/golfer/golfer_select_screen.h"
#include "frontend/lobby/net_connect_screen.h"
#include "frontend/lobby/net_lobby_screen.h"
#include "frontend/main_menu.h"
#include "frontend/netgame/net_game.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/mode_factory.h"
#include "game/online/services/account_service.h"
#include "game/online/inet_game.h"
#include "game/online/inet_match_game.h"
#include "game/records/checkpoint.h"
#include "gfx/cora/window.h"
#include "gfx/jw/cursor.h"
#include "gfx/jw/jw_graphics.h"
#include "hud/chat/chat_panel.h"
#include "hud/game_screen.h"
#include "hud/hud_bar.h"
#include "hud/shot/shot_meter.h"
#include "hud/shot/swing_meter.h"
#include "hud/map/hole_map_image.h"
#include "hud/shot/replay_bar.h"
#include "game/online/services/login_store.h"
#include "game/online/services/service_hosts.h"
#include "net/comm/comm_layer.h"
#include "net/comm/comm_thread.h"
#include "net/session/lan_session.h"
#include "net/session/net_session.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "scene/view.h"
#include "sys/appstate.h"
#include "sys/golf_prefs.h"
#include "sys/registry_key.h"
#include "ui/generic_control.h"
#include "ui/controls/image_button.h"
#include "ui/controls/push_button.h"
#include "ui/dialog.h"
#include "ui/screen_manager.h"

namespace {

using namespace copyprogram;

std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", v);
  return text;
}

std::string RectText(UiControl *control) {
  JW_Rect r{};
  control->GetRect(&r);
  return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
         std::to_string(r.bottom);
}

std::string Name(const SessionRecord &record) {
  char name[SessionRecord::kNameBytes + 1] = {};
  std::memcpy(name, record.bytes + SessionRecord::kNameAt, SessionRecord::kNameBytes);
  return name;
}

// What the page shows of a list's rows: the pixels that differ from the
// screen's picture behind them, its written text.
int Ink(TreeListBox *list) {
  const WINDOW *page = gPageWorlds[gWorkPage].window, *back = gPageWorlds[gBackgroundPage].window;
  if (!list || !page || !back || !page->pixels || !back->pixels) return 0;
  int ink = 0;
  for (int32_t r = 0; TreeListItem *item = list->FindItem(r); ++r) {
    JW_Rect rect{};
    item->GetRowRect(&rect);
    const int32_t right = std::min<int32_t>({rect.right, page->width, back->width});
    const int32_t bottom = std::min<int32_t>({rect.bottom, page->height, back->height});
    for (int32_t y = std::max(rect.top, 0); y < bottom; ++y)
      for (int32_t x = std::max(rect.left, 0); x < right; ++x)
        if (reinterpret_cast<const uint16_t *>(page->pixels + y * page->pitch)[x] !=
            reinterpret_cast<const uint16_t *>(back->pixels + y * back->pitch)[x])
          ++ink;
  }
  return ink;
}

std::atomic<int> gTurnClickMs{-1};
std::atomic<bool> gTurnClickEarly{false};
GolfFlowService gProgramFlow = nullptr;
Vec3 gTurnAim{};  // the aim point as this copy's last turn began

// The clubhouse's rows and arrow, and the match in play: its hole, the
// player on turn, this machine's player and each player's strokes on the
// hole.
std::string PlayReport() {
  std::string out;
  if (gClubhouseScreen) {
    const char *names[] = {"shop", "tee"};
    int n = 0;
    for (TreeListBox *list : {gProShopList, gOnTheTeeList}) {
      const char *name = names[n++];
      for (int32_t r = 0; list && list->FindItem(r); ++r) {
        JW_Rect rect{};
        list->FindItem(r)->GetRowRect(&rect);
        out += std::string(name) + "-row " + std::to_string(rect.left) + " " + std::to_string(rect.top) + " " +
               list->FindItem(r)->Text() + "\n";
      }
    }
    if (gAddPlayerButton) out += "add-player " + RectText(gAddPlayerButton) + "\n";
  }
  GameModeBase *game = gCurrentGame;
  if (game && gCommStage.load() == kCommStageGame && game->playerGroup) {
    const CourseSelection &cs = game->courseSelection;
    out += "play mode " + std::to_string(game->GetGameMode(2)) + " hole " + std::to_string(cs.currentHole) + " turn " +
           std::to_string(cs.currentPlayer) + " local " + std::to_string(game->localPlayer) + " state " +
           Hex(gGolfState) + "\n";
    for (int i = 0; i < 2; ++i)
      if (GolfPlayer *p = game->playerGroup->players[i]) {
        uint32_t strokes = 0, putts = 0;
        p->record.GetHoleStrokes(cs.currentRound, cs.currentHole, &strokes, &putts);
        out += "strokes " + std::to_string(i) + " " + std::to_string(strokes) + "\n";
      }
    const char *screen = !gCurrentScreen                  ? "none"
                         : gCurrentScreen == gGameScreen  ? "game"
                         : gCurrentScreen == gReplayBar   ? "replay"
                                                          : "other";
    out += "input locked " + std::to_string(gInputLocked) + " hud " + std::to_string(gHudInputEnabled) + " screen " +
           screen + " busy " + std::to_string(JW_IsBusyCursorOn()) + "\n";
    uint32_t enabled = 0, controls = 0;
    if (gGameScreen)
      for (uint32_t i = 0; i < gGameScreen->ControlCount(); ++i)
        if (UiControl *c = gGameScreen->ControlAt(i)) ++controls, enabled += (c->Flags() & kUiEnabled) ? 1 : 0;
    out += "gates chat " + std::to_string(gChatInputOpen) + " capture " +
           std::to_string(gGameScreen ? gGameScreen->captureMode_ : -1) + " enabled " + std::to_string(enabled) + "/" +
           std::to_string(controls) + " meter " + Hex(gSwingMeter ? gSwingMeter->Flags() : 0) + " swing " +
           std::to_string(gPowerMeter.swingState) + " bar " + std::to_string(gHudBar ? gHudBar->value_ : -1) +
           " dialog " + std::to_string(gDialogOpen) + " modal " + std::to_string(game->modalDialog.load()) + "\n";
    if (gHoleMap) out += "map " + RectText(gHoleMap) + "\n";
    char aim[96];
    std::snprintf(aim, sizeof aim, "aim %.1f %.1f start %.1f %.1f\n", static_cast<double>(gShotAimPoint.x),
                  static_cast<double>(gShotAimPoint.y), static_cast<double>(gTurnAim.x), static_cast<double>(gTurnAim.y));
    out += aim;
  }
  return out;
}

// ---- a click on the hole map as a turn begins ----------------------------------------------------


// The click "turn-click" asked for, MS milliseconds from now, from a thread
// of its own as a hand gives it, while this copy's player is on turn.
void StartTurnClick(int ms) {
  if (!gCurrentGame || !gCurrentGame->IsLocalPlayersTurn() || !gHoleMap) return;
  gTurnAim = gShotAimPoint;
  JW_Rect map{};
  gHoleMap->GetRect(&map);
  const Vec3 ball = gCurrentPlayer ? gCurrentPlayer->record.ballAnim.ball.position : gShotAimPoint;
  const Vec3 near{ball.x + (gShotAimPoint.x - ball.x) / 4.0f, ball.y + (gShotAimPoint.y - ball.y) / 4.0f, ball.z};
  int32_t m[2] = {};
  gHoleMapImage.WorldToMap(near, m);
  const int x = map.left + m[0], y = map.top + m[1];
  const PlatHwnd window = FoundQueueWindow();
  std::thread([window, ms, x, y] {
    usleep(static_cast<useconds_t>(ms) * 1000);
    const PlatLParam at = (static_cast<PlatLParam>(y) << 16) | static_cast<PlatLParam>(x);
    PLAT_MovePointer(window, x, y);
    PLAT_PostMessage(window, WM_MOUSEMOVE, 0, at);
    PLAT_SetAsyncKeyState(VK_LBUTTON, true);
    PLAT_PostMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    usleep(150000);
    PLAT_SetAsyncKeyState(VK_LBUTTON, false);
    PLAT_PostMessage(window, WM_LBUTTONUP, 0, at);
    Say("turn-clicked " + std::to_string(x) + " " + std::to_string(y));
  }).detach();
}

// The program's flow, and at the start of a turn of this copy's player the
// click "turn-click" asked for: after the turn's set-up, or with "early"
// before it, as soon as the turn is told.
intptr_t TurnClickFlow(FlowCall call, intptr_t a, intptr_t b) {
  const int ms = gTurnClickMs.load();
  const bool early = gTurnClickEarly.load();
  if (early && call == FlowCall::kBeginTurn && ms >= 0) StartTurnClick(ms);
  const intptr_t result = gProgramFlow(call, a, b);
  if (early || call != FlowCall::kBeginTurn || ms < 0) return result;
  StartTurnClick(ms);
  return result;
}

void Report() {
  const char *screen = "other";
  if (dynamic_cast<LoginDialog *>(gCurrentScreen))
    screen = dynamic_cast<LoginDialog *>(gCurrentScreen)->passwordForm_ ? "password" : "login";
  else if (gCreateGameDialog && gCurrentScreen == gCreateGameDialog)
    screen = "create";
  else if (dynamic_cast<NetLobbyScreen *>(gCurrentScreen))
    screen = "lobby";
  else if (dynamic_cast<HostClubhouse *>(gCurrentScreen))
    screen = "host-club";
  else if (dynamic_cast<GuestClubhouse *>(gCurrentScreen))
    screen = "guest-club";
  else if (dynamic_cast<GolferSelectScreen *>(gCurrentScreen))
    screen = "golfers";
  else if (dynamic_cast<NetConnectScreen *>(gCurrentScreen))
    screen = "connection";
  else if (dynamic_cast<MainMenuScreen *>(gCurrentScreen))
    screen = "main";
  std::string out = std::string("screen ") + screen + "\nstage " + std::to_string(gCommStage.load()) + "\n";
  out += std::string("net ") + (gCommManager && gNetSession ? "alive" : gCommManager || gNetSession ? "half" : "none") +
         "\n";
  if (gNetLobbyScreen) {
    out += "room " + std::to_string(gLobbyCourseRow) + "\n";
    if (gLobbyCourseList)
      out += std::string("drop-down ") + ((gLobbyCourseList->flags_ & kUiShown) ? "shown" : "hidden") + "\n";
    for (int32_t r = 0; gLobbyCourseList && gLobbyCourseList->FindItem(r); ++r) {
      JW_Rect rect{};
      gLobbyCourseList->FindItem(r)->GetRowRect(&rect);
      out += "row " + std::to_string(r) + " " + std::to_string(rect.left) + " " + std::to_string(rect.top) + "\n";
    }
    for (int32_t r = 0; gLobbyGamesList && gLobbyGamesList->FindItem(r); ++r) {
      TreeListItem *item = gLobbyGamesList->FindItem(r);
      JW_Rect rect{};
      item->GetRowRect(&rect);
      out += "game " + std::to_string(r) + " " + std::to_string(rect.left) + " " + std::to_string(rect.top) + " " +
             item->Text() + "\n";
      if (item->firstChild) out += "opens " + std::to_string(r) + " " + std::to_string(item->textX - 8) + "\n";
      SessionRecord record;
      if (r > 0 && gNetSession && gNetSession->FindBySecondFirstZero(static_cast<uint32_t>(item->userData), record))
        out += "group " + std::to_string(item->userData) + " " + Name(record) + "\n";
      if (r > 0 && gNetSession && gNetSession->FindByFirst(static_cast<uint32_t>(item->userData), record))
        out += "record " + Name(record) + " clock " + Hex(WireGet32(record.bytes + SessionRecord::kShotClockAt)) +
               " weather " + Hex(WireGet32(record.bytes + SessionRecord::kWeatherAt)) + "\n";
    }
    if (gLobbyActionButton) out += "action " + RectText(gLobbyActionButton) + "\n";
    if (TreeListItem *row = gLobbyGamesList ? gLobbyGamesList->Selected() : nullptr)
      out += "selected " + std::to_string(row->row) + " " + row->Text() + "\n";
  }
  if (CreateNetGameDialog *d = gCreateGameDialog) {
    for (int id = 0; id < 10; ++id)
      if (d->controls_[id]) out += "ctl " + std::to_string(id) + " " + RectText(d->controls_[id]) + "\n";
    if (d->name_) out += "ctl 10 " + RectText(d->name_) + "\n";
  }
  if (auto *d = dynamic_cast<LoginDialog *>(gCurrentScreen)) {
    if (d->user_ && (d->user_->flags_ & kUiShown)) out += "field user " + RectText(d->user_) + "\n";
    if (d->password_) out += "field password " + RectText(d->password_) + "\n";
    if (d->ok_) out += "field ok " + RectText(d->ok_) + "\n";
  }
  if (gClubhouseScreen) {
    for (TreeListBox *list : {gProShopList, gOnTheTeeList})
      for (TreeListItem *i = list ? list->Items() : nullptr; i; i = i->next) out += std::string("club ") + i->Text() + "\n";
    for (TreeListItem *i = gLobbyChatList ? gLobbyChatList->Items() : nullptr; i; i = i->next)
      out += std::string("chat ") + i->Text() + "\n";
    out += "ink shop " + std::to_string(Ink(gProShopList)) + "\nink tee " + std::to_string(Ink(gOnTheTeeList)) +
           "\nink chat " + std::to_string(Ink(gLobbyChatList)) + "\n";
  }
  out += PlayReport();
  if (gCurrentGame && gCommStage.load() != kCommStageNone) {
    GameModeBase &g = *gCurrentGame;
    out += "weather " + std::to_string(g.GetWindSetting()) + " " + std::to_string(g.GetGustSetting()) + " " +
           std::to_string(g.GetFairwaySetting()) + " " + std::to_string(g.GetGreenSetting()) + " " +
           std::to_string(gSkyChoice) + " " + std::to_string(gFogDensity) + "\n";
    const CourseSelection &cs = g.courseSelection;
    out += "mode " + std::to_string(g.modeId) + " holes " + std::to_string(cs.holeCount) + " first " +
           std::to_string(cs.firstHole) + " clock " + (g.IsShotClockOn() ? std::to_string(g.shotClockSeconds) : "off") +
           "\n";
    const SessionRecord &r = gNetPlayerRecord;
    out += "hosted " + std::to_string(WireGet16(r.bytes + SessionRecord::kGameTypeAt)) + " " +
           Hex(WireGet32(r.bytes + SessionRecord::kShotClockAt)) + " " +
           Hex(WireGet32(r.bytes + SessionRecord::kWeatherAt)) + " " + std::to_string(r.GroupId()) + " " + Name(r) +
           "\n";
    out += "net-group " + std::to_string(gNetGameRecord.GroupId()) + " " + Name(gNetGameRecord) + "\n";
  }
  if (LobbyWaitPopup *popup = gLobbyWaitPopup)
    out += std::string("popup ") + (popup->waiting_ ? "waiting " : "connecting ") +
           (popup->cancel_ ? RectText(popup->cancel_) : std::string("0 0 0 0")) + "\n";
  if (gCheckPoint.IsMatchResumePending()) out += "resume pending\n";
  Say(out + "end");
}

uint32_t gHostingForCheckpoint = 0;

// The Internet match as the network set-up leaves it on this copy, at the
// first hole's turn of the host's player, checkpointed as a shot does.
void WriteMatchCheckpoint(uint32_t hosting, uint32_t group, uint32_t gameId, const std::string &other) {
  if (!CreateGameForMode(kInternetMatchId) || !gCurrentGame || !gCurrentGame->playerGroup) {
    Say("checkpoint failed");
    return;
  }
  GameModeBase &game = *gCurrentGame;
  game.SetNetworkGame(1);
  CourseSelection &cs = game.courseSelection;
  if (!cs.SetCurrentCourse(0, "HARROW")) {
    Say("checkpoint failed");
    return;
  }
  cs.firstHole = cs.currentHole = cs.currentRound = 0;
  cs.holeCount = 2;
  cs.roundCount = 1;
  const std::string names[2] = {hosting ? std::string(gNetPlayerName) : other,
                                hosting ? other : std::string(gNetPlayerName)};
  for (int i = 0; i < 2; ++i) {
    GolfPlayer *p = game.playerGroup->players[i];
    p->record.flags |= kGolferInUse | kGolferSelected;
    std::snprintf(p->record.name, sizeof p->record.name, "%s", names[i].c_str());
    p->record.clubBag = kRosterClubBag;
    p->netPlayerId = static_cast<uint32_t>(i + 1);
  }
  game.localPlayer = hosting ? 0 : 1;
  std::memset(gNetGameRecord.bytes, 0, sizeof gNetGameRecord.bytes);
  WirePut32(gNetGameRecord.bytes + SessionRecord::kGroupIdAt, group);
  WireText(gNetGameRecord.bytes + SessionRecord::kNameAt, SessionRecord::kNameBytes, "Spring Match");
  WirePut16(gNetGameRecord.bytes + SessionRecord::kGameTypeAt, kMatchGameType);
  gNetPlayerRecord = gNetGameRecord;
  WirePut32(gNetPlayerRecord.bytes + SessionRecord::kGameIdAt, gameId);
  std::memset(gNetPlayerRecord.bytes + SessionRecord::kNameAt, 0, SessionRecord::kNameBytes);
  cs.SetCurrentPlayerIndex(0);
  SetCurrentPlayer(game.playerGroup->players[0]);
  gHostingForCheckpoint = hosting;
  auto isHosting = gCheckpointServices.isHosting;
  gCheckpointServices.isHosting = [] { return gHostingForCheckpoint; };
  gCheckPoint.InitFromNumber(gameId);
  gCheckPoint.Write();
  gCheckpointServices.isHosting = isHosting;
  Say("checkpoint " + std::to_string(gameId));
}

void ReadCommands() {
  std::string line;
  while (std::getline(std::cin, line)) {
    const PlatHwnd window = FoundQueueWindow();
    const auto space = line.find(' ');
    const std::string verb = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (verb == "click" || verb == "rclick" || verb == "dblclick") {
      int x = 0, y = 0;
      if (std::sscanf(rest.c_str(), "%d %d", &x, &y) != 2) continue;
      const bool left = verb != "rclick";
      const PlatLParam at = (static_cast<PlatLParam>(y) << 16) | static_cast<PlatLParam>(x);
      PLAT_MovePointer(window, x, y);
      PLAT_PostMessage(window, WM_MOUSEMOVE, 0, at);
      // A hand rests on the spot a moment, and holds the button as long.
      usleep(150000);
      PLAT_PostMessage(window, left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN, left ? MK_LBUTTON : MK_RBUTTON, at);
      usleep(verb == "dblclick" ? 60000 : 150000);
      PLAT_PostMessage(window, left ? WM_LBUTTONUP : WM_RBUTTONUP, 0, at);
      if (verb == "dblclick") {
        // The second press within the double-click time, as the display
        // reports it.
        usleep(60000);
        PLAT_PostMessage(window, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        usleep(60000);
        PLAT_PostMessage(window, WM_LBUTTONUP, 0, at);
      }
      usleep(100000);
      AwaitInputTaken();
    } else if (verb == "key") {
      const PlatWParam key = static_cast<PlatWParam>(std::atoi(rest.c_str()));
      PLAT_PostMessage(window, WM_KEYDOWN, key, 0);
      usleep(100000);
      PLAT_PostMessage(window, WM_KEYUP, key, PlatLParam{1} << 30);
      AwaitInputTaken();
    } else if (verb == "char") {
      PLAT_PostMessage(window, WM_CHAR, static_cast<PlatWParam>(std::atoi(rest.c_str())), 0);
    } else if (verb == "type") {
      for (unsigned char c : rest) PLAT_PostMessage(window, WM_CHAR, c, 0);
      // Taken before the next command: a click moves the pointer from this
      // thread at once, and a frame of the main thread that finds it over
      // another field while the characters still wait gives that field the
      // focus, and a login dialog's typing with it.
      AwaitInputTaken();
    } else if (verb == "lan" || verb == "server") {
      gWork->Post([verb, rest] {
        RegistryKey key("Network", 1);
        key.SetString(verb == "lan" ? "LanAddress" : "GameServerHost", rest.c_str());
        key.Close();
        Say(verb + " " + rest);
      });
    } else if (verb == "account") {
      gWork->Post([rest] {
        RegistryKey key("Network", 1);
        key.SetString("AccountHost", rest.c_str());
        // The stand-in serves the tracking and the shots too.
        key.SetString("TourTrakHost", rest.c_str());
        key.SetString("ShotServerHost", rest.c_str());
        key.Close();
        SetAccountHost(0, rest.c_str());
        LoadServiceHosts();
        Say("account " + rest);
      });
    } else if (verb == "match-checkpoint") {
      unsigned hosting = 0, group = 0, game = 0;
      int at = 0;
      if (std::sscanf(rest.c_str(), "%u %u %u %n", &hosting, &group, &game, &at) != 3 || at <= 0) continue;
      const std::string other = rest.substr(static_cast<size_t>(at));
      gWork->Post([hosting, group, game, other] { WriteMatchCheckpoint(hosting, group, game, other); });
    } else if (verb == "login") {
      const auto split = rest.rfind(' ');
      const std::string name = rest.substr(0, split), password = split == std::string::npos ? "" : rest.substr(split + 1);
      gWork->Post([name, password] {
        SaveLogin(name.c_str(), password.c_str());
        // Kept as the player keeps it: the preference says so too, whatever
        // the shared program folder's preferences last held.
        gGolfPrefs.SetSaveLogin(1);
        Say("login " + name);
      });
    } else if (verb == "keep-login") {
      gWork->Post([] {
        gGolfPrefs.SetSaveLogin(1);
        Say("keep-login");
      });
    } else if (verb == "skip-proof") {
      gWork->Post([] {
        gSkipGamePasswordDialog = true;
        Say("skip-proof");
      });
    } else if (verb == "turn-click") {
      const int ms = std::atoi(rest.c_str());
      const bool early = rest.find("early") != std::string::npos;
      gWork->Post([ms, early] {
        gTurnClickEarly = early;
        if (!gProgramFlow) {
          gProgramFlow = gGolfFlowService;
          gGolfFlowService = TurnClickFlow;
        }
        gTurnClickMs = ms;
        Say("turn-click " + std::to_string(ms));
      });
    } else if (verb == "menu-enter") {
      // Pressed here, on the main thread, only while the menu is up: a
      // queued Enter that came after the menu's own countdown ended it would
      // open the chat line over the game.
      gWork->Post([window] {
        auto *bar = dynamic_cast<ReplayBar *>(gReplayBar);
        if (!bar || gCurrentScreen != bar || !bar->MainShown()) {
          Say("no menu");
          return;
        }
        PlatMsg m{};
        m.hwnd = window;
        m.message = WM_CHAR;
        m.wParam = kUiKeyEnter;
        PLAT_DispatchMessage(&m);
        Say("menu-entered");
      });
    } else if (verb == "drop") {
      gWork->Post([] { Say(testsupport::ClickFirstAllowedDropPoint() ? "dropped" : "no drop"); });
    } else if (verb == "report") {
      gWork->Post(Report);
    }
  }
}

}  // namespace

int main() {
  PLAT_SetMessageBoxHook([](const char *text, const char *, uint32_t) {
    Say(std::string("box ") + (text ? text : ""));
    return PLAT_IDYES;
  });
  if (std::getenv("QRL_NET_VERBOSE")) gCommDebugHook = [](const char *text) { Say(std::string("comm ") + text); };
  // The LAN port of the test that started it, shared with its other copies
  // alone.
  if (const char *port = std::getenv("QRL_TEST_LAN_PORT"))
    LanTcpSession::SetPortForTest(static_cast<uint16_t>(std::atoi(port)));
  gWork = new MainThreadWork;
  std::thread(ReadCommands).detach();
  // Ended as the program is: SIGTERM, then the platform's exit.
  PLAT_ExitProcess(WinMain(nullptr, nullptr, "/NOINTRO /NODEMO", 0));
}
