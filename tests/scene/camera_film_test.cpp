// A drive on a sample hole filmed as the game films it: the renderer module
// as the hardware renderer, the shot camera started from a request, the
// mover's Begin, one Update per frame of the playback, the lie display and
// Finish. The cameras are the test's own, at fixed points: a static camera
// behind the tee, and a pin camera beside the green that ends after a few
// frames of its own. Frames at fixed shot positions are compared with
// reviewed pictures; the log shows the chain, the hand-over and the end;
// the textures sent to the module show that a film after the tee view
// sends none of the tee view's again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "course/course_catalogue.h"
#include "course/course_load.h"
#include "course/holes/hole_files.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/shot_sequence.h"
#include "gfx/cora/gfx_report.h"
#include "gfx/cora/window.h"
#include "hole_view.h"
#include "hud/game_view.h"
#include "hud/shot/replay_buffer.h"
#include "hw_fixture.h"
#include "platform/files_fs.h"
#include "platform/platform.h"
#include "platform/registry_store.h"
#include "scene/cameras/camera.h"
#include "scene/cameras/camera_kinds.h"
#include "scene/cameras/camera_mover.h"
#include "scene/cameras/camera_sequence.h"
#include "scene/frame_detail.h"
#include "scene/hardware/hw_frame.h"
#include "scene/hardware/hw_prims.h"
#include "scene/hole_render_data.h"
#include "scene/object_packer.h"
#include "scene/render_view.h"
#include "scene/scene_course_link.h"
#include "scene/sky.h"
#include "scene/texture_manager.h"
#include "support/png_image.h"
#include "sys/datafolders.h"
#include "sys/golf_prefs.h"
#include "sys/pending.h"
#include "sys/util/rand.h"

using namespace hwtest;

namespace {

std::vector<std::string> gFilmLog;
Vec3 gTee, gPin;

// Behind the tee, looking down the hole.
class TeeCamera : public Camera {
 public:
  void Start(ViewProjection *v) override {
    Camera::Start(v);
    gFilmLog.push_back("start " + std::to_string(kind));
  }
  void Place(ViewProjection *v, const float *) override {
    PlaceViewToward(v, gTee, 12.0f, gTee.z + 4.0f, gPin);
    UpdateGolferFacing(v);
  }
};

// Beside the green looking back at the ball's rest; done after six frames.
class PinCamera : public TeeCamera {
 public:
  void Place(ViewProjection *v, const float *) override {
    const Vec3 side{gPin.x + 15.0f, gPin.y + 5.0f, gPin.z};
    PlaceViewToward(v, side, 5.0f, gPin.z + 6.0f, gShotRestPoint);
  }
  uint32_t CanAdvance() override { return frameCount >= 6 ? 1u : 0u; }
};

Camera *MakeTee() { return new TeeCamera; }
Camera *MakePin() { return new PinCamera; }

class FilmGame : public GameModeBase {};

class Film : public HwTest {
 protected:
  void SetUp() override {
    HwTest::SetUp();
    if (IsSkipped()) return;
    Recording() = false;  // pictures and views are looked at, not the module's calls
    PLAT_ForceHeadless(true);
    clock_.now = [] { return gNow; };
    clock_.sleep = [](uint32_t ms) { gNow += ms; };
    PLAT_SetTestClock(&clock_);
    dir_ = std::filesystem::temp_directory_path() / ("qrl_film_" + std::to_string(PLAT_GetProcessId()));
    OpenSampleHole(dir_);
    if (HasFatalFailure()) return;
    pages_.emplace();
    SetAppActive();
    RegisterCameraClass(CameraClass::kStatic, MakeTee);
    RegisterCameraClass(CameraClass::kTransitionPin, MakePin);
    ClearNotBuiltLog();
    gFilmLog.clear();
    // The detail the frames are drawn at starts from the same point.
    gCameraFrameStats = CameraFrameStats();
    gDetailBlend = gDetailA = gDetailB = 1.0f;
    gPublishedDetailA = gPublishedDetailB = 1;
    gRandomIndex = 37;
    // The movers start from the main view.
    gMainView = ViewProjection();
    gMainView.SetViewport(gScreenRect, nullptr, 0, 0);

    // The drive: 61 samples from the tee toward the pin, rising 25 yards.
    float x = 0, y = 0;
    ASSERT_TRUE(render_hole::TeePoint(0, x, y));
    gTee = {x, y, TerrainHeightAt(x, y)};
    game_ = new FilmGame;
    game_->gameActive = 1;
    gCurrentGame = game_;
    game_->courseSelection.pinSet = 0;
    game_->GetPinPosition(&gPin);
    gPin.z = TerrainHeightAt(gPin.x, gPin.y);
    const Vec3 rest{gTee.x + 0.7f * (gPin.x - gTee.x), gTee.y + 0.7f * (gPin.y - gTee.y), 0.0f};
    gShotRestPoint = {rest.x, rest.y, TerrainHeightAt(rest.x, rest.y)};
    gShotDistance = std::hypot(rest.x - gTee.x, rest.y - gTee.y);
    ASSERT_GT(gShotDistance, 60.0f);
    savedAim_ = gShotAimPoint;
    gShotAimPoint = gPin;
    player_.record.position = gTee;
    player_.record.ballAnim.ball.position = gTee;
    SetCurrentPlayer(&player_);
    ReplayStopRecording(false);
    ASSERT_EQ(ReplayBeginRecording(0), 0);
    for (int i = 0; i <= 60; ++i) {
      const float f = static_cast<float>(i) / 60.0f;
      Vec3 p{gTee.x + f * (gShotRestPoint.x - gTee.x), gTee.y + f * (gShotRestPoint.y - gTee.y), 0.0f};
      p.z = TerrainHeightAt(p.x, p.y) + 100.0f * f * (1.0f - f);
      uint8_t state[kReplayStateBytes] = {};
      state[kReplayLieByte] = static_cast<uint8_t>(kSurfFairway >> 4);
      ReplayAddRecord(static_cast<uint32_t>(100 * i), p, state, nullptr);
    }
    ReplayEndRecording(6000);
    ReplayRewind();  // as the ball's launch does
    gCameraMoverLinks.updateLieDisplay = [](ViewProjection *, int32_t second, int32_t, int32_t) -> int16_t {
      gFilmLog.push_back(second ? "lie display second" : "lie display first");
      return 0;
    };
  }
  void TearDown() override {
    if (!IsSkipped()) {
      ResetCameraMovers();
      AnimListClear();
      RegisterCameraClass(CameraClass::kStatic, nullptr);
      RegisterCameraClass(CameraClass::kTransitionPin, nullptr);
      gCameraMoverLinks = CameraMoverLinks{};
      ReplayStopRecording(true);
      SetCurrentPlayer(nullptr);
      gCurrentGame = nullptr;
      delete game_;
      gShotDistance = 0.0f;
      gShotAimPoint = savedAim_;
      gGolfPrefs = GolfPrefs();
      pages_.reset();
      CloseSampleHole(dir_);
      PLAT_SetTestClock(nullptr);
    }
    HwTest::TearDown();
  }

