// 2-D polygons and faded shapes drawn on a window of the software renderer.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/cora/blit.h"
#include "gfx/cora/gfx_report.h"
#include "gfx/cora/window.h"
#include "gfx/drovak/drovak.h"
#include "gfx/drovak/texchop.h"
#include "gfx/raster/scaled.h"
#include "renderer_test_util.h"

namespace {

// One recorded drawtrifan call, with the states in force when it was made. Vertices and indices
// are copies, so a test can look at them after the call has returned.
struct Fan {
  int32_t count;
  std::vector<DROVAK_vertex> vertices;
  std::vector<uint32_t> indices;
  intptr_t filter, blend, texture;
};
std::vector<Fan> gFans;
int32_t (*gModuleFan)(int32_t, const DROVAK_vertex *, const uint32_t *);
// Takes the place of the module's drawtrifan: records the call, then forwards it so the pixels are
// still drawn. A fan of 3 triangles has 5 corners, hence count + 2. Vertices are copied from the
// front of v, not through idx, which suits fans whose indices stay below count + 2.
int32_t RecordFan(int32_t count, const DROVAK_vertex *v, const uint32_t *idx) {
  gFans.push_back({count, std::vector<DROVAK_vertex>(v, v + count + 2), std::vector<uint32_t>(idx, idx + count + 2),
                   DROVAK.getstate(DROVAK_STATE_FILTER), DROVAK.getstate(DROVAK_STATE_BLEND),
                   DROVAK.getstate(DROVAK_STATE_TEXTURE)});
  return gModuleFan(count, v, idx);
}

class RendererPolygons : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rtest::StartSoftware());
    // The hidden page as an unlocked renderer target.
    WINDOW_current = WINDOW{};
    WINDOW_current.tag = WINDOW_TAG;
    WINDOW_current.width = 640;
    WINDOW_current.height = 480;
    WINDOW_current.type = SHAPE_TYPE_565;
    WINDOW_current.depth = WINDOW_current.storagedepth = 16;
    WINDOW_current.drovakid = WINDOW_HIDDENPAGE;
    WINDOW_current.clipright = 640;
    WINDOW_current.clipbottom = 480;
    // Saved and replaced only once StartSoftware has succeeded; TearDown puts the entry back
    // before the module stops. gFans is global, so it is emptied for each test.
    gModuleFan = DROVAK.drawtrifan;
    DROVAK.drawtrifan = RecordFan;
    gFans.clear();
  }
  void TearDown() override {
    DROVAK.drawtrifan = gModuleFan;
    WINDOW_current = WINDOW{};
    rtest::StopSoftware();
  }
};

TEST_F(RendererPolygons, FanOfTheOutlineWithStatesRestored) {
  const uint32_t texture = DROVAK.talloc(8, 8, DROVAK_TEX_RGB_565, 0, 0);
  ASSERT_NE(texture, 0u);
  // These three states differ from what the polygon is expected to draw with, so both the switch
  // during the call and the restoring after it show up.
  DROVAK.setstate(DROVAK_STATE_TEXTURE, texture);
  DROVAK.setstate(DROVAK_STATE_FILTER, 1);
  DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_ALPHA);
  const int32_t pentagon[] = {20, 10, 40, 10, 50, 30, 30, 40, 10, 30};
  EXPECT_EQ(GRAPH_drawpoly(0xFFFF0000, 5, pentagon), 1);
  ASSERT_EQ(gFans.size(), 1u);
  const Fan &fan = gFans[0];
  EXPECT_EQ(fan.count, 3);  // n - 2 triangles
  EXPECT_EQ(fan.filter, 0);
  EXPECT_EQ(fan.blend, DROVAK_BLEND_OPAQUE);
  EXPECT_EQ(fan.texture, 0);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(fan.indices[i], uint32_t(i));
    EXPECT_EQ(fan.vertices[i].x, float(pentagon[2 * i]));
    EXPECT_EQ(fan.vertices[i].y, float(pentagon[2 * i + 1]));
    EXPECT_EQ(fan.vertices[i].colour, 0xFFFF0000u);
    EXPECT_EQ(fan.vertices[i].rhw, 1.0f);
  }
  EXPECT_EQ(DROVAK.getstate(DROVAK_STATE_FILTER), 1);
  EXPECT_EQ(DROVAK.getstate(DROVAK_STATE_BLEND), DROVAK_BLEND_ALPHA);
  EXPECT_EQ(DROVAK.getstate(DROVAK_STATE_TEXTURE), intptr_t(texture));
  // Unbound first, so the texture is not the current one when it is freed.
  DROVAK.setstate(DROVAK_STATE_TEXTURE, 0);
  DROVAK.tfree(texture);
  // The polygon's pixels are on the page; outside it nothing.
  EXPECT_EQ(rtest::Read(25, 15, 10, 1), std::vector<uint16_t>(10, 0xF800));
  // Row 35 crosses the lower point, where the outline spans about x 20 to 40, so pixels 28 to 31
  // are well inside.
  EXPECT_EQ(rtest::Read(28, 35, 4, 1), std::vector<uint16_t>(4, 0xF800));
  EXPECT_EQ(rtest::Read(5, 5, 10, 1), std::vector<uint16_t>(10, 0));
  EXPECT_EQ(rtest::Read(50, 10, 4, 1), std::vector<uint16_t>(4, 0));
}

