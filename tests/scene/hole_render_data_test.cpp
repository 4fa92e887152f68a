// Binding a hole into the scene's working pointers, and the level terrain
// textures: on hand-made hole blocks, and on a sample course the loader reads
// as a hole start does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "course/course_catalogue.h"
#include "course/course_load.h"
#include "course/holes/hole_files.h"
#include "course/holes/hole_inf.h"
#include "gfx/cora/shape.h"
#include "platform/files_fs.h"
#include "scene/hole_render_data.h"
#include "scene/scene_course_link.h"
#include "sys/cora/cora_mem.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_mem.h"

namespace {

// Returns the block unlocked, or 0 when the allocation fails. JW_MEM_CLEAR already zeroes it, so
// only a non-zero fill needs a lock; the comma keeps the unlock under the same condition, and the
// lock counts checked later start from 0.
JW_Handle NewBlock(uint32_t size, uint8_t fill = 0) {
  JW_Handle h = JW_MemNewHandle(size, JW_MEM_CLEAR);
  if (h && fill) std::memset(JW_MemLockHandle(h), fill, size), JW_MemUnlockHandle(h);
  return h;
}

// Zeroes the caller's handle as well as freeing the block, so a second Dispose does nothing and
// All() reports the block as absent.
void Dispose(JW_Handle &h) {
  if (h) JW_MemDisposeHandle(h);
  h = 0;
}

class HoleBinding : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pools outlast a single test, so only the first test to find them missing sets them up.
    if (!MEM_pools[0]) MEM_init(64u << 20);
    // Comes before the assignments below, which overwrite the global handles without freeing what
    // they held.
    FreeHoleData();
    gHoleHeader = NewBlock(sizeof(HoleHeader));
    auto *h = static_cast<HoleHeader *>(JW_MemLockHandle(gHoleHeader));
    h->flags = 1;
    h->texture = 3;
    h->shade = 8;
    h->pins[0] = 1234;
    // The value is 16.16 fixed point: 30 << 16 is 1966080, which BankSkyHeight must give back as
    // 30.0f.
    h->horizonValue = 30 << 16;
    h->horizonNumber = 5;
    JW_MemUnlockHandle(gHoleHeader);
    gHeightGrid = NewBlock(16 * 4);
    gTerrainCells = NewBlock(16 * 4);
    for (JW_Handle &l : gTerrainLod) l = NewBlock(4);
    // Forty bytes make 0 to 39 the valid mask offsets; the offset table below is chosen around
    // that limit.
    gMaskData = NewBlock(40);
    // Patch counts come from block sizes: 16 bytes here must count as 2 patches and the 8 bytes of
    // the coarse table as 1.
    gPatchTable = NewBlock(16);
    gLodPatchTable = NewBlock(8);
    // Three mask pairs: one good, one starting at the last byte, one beyond.
    gMaskOffsets = NewBlock(24);
    auto *offsets = static_cast<uint32_t *>(JW_MemLockHandle(gMaskOffsets));
    // Six offsets of 4 bytes fill the 24-byte block as the pairs (0, 10), (39, 40) and (1000,
    // kNoMask). Against 40 bytes of data, 40 is the first value out of range.
    const uint32_t values[6] = {0, 10, 39, 40, 1000, kNoMask};
    std::memcpy(offsets, values, sizeof values);
    JW_MemUnlockHandle(gMaskOffsets);
  }
  void TearDown() override {
    // Unlocking comes first because a test may end with the blocks still locked and
    // gHoleRenderData pointing into them; after a test that has already unlocked, it changes
    // nothing.
    UnlockHoleRenderData();
    Dispose(gHoleHeader);
    FreeHoleData();
  }
  // Reads the globals afresh on each call, so a handle that was disposed of or swapped out shows
  // up as 0 and callers that allow for this must skip it.
  static std::vector<JW_Handle> All() {
    return {gHoleHeader, gHeightGrid, gTerrainCells, gTerrainLod[0], gTerrainLod[1], gTerrainLod[2],
            gMaskData,   gPatchTable, gLodPatchTable, gMaskOffsets};
  }
  // Checks both halves of an unbind: the pointers are cleared, and no surviving block keeps a
  // lock. A cleared pointer alone would not reveal a lock left behind.
  static void ExpectNothingSet() {
    const HoleRenderData &d = gHoleRenderData;
    EXPECT_EQ(d.textureBank, nullptr);
    EXPECT_EQ(d.heightsFloat, nullptr);
    EXPECT_EQ(d.heightsFixed, nullptr);
    EXPECT_EQ(d.cells, nullptr);
    for (TerrainCell *c : d.levelCells) EXPECT_EQ(c, nullptr);
    EXPECT_EQ(d.maskData, nullptr);
    EXPECT_EQ(d.patchTable, nullptr);
    EXPECT_EQ(d.coarsePatchTable, nullptr);
    EXPECT_EQ(d.maskTable, nullptr);
    EXPECT_EQ(d.objectTable, nullptr);
    EXPECT_EQ(d.maskDataSize, 0u);
    for (JW_Handle h : All())
      if (h) {
        EXPECT_EQ(JW_MemLockCount(h), 0) << h;
      }
  }
};

