/*
 * Exercises the memory fill and copy routines, the byte-order readers and writers, arithmetic on
 * 64-bit numbers held as two 32-bit halves, and a descending sort that carries values along with
 * their keys. Most tests loop over a table of inputs and expected results. AsInt and Halves
 * convert between int64_t and INT64HALVES, so the 64-bit results can be compared with the
 * compiler's own arithmetic. The tests share no state and can run in any order.
 */
#include "sys/cora/cora_misc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(BlockFill, Patterns) {
  struct Case {
    const char *name;
    // A lambda that captures nothing converts to this plain pointer, which puts the routines with
    // their different pattern widths behind one signature.
    void (*fill)(uint8_t *, size_t);
    Bytes want;
  };
  const Case cases[] = {
      {"fill", [](uint8_t *p, size_t n) { MEM_fill(p, n, 0x5A); }, Bytes(8, 0x5A)},
      {"fill16", [](uint8_t *p, size_t n) { MEM_fill16(p, n, 0x1234); }, {0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0x34, 0x12}},
      {"filldword", [](uint8_t *p, size_t n) { MEM_filldword(p, n, 0xAABBCCDD); }, {0xDD, 0xCC, 0xBB, 0xAA, 0xDD, 0xCC, 0xBB, 0xAA}},
      {"clear", [](uint8_t *p, size_t n) { MEM_clear(p, n); }, Bytes(8, 0)},
  };
  for (const Case &c : cases) {
    // Starting one byte in leaves a 0xEE byte on each side of the 8 filled ones, so a write
    // outside the range shows up.
    Bytes buf(10, 0xEE);
    c.fill(buf.data() + 1, 8);
    EXPECT_EQ(buf[0], 0xEE) << c.name;
    EXPECT_EQ(buf[9], 0xEE) << c.name;
    EXPECT_EQ(Bytes(buf.begin() + 1, buf.end() - 1), c.want) << c.name;
  }
  // An odd length ends with the pattern's first bytes.
  Bytes odd(7, 0);
  MEM_filldword(odd.data(), 7, 0x44332211);
  EXPECT_EQ(odd, (Bytes{0x11, 0x22, 0x33, 0x44, 0x11, 0x22, 0x33}));
}

TEST(BlockMove, OverlapEitherWay) {
  // MEM_move takes the source first, MEM_copy the destination first.
  Bytes a = {1, 2, 3, 4, 5, 6};
  // A plain forward byte loop would read bytes it had just written and give 1 1 1 1 1 6.
  MEM_move(a.data(), a.data() + 1, 4);  // source before an overlapping destination
  EXPECT_EQ(a, (Bytes{1, 1, 2, 3, 4, 6}));
  Bytes b = {1, 2, 3, 4, 5, 6};
  MEM_copy(b.data(), b.data() + 1, 4);  // destination before the source
  EXPECT_EQ(b, (Bytes{2, 3, 4, 5, 5, 6}));
  Bytes c = {1, 2, 3, 4, 5, 6};
  // Now the destination lies after the source, so MEM_copy must cope with this direction too; a
  // forward loop would give 1 2 1 2 1 2.
  MEM_copy(c.data() + 2, c.data(), 4);
  EXPECT_EQ(c, (Bytes{1, 2, 1, 2, 3, 4}));
  Bytes d = {9, 9, 9};
  MEM_copy(d.data(), c.data(), 0);
  EXPECT_EQ(d, (Bytes{9, 9, 9}));
}

