// One filmed frame of the full-screen camera mover at 800 x 600 on the first
// hole of the sample course, its textures set up as the game's hole start
// sets them, through the renderer module of the program folder: the mover's whole frame (the camera chain placing the view, the
// frame statistics, RenderView), the same frame with the drawing left out,
// and RenderView alone with the same view; then one placement by each shot
// camera class and the tower's start at its worst (every pull-in, both
// sight walks) beside that RenderView. The filmed frame prints its frames'
// median, 90th percentile and worst time (ms), beside the like-for-like
// peer: the module's whole work for the same frames played back through
// llvmpipe.
#include <benchmark/benchmark.h>

#include <chrono>

#include <algorithm>
#include <cstdlib>
#include <type_traits>
#include <vector>

#include "app/display_setup.h"
#include "course/course_catalogue.h"
#include "course/course_load.h"
#include "course/holes/hole_files.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/shot_sequence.h"
#include "gfx/drovak/clip.h"
#include "gfx/drovak/drovak_driver.h"
#include "hud/shot/replay_buffer.h"
#include "platform/files_fs.h"
#include "platform/platform.h"
#include "scene/cameras/camera.h"
#include "scene/cameras/camera_mover.h"
#include "scene/cameras/camera_sequence.h"
#include "scene/cameras/shot_cameras.h"
#include "scene/cameras/transition_camera.h"
#include "scene/hardware/hw_backend.h"
#include "scene/hardware/hw_frame.h"
#include "scene/hole_render_data.h"
#include "scene/render_view.h"
#include "scene/scene_course_link.h"
#include "scene/sky.h"
#include "scene/texture_manager.h"
#include "sys/appstate.h"
#include "sys/cora/cora_mem.h"
#include "sys/datafolders.h"
#if QRL_BENCH_LLVMPIPE
#include "frame_replay.h"
#endif

