// The clickable control: hotkeys that work with Ctrl or Alt, press
// tracking, a click sound, an action callback, pop-up help and blinking.
// Activating a control only plays its click sound and marks the action
// pending; its update posts window message 0x900 (wParam 0x901) once the
// sound has ended, and the action runs when that message is handled,
// outside the screen's passes, so it may delete the screen safely.
//
// The message names its control by a handle that carries a generation:
// a control that is deleted retires its handle, so a click still queued for
// it is dropped instead of reaching freed memory.
//
// The shaded-frame routines of the dialogs, help boxes and panels live here.
#pragma once

#include <cstdint>

#include "gfx/jw/jw_graphics.h"
#include "ui/controls/help_popup.h"
#include "ui/ui_control.h"

class SoundObject;
class GenericControl;

using ControlAction = int32_t (*)(GenericControl *control);

// Style bits read by the generic control.
enum : uint32_t {
  kStyleSelected = 1u << 0,     // push buttons: the focused button shows its pressed colour
  kStyleLatched = 1u << 2,      // Activate does nothing, no click is posted
  kStyleOwnCaption = 1u << 3,   // push buttons: a private copy of the caption
  kStyleActOnPress = 1u << 4,   // sound at the press, the action every held frame
  kStylePending = 1u << 5,      // action pending until the click sound ends
  kStyleHotkeyOnUp = 1u << 6,   // the hotkey acts on key-up
  kStyleOwnsSound = 1u << 7,    // the control deletes its click sound
};

constexpr uint32_t kBlinkPeriodMs = 500;

class GenericControl : public UiControl, public HelpPopup {
 public:
  // A sound name gives the control its own sound object; none, the shared
  // menu sound 0.
  GenericControl(UiScreen *owner, uint16_t hotkey, uint16_t id, uint16_t kind, uint32_t flags, uint32_t style,
                 const char *soundName);
  ~GenericControl() override;

  void ReleaseSound();
  void SetSound(const char *name);
  void PollPendingSound();
  void SetAction(ControlAction action) { action_ = action; }
  ControlAction Action() const { return action_; }
  // The value a queued click carries for this control.
  intptr_t ClickHandle() const { return handle_; }

  int32_t OnMouseMove(int32_t x, int32_t y, uint32_t buttons) override;
  int32_t OnMouseDown(int32_t x, int32_t y, uint32_t buttons) override;
  int32_t OnMouseUp(int32_t x, int32_t y, uint32_t buttons) override;
  int32_t OnKeyDown(uint32_t key) override;
  int32_t OnKeyUp(uint32_t key) override;
  int32_t MatchHotkey(uint32_t key) override;
  int32_t HitTest(int32_t x, int32_t y, uint32_t button) override;
  int32_t Update() override;
  void Activate(uint32_t key) override;
  void Erase(int32_t present) override;
  void OnStateChanged() override { Redraw(); }
  int32_t IsActive() override;
  virtual int32_t Fire();

  ControlAction action_ = nullptr;
  int32_t pressed_ = 0;
  int32_t inside_ = 0;
  int32_t rightButton_ = 0;
  int32_t pressOffsetX_ = 0, pressOffsetY_ = 0;
  uint8_t button_ = 0;
  uint32_t style_ = 0;
  SoundObject *clickSound_ = nullptr;

 protected:
  // Plays the click sound when there is one and both sound switches are on.
  void PlayClick();
  // The pop-up help step of the update: shown over an inactive control or
  // while the control has the focus. Returns whether the pointer is over it.
  bool UpdateHelp();
  // The deferred-click step of the update: 0 when the click was posted.
  int32_t UpdatePending();

 private:
  intptr_t handle_ = 0;
};

// Both the menu and the game sounds are on.
bool ClickSoundsOn();

// The handler of window message 0x900: Fire of the control the handle names,
// when wParam is 0x901 and the control still lives.
void RunDeferredClick(uint32_t id, intptr_t control);
// Removes every click still queued for the main window.
void DropQueuedClicks();

// The action of a control that must stay clickable (its own click handling,
// its sound) while the click itself changes nothing else.
int32_t NullClickHandler(GenericControl *control);

// ---- shaded frames ---------------------------------------------------------------

// Darkens one 5:6:5 pixel by level plus a noise byte of the random table.
uint16_t DarkenPixelNoisy(uint16_t pixel, int32_t level, int32_t step);
// Darkens a band of w rings around the rectangle (halving or noisy) and
// halves its inside; writes only inside the world. The outer rectangle is
// made dirty and, when asked, returned.
void DrawShadedFrame(const JW_Rect *rect, int32_t w, int32_t halving, JW_GraphicsWorld *world, JW_Rect *result);
void DrawDoubleShadedFrame(const JW_Rect *rect, int32_t w, JW_Rect *result, JW_GraphicsWorld *world);

// Copies 16-bit pixels between two windows; the rectangle lies inside both.
void CopyWindowPixels(WINDOW *to, int32_t toX, int32_t toY, const WINDOW *from, int32_t fromX, int32_t fromY,
                      int32_t width, int32_t height);
// Copies the part of a rectangle at (x, y) of the draw page that lies on the
// page between the page and a window of the rectangle's size: into the
// window, or back onto the page when `restore`.
void SaveOrRestorePageRect(WINDOW *save, int32_t x, int32_t y, bool restore);
