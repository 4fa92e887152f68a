// The software renderer module through the loader: fill rule, perspective,
// colour key, alpha, fog, depth, read-back, and what it answers for bad
// input. Golden images are FNV-1a hashes of the read-back 565 pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "renderer_test_util.h"

namespace {

using rtest::V;

constexpr uint16_t kWhite = 0xFFFF;

class Raster : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rtest::StartSoftware()); }
  void TearDown() override { rtest::StopSoftware(); }
};

// A square of 32 x 32 pixels split into a fan of eight triangles around its
// centre, drawn with half-transparent white over black: a pixel hit twice
// would come out brighter.
void DrawFan(float ox, float oy) {
  const float s = 32;
  const float ring[9][2] = {{0, 0}, {16, 0}, {32, 0}, {32, 16}, {32, 32}, {16, 32}, {0, 32}, {0, 16}, {0, 0}};
  DROVAK_vertex centre = V(ox + 16.3f, oy + 15.7f, 0xFF808080u & 0x80FFFFFF);
  for (int i = 0; i < 8; ++i) {
    DROVAK_vertex a = V(ox + ring[i][0], oy + ring[i][1], 0x80FFFFFF);
    DROVAK_vertex b = V(ox + ring[i + 1][0], oy + ring[i + 1][1], 0x80FFFFFF);
    centre.colour = 0x80FFFFFF;
    DROVAK.drawtri(&centre, &a, &b);
  }
  (void)s;
}

TEST_F(Raster, TopLeftRuleCoversAFanOnceAndExactly) {
  DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_ALPHA);
  DROVAK.setstate(DROVAK_STATE_ZTEST, 0);
  DrawFan(8, 8);
  auto px = rtest::Read(0, 0, 48, 48);
  const uint16_t once = px[(8 + 5) * 48 + 8 + 5];
  EXPECT_NE(once, 0);
  int covered = 0;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 48; ++x) {
      const uint16_t p = px[y * 48 + x];
      const bool inside = x >= 8 && x < 40 && y >= 8 && y < 40;
      EXPECT_EQ(p, inside ? once : 0) << x << "," << y;
      covered += p != 0;
    }
  }
  EXPECT_EQ(covered, 32 * 32);
}

TEST_F(Raster, EdgesOnPixelCentresFollowTheTopLeftRule) {
  // A right triangle (0,0) (10,0) (0,10): its top and left edges are drawn,
  // the hypotenuse's own pixel centres are not.
  DROVAK_vertex a = V(0, 0), b = V(10, 0), c = V(0, 10);
  DROVAK.drawtri(&a, &b, &c);
  auto px = rtest::Read(0, 0, 12, 12);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) EXPECT_EQ(px[y * 12 + x] != 0, x + y < 10) << x << "," << y;
}

TEST_F(Raster, PerspectiveCorrectTexture) {
  // A 1 x 2 texture, black above white, on a quad whose far end (rhw 0.25)
  // is at the bottom: the change comes at 80 % of the height, not halfway.
  uint32_t tex = DROVAK.talloc(1, 2, DROVAK_TEX_RGB_565, 0, 0);
  ASSERT_NE(tex, 0u);
  const uint16_t texels[2] = {0x0000, 0xFFFF};
  ASSERT_EQ(DROVAK.tupdate(tex, texels, nullptr), 1);
  ASSERT_EQ(DROVAK.settexture(tex), 1);
  DROVAK_vertex a = V(0, 0, 0xFFFFFFFF, 0.5f, 1.0f, 0, 0), b = V(16, 0, 0xFFFFFFFF, 0.5f, 1.0f, 1, 0);
  DROVAK_vertex c = V(16, 64, 0xFFFFFFFF, 0.5f, 0.25f, 1, 1), d = V(0, 64, 0xFFFFFFFF, 0.5f, 0.25f, 0, 1);
  DROVAK.drawquad(&a, &b, &c, &d);
  auto px = rtest::Read(8, 0, 1, 64);
  EXPECT_EQ(px[40], 0);
  EXPECT_EQ(px[50], 0);
  EXPECT_EQ(px[52], kWhite);
  EXPECT_EQ(px[63], kWhite);
  // Affine mapping moves the change to the middle.
  DROVAK.clearwindow();
  DROVAK.setstate(DROVAK_STATE_PERSPECTIVE, 0);
  DROVAK.drawquad(&a, &b, &c, &d);
  px = rtest::Read(8, 0, 1, 64);
  EXPECT_EQ(px[30], 0);
  EXPECT_EQ(px[34], kWhite);
}

// Draws the named scene on a cleared page.
void Scene(const char *name) {
  const std::string n = name;
  DROVAK.setstate(DROVAK_STATE_ZTEST, 1);
  DROVAK.setstate(DROVAK_STATE_ZWRITE, 1);
  if (n == "checker") {
    uint32_t tex = DROVAK.talloc(8, 8, DROVAK_TEX_ARGB_4444, 0, 0);
    uint16_t t[64];
    for (int i = 0; i < 64; ++i) t[i] = (((i % 8) / 2 + (i / 8) / 2) % 2) ? 0xFFFF : 0xF00F;
    DROVAK.tupdate(tex, t, nullptr);
    DROVAK.settexture(tex);
    // A floor seen in perspective: the far edge (rhw 0.25) a quarter as wide.
    DROVAK_vertex a = V(24, 4, 0xFFFFFFFF, 0.9f, 0.25f, 0, 0), b = V(40, 4, 0xFFFFFFFF, 0.9f, 0.25f, 4, 0);
    DROVAK_vertex c = V(64, 60, 0xFFFFFFFF, 0.2f, 1.0f, 4, 4), d = V(0, 60, 0xFFFFFFFF, 0.2f, 1.0f, 0, 4);
    DROVAK.drawquad(&a, &b, &c, &d);
  } else if (n == "key") {
    DROVAK_vertex bg[4] = {V(0, 0, 0xFF2040C0), V(64, 0, 0xFF2040C0), V(64, 64, 0xFF2040C0), V(0, 64, 0xFF2040C0)};
    DROVAK.drawquad(&bg[0], &bg[1], &bg[2], &bg[3]);
    uint32_t tex = DROVAK.talloc(4, 4, DROVAK_TEX_RGB_565, 0, 0);
    uint16_t t[16];
    for (int i = 0; i < 16; ++i) t[i] = (i % 5 == 0) ? 0xF81F : 0x07E0;  // magenta is the key
    DROVAK.tupdate(tex, t, nullptr);
    DROVAK.settexture(tex);
    DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_KEY);
    DROVAK.setstate(DROVAK_STATE_KEYCOLOUR, 0xFFFF00FF);
    DROVAK_vertex q[4] = {V(0, 0, 0xFFFFFFFF, 0.1f, 1, 0, 0), V(64, 0, 0xFFFFFFFF, 0.1f, 1, 1, 0),
                          V(64, 64, 0xFFFFFFFF, 0.1f, 1, 1, 1), V(0, 64, 0xFFFFFFFF, 0.1f, 1, 0, 1)};
    DROVAK.drawquad(&q[0], &q[1], &q[2], &q[3]);
  } else if (n == "alpha") {
    DROVAK_vertex bg[3] = {V(0, 0, 0xFF0000FF), V(64, 0, 0xFF0000FF), V(0, 64, 0xFF0000FF)};
    DROVAK.drawtri(&bg[0], &bg[1], &bg[2]);
    DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_ALPHA);
    DROVAK_vertex fg[3] = {V(8, 8, 0x00FF0000, 0.1f), V(60, 8, 0xFFFF0000, 0.1f), V(8, 60, 0x80FF0000, 0.1f)};
    DROVAK.drawtri(&fg[0], &fg[1], &fg[2]);
  } else if (n == "fog") {
    static uint8_t table[64];
    for (int i = 0; i < 32; ++i) table[i] = static_cast<uint8_t>(i * 8);
    DROVAK.setstate(DROVAK_STATE_FOGTABLE, reinterpret_cast<intptr_t>(table));
    DROVAK.setstate(DROVAK_STATE_FOGCOLOUR, 0xFFD0E0FF);
    DROVAK.setstate(DROVAK_STATE_FOG, 1);
    DROVAK_vertex q[4] = {V(0, 0, 0xFF204010, 0.0f), V(64, 0, 0xFF204010, 0.0f), V(64, 64, 0xFF204010, 1.0f),
                          V(0, 64, 0xFF204010, 1.0f)};
    DROVAK.drawquad(&q[0], &q[1], &q[2], &q[3]);
  } else if (n == "depth") {
    DROVAK_vertex nearTri[3] = {V(0, 0, 0xFFFF0000, 0.2f), V(48, 0, 0xFFFF0000, 0.2f), V(0, 48, 0xFFFF0000, 0.8f)};
    DROVAK_vertex farTri[3] = {V(16, 16, 0xFF00FF00, 0.5f), V(64, 16, 0xFF00FF00, 0.5f),
                               V(16, 64, 0xFF00FF00, 0.5f)};
    DROVAK.drawtri(&nearTri[0], &nearTri[1], &nearTri[2]);
    DROVAK.drawtri(&farTri[0], &farTri[1], &farTri[2]);
  }
  DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_OPAQUE);
  DROVAK.setstate(DROVAK_STATE_FOG, 0);
  DROVAK.setstate(DROVAK_STATE_TEXTURE, 0);
}

