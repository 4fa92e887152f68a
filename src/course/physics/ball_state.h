// The whole simulated state of one golf ball and the code that moves it:
// flight through the air, ground contact, bounce, roll, the cup and coming
// to rest. Yards and seconds; vectors are (x, y, height) with x and y the
// grid's horizontal axes. Spin in revolutions per second.
//
// Every caller drives a simulation in the same order: copy the player's ball
// (whole record and CopyContacts), place it, Launch, SwapWind, BeginFlight,
// then while IsInFlight one Step(0.025) in the air or two Step(0.0125) while
// rolling; the step logic ends the shot in ComeToRest.
//
// The record is stored in saved shots and sent to other players, so its
// layout is fixed (896 bytes, offsets pinned below); WriteBallRecord and
// ReadBallRecord give it its little-endian byte form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "course/vec3.h"

struct ContactRecord {
  int32_t objectCell;  // -1: empty
  Vec3 position;
  float flightTime;
  float hitOffset;     // 0 on the object image's centre line, 1 at its edge
  float objectHeight;  // yards
  float objectWidth;   // yards
};
static_assert(sizeof(ContactRecord) == 32);

// Lie variant flags.
enum : uint8_t {
  kLieNestled = 1,  // nestled (rough) or plugged (sand, bunker)
  kLieSunk = 2,     // sunk down in rough
  kLieBuried = 4,   // buried (heavy rough, bunker)
};

struct BallState {
  uint8_t surfaceType = 0;
  uint8_t prevSurfaceType = 0;
  uint8_t lieVariant = 0;
  uint8_t onGround = 0;
  uint8_t inCup = 0;
  uint8_t passedPin = 0;
  uint8_t keepAim = 0;
  uint8_t waterNearAim = 0;
  uint8_t sandNearAim = 0;
  uint8_t hitBigTree = 0;
  uint8_t hitObject = 0;
  uint8_t lastObjectType = 0;
  uint8_t slopeClass = 0;
  uint8_t prevSlopeClass = 0;
  uint8_t moving = 0;
  uint8_t descending = 0;
  uint8_t bounceCount = 0;
  uint8_t rolling = 0;
  uint8_t lipHit = 0;
  uint8_t fastAtUpdate = 0;
  uint8_t probeMode = 0;
  uint8_t inWater = 0;
  uint8_t rimDone = 0;
  uint8_t bigObject = 0;
  uint8_t lowHit = 0;
  Vec3 gravity;
  float airDensity = 0.0f;
  float spinLift = 0.0f;
  float liftFactor = 0.0f;
  float dragFactorLow = 0.0f;
  float dragFactorHigh = 0.0f;
  float dragK = 0.0f;
  float flightTime = 0.0f;
  float pinDistance = 0.0f;
  float holedSpeed = 0.0f;
  Vec3 position;
  Vec3 groundPoint;
  Vec3 prevPosition;
  Vec3 prevGroundPoint;
  Vec3 lastGoodLanding;
  float speed = 0.0f;
  float spinRate = 0.0f;
  float contactSpeed = 0.0f;
  Vec3 velocity;
  Vec3 prevVelocity;
  Vec3 spinVector;
  Vec3 spinAxis;
  Vec3 wind;
  ContactRecord contacts[20] = {};
  float launchBackSpin = 0.0f;
  uint32_t reserved = 0;
  uint8_t lipCount = 0;
  uint8_t slowCount = 0;
  Vec3 launchPosition;
  uint32_t hitFlagstick = 0;
  int32_t mishit = 0;
  float powerRatio = 0.0f;
  uint32_t altModel = 0;
  float slopeAlong = 0.0f;
  float slopeAcross = 0.0f;

  BallState();
  // A ball left all zero, for a global that must not run the physics
  // world's set-up before it exists (its first launch fills it).
  struct Unset {};
  explicit constexpr BallState(Unset) {}

  void ResetFlight();
  void LoadAirConstants();
  void ClearContacts();
  void CopyContacts(const BallState &from);
  void ResetMotionFlags();
  void SetPosition(const Vec3 &p);
  void PlaceOnTee(Vec3 &oldPos, const Vec3 &p);
  void PlaceInCup(Vec3 &oldPos, const Vec3 &pinPos);
  void SetVelocity(const Vec3 &v);
  void SetSpinVector(const Vec3 &s);
  // Takes the 25 state bytes a replay record keeps.
  void CopyShotRecord(const uint8_t *state) { std::memcpy(&surfaceType, state, 25); }
  void SetSpin(const Vec3 &dir, const float &sideSpin, const float &backSpin);
  void SwapWind(Vec3 &old, const Vec3 &w);
  int IsInFlight() const { return moving; }
  void BeginFlight();

  BallState &Step(float dt);
  BallState &AlternateStep(float dt);
  void ApplyGroundFriction(float friction, float rollDrag, Vec3 normal, float dt, float contactFactor,
                           float spinFactor);

  void UpdatePhase();
  void ResolveGroundContact();
  void Bounce(const Vec3 &normal, float normalSpeed, const Vec3 &pinOffset);
  void AlternateBounce(const Vec3 &normal, float normalSpeed, const Vec3 &pinOffset);
  void RollSurfaceTransition(uint8_t previousCode, uint8_t code);

