// The software scene's cell emitters over a hole built in memory: which
// entry a cell becomes (stripes, flat or shaded handlers of the two sets,
// composite tile kinds, the split rule, follow-ups), the depth entries and
// their water marks, the water line, and damaged patch data, whose cells
// are drawn through the lists into a page of the renderer module under the
// sanitizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "course/holes/hole_builder.h"
#include "course/holes/hole_files.h"
#include "course/physics/ball_links.h"
#include "course/terrain.h"
#include "gfx/cora/shape.h"
#include "scene/hardware/hw_scene.h"
#include "scene/software/sw_cells.h"
#include "sw_fixture.h"

using namespace swtest;

namespace {

// Surface bytes (code x 16, shade in the low nibble).
constexpr uint8_t Surf(int code, int shade = 0) { return uint8_t(code << 4 | shade); }

std::vector<uint8_t> HalfMask() {
  bool covered[256] = {};
  for (int i = 0; i < 256; ++i) covered[i] = (i % 16) < 8;
  return EncodeRunMask(covered);
}
std::vector<uint8_t> CornerMask() {
  bool covered[256] = {};
  for (int i = 0; i < 256; ++i) covered[i] = (i % 16) + (i / 16) < 10;
  return EncodeRunMask(covered);
}

struct TestTexture {
  alignas(8) uint8_t bytes[SHAPE_HEADERSIZE + 64 * 64] = {};
  explicit TestTexture(uint8_t fill = 0) {
    SHAPE *s = shape();
    s->settype(SHAPE_TYPE_8);
    s->setwidth(64);
    s->setheight(64);
    for (int i = 0; i < 64 * 64; ++i) s->data()[i] = uint8_t(fill + (i & 7));
  }
  SHAPE *shape() { return reinterpret_cast<SHAPE *>(bytes); }
};

class SwCells : public SwDisplay {
 protected:
  static constexpr int32_t kW = 16, kD = 16;

  void SetUp() override {
    SwDisplay::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::copy(std::begin(gTerrainTextures), std::end(gTerrainTextures), savedRecords_.begin());
    savedGrid_ = {gGridWidth, gGridDepth};
    savedWater_ = {gHoleWaterCode, gWaterSurfacesOff};
    gHoleWaterCode = 0xFF;
    gWaterSurfacesOff = 0;
    for (auto &r : gTerrainTextures) r = TerrainTextureRecord{};
    for (int n = 0; n < kTerrainTextureCount; ++n) {
      textures_[size_t(n)] = TestTexture(uint8_t(n * 8));
      gTerrainTextures[n].image = textures_[size_t(n)].shape();
      gTerrainTextures[n].textureNumber = uint16_t(n);
    }
    ASSERT_EQ(SwAllocDrawLists(), 0);
    gSwCellScan = SwCellScan{};
    gSwCellScan.waterLine = 480;
    SwUseFarEmitters();
    builder_ = HoleBuilder(kW, kD);
  }
  void TearDown() override {
    if (started_) {
      SwFreeDrawLists();
      gHoleRenderData = HoleRenderData{};
      std::copy(savedRecords_.begin(), savedRecords_.end(), std::begin(gTerrainTextures));
      gGridWidth = savedGrid_.first, gGridDepth = savedGrid_.second;
      gHoleWaterCode = savedWater_.first, gWaterSurfacesOff = savedWater_.second;
      gSwCellScan = SwCellScan{};
      SwUseFarEmitters();
    }
    SwDisplay::TearDown();
  }

