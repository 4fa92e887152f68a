// The icon bar: up to three picture buttons at the left end of the HUD band.
// The first opens the settings menu, the second runs the game options
// dialog, the third shows the score card (left out in practice and on the
// driving range). Each draws one frame of the HUD's icon art, the second of
// its frames while the pointer is over it, and acts when a press is released
// over its rectangle (transparent corners included).
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gfx/shapes/brush.h"
#include "hud/game_panel.h"

class HudBar;

inline constexpr int32_t kIconSettings = 1, kIconGameOptions = 4, kIconScoreCard = 7;
inline constexpr int kHudArtIconSlot = 30;  // "BarIcons.fsh"

class IconBarButton : public GamePanel {
 public:
  // kind: the icon's first frame, 1, 4 or 7.
  explicit IconBarButton(uint32_t kind) : GamePanel(kind) {}
  ~IconBarButton() override;

  int32_t OnMouseDown(int32_t x, int32_t y, uint32_t buttons) override;
  int32_t OnMouseUp(int32_t x, int32_t y, uint32_t buttons) override;
  void Draw(int32_t toFront) override;
  int32_t HasFocus() override { return (flags_ & kUiShown) ? UiControl::HasFocus() : 0; }
  int32_t IsActive() override { return (flags_ & kUiShown) ? 1 : 0; }
  // Shown, no dialog open, the HUD bar's value set and the HUD taking input.
  bool IsUsable() override;
  SHAPE *GetStateShape(uint32_t state) override;
  // On the rectangle, not on the icon's pixels.
  bool PointInside(int32_t x, int32_t y) override;
  void OnClick() override;
  // Takes the icon frames (each with the file's colour table chained) and
  // lays the button out in the band that begins at top; moved up when it
  // would reach below the screen.
  virtual void Place(int32_t &screenWidth, int32_t &top);

  Brush frames[10] = {};  // 1-9, while placed
  bool placed = false;
};

// The HUD bar's factory: a placed button of the kind.
UiControl *MakeIconBarButton(HudBar *bar, int32_t kind);
// The HUD bar's button of the kind; null when there is none.
IconBarButton *FindIconBarButton(uint32_t kind);
