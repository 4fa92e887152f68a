// The water overlay on page windows of its own: the marks, the mirror pass
// column by column, the wave and ring passes and the frame steps on a test
// clock far from 0.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "course/holes/hole_inf.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "gfx/cora/window.h"
#include "gfx/jw/jw_graphics.h"
#include "platform/platform.h"
#include "scene/anims/anim_list.h"
#include "scene/anims/golfer_anim.h"
#include "scene/hardware/hw_frame.h"
#include "scene/hole_render_data.h"
#include "scene/render_view.h"
#include "scene/scenery/water_overlay.h"
#include "scene/sky.h"
#include "scene/view.h"
#include "sys/appstate.h"
#include "sys/cora/cora_mem.h"
#include "sys/util/rand.h"

namespace {

constexpr uint16_t kWaterDepth = 0x9001;  // water mark, far half of the range
constexpr uint16_t kGroundDepth = 0x9200;
constexpr uint32_t kClockBase = 0xFFF00000u;  // the tick wraps soon after

// Three screen-sized pages with depth images, a current player to carry the
// wind, and every hole value the overlay reads at its default.
class Water : public ::testing::Test {
 protected:
  static constexpr int kW = 160, kH = 120;

  void SetUp() override {
    if (!MEM_pools[0]) MEM_init(64u << 20);
    for (int i = 0; i < 3; ++i) {
      saved_[i] = gPageWorlds[i];
      gPageWorlds[i] = JW_GraphicsWorld{};
      gPageWorlds[i].window = WINDOW_make(kW, kH, 16, 0);
      gPageWorlds[i].depthWindow = WINDOW_make(kW, kH, 16, 0);
      ASSERT_NE(gPageWorlds[i].window, nullptr);
      Clear(gPageWorlds[i].window, 0);
      Clear(gPageWorlds[i].depthWindow, kGroundDepth);
    }
    savedPages_[0] = gWorkPage, savedPages_[1] = gSparePage, savedPages_[2] = gBackgroundPage;
    gWorkPage = 0, gSparePage = 1, gBackgroundPage = 2;
    savedScreen_[0] = gScreenWidth, savedScreen_[1] = gScreenHeight;
    // The pages stand alone: no display to mark dirty rectangles on.
    savedUpdates_ = gScreenUpdatesEnabled;
    gScreenUpdatesEnabled = 0;
    gScreenWidth = kW, gScreenHeight = kH;
    player_ = std::make_unique<GolfPlayer>();
    gCurrentPlayer = player_.get();
    gHardware3DMode = 0;
    gDepthMarkClear = 0;
    gHoleNoMirrorWater = 0;
    gHoleSettings.blur = 0;
    gHoleSettings.overlayOn = 1;
    gHoleSettings.overlayLevels[0] = 4, gHoleSettings.overlayLevels[1] = 6, gHoleSettings.overlayLevels[2] = 8;
    gHoleSettings.waterColour16 = 0;
    gTerrainTextures[kTexWater].image = nullptr;
    gSkyLayout.colour16 = 0x1234;
    gWaterOverlay = WaterOverlayState{};
    gWaterOverlayWriteBack = 0;
    gWaterOverlayRects[0] = gWaterOverlayRects[1] = JW_Rect{};
    gWaterOverlayGolferRect = {-1, -1, -1, -1};
    gGolfState = 0;
    gAnimationsSuspended = 0;
    gRandomIndex = 0;
  }
  void TearDown() override {
    gCurrentPlayer = nullptr;
    for (int i = 0; i < 3; ++i) {
      WINDOW_destroy(gPageWorlds[i].window);
      WINDOW_destroy(gPageWorlds[i].depthWindow);
      gPageWorlds[i] = saved_[i];
    }
    gWorkPage = savedPages_[0], gSparePage = savedPages_[1], gBackgroundPage = savedPages_[2];
    gScreenWidth = savedScreen_[0], gScreenHeight = savedScreen_[1];
    gScreenUpdatesEnabled = savedUpdates_;
    gWaterOverlayRects[0] = gWaterOverlayRects[1] = JW_Rect{};
    PLAT_SetTestClock(nullptr);
  }

