// The wind's speed during play: a base value and a gust, each a
// GustingValue that wanders between its limits, summed into gWindSpeed
// (0..30). The game holds the direction; the view turns the two into the
// wind vector of every shot.
#pragma once

#include <cstdint>

class GustingValue {
 public:
  GustingValue() = default;
  virtual ~GustingValue() = default;
  virtual void ScheduleNext();
  virtual void Retarget();
  // Moves the value on to the frame tick; true when a new target was drawn.
  virtual bool Update();

  void SetRange(int32_t min, int32_t max);
  void SetRampTime(int32_t ms) { rampTime = ms; }
  void SetHoldTime(int32_t ms);

  int32_t reserved = 0;
  int32_t current = 0;
  int32_t start = 0;
  int32_t target = 0;
  int32_t minimum = 0;
  int32_t maximum = 0;
  int32_t holdTime = -1;  // ms between changes; -1 never changes
  int32_t rampTime = 0;   // ms from start to target; below 1 jumps at once
  uint32_t rampStart = 0;
  uint32_t nextChange = 0;
};

extern int32_t gWindSpeed;             // current wind value, 0..30
extern GustingValue *gWindBase;        // null until a round sets the wind up
extern GustingValue *gWindGust;

// Updates both values; their sum limited to 0..30 (0 before set-up).
int32_t CurrentWindValue();
// Configures both values from the current player's wind setting and gusty
// flag (creating them when missing), then lets the ambience follow.
void SetupWindForRound();
// Destroys both values (end of a game, shut-down).
void FreeWind();

// The ambience follows the wind (setting 0 calm, 1 light, 2 strong). The
// sound side installs the hook; until it does, nothing changes.
extern void (*gSetAmbientMixHook)(int32_t windSetting);
void SetAmbientMix(int32_t windSetting);
