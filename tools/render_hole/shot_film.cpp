#include "shot_film.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "app/winmain.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/shot_sequence.h"
#include "gfx/cora/gfx_report.h"
#include "gfx/cora/window.h"
#include "gfx/drovak/drovak.h"
#include "hole_view.h"
#include "hud/shot/replay_buffer.h"
#include "platform/platform.h"
#include "scene/anims/anim_list.h"
#include "scene/cameras/camera.h"
#include "scene/cameras/camera_kinds.h"
#include "scene/cameras/camera_mover.h"
#include "scene/cameras/camera_sequence.h"
#include "scene/cameras/shot_cameras.h"
#include "scene/cameras/transition_camera.h"
#include "scene/frame_detail.h"
#include "scene/hardware/hw_prims.h"
#include "scene/view.h"
#include "sys/appstate.h"
#include "sys/golf_prefs.h"
#include "sys/util/rand.h"

namespace render_hole {

namespace {

constexpr int kSamples = 40;     // the recording: kSamples + 1 records
constexpr uint32_t kFrameMs = 40;
uint32_t gFilmNow = 1000;

class FilmGame : public GameModeBase {};

void AppendView(std::string &out, int frame, const ViewProjection &v, int32_t camera) {
  char line[200];
  std::snprintf(line, sizeof line, "%3d eye %.3f %.3f %.3f heading %u focal %.3f centre %.3f %.3f camera %d\n",
                frame, static_cast<double>(v.eyeX), static_cast<double>(v.eyeY),
                static_cast<double>(v.eyeAbsHeight), v.heading, static_cast<double>(v.focal),
                static_cast<double>(v.centerXf), static_cast<double>(v.centerYf), static_cast<int>(camera));
  out += line;
}

testsupport::RgbImage Grab(bool window) {
  std::vector<uint16_t> screen(size_t(gScreenWidth) * gScreenHeight, 0);
  DROVAK.window(DROVAK_WINDOW_HIDDEN);
  DROVAK.flushwindow();
  ReadScreenRect(gScreenRect, gScreenWidth, gScreenHeight, screen.data(), 0);
  if (!window) return testsupport::RgbFrom565(screen.data(), gScreenWidth, gScreenHeight, gScreenWidth);
  // The window's own picture is drawn into the work page.
  const JW_Rect &r = gCameraWindowRect;
  const WINDOW *w = gPageWorlds[gWorkPage].window;
  std::vector<uint16_t> px;
  for (int row = r.top; row < r.bottom; ++row)
    for (int col = r.left; col < r.right; ++col)
      px.push_back(reinterpret_cast<const uint16_t *>(w->pixels + row * w->pitch)[col]);
  return testsupport::RgbFrom565(px.data(), r.right - r.left, r.bottom - r.top, r.right - r.left);
}

// The frames no picture is taken of are placed but not drawn: while one
// lives, the module's draws do nothing. Its textures, states and window are
// kept as ever, and every frame is drawn whole, so the frames that are
// drawn come out the same; a film then takes a few pictures' time.
class DrawsSkipped {
 public:
  DrawsSkipped() : saved_(DROVAK) {
    DROVAK.drawline = [](const DROVAK_vertex *, const DROVAK_vertex *) { return int32_t{1}; };
    DROVAK.drawpoint = [](const DROVAK_vertex *) { return int32_t{1}; };
    DROVAK.drawquad = [](const DROVAK_vertex *, const DROVAK_vertex *, const DROVAK_vertex *,
                         const DROVAK_vertex *) { return int32_t{1}; };
    DROVAK.drawtri = [](const DROVAK_vertex *, const DROVAK_vertex *, const DROVAK_vertex *) { return int32_t{1}; };
    for (auto *mesh : {&DROVAK.drawlinemesh, &DROVAK.drawlinestrip, &DROVAK.drawpointmesh, &DROVAK.drawquadmesh,
                       &DROVAK.drawtrifan, &DROVAK.drawtrimesh, &DROVAK.drawtristrip})
      *mesh = [](int32_t, const DROVAK_vertex *, const uint32_t *) { return int32_t{1}; };
  }
  ~DrawsSkipped() {
    DROVAK.drawline = saved_.drawline;
    DROVAK.drawpoint = saved_.drawpoint;
    DROVAK.drawquad = saved_.drawquad;
    DROVAK.drawtri = saved_.drawtri;
    DROVAK.drawlinemesh = saved_.drawlinemesh;
    DROVAK.drawlinestrip = saved_.drawlinestrip;
    DROVAK.drawpointmesh = saved_.drawpointmesh;
    DROVAK.drawquadmesh = saved_.drawquadmesh;
    DROVAK.drawtrifan = saved_.drawtrifan;
    DROVAK.drawtrimesh = saved_.drawtrimesh;
    DROVAK.drawtristrip = saved_.drawtristrip;
  }
  DrawsSkipped(const DrawsSkipped &) = delete;
  DrawsSkipped &operator=(const DrawsSkipped &) = delete;