  // Plays the recording back frame by frame through the running mover until
  // its chain is done; the pictures at `shots` go to `pictures`.
  void Play(const std::vector<int> &shots, std::vector<testsupport::RgbImage> &pictures, bool window) {
    ShotCameraMover *m = gActiveCameraMover;
    ASSERT_NE(m, nullptr);
    int current = m->cameraList.sequence->current;
    uint32_t done = 0;
    for (int frame = 0; frame < 200 && !done; ++frame) {
      ReplaySeek(std::min(frame, 60));
      gNow += 40;
      m->Update(&done, gNow);
      if (m->cameraList.sequence->current != current) {
        current = m->cameraList.sequence->current;
        gFilmLog.push_back("hand-over at " + std::to_string(std::min(frame, 60)));
      }
      if (std::find(shots.begin(), shots.end(), frame) == shots.end()) continue;
      if (window) {
        const JW_Rect &r = gCameraWindowRect;
        const WINDOW *w = gPageWorlds[gWorkPage].window;
        std::vector<uint16_t> px;
        for (int row = r.top; row < r.bottom; ++row)
          for (int col = r.left; col < r.right; ++col)
            px.push_back(reinterpret_cast<const uint16_t *>(w->pixels + row * w->pitch)[col]);
        pictures.push_back(testsupport::RgbFrom565(px.data(), r.right - r.left, r.bottom - r.top, r.right - r.left));
      } else {
        std::vector<uint16_t> picture(800 * 600, 0);
        DROVAK.window(DROVAK_WINDOW_HIDDEN);
        DROVAK.flushwindow();
        ReadScreenRect(gScreenRect, 800, 600, picture.data(), 0);
        pictures.push_back(testsupport::RgbFrom565(picture.data(), 800, 600, 800));
      }
    }
    ASSERT_EQ(done, 1u);
    gFilmLog.push_back("end");
  }
  void Compare(const std::vector<testsupport::RgbImage> &pictures, const std::string &stem) {
    for (size_t i = 0; i < pictures.size(); ++i) {
      const std::string name = stem + std::to_string(i) + ".png";
      const auto match = testsupport::MatchReference(pictures[i], std::string(SCENE_TEST_SOURCE_DIR) + "/" + name,
                                                     40.0, (dir_ / name).string());
      EXPECT_TRUE(match.matched) << match.message;
    }
  }

