// Object collision: which objects count, the depth and image tests, the
// contact records and the deflections of trees and the flagstick.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "course/holes/hole_inf.h"
#include "gfx/cora/gfx_math.h"
#include "../support/sample_trees.h"
#include "physics_fixture.h"
#include "scene/view_angle.h"

namespace {

std::vector<uint8_t> gOpaque(16 * 32, 0);  // 8-bit image, every pixel opaque

bool LookupShape(uint8_t, HoleObjectShape &out) {
  out.height16 = 5 << 16;       // 5 yards
  out.ratio16 = 1 << 15;        // 2.5 yards wide
  out.image.width = 16;
  out.image.height = 32;
  out.image.originX = 8;
  out.image.originY = 31;
  out.image.bits = 8;
  out.image.pixels8 = gOpaque.data();
  return true;
}

class ObjectsTest : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    view.view.eye = {0.0f, -18.0f, 2.0f};  // behind the object, looking up the hole
    SetShotViewLink(&view);
    gObjectShapeLookup = LookupShape;
  }
  void TearDown() override {
    gObjectShapeLookup = nullptr;
    SetShotViewLink(nullptr);
    PhysicsTest::TearDown();
  }
  // A 40 x 40 fairway with one object at cell (20, 20) and the pin there.
  Vec3 HoleWithObject(uint8_t type, uint8_t surface = kSurfFairway) {
    HoleBuilder b(40, 40);
    b.FillSurface(0, 0, 39, 39, surface).Object(20, 20, type).Pin(0, 20, 20);
    hole = b.Build();
    hole.objectIdLimit = 128;
    InstallHole(hole);
    Vec3 base;
    CellToWorldPoint(base, 20, 20);
    base.z = TerrainHeightAt(base.x, base.y);
    return base;
  }
  // A ball that crossed the object's plane this step at height z and
  // sideways offset x, moving up the hole.
  static BallState Crossing(const Vec3 &base, float x, float z, int onGround = 0) {
    BallState ball;
    ball.SetPosition({base.x + x, base.y + 0.1f, base.z + z});
    ball.prevPosition = {base.x + x, base.y - 0.4f, base.z + z};
    ball.velocity = {1.0f, 20.0f, 3.0f};
    ball.speed = Vec3Length(ball.velocity);
    ball.SetSpinVector({30.0f, 0.0f, 5.0f});
    ball.onGround = static_cast<uint8_t>(onGround);
    ball.flightTime = 1.5f;
    return ball;
  }
  FixedViewLink view;
};

TEST_F(ObjectsTest, TreeInTheWayIsHitAndRecorded) {
  const Vec3 base = HoleWithObject(40);
  BallState ball = Crossing(base, 0.0f, 1.0f);
  const Vec3 before = ball.velocity;
  ASSERT_EQ(ball.CheckObjectCollision(ball.position, ball.prevPosition, 20, 20), 1);
  EXPECT_EQ(ball.contacts[0].objectCell, 20 * 40 + 20);
  EXPECT_FLOAT_EQ(ball.contacts[0].hitOffset, 0.0f);
  EXPECT_FLOAT_EQ(ball.contacts[0].objectHeight, 5.0f);
  EXPECT_FLOAT_EQ(ball.contacts[0].objectWidth, 2.5f);
  EXPECT_EQ(ball.lastObjectType, 40);
  EXPECT_EQ(ball.hitBigTree, 1);
  EXPECT_EQ(ball.lowHit, 1);
  EXPECT_LT(ball.velocity.y, 0.0f) << "a centre hit turns the ball back";
  EXPECT_LT(Vec3LengthXY(ball.velocity), Vec3LengthXY(before));

  // The same object again straight after: no second hit.
  BallState again = ball;
  again.flightTime = 1.6f;
  EXPECT_EQ(again.CheckObjectCollision(again.position, again.prevPosition, 20, 20), 0);

  struct Miss {
    const char *why;
    float x, z;
    float prevAhead;  // previous position already beyond the plane
  };
  const Miss misses[] = {
      {"above the tree", 0.0f, 5.2f, 0.0f},
      {"below its base", 0.0f, -0.1f, 0.0f},
      {"beside it", 2.6f, 1.0f, 0.0f},
      {"already past the plane", 0.0f, 1.0f, 0.5f},
  };
  for (const Miss &m : misses) {
    SCOPED_TRACE(m.why);
    BallState b = Crossing(base, m.x, m.z);
    b.prevPosition.y += m.prevAhead;
    EXPECT_EQ(b.CheckObjectCollision(b.position, b.prevPosition, 20, 20), 0);
    EXPECT_EQ(b.contacts[0].objectCell, -1);
  }
}

