/*
 * Edits one line of text held in text_, with the caret kept both as an index and as a pixel
 * position. Keys and clicks change the index, work out the pixel position again and redraw; Update
 * later draws the bar there. Measuring uses the font last selected, so SelectFor has to run before
 * widths are taken. caption_ keeps the text last set and is not changed by typing.
 */
#include "ui/controls/edit_box.h"

#include <algorithm>
#include <cstring>

#include "gfx/cora/blit.h"
#include "gfx/cora/window.h"
#include "gfx/font/fnp.h"
#include "sys/appstate.h"
#include "sys/frame_due.h"
#include "ui/ui_screen.h"

namespace {

bool RefusedInFileName(uint32_t key) {
  switch (key) {
    case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|':
      return true;
    default:
      return false;
  }
}

}  // namespace

EditBox::EditBox(int32_t x, int32_t y, int32_t fieldWidth, JW_Handle font, UiScreen *owner, const char *text,
                 uint32_t maxLength, uint16_t hotkey, uint8_t alignment, uint16_t id, uint16_t kind, uint32_t flags)
    : PushButton(x, y, text, font, owner, hotkey, alignment, id, kind, flags, 0, nullptr) {
  fieldWidth_ = fieldWidth;
  // The buffer holds 255 characters: a larger maximum could not be kept.
  maxLength_ = std::min<uint32_t>(maxLength, kEditTextMax);
  editFlags_ = 0;
  // Selected before the line height and the text width are taken, as both are measured in the
  // current font.
  SelectFor(shadowOffset_);
  lineHeight_ = FnpLineHeight();
  SetText(text);
  FitToCaption();
  allowAll_ = 0;
}

int32_t EditBox::Length() const { return static_cast<int32_t>(strnlen(text_, kEditTextMax)); }

uint32_t EditBox::CurrentColour() {
  if (HasFocus()) return (pressed_ && inside_ && pressedColour_) ? pressedColour_ : focusedColour_;
  if (!IsActive()) return disabledColour_;
  return normalColour_;
}

void EditBox::SelectFor(int32_t shadow) {
  FnpSetFont(font_, &gPageWorlds[gWorkPage], alignment_, CurrentColour(), 1, 0, shadow, shadowColour_);
}

// n must not exceed 255, the room for asterisks; the callers pass at most the text's length.
int32_t EditBox::ShownWidth(int32_t n) {
  if (n <= 0) return 0;
  if (!(editFlags_ & kEditPassword)) return FnpTextWidth(text_, n);
  char stars[kEditTextMax + 1];
  std::memset(stars, '*', static_cast<size_t>(n));
  stars[n] = 0;
  return FnpTextWidth(stars, n);
}

// Keeps the pointer for Esc, so the string must outlive that use. It must not be text_ itself,
// which is cleared before the copy. Clearing all 256 bytes also leaves a terminator after a cut
// text.
void EditBox::SetText(const char *text) {
  caption_ = text;
  std::memset(text_, 0, sizeof text_);
  if (text) std::strncpy(text_, text, kEditTextMax);
  caretIndex_ = Length();
  caretX_ = captionX_ + FnpTextWidth(text_, 255);
  caretTick_ = 0;
}

void EditBox::FitToCaption() {
  SelectFor(shadowOffset_);
  FnpTextRect(captionX_, captionY_, caption_ ? caption_ : "", &rect_, fieldWidth_, lineHeight_);
  rect_.bottom += 1;
}

// Besides redrawing without the bar, this makes OnKeyDown refuse keys until CaretOn.
void EditBox::CaretOff() {
  editFlags_ |= kEditCaretOff;
  Erase(0);
  Draw(0);
}

void EditBox::SetPasswordMask(int32_t on) {
  if (on)
    editFlags_ |= kEditPassword;
  else
    editFlags_ &= ~kEditPassword;
}

void EditBox::SetFlag4(int32_t on) {
  if (on)
    editFlags_ |= kEditFlag4;
  else
    editFlags_ &= ~kEditFlag4;
  Erase(0);
  Draw(0);
}

void EditBox::Draw(int32_t) {
  if (!(flags_ & kUiShown)) return;
  SelectFor(shadowOffset_);
  if (!(editFlags_ & kEditPassword)) {
    FnpDrawText(captionX_, captionY_, text_);
  } else {
    // Room for 255 asterisks, the underscore and the terminator. With the caret on, "abc" shows as
    // "***_".
    char shown[kEditTextMax + 2];
    const int32_t n = Length();
    std::memset(shown, '*', static_cast<size_t>(n));
    int32_t end = n;
    if (!(editFlags_ & kEditCaretOff)) shown[end++] = '_';
    shown[end] = 0;
    FnpDrawText(captionX_, captionY_, shown);
  }
  JW_AddDirtyRect(&rect_);
}

