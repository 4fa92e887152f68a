// The shot setup's costs, each beside its yardstick in the same run. A
// side-spin animation frame flies a whole preview shot at 0.025-s steps (a
// person's drive from the first tee of a sample course, aimed 230 yards
// out), beside the plain drive flown once to rest and the 16.7-ms frame of
// a 60 Hz display (the frame_ms counter). The shot bar's Draw + Erase at
// 800 x 600 (its text buttons and strips on the pages), beside memcpy of
// the bar's rectangle between two pages.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "../support/bench_display.h"
#include "../support/bench_pages.h"
#include "course/physics/ball_state.h"
#include "course/terrain.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/jw_graphics.h"
#include "hud/game_screen.h"
#include "hud/setup/shot_bar.h"
#include "hud/setup/spin_selector.h"
#include "hud/shot/aim_target.h"
#include "hud/shot/shot_meter.h"
#include "hud/shot/swing_meter.h"
#include "program_folder.h"
#include "support/golf_harness.h"

namespace {

struct DriveSetUp {
  GolfHarness harness;
  GolfPlayer *player = nullptr;
  Vec3 aim{};
  BallState launched;
  bool ok = false;

  DriveSetUp() {
    benchsupport::ProgramFolder();
    harness.UseSampleCourses();
    HarnessMode *game = harness.NewGameOnSampleHole("HARROW", 1, 1);
    if (!game) return;
    player = game->playerGroup->players[0];
    player->record.clubBag = kRosterClubBag;
    player->record.flags |= kGolferSelected;
    player->record.club = 0;
    player->record.shotType = 1;
    Vec3 pin{};
    game->GetPinPosition(&pin);
    const BallState &b = player->record.ballAnim.ball;
    const float r = Vec3Length(Vec3Subtract(pin, b.position));
    aim = Vec3Add(b.position, Vec3Scale(Vec3Subtract(pin, b.position), 230.0f / r));
    aim.z = TerrainHeightAt(aim.x, aim.y);
    gPowerMeter = PowerMeter();
    gPowerMeter.SetSideSpin(10.0f, -50.0f, 50.0f);
    gShotAimPoint = aim;
    gAimTarget = aim;
    launched = b;
    launched.Launch(0, 0, 0, gPowerMeter.targetPower, 0.0f);
    ok = true;
  }
};

void BM_SideSpinAnimationFrame(benchmark::State &state) {
  DriveSetUp s;
  if (!s.ok) return state.SkipWithError("no sample hole");
  const BallState &ball = s.player->record.ballAnim.ball;
  for (auto _ : state) benchmark::DoNotOptimize(SideSpinPreviewAim(ball, s.aim, s.aim));
  state.counters["frame_ms"] = 1000.0 / 60.0;
}
BENCHMARK(BM_SideSpinAnimationFrame)->Unit(benchmark::kMicrosecond);

// The yardstick: the same drive's launch flown once to rest.
void BM_PlainDriveToRest(benchmark::State &state) {
  DriveSetUp s;
  if (!s.ok) return state.SkipWithError("no sample hole");
  for (auto _ : state) {
    BallState ball = s.launched;
    Vec3 old;
    ball.SwapWind(old, Vec3{});
    ball.BeginFlight();
    for (int i = 0; i < kSpinPreviewSteps && ball.IsInFlight(); ++i) ball.Step(0.025f);
    benchmark::DoNotOptimize(ball.position);
  }
}
BENCHMARK(BM_PlainDriveToRest)->Unit(benchmark::kMicrosecond);

struct BarSetUp {
  GolfPlayer player;
  SwingMeter *meter = nullptr;
  ShotBar *bar = nullptr;
  JW_Rect rect{};
  bool Make() {
    gDisplayModeIndex = 1;
    if (!benchsupport::MakePages(800, 600)) return false;
    benchsupport::UseSampleFolders();
    if (LoadFontSet(&gFontsSpec) != 0) return false;
    player.record.flags = kGolferInUse | kGolferSelected;
    player.record.clubBag = kRosterClubBag;
    player.record.club = 13;
    player.record.shotType = 1;
    gCurrentPlayer = &player;
    gHudShown = gHudInputEnabled = gHudOverlayFlag = 1;
    meter = new SwingMeter(nullptr);
    gSwingMeter = meter;
    bar = static_cast<ShotBar *>(MakeShotBar());
    if (!bar || !ShotBar::IsEnabled()) return false;
    // The bar's reach: both text buttons.
    rect = *bar->clubTextButton->Rect();
    JW_UnionRect(&rect, bar->shotTypeButton->Rect(), &rect);
    return rect.right > rect.left && rect.bottom > rect.top;
  }
  ~BarSetUp() {
    delete bar;
    delete meter;
    gCurrentPlayer = nullptr;
    FreeFontSet();
    benchsupport::FreePages();
  }
};

void BM_ShotBarDrawErase(benchmark::State &state) {
  BarSetUp s;
  if (!s.Make()) return state.SkipWithError("no pages, fonts or shot bar");
  for (auto _ : state) {
    s.bar->Draw(0);
    s.bar->Erase(0);
    JW_ResetDirtyRects();
  }
  state.counters["rect_pixels"] = double(s.rect.right - s.rect.left) * (s.rect.bottom - s.rect.top);
}
BENCHMARK(BM_ShotBarDrawErase)->Unit(benchmark::kMicrosecond);

void BM_MemcpyShotBarRect(benchmark::State &state) {
  BarSetUp s;
  if (!s.Make()) return state.SkipWithError("no pages, fonts or shot bar");
  std::vector<uint16_t> from(800 * 600, 0x1234), to(800 * 600);
  const size_t w = size_t(s.rect.right - s.rect.left);
  for (auto _ : state) {
    for (int32_t y = s.rect.top; y < s.rect.bottom; ++y)
      std::memcpy(&to[size_t(y) * 800 + s.rect.left], &from[size_t(y) * 800 + s.rect.left], w * 2);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(w) * (s.rect.bottom - s.rect.top) * 2);
}
BENCHMARK(BM_MemcpyShotBarRect)->Unit(benchmark::kMicrosecond);

}  // namespace
