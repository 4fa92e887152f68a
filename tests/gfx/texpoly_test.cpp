// Textured polygons and the edge tables on windows in memory.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/cora/palette.h"
#include "gfx/cora/window.h"
#include "gfx/raster/span.h"
#include "gfx/raster/texpoly.h"
#include "raster_fixture.h"
#include "sys/cora/cora_error.h"
#include "sys/cora/cora_mem.h"

namespace {

using rastertest::gReports;

class TexPoly : public rastertest::RasterTest {
 protected:
  // A texture whose texel at (x, y) is texel(x, y).
  template <class F>
  SHAPE *Texture(int w, int h, int depth, F texel) {
    return Shape(w, h, depth, [&](int x, int y) { return uint32_t(texel(x, y)); });
  }
  // Screen points and the same points as texture coordinates (one texel per
  // pixel from the texture's origin at `ox`, `oy`).
  static std::vector<int32_t> Identity(const std::vector<int32_t> &points, int ox = 0, int oy = 0) {
    std::vector<int32_t> uv(points.size());
    for (size_t i = 0; i < points.size(); i += 2) {
      uv[i] = (points[i] - ox) * 65536;
      uv[i + 1] = (points[i + 1] - oy) * 65536;
    }
    return uv;
  }
};

TEST_F(TexPoly, TriangleRowsAndTexels) {
  const WINDOW *w = Window(16, 16, 8, 200);
  const SHAPE *t = Texture(16, 16, 8, [](int x, int y) { return x + 16 * (y & 7); });
  const std::vector<int32_t> tri = {0, 0, 10, 0, 0, 10};
  EXPECT_EQ(TEXPOLY_draw(t, 3, Identity(tri).data(), tri.data(), 0, 0), 1);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool inside = y < 10 && x < 10 - y;  // row 0: x 0..9, row 9: x 0
      ASSERT_EQ(Pixel(w, x, y), inside ? uint32_t(x + 16 * (y & 7)) : 200u) << x << "," << y;
    }
  // All on one row: drawn from the leftmost point to the rightmost.
  const std::vector<int32_t> flat = {2, 12, 9, 12, 5, 12};
  EXPECT_EQ(TEXPOLY_draw(t, 3, Identity(flat).data(), flat.data(), 0, 0), 1);
  for (int x = 0; x < 16; ++x) EXPECT_EQ(Pixel(w, x, 12), x >= 2 && x < 9 ? uint32_t(x + 16 * 4) : 200u) << x;
}

TEST_F(TexPoly, RowTablesFixedAndDynamic) {
  struct Case {
    int width, height, depth;
    int fixed;
  } cases[] = {
      {64, 300, 8, 0},   // taller than 4 x 64 rows
      {100, 40, 8, 0},   // not a power of two
      {64, 64, 16, 1},   // 128-byte rows
      {64, 256, 8, 1},
      {256, 8, 8, 0},    // 256-byte rows are always dynamic
      {100, 300, 8, 0},  // the dynamic table again, taller
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.depth);
    const SHAPE *t = Texture(c.width, c.height, c.depth, [](int x, int y) { return (x * 3 + y * 7) % 250; });
    EXPECT_EQ(TEXPOLY_settexture(t), c.fixed);
    // One texel per pixel: every pixel shows its own texel.
    const WINDOW *w = Window(c.width, c.height, c.depth);
    const std::vector<int32_t> quad = {0, 0, c.width, 0, c.width, c.height, 0, c.height};
    ASSERT_EQ(TEXPOLY_draw(t, 4, Identity(quad).data(), quad.data(), 0, 0), 1);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) ASSERT_EQ(Pixel(w, x, y), uint32_t((x * 3 + y * 7) % 250)) << x << "," << y;
  }
}

