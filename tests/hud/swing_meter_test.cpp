// The swing meter built by the HUD bar on the real pages of the software
// renderer: the needle's steps and stops on the test clock, the speed
// classes, the mouse stroke's sums and time-out, whole swings polled from
// scripted key and button states and from button events pushed into SDL,
// the input gates (the dial's focus among them) and the dial's drawing.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

#include "../display/display_test_util.h"
#include "hud_test_start.h"
#include "app/winmain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/shot_sequence.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/cursor.h"
#include "hud/game_screen.h"
#include "hud/hud_bar.h"
#include "hud/shot/shot_meter.h"
#include "hud/shot/swing_meter.h"
#include "platform/files_config.h"
#include "platform/winmsg.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"

namespace {

constexpr uint16_t kGrey = 0x39E7;

// The test clock: every read moves it 1 ms on and applies the script's key
// and button changes due at the new time.
struct Change {
  uint32_t at;
  uint32_t vk;
  bool down;
};
uint32_t gNow = 1000;
bool gTicking = false;
std::vector<Change> gScript;
uint32_t gQuitAt = 0;  // the clock's time a quit is posted (0: none)
int32_t gCalibration = 0;
int gReplays = 0;
std::thread::id gTestThread;

// With a window id the script's button changes go into SDL's event queue
// instead, for the platform layer to take up as the swing polls.
uint32_t gSdlWindowId = 0;

void PushButton(uint32_t vk, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = gSdlWindowId;
  e.button.button = vk == VK_RBUTTON ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  SDL_PushEvent(&e);
}

uint32_t Now() {
  // Only the swing's own reads move the clock: the library's window thread
  // reads it too, as often as it happens to wake.
  if (gTicking && std::this_thread::get_id() == gTestThread) {
    ++gNow;
    if (gQuitAt == gNow) PLAT_PostQuitMessage(0);
    for (const Change &c : gScript) {
      if (c.at != gNow) continue;
      if (gSdlWindowId != 0) PushButton(c.vk, c.down);
      else PLAT_SetAsyncKeyState(c.vk, c.down);
    }
  }
  return gNow;
}

const uint16_t *Pixels(int page) {
  return reinterpret_cast<const uint16_t *>(JW_GetImagePixels(gPageWorlds[page].window));
}
int CountColour(uint16_t colour) {
  const uint16_t *p = Pixels(gWorkPage);
  return static_cast<int>(std::count(p, p + 800 * 600, colour));
}
int CountChanged() {
  const uint16_t *p = Pixels(gWorkPage);
  return static_cast<int>(800 * 600 - std::count(p, p + 800 * 600, kGrey));
}

class SwingMeterTest : public dtest::Display {
 protected:
  void SetUp() override {
    dtest::Display::SetUp();
    StartHudDisplay();
    parts_.swingMeter = [](HudBar *bar) -> UiControl * { return MakeSwingMeter(&bar->Children()); };
    parts_.calibrationUp = [] { return gCalibration; };
    SetGameScreenParts(&parts_);
    gCalibration = 0;
    gTestThread = std::this_thread::get_id();
    gNow = 1000;
    gTicking = false;
    gScript.clear();
    gQuitAt = 0;
    clock_.now = Now;
    clock_.sleep = [](uint32_t ms) { gNow += ms; };
    PLAT_SetTestClock(&clock_);
    player_.record.flags = kGolferInUse | kGolferSelected | (1u << 16);
    gCurrentPlayer = &player_;
    gPowerMeter = PowerMeter();
    gShotDifficulty = 4;
    gGolfState = kGolfTurnBegin;
    ASSERT_EQ(InitGameScreen(), 0);
    meter_ = gSwingMeter;
    ASSERT_NE(meter_, nullptr);
    ASSERT_TRUE(meter_->artLoaded);
    for (int page : {gWorkPage, gSparePage, gBackgroundPage}) dtest::Fill(gPageWorlds[page].window, 0, 0, 800, 600, kGrey);
    // Nothing of a played shot runs in these tests but its first hook.
    savedShot_ = gShotServices;
    gReplays = 0;
    gShotServices.beginReplay = [] {
      ++gReplays;
      return int16_t{2};
    };
  }
  void TearDown() override {
    gShotServices = savedShot_;
    TearDownGameScreen();
    gCurrentPlayer = nullptr;
    gGolfState = 0;
    for (uint32_t vk : {VK_SPACE, VK_LBUTTON, VK_RBUTTON, VK_SHIFT}) PLAT_SetAsyncKeyState(vk, false);
    PLAT_SetTestClock(nullptr);
    StopHudDisplay();
    dtest::Display::TearDown();
  }
  // One needle step of `elapsed` ms in the given state from `from`.
  bool Step(int32_t state, int32_t from, int32_t period, uint32_t elapsed) {
    gPowerMeter.swingState = state;
    meter_->position = from;
    meter_->period = period;
    meter_->lastTick = gNow;
    gFrameTick = gNow;
    gNow += elapsed;
    meter_->SampleSwing();
    return meter_->lastTick == gNow;
  }
  // A whole practice swing started by holding `vk`, with the script's
  // changes (played swings run through whole rounds in the game tests).
  void Swing(uint32_t vk, std::vector<Change> script) {
    gScript = std::move(script);
    gPracticeSwing = 1;
    PLAT_SetAsyncKeyState(vk, true);
    gTicking = true;
    meter_->RunSwing();
    gTicking = false;
  }
  // Taps of `vk` (down for 3 ms) at the given times after the start.
  static std::vector<Change> Taps(uint32_t vk, std::vector<uint32_t> times) {
    std::vector<Change> s{{gNow + 4, vk, false}};
    for (uint32_t t : times) {
      s.push_back({gNow + t, vk, true});
      s.push_back({gNow + t + 3, vk, false});
    }
    return s;
  }
  GameScreenParts parts_{};
  PlatTestClock clock_;
  GolfPlayer player_;
  SwingMeter *meter_ = nullptr;
  ShotServices savedShot_;
};

// ---- the needle --------------------------------------------------------------------------------------

TEST_F(SwingMeterTest, StepsFollowTheClockCappedAndOnlyByWholeSteps) {
  struct Case {
    int32_t period;
    uint32_t elapsed;
    int32_t moved;  // positions; 0 when the step crosses no whole 182
  };
  const Case cases[] = {{409600, 100, 2912}, {3276800, 180, 655}, {409600, 400, 2912},
                        {3276800, 5000, 655}, {409600, 1, 0},      {3276800, 3, 0}};
  for (const Case &c : cases) {
    const bool stepped = Step(2, 0, c.period, c.elapsed);
    EXPECT_EQ(meter_->position, c.moved) << c.period << " " << c.elapsed;
    EXPECT_EQ(stepped, c.moved != 0) << c.period << " " << c.elapsed;
  }
  // The time of a step that moved nothing goes into the next one.
  Step(2, 0, 409600, 5);
  gNow += 2;
  meter_->SampleSwing();
  EXPECT_EQ(meter_->position, 7 * 182 * 65536 / 409600);
}

TEST_F(SwingMeterTest, StopsByState) {
  // A power press at zero or below does nothing; above it the mark is the
  // whole step below the needle.
  for (int32_t at : {0, -100}) {
    gPowerMeter.swingState = 2;
    meter_->position = at;
    meter_->Stop();
    EXPECT_EQ(gPowerMeter.swingState, 2);
    EXPECT_EQ(gPowerMeter.powerMark, kMeterMarkUnset);
  }
  meter_->position = 16500;
  meter_->Stop();
  EXPECT_EQ(gPowerMeter.swingState, 3);
  EXPECT_EQ(gPowerMeter.powerMark, 16380);
  // A press in state 3 before the mark was set takes the needle's step.
  gPowerMeter.powerMark = kMeterMarkUnset;
  meter_->position = 20000;
  meter_->Stop();
  EXPECT_EQ(gPowerMeter.powerMark, 19838);

  // The accuracy stop: refused from 6554 up; otherwise the needle plus the
  // time since its last step; within 363 of zero is perfect.
  struct Case {
    int32_t position;
    uint32_t sinceStep;
    int32_t period;
    int32_t state;      // after the press
    int32_t deviation;
  };
  const Case cases[] = {{6554, 0, 201649, 4, kMeterMarkUnset}, {200, 10, 201649, 5, 791},
                        {-363, 0, 201649, 5, 0},               {-364, 0, 201649, 5, -364},
                        {363, 0, 201649, 5, 0},                {-6553, 500, 201649, 5, -6553 + 2912}};
  for (const Case &c : cases) {
    gPowerMeter.swingState = 4;
    gPowerMeter.deviation = kMeterMarkUnset;
    meter_->position = c.position;
    meter_->period = c.period;
    gFrameTick = gNow - c.sinceStep;
    meter_->Stop();
    EXPECT_EQ(gPowerMeter.swingState, c.state) << c.position;
    EXPECT_EQ(gPowerMeter.deviation, c.deviation) << c.position;
  }
  // Presses in states 1 and 5 do nothing.
  for (int32_t state : {1, 5}) {
    gPowerMeter.swingState = state;
    gPowerMeter.powerMark = gPowerMeter.deviation = 7;
    meter_->position = 3000;
    meter_->Stop();
    EXPECT_EQ(gPowerMeter.swingState, state);
    EXPECT_EQ(gPowerMeter.powerMark, 7);
    EXPECT_EQ(gPowerMeter.deviation, 7);
  }
}

TEST_F(SwingMeterTest, OverSwingSpeedsTheDownswingAndTheTopStopsItself) {
  meter_->floorPeriod = 201649;
  gPowerMeter.swingState = 2;
  meter_->position = 33000;
  meter_->SetPowerMark();
  EXPECT_EQ(meter_->floorPeriod, 165352);
  // Unstopped, the needle sets the mark at the top.
  meter_->floorPeriod = 201649;
  Step(2, 40000, 201649, 180);
  EXPECT_EQ(meter_->position, 40960);
  EXPECT_EQ(gPowerMeter.swingState, 3);
  EXPECT_EQ(gPowerMeter.powerMark, 40960);
  EXPECT_EQ(meter_->floorPeriod, 165352);
  // Left running down, it sets the accuracy at the bottom of the dial.
  Step(4, -6400, 201649, 10);
  EXPECT_EQ(meter_->position, -6553);
  EXPECT_EQ(gPowerMeter.swingState, 5);
}

TEST_F(SwingMeterTest, ComputerGolferStopsAtItsTargetAndAtZero) {
  player_.record.level = kComputerGolferLevel;
  gPowerMeter.SetPower(0.5f, 0);
  Step(2, 16250, 201649, 3);
  EXPECT_EQ(meter_->position, 16380);
  EXPECT_EQ(gPowerMeter.swingState, 3);
  EXPECT_EQ(gPowerMeter.powerMark, 16380);
  Step(4, 300, 201649, 3);
  EXPECT_EQ(meter_->position, 0);
  EXPECT_EQ(gPowerMeter.swingState, 5);
  EXPECT_EQ(gPowerMeter.deviation, 0);
}

TEST(SwingSpeed, ClassesByClubAndLie) {
  struct Case {
    int32_t skill, club, lie, speed;
  };
  const Case cases[] = {{0, 3, 1, 0}, {1, 3, 1, 1}, {2, 3, 1, 2}, {0, kGolferPutter, 1, 2}, {0, 3, 4, 1},
                        {1, 3, 5, 2}, {2, 3, 6, 2}, {0, 3, 7, 0}, {0, 3, 3, 0}};
  for (const Case &c : cases)
    EXPECT_EQ(SwingSpeedClass(c.skill, c.club, c.lie), c.speed) << c.skill << " " << c.club << " " << c.lie;
  EXPECT_EQ(kSwingSpeedClasses[0].period, 201649);
  EXPECT_EQ(kSwingSpeedClasses[1].period, 252061);
  EXPECT_EQ(kSwingSpeedClasses[2].period, 327680);
}

// ---- the mouse stroke ---------------------------------------------------------------------------------

TEST(MouseSwing, SensitivityAndBudget) {
  EXPECT_FLOAT_EQ(MouseSwingSensitivity(110), 3.5f);
  // The calibration is held to what its screen keeps.
  EXPECT_EQ(MouseSwingSensitivity(0), MouseSwingSensitivity(10));
  EXPECT_EQ(MouseSwingSensitivity(1000000000u), MouseSwingSensitivity(110));
  // Peak × sensitivity 150 is strength 0.25: the full wanted power.
  EXPECT_EQ(MouseSwingBudget(100, 1.5f, false, 1.0f), 30576);
  // An early press adds 0.15 to the strength.
  EXPECT_NEAR(MouseSwingBudget(0, 1.5f, true, 1.0f), 19549, 2);
  EXPECT_EQ(MouseSwingBudget(0, 1.5f, false, 0.5f), 0);
  EXPECT_EQ(MouseSwingBudget(4000, 3.5f, false, 1.05f), 40960);
}

TEST_F(SwingMeterTest, MouseSwingLeftAloneEndsAfterNinetySeconds) {
  player_.record.swingType = kMouseSwingType;
  gPowerMeter.swingState = 1;
  meter_->position = 0;
  meter_->mouseMoved = 1;
  meter_->swingStartTick = 0;
  meter_->lastTick = 89999;
  gNow = 90000;  // s = 2: the pointer is led back to the centre
  meter_->SampleSwing();
  EXPECT_EQ(gPowerMeter.swingState, 1);
  gNow = 90001;  // s > 2: the swing ends
  meter_->SampleSwing();
  EXPECT_EQ(gPowerMeter.swingState, 0);
}

TEST_F(SwingMeterTest, MouseStrokeSpendsItsBudgetAndEndsTheSwing) {
  player_.record.swingType = kMouseSwingType;
  gPracticeSwing = 1;
  // Back to the right, then a quick stroke to the left.
  clock_.now = [] {
    if (std::this_thread::get_id() != gTestThread) return gNow;
    ++gNow;
    const SwingMeter *m = gSwingMeter;
    if (gPowerMeter.swingState == 1 && !m->backswingReached)
      PLAT_MovePointer(gLibraryWindow, 400 + 12, 300);
    else if (gPowerMeter.swingState != 0 && !m->forwardRun)
      PLAT_MovePointer(gLibraryWindow, 400 - 40, 300);
    return gNow;
  };
  const uint32_t start = gNow;
  meter_->RunSwing();
  EXPECT_EQ(gPowerMeter.swingState, 0);
  EXPECT_EQ(gPowerMeter.deviation, 0);
  EXPECT_EQ(meter_->remaining, 0);
  EXPECT_EQ(meter_->peakMove, 40);
  EXPECT_GT(gPowerMeter.powerMark, 0);
  EXPECT_LT(gNow - start, 30000u);  // long before the time-out
  EXPECT_EQ(gReplays, 0);           // a practice swing plays nothing
}

// ---- whole swings -------------------------------------------------------------------------------------

TEST_F(SwingMeterTest, ScriptedPressesGiveTheirMarks) {
  struct Case {
    uint32_t vk;
    uint32_t power, accuracy;  // ms after the start
    int32_t powerMark, deviation;
  };
  // The needle dips for about 420 ms and turns; its climb speeds up to 59
  // positions a ms (class 0); stopped, it slows, turns and comes down
  // speeding up to the same pace.
  const Case cases[] = {
      {VK_SPACE, 1200, 2000, 26572, 693},     // a little early
      {VK_LBUTTON, 1200, 2000, 26572, 693},   // a button is the same as Space
      {VK_SPACE, 1200, 1900, 26572, 6475},    // very early, still inside the window
      {VK_SPACE, 1200, 2100, 26572, -5443},   // late
      {VK_SPACE, 1200, 1700, 26572, -6317},   // too early to count: the needle runs out
      {VK_SPACE, 1400, 2200, 38220, 4944},    // an over-swing, stopped early
  };
  for (const Case &c : cases) {
    gPowerMeter = PowerMeter();
    Swing(c.vk, Taps(c.vk, {c.power, c.accuracy}));
    EXPECT_EQ(gPowerMeter.swingState, 0);
    EXPECT_EQ(gPowerMeter.powerMark, c.powerMark) << c.power << " " << c.accuracy;
    EXPECT_EQ(gPowerMeter.deviation, c.deviation) << c.power << " " << c.accuracy;
  }
  // 200 ms later at cruising speed is about 200 × 59 positions higher.
  EXPECT_NEAR(cases[5].powerMark - cases[0].powerMark, 200 * 59, 364);
}

// The same clicks as real input: button events pushed into SDL's queue (its
// offscreen driver under CTest) while the swing polls reach it through the
// platform layer's event pump and give the marks the scripted states give.
TEST_F(SwingMeterTest, ButtonEventsFromSdlWhileTheSwingPollsGiveTheirMarks) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  PLAT_ForceHeadless(false);
  PLAT_RegisterClass("SwingWindow", PLAT_DefWindowProc, 0);
  const PlatHwnd window = PLAT_CreateWindow(0, "SwingWindow", "qrl3d", WS_VISIBLE, 0, 0, 800, 600, 0);
  PlatMsg m;
  while (PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
  }
  auto *native = static_cast<SDL_Window *>(PLAT_NativeWindow(window));
  if (!native) {
    PLAT_DestroyWindow(window);
    PLAT_ForceHeadless(true);
    GTEST_SKIP() << "SDL opened no window";
  }
  gSdlWindowId = SDL_GetWindowID(native);
  meter_->Draw(0);  // the dial takes its place
  const int32_t x = meter_->centreX, y = meter_->centreY;
  ASSERT_TRUE(meter_->HitTestDial(x, y));
  // The start: a right press on the dial (a practice swing), delivered as
  // the game delivers it; the stops are left presses.
  PushButton(VK_RBUTTON, true);
  bool down = false;
  while (PLAT_PeekMessage(&m, window, WM_RBUTTONDOWN, WM_RBUTTONDOWN, PM_REMOVE)) down = true;
  ASSERT_TRUE(down);
  ASSERT_TRUE(PLAT_GetAsyncKeyState(VK_RBUTTON) & 0x8000);
  gScript = {{gNow + 4, VK_RBUTTON, false}};
  for (uint32_t t : {1200u, 2000u}) {
    gScript.push_back({gNow + t, VK_LBUTTON, true});
    gScript.push_back({gNow + t + 3, VK_LBUTTON, false});
  }
  gPowerMeter = PowerMeter();
  gMouseButtonDown = 0;
  gTicking = true;
  EXPECT_EQ(gHudBar->OnMouseDown(x, y, 1), 1);
  gTicking = false;
  gSdlWindowId = 0;
  EXPECT_EQ(gPowerMeter.swingState, 0);
  // As the scripted states give them (ScriptedPressesGiveTheirMarks); the
  // event pump reads the clock too (the window's timers), which moves this
  // clock a millisecond or two on, about 59 positions each on the way down.
  EXPECT_EQ(gPowerMeter.powerMark, 26572);
  EXPECT_NEAR(gPowerMeter.deviation, 693, 2 * 59);
  EXPECT_EQ(gPracticeSwing, 1u);
  EXPECT_FALSE(PLAT_GetAsyncKeyState(VK_LBUTTON) & 0x8000);
  PLAT_DestroyWindow(window);
  while (PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
  }
  PLAT_ForceHeadless(true);
}

