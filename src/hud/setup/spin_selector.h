// The four spin buttons beside the swing meter: knockdown (top spin), draw,
// fade and backspin. Holding one with the left button moves that spin step
// by step toward the button's extreme, each step animated while the aim
// target predicts again: top or back spin moves the landing marker, draw or
// fade moves the aim point sideways so that the curved flight still comes
// to rest where the last prediction did. A right press puts the axis back
// to 0. Each button's help shows the spin's strength in its direction as a
// percentage. The values live in the swing meter (gPowerMeter), held to the
// club's limits.
//
// The hold loop and the animations run inside the press; they keep the
// sounds, the scene, the wind panel and the shot clock going themselves.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gfx/shapes/brush.h"
#include "hud/game_panel.h"

class SwingMeter;
struct BallState;
struct Vec3;

inline constexpr int32_t kSpinKnockdown = 1, kSpinDraw = 2, kSpinFade = 3, kSpinBackspin = 4;
inline constexpr int32_t kHudArtSpinNormal = 20, kHudArtSpinFocus = 21, kHudArtSpinPressed = 22;
inline constexpr size_t kSpinHelpBytes = 20;
// A full half range (50 units) of spin animates over this many ms.
inline constexpr float kSpinHalfRangeMs = 700.0f;
// Each held pass moves t by these (2.5 units of side spin, 1 of top/back).
inline constexpr float kSideSpinStep = 0.05f, kTopBackSpinStep = 0.02f;

// The club's meter limits for the current golfer: side spin [sideLow,
// sideHigh], top/back spin [backLow, topHigh].
struct MeterSpinLimits {
  float sideLow, sideHigh, backLow, topHigh;
};
MeterSpinLimits SpinLimitsFor(int club, int shotType);
// The meter's spins set through its setters within the current club's
// limits (the setters clamp).
void SetMeterSideSpin(float value);
void SetMeterTopBackSpin(float value);
// A spin's percentage toward a button's extreme, truncated toward zero.
int32_t SpinPercent(int32_t id, float value);
// The help text of a button formatted with a value into a 20-byte buffer
// (cut at 19 characters).
void FormatSpinHelp(const char *format, int32_t value, char *out, size_t size);

class SpinSelector : public GamePanel {
 public:
  SpinSelector(int32_t id, int32_t x, int32_t y);
  ~SpinSelector() override;

  int32_t OnMouseDown(int32_t x, int32_t y, uint32_t buttons) override;
  int32_t OnMouseUp(int32_t, int32_t, uint32_t) override { return 0; }
  void Draw(int32_t toFront) override;
  void SetUp() override;
  bool IsUsable() override;
  SHAPE *GetStateShape(uint32_t state) override;
  void OnClick() override {}

  void UpdateCaption();
  void SetCaption(int32_t value);
  bool CanSpin();
  void DrawArt();
  void AnimateTopBackSpin(float target);
  void AnimateSideSpin(float target);

  Brush art[3][5]{};  // normal, focus, pressed; frames 1-4
  char help[kSpinHelpBytes] = {};
};

// Makes the four buttons (ids 1-4) into the meter's spinButtons and adds
// them to the HUD bar; 0 when made.
int16_t CreateSpinButtons(SwingMeter *meter);
// The golfer record's club or shot type changed: both spins clamped anew,
// and with captions the four buttons' help back to 0.
void SpinButtonsClubChanged(int captions);
// The step that flies a preview (the tests fly balls of their own).
using SpinPreviewStep = void (*)(BallState &ball);
extern SpinPreviewStep gSpinPreviewStep;
// Steps a side-spin preview may take before it is cut off.
inline constexpr int kSpinPreviewSteps = 1300;
// One frame's preview of a side-spin change: the ball launched toward a0
// with the meter's power and spins, flown calm to rest (at most
// kSpinPreviewSteps steps); the aim that moves that rest point onto l0.
Vec3 SideSpinPreviewAim(const BallState &ball, const Vec3 &a0, const Vec3 &l0);
