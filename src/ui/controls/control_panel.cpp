/*
 * Lets a group of children answer as one control: focus questions go to the embedded screen's
 * focused child and give 0 when there is none.
 */
#include "ui/controls/control_panel.h"

ControlPanel::ControlPanel() : UiControl(kUiEnabled | kUiShown, 0, 0, 0, nullptr) {}

int32_t ControlPanel::MatchHotkey(uint32_t key) {
  // Tab and the arrows move the focus among the children first.
  screen_.MoveFocus(key);
  UiControl *focus = screen_.FocusControl();
  return focus ? focus->MatchHotkey(key) : 0;
}

// The screen moves its focus to the point first; the answer is then whether the focused child has
// the focus.
int32_t ControlPanel::HitTest(int32_t x, int32_t y, uint32_t button) {
  screen_.FocusControlAt(x, y, button);
  UiControl *focus = screen_.FocusControl();
  return focus ? focus->HasFocus() : 0;
}

void ControlPanel::SetFocus(int32_t on) {
  if (UiControl *focus = screen_.FocusControl()) focus->SetFocus(on);
}

int32_t ControlPanel::HasFocus() {
  UiControl *focus = screen_.FocusControl();
  return focus ? focus->HasFocus() : 0;
}

// One active child anywhere in the list is enough; the focused one is merely asked first.
int32_t ControlPanel::IsActive() {
  if (UiControl *focus = screen_.FocusControl(); focus && focus->IsActive()) return 1;
  for (UiControl *c = screen_.FirstControl(); c; c = screen_.NextControl()) {
    if (c->IsActive()) return 1;
  }
  return 0;
}

void ControlPanel::SetKeyNavigation(const int32_t &on) {
  screen_.tabNav_ = on;
  screen_.upDownNav_ = on;
  screen_.leftRightNav_ = on;
}
