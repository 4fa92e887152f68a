// The shot cameras' framework: the kind rules and tables, the rotations, the
// arrival at the hole, the chain a shot gets and its hand-overs, the common
// start of a camera and its geometry, and the two movers with their frame
// statistics. The camera classes here are the tests' own: fixed placements
// that log what they are asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "course/holes/hole_inf.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/shot_sequence.h"
#include "hud/shot/replay_buffer.h"
#include "platform/platform.h"
#include "scene/cameras/camera.h"
#include "scene/cameras/camera_kinds.h"
#include "scene/cameras/camera_mover.h"
#include "scene/cameras/camera_sequence.h"
#include "scene/frame_detail.h"
#include "scene/render_view.h"
#include "scene/view.h"
#include "sys/appstate.h"
#include "sys/golf_prefs.h"
#include "sys/jw/jw_error.h"
#include "sys/pending.h"

namespace {

std::vector<std::string> gLog;

// A camera at a fixed point; a moving kind (the pin transition) may go on
// once `done` is set (-1: as its kind allows).
class FixedCamera : public Camera {
 public:
  static int done;
  static int alive;
  FixedCamera() { ++alive; }
  ~FixedCamera() override { --alive; }
  void Start(ViewProjection *v) override {
    Camera::Start(v);
    gLog.push_back("start " + std::to_string(kind));
  }
  void Place(ViewProjection *v, const float *position) override {
    if (v) {
      v->SetHeading(16384 * (kind % 4));
      v->PlaceEye(10.0f * static_cast<float>(kind), 5.0f, 3.0f);
    }
    gLog.push_back("place " + std::to_string(kind) + " " + std::to_string(*position));
  }
  uint32_t CanAdvance() override {
    return done >= 0 && IsMovingKind(kind) ? static_cast<uint32_t>(done) : Camera::CanAdvance();
  }
};
int FixedCamera::done = -1;
int FixedCamera::alive = 0;

Camera *MakeFixed() { return new FixedCamera; }

class PinGame : public GameModeBase {
 public:
  Vec3 pin{100.0f, 0.0f, 0.0f};
  uint32_t range = 0;
  Vec3 *GetPinPosition(Vec3 *out) override {
    *out = pin;
    return out;
  }
  uint32_t IsDrivingRange() override { return range; }
};

struct Frame {
  uint32_t mode, options, flags;
  JW_Rect rect;
  int32_t horizon;
};
std::vector<Frame> gFrames;

class Cameras : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int c = 1; c < static_cast<int>(CameraClass::kCount); ++c)
      RegisterCameraClass(static_cast<CameraClass>(c), MakeFixed);
    FixedCamera::done = -1;
    gLog.clear();
    gFrames.clear();
    ClearNotBuiltLog();
    ResetCameraKindCounters();
    ResetCameraMovers();
    gScreenWidth = 800, gScreenHeight = 600, gDisplayModeIndex = 1;
    gScreenRect = {0, 0, 800, 600};
    gHardware3DMode = 0;
    gGolfPrefs = GolfPrefs();
    savedDetail_ = gTerrainDetail;
    savedFloor_ = gHoleClipFloors[0];
    gTerrainDetail = 3;
    gHoleClipFloors[0] = 0.0f;
    gCurrentGame = &game_;
    SetCurrentPlayer(&player_);
    player_.record.position = {0.0f, 0.0f, 0.0f};
    player_.record.ballAnim.ball.position = {0.0f, 0.0f, 0.0f};
    player_.record.club = 1;
    gShotRestPoint = {200.0f, 0.0f, 0.0f};
    gShotDistance = 200.0f;
    gDiskWaitTime = 0;
    gCameraFrameStats = CameraFrameStats();
    for (int i = 0; i < 3; ++i) savedPages_[i] = gPageWorlds[i], gPageWorlds[i] = JW_GraphicsWorld{};
    savedParts_ = gRenderViewParts;
    gRenderViewParts.renderSoftware = [](ViewProjection *, JW_GraphicsWorld *, JW_GraphicsWorld *, const JW_Rect &r,
                                         uint32_t flags, uint32_t mode, uint32_t options, uint32_t) {
      gFrames.push_back({mode, options, flags, r, gHoleSettings.skyMode});
    };
    SetAppActive();
    // No display here: nothing is presented.
    savedUpdates_ = gScreenUpdatesEnabled;
    gScreenUpdatesEnabled = 0;
  }
  void TearDown() override {
    gScreenUpdatesEnabled = savedUpdates_;
    gTerrainDetail = savedDetail_;
    gHoleClipFloors[0] = savedFloor_;
    gHoleSettings.skyMode = 0;
    ResetCameraMovers();
    for (int c = 1; c < static_cast<int>(CameraClass::kCount); ++c)
      RegisterCameraClass(static_cast<CameraClass>(c), nullptr);
    gRenderViewParts = savedParts_;
    for (int i = 0; i < 3; ++i) gPageWorlds[i] = savedPages_[i];
    gCurrentGame = nullptr;
    SetCurrentPlayer(nullptr);
    ReplayStopRecording(true);
    gGolfPrefs = GolfPrefs();
    gShotDistance = 0.0f;
    gCameraFrameStats = CameraFrameStats();
    EXPECT_EQ(FixedCamera::alive, 0);
  }
  // A straight flight of `n` samples from the lie to the rest point, 100 ms
  // apart, the last resting with the lie byte `restLie`.
  void Record(int n, uint8_t restLie = 0x3) {
    ReplayStopRecording(false);
    ASSERT_EQ(ReplayBeginRecording(0), 0);
    for (int i = 0; i < n; ++i) {
      uint8_t state[kReplayStateBytes] = {};
      const float f = static_cast<float>(i) / static_cast<float>(n - 1);
      if (i == n - 1) state[0] = restLie;
      ReplayAddRecord(static_cast<uint32_t>(100 * i), {gShotRestPoint.x * f, gShotRestPoint.y * f, 30.0f * f * (1 - f)},
                      state, nullptr);
    }
    ReplayEndRecording(static_cast<uint32_t>(100 * (n - 1)));
  }
  std::vector<int32_t> Kinds(const ShotCameraList &list) {
    std::vector<int32_t> kinds;
    for (int i = 0; list.sequence && i < list.sequence->total; ++i) kinds.push_back(list.sequence->cameras[i]->kind);
    return kinds;
  }
  std::vector<float> Ends(const ShotCameraList &list) {
    std::vector<float> ends;
    for (int i = 0; list.sequence && i < list.sequence->total; ++i)
      ends.push_back(list.sequence->cameras[i]->GetEndPosition());
    return ends;
  }

  PinGame game_;
  GolfPlayer player_;
  RenderViewParts savedParts_{};
  JW_GraphicsWorld savedPages_[3]{};
  int savedUpdates_ = 0;
  int32_t savedDetail_ = 0;
  float savedFloor_ = 0.0f;
};