  static void Clear(WINDOW *w, uint16_t v) {
    for (int y = 0; y < w->height; ++y)
      for (int x = 0; x < w->width; ++x) Px(w, x, y) = v;
  }
  static uint16_t &Px(WINDOW *w, int x, int y) {
    return reinterpret_cast<uint16_t *>(w->pixels + size_t(y) * size_t(w->pitch))[x];
  }
  WINDOW *Colour(int page = 0) { return gPageWorlds[page].window; }
  WINDOW *Depth(int page = 0) { return gPageWorlds[page].depthWindow; }
  // Rows [top, bottom) of columns [left, right) become water.
  void Lake(int left, int top, int right, int bottom, int page = 0) {
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) Px(Depth(page), x, y) = kWaterDepth;
  }
  // A distinct colour per row above the water.
  void RowColours(int page = 0) {
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) Px(Colour(page), x, y) = uint16_t(0x0841 * (y % 31) + 0x20 * (x % 3));
  }

  std::unique_ptr<GolfPlayer> player_;
  JW_GraphicsWorld saved_[3];
  int32_t savedPages_[3], savedScreen_[2], savedUpdates_ = 0;
};

uint16_t Mix(int L, uint16_t B, uint16_t C, uint16_t T = 0) {
  if (L == 3) return uint16_t(((B >> 1) & 0x7BEF) + ((T >> 2) & 0x39E7) + ((C >> 2) & 0x39E7));
  if (L == 7)
    return uint16_t(((B >> 1) & 0x7BEF) - ((B >> 3) & 0x18E3) + ((T >> 2) & 0x39E7) + ((T >> 3) & 0x18E3) +
                    ((C >> 2) & 0x39E7));
  return uint16_t(((B >> 2) & 0x39E7) + ((T >> 1) & 0x7BEF) + ((C >> 2) & 0x39E7));
}

TEST_F(Water, KeyColourMarksByRendererAndBands) {
  DepthBand saved[4];
  std::memcpy(saved, gDepthBands, sizeof saved);
  gDepthBands[0].loFixed = 0xC000, gDepthBands[0].hiFixed = 0xCFFF;
  gDepthBands[1].loFixed = 0xD000, gDepthBands[1].hiFixed = 0xFFFF;
  gDepthBands[2].loFixed = 0x4000, gDepthBands[2].hiFixed = 0x4FFF;
  gDepthBands[3].loFixed = 0x5000, gDepthBands[3].hiFixed = 0x7FFF;
  struct Case {
    uint8_t hardware, markClear;
    uint16_t colour, depth, want;
  } cases[] = {
      {0, 0, kWaterKeyColour, 0x9000, 0x9001},  // software: bit 0
      {0, 0, 0x1234, 0x9001, 0x9000},
      {1, 1, kWaterKeyColour, 0x5002, 0x5003},  // the mark kept: bit 0 too
      {1, 1, 0x0000, 0x5003, 0x5002},
      {1, 0, kWaterKeyColour, 0x6000, 0x4FFF},  // main lower -> far lower's hi
      {1, 0, kWaterKeyColour, 0xE000, 0xCFFF},  // main upper -> far upper's hi
      {1, 0, kWaterKeyColour, 0xC100, 0xC100},  // already water
      {1, 0, 0x0001, 0x4100, 0x7FFF},           // far lower -> main lower's hi
      {1, 0, 0x0001, 0xC100, 0xFFFF},           // far upper -> main upper's hi
      {1, 0, 0x0001, 0xE000, 0xE000},
  };
  for (const Case &c : cases) {
    gHardware3DMode = c.hardware, gDepthMarkClear = c.markClear;
    Px(Colour(), 3, 4) = c.colour;
    Px(Depth(), 3, 4) = c.depth;
    WaterOverlayKeyToDepthMarks(Colour(), Depth());
    EXPECT_EQ(Px(Depth(), 3, 4), c.want) << std::hex << c.colour << " " << c.depth;
    // The overlay's water is the far half's.
    if (c.want >= 0x8000) {
      EXPECT_EQ(IsWaterDepth(c.want), c.colour == kWaterKeyColour) << std::hex << c.want;
    }
  }
  std::memcpy(gDepthBands, saved, sizeof saved);
  // The hardware frame marks its key pass by the same rule.
  gHardware3DMode = 1, gDepthMarkClear = 1;
  EXPECT_EQ(WaterKeyMark(kWaterKeyColour, 0x1000), 0x1001);
}

