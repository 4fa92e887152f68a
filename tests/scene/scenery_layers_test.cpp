// The scenery rings: their strips laid around the turn, the horizon colour,
// the creation results, the sky strip sizes and the column angle lists.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "course/course_graphics.h"
#include "course/holes/hole_inf.h"
#include "course/terrain.h"
#include "gfx/cora/shape.h"
#include "gfx/shapes/brush.h"
#include "scene/scenery/scenery_layers.h"
#include "scene/view.h"
#include "sys/appstate.h"
#include "sys/cora/cora_mem.h"
#include "sys/jw/jw_mem.h"

namespace {

class Scenery : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!MEM_pools[0]) MEM_init(64u << 20);
    savedWidth_ = gScreenWidth;
    gScreenWidth = 640;
    gHardware3DMode = 0;
    gHoleSettings.scenery = 1;
    gTerrain.halfWidth = 64.0f, gTerrain.halfDepth = 100.0f;
    for (Brush &b : gSceneryImages) BrushClear(&b);
    gSceneryGroup1Count = gSceneryGroup2Count = 0;
  }
  void TearDown() override {
    DeleteSceneryLayers();
    ClearAngleLists();
    for (Brush &b : gSceneryImages) BrushClear(&b);
    for (Brush &b : gHorizonImages) BrushClear(&b);
    for (Brush &b : gHorizonPrepared) BrushClear(&b);
    gSceneryGroup1Count = gSceneryGroup2Count = 0;
    for (SHAPE *s : shapes_) MEM_free(s);
    gScreenWidth = savedWidth_;
    gHoleSettings.scenery = 0;
  }
  SHAPE *Shape(int w, int h, int depth) {
    SHAPE *s = SHAPE_create(w, h, depth, 0);
    EXPECT_NE(s, nullptr);
    shapes_.push_back(s);
    std::memset(s->data(), 0, size_t(SHAPE_rowbytes(s)) * size_t(h));
    return s;
  }
  // An 8-bit image of the given pixels, with a palette of the given depth
  // (0: none) of made-up colours.
  Brush Image(int w, int h, int paletteDepth, const std::vector<uint8_t> &pixels) {
    Brush b{};
    BrushClear(&b);
    b.image = Shape(w, h, 8);
    for (int i = 0; i < w * h && i < int(pixels.size()); ++i)
      b.image->data()[size_t(i / w) * size_t(SHAPE_rowbytes(b.image)) + size_t(i % w)] = pixels[size_t(i)];
    if (paletteDepth) {
      b.clut = Shape(256, 1, paletteDepth);
      for (int i = 0; i < 256; ++i) {
        if (paletteDepth == 16) {
          const uint16_t c = uint16_t(i * 0x0101 ^ 0x5A5A);
          std::memcpy(b.clut->data() + 2 * i, &c, 2);
        } else {
          const uint32_t c = 0xFF000000u | uint32_t(i) << 16 | uint32_t(255 - i) << 8 | uint32_t(i / 2);
          std::memcpy(b.clut->data() + 4 * i, &c, 4);
        }
      }
    }
    b.width = w, b.height = h;
    b.valid = 1;
    return b;
  }
  std::vector<SHAPE *> shapes_;
  int32_t savedWidth_ = 0;
};

TEST_F(Scenery, RingOfA640ScreenHas17StripsRoundedToTheGroup) {
  EXPECT_EQ(SceneryRadiusArgument(640), 4480);
  EXPECT_EQ(SceneryRadiusArgument(800), 5040);
  struct Case {
    int32_t k1, strips;
  } cases[] = {{1, 17}, {5, 20}, {17, 17}, {40, 40}};
  for (const Case &c : cases) {
    gSceneryGroup1Count = c.k1;
    SceneryOverlayLayer layer;
    ASSERT_EQ(layer.AllocateStrips(SceneryRadiusArgument(640)), 0);
    EXPECT_EQ(layer.stripCount, c.strips) << c.k1;
  }
  gSceneryGroup1Count = 3;
  SceneryOverlayLayer small;
  small.AllocateStrips(100);  // no whole strip: one turn of the group
  EXPECT_EQ(small.stripCount, 3);
}