namespace {

Vec3 gFrom, gTo;

// Follows the ball from beside its line, as a ball camera would.
class FollowCamera : public Camera {
 public:
  void Place(ViewProjection *v, const float *position) override {
    const float f = *position;
    const Vec3 at{gFrom.x + f * (gTo.x - gFrom.x), gFrom.y + f * (gTo.y - gFrom.y), gFrom.z};
    PlaceViewToward(v, at, 15.0f, at.z + 5.0f, gTo);
    UpdateGolferFacing(v);
  }
};
Camera *MakeFollow() { return new FollowCamera; }

class Filming : public FullScreenCameraMover {
 public:
  uint32_t IsShotCameraWanted() override { return 1; }
};

GolfPlayer *gPlayer = nullptr;

bool Start() {
  static bool ok = [] {
    if (!MEM_pools[0]) MEM_initdefault();
    PLAT_ForceHeadless(true);
    if (!DROVAKDRIVER_set("!plainpixz.so")) return false;
    DROVAK.setstate(DROVAK_STATE_CALLBACKS, reinterpret_cast<intptr_t>(&DROVAK_callbacktable));
    if (!DROVAK.init()) return false;
#if QRL_BENCH_LLVMPIPE
    benchsupport::FrameRecorder::The().ShadowTextures();
#endif
    gScreenWidth = 800, gScreenHeight = 600, gScreenDepth = 16;
    gScreenRect = {0, 0, 800, 600};
    const int mode = findvideomode(800, 600, 16, 2, 1);
    if (mode == 0 || !DROVAK.setvideomode(mode, 2, DROVAK_DEPTH_16)) return false;
    gDisplayKind = 4;
    gDisplayModeIndex = 1;
    gHardware3DMode = 1;
    gGraphicsPrefs.terrainDetail = 2;
    gGraphicsPrefs.objectTextureDepth = 1;
    SetRendererTextureOptions(4);
    InitRendererWorkImages();
    CLIP_setoutput(nullptr);
    CLIP_setviewport(0, 0, 800, 600, 10.0f, 1.0f / 65535.0f);
    CLIP_setmode(3);
    PLAT_FilesSetRoots({});
    if (SetUpDataFolders() != 0 || BuildCourseCatalogue() != 0) return false;
    const int32_t course = FindCourseByName("HARROW");
    if (course < 0) return false;
    SetCourseLoadLink(&gSceneCourseLink);
    SetSceneDetail(2, 0, 2);
    InitDepthRanges();
    if (LoadCourseFiles(course, 1, false) != 0 || LockHoleRenderData() != 0) return false;
    // The hole start's texture step, as the game takes it: the pools made
    // and grown to the budget, the terrain textures, and the hole's object
    // images packed into the pools. Images left unpacked keep their own
    // sizes and crowd the few textures of the largest classes, which no
    // film in the game does.
    AllocateTextureMemory(0);
    if (!TextureManagerIsActive()) return false;
    if (AllocSceneBuffers() != 0) return false;
    InstallSkyOperations();
    SetAppActive();
    gScreenUpdatesEnabled = 0;  // no display: nothing is presented
    RegisterCameraClass(CameraClass::kStatic, MakeFollow);
    gCurrentGame = new GameModeBase;
    gCurrentGame->GetPinPosition(&gTo);
    const auto *header = static_cast<const HoleHeader *>(JW_MemLockHandle(gHoleHeader));
    CellCenterPoint(header->tees[0], gFrom);
    JW_MemUnlockHandle(gHoleHeader);
    gFrom.z = TerrainHeightAt(gFrom.x, gFrom.y);
    gPlayer = new GolfPlayer;
    gPlayer->record.position = gPlayer->record.ballAnim.ball.position = gFrom;
    SetCurrentPlayer(gPlayer);
    gShotRestPoint = gTo;
    gShotDistance = 200.0f;
    if (ReplayBeginRecording(0) != 0) return false;
    for (int i = 0; i <= 100; ++i) {
      const float f = static_cast<float>(i) / 100.0f;
      const Vec3 p{gFrom.x + f * (gTo.x - gFrom.x), gFrom.y + f * (gTo.y - gFrom.y), 60.0f * f * (1 - f)};
      uint8_t state[kReplayStateBytes] = {};
      ReplayAddRecord(static_cast<uint32_t>(25 * i), p, state, nullptr);
    }
    ReplayEndRecording(2500);
    return true;
  }();
  return ok;
}

void ReportSpread(benchmark::State &state, std::vector<double> times) {
  if (times.empty()) return;
  std::sort(times.begin(), times.end());
  state.counters["median ms"] = 1e3 * times[times.size() / 2];
  state.counters["p90 ms"] = 1e3 * times[std::min(times.size() - 1, times.size() * 9 / 10)];
  state.counters["worst ms"] = 1e3 * times.back();
}

// Texture uploads to the module (the shared palette aside) while counted.
int gUploads = 0;
int32_t (*gModuleUpload)(uint32_t, const void *, const uint32_t *) = nullptr;
int32_t CountedUpload(uint32_t handle, const void *pixels, const uint32_t *palette) {
  if (handle != 0) ++gUploads;
  return gModuleUpload(handle, pixels, palette);
}

// A film of `frames` frames (each frame's time added to `times` when
// given), from the shot's start, as a player sees it.
void Film(int frames, std::vector<double> *times, void (*endFrame)() = nullptr) {
  static Filming mover;
  gActiveCameraMover = &mover;
  mover.StartShot(kFullStaticCam, 0);
  uint32_t now = 1000, done = 0;
  for (int index = 0; index < frames; ++index) {
    const auto started = std::chrono::steady_clock::now();
    ReplaySeek(index % 95);
    mover.Update(&done, now += 20);
    if (times) times->push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    if (endFrame) endFrame();
  }
  // The last frame and the page copies of Finish need page worlds; the
  // mover only leaves the list here.
  AnimListRemove(&mover);
  gActiveCameraMover = nullptr;
}

// Whole films of 95 frames: the first frames' costs show in the worst time,
// and apart: the worst of a film's first 15 frames, and the textures
// uploaded a frame in the first 15 and in the rest. The hole's start is
// drawn first, as a player sees the tee before the shot: the hole's first
// frame (its tiles composed, its textures built) is not a cost of the film.
void BM_FilmedFrameFullScreen(benchmark::State &state) {
  if (!Start()) return state.SkipWithError("no renderer module or sample course");
  Film(1, nullptr);
  std::vector<double> times;
  gModuleUpload = DROVAK.tupdate;
  DROVAK.tupdate = CountedUpload;
  static std::vector<int> uploads;
  uploads.clear();
  for (auto _ : state)
    Film(95, &times, [] {
      uploads.push_back(gUploads);
      gUploads = 0;
    });
  DROVAK.tupdate = gModuleUpload;
  state.counters["s/frame"] =
      benchmark::Counter(95, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  ReportSpread(state, times);
  double firstWorst = 0, firstUploads = 0, laterUploads = 0;
  for (size_t k = 0; k < times.size() && k < uploads.size(); ++k) {
    if (k % 95 < 15) {
      firstWorst = std::max(firstWorst, times[k]);
      firstUploads += uploads[k];
    } else {
      laterUploads += uploads[k];
    }
  }
  const double films = double(times.size() / 95);
  if (films > 0) {
    state.counters["first15 worst ms"] = 1e3 * firstWorst;
    state.counters["first15 uploads/frame"] = firstUploads / (15 * films);
    state.counters["later uploads/frame"] = laterUploads / (80 * films);
  }
}
BENCHMARK(BM_FilmedFrameFullScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

#if QRL_BENCH_LLVMPIPE
// The like-for-like peer: the module's whole work for a film of the same 95
// frames (recorded once through the module) played back through llvmpipe.
void BM_LlvmpipeSameFilmedWork(benchmark::State &state) {
  if (!Start()) return state.SkipWithError("no renderer module or sample course");
  benchsupport::FrameRecorder &recorder = benchsupport::FrameRecorder::The();
  Film(95, nullptr);
  recorder.Start();
  Film(95, nullptr, [] { benchsupport::FrameRecorder::The().EndFrame(); });
  recorder.Stop();
  if (recorder.Frames() != 95 || recorder.Triangles() == 0) return state.SkipWithError("the film was not recorded");
  if (!recorder.PrepareGl(800, 600)) return state.SkipWithError("no EGL software OpenGL");
  std::vector<double> times;
  for (auto _ : state) recorder.PlayGl(times);
  state.counters["s/frame"] =
      benchmark::Counter(95, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  ReportSpread(state, times);
}
BENCHMARK(BM_LlvmpipeSameFilmedWork)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// The same frames with the scene's drawing left out (a software renderer
// that draws nothing): the cameras, the chain and the statistics alone.
void BM_FilmedFrameOutsideRenderView(benchmark::State &state) {
  if (!Start()) return state.SkipWithError("no renderer module or sample course");
  const RenderViewParts saved = gRenderViewParts;
  gRenderViewParts.renderSoftware = [](ViewProjection *, JW_GraphicsWorld *, JW_GraphicsWorld *, const JW_Rect &,
                                       uint32_t, uint32_t, uint32_t, uint32_t) {};
  gHardware3DMode = 0;
  static Filming mover;
  gActiveCameraMover = &mover;
  mover.StartShot(kFullStaticCam, 0);
  uint32_t now = 1000, done = 0;
  int index = 0;
  for (auto _ : state) {
    ReplaySeek(index);
    index = (index + 1) % 95;
    mover.Update(&done, now += 20);
    benchmark::DoNotOptimize(done);
  }
  AnimListRemove(&mover);
  gActiveCameraMover = nullptr;
  gHardware3DMode = 1;
  gRenderViewParts = saved;
}
BENCHMARK(BM_FilmedFrameOutsideRenderView)->Unit(benchmark::kMicrosecond);

// RenderView alone with the film's view: full screen, in the field-of-view
// mode the shot cameras give every filmed frame (1).
void BM_RenderViewFullScreen(benchmark::State &state) {
  if (!Start()) return state.SkipWithError("no renderer module or sample course");
  ViewProjection view = gMainView;
  const uint32_t keep = 1;
  view.SetViewport(gScreenRect, &keep, 0, 1);
  if (view.fovMode != 1) return state.SkipWithError("not the film's field-of-view mode");
  const uint8_t flags = 0;
  const int32_t mode = 0;
  const uint32_t options = 0x28;
  int index = 0;
  for (auto _ : state) {
    const float f = static_cast<float>(index) / 100.0f;
    index = (index + 1) % 95;
    const Vec3 at{gFrom.x + f * (gTo.x - gFrom.x), gFrom.y + f * (gTo.y - gFrom.y), gFrom.z};
    PlaceViewToward(&view, at, 15.0f, at.z + 5.0f, gTo);
    RenderView(&view, nullptr, nullptr, &gScreenRect, &flags, &mode, &options, 1);
  }
}
BENCHMARK(BM_RenderViewFullScreen)->Unit(benchmark::kMicrosecond);

// One placement by each shot camera class along the same flight (the ball
// halfway and on the green for the hole pop-up), after its start.
template <typename Cam>
void BM_CameraPlace(benchmark::State &state, int32_t kind) {
  if (!Start()) return state.SkipWithError("no renderer module or sample course");
  ViewProjection view = gMainView;
  const uint32_t keep = 1;
  view.SetViewport(gScreenRect, &keep, 0, 0);
  PlaceViewToward(&view, gFrom, 10.0f, gFrom.z + 3.0f, gTo);
  BallState &ball = gPlayer->record.ballAnim.ball;
  ball.position = gFrom;
  Cam camera;
  camera.kind = kind;
  camera.Start(&view);
  if constexpr (std::is_base_of_v<TransitionCamera, Cam>) {
    ViewProjection target = view;
    PlaceViewToward(&target, gTo, 10.0f, gTo.z + 3.0f, gFrom);
    camera.SetTargetView(target);
    camera.SetDuration(1000.0f);  // never done while measured
  }
  ball.position = {0.5f * (gFrom.x + gTo.x), 0.5f * (gFrom.y + gTo.y), 15.0f};
  ball.surfaceType = 7;
  const float t = 0.5f;
  for (auto _ : state) {
    camera.Place(&view, &t);
    benchmark::DoNotOptimize(view.heading);
  }
  ball.position = gFrom;
  ball.surfaceType = 0;
}
void BM_PlaceBall(benchmark::State &s) { BM_CameraPlace<BallCamera>(s, kFullBallCam); }
void BM_PlaceReverseBall(benchmark::State &s) { BM_CameraPlace<BallCamera>(s, kFullReverseBallCam2); }
void BM_PlaceGallery(benchmark::State &s) { BM_CameraPlace<GalleryCamera>(s, kFullGalleryCam); }
void BM_PlaceHolePopup(benchmark::State &s) { BM_CameraPlace<HolePopupCamera>(s, kFullHolePopupCam); }
void BM_PlaceTower(benchmark::State &s) { BM_CameraPlace<TowerCamera>(s, kFullTowerCam); }
void BM_PlaceSnapToPin(benchmark::State &s) { BM_CameraPlace<StaticCamera>(s, kFullSnapToPinCam); }
void BM_PlaceRotate(benchmark::State &s) { BM_CameraPlace<RotateCamera>(s, kFullRotateCam); }
void BM_PlaceTransition(benchmark::State &s) { BM_CameraPlace<TransitionCamera>(s, kFullTransitionCam); }
BENCHMARK(BM_PlaceBall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlaceReverseBall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlaceGallery)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlaceHolePopup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlaceTower)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlaceSnapToPin)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlaceRotate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlaceTransition)->Unit(benchmark::kMicrosecond);

// The tower's start at its worst on a hole of its own: the rest point 20
// yards from the grid's end, so the first stand is off the grid, and a
// wall of trees across the line just past the rest point, so every pull-in
// runs both sight walks until the pull-back gives out.
void BM_TowerStartWorst(benchmark::State &state) {
  if (!Start()) return state.SkipWithError("no renderer module or sample course");
  const TerrainHole saved = gTerrain;
  constexpr int32_t kW = 200, kD = 400;
  std::vector<float> heights(size_t(kW) * kD, 0.0f);
  std::vector<TerrainCell> cells(size_t(kW) * kD, TerrainCell{0, kSurfRough, 0});
  for (int32_t c = 0; c < kW; ++c) cells[size_t(kD / 2 + 181) * kW + c].object = 40;  // trees across y = 181
  SetTerrainGeometry(kW, kD);
  gTerrain.heights = heights.data();
  gTerrain.heightsAreFloat = true;
  gTerrain.cells = cells.data();
  gTerrain.patches = nullptr;
  gTerrain.patchCount = 0;
  BallState &ball = gPlayer->record.ballAnim.ball;
  const Vec3 savedLie = gPlayer->record.position, savedRest = gShotRestPoint;
  gPlayer->record.position = ball.position = {0.0f, -150.0f, 0.0f};
  gShotRestPoint = {0.0f, 180.0f, 0.0f};
  ViewProjection view = gMainView;
  for (auto _ : state) {
    TowerCamera camera;
    camera.kind = kFullTowerCam;
    camera.Start(&view);
    benchmark::DoNotOptimize(camera.standPoint);
  }
  gPlayer->record.position = ball.position = savedLie;
  gShotRestPoint = savedRest;
  gTerrain = saved;
  SetTerrainGeometry(saved.width, saved.depth);
}
BENCHMARK(BM_TowerStartWorst)->Unit(benchmark::kMicrosecond);

}  // namespace
