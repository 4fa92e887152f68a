// The object texture packer's sizing: class caps, the minimum scale steps,
// the flag images kept whole, classes without textures emptied, and the
// kinds' priorities and key colour; an image prepared in each texture
// format; and a hardware course load of the sample course, whose object
// images are all packed into the pools and drawn from their numbered
// textures, aliased kinds sharing one.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include "course/course_graphics.h"
#include "course/holes/hole_inf.h"
#include "course/terrain.h"
#include "gfx/shapes/shape_convert.h"
#include "hw_fixture.h"
#include "platform/platform.h"
#include "scene/hardware/hw_backend.h"
#include "scene/hardware/hw_draw.h"
#include "scene/hardware/hw_prims.h"
#include "scene/hardware/hw_scene.h"
#include "scene/object_packer.h"
#include "scene/texture_manager.h"
#include "sys/cora/cora_mem.h"

namespace {

// Images of the given sizes, kept alive beside the packer.
struct Images {
  std::vector<std::unique_ptr<Brush>> brushes;
  Brush *Add(int32_t w, int32_t h) {
    brushes.push_back(std::make_unique<Brush>());
    brushes.back()->width = w;
    brushes.back()->height = h;
    return brushes.back().get();
  }
};

void SetAvailable(ObjectTexturePacker &p, std::initializer_list<uint32_t> counts) {
  int k = 0;
  for (uint32_t c : counts) p.available[k++] = c;
}

TEST(ObjectPacker, PoolsOfTheObjectFormatMakeTheClasses) {
  TexturePool p256, p64, pOther, p48;
  p256.widthLess1 = 255, p256.format = 4, p256.flags = 0, p256.count = 6, p256.reserve = 1;
  p64.widthLess1 = 63, p64.format = 4, p64.count = 10;
  pOther.widthLess1 = 63, pOther.format = 3, pOther.count = 50;  // another format
  p48.widthLess1 = 47, p48.format = 4, p48.count = 9;             // not a class size
  p256.next = &p64, p64.next = &pOther, pOther.next = &p48;
  ObjectTexturePacker packer;
  packer.Measure(&p256, 4, 0);
  const uint32_t expected[kPackerClasses] = {0, 0, 0, 10, 0, 5};
  for (int k = 0; k < kPackerClasses; ++k) EXPECT_EQ(packer.available[k], expected[k]) << k;
}

TEST(ObjectPacker, EachSideIsScaledOnlyWhenItExceedsTheSize) {
  Images img;
  ObjectTexturePacker packer;
  SetAvailable(packer, {0, 0, 0, 0, 0, 4});
  ObjectTextureRequest *r = packer.AddRequest(img.Add(300, 100), nullptr, 33);
  packer.Pack();
  EXPECT_EQ(r->size, 256u);
  EXPECT_EQ(r->width, 256);
  EXPECT_EQ(r->height, 100);
}

TEST(ObjectPacker, CapWithoutLargeClasses) {
  ObjectTexturePacker packer;
  SetAvailable(packer, {0, 0, 0, 0, 0, 0});
  EXPECT_EQ(packer.Cap(), 8u);
  SetAvailable(packer, {3, 2, 0, 0, 0, 0});
  EXPECT_EQ(packer.Cap(), 16u) << "the largest class that has any";
  SetAvailable(packer, {3, 2, 1, 0, 0, 0});
  EXPECT_EQ(packer.Cap(), 32u);
  SetAvailable(packer, {0, 0, 1, 0, 1, 0});
  EXPECT_EQ(packer.Cap(), 128u);
}

TEST(ObjectPacker, MinimumScaleStepsDownToTheFloor) {
  ObjectTexturePacker packer;
  packer.SetLimits(3, 1);
  EXPECT_FLOAT_EQ(packer.minimumScale, 1.0f);
  EXPECT_FLOAT_EQ(packer.floorScale, 0.5f);
  const float steps[] = {0.875f, 0.765625f, 0.669922f, 0.586182f, 0.512909f, 0.5f, 0.5f};
  float s = packer.minimumScale;
  for (float expected : steps) {
    s = ObjectTexturePacker::NextMinimumScale(s, packer.floorScale);
    EXPECT_NEAR(s, expected, 1e-5f);
  }
  packer.SetLimits(0, 4);  // the direct-colour renderer halves both
  EXPECT_FLOAT_EQ(packer.minimumScale, 0.1f);
  EXPECT_FLOAT_EQ(packer.floorScale, 0.04f);
  // Over-subscribed at the top for good: packing ends at the floor.
  Images img;
  ObjectTexturePacker full;
  full.SetLimits(3, 1);
  SetAvailable(full, {0, 0, 0, 0, 0, 1});
  for (int i = 0; i < 3; ++i) full.AddRequest(img.Add(256, 256), nullptr, 40 + i);
  full.Pack();
  EXPECT_FLOAT_EQ(full.minimumScale, 0.5f);
  // Reaching the floor ends a pass that moved nothing: they keep their size
  // and share the textures at draw time.
  for (ObjectTextureRequest *r = full.requests; r; r = r->next) EXPECT_EQ(r->size, 256u);
}

TEST(ObjectPacker, FlagImagesAreNeverMovedUnforced) {
  Images img;
  ObjectTexturePacker packer;
  packer.SetLimits(0, 1);
  SetAvailable(packer, {0, 0, 0, 4, 0, 0});
  ObjectTextureRequest *flag = packer.AddRequest(img.Add(64, 64), nullptr, kFlagRequestId);
  ObjectTextureRequest *pin = packer.AddRequest(img.Add(64, 64), nullptr, kFlagObjectKind);
  EXPECT_FALSE(packer.Assign(*flag, 32, false));
  EXPECT_FALSE(packer.Assign(*pin, 32, false));
  EXPECT_EQ(flag->size, 0u);
  EXPECT_TRUE(packer.Assign(*flag, 32, true));
  EXPECT_EQ(flag->width, 32);
}

TEST(ObjectPacker, ClassesWithoutTexturesHandTheirRequestsDown) {
  Images img;
  ObjectTexturePacker packer;
  packer.SetLimits(3, 1);  // no shrinking without force
  // No 64 textures at all; 128 and 256 fit.
  SetAvailable(packer, {0, 0, 10, 0, 2, 2});
  std::vector<ObjectTextureRequest *> r;
  for (int i = 0; i < 3; ++i) r.push_back(packer.AddRequest(img.Add(60, 50), nullptr, 20 + i));
  r.push_back(packer.AddRequest(img.Add(200, 200), nullptr, 30));
  packer.Pack();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r[size_t(i)]->size, 32u) << i;
    EXPECT_EQ(r[size_t(i)]->width, 32);
    EXPECT_EQ(r[size_t(i)]->height, 32);
  }
  EXPECT_EQ(r[3]->size, 256u);
  EXPECT_EQ(packer.requested[3], 0u);
  EXPECT_EQ(packer.requested[2], 3u);
}