TEST_F(Raster, GoldenScenes) {
  struct Case {
    const char *name;
    uint64_t hash;
  } cases[] = {
      {"checker", 0x779351fec3522cceull},
      {"key", 0x99537a26ab3b7383ull},
      {"alpha", 0xd05ecf9b401e5476ull},
      {"fog", 0x470162dcff092083ull},
      {"depth", 0xdaf3e2dba6b4b443ull},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DROVAK.clearwindow();
    Scene(c.name);
    EXPECT_EQ(rtest::HashRect(0, 0, 64, 64), c.hash) << std::hex << rtest::HashRect(0, 0, 64, 64);
  }
}

// The golden scenes, then what the eight-pixel loops take on a whole page:
// page-sized textured quads in perspective, nearest and filtered, blended
// and depth-tested (their rows shared among the drawing threads), and small
// triangles of varied colour and alpha, textured (nearest and filtered) and
// not. The page's hash after each.
uint64_t DrawEverything() {
  uint64_t hash = 0;
  for (const char *name : {"checker", "key", "alpha", "fog", "depth"}) {
    DROVAK.clearwindow();
    Scene(name);
    hash = hash * 31 + rtest::HashRect(0, 0, 64, 64);
  }
  DROVAK.clearwindow();
  std::vector<uint16_t> texels(64 * 64);
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint16_t>(0x8000 | ((i * 2654435761u) >> 17));
  const uint32_t tex = DROVAK.talloc(64, 64, DROVAK_TEX_ARGB_4444, 0, 0);
  DROVAK.tupdate(tex, texels.data(), nullptr);
  DROVAK.settexture(tex);
  DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_ALPHA);
  DROVAK_vertex q[4] = {V(0, 0, 0xC0FFFFFF, 0.5f, 1, 0, 0), V(640, 0, 0xC0FFFFFF, 0.5f, 1, 8, 0),
                        V(640, 480, 0xC0FFFFFF, 0.3f, 0.5f, 8, 6), V(0, 480, 0xC0FFFFFF, 0.3f, 0.5f, 0, 6)};
  for (int filter = 0; filter < 2; ++filter) {
    DROVAK.setstate(DROVAK_STATE_FILTER, filter);
    DROVAK.drawquad(&q[0], &q[1], &q[2], &q[3]);
  }
  hash = hash * 31 + rtest::HashRect(0, 0, 640, 480);
  uint32_t seed = 7;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (int i = 0; i < 600; ++i) {
    DROVAK.settexture(i % 3 ? tex : 0);
    DROVAK.setstate(DROVAK_STATE_FILTER, i % 4 == 1);
    DROVAK.setstate(DROVAK_STATE_BLEND, i % 2 ? DROVAK_BLEND_ALPHA : DROVAK_BLEND_OPAQUE);
    const float x = static_cast<float>(next() % 660) - 10, y = static_cast<float>(next() % 500) - 10;
    DROVAK_vertex t[3];
    for (int k = 0; k < 3; ++k)
      t[k] = V(x + static_cast<float>(next() % 48), y + static_cast<float>(next() % 48), next(),
               static_cast<float>(next() % 1000) / 1000.0f, 0.25f + static_cast<float>(next() % 100) / 100.0f,
               static_cast<float>(next() % 300) / 100.0f - 1, static_cast<float>(next() % 300) / 100.0f - 1);
    DROVAK.drawtri(&t[0], &t[1], &t[2]);
  }
  hash = hash * 31 + rtest::HashRect(0, 0, 640, 480);
  // Colour key (nearest and filtered) and fog over textured, blended and
  // plain triangles, big and small, wrapping the texture.
  std::vector<uint16_t> keyTexels(32 * 16);
  for (size_t i = 0; i < keyTexels.size(); ++i)
    keyTexels[i] = i % 3 == 0 ? 0xF81F : static_cast<uint16_t>((i * 2654435761u) >> 16);
  const uint32_t keyTex = DROVAK.talloc(32, 16, DROVAK_TEX_RGB_565, 0, 0);
  DROVAK.tupdate(keyTex, keyTexels.data(), nullptr);
  DROVAK.setstate(DROVAK_STATE_KEYCOLOUR, 0xFFFF00FF);
  static uint8_t fogTable[64];
  for (int i = 0; i < 64; ++i) fogTable[i] = static_cast<uint8_t>((i * 37) & 0xFF);
  DROVAK.setstate(DROVAK_STATE_FOGTABLE, reinterpret_cast<intptr_t>(fogTable));
  DROVAK.setstate(DROVAK_STATE_FOGCOLOUR, 0xFF90A0B0);
  for (int i = 0; i < 400; ++i) {
    const bool keyed = i % 2 == 0;
    DROVAK.settexture(i % 5 == 4 ? 0 : keyed ? keyTex : tex);
    DROVAK.setstate(DROVAK_STATE_BLEND, keyed ? DROVAK_BLEND_KEY : i % 3 ? DROVAK_BLEND_ALPHA : DROVAK_BLEND_OPAQUE);
    DROVAK.setstate(DROVAK_STATE_FILTER, i % 4 == 1);
    DROVAK.setstate(DROVAK_STATE_FOG, i % 3 != 2);
    const float size = i % 10 == 0 ? 400.0f : 40.0f;
    const float x = static_cast<float>(next() % 660) - 10, y = static_cast<float>(next() % 500) - 10;
    DROVAK_vertex t[3];
    for (int k = 0; k < 3; ++k)
      t[k] = V(x + static_cast<float>(next() % 1000) / 1000.0f * size,
               y + static_cast<float>(next() % 1000) / 1000.0f * size, next(),
               static_cast<float>(next() % 1100) / 1000.0f - 0.05f, 0.25f + static_cast<float>(next() % 100) / 100.0f,
               static_cast<float>(next() % 600) / 100.0f - 3, static_cast<float>(next() % 600) / 100.0f - 3);
    DROVAK.drawtri(&t[0], &t[1], &t[2]);
  }
  hash = hash * 31 + rtest::HashRect(0, 0, 640, 480);
  // Small triangles, some with a corner whose texture coordinates lie far
  // out: their pixels take the single-pixel path, where the sixteen-pixel
  // loop has several rows' short spans side by side.
  DROVAK.clearwindow();
  DROVAK.settexture(tex);
  DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_ALPHA);
  DROVAK.setstate(DROVAK_STATE_FILTER, 0);
  DROVAK.setstate(DROVAK_STATE_FOG, 0);
  for (int i = 0; i < 300; ++i) {
    const float x = static_cast<float>(next() % 660) - 10, y = static_cast<float>(next() % 500) - 10;
    const float far = i % 3 == 0 ? 5e7f : 1.0f;
    DROVAK_vertex t[3];
    for (int k = 0; k < 3; ++k)
      t[k] = V(x + static_cast<float>(next() % 14), y + static_cast<float>(next() % 14), next(),
               static_cast<float>(next() % 1000) / 1000.0f, 0.25f + static_cast<float>(next() % 100) / 100.0f,
               (k == 0 ? far : 1.0f) * static_cast<float>(next() % 300) / 100.0f,
               static_cast<float>(next() % 300) / 100.0f);
    DROVAK.drawtri(&t[0], &t[1], &t[2]);
  }
  hash = hash * 31 + rtest::HashRect(0, 0, 640, 480);
  // Billboards and ground as a scene draws them: rows whose depth and q do
  // not change along them (upright quads, and quads whose depth changes
  // only down the page), under one colour a quad (white, tinted, half
  // clear) or a colour of each corner, over texels clear, solid and half
  // clear (of a texture whose sides are powers of two, and of one whose
  // sides are not), opaque and blended, nearest and filtered, with and
  // without fog: their colour and depth both.
  std::vector<uint16_t> cutout(32 * 32);
  for (size_t i = 0; i < cutout.size(); ++i) {
    const uint16_t alpha = i % 7 < 3 ? 0x0000 : i % 11 == 0 ? 0x8000 : 0xF000;
    cutout[i] = static_cast<uint16_t>(alpha | ((i * 2654435761u) >> 20 & 0x0FFF));
  }
  const uint32_t cutoutTex = DROVAK.talloc(32, 32, DROVAK_TEX_ARGB_4444, 0, 0);
  DROVAK.tupdate(cutoutTex, cutout.data(), nullptr);
  // And one whose sides are not powers of two.
  const uint32_t oddTex = DROVAK.talloc(24, 20, DROVAK_TEX_ARGB_4444, 0, 0);
  DROVAK.tupdate(oddTex, cutout.data(), nullptr);
  DROVAK.clearwindow();
  const uint32_t colours[] = {0xFFFFFFFF, 0xFF8040C0, 0x80FFFFFF};
  for (int i = 0; i < 240; ++i) {
    DROVAK.settexture(i % 7 == 6 ? 0 : i % 7 == 5 ? oddTex : cutoutTex);
    DROVAK.setstate(DROVAK_STATE_BLEND, i % 3 == 0 ? DROVAK_BLEND_OPAQUE : DROVAK_BLEND_ALPHA);
    DROVAK.setstate(DROVAK_STATE_FILTER, i % 4 == 3);
    DROVAK.setstate(DROVAK_STATE_FOG, i % 5 == 4);
    const float x = static_cast<float>(next() % 700) - 30, y = static_cast<float>(next() % 540) - 30;
    const float w = 4.0f + static_cast<float>(next() % 200), h = 4.0f + static_cast<float>(next() % 200);
    const float z = static_cast<float>(next() % 1000) / 1000.0f, rhw = 0.25f + static_cast<float>(next() % 100) / 100.0f;
    // Every fourth quad is ground: its depth and q change down the page.
    const float zBottom = i % 4 == 1 ? z * 0.5f : z, rhwBottom = i % 4 == 1 ? rhw * 2.0f : rhw;
    const uint32_t colour = colours[i % 3];
    const bool cornerColours = i % 8 == 5;
    const float u = static_cast<float>(next() % 300) / 100.0f, v = static_cast<float>(next() % 300) / 100.0f;
    DROVAK_vertex q[4] = {V(x, y, cornerColours ? next() : colour, z, rhw, u, v),
                          V(x + w, y, colour, z, rhw, u + 1.5f, v),
                          V(x + w, y + h, colour, zBottom, rhwBottom, u + 1.5f, v + 2),
                          V(x, y + h, colour, zBottom, rhwBottom, u, v + 2)};
    DROVAK.drawquad(&q[0], &q[1], &q[2], &q[3]);
  }
  DROVAK.setstate(DROVAK_STATE_FOG, 0);
  DROVAK.setstate(DROVAK_STATE_FILTER, 0);
  hash = hash * 31 + rtest::HashRect(0, 0, 640, 480);
  DROVAK.window(DROVAK_WINDOW_DEPTH);
  hash = hash * 31 + rtest::HashRect(0, 0, 640, 480);
  DROVAK.window(DROVAK_WINDOW_HIDDEN);
  DROVAK.tfree(cutoutTex);
  DROVAK.tfree(oddTex);
  DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_OPAQUE);
  DROVAK.settexture(0);
  return hash;
}

