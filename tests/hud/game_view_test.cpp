// The game view on the real pages of the software renderer: the wind
// vector, presenting a frame with the HUD baked into the background, the
// restore of the saved background, whole-screen restores and the camera of
// the coming shot.
#include "hud/game_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../display/display_test_util.h"
#include "course/physics/wind.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "scene/view.h"
#include "sys/pending.h"
#include "sys/util/rand.h"

namespace {

// The three colours differ from each other and from the zero fill of the spare page, so a single
// pixel read tells which source a page was last painted from.
constexpr uint16_t kBackground = 0x39E7;
constexpr uint16_t kFrame = 0x2C84;
constexpr uint16_t kHudMark = 0xF800;
// Covers x 100 to 299 and y 500 to 559. The tests probe (150, 520) inside it for the HUD mark and
// (400, 100) outside it for the bare frame.
constexpr JW_Rect kBarRect{100, 500, 300, 560};

// Reads one 16-bit pixel: the pitch counts bytes per row, hence x * 2 for the column. Nothing is
// clipped, so x and y must lie inside the page's window.
uint16_t PixelOf(int page, int x, int y) {
  const WINDOW *w = gPageWorlds[page].window;
  return *reinterpret_cast<const uint16_t *>(w->pixels + y * w->pitch + x * 2);
}

// The panels as calls in order; the HUD bar paints its rectangle into the
// page being composed.
class RecordingPanels : public GameViewLink {
 public:
  void SetGolferInset(int32_t v) override { Log("inset " + std::to_string(v)); }
  void DrawGolferInset(int32_t) override { Log("inset draw"); }
  void ShowHoleInfo(int32_t v) override { Log("holeinfo " + std::to_string(v)); }
  void DrawHoleInfo(int32_t) override { Log("holeinfo draw"); }
  void SetHudBar(int32_t v) override { Log("hud " + std::to_string(v)); }
  // gWorkPage is read at the moment of the call, so the mark lands on whichever page is the work
  // page then. This is the only panel that paints; the others just leave a log entry.
  void DrawHudBar(int32_t) override {
    Log("hud draw");
    dtest::Fill(gPageWorlds[gWorkPage].window, kBarRect.left, kBarRect.top, kBarRect.right - kBarRect.left,
                kBarRect.bottom - kBarRect.top, kHudMark);
  }
  void SaveHudBarBackground() override { Log("hud save"); }
  void EraseShotClock(int32_t) override { Log("clock erase"); }
  void DrawShotClock(int32_t) override { Log("clock draw"); }
  // Subtracting the array base turns the page pointer into its index, so the log can be compared
  // with gBackgroundPage. A null page is logged as "none", which is what a restore produces.
  void SetShotClockBackWindow(JW_GraphicsWorld *page) override {
    Log(page ? "clock back " + std::to_string(page - gPageWorlds) : std::string("clock back none"));
  }
  void DrawChatPanel(int32_t) override { Log("chat"); }
  void DrawGreenReader() override { Log("green reader"); }
  void DrawHoleMap(int32_t) override { Log("holemap draw"); }
  void MaskHoleMapPage() override { Log("holemap mask"); }
  void MarkHoleMapValid() override { Log("holemap valid"); }
  void PointHoleMapAtSecondView() override { Log("holemap view"); }
  void TellGreenGrid() override { Log("green grid"); }
  void RetargetShotAnim(int32_t) override { Log("anim retarget"); }
  void FreezeShotAnim() override { Log("anim freeze"); }
  void UnfreezeShotAnim() override { Log("anim unfreeze"); }
  void RetargetFlagSprites(int32_t) override { Log("flags"); }
  void StartGrassOverlay(JW_GraphicsWorld *, JW_GraphicsWorld *) override { Log("grass"); }
  void SetGrassOverlayWriteBack(int32_t on) override { Log("grass writeback " + std::to_string(on)); }
  void ClearAimTargetDrawn() override { Log("aim drawn 0"); }
  void ClearAimPathRedraw() override { Log("aim path"); }
  void SwapRendererSavedRects() override { Log("renderer rects"); }
  // Answers from the flag whatever golfer is passed, so a test can switch to the special camera
  // without building a matching player.
  bool IsGolfer15Variant9(const GolfPlayer &) override { return special; }
  float SpecialCameraOffset() override { return 1.75f; }

