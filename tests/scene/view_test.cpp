#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/display_setup.h"
#include "course/terrain.h"
#include "gfx/cora/window.h"
#include "scene/frame_detail.h"
#include "scene/view.h"
#include "platform/registry_store.h"
#include "sys/appstate.h"
#include "sys/reg_prefs.h"
#include "sys/util/rand.h"

namespace {

// Restores the globals the view reads.
class View : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearTerrain();
    gScreenWidth = 800, gScreenHeight = 600;
    gDisplayModeIndex = 1;
    gHardware3DMode = 0;
    SetSceneDetail(0, 0, 0);
    gHoleClipFloors[0] = gHoleClipFloors[1] = gHoleClipFloors[2] = 0.0f;
    gDepthMarkClear = 0;
    // A quiet frame-time controller: the view distance scale stays put.
    gDetailBlend = 1.0f;
    gFrameTuningMode = 0, gFrameTuningCounter = 0;
    InitDepthRanges();
  }
  void TearDown() override { SetUp(); }
  // The main view over the whole 800 x 600 screen, looking along heading h
  // from a focus point.
  static ViewProjection Placed(uint32_t h, float fx = 10.0f, float fy = -20.0f) {
    ViewProjection v;
    const uint32_t keep = 0;
    v.SetViewport({0, 0, 800, 600}, &keep, 0, 1);
    v.focusX = fx, v.focusY = fy, v.baseHeight = 1.5f;
    ViewSetHeading(&v, h);
    return v;
  }
};

TEST_F(View, PointsAtOrBehindTheEyeGetTheOffScreenMarkers) {
  ViewProjection v = Placed(0);
  // Heading 0 looks south: the eye is north of the focus.
  for (const Vec3 &p : {Vec3{v.eyeX, v.eyeY, 3.0f}, Vec3{v.eyeX + 5.0f, v.eyeY + 30.0f, 0.0f}}) {
    ViewPixel pixel{};
    EXPECT_LE(v.WorldToScreen(p, pixel), 0.0f);
    EXPECT_EQ(pixel.x, 400);
    EXPECT_EQ(pixel.y, 2000);
    ViewPointF f{};
    v.WorldToScreenF(p, f);
    EXPECT_EQ(f.x, -2000.0f);
    EXPECT_EQ(f.y, -2000.0f);
    Vec3 c, s;
    v.WorldToCamera(p, c);
    v.CameraToScreenPlane(c, s);
    ViewPixel plane{};
    v.ScreenPlaneToPixel(s, plane);
    EXPECT_EQ(plane.x, -2000);
    EXPECT_EQ(plane.y, -2000);
  }
  // In front: the focus lands on the centre column, below the horizon.
  ViewPixel pixel{};
  EXPECT_NEAR(v.WorldToScreen({v.focusX, v.focusY, v.baseHeight}, pixel), v.distance, 1e-4);
  EXPECT_EQ(pixel.x, 400);
  EXPECT_GT(pixel.y, v.centerY);
  // Heading 0: the picture's right is west (-x).
  v.WorldToScreen({v.focusX - 2.0f, v.focusY, v.baseHeight}, pixel);
  EXPECT_GT(pixel.x, 400);
}

TEST_F(View, CameraToWorldUndoesWorldToCamera) {
  for (uint32_t h : {0u, 1u, 8192u, 16384u, 30000u, 49152u, 65535u}) {
    ViewProjection v = Placed(h, 37.25f, -112.5f);
    v.SetOffsets(-1.0f, -3.5f);
    v.UpdateFromOffsets();
    for (float x = -300.0f; x <= 300.0f; x += 75.0f)
      for (float y = -300.0f; y <= 300.0f; y += 75.0f) {
        const Vec3 p{x, y, 0.25f * x - 4.0f};
        Vec3 c, back;
        ViewWorldToCamera(&v, p, c);
        ViewCameraToWorld(&v, c, back);
        // Exact up to the 16.16 sine and cosine, whose squares sum to 1
        // within a few 65536ths: 0.02 yards at 400.
        EXPECT_NEAR(back.x, p.x, 0.02) << h;
        EXPECT_NEAR(back.y, p.y, 0.02) << h;
        EXPECT_NEAR(back.z, p.z, 1e-4) << h;
        // And through the screen plane.
        if (c.z <= 0.0f) continue;
        Vec3 s, c2;
        ViewCameraToScreenPlane(&v, c, s);
        ViewScreenPlaneToCamera(&v, s, c2);
        EXPECT_NEAR(c2.x, c.x, 1e-3);
        EXPECT_NEAR(c2.y, c.y, 1e-3);
      }
  }
}

