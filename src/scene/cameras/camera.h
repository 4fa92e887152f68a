// The shot cameras: each decides, frame by frame, where the picture of a
// shot's playback is taken from. CameraInterface names the operations,
// AbstractCamera keeps the fields and the operations every camera shares
// (accessors, the geometry helpers, the view forwarding), Camera fixes the
// kind rules and the common start; a derived class per behaviour places the
// view (Place) every frame.
//
// A camera never owns its view: the mover hands its view to Start and to
// every Update and the camera keeps the pointer. Points are (x, y, height) in
// yards, headings 16-bit (65536 to the turn; a view with heading h looks along
// -(sin h, cos h)). The shot timeline position is 0.0 at the start of the
// recorded flight and 1.0 at its end; later moments read above 1.0.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "course/vec3.h"
#include "gfx/jw/jw_graphics.h"
#include "sys/jw/jw_mem.h"

struct ViewProjection;
struct ViewPixel;

class CameraInterface : public JW_MemObject {
 public:
  virtual ~CameraInterface() = default;
  // The kind rules (Camera).
  virtual uint32_t KindAllowsAdvance(int32_t kind) = 0;
  virtual uint32_t AllowsAdvance() = 0;
  virtual uint32_t IsMovingKind(int32_t kind) = 0;
  virtual uint32_t MustFinish() = 0;
  virtual uint32_t CanAdvance() = 0;
  virtual uint32_t IsFullScreen() = 0;
  virtual uint32_t IsPip() = 0;
  // The life cycle.
  virtual void Update(ViewProjection *view, const float *position) = 0;
  virtual void Place(ViewProjection *view, const float *position) = 0;
  virtual void Start(ViewProjection *view) = 0;
  virtual void ResetTracking() = 0;
  virtual void Prepare() = 0;
  virtual void UpdateGolferFacing(ViewProjection *view) = 0;
};

class AbstractCamera : public CameraInterface {
 public:
  ~AbstractCamera() override { view = nullptr; }

  uint32_t CanAdvance() override { return frameCount > minFrames ? 1u : 0u; }

  // ---- accessors -------------------------------------------------------------------------
  virtual uint32_t GetBallMoved() { return ballMoved; }
  virtual uint32_t GetLatched() { return latched; }
  virtual uint32_t GetSpareB() { return spareB; }
  virtual uint32_t GetSpareD() { return spareD; }
  virtual uint32_t IsEnabled() { return enabled; }
  virtual float GetFramingHeight() { return framingHeight; }
  virtual uint8_t GetRandomIndex() { return randomIndex; }
  virtual float GetSpareE() { return spareE; }
  virtual uint32_t GetSpareC() { return spareC; }
  virtual uint32_t GetFrameCount() { return frameCount; }
  virtual uint32_t GetMinFrames() { return minFrames; }
  virtual int32_t GetHeightLevel() { return heightLevel; }
  virtual float GetTrackHeight() { return trackPoint.z; }
  virtual Vec3 *TrackPointPtr() { return &trackPoint; }
  virtual float *SparePointPtr() { return sparePoint; }
  virtual Vec3 *SubjectPtr() { return &subject; }
  virtual float GetEndPosition() { return endPosition; }
  virtual float GetFrameTop() { return frameTop; }
  virtual float GetFrameBottom() { return frameBottom; }
  virtual float GetFrameMarginA() { return frameMarginA; }
  virtual float GetFrameMarginB() { return frameMarginB; }
  virtual float GetHeightScale() { return heightScale; }
  virtual float GetStartFocal() { return startFocal; }
  virtual float GetEndFocal() { return endFocal; }
  virtual Vec3 *Spare3DPointPtr() { return &spare3DPoint; }
  virtual Vec3 *StandPointPtr() { return &standPoint; }
  virtual ViewProjection *GetView() { return view; }
  virtual float GetEndGroundHeight() { return endGroundHeight; }
  virtual float GetGolferGroundHeight() { return golferGroundHeight; }
  virtual float GetGroundRise() { return groundRise; }
  virtual uint32_t GetFrontSide() { return frontSide; }
  virtual uint32_t GetBackSide() { return backSide; }
  // No golfer carries a heading correction.
  virtual int32_t GetGolferHeadingOffset() { return 0; }