TEST_F(ObjectsTest, FlagstickCountsOnlyOffTheGreenAndNotWhenGrounded) {
  const Vec3 base = HoleWithObject(80);
  link.onGreen = true;
  BallState ball = Crossing(base, 0.0f, 1.0f);
  EXPECT_EQ(ball.CheckObjectCollision(ball.position, ball.prevPosition, 20, 20), 0);
  EXPECT_EQ(ball.hitFlagstick, 0u);

  link.onGreen = false;
  ball = Crossing(base, 0.0f, 1.0f, 1);
  const Vec3 v = ball.velocity, s = ball.spinVector;
  ASSERT_EQ(ball.CheckObjectCollision(ball.position, ball.prevPosition, 20, 20), 1);
  EXPECT_EQ(ball.hitFlagstick, 1u);
  EXPECT_EQ(ball.contacts[0].objectCell, 20 * 40 + 20);
  EXPECT_EQ(ball.velocity.x, v.x);
  EXPECT_EQ(ball.velocity.y, v.y);
  EXPECT_EQ(ball.velocity.z, v.z);
  EXPECT_EQ(ball.spinVector.x, s.x);
  EXPECT_EQ(ball.spinVector.z, s.z);

  // In the air it drops to 0.4 of its speed.
  ball = Crossing(base, 0.0f, 1.0f, 0);
  ASSERT_EQ(ball.CheckObjectCollision(ball.position, ball.prevPosition, 20, 20), 1);
  EXPECT_NEAR(Vec3LengthXY(ball.velocity), 0.4f * Vec3LengthXY(v), 1e-3f);
  EXPECT_NEAR(ball.velocity.z, 0.4f * v.z, 1e-5f);

  // The pin of another index, and object hits switched off, are no hit.
  link.objectHitsOff = true;
  ball = Crossing(base, 0.0f, 1.0f, 0);
  EXPECT_EQ(ball.CheckObjectCollision(ball.position, ball.prevPosition, 20, 20), 0);
}

TEST_F(ObjectsTest, TwentyFirstContactCountsAsAHit) {
  HoleWithObject(40);
  BallState ball;
  for (ContactRecord &c : ball.contacts) c.objectCell = 7;
  EXPECT_EQ(ball.CheckObjectCollision(ball.position, ball.position, 1, 1), 1);
  ball.contacts[19].objectCell = -1;
  ball.flightTime = 2.0f;  // not the moment of an earlier contact
  EXPECT_EQ(ball.CheckObjectCollision(ball.position, ball.position, 1, 1), 0);
}

// A centre-line hit in the air with b0 = 0: the ball turns to hr + 0x7E00 at
// 0.4 + b1/1700 - 0.02 w of its horizontal speed, its height speed kept.
TEST_F(ObjectsTest, CentreLineTreeHitTurnsAlmostStraightBack) {
  int found = 0;
  for (int deg10 = 0; deg10 < 3600 && found < 3; ++deg10) {
    const float a = static_cast<float>(deg10) * 0.0017453292f;
    const Vec3 v{20.0f * std::sin(a), 20.0f * std::cos(a), 4.0f};
    const int32_t h = AngleFromDelta(v.x, v.y);
    const int32_t hr = static_cast<int32_t>((static_cast<float>(h) * 9.5873802e-05f - 3.1415927f) * 10430.378f);
    if ((hr & 255) != 0) continue;
    ++found;
    SCOPED_TRACE(hr);
    BallState ball;
    ball.velocity = v;
    ball.onGround = 0;
    const float w = 1.5f;
    ball.DeflectOffObject(40, 0.0f, 5.0f, w);
    const float k = 0.4f + static_cast<float>((hr >> 4) & 255) / 1700.0f - 0.02f * w;
    const int32_t theta = hr + 0x7E00;
    const float s = static_cast<float>(MATH_sin(theta)) / 65536.0f;
    const float c = static_cast<float>(MATH_cos(theta)) / 65536.0f;
    const Vec3 dir = Vec3Normalize({-s, -c, 0.0f});
    EXPECT_NEAR(ball.velocity.x, dir.x * k * 20.0f, 1e-3f);
    EXPECT_NEAR(ball.velocity.y, dir.y * k * 20.0f, 1e-3f);
    EXPECT_EQ(ball.velocity.z, 4.0f);
    // 2.8 degrees short of straight back.
    const float back = std::acos(Vec3Dot(Vec3Normalize({v.x, v.y, 0.0f}), dir)) * 57.29578f;
    EXPECT_NEAR(back, 180.0f - 2.8f, 0.2f);
  }
  EXPECT_EQ(found, 3);
}