TEST_F(Water, MirrorShowsTheRowsAboveTheWaterline) {
  RowColours();
  Lake(0, 40, kW, 60);
  std::vector<uint16_t> before(kW * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) before[size_t(y) * kW + x] = Px(Colour(), x, y);
  ASSERT_TRUE(DrawWaterOverlay(Colour(), Depth(), 2));
  EXPECT_EQ(gWaterOverlayRects[0].left, 0);
  EXPECT_EQ(gWaterOverlayRects[0].top, 40);
  EXPECT_EQ(gWaterOverlayRects[0].right, kW);
  EXPECT_EQ(gWaterOverlayRects[0].bottom, 60);
  EXPECT_EQ(gWaterOverlayRects[1].top, 40);
  // Columns up to the roughness take the mirrored pixel unmixed: water row
  // 40 + k shows row 39 - k.
  for (int x = 0; x <= 3; ++x)
    for (int k = 0; k < 20; ++k)
      ASSERT_EQ(Px(Colour(), x, 40 + k),
                Mix(3, before[size_t(39 - k) * kW + x], before[size_t(40 + k) * kW + x]))
          << x << " " << k;
  // Ground stays as drawn.
  EXPECT_EQ(Px(Colour(), 50, 39), before[39 * kW + 50]);
  EXPECT_FALSE(DrawWaterOverlay(Colour(), Depth(), 0));
  EXPECT_FALSE(DrawWaterOverlay(nullptr, Depth(), 2));
}

TEST_F(Water, LakeAtTheTopShowsTheSky) {
  Lake(0, 0, kW, 10);
  RowColours();
  const uint16_t C = Px(Colour(), 0, 0);
  ASSERT_TRUE(DrawWaterOverlay(Colour(), Depth(), 2));
  EXPECT_EQ(Px(Colour(), 0, 0), Mix(3, gSkyLayout.colour16, C));
}

TEST_F(Water, SoftwareSkipsABankInFrontOfTheWater) {
  RowColours();
  Lake(0, 40, 1, 50);
  const uint16_t behind = Px(Colour(), 0, 38), bank = Px(Colour(), 0, 39), C = Px(Colour(), 0, 40);
  // The bank stands 200 nearer than the water, the shore behind it 10 farther.
  Px(Depth(), 0, 39) = uint16_t(kWaterDepth - 1 - 200);
  Px(Depth(), 0, 38) = uint16_t(kWaterDepth - 1 + 10);
  ASSERT_TRUE(DrawWaterOverlay(Colour(), Depth(), 2));
  EXPECT_EQ(Px(Colour(), 0, 40), Mix(3, behind, C));
  // Less than 92 nearer: the bank itself is mirrored.
  RowColours();
  Px(Depth(), 0, 39) = uint16_t(kWaterDepth - 91);
  ASSERT_TRUE(DrawWaterOverlay(Colour(), Depth(), 2));
  EXPECT_EQ(Px(Colour(), 0, 40), Mix(3, bank, C));
}

