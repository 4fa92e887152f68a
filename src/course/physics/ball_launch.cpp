// The shot launch: from the club, the power, the aim, the spin settings, the
// lie and the slope to the ball's first velocity and spin.
#include <algorithm>
#include <cmath>

#include "course/physics/ball_links.h"
#include "course/physics/ball_state.h"
#include "course/physics/club_tables.h"
#include "course/physics/lie_effect.h"
#include "course/terrain.h"
#include "gfx/cora/gfx_math.h"
#include "gfx/jw/cursor.h"
#include "hud/shot/shot_meter.h"
#include "scene/view_angle.h"

namespace {
constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kDegToRad = 0.017453292f;
// A heading has 65536 units to the turn, so one unit is 2 pi / 65536 radians; kRadToHeading is the
// inverse.
constexpr float kHeadingToRad = 9.5873802e-05f;
constexpr float kRadToHeading = 10430.378f;
constexpr float kSteepest = 1.5393804f;   // 88.2 degrees
constexpr float kVertical2 = 1.6022123f;  // 91.8 degrees
constexpr float kSlopeClamp = 5.0f * kDegToRad;
constexpr float kSpinCap = 170.0f;
constexpr int kMaxAimMoves = 4096;  // keeps the aim loop finite for any view

// Moves the aim to distance `dist` from `from` along their 3-D direction.
void MoveAimTo(const Vec3 &from, float dist) {
  const Vec3 dir = Vec3Normalize(Vec3Subtract(gAimTarget, from));
  // An aim point on the ball itself gives no direction to move along, so it stays put.
  if (dir.x == 0.0f && dir.y == 0.0f && dir.z == 0.0f) return;
  gAimTarget = Vec3Add(from, Vec3Scale(dir, dist));
}

int32_t TruncHeading(float v) {
  // Written as a negated test so that NaN fails it too. Converting a float outside the int32 range
  // is undefined, and 2.0e9 lies just inside it.
  if (!(v > -2.0e9f && v < 2.0e9f)) return 0;
  return static_cast<int32_t>(v);
}
}  // namespace

// Pushes the aim away from the camera, one unit at a time along the view's forward axis, until its
// heading is within 8192 units (45 degrees) of the view's. Without a view the aim is left alone.
void BallState::KeepAimInView() {
  if (keepAim) return;
  int32_t heading = 0;
  ViewTransform view;
  if (!ViewLink().GetViewHeading(heading) || !ViewLink().GetViewTransform(view)) return;
  for (int i = 0; i < kMaxAimMoves; ++i) {
    // The mask wraps the difference into 0-65535, so 100 units to the negative side reads 65436
    // and passes the second half of the test below.
    const uint32_t off = static_cast<uint32_t>(HeadingBetween(view.eye, gAimTarget) - heading) & 0xFFFFu;
    if (off <= 8192u || off >= 65536u - 8192u) return;
    Vec3 v = view.ToView(gAimTarget);
    v.z += 1.0f;
    gAimTarget = view.ToWorld(v);
  }
}

// Applies the golfer, not the lie: speed grows with the square root of strength, both spins with
// strength itself. Shape 1 with side spin 5 and strength 0.9 gives (10 + 5) x 0.9 = 13.5.
void BallState::ClubLieFactors(int club, float &shotSpeed, float &sideSpin, float &backSpin) {
  if (club == kPutter) return;
  const GolferShotRecord &g = GameLink().CurrentGolfer();
  int shape = 0;
  const float strength = GolferStrength(g, &shape);
  shotSpeed *= std::sqrt(std::max(strength, 0.0f));
  sideSpin = (static_cast<float>(shape) * 10.0f + sideSpin) * strength;
  static constexpr float kSwingSpin[3] = {1.0f, 0.75f, 0.5f};
  backSpin = backSpin * strength * kSwingSpin[std::clamp(g.swingLength, 0, 2)];
}

