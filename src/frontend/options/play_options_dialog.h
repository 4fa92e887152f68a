// The play options dialog: during play the golfer on turn changes the play
// settings of their golfer record (level, shaft, tees, the aids, mulligans,
// course management and the swing type). A level fills the others with its
// presets; changing one setting afterwards makes the level custom. OK
// writes the record back, saves a user golfer's profile and brings the
// game up to date with what changed.
#pragma once

#include <cstdint>

#include "ui/dialog.h"

class GenericControl;

// The control ids: Cancel, OK, then the fifteen choices.
enum PlayOptionId : uint16_t {
  kPlayCancel = 0,
  kPlayOk = 1,
  kPlayLevel = 2,
  kPlayShaft = 3,
  kPlayTees = 4,
  kPlayTapIns = 5,
  kPlayRiskMeter = 6,
  kPlayPowerGuide = 7,
  kPlayTargetingArc = 8,
  kPlayClubCaddie = 9,
  kPlayGreenReader = 10,
  kPlayPuttingArrow = 11,
  kPlayPuttingCaddie = 12,
  kPlayMulligans = 13,
  kPlayHandicap = 14,
  kPlayCourseManagement = 15,
  kPlaySwingType = 16,
  kPlayControlCount = 17,
};

// One list per choice (ids 2-16): the label, the values, the end.
inline constexpr int kPlayOptionListCount = 15;
inline constexpr int kPlayOptionListSize = 22;
extern const char *gPlayOptionLists[kPlayOptionListCount][kPlayOptionListSize];

class PlayOptionsDialog : public ZelDialog {
 public:
  PlayOptionsDialog();
  ~PlayOptionsDialog() override;
  void Show(int32_t present) override;
  void InitChoices();

  DialogChoiceButton *Choice(int id) const;
  int32_t Index(int id) const;
  void SetChoice(int id, int32_t index);
  bool Enabled(int id) const;

  GenericControl *controls_[kPlayControlCount] = {};
  float scale_ = 1.0f;
  int32_t level_ = 0;         // the level when the dialog opened
  int32_t puttingArrow_ = 0;  // the putting-arrow flag when the dialog opened
};

// The values read when the choices were set up, to tell what OK changed.
struct PlayOptionsOldValues {
  int32_t level, shaft, tees, targetingArc, powerGuide, clubCaddie, greenReader;
  uint32_t swingKind;
};
extern PlayOptionsOldValues gPlayOptionsOld;

// The level presets (choice indices) of levels 0-3: shaft, tees, mulligans,
// power guide, putting caddie, putting arrow, targeting arc, club caddie,
// green reader.
inline constexpr int kPlayPresetIds[9] = {kPlayShaft,         kPlayTees,          kPlayMulligans,
                                          kPlayPowerGuide,    kPlayPuttingCaddie, kPlayPuttingArrow,
                                          kPlayTargetingArc,  kPlayClubCaddie,    kPlayGreenReader};
inline constexpr int32_t kPlayLevelPresets[4][9] = {
    {1, 0, 1, 1, 1, 1, 0, 1, 1},
    {0, 1, 1, 0, 1, 1, 0, 1, 1},
    {2, 3, 0, 0, 0, 0, 1, 0, 1},
    {2, 3, 1, 0, 1, 1, 0, 1, 1},
};

// The dialog's result: 1 after OK (and after Esc), 0 after Cancel.
int32_t RunPlayOptionsDialog();
int32_t PlayOptionsAction(GenericControl *control);
// True when the dialog is to be presented again.
bool PlayOptionsOnChoiceChanged(PlayOptionsDialog *dialog, GenericControl *control, int id);
void PlayOptionsSetLevel(PlayOptionsDialog *dialog, int32_t level);
void ApplyPlayOptions(PlayOptionsDialog *dialog);
// False when the player on turn is one of the built-in golfers.
bool IsCurrentGolferUserGolfer();

// The game's swing restriction (0 any, 1 click swing only, 2 mouse swing
// only): bits 4-7 of the network game's options.
uint32_t SwingRestriction();
bool SwingRestrictionAllowsMouse();
bool SwingRestrictionAllowsClick();
