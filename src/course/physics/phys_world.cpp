/*
 * Models the air and the ball's aerodynamics in yard units: height and temperature give pressure
 * and density, and curves of coefficient over spin, one per speed key, give drag and lift.
 * BuildAeroTables has to succeed before the lookups return more than their fixed fallbacks; after
 * that, a lookup blends the two curves whose keys enclose the speed. LoadPhysWorld reads command
 * lines and sends heights and temperatures through the setters, so pressure and density follow
 * them, while gravity is written straight into the world.
 */
#include "course/physics/phys_world.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "sys/util/util.h"

PhysicsWorld gPhysicsWorld;
BallAero gBallAero;

PhysicsWorld::PhysicsWorld() : gravity(1.0936f * 9.81f), temperature(15.0f), heightAsl(0.0f) { Recompute(); }

void PhysicsWorld::Recompute() {
  // The factor is 1/7000, so pressure falls by a factor of e for every 7000 m: 101325 Pa at 0 m,
  // about 37275 Pa at 7000 m.
  pressure = static_cast<float>(101325.0 * std::exp(-static_cast<double>(heightAsl) * 0.00014285714285714287));
  const double yd3 = 1.0936 * 1.0936 * 1.0936;
  // Ideal gas law with 287 as the gas constant of air and 273 added to reach kelvin. Dividing by
  // the cubic yards in a cubic metre gives kilograms per cubic yard: at 15 C and 0 m, 1.226
  // becomes about 0.937.
  airDensity = static_cast<float>(static_cast<double>(pressure) /
                                  ((static_cast<double>(temperature) + 273.0) * 287.0) / yd3);
}

void PhysicsWorld::SetHeightAsl(float metres) {
  heightAsl = metres;
  Recompute();
}

void PhysicsWorld::SetTemperature(float celsius) {
  temperature = celsius;
  Recompute();
}

// inverseMass is a literal, 1 / 0.04593, so a change of mass has to change both. The radius is
// 0.84 inches turned into yards, about 0.0233.
BallAero::BallAero()
    : mass(0.04593f), inverseMass(21.772262f), radius(0.84f / 36.0f), area(0.0f), rollFactor(0.0f) {
  area = 3.1415927f * radius * radius;
  rollFactor = 1.0f / (radius * 2.5132742f);
}

// The tables own their curves; copying a BallAero is deleted, so no two of them free the same
// curve.
BallAero::~BallAero() { ClearAeroTables(*this); }

