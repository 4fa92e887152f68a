// The shot computation: the two marks of a finished swing become the launch
// of the ball. The deviation past (late) or short of (early) the zero mark
// adds hook or slice, may turn the shot into a mishit and turns the launch
// direction; the over-swing, the shot's difficulty and the golfer's skill
// class make all of it larger.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "course/physics/ball_links.h"
#include "course/physics/ball_state.h"
#include "course/physics/club_tables.h"
#include "course/physics/lie_effect.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/records/golfer_record.h"
#include "hud/game_view.h"
#include "hud/shot/shot_meter.h"
#include "scene/view_angle.h"
#include "sys/util/rand.h"

namespace {

constexpr float kPerDeviation = 0.00015260186f;  // 1 / 6553, the largest deviation that counts
constexpr int32_t kDeviationCap = 6553;
constexpr int32_t kMishitDeviation = 911;        // rolls for a mishit from here on
constexpr int32_t kSureMishit = 4914;            // a mishit whatever the rolls
constexpr float kTwoPi = 6.2831855f;
constexpr float kMaxDirectionError = 0.017453292f * 16.0f;
constexpr int kComputerGolfer = 3;               // golfer level of the computer's own swing

// By skill class 0, 1, 2.
constexpr float kErrorFactor[3] = {1.0f, 0.75f, 0.5f};
constexpr float kLoftGain[3] = {2.0f, 1.5f, 1.0f};     // kind +1 mishit
constexpr float kPowerLoss[3] = {0.75f, 0.6f, 0.4f};   // kind +1 mishit
constexpr float kLoftLoss[3] = {0.75f, 0.6f, 0.4f};    // kind -1 mishit
constexpr float kPowerGain[3] = {0.3f, 0.2f, 0.15f};   // kind -1 mishit

int32_t Roll(int32_t n) { return Rand15() % n; }

float NormalizeAngle(float a) {
  if (!std::isfinite(a)) return 0.0f;
  a = std::fmod(a, kTwoPi);
  return a < 0.0f ? a + kTwoPi : a;
}

}  // namespace

void PowerMeter::ComputeShot(BallState &ball, const GolferRecord &record) {
  const GolferShotRecord g = MakeShotRecord(record);
  const int club = std::clamp(g.club, 0, kPutter);
  const bool putting = club == kPutter;
  const int skill = std::clamp(g.swingLength, 0, 2);
  const uint8_t lie = static_cast<uint8_t>(ball.surfaceType << 4);

  mishit = 0;
  const float margin = Margin(g.rosterIndex);
  float ratio = PositionToPower(powerMark, g.rosterIndex);
  const float over = (ratio - 1.0f) / margin;
  const int32_t absDev = std::abs(deviation);

  float err = static_cast<float>(absDev) * kPerDeviation;
  if (putting) err *= 0.77f;
  else if (skill == 0) err *= 0.9f;
  accuracyError = err;

  float scale = err;
  if (over > 0.0f) scale *= 0.8f * over + 1.0f;
  if (!putting) scale *= static_cast<float>(4 * gShotDifficulty + 8) / 16.0f;
  scale *= kErrorFactor[skill];

  const float k = std::min(0.9f * scale, 1.0f);
  float newSide = deviation >= 0 ? sideSpinSetting + 0.17f * 50.0f * k : sideSpinSetting - 0.3f * 50.0f * k;
  powerFactor = angleFactor = 1.0f;
  ball.mishit = 0;
  float devFrac = 0.0f;
  const int coin = (~Rand15()) & 1;

  if (record.level != kComputerGolfer && !putting) {
    int32_t d = std::min(absDev, kDeviationCap);
    devFrac = static_cast<float>(d) * kPerDeviation;
    if (over > 0.1f && d >= kMishitDeviation) {
      const int32_t chance = 20 + static_cast<int32_t>(100.0f * devFrac);
      if (Roll(100) < chance) {
        mishit = 1;
        if (Roll(100) < d * 50 / kDeviationCap) {
          d += (Roll(12) + 6) * kMeterStep;
          devFrac = static_cast<float>(d) * kPerDeviation;
        }
        ApplyLieToShot(lie, ball.lieVariant, club, ratio, nullptr, nullptr, nullptr, &devFrac, nullptr, nullptr,
                       nullptr);
        if (coin) {
          ball.mishit = 1;
          angleFactor += devFrac * kLoftGain[skill];
          powerFactor -= devFrac * kPowerLoss[skill];
        } else {
          ball.mishit = -1;
          angleFactor -= devFrac * kLoftLoss[skill];
          powerFactor += devFrac * kPowerGain[skill];
        }
      }
    }
    if ((over > 0.2f && d >= kMishitDeviation) || scale > 0.5f) {
      const int32_t chance = static_cast<int32_t>(30.0f * accuracyError) + static_cast<int32_t>(20.0f * over) + 10;
      if (Roll(100) < chance) {
        mishit = 1;
        const int32_t a = Roll(12);
        const int32_t b = Roll(12);
        ratio = static_cast<float>(a + b + 80) * ratio * 0.01f;
        const int32_t t = Roll(111) + Roll(111) - 20;
        if (t > 0) scale += static_cast<float>(t) * 0.01f;
        int32_t u = Roll(36) + Roll(36) - 10;
        if (u > 0) {
          if (deviation < 0) u = -u;
          newSide += static_cast<float>(u) * 50.0f * 0.01f;
        }
      }
    }
  }
  if (absDev > kSureMishit) mishit = 1;

  float extraAngle = 0.0f;
  ApplyLieToShot(lie, ball.lieVariant, club, ratio, nullptr, nullptr, nullptr, &extraAngle, nullptr, nullptr,
                 nullptr);

  swingSide = newSide;
  swingPower = ratio;
  ball.Launch(0, 1, 1, 0.0f, scale);

  // The launch direction turns by up to 16 degrees, less for the long clubs.
  const float sign = deviation >= 0 ? 1.0f : -1.0f;
  const float k2 = std::min(1.5f * scale, 1.0f);
  float maxAngle = kMaxDirectionError;
  const float carry = static_cast<float>(GetClubCarryDistance(club, skill, g.shotSelection));
  if (carry > 80.0f) maxAngle = maxAngle / (carry * 0.0125f);

  const Vec3 v = ball.velocity;
  const float sum = v.x * v.x + v.y * v.y;
  const float h = sum > 0.0f ? std::sqrt(sum) : 0.0f;
  const float heading = h != 0.0f ? static_cast<float>(AngleFromDelta(v.y, v.x)) * kTwoPi / 65536.0f : 0.0f;
  const float angle = NormalizeAngle(maxAngle * sign * k2 + heading + extraAngle);
  const int32_t a = static_cast<int32_t>(angle * 65536.0f / kTwoPi);
  int32_t sine = 0, cosine = 0;
  MATH_sincos(a, &sine, &cosine);
  ball.SetVelocity(Vec3{static_cast<float>(cosine) / 65536.0f * h, static_cast<float>(sine) / 65536.0f * h, v.z});

  if (!putting && gCurrentGame && gCurrentGame->gameView) {
    Vec3 old;
    ball.SwapWind(old, gCurrentGame->gameView->GetWindVector());
  }
}
