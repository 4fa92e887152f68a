/*
 * Composes terrain and shadow tiles from small run-length masks and compares them texel by texel
 * with drawn pictures or with readings worked out here. A mask byte is one run, its top bit set
 * for covered pixels and its low seven bits the length, and runs go on across row ends. Pictures
 * become masks through MaskOf, and finished tiles become pictures again through Picture and
 * Joined. Constant layers show a tile's shape, ramps show which texel was read. The random index
 * is shared state that composing moves on, so tests that depend on the draws set it back to 37
 * before each run.
 */
#include "scene/tile_compose.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "course/holes/hole_builder.h"
#include "sys/util/rand.h"

namespace {

// Constant layers: what a tile shows is then its shape alone.
constexpr uint8_t kBase = 10, kOver = 20, kThird = 30;

std::vector<uint8_t> Layer(uint8_t v) { return std::vector<uint8_t>(kLayerTexels, v); }

// Distinct texels: each position of the texture says where it was read.
template <typename T>
std::vector<T> Ramp(uint32_t seed) {
  // In bytes the step of 7 is odd, so 256 texels in a row all differ before the values repeat. The
  // 16-bit ramp is the position plus the seed, so a wrong value in a tile tells at once which
  // layer and texel it came from; the seeds used are thousands apart to keep the layers' ranges
  // from meeting.
  std::vector<T> v(kLayerTexels);
  for (uint32_t i = 0; i < v.size(); ++i) v[i] = static_cast<T>(sizeof(T) == 1 ? (i * 7 + seed) & 0xFF : i + seed);
  return v;
}

// A mask from a picture of its covered pixels: up to 16 rows of 16
// characters, '#' covered; rows not given are uncovered.
std::vector<uint8_t> MaskOf(const std::vector<std::string> &rows) {
  // Pixel (c, r) is entry r * 16 + c, so column 2 of row 3 is entry 50. Starting from all false is
  // what makes short rows and absent rows uncovered.
  bool covered[256] = {};
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size() && c < 16; ++c) covered[r * 16 + c] = rows[r][c] == '#';
  return EncodeRunMask(covered);
}

// The top-left w x h texels of a size-wide tile as a picture: base '.',
// overlay '#', third 'o'; shadow 255 '.', 254 '#', 253 '+'.
std::vector<std::string> Picture(const uint8_t *tile, int size, int w, int h) {
  std::vector<std::string> out;
  for (int y = 0; y < h; ++y) {
    std::string row;
    for (int x = 0; x < w; ++x) {
      switch (tile[y * size + x]) {
        case kBase: case kNoShadowTexel: row += '.'; break;
        case kOver: case kShadowTexel: row += '#'; break;
        case kThird: row += 'o'; break;
        case kHalfShadowTexel: row += '+'; break;
        // A texel that belongs to no layer shows as a question mark, so a stray value fails the
        // comparison instead of passing for base.
        default: row += '?';
      }
    }
    out.push_back(row);
  }
  return out;
}

// Whether every texel of the tile outside its top-left w x h holds v.
bool RestIs(const uint8_t *tile, int size, int w, int h, uint8_t v) {
  // The size is the stride of the whole tile, while w and h bound the part already compared as a
  // picture. With w equal to the size only the rows below h are left to check.
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      if ((x >= w || y >= h) && tile[y * size + x] != v) return false;
  return true;
}

// One string with line ends lets a failed comparison print the two pictures as a line by line
// difference.
std::string Joined(const std::vector<std::string> &rows) {
  std::string s;
  for (const std::string &r : rows) s += r + "\n";
  return s;
}

// Each test starts at index 37, so the first draws are entries 37, 38 and so on of the random
// table. The expected readings name those entries directly; another start would need them changed
// too.
class TileCompose : public ::testing::Test {
 protected:
  void SetUp() override { gRandomIndex = 37; }
  void TearDown() override { gRandomIndex = 0; }
  const std::vector<uint8_t> base_ = Layer(kBase), over_ = Layer(kOver), third_ = Layer(kThird);
};

// The diamond of the smoothing pictures: widening by one a row, narrowing by
// two, then by one.
const std::vector<std::string> kDiamond = {
    "................",  //
    "...#............",  //
    "..###...........",  //
    ".#####..........",  //
    "...#............",  //
    "..###...........",  //
    "...#............",  //
};

