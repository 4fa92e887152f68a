// A full 1,300-record flight of the ball played back in 2-D on the first
// sample hole at 800 x 600 through the software renderer module: per frame
// the ball's erase, its update and draw (ball, shadow, trail) and the
// present of what was touched; beside it, memcpy of the same touched
// rectangles (the bytes such a frame must move at least).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "../../support/bench_display.h"
#include "course/course_catalogue.h"
#include "course/course_load.h"
#include "course/hole_files.h"
#include "course/terrain.h"
#include "game/current_game.h"
#include "game/golf_player.h"
#include "gfx/jw/jw_graphics.h"
#include "hud/replay_buffer.h"
#include "scene/anim_list.h"
#include "scene/ball_anim.h"
#include "scene/view.h"
#include "sys/archive/archive_mount.h"
#include "sys/jw/jw_mem.h"

namespace {

constexpr uint32_t kStepMs = 10;

uint32_t gNow = 0;
uint32_t BenchClock() { return gNow; }

struct Flight {
  std::unique_ptr<GolfPlayer> player;
  std::vector<JW_Rect> touched;  // per frame: what was erased and drawn
};

// The display, hole 1 of the sample course, the ball banks of the in-game
// art and a 1,300-record flight from the tee toward the pin in the replay
// buffer.
Flight *Start() {
  static std::unique_ptr<Flight> flight;
  static const bool ok = [] {
    if (!benchsupport::StartDisplay()) return false;
    benchsupport::UseSampleFolders();
    static const PlatTestClock clock{BenchClock, [](uint32_t ms) { gNow += ms; }};
    PLAT_SetTestClock(&clock);
    gHardware3DMode = 0;
    gDisplayModeIndex = 1;
    InitDepthRanges();
    if (SetUpDataFolders() != 0 || BuildCourseCatalogue() != 0) return false;
    const int32_t course = FindCourseByName("HARROW");
    if (course < 0 || LoadCourseFiles(course, 1, false) != 0) return false;
    static JW_FileSpec art{};
    JW_GetAppFolderSpec(&art);
    JW_AppendFolder(&art, "|DATA|UI800");
    if (MountArchive(&art, "ui.viv") != 0 || PrepareBallImages() != 0) return false;
    const auto *header = static_cast<const HoleHeader *>(JW_MemLockHandle(gHoleHeader));
    Vec3 pin, tee;
    CellCenterPoint(header->pins[0], pin);
    CellCenterPoint(header->tees[0], tee);
    JW_MemUnlockHandle(gHoleHeader);
    tee.z = TerrainHeightAt(tee.x, tee.y);
    const float d = std::hypot(pin.x - tee.x, pin.y - tee.y), ux = (pin.x - tee.x) / d, uy = (pin.y - tee.y) / d;
    const uint32_t keepAngle = 0;
    gMainView.SetViewport(gScreenRect, &keepAngle, 0, 1);
    gMainView.PlaceEye(tee.x - 6.0f * ux, tee.y - 6.0f * uy, tee.z);
    gMainView.FaceToward(pin);
    gPrimaryView = &gMainView;
    // The flight: 13 s, 230 yards up to 30 yards high, then at rest.
    ReplayStopRecording(false);
    if (ReplayBeginRecording(0) != 0) return false;
    for (int k = 0; k < kReplayCapacity; ++k) {
      const float t = float(k) / float(kReplayCapacity - 1), along = 2.0f + 230.0f * t;
      Vec3 p{tee.x + along * ux, tee.y + along * uy, 0.0f};
      p.z = TerrainHeightAt(p.x, p.y) + 120.0f * t * (1.0f - t) * (t < 0.9f ? 1.0f : 0.0f);
      uint8_t state[kReplayStateBytes] = {};
      state[0] = 1;
      state[14] = t < 0.9f ? 1 : 0;
      state[3] = t < 0.9f ? 0 : 1;
      ReplayAddRecord(uint32_t(k) * kStepMs, p, state, nullptr);
    }
    ReplayEndRecording(uint32_t(kReplayCapacity - 1) * kStepMs);
    flight = std::make_unique<Flight>();
    flight->player = std::make_unique<GolfPlayer>();
    flight->player->record.flags = 1;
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

JW_Rect Union(const JW_Rect &a, const JW_Rect &b) {
  if (a.left >= a.right || a.top >= a.bottom) return b;
  if (b.left >= b.right || b.top >= b.bottom) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// One playback of the whole flight; the touched rectangles noted when asked.
void PlayFlight(Flight &f, bool note) {
  BallAnim &ball = f.player->record.ballAnim;
  ball.Reset();
  ball.SetView(&gMainView);
  ball.Launch();
  uint32_t done = 0;
  for (int k = 0; k < kReplayCapacity; ++k) {
    gNow = uint32_t(k) * kStepMs;
    const JW_Rect before = Union(ball.ballRect, ball.shadowRect);
    ball.Update(&done, gNow);  // erases the last picture, steps and draws
    JW_UpdateScreen();
    if (note) f.touched.push_back(Union(before, Union(ball.ballRect, ball.shadowRect)));
  }
  ball.Erase();
}

void BM_BallFlightPlayback2D(benchmark::State &state) {
  Flight *f = Start();
  if (!f) return state.SkipWithError("no renderer module or sample hole");
  for (auto _ : state) PlayFlight(*f, false);
  state.counters["s/frame"] = PerFrame();
}
BENCHMARK(BM_BallFlightPlayback2D)->Unit(benchmark::kMillisecond)->UseRealTime();

// memcpy of the rectangles each frame touched, row by row, between two
// 800 x 600 16-bit pages.
void BM_MemcpyTouchedRects(benchmark::State &state) {
  Flight *f = Start();
  if (!f) return state.SkipWithError("no renderer module or sample hole");
  if (f->touched.empty()) PlayFlight(*f, true);
  const int w = benchsupport::kDisplayWidth, h = benchsupport::kDisplayHeight;
  std::vector<uint16_t> from(size_t(w) * h, 0x1234), to(size_t(w) * h);
  int64_t bytes = 0;
  for (auto _ : state)
    for (const JW_Rect &r : f->touched) {
      const int left = std::max(r.left, 0), right = std::min(r.right, w);
      for (int y = std::max(r.top, 0); y < std::min(r.bottom, h) && left < right; ++y) {
        std::memcpy(&to[size_t(y) * w + left], &from[size_t(y) * w + left], size_t(right - left) * 2);
        bytes += (right - left) * 2;
      }
      benchmark::ClobberMemory();
    }
  state.counters["s/frame"] = PerFrame();
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_MemcpyTouchedRects)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
