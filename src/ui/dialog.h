// The base of every dialog and message box: a screen that stands in for the
// current screen while it lives, paints a background panel (its art, or a
// darkened rectangle over what lies beneath), draws its controls and title
// lines, and runs its own message loop until a control, Escape or a
// time-out ends it. Closing it restores what lay under it and hands the
// screen back. The dialog kinds of the push buttons, which erase themselves
// by asking their dialog to repaint its background, live here too.
#pragma once

#include <cstdint>

#include "gfx/shapes/brush.h"
#include "sys/jw/jw_file.h"
#include "ui/controls/push_button.h"
#include "ui/ui_screen.h"

// 1 while a dialog exists (the in-game interface reads it).
extern uint32_t gDialogOpen;

// The archives dialogs read their art from by name: the main archive (the
// menus folder: front-end pictures, "mdlback.fsh") and the interface art
// archive (the art folder of the display mode: "bkdialog.fsh").
JW_FileSpec *MainArchive();
JW_FileSpec *UiArtArchive();

// What dialogs over a running game ask of the in-game interface, which is
// built apart: whether the HUD bar is shown, the page that holds the
// in-game frame (index into gPageWorlds), presenting that frame again, and
// the shot clock's turn. Each starts as a stand-in that records itself in
// the not-built log: no HUD bar, no frame page, no shot clock.
struct DialogGameLinks {
  bool (*hudBarShown)();
  int32_t (*gameFramePage)();
  void (*presentGameView)();
  bool (*shotClockExists)();
  void (*shotClockUpdate)();
};
// Null puts the stand-ins back.
void SetDialogGameLinks(const DialogGameLinks *links);
// Whether the stand-ins are still in place (nothing was handed in).
bool DialogGameLinksAreStandIns();
// The idle step the modal loop runs when no message waits; the program
// hands in its own (null: the screen manager's frame and the present).
void SetModalIdleStep(int (*idle)());
bool ModalIdleStepIsStandIn();
// One turn of that idle step, for the modal loops outside the dialogs.
int RunModalIdleStep();
// The messages a modal loop takes itself (input, window messages and
// deferred clicks); golf and network messages wait for the main loop, so a
// modal loop's rest ends only for these.
bool TakenByModalLoop(uint32_t message);

// The pop-up help of a dialog's or menu's control: white text, no fill or
// frame, shown at once, anchored at (x, y).
void SetPlainControlHelp(GenericControl *control, const char *text, int32_t x, int32_t y, int32_t horizontalAnchor,
                         JW_Handle font);

class ZelDialog : public UiScreen {
 public:
  // unused: a value without effect. A width or height of 0 takes the art's
  // (centred when x or y is 0 too), else the screen's.
  ZelDialog(JW_FileSpec *artArchive, const char *artName, int32_t x, int32_t y, int32_t unused, const char *fontName,
            int32_t width, int32_t height);
  ~ZelDialog() override;

  void DrawAll(int32_t present) override;
  void EraseAll(int32_t present) override;
  virtual void Show(int32_t present) { DrawAll(present); }
  virtual void Hide(int32_t present) { EraseAll(present); }
  virtual void PaintBackground(const JW_Rect *rect, int32_t present);
  virtual void RestoreUnderlay(const JW_Rect *rect, int32_t present);
  virtual int32_t GetHideOnClose() { return hideOnClose_; }
  virtual void SetHideOnClose(int32_t on) { hideOnClose_ = on; }
  virtual int32_t GetRedrawParentOnClose() { return redrawParentOnClose_; }
  virtual void SetRedrawParentOnClose(int32_t on) { redrawParentOnClose_ = on; }
  virtual void SetControlHelp(GenericControl *control, const char *text);
  virtual int32_t DoModal();
  virtual void EndDialog(int32_t result);

  void SetFont1(const char *name) { SetFont(&font1_, name); }
  void SetFont2(const char *name) { SetFont(&font2_, name); }
  void SetFont3(const char *name) { SetFont(&font3_, name); }
  void SetFont4(const char *name) { SetFont(&font4_, name); }
  void DrawTexts();

  const JW_Rect &Frame() const { return frame_; }
  int32_t Result() const { return result_; }
  int32_t Done() const { return done_; }

  Brush art_{};
  int32_t hasArt_ = 0;
  JW_Handle font1_ = 0, font2_ = 0, font3_ = 0, font4_ = 0, helpFont_ = 0;
  int32_t helpAnchorX_ = 0, helpAnchorY_ = 0;
  int32_t helpHorizontalAnchor_ = 1;
  const char *title_ = nullptr;
  const char *secondLine_ = nullptr;
  uint32_t titleColour_ = 0xFF000000;
  uint32_t secondLineColour_ = 0;
  int32_t titleX_ = 120, titleY_ = 12;
  float titleScale_ = 1.0f;
  int32_t centreTitles_ = 0;
  UiScreen *previousScreen_ = nullptr;
  int32_t result_ = 0;
  int32_t done_ = 0;
  int32_t x_ = 0, y_ = 0, width_ = 0, height_ = 0;
  JW_Rect frame_{};
  int32_t hideOnClose_ = 1;
  int32_t redrawParentOnClose_ = 1;
  uint32_t timeout_ = 0;  // ms; 0 = none
  uint32_t startTick_ = 0;
  int32_t restartTimeoutOnInput_ = 0;
  int32_t defaultResult_ = 0;

 private:
  static void SetFont(JW_Handle *font, const char *name);
  // A rectangle to the display at once, or made dirty.
  static void PresentOrDirty(const JW_Rect *rect, int32_t present);
};

// A push button made for dialogs: it erases itself through its dialog and
// needs no action to be active.
class DialogButton : public PushButton {
 public:
  using PushButton::PushButton;
  void Erase(int32_t present) override;
  int32_t IsActive() override { return UiControl::IsActive(); }
};

// A choice button made for dialogs: label and value repaint through its dialog.
class DialogChoiceButton : public ChoiceButton {
 public:
  using ChoiceButton::ChoiceButton;
  // A dialog's choice button erases its label even without an owner.
  void Erase(int32_t present) override {
    RestoreLabel(present);
    EraseValue(0);
  }
  // Counts the values again after their texts were replaced in place; a
  // value now past the end falls back to the first.
  void RefreshChoices() {
    count_ = 0;
    while (choices_ && choices_[count_] && choices_[count_][0]) ++count_;
    SetIndex(static_cast<int32_t>(index_));
  }

 protected:
  void RestoreLabel(int32_t present) override;
  void EraseValue(int32_t) override;
};

// Erases a rectangle of a control through its owner dialog (underlay, then
// the dialog's background), or without one from the background page.
void EraseThroughDialog(UiScreen *owner, const JW_Rect *rect, int32_t present);
