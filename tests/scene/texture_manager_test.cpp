// The texture manager over a recording renderer table: pools, the key index,
// the reuse ranking and the growth to a budget; and, through the software
// renderer module, staged 2-D draws around a restart of the manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "gfx/cora/shape.h"
#include "gfx/drovak/drovak.h"
#include "gfx/drovak/drovak_driver.h"
#include "gfx/drovak/texchop.h"
#include "scene/texture_manager.h"
#include "sys/cora/cora_mem.h"

namespace {

struct Recorder {
  uint32_t nextHandle = 1;
  uint32_t refuseAfter = 0;  // 0: never refuse
  int allocs = 0, uploads = 0, resets = 0;
  std::vector<uint32_t> uploaded;
};
Recorder gRec;

std::vector<uint8_t> Shape(int width, int height, int size = 0, int bytes = 2) {
  if (size == 0) size = std::max(width, height);
  std::vector<uint8_t> s(SHAPE_HEADERSIZE + static_cast<size_t>(size) * size * bytes, 0);
  auto *shape = reinterpret_cast<SHAPE *>(s.data());
  shape->settype(SHAPE_TYPE_565);
  shape->setwidth(width);
  shape->setheight(height);
  return s;
}
const SHAPE *S(const std::vector<uint8_t> &bytes) { return reinterpret_cast<const SHAPE *>(bytes.data()); }

TextureSizeEntry Entry(uint32_t count, int size, int format = DROVAK_TEX_RGB_565, int flags = 0) {
  return {static_cast<uint8_t>(size - 1), static_cast<uint8_t>(size - 1), static_cast<uint8_t>(format),
          static_cast<uint8_t>(flags), count, 0};
}

class TextureManager : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = DROVAK;
    gRec = Recorder{};
    DROVAK.talloc = [](int32_t, int32_t, int32_t, int32_t, int32_t) -> uint32_t {
      if (gRec.refuseAfter && gRec.allocs >= static_cast<int>(gRec.refuseAfter)) return 0;
      ++gRec.allocs;
      return gRec.nextHandle++;
    };
    DROVAK.tupdate = [](uint32_t handle, const void *, const uint32_t *) -> int32_t {
      ++gRec.uploads;
      gRec.uploaded.push_back(handle);
      return 1;
    };
    DROVAK.treset = [] {
      ++gRec.resets;
      gRec.nextHandle = 1;
    };
  }
  void TearDown() override {
    TextureManagerRelease();
    DROVAK = saved_;
  }
  // A manager with one pool of `count` 16 x 16 textures.
  TexturePool &OnePool(uint32_t count) {
    const TextureSizeEntry list[] = {Entry(count, 16), {}};
    uint32_t bytes = 0;
    EXPECT_EQ(TextureManagerStart(nullptr, list, &bytes), 0);
    EXPECT_EQ(bytes, count * 16 * 16 * 2);
    return *GetTexturePoolList();
  }
  TextureRecord *Bind(uint32_t key, uint8_t priority = 0) {
    return CreateTextureFromShape(S(shape_), 16, DROVAK_TEX_RGB_565, 0, key, priority, nullptr, nullptr);
  }
  static int Index(const TexturePool &pool, const TextureRecord *r) {
    return r ? static_cast<int>(r - pool.records.data()) : -1;
  }
  DROVAK_entries saved_{};
  std::vector<uint8_t> shape_ = Shape(16, 16);
};

TEST_F(TextureManager, PoolsRankAnEighthOfTheirRecordsPerRound) {
  for (const auto &[count, ranked] : {std::pair{7u, 1u}, {8u, 1u}, {16u, 2u}, {40u, 5u}}) {
    TexturePool &pool = OnePool(count);
    for (uint32_t k = 0; k < count; ++k) ASSERT_EQ(Index(pool, Bind(100 + k)), static_cast<int>(k));
    ASSERT_NE(Bind(999), nullptr);
    EXPECT_EQ(pool.candidates.size(), ranked) << count;
  }
}

