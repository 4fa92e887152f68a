/*
 * Runs the common behaviour of a clickable control (hit test, hotkeys, click sound, blink, erase)
 * and paints shaded frames. A mouse click or hotkey marks the control pending through Activate;
 * Update waits for the sound to end and posts a message with the control's handle;
 * RunDeferredClick turns the handle back into a control and fires its action. A control deleted in
 * between is simply not found. With the mouse, controls that act on press skip this path and fire
 * straight from Update while held.
 */
#include "ui/generic_control.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#include "audio/sound_object.h"
#include "gfx/cora/window.h"
#include "gfx/jw/cursor.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "sys/appstate.h"
#include "sys/frame_due.h"
#include "sys/golf_prefs.h"
#include "sys/jw/jw_error.h"
#include "sys/util/rand.h"
#include "ui/screen_manager.h"

namespace {

// ---- click handles ----------------------------------------------------------------
// A handle is (generation << 32) | slot + 1. A slot's generation grows when
// its control is deleted, so an old handle no longer matches.
struct ClickSlot {
  GenericControl *control = nullptr;
  // The first control in slot 0 gets handle 0x100000001. Once it is deleted, the next one placed
  // there gets 0x200000001, and a queued message with the old handle finds nothing.
  uint32_t generation = 1;
};
std::mutex gSlotLock;
std::vector<ClickSlot> gSlots;
std::vector<uint32_t> gFreeSlots;

intptr_t RegisterControl(GenericControl *control) {
  std::lock_guard<std::mutex> lock(gSlotLock);
  uint32_t slot;
  if (!gFreeSlots.empty()) {
    slot = gFreeSlots.back();
    gFreeSlots.pop_back();
  } else {
    slot = static_cast<uint32_t>(gSlots.size());
    gSlots.emplace_back();
  }
  gSlots[slot].control = control;
  return static_cast<intptr_t>((static_cast<uint64_t>(gSlots[slot].generation) << 32) | (slot + 1));
}

void RetireHandle(intptr_t handle) {
  std::lock_guard<std::mutex> lock(gSlotLock);
  const uint64_t h = static_cast<uint64_t>(handle);
  const uint32_t slot = static_cast<uint32_t>(h & 0xFFFFFFFFu) - 1;
  if (slot >= gSlots.size()) return;
  gSlots[slot].control = nullptr;
  ++gSlots[slot].generation;
  gFreeSlots.push_back(slot);
}

GenericControl *LookupHandle(intptr_t handle) {
  std::lock_guard<std::mutex> lock(gSlotLock);
  const uint64_t h = static_cast<uint64_t>(handle);
  const uint32_t slot = static_cast<uint32_t>(h & 0xFFFFFFFFu) - 1;
  if (slot >= gSlots.size() || gSlots[slot].generation != static_cast<uint32_t>(h >> 32)) return nullptr;
  return gSlots[slot].control;
}

// ---- the shared blink ----------------------------------------------------------------
bool gBlinkStarted = false;
uint32_t gBlinkTick = 0;
bool gBlinkPhase = false;

bool ModifierHeld() {
  return (PLAT_GetAsyncKeyState(VK_CONTROL) & 0x8000) || (PLAT_GetAsyncKeyState(VK_MENU) & 0x8000);
}

uint32_t FoldUpper(uint32_t key) { return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key; }

JW_GraphicsWorld *DrawPage() { return &gPageWorlds[gWorkPage]; }
JW_GraphicsWorld *BackgroundPage() { return &gPageWorlds[gBackgroundPage]; }

// The noise start byte of the shaded frames.
uint8_t gShadeNoiseStart = 37;

}  // namespace

bool ClickSoundsOn() { return gGolfPrefs.GetMenuSounds() && gGolfPrefs.GetGameSounds(); }

// ---- construction ------------------------------------------------------------------

GenericControl::GenericControl(UiScreen *owner, uint16_t hotkey, uint16_t id, uint16_t kind, uint32_t flags,
                               uint32_t style, const char *soundName)
    : UiControl(flags, id, kind, hotkey, owner), HelpPopup(kHelpFramed), style_(style) {
  rect_ = kUnsetRect;
  // A named sound belongs to the control; without a name it borrows the shared menu sound, which
  // ReleaseSound must not delete.
  if (soundName) {
    clickSound_ = new (std::nothrow) SoundObject(soundName, 0, 0);
    if (clickSound_) style_ |= kStyleOwnsSound;
  } else {
    style_ &= ~kStyleOwnsSound;
    clickSound_ = GetMenuSound(0);
  }
  handle_ = RegisterControl(this);
}

