// The swing meter on the HUD: the dial at the bottom right of the in-game
// screen through which a person swings. The HUD bar makes it; it draws its
// face, background and needle, takes Space and presses on the dial, and runs
// the whole swing as one blocking loop (RunSwing) that polls the keys and
// buttons itself, steps the needle by the clock, fixes the power mark and
// the accuracy mark and hands over to the shot computation and the player's
// shot. The stroke's values (targets, marks, swing state, launch values)
// stay in gPowerMeter, which the ball code reads without this interface.
//
// Three swings share the loop: the click swing (Space or a button: the
// needle runs by itself, press one fixes the power, press two the
// accuracy), the mouse swing (the pointer's stroke drives the needle) and
// the computer golfer's (the program stops the needle itself).
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gfx/shapes/brush.h"
#include "ui/ui_control.h"

class UiScreen;
class GolfPlayer;

// Needle periods: milliseconds per meter step in 16.16 fixed point.
inline constexpr int32_t kSwingStartPeriod = 409600;   // 6.25 ms a step
inline constexpr int32_t kSwingSlowestPeriod = 3276800;  // 50 ms a step: the needle turns
inline constexpr int32_t kSwingOverSwingSlowing = 0x9555;  // 38229: the backswing slows from here
inline constexpr int32_t kSwingTop = 40960;             // the needle's highest position
inline constexpr uint32_t kSwingMaxElapsed = 180;       // ms one step may cover
inline constexpr int32_t kSwingMaxAdvance = 2912;       // positions one step may cover
inline constexpr int32_t kSwingAccuracyWindow = 6553;   // the accuracy stop is taken below this
inline constexpr int32_t kSwingPerfectBand = 364;       // a deviation smaller than this is none
inline constexpr uint32_t kSwingHoldLimit = 60000;     // ms of a swing the roads' needle may wait
inline constexpr uint32_t kMouseSwingType = 0x30000000;
inline constexpr uint8_t kComputerGolferLevel = 3;

// Mark colours (RGB565).
inline constexpr uint16_t kMarkOnTarget = 0x0FC0;
inline constexpr uint16_t kMarkOff = 0xEF40;
inline constexpr uint16_t kMarkTarget = 0xBDD7;

// The speed classes of the click swing, by class 0, 1, 2.
struct SwingSpeedRow {
  int32_t period;    // cruise and floor period
  double slowing;    // per ms, top of the backswing and after the power mark
  double speeding;   // per ms, downswing
};
inline constexpr SwingSpeedRow kSwingSpeedClasses[3] = {
    {201649, 1.02, 0.98}, {252061, 1.015, 0.985}, {327680, 1.01, 0.99}};
// The golfer's skill class raised for the stroke: the putter always 2; from
// lie classes 4-6 one class slower.
int32_t SwingSpeedClass(int32_t skillClass, int32_t club, int32_t lieClass);

// The swing's globals.
extern uint32_t gPracticeSwing;     // 1 for a practice swing (nothing is played)
extern uint32_t gAnalogCalibration;  // mouse-swing sensitivity, 10..110 (60 when unset)
extern uint32_t gSwingPressedEarly;  // mouse swing: a press came before the backswing was reached
// The roads' swing (QRL_SWING_HOLD=1, off for a player): the click swing's
// needle waits at the stroke's power, and on the way down at the accuracy
// mark, for the press (or a quit, or the first minute of the swing to
// pass), so that how late a press reaches the game on a loaded machine
// does not change the stroke. The computer golfer's and the mouse swing
// are as ever.
extern uint32_t gSwingHoldsAtMarks;

// The mouse swing's sensitivity for a calibration: 3 × (c / 110)² + 0.5,
// the calibration held to 10..110 first.
float MouseSwingSensitivity(uint32_t calibration);
// The stroke budget (positions, 0..40960) from the stroke's peak movement
// (pixels a step), the sensitivity, an early press and the wanted power.
int32_t MouseSwingBudget(int32_t peakMove, float sensitivity, bool pressedEarly, float targetPower);

class SwingMeter : public UiControl {
 public:
  // Enabled and shown, hotkey Space, owned by the HUD bar's screen.
  explicit SwingMeter(UiScreen *owner);
  ~SwingMeter() override;

  // The art of HUD slots 10, 6, 7 and 8, the shot values reset, the
  // calibration read. 0, or 2 when the art is missing.
  int16_t LoadArt();

  // ---- the control's operations ----
  int32_t OnMouseMove(int32_t x, int32_t y, uint32_t buttons) override;
  // flags bit 0 the right button, bit 1 Ctrl, bit 2 Shift.
  int32_t OnMouseDown(int32_t x, int32_t y, uint32_t flags) override;
  int32_t OnKeyDown(uint32_t key) override { return OnKey(key); }
  int32_t HitTest(int32_t x, int32_t y, uint32_t) override { return IsShown() && HitTestDial(x, y) ? 1 : 0; }
  int32_t Update() override { return SampleSwing(); }
  void Draw(int32_t toFront) override;
  void Erase(int32_t toFront) override;
  int32_t OnKey(uint32_t key);

