// A full 1,300-record flight of the ball played back in 2-D at 800 x 600
// over the first sample hole. The hole's view is drawn first as the game
// draws it before a shot: through the renderer module into the work page
// with its depth image, then copied into the clean page every erase
// restores from. The flight is the ball's own physics from the tee toward
// the pin, recorded by the replay buffer's recorder with the longest time
// step that fills the buffer (its last records the end of the roll; the
// counters tell whether the ball rested on the last one). Per frame:
// the ball's erase, its update and draw (ball, shadow, trail, through the
// depth image) and the present of what was touched; beside it, memcpy of
// the rectangles each frame touched (what such a frame must move at least).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "course/physics/phys_world.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "gfx/shapes/brush.h"
#include "hud/shot/replay_buffer.h"
#include "scene/anims/anim_list.h"
#include "scene/anims/ball_anim.h"
#include "scene/render_view.h"
#include "sys/archive/archive_mount.h"
#include "sys/jw/jw_mem.h"

// After the ball's headers: the scene back end names a function as the
// ball links name a record.
#include "bench_hole.h"

namespace {

using benchhole::kH;
using benchhole::kW;

uint32_t gNow = 0;
uint32_t BenchClock() { return gNow; }

struct Flight {
  std::unique_ptr<GolfPlayer> player;
  uint32_t stepMs = 0;  // between records
  float carried = 0;    // yards from the tee to the last record
  bool rested = false;  // the ball was at rest on the last record
  // Per frame: the rectangles the ball erased and drew.
  std::vector<std::vector<JW_Rect>> touched;
  int shadowFrames = 0, maxBallPixels = 0;
};

bool Empty(const JW_Rect &r) { return r.left >= r.right || r.top >= r.bottom; }

// The ball launched from the tee toward the pin as a drive, its flight
// recorded at `dt` seconds a step: the records made.
int RecordDrive(const Vec3 &tee, const Vec3 &toward, float dt, Vec3 &rest, bool &resting) {
  BallState ball;
  ball.SetPosition(tee);
  const Vec3 v{60.0f * toward.x, 60.0f * toward.y, 16.0f};
  ball.SetVelocity(v);
  ball.SetSpin(v, 4.0f, 45.0f);
  ball.LoadAirConstants();
  ReplayStopRecording(false);
  if (ReplayBeginRecording(0) != 0) return 0;
  const uint32_t duration = ReplayRecordBallFlight(ball, dt);
  ReplayEndRecording(duration);
  rest = ball.position;
  resting = !ball.IsInFlight();
  return ReplayGetCount();
}

// The longest step (from the game's 25 ms down, 0.5 % at a time) whose
// recorded drive fills the buffer: the buffer fills as the ball rolls out
// its last inches or comes to rest. Where the roll ends shifts a little
// with every step length, so the count is found by trying, not halving.
bool RecordFullBuffer(const Vec3 &tee, const Vec3 &toward, Flight &f) {
  Vec3 rest{};
  for (float dt = 0.025f; dt > 0.001f; dt *= 0.995f)
    if (RecordDrive(tee, toward, dt, rest, f.rested) == kReplayCapacity) {
      f.stepMs = uint32_t(std::lround(dt * 1000.0f));
      f.carried = std::hypot(rest.x - tee.x, rest.y - tee.y);
      return true;
    }
  return false;
}

// The renderer module and hole 1 of the sample course bound for the scene
// (as the game runs without a software scene), the display and its pages,
// the ball banks of the in-game art, the main view 6 yards behind the tee
// facing the pin drawn into the work and clean pages, and the drive
// recorded into the replay buffer.
Flight *Start() {
  static std::unique_ptr<Flight> flight;
  static const bool ok = [] {
    benchhole::Views views{};
    if (!benchhole::StartHole(views)) return false;
    SetAppActive();
    gAnimIn3DMode = 0;  // the ball is drawn in 2-D, through the depth image
    gScreenUpdatesEnabled = 1;
    if (JW_CreateDisplay(nullptr, &gScreenRect, 16) != 1) return false;
    BrushInitScratch();
    // The scaled sprites' cache, at the size the game's start makes it.
    if (!gGolferCache) gGolferCache = JW_MemNewHandle((kH * 3 / 4) * (kW * 3 / 4) + 1056u, 512);
    static const PlatTestClock clock{BenchClock, [](uint32_t ms) { gNow += ms; }};
    PLAT_SetTestClock(&clock);
    static JW_FileSpec art{};
    JW_GetAppFolderSpec(&art);
    JW_AppendFolder(&art, "|DATA|UI800");
    if (MountArchive(&art, "ui.viv") != 0 || PrepareBallImages() != 0) return false;
    if (gBallAero.drag.count == 0) BuildAeroTables(gBallAero);

    const auto *header = static_cast<const HoleHeader *>(JW_MemLockHandle(gHoleHeader));
    Vec3 pin, tee;
    CellCenterPoint(header->pins[0], pin);
    CellCenterPoint(header->tees[0], tee);
    JW_MemUnlockHandle(gHoleHeader);
    tee.z = TerrainHeightAt(tee.x, tee.y);
    const float d = std::hypot(pin.x - tee.x, pin.y - tee.y);
    const Vec3 toward{(pin.x - tee.x) / d, (pin.y - tee.y) / d, 0.0f};

    gMainView.SetHeading(HeadingBetween(tee, pin));
    gMainView.PlaceEye(tee.x - 6.0f * toward.x, tee.y - 6.0f * toward.y, tee.z);
    gMainView.UpdateTransform();
    gPrimaryView = &gMainView;
    if (RenderMainView(false, true) != 0) return false;
    JW_CopyWorldRect(&gPageWorlds[gBackgroundPage], &gScreenRect, &gPageWorlds[gWorkPage], &gScreenRect);
    JW_AddDirtyRect(&gScreenRect);
    JW_UpdateScreen();

    flight = std::make_unique<Flight>();
    if (!RecordFullBuffer(tee, toward, *flight)) return false;
    flight->player = std::make_unique<GolfPlayer>();
    flight->player->record.flags = 1;
    flight->player->record.club = 0;
    gCurrentPlayer = flight->player.get();
    gShotAimPoint = pin;
    return true;
  }();
  return ok ? flight.get() : nullptr;
}

// Seconds per frame (printed with its SI prefix: u for microseconds).
benchmark::Counter PerFrame() {
  return benchmark::Counter(kReplayCapacity, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The rectangles of the ball's parts drawn now: what the next erase
// restores (the shadow one pixel wider and taller, as Erase takes it).
void NoteDrawn(const BallAnim &ball, std::vector<JW_Rect> &into) {
  if (ball.shadowDrawn)
    into.push_back({ball.shadowRect.left, ball.shadowRect.top, ball.shadowRect.right + 1, ball.shadowRect.bottom + 1});
  if (ball.ballDrawn) into.push_back(ball.ballRect);
}

// One playback of the whole flight, a frame per record; the touched
// rectangles noted when asked.
void PlayFlight(Flight &f, bool note) {
  BallAnim &ball = f.player->record.ballAnim;
  gNow = 0;
  ball.Reset();
  ball.Set3DMode(0);
  ball.SetView(&gMainView);
  ball.Launch();
  uint32_t done = 0;
  for (int k = 0; k < kReplayCapacity; ++k) {
    gNow = uint32_t(k) * f.stepMs;
    std::vector<JW_Rect> rects;
    if (note) NoteDrawn(ball, rects);  // erased by this update
    ball.Update(&done, gNow);          // erases the last picture, steps and draws
    JW_UpdateScreen();
    if (!note) continue;
    NoteDrawn(ball, rects);
    f.shadowFrames += ball.shadowDrawn ? 1 : 0;
    if (ball.ballDrawn) f.maxBallPixels = std::max(f.maxBallPixels, ball.ballRect.right - ball.ballRect.left);
    f.touched.push_back(std::move(rects));
  }
  ball.Erase();
  JW_UpdateScreen();
}

void BM_BallFlightPlayback2D(benchmark::State &state) {
  Flight *f = Start();
  if (!f) return state.SkipWithError("no renderer module or sample hole");
  for (auto _ : state) PlayFlight(*f, false);
  state.counters["s/frame"] = PerFrame();
  state.counters["ms/record"] = f->stepMs;
  state.counters["yards"] = f->carried;
  state.counters["at rest"] = f->rested ? 1 : 0;
}
BENCHMARK(BM_BallFlightPlayback2D)->Unit(benchmark::kMillisecond)->UseRealTime();

// memcpy of the rectangles each frame touched, row by row, between two
// 800 x 600 16-bit pages.
void BM_MemcpyTouchedRects(benchmark::State &state) {
  Flight *f = Start();
  if (!f) return state.SkipWithError("no renderer module or sample hole");
  if (f->touched.empty()) PlayFlight(*f, true);
  std::vector<uint16_t> from(size_t(kW) * kH, 0x1234), to(size_t(kW) * kH);
  int64_t bytes = 0;
  for (auto _ : state)
    for (const std::vector<JW_Rect> &frame : f->touched) {
      for (const JW_Rect &r : frame) {
        if (Empty(r)) continue;
        const int left = std::max(r.left, 0), right = std::min(r.right, kW);
        for (int y = std::max(r.top, 0); y < std::min(r.bottom, kH) && left < right; ++y) {
          std::memcpy(&to[size_t(y) * kW + left], &from[size_t(y) * kW + left], size_t(right - left) * 2);
          bytes += (right - left) * 2;
        }
      }
      benchmark::ClobberMemory();
    }
  state.counters["s/frame"] = PerFrame();
  state.counters["shadow frames"] = f->shadowFrames;
  state.counters["ball px max"] = f->maxBallPixels;
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_MemcpyTouchedRects)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