// The mirror walks the picture a column at a time and carries what the last
// ground pixel left (its depth, the mirror distance remembered for its row,
// the random cursor) into the water below it and into the next column.
// Ponds of every shape (from the top row, to the bottom row, two in one
// column, a lone pixel, columns without water between them) over ground of
// varied depth give the picture, area and cursor they gave when every pixel
// of every column was walked. Water marked by bit 0 (both scenes) and by
// the water's depth band (the hardware scene without the key's marks, the
// ground's depths beyond the band).
TEST_F(Water, ScatteredPondsCarryTheColumnWalk) {
  struct Case {
    bool hardware, bands;
    uint32_t wind;
    uint64_t want;
  };
  const DepthBand savedBand = gDepthBands[0];
  for (const Case c : {Case{false, false, 1, 0x1dd8318ac00899daull}, Case{true, false, 1, 0x672f2543c62f3b2full},
                       Case{true, false, 2, 0x0ec0485dfc1ede7cull}, Case{true, true, 1, 0x0315ac6edad4b496ull}}) {
    gHardware3DMode = c.hardware ? 1 : 0;
    gDepthMarkClear = c.bands ? 0 : 1;
    gDepthBands[0] = savedBand;
    if (c.bands) gDepthBands[0].loFixed = 0x8801, gDepthBands[0].hiFixed = 0x8801 + 299 * 2;
    player_->record.windSetting = c.wind;
    gRandomIndex = 7, gRandomIndexB = 200;
    RowColours();
    const int ground = c.bands ? 0x8A60 : 0x8600;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) Px(Depth(), x, y) = uint16_t(ground + ((x * 37 + y * 91) % 800) * 2);
    const auto pond = [&](int left, int top, int right, int bottom) {
      for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) Px(Depth(), x, y) = uint16_t(0x8801 + ((x * 13 + y * 7) % 300) * 2);
    };
    pond(5, 30, 60, 52);    // a pond well down the picture
    pond(20, 0, 28, 6);     // water from the top row
    pond(40, 70, 48, 120);  // to the bottom row, under the first pond
    pond(70, 3, 76, 10);    // within seven rows of the top, after dry columns
    Px(Depth(), 69, kH - 1) = 0xFFF0;  // the ground the dry column leaves, far off
    pond(90, 9, 100, 12);
    pond(101, 60, 102, 61);  // a lone pixel
    pond(110, 80, 150, 113);
    pond(130, 115, 160, 118);
    ASSERT_TRUE(DrawWaterOverlay(Colour(), Depth(), 2));
    uint64_t hash = 1469598103934665603ull;
    const auto mix = [&hash](uint64_t v) { hash = (hash ^ v) * 1099511628211ull; };
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) mix(Px(Colour(), x, y));
    mix(gRandomIndex);
    const JW_Rect &r = gWaterOverlayRects[0];
    for (const int32_t v : {r.left, r.top, r.right, r.bottom}) mix(uint32_t(v));
    EXPECT_EQ(hash, c.want) << "hardware " << c.hardware << " bands " << c.bands << " wind " << c.wind << std::hex
                            << " got 0x" << hash;
  }
  gDepthBands[0] = savedBand;
}

TEST_F(Water, RoughnessFollowsWindUnlessTheHoleBlurs) {
  struct Case {
    uint8_t wind;
    int32_t blur, L;
  } cases[] = {{0, 0, 3}, {1, 0, 7}, {2, 0, 13}, {3, 0, 13}, {2, 1, 3}, {0, 2, 7}, {1, 3, 13}};
  for (const Case &c : cases) {
    RowColours();
    Lake(0, 40, kW, 50);
    player_->record.windSetting = c.wind;
    gHoleSettings.blur = c.blur;
    const uint16_t B = Px(Colour(), 0, 39), C = Px(Colour(), 0, 40);
    ASSERT_TRUE(DrawWaterOverlay(Colour(), Depth(), 2));
    EXPECT_EQ(Px(Colour(), 0, 40), Mix(c.L, B, C)) << int(c.wind) << " " << c.blur;
  }
}

TEST_F(Water, NoMirrorWaterBuildsOnThePixelBefore) {
  gHoleNoMirrorWater = 1;
  RowColours();
  Lake(0, 40, 2, 43);
  std::vector<uint16_t> C;
  for (int x = 0; x < 2; ++x)
    for (int y = 40; y < 43; ++y) C.push_back(Px(Colour(), x, y));
  ASSERT_TRUE(DrawWaterOverlay(Colour(), Depth(), 2));
  // The first water pixel starts from the sky colour, every later one from
  // the one before it (down the column, then on into the next column).
  uint16_t previous = gSkyLayout.colour16;
  size_t i = 0;
  for (int x = 0; x < 2; ++x)
    for (int y = 40; y < 43; ++y) {
      const uint16_t want = Mix(3, previous, C[i++]);
      EXPECT_EQ(Px(Colour(), x, y), want) << x << " " << y;
      previous = want;
    }
}