  // ---- drawing ----
  bool IsShown();
  void UpdateFaceFrame();
  // The face frame the dial shows: faceFrame, or the plain face 9 in game
  // modes 13 and 15 and for a golfer without the dial's aid (flag bit 16,
  // bit 14 with the putter).
  uint32_t ShownFaceFrame() const;
  // which 0 the face, 1 the fill art.
  void DrawFace(int32_t which);
  void DrawBackground();
  // The face again within area alone, over what was put back under it
  // there (a panel that ran under the ring and went).
  void RedrawFaceIn(const JW_Rect &area);
  // The face's first frame into a page's mask layer, so the renderer leaves
  // the pixels under the dial alone: with a page as its saved background is
  // kept, without one into the drawing page's as it is put back.
  void DrawFaceInto(JW_GraphicsWorld *page, int32_t flag);
  void Refresh(int32_t toFront);
  // The wedge between positions p and p + 182; its bounds when asked.
  void DrawSegment(int32_t p, JW_Rect *bounds);
  void DrawRange(int32_t from, int32_t delta);
  void DrawMark(int32_t p, uint16_t colour);
  // The needle up or down by whole steps; false (nothing changed) when the
  // move does not cross a step.
  bool Advance(int32_t delta);
  bool Retreat(int32_t delta);
  bool HitTestDial(int32_t x, int32_t y);
  bool HitTestFace(int32_t x, int32_t y);
  // The leftmost column the dial or the face covers on the rows from top
  // to bottom (exclusive); the screen's width where they cover none.
  int32_t ArtLeftOnRows(int32_t top, int32_t bottom) const;
  // The point of position p at radius r.
  void DialPoint(int32_t p, float r, int32_t *x, int32_t *y) const;

  // ---- the swing ----
  void RunSwing();
  // One needle step; 1 while idle.
  int32_t SampleSwing();
  // A new press during the swing: the stop the state calls for.
  void Stop();
  void SetPowerMark();
  void BeginDownswing();
  void SetAccuracyMark();
  void FinishSwing();
  // The swing left unplayed on a quit: the meter idle, the pointer as it
  // was, the stroke's targets kept, no shot computed.
  void AbandonSwing(bool mouse, float power, float sideSpin, float topBackSpin);
  bool MouseSwing() const;
  // gSwingHoldsAtMarks for this swing (a person's click swing), and a
  // sample that keeps the needle where it waits.
  bool HoldsAtMarks() const;
  int32_t Hold(uint32_t now);

  // ---- fields ----
  UiControl *spinButtons[4] = {};
  Brush backArt[2]{};      // frame 1 the click swing's dial, frame 8 the mouse swing's
  Brush faceArt[9]{};      // frames 1-9
  Brush fillArt[9]{};
  Brush fillArtAlt[9]{};   // the long hitter's (roster golfer 15)
  uint16_t faceColours[256] = {};
  uint16_t fillColours[256] = {};
  uint16_t fillColoursAlt[256] = {};
  bool faceDrawable[256] = {};
  bool fillDrawable[256] = {};
  bool fillAltDrawable[256] = {};
  uint32_t faceFrame = 1;
  JW_Rect meterRect{};
  int32_t centreX = 0, centreY = 0;
  int32_t centreInRectX = 0, centreInRectY = 0;
  float radius = 0.0f;
  int32_t period = kSwingStartPeriod;
  int32_t cruisePeriod = kSwingSpeedClasses[0].period;
  int32_t floorPeriod = kSwingSpeedClasses[0].period;
  int32_t speedClass = 0;
  uint32_t lastTick = 0;
  int32_t position = 0;
  uint32_t targetMarkShown = 0;
  uint32_t artLoaded = 0;
  JW_Handle font = 0;

  // The mouse swing's run.
  uint32_t swingStartTick = 0;
  int16_t screenCentreX = 0, screenCentreY = 0;
  int16_t savedPointerX = 0, savedPointerY = 0;
  uint32_t mouseMoved = 0, backswingReached = 0, forwardDetected = 0, forwardRun = 0;
  int32_t peakMove = 0, remaining = 0;
  float runRate = 4.0f, fraction = 0.0f, sensitivity = 0.5f;

 private:
  bool Ready() const;
  bool RosterAlt() const;
  const Brush &FrameOf(const Brush *frames) const;
  void PaintWedge(int32_t from, int32_t to, const Brush &art, const uint16_t *colours, const bool *drawable,
                  JW_Rect *bounds);
  void MarkAround(int32_t low, int32_t high);
  void PaintSteps(int32_t first, int32_t last);
  void SlowBy(double factor, uint32_t elapsed);
  void SpeedBy(double factor, uint32_t elapsed);
  void MovePointer(int32_t x, int32_t y);
};

// The meter the HUD bar made; null while there is none.
extern SwingMeter *gSwingMeter;

// What the swing asks of pieces still to come; each may be null.
struct SwingMeterSeams {
  // The aim target's markers go and it redraws from scratch after the shot.
  void (*eraseAimTarget)() = nullptr;
  // The computer golfer's swing error on the targets for the club.
  void (*computerSwingError)(GolfPlayer *player) = nullptr;
  // The golfer animation's current frame and its mark frame.
  bool (*golferSwingFrame)(int32_t *frame, int32_t *markFrame) = nullptr;
  // Stops the shot clock for the rest of the swing.
  void (*stopShotClock)() = nullptr;
};
extern SwingMeterSeams gSwingMeterSeams;

// The HUD bar's factory: makes the meter with its art and adds it to the bar.
UiControl *MakeSwingMeter(UiScreen *bar);
