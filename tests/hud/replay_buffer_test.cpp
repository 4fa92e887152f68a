// The replay buffer: recording, playback against the clock and the queries
// the cameras and animations read, on small hand-made recordings and on a
// flight flown over a built hole.
#include "hud/shot/replay_buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "../physics/physics_fixture.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "sys/jw/jw_mem.h"

namespace {

struct Sample {
  uint32_t time;
  Vec3 position;
  // State bytes set to 1 (index list) and an object hit (id, detail A, B; id
  // 0 = none).
  std::vector<int> flags = {};
  uint8_t hitId = 0, detailA = 0, detailB = 0;
};

// Records the samples as one recording of `duration` ms, starting at tick
// 1000, rewound at tick `rewindAt` of the test clock.
class ReplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_.now = [this] { return now_; };
    clock_.sleep = [this](uint32_t ms) { now_ += ms; };
    PLAT_SetTestClock(&clock_);
    ReplayStopRecording(false);
  }
  void TearDown() override {
    PLAT_SetAsyncKeyState(VK_ESCAPE, false);
    ReplaySetPlaying(0);
    ReplayStopRecording(true);
    PLAT_SetTestClock(nullptr);
  }
  void Record(const std::vector<Sample> &samples, uint32_t duration) {
    ReplayStopRecording(false);
    ASSERT_EQ(ReplayBeginRecording(1000), 0);
    for (const Sample &s : samples) {
      uint8_t state[kReplayStateBytes] = {};
      for (int i : s.flags) state[i] = 1;
      if (s.hitId) {
        state[kReplayObjectHitByte] = 1;
        state[kReplayObjectIdByte] = s.hitId;
        state[kReplayContactDetailA] = s.detailA;
        state[kReplayContactDetailB] = s.detailB;
      }
      const Vec3 spin{0.0f, 0.0f, static_cast<float>(s.time)};
      ReplayAddRecord(1000 + s.time, s.position, state, &spin);
    }
    ReplayEndRecording(1000 + duration);
  }
  void PlayFrom(uint32_t tick) {
    now_ = tick;
    ReplayRewind();
  }
  double Progress() { return ReplayGetProgress() * (ReplayGetCount() - 1); }

  PlatTestClock clock_;
  uint32_t now_ = 5000;
};

// A short flight: up to a peak at 50 ms, down again, a bounce at 75 ms, a
// tree hit at 50 ms, at rest at 100 ms (the resting sample at the duration,
// as played shots record it).
const std::vector<Sample> kFlight = {
    {0, {0, 0, 0}, {kReplayGroundByte}},
    {25, {0, 10, 4}},
    {50, {0, 20, 6}, {}, 7, 3, 9},
    {75, {0, 30, 0}, {kReplayGroundByte, kReplayContactCountByte}},
    {100, {0, 35, 0}, {kReplayGroundByte, kReplayRollingByte}},
};

TEST_F(ReplayTest, RecordingKeepsTimesSpinAndItsCapacity) {
  Record(kFlight, 100);
  EXPECT_EQ(ReplayGetCount(), 5);
  EXPECT_EQ(ReplayGetDuration(), 100u);
  EXPECT_EQ(ReplayGetRecord(3).time, 75u);
  EXPECT_EQ(ReplayGetRecord(3).spin.z, 75.0f);
  EXPECT_EQ(ReplayLastPosition().y, 35.0f);
  EXPECT_EQ(ReplayLastState()[kReplayRollingByte], 1);

  // Begin while recording changes nothing: neither the records nor the start.
  ASSERT_EQ(ReplayBeginRecording(1000), 0);
  uint8_t state[kReplayStateBytes] = {};
  ReplayAddRecord(1010, {1, 1, 1}, state, nullptr);
  ASSERT_EQ(ReplayBeginRecording(4000), 0);
  ReplayAddRecord(1020, {2, 2, 2}, state, nullptr);
  EXPECT_EQ(ReplayGetCount(), 2);
  EXPECT_EQ(ReplayGetRecord(1).time, 20u);
  EXPECT_EQ(ReplayGetRecord(1).spin.x, 0.0f);  // no spin given
  ReplayEndRecording(1050);
  EXPECT_EQ(ReplayGetDuration(), 50u);
  ReplayEndRecording(9999);  // not recording: the duration stays
  EXPECT_EQ(ReplayGetDuration(), 50u);

  // The 1301st append is dropped.
  ASSERT_EQ(ReplayBeginRecording(0), 0);
  for (uint32_t i = 0; i < kReplayCapacity + 1; ++i) ReplayAddRecord(i, {0, 0, float(i)}, state, nullptr);
  EXPECT_EQ(ReplayGetCount(), kReplayCapacity);
  EXPECT_EQ(ReplayLastPosition().z, float(kReplayCapacity - 1));

  // With no block to be had, beginning reports memory full and records nothing.
  ReplayStopRecording(true);
  JW_MemFailAllocationsForTest(1);
  EXPECT_EQ(ReplayBeginRecording(0), 2);
  ReplayAddRecord(0, {}, state, nullptr);
  EXPECT_EQ(ReplayGetCount(), 0);
  JW_MemFailAllocationsForTest(0);
  EXPECT_EQ(ReplayBeginRecording(0), 0);
}

