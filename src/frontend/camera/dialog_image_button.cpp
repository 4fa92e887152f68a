/*
 * Adds focus and background repainting to the base button: a key the base takes (result 1) sets
 * focus on press and clears it on release, and Draw erases before it paints.
 */
#include "frontend/camera/dialog_image_button.h"

#include "gfx/jw/jw_graphics.h"
#include "ui/dialog.h"

int32_t DialogImageButton::OnKeyDown(uint32_t key) {
  const int32_t taken = GenericControl::OnKeyDown(key);
  if (taken == 1) SetFocus(1);
  return taken;
}

int32_t DialogImageButton::OnKeyUp(uint32_t key) {
  const int32_t taken = GenericControl::OnKeyUp(key);
  if (taken == 1) SetFocus(0);
  return taken;
}

void DialogImageButton::Draw(int32_t present) {
  if (!(flags_ & kUiShown)) return;
  Erase(0);
  ImageButton::Draw(present);
}

void DialogImageButton::Erase(int32_t present) {
  // Nothing drawn yet: nothing to repaint.
  if (rect_.right <= rect_.left || rect_.bottom <= rect_.top) return;
  // The underlay goes first because the background is painted over it. With any other owner, the
  // background page supplies the pixels.
  if (auto *dialog = dynamic_cast<ZelDialog *>(Owner())) {
    dialog->RestoreUnderlay(&rect_, 0);
    dialog->PaintBackground(&rect_, present);
    return;
  }
  JW_CopyWorldRect(&gPageWorlds[gWorkPage], &rect_, &gPageWorlds[gBackgroundPage], &rect_);
}

void RepaintDialogUnderImage(uintptr_t dialog, const JW_Rect *rect, int32_t present) {
  auto *owner = reinterpret_cast<ZelDialog *>(dialog);
  if (!owner || !rect) return;
  owner->RestoreUnderlay(rect, 0);
  owner->PaintBackground(rect, present);
}