TEST_F(TextureManager, FreeRecordsComeFirstInAllocationOrderThenTheOldest) {
  TexturePool &pool = OnePool(8);
  for (uint32_t k = 0; k < 8; ++k) {
    AdvanceTextureFrame(1);
    ASSERT_EQ(Index(pool, Bind(k)), static_cast<int>(k));
  }
  // Record 5 becomes free: it goes before every record in use.
  ReleaseTextureRecord(&pool.records[5]);
  EXPECT_EQ(Index(pool, Bind(50)), 5);
  // Then the one selected longest ago (record 0, stamped at frame 1).
  EXPECT_EQ(Index(pool, Bind(51)), 0);
  TextureSelect(&pool.records[1]);  // record 1 is used now: 2 goes next
  EXPECT_EQ(Index(pool, Bind(52)), 2);
}

TEST_F(TextureManager, APriorityStepCountsAsTwentyFiveFrames) {
  struct Case {
    uint32_t stampA;
    uint8_t priorityA;
    uint32_t stampB;
    int taken;  // 0: A, 1: B
  };
  // The later record wins equal scores (it is ranked first among equals).
  for (const Case c : {Case{0, 1, 24, 1}, Case{0, 1, 26, 0}, Case{0, 1, 25, 1}, Case{30, 0, 30, 1}}) {
    TexturePool &pool = OnePool(2);
    ASSERT_EQ(Index(pool, Bind(1, c.priorityA)), 0);
    ASSERT_EQ(Index(pool, Bind(2)), 1);
    AdvanceTextureFrame(c.stampA);
    TextureSelect(&pool.records[0]);
    AdvanceTextureFrame(c.stampB - c.stampA);
    TextureSelect(&pool.records[1]);
    AdvanceTextureFrame(100);
    EXPECT_EQ(Index(pool, Bind(3)), c.taken) << c.stampA << " " << int(c.priorityA) << " " << c.stampB;
  }
}

TEST_F(TextureManager, AllLockedGivesNoRecord) {
  TexturePool &pool = OnePool(3);
  for (TextureRecord &r : pool.records) r.locked = 1;
  EXPECT_EQ(Bind(7), nullptr);
  // No pool of that size or format: none either.
  EXPECT_EQ(CreateTextureFromShape(S(shape_), 16, DROVAK_TEX_ARGB_4444, 0, 7, 0, nullptr, nullptr), nullptr);
  EXPECT_EQ(CreateTextureFromShape(S(shape_), 32, DROVAK_TEX_RGB_565, 0, 7, 0, nullptr, nullptr), nullptr);
}

TEST_F(TextureManager, ARequestForAHeldKeySetsThePriorityWithoutAnUpload) {
  TexturePool &pool = OnePool(4);
  TextureRecord *slot = nullptr;
  TextureRecord *r = CreateTextureFromShape(S(shape_), 16, DROVAK_TEX_RGB_565, 0, 9, 5, nullptr, &slot);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(slot, r);
  EXPECT_EQ(gRec.uploads, 1);
  EXPECT_TRUE(TextureIsCurrent(r, 9));
  EXPECT_FALSE(TextureIsCurrent(r, 10));
  EXPECT_EQ(Bind(9, 0), r);
  EXPECT_EQ(r->priority, 0);
  EXPECT_EQ(Bind(9, 3), r);
  EXPECT_EQ(r->priority, 3);
  EXPECT_EQ(gRec.uploads, 1);
  EXPECT_EQ(FindTextureByKey(9, 0, 0), r);
  EXPECT_EQ(FindTextureByKey(9, 15, DROVAK_TEX_RGB_565), r);
  EXPECT_EQ(FindTextureByKey(9, 15, DROVAK_TEX_ARGB_4444), nullptr);
  // Taking the record over clears the first user's pointer: it is the
  // oldest once the others are bound a frame later.
  Bind(9, 0);
  AdvanceTextureFrame(1);
  for (uint32_t k = 0; k < 4; ++k) Bind(20 + k);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(Index(pool, FindTextureByKey(9, 0, 0)), -1);
}