TEST_F(Water, WaveTablesAreRowsTimesTheRowLength) {
  BuildWaterOverlayWaveTables(Colour());
  const int32_t w = Colour()->pitch / 2;
  ASSERT_EQ(gWaterOverlay.tableRowLength, w);
  for (int t = 0; t < 3; ++t) {
    EXPECT_EQ(gWaterOverlay.waveTables[t][1], 0);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(gWaterOverlay.waveTables[t][i], kWaterWaveRows[t][i] * w);
  }
  EXPECT_EQ(gWaterOverlay.waveTables[0][5], 2 * w);
  EXPECT_EQ(gWaterOverlay.waveTables[1][23], -2 * w);
  EXPECT_EQ(gWaterOverlay.waveTables[2][22], -3 * w);
  EXPECT_EQ(kWaterBrightness[0][64], -1);
  EXPECT_EQ(kWaterBrightness[1][31], 2);
  EXPECT_EQ(kWaterRingShades[0][1], -7);
}

TEST_F(Water, WavePhaseMovesOncePerInterlaceCycle) {
  struct Case {
    uint8_t wind, direction;
    int step;
  } cases[] = {{0, 0, -4}, {1, 1, 4}, {2, 0, -8}, {2, 1, 8}};
  Lake(0, 40, kW, 60);
  gWaterOverlayRects[0] = {0, 40, kW, 60};
  for (const Case &c : cases) {
    player_->record.windSetting = c.wind;
    gWaterOverlay.waveDirection = c.direction;
    gWaterOverlay.wavePhase = 64;
    gWaterOverlay.rowPhase = 0;
    for (int pass = 1; pass <= 16; ++pass) {
      WaterOverlayWavePass(&gPageWorlds[2], Colour(), Depth());
      const int cycles = pass / 8;
      EXPECT_EQ(gWaterOverlay.wavePhase, (64 + cycles * c.step) & 0x7F) << pass;
      EXPECT_EQ(gWaterOverlay.rowPhase, uint32_t(pass & 7));
    }
  }
}

TEST_F(Water, StartChoosesTheWaveDirectionAndRunsAFullPass) {
  Lake(0, 40, kW, 60);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) Px(Colour(2), x, y) = 0x4208;
  gWaterOverlayRects[0] = {0, 40, kW, 60};
  gWaterOverlay.ringAge = 77;
  gWaterOverlayGolferRect = {5, 5, 9, 9};
  StartWaterOverlay(Colour(), Depth(), &gPageWorlds[2]);
  EXPECT_EQ(gWaterOverlay.ringAge, 0u);
  EXPECT_EQ(gWaterOverlayGolferRect.right, 0);
  EXPECT_EQ(gWaterOverlay.interlace, 8u);
  // Every water row was redrawn from the background, ground rows left alone.
  for (int y = 40; y < 60; ++y) EXPECT_NE(Px(Colour(), 7, y), 0) << y;
  EXPECT_EQ(Px(Colour(), 7, 39), 0);
  // Less than four rows of water: nothing starts.
  gWaterOverlayRects[0] = {0, 40, kW, 43};
  gWaterOverlay.ringAge = 5;
  StartWaterOverlay(Colour(), Depth(), &gPageWorlds[2]);
  EXPECT_EQ(gWaterOverlay.ringAge, 5u);
  EXPECT_FALSE(WaterOverlayIsDue(kClockBase));
  gWaterOverlayRects[0] = {0, 40, 3, 60};
  EXPECT_FALSE(WaterOverlayIsDue(kClockBase));
}