TEST_F(TexPoly, EightBitModes) {
  for (int i = 0; i < 256; ++i) {
    SCALE_darken[i] = uint8_t(i / 2);
    SCALE_remap[i] = uint8_t(i == 10 ? 255 : i == 11 ? 254 : i + 1);
  }
  static uint8_t translucent[256];
  for (int i = 0; i < 256; ++i) translucent[i] = uint8_t(255 - i);
  std::memset(TEXPOLY_translucency, 0, sizeof TEXPOLY_translucency);
  TEXPOLY_translucency[7] = translucent;
  struct Case {
    int mode;
    uint8_t texel, before, after;
  } cases[] = {
      {0, 255, 100, 255}, {1, 255, 100, 100}, {1, 254, 100, 254}, {2, 254, 100, 50}, {2, 255, 100, 100},
      {3, 255, 100, 100}, {4, 5, 100, 6},     {4, 10, 100, 255},  {5, 10, 100, 100}, {6, 11, 100, 50},
      {6, 5, 100, 6},     {7, 7, 100, 155},   {7, 8, 100, 8},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " texel " << int(c.texel));
    const WINDOW *w = Window(8, 8, 8, c.before);
    const SHAPE *t = Texture(4, 4, 8, [&](int, int) { return c.texel; });
    const int32_t quad[] = {2, 2, 6, 2, 6, 6, 2, 6};
    EXPECT_EQ(TEXPOLY_drawquad(t, quad, 0, c.mode), 1);
    EXPECT_EQ(Pixel(w, 3, 3), c.after);
    EXPECT_EQ(Pixel(w, 6, 3), c.before);
  }
  std::memset(TEXPOLY_translucency, 0, sizeof TEXPOLY_translucency);
}

TEST_F(TexPoly, SixteenBitWindows) {
  // 16-bit texels: texel 0 is transparent from mode 1 on.
  const WINDOW *w = Window(8, 4, 16, 0x1234);
  const SHAPE *t16 = Texture(8, 4, 16, [](int x, int) { return x < 4 ? 0 : 0xF800; });
  const std::vector<int32_t> quad = {0, 0, 8, 0, 8, 4, 0, 4};
  EXPECT_EQ(TEXPOLY_draw(t16, 4, Identity(quad).data(), quad.data(), 0, 1), 1);
  EXPECT_EQ(Pixel(w, 1, 1), 0x1234u);
  EXPECT_EQ(Pixel(w, 5, 1), 0xF800u);
  EXPECT_EQ(TEXPOLY_draw(t16, 4, Identity(quad).data(), quad.data(), 0, 0), 1);
  EXPECT_EQ(Pixel(w, 1, 1), 0u);

  // The bilinear mode: one opaque colour everywhere stays that colour; a
  // transparent texture leaves the window.
  Window(8, 4, 16, 0x1234);
  const SHAPE *white = Texture(8, 4, 16, [](int, int) { return 0xFFFF; });
  const SHAPE *clear = Texture(8, 4, 16, [](int, int) { return 0; });
  const std::vector<int32_t> half = {0, 0, 8, 0, 8, 4, 0, 4};
  std::vector<int32_t> uv = Identity(half);
  for (size_t i = 0; i < uv.size(); ++i) uv[i] /= 2;  // half-texel steps: weights in play
  EXPECT_EQ(TEXPOLY_draw(white, 4, uv.data(), half.data(), 0, 3), 1);
  EXPECT_EQ(Pixel(&WINDOW_current, 3, 1), 0xFFFFu);
  EXPECT_EQ(TEXPOLY_expand565(0xF800), 0xFFFF0000u);
  EXPECT_EQ(TEXPOLY_expand565(0), 0u);
  Window(8, 4, 16, 0x1234);
  EXPECT_EQ(TEXPOLY_draw(clear, 4, uv.data(), half.data(), 0, 3), 1);
  EXPECT_EQ(Pixel(&WINDOW_current, 3, 1), 0x1234u);

  // 8-bit texels through the window's colours; index 255 of a palette
  // without alpha is transparent in the keyed modes.
  for (int i = 0; i < 256; ++i) GRAPH_palette[i] = i == 255 ? 0 : 0xFF000000u | uint32_t(i) << 16;
  const WINDOW *w2 = Window(8, 4, 16, 0x1234);
  const SHAPE *t8 = Texture(8, 4, 8, [](int x, int) { return x < 4 ? 255 : 0xF8; });
  EXPECT_EQ(TEXPOLY_draw(t8, 4, Identity(quad).data(), quad.data(), 0, 1), 1);
  EXPECT_EQ(Pixel(w2, 1, 1), 0x1234u);
  EXPECT_EQ(Pixel(w2, 5, 1), 0xF800u);
  std::memset(GRAPH_palette, 0, sizeof GRAPH_palette);
}

