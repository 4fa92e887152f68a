// What the in-game options dialogs share: their size by display mode, the
// layout scale, their OK and Cancel buttons, their choice rows and the
// numbered dialog texts.
#pragma once

#include <cstdint>

#include "ui/dialog.h"

class GenericControl;

// The dialog's width and height in the current display mode (640 x 460 up
// to 896 x 644); the layout scale is width / 640.
int32_t OptionsDialogWidth();
int32_t OptionsDialogHeight();

// Text n of the dialog strings, numbered from 1 ("" when absent).
const char *DialogStrText(int n);
// A text that is never null.
inline const char *OrEmpty(const char *t) { return t ? t : ""; }

// The standard colours of the dialogs' buttons and values.
inline constexpr uint32_t kOptionsNormal = 0xFF00308F, kOptionsDisabled = 0xFF5B5B5B, kOptionsFocused = 0xFFD40139;

// A centred text button at (x, y) inside the dialog, in its second font,
// with the menu sound and help given; null when it could not be added.
DialogButton *AddOptionsButton(ZelDialog *dialog, int32_t x, int32_t y, const char *caption, uint16_t id,
                               int32_t menuSound, const char *help, int32_t (*action)(GenericControl *));
// A choice row at (x, y) inside the dialog, in its first font: the label in
// black left of x, the value right of it in the standard colours.
DialogChoiceButton *AddOptionsChoice(ZelDialog *dialog, int32_t x, int32_t y, const char *const *list, uint16_t id,
                                     int32_t (*action)(GenericControl *));

// A control's look after an enable change or a new value.
void RedrawControl(GenericControl *control);

// Animations suspended around a modal dialog, the earlier state put back.
class ScopedAnimationPause {
 public:
  ScopedAnimationPause();
  ~ScopedAnimationPause();
  ScopedAnimationPause(const ScopedAnimationPause &) = delete;
  ScopedAnimationPause &operator=(const ScopedAnimationPause &) = delete;

 private:
  uint32_t was_;
};
