/*
 * Places the view for the cameras that film a shot: along the ball's line, from beside it, at the
 * pin, from a tower and standing still. Start reads the recorded flight and the terrain to choose
 * a stand, a ground line and framing rows; Place then works from the current ball point, and in
 * some cameras the shot position, to aim the view. Start must therefore run before Place.
 * InstallShotCameraClasses puts the makers into the factory's table, and has to run before cameras
 * of these classes can be created.
 */
#include "scene/cameras/shot_cameras.h"

#include <algorithm>
#include <cmath>

#include "course/physics/play_codes.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/shot_sequence.h"
#include "gfx/cora/gfx_math.h"
#include "gfx/jw/jw_graphics.h"
#include "hud/shot/replay_buffer.h"
#include "scene/cameras/camera_kinds.h"
#include "scene/cameras/camera_mover.h"
#include "scene/cameras/camera_sequence.h"
#include "scene/cameras/transition_camera.h"
#include "scene/detail_radius.h"
#include "scene/sky.h"
#include "scene/view.h"
#include "sys/appstate.h"
#include "sys/util/rand.h"

// Written by BallCamera::Start and read by Place. It is shared, so the reverse camera started last
// decides the turn for all of them.
int32_t gReverseBallVariant = 0;
uint8_t gShotCameraVariation = 0;

namespace {

constexpr float kTwoPi = 6.2831855f;

// The shot cameras film in the main view's field-of-view mode with either
// renderer: the hardware renderer's other mode draws a hole's water as a
// mirror plane reaching the horizon, which stands a pond that lies above
// lower ground up across the sky.
uint32_t FovMode() { return 1u; }

// The surface code sits in the upper four bits; the mask drops the lower ones so the result
// compares directly with the kSurf constants.
uint8_t SurfaceCode(float x, float y) { return TerrainSurfaceAt(x, y) & 0xF0; }
uint8_t SurfaceDetailCode(float x, float y) { return TerrainSurfaceDetailAt(x, y) & 0xF0; }

int32_t TruncToInt(float v) {
  // Converting a float outside the integer range is undefined in C++. Written this way round, the
  // test also catches NaN, which fails both comparisons and gives 0.
  if (!(v > -2.0e9f && v < 2.0e9f)) return 0;
  return static_cast<int32_t>(v);
}

Vec3 PinPoint() {
  Vec3 pin{};
  if (gCurrentGame) gCurrentGame->GetPinPosition(&pin);
  return pin;
}

}  // namespace

// ---- the ball camera --------------------------------------------------------------------------

BallCamera::BallCamera() {
  enabled = 1;
  frontSide = backSide = 0;
}

void BallCamera::Start(ViewProjection *v) {
  // A table value of 128 gives a scale of 3.0. A larger scale makes Place pull back less for the
  // same ball height.
  heightScale = 2.75f + static_cast<float>(gRandomTable[gRandomIndex++]) / 512.0f;
  Camera::Start(v);
  if (kind == kFullBallCam || kind == kPipBallCam) {
    backSide = 1;
    frontSide = 0;
  }
  RunningAverageReset(2);
  latched = 0;
  ballMoved = 0;
  // The ground line runs to where the recorded flight really ends.
  const Vec3 end = ReplayLastPosition();
  const Vec3 lie = CameraLiePoint();
  golferGroundHeight = TerrainHeightAt(lie.x, lie.y);
  endGroundHeight = TerrainHeightAt(end.x, end.y);
  // Signed: negative when the shot ends lower than it began. Place uses it to run a straight
  // ground line from the golfer's height at t = 0 to the end height at t = 1.
  groundRise = endGroundHeight - golferGroundHeight;
  SetSceneDetailRadius(end, end);
  if (IsReverseBallCamKind(kind)) {
    // Headings count 65536 to a full turn, so 32768 turns the view to face the other way, and the
    // side flags are swapped to match.
    SetViewHeading(static_cast<int32_t>(v->heading) + 32768);
    SetViewFocus(CameraBallPoint());
    RefreshView();
    backSide = 0;
    frontSide = 1;
    gReverseBallVariant = kind == 15 || kind == 34 ? 0 : kind == 16 || kind == 35 ? 2 : 1;
  }
}