TEST_F(TexPoly, WindingFromTheFirstTripleNotOnALine) {
  const std::vector<int32_t> hexagon = {0, 0, 4, 0, 8, 0, 10, 5, 8, 10, 0, 10};
  EXPECT_EQ(TEXPOLY_winding(6, hexagon.data()), 1);
  std::vector<int32_t> reversed;
  for (int i = 5; i >= 0; --i) reversed.insert(reversed.end(), {hexagon[2 * i], hexagon[2 * i + 1]});
  EXPECT_EQ(TEXPOLY_winding(6, reversed.data()), -1);
  EXPECT_EQ(TEXPOLY_winding(3, hexagon.data()), 0);

  const SHAPE *t = Texture(16, 16, 8, [](int x, int y) { return x + y; });
  for (const std::vector<int32_t> *points : {&hexagon, static_cast<const std::vector<int32_t> *>(&reversed)}) {
    const int sign = points == &hexagon ? 1 : -1;
    const WINDOW *found = Window(16, 16, 8, 250);
    EXPECT_EQ(TEXPOLY_draw(t, 6, Identity(*points).data(), points->data(), 0, 0), 1);
    std::vector<uint8_t> a(found->pixels, found->pixels + found->pitch * 16);
    const WINDOW *given = Window(16, 16, 8, 250);
    EXPECT_EQ(TEXPOLY_draw(t, 6, Identity(*points).data(), points->data(), sign, 0), 1);
    EXPECT_EQ(a, std::vector<uint8_t>(given->pixels, given->pixels + given->pitch * 16));
    EXPECT_EQ(Pixel(given, 9, 5), 14u);
    EXPECT_EQ(Pixel(given, 10, 5), 250u);
  }
}

TEST_F(TexPoly, ClippedAtTheWindowsClip) {
  WINDOW *w = Window(16, 8, 8, 250);
  WINDOW_clip(w, 2, 2, 12, 6);
  WINDOW_set(w);
  const SHAPE *t = Texture(64, 16, 8, [](int x, int y) { return x + y; });
  // Exactly on the clip's right edge, and far beyond it on every side.
  const std::vector<int32_t> edge = {4, 2, 12, 2, 12, 4, 4, 4};
  EXPECT_EQ(TEXPOLY_draw(t, 4, Identity(edge).data(), edge.data(), 0, 0), 1);
  for (int x = 0; x < 16; ++x) EXPECT_EQ(Pixel(w, x, 2), x >= 4 && x < 12 ? uint32_t(x + 2) : 250u) << x;
  // (The crossings fall on whole fractions of the edges, so the clipped
  // texture coordinates are exact.)
  const std::vector<int32_t> big = {-30, -6, 34, -6, 34, 10, -30, 10};
  EXPECT_EQ(TEXPOLY_draw(t, 4, Identity(big, -30, -6).data(), big.data(), 0, 0), 1);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool inside = x >= 2 && x < 12 && y >= 2 && y < 6;
      ASSERT_EQ(Pixel(w, x, y), inside ? uint32_t(x + 30 + y + 6) : 250u) << x << "," << y;
    }
  const std::vector<int32_t> outside = {12, 0, 20, 0, 20, 4};
  EXPECT_EQ(TEXPOLY_draw(t, 3, Identity(outside).data(), outside.data(), 0, 0), 0);
}