// The roads' swing: the needle waits at the stroke's power and at the
// accuracy mark, so a press however late gives the stroke's own power and
// no deviation; a press before a mark is taken where the needle is. Off,
// the same late presses over-swing and hook.
TEST_F(SwingMeterTest, HeldSwingWaitsAtTheMarksForLatePresses) {
  struct Case {
    uint32_t hold;
    uint32_t power, accuracy;  // ms after the start
    int32_t powerMark, deviation;
  };
  const Case cases[] = {
      {1, 1200, 3000, 16380, 0},      // late at both marks
      {1, 9000, 20000, 16380, 0},     // seconds late at both
      {1, 1000, 5000, 14560, 0},      // the power early: where the needle was
      {1, 1200, 1750, 16380, 1},      // the accuracy early: above the mark (any)
      {0, 1200, 3000, 26572, -6317},  // off: over the power, and the needle ran out
  };
  for (const Case &c : cases) {
    gSwingHoldsAtMarks = c.hold;
    gPowerMeter = PowerMeter();
    gPowerMeter.SetPower(0.5f, 0);
    Swing(VK_SPACE, Taps(VK_SPACE, {c.power, c.accuracy}));
    EXPECT_EQ(gPowerMeter.swingState, 0);
    EXPECT_EQ(gPowerMeter.powerMark, c.powerMark) << c.hold << " " << c.power << " " << c.accuracy;
    if (c.deviation == 1) {
      EXPECT_GT(gPowerMeter.deviation, kSwingPerfectBand) << c.power << " " << c.accuracy;
      EXPECT_LE(gPowerMeter.deviation, kSwingAccuracyWindow) << c.power << " " << c.accuracy;
    } else {
      EXPECT_EQ(gPowerMeter.deviation, c.deviation) << c.hold << " " << c.power << " " << c.accuracy;
    }
  }
  // A computer golfer stops itself at its own marks, held or not.
  gSwingHoldsAtMarks = 1;
  player_.record.level = kComputerGolferLevel;
  gPowerMeter = PowerMeter();
  gPowerMeter.SetPower(0.5f, 0);
  Swing(VK_SPACE, Taps(VK_SPACE, {}));
  EXPECT_EQ(gPowerMeter.powerMark, 16380);
  EXPECT_EQ(gPowerMeter.swingState, 0);
  gSwingHoldsAtMarks = 0;
}

