/*
 * Places the shot cameras and answers the questions they share: which kinds may be followed by
 * another, where the ball and the lie are, and how world points turn into headings and eye
 * positions. Start takes the subject, framing limits, viewport and ground heights for a shot;
 * after that each Update runs the derived camera's Place and counts the frame. The geometry
 * helpers work on the view pointer that Start stores and ResetTracking clears, so a camera must be
 * started, or given a view, before they run. The ball point can be overridden for all cameras at
 * once through file-level state.
 */
#include "scene/cameras/camera.h"

#include <algorithm>
#include <cmath>

#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/shot_sequence.h"
#include "gfx/cora/gfx_math.h"
#include "scene/cameras/camera_kinds.h"
#include "scene/sky.h"
#include "scene/view.h"
#include "scene/view_angle.h"
#include "sys/appstate.h"

namespace {

// The shorter way round between two headings, 0 to 32768. For 100 and 65500 the two wrapped
// differences are 136 and 65400, so the result is 136.
int32_t SmallerTurn(int32_t a, int32_t b) { return std::min(WrapHeading(int64_t{a} - b), WrapHeading(int64_t{b} - a)); }

bool gBallPointSet = false;
Vec3 gBallPoint{};

}  // namespace

// With no current player this, like the ball point below, falls back to the world origin.
Vec3 CameraLiePoint() { return gCurrentPlayer ? gCurrentPlayer->record.position : Vec3{}; }
Vec3 CameraBallPoint() {
  if (gBallPointSet) return gBallPoint;
  return gCurrentPlayer ? gCurrentPlayer->record.ballAnim.ball.position : Vec3{};
}
void SetCameraBallPoint(const Vec3 *point) {
  gBallPointSet = point != nullptr;
  if (point) gBallPoint = *point;
}

// ---- the kind rules ---------------------------------------------------------------------------

uint32_t CameraKindAllowsAdvance(int32_t k) {
  // Kinds above 20 are the full-screen ones and mostly repeat the rule of the kind 20 lower: 1-4
  // pairs with 21-24 and 11-18 with 31-38, while 19 has no such partner. Kinds 0, 6, 20 and 26
  // pass neither this test nor the moving one.
  return (k >= 1 && k <= 4) || (k >= 11 && k <= 19) || (k >= 21 && k <= 24) || (k >= 31 && k <= 38) ? 1u : 0u;
}

uint32_t CameraKindIsMoving(int32_t k) {
  return (k >= 7 && k <= 10) || (k >= 27 && k <= 30) || k == 5 || k == 25 ? 1u : 0u;
}

uint32_t Camera::KindAllowsAdvance(int32_t k) { return CameraKindAllowsAdvance(k); }
uint32_t Camera::IsMovingKind(int32_t k) { return CameraKindIsMoving(k); }

// The answer is worked out once and kept. Neither Start nor ResetTracking drops it, so kind must
// be final before the first call, including calls made through CanAdvance or MustFinish.
uint32_t Camera::AllowsAdvance() {
  if (!advanceCached) {
    advanceAllowed = KindAllowsAdvance(kind);
    advanceCached = 1;
  }
  return advanceAllowed;
}

// ---- geometry -----------------------------------------------------------------------------------

int32_t WrapHeading(int64_t angle) {
  angle %= 65536;
  // The C++ remainder keeps the sign of the dividend, so -16384 stays negative until a full turn
  // is added, giving 49152.
  if (angle < 0) angle += 65536;
  return static_cast<int32_t>(angle);
}

// The difference runs from b back to a because a view looks along the negative of its heading
// vector.
int32_t AbstractCamera::HeadingBetween(const Vec3 &a, const Vec3 &b) { return AngleFromDelta(a.x - b.x, a.y - b.y); }

ViewPixel *AbstractCamera::GetBallScreenPoint(ViewPixel *out) {
  // Without a view, out comes back untouched.
  if (view) view->WorldToScreen(CameraBallPoint(), *out);
  return out;
}

void AbstractCamera::ComputeAimLine(Vec3 *start, Vec3 *end, float delta[2], float *length, int32_t *heading,
                                    float fromFraction, float toFraction) {
  *start = CameraLiePoint();
  *end = gShotRestPoint;
  delta[0] = end->x - start->x;
  delta[1] = end->y - start->y;
  // Both cuts use the full-length delta, which is recomputed only afterwards. With a start x of 0,
  // a delta of 200 and fractions 0.25 to 0.75, end becomes 150, start 50 and delta 100. Heights
  // are not cut, so the new length still includes the whole height difference.
  const bool cut = toFraction < 1.0f || fromFraction > 0.0f;
  if (toFraction < 1.0f) {
    end->x = start->x + toFraction * delta[0];
    end->y = start->y + toFraction * delta[1];
  }
  if (fromFraction > 0.0f) {
    start->x += fromFraction * delta[0];
    start->y += fromFraction * delta[1];
  }
  if (cut) {
    delta[0] = end->x - start->x;
    delta[1] = end->y - start->y;
    *length = Vec3Length(Vec3Subtract(*end, *start));
  } else {
    *length = gShotDistance;
  }
  *heading = AngleFromDelta(-delta[0], -delta[1]);
}