TEST_F(TileCompose, UncoveredMasksGiveThePureBaseAndCoveredOnesThePureOverlay) {
  // A run holds at most 127 pixels: three runs each.
  const std::vector<uint8_t> bare = {0x7F, 0x7F, 0x02}, full = {0xFF, 0xFF, 0x82};
  const std::vector<uint16_t> base16(kLayerTexels, 1000), over16(kLayerTexels, 2000), third16(kLayerTexels, 3000);
  // A full mask has no edges, so the smoothing kinds must not treat the tile's own border as one:
  // a cut corner there would leave base texels in the pure overlay. The three flag bits go through
  // all eight mixes of stream and textured reading, which may not matter with constant layers.
  for (int kind = 0; kind < kTileKinds; ++kind) {
    for (int flags = 0; flags < 8; ++flags) {
      SCOPED_TRACE("kind " + std::to_string(kind) + " flags " + std::to_string(flags));
      const size_t texels = static_cast<size_t>(TileKindSize(kind) * TileKindSize(kind));
      TerrainTileLayers<uint8_t> l{base_.data(), over_.data(), nullptr, (flags & 1) != 0, (flags & 2) != 0,
                                   (flags & 4) != 0};
      std::vector<uint8_t> t(texels);
      // The third mask may be empty here because the third layer is still null; it is set further
      // down, before a third mask is passed.
      ASSERT_TRUE(ComposeTerrainTile(kind, l, bare, {}, t));
      EXPECT_EQ(t, std::vector<uint8_t>(texels, kBase));
      ASSERT_TRUE(ComposeTerrainTile(kind, l, full, {}, t));
      EXPECT_EQ(t, std::vector<uint8_t>(texels, kOver));
      // A third layer through a covered mask hides both; through a bare one
      // it changes nothing.
      l.third = third_.data();
      ASSERT_TRUE(ComposeTerrainTile(kind, l, bare, full, t));
      EXPECT_EQ(t, std::vector<uint8_t>(texels, kThird));
      ASSERT_TRUE(ComposeTerrainTile(kind, l, full, bare, t));
      EXPECT_EQ(t, std::vector<uint8_t>(texels, kOver));
      // These four kinds alone have 16-bit routines. The other four refuse 16-bit layers and would
      // fail the assertions below.
      if (kind == 0 || kind == 3 || kind == 5 || kind == 6) {
        TerrainTileLayers<uint16_t> w{base16.data(), over16.data(), nullptr, l.baseTextured, l.overlayTextured,
                                      l.thirdTextured};
        std::vector<uint16_t> t16(texels);
        ASSERT_TRUE(ComposeTerrainTile(kind, w, bare, {}, t16));
        EXPECT_EQ(t16, std::vector<uint16_t>(texels, 1000));
        w.third = third16.data();
        ASSERT_TRUE(ComposeTerrainTile(kind, w, full, full, t16));
        EXPECT_EQ(t16, std::vector<uint16_t>(texels, 3000));
      }
    }
  }
}

// Covered spans narrow or widen by one texel on each side from one tile row to the next. In the x2
// picture mask row 2 covers tile columns 4 to 9, but tile row 4 keeps only 6 to 7 and row 5 keeps
// 5 to 8. Mask row 4 covers just columns 6 and 7, yet tile row 8 is filled out to 4 to 9, so the
// slope comes down evenly from the widest row.
TEST_F(TileCompose, SmoothedEdgesStepOneTexelPerTileRow) {
  // Outer corners under uncovered pixels are cut, inner corners under
  // covered ones filled: by one texel (x2) or up to three (x4) per row.
  const std::vector<std::string> x2 = {
      "..............",  //
      "..............",  //
      "..............",  //
      "......##......",  //
      "......##......",  //
      ".....####.....",  //
      "....######....",  //
      "...########...",  //
      "....######....",  //
      "......##......",  //
      "......##......",  //
      ".....####.....",  //
      ".....####.....",  //
      "......##......",  //
      "..............",  //
      "..............",  //
  };
  const std::vector<std::string> x4 = {
      "............................",  //
      "............................",  //
      "............................",  //
      "............................",  //
      "............................",  //
      ".............##.............",  //
      ".............##.............",  //
      "............####............",  //
      "............####............",  //
      "...........######...........",  //
      "..........########..........",  //
      ".........##########.........",  //
      "........############........",  //
      ".......##############.......",  //
      "......################......",  //
      ".....##################.....",  //
      "......################......",  //
      "........############........",  //
      "..........########..........",  //
      "............####............",  //
      "............####............",  //
      "...........######...........",  //
      "..........########..........",  //
      ".........##########.........",  //
      ".........##########.........",  //
      "..........########..........",  //
      "...........######...........",  //
      "............####............",  //
      "............................",  //
      "............................",  //
      "............................",  //
      "............................",  //
  };
  const std::vector<uint8_t> mask = MaskOf(kDiamond);
  struct Case {
    int kind;
    bool textured;
    const std::vector<std::string> &picture;
  } cases[] = {{2, false, x2}, {4, false, x4}, {7, false, x4}, {7, true, x4}};
  // Kind 7 runs with both readings of the overlay: how texels are fetched must not change which
  // texels are covered. The two x4 kinds share one picture for the same reason.
  for (const Case &c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    const int size = TileKindSize(c.kind);
    std::vector<uint8_t> t(static_cast<size_t>(size * size));
    const TerrainTileLayers<uint8_t> l{base_.data(), over_.data(), nullptr, false, c.textured};
    ASSERT_TRUE(ComposeTerrainTile(c.kind, l, mask, {}, t));
    const int w = static_cast<int>(c.picture[0].size()), h = static_cast<int>(c.picture.size());
    EXPECT_EQ(Joined(Picture(t.data(), size, w, h)), Joined(c.picture));
    // The drawn part leaves out the right of the tile, and for x2 and x4 alike the mask rows below
    // the diamond, so the remainder has to be base throughout.
    EXPECT_TRUE(RestIs(t.data(), size, w, h, kBase));
  }
}

