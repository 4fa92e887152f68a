// The 2-D primitives through the renderer module: what reaches its draw
// entries, and what the read-back gives.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "hw_fixture.h"
#include "scene/hardware/hw_prims.h"

using namespace hwtest;

namespace {

// A texture record as the manager would lend it: in use for its key, the
// image covering `extent` of a texture of `side` texels.
struct FakeTexture {
  TexturePool pool;
  TextureRecord record;
  FakeTexture(int side, float uExtent, float vExtent, uint32_t key = 77) {
    pool.widthLess1 = pool.heightLess1 = uint8_t(side - 1);
    record.inUse = 1;
    record.key = key;
    record.uExtent = uExtent;
    record.vExtent = vExtent;
    record.pool = &pool;
  }
};

using Prims = HwTest;

TEST_P(Prims, ClippedRectanglesAndTheirTextureCoordinates) {
  FakeTexture t(64, 0.5f, 1.0f);
  const JW_Rect clip = {100, 100, 300, 300};
  struct Case {
    const char *what;
    JW_Rect rect;
    uint32_t flipV;
    bool drawn;
    float x0, y0, x1, y1, u0, v0, u1, v1;
  } cases[] = {
      {"inside", {120, 120, 220, 170}, 0, true, 120, 120, 220, 170, 0, 0, 0.5f, 1},
      {"cut left by a quarter", {50, 120, 250, 170}, 0, true, 100, 120, 250, 170, 0.125f, 0, 0.5f, 1},
      {"cut at the top, flipped", {120, 50, 220, 250}, 1, true, 120, 100, 220, 250, 0, 0.75f, 0.5f, 0},
      {"cut right and bottom", {250, 250, 350, 350}, 0, true, 250, 250, 300, 300, 0, 0, 0.25f, 0.5f},
      {"cut at the bottom, flipped", {200, 250, 220, 350}, 1, true, 200, 250, 220, 300, 0, 1, 0.5f, 0.5f},
      {"wholly left", {0, 120, 60, 170}, 0, false},
      {"right edge on the clip's left", {40, 120, 100, 170}, 0, false},
      {"wholly below", {120, 300, 220, 400}, 0, false},
  };
  for (const Case &c : cases) {
    Calls().clear();
    DrawSpriteClipped(c.rect, 0.5f, &t.record, clip, 0xFFFFFFFFu, c.flipV);
    ASSERT_EQ(Count("drawquad"), c.drawn ? 1u : 0u) << c.what;
    if (!c.drawn) continue;
    const std::vector<DROVAK_vertex> q = LastOf("drawquad").v;
    ASSERT_EQ(q.size(), 4u);
    EXPECT_FLOAT_EQ(q[0].x, c.x0) << c.what;
    EXPECT_FLOAT_EQ(q[0].y, c.y0) << c.what;
    EXPECT_FLOAT_EQ(q[2].x, c.x1) << c.what;
    EXPECT_FLOAT_EQ(q[2].y, c.y1) << c.what;
    EXPECT_NEAR(q[0].u, c.u0, 1e-6) << c.what;
    EXPECT_NEAR(q[0].v, c.v0, 1e-6) << c.what;
    EXPECT_NEAR(q[2].u, c.u1, 1e-6) << c.what;
    EXPECT_NEAR(q[2].v, c.v1, 1e-6) << c.what;
  }
  // Explicit coordinates cut halfway on the left start halfway between them.
  Calls().clear();
  DrawTexturedRectClipped({0, 120, 200, 170}, 0.5f, &t.record, clip, 0xFFFFFFFFu, 0.25f, 0.0f, 0.75f, 1.0f);
  ASSERT_EQ(Count("drawquad"), 1u);
  EXPECT_FLOAT_EQ(LastOf("drawquad").v.at(0).u, 0.5f);
  EXPECT_FLOAT_EQ(LastOf("drawquad").v.at(1).u, 0.75f);
  // A record that does not hold its key draws nothing.
  t.record.inUse = 0;
  Calls().clear();
  DrawSpriteClipped({120, 120, 220, 170}, 0.5f, &t.record, clip, 0xFFFFFFFFu, 0);
  EXPECT_EQ(Count("drawquad"), 0u);
}

TEST_P(Prims, CroppedTexturesAndDepth) {
  FakeTexture t(64, 1.0f, 1.0f);
  DrawTextureCropped({10, 10, 42, 26}, 0.25f, &t.record);  // 32 x 16 of 64 x 64
  ASSERT_EQ(Count("drawquad"), 1u);
  const std::vector<DROVAK_vertex> q = LastOf("drawquad").v;
    ASSERT_EQ(q.size(), 4u);
  EXPECT_FLOAT_EQ(q[2].u, 0.5f);
  EXPECT_FLOAT_EQ(q[2].v, 0.25f);
  EXPECT_EQ(q[0].colour, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(q[0].rhw, 1.0f / (0.25f * 65535.0f));
  EXPECT_EQ(RhwForDepth(0.0f), 10000000.0f);
  // The quad of any shape caps rhw at the far end; a quad with no extent
  // or wholly outside is dropped.
  Calls().clear();
  const float far[4][3] = {{10, 10, 0.99999f}, {50, 10, 0.99999f}, {50, 50, 0.99999f}, {10, 50, 0.99999f}};
  DrawTexturedQuad3D(&t.record, far, 0xFFFFFFFFu, 1);
  ASSERT_EQ(Count("drawquad"), 1u);
  EXPECT_FLOAT_EQ(LastOf("drawquad").v.at(0).rhw, 1.0f / 65535.0f);
  EXPECT_FLOAT_EQ(LastOf("drawquad").v.at(0).v, 1.0f);  // flipped
  const float flat[4][3] = {{50, 10, 0.5f}, {10, 10, 0.5f}, {10, 50, 0.5f}, {50, 50, 0.5f}};
  const float away[4][3] = {{-50, 10, 0.5f}, {-10, 10, 0.5f}, {-10, 50, 0.5f}, {-50, 50, 0.5f}};
  Calls().clear();
  DrawTexturedQuad3D(&t.record, flat, 0xFFFFFFFFu, 0);
  DrawTexturedQuad3D(&t.record, away, 0xFFFFFFFFu, 0);
  EXPECT_EQ(Count("drawquad"), 0u);
}

TEST_P(Prims, LinesAndFilledQuads) {
  DrawLine3D(-10, 5, -20, 50, 0.5f, 0xFFFF0000u);  // both beyond the left edge
  EXPECT_EQ(Count("drawline"), 0u);
  DrawLine3D(10, 5, 20, 50, 0.5f, 0xFFFF0000u);
  EXPECT_EQ(Count("drawline"), 1u);
  EXPECT_EQ(StateValues(DROVAK_STATE_TEXTURE), (std::vector<intptr_t>{0, 0}));
  DrawFilledQuad(5, 6, 0.5f, 10, 20, 0xFF00FF00u);
  const std::vector<DROVAK_vertex> q = LastOf("drawquad").v;
    ASSERT_EQ(q.size(), 4u);
  EXPECT_FLOAT_EQ(q[2].x, 15.0f);
  EXPECT_FLOAT_EQ(q[2].y, 26.0f);
  EXPECT_EQ(q[3].colour, 0xFF00FF00u);
}

TEST_P(Prims, TiledColumnsInMeshesOfNineteen) {
  JW_Rect rect = {-30, 10, 200, 50};  // clamped to the screen in place
  DrawTiledRect(&rect, 0.5f, 0xFF808080u, 64, 64, 0);
  EXPECT_EQ(rect.left, 0);
  ASSERT_EQ(Count("drawquadmesh"), 4u);  // three columns of 64 and one of 8
  const Call last = LastOf("drawquadmesh");
  EXPECT_EQ(last.a, 1);
  EXPECT_FLOAT_EQ(last.v[1].u, 0.125f);
  EXPECT_FLOAT_EQ(last.v[2].v, 40.0f / 64.0f);
  // A column of 600 pixels in 16-pixel tiles: 38 tiles, two meshes.
  Calls().clear();
  rect = {0, 0, 16, 600};
  DrawTiledRect(&rect, 0.5f, 0xFF808080u, 16, 16, 0xFF112233u);
  ASSERT_EQ(Count("drawquadmesh"), 2u);
  EXPECT_EQ(Calls()[0].a + Calls()[1].a, 38);
  EXPECT_EQ(Calls()[1].v.back().y, 600.0f);
  EXPECT_EQ(Calls()[0].v[0].colour, 0xFF112233u);
  rect = {900, 0, 1000, 50};
  Calls().clear();
  DrawTiledRect(&rect, 0.5f, 0xFF808080u, 16, 16, 0);
  EXPECT_EQ(Count("drawquadmesh"), 0u);
}

TEST_P(Prims, ReadBackByModeAndFormat) {
  DrawFilledQuad(0, 0, 0.5f, 800, 600, 0xFF0000FFu);
  DrawFilledQuad(100, 100, 0.5f, 50, 50, 0xFFFF0000u);
  std::vector<uint16_t> image(800 * 600, 0);
  ReadScreenRect({0, 0, 800, 600}, 800, 600, image.data(), 0);
  EXPECT_EQ(image[120 * 800 + 120], 0xF800);
  EXPECT_EQ(image[10], 0x001F);
  // A rectangle that does not span whole rows reads row by row; one below
  // the image reads nothing.
  Calls().clear();
  std::vector<uint16_t> part(200 * 200, 0);
  ReadScreenRect({90, 90, 300, 110}, 200, 200, part.data(), 0);
  const size_t reads = Count("readrect");
  EXPECT_TRUE(reads == 20u || reads == 0u);  // 0: the window is 1555 and copied locked
  EXPECT_EQ(part[100 * 200 + 120], 0xF800);
  EXPECT_EQ(part[100 * 200 + 90], 0x001F);
  EXPECT_EQ(part[50 * 200 + 120], 0);
  Calls().clear();
  ReadScreenRect({0, 200, 10, 210}, 200, 200, part.data(), 0);
  EXPECT_EQ(Count("readrect"), 0u);
  // The depth buffer is always read through the renderer.
  Calls().clear();
  DROVAK.window(DROVAK_WINDOW_DEPTH);
  ReadScreenRect({0, 0, 800, 4}, 800, 600, image.data(), 1);
  EXPECT_EQ(Count("readrect"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Prims, ::testing::Values(1, 4));

}  // namespace