// Works in a fixed order: aim, club, power, base speed and angle, slope, spin, lie, mishit, then
// velocity and spin. With fromSwing the power comes from the meter and the aim is not touched;
// otherwise it follows from the aim distance. Returns 0 when the aim lay beyond reach and was
// pulled back, else 1.
int BallState::Launch(int autoClub, int fromSwing, int allowExtraReach, float powerOverride, float mishitAmount) {
  BallGameLink &game = GameLink();
  GolferShotRecord &g = game.CurrentGolfer();
  const uint8_t code = static_cast<uint8_t>(surfaceType << 4);
  const bool useSlope = g.custom == 0 || fromSwing == 1 || gNoScatter != 0 || g.effectsOption == 1;
  JW_IdleCursor();  // simulated shots can run long: keep the busy cursor turning

  if (!fromSwing) {
    KeepAimInView();
    // The height is read after KeepAimInView, which may have changed x and y, and before the
    // distance is measured.
    gAimTarget.z = TerrainHeightAt(gAimTarget.x, gAimTarget.y);
  }
  float aimDist = Vec3Length(Vec3Subtract(gAimTarget, position));
  if (!fromSwing) {
    if (g.club == kPutter && aimDist < 0.5f) {
      MoveAimTo(position, 0.5f);
      aimDist = 0.5f;
    } else if (aimDist < 1.0f && !gNoScatter) {
      MoveAimTo(position, 1.0f);
      aimDist = 1.0f;
    }
    if (autoClub) {
      gCurrentLieCode = code;
      game.SetClubByShotType(aimDist);
    }
  }
  // Read only now, because SetClubByShotType may have changed the record's club.
  const int club = std::clamp(g.club, 0, kClubCount - 1);
  const int swing = std::clamp(g.swingLength, 0, 2);

  const float extra = g.rosterIndex == 15 ? 0.09f : 0.05f;
  const float reachDist = static_cast<float>(GetClubDistanceFairway(club, swing));
  const float carry = static_cast<float>(GetClubCarryDistance(club, swing, g.shotSelection));
  const float reach = allowExtraReach ? carry * (1.0f + extra) : carry;

  int result = 1;
  float p = 0.0f;
  if (fromSwing) {
    p = gPowerMeter.swingPower;
  } else {
    if (aimDist > reach) {
      MoveAimTo(position, reach);
      gAimTarget.z = TerrainHeightAt(gAimTarget.x, gAimTarget.y);
      aimDist = reach;
      result = 0;
    }
    if (powerOverride != 0.0f) {
      p = powerOverride;
    } else if (club == kPutter) {
      // Yards to feet: 10 yards make 30. The power is the putt's share of the first kPuttFeet
      // entry that is not shorter than it; beyond the fifth entry the putter's own distance serves
      // instead.
      const float feet = aimDist * 3.0f;
      int i = 0;
      while (i < 5 && kPuttFeet[i] < feet) ++i;
      // A club with no distance gives no power rather than an endless one.
      if (i < 5) p = feet / kPuttFeet[i];
      else p = reachDist > 0.0f ? aimDist / reachDist : 0.0f;
    } else {
      p = carry > 0.0f ? aimDist / carry : 0.0f;
    }
  }
  gAimDistance = aimDist;
  // Speed follows the square root of power, so p = 0.25 gives half the club's speed. It is taken
  // before powerFactor and the 0.02 floor, which change p alone.
  const float sq = p > 0.0f ? std::sqrt(p) : 0.0f;

  if (!fromSwing) {
    if (gPowerMeter.shown) gPowerMeter.SetPower(p, 0, g.rosterIndex);
    ShotBar::UpdateClubText();
  } else {
    p = gPowerMeter.powerFactor * p;
  }

  const float clubSpeed = GetClubLaunchSpeed(club, swing);
  // The negated comparison lifts NaN to the floor as well.
  if (!(p >= 0.02f)) p = 0.02f;
  powerRatio = p;

  Vec3 h = Vec3Subtract(gAimTarget, position);
  float shotSpeed = clubSpeed * sq;

  const LieEffect &lie = LookupLieEffect(code, lieVariant);
  float angle = GetClubLaunchAngle(club, p, lie.backSpinFactor) * kDegToRad;

  float s = (fromSwing ? gPowerMeter.swingSide : gPowerMeter.sideSpinSetting) * p;
  if (swing == 1) s *= 0.88f;
  else if (swing == 2) s *= 0.75f;

  float q = 0.0f, u = 0.0f;
  if (useSlope) {
    const Vec3 n = code == kSurfTee ? Vec3{0.0f, 0.0f, 1.0f} : Vec3Normalize(TerrainNormalAt(position.x, position.y));
    const Vec3 d = Vec3Subtract(gAimTarget, position);
    // Takes out the part of the aim direction along the normal, leaving the line along the ground.
    // Its cross product with the normal points across the slope, so q is the sideways rise over
    // run. A tee counts as level.
    const Vec3 dp = Vec3Subtract(d, Vec3Scale(n, Vec3Dot(n, d)));
    const Vec3 c{dp.y * n.z - dp.z * n.y, dp.z * n.x - dp.x * n.z, dp.x * n.y - dp.y * n.x};
    const float cxy = Vec3LengthXY(c);
    q = cxy > 0.0f ? c.z / cxy : 0.0f;
    if (q != 0.0f) {
      // Shifts the aim sideways: q = 0.1 at a horizontal distance of 100 moves it 2 units, while q
      // = -0.1 moves it only 0.25 the other way.
      float len = 0.2f * q * Vec3LengthXY(h);
      if (q < 0.0f) len *= 0.125f;
      float theta = (h.x != 0.0f || h.y != 0.0f) ? static_cast<float>(AngleFromDelta(h.y, h.x)) * kHeadingToRad : 0.0f;
      theta += kHalfPi;
      if (theta > kTwoPi) theta -= kTwoPi;
      int32_t si = 0, co = 0;
      MATH_sincos(TruncHeading(theta * kRadToHeading), &si, &co);
      h.x += len * static_cast<float>(co) / 65536.0f;
      h.y += len * static_cast<float>(si) / 65536.0f;
    }
    const float dxy = Vec3LengthXY(dp);
    u = dxy > 0.0f ? 0.4f * dp.z / dxy : 0.0f;
    // A rise of 0.25 along the aim gives u = 0.1, cut to 0.0873 (5 degrees). Uphill at that limit
    // costs the full 15% of speed; downhill costs none.
    u = std::clamp(u, -kSlopeClamp, kSlopeClamp);
    if (u > 0.0f) shotSpeed *= 1.0f - (u / kSlopeClamp) * 0.15f;
  }

  launchBackSpin = 0.0f;
  if (club != kPutter) {
    const ClubRecord &rec = GetClubRecord(club, g.shotSelection);
    // The upper bound is raised to the lower one if need be, since std::clamp is undefined when
    // its limits are crossed.
    const float b =
        std::clamp(gPowerMeter.backSpinSetting + rec.backSpinMid, rec.backSpinLow, std::max(rec.backSpinLow, rec.backSpinHigh));
    launchBackSpin = b * sq;
    // At full power, 10 units of back spin above the club's middle value take 3% off the speed,
    // and 10 below add 4%.
    shotSpeed -= (b - rec.backSpinMid) * (b > rec.backSpinMid ? 0.003f : 0.004f) * p * shotSpeed;
    ClubLieFactors(club, shotSpeed, s, launchBackSpin);
  }

  // The two calls differ in the second speed pointer, null in the other branch. A custom golfer's
  // simulated shot with effectsOption other than 1 and gNoScatter off gets neither.
  if ((g.custom == 0 || fromSwing == 1) && !gNoScatter) {
    ApplyLieToShot(code, lieVariant, club, p, &shotSpeed, &shotSpeed, nullptr, nullptr, &launchBackSpin, &s, nullptr);
  } else if (g.effectsOption == 1 || gNoScatter) {
    ApplyLieToShot(code, lieVariant, club, p, &shotSpeed, nullptr, nullptr, nullptr, &launchBackSpin, &s, nullptr);
  }

  if (useSlope) {
    if (altModel) s += q * 30.0f;
    else s += (q < 0.0f ? q * 0.125f : q) * 60.0f;
  }

  if (mishitAmount != 0.0f && !altModel) ApplyLieOutcome(*this, club, mishitAmount, &angle, &s, &h);

  if (club != kPutter) {
    // The effect fades from full at club 0 to nothing at club 19. With s = 50, club 0 has f = 1:
    // 25 less back spin, 18% more speed and 1.5 degrees lower. With s = -50 it also loses 25 back
    // spin, but flies 10% slower and 7 degrees higher.
    const float f = (s / 50.0f) * static_cast<float>(19 - club) / 19.0f;
    if (f <= 0.0f) {
      launchBackSpin += f * 25.0f;
      shotSpeed += f * shotSpeed * 0.1f;
      angle -= f * 7.0f * kDegToRad;
    } else {
      launchBackSpin -= f * 25.0f;
      shotSpeed += f * shotSpeed * 0.18f;
      angle -= f * 1.5f * kDegToRad;
    }
  }

  if (fromSwing) {
    angle *= gPowerMeter.angleFactor;
    shotSpeed -= std::sqrt(std::max(shotSpeed, 0.0f)) * std::min(0.8f * mishitAmount, 1.0f) * 1.2f;
  }

  float total = useSlope ? angle + u : angle;
  // Keeps the tangent below away from its pole at 90 degrees.
  if (total > kSteepest && total < kVertical2) total = kSteepest;

  const Vec3 dir = Vec3Normalize(Vec3{h.x, h.y, Vec3LengthXY(h) * std::tan(total)});
  const Vec3 v = Vec3Scale(dir, shotSpeed);

  if (mishit == -1 && fromSwing) launchBackSpin *= 0.5f;
  if (club == kPutter) launchBackSpin = 0.0f;

  SetVelocity(v);

  float backSpin = launchBackSpin;
  // Only the local value is reduced, by 60% at most, reached at a mishit of 0.8; launchBackSpin
  // keeps the larger figure.
  if (fromSwing) backSpin -= backSpin * std::min(1.25f * mishitAmount, 1.0f) * 0.6f;
  // Finiteness is tested first because std::clamp would let NaN through.
  backSpin = std::isfinite(backSpin) ? std::clamp(backSpin, 0.0f, kSpinCap) : 0.0f;
  // Takes the velocity member, so SetVelocity has to come first.
  SetSpin(velocity, s, backSpin);
  LoadAirConstants();
  return result;
}