// The software renderer started again with pixel loops no wider than
// `lanes` ("16", "8" or "1").
bool RestartWithLanes(const char *lanes) {
  rtest::StopSoftware();
  setenv("QRL_RENDERER_LANES", lanes, 1);
  const bool started = rtest::StartSoftware();
  unsetenv("QRL_RENDERER_LANES");
  return started;
}

// Every pixel loop the processor offers draws what the plain loop draws.
TEST_F(Raster, WidePixelLoopsDrawWhatThePlainLoopDraws) {
  const uint64_t widest = DrawEverything();
  for (const char *lanes : {"8", "1"}) {
    SCOPED_TRACE(lanes);
    ASSERT_TRUE(RestartWithLanes(lanes));
    const uint64_t narrower = DrawEverything();
    EXPECT_EQ(widest, narrower);
  }
}

// Billboards as a scene draws them (upright quads of nearest texels,
// blended, rows along the texture's rows) over a drawn background: the
// eight-pixel loop skips the clear sides of each row, and must leave colour
// and depth there exactly as the plain loop leaves them. A tree-like
// cutout, its shown texels a different run on every row (some rows wholly
// clear, some clear inside, a texel at alpha 1 at the run's ends), drawn
// at every size from a few pixels to far larger than it is, mirrored, tinted,
// tinted more down the quad, half clear, fogged, wrapping past its sides, and
// off the page's edges.
TEST_F(Raster, BillboardsDrawWhatThePlainLoopDraws) {
  constexpr int kSide = 64;
  std::vector<uint16_t> tree(kSide * kSide, 0);
  for (int y = 0; y < kSide; ++y) {
    if (y % 9 == 4) continue;  // a wholly clear row
    const int half = (y * 29) % 31 + 1, middle = kSide / 2 + (y % 5) - 2;
    const int first = std::max(0, middle - half), last = std::min(kSide - 1, middle + half - 1);
    for (int x = first; x <= last; ++x) {
      const bool hole = y % 3 == 0 && x > first + 2 && x < last - 2 && x % 4 == 0;
      const uint16_t alpha = hole ? 0x0000 : (x + y) % 13 == 0 ? 0x8000 : 0xF000;
      tree[y * kSide + x] = static_cast<uint16_t>(alpha | ((x * 2654435761u + y * 40503u) >> 20 & 0x0FFF));
    }
    // Alpha 1 of 15 at the run's ends: shown, however faintly.
    tree[y * kSide + first] = static_cast<uint16_t>(0x1000 | (tree[y * kSide + first] & 0x0FFF));
    tree[y * kSide + last] = static_cast<uint16_t>(0x1000 | (tree[y * kSide + last] & 0x0FFF));
  }
  static uint8_t fogTable[64];
  for (int i = 0; i < 64; ++i) fogTable[i] = static_cast<uint8_t>((i * 53) & 0xFF);
  struct Picture {
    std::vector<uint16_t> colour, depth;
  };
  const auto draw = [&] {
    const uint32_t tex = DROVAK.talloc(kSide, kSide, DROVAK_TEX_ARGB_4444, 0, 0);
    DROVAK.tupdate(tex, tree.data(), nullptr);
    DROVAK.setstate(DROVAK_STATE_FOGTABLE, reinterpret_cast<intptr_t>(fogTable));
    DROVAK.setstate(DROVAK_STATE_FOGCOLOUR, 0xFF90A0B0);
    DROVAK.window(DROVAK_WINDOW_HIDDEN);
    DROVAK.clearwindow();
    uint32_t seed = 5;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    // A background of many colours and depths.
    DROVAK.settexture(0);
    DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_OPAQUE);
    for (int i = 0; i < 200; ++i) {
      const float x = static_cast<float>(next() % 700) - 30, y = static_cast<float>(next() % 540) - 30;
      DROVAK_vertex t[3];
      for (int k = 0; k < 3; ++k)
        t[k] = V(x + static_cast<float>(next() % 160), y + static_cast<float>(next() % 160), next() | 0xFF000000u,
                 static_cast<float>(next() % 1000) / 1000.0f);
      DROVAK.drawtri(&t[0], &t[1], &t[2]);
    }
    DROVAK.settexture(tex);
    DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_ALPHA);
    DROVAK.setstate(DROVAK_STATE_FILTER, 0);
    const uint32_t colours[] = {0xFFFFFFFF, 0xFF80C040, 0x90FFFFFF};
    for (int i = 0; i < 400; ++i) {
      DROVAK.setstate(DROVAK_STATE_FOG, i % 5 == 4);
      const float w = i % 4 == 0 ? 2.0f + static_cast<float>(next() % 24) : 8.0f + static_cast<float>(next() % 400);
      const float h = 4.0f + static_cast<float>(next() % 300);
      const float x = static_cast<float>(next() % 760) - 60 + static_cast<float>(next() % 16) / 16.0f;
      const float y = static_cast<float>(next() % 560) - 40 + static_cast<float>(next() % 16) / 16.0f;
      const float z = static_cast<float>(next() % 1000) / 1000.0f, rhw = 0.25f + static_cast<float>(next() % 100) / 50.0f;
      // Mostly the whole texture, left to right or mirrored; now and then a
      // part of it, or past its sides where it repeats.
      float u0 = 0.0f, u1 = 1.0f;
      switch (i % 7) {
        case 1: std::swap(u0, u1); break;
        case 3: u0 = 0.2f, u1 = 0.7f; break;
        case 5: u0 = -0.5f, u1 = 1.5f; break;
        case 6: u0 = 0.999f, u1 = 0.001f; break;
        default: break;
      }
      // Now and then the colour runs down the quad from white to a tint
      // (the same along each row): rows of one band switch between the two.
      const uint32_t colour = colours[i % 3], below = i % 11 == 7 ? 0xFF80C040 : colour;
      DROVAK_vertex q[4] = {V(x, y, colour, z, rhw, u0, 0), V(x + w, y, colour, z, rhw, u1, 0),
                            V(x + w, y + h, below, z, rhw, u1, 1), V(x, y + h, below, z, rhw, u0, 1)};
      DROVAK.drawquad(&q[0], &q[1], &q[2], &q[3]);
    }
    DROVAK.setstate(DROVAK_STATE_FOG, 0);
    Picture p{rtest::Read(0, 0, 640, 480), {}};
    DROVAK.window(DROVAK_WINDOW_DEPTH);
    p.depth = rtest::Read(0, 0, 640, 480);
    DROVAK.window(DROVAK_WINDOW_HIDDEN);
    DROVAK.settexture(0);
    DROVAK.tfree(tex);
    return p;
  };
  const Picture widest = draw();
  ASSERT_TRUE(RestartWithLanes("1"));
  const Picture plain = draw();
  int differ = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const size_t i = size_t(y) * 640 + size_t(x);
      if (widest.colour[i] == plain.colour[i] && widest.depth[i] == plain.depth[i]) continue;
      if (++differ <= 10)
        ADD_FAILURE() << x << "," << y << ": colour " << widest.colour[i] << " (plain " << plain.colour[i] << "), depth "
                      << widest.depth[i] << " (plain " << plain.depth[i] << ")";
    }
  EXPECT_EQ(differ, 0);
}