void AbstractCamera::PlaceViewBehind(const Vec3 &a, const Vec3 &b) {
  view->SetHeading(HeadingBetween(a, b));
  view->PlaceEye(a.x, a.y, a.z);
  standPoint = a;
}

void AbstractCamera::AimViewAlong(const Vec3 &p) {
  // The eye sits behind the focus, against the viewing direction, then is rotated into the
  // camera's axes. standPoint therefore holds sideways, height and depth terms here, not the world
  // point PlaceViewBehind stores. At heading 0 it is (p.x, eyeHeight + p.z, p.y + distance).
  const float ex = p.x + view->sinHeading * view->distance;
  const float ey = p.y + view->cosHeading * view->distance;
  standPoint = {view->cosHeading * ex - view->sinHeading * ey, view->eyeHeight + p.z,
                view->sinHeading * ex + view->cosHeading * ey};
}

int32_t PolarAngleBetween(const Vec3 &a, const Vec3 &b) {
  if (a.x == b.x && a.y == b.y) return 0;
  // Swapping the two arguments measures the angle from +x, where a heading is measured from +y.
  return AngleFromDelta(a.y - b.y, a.x - b.x);
}

void PointOnCircle(Vec3 *out, float radius, int32_t angle, const Vec3 &centre) {
  int32_t s = 0, c = 0;
  MATH_sincos(angle, &s, &c);
  out->x = centre.x + radius * (static_cast<float>(c) / 65536.0f);
  out->y = centre.y + radius * (static_cast<float>(s) / 65536.0f);
  // The height is added to what out already holds, so the caller must set out->z beforehand.
  out->z += centre.z;
}

void ViewEyePoint(const ViewProjection *view, Vec3 *out) { *out = {view->eyeX, view->eyeY, view->eyeAbsHeight}; }

void PlaceViewToward(ViewProjection *view, const Vec3 &a, float distance, float minHeight, const Vec3 &b) {
  const int32_t heading = ::HeadingBetween(a, b);
  Vec3 e{0.0f, 0.0f, 0.0f};
  // Half a turn added to the direction from a to b puts the eye on the far side of a. With a at
  // (0, 0), b at (10, 0) and distance 5, the eye lands at (-5, 0).
  PointOnCircle(&e, distance, PolarAngleBetween(b, a) + 32768, a);
  view->SetHeading(heading);
  view->PlaceEye(e.x, e.y, minHeight);
  view->CenterOnScreen();
}

// ---- view forwarding ---------------------------------------------------------------------------

bool AbstractCamera::RecentringKind() const { return kind == 22 || IsReverseBallCamKind(kind); }

void AbstractCamera::RefreshView() {
  if (RecentringKind()) {
    view->CenterOnScreen();
    view->UpdateFromOffsets();
  } else {
    view->UpdateTransform();
  }
}

void AbstractCamera::MoveView(float d) {
  if (RecentringKind())
    view->MoveForwardRecentre(d);
  else
    view->MoveForward(d);
}

void AbstractCamera::StrafeView(float d) { view->Strafe(d); }
void AbstractCamera::SetViewOffsets(float side, float back) { view->SetOffsets(side, back); }
void AbstractCamera::SetViewHeading(int32_t h) { view->SetHeading(h); }
void AbstractCamera::SetViewFocus(const Vec3 &p) {
  view->focusX = p.x;
  view->focusY = p.y;
  view->baseHeight = p.z;
}
float AbstractCamera::GetScreenCentreX() { return view->centerXf; }
float AbstractCamera::GetScreenCentreY() { return view->centerYf; }
void AbstractCamera::SetScreenCentre(float x, float y) {
  SetScreenCentreX(x);
  SetScreenCentreY(y);
}
void AbstractCamera::SetScreenCentreX(float x) {
  // The float and whole-pixel centres must change together; the cast drops the fraction, so 319.9
  // gives 319.
  view->centerXf = x;
  view->centerX = static_cast<int32_t>(x);
}
void AbstractCamera::SetScreenCentreY(float y) {
  view->centerYf = y;
  view->centerY = static_cast<int32_t>(y);
}

// ---- life cycle ------------------------------------------------------------------------------------

void AbstractCamera::ResetTracking() {
  ballMoved = spareC = spareB = latched = 0;
  heightLevel = 0;
  spareA = 0.0f;
  frameTop = frameBottom = frameMarginA = frameMarginB = 0.0f;
  heightScale = startFocal = endFocal = framingHeight = spareE = 0.0f;
  spareD = frameCount = 0;
  endGroundHeight = golferGroundHeight = groundRise = 0.0f;
  randomIndex = 0;
  endPosition = 1.0f;
  minFrames = 1;
  view = nullptr;
  // The pending sides are cleared too, so SetNextFrontSide and SetNextBackSide have to come after
  // a reset and before Start, which copies them.
  frontSide = backSide = nextFrontSide = nextBackSide = 0;
  golferHeadingOffset = 0;
}

