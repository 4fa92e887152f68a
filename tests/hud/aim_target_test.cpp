// The aim target on the first hole of a sample course, drawn into the real
// pages of the software renderer: the moves of keys and drags, the spin
// keys, the pointer gates, the view's turns, the shot prediction and its
// ribbon, the putt's scale point, the limits of a flight that never
// settles, and the markers kept behind nearer terrain.
#include "hud/shot/aim_target.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "../display/display_test_util.h"
#include "app/wiring/aim_services.h"
#include "hud_test_start.h"
#include "course/physics/ball_state.h"
#include "course/terrain.h"
#include "game/computer/computer_golfer.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "gfx/shapes/brush.h"
#include "hud/game_view.h"
#include "hud/shot/replay_buffer.h"
#include "hud/shot/shot_meter.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "hud/setup/spin_selector.h"
#include "scene/view.h"
#include "support/golf_harness.h"

namespace {

constexpr uint16_t kGrey = 0x39E7;
constexpr float kTwoPi = 6.2831855f;

float PolarAngle(const Vec3 &ball, const Vec3 &p) { return std::atan2(p.y - ball.y, p.x - ball.x); }
float Range(const Vec3 &ball, const Vec3 &p) { return std::hypot(p.x - ball.x, p.y - ball.y); }
float AngleDiff(float a, float b) {
  float d = a - b;
  while (d > kTwoPi / 2) d -= kTwoPi;
  while (d < -kTwoPi / 2) d += kTwoPi;
  return d;
}

uint16_t *Pixels(int page) { return reinterpret_cast<uint16_t *>(JW_GetImagePixels(gPageWorlds[page].window)); }
uint16_t *DepthOf(int page) {
  WINDOW *d = gPageWorlds[page].depthWindow;
  return d ? reinterpret_cast<uint16_t *>(d->pixels) : nullptr;
}

// ---- the rules, without a hole -----------------------------------------------------------------

TEST(AimRules, KeysAndDragsMoveThePointAboutTheBall) {
  const Vec3 ball{10.0f, 20.0f, 3.0f};
  const Vec3 aim{10.0f, 120.0f, 3.0f + 30.0f};  // 100 yd away, 30 yd up: D = 104.4
  const float d3 = std::hypot(100.0f, 30.0f);
  struct Case {
    int32_t key;
    float turn, range;
  } cases[] = {{kKeyLeft, 0.0087266f, 100.0f},
               {kKeyRight, -0.0087266f, 100.0f},
               {kKeyUp, 0.0f, 100.0f + 0.01f * d3},
               {kKeyDown, 0.0f, 100.0f - 0.02f * d3}};
  for (const Case &c : cases) {
    const Vec3 moved = AimMovedByKey(ball, aim, c.key);
    EXPECT_NEAR(AngleDiff(PolarAngle(ball, moved), PolarAngle(ball, aim)), c.turn, 2e-4f) << c.key;
    EXPECT_NEAR(Range(ball, moved), c.range, 0.02f) << c.key;
    EXPECT_EQ(moved.z, aim.z) << "the height difference stays";
  }
  // Down never brings the aim nearer than a yard; a point on the ball moves out to it.
  EXPECT_NEAR(Range(ball, AimMovedByKey(ball, {10.0f, 21.01f, 3.0f}, kKeyDown)), 1.0f, 1e-4f);
  EXPECT_NEAR(Range(ball, AimMovedByKey(ball, ball, kKeyUp)), 1.0f, 1e-4f);

  // Drags: 1/22 degree a pixel across, 0.5 % of the range a pixel up and down.
  const Vec3 turned = AimMovedByDrag(ball, aim, 22, 0);
  EXPECT_NEAR(AngleDiff(PolarAngle(ball, turned), PolarAngle(ball, aim)), -22 * 0.00079333f, 2e-4f);
  EXPECT_NEAR(Range(ball, turned), 100.0f, 0.02f);
  EXPECT_NEAR(Range(ball, AimMovedByDrag(ball, aim, 0, -10)), 105.0f, 0.02f);
  EXPECT_NEAR(Range(ball, AimMovedByDrag(ball, aim, 0, 10)), 95.0f, 0.02f);
  EXPECT_NEAR(Range(ball, AimMovedByDrag(ball, aim, 0, 300)), 1.0f, 1e-3f);
}

TEST(AimRules, DepthKeysAndPuttScale) {
  struct Key {
    float depth;
    uint32_t key;
  } keys[] = {{350.0f, 0xFFFE}, {900.0f, 0xFFFE}, {0.0f, 0x8000}, {-3.0f, 0x8000}, {175.0f, 0xC000},
              {1.0f, 0x8000 | (65536 / 700 & ~1)}};
  for (const Key &k : keys) EXPECT_EQ(AimDepthKey(k.depth, false), k.key) << k.depth;
  for (float z : {0.5f, 12.0f, 99.0f, 349.0f}) {
    const uint32_t k = AimDepthKey(z, false);
    EXPECT_EQ(k & 1u, 0u);
    EXPECT_EQ(k & 0x8000u, 0x8000u);
    EXPECT_EQ(AimDepthKey(z, true), static_cast<uint32_t>(DistanceToZ16(z, 1)));
  }
  // The putt's scale point: the first of 4, 8, 20, 40, 80 feet not less
  // than the aim distance, else 160 feet, as whole yards.
  struct Scale {
    float yards;
    int32_t scaled;
  } scales[] = {{0.0f, 1}, {1.3f, 1}, {1.5f, 2}, {5.0f, 6}, {6.7f, 13}, {26.0f, 26}, {27.0f, 53}, {30.0f, 53}};
  for (const Scale &s : scales) EXPECT_EQ(PuttScaleYards(s.yards), s.scaled) << s.yards;
}

TEST(AimRules, RibbonNarrowsFromSeventeenToThreePixels) {
  AimTraceSegment trace[20];
  for (int i = 0; i < 20; ++i) {
    AimSegmentCorners(100, 500 - 10 * i, 100, 490 - 10 * i, trace[i].p);
    trace[i].kind = i == 7 ? kAimKindOverTrouble : kAimKindPredicted;
  }
  // Upward: the start row is the lower one.
  EXPECT_EQ(trace[0].p[0].y, 501);
  EXPECT_EQ(trace[0].p[3].y, 490);
  TaperAimTrace(trace, 20, 20, kAimKindTrouble);
  EXPECT_EQ(trace[0].p[1].x - trace[0].p[0].x, 17);
  EXPECT_EQ(trace[19].p[2].x - trace[19].p[3].x, 3);
  for (int i = 1; i < 20; ++i) {
    EXPECT_EQ(trace[i].p[0].x, trace[i - 1].p[3].x) << "segments join at " << i;
    EXPECT_LE(trace[i].p[2].x - trace[i].p[3].x, trace[i - 1].p[2].x - trace[i - 1].p[3].x);
  }
  EXPECT_EQ(trace[7].kind, kAimKindTrouble);
  EXPECT_EQ(trace[6].kind, kAimKindPredicted);

  // A recorded flight narrows only up to its first rest; later ones keep the width.
  AimTraceSegment recorded[6];
  for (auto &s : recorded) AimSegmentCorners(50, 50, 60, 70, s.p);
  TaperAimTrace(recorded, 6, 2, kAimKindRecorded);
  const int32_t kept = recorded[1].p[2].x - recorded[1].p[3].x;
  for (int i = 2; i < 6; ++i) EXPECT_EQ(recorded[i].p[2].x - recorded[i].p[3].x, kept);
  // Nothing to narrow: nothing touched.
  TaperAimTrace(nullptr, 0, 0, kAimKindTrouble);
}

// ---- on the sample hole ------------------------------------------------------------------------

int gBoxes = 0;
uint32_t gNow = 1000;
// A ball that turns on every step and never comes to rest.
void Circling(BallState &ball) {
  const float c = std::cos(0.05f), s = std::sin(0.05f);
  const Vec3 v = ball.velocity;
  ball.velocity = {v.x * c - v.y * s, v.x * s + v.y * c, 0.0f};
  ball.position = Vec3Add(ball.position, Vec3Scale(ball.velocity, kAimStep));
  ball.moving = 1;
}

class AimTargetTest : public dtest::Display {
 protected:
  void SetUp() override {
    // Each case turns and aims the main view: the next starts from the view
    // this one found.
    savedView = gMainView;
    dtest::Display::SetUp();
    StartHudDisplay();
    BrushInitScratch();
    harness.UseSampleCourses();
    game = harness.NewGameOnSampleHole("HARROW", 1, 1);
    ASSERT_NE(game, nullptr);
    game->gameActive = 1;
    player = game->playerGroup->players[0];
    player->record.flags |= kGolferSelected;
    player->record.powerGuide = 1;
    game->GetPinPosition(&pin);
    clock.now = [] { return gNow; };
    clock.sleep = [](uint32_t ms) { gNow += ms; };
    PLAT_SetTestClock(&clock);
    gBoxes = 0;
    PLAT_SetMessageBoxHook([](const char *, const char *, uint32_t) {
      ++gBoxes;
      return PLAT_IDOK;
    });
    InstallAimTarget();
    aim = static_cast<AimTarget *>(MakeAimTarget());
    ASSERT_NE(aim, nullptr);
    ASSERT_NE(gAimTrace, nullptr);
    gMainView.SetViewport(gScreenRect, nullptr, 0, 1);
    for (int page : {gWorkPage, gSparePage, gBackgroundPage}) dtest::Fill(gPageWorlds[page].window, 0, 0, 800, 600, kGrey);
    for (int page : {gWorkPage, gBackgroundPage})
      if (uint16_t *d = DepthOf(page)) std::fill(d, d + 800 * 600, 0xFFFF);
    AimPlayerAtPin(&gMainView);
  }
  void TearDown() override {
    gAimFlightStep = AimFlightStep;
    delete gAimTargetControl;
    for (uint32_t vk : {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_SHIFT, VK_CONTROL, VK_LBUTTON, VK_RBUTTON})
      PLAT_SetAsyncKeyState(vk, false);
    PLAT_SetMessageBoxHook(nullptr);
    PLAT_SetTestClock(nullptr);
    ReplayStopRecording(true);
    BrushFreeScratch();
    StopHudDisplay();
    dtest::Display::TearDown();
    gMainView = savedView;
  }
  BallState &Ball() { return player->record.ballAnim.ball; }
  // The aim `yards` from the ball toward the pin, on the ground.
  Vec3 Toward(float yards) {
    const Vec3 b = Ball().position;
    const float r = Range(b, pin);
    Vec3 p{b.x + (pin.x - b.x) * yards / r, b.y + (pin.y - b.y) * yards / r, 0.0f};
    p.z = TerrainHeightAt(p.x, p.y);
    return p;
  }
  // The side spin the meter allows the current club.
  float ClubSideHigh() {
    const GolferRecord &r = gCurrentPlayer->record;
    return SpinLimitsFor(r.club, static_cast<int>(r.shotType)).sideHigh;
  }
  void Club(int club) {
    player->record.club = static_cast<uint8_t>(club);
    player->keepShotSetup = 1;
  }