void BallCamera::Place(ViewProjection *v, const float *position) {
  const float t = *position;
  const Vec3 lie = CameraLiePoint(), ball = CameraBallPoint();
  SetView(v);
  const int32_t forward = WrapHeading(::HeadingBetween(lie, ball));
  const int32_t backward = WrapHeading(::HeadingBetween(ball, lie));
  // A latch: once the ball has left its tracked spot, the camera follows it for the rest of the
  // shot. Until then the view keeps its own heading.
  if (!ballMoved && (ball.x != trackPoint.x || ball.y != trackPoint.y)) ballMoved = 1;

  Vec3 p;
  float back = 0.0f;
  if (!ballMoved) {
    p = trackPoint;
    SetViewHeading(static_cast<int32_t>(view->heading));
  } else {
    // Height is measured from the ground line, not from the terrain under the ball. With a scale
    // of 3 and a ball 15 above the line, q is 1, heightLevel 8, the aim point drops 3.75 and the
    // view pulls back 5.
    const float line = golferGroundHeight + groundRise * t;
    const float above = std::max(0.0f, ball.z - line);
    const float q = above / (5.0f * heightScale);
    heightLevel = TruncToInt(6.0f * q + 2.0f);
    p = ball;
    p.z -= 0.25f * above;
    back = 5.0f * q;
    int64_t heading = forward;
    if (IsReverseBallCamKind(kind)) {
      int32_t apex = ReplayFindApex();
      if (apex > 1) apex -= 2;
      const float top = static_cast<float>(ReplayIndexToFraction(apex));
      switch (gReverseBallVariant) {
        case 0:
          heading = backward;
          break;
        case 1:
          // Half a turn spread over the shot by the square root of t, so most of it comes early:
          // at t = 0.25 the view has already turned 16384, a quarter turn, and at t = 1 the full
          // 32768.
          heading = backward + static_cast<int64_t>(std::sqrt(std::clamp(t, 0.0f, 1.0f)) * 32768.0f);
          break;
        default:
          if (t < top - 0.15f) {
            heading = backward;
          } else if (t > top) {
            heading = forward;
          } else {
            // The turn takes the last 0.15 of the timeline before top, and 6.6666665 scales that
            // stretch to 0..1. The cosine eases it in and out: s = 0.5 gives c = 0 and a turn of
            // 16384, while s = 0 and s = 1 meet the fixed headings on either side without a jump.
            const float s = std::min(1.0f, (t - (top - 0.15f)) * 6.6666665f);
            const float c = static_cast<float>(MATH_cos(static_cast<int32_t>(s * 32768.0f))) / 65536.0f;
            heading = backward + static_cast<int64_t>((1.0f - c) * 0.5f * 32768.0f);
          }
          break;
      }
    }
    SetViewHeading(WrapHeading(heading));
  }

  const float ground = TerrainHeightAt(p.x, p.y);
  // Stored before the ground clamp below, so trackPoint keeps the unclamped height.
  trackPoint = p;
  if (p.z < ground) {
    // The aim point never goes under the ground.
    p.z = ground;
    heightLevel = 2;
    back = 0.0f;
  }
  if (view->width != gScreenWidth) SetViewOffsets(0.0f, 0.0f);
  SetViewFocus(p);
  RefreshView();
  MoveView(-back);
  // Comes after the pull-back because it measures the ball in the view as it now stands, and adds
  // only the distance still lacking.
  if (ballMoved) KeepBallBelowTop(ball);
  if (ballMoved && IsReverseBallCamKind(kind)) UpdateGolferFacing(view);
}

// The pull-back of 5 q yards keeps a ball up to about 20 yards above the
// ground line in the picture; the aim point lowered by a quarter of the
// height lifts a higher ball (a long drive's top, 25 to 35 yards) over the
// picture's top, the view having no pitch. Such a ball is kept a tenth of
// the picture below the top by pulling back further along the view: the
// eye's height stays, and the ball comes down toward the horizon.
void BallCamera::KeepBallBelowTop(const Vec3 &ball) {
  Vec3 c;
  view->WorldToCamera(ball, c);
  // A ball behind the eye or not above its height cannot pass the top, and the division below
  // needs room to be positive.
  if (c.z <= 0.0f || c.y <= 0.0f) return;
  const float room = view->centerYf - 0.1f * static_cast<float>(view->height);
  if (room <= 0.0f) return;
  // A point's height over the centre row is focal * c.y / depth; this solves it for the depth at
  // which that equals room. With focal 1000, c.y 20 and room 200 the depth is 100, so a ball at 80
  // moves the view back by 20. A ball already deep enough moves nothing.
  const float depth = view->focal * c.y / room;
  if (depth > c.z) MoveView(c.z - depth);
}

