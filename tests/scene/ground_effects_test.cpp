// The ground effects on the sample hole: their height on the screen, the
// divot's preference in the shot view, and the frame sizes taken from the
// loaded art.
#include <gtest/gtest.h>

#include "course/overlay_shapes.h"
#include "course/physics/point_events.h"
#include "gfx/shapes/shape_file.h"
#include "sample_hole_fixture.h"
#include "scene/anims/ball_anim.h"
#include "scene/anims/ground_effects.h"

namespace {

struct Prefs : BallAnimLink {
  // Answers from a plain field, so a test can flip the preference between two starts; it begins
  // false, which lets divots through.
  bool NoDivotInShotView() override { return noDivot; }
  bool noDivot = false;
};

class Effects : public scenetest::OnSampleHole {
 protected:
  void SetUp() override {
    OnSampleHole::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it is checked
    // again here before the course is used.
    if (IsSkipped() || HasFatalFailure()) return;
    SetBallAnimLink(&prefs_);
    const float d = std::hypot(pin_.x - tee_.x, pin_.y - tee_.y);
    // The tee-to-pin offset divided by its length d is a unit step, so this is 10 units down the
    // line; z stays 0 until the terrain is sampled there.
    at_ = {tee_.x + 10.0f * (pin_.x - tee_.x) / d, tee_.y + 10.0f * (pin_.y - tee_.y) / d, 0.0f};
    at_.z = TerrainHeightAt(at_.x, at_.y);
  }
  void TearDown() override {
    AnimListClear();
    // The link points at this fixture's own member, so it is cleared before the fixture is
    // destroyed.
    SetBallAnimLink(nullptr);
    for (ShapeFile &f : gOverlayShapeFiles) f.Unload();
    OnSampleHole::TearDown();
  }
  // Returns null when no effect was made. The check is an EXPECT because googletest's ASSERT
  // macros need a void function.
  GroundEffectAnim *Start(uint32_t kind, ViewProjection *view, const Vec3 &p) {
    ViewPixel pixel{};
    ViewWorldToScreen(view, p, pixel);
    GroundEffectAnim *out = nullptr;
    EXPECT_EQ(StartGroundEffect(&out, kind, nullptr, view, pixel, 0x8100, p.x, p.y, p.z), 0);
    return out;
  }
  Prefs prefs_;
  Vec3 at_{};
};

TEST_F(Effects, HeightOnTheScreenByKind) {
  EXPECT_EQ(kGroundEffectHeight[kDivotEffect], 0.5f);
  EXPECT_EQ(kGroundEffectHeight[kSandEffect], 1.0f);
  EXPECT_EQ(kGroundEffectHeight[kSplashEffect], 0.5f);
  for (uint32_t kind : {kSandEffect, kSplashEffect}) {
    GroundEffectAnim *e = Start(kind, &gMainView, at_);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->paused, 1u);  // waits for its release
    EXPECT_EQ(e->drawWhilePaused, 0u);
    e->UpdateScreenPosition();
    ViewPixel foot{}, top{};
    ViewWorldToScreen(&gMainView, at_, foot);
    ViewWorldToScreen(&gMainView, Vec3{at_.x, at_.y, at_.z + kGroundEffectHeight[kind]}, top);
    // The scale is a fraction of 65536: a projected height of 8 pixels over a 16 pixel frame gives
    // 32768, half size.
    EXPECT_NEAR(e->sprite.scale, float(foot.y - top.y) / float(gGroundEffectFrameSize[kind]) * 65536.0f, 2.0f);
  }
  // Under 2 pixels high it is not drawn.
  const float d = std::hypot(pin_.x - tee_.x, pin_.y - tee_.y);
  const Vec3 far = {tee_.x + 900.0f * (pin_.x - tee_.x) / d, tee_.y + 900.0f * (pin_.y - tee_.y) / d, at_.z};
  GroundEffectAnim *e = Start(kSandEffect, &gMainView, far);
  ASSERT_NE(e, nullptr);
  e->UpdateScreenPosition();
  // The same flag that hides an effect behind the eye is expected for one too small to draw.
  EXPECT_EQ(e->behindEye, 1u);
}

TEST_F(Effects, DivotPreferenceInTheShotView) {
  gPointEventList.Clear();
  prefs_.noDivot = true;
  // A non-null marker, never dereferenced, so the null check below proves that the call wrote the
  // result.
  GroundEffectAnim *out = reinterpret_cast<GroundEffectAnim *>(1);
  ViewPixel pixel{};
  // A suppressed divot still returns 0; only the null result tells it from a started one.
  EXPECT_EQ(StartGroundEffect(&out, kDivotEffect, nullptr, &gShotView, pixel, 0x8100, at_.x, at_.y, at_.z), 0);
  EXPECT_EQ(out, nullptr);
  EXPECT_NE(Start(kDivotEffect, &gMainView, at_), nullptr);  // other views still get it
  prefs_.noDivot = false;
}

TEST_F(Effects, FrameSizeIsTheTallestFrameAndNeverZero) {
  for (int k = 0; k < 3; ++k) ASSERT_EQ(OverlayAnim::LoadImages(&gOverlayShapeFiles[k], kGroundEffectFiles[k]), 0);
  InitGroundEffectFrameCounts();
  for (int k = 0; k < 3; ++k) EXPECT_EQ(gGroundEffectFrameSize[k], 16) << k;  // the sample art's frames
  gOverlayShapeFiles[1].Unload();
  InitGroundEffectFrameCounts();
  // The size divides the projected height when scaling, so it must stay at least 1 even with the
  // art unloaded.
  EXPECT_GE(gGroundEffectFrameSize[1], 1);
}

}  // namespace