TEST(ObjectPacker, FlagImagesKeepTheirClassWhileOthersMoveDown) {
  Images img;
  ObjectTexturePacker packer;
  packer.SetLimits(0, 1);  // any kind may shrink to 0.2 without force
  // Three images of 64 for two textures of 64, plenty of 32.
  SetAvailable(packer, {0, 0, 10, 2, 0, 0});
  Brush *flagImage = img.Add(64, 64);
  packer.flagImage = flagImage;
  ObjectTextureRequest *tree = packer.AddRequest(img.Add(64, 64), nullptr, 33);
  ObjectTextureRequest *flag = packer.AddRequest(flagImage, nullptr, kFlagRequestId);
  ObjectTextureRequest *pin = packer.AddRequest(img.Add(64, 64), nullptr, kFlagObjectKind);
  packer.Pack();
  // Newest first: the pin and the flag are passed over, the tree moves.
  EXPECT_EQ(pin->size, 64u);
  EXPECT_EQ(flag->size, 64u);
  EXPECT_EQ(tree->size, 32u);
  EXPECT_EQ(tree->width, 32);
}

TEST(ObjectPacker, RemovesRequestsByIdRange) {
  Images img;
  ObjectTexturePacker packer;
  for (int id : {3, 16, 20, 31, 32, -1}) packer.AddRequest(img.Add(8, 8), nullptr, id);
  packer.RemoveRequests(16, 31);
  std::vector<int32_t> left;
  for (ObjectTextureRequest *r = packer.requests; r; r = r->next) left.push_back(r->id);
  EXPECT_EQ(left, (std::vector<int32_t>{-1, 32, 3}));
}

