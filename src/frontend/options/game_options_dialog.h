// The game options dialog: the view preferences every player and game
// shares (the hole map, the full-screen and picture-in-picture cameras, the
// aim marker, the terrain and green grids, the hardware view option) and
// the current game's fast play. OK writes them into the preferences record
// and its file at once; the caller redraws the game screen.
#pragma once

#include <cstdint>

#include "ui/dialog.h"

class GenericControl;

enum GameOptionId : uint16_t {
  kGameOptCancel = 0,
  kGameOptOk = 1,
  kGameOptHoleMap = 2,
  kGameOptFullCamera = 3,
  kGameOptPipCamera = 4,
  kGameOptAimMarker = 5,
  kGameOptTerrainGrid = 6,
  kGameOptGreenGrid = 7,
  kGameOptHardwareView = 8,
  kGameOptFastPlay = 9,
  kGameOptControlCount = 10,
};

inline constexpr int kGameOptionListCount = 8;
inline constexpr int kGameOptionListSize = 10;
extern const char *gGameOptionLists[kGameOptionListCount][kGameOptionListSize];

// Choice index to stored value; a stored value not in a table shows index 0.
inline constexpr int32_t kFullCameraValues[7] = {0, 1, 2, 3, 7, 4, 6};
inline constexpr int32_t kPipCameraValues[5] = {0, 3, 1, 2, 6};
inline constexpr int32_t kAimMarkerValues[3] = {0, 1, 2};
inline constexpr int32_t kGreenGridValues[6] = {0, 1, 2, 3, 4, 5};
int32_t FullCameraIndex(int32_t value);
int32_t PipCameraIndex(int32_t value);

class GameOptionsDialog : public ZelDialog {
 public:
  GameOptionsDialog();
  void Show(int32_t present) override;
  virtual void DrawTitle();
  void InitChoices();

  DialogChoiceButton *Choice(int id) const;
  int32_t Index(int id) const;

  GenericControl *controls_[kGameOptControlCount] = {};
};

// 1 after OK (and Esc), 0 after Cancel.
int32_t RunGameOptionsDialog();
int32_t GameOptionsAction(GenericControl *control);
void ApplyGameOptions(GameOptionsDialog *dialog);