  void Log(const std::string &s) { calls.push_back(s); }
  // Entries stay in call order and are compared whole, so adding, dropping or reordering a panel
  // call in Present() breaks the expected lists.
  std::vector<std::string> calls;
  bool special = false;
};

// Gives each test a running display, a game whose view talks to the recording panels, and three
// pages with known, different fills. player_ is not made current here; tests that need a golfer
// set gCurrentPlayer themselves.
class GameViewTest : public dtest::Display {
 protected:
  void SetUp() override {
    dtest::Display::SetUp();
    StartDisplay();
    SetGameViewLink(&panels_);
    gCurrentGame = new GameModeBase;
    view_ = gCurrentGame->gameView;
    // A fatal failure in SetUp() makes the test body be skipped, so no test runs with a null
    // view_. TearDown() still runs.
    ASSERT_NE(view_, nullptr);
    dtest::Fill(gPageWorlds[gBackgroundPage].window, 0, 0, 800, 600, kBackground);
    dtest::Fill(gPageWorlds[gSparePage].window, 0, 0, 800, 600, 0);
    dtest::Fill(gPageWorlds[gWorkPage].window, 0, 0, 800, 600, kFrame);
  }
  void TearDown() override {
    // gCurrentPlayer may point at player_, a member of this fixture, so it must not outlive the
    // test. The panels stay linked until the game is deleted, and the display goes last.
    gCurrentPlayer = nullptr;
    delete gCurrentGame;
    gCurrentGame = nullptr;
    SetGameViewLink(nullptr);
    gWindSpeed = 0;
    dtest::Display::TearDown();
  }
  RecordingPanels panels_;
  GameView *view_ = nullptr;
  GolfPlayer player_;
};

TEST_F(GameViewTest, WindVectorBlowsFromItsDirection) {
  gWindSpeed = 10;
  // A full turn is 65536 units, so 16384 is a quarter. The vector points away from where the wind
  // comes from: direction 0 gives -y and 16384 gives -x. Its length is the speed times 0.4888889,
  // so 10 becomes 4.888889.
  const struct {
    int32_t direction;
    Vec3 wind;
  } cases[] = {{0, {0.0f, -4.888889f, 0.0f}},
               {16384, {-4.888889f, 0.0f, 0.0f}},
               {32768, {0.0f, 4.888889f, 0.0f}}};
  for (const auto &c : cases) {
    view_->windDirection = c.direction;
    const Vec3 w = view_->GetWindVector();
    EXPECT_NEAR(w.x, c.wind.x, 1e-3f) << c.direction;
    EXPECT_NEAR(w.y, c.wind.y, 1e-3f) << c.direction;
    EXPECT_EQ(w.z, 0.0f);
  }
  // The loop leaves 32768 in view_, and view_ is the current game's view, so the free function
  // must report that same value.
  EXPECT_EQ(CurrentWindDirection(), 32768);
}

TEST_F(GameViewTest, InsetRectByDisplayMode) {
  // The expected rectangle is 561, 204, 793, 381, which is 232 wide and 177 high.
  const JW_Rect r = GameView::InsetRectFor(1, 800, 600);
  EXPECT_EQ(r.left, 561);
  EXPECT_EQ(r.top, 204);
  EXPECT_EQ(r.right, 562 + 200 + 20 + 11);
  EXPECT_EQ(r.bottom, 205 + 150 + 15 + 11);
  EXPECT_EQ(GameView::InsetRectFor(4, 1600, 1200).left, 1139);
}

TEST_F(GameViewTest, PresentWithoutAPlayerDoesNothing) {
  const int32_t w = gWorkPage, s = gSparePage, b = gBackgroundPage;
  ClearNotBuiltLog();
  // The return value is 0 here just as after a real present, so the saved flag, call log, page
  // indices and pixel have to show that nothing happened.
  EXPECT_EQ(view_->Present(), 0);
  EXPECT_EQ(view_->pageSaved, 0u);
  EXPECT_TRUE(panels_.calls.empty());
  EXPECT_EQ(gWorkPage, w);
  EXPECT_EQ(gSparePage, s);
  EXPECT_EQ(gBackgroundPage, b);
  EXPECT_EQ(PixelOf(gWorkPage, 400, 300), kFrame);
}

TEST_F(GameViewTest, PresentBakesTheHudIntoANewBackgroundAndTheNextRestoresTheOld) {
  gCurrentPlayer = &player_;
  const int32_t w = gWorkPage, s = gSparePage, b = gBackgroundPage;
  WINDOW *oldBackground = gPageWorlds[b].window;

  // The work page keeps its index while spare and background trade theirs: the composed picture
  // becomes the background in page s, and page b, holding the clean background, is parked as the
  // spare.
  ASSERT_EQ(view_->Present(), 0);
  EXPECT_EQ(view_->pageSaved, 1u);
  EXPECT_EQ(view_->savedPageIndex, b);
  EXPECT_EQ(gWorkPage, w);
  EXPECT_EQ(gBackgroundPage, s);
  EXPECT_EQ(gSparePage, b);
  EXPECT_EQ(gPageWorlds[gSparePage].window, oldBackground);  // kept for the restore
  // The HUD is in the picture shown and in the new background; elsewhere
  // both hold the 3-D frame.
  for (int page : {gWorkPage, gBackgroundPage}) {
    EXPECT_EQ(PixelOf(page, 150, 520), kHudMark) << page;
    EXPECT_EQ(PixelOf(page, 400, 100), kFrame) << page;
  }
  EXPECT_EQ(PixelOf(gSparePage, 150, 520), kBackground);
  const std::vector<std::string> first = {
      "holemap mask", "grass", "anim retarget", "inset 1", "inset draw", "holeinfo 1", "holeinfo draw",
      "holemap draw", "hud 1", "hud draw", "hud save", "clock draw", "anim freeze", "grass writeback 1",
      "clock back " + std::to_string(gBackgroundPage), "green reader", "flags", "aim drawn 0"};
  EXPECT_EQ(panels_.calls, first);

  // The second present first puts the saved background back.
  panels_.calls.clear();
  // The work page still shows the HUD from the first present, so it is filled again as a newly
  // rendered frame would be.
  dtest::Fill(gPageWorlds[gWorkPage].window, 0, 0, 800, 600, kFrame);
  ASSERT_EQ(view_->Present(), 0);
  const std::vector<std::string> restore = {"green grid",        "holemap valid", "inset 0", "anim unfreeze",
                                            "holeinfo 0",        "hud 0",         "grass writeback 0",
                                            "clock back none",   "flags"};
  // Guards the iterator range and the index below, which would run past the end of a shorter log.
  ASSERT_GT(panels_.calls.size(), restore.size());
  EXPECT_EQ(std::vector<std::string>(panels_.calls.begin(), panels_.calls.begin() + restore.size()), restore);
  // No mask after a restore; the indices and the saved page as after the
  // first present.
  EXPECT_EQ(panels_.calls[restore.size()], "grass");
  // The restore trades the indices back to b and s, then the new present trades them again, so
  // they end up as they were after the first one.
  EXPECT_EQ(view_->savedPageIndex, b);
  EXPECT_EQ(gBackgroundPage, s);
  EXPECT_EQ(gSparePage, b);
  EXPECT_EQ(gPageWorlds[gSparePage].window, oldBackground);

  // Without a following present the indices stay traded back, and page b is the background again
  // with its original window and no HUD mark in it.
  view_->RestoreSavedPage();
  EXPECT_EQ(view_->pageSaved, 0u);
  EXPECT_EQ(gBackgroundPage, b);
  EXPECT_EQ(gPageWorlds[gBackgroundPage].window, oldBackground);
  EXPECT_EQ(PixelOf(gBackgroundPage, 150, 520), kBackground);
}

TEST_F(GameViewTest, RestoreScreenRectCopiesTheBackground) {
  const JW_Rect part{10, 10, 20, 20};
  RestoreScreenRect(&part);
  EXPECT_EQ(PixelOf(gWorkPage, 15, 15), kBackground);
  EXPECT_EQ(PixelOf(gWorkPage, 25, 25), kFrame);
  // A null rectangle means the whole screen, checked at the two opposite corners.
  RestoreScreenRect(nullptr);
  EXPECT_EQ(PixelOf(gWorkPage, 0, 0), kBackground);
  EXPECT_EQ(PixelOf(gWorkPage, 799, 599), kBackground);
}

TEST_F(GameViewTest, SwapViewPagesTradesWindowsAndCopiesTheBackground) {
  WINDOW *background = gPageWorlds[gBackgroundPage].window, *spare = gPageWorlds[gSparePage].window;
  // Unlike Present(), this leaves the page indices alone and exchanges the window pointers behind
  // them. The new background is then copied to the work page.
  EXPECT_EQ(SwapViewPages(), 0);
  EXPECT_EQ(gPageWorlds[gBackgroundPage].window, spare);
  EXPECT_EQ(gPageWorlds[gSparePage].window, background);
  EXPECT_EQ(PixelOf(gWorkPage, 400, 300), 0);  // the old spare's picture
}

TEST_F(GameViewTest, ShotCameraStandsBehindTheGolferWithinItsOffsets) {
  gCurrentPlayer = &player_;
  player_.record.position = {10.0f, 20.0f, 0.0f};
  // Steps through 52 starting points of the random sequence, so the offset limits are tested over
  // many draws instead of one lucky one.
  for (int start = 0; start < 256; start += 5) {
    ViewProjection view;
    view.SetViewport(gScreenRect, nullptr, 0, 1);
    gRandomIndex = static_cast<uint8_t>(start);
    const float centre = view.centerYf;
    PlaceShotCamera(&view, 10.0f, 120.0f, 0.0f);
    EXPECT_GE(view.sideOffset, -2.5f);
    EXPECT_LE(view.sideOffset, 2.5f);
    EXPECT_GE(view.backOffset, -10.0f);
    EXPECT_LE(view.backOffset, 0.0f);
    EXPECT_FLOAT_EQ(view.focusX, 10.0f);
    EXPECT_FLOAT_EQ(view.focusY, 20.0f);
    // Looking at the point: the eye is on the far side of the golfer.
    EXPECT_LT(view.eyeY, 20.0f);
    // A camera further back raises the view centre in proportion: with a height of 600 and an
    // offset of -10 the shift is 600 * -10 * 0.032 = -192. The extra 0.5 leaves room for rounding.
    EXPECT_LE(view.centerYf, centre + view.height * view.backOffset * 0.032f + 0.5f);
    // Each placement uses up three random numbers. The index is 8 bits wide and wraps, so a start
    // of 255 ends at 2.
    EXPECT_EQ(gRandomIndex, static_cast<uint8_t>(start + 3));
  }
  // The special golfer looks a quarter turn aside from its stored offset.
  panels_.special = true;
  ViewProjection view;
  view.SetViewport(gScreenRect, nullptr, 0, 1);
  const float focal = view.focal;
  PlaceShotCamera(&view, 10.0f, 120.0f, 0.0f);
  // The side offset is the value the panels return, not a random one, and there is no step back.
  EXPECT_FLOAT_EQ(view.sideOffset, 1.75f);
  EXPECT_FLOAT_EQ(view.backOffset, 0.0f);
  EXPECT_NEAR(view.focal, focal * 1.5f, 1e-3f);
  EXPECT_EQ(view.centerY, 0);
}

TEST_F(GameViewTest, ShotViewFromTheSavedMainView) {
  gCurrentPlayer = &player_;
  player_.record.position = {5.0f, -40.0f, 0.0f};
  player_.record.ballAnim.ball.position = {5.0f, -40.0f, 0.0f};
  // The aim point lies 100 units straight along y from the golfer, whose ball is at the same spot,
  // so both modes start from one place.
  gShotAimPoint = {5.0f, 60.0f, 0.0f};
  gSavedMainView = ViewProjection();
  // Mode 1 focuses the main view on the golfer's position.
  SetUpShotView(1);
  EXPECT_FLOAT_EQ(gMainView.focusX, 5.0f);
  EXPECT_FLOAT_EQ(gMainView.focusY, -40.0f);
  EXPECT_EQ(gMainView.width, 800);

  // From the ball, moved toward the aim point until the point is on the
  // screen.
  SetUpShotView(2);
  ViewPixel pixel;
  gMainView.WorldToScreen(gShotAimPoint, pixel);
  EXPECT_GE(pixel.x, 0);
  EXPECT_LT(pixel.x, 800);
  EXPECT_GE(pixel.y, 0);
  EXPECT_LT(pixel.y, 600);
  // The aim point is a global that TearDown() does not reset, so it is cleared here for the tests
  // that follow.
  gShotAimPoint = {};
}

}  // namespace