TEST_F(ReplayTest, PlaybackFollowsTheClock) {
  Record(kFlight, 100);
  struct Frame {
    const char *what;
    uint32_t at;  // ms after the rewind
    double index;
    Vec3 position;
    uint8_t ground, hit, hitId, detailA, detailB;
    uint32_t descending;
  };
  // Frames of one playback, in order.
  const Frame frames[] = {
      {"start", 0, 0, {0, 0, 0}, 1, 0, 0, 0, 0, 0},
      {"between the first two samples", 10, 0, {0, 4, 1.6f}, 1, 0, 0, 0, 0, 0},
      {"the next sample, smoothly", 20, 0, {0, 8, 3.2f}, 1, 0, 0, 0, 0, 0},
      {"skipping the hit and the bounce", 80, 3, {0, 31, 0}, 1, 1, 7, 3, 9, 1},
      {"past the end: the resting sample", 130, 4, {0, 35, 0}, 1, 0, 0, 0, 0, 1},
      {"the clock going back keeps it", 60, 4, {0, 35, 0}, 1, 0, 0, 0, 0, 1},
  };
  PlayFrom(2000);
  EXPECT_EQ(ReplayGetEndTick(), 2100);
  for (const Frame &f : frames) {
    SCOPED_TRACE(f.what);
    // A look ahead at the step finds where it goes and moves nothing.
    const double before = Progress();
    const Vec3 there = ReplayCurrentPosition();
    int32_t peekIndex = -1;
    Vec3 peekPlace{};
    ASSERT_TRUE(ReplayPeekStep(2000 + f.at, &peekIndex, &peekPlace));
    EXPECT_EQ(Progress(), before);
    EXPECT_EQ(ReplayCurrentPosition().y, there.y);
    ReplayStep(2000 + f.at);
    EXPECT_EQ(peekIndex, int32_t(Progress()));
    EXPECT_EQ(peekPlace.y, ReplayCurrentPosition().y);
    EXPECT_EQ(peekPlace.z, ReplayCurrentPosition().z);
    EXPECT_DOUBLE_EQ(Progress(), f.index);
    EXPECT_NEAR(ReplayCurrentPosition().y, f.position.y, 1e-5);
    EXPECT_NEAR(ReplayCurrentPosition().z, f.position.z, 1e-5);
    const uint8_t *s = ReplayCurrentState();
    EXPECT_EQ(s[kReplayGroundByte], f.ground);
    EXPECT_EQ(s[kReplayObjectHitByte], f.hit);
    EXPECT_EQ(s[kReplayObjectIdByte], f.hitId);
    EXPECT_EQ(s[kReplayContactDetailA], f.detailA);
    EXPECT_EQ(s[kReplayContactDetailB], f.detailB);
    EXPECT_EQ(ReplayIsDescending(), f.descending);
  }
  // Spin and state are those of the sample, never blended.
  ReplayRewind();
  ReplayStep(now_ + 40);
  EXPECT_EQ(ReplayCurrentVector2().z, 25.0f);
  EXPECT_EQ(ReplayIsDescending(), 0u);

  // Not playing: the first sample until the time is up; nothing to look
  // ahead at.
  ReplayRewind();
  ReplaySetPlaying(0);
  int32_t index = -1;
  Vec3 place{};
  EXPECT_FALSE(ReplayPeekStep(now_ + 60, &index, &place));
  ReplayStep(now_ + 60);
  EXPECT_EQ(Progress(), 0);
  EXPECT_EQ(ReplayGetEndTick(), -1);
  ReplayStep(now_ + 100);
  EXPECT_EQ(Progress(), 4);
}