TEST_F(HoleBinding, LocksEveryBlockAndReadsTheBank) {
  ASSERT_EQ(LockHoleRenderData(), 0);
  const HoleRenderData &d = gHoleRenderData;
  EXPECT_NE(d.cells, nullptr);
  // One height grid block serves both pointers, read as float or as fixed point, so their
  // addresses must agree.
  EXPECT_EQ(static_cast<void *>(d.heightsFixed), static_cast<void *>(d.heightsFloat));
  EXPECT_EQ(d.maskDataSize, 40u);
  EXPECT_EQ(d.patchCount, 2u);
  EXPECT_EQ(d.coarsePatchCount, 1u);
  EXPECT_EQ(d.maskPairCount, 3u);
  EXPECT_EQ(d.objectTable, gHoleObjects);
  for (JW_Handle h : All()) EXPECT_EQ(JW_MemLockCount(h), 1) << h;
  EXPECT_TRUE(BankStripesOn());
  EXPECT_EQ(BankGroundSurface(), 3u);
  EXPECT_EQ(BankGroundPalette(), 8u);
  EXPECT_EQ(BankPinCell(), 1234u);
  EXPECT_EQ(BankSkyHeight(), 30.0f);
  EXPECT_EQ(BankSkyAnchor(), 5);
  // Offsets whose mask would start outside the data become "no mask".
  const uint32_t expected[6] = {0, 10, 39, kNoMask, kNoMask, kNoMask};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(d.maskTable[k], expected[k]) << k;
  // Offset 39 is the last byte and still gives a mask. Offset 40 gives null, although the same
  // address is what HoleMaskDataEnd returns as the end.
  EXPECT_EQ(HoleMaskAt(39), d.maskData + 39);
  EXPECT_EQ(HoleMaskAt(kNoMask), nullptr);
  EXPECT_EQ(HoleMaskAt(40), nullptr);
  EXPECT_EQ(HoleMaskDataEnd(), d.maskData + 40);
  // Unlocking twice: the second time does nothing.
  UnlockHoleRenderData();
  ExpectNothingSet();
  UnlockHoleRenderData();
  ExpectNothingSet();
  // The header block still has flags set to 1, so false here shows that the accessor depends on
  // the binding and not on the block's contents.
  EXPECT_FALSE(BankStripesOn());
  EXPECT_EQ(HoleMaskAt(0), nullptr);
}

TEST_F(HoleBinding, OptionalBlocksMayBeMissingRequiredOnesMayNot) {
  Dispose(gHeightGrid);
  Dispose(gTerrainLod[1]);
  ASSERT_EQ(LockHoleRenderData(), 0);
  EXPECT_EQ(gHoleRenderData.heightsFloat, nullptr);
  EXPECT_EQ(gHoleRenderData.levelCells[1], nullptr);
  UnlockHoleRenderData();
  ExpectNothingSet();
  // Each required block missing gives 4 and leaves nothing locked.
  for (JW_Handle *required : {&gMaskData, &gPatchTable, &gLodPatchTable, &gMaskOffsets, &gHoleHeader}) {
    // The handle is hidden, not freed, so it can be put back for the next round. While it is 0,
    // All() skips it and the checks cover the blocks that remain, including any locked before the
    // failure was noticed.
    const JW_Handle kept = *required;
    *required = 0;
    EXPECT_EQ(LockHoleRenderData(), 4);
    ExpectNothingSet();
    *required = kept;
  }
  // A second lock without an unlock still leaves each block locked once.
  ASSERT_EQ(LockHoleRenderData(), 0);
  // If this call simply locked again, the counts below would read 2.
  ASSERT_EQ(LockHoleRenderData(), 0);
  for (JW_Handle h : All())
    if (h) {
      EXPECT_EQ(JW_MemLockCount(h), 1) << h;
    }
}

