// The two small panels the settings menu opens over the hole during play:
// the mouse-swing speed panel (a slider between "slow" and "fast" with an
// arrow at each end, OK and Cancel), which sets gAnalogCalibration and
// keeps it in the registry, and the swing help panel, seven numbered
// paragraphs on setting up the swing of the player on turn. The swing meter
// makes one of each when it loads its art; they live in the HUD bar's list
// for the whole in-game screen and own controls, art and font only while
// open. While either is open the meter and the other HUD pieces keep still
// (IsCalibrationActive).
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gfx/shapes/brush.h"
#include "hud/game_panel.h"
#include "sys/jw/jw_mem.h"
#include "ui/controls/control_panel.h"
#include "ui/controls/push_button.h"

// Layouts by display mode 0-4.
inline constexpr int16_t kAnalogPanelWidth[5] = {300, 400, 500, 650, 800};
inline constexpr int16_t kAnalogPanelHeight[5] = {120, 140, 200, 260, 280};
inline constexpr int16_t kProSwingPanelWidth[5] = {450, 550, 800, 1150, 1400};
inline constexpr int16_t kProSwingPanelHeight[5] = {275, 365, 500, 600, 780};
inline constexpr int16_t kCalibrationArrowSize[5] = {11, 13, 13, 21, 21};

inline constexpr int32_t kHudArtCalibrationSlot = 25;
inline constexpr int32_t kCalibrationMin = 10, kCalibrationMax = 110, kCalibrationDefault = 60;
inline constexpr int kProSwingParagraphs = 7;

// A text button of the panels: drawing it draws its open panel first.
class CalibrationButton : public PushButton {
 public:
  CalibrationButton(int32_t x, int32_t y, const char *caption, JW_Handle font, UiScreen *owner, uint8_t alignment);
  void Draw(int32_t present) override;
};

// An arrow at one end of the slider: one step up (direction 0) or down (1).
class CalibrationArrowButton : public GamePanel {
 public:
  CalibrationArrowButton(int32_t x, int32_t y, SHAPE *normal, SHAPE *lit, SHAPE *pressed, uint32_t direction);

  void Draw(int32_t immediate) override;
  bool IsUsable() override { return IsShown(); }
  virtual bool IsShown();
  virtual void ChooseImage();
  int32_t HitTest(int32_t x, int32_t y, uint32_t) override;
  bool PointInside(int32_t x, int32_t y) override;
  SHAPE *GetStateShape(uint32_t) override { return image; }
  void OnClick() override;
  // The chosen image alone, as the panel draws it.
  void DrawImage();

  uint32_t hover = 0;
  SHAPE *image = nullptr;
  int32_t x, y;
  SHAPE *normal, *lit, *pressed;
  uint32_t direction;
};

class AnalogCalibrationScreen : public ControlPanel {
 public:
  AnalogCalibrationScreen();
  ~AnalogCalibrationScreen() override;

  int32_t OnMouseMove(int32_t x, int32_t y, uint32_t buttons) override;
  int32_t OnKeyDown(uint32_t key) override;
  int32_t Update() override;

  void Build();
  void Close();
  void Draw(int32_t) override;

  Brush background{};
  CalibrationButton *ok = nullptr;
  CalibrationButton *cancel = nullptr;
  bool artLocked = false;
  Brush art[8]{};  // entries 1-7 while open
  CalibrationArrowButton *right = nullptr;
  CalibrationArrowButton *left = nullptr;
  JW_Rect slider{};
  int32_t built = 0;
  JW_Handle font = 0;
};

class ProSwingCalibrationScreen : public ControlPanel {
 public:
  ProSwingCalibrationScreen();
  ~ProSwingCalibrationScreen() override;

  int32_t OnKeyDown(uint32_t key) override;

  void Build();
  void Close();
  void Draw(int32_t) override;

  Brush background{};
  CalibrationButton *ok = nullptr;
  int32_t built = 0;
  JW_Handle font = 0;
  JW_Rect paragraphs[kProSwingParagraphs]{};
  // What the last draw showed: its title and where each paragraph began.
  const char *shownTitle = nullptr;
  int32_t shownTops[kProSwingParagraphs] = {};
};

extern AnalogCalibrationScreen *gAnalogCalibrationScreen;
extern ProSwingCalibrationScreen *gProSwingCalibrationScreen;

// Either panel exists and is open.
int32_t IsCalibrationActive();
// Both return 0; an open panel is drawn again, not rebuilt.
int32_t OpenAnalogCalibration();
int32_t OpenProSwingCalibration();
void DrawAnalogCalibration();
void DrawProSwingCalibration();
// The open panel drawn again (nothing while both are closed).
void RedrawOpenCalibration();
// The swing meter's art loading makes both panels and adds them to the
// bar's list.
void MakeCalibrationPanels(UiScreen *bar);
