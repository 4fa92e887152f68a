/*
 * Holds two tables of ground physics, the defaults and the rows in force, both indexed by surface
 * code. A static object fills them at start-up; a reset copies the defaults over the current rows
 * and clears the given marks, after which rows may be changed by value or by name. Setting a row
 * by value marks it, and the mark keeps names from changing it until the next reset.
 */
#include "course/physics/surface_physics.h"

#include <cstring>

SurfacePhysics gDefaultSurfacePhysics[16];
SurfacePhysics gSurfacePhysics[16];
bool gSurfacePhysicsGiven[16];

namespace {
struct Row {
  float e, f, d, inches;
  int32_t flag;
};
constexpr Row kDefaults[16] = {
    {0.01f, 1.0f, 1.0f, 2.0f, 1},    // None
    {0.5f, 0.55f, 0.45f, 2.0f, 1},   // Fairway
    {0.15f, 0.9f, 1.5f, 8.0f, 1},    // Sand
    {0.25f, 0.8f, 1.0f, 6.0f, 1},    // Rough
    {0.2f, 0.9f, 1.5f, 7.5f, 1},     // Heavy Rough
    {0.01f, 0.01f, 5.0f, 7.5f, 0},   // Water
    {0.3f, 0.7f, 0.55f, 2.0f, 1},    // Tee
    {0.4f, 0.6f, 0.35f, 1.5f, 1},    // Green
    {0.15f, 0.9f, 1.5f, 7.0f, 1},    // Bunker
    {0.05f, 0.8f, 1.5f, 6.0f, 1},    // OB
    {0.7f, 0.35f, 0.23f, 4.0f, 0},   // Cartpath
    {0.3f, 0.8f, 0.55f, 5.0f, 1},    // Fringe
    {0.14f, 0.8f, 1.5f, 6.0f, 0},    // E.S.H.
    {0.31f, 0.75f, 0.4f, 5.0f, 1},   // further fairway types
    {0.58f, 0.35f, 0.23f, 4.0f, 1},
    {0.4f, 0.7f, 0.6f, 0.2f, 0},
};

void WriteRow(SurfacePhysics &row, float e, float f, float d, float inches, int32_t flag) {
  row.elasticity = e;
  row.friction = f;
  row.dragCoef = d;
  // Inches to yards: 7.5 becomes about 0.208.
  row.length = inches / 36.0f;
  row.flag = flag;
}

struct DefaultsInit {
  DefaultsInit() {
    // Has to come before the reset, which copies the default table.
    TextureDefaults();
    ResetSurfacePhysics();
  }
} gDefaultsInit;
}  // namespace

void TextureDefaults() {
  for (int i = 0; i < 16; ++i) {
    const Row &r = kDefaults[i];
    WriteRow(gDefaultSurfacePhysics[i], r.e, r.f, r.d, r.inches, r.flag);
  }
}

void ResetSurfacePhysics() {
  std::memcpy(gSurfacePhysics, gDefaultSurfacePhysics, sizeof(gSurfacePhysics));
  for (bool &given : gSurfacePhysicsGiven) given = false;
}

void SetSurfacePhysics(int code, float elasticity, float friction, float dragCoef, float lengthInches,
                       int32_t flag) {
  if (code < 0 || code >= 16) return;
  WriteRow(gSurfacePhysics[code], elasticity, friction, dragCoef, lengthInches, flag);
  gSurfacePhysicsGiven[code] = true;
}

void SetSurfacePhysicsByName(int code, const char *name) {
  if (name == nullptr || code < 0 || code >= 16) return;
  // Values the hole gave outright outweigh a name, whichever comes first.
  if (gSurfacePhysicsGiven[code]) return;
  // Hazard and Water copy the current rows 10 and 5, including changes already made to those. The
  // row is not marked as given, so a later name or value can still replace it.
  if (std::strcmp(name, "Plank") == 0) WriteRow(gSurfacePhysics[code], 0.4f, 0.35f, 0.1f, 0.2f, 0);
  else if (std::strcmp(name, "Hazard") == 0) gSurfacePhysics[code] = gSurfacePhysics[10];
  else if (std::strcmp(name, "Water") == 0) gSurfacePhysics[code] = gSurfacePhysics[5];
}

// The shift leaves 0 to 15, so the index needs no check: 0x75 reads row 7.
int32_t SurfacePhysicsFlags(uint8_t surfaceByte) { return gSurfacePhysics[surfaceByte >> 4].flag; }