TEST(ObjectPacker, PriorityIsAThirdOfTheCellsBetweenOneAnd255) {
  const std::pair<uint32_t, uint8_t> cases[] = {{0, 1}, {2, 1}, {3, 1}, {6, 2}, {765, 255}, {900, 255}};
  for (const auto &[cells, priority] : cases) EXPECT_EQ(ObjectKindPriority(cells), priority) << cells;
}

TEST(ObjectPacker, PlacementsOfAnAliasedKindCountForItsAlias) {
  // A 3 x 5 hole: kind 5 on 4 cells, kind 6 (an alias of 5) on 2, kind 7 on
  // 6; the rest empty or a footprint (130), which is no kind.
  const uint8_t objects[15] = {5, 5, 6, 5, 5, 6, 7, 7, 7, 7, 7, 7, 130, 0, 0};
  std::vector<TerrainCell> cells(15);
  for (size_t i = 0; i < cells.size(); ++i) cells[i].object = objects[i];
  const TerrainHole saved = gTerrain;
  gTerrain.width = 3, gTerrain.depth = 5, gTerrain.cells = cells.data();
  gHoleObjects[6].alias = 5;
  RankObjectKinds();
  gHoleObjects[6].alias = 0;
  gTerrain = saved;
  EXPECT_EQ(gObjectKindPriority[5], 2) << "4 of its own and 2 of its alias's: 6 / 3";
  EXPECT_EQ(gObjectKindPriority[6], 1);
  EXPECT_EQ(gObjectKindPriority[7], 2);
  EXPECT_EQ(gObjectKindPriority[8], 1) << "not placed";
}

TEST(ObjectPacker, KeyColourAvoidsThePalette) {
  // Pixels: key (255) beside index 7 twice, beside index 2 once.
  const uint8_t pixels[] = {7, 255, 7, 2, 255, 9};
  uint32_t palette[256] = {};
  palette[7] = 0xFF614021u;  // (0x61 + 0x25) / 2 = 0x43, (0x40 + 0x40) / 2 = 0x40, (0x21 + 0x0F) / 2 = 0x18
  EXPECT_EQ(ObjectKeyColour(pixels, 6, 1, 6, palette), 0xFF434018u);
  // Taken colours raise green, at most six times.
  for (int i = 0; i < 8; ++i) palette[100 + i] = 0xFF434018u + uint32_t(i << 8);
  EXPECT_EQ(ObjectKeyColour(pixels, 6, 1, 6, palette), 0xFF434618u);
}

}  // namespace

// ---- preparing an image ----------------------------------------------------------------------------------

