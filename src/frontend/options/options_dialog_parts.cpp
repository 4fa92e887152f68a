/*
 * Supplies the in-game options dialogs with their size, texts and controls, so that they look and
 * behave alike. The two Add functions create a control at a place relative to the dialog, style
 * it, attach the action and hand it to the dialog, which must already have its position and fonts.
 */
#include "frontend/options/options_dialog_parts.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "audio/sound_object.h"
#include "gfx/font/fnp.h"
#include "scene/anims/anim_list.h"
#include "sys/appstate.h"
#include "ui/game_text.h"

namespace {
// Indexed by display mode. Width and height grow together: 896 / 640 and 644 / 460 are both 1.4,
// so one scale serves both directions.
constexpr int32_t kWidth[5] = {640, 640, 767, 896, 896};
constexpr int32_t kHeight[5] = {460, 460, 551, 644, 644};
// A mode outside the tables takes the nearest end.
int32_t ModeIndex() { return std::clamp<int32_t>(gDisplayModeIndex, 0, 4); }
}  // namespace

int32_t OptionsDialogWidth() { return kWidth[ModeIndex()]; }
int32_t OptionsDialogHeight() { return kHeight[ModeIndex()]; }

// Text 53 is entry 52 of the array; a null entry gives "" too.
const char *DialogStrText(int n) {
  return n >= 1 && n <= static_cast<int>(std::size(gDialogStr)) ? OrEmpty(gDialogStr[n - 1]) : "";
}

DialogButton *AddOptionsButton(ZelDialog *dialog, int32_t x, int32_t y, const char *caption, uint16_t id,
                               int32_t menuSound, const char *help, int32_t (*action)(GenericControl *)) {
  auto *button = new (std::nothrow) DialogButton(dialog->x_ + x, dialog->y_ + y, OrEmpty(caption), dialog->font2_,
                                                 dialog, 0, kFnpCentre, id, 0, kUiEnabled | kUiShown, 0, nullptr);
  if (!button) return nullptr;
  button->SetColours(kOptionsNormal, kOptionsDisabled, kOptionsFocused, kOptionsFocused);
  button->SetActive(1, 0);
  button->SetAction(action);
  // Lets go of the button's present sound before the pointer is replaced below.
  button->ReleaseSound();
  button->clickSound_ = GetMenuSound(menuSound);
  // A non-zero result means the dialog did not take the control, so it is still ours to delete.
  if (dialog->AddControl(button) != 0) {
    delete button;
    return nullptr;
  }
  dialog->SetControlHelp(button, help);
  return button;
}

DialogChoiceButton *AddOptionsChoice(ZelDialog *dialog, int32_t x, int32_t y, const char *const *list, uint16_t id,
                                     int32_t (*action)(GenericControl *)) {
  auto *choice = new (std::nothrow) DialogChoiceButton(dialog->x_ + x, dialog->y_ + y, list, dialog->font1_, dialog, 0,
                                                       id, kUiEnabled | kUiShown, 0xFF000000, kOptionsNormal);
  if (!choice) return nullptr;
  choice->SetColours(kOptionsNormal, kOptionsDisabled, kOptionsFocused, kOptionsFocused);
  choice->shadowColour_ = 0;
  choice->SetAction(action);
  if (dialog->AddControl(choice) != 0) {
    delete choice;
    return nullptr;
  }
  return choice;
}

// Erased first, so that the old look does not show through the new one.
void RedrawControl(GenericControl *control) {
  if (!control) return;
  control->Erase(0);
  control->Draw(0);
}

// Keeping the earlier state rather than clearing it lets pauses nest: an inner one ends without
// waking the animations.
ScopedAnimationPause::ScopedAnimationPause() : was_(AnimationsSuspended()) { SetAnimationsSuspended(1); }
ScopedAnimationPause::~ScopedAnimationPause() { SetAnimationsSuspended(was_); }