  GolfHarness harness;
  HarnessMode *game = nullptr;
  GolfPlayer *player = nullptr;
  AimTarget *aim = nullptr;
  Vec3 pin{};
  PlatTestClock clock;
  ViewProjection savedView;
};

TEST_F(AimTargetTest, ArrowKeysMoveTheAimAndShiftMovesTheSpin) {
  Club(10);
  gShotAimPoint = Toward(120.0f);
  aim->Reset(0, 0, 0, 0);
  for (int32_t key : {kKeyLeft, kKeyRight, kKeyUp, kKeyDown}) {
    const Vec3 before = gShotAimPoint;
    const Vec3 want = AimMovedByKey(Ball().position, before, key);
    ASSERT_EQ(aim->OnKeyDown(static_cast<uint32_t>(key)), 1);
    EXPECT_NEAR(gShotAimPoint.x, want.x, 0.01f) << key;
    EXPECT_NEAR(gShotAimPoint.y, want.y, 0.01f) << key;
  }
  // Shift: the spins move by 2, the side spin held to 50; the aim stays.
  PLAT_SetAsyncKeyState(VK_SHIFT, true);
  struct Spin {
    int32_t key;
    float side, topBack;
  } spins[] = {{kKeyLeft, 2.0f, 0.0f}, {kKeyRight, -2.0f, 0.0f}, {kKeyUp, 0.0f, -2.0f}, {kKeyDown, 0.0f, 2.0f}};
  for (const Spin &s : spins) {
    gPowerMeter.sideSpinSetting = gPowerMeter.backSpinSetting = 0.0f;
    const Vec3 before = gShotAimPoint;
    aim->OnKeyDown(static_cast<uint32_t>(s.key));
    EXPECT_EQ(gPowerMeter.sideSpinSetting, s.side) << s.key;
    EXPECT_EQ(gPowerMeter.backSpinSetting, s.topBack) << s.key;
    EXPECT_NEAR(Range(before, gShotAimPoint), 0.0f, 0.01f);
  }
  // Held to 50 and to the club's own limit (the meter's setters clamp anew
  // after every change).
  gPowerMeter.sideSpinSetting = 49.5f;
  aim->OnKeyDown(kKeyLeft);
  EXPECT_EQ(gPowerMeter.sideSpinSetting, std::min(50.0f, ClubSideHigh()));
  // With the putter nothing is written.
  Club(20);
  gPowerMeter.sideSpinSetting = 4.0f;
  aim->OnKeyDown(kKeyLeft);
  EXPECT_EQ(gPowerMeter.sideSpinSetting, 4.0f);
  PLAT_SetAsyncKeyState(VK_SHIFT, false);

  // Ctrl turns the view 1536 units and brings the aim ahead of it.
  Club(10);
  PLAT_SetAsyncKeyState(VK_CONTROL, true);
  const uint32_t heading = gMainView.heading;
  aim->OnKeyDown(kKeyLeft);
  EXPECT_EQ(gMainView.heading, (heading - 1536) & 0xFFFF);
  aim->OnKeyDown(kKeyRight);
  aim->OnKeyDown(kKeyRight);
  EXPECT_EQ(gMainView.heading, (heading + 1536) & 0xFFFF);
  PLAT_SetAsyncKeyState(VK_CONTROL, false);
}

TEST_F(AimTargetTest, PointerGates) {
  EXPECT_TRUE(aim->AcceptsPointer(400, 200));
  GameScreenParts parts = GameParts();
  static int calibration = 0;
  parts.calibrationUp = [] { return calibration; };
  SetGameScreenParts(&parts);
  static bool settings = false, popup = false, clubs = false;
  gAimTargetServices.settingsPanelShown = [] { return settings; };
  gAimTargetServices.shotBarPopupShown = [] { return popup; };
  gAimTargetServices.clubListOpen = [] { return clubs; };
  struct Gate {
    const char *name;
    std::function<void(bool)> set;
  } gates[] = {
      {"game in play", [&](bool on) { game->gameActive = on ? 0 : 1; }},
      {"enabled", [&](bool on) { aim->SetFlagBits(kUiEnabled, on ? 0 : 1); }},
      {"calibration", [](bool on) { calibration = on; }},
      {"local human",
       [&](bool on) { player->record.flags = on ? player->record.flags & ~kGolferSelected : player->record.flags | kGolferSelected; }},
      {"settings panel", [](bool on) { settings = on; }},
      {"shot bar pop-up", [](bool on) { popup = on; }},
      {"club list", [](bool on) { clubs = on; }},
  };
  for (const Gate &g : gates) {
    g.set(true);
    EXPECT_FALSE(aim->AcceptsPointer(400, 200)) << g.name;
    g.set(false);
    EXPECT_TRUE(aim->AcceptsPointer(400, 200)) << g.name;
  }
  gAimTargetServices.settingsPanelShown = nullptr;
  gAimTargetServices.shotBarPopupShown = nullptr;
  gAimTargetServices.clubListOpen = nullptr;
}

TEST_F(AimTargetTest, MarkerOutsideTheBandTurnsTheViewAfterHalfASecond) {
  Club(10);
  gShotAimPoint = Toward(120.0f);
  aim->Reset(0, 0, 0, 0);
  gMainView.FaceToward(gShotAimPoint);
  uint32_t facing = gMainView.heading;
  // Inside the band nothing turns, however long.
  aim->lastInViewTick = gNow - 5000;
  aim->Update();
  EXPECT_EQ(gMainView.heading, facing);
  EXPECT_EQ(aim->lastInViewTick, gNow);
  for (int32_t x : {3, 797}) {
    ViewProjection facingAim = gMainView;
    facingAim.FaceToward(gShotAimPoint);
    gAimRecords[kAimAlternative].kind = kAimKindNone;
    gAimRecords[kAimPrimary].x = x;
    aim->lastInViewTick = gNow - 400;
    aim->Update();
    EXPECT_EQ(gMainView.heading, facing) << "not yet at " << x;
    gAimRecords[kAimPrimary].x = x;
    aim->lastInViewTick = gNow - 600;
    aim->Update();
    EXPECT_EQ(gMainView.heading, (facingAim.heading + (x < 400 ? 2048 : -2048)) & 0xFFFF) << x;
    gMainView.FaceToward(gShotAimPoint);
    facing = gMainView.heading;
  }
}

TEST_F(AimTargetTest, DrivePredictionIsTheCalmFlightOfItsLaunch) {
  Club(0);
  player->record.powerGuide = 1;
  gShotAimPoint = Toward(240.0f);
  aim->ComputeDefaultAim(0, kAimPrimary);
  ASSERT_GT(gAimTraceCount, 2);
  ASSERT_LE(gAimTraceCount, kAimTraceCapacity);
  // The player's ball is left launched: fly a copy of it without wind.
  BallState flown = Ball();
  gPlanningShot = 1;  // no scatter in a prediction
  Vec3 old;
  flown.SwapWind(old, Vec3{});
  flown.probeMode = 1;
  flown.BeginFlight();
  for (int i = 0; i < kAimFlightSteps && flown.IsInFlight(); ++i) flown.Step(0.025f);
  gPlanningShot = 0;
  const AimRecord &r = gAimRecords[kAimPrimary];
  EXPECT_EQ(r.point.x, flown.position.x);
  EXPECT_EQ(r.point.y, flown.position.y);
  EXPECT_EQ(r.point.z, flown.position.z);
  EXPECT_EQ(std::memcmp(gAimLandingRecord, &flown.surfaceType, 25), 0);
  EXPECT_GT(Range(Ball().position, r.point), 150.0f);
  EXPECT_TRUE(r.kind == kAimKindPredicted || r.kind == kAimKindTrouble);
  EXPECT_EQ(gAimRecords[kAimAlternative].kind, kAimKindNone);
  EXPECT_EQ(gBoxes, 0);
  // The ribbon starts 17 pixels wide at the ball's pixel and ends 3 wide.
  EXPECT_EQ(gAimTrace[0].p[1].x - gAimTrace[0].p[0].x, 17);
  const AimTraceSegment &last = gAimTrace[gAimTraceCount - 1];
  EXPECT_EQ(last.p[2].x - last.p[3].x, 3);

  // With both predictions the alternative stands for the aim point.
  player->record.powerGuide = 0;
  aim->Reset(0, 0, 0, 0);
  ASSERT_EQ(gAimRecords[kAimAlternative].kind, kAimKindAlternative);
  Vec3 got;
  GetAimPoint(got);
  EXPECT_EQ(got.x, gAimRecords[kAimAlternative].point.x);
  GetPrimaryAimPoint(got);
  EXPECT_EQ(got.x, gAimRecords[kAimPrimary].point.x);
  gAimRecords[kAimAlternative].kind = kAimKindNone;
  GetAimPoint(got);
  EXPECT_EQ(got.x, gAimRecords[kAimPrimary].point.x);
}

TEST_F(AimTargetTest, AFlightEndingOutOfBoundsEndsInTroubleAndColoursItsSegmentsThere) {
  Club(0);
  gShotAimPoint = Toward(240.0f);
  aim->ComputeDefaultAim(0, kAimPrimary);
  ASSERT_EQ(aim->intoTrouble, 0u);
  const Vec3 rest = gAimRecords[kAimPrimary].point;
  // The ground where the drive comes to rest now counts as out of bounds.
  const uint8_t saved = gHoleOBCode1;
  gHoleOBCode1 = TerrainSurfaceDetailAt(rest.x, rest.y) & 0xF0;
  gShotAimPoint = Toward(240.0f);
  aim->ComputeDefaultAim(0, kAimPrimary);
  gHoleOBCode1 = saved;
  EXPECT_EQ(gAimRecords[kAimPrimary].kind, kAimKindTrouble);
  EXPECT_EQ(aim->intoTrouble, 1u);
  // The segments made over that ground took the final kind; the first, at
  // the tee, kept the predicted one.
  EXPECT_EQ(gAimTrace[0].kind, kAimKindPredicted);
  EXPECT_EQ(gAimTrace[gAimTraceCount - 1].kind, kAimKindTrouble);
  for (int32_t i = 0; i < gAimTraceCount; ++i) EXPECT_NE(gAimTrace[i].kind, kAimKindOverTrouble) << i;
}

TEST_F(AimTargetTest, AimLeftOutOfTheViewIsBroughtStraightAhead) {
  Club(10);
  gShotAimPoint = Toward(120.0f);
  aim->Reset(0, 0, 0, 0);
  const float range = Range(Ball().position, gShotAimPoint);
  // Still in view: nothing moves.
  EXPECT_FALSE(aim->BringAimIntoView(&gMainView));
  // The view turned a quarter: the aim goes ahead of it at the same range.
  gMainView.SetHeading(gMainView.heading + 16384);
  gMainView.UpdateTransform();
  ASSERT_TRUE(aim->BringAimIntoView(&gMainView));
  const float heading = static_cast<float>(gMainView.heading) * kTwoPi / 65536.0f;
  const Vec3 forward{-std::sin(heading), -std::cos(heading), 0.0f};
  const Vec3 d = Vec3Subtract(gShotAimPoint, Ball().position);
  EXPECT_NEAR(std::atan2(d.y, d.x), std::atan2(forward.y, forward.x), 0.01f);
  EXPECT_NEAR(Range(Ball().position, gShotAimPoint), range, 0.5f);
}

TEST_F(AimTargetTest, PuttGridBehindTheEyeAndTheBoxInsideTheScreen) {
  // The view turned away from the green: every vertex lies behind the eye.
  gMainView.SetHeading(gMainView.heading + 32768);
  gMainView.UpdateTransform();
  const Vec3 ahead = Toward(15.0f);
  aim->DrawPuttGrid(ahead);
  EXPECT_EQ(aim->puttGridPoints[0].x, -2000);
  EXPECT_EQ(aim->puttGridPoints[0].y, -2000);
  EXPECT_LE(aim->puttMarkerRect.right, aim->puttMarkerRect.left) << "nothing drawn";

  // The information box near a corner stays 10 pixels inside the screen.
  aim->SetFlagBits(kUiShown, 1);
  aim->redrawAt = 5000;
  gAimRecords[kAimAlternative].kind = kAimKindNone;
  for (auto [x, y] : {std::pair{795, 598}, std::pair{-40, 20}}) {
    gAimRecords[kAimPrimary].x = x;
    gAimRecords[kAimPrimary].y = y;
    gAimRecords[kAimPrimary].point = ahead;
    aim->DrawAimInfoBox();
    const JW_Rect &box = aim->infoBoxRect;
    ASSERT_GT(box.right, box.left);
    EXPECT_GE(box.left + 4, 10);
    EXPECT_GE(box.top + 4, 10);
    EXPECT_LE(box.right - 4, 790);
    EXPECT_LE(box.bottom - 4, 590);
    aim->EraseAimInfoBox();
    EXPECT_LE(aim->infoBoxRect.right, aim->infoBoxRect.left);
  }
}

TEST_F(AimTargetTest, LeftDragTurnsTheAimByTheTableAndShiftKeepsTheClub) {
  Club(10);
  gShotAimPoint = Toward(120.0f);
  aim->Reset(0, 0, 0, 0);
  // The press places the aim; a move of 44 pixels left then turns it by
  // 2 degrees about the ball; the button goes up after.
  static Vec3 placed{};
  static int reads = 0;
  reads = 0;
  clock.now = [] {
    if (++reads == 30) {
      placed = gShotAimPoint;
      PLAT_MovePointer(PlatHwnd{}, 356, 380);
    }
    if (reads == 200) PLAT_SetAsyncKeyState(VK_LBUTTON, false);
    return gNow;
  };
  PLAT_SetTestClock(&clock);
  PLAT_MovePointer(PlatHwnd{}, 400, 380);
  PLAT_SetAsyncKeyState(VK_LBUTTON, true);
  ASSERT_EQ(aim->OnMouseDown(400, 380, 0), 1);
  ASSERT_GT(reads, 30);
  const Vec3 want = AimMovedByDrag(Ball().position, placed, -44, 0);
  EXPECT_NEAR(gShotAimPoint.x, want.x, 0.05f);
  EXPECT_NEAR(gShotAimPoint.y, want.y, 0.05f);
  EXPECT_EQ(player->record.club, 10);
}

TEST_F(AimTargetTest, ComputerGolfersAimIsSolvedOntoTheTarget) {
  Club(12);
  player->record.flags &= ~kGolferSelected;
  const Vec3 ball = Ball().position;
  gShotAimPoint = Toward(110.0f);
  // Flights that came to rest: one a solving pass.
  static int rests = 0;
  rests = 0;
  gAimFlightStep = [](BallState &b) {
    AimFlightStep(b);
    if (!b.IsInFlight()) ++rests;
  };
  aim->ComputeDefaultAim(0, kAimPrimary);
  // Solved onto the first aim line within 0.1 yd, or given up after 7 passes.
  const Vec3 line = Vec3Subtract(Toward(110.0f), ball), off = Vec3Subtract(aim->landingPoint, ball);
  const float across = std::fabs(line.x * off.y - line.y * off.x) / std::hypot(line.x, line.y);
  EXPECT_LE(rests, kAimSolvePasses);
  EXPECT_TRUE(rests == kAimSolvePasses || across <= 0.1f) << rests << " passes, " << across << " yd off the line";
  EXPECT_GT(Range(ball, aim->landingPoint), 60.0f);
  EXPECT_EQ(Ball().position.x, ball.x);

  // A ball that never settles: every pass stops after 1300 steps, and
  // after 7 passes the solving gives up where it is.
  static int steps = 0;
  steps = 0;
  gAimFlightStep = [](BallState &b) {
    ++steps;
    Circling(b);
  };
  Ball().velocity = {10.0f, 0.0f, 0.0f};
  aim->ComputeDefaultAim(0, kAimPrimary);
  EXPECT_EQ(steps, kAimSolvePasses * kAimFlightSteps);
}

TEST_F(AimTargetTest, AFlightThatNeverEndsStopsAtTheRibbonsRoomWithOneBox) {
  Club(10);
  gShotAimPoint = Toward(120.0f);
  gAimFlightStep = Circling;
  aim->ComputeDefaultAim(0, kAimPrimary);
  EXPECT_EQ(gAimTraceCount, kAimTraceCapacity);
  EXPECT_EQ(gBoxes, 1);
  // The alternative flight stops at 1300 steps, without a box.
  aim->ComputeDefaultAim(0, kAimAlternative);
  EXPECT_EQ(gAimRecords[kAimAlternative].kind, kAimKindAlternative);
  EXPECT_EQ(gBoxes, 1);
}

TEST_F(AimTargetTest, PuttScalePointAndItsHeightOffTheGreen) {
  Club(20);
  player->record.powerGuide = 0;
  const Vec3 ball = Ball().position;
  for (auto [yards, scaled] : {std::pair{5.0f, 6.0f}, std::pair{30.0f, 53.0f}}) {
    gShotAimPoint = Toward(yards);
    aim->ComputeDefaultAim(0, kAimPrimary);
    const Vec3 &p = gAimRecords[kAimPrimary].point;
    EXPECT_NEAR(Vec3Length(Vec3Subtract(p, ball)), scaled, 0.05f) << yards;
    EXPECT_EQ(aim->landingPoint.x, gShotAimPoint.x);
  }
  // A scale point on out-of-bounds ground keeps x and y and takes the ball's height.
  const uint8_t saved = gHoleOBCode1;
  gShotAimPoint = Toward(5.0f);
  gHoleOBCode1 = TerrainSurfaceDetailAt(Toward(6.0f).x, Toward(6.0f).y) & 0xF0;
  aim->ComputeDefaultAim(0, kAimPrimary);
  EXPECT_EQ(gAimRecords[kAimPrimary].point.z, Ball().position.z);
  gHoleOBCode1 = saved;
}

TEST_F(AimTargetTest, NearerTerrainHidesExactlyItsPixelsOfTheMarker) {
  uint16_t *depth = DepthOf(gWorkPage);
  ASSERT_NE(depth, nullptr);
  // A band of nearer terrain across rows 300..309.
  for (int y = 300; y < 310; ++y) std::fill(depth + y * 800, depth + y * 800 + 800, 0x9000);
  std::vector<uint16_t> before(Pixels(gWorkPage), Pixels(gWorkPage) + 800 * 600);
  JW_Rect drawn;
  SetUpAimMarkerColours();
  aim->DrawAimMarker(&gPageWorlds[gWorkPage], 400, 320, 0.5f, kAimKindPredicted, &drawn,
                     gPageWorlds[gWorkPage].depthWindow, 0xC000);
  EXPECT_EQ(drawn.right - drawn.left, 21);
  EXPECT_EQ(drawn.bottom - drawn.top, 34);
  const uint16_t *p = Pixels(gWorkPage);
  int changed = 0;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      if (p[y * 800 + x] == before[y * 800 + x]) continue;
      ++changed;
      EXPECT_TRUE(y < 300 || y >= 310) << x << "," << y;
      EXPECT_TRUE(JW_PtInRect(x, y, &drawn));
    }
  EXPECT_GT(changed, 100);
  // The shaft's rows under the band would have been drawn without it.
  EXPECT_NE(p[312 * 800 + 401], kGrey);
  // The main view's arrows are smaller; one wholly off the screen draws nothing.
  aim->DrawAimMarker(&gPageWorlds[gWorkPage], 100, 100, 0.35f, 1, &drawn, nullptr, 0);
  EXPECT_EQ(drawn.right - drawn.left, 15);
  EXPECT_EQ(drawn.bottom - drawn.top, 24);
  const std::vector<uint16_t> now(p, p + 800 * 600);
  aim->DrawAimMarker(&gPageWorlds[gWorkPage], -50, 300, 0.35f, 1, &drawn, nullptr, 0);
  EXPECT_LE(drawn.right, drawn.left);
  EXPECT_TRUE(std::equal(now.begin(), now.end(), p));
}

