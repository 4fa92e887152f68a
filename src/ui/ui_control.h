// The root of every control of the interface: a rectangle, state flags, an
// identifier, a kind, up to eight hotkeys, the owning screen and a reference
// count, with the virtual operations a screen drives it through. The base
// draws nothing and handles no event.
#pragma once

#include <cstdint>

#include "gfx/jw/jw_graphics.h"
#include "sys/jw/jw_mem.h"

class UiScreen;

// No rectangle set yet: erases skip it and the dirty-rectangle service ignores it.
inline constexpr JW_Rect kUnsetRect{-1, -1, -1, -1};

enum : uint32_t {
  kUiFocused = 1u << 0,
  kUiEnabled = 1u << 1,
  kUiShown = 1u << 2,
  kUiSkipArrowFocus = 1u << 5,
  kUiBlinking = 1u << 6,
};

// Kind codes the framework reads.
enum : uint16_t { kUiKindTextEntry = 10, kUiKindListBox = 12 };

inline constexpr int kUiHotkeyCount = 8;

class UiControl : public JW_MemObject {
 public:
  // Only the rectangle and the reference count; the embedding object sets the rest.
  UiControl();
  UiControl(uint32_t flags, uint16_t id, uint16_t kind, uint16_t hotkey, UiScreen *owner);
  virtual ~UiControl() = default;
  UiControl(const UiControl &) = delete;
  UiControl &operator=(const UiControl &) = delete;

  void SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  void SetFlagBits(uint32_t mask, int on);

  virtual int32_t OnMouseMove(int32_t x, int32_t y, uint32_t buttons) { return 0; }
  virtual int32_t OnMouseDown(int32_t x, int32_t y, uint32_t buttons) { return 0; }
  virtual int32_t OnMouseUp(int32_t x, int32_t y, uint32_t buttons) { return 0; }
  virtual int32_t OnKeyDown(uint32_t key) { return 0; }
  virtual int32_t OnKeyUp(uint32_t key) { return 0; }
  virtual int32_t MatchHotkey(uint32_t key) { return 0; }
  // button: the low 8 bits of the button word; 255 = do not record.
  virtual int32_t HitTest(int32_t x, int32_t y, uint32_t button) { return 0; }
  // 0 stops the screen's update pass.
  virtual int32_t Update() { return 1; }
  virtual void Activate(uint32_t key) {}
  // The focus walk's elements inside a control: the control itself.
  virtual UiControl *FocusFirst() { return this; }
  virtual UiControl *FocusNext() { return nullptr; }
  virtual UiControl *FocusLast() { return this; }
  virtual UiControl *FocusPrev() { return nullptr; }
  // present: 0 marks the area dirty, non-zero copies it to the display now.
  virtual void Draw(int32_t present) {}
  virtual void Erase(int32_t present) {}
  virtual void OnStateChanged() {}
  virtual void Redraw();
  virtual void SetEnabled(int32_t on, int32_t redraw);
  virtual void SetFocus(int32_t on);
  virtual void SetValue(int32_t value) { value_ = value; }
  virtual void SetShown(int32_t on, int32_t redraw);
  virtual void SetActive(int32_t on, int32_t redraw);
  virtual void SetSkipArrowFocus(int32_t on) { SetFlagBits(kUiSkipArrowFocus, on); }
  virtual void SetBlinking(int32_t on) { SetFlagBits(kUiBlinking, on); }
  virtual JW_Rect *GetRect(JW_Rect *destination);
  virtual JW_Rect *Rect() { return &rect_; }
  virtual int32_t HasFocus() { return (flags_ & kUiFocused) ? 1 : 0; }
  virtual int32_t IsActive() { return (flags_ & (kUiEnabled | kUiShown)) == (kUiEnabled | kUiShown) ? 1 : 0; }

  uint32_t Flags() const { return flags_; }
  uint16_t Id() const { return id_; }
  uint16_t Kind() const { return kind_; }
  UiScreen *Owner() const { return owner_; }
  // The hotkeys up to the first zero entry.
  int HotkeyCount() const;

  JW_Rect rect_;
  uint32_t flags_ = 0;
  uint16_t id_ = 0;
  uint16_t kind_ = 0;
  uint16_t hotkeys_[kUiHotkeyCount] = {};
  uint16_t matchedHotkey_ = 0;  // 1-based; 0 = none
  UiScreen *owner_ = nullptr;
  uint32_t refCount_ = 0;       // control lists that hold the control
  int32_t value_ = 0;
};