  virtual void SetFramingHeight(const float *v) { framingHeight = *v; }
  virtual void SetRandomIndex(const uint8_t *v) { randomIndex = *v; }
  virtual void SetSpareE(const float *v) { spareE = *v; }
  virtual void SetSpareD(const uint32_t *v) { spareD = *v; }
  virtual void SetEnabled(uint32_t v) { enabled = v; }
  virtual void CountFrame() { ++frameCount; }
  virtual void SetSpareC(const uint32_t *v) { spareC = *v; }
  virtual void SetMinFrames(const uint32_t *v) { minFrames = *v; }
  virtual void SetFrameCount(const uint32_t *v) { frameCount = *v; }
  virtual void SetEndPosition(const float *v) { endPosition = *v; }
  virtual void SetBallMoved(const uint32_t *v) { ballMoved = *v; }
  virtual void SetSpareB(const uint32_t *v) { spareB = *v; }
  virtual void SetHeightLevel(const int32_t *v) { heightLevel = *v; }
  virtual void SetLatched(const uint32_t *v) { latched = *v; }
  virtual void SetSpareA(const float *v) { spareA = *v; }
  virtual void SetTrackPoint(const Vec3 *p) { trackPoint = *p; }
  virtual void SetSparePoint(const float *p) { sparePoint[0] = p[0], sparePoint[1] = p[1]; }
  virtual void SetSubject(const Vec3 *p) { subject = *p; }
  virtual void SetHeightScale(const float *v) { heightScale = *v; }
  virtual void SetStartFocal(const float *v) { startFocal = *v; }
  virtual void SetEndFocal(const float *v) { endFocal = *v; }
  virtual void SetSpare3DPoint(const Vec3 *p) { spare3DPoint = *p; }
  virtual void SetStandPoint(const Vec3 *p) { standPoint = *p; }
  virtual void SetFrameTop(const float *v) { frameTop = *v; }
  virtual void SetFrameBottom(const float *v) { frameBottom = *v; }
  virtual void SetFrameMarginA(const float *v) { frameMarginA = *v; }
  virtual void SetFrameMarginB(const float *v) { frameMarginB = *v; }
  virtual void SetView(ViewProjection *v) { view = v; }
  virtual void SetEndGroundHeight(const float *v) { endGroundHeight = *v; }
  virtual void SetGolferGroundHeight(const float *v) { golferGroundHeight = *v; }
  virtual void SetGroundRise(const float *v) { groundRise = *v; }
  virtual void SetNextBackSide(uint32_t v) { nextBackSide = v; }
  virtual void SetNextFrontSide(uint32_t v) { nextFrontSide = v; }

  // ---- geometry ---------------------------------------------------------------------------
  // The heading of a view that looks from a toward b (not wrapped).
  virtual int32_t HeadingBetween(const Vec3 &a, const Vec3 &b);
  // The current player's ball projected through the camera's view.
  virtual ViewPixel *GetBallScreenPoint(ViewPixel *out);
  // The line from the lie to the shot's end, optionally cut to the part
  // between two fractions of it (see camera.cpp).
  virtual void ComputeAimLine(Vec3 *start, Vec3 *end, float delta[2], float *length, int32_t *heading,
                              float fromFraction, float toFraction);
  // The view stands at a and looks toward b; standPoint = a.
  virtual void PlaceViewBehind(const Vec3 &a, const Vec3 &b);
  // The eye UpdateTransform would give with p as the focus, into standPoint
  // as camera-space terms; the view keeps its focus.
  virtual void AimViewAlong(const Vec3 &p);

  // ---- view forwarding --------------------------------------------------------------------
  virtual void RefreshView();
  virtual void MoveView(float d);
  virtual void StrafeView(float d);
  virtual void SetViewOffsets(float side, float back);
  virtual void SetViewHeading(int32_t h);
  virtual void SetViewFocus(const Vec3 &p);
  virtual float GetScreenCentreX();
  virtual float GetScreenCentreY();
  virtual void SetScreenCentre(float x, float y);
  virtual void SetScreenCentreX(float x);
  virtual void SetScreenCentreY(float y);
  virtual void ReservedA(intptr_t) {}
  virtual void ReservedB(intptr_t) {}

  // ---- life cycle ------------------------------------------------------------------------
  // Clears the tracking state (the view pointer among it).
  void ResetTracking() override;
  void Prepare() override {
    spareD = 0;
    frameCount = 0;
  }
  void UpdateGolferFacing(ViewProjection *view) override;

