#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "display_test_util.h"
#include "gfx/jw/shell_anim.h"
#include "gfx/shapes/scaled_draws.h"

namespace {

using dtest::kPage;

class Anim : public dtest::WithArt {
 protected:
  // The arrow cursor file: four frames of 12 x 19.
  std::unique_ptr<ShellAnim> Arrow(int32_t mode, int32_t rate) {
    auto a = std::make_unique<ShellAnim>("mouseptr.fsh", 400, 300, mode, rate, 0, 0);
    EXPECT_EQ(a->frameCount, 4);
    return a;
  }
};

TEST_F(Anim, PlayModesPickTheFrameFromTheElapsedTime) {
  // Rate 15, one second: counter 15, frame 15 mod 4 + 1.
  auto loop = Arrow(kAnimLoop, 15);
  gFrameTick = 10000;
  loop->Start();
  gFrameTick = 11000;
  EXPECT_TRUE(loop->NeedsRedraw());
  loop->Update();
  EXPECT_EQ(loop->counter, 15);
  EXPECT_EQ(loop->decodedFrame, 4);
  EXPECT_FALSE(loop->NeedsRedraw());

  // Ping-pong at one frame a second: forwards, then backwards.
  auto pong = Arrow(kAnimPingPong, 1);
  gFrameTick = 0;
  pong->Start();
  const int32_t want[8] = {1, 2, 3, 4, 4, 3, 2, 1};
  for (int c = 0; c < 8; ++c) {
    gFrameTick = uint32_t(c) * 1000;
    pong->Update();
    EXPECT_EQ(pong->decodedFrame, want[c]) << c;
  }
}

TEST_F(Anim, OnceModesEndAsTheyShould) {
  // Hold: the last frame stays, paused; a start resumes at the same point.
  auto hold = Arrow(kAnimOnceHold, 1);
  gFrameTick = 0;
  hold->Start();
  gFrameTick = 5000;
  hold->Update();
  EXPECT_TRUE(hold->Paused());
  EXPECT_EQ(hold->decodedFrame, 4);
  EXPECT_EQ(hold->counter, 5);
  gFrameTick = 9000;
  hold->Update();
  EXPECT_EQ(hold->counter, 5);  // paused: time stands still
  hold->Start();
  EXPECT_FALSE(hold->Paused());
  hold->Update();
  EXPECT_EQ(hold->counter, 5);
  EXPECT_EQ(hold->decodedFrame, 4);

  // Rest: back on frame 1, paused. Once: stopped and erased.
  auto rest = Arrow(kAnimOnceRest, 1);
  gFrameTick = 0;
  rest->Start();
  gFrameTick = 4500;
  rest->Update();
  EXPECT_TRUE(rest->Paused());
  EXPECT_EQ(rest->decodedFrame, 1);

  auto once = Arrow(kAnimOnce, 1);
  gFrameTick = 0;
  once->Start();
  once->Update();
  EXPECT_NE(dtest::WithArt::PageDifferences(), 0);
  gFrameTick = 4000;
  once->Update();
  EXPECT_FALSE(once->Playing());
  EXPECT_EQ(dtest::WithArt::PageDifferences(), 0);
}

TEST_F(Anim, OneFrameFixedFrameAndMissingFile) {
  // A picture loads as a one-frame file: frame 1 whatever the mode.
  for (int32_t mode : {0, 1, 3}) {
    ShellAnim one("portrait.bmp", &gMenusSpec, 100, 100, mode, 30, 0, 0);
    ASSERT_EQ(one.frameCount, 1);
    gFrameTick = 0;
    one.Start();
    for (uint32_t t : {0u, 777u, 5000u}) {
      gFrameTick = t;
      EXPECT_FALSE(one.NeedsRedraw());
      one.Update();
      EXPECT_EQ(one.decodedFrame, 1) << mode << " " << t;
    }
    one.Erase();
  }
  auto fixed = Arrow(kAnimLoop, 15);
  fixed->fixedFrame = 3;
  gFrameTick = 0;
  fixed->Start();
  gFrameTick = 1000;
  fixed->Update();
  EXPECT_EQ(fixed->decodedFrame, 3);
  fixed->Erase();

  ShellAnim missing("nosuch.fsh", 10, 10, kAnimLoop, 15, 0, 0);
  EXPECT_EQ(missing.shapes, nullptr);
  missing.Start();
  gFrameTick = 5000;
  missing.Update();
  missing.Erase();
  EXPECT_EQ(dtest::WithArt::PageDifferences(), 0);
}

TEST_F(Anim, FadeLevelsByMode) {
  struct Case {
    int32_t mode;
    uint32_t ms;
    int32_t level;
  };
  // Rate 255: one level step every 1000 / 255 ms, a whole ramp a second.
  const Case cases[] = {{1, 0, 0},     {1, 500, 127}, {1, 1000, 255}, {1, 1500, 129}, {1, 2000, 1},
                        {1, 2500, 125}, {3, 500, 127}, {3, 1500, 255}, {4, 500, 127},  {4, 1500, 0},
                        {2, 1500, 126}};
  for (const Case &c : cases) {
    auto a = Arrow(c.mode, 255);
    a->fadeOn = 1;
    gFrameTick = 100;
    a->startTick = 100;
    gFrameTick = 100 + c.ms;
    a->Update();
    EXPECT_EQ(a->fadeLevel, c.level) << c.mode << " " << c.ms;
  }
}

TEST_F(Anim, EraseRestoresTheBackgroundOrAsksTheOwner) {
  auto a = Arrow(kAnimLoop, 15);
  gFrameTick = 0;
  a->Start();
  a->Update();
  EXPECT_EQ(a->rect.left, 400);
  EXPECT_EQ(a->rect.right, 412);
  EXPECT_NE(dtest::WithArt::PageDifferences(), 0);
  a->Erase();
  EXPECT_EQ(dtest::WithArt::PageDifferences(), 0);
  EXPECT_EQ(a->rect.left, -1);

  // The owner's word comes back whole, a pointer too.
  static JW_Rect told;
  static uintptr_t toldWord;
  a->SetOwner([](uintptr_t word, const JW_Rect *r, int32_t) { told = *r, toldWord = word; },
              reinterpret_cast<uintptr_t>(&told));
  a->Update();
  a->Erase();
  EXPECT_EQ(toldWord, reinterpret_cast<uintptr_t>(&told));
  EXPECT_EQ(told.left, 400);
  EXPECT_NE(dtest::WithArt::PageDifferences(), 0);  // the owner repaints, not us
}

// A stand-in for the stretched draws: fills the whole destination box.
constexpr uint16_t kSprite = 0xF81F;
int FillBox(int w, int h, const SHAPE *, int x, int y) {
  GRAPH_fillrect(x, y, w, h, kSprite);
  return 0;
}
int FillBoxScaled(const SHAPE *, int x, int y, int w, int h) {
  GRAPH_fillrect(x, y, w, h, kSprite);
  return 0;
}
int FillQuad(const SHAPE *, const int32_t *, const int32_t *p) {
  GRAPH_fillrect(p[0], p[1], p[4] - p[0], p[5] - p[1], kSprite);
  return 0;
}

// The menu light's path: 145 points with the zoom from point 99. The
// sprite grows to nearly five times its size there; every erase must take
// all of it away.
TEST_F(Anim, ZoomedPathIsErasedWithoutTrail) {
  const GFX_scaleddraws saved = GFX_scaled;
  GFX_scaled.drawstretched = FillBox;
  GFX_scaled.blitscaled = FillBoxScaled;
  GFX_scaled.drawscaled = FillBoxScaled;
  GFX_scaled.drawquad = FillQuad;
  std::vector<JW_Point> points;
  for (int i = 0; i < 145; ++i) points.push_back({200 + 3 * i, 300 - (i % 7)});
  auto a = Arrow(kAnimPathOnce, 60);
  ASSERT_EQ(a->SetPath(points.data(), 145, 99), 0);
  gFrameTick = 0;
  a->Start();
  int trails = 0, grown = 0;
  for (uint32_t t = 0; t < 145 * 1000 / 60; t += 1000 / 60) {
    gFrameTick = t;
    a->Update();
    if (!a->Playing()) break;
    grown = std::max(grown, a->rect.right - a->rect.left);
    a->Erase();
    trails += dtest::WithArt::PageDifferences();
  }
  GFX_scaled = saved;
  EXPECT_GT(grown, 12 * 4);  // the sprite did grow past four times its width
  EXPECT_EQ(trails, 0);
}

}  // namespace