TEST_F(RendererPolygons, DarkeningHalvesTheAlphaAndKeepsTheBlending) {
  DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_ALPHA);
  const int32_t square[] = {0, 0, 8, 0, 8, 8, 0, 8};
  EXPECT_EQ(GRAPH_drawpolydarken(0xFF204060, 4, square), 1);
  EXPECT_EQ(GRAPH_drawpolyshadowv(4, square), 1);
  ASSERT_EQ(gFans.size(), 2u);
  // Alpha 0xFF halves to 0x7F, rounding down, while the colour bytes 204060 stay.
  EXPECT_EQ(gFans[0].vertices[0].colour, 0x7F204060u);
  EXPECT_EQ(gFans[0].blend, DROVAK_BLEND_ALPHA);
  // The shadow call is given no colour, and its last corner carries 0, alpha included.
  EXPECT_EQ(gFans[1].vertices[3].colour, 0u);
  EXPECT_EQ(DROVAK.getstate(DROVAK_STATE_BLEND), DROVAK_BLEND_ALPHA);
}

std::vector<uint32_t> gQuadColours;
int32_t (*gModuleQuad)(const DROVAK_vertex *, const DROVAK_vertex *, const DROVAK_vertex *, const DROVAK_vertex *);
// Keeps the first corner's colour alone, then passes the quad on to the module so that the page
// can be read afterwards.
int32_t RecordQuad(const DROVAK_vertex *a, const DROVAK_vertex *b, const DROVAK_vertex *c, const DROVAK_vertex *d) {
  gQuadColours.push_back(a->colour);
  return gModuleQuad(a, b, c, d);
}

TEST_F(RendererPolygons, FadedShapeThroughTheStagingTiles) {
  TEXCHOP_installprims();
  SHAPE *white = SHAPE_create(4, 4, 565, 0);
  ASSERT_NE(white, nullptr);
  for (int i = 0; i < 16; ++i) reinterpret_cast<uint16_t *>(white->data())[i] = 0xFFFF;
  gModuleQuad = DROVAK.drawquad;
  DROVAK.drawquad = RecordQuad;
  gQuadColours.clear();
  DROVAK.setstate(DROVAK_STATE_BLEND, DROVAK_BLEND_KEY);
  EXPECT_EQ(SHAPE_blendfaded(white, 8, 8, 128), 1);
  // Put back before the assertions: a failing ASSERT leaves the test at once, and TearDown
  // restores drawtrifan but not drawquad.
  DROVAK.drawquad = gModuleQuad;
  ASSERT_EQ(gQuadColours.size(), 1u);
  EXPECT_EQ(gQuadColours[0], 0x80FFFFFFu);
  EXPECT_EQ(TEXCHOP_vertexcolour, 0xFFFFFFFFu);
  EXPECT_EQ(DROVAK.getstate(DROVAK_STATE_BLEND), DROVAK_BLEND_KEY);
  // Half of white over black: neither black nor white.
  const uint16_t p = rtest::Read(9, 9, 1, 1)[0];
  // Red is the top five bits: white is 31 and 128/255 of it about 16, so the bounds leave room for
  // rounding.
  EXPECT_GT(p >> 11, 8);
  EXPECT_LT(p >> 11, 24);
  EXPECT_EQ(rtest::Read(7, 7, 1, 1)[0], 0);
  TEXCHOP_dropstaging();
  GFX_free(white);
}

}  // namespace