// ---- level terrain textures ----------------------------------------------------------

struct Image64 {
  // Header and 64 * 64 = 4096 pixels share one buffer, which is initialised before the constructor
  // body calls shape().
  std::vector<uint8_t> bytes = std::vector<uint8_t>(SHAPE_HEADERSIZE + 4096);
  explicit Image64(uint8_t base, uint8_t type = SHAPE_TYPE_8) {
    auto *s = shape();
    s->settype(type);
    s->setwidth(64);
    s->setheight(64);
    // A non-zero anchor acts as a marker: it shows whether a built image copied this header or
    // started a new one.
    s->setanchorx(7);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) s->data()[y * 64 + x] = static_cast<uint8_t>(base + (x + 3 * y) % 61);
  }
  SHAPE *shape() { return reinterpret_cast<SHAPE *>(bytes.data()); }
  uint8_t at(int x, int y) { return shape()->data()[y * 64 + x]; }
};

class LevelTextures : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!MEM_pools[0]) MEM_init(64u << 20);
    // Clears records left by earlier tests, whose images may no longer exist.
    for (TerrainTextureRecord &r : gTerrainTextures) r = TerrainTextureRecord{};
    // The records only borrow these images; the fixture's members own the pixels and outlive
    // TearDown.
    gTerrainTextures[kTexFairway].image = fairway_.shape();
    gTerrainTextures[kTexStripe].image = stripe_.shape();
    gTerrainTextures[kTexGreen].image = green_.shape();
    gTerrainTextures[kTexTee].image = tee_.shape();
    gTerrainTextures[kTexSand].image = sand_.shape();
    gTerrainTextures[kTexTee].textured = 1;
  }
  void TearDown() override { FreeLevelTerrainTextures(); }
  // Pixels run from base to base + 60, so fairway (10 to 70) and stripe (100 to 160) never share a
  // value and a column taken from the wrong image shows at once.
  Image64 fairway_{10}, stripe_{100}, green_{20}, tee_{30}, sand_{40};
};

TEST_F(LevelTextures, StripeBlendsTakeColumnsFromEachImage) {
  BuildLevelTerrainTextures();
  const SHAPE *half = gTerrainTextures[kTexStripeHalf].image;
  const SHAPE *bands = gTerrainTextures[kTexStripeBands].image;
  ASSERT_TRUE(half && bands);
  EXPECT_EQ(half->anchorx(), 7);  // the fairway's header
  EXPECT_EQ(gTerrainTextures[kTexStripeHalf].textured, 1u);
  EXPECT_EQ(gTerrainTextures[kTexStripeBands].textured, 1u);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      ASSERT_EQ(half->data()[y * 64 + x], x < 32 ? stripe_.at(x, y) : fairway_.at(x, y)) << x << "," << y;
      // Columns 0 to 15 and 32 to 47 come from the stripe, 16 to 31 and 48 to 63 from the fairway.
      ASSERT_EQ(bands->data()[y * 64 + x], (x / 16) % 2 == 0 ? stripe_.at(x, y) : fairway_.at(x, y)) << x << "," << y;
    }
  const SHAPE *blank = gTerrainTextures[kTexBlank].image;
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(gTerrainTextures[kTexBlank].textured, 0u);
  for (int k = 0; k < 4096; ++k) ASSERT_EQ(blank->data()[k], 255);
  // Without a stripe image both blends are the fairway.
  gTerrainTextures[kTexStripe].image = nullptr;
  BuildLevelTerrainTextures();
  EXPECT_EQ(std::memcmp(gTerrainTextures[kTexStripeBands].image->data(), fairway_.shape()->data(), 4096), 0);
}