// The module's clip: a band of rows draws there exactly what the whole page
// draws (colour and depth), and nothing outside it; a narrower rectangle
// leaves the columns outside it alone too; an empty one gives the whole
// page back. Textured, filtered, blended and plain triangles all over the
// page.
TEST_F(Raster, AClipDrawsItsRowsAsTheWholePageDoesAndNothingElse) {
  std::vector<uint16_t> texels(64 * 64);
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint16_t>(0x8000 | ((i * 2654435761u) >> 17));
  const uint32_t tex = DROVAK.talloc(64, 64, DROVAK_TEX_ARGB_4444, 0, 0);
  ASSERT_NE(tex, 0u);
  DROVAK.tupdate(tex, texels.data(), nullptr);
  struct Picture {
    std::vector<uint16_t> colour, depth;
  };
  const auto draw = [&](int32_t left, int32_t top, int32_t right, int32_t bottom) {
    DROVAK.window(DROVAK_WINDOW_HIDDEN);
    DROVAK.clearwindow();
    EXPECT_EQ(DROVAK.clip(left, top, right, bottom), 1);
    uint32_t seed = 11;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < 400; ++i) {
      DROVAK.settexture(i % 3 ? tex : 0);
      DROVAK.setstate(DROVAK_STATE_FILTER, i % 4 == 1);
      DROVAK.setstate(DROVAK_STATE_BLEND, i % 2 ? DROVAK_BLEND_ALPHA : DROVAK_BLEND_OPAQUE);
      const float x = static_cast<float>(next() % 700) - 30, y = static_cast<float>(next() % 540) - 30;
      DROVAK_vertex t[3];
      for (int k = 0; k < 3; ++k)
        t[k] = V(x + static_cast<float>(next() % 90), y + static_cast<float>(next() % 90), next(),
                 static_cast<float>(next() % 1000) / 1000.0f, 0.25f + static_cast<float>(next() % 100) / 100.0f,
                 static_cast<float>(next() % 300) / 100.0f - 1, static_cast<float>(next() % 300) / 100.0f - 1);
      DROVAK.drawtri(&t[0], &t[1], &t[2]);
    }
    DROVAK.clip(0, 0, 0, 0);
    Picture p{rtest::Read(0, 0, 640, 480), {}};
    DROVAK.window(DROVAK_WINDOW_DEPTH);
    p.depth = rtest::Read(0, 0, 640, 480);
    DROVAK.window(DROVAK_WINDOW_HIDDEN);
    return p;
  };
  const Picture whole = draw(0, 0, 0, 0);
  size_t drawn = 0;
  for (uint16_t c : whole.colour) drawn += c != 0;
  ASSERT_GT(drawn, 640u * 480u / 4);
  struct Case {
    int32_t left, top, right, bottom;
  };
  for (const Case c : {Case{0, 100, 640, 173}, Case{0, 0, 640, 1}, Case{200, 50, 300, 61}, Case{0, 0, 0, 0},
                       Case{-50, 470, 900, 600}}) {
    const Picture clipped = draw(c.left, c.top, c.right, c.bottom);
    const bool all = c.right <= c.left;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        const size_t i = size_t(y) * 640 + size_t(x);
        const bool inside = all || (x >= c.left && x < c.right && y >= c.top && y < c.bottom);
        const bool wholeRows = all || (c.left <= 0 && c.right >= 640);
        if (!inside) {
          ASSERT_EQ(clipped.colour[i], 0) << c.top << ": " << x << "," << y;
          ASSERT_EQ(clipped.depth[i], 0xFFFF) << c.top << ": " << x << "," << y;
        } else if (wholeRows) {
          ASSERT_EQ(clipped.colour[i], whole.colour[i]) << c.top << ": " << x << "," << y;
          ASSERT_EQ(clipped.depth[i], whole.depth[i]) << c.top << ": " << x << "," << y;
        }
      }
  }
}

int Red5(uint16_t p) { return p >> 11; }
int Blue5(uint16_t p) { return p & 31; }