TEST_F(SwingMeterTest, UnstoppedSwingEndsAtTheBottomOfTheDial) {
  gPowerMeter = PowerMeter();
  Swing(VK_SPACE, Taps(VK_SPACE, {}));
  EXPECT_EQ(gPowerMeter.swingState, 0);
  EXPECT_EQ(gPowerMeter.powerMark, 40960);
  EXPECT_LT(gPowerMeter.deviation, -6553 + 2912);
  EXPECT_GE(gPowerMeter.deviation, -6553);
}

TEST_F(SwingMeterTest, PracticeSwingPlaysNothingAndKeepsTheTargets) {
  gPowerMeter.SetPower(0.8f, 0);
  gPowerMeter.sideSpinSetting = 3.0f;
  gPowerMeter.backSpinSetting = -2.0f;
  PLAT_SetAsyncKeyState(VK_SHIFT, true);
  gScript = Taps(VK_SPACE, {800, 1300});
  PLAT_SetAsyncKeyState(VK_SPACE, true);
  gTicking = true;
  EXPECT_EQ(meter_->OnKey(VK_SPACE), 1);
  gTicking = false;
  EXPECT_EQ(gPracticeSwing, 1u);
  EXPECT_EQ(gReplays, 0);
  EXPECT_NE(gPowerMeter.powerMark, kMeterMarkUnset);
  EXPECT_FLOAT_EQ(gPowerMeter.targetPower, 26208.0f / 32768.0f);
  EXPECT_EQ(gPowerMeter.sideSpinSetting, 3.0f);
  EXPECT_EQ(gPowerMeter.backSpinSetting, -2.0f);
  EXPECT_EQ(gHudInputEnabled, 1u);
}

