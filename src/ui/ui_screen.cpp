/*
 * Holds a screen's controls in a reference-counted list and drives them with events, updates and
 * drawing. Pointer events and keys are offered to one control after another until one answers
 * non-zero. The focus follows the pointer when it moves and the navigation keys otherwise, and
 * focus_ only borrows a control that the list keeps alive. LockList locks the list on first use
 * and keeps the pointer, so code that appends must give the lock back first.
 */
#include "ui/ui_screen.h"

#include "gfx/jw/cursor.h"
#include "gfx/jw/jw_graphics.h"
#include "platform/winmsg.h"
#include "sys/appstate.h"
#include "ui/ui_control.h"

// Shared by all screens: the pointer position at which the focus was last settled.
int32_t gLastPointerX = -1;
int32_t gLastPointerY = -1;

namespace {

// The list's element-release callback: the last list to let go deletes.
void ReleaseControl(void *element) {
  // The list passes the address of its slot, which holds a control pointer, hence the double
  // indirection.
  UiControl *control = *static_cast<UiControl **>(element);
  if (!control || control->refCount_ == 0) return;
  if (--control->refCount_ == 0) delete control;
}

// The high bit means the key is down at this moment.
bool ShiftHeld() { return (PLAT_GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0; }

}  // namespace

UiScreen::~UiScreen() {
  if (!list_) return;
  if (locked_) JW_MemUnlockHandle(list_);
  locked_ = nullptr;
  HandleArrayDispose(list_, 1);
  list_ = 0;
}

// Resetting the remembered position makes the next Update see a moved pointer and focus the
// control under it. When the list already exists it is kept and capacity has no effect.
int16_t UiScreen::Init(uint32_t capacity) {
  gLastPointerX = -1;
  gLastPointerY = -1;
  if (!list_) list_ = HandleArrayCreate(capacity, sizeof(UiControl *), ReleaseControl);
  return list_ ? 0 : JW_ERR_MEMFULL;
}

// The returned pointer is good only until AddControl unlocks the list, so don't keep it across an
// append.
HandleArrayHeader *UiScreen::LockList() {
  if (!locked_ && list_) locked_ = static_cast<HandleArrayHeader *>(JW_MemLockHandle(list_));
  return locked_;
}

uint32_t UiScreen::ControlCount() {
  HandleArrayHeader *h = LockList();
  return h ? h->count : 0;
}

// An index past the end gives null, which the loops rely on when a handler shortens the list.
UiControl *UiScreen::ControlAt(uint32_t index) {
  HandleArrayHeader *h = LockList();
  if (!h || index >= h->count) return nullptr;
  return *reinterpret_cast<UiControl **>(HandleArrayElement(h, index));
}

int16_t UiScreen::AddControl(UiControl *control) {
  if (!list_) {
    if (int16_t err = Init(20)) return err;
  }
  // The append works through the handle, so the cached pointer is dropped here and the next
  // LockList fetches a fresh one.
  if (locked_) {
    JW_MemUnlockHandle(list_);
    locked_ = nullptr;
  }
  const int16_t err = HandleArrayAppend(list_, &control, 1);
  // Counted only after a successful append, so after a failure this list holds no claim on the
  // control. One control in two lists has a count of 2.
  if (err == 0 && control) ++control->refCount_;
  return err;
}

UiControl *UiScreen::RemoveControl(UiControl *control) {
  HandleArrayHeader *h = LockList();
  if (!h) return nullptr;
  if (!HandleArrayRemoveItem(h, &control)) return nullptr;
  // Keeps later events from going to a control that has left the list; its focus flag is not
  // touched.
  if (focus_ == control) focus_ = nullptr;
  return control;
}

// ---- mouse ------------------------------------------------------------------------

int32_t UiScreen::OfferPointer(PointerEvent event, int32_t x, int32_t y, uint32_t buttons) {
  const uint32_t n = ControlCount();
  // TopDown works with the count taken at the start, while the second test ends the loop early if
  // a handler has removed controls.
  for (uint32_t i = 0; i < n && i < ControlCount(); ++i) {
    UiControl *c = ControlAt(TopDown(i, n));
    if (c && (c->*event)(x, y, buttons)) return 1;
  }
  return 0;
}

int32_t UiScreen::OnMouseMove(int32_t x, int32_t y, uint32_t buttons) {
  // In capture mode the focus control alone gets moves, and presses and releases are dropped.
  if (captureMode_) return focus_ ? focus_->OnMouseMove(x, y, buttons) : 0;
  return OfferPointer(&UiControl::OnMouseMove, x, y, buttons);
}

int32_t UiScreen::OnMouseDown(int32_t x, int32_t y, uint32_t buttons) {
  if (captureMode_) return 0;
  // The focus is settled before the event is offered, so the handlers already see the control
  // under the pointer as focused.
  FocusControlAt(x, y, 255);
  lastDownX_ = static_cast<int16_t>(x);
  lastDownY_ = static_cast<int16_t>(y);
  return OfferPointer(&UiControl::OnMouseDown, x, y, buttons);
}

int32_t UiScreen::OnMouseUp(int32_t x, int32_t y, uint32_t buttons) {
  if (captureMode_) return 0;
  FocusControlAt(x, y, 255);
  return OfferPointer(&UiControl::OnMouseUp, x, y, buttons);
}

void UiScreen::FocusControlAt(int32_t x, int32_t y, uint32_t button) {
  // While a button is held the focus stays put, even when the pointer is dragged off the control.
  if (gMouseButtonDown) return;
  // The present focus control wins as long as it is hit, even if another one overlaps it.
  if (focus_ && focus_->IsActive() && focus_->HitTest(x, y, button)) return;
  if (focus_) {
    UiControl *old = focus_;
    // Cleared before the call, so code run by the state change no longer finds the old control as
    // the focus.
    focus_ = nullptr;
    old->SetFocus(0);
  }
  const uint32_t n = ControlCount();
  for (uint32_t i = 0; i < n; ++i) {
    UiControl *c = ControlAt(TopDown(i, n));
    // A text entry never takes the focus from the pointer; the search goes on to the controls
    // after it.
    if (c && c->IsActive() && c->HitTest(x, y, button) && c->Kind() != kUiKindTextEntry) {
      focus_ = c;
      c->SetFocus(1);
      return;
    }
  }
}

// ---- update and drawing -------------------------------------------------------------

int32_t UiScreen::Update() {
  if (!IsAppActive()) return 1;
  if (captureMode_) {
    if (focus_) focus_->Update();
    return 1;
  }
  int16_t mx = 0, my = 0;
  JW_GetMousePos(&mx, &my);
  const int32_t x = mx, y = my;
  // Only a moved pointer changes the focus, so a choice made with the keys survives while the
  // mouse rests.
  if (x != gLastPointerX || y != gLastPointerY) {
    FocusControlAt(x, y, 0);
    gLastPointerX = x;
    gLastPointerY = y;
  }
  for (uint32_t i = 0; i < ControlCount(); ++i) {
    UiControl *c = ControlAt(i);
    // A control that answers 0 ends the pass, and the remaining controls wait for the next frame.
    if (c && !c->Update()) return 0;
  }
  return 1;
}

// With stackingOrder_ set, drawing runs from the last entry to the first, so entry 0 ends on top:
// three controls are drawn 2, 1, 0.
void UiScreen::DrawAll(int32_t present) {
  const uint32_t n = ControlCount();
  for (uint32_t i = 0; i < n; ++i)
    if (UiControl *c = ControlAt(stackingOrder_ ? n - 1 - i : i)) c->Draw(present);
}

void UiScreen::EraseAll(int32_t present) {
  const uint32_t n = ControlCount();
  for (uint32_t i = 0; i < n; ++i)
    if (UiControl *c = ControlAt(stackingOrder_ ? n - 1 - i : i)) c->Erase(present);
}

// ---- keys ---------------------------------------------------------------------------

int32_t UiScreen::OnKeyDown(uint32_t key) {
  bool move = false;
  if (keyboardNav_) {
    if (key == kUiKeyTab) {
      move = tabNav_ != 0;
    } else {
      // The list box is asked before the focus walk, so arrows it uses move inside it and only
      // refused ones leave it.
      if (focus_ && focus_->Kind() == kUiKindListBox && focus_->OnKeyDown(key)) return 1;
      if (((key == kUiKeyDown || key == kUiKeyUp) && upDownNav_) ||
          ((key == kUiKeyLeft || key == kUiKeyRight) && leftRightNav_)) {
        move = true;
      } else if (key == kUiKeyEnter && focus_) {
        // A text entry handles Enter as a key and its answer is passed back; other kinds are
        // activated and the key counts as taken.
        if (focus_->Kind() == kUiKindTextEntry) return focus_->OnKeyDown(kUiKeyEnter);
        focus_->Activate(kUiKeyEnter);
        return 1;
      }
    }
  }
  if (move) {
    if (captureMode_) return 0;
    MoveFocus(key);
    return 1;
  }
  for (uint32_t i = 0; i < ControlCount(); ++i) {
    UiControl *c = ControlAt(i);
    if (c && c->OnKeyDown(key)) return 1;
  }
  return key == kUiKeyF1 ? CallKeyHandler(kUiKeyF1) : 0;
}

int32_t UiScreen::OnKeyUp(uint32_t key) {
  for (uint32_t i = 0; i < ControlCount(); ++i) {
    UiControl *c = ControlAt(i);
    if (c && c->OnKeyUp(key)) return 1;
  }
  return 0;
}

int32_t UiScreen::CallKeyHandler(uint32_t key) { return keyCallback_ ? keyCallback_(this, focus_, key) : 0; }

// ---- the focus walk -------------------------------------------------------------------

UiControl *UiScreen::FirstControl() {
  walk_ = 0;
  UiControl *c = ControlAt(0);
  return c ? c->FocusFirst() : nullptr;
}

UiControl *UiScreen::NextControl() {
  if (walk_ < 0) walk_ = 0;
  UiControl *c = ControlAt(static_cast<uint32_t>(walk_));
  if (!c) return nullptr;
  if (UiControl *inner = c->FocusNext()) return inner;
  ++walk_;
  c = ControlAt(static_cast<uint32_t>(walk_));
  return c ? c->FocusFirst() : nullptr;
}

UiControl *UiScreen::LastControl() {
  const uint32_t n = ControlCount();
  if (n == 0) return nullptr;
  walk_ = static_cast<int32_t>(n - 1);
  return ControlAt(n - 1)->FocusLast();
}

UiControl *UiScreen::PrevControl() {
  if (walk_ < 0) return nullptr;
  const uint32_t n = ControlCount();
  if (n == 0) return nullptr;
  // A forward walk leaves walk_ one past the end, so it is pulled back to the last entry here.
  if (static_cast<uint32_t>(walk_) >= n) walk_ = static_cast<int32_t>(n - 1);
  if (UiControl *inner = ControlAt(static_cast<uint32_t>(walk_))->FocusPrev()) return inner;
  // Once this reaches -1, further backward calls return null, and NextControl starts again at
  // entry 0.
  if (--walk_ < 0) return nullptr;
  return ControlAt(static_cast<uint32_t>(walk_))->FocusLast();
}

// Only Tab without Shift stops at controls marked kUiSkipArrowFocus; arrows and Shift+Tab pass
// over them.
bool UiScreen::FocusWalkQualifies(UiControl *c, bool forwardTab) {
  if (!c || !c->IsActive() || c->Kind() == kUiKindTextEntry) return false;
  return forwardTab || !(c->Flags() & kUiSkipArrowFocus);
}

void UiScreen::MoveFocus(uint32_t key) {
  bool forward;
  bool forwardTab = false;
  if (key == kUiKeyDown || key == kUiKeyRight) {
    forward = true;
  } else if (key == kUiKeyUp || key == kUiKeyLeft) {
    forward = false;
  } else if (key == kUiKeyTab) {
    forward = !ShiftHeld();
    forwardTab = forward;
  } else {
    return;
  }
  const uint32_t n = ControlCount();
  if (n == 0) return;
  // The start: the entry after (or before) the focus control, or the first
  // (or last) entry when there is none. One lap at most.
  int64_t focusAt = -1;
  for (uint32_t i = 0; focus_ && i < n; ++i)
    if (ControlAt(i) == focus_) focusAt = i;
  int64_t at;
  // Positions wrap around the list. With four entries, forward from 3 gives 4 % 4 = 0, and
  // backward from 0 gives (0 + 4 - 1) % 4 = 3; adding n keeps the remainder from going negative.
  if (focusAt < 0)
    at = forward ? 0 : int64_t{n} - 1;
  else
    at = forward ? (focusAt + 1) % n : (focusAt + n - 1) % n;
  // With a focus control in the list, one step fewer keeps the lap from coming back to it: four
  // entries give three tries.
  const uint32_t steps = focusAt < 0 ? n : n - 1;
  for (uint32_t s = 0; s < steps; ++s) {
    walk_ = static_cast<int32_t>(at);
    UiControl *entry = ControlAt(static_cast<uint32_t>(at));
    UiControl *c = entry ? (forward ? entry->FocusFirst() : entry->FocusLast()) : nullptr;
    // If no entry qualifies the loop runs out and the focus stays where it was.
    if (FocusWalkQualifies(c, forwardTab)) {
      if (focus_) focus_->SetFocus(0);
      focus_ = c;
      c->SetFocus(1);
      return;
    }
    at = forward ? (at + 1) % n : (at + n - 1) % n;
  }
}

// ---- the rest -----------------------------------------------------------------------

void UiScreen::SetFocusControl(UiControl *control) {
  focus_ = control;
  int16_t x = 0, y = 0;
  JW_GetMousePos(&x, &y);
  gLastPointerX = x;
  gLastPointerY = y;
}

// Switching either way forgets the focus control without calling its SetFocus. After switching on,
// SetFocusControl must name one, or moves and updates reach nobody.
void UiScreen::SetCaptureMode(int32_t on) {
  captureMode_ = on;
  focus_ = nullptr;
}

// Hiding this way erases each control and clears its focus flag, but focus_ still points to the
// same control.
void UiScreen::ShowAllControls(int32_t on) {
  for (uint32_t i = 0; i < ControlCount(); ++i)
    if (UiControl *c = ControlAt(i)) c->SetShown(on, 1);
}

// Changes the flags without drawing, so the new look appears at the next draw.
void UiScreen::EnableAllControls(int32_t on) {
  for (uint32_t i = 0; i < ControlCount(); ++i)
    if (UiControl *c = ControlAt(i)) c->SetEnabled(on, 0);
}

// The count is read again each round, so controls appended by the function are visited too.
void UiScreen::ForEachControl(void (*function)(UiControl *, void *), void *argument) {
  for (uint32_t i = 0; i < ControlCount(); ++i)
    if (UiControl *c = ControlAt(i)) function(c, argument);
}
