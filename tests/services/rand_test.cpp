/*
 * Checks a table-driven random source whose position is held in two global byte indices,
 * gRandomIndex and gRandomIndexB. The indices outlive each test, so tests that depend on a
 * position set it first through SetIndices or by seeding. The expected numbers fix both the values
 * drawn and where the indices end up, since a draw that moves an index differently changes
 * everything after it.
 */
#include "sys/util/rand.h"

#include <gtest/gtest.h>

#include "platform/platform.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

void SetIndices(uint8_t a, uint8_t b) {
  gRandomIndex = a;
  gRandomIndexB = b;
}

TEST(RandomTable, IsAPermutationWithTheFixedStart) {
  const uint8_t start[8] = {0x5A, 0x92, 0xE6, 0x42, 0x36, 0xCD, 0xBB, 0x73};
  EXPECT_TRUE(std::equal(start, start + 8, gRandomTable));
  std::array<int, 256> seen{};
  for (uint8_t v : gRandomTable) ++seen[v];
  EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; }));
}

TEST(RandomTable, Rand15FromZeroIndices) {
  SetIndices(0, 0);
  EXPECT_EQ(Rand15(), 0x5A5A);
  EXPECT_EQ(gRandomIndex, 1);
  EXPECT_EQ(gRandomIndexB, 254);  // bit 11 of 0x5A5A steps B once more
}

TEST(RandomTable, GoldenSequences) {
  // Replays depend on the exact values and on where the indices end up.
  SetIndices(0, 0);
  // The upper byte of each value is the next table entry with its top bit dropped: 0x92 gives 0x12
  // and 0xE6 gives 0x66.
  const int32_t r15[] = {0x5a5a, 0x121e, 0x66eb, 0x42cb, 0x3649, 0x4d23, 0x3b45, 0x736e};
  for (int32_t want : r15) EXPECT_EQ(Rand15(), want);
  EXPECT_EQ(gRandomIndex, 8);
  // Eight draws step B back eight times, and the three values with bit 11 set (0x5a5a, 0x4d23,
  // 0x3b45) step it once more: 256 - 11 = 245.
  EXPECT_EQ(gRandomIndexB, 245);

  SetIndices(0, 0);
  const int32_t r31[] = {0x12755a5a, 0x42ebe61e, 0x4d233649, 0x7345bbc8};
  for (int32_t want : r31) EXPECT_EQ(Rand31(), want);
  // Each Rand31 moves index A by two, so four calls leave it at 8.
  EXPECT_EQ(gRandomIndex, 8);
  EXPECT_EQ(gRandomIndexB, 247);
}

TEST(RandomTable, SameIndicesSameSequence) {
  for (uint8_t a : {uint8_t{0}, uint8_t{37}, uint8_t{255}}) {
    SetIndices(a, static_cast<uint8_t>(a * 7));
    std::vector<int32_t> first;
    // 600 draws take index A round the table more than twice, so the wrap is replayed as well.
    for (int i = 0; i < 600; ++i) first.push_back(i % 3 ? Rand15() : Rand31());
    SetIndices(a, static_cast<uint8_t>(a * 7));
    for (int i = 0; i < 600; ++i) ASSERT_EQ(i % 3 ? Rand15() : Rand31(), first[i]);
    for (int32_t v : first) ASSERT_GE(v, 0);
  }
}

TEST(RandomTable, SeedTakesTwoTickReadings) {
  uint32_t tick = 0x12345;
  // The tick advances before it is returned, so the two readings are 0x12355 and 0x12365.
  PlatTestClock clock{[&] { return tick += 0x10; }, [](uint32_t) {}};
  PLAT_SetTestClock(&clock);
  RandomSeedFromTicks();
  // The clock is a local object and has to be uninstalled before it goes out of scope.
  PLAT_SetTestClock(nullptr);
  EXPECT_EQ(gRandomIndex, 0x35);  // (0x12355 >> 4) & 0xFF
  EXPECT_EQ(gRandomIndexB, 0x36);
}

TEST(RandomTable, RandomByteIsTheCursor) {
  SetIndices(255, 9);
  EXPECT_EQ(RandomByte(), gRandomTable[255]);
  EXPECT_EQ(gRandomIndex, 0);  // wraps
  EXPECT_EQ(RandomByte(), gRandomTable[0]);
  EXPECT_EQ(gRandomIndexB, 9);
  // Rand15 and RandomByte share index A.
  SetIndices(50, 0);
  Rand15();
  EXPECT_EQ(RandomByte(), gRandomTable[51]);
}

TEST(RandomTable, Permutations) {
  struct Case {
    uint8_t a;
    int n;
    std::vector<uint8_t> want;  // empty: only check it is a permutation
  };
  const Case cases[] = {
      {0, 1, {0}},
      {0, 5, {0, 2, 3, 4, 1}},
      {200, 23, {21, 8, 2, 4, 1, 22, 15, 18, 20, 13, 3, 12, 6, 7, 10, 0, 9, 14, 11, 19, 16, 17, 5}},
      {17, 255, {}},
  };
  for (const Case &c : cases) {
    SetIndices(c.a, 77);
    std::vector<uint8_t> out(c.n + 1, 0xEE);
    EXPECT_TRUE(RandomPermutation(out.data(), c.n));
    EXPECT_EQ(out[c.n], 0xEE) << "wrote past n=" << c.n;
    out.resize(c.n);
    if (!c.want.empty()) {
      EXPECT_EQ(out, c.want);
    }
    std::vector<uint8_t> sorted = out;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < c.n; ++i) ASSERT_EQ(sorted[i], i) << "n=" << c.n;
    // The cast follows the index as it wraps: 17 + 255 = 272 becomes 16.
    EXPECT_EQ(gRandomIndex, static_cast<uint8_t>(c.a + c.n));  // one draw per entry
    EXPECT_EQ(gRandomIndexB, 77);                               // index B untouched
  }
  // A count the table cannot give is refused whole: nothing written, no draw.
  for (int n : {256, 1000, -1}) {
    SetIndices(9, 77);
    std::vector<uint8_t> out(300, 0xEE);
    EXPECT_FALSE(RandomPermutation(out.data(), n)) << n;
    EXPECT_EQ(out, std::vector<uint8_t>(300, 0xEE)) << n;
    EXPECT_EQ(gRandomIndex, 9) << n;
  }
  EXPECT_FALSE(RandomPermutation(nullptr, 5));
  // A null buffer is accepted when there is nothing to write.
  EXPECT_TRUE(RandomPermutation(nullptr, 0));
}

}  // namespace
