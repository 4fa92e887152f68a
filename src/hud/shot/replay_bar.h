// The after-shot menu: a screen holding two pop-up lists near the lower
// right of the view, the choices after a shot (continue, gimme, replay,
// replay camera, mulligan, pick up, drop, stroke and distance, save shot)
// and the replay cameras. OnShotFinished switches the items and makes the
// bar the current screen; a key, a click or the bar's own countdown takes
// a choice, which is sent as a golf message (posted, or through the comm
// manager in a turn-order game) for the game's handler to run.
//
// One bar, gReplayBar (ui/screen_manager.h), made with the in-game screen
// and deleted with it.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "ui/ui_screen.h"

class PopupList;
struct TreeListItem;

// The countdown: the default is taken after 10 s without input, 15 s with
// the automatic-continue option.
inline constexpr uint32_t kMenuTimeoutMs = 10000;
inline constexpr uint32_t kMenuTimeoutAutoMs = 15000;
// The save-shot name: 15 characters.
inline constexpr uint32_t kShotNameSize = 16;
// Free space at or under which a shot is not saved.
inline constexpr uint64_t kShotSaveMinFree = 1416;

class ReplayBar : public UiScreen {
 public:
  ReplayBar();
  ~ReplayBar() override;

  int32_t OnKeyDown(uint32_t key) override;
  int32_t OnKeyUp(uint32_t key) override;
  int32_t OnMouseMove(int32_t x, int32_t y, uint32_t buttons) override;
  int32_t OnMouseDown(int32_t x, int32_t y, uint32_t buttons) override;
  int32_t OnMouseUp(int32_t x, int32_t y, uint32_t buttons) override;
  int32_t Update() override;
  void FocusControlAt(int32_t x, int32_t y, uint32_t button) override;

  // Items 0-11; other ids are ignored.
  void SetItemEnabled(int32_t item, bool on);
  bool ItemEnabled(int32_t item) const { return item >= 0 && item < 12 && itemEnabled[item]; }
  void BuildMenu();
  bool MainShown() const;
  bool CameraShown() const;
  void StopCountdown() { lastInputTick = 0; }
  void StartCountdown(uint32_t tick) { lastInputTick = tick; }
  // Stops the countdown, hides both lists, then continue, drop or stroke
  // and distance, the first that is on (none: only the hiding).
  void TakeDefault();
  void HideLists();
  // Makes the main list active and gives it the focus.
  void ShowMainList();
  // The camera list beside item 3's row, or closed again.
  void OpenCameraListIfOnItem3(int32_t y);

  PopupList *mainList = nullptr;
  PopupList *cameraList = nullptr;
  TreeListItem *defaultItem = nullptr;
  bool itemEnabled[12] = {};
  uint32_t lastInputTick = 0;  // 0: no countdown
  const char *labels[12] = {};
  int32_t item3Row = 3;
  int32_t cameraRow = 0;  // the camera list's remembered row
};

// 0, or 4 when the bar cannot be made.
int16_t CreateReplayBar();
ReplayBar *TheReplayBar();

// The choices. Each stops the countdown and hides the lists first (the
// list action does), sends its golf message and leaves no current screen.
void ChooseContinue();
void ChooseGimme();
void ChooseMulligan();
void ChooseDrop();
void ChooseStrokeAndDistance();
// Asks first; 1 when the message was sent, 0 when the player declined.
int32_t ChoosePickUp();
void ChooseSaveShot();
// Sends a golf message as the menu does.
void SendAfterShotMessage(uint32_t id);

// What the bar reaches that is built elsewhere (null-tolerant).
struct ReplayBarSeams {
  // A replay with the camera choice (0, 1, 2, 4, 6); the after-shot menu
  // comes back when it ends.
  void (*runReplay)(int32_t choice) = nullptr;
  // Whether a replay camera of the kind can be used (null: yes).
  bool (*cameraAllowed)(int32_t choice) = nullptr;
  // Saves the shot under the name: 0, or an error. The file's name is
  // written to fileName.
  int16_t (*saveShot)(const char *name, char *fileName, uint32_t size) = nullptr;
  // The free bytes of the saved-shots folder; false when unreadable.
  bool (*freeSpace)(uint64_t &bytes) = nullptr;
  void (*sendToGroup)(uint32_t id) = nullptr;
};
extern ReplayBarSeams gReplayBarSeams;
