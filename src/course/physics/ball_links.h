// What the ball asks of the game and of the view. The game (players, pins,
// course conditions) and the scene (the shot view) install their own links;
// until they do, the ball runs against the stand-ins below, which say what
// they answer.
#pragma once

#include <cstdint>

#include "course/vec3.h"

// The current player's course condition settings, each 0, 1 or 2.
struct CourseConditions {
  int fairwayFirmness = 1;
  int greenSpeed = 1;
  int rough = 0;
};

constexpr int kClubCount = 21;  // clubs 0-19 longest to shortest, 20 the putter
constexpr int kPutter = 20;
constexpr uint32_t kFullBag = (1u << kClubCount) - 1u;

// What a shot reads of the golfer who plays it.
struct GolferShotRecord {
  int club = 0;           // 0-20 (20 the putter)
  int swingLength = 0;    // 0 full, 1 and 2 shorter swings
  int shotSelection = 0;  // chosen shot kind (picks the club table's class)
  int custom = 0;         // a custom-built golfer (own club percents and shape)
  int effectsOption = 0;  // 1: lie effects without the power scatter
  int rosterIndex = 0;
  int drivingDistance = 270;  // roster golfer's driving distance (yards)
  int shotShape = 0;          // roster golfer's shot shape
  int clubDistancePercent[kClubCount] = {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100,
                                         100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
  int clubShape = 0;         // custom golfer's shot shape
  uint32_t bag = kFullBag;   // bit c: club c is in the bag

  // The next club after `club` (shorter) that is in the bag; the club itself
  // when none is.
  int NextClubInBag(int from) const {
    for (int c = from + 1; c < kClubCount; ++c)
      if (bag & (1u << c)) return c;
    return from;
  }
};

class BallGameLink {
 public:
  virtual ~BallGameLink() = default;
  // The pin of the current hole (x, y, height).
  virtual void GetPinPosition(Vec3 &out) = 0;
  // The current player's condition settings.
  virtual CourseConditions GetConditions() = 0;
  // The current player's target point (copied into a ball when its flight
  // begins, as the last good landing).
  virtual void GetTargetPoint(Vec3 &out) = 0;
  // The aim target point of the shot in play.
  virtual void GetAimTargetPoint(Vec3 &out) = 0;
  // The game-wide switch that stops the lie effects and the bounce from
  // drawing random numbers.
  virtual bool ScatterOff() = 0;

  // The rest have stand-in answers, said beside each.
  // The current player's golfer record (stand-in: one default golfer).
  virtual GolferShotRecord &CurrentGolfer();
  // Chooses the current golfer's club for a distance in yards (stand-in:
  // the club IsClubUsableFromLie picks from the ball's lie).
  virtual void SetClubByShotType(float distance);
  // Whether the current player's ball lies on the green or fringe (stand-in:
  // no).
  virtual bool IsBallOnGreenOrFringe() { return false; }
  // The current player's ball uses the alternate ball model (stand-in: no).
  virtual bool CurrentBallAltModel() { return false; }
  // Wind setting 0 calm, 1 light, 2 strong, and the gusty flag (stand-in:
  // calm, steady).
  virtual int WindSetting() { return 0; }
  virtual bool WindGusty() { return false; }
  // The current pin index 0-3 (stand-in: gStandInPinIndex).
  virtual int PinIndex();
  // The two game-wide switches that turn object hits off (stand-in: on).
  virtual bool ObjectHitsOff() { return false; }
};

// A camera's world-to-view transform: offsets from the eye along its right,
// up and forward axes.
struct ViewTransform {
  Vec3 eye;
  Vec3 right{1.0f, 0.0f, 0.0f};
  Vec3 up{0.0f, 0.0f, 1.0f};
  Vec3 forward{0.0f, 1.0f, 0.0f};
  Vec3 ToView(const Vec3 &p) const {
    const Vec3 d = Vec3Subtract(p, eye);
    return {Vec3Dot(d, right), Vec3Dot(d, up), Vec3Dot(d, forward)};
  }
  Vec3 ToWorld(const Vec3 &v) const {
    return Vec3Add(eye, Vec3Add(Vec3Scale(right, v.x), Vec3Add(Vec3Scale(up, v.y), Vec3Scale(forward, v.z))));
  }
};

class ShotViewLink {
 public:
  virtual ~ShotViewLink() = default;
  // The eye point of the current shot view; false when there is no view.
  virtual bool GetShotViewOrigin(Vec3 &out) = 0;
  // The view's heading (65536ths of a turn), camera transform and near
  // distance; false when there is no view (stand-in: none).
  virtual bool GetViewHeading(int32_t &) { return false; }
  virtual bool GetViewTransform(ViewTransform &) { return false; }
  virtual float NearDistance() { return 1.0f; }
};

// What the ball's object test needs of a hole object: its height and image
// ratio (16.16; width = height x ratio) and its image (a shared image of
// another object already resolved).
struct ObjectImage {
  int32_t width = 0, height = 0;
  int32_t originX = 0, originY = 0;  // the base point's pixel
  int bits = 8;                      // 8 or 16
  enum : int { kAlpha4 = 0, kAlpha1 = 1, kAlphaNone = 2 } format = kAlpha4;  // 16-bit pixel kinds
  const uint8_t *pixels8 = nullptr;    // width x height (bits 8)
  const uint16_t *pixels16 = nullptr;  // width x height (bits 16)
};
struct HoleObjectShape {
  int32_t height16 = 0;  // yards, 16.16
  int32_t ratio16 = 0;   // image width over height, 16.16
  ObjectImage image;
};
// Course loading installs the look-up of a type's object record; until a
// hole's objects are loaded there is none and no object is ever hit.
extern bool (*gObjectShapeLookup)(uint8_t type, HoleObjectShape &out);

// The links in use; never null (they fall back to the stand-ins).
BallGameLink &GameLink();
ShotViewLink &ViewLink();
// Installs a link (null puts the stand-in back).
void SetBallGameLink(BallGameLink *link);
void SetShotViewLink(ShotViewLink *link);

// Stand-in game, until the game installs its own: the pin is the hole's pin
// of index gStandInPinIndex (the origin when the hole has none), conditions
// are medium (1, 1, 0), the target and aim points are the pin, scatter is on.
// Stand-in view: there is no shot view yet, so the near-aim flags are never
// set.
extern int gStandInPinIndex;

// Ball globals.
extern int32_t gNoScatter;         // no scatter at all (replays, previews)
extern int32_t gBallReachedGreen;  // set on contact with Green or Fringe
extern Vec3 gLastBallPosition;     // follows the ball until its first bounce
extern int32_t gCupDisabled;       // the cup captures nothing (golfer's search)
extern Vec3 gAimTarget;            // aim point of the shot (x, y, height)
extern float gAimDistance;         // its distance from the ball (yards)

// Pin cells of the current hole (cell index r x W + c, 0 = none) and the
// object-id limit, from the hole header.
extern int32_t gHolePinCells[4];
extern int32_t gObjectIdLimit;

// Hole surface rules set by the hole description: two surface bytes that act
// as out of bounds and one as water (0xFF = none), the special surface byte
// (0 = none) and the water behaviour switch (on unless Water is marked
// non-standard).
extern uint8_t gHoleOBCode1;
extern uint8_t gHoleOBCode2;
extern uint8_t gHoleWaterCode;
extern uint8_t gHoleSpecialCode;
extern int32_t gWaterBehaviour;
// Puts the hole surface rules back to their defaults.
void ResetHoleSurfaceRules();

inline bool ScatterSuppressed() { return gNoScatter != 0 || GameLink().ScatterOff(); }