  // The kinds whose view recentres (the full and reverse ball cameras).
  bool RecentringKind() const;

  int32_t kind = 20;
  uint32_t enabled = 0;
  ViewProjection *view = nullptr;
  uint8_t randomIndex = 0;
  Vec3 trackPoint{};
  float sparePoint[2] = {};
  Vec3 subject{};
  float spareA = 0.0f;
  uint32_t ballMoved = 0;
  uint32_t spareB = 0;
  uint32_t latched = 0;
  int32_t heightLevel = 0;
  float frameTop = 0.0f, frameBottom = 0.0f;
  float frameMarginA = 0.0f, frameMarginB = 0.0f;
  uint32_t spareC = 0;
  uint32_t minFrames = 1;
  uint32_t frameCount = 0;
  uint32_t spareD = 0;
  float endPosition = 1.0f;
  Vec3 standPoint{};
  float heightScale = 0.0f;
  float framingHeight = 0.0f;
  float spareE = 0.0f;
  float startFocal = 0.0f, endFocal = 0.0f;
  float endGroundHeight = 0.0f;
  float golferGroundHeight = 0.0f;
  float groundRise = 0.0f;
  uint32_t frontSide = 0, backSide = 0;
  uint32_t nextFrontSide = 0, nextBackSide = 0;
  int32_t golferHeadingOffset = 0;
  uint32_t advanceCached = 0;
  uint32_t advanceAllowed = 0;
  Vec3 spare3DPoint{};
};

// The concrete base: only derived cameras (with their own Place and Update)
// are made.
class Camera : public AbstractCamera {
 public:
  Camera();
  ~Camera() override;

  uint32_t KindAllowsAdvance(int32_t kind) override;
  uint32_t AllowsAdvance() override;
  uint32_t IsMovingKind(int32_t kind) override;
  uint32_t MustFinish() override { return AllowsAdvance() ? 0u : 1u; }
  uint32_t CanAdvance() override { return AllowsAdvance(); }
  uint32_t IsFullScreen() override { return kind > 20 ? 1u : 0u; }
  uint32_t IsPip() override { return IsFullScreen() ? 0u : 1u; }
  // Place, then the frame counted: the update most cameras share.
  void Update(ViewProjection *view, const float *position) override;
  void Start(ViewProjection *view) override;
  void ResetTracking() override;
};

// The kind rules as plain functions (the table of the kinds).
uint32_t CameraKindAllowsAdvance(int32_t kind);
uint32_t CameraKindIsMoving(int32_t kind);

// ---- geometry shared by the cameras ----------------------------------------------------

// The polar angle of a - b from +x toward +y; 0 when they meet in x and y.
int32_t PolarAngleBetween(const Vec3 &a, const Vec3 &b);
// out.x, out.y on the circle around centre; out.z += centre.z.
void PointOnCircle(Vec3 *out, float radius, int32_t angle, const Vec3 &centre);
// Where the view's camera stands.
void ViewEyePoint(const ViewProjection *view, Vec3 *out);
// The view looks from a toward b with its eye `distance` yards behind a
// (away from b), no lower than minHeight, centred on the screen.
void PlaceViewToward(ViewProjection *view, const Vec3 &a, float distance, float minHeight, const Vec3 &b);
// The current player's lie (where the shot is played from).
Vec3 CameraLiePoint();
// The current player's ball where it is now, or where the film says it is
// about to be (below).
Vec3 CameraBallPoint();
// While set, the cameras see the current player's ball at `point` (copied):
// the shot view's film places its camera before the ball steps in the same
// frame, and tells where that step puts it. Null goes back to the ball.
void SetCameraBallPoint(const Vec3 *point);
// An angle into 0..65535.
int32_t WrapHeading(int64_t angle);

// ---- the window the cameras film into ---------------------------------------------------

// The picture-in-picture window's top row for a display mode (0-4).
int32_t PipWindowTop(int32_t displayMode);
// Its left column: the mode's right edge less 40 % of the screen width.
int32_t PipWindowLeft(int32_t displayMode, int32_t screenWidth);
// The whole window: 40 % of the screen wide and high.
JW_Rect PipWindowRect(int32_t displayMode, int32_t screenWidth, int32_t screenHeight);