void AbstractCamera::UpdateGolferFacing(ViewProjection *v) {
  Vec3 eye;
  ViewEyePoint(v, &eye);
  const int32_t h = WrapHeading(v->heading);
  const Vec3 lie = CameraLiePoint();
  frontSide = backSide = 0;
  // Both flags stay 0 when the lie is more than a quarter turn (16384) off the viewing direction,
  // that is, behind the camera.
  if (SmallerTurn(WrapHeading(::HeadingBetween(eye, lie)), h) > 16384) return;
  const Vec3 ball = CameraBallPoint();
  // A ball still on the lie gives no direction, so the aim point stands in for it.
  const Vec3 toward = ball.x == lie.x && ball.y == lie.y ? gShotAimPoint : ball;
  // Looking roughly the same way as the line from lie to ball shows the golfer's back. With the
  // view at heading 0, a line at 60000 is 5536 away and sets backSide; one at 30000 sets
  // frontSide.
  if (SmallerTurn(WrapHeading(::HeadingBetween(lie, toward)), h) <= 16384)
    backSide = 1;
  else
    frontSide = 1;
}

// During construction this call reaches Camera's own ResetTracking, even when a derived class
// overrides it.
Camera::Camera() { ResetTracking(); }

Camera::~Camera() {
  endPosition = 0.0f;
  standPoint = {};
  enabled = 0;
}

void Camera::ResetTracking() {
  AbstractCamera::ResetTracking();
  sparePoint[0] = sparePoint[1] = 0.0f;
}

void Camera::Update(ViewProjection *v, const float *position) {
  // Counting comes last, so Place sees a frameCount of 0 on the first frame after Start.
  Place(v, position);
  CountFrame();
}

void Camera::Start(ViewProjection *v) {
  subject = CameraBallPoint();
  trackPoint = subject;
  view = v;
  ballMoved = 0;
  frontSide = nextFrontSide;
  backSide = nextBackSide;
  golferHeadingOffset = 0;
  RunningAverageReset(0);
  frameCount = 0;
  const int32_t H = gScreenHeight, W = gScreenWidth;
  // The main view's field-of-view mode with either renderer (the other
  // mode draws water as a mirror plane to the horizon).
  const uint32_t fovMode = 1;
  if (IsFullScreen()) {
    frameTop = static_cast<float>(3 * H / 10);
    frameBottom = static_cast<float>(8 * H / 10);
    frameMarginA = static_cast<float>(4 * H / 70);
    frameMarginB = static_cast<float>(6 * H / 70);
    framingHeight = static_cast<float>(6 * H / 20);
    const JW_Rect rect{0, 0, W, H};
    const uint32_t keep = 0;
    if (v) v->SetViewport(rect, &keep, 0, fovMode);
  } else {
    const int32_t a = 40 * H / 100;
    const int32_t T = PipWindowTop(gDisplayModeIndex);
    // The same fractions as full screen, taken of the window height and shifted down by its top
    // row. In mode 0 with H = 480, a is 192 and T is 16, so the limits are 57 + 16 = 73 and 153 +
    // 16 = 169.
    frameTop = static_cast<float>(3 * a / 10 + T);
    frameBottom = static_cast<float>(8 * a / 10 + T);
    frameMarginA = static_cast<float>(4 * a / 10);
    frameMarginB = static_cast<float>(6 * a / 10);
    framingHeight = static_cast<float>(6 * a / 10);
    const JW_Rect rect = PipWindowRect(gDisplayModeIndex, W, H);
    const uint32_t keep = 1;
    if (v) v->SetViewport(rect, &keep, 0, fovMode);
  }
  const Vec3 lie = CameraLiePoint();
  golferGroundHeight = TerrainHeightAt(lie.x, lie.y);
  endGroundHeight = TerrainHeightAt(gShotRestPoint.x, gShotRestPoint.y);
  // Positive when the shot ends on higher ground than the lie. The heights are sampled once here
  // and do not follow a later change of the rest point.
  groundRise = endGroundHeight - golferGroundHeight;
}

// ---- the window -----------------------------------------------------------------------------------

int32_t PipWindowTop(int32_t displayMode) { return displayMode == 0 ? 16 : 20; }

int32_t PipWindowLeft(int32_t displayMode, int32_t screenWidth) {
  static constexpr int32_t kRight[5] = {620, 780, 1004, 1260, 1580};
  // A mode outside the table uses the entry for mode 1.
  const int32_t m = displayMode >= 0 && displayMode < 5 ? displayMode : 1;
  return kRight[m] - 40 * screenWidth / 100;
}

JW_Rect PipWindowRect(int32_t displayMode, int32_t screenWidth, int32_t screenHeight) {
  const int32_t L = PipWindowLeft(displayMode, screenWidth), T = PipWindowTop(displayMode);
  // The width is truncated exactly as in PipWindowLeft, so the right side meets the table's edge.
  // Mode 0 at 640 by 480 gives {364, 16, 620, 208}.
  return {L, T, L + 40 * screenWidth / 100, T + 40 * screenHeight / 100};
}