// ---- the gallery camera ------------------------------------------------------------------------

void GalleryCamera::Start(ViewProjection *v) {
  Camera::Start(v);
  RunningAverageReset(15);
  frontSide = 1;
  backSide = 0;
  // The kind chooses the fraction given to ComputeAimLine, and the length that comes back sets
  // both the distance and the side step below.
  const float f = kind == 13 || kind == 32 ? 0.25f : kind == 14 || kind == 33 ? 0.65f : 1.0f;
  Vec3 along;
  float delta[2], length = 0.0f;
  int32_t lineHeading = 0;
  ComputeAimLine(&subject, &along, delta, &length, &lineHeading, 0.0f, f);
  const int32_t h0 = ::HeadingBetween(subject, gShotAimPoint);
  trackPoint = subject;

  const float variation = gActiveCameraMover ? static_cast<float>(gShotCameraVariation) : 255.0f;
  // The variation scales the length by 0.9 to 1.1, so a length of 100 gives 90 to 110. Without an
  // active mover it is fixed at the upper end.
  const float d = std::max(10.0f, length * (0.9f + 0.2f * variation / 255.0f));
  // Higher flights and longer distances step further aside, within 8 to 20: a flight 25 high with
  // d = 110 gives 2.5 + 16.5 = 19.
  const float e = std::clamp(0.1f * ReplayMaxHeightAboveLine(golferGroundHeight, groundRise) + 0.15f * d, 8.0f, 20.0f);

  int32_t si = 0, ci = 0;
  MATH_sincos(h0, &si, &ci);
  const float s = static_cast<float>(si) / 65536.0f, c = static_cast<float>(ci) / 65536.0f;
  const float qx = subject.x - s * d, qy = subject.y - c * d;
  // Both stands lie e away from the same point on the line, at right angles to it, because (-c, s)
  // and (s, c) have a zero product.
  Vec3 right{qx - e * c, qy + e * s, 0.0f}, left{qx + e * c, qy - e * s, 0.0f};
  right.z = TerrainAverageHeightAt(right.x, right.y) + 2.0f;
  left.z = TerrainAverageHeightAt(left.x, left.y) + 2.0f;
  standPoint = right;

  // The better side of the line by the ground a spectator would stand on.
  const uint8_t s1 = SurfaceCode(right.x, right.y), s2 = SurfaceCode(left.x, left.y);
  const auto puttingSurface = [](uint8_t code) { return code == kSurfGreen || code == kSurfFringe; };
  bool useLeft = false;
  // The right stand is the default and a tie keeps it. One advantage is enough for the left, even
  // if the right wins on another: a right stand on the fairway still loses to a left one on the
  // green.
  if (s1 != kSurfFairway && s2 == kSurfFairway)
    useLeft = true;
  else if (!puttingSurface(s1) && puttingSurface(s2))
    useLeft = true;
  else if (IsOBCode(s1) && !IsOBCode(s2))
    useLeft = true;
  else if (IsWaterCode(s1) && !IsWaterCode(s2))
    useLeft = true;
  else if (left.z > right.z + 5.0f)
    useLeft = true;
  if (useLeft) standPoint = left;
  standPoint.z = std::max(standPoint.z, along.z + 2.0f);
  PlaceViewBehind(standPoint, subject);

  // The ball is kept between 30 and 70 percent of the picture's height: rows 180 and 420 for a
  // view 600 high starting at row 0.
  frameTop = static_cast<float>(view->originY + 3 * view->height / 10);
  frameBottom = static_cast<float>(view->originY + 7 * view->height / 10);
  ViewPixel ballPixel{};
  GetBallScreenPoint(&ballPixel);
  // Moves the centre row by the amount the ball misses frameBottom, so the shot opens with the
  // ball low in the picture. The ball is then projected again, since ballOffsetY must be taken
  // with the new centre.
  SetScreenCentreY(GetScreenCentreY() + frameBottom - static_cast<float>(ballPixel.y));
  GetBallScreenPoint(&ballPixel);
  ballOffsetY = static_cast<int16_t>(ballPixel.y - static_cast<int32_t>(GetScreenCentreY()));
  rising = 1;
  ballMoved = 0;
  SetSceneDetailRadius(standPoint, ReplayLastPosition());
}