// A quit (SIGINT and SIGTERM post one) during a played swing ends it at
// once with no stroke: the needle is left where it was, the ball is not
// struck, the targets stay, and the quit waits in the queue for the main
// loop that ends the program. At each stage of the swing: the backswing,
// the climb after the power stop, the way down.
TEST_F(SwingMeterTest, AQuitDuringASwingEndsItWithNoStroke) {
  for (const uint32_t after : {300u, 1500u, 1900u}) {
    gPowerMeter = PowerMeter();
    gPowerMeter.SetPower(0.8f, 0);
    gPowerMeter.sideSpinSetting = 3.0f;
    gPracticeSwing = 0;
    gScript = Taps(VK_SPACE, {1200});
    gQuitAt = gNow + after;
    PLAT_SetAsyncKeyState(VK_SPACE, true);
    gTicking = true;
    EXPECT_EQ(meter_->OnKey(VK_SPACE), 1);
    gTicking = false;
    EXPECT_EQ(gReplays, 0) << "a stroke was played after a quit at " << after << " ms";
    EXPECT_EQ(gPowerMeter.swingState, 0);
    EXPECT_LE(gNow - gQuitAt, 50u) << "the swing ran on after the quit at " << after << " ms";
    EXPECT_FLOAT_EQ(gPowerMeter.targetPower, 26208.0f / 32768.0f);
    EXPECT_EQ(gPowerMeter.sideSpinSetting, 3.0f);
    EXPECT_EQ(gHudInputEnabled, 1u);
    PlatMsg m{};
    EXPECT_TRUE(PLAT_PeekMessage(&m, 0, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit was left for the main loop";
  }
}

// ---- the gates -------------------------------------------------------------------------------------------

TEST_F(SwingMeterTest, SpaceIsTakenOnlyForALocalClickSwing) {
  gGolfState = kGolfTurnSync;
  EXPECT_EQ(meter_->OnKey(VK_SPACE), 1);  // taken, nothing runs
  EXPECT_EQ(gPowerMeter.powerMark, kMeterMarkUnset);
  EXPECT_EQ(meter_->OnKey('A'), 0);
  player_.record.swingType = kMouseSwingType;
  EXPECT_EQ(meter_->OnKey(VK_SPACE), 0);
  player_.record.swingType = 0;
  // Another machine's golfer, or no person at all: no dial, no input.
  player_.record.flags &= ~kGolferSelected;
  EXPECT_FALSE(meter_->IsShown());
  EXPECT_EQ(meter_->OnKey(VK_SPACE), 0);
  EXPECT_EQ(meter_->OnMouseDown(meter_->centreX, meter_->centreY, 0), 0);
  meter_->Draw(0);
  EXPECT_EQ(CountChanged(), 0);
}

TEST_F(SwingMeterTest, PressesOnTheDialAndTheFace) {
  meter_->Draw(0);
  const int32_t x = meter_->centreX, y = meter_->centreY;
  ASSERT_TRUE(meter_->HitTestDial(x, y));
  meter_->SetFocus(1);  // as the screen gives it to a press on the dial
  gGolfState = kGolfTurnSync;  // presses are taken but start nothing
  EXPECT_EQ(meter_->OnMouseDown(x, y, 0), 1);
  // Under a calibration screen only the right button reaches the dial.
  gCalibration = 1;
  EXPECT_EQ(meter_->OnMouseDown(x, y, 0), 0);
  EXPECT_EQ(meter_->OnMouseDown(x, y, 1), 1);
  gCalibration = 0;
  // On the face ring, off the dial: swallowed; elsewhere: left alone.
  int32_t fx = 0, fy = 0;
  meter_->DialPoint(16384, meter_->radius + 10.0f, &fx, &fy);
  EXPECT_FALSE(meter_->HitTestDial(fx, fy));
  EXPECT_EQ(meter_->OnMouseDown(fx, fy, 0), 1);
  EXPECT_EQ(meter_->OnMouseDown(10, 10, 0), 0);
  // A press that reaches the meter without the focus the screen gives a
  // press landing on the dial starts no swing and is left to the others.
  gGolfState = kGolfTurnBegin;
  meter_->SetFocus(0);
  gPracticeSwing = 7;
  EXPECT_EQ(meter_->OnMouseDown(x, y, 1), 0);
  EXPECT_EQ(gPracticeSwing, 7u);
  EXPECT_EQ(gPowerMeter.powerMark, kMeterMarkUnset);
  // A right press on the dial through the bar's screen is a practice swing.
  gScript = Taps(VK_RBUTTON, {800, 1300});
  PLAT_SetAsyncKeyState(VK_RBUTTON, true);
  gMouseButtonDown = 0;
  gTicking = true;
  EXPECT_EQ(gHudBar->OnMouseDown(x, y, 1), 1);
  gTicking = false;
  EXPECT_TRUE(meter_->HasFocus());
  EXPECT_EQ(gPracticeSwing, 1u);
  EXPECT_NE(gPowerMeter.powerMark, kMeterMarkUnset);
  EXPECT_EQ(gReplays, 0);
}

// ---- drawing --------------------------------------------------------------------------------------------

TEST_F(SwingMeterTest, FaceFrameByDifficultyModeAndAid) {
  struct Case {
    int32_t difficulty;
    uint32_t flags;
    uint32_t frame;
  };
  const Case cases[] = {{1, 1u << 16, 1}, {4, 1u << 16, 3}, {15, 1u << 16, 8}, {15, 0, 9}};
  for (const Case &c : cases) {
    gShotDifficulty = c.difficulty;
    player_.record.flags = kGolferInUse | kGolferSelected | c.flags;
    meter_->UpdateFaceFrame();
    EXPECT_EQ(meter_->ShownFaceFrame(), c.frame) << c.difficulty;
  }
  // With the putter the aid is bit 14.
  player_.record.club = kGolferPutter;
  player_.record.flags = kGolferInUse | kGolferSelected | (1u << 14);
  EXPECT_EQ(meter_->ShownFaceFrame(), 8u);
}

TEST_F(SwingMeterTest, MarksArePaintedOnTheFaceOnly) {
  meter_->Draw(0);
  for (int page : {gWorkPage}) dtest::Fill(gPageWorlds[page].window, 0, 0, 800, 600, kGrey);
  meter_->DrawMark(kMeterMarkUnset, kMarkOff);
  EXPECT_EQ(CountChanged(), 0);
  meter_->DrawMark(16380, kMarkOff);
  const int painted = CountColour(kMarkOff);
  EXPECT_GT(painted, 10);
  EXPECT_EQ(CountChanged(), painted);
  // Every painted pixel lies on the mark's radial stroke, inside the face.
  const float r1 = meter_->radius + 26.0f - 13.0f * 0.5f;
  const uint16_t *p = Pixels(gWorkPage);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x)
      if (p[y * 800 + x] == kMarkOff) {
        EXPECT_LE(std::abs(y - meter_->centreY), 3) << x << "," << y;  // 16384 is straight left
        EXPECT_LE(x, meter_->centreX - static_cast<int>(r1) + 1);
      }
  // Near full power the mark sits as at 0.7.
  dtest::Fill(gPageWorlds[gWorkPage].window, 0, 0, 800, 600, kGrey);
  meter_->DrawMark(32760, kMarkOnTarget);
  EXPECT_GT(CountColour(kMarkOnTarget), 10);
}

TEST_F(SwingMeterTest, TheNeedlePaintsItsSegmentsAsItCrossesThem) {
  meter_->Draw(0);
  dtest::Fill(gPageWorlds[gWorkPage].window, 0, 0, 800, 600, kGrey);
  gPowerMeter.swingState = 2;
  meter_->position = 0;
  EXPECT_FALSE(meter_->Advance(100));
  EXPECT_EQ(CountChanged(), 0);
  EXPECT_TRUE(meter_->Advance(182 * 20));
  EXPECT_EQ(meter_->position, 3640);
  const int painted = CountChanged();
  EXPECT_GT(painted, 20);
  EXPECT_TRUE(meter_->Retreat(182 * 20));
  EXPECT_EQ(meter_->position, 0);
  // Idle, the accuracy zone is painted in the fill art.
  gPowerMeter.swingState = 0;
  dtest::Fill(gPageWorlds[gWorkPage].window, 0, 0, 800, 600, kGrey);
  meter_->Draw(0);
  EXPECT_GT(CountChanged(), painted);
}

TEST_F(SwingMeterTest, AMissingMeterFontEndsTheProgram) {
  EXPECT_EXIT(
      {
        JW_FileSpec empty{};
        gFontsSpec = empty;
        SwingMeter meter(nullptr);
      },
      ::testing::ExitedWithCode(1), "");
}

}  // namespace