GenericControl::~GenericControl() {
  RetireHandle(handle_);
  ReleaseSound();
}

void GenericControl::ReleaseSound() {
  if ((style_ & kStyleOwnsSound) && clickSound_) {
    delete clickSound_;
    style_ &= ~kStyleOwnsSound;
  }
  clickSound_ = nullptr;
}

void GenericControl::SetSound(const char *name) {
  ReleaseSound();
  if (!name) return;
  clickSound_ = new (std::nothrow) SoundObject(name, 0, 0);
  if (clickSound_) style_ |= kStyleOwnsSound;
}

void GenericControl::PollPendingSound() {
  if (!clickSound_ || !clickSound_->IsPlaying()) style_ &= ~kStylePending;
}

void GenericControl::PlayClick() {
  if (clickSound_ && ClickSoundsOn()) clickSound_->Play();
}

// ---- events -------------------------------------------------------------------------

int32_t GenericControl::IsActive() { return UiControl::IsActive() && action_ ? 1 : 0; }

int32_t GenericControl::OnMouseMove(int32_t x, int32_t y, uint32_t) {
  if (IsActive() && HitTest(x, y, 0)) {
    JW_SetHandCursor();
    return 1;
  }
  return 0;
}

int32_t GenericControl::OnMouseDown(int32_t x, int32_t y, uint32_t buttons) {
  matchedHotkey_ = 0;
  if (!IsActive() || !HitTest(x, y, buttons & 0xFF)) return 0;
  pressed_ = 1;
  inside_ = 0;
  rightButton_ = buttons & 1;
  if (style_ & kStyleActOnPress) PlayClick();
  return 1;
}

int32_t GenericControl::OnMouseUp(int32_t x, int32_t y, uint32_t buttons) {
  if (!HasFocus()) return 0;
  pressed_ = 0;
  inside_ = 0;
  // No button given becomes 255, which makes HitTest leave button_ as it is.
  if ((buttons & 0xFF) == 0) buttons |= 0xFF;
  if (HitTest(x, y, buttons & 0xFF)) {
    if (!(style_ & kStyleActOnPress)) Activate(0);
    return 1;
  }
  SetFocus(0);
  Erase(0);
  Draw(0);
  return 0;
}

int32_t GenericControl::OnKeyDown(uint32_t key) {
  if (IsActive() && MatchHotkey(key)) {
    if (!(style_ & kStyleHotkeyOnUp)) Activate(key);
    return 1;
  }
  return 0;
}

int32_t GenericControl::OnKeyUp(uint32_t key) {
  const int32_t active = IsActive();
  const int32_t matched = MatchHotkey(key);
  if (active && matched) {
    if (style_ & kStyleHotkeyOnUp) Activate(key);
    return 1;
  }
  return 0;
}

int32_t GenericControl::MatchHotkey(uint32_t key) {
  if (!ModifierHeld()) {
    matchedHotkey_ = 0;
    return 0;
  }
  // Alt's flag is taken off the key so that Alt+q compares as plain q, folded to Q.
  if (PLAT_GetAsyncKeyState(VK_MENU) & 0x8000) key &= ~kUiKeyAlt;
  const uint32_t folded = FoldUpper(key);
  for (int i = 0; i < kUiHotkeyCount && hotkeys_[i] != 0; ++i) {
    if (FoldUpper(hotkeys_[i]) == folded) {
      matchedHotkey_ = static_cast<uint16_t>(i + 1);
      return 1;
    }
  }
  matchedHotkey_ = 0;
  return 0;
}

int32_t GenericControl::HitTest(int32_t x, int32_t y, uint32_t button) {
  if (!(flags_ & kUiShown) || !JW_PtInRect(x, y, &rect_)) return 0;
  // A hit has side effects: it stores the point's offset within the control and the button. The
  // hover tests pass 0 and so set button_ to 0.
  pressOffsetX_ = x - rect_.left;
  pressOffsetY_ = y - rect_.top;
  if ((button & 0xFF) < 255) button_ = static_cast<uint8_t>(button);
  return 1;
}

void GenericControl::Activate(uint32_t) {
  // A second press while the first click still waits is ignored, so it does not fire twice.
  if (style_ & (kStylePending | kStyleLatched)) return;
  HidePopupHelp();
  PlayClick();
  style_ |= kStylePending;
}

