/*
 * Draws text buttons, and choice buttons that step through a list of values, into the work page
 * and marks what they touch dirty. A button's rectangle is measured from its caption, so a new
 * caption or position goes through FitToCaption, which ChoiceButton extends to its label. The font
 * settings of the Fnp calls are shared state: SelectFont has to run before text is measured or
 * drawn. In a choice button a click or a Left or Right key leads to Cycle, which moves the index,
 * erases the old value, draws the new one and then runs the action.
 */
#include "ui/controls/push_button.h"

#include <cstring>
#include <strings.h>

#include "audio/sound_object.h"
#include "gfx/cora/blit.h"
#include "gfx/cora/window.h"
#include "gfx/font/fnp.h"
#include "sys/appstate.h"
#include "sys/jw/jw_error.h"
#include "ui/ui_screen.h"

// MenuHotkey reads this by button index, so a letter moved here changes the hotkey of another
// button. Letters may repeat: 'o' stands at 1, 11 and 19.
const char gMenuHotkeyLetters[kMenuHotkeyCount + 1] = "comMdhpnshHoOvVqQliogGrRrajphlLnNaAP";

namespace {

// One "click1" object for every push button, made by the first that asks.
SoundObject *SharedClick1() {
  static SoundObject click1("click1", 0, 0);
  return &click1;
}

constexpr size_t kUnderlineSearch = 64;

}  // namespace

// With count 3, index 2 goes to 0 here and index 0 goes to 2 in PrevIndexWrap. A count of 0 would
// give -1 there, which is why Cycle returns early without values.
int32_t NextIndexWrap(int32_t index, int32_t count) { return index + 1 < count ? index + 1 : 0; }
int32_t PrevIndexWrap(int32_t index, int32_t count) { return index - 1 >= 0 ? index - 1 : count - 1; }

MenuHolder::~MenuHolder() {
  second = nullptr;
  delete object;
  object = nullptr;
}

// ---- PushButton -------------------------------------------------------------------

PushButton::PushButton(int32_t x, int32_t y, const char *caption, JW_Handle font, UiScreen *owner, uint16_t hotkey,
                       uint8_t alignment, uint16_t id, uint16_t kind, uint32_t flags, uint32_t style,
                       const char *soundName)
    : GenericControl(owner, hotkey, id, kind, flags, style, nullptr) {
  if (soundName && strcasecmp(soundName, "click1") == 0) {
    ReleaseSound();
    clickSound_ = SharedClick1();
  } else if (soundName) {
    SetSound(soundName);
  }
  // With kStyleOwnCaption the button keeps its own copy, and a null caption or a failed allocation
  // leaves caption_ null, which measuring and drawing accept. Otherwise the pointer is borrowed
  // and the text must outlive its use here.
  if (style_ & kStyleOwnCaption) {
    if (caption) {
      const size_t n = std::strlen(caption) + 1;
      if (char *copy = static_cast<char *>(JW_MemTryAllocPtr(static_cast<int32_t>(n), 0))) {
        std::memcpy(copy, caption, n);
        caption_ = copy;
      }
    }
  } else {
    caption_ = caption;
  }
  font_ = font;
  captionY_ = y;
  alignment_ = alignment;
  captionX_ = x;
  SetColours(0, 0, 0, 0);
  // Runs last because it measures with the font, position and alignment set above. During this
  // constructor the call reaches PushButton's FitToCaption, so ChoiceButton has to measure its
  // label itself.
  SetCaption(caption_);
}

PushButton::~PushButton() {
  if ((style_ & kStyleOwnCaption) && caption_) JW_MemFreePtr(const_cast<char *>(caption_));
  caption_ = nullptr;
}

void PushButton::SetColours(uint32_t normal, uint32_t disabled, uint32_t focused, uint32_t pressed) {
  normalColour_ = normal ? normal : kButtonNormalColour;
  disabledColour_ = disabled ? disabled : kButtonDisabledColour;
  focusedColour_ = focused ? focused : kButtonFocusedColour;
  pressedColour_ = pressed ? pressed : kButtonPressedColour;
}