TEST_F(Raster, SceneRules) {
  // Colour key: keyed texels (the diagonal) leave the background, the rest
  // are drawn.
  DROVAK.clearwindow();
  Scene("key");
  auto px = rtest::Read(0, 0, 64, 64);
  const uint16_t background = 0x2218, green = 0x07E0;
  EXPECT_EQ(px[8 * 64 + 8], background);   // texel (0, 0) is the key
  EXPECT_EQ(px[8 * 64 + 24], green);       // texel (1, 0) is not
  int keyed = 0, drawn = 0;
  for (uint16_t p : px) keyed += p == background, drawn += p == green;
  EXPECT_EQ(keyed, 4 * 16 * 16);
  EXPECT_EQ(keyed + drawn, 64 * 64);

  // Alpha: near the opaque corner red wins, near the clear one blue shows.
  DROVAK.clearwindow();
  Scene("alpha");
  px = rtest::Read(0, 0, 64, 64);
  EXPECT_GE(Red5(px[9 * 64 + 57]), 28);
  EXPECT_LE(Blue5(px[9 * 64 + 57]), 3);
  EXPECT_LE(Red5(px[9 * 64 + 9]), 3);
  EXPECT_GE(Blue5(px[9 * 64 + 9]), 28);

  // Fog grows with depth towards the fog colour.
  DROVAK.clearwindow();
  Scene("fog");
  px = rtest::Read(0, 0, 64, 64);
  EXPECT_EQ(px[0], 0x2202);
  EXPECT_GE(Red5(px[63 * 64]), 24);
  EXPECT_GE(Blue5(px[63 * 64]), 28);

  // Depth: the nearer red triangle stays in front where they overlap.
  DROVAK.clearwindow();
  Scene("depth");
  px = rtest::Read(0, 0, 64, 64);
  EXPECT_EQ(px[20 * 64 + 20], 0xF800);
  EXPECT_EQ(px[50 * 64 + 20], 0x07E0);
}

TEST_F(Raster, FilteredKeyedTexelsAddNoColour) {
  // Magenta (the key) beside green, stretched over 64 pixels and filtered:
  // the pixels that are drawn hold green alone, never a fringe of magenta.
  uint32_t tex = DROVAK.talloc(2, 2, DROVAK_TEX_RGB_565, 0, 0);
  const uint16_t texels[4] = {0xF81F, 0x07E0, 0xF81F, 0x07E0};
  DROVAK.tupdate(tex, texels, nullptr);
  DROVAK.settexture(tex);
  DROVAK.setstate(DROVAK_STATE_FILTER, 1);
  DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_KEY);
  DROVAK.setstate(DROVAK_STATE_KEYCOLOUR, 0xFFFF00FF);
  DROVAK_vertex q[4] = {V(0, 0, 0xFFFFFFFF, 0.5f, 1, 0, 0), V(64, 0, 0xFFFFFFFF, 0.5f, 1, 1, 0),
                        V(64, 4, 0xFFFFFFFF, 0.5f, 1, 1, 1), V(0, 4, 0xFFFFFFFF, 0.5f, 1, 0, 1)};
  DROVAK.drawquad(&q[0], &q[1], &q[2], &q[3]);
  int drawn = 0;
  for (uint16_t p : rtest::Read(0, 1, 64, 1)) {
    if (!p) continue;
    ++drawn;
    EXPECT_EQ(p, 0x07E0) << std::hex << p;
  }
  EXPECT_GE(drawn, 28);
}

// A blended texture whose left half is wholly clear, drawn near over an
// empty page, then a far green quad over everything: the clear texels wrote
// no depth, so green shows through them; the opaque ones hide it. Every
// pixel loop, both texel formats with an alpha, nearest and filtered.
TEST_F(Raster, ClearTexelsOfABlendedTextureWriteNoDepth) {
  struct Format {
    int32_t format;
    uint16_t clear, opaque;
  };
  const Format formats[] = {{DROVAK_TEX_ARGB_1555, 0x7C00, 0xFC00}, {DROVAK_TEX_ARGB_4444, 0x0F00, 0xFF00}};
  for (const char *lanes : {"16", "8", "1"}) {
    ASSERT_TRUE(RestartWithLanes(lanes));
    for (const Format &f : formats)
      for (int filter = 0; filter < 2; ++filter) {
        SCOPED_TRACE(testing::Message() << "lanes " << lanes << " format " << f.format << " filter " << filter);
        DROVAK.window(DROVAK_WINDOW_HIDDEN);
        DROVAK.clearwindow();
        DROVAK.setstate(DROVAK_STATE_ZTEST, 1);
        DROVAK.setstate(DROVAK_STATE_ZWRITE, 1);
        uint16_t texels[8 * 8];
        for (int i = 0; i < 64; ++i) texels[i] = i % 8 < 4 ? f.clear : f.opaque;
        const uint32_t tex = DROVAK.talloc(8, 8, f.format, 0, 0);
        ASSERT_NE(tex, 0u);
        DROVAK.tupdate(tex, texels, nullptr);
        DROVAK.settexture(tex);
        DROVAK.setstate(DROVAK_STATE_FILTER, filter);
        DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_ALPHA);
        DROVAK_vertex q[4] = {V(0, 0, 0xFFFFFFFF, 0.2f, 1, 0, 0), V(64, 0, 0xFFFFFFFF, 0.2f, 1, 1, 0),
                              V(64, 16, 0xFFFFFFFF, 0.2f, 1, 1, 1), V(0, 16, 0xFFFFFFFF, 0.2f, 1, 0, 1)};
        DROVAK.drawquad(&q[0], &q[1], &q[2], &q[3]);
        DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_OPAQUE);
        DROVAK.setstate(DROVAK_STATE_FILTER, 0);
        DROVAK.settexture(0);

        DROVAK.window(DROVAK_WINDOW_DEPTH);
        const std::vector<uint16_t> depth = rtest::Read(0, 8, 64, 1);
        DROVAK.window(DROVAK_WINDOW_HIDDEN);
        // Filtering blends neighbouring texels (by the middle, and at the
        // ends with the other end's, the texture repeating); the halves'
        // insides are wholly clear and wholly opaque.
        for (int x = 6; x < 27; ++x) EXPECT_EQ(depth[x], 0xFFFF) << x;
        for (int x = 38; x < 59; ++x) EXPECT_EQ(depth[x], 13107) << x;  // 0.2 of the depth range

        DROVAK_vertex far[4] = {V(0, 0, 0xFF00FF00, 0.6f), V(64, 0, 0xFF00FF00, 0.6f), V(64, 16, 0xFF00FF00, 0.6f),
                                V(0, 16, 0xFF00FF00, 0.6f)};
        DROVAK.drawquad(&far[0], &far[1], &far[2], &far[3]);
        const std::vector<uint16_t> px = rtest::Read(0, 8, 64, 1);
        for (int x = 6; x < 27; ++x) EXPECT_EQ(px[x], 0x07E0) << x;
        for (int x = 38; x < 59; ++x) EXPECT_EQ(px[x], 0xF800) << x;
      }
  }
}

// A strip across the page from row y, `height` rows tall, its texture
// repeated `across` times along it.
void DrawStrip(float y, float height, float across) {
  DROVAK_vertex q[4] = {V(0, y, 0xFFFFFFFF, 0.5f, 1, 0, 0), V(640, y, 0xFFFFFFFF, 0.5f, 1, across, 0),
                        V(640, y + height, 0xFFFFFFFF, 0.5f, 1, across, 1),
                        V(0, y + height, 0xFFFFFFFF, 0.5f, 1, 0, 1)};
  DROVAK.drawquad(&q[0], &q[1], &q[2], &q[3]);
}