int32_t GenericControl::Fire() {
  HidePopupHelp();
  return action_ ? action_(this) : 0;
}

// ---- the frame -----------------------------------------------------------------------

bool GenericControl::UpdateHelp() {
  int16_t x = 0, y = 0;
  JW_GetMousePos(&x, &y);
  const bool over = HitTest(x, y, 0) != 0;
  ShowPopupHelp(&rect_, (over && !IsActive()) || HasFocus());
  return over;
}

int32_t GenericControl::UpdatePending() {
  if (!(style_ & kStylePending)) return 1;
  PollPendingSound();
  if (style_ & (kStylePending | kStyleLatched)) {
    FrameDueSoon();  // the click fires once its sound has ended
    return 1;
  }
  // The handle travels instead of the pointer, because the control may be deleted before the
  // message is taken. The pending flag is already clear here, so the control accepts new clicks.
  PLAT_PostMessage(gQueueWindow, kDeferredClickMessage, kDeferredClickId, handle_);
  return 0;
}

int32_t GenericControl::Update() {
  const bool over = UpdateHelp();

  // Redraws happen when the mouse crosses the edge, not on each frame. A control that acts on
  // press redraws on the first update inside and fires on each later one while held.
  if (IsActive() && pressed_ && gMouseButtonDown) {
    if (over && !inside_) {
      inside_ = 1;
      Erase(0);
      Draw(0);
    } else if (!over && inside_) {
      inside_ = 0;
      Erase(0);
      Draw(0);
    } else if (over && (style_ & kStyleActOnPress)) {
      Fire();
    }
  } else {
    pressed_ = 0;
  }

  if (!UpdatePending()) return 0;

  if (!gBlinkStarted) {
    gBlinkStarted = true;
    gBlinkTick = gFrameTick;
  }
  if ((flags_ & kUiBlinking) && gFrameTick - gBlinkTick > kBlinkPeriodMs) {
    if (gBlinkPhase)
      Erase(0);
    else
      Draw(0);
    gBlinkPhase = !gBlinkPhase;
    gBlinkTick = gFrameTick;
  }
  // The test above wants more than a full period, so the earliest tick that can pass it is one
  // later.
  if (flags_ & kUiBlinking) FrameDueAt(gBlinkTick + kBlinkPeriodMs + 1);
  return 1;
}

void GenericControl::Erase(int32_t) {
  if (!(flags_ & kUiShown)) return;
  // All four edges at -1 mark a rectangle that has not been placed; there is nothing to restore.
  if (rect_.left == -1 && rect_.top == -1 && rect_.right == -1 && rect_.bottom == -1) return;
  const JW_Error error = JW_CopyWorldRect(DrawPage(), &rect_, BackgroundPage(), &rect_);
  if (error) JW_ReportError(error, false);
  JW_AddDirtyRect(&rect_);
}

// ---- the deferred click ----------------------------------------------------------------

void RunDeferredClick(uint32_t id, intptr_t control) {
  if (id != kDeferredClickId) return;
  if (GenericControl *c = LookupHandle(control)) c->Fire();
}

void DropQueuedClicks() {
  PlatMsg m;
  // The same message as lower and upper bound leaves other messages queued. Clicks still waiting
  // for their sound are not queued yet and go out later.
  while (PLAT_PeekMessage(&m, gQueueWindow, kDeferredClickMessage, kDeferredClickMessage, PM_REMOVE)) {
  }
}

// ---- shaded frames ---------------------------------------------------------------------

uint16_t DarkenPixelNoisy(uint16_t pixel, int32_t level, int32_t step) {
  const uint8_t noise = gRandomTable[gRandomIndex];
  gRandomIndex = static_cast<uint8_t>(gRandomIndex + 1);
  // The noise adds 0 to step - 1, so step must be at least 1. A 0xFFFF pixel at level 128 and step
  // 1 gives red 31 * 16 / 32 = 15, green 63 * 32 / 64 = 31 and blue 15: 0x7BEF.
  const int32_t l = level + noise % step;
  const int32_t r = ((pixel >> 11) & 31) * (l >> 3) / 32;
  const int32_t g = ((pixel >> 5) & 63) * (l >> 2) / 64;
  const int32_t b = (pixel & 31) * (l >> 3) / 32;
  return static_cast<uint16_t>(((r & 31) << 11) | ((g & 63) << 5) | (b & 31));
}

