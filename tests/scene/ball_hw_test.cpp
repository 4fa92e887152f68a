// The ball in 3-D mode on the sample hole through the renderer module, its
// entry table recorded: the two textures made from "hwballs.fsh" of the
// in-game art, the ball and its shadow handed over as textured sprites, the
// trail as a tapered quad while the ball flies, and the pitch mark in black.
#include <gtest/gtest.h>

#include <memory>

#include "course/overlay_shapes.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "gfx/cora/window.h"
#include "hud/shot/replay_buffer.h"
#include "hw_fixture.h"
#include "platform/platform.h"
#include "scene/anims/anim_list.h"
#include "scene/anims/ball_anim.h"
#include "scene/anims/ground_effects.h"
#include "scene/hardware/hw_prims.h"
#include "sys/archive/archive_mount.h"
#include "sys/golf_prefs.h"

namespace {

using namespace hwtest;

class BallHw : public HwTest {
 protected:
  void SetUp() override {
    HwTest::SetUp();
    if (IsSkipped()) return;
    PLAT_ForceHeadless(true);
    clock_.now = [this] { return now_; };
    clock_.sleep = [this](uint32_t ms) { now_ += ms; };
    PLAT_SetTestClock(&clock_);
    dir_ = std::filesystem::temp_directory_path() / ("qrl_ballhw_" + std::to_string(PLAT_GetProcessId()));
    OpenSampleHole(dir_);
    if (HasFatalFailure()) return;
    JW_FileSpec art{};
    ASSERT_EQ(JW_GetAppFolderSpec(&art), 0);
    JW_AppendFolder(&art, "|DATA|UI800");
    ASSERT_EQ(MountArchive(&art, "ui.viv"), 0);
    for (int k = 0; k < kGroundEffectCount; ++k)
      ASSERT_EQ(OverlayAnim::LoadImages(&gOverlayShapeFiles[k], kGroundEffectFiles[k]), 0);
    InitGroundEffectFrameCounts();
    const auto *header = static_cast<const HoleHeader *>(JW_MemLockHandle(gHoleHeader));
    CellCenterPoint(header->pins[0], pin_);
    CellCenterPoint(header->tees[0], tee_);
    JW_MemUnlockHandle(gHoleHeader);
    // The main view 6 yards behind the tee, facing the pin.
    const float d = std::hypot(pin_.x - tee_.x, pin_.y - tee_.y);
    ux_ = (pin_.x - tee_.x) / d, uy_ = (pin_.y - tee_.y) / d;
    const uint32_t keepAngle = 0;
    gMainView.SetViewport(gScreenRect, &keepAngle, 0, 1);
    gMainView.PlaceEye(tee_.x - 6.0f * ux_, tee_.y - 6.0f * uy_, TerrainHeightAt(tee_.x, tee_.y));
    gMainView.FaceToward(pin_);
    gPrimaryView = &gMainView;
    player_ = std::make_unique<GolfPlayer>();
    player_->record.flags = 1;
    player_->record.club = 5;
    gCurrentPlayer = player_.get();
    gGolfPrefs.SetGameSounds(0);
    gShotAimPoint = pin_;
    savedUpdates_ = gScreenUpdatesEnabled;
    gScreenUpdatesEnabled = 0;
  }
  void TearDown() override {
    if (!IsSkipped()) {
      AnimListClear();
      gCurrentPlayer = nullptr;
      player_.reset();
      FreeBallImages();
      for (ShapeFile &f : gOverlayShapeFiles) f.Unload();
      UnmountArchive();
      gScreenUpdatesEnabled = savedUpdates_;
      CloseSampleHole(dir_);
      PLAT_SetTestClock(nullptr);
    }
    HwTest::TearDown();
  }
  Vec3 At(float along, float height) const {
    Vec3 p{tee_.x + along * ux_, tee_.y + along * uy_, 0.0f};
    p.z = TerrainHeightAt(p.x, p.y) + height;
    return p;
  }
  // Samples 100 ms apart: yards past the tee, height, lie, resting,
  // contacts, airborne, pitch-mark byte.
  struct Sample {
    float along, height;
    uint8_t lie, resting, contacts, airborne, pitch;
  };
  void Record(const std::vector<Sample> &samples) {
    ReplayStopRecording(false);
    ASSERT_EQ(ReplayBeginRecording(0), 0);
    uint32_t t = 0;
    for (const Sample &s : samples) {
      uint8_t state[kReplayStateBytes] = {};
      state[0] = s.lie, state[3] = s.resting, state[14] = s.airborne, state[16] = s.contacts, state[19] = s.pitch;
      ReplayAddRecord(t, At(s.along, s.height), state, nullptr);
      t += 100;
    }
    ReplayEndRecording(t - 100);
  }
  // Quads drawn with a vertex of this colour.
  static size_t QuadsOfColour(uint32_t colour) {
    size_t n = 0;
    for (const Call &c : Calls())
      if (c.name == "drawquad" && (c.v[0].colour == colour || c.v[2].colour == colour)) ++n;
    return n;
  }
  // One frame: the ball's own update, then the scene renderer's ball pass.
  void Frame(BallAnim &ball, uint32_t at) {
    now_ = start_ + at;
    uint32_t done = 0;
    ball.Update(&done, now_);
    ball.DrawHardware(&gMainView, false);
  }
  PlatTestClock clock_{};
  uint32_t now_ = 10000, start_ = 10000;
  std::filesystem::path dir_;
  Vec3 pin_{}, tee_{};
  float ux_ = 0, uy_ = 1;
  std::unique_ptr<GolfPlayer> player_;
  uint8_t savedUpdates_ = 0;
};

TEST_P(BallHw, FlightHandsSpritesTrailAndMarkToTheRenderer) {
  BallAnim &ball = player_->record.ballAnim;
  ball.Reset();
  ball.Set3DMode(1);
  ball.SetView(&gMainView);
  // Both textures made from the 3-D bank, under their keys.
  ASSERT_NE(gBallTexture, nullptr);
  ASSERT_NE(gShadowTexture, nullptr);
  EXPECT_TRUE(TextureIsCurrent(gBallTexture, kBallTextureKey));
  EXPECT_TRUE(TextureIsCurrent(gShadowTexture, kShadowTextureKey));
  EXPECT_EQ(TextureSide(gBallTexture, 0), 64);
  EXPECT_EQ(TextureSide(gShadowTexture, 0), 16);
  // Still current: not made again.
  Calls().clear();
  ASSERT_EQ(PrepareBallImages(), 0);
  EXPECT_EQ(Count("tupdate"), 0u);

  // In the air over the fairway, down on the green with a pitch mark.
  Record({{4, 0.8f, 1, 0, 0, 1, 0}, {6, 1.2f, 1, 0, 0, 1, 0}, {8, 0.8f, 1, 0, 0, 1, 0},
          {10, 0.0f, 7, 1, 1, 0, 1}, {10.5f, 0.0f, 7, 1, 1, 0, 1}});
  ball.Launch();
  start_ = now_;
  Calls().clear();
  Frame(ball, 150);
  // The shadow in grey and the ball in white, each a textured sprite; the
  // trail a quad fading to the tail.
  EXPECT_GE(QuadsOfColour(0xFF505050u), 1u);
  EXPECT_GE(QuadsOfColour(0xFFFFFFFFu), 1u);
  EXPECT_EQ(QuadsOfColour(0x80808080u), 1u);
  EXPECT_EQ(QuadsOfColour(0x20808080u), 1u);
  EXPECT_EQ(ball.Erase(), 0);  // nothing to erase in 3-D

  // Landed: no trail, the mark stamped once in black.
  Calls().clear();
  Frame(ball, 320);
  EXPECT_EQ(QuadsOfColour(0x80808080u), 0u);
  EXPECT_EQ(QuadsOfColour(0xFF000000u), 1u);
  EXPECT_EQ(ball.pitchMarkDone, 1u);
  Calls().clear();
  Frame(ball, 420);
  EXPECT_EQ(QuadsOfColour(0xFF000000u), 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BallHw, ::testing::Values(1, 4));

}  // namespace