// A mover that always films (no hole is loaded to look at the rest's lie).
template <class Base>
class Filming : public Base {
 public:
  uint32_t IsShotCameraWanted() override { return 1; }
};

// ---- kinds ----------------------------------------------------------------------------------

TEST_F(Cameras, KindRulesFollowTheKindTable) {
  const std::vector<int32_t> advance = {1,  2,  3,  4,  11, 12, 13, 14, 15, 16, 17, 18, 19, 21,
                                        22, 23, 24, 31, 32, 33, 34, 35, 36, 37, 38};
  const std::vector<int32_t> moving = {5, 7, 8, 9, 10, 25, 27, 28, 29, 30};
  for (int32_t k = 0; k <= 41; ++k) {
    const bool a = std::find(advance.begin(), advance.end(), k) != advance.end();
    const bool m = std::find(moving.begin(), moving.end(), k) != moving.end();
    EXPECT_EQ(CameraKindAllowsAdvance(k), a ? 1u : 0u) << k;
    EXPECT_EQ(CameraKindIsMoving(k), m ? 1u : 0u) << k;
  }
  FixedCamera c;
  c.kind = 20;
  EXPECT_EQ(c.IsFullScreen(), 0u);
  EXPECT_EQ(c.IsPip(), 1u);
  c.kind = 21;
  EXPECT_EQ(c.IsFullScreen(), 1u);
  // The first answer is kept even when the kind changes afterwards.
  EXPECT_EQ(c.AllowsAdvance(), 1u);
  c.kind = 30;
  EXPECT_EQ(c.AllowsAdvance(), 1u);
  EXPECT_EQ(c.MustFinish(), 0u);
  // The base's own rule: more frames than the minimum.
  c.minFrames = 2, c.frameCount = 2;
  EXPECT_EQ(c.AbstractCamera::CanAdvance(), 0u);
  c.frameCount = 3;
  EXPECT_EQ(c.AbstractCamera::CanAdvance(), 1u);
}