TEST(ByteOrder, ReadersAtTheVeryEndOfABuffer) {
  // Each value sits at the end of its own heap block, so a read of more
  // bytes than asked for is caught by the address sanitizer.
  struct Case {
    Bytes bytes;
    uint32_t big, little;
  };
  const Case cases[] = {
      {{0x12}, 0x12, 0x12},
      {{0x12, 0x34}, 0x1234, 0x3412},
      {{0x12, 0x34, 0x56}, 0x123456, 0x563412},
      {{0x12, 0x34, 0x56, 0x78}, 0x12345678, 0x78563412},
      {{0xFF, 0xFE, 0xFD, 0xFC}, 0xFFFEFDFC, 0xFCFDFEFF},
  };
  for (const Case &c : cases) {
    int n = static_cast<int>(c.bytes.size());
    std::unique_ptr<uint8_t[]> block(new uint8_t[n]);
    std::memcpy(block.get(), c.bytes.data(), n);
    EXPECT_EQ(getbigendian(block.get(), n), c.big) << n;
    EXPECT_EQ(getlittleendian(block.get(), n), c.little) << n;
  }
  uint8_t one = 7;
  EXPECT_EQ(getbigendian(&one, 0), 0u);
}

TEST(ByteOrder, Writers) {
  struct Case {
    bool big;
    uint32_t value;
    int n;
    Bytes want;
  };
  const Case cases[] = {
      {true, 0x11223344, 2, {0x33, 0x44}},
      {false, 0x11223344, 2, {0x44, 0x33}},
      {true, 0x11223344, 4, {0x11, 0x22, 0x33, 0x44}},
      {false, 0x11223344, 3, {0x44, 0x33, 0x22}},
      {true, 0x11223344, 0, {}},
      {false, 0x11223344, -1, {}},
  };
  for (const Case &c : cases) {
    Bytes buf(5, 0xEE);
    // Both writers return the position just past the last byte written, which is the buffer start
    // when the count is zero or negative.
    uint8_t *end = c.big ? putbigendian(buf.data(), c.value, c.n) : putlittleendian(buf.data(), c.value, c.n);
    size_t written = c.want.size();
    EXPECT_EQ(end, buf.data() + written);
    EXPECT_EQ(Bytes(buf.begin(), buf.begin() + written), c.want);
    EXPECT_EQ(buf[written], 0xEE);
    // With a count of zero or less the shift below would be 32 or more, which is undefined for a
    // 32-bit value.
    if (written > 0) {
      uint32_t back = c.big ? getbigendian(buf.data(), c.n) : getlittleendian(buf.data(), c.n);
      // Only the low n bytes survive the round trip: for n = 2 the mask is 0xFFFFFFFF >> 16 =
      // 0xFFFF, so 0x11223344 comes back as 0x3344.
      EXPECT_EQ(back, c.value & (0xFFFFFFFFu >> (32 - 8 * c.n)));
    }
  }
}

int64_t AsInt(INT64HALVES v) { return static_cast<int64_t>((uint64_t{v.high} << 32) | v.low); }
// The braces fill the fields in declaration order, so this relies on low coming before high in
// INT64HALVES.
INT64HALVES Halves(int64_t v) { return {static_cast<uint32_t>(v), static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32)}; }

TEST(Arith64, Halves) {
  EXPECT_EQ(AsInt(umul64(0xFFFFFFFFu, 0xFFFFFFFFu)), static_cast<int64_t>(0xFFFFFFFE00000001ull));
  EXPECT_EQ(AsInt(smul64(-3, 1000000000)), -3000000000ll);
  // The carry out of the low half has to reach the high half.
  EXPECT_EQ(AsInt(add64(Halves(0xFFFFFFFFll), Halves(1))), 0x100000000ll);
  EXPECT_EQ(AsInt(neg64(Halves(5))), -5);
  EXPECT_EQ(AsInt(shl64(Halves(3), 33)), 3ll << 33);
  EXPECT_EQ(AsInt(shl64b(Halves(1), 8)), 256);
  // A count of 64 must give 0, although the built-in shift is undefined there.
  EXPECT_EQ(AsInt(shl64(Halves(3), 64)), 0);
  EXPECT_EQ(AsInt(shr64(Halves(-1), 60)), 15);
  EXPECT_EQ(AsInt(sar64(Halves(-256), 4)), -16);
  EXPECT_EQ(AsInt(sar64(Halves(-256), 100)), -1);

  struct Div {
    int64_t n;
    int32_t d;
  };
  // Quotients truncate toward zero and remainders take the sign of the dividend: -100 / 7 is -14,
  // remainder -2. The 0x7FFFFFFF00 case gives 0x7FFFFFFF, the largest quotient an int32_t can
  // hold.
  const Div divs[] = {{100, 7}, {-100, 7}, {100, -7}, {-100, -7}, {0x7FFFFFFF00ll, 0x100}, {-3000000000ll, 3}};
  for (const Div &c : divs) {
    EXPECT_EQ(sdiv64(Halves(c.n), c.d), c.n / c.d) << c.n << "/" << c.d;
    EXPECT_EQ(smod64(Halves(c.n), c.d), c.n % c.d) << c.n << "%" << c.d;
  }
  EXPECT_EQ(udiv64(Halves(0x1234567890ll), 0x1000), 0x1234567u);
  EXPECT_EQ(umod64(Halves(0x1234567890ll), 0x1000), 0x890u);
  // A zero divisor gives all ones instead of a trap.
  EXPECT_EQ(udiv64(Halves(5), 0), 0xFFFFFFFFu);
}

