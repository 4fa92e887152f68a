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
};

class ShotViewLink {
 public:
  virtual ~ShotViewLink() = default;
  // The eye point of the current shot view; false when there is no view.
  virtual bool GetShotViewOrigin(Vec3 &out) = 0;
};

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
