#include <gtest/gtest.h>

#include <vector>

#include "gfx/cora/window.h"
#include "gfx/jw/zone.h"
#include "sys/cora/cora_mem.h"

namespace {

struct Box {
  int32_t l, t, r, b;
  bool operator==(const Box &o) const { return l == o.l && t == o.t && r == o.r && b == o.b; }
};

std::ostream &operator<<(std::ostream &os, const Box &b) {
  return os << "(" << b.l << "," << b.t << ".." << b.r << "," << b.b << ")";
}

std::vector<Box> Output() {
  std::vector<Box> out;
  for (int i = 0; i < ZONE_outputcount(); ++i) {
    const ZONE &z = ZONE_output()[i];
    out.push_back({z.left, z.top, z.right, z.bottom});
  }
  return out;
}

class Zones : public ::testing::Test {
 protected:
  void SetUp() override {
    // One memory manager for the whole test program: starting it again would
    // free what earlier tests left in its pools.
    if (!MEM_pools[0]) {
      ASSERT_GT(MEM_initdefault(), 0);
    }
    ASSERT_NE(ZONE_init(nullptr, 1000), nullptr);
    ZONE_reset();
  }
  void TearDown() override { ZONE_free(); }
  // Adds inclusive boxes and merges them.
  std::vector<Box> Merge(std::initializer_list<Box> boxes) {
    ZONE_reset();
    for (const Box &b : boxes) {
      ZONE_new();
      ZONE_add(b.l, b.t);
      ZONE_add(b.r, b.b);
    }
    ZONE_merge();
    return Output();
  }
};

TEST_F(Zones, AddRectCoversWidthAndHeightInclusive) {
  const ZONE *z = ZONE_addrect(10, 20, 5, 5);
  ASSERT_NE(z, nullptr);
  EXPECT_EQ((Box{z->left, z->top, z->right, z->bottom}), (Box{10, 20, 14, 24}));
}

TEST_F(Zones, MergedListHasNoOverlaps) {
  struct Case {
    std::initializer_list<Box> in;
    std::vector<Box> out;
  } cases[] = {
      {{{0, 0, 9, 9}, {5, 0, 14, 9}}, {{0, 0, 9, 9}, {10, 0, 14, 9}}},
      {{{0, 0, 9, 9}, {9, 0, 14, 9}}, {{0, 0, 9, 9}, {10, 0, 14, 9}}},      // one shared column
      {{{10, 10, 19, 19}, {10, 10, 19, 20}}, {{10, 10, 19, 19}, {10, 20, 19, 20}}},  // one row left
      {{{0, 0, 99, 99}, {10, 10, 20, 20}}, {{0, 0, 99, 99}}},               // contained: gone
      {{{0, 0, 4, 4}, {10, 10, 14, 14}}, {{0, 0, 4, 4}, {10, 10, 14, 14}}},  // apart: both kept
  };
  for (const Case &c : cases) EXPECT_EQ(Merge(c.in), c.out);
}

TEST_F(Zones, FirstFlipAfterStartCoversTheWholePlane) {
  ASSERT_NE(ZONE_init(nullptr, 10), nullptr);
  ZONE_merge();
  ASSERT_EQ(ZONE_outputcount(), 1);
  EXPECT_EQ(Output()[0], (Box{0, 0, 0x7FFFFFFE, 0x7FFFFFFE}));
}

// More zones than the lists hold fold into one bounding zone: nothing is
// written past the tables and every rectangle is still covered.
TEST_F(Zones, PastCapacityTheRestFoldsIntoOneZone) {
  ZONE_reset();
  for (int i = 0; i < 1500; ++i) ZONE_addrect((i % 40) * 20, (i / 40) * 15, 10, 10);
  EXPECT_EQ(ZONE_currentcount(), 1000);
  ZONE_merge();
  ASSERT_LE(ZONE_outputcount(), 1000);
  const auto covered = [](int32_t x, int32_t y) {
    for (int i = 0; i < ZONE_outputcount(); ++i) {
      const ZONE &z = ZONE_output()[i];
      if (x >= z.left && x <= z.right && y >= z.top && y <= z.bottom) return true;
    }
    return false;
  };
  for (int i = 0; i < 1500; ++i) EXPECT_TRUE(covered((i % 40) * 20 + 9, (i / 40) * 15 + 9)) << i;

  // A merge that splits into more pieces than the list holds folds too: a
  // grid of small zones under a crossing of long bars.
  ASSERT_NE(ZONE_init(nullptr, 50), nullptr);
  ZONE_reset();
  for (int i = 0; i < 40; ++i) ZONE_addrect(i * 10, 0, 5, 400);
  for (int i = 0; i < 10; ++i) ZONE_addrect(0, i * 40, 400, 5);
  ZONE_merge();
  EXPECT_LE(ZONE_outputcount(), 50);
}

int gClears = 0;
void CountClear() { ++gClears; }

// Flips without a reset: the first two clear the whole window once each, the
// later ones clear each zone of the frame, and the last frame's zones are
// merged into the next output.
TEST_F(Zones, FlipsClearAndCarryTheLastFrame) {
  WINDOW *page = WINDOW_make(64, 64, 16, 0);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(ZONE_init(CountClear, 10), nullptr);
  WINDOW_set(page);
  gClears = 0;
  ZONE_flip();
  ZONE_flip();
  EXPECT_EQ(gClears, 2);
  ZONE_addrect(0, 0, 4, 4);
  ZONE_addrect(10, 10, 4, 4);
  ZONE_flip();
  EXPECT_EQ(gClears, 4);
  EXPECT_EQ(ZONE_currentcount(), 0);
  ZONE_addrect(20, 20, 2, 2);
  ZONE_merge();
  EXPECT_EQ(Output(), (std::vector<Box>{{0, 0, 3, 3}, {10, 10, 13, 13}, {20, 20, 21, 21}}));
  WINDOW_unset();
  WINDOW_destroy(page);
}

}  // namespace
