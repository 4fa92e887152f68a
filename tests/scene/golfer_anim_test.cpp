// The golfer's swing on the sample hole: the game prepares the two swings as
// a shot does, the animation list plays them on the test clock, the strike
// launches the recorded flight once with one impact sound, the picture
// swaps to the shot view when asked, the finish pose holds for the
// reaction; a replay plays the same swing again. The impact sound table,
// the depth pulls and the counted hiding.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "app/winmain.h"
#include "audio/sound_object.h"
#include "support/sound_recorder.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/shot_sequence.h"
#include "game/flow/swing_anims.h"
#include "game/records/golfer_roster.h"
#include "game/records/golfer_swing.h"
#include "hud/shot/replay_buffer.h"
#include "hud/shot/shot_banners.h"
#include "sample_hole_fixture.h"
#include "scene/anims/ball_anim.h"
#include "scene/anims/golfer_anim.h"
#include "scene/cameras/camera_mover.h"
#include "scene/hardware/hw_objects.h"
#include "support/swing_hooks.h"
#include "sys/golf_prefs.h"
#include "sys/util/rand.h"

namespace {

TEST(ImpactSound, BankByClubLieAndShot) {
  struct Case {
    int32_t club;
    uint32_t lie;
    const char *name;
    uint32_t shotType;
    const char *bank;
  };
  const Case cases[] = {
      {20, 2, "Sand", 5, "putter.bnk"},          // the putter before anything
      {5, 3, "pine straw", 0, "ironpine.bnk"},   // the lie's name, upper-cased
      {0, 3, "Pine_Straw", 5, "ironpine.bnk"},
      {1, 2, "Sand", 0, "3woodchp.bnk"},         // sand: wood
      {14, 8, "Bunker", 6, "sandwedg.bnk"},      // bunker: other clubs, before the shot type
      {14, 3, "Rough", 5, "chiprugh.bnk"},       // chip from the rough
      {6, 1, "Fairway", 6, "3woodchp.bnk"},      // chip with a wood (6 counts as a wood)
      {12, 1, "Fairway", 5, "chipfair.bnk"},
      {0, 6, "Tee", 0, "mtldrvr.bnk"},           // a wood off the tee
      {9, 7, "Green", 0, "woodfway.bnk"},
      {11, 11, "Fringe", 0, "woodfway.bnk"},
      {3, 3, "Rough", 0, "woodrgh1.bnk"},
      {2, 4, "Heavy Rough", 0, "woodrgh2.bnk"},
      {5, 6, "Tee", 0, "ironfway.bnk"},          // irons: the tee counts as fairway
      {7, 1, "Fairway", 0, "ironfway.bnk"},
      {8, 3, "Rough", 0, "ironruff.bnk"},
      {4, 4, "Heavy Rough", 0, "ironruff.bnk"},  // 4 is no wood
  };
  for (const Case &c : cases)
    EXPECT_STREQ(ImpactBankForLie(c.club, c.lie, c.name, c.shotType), c.bank)
        << "club " << c.club << " lie " << c.lie << " shot " << c.shotType;
}

TEST(SwingDepth, PullsTowardTheEye) {
  struct Case {
    bool range, putter, featured;
    float swing, billboard;  // yards pulled
  };
  const Case cases[] = {{false, false, false, 2.5f, 2.5f},
                        {false, false, true, 2.5f, 2.5f},
                        {false, true, false, 3.5f, 4.5f},
                        {false, true, true, 5.5f, 8.5f},
                        {true, true, true, 0.5f, 0.5f}};
  for (const Case &c : cases) {
    EXPECT_FLOAT_EQ(50.0f - PulledSwingDepth(50.0f, c.range, c.putter, c.featured), c.swing);
    EXPECT_FLOAT_EQ(50.0f - PulledBillboardDepth(50.0f, c.range, c.putter, c.featured), c.billboard);
  }
  // The swing sprite never comes nearer than a yard.
  EXPECT_FLOAT_EQ(PulledSwingDepth(2.0f, false, true, true), 1.0f);
}

TEST(SwingHiding, CountsNestedRequests) {
  GolferSwingAnim anim;
  const struct {
    uint32_t hide;
    int32_t count;
    uint32_t hidden;
  } steps[] = {{1, 1, 1}, {1, 2, 1}, {0, 1, 1}, {0, -1, 0}, {0, -2, 0}, {1, -1, 0}, {1, 1, 1}};
  for (const auto &s : steps) {
    anim.SetHidden(s.hide);
    EXPECT_EQ(anim.hideCount, s.count);
    EXPECT_EQ(anim.hidden, s.hidden);
  }
}

class Swing : public scenetest::OnSampleHole {
 protected:
  void SetUp() override {
    OnSampleHole::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    saved_ = testsupport::SavedSwingHooks{};
    GolferRoster = BuiltInGolferTable();
    InstallGolferAnimServices();
    player_ = std::make_unique<GolfPlayer>();
    GolferRecord &r = player_->record;
    r.flags = 1;
    r.golferIndex = 0;
    r.club = 5;
    r.position = At(0.0f, 0.0f);
    r.ballAnim.ball.SetPosition(r.position);
    gCurrentPlayer = player_.get();
    gGolfPrefs.SetGameSounds(1);
    RecordSounds();
    ASSERT_EQ(PrepareBallImages(), 0);
    gShotAimPoint = pin_;
    PlaceMainView(8.0f);
    Record();
  }
  void TearDown() override {
    if (!IsSkipped()) {
      AnimListClear();
      gCurrentPlayer = nullptr;
      player_.reset();
      FreeBallImages();
      saved_.Restore();
      gReplayRunning = 0;
    }
    OnSampleHole::TearDown();
  }
  Vec3 At(float along, float height) const {
    const float d = std::hypot(pin_.x - tee_.x, pin_.y - tee_.y);
    Vec3 p{tee_.x + along * (pin_.x - tee_.x) / d, tee_.y + along * (pin_.y - tee_.y) / d, 0.0f};
    p.z = TerrainHeightAt(p.x, p.y) + height;
    return p;
  }
  // A short recorded flight: up, down, at rest.
  void Record() {
    ReplayStopRecording(false);
    ASSERT_EQ(ReplayBeginRecording(0), 0);
    for (uint32_t i = 0; i <= 10; ++i) {
      uint8_t state[kReplayStateBytes] = {};
      state[14] = i < 10 ? 1 : 0;
      state[3] = i == 10 ? 1 : 0;
      ReplayAddRecord(i * 100, At(10.0f * float(i), i < 10 ? float(i * (10 - i)) * 0.2f : 0.0f), state, nullptr);
    }
    ReplayEndRecording(1000);
  }
  GolferSwingAnim *Anim(int i) { return dynamic_cast<GolferSwingAnim *>(player_->record.golferAnim[i]); }
  // Prepares both swings as the shot does (the camera behind the golfer sees
  // the first one) and unpauses them.
  void Prepare(int attachFirst) {
    ASSERT_EQ(PrepareSecondGolferAnim(&gMainView, 1, 0, 0), 0);
    ASSERT_EQ(PrepareGolferAnim(&gMainView, 0, 0, attachFirst), 0);
    ASSERT_NE(Anim(0), nullptr);
    ASSERT_NE(Anim(0)->bank, nullptr);
    ASSERT_EQ(StartShotEffects(0), 0);
  }
  // Sounds played from the impact banks.
  static uint32_t ImpactSounds() {
    static const char *const kBanks[] = {"putter",   "ironpine", "3woodchp", "sandwedg",
                                         "chiprugh", "chipfair", "woodfway", "woodrgh1",
                                         "woodrgh2", "mtldrvr",  "ironfway", "ironruff"};
    uint32_t n = 0;
    for (const char *bank : kBanks) n += uint32_t(std::count(SoundPlayLog().begin(), SoundPlayLog().end(), bank));
    return n;
  }
  // Runs list frames 20 ms apart until `until` holds (at most 600 frames).
  template <class Fn>
  void RunUntil(Fn until) {
    for (int i = 0; i < 600 && !until(); ++i) {
      now_ += 20;
      gAnimList.RunFrame();
    }
  }
  testsupport::SavedSwingHooks saved_;
  std::unique_ptr<GolfPlayer> player_;
};

// The shot view asked for after the strike.
struct SwapLink : BallAnimLink {
  bool SwapToShotView() override { return true; }
};

// A shot's swing on the test clock, with the shot view asked for: at
// address the ball waits at the golfer's feet; the strike comes at the
// strike frame with one sound; once the flight descends the picture swaps
// at once (a variation of 255 would otherwise hold it 85 frames past the
// strike) to the shot view, where the second swing, struck with the same
// ball, plays on. Pictures at address, strike and after.
TEST_F(Swing, StrikesThenSwapsToTheShotViewAsTheFlightDescends) {
  SwapLink link;
  SetBallAnimLink(&link);
  // The shot view stands down the hole looking back at the golfer; its
  // page is the spare one, painted as the main view's.
  const ViewProjection keptShotView = gShotView;
  gShotView = gMainView;
  const Vec3 front = At(14.0f, 0.0f), golfer = At(0.0f, 0.0f);
  gShotView.PlaceEye(front.x, front.y, front.z);
  gShotView.FaceToward(golfer);
  const int keptWork = gWorkPage;
  gWorkPage = gSparePage;
  PaintBackground(gShotView.centerY + gShotView.originY);
  gWorkPage = keptWork;
  PaintBackground(gMainView.centerY + gMainView.originY);

  Prepare(1);
  GolferSwingAnim *first = Anim(0), *second = Anim(1);
  first->variation = 255;
  RunUntil([n = 0]() mutable { return n++ == 1; });  // one frame
  EXPECT_LT(first->frame, first->strikeFrame());
  EXPECT_EQ(player_->record.ballAnim.inFlight, 0u);
  MatchPage("swing_address.png");

  RunUntil([&] { return first->struck != 0; });
  ASSERT_EQ(first->struck, 1u);
  EXPECT_EQ(first->swapped, 0u);
  EXPECT_EQ(ImpactSounds(), 1u);
  MatchPage("swing_strike.png");

  // Frame by frame: no swap while the ball climbs, the swap within the
  // frame after it first descends.
  int descendingFrames = 0;
  RunUntil([&] {
    if (ReplayIsDescending()) ++descendingFrames;
    EXPECT_TRUE(first->swapped || descendingFrames <= 1) << "frame " << first->frame;
    return first->swapped != 0;
  });
  ASSERT_EQ(first->swapped, 1u);
  EXPECT_LT(first->frame, first->strikeFrame() + 255 / 3);
  EXPECT_EQ(gPrimaryView, &gShotView);
  EXPECT_EQ(player_->record.ballAnim.view, &gShotView);
  EXPECT_EQ(first->hidden, 1u);
  EXPECT_EQ(second->hidden, 0u);
  EXPECT_EQ(second->struck, 1u);
  EXPECT_EQ(second->swapped, 1u);
  EXPECT_EQ(second->ball, &player_->record.ballAnim);
  EXPECT_EQ(second->view, &gShotView);

  RunUntil([] { return !AnimListAnyRunning(); });
  EXPECT_EQ(player_->record.ballAnim.inFlight, 0u);
  EXPECT_EQ(ImpactSounds(), 1u);
  MatchPage("swing_after.png");
  SetBallAnimLink(nullptr);
  AnimListClear();
  gPrimaryView = &gMainView;
  gShotView = keptShotView;
}

// A shot the golfer reacts to: the game grants the reaction at the strike
// (here set as the game's answer would set it: the hold at the swing's last
// frame). The swing then holds its finish pose, keeping the list running
// while the ball flies; the ball at rest releases it and the list ends.
// Without the reaction the swing ends on its own while the ball flies on.
TEST_F(Swing, TheFinishPoseHoldsUntilTheBallRestsForTheReaction) {
  for (const bool reacts : {true, false}) {
    SCOPED_TRACE(reacts);
    AnimListClear();
    player_->record.ballAnim.ball.SetPosition(player_->record.position);
    Prepare(1);
    GolferSwingAnim *first = Anim(0);
    const BallAnim &ball = player_->record.ballAnim;
    RunUntil([&] { return first->struck != 0; });
    ASSERT_EQ(first->struck, 1u);
    first->holdFrame = reacts ? first->OverlayAnim::frameCount : 0;
    RunUntil([&] { return first->paused != 0 || first->IsFinished() != 0; });
    EXPECT_EQ(ball.inFlight, 1u) << "the swing ends before the flight";
    EXPECT_EQ(first->paused, reacts ? 1u : 0u);
    EXPECT_EQ(first->IsFinished(), reacts ? 0u : 1u);
    RunUntil([&] { return !ball.inFlight; });
    RunUntil([] { return !AnimListAnyRunning(); });
    EXPECT_EQ(AnimListAnyRunning(), 0u);
    EXPECT_EQ(first->released, reacts ? 1u : 0u);
    EXPECT_EQ(first->holdFrame, 0u);
  }
}

// The replay loop on the test clock with the program's replay swing: the
// swing plays again from address with the variation it drew for the shot,
// strikes at its strike frame with one more sound, and the recorded flight
// plays from the golfer's feet to its last record.
struct ReplayFrames {
  int frames = 0, struckAt = -1, inFlightBefore = 0;
  uint32_t frameAtStrike = 0, frameBefore = 0;
  bool replaying = true;
} gReplayFrames;

TEST_F(Swing, AReplayPlaysTheSwingAgainAndStrikesOnce) {
  Prepare(1);
  RunUntil([] { return !AnimListAnyRunning(); });
  ASSERT_EQ(ImpactSounds(), 1u);
  GolferSwingAnim *first = Anim(0);
  const BallAnim &ball = player_->record.ballAnim;
  ASSERT_GT(std::hypot(ball.ball.position.x - tee_.x, ball.ball.position.y - tee_.y), 50.0f);
  // A variation the random table would not give next.
  const uint32_t variation = uint8_t(gRandomTable[gRandomIndex] ^ 0x55);
  first->variation = variation;

  static decltype(this) self;
  self = this;
  const ShotServices keptShots = gShotServices;
  const ShotBannerSeams keptBanners = gShotBannerSeams;
  gShotBannerSeams.startReplaySwing = StartReplaySwing;
  gShotBannerSeams.startReplayCamera = [](int32_t, int32_t) {};  // the cameras are not filmed here
  gShotBannerSeams.inputDown = nullptr;
  gShotServices.restartAnimationClocks = [] { AnimListSetAllStartTicks(PLAT_GetTickCount()); };
  gShotServices.serviceSounds = nullptr;
  gReplayFrames = {};
  gShotServices.runAnimationFrame = [] {
    ReplayFrames &f = gReplayFrames;
    GolferSwingAnim *swing = self->Anim(0);
    f.replaying = f.replaying && gReplayRunning != 0;
    if (f.frames++ >= 600) return false;
    const uint32_t before = swing->frame;
    const bool wasStruck = swing->struck != 0;
    f.inFlightBefore += !wasStruck && gCurrentPlayer->record.ballAnim.inFlight;
    self->now_ += 20;
    gAnimList.RunFrame();
    if (!wasStruck && swing->struck) {
      f.struckAt = f.frames;
      f.frameBefore = before;
      f.frameAtStrike = swing->frame;
    }
    return AnimListAnyRunning() != 0;
  };
  RunReplay(0, true);
  gShotServices = keptShots;
  gShotBannerSeams = keptBanners;

  const ReplayFrames &f = gReplayFrames;
  EXPECT_TRUE(f.replaying);
  EXPECT_EQ(gReplayRunning, 0u);
  EXPECT_LT(f.frames, 600);
  EXPECT_EQ(first->variation, variation);
  ASSERT_GT(f.struckAt, 1) << "the swing starts again from address";
  EXPECT_EQ(f.inFlightBefore, 0) << "the ball waits for the club";
  EXPECT_LT(f.frameBefore, first->strikeFrame());
  EXPECT_GE(f.frameAtStrike, first->strikeFrame());
  EXPECT_EQ(ImpactSounds(), 2u);
  EXPECT_EQ(ball.inFlight, 0u);
  EXPECT_NEAR(ball.ball.position.x, ReplayLastPosition().x, 1e-3f);
  EXPECT_NEAR(ball.ball.position.y, ReplayLastPosition().y, 1e-3f);
}

TEST_F(Swing, StrikesOnceAtTheStrikeFrameAndLaunchesTheFlight) {
  Prepare(1);
  GolferSwingAnim *first = Anim(0), *second = Anim(1);
  ASSERT_GT(first->strikeFrame(), 1u);
  EXPECT_EQ(first->ball, &player_->record.ballAnim);
  EXPECT_TRUE(GolferAnimWillStrike(player_.get()));
  EXPECT_EQ(player_->record.ballAnim.inFlight, 0u) << "the ball waits for the club";
  uint32_t seenBefore = 0;
  RunUntil([&] {
    if (!first->struck) seenBefore = first->frame;
    return first->struck != 0;
  });
  ASSERT_EQ(first->struck, 1u);
  EXPECT_LT(seenBefore, first->strikeFrame());
  EXPECT_GE(first->frame, first->strikeFrame());
  EXPECT_EQ(player_->record.ballAnim.inFlight, 1u);
  EXPECT_EQ(second->struck, 1u) << "the strike spreads to the shot view's swing";
  EXPECT_EQ(ImpactSounds(), 1u);
  // The swing runs to its end; the flight plays out; no second sound.
  RunUntil([] { return !AnimListAnyRunning(); });
  EXPECT_EQ(AnimListAnyRunning(), 0u);
  EXPECT_EQ(ImpactSounds(), 1u);
}

// Once the flight has played the cameras refresh the golfer: the ball
// stays where it came to rest (the after-shot moves the player there), and
// the refreshed swing neither strikes again nor keeps the list running.
TEST_F(Swing, TheRefreshAfterTheFlightKeepsTheBallAtRest) {
  Prepare(1);
  RunUntil([] { return !AnimListAnyRunning(); });
  const BallAnim &ball = player_->record.ballAnim;
  ASSERT_EQ(ball.inFlight, 0u);
  const Vec3 rest = ball.ball.position;
  ASSERT_GT(std::hypot(rest.x - tee_.x, rest.y - tee_.y), 50.0f);
  for (int32_t second : {0, 1}) {
    ASSERT_EQ(gCameraMoverLinks.updateLieDisplay(&gMainView, second, 0, 1), 0);
    EXPECT_FLOAT_EQ(ball.ball.position.x, rest.x) << second;
    EXPECT_FLOAT_EQ(ball.ball.position.y, rest.y) << second;
    EXPECT_NE(Anim(second)->IsFinished(), 0u) << second;
  }
  EXPECT_EQ(AnimListAnyRunning(), 0u);
  RunUntil([] { return false; });
  EXPECT_EQ(ball.inFlight, 0u);
  EXPECT_EQ(ImpactSounds(), 1u);
}

TEST_F(Swing, WithoutABallItIsStruckSilently) {
  Prepare(0);
  GolferSwingAnim *first = Anim(0);
  ASSERT_EQ(first->ball, nullptr);
  EXPECT_FALSE(GolferAnimWillStrike(player_.get()));
  first->StrikeAll(true);
  EXPECT_EQ(first->struck, 1u);
  EXPECT_EQ(player_->record.ballAnim.inFlight, 0u);
  EXPECT_EQ(ImpactSounds(), 0u);
}

TEST_F(Swing, ReplaysKeepTheVariation) {
  Prepare(1);
  Anim(0)->variation = 77;
  gReplayRunning = 1;
  ASSERT_EQ(PrepareGolferAnim(&gMainView, 0, 1, 1), 0);
  EXPECT_EQ(Anim(0)->variation, 77u);
  gReplayRunning = 0;
  const uint8_t index = gRandomIndex;
  ASSERT_EQ(PrepareGolferAnim(&gMainView, 0, 0, 1), 0);
  EXPECT_EQ(Anim(0)->variation, gRandomTable[index]);
}

TEST_F(Swing, HoldIsReleasedByTheBallNearingOrLeavingThePin) {
  Prepare(1);
  GolferSwingAnim *first = Anim(0);
  BallAnim &ball = player_->record.ballAnim;
  struct Step {
    float toPin;       // yards from the pin (the stand-in pin: the hole's pin point)
    uint8_t airborne;
    uint32_t released;
  };
  const struct {
    const char *what;
    std::vector<Step> steps;
  } cases[] = {
      {"nearing within reach", {{40.0f, 1, 0}, {20.0f, 1, 0}, {2.0f, 1, 1}}},
      {"passing and leaving", {{40.0f, 1, 0}, {10.0f, 1, 0}, {12.0f, 1, 1}}},
      {"on the ground it waits", {{40.0f, 0, 0}, {2.0f, 0, 0}}},
  };
  for (const auto &c : cases) {
    first->holdFrame = 3;
    first->released = 0;
    first->closestDistance = -1.0f;
    first->impactReach = 5.0f;
    first->frame = 4;
    first->paused = 0;
    ball.inFlight = 1;
    first->ReleaseHold(false);
    EXPECT_EQ(first->paused, 1u) << c.what << ": the swing pauses at its hold frame";
    for (const Step &s : c.steps) {
      const float d = std::hypot(pin_.x - tee_.x, pin_.y - tee_.y);
      ball.ball.position = {pin_.x - s.toPin * (pin_.x - tee_.x) / d, pin_.y - s.toPin * (pin_.y - tee_.y) / d,
                            pin_.z};
      reinterpret_cast<uint8_t *>(&ball.ball)[14] = s.airborne;
      first->ReleaseHold(false);
      EXPECT_EQ(first->released, s.released) << c.what << " at " << s.toPin;
    }
  }
  ball.inFlight = 0;
}

}  // namespace
