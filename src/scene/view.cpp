/*
 * Places a camera behind a focus point on the terrain and converts points between world, camera,
 * screen plane and pixels, with the depth values that go with them. Heading and focus give the eye
 * position, from which two camera terms are precomputed; the projections read those terms, so a
 * change of heading, focus or height takes effect only once the transform is updated. A viewport
 * change sets the focal length, which in turn sets the clip distances from the detail settings.
 * Depth encoding relies on a table of bands that must be initialized before distances are encoded
 * or hardware depth is read back.
 */
#include "scene/view.h"

#include <algorithm>
#include <cmath>

#include "course/terrain.h"
#include "gfx/cora/gfx_math.h"
#include "gfx/cora/window.h"
#include "scene/frame_detail.h"
#include "scene/view_angle.h"
#include "sys/appstate.h"
#include "sys/util/rand.h"

// Indexed by view mode. SetViewport multiplies the entry by 1.5, so mode 0 puts the eye 8.4 behind
// the focus, the same value the constructor starts with.
const float kViewModeDistance[3] = {5.6f, 3.72f, 14.9f};
const float kViewModeEyeHeight[3] = {2.25f, 1.6f, 5.96f};
const float kFocalByDisplayMode[5] = {850.0f, 1062.5f, 1360.0f, 1700.0f, 2125.0f};
const float kClipScaleByTerrainDetail[4] = {0.3f, 0.5f, 0.7f, 1.0f};
// Rows are terrain detail levels, columns the least near, mid and far clip distance. They apply
// after scaling, so a short focal length or a low detail scale cannot pull the clips in further.
const float kClipFloorsByTerrainDetail[4][3] = {{10, 14, 22}, {12, 16, 22}, {14, 22, 36}, {20, 30, 50}};

int32_t gTerrainDetail = 0;
int32_t gFogDensity = 0;
int32_t gObjectDetail = 0;
// A first element of 0 means the hole has no floors of its own; SetFieldOfView tests only that
// element.
float gHoleClipFloors[3] = {};
uint8_t gDepthMarkClear = 0;

// The cap is taken while the values are still unsigned, so a negative number passed in wraps to a
// huge one and ends up as 3, not 0.
void SetSceneDetail(uint32_t terrainDetail, uint32_t fogDensity, uint32_t objectDetail) {
  gTerrainDetail = static_cast<int32_t>(std::min(terrainDetail, 3u));
  gFogDensity = static_cast<int32_t>(std::min(fogDensity, 3u));
  gObjectDetail = static_cast<int32_t>(std::min(objectDetail, 3u));
}

ViewProjection gMainView;
ViewProjection gShotView;
ViewProjection gInsetView;
ViewProjection gHoleMapView;
ViewProjection *gPrimaryView = &gMainView;
ViewProjection *gSecondaryView = &gInsetView;

namespace {

// Detail levels index tables of four rows whatever a caller stored.
int32_t TerrainDetailRow() { return std::clamp(gTerrainDetail, 0, 3); }

// A mode outside the tables takes the nearest row: -1 reads row 0 and 7 reads row 2.
int32_t ViewModeRow(int32_t viewMode) { return std::clamp(viewMode, 0, 2); }

// Nearest integer, ties to even (the processor's rounding).
int32_t RoundToInt(float v) {
  // NaN passes through std::clamp unchanged and converting it to an integer is undefined, so it is
  // caught first. The clamp below keeps large values inside the int32 range for the same reason.
  if (!(v == v)) return 0;
  return static_cast<int32_t>(std::nearbyint(std::clamp(v, -2.0e9f, 2.0e9f)));
}

// Dividing by 255 makes both ends reachable: byte 0 gives 0 and byte 255 gives exactly 1. A call
// uses up one draw of the random table.
float DrawOffsetFraction() { return static_cast<float>(RandomByte()) / 255.0f; }

}  // namespace

