// The pool allocator: layout, splitting, fit order, merging, resizing, the
// refused sizes, and a randomised run that the consistency check must follow.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include <sanitizer/asan_interface.h>

#include "sys/cora/cora_mem.h"
#include "sys/jw/jw_mem.h"

namespace {

// A pool built in a test-owned region.
struct TestPool {
  std::vector<uint64_t> region;
  uint32_t slot;
  TestPool(uint32_t slotNumber, uint32_t bytes, uint32_t alignment = 8, uint32_t extra = 0,
           bool endmarker = false, bool keepnames = false)
      : region(bytes / 8), slot(slotNumber) {
    free = MEM_createpool(slot, "TST", region.data(), bytes, alignment, 64, extra, endmarker, 0,
                          keepnames, 1, nullptr);
  }
  ~TestPool() { MEM_deletepool(slot); }
  MEMHDR *Header(void *data) { return reinterpret_cast<MEMHDR *>(static_cast<char *>(data) - 16); }
  // The room a block owns up to the next header.
  int32_t Room(void *data) {
    MEMHDR *h = Header(data);
    return static_cast<int32_t>(h->next - (reinterpret_cast<char *>(h) -
                                           reinterpret_cast<char *>(MEM_pools[slot]->low)) - 16);
  }
  int32_t free = 0;
};

TEST(Mem, SmallSizesAreLaidOutAsEight) {
  for (int32_t size = 0; size <= 9; ++size) {
    TestPool pool(4, 4096);
    void *a = MEM_alloc(nullptr, size, pool.slot);
    void *b = MEM_alloc(nullptr, 1, pool.slot);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(MEM_size(a), size);
    const int laid = size < 8 ? 8 : (size + 7) / 8 * 8;
    EXPECT_EQ(static_cast<char *>(b) - static_cast<char *>(a), laid + 16) << size;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
  }
}

TEST(Mem, ExtentIsWhatRemainsOfTheBlockHoldingAnAddress) {
  TestPool pool(4, 4096);
  auto *a = static_cast<char *>(MEM_alloc(nullptr, 100, pool.slot));
  auto *b = static_cast<char *>(MEM_alloc(nullptr, 40, pool.slot));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(MEM_extent(a), 100);
  EXPECT_EQ(MEM_extent(b), 40);
  // Inside a block, even where its bytes look like a block header of their
  // own: the walk finds the block that really holds the address.
  MEMHDR fake{MEM_TAGUSED, 0, 4000, 0, 0};
  std::memcpy(a + 32, &fake, sizeof fake);
  EXPECT_EQ(MEM_extent(a + 48), 100 - 48);
  EXPECT_EQ(MEM_extent(a + 99), 1);
  EXPECT_EQ(MEM_extent(a + 100), 0);  // the block's room past its size
  MEM_free(b);
  EXPECT_EQ(MEM_extent(b), 0);  // free
  int outside = 0;
  EXPECT_EQ(MEM_extent(&outside), -1);
}

TEST(Mem, RemainderOf64StaysInTheBlockAndMoreIsSplit) {
  // The free block is 64 and then 72 bytes longer than the need.
  for (int extraRoom : {64, 72}) {
    TestPool pool(4, 8192);
    void *hole = MEM_alloc(nullptr, 200 + extraRoom, pool.slot);
    void *guard = MEM_alloc(nullptr, 8, pool.slot);
    ASSERT_TRUE(hole && guard);
    MEM_free(hole);
    void *taken = MEM_alloc(nullptr, 200, pool.slot);
    EXPECT_EQ(taken, hole);
    if (extraRoom == 64) {
      EXPECT_EQ(pool.Room(taken), 200 + 64);
    } else {
      EXPECT_EQ(pool.Room(taken), 200);
      // The split-off remainder is a free block right behind it.
      EXPECT_EQ(MEM_alloc(nullptr, extraRoom - 16, pool.slot), static_cast<char *>(hole) + 216);
    }
    EXPECT_NE(MEM_checkpool(pool.slot), 0);
  }
}

TEST(Mem, FitOrderAndTieBreaks) {
  TestPool pool(6, 16384);
  std::vector<void *> keep;
  void *a = MEM_alloc(nullptr, 200, pool.slot);
  keep.push_back(MEM_alloc(nullptr, 8, pool.slot));
  void *b = MEM_alloc(nullptr, 400, pool.slot);
  keep.push_back(MEM_alloc(nullptr, 8, pool.slot));
  void *c = MEM_alloc(nullptr, 400, pool.slot);
  void *last = MEM_alloc(nullptr, 8, pool.slot);
  // The rest of the pool goes to one block, so only a, b, c will be free.
  MEM_resize(last, -1);
  for (void *p : {a, b, c}) MEM_free(p);

  struct Case {
    uint32_t flags;
    int32_t size;
    void *expect;
  } cases[] = {
      {0, 400, b},                        // first fit from the low end
      {MEM_HIGH, 400, c},                 // first fit from the high end
      {MEM_LARGEST, 400, b},              // equal largest: the lower one
      {MEM_LARGEST | MEM_HIGH, 400, c},   // equal largest from the top: the higher one
      {0, 100, a},                        // first fit takes the small block
      {MEM_LARGEST, 100, b},              // largest fit passes it over
  };
  for (const Case &k : cases) {
    void *p = MEM_alloc(nullptr, k.size, pool.slot | k.flags);
    EXPECT_EQ(p, k.expect) << "flags " << k.flags << " size " << k.size;
    MEM_free(p);
  }
  // From the high end a big block is split and the allocation takes its top.
  void *top = MEM_alloc(nullptr, 100, pool.slot | MEM_HIGH);
  EXPECT_GT(top, c);
  EXPECT_EQ(static_cast<char *>(top) + pool.Room(top) + 16, static_cast<char *>(last));
  EXPECT_NE(MEM_checkpool(pool.slot), 0);
}

TEST(Mem, FreeingBetweenTwoFreeBlocksMergesAllThree) {
  TestPool pool(4, 8192);
  void *a = MEM_alloc(nullptr, 100, pool.slot);
  void *b = MEM_alloc(nullptr, 100, pool.slot);
  void *c = MEM_alloc(nullptr, 100, pool.slot);
  void *guard = MEM_alloc(nullptr, 8, pool.slot);
  MEM_resize(guard, -1);
  MEM_free(a);
  MEM_free(c);
  EXPECT_EQ(MEM_poollargestfree(pool.slot), 104);
  MEM_free(b);
  MEMHDR *h = pool.Header(a);
  EXPECT_EQ(h->tag, MEM_TAGFREE);
  EXPECT_EQ(h->size, static_cast<char *>(guard) - static_cast<char *>(a) - 16);
  EXPECT_EQ(MEM_poollargestfree(pool.slot), h->size);
  EXPECT_EQ(MEM_free(nullptr), 1);
  EXPECT_NE(MEM_checkpool(pool.slot), 0);
}

TEST(Mem, ResizeKeepsTheTrailerAndTakesTheMostOnMinusOne) {
  TestPool pool(7, 8192, 8, 4, /*endmarker=*/true, /*keepnames=*/true);
  void *a = MEM_alloc("alpha", 40, pool.slot);
  void *b = MEM_alloc(nullptr, 300, pool.slot);
  void *guard = MEM_alloc("guard", 8, pool.slot);
  ASSERT_TRUE(a && b && guard);
  EXPECT_STREQ(MEM_getname(a), "alpha");
  MEM_free(b);

  EXPECT_EQ(MEM_resize(a, -1), a);
  const int32_t room = static_cast<int32_t>(static_cast<char *>(guard) - static_cast<char *>(a) - 16);
  const int32_t trailer = 4 + 6;  // the extra bytes and "alpha" with its zero
  EXPECT_EQ(MEM_size(a), room - trailer);
  EXPECT_STREQ(MEM_getname(a), "alpha");
  EXPECT_NE(MEM_checkpool(pool.slot), 0);

  // Shrinking gives the rest back as a free block; asking for more than the
  // room gives all the room.
  MEM_resize(a, 16);
  EXPECT_EQ(MEM_size(a), 16);
  EXPECT_STREQ(MEM_getname(a), "alpha");
  EXPECT_GT(MEM_poollargestfree(pool.slot), 200);
  MEM_resize(a, 100000);
  EXPECT_EQ(MEM_size(a), room - trailer);
  EXPECT_NE(MEM_checkpool(pool.slot), 0);
}

TEST(Mem, RefusesNegativeAndOverflowingSizes) {
  TestPool pool(4, 8192);
  for (int32_t size : {-1, -100, 0x7FFFFFFF, 0x7FFFFFF0, 0x7FFFFFE9}) {
    EXPECT_EQ(MEM_alloc(nullptr, size, pool.slot), nullptr) << size;
    EXPECT_EQ(MEM_alloc(nullptr, size, pool.slot | MEM_LARGEST | MEM_HIGH), nullptr) << size;
  }
  EXPECT_EQ(MEM_poollargestfree(pool.slot), pool.free);
  EXPECT_NE(MEM_checkpool(pool.slot), 0);
}

TEST(Mem, MainPoolAndItsAlias) {
  ASSERT_GT(MEM_init(1 << 20), (1 << 20) - 256);
  EXPECT_EQ(MEM_pools[1], MEM_pools[0]);
  EXPECT_STREQ(MEM_pools[0]->name, "RAM");
  void *a = MEM_alloc("x", 1000, 0);
  void *b = MEM_alloc("y", 1000, 1);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
  EXPECT_EQ(MEM_getname(a), nullptr);  // the main pool keeps no names
  EXPECT_EQ(MEM_nextpool(), 2);
  EXPECT_GE(MEM_largestfree(), (1 << 20) - 4096);
  MEM_free(a);
  MEM_free(b);
  EXPECT_NE(MEM_checkall(), 0);
  MEM_exit();
  EXPECT_EQ(MEM_pools[0], nullptr);
  EXPECT_EQ(MEM_pools[1], nullptr);
}

TEST(Mem, FreeAllNamesAndFigures) {
  TestPool pool(10, 16384, 16, 8, /*endmarker=*/false, /*keepnames=*/true);
  EXPECT_EQ(MEM_poolextra(pool.slot), 8);
  EXPECT_EQ(MEM_headersize("abc", pool.slot), 8 + 4);
  EXPECT_EQ(MEM_headersize(nullptr, pool.slot), 8);
  void *a = MEM_alloc("abc", 10, pool.slot);
  void *b = MEM_alloc(nullptr, 10, pool.slot | MEM_HIGH);
  void *c = MEM_alloc("c", 300, pool.slot);
  EXPECT_STREQ(MEM_getname(a), "abc");
  EXPECT_EQ(MEM_getname(b), nullptr);
  EXPECT_EQ(MEM_flags(b) & MEM_NAMED, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % 16, 0u);
  MEM_free(b);
  MEM_free(b);  // a second free of the same block changes nothing
  MEM_freeall(pool.slot);
  EXPECT_EQ(MEM_poollargestfree(pool.slot), pool.free);
  EXPECT_NE(MEM_checkpool(pool.slot), 0);
  EXPECT_EQ(MEM_deletepool(pool.slot), 1);
  EXPECT_EQ(MEM_deletepool(pool.slot), 0);
  EXPECT_EQ(MEM_checkpool(pool.slot), 0);
  EXPECT_EQ(MEM_createpool(pool.slot, "TST", pool.region.data(), 100, 8, 64, 0, 0, 0, 0, 0, nullptr), 0);
  MEM_createpool(pool.slot, "TST", pool.region.data(), 16384, 16, 64, 8, 0, 0, 1, 1, nullptr);

  EXPECT_GT(SYS_totalphys(), 0u);
  EXPECT_LE(SYS_usablephys(), SYS_totalphys());
  EXPECT_LE(SYS_availphys(), SYS_totalphys());
}

TEST(Mem, RandomRunsKeepEveryPoolConsistent) {
  // All sixteen slots: the main pool with its alias, and fourteen pools whose
  // alignment, extra bytes, end marker and names vary from slot to slot.
  struct Config {
    uint32_t slot, bytes, alignment, extra;
    bool endmarker, keepnames;
  };
  std::vector<Config> configs;
  const int32_t mainFree = MEM_init(256 * 1024);
  ASSERT_GT(mainFree, 0);
  configs.push_back({0, 0, 8, 0, false, false});
  configs.push_back({1, 0, 8, 0, false, false});
  std::vector<std::unique_ptr<TestPool>> pools;
  for (uint32_t slot = 2; slot < MEM_POOLCOUNT; ++slot) {
    const Config c{slot, 32 * 1024 + slot * 4096, 8u << (slot % 4), (slot % 3) * 4, slot % 2 == 1,
                   (slot / 2) % 2 == 1};
    configs.push_back(c);
    pools.push_back(std::make_unique<TestPool>(c.slot, c.bytes, c.alignment, c.extra, c.endmarker,
                                               c.keepnames));
    ASSERT_GT(pools.back()->free, 0) << slot;
  }
  EXPECT_EQ(MEM_nextpool(), MEM_POOLCOUNT);
  std::mt19937 rng(1234);
  struct Live {
    int32_t size;
    uint8_t fill;
  };
  std::map<void *, Live> live;
  const uint32_t searchFlags[] = {0, MEM_HIGH, MEM_LARGEST, MEM_LARGEST | MEM_HIGH};
  for (int step = 0; step < 4000; ++step) {
    const int op = static_cast<int>(rng() % 10);
    if (op < 5 || live.empty()) {
      const Config &c = configs[rng() % configs.size()];
      const int32_t size = static_cast<int32_t>(rng() % 700);
      uint32_t flags = c.slot | searchFlags[rng() % 4];
      if (rng() % 4 == 0) flags |= MEM_CLEARWORD;
      void *p = MEM_alloc(rng() % 2 ? "blk" : nullptr, size, flags);
      if (p) {
        const uint8_t fill = static_cast<uint8_t>(rng());
        std::memset(p, fill, static_cast<size_t>(size));
        live[p] = {size, fill};
      }
    } else {
      auto it = live.begin();
      std::advance(it, rng() % live.size());
      void *p = it->first;
      const uint8_t *bytes = static_cast<const uint8_t *>(p);
      for (int32_t i = 0; i < it->second.size; ++i) ASSERT_EQ(bytes[i], it->second.fill);
      if (op < 8) {
        MEM_free(p);
        live.erase(it);
      } else {
        const int32_t size = rng() % 8 == 0 ? -1 : static_cast<int32_t>(rng() % 900);
        MEM_resize(p, size);
        const int32_t kept = std::min(it->second.size, MEM_size(p));
        for (int32_t i = 0; i < kept; ++i) ASSERT_EQ(bytes[i], it->second.fill);
        std::memset(p, it->second.fill, static_cast<size_t>(MEM_size(p)));
        it->second.size = MEM_size(p);
      }
    }
    ASSERT_NE(MEM_checkall(), 0) << "step " << step;
  }
  for (auto &[p, l] : live) MEM_free(p);
  for (auto &pool : pools) EXPECT_EQ(MEM_poollargestfree(pool->slot), pool->free);
  EXPECT_EQ(MEM_poollargestfree(0), mainFree);
  MEM_exit();
}

TEST(Mem, CheckFindsDamage) {
  enum Damage { kTrailer, kTag, kFreeLink };
  for (Damage d : {kTrailer, kTag, kFreeLink}) {
    TestPool pool(9, 8192, 8, 4, /*endmarker=*/true);
    void *a = MEM_alloc(nullptr, 24, pool.slot);
    void *b = MEM_alloc(nullptr, 24, pool.slot);
    void *c = MEM_alloc(nullptr, 24, pool.slot);
    MEM_free(b);
    ASSERT_NE(MEM_checkpool(pool.slot), 0);
    switch (d) {
      case kTrailer: static_cast<char *>(a)[24] = 'X'; break;
      case kTag: pool.Header(c)->tag = 0x1234; break;
      case kFreeLink: {
        // Point the free block's next link at a block in use.
        const uint32_t aOff = static_cast<uint32_t>(
            reinterpret_cast<char *>(pool.Header(a)) - reinterpret_cast<char *>(MEM_pools[9]->low));
        std::memcpy(b, &aOff, 4);
        break;
      }
    }
    EXPECT_EQ(MEM_checkpool(pool.slot), 0) << d;
    EXPECT_EQ(MEM_checkall(), 0) << d;
  }
}

}  // namespace

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QRL_TEST_ASAN 1
#endif
#endif