TEST_F(TexPoly, SixtyFourPointsDrawWholeAndMoreAreRefused) {
  const WINDOW *w = Window(64, 64, 8, 250);
  const SHAPE *t = Texture(64, 64, 8, [](int x, int y) { return (x + y) % 200; });
  std::vector<int32_t> points;
  for (int i = 0; i < 20; ++i) points.insert(points.end(), {10 + 2 * i, 20});
  for (int i = 0; i < 12; ++i) points.insert(points.end(), {50, 20 + (30 * i) / 12});
  for (int i = 0; i < 20; ++i) points.insert(points.end(), {50 - 2 * i, 50});
  for (int i = 0; i < 12; ++i) points.insert(points.end(), {10, 50 - (30 * i) / 12});
  std::vector<const int32_t *> pointers;
  for (size_t i = 0; i < points.size(); i += 2) pointers.push_back(&points[i]);
  const std::vector<int32_t> uv = Identity(points);
  EXPECT_EQ(TEXPOLY_drawpoints(t, 64, uv.data(), pointers.data(), 0, 0), 1);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool inside = x >= 10 && x < 50 && y >= 20 && y < 50;
      ASSERT_EQ(Pixel(w, x, y), inside ? uint32_t((x + y) % 200) : 250u) << x << "," << y;
    }
  points.insert(points.end(), {10, 20});
  pointers.push_back(&points[128]);
  std::vector<int32_t> uv65 = Identity(points);
  EXPECT_EQ(TEXPOLY_drawpoints(t, 65, uv65.data(), pointers.data(), 0, 0), 0);
  EXPECT_EQ(TEXPOLY_draw(t, 65, uv65.data(), points.data(), 0, 0), 0);
  ASSERT_EQ(gReports.size(), 2u);
  EXPECT_EQ(gReports[0], "TEXPOLY_drawpoints - TOO MANY POINTS (65)\n");
}

TEST_F(TexPoly, SpansAndEdgesOfTheLargestMode) {
  const WINDOW *w = Window(1600, 1200, 16);
  const SHAPE *t = Texture(1600, 1200, 16, [](int x, int y) { return (x * 7 + y * 13) | 1; });
  const std::vector<int32_t> quad = {0, 0, 1600, 0, 1600, 1200, 0, 1200};
  ASSERT_EQ(TEXPOLY_draw(t, 4, Identity(quad).data(), quad.data(), 0, 0), 1);
  int wrong = 0;
  for (int y = 0; y < 1200; ++y)
    for (int x = 0; x < 1600; ++x) wrong += Pixel(w, x, y) != ((uint32_t(x * 7 + y * 13) & 0xFFFF) | 1);
  EXPECT_EQ(wrong, 0);
  // A triangle with a 1200-row edge: row y ends at floor(1600 - 4y / 3).
  Window(1600, 1200, 16);
  const std::vector<int32_t> tri = {0, 0, 1600, 0, 0, 1200};
  ASSERT_EQ(TEXPOLY_draw(t, 3, Identity(tri).data(), tri.data(), 0, 0), 1);
  for (int y = 1; y < 1200; y += 7) {
    const int end = (4800 - 4 * y) / 3;
    ASSERT_NE(Pixel(&WINDOW_current, end - 1, y), 0u) << y;
    ASSERT_EQ(Pixel(&WINDOW_current, end, y), 0u) << y;
  }
}

