// The safe and aggressive buttons on the HUD bar: a person asks the
// computer golfer to set the stroke up as it would for itself, safely or
// aggressively. The chosen button stays lit until the choice is cleared
// (ResetAggrSafeChoice), which every other change of the shot set-up does.
//
// The pair's panel owns the art; the two buttons are children of the HUD
// bar, so they take input and draw with its other pieces.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gfx/shapes/brush.h"
#include "ui/controls/control_panel.h"
#include "ui/controls/help_popup.h"
#include "ui/ui_control.h"

inline constexpr int32_t kHudArtAggrSafeSlot = 23;
inline constexpr uint32_t kAggrSafeSafe = 2, kAggrSafeAggressive = 4;

class AggrSafeButton;

class AggrSafePanel : public ControlPanel {
 public:
  AggrSafePanel();
  ~AggrSafePanel() override;

  // Builds the pair and adds both buttons to the HUD bar's screen; without
  // the art nothing is made.
  void Init(UiScreen *bar);
  // The buttons are the HUD bar's: the panel itself takes no input.
  int32_t OnKeyDown(uint32_t) override { return 0; }
  int32_t OnMouseDown(int32_t, int32_t, uint32_t) override { return 0; }
  int32_t HitTest(int32_t, int32_t, uint32_t) override { return 0; }

  AggrSafeButton *safeButton = nullptr;
  AggrSafeButton *aggressiveButton = nullptr;
  Brush frames[6]{};  // frames 1-5 of the art
};

class AggrSafeButton : public UiControl, public HelpPopup {
 public:
  AggrSafeButton(AggrSafePanel *panel, SHAPE *normal, SHAPE *lit, uint32_t kind);
  ~AggrSafeButton() override;

  int32_t OnMouseMove(int32_t, int32_t, uint32_t) override { return 0; }
  int32_t OnMouseDown(int32_t x, int32_t y, uint32_t) override { return PointOnShape(x, y) ? 1 : 0; }
  int32_t OnMouseUp(int32_t x, int32_t y, uint32_t flags) override;
  int32_t OnKeyDown(uint32_t) override { return 0; }
  int32_t OnKeyUp(uint32_t) override { return 0; }
  int32_t MatchHotkey(uint32_t) override { return 0; }
  int32_t HitTest(int32_t x, int32_t y, uint32_t) override { return PointOnShape(x, y) ? 1 : 0; }
  int32_t Update() override;
  void Activate(uint32_t) override {}
  void Draw(int32_t toFront) override;
  void Erase(int32_t) override {}
  void OnStateChanged() override {}

  bool IsUsable();
  bool PointOnShape(int32_t x, int32_t y);
  bool IsSelected() const;
  void Choose();
  // The image's place from the HUD bar's anchor.
  void PlaceRect(const SHAPE *image);

  AggrSafePanel *panel;
  uint32_t kind;
  SHAPE *normalShape;
  SHAPE *litShape;
  uint32_t lit = 0;
};

extern AggrSafePanel *gAggrSafePanel;
// 0 none, 2 safe, 4 aggressive.
extern int32_t gAggrSafeChoice;

// Clears the choice (both buttons unlit, the normal portrait back); nothing
// without a current player or a choice.
void ResetAggrSafeChoice();
// The settings menu's keys: presses the button when it can take it.
bool PressAggrSafe(int32_t aggressive);
// Makes the pair for the HUD bar's screen (the swing meter does, with its art).
void CreateAggrSafePair(UiScreen *bar);
