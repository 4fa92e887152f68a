// A screen: the base of every screen, menu, dialog and in-game screen. It
// holds its controls in a reference-counted list, picks the control that gets
// each mouse and key event, keeps the keyboard focus and moves it with Tab and
// the arrow keys, draws and erases its controls and runs their update.
#pragma once

#include <cstdint>

#include "sys/jw/jw_mem.h"
#include "sys/util/util.h"

class UiControl;
class UiScreen;

// The screen's handler for keys no control took (F1).
using UiKeyCallback = int32_t (*)(UiScreen *screen, UiControl *focus, uint32_t key);

// UI key codes the screens read.
enum : uint32_t {
  kUiKeyTab = 9,
  kUiKeyEnter = 13,
  kUiKeyEscape = 27,
  kUiKeyPageUp = 289,
  kUiKeyPageDown = 290,
  kUiKeyEnd = 291,
  kUiKeyHome = 292,
  kUiKeyLeft = 293,
  kUiKeyUp = 294,
  kUiKeyRight = 295,
  kUiKeyDown = 296,
  kUiKeyDelete = 302,
  kUiKeyF1 = 368,
  kUiKeyAlt = 0x2000,  // added to the virtual key of Alt+digit or letter
};

// Where the pointer was at the last update (-1 after Init): the update moves
// the focus only when the pointer has moved since.
extern int32_t gLastPointerX;
extern int32_t gLastPointerY;

class UiScreen : public JW_MemObject {
 public:
  UiScreen() = default;
  virtual ~UiScreen();
  UiScreen(const UiScreen &) = delete;
  UiScreen &operator=(const UiScreen &) = delete;

  // 0, or 2 when the list could not be made.
  virtual int16_t Init(uint32_t capacity);
  virtual int32_t OnKeyDown(uint32_t key);
  virtual int32_t OnKeyUp(uint32_t key);
  virtual int32_t CallKeyHandler(uint32_t key);
  virtual int32_t OnMouseMove(int32_t x, int32_t y, uint32_t buttons);
  virtual int32_t OnMouseDown(int32_t x, int32_t y, uint32_t buttons);
  virtual int32_t OnMouseUp(int32_t x, int32_t y, uint32_t buttons);
  // 0 when a control stopped the pass.
  virtual int32_t Update();
  virtual void DrawAll(int32_t present);
  virtual void EraseAll(int32_t present);
  virtual void FocusControlAt(int32_t x, int32_t y, uint32_t button);
  virtual void MoveFocus(uint32_t key);
  virtual void SetKeyCallback(UiKeyCallback callback) { keyCallback_ = callback; }

  // The porting-layer code of the append (0); the control's count grows only
  // when it was added.
  int16_t AddControl(UiControl *control);
  // Takes the control out without touching its count: the caller owns it.
  UiControl *RemoveControl(UiControl *control);
  // The list's block, locked until the next AddControl or the destructor.
  HandleArrayHeader *LockList();

  // The focus walk over the list's focus elements.
  UiControl *FirstControl();
  UiControl *NextControl();
  UiControl *LastControl();
  UiControl *PrevControl();

  void SetFocusControl(UiControl *control);
  UiControl *FocusControl() const { return focus_; }
  void SetCaptureMode(int32_t on);
  void ClearCaptureMode() { captureMode_ = 0; }
  void ShowAllControls(int32_t on);
  void EnableAllControls(int32_t on);
  void ForEachControl(void (*function)(UiControl *control, void *argument), void *argument);

  uint32_t ControlCount();
  UiControl *ControlAt(uint32_t index);

  int32_t lastDownX_ = 0, lastDownY_ = 0;
  int32_t captureMode_ = 0;
  int32_t keyboardNav_ = 1;
  int32_t stackingOrder_ = 0;  // 0: later entries on top; 1: earlier entries on top
  int32_t tabNav_ = 1;
  int32_t upDownNav_ = 1;
  int32_t leftRightNav_ = 0;

 private:
  using PointerEvent = int32_t (UiControl::*)(int32_t, int32_t, uint32_t);
  // Offers the event from the topmost control down until one takes it (1).
  int32_t OfferPointer(PointerEvent event, int32_t x, int32_t y, uint32_t buttons);
  // Index in hit-test order (topmost first) -> list index.
  uint32_t TopDown(uint32_t i, uint32_t count) const { return stackingOrder_ ? i : count - 1 - i; }
  bool FocusWalkQualifies(UiControl *c, bool forwardTab);

  JW_Handle list_ = 0;
  HandleArrayHeader *locked_ = nullptr;
  UiControl *focus_ = nullptr;
  int32_t walk_ = 0;
  UiKeyCallback keyCallback_ = nullptr;
};