TEST_F(View, HorizonRowHeadingWrapAndFocalLengths) {
  ViewProjection v;
  for (auto [height, row] : {std::pair{600, 242}, {480, 193}, {1200, 484}}) {
    v.height = height;
    v.CenterOnScreen();
    EXPECT_EQ(v.centerY, row);
    EXPECT_EQ(v.centerYf, float(row));
  }
  for (auto [h, stored] : {std::pair<int64_t, uint32_t>{-1, 65535}, {65541, 5}, {-65537, 65535}, {131072, 0}}) {
    v.SetHeading(h);
    EXPECT_EQ(v.heading, stored) << h;
  }
  // Full-screen focal length by display mode; a narrower viewport keeping
  // the angle scales it, one not keeping it does not.
  const float focal[5] = {850.0f, 1062.5f, 1360.0f, 1700.0f, 2125.0f};
  const int widths[5] = {640, 800, 1024, 1280, 1600};
  for (int mode = 0; mode < 5; ++mode) {
    gDisplayModeIndex = mode;
    gScreenWidth = widths[mode];
    const uint32_t keep = 1, no = 0;
    v.SetViewport({0, 0, widths[mode], 400}, &no, 0, 1);
    EXPECT_EQ(v.focal, focal[mode]);
    EXPECT_EQ(v.fovValid, 1u);
    v.SetViewport({10, 20, 10 + widths[mode] / 4, 220}, &keep, 1, 1);
    EXPECT_FLOAT_EQ(v.focal, focal[mode] / 4);
    EXPECT_EQ(v.originX, 10);
    EXPECT_EQ(v.height, 200);
    EXPECT_FLOAT_EQ(v.distance, 5.58f);
    EXPECT_FLOAT_EQ(v.eyeHeight, 1.6f);
    v.SetViewport({0, 0, widths[mode] / 4, 200}, &no, 2, 1);
    EXPECT_EQ(v.focal, focal[mode]);
    EXPECT_FLOAT_EQ(v.distance, 22.35f);
  }
  // The half angle: tan = width / (2 focal), 800 / 2125 gives about 20.6 degrees.
  EXPECT_NEAR(v.halfFovDegrees, std::atan(200.0 / 2125.0) * 180.0 / M_PI, 0.05);
}

TEST_F(View, FieldOfViewModeTwoSetsOnlyTheFocalLength) {
  ViewProjection v = Placed(100);
  ViewProjection before;
  std::memcpy(&before, &v, sizeof v);  // padding included
  v.SetFieldOfView(333.0f, 2);
  EXPECT_EQ(v.focal, 333.0f);
  v.focal = before.focal;
  EXPECT_EQ(std::memcmp(&v, &before, sizeof v), 0);
}