void GalleryCamera::Place(ViewProjection *v, const float *) {
  SetView(v);
  Vec3 ball = CameraBallPoint();
  if (!ballMoved) {
    if (ball.x == trackPoint.x || ball.y == trackPoint.y) return;
    ballMoved = 1;
  }
  const int32_t quarter = TruncToInt((frameTop + frameBottom) * 0.25f);
  ViewPixel pixel{};
  GetBallScreenPoint(&pixel);
  const int32_t y = pixel.y;
  const float centre = GetScreenCentreY();
  // The ball counts as falling once it is below its last tracked height and also lower on the
  // screen than its stored offset predicts. The flag is not set again until the next Start.
  if (rising && ball.z < trackPoint.z && centre + static_cast<float>(ballOffsetY) < static_cast<float>(y)) rising = 0;

  int32_t dy = 0;
  // A ball outside the band shifts the centre by just the overshoot, which brings it back to the
  // nearer edge.
  if (static_cast<float>(y) < frameTop) {
    dy = TruncToInt(frameTop - static_cast<float>(y));
  } else if (static_cast<float>(y) > frameBottom) {
    dy = TruncToInt(frameBottom - static_cast<float>(y));
  } else if (rising) {
    dy = y < quarter ? (quarter - y) / 4 : 0;
  } else if (static_cast<float>(quarter) < frameTop) {
    // Falling: the top row closes half its distance to the ball.
    frameTop = (frameTop + static_cast<float>(y)) / 2.0f;
  }
  SetScreenCentreY(centre + static_cast<float>(dy));
  GetBallScreenPoint(&pixel);
  ballOffsetY = static_cast<int16_t>(pixel.y - static_cast<int32_t>(GetScreenCentreY()));

  ball.z = std::max(ball.z, TerrainHeightAt(ball.x, ball.y));
  PlaceViewBehind(standPoint, ball);
  trackPoint = ball;
}

// ---- the hole pop-up camera --------------------------------------------------------------------

void HolePopupCamera::Start(ViewProjection *v) {
  Camera::Start(v);
  // Cleared before the first Update, so a landing point left from an earlier run cannot be used
  // for this one.
  latched = 0;
  const float zero = 0.0f;
  Update(v, &zero);
  UpdateGolferFacing(v);
}