namespace {
struct CurveSpec {
  float speedMps;
  int count;
  float points[8][2];  // (rpm, coefficient)
};

// Rows must stay in ascending speed, because Lookup searches the keys in order. The row count is
// repeated as a literal in BuildAeroTables, and an AeroTable has room for 10.
const CurveSpec kDragCurves[] = {
    {14.0f, 7, {{0, 0.5f}, {1000, 0.47f}, {1900, 0.375f}, {2700, 0.4f}, {3750, 0.41f}, {4600, 0.525f}, {6290, 0.545f}}},
    {21.9f, 7, {{0, 0.355f}, {1000, 0.355f}, {1840, 0.3f}, {2850, 0.35f}, {3750, 0.37f}, {4600, 0.44f}, {6290, 0.46f}}},
    {30.5f, 7, {{0, 0.255f}, {1000, 0.265f}, {1890, 0.265f}, {2850, 0.305f}, {3750, 0.315f}, {4600, 0.37f}, {6290, 0.39f}}},
    {39.0f, 6, {{0, 0.255f}, {1000, 0.265f}, {1890, 0.265f}, {3750, 0.285f}, {4600, 0.325f}, {6290, 0.35f}}},
    {47.2f, 4, {{0, 0.265f}, {2850, 0.265f}, {4600, 0.31f}, {6290, 0.323f}}},
    {55.5f, 5, {{0, 0.26f}, {1890, 0.265f}, {2850, 0.275f}, {4600, 0.3f}, {6290, 0.305f}}},
    {89.0f, 3, {{0, 0.265f}, {2850, 0.265f}, {6290, 0.275f}}},
};

// There is no 55.5 m/s row here, so lift between 47.2 and 89 m/s is blended across that whole gap.
// At the lowest speed, slow spin gives negative lift.
const CurveSpec kLiftCurves[] = {
    {14.0f, 7, {{0, -0.3f}, {1100, -0.12f}, {1880, 0.205f}, {2850, 0.275f}, {3750, 0.39f}, {4600, 0.42f}, {6290, 0.45f}}},
    {21.9f, 8, {{0, 0}, {1000, 0.155f}, {1880, 0.225f}, {2850, 0.268f}, {3750, 0.341f}, {4600, 0.362f}, {6290, 0.405f}, {7000, 0.425f}}},
    {30.5f, 8, {{0, 0}, {1000, 0.14f}, {1880, 0.19f}, {2850, 0.22f}, {3750, 0.28f}, {4600, 0.305f}, {6290, 0.35f}, {7000, 0.38f}}},
    {39.0f, 8, {{0, 0}, {1000, 0.118f}, {1880, 0.165f}, {2850, 0.185f}, {3750, 0.235f}, {4600, 0.26f}, {6290, 0.302f}, {7000, 0.325f}}},
    {47.2f, 8, {{0, 0}, {1000, 0.11f}, {1880, 0.14f}, {2850, 0.165f}, {3750, 0.195f}, {4600, 0.22f}, {6290, 0.265f}, {7000, 0.285f}}},
    {89.0f, 4, {{0, 0}, {1000, 0.09f}, {6290, 0.17f}, {7000, 0.18f}}},
};

constexpr float kCurveMinStep = 1.0f;

// On a failed allocation the curves made so far stay in the table; the caller frees them.
bool FillTable(AeroTable &table, const CurveSpec *specs, int n) {
  for (int k = 0; k < n; ++k) {
    Curve *curve = CurveCreate(specs[k].count, kCurveMinStep);
    if (curve == nullptr) return false;
    CurvePoint *points = CurvePoints(curve);
    for (int p = 0; p < specs[k].count; ++p) {
      // Revolutions per minute become revolutions per second: 2850 is stored as 47.5.
      points[p].x = specs[k].points[p][0] / 60.0f;
      points[p].y = specs[k].points[p][1];
    }
    table.keys[k] = specs[k].speedMps * 1.0936f;
    table.curves[k] = curve;
    table.count = k + 1;
  }
  return true;
}

// Goes over all the slots, whatever count says, and nulls each one, so a second call frees nothing
// twice.
void ClearTable(AeroTable &table) {
  for (Curve *&c : table.curves) {
    if (c != nullptr) JW_MemFreePtr(c);
    c = nullptr;
  }
  table.count = 0;
}

// Linear blend over speed, held at the end curves outside the keys. For 20 yd/s between the keys
// 15.31 and 23.95, with curve values 0.5 and 0.355, the result is 0.5 - 0.145 * 4.69 / 8.64, about
// 0.421.
float Lookup(const AeroTable &t, float s, float w, float empty) {
  if (t.count <= 0) return empty;
  const int n = t.count;
  // Written as a negation so that a speed that is not a number also takes the first curve.
  if (!(s > t.keys[0])) return CurveEvaluate(t.curves[0], w);
  if (s >= t.keys[n - 1]) return CurveEvaluate(t.curves[n - 1], w);
  // A table with one key has already returned above, so i - 1 and i both name curves here. The
  // search stops at the first key above s.
  int i = 1;
  while (i < n - 1 && !(s < t.keys[i])) ++i;
  const float a = CurveEvaluate(t.curves[i - 1], w);
  const float b = CurveEvaluate(t.curves[i], w);
  const float step = t.curves[0]->minSpan;
  const float dt = s - t.keys[i - 1];
  const float span = t.keys[i] - t.keys[i - 1];
  // Just above a key the lower curve is used unblended. The second test also skips the division
  // for keys that lie too close together.
  if (dt < step || span <= step) return a;
  return a + (b - a) * dt / span;
}
}  // namespace

int BuildAeroTables(BallAero &aero) {
  // Frees any earlier curves first; FillTable overwrites the pointers without looking at them.
  ClearAeroTables(aero);
  if (!FillTable(aero.drag, kDragCurves, 7) || !FillTable(aero.lift, kLiftCurves, 6)) {
    // Lift may fail after drag was built, so both tables are emptied.
    ClearAeroTables(aero);
    return 2;
  }
  return 0;
}

void ClearAeroTables(BallAero &aero) {
  ClearTable(aero.drag);
  ClearTable(aero.lift);
}

float DragCoefficientAt(const BallAero &aero, float speed, float spin) { return Lookup(aero.drag, speed, spin, 0.4f); }
float LiftCoefficientAt(const BallAero &aero, float speed, float spin) { return Lookup(aero.lift, speed, spin, 0.3f); }

