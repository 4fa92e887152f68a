/*
 * Feeds known inputs to the physics tables and compares the results with values worked out by hand
 * or recomputed beside the call. Text commands go through a line source into a PhysicsWorld, while
 * the other tests read the aerodynamic, surface and lie tables directly. Much of the input is
 * shared state rather than arguments: gBallAero, gSurfacePhysics, link.conditions, gNoScatter and
 * the random table's index. A test therefore has to set that state before the call it checks. The
 * random outcomes are made predictable by setting gRandomIndex, working out which table bytes will
 * be drawn, then rewinding the index and making the real call.
 */
#include <cmath>
#include <string>
#include <vector>

#include "course/physics/lie_effect.h"
#include "physics_fixture.h"

namespace {

class TablesTest : public PhysicsTest {};

// Hands out a fixed list of strings in order, once. There is no rewind, so a second load needs a
// new object.
class Lines final : public PhysLineSource {
 public:
  explicit Lines(std::vector<std::string> l) : lines_(std::move(l)) {}
  bool ReadLine(std::string &line) override {
    // At the end the caller's string is left as it was, so only the return value tells that the
    // input is over.
    if (next_ >= lines_.size()) return false;
    line = lines_[next_++];
    return true;
  }

 private:
  std::vector<std::string> lines_;
  // Index of the string to hand out next; it stops at lines_.size().
  size_t next_ = 0;
};

TEST_F(TablesTest, PhysicsWorldCommands) {
  // Gravity is held in yards per second squared: 9.81 m/s2 x 1.0936 yards per metre is about
  // 10.728.
  const float defaultGravity = 1.0936f * 9.81f;
  // Heights end up in metres, temperatures in Celsius and gravity in yards: 3000 ft gives 914.4,
  // 59 F gives 15, and 32.2 ft/s2 gives 32.2 / 3 = 10.7333.
  struct Case {
    std::vector<std::string> lines;
    // Decides what a command with too few parameters does. When false, the load stops with result
    // 1 and the TEMPERATURE 25 C after it is not applied; when true, the same error is logged, the
    // load goes on to 25 C and the result is 0.
    bool tolerant;
    int result;
    // Values expected after the load; a command that is absent or refused leaves 0 m, 15 C and
    // standard gravity. Reading ends at END, so the 30 C behind it does not replace 20 C.
    float heightAsl, temperature, gravity;
    // The exact messages in order, line endings included. Unknown units are logged but the number
    // still counts, so 200 KM gives 200. A value out of range is logged and dropped without
    // changing the result. Gravity 0 is refused although the printed range starts at 0, and nan is
    // refused too.
    std::vector<std::string> log;
  } cases[] = {
      {{"HEIGHTASL 3000 FT"}, false, 0, 914.4f, 15.0f, defaultGravity, {}},
      {{"heightasl 100 y"}, false, 0, 91.44f, 15.0f, defaultGravity, {}},
      {{"temperature 59 f"}, false, 0, 0.0f, 15.0f, defaultGravity, {}},
      {{"TEMPERATURE 20 C", "REM anything", "", "END", "TEMPERATURE 30 C"}, false, 0, 0.0f, 20.0f, defaultGravity, {}},
      {{"GRAVITY 32.2 FTPS2"}, false, 0, 0.0f, 15.0f, 10.733333f, {}},
      {{"GRAVITY 9.81 MPS2"}, false, 0, 0.0f, 15.0f, defaultGravity, {}},
      {{"GRAVITY 9.81 G"}, false, 0, 0.0f, 15.0f, defaultGravity,
       {"ERROR line <GRAVITY9.81 G> unrecognized units <G>\n.\r\n"}},
      {{"HEIGHTASL 200 KM"}, false, 0, 200.0f, 15.0f, defaultGravity,
       {"ERROR line <HEIGHTASL200 KM> unrecognized units <KM>\n.\r\n"}},
      {{"GRAVITY 9.81", "TEMPERATURE 25 C"}, false, 1, 0.0f, 15.0f, defaultGravity,
       {"LINE: GRAVITY 9.81\t\tERROR INF command requires 2 parameters.\r\n"}},
      {{"GRAVITY 9.81", "TEMPERATURE 25 C"}, true, 0, 0.0f, 25.0f, defaultGravity,
       {"LINE: GRAVITY 9.81\t\tERROR INF command requires 2 parameters.\r\n"}},
      {{"WIND 5 MPH"}, false, 0, 0.0f, 15.0f, defaultGravity, {"IGNORED unrecognized command <WIND 5 MPH>\n.\r\n"}},
      {{"TEMPERATURE -273 C"}, false, 0, 0.0f, 15.0f, defaultGravity,
       {"LINE: TEMPERATURE -273 C\t\tERROR parameter temperature with value -273.000000 out of valid range "
        "[-90.000000..70.000000]\r\n"}},
      {{"GRAVITY 0 MPS2", "GRAVITY nan MPS2"}, false, 0, 0.0f, 15.0f, defaultGravity,
       {"LINE: GRAVITY 0 MPS2\t\tERROR parameter gravity with value 0.000000 out of valid range [0.000000..100.000000]\r\n",
        "LINE: GRAVITY nan MPS2\t\tERROR parameter gravity with value nan out of valid range [0.000000..100.000000]\r\n"}},
      {{"HEIGHTASL 1e9 M"}, false, 0, 0.0f, 15.0f, defaultGravity,
       {"LINE: HEIGHTASL 1e9 M\t\tERROR parameter heightAsl with value 1000000000.000000 out of valid range "
        "[-500.000000..9000.000000]\r\n"}},
  };
  for (const Case &c : cases) {
    PhysicsWorld world;
    Lines lines(c.lines);
    CollectingLogSink log;
    // The first command doubles as the failure label, so a case needs at least one line.
    EXPECT_EQ(LoadPhysWorld(world, lines, {&log, c.tolerant}), c.result) << c.lines[0];
    EXPECT_NEAR(world.heightAsl, c.heightAsl, 1e-3f) << c.lines[0];
    EXPECT_NEAR(world.temperature, c.temperature, 1e-4f) << c.lines[0];
    EXPECT_NEAR(world.gravity, c.gravity, 1e-4f) << c.lines[0];
    EXPECT_EQ(log.lines, c.log) << c.lines[0];
    // Density is derived from the other values, so it has to stay usable after refused input as
    // well.
    EXPECT_TRUE(std::isfinite(world.airDensity) && world.airDensity > 0.0f) << c.lines[0];
  }
  PhysicsWorld high;
  high.SetHeightAsl(914.4f);
  // Pressure falls exponentially with a scale height of 7000 m: at 914.4 m the factor is
  // exp(-0.1306), about 0.8775, which gives roughly 88917 Pa.
  EXPECT_NEAR(high.pressure, 101325.0 * std::exp(-914.4 / 7000.0), 0.05);
  // Ideal gas law at 288 K with 287 J/(kg K) gives about 1.2259 kg per cubic metre; dividing by
  // 1.0936 cubed turns that into about 0.9373 kg per cubic yard.
  EXPECT_NEAR(PhysicsWorld().airDensity, 101325.0 / (288.0 * 287.0) / (1.0936 * 1.0936 * 1.0936), 1e-5);
}

TEST_F(TablesTest, AeroCoefficients) {
  // Speeds are passed in yards per second, so the 14 m/s key lies at about 15.3. The plain 5.0
  // below is under that key and gets the same lift, with no extrapolation.
  const float mps = 1.0936f;
  EXPECT_FLOAT_EQ(LiftCoefficientAt(gBallAero, 14.0f * mps, 0.0f), -0.3f);
  EXPECT_FLOAT_EQ(LiftCoefficientAt(gBallAero, 5.0f, 0.0f), -0.3f);
  EXPECT_FLOAT_EQ(DragCoefficientAt(gBallAero, 200.0f, 0.0f), 0.265f);
  // Half-way between the 14 and 21.9 m/s keys and half-way between the 0 and
  // 1000 rpm points: 0.485 and 0.355, averaged.
  EXPECT_NEAR(DragCoefficientAt(gBallAero, (14.0f + 21.9f) / 2.0f * mps, 500.0f / 60.0f), 0.42f, 1e-5f);
  // With the tables cleared the look-ups fall back to fixed coefficients, whatever the speed and
  // spin. BuildAeroTables then refills the same global object.
  ClearAeroTables(gBallAero);
  EXPECT_EQ(DragCoefficientAt(gBallAero, 30.0f, 10.0f), 0.4f);
  EXPECT_EQ(LiftCoefficientAt(gBallAero, 30.0f, 10.0f), 0.3f);
  EXPECT_EQ(BuildAeroTables(gBallAero), 0);
  EXPECT_EQ(gBallAero.drag.count, 7);
  EXPECT_EQ(gBallAero.lift.count, 6);
}

TEST_F(TablesTest, SurfacePhysicsRows) {
  // Lengths are given in inches and stored in yards, hence the division by 36; the 36.0f set for
  // row 13 below reads back as 1.
  EXPECT_FLOAT_EQ(gSurfacePhysics[7].length, 1.5f / 36.0f);
  EXPECT_EQ(SurfacePhysicsFlags(kSurfCartpath), 0);
  EXPECT_EQ(SurfacePhysicsFlags(kSurfGreen), 1);
  SetSurfacePhysics(13, 0.2f, 0.3f, 0.4f, 36.0f, 1);
  EXPECT_FLOAT_EQ(gSurfacePhysics[13].length, 1.0f);
  SetSurfacePhysics(16, 0.2f, 0.3f, 0.4f, 36.0f, 1);  // ignored
  // Row 10 is changed first to show that the name Hazard copies that row as it is now, not its
  // built-in values.
  gSurfacePhysics[10].elasticity = 0.66f;
  SetSurfacePhysicsByName(14, "Hazard");
  EXPECT_FLOAT_EQ(gSurfacePhysics[14].elasticity, 0.66f);
  SetSurfacePhysicsByName(15, "Plank");
  EXPECT_FLOAT_EQ(gSurfacePhysics[15].dragCoef, 0.1f);
  EXPECT_EQ(gSurfacePhysics[15].flag, 0);
  SetSurfacePhysicsByName(12, "Water");
  EXPECT_FLOAT_EQ(gSurfacePhysics[12].dragCoef, 5.0f);
  const SurfacePhysics before = gSurfacePhysics[11];
  // Names are case-sensitive: the lower-case spelling matches nothing, and neither it nor a null
  // name may alter row 11.
  SetSurfacePhysicsByName(11, "plank");
  SetSurfacePhysicsByName(11, nullptr);
  EXPECT_EQ(gSurfacePhysics[11].friction, before.friction);
  ResetSurfacePhysics();
  EXPECT_FLOAT_EQ(gSurfacePhysics[14].elasticity, 0.58f);
}

TEST_F(TablesTest, RowsGivenByValueOutweighNames) {
  // Values given for a row keep it whatever name or water code follows.
  for (const char *name : {"Plank", "Hazard", "Water"}) {
    // Besides clearing row 13's mark, this puts row 14 back to 0.58. Without it the inequality at
    // the end of the loop could pass on what the previous name left there.
    ResetSurfacePhysics();
    SetSurfacePhysics(13, 0.2f, 0.3f, 0.4f, 36.0f, 1);
    SetSurfacePhysicsByName(13, name);
    EXPECT_FLOAT_EQ(gSurfacePhysics[13].elasticity, 0.2f) << name;
    EXPECT_FLOAT_EQ(gSurfacePhysics[13].dragCoef, 0.4f) << name;
    EXPECT_FLOAT_EQ(gSurfacePhysics[13].length, 1.0f) << name;
    EXPECT_EQ(gSurfacePhysics[13].flag, 1) << name;
    // Other rows still follow their names.
    SetSurfacePhysicsByName(14, name);
    EXPECT_NE(gSurfacePhysics[14].elasticity, 0.58f) << name;
  }
  // The mark lasts one hole: after the reset a name changes the row again.
  ResetSurfacePhysics();
  // The name takes effect here only because the reset has removed the mark; the values set
  // afterwards win again.
  SetSurfacePhysicsByName(13, "Plank");
  EXPECT_FLOAT_EQ(gSurfacePhysics[13].dragCoef, 0.1f);
  // A name before the values is simply overwritten by them.
  SetSurfacePhysics(13, 0.2f, 0.3f, 0.4f, 36.0f, 1);
  EXPECT_FLOAT_EQ(gSurfacePhysics[13].dragCoef, 0.4f);
}

TEST_F(TablesTest, ConditionAdjustedReaders) {
  struct Case {
    // In the cases the first setting acts on the fairway, the second on green and fringe, the
    // third on heavy rough. Green at 0, for example, has friction 0.6 x 0.85 = 0.51, while sand
    // keeps its plain values.
    CourseConditions cc;
    uint8_t code;
    float friction, rollDrag, bounce, keep;
  } cases[] = {
      {{1, 0, 0}, kSurfGreen, 0.6f * 0.85f, 0.35f * 0.87f, 0.4f * 1.15f, 0.7f},
      {{1, 2, 0}, kSurfFringe, 0.8f * 1.15f, 0.55f * 1.3f, 0.3f * 0.75f, 0.6f},
      {{0, 1, 0}, kSurfFairway, 0.55f * 0.85f, 0.45f, 0.5f * 1.15f, 0.45f},
      {{2, 1, 0}, kSurfFairway, 0.55f * 1.15f, 0.45f * 1.5f, 0.5f * 0.75f, 0.6f},
      {{1, 1, 1}, kSurfHeavyRough, 0.9f, 1.5f * 1.4f, 0.2f, 0.15f},
      {{1, 1, 0}, kSurfSand, 0.9f, 1.5f, -0.6f, 0.15f},
  };
  for (const Case &c : cases) {
    // The readers take the settings from link, not from an argument, so they must be in place
    // before the calls.
    link.conditions = c.cc;
    EXPECT_FLOAT_EQ(SurfaceFriction(c.code), c.friction) << int(c.code);
    EXPECT_FLOAT_EQ(SurfaceRollDrag(c.code), c.rollDrag) << int(c.code);
    EXPECT_NEAR(SurfaceBounce(c.code), c.bounce, 1e-6f) << int(c.code);
    EXPECT_FLOAT_EQ(SurfaceSpinRetention(c.code), c.keep) << int(c.code);
  }
}

TEST_F(TablesTest, LieEffectLookup) {
  struct Case {
    uint8_t code, variant;
    int row;
  } cases[] = {
      {kSurfBunker, 1, 12}, {kSurfBunker, 0, 11}, {kSurfBunker, 2, 11}, {kSurfHeavyRough, 4, 8},
      {kSurfRough, 7, 4},   {kSurfWater, 0, 4},   {kSurfTee, 0, 0},     {kSurfCartpath, 0, 14},
  };
  // Comparing addresses shows which row was chosen, and requires the look-up to return a reference
  // into kLieEffects and not a copy. A variant without a row falls back, as bunker 2 does to
  // bunker's row 11.
  for (const Case &c : cases) EXPECT_EQ(&LookupLieEffect(c.code, c.variant), &kLieEffects[c.row]) << int(c.code) << "/" << int(c.variant);
  EXPECT_FLOAT_EQ(LieEffectForClub(kLieEffects[9], 19), 0.65f);
  EXPECT_FLOAT_EQ(LieEffectForClub(kLieEffects[9], 0), 0.96f);
  // A ball's variant without a row is cleared.
  BallState ball;
  // The ball stores the surface as the high four bits of the code, so sand, 0x20, becomes 2.
  ball.surfaceType = kSurfFairway >> 4;
  ball.lieVariant = kLieNestled;
  ball.ValidateLieVariant();
  EXPECT_EQ(ball.lieVariant, 0);
  ball.surfaceType = kSurfSand >> 4;
  ball.lieVariant = kLieNestled;
  ball.ValidateLieVariant();
  EXPECT_EQ(ball.lieVariant, kLieNestled);
}

TEST_F(TablesTest, LieToShot) {
  float power = 1.0f, scatter = 1.0f, spare = 0.0f, dir = 0.0f, back = 100.0f, side = 10.0f;
  int diff = 0;
  // The values are changed in place: power 1 x 0.65, back spin 100 x 0.8, side spin 10 x 0.85.
  // Scatter and direction depend on random bytes, so they are only checked for having moved.
  ApplyLieToShot(kSurfSand, 0, 19, 1.0f, &power, &scatter, &spare, &dir, &back, &side, &diff);
  EXPECT_FLOAT_EQ(power, 0.65f);
  EXPECT_NE(scatter, 1.0f);
  EXPECT_FLOAT_EQ(spare, 1.3f);
  EXPECT_NE(dir, 0.0f);
  EXPECT_FLOAT_EQ(back, 80.0f);
  EXPECT_FLOAT_EQ(side, 8.5f);
  EXPECT_EQ(diff, 7);
  // Rough setting: power x0.95, back spin x0.7 more, one more difficulty.
  link.conditions.rough = 1;
  // These are both input and output, so they must be set again or the factors of the first shot
  // would carry over. Outputs passed as null are skipped.
  power = 1.0f, back = 100.0f, diff = 0;
  ApplyLieToShot(kSurfRough, 0, 0, 1.0f, &power, nullptr, nullptr, nullptr, &back, nullptr, &diff);
  EXPECT_FLOAT_EQ(power, 0.95f * 0.98f);
  EXPECT_FLOAT_EQ(back, 100.0f * 0.9f * 0.7f);
  EXPECT_EQ(diff, 3);
  // The putter's spins are never scaled.
  back = 100.0f, side = 10.0f;
  // Club 20 is the putter; the same sand lie scaled both spins for club 19 above.
  ApplyLieToShot(kSurfSand, 0, 20, 1.0f, nullptr, nullptr, nullptr, nullptr, &back, &side, nullptr);
  EXPECT_EQ(back, 100.0f);
  EXPECT_EQ(side, 10.0f);
  // No scatter: identical shots, and the random table is not touched.
  gNoScatter = 1;
  const uint8_t a = gRandomIndex, b = gRandomIndexB;
  float s1 = 1.0f, d1 = 0.0f;
  ApplyLieToShot(kSurfHeavyRough, 0, 5, 1.0f, nullptr, &s1, nullptr, &d1, nullptr, nullptr, nullptr);
  EXPECT_EQ(s1, 1.0f);
  EXPECT_EQ(d1, 0.0f);
  EXPECT_EQ(gRandomIndex, a);
  EXPECT_EQ(gRandomIndexB, b);
}

TEST_F(TablesTest, LieOutcomeAboveAMishitOf0_6) {
  EXPECT_EQ(ClubOutcomeGroup(0), 0);
  EXPECT_EQ(ClubOutcomeGroup(7), 1);
  EXPECT_EQ(ClubOutcomeGroup(13), 2);
  struct RowCase {
    uint8_t code, variant;
    // Row -1 means that the lie has no outcomes, as on a plain green. A rough setting of 1 moves
    // rough from row 1 to row 2, the one heavy rough uses.
    int rough, row;
  } rows[] = {
      {kSurfRough, 1, 0, 4}, {kSurfFairway, 0, 0, 5}, {kSurfCartpath, 0, 0, 5}, {kSurfSand, 0, 0, 3},
      {kSurfHeavyRough, 0, 0, 2}, {kSurfHeavyRough, 4, 0, 0}, {kSurfRough, 0, 0, 1}, {kSurfRough, 0, 1, 2},
      {kSurfGreen, 0, 0, -1}, {kSurfGreen, 2, 0, 0},
  };
  for (const RowCase &r : rows) {
    link.conditions.rough = r.rough;
    EXPECT_EQ(LieOutcomeRow(r.code, 0, r.variant), r.row) << int(r.code) << "/" << int(r.variant);
  }
  link.conditions.rough = 0;

  // At most one bit of each pair survives, decided by successive table
  // bytes: one byte for each bit still set when its turn comes.
  for (int start = 0; start < 256; start += 37) {
    gRandomIndex = static_cast<uint8_t>(start);
    // 0x3E1 has all six bits of the three pairs set. A pair costs one byte when the first draw
    // removes the partner and two when the partner is left to take its own draw, hence 3 to 6
    // bytes.
    const uint16_t f = RollOutcomeFlags(0x3E1);
    EXPECT_FALSE((f & 0x01) && (f & 0x20));
    EXPECT_FALSE((f & 0x40) && (f & 0x80));
    EXPECT_FALSE((f & 0x100) && (f & 0x200));
    const int used = static_cast<uint8_t>(gRandomIndex - start);
    EXPECT_TRUE(used >= 3 && used <= 6) << used;
  }
  // The table starts 0x5A, 0x92: even, so 0x01 goes and 0x20 stays; 146 is
  // 128 or more, so 0x20 goes next.
  gRandomIndex = 0;
  EXPECT_EQ(RollOutcomeFlags(0x01), 0x00);
  gRandomIndex = 0;
  EXPECT_EQ(RollOutcomeFlags(0x41), 0x40);  // 0x92 > 127: 0x80 goes

  BallState ball;
  ball.surfaceType = kSurfRough >> 4;
  float angle = 0.3f, side = 0.0f;
  Vec3 dir{1.0f, 0.0f, 0.0f};
  gRandomIndex = 10;
  // A mishit of exactly 0.6 is still free of effects: nothing changes and no byte is drawn.
  ApplyLieOutcome(ball, 0, 0.6f, &angle, &side, &dir);
  EXPECT_EQ(gRandomIndex, 10);
  EXPECT_EQ(angle, 0.3f);
  // Rough, club 0: row 1, flags 0x0E1. Each surviving effect draws one more
  // byte and changes its value; the others stay.
  for (int start = 0; start < 256; start += 19) {
    gRandomIndex = static_cast<uint8_t>(start);
    // A trial roll from the same start tells which flags will survive. The index is then rewound
    // so that ApplyLieOutcome draws the same bytes.
    const uint16_t f = RollOutcomeFlags(0x0E1);
    const uint8_t afterFlags = gRandomIndex;
    angle = 0.3f, side = 0.0f, dir = {1.0f, 0.0f, 0.0f};
    ball.mishit = 0;
    gRandomIndex = static_cast<uint8_t>(start);
    ApplyLieOutcome(ball, 0, 1.6f, &angle, &side, &dir);
    // One byte for the launch angle and one for the heading. 0x0E1 has neither 0x100 nor 0x200, so
    // the side spin must stay 0.
    const int effects = ((f & 0x21) != 0) + ((f & 0xC0) != 0);
    EXPECT_EQ(gRandomIndex, static_cast<uint8_t>(afterFlags + effects));
    EXPECT_EQ(side, 0.0f);
    if (f & 0x01) {
      // A small byte leaves the angle alone, with mishit 0. At full strength a rise needs a byte
      // of at least 13 (13 x 20 / 256 = 1.02 degrees), and the halved drop below needs at least
      // 26.
      EXPECT_TRUE(angle > 0.3f || ball.mishit == 0);
    } else if (f & 0x20) {
      EXPECT_TRUE(angle < 0.3f || ball.mishit == 0);
    } else {
      EXPECT_EQ(angle, 0.3f);
    }
    if (f & 0xC0) {
      // The heading is turned, not stretched, so the direction keeps its length of 1.
      EXPECT_NEAR(dir.x * dir.x + dir.y * dir.y, 1.0f, 1e-3f);
    } else {
      EXPECT_EQ(dir.x, 1.0f);
    }
  }
}

TEST_F(TablesTest, LieOutcomeMagnitudes) {
  // Each effect that survives the roll draws one more table byte t and moves
  // its value by t x k / 256 of its reach, k being the mishit beyond 0.6 (at
  // most 1): the launch angle up to 20 degrees higher (when that is more
  // than 1 degree) or half of it lower (not below 1 degree), the side spin
  // up to 0.8 x 50 either way, the heading up to 20 degrees either way.
  constexpr float kDeg = 3.1415927f / 180.0f;
  struct Case {
    uint8_t surface, variant;
    int club;
    // Covers strengths from weak to capped: 1.1 gives k = 0.5 and 2.0 is held at 1. With 0.65, k
    // is 0.05 and even byte 255 yields only 0.996 degrees, so the angle stays put although its
    // byte is drawn.
    float mishit;
    uint16_t flags;  // the table entry the case reads
  } cases[] = {
      {kSurfRough, 0, 0, 1.1f, 0x0E1},  {kSurfRough, 0, 0, 2.0f, 0x0E1},      {kSurfFairway, 0, 0, 1.3f, 0x360},
      {kSurfSand, 0, 5, 0.9f, 0x0E1},   {kSurfHeavyRough, 4, 13, 1.6f, 0x321}, {kSurfHeavyRough, 4, 13, 0.65f, 0x321},
  };
  for (const Case &c : cases) {
    const float k = std::fmin(c.mishit - 0.6f, 1.0f);
    for (int start = 0; start < 256; start += 23) {
      gRandomIndex = static_cast<uint8_t>(start);
      const uint16_t f = RollOutcomeFlags(c.flags);
      // Eight bits wide on purpose: from a start of 253 the draws run past 255 and must wrap to 0
      // as gRandomIndex does.
      uint8_t next = gRandomIndex;
      float angle = 0.3f, side = 10.0f, heading = 0.0f;
      int mishit = 0;
      if (f & 0x21) {
        // The effects take their bytes in a fixed order, launch angle, side spin, heading;
        // swapping these blocks would pair them with the wrong bytes. Byte 128 with k = 0.5 gives
        // 5 degrees up, or 2.5 down.
        const float a = gRandomTable[next++] * k / 256.0f * 20.0f * kDeg;
        if ((f & 0x01) && a > kDeg) angle += a, mishit = 1;
        if ((f & 0x20) && a / 2.0f > kDeg) angle = std::fmax(angle - a / 2.0f, kDeg), mishit = -1;
      }
      if (f & 0x300) {
        // Byte 128 with k = 0.5 gives 128 x 0.5 x 0.8 / 256 x 50 = 10, so a side spin of 10
        // becomes 20 or 0.
        const float d = gRandomTable[next++] * k * 0.8f / 256.0f * 50.0f;
        side = (f & 0x200) ? side + d : side - d;
      }
      if (f & 0xC0) {
        const float a = gRandomTable[next++] * k / 256.0f * 20.0f * kDeg;
        heading = (f & 0x40) ? a : -a;
      }

      BallState ball;
      ball.surfaceType = c.surface >> 4;
      ball.lieVariant = c.variant;
      float gotAngle = 0.3f, gotSide = 10.0f;
      Vec3 dir{1.0f, 0.0f, 0.0f};
      // Back to the start, since the trial roll above has already moved the index.
      gRandomIndex = static_cast<uint8_t>(start);
      ApplyLieOutcome(ball, c.club, c.mishit, &gotAngle, &gotSide, &dir);
      const std::string what = std::to_string(c.surface) + " " + std::to_string(c.mishit) + " @" + std::to_string(start);
      // A matching index proves that the number of bytes drawn is right, even where an effect was
      // too small to show.
      EXPECT_EQ(gRandomIndex, next) << what;
      EXPECT_NEAR(gotAngle, angle, 1e-6f) << what;
      EXPECT_EQ(ball.mishit, mishit) << what;
      EXPECT_NEAR(gotSide, side, 1e-4f) << what;
      EXPECT_NEAR(std::atan2(dir.y, dir.x), heading, 1e-3f) << what;
    }
  }
}

}  // namespace