namespace {

// A 40 x 20 8-bit image of value 7 with a 16-bit colour table, anchored at
// (20, 20), in a handle the record owns.
struct PlainImage {
  Brush brush{};
  PlainImage() {
    if (!MEM_pools[0]) MEM_initdefault();
    JW_Handle handle = 0;
    WINDOW *window = ShapeCreate(40, 20, 8, 16, 0, &handle);
    SHAPE *shape = window->shape;
    std::memset(shape->data(), 7, 40 * 20);
    shape->setanchorx(20);
    shape->setanchory(20);
    auto *clut = reinterpret_cast<uint16_t *>(SHAPE_clut(shape)->data());
    for (int i = 0; i < 256; ++i) clut[i] = uint16_t(i << 5);  // greens
    clut[7] = 0xF800;                                          // red
    window->shape = nullptr;
    ShapeFree(window);
    JW_MemUnlockHandle(handle);
    brush.imageHandle = handle;
    brush.depth = 8;
    brush.valid = 1;
    brush.width = 40, brush.height = 20, brush.anchorX = 20, brush.anchorY = 20;
  }
  ~PlainImage() {
    SetPreparedTextureSide(&brush, 0);
    BrushFree(&brush);
  }
};

uint32_t Texel(const SHAPE *shape, int side, int x, int y) {
  if (SHAPE_depth(shape) == 16) return reinterpret_cast<const uint16_t *>(shape->data())[y * side + x];
  return shape->data()[y * side + x];
}

TEST(ObjectImagePreparation, EachFormatGetsItsSquareAtTheFittedSize) {
  struct Case {
    int32_t format;
    int depth;
    bool ownPalette;  // a new 32-bit palette keyed on entry 255
    bool chainedTable;
  };
  const Case cases[] = {
      {DROVAK_TEX_ARGB_4444, 16, false, false},
      {DROVAK_TEX_RGB_565, 16, false, false},
      {DROVAK_TEX_ARGB_1555, 16, false, false},
      {DROVAK_TEX_INDEX_8, 8, true, false},
      {DROVAK_TEX_ALPHAINDEX_88, 8, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.format);
    PlainImage plain;
    Brush &b = plain.brush;
    ASSERT_EQ(BrushLock(&b), 0);
    uint32_t colours[256];
    ClutColours(SHAPE_clut(b.image), colours);
    const uint32_t red = colours[7];
    const uint32_t number = gObjectTextureCounter;
    ASSERT_EQ(PrepareObjectImage(b, 20, 10, 32, c.format), 0);
    EXPECT_EQ(gObjectTextureCounter, number + 1);
    EXPECT_EQ(b.reserved0, number);
    EXPECT_EQ(PreparedTextureSide(&b), 32u);
    ASSERT_NE(b.image, nullptr) << "locked again";
    const SHAPE *shape = b.image;
    EXPECT_EQ(SHAPE_depth(shape), c.depth);
    // The record and the image header give the picture, halved, with its
    // anchor; the texture is the whole square.
    EXPECT_EQ(b.width, 20);
    EXPECT_EQ(b.height, 10);
    EXPECT_EQ(shape->width(), 20);
    EXPECT_EQ(shape->height(), 10);
    EXPECT_EQ(b.anchorX, 10);
    EXPECT_EQ(b.anchorY, 10);
    // The picture fills the top-left 20 x 10; the rest is the key.
    const uint32_t inside = c.depth == 16 ? PackTexel(red, c.format) : 7;
    const uint32_t key = c.depth == 16 ? 0 : 255;
    for (auto [x, y] : {std::pair{0, 0}, {19, 9}}) EXPECT_EQ(Texel(shape, 32, x, y), inside) << x << "," << y;
    for (auto [x, y] : {std::pair{20, 0}, {0, 10}, {31, 31}}) EXPECT_EQ(Texel(shape, 32, x, y), key) << x << "," << y;
    if (c.ownPalette) {
      ASSERT_NE(b.clut, nullptr);
      EXPECT_EQ(shape->next(), 0u) << "no chained table: the record's palette is the one";
      EXPECT_EQ(SHAPE_depth(b.clut), 32);
      const auto *table = reinterpret_cast<const uint32_t *>(b.clut->data());
      EXPECT_EQ(table[7], red);
      // The key: the red that borders the fill mixed with (0x25, 0x40, 0x0F).
      const uint32_t r = (red >> 16) & 0xFF, g = (red >> 8) & 0xFF, bl = red & 0xFF;
      EXPECT_EQ(table[255], 0xFF000000u | (r + 0x25) / 2 << 16 | (g + 0x40) / 2 << 8 | (bl + 0x0F) / 2);
    }
    EXPECT_EQ(SHAPE_clut(shape) != nullptr, c.chainedTable);
  }
}

// A 37 x 23 image of many indices (255, the key, among them) with a 16-bit
// colour table of distinct colours, anchored at (11, 7).
struct PatternImage {
  static constexpr int kW = 37, kH = 23;
  Brush brush{};
  PatternImage() {
    if (!MEM_pools[0]) MEM_initdefault();
    JW_Handle handle = 0;
    WINDOW *window = ShapeCreate(kW, kH, 8, 16, 0, &handle);
    SHAPE *shape = window->shape;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) shape->data()[size_t(SHAPE_rowbytes(shape)) * y + x] = uint8_t(x * 29 + y * 71);
    shape->setanchorx(11);
    shape->setanchory(7);
    uint8_t *clut = SHAPE_clut(shape)->data();  // an odd-sized image leaves it unaligned
    for (int i = 0; i < 256; ++i) {
      const uint16_t colour = uint16_t(i * 0x0101 ^ 0x5A3C);
      clut[2 * i] = uint8_t(colour), clut[2 * i + 1] = uint8_t(colour >> 8);
    }
    window->shape = nullptr;
    ShapeFree(window);
    JW_MemUnlockHandle(handle);
    brush.imageHandle = handle;
    brush.depth = 8;
    brush.valid = 1;
    brush.width = kW, brush.height = kH, brush.anchorX = 11, brush.anchorY = 7;
  }
  ~PatternImage() {
    SetPreparedTextureSide(&brush, 0);
    BrushFree(&brush);
  }
};

