// The ball drop's inset and chooser: the allowed-point rule over small
// holes made here (reach, the pin, out of bounds and the hole's special
// codes, water with and without the hole's rule, the physics row, the one
// water probe along +x), the search toward the pin and where it ends, the
// pin kept inside the picture, the blur; the picture on the page moving
// off water; and a drop in a harness round chosen by scripted clicks.
#include "hud/drop/green_inset.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "../display/display_test_util.h"
#include "course/physics/ball_links.h"
#include "course/physics/surface_physics.h"
#include "course/surface_map_colours.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_sequence.h"
#include "hud/shot/after_shot.h"
#include "hud/shot/replay_buffer.h"
#include "hud_test_start.h"
#include "platform/winmsg.h"
#include "support/golf_harness.h"
#include "sys/appstate.h"
#include "ui/dialog.h"
#include "ui/screen_manager.h"
#include "ui/ui_screen.h"

namespace {

// A hole of one surface; `paint` may change cells. The loaded hole and the
// surface rules come back afterwards.
class DropHole {
 public:
  explicit DropHole(uint8_t surface, int32_t w = 60, int32_t d = 40) : saved_(gTerrain) {
    cells_.assign(static_cast<size_t>(w) * d, TerrainCell{0, surface, 0});
    heights_.assign(static_cast<size_t>(w) * d, 2.0f);
    gTerrain = TerrainHole{};
    gTerrain.width = w, gTerrain.depth = d;
    gTerrain.halfWidth = static_cast<float>(w / 2), gTerrain.halfDepth = static_cast<float>(d / 2);
    gTerrain.heights = heights_.data();
    gTerrain.heightsAreFloat = true;
    gTerrain.cells = cells_.data();
    std::copy(std::begin(gSurfacePhysics), std::end(gSurfacePhysics), physics_);
    for (SurfacePhysics &row : gSurfacePhysics) row.flag = 1;
    ResetHoleSurfaceRules();
  }
  ~DropHole() {
    gTerrain = saved_;
    std::copy(std::begin(physics_), std::end(physics_), gSurfacePhysics);
    ResetHoleSurfaceRules();
  }
  // The cell under the world point takes the surface.
  void Put(float x, float y, uint8_t surface) {
    for (TerrainCell &cell : cells_) {
      const uint8_t was = cell.surface;
      cell.surface = 0xE0;  // a code no cell holds
      const bool under = (TerrainSurfaceDetailAt(x, y) & 0xF0) == 0xE0;
      cell.surface = under ? surface : was;
      if (under) return;
    }
    FAIL() << "no cell under " << x << "," << y;
  }
  // Every cell whose centre lies at y above `from` takes the surface.
  void Rows(float from, uint8_t surface) {
    for (int32_t r = 0; r < gTerrain.depth; ++r)
      if (static_cast<float>(r) + 0.5f - gTerrain.halfDepth > from)
        for (int32_t c = 0; c < gTerrain.width; ++c) cells_[static_cast<size_t>(r) * gTerrain.width + c].surface = surface;
  }

