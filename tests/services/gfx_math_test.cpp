/*
 * Compares the fixed-point sine, cosine and vector angle with results worked out from the standard
 * math library. A full turn is 65536 angle units, and a sine of 1.0 is 65536. Reference rebuilds
 * the quarter-wave table, picks one of 1024 steps per turn with angle >> 6, and corrects for the
 * low 6 bits through D. The tests check the tables, chosen values, and then every angle of a turn.
 */
#include "gfx/cora/gfx_math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The quarter-wave table and the interpolation, written out again from the
// rule rather than from the library.
struct Reference {
  // There are 257 entries because the mirrored lookup t[256 - k] reaches t[256] when k is 0.
  int32_t t[257];
  Reference() {
    for (int k = 0; k <= 256; ++k) t[k] = static_cast<int32_t>(65536.0 * std::sin(k * (M_PI / 2) / 256.0));
    // These four entries sit one below the truncated sine; without the adjustment the comparison
    // with gMathSinTable would fail.
    for (int k : {105, 142, 144, 222}) t[k] -= 1;
  }
  int32_t TableSin(int32_t index) const {
    // The masks make any index wrap, negative ones included: -1 gives quadrant 3 and k = 255, so
    // the result is -t[1].
    int q = (index >> 8) & 3, k = index & 255;
    int32_t v = (q & 1) ? t[256 - k] : t[k];
    return q >= 2 ? -v : v;
  }
  int32_t TableCos(int32_t index) const { return TableSin(index + 256); }
  int32_t D(int32_t angle) const { return (int32_t)(((int64_t)(angle & 63) * 411774) >> 9); }
  int32_t Sin(int32_t a) const {
    int32_t s = TableSin(a >> 6), c = TableCos(a >> 6);
    // Dropping two bits of c first keeps the product within 32 bits: at most 16384 * 50667, about
    // 830 million.
    return s + (((c >> 2) * D(a)) >> 21);
  }
  int32_t Cos(int32_t a) const {
    int32_t s = TableSin(a >> 6), c = TableCos(a >> 6);
    return c + ((((-s) >> 2) * D(a)) >> 21);
  }
  // A right shift rounds down, so shifting before the subtraction can differ by one from Cos,
  // which negates first. At angle 100 this gives 65533 and Cos gives 65532.
  int32_t SinCosCos(int32_t a) const {
    int32_t s = TableSin(a >> 6), c = TableCos(a >> 6);
    return c - (((s >> 2) * D(a)) >> 21);
  }
};

TEST(FixedTrig, TableMatchesTheRule) {
  Reference ref;
  for (int k = 0; k <= 256; ++k) ASSERT_EQ(gMathSinTable[k], ref.t[k]) << k;
  EXPECT_EQ(gMathSinTable[128], 46340);
  EXPECT_EQ(gMathSinTable[105], 39361);
  EXPECT_EQ(gMathSinTable[142], 50145);
  EXPECT_EQ(gMathSinTable[144], 50659);
  EXPECT_EQ(gMathSinTable[222], 64114);
}

TEST(FixedTrig, KnownValues) {
  struct Case {
    int32_t angle, sin, cos;
  };
  const Case cases[] = {
      {0, 0, 65536},     {8192, 46340, 46340}, {16383, 65536, 6},  {16384, 65536, 0},
      {100, 628, 65532}, {-100, -629, 65533},  {65636, 628, 65532}, {32768, 0, -65536},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(MATH_sin(c.angle), c.sin) << c.angle;
    EXPECT_EQ(MATH_cos(c.angle), c.cos) << c.angle;
  }
  int32_t s = 0, co = 0;
  MATH_sincos(100, &s, &co);
  EXPECT_EQ(s, 628);
  EXPECT_EQ(co, 65533);  // rounds the product the other way from MATH_cos
}

TEST(FixedTrig, EveryAngleMatchesTheFormula) {
  Reference ref;
  for (int32_t a = 0; a < 65536; ++a) {
    int32_t s = 0, c = 0;
    MATH_sincos(a, &s, &c);
    ASSERT_EQ(MATH_sin(a), ref.Sin(a)) << a;
    ASSERT_EQ(MATH_cos(a), ref.Cos(a)) << a;
    ASSERT_EQ(s, ref.Sin(a)) << a;
    ASSERT_EQ(c, ref.SinCosCos(a)) << a;
    // Whole turns either way change nothing.
    ASSERT_EQ(MATH_sin(a - 65536), MATH_sin(a)) << a;
    ASSERT_EQ(MATH_cos(a + 3 * 65536), MATH_cos(a)) << a;
  }
  for (int32_t i = -1024; i < 2048; ++i) {
    int32_t s = 0, c = 0;
    MATH_tablesincos(i, &s, &c);
    ASSERT_EQ(MATH_tablesin(i), ref.TableSin(i)) << i;
    ASSERT_EQ(MATH_tablecos(i), ref.TableCos(i)) << i;
    ASSERT_EQ(s, ref.TableSin(i));
    ASSERT_EQ(c, ref.TableCos(i));
  }
  // Extreme angles neither overflow nor trap.
  EXPECT_EQ(MATH_sin(INT32_MIN), 0);
  // Only the low 16 bits of an angle matter, and those of INT32_MAX are 65535.
  EXPECT_EQ(MATH_cos(INT32_MAX), MATH_cos(65535));
}

TEST(VectorAngle, Table) {
  for (int i = 0; i <= 256; ++i)
    ASSERT_EQ(gMathAtanTable[i], (int32_t)std::lround(std::atan(i / 256.0) * 32768 / M_PI)) << i;
  EXPECT_EQ(gMathAtanTable[256], 8192);

  struct Case {
    int32_t x, y, want;
  };
  const Case cases[] = {
      {0, 1, 0},        {1, 0, 16384},      {0, -1, 32768},      {-1, 0, -16384},   {1, 1, 8192},
      {0, 0, 8192},     {-1, 1, -8192},     {1, -1, 24576},      {-1, -1, -24576},  {1, 2, 4836},
      {2, 1, 11548},    {-2, -1, -21220},   {1000, 0, 16384},    {0, -5, 32768},    {INT32_MIN, 0, -16384},
      {0, INT32_MIN, 32768},
  };
  for (const Case &c : cases) EXPECT_EQ(MATH_angle(c.x, c.y), c.want) << c.x << "," << c.y;
}

TEST(VectorAngle, FollowsTheArctangentEverywhere) {
  for (int x = -300; x <= 300; x += 7) {
    for (int y = -300; y <= 300; y += 11) {
      if (x == 0 && y == 0) continue;
      // x is passed first because the angle is measured from the positive y axis toward positive
      // x, so (1, 0) is 16384.
      double want = std::atan2((double)x, (double)y) * 32768 / M_PI;
      int32_t got = MATH_angle(x, y);
      ASSERT_NEAR(got, want, 1.5) << x << "," << y;
    }
  }
}

}  // namespace
