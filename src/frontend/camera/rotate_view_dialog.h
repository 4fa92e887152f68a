// The view rotation dialog: the view turned about its eye in steps of about
// three degrees over a live picture of the hole; OK (or Escape) keeps the
// new heading for the main view, Cancel leaves it as it was.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "scene/view.h"
#include "ui/dialog.h"

class GenericControl;
class ShapeFile;

inline constexpr int32_t kRotateViewStep = 546;
inline constexpr int kRotateViewControls = 5;

class RotateViewDialog : public ZelDialog {
 public:
  explicit RotateViewDialog(int32_t mode);
  ~RotateViewDialog() override;

  void Show(int32_t immediate) override;
  void RenderPreview(int32_t immediate);

  int32_t dialogMode = 0;
  std::array<UiControl *, kRotateViewControls> controls{};
  ViewProjection working;
  uint32_t savedHeading = 0;
  uint32_t currentHeading = 0;
  JW_Rect preview{};
  // The arrows' art, shared by each button's three images.
  ShapeFile *arrowArt[2] = {};
};

// The dialog's result (1 after OK or Escape, 0 after Cancel); after 1 the
// main view takes the dialog's heading.
int32_t RunRotateViewDialog(int32_t mode);
int32_t RotateViewDialogAction(GenericControl *control);
// The dialog's size by display mode 0-4.
void RotateViewDialogSize(int32_t mode, int32_t *width, int32_t *height);