TEST_F(Water, SplashRingLivesFiftyPassesARandomRing254) {
  Lake(0, 8, kW, 112);
  gWaterOverlayRects[0] = {0, 8, kW, 112};
  StartWaterOverlaySplash(80, 60);
  std::vector<uint32_t> ages;
  for (int pass = 0; pass < 60 && gWaterOverlay.ringAge != 0; ++pass) {
    WaterOverlayWavePass(&gPageWorlds[2], Colour(), Depth());
    if (gWaterOverlay.ringAge != 0) ages.push_back(gWaterOverlay.ringAge);
  }
  ASSERT_EQ(ages.size(), 50u);
  EXPECT_EQ(ages.front(), 56u);
  EXPECT_EQ(ages.back(), 252u);
  // A frame step with no ring starts a random one inside the screen.
  PlatTestClock clock{[] { return kClockBase; }, [](uint32_t) {}};
  PLAT_SetTestClock(&clock);
  WaterOverlayFrame(kClockBase);
  ASSERT_EQ(gWaterOverlay.ringAge, 1u);
  EXPECT_EQ(gWaterOverlay.ringSpeed, 1u);
  EXPECT_GE(gWaterOverlay.ringX, 64);
  EXPECT_LT(gWaterOverlay.ringX, kW - 1);
  EXPECT_GE(gWaterOverlay.ringY, 64);
  EXPECT_LT(gWaterOverlay.ringY, kH - 1);
  int passes = 0;
  while (gWaterOverlay.ringAge != 0 && passes < 400) {
    WaterOverlayWavePass(&gPageWorlds[2], Colour(), Depth());
    if (gWaterOverlay.ringAge != 0) ++passes;
  }
  EXPECT_EQ(passes, 254);
  // A ring whose row group is the one the pass ends in ages once a pass too.
  StartWaterOverlaySplash(80, 94);  // group 112 for most of its life
  passes = 0;
  while (gWaterOverlay.ringAge != 0 && passes < 100) {
    WaterOverlayWavePass(&gPageWorlds[2], Colour(), Depth());
    if (gWaterOverlay.ringAge != 0) ++passes;
  }
  EXPECT_EQ(passes, 50);
  // With the hole's rings off a started ring keeps its age.
  gHoleSettings.overlayOn = 0;
  StartWaterOverlaySplash(80, 60);
  for (int pass = 0; pass < 16; ++pass) WaterOverlayWavePass(&gPageWorlds[2], Colour(), Depth());
  EXPECT_EQ(gWaterOverlay.ringAge, 52u);
}

TEST_F(Water, RingShadesTheWaterAroundItsCentre) {
  Lake(0, 8, kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) Px(Colour(2), x, y) = 0x4208;
  gWaterOverlayRects[0] = {0, 8, kW, kH};
  StartWaterOverlaySplash(80, 60);
  gHoleSettings.overlayOn = 1;
  for (int pass = 0; pass < 8; ++pass) WaterOverlayWavePass(&gPageWorlds[2], Colour(), Depth());
  int shaded = 0;
  for (int x = 40; x < 120; ++x)
    for (int y = 50; y < 70; ++y) {
      const uint16_t c = Px(Colour(), x, y);
      if (c != 0 && c != WaterOverlayWaveShade(0x4208, 1) && c != WaterOverlayWaveShade(0x4208, -1) &&
          c != WaterOverlayWaveShade(0x4208, 2) && c != WaterOverlayWaveShade(0x4208, -2) && c != 0x4208)
        ++shaded;
    }
  EXPECT_GT(shaded, 0);
}

TEST_F(Water, WriteBackWritesTheSourceToo) {
  Lake(0, 40, kW, 60);
  gWaterOverlayRects[0] = {0, 40, kW, 60};
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      Px(Colour(0), x, y) = 0x4208;  // the page as presented
      Px(Colour(2), x, y) = 0x4208;  // the background under it
      Px(Colour(1), x, y) = 0x8410;  // the kept frame
    }
  Px(Colour(0), 10, 45) = 0x0001;  // something drawn over the water
  SetWaterOverlayWriteBack(1);
  gWaterOverlay.interlace = 1;
  WaterOverlayWavePass(&gPageWorlds[2], Colour(), Depth());
  gWaterOverlay.interlace = 8;
  for (int y = 40; y < 60; ++y) {
    EXPECT_EQ(Px(Colour(0), 20, y), Px(Colour(2), 20, y)) << y;
    EXPECT_NE(Px(Colour(0), 20, y), 0x4208) << "sampled from the kept frame, row " << y;
  }
  EXPECT_EQ(Px(Colour(0), 10, 45), 0x0001) << "what covers the water stays";
  EXPECT_EQ(Px(Colour(2), 10, 45), 0x4208);
}