// Sine, cosine and focal length start at 0, so the view cannot project until SetViewport,
// SetHeading and UpdateTransform have run.
ViewProjection::ViewProjection()
    : focusX(0), focusY(0), baseHeight(0), camX0(0), eyeAbsHeight(0), camDepth0(0), eyeX(0), eyeY(0), focal(0),
      distance(8.4f), centerX(0), centerY(0), centerXf(0), centerYf(0), heading(0), sinHeading(0), cosHeading(0),
      sideOffset(0), backOffset(0), originX(0), originY(0), width(gScreenWidth), height(gScreenHeight), nearClip(0),
      midClip(0), farClip(0), detailDistance(0), halfFovDegrees(0), pinX(0), pinTopY(0), pinDepth(0), fovValid(0),
      eyeHeight(2.25f), fovMode(1) {
  CenterOnScreen();
}

// The size must be stored before SetFieldOfView, which compares the width with the screen's. The
// eye position is not recomputed here although distance and eyeHeight change, so an
// UpdateTransform or UpdateFromOffsets has to follow.
void ViewProjection::SetViewport(const JW_Rect &rect, const uint32_t *keepAngle, int32_t viewMode,
                                 uint32_t newFovMode) {
  eyeHeight = kViewModeEyeHeight[ViewModeRow(viewMode)];
  originX = rect.left;
  originY = rect.top;
  width = rect.right - rect.left;
  height = rect.bottom - rect.top;
  CenterOnScreen();
  float f = kFocalByDisplayMode[std::clamp(gDisplayModeIndex, 0, 4)];
  // A narrower viewport either keeps the full screen's angle (a smaller
  // focal length) or shows a narrower angle at the same scale.
  if (keepAngle && *keepAngle && gScreenWidth > 0) f = static_cast<float>(width) * f / static_cast<float>(gScreenWidth);
  SetFieldOfView(f, newFovMode);
  distance = kViewModeDistance[ViewModeRow(viewMode)] * 0.5f * 3.0f;
  // Angles count 65,536 to the full turn, so an angle of 8,192 becomes 45 degrees.
  const int32_t angle = MATH_angle(width, RoundToInt(2.0f * focal));
  halfFovDegrees = static_cast<float>(angle) * 360.0f / 65536.0f;
  fovValid = 1;
}

// Clip distances start as fractions of the focal length, are scaled in hardware mode and finally
// raised to the floors. For focal 850 at full width in hardware mode, near, mid and far start at
// 26.6, 53.1 and 106.3; detail 0 scales them to 8.0, 15.9 and 31.9, and its floors of 10, 14 and
// 22 then lift only the near one, to 10.
void ViewProjection::SetFieldOfView(float newFocal, uint32_t newFovMode) {
  focal = newFocal;
  // Mode 2 changes the focal length alone; the clip distances and fovMode keep the values of the
  // last call with another mode.
  if (newFovMode == 2) return;
  TuneDetailForFrameTime(static_cast<int32_t>(newFovMode));
  fovMode = newFovMode;
  const bool fullWidth = width == gScreenWidth;
  nearClip = newFocal * ((gHardware3DMode && fullWidth) ? 0.03125f : 0.041666668f);
  midClip = 2.0f * nearClip;
  farClip = 4.0f * nearClip;
  const int32_t detail = TerrainDetailRow();
  if (gHardware3DMode) {
    // The mode says how the view draws water and tiles; how far the ground
    // keeps its detail is the terrain detail's in either mode. Distances
    // without limit walked every visible cell at full detail: a shot film or
    // the tee view tripled its triangles and missed its frame time.
    float scale = kClipScaleByTerrainDetail[detail];
    if (!fullWidth)
      scale *= 2.0f;
    else if (gDetailBlend != 1.0f)
      scale *= gDetailBlend;
    nearClip *= scale;
    midClip *= scale;
    farClip *= scale;
  }
  // The hole's floors replace the table's when the mode is nonzero or the terrain detail is at its
  // highest.
  const bool holeFloors = gHoleClipFloors[0] != 0.0f;
  const float *floors =
      (holeFloors && (newFovMode != 0 || detail == 3)) ? gHoleClipFloors : kClipFloorsByTerrainDetail[detail];
  nearClip = std::max(nearClip, floors[0]);
  midClip = std::max(midClip, floors[1]);
  farClip = std::max(farClip, floors[2]);
  detailDistance = (newFovMode != 0 && holeFloors) ? nearClip : newFocal / 24.0f;
}