// Near, mid and far clip distances and the detail distance for the renderer,
// the terrain detail, the mode, the viewport width and the hole's floors.
TEST_F(View, ClipDistancesFollowOneTable) {
  struct Case {
    uint8_t hardware;
    uint32_t detail;
    uint32_t fovMode;
    int width;
    float holeNear;
    float nearClip, midClip, farClip, detailDistance;
  } cases[] = {
      // Software, 800 wide, focal 1062.5: 1062.5 / 24 = 44.27; no floor bites.
      {0, 0, 1, 800, 0, 44.270836f, 88.54167f, 177.08334f, 44.270833f},
      // Hardware full width, mode 0: focal / 32 scaled by 0.3, raised to the floors.
      {1, 0, 0, 800, 0, 10.0f, 19.921875f, 39.84375f, 44.270833f},
      {1, 3, 0, 800, 0, 33.203125f, 66.40625f, 132.8125f, 44.270833f},
      // A setting beyond the table reads its last row.
      {1, 9, 0, 800, 0, 33.203125f, 66.40625f, 132.8125f, 44.270833f},
      // Hardware narrower viewport, mode 0: focal / 24 x 2 x 0.5.
      {1, 1, 0, 400, 0, 44.270836f, 88.54167f, 177.08334f, 44.270833f},
      // Mode 1 in hardware keeps the terrain detail's distances, full width
      // and narrower: the distant ground stays coarse whatever the water.
      {1, 0, 1, 800, 0, 10.0f, 19.921875f, 39.84375f, 44.270833f},
      {1, 3, 1, 800, 0, 33.203125f, 66.40625f, 132.8125f, 44.270833f},
      {1, 1, 1, 400, 0, 44.270836f, 88.54167f, 177.08334f, 44.270833f},
      // Hole floors: mode 1 uses them and takes the near clip as detail
      // distance; mode 0 keeps the table's floors below detail 3.
      {0, 0, 1, 800, 50, 50.0f, 88.54167f, 177.08334f, 50.0f},
      {1, 0, 0, 800, 50, 10.0f, 19.921875f, 39.84375f, 44.270833f},
      {1, 0, 1, 800, 50, 50.0f, 19.921875f, 39.84375f, 50.0f},
      {1, 3, 0, 800, 50, 50.0f, 66.40625f, 132.8125f, 44.270833f},
  };
  for (const Case &c : cases) {
    SetUp();
    gHardware3DMode = c.hardware;
    SetSceneDetail(c.detail, 0, 0);
    gHoleClipFloors[0] = c.holeNear, gHoleClipFloors[1] = c.holeNear ? 60.0f : 0, gHoleClipFloors[2] = c.holeNear ? 70.0f : 0;
    ViewProjection v;
    v.width = c.width;
    v.SetFieldOfView(1062.5f, c.fovMode);
    const float mid = c.holeNear && (c.fovMode != 0 || c.detail >= 3) ? std::max(c.midClip, 60.0f) : c.midClip;
    const float far = c.holeNear && (c.fovMode != 0 || c.detail >= 3) ? std::max(c.farClip, 70.0f) : c.farClip;
    const std::string where = std::to_string(c.hardware) + "/" + std::to_string(c.detail) + "/" +
                              std::to_string(c.fovMode) + "/" + std::to_string(c.width);
    EXPECT_NEAR(v.nearClip, c.nearClip, c.nearClip * 1e-5) << where;
    EXPECT_NEAR(v.midClip, mid, mid * 1e-5) << where;
    EXPECT_NEAR(v.farClip, far, far * 1e-5) << where;
    EXPECT_NEAR(v.detailDistance, c.detailDistance, 1e-3) << where;
    EXPECT_EQ(v.fovMode, c.fovMode);
  }
  EXPECT_EQ(gTerrainDetail, 3);  // stored clamped
  // The view distance scale multiplies the full-width clip distances.
  SetUp();
  gHardware3DMode = 1;
  SetSceneDetail(3, 0, 0);
  gDetailBlend = 0.5f;
  ViewProjection v;
  v.SetFieldOfView(1062.5f, 0);
  EXPECT_FLOAT_EQ(v.farClip, 132.8125f * 0.5f);
}