// A 16-bit texture is the image through the scaled blit (nearest, into the
// key-filled square) and then its colours, texel for texel, whatever the
// scale: down, none, up, and sides cut to the square.
TEST(ObjectImagePreparation, SixteenBitTexturesMatchTheScaledBlitThenTheColours) {
  struct Case {
    int32_t width, height;
    uint32_t size;
  };
  const Case cases[] = {{20, 10, 32}, {37, 23, 64}, {37, 12, 32}, {74, 46, 128}, {50, 40, 32}, {1, 1, 8}};
  for (int32_t format : {DROVAK_TEX_ARGB_4444, DROVAK_TEX_RGB_565, DROVAK_TEX_ARGB_1555})
    for (const Case &c : cases) {
      SCOPED_TRACE(::testing::Message() << format << ": " << c.width << "x" << c.height << " in " << c.size);
      PatternImage pattern;
      Brush &b = pattern.brush;
      ASSERT_EQ(BrushLock(&b), 0);
      uint32_t colours[256];
      ClutColours(SHAPE_clut(b.image), colours);
      const int32_t w = std::min(c.width, int32_t(c.size)), h = std::min(c.height, int32_t(c.size));
      const JW_Handle square = ShapeResample(b.image, w, h, int(c.size), 255, 0);
      ASSERT_NE(square, 0u);
      const auto *expected8 = static_cast<const SHAPE *>(JW_MemLockHandle(square));
      std::vector<uint16_t> expected(size_t(c.size) * c.size);
      ConvertPixelsTo16(expected8->data(), int32_t(c.size), int32_t(c.size), int32_t(c.size), colours, format, 1,
                        expected.data(), int32_t(c.size), int32_t(c.size));
      const int32_t anchorX = expected8->anchorx(), anchorY = expected8->anchory();
      JW_MemUnlockHandle(square);
      JW_MemDisposeHandle(square);

      ASSERT_EQ(PrepareObjectImage(b, c.width, c.height, c.size, format), 0);
      const SHAPE *shape = b.image;
      ASSERT_NE(shape, nullptr);
      EXPECT_EQ(SHAPE_depth(shape), 16);
      EXPECT_EQ(shape->next(), 0u);
      EXPECT_EQ(shape->width(), w);
      EXPECT_EQ(shape->height(), h);
      EXPECT_EQ(shape->anchorx(), anchorX);
      EXPECT_EQ(shape->anchory(), anchorY);
      EXPECT_EQ(b.anchorX, anchorX);
      EXPECT_EQ(b.anchorY, anchorY);
      const auto *texels = reinterpret_cast<const uint16_t *>(shape->data());
      size_t wrong = 0, first = 0;
      for (size_t i = 0; i < expected.size(); ++i)
        if (texels[i] != expected[i] && wrong++ == 0) first = i;
      EXPECT_EQ(wrong, 0u) << "first at (" << first % c.size << ", " << first / c.size << ")";
    }
}

TEST(ObjectImagePreparation, ImagesThatAreNotEightBitAreLeftAsTheyAre) {
  PlainImage plain;
  Brush &b = plain.brush;
  ASSERT_EQ(PrepareObjectImage(b, 20, 10, 32, DROVAK_TEX_ARGB_4444), 0);
  const uint32_t number = gObjectTextureCounter;
  const JW_Handle prepared = b.imageHandle;
  // Prepared once: a second pass (the same record asked for twice) keeps it.
  EXPECT_EQ(PrepareObjectImage(b, 16, 8, 16, DROVAK_TEX_ARGB_4444), 0);
  EXPECT_EQ(b.imageHandle, prepared);
  EXPECT_EQ(PreparedTextureSide(&b), 32u);
  EXPECT_EQ(gObjectTextureCounter, number);
  // An empty record has nothing to prepare.
  Brush empty{};
  EXPECT_EQ(PrepareObjectImage(empty, 8, 8, 8, DROVAK_TEX_ARGB_4444), 0);
  EXPECT_EQ(PreparedTextureSide(&empty), 0u);
}

}  // namespace

