/*
 * Carries a golf ball from launch through flight, bounces and roll to rest, and turns its state
 * into a fixed byte record and back. BeginFlight prepares a shot; Step then integrates motion and
 * hands over to UpdatePhase, which settles ground contact, the cup, objects, stopping, out of
 * bounds and water. Contact leads to a bounce, a roll or the cup, and ComeToRest clears the moving
 * flag, after which further steps do nothing. A second set of equations, chosen by altModel,
 * shares two program-wide values. Scatter is drawn from the ball's own numbers, so equal inputs
 * give equal draws.
 */
#include "course/physics/ball_state.h"
#include "course/physics/play_codes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "course/course_grid.h"
#include "course/physics/ball_links.h"
#include "course/physics/lie_effect.h"
#include "course/physics/phys_world.h"
#include "course/physics/surface_physics.h"
#include "course/terrain.h"
#include "gfx/cora/gfx_math.h"
#include "scene/view_angle.h"
#include "sys/util/rand.h"

namespace {
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kHeadingToRad = 9.5873802e-05f;  // 2 pi / 65536
constexpr float kRadToHeading = 10430.378f;      // 65536 / 2 pi
// A ball no more than this far above the terrain counts as touching it.
constexpr float kContactGap = 0.03f;
// Within kCupRadius a ball may drop or jump off the rim; from there out to kLipRadius a slow one
// is only turned.
constexpr float kCupRadius = 0.06f;
constexpr float kLipRadius = 0.0806f;

// The alternate model's rest timer and its last lift direction: one value
// each for the whole program.
float gAltRestTimer = 0.0f;
Vec3 gAltLiftDir;

// The range test also fails for NaN, which therefore gives 0 instead of an undefined conversion.
int32_t Trunc32(float v) {
  if (!(v > -2.0e9f && v < 2.0e9f)) return 0;
  return static_cast<int32_t>(v);
}

// The outputs are cosine first, then sine, while MATH_sincos fills sine first; keep the argument
// order in mind when calling.
void SinCosHeading(float radians, float &c, float &s) {
  int32_t si, co;
  MATH_sincos(Trunc32(radians * kRadToHeading), &si, &co);
  c = static_cast<float>(co) / 65536.0f;
  s = static_cast<float>(si) / 65536.0f;
}

// Takes y before x, as atan2 does, and scales the 65536-per-turn angle to radians.
float HeadingOf(float y, float x) { return static_cast<float>(AngleFromDelta(y, x)) * kHeadingToRad; }

// The heading of the ball's motion: 0 while it has no horizontal velocity.
float VelocityHeading(const Vec3 &v) {
  if (v.x == 0.0f && v.y == 0.0f) return 0.0f;
  return HeadingOf(v.y, v.x);
}

// Whether the 27 x 27 block around a cell holds any object other than the
// cell's own (a quick answer before the ordered scan): from the hole's summed
// object counts, or when they are not built for this hole by a pass over the
// block in storage order.
bool ObjectsNear(const GridCell &own) {
  if (gTerrain.cells == nullptr) return false;
  const int32_t inBlock = ObjectCellsIn(own.x - 13, own.y - 13, own.x + 13, own.y + 13);
  if (inBlock == 0) return false;
  if (inBlock > 0) {
    const uint8_t b = CellObjectAt(own.x, own.y);  // 0 outside the grid
    // The ball's own cell is taken out of the count if it holds an object: a count of 1 that is
    // the own cell gives 1 > 1, so nothing is near.
    return inBlock > ((b >= 1 && b <= 127) ? 1 : 0);
  }
  // Reached when the count is negative, that is, not available for this hole.
  const int32_t c0 = std::max(own.x - 13, 0), c1 = std::min(own.x + 13, gTerrain.width - 1);
  const int32_t r0 = std::max(own.y - 13, 0), r1 = std::min(own.y + 13, gTerrain.depth - 1);
  for (int32_t r = r0; r <= r1; ++r) {
    const TerrainCell *row = gTerrain.cells + static_cast<size_t>(r) * gTerrain.width;
    for (int32_t c = c0; c <= c1; ++c)
      if (row[c].object >= 1 && row[c].object <= 127 && (c != own.x || r != own.y)) return true;
  }
  return false;
}

Vec3 PinPosition() {
  Vec3 pin;
  GameLink().GetPinPosition(pin);
  return pin;
}
}  // namespace

// Returns the fraction as 32 binary places, from which callers take a remainder as a repeatable
// draw: 0.25 gives 0x40000000. A negative fraction wraps (-0.25 gives 0xC0000000), and passing
// through int64_t keeps that conversion defined.
uint32_t FractionBits(float v) {
  if (!std::isfinite(v)) return 0;
  const float f = v - std::trunc(v);
  const int64_t t = static_cast<int64_t>(static_cast<double>(f) * 4294967296.0);
  return static_cast<uint32_t>(t);
}

// A hole code of 0xFF means the hole has none of its own, and with gWaterBehaviour at 0 no code
// counts as water.
bool IsWaterCode(uint8_t code) {
  return gWaterBehaviour != 0 && (code == kSurfWater || (gHoleWaterCode != 0xFF && code == gHoleWaterCode));
}

bool IsOBCode(uint8_t code) {
  return code == kSurfOB || (gHoleOBCode1 != 0xFF && code == gHoleOBCode1) ||
         (gHoleOBCode2 != 0xFF && code == gHoleOBCode2);
}

GridCell BallGridCell(const Vec3 &p) {
  // Columns run against world x and rows run with world y: with halfWidth 100, x = 30 falls in
  // column 70.
  const float gx = gTerrain.halfWidth - p.x, gy = gTerrain.halfDepth + p.y;
  // A position no cell can hold lies outside the grid.
  if (!(gx > -1.0e8f && gx < 1.0e8f) || !(gy > -1.0e8f && gy < 1.0e8f)) return {-1, -1};
  // The casts drop the fraction toward zero, so a value between -1 and 0 also gives cell 0.
  return {static_cast<int32_t>(gx), static_cast<int32_t>(gy)};
}

// Returns 0 inside the grid and one bit per side crossed otherwise, so a corner combines two: cell
// (-1, -1) gives 1 + 8 = 9.
int GridCellOutCode(const GridCell &cell) {
  int code = 0;
  if (cell.x < 0) code |= 1;
  if (cell.x >= gTerrain.width) code |= 2;
  if (cell.y >= gTerrain.depth) code |= 4;
  if (cell.y < 0) code |= 8;
  return code;
}

// ---- condition-adjusted surface values ----

float SurfaceFriction(uint8_t code) {
  // The high four bits of a surface code select its table row; the ball stores that row number and
  // shifts it back into a code when needed.
  const float f = gSurfacePhysics[code >> 4].friction;
  const CourseConditions cc = GameLink().GetConditions();
  // -1 matches neither adjustment, so surfaces without a condition keep the table value, as does
  // setting 1.
  int setting = -1;
  if (code == kSurfGreen || code == kSurfFringe) setting = cc.greenSpeed;
  else if (code == kSurfFairway) setting = cc.fairwayFirmness;
  if (setting == 0) return f * 0.85f;
  if (setting == 2) return f * 1.15f;
  return f;
}

float SurfaceRollDrag(uint8_t code) {
  const float d = gSurfacePhysics[code >> 4].dragCoef;
  const CourseConditions cc = GameLink().GetConditions();
  if (code == kSurfGreen || code == kSurfFringe) {
    if (cc.greenSpeed == 0) return d * 0.87f;
    if (cc.greenSpeed == 2) return d * 1.3f;
    return d;
  }
  // Unlike friction, the fairway's table value belongs to setting 0 here; 1 and 2 both raise the
  // drag.
  if (code == kSurfFairway) {
    if (cc.fairwayFirmness == 1) return d * 1.3f;
    if (cc.fairwayFirmness == 2) return d * 1.5f;
    return d;
  }
  if (code == kSurfRough || code == kSurfHeavyRough) return cc.rough == 1 ? d * 1.4f : d;
  return d;
}