  // The built hole bound as the scene reads it.
  void Install() {
    hole_ = builder_.Build();
    masks_.assign(hole_.maskOffsets.size() / 4, 0);
    std::memcpy(masks_.data(), hole_.maskOffsets.data(), masks_.size() * 4);
    HoleRenderData &d = gHoleRenderData;
    d = HoleRenderData{};
    d.heightsFixed = hole_.heights.data();
    d.cells = hole_.cells.data();
    d.maskData = hole_.maskData.empty() ? nullptr : hole_.maskData.data();
    d.maskDataSize = uint32_t(hole_.maskData.size());
    d.patchTable = hole_.patches.empty() ? nullptr : hole_.patches.data();
    d.patchCount = uint32_t(hole_.patches.size() / 8);
    // The coarse levels read the same patches.
    d.coarsePatchTable = d.patchTable;
    d.coarsePatchCount = d.patchCount;
    d.maskTable = masks_.data();
    d.maskPairCount = uint32_t(masks_.size() / 2);
    gGridWidth = kW, gGridDepth = kD;
    SwSetCellLevel(1);
  }

  // The cell (c, r) emitted with its corners: a trapezoid `down` pixels
  // tall, `across` wide at the bottom.
  void Emit(int32_t c, int32_t r, bool withDepth = true, int32_t depth = 20 << 16, int across = 40, int down = 20) {
    gSwMainList.used = gSwDepthList.used = 0;
    gSwCellScan.column = c, gSwCellScan.row = r;
    const SwPoint corners[4] = {{int16_t(100), int16_t(100)},
                                {int16_t(100 + across - 8), int16_t(100)},
                                {int16_t(96), int16_t(100 + down)},
                                {int16_t(96 + across), int16_t(100 + down)}};
    std::memcpy(SwNextCornerSlots(), corners, sizeof corners);
    if (withDepth)
      SwEmitCellWithDepth(depth);
    else
      SwEmitCell(depth);
  }
  template <typename Entry>
  static const Entry &Main() {
    return *reinterpret_cast<const Entry *>(gSwMainList.begin);
  }
  template <typename Entry>
  static const Entry &Depth() {
    return *reinterpret_cast<const Entry *>(gSwDepthList.begin);
  }
  static SwHandler MainHandler() { return gSwMainList.used ? Main<SwTerrainQuad>().handler : nullptr; }
  static SwHandler DepthHandler() { return gSwDepthList.used ? Depth<SwDepthQuad>().handler : nullptr; }
  static const SHAPE *Texture(int record) { return gTerrainTextures[record].image; }

