// The golfer selection screen, the second step from the main menu to a
// game: the roster on the left (the player's own golfers from their profile
// files, then the built-in professionals), the chosen golfers on the right,
// one per player seat, and beside them whether a person or the computer
// plays each seat. The arrows move golfers between the lists under the
// rules of the game mode; New, Edit, Delete and Stats work on the golfer
// selected; a picture of the golfer last clicked stands in the middle.
// After every change the chosen golfers are the game's players.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "frontend/golfer/golfer_select_actions.h"
#include "ui/zel_menu.h"

class GenericControl;
class GolfPlayer;
class ImageButton;
class PushButton;
class ShellAnim;
class TreeListBox;
struct TreeListItem;

class GolferSelectScreen : public ZelMenu, public GolferSelectState {
 public:
  GolferSelectScreen();
  ~GolferSelectScreen() override;
  int32_t OnKeyDown(uint32_t key) override;
  int32_t Update() override;
  void MoveFocus(uint32_t key) override;
  void Show(int32_t present) override;
  void Hide(int32_t present) override;

  ShellAnim *picture_ = nullptr;
  ShellAnim *frame_ = nullptr;  // the round frame over a golfer's own picture
  int32_t lastChosenRow_ = -1, lastRosterRow_ = -1;
  bool rowsKnown_ = false;
};

extern GolferSelectScreen *gGolferSelectScreen;
extern TreeListBox *gAvailableGolferList;
extern TreeListBox *gChosenGolferList;
extern TreeListBox *gGolferTypeList;
extern ImageButton *gAddGolferButton;
extern ImageButton *gRemoveGolferButton;
extern PushButton *gNewGolferButton;
extern PushButton *gEditGolferButton;
extern PushButton *gDeleteGolferButton;
extern PushButton *gGolferStatsButton;
// The working player: the user golfer last selected; the golfer editor
// works on it too. LaunchGame deletes it.
extern GolfPlayer *gEditGolferPlayer;
extern TreeListItem *gPreviewedGolferItem;
// Set by this screen: a network game left through Back opens the network
// connection screen only while it is set.
extern uint32_t gExitToMainMenu;
// The next number shown for a person and for the computer.
extern uint32_t gHumanSlotNumber;
extern uint32_t gComputerSlotNumber;

// The built-in professionals the roster offers: indices 7 on.
bool IsListedGolfer(int32_t index);
// The picture file of a built-in golfer in the menus' "PICS" folder.
void GolferPictureName(int32_t index, char *out, size_t size);

int32_t OpenGolferSelect(GenericControl *unused);
void UpdateGolferSelectButtons();
void PreviewSelectedGolfer(TreeListItem *item);
int32_t OnAvailableGolferClicked(TreeListItem *item);
int32_t OnChosenGolferClicked(TreeListItem *item);
int32_t OnGolferTypeClicked(TreeListItem *item);
int32_t OnGolferSelectContinue(GenericControl *control);
int32_t OnGolferSelectBack(GenericControl *control);
int32_t OnGolferScreenMainMenu(GenericControl *control);

// The roster and the seats.
// One roster row of a golfer profile, from the record the profiles' walk
// read (each profile is read once for the name and the row alike).
void AddGolferProfileToRoster(const char *name, const GolferRecord &record, void *list);
void AddBuiltInGolfersToRoster();
uint32_t IsUserGolferItem(const TreeListItem *item);
TreeListItem *GetSelectedGolferItem();
void StoreGolferSlot(TreeListItem *item);
void StoreChosenGolfers();
void ShowGolferPicture(TreeListItem *item);
uint32_t StartGolferPicture(ShellAnim *picture);