// A drive straight at a tree through the whole step loop: stopped short.
TEST_F(ObjectsTest, ShotIntoATreeDeflects) {
  const Vec3 base = HoleWithObject(40);
  Vec3 from{base.x, base.y - 15.0f, 0.0f};
  from.z = TerrainHeightAt(from.x, from.y);
  BallState ball = LaunchedBall(from, {0.0f, 25.0f, 6.0f}, 0.0f, 20.0f);
  RunShot(ball);
  EXPECT_EQ(ball.contacts[0].objectCell, 20 * 40 + 20);
  EXPECT_LT(ball.position.y, base.y);

  // The same shot with object hits off flies past.
  link.objectHitsOff = true;
  ball = LaunchedBall(from, {0.0f, 25.0f, 6.0f}, 0.0f, 20.0f);
  RunShot(ball);
  EXPECT_EQ(ball.contacts[0].objectCell, -1);
  EXPECT_GT(ball.position.y, base.y);
}

// A flight played again from its launch and the contacts it recorded (as
// another machine plays a shot it was sent) meets its objects where the
// first did, turned the same way, even with no view to meet them in.
TEST_F(ObjectsTest, AFlightPlayedAgainFromItsContactsMeetsItsObjectsAgain) {
  const Vec3 base = HoleWithObject(40);
  Vec3 from{base.x, base.y - 15.0f, 0.0f};
  from.z = TerrainHeightAt(from.x, from.y);
  const uint8_t ra = gRandomIndex, rb = gRandomIndexB;
  const BallState launch = LaunchedBall(from, {0.0f, 25.0f, 6.0f}, 0.0f, 20.0f);
  BallState shot = launch;
  RunShot(shot);
  ASSERT_EQ(shot.contacts[0].objectCell, 20 * 40 + 20);
  ASSERT_EQ(shot.contacts[1].objectCell, -1);

  SetShotViewLink(nullptr);
  gRandomIndex = ra;
  gRandomIndexB = rb;
  BallState again = launch;
  again.CopyContacts(shot);
  RunShot(again);
  EXPECT_EQ(again.position.x, shot.position.x);
  EXPECT_EQ(again.position.y, shot.position.y);
  EXPECT_EQ(again.position.z, shot.position.z);
  EXPECT_EQ(again.lastObjectType, 40);
  EXPECT_EQ(again.hitBigTree, 1);
  EXPECT_EQ(again.hitObject, 1);
  EXPECT_EQ(std::memcmp(again.contacts, shot.contacts, sizeof shot.contacts), 0) << "no contact added";

  // Without them it flies past.
  BallState unseen = launch;
  RunShot(unseen);
  EXPECT_GT(unseen.position.y, base.y);
}

// ---- a sample course the data tool wrote into the program folder ----

class SampleHoleTrees : public SampleHoleTest {
 protected:
  FixedViewLink view;
};