void PushButton::SelectFont(uint32_t colour, uint8_t alignment) {
  FnpSetFont(font_, &gPageWorlds[gWorkPage], alignment, colour, 1, 0, shadowOffset_, shadowColour_);
}

uint32_t PushButton::StateColour() {
  if (IsActive()) {
    if (!HasFocus()) return normalColour_;
    if (pressedColour_ && ((style_ & kStyleSelected) || (pressed_ && inside_))) return pressedColour_;
    return focusedColour_;
  }
  // An enabled button without an action keeps the normal colour, so a caption used as plain text
  // is not greyed.
  return (!action_ && (flags_ & kUiEnabled)) ? normalColour_ : disabledColour_;
}

void PushButton::DrawHotkeyBar() {
  if (!caption_) return;
  const size_t length = strnlen(caption_, kUnderlineSearch);
  for (int k = 0; k < kUiHotkeyCount; ++k) {
    const uint16_t key = hotkeys_[k];
    if (key == 0 || key > 0xFF) continue;
    const char upper = static_cast<char>(key >= 'a' && key <= 'z' ? key - 32 : key);
    const char lower = static_cast<char>(key >= 'A' && key <= 'Z' ? key + 32 : key);
    // The capital is looked for first, through the whole searched text: hotkey 'o' in "Go Online"
    // marks the 'O' at 3, not the 'o' at 1.
    const char *found = static_cast<const char *>(std::memchr(caption_, upper, length));
    if (!found) found = static_cast<const char *>(std::memchr(caption_, lower, length));
    if (!found) continue;
    const char one[2] = {*found, 0};
    JW_Rect charBox;
    FnpTextRect(0, 0, one, &charBox, 0, 0);
    const int32_t charWidth = FnpCharWidth(*found);
    int32_t left = rect_.left + charBox.left;
    if (found != caption_) left += FnpTextWidth(caption_, static_cast<int32_t>(found - caption_ + 1)) - charWidth - 2;
    const int32_t top = rect_.top + FnpLineHeight() - 2;
    WINDOW_set(gPageWorlds[gWorkPage].window);
    GRAPH_fillrect(left, top, charWidth, 2, kHotkeyBarFill);
    WINDOW_unset();
    return;
  }
}

void PushButton::DrawCaption(uint32_t colour, bool withAlpha, uint8_t alpha) {
  SelectFont(colour, alignment_);
  if (withAlpha) FnpSetAlpha(alpha);
  if (caption_) {
    FnpDrawText(captionX_, captionY_, caption_);
    DrawHotkeyBar();
  }
  JW_AddDirtyRect(&rect_);
}

void PushButton::Draw(int32_t) {
  if (!(flags_ & kUiShown)) return;
  DrawCaption(StateColour(), false, 0);
}

void PushButton::DrawWithAlpha(int32_t, uint8_t alpha) {
  if (!(flags_ & kUiShown)) return;
  DrawCaption(StateColour(), true, alpha);
}

void PushButton::SetCaption(const char *text) {
  if (!(style_ & kStyleOwnCaption)) caption_ = text;
  FitToCaption();
}

void PushButton::SetCaptionPos(int32_t x, int32_t y) {
  captionX_ = x;
  if (y != -1) captionY_ = y;
  FitToCaption();
}

void PushButton::FitToCaption() {
  if (gAnimIn3DMode) return;
  SelectFont(normalColour_, alignment_);
  FnpTextRect(captionX_, captionY_, caption_ ? caption_ : "", &rect_, 0, 0);
}

// ---- ChoiceButton ----------------------------------------------------------------------