// Sand and bunker values can be negative, down to -0.75. The bounce then leaves part of the inward
// speed in place, so the ball stays pressed into the surface instead of rebounding.
float SurfaceBounce(uint8_t code) {
  const float e = gSurfacePhysics[code >> 4].elasticity;
  const CourseConditions cc = GameLink().GetConditions();
  int setting = -1;
  if (code == kSurfGreen || code == kSurfFringe) setting = cc.greenSpeed;
  else if (code == kSurfFairway) setting = cc.fairwayFirmness;
  else if (code == kSurfSand || code == kSurfBunker) return std::fmax(e - 0.75f, -0.75f);
  if (setting == 0) return e * 1.15f;
  if (setting == 2) return e * 0.75f;
  return e;
}

// Bounce passes this value, times the steepness of the impact, as the friction of its contact
// stage, so it decides how strongly spin and ground act on each other.
float SurfaceSpinRetention(uint8_t code) {
  const CourseConditions cc = GameLink().GetConditions();
  if (code == kSurfGreen) return cc.greenSpeed == 0 ? 0.7f : (cc.greenSpeed == 2 ? 0.9f : 0.8f);
  if (code == kSurfFringe) return 0.6f;
  if (code == kSurfFairway) return cc.fairwayFirmness == 0 ? 0.45f : (cc.fairwayFirmness == 2 ? 0.6f : 0.52f);
  return 0.15f;
}

// The size, 0.8 pi times radius times spin rate, is 40 percent of the ball's rim speed; the
// direction is at right angles to both spin and normal.
Vec3 SpinSurfaceVelocity(const Vec3 &spin, const Vec3 &normal) {
  const Vec3 dir = Vec3Normalize(Vec3Cross(spin, normal));
  return Vec3Scale(dir, 0.8f * kPi * gBallAero.radius * Vec3Length(spin));
}

// ---- record and lifecycle ----

BallState::BallState() {
  // ResetFlight does not touch onGround, so a new ball gets it here. The contacts' cells are set
  // to the free mark -1 by that same call.
  onGround = 1;
  for (ContactRecord &c : contacts) {
    c.objectCell = 0;
    c.position = {};
  }
  ResetFlight();
}

void BallState::ResetFlight() {
  Vec3Set(gravity, 0.0f, 0.0f, -gPhysicsWorld.gravity);
  position = velocity = prevVelocity = spinVector = wind = {};
  contactSpeed = spinRate = speed = 0.0f;
  // The density must be loaded before the factors below, which multiply by it, and spinRate must
  // already be 0 for the lift lookup.
  LoadAirConstants();
  spinLift = SpinLiftFactor(spinRate);
  liftFactor = gBallAero.area * spinLift * airDensity / 2.0f;
  dragFactorLow = gBallAero.area * 0.1f * airDensity / 2.0f;
  dragFactorHigh = gBallAero.area * 7.5f * airDensity / 2.0f;
  mishit = 0;
  launchBackSpin = 0.0f;
  reserved = 0;
  lipCount = slowCount = 0;
  powerRatio = 0.0f;
  hitFlagstick = 0;
  ClearContacts();
  ResetMotionFlags();
  // Every reset goes back to the main model. altModel has to be set afterwards, and before
  // SetSpinVector, for the lift factor to follow the new spin.
  altModel = 0;
  slopeAlong = slopeAcross = 0.0f;
}

// dragK has the mass divided in already; the main model multiplies it by coefficients looked up at
// each step.
void BallState::LoadAirConstants() {
  airDensity = gPhysicsWorld.airDensity;
  dragK = gBallAero.area * airDensity / (2.0f * gBallAero.mass);
}

// -1 marks a slot free. The object check stops at the first such slot, so clearing them empties
// the list.
void BallState::ClearContacts() {
  hitObject = 0;
  for (ContactRecord &c : contacts) c.objectCell = -1;
}

// The copied hits are taken again when this ball's flight time equals a recorded one.
void BallState::CopyContacts(const BallState &from) { std::memcpy(contacts, from.contacts, sizeof(contacts)); }

void BallState::ResetMotionFlags() {
  // Starts far above a real distance to the pin, so that the first measurement is not taken as
  // having passed it.
  pinDistance = 100000.0f;
  holedSpeed = 0.0f;
  rolling = moving = rimDone = descending = inWater = inCup = passedPin = 0;
}

// A non-finite point is ignored and the ball stays put. The previous points are set as well, so no
// movement appears between the old place and the new.
void BallState::SetPosition(const Vec3 &p) {
  if (!Vec3IsFinite(p)) return;
  position = groundPoint = prevPosition = prevGroundPoint = p;
  surfaceType = TerrainSurfaceDetailAt(p.x, p.y) >> 4;
  descending = 0;
}

// oldPos is filled before anything changes. A non-finite p leaves the ball where it is, yet
// motion, flags and contacts are still cleared, and the surface becomes tee without asking the
// terrain.
void BallState::PlaceOnTee(Vec3 &oldPos, const Vec3 &p) {
  oldPos = position;
  if (Vec3IsFinite(p)) position = prevGroundPoint = groundPoint = launchPosition = prevPosition = p;
  velocity = spinVector = spinAxis = {};
  speed = spinRate = 0.0f;
  ResetMotionFlags();
  surfaceType = kSurfTee >> 4;
  lieVariant = 0;
  onGround = 1;
  slopeClass = prevSlopeClass = 0;
  ClearContacts();
}

void BallState::PlaceInCup(Vec3 &oldPos, const Vec3 &pinPos) {
  PlaceOnTee(oldPos, pinPos);
  surfaceType = kSurfGreen >> 4;
  // Must follow PlaceOnTee, whose flag reset clears inCup.
  inCup = 1;
}

void BallState::SetVelocity(const Vec3 &v) {
  velocity = Vec3IsFinite(v) ? v : Vec3{};
  speed = Vec3Length(velocity);
}

// The one setter that keeps vector, axis and rate in step. The alternate model also needs its lift
// factor renewed, since it does not look lift up at each step.
void BallState::SetSpinVector(const Vec3 &s) {
  spinVector = Vec3IsFinite(s) ? s : Vec3{};
  spinAxis = Vec3Normalize(spinVector);
  spinRate = Vec3Length(spinVector);
  if (altModel) {
    spinLift = SpinLiftFactor(spinRate);
    liftFactor = gBallAero.area * airDensity * 0.5f * spinLift;
  }
}

void BallState::SetSpin(const Vec3 &dir, const float &sideSpin, const float &backSpin) {
  // Back spin turns about the horizontal axis at right angles to dir, side spin about the
  // vertical: dir (0, 1) with back spin b gives (b, 0, side).
  const Vec3 h = Vec3Normalize(Vec3{dir.y, -dir.x, 0.0f});
  SetSpinVector(Vec3{h.x * backSpin, h.y * backSpin, sideSpin});
}

void BallState::SwapWind(Vec3 &old, const Vec3 &w) {
  old = wind;
  wind = Vec3IsFinite(w) ? w : Vec3{};
}

// Call this after position, velocity and spin are set. It clears the hitObject flag but not the
// contact list, so contacts copied from another ball survive to be replayed.
void BallState::BeginFlight() {
  flightTime = 0.0f;
  ResetMotionFlags();
  hitObject = bounceCount = lipCount = lipHit = 0;
  hitFlagstick = 0;
  waterNearAim = sandNearAim = hitBigTree = lieVariant = slowCount = 0;
  // The slope of the lie being played from is kept before the class is cleared for the coming
  // rest.
  prevSlopeClass = slopeClass;
  slopeClass = 0;
  launchPosition = prevPosition = groundPoint = prevGroundPoint = position;
  // Until the ball passes over acceptable ground, the target point stands in as the last good
  // landing.
  GameLink().GetTargetPoint(lastGoodLanding);
  gBallReachedGreen = 0;
  moving = 1;
  // moving has to be set first, because UpdatePhase returns early for a resting ball. At flight
  // time 0 the contact code clears onGround, so it is set again afterwards.
  UpdatePhase();
  onGround = 1;
  fastAtUpdate = 0;
  gAltRestTimer = 0.0f;
}

// ---- integration ----

namespace {
// Whatever state a shot was started from, it ends: one still moving after
// kMaxShotSeconds comes to rest where it is.
void EndOverlongShot(BallState &b) {
  if (b.moving && b.flightTime >= kMaxShotSeconds) b.ComeToRest();
}
}  // namespace