TEST_F(TileCompose, TheThirdLayerCoversBothAndBlockyTilesEnlargeTheSmallOne) {
  const std::vector<uint8_t> mask0 = MaskOf({"########", "########", "########", "########", "########",
                                             "########", "########", "########"});
  // Row 13 is 17 characters long. MaskOf drops the last one, so column 15 stays uncovered there,
  // as the picture has it.
  const std::vector<uint8_t> mask1 = MaskOf({"", "", "", "", "", "", "", "", "", "", "",
                                             "....##########", "....#.....", "....##..........#",
                                             "###############", "################"});
  const std::vector<std::string> picture = {
      "########........",  //
      "########........",  //
      "########........",  //
      "########........",  //
      "########........",  //
      "########........",  //
      "########........",  //
      "########........",  //
      "................",  //
      "................",  //
      "................",  //
      "....oooooooooo..",  //
      "....o...........",  //
      "....oo..........",  //
      "ooooooooooooooo.",  //
      "oooooooooooooooo",  //
  };
  const TerrainTileLayers<uint8_t> l{base_.data(), over_.data(), third_.data()};
  std::vector<uint8_t> small(256);
  ASSERT_TRUE(ComposeTerrainTile(0, l, mask0, mask1, small));
  EXPECT_EQ(Joined(Picture(small.data(), 16, 16, 16)), Joined(picture));
  // The enlarging factor is 2 for kind 1 and 4 for kinds 3 and 6. In the 32 x 32 tile texel (9,
  // 23) must equal texel (4, 11) of the small one, which is third layer. Constant layers make this
  // hold whatever texels the draws select.
  for (int kind : {1, 3, 6}) {
    const int size = TileKindSize(kind), f = size / 16;
    std::vector<uint8_t> t(static_cast<size_t>(size * size));
    ASSERT_TRUE(ComposeTerrainTile(kind, l, mask0, mask1, t));
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) ASSERT_EQ(t[y * size + x], small[(y / f) * 16 + x / f]) << kind << " " << x << "," << y;
  }
}