// Two textures uploaded again and again between draws that wait in the
// queue, as the objects' images are within a frame: an 8 x 8 ARGB 4444 one
// drawn blended, and a 16 x 16 565 one drawn with the key and then without
// it, filtered (its keyed and plain builds). Twice, so the second round
// builds into the images the first one left behind. The strips are wide
// enough that parts of the queue go to the drawing threads between the
// uploads. Each strip is drawn with the texels of its own upload; with a
// flush after every draw the page is the same.
uint64_t DrawUploadsBetweenDraws(bool flushEach) {
  DROVAK.clearwindow();
  DROVAK.setstate(DROVAK_STATE_ZTEST, 0);
  DROVAK.setstate(DROVAK_STATE_KEYCOLOUR, 0xFFFF00FF);
  const uint32_t small = DROVAK.talloc(8, 8, DROVAK_TEX_ARGB_4444, 0, 0);
  const uint32_t keyed = DROVAK.talloc(16, 16, DROVAK_TEX_RGB_565, 0, 0);
  int strip = 0;
  auto draw = [&](uint32_t tex, int32_t blend, int filter) {
    DROVAK.settexture(tex);
    DROVAK.setstate(DROVAK_STATE_BLEND, blend);
    DROVAK.setstate(DROVAK_STATE_FILTER, filter);
    DrawStrip(static_cast<float>(32 * strip++), 32, 3);
    if (flushEach) DROVAK.flushwindow();
  };
  for (int round = 0; round < 2; ++round) {
    for (uint16_t colour : {0xFF00, 0xF0F0, 0x800F}) {  // red, green, half-clear blue
      std::vector<uint16_t> texels(64, colour);
      texels[9] = 0x0FFF;
      DROVAK.tupdate(small, texels.data(), nullptr);
      draw(small, DROVAK_BLEND_ALPHA, round);
    }
    for (uint16_t colour : {0x07E0, 0x001F}) {
      std::vector<uint16_t> texels(256);
      for (size_t i = 0; i < texels.size(); ++i) texels[i] = i % 3 == static_cast<size_t>(round) ? 0xF81F : colour;  // magenta: the key
      DROVAK.tupdate(keyed, texels.data(), nullptr);
      draw(keyed, DROVAK_BLEND_KEY, 0);
      draw(keyed, DROVAK_BLEND_OPAQUE, 1);
    }
  }
  DROVAK.settexture(0);
  DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_OPAQUE);
  DROVAK.setstate(DROVAK_STATE_FILTER, 0);
  DROVAK.tfree(small);
  DROVAK.tfree(keyed);
  return rtest::HashRect(0, 0, 640, 32 * strip);
}

TEST_F(Raster, TexturesUploadedBetweenQueuedDrawsKeepEachUploadsTexels) {
  for (const char *lanes : {"16", "8", "1"}) {
    SCOPED_TRACE(lanes);
    ASSERT_TRUE(RestartWithLanes(lanes));
    const uint64_t queued = DrawUploadsBetweenDraws(false);
    // The second round's first strips: red, then green.
    EXPECT_EQ(rtest::Read(20, 240, 1, 1)[0], 0xF800);
    EXPECT_EQ(rtest::Read(20, 272, 1, 1)[0], 0x07E0);
    EXPECT_EQ(queued, DrawUploadsBetweenDraws(true));
  }
}

// Thousands of tiny blended squares over one small patch, a texture
// uploaded again every few hundred, as a frame's far ground and its objects:
// too little area for a part of the queue to go to the drawing threads, so
// the queue fills up and goes to them whole, again and again, while more
// squares are set up behind it. Each square lands over the ones before it
// in their order, with the texels of its own upload; with a flush after
// every square the page is the same.
uint64_t DrawQueueFulls(bool flushEach) {
  DROVAK.clearwindow();
  DROVAK.setstate(DROVAK_STATE_ZTEST, 0);
  DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_ALPHA);
  const uint32_t tex = DROVAK.talloc(4, 4, DROVAK_TEX_ARGB_4444, 0, 0);
  DROVAK.settexture(tex);
  constexpr int kSquares = 6000;  // two triangles each: the queue fills up three times
  for (int i = 0; i < kSquares; ++i) {
    if (i % 700 == 0) {
      const uint16_t shades[4] = {0x8F00, 0x80F0, 0x800F, 0xCFF0};
      std::vector<uint16_t> texels(16, shades[(i / 700) % 4]);
      texels[5] = uint16_t(0x0FFF + i);  // a clear texel
      DROVAK.tupdate(tex, texels.data(), nullptr);
    }
    const float x = float(i * 7 % 61), y = float(i * 13 % 37);
    DROVAK_vertex q[4] = {V(x, y, 0xFFFFFFFF, 0.5f, 1, 0, 0), V(x + 2, y, 0xFFFFFFFF, 0.5f, 1, 1, 0),
                          V(x + 2, y + 2, 0xFFFFFFFF, 0.5f, 1, 1, 1), V(x, y + 2, 0xFFFFFFFF, 0.5f, 1, 0, 1)};
    DROVAK.drawquad(&q[0], &q[1], &q[2], &q[3]);
    if (flushEach) DROVAK.flushwindow();
  }
  DROVAK.settexture(0);
  DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_OPAQUE);
  DROVAK.tfree(tex);
  return rtest::HashRect(0, 0, 64, 40);
}

TEST_F(Raster, FullQueuesGoToTheDrawingThreadsInTheirOrder) {
  for (const char *lanes : {"16", "8", "1"}) {
    SCOPED_TRACE(lanes);
    ASSERT_TRUE(RestartWithLanes(lanes));
    const uint64_t queued = DrawQueueFulls(false);
    EXPECT_EQ(queued, DrawQueueFulls(true));
    // Not a blank patch: the squares were drawn.
    EXPECT_NE(rtest::Read(1, 1, 1, 1)[0], 0);
  }
}

// One texture taking images in turn, as the scenery's strips share one
// record: twelve images, more than a texture keeps, uploaded in an order
// that brings some back soon, some after others pushed them out, and one
// twice running; each drawn keyed and then plain into its own strip of the
// page while the strips before wait in the queue. Then a paletted texture
// with its own palette (the same texels with another palette are another
// image) and one on the shared palette (an image that comes back after the
// shared palette changed takes the new colours). Each strip shows its own
// upload: the page is the one a flush after every draw gives, and the
// strips' colours are the images'.
uint64_t DrawImagesInTurn(bool flushEach, std::vector<uint16_t> *shown) {
  DROVAK.clearwindow();
  DROVAK.setstate(DROVAK_STATE_ZTEST, 0);
  DROVAK.setstate(DROVAK_STATE_KEYCOLOUR, 0xFFFF00FF);
  const uint32_t tex = DROVAK.talloc(32, 32, DROVAK_TEX_RGB_565, 0, 0);
  const uint32_t own = DROVAK.talloc(8, 8, DROVAK_TEX_INDEX_8, 0, 0);
  const uint32_t shared = DROVAK.talloc(8, 8, DROVAK_TEX_INDEX_8, 0, 0);
  int strip = 0;
  auto draw = [&](uint32_t t, int32_t blend) {
    DROVAK.settexture(t);
    DROVAK.setstate(DROVAK_STATE_BLEND, blend);
    DrawStrip(static_cast<float>(8 * strip++), 8, 2);
    if (flushEach) DROVAK.flushwindow();
  };
  const auto colourOf = [](int image) { return static_cast<uint16_t>(0x0841 * (image + 1)); };
  for (const int image : {0, 1, 2, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1, 11, 11, 2, 5}) {
    // The image's colour, keyed texels along a diagonal of its own.
    std::vector<uint16_t> texels(32 * 32, colourOf(image));
    for (int i = 0; i < 32; ++i) texels[size_t(i * 32 + (i + image) % 32)] = 0xF81F;
    DROVAK.tupdate(tex, texels.data(), nullptr);
    draw(tex, DROVAK_BLEND_KEY);
    draw(tex, DROVAK_BLEND_OPAQUE);
  }
  uint32_t blue[256] = {}, red[256] = {}, green[256] = {};
  blue[3] = 0xFF0000FF, red[3] = 0xFFFF0000, green[3] = 0xFF00FF00, green[4] = 0xFFFFFFFF;
  const std::vector<uint8_t> threes(64, 3), fours(64, 4);
  for (const uint32_t *palette : {blue, red, blue}) {
    DROVAK.tupdate(own, threes.data(), palette);
    draw(own, DROVAK_BLEND_OPAQUE);
  }
  DROVAK.tupdate(0, nullptr, red);
  DROVAK.tupdate(shared, threes.data(), nullptr);
  draw(shared, DROVAK_BLEND_OPAQUE);
  DROVAK.tupdate(shared, fours.data(), nullptr);
  draw(shared, DROVAK_BLEND_OPAQUE);
  DROVAK.tupdate(0, nullptr, green);
  DROVAK.tupdate(shared, threes.data(), nullptr);
  draw(shared, DROVAK_BLEND_OPAQUE);
  DROVAK.settexture(0);
  DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_OPAQUE);
  if (shown)
    for (int i = 0; i < strip; ++i) shown->push_back(rtest::Read(1, 8 * i + 4, 1, 1)[0]);
  for (const uint32_t t : {tex, own, shared}) DROVAK.tfree(t);
  return rtest::HashRect(0, 0, 640, 8 * strip);
}

