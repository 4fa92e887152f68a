// The shot as the program's own shot services record and play it back, on
// clocks that real players' machines run on: one far from 0 (past 2^31 ms)
// and one that wraps to 0 in the middle of the flight. A drive on the first
// sample hole is played back frame by frame through the animation list;
// every frame puts the ball where the flight's own 25-ms steps put it at
// that moment, the ball stays in flight until its recorded end, and the
// replay of the same shot does the same.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../display/display_test_util.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_sequence.h"
#include "hud/shot/replay_buffer.h"
#include "hud/shot/shot_banners.h"
#include "hud_test_start.h"
#include "platform/platform.h"
#include "scene/anims/ball_anim.h"
#include "sys/appstate.h"

namespace {

struct Frame {
  uint32_t elapsed;  // since the playback began
  Vec3 ball;
  bool inFlight;
};

struct Recorded {
  std::vector<Vec3> steps;  // the flight's own positions, 25 ms apart
  std::vector<Frame> shot, replay;
  bool replaying = false;
  int shots = 0;
};
Recorded gRecorded;

uint32_t (*gRecordFlight)(BallState &, float) = nullptr;
bool (*gRunFrame)() = nullptr;
void (*gShotFinished)() = nullptr;

// The physics' own samples: the positions the recording kept, one a step.
uint32_t RecordFlight(BallState &ball, float dt) {
  const uint32_t duration = gRecordFlight(ball, dt);
  if (++gRecorded.shots == 1)
    for (int32_t i = 0; i < ReplayGetCount(); ++i) gRecorded.steps.push_back(ReplayGetRecord(i).position);
  return duration;
}

bool RunFrame() {
  const uint32_t now = PLAT_GetTickCount();
  const bool ran = gRunFrame();
  if (ran && gRecorded.shots == 1 && gCurrentPlayer && ReplayIsPlaying()) {
    const uint32_t start = static_cast<uint32_t>(ReplayGetEndTick()) - ReplayGetDuration();
    const BallAnim &anim = gCurrentPlayer->record.ballAnim;
    (gRecorded.replaying ? gRecorded.replay : gRecorded.shot)
        .push_back({now - start, anim.ball.position, anim.inFlight != 0});
  }
  return ran;
}

// The first shot, once at rest, is replayed before its after-shot.
void ShotFinished() {
  if (gRecorded.shots == 1 && !gRecorded.replaying && gRecorded.replay.empty()) {
    gRecorded.replaying = true;
    RunReplay(1, true);
    gRecorded.replaying = false;
  }
  gShotFinished();
}

// Where the flight's steps put the ball `elapsed` ms after the launch.
Vec3 StepsAt(const std::vector<Vec3> &steps, uint32_t elapsed) {
  const size_t k = elapsed / 25;
  if (k + 1 >= steps.size()) return steps.back();
  const float f = static_cast<float>(elapsed % 25) / 25.0f;
  const Vec3 &a = steps[k], &b = steps[k + 1];
  return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
}

class ShotOnTheClock : public dtest::Display, public ::testing::WithParamInterface<uint32_t> {
 protected:
  void SetUp() override {
    dtest::Display::SetUp();
    StartHudDisplay();
    harness_.UseSampleCourses();
    game_ = harness_.NewGameOnSampleHole("HARROW", 1, 1);
    ASSERT_NE(game_, nullptr);
    SetAppActive();  // the game in front: its animations run
    gRecorded = Recorded{};
    gRecordFlight = gShotServices.recordBallFlight;
    gShotServices.recordBallFlight = RecordFlight;
    gRunFrame = gShotServices.runAnimationFrame;
    gShotServices.runAnimationFrame = RunFrame;
    gShotFinished = gShotServices.onShotFinished;
    gShotServices.onShotFinished = ShotFinished;
    harness_.clock = GetParam();
  }
  void TearDown() override {
    ClearAppActive();
    StopHudDisplay();
    dtest::Display::TearDown();
  }
  GolfHarness harness_;
  HarnessMode *game_ = nullptr;
};

TEST_P(ShotOnTheClock, PlaybackAndReplayPutTheBallWhereTheFlightWas) {
  game_->StartGame();
  harness_.Pump(100000);
  ASSERT_GE(gRecorded.shots, 1);
  const std::vector<Vec3> &steps = gRecorded.steps;
  ASSERT_GT(steps.size(), 100u) << "a drive of a few seconds";
  const uint32_t flight = 25u * static_cast<uint32_t>(steps.size() - 1);

  for (const auto *frames : {&gRecorded.shot, &gRecorded.replay}) {
    const bool replay = frames == &gRecorded.replay;
    int midFlight = 0;
    for (const Frame &f : *frames) {
      if (f.elapsed == 0 || f.elapsed >= flight) continue;
      ++midFlight;
      const Vec3 want = StepsAt(steps, f.elapsed);
      EXPECT_TRUE(f.inFlight) << (replay ? "replay" : "shot") << " at " << f.elapsed << " ms";
      EXPECT_NEAR(f.ball.x, want.x, 1e-2f) << (replay ? "replay" : "shot") << " at " << f.elapsed << " ms";
      EXPECT_NEAR(f.ball.y, want.y, 1e-2f) << (replay ? "replay" : "shot") << " at " << f.elapsed << " ms";
      EXPECT_NEAR(f.ball.z, want.z, 1e-2f) << (replay ? "replay" : "shot") << " at " << f.elapsed << " ms";
    }
    // The harness runs a frame every 100 ms: the whole flight is seen.
    EXPECT_GE(midFlight, static_cast<int>(flight / 100) - 2) << (replay ? "replay" : "shot");
  }
}

// Past 2^31 ms (24.8 days up), and 4 s before the 32-bit tick count wraps.
INSTANTIATE_TEST_SUITE_P(Clocks, ShotOnTheClock, ::testing::Values(0x9E3779B9u, 0xFFFFF060u));

}  // namespace
