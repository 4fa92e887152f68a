// A fixed drive on a built hole, hashed step by step. The same file is built
// twice: into the optimised test program and, with the course code, at -O0
// into a second program; both must give the same hash as recorded here.
#include <cstdint>
#include <cstring>

#include "physics_fixture.h"

namespace {

uint64_t Mix(uint64_t h, const void *data, size_t n) {
  const auto *p = static_cast<const uint8_t *>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  return h;
}

struct DriveResult {
  uint64_t hash;
  Vec3 rest;
  int bounces;
  int iterations;
};

// A hole with slopes, rough beside the fairway, a green with a patched
// bunker edge, and a drive into it with wind and spin.
DriveResult Drive(PhysicsTest &t, TestGameLink &link) {
  HoleBuilder b(60, 400);
  b.Heights([](float x, float z) { return 0.02f * x + 0.01f * z + 0.5f * std::sin(z * 0.05f); });
  b.FillSurface(0, 0, 59, 399, kSurfRough).FillSurface(20, 0, 40, 399, kSurfFairway);
  b.FillSurface(22, 330, 38, 360, kSurfGreen).FillSurface(20, 300, 26, 320, kSurfBunker);
  bool half[256];
  for (int i = 0; i < 256; ++i) half[i] = (i % 16) < 7;
  for (int r = 300; r < 330; ++r) b.Patch(27, r, kSurfSand >> 4, EncodeRunMask(half));
  BuiltHole hole = b.Build();
  InstallHole(hole);
  link.pin = {0.0f, 145.0f, TerrainHeightAt(0.0f, 145.0f)};

  BallState player;
  Vec3 old;
  player.PlaceOnTee(old, {2.0f, -185.0f, TerrainHeightAt(2.0f, -185.0f)});
  BallState ball = player;
  ball.CopyContacts(player);
  const Vec3 v{-3.0f, 52.0f, 19.0f};
  ball.SetVelocity(v);
  ball.SetSpin(v, 6.0f, 48.0f);
  ball.LoadAirConstants();
  Vec3 oldWind;
  ball.SwapWind(oldWind, {1.5f, -2.0f, 0.0f});
  ball.BeginFlight();
  uint64_t h = 0xCBF29CE484222325ull;
  int n = 0;
  while (ball.IsInFlight() && n < 4000) {
    if (ball.rolling) {
      ball.Step(0.0125f);
      ball.Step(0.0125f);
    } else {
      ball.Step(0.025f);
    }
    ++n;
    h = Mix(h, &ball.position, sizeof ball.position);
    h = Mix(h, &ball.velocity, sizeof ball.velocity);
    h = Mix(h, &ball.spinVector, sizeof ball.spinVector);
  }
  uint8_t bytes[kBallRecordSize];
  WriteBallRecord(ball, bytes);
  h = Mix(h, bytes, sizeof bytes);
  ClearTerrain();
  return {h, ball.position, ball.bounceCount, n};
}

class DeterminismTest : public PhysicsTest {};

// Recorded from this drive; every build, optimised or not, must give it.
constexpr uint64_t kDriveHash = 0x55213b638b7cfb0aull;

TEST_F(DeterminismTest, DriveHashIsTheSameOnEveryRunAndBuild) {
  const DriveResult a = Drive(*this, link);
  const DriveResult b = Drive(*this, link);
  EXPECT_EQ(a.hash, b.hash);
  EXPECT_GT(a.bounces, 0);
  EXPECT_GT(a.rest.y - -185.0f, 150.0f);
  std::printf("drive: rest (%f, %f, %f) bounces %d iterations %d hash %016llx\n", a.rest.x, a.rest.y, a.rest.z,
              a.bounces, a.iterations, static_cast<unsigned long long>(a.hash));
  EXPECT_EQ(a.hash, kDriveHash);
}

// A played shot from the rough: the launch from the swing values with the
// lie's scatter drawn from the random table, then the flight with wind.
// Replayed from the same ball and random cursor it gives the same path.
uint64_t PlayedShot(TestGameLink &link, uint8_t cursor) {
  HoleBuilder b(60, 400);
  b.Heights([](float x, float z) { return 0.03f * x - 0.01f * z + 0.3f * std::cos(x * 0.1f); });
  b.FillSurface(0, 0, 59, 399, kSurfRough).FillSurface(20, 40, 40, 399, kSurfFairway);
  BuiltHole hole = b.Build();
  InstallHole(hole);
  link.pin = {0.0f, 150.0f, TerrainHeightAt(0.0f, 150.0f)};
  link.golfer = GolferShotRecord();
  link.golfer.club = 6;
  link.golfer.drivingDistance = 285;
  link.golfer.shotShape = 1;
  gPowerMeter = PowerMeter();
  gPowerMeter.swingPower = 0.93f;
  gPowerMeter.swingSide = 7.0f;
  gPowerMeter.backSpinSetting = 12.0f;
  gRandomIndex = cursor;
  gRandomIndexB = static_cast<uint8_t>(cursor * 7);
  BallState ball;
  ball.SetPosition({3.0f, -170.0f, TerrainHeightAt(3.0f, -170.0f)});
  gAimTarget = {-4.0f, 20.0f, 0.0f};
  ball.Launch(0, 1, 0, 0.0f, 0.3f);
  Vec3 oldWind;
  ball.SwapWind(oldWind, {-1.0f, 2.5f, 0.0f});
  ball.BeginFlight();
  uint64_t h = 0xCBF29CE484222325ull;
  RunShot(ball, [&h](const BallState &b) {
    h = Mix(h, &b.position, sizeof b.position);
    h = Mix(h, &b.velocity, sizeof b.velocity);
  });
  uint8_t bytes[kBallRecordSize];
  WriteBallRecord(ball, bytes);
  h = Mix(h, bytes, sizeof bytes);
  ClearTerrain();
  return h;
}

constexpr uint64_t kPlayedShotHash = 0x9659f59c4cc9c8f4ull;

TEST_F(DeterminismTest, PlayedShotReplaysBitForBit) {
  const uint64_t a = PlayedShot(link, 37);
  EXPECT_EQ(a, PlayedShot(link, 37));
  EXPECT_NE(a, PlayedShot(link, 38)) << "the scatter draws from the random table";
  std::printf("played shot hash %016llx\n", static_cast<unsigned long long>(a));
  EXPECT_EQ(a, kPlayedShotHash);
}

}  // namespace