TEST_F(Cameras, FullScreenKindsMapToTheirWindowForms) {
  const int32_t from[] = {21, 22, 23, 24, 32, 33, 34, 35, 36, 37, 38, 25, 26, 30, 31, 2, 39};
  const int32_t to[] = {12, 2, 3, 4, 13, 14, 15, 16, 17, 18, 19, 25, 26, 30, 31, 2, 39};
  for (size_t i = 0; i < std::size(from); ++i) EXPECT_EQ(FullCamKindToPip(from[i]), to[i]) << from[i];
}

TEST_F(Cameras, FactoryMakesTheRegisteredClassWithTheStoredKind) {
  for (int32_t k : {0, 1, 20, 39, 40, 41, 42, -1}) EXPECT_EQ(CreateCamera(&k), nullptr) << k;
  const int32_t kinds[] = {6, 26, 2, 31, 12};
  const int32_t stored[] = {2, 22, 2, 31, 12};
  for (size_t i = 0; i < std::size(kinds); ++i) {
    Camera *c = CreateCamera(&kinds[i]);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->kind, stored[i]);
    EXPECT_EQ(c->IsEnabled(), 1u);
    delete c;
  }
  // A class nobody registered makes nothing.
  RegisterCameraClass(CameraClass::kBall, nullptr);
  const int32_t ball = 22;
  EXPECT_EQ(CreateCamera(&ball), nullptr);
}

TEST_F(Cameras, PreferencesSelectKinds) {
  struct Case {
    int32_t pip, full, wantPip, wantFull;
  };
  for (const Case c : {Case{2, 1, 2, 21}, Case{3, 2, 6, 21}, Case{4, 3, 3, 22}, Case{7, 5, 13, 23}, Case{8, 6, 14, 26},
                       Case{0, 8, 12, 32}, Case{5, 9, 12, 33}, Case{9, 6, 6, 26}, Case{0, 0, 12, 21}}) {
    EXPECT_EQ(PipPreferenceKind(c.pip, c.full), c.wantPip) << c.pip << " " << c.full;
    EXPECT_EQ(FullPreferenceKind(c.full), c.wantFull) << c.full;
  }
}

TEST_F(Cameras, KindsAllowedByDistanceClubAndDetail) {
  gShotDistance = 6.6f;
  EXPECT_EQ(IsCameraKindAllowed(kFullStaticCam, 1), 0u);
  gShotDistance = 50.0f;
  player_.record.club = 20;  // the putter: no gallery
  for (int32_t k : {4, 13, 14, 24, 32, 33}) EXPECT_EQ(IsCameraKindAllowed(k, 0), 0u) << k;
  EXPECT_EQ(IsCameraKindAllowed(kFullBallCam, 0), 1u);
  player_.record.club = 1;
  EXPECT_EQ(IsCameraKindAllowed(kFullGalleryCam, 0), 1u);
  gHoleClipFloors[0] = 40.0f;
  gTerrainDetail = 2;
  EXPECT_EQ(IsCameraKindAllowed(kFullAutoCam, 0), 0u);
  EXPECT_EQ(IsCameraKindAllowed(kFullAutoCam, 1), 1u);
  gTerrainDetail = 3;
  EXPECT_EQ(IsCameraKindAllowed(kFullAutoCam, 0), 1u);
}

// ---- rotations -----------------------------------------------------------------------------

TEST_F(Cameras, ReverseBallRotation) {
  std::vector<int32_t> got;
  for (int i = 0; i < 4; ++i) got.push_back(NextReverseBallCamKind(0));
  EXPECT_EQ(got, (std::vector<int32_t>{34, 35, 36, 34}));
  gShotDistance = 59.0f;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(NextReverseBallCamKind(0), 34);
  gShotDistance = 200.0f;
  EXPECT_EQ(NextReverseBallCamKind(1), 16);
}

TEST_F(Cameras, GalleryRotationByDistance) {
  struct Case {
    float distance;
    std::vector<int32_t> want;
  };
  for (const Case &c : {Case{80.0f, {24, 32, 33, 24}}, Case{70.0f, {24, 33, 24, 33}}, Case{59.0f, {24, 24, 24, 24}}}) {
    ResetCameraKindCounters();
    gShotDistance = c.distance;
    std::vector<int32_t> got;
    for (int i = 0; i < 4; ++i) got.push_back(NextGalleryCamKind(0));
    EXPECT_EQ(got, c.want) << c.distance;
  }
  ResetCameraKindCounters();
  EXPECT_EQ(NextGalleryCamKind(1), 4);
}