  HoleBuilder builder_{kW, kD};
  BuiltHole hole_;
  std::vector<uint32_t> masks_;
  std::array<TestTexture, kTerrainTextureCount> textures_;
  std::array<TerrainTextureRecord, kTerrainTextureCount> savedRecords_{};
  std::pair<int32_t, int32_t> savedGrid_;
  std::pair<uint8_t, uint32_t> savedWater_;
};

TEST_F(SwCells, FairwayStripesAreTwoColumnsWideByTheGridColumn) {
  builder_.FillSurface(0, 0, kW - 1, kD - 1, Surf(1));
  builder_.Patch(8, 6, 1, HalfMask());
  builder_.Surface(8, 6, Surf(3));
  Install();
  for (const bool on : {true, false}) {
    gSwCellScan.stripes = on;
    for (int32_t c = 0; c < 8; ++c) {
      Emit(c, 4);
      const bool stripe = on && (c & 2) == 0;
      EXPECT_EQ(Main<SwTerrainQuad>().texture, Texture(stripe ? kTexStripe : kTexFairway)) << "column " << c;
    }
    // A fairway layer of a patch follows the same rule.
    Emit(8, 6);
    ASSERT_EQ(MainHandler(), SwDrawCompositeQuad);
    EXPECT_EQ(Main<SwCompositeQuad>().overlaySurface, on ? kTexStripe : kTexFairway);
  }
  // At a coarse level the grid column decides, not the reduced one.
  gSwCellScan.stripes = true;
  gSwCellScan.step = 2, gSwCellScan.shift = 1;
  Emit(2, 4);
  EXPECT_EQ(Main<SwTerrainQuad>().texture, Texture(kTexFairway));
  Emit(4, 4);
  EXPECT_EQ(Main<SwTerrainQuad>().texture, Texture(kTexStripe));
}

TEST_F(SwCells, EqualShadesTakeTheFlatHandlerInEitherSet) {
  builder_.FillSurface(0, 0, kW - 1, kD - 1, Surf(3, 2));
  builder_.FillSurface(0, 8, kW - 1, kD - 1, Surf(7, 2));  // green
  builder_.Surface(5, 3, Surf(3, 6));                        // next to (4, 3): shades differ
  builder_.Surface(5, 11, Surf(7, 6));
  builder_.Surface(10, 2, Surf(1, 2));
  builder_.Patch(10, 2, 3, HalfMask());
  builder_.Surface(11, 2, Surf(1, 6));
  builder_.Surface(10, 5, Surf(1, 2));
  builder_.Patch(10, 5, 3, HalfMask());
  Install();
  gTerrainTextures[kTexGreen].textured = 1;
  const struct {
    bool near;
    int32_t c, r;
    SwHandler handler;
  } cases[] = {
      {false, 2, 3, SwDrawNoiseQuad},   {false, 4, 3, SwDrawShadedNoiseQuad},
      {false, 2, 11, SwDrawNoiseQuad},  {false, 4, 11, SwDrawShadedNoiseQuad},
      {true, 2, 3, SwDrawNoiseQuad},    {true, 4, 3, SwDrawShadedNoiseQuadDithered},
      {true, 2, 11, SwDrawTexturedQuad}, {true, 4, 11, SwDrawShadedQuadUndithered},
      {false, 10, 5, SwDrawCompositeQuad}, {false, 10, 2, SwDrawShadedCompositeQuad},
      {true, 10, 5, SwDrawCompositeQuad},  {true, 10, 2, SwDrawShadedCompositeQuadDithered},
  };
  for (const auto &c : cases) {
    c.near ? SwUseNearEmitters() : SwUseFarEmitters();
    Emit(c.c, c.r);
    EXPECT_EQ(MainHandler(), c.handler) << (c.near ? "near " : "far ") << c.c << ", " << c.r;
  }
}

TEST_F(SwCells, TheStripeRecordTakesTheFairwaysEmitterNearAndTexturedOnesFarAtCoarseSteps) {
  builder_.FillSurface(0, 0, kW - 1, kD - 1, Surf(1, 4));
  builder_.Surface(1, 4, Surf(1, 9));
  Install();
  gSwCellScan.stripes = true;
  gTerrainTextures[kTexFairway].textured = 1;
  // Near: record 16 (not textured itself) maps its texture like the fairway,
  // with the set's dithered handler.
  SwUseNearEmitters();
  Emit(0, 4);
  EXPECT_EQ(MainHandler(), static_cast<SwHandler>(SwDrawShadedQuad));
  Emit(0, 6);
  EXPECT_EQ(MainHandler(), SwDrawTexturedQuad);
  // Far: plain noise, except the stripe record at steps 4 and 8.
  SwUseFarEmitters();
  Emit(0, 6);
  EXPECT_EQ(MainHandler(), SwDrawNoiseQuad);
  gSwCellScan.step = 4, gSwCellScan.shift = 2;
  SwUseFarEmitters();
  Emit(0, 4);
  EXPECT_EQ(MainHandler(), SwDrawTexturedQuad);
}

TEST_F(SwCells, TheSplitDiagonalTurnsAtARiseOf19660) {
  builder_.FillSurface(0, 0, kW - 1, kD - 1, Surf(3));
  builder_.Surface(5, 5, Surf(3, 1));
  builder_.Surface(6, 5, Surf(3, 2));
  builder_.Surface(5, 6, Surf(3, 3));
  builder_.Surface(6, 6, Surf(3, 4));
  builder_.Patch(5, 5, 2, HalfMask());
  builder_.Surface(9, 5, Surf(3, 1));
  builder_.Surface(10, 5, Surf(3, 2));
  builder_.Shadow(9, 5, CornerMask());
  Install();
  for (const int32_t rise : {19659, 19660, -19660, 200000}) {
    const bool turned = rise >= 19660 || rise <= -19660;
    for (const int32_t c : {5, 9}) {
      hole_.heights[size_t(5) * kW + size_t(c + 1)] = rise;  // grid point 1
      hole_.heights[size_t(6) * kW + size_t(c)] = 0;         // grid point 2
      Emit(c, 5);
      const SwPoint *corners = c == 5 ? Main<SwCompositeQuad>().corners : Main<SwTerrainQuad>().corners;
      const uint8_t *shades = c == 5 ? Main<SwCompositeQuad>().shades : Main<SwTerrainQuad>().shades;
      EXPECT_EQ(corners[0].x, turned ? 132 : 100) << rise << " cell " << c;
      EXPECT_EQ(corners[2].x, turned ? 136 : 96) << rise << " cell " << c;
      EXPECT_EQ(shades[0], turned ? 2 : 1) << rise << " cell " << c;
      if (c == 5) {
        EXPECT_EQ(Main<SwCompositeQuad>().mirror, turned ? 1 : 0) << rise;
      } else {
        // The overlay follows its quad.
        ASSERT_EQ(Main<SwTerrainQuad>().followUp, kSwOverlayFollowUp);
        const auto &overlay = *reinterpret_cast<const SwOverlayRecord *>(gSwMainList.begin + sizeof(SwTerrainQuad));
        EXPECT_EQ(overlay.mirror, turned ? 1 : 0) << rise;
        EXPECT_EQ(overlay.corners[0].x, corners[0].x);
      }
      // The depth entry covers the same corners.
      EXPECT_EQ(Depth<SwDepthQuad>().corners[0].x, corners[0].x);
    }
  }
}

TEST_F(SwCells, CompositeTileKindsFollowTheQuadsExtents) {
  builder_.FillSurface(0, 0, kW - 1, kD - 1, Surf(3));
  builder_.Patch(5, 5, 2, HalfMask());
  Install();
  const struct {
    int across, down;
    bool textured;
    int32_t step;
    uint8_t kind;
  } cases[] = {
      {12, 2, false, 1, 0},  {20, 10, false, 1, 1}, {20, 16, false, 1, 2}, {40, 15, false, 1, 3},
      {40, 16, false, 1, 4}, {12, 8, true, 1, 5},    {40, 10, true, 1, 6},  {40, 20, true, 1, 7},
      {40, 2, true, 1, 3},   {40, 20, true, 2, 4},   // mapping needs a near cell at step 1
  };
  for (const auto &c : cases) {
    gTerrainTextures[kTexSand].textured = c.textured ? 1 : 0;
    // The step alone changes (the cell still read from the full map).
    gSwCellScan.step = c.step;
    Emit(5, 5, false, 20 << 16, c.across + 4, c.down);  // the corners' across is this less 4
    EXPECT_EQ(Main<SwCompositeQuad>().tileKind, c.kind) << c.across << " x " << c.down << " step " << c.step;
  }
}

TEST_F(SwCells, FollowUpsShadowAndOverlayWithTheirDetail) {
  builder_.FillSurface(0, 0, kW - 1, kD - 1, Surf(3));
  builder_.Shadow(2, 2, {});
  builder_.Shadow(4, 2, CornerMask());
  Install();
  Emit(2, 2);
  EXPECT_EQ(Main<SwTerrainQuad>().followUp, kSwShadowFollowUp);
  EXPECT_EQ(gSwMainList.used, sizeof(SwTerrainQuad));
  for (const int down : {16, 17}) {
    Emit(4, 2, true, 20 << 16, 40, down);
    ASSERT_EQ(Main<SwTerrainQuad>().followUp, kSwOverlayFollowUp);
    EXPECT_EQ(gSwMainList.used, sizeof(SwTerrainQuad) + sizeof(SwOverlayRecord));
    const auto &overlay = *reinterpret_cast<const SwOverlayRecord *>(gSwMainList.begin + sizeof(SwTerrainQuad));
    EXPECT_EQ(overlay.detail, down > 16 ? 2 : 1);
    EXPECT_EQ(overlay.bitmap.bytes, gHoleRenderData.maskData + hole_.maskData.size() - CornerMask().size());
  }
}

TEST_F(SwCells, APatchedCellOnANotDrawnBaseEmitsNothing) {
  builder_.FillSurface(0, 0, kW - 1, kD - 1, Surf(2));
  builder_.Patch(3, 3, 1, HalfMask());
  builder_.Patch(5, 3, 1, HalfMask(), 3, CornerMask());
  builder_.Shadow(7, 3, CornerMask());
  Install();
  gTerrainTextures[kTexSand].notDrawn = 1;
  for (const int32_t c : {2, 3, 5, 7}) {
    Emit(c, 3);
    EXPECT_EQ(gSwMainList.used, 0u) << c;
    EXPECT_EQ(gSwDepthList.used, 0u) << c;
  }
  // A record without a texture is not drawn either.
  gTerrainTextures[kTexSand].notDrawn = 0;
  gTerrainTextures[kTexSand].image = nullptr;
  Emit(2, 3);
  EXPECT_EQ(gSwMainList.used, 0u);
}

TEST(SwDepthValues, DepthOverSevenHundredWithTheLowBitClear) {
  const struct {
    int32_t depth;
    uint16_t viewBit, value;
  } cases[] = {
      {0, 0x8000, 0},
      {-65536, 0x8000, 0},
      {1, 0x8000, 0x8000},
      {65536, 0x8000, 0x8000 | 92},   // 93.6 truncated, bit 0 cleared
      {65536, 0, 92},
      {100 * 65536, 0, 9362},         // 9362.2
      {350 * 65536 - 1, 0x8000, 0xFFFE},
      {350 * 65536, 0x8000, 0xFFFE},
      {350 * 65536, 0, 0x7FFE},
      {2000 * 65536, 0, 0x7FFE},
  };
  for (const auto &c : cases) EXPECT_EQ(SwDepthValue(c.depth, c.viewBit), c.value) << c.depth;
}

TEST_F(SwCells, DepthEntriesTakeTheFirstCornersDepthPlusTheExtent) {
  builder_.FillSurface(0, 0, kW - 1, kD - 1, Surf(3));
  Install();
  gSwCellScan.depthExtent = 3 << 16;
  Emit(2, 2, true, 97 << 16);
  ASSERT_EQ(DepthHandler(), SwDrawDepthQuad);
  EXPECT_EQ(Depth<SwDepthQuad>().value, SwDepthValue(100 << 16, 0x8000));
  Emit(2, 2, false);
  EXPECT_EQ(gSwDepthList.used, 0u);
}

TEST_F(SwCells, WaterInTheDepthImageFollowsTheLayersTable) {
  // Surfaces 5 (water) and 12, the hole's second water; 3 is rough.
  gHoleWaterCode = 12 * 16;
  builder_.FillSurface(0, 0, kW - 1, kD - 1, Surf(3));
  const int kBoth = 0, kBase = 1, kOverlay = 2;
  struct Layout {
    int base, overlay, third;  // surface codes, third 0: none
  };
  const Layout layouts[] = {
      {3, 5, 0}, {5, 3, 0}, {5, 12, 0}, {3, 2, 0},                   // two layers
      {5, 12, 3}, {5, 3, 2}, {12, 3, 5}, {3, 5, 2}, {3, 5, 12}, {3, 2, 5}, {5, 5, 12}, {3, 2, 4},  // three
  };
  int32_t c = 0;
  for (const Layout &l : layouts) {
    builder_.Surface(c, 4, Surf(l.base));
    builder_.Patch(c, 4, uint8_t(l.overlay), HalfMask(), uint8_t(l.third), l.third ? CornerMask() : std::vector<uint8_t>{});
    ++c;
  }
  Install();
  gSwCellScan.markWater = true;
  const uint16_t P = SwDepthValue(20 << 16, 0x8000), W = uint16_t(P | 1);
  (void)kBoth, (void)kBase, (void)kOverlay;
  struct Expected {
    bool composite;
    uint16_t value0, value1;  // or the plain value
    int mask0, mask1;         // 0 none, 1 the quad's mask 0, 2 its mask 1
  };
  const Expected expected[] = {
      {true, P, W, 1, 0},   // overlay water
      {true, W, P, 1, 0},   // base water (no third: mask 1 none)
      {false, W, 0, 0, 0},  // both water, no third: the own surface
      {false, P, 0, 0, 0},  // no water
      {true, W, P, 2, 0},   // base and overlay water
      {true, W, P, 1, 2},   // base water only
      {true, W, P, 1, 0},   // base and third water
      {true, P, W, 1, 0},   // overlay water only
      {true, P, W, 1, 2},   // overlay and third water
      {true, P, W, 2, 0},   // third water only
      {false, W, 0, 0, 0},  // all three water: water throughout
      {false, P, 0, 0, 0},  // none
  };
  for (size_t k = 0; k < std::size(layouts); ++k) {
    Emit(int32_t(k), 4);
    ASSERT_EQ(MainHandler(), SwDrawCompositeQuad) << k;
    const SwCompositeQuad &q = Main<SwCompositeQuad>();
    const Expected &e = expected[k];
    if (!e.composite) {
      ASSERT_EQ(DepthHandler(), SwDrawDepthQuad) << k;
      EXPECT_EQ(Depth<SwDepthQuad>().value, e.value0) << k;
      continue;
    }
    ASSERT_EQ(DepthHandler(), SwDrawDepthCompositeQuad) << k;
    const SwDepthCompositeQuad &d = Depth<SwDepthCompositeQuad>();
    EXPECT_EQ(d.value0, e.value0) << k;
    EXPECT_EQ(d.value1, e.value1) << k;
    const uint8_t *masks[3] = {nullptr, q.mask0.bytes, q.mask1.bytes};
    EXPECT_EQ(d.mask0.bytes, masks[e.mask0]) << k;
    EXPECT_EQ(d.mask1.bytes, masks[e.mask1]) << k;
    EXPECT_EQ(d.tileKind, q.tileKind);
    EXPECT_EQ(d.mirror, q.mirror);
  }
  // Water turned off for the hole, or a depth image not for the main view:
  // the plain value.
  gWaterSurfacesOff = 1;
  Emit(1, 4);
  EXPECT_EQ(Depth<SwDepthQuad>().value, P);
  gWaterSurfacesOff = 0;
  gSwCellScan.markWater = false;
  Emit(1, 4);
  EXPECT_EQ(Depth<SwDepthQuad>().value, P);
}

TEST_F(SwCells, WaterCellsRaiseTheWaterLineOnlyWhileArmed) {
  builder_.FillSurface(0, 0, kW - 1, kD - 1, Surf(3));
  builder_.Surface(2, 2, Surf(5));
  builder_.Surface(4, 2, Surf(3));
  builder_.Patch(4, 2, 2, HalfMask());
  Install();
  gTerrainTextures[kTexWater].notDrawn = 1;  // the reflection's water is not drawn
  const struct {
    bool armed, inForce;
    int32_t c;
    bool notDrawnLayer;
    int32_t line;
  } cases[] = {
      {true, false, 2, false, 100}, {false, false, 2, false, 480}, {true, true, 2, false, 480},
      {true, false, 3, false, 480},  // rough
      {true, false, 4, true, 100},   {true, false, 4, false, 480},  // a patch with a layer not drawn
  };
  for (const auto &c : cases) {
    gSwCellScan.waterArmed = c.armed, gSwCellScan.waterInForce = c.inForce;
    gSwCellScan.waterLine = 480;
    gTerrainTextures[kTexSand].notDrawn = c.notDrawnLayer ? 1 : 0;
    Emit(c.c, 2);
    EXPECT_EQ(gSwCellScan.waterLine, c.line) << c.c << (c.armed ? " armed" : "") << (c.inForce ? " in force" : "");
  }
}

TEST_F(SwCells, DamagedPatchDataDrawsCellsPlainAndStaysInside) {
  builder_.FillSurface(0, 0, kW - 1, kD - 1, Surf(3, 1));
  builder_.Surface(1, 1, Surf(3, 1));
  builder_.PatchNumber(1, 1, 999);                  // past the patch table
  builder_.Patch(2, 1, 2, HalfMask());              // its mask pair damaged below
  builder_.Shadow(2, 1, CornerMask());
  builder_.Patch(3, 1, 2, HalfMask(), 5, CornerMask());  // its third mask's offset damaged below
  builder_.Patch(4, 1, 2, HalfMask());              // its shadow offset damaged below
  builder_.Shadow(4, 1, CornerMask());
  builder_.Patch(5, 1, 2, HalfMask());              // a negative shadow offset
  builder_.Patch(6, 1, 2, HalfMask());              // valid, with an overlay
  builder_.Shadow(6, 1, CornerMask());
  Install();
  auto entry = [&](int32_t c) { return hole_.patches.data() + size_t(hole_.cells[size_t(1) * kW + size_t(c)].patch - 1) * 8; };
  const uint16_t farPair = 999;
  std::memcpy(entry(2) + 2, &farPair, 2);
  uint16_t pair3;
  std::memcpy(&pair3, entry(3) + 2, 2);
  masks_[2 * size_t(pair3) + 1] = uint32_t(hole_.maskData.size() + 5000);
  const int32_t farShadow = int32_t(hole_.maskData.size()) + 100, negative = -7;
  std::memcpy(entry(4) + 4, &farShadow, 4);
  std::memcpy(entry(5) + 4, &negative, 4);
  const struct {
    int32_t c;
    SwHandler handler;
    uint32_t followUp;
  } cases[] = {
      {1, SwDrawNoiseQuad, kSwNoFollowUp},     {2, SwDrawNoiseQuad, kSwNoFollowUp},
      {3, SwDrawNoiseQuad, kSwNoFollowUp},     {4, SwDrawCompositeQuad, kSwNoFollowUp},
      {5, SwDrawCompositeQuad, kSwNoFollowUp}, {6, SwDrawCompositeQuad, kSwOverlayFollowUp},
  };
  for (const auto &c : cases) {
    Emit(c.c, 1);
    EXPECT_EQ(MainHandler(), c.handler) << c.c;
    EXPECT_EQ(Main<SwTerrainQuad>().followUp, c.followUp) << c.c;
  }
  // The whole row, every kind of damage in it, through both lists into the
  // page and its depth image: nothing is read or written outside.
  gSwMainList.used = gSwDepthList.used = 0;
  gSwCellScan.markWater = true;
  for (int32_t col = 0; col < 8; ++col) {
    gSwCellScan.column = col, gSwCellScan.row = 1;
    const int16_t x = int16_t(10 + col * 60);
    const SwPoint corners[4] = {{x, 200}, {int16_t(x + 58), 200}, {int16_t(x - 4), 260}, {int16_t(x + 62), 260}};
    std::memcpy(SwNextCornerSlots(), corners, sizeof corners);
    SwEmitCellWithDepth(30 << 16);
  }
  const JW_Rect screen = Screen();
  SwRunMainList(nullptr, &Page(), screen);
  SwClearDepthImage(nullptr, &Page(), screen, 0, 2);
  SwRunDepthList(nullptr, &Page(), screen, 0);
  WINDOW_set(Page().depthWindow);
  EXPECT_NE(At(40, 230), 0xFFFE);
}

}  // namespace