namespace {

// Under the address sanitizer the byte after what was asked for is already
// out of bounds, in a pool block, in a freed block's room and in a handle.
TEST(Mem, SanitizerSeesTheFirstByteOutsideEveryBlock) {
#ifndef QRL_TEST_ASAN
  GTEST_SKIP() << "built without the address sanitizer";
#else
  TestPool pool(11, 8192);
  for (int32_t size : {1, 13, 100}) {
    auto *a = static_cast<char *>(MEM_alloc(nullptr, size, pool.slot));
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(__asan_address_is_poisoned(a + size - 1)) << size;
    EXPECT_TRUE(__asan_address_is_poisoned(a + size)) << size;
    a = static_cast<char *>(MEM_resize(a, size + 40));
    EXPECT_FALSE(__asan_address_is_poisoned(a + size + 39)) << size;
    EXPECT_TRUE(__asan_address_is_poisoned(a + size + 40)) << size;
    MEM_free(a);
    EXPECT_TRUE(__asan_address_is_poisoned(a + 8)) << size;  // free room past the list links
  }
  EXPECT_NE(MEM_checkpool(pool.slot), 0);
  for (uint32_t size : {1u, 4095u, 4096u}) {
    JW_Handle h = JW_MemNewHandle(size, 0);
    auto *p = static_cast<char *>(JW_MemLockHandle(h));
    EXPECT_FALSE(__asan_address_is_poisoned(p + size - 1)) << size;
    EXPECT_TRUE(__asan_address_is_poisoned(p + size)) << size;
    JW_MemUnlockHandle(h);
    JW_MemDisposeHandle(h);
  }
#endif
}

}  // namespace