void HolePopupCamera::Place(ViewProjection *v, const float *) {
  SetView(v);
  const Vec3 ball = CameraBallPoint(), pin = PinPoint();
  const float dist = std::sqrt((ball.x - pin.x) * (ball.x - pin.x) + (ball.y - pin.y) * (ball.y - pin.y) +
                               (ball.z - pin.z) * (ball.z - pin.z));
  Vec3 eye;
  ViewEyePoint(v, &eye);
  const int32_t a0 = PolarAngleBetween(eye, pin);
  if (!latched) {
    const uint8_t lie = gCurrentPlayer ? gCurrentPlayer->record.ballAnim.ball.surfaceType : 0;
    // Until the ball lies on the green the view is left as it is. surfaceType holds the code
    // without the shift, hence the constant moved down by four bits.
    if (lie != (kSurfGreen >> 4)) return;
    latched = 1;
    landedPoint = ball;
    landedDistance = dist;
  }
  const int32_t a1 = PolarAngleBetween(ball, pin);
  // Seen first at the pin, the ball has no distance to close.
  const float r = landedDistance > 0.0f ? dist / landedDistance : 0.0f;
  // Within a quarter turn the radius shrinks with the square of the remaining distance, otherwise
  // in step with it. For a ball that landed 10 away and is now 5 away, that is 3.5 + 2.5 = 6
  // against 8.5. It stays at least 3.5 from the pin.
  float radius = WrapHeading(int64_t{a1} - a0) <= 16384 ? 3.5f + r * r * landedDistance : 3.5f + dist;

  // The ball must show in the upper three quarters of the view. In a view 400 high the box ends
  // 300 rows down and the pin is set at row 266.
  const JW_Rect box{v->originX, v->originY, v->originX + v->width, v->originY + v->height - v->height / 4};
  const float pinRow = static_cast<float>(2 * v->height / 3);
  // Steps back by 0.1 until the ball is in the box. After 50 tries the last stand is kept, even if
  // the ball is still outside.
  for (int attempt = 0; attempt < 50; ++attempt, radius += 0.1f) {
    Vec3 stand{0.0f, 0.0f, 0.0f};
    PointOnCircle(&stand, radius, a0, pin);
    // Out-of-play ground ends the search with the last good stand.
    if (IsOBCode(SurfaceDetailCode(stand.x, stand.y))) break;
    stand.z = std::max(TerrainAverageHeightAt(stand.x, stand.y), TerrainAverageHeightAt(pin.x, pin.y)) + 0.75f;
    v->SetHeading(::HeadingBetween(stand, pin));
    v->PlaceEye(stand.x, stand.y, stand.z);
    v->CenterOnScreen();
    ViewPixel p{};
    v->WorldToScreen(pin, p);
    // Puts the pin on its row before the ball is projected; the box test would otherwise judge the
    // ball against the old centre.
    SetScreenCentreY(v->centerYf + pinRow - static_cast<float>(p.y - v->originY));
    ViewPixel b{};
    GetBallScreenPoint(&b);
    if (JW_PtInRect(b.x, b.y, &box)) break;
  }
}

// ---- the static cameras -------------------------------------------------------------------------

namespace {
bool SnapToLieKind(int32_t k) { return k == kPipSnapToLieCam || k == kFullSnapToLieCam; }
bool SnapToPinKind(int32_t k) { return k == kPipSnapToPinCam || k == kFullSnapToPinCam; }
}  // namespace

void StaticCamera::Start(ViewProjection *v) {
  const ViewProjection saved = *v;
  Camera::Start(v);
  // A full-screen static camera goes on from the picture already shown, so any change
  // Camera::Start made to the view is undone.
  if (IsFullScreen()) *v = saved;
  if (SnapToLieKind(kind) || SnapToPinKind(kind)) {
    const Vec3 rest = ReplayLastPosition();
    SetSceneDetailRadius(rest, rest);
  }
}

void StaticCamera::Place(ViewProjection *v, const float *) {
  const Vec3 rest = ReplayLastPosition();
  if (SnapToLieKind(kind)) {
    PlaceViewToward(v, rest, 10.0f, rest.z + 3.0f, CameraLiePoint());
    frontSide = 1;
    backSide = 0;
  } else if (SnapToPinKind(kind)) {
    PlaceViewToward(v, rest, 10.0f, rest.z + 3.0f, PinPoint());
    frontSide = 0;
    backSide = 0;
  } else {
    // Other static kinds leave the view untouched and set only the side flags.
    frontSide = 0;
    backSide = 1;
  }
}

// ---- the tower camera ---------------------------------------------------------------------------

namespace {

constexpr float kTowerHeight = 7.5f;
constexpr float kEndFocalByDisplayMode[5] = {1700.0f, 2125.0f, 2720.0f, 3400.0f, 4250.0f};

// The cell a ground point falls in, rounded half away from zero.
GridCell RoundedCell(float x, float y) {
  const float rx = x >= 0.0f ? x + 0.5f : x - 0.5f;
  const float ry = y >= 0.0f ? y + 0.5f : y - 0.5f;
  // Cell x runs against course x. With halfWidth 100, x = 2.6 becomes 3.1 and lands in cell 96,
  // where TreeCell, which does not round, picks 97.
  return {TruncToInt(gTerrain.halfWidth - rx), TruncToInt(ry + gTerrain.halfDepth)};
}

bool TreeCell(float x, float y) {
  const GridCell cell{TruncToInt(gTerrain.halfWidth - x), TruncToInt(y + gTerrain.halfDepth)};
  const uint8_t object = CellObjectAt(cell.x, cell.y);
  return object >= 32 && object <= 79;
}

struct TowerPlacer {
  Vec3 end;
  float ux, uy;  // from the end point back toward the lie
  float sideX, sideY;

