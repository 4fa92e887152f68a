// Sprite animations on the sample hole: frame stepping on the test clock,
// drawing into the current page and erasing through the depth image, and
// the moving sprite's steps over the grid.
#include <gtest/gtest.h>

#include "gfx/shapes/shape_file.h"
#include "sample_hole_fixture.h"
#include "scene/anims/sprite_anim.h"

namespace {

class Sprites : public scenetest::OnSampleHole {
 protected:
  void SetUp() override {
    OnSampleHole::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(OverlayAnim::LoadImages(&sand_, "sand.fsh"), 0);
    ASSERT_GE(sand_.frameCount, 4u);
    const float d = std::hypot(pin_.x - tee_.x, pin_.y - tee_.y);
    ahead_ = {tee_.x + 10.0f * (pin_.x - tee_.x) / d, tee_.y + 10.0f * (pin_.y - tee_.y) / d, 0.0f};
    ahead_.z = TerrainHeightAt(ahead_.x, ahead_.y);
  }
  void TearDown() override {
    sand_.Unload();
    OnSampleHole::TearDown();
  }
  // A sprite of the sand frames at the point ahead, 10 frames a second.
  void Start(OverlayAnim &s, const Vec3 &at) {
    s.ownsBank = 0;
    ASSERT_EQ(s.Init(&sand_, 0x20000, &gMainView, 0, at.x, at.y, at.z, 0), 0);
    s.privateView = 1;
    s.SetFrameRate(10 << 16);
  }
  uint32_t Step(OverlayAnim &s, uint32_t at) {
    now_ = at;
    s.Erase();
    uint32_t done = 0;
    EXPECT_EQ(s.Update(&done, at), 0);
    return done;
  }
  ShapeFile sand_;
  Vec3 ahead_{};
};

TEST_F(Sprites, FramesFollowTheClockWithoutDrift) {
  OverlayAnim s;
  Start(s, ahead_);
  const uint32_t frames = s.frameCount;
  Step(s, 1000);  // the first update starts the clock
  EXPECT_EQ(s.frame, 1u);
  EXPECT_EQ(s.drawn, 1u);
  EXPECT_NE(s.rect.left, -1);
  EXPECT_EQ(s.IsDue(1099), 0u);
  EXPECT_EQ(s.IsDue(1100), 1u);
  Step(s, 1150);  // 1.5 frames: the half is kept
  EXPECT_EQ(s.frame, 2u);
  EXPECT_EQ(s.startTick, 1100u);
  Step(s, 1210);
  EXPECT_EQ(s.frame, 3u);
  // A clock that went backwards counts its distance.
  s.startTick = 1600;
  Step(s, 1390);
  EXPECT_EQ(s.frame, 5u);
  EXPECT_EQ(s.startTick, 1380u);
  // At the end: done, and finished unless looping.
  uint32_t done = 0;
  for (uint32_t t = 1500; !done && t < 5000; t += 100) done = Step(s, t);
  EXPECT_EQ(s.frame, frames);
  EXPECT_EQ(s.IsFinished(), 1u);
  EXPECT_EQ(s.IsDue(9000), 0u);
  s.loop = 1;
  EXPECT_EQ(s.IsFinished(), 0u);
}

TEST_F(Sprites, SkipToEndPausedAndBehindTheEye) {
  OverlayAnim s;
  Start(s, ahead_);
  gAnimSkipToEnd = 1;
  EXPECT_EQ(Step(s, 500), 1u);
  EXPECT_EQ(s.frame, s.frameCount);
  gAnimSkipToEnd = 0;

  // Paused: the frame stays, is drawn, and is never due.
  OverlayAnim p;
  Start(p, ahead_);
  p.paused = 1;
  Step(p, 1000);
  Step(p, 3000);
  EXPECT_EQ(p.frame, 1u);
  EXPECT_EQ(p.drawn, 1u);
  EXPECT_EQ(p.IsDue(9000), 0u);
  // ... unless it may not draw while paused.
  p.Erase();
  p.drawWhilePaused = 0;
  Step(p, 4000);
  EXPECT_EQ(p.drawn, 0u);

  // Behind the eye: not drawn, but the frames move on.
  const float d = std::hypot(pin_.x - tee_.x, pin_.y - tee_.y);
  const Vec3 behind = {tee_.x - 40.0f * (pin_.x - tee_.x) / d, tee_.y - 40.0f * (pin_.y - tee_.y) / d, tee_.z};
  OverlayAnim b;
  Start(b, behind);
  Step(b, 1000);
  Step(b, 1250);
  EXPECT_EQ(b.behindEye, 1u);
  EXPECT_EQ(b.drawn, 0u);
  EXPECT_EQ(b.frame, 3u);
  EXPECT_EQ(b.screenXf, 10000.0f);
}

TEST_F(Sprites, FrameRatesThatWouldDivideByNothing) {
  OverlayAnim s;
  Start(s, ahead_);
  s.SetFrameRate(0);  // shows one frame
  Step(s, 1000);
  Step(s, 90000);
  EXPECT_EQ(s.frame, 1u);
  EXPECT_EQ(s.IsDue(99999), 0u);
  s.SetFrameRate(5000 << 16);  // under a millisecond a frame: one a millisecond
  EXPECT_EQ(s.FrameMs(), 1u);
  s.startTick = 90000;
  Step(s, 90002);
  EXPECT_EQ(s.frame, 3u);
  s.SetFrameRate(8 << 16);
  EXPECT_EQ(s.msPerFrame, 125u << 16);
}

TEST_F(Sprites, SoftwareDepthWords) {
  struct Case {
    float depth;
    bool fullWidth;
    uint16_t word;
  } cases[] = {
      {350.0f, true, 65534},  {500.0f, false, 65534}, {0.0f, true, 32768}, {-3.0f, false, 32768},
      {10.0f, true, 0x8000 | 936},                      // 655360 / 700 = 936.2
      {10.0107f, false, 936},                           // 937.2 rounds down to even
      {349.99f, false, 32766},
  };
  for (const Case &c : cases) EXPECT_EQ(OverlayAnim::SoftwareDepthWord(c.depth, c.fullWidth), c.word) << c.depth;
}

TEST_F(Sprites, EraseKeepsWhatLiesInFrontOfTheSprite) {
  OverlayAnim s;
  Start(s, ahead_);
  Step(s, 1000);
  ASSERT_EQ(s.drawn, 1u);
  const JW_Rect r = s.rect;
  ASSERT_LT(r.left, r.right);
  const uint16_t word = s.sprite.depth;
  ASSERT_EQ(word & 0x8000, 0x8000);  // a full-width view
  // Something nearer than the sprite now covers its left half.
  WINDOW *depth = gPageWorlds[gWorkPage].depthWindow;
  const int mid = (r.left + r.right) / 2;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < mid; ++x) reinterpret_cast<uint16_t *>(depth->pixels + y * depth->pitch)[x] = word - 2;
  const std::vector<uint16_t> before = ReadPage(gWorkPage, r);
  EXPECT_EQ(s.Erase(), 0);
  EXPECT_EQ(s.drawn, 0u);
  size_t k = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x, ++k) {
      const uint16_t expected = x < mid ? before[k] : Pixel(gBackgroundPage, x, y);
      ASSERT_EQ(Pixel(gWorkPage, x, y), expected) << x << "," << y;
    }
}

