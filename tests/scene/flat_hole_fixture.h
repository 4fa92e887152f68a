// A small hole built in memory for the shot camera tests: 200 columns by 400
// rows of level fairway at height 0 (world x -100..100, y -200..200), with
// helpers to raise ground, change the surface and plant trees over world
// rectangles, a game whose pin the test places, the current player at the lie
// with the ball, a recorded flight and the test clock.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "course/physics/ball_links.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/shot_sequence.h"
#include "gfx/jw/jw_graphics.h"
#include "hud/shot/replay_buffer.h"
#include "platform/platform.h"
#include "scene/cameras/camera_mover.h"
#include "scene/detail_radius.h"
#include "scene/sky.h"
#include "scene/view.h"
#include "sys/appstate.h"
#include "sys/util/rand.h"

namespace flathole {

inline Vec3 gTestPin;
inline uint32_t gTestNow = 1000;

class PinGame : public GameModeBase {
 public:
  Vec3 *GetPinPosition(Vec3 *out) override {
    *out = gTestPin;
    return out;
  }
};

class FlatHole : public ::testing::Test {
 protected:
  static constexpr int32_t kW = 200, kD = 400;

  void SetUp() override {
    ClearTerrain();
    SetTerrainGeometry(kW, kD);
    heights_.assign(static_cast<size_t>(kW) * kD, 0.0f);
    cells_.assign(static_cast<size_t>(kW) * kD, TerrainCell{0, kSurfFairway, 0});
    gTerrain.heights = heights_.data();
    gTerrain.heightsAreFloat = true;
    gTerrain.cells = cells_.data();
    savedOB_[0] = gHoleOBCode1, savedOB_[1] = gHoleOBCode2, savedWater_ = gHoleWaterCode;
    savedBehaviour_ = gWaterBehaviour;
    gHoleOBCode1 = gHoleOBCode2 = gHoleWaterCode = 0xFF;
    gWaterBehaviour = 1;
    gScreenWidth = 800, gScreenHeight = 600, gDisplayModeIndex = 1;
    gScreenRect = {0, 0, 800, 600};
    gHardware3DMode = 1;
    gActiveCameraMover = nullptr;
    gRandomIndex = 0;
    gTestPin = {0.0f, 150.0f, 0.0f};
    gCurrentGame = &game_;
    SetCurrentPlayer(&player_);
    SetLie({0.0f, -150.0f, 0.0f});
    gShotAimPoint = gTestPin;
    clock_.now = [] { return gTestNow; };
    clock_.sleep = [](uint32_t ms) { gTestNow += ms; };
    gTestNow = 1000;
    PLAT_SetTestClock(&clock_);
    gSoftwareDetailCircle = gHardwareDetailCircle = SceneDetailCircle{};
  }
  void TearDown() override {
    PLAT_SetTestClock(nullptr);
    ReplayStopRecording(true);
    SetCurrentPlayer(nullptr);
    gCurrentGame = nullptr;
    gShotRestPoint = {};
    gShotDistance = 0.0f;
    gShotAimPoint = {};
    gHoleOBCode1 = savedOB_[0], gHoleOBCode2 = savedOB_[1], gHoleWaterCode = savedWater_;
    gWaterBehaviour = savedBehaviour_;
    gHardware3DMode = 0;
    RunningAverageReset(0);
    ClearTerrain();
  }

  // The cell under a world point, as the ground queries find it.
  static int32_t Column(float x) { return static_cast<int32_t>(kW / 2.0f - x); }
  static int32_t Row(float y) { return static_cast<int32_t>(kD / 2.0f + y); }

  // Every cell whose centre column/row falls in the world rectangle.
  template <typename F>
  void ForCells(float x0, float y0, float x1, float y1, F f) {
    for (int32_t r = 0; r < kD; ++r)
      for (int32_t c = 0; c < kW; ++c) {
        const float x = kW / 2.0f - static_cast<float>(c), y = static_cast<float>(r) - kD / 2.0f;
        if (x >= x0 && x <= x1 && y >= y0 && y <= y1) f(static_cast<size_t>(r) * kW + c);
      }
  }
  void Raise(float x0, float y0, float x1, float y1, float h) {
    ForCells(x0, y0, x1, y1, [&](size_t i) { heights_[i] = h; });
  }
  void Surface(float x0, float y0, float x1, float y1, uint8_t surface) {
    ForCells(x0, y0, x1, y1, [&](size_t i) { cells_[i].surface = surface; });
  }
  void Trees(float x0, float y0, float x1, float y1) {
    ForCells(x0, y0, x1, y1, [&](size_t i) { cells_[i].object = 40; });
  }

  void SetLie(const Vec3 &lie) {
    player_.record.position = lie;
    player_.record.ballAnim.ball.position = lie;
  }
  void SetBall(const Vec3 &ball) { player_.record.ballAnim.ball.position = ball; }

  // A flight of n + 1 samples from the lie to the rest point, rising to
  // `top` above the ground line at the sample `apex`.
  void RecordFlight(const Vec3 &rest, float top, int n = 40, int apex = 20) {
    const Vec3 lie = player_.record.position;
    gShotRestPoint = rest;
    gShotDistance = std::hypot(rest.x - lie.x, rest.y - lie.y);
    ReplayStopRecording(true);
    ASSERT_EQ(ReplayBeginRecording(0), 0);
    for (int i = 0; i <= n; ++i) {
      const float f = static_cast<float>(i) / static_cast<float>(n);
      const float up = i <= apex ? static_cast<float>(i) / apex : static_cast<float>(n - i) / (n - apex);
      const Vec3 p{lie.x + f * (rest.x - lie.x), lie.y + f * (rest.y - lie.y),
                   lie.z + f * (rest.z - lie.z) + top * up};
      uint8_t state[kReplayStateBytes] = {};
      state[kReplayLieByte] = kSurfFairway >> 4;
      ReplayAddRecord(static_cast<uint32_t>(50 * i), p, state, nullptr);
    }
    ReplayEndRecording(static_cast<uint32_t>(50 * n));
  }

  std::vector<float> heights_;
  std::vector<TerrainCell> cells_;
  PinGame game_;
  GolfPlayer player_;
  PlatTestClock clock_;
  uint8_t savedOB_[2] = {}, savedWater_ = 0;
  int32_t savedBehaviour_ = 0;
};

// Ground distance.
inline float Ground(const Vec3 &a, const Vec3 &b) { return std::hypot(a.x - b.x, a.y - b.y); }
inline Vec3 Eye(const ViewProjection &v) { return {v.eyeX, v.eyeY, v.eyeAbsHeight}; }

}  // namespace flathole
