// The ball on the sample hole: recorded flights played back through the
// animation list into the current page on the test clock, with the sounds,
// the sand effect and the pitch mark they leave; the shared size, image and
// rectangle rules; and the sound decisions as one table of contact
// sequences.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "app/program_links.h"
#include "audio/sound_object.h"
#include "support/sound_recorder.h"
#include "course/physics/point_events.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/mode_factory.h"
#include "hud/shot/replay_buffer.h"
#include "sample_hole_fixture.h"
#include "scene/anims/anim_list.h"
#include "scene/anims/ball_anim.h"
#include "scene/anims/flag_anim.h"
#include "scene/anims/ground_effects.h"
#include "sys/golf_prefs.h"

namespace {

// The modes in which two pairs play: one ball a pair, a ball each.
constexpr uint32_t kFoursomesModeId = 9, kFourBallModeId = 10;

// One recorded sample: where the ball is and the state bytes that matter.
struct Sample {
  float along, side, height;  // yards past a point 2 ahead of the tee, to the side, above the ground
  uint8_t lie, resting, contacts, airborne, holed, pitch;
};

class Ball : public scenetest::OnSampleHole {
 protected:
  void SetUp() override {
    OnSampleHole::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    player_ = std::make_unique<GolfPlayer>();
    player_->record.flags = 1;
    player_->record.club = 5;
    gCurrentPlayer = player_.get();
    gGolfPrefs.SetGameSounds(1);
    RecordSounds();
    gPointEventList.Clear();
    ASSERT_EQ(PrepareBallImages(), 0);
    gShotAimPoint = pin_;
    PlaceMainView(6.0f);
  }
  void TearDown() override {
    AnimListClear();
    gCurrentPlayer = nullptr;
    player_.reset();
    FreeBallImages();
    for (ShapeFile &f : gOverlayShapeFilesRef()) f.Unload();
    OnSampleHole::TearDown();
  }
  static ShapeFile (&gOverlayShapeFilesRef())[3] { return gOverlayShapeFiles; }
  Vec3 At(float along, float side, float height) const {
    const float d = std::hypot(pin_.x - tee_.x, pin_.y - tee_.y);
    const float ux = (pin_.x - tee_.x) / d, uy = (pin_.y - tee_.y) / d;
    along += 2.0f;  // 8 yards from the eye: the ground lies low in the picture
    Vec3 p{tee_.x + along * ux - side * uy, tee_.y + along * uy + side * ux, 0.0f};
    p.z = TerrainHeightAt(p.x, p.y) + height;
    return p;
  }
  // Records the samples 100 ms apart into the replay buffer.
  void Record(const std::vector<Sample> &samples) {
    ReplayStopRecording(false);
    ASSERT_EQ(ReplayBeginRecording(0), 0);
    uint32_t t = 0;
    for (const Sample &s : samples) {
      uint8_t state[kReplayStateBytes] = {};
      state[0] = s.lie;
      state[3] = s.resting;
      state[4] = s.holed;
      state[14] = s.airborne;
      state[16] = s.contacts;
      state[19] = s.pitch;
      const Vec3 p = At(s.along, s.side, s.height);
      ReplayAddRecord(t, p, state, nullptr);
      t += 100;
    }
    ReplayEndRecording(t - 100);
  }
  // Plays the flight through the animation list at the given ticks after
  // the launch; the page is compared at `pictureAt`.
  void Play(BallAnim &ball, const std::vector<uint32_t> &ticks, uint32_t pictureAt, const char *picture) {
    ball.SetView(&gMainView);
    ball.Launch();
    ASSERT_EQ(AnimListAdd(1, &ball, 0, 0, 0), 0);
    const uint32_t start = now_;
    for (uint32_t t : ticks) {
      now_ = start + t;
      gAnimList.EraseAll();
      uint32_t done = 0;
      for (auto &e : gAnimList.entries)
        if (e.object) e.object->Update(&done, now_);
      if (picture && t == pictureAt) MatchPage(picture);
    }
  }
  std::vector<std::string> Landings() const {
    std::vector<std::string> out;
    for (const std::string &s : SoundPlayLog())
      if (s.rfind("land", 0) == 0 || s == "hitrough" || s == "inwater") out.push_back(s);
    return out;
  }
  std::unique_ptr<GolfPlayer> player_;
};

TEST_F(Ball, BunkerLandingBouncesOut) {
  // In the air, into the sand, out again, into the sand once more, at rest.
  Record({{2, 0, 0.6f, 1, 0, 0, 1}, {3, 0.2f, 0.9f, 1, 0, 0, 1}, {4, 0.4f, 0.6f, 1, 0, 0, 1},
          {5, 0.5f, 0.0f, 2, 1, 1, 0}, {5.5f, 0.6f, 0.3f, 2, 0, 1, 1}, {6, 0.7f, 0.0f, 2, 1, 2, 0},
          {6.2f, 0.7f, 0.0f, 2, 1, 2, 0}, {6.2f, 0.7f, 0.0f, 2, 1, 2, 0}});
  BallAnim &ball = player_->record.ballAnim;
  ball.Reset();
  ball.SetView(&gMainView);
  Play(ball, {0, 150, 350, 450, 550, 650, 800}, 150, "ball_bunker_flight.png");
  const std::vector<std::string> landings = Landings();
  ASSERT_EQ(landings.size(), 2u);
  EXPECT_EQ(landings[0], "landtrap");
  // The second contact is much quieter (15 % of its loudness).
  int loud = 0, quiet = 0;
  for (const SoundPlay &p : SoundPlayDetails())
    if (p.name == "landtrap") (loud ? quiet : loud) = p.volumeLow;
  EXPECT_GT(quiet, 0);
  EXPECT_LT(quiet, loud / 4);
  // The sand burst started once, on the first contact, where the ball lay.
  int listed = 0;
  for (auto &e : gAnimList.entries) listed += e.object == &gGroundEffects[kSandEffect];
  EXPECT_EQ(listed, 1);
  EXPECT_EQ(gGroundEffects[kSandEffect].kind, uint32_t(kSandEffect));
  EXPECT_NEAR(gGroundEffects[kSandEffect].anchor.x, At(5, 0.5f, 0).x, 0.05f);
  EXPECT_EQ(ball.inFlight, 0u);  // past the end of the recording
  EXPECT_FLOAT_EQ(ball.ball.position.x, ReplayLastPosition().x);
}

TEST_F(Ball, PitchOnTheGreenLeavesOneMark) {
  Record({{2, 0, 0.8f, 1, 0, 0, 1}, {4, 0, 0.0f, 7, 1, 1, 0, 0, 1}, {4.5f, 0, 0.2f, 7, 0, 1, 1, 0, 1},
          {5, 0, 0.0f, 7, 1, 2, 0, 0, 1}, {5.2f, 0, 0.0f, 7, 1, 2, 0}});
  BallAnim &ball = player_->record.ballAnim;
  ball.Reset();
  Play(ball, {0, 150, 250, 350, 450, 600}, 0, nullptr);
  MatchPage("ball_pitch_mark.png", gBackgroundPage);  // the mark stays in the clean page
  EXPECT_EQ(ball.pitchMarkDone, 1u);
  ASSERT_EQ(gPointEventList.count, 1);
  EXPECT_EQ(gPointEventList.events[0].tag, 1);
  EXPECT_EQ(Landings().front(), "landgren");
}

TEST_F(Ball, HoledPuttPlaysTheCupOnceAndNoMark) {
  player_->record.club = kPutterClub;
  Record({{4, 0, 0.0f, 7, 1, 1, 0, 0, 1}, {5, 0, 0.0f, 7, 1, 1, 0, 0, 1}, {6, 0, 0.0f, 7, 1, 1, 0, 1, 1},
          {6, 0, 0.0f, 7, 1, 1, 0, 1, 1}});
  BallAnim &ball = player_->record.ballAnim;
  ball.Reset();
  Play(ball, {0, 100, 200, 300, 400}, 0, nullptr);
  int cups = 0;
  for (const std::string &s : SoundPlayLog()) cups += s.rfind("intocup", 0) == 0;
  EXPECT_EQ(cups, 1);
  EXPECT_EQ(ball.pitchMarkDone, 0u);
  EXPECT_EQ(gPointEventList.count, 0);
  EXPECT_EQ(ball.IsVisible(), 0u);  // at rest in the cup
}

TEST_F(Ball, SizesImagesAndVisibility) {
  EXPECT_EQ(BallBankImage(40, false), 16u);
  EXPECT_EQ(BallBankImage(0, true), 1u);
  EXPECT_EQ(BallShadowImage(-3), 1u);
  EXPECT_EQ(BallShadowImage(17), 16u);
  EXPECT_EQ(kBallPlacements[15].left, 0);
  EXPECT_EQ(kBallPlacements[15].hotX, 8);
  EXPECT_EQ(kBallPlacements[0].left, 34);
  EXPECT_EQ(kBallPlacements[0].top, 14);

  BallState b;
  auto *s = reinterpret_cast<uint8_t *>(&b);
  struct Case {
    uint8_t lie, resting, condition, holed;
    bool rough;
  } cases[] = {{3, 1, 0, 0, true}, {4, 1, 0, 0, true}, {3, 0, 0, 0, false}, {1, 1, 1, 0, true},
               {1, 1, 0, 1, true},  {1, 1, 0, 0, false}, {7, 1, 0, 0, false}};
  for (const Case &c : cases) {
    s[0] = c.lie, s[3] = c.resting, s[2] = c.condition, s[4] = c.holed;
    EXPECT_EQ(BallUsesRoughImages(b), c.rough) << int(c.lie) << int(c.resting);
  }

  // A ball right under the eye is drawn at most 16 pixels.
  const Vec3 near = {gMainView.eyeX, gMainView.eyeY, TerrainHeightAt(gMainView.eyeX, gMainView.eyeY)};
  ViewPointF p{};
  EXPECT_LE(BallPixelSize(&gMainView, At(1.0f, 0, 0), &p, false), 16);
  (void)near;

  BallAnim ball;
  ball.Reset();
  ball.ball.position = At(4, 0, 0);
  EXPECT_EQ(ball.IsVisible(), 1u);
  ball.holedOut = 1;
  EXPECT_EQ(ball.IsVisible(), 0u);
  ball.holedOut = 0;

  // In 3-D mode the erase leaves the page alone.
  ball.SetView(&gMainView);
  uint32_t done = 0;
  ball.Update(&done, now_);
  ASSERT_EQ(ball.ballDrawn, 1u);
  ball.in3D = 1;
  EXPECT_EQ(ball.Erase(), 0);
  EXPECT_EQ(ball.ballDrawn, 1u);
  ball.in3D = 0;
  ball.Erase();
  EXPECT_EQ(ball.ballDrawn, 0u);
}

// A view change takes every active golfer's ball along; balls of seats not
// playing (not in use, or out of play) keep theirs.
TEST_F(Ball, SetViewMovesTheOtherActiveBalls) {
  GameModeBase game;
  gCurrentGame = &game;
  const uint32_t flags[kGroupPlayers] = {1, 1, 0, 1 | 0x40};
  for (int i = 0; i < kGroupPlayers; ++i) {
    GolfPlayer *p = game.playerGroup->GetPlayer(i);
    p->record.flags = flags[i];
    p->record.ballAnim.AnimObject::SetView(&gMainView);
  }
  game.playerGroup->GetPlayer(0)->record.ballAnim.SetView(&gShotView);
  const ViewProjection *expected[kGroupPlayers] = {&gShotView, &gShotView, &gMainView, &gMainView};
  for (int i = 0; i < kGroupPlayers; ++i)
    EXPECT_EQ(game.playerGroup->GetPlayer(i)->record.ballAnim.view, expected[i]) << i;
  gCurrentGame = nullptr;
}

TEST_F(Ball, TrailLineClippedToThePage) {
  JW_Rect touched = gNullRect;
  // One end far off the page: only the visible part is written.
  DrawDepthTestedLine(&gPageWorlds[gWorkPage], 400.0f, 300.0f, 1.0e7f, 300.0f, 3, 0xFFFF, 0, &touched);
  EXPECT_EQ(touched.left, 399);
  EXPECT_EQ(touched.right, gScreenWidth);
  EXPECT_EQ(Pixel(gWorkPage, 799, 300), 0xFFFF);
  // Wholly off the page: nothing.
  JW_Rect none = gNullRect;
  DrawDepthTestedLine(&gPageWorlds[gWorkPage], -50.0f, -50.0f, -1.0e6f, -9.0f, 3, 0xFFFF, 0, &none);
  EXPECT_EQ(none.left, -1);
  // Nearer scene pixels stay.
  FillDepth(100);
  JW_Rect hidden = gNullRect;
  DrawDepthTestedLine(&gPageWorlds[gWorkPage], 10.0f, 10.0f, 20.0f, 10.0f, 1, 0x1234, 200, &hidden);
  EXPECT_NE(Pixel(gWorkPage, 15, 10), 0x1234);
}

// ---- the sound decisions, one contact sequence per row -------------------------------------------

TEST_F(Ball, ContactSequences) {
  struct Row {
    const char *what;
    std::vector<std::vector<uint8_t>> records;  // {lie, resting, contacts, holed, lipped}
    bool sounds = true;
    bool skip = false;
    std::vector<std::string> played;
  } rows[] = {
      {"a landing sound per contact", {{1, 0, 0, 0, 0}, {1, 1, 1, 0, 0}, {1, 1, 1, 0, 0}, {1, 0, 1, 0, 0}, {1, 1, 2, 0, 0}},
       true, false, {"landfway", "landfway"}},
      {"a lip, then the cup: the lip only", {{7, 0, 0, 0, 0}, {7, 1, 1, 0, 1}, {7, 1, 1, 1, 0}}, true, false,
       {"skipcup"}},
      {"the cup, then a lip: the cup only", {{7, 0, 0, 0, 0}, {7, 1, 1, 1, 0}, {7, 1, 1, 0, 1}}, true, false,
       {"intocup"}},
      {"game sounds off", {{2, 0, 0, 0, 0}, {2, 1, 1, 0, 0}, {7, 1, 1, 1, 0}}, false, false, {}},
      {"water lie", {{5, 0, 0, 0, 0}, {5, 1, 1, 0, 0}}, true, false, {"inwater"}},
      {"sand", {{2, 0, 0, 0, 0}, {2, 1, 1, 0, 0}}, true, false, {"landtrap"}},
  };
  for (const Row &row : rows) {
    SoundPlayLog().clear();
    gGolfPrefs.SetGameSounds(row.sounds ? 1 : 0);
    BallAnim ball;
    ball.Reset();
    ball.SetView(&gMainView);
    ball.ball.position = At(4, 0, 0);
    ball.ballRect = {390, 300, 400, 310};
    for (const auto &r : row.records) {
      uint8_t s[kReplayStateBytes] = {};
      s[0] = r[0], s[3] = r[1], s[16] = r[2], s[4] = r[3], s[22] = r[4];
      LandingSounds(ball, s);
    }
    std::vector<std::string> got = SoundPlayLog();
    for (std::string &name : got)
      if (name.rfind("intocup", 0) == 0) name = "intocup";  // one of three, by chance
    EXPECT_EQ(got, row.played) << row.what;
  }
  gGolfPrefs.SetGameSounds(1);

  // The third bounce: 7.5 % of the first's volume, silent below 9.
  BallAnim ball;
  ball.Reset();
  ball.SetView(&gMainView);
  ball.ball.position = At(4, 0, 0);
  ball.ball.position = At(-4, 0, 0);  // near: the first bounce at full loudness
  uint8_t s[kReplayStateBytes] = {};
  s[0] = 1, s[3] = 1, s[16] = 1;
  SoundPlayDetails().clear();
  ball.contactSoundDone = 0;
  LandingSounds(ball, s);  // the first bounce here
  ball.contactSoundDone = 0;
  s[16] = 3;
  LandingSounds(ball, s);
  ASSERT_EQ(SoundPlayDetails().size(), 2u);
  const int first = SoundPlayDetails()[0].volumeLow;
  EXPECT_EQ(first, 127);
  EXPECT_EQ(SoundPlayDetails()[1].volumeLow, int(0.15f / 2.0f * float(first)));
  EXPECT_EQ(SoundPlayDetails()[1].pitchHigh, SoundPlayDetails()[1].volumeLow / 8 + 64);
  SoundPlayDetails().erase(SoundPlayDetails().begin());
  ball.ball.position = At(300, 0, 0);  // far off: under 9, not played
  s[3] = 0;
  LandingSounds(ball, s);
  s[3] = 1;
  LandingSounds(ball, s);
  EXPECT_EQ(SoundPlayDetails().size(), 1u);

  // The shout: once, past a quarter of the way to an out-of-bounds aim.
  SoundPlayLog().clear();
  ball.aimedAtHazard = 1;
  gShotAimPoint = At(100, 0, 0);
  const Vec3 golfer{gMainView.focusX, gMainView.focusY, gMainView.baseHeight};
  (void)golfer;
  s[3] = 1;
  ball.ball.position = At(1, 0, 0);
  LandingSounds(ball, s);
  EXPECT_TRUE(SoundPlayLog().empty());
  ball.ball.position = At(60, 0, 0);
  LandingSounds(ball, s);
  LandingSounds(ball, s);
  EXPECT_EQ(std::count(SoundPlayLog().begin(), SoundPlayLog().end(), "forenear"), 1);
}

TEST_F(Ball, SandOnlyOnTheFirstContactAndSkipToEndSilent) {
  BallAnim ball;
  ball.Reset();
  auto *s = reinterpret_cast<uint8_t *>(&ball.ball);
  uint32_t kind = 9;
  s[0] = 2, s[3] = 1, s[16] = 2;
  EXPECT_FALSE(ShouldStartGroundEffect(ball, &kind));
  s[16] = 1;
  EXPECT_TRUE(ShouldStartGroundEffect(ball, &kind));
  EXPECT_EQ(kind, uint32_t(kSandEffect));
  s[3] = 0;
  EXPECT_FALSE(ShouldStartGroundEffect(ball, &kind));  // not resting
  s[3] = 1, s[0] = 5;
  EXPECT_TRUE(ShouldStartGroundEffect(ball, &kind));
  EXPECT_EQ(kind, uint32_t(kSplashEffect));
  ball.groundEffectDone = 1;
  EXPECT_FALSE(ShouldStartGroundEffect(ball, &kind));

  // Skipping to the end plays the flight without a sound.
  Record({{2, 0, 1.0f, 1, 0, 0, 1}, {4, 0, 0.0f, 1, 1, 1, 0}, {5, 0, 0.0f, 1, 1, 1, 0}});
  gAnimSkipToEnd = 1;
  BallAnim &played = player_->record.ballAnim;
  played.Reset();
  Play(played, {0, 100, 200, 300}, 0, nullptr);
  gAnimSkipToEnd = 0;
  EXPECT_TRUE(SoundPlayLog().empty());
}

TEST_F(Ball, SoftwareBallDepthWord) {
  EXPECT_EQ(BallDepthWord(350.0f), 32766);
  EXPECT_EQ(BallDepthWord(0.0f), 0);
  EXPECT_EQ(BallDepthWord(10.0107f), 936);
}


// The program's rule for the other balls: a golfer out of play shows none,
// and in foursomes the partner of the golfer on turn shows none (the pair
// plays one ball); in four-ball every golfer plays his own.
TEST_F(Ball, OnlyTheBallsInPlayAreShownAndInFoursomesNotThePartners) {
  InstallAnimationLinks();
  struct Case {
    uint32_t mode;
    int seat;       // whose ball
    uint32_t flags;  // that golfer's flags
    bool shown;
  } cases[] = {
      {kFoursomesModeId, 0, kGolferInUse, true},  // the golfer on turn
      {kFoursomesModeId, 1, kGolferInUse, false},  // his partner
      {kFoursomesModeId, 2, kGolferInUse, true},   // an opponent
      {kFoursomesModeId, 3, kGolferInUse, true},
      {kFourBallModeId, 1, kGolferInUse, true},
      {kFourBallModeId, 2, kGolferInUse | kGolferOutOfPlay, false},
      {kFourBallModeId, 3, 0, false},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(CreateGameForMode(c.mode));
    GameModeBase *game = gCurrentGame;
    for (int seat = 0; seat < 4; ++seat) game->playerGroup->players[seat]->record.flags = kGolferInUse;
    game->playerGroup->players[c.seat]->record.flags = c.seat == 0 ? kGolferInUse : c.flags;
    game->courseSelection.SetCurrentPlayerIndex(0);
    BallAnim &ball = game->playerGroup->players[c.seat]->record.ballAnim;
    ball.ball.position = At(4, float(c.seat), 0);
    EXPECT_EQ(ball.IsVisible(), c.shown ? 1u : 0u) << "mode " << c.mode << " seat " << c.seat;
    SetCurrentPlayer(nullptr);
    delete gCurrentGame;
    gCurrentGame = nullptr;
  }
  gCurrentPlayer = player_.get();
  SetBallAnimLink(nullptr);
  SetFlagAnimLink(nullptr);
  SetAnimFrameLink(nullptr);
}

}  // namespace
