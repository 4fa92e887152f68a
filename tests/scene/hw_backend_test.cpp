// The hardware back end: fog and default states, the water key, the shade
// ramp and the sky image plans.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "course/course_graphics.h"
#include "course/holes/hole_inf.h"
#include "hw_fixture.h"
#include "scene/hardware/hw_backend.h"

using namespace hwtest;

namespace {

TEST(FogTable, DirectColourAndPalettedRows) {
  uint8_t t[64];
  BuildFogTable(1, 4, t);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(t[i], std::min(5 * i, 100)) << i;
  for (int i = 32; i < 63; ++i) EXPECT_EQ(t[i], 0) << i;
  EXPECT_EQ(t[63], t[31]);
  struct Case {
    int density, kind, index, value;
  } cases[] = {
      {2, 4, 0, 20}, {2, 4, 1, 40}, {2, 4, 2, 62},  {2, 4, 31, 180}, {3, 4, 0, 40},  {3, 4, 1, 65},  {3, 4, 31, 240},
      {1, 1, 0, 0},  {1, 1, 31, 0}, {1, 1, 32, 0},  {1, 1, 33, 5},   {1, 1, 63, 155}, {2, 1, 34, 8}, {3, 1, 63, 240},
  };
  for (const Case &c : cases) {
    BuildFogTable(c.density, c.kind, t);
    EXPECT_EQ(t[c.index], c.value) << c.density << " " << c.kind << " " << c.index;
  }
  for (int density : {0, 4}) {
    BuildFogTable(density, 4, t);
    for (uint8_t v : t) EXPECT_EQ(v, 0);
  }
}

TEST_P(HwTest, DefaultAndFogStates) {
  gFogDensity = 1;
  SetDefaultRenderStates();
  std::vector<intptr_t> order;
  for (const Call &c : Calls()) order.push_back(c.a);
  std::vector<intptr_t> want = {7, 5, 6, 11, 4, 2};
  if (GetParam() == 1) want.push_back(DROVAK_STATE_SUSPEND);
  for (intptr_t s : {DROVAK_STATE_FOG, DROVAK_STATE_FOGCOLOUR, DROVAK_STATE_FOGTABLE}) want.push_back(s);
  EXPECT_EQ(order, want);
  EXPECT_EQ(StateValues(DROVAK_STATE_FOGCOLOUR), std::vector<intptr_t>{intptr_t(0xFFD0E0FFu)});
  const auto *table = reinterpret_cast<const uint8_t *>(StateValues(DROVAK_STATE_FOGTABLE).at(0));
  EXPECT_EQ(table[GetParam() == 4 ? 1 : 33], 5);

  // Nothing at density 0 or outside 3-D mode; a refused fog state stops there.
  for (int pass = 0; pass < 2; ++pass) {
    Calls().clear();
    gFogDensity = pass == 0 ? 0 : 2;
    gHardware3DMode = pass == 0 ? 1 : 0;
    SetFogRenderStates();
    EXPECT_TRUE(Calls().empty());
  }
  gHardware3DMode = 1;
  gFogDensity = 3;
  Calls().clear();
  RefusedState() = DROVAK_STATE_FOG;
  SetFogRenderStates();
  EXPECT_EQ(Names(Calls()), std::vector<std::string>{"setstate"});
  gFogDensity = 0;
}

INSTANTIATE_TEST_SUITE_P(Kinds, HwTest, ::testing::Values(1, 4));

TEST(ColourKey, MostFrequentPairTiesToTheLowerValue) {
  struct Case {
    std::vector<uint8_t> pixels;
    uint8_t a, b;
  } cases[] = {{{9, 9, 3, 3, 7}, 3, 9}, {{200, 4, 4, 200, 200, 255, 255}, 200, 4}, {{5, 5, 5}, 5, 0},
               {{255, 255, 1}, 255, 1}};
  for (const Case &c : cases) {
    uint8_t a = 0, b = 0;
    MostFrequentPair(c.pixels.data(), int32_t(c.pixels.size()), &a, &b);
    EXPECT_EQ(a, c.a);
    EXPECT_EQ(b, c.b);
  }
}

TEST(ColourKey, MovesOffThePaletteAtMostTenTimes) {
  uint32_t palette[256] = {};
  palette[0] = 0xFF204060u;
  palette[1] = 0xFF406080u;
  // The mean, free: kept.
  EXPECT_EQ(SearchColourKey(palette, 0, 1), 0xFF305070u);
  // Taken, and blue + 2 taken: blue + 4, then green steps.
  palette[2] = 0xFF305070u;
  palette[3] = 0xFF305072u;
  EXPECT_EQ(SearchColourKey(palette, 0, 1), 0xFF305074u);
  palette[4] = 0xFF305074u;
  EXPECT_EQ(SearchColourKey(palette, 0, 1), 0xFF305174u);
  // Every try taken: the tenth change is used anyway.
  uint32_t key = 0xFF305070u;
  for (int i = 0; i < 11; ++i) {
    palette[2 + i] = key;
    key += i < 2 ? 2u : 0x100u;
  }
  EXPECT_EQ(SearchColourKey(palette, 0, 1), palette[12]);
}

TEST(ColourKey, FrameBeginAlternatesWithAnUnchangedWaterImage) {
  // A water image of values 1 and 2 and a palette whose entry 255 holds
  // the last key.
  std::vector<uint8_t> water(SHAPE_HEADERSIZE + 64 * 64, 1);
  auto *shape = reinterpret_cast<SHAPE *>(water.data());
  shape->settype(SHAPE_TYPE_8), shape->setwidth(64), shape->setheight(64);
  std::memset(shape->data(), 2, 1000);
  static uint32_t terrain[256];
  for (int i = 0; i < 256; ++i) terrain[i] = 0xFF000000u | uint32_t(i) << 16;
  terrain[1] = 0xFF101010u, terrain[2] = 0xFF101010u;
  gExpandedPalettes[15] = terrain;
  const SHAPE *old = gHoleSettings.slots[5].image;
  gHoleSettings.slots[5].image = shape;
  std::vector<uint32_t> keys;
  for (int frame = 0; frame < 4; ++frame) {
    BeginHardwareFrame(nullptr, nullptr, nullptr, &gScreenRect, 0x102, 0);
    keys.push_back(terrain[255]);
  }
  EXPECT_EQ(gFrameTarget.flags, 2);
  // The mean 0xFF101010 is in the palette (entries 1 and 2): + 2; the next
  // frame finds that in entry 255 and moves on; then back.
  EXPECT_EQ(keys[0], 0xFF101012u);
  EXPECT_EQ(keys[1], 0xFF101012u + 2);
  EXPECT_EQ(keys[2], keys[0]);
  EXPECT_EQ(keys[3], keys[1]);
  gHoleSettings.slots[5].image = old;
  gExpandedPalettes[15] = nullptr;
}

TEST(ShadeRamp, GreysAgainstTheReference) {
  HoleShadeColours c{};
  c.reference = 0xFF646464u;  // length 173
  for (int i = 0; i < 15; ++i) c.shades[i] = 0xFF000000u | uint32_t(i * 8) * 0x010101u;
  c.shades[14] = 0xFFFFFFFFu;  // brighter than the reference: stays 255
  uint32_t ramp[16];
  BuildShadeRamp(c, ramp);
  EXPECT_EQ(ramp[0], 0xFF000000u);
  EXPECT_EQ(ramp[5], 0xFF000000u + (69 * 255 / 173) * 0x010101u);  // |(40,40,40)| = 69
  EXPECT_EQ(ramp[14], 0xFFFFFFFFu);
  EXPECT_EQ(ramp[15], 0xFFFFFFFFu);
  // A black reference gives full shades instead of dividing by zero.
  c.reference = 0xFF000000u;
  BuildShadeRamp(c, ramp);
  for (uint32_t e : ramp) EXPECT_EQ(e, 0xFFFFFFFFu);
  EXPECT_EQ(LightenBaseColour(0x00204080u), 0xFF657595u);
  EXPECT_EQ(LightenBaseColour(0xFFFFFFFFu), 0xFFD4D4D4u);
}

TEST(Sky, PlansAndSizes) {
  struct Case {
    int width, height, size;
    SkyImagePlan plan;
  } cases[] = {
      {359, 100, 256, {359, 256, 0, 0, 100}},  // whole, drawn at most the size
      {360, 100, 256, {180, 256, 180, 180, 100}},
      {361, 300, 128, {180, 128, 181, 128, 128}},
      {100, 50, 128, {100, 100, 0, 0, 50}},  // narrower keeps its width
  };
  for (const Case &c : cases) {
    const SkyImagePlan p = PlanSkyImage(c.width, c.height, c.size);
    EXPECT_EQ(p.leftWidth, c.plan.leftWidth) << c.width;
    EXPECT_EQ(p.leftDrawn, c.plan.leftDrawn) << c.width;
    EXPECT_EQ(p.rightWidth, c.plan.rightWidth) << c.width;
    EXPECT_EQ(p.rightDrawn, c.plan.rightDrawn) << c.width;
    EXPECT_EQ(p.drawnHeight, c.plan.drawnHeight) << c.width;
  }
  EXPECT_EQ(SkyTextureSizeFor(0), 64);
  EXPECT_EQ(SkyTextureSizeFor(1), 128);
  EXPECT_EQ(SkyTextureSizeFor(2), 256);
  EXPECT_EQ(SkyTextureSizeFor(3), 256);
  uint32_t palette[256] = {};
  EXPECT_EQ(SearchSkyKey(palette), 0xFF85859Fu);
  palette[0] = 0xFF85859Fu, palette[1] = 0xFF85849Fu;
  EXPECT_EQ(SearchSkyKey(palette), 0xFF84849Fu);  // green - 1, then red - 1
}

}  // namespace
