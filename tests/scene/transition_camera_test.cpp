// The transition cameras on a hole built in memory: the skip rules, the
// easing, the signed turn, the pin transition's times and its swing round
// the ball, the eye kept off the ground, and the tick count's wrap.
#include <gtest/gtest.h>

#include <cstring>

#include "flat_hole_fixture.h"
#include "scene/cameras/transition_camera.h"
#include "view_at.h"

using namespace flathole;

namespace {

// Compares every byte rather than chosen fields, so a write to any part of the view counts as a
// change.
bool SameBytes(const ViewProjection &a, const ViewProjection &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class Transition : public FlatHole {};

TEST_F(Transition, HeadingDeltaTakesTheShortTurnAndSignsTheHalfTurn) {
  // A full turn is 65536, so 1000 to 64536 is a raw difference of 63536 and comes back as -2000.
  // An exact half turn keeps the sign of that raw difference: 0 to 32768 is +32768, the reverse
  // -32768. Inputs outside one turn also work, as 70000 is the same heading as 4464.
  struct Case {
    int32_t from, to, turn;
  } cases[] = {
      {1000, 64536, -2000}, {64536, 1000, 2000}, {0, 32768, 32768}, {32768, 0, -32768}, {65535, 1, 2},
      {5, 5, 0},            {-1000, 1000, 2000}, {70000, 4464, 0},  {0, 16384, 16384}, {0, 49152, -16384},
  };
  for (const Case &c : cases) EXPECT_EQ(HeadingDelta(c.from, c.to), c.turn) << c.from << " -> " << c.to;
}

TEST_F(Transition, EaseIsFlatAtBothEndsAndHalfWayInTheMiddle) {
  TransitionCamera t;
  EXPECT_FLOAT_EQ(t.Ease(0.0f), 0.0f);
  EXPECT_FLOAT_EQ(t.Ease(0.5f), 0.5f);
  EXPECT_FLOAT_EQ(t.Ease(1.0f), 1.0f);
  // A linear ramp would give 0.02 here; the bound holds the start to under a tenth of that.
  EXPECT_LT(t.Ease(0.02f), 0.002f);
  EXPECT_GT(t.Ease(0.98f), 0.998f);
}

TEST_F(Transition, SkipsShortMovesAndMovesOnTheGreen) {
  // The green spans y 100 to 180. The third case moves 40 yards, far beyond the short-move limit,
  // so only the green rule can skip it.
  Surface(-20.0f, 100.0f, 20.0f, 180.0f, kSurfGreen);
  struct Case {
    const char *what;
    Vec3 from, to;
    bool skips;
  } cases[] = {
      {"eyes 1.5 apart", {0, 0, 3}, {1.5f, 0, 3}, true},
      {"eyes 2.5 apart", {0, 0, 3}, {2.5f, 0, 3}, false},
      {"both focus points on the green", {0, 120, 3}, {0, 160, 3}, true},
      {"one focus point off the green", {0, 60, 3}, {0, 160, 3}, false},
  };
  for (const Case &c : cases) {
    ViewProjection view = ViewAt(c.from, 0);
    // Copied ahead of Start, so the later comparison catches writes by Start as well as by Update.
    const ViewProjection before = view;
    TransitionCamera t;
    t.Start(&view);
    t.SetTargetView(ViewAt(c.to, 0));
    t.Update(&view, nullptr);
    EXPECT_EQ(t.IsComplete(), c.skips ? 1u : 0u) << c.what;
    if (c.skips) {
      EXPECT_TRUE(SameBytes(view, before)) << c.what;
    }
  }
}

TEST_F(Transition, StraightMoveTurnsTheShortWayAndEndsOnTheTarget) {
  ViewProjection view = ViewAt({0, 0, 3}, 1000);
  ViewProjection target = ViewAt({0, 40, 8}, 64536);
  // The lens values go on the target alone, so finding them in the view at the end shows they were
  // carried over with the eye and heading.
  target.SetFieldOfView(2000.0f, 0);
  target.centerYf = 150.0f;
  TransitionCamera t;
  t.Start(&view);
  t.SetTargetView(target);
  t.SetDuration(1.0f);
  EXPECT_EQ(t.duration, 1000u);

  // The turn is -2000, so half way the heading is 1000 - 1000 = 0, and the last step passes
  // through zero to -1000, which wraps to 64536.
  struct Step {
    uint32_t at;
    int32_t heading;
  } steps[] = {{0, 1000}, {250, 1000 - static_cast<int32_t>(2000 * t.Ease(0.25f))}, {500, 0}, {1000, 64536}};
  const uint32_t start = gTestNow;
  for (const Step &s : steps) {
    gTestNow = start + s.at;
    t.Update(&view, nullptr);
    EXPECT_NEAR(static_cast<int32_t>(view.heading), WrapHeading(s.heading), 1) << s.at;
  }
  EXPECT_EQ(t.IsComplete(), 1u);
  EXPECT_FLOAT_EQ(view.focal, 2000.0f);
  EXPECT_FLOAT_EQ(view.centerYf, 150.0f);
  EXPECT_NEAR(view.eyeX, 0.0f, 1e-4);
  EXPECT_NEAR(view.eyeY, 40.0f, 1e-4);
  EXPECT_NEAR(view.eyeAbsHeight, 8.0f, 1e-4);
}

TEST_F(Transition, TheEyeStaysAYardOffTheGround) {
  // The ridge is 6 high from y 15 to 25, while a straight path between the eyes would stay at 0.5
  // and run through it. The start is also under the one-yard clearance, so even the first Update
  // has to lift the eye.
  Raise(-10.0f, 15.0f, 10.0f, 25.0f, 6.0f);  // a ridge between the two eyes
  ViewProjection view = ViewAt({0, 0, 0.5f}, 0);
  TransitionCamera t;
  t.Start(&view);
  t.SetTargetView(ViewAt({0, 40, 0.5f}, 0));
  t.SetDuration(1.0f);
  float highest = 0.0f;
  for (uint32_t ms = 0; ms <= 1000; ms += 25, gTestNow += 25) {
    t.Update(&view, nullptr);
    EXPECT_GE(view.eyeAbsHeight, TerrainHeightAt(view.eyeX, view.eyeY) + 1.0f - 1e-4f) << ms;
    highest = std::max(highest, view.eyeAbsHeight);
  }
  // The clearance check alone would pass if the path never met the ridge. Reaching 6 + 1 = 7 shows
  // that the eye crossed it.
  EXPECT_GE(highest, 7.0f - 1e-4f);  // over the ridge
}

TEST_F(Transition, CompletesAcrossTheTickWrapAndAtNoDuration) {
  ViewProjection view = ViewAt({0, 0, 3}, 0);
  TransitionCamera t;
  t.Start(&view);
  t.SetTargetView(ViewAt({0, 50, 3}, 0));
  t.SetDuration(0.6f);
  // The clock can be moved after Start and SetDuration because elapsed time counts from the first
  // Update. Adding 400 wraps the count to 144, and the unsigned difference from the first tick is
  // still 400.
  gTestNow = 0xFFFFFF00u;  // 256 ms before the counter wraps
  t.Update(&view, nullptr);
  gTestNow += 400;  // past the wrap
  t.Update(&view, nullptr);
  EXPECT_NEAR(t.progress, 400.0f / 600.0f, 1e-5);
  gTestNow += 200;
  t.Update(&view, nullptr);
  EXPECT_EQ(t.IsComplete(), 1u);

  ViewProjection now = ViewAt({0, 0, 3}, 0);
  TransitionCamera instant;
  instant.Start(&now);
  instant.SetTargetView(ViewAt({0, 50, 3}, 0));
  // With no duration there is no elapsed fraction to divide out, yet a single Update must finish
  // the move and land on the target.
  instant.SetDuration(0.0f);
  instant.Update(&now, nullptr);
  EXPECT_EQ(instant.IsComplete(), 1u);
  EXPECT_NEAR(now.eyeY, 50.0f, 1e-4);
}

// The pin transition: its time by the size of the turn, a straight move up
// to an eighth of a turn and a swing round the ball beyond it.
TEST_F(Transition, PinTransitionTimesAndSwingsByTheTurn) {
  const Vec3 ball{10.0f, 20.0f, 0.0f};
  SetBall(ball);
  gMainView = ViewAt({0, 0, 0}, 0);
  const int32_t facing = WrapHeading(HeadingBetween(ball, gTestPin));
  // An eighth of a turn is 8192, so one unit more changes both the time and the path. The sign
  // doesn't matter, and a quarter turn, 16384, still takes 900 ms.
  struct Case {
    int32_t turn;
    uint32_t ms;
    bool orbits;
  } cases[] = {{8192, 600, false}, {8193, 900, true}, {-8193, 900, true}, {16384, 900, true}, {20000, 1700, true}};
  for (const Case &c : cases) {
    // The shot's view looks at the ball from 30 yards, turned away from the
    // pin's heading by the case's turn.
    const int32_t h = WrapHeading(int64_t{facing} - c.turn);
    ViewProjection v;
    const uint32_t keep = 0;
    v.SetViewport(gScreenRect, &keep, 0, 0);
    v.SetHeading(h);
    // SetHeading comes first because the sine and cosine read here belong to the new heading. The
    // ground distance to the ball is 30 for every case.
    const Vec3 eye{ball.x + 30.0f * v.sinHeading, ball.y + 30.0f * v.cosHeading, 10.0f};
    v.PlaceEye(eye.x, eye.y, eye.z);
    const int32_t kind = kFullTransitionPinCam;
    TransitionPinCamera t;
    t.kind = kind;
    // Start alone fills in the target view and the duration, so neither setter is called here.
    t.Start(&v);
    EXPECT_EQ(t.duration, c.ms) << c.turn;
    // The mode is 1 even for the straight move, so it doesn't tell the two paths apart.
    EXPECT_EQ(t.GetOrbitMode(), 1);
    Vec3 pivot;
    t.GetOrbitPivot(&pivot);
    EXPECT_EQ(pivot.x, ball.x);
    EXPECT_EQ(pivot.y, ball.y);

    const float r0 = Ground(Eye(t.startView), ball), r1 = Ground(Eye(t.targetView), ball);
    const uint32_t start = gTestNow;
    // The pass at 0 ms starts this camera's clock. For 900 ms the others fall at 225, 450 and 675,
    // leaving the finish to be checked separately.
    for (uint32_t ms : {0u, c.ms / 4, c.ms / 2, 3 * c.ms / 4}) {
      gTestNow = start + ms;
      t.Update(&v, nullptr);
      const float e = t.Ease(static_cast<float>(ms) / static_cast<float>(c.ms));
      if (c.orbits) {
        // On a swing the distance to the ball is what eases, from r0 to r1, so half way it is
        // their mean.
        EXPECT_NEAR(Ground(Eye(v), ball), r0 + (r1 - r0) * e, 0.01f) << c.turn << " at " << ms;
        // Very near the ball a tiny shift of the eye swings the bearing widely, so the heading is
        // compared only beyond half a yard.
        if (Ground(Eye(v), ball) > 0.5f) {
          EXPECT_NEAR(static_cast<int32_t>(v.heading), WrapHeading(HeadingBetween(Eye(v), ball)), 2)
              << c.turn << " at " << ms;
        }
      } else {
        const Vec3 p0 = Eye(t.startView), p1 = Eye(t.targetView);
        EXPECT_NEAR(v.eyeX, p0.x + (p1.x - p0.x) * e, 1e-3f) << ms;
        EXPECT_NEAR(v.eyeY, p0.y + (p1.y - p0.y) * e, 1e-3f) << ms;
      }
    }
    gTestNow = start + c.ms;
    t.Update(&v, nullptr);
    EXPECT_EQ(t.CanAdvance(), 1u);
    EXPECT_NEAR(static_cast<int32_t>(v.heading), facing, 2) << c.turn;
    EXPECT_NEAR(v.focusX, ball.x, 1e-3f);
    EXPECT_NEAR(v.focusY, ball.y, 1e-3f);
  }
}

}  // namespace