TEST_F(TextureManager, PriorityZeroKeepsTheOldPriorityOnlyForTheSameKey) {
  TexturePool &pool = OnePool(2);
  ASSERT_EQ(Index(pool, Bind(5, 7)), 0);
  ASSERT_EQ(Index(pool, Bind(6, 9)), 1);
  // Growth empties the key index; the records remember their last keys.
  const TextureSizeEntry more[] = {Entry(1, 16), {}};
  const uint32_t used = 0;
  uint32_t added = 0;
  EXPECT_EQ(TextureManagerAllocate(more, nullptr, 0, &used, &added), 0);
  EXPECT_EQ(FindTextureByKey(5, 0, 0), nullptr);
  TextureRecord *a = Bind(5, 0);
  ASSERT_EQ(Index(pool, a), 0);
  EXPECT_EQ(a->priority, 7);
  TextureRecord *b = Bind(8, 0);
  ASSERT_EQ(Index(pool, b), 1);
  EXPECT_EQ(b->priority, 0);
}

TEST_F(TextureManager, GrowthStopsBeforeTheBudgetYetCountsTheBytes) {
  const TextureSizeEntry start[] = {Entry(2, 16), Entry(1, 64, DROVAK_TEX_ARGB_4444), {}};
  uint32_t used = 0;
  ASSERT_EQ(TextureManagerStart(nullptr, start, &used), 0);
  EXPECT_EQ(used, 2u * 512 + 8192);
  const TextureSizeEntry first[] = {Entry(3, 16), {}};
  const TextureSizeEntry later[] = {Entry(10, 64, DROVAK_TEX_ARGB_4444), Entry(5, 32), {}};
  // The first round grows by the first list.
  uint32_t added = 0;
  EXPECT_EQ(TextureManagerAllocate(first, later, 100000, &used, &added), 0);
  EXPECT_EQ(added, 3u * 512);
  EXPECT_EQ(GetTexturePoolList()->count, 5u);
  used += added;
  // Later rounds by the second: the 64 x 64 pool reaches the budget at its
  // fourth new texture, which is counted but not made; the 32 x 32 entry
  // has no pool.
  const uint32_t budget = used + 3 * 8192 + 100;
  added = 0;
  const int allocsBefore = gRec.allocs;
  EXPECT_EQ(TextureManagerAllocate(first, later, budget, &used, &added), 1);
  EXPECT_EQ(added, 4u * 8192);
  EXPECT_EQ(gRec.allocs - allocsBefore, 3);
  EXPECT_EQ(GetTexturePoolList()->next->count, 4u);
  // The grown pool hands out its records in record order again.
  TexturePool &big = *GetTexturePoolList()->next;
  for (int k = 0; k < 4; ++k) {
    std::vector<uint8_t> s = Shape(64, 64, 64, 2);
    EXPECT_EQ(Index(big, CreateTextureFromShape(S(s), 64, DROVAK_TEX_ARGB_4444, 0, 300 + k, 0, nullptr, nullptr)),
              k);
  }
  // A refused texture stops too; an inactive manager stops at once.
  gRec.refuseAfter = static_cast<uint32_t>(gRec.allocs);
  added = 0;
  EXPECT_EQ(TextureManagerAllocate(first, later, 0, &used, &added), 1);
  TextureManagerRelease();
  EXPECT_EQ(TextureManagerAllocate(first, later, 0, &used, &added), 1);
}

TEST_F(TextureManager, StartReportsRefusedTexturesAndKeepsWhatWasMade) {
  gRec.refuseAfter = 3;
  const TextureSizeEntry list[] = {Entry(5, 16), Entry(2, 32), {}};
  uint32_t bytes = 0;
  EXPECT_EQ(TextureManagerStart(nullptr, list, &bytes), 1);
  EXPECT_EQ(TextureManagerIsActive(), 1);
  EXPECT_EQ(GetTexturePoolList()->count, 3u);
  EXPECT_EQ(GetTexturePoolList()->next->count, 0u);
  EXPECT_EQ(bytes, 3u * 512);
  EXPECT_EQ(gRec.resets, 1);
  // An empty list makes no pools.
  const TextureSizeEntry none[] = {{}};
  EXPECT_EQ(TextureManagerStart(nullptr, none, &bytes), 0);
  EXPECT_EQ(GetTexturePoolList(), nullptr);
  EXPECT_EQ(bytes, 0u);
  EXPECT_EQ(TextureManagerRelease(), 0);
  EXPECT_EQ(TextureManagerIsActive(), 0);
  EXPECT_EQ(TextureManagerRelease(), 0);
}