float SpinLiftFactor(float spinRate) {
  // The alternate model has no lift table of its own: it takes the lift of
  // the ball's table at the middle speed key (30.5 m/s).
  if (!(spinRate > 0.0f)) return 0.0f;
  // The speed equals the table's third key, so that curve's value comes back unblended. Until
  // gBallAero has its tables, the result for a positive spin is the 0.3 fallback.
  return LiftCoefficientAt(gBallAero, 30.5f * 1.0936f, spinRate);
}

namespace {
std::string Upper(std::string_view s) {
  std::string out(s);
  // toupper is undefined for negative values, which a plain char can hold, hence the unsigned
  // cast.
  for (char &c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// False for a value that is not a number, so such input is refused as out of range.
bool InRange(float v, float lo, float hi) { return v >= lo && v <= hi; }
}  // namespace

// Lines take effect as they are read, so after a return of 1 the changes from earlier lines
// remain. Commands and units match in either case.
int LoadPhysWorld(PhysicsWorld &world, PhysLineSource &reader, const PhysLoadContext &context) {
  std::string line;
  while (reader.ReadLine(line)) {
    // The first whitespace-separated token is the command, what follows the
    // separator after it the parameters.
    size_t b = 0;
    while (b < line.size() && std::isspace(static_cast<unsigned char>(line[b]))) ++b;
    size_t e = b;
    while (e < line.size() && !std::isspace(static_cast<unsigned char>(line[e]))) ++e;
    if (e == b) continue;
    const std::string command = Upper(std::string_view(line).substr(b, e - b));
    // Drops just one separator; sscanf skips further blanks before the number.
    const std::string rest = e < line.size() ? line.substr(e + 1) : std::string();
    if (command == "END") break;
    if (command == "REM") continue;
    const bool height = command == "HEIGHTASL", temp = command == "TEMPERATURE", grav = command == "GRAVITY";
    if (!height && !temp && !grav) {
      LogSinkLine(context.log, "IGNORED unrecognized command <" + command + " " + rest + ">\n");
      continue;
    }
    float value = 0.0f;
    char unitBuf[64] = {};
    // Both a number and a unit are required: "300" alone yields 1 and counts as too few. The width
    // of 63 leaves room for the terminator.
    if (std::sscanf(rest.c_str(), "%f %63s", &value, unitBuf) < 2) {
      LogSinkParamCount(context.log, command, rest, 2);
      if (!context.tolerant) return 1;
      continue;
    }
    const std::string unit = Upper(unitBuf);
    bool known = true;
    float v = value;
    if (height) {
      // Feet go through yards to metres: 300 FT is 100 yards, then 91.44 m.
      if (unit == "FT") v = value * (1.0f / 3.0f) * 0.9144f;
      else if (unit == "Y") v = value * 0.9144f;
      else known = unit == "M";
    } else if (temp) {
      if (unit == "F") v = (value - 32.0f) * 5.0f / 9.0f;
      else known = unit == "C";
    } else {
      // Gravity is kept in yards per second squared: 9.81 MPS2 becomes about 10.73.
      if (unit == "FTPS2") v = value * (1.0f / 3.0f);
      else if (unit == "MPS2") v = value * 1.0936f;
      else known = false;
    }
    if (!known) {
      LogSinkLine(context.log, "ERROR line <" + command + rest + "> unrecognized units <" + unitBuf + ">\n");
      // Gravity with an unknown unit is dropped. A height or temperature goes on with its number
      // unconverted, taken as metres or Celsius.
      if (grav) continue;
    }
    // A value outside the plausible range would make every flight
    // meaningless (at -273 C the air is infinitely dense): keep the old one.
    if (height) {
      if (!InRange(v, kMinHeightAslM, kMaxHeightAslM)) {
        LogSinkFloatRange(context.log, command, rest, "heightAsl", v, kMinHeightAslM, kMaxHeightAslM);
        continue;
      }
      world.SetHeightAsl(v);
    } else if (temp) {
      if (!InRange(v, kMinTemperatureC, kMaxTemperatureC)) {
        LogSinkFloatRange(context.log, command, rest, "temperature", v, kMinTemperatureC, kMaxTemperatureC);
        continue;
      }
      world.SetTemperature(v);
    } else {
      if (!(v > 0.0f && v <= kMaxGravity)) {
        LogSinkFloatRange(context.log, command, rest, "gravity", v, 0.0, kMaxGravity);
        continue;
      }
      // Pressure and density do not depend on gravity, so nothing is recomputed.
      world.gravity = v;
    }
  }
  return 0;
}
