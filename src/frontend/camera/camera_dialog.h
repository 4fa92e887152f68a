// The camera position dialog of the settings menu: a live picture of the
// player's view with hotspots that move the shot camera sideways and back
// or turn it, and Random, Reset, OK and Cancel. OK makes the picture the
// main view and keeps its offsets as the player's camera; nothing changes
// otherwise.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "scene/view.h"
#include "ui/dialog.h"

class GenericControl;

// About three degrees of the 16-bit circle.
inline constexpr int32_t gCameraRotateStep = 546;
inline constexpr int kCameraDialogControls = 10;

class CameraDialog : public ZelDialog {
 public:
  CameraDialog();
  ~CameraDialog() override;

  void Show(int32_t immediate) override;
  virtual void DrawTitle();
  void MoveSide(float delta);
  void MoveBack(float delta);
  void Rotate(int32_t delta);
  void ResetView();
  void RenderPreview(int32_t immediate);
  void UpdateArrowStates();

  UiControl *controls[kCameraDialogControls] = {};
  ViewProjection working;
  ViewProjection saved;
  uint32_t savedHeading = 0;
  JW_Rect preview{};
};

// The dialog's result: 1 after OK or Escape, 0 after Cancel.
int32_t RunCameraDialog();
int32_t CameraDialogAction(GenericControl *control);
void ApplyCameraDialogView(CameraDialog *dialog);
