// Club performance: the two built-in tables of club records (standard and
// alternate ball model, five shot classes of 21 clubs each), the putt speed
// tables, and the readers that turn a club, a swing length and a shot
// selection into distances, launch angle and launch speed.
#pragma once

#include <cstdint>

#include "course/physics/ball_links.h"

struct ClubRecord {
  int32_t carry;        // yards reached with full power
  int32_t maxDistance;  // largest distance (shown, used for club choice)
  int32_t launchAngle;  // degrees
  float launchSpeed;    // yards per second at full power
  float backSpinLow;
  float backSpinMid;  // back spin with the spin setting at 0
  float backSpinHigh;
  float sideSpinLow;   // side spin range of the spin selector
  float sideSpinHigh;
  int32_t difficulty;  // computer golfer's difficulty points
};

constexpr int kClubClasses = 5;
constexpr int kClubsPerClass = 21;
extern const ClubRecord kStandardClubs[kClubClasses * kClubsPerClass];
extern const ClubRecord kAlternateClubs[kClubClasses * kClubsPerClass];

// Putt distances in feet and the speeds (yd/s) of each model.
constexpr int kPuttTableSize = 6;
extern const float kPuttFeet[kPuttTableSize];
extern const float kPuttSpeedStandard[kPuttTableSize];
extern const float kPuttSpeedAlternate[kPuttTableSize];

// Lie code (surface byte) of the ball the club is chosen for.
extern uint8_t gCurrentLieCode;

// Class of a shot selection: 4 and 10 -> 1, 5 -> 2, 6 -> 3, 11 -> 4, else 0.
int ClubClassOf(int shotSelection);

// The current player's record of the club; with raw the table entry itself,
// otherwise a per-club copy with carry and maximum scaled by the golfer's
// club distance percent.
const ClubRecord &GetClubRecord(int club, int shotSelection, int raw = 0);
float ClubRecordLowDelta(const GolferShotRecord &player);
float ClubRecordHighDelta(const GolferShotRecord &player);

int ScaleDistanceByShotType(int distance, int swingLength);
int GetClubDistanceFairway(int club, int swingLength);
int GetClubMaxDistanceFairway(int club, int swingLength);
int GetClubMaxDistance(int club, int swingLength, int shotSelection);
int GetClubCarryDistance(int club, int swingLength, int shotSelection);
// Degrees.
float GetClubLaunchAngle(int club, float power, float lieFactor);
// Yards per second; the putter's comes from the putt table at gAimDistance.
float GetClubLaunchSpeed(int club, int swingLength);

// The golfer's strength (distance multiplier) and shot shape.
float GolferStrength(const GolferShotRecord &g, int *shape = nullptr);

int IsClubUsableFromLie(const GolferShotRecord &g, uint8_t lieCode, float distance, int useMaxDistance);

struct BallState;
// A quick launch toward target without a swing (aiming the player, placing
// the ball).
void ClubLaunchSetup(BallState &ball, const Vec3 &target, const GolferShotRecord &g);

// Small built-in club index: per club 0-21 the club number, its class-0 carry
// and maximum distance and its launch angle (club 21: no club).
struct ClubIndexEntry {
  uint16_t club;
  uint16_t carry;
  uint16_t maxDistance;
  uint16_t launchAngle;
};
static_assert(sizeof(ClubIndexEntry) == 8);
const ClubIndexEntry *ClubIndexRecord(int club);
