/*
 * Drives picture buttons whose state image is chosen afresh at each draw. The state picks one
 * animation, ShowOnly stops the others and starts it, and DrawChosen advances it and copies its
 * rectangle into the control, so the clickable area follows what is drawn. With the latching
 * style, Activate only sets a latch; later Update calls wait for the pressed animation to end and
 * then post the click as a message. Radio buttons add a linked chain that Check walks to keep a
 * single button checked, and toggle buttons reuse that drawing but flip their own bit.
 */
#include "ui/controls/image_button.h"

#include <new>
#include <strings.h>

#include "audio/sound_object.h"
#include "gfx/jw/cursor.h"
#include "gfx/jw/shell_anim.h"
#include "gfx/shapes/shape_file.h"
#include "platform/winmsg.h"
#include "sys/appstate.h"
#include "ui/dialog.h"
#include "ui/screen_manager.h"

namespace {

// The shared click sounds live as long as the program: buttons of every
// screen point at them.
SoundObject *gImageButtonSound = nullptr;
SoundObject *gHotspotSound = nullptr;

// Makes the object on first use. If the allocation fails the slot stays null, so the next button
// made tries again.
SoundObject *MakeShared(SoundObject *&shared) {
  if (!shared) shared = new (std::nothrow) SoundObject("button1", 0, 0);
  return shared;
}

// A button's click sound by name: "button1" (any case) shares the class's
// object, any other name gives the button its own.
void TakeSound(GenericControl *control, const char *name, SoundObject *shared) {
  if (!name) return;
  if (strcasecmp(name, "button1") == 0) {
    // Released first because the pointer is overwritten on the next line.
    control->ReleaseSound();
    control->clickSound_ = shared;
  } else {
    control->SetSound(name);
  }
}

// Deletes the old image, which the slot owns; null is fine for either argument.
void Replace(ShellAnim *&slot, ShellAnim *with) {
  delete slot;
  slot = with;
}

ShellAnim *FromName(const char *name, JW_FileSpec *archive, int32_t x, int32_t y, int32_t mode, int32_t rate,
                    int32_t fixed) {
  return new (std::nothrow) ShellAnim(name, archive, x, y, mode, rate, fixed, 0);
}

ShellAnim *FromShapes(ShapeFile *shapes, int32_t x, int32_t y, int32_t mode, int32_t rate, int32_t fixed) {
  return new (std::nothrow) ShellAnim(shapes, x, y, mode, rate, fixed, 0);
}

// Playing and neither paused nor finished.
bool StillPlaying(const ShellAnim *a) { return a && a->Playing() && !a->Paused(); }

}  // namespace

// ---- image button -------------------------------------------------------------------

SoundObject *ImageButton::SharedSound() { return MakeShared(gImageButtonSound); }

ImageButton::ImageButton(UiScreen *owner, uint16_t hotkey, uint16_t id, uint16_t kind, uint32_t flags,
                         uint32_t style, const char *soundName)
    : GenericControl(owner, hotkey, id, kind, flags, style, nullptr) {
  // The argument is evaluated whatever the name is, so the class's shared sound gets made even by
  // a button that ends up with a sound of its own.
  TakeSound(this, soundName, SharedSound());
}

ImageButton::~ImageButton() {
  for (ShellAnim **a : {&disabledArt_, &normalArt_, &focusArt_, &pressedArt_}) Replace(*a, nullptr);
}

void ImageButton::SetDisabledArt(const char *name, int32_t x, int32_t y, int32_t mode, int32_t rate, int32_t fixed) {
  // The slot is emptied before the new image is made, as in every setter below. The two never
  // exist side by side, and a failed allocation leaves null, which Draw treats as a missing image.
  Replace(disabledArt_, nullptr);
  disabledArt_ = FromName(name, MainArchive(), x, y, mode, rate, fixed);
}
void ImageButton::SetDisabledArtShape(ShapeFile *s, int32_t x, int32_t y, int32_t mode, int32_t rate, int32_t fixed) {
  Replace(disabledArt_, nullptr);
  disabledArt_ = FromShapes(s, x, y, mode, rate, fixed);
}
void ImageButton::SetNormalArt(const char *name, int32_t x, int32_t y, int32_t mode, int32_t rate, int32_t fixed) {
  SetNormalArtFromArchive(name, MainArchive(), x, y, mode, rate, fixed);
}
void ImageButton::SetNormalArtFromArchive(const char *name, JW_FileSpec *archive, int32_t x, int32_t y, int32_t mode,
                                          int32_t rate, int32_t fixed) {
  Replace(normalArt_, nullptr);
  normalArt_ = FromName(name, archive, x, y, mode, rate, fixed);
}
void ImageButton::SetNormalArtShape(ShapeFile *s, int32_t x, int32_t y, int32_t mode, int32_t rate, int32_t fixed) {
  Replace(normalArt_, nullptr);
  normalArt_ = FromShapes(s, x, y, mode, rate, fixed);
}
void ImageButton::SetFocusArt(const char *name, int32_t x, int32_t y, int32_t mode, int32_t rate, int32_t fixed) {
  Replace(focusArt_, nullptr);
  focusArt_ = FromName(name, MainArchive(), x, y, mode, rate, fixed);
}
void ImageButton::SetFocusArtShape(ShapeFile *s, int32_t x, int32_t y, int32_t mode, int32_t rate, int32_t fixed) {
  Replace(focusArt_, nullptr);
  focusArt_ = FromShapes(s, x, y, mode, rate, fixed);
}
// The returned image still belongs to the button: the caller may adjust it but must not delete it,
// and the pointer goes stale at the next call that replaces the pressed art.
ShellAnim *ImageButton::SetPressedArt(const char *name, int32_t x, int32_t y, int32_t mode, int32_t rate,
                                      int32_t fixed) {
  Replace(pressedArt_, nullptr);
  return pressedArt_ = FromName(name, MainArchive(), x, y, mode, rate, fixed);
}
ShellAnim *ImageButton::SetPressedArtShape(ShapeFile *s, int32_t x, int32_t y, int32_t mode, int32_t rate,
                                           int32_t fixed) {
  Replace(pressedArt_, nullptr);
  return pressedArt_ = FromShapes(s, x, y, mode, rate, fixed);
}

