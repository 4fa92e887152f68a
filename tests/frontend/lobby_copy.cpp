// A copy of the game for the two-copy lobby test: the program's own start
// (every link the program installs, headless), driven by the test through
// standard input, one command a line, as a player would drive it:
//   click X Y      the pointer there, the left button pressed and let go
//   char N         the key of character code N (13 Enter, 27 Esc)
//   type TEXT      the characters of TEXT
//   host NAME      the session announces a game of that name and the
//                  player leaves the lobby, as the create-game dialog does
//   lan ADDRESS    the copy's LAN address setting
//   report         what the screen shows, on standard output (below)
// Queued input goes to the program's main window as the display would send
// it; host and report run on the main thread between its messages. A
// message box is answered "yes" and told as "box TEXT". The report:
//   screen lobby|golfers|connection|main|other, net alive|none,
//   room ROW, drop-down shown|hidden SELECTED, player TEXT, game ROW TEXT, chat TEXT, row N LEFT TOP (the
//   course drop-down's rows), end
// The test ends it with SIGTERM. Settings, saves and the LAN port come from the environment the test
// gives (QRL_CONFIG_DIR, XDG_DATA_HOME, QRL_PROGRAM_DIR, QRL_TEST_LAN_PORT).
#include <unistd.h>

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
#include "frontend/golfer/golfer_select_screen.h"
#include "frontend/lobby/net_connect_screen.h"
#include "frontend/lobby/net_lobby_screen.h"
#include "frontend/main_menu.h"
#include "net/comm/comm_layer.h"
#include "net/comm/comm_manager.h"
#include "net/session/lan_session.h"
#include "net/session/net_session.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "sys/appstate.h"
#include "sys/registry_key.h"
#include "ui/generic_control.h"
#include "ui/screen_manager.h"

namespace {

using namespace copyprogram;

void Report() {
  const char *screen = "other";
  if (dynamic_cast<NetLobbyScreen *>(gCurrentScreen))
    screen = "lobby";
  else if (dynamic_cast<GolferSelectScreen *>(gCurrentScreen))
    screen = "golfers";
  else if (dynamic_cast<NetConnectScreen *>(gCurrentScreen))
    screen = "connection";
  else if (dynamic_cast<MainMenuScreen *>(gCurrentScreen))
    screen = "main";
  std::string out = std::string("screen ") + screen + "\nnet " + (gNetSession ? "alive" : "none") + "\n";
  if (gNetLobbyScreen) {
    out += "room " + std::to_string(gLobbyCourseRow) + "\n";
    if (gLobbyCourseList)
      out += std::string("drop-down ") + ((gLobbyCourseList->flags_ & kUiShown) ? "shown" : "hidden") + " " +
             std::to_string(gLobbyCourseList->GetSelectedRow()) + "\n";
    for (TreeListItem *i = gLobbyPlayersList ? gLobbyPlayersList->Items() : nullptr; i; i = i->next)
      out += std::string("player ") + i->Text() + "\n";
    for (int32_t r = 0; gLobbyGamesList && gLobbyGamesList->FindItem(r); ++r)
      out += "game " + std::to_string(r) + " " + gLobbyGamesList->FindItem(r)->Text() + "\n";
    for (TreeListItem *i = gLobbyChatList ? gLobbyChatList->Items() : nullptr; i; i = i->next)
      out += std::string("chat ") + i->Text() + "\n";
    for (int32_t r = 0; gLobbyCourseList && gLobbyCourseList->FindItem(r); ++r) {
      JW_Rect rect{};
      gLobbyCourseList->FindItem(r)->GetRowRect(&rect);
      out += "row " + std::to_string(r) + " " + std::to_string(rect.left) + " " + std::to_string(rect.top) + "\n";
    }
  }
  Say(out + "end");
}

void Host(const std::string &name) {
  if (!gNetSession || !gCommManager) return;
  SessionRecord record{};
  WirePut32(record.bytes + SessionRecord::kGameIdAt, gCommManager->GetLocalPlayerId());
  WireText(record.bytes + SessionRecord::kNameAt, SessionRecord::kNameBytes, name.c_str());
  if (const CourseRecord *room = GetRoomCourseRecord()) {
    WireText(record.bytes + SessionRecord::kCourseKeyNameAt, SessionRecord::kCourseKeyNameBytes, room->folderName);
    std::memcpy(record.bytes + SessionRecord::kCourseKeyAt, room->courseGuid, SessionRecord::kCourseKeyBytes);
  }
  gNetSession->HostGame(record);
  gNetSession->LeaveLobby();
}

void ReadCommands() {
  std::string line;
  while (std::getline(std::cin, line)) {
    const PlatHwnd window = FoundQueueWindow();
    const auto space = line.find(' ');
    const std::string verb = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (verb == "click") {
      int x = 0, y = 0;
      if (std::sscanf(rest.c_str(), "%d %d", &x, &y) != 2) continue;
      const PlatLParam at = (static_cast<PlatLParam>(y) << 16) | static_cast<PlatLParam>(x);
      PLAT_MovePointer(window, x, y);
      PLAT_PostMessage(window, WM_MOUSEMOVE, 0, at);
      // A hand rests on the spot a moment: the frames in between mark what
      // lies under the pointer, as they would on a display.
      // (and holds the button as long: a list takes its row while it is down).
      usleep(200000);
      PLAT_PostMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
      usleep(200000);
      PLAT_PostMessage(window, WM_LBUTTONUP, 0, at);
      AwaitInputTaken();
    } else if (verb == "char") {
      PLAT_PostMessage(window, WM_CHAR, static_cast<PlatWParam>(std::atoi(rest.c_str())), 0);
    } else if (verb == "type") {
      for (unsigned char c : rest) PLAT_PostMessage(window, WM_CHAR, c, 0);
    } else if (verb == "host") {
      gWork->Post([rest] { Host(rest); });
    } else if (verb == "lan") {
      // The copy's own LAN address, as the player's settings would hold it.
      gWork->Post([rest] {
        RegistryKey key("Network", 1);
        key.SetString("LanAddress", rest.c_str());
        key.Close();
        Say("lan " + rest);
      });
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
  // The LAN port of the test that started it, shared with its other copies
  // alone.
  if (const char *port = std::getenv("QRL_TEST_LAN_PORT"))
    LanTcpSession::SetPortForTest(static_cast<uint16_t>(std::atoi(port)));
  gWork = new MainThreadWork;
  std::thread(ReadCommands).detach();
  // Ended as the program is: SIGTERM, then the platform's exit.
  PLAT_ExitProcess(WinMain(nullptr, nullptr, "/NOINTRO /NODEMO", 0));
}
