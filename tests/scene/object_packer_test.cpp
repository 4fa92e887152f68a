// The object texture packer's sizing: class caps, the minimum scale steps,
// the flag images kept whole, classes without textures emptied, and the
// kinds' priorities and key colour.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "course/hole_inf.h"
#include "scene/object_packer.h"
#include "scene/texture_manager.h"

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