// A latched button counts as inactive until its pressed animation is over.
int32_t ImageButton::IsActive() { return GenericControl::IsActive() && !Latched() ? 1 : 0; }

void ImageButton::ShowOnly(ShellAnim *image, ShellAnim *extra) {
  if (!image) image = normalArt_;
  // Leaves before both the stopping and the starting, so a redraw during the latch neither cuts
  // the pressed animation short nor starts another image over it.
  if (Latched() && StillPlaying(pressedArt_)) return;
  // The others are stopped before the chosen one starts, so that their erasing cannot wipe the new
  // picture.
  for (ShellAnim *a : {disabledArt_, normalArt_, focusArt_, pressedArt_, extra})
    if (a && a != image) a->Stop(1);
  if (image) image->Start();
}

void ImageButton::DrawChosen(ShellAnim *image, ShellAnim *extra) {
  if (!image) return;
  ShowOnly(image, extra);
  image->Update();
  image->GetRect(&rect_);
}

void ImageButton::Draw(int32_t) {
  if (!(flags_ & kUiShown)) return;
  ShellAnim *image = nullptr;
  // Focus is tested before IsActive because a latched button reports itself inactive; the other
  // way round, a focused button would show its disabled image instead of the pressed one.
  if (HasFocus()) {
    image = (Latched() || HeldInside()) && pressedArt_ ? pressedArt_ : focusArt_;
    if (!image) image = normalArt_;
  } else if (IsActive()) {
    image = normalArt_;
  } else {
    image = disabledArt_ ? disabledArt_ : normalArt_;
  }
  DrawChosen(image);
}

void ImageButton::Activate(uint32_t key) {
  // A second press during the latch or while the click is pending is ignored, so one press gives
  // one click.
  if (style_ & (kStyleLatched | kStylePending)) return;
  GenericControl::Activate(key);
  if (style_ & kStyleLatching) {
    // The latch is set before the redraw, since Draw reads it to choose the pressed image.
    style_ |= kStyleLatched;
    Erase(0);
    Draw(0);
  }
}

int32_t ImageButton::Update() {
  if (GenericControl::Update() == 0) return 0;
  if ((flags_ & (kUiEnabled | kUiShown)) == (kUiEnabled | kUiShown))
    for (ShellAnim *a : {disabledArt_, normalArt_, focusArt_, pressedArt_})
      if (a) a->Redraw();
  if (!Latched()) return 1;
  // Without a pressed image the latch drops at the first update after the press, so a latching
  // button with no such art still fires.
  if (!StillPlaying(pressedArt_)) style_ &= ~kStyleLatched;
  if (style_ & (kStyleLatched | kStylePending)) return 1;
  // The click goes through the message queue instead of being fired here, and the 0 returned tells
  // the overrides that this update ended early.
  PLAT_PostMessage(gQueueWindow, kDeferredClickMessage, kDeferredClickId, ClickHandle());
  return 0;
}

void ImageButton::SetArtSize(int32_t width, int32_t height) {
  for (ShellAnim *a : {disabledArt_, normalArt_, focusArt_, pressedArt_})
    if (a) a->SetDrawSize(width, height);
}

