// The shot cameras on a hole built in memory: the ball camera's pull-back
// and its reverse turns, the gallery's stand and framing, the hole pop-up's
// circle round the pin, the rotate and static cameras, the tower's pull-ins
// and zoom, and the scene's detail circle.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "flat_hole_fixture.h"
#include "scene/cameras/camera_kinds.h"
#include "scene/cameras/shot_cameras.h"

using namespace flathole;

namespace {

bool SameBytes(const ViewProjection &a, const ViewProjection &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class ShotCameras : public FlatHole {
 protected:
  void SetUp() override {
    FlatHole::SetUp();
    view_ = ViewProjection();
    const uint32_t keep = 0;
    view_.SetViewport(gScreenRect, &keep, 0, 0);
    view_.SetHeading(32768);  // down the hole, toward +y
    view_.PlaceEye(0.0f, -160.0f, 2.0f);
  }
  ViewProjection view_;
};

// ---- the ball camera ---------------------------------------------------------------------------

TEST_F(ShotCameras, BallCameraPullsBackWithTheBallsHeightAndKeepsTheAimAboveGround) {
  Raise(-5.0f, -40.0f, 5.0f, -30.0f, 5.0f);  // a rise the ball crosses low
  RecordFlight({0.0f, 100.0f, 0.0f}, 30.0f);
  struct Case {
    const char *what;
    Vec3 ball;
    int32_t level;
    float focusHeight, back;
  } cases[] = {
      {"15 yards above the line", {0.0f, -60.0f, 15.0f}, 8, 11.25f, 5.0f},
      {"on the line", {0.0f, -60.0f, 0.0f}, 2, 0.0f, 0.0f},
      {"low over the rise", {0.0f, -35.0f, 2.0f}, 2, 5.0f, 0.0f},
  };
  for (const Case &c : cases) {
    BallCamera cam;
    cam.kind = kPipBallCam;
    ViewProjection v = view_;
    cam.Start(&v);
    cam.heightScale = 3.0f;
    cam.ballMoved = 1;
    SetBall(c.ball);
    const float t = 0.3f;
    cam.Update(&v, &t);
    EXPECT_EQ(cam.heightLevel, c.level) << c.what;
    EXPECT_NEAR(v.baseHeight, c.focusHeight, 1e-4) << c.what;
    // The focus stands `back` yards behind the aim point.
    EXPECT_NEAR(Ground({v.focusX, v.focusY, 0.0f}, c.ball), c.back, 1e-3) << c.what;
    // The window's ball camera has no side or back offsets.
    EXPECT_EQ(v.sideOffset, 0.0f);
    EXPECT_EQ(v.backOffset, 0.0f);
  }
}

// However high the ball climbs above the ground line, every ball camera
// keeps it in its picture, a tenth of the picture's height below the top
// at least: the plain pull-back of 5 q yards alone let a long drive's top
// (25 yards and more) go over it. Below that the pull-back is the plain one.
TEST_F(ShotCameras, BallCameraKeepsAHighBallInThePicture) {
  RecordFlight({0.0f, 100.0f, 0.0f}, 60.0f);
  const JW_Rect window{460, 20, 780, 260};
  for (const int32_t kind :
       {kFullBallCam, kFullReverseBallCam, kFullReverseBallCam2, kFullReverseBallCam3, kPipBallCam, kPipReverseBallCam}) {
    for (const float height : {5.0f, 15.0f, 25.0f, 35.0f, 60.0f}) {
      SCOPED_TRACE(std::to_string(kind) + " ball " + std::to_string(height) + " yards up");
      BallCamera cam;
      cam.kind = kind;
      ViewProjection v = view_;
      if (kind < kFullStaticCam) v.SetViewport(window, nullptr, 0, 0);  // the inset's kinds
      cam.Start(&v);
      cam.heightScale = 3.0f;
      cam.ballMoved = 1;
      const Vec3 ball{0.0f, -60.0f, height};
      SetBall(ball);
      const float t = 0.5f;
      cam.Update(&v, &t);
      ViewPixel at{};
      ASSERT_GT(v.WorldToScreen(ball, at), 0.0f) << "the ball behind the eye";
      EXPECT_GE(at.y - v.originY, v.height / 10 - 1);
      EXPECT_LT(at.y - v.originY, v.height);
      // The aim point is three quarters of the ball's height whatever the pull-back.
      EXPECT_NEAR(v.baseHeight, 0.75f * height, 1e-3);
      // Up to 20 yards the pull-back is the plain 5 q yards.
      if (height <= 15.0f) {
        EXPECT_NEAR(Ground({v.focusX, v.focusY, 0.0f}, ball), 5.0f * height / 15.0f, 1e-3);
      }
    }
  }
}

TEST_F(ShotCameras, BallCameraHoldsStillUntilTheBallLeaves) {
  RecordFlight({0.0f, 100.0f, 0.0f}, 30.0f);
  BallCamera cam;
  cam.kind = kFullBallCam;
  ViewProjection v = view_;
  cam.Start(&v);
  EXPECT_EQ(cam.backSide, 1u);
  const float t0 = 0.0f, t1 = 0.1f;
  cam.Update(&v, &t0);
  const ViewProjection first = v;
  cam.Update(&v, &t1);  // the ball has not moved: same picture
  EXPECT_TRUE(SameBytes(v, first));
  EXPECT_EQ(cam.ballMoved, 0u);
  SetBall({0.0f, -140.0f, 3.0f});
  cam.Update(&v, &t1);
  EXPECT_EQ(cam.ballMoved, 1u);
  EXPECT_FALSE(SameBytes(v, first));
}

TEST_F(ShotCameras, ReverseBallCamerasTurnByTheirVariant) {
  // 41 samples, the top at sample 26: two records early is 24 / 40 = 0.6.
  RecordFlight({0.0f, 100.0f, 0.0f}, 30.0f, 40, 26);
  const Vec3 lie = player_.record.position;
  const Vec3 ball{0.0f, -60.0f, 20.0f};
  const int32_t back = WrapHeading(HeadingBetween(ball, lie)), ahead = WrapHeading(HeadingBetween(lie, ball));
  struct Case {
    int32_t kind, variant;
    float t;
    int32_t heading;
  } cases[] = {
      {kFullReverseBallCam, 0, 0.7f, back},
      {kFullReverseBallCam3, 1, 0.25f, back + 16384},
      {kFullReverseBallCam3, 1, 1.0f, back + 32768},
      {kFullReverseBallCam2, 2, 0.44f, back},
      {kFullReverseBallCam2, 2, 0.525f, back + 16384},
      {kFullReverseBallCam2, 2, 0.61f, ahead},
      {kPipReverseBallCam2, 2, 0.3f, back},
  };
  for (const Case &c : cases) {
    BallCamera cam;
    cam.kind = c.kind;
    ViewProjection v = view_;
    SetBall(lie);
    cam.Start(&v);
    EXPECT_EQ(gReverseBallVariant, c.variant) << c.kind;
    EXPECT_EQ(cam.frontSide, 1u);
    SetBall(ball);
    cam.Update(&v, &c.t);
    EXPECT_NEAR(static_cast<int32_t>(v.heading), WrapHeading(c.heading), 2) << c.kind << " at " << c.t;
  }
}

// ---- the gallery camera ------------------------------------------------------------------------

TEST_F(ShotCameras, QuarterGalleryStandsAlongTheLineAtItsShare) {
  // 200 yards from (0, -100) to (0, 100), aimed there; no mover: v = 255.
  SetLie({0.0f, -100.0f, 0.0f});
  gShotAimPoint = {0.0f, 100.0f, 0.0f};
  RecordFlight({0.0f, 100.0f, 0.0f}, 20.0f);
  GalleryCamera cam;
  cam.kind = kFullQtrGalleryCam;
  ViewProjection v = view_;
  cam.Start(&v);
  EXPECT_NEAR(cam.standPoint.y, -100.0f + 55.0f, 1e-3);
  const float side = std::fabs(cam.standPoint.x);
  EXPECT_NEAR(side, 0.1f * 20.0f + 0.15f * 55.0f, 1e-3);  // e = 10.25, inside 8..20
  EXPECT_NEAR(cam.standPoint.z, 2.0f, 1e-4);
  // The ball (still at the lie) sits on the bottom framing row.
  EXPECT_FLOAT_EQ(cam.frameBottom, 7.0f * 600 / 10);
  ViewPixel p{};
  cam.GetBallScreenPoint(&p);
  EXPECT_NEAR(p.y, 420, 1);
  EXPECT_EQ(cam.rising, 1u);
  EXPECT_GT(gHardwareDetailCircle.radiusSquared, 0);
}

TEST_F(ShotCameras, GalleryChoosesItsSideByTheGround) {
  SetLie({0.0f, -100.0f, 0.0f});
  gShotAimPoint = {0.0f, 100.0f, 0.0f};
  RecordFlight({0.0f, 100.0f, 0.0f}, 20.0f);
  // The right-hand stand (C) lies on +x here, the left-hand one (C') on -x.
  struct Case {
    const char *what;
    uint8_t right, left;
    float rightHeight, leftHeight;
    int32_t waterBehaviour;
    bool movesLeft;
  } cases[] = {
      {"rough against fairway", kSurfRough, kSurfFairway, 0, 0, 1, true},
      {"fairway on both sides", kSurfFairway, kSurfFairway, 0, 0, 1, false},
      {"fairway against fringe", kSurfFairway, kSurfFringe, 0, 0, 1, true},
      {"green against rough", kSurfGreen, kSurfRough, 0, 0, 1, false},
      {"out of bounds against rough", kSurfOB, kSurfRough, 0, 0, 1, true},
      {"out of bounds on both sides", kSurfOB, kSurfOB, 0, 0, 1, false},
      {"water against rough", kSurfWater, kSurfRough, 0, 0, 1, true},
      {"water that does not count", kSurfWater, kSurfRough, 0, 0, 0, false},
      {"equal ground, left 5.5 higher", kSurfRough, kSurfRough, 0, 5.5f, 1, true},
      {"equal ground, left 4.5 higher", kSurfRough, kSurfRough, 0, 4.5f, 1, false},
      {"equal ground, right higher", kSurfRough, kSurfRough, 9.0f, 0, 1, false},
  };
  for (const Case &c : cases) {
    Surface(1.0f, -200.0f, 100.0f, 200.0f, c.right);
    Surface(-100.0f, -200.0f, -1.0f, 200.0f, c.left);
    Raise(1.0f, -200.0f, 100.0f, 200.0f, c.rightHeight);
    Raise(-100.0f, -200.0f, -1.0f, 200.0f, c.leftHeight);
    gWaterBehaviour = c.waterBehaviour;
    GalleryCamera cam;
    cam.kind = kFullGalleryCam;
    ViewProjection v = view_;
    cam.Start(&v);
    EXPECT_EQ(cam.standPoint.x < 0.0f, c.movesLeft) << c.what;
  }
}

TEST_F(ShotCameras, GalleryWaitsForBothAxesThenFramesRisingAndFalling) {
  SetLie({0.0f, -100.0f, 0.0f});
  gShotAimPoint = {0.0f, 100.0f, 0.0f};
  RecordFlight({0.0f, 100.0f, 0.0f}, 40.0f);
  GalleryCamera cam;
  cam.kind = kFullGalleryCam;
  ViewProjection v = view_;
  cam.Start(&v);
  const ViewProjection start = v;
  const float t = 0.1f;
  SetBall({0.0f, -90.0f, 5.0f});  // along y alone
  cam.Update(&v, &t);
  EXPECT_TRUE(SameBytes(v, start));
  EXPECT_EQ(cam.ballMoved, 0u);

  // Up and down along the flight: rising until the ball drops, and every
  // framing keeps the ball inside the band.
  bool sawFalling = false;
  for (int i = 1; i <= 40; ++i) {
    const float f = static_cast<float>(i) / 40.0f;
    SetBall({0.5f, -100.0f + 200.0f * f, 160.0f * f * (1.0f - f)});
    cam.Update(&v, &f);
    EXPECT_EQ(cam.ballMoved, 1u);
    if (f <= 0.5f) {
      EXPECT_EQ(cam.rising, 1u) << i;
    }
    if (!cam.rising) sawFalling = true;
    ViewPixel p{};
    cam.GetBallScreenPoint(&p);
    EXPECT_GE(p.y, static_cast<int32_t>(cam.frameTop) - 40) << i;
    EXPECT_LE(p.y, static_cast<int32_t>(cam.frameBottom) + 40) << i;
  }
  EXPECT_TRUE(sawFalling);
}

// ---- the hole pop-up camera --------------------------------------------------------------------

class HolePopup : public ShotCameras {
 protected:
  void SetUp() override {
    ShotCameras::SetUp();
    Surface(-30.0f, 120.0f, 30.0f, 180.0f, kSurfGreen);
    SetLie({0.0f, 60.0f, 0.0f});
    RecordFlight(gTestPin, 5.0f);
    // The camera looks at the pin from +x (angle 0 round the pin).
    view_.SetHeading(16384);
    view_.PlaceEye(gTestPin.x + 25.0f, gTestPin.y, 3.0f);
  }
  void OnGreen(bool green) { player_.record.ballAnim.ball.surfaceType = green ? kSurfGreen >> 4 : kSurfFairway >> 4; }
  // The first look on the green from `landed` yards, then the ball at `ball`.
  float StandAfter(float landed, const Vec3 &ball) {
    cam_.kind = kFullHolePopupCam;
    v_ = view_;
    OnGreen(true);
    SetBall({gTestPin.x + landed, gTestPin.y, 0.0f});
    cam_.Start(&v_);
    SetBall(ball);
    const float t = 0.9f;
    cam_.Update(&v_, &t);
    return Ground(Eye(v_), gTestPin);
  }
  HolePopupCamera cam_;
  ViewProjection v_;
};

TEST_F(HolePopup, IdleUntilTheBallIsOnTheGreen) {
  cam_.kind = kFullHolePopupCam;
  v_ = view_;
  OnGreen(false);
  SetBall({0.0f, 100.0f, 4.0f});
  cam_.Start(&v_);
  const float t = 0.5f;
  cam_.Update(&v_, &t);
  EXPECT_EQ(cam_.latched, 0u);
  EXPECT_NEAR(v_.eyeX, view_.eyeX, 1e-5);
  EXPECT_NEAR(v_.eyeY, view_.eyeY, 1e-5);
  OnGreen(true);
  cam_.Update(&v_, &t);
  EXPECT_EQ(cam_.latched, 1u);
  EXPECT_NEAR(cam_.landedDistance, Ground(cam_.landedPoint, gTestPin), 0.01f + 4.0f);
}

TEST_F(HolePopup, FirstTryByTheBallsSideOfThePin) {
  // Landed 20 yards out; now 4 yards out on the camera's side, at eye
  // height, and 10 yards beyond the pin on the far side.
  const float near = std::hypot(4.0f, 0.75f) / 20.0f;
  EXPECT_NEAR(StandAfter(20.0f, {gTestPin.x + 4.0f, gTestPin.y, 0.75f}), 3.5f + near * near * 20.0f, 1e-3);
  EXPECT_NEAR(StandAfter(20.0f, {gTestPin.x - 10.0f, gTestPin.y, 0.0f}), 13.5f, 1e-3);
  // Seen first at the pin: no distance to close, and no NaN.
  const float atPin = StandAfter(0.0f, gTestPin);
  EXPECT_TRUE(std::isfinite(atPin));
  EXPECT_NEAR(atPin, 3.5f, 1e-3);
  EXPECT_TRUE(std::isfinite(v_.centerYf));
}

TEST_F(HolePopup, SearchKeepsTheLastTryOrStopsAtOutOfBoundsGround) {
  // A ball far to the side never enters the picture: 50 tries, R + 4.9.
  const Vec3 aside{gTestPin.x - 2.0f, gTestPin.y + 60.0f, 0.0f};
  const float dist = std::sqrt(4.0f + 3600.0f);
  EXPECT_NEAR(StandAfter(20.0f, aside), 3.5f + dist + 4.9f, 2e-3);
  // Out-of-bounds ground from 65 yards out (the cells from 66 on): the
  // last stand before it.
  Surface(gTestPin.x + 66.0f, 0.0f, 100.0f, 200.0f, kSurfOB);
  const float stand = StandAfter(20.0f, aside);
  EXPECT_LE(stand, 65.0f);
  EXPECT_GT(stand, 65.0f - 0.1f - 1e-3f);
}

// ---- rotate and static cameras -----------------------------------------------------------------

TEST_F(ShotCameras, RotateCameraLeavesTheViewAndTheFilterAlone) {
  RunningAverageReset(7);
  RotateCamera cam;
  cam.kind = kFullRotateCam;
  ViewProjection v = view_;
  const float t = 0.5f;
  cam.Start(&v);
  cam.Update(&v, &t);
  EXPECT_TRUE(SameBytes(v, view_));
  EXPECT_TRUE(RunningAverageIsOn());
}

TEST_F(ShotCameras, StaticCameraKeepsTheFullScreenViewAndTheWindowGetsItsOwn) {
  RecordFlight({0.0f, 100.0f, 0.0f}, 20.0f);
  const float t = 0.5f;
  StaticCamera full;
  full.kind = kFullStaticCam;
  ViewProjection v = view_;
  full.Start(&v);
  full.Update(&v, &t);
  EXPECT_TRUE(SameBytes(v, view_));
  EXPECT_EQ(full.backSide, 1u);
  EXPECT_EQ(full.CanAdvance(), 1u);

  StaticCamera pip;
  pip.kind = kPipStaticCam;
  ViewProjection w = view_;
  pip.Start(&w);
  const JW_Rect window = PipWindowRect(gDisplayModeIndex, gScreenWidth, gScreenHeight);
  EXPECT_EQ(w.originX, window.left);
  EXPECT_EQ(w.width, window.right - window.left);
}

TEST_F(ShotCameras, SnapCamerasStandBehindTheRestPoint) {
  // Snap to pin: the ball at rest 100 yards short of the pin.
  const Vec3 rest{0.0f, 50.0f, 0.0f};
  RecordFlight(rest, 20.0f);
  StaticCamera pin;
  pin.kind = kFullSnapToPinCam;
  ViewProjection v = view_;
  pin.Start(&v);
  const float t = 1.0f;
  pin.Update(&v, &t);
  EXPECT_NEAR(Ground(Eye(v), gTestPin), 110.0f, 1e-3);
  EXPECT_NEAR(v.eyeX, 0.0f, 1e-3);
  EXPECT_GE(v.eyeAbsHeight, rest.z + 3.0f);
  EXPECT_EQ(static_cast<int32_t>(v.heading), WrapHeading(HeadingBetween(rest, gTestPin)));
  EXPECT_EQ(pin.frontSide + pin.backSide, 0u);

  // Snap to lie with the ball back where it started: facing +x.
  SetLie({10.0f, 0.0f, 0.0f});
  RecordFlight({10.0f, 0.0f, 0.0f}, 0.0f);
  StaticCamera lie;
  lie.kind = kPipSnapToLieCam;
  ViewProjection w = view_;
  lie.Start(&w);
  lie.Update(&w, &t);
  EXPECT_EQ(w.heading, 49152u);
  EXPECT_NEAR(w.eyeX, 0.0f, 1e-3);
  EXPECT_NEAR(w.eyeY, 0.0f, 1e-3);
  EXPECT_EQ(lie.frontSide, 1u);
}

TEST_F(ShotCameras, DetailCircleIsSetOnceForTheActiveRenderer) {
  const Vec3 rest{0.0f, 50.0f, 0.0f};
  RecordFlight(rest, 20.0f);
  // max(1.1 x 0, 0.8 x 100^2) from the rest point with the pin 100 away.
  for (uint8_t hardware : {1, 0}) {
    gHardware3DMode = hardware;
    gSoftwareDetailCircle = gHardwareDetailCircle = SceneDetailCircle{};
    StaticCamera cam;
    cam.kind = kFullSnapToPinCam;
    ViewProjection v = view_;
    cam.Start(&v);
    const SceneDetailCircle &on = hardware ? gHardwareDetailCircle : gSoftwareDetailCircle;
    const SceneDetailCircle &off = hardware ? gSoftwareDetailCircle : gHardwareDetailCircle;
    EXPECT_EQ(on.radiusSquared, 8000);
    EXPECT_EQ(on.centreY, 50);
    EXPECT_EQ(off.radiusSquared, 0);
    ClearSceneDetailRadius();
    const float t = 1.0f;
    cam.Update(&v, &t);  // not set again per frame
    EXPECT_EQ(on.radiusSquared, 0);
  }
  // The eye-to-target term wins when it is the larger.
  SetSceneDetailRadius({0.0f, 150.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
  EXPECT_EQ(gSoftwareDetailCircle.radiusSquared, static_cast<int32_t>(1.1f * 150.0f * 150.0f));
}

// ---- the tower camera ---------------------------------------------------------------------------

TEST_F(ShotCameras, TowerSightWalksEveryLine) {
  Trees(-3.0f, 20.0f, 3.0f, 20.0f);  // a row of trees across y = 20
  struct Case {
    const char *what;
    Vec3 from, to;
    bool blocked;
  } cases[] = {
      {"along y through the trees", {0.3f, 60.0f, 0}, {0.3f, -60.0f, 0}, true},
      {"steep line through the trees", {2.0f, 60.0f, 0}, {-1.0f, -60.0f, 0}, true},
      {"along y beside the trees", {10.0f, 60.0f, 0}, {10.0f, -60.0f, 0}, false},
      {"along x through a tree", {-40.0f, 20.0f, 0}, {40.0f, 20.0f, 0}, true},
      {"along x below the trees", {-40.0f, 10.0f, 0}, {40.0f, 10.0f, 0}, false},
      {"no length", {0.0f, 20.0f, 0}, {0.0f, 20.0f, 0}, false},
  };
  for (const Case &c : cases) EXPECT_EQ(TowerSightBlocked(c.from, c.to), c.blocked) << c.what;
}

TEST_F(ShotCameras, TowerIsPulledInFromTheGridEdgeAndFromTrees) {
  const float t = 0.0f;
  // The rest point 20 yards from the far edge, straight out.
  SetLie({0.0f, 0.0f, 0.0f});
  RecordFlight({0.0f, 180.0f, 0.0f}, 20.0f);
  TowerCamera edge;
  edge.kind = kFullTowerCam;
  ViewProjection v = view_;
  edge.Start(&v);
  edge.Update(&v, &t);
  EXPECT_TRUE(TerrainIsInside(edge.standPoint.x, edge.standPoint.y));
  EXPECT_GT(edge.standPoint.y, 180.0f + 18.5f);
  EXPECT_LT(edge.standPoint.y, 200.0f);

  // Trees across the line 15 yards past the rest point.
  Trees(-20.0f, 115.0f, 20.0f, 115.0f);
  RecordFlight({0.0f, 100.0f, 0.0f}, 20.0f);
  TowerCamera trees;
  trees.kind = kFullTowerCam;
  ViewProjection w = view_;
  trees.Start(&w);
  EXPECT_LT(trees.standPoint.y, 115.0f);
  EXPECT_GT(trees.standPoint.y, 113.0f);
  EXPECT_FALSE(TowerSightBlocked(trees.standPoint, trees.subject));
}

TEST_F(ShotCameras, TowerStandsHighAndZoomsWithTheFlight) {
  Raise(-10.0f, -10.0f, 10.0f, 10.0f, 12.0f);  // a raised tee
  SetLie({0.0f, 0.0f, 12.0f});
  RecordFlight({0.0f, 100.0f, 0.0f}, 20.0f);
  TowerCamera cam;
  cam.kind = kFullTowerCam;
  ViewProjection v = view_;
  cam.Start(&v);
  EXPECT_GE(cam.standPoint.z, 12.0f + 7.5f);
  EXPECT_EQ(cam.endFocal, 2125.0f);
  const ViewProjection start = v;
  const float t0 = 0.1f;
  cam.Update(&v, &t0);  // the ball has not moved
  EXPECT_TRUE(SameBytes(v, start));
  SetBall({0.0f, 25.0f, 14.0f});
  const float t = 0.25f;
  cam.Update(&v, &t);
  EXPECT_NEAR(v.focal, (cam.startFocal + cam.endFocal) / 2.0f, 0.01f);
}

TEST_F(ShotCameras, TowerKeepsALowShotOnTheBottomRow) {
  SetLie({0.0f, 100.0f, 0.0f});
  RecordFlight({0.0f, 140.0f, 0.0f}, 0.3f);  // a putt-like roll
  TowerCamera cam;
  cam.kind = kFullTowerCam;
  ViewProjection v = view_;
  cam.Start(&v);
  EXPECT_LT(cam.flightHeightAboveLine, 0.5f);
  for (int i = 1; i <= 8; ++i) {
    const float t = static_cast<float>(i) / 10.0f;
    SetBall({0.0f, 100.0f + 40.0f * t, 0.1f});
    cam.Update(&v, &t);
    ViewPixel p{};
    cam.GetBallScreenPoint(&p);
    EXPECT_NEAR(p.y, static_cast<int32_t>(cam.frameBottom), 2) << i;
  }
}

}  // namespace