// The settings file is the user's to edit: detail levels beyond the four rows of
// the tables are read as the last row, once, when the settings are loaded.
TEST_F(View, DetailSettingsAreClampedWhenRead) {
  const std::string file = ::testing::TempDir() + "scene_registry_" + std::to_string(::getpid()) + ".txt";
  REGSTORE_UseFile(file);
  struct Case {
    uint32_t stored, read;
  } cases[] = {{0, 0}, {2, 2}, {3, 3}, {4, 3}, {0xFFFFFFFFu, 3}};
  for (const Case &c : cases) {
    ASSERT_EQ(WriteRegPref(kRegTerrainDetail, c.stored), 0);
    ASSERT_EQ(WriteRegPref(kRegFogDensity, c.stored), 0);
    ASSERT_EQ(WriteRegPref(kRegObjectDetail, c.stored), 0);
    LoadGraphicsPrefs();
    EXPECT_EQ(gTerrainDetail, int32_t(c.read)) << c.stored;
    EXPECT_EQ(gFogDensity, int32_t(c.read));
    EXPECT_EQ(gObjectDetail, int32_t(c.read));
    EXPECT_EQ(gGraphicsPrefs.terrainDetail, c.read);
  }
  REGSTORE_UseFile("");
  std::remove(file.c_str());
  gGraphicsPrefs = {"hq", 3, 0, 0, 0, 0, 0};
}

TEST_F(View, RandomOffsetsDrawTableBytesInOrder) {
  ViewProjection v = Placed(0);
  struct Case {
    uint8_t index;
  } cases[] = {{0}, {37}, {255}};
  for (const Case &c : cases) {
    gRandomIndex = c.index;
    const uint8_t b0 = gRandomTable[c.index], b1 = gRandomTable[uint8_t(c.index + 1)];
    v.SetOffsets(kRandomViewOffset, kRandomViewOffset);
    EXPECT_FLOAT_EQ(v.sideOffset, -1.5f + 3.0f * b0 / 255.0f);
    EXPECT_FLOAT_EQ(v.backOffset, -7.0f + 7.0f * b1 / 255.0f);
    EXPECT_EQ(gRandomIndex, uint8_t(c.index + 2));  // wraps at 256
  }
  // The first two bytes of the table are 0x5A and 0x92.
  gRandomIndex = 0;
  v.SetOffsets(kRandomViewOffset, kRandomViewOffset);
  EXPECT_FLOAT_EQ(v.sideOffset, -1.5f + 3.0f * 90 / 255);
  EXPECT_FLOAT_EQ(v.backOffset, -7.0f + 7.0f * 146 / 255);
  // Each alone draws one byte.
  gRandomIndex = 1;
  v.SetSideOffset(kRandomViewOffset);
  EXPECT_FLOAT_EQ(v.sideOffset, -1.5f + 3.0f * 146 / 255);
  v.SetBackOffset(kRandomViewOffset);
  EXPECT_FLOAT_EQ(v.backOffset, -7.0f + 7.0f * gRandomTable[2] / 255);
  EXPECT_EQ(gRandomIndex, 3);
  // Only one marker: both stored as given, no byte drawn.
  gRandomIndex = 9;
  v.SetOffsets(kRandomViewOffset, -2.0f);
  EXPECT_EQ(v.sideOffset, kRandomViewOffset);
  EXPECT_EQ(v.backOffset, -2.0f);
  EXPECT_EQ(gRandomIndex, 9);
}

TEST_F(View, PullingBackRaisesTheEyeAndLiftsTheHorizon) {
  ViewProjection v = Placed(16384);
  const float row = v.centerYf, eye = v.eyeAbsHeight;
  v.SetOffsets(0.0f, -7.0f);
  v.UpdateFromOffsets();
  EXPECT_NEAR(v.eyeAbsHeight - eye, 2.8f, 1e-5);
  EXPECT_NEAR(row - v.centerYf, 0.224f * 600, 1e-3);
  EXPECT_EQ(v.centerY, static_cast<int32_t>(v.centerYf));
  // The eye sits distance + 7 behind the focus and half a yard to its right.
  Vec3 c;
  v.WorldToCamera({v.focusX, v.focusY, v.baseHeight}, c);
  EXPECT_NEAR(c.z, v.distance + 7.0f, 1e-4);
  EXPECT_NEAR(c.x, -0.5f, 1e-4);
  // MoveForwardRecentre centres first, so the lift does not pile up.
  v.MoveForwardRecentre(2.0f);
  EXPECT_NEAR(row - v.centerYf, 0.224f * 600, 1e-3);
}