 private:
  TerrainHole saved_;
  std::vector<TerrainCell> cells_;
  std::vector<float> heights_;
  SurfacePhysics physics_[16];
};

TEST(DropRule, ReachPinSurfacesWaterAndTheProbe) {
  const Vec3 p{0.0f, 0.0f, 2.0f}, pin{-20.0f, 0.0f, 2.0f};
  const Vec3 side{1.2f, 1.2f, 0.0f};
  struct Case {
    const char *name;
    Vec3 q;
    std::function<void(DropHole &)> set;
    bool allowed;
  } cases[] = {
      {"2.45 yards away", {2.45f, 0.0f, 0.0f}, nullptr, true},
      {"2.5 yards away", {2.5f, 0.0f, 0.0f}, nullptr, false},
      {"nearer the pin", {-1.0f, 0.0f, 0.0f}, nullptr, false},
      {"across", {0.0f, 2.0f, 9.0f}, nullptr, true},  // its own height does not count
      {"out of bounds", side, [&](DropHole &h) { h.Put(side.x, side.y, kSurfOB); }, false},
      {"a special code", side, [&](DropHole &h) { h.Put(side.x, side.y, kSurfCartpath), gHoleOBCode1 = kSurfCartpath; }, false},
      {"cart path", side, [&](DropHole &h) { h.Put(side.x, side.y, kSurfCartpath); }, true},
      {"water", side, [&](DropHole &h) { h.Put(side.x, side.y, kSurfWater); }, false},
      {"the hole's second water", side, [&](DropHole &h) { h.Put(side.x, side.y, kSurfSand), gHoleWaterCode = kSurfSand; }, false},
      {"water the hole lets count", side, [&](DropHole &h) { h.Put(side.x, side.y, kSurfWater), gWaterBehaviour = 0; }, true},
      {"no playable physics", side, [&](DropHole &h) { h.Put(side.x, side.y, kSurfSand), gSurfacePhysics[2].flag = 0; }, false},
      {"water 2.5 yards along +x", side, [&](DropHole &h) { h.Put(side.x + 2.5f, side.y, kSurfWater); }, false},
      {"water 2.5 yards along -x", side, [&](DropHole &h) { h.Put(side.x - 2.5f, side.y, kSurfWater); }, true},
  };
  for (const Case &c : cases) {
    DropHole hole(kSurfFairway);
    if (c.set) c.set(hole);
    EXPECT_EQ(DropPointAllowed(c.q, p, pin), c.allowed) << c.name;
  }
}

TEST(DropRule, TheSearchStepsTowardThePinAndStopsThere) {
  const Vec3 pin{1.0f, 2.0f, 3.0f};
  const Vec3 far = StepTowardPin({11.0f, 2.0f, 3.0f}, pin);
  EXPECT_NEAR(far.x, 1.0f + 10.0f - kDropReach, 1e-5f);
  EXPECT_FLOAT_EQ(far.y, 2.0f);
  for (const Vec3 &p : {Vec3{2.0f, 2.0f, 3.0f}, Vec3{1.0f + kDropReach, 2.0f, 3.0f}, pin}) {
    const Vec3 n = StepTowardPin(p, pin);
    EXPECT_EQ(n.x, pin.x) << p.x;
    EXPECT_EQ(n.y, pin.y) << p.x;
  }
}

TEST(DropRule, ThePinStaysTwentyFivePixelsInsideOnItsLine) {
  struct Case {
    int32_t px, py, wantX, wantY;
  } cases[] = {{200, 100, 200, 100}, {500, 135, 335, 135}, {180, -100, 180, 25}, {180, 400, 180, 245}, {-100, -100, 49, 25}};
  for (const Case &c : cases) {
    int32_t x = c.px, y = c.py;
    ClampPinToInset(180, 135, x, y, 360, 270);
    EXPECT_EQ(x, c.wantX) << c.px << "," << c.py;
    EXPECT_EQ(y, c.wantY) << c.px << "," << c.py;
  }
}

TEST(DropRule, TheBlurSumsSevenPixelsAndSparesTheOutline) {
  std::vector<uint16_t> p(8 * 8, 0x0841);  // 1, 2, 1
  p[2 * 8 + 2] = kInsetOutline;
  SoftenInset(p.data(), 8, 8, 8);
  EXPECT_EQ(p[0], 0x0020);  // 7 >> 3, 14 >> 3, 7 >> 3
  EXPECT_EQ(p[2 * 8 + 2], kInsetOutline);
  EXPECT_EQ(p[7 * 8 + 7], 0x0841);  // the last three rows and columns stay
  EXPECT_EQ(p[0 * 8 + 5], 0x0841);
}

// ---- on the page ------------------------------------------------------------------------------

class DropGame : public GameModeBase {
 public:
  Vec3 *GetPinPosition(Vec3 *out) override {
    *out = pin;
    return out;
  }
  Vec3 pin{};
};

class DropInset : public dtest::Display {
 protected:
  void SetUp() override {
    dtest::Display::SetUp();
    StartHudDisplay();
    savedGame = gCurrentGame;
    gCurrentGame = &game;
  }
  void TearDown() override {
    gCurrentGame = savedGame;
    gGreenInsetImage.Release();
    StopHudDisplay();
    dtest::Display::TearDown();
  }
  DropGame game;
  GameModeBase *savedGame = nullptr;
};

TEST_F(DropInset, AnInsetAllWaterRecentresTowardThePin) {
  DropHole hole(kSurfFairway);
  hole.Rows(-1.0f, kSurfWater);  // water from y = -1 on; the pin lies at y = -20
  game.pin = {0.0f, -20.0f, 2.0f};
  GreenInset inset;
  EXPECT_EQ(inset.Rect()->right - inset.Rect()->left, 360);
  EXPECT_EQ(inset.Rect()->bottom - inset.Rect()->top, 270);
  gGreenInsetImage.SetCentre(0.0f, 0.0f, 2.0f);
  EXPECT_TRUE(gGreenInsetImage.Paint(0));
  const Vec3 c = gGreenInsetImage.GetCentre();
  EXPECT_NEAR(c.x, 0.0f, 1e-5f);
  EXPECT_NEAR(c.y, -kDropReach, 1e-5f);
  // The pin lies far outside: its mark 25 pixels inside, straight above.
  EXPECT_EQ(gGreenInsetImage.pinPixel[1], kInsetPinMargin);
  // Clicks are judged from the new centre.
  Vec3 q{};
  const JW_Rect r = *inset.Rect();
  int32_t px[2];
  gGreenInsetImage.WorldToPanel({0.0f, -2.0f, 2.0f}, px);
  EXPECT_TRUE(inset.Allows(r.left + px[0], r.top + px[1], q));
  gGreenInsetImage.WorldToPanel({0.0f, 0.5f, 2.0f}, px);
  EXPECT_FALSE(inset.Allows(r.left + px[0], r.top + px[1], q));
}

// The help line along the inset's top is written in white and the
// distance to the pin in its pale yellow, each over a black shadow, in
// letters thick enough to show those colours: the extra-light face the
// inset's font was made from left 8-pixel strokes blended down to a grey
// no brighter than the ground's own, the help hard to make out.
TEST_F(DropInset, TheHelpLineAndTheDistanceAreWrittenInTheirColours) {
  DropHole hole(kSurfFairway);
  game.pin = {0.0f, -20.0f, 2.0f};
  GreenInset inset;
  ASSERT_NE(gGreenInsetImage.font, 0u);
  const char *const savedHelp = gBallDropUIHelp;
  static const char help[] = "Click where to drop the ball";
  gBallDropUIHelp = help;
  gGreenInsetImage.SetCentre(0.0f, 0.0f, 2.0f);
  gGreenInsetImage.Paint(0);
  gBallDropUIHelp = savedHelp;
  const JW_Rect r = gGreenInsetImage.screenRect;
  const WINDOW *w = gPageWorlds[gWorkPage].window;
  const auto pixel = [w](int32_t x, int32_t y) {
    return reinterpret_cast<const uint16_t *>(w->pixels)[static_cast<size_t>(y) * (w->pitch / 2) + x];
  };
  // Near white: each 5-6-5 channel at 80 % or more; the pale yellow: red
  // and green so, blue below half.
  int white = 0, yellow = 0;
  for (int32_t y = r.top; y < r.bottom; ++y)
    for (int32_t x = r.left; x < r.right; ++x) {
      const uint16_t p = pixel(x, y);
      const int red = p >> 11, green = (p >> 5) & 63, blue = p & 31;
      if (red < 25 || green < 50) continue;
      if (blue >= 25 && y < r.top + 14) ++white;
      else if (blue < 16) ++yellow;
    }
  EXPECT_GE(white, 60) << "the help line's white";
  EXPECT_GE(yellow, 30) << "the distance's pale yellow";
}

TEST_F(DropInset, NoGroundUpToThePinEndsAtOnceOnThePin) {
  DropHole hole(kSurfWater);
  for (const float d : {0.0f, 1.0f, 7.0f}) {
    game.pin = {0.0f, -d, 2.0f};
    GreenInset inset;
    const Vec3 chosen = DropPointChooser(inset, {0.0f, 0.0f, 2.0f});
    EXPECT_FALSE(inset.groundFound) << d;
    EXPECT_NEAR(chosen.x, 0.0f, 1e-5f) << d;
    EXPECT_NEAR(chosen.y, -d, 1e-5f) << d;
  }
}

// ---- in a round ---------------------------------------------------------------------------------

class DropRound : public dtest::Display {
 protected:
  void SetUp() override {
    dtest::Display::SetUp();
    StartHudDisplay();
    harness.UseSampleCourses();
    game = harness.NewGameOnSampleHole("HARROW", 1, 1);
    ASSERT_NE(game, nullptr);
    game->gameActive = 1;
    game->SetFastPlay(true);
    harness.scriptedSwings = harness.standInShots = false;
    player = game->playerGroup->players[0];
    player->record.flags |= kGolferSelected;
    game->GetPinPosition(&pin);
    tee = player->record.position;
    ResetHoleSurfaceRules();
    gAfterShot = AfterShotState{};
    ReplayStopRecording(true);
    savedChooser = gAfterShotSeams.chooseDropPoint;
    gAfterShotSeams.chooseDropPoint = ChooseDropPointOnInset;
    savedScreen = gGameScreen, savedCurrent = gCurrentScreen, savedLocked = gInputLocked;
    // As the game screen stands: its earlier controls on top, the first of
    // them (as the aim does) taking every click offered to it.
    screen.stackingOrder_ = 1;
    screen.AddControl(&aim);
    gGameScreen = &screen;
  }
  void TearDown() override {
    screen.RemoveControl(&aim);
    gAfterShotSeams.chooseDropPoint = savedChooser;
    gGameScreen = savedScreen, gCurrentScreen = savedCurrent, gInputLocked = savedLocked;
    SetModalIdleStep(nullptr);
    ResetHoleSurfaceRules();
    gGreenInsetImage.Release();
    StopHudDisplay();
    dtest::Display::TearDown();
  }