TEST_F(TextureManager, AReleaseKeepsTheRendererTexture) {
  TexturePool &pool = OnePool(2);
  TextureRecord *slot = nullptr;
  TextureRecord *r = CreateTextureFromShape(S(shape_), 16, DROVAK_TEX_RGB_565, 0, 4, 1, nullptr, &slot);
  const uint32_t handle = r->handle;
  ReleaseTextureRecord(r);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(r->handle, handle);
  EXPECT_EQ(r->key, 0xFFFFFFFFu);
  EXPECT_FALSE(TextureIsCurrent(r, 4));
  EXPECT_EQ(FindTextureByKey(4, 0, 0), nullptr);
  // A locked record is not released.
  TextureRecord *l = Bind(6);
  l->locked = 1;
  ReleaseTextureRecord(l);
  EXPECT_TRUE(TextureIsCurrent(l, 6));
  EXPECT_EQ(TextureSelect(nullptr), 0u);
  EXPECT_EQ(pool.count, 2u);
}

TEST_F(TextureManager, ExtentsCoverTheImagePartOfTheTexture) {
  OnePool(2);
  std::vector<uint8_t> s = Shape(12, 16, 16);
  TextureRecord *r = CreateTextureFromShape(S(s), 16, DROVAK_TEX_RGB_565, 0, 1, 0, nullptr, nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_FLOAT_EQ(r->uExtent, 0.75f);
  EXPECT_EQ(r->vExtent, 1.0f);
  // An image larger than the texture cannot be uploaded into it.
  std::vector<uint8_t> big = Shape(20, 8, 20);
  EXPECT_EQ(CreateTextureFromShape(S(big), 16, DROVAK_TEX_RGB_565, 0, 2, 0, nullptr, nullptr), nullptr);
}

TEST(TextureSize, RoundsUpToAPowerOfTwoUpTo256) {
  const std::pair<int, int> cases[] = {{-3, 1}, {0, 1}, {1, 1}, {5, 8}, {8, 8}, {9, 16}, {33, 64}, {200, 256}, {1000, 256}};
  for (const auto &[n, size] : cases) EXPECT_EQ(RoundTextureSize(n), size) << n;
}

TEST_F(TextureManager, MixedKeysAreAllFoundAfterRandomInsertsAndReleases) {
  TexturePool &pool = OnePool(64);
  std::mt19937 random(46);
  std::vector<uint32_t> keys;
  for (uint32_t n = 0; n < 40; ++n) keys.push_back(0x80000000u + n * 977u);
  for (uint32_t n = 0; n < 12; ++n) keys.push_back(400 + n);
  for (uint32_t k : {5u, 100u, 0x7FFFFFFFu, 0xFFFFFFFEu}) keys.push_back(k);
  std::map<uint32_t, TextureRecord *> held;
  for (int step = 0; step < 2000; ++step) {
    const uint32_t key = keys[random() % keys.size()];
    if (random() % 3 == 0) {
      if (auto it = held.find(key); it != held.end()) {
        ReleaseTextureRecord(it->second);
        held.erase(it);
      }
    } else {
      TextureRecord *r = Bind(key, 1);
      ASSERT_NE(r, nullptr);
      held[key] = r;
    }
    // A binding may have taken over another key's record.
    for (auto it = held.begin(); it != held.end();)
      it = it->second->key == it->first ? std::next(it) : held.erase(it);
    ASSERT_TRUE(std::is_sorted(pool.keyIndex.begin(), pool.keyIndex.end(),
                               [](const TextureKeyEntry &a, const TextureKeyEntry &b) { return a.key < b.key; }));
    for (const auto &[k, r] : held) ASSERT_EQ(FindTextureByKey(k, 0, 0), r) << std::hex << k;
  }
  EXPECT_GT(held.size(), 20u);
}

// ---- through the software renderer module --------------------------------------

class TexturesInTheModule : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("QRL_PROGRAM_DIR")) {
      GTEST_SKIP() << "no program folder given";
    }
    if (!MEM_pools[0]) {
      ASSERT_GT(MEM_initdefault(), 0);
    }
    ASSERT_TRUE(DROVAKDRIVER_set("plainpixz"));
    DROVAK.setstate(DROVAK_STATE_CALLBACKS, reinterpret_cast<intptr_t>(&DROVAK_callbacktable));
    ASSERT_TRUE(DROVAK.init());
    ASSERT_TRUE(DROVAK.setvideomode(1, 2, DROVAK_DEPTH_16));
    DROVAK.window(DROVAK_WINDOW_HIDDEN);
    DROVAK.clearwindow();
  }
  void TearDown() override {
    TextureManagerRelease();
    TEXCHOP_dropstaging();
    if (DROVAK_loaded()) DROVAK.restore();
    DROVAKDRIVER_set(nullptr);
  }
  // Draws the texture as a 16 x 16 quad at (x, 0) and reads it back.
  static std::vector<uint16_t> Show(uint32_t handle, int x) {
    auto v = [](float px, float py, float u, float t) { return DROVAK_vertex{px, py, 0.5f, 1.0f, 0xFFFFFFFF, 0, u, t}; };
    const DROVAK_vertex a = v(x, 0, 0, 0), b = v(x + 16, 0, 1, 0), c = v(x + 16, 16, 1, 1), d = v(x, 16, 0, 1);
    DROVAK.settexture(handle);
    DROVAK.drawquad(&a, &b, &c, &d);
    std::vector<uint16_t> pixels(256);
    DROVAK.readrect(x, 0, 16, 16, pixels.data());
    return pixels;
  }
};