TEST_F(ReplayTest, EscapeEndsTheFlightWithinTwoFrames) {
  Record(kFlight, 100);
  PlayFrom(2000);
  ReplayStep(2010);
  PLAT_SetAsyncKeyState(VK_ESCAPE, true);
  ReplayStep(2011);
  EXPECT_EQ(Progress(), 3);  // the last sample before the end, on its way to rest
  EXPECT_NEAR(ReplayCurrentPosition().y, 30.0f + 5.0f * 24 / 25, 1e-4);
  ReplayStep(2012);  // the key still held
  EXPECT_EQ(Progress(), 4);
  EXPECT_EQ(ReplayCurrentPosition().y, 35.0f);
  ReplayStep(2013);
  EXPECT_EQ(Progress(), 4);
}

TEST_F(ReplayTest, QueriesOverTheRecording) {
  Record(kFlight, 100);
  int32_t at = -1;
  EXPECT_TRUE(ReplayFindNearPosition({0.5f, 19.0f, 5.5f}, 1.0f, &at));
  EXPECT_EQ(at, 2);
  EXPECT_FALSE(ReplayFindNearPosition({0.0f, 19.0f, 5.5f}, 0.5f, &at));
  EXPECT_EQ(ReplayFindApex(), 2);
  EXPECT_DOUBLE_EQ(ReplayIndexToFraction(1), 0.25);
  // Above the line from height 0 to height 4: sample 2 stands 6 - 2 = 4 over it.
  EXPECT_FLOAT_EQ(ReplayMaxHeightAboveLine(0.0f, 4.0f), 4.0f);
  EXPECT_FLOAT_EQ(ReplayMaxHeightAboveLine(10.0f, 0.0f), 0.0f);  // never negative

  // Apex ties keep the earlier sample; a putt never above 0 gives 0.
  struct ApexCase {
    const char *what;
    std::vector<float> heights;
    int32_t apex;
  };
  const ApexCase apexCases[] = {
      {"tie", {0, 3, 5, 5, 1}, 2},
      {"putt on the ground", {0, 0, 0}, 0},
      {"putt below 0", {-1, -0.5f, -2}, 0},
  };
  for (const ApexCase &c : apexCases) {
    std::vector<Sample> s;
    for (size_t i = 0; i < c.heights.size(); ++i) s.push_back({uint32_t(25 * i), {0, 0, c.heights[i]}});
    Record(s, 25 * uint32_t(c.heights.size()));
    EXPECT_EQ(ReplayFindApex(), c.apex) << c.what;
  }

  // Look-ahead from the current sample.
  Record(kFlight, 100);
  EXPECT_EQ(ReplayGetPositionAt(25).y, 0.0f);  // not playing
  struct AheadCase {
    const char *what;
    uint32_t at;  // playback time
    int32_t delta;
    float y;
  };
  const AheadCase ahead[] = {
      {"ahead from the first sample: no search", 10, 30, 0.0f},
      {"ahead, between samples", 30, 35, 24.0f},  // from the sample's own time, 25
      {"ahead, past the end", 30, 500, 35.0f},
      {"behind, between samples", 60, -15, 14.0f},
      {"behind, before the start", 60, -500, 0.0f},
      {"no delta: the sample itself", 60, 0, 20.0f},
  };
  for (const AheadCase &c : ahead) {
    PlayFrom(3000);
    ReplayStep(3000 + c.at);
    EXPECT_NEAR(ReplayGetPositionAt(c.delta).y, c.y, 1e-4) << c.what;
  }

  // Truncating at the current sample drops it and the rest; seeking shows a
  // sample as recorded.
  ReplaySeek(3);
  EXPECT_EQ(ReplayCurrentPosition().y, 30.0f);
  ReplayTruncateAtCurrent();
  EXPECT_EQ(ReplayGetCount(), 3);
  EXPECT_EQ(ReplayLastPosition().y, 20.0f);
}