// Drops the horizon shift that UpdateFromOffsets has added. The centre is cut to whole pixels
// before the float copies are made: a height of 480 gives 193 in both centerY and centerYf, not
// 193.6.
void ViewProjection::CenterOnScreen() {
  centerX = width / 2;
  centerY = static_cast<int32_t>(static_cast<float>(height) * 0.40333334f);
  centerXf = static_cast<float>(centerX);
  centerYf = static_cast<float>(centerY);
}

// Brings the heading into 0-65535; the remainder of a negative number is negative in C++, so -1
// needs the added turn to become 65535. The sine and cosine arrive as 16.16 fixed point. The eye
// does not move until the transform is updated.
void ViewProjection::SetHeading(int64_t h) {
  h %= 65536;
  if (h < 0) h += 65536;
  heading = static_cast<uint32_t>(h);
  int32_t s = 0, c = 0;
  MATH_sincos(static_cast<int32_t>(heading), &s, &c);
  sinHeading = static_cast<float>(s) / 65536.0f;
  cosHeading = static_cast<float>(c) / 65536.0f;
}

// The eye lies at focus + distance * (sin, cos) and looks back along that line, so forward is
// (-sin, -cos) and right is (-cos, sin). camX0 and camDepth0 are the eye's part of the dot
// products with these axes, which spares WorldToCamera a subtraction per point. Side and back
// offsets are ignored, so this undoes the eye position set by UpdateFromOffsets.
void ViewProjection::UpdateTransform() {
  eyeX = focusX + sinHeading * distance;
  eyeY = focusY + cosHeading * distance;
  camX0 = cosHeading * eyeX - sinHeading * eyeY;
  camDepth0 = sinHeading * eyeX + cosHeading * eyeY;
  eyeAbsHeight = eyeHeight + baseHeight;
}

void ViewProjection::FaceToward(const Vec3 &point) {
  SetHeading(HeadingBetween(Vec3{focusX, focusY, baseHeight}, point));
  UpdateTransform();
}

void ViewProjection::MoveForward(float d) {
  focusX -= d * sinHeading;
  focusY -= d * cosHeading;
  UpdateTransform();
}

// The order matters: MoveForward places the eye without offsets, centring clears the old horizon
// shift, and UpdateFromOffsets then places the eye again and adds the shift once.
void ViewProjection::MoveForwardRecentre(float d) {
  MoveForward(d);
  CenterOnScreen();
  UpdateFromOffsets();
}

void ViewProjection::Strafe(float d) {
  focusX -= d * cosHeading;
  focusY += d * sinHeading;
  UpdateTransform();
}

// Works the opposite way to UpdateTransform: the eye is given and the focus is derived from it
// with the current heading and distance. The base height is the highest of minHeight and the
// ground under the focus and the eye.
void ViewProjection::PlaceEye(float x, float y, float minHeight) {
  eyeX = x;
  eyeY = y;
  focusX = x - distance * sinHeading;
  focusY = y - distance * cosHeading;
  baseHeight = std::max(TerrainHeightAt(focusX, focusY), minHeight);
  baseHeight = std::max(baseHeight, TerrainHeightAt(eyeX, eyeY));
  // eyeHeight is not added here, so a later UpdateTransform would raise the eye by that amount.
  eyeAbsHeight = baseHeight;
  camX0 = cosHeading * eyeX - sinHeading * eyeY;
  camDepth0 = sinHeading * eyeX + cosHeading * eyeY;
}

// The random value lies between -1.5 and 1.5; positive offsets move the eye to the right.
void ViewProjection::SetSideOffset(float v) {
  sideOffset = v == kRandomViewOffset ? -1.5f + 3.0f * DrawOffsetFraction() : v;
}

// The random value lies between -7 and 0; negative offsets move the eye further back.
void ViewProjection::SetBackOffset(float v) {
  backOffset = v == kRandomViewOffset ? -7.0f + 7.0f * DrawOffsetFraction() : v;
}