TEST_F(TileCompose, ShadowTiles) {
  // Runs cross row ends; row 4 starts covered after an uncovered row end.
  const std::vector<uint8_t> mask = MaskOf({"####....########", "##..............", "................",
                                            "...#.#.##.......", "#..............."});
  const std::vector<std::string> hard = {
      "####....########", "##..............", "................", "...#.#.##.......", "#...............",
  };
  // The first pixel of each run after a change of coverage gets the half shadow, whichever way the
  // change goes. In row 0 that is column 4, where cover ends, and column 8, where it starts again.
  // Column 0 is the exception: row 4 begins a covered run there and still shows a full shadow.
  const std::vector<std::string> soft = {
      "####+...+#######", "##+.............", "................", "...+++++#+......", "#+..............",
  };
  std::vector<uint8_t> t(256);
  ComposeShadowTile16(mask, false, t.data());
  EXPECT_EQ(Joined(Picture(t.data(), 16, 16, 5)), Joined(hard));
  EXPECT_TRUE(RestIs(t.data(), 16, 16, 5, kNoShadowTexel));
  // The buffer still holds the hard tile, so this also shows that uncovered texels are written and
  // not just left as they were.
  ComposeShadowTile16(mask, true, t.data());
  EXPECT_EQ(Joined(Picture(t.data(), 16, 16, 5)), Joined(soft));
  EXPECT_TRUE(RestIs(t.data(), 16, 16, 5, kNoShadowTexel));

  // The alpha tiles of the hardware path have the same shapes.
  for (bool s : {false, true}) {
    std::vector<uint8_t> a8(256);
    std::vector<uint16_t> a16(256);
    ComposeShadowTile16(mask, s, t.data());
    ComposeAlphaShadowTile16(mask, s, a8.data());
    ComposeAlphaShadowTile16(mask, s, a16.data());
    for (int i = 0; i < 256; ++i) {
      // The plain and alpha tiles use different numbers for the same shape: no shadow is 255 in a
      // plain tile but 0 in an alpha tile. Both are therefore compared through a common level of
      // 0, 1 or 2.
      const int level = t[i] == kShadowTexel ? 2 : t[i] == kHalfShadowTexel ? 1 : 0;
      static constexpr int kLevels8[3] = {0, kAlphaHalfShadow8, kAlphaShadow8};
      static constexpr int kLevels16[3] = {0, kAlphaHalfShadow16, kAlphaShadow16};
      EXPECT_EQ(a8[i], kLevels8[level]) << i;
      EXPECT_EQ(a16[i], kLevels16[level]) << i;
    }
  }

  // The outline follows the smoothed x2 overlay with half shadows along its edges: tile row 7
  // spans columns 3 to 10, and its two end texels are half. The lone pixel at the top covers tile
  // columns 6 and 7, and its first tile row puts half shadows beside them, at 5 and 8.
  const std::vector<std::string> smoothed = {
      "..............",  //
      "..............",  //
      ".....+..+.....",  //
      "......++......",  //
      "......++......",  //
      ".....+##+.....",  //
      "....+####+....",  //
      "...+######+...",  //
      "....++##++....",  //
      "......#+......",  //
      "......++......",  //
      ".....+##+.....",  //
      ".....+##+.....",  //
      "......#+......",  //
      "..............",  //
      "..............",  //
  };
  std::vector<uint8_t> t32(1024);
  ComposeShadowTile32Smoothed(MaskOf(kDiamond), t32.data());
  const int w = static_cast<int>(smoothed[0].size()), h = static_cast<int>(smoothed.size());
  EXPECT_EQ(Joined(Picture(t32.data(), 32, w, h)), Joined(smoothed));
  EXPECT_TRUE(RestIs(t32.data(), 32, w, h, kNoShadowTexel));
  // Lone pixels at the row ends: the half shadows that would fall left or
  // right of the tile are dropped, not wrapped into the rows beside.
  ComposeShadowTile32Smoothed(MaskOf({"", "", "", "#", "", "...............#"}), t32.data());
  // The pixel in column 0 covers tile columns 0 and 1, so its side half shadows belong at -1 and
  // 2, and only the one at 2 in row 6 appears. Written without a bound, the other would land in
  // column 31 of row 5. The pixel in column 15 mirrors this: 29 is kept, and 32 would be column 0
  // of row 11.
  const std::vector<std::string> ends = {
      "................................",  //
      "................................",  //
      "................................",  //
      "................................",  //
      "................................",  //
      "................................",  //
      "..+.............................",  //
      "++..............................",  //
      "................................",  //
      "................................",  //
      ".............................+..",  //
      "..............................++",  //
      "................................",  //
  };
  EXPECT_EQ(Joined(Picture(t32.data(), 32, 32, 13)), Joined(ends));
  EXPECT_TRUE(RestIs(t32.data(), 32, 32, 13, kNoShadowTexel));
}

TEST_F(TileCompose, SoftShadowsNeverPutAHalfShadowInColumnZero) {
  // Coverage flips at every row start, with long runs crossing them.
  std::vector<std::string> rows;
  // An even row after the first begins with uncovered pixels right after a full row, so a run
  // starts exactly in column 0. Its covered end joins the full row below into one run of 20
  // pixels.
  for (int r = 0; r < 16; ++r) rows.push_back(r % 2 ? "################" : "..#.........####");
  const std::vector<uint8_t> mask = MaskOf(rows);
  std::vector<uint8_t> t(256), a8(256);
  std::vector<uint16_t> a16(256);
  ComposeShadowTile16(mask, true, t.data());
  ComposeAlphaShadowTile16(mask, true, a8.data());
  ComposeAlphaShadowTile16(mask, true, a16.data());
  for (int r = 0; r < 16; ++r) {
    EXPECT_EQ(t[r * 16], r % 2 ? kShadowTexel : kNoShadowTexel) << r;
    EXPECT_NE(a8[r * 16], kAlphaHalfShadow8) << r;
    EXPECT_NE(a16[r * 16], kAlphaHalfShadow16) << r;
    if (r % 2 == 0) {
      // Column 2 starts a covered run inside the row and does get the half shadow, which proves
      // that softening was active while column 0 was spared.
      EXPECT_EQ(t[r * 16 + 2], kHalfShadowTexel) << r;
    }
  }
}