// Works on the velocity of the ball's contact point: f is the friction, c the decay rate of spin,
// and p and q weight the effect on velocity and on spin. When the ball rolls without slipping, vc
// is zero and only the decay by c remains.
void BallState::ApplyGroundFriction(float f, float c, Vec3 n, float dt, float p, float q) {
  const Vec3 spinBefore = spinVector;
  const float circumference = 2.0f * kPi * gBallAero.radius;
  const float surfaceSpeed = circumference * spinRate;
  const Vec3 t = Vec3Normalize(Vec3Cross(spinAxis, n));
  const Vec3 u = Vec3Scale(t, -surfaceSpeed);
  const Vec3 vc = Vec3Add(velocity, u);
  // Kept for UpdatePhase, which will not stop a main-model ball while its contact point still
  // slips fast.
  contactSpeed = Vec3Length(vc);
  const Vec3 force = Vec3Scale(vc, 0.45f * f * p);
  velocity = Vec3Subtract(velocity, Vec3Scale(force, dt));
  const Vec3 qv = Vec3Cross(Vec3DivScalar(vc, circumference), n);
  spinVector = Vec3Subtract(spinVector, Vec3Scale(qv, f * q * dt));
  spinVector = Vec3Subtract(spinVector, Vec3Scale(spinVector, c * dt));
  spinRate = Vec3Length(spinVector);
  // A spin that this stage drives above 170 is discarded, and half of the spin from before is used
  // instead.
  if (spinRate > 170.0f) {
    spinVector = Vec3Scale(spinBefore, 0.5f);
    spinRate = Vec3Length(spinVector);
  }
  spinAxis = Vec3Normalize(spinVector);
}

BallState &BallState::Step(float dt) {
  if (!moving) return *this;
  if (altModel) return AlternateStep(dt);
  const float cd = DragCoefficientAt(gBallAero, speed, spinRate);
  prevPosition = position;
  prevGroundPoint = groundPoint;
  prevVelocity = velocity;
  // Gravity points down, so g is its positive size.
  const float g = -gravity.z;
  Vec3 a;
  if (!rolling) {
    const Vec3 vr = Vec3Subtract(velocity, wind);
    const float vrl = Vec3Length(vr);
    const float cl = LiftCoefficientAt(gBallAero, speed, spinRate);
    const Vec3 &s = spinAxis;
    // The cd terms oppose the motion relative to the air; the cl terms are the cross product of
    // that motion with the spin axis, which gives lift and curve. The factor vrl makes both grow
    // with the square of the speed.
    a.x = -dragK * vrl * (cd * vr.x + cl * (vr.y * s.z - vr.z * s.y)) + gravity.x;
    a.y = -dragK * vrl * (cd * vr.y + cl * (vr.z * s.x - vr.x * s.z)) + gravity.y;
    a.z = -dragK * vrl * (cd * vr.z + cl * (vr.x * s.y - vr.y * s.x)) + gravity.z;
    if (spinRate > 0.0f) {
      float s2 = spinRate - spinRate * cd * dt * 0.1f;
      // Spin below 1 is dropped to 0, so the slow decay does not drag on without end.
      if (s2 < 1.0f) s2 = 0.0f;
      spinVector = Vec3Scale(spinAxis, s2);
      spinAxis = Vec3Normalize(spinVector);
      spinRate = Vec3Length(spinVector);
    }
  } else {
    Vec3 ground;
    const float h = TerrainHeightNormalAt(position.x, position.y, ground);
    const Vec3 w4 = Vec3Scale(wind, 0.25f);
    const Vec3 n = Vec3Normalize(ground);
    const uint8_t code = static_cast<uint8_t>(surfaceType << 4);
    const float rollDrag = SurfaceRollDrag(code);
    const float friction = SurfaceFriction(code);
    const float stopLen = gSurfacePhysics[surfaceType & 15].length;
    if (inCup) {
      const Vec3 pin = PinPosition();
      const float bottom = h - 1.5f / 36.0f;
      // Each step halves the distance to the pin's axis and to a floor 1.5/36 below the ground.
      // From ground level the depth is 0.75/36, then 1.125/36, which passes the 1/36 at which
      // UpdatePhase ends the shot. Flight time does not advance here.
      position = {(pin.x + position.x) / 2.0f, (pin.y + position.y) / 2.0f, (bottom + position.z) / 2.0f};
      UpdatePhase();
      if (moving && position.z <= bottom) ComeToRest();
      return *this;
    }
    const float d = std::fabs(position.z - h);
    float gn = 0.0f, rd = 0.0f, fr = 0.0f;
    if (!(n.z < 0.0f)) {
      // gn is negative, so the terms -n.x * gn and -n.y * gn below push the ball the way the
      // normal leans, which is downhill.
      gn = -g * n.z;
      fr = friction * n.z;
      rd = rollDrag * n.z;
      // Below 15 times the stopping speed the drag grows with the square of slow / speed, joining
      // smoothly at both ends: 1 at slow and 15 * 15 = 225 at stopLen. With stopLen 0.1, a speed
      // of 0.5 gives k = 3 and nine times the drag.
      const float slow = 15.0f * stopLen;
      if (speed <= slow) {
        if (speed > stopLen) {
          const float k = slow / speed;
          rd *= k * k;
        } else {
          rd *= 225.0f;
        }
      }
    }
    ApplyGroundFriction(fr, rd, n, dt, rd + 2.0f, rd + 1.0f);
    const Vec3 vr = Vec3Subtract(velocity, w4);
    const float vrl = Vec3Length(vr);
    a.x = -dragK * vrl * cd * vr.x - n.x * gn * fr - rd * velocity.x;
    a.y = -dragK * vrl * cd * vr.y - n.y * gn * fr - rd * velocity.y;
    // Above the contact gap this equals -g * (1 - n.z), which is zero on level ground; within the
    // gap it eases the vertical speed away.
    a.z = d > kContactGap ? -g - gn : -velocity.z;
  }
  velocity = Vec3Add(velocity, Vec3Scale(a, dt));
  flightTime += dt;
  // The position moves with the already updated velocity, so swapping these lines would change
  // every trajectory.
  position = Vec3Add(position, Vec3Scale(velocity, dt));
  speed = Vec3Length(velocity);
  if (!Vec3IsFinite(position) || !Vec3IsFinite(velocity) || !Vec3IsFinite(spinVector)) {
    // Nothing sane can follow from here: the ball stops where it last was.
    position = Vec3IsFinite(prevPosition) ? prevPosition : Vec3{};
    ComeToRest();
    return *this;
  }
  // Must come before UpdatePhase, which overwrites prevSurfaceType. The change it sees is the one
  // found at the end of the previous step.
  if (rolling) RollSurfaceTransition(static_cast<uint8_t>(prevSurfaceType << 4), static_cast<uint8_t>(surfaceType << 4));
  UpdatePhase();
  // Stops following the ball once a bounce is counted, and so keeps the last point before the
  // first bounce.
  if (bounceCount == 0) gLastBallPosition = position;
  EndOverlongShot(*this);
  return *this;
}

