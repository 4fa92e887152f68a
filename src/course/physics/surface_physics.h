// Ground physics per surface code: how a ball bounces and rolls on it and
// whether it counts as a playable landing. The default table is filled once;
// the current table is reset from it before every hole and the hole's
// description may then change rows.
#pragma once

#include <cstdint>

struct SurfacePhysics {
  float elasticity;  // 0.0-1.0
  float friction;    // 0.0-1.0
  float dragCoef;    // 0.0-10.0, roll drag
  float length;      // stopping-speed length in yards (given in inches)
  int32_t flag;      // 1: playable surface
};
static_assert(sizeof(SurfacePhysics) == 20);

extern SurfacePhysics gDefaultSurfacePhysics[16];
extern SurfacePhysics gSurfacePhysics[16];
// Rows the hole gave by value (SetSurfacePhysics) since the last reset; a
// name no longer changes them.
extern bool gSurfacePhysicsGiven[16];

// Fills the default table (program start).
void TextureDefaults();
// Copies the defaults into the current table and clears the given marks
// (before each hole).
void ResetSurfacePhysics();
// Writes row code (< 16) and marks it as given; the length is given in
// inches.
void SetSurfacePhysics(int code, float elasticity, float friction, float dragCoef, float lengthInches,
                       int32_t flag);
// "Plank", "Hazard" (copy of row 10) and "Water" (copy of row 5) change the
// row unless it is marked as given; other names, a null name or a code of 16
// or more change nothing.
void SetSurfacePhysicsByName(int code, const char *name);
// The playable flag of the row of a surface byte (code x 16).
int32_t SurfacePhysicsFlags(uint8_t surfaceByte);
