// The bases of the HUD pieces. A GamePanel is a control of the in-game
// screen that is usable only while the HUD is up and the game is not waiting
// on another machine, takes the pointer only over the opaque pixels of its
// art, shows its pop-up help while focused, erases exactly the pixels its
// art covered and fires its action when a press is released over it. A
// GameButton draws one of its state images centred on an anchor point,
// takes the pointer anywhere in its rectangle and may own a pop-up list
// that a release outside closes. Subclasses give the art and the action.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gfx/cora/shape.h"
#include "ui/controls/help_popup.h"
#include "ui/ui_control.h"

inline constexpr uint16_t kUiKindGamePanel = 3;

class GamePanel : public UiControl, public HelpPopup {
 public:
  explicit GamePanel(uint32_t kind);
  ~GamePanel() override = default;

  int32_t OnMouseMove(int32_t x, int32_t y, uint32_t buttons) override;
  int32_t OnMouseDown(int32_t x, int32_t y, uint32_t buttons) override;
  int32_t OnMouseUp(int32_t x, int32_t y, uint32_t buttons) override;
  int32_t OnKeyDown(uint32_t) override { return 0; }
  int32_t OnKeyUp(uint32_t) override { return 0; }
  int32_t MatchHotkey(uint32_t) override { return 0; }
  int32_t HitTest(int32_t x, int32_t y, uint32_t) override { return IsUsable() && PointInside(x, y) ? 1 : 0; }
  int32_t Update() override;
  void Activate(uint32_t) override {}
  void Draw(int32_t) override {}
  void Erase(int32_t toFront) override;
  void OnStateChanged() override;

  virtual void SetUp() {}
  // Shown, and in a game with a turn order not in a waiting state.
  virtual bool IsUsable();
  virtual void OnPointerLeft(int32_t, int32_t) {}
  // The art of a pointer state (0 outside, 1 over the panel).
  virtual SHAPE *GetStateShape(uint32_t state) = 0;
  // Over an opaque pixel of the state's art inside the rectangle; kept in
  // pointerInside.
  virtual bool PointInside(int32_t x, int32_t y);
  virtual void OnClick() = 0;

  uint32_t pointerInside = 0;
  uint32_t kind;
  const SHAPE *eraseMask = nullptr;  // the 8-bit art the last draw covered
};

class PopupList;

class GameButton : public GamePanel {
 public:
  explicit GameButton(uint32_t kind) : GamePanel(kind) {}

  int32_t OnMouseUp(int32_t x, int32_t y, uint32_t buttons) override;
  void Draw(int32_t toFront) override;
  // Shown while the HUD is up and takes input (a swing turns it off).
  bool IsUsable() override;
  bool PointInside(int32_t x, int32_t y) override;
  // The subclass lays itself out from the point; its owner calls it once,
  // right after construction.
  virtual void Place(int32_t &x, int32_t &y) = 0;

  int32_t anchorX = 0, anchorY = 0;
  JW_Rect popupRect{};
  UiControl *popupList = nullptr;
  uint32_t popupExtra = 0;
  uint32_t popupOpen = 0;
};

// Copies into the drawing page the background page's pixels under every
// opaque pixel (below 255) of the 8-bit mask placed at the rectangle's
// top-left corner, within the rectangle.
void RestoreMaskedPixels(const SHAPE *mask, const JW_Rect &rect);