  void ComeToRest();
  void RestSlopeClass(const Vec3 &pin);
  void ValidateLieVariant();
  void ResolveFinalLie();

  // Turns the shot (club, swing values, aim, lie, slope) into the ball's
  // velocity and spin. Returns 1 when the aim target was kept, 0 when it was
  // pulled back to the club's reach.
  int Launch(int autoClub, int fromSwing, int allowExtraReach, float powerOverride, float mishitAmount);
  // Moves the aim forward in the shot view until it lies within 45 degrees
  // of the view's heading.
  void KeepAimInView();
  // The golfer's strength and shot shape applied to a non-putter shot.
  void ClubLieFactors(int club, float &shotSpeed, float &sideSpin, float &backSpin);

  // Whether the ball hit the object of the cell (object collision and its
  // deflection; see ball_objects.cpp).
  int CheckObjectCollision(const Vec3 &pos, const Vec3 &prevPos, int32_t cellX, int32_t cellY);
  // Changes velocity and spin for a hit on an object of the type at hit
  // offset f (0 on the image's centre line, 1 at its edge), height and width
  // in yards.
  void DeflectOffObject(uint8_t type, float hitOffset, float objectHeight, float objectWidth);
  // A hit taken: its marks (a low hit, a big object, the object's type)
  // and, unless the ball only probes, its deflection.
  void TakeObjectHit(uint8_t type, float hitOffset, float objectHeight, float objectWidth);
};

static_assert(sizeof(BallState) == 896);
static_assert(offsetof(BallState, gravity) == 28);
static_assert(offsetof(BallState, position) == 76);
static_assert(offsetof(BallState, speed) == 136);
static_assert(offsetof(BallState, velocity) == 148);
static_assert(offsetof(BallState, spinVector) == 172);
static_assert(offsetof(BallState, wind) == 196);
static_assert(offsetof(BallState, contacts) == 208);
static_assert(offsetof(BallState, launchBackSpin) == 848);
static_assert(offsetof(BallState, lipCount) == 856);
static_assert(offsetof(BallState, launchPosition) == 860);
static_assert(offsetof(BallState, hitFlagstick) == 872);
static_assert(offsetof(BallState, mishit) == 876);
static_assert(offsetof(BallState, powerRatio) == 880);
static_assert(offsetof(BallState, altModel) == 884);
static_assert(offsetof(BallState, slopeAlong) == 888);
static_assert(offsetof(BallState, slopeAcross) == 892);

// Simulated time after which any shot has ended: real ones end long before.
constexpr float kMaxShotSeconds = 90.0f;

constexpr size_t kBallRecordSize = 896;
// Little-endian byte form of the record (padding bytes written as 0).
void WriteBallRecord(const BallState &ball, uint8_t out[kBallRecordSize]);
// Reads the byte form of a saved or received ball. Non-finite values read
// as 0. A record no game can have written is refused (false, the ball left
// as it was): gravity not straight down within the physics world's limits,
// air constants of an atmosphere the world does not accept, a surface code
// above 15, or positions, speeds, spin, wind or shot time beyond the bounds
// below, so that every accepted ball comes to rest; or a contact record whose
// cell lies below -1 (none), whose hit offset lies outside 0..1 or whose
// object measures below 0 or beyond the bound below.
bool ReadBallRecord(BallState &ball, const uint8_t in[kBallRecordSize]);
constexpr float kMaxRecordCoord = 20000.0f;  // yards from the hole's centre, each axis
constexpr float kMaxRecordSpeed = 500.0f;    // yd/s
constexpr float kMaxRecordSpin = 1000.0f;    // rev/s
constexpr float kMaxRecordWind = 100.0f;     // yd/s
constexpr float kMaxObjectYards = 32768.0f;  // an object's height (16.16 yards); its width at most the square

// Condition-adjusted surface values (surface byte = code x 16).
float SurfaceFriction(uint8_t code);
float SurfaceRollDrag(uint8_t code);
float SurfaceBounce(uint8_t code);
float SurfaceSpinRetention(uint8_t code);

// The alternate step's spin surface velocity: 0.8 pi r |s| unit(s x n).
Vec3 SpinSurfaceVelocity(const Vec3 &spin, const Vec3 &normal);

struct GridCell {
  int32_t x, y;
};
// Cell of a ball position (origin - x, origin + y, truncated).
GridCell BallGridCell(const Vec3 &position);
// 1 x < 0, 2 x >= width, 4 y >= depth, 8 y < 0.
int GridCellOutCode(const GridCell &cell);

struct ObjectImage;
// Pixel of an object image for offsets (ox across, oy up, yards) from the
// object's base, for an object w wide and h high.
void ObjectImagePoint(const ObjectImage &img, float ox, float oy, float w, float h, int32_t &px, int32_t &py);
// Whether the pixel lies inside the image and is opaque.
bool ObjectImageHit(const ObjectImage &img, int32_t px, int32_t py);

// Repeatable pseudo-random bits: the fractional part of v times 2^32,
// truncated, low 32 bits.
uint32_t FractionBits(float v);