TEST_F(Raster, AnImageComingBackToItsTextureDrawsItsOwnTexels) {
  for (const char *lanes : {"16", "8", "1"}) {
    SCOPED_TRACE(lanes);
    ASSERT_TRUE(RestartWithLanes(lanes));
    std::vector<uint16_t> shown;
    const uint64_t queued = DrawImagesInTurn(false, &shown);
    EXPECT_EQ(queued, DrawImagesInTurn(true, nullptr));
    const int order[] = {0, 1, 2, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1, 11, 11, 2, 5};
    ASSERT_EQ(shown.size(), 2 * std::size(order) + 6);
    for (size_t i = 0; i < std::size(order); ++i) {
      // Pixel 1 of row 4 samples texel (0, 16): never keyed.
      EXPECT_EQ(shown[2 * i], 0x0841 * (order[i] + 1)) << i;
      EXPECT_EQ(shown[2 * i + 1], 0x0841 * (order[i] + 1)) << i;
    }
    const uint16_t tail[] = {0x001F, 0xF800, 0x001F, 0xF800, 0x0000, 0x07E0};
    for (size_t i = 0; i < std::size(tail); ++i) EXPECT_EQ(shown[2 * std::size(order) + i], tail[i]) << i;
  }
}

TEST_F(Raster, ReadAndWriteRectangles) {
  std::vector<uint16_t> pattern(20 * 10);
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint16_t>(i * 2654435761u >> 7);
  ASSERT_EQ(DROVAK.writerect(100, 50, 20, 10, pattern.data()), 1);
  EXPECT_EQ(rtest::Read(100, 50, 20, 10), pattern);
  // Partly outside the page: the outside reads as 0.
  auto edge = rtest::Read(630, 0, 20, 1);
  for (int i = 10; i < 20; ++i) EXPECT_EQ(edge[i], 0);
  // Over the top-left corner, and over the right edge: only the inside is
  // written (nothing wraps onto the next row), and reads give it back with
  // the outside as 0.
  ASSERT_EQ(DROVAK.writerect(0, 100, 1, 2, std::vector<uint16_t>{0x1234, 0x1234}.data()), 1);
  ASSERT_EQ(DROVAK.writerect(-5, -3, 20, 10, pattern.data()), 1);
  ASSERT_EQ(DROVAK.writerect(630, 99, 20, 2, pattern.data()), 1);
  const std::vector<uint16_t> corner = rtest::Read(-5, -3, 20, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x)
      EXPECT_EQ(corner[y * 20 + x], x < 5 || y < 3 ? 0 : pattern[y * 20 + x]) << x << "," << y;
  const std::vector<uint16_t> right = rtest::Read(630, 99, 20, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 20; ++x) EXPECT_EQ(right[y * 20 + x], x < 10 ? pattern[y * 20 + x] : 0) << x << "," << y;
  EXPECT_EQ(rtest::Read(0, 100, 1, 2), (std::vector<uint16_t>{0x1234, 0x1234}));
  EXPECT_EQ(rtest::Read(700, 0, 4, 1), std::vector<uint16_t>(4, 0));
  // The shown page after a flip is the page drawn.
  DROVAK.pageflip();
  DROVAK.window(DROVAK_WINDOW_DISPLAY);
  EXPECT_EQ(rtest::Read(100, 50, 20, 10), pattern);
  // Locked pixels are the same page.
  DROVAK_lock *lock = DROVAK.lockwindow();
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(lock->format, DROVAK_TEX_RGB_565);
  EXPECT_EQ(lock->pitch, 640 * 2);
  EXPECT_EQ(static_cast<uint16_t *>(lock->pixels)[50 * 640 + 100], pattern[0]);
  // A triangle drawn while the page is locked is in its pixels at once.
  DROVAK_vertex t[3] = {V(0, 200), V(40, 200), V(0, 240)};
  DROVAK.drawtri(&t[0], &t[1], &t[2]);
  EXPECT_EQ(static_cast<uint16_t *>(lock->pixels)[205 * 640 + 5], kWhite);
  DROVAK.unlockwindow(lock);
}

// A clear waits with the queued triangles, so it must come out in its place
// among them and be seen by every way of reading the pages.
TEST_F(Raster, ClearsComeOutInTheirPlace) {
  const DROVAK_vertex t[3] = {V(10, 10, 0xFFFFFFFF, 0.25f), V(50, 10, 0xFFFFFFFF, 0.25f), V(10, 50, 0xFFFFFFFF, 0.25f)};
  auto readDepth = [](int x, int y) {
    DROVAK.window(DROVAK_WINDOW_DEPTH);
    const uint16_t depth = rtest::Read(x, y, 1, 1)[0];
    DROVAK.window(DROVAK_WINDOW_HIDDEN);
    return depth;
  };
  // Drawn before the clear: gone, depth and all.
  DROVAK.drawtri(&t[0], &t[1], &t[2]);
  DROVAK.clearwindow();
  EXPECT_EQ(rtest::Read(20, 20, 1, 1)[0], 0);
  EXPECT_EQ(readDepth(20, 20), 0xFFFF);
  // Drawn after it: there, on a clear page, with its depth.
  DROVAK.clearwindow();
  DROVAK.drawtri(&t[0], &t[1], &t[2]);
  EXPECT_EQ(rtest::Read(19, 20, 3, 1), std::vector<uint16_t>(3, kWhite));
  EXPECT_EQ(rtest::Read(100, 300, 2, 1), std::vector<uint16_t>(2, 0));
  EXPECT_EQ(readDepth(20, 20), 16384);
  EXPECT_EQ(readDepth(100, 300), 0xFFFF);
  // The depth picture cleared on its own leaves the colour page.
  DROVAK.window(DROVAK_WINDOW_DEPTH);
  DROVAK.clearwindow();
  DROVAK.window(DROVAK_WINDOW_HIDDEN);
  EXPECT_EQ(readDepth(20, 20), 0xFFFF);
  EXPECT_EQ(rtest::Read(20, 20, 1, 1)[0], kWhite);
  // A locked page's pixels are clear as soon as the clear returns.
  DROVAK_lock *lock = DROVAK.lockwindow();
  ASSERT_NE(lock, nullptr);
  const uint16_t *pixels = static_cast<const uint16_t *>(lock->pixels);
  EXPECT_EQ(pixels[20 * 640 + 20], kWhite);
  DROVAK.clearwindow();
  EXPECT_EQ(pixels[20 * 640 + 20], 0);
  DROVAK.unlockwindow(lock);
}