  static uint32_t gNow;
  PlatTestClock clock_;
  std::filesystem::path dir_;
  std::optional<ScreenPages> pages_;
  FilmGame *game_ = nullptr;
  Vec3 savedAim_{};
  GolfPlayer player_;
};
uint32_t Film::gNow = 1000;

TEST_P(Film, FullScreenDriveFromTheTeeThenThePin) {
  gGolfPrefs.SetFullCamera(1);
  ASSERT_EQ(StartShotCamera(kFullDefaultCam, 0), 1);
  ASSERT_EQ(gActiveCameraMover, &gFullScreenCameraMover);
  ShotCameraList &list = gFullScreenCameraMover.cameraList;
  ASSERT_EQ(list.sequence->total, 2);
  gFilmLog.push_back("chain " + std::to_string(list.sequence->cameras[0]->kind) + " " +
                     std::to_string(list.sequence->cameras[1]->kind));
  gActiveCameraMover->Begin();
  EXPECT_EQ(gAnimList.in3D, 1u);
  std::vector<testsupport::RgbImage> pictures;
  Play({30, 62}, pictures, false);
  gActiveCameraMover->RefreshLieDisplay();
  gActiveCameraMover->Finish();
  gActiveCameraMover = nullptr;
  EXPECT_EQ(gAnimList.in3D, 0u);
  EXPECT_EQ(gAnimList.entries[0].object, nullptr);
  EXPECT_EQ(gFilmLog, (std::vector<std::string>{"start 21", "chain 21 30", "start 30", "hand-over at 60", "end",
                                                "lie display first"}))
      << ::testing::PrintToString(gFilmLog);
  ASSERT_EQ(pictures.size(), 2u);
  Compare(pictures, "camera_full_");
}

TEST_P(Film, WindowDriveDrawsItsFrameOnce) {
  gGolfPrefs.SetFullCamera(1);
  gGolfPrefs.SetPipCamera(0);
  ASSERT_EQ(StartShotCamera(kPipDefaultCam, 0), 1);
  ASSERT_EQ(gActiveCameraMover, &gPipCameraMover);
  ShotCameraList &list = gPipCameraMover.cameraList;
  ASSERT_EQ(list.sequence->total, 2);
  EXPECT_EQ(list.sequence->cameras[0]->kind, kPipStaticCam);
  EXPECT_EQ(list.sequence->cameras[1]->kind, kPipTransitionPinCam);
  gActiveCameraMover->Begin();
  // The first frames stay empty; then the frame is drawn around the window
  // once: a mark painted over it stays.
  ReplaySeek(0);
  uint32_t done = 0;
  gPipCameraMover.Update(&done, gNow += 40);
  EXPECT_EQ(gPipCameraMover.IsFrameDrawn(), 0u);
  ReplaySeek(1);
  gPipCameraMover.Update(&done, gNow += 40);
  ASSERT_EQ(gPipCameraMover.IsFrameDrawn(), 1u);
  WINDOW *w = gPageWorlds[gWorkPage].window;
  const JW_Rect frame = GetShadowedRect(gCameraWindowRect);
  uint16_t &corner = reinterpret_cast<uint16_t *>(w->pixels + frame.top * w->pitch)[frame.left];
  corner = 0x1234;
  std::vector<testsupport::RgbImage> pictures;
  Play({20, 62}, pictures, true);
  EXPECT_EQ(corner, 0x1234);
  gActiveCameraMover->RefreshLieDisplay();
  gActiveCameraMover->Finish();
  gActiveCameraMover = nullptr;
  ASSERT_EQ(pictures.size(), 2u);
  Compare(pictures, "camera_window_");
}

TEST_P(Film, TheSoftwareRendererStartsNoFullScreenMover) {
  gHardware3DMode = 0;
  gGolfPrefs.SetFullCamera(1);
  EXPECT_EQ(StartShotCamera(kFullDefaultCam, 0), 0);
  EXPECT_EQ(gActiveCameraMover, nullptr);
  EXPECT_EQ(gAnimList.entries[0].object, nullptr);
  gHardware3DMode = 1;
}

TEST_P(Film, AShotFromTheGreenGetsTheFirstReverseKindAndAPuttCamera) {
  player_.record.position = player_.record.ballAnim.ball.position = gPin;
  ASSERT_EQ(player_.IsBallOnGreenOrFringe(), 1);
  ResetCameraKindCounters();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(NextReverseBallCamKind(0), kFullReverseBallCam);
  RegisterCameraClass(CameraClass::kBall, MakeTee);
  ViewProjection view;
  ShotCameraList list;
  const int32_t automatic = kFullAutoCam;
  list.Build(&view, &automatic);  // no pin transition after a shot from the green
  ASSERT_EQ(list.sequence->total, 1);
  EXPECT_EQ(list.sequence->cameras[0]->kind, kFullReverseBallCam);  // the first putt kind
  RegisterCameraClass(CameraClass::kBall, nullptr);
}

TEST_P(Film, AShotEndingOutOfBoundsLeavesTheMoverIdle) {
  gShotRestPoint = {gTee.x + 5000.0f, gTee.y, 0.0f};  // off the hole's grid
  gGolfPrefs.SetFullCamera(1);
  gGolfPrefs.SetPipCamera(0);
  ASSERT_EQ(StartShotCamera(kPipDefaultCam, 0), 1);
  EXPECT_EQ(gPipCameraMover.active, 0);
  EXPECT_EQ(gAnimList.entries[0].object, nullptr);
  ReplaySeek(30);
  gPipCameraMover.frameDrawn = 0;
  uint32_t done = 0;
  gPipCameraMover.Update(&done, gNow += 40);
  EXPECT_EQ(gPipCameraMover.IsFrameDrawn(), 0u);  // nothing drawn
  EXPECT_EQ(gFilmLog, (std::vector<std::string>{"start 12"}));  // the chain is not stepped
  gActiveCameraMover = nullptr;
}

// A texture sent to the module: its pool (side and format) and the key its
// record took.
struct Upload {
  int side = 0, format = 0;
  uint32_t key = 0;
  bool operator==(const Upload &) const = default;
};
std::vector<Upload> gUploads;
int32_t (*gPassUpload)(uint32_t, const void *, const uint32_t *) = nullptr;
int32_t NoteUpload(uint32_t handle, const void *pixels, const uint32_t *palette) {
  for (const TexturePool *p = GetTexturePoolList(); p && handle != 0; p = p->next)
    for (const TextureRecord &r : p->records)
      if (r.handle == handle) gUploads.push_back({p->widthLess1 + 1, p->format, r.key});
  return gPassUpload(handle, pixels, palette);
}

// The tee view the player looks at before the shot, then the film of the
// shot: its first 15 frames draw from the textures the tee view sent to the
// module and send none of them again, and no object image goes twice in the
// whole film. The hole's start packed the object images into the object
// pools, so the film's object kinds never take each other's textures one
// object after another (with images left at their own sizes a hundred of
// them went again every frame). Terrain tiles may come back later in a long
// film, when the pool's oldest tiles were lent to new ones.
TEST_P(Film, TheFirstFramesReuseWhatTheTeeViewUploaded) {
  gNow = 2'000'000'000u;  // a player long at the game
  gPassUpload = DROVAK.tupdate;
  DROVAK.tupdate = NoteUpload;
  gUploads.clear();
  PlaceViewToward(&gMainView, gTee, 4.0f, gTee.z + 2.0f, gPin);
  ASSERT_EQ(RenderMainView(false, true), 0);
  const size_t teeView = gUploads.size();
  const HardwareTextureSettings s = HardwareTextures();
  const auto objectImage = [&](const Upload &u) {
    return u.format == s.objectFormat && u.key >= kObjectTextureKeyBase && u.key < 0x80000000u;
  };
  EXPECT_GT(std::count_if(gUploads.begin(), gUploads.end(), objectImage), 0);

  gGolfPrefs.SetFullCamera(1);
  ASSERT_EQ(StartShotCamera(kFullDefaultCam, 0), 1);
  ShotCameraMover *m = gActiveCameraMover;
  m->Begin();
  uint32_t done = 0;
  std::vector<size_t> frameEnds;  // the uploads made by the end of each frame
  for (int frame = 0; frame < 200 && !done; ++frame) {
    ReplaySeek(std::min(frame, 60));
    m->Update(&done, gNow += 40);
    frameEnds.push_back(gUploads.size());
  }
  DROVAK.tupdate = gPassUpload;
  ASSERT_EQ(done, 1u);
  ASSERT_GT(frameEnds.size(), 15u);
  for (size_t i = teeView; i < gUploads.size(); ++i) {
    const Upload &u = gUploads[i];
    const size_t frame = size_t(std::upper_bound(frameEnds.begin(), frameEnds.end(), i) - frameEnds.begin());
    if (frame >= 15 && !objectImage(u)) continue;
    EXPECT_EQ(std::find(gUploads.begin(), gUploads.end(), u) - gUploads.begin(), std::ptrdiff_t(i))
        << "frame " << frame << " sent the " << u.side << "-texel texture of format " << u.format << " and key "
        << u.key << " again";
  }
  m->Finish();
  gActiveCameraMover = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Kinds, Film, ::testing::Values(4));

}  // namespace
