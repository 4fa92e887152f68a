// The picture buttons of the front end. An image button shows one of four
// animated state images (disabled, normal, focused, pressed) and takes the
// drawn image's rectangle as its own; with the latching style it holds its
// pressed look until that animation has played out and only then fires. A
// hotspot button draws nothing: it is a clickable area over the background's
// art and, with repeat set, fires on every frame it is held. Radio buttons
// add a checked image and a group chain in which one button is checked;
// toggle buttons flip their checked state on each click.
#pragma once

#include <cstdint>

#include "sys/jw/jw_file.h"
#include "ui/generic_control.h"

class ShellAnim;
class ShapeFile;

// The style bit that makes Activate latch the pressed image.
constexpr uint32_t kStyleLatching = 1u << 1;
// The checked state of radio and toggle buttons.
constexpr uint32_t kStyleChecked = 1u << 0;

class ImageButton : public GenericControl {
 public:
  // A sound name equal to "button1" (any case) shares the class's object;
  // any other name gives the button its own; none keeps the default sound.
  ImageButton(UiScreen *owner, uint16_t hotkey, uint16_t id, uint16_t kind, uint32_t flags, uint32_t style,
              const char *soundName);
  ~ImageButton() override;

  // Each setter replaces its image (the old one deleted first); the six
  // values are x, y, play mode, frame rate and fixed frame (0 animates).
  void SetDisabledArt(const char *name, int32_t x, int32_t y, int32_t mode, int32_t rate, int32_t fixedFrame);
  void SetDisabledArtShape(ShapeFile *shapes, int32_t x, int32_t y, int32_t mode, int32_t rate, int32_t fixedFrame);
  void SetNormalArt(const char *name, int32_t x, int32_t y, int32_t mode, int32_t rate, int32_t fixedFrame);
  void SetNormalArtFromArchive(const char *name, JW_FileSpec *archive, int32_t x, int32_t y, int32_t mode,
                               int32_t rate, int32_t fixedFrame);
  void SetNormalArtShape(ShapeFile *shapes, int32_t x, int32_t y, int32_t mode, int32_t rate, int32_t fixedFrame);
  void SetFocusArt(const char *name, int32_t x, int32_t y, int32_t mode, int32_t rate, int32_t fixedFrame);
  void SetFocusArtShape(ShapeFile *shapes, int32_t x, int32_t y, int32_t mode, int32_t rate, int32_t fixedFrame);
  ShellAnim *SetPressedArt(const char *name, int32_t x, int32_t y, int32_t mode, int32_t rate, int32_t fixedFrame);
  ShellAnim *SetPressedArtShape(ShapeFile *shapes, int32_t x, int32_t y, int32_t mode, int32_t rate,
                                int32_t fixedFrame);

  int32_t Update() override;
  void Activate(uint32_t key) override;
  void Draw(int32_t present) override;
  int32_t IsActive() override;
  // 0 keeps an image's own width or height.
  virtual void SetArtSize(int32_t width, int32_t height);
  // Sizes the images to frame 1 of the normal image times the factor.
  virtual void ScaleArt(float factor);

  // The class's shared "button1" sound (made by the first button).
  static SoundObject *SharedSound();

  ShellAnim *disabledArt_ = nullptr;
  ShellAnim *normalArt_ = nullptr;
  ShellAnim *focusArt_ = nullptr;
  ShellAnim *pressedArt_ = nullptr;

 protected:
  // Starts the one image, stopping and erasing the others (and extra, when
  // it is another); a latched pressed image still playing is never cut.
  void ShowOnly(ShellAnim *image, ShellAnim *extra = nullptr);
  // Draws the chosen image once and takes its rectangle.
  void DrawChosen(ShellAnim *image, ShellAnim *extra = nullptr);
  bool HeldInside() const { return pressed_ && inside_; }
  bool Latched() const { return (style_ & kStyleLatched) != 0; }
};

class HotspotButton : public GenericControl {
 public:
  HotspotButton(UiScreen *owner, uint16_t hotkey, uint16_t id, uint16_t kind, uint32_t flags, uint32_t style,
                const char *soundName);
  int32_t Update() override;
  void Draw(int32_t) override {}
  void Erase(int32_t) override {}

  static SoundObject *SharedSound();

  uint8_t repeat_ = 0;
};

class RadioButton : public ImageButton {
 public:
  // Linked behind previous (whose next becomes this button); null starts a
  // group of its own.
  RadioButton(UiScreen *owner, RadioButton *previous, uint16_t hotkey, uint16_t id, uint16_t kind, uint32_t flags,
              const char *soundName);
  // The chain is left as it is: the buttons of one group live and die
  // together in their screen's control list.
  ~RadioButton() override;

  void SetCheckedArt(ShapeFile *shapes, int32_t x, int32_t y, int32_t mode, int32_t rate, int32_t fixedFrame);
  // Checks this button and unchecks the rest of its group; a checked button
  // is left alone.
  void Check(int32_t redraw);
  bool Checked() const { return (style_ & kStyleChecked) != 0; }

  int32_t Update() override;
  void Draw(int32_t present) override;
  int32_t Fire() override;

  RadioButton *next_ = nullptr;
  RadioButton *previous_ = nullptr;
  ShellAnim *checkedArt_ = nullptr;

 protected:
  // Erase then draw, when asked.
  void Repaint(int32_t redraw);
};

class ToggleButton : public RadioButton {
 public:
  ToggleButton(UiScreen *owner, uint16_t hotkey, uint16_t id, uint16_t kind, uint32_t flags);

  void Toggle(int32_t redraw);
  void Uncheck(int32_t redraw);

  int32_t IsActive() override { return UiControl::IsActive(); }
  int32_t Fire() override;
};