TEST(Arith64, ScaledHelpers) {
  // The product, 10000000000, does not fit in 32 bits, so it has to stay wide until the division.
  EXPECT_EQ(muldiv(100000, 100000, 1000), 10000000);
  EXPECT_EQ(muldiv(-7, 3, 2), -10);
  EXPECT_EQ(muldiv(5, 5, 0), 0);
  int32_t rem = -1;
  // The quotient has 16 fraction bits: 1 * 65536 / 3 is 21845, remainder 1.
  EXPECT_EQ(fixdivmod(1, 3, &rem), 21845);
  EXPECT_EQ(rem, 1);
  EXPECT_EQ(fixdivmod(-1, 2, &rem), -32768);
  EXPECT_EQ(rem, 0);
  EXPECT_EQ(fixdivmod(7, 0, &rem), 0);
  struct Lerp {
    int32_t a, b, t, want;
  };
  const Lerp lerps[] = {
      {0, 100, 0x8000, 50},   {0, 100, 0x10000, 100}, {10, 20, 0, 10},
      {0, 3, 0x8000, 2},      // 1.5 rounds up (bit 15 set)
      {0, 1, 0x4000, 0},      // 0.25 stays down
      {100, 0, 0x8000, 50},
  };
  for (const Lerp &c : lerps) EXPECT_EQ(lerp16(c.a, c.b, c.t), c.want) << c.a << " " << c.b << " " << c.t;
}

TEST(ShellSort, DescendingWithValues) {
  struct Case {
    std::vector<int32_t> keys, values, wantKeys, wantValues;
  };
  const Case cases[] = {
      {{5, 1, 3}, {50, 10, 30}, {5, 3, 1}, {50, 30, 10}},
      {{2, 7, 2, 7}, {0, 1, 2, 3}, {7, 7, 2, 2}, {1, 3, 0, 2}},  // equal keys keep their order
      {{4}, {40}, {4}, {40}},
      {{-1, 0, -5, 9, 9, 3}, {1, 2, 3, 4, 5, 6}, {9, 9, 3, 0, -1, -5}, {5, 4, 6, 2, 1, 3}},  // the gap-4 pass reorders the 9s
  };
  // Each case is taken by value because shellsort rearranges the arrays in place.
  for (Case c : cases) {
    shellsort(static_cast<int>(c.keys.size()), c.keys.data(), c.values.data());
    EXPECT_EQ(c.keys, c.wantKeys);
    EXPECT_EQ(c.values, c.wantValues);
  }
  // A longer list uses the larger gaps.
  std::vector<int32_t> keys(3000), values(3000);
  for (int i = 0; i < 3000; ++i) {
    // 3001 is prime and does not divide 7919, so the 3000 keys are all different. Each value is
    // twice its key, which shows later whether the pairs stayed together.
    keys[i] = (i * 7919) % 3001;
    values[i] = keys[i] * 2;
  }
  shellsort(3000, keys.data(), values.data());
  for (int i = 1; i < 3000; ++i) ASSERT_GE(keys[i - 1], keys[i]);
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(values[i], keys[i] * 2);
}

}  // namespace