TEST_F(Sprites, MovingSpriteStepsAndLeavesTheGrid) {
  MovingSpriteAnim m;
  m.ownsBank = 0;
  m.loopFrames = 2;
  ASSERT_EQ(m.Start(&sand_, &gMainView, ahead_.x, ahead_.y, ahead_.z, 8 << 16, 1.0f, 0.0f, 0.0f, 1), 0);
  EXPECT_EQ(m.msPerStep, 125u << 16);
  EXPECT_EQ(m.frameCount, 2u);
  EXPECT_EQ(m.IsDue(1000), 1u);  // never stepped
  uint32_t done = 0;
  m.Update(&done, 1000);  // the first update takes one step
  EXPECT_FLOAT_EQ(m.anchor.x, ahead_.x + 1.0f);
  EXPECT_FLOAT_EQ(m.anchor.z, TerrainHeightAt(m.anchor.x, m.anchor.y) + 0.1f);
  m.Erase();
  m.Update(&done, 1124);
  EXPECT_FLOAT_EQ(m.anchor.x, ahead_.x + 1.0f);
  m.Erase();
  m.Update(&done, 1375);  // three steps' time at once
  EXPECT_FLOAT_EQ(m.anchor.x, ahead_.x + 4.0f);
  EXPECT_EQ(m.lastStepTick, 1375u);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(m.IsFinished(), 0u);  // looping while moving

  // A step that would leave the grid ends the motion once, where it is.
  m.velocity = {10000.0f, 0.0f, 0.0f};
  const Vec3 there = m.anchor;
  m.Erase();
  m.Update(&done, 1500);
  EXPECT_EQ(done, 1u);
  EXPECT_EQ(m.msPerStep, 0u);
  EXPECT_FLOAT_EQ(m.anchor.x, there.x);
  EXPECT_EQ(m.IsDue(2000), 0u);

  // Rewound: back at the start, moving again.
  m.Rewind();
  EXPECT_EQ(m.msPerStep, 125u << 16);
  EXPECT_FLOAT_EQ(m.anchor.x, ahead_.x);
  EXPECT_EQ(m.velocity.x, 1.0f);
  EXPECT_EQ(m.paused, 0u);
}

}  // namespace

#include "course/physics/point_events.h"

TEST(PointEvents, KeepsTwentyDistinctTaggedPoints) {
  PointEventList list;
  EXPECT_TRUE(list.Add({1.0f, 2.0f, 3.0f}, 0));
  EXPECT_FALSE(list.Add({1.0f, 2.0f, 3.0f}, 0));  // the same point again
  EXPECT_TRUE(list.Add({1.0f, 2.0f, 3.0f}, 1));   // the same point, another tag
  for (int i = 2; i < kPointEventCapacity; ++i) EXPECT_TRUE(list.Add({float(i), 0.0f, 0.0f}, 1));
  EXPECT_EQ(list.count, kPointEventCapacity);
  EXPECT_FALSE(list.Add({99.0f, 0.0f, 0.0f}, 1));  // full
  EXPECT_EQ(list.events[kPointEventCapacity - 1].point.x, float(kPointEventCapacity - 1));
  list.Clear();
  EXPECT_EQ(list.count, 0);
  EXPECT_TRUE(list.Add({99.0f, 0.0f, 0.0f}, 1));
}