// With both values random the side is drawn before the back, and swapping the calls would give a
// different view from the same random index.
void ViewProjection::SetOffsets(float side, float back) {
  if (side == kRandomViewOffset && back == kRandomViewOffset) {
    SetSideOffset(side);
    SetBackOffset(back);
    return;
  }
  sideOffset = side;
  backOffset = back;
}

void ViewProjection::UpdateFromOffsets() {
  // The eye always sits half a yard right of the line through the focus.
  const float back = distance - backOffset, side = sideOffset + 0.5f;
  eyeX = focusX + back * sinHeading - side * cosHeading;
  eyeY = focusY + back * cosHeading + side * sinHeading;
  camX0 = cosHeading * eyeX - sinHeading * eyeY;
  camDepth0 = sinHeading * eyeX + cosHeading * eyeY;
  // With distance 8.4 and a back offset of -7 the eye sits 15.4 behind the focus and 2.8 higher.
  // In a view 480 high the horizon moves from 193 up by 107.52 to 85.48, and centerY becomes 85.
  eyeAbsHeight = baseHeight + eyeHeight - 0.4f * backOffset;
  // Pulling back raises the eye and lifts the horizon: it stands in for
  // tilting the view down. Accumulates: callers centre first.
  centerYf += static_cast<float>(height) * backOffset * 0.032f;
  centerY = static_cast<int32_t>(centerYf);
}

// World z is height, while in camera space x points right, y up and z forward. A z of 0 or less
// means the point is level with or behind the eye.
void ViewProjection::WorldToCamera(const Vec3 &p, Vec3 &out) const {
  out.x = sinHeading * p.y - cosHeading * p.x + camX0;
  out.y = p.z - eyeAbsHeight;
  out.z = camDepth0 - (sinHeading * p.x + cosHeading * p.y);
}

// Divides by the depth, so callers must rule out 0 first, as WorldToScreen does. The depth is
// passed on in z, which lets ScreenPlaneToCamera reverse the step.
void ViewProjection::CameraToScreenPlane(const Vec3 &c, Vec3 &out) const {
  const float k = focal / c.z;
  out = {k * c.x, k * c.y, c.z};
}

// Screen plane y grows upwards and pixel y downwards, hence the subtraction. Points not in front
// of the eye get a position far off screen instead of a mirrored one.
void ViewProjection::ScreenPlaneToPixel(const Vec3 &s, ViewPixel &out) const {
  if (s.z > 0.0f) {
    out.x = RoundToInt(centerXf + s.x) + originX;
    out.y = RoundToInt(centerYf - s.y) + originY;
  } else {
    out = {-2000, -2000};
  }
}

void ViewProjection::WorldToScreenF(const Vec3 &p, ViewPointF &out) const {
  Vec3 c;
  WorldToCamera(p, c);
  if (c.z > 0.0f) {
    const float k = focal / c.z;
    out.x = k * c.x + centerXf + static_cast<float>(originX);
    out.y = centerYf - k * c.y + static_cast<float>(originY);
  } else {
    out = {-2000.0f, -2000.0f};
  }
}

// Returns the camera depth so that the caller can tell a real position from the placeholder, which
// differs from the one ScreenPlaneToPixel uses.
float ViewProjection::WorldToScreen(const Vec3 &p, ViewPixel &out) const {
  Vec3 c, s;
  WorldToCamera(p, c);
  if (c.z > 0.0f) {
    CameraToScreenPlane(c, s);
    ScreenPlaneToPixel(s, out);
  } else {
    out = {400, 2000};
  }
  return c.z;
}

void ViewProjection::ScreenPlaneToCamera(const Vec3 &s, Vec3 &out) const {
  const float k = s.z / focal;
  out = {k * s.x, k * s.y, s.z};
}

// Goes from the eye along the right and forward axes, undoing WorldToCamera as long as eyeX and
// eyeY match camX0 and camDepth0.
void ViewProjection::CameraToWorld(const Vec3 &c, Vec3 &out) const {
  out.x = eyeX - cosHeading * c.x - sinHeading * c.z;
  out.y = eyeY + sinHeading * c.x - cosHeading * c.z;
  out.z = c.y + eyeAbsHeight;
}