TEST_F(Cameras, PuttAndAutomaticRotations) {
  std::vector<int32_t> putts;
  for (int i = 0; i < 4; ++i) putts.push_back(NextPuttCamKind(0));
  EXPECT_EQ(putts, (std::vector<int32_t>{34, 37, 21, 34}));
  EXPECT_EQ(NextPuttCamKind(1), 18);
  for (int i = 0; i < 170; ++i) {
    int32_t a = 0, b = 0;
    NextAutoCamPair(&a, &b);
    ASSERT_EQ(a, 22);
    ASSERT_EQ(b, 22);
  }
}

// ---- arrival at the hole -------------------------------------------------------------------

TEST_F(Cameras, HoleArrival) {
  game_.pin = {200.0f, 0.0f, 0.0f};
  Record(11);
  float t = -1.0f;
  ASSERT_EQ(GetHoleArrivalTime(&t), 1u);
  EXPECT_FLOAT_EQ(t, 1.0f);  // the last sample is the first within 3 yards
  // Stopping 1 yard away with a flight that never came within 3 of the pin.
  game_.pin = {201.0f, 0.0f, 5.0f};
  gShotRestPoint = {200.0f, 0.0f, 4.0f};
  EXPECT_EQ(GetHoleArrivalTime(&t), 0u);
  // More than 1.5 from the pin on one axis.
  game_.pin = {200.0f, 1.6f, 0.0f};
  gShotRestPoint = {200.0f, 0.0f, 0.0f};
  EXPECT_EQ(GetHoleArrivalTime(&t), 0u);
  // No window camera preference with the hardware renderer.
  game_.pin = {200.0f, 0.0f, 0.0f};
  gHardware3DMode = 1;
  gGolfPrefs.SetPipCamera(0);
  EXPECT_EQ(ShotReachesHole(), 0u);
  gGolfPrefs.SetPipCamera(3);
  EXPECT_EQ(ShotReachesHole(), 1u);
  gHardware3DMode = 0;
  gShotDistance = 6.0f;
  EXPECT_EQ(ShotReachesHole(), 0u);
}

// ---- the chain -------------------------------------------------------------------------------

TEST_F(Cameras, ChainsOfAShot) {
  ViewProjection view;
  ShotCameraList list;
  const int32_t fixed = kFullStaticCam, pipFixed = kPipStaticCam, autoFull = kFullAutoCam;
  Record(11);
  // Fixed kind, not at the hole: the kind then the pin transition.
  list.Build(&view, &fixed);
  EXPECT_EQ(Kinds(list), (std::vector<int32_t>{21, 30}));
  EXPECT_EQ(Ends(list), (std::vector<float>{1.0f, 2.0f}));
  EXPECT_EQ(list.sequence->cameras[0]->GetMinFrames(), 8u);
  list.Build(&view, &pipFixed);
  EXPECT_EQ(Kinds(list), (std::vector<int32_t>{12, 10}));
  // The last record on the green or the driving range: no pin transition.
  Record(11, kSurfGreen >> 4);
  list.Build(&view, &fixed);
  EXPECT_EQ(Kinds(list), (std::vector<int32_t>{21}));
  Record(11);
  game_.range = 1;
  list.Build(&view, &fixed);
  EXPECT_EQ(Kinds(list), (std::vector<int32_t>{21}));
  game_.range = 0;
  // Automatic with the pair (22, 22): one ball camera.
  list.Build(&view, &autoFull);
  EXPECT_EQ(Kinds(list), (std::vector<int32_t>{22, 30}));
  // At the hole: the kind until the ball first comes within 3 yards of the
  // pin (sample 98 of 101), then the pop-up of its screen.
  game_.pin = {199.0f, 0.0f, 0.0f};
  Record(101);
  list.Build(&view, &fixed);
  EXPECT_EQ(Kinds(list), (std::vector<int32_t>{21, 31}));
  EXPECT_NEAR(list.sequence->cameras[0]->GetEndPosition(), 0.98f, 0.011f);
  list.Build(&view, &pipFixed);
  EXPECT_EQ(Kinds(list), (std::vector<int32_t>{12, 11}));
  // The first camera is started by the build, with the view handed in.
  EXPECT_EQ(list.sequence->cameras[0]->GetView(), &view);
  EXPECT_EQ(gLog.back(), "start 12");
}

