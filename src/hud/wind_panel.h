// The wind indicator: a small heads-up control that shows where the wind
// blows relative to the current view (an arrow in sixteen directions) and how
// strong it is ("14  mph" and the label). Its per-frame update is also where
// the wind model is stepped: while the panel is shown, gWindSpeed follows
// CurrentWindValue every frame.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gfx/shapes/brush.h"
#include "gfx/shapes/shape_file.h"
#include "ui/ui_control.h"

inline constexpr int kWindArrowFrames = 16;
inline constexpr uint16_t kUiKindWindPanel = 11;
inline constexpr const char *kWindArtFile = "wind.fsh";

// What the panel needs of the rest of the in-game interface. The stand-ins
// answer as the heads-up bar will (the bar's bottom-right anchor, no modal
// loop) and record themselves as not built yet; the calibration answer is
// the calibration panels' own, the panel sizes the built-in per-mode values.
struct WindPanelServices {
  // The heads-up bar's reference point, the panel is placed from it.
  void (*hudReferencePoint)(int32_t *x, int32_t *y);
  // The panel width and height of display mode 0-4.
  void (*panelSize)(int32_t mode, int32_t *width, int32_t *height);
  // A swing calibration screen is up.
  int32_t (*calibrationActive)();
  // A modal state of the interface (a dialog, a drag loop) is running.
  int32_t (*modalActive)();
};
void SetWindPanelServices(const WindPanelServices *services);  // null puts the stand-ins back
const WindPanelServices &WindPanelStandIns();
// The built-in panel sizes by display mode 0-4.
inline constexpr int32_t kHudPanelWidth[5] = {640, 800, 1013, 1276, 1584};
inline constexpr int32_t kHudPanelHeight[5] = {480, 600, 692, 994, 1104};

class WindPanel : public UiControl {
 public:
  WindPanel();
  ~WindPanel() override;

  // Loads the sixteen arrows of "wind.fsh" from the current display mode's
  // art folder and places the panel; the shape file's status (0 when every
  // arrow loaded). A panel without its art still shows the text.
  int16_t LoadArt();
  // The per-frame update: refreshes gWindSpeed and moves the flickering arrow.
  int32_t Idle();
  // Erase, then draw for the current player's wind setting; with present set
  // the panel rectangle goes to the display at once.
  void Paint(int32_t present);
  // Draws the arrow and the wind line into the work page when the panel is
  // shown and the setting is not calm.
  void DrawWind(int32_t setting);
  void FormatText();
  void Show(int32_t shown) { SetShown(shown, 1); }

  int32_t Update() override { return Idle(); }
  void Draw(int32_t present) override { Paint(present); }
  void Erase(int32_t present) override;

  ShapeFile art;
  Brush arrows[kWindArrowFrames] = {};
  int32_t left = 0, top = 0;      // the arrow box
  int32_t width = 0, height = 0;  // the arrow images' size
  int32_t textX = 0, textY = 0;
  int32_t arrowFrame = 0;         // 0-15
  int32_t drawnFrame = 0;         // the frame last drawn
  uint32_t flickerInterval = 0;   // ms
  uint32_t nextFlicker = 0;       // frame tick of the next flicker
  const char *label;              // the localised wind label
  char text[64] = {};             // the wind line
};

extern WindPanel *gWindPanel;  // null until created
extern int32_t gWindPanelDrawn;  // set by a draw; the next erase restores the panel

// Creates the panel (gWindPanel) and loads its art: 2 when there is no
// memory, else the art's status.
int16_t CreateWindPanel();
// Draws the panel when it exists and the current player plays with wind.
void UpdateWindPanel();
// The panel exists, is visible and the current player plays with wind.
bool IsWindPanelShown();
// The arrow for the wind relative to the view, 0-15 (a sixteenth of a turn
// each), with up to one sector of random flicker.
int32_t WindArrowFrame();
