// The scenery rings of the parkland course's hole 14 through the renderer
// module: the ring images the course load turned into textures stay
// locked and drawable, and with fog on the rings are drawn in two passes,
// every unmirrored quad before any mirrored one.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "course/holes/hole_inf.h"
#include "course/terrain.h"
#include "gfx/shapes/brush.h"
#include "hole_view.h"
#include "hw_fixture.h"
#include "platform/platform.h"
#include "scene/scenery/scenery_layers.h"

namespace {

using namespace hwtest;

constexpr int32_t kSceneryHole = 14;

// The clipper hands the pieces of a quad cut by the picture's edge on as
// triangle meshes: noted with their first vertex.
int32_t (*gRealTrimesh)(int32_t, const DROVAK_vertex *, const uint32_t *) = nullptr;
int32_t RecDrawtrimesh(int32_t count, const DROVAK_vertex *v, const uint32_t *indices) {
  Note("drawtrimesh", count, 0, &v[indices ? indices[0] : 0], 1);
  return gRealTrimesh(count, v, indices);
}

class SceneryHw : public HwTest {
 protected:
  void SetUp() override {
    HwTest::SetUp();
    if (IsSkipped()) return;
    dir_ = std::filesystem::temp_directory_path() / ("qrl_sceneryhw_" + std::to_string(PLAT_GetProcessId()));
    OpenSampleHole(dir_, kSceneryHole);
    gRealTrimesh = DROVAK.drawtrimesh;
    DROVAK.drawtrimesh = RecDrawtrimesh;
    colour_ = WINDOW_make(800, 600, 16, GFX_defaultblockflags());
    page_.window = colour_;
    page_.bounds = gScreenRect;
  }
  void TearDown() override {
    if (!IsSkipped()) {
      gFogDensity = 0;
      gHwScene.waterPlane = 0;
      DROVAK.drawtrimesh = gRealTrimesh;
      if (colour_) WINDOW_destroy(colour_);
      CloseSampleHole(dir_);
    }
    HwTest::TearDown();
  }
  // The main view on the first tee, looking over the pond.
  static ViewProjection &TeeView() {
    float x = 0, y = 0;
    EXPECT_TRUE(render_hole::TeePoint(0, x, y));
    ViewProjection &v = gMainView;
    v.SetViewport(gScreenRect, nullptr, 0, 0);
    v.SetHeading(32768);
    v.focusX = x, v.focusY = y;
    v.baseHeight = TerrainHeightAt(x, y);
    v.UpdateTransform();
    return v;
  }
  // Whether each quad or triangle handed to the module belongs to the
  // mirror: mirrored strips and their fills stand nearer than the far
  // plane's unmirrored ones.
  static std::vector<bool> DrawnMirrored() {
    std::vector<bool> out;
    for (const Call &c : Calls())
      if ((c.name == "drawquad" || c.name == "drawtri" || c.name == "drawtrimesh") && !c.v.empty())
        out.push_back(c.v[0].z < 0.9999f);
    return out;
  }
  std::filesystem::path dir_;
  WINDOW *colour_ = nullptr;
  JW_GraphicsWorld page_{};
};

TEST_P(SceneryHw, RingImagesStayLockedAsDirectColourTextures) {
  ASSERT_NE(gHoleSettings.scenery, 0) << "the sample hole has scenery";
  const int32_t count = gSceneryGroup1Count + gSceneryGroup2Count;
  ASSERT_GT(gSceneryGroup1Count, 0);
  ASSERT_GT(gSceneryGroup2Count, 0);
  for (int32_t i = 0; i < count; ++i) {
    const Brush &b = gSceneryImages[i];
    ASSERT_NE(b.image, nullptr) << "image " << i << " lost its lock in the conversion";
    EXPECT_EQ(SHAPE_depth(b.image), 16) << i;
    EXPECT_EQ(b.image->width(), b.image->height()) << i;
  }
  ASSERT_NE(gSceneryMainLayer, nullptr);
  ASSERT_NE(gSceneryOverlayLayer, nullptr);
  // The rings are drawn across the view: main, overlay (with its fill
  // above) and sky strips, each with its texture.
  ViewProjection &view = TeeView();
  Calls().clear();
  DrawSceneryLayersFogged(&view, &page_, nullptr, gScreenRect, 300, 0, 300);
  EXPECT_GE(DrawnMirrored().size(), 9u);
  EXPECT_GE(Count("settexture"), 9u);
}

TEST_P(SceneryHw, FogDrawsEveryUnmirroredQuadBeforeTheMirror) {
  ViewProjection &view = TeeView();
  gHwScene.waterPlane = 1;
  struct Case {
    int32_t fog;
    bool split;
  };
  for (const Case c : {Case{0, false}, Case{2, true}}) {
    gFogDensity = c.fog;
    Calls().clear();
    DrawSceneryLayersFogged(&view, &page_, nullptr, gScreenRect, 300, 1, 310);
    const std::vector<bool> mirrored = DrawnMirrored();
    size_t firstMirror = mirrored.size(), lastPlain = 0, plain = 0, mirror = 0;
    for (size_t k = 0; k < mirrored.size(); ++k) {
      if (mirrored[k]) {
        ++mirror;
        firstMirror = std::min(firstMirror, k);
      } else {
        ++plain;
        lastPlain = k;
      }
    }
    ASSERT_GT(plain, 0u) << c.fog;
    ASSERT_GT(mirror, 0u) << c.fog;
    // Fog: the whole normal pass, then the whole reflection pass. Without
    // it each strip's mirror follows the strip.
    EXPECT_EQ(lastPlain < firstMirror, c.split) << "fog " << c.fog;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SceneryHw, ::testing::Values(4));

}  // namespace