TEST_F(View, FacingMovingAndOrbiting) {
  ViewProjection v = Placed(1234, 5.0f, 5.0f);
  const Vec3 point{-40.0f, 75.0f, 0.0f};
  v.FaceToward(point);
  // Eye, focus and point in line, the point in front of the eye beyond the focus.
  const float ex = v.focusX - v.eyeX, ey = v.focusY - v.eyeY;
  const float px = point.x - v.eyeX, py = point.y - v.eyeY;
  EXPECT_NEAR((ex * py - ey * px) / std::hypot(px, py), 0.0f, 0.02f);
  Vec3 c;
  v.WorldToCamera(point, c);
  EXPECT_GT(c.z, v.distance);
  EXPECT_NEAR(c.x, 0.0f, 0.05f);
  EXPECT_EQ(v.focusX, 5.0f);

  // Forward along the view, then to the right.
  const float depthBefore = c.z;
  ViewMoveForward(&v, 3.0f);
  v.WorldToCamera(point, c);
  EXPECT_NEAR(c.z, depthBefore - 3.0f, 1e-3);
  v.Strafe(2.0f);
  v.WorldToCamera(point, c);
  EXPECT_NEAR(c.x, -2.0f, 0.05f);

  // A quarter turn round a target keeps the distance and faces it.
  ViewProjection o = Placed(0, 20.0f, 0.0f);
  const Vec3 target{0.0f, 0.0f, kTerrainOutsideHeight};
  o.baseHeight = kTerrainOutsideHeight;
  ViewOrbitAround(&o, target, 16384);
  EXPECT_NEAR(o.focusX, 0.0f, 0.01f);
  EXPECT_NEAR(std::fabs(o.focusY), 20.0f, 0.01f);
  EXPECT_EQ(o.baseHeight, kTerrainOutsideHeight);
  o.WorldToCamera(target, c);
  EXPECT_NEAR(c.x, 0.0f, 0.05f);
  EXPECT_NEAR(c.z, 20.0f + o.distance, 0.05f);

  // Placing the eye: the base never below the floor asked for.
  ViewProjection e = Placed(8192);
  e.PlaceEye(100.0f, 50.0f, 3.0f);
  EXPECT_EQ(e.baseHeight, 3.0f);
  EXPECT_EQ(e.eyeAbsHeight, 3.0f);
  e.WorldToCamera({e.focusX, e.focusY, 3.0f}, c);
  EXPECT_NEAR(c.z, e.distance, 1e-3);
  EXPECT_NEAR(c.y, 0.0f, 1e-6);

  ViewRotate(&e, -8193);
  EXPECT_EQ(e.heading, 65535u);
}

// ---- depth words ------------------------------------------------------------------------

TEST_F(View, DepthBandsAndDistanceToDepth) {
  const float lo[4] = {0.99966478f, 0.5005f, 0.49966478f, 0.0105f};
  const float hi[4] = {0.99986476f, 0.99960476f, 0.49986476f, 0.49960476f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(gDepthBands[i].lo, lo[i], 2e-7) << i;
    EXPECT_NEAR(gDepthBands[i].hi, hi[i], 2e-7) << i;
    EXPECT_FLOAT_EQ(gDepthBands[i].span, gDepthBands[i].hi - gDepthBands[i].lo);
    EXPECT_EQ(gDepthBands[i].loFixed, std::lround(gDepthBands[i].lo * 65536.0));
    EXPECT_EQ(gDepthBands[i].spanFixed, gDepthBands[i].hiFixed - gDepthBands[i].loFixed);
  }
  for (int mode = 0; mode < 4; ++mode) {
    const DepthBand &band = gDepthBands[(mode == 0 || mode == 2) ? 2 : 3];
    float reciprocal = 0;
    EXPECT_EQ(DistanceToDepth(0.0005f, mode, &reciprocal), band.lo);
    EXPECT_FLOAT_EQ(reciprocal, 1.0f / (band.lo * 65535.0f));
    EXPECT_FLOAT_EQ(DistanceToDepth(5000.0f, mode), band.hi);
    EXPECT_FLOAT_EQ(DistanceToDepth(500.0f, mode), band.lo + 0.5f * band.span);
  }
  // Sprite depth words: bit 15 for modes 0 and 1, bit 0 cleared on request.
  for (int mode = 0; mode < 4; ++mode) {
    for (float d : {0.0f, 10.0f, 333.0f, 2000.0f}) {
      const int32_t raw = static_cast<int32_t>((DistanceToDepth(d - 0.75f, mode) - 0.00002f) * 65535.0f);
      gDepthMarkClear = 0;
      const int32_t z = DistanceToZ16(d, mode);
      EXPECT_EQ(z, mode <= 1 ? (raw | 0x8000) : raw) << mode << " " << d;
      gDepthMarkClear = 1;
      EXPECT_EQ(DistanceToZ16(d, mode), z & ~1);
    }
  }
}

