// The aim target: the one in-game control through which a person aims. It
// owns the aim point (gShotAimPoint, the world point the next shot is played
// toward), keeps the two predicted rest points of the shot (gAimRecords),
// moves the aim with the arrow keys and drags in the 3-D view, changes the
// spin with Shift and the right button, turns the view when the marker
// leaves it, and after every change predicts the shot again, redraws its
// markers, the flight ribbon, the putt target, the information box and the
// landing close-up, and tells the shot panels.
//
// The prediction flies a copy of the player's ball without wind
// (aim_prediction.cpp); the drawing keeps behind nearer terrain through the
// depth keys (aim_markers.cpp). Main thread only.
#pragma once

#include <cstdint>

#include "course/vec3.h"
#include "gfx/jw/jw_graphics.h"
#include "gfx/shapes/brush.h"
#include "scene/view.h"
#include "ui/ui_control.h"

struct BallState;
class GolferRecord;

// ---- records ----------------------------------------------------------------------------------

// Kinds of a record or trace segment; the kind is also the colour index.
enum : uint8_t {
  kAimKindNone = 0,
  kAimKindPredicted = 1,
  kAimKindTrouble = 2,
  kAimKindRecorded = 4,
  kAimKindAlternative = 5,
  kAimKindOverTrouble = 99,  // a segment over a trouble surface, until the final kind is known
};

struct AimRecord {
  int32_t x = 0, y = 0;  // screen point
  Vec3 point{};          // world point
  uint32_t depthKey = 0;
  uint8_t kind = kAimKindNone;
  JW_Rect markerRect = kUnsetRect;
};
enum : int { kAimPrimary = 0, kAimAlternative = 1 };
extern AimRecord gAimRecords[2];

// One drawn piece of the flight: corners p0..p3, the depth key of its start.
struct AimTraceSegment {
  JW_Point p[4];
  uint32_t depthKey;
  uint8_t kind;
};
inline constexpr int kAimTraceCapacity = 650;
// Flights that never settle stop after as many steps as a recorded one.
inline constexpr int kAimFlightSteps = 1300;
inline constexpr int kAimSolvePasses = 7;
inline constexpr float kAimStep = 0.025f;
// One step of a predicted flight: Step(kAimStep) (the tests fly balls of their own).
using AimStepFn = void (*)(BallState &ball);
void AimFlightStep(BallState &ball);
extern AimStepFn gAimFlightStep;
extern AimTraceSegment *gAimTrace;  // kAimTraceCapacity segments while the aim target has its art
extern int32_t gAimTraceCount;

// The aim point the prediction stands on: the alternative record's when it
// has a kind, else the primary's.
void GetAimPoint(Vec3 &out);
void GetPrimaryAimPoint(Vec3 &out);

// ---- rules the control is built from (pure, for the tests) ----------------------------------

inline constexpr float kAimTurnStep = 0.0087266f;      // half a degree a key press
inline constexpr float kAimDragTurn = 0.00079333f;     // 1/22 degree a pixel
inline constexpr float kAimMinRange = 1.0f;
inline constexpr int32_t kKeyLeft = 293, kKeyUp = 294, kKeyRight = 295, kKeyDown = 296;

// The aim moved by an arrow key (293-296) about the ball, in the horizontal
// plane; the height difference is kept.
Vec3 AimMovedByKey(const Vec3 &ball, const Vec3 &aim, int32_t key);
// The aim moved by a drag of dx, dy pixels.
Vec3 AimMovedByDrag(const Vec3 &ball, const Vec3 &aim, int32_t dx, int32_t dy);

// Depth key of a camera depth: the hardware renderer's depth word, else
// 0x8000 + depth x 32768 / 350 with bit 0 clear (0xFFFE from 350 on, 0x8000
// at 0 or less).
uint32_t AimDepthKey(float depth, bool hardware);
// The putt's scale point distance in yards for an aim distance in yards:
// the first of 4, 8, 20, 40, 80 feet not less than the distance, else 160
// feet, divided by 3 as whole yards.
int32_t PuttScaleYards(float aimDistance);
// Corners of the segment from the previous pixel to (x, y).
void AimSegmentCorners(int32_t px, int32_t py, int32_t x, int32_t y, JW_Point out[4]);
// Narrows the ribbon: 17 pixels at the ball to 3 toward the end, over the
// first `narrowing` segments (later ones keep the last width); marks of a
// trouble surface take the final kind.
void TaperAimTrace(AimTraceSegment *trace, int32_t count, int32_t narrowing, uint8_t finalKind);

// The shared 8-bit scratch image's colour table for the markers: index =
// kind, a 16-bit colour in the low half of each entry and its blend level in
// the high half; every other entry transparent.
void SetUpAimMarkerColours();

// ---- the control ------------------------------------------------------------------------------

class AimTarget : public UiControl {
 public:
  AimTarget();
  ~AimTarget() override;

  int32_t OnMouseMove(int32_t x, int32_t y, uint32_t buttons) override;
  int32_t OnMouseDown(int32_t x, int32_t y, uint32_t buttons) override;
  int32_t OnMouseUp(int32_t, int32_t, uint32_t) override { return 0; }
  int32_t OnKeyDown(uint32_t key) override;
  int32_t OnKeyUp(uint32_t) override { return 0; }
  int32_t MatchHotkey(uint32_t key) override { return key >= kKeyLeft && key <= kKeyDown ? 1 : 0; }
  int32_t HitTest(int32_t, int32_t, uint32_t) override { return 0; }
  int32_t Update() override;
  void Draw(int32_t toScreen) override;
  void Erase(int32_t toScreen) override;
  void OnStateChanged() override {}
  int32_t HasFocus() override { return 0; }
  int32_t IsActive() override { return 0; }
  // The art and the work blocks; false when any cannot be had.
  virtual bool LoadArt();