TEST_F(LevelTextures, OnlyTexturedSurfacesAreReduced) {
  BuildLevelTerrainTextures();
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(gTerrainTextures[kTexGreenReduced + k].image, nullptr);
    EXPECT_EQ(gTerrainTextures[kTexGreenReduced + k].textured, 0u);
    // Sand has an image but is not marked textured, so an image alone must not lead to reductions.
    EXPECT_EQ(gTerrainTextures[kTexSandReduced + k].image, nullptr);
    ASSERT_NE(gTerrainTextures[kTexTeeReduced + k].image, nullptr);
    EXPECT_EQ(gTerrainTextures[kTexTeeReduced + k].textured, 1u);
  }
  // Reduction k shows the source at 1/2^k, repeated 2^k times each way.
  for (int k = 0; k < 3; ++k) {
    const SHAPE *r = gTerrainTextures[kTexTeeReduced + k].image;
    EXPECT_EQ(r->type(), SHAPE_TYPE_8);
    EXPECT_EQ(r->width(), 64);
    // The source's anchor is 7, so 0 shows that a reduction gets its own header, unlike the stripe
    // blend.
    EXPECT_EQ(r->anchorx(), 0);
    // For k = 0, 1, 2 the step is 2, 4, 8 and the period 32, 16, 8. With k = 1, column 20 shows
    // source column (20 % 16) * 4 = 16.
    const int step = 2 << k, period = 64 >> (k + 1);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        ASSERT_EQ(r->data()[y * 64 + x], tee_.at((x % period) * step, (y % period) * step)) << k << " " << x << "," << y;
  }
  // Freed with the course: the records no longer point at them.
  FreeLevelTerrainTextures();
  for (int k = 0; k < 3; ++k) EXPECT_EQ(gTerrainTextures[kTexTeeReduced + k].image, nullptr);
  // Something other than a 64 x 64 8-bit image is not reduced.
  SHAPE *out[3];
  // The size is still 64 x 64, so the pixel type alone has to cause the refusal. The out array
  // starts uninitialised, so the null must be written by the call.
  Image64 wide(0, SHAPE_TYPE_565);
  ReduceTerrainTexture(wide.shape(), out);
  EXPECT_EQ(out[0], nullptr);
}

// ---- a sample course, loaded and bound as a hole start does ------------------------------

TEST(HoleStart, ASampleHoleBindsWithAllItsBlocks) {
  if (!std::getenv("QRL_PROGRAM_DIR")) GTEST_SKIP() << "no program folder given";
  if (!MEM_pools[0]) MEM_init(64u << 20);
  PLAT_FilesSetRoots({});
  PLAT_FilesForgetAll();
  SetUpDataFolders();
  // Installed before the load so that course loading can reach the scene; the last line of the
  // test removes it again.
  SetCourseLoadLink(&gSceneCourseLink);
  ASSERT_EQ(BuildCourseCatalogue(), 0);
  const int32_t course = FindCourseByName("HARROW");
  ASSERT_NE(course, -1);
  ASSERT_EQ(LoadCourseFiles(course, 1, false), 0);
  EXPECT_EQ(LockHoleRenderData(), 0);
  EXPECT_NE(gHoleRenderData.cells, nullptr);
  EXPECT_GT(gHoleRenderData.maskDataSize, 0u);
  // The course's terrain textures are whole 64 x 64 images; the sample marks
  // fairway, sand, tee and green as textured.
  for (int n = 1; n <= kTexStripe; ++n) EXPECT_NE(gTerrainTextures[n].image, nullptr) << n;
  for (int n : {kTexFairway, kTexSand, kTexTee, kTexGreen}) EXPECT_EQ(gTerrainTextures[n].textured, 1u) << n;
  // Here green, sand and tee are all textured, so every reduced record is filled, unlike in the
  // fixture above where only the tee is.
  for (int n = kTexGreenReduced; n < kTerrainTextureCount; ++n) EXPECT_NE(gTerrainTextures[n].image, nullptr) << n;
  // The hole's end and the course's unload leave nothing bound.
  CourseLink().UnlockHoleRenderData();
  EXPECT_EQ(gHoleRenderData.textureBank, nullptr);
  UnloadCourse();
  for (int n = 0; n < kTerrainTextureCount; ++n) {
    // Records between kTexStripe and kTexGreenReduced are left out of this check.
    if (n <= kTexStripe || n >= kTexGreenReduced) {
      EXPECT_EQ(gTerrainTextures[n].image, nullptr) << n;
    }
  }
  FreeHoleData();
  FreeCourseCatalogue();
  SetCourseLoadLink(nullptr);
}

}  // namespace
