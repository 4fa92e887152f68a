/*
 * Moves a view from where it stands to a target view over a stretch of clock time; the playback
 * position handed to Place is not used. Start freezes the given view as the near end,
 * SetTargetView stores the far end and may mark the move as not worth making, and Place works out
 * each frame from those two fixed ends and the tick count. Eye and heading either go straight
 * across or swing round a pivot. The derived cameras differ in the target their Start fills in,
 * and the pin's also sets the time and the pivot.
 */
#include "scene/cameras/transition_camera.h"

#include <algorithm>
#include <cmath>

#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "gfx/cora/gfx_math.h"
#include "gfx/jw/jw_graphics.h"
#include "platform/platform.h"
#include "scene/cameras/camera_kinds.h"
#include "scene/cameras/shot_cameras.h"
#include "scene/view_angle.h"
#include "sys/appstate.h"

namespace {

constexpr float kTwoPi = 6.2831855f;

// The main view's field-of-view mode with either renderer, as the shot
// cameras (the other mode's water is a mirror plane to the horizon).
uint32_t FovMode() { return 1u; }

Vec3 Lerp(const Vec3 &a, const Vec3 &b, float e) {
  return {a.x + (b.x - a.x) * e, a.y + (b.y - a.y) * e, a.z + (b.z - a.z) * e};
}

float Distance3(const Vec3 &a, const Vec3 &b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool OnPuttingSurface(float x, float y) {
  // The surface kind is compared by the high four bits alone, so the low four bits make no
  // difference.
  const uint8_t s = TerrainSurfaceDetailAt(x, y) & 0xF0;
  return s == kSurfGreen || s == kSurfFringe;
}

// The picture-in-picture window of the pin transition by display mode.
constexpr int32_t kPipLeft[5] = {440, 562, 600, 910, 1140};
constexpr int32_t kPipTop[5] = {164, 205, 205, 205, 205};

}  // namespace

// The turn forward from a to b is compared with the rest of the 65536-unit circle and the shorter
// one is kept, backward as a negative number. From 60000 to 2000 the forward turn is 7536, so the
// answer is 7536 and not -58000.
int32_t HeadingDelta(int32_t a, int32_t b) {
  const int32_t wa = WrapHeading(a), wb = WrapHeading(b);
  const int32_t forward = WrapHeading(int64_t{wb} - wa);
  const int32_t backward = 65536 - forward;
  if (forward == 0) return 0;
  if (forward == 32768) return wb > wa ? 32768 : -32768;
  return backward < forward ? -backward : forward;
}

TransitionCamera::TransitionCamera() { spareC = 0; }

float TransitionCamera::Ease(float x) {
  // The table cosine takes 65536 units to the turn and answers in 65536ths, so x from 0 to 1
  // covers half a turn. A quarter of the time gives about 0.15 of the way, half the time gives
  // 0.5.
  const float c = static_cast<float>(MATH_cos(static_cast<int32_t>(x * 32768.0f))) / 65536.0f;
  return (1.0f - c) * 0.5f;
}

void TransitionCamera::SetDuration(float seconds) {
  const float ms = seconds * 1000.0f;
  // A time that is zero, negative, not a number or too large for the 32-bit count becomes 0, which
  // Place takes as a move already over.
  duration = ms > 0.0f && ms < 4.0e9f ? static_cast<uint32_t>(ms) : 0u;
}

void TransitionCamera::Start(ViewProjection *v) {
  // The base start sets the camera up but must leave the picture alone.
  const ViewProjection saved = *v;
  Camera::Start(v);
  *v = saved;
  startView = *v;
  currentView = startView;
  progress = 0.0f;
  startTick = 0;
  spareC = 0;
  skip = 0;
  // Start puts the default time back, so SetDuration must come after it; so must SetTargetView,
  // which measures from startView.
  duration = 2000;
}

void TransitionCamera::SetTargetView(const ViewProjection &target) {
  targetView = target;
  skip = 0;
  Vec3 from, to;
  ViewEyePoint(&startView, &from);
  ViewEyePoint(&targetView, &to);
  // When the move is skipped, Place reports completion on its first call and leaves the caller's
  // view untouched.
  if (Distance3(from, to) < 2.0f)
    skip = 1;
  else if (OnPuttingSurface(startView.focusX, startView.focusY) && OnPuttingSurface(targetView.focusX, targetView.focusY))
    skip = 1;
}

void TransitionCamera::InterpolateCentre(float e) {
  currentView.centerXf = startView.centerXf + (targetView.centerXf - startView.centerXf) * e;
  currentView.centerYf = startView.centerYf + (targetView.centerYf - startView.centerYf) * e;
  currentView.centerX = static_cast<int32_t>(currentView.centerXf);
  currentView.centerY = static_cast<int32_t>(currentView.centerYf);
}

void TransitionCamera::OrbitStep(const Vec3 &c, float e) {
  Vec3 p0, p1;
  ViewEyePoint(&startView, &p0);
  ViewEyePoint(&targetView, &p1);
  const float height = p0.z + (p1.z - p0.z) * e;
  const float q0x = p0.x - c.x, q0y = p0.y - c.y, q1x = p1.x - c.x, q1y = p1.y - c.y;
  const float r0 = std::hypot(q0x, q0y), r1 = std::hypot(q1x, q1y);
  const int32_t a0 = q0x == 0.0f && q0y == 0.0f ? 0 : AngleFromDelta(q0y, q0x);
  const int32_t a1 = q1x == 0.0f && q1y == 0.0f ? 0 : AngleFromDelta(q1y, q1x);
  // The signed turn is added to the first angle instead of blending the two angles, which would go
  // the long way round across zero. From 60000 to 2000 the halfway angle is 60000 + 3768 = 63768.
  const float turn = static_cast<float>(HeadingDelta(a0, a1));
  float a = (static_cast<float>(a0) + turn * e) * (kTwoPi / 65536.0f);
  a = std::fmod(a, kTwoPi);
  if (a < 0.0f) a += kTwoPi;
  const float r = r0 + (r1 - r0) * e;
  Vec3 p{c.x + r * std::cos(a), c.y + r * std::sin(a), 0.0f};
  // The eye stays at least one yard above the ground under it, however the terrain rises between
  // the two ends.
  p.z = std::max(height, TerrainHeightAt(p.x, p.y) + 1.0f);
  currentView.SetHeading(::HeadingBetween(p, c));
  currentView.PlaceEye(p.x, p.y, p.z);
  InterpolateCentre(e);
}

void TransitionCamera::Place(ViewProjection *out, const float *) {
  // Each frame begins again from the start view, so rounding does not build up from frame to
  // frame.
  currentView = startView;
  // The wrapped difference of the tick counts: the move ends across the
  // counter's wrap too, and a move of no time ends on its first frame.
  if (spareC == 0) startTick = PLAT_GetTickCount();
  const uint32_t now = PLAT_GetTickCount();
  spareC = now;
  const uint32_t elapsed = now - startTick;
  progress = duration == 0 ? 1.0f : static_cast<float>(elapsed) / static_cast<float>(duration);
  if (skip) {
    progress = 1.0f;
    return;
  }
  progress = std::min(progress, 1.0f);
  const float e = Ease(progress);

  currentView.SetFieldOfView(startView.focal + (targetView.focal - startView.focal) * e, FovMode());
  const int32_t d = HeadingDelta(static_cast<int32_t>(startView.heading), static_cast<int32_t>(targetView.heading));
  // Beyond an eighth of a turn a straight path would cut well inside the circle round the pivot,
  // so the eye swings round it instead.
  if (orbitMode == 1 && std::abs(d) > 8192) {
    OrbitStep(orbitPivot, e);
  } else {
    currentView.SetHeading(WrapHeading(static_cast<int64_t>(static_cast<float>(startView.heading) + d * e)));
    Vec3 from, to;
    ViewEyePoint(&startView, &from);
    ViewEyePoint(&targetView, &to);
    Vec3 p = Lerp(from, to, e);
    p.z = std::max(p.z, TerrainHeightAt(p.x, p.y) + 1.0f);
    currentView.PlaceEye(p.x, p.y, p.z);
    InterpolateCentre(e);
  }
  *out = currentView;
  UpdateGolferFacing(out);
}

namespace {

// The view a camera of that class gives at the start of the shot, placed on
// a copy of the given view.
template <typename Cam>
ViewProjection StartingView(const ViewProjection &from) {
  // Both calls work on a copy, so the caller's view stays as it is while the temporary camera
  // finds its opening view.
  ViewProjection target = from;
  Cam camera;
  const float zero = 0.0f;
  camera.Start(&target);
  camera.Update(&target, &zero);
  return target;
}

}  // namespace

void TransitionBallCamera::Start(ViewProjection *v) {
  TransitionCamera::Start(v);
  SetTargetView(StartingView<BallCamera>(*v));
}

void TransitionGalleryCamera::Start(ViewProjection *v) {
  TransitionCamera::Start(v);
  SetTargetView(StartingView<GalleryCamera>(*v));
}

void TransitionPinCamera::Start(ViewProjection *v) {
  const Vec3 ball = CameraBallPoint();
  ViewProjection target = gMainView;
  const int32_t viewMode = GameModeBase::IsPrefBit12Set() ? 1 : 0;
  if (IsFullScreen()) {
    const JW_Rect &page = gPageWorlds[gWorkPage].bounds;
    const bool hasPage = page.right > page.left && page.bottom > page.top;
    const JW_Rect rect = hasPage ? page : JW_Rect{0, 0, gScreenWidth, gScreenHeight};
    const uint32_t keep = 0;
    target.SetViewport(rect, &keep, viewMode, FovMode());
  } else {
    // The clamp keeps the mode inside the five-entry window tables. On a 640 by 480 screen in mode
    // 0 the window spans 440 to 620 across and 164 to 299 down.
    const int32_t m = std::clamp(gDisplayModeIndex, 0, 4);
    const JW_Rect rect{kPipLeft[m], kPipTop[m], kPipLeft[m] + (gScreenWidth >> 2) + 20,
                       kPipTop[m] + (gScreenHeight >> 2) + 15};
    const uint32_t keep = 1;
    target.SetViewport(rect, &keep, viewMode, FovMode());
  }
  // The focus on the ball, the eye swung behind it facing the pin, so that
  // the swing round the ball ends looking at it.
  Vec3 pin = ball;
  if (gCurrentGame) gCurrentGame->GetPinPosition(&pin);
  target.focusX = ball.x;
  target.focusY = ball.y;
  target.baseHeight = ball.z;
  target.FaceToward(pin);
  target.SetOffsets(0.0f, 0.0f);
  TransitionCamera::Start(v);
  SetTargetView(target);
  const int32_t turn = std::abs(HeadingDelta(static_cast<int32_t>(v->heading), static_cast<int32_t>(target.heading)));
  // The first limit matches the one in Place, so the 0.6 second moves go straight and the longer
  // ones swing round the ball. A turn of 12000 takes 0.9 seconds.
  SetDuration(turn <= 8192 ? 0.6f : turn <= 16384 ? 0.9f : 1.7f);
  SetOrbitPivot(ball);
  SetOrbitMode(1);
}
