// A control that holds a screen of its own: a group of child controls that
// sits in another screen's list as one control. Events, the per-frame update,
// drawing and erasing go to the embedded screen, which routes them to the
// children; the panel's focus and activity are those of its children.
#pragma once

#include <cstdint>

#include "ui/ui_control.h"
#include "ui/ui_screen.h"

class ControlPanel : public UiControl {
 public:
  ControlPanel();
  // The embedded screen releases the children; then the control part goes.
  ~ControlPanel() override = default;

  int32_t OnMouseMove(int32_t x, int32_t y, uint32_t buttons) override { return screen_.OnMouseMove(x, y, buttons); }
  int32_t OnMouseDown(int32_t x, int32_t y, uint32_t buttons) override { return screen_.OnMouseDown(x, y, buttons); }
  int32_t OnMouseUp(int32_t x, int32_t y, uint32_t buttons) override { return screen_.OnMouseUp(x, y, buttons); }
  int32_t OnKeyDown(uint32_t key) override { return screen_.OnKeyDown(key); }
  int32_t OnKeyUp(uint32_t key) override { return screen_.OnKeyUp(key); }
  int32_t MatchHotkey(uint32_t key) override;
  int32_t HitTest(int32_t x, int32_t y, uint32_t button) override;
  int32_t Update() override { return screen_.Update(); }
  void Draw(int32_t present) override { screen_.DrawAll(present); }
  void Erase(int32_t present) override { screen_.EraseAll(present); }
  void SetFocus(int32_t on) override;
  int32_t HasFocus() override;
  int32_t IsActive() override;
  virtual int16_t InitChildren(uint32_t capacity) { return screen_.Init(capacity); }

  int16_t AddChild(UiControl *control) { return screen_.AddControl(control); }
  // The child leaves the list without being released: the caller deletes it.
  UiControl *RemoveChild(UiControl *control) { return screen_.RemoveControl(control); }
  // Tab, Up/Down and Left/Right navigation among the children all at once.
  void SetKeyNavigation(const int32_t &on);

  UiScreen &Children() { return screen_; }

 private:
  UiScreen screen_;
};