BallState &BallState::AlternateStep(float dt) {
  if (!moving) return *this;
  prevPosition = position;
  prevGroundPoint = groundPoint;
  prevVelocity = velocity;
  float lift = 0.0f, groundDrag = 0.0f;
  Vec3 w, normalForce;
  if (rolling) {
    // Holds the flight time at which rolling began; 0 means that no roll is being timed.
    if (gAltRestTimer == 0.0f) gAltRestTimer = flightTime;
    w = Vec3Scale(wind, 0.05f);
    const Vec3 n = Vec3Normalize(TerrainNormalAt(position.x, position.y));
    const uint8_t code = static_cast<uint8_t>(surfaceType << 4);
    groundDrag = SurfaceRollDrag(code);
    if (code != kSurfGreen) {
      // Off the green, drag rises with speed and, after five seconds of rolling, with time. At
      // speed 15 after 15 seconds, late is 1 and the factor is 0.7 * (1 + 3.5 + 1) = 3.85.
      const float late = 0.1f * (flightTime - gAltRestTimer - 5.0f);
      const float t = late > 0.0f ? late : 0.0f;
      groundDrag = groundDrag * 0.7f * (1.0f + 7.0f * std::fmin(speed, 30.0f) / 30.0f + t);
    }
    normalForce = Vec3Scale(n, -Vec3Dot(n, gravity));
    // Off the green only 40 percent of the upward support is kept, so weight presses the ball
    // down, and ResolveGroundContact lifts it back to the surface.
    if (code != kSurfGreen) normalForce.z *= 0.4f;
    float s2 = spinRate - gBallAero.rollFactor * speed * gBallAero.inverseMass * groundDrag * dt;
    if (s2 < 1.0f) s2 = 0.0f;
    spinVector = Vec3Scale(Vec3Normalize(spinVector), s2);
    spinRate = Vec3Length(spinVector);
    velocity = Vec3Add(velocity, Vec3Scale(SpinSurfaceVelocity(spinVector, n), dt));
  } else if (!(hitObject && !probeMode)) {
    // After striking an object, a ball that is not probing skips this branch: lift stays 0, and
    // neither the wind nor the spin decay here applies.
    gAltRestTimer = 0.0f;
    w = wind;
    lift = liftFactor;
    float s2 = spinRate - speed * dragFactorLow * gBallAero.rollFactor * gBallAero.inverseMass * dt;
    if (s2 < 1.0f) s2 = 0.0f;
    spinVector = Vec3Scale(Vec3Normalize(spinVector), s2);
    spinRate = Vec3Length(spinVector);
  }
  // The spin axis is left as it was: this model reads the spin vector only,
  // and its bounce sets the axis again.
  const Vec3 &v = velocity;
  const float vl = Vec3Length(v);
  const Vec3 sxv = Vec3Cross(spinVector, v);
  // When spin and velocity give no direction, the last one found stays in use.
  if (sxv.x != 0.0f || sxv.y != 0.0f || sxv.z != 0.0f) gAltLiftDir = Vec3Normalize(sxv);
  const float im = gBallAero.inverseMass;
  Vec3 a = Vec3Add(gravity, normalForce);
  a = Vec3Subtract(a, Vec3Scale(v, dragFactorLow * im * vl));
  // The wind acts as a push of its own, proportional to its strength, instead of being subtracted
  // from the velocity as in the main model.
  a = Vec3Add(a, Vec3Scale(w, dragFactorHigh * im));
  a = Vec3Add(a, Vec3Scale(gAltLiftDir, lift * im * vl * vl));
  // Ground drag is the support force times the surface drag, directed against the motion; a ball
  // standing still has no such direction.
  if (vl > 0.0f) a = Vec3Subtract(a, Vec3Scale(Vec3Normalize(v), Vec3Length(normalForce) * groundDrag));
  const Vec3 dv = Vec3Scale(a, dt);
  position = Vec3Add(position, Vec3Scale(Vec3Add(velocity, dv), dt));
  flightTime += dt;
  velocity = Vec3Add(velocity, dv);
  speed = Vec3Length(velocity);
  if (!Vec3IsFinite(position) || !Vec3IsFinite(velocity) || !Vec3IsFinite(spinVector)) {
    position = Vec3IsFinite(prevPosition) ? prevPosition : Vec3{};
    ComeToRest();
    return *this;
  }
  UpdatePhase();
  if (bounceCount == 0) gLastBallPosition = position;
  EndOverlongShot(*this);
  return *this;
}

// ---- the decision after every step ----

void BallState::UpdatePhase() {
  // This is the surface on entry. ResolveGroundContact may change it, so the out of bounds and
  // water tests further down read it again as now, while the stopping test keeps this one.
  const uint8_t code = static_cast<uint8_t>(surfaceType << 4);
  ValidateLieVariant();
  if (!(IsWaterCode(code) && onGround == 1)) inWater = 0;
  if (!moving) return;

  Vec3 shifted = position;
  // The tested point is pushed half a unit away from the centre on both axes before it is compared
  // with the grid.
  shifted.x = position.x >= 0.0f ? position.x + 0.5f : position.x - 0.5f;
  shifted.y = position.y >= 0.0f ? position.y + 0.5f : position.y - 0.5f;
  if (GridCellOutCode(BallGridCell(shifted)) != 0) {
    // Off the grid there is no ground: the ball flies (a rolling ball falls
    // off the edge) until it is below -6. Left rolling, the ground step
    // would roll it on the outside's level normal with no weight, and every
    // step would look like a new surface and hop it again.
    prevSurfaceType = surfaceType;
    surfaceType = kSurfOB >> 4;
    rolling = 0;
    onGround = 0;
    if (velocity.z <= 0.0f) descending = 1;
    if (position.z <= -6.0f) ComeToRest();
    return;
  }

  // Taken before contact, which can change the speed within the same update.
  fastAtUpdate = speed >= 10.0f;
  // Ground comes before objects, so the object check sees the position after any landing
  // correction.
  ResolveGroundContact();

  if (inCup) {
    const float h = TerrainHeightAt(position.x, position.y) - 1.0f / 36.0f;
    if (altModel || position.z <= h) ComeToRest();
    return;
  }

  // Objects: the ball's own cell first, then the 27 x 27 block around it,
  // column by column.
  const GridCell own = BallGridCell(position);
  bool hit = CheckObjectCollision(position, prevPosition, own.x, own.y) != 0;
  if (!hit && ObjectsNear(own)) {
    // Read straight from the cell map over the part of the block inside
    // the grid, in the same order: near objects every step of every flight
    // runs this scan, the planners' thousands of trial flights among them.
    const int32_t W = gTerrain.width;
    const int32_t c0 = std::max(own.x - 13, 0), c1 = std::min(own.x + 13, W - 1);
    const int32_t r0 = std::max(own.y - 13, 0), r1 = std::min(own.y + 13, gTerrain.depth - 1);
    // The columns the hole's summed counts show empty hold nothing to
    // strike and are passed over (all are read when the counts are not
    // built for this hole).
    const uint32_t columns = ObjectColumnsIn(c0, r0, c1, r1);
    for (int32_t cx = c0; cx <= c1 && !hit; ++cx) {
      if ((columns >> (cx - c0) & 1u) == 0) continue;
      for (int32_t cy = r0; cy <= r1 && !hit; ++cy) {
        if (cx == own.x && cy == own.y) continue;
        const uint8_t b = gTerrain.cells[static_cast<size_t>(cy) * W + cx].object;
        // Only bytes 1 to 127 are objects themselves; larger ones are footprint cells, whose owner
        // is visited at its own cell.
        if (b < 1 || b > 127) continue;
        hit = CheckObjectCollision(position, prevPosition, cx, cy) != 0;
      }
    }
  }
  bool restedOnObject = false;
  if (hit) {
    // A flight without scatter (a replay's preview, the computer golfer's
    // planning) ends where it strikes.
    if (ScatterSuppressed()) {
      ComeToRest();
      restedOnObject = true;
    }
    hitObject = 1;
  }

  if (onGround == 1) {
    const float stopLen = gSurfacePhysics[code >> 4].length;
    // A probing ball pressed into the ground moves only along it: sand gives
    // back less of a bounce than it takes, and each step's fall presses the
    // ball in again by more than sand's stopping speed, a push the ground
    // takes back whole. Counted in, it kept a predicted ball in a bunker
    // creeping down its face, or held in place by the probe's landing
    // search, until the shot's time ran out.
    float alongGround = speed;
    if (probeMode && !rolling && !altModel && speed > stopLen) {
      const Vec3 n = Vec3Normalize(TerrainNormalAt(position.x, position.y));
      const float into = Vec3Dot(velocity, n);
      if (into < 0.0f) alongGround = Vec3Length(Vec3Subtract(velocity, Vec3Scale(n, into)));
    }
    bool stop = false;
    if (alongGround <= stopLen) {
      // The alternate model stops at the 31st slow update. The count runs over the whole shot and
      // does not restart when the ball speeds up again.
      if (altModel) stop = ++slowCount > 30;
      else stop = contactSpeed <= 5.0f * stopLen;
    }
    if (stop) {
      // A draw from 0 to 99 made from the resting place, so the limits below read as percentages:
      // 20 in rough, 30 in heavy rough, 25 in a bunker. The same spot gives the same lie.
      const uint32_t r = FractionBits(position.x * 100.0f) % 100u;
      lieVariant &= static_cast<uint8_t>(~kLieSunk);
      if (code == kSurfRough && r < 20 && !(lieVariant & kLieNestled)) {
        lieVariant |= kLieSunk;
      } else if (code == kSurfHeavyRough && r < 30) {
        lieVariant |= kLieBuried;
      } else if (code == kSurfBunker && r < 25) {
        lieVariant = static_cast<uint8_t>((lieVariant & ~kLieNestled) | kLieBuried);
      }
      // Nestled can only survive in rough, sand or a bunker; elsewhere a mark left by an earlier
      // bounce is removed.
      if (code != kSurfRough && code != kSurfSand && code != kSurfBunker)
        lieVariant &= static_cast<uint8_t>(~kLieNestled);
      ComeToRest();
      return;
    }
  }

  const uint8_t now = static_cast<uint8_t>(surfaceType << 4);
  // A probing ball is let through, so its flight carries on across out of bounds ground.
  if (IsOBCode(now) && onGround && !probeMode) {
    ComeToRest();
    return;
  }
  if (IsWaterCode(now) && onGround) {
    inWater = 1;
    ComeToRest();
    return;
  }
  inWater = 0;
  // A ball stopped by an object this update stays stopped.
  if (!restedOnObject) moving = 1;
}