// Sizes come from the normal image's first frame and are cut to whole pixels: a 200 by 50 frame at
// factor 1.5 gives 300 by 75. A product below 1 becomes 0, which SetArtSize takes as the image's
// own size. Nothing changes when there is no normal image, it has no shapes or the frame cannot be
// read.
void ImageButton::ScaleArt(float factor) {
  if (!normalArt_ || !normalArt_->shapes) return;
  Brush frame;
  BrushClear(&frame);
  if (normalArt_->shapes->GetFrameShape(1, &frame, 8, 1) != 0) return;
  SetArtSize(static_cast<int32_t>(static_cast<float>(frame.width) * factor),
             static_cast<int32_t>(static_cast<float>(frame.height) * factor));
  BrushFree(&frame);
}

// ---- hotspot button -----------------------------------------------------------------

SoundObject *HotspotButton::SharedSound() { return MakeShared(gHotspotSound); }

HotspotButton::HotspotButton(UiScreen *owner, uint16_t hotkey, uint16_t id, uint16_t kind, uint32_t flags,
                             uint32_t style, const char *soundName)
    : GenericControl(owner, hotkey, id, kind, flags, style, nullptr) {
  TakeSound(this, soundName, SharedSound());
}

int32_t HotspotButton::Update() {
  if (flags_ & kUiEnabled) {
    int16_t x = 0, y = 0;
    JW_GetMousePos(&x, &y);
    // Held over the hotspot: the action runs every frame, at once.
    if (HitTest(x, y, 0) && repeat_ == 1 && gMouseButtonDown) Fire();
  }
  return GenericControl::Update();
}

// ---- radio button -------------------------------------------------------------------

RadioButton::RadioButton(UiScreen *owner, RadioButton *previous, uint16_t hotkey, uint16_t id, uint16_t kind,
                         uint32_t flags, const char *soundName)
    : ImageButton(owner, hotkey, id, kind, flags, 0, soundName), previous_(previous) {
  // The next link of previous is overwritten unread, so previous has to be the last button of its
  // group.
  if (previous) previous->next_ = this;
  // Keeps just the bit that records an own sound, which the base constructor may have set; the
  // button therefore starts unchecked.
  style_ &= kStyleOwnsSound;
}

RadioButton::~RadioButton() { delete checkedArt_; }

void RadioButton::SetCheckedArt(ShapeFile *s, int32_t x, int32_t y, int32_t mode, int32_t rate, int32_t fixed) {
  delete checkedArt_;
  checkedArt_ = FromShapes(s, x, y, mode, rate, fixed);
}

void RadioButton::Repaint(int32_t redraw) {
  if (!redraw) return;
  Erase(0);
  Draw(0);
}

// Sets its own bit, walks back to the head of the chain, then goes forward clearing the others. In
// a chain A, B, C with A checked, checking C clears and repaints A, while B is skipped because it
// was not checked.
void RadioButton::Check(int32_t redraw) {
  if (Checked()) return;
  style_ |= kStyleChecked;
  Repaint(redraw);
  RadioButton *b = this;
  while (b->previous_) b = b->previous_;
  for (; b; b = b->next_) {
    if (b == this || !b->Checked()) continue;
    b->style_ &= ~kStyleChecked;
    b->Repaint(redraw);
  }
}

int32_t RadioButton::Update() {
  if (ImageButton::Update() == 0) return 0;
  if (checkedArt_) checkedArt_->Redraw();
  return 1;
}

void RadioButton::Draw(int32_t) {
  if (!(flags_ & kUiShown)) return;
  ShellAnim *image = nullptr;
  // The checked image wins over the inactive, focused and pressed looks.
  if (Checked())
    image = checkedArt_;
  else if (!IsActive())
    image = disabledArt_;
  else if (!HasFocus())
    image = normalArt_;
  else
    image = HeldInside() && pressedArt_ ? pressedArt_ : focusArt_;
  if (!image) image = normalArt_;
  // The checked image is passed as the extra one because ShowOnly's own list holds just the four
  // basic images; otherwise it would keep running after the button is unchecked.
  DrawChosen(image, checkedArt_);
}

// A button without an action does nothing, not even check itself. Otherwise the group is updated
// first, so the action already sees the new choice.
int32_t RadioButton::Fire() {
  if (!action_) return 0;
  Check(1);
  return GenericControl::Fire();
}

// ---- toggle button ------------------------------------------------------------------

ToggleButton::ToggleButton(UiScreen *owner, uint16_t hotkey, uint16_t id, uint16_t kind, uint32_t flags)
    : RadioButton(owner, nullptr, hotkey, id, kind, flags, nullptr) {}

void ToggleButton::Toggle(int32_t redraw) {
  style_ ^= kStyleChecked;
  Repaint(redraw);
}

void ToggleButton::Uncheck(int32_t redraw) {
  if (!Checked()) return;
  style_ &= ~kStyleChecked;
  Repaint(redraw);
}

// Flips before the action runs, so the action reads the new state. It bypasses RadioButton::Fire,
// whose Check could turn the button on but never off.
int32_t ToggleButton::Fire() {
  Toggle(1);
  return GenericControl::Fire();
}
