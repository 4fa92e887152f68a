// The view record every picture of the course is drawn through: an eye, a
// heading in the horizontal plane (no pitch, no roll: looking up or down is
// the horizon row moving), a focal length and a viewport. It projects world
// points to the screen, takes screen pixels back through a page's depth
// image, and maps distances to the 16-bit depth words sprites and the
// renderers write.
//
// World points are (x, y, height) in yards; camera points are (right, up,
// depth). Headings are 16-bit: 65536 to the turn, kept in 0..65535; heading 0
// looks south (-y) and the picture's right is west.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "course/vec3.h"
#include "gfx/jw/jw_graphics.h"

struct ViewPixel {
  int32_t x, y;
};
struct ViewPointF {
  float x, y;
};

// The marker SetSideOffset, SetBackOffset and SetOffsets take for "draw a
// random offset".
inline constexpr float kRandomViewOffset = 1000000.0f;

struct ViewProjection {
  float focusX, focusY;  // the ground point `distance` in front of the eye
  float baseHeight;      // ground height the eye height stands on
  float camX0;           // camera-space translation of the horizontal screen axis
  float eyeAbsHeight;    // absolute eye height (camera-space vertical translation)
  float camDepth0;       // camera-space translation of depth
  float eyeX, eyeY;
  float focal;     // pixels per unit of x / depth
  float distance;  // eye to focus (8.4 by default)
  int32_t centerX, centerY;    // screen centre relative to the viewport origin
  float centerXf, centerYf;    // the same; centerYf is the horizon row
  uint32_t heading;            // 0..65535
  float sinHeading, cosHeading;
  float sideOffset;  // sideways eye offset (UpdateFromOffsets)
  float backOffset;  // backward eye offset, 0 or negative (UpdateFromOffsets)
  int32_t originX, originY;    // top-left of the viewport on the page
  int32_t width, height;       // viewport size
  float nearClip, midClip, farClip;
  float detailDistance;
  float halfFovDegrees;
  int32_t pinX, pinTopY;  // top of the pin flag as last drawn (-2048: none)
  uint16_t pinDepth;      // the pin's depth word in this view (0: none)
  uint32_t fovValid;      // 1 once SetViewport ran
  float eyeHeight;        // above baseHeight (2.25 by default)
  uint32_t fovMode;       // last given to SetFieldOfView (1 by default)

  ViewProjection();

  // Set-up.
  void SetViewport(const JW_Rect &rect, const uint32_t *keepAngle, int32_t viewMode, uint32_t fovMode);
  void SetFieldOfView(float focal, uint32_t fovMode);
  void CenterOnScreen();

  // Placing the eye.
  void SetHeading(int64_t h);
  void UpdateTransform();
  void FaceToward(const Vec3 &point);
  void MoveForward(float d);
  void MoveForwardRecentre(float d);
  void Strafe(float d);
  void PlaceEye(float x, float y, float minHeight);
  void SetSideOffset(float v);
  void SetBackOffset(float v);
  void SetOffsets(float side, float back);
  void UpdateFromOffsets();

  // Projection.
  void WorldToCamera(const Vec3 &p, Vec3 &out) const;
  void CameraToScreenPlane(const Vec3 &c, Vec3 &out) const;
  void ScreenPlaneToPixel(const Vec3 &s, ViewPixel &out) const;
  void WorldToScreenF(const Vec3 &p, ViewPointF &out) const;
  // The depth of the point; out is (400, 2000) when it is not in front.
  float WorldToScreen(const Vec3 &p, ViewPixel &out) const;
  void ScreenPlaneToCamera(const Vec3 &s, Vec3 &out) const;
  void CameraToWorld(const Vec3 &c, Vec3 &out) const;
  // The camera point under a viewport pixel, its depth read from the page
  // world's depth image (x and y as seen at that pixel).
  void ScreenToCamera(const JW_GraphicsWorld *page, const ViewPixel &pixel, Vec3 &out) const;
};

extern ViewProjection gMainView;    // the in-game main view
extern ViewProjection gShotView;    // primary from the strike on
extern ViewProjection gInsetView;   // the default picture-in-picture view
extern ViewProjection gHoleMapView;
extern ViewProjection *gPrimaryView;    // full-screen picture
extern ViewProjection *gSecondaryView;  // picture-in-picture

// Per-mode tables.
extern const float kViewModeDistance[3];
extern const float kViewModeEyeHeight[3];
extern const float kFocalByDisplayMode[5];
extern const float kClipScaleByTerrainDetail[4];
extern const float kClipFloorsByTerrainDetail[4][3];

// Detail settings of the scene, read once from the settings (each 0..3).
extern int32_t gTerrainDetail;
extern int32_t gFogDensity;
extern int32_t gObjectDetail;
// Stores the three settings clamped into 0..3.
void SetSceneDetail(uint32_t terrainDetail, uint32_t fogDensity, uint32_t objectDetail);

// Values the loaded hole sets: its clip floors (near, mid, far; the near
// floor 0 means none) and whether sprite depth words keep their marker bit.
extern float gHoleClipFloors[3];
extern uint8_t gDepthMarkClear;

// Non-member forms.
void ViewSetHeading(ViewProjection *view, int64_t h);
void ViewRotate(ViewProjection *view, int32_t delta);
void ViewMoveForward(ViewProjection *view, float d);
void ViewOrbitAround(ViewProjection *view, const Vec3 &target, int32_t angle);
void ViewWorldToCamera(const ViewProjection *view, const Vec3 &p, Vec3 &out);
void ViewCameraToScreenPlane(const ViewProjection *view, const Vec3 &c, Vec3 &out);
void ViewScreenPlaneToPixel(const ViewProjection *view, const Vec3 &s, ViewPixel &out);
float ViewWorldToScreen(const ViewProjection *view, const Vec3 &p, ViewPixel &out);
void ViewScreenToCamera(const ViewProjection *view, const JW_GraphicsWorld *page, const ViewPixel &pixel, Vec3 &out);
void ViewScreenPlaneToCamera(const ViewProjection *view, const Vec3 &s, Vec3 &out);
void ViewCameraToWorld(const ViewProjection *view, const Vec3 &c, Vec3 &out);

// ---- depth words ---------------------------------------------------------------------

// Four bands of the depth range 0..1: 0 far upper, 1 main upper, 2 far lower,
// 3 main lower. Floats and 16.16 integers.
struct DepthBand {
  float lo, hi, span;
  int32_t loFixed, hiFixed, spanFixed;
};
extern DepthBand gDepthBands[4];
void InitDepthRanges();
// Depth 0..1 of a distance in yards: modes 0 and 2 use the far band, 1 and 3
// the main band. reciprocalOut (may be null) gets 1 / (depth x 65535).
float DistanceToDepth(float distance, int32_t mode, float *reciprocalOut = nullptr);
// The depth word of a sprite at that distance.
int32_t DistanceToZ16(float distance, int32_t mode);