void BallState::ResolveGroundContact() {
  // Leaves the rolling flag as it is, because Step sinks the ball into the cup only in its rolling
  // branch.
  if (inCup) return;
  // A ball that rolled through this step was on the ground already.
  const bool wasRolling = rolling != 0;
  // Both flags are cleared here and set again only by the outcome found below, so an early return
  // must leave them as it means them.
  onGround = 0;
  rolling = 0;
  // The ground's normal under the ball as it lies now (needed on contact).
  Vec3 ground;
  float h = TerrainHeightNormalAt(position.x, position.y, ground);
  const float groundX = position.x, groundY = position.y;
  float d = position.z - h;

  if (d < 0.0f && moving && probeMode && !wasRolling) {
    // Back along the last step in fifths; each point's height is taken over
    // the ground under where the ball lies at that moment, not under the
    // point itself, as probing shots have always measured it. Only a ball
    // coming down from the air looks for its landing point this way: a
    // rolling ball sinks a little below the ground wherever the slope
    // steepens, and walked back it would return to where it was at every
    // step, held in place until the shot's time ran out.
    const Vec3 back = Vec3Scale(Vec3Subtract(prevPosition, position), 0.2f);
    Vec3 p = position;
    float best = std::fabs(d);
    for (int k = 0; k < 5; ++k) {
      p = Vec3Add(p, back);
      const float ground = TerrainHeightAt(position.x, position.y);
      const float above = p.z - ground;
      // Keeps the point nearest the ground that is not above the gap. Falling from 0.5 above to
      // 0.5 below gives -0.3, -0.1, 0.1 and so on; -0.1 wins, as 0.1 is over the gap.
      if (std::fabs(above) < best && above <= kContactGap) {
        best = std::fabs(above);
        position = p;
        d = above;
        h = ground;
      }
    }
  }

  prevSurfaceType = surfaceType;
  surfaceType = TerrainSurfaceDetailAt(position.x, position.y) >> 4;
  const uint8_t code = static_cast<uint8_t>(surfaceType << 4);

  if (velocity.z < 0.0f) {
    Vec3 origin;
    if (ViewLink().GetShotViewOrigin(origin)) {
      Vec3 aim;
      GameLink().GetAimTargetPoint(aim);
      // Hazards count only once a falling ball has passed three quarters of the way from the view
      // origin to the aim point: beyond 150 for an aim 200 away.
      if (Vec3Length(Vec3Subtract(position, origin)) > 0.75f * Vec3Length(Vec3Subtract(aim, origin))) {
        if (IsWaterCode(code)) waterNearAim = 1;
        if (code == kSurfSand || code == kSurfBunker) sandNearAim = 1;
      }
    }
  }

  // d keeps the depth measured earlier, so lifting the ball here does not hide the contact from
  // the test below.
  if (position.z < h) position.z = h;

  // This runs before the contact test, so it also follows a ball in the air over acceptable
  // ground.
  if (moving && !IsWaterCode(code) && !IsOBCode(code) && code != kSurfESH &&
      !(gHoleSpecialCode != 0 && code == gHoleSpecialCode) && code != kSurfCartpath && SurfacePhysicsFlags(code) != 0)
    lastGoodLanding = position;

  groundPoint = {position.x, position.y, h};

  const Vec3 pin = PinPosition();
  const Vec3 pinOffset = Vec3Subtract(pin, position);
  const float dist = Vec3LengthXY(pinOffset);
  float dc = dist;
  // If the ball is now farther from the pin than a step ago, the earlier, smaller distance is
  // used. A ball that went from 0.05 to 0.30 in one step is therefore still judged as having met
  // the cup.
  if (dist > pinDistance) {
    passedPin = 1;
    dc = pinDistance;
  }
  pinDistance = dist;

  if (d > kContactGap) {
    onGround = 0;
    if (velocity.z <= 0.0f) descending = 1;
    return;
  }

  onGround = 1;
  if (code == kSurfGreen || code == kSurfFringe) gBallReachedGreen = 1;
  if (moving) inCup = 0;
  const float aPin = HeadingOf(pin.y - prevPosition.y, pin.x - prevPosition.x);
  const float aVel = VelocityHeading(velocity);
  // The angle from the ball's course to the pin, brought into 0 to 2 pi: below pi the pin lies on
  // the left, otherwise on the right.
  float delta = aPin - aVel;
  while (delta < 0.0f) delta += kTwoPi;
  while (delta >= kTwoPi) delta -= kTwoPi;

  // After a jump off the rim the cup is ignored until a bounce clears rimDone.
  if (!rimDone && !gCupDisabled) {
    if (dc <= kCupRadius) {
      // q runs from 0 at the centre to 100 at the cup's edge, and the speed at which the ball
      // still drops falls with it from 3.5 to 1.8. At 0.03 from the centre q is 25 and the limit
      // 3.075.
      const float qr = dc / kCupRadius * 10.0f;
      const float q = qr * qr;
      if (speed <= 3.5f - q / (100.0f / (3.5f - 1.8f))) {
        inCup = 1;
        // rolling routes the next Step into its cup branch, where the ball sinks. The alternate
        // model has no such branch and rests at once, so holedSpeed must be saved before that
        // clears the speed.
        rolling = 1;
        onGround = altModel ? 1 : 0;
        holedSpeed = speed;
        if (altModel) ComeToRest();
        return;
      }
      if (speed < 6.0f) {
        float turn = q * kPi * 0.0025f;
        if (delta < kPi) turn = -turn;
        const float heading = aVel + turn;
        // The ball loses speed against a heading turned by up to an eighth of a circle and hops,
        // most strongly at the centre. At speed 5 and q = 25, m is 1.875 + 0.9 = 2.775 and the
        // upward speed 1.425. From speed 6 the ball runs on over the cup.
        const float m = (100.0f - q) / 100.0f * 2.5f + (6.0f - speed + 3.5f) * 0.2f;
        float c, s;
        SinCosHeading(heading, c, s);
        velocity.x -= m * c;
        velocity.y -= m * s;
        velocity.z = (100.0f - q) / 100.0f * 1.9f;
        speed = Vec3Length(velocity);
        rolling = 0;
        onGround = 0;
        rimDone = 1;
        return;
      }
    } else if (dc <= kLipRadius && lipCount < 3 && speed <= 3.5f) {
      const float qr = dc / kCupRadius * 10.0f;
      // The turn is toward the pin: 0.175 radians at the cup's edge and about 0.32 at the lip's
      // outer limit.
      const float turn = qr * qr / 100.0f * 0.175f;
      const float heading = delta >= kPi ? aVel - turn : aVel + turn;
      const float hs = Vec3LengthXY(velocity);
      float c, s;
      SinCosHeading(heading, c, s);
      // The factor 0.7 only shifts the balance toward the vertical part, because the vector is
      // scaled back to the full speed right after.
      velocity.x = 0.7f * hs * c;
      velocity.y = 0.7f * hs * s;
      velocity = Vec3Scale(Vec3Normalize(velocity), speed);
      lipHit = 1;
      ++lipCount;
    }
  } else if (IsWaterCode(code)) {
    velocity = {};
    speed = 0.0f;
    return;
  }

  // The normal was read before the landing search, which may have moved the ball.
  if (position.x != groundX || position.y != groundY) ground = TerrainNormalAt(position.x, position.y);
  const Vec3 n = Vec3Normalize(ground);
  const float vn = Vec3Dot(velocity, n);
  const float threshold = altModel ? 2.0f / 3.0f : 0.333335f;
  // BeginFlight runs this at time 0, when the launch velocity must not be turned into a bounce or
  // a roll.
  if (flightTime == 0.0f) {
    onGround = 0;
    return;
  }
  // Negative vn means motion into the ground. Above the threshold the ball bounces; within it
  // either way, the normal part is removed and the ball rolls. One leaving faster than that stays
  // airborne for the next step.
  if (vn < 0.0f && -vn > threshold) {
    if (altModel) AlternateBounce(n, vn, pinOffset);
    else Bounce(n, vn, pinOffset);
    return;
  }
  if (rimDone) {
    onGround = 0;
    return;
  }
  if (std::fabs(vn) <= threshold) {
    velocity = Vec3Subtract(velocity, Vec3Scale(n, vn));
    speed = Vec3Length(velocity);
    rolling = 1;
    position.z = h;
  }
}