  // Gives a ground position only; the caller has to fill in z.
  Vec3 At(float back, float shift) const {
    return {end.x - back * ux + shift * sideX, end.y - back * uy + shift * sideY, 0.0f};
  }
};

}  // namespace

// Walks the ground plan from one point to the other, one unit at a time along the longer axis, and
// reports a cell whose object is in TreeCell's range. A difference of 30 by 12 takes 30 steps of 1
// and 0.4. Heights play no part, and the end point itself is not tested.
bool TowerSightBlocked(const Vec3 &from, const Vec3 &to) {
  const float dx = to.x - from.x, dy = to.y - from.y;
  const bool xMajor = std::fabs(dx) >= std::fabs(dy);
  const int32_t n = std::abs(TruncToInt(xMajor ? dx : dy));
  // Points less than one unit apart count as clear, which also keeps n out of the divisions below
  // as a zero.
  if (n == 0) return false;
  float sx, sy;
  if (xMajor) {
    sx = to.x > from.x ? 1.0f : -1.0f;
    sy = dy / static_cast<float>(n);
  } else {
    sy = to.y > from.y ? 1.0f : -1.0f;
    sx = dx / static_cast<float>(n);
  }
  float x = from.x, y = from.y;
  for (int32_t i = 0; i < n; ++i, x += sx, y += sy) {
    const GridCell cell{TruncToInt(gTerrain.halfWidth - x), TruncToInt(y + gTerrain.halfDepth)};
    // Leaving the grid ends the walk as clear, before TreeCell would look up a cell that is not
    // there.
    if (GridCellOutCode(cell) != 0) return false;
    if (TreeCell(x, y)) return true;
  }
  return false;
}

void TowerCamera::Start(ViewProjection *v) {
  Camera::Start(v);
  RunningAverageReset(25);
  frontSide = 1;
  backSide = 0;
  endFocal = kEndFocalByDisplayMode[std::clamp(gDisplayModeIndex, 0, 4)];

  Vec3 end;
  float delta[2], length = 0.0f;
  int32_t h = 0;
  ComputeAimLine(&subject, &end, delta, &length, &h, 0.0f, 1.0f);
  const float theta = static_cast<float>(h) * kTwoPi / 65536.0f;
  const float alpha = static_cast<float>(h - 16384) * kTwoPi / 65536.0f;
  const TowerPlacer placer{end, std::sin(theta), std::cos(theta), std::cos(alpha), std::sin(alpha)};

  const uint8_t b = gRandomTable[randomIndex++];
  // The byte gives a shift between about 1.4 and 4.4: b >> 2 is 0 to 63, so the factor runs from
  // 30 to 93.
  float shift = 12.0f * static_cast<float>((b >> 2) + 30) / 255.0f;
  float back = 30.0f;

  // Playable ground first, sliding toward the line.
  Vec3 tower = placer.At(back, shift);
  tower.z = std::max(TerrainAverageHeightAt(tower.x, tower.y), end.z) + kTowerHeight;
  uint8_t code = SurfaceDetailCode(tower.x, tower.y);
  while (shift > 0.1f && code != kSurfFairway && code != kSurfGreen && code != kSurfFringe) {
    shift -= 0.1f;
    tower = placer.At(back, shift);
    tower.z = std::max(TerrainAverageHeightAt(tower.x, tower.y), end.z) + kTowerHeight;
    code = SurfaceDetailCode(tower.x, tower.y);
  }
  const auto pullIn = [&] {
    // Both loops below share this back distance, so together they get at most 58 moves, from 30
    // down to 1. On failure the tower stays at its last position, which ends the loop that asked.
    back -= 0.5f;
    if (back < 1.0f) return false;
    shift += 0.1f;
    tower = placer.At(back, shift);
    tower.z = TerrainAverageHeightAt(tower.x, tower.y) + kTowerHeight;
    return true;
  };
  // Off the grid (or out of play): pulled in until its cell is on the grid.
  if (IsOBCode(code)) {
    while (GridCellOutCode(RoundedCell(tower.x, tower.y)) != 0 && pullIn()) {
    }
  }
  // A clear line to the lie and to the end point.
  while ((TowerSightBlocked(tower, subject) || TowerSightBlocked(tower, end)) && pullIn()) {
  }
  // pullIn sets the height from the local ground alone, so the clearance over the lie and the end
  // point is restored here.
  tower.z = std::max({tower.z, subject.z + kTowerHeight, end.z + kTowerHeight});
  PlaceViewBehind(tower, subject);

  Vec3 cam;
  view->WorldToCamera(subject, cam);
  // Focal length in step with depth keeps the subject the same size on the screen: twice as far
  // away gives twice the focal length. The depth is only right once the view has been placed on
  // the tower.
  startFocal = cam.z * framingHeight * 0.5f * 1.4f;
  view->SetFieldOfView(startFocal, FovMode());
  flightHeightAboveLine = ReplayMaxHeightAboveLine(golferGroundHeight, groundRise);

  float target = frameBottom;
  // A nearly flat flight stays at frameBottom, as dividing by so small a height would throw the
  // row about. Otherwise the row follows the height: with rows 100 and 300, r = 0.25 gives 250.
  if (flightHeightAboveLine >= 0.5f) {
    const float r = (subject.z - golferGroundHeight) / flightHeightAboveLine;
    target = r * frameTop + (1.0f - r) * frameBottom;
  }
  ViewPixel ballPixel{};
  GetBallScreenPoint(&ballPixel);
  SetScreenCentreY(GetScreenCentreY() + static_cast<float>(TruncToInt(target) - ballPixel.y));
  SetSceneDetailRadius(tower, ReplayLastPosition());
}

