// The entrance to network play: StartNetworkPlay tears down what is left of
// the last game and connection, makes a fresh network game with a network
// golfer, and resumes the connection kind used last or opens the
// connection screen, where the player picks the Internet game server, the
// recorded professionals' service or the local network.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/zel_menu.h"

class GenericControl;
class PushButton;

class NetConnectScreen : public ZelMenu {
 public:
  NetConnectScreen();
  ~NetConnectScreen() override;
  void Show(int32_t present) override;

  PushButton *internet_ = nullptr;
};

extern NetConnectScreen *gNetConnectScreen;
// 1 while the lobby (or a clubhouse or service screen) exists.
extern uint32_t gNetScreenShown;
// The title the front-end screens opened from network play show: set by
// the screen that opened them (the recorded professionals' service names
// itself).
extern const char *gFrontEndTitle;
// Cleared on the first visit of the connection screen: with "/QUILNET"
// that visit runs the Internet flow at once.
extern uint32_t gAutoInternetPending;

// The name of the last network profile found (case kept), into out; 1 when
// one was found (its golfer value then in gNetGolferValue).
int32_t FindFirstNetGolfer(char *out, size_t size);
void StartNetworkPlay(int32_t flag);
int32_t OpenNetConnectScreen(GenericControl *control);

// The flows behind the buttons and the start of network play.
int32_t NetConnectInternet(GenericControl *control);
int32_t NetConnectNesk(GenericControl *control);
int32_t NetConnectLan(GenericControl *control);
int32_t NetConnectToMainMenu(GenericControl *control);
void InternetFlowWithLogin();
void LanFlowFromStart();
// The LAN kind the settings ask for: 1 TCP/IP, 2 IPX/SPX; any other value
// (or none) is TCP/IP.
int32_t LanProtocolSetting();

// What the connection screen reaches that is built with the recorded
// professionals' service; the stand-in names itself in the not-built log.
struct NetConnectServices {
  void (*enterVornService)(int32_t flag) = nullptr;
};
const NetConnectServices &NetConnect();
void SetNetConnectServices(const NetConnectServices *services);
