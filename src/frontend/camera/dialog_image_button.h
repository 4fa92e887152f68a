// The picture button of the in-game dialogs: an image button that paints
// its dialog's own background under every image it draws (never the page
// behind the dialog), and shows its focused look from the press of its
// hotkey to the release.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gfx/jw/jw_graphics.h"
#include "ui/controls/image_button.h"

class DialogImageButton : public ImageButton {
 public:
  using ImageButton::ImageButton;

  int32_t OnKeyDown(uint32_t key) override;
  int32_t OnKeyUp(uint32_t key) override;
  void Draw(int32_t present) override;
  void Erase(int32_t present) override;
};

// The erase callback of a dialog image button's images, the dialog as its
// context word: what lies under the image, then the dialog's background.
void RepaintDialogUnderImage(uintptr_t dialog, const JW_Rect *rect, int32_t present);
