// The recorded-professionals service: the version check, the account
// login, the message of the day and the list of recorded rounds, from
// which the player picks a professional's round to play against (or, in
// TV mode, to watch) and tees off into the recorded-professionals mode.
//
// Main thread only; the service's exchanges block it behind the
// connecting pop-up.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frontend/vorn/vorn_files.h"
#include "ui/zel_menu.h"

class DialogChoiceButton;
class GenericControl;
class TreeListBox;
struct TreeListItem;

// The stamp of the service version this program speaks; a newer one wants
// an updated program.
inline constexpr int64_t kVornVersionStamp = 2000081521;
inline constexpr size_t kVornMotdBytes = 256;

class VornScreen : public ZelMenu {
 public:
  VornScreen();
  ~VornScreen() override;
  void Show(int32_t present) override;
  int32_t OnKeyDown(uint32_t key) override;
};

extern VornScreen *gVornScreen;
// 1 from Tee Off until the screen is gone: its going then leaves the
// service running.
extern uint32_t gVornStarting;
extern char gVornMotd[kVornMotdBytes + 1];
extern TreeListBox *gVornGameList;
extern DialogChoiceButton *gVornTvModeButton;
extern VornGameEntry gVornGames[kVornMaxGames];
extern uint32_t gVornGameCount;

// The way in from the connection screen: version, login, then the screen.
// 0 when the check failed or the screen opened; the login's answer when it
// refused.
int32_t EnterVornService(int32_t relogin);
void OpenVornScreen();
void LeaveVornService();
// Each 1 on success, 0 with the reason told.
int32_t FetchVornVersion();
int32_t FetchVornMotd();
int32_t FetchVornGames();
int32_t VornGameSelected(TreeListItem *item);
int32_t VornTeeOff(GenericControl *control);
