// The HUD bar: the strip along the bottom of the in-game screen and the
// container of the shot-making controls (the swing meter, the shot bar, the
// icon buttons, the settings menu, the lie and distance panels and the wind
// panel). It darkens the strip, draws the bar art anchored at the screen's
// bottom-right pixel, offers input to its children first, claims the strip
// and the meter for a local player's turn and keeps the pages' mask layers,
// which tell the renderer which pixels the HUD covers.
//
// Its control value says whether the HUD is baked into the background page
// (1 after the game view composed a frame with it, 0 after the saved page
// came back or a shot).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/shapes/brush.h"
#include "ui/controls/control_panel.h"

struct WINDOW;

// The HUD's mask layer of a page, one entry per pixel: the art values the
// HUD wrote (255 where its art is transparent) and the cells whose bit 15
// marks a pixel the HUD covers. Kept beside the page, never in its colours.
struct PageMask {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> art;
  std::vector<uint16_t> cells;
};
// The layer of the page's window (made, cleared, on first use).
PageMask &HudPageMask(const JW_GraphicsWorld *page);
void FreeHudPageMasks();

class HudBar : public ControlPanel {
 public:
  HudBar();
  ~HudBar() override;

  // Places the bar and its art, then makes its children. 0, or 2 when the
  // art cannot be had.
  int16_t Build();

  int32_t OnMouseMove(int32_t x, int32_t y, uint32_t buttons) override;
  int32_t OnMouseDown(int32_t x, int32_t y, uint32_t buttons) override;
  int32_t OnKeyDown(uint32_t key) override;
  void Draw(int32_t toFront) override;
  void Erase(int32_t toFront) override;
  void OnStateChanged() override {}

  void DrawBar(int32_t toFront);
  // The strip and the art drawn afresh inside `area` (everywhere when null)
  // over the view's own pixels, the background page's, which the bar's
  // pieces then draw on: what was drawn there before goes. Only while the
  // bar shows; the pieces themselves are not drawn.
  void RedrawBarIn(const JW_Rect *area);
  // For a local player's complete turn: over the meter, or over the strip
  // while no calibration screen is up.
  bool PointOnBar(int32_t x, int32_t y);
  // The art (and the meter's face and the club art) into the page's mask layer.
  void SaveBackground(JW_GraphicsWorld *page, int32_t flag);
  // The drawing page's mask layer: the art over it, the strip marked.
  void RestoreBackground();

  int32_t anchorX = 0, anchorY = 0;
  Brush barArt{};              // frame 2 of the bar art, its colour table chained
  JW_Rect stripRect{};
  JW_Rect artRect{};
  UiControl *meter = nullptr;  // the swing meter, when made
  UiControl *shotBar = nullptr;
  UiControl *settingsMenu = nullptr;
  UiControl *rangeLieMenu = nullptr;
  UiControl *lieInfo = nullptr;
  UiControl *distanceInfo = nullptr;
  uint32_t artLocked = 0;

 private:
  bool Showing() const;
  void AddPiece(UiControl *piece);
  // The art's 8-bit values at its place in the mask (mode 1 skips value 0).
  void BlitArtToMask(PageMask &mask, int32_t mode);
};

extern HudBar *gHudBar;
// The strip's top: screen height − trunc(0.05 × screen height).
int32_t HudStripTop(int32_t screenHeight);