// A shot played into a tree of a loaded sample hole: the tree's record (its
// height from the description, its width and image from the tree image)
// stops the ball and turns it by the deflection rules; with object hits off
// the same shot flies past.
TEST_F(SampleHoleTrees, ShotIntoATreeOfALoadedHoleDeflects) {
  ASSERT_TRUE(LoadSampleHole("HARROW", 1));
  ASSERT_NE(gObjectShapeLookup, nullptr) << "the loaded hole's objects answer the ball";

  int32_t col = 0, row = 0;
  ASSERT_TRUE(testsupport::FindOpenTree(col, row));
  const uint8_t type = CellObjectAt(col, row);
  const HoleObject &record = gHoleObjects[type];
  ASSERT_TRUE(record.main.valid);
  // The ball reads the 16.16 copies.
  const float H = static_cast<float>(record.heightFixed) / 65536.0f;
  const float w = H * static_cast<float>(record.ratioFixed) / 65536.0f;
  EXPECT_GE(H, 10.0f);  // the sample trees stand 10-20 yards
  Vec3 base;
  CellToWorldPoint(base, col, row);
  base.z = TerrainHeightAt(base.x, base.y);
  const int32_t treeCell = row * gTerrain.width + col;

  // Where a shot crosses the tree's row, with object hits off.
  auto crossing = [&](const Vec3 &from, const Vec3 &v) {
    link.objectHitsOff = true;
    BallState b = LaunchedBall(from, v, 0.0f, 30.0f);
    float z = -1.0f;
    RunShot(b, [&](const BallState &s) {
      if (z < 0.0f && s.position.y >= base.y) z = s.position.z - base.z;
    });
    link.objectHitsOff = false;
    return z;
  };
  struct Shot {
    const char *what;
    float side;        // sideways offset from the trunk, in tree widths
    float heightLow;   // the crossing height sought, in tree heights
    float heightHigh;
    bool centreLine;   // hit within a tenth of the way to the edge
  };
  const Shot shots[] = {
      {"low into the trunk", 0.0f, 0.05f, 0.3f, true},
      {"into the crown beside the trunk", 0.25f, 0.55f, 0.8f, false},
  };
  for (const Shot &shot : shots) {
    SCOPED_TRACE(shot.what);
    Vec3 from{base.x + shot.side * w, base.y - 12.0f, 0.0f};
    from.z = TerrainHeightAt(from.x, from.y);
    view.view = ViewTransform{};
    view.view.eye = {from.x, from.y - 5.0f, from.z + 2.0f};  // behind the ball, looking up the hole
    SetShotViewLink(&view);
    // The launch whose path crosses the tree at the height sought.
    Vec3 v{0.0f, 20.0f, 0.0f};
    float z = -1.0f;
    for (v.z = 2.0f; v.z < 30.0f; v.z += 0.5f) {
      z = crossing(from, v);
      if (z >= shot.heightLow * H && z <= shot.heightHigh * H) break;
    }
    ASSERT_LT(v.z, 30.0f) << "no launch crosses the tree at that height";
    ASSERT_GT(z, 0.0f);

    // Played for real, step by step; the step that hits the tree is played
    // again with hits off to give the velocity the hit deflected.
    BallState ball = LaunchedBall(from, v, 0.0f, 30.0f);
    BallState before = ball;
    auto randomBefore = gRandomIndex;
    auto randomBeforeB = gRandomIndexB;
    int steps = 0;
    while (ball.IsInFlight() && ball.contacts[0].objectCell == -1 && steps++ < 4000) {
      before = ball;
      randomBefore = gRandomIndex;
      randomBeforeB = gRandomIndexB;
      ball.Step(ball.rolling ? 0.0125f : 0.025f);
    }
    ASSERT_EQ(ball.contacts[0].objectCell, treeCell);
    EXPECT_EQ(ball.lastObjectType, type);
    const ContactRecord &hit = ball.contacts[0];
    EXPECT_FLOAT_EQ(hit.objectHeight, H);
    EXPECT_FLOAT_EQ(hit.objectWidth, w);
    std::printf("%s: tree %d (%.1f x %.2f yd) hit at %.2f yd up, offset %.3f\n", shot.what, type, H, w,
                hit.position.z - base.z, hit.hitOffset);
    EXPECT_EQ(hit.hitOffset <= 0.1f, shot.centreLine) << hit.hitOffset;
    EXPECT_EQ(ball.hitBigTree, 1u);

    link.objectHitsOff = true;
    gRandomIndex = randomBefore;
    gRandomIndexB = randomBeforeB;
    BallState unhit = before;
    unhit.Step(before.rolling ? 0.0125f : 0.025f);
    link.objectHitsOff = false;
    unhit.DeflectOffObject(type, hit.hitOffset, H, w);
    EXPECT_EQ(ball.velocity.x, unhit.velocity.x);
    EXPECT_EQ(ball.velocity.y, unhit.velocity.y);
    EXPECT_EQ(ball.velocity.z, unhit.velocity.z);
    EXPECT_EQ(ball.spinVector.x, unhit.spinVector.x);
    EXPECT_EQ(ball.spinVector.y, unhit.spinVector.y);
    EXPECT_LT(Vec3LengthXY(ball.velocity), Vec3LengthXY(before.velocity)) << "the tree takes speed off";
    if (shot.centreLine) {
      EXPECT_LT(ball.velocity.y, 0.0f) << "a trunk hit turns the ball back";
    }

    RunShot(ball);
    EXPECT_FALSE(ball.IsInFlight());
    if (shot.centreLine) {
      EXPECT_LT(ball.position.y, base.y + 1.0f) << "stopped at the tree";
    }
    BallState past = LaunchedBall(from, v, 0.0f, 30.0f);
    link.objectHitsOff = true;
    RunShot(past);
    link.objectHitsOff = false;
    EXPECT_GT(past.position.y, base.y + 5.0f) << "without the tree it flies on";
    EXPECT_LT(ball.position.y, past.position.y - 5.0f) << "the tree cuts the shot short";
  }
}

}  // namespace