  // ---- the turn (aim_target.cpp) ----
  void BeginShot(BallState &ball, const Vec3 &aimPoint, GolferRecord *golfer, int32_t resetSpins);
  void Reset(int32_t autoClub, int32_t redrawInset, int32_t fromReplay, int32_t present);
  void ResetToDefault();
  void RotateView(ViewProjection *view, int32_t step, int32_t sign);
  void OnAimChanged();
  bool BringAimIntoView(ViewProjection *view);
  bool AcceptsPointer(int32_t x, int32_t y);

  // ---- the prediction (aim_prediction.cpp) ----
  void ComputeDefaultAim(int32_t autoClub, int32_t which);
  void BuildReplayTrace();

  // ---- the drawing (aim_markers.cpp) ----
  void DrawAimMarker(JW_GraphicsWorld *page, int32_t x, int32_t y, float scale, uint8_t kind, JW_Rect *rect,
                     WINDOW *depthImage, uint32_t depthKey);
  void DrawTraceSegment(JW_GraphicsWorld *page, const AimTraceSegment &segment, uint8_t kind, JW_Rect *rect,
                        WINDOW *depthImage, uint32_t depthKey);
  void DrawPuttTarget();
  void DrawPuttGrid(const Vec3 &ground);
  void RestorePuttRect();
  void DrawAimInfoBox();
  void EraseAimInfoBox();
  void DrawLandingInset();
  void RemoveLandingInset();
  void SetInsetRect(int32_t side);

  // ---- fields ----
  uint32_t shown = 0;
  Vec3 landingPoint{};
  uint32_t drawn = 0;
  Brush puttMarkerBrush{};  // "pinsmall.fsh"
  Brush targetBrush{};      // "targetp.fsh"
  JW_Point *puttGridPoints = nullptr;   // 16
  JW_Point *puttGridTexels = nullptr;   // 16
  uint32_t *puttGridDepths = nullptr;   // 16
  JW_Rect puttMarkerRect = kUnsetRect;
  uint32_t lastInViewTick = 0;
  uint32_t placingByClick = 0;
  uint8_t puttMode = 0;
  uint32_t useMeterPower = 0;
  uint32_t puttGridMinDepth = 0xFFFF;
  uint32_t insetSide = 0;
  JW_Rect insetRect = kUnsetRect;
  JW_Rect insetCovered = kUnsetRect;
  JW_Rect infoBoxRect = kUnsetRect;
  uint32_t redrawAt = 0;
  uint32_t insetStale = 1;
  uint32_t intoTrouble = 0;
  uint32_t insetSwingAnim = 0xFFFFFFFFu;  // the golfer animation the close-up was made for
  bool artLoaded = false;
  ViewProjection insetView;  // the landing close-up's view
};

// The one aim target, made by the in-game screen (null while there is none).
extern AimTarget *gAimTargetControl;
// Makes the aim target with its art; null when it cannot be had.
UiControl *MakeAimTarget();

// What the aim target asks of pieces built elsewhere; each may be null.
struct AimTargetServices {
  // The aggressive/safe choice is cleared before the aim moves.
  void (*resetAggrSafeChoice)() = nullptr;
  // The hole map redraws, and draws its aim line from the ball to a point.
  void (*drawHoleMap)() = nullptr;
  void (*drawHoleMapAim)(const Vec3 &from, const Vec3 &to) = nullptr;
  // The green reader follows the aim, hides, and keeps clear of a rectangle.
  void (*greenReaderFollow)() = nullptr;
  void (*hideGreenReader)() = nullptr;
  void (*greenReaderAvoid)(const JW_Rect &rect) = nullptr;
  // The green reader comes back after a change of aim that had hidden it.
  void (*showGreenReader)() = nullptr;
  // The shot bar refreshes its club and yardage; its pop-up, the club list
  // and the settings menu's panel are open.
  void (*refreshShotBar)() = nullptr;
  bool (*shotBarPopupShown)() = nullptr;
  bool (*clubListOpen)() = nullptr;
  bool (*settingsPanelShown)() = nullptr;
  // The lie panel's and the shot clock's update slots in the modal loops.
  void (*updateLiePanel)() = nullptr;
  void (*updateShotClock)() = nullptr;
  // The golfer animation a player would swing now (ChooseSwingAnimation).
  uint32_t (*swingAnimation)() = nullptr;
  // The hole information panel's two lines for a point (the second answers
  // 1 or 0 for the suffix, -1 for none); false when there is no builder.
  bool (*holeInfoLines)(const Vec3 &point, char *distance, char *second, int32_t size, int32_t *suffix) = nullptr;
  // The hole information panel is erased and drawn again.
  void (*redrawHoleInfo)() = nullptr;
  // The wait after a key run: returns at the first input message (without
  // taking it) or after the time.
  void (*waitForInput)(uint32_t ms) = nullptr;
};
extern AimTargetServices gAimTargetServices;