// The pixel is relative to the viewport, without the origin that ScreenPlaneToPixel adds. The
// result is a screen plane point with its depth in z, ready for ScreenPlaneToCamera; z stays 0
// when there is no depth image or no overlap with it.
void ViewProjection::ScreenToCamera(const JW_GraphicsWorld *page, const ViewPixel &pixel, Vec3 &out) const {
  out.x = static_cast<float>(pixel.x) - centerXf;
  out.y = centerYf - static_cast<float>(pixel.y);
  out.z = 0.0f;
  const WINDOW *depth = page ? page->depthWindow : nullptr;
  if (!depth || !depth->pixels || width <= 0 || height <= 0) return;
  // The viewport as it lies in the depth image, never beyond it.
  const int32_t columns = std::min(width, depth->width - originX);
  const int32_t rows = std::min(height, depth->height - originY);
  if (columns <= 0 || rows <= 0 || originX < 0 || originY < 0) return;
  const int32_t x = std::clamp(pixel.x, 0, columns - 1);
  const int32_t row = std::clamp(pixel.y, 0, rows - 1);
  const auto at = [&](int32_t r) {
    // The pitch counts bytes, so the row is found on a byte pointer before the line is read as
    // 16-bit values.
    const uint8_t *line = depth->pixels + static_cast<ptrdiff_t>(originY + r) * depth->pitch;
    return static_cast<int32_t>(reinterpret_cast<const uint16_t *>(line)[originX + x]);
  };
  // A flat run of equal values is a surface drawn at one depth: interpolate
  // across it to the next value below.
  const int32_t v = at(row);
  // r0 ends on the first row above with another value, or on -1; r1 ends likewise below, or on the
  // row count with w still equal to v, which makes the slope 0. They are always at least 2 apart,
  // so the division below is never by 0.
  int32_t r0 = row - 1;
  while (r0 >= 0 && at(r0) == v) --r0;
  int32_t r1 = row + 1, w = v;
  while (r1 < rows) {
    w = at(r1);
    if (w != v) break;
    ++r1;
  }
  // The slope is a whole number, cut before it is multiplied. A value of 1000 on rows 10 to 12
  // with 1012 on row 13 gives 12 / 4 = 3 per row, so row 11 reads 1000 + 3 * 2 = 1006.
  const int32_t interpolated = v + ((w - v) / (r1 - r0)) * (row - r0);
  // Removes bit 15 and bit 0, which DistanceToZ16 uses as flags and not as distance.
  const int32_t bits = interpolated & 0x7FFE;
  if (!gHardware3DMode) {
    out.z = static_cast<float>(bits) * 700.0f / 65536.0f;
  } else {
    // Reverses the mapping DistanceToDepth makes with band 3; values nearer than the band's start
    // count as distance 0.
    const float d = static_cast<float>(bits) / 65535.0f - gDepthBands[3].lo;
    out.z = d < 0.0f ? 0.0f : d * 1000.0f / gDepthBands[3].span;
  }
}

void ViewSetHeading(ViewProjection *view, int64_t h) {
  view->SetHeading(h);
  view->UpdateTransform();
}

// Widening to 64 bits first keeps a negative delta from wrapping in the unsigned heading.
void ViewRotate(ViewProjection *view, int32_t delta) {
  ViewSetHeading(view, static_cast<int64_t>(view->heading) + delta);
}

void ViewMoveForward(ViewProjection *view, float d) { view->MoveForward(d); }

// Angle and radius are taken from the old focus before it is overwritten. The focus then settles
// on the ground at its new place, and the heading is worked out last because it depends on that
// position.
void ViewOrbitAround(ViewProjection *view, const Vec3 &target, int32_t angle) {
  const int32_t a = AngleFromDelta(view->focusY - target.y, view->focusX - target.x) - angle;
  const float dx = view->focusX - target.x, dy = view->focusY - target.y, dz = view->baseHeight - target.z;
  const float radius = std::sqrt(dx * dx + dy * dy + dz * dz);
  int32_t s = 0, c = 0;
  MATH_sincos(a, &s, &c);
  view->focusX = target.x + radius * (static_cast<float>(c) / 65536.0f);
  view->focusY = target.y + radius * (static_cast<float>(s) / 65536.0f);
  view->baseHeight = TerrainHeightAt(view->focusX, view->focusY);
  view->SetHeading(HeadingBetween(Vec3{view->focusX, view->focusY, view->baseHeight}, target));
  view->UpdateTransform();
}