// A depth image of 8 x 10 pixels in a window record of the page's layout.
struct DepthImage {
  std::vector<uint16_t> pixels = std::vector<uint16_t>(80, 0);
  WINDOW window{};
  JW_GraphicsWorld world{};
  DepthImage() {
    window.tag = WINDOW_TAG;
    window.width = 8, window.height = 10, window.pitch = 16;
    window.pixels = reinterpret_cast<uint8_t *>(pixels.data());
    world.depthWindow = &window;
  }
  void Column(int x, std::initializer_list<uint16_t> rows) {
    int y = 0;
    for (uint16_t v : rows) pixels[y++ * 8 + x] = v;
  }
};

TEST_F(View, ScreenToCameraInterpolatesFlatRunsForBothRenderers) {
  ViewProjection v;
  v.width = 8, v.height = 10;
  v.CenterOnScreen();
  v.focal = 100.0f;
  DepthImage image;
  // Rows 2..5 share one value; the next different value lies on row 6.
  image.Column(3, {100, 200, 1000, 1000, 1000, 1000, 2000, 2000, 2000, 2000});
  struct Case {
    uint8_t hardware;
    ViewPixel pixel;
    int32_t word;  // the interpolated depth word
  } cases[] = {
      // Row 4 in the run 2..5: r0 = 1, r1 = 6, w = 2000: 1000 + (1000 / 5) x 3.
      {0, {3, 4}, 1600},
      {1, {3, 4}, 1600},
      // Rows 6..9 run to the bottom: w is the last value read, so no slope.
      {0, {3, 8}, 2000},
      // Off the viewport: the nearest edge pixel (column 7 is all 0, row 0 of column 3 is 100).
      {0, {-5, -3}, 0},
      {0, {3, -30}, 100 + ((200 - 100) / 2) * 1},
      {1, {40, 4}, 0},
  };
  for (const Case &c : cases) {
    gHardware3DMode = c.hardware;
    Vec3 out;
    ViewScreenToCamera(&v, &image.world, c.pixel, out);
    EXPECT_EQ(out.x, float(c.pixel.x) - v.centerXf);
    EXPECT_EQ(out.y, v.centerYf - float(c.pixel.y));
    const float bits = float(c.word & 0x7FFE);
    float expected;
    if (!c.hardware) {
      expected = bits * 700.0f / 65536.0f;
    } else {
      const float d = bits / 65535.0f - gDepthBands[3].lo;
      expected = d < 0 ? 0.0f : d * 1000.0f / gDepthBands[3].span;
    }
    EXPECT_FLOAT_EQ(out.z, expected) << int(c.hardware) << " " << c.pixel.x << "," << c.pixel.y;
  }
  // A hardware depth word inside the main lower band maps back to yards.
  const int32_t word = static_cast<int32_t>(DistanceToDepth(250.0f, 3) * 65535.0f) & 0x7FFE;
  for (int y = 0; y < 10; ++y) image.pixels[y * 8 + 5] = static_cast<uint16_t>(word);
  gHardware3DMode = 1;
  Vec3 out;
  v.ScreenToCamera(&image.world, {5, 5}, out);
  EXPECT_NEAR(out.z, 250.0f, 0.1f);
}

}  // namespace