TEST_F(Cameras, HandOversFollowPositionAndCanAdvance) {
  ViewProjection view;
  ShotCameraList list;
  const int32_t fixed = kPipStaticCam;
  Record(11);
  list.Build(&view, &fixed);  // 12 until 1.0, then the pin transition until 2.0
  CameraSequence &s = *list.sequence;
  s.cameras[0]->SetEndPosition(std::array<float, 1>{0.0f}.data());
  // Position exactly 0 never hands over, even with an end of 0.
  for (int i = 0; i < 12; ++i) list.UpdateSequence(&view, std::array<float, 1>{0.0f}.data());
  EXPECT_EQ(s.current, 0);
  // The first frame past the end hands over after the old camera's placement.
  gLog.clear();
  list.UpdateSequence(&view, std::array<float, 1>{0.5f}.data());
  EXPECT_EQ(s.current, 1);
  EXPECT_EQ(gLog, (std::vector<std::string>{"place 12 0.500000", "start 10"}));
  // The transition's end 2.0 is never reached: it runs until it says done.
  FixedCamera::done = 0;
  const float end = 1.0f;
  for (int i = 0; i < 5; ++i) list.UpdateSequence(&view, &end);
  EXPECT_EQ(list.SequenceFinished(&end), 0u);
  FixedCamera::done = 1;
  EXPECT_EQ(list.SequenceFinished(&end), 1u);
  // Advance on the last camera keeps it.
  s.Advance();
  EXPECT_EQ(s.current, 1);
  EXPECT_EQ(s.remaining, 1);
}

TEST_F(Cameras, SequenceLimitsAndEmptyChains) {
  CameraSequence s;
  for (int i = 0; i < kMaxShotCameras; ++i) EXPECT_TRUE(s.Append(new FixedCamera));
  EXPECT_FALSE(s.Append(new FixedCamera));  // a sixth is refused and destroyed
  EXPECT_EQ(FixedCamera::alive, kMaxShotCameras);
  EXPECT_EQ(s.total, kMaxShotCameras);
  s.Clear();
  EXPECT_EQ(FixedCamera::alive, 0);

  // Without camera classes a shot's chain is empty: it places nothing and
  // finishes at its end position.
  for (int c = 1; c < static_cast<int>(CameraClass::kCount); ++c)
    RegisterCameraClass(static_cast<CameraClass>(c), nullptr);
  ViewProjection view;
  ShotCameraList list;
  const int32_t fixed = kFullStaticCam;
  Record(11);
  list.Build(&view, &fixed);
  ASSERT_NE(list.sequence, nullptr);
  EXPECT_EQ(list.sequence->total, 0);
  const float half = 0.5f, end = 1.0f;
  list.UpdateSequence(&view, &half);
  EXPECT_EQ(list.SequenceFinished(&half), 0u);
  list.UpdateSequence(&view, &end);
  EXPECT_EQ(list.SequenceFinished(&end), 1u);
  EXPECT_TRUE(gLog.empty());
}

// ---- the common start and the geometry --------------------------------------------------

TEST_F(Cameras, StartFramesTheScreenOrTheWindow) {
  struct Case {
    int32_t kind, width, height, mode;
    float top, bottom, marginA, marginB, framing;
    JW_Rect viewport;
  };
  for (const Case &c : {Case{21, 800, 600, 1, 180, 480, 34, 51, 180, {0, 0, 800, 600}},
                        Case{12, 800, 600, 1, 92, 212, 96, 144, 144, {460, 20, 780, 260}},
                        Case{12, 640, 480, 0, 73, 169, 76, 115, 115, {364, 16, 620, 208}}}) {
    gScreenWidth = c.width, gScreenHeight = c.height, gDisplayModeIndex = c.mode;
    FixedCamera cam;
    cam.kind = c.kind;
    cam.SetNextFrontSide(1);
    ViewProjection view;
    cam.Start(&view);
    EXPECT_EQ(cam.GetFrameTop(), c.top) << c.kind << " " << c.height;
    EXPECT_EQ(cam.GetFrameBottom(), c.bottom);
    EXPECT_EQ(cam.GetFrameMarginA(), c.marginA);
    EXPECT_EQ(cam.GetFrameMarginB(), c.marginB);
    EXPECT_EQ(cam.GetFramingHeight(), c.framing);
    EXPECT_EQ(cam.GetFrontSide(), 1u);
    EXPECT_EQ(cam.GetView(), &view);
    EXPECT_EQ(view.originX, c.viewport.left);
    EXPECT_EQ(view.originY, c.viewport.top);
    EXPECT_EQ(view.width, c.viewport.right - c.viewport.left);
    EXPECT_EQ(view.height, c.viewport.bottom - c.viewport.top);
  }
}