TEST_F(Scenery, StripsCoverTheTurnInProportionAndWrap) {
  gSceneryImages[0] = Image(100, 10, 16, {});
  gSceneryImages[1] = Image(300, 10, 16, {});
  gSceneryGroup1Count = 2;
  SceneryOverlayLayer layer;
  ASSERT_EQ(layer.Init(512), 0);
  ASSERT_EQ(layer.stripCount, 2);
  EXPECT_EQ(layer.totalWidth, 400);
  EXPECT_EQ(layer.strips[0].start, 0u);
  EXPECT_EQ(layer.strips[0].end, 16384u);
  EXPECT_EQ(layer.strips[1].start, 16384u);
  EXPECT_EQ(layer.strips[1].end, 0u);  // 65536 wraps
  EXPECT_EQ(layer.strips[1].key, 75u);
  // A strip through 0 holds headings on both sides of it.
  layer.strips[0].start = 3000, layer.strips[0].end = 60000;
  layer.strips[1].start = 60000, layer.strips[1].end = 3000;
  EXPECT_EQ(layer.StripAt(62000), 1);
  EXPECT_EQ(layer.StripAt(1000), 1);
  EXPECT_EQ(layer.StripAt(30000), 0);
  // Images of no width lay no strips at all.
  gSceneryImages[0].width = gSceneryImages[1].width = 0;
  SceneryOverlayLayer empty;
  ASSERT_EQ(empty.Init(512), 0);
  EXPECT_EQ(empty.stripCount, 0);
}

TEST_F(Scenery, SplitSkySlotsShiftTheAnchor) {
  for (int i = 0; i < 12; ++i) gHorizonImages[i] = Image(100, 10, 16, {});
  // Slots 0 and 2 are split: their right halves follow them as strips.
  gHorizonPrepared[0] = Image(100, 10, 16, {});
  gHorizonPrepared[2] = Image(100, 10, 16, {});
  ScenerySkyLayer sky;
  ASSERT_EQ(sky.AllocateStrips(0), 0);
  ASSERT_EQ(sky.stripCount, 14);
  sky.FillStrips();
  EXPECT_EQ(sky.strips[1].part, 1u);
  EXPECT_EQ(sky.strips[1].slot, 0u);
  EXPECT_EQ(sky.strips[3].slot, 2u);
  EXPECT_EQ(sky.strips[5].slot, 3u);
  EXPECT_EQ(sky.strips[5].key, 55u);
  // Anchor slot 3 is strip 5: its start becomes azimuth 0.
  sky.LayStrips(3);
  EXPECT_EQ(sky.strips[5].start, 0u);
  EXPECT_EQ(sky.strips[4].end, 0u);
  sky.LayStrips(0);
  EXPECT_EQ(sky.strips[0].start, 0u);
}

TEST_F(Scenery, SkyStripTextureSizes) {
  EXPECT_EQ(SkyStripTextureSize(300, 100), 256);
  EXPECT_EQ(SkyStripTextureSize(100, 120), 128);
  EXPECT_EQ(SkyStripTextureSize(64, 10), 64);
  EXPECT_EQ(SkyStripTextureSize(65, 10), 128);
}