TEST_F(Raster, BadInputDrawsNothingAndCrashesNothing) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  DROVAK_vertex line[3] = {V(10, 10), V(20, 20), V(30, 30)};  // no area
  DROVAK.drawtri(&line[0], &line[1], &line[2]);
  DROVAK_vertex bad[3] = {V(nan, 10), V(20, inf), V(30, 30)};
  DROVAK.drawtri(&bad[0], &bad[1], &bad[2]);
  DROVAK.drawline(&bad[0], &bad[1]);
  EXPECT_EQ(rtest::HashRect(0, 0, 64, 64), rtest::HashRect(64, 64, 64, 64));
  auto clear = rtest::Read(0, 0, 640, 1);
  for (uint16_t p : clear) EXPECT_EQ(p, 0);

  // A huge triangle covers the whole page.
  DROVAK_vertex huge[3] = {V(-1e9f, -1e9f), V(1e9f, -1e9f), V(0, 1e9f)};
  DROVAK.drawtri(&huge[0], &huge[1], &huge[2]);
  auto all = rtest::Read(0, 0, 640, 480);
  for (size_t i = 0; i < all.size(); i += 97) EXPECT_EQ(all[i], kWhite);

  // Wild texture coordinates and a sliver with steep colour and depth
  // gradients: drawn without undefined conversions (the sanitizer build
  // checks).
  const uint32_t wild = DROVAK.talloc(8, 8, DROVAK_TEX_RGB_565, 0, 0);
  std::vector<uint16_t> texels(64, 0x1234);
  DROVAK.tupdate(wild, texels.data(), nullptr);
  DROVAK.settexture(wild);
  for (int filter = 0; filter < 2; ++filter) {
    DROVAK.setstate(DROVAK_STATE_FILTER, filter);
    DROVAK_vertex far[3] = {V(0, 0, 0xFFFFFFFF, 0.5f, 1, 1e30f, -1e30f), V(50, 0, 0xFFFFFFFF, 0.5f, 1, -3e38f, 0),
                            V(0, 50, 0xFFFFFFFF, 0.5f, 1e-30f, 7e37f, 1e20f)};
    DROVAK.drawtri(&far[0], &far[1], &far[2]);
  }
  DROVAK.settexture(0);
  DROVAK_vertex sliver[3] = {V(0, 0, 0x00000000, -1e30f), V(600, 0.0625f, 0xFFFFFFFF, 1e30f),
                             V(600, 0.125f, 0x00FFFFFF, 0.5f)};
  DROVAK.setstate(DROVAK_STATE_FOG, 1);
  static uint8_t fog[64] = {};
  DROVAK.setstate(DROVAK_STATE_FOGTABLE, reinterpret_cast<intptr_t>(fog));
  DROVAK.drawtri(&sliver[0], &sliver[1], &sliver[2]);
  DROVAK.drawline(&sliver[0], &sliver[1]);
  DROVAK.setstate(DROVAK_STATE_FOG, 0);

  // Textures: the contract's answers.
  EXPECT_EQ(DROVAK.settexture(999), 0);
  EXPECT_EQ(DROVAK.getstate(DROVAK_STATE_TEXTURE), 0);
  EXPECT_EQ(DROVAK.tupdate(999, all.data(), nullptr), 0);
  EXPECT_EQ(DROVAK.talloc(0, 16, DROVAK_TEX_RGB_565, 0, 0), 0u);
  EXPECT_EQ(DROVAK.talloc(16, 16, DROVAK_TEX_YUV_8888, 0, 0), 0u);
  EXPECT_EQ(DROVAK.talloc(4096, 16, DROVAK_TEX_RGB_565, 0, 0), 0u);
  DROVAK.tfree(999);
  const uint32_t t = DROVAK.talloc(16, 16, DROVAK_TEX_INDEX_8, 0, 0);
  ASSERT_NE(t, 0u);
  DROVAK.tfree(t);
  EXPECT_EQ(DROVAK.settexture(t), 0);
  EXPECT_EQ(DROVAK.setvideomode(9, 2, 1), 0);
  EXPECT_EQ(DROVAK.setvideomode(1, 9, 1), 0);
  EXPECT_EQ(DROVAK.window(7), 0);
}

TEST_F(Raster, PalettedTexturesFollowTheSharedPalette) {
  uint32_t palette[256] = {};
  palette[1] = 0xFFFF0000;
  ASSERT_EQ(DROVAK.tupdate(0, nullptr, palette), 1);
  const uint32_t t = DROVAK.talloc(1, 1, DROVAK_TEX_INDEX_8, 0, 0);
  const uint8_t texel = 1;
  DROVAK.tupdate(t, &texel, nullptr);
  DROVAK.settexture(t);
  DROVAK_vertex q[3] = {V(0, 0, 0xFFFFFFFF, 0.5f, 1, 0, 0), V(8, 0, 0xFFFFFFFF, 0.5f, 1, 1, 0),
                        V(0, 8, 0xFFFFFFFF, 0.5f, 1, 0, 1)};
  DROVAK.drawtri(&q[0], &q[1], &q[2]);
  EXPECT_EQ(rtest::Read(1, 1, 1, 1)[0], 0xF800);
  palette[1] = 0xFF00FF00;
  DROVAK.tupdate(0, nullptr, palette);
  DROVAK.drawtri(&q[0], &q[1], &q[2]);
  EXPECT_EQ(rtest::Read(1, 1, 1, 1)[0], 0x07E0);
  // Palettes handed over again, in turn (as each object's before it is
  // drawn, the terrain's after), and one beside them that differs in the
  // last colour alone: each draw takes the colours of the palette it was
  // drawn with, whatever was built for the texture before. Between draws a
  // read-back; the last two draws wait together in the queue.
  uint32_t blue[256] = {}, red[256] = {}, redAgain[256] = {};
  blue[1] = 0xFF0000FF, red[1] = 0xFFFF0000, redAgain[1] = 0xFFFF0000, redAgain[255] = 0xFF00FF00;
  const struct {
    const uint32_t *palette;
    uint16_t pixel;
  } turns[] = {{blue, 0x001F}, {red, 0xF800}, {blue, 0x001F}, {redAgain, 0xF800}, {palette, 0x07E0}, {red, 0xF800}};
  for (const auto &turn : turns) {
    DROVAK.tupdate(0, nullptr, turn.palette);
    DROVAK.drawtri(&q[0], &q[1], &q[2]);
    EXPECT_EQ(rtest::Read(1, 1, 1, 1)[0], turn.pixel);
  }
  const DROVAK_vertex right[3] = {V(16, 0, 0xFFFFFFFF, 0.5f, 1, 0, 0), V(24, 0, 0xFFFFFFFF, 0.5f, 1, 1, 0),
                                  V(16, 8, 0xFFFFFFFF, 0.5f, 1, 0, 1)};
  DROVAK.tupdate(0, nullptr, blue);
  DROVAK.drawtri(&q[0], &q[1], &q[2]);
  DROVAK.tupdate(0, nullptr, palette);
  DROVAK.drawtri(&right[0], &right[1], &right[2]);
  EXPECT_EQ(rtest::Read(1, 1, 1, 1)[0], 0x001F);
  EXPECT_EQ(rtest::Read(17, 1, 1, 1)[0], 0x07E0);
}

TEST_F(Raster, MeshesAndFansFollowTheirIndexLists) {
  // The square (4, 4)-(20, 20) as vertices 1..4 of an array whose vertex 0
  // lies elsewhere, drawn by each list entry; every pixel once.
  const DROVAK_vertex v[5] = {V(100, 100), V(4, 4), V(20, 4), V(20, 20), V(4, 20)};
  const uint32_t tris[6] = {1, 2, 3, 1, 3, 4}, quad[4] = {1, 2, 3, 4}, fan[4] = {1, 2, 3, 4};
  struct Case {
    const char *name;
    int32_t (*entry)(int32_t, const DROVAK_vertex *, const uint32_t *);
    int32_t count;
    const uint32_t *indices;
  } cases[] = {
      {"trimesh", DROVAK.drawtrimesh, 2, tris},
      {"quadmesh", DROVAK.drawquadmesh, 1, quad},
      {"trifan", DROVAK.drawtrifan, 2, fan},  // a polygon of 4 vertices: 2 triangles
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DROVAK.clearwindow();
    EXPECT_EQ(c.entry(c.count, v, c.indices), 1);
    auto px = rtest::Read(0, 0, 24, 24);
    int covered = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) {
        const bool inside = x >= 4 && x < 20 && y >= 4 && y < 20;
        covered += px[y * 24 + x] != 0;
        EXPECT_EQ(px[y * 24 + x] != 0, inside) << x << "," << y;
      }
    EXPECT_EQ(covered, 16 * 16);
  }
}

TEST_F(Raster, WideSpansHaveNoLengthLimit) {
  // 1600-wide mode: one triangle spanning the whole width draws every column.
  ASSERT_EQ(DROVAK.setvideomode(5, 1, 0), 1);
  DROVAK.window(DROVAK_WINDOW_HIDDEN);
  DROVAK_vertex a = V(0, 0), b = V(1600, 0), c = V(0, 4);
  DROVAK.drawtri(&a, &b, &c);
  auto row = rtest::Read(0, 0, 1600, 1);
  for (uint16_t p : row) ASSERT_EQ(p, kWhite);
}

}  // namespace