void ViewWorldToCamera(const ViewProjection *view, const Vec3 &p, Vec3 &out) { view->WorldToCamera(p, out); }
void ViewCameraToScreenPlane(const ViewProjection *view, const Vec3 &c, Vec3 &out) {
  view->CameraToScreenPlane(c, out);
}
void ViewScreenPlaneToPixel(const ViewProjection *view, const Vec3 &s, ViewPixel &out) {
  view->ScreenPlaneToPixel(s, out);
}
float ViewWorldToScreen(const ViewProjection *view, const Vec3 &p, ViewPixel &out) {
  return view->WorldToScreen(p, out);
}
void ViewScreenToCamera(const ViewProjection *view, const JW_GraphicsWorld *page, const ViewPixel &pixel,
                        Vec3 &out) {
  view->ScreenToCamera(page, pixel, out);
}
void ViewScreenPlaneToCamera(const ViewProjection *view, const Vec3 &s, Vec3 &out) {
  view->ScreenPlaneToCamera(s, out);
}
void ViewCameraToWorld(const ViewProjection *view, const Vec3 &c, Vec3 &out) { view->CameraToWorld(c, out); }

// ---- depth words ---------------------------------------------------------------------

DepthBand gDepthBands[4] = {};

// Bands 0 and 2 are narrow, 0.0002 wide, and lie just beyond the far ends of the wide bands 1 and
// 3. Bands 2 and 3 stay below 0.5, which leaves bit 15 of a 16-bit depth free for DistanceToZ16.
void InitDepthRanges() {
  const float step = 0.00002f;
  const float top = 0.99998474f - 6.0f * step;
  const float lo[4] = {top - 10.0f * step, 0.5005f, top - 10.0f * step - 0.5f, 0.0105f};
  const float hi[4] = {top, top - 13.0f * step, top - 0.5f, top - 13.0f * step - 0.5f};
  for (int i = 0; i < 4; ++i) {
    DepthBand &b = gDepthBands[i];
    b.lo = lo[i];
    b.hi = hi[i];
    b.span = hi[i] - lo[i];
    b.loFixed = static_cast<int32_t>(std::lround(lo[i] * 65536.0f));
    b.hiFixed = static_cast<int32_t>(std::lround(hi[i] * 65536.0f));
    b.spanFixed = b.hiFixed - b.loFixed;
  }
}

// Distances from 0 to 1000 spread linearly over the band, and those outside take its ends. Modes 0
// and 2 use the narrow band, other modes the wide one: 500 in mode 3 gives about 0.2551.
float DistanceToDepth(float distance, int32_t mode, float *reciprocalOut) {
  const float t = distance < 0.001f ? 0.0f : std::min(distance / 1000.0f, 1.0f);
  const DepthBand &band = gDepthBands[(mode == 0 || mode == 2) ? 2 : 3];
  const float depth = band.lo + t * band.span;
  if (reciprocalOut) *reciprocalOut = depth == 0.0f ? 10000000.0f : 1.0f / (depth * 65535.0f);
  return depth;
}

// The distance is shortened by 0.75 and the depth by a further 0.00002, which places the result
// slightly nearer than the true distance. For 500.75 in mode 3 this gives 16713; mode 1 adds 32768
// and gives 49481, or 49480 when gDepthMarkClear is set.
int32_t DistanceToZ16(float distance, int32_t mode) {
  int32_t v = static_cast<int32_t>((DistanceToDepth(distance - 0.75f, mode) - 0.00002f) * 65535.0f);
  // Bit 15 picks the upper half; bit 0 is the marker the water overlay reads.
  if (mode == 0 || mode == 1) v |= 0x8000;
  if (gDepthMarkClear) v &= ~1;
  return v;
}