  // Takes every click offered to it, wherever it falls.
  struct EveryClick : UiControl {
    EveryClick() : UiControl(kUiEnabled | kUiShown, 1, 0, 0, nullptr) {}
    int32_t OnMouseDown(int32_t, int32_t, uint32_t) override { return ++taken, 1; }
    int32_t OnMouseUp(int32_t, int32_t, uint32_t) override { return 1; }
    int32_t HitTest(int32_t, int32_t, uint32_t) override { return 1; }
    int taken = 0;
  };

  GolfHarness harness;
  EveryClick aim;
  HarnessMode *game = nullptr;
  GolfPlayer *player = nullptr;
  Vec3 pin{}, tee{};
  UiScreen screen;
  UiScreen *savedScreen = nullptr, *savedCurrent = nullptr;
  uint32_t savedLocked = 0;
  Vec3 (*savedChooser)(const Vec3 &) = nullptr;

  void ChooseWithTwoClicks();
  // A point between the tee and the pin on the fairway, which the hole
  // makes its water.
  bool RestInTheWater(Vec3 &rest) const;
};

struct Clicks {
  int32_t refusedX = -1, refusedY = -1, allowedX = -1, allowedY = -1;
  Vec3 allowedPoint{};
  int posted = 0, idles = 0;
  uint32_t dialogsWhileWaiting = 0;
};
Clicks gClicks;
// Set once the chooser first waits and the click points are known: the
// clicks then come from another thread, as a player's come from the display.
std::atomic<bool> gClickPointsKnown{false};

void PostClick(int32_t x, int32_t y) {
  const PlatLParam at = (static_cast<PlatLParam>(y) << 16) | (x & 0xFFFF);
  PLAT_PostMessage(gQueueWindow, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PLAT_PostMessage(gQueueWindow, WM_LBUTTONUP, 0, at);
}

// Takes every press, as the aim target takes one anywhere over the view.
struct GreedyControl : UiControl {
  GreedyControl() : UiControl(kUiEnabled | kUiShown, 0, 0, 0, nullptr) {}
  int32_t OnMouseDown(int32_t, int32_t, uint32_t) override { return ++presses, 1; }
  int presses = 0;
};

// The player's two clicks, the first on refused ground, on the chooser
// over the game's screen; the ball then lies where the second one was.
bool DropRound::RestInTheWater(Vec3 &rest) const {
  bool found = false;
  for (float along = 0.3f; along < 0.9f && !found; along += 0.01f) {
    rest = {tee.x + (pin.x - tee.x) * along, tee.y + (pin.y - tee.y) * along, 0.0f};
    found = (TerrainSurfaceAt(rest.x, rest.y) & 0xF0) == kSurfFairway;
  }
  rest.z = TerrainHeightAt(rest.x, rest.y);
  return found;
}

void DropRound::ChooseWithTwoClicks() {
  // The ball in the hole's water (the hole makes the fairway's code water).
  Vec3 rest{};
  ASSERT_TRUE(RestInTheWater(rest));
  // The player clicks once on refused ground (the reference point's pin
  // side), then once on allowed ground, after the chooser first waits. The
  // idle step asks for a long rest: the chooser must sleep through it until
  // the clicks come, not turn again and again, and meanwhile count as a
  // dialog, so that the network side answers the other players' keep-alives.
  gClicks = Clicks{};
  gClickPointsKnown = false;
  SetModalIdleStep([] {
    ++gClicks.idles;
    gClicks.dialogsWhileWaiting = gGameDialogsOpen.load();
    // Clicks that never reach the inset leave the choice waiting: the
    // player quits then, and the checks below say what went wrong.
    if (gClickPointsKnown.load() && gClicks.idles > 8) {
      PLAT_PostQuitMessage(0);
      return 0;
    }
    if (gClickPointsKnown.load()) return 5000;
    const JW_Rect &r = gGreenInsetImage.screenRect;
    const Vec3 p = gGreenInsetImage.GetCentre();
    Vec3 pinPoint{};
    gCurrentGame->GetPinPosition(&pinPoint);
    for (int32_t y = r.top + 2; y < r.bottom - 2; y += 3)
      for (int32_t x = r.left + 2; x < r.right - 2; x += 3) {
        Vec3 q{};
        gGreenInsetImage.PanelToWorld(x - r.left, y - r.top, q);
        const bool allowed = DropPointAllowed(q, p, pinPoint);
        if (allowed && gClicks.allowedX < 0) gClicks.allowedX = x, gClicks.allowedY = y, gClicks.allowedPoint = q;
        if (!allowed && gClicks.refusedX < 0) gClicks.refusedX = x, gClicks.refusedY = y;
      }
    if (gClicks.allowedX < 0 || gClicks.refusedX < 0) return 0;
    gClicks.posted = 1;
    gClickPointsKnown = true;
    return 5000;
  });
  std::thread hand([] {
    while (!gClickPointsKnown.load()) std::this_thread::yield();
    PostClick(gClicks.refusedX, gClicks.refusedY);
    PostClick(gClicks.allowedX, gClicks.allowedY);
  });
  gShotRestPoint = rest;
  player->dropReference = tee;
  gHoleWaterCode = kSurfFairway;
  // As after a shot: no screen stands over the game and input is locked.
  gCurrentScreen = nullptr;
  gInputLocked = 1;
  const uint32_t dialogsBefore = gGameDialogsOpen.load();
  StartBallDrop();
  hand.join();
  EXPECT_EQ(gClicks.dialogsWhileWaiting, dialogsBefore + 1);
  EXPECT_EQ(gGameDialogsOpen.load(), dialogsBefore);
  // A wait on every empty queue: the four messages of the two clicks wake
  // it at most four times more.
  EXPECT_LE(gClicks.idles, 5);
  EXPECT_EQ(gCurrentScreen, nullptr);
  EXPECT_EQ(gInputLocked, 1u);
  ASSERT_EQ(gClicks.posted, 1) << "the chooser never waited for a click";
  EXPECT_EQ(aim.taken, 0) << "a click on the inset went to the game screen's control under it";
  const Vec3 dropped = player->record.ballAnim.ball.position;
  EXPECT_NEAR(dropped.x, gClicks.allowedPoint.x, 1e-3f);
  EXPECT_NEAR(dropped.y, gClicks.allowedPoint.y, 1e-3f);
  EXPECT_LT(std::hypot(dropped.x - gGreenInsetImage.GetCentre().x, dropped.y - gGreenInsetImage.GetCentre().y),
            kDropReach + 1e-3f);
  PlatMsg m{};
  while (PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
  }
}

TEST_F(DropRound, TheChooserTakesOnlyAClickOnAllowedGround) { ChooseWithTwoClicks(); }

// The in-game screen offers the pointer to its earlier controls first: the
// inset still has the clicks before a control there that takes any press
// (the aim target took them, and the choice waited for ever).
TEST_F(DropRound, OverTheInGameScreensOrderTheInsetHasTheClicks) {
  GreedyControl greedy;
  screen.AddControl(&greedy);
  screen.stackingOrder_ = 1;
  ChooseWithTwoClicks();
  EXPECT_EQ(greedy.presses, 0);
  screen.RemoveControl(&greedy);
  --greedy.refCount_;
}

// The window closed while the choice waits (its queue window destroyed, as
// the program's window procedure does on a close): the choice ends and the
// ball lies on the reference point, where it waited for good before.
TEST_F(DropRound, ClosingTheWindowEndsTheChoiceOnTheReferencePoint) {
  Vec3 rest{};
  ASSERT_TRUE(RestInTheWater(rest));
  static int idles = 0;
  idles = 0;
  SetModalIdleStep([] {
    if (++idles == 1) PLAT_PostMessage(gQueueWindow, WM_CLOSE, 0, 0);
    // A choice that outlives the close is ended by a quit, so the checks
    // below say so.
    if (idles > 8) PLAT_PostQuitMessage(0);
    return idles > 8 ? 0 : 1000;
  });
  gShotRestPoint = rest;
  player->dropReference = tee;
  gHoleWaterCode = kSurfFairway;
  gCurrentScreen = nullptr;
  gInputLocked = 1;
  gQuitRequested = 0;
  StartBallDrop();
  const uint32_t closed = gQuitRequested;
  gQuitRequested = 0;
  PlatMsg m{};
  while (PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
  }
  EXPECT_EQ(closed, 1u) << "the close reached the program's window procedure";
  EXPECT_LE(idles, 2) << "the choice went on waiting after the window closed";
  const Vec3 dropped = player->record.ballAnim.ball.position;
  EXPECT_NEAR(dropped.x, gGreenInsetImage.GetCentre().x, 1e-3f);
  EXPECT_NEAR(dropped.y, gGreenInsetImage.GetCentre().y, 1e-3f);
}

}  // namespace
