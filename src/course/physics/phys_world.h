// The atmosphere the ball flies through and the ball's aerodynamics: gravity,
// air temperature, height above sea level, pressure and density, and the
// drag and lift coefficient tables (one curve over spin per speed key).
#pragma once

#include <cstdint>
#include <string>

#include "course/holes/load_log_sink.h"

struct Curve;

class PhysicsWorld {
 public:
  PhysicsWorld();
  virtual ~PhysicsWorld() = default;

  // Setting the height recomputes pressure and density; setting the
  // temperature recomputes the density.
  void SetHeightAsl(float metres);
  void SetTemperature(float celsius);

  float gravity;      // yards per second squared
  float temperature;  // degrees Celsius
  float heightAsl;    // metres above sea level
  float pressure;     // pascal
  float airDensity;   // kilograms per cubic yard

 private:
  void Recompute();
};

struct AeroTable {
  int32_t count = 0;     // 0-10 speed keys
  float keys[10] = {};   // yards per second, ascending
  Curve *curves[10] = {};  // coefficient over spin (rev/s)
};

class BallAero {
 public:
  BallAero();
  virtual ~BallAero();
  BallAero(const BallAero &) = delete;
  BallAero &operator=(const BallAero &) = delete;

  AeroTable drag;
  AeroTable lift;
  float mass;
  float inverseMass;
  float radius;  // yards
  float area;
  float rollFactor;
};

extern PhysicsWorld gPhysicsWorld;
extern BallAero gBallAero;

// Builds the course's drag and lift tables: 0, or 2 when a curve cannot be
// allocated (everything is then freed and the counts cleared).
int BuildAeroTables(BallAero &aero);
void ClearAeroTables(BallAero &aero);
// 0.4 (drag) or 0.3 (lift) when the table is empty.
float DragCoefficientAt(const BallAero &aero, float speed, float spin);
float LiftCoefficientAt(const BallAero &aero, float speed, float spin);
// The alternate ball model's lift factor for a spin rate.
float SpinLiftFactor(float spinRate);

// Lines of a physics world file, one at a time (line end removed).
class PhysLineSource {
 public:
  virtual ~PhysLineSource() = default;
  virtual bool ReadLine(std::string &line) = 0;
};

struct PhysLoadContext {
  LoadLogSink *log = nullptr;
  bool tolerant = false;
};

// Parses one physics world file into the world: 0, or 1 when a command has
// too few parameters and the load is not tolerant. Values outside the
// plausible range (a temperature at or below absolute zero, gravity not
// above 0, ...) are refused with the range line and the old value kept.
int LoadPhysWorld(PhysicsWorld &world, PhysLineSource &reader, const PhysLoadContext &context);

// Plausible ranges for the file's values.
constexpr float kMinTemperatureC = -90.0f, kMaxTemperatureC = 70.0f;
constexpr float kMinHeightAslM = -500.0f, kMaxHeightAslM = 9000.0f;
constexpr float kMaxGravity = 100.0f;