TEST_F(Water, ShadesClampEachField) {
  struct Case {
    uint16_t c;
    int32_t b;
    uint16_t wave, splash;
  } cases[] = {
      {0x1234, 0, 0x1234, 0x1234},
      {0x0000, 3, uint16_t(3 << 11 | 6 << 5 | 3), uint16_t(1 << 11 | 3 << 5 | 3)},
      {0xFFFF, 2, 0xFFFF, 0xFFFF},
      {0x0000, -3, 0x0000, 0x0000},
      {uint16_t(1 << 11 | 1 << 5 | 1), -3, 0x0000, uint16_t(0 << 11 | 0 << 5 | 0)},
      {uint16_t(31 << 11 | 63 << 5 | 31), -7, uint16_t(24 << 11 | 49 << 5 | 24),
       uint16_t(27 << 11 | 56 << 5 | 24)},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(WaterOverlayWaveShade(c.c, c.b), c.wave) << std::hex << c.c << " " << std::dec << c.b;
    EXPECT_EQ(WaterOverlaySplashShade(c.c, c.b), c.splash) << std::hex << c.c << " " << std::dec << c.b;
  }
}

TEST_F(Water, FrameStepsAtMostEvery33msGolferEvery66ms) {
  uint32_t now = kClockBase;
  PlatTestClock clock{[&] { return now; }, [&](uint32_t ms) { now += ms; }};
  PLAT_SetTestClock(&clock);
  Lake(0, 40, kW, 60);
  gWaterOverlayRects[0] = {0, 40, kW, 60};
  gWaterOverlayGolferRect = {10, 30, 30, 50};
  std::vector<uint32_t> steps, refreshes;
  uint32_t lastRefresh = 0;
  for (int ms = 0; ms < 400; ++ms, ++now) {
    const uint32_t phase = gWaterOverlay.rowPhase;
    if (FrameLink().WaterOverlayIsDue(PLAT_GetTickCount())) FrameLink().WaterOverlayStep(PLAT_GetTickCount());
    if (gWaterOverlay.rowPhase != phase) steps.push_back(now);
    if (gWaterOverlay.nextGolferRefresh != lastRefresh) {
      refreshes.push_back(now);
      lastRefresh = gWaterOverlay.nextGolferRefresh;
    }
  }
  ASSERT_GE(steps.size(), 10u);
  for (size_t i = 1; i < steps.size(); ++i) EXPECT_GE(steps[i] - steps[i - 1], 33u);
  ASSERT_GE(refreshes.size(), 5u);
  for (size_t i = 1; i < refreshes.size(); ++i) EXPECT_GE(refreshes[i] - refreshes[i - 1], 66u);
  // Suspended animations, the frozen result state and the replay bar hold
  // the water still.
  now += 100;
  gAnimationsSuspended = 1;
  EXPECT_FALSE(WaterOverlayIsDue(now));
  gAnimationsSuspended = 0;
  gGolfState = 1827;
  EXPECT_FALSE(WaterOverlayIsDue(now));
  gGolfState = 0;
  EXPECT_TRUE(WaterOverlayIsDue(now));
  ReleaseWaterOverlay();
  EXPECT_FALSE(WaterOverlayIsDue(now));
  EXPECT_EQ(gWaterOverlay.ringAge, 0u);
}

TEST_F(Water, PageSwapExchangesTheAreas) {
  gWaterOverlayRects[0] = {1, 2, 3, 4};
  gWaterOverlayRects[1] = {5, 6, 7, 8};
  SwapWaterOverlayRects();
  EXPECT_EQ(gWaterOverlayRects[0].left, 5);
  EXPECT_EQ(gWaterOverlayRects[1].left, 1);
}

}  // namespace
