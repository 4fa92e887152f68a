/*
 * Implements the state changes of a control and the drawing calls tied to them. The setters alter
 * flag bits and then call the virtual Draw, Erase or OnStateChanged, which are empty in the base,
 * so the visible effect comes from derived classes. A zero redraw argument changes the state
 * silently.
 */
#include "ui/ui_control.h"

UiControl::UiControl() : rect_(kUnsetRect), refCount_(0) {}

// The count starts at zero because no list holds the control yet; UiScreen::AddControl raises it.
UiControl::UiControl(uint32_t flags, uint16_t id, uint16_t kind, uint16_t hotkey, UiScreen *owner)
    : rect_(kUnsetRect), flags_(flags), id_(id), kind_(kind), owner_(owner), refCount_(0), value_(0) {
  hotkeys_[0] = hotkey;
}

void UiControl::SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom) { rect_ = {left, top, right, bottom}; }

void UiControl::SetFlagBits(uint32_t mask, int on) {
  if (on)
    flags_ |= mask;
  else
    flags_ &= ~mask;
}

// A zero entry ends the list, so 65, 0, 66 counts as one hotkey.
int UiControl::HotkeyCount() const {
  int n = 0;
  while (n < kUiHotkeyCount && hotkeys_[n] != 0) ++n;
  return n;
}

void UiControl::Redraw() {
  Erase(0);
  Draw(0);
}

void UiControl::SetEnabled(int32_t on, int32_t redraw) {
  // A disabled control loses the focus flag without a state-change call.
  if (on)
    flags_ |= kUiEnabled;
  else
    flags_ &= ~(kUiEnabled | kUiFocused);
  if (redraw) Draw(0);
}

void UiControl::SetFocus(int32_t on) {
  // Pass exactly 0 or 1, the values HasFocus answers; an unchanged state then causes no redraw.
  if (on == HasFocus()) return;
  SetFlagBits(kUiFocused, on);
  OnStateChanged();
}

void UiControl::SetShown(int32_t on, int32_t redraw) {
  // The silent path leaves the focus flag alone, unlike hiding with a redraw.
  if (!redraw) {
    SetFlagBits(kUiShown, on);
    return;
  }
  if (on) {
    flags_ |= kUiShown;
    Draw(0);
  } else {
    // Erase runs before the bits go, so an override still sees the control as shown.
    Erase(0);
    flags_ &= ~(kUiShown | kUiFocused);
  }
}

void UiControl::SetActive(int32_t on, int32_t redraw) {
  // With redraw set, the enable step calls Draw even after hiding, so an override must test
  // kUiShown itself.
  SetShown(on, redraw);
  SetEnabled(on, redraw);
}

JW_Rect *UiControl::GetRect(JW_Rect *destination) {
  *destination = rect_;
  return destination;
}
