// The game-mode screen: New Game on the main menu and Back on the golfer
// selection lead here. The player picks one of 13 single-machine modes from
// a list and steps the mode's options with value buttons; every change goes
// into the current game object at once and into "LastGame.dat", so the
// settings outlive a return to the main menu. Continue leads to the golfer
// selection (the team cup to its own screens); Back, the logo and Esc to
// the main menu.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "ui/zel_menu.h"

class GenericControl;
class PushButton;
class TreeListBox;
struct TreeListItem;

inline constexpr int kModeListRows = 13;
// Mode id of each list row, top to bottom.
extern const uint16_t gModeListOrder[kModeListRows];

// The screen's working copy of the game's settings; it outlives the screen.
struct ModeSettings {
  uint16_t mode = 0;
  uint16_t rounds = 1;      // 1, 2 or 4
  uint16_t holeCount = 9;   // 18 or 9
  uint16_t startHole = 0;   // 0 or 9
  uint32_t shotClock = 0;   // 0 off, else 10-60 seconds in steps of 5
  uint32_t fastPlay = 1;
  uint32_t wind = 1;        // 0 calm, 1 breezy, 2 strong
  uint32_t gusts = 0;
  uint32_t fairways = 1;    // 0 dry, 1 normal, 2 damp
  uint32_t rough = 0;       // 0 light, 1 heavy
  uint32_t greens = 1;      // 0 fast, 1 normal, 2 slow
  uint32_t skill = 2;       // 0-4
};
extern ModeSettings gModeSettings;

// The option rows, in their order on the screen.
enum ModeOptionRow : int {
  kRowRounds,
  kRowHoles,
  kRowShotClock,
  kRowFastPlay,
  kRowSkill,
  kRowWind,
  kRowGusts,
  kRowFairways,
  kRowRough,
  kRowGreens,
  kModeOptionRows
};

class GameModeScreen : public ZelMenu {
 public:
  GameModeScreen();
  ~GameModeScreen() override;
  int32_t OnKeyDown(uint32_t key) override;
  void DrawAll(int32_t present) override;
  void MoveFocus(uint32_t key) override;
  void Show(int32_t present) override;
  void Hide(int32_t present) override;

  // Each option row: its title and its value button.
  PushButton *labels_[kModeOptionRows] = {};
  PushButton *values_[kModeOptionRows] = {};
};

extern GameModeScreen *gGameModeScreen;
extern TreeListBox *gModeList;

// The display name of a list row (another value: the first mode name).
const char *GetGameModeName(int32_t row);
// The description index of a mode id, and the description of that index.
int32_t ModeDescriptionIndex(uint16_t mode);
const char *GetModeDescription(int32_t n);
// The list row of a mode id, -1 when the list does not hold it.
int32_t ModeListRow(uint16_t mode);

int32_t OpenGameModeScreen(GenericControl *unused);
void ApplyModeSettings(int32_t unused);
int32_t OnModeChosen(TreeListItem *item);
void ArrangeOptionsForMode(int32_t unused);
void HighlightFirstOption();
void MarkOptionClicked(PushButton *clicked);
int32_t ContinueFromModeScreen(GenericControl *control);

// The option values: the list index a row shows for the settings (values
// off the list show the nearest listed one), the number of entries, and
// the settings a list index stands for.
int32_t OptionIndex(ModeOptionRow row, const ModeSettings &settings);
int32_t OptionCount(ModeOptionRow row);
void SetOptionIndex(ModeOptionRow row, int32_t index, ModeSettings &settings);
// One click on a row's value: forward, or backward for a right click.
void StepOption(ModeOptionRow row, bool back, ModeSettings &settings);
// The value text a row shows for the settings.
const char *OptionText(ModeOptionRow row, const ModeSettings &settings);