// ---- a hardware course load of the sample course ---------------------------------------------------------

namespace {

using namespace hwtest;

class PackedCourse : public HwTest {
 protected:
  void SetUp() override {
    HwTest::SetUp();
    if (IsSkipped()) return;
    dir_ = std::filesystem::temp_directory_path() / ("qrl_packed_" + std::to_string(PLAT_GetProcessId()));
    OpenSampleHole(dir_);
  }
  void TearDown() override {
    if (!IsSkipped()) CloseSampleHole(dir_);
    HwTest::TearDown();
  }
  // Whether the object pools have textures of that side. The paletted
  // kinds' lists have none of 8 for the object format: an image that small
  // (the tee marker) is packed but has no texture there.
  static bool PoolsHave(uint32_t side) {
    const HardwareTextureSettings s = HardwareTextures();
    ObjectTexturePacker probe;
    probe.Measure(GetTexturePoolList(), s.objectFormat, s.objectFlags);
    for (int k = 0; k < kPackerClasses; ++k)
      if (probe.classSize[k] == side) return probe.available[k] != 0;
    return false;
  }
  // Draws the kind's object as one quad node in the middle of the picture;
  // the texture it was drawn with (null when none).
  static TextureRecord *Draw(int kind) {
    gHwScene.rectF[0] = 0, gHwScene.rectF[1] = 800, gHwScene.rectF[2] = 0, gHwScene.rectF[3] = 600;
    const Brush &image = gHoleObjects[kind].main;
    ObjectQuadNode node{};
    node.base = MakeVertex(400, 400, 0.5f, 0);
    node.height = float(image.height);
    node.width = float(image.width);
    node.object = &gHoleObjects[kind];
    node.type = uint32_t(kind);
    node.kind = uint8_t(kind);
    Calls().clear();
    DrawObjectQuadNode(&node);
    const Call texture = LastOf("settexture");
    if (texture.name.empty()) return nullptr;
    for (TexturePool *p = GetTexturePoolList(); p; p = p->next)
      for (TextureRecord &r : p->records)
        if (r.inUse && intptr_t(r.handle) == texture.a) return &r;
    return nullptr;
  }
  std::filesystem::path dir_;
};

TEST_P(PackedCourse, EveryObjectImageIsPackedAndDrawnFromItsNumberedTexture) {
  EXPECT_EQ(gObjectTexturePacker, nullptr) << "the texture step deletes the packer";
  const HardwareTextureSettings s = HardwareTextures();
  std::set<uint32_t> numbers;
  int owners = 0;
  for (int kind = 1; kind < kHoleObjectCount; ++kind) {
    const HoleObject &object = gHoleObjects[kind];
    if (!object.main.valid || object.alias != 0) continue;
    SCOPED_TRACE(object.name);
    ++owners;
    const Brush &image = object.main;
    const uint32_t side = PreparedTextureSide(&image);
    ASSERT_NE(side, 0u) << "not prepared";
    EXPECT_TRUE(std::has_single_bit(side) && side >= 8 && side <= 256) << side;
    EXPECT_TRUE(numbers.insert(image.reserved0).second) << "number " << image.reserved0 << " twice";
    EXPECT_LT(image.reserved0, gObjectTextureCounter);
    ASSERT_NE(image.image, nullptr);
    EXPECT_EQ(SHAPE_depth(image.image), s.objectFormat == DROVAK_TEX_ALPHAINDEX_88 ? 8 : 16);
    EXPECT_LE(image.width, int32_t(side));
    EXPECT_LE(image.height, int32_t(side));
    // Drawn from texture 400 + n of the object pools at the fitted side,
    // its u running over the picture only.
    if (GetParam() == 1 && !PoolsHave(side)) continue;
    TextureRecord *drawn = Draw(kind);
    ASSERT_NE(drawn, nullptr) << "not drawn";
    EXPECT_EQ(drawn->key, kObjectTextureKeyBase + image.reserved0);
    ASSERT_NE(drawn->pool, nullptr);
    EXPECT_EQ(drawn->pool->widthLess1 + 1u, side);
    EXPECT_EQ(drawn->pool->format, s.objectFormat);
    if (kind < 0x20 || kind > 0x4F) {  // trees draw their crown and trunk apart
      const Call quad = LastOf("drawquad");
      ASSERT_EQ(quad.v.size(), 4u);
      EXPECT_NEAR(quad.v[1].u, float(image.width) / float(side), 1e-4f);
      EXPECT_NEAR(quad.v[2].v, float(image.height) / float(side), 1e-4f);
    }
  }
  // Trees, galleries, the pin and the tee marker at least; and the flag.
  EXPECT_GE(owners, 4);
  EXPECT_NE(PreparedTextureSide(&gPinFlagBrush), 0u);
  EXPECT_TRUE(numbers.insert(gPinFlagBrush.reserved0).second);
  EXPECT_EQ(numbers.size(), size_t(gObjectTextureCounter)) << "one number per prepared image";
}

// The pools outlive a hole: a texture an earlier load's image left under
// key 400 + n must not stand for the image a later load numbers n.
TEST_P(PackedCourse, AnImageNumberedAnewLetsGoOfTheTextureLeftUnderItsKey) {
  int kind = 1;
  for (; kind < kHoleObjectCount; ++kind) {
    const HoleObject &object = gHoleObjects[kind];
    const uint32_t side = PreparedTextureSide(&object.main);
    if (object.main.valid && object.alias == 0 && side != 0 && (GetParam() != 1 || PoolsHave(side))) break;
  }
  ASSERT_LT(kind, kHoleObjectCount) << "no drawable object";
  TextureRecord *earlier = Draw(kind);
  ASSERT_NE(earlier, nullptr);
  const uint32_t key = earlier->key;
  ASSERT_EQ(FindTextureByKey(key, 0, 0), earlier);
  gObjectTextureCounter = key - kObjectTextureKeyBase;
  PlainImage next;
  ASSERT_EQ(PrepareObjectImage(next.brush, 20, 10, 32, HardwareTextures().objectFormat), 0);
  EXPECT_EQ(next.brush.reserved0 + kObjectTextureKeyBase, key);
  EXPECT_EQ(FindTextureByKey(key, 0, 0), nullptr) << "the earlier image's texture still answers the key";
}

TEST_P(PackedCourse, AliasedKindsShareOneImageAndOneTexture) {
  int aliases = 0;
  for (int kind = 1; kind < kHoleObjectCount; ++kind) {
    const HoleObject &object = gHoleObjects[kind];
    if (!object.main.valid || object.alias == 0) continue;
    SCOPED_TRACE(object.name);
    ++aliases;
    const Brush &own = object.main, &target = gHoleObjects[object.alias].main;
    EXPECT_EQ(own.reserved0, target.reserved0);
    EXPECT_EQ(own.imageHandle, target.imageHandle);
    EXPECT_EQ(own.clutHandle, target.clutHandle);
    EXPECT_EQ(own.width, target.width);
    EXPECT_EQ(own.height, target.height);
    EXPECT_EQ(own.anchorX, target.anchorX);
    EXPECT_EQ(PreparedTextureSide(&own), PreparedTextureSide(&target));
    if (GetParam() == 1 && !PoolsHave(PreparedTextureSide(&target))) continue;
    TextureRecord *first = Draw(int(object.alias));
    ASSERT_NE(first, nullptr);
    const uint32_t handle = first->handle;
    EXPECT_EQ(Draw(kind), first);
    EXPECT_EQ(first->handle, handle);
    size_t uploads = 0;  // palette loads (texture 0) aside
    for (const Call &c : Calls()) uploads += c.name == "tupdate" && c.a != 0;
    EXPECT_EQ(uploads, 0u) << "the alias uploads nothing of its own";
  }
  // The sample course names three more pins after the first and three more
  // tee markers after the first.
  EXPECT_GE(aliases, 6);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PackedCourse, ::testing::Values(1, 4));

}  // namespace
