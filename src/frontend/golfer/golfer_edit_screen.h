// The golfer editor: a golfer of the player's own, or the player's network
// golfer, gets its name, the look of a built-in golfer, a level and fifteen
// play settings. The rows open on the golfer's own settings; stepping the
// level applies that level's defaults, and changing any other setting makes
// the golfer custom (level 4) unless it plays at the one-click level.
// Continue checks the name and writes the golfer's profiles of every kind;
// Back drops the edits. Both return to the golfer selection. The golfer
// being edited is the working player gEditGolferPlayer, which the club
// selection screen goes on using; the editor comes back from it as it was
// left (a typed name, changed rows), whether or not the golfer has files
// yet.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/zel_menu.h"

class DialogChoiceButton;
class EditBox;
class GenericControl;
class ShellAnim;
class TreeListBox;
struct TreeListItem;

inline constexpr int kGolferOptionRows = 16;
inline constexpr int kGolferOptionValues = 20;  // at most, after the label
inline constexpr size_t kGolferLookNameBytes = 30;

// The rows, in their order on the screen.
enum GolferOptionRow : int {
  kRowLevel,
  kRowShaft,
  kRowTee,
  kRowTapIns,
  kRowRiskMeter,
  kRowPowerGuide,
  kRowTargeting,
  kRowClubCaddie,
  kRowGreenReader,
  kRowPuttingArrow,
  kRowPuttingCaddie,
  kRowMulligans,
  kRowHandicap,
  kRowCourseManagement,
  kRowSwingType,
  kRowTeamSide,
};

// The level of the one-click swing, and the custom level.
inline constexpr int32_t kOneClickLevel = 3;
inline constexpr int32_t kCustomLevel = 4;

class GolferEditScreen : public ZelMenu {
 public:
  // A null or empty name makes a new golfer; with keepGolfer the working
  // golfer is edited on as it stands (back from the club screen).
  GolferEditScreen(const char *name, uint32_t networkEditor, bool keepGolfer = false);
  ~GolferEditScreen() override;
  int32_t OnKeyDown(uint32_t key) override;
  void Show(int32_t present) override;
  void Hide(int32_t present) override;

  ShellAnim *picture_ = nullptr;
  ShellAnim *frame_ = nullptr;  // the round frame over a player's own picture
  uint32_t networkEditor_ = 0;
};

extern GolferEditScreen *gGolferEditScreen;
extern EditBox *gGolferNameBox;
extern TreeListBox *gGolferLookList;
// Never shown: it carries the golfer's caddie to the save.
extern TreeListBox *gCaddieList;
extern DialogChoiceButton *gGolferOptionRows[kGolferOptionRows];
// Each: the label, the values, then a null.
extern const char *gGolferOptionLists[kGolferOptionRows][kGolferOptionValues + 2];
extern uint32_t gNewGolfer;
extern uint32_t gEditorNoName;
extern char gLastGolferLookName[kGolferLookNameBytes];

// The editor for a golfer of the player's own (a null or empty name: a new one).
int32_t OpenGolferEditor(const char *name, int32_t unused);
// The editor for the player's network golfer; without a name it proposes
// the computer's user name, or opens the golfer the network play knows.
int32_t OpenNewGolferEditor(const char *name);

void SetGolferLevel(int32_t level);
void ShowGolferSettings();
// 1 when the golfer was written; 0 after a message, the editor staying.
uint32_t SaveEditedGolfer();

int32_t OnGolferLevelChosen(GenericControl *control);
int32_t OnGolferOptionChanged(GenericControl *control);
int32_t OnGolferLookChosen(TreeListItem *item);
int32_t OnCustomizeClubsClicked(GenericControl *control);
// The editor as it was left for the club screen: its name, rows, look and
// caddie, with the working golfer as the club screen leaves it (its new bag
// or the one it had). False when no editor was left for the clubs.
bool ReturnToGolferEditor();
int32_t OnGolferEditBack(GenericControl *control);
int32_t OnGolferEditContinue(GenericControl *control);

// The name the network editor proposes: the user's login name cut to the
// 15 characters of a golfer name, or the generic golfer name when there is
// none or the profiles could not be made from it.
void ProposedNetworkGolferName(char *out, size_t size);