TEST_F(Scenery, HorizonColourIsTheSecondMostFrequentPixel) {
  // Value 9 most frequent, 4 and 7 tie for second: the lower wins.
  std::vector<uint8_t> pixels = {9, 9, 9, 9, 4, 4, 7, 7, 1};
  for (int depth : {16, 32}) {
    DeleteSceneryLayers();
    gHoleSettings.scenery = 1;
    gSceneryImages[0] = Image(3, 3, 0, pixels);  // no palette: not usable
    gSceneryImages[1] = Image(3, 3, depth, pixels);
    gSceneryImages[2] = Image(3, 3, depth, pixels);
    gSceneryGroup1Count = 2, gSceneryGroup2Count = 1;
    ASSERT_EQ(CreateSceneryLayers(), 0) << depth;
    uint32_t entry32 = 0;
    uint16_t entry16 = 0;
    if (depth == 16) {
      std::memcpy(&entry16, gSceneryImages[1].clut->data() + 2 * 4, 2);
      EXPECT_EQ(gHorizonColour.colour16, entry16);
      const uint32_t r = entry16 >> 11, g = (entry16 >> 5) & 63, b = entry16 & 31;
      EXPECT_EQ(gHorizonColour.colour32,
                0xFF000000u | ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2)));
    } else {
      std::memcpy(&entry32, gSceneryImages[1].clut->data() + 4 * 4, 4);
      EXPECT_EQ(gHorizonColour.colour32, entry32);
      EXPECT_EQ(gHorizonColour.colour16, uint16_t(((entry32 >> 16) & 0xF8) << 8 | ((entry32 >> 8) & 0xFC) << 3 |
                                                  (entry32 & 0xFF) >> 3));
    }
    EXPECT_NE(gSceneryMainLayer, nullptr);
    EXPECT_NE(gSceneryOverlayLayer, nullptr);
    EXPECT_NE(gScenerySkyLayer, nullptr);
  }
}

TEST_F(Scenery, CreationResults) {
  // No scenery: nothing made.
  gHoleSettings.scenery = 0;
  EXPECT_EQ(CreateSceneryLayers(), 0);
  EXPECT_EQ(gSceneryOverlayLayer, nullptr);
  // No usable group-1 image: the hole's scenery goes off.
  gHoleSettings.scenery = 1;
  gSceneryImages[0] = Image(4, 4, 0, {});
  gSceneryGroup1Count = 1;
  EXPECT_EQ(CreateSceneryLayers(), 7);
  EXPECT_EQ(gHoleSettings.scenery, 0);
  EXPECT_EQ(gSceneryOverlayLayer, nullptr);
  // An image record without its image ends the search.
  gHoleSettings.scenery = 1;
  gSceneryImages[0] = Brush{};
  gSceneryImages[1] = Image(4, 4, 16, {});
  gSceneryGroup1Count = 2;
  EXPECT_EQ(CreateSceneryLayers(), 7);
  // Without group-2 images there is no main ring, the rest is made.
  gHoleSettings.scenery = 1;
  gSceneryImages[0] = Image(40, 4, 16, {});
  gSceneryGroup1Count = 1, gSceneryGroup2Count = 0;
  EXPECT_EQ(CreateSceneryLayers(), 0);
  EXPECT_EQ(gSceneryMainLayer, nullptr);
  ASSERT_NE(gSceneryOverlayLayer, nullptr);
  EXPECT_EQ(gSceneryOverlayLayer->stripCount, 17);
  ASSERT_NE(gScenerySkyLayer, nullptr);
  // The rings stand 290-300 beyond the larger half extent.
  EXPECT_FLOAT_EQ(gSceneryOverlayLayer->r1, 390.0f);
  EXPECT_FLOAT_EQ(gSceneryOverlayLayer->r2, 400.0f);
  // A layer that cannot be had: 2, and what was made goes with the rest.
  DeleteSceneryLayers();
  gHoleSettings.scenery = 1;
  gSceneryImages[1] = Image(40, 4, 16, {});
  gSceneryGroup2Count = 1;
  JW_MemFailAllocationsForTest(1);
  EXPECT_EQ(CreateSceneryLayers(), 2);
  JW_MemFailAllocationsForTest(0);
  EXPECT_EQ(gSceneryOverlayLayer, nullptr);
  DeleteSceneryLayers();
  EXPECT_EQ(CreateSceneryLayers(), 0);
  EXPECT_NE(gSceneryMainLayer, nullptr);
}