// Reads a 16 x 16 tile texel by texel as the layers' readings say; d0 and
// d1 are the base's and the overlay's draws.
template <typename T>
std::vector<T> Expected16(const std::vector<T> &base, LayerRead br, const std::vector<T> &over, LayerRead orr,
                          const std::vector<uint8_t> &mask, uint8_t d0, uint8_t d1) {
  CoverageRows m;
  DecodeCoverageMask(mask, m);
  std::vector<T> out(256);
  // Each stream has its own position, which starts at the layer's draw and moves only when that
  // layer supplies a pixel. Pixels the other layer covers use up nothing.
  uint32_t bs = d0, os = d1;
  for (int i = 0; i < 256; ++i) {
    const int x = i & 15, y = i >> 4;
    auto read = [&](const std::vector<T> &src, LayerRead rd, uint8_t d, uint32_t &at) {
      // A textured reading samples every fourth texel of every fourth row, shifted by the low two
      // bits of the draw. With a draw of 6, pixel (3, 1) reads 4 * 64 + 12 + 2 = 270. The stream
      // branch alone advances the position.
      return rd == LayerRead::Textured ? src[4 * y * 64 + 4 * x + (d & 3)] : src[at++ % kLayerTexels];
    };
    out[i] = ((m.row[y] >> x) & 1) != 0 ? read(over, orr, d1, os) : read(base, br, d0, bs);
  }
  return out;
}

template <typename T>
void CheckReadings16() {
  const std::vector<T> base = Ramp<T>(0), over = Ramp<T>(sizeof(T) == 1 ? 3 : 20000);
  // The added rows bring in runs nearly and fully as wide as the tile, which continue into the
  // next row, beside the short runs of the diamond.
  std::vector<std::string> rows = kDiamond;
  rows.push_back("###############");
  rows.push_back("################");
  rows.push_back("#..#");
  const std::vector<uint8_t> mask = MaskOf(rows);
  for (LayerRead br : {LayerRead::Stream, LayerRead::Textured}) {
    for (LayerRead orr : {LayerRead::Stream, LayerRead::Textured}) {
      // Composing moves the index on by two, so each mix has to start over for entries 37 and 38
      // to be the base's and the overlay's draws. Both are taken in that order for either reading.
      gRandomIndex = 37;
      std::vector<T> t(256);
      ComposeTile16(base.data(), br, over.data(), orr, mask, t.data());
      EXPECT_EQ(t, Expected16(base, br, over, orr, mask, gRandomTable[37], gRandomTable[38]))
          << int(br) << int(orr) << " " << sizeof(T);
    }
  }
}

TEST_F(TileCompose, SmallTilesReadStreamsInRunOrderAndTexturesByPhase) {
  CheckReadings16<uint8_t>();
  CheckReadings16<uint16_t>();
}

TEST_F(TileCompose, LargeTilesReadStreamsRowByRowWithinAMaskRowAndTexturesAligned) {
  const std::vector<uint16_t> base = Ramp<uint16_t>(0), over = Ramp<uint16_t>(10000);
  std::vector<uint16_t> t(4096);
  // Left half covered: each mask row writes its overlay run's four tile rows
  // in turn, then the base run's.
  ComposeTile64Blocky(base.data(), LayerRead::Stream, over.data(), LayerRead::Stream,
                      MaskOf(std::vector<std::string>(16, "########")), t.data());
  // Each layer fills 32 texels of a tile row, so y rows use y * 32 of its stream. Texel (3, 5) is
  // overlay texel 163 and shows 10163; texel (40, 5) is base texel 5 * 32 + 40 - 32 = 168.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      ASSERT_EQ(t[y * 64 + x], x < 32 ? 10000 + y * 32 + x : y * 32 + x - 32) << x << "," << y;
  // Both textured: every texel from its own position.
  const std::vector<uint8_t> mask = MaskOf(kDiamond);
  CoverageRows m;
  DecodeCoverageMask(mask, m);
  // Reading at the texel's own position keeps a texture's pattern in place across the edges of the
  // mask, which a stream would not do.
  ComposeTile64Blocky(base.data(), LayerRead::Textured, over.data(), LayerRead::Textured, mask, t.data());
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      ASSERT_EQ(t[y * 64 + x], ((m.row[y / 4] >> (x / 4)) & 1) ? 10000 + y * 64 + x : y * 64 + x) << x << "," << y;
  // The 32 x 32 overlay starts at its draw, the base at texel 0.
  const std::vector<uint8_t> base8 = Ramp<uint8_t>(0), over8 = Ramp<uint8_t>(3);
  std::vector<uint8_t> t8(1024);
  gRandomIndex = 37;
  ComposeTile32Blocky(base8.data(), over8.data(), MaskOf(std::vector<std::string>(16, "########")), t8.data());
  // Each layer fills 16 texels of a row here. At row 3, column 5 reads overlay texel 53 after the
  // draw, and column 20 reads base texel 48 + 4 = 52, since the single draw belongs to the
  // overlay.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      ASSERT_EQ(t8[y * 32 + x], x < 16 ? over8[gRandomTable[37] + y * 16 + x] : base8[y * 16 + x - 16]) << x << "," << y;
}

