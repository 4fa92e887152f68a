// The screen manager as the main loop sees it: one frame of the front end,
// and the input it passes on to the current screen. The UI framework fills
// this in; today a frame runs the sound service, the current screen's update
// and the music update, and input goes to the current screen when there is
// one.
#pragma once

#include <cstdint>

#include "sys/jw/jw_mem.h"

class UiScreen : public JW_MemObject {
 public:
  UiScreen() = default;
  virtual ~UiScreen() = default;
  UiScreen(const UiScreen &) = delete;
  UiScreen &operator=(const UiScreen &) = delete;

  virtual void Update() {}
  virtual void MouseMove(int x, int y, int flags) {}
  // flags: 1 right button, 2 Ctrl, 4 Shift, 8 double click.
  virtual void MouseDown(int x, int y, int flags) {}
  // button: 0 left, 1 right.
  virtual void MouseUp(int x, int y, int button) {}
  // A character, 0x100 + virtual key for the special keys, 0x2000 + virtual
  // key for Alt combinations.
  virtual void KeyDown(uint32_t code) {}
  virtual void KeyUp(uint32_t code) {}
  // The deferred click of a control (window message 0x900).
  virtual void RunDeferredClick(uint32_t id, intptr_t control) {}
};

extern UiScreen *gCurrentScreen;
// The input block: while it is 0 the screens take no input (the disc prompts
// clear it while their box is up and restore it afterwards).
extern uint32_t gScreenInputOn;

void ScreenManagerFrame();
void ScreenManagerMouseMove(int x, int y, int flags);
void ScreenManagerMouseDown(int x, int y, int flags);
void ScreenManagerMouseUp(int x, int y, int button);
void ScreenManagerKeyDown(uint32_t code);
// Maps Page Up .. F1 to the same 0x100-based codes as key-down and other
// keys to lower case before passing them on.
void ScreenManagerKeyUp(uint32_t code);
// Fires the clicked control's action (window message 0x900, id 0x901).
void RunDeferredClick(uint32_t id, intptr_t control);

constexpr uint32_t kDeferredClickMessage = 0x900;
constexpr uint32_t kDeferredClickId = 0x901;