namespace {
// Scatter of a bounce: each component times 1 + (r1 + r2 - m) / 10000 with
// digits of the pin offset and the position.
void ScatterBounce(BallState &b, uint8_t code, const Vec3 &pinOffset) {
  if (ScatterSuppressed()) return;
  const int32_t m = 50 * LookupLieEffect(code, 0).bounceScatter;
  // Also keeps the remainders below from dividing by zero.
  if (m == 0) return;
  const uint32_t um = static_cast<uint32_t>(m);
  auto factor = [&](float a, float c) {
    const int32_t r1 = static_cast<int32_t>(FractionBits(a * 100.0f) % um);
    const int32_t r2 = static_cast<int32_t>(FractionBits(c * 100.0f) % um);
    // r1 + r2 is centred near m. A bounceScatter of 4 gives m = 200, so the factor lies between
    // 0.98 and 1.0198.
    return 1.0f + static_cast<float>(r1 + r2 - m) * 0.0001f;
  };
  const float fx = factor(pinOffset.y, b.position.z);
  const float fy = factor(pinOffset.z, b.position.x);
  const float fz = factor(pinOffset.x, b.position.y);
  b.velocity.x *= fx;
  b.velocity.y *= fy;
  b.velocity.z *= fz;
}
}  // namespace

void BallState::Bounce(const Vec3 &n, float normalSpeed, const Vec3 &pinOffset) {
  const uint8_t code = static_cast<uint8_t>(surfaceType << 4);
  const float rollDrag = SurfaceRollDrag(code);
  const float e = 1.2f * SurfaceBounce(code);
  const Vec3 u = Vec3Normalize(velocity);
  // cosA is 1 for a ball coming straight down on the surface and near 0 for a grazing one.
  const float cosA = Vec3Dot(u, Vec3Scale(n, -1.0f));
  const float keep = SurfaceSpinRetention(code);
  rimDone = 0;
  const float speedBefore = speed;
  float vn = normalSpeed;
  Vec3 normalPart = Vec3Scale(n, vn);
  velocity = Vec3Subtract(velocity, normalPart);
  const Vec3 vt = velocity;
  const float loose = 1.0f - cosA;
  // Friction acts on the tangential velocity alone, with the normal part set aside, as one long
  // step of 0.75.
  ApplyGroundFriction(keep * cosA, loose * rollDrag, n, 0.75f, cosA, loose * loose);
  // Spin has pulled a slow ball backwards: the pull is strengthened and the normal part dropped,
  // so there is no rebound.
  if (speedBefore < 10.0f && Vec3Dot(velocity, vt) < 0.0f) {
    velocity.x *= 1.0f + keep * cosA;
    velocity.y *= 1.0f + keep * cosA;
    normalPart = {};
    vn = 0.0f;
  }
  velocity = Vec3Add(velocity, normalPart);
  // Together with the line above this leaves -e * vn along the normal: vn = -4 with e = 0.5
  // rebounds at 2.
  velocity = Vec3Subtract(velocity, Vec3Scale(n, (1.0f + e) * vn));
  // Keeps 0.51 of the velocity for a straight drop and up to 0.81 for a grazing hit.
  velocity = Vec3Scale(velocity, 0.3f * (1.7f + 1.0f - cosA));
  speed = Vec3Length(velocity);
  ScatterBounce(*this, code, pinOffset);
  ++bounceCount;
  const uint32_t r = FractionBits(100.0f * position.z + pinOffset.y) % 100u;
  const Vec3 u2 = Vec3Normalize(velocity);
  if (1.0f - Vec3Dot(u2, n) < 0.99939f) rolling = 1;
  if (code == kSurfRough && r < 25) lieVariant |= kLieNestled;
  else lieVariant &= static_cast<uint8_t>(~kLieNestled);
}

void BallState::AlternateBounce(const Vec3 &n, float vn, const Vec3 &pinOffset) {
  const uint8_t code = static_cast<uint8_t>(surfaceType << 4);
  const float friction = SurfaceFriction(code);
  const float e = SurfaceBounce(code);
  const Vec3 u = Vec3Normalize(velocity);
  const float c = Vec3Dot(u, n);
  const float cosFixed = static_cast<float>(MATH_cos(Trunc32(c * kRadToHeading))) / 65536.0f;
  const float t = cosFixed != 0.0f ? 1.0f / cosFixed : 0.0f;
  rimDone = 0;
  velocity = Vec3Subtract(velocity, Vec3Scale(n, vn));
  // The clamp bounds f, which reaches 1.8 times the friction at the upper limit of pi / 2.
  const float tl = std::fmin(std::fmax(t, kPi / 4.0f), kPi / 2.0f);
  const float f = (tl - kPi / 4.0f) * 1.8f * friction * 4.0f / kPi;
  velocity = Vec3Add(Vec3Scale(velocity, 1.0f - f), SpinSurfaceVelocity(spinVector, n));
  speed = Vec3Length(velocity);
  float s2 = spinRate - gBallAero.rollFactor * speed * f * 0.3f;
  if (s2 < 1.0f) s2 = 0.0f;
  // Uses the axis from before the bounce, since AlternateStep does not renew it, and then derives
  // it afresh.
  spinVector = Vec3Scale(spinAxis, s2);
  spinRate = Vec3Length(spinVector);
  spinAxis = Vec3Normalize(spinVector);
  velocity = Vec3Add(velocity, Vec3Scale(n, vn));
  velocity = Vec3Subtract(velocity, Vec3Scale(n, (1.0f + e) * vn));
  speed = Vec3Length(velocity);
  ScatterBounce(*this, code, pinOffset);
  ++bounceCount;
  const uint32_t r = FractionBits(100.0f * position.z + pinOffset.y) % 100u;
  // A fast, steep landing can end the shot on the spot: 30 draws in 100 in sand, 15 in a bunker.
  if (t >= 1.1f && speed > 15.0f && ((code == kSurfSand && r < 30) || (code == kSurfBunker && r < 15))) {
    lieVariant = static_cast<uint8_t>((lieVariant & ~kLieBuried) | kLieNestled);
    ComeToRest();
    return;
  }
  if (code == kSurfRough && r < 25) lieVariant |= kLieNestled;
  else lieVariant &= static_cast<uint8_t>(~kLieNestled);
}