// Every routine and tile kind, composing from distinct layers into a buffer
// of exactly its tile's size (third-layer and smoothed routines over a
// filled tile), with the number of random draws it takes.
struct Routine {
  std::string name;
  int draws;
  std::function<std::vector<uint8_t>(std::span<const uint8_t> mask)> run;
};

template <typename T>
std::vector<uint8_t> Bytes(const std::vector<T> &v) {
  // The raw bytes let 8-bit and 16-bit routines share one result type. They are compared only with
  // other results of the same run, so byte order plays no part.
  std::vector<uint8_t> b(v.size() * sizeof(T));
  std::memcpy(b.data(), v.data(), b.size());
  return b;
}

std::vector<Routine> Routines() {
  // The layers are static because the returned lambdas use them after this function has ended. A
  // lambda does not copy a static, while the readings of the loops are captured by value.
  static const std::vector<uint8_t> b8 = Ramp<uint8_t>(0), o8 = Ramp<uint8_t>(3), h8 = Ramp<uint8_t>(5);
  static const std::vector<uint16_t> b16 = Ramp<uint16_t>(0), o16 = Ramp<uint16_t>(20000), h16 = Ramp<uint16_t>(40000);
  constexpr LayerRead S = LayerRead::Stream, X = LayerRead::Textured;
  std::vector<Routine> r;
  for (LayerRead br : {S, X}) {
    for (LayerRead orr : {S, X}) {
      const std::string reads = std::string(br == X ? "X" : "S") + (orr == X ? "X" : "S");
      r.push_back({"tile16 " + reads, 2, [=](std::span<const uint8_t> m) {
                     std::vector<uint8_t> t(256);
                     ComposeTile16(b8.data(), br, o8.data(), orr, m, t.data());
                     return t;
                   }});
      r.push_back({"tile16w " + reads, 2, [=](std::span<const uint8_t> m) {
                     std::vector<uint16_t> t(256);
                     ComposeTile16(b16.data(), br, o16.data(), orr, m, t.data());
                     return Bytes(t);
                   }});
      r.push_back({"tile64 " + reads, 0, [=](std::span<const uint8_t> m) {
                     std::vector<uint8_t> t(4096);
                     ComposeTile64Blocky(b8.data(), br, o8.data(), orr, m, t.data());
                     return t;
                   }});
      r.push_back({"tile64w " + reads, 0, [=](std::span<const uint8_t> m) {
                     std::vector<uint16_t> t(4096);
                     ComposeTile64Blocky(b16.data(), br, o16.data(), orr, m, t.data());
                     return Bytes(t);
                   }});
    }
    const std::string read = br == X ? " X" : " S";
    r.push_back({"third16" + read, 1, [=](std::span<const uint8_t> m) {
                   // Texels outside the mask keep what the tile held, so it is filled with a fixed
                   // value first. The results of two runs can then be compared whole.
                   std::vector<uint8_t> t(256, 0x55);
                   ComposeThirdLayer16(h8.data(), br, m, t.data());
                   return t;
                 }});
    r.push_back({"third16w" + read, 1, [=](std::span<const uint8_t> m) {
                   std::vector<uint16_t> t(256, 0x5555);
                   ComposeThirdLayer16(h16.data(), br, m, t.data());
                   return Bytes(t);
                 }});
    r.push_back({"third64" + read, 0, [=](std::span<const uint8_t> m) {
                   std::vector<uint8_t> t(4096, 0x55);
                   ComposeThirdLayer64Blocky(h8.data(), br, m, t.data());
                   return t;
                 }});
    r.push_back({"third64w" + read, 0, [=](std::span<const uint8_t> m) {
                   std::vector<uint16_t> t(4096, 0x5555);
                   ComposeThirdLayer64Blocky(h16.data(), br, m, t.data());
                   return Bytes(t);
                 }});
    r.push_back({"smoothed64" + read, 0, [=](std::span<const uint8_t> m) {
                   std::vector<uint8_t> t(4096, 0x55);
                   ComposeOverlay64Smoothed(o8.data(), br, m, t.data());
                   return t;
                 }});
    // For the shadow routines the loop's reading only serves as the soft flag: S in the name means
    // hard edges and X means soft ones.
    r.push_back({"shadow16" + read, 0, [=](std::span<const uint8_t> m) {
                   std::vector<uint8_t> t(256);
                   ComposeShadowTile16(m, br == X, t.data());
                   return t;
                 }});
    r.push_back({"alpha16" + read, 0, [=](std::span<const uint8_t> m) {
                   std::vector<uint8_t> t(256);
                   ComposeAlphaShadowTile16(m, br == X, t.data());
                   return t;
                 }});
    r.push_back({"alpha16w" + read, 0, [=](std::span<const uint8_t> m) {
                   std::vector<uint16_t> t(256);
                   ComposeAlphaShadowTile16(m, br == X, t.data());
                   return Bytes(t);
                 }});
  }
  r.push_back({"tile32", 1, [](std::span<const uint8_t> m) {
                 std::vector<uint8_t> t(1024);
                 ComposeTile32Blocky(b8.data(), o8.data(), m, t.data());
                 return t;
               }});
  r.push_back({"third32", 1, [](std::span<const uint8_t> m) {
                 std::vector<uint8_t> t(1024, 0x55);
                 ComposeThirdLayer32Blocky(h8.data(), m, t.data());
                 return t;
               }});
  r.push_back({"smoothed32", 1, [](std::span<const uint8_t> m) {
                 std::vector<uint8_t> t(1024, 0x55);
                 ComposeOverlay32Smoothed(o8.data(), m, t.data());
                 return t;
               }});
  r.push_back({"shadow32", 0, [](std::span<const uint8_t> m) {
                 std::vector<uint8_t> t(1024);
                 ComposeShadowTile32Smoothed(m, t.data());
                 return t;
               }});
  // Whole tiles with a third layer through the same mask, all layers
  // textured (kinds 0-4 read streams whatever the flags).
  static constexpr int kKindDraws[kTileKinds] = {3, 2, 2, 0, 0, 3, 0, 0};
  // The counts are sums over the layers. Kinds 0 and 5 take two for base and overlay and one for
  // the third layer, kinds 1 and 2 one for the overlay and one for the third, and the 64 x 64
  // kinds none.
  for (int kind = 0; kind < kTileKinds; ++kind) {
    r.push_back({"kind " + std::to_string(kind), kKindDraws[kind], [=](std::span<const uint8_t> m) {
                   std::vector<uint8_t> t(static_cast<size_t>(TileKindSize(kind) * TileKindSize(kind)));
                   ComposeTerrainTile(kind, {b8.data(), o8.data(), h8.data(), true, true, true}, m, m, t);
                   return t;
                 }});
    if (kind == 0 || kind == 3 || kind == 5 || kind == 6) {
      r.push_back({"kind " + std::to_string(kind) + "w", kKindDraws[kind], [=](std::span<const uint8_t> m) {
                     std::vector<uint16_t> t(static_cast<size_t>(TileKindSize(kind) * TileKindSize(kind)));
                     ComposeTerrainTile(kind, {b16.data(), o16.data(), h16.data(), true, true, true}, m, m, t);
                     return Bytes(t);
                   }});
    }
  }
  return r;
}