TEST_F(Cameras, AimLineAndHeadings) {
  FixedCamera cam;
  player_.record.position = {0.0f, 0.0f, 1.0f};
  gShotRestPoint = {100.0f, 0.0f, 5.0f};
  gShotDistance = 123.0f;  // the recorded distance, not the measured one
  Vec3 start, end;
  float delta[2], length = 0.0f;
  int32_t heading = 0;
  cam.ComputeAimLine(&start, &end, delta, &length, &heading, 0.0f, 1.0f);
  EXPECT_FLOAT_EQ(length, 123.0f);
  EXPECT_FLOAT_EQ(delta[0], 100.0f);
  cam.ComputeAimLine(&start, &end, delta, &length, &heading, 0.0f, 0.25f);
  EXPECT_FLOAT_EQ(end.x, 25.0f);
  EXPECT_FLOAT_EQ(end.z, 5.0f);  // the end point's height
  EXPECT_FLOAT_EQ(length, std::sqrt(25.0f * 25.0f + 16.0f));
  // The heading looks from start to end: heading h looks along -(sin, cos).
  const float a = static_cast<float>(heading) * 6.2831853f / 65536.0f;
  EXPECT_NEAR(-std::sin(a), 1.0f, 1e-3f);
  EXPECT_NEAR(-std::cos(a), 0.0f, 1e-3f);
  const Vec3 p{3.0f, 4.0f, 0.0f};
  EXPECT_EQ(cam.HeadingBetween(p, p), 8192);
  EXPECT_EQ(PolarAngleBetween(p, p), 0);
  EXPECT_EQ(PolarAngleBetween(Vec3{0.0f, 5.0f, 0.0f}, Vec3{}), 16384);
  Vec3 out{0.0f, 0.0f, 0.0f};
  PointOnCircle(&out, 10.0f, 16384, Vec3{1.0f, 2.0f, 3.0f});
  EXPECT_NEAR(out.x, 1.0f, 1e-3f);
  EXPECT_NEAR(out.y, 12.0f, 1e-3f);
  EXPECT_FLOAT_EQ(out.z, 3.0f);
}

TEST_F(Cameras, GolferFacingBySides) {
  FixedCamera cam;
  ViewProjection view;
  player_.record.position = {0.0f, 0.0f, 0.0f};
  player_.record.ballAnim.ball.position = {0.0f, -50.0f, 0.0f};  // the shot goes toward -y
  struct Case {
    float eyeY;
    int32_t heading;
    uint32_t front, back;
  };
  // Heading 0 looks toward -y: from behind the golfer it sees his back; from
  // beyond the ball looking back (heading 32768) his front; with the golfer
  // behind the camera neither.
  for (const Case &c : {Case{10.0f, 0, 0, 1}, Case{-60.0f, 32768, 1, 0}, Case{-10.0f, 0, 0, 0}}) {
    view.SetHeading(c.heading);
    view.eyeX = 0.0f, view.eyeY = c.eyeY;
    cam.UpdateGolferFacing(&view);
    EXPECT_EQ(cam.GetFrontSide(), c.front) << c.eyeY;
    EXPECT_EQ(cam.GetBackSide(), c.back) << c.eyeY;
  }
}

// ---- the movers --------------------------------------------------------------------------