void BallState::RollSurfaceTransition(uint8_t previousCode, uint8_t code) {
  // Water and greens are left out, so a putt is not disturbed by the kicks below.
  if (IsWaterCode(code) || code == kSurfGreen) return;
  const float scaled = speed * 297.0f;
  // The speed picks the table entry, which makes the kick repeatable for a given roll; an unusable
  // speed reads entry 0.
  const int32_t idx = (scaled >= 0.0f && scaled < 2.0e9f) ? static_cast<int32_t>(scaled) : 0;
  const uint8_t b = gRandomTable[idx & 255];
  const float newDrag = SurfaceRollDrag(code);
  if (previousCode != code && b > 128) {
    const float oldDrag = SurfaceRollDrag(previousCode);
    if (newDrag > oldDrag && speed > 4.0f * gSurfacePhysics[code >> 4].length) {
      // Running into a surface with more drag trips the ball upward. With drag going from 0.2 to
      // 0.8, k is 0.5: half the horizontal velocity goes, and half the speed is added upward.
      const float k = oldDrag > 0.0f ? std::fmin(newDrag / oldDrag * 0.125f, 0.75f) : 0.75f;
      velocity.z += k * speed;
      velocity.x -= k * velocity.x;
      velocity.y -= k * velocity.y;
    }
    return;
  }
  if (b < 16) {
    const LieEffect &row = LookupLieEffect(code, 0);
    const float e = SurfaceBounce(code);
    const float nf = (static_cast<float>(row.bounceScatter) * e * 4.0f + newDrag * 10.0f) * 10.0f;
    // n caps the draws at 500, which limits the horizontal change to about half of each component.
    int32_t n = nf > 500.0f ? 500 : Trunc32(nf);
    if (n < 1) return;
    const uint32_t un = static_cast<uint32_t>(n);
    const int32_t r1 = static_cast<int32_t>(FractionBits((velocity.y + velocity.z) * 741.0f * 100.0f) % un);
    velocity.x += static_cast<float>(r1 - n / 2) * velocity.x * 0.002f;
    // Uses the x just changed, and the third draw uses both changed components, so the order of
    // these updates is part of the result.
    const int32_t r2 = static_cast<int32_t>(FractionBits((velocity.x + velocity.z) * 593.0f * 100.0f) % un);
    velocity.y += static_cast<float>(r2 - n / 2) * velocity.y * 0.002f;
    const int32_t r3 = static_cast<int32_t>(FractionBits((velocity.y + velocity.x) * 841.0f * 100.0f) % un);
    // Subtracting a quarter of n, not half, makes the kicks lean upward.
    velocity.z += static_cast<float>(r3 - n / 4) * 0.001f * speed;
  }
}

// ---- rest and the final lie ----

void BallState::ComeToRest() {
  velocity = spinVector = spinAxis = {};
  speed = spinRate = 0.0f;
  RestSlopeClass(PinPosition());
  onGround = 1;
  // From here Step returns at once until the next BeginFlight.
  moving = 0;
  // A main-model ball in the cup keeps its sunken height; otherwise the ball is put exactly on the
  // terrain.
  if (!(altModel == 0 && inCup)) position.z = TerrainHeightAt(position.x, position.y);
  surfaceType = TerrainSurfaceDetailAt(position.x, position.y) >> 4;
  // Must follow the surface lookup, because it drops a lie variant that has no row for the current
  // surface.
  ValidateLieVariant();
}

void BallState::RestSlopeClass(const Vec3 &pin) {
  constexpr float kT1 = 0.069926812f;  // tan(4 degrees)
  constexpr float kT2 = kT1 / 3.0f;
  const Vec3 d = Vec3Subtract(pin, position);
  const Vec3 n = Vec3Normalize(TerrainNormalAt(position.x, position.y));
  // Projects the way to the pin onto the ground plane; c lies in the same plane at right angles to
  // it. Height over horizontal length then gives the slope along and across that line.
  const Vec3 dp = Vec3Subtract(d, Vec3Scale(n, Vec3Dot(n, d)));
  const Vec3 c = Vec3Cross(dp, n);
  const float dpl = Vec3LengthXY(dp), cl = Vec3LengthXY(c);
  slopeAlong = (dp.x != 0.0f || dp.y != 0.0f) && dpl > 0.0f ? dp.z / dpl : 0.0f;
  slopeAcross = (c.x != 0.0f || c.y != 0.0f) && cl > 0.0f ? c.z / cl : 0.0f;
  // The steeper of the two directions decides: 2 to 5 along, 6 to 9 across, with the milder
  // classes starting at a third of the 4 degree limit. Along 0.05 and across 0.01 gives 2. On
  // flatter ground nothing is assigned, so the earlier value stays.
  if (std::fabs(slopeAcross) >= std::fabs(slopeAlong)) {
    if (slopeAcross < -kT1) slopeClass = 9;
    else if (slopeAcross >= kT1) slopeClass = 7;
    else if (slopeAcross < -kT2) slopeClass = 8;
    else if (slopeAcross > kT2) slopeClass = 6;
  } else {
    if (slopeAlong < -kT1) slopeClass = 5;
    else if (slopeAlong > kT1) slopeClass = 3;
    else if (slopeAlong < -kT2) slopeClass = 4;
    else if (slopeAlong > kT2) slopeClass = 2;
  }
}

void BallState::ValidateLieVariant() {
  if (lieVariant != 0 && !HasLieEffectRow(static_cast<uint8_t>(surfaceType << 4), lieVariant)) lieVariant = 0;
}

// Moves a resting ball off an object's footprint, working on local copies. If a trial spot is
// unacceptable it returns before anything is stored, so the ball stays where it was.
void BallState::ResolveFinalLie() {
  if (probeMode) return;
  const float limX = gTerrain.halfWidth - 3.0f, limY = gTerrain.halfDepth - 3.0f;
  float x = std::fmin(std::fmax(position.x, -limX), limX);
  float y = std::fmin(std::fmax(position.y, -limY), limY);
  float z = position.z;
  uint8_t s = TerrainSurfaceDetailAt(x, y);
  for (int pass = 0; pass < 2; ++pass) {
    const int32_t cx = Trunc32(gTerrain.halfWidth - x), cy = Trunc32(gTerrain.halfDepth + y);
    const uint8_t b = CellObjectAt(cx, cy);
    if (b == 0) break;
    const int32_t target = FollowFootprintToObject(cy * gTerrain.width + cx);
    if (target < 0) break;
    const uint8_t type = CellObjectByIndex(target);
    // Types 80 to 92, among them the pins, do not push the ball away.
    if (type >= 80 && type <= 92) break;
    // The footprint byte selects a one-unit step; a byte not listed moves the ball toward x = 0.
    // The second pass handles a ball still on a footprint.
    switch (b) {
      case 129: y -= 1.0f; break;
      case 130: y += 1.0f; break;
      case 132: x += 1.0f; break;
      case 133: x += 1.0f, y -= 1.0f; break;
      case 134: x += 1.0f, y += 1.0f; break;
      case 136: x -= 1.0f; break;
      case 137: x -= 1.0f, y -= 1.0f; break;
      case 138: x -= 1.0f, y += 1.0f; break;
      default: x += position.x > 0.0f ? -1.0f : 1.0f; break;
    }
    if (altModel || !inCup) z = TerrainHeightAt(x, y);
    s = TerrainSurfaceDetailAt(x, y);
    if (!TerrainIsInside(x, y) || IsOBCode(s) || IsWaterCode(s) || s == kSurfESH ||
        (gHoleSpecialCode != 0 && s == gHoleSpecialCode) || s == kSurfCartpath)
      return;
  }
  surfaceType = s >> 4;
  position = {x, y, z};
  // Runs again because slope, height and surface belong to the new spot.
  ComeToRest();
}

// ---- byte form ----

namespace {
// Writes low byte first whatever the machine's order. The buffer must have room for the whole
// record, and gaps are filled with zeros so that they do not depend on old memory.
struct Writer {
  uint8_t *p;
  size_t at = 0;
  void U8(uint8_t v) { p[at++] = v; }
  void U32(uint32_t v) {
    for (int k = 0; k < 4; ++k) p[at++] = static_cast<uint8_t>(v >> (8 * k));
  }
  void F(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    U32(u);
  }
  void V(const Vec3 &v) { F(v.x), F(v.y), F(v.z); }
  void Pad(size_t to) {
    while (at < to) p[at++] = 0;
  }
};

// The mirror of Writer. Non-finite floats become 0 here, before the plausibility checks see them.
struct Reader {
  const uint8_t *p;
  size_t at = 0;
  uint8_t U8() { return p[at++]; }
  uint32_t U32() {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= static_cast<uint32_t>(p[at++]) << (8 * k);
    return v;
  }
  float F() {
    const uint32_t u = U32();
    float v;
    std::memcpy(&v, &u, 4);
    return std::isfinite(v) ? v : 0.0f;
  }
  Vec3 V() {
    Vec3 v;
    v.x = F(), v.y = F(), v.z = F();
    return v;
  }
  void Skip(size_t to) { at = to; }
};
}  // namespace