TEST_F(TexPoly, LookupSpansRefuseBadCounts) {
  Window(8, 8, 16);
  uint8_t row[4] = {};
  linmapuv8_16(0, 0, row, 0);
  linmapuv8_16k(0, 0, row, 8193);
  ASSERT_EQ(gReports.size(), 2u);
  EXPECT_EQ(gReports[0].rfind("linmapuv8_16 - BAD PARMS (0 0 ", 0), 0u);
  EXPECT_NE(gReports[1].find(" 8193)\n"), std::string::npos);
}

TEST_F(TexPoly, EdgeTables) {
  WINDOW *w = Window(8, 40, 8);
  WINDOW_clip(w, 0, 2, 8, 30);
  WINDOW_set(w);
  std::vector<int32_t> table(40, -1);
  // 0 to 10 over 5 rows from row 0: rows 0 and 1 are above the clip.
  buildtablemin(table.data(), 0, 5, 0, 10);
  EXPECT_EQ(std::vector<int32_t>(table.begin(), table.begin() + 6), (std::vector<int32_t>{-1, -1, 4, 6, 8, -1}));
  buildtablemax(table.data(), 10, 4, 0, 8);  // step 2, the first step added
  EXPECT_EQ(std::vector<int32_t>(table.begin() + 10, table.begin() + 14), (std::vector<int32_t>{2, 4, 6, 8}));
  buildtablemin(table.data(), 20, 4, 8, 0);  // negative step: the first step added
  EXPECT_EQ(std::vector<int32_t>(table.begin() + 20, table.begin() + 24), (std::vector<int32_t>{6, 4, 2, 0}));
  buildtablemax(table.data(), 28, 5, 0, 5);  // rows at or below the clip bottom dropped
  EXPECT_EQ(table[29], 2);
  EXPECT_EQ(table[30], -1);
  buildfixedtable(table.data(), 2, 2, 0, 65536 * 4, 1);
  EXPECT_EQ(table[2], 131072);
  EXPECT_EQ(table[3], 262144);
  buildfixedtablemin(table.data(), 4, 2, 0, 65536 * 4, 1);
  EXPECT_EQ(table[4], 0);
  buildtablemax(table.data(), 0, 1201, 0, 1);
  buildfixedtablemin(table.data(), 0, 1201, 0, 1, 0);
  ASSERT_EQ(gReports.size(), 2u);
  EXPECT_EQ(gReports[0], "buildtablemax (linearmapf) - exceeded 1200 max height (1201)\n");
  EXPECT_EQ(gReports[1], "buildfixedtablemin (linearmapf) - exceeded 1200 max height (1201)\n");
  EXPECT_EQ(fixedrecip32(4), 0x40000000u);
  EXPECT_EQ(fixedrecip32(3), 0x55555555u);
}

}  // namespace

namespace {

// FNV-1a over a window's rows.
uint64_t Hash(const WINDOW *w) {
  uint64_t h = 1469598103934665603ull;
  for (int y = 0; y < w->height; ++y)
    for (int x = 0; x < w->width * (w->storagedepth / 8); ++x) h = (h ^ w->pixels[y * w->pitch + x]) * 1099511628211ull;
  return h;
}

// A turned, keyed quad: the picture of the edge walk, the spans and the
// texel rule together. Texel rows read as letters; column 5 is transparent
// and shows as a gap running down to the left.
TEST_F(TexPoly, TurnedKeyedQuadPicture) {
  const WINDOW *w = Window(24, 24, 8, 3);
  const SHAPE *t = Texture(8, 8, 8, [](int x, int y) { return x == 5 ? 255 : 16 * y + x; });
  const int32_t quad[8] = {12, 1, 23, 11, 11, 22, 1, 12};
  EXPECT_EQ(TEXPOLY_drawquad(t, quad, 0, 1), 1);
  std::string picture;
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 24; ++x) picture += Pixel(w, x, y) == 3 ? '.' : char('a' + Pixel(w, x, y) / 16);
    picture += '\n';
  }
  SCOPED_TRACE(picture);
  EXPECT_EQ(Hash(w), 9053677875358514259ull);
}

}  // namespace