ChoiceButton::ChoiceButton(int32_t x, int32_t y, const char *const *list, JW_Handle font, UiScreen *owner,
                           uint16_t hotkey, uint16_t id, uint32_t flags, uint32_t labelColour, uint32_t valueColour)
    : PushButton(x + 4, y, nullptr, font, owner, hotkey, kFnpLeft, id, 3, flags, 0, nullptr) {
  if (!list) return;
  nextSound_ = GetMenuSound(3);
  prevSound_ = GetMenuSound(4);
  labelColour_ = labelColour;
  valueColour_ = valueColour;
  SetColours(valueColour, 0, 0, 0);
  labelY_ = y;
  // Label and value stand on either side of x: for x = 100 the label ends at 98 and the value
  // starts at 104.
  labelX_ = x - 2;
  label_ = list[0];
  // Points into the caller's list, so the array and its texts must outlive the button.
  choices_ = list + 1;
  count_ = 0;
  while (choices_[count_] && choices_[count_][0]) ++count_;
  if (count_ == 0) return;
  index_ = 0;
  SetCaption(choices_[0]);
  FitToCaption();
  action_ = nullptr;
}

void ChoiceButton::FitToCaption() {
  if (!gAnimIn3DMode && label_) {
    SelectFont(normalColour_, kFnpRight);
    FnpTextRect(labelX_, labelY_, label_, &labelRect_, 0, 0);
  }
  PushButton::FitToCaption();
}

void ChoiceButton::RestoreLabel(int32_t present) {
  if (labelRect_.left == -1 && labelRect_.right == -1) return;
  JW_CopyWorldRect(&gPageWorlds[gWorkPage], &labelRect_, &gPageWorlds[gBackgroundPage], &labelRect_);
  if (present)
    JW_CopyWorldRect(gCurrentDisplayWorld, &labelRect_, &gPageWorlds[gWorkPage], &labelRect_);
  else
    JW_AddDirtyRect(&labelRect_);
}

void ChoiceButton::DrawLabel() {
  if (!label_) return;
  SelectFont(labelColour_, kFnpRight);
  FnpDrawText(labelX_, labelY_, label_);
}

void ChoiceButton::Draw(int32_t present) {
  if (flags_ & kUiShown) {
    RestoreLabel(present);
    DrawLabel();
  }
  PushButton::Draw(0);
}

void ChoiceButton::Erase(int32_t present) {
  if (owner_) RestoreLabel(present);
  EraseValue(present);
}

void ChoiceButton::SetIndex(int32_t index) {
  // The cast turns a negative index into a huge one, so both -1 and count_ select value 0.
  index_ = static_cast<uint32_t>(index) < count_ ? static_cast<uint32_t>(index) : 0;
  // Erased before SetCaption, which fits rect_ to the new value; done later, the end of a longer
  // old value would stay on the page.
  EraseValue(0);
  if (choices_ && count_) SetCaption(choices_[index_]);
}

void ChoiceButton::Cycle() {
  if (count_ == 0) return;  // no values: nothing to step through
  const bool sounds = ClickSoundsOn();
  SoundObject *sound;
  int32_t index;
  if (rightButton_) {
    index = PrevIndexWrap(static_cast<int32_t>(index_), static_cast<int32_t>(count_));
    sound = prevSound_;
  } else {
    index = NextIndexWrap(static_cast<int32_t>(index_), static_cast<int32_t>(count_));
    sound = nextSound_;
  }
  if (sound && sounds) sound->Play();
  SetIndex(index);
  PushButton::Draw(0);
  // Runs last so that the action reads the new index.
  if (action_) action_(this);
}

int32_t ChoiceButton::OnKeyDown(uint32_t key) {
  if (!HasFocus()) return 0;
  // The arrow is recorded as a right or left click, the flag from which Cycle takes its direction.
  if (key == kUiKeyLeft)
    rightButton_ = 1;
  else if (key == kUiKeyRight)
    rightButton_ = 0;
  else
    return 0;
  Activate(key);
  SetFocus(1);
  return 1;
}
