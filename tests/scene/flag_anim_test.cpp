// The pin flag on the sample hole: the image set by the wind's sector
// relative to the view, the flutter rate by the wind's strength, its size
// on the pin, and the aim marker and the ball on the green keeping it still.
#include <gtest/gtest.h>

#include "course/overlay_shapes.h"
#include "game/flow/current_game.h"
#include "gfx/shapes/shape_file.h"
#include "sample_hole_fixture.h"
#include "scene/anims/flag_anim.h"

namespace {

struct Wind : FlagAnimLink {
  uint32_t WindClass() override { return windClass; }
  uint32_t WindDirection() override { return direction; }
  bool AimMarker(JW_Rect *rect) override {
    *rect = marker;
    return markerShown;
  }
  bool BallOnGreen() override { return onGreen; }
  void RedrawFinishedShotGolfer() override { ++golferRedraws; }
  int golferRedraws = 0;
  uint32_t windClass = 2, direction = 0;
  bool markerShown = false, onGreen = false;
  JW_Rect marker{};
};

class Flag : public scenetest::OnSampleHole {
 protected:
  void SetUp() override {
    OnSampleHole::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (int k = 0; k < kFlagShapeCount; ++k)
      ASSERT_EQ(OverlayAnim::LoadImages(&gFlagShapeFiles[k], kFlagShapeFiles[k]), 0);
    game_.gameActive = 1;
    gCurrentGame = &game_;
    SetFlagAnimLink(&wind_);
    // What the renderer records when it draws the pin.
    game_.GetPinPosition(&pin_);
    ViewPixel foot{}, top{};
    const float depth = ViewWorldToScreen(&gMainView, pin_, foot);
    ViewWorldToScreen(&gMainView, Vec3{pin_.x, pin_.y, pin_.z + 2.5f}, top);
    gMainView.pinX = top.x;
    gMainView.pinTopY = top.y;
    gMainView.pinDepth = OverlayAnim::SoftwareDepthWord(depth, true);
  }
  void TearDown() override {
    gFlagAnim.Detach();
    SetFlagAnimLink(nullptr);
    gCurrentGame = nullptr;
    for (ShapeFile &f : gFlagShapeFiles) f.Unload();
    OnSampleHole::TearDown();
  }
  GameModeBase game_;
  Wind wind_;
};

TEST_F(Flag, ImageSetBySectorOfTheWind) {
  FlagAnim flag;
  gMainView.SetHeading(1000);
  struct Case {
    uint32_t windClass, difference, set;
  } cases[] = {{1, 0, 1},     {1, 4095, 1},  {1, 4096, 5},  {1, 12288, 2}, {1, 20480, 5}, {2, 28672, 3},
               {2, 36864, 6}, {2, 45056, 4}, {2, 53248, 6}, {2, 61439, 6}, {2, 61440, 1}, {0, 20480, 0}};
  for (const Case &c : cases) {
    wind_.windClass = c.windClass;
    wind_.direction = (1000 + c.difference) & 0xFFFF;
    EXPECT_EQ(flag.ChooseImageSet(&gMainView), c.set) << c.difference;
  }
  // The set chosen is the bank shown.
  wind_.windClass = 2;
  wind_.direction = gMainView.heading + 4096;
  gFlagAnim.SetView(&gMainView);
  EXPECT_EQ(gFlagAnim.currentSet, 5u);
  EXPECT_EQ(gFlagAnim.bank, &gFlagShapeFiles[5]);
  EXPECT_EQ(gFlagAnim.IsListed(), 1u);
  wind_.direction = gMainView.heading;
  gFlagAnim.SetView(&gMainView);  // in 2-D every view change chooses again
  EXPECT_EQ(gFlagAnim.currentSet, 1u);
  EXPECT_EQ(gFlagAnim.previousSet, 5);
}

TEST_F(Flag, RateByWindAndSizeOnThePin) {
  EXPECT_EQ(FlagFrameRate(0), 2 << 16);
  EXPECT_EQ(FlagFrameRate(1), 10 << 16);
  EXPECT_EQ(FlagFrameRate(2), 12 << 16);
  wind_.windClass = 1;
  gFlagAnim.SetView(&gMainView);
  EXPECT_EQ(gFlagAnim.FrameMs(), 200u);  // a breeze: 10 a second, each shown twice as long
  wind_.windClass = 2;
  gFlagAnim.SetView(&gMainView);
  EXPECT_EQ(gFlagAnim.FrameMs(), 83u);
  // 70 image pixels stand for half a yard of the pin.
  ViewPixel foot{}, top{};
  ViewWorldToScreen(&gMainView, pin_, foot);
  ViewWorldToScreen(&gMainView, Vec3{pin_.x, pin_.y, pin_.z + 0.5f}, top);
  EXPECT_NEAR(gFlagAnim.sprite.scale, std::abs(foot.y - top.y) / 70.0 * 65536.0, 1.0);
  EXPECT_EQ(gFlagAnim.screenX, gMainView.pinX);
  EXPECT_EQ(gFlagAnim.sprite.depth, gMainView.pinDepth);
  // A pin off the screen leaves the flag undrawn but listed.
  gMainView.pinX = -3000;
  gFlagAnim.UpdateScreenPosition();
  EXPECT_EQ(gFlagAnim.behindEye, 1u);
  EXPECT_EQ(gFlagAnim.IsListed(), 1u);
}

TEST_F(Flag, StillWhileTheBallIsOnTheGreenOrUnderTheAimMarker) {
  gFlagAnim.SetView(&gMainView);
  uint32_t done = 0;
  now_ = 5000;
  ASSERT_EQ(gFlagAnim.Update(&done, now_), 0);
  EXPECT_EQ(gFlagAnim.drawn, 1u);
  const JW_Rect drawnAt = gFlagAnim.rect;
  gFlagAnim.Erase();

  wind_.onGreen = true;
  const uint32_t frame = gFlagAnim.frame;
  gFlagAnim.Update(&done, now_ + 5000);
  EXPECT_EQ(gFlagAnim.drawn, 0u);
  EXPECT_EQ(gFlagAnim.frame, frame);
  wind_.onGreen = false;

  // The aim marker near the flag's last picture: never due.
  gFlagAnim.Update(&done, now_ + 5000);
  wind_.markerShown = true;
  wind_.marker = {drawnAt.right + 5, drawnAt.top, drawnAt.right + 40, drawnAt.bottom};  // within 10 pixels
  EXPECT_EQ(gFlagAnim.IsDue(now_ + 9000), 0u);
  wind_.marker = {drawnAt.right + 15, drawnAt.top, drawnAt.right + 40, drawnAt.bottom};
  gFlagAnim.frame = 1;
  EXPECT_EQ(gFlagAnim.IsDue(now_ + 90000), 1u);
}

// The flag drawn in the shot view asks the golfer standing there to draw
// itself again first; in any other view it leaves the golfer alone.
TEST_F(Flag, RedrawsTheShotViewGolferOnlyInTheShotView) {
  ViewProjection *const primary = gPrimaryView;
  struct Case {
    ViewProjection *primary, *flagView;
    int redraws;
  } cases[] = {{&gShotView, &gShotView, 1}, {&gMainView, &gMainView, 0}, {&gShotView, &gMainView, 0}};
  for (const Case &c : cases) {
    gShotView = gMainView;  // the pin where the main view saw it
    gPrimaryView = c.primary;
    gFlagAnim.SetView(c.flagView);
    wind_.golferRedraws = 0;
    uint32_t done = 0;
    gFlagAnim.Update(&done, now_ += 1000);
    EXPECT_EQ(wind_.golferRedraws, c.redraws) << (c.primary == &gShotView) << (c.flagView == &gShotView);
    gFlagAnim.Erase();
  }
  gPrimaryView = primary;
}

}  // namespace
