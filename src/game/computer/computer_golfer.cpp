// The computer golfer's turn, its plan execution with skill errors, the
// candidate simulation and rating, and the club steps (see computer_golfer.h).
#include "game/computer/computer_golfer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "course/physics/ball_state.h"
#include "course/physics/club_tables.h"
#include "course/physics/lie_effect.h"
#include "course/terrain.h"
#include "game/computer/computer_golfer_util.h"
#include "game/computer/plan_status_display.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_sequence.h"
#include "game/flow/swing_anims.h"
#include "game/records/golfer_roster.h"
#include "gfx/cora/gfx_math.h"
#include "gfx/jw/cursor.h"
#include "hud/game_view.h"
#include "hud/shot/shot_meter.h"
#include "platform/platform.h"
#include "scene/view_angle.h"
#include "sys/appstate.h"
#include "sys/util/rand.h"

// Plans and plays the computer golfer's shot. A turn reads the situation into the plan object,
// picks a first club that reaches, then lets a search fly candidates on copies of the ball; each
// flight is recorded, rated with lower scores better, and the best is kept in a global plan. The
// winner is launched on the real ball with errors drawn for the golfer's skill, and hit again if a
// test flight does not suit. Planning works through shared globals for aim, meter, difficulty and
// planning mode, so the order of setting, reading and restoring them matters throughout.
ComputerGolfer *gPlanBest = nullptr;
ComputerGolfer *gPlanCurrent = nullptr;
ComputerGolfer *gPlanPrevious = nullptr;
std::array<PlanObstacle, kMaxObstacles> gObstacles{};
uint32_t gSimulateOnly = 0;
uint32_t gPlanSimulations = 0;
uint8_t gAimLandingRecord[25] = {};
void (*gComputeDefaultAim)(int computerPlan, Vec3 &landing) = nullptr;

using namespace plan_util;