TEST_F(TexturesInTheModule, StagedDrawsAroundARestartLeavePoolTexturesIntact) {
  std::vector<uint8_t> square = Shape(8, 8, 8, 2);
  for (size_t k = SHAPE_HEADERSIZE; k < square.size(); k += 2) square[k + 1] = 0xF8;  // red
  // A staged draw before the manager starts holds two renderer textures.
  ASSERT_EQ(TEXCHOP_drawstaged(S(square), 100, 100, 8, 8), 1);
  const TextureSizeEntry list[] = {Entry(4, 16), {}};
  uint32_t bytes = 0;
  ASSERT_EQ(TextureManagerStart(nullptr, list, &bytes), 0);
  TexturePool &pool = *GetTexturePoolList();
  ASSERT_EQ(pool.count, 4u);
  std::vector<std::vector<uint8_t>> images;
  for (int k = 0; k < 4; ++k) {
    images.push_back(Shape(16, 16));
    for (size_t i = SHAPE_HEADERSIZE; i < images.back().size(); i += 2) images.back()[i] = static_cast<uint8_t>(0x11 * (k + 1));
    ASSERT_NE(CreateTextureFromShape(S(images.back()), 16, DROVAK_TEX_RGB_565, 0, 10 + k, 0, nullptr, nullptr), nullptr);
  }
  // Staged draws after the restart take textures of their own.
  for (int n = 0; n < 3; ++n) ASSERT_EQ(TEXCHOP_drawstaged(S(square), 120 + 10 * n, 100, 8, 8), 1);
  for (int k = 0; k < 4; ++k) {
    const std::vector<uint16_t> shown = Show(pool.records[k].handle, 20 * k);
    EXPECT_TRUE(std::all_of(shown.begin(), shown.end(), [&](uint16_t p) { return p == 0x11 * (k + 1); }))
        << "pool texture " << k << " shows " << std::hex << shown[0];
  }
  // And around a release: the next start's pool is not written by the draws
  // made while the manager was down.
  TextureManagerRelease();
  ASSERT_EQ(TEXCHOP_drawstaged(S(square), 100, 120, 8, 8), 1);
  ASSERT_EQ(TextureManagerStart(nullptr, list, &bytes), 0);
  TexturePool &again = *GetTexturePoolList();
  ASSERT_NE(CreateTextureFromShape(S(images[0]), 16, DROVAK_TEX_RGB_565, 0, 10, 0, nullptr, nullptr), nullptr);
  ASSERT_EQ(TEXCHOP_drawstaged(S(square), 100, 140, 8, 8), 1);
  const std::vector<uint16_t> shown = Show(again.records[0].handle, 0);
  EXPECT_TRUE(std::all_of(shown.begin(), shown.end(), [](uint16_t p) { return p == 0x11; }));
}

}  // namespace