TEST_F(TileCompose, EachRoutineTakesItsDraws) {
  const std::vector<uint8_t> mask = MaskOf(kDiamond);
  for (const Routine &r : Routines()) {
    gRandomIndex = 37;
    r.run(mask);
    // One draw too many or too few would shift the start of every later tile that draws, so the
    // count is part of what a routine promises. The cast keeps the difference within a byte.
    EXPECT_EQ(static_cast<uint8_t>(gRandomIndex - 37), r.draws) << r.name;
  }
}

TEST_F(TileCompose, ACellComposedTwiceInAFrameDiffersWhileTheFrameRepeats) {
  const std::vector<uint8_t> mask = MaskOf(kDiamond);
  auto frame = [&](const Routine &r) {
    // The index is set once for both tiles, so the second draws from where the first stopped: a 16
    // x 16 tile uses entries 37 and 38, then 39 and 40. Textured readings keep only the low two
    // bits of a draw, so another starting index could give two equal tiles here.
    gRandomIndex = 37;
    std::vector<std::vector<uint8_t>> tiles;
    for (int i = 0; i < 2; ++i) tiles.push_back(r.run(mask));
    return tiles;
  };
  for (const Routine &r : Routines()) {
    // Without draws nothing sets the two tiles apart, and they would come out the same.
    if (r.draws == 0) continue;
    const auto first = frame(r), again = frame(r);
    EXPECT_NE(first[0], first[1]) << r.name;
    EXPECT_EQ(first, again) << r.name;
  }
}