namespace {

struct Pixels {
  uint8_t *base;
  int32_t pitch, width, height;
  uint16_t *At(int32_t x, int32_t y) const {
    // Null outside the window is what clips frames that reach over an edge. pitch counts bytes, so
    // it is applied before the cast.
    if (x < 0 || y < 0 || x >= width || y >= height) return nullptr;
    return reinterpret_cast<uint16_t *>(base + static_cast<ptrdiff_t>(y) * pitch) + x;
  }
};

inline uint16_t Halve(uint16_t p) { return static_cast<uint16_t>((p >> 1) & 0x7BEF); }

}  // namespace

void DrawShadedFrame(const JW_Rect *rect, int32_t w, int32_t halving, JW_GraphicsWorld *world, JW_Rect *result) {
  if (!rect || !world || !world->window || !world->window->pixels) return;
  const Pixels px{world->window->pixels, world->window->pitch, world->window->width, world->window->height};
  const int32_t l = rect->left, t = rect->top, r = rect->right, b = rect->bottom;
  if (w > 0) {
    // A fixed start gives the frame the same noise at each repaint, and restoring the index leaves
    // other users of the table undisturbed.
    const uint8_t savedIndex = gRandomIndex;
    gRandomIndex = gShadeNoiseStart;
    // With w = 10 the noisy step is 12: the outer ring gets level 243 and the innermost 135, so
    // the shade deepens towards the rectangle.
    const int32_t step = halving ? 1 : std::max(127 / w, 1);
    for (int32_t i = 0; i < w; ++i) {
      const int32_t level = 255 - step * (i + 1);
      auto shade = [&](int32_t x, int32_t y) {
        if (uint16_t *p = px.At(x, y)) *p = halving ? Halve(*p) : DarkenPixelNoisy(*p, level, step);
      };
      for (int32_t x = l - w + i; x <= r + w - 1 - i; ++x) shade(x, t - w + i);
      for (int32_t x = l - w + i; x <= r + w - 1 - i; ++x) shade(x, b + w - 1 - i);
      // The columns leave out the corner rows, which the two loops above have shaded; a pixel
      // shaded twice would come out too dark.
      for (int32_t y = t - w + 1 + i; y <= b + w - 2 - i; ++y) {
        shade(l - w + i, y);
        shade(r + w - 1 - i, y);
      }
    }
    if (halving) {
      // Halves the outermost third of the rows above and below a second time, to a quarter: 2 rows
      // on either side for w = 6.
      for (int32_t k = 0; k < w / 3; ++k)
        for (int32_t x = l - w; x < r + w; ++x) {
          if (uint16_t *p = px.At(x, t - w + k)) *p = Halve(*p);
          if (uint16_t *p = px.At(x, b + w - 1 - k)) *p = Halve(*p);
        }
    }
    gRandomIndex = savedIndex;
  }
  const JW_Rect outer = w > 0 ? JW_Rect{l - w, t - w, r + w, b + w} : *rect;
  JW_AddDirtyRect(&outer);
  if (result) *result = outer;
  // Clipped once here, so the pixels of a row need no test. The inside is halved in both modes,
  // even when w is 0.
  const int32_t x0 = std::max(l, 0), x1 = std::min(r, px.width);
  for (int32_t y = std::max(t, 0); y < std::min(b, px.height) && x0 < x1; ++y) {
    uint16_t *row = px.At(x0, y);
    for (int32_t x = 0; x < x1 - x0; ++x) row[x] = Halve(row[x]);
  }
}

void DrawDoubleShadedFrame(const JW_Rect *rect, int32_t w, JW_Rect *result, JW_GraphicsWorld *world) {
  // For a rectangle 0, 0, 100, 50 and w = 4 the inside is 8, 8, 100, 50; with its frame it reaches
  // from 4, 4 to 104, 54, which is the result.
  const JW_Rect inner = {rect->left + 2 * w, rect->top + 2 * w, rect->right, rect->bottom};
  gShadeNoiseStart = 37;
  DrawShadedFrame(&inner, w, 0, world, nullptr);
  // Another noise start gives the second pass a different grain. That pass also halves the inside
  // again, to a quarter.
  gShadeNoiseStart = 182;
  DrawShadedFrame(&inner, w, 0, world, nullptr);
  gShadeNoiseStart = 37;
  if (result) *result = {rect->left + w, rect->top + w, rect->right + w, rect->bottom + w};
}

// Gives a control the non-null action that IsActive asks for, without doing anything.
int32_t NullClickHandler(GenericControl *) { return 0; }
