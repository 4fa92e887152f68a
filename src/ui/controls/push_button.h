// The text button of every screen and dialog: a generic control whose look
// is its caption, drawn with a drop shadow in a colour that tells its state,
// the hotkey letter underlined; its rectangle is the caption's bounding box.
// The choice button shows one value of a fixed list beside a label and steps
// through the list on each click, wrapping at both ends.
#pragma once

#include <cstdint>

#include "sys/jw/jw_mem.h"
#include "ui/generic_control.h"

inline constexpr uint32_t kButtonNormalColour = 0xFF00308F;
inline constexpr uint32_t kButtonDisabledColour = 0xFF5B5B5B;
inline constexpr uint32_t kButtonFocusedColour = 0xFFD40139;
inline constexpr uint32_t kButtonPressedColour = 0xFFD40139;
inline constexpr uint32_t kButtonShadowColour = 0xFF9E9E9E;
inline constexpr uint32_t kHotkeyBarFill = 0x70707070;

class PushButton : public GenericControl {
 public:
  // alignment: 1 centres the caption on x, 4 ends it at x, 2 starts it at x.
  PushButton(int32_t x, int32_t y, const char *caption, JW_Handle font, UiScreen *owner, uint16_t hotkey,
             uint8_t alignment, uint16_t id, uint16_t kind, uint32_t flags, uint32_t style, const char *soundName);
  ~PushButton() override;

  // Each 0 selects that colour's default.
  void SetColours(uint32_t normal, uint32_t disabled, uint32_t focused, uint32_t pressed);

  void Draw(int32_t present) override;
  virtual void DrawWithAlpha(int32_t present, uint8_t alpha);
  virtual void SetCaption(const char *text);
  // y = -1 keeps the caption's row.
  virtual void SetCaptionPos(int32_t x, int32_t y);
  virtual void FitToCaption();

  const char *Caption() const { return caption_; }
  // The colour Draw uses for the button's state.
  uint32_t StateColour();

  const char *caption_ = nullptr;
  JW_Handle font_ = 0;
  int32_t captionX_ = 0, captionY_ = 0;
  uint8_t alignment_ = 2;
  uint16_t shadowOffset_ = 2;
  uint32_t disabledColour_ = kButtonDisabledColour;
  uint32_t normalColour_ = kButtonNormalColour;
  uint32_t focusedColour_ = kButtonFocusedColour;
  uint32_t pressedColour_ = kButtonPressedColour;
  uint32_t shadowColour_ = kButtonShadowColour;

 protected:
  // Selects the button's font into the draw page with a colour and alignment.
  void SelectFont(uint32_t colour, uint8_t alignment);
  // The caption in colour, its hotkey underlined, the rectangle made dirty.
  void DrawCaption(uint32_t colour, bool withAlpha, uint8_t alpha);
  void DrawHotkeyBar();
};

class ChoiceButton : public PushButton {
 public:
  // list: the label, then the values up to a null pointer or an empty text.
  ChoiceButton(int32_t x, int32_t y, const char *const *list, JW_Handle font, UiScreen *owner, uint16_t hotkey,
               uint16_t id, uint32_t flags, uint32_t labelColour, uint32_t valueColour);

  int32_t OnKeyDown(uint32_t key) override;
  void Draw(int32_t present) override;
  void Erase(int32_t present) override;
  int32_t IsActive() override { return UiControl::IsActive(); }
  int32_t Fire() override {
    Cycle();
    return 0;
  }
  void FitToCaption() override;
  virtual uint32_t GetIndex() { return index_; }
  virtual void SetIndex(int32_t index);
  void SetStyleWord(uint32_t word) { styleWord_ = word; }
  // One step forward (backward after a right click or Left), sound, redraw,
  // then the action.
  void Cycle();

  const char *label_ = nullptr;
  const char *const *choices_ = nullptr;
  uint32_t index_ = 0;
  uint32_t count_ = 0;
  int32_t labelX_ = 0, labelY_ = 0;
  JW_Rect labelRect_ = kUnsetRect;
  uint32_t labelColour_ = 0;
  uint32_t valueColour_ = 0;
  SoundObject *nextSound_ = nullptr;
  SoundObject *prevSound_ = nullptr;
  uint32_t styleWord_ = 0;

 protected:
  // Restores the label from the background page: at once or made dirty.
  virtual void RestoreLabel(int32_t present);
  // Erases the value's rectangle (the generic erase).
  virtual void EraseValue(int32_t present) { GenericControl::Erase(present); }
  void DrawLabel();
};

int32_t NextIndexWrap(int32_t index, int32_t count);
int32_t PrevIndexWrap(int32_t index, int32_t count);

// The hotkey letters of the menu screens, one per button of a screen.
inline constexpr int kMenuHotkeyCount = 36;
extern const char gMenuHotkeyLetters[kMenuHotkeyCount + 1];
// A letter as a button's first hotkey (sign-extended to 16 bits).
inline uint16_t MenuHotkey(int index) {
  return static_cast<uint16_t>(static_cast<int16_t>(static_cast<signed char>(gMenuHotkeyLetters[index])));
}

// What a menu holder may own: released (with what it holds) through its
// virtual destructor.
struct MenuHeldObject : JW_MemObject {
  virtual ~MenuHeldObject() = default;
};

// The small holder the menu base embeds: a word and two pointers; the first,
// when set, is an object released with the holder.
struct MenuHolder {
  MenuHolder() = default;
  ~MenuHolder();
  MenuHolder(const MenuHolder &) = delete;
  MenuHolder &operator=(const MenuHolder &) = delete;
  uint32_t word = 0;
  MenuHeldObject *object = nullptr;
  void *second = nullptr;
};