// One byte per field, in record order, expanded by both writer and reader, so reordering it
// changes the format. The list must not run past the offset of gravity, where both continue.
#define BALL_BYTES(X)                                                                                  \
  X(surfaceType) X(prevSurfaceType) X(lieVariant) X(onGround) X(inCup) X(passedPin) X(keepAim)         \
  X(waterNearAim) X(sandNearAim) X(hitBigTree) X(hitObject) X(lastObjectType) X(slopeClass)            \
  X(prevSlopeClass) X(moving) X(descending) X(bounceCount) X(rolling) X(lipHit) X(fastAtUpdate)        \
  X(probeMode) X(inWater) X(rimDone) X(bigObject) X(lowHit)

// The order of the calls is the format, and ReadBallRecord must follow it field by field. Padding
// goes up to the struct's own offsets, so a layout change moves the fields behind it.
void WriteBallRecord(const BallState &b, uint8_t out[kBallRecordSize]) {
  Writer w{out};
#define X(f) w.U8(b.f);
  BALL_BYTES(X)
#undef X
  w.Pad(offsetof(BallState, gravity));
  w.V(b.gravity);
  for (float f : {b.airDensity, b.spinLift, b.liftFactor, b.dragFactorLow, b.dragFactorHigh, b.dragK,
                  b.flightTime, b.pinDistance, b.holedSpeed})
    w.F(f);
  for (const Vec3 *v : {&b.position, &b.groundPoint, &b.prevPosition, &b.prevGroundPoint, &b.lastGoodLanding})
    w.V(*v);
  w.F(b.speed), w.F(b.spinRate), w.F(b.contactSpeed);
  for (const Vec3 *v : {&b.velocity, &b.prevVelocity, &b.spinVector, &b.spinAxis, &b.wind}) w.V(*v);
  for (const ContactRecord &c : b.contacts) {
    w.U32(static_cast<uint32_t>(c.objectCell));
    w.V(c.position);
    w.F(c.flightTime), w.F(c.hitOffset), w.F(c.objectHeight), w.F(c.objectWidth);
  }
  w.F(b.launchBackSpin);
  w.U32(b.reserved);
  w.U8(b.lipCount), w.U8(b.slowCount);
  w.Pad(offsetof(BallState, launchPosition));
  w.V(b.launchPosition);
  w.U32(b.hitFlagstick);
  w.U32(static_cast<uint32_t>(b.mishit));
  w.F(b.powerRatio);
  w.U32(b.altModel);
  w.F(b.slopeAlong), w.F(b.slopeAcross);
}

namespace {
// NaN fails both comparisons and so counts as out of range.
bool Within(float v, float lo, float hi) { return v >= lo && v <= hi; }
bool WithinBox(const Vec3 &v, float limit) {
  return std::fabs(v.x) <= limit && std::fabs(v.y) <= limit && std::fabs(v.z) <= limit;
}

// Whether a record read from outside is one the game can have written.
bool IsPlausibleBall(const BallState &b) {
  // Gravity is the world's, straight down; the air constants come from an
  // atmosphere between the thinnest and the densest the world accepts.
  if (b.gravity.x != 0.0f || b.gravity.y != 0.0f || !(b.gravity.z < 0.0f && b.gravity.z >= -kMaxGravity)) return false;
  // The limits come from the world's own formula: highest and hottest gives the thinnest air,
  // lowest and coldest the densest, with a tenth of a percent left for rounding.
  PhysicsWorld air;
  air.SetHeightAsl(kMaxHeightAslM);
  air.SetTemperature(kMaxTemperatureC);
  const float thinnest = air.airDensity * 0.999f;
  air.SetHeightAsl(kMinHeightAslM);
  air.SetTemperature(kMinTemperatureC);
  const float densest = air.airDensity * 1.001f;
  const float half = gBallAero.area * densest / 2.0f;  // a factor's bound per unit of coefficient
  if (!Within(b.airDensity, thinnest, densest) || !Within(b.dragK, 0.0f, half / gBallAero.mass) ||
      !Within(b.dragFactorLow, 0.0f, half * 0.1f) || !Within(b.dragFactorHigh, 0.0f, half * 7.5f) ||
      !Within(b.spinLift, -1.0f, 1.0f) || !Within(b.liftFactor, -half, half))
    return false;
  // Rows above 15 do not fit the four high bits of a surface code.
  if (b.surfaceType > 15 || b.prevSurfaceType > 15) return false;
  // A shot ends in the step that passes kMaxShotSeconds.
  const float latest = kMaxShotSeconds + 1.0f;
  // The pin distance may be 100000, the starting value set by ResetMotionFlags.
  if (!Within(b.flightTime, 0.0f, latest) || !Within(b.pinDistance, 0.0f, 100000.0f) ||
      !Within(b.holedSpeed, 0.0f, kMaxRecordSpeed) || !Within(b.speed, 0.0f, kMaxRecordSpeed) ||
      !Within(b.contactSpeed, 0.0f, 2.0f * kMaxRecordSpeed) || !Within(b.spinRate, 0.0f, kMaxRecordSpin) ||
      !Within(b.launchBackSpin, -kMaxRecordSpin, kMaxRecordSpin))
    return false;
  for (const Vec3 *p : {&b.position, &b.groundPoint, &b.prevPosition, &b.prevGroundPoint, &b.lastGoodLanding,
                        &b.launchPosition})
    if (!WithinBox(*p, kMaxRecordCoord)) return false;
  // A contact names a cell or none, and holds what a hit measures: a flight
  // played from the record takes its hits again.
  for (const ContactRecord &c : b.contacts)
    if (c.objectCell < -1 || !WithinBox(c.position, kMaxRecordCoord) || !Within(c.flightTime, 0.0f, latest) ||
        !Within(c.hitOffset, 0.0f, 1.0f) || !Within(c.objectHeight, 0.0f, kMaxObjectYards) ||
        !Within(c.objectWidth, 0.0f, kMaxObjectYards * kMaxObjectYards))
      return false;
  // The axis is a unit vector or zero; the small excess allows for rounding.
  return Vec3Length(b.velocity) <= kMaxRecordSpeed && Vec3Length(b.prevVelocity) <= kMaxRecordSpeed &&
         Vec3Length(b.spinVector) <= kMaxRecordSpin && Vec3Length(b.spinAxis) <= 1.001f &&
         Vec3Length(b.wind) <= kMaxRecordWind;
}
}  // namespace

bool ReadBallRecord(BallState &ball, const uint8_t in[kBallRecordSize]) {
  // Reads into a copy, so a refused record leaves the ball as it was, and members the record does
  // not carry keep their values.
  BallState b = ball;
  Reader r{in};
#define X(f) b.f = r.U8();
  BALL_BYTES(X)
#undef X
  r.Skip(offsetof(BallState, gravity));
  b.gravity = r.V();
  for (float *f : {&b.airDensity, &b.spinLift, &b.liftFactor, &b.dragFactorLow, &b.dragFactorHigh, &b.dragK,
                   &b.flightTime, &b.pinDistance, &b.holedSpeed})
    *f = r.F();
  for (Vec3 *v : {&b.position, &b.groundPoint, &b.prevPosition, &b.prevGroundPoint, &b.lastGoodLanding}) *v = r.V();
  b.speed = r.F(), b.spinRate = r.F(), b.contactSpeed = r.F();
  for (Vec3 *v : {&b.velocity, &b.prevVelocity, &b.spinVector, &b.spinAxis, &b.wind}) *v = r.V();
  for (ContactRecord &c : b.contacts) {
    c.objectCell = static_cast<int32_t>(r.U32());
    c.position = r.V();
    c.flightTime = r.F(), c.hitOffset = r.F(), c.objectHeight = r.F(), c.objectWidth = r.F();
  }
  b.launchBackSpin = r.F();
  b.reserved = r.U32();
  b.lipCount = r.U8(), b.slowCount = r.U8();
  r.Skip(offsetof(BallState, launchPosition));
  b.launchPosition = r.V();
  b.hitFlagstick = r.U32();
  b.mishit = static_cast<int32_t>(r.U32());
  b.powerRatio = r.F();
  b.altModel = r.U32();
  b.slopeAlong = r.F(), b.slopeAcross = r.F();
  if (!IsPlausibleBall(b)) return false;
  ball = b;
  return true;
}