TEST_F(Cameras, StartShotCameraChoosesTheMover) {
  Record(11);
  // The software renderer starts no full-screen mover.
  EXPECT_EQ(StartShotCamera(kFullDefaultCam, 0), 0);
  EXPECT_EQ(gActiveCameraMover, nullptr);
  gHardware3DMode = 1;
  gGolfPrefs.SetFullCamera(1);
  EXPECT_EQ(StartShotCamera(kFullDefaultCam, 0), 1);
  EXPECT_EQ(gActiveCameraMover, &gFullScreenCameraMover);
  EXPECT_EQ(gFullScreenCameraMover.kind, kFullStaticCam);
  EXPECT_EQ(Kinds(gFullScreenCameraMover.cameraList), (std::vector<int32_t>{21, 30}));
  // Kinds only a chain uses start nothing.
  EXPECT_EQ(StartShotCamera(kFullTransitionPinCam, 0), 0);
  EXPECT_EQ(gActiveCameraMover, nullptr);
  gHardware3DMode = 0;
  gGolfPrefs.SetPipCamera(0);
  EXPECT_EQ(StartShotCamera(kPipDefaultCam, 0), 1);
  EXPECT_EQ(gActiveCameraMover, &gPipCameraMover);
  EXPECT_EQ(Kinds(gPipCameraMover.cameraList), (std::vector<int32_t>{12, 10}));
  // Too short a shot.
  gShotDistance = 5.0f;
  EXPECT_EQ(StartShotCamera(kPipStaticCam, 1), 0);
  EXPECT_EQ(gActiveCameraMover, nullptr);
  ResetCameraMovers();
}

TEST_F(Cameras, MoverFramesOptionsAndProgress) {
  Record(201);
  Filming<PipCameraMover> pip;
  gActiveCameraMover = &pip;
  pip.StartShot(kPipGalleryCam, 0);
  ASSERT_EQ(pip.active, 1);
  EXPECT_EQ(gAnimList.entries[0].object, &pip);
  pip.Begin();
  // Nothing drawn until the playback has passed 1.5 %.
  ReplaySeek(3);  // 0.015
  uint32_t done = 0;
  pip.Update(&done, 1000);
  EXPECT_TRUE(gFrames.empty());
  EXPECT_EQ(pip.IsFrameDrawn(), 0u);
  gHoleSettings.skyMode = 1;
  ReplaySeek(4);
  pip.Update(&done, 1040);
  pip.Update(&done, 1080);
  ASSERT_EQ(gFrames.size(), 2u);
  EXPECT_EQ(pip.IsFrameDrawn(), 1u);
  EXPECT_EQ(gFrames[0].mode, 1u);
  EXPECT_EQ(gFrames[0].options, 0xA8u);
  EXPECT_EQ(gFrames[0].horizon, 2);  // a gallery picture takes the average row
  EXPECT_EQ(gHoleSettings.skyMode, 1);
  EXPECT_EQ(gFrames[0].rect.left, 460);
  // The sides the camera sees add to the options.
  pip.cameraList.sequence->Current()->frontSide = 1;
  pip.cameraList.sequence->Current()->backSide = 1;
  pip.Update(&done, 1120);
  EXPECT_EQ(gFrames.back().options, 0xA8u + 6);
  EXPECT_EQ(done, 0u);
  // Progress 0.995 counts as the end: the camera hands over to the pin
  // transition (it ends only on its own word).
  ReplaySeek(199);
  FixedCamera::done = 0;
  pip.Update(&done, 1160);
  EXPECT_EQ(pip.cameraList.sequence->current, 1);
  EXPECT_EQ(pip.cameraList.reachedEnd, 1u);
  FixedCamera::done = 1;
  pip.Update(&done, 1200);
  EXPECT_EQ(done, 1u);
  pip.Finish();
  EXPECT_EQ(pip.active, 0);
  EXPECT_EQ(gAnimList.entries[0].object, nullptr);
  EXPECT_EQ(gFrames.back().flags, 1u);  // the last frame
  gActiveCameraMover = nullptr;
  gHoleSettings.skyMode = 0;

  Filming<FullScreenCameraMover> full;
  gActiveCameraMover = &full;
  full.StartShot(kFullStaticCam, 0);
  gFrames.clear();
  ReplaySeek(50);
  full.Update(&done, 2000);
  ASSERT_EQ(gFrames.size(), 1u);
  EXPECT_EQ(gFrames[0].mode, 0u);
  EXPECT_EQ(gFrames[0].options, 0x28u);
  full.Finish();
  EXPECT_EQ(gFrames.back().options, 0u);
  gActiveCameraMover = nullptr;
}