TEST_F(Scenery, RingPointsFaceTheHeading) {
  gSceneryImages[0] = Image(40, 4, 16, {});
  gSceneryGroup1Count = 1;
  SceneryOverlayLayer layer;
  ASSERT_EQ(layer.Init(4480), 0);
  float A[3], B[3];
  // Azimuth 0 lies south of the centre (heading 0 looks south), a quarter
  // turn on lies where the picture's right is at heading 0 (west, -x). The
  // overlay's band runs from 45 to 70 degrees off the vertical.
  const float s70 = 0.9396926f, c70 = 0.3420201f, c45 = 0.7071068f;
  layer.RingPoints(0, A, B);
  EXPECT_NEAR(B[0], 0.0f, 0.5f);
  EXPECT_NEAR(B[1], -400.0f * s70, 0.5f);
  EXPECT_NEAR(B[2], 400.0f * c70, 0.5f);
  EXPECT_NEAR(A[1], -390.0f * c45, 0.5f);
  EXPECT_NEAR(A[2], 390.0f * c45, 0.5f);
  layer.RingPoints(16384, A, B);
  EXPECT_NEAR(B[0], -400.0f * s70, 0.5f);
  EXPECT_NEAR(B[1], 0.0f, 0.5f);
}

TEST_F(Scenery, SkyElevationFollowsTheSkyHeight) {
  // 100 up at 100 away: 45 degrees above the horizon.
  EXPECT_NEAR(SkyElevation(0.0f), 16384.0f - 8192.0f, 2.0f);
  // Limited to 15 times the distance.
  EXPECT_EQ(SkyElevation(1.0e6f), SkyElevation(2.0e6f));
}

TEST_F(Scenery, AngleListsGrowDownwardAndStayCached) {
  ViewProjection view;
  view.originX = 0, view.originY = 0, view.width = 640, view.height = 480;
  BuildAngleLists(view, 100, 400);
  const AngleLists &a = gAngleLists;
  ASSERT_TRUE(a.built);
  EXPECT_FLOAT_EQ(a.step, 0.34906587f);
  EXPECT_EQ(a.originRow, 100 - 80 - 100);
  EXPECT_EQ(a.centreColumn, 320);
  const int32_t want[] = {100, 104, 105, 106, 107, 108, 110, 112, 115, 118, 122};
  for (size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(a.lists[i].row, want[i]) << i;
  // The list after slot 17 is the last row itself.
  ASSERT_EQ(a.Count(), 19);
  EXPECT_EQ(a.lists[17].row, 197);
  EXPECT_EQ(a.lists[18].row, 400);
  // Every list has as many columns as the first, symmetric about the centre.
  const size_t n = a.lists[0].columns.size();
  ASSERT_GE(n, 3u);
  EXPECT_EQ(n % 2, 1u);
  for (int i = 0; i < a.Count(); ++i) {
    const AngleList &l = a.lists[i];
    ASSERT_EQ(l.columns.size(), n);
    EXPECT_EQ(l.columns[n / 2], 320);
    EXPECT_EQ(l.columns.front() + l.columns.back(), 640);
  }
  // The first list reaches past the viewport's half width.
  EXPECT_GT(a.lists[0].columns.back() - 320, 320);
  // A last row inside the cached range keeps the lists; a new first row
  // builds them again; an invalid range clears them.
  BuildAngleLists(view, 100, 300);
  EXPECT_EQ(a.lists[18].row, 400);
  BuildAngleLists(view, 100, 500);
  EXPECT_EQ(a.lists[18].row, 500);
  BuildAngleLists(view, 400, 300);
  EXPECT_EQ(a.Count(), 0);
  // A row of -1 is stored as -2, so it never reads as an empty list.
  BuildAngleLists(view, -5, 300);
  EXPECT_EQ(a.lists[1].row, -2);
  // A narrow viewport steps 10 degrees.
  view.width = 320;
  BuildAngleLists(view, 100, 400);
  EXPECT_FLOAT_EQ(gAngleLists.step, 0.17453294f);
  ClearAngleLists();
  EXPECT_FALSE(gAngleLists.built);
}

}  // namespace