int32_t EditBox::Update() {
  UpdateHelp();
  if ((flags_ & (kUiEnabled | kUiShown)) == (kUiEnabled | kUiShown) && !(editFlags_ & kEditCaretOff) &&
      gFrameTick - caretTick_ >= kCaretDelayMs) {
    WINDOW_set(gPageWorlds[gWorkPage].window);
    GRAPH_fillrect(caretX_, captionY_ + lineHeight_ - 2, lineHeight_ / 2, 2, 0xFFFF);
    WINDOW_unset();
    caretTick_ = gFrameTick;
    const JW_Rect square = {caretX_, captionY_, caretX_ + lineHeight_, captionY_ + lineHeight_};
    JW_AddDirtyRect(&square);
  }
  if ((flags_ & (kUiEnabled | kUiShown)) == (kUiEnabled | kUiShown) && !(editFlags_ & kEditCaretOff))
    FrameDueAt(caretTick_ + kCaretDelayMs);
  return UpdatePending();
}

int32_t EditBox::OnMouseUp(int32_t x, int32_t, uint32_t) {
  if (!(flags_ & kUiEnabled) || !HasFocus()) return 0;
  SelectFor(2);
  CaretOn();
  Erase(0);
  caretIndex_ = 0;
  if (captionX_ < x) {
    const int32_t n = Length();
    // Passes each character that ends at or before the click. With the text at 100 and characters
    // 10 wide, a click at 125 stops at index 2 and puts the caret at 120.
    while (caretIndex_ < n) {
      const int32_t w = captionX_ + ShownWidth(caretIndex_ + 1);
      if (w > x) break;
      ++caretIndex_;
      if (w == x) break;
    }
  }
  caretX_ = captionX_ + ShownWidth(caretIndex_);
  Draw(0);
  return 0;
}

int32_t EditBox::OnKeyDown(uint32_t key) {
  if (!(flags_ & kUiEnabled) || (editFlags_ & kEditCaretOff)) return 0;
  SelectFor(0);
  // A hidden but enabled field uses the key up without changing anything.
  if (!(flags_ & kUiShown)) return 1;
  int32_t length = Length();
  switch (key) {
    case 8:
      if (caretIndex_ > 0) {
        // The count includes the terminator. In "abcd" with the caret at 2, three bytes move down,
        // leaving "acd" and the caret at 1.
        std::memmove(text_ + caretIndex_ - 1, text_ + caretIndex_, static_cast<size_t>(length - caretIndex_ + 1));
        --caretIndex_;
      }
      break;
    case kUiKeyTab:
      break;
    case kUiKeyEnter:
      // The field is still drawn and measured after the action, so it must exist when Fire
      // returns.
      Fire();
      Draw(0);
      break;
    case kUiKeyEscape:
      SetText(caption_);
      // SetText puts the caret at the end; Esc moves it to the start.
      caretIndex_ = 0;
      caretX_ = captionX_;
      break;
    case kUiKeyEnd:
      caretIndex_ = length;
      break;
    case kUiKeyHome:
      caretIndex_ = 0;
      break;
    case kUiKeyLeft:
      if (caretIndex_ > 0) --caretIndex_;
      break;
    case kUiKeyRight:
      if (caretIndex_ < length) ++caretIndex_;
      break;
    case kUiKeyDelete:
      if (caretIndex_ < length)
        std::memmove(text_ + caretIndex_, text_ + caretIndex_ + 1, static_cast<size_t>(length - caretIndex_));
      break;
    default: {
      if (key < 32 || key > 255) return 0;
      if (!allowAll_ && RefusedInFileName(key)) return 0;
      const char c = static_cast<char>(key);
      // The text must stay narrower than the field: at 190 of 200 pixels, a character 10 wide is
      // refused and one 9 wide is taken.
      if (static_cast<uint32_t>(length) >= maxLength_ ||
          FnpTextWidth(text_, 255) + FnpCharWidth(c) >= fieldWidth_)
        return 0;
      std::memmove(text_ + caretIndex_ + 1, text_ + caretIndex_, static_cast<size_t>(length - caretIndex_ + 1));
      text_[caretIndex_++] = c;
      break;
    }
  }
  length = Length();
  caretX_ = captionX_ + ShownWidth(caretIndex_);
  // When full, the bar goes under the character before the caret instead of past it: five
  // characters of 10 from 100 give 140, not 150.
  if (static_cast<uint32_t>(length) >= maxLength_ && caretIndex_ > 0) {
    caretX_ -= (editFlags_ & kEditPassword) ? FnpCharWidth('*') : FnpCharWidth(text_[caretIndex_ - 1]);
  }
  caretTick_ = gFrameTick;
  CaretOn();
  Erase(0);
  Draw(0);
  return 1;
}