TEST_F(TileCompose, DamagedMasksStayInsideTheTile) {
  // The hole's mask data ends right after a covered run of 127.
  const std::vector<uint8_t> data = {0x7F, 0x7F, 0x02, 0xFF};
  struct Case {
    const char *name;
    std::span<const uint8_t> mask;
    std::vector<uint8_t> same;  // a sound mask that must give the same tile
  };
  // These masks need names because a case holds only a span of them, and a temporary would be gone
  // before the loop reads it. The lengths of the first two add up to 255 and 257.
  const std::vector<uint8_t> short1 = {0xFF, 0xFF, 0x81}, long1 = {0xFF, 0xFF, 0x83},
                             zeros = {0x80, 0x00, 0x7F, 0x80, 0x00, 0xFF, 0x02}, allZero(40, 0x00),
                             endless(600, 0xFF);
  // Runs of five, covered and not, far past the last pixel.
  std::vector<uint8_t> flipping, flipped;
  for (int i = 0; i < 300; ++i) flipping.insert(flipping.end(), {0x85, 0x05});
  // The matching sound mask is 25 pairs of five and five, 250 pixels, then five covered and one
  // uncovered to reach 256. The last run of the long mask is thus cut from five pixels to one.
  for (int i = 0; i < 25; ++i) flipped.insert(flipped.end(), {0x85, 0x05});
  flipped.insert(flipped.end(), {0x85, 0x01});
  std::vector<std::string> combRows;
  for (int r = 0; r < 16; ++r) combRows.push_back(r % 2 ? "#.#.#.#.#.#.#.#." : "################");
  const std::vector<uint8_t> comb = MaskOf(combRows);
  // The expected masks spell out the rules: pixels after the last run are uncovered, a run is cut
  // at pixel 256, runs of length zero change nothing, and an offset at or past the end of the data
  // gives an uncovered tile. The comb is compared with itself, so what it checks is that the tile
  // repeats.
  const Case cases[] = {
      {"sum 255", short1, {0xFF, 0xFF, 0x81, 0x01}},
      {"sum 257", long1, {0xFF, 0xFF, 0x82}},
      {"zero runs", zeros, {0x7F, 0xFF, 0x02}},
      {"only zero runs", allZero, {0x7F, 0x7F, 0x02}},
      {"far too long", endless, {0xFF, 0xFF, 0x82}},
      {"runs of five past the end", flipping, flipped},
      // Sound, but its smoothed tiles take more stream texels than a
      // texture holds (one-pixel runs under covered rows are written twice).
      {"one-pixel runs under covered rows", comb, comb},
      {"offset near the end", CoverageMaskAt(data, 3), {0xFF, 0x7F, 0x02}},
      {"offset at the end", CoverageMaskAt(data, 4), {0x7F, 0x7F, 0x02}},
      {"offset past the end", CoverageMaskAt(data, 0xFFFFFFF0u), {0x7F, 0x7F, 0x02}},
  };
  for (const Routine &r : Routines()) {
    for (const Case &c : cases) {
      gRandomIndex = 37;
      const std::vector<uint8_t> damaged = r.run(c.mask);
      // The first run has taken its draws, so without this reset the two tiles could differ for
      // that reason alone.
      gRandomIndex = 37;
      EXPECT_EQ(damaged, r.run(c.same)) << r.name << ": " << c.name;
    }
  }
}

TEST_F(TileCompose, KindsWithoutARoutineOrRoomComposeNothing) {
  const std::vector<uint8_t> mask = MaskOf(kDiamond);
  const TerrainTileLayers<uint8_t> l{base_.data(), over_.data()};
  // This is one texel short of the 1024 that kind 2 needs. The fill of 7 shows afterwards that a
  // refusal comes before the first write.
  std::vector<uint8_t> t(32 * 32 - 1, 7);
  EXPECT_FALSE(ComposeTerrainTile(2, l, mask, {}, t));
  EXPECT_FALSE(ComposeTerrainTile(8, l, mask, {}, t));
  EXPECT_FALSE(ComposeTerrainTile(-1, l, mask, {}, t));
  // Kind 0 would fit into this buffer, so here it is the null overlay that is refused.
  EXPECT_FALSE(ComposeTerrainTile(0, {base_.data(), nullptr}, mask, {}, t));
  EXPECT_EQ(t, std::vector<uint8_t>(32 * 32 - 1, 7));
  const std::vector<uint16_t> w(kLayerTexels, 1);
  std::vector<uint16_t> t16(4096, 7);
  // The buffer has room for the largest tile, which leaves the missing 16-bit routine as the
  // reason for each refusal.
  for (int kind : {1, 2, 4, 7}) EXPECT_FALSE(ComposeTerrainTile(kind, {w.data(), w.data()}, mask, {}, t16)) << kind;
  EXPECT_EQ(t16, std::vector<uint16_t>(4096, 7));
  EXPECT_EQ(TileKindSize(8), 0);
}

}  // namespace