// A drive flown over a built hole, recorded the way a played shot is, then
// played back on the test clock.
class ReplayFlightTest : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    clock_.now = [this] { return now_; };
    clock_.sleep = [this](uint32_t ms) { now_ += ms; };
    PLAT_SetTestClock(&clock_);
    HoleBuilder b(60, 400);
    b.FillSurface(0, 0, 59, 399, kSurfRough).FillSurface(20, 0, 40, 399, kSurfFairway);
    Install(b);
    PinAt(0.0f, 180.0f);
  }
  void TearDown() override {
    ReplaySetPlaying(0);
    ReplayStopRecording(true);
    PLAT_SetTestClock(nullptr);
    PhysicsTest::TearDown();
  }
  BallState Drive() {
    BallState ball;
    Vec3 old;
    ball.PlaceOnTee(old, {0.0f, -150.0f, TerrainHeightAt(0.0f, -150.0f)});
    const Vec3 v{0.0f, 42.0f, 16.0f};
    ball.SetVelocity(v);
    ball.SetSpin(v, 0.0f, 40.0f);
    ball.LoadAirConstants();
    return ball;
  }
  // Flies the drive into a fresh recording with time step dt, the first
  // landing surface standing at 0xEE before.
  uint32_t RecordDrive(BallState &ball, float dt) {
    gFirstLandingSurface = 0xEE;
    ball = Drive();
    ReplayStopRecording(false);
    EXPECT_EQ(ReplayBeginRecording(0), 0);
    return ReplayRecordBallFlight(ball, dt);
  }
  PlatTestClock clock_;
  uint32_t now_ = 100000;
};

TEST_F(ReplayFlightTest, RecordedFlightPlaysBackToItsRestingSample) {
  BallState ball;
  const uint32_t T = RecordDrive(ball, 0.025f);
  ReplayAddRecord(T + 25, ball.position, reinterpret_cast<const uint8_t *>(&ball), &ball.spinVector);
  ReplayEndRecording(T + 25);

  EXPECT_FALSE(ball.IsInFlight());
  const int32_t n = ReplayGetCount();
  ASSERT_GT(n, 40);
  EXPECT_EQ(T, 25u * uint32_t(n - 2));
  EXPECT_EQ(ReplayGetDuration(), T + 25);
  for (int32_t i = 1; i < n; ++i) ASSERT_EQ(ReplayGetRecord(i).time, 25u * uint32_t(i));
  EXPECT_EQ(ReplayGetRecord(n - 2).position.y, ball.position.y);  // the last step is the rest
  EXPECT_EQ(ReplayGetRecord(0).position.y, -150.0f);
  EXPECT_EQ(gFirstLandingSurface, kSurfFairway);  // the first touch-down
  EXPECT_GT(ReplayGetRecord(ReplayFindApex()).position.z, 5.0f);

  ReplayRewind();
  ReplaySetPlaying(1);
  const uint32_t end = static_cast<uint32_t>(ReplayGetEndTick());
  EXPECT_EQ(end, now_ + T + 25);
  double progress = 0.0;
  int frames = 0;
  while (PLAT_GetTickCount() <= end + 40) {
    ReplayStep(PLAT_GetTickCount());
    ASSERT_GE(ReplayGetProgress(), progress);  // forward only
    progress = ReplayGetProgress();
    PLAT_Sleep(16);  // one frame
    ++frames;
  }
  EXPECT_EQ(frames, int((T + 25 + 40) / 16 + 1));
  EXPECT_DOUBLE_EQ(ReplayGetProgress(), 1.0);
  EXPECT_EQ(ReplayCurrentPosition().x, ball.position.x);
  EXPECT_EQ(ReplayCurrentPosition().y, ball.position.y);
  EXPECT_EQ(ReplayCurrentState()[kReplayLieByte], ball.surfaceType);
  EXPECT_EQ(ReplayIsDescending(), 1u);
}

TEST_F(ReplayFlightTest, FlightStopsAfter1300Steps) {
  // Steps of a millisecond: 1300 of them end long before the ball lands.
  BallState ball;
  const uint32_t T = RecordDrive(ball, 0.001f);
  EXPECT_EQ(T, 1300u);
  EXPECT_TRUE(ball.IsInFlight());
  EXPECT_EQ(ReplayGetCount(), kReplayCapacity);  // the start and 1299 steps; the last is dropped
  EXPECT_EQ(gFirstLandingSurface, 0xEE);         // no touch-down: kept
}

}  // namespace