TEST_F(Cameras, TrackedEffects) {
  AnimObject a, b, c;
  auto *gone = new AnimObject;
  CameraMover &m = gPipCameraMover;
  m.AddTrackedEffect(&a, Vec3{1.0f, 2.0f, 3.0f}, 3);  // kind 3 or more: never tracked
  EXPECT_EQ(m.GetTrackedEffect(0), nullptr);
  m.AddTrackedEffect(&a, Vec3{1.0f, 2.0f, 3.0f}, 0);
  m.AddTrackedEffect(gone, Vec3{}, 2);
  m.AddTrackedEffect(&b, Vec3{}, 1);  // both entries taken
  EXPECT_EQ(m.GetTrackedEffect(0), &a);
  EXPECT_EQ(m.GetTrackedEffect(1), gone);
  EXPECT_EQ(m.GetTrackedEffectPoint(0)->y, 2.0f);
  EXPECT_EQ(m.GetTrackedEffectKind(1), 2);
  delete gone;  // its entry is free again
  EXPECT_EQ(m.GetTrackedEffect(1), nullptr);
  m.AddTrackedEffect(&c, Vec3{}, 1);
  EXPECT_EQ(m.GetTrackedEffect(1), &c);
  // The full-screen mover draws its effects in its own view.
  gFullScreenCameraMover.AddTrackedEffect(&b, Vec3{}, 0);
  EXPECT_EQ(b.view, &gFullScreenCameraMover.moverView);
  m.FreeTrackedEffects();
  gFullScreenCameraMover.FreeTrackedEffects();
}

TEST_F(Cameras, FrameStatistics) {
  Filming<FullScreenCameraMover> full;
  gActiveCameraMover = &full;
  ResetCameraFrameStats();
  CameraFrameStats &s = gCameraFrameStats;
  UpdateCameraFrameStats(1000);  // the first frame starts the clock
  EXPECT_EQ(s.startTick, 1000u);
  EXPECT_EQ(s.ringSum, 750.0f);
  UpdateCameraFrameStats(1040);  // the second primes the ring with its rate
  EXPECT_EQ(s.state, 2);
  for (float r : s.ring) EXPECT_FLOAT_EQ(r, 25.0f);
  EXPECT_FLOAT_EQ(s.ringSum, 750.0f);
  UpdateCameraFrameStats(1060);
  EXPECT_FLOAT_EQ(s.frameRate, 50.0f);
  EXPECT_FLOAT_EQ(s.ringSum, 775.0f);
  EXPECT_EQ(s.state, 0);  // the eye stood still
  // Two frames in one millisecond: the sample is skipped, the frame counts.
  const uint32_t frames = s.frameCount;
  UpdateCameraFrameStats(1060);
  EXPECT_TRUE(std::isfinite(s.ringSum));
  EXPECT_FLOAT_EQ(s.ringSum, 775.0f);
  EXPECT_EQ(s.frameCount, frames + 1);
  // A turn of the view is read as a signed change.
  full.moverView.SetHeading(65000);
  full.moverView.eyeX += 1.0f;
  UpdateCameraFrameStats(1100);
  EXPECT_EQ(s.headingChange, 65000 - 65536);
  EXPECT_EQ(s.state, 1);
  // The detail controller reads the same statistics.
  EXPECT_EQ(&gFrameTimeValue, &s.ringSum);
  EXPECT_EQ(gFrameTuningCounter, s.headingChange);
  gActiveCameraMover = nullptr;
}

TEST_F(Cameras, LieDisplayFailuresAreNotFatal) {
  static int calls = 0, boxes = 0;
  boxes = 0;
  const CameraMoverLinks saved = gCameraMoverLinks;
  gCameraMoverLinks.updateLieDisplay = [](ViewProjection *, int32_t, int32_t, int32_t) -> int16_t {
    ++calls;
    return 2;
  };
  gCameraMoverLinks.insetGolferFlag = [] { return uint32_t{0}; };
  PLAT_SetMessageBoxHook([](const char *, const char *, uint32_t) {
    ++boxes;
    return PLAT_IDOK;
  });
  Record(11);
  for (ShotCameraMover *m : {static_cast<ShotCameraMover *>(&gFullScreenCameraMover),
                             static_cast<ShotCameraMover *>(&gPipCameraMover)}) {
    calls = 0;
    const int32_t kind = m->isPip ? kPipStaticCam : kFullStaticCam;
    m->cameraList.Build(&m->moverView, &kind);
    m->cameraList.sequence->Current()->frontSide = 1;
    m->cameraList.sequence->Current()->backSide = 1;
    m->RefreshLieDisplay();  // retried once, reported, and the shot goes on
    EXPECT_EQ(calls, 2);
  }
  EXPECT_EQ(boxes, 2);
  PLAT_SetMessageBoxHook(nullptr);
  gCameraMoverLinks = saved;
}

}  // namespace