TEST_F(AimTargetTest, DrawnRibbonIsErasedBackToTheBackground) {
  Club(10);
  gShotAimPoint = Toward(130.0f);
  aim->Reset(0, 0, 0, 0);
  ASSERT_TRUE(aim->drawn);
  const uint16_t *p = Pixels(gWorkPage);
  EXPECT_GT(800 * 600 - std::count(p, p + 800 * 600, kGrey), 200);
  aim->Erase(0);
  EXPECT_EQ(std::count(p, p + 800 * 600, kGrey), 800 * 600);
  EXPECT_FALSE(aim->drawn);
}

TEST_F(AimTargetTest, ReplayTraceWithoutARecordingKeepsTheAimPoint) {
  Club(10);
  ReplayStopRecording(true);
  gShotAimPoint = Toward(100.0f);
  aim->BuildReplayTrace();
  EXPECT_EQ(gAimTraceCount, 0);
  EXPECT_EQ(gAimRecords[kAimPrimary].point.x, gShotAimPoint.x);
}

TEST_F(AimTargetTest, DragIntoTheEdgeRecentresThePointerWithoutASecondMove) {
  Club(10);
  gShotAimPoint = Toward(120.0f);
  aim->Reset(0, 0, 0, 0);
  gPowerMeter.sideSpinSetting = 0.0f;
  // A spin drag from the centre: the pointer jumps 395 pixels left, into
  // the edge band, and the button goes up a while later. The jump turns the
  // spin once; the pointer put back to the centre is no move of its own.
  static int reads = 0;
  reads = 0;
  clock.now = [] {
    if (++reads == 20) PLAT_MovePointer(PlatHwnd{}, 5, 300);
    if (reads == 200) PLAT_SetAsyncKeyState(VK_RBUTTON, false);
    return gNow;
  };
  PLAT_SetTestClock(&clock);
  PLAT_MovePointer(PlatHwnd{}, 400, 300);
  PLAT_SetAsyncKeyState(VK_RBUTTON, true);
  const Vec3 before = gShotAimPoint;
  ASSERT_EQ(aim->OnMouseDown(400, 300, 1), 1);
  EXPECT_FLOAT_EQ(gPowerMeter.sideSpinSetting, std::min(39.5f, ClubSideHigh()));
  EXPECT_NEAR(Range(before, gShotAimPoint), 0.0f, 0.01f);
}

}  // namespace
