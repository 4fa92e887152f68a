// The single-line text field: its own copy of the text (at most 255
// characters), a caret with an index and a pixel position, a field width in
// pixels and a maximum length, an optional password mask. By default it
// refuses the characters that cannot stand in a file name. The caret is a
// white bar under the text, drawn 300 ms after the last change and kept.
#pragma once

#include <cstdint>

#include "ui/controls/push_button.h"

inline constexpr int kEditTextMax = 255;
inline constexpr uint32_t kCaretDelayMs = 300;

// Edit flags.
enum : uint32_t { kEditCaretOff = 1u << 0, kEditPassword = 1u << 1, kEditFlag4 = 1u << 2 };

class EditBox : public PushButton {
 public:
  // Screens pass kind 10 (text entry) or 3, alignment 2, flags enabled and shown.
  EditBox(int32_t x, int32_t y, int32_t fieldWidth, JW_Handle font, UiScreen *owner, const char *text,
          uint32_t maxLength, uint16_t hotkey, uint8_t alignment, uint16_t id, uint16_t kind, uint32_t flags);

  int32_t OnMouseUp(int32_t x, int32_t y, uint32_t buttons) override;
  int32_t OnKeyDown(uint32_t key) override;
  int32_t Update() override;
  void Draw(int32_t present) override;
  int32_t IsActive() override { return UiControl::IsActive(); }
  // Replaces the caption: the text last set, to which Esc reverts.
  void SetCaption(const char *text) override { SetText(text); }
  virtual void SetText(const char *text);
  void FitToCaption() override;
  virtual void CaretOff();
  virtual void CaretOn() { editFlags_ &= ~kEditCaretOff; }

  void SetPasswordMask(int32_t on);
  void SetFlag4(int32_t on);
  const char *Text() const { return text_; }

  char text_[kEditTextMax + 1] = {};
  int32_t fieldWidth_ = 0;
  uint32_t maxLength_ = 0;  // at most 255
  int32_t lineHeight_ = 0;
  int32_t caretIndex_ = 0;
  int32_t caretX_ = 0;
  uint32_t caretTick_ = 0;
  uint32_t editFlags_ = 0;
  int32_t allowAll_ = 0;

 private:
  uint32_t CurrentColour();
  void SelectFor(int32_t shadow);
  // The width of the first n characters as shown (asterisks with the mask).
  int32_t ShownWidth(int32_t n);
  int32_t Length() const;
};