namespace plan_util {

GolferRecord *CurrentRecord() { return gCurrentPlayer ? &gCurrentPlayer->record : nullptr; }

float Distance3(const Vec3 &a, const Vec3 &b) { return Vec3Length(Vec3Subtract(a, b)); }

bool IsZero(const Vec3 &v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

bool SandLie(uint8_t lie) { return lie == kSurfSand || lie == kSurfBunker; }

// Side spin limits come straight from the club's record, but the top and back limits depend on the
// golfer's shot. They are worked out on a copy of the current shot with this club and shot type
// put in.
SpinLimits ClubSpinLimits(int club, int shotType) {
  const ClubRecord &r = GetClubRecord(club, shotType);
  GolferShotRecord g = GameLink().CurrentGolfer();
  g.club = club;
  g.shotSelection = shotType;
  return {r.sideSpinLow, r.sideSpinHigh, ClubRecordLowDelta(g), ClubRecordHighDelta(g)};
}

}  // namespace plan_util

namespace {

// The ball keeps its surface as a small number, while the terrain codes have it in the high four
// bits; the shift makes the two comparable.
uint8_t LieOf(const BallState &b) { return static_cast<uint8_t>(b.surfaceType << 4); }

// The lie's power factor for a full shot with the club.
float LiePowerFactor(uint8_t lie, uint8_t variant, int club) {
  float f = 1.0f;
  ApplyLieToShot(lie, variant, club, 1.0f, &f, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  return f;
}

void SetMeterSpins(int club, int shotType, float side, float topBack) {
  const SpinLimits l = ClubSpinLimits(club, shotType);
  gPowerMeter.SetSideSpin(side, l.sideLow, l.sideHigh);
  gPowerMeter.SetTopBackSpin(topBack, l.backLow, l.topHigh);
}

void ComputeShotInto(BallState &ball, const GolferRecord &record) {
  if (gShotServices.computeShot) gShotServices.computeShot(ball, record);
}

// Begins a launched ball's flight and steps it to rest, at most
// kPlanFlightPasses passes: two half steps while `twoWhen` says so (the
// second only while still in flight), else one step of dt; `onPass` after
// each pass.
template <typename TwoSteps, typename OnPass>
void FlyToRest(BallState &b, float dt, TwoSteps twoWhen, OnPass onPass) {
  b.BeginFlight();
  for (int pass = 0; pass < kPlanFlightPasses && b.IsInFlight(); ++pass) {
    if (twoWhen(b)) {
      b.Step(dt * 0.5f);
      if (b.IsInFlight()) b.Step(dt * 0.5f);
    } else {
      b.Step(dt);
    }
    onPass(b);
  }
}
bool Rolling(const BallState &b) { return b.rolling != 0; }
void NoPass(const BallState &) {}

// Badness of a surface byte: 0 green .. 5 water, out of bounds and any
// unknown byte.
constexpr int32_t kBadness[16] = {5, 1, 4, 2, 3, 5, 3, 0, 4, 5, 2, 1, 5, 5, 5, 5};

// The rating constants of each kind.
struct RatingConstants {
  float restPenalty[6];
  float landingPenalty[6];
  float hazardRange;
  float hazardDistanceWeight;
  float hazardWeight;
  float clearanceWanted;
  float obstacleWeight;
  float shotLengthWeight;
  float softPower;
  float difficultyFactor;
};
constexpr RatingConstants kRating[3] = {
    {{0, 0.5f, 10, 36, 120, 1000}, {0, 0.5f, 8, 20, 80, 1000}, 50, 0.4f, 0.7f, 0.1745329f, 0.6f, 0, 0.1f, 0},
    {{0, 0.5f, 10, 36, 120, 1000}, {0, 0.5f, 8, 20, 80, 1000}, 50, 0.4f, 0.7f, 0.1745329f, 0.6f, 0.05f, 0.3f, 2.0f},
    {{0, 2, 3.5f, 5.75f, 20, 1000}, {0, 1, 1.1f, 2, 5, 1000}, 10, 0.8f, 0.1f, 0.0872665f, 0.1f, 0, 0.15f, 0.3f},
};
// An unknown kind is clamped to the nearest row instead of reading outside the table.
const RatingConstants &RatingOf(int32_t kind) { return kRating[std::clamp(kind, 0, 2)]; }

// Skill error magnitudes (percent units) by skill 0..4.
constexpr float kPuttPowerBase[5] = {0.4f, 0.32f, 0.28f, 0.22f, 0.12f};
constexpr float kPuttDirBase[5] = {1.5f, 1.4f, 1.3f, 0.9f, 0.5f};
constexpr float kPuttPowerPerYard[5] = {0.35f, 0.2f, 0.15f, 0.1f, 0.0f};
constexpr float kPuttDirPerYard[5] = {0.48f, 0.34f, 0.2f, 0.12f, 0.0f};
constexpr float kTeePower[5] = {0.55f, 0.35f, 0.25f, 0.2f, 0.1f};
constexpr float kTeeDir[5] = {2.2f, 1.2f, 0.95f, 0.75f, 0.45f};
constexpr float kSandPower[5] = {0.8f, 0.6f, 0.5f, 0.4f, 0.22f};
constexpr float kSandDir[5] = {2.5f, 1.8f, 1.2f, 1.0f, 0.6f};
constexpr float kShortPower[5] = {0.75f, 0.55f, 0.4f, 0.3f, 0.2f};
constexpr float kShortDir[5] = {2.0f, 1.5f, 1.1f, 0.8f, 0.3f};
constexpr float kOtherPower[5] = {0.55f, 0.35f, 0.25f, 0.2f, 0.1f};
constexpr float kOtherDir[5] = {1.5f, 1.1f, 0.8f, 0.65f, 0.3f};

// An error pushed away from zero (a golfer easing off never hits it dead).
float PushFromZero(float e) {
  if (e > 0.0f && e < 0.01f) return 0.01f;
  if (e > -0.01f && e <= 0.0f) return -0.01f;
  return e;
}

// The aim target's default aim, as for a computer-controlled golfer.
void DefaultAim(Vec3 &landing) { (gComputeDefaultAim ? gComputeDefaultAim : DefaultAimStandIn)(1, landing); }

}  // namespace

float plan_util::SoftPower(int32_t kind) { return RatingOf(kind).softPower; }

// ---- small operations --------------------------------------------------------------------------

float NormalizeAngle(float a) {
  if (!std::isfinite(a)) return 0.0f;
  while (a < 0.0f) a += kTwoPi;
  while (a >= kTwoPi) a -= kTwoPi;
  return a;
}

// Works in the ground plane, so height differences are ignored. Two points at the same place get
// heading 0.
void DistanceAndHeading(const Vec3 &from, const Vec3 &to, float &distance, float &heading) {
  const float dx = to.x - from.x, dy = to.y - from.y;
  distance = std::sqrt(dx * dx + dy * dy);
  heading = distance > 0.0f ? NormalizeAngle(static_cast<float>(AngleFromDelta(dy, dx)) * kHeadingToRad) : 0.0f;
}

// Adds a sum of n draws of 0..m-1 with one random sign to a second sum of n draws of 0..m/2-1,
// then takes off a fixed centring amount. With n = 1 and m = 3 the second sum is 0 and the results
// are -2.25, -1.25, -0.25, 0.75 and 1.75. With n = 0 the result is 0. An empty range still uses up
// a draw, which keeps the random sequence in step.
float SkewedRandom(int32_t n, int32_t m) {
  float a = 0.0f;
  for (int32_t i = 0; i < n; ++i) a += static_cast<float>(m > 0 ? Rand31() % m : (Rand31(), 0));
  if ((RandomByte() & 1) == 0) a = -a;
  const int32_t half = m / 2;
  float b = 0.0f;
  for (int32_t i = 0; i < n; ++i) b += static_cast<float>(half > 0 ? Rand31() % half : (Rand31(), 0));
  return a + b - (static_cast<float>(m) * 0.25f - 0.5f) * static_cast<float>(n);
}

// ---- shot difficulty ----------------------------------------------------------------------------

int32_t ShotEvaluator::Rate(float power, float sideSpin, float topBackSpin, const BallState *ball) {
  GolfPlayer *player = gCurrentPlayer;
  if (!player || !gCurrentGame) return 4;
  GolferRecord &r = player->record;
  const BallState &own = r.ballAnim.ball;
  const int club = r.club;
  const int shotType = static_cast<int>(r.shotType);
  int rating = 4;
  BallState flown;
  if (!ball && club == kPutter) {
    const float savedPower = gPowerMeter.targetPower, savedSide = gPowerMeter.sideSpinSetting,
                savedTopBack = gPowerMeter.backSpinSetting;
    gPowerMeter.SetPower(power, 0, static_cast<int>(r.golferIndex));
    SetMeterSpins(club, shotType, sideSpin, topBackSpin);
    flown = own;
    flown.Launch(0, 0, 1, 0.0f, 0.0f);
    // However long the putt rolls, the rating comes from where it is after
    // as many passes as any other planning flight.
    FlyToRest(flown, kShotTimeStep, [](const BallState &b) { return b.onGround != 0; }, NoPass);
    // The simulation needed the candidate's power and spins on the shared meter; the caller's
    // settings go back before anything else reads them.
    gPowerMeter.targetPower = savedPower;
    gPowerMeter.backSpinSetting = savedTopBack;
    gPowerMeter.sideSpinSetting = savedSide;
    ball = &flown;
  }
  if (club == kPutter) {
    Vec3 pin;
    gCurrentGame->GetPinPosition(&pin);
    if (ball && ball->inCup) {
      rating = 1;
    } else {
      const float rr = ball ? Distance3(ball->position, pin) : 0.0f;
      const float s = Distance3(own.position, pin);
      // The rating is the distance left as a share of the distance at the start, times 50: a putt
      // from 20 that ends 2 away gives 5. A ball already at the pin is rated 1, which avoids the
      // division by zero.
      rating = s == 0.0f ? 1 : static_cast<int32_t>(rr / s * 50.0f);
    }
  } else {
    ApplyLieToShot(LieOf(own), own.lieVariant, club, power, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   &rating);
    const ClubRecord &rec = GetClubRecord(club, shotType);
    if (sideSpin != 0.0f) {
      // Limit and spin are cut to whole numbers before the comparison. With a limit of 20, a spin
      // of 11 passes half and adds 6; 15.9 is cut to 15, which does not pass three quarters, and
      // adds 6 too.
      const int32_t limit = static_cast<int32_t>(std::fabs(sideSpin < 0.0f ? rec.sideSpinLow : rec.sideSpinHigh));
      const int32_t a = static_cast<int32_t>(std::fabs(sideSpin));
      const float l = static_cast<float>(limit), fa = static_cast<float>(a);
      rating += fa > 0.75f * l ? 8 : fa > 0.5f * l ? 6 : fa > 0.25f * l ? 4 : 2;
    }
    if (topBackSpin != 0.0f) {
      const SpinLimits lim = ClubSpinLimits(club, shotType);
      const int32_t limit = static_cast<int32_t>(std::fabs(topBackSpin < 0.0f ? lim.backLow : lim.topHigh));
      const int32_t a = static_cast<int32_t>(std::fabs(topBackSpin));
      const float l = static_cast<float>(limit), fa = static_cast<float>(a);
      rating += fa > 0.75f * l ? 7 : fa > 0.5f * l ? 5 : fa > 0.25f * l ? 3 : 0;
    }
    rating += rec.difficulty;
  }
  return std::clamp(rating, 1, 15);
}

// Changes a chosen power and spin at random, by more as the shot gets harder. Other clubs use the
// shared difficulty, so Rate must have run first; a putt uses the distance to the pin.
void ShotEvaluator::RateResult(int club, float *power, float *sideSpin, float *topBackSpin) {
  GolfPlayer *player = gCurrentPlayer;
  if (!player || !power || !sideSpin || !topBackSpin) return;
  if (club != kPutter) {
    // A difficulty of 2 or less leaves the shot as it is. At 5, n is 4 and the draws run up to 3,
    // which is 0.03 of power and 6 of side spin.
    const int32_t n = gShotDifficulty - 1;
    if (n <= 1) return;
    int32_t r = RandomByte() % n;
    if (r != 0) {
      const float p0 = *power;
      // Golfers with the roster flag don't lose power here, and the test stops before using up a
      // random number for them.
      if (!(player->record.flags & kGolferRoster) && (RandomByte() & 3) == 0) r = -r;
      float p = *power + static_cast<float>(r) * 0.01f;
      // The limits depend on the power passed in as well as on fixed values: from 0.8 the result
      // stays between 0.28 and 1.0. The relative upper limit is applied after the 0.05 floor, so
      // it wins for very small powers.
      p = std::max(p, 0.35f * p0);
      if (p <= 0.05f) p = 0.05f;
      p = std::min(p, 1.25f * p0);
      if (p > 1.15f) p = 1.15f;
      *power = p;
    }
    int32_t r2 = RandomByte() % n;
    if (r2 != 0) {
      if (RandomByte() & 1) r2 = -r2;
      *sideSpin += static_cast<float>(r2) * 2.0f;
    }
    const int32_t r3 = RandomByte() % n;
    if (r3 != 0) *topBackSpin += static_cast<float>(r3) * 1.0f;
    return;
  }
  if (!gCurrentGame) return;
  Vec3 pin;
  gCurrentGame->GetPinPosition(&pin);
  // Putts shorter than 2 give m = 0 and are left alone, which also keeps the remainder by 5 * m
  // below from dividing by zero. At a distance of 20, m is 10 and the side spin changes by at most
  // 0.49.
  const int32_t m = static_cast<int32_t>(Distance3(player->record.ballAnim.ball.position, pin) * 0.5f);
  if (m <= 0) return;
  int32_t e = std::min((RandomByte() >> 2) * m, 200);
  if (RandomByte() & 1) e = -e;
  const float p0 = *power;
  float p = *power + static_cast<float>(e) * 0.001f;
  p = std::max(p, 0.3f * p0);
  if (p <= 0.05f) p = 0.05f;
  p = std::min(p, 1.3f * p0);
  if (p > 1.2f) p = 1.2f;
  *power = p;
  int32_t s = RandomByte() % (5 * m);
  if (RandomByte() & 1) s = -s;
  *sideSpin = std::clamp(*sideSpin + static_cast<float>(s) * 0.01f, -37.5f, 37.5f);
}

// ---- the plan object --------------------------------------------------------------------------

ComputerGolfer::ComputerGolfer(int32_t k) : kind(k) {}

// Clears the results of any earlier flight together with the target. The surface value 0xFF counts
// as badness 5, so a plan that has not been flown does not look like a good one.
void ComputerGolfer::SetTarget(const Vec3 &point) {
  target = point;
  restPoint = objectHitPoint = landingPoint = Vec3{};
  carry = -1.0f;
  restSurface = landingSurface = 0xFF;
}

// Called for each simulation, so that animation, cursor, sounds and the shot clock go on during a
// long search. The hooks are optional and are tested one by one.
void ComputerGolfer::KeepAlive() {
  if (gShotServices.runAnimationFrame) gShotServices.runAnimationFrame();
  JW_IdleCursor();
  gFrameTick = PLAT_GetTickCount();
  if (gShotServices.serviceSounds) gShotServices.serviceSounds();
  if (gShotServices.updateShotClock) gShotServices.updateShotClock();
}

namespace {

// The pointers are cleared after the delete because TakeTurn frees the candidates again at its
// next start; a stale pointer would be deleted twice.
void FreeCandidates() {
  delete gPlanBest;
  delete gPlanCurrent;
  delete gPlanPrevious;
  gPlanBest = gPlanCurrent = gPlanPrevious = nullptr;
}

}  // namespace

void ComputerGolfer::FreeGlobals() {
  FreeCandidates();
  delete gPlanStatus;
  gPlanStatus = nullptr;
}

uint32_t ComputerGolfer::SetOption() {
  if (!gCurrentGame) return 0;
  const uint16_t mode = gCurrentGame->GetGameMode(0);
  return mode == 2 || mode == 12 || mode == 13 || mode == 14 ? 1u : 0u;
}

// The point is measured from the plan's own ball position, and its height comes from the terrain.
// The sine and cosine are fixed-point numbers where 65536 is 1. A heading that is not finite is
// taken as 0, since converting it to an integer would be undefined.
void ComputerGolfer::PointAt(Vec3 &out, float distance, float heading) const {
  int32_t s = 0, c = 0;
  const float h = heading * kRadToHeading;
  MATH_sincos(std::isfinite(h) ? static_cast<int32_t>(h) : 0, &s, &c);
  out.x = ball.x + distance * static_cast<float>(c) / 65536.0f;
  out.y = ball.y + distance * static_cast<float>(s) / 65536.0f;
  out.z = TerrainHeightAt(out.x, out.y);
}

// Anything in the low four bits makes the byte unknown and gives the worst value; the table covers
// just the sixteen plain codes.
int32_t ComputerGolfer::SurfaceBadness(uint8_t surface) {
  if (surface & 0x0F) return 5;
  return kBadness[surface >> 4];
}

// ---- plan execution ---------------------------------------------------------------------------

void ComputerGolfer::ApplyPlan(BallState &b, uint32_t allowOverSwing, uint32_t withErrors) {
  GolferRecord *rec = CurrentRecord();
  if (!rec) return;
  const int roster = static_cast<int>(rec->golferIndex);
  const float margin = PowerMeter::Margin(roster);

  // An all-zero aim means that none has been chosen yet.
  if (IsZero(aim)) {
    if (kind == kPlanDefault) {
      aim = target;
    } else {
      // Short of the target by the club's roll.
      float d = 0.0f, h = 0.0f;
      DistanceAndHeading(b.position, target, d, h);
      const float carryDistance = static_cast<float>(GetClubCarryDistance(club, rec->shaft, shotType));
      const float maximum = static_cast<float>(GetClubMaxDistance(club, rec->shaft, shotType));
      // A club without a distance aims at the target itself.
      if (maximum > 0.0f) {
        // A target 100 away with a club that carries 80 of its 100 puts the aim at 80, and the
        // roll is left to cover the rest.
        const float polar[2] = {d * carryDistance / maximum, h};
        PointAtPolar(aim, polar);
      } else {
        aim = target;
      }
    }
  }

  gShotAimPoint = aim;
  gAimTarget = aim;
  rec->SetClub(club);
  rec->SetShotType(static_cast<uint32_t>(shotType));
  // The spins have to be on the meter before the launch, and the aim must already be in
  // gAimTarget, because the launch is told to keep that aim.
  SetMeterSpins(club, shotType, sideSpin, topBackSpin);

  if (gCurrentGame && gCurrentGame->gameView) {
    Vec3 old;
    b.SwapWind(old, gCurrentGame->gameView->GetWindVector());
  }
  b.keepAim = 1;
  launchRefused = b.Launch(0, 0, static_cast<int>(allowOverSwing), 0.0f, 0.0f) == 0 ? 1u : 0u;
  // The launch holds the aim within the club's reach; the meter takes the
  // power that carries there (the HUD's meter has it from the launch).
  aim = gAimTarget;
  gShotAimPoint = gAimTarget;
  if (!gPowerMeter.shown) gPowerMeter.SetPower(b.powerRatio, 0, roster);
  power = gPowerMeter.targetPower;

  if (!withErrors) {
    gPowerMeter.SnapPowerPosition(roster);
    ComputeShotInto(b, *rec);
    return;
  }

  // The error magnitudes and the number of draws, by the shot and lie.
  const int s = std::clamp(skill, 0, 4);
  const GolferRatings *ratings =
      rec->golferIndex < static_cast<uint32_t>(kRosterGolfers) ? &GolferRoster.ratings[rec->golferIndex] : nullptr;
  const int32_t tee = ratings ? ratings->skill[0] : 150, fairway = ratings ? ratings->skill[1] : 150,
                sand = ratings ? ratings->skill[2] : 150, putting = ratings ? ratings->putting : 150;
  const uint8_t ballLie = LieOf(b);
  float P = 0.0f, D = 0.0f;
  int32_t n = 0;
  if (club == kPutter) {
    const float dAim = Distance3(pin, aim);
    // At skill 2 with the aim 10 from the pin, P is 0.28 + 0.15 * 10 = 1.78 and D is 1.3 + 0.2 *
    // 10 = 3.3, both in percent units.
    P = kPuttPowerBase[s] + kPuttPowerPerYard[s] * dAim;
    D = kPuttDirBase[s] + kPuttDirPerYard[s] * dAim;
    n = (putting - 150) / 3;
  } else if (ballLie == kSurfTee) {
    P = kTeePower[s];
    D = kTeeDir[s];
    n = (150 - tee) / 6;
    if (power >= 0.99f) P *= 0.6f, D *= 0.8f;
  } else if (SandLie(ballLie)) {
    P = kSandPower[s];
    D = kSandDir[s];
    n = (150 - sand) / 6;
  } else {
    const bool shortShot = shotType == 5 || shotType == 6;
    P = shortShot ? kShortPower[s] : kOtherPower[s];
    D = shortShot ? kShortDir[s] : kOtherDir[s];
    n = (150 - fairway) / 6;
    if (power >= 0.99f) P *= 0.65f, D *= 0.85f;
  }

  float e = SkewedRandom(n, 3) * P * 0.01f;
  // Three times out of four an error that would carry the power past full is cut to a third: 0.98
  // with an error of 0.06 becomes 1.00 instead of 1.04.
  if (power <= 1.0f && power + e > 1.0f && Rand31() % 4 != 0) e *= 0.3333333f;
  if (easeOff) e = PushFromZero(e);
  power += e;
  // Power beyond the meter's margin is mirrored back below it. With a margin of 0.1, 1.13 becomes
  // 2.2 - 1.13 = 1.07.
  if (power > 1.0f + margin) power = 2.0f * (1.0f + margin) - power;
  gPowerMeter.SetPower(power, 0, roster);
  gPowerMeter.SnapPowerPosition(roster);

  float e2 = SkewedRandom(n, 3) * D * 0.01f;
  if (easeOff) e2 = PushFromZero(e2);
  gPowerMeter.deviation = static_cast<int32_t>(e2 * 6553.0f);
  // The shot is computed last, after the spoiled power and deviation are on the meter.
  ComputeShotInto(b, *rec);
}

// ---- candidate simulation ---------------------------------------------------------------------

void ComputerGolfer::RecordStep(const Vec3 &p) {
  const int32_t i = gShotServices.replayCount ? gShotServices.replayCount() : 0;
  if (i < 0 || i >= kPlanPathSteps) return;
  const float dx = p.x - ball.x, dy = p.y - ball.y;
  pathDistSq[static_cast<size_t>(i)] = dx * dx + dy * dy;
  pathHeading[static_cast<size_t>(i)] =
      (dx != 0.0f || dy != 0.0f) ? NormalizeAngle(static_cast<float>(AngleFromDelta(dy, dx)) * kHeadingToRad) : 0.0f;
}

// Flies the plan without errors on a copy of the golfer's ball, stores the outcome in this object,
// and returns 1 if the ball struck an object. When rating is asked for, it also updates the best
// plan and moves the aim for the next try, so a search can call it repeatedly to close in on the
// target.
uint32_t ComputerGolfer::SimulateCandidates(float timeStep, uint32_t allowOverSwing, uint32_t rate) {
  GolferRecord *rec = CurrentRecord();
  if (!rec) return 0;
  const float dt = timeStep == 0.0f ? kShotTimeStep : timeStep;
  const uint32_t stepMs = static_cast<uint32_t>(std::lround(dt * 1000.0f));
  ShotServices &s = gShotServices;
  ++gPlanSimulations;
  KeepAlive();

  BallState local = rec->ballAnim.ball;
  const Vec3 start = local.position;
  ApplyPlan(local, allowOverSwing, 0);
  // RatePlan reads the difficulty for these clubs, so it must be set before the rating. A putt's
  // difficulty depends on where it ends and is set after the flight.
  if (club != kPutter)
    gShotDifficulty = ShotEvaluator::Rate(gPowerMeter.targetPower, gPowerMeter.sideSpinSetting,
                                          gPowerMeter.backSpinSetting, &local);

  if (s.beginReplay) s.beginReplay();
  landingPoint = objectHitPoint = Vec3{};
  uint32_t time = 0;
  bool landed = false, struckSeen = false;
  // The flight calls this on each pass of the first ground contact, so the last such pass decides
  // where the ball landed and how far it carried.
  auto land = [&](const BallState &b) {
    landingSurface = LieOf(b);
    landingPoint = b.position;
    carry = Distance3(start, b.position);
  };
  RecordStep(start);
  if (s.addReplayRecord) s.addReplayRecord(0, start, &local.surfaceType, nullptr);
  FlyToRest(local, dt, Rolling, [&](const BallState &b) {
    time += stepMs;
    if (b.moving) {
      RecordStep(b.position);
      if (s.addReplayRecord) s.addReplayRecord(time, b.position, &b.surfaceType, nullptr);
    }
    // The first landing: the ball on the ground before its first bounce
    // has ended.
    if (b.onGround && b.bounceCount <= 1) {
      land(b);
      landed = true;
    }
    if (b.hitObject && !struckSeen) {
      struckSeen = true;
      objectHitPoint = b.position;
      objectHitDistance = Distance3(start, b.position);
    }
  });
  // A ball that did not touch the ground within the passes is taken to land where it ended;
  // otherwise RatePlan would rate the cleared landing point.
  if (!landed) land(local);
  if (s.endReplay) s.endReplay(time);
  hitFlagstick = local.hitFlagstick;
  // RatePlan takes a cup speed of 0 to mean that the ball was not holed.
  cupSpeed = local.inCup ? local.holedSpeed : 0.0f;
  restSurface = LieOf(local);
  restPoint = local.position;
  shotLength = Distance3(start, local.position);

  // The older plan has to be copied first, or both would hold the new one.
  if (gPlanPrevious && gPlanCurrent) gPlanPrevious->CopyFrom(*gPlanCurrent);
  if (gPlanCurrent) gPlanCurrent->CopyFrom(*this);
  // Copies 25 bytes of the ball's state starting at surfaceType, so it depends on the order and
  // size of the fields that follow it there.
  std::memcpy(gAimLandingRecord, &local.surfaceType, sizeof gAimLandingRecord);

  const uint32_t struck = local.hitObject ? 1u : 0u;
  if (!struck && !gSimulateOnly && rate) {
    RatePlan();
    // The best plan is copied before the aim moves below, so it keeps the aim that earned its
    // score. An empty best plan takes the first one rated, whatever its score.
    if (gPlanBest && (gPlanBest->club == kNoPlanClub || score < gPlanBest->score)) gPlanBest->CopyFrom(*this);
    // A ball that did not move tells nothing of where to aim.
    if (shotLength > 0.0f) {
      // The miss is scaled by the part of the shot flown through the air. A ball that carried 80
      // of 100 and stopped 10 short moves the aim 8 further on.
      const Vec3 miss = Vec3Scale(Vec3Subtract(target, restPoint), carry / shotLength);
      aim = Vec3Add(aim, miss);
      aim.z = TerrainHeightAt(aim.x, aim.y);
    }
  }
  if (club == kPutter)
    gShotDifficulty = ShotEvaluator::Rate(gPowerMeter.targetPower, gPowerMeter.sideSpinSetting,
                                          gPowerMeter.backSpinSetting, &local);
  return struck;
}

// ---- rating -----------------------------------------------------------------------------------

void ComputerGolfer::RatePlan() {
  const RatingConstants &k = RatingOf(kind);
  const float dPin = Distance3(restPoint, pin);
  const float dShot = Distance3(restPoint, ball);
  const float q = dPin + 1.0f;
  const int32_t bL = SurfaceBadness(landingSurface), bR = SurfaceBadness(restSurface);
  // Using q instead of the plain distance keeps the surface penalties from vanishing beside the
  // pin. With the first row, a rest 9 away on badness 2 after a landing on badness 1 gives 9 + 10
  // * 10 + 10 * 0.5 = 114.
  float sc = dPin + q * k.restPenalty[bR] + q * k.landingPenalty[bL];

  if (club != kPutter) sc += HazardAndObstacleTerms(landingPoint, bL, restPoint, bR, q, dShot, 0.0f);
  // The aggressive kind prefers a ball that drops at a speed near 1.8, the others a slow one: at
  // 1.5 the first adds 0.3 and the others 1.5. A ball that stays out adds 4.
  if (cupSpeed > 0.0f)
    sc += kind == kPlanAggressive ? std::fabs(1.8f - cupSpeed) : cupSpeed;
  else
    sc += 4.0f;
  if (hitFlagstick) sc += 1.5f;
  sc += dShot * k.shotLengthWeight;

  if (power > 1.0f) sc *= 1.07f;
  else if (power < k.softPower) sc *= k.softPower + 1.0f - power;

  // Shots that leave more long shots to play.
  if (const GolferRecord *rec = CurrentRecord()) {
    const int first = GolferRecord::NextClubInBag(1, rec);
    const float R = static_cast<float>(GetClubMaxDistance(first, rec->shaft, 1));
    // Counts the further long shots needed, at nine tenths of the long club's distance. With a
    // maximum of 250 and q = 300, n is 1 and the score grows by half.
    const int32_t n = R > 0.0f ? static_cast<int32_t>(q / (0.9f * R)) : 0;
    sc *= 1.0f + 0.5f * static_cast<float>(n);
  }
  // A factor of 1 would leave the score alone. At difficulty 8 a factor of 2 gives 1.5, while 0.3
  // gives 0.65.
  if (club != kPutter) sc *= 1.0f + (k.difficultyFactor - 1.0f) * static_cast<float>(gShotDifficulty) * 0.0625f;
  score = sc;
}

float ComputerGolfer::HazardAndObstacleTerms(const Vec3 &landing, int32_t bL, const Vec3 &rest, int32_t bR, float q,
                                              float dShot, float headingOffset) const {
  const RatingConstants &k = RatingOf(kind);
  float sc = 0.0f;
  const float hL = HazardDistance(landing, bL), hR = HazardDistance(rest, bR);
  const float m = std::min(hL, hR);
  // The nearer hazard counts twice. With a range of 50 and distances of 5 and 10, t is 50 - 20 =
  // 30 and the term works at 0.6 of its strength.
  float t = k.hazardRange - (m + hL + hR);
  if (t > 0.0f) sc += (t / k.hazardRange) * (q * k.hazardDistanceWeight + dShot) * k.hazardWeight;
  float c = ObstacleClearance(headingOffset);
  const float K = k.clearanceWanted;
  // Below a quarter of the wanted clearance the penalty grows three times as fast. At c = 0 the
  // ratio t / K is 1.5 instead of 1; a path that crosses an obstacle has a negative clearance and
  // costs more still.
  if (c < K / 4.0f) c -= 2.0f * (K / 4.0f - c);
  t = K - c;
  if (t > 0.0f) sc += (t / K) * k.obstacleWeight * dShot;
  return sc;
}

// Searches square rings of cells around the point until one holds a surface worse than b0, then
// divides the ring count by that badness, so near and bad give a small value. Starting from
// badness 1, a 4 found three cells away gives 4 / 4 = 1. A point already at the worst badness
// gives 0.
float ComputerGolfer::HazardDistance(const Vec3 &point, int32_t b0) const {
  if (b0 >= 5) return 0.0f;
  const GridCell centre = BallGridCell(point);
  int32_t worst = std::max(b0, 0);
  int32_t r = 0;
  // Every ring beyond the grid reads out of bounds (badness 5), so the
  // walk ends at the latest one ring past the grid.
  const int32_t limit = std::max(gTerrain.width, gTerrain.depth) + 2 +
                        std::max(std::abs(centre.x), std::abs(centre.y));
  do {
    for (int32_t dy = -r; dy <= r; ++dy) {
      const bool edgeRow = dy == -r || dy == r;
      // Inner rows visit just the two cells at the ring's sides, since the cells between them
      // belong to earlier rings.
      for (int32_t dx = -r; dx <= r; dx += edgeRow || r == 0 ? 1 : 2 * r)
        worst = std::max(worst, SurfaceBadness(CellSurfaceAt(centre.x + dx, centre.y + dy)));
    }
    ++r;
  } while (worst <= b0 && r <= limit);
  return worst > 0 ? static_cast<float>(r) / static_cast<float>(worst) : 0.0f;
}

// Fills the shared obstacle array with headings and distances from this plan's ball, so it must be
// built again when the ball has moved. The walk goes row by row and stops when the array is full;
// cells after that are left out.
void ComputerGolfer::BuildObstacleList() {
  obstacleCount = 0;
  if (!gObjectShapeLookup || !gTerrain.cells) return;
  for (int32_t row = 0; row < gTerrain.depth && obstacleCount < kMaxObstacles; ++row) {
    for (int32_t col = 0; col < gTerrain.width && obstacleCount < kMaxObstacles; ++col) {
      const uint8_t kind8 = CellObjectAt(col, row);
      if (kind8 == 0 || (kind8 & 0x80) || kind8 >= gObjectIdLimit) continue;
      // Galleries, the pin flags and the tee markers are no obstacles.
      if ((kind8 >= 0x10 && kind8 <= 0x1F) || kind8 == 0x50 || kind8 == 0x51 || kind8 == 0x52 || kind8 == 0x5B ||
          kind8 == 0x53 || kind8 == 0x54 || kind8 == 0x55)
        continue;
      HoleObjectShape shape;
      if (!gObjectShapeLookup(kind8, shape)) continue;
      // Shape sizes are fixed-point with 65536 as 1. Objects lower than 2 are ignored as
      // obstacles.
      const float height = static_cast<float>(shape.height16) / 65536.0f;
      if (!(height >= 2.0f)) continue;
      PlanObstacle &o = gObstacles[static_cast<size_t>(obstacleCount++)];
      Vec3 c;
      CellCenterPoint(row * gTerrain.width + col, c);
      o.x = c.x;
      o.y = c.y;
      o.z = c.z;
      o.height = height;
      o.radius = static_cast<float>(shape.ratio16) / 65536.0f * height;
      float d = 0.0f, h = 0.0f;
      DistanceAndHeading(ball, c, d, h);
      o.distance = d;
      o.distSq = d * d;
      o.top = c.z + height;
      // The edges lie half of `radius` to each side, at right angles to the line from the ball.
      // They are stored as headings from the ball, so ObstacleClearance can compare them with the
      // headings of the path.
      const float half = o.radius * 0.5f;
      float ed = 0.0f;
      const Vec3 left{c.x + half * std::cos(h + kHalfPi), c.y + half * std::sin(h + kHalfPi), c.z};
      const Vec3 right{c.x + half * std::cos(h - kHalfPi), c.y + half * std::sin(h - kHalfPi), c.z};
      DistanceAndHeading(ball, left, ed, o.leftEdge);
      DistanceAndHeading(ball, right, ed, o.rightEdge);
    }
  }
}

// Returns the smallest angle between the recorded path and an obstacle the ball does not fly over,
// negative when the path goes through one, and pi when none is in the way. The offset turns the
// recorded path, which lets a caller judge another direction without flying it again.
float ComputerGolfer::ObstacleClearance(float offset) const {
  float result = kPi;
  const int32_t count =
      std::min(gShotServices.replayCount ? gShotServices.replayCount() : 0, static_cast<int32_t>(kPlanPathSteps));
  // Without a recorded step there is no flight to measure.
  if (count <= 0) return result;
  // Squared distances are compared throughout, which avoids roots. Obstacles more than 3 beyond
  // the shot's length can't matter and are skipped.
  const float limit = (shotLength + 3.0f) * (shotLength + 3.0f);
  auto fold = [](float a) {
    a = NormalizeAngle(a);
    return a > kPi ? kTwoPi - a : a;
  };
  for (int32_t k = 0; k < obstacleCount && k < kMaxObstacles; ++k) {
    const PlanObstacle &o = gObstacles[static_cast<size_t>(k)];
    JW_IdleCursor();
    if (!(o.distSq < limit)) continue;
    int32_t low = 0, high = count - 1, i = high;
    // Halves the recorded path to find the step where it reaches the obstacle's distance. This
    // needs distances that grow along the path; the step chosen lies next to the crossing.
    while (high - low > 1) {
      const int32_t mid = low + (high - low) / 2;
      i = mid;
      if (pathDistSq[static_cast<size_t>(mid)] < o.distSq) low = mid;
      else high = mid;
    }
    const float height = gShotServices.replayHeight ? gShotServices.replayHeight(i) : 0.0f;
    // The height needed grows with distance: an obstacle with its top at 10 and 100 away is
    // cleared only from 15 up.
    if (height >= o.top + 0.05f * o.distance) continue;
    const float h = NormalizeAngle(pathHeading[static_cast<size_t>(i)] + offset);
    float m = std::min(fold(h - o.leftEdge), fold(h - o.rightEdge));
    // The left edge normally has the larger heading. If it is the smaller one, the obstacle lies
    // across heading 0, and the inside is then the two outer ranges.
    const bool inside = o.leftEdge <= o.rightEdge ? (h < o.leftEdge || h > o.rightEdge)
                                                  : (o.rightEdge < h && h < o.leftEdge);
    if (inside) m = -m;
    result = std::min(result, m);
  }
  return result;
}

// ---- club steps -------------------------------------------------------------------------------

void ComputerGolfer::ChooseLongClub(const GolferRecord *record) {
  const GolferRecord *rec = record ? record : CurrentRecord();
  if (!rec) return;
  const LieInputs lieIn{lie, lieVariant, nullptr};
  const float d = Distance3(ball, target);
  int c = kPutter;
  bool found = false;
  do {
    --c;
    if ((rec->clubBag >> c & 1u) && GolferRecord::ClubReachForLie(c, *rec, lieIn, shotType) > d) found = true;
  } while (!found && c > 0);
  if (!found) c = GolferRecord::LongestClubForLie(rec, lieIn);
  // The longest club is played only from a tee.
  if (lie != kSurfTee && c == 0) c = GolferRecord::NextClubInBag(1, rec);
  club = static_cast<uint8_t>(c);
}

// Steps the shot type up from 6 to 5, 4 and then 1, choosing a club for each. At type 1 it returns
// 0 and changes nothing, which ends the club loop in TakeTurn.
uint32_t ComputerGolfer::LongerPlan(const GolferRecord *record) {
  const GolferRecord *rec = record ? record : CurrentRecord();
  switch (shotType) {
    case 6: {
      shotType = 5;
      int c = -1;
      if (rec && rec->golferIndex == kFeaturedGolfer) {
        c = GolferRecord::NextClubInBag(3, rec);
        // The featured golfer may play type 5 with club 3 or lower, 6, 9 or 11; with another club
        // the usual choice from 13 on applies.
        if (!(c <= 3 || c == 6 || c == 9 || c == 11)) c = -1;
      }
      club = static_cast<uint8_t>(c >= 0 ? c : GolferRecord::NextClubInBag(13, rec));
      return 1;
    }
    case 5:
      shotType = 4;
      club = static_cast<uint8_t>(GolferRecord::NextClubInBag(16, rec));
      return 1;
    case 4:
      shotType = 1;
      ChooseLongClub(rec);
      return 1;
    default:
      return 0;
  }
}

// Takes the same steps in the other direction. From sand it does not go below type 4.
uint32_t ComputerGolfer::ShorterPlan(const GolferRecord *record) {
  const GolferRecord *rec = record ? record : CurrentRecord();
  switch (shotType) {
    case 1:
      shotType = 4;
      club = static_cast<uint8_t>(GolferRecord::NextClubInBag(16, rec));
      return 1;
    case 4:
      if (SandLie(lie)) return 0;
      shotType = 5;
      club = static_cast<uint8_t>(GolferRecord::NextClubInBag(13, rec));
      return 1;
    case 5:
      shotType = 6;
      club = static_cast<uint8_t>(GolferRecord::NextClubInBag(10, rec));
      return 1;
    default:
      return 0;
  }
}

// ---- the default aim until the aim target places it ------------------------------------------

BallState LaunchCopyTowardAim(const GolfPlayer &player) {
  BallState local = player.record.ballAnim.ball;
  // A prediction: no scatter, whoever asks.
  const uint32_t planning = gPlanningShot;
  gPlanningShot = 1;
  gAimTarget = gShotAimPoint;
  local.keepAim = 1;
  local.Launch(0, 0, 0, 0.0f, 0.0f);
  gShotAimPoint = gAimTarget;
  gPlanningShot = planning;
  if (!gPowerMeter.shown) gPowerMeter.SetPower(local.powerRatio, 0, static_cast<int>(player.record.golferIndex));
  return local;
}

// Gives the point where a shot at the current aim first touches the ground, or where the ball
// ended if it did not. Without a player the landing is the aim point. The difficulty is rated
// afterwards, because the launch may have set a new power on the meter.
void DefaultAimStandIn(int /*computerPlan*/, Vec3 &landing) {
  landing = gShotAimPoint;
  GolfPlayer *player = gCurrentPlayer;
  if (!player) return;
  BallState local = LaunchCopyTowardAim(*player);
  const uint32_t planning = gPlanningShot;
  gPlanningShot = 1;
  bool landed = false;
  FlyToRest(local, kShotTimeStep, Rolling, [&](const BallState &b) {
    if (!landed && b.onGround) {
      landed = true;
      landing = b.position;
    }
  });
  if (!landed) landing = local.position;
  gPlanningShot = planning;
  gShotDifficulty = ShotEvaluator::Rate(gPowerMeter.targetPower, gPowerMeter.sideSpinSetting,
                                        gPowerMeter.backSpinSetting, nullptr);
}

// ---- the turn ---------------------------------------------------------------------------------

int32_t ComputerGolfer::ChooseRiskKind() {
  GameModeBase *game = gCurrentGame;
  GolfPlayer *player = gCurrentPlayer;
  if (!game || !player || (player->record.flags & kGolferSelected) || !game->IsLocalPlayersTurn()) return 0;
  int32_t chance = player->record.golferIndex == kFeaturedGolfer ? 30 : 0;
  if (lie == kSurfTee) {
    // On a tee again with strokes already counted, the golfer takes no risk.
    if (strokesSoFar > 0) return kPlanSafe;
    if (par == 4) chance += 20;
    else if (par == 5) chance += 35;
  } else {
    const float d = Distance3(ball, pin);
    if (d < 50.0f) chance += 30;
    else if (d < 100.0f) chance += 25;
    else if (d < 150.0f) chance += 20;
    else if (d < 200.0f) chance += 10;
    else if (d > 350.0f && d < 500.0f) chance += 30;
  }

  const CourseSelection &cs = game->courseSelection;
  // Here the current hole is not counted, so the value is 0 on the last hole.
  const int32_t holesLeft = cs.firstHole + cs.holeCount - cs.currentHole - 1;
  const int32_t seat = game->GetCurrentPlayerIndex();
  switch (game->GetGameMode(0)) {
    case 4: {
      const int32_t n = game->playerGroup ? game->playerGroup->CountActivePlayers() : 0;
      int32_t holed = 0, examined = 0;
      CountFlaggedPlayers(n, &holed, &examined);
      if (holed > 0) {
        int32_t most = 0, tie = 0;
        GetShootoutMostStrokes(n, cs.currentRound, cs.currentHole, &most, &tie);
        // Being tied for the most strokes once another ball is in raises the chance strongly.
        if (most == seat && tie) chance += 70;
      }
      break;
    }
    case 8:
    case 9:
    case 10: {
      chance += 15;
      const int32_t status = GetMatchHoleStatus(cs.currentRound, cs.currentHole);
      const int32_t up = gShotFactServices.holesUp ? gShotFactServices.holesUp(player) : 0;
      if (status == 0) {
        chance += 30;
      } else if (status == 1) {
        chance += 60;
        if (up == holesLeft - 1) chance += 40;
      } else {
        // Being ahead lowers the chance and being behind raises it: 2 up takes off 30, while 2
        // down adds 30.
        chance -= 15 * up;
      }
      break;
    }
    case 2: {
      TournamentPlace f;
      GetTournamentPlaceFacts(player, f);
      chance += 15 * (f.totalBehind - f.total);
      if (cs.currentRound + 1 >= cs.roundCount) {
        if (holesLeft < f.total - f.totalBehind) chance -= 20;
        // In the last round, one stroke behind the place ahead adds 20, and 60 in all when at most
        // two holes follow this one.
        if (f.total - f.totalAhead == 1) {
          chance += 20;
          if (holesLeft <= 2) chance += 40;
        }
      }
      break;
    }
    default:
      break;
  }
  const int32_t y = static_cast<int32_t>(static_cast<float>(chance) * kRiskFactor[std::clamp(skill, 0, 4)]);
  // At difficulty 4 the divisor is 16 and the chance stays as it is; at 12 it is 32 and the chance
  // is halved.
  const int32_t z = y * 16 / (2 * gShotDifficulty + 8);
  return Rand31() % 100 < z ? kPlanAggressive : kPlanSafe;
}

// Runs one whole turn. Default plans get an aim and return, a person's or remote turn is only set
// up, and a computer's turn ends with its ball launched. Once gPlanningShot is set, each way out
// has to clear it and gPlanNoCupCapture, or later real shots would still run as planning.
void ComputerGolfer::TakeTurn() {
  GameModeBase *game = gCurrentGame;
  GolfPlayer *player = gCurrentPlayer;
  if (!game || !player) return;
  GolferRecord &rec = player->record;
  BallState &own = rec.ballAnim.ball;

  // 1-3: the game, who plays, the skill.
  const bool rangeBehaviour = game->UsesRangeBehaviour() != 0;
  rangeKind = -1;
  if (game->GetGameMode(0) == 11)
    rangeKind = game->IsRangeGame0() ? 0 : game->IsRangeGame1() ? 1 : game->IsRangeGame2() ? 2 : -1;
  const bool advisory = (rec.flags & kGolferSelected) || !game->IsLocalPlayersTurn();
  skill = std::clamp(static_cast<int32_t>(game->GetComputerSkill()), 0, 4);
  easeOff = 0;
  if (game->playerGroup) {
    for (int seat = 0; seat < kGroupPlayers; ++seat) {
      GolfPlayer *other = game->playerGroup->players[seat];
      if (!other || other == player || !(other->record.flags & kGolferInUse)) continue;
      // One other player in the group with a streak is enough: skill drops by one step, not below
      // 0, and the later checks avoid too good a result.
      if (other->record.streakWord != 0) {
        easeOff = 1;
        skill = std::max(skill - 1, 0);
        break;
      }
    }
  }

  // 4: the situation.
  club = kNoPlanClub;
  score = 0.0f;
  power = sideSpin = topBackSpin = 0.0f;
  shotType = 1;
  par = ScorecardPar(game->GetCurrentHole());
  strokesSoFar = GetCurrentHoleStrokes();
  ball = own.position;
  lie = LieOf(own);
  lieVariant = own.lieVariant;
  lieExtra = own.slopeClass;
  lieEffect = &LookupLieEffect(lie, lieVariant);
  game->GetPinPosition(&pin);
  // The pin has to be read first, because it is the target until a tee shot or a search chooses
  // another.
  SetTarget(pin);

  // 5-6: the risk, the planning message, the obstacles, the candidates.
  if (!advisory && kind == kPlanSafe && !easeOff && !rangeBehaviour) kind = ChooseRiskKind();
  if (advisory && kind != kPlanDefault) {
    // The display is made for the first turn that shows anything.
    if (!gPlanStatus) gPlanStatus = new PlanStatusDisplay();
    gPlanStatus->ShowPlanningMessage(lie);
  }
  obstacleCount = 0;
  if (kind != kPlanDefault) BuildObstacleList();
  gPlanningShot = 1;
  gPlanSimulations = 0;
  FreeCandidates();
  gPlanPrevious = new ComputerGolfer(kind);
  gPlanCurrent = new ComputerGolfer(kind);
  gPlanBest = new ComputerGolfer(kind);

  // 7-8: the first club that reaches.
  float d = 0.0f, h = 0.0f;
  DistanceAndHeading(ball, pin, d, h);
  if (kind == kPlanSafe && d > 2.0f) gPlanNoCupCapture = 1;
  bool reachable = false;
  if (lie == kSurfGreen || lie == kSurfFringe || rangeKind == 2) {
    club = kPutter;
    shotType = 7;
    reachable = true;
  } else {
    if (SurfaceBadness(lie) > 3) shotType = 4, club = 16;
    else shotType = 6, club = 10;
    for (;;) {
      const float f = LiePowerFactor(lie, lieVariant, club);
      // The lie counts more heavily for the shorter shot types. With f = 0.9 and a maximum of 100,
      // type 1 reaches 81 and the others 81 * 0.81 = 65.6.
      float reach = f * f * static_cast<float>(GetClubMaxDistance(club, rec.shaft, shotType));
      if (shotType != 1) reach *= f * 0.9f;
      if (reach > d) {
        reachable = true;
        break;
      }
      if (!LongerPlan(&rec)) {
        // No longer plan is left. On the range this still counts as reachable, so an unreachable
        // pin does not by itself force a layup.
        reachable = rangeBehaviour;
        break;
      }
    }
  }

  // 9: the default kind lets the aim target place the aim.
  if (kind == kPlanDefault) {
    rec.SetClub(club);
    rec.SetShotType(static_cast<uint32_t>(shotType));
    bool aimAtPin = true;
    // On longer holes the tee's own aim point replaces the pin, and the check for a short landing
    // below is skipped.
    if (lie == kSurfTee && par > 3) {
      Vec3 teePoint, teeAim;
      game->GetTeePosition(rec.tee, &teePoint, &teeAim);
      SetTarget(teeAim);
      aimAtPin = false;
    }
    gShotAimPoint = target;
    Vec3 landing{};
    DefaultAim(landing);
    // With the pin 180 away and a landing at 165, the shot falls 15 short, which is more than 10,
    // so a layup is searched for.
    if (aimAtPin && Distance3(ball, target) - Distance3(ball, landing) > 10.0f) {
      LayupSearch();
      if (launchRefused) aim = pin;
      gPlanningShot = 0;
      gShotAimPoint = aim;
      DefaultAim(landing);
      gPlanningShot = 1;
    }
    aim = gShotAimPoint;
    gPlanBest->CopyFrom(*this);
    gPlanningShot = 0;
    gPlanNoCupCapture = 0;
    return;
  }

  // 10: the other kinds search.
  if (!reachable || (kind == kPlanSafe && club < 16 && d >= 50.0f)) LayupSearch();
  else ApproachSearch();
  // The best plan is taken only if a candidate was rated; otherwise its club is still the empty
  // mark and this plan stays as the search left it.
  if (gPlanBest->club != kNoPlanClub) CopyFrom(*gPlanBest);

  // 11: a person's or a remote turn is only set up, on a copy of the ball.
  if (advisory) {
    BallState local = own;
    ApplyPlan(local, OverSwingFlag(), 0);
    gPlanningShot = 0;
    gPlanNoCupCapture = 0;
    return;
  }

  // 12: the computer hits, and hits again while the outcome does not suit
  // its skill. Planning is still on: neither the hit nor its test flight
  // carries the ball's random scatter.
  const int s = std::clamp(skill, 0, 4);
  // Each attempt launches the golfer's ball with fresh errors, then flies a copy to see the
  // outcome, so the real ball is launched but not yet flown. Errors do not build up, because
  // ApplyPlan takes the power anew from the launch. If no attempt suits, the last one stands.
  for (int attempt = 0; attempt < kMaxPlanHits; ++attempt) {
    ApplyPlan(own, OverSwingFlag(), 1);
    BallState test = own;
    FlyToRest(test, kShotTimeStep, Rolling, NoPass);
    const float dPin = Distance3(test.position, pin);
    const float dShot = Distance3(test.position, ball);
    const int32_t b = SurfaceBadness(LieOf(test));
    bool again = b >= 5;
    // The tables limit how many attempts each objection may reject. After that the same outcome is
    // accepted, while the worst surfaces are rejected on any attempt.
    if (attempt < kObjectRerolls[s] && test.hitObject) again = true;
    // Rejects a shot that finishes too close for the skill. With a table value of 20, say, a shot
    // of 100 would be hit again if it stopped within 5 of the pin.
    if (attempt < kNearPinRerolls[s] && club != kPutter && dShot / kNearPinFraction[s] > dPin) again = true;
    if (attempt < kRoughRerolls[s] && b > 1) again = true;
    if (easeOff) {
      // The score to par if this stroke were the last. On a par 4 with two strokes taken it is -1,
      // so a golfer easing off hits again if the ball drops; the lower the score, the wider the
      // area around the pin that is refused.
      const int32_t sp = strokesSoFar - par + 1;
      if ((sp < 0 && test.inCup) || (sp < -1 && dPin < 3.5f) || (sp < -2 && (b <= 0 || dPin < 10.0f)))
        again = true;
    }
    if (!again) break;
  }
  gPlanningShot = 0;
  gPlanNoCupCapture = 0;
}