void TowerCamera::Place(ViewProjection *v, const float *position) {
  Vec3 ball = CameraBallPoint();
  SetView(v);
  if (!ballMoved) {
    if (ball.x == trackPoint.x && ball.y == trackPoint.y && ball.z == trackPoint.z) return;
    ballMoved = 1;
  }
  const float t = std::max(0.0f, *position);
  // The square root puts much of the zoom early: at t = 0.25 it is already half done. The focal
  // length is set before the ball is projected, so the row correction fits the new zoom.
  view->SetFieldOfView(startFocal + (endFocal - startFocal) * std::sqrt(t), FovMode());
  const float above = std::max(0.0f, ball.z - (golferGroundHeight + groundRise * t));
  ViewPixel ballPixel{};
  GetBallScreenPoint(&ballPixel);
  float target = frameBottom;
  if (flightHeightAboveLine >= 0.5f) {
    const float r = std::min(1.0f, above / flightHeightAboveLine);
    target = r * frameTop + (1.0f - r) * frameBottom;
  }
  SetScreenCentreY(GetScreenCentreY() + static_cast<float>(TruncToInt(target) - ballPixel.y));
  ball.z = std::max(ball.z, 0.0f);
  PlaceViewBehind(standPoint, ball);
}

// ---- the factory's table ------------------------------------------------------------------------

void InstallShotCameraClasses() {
  // The casts give each lambda the return type Camera *, without which it would not convert to a
  // CameraMaker. Calling this again only installs equivalent makers, and each camera made belongs
  // to whoever called the maker.
  RegisterCameraClass(CameraClass::kBall, [] { return static_cast<Camera *>(new BallCamera); });
  RegisterCameraClass(CameraClass::kGallery, [] { return static_cast<Camera *>(new GalleryCamera); });
  RegisterCameraClass(CameraClass::kHolePopup, [] { return static_cast<Camera *>(new HolePopupCamera); });
  RegisterCameraClass(CameraClass::kTower, [] { return static_cast<Camera *>(new TowerCamera); });
  RegisterCameraClass(CameraClass::kRotate, [] { return static_cast<Camera *>(new RotateCamera); });
  RegisterCameraClass(CameraClass::kStatic, [] { return static_cast<Camera *>(new StaticCamera); });
  RegisterCameraClass(CameraClass::kTransition, [] { return static_cast<Camera *>(new TransitionCamera); });
  RegisterCameraClass(CameraClass::kTransitionBall, [] { return static_cast<Camera *>(new TransitionBallCamera); });
  RegisterCameraClass(CameraClass::kTransitionGallery,
                      [] { return static_cast<Camera *>(new TransitionGalleryCamera); });
  RegisterCameraClass(CameraClass::kTransitionPin, [] { return static_cast<Camera *>(new TransitionPinCamera); });
}