 private:
  const DROVAK_entries saved_;
};

}  // namespace

bool FilmShot(const ShotRequest &request, ShotFilm &out, std::string &error) {
  out = ShotFilm{};
  const bool chip = request.chip;
  const bool selected = request.fullPreference > 0;
  // The game's request for a full-screen preference is the full-screen
  // default kind.
  const int32_t kind = selected ? kFullDefaultCam : request.kind;
  float tx = 0, ty = 0;
  if (!TeePoint(0, tx, ty)) {
    error = "the hole has no first tee";
    return false;
  }
  if (!selected && CameraClassForKind(kind) == CameraClass::kNone) {
    error = "no camera films kind " + std::to_string(kind);
    return false;
  }
  bool window = kind < kPipDefaultCam;
  const PlatTestClock clock{[] { return gFilmNow; }, [](uint32_t ms) { gFilmNow += ms; }};
  gFilmNow = 1000;
  PLAT_SetTestClock(&clock);
  JW_GraphicsWorld saved[3];
  for (int i = 0; i < 3; ++i) {
    saved[i] = gPageWorlds[i];
    gPageWorlds[i].window = WINDOW_make(gScreenWidth, gScreenHeight, 16, GFX_defaultblockflags());
    gPageWorlds[i].depthWindow = WINDOW_make(gScreenWidth, gScreenHeight, 16, GFX_defaultblockflags());
    gPageWorlds[i].bounds = gScreenRect;
  }
  const int32_t savedPages[3] = {gWorkPage, gSparePage, gBackgroundPage};
  gWorkPage = 0, gSparePage = 1, gBackgroundPage = 2;
  const int savedUpdates = gScreenUpdatesEnabled;
  gScreenUpdatesEnabled = 0;
  SetAppActive();
  InstallShotCameraClasses();
  // Every film starts from the same cursor, variation and detail.
  gRandomIndex = 37;
  gShotCameraVariation = 128;
  gCameraFrameStats = CameraFrameStats();
  gDetailBlend = gDetailA = gDetailB = 1.0f;
  gPublishedDetailA = gPublishedDetailB = 1;
  gGolfPrefs.SetPipCamera(2);  // the arrival at the hole is only looked for with a window camera chosen
  if (selected) gGolfPrefs.SetFullCamera(request.fullPreference);

  FilmGame game;
  game.gameActive = 1;
  GameModeBase *savedGame = gCurrentGame;
  gCurrentGame = &game;
  game.courseSelection.pinSet = 0;
  Vec3 pin;
  game.GetPinPosition(&pin);
  pin.z = TerrainHeightAt(pin.x, pin.y);
  const Vec3 tee{tx, ty, TerrainHeightAt(tx, ty)};
  const float toPin = std::hypot(pin.x - tee.x, pin.y - tee.y);
  const float ux = (pin.x - tee.x) / toPin, uy = (pin.y - tee.y) / toPin;
  Vec3 lie = tee, rest{tee.x + 0.7f * (pin.x - tee.x), tee.y + 0.7f * (pin.y - tee.y), 0.0f};
  float top = 25.0f;
  const bool putt = request.puttYards > 0.0f;
  if (putt) {
    // From the pin toward the tee turned by the bearing, out to the lie; the
    // ball stops two yards short of the pin and half a yard to the right of
    // the line, missing the hole.
    const float a = request.puttBearing * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
    const float vx = -(c * ux - s * uy), vy = -(s * ux + c * uy);
    lie = {pin.x + request.puttYards * vx, pin.y + request.puttYards * vy, 0.0f};
    lie.z = TerrainHeightAt(lie.x, lie.y);
    if ((TerrainSurfaceDetailAt(lie.x, lie.y) & 0xF0) != kSurfGreen) {
      error = "the putt's lie is off the green";
      return false;
    }
    rest = {pin.x + 2.0f * vx + 0.5f * vy, pin.y + 2.0f * vy - 0.5f * vx, 0.0f};
    top = 0.0f;
  } else if (chip) {
    lie = {pin.x - 35.0f * ux, pin.y - 35.0f * uy, 0.0f};
    lie.z = TerrainHeightAt(lie.x, lie.y);
    rest = {pin.x + 0.8f * ux - 0.4f * uy, pin.y + 0.8f * uy + 0.4f * ux, 0.0f};
    top = 6.0f;
  } else if (request.pinOffLine >= 0.0f) {
    // The pin lies 25 yards from the rest point along the line of the shot
    // turned to the left by the angle.
    const float a = request.pinOffLine * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
    rest = {pin.x - 25.0f * (c * ux - s * uy), pin.y - 25.0f * (s * ux + c * uy), 0.0f};
  }
  rest.z = TerrainHeightAt(rest.x, rest.y);
  out.rest = rest;
  out.pin = pin;
  out.lie = lie;
  out.restFrame = kSamples;
  GolfPlayer player;
  player.record.position = lie;
  player.record.ballAnim.ball.position = lie;
  SetCurrentPlayer(&player);
  const Vec3 savedAim = gShotAimPoint;
  gShotAimPoint = chip || putt ? pin : rest;
  gShotRestPoint = rest;
  gShotDistance = std::hypot(rest.x - lie.x, rest.y - lie.y);

  ReplayStopRecording(false);
  bool ok = ReplayBeginRecording(0) == 0;
  // The drive flies the whole way; the chip lands at sample 28 and rolls.
  constexpr int kChipLanding = 28;
  const int apex = chip ? kChipLanding / 2 : kSamples / 2;
  for (int i = 0; ok && i <= kSamples; ++i) {
    float along = static_cast<float>(i) / kSamples, s = along;
    if (putt) {
      // A putt rolls all the way, slowing to a stop.
      along = 1.0f - (1.0f - along) * (1.0f - along);
    } else if (chip) {
      s = std::min(1.0f, static_cast<float>(i) / kChipLanding);
      along = i <= kChipLanding ? 0.85f * s
                                : 0.85f + 0.15f * static_cast<float>(i - kChipLanding) / (kSamples - kChipLanding);
    }
    Vec3 p{lie.x + along * (rest.x - lie.x), lie.y + along * (rest.y - lie.y), 0.0f};
    p.z = TerrainHeightAt(p.x, p.y) + 4.0f * top * s * (1.0f - s);
    uint8_t state[kReplayStateBytes] = {};
    state[kReplayLieByte] = static_cast<uint8_t>(TerrainSurfaceDetailAt(p.x, p.y) >> 4);
    ReplayAddRecord(static_cast<uint32_t>(100 * i), p, state, nullptr);
  }
  if (ok) {
    ReplayEndRecording(100 * kSamples);
    ReplayRewind();
  } else {
    error = "the recording could not start";
  }

  if (ok) {
    gMainView = ViewProjection();
    gMainView.SetViewport(gScreenRect, nullptr, 0, 0);
    gMainView.SetHeading(HeadingBetween(lie, pin));
    gMainView.PlaceEye(lie.x, lie.y, lie.z);
    gMainView.FaceToward(pin);
    if (putt) {
      // A turn's view: its focus on the ball, facing the pin, the eye placed
      // behind from the turn's offsets.
      gMainView.focusX = lie.x;
      gMainView.focusY = lie.y;
      gMainView.baseHeight = lie.z;
      gMainView.FaceToward(pin);
      gMainView.SetOffsets(request.mainSide, request.mainBack);
      gMainView.CenterOnScreen();
      gMainView.UpdateFromOffsets();
    }
    out.address = gMainView;
    ShotCameraMover *mover = window ? static_cast<ShotCameraMover *>(&gPipCameraMover) : &gFullScreenCameraMover;
    if (selected) {
      const ShotServices savedServices = gShotServices;
      InstallShotServices();
      player.SelectShotCamera();
      gShotServices = savedServices;
      mover = static_cast<ShotCameraMover *>(gActiveCameraMover);
      window = mover == &gPipCameraMover;
    } else {
      gActiveCameraMover = mover;
      mover->StartShot(kind, 0);
    }
    if (!mover) {
      error = "the request started no camera";
      ok = false;
    }
  }
  if (ok) {
    ShotCameraMover *mover = static_cast<ShotCameraMover *>(gActiveCameraMover);
    CameraSequence *seq = mover->cameraList.sequence;
    for (int i = 0; seq && i < seq->total; ++i) out.chain += (i ? " " : "") + std::to_string(seq->cameras[i]->kind);
    mover->Begin();
    uint32_t done = 0;
    for (int frame = 0; frame < 120 && !done; ++frame) {
      const int sample = std::min(frame, kSamples);
      ReplaySeek(sample);
      const ReplayRecord &r = ReplayGetRecord(sample);
      player.record.ballAnim.ball.position = r.position;
      player.record.ballAnim.ball.surfaceType = r.state[kReplayLieByte];
      gFilmNow += kFrameMs;
      // The chain hands over after the frame's placement: the camera current
      // before the update places this frame.
      seq = mover->cameraList.sequence;
      const Camera *placer = seq ? seq->Current() : nullptr;
      const ViewProjection before = mover->moverView;
      {
        // Pictures are kept of the launch, the apex, the rest and the
        // glide's last frame (one of the glide's).
        const bool pictured = frame == 0 || frame == apex || frame == kSamples ||
                              dynamic_cast<const TransitionPinCamera *>(placer) != nullptr;
        std::optional<DrawsSkipped> skipped;
        if (!pictured) skipped.emplace();
        mover->Update(&done, gFilmNow);
      }
      AppendView(out.views, frame, mover->moverView, placer ? placer->kind : 0);
      ShotFilm::BallSeen seen;
      seen.ahead = mover->moverView.WorldToScreen(player.record.ballAnim.ball.position, seen.at) > 0.0f;
      out.ball.push_back(seen);
      if (frame == 0 || frame == apex || frame == kSamples) out.frames.push_back(Grab(window));
      const auto *glide = dynamic_cast<const TransitionPinCamera *>(placer);
      if (glide && out.glideFirst < 0) {
        out.glideFirst = frame;
        out.glideMs = glide->duration;
        out.glideFrom = before;
        out.glideTo = glide->targetView;
      }
      if (glide && out.glideLast < 0 && glide->IsComplete()) {
        out.glideLast = frame;
        out.glideEnd = Grab(window);
      }
    }
    mover->RefreshLieDisplay();
    mover->Finish();
    out.finished = done != 0;
  }
  ResetCameraMovers();
  AnimListClear();
  gActiveCameraMover = nullptr;
  ReplayStopRecording(true);
  SetCurrentPlayer(nullptr);
  gCurrentGame = savedGame;
  gShotAimPoint = savedAim;
  gShotRestPoint = {};
  gShotDistance = 0.0f;
  gGolfPrefs = GolfPrefs();
  for (int i = 0; i < 3; ++i) {
    WINDOW_destroy(gPageWorlds[i].window);
    WINDOW_destroy(gPageWorlds[i].depthWindow);
    gPageWorlds[i] = saved[i];
  }
  gWorkPage = savedPages[0], gSparePage = savedPages[1], gBackgroundPage = savedPages[2];
  gScreenUpdatesEnabled = savedUpdates;
  PLAT_SetTestClock(nullptr);
  return ok;
}

}  // namespace render_hole
