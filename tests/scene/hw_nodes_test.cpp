// Node builders and draw handlers over the renderer module: buckets, sky
// and scenery nodes, object quads, terrain and shadow tiles, billboards and
// the object meshes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "course/holes/hole_inf.h"
#include "hw_fixture.h"
#include "scene/hardware/hw_draw.h"
#include "scene/hardware/hw_prims.h"
#include "scene/tile_compose.h"

using namespace hwtest;

namespace {

// Runs the scene's node builders and draw handlers under renderer kinds 1 and 4 and checks what
// they leave behind. The fixture resets the shared scene state. A test then either emits nodes
// into the arena and inspects the draw lists and the write position, or fills a node on the stack,
// calls its handler and reads the recorded renderer calls. Those calls accumulate until
// Calls().clear(), so a count covers everything since the last clear. Globals such as the hole
// objects and the texture format bytes outlive a test, which is why tests that change them put
// them back.
std::vector<DrawNode *> gBandsDrawn;
uint32_t RecordBand(DrawNode *node) {
  gBandsDrawn.push_back(node);
  return sizeof(SkyRectNode);
}

// An 8-bit image with a 32-bit colour table chained behind it.
struct TestImage {
  // One block holds a header, w * h index bytes, a second header and 256 four-byte entries, which
  // is the 1024 in the size. The fill value only matters for the index bytes; both headers and the
  // table are overwritten.
  std::vector<uint8_t> bytes;
  SHAPE *shape() { return reinterpret_cast<SHAPE *>(bytes.data()); }
  TestImage(int w, int h, uint8_t fill) : bytes(SHAPE_HEADERSIZE + size_t(w) * h + SHAPE_HEADERSIZE + 1024, fill) {
    std::memset(bytes.data(), 0, SHAPE_HEADERSIZE);
    shape()->settype(SHAPE_TYPE_8), shape()->setwidth(w), shape()->setheight(h);
    const size_t clut = SHAPE_HEADERSIZE + size_t(w) * h;
    // The link is a byte offset from the image's own header: SHAPE_HEADERSIZE + 4096 for a 64 x 64
    // image.
    shape()->setnext(uint32_t(clut));
    auto *c = reinterpret_cast<SHAPE *>(bytes.data() + clut);
    std::memset(c->b, 0, SHAPE_HEADERSIZE);
    c->settype(SHAPE_CLUT_8888), c->setwidth(256), c->setheight(1);
    for (int i = 0; i < 256; ++i) {
      // Entry 5 becomes 0xFF050A0F. For high entries the product carries out of 24 bits (entry 255
      // gives 0x010100FD), but only into alpha bits that are already set, so every entry stays
      // opaque.
      const uint32_t colour = 0xFF000000u | uint32_t(i) * 0x010203u;
      std::memcpy(c->data() + 4 * i, &colour, 4);
    }
  }
  // The anchor is the bottom centre, so a sprite stands upward from its base point. The brush only
  // points into this object's bytes, so the TestImage has to outlive every use of the brush.
  void Into(Brush &b) {
    b = Brush{};
    b.width = shape()->width(), b.height = shape()->height();
    b.anchorX = b.width / 2, b.anchorY = b.height;
    b.depth = 8, b.valid = 1;
    b.image = shape();
  }
};

class Nodes : public HwTest {
 protected:
  void SetUp() override {
    HwTest::SetUp();
    // Returning from the base SetUp does not end this one, so a skip has to be checked here before
    // the scene buffers are touched.
    if (IsSkipped()) return;
    ASSERT_EQ(AllocHardwareSceneBuffers(), 0);
    // The two pointers are carried across the reset, which would otherwise null them while their
    // buffers are still allocated.
    float *columns = gHwScene.columns, *rows = gHwScene.rows;
    gHwScene = HardwareSceneState{};
    gHwScene.columns = columns, gHwScene.rows = rows;
    gHwScene.rect = gScreenRect;
    // The order is left, right, top, bottom, unlike the left, top, right, bottom of a JW_Rect.
    gHwScene.rectF[0] = 0, gHwScene.rectF[1] = 800, gHwScene.rectF[2] = 0, gHwScene.rectF[3] = 600;
    gHwScene.depthLo = 0.1f, gHwScene.depthSpan = 0.8f;
    gHwScene.waterTopY = 600;
    // Each ramp entry carries its own index in the low byte, so a test can recover a vertex's
    // shade with colour & 0xFF.
    for (int i = 0; i < 16; ++i) gShadeRamp[i] = 0xFF000000u | uint32_t(i);
    for (int i = 0; i < kTerrainTextureCount; ++i) {
      gTerrainTextures[i] = TerrainTextureRecord{};
      // An identity mapping: surface number 3 ends in bucket 3, which lets the tests name buckets
      // by the surface they passed in.
      gTerrainTextures[i].textureNumber = uint16_t(i);
    }
    gSkyOperations = {};
    gSkyOperations.drawBand = RecordBand;
    gBandsDrawn.clear();
  }
  void TearDown() override {
    FreeHardwareSceneBuffers();
    gSkyOperations = {};
    HwTest::TearDown();
  }
  // A quad at the write position.
  static QuadNode *Quad(float x, float y, float w, float h, uint8_t shade = 15) {
    // The quad is written into arena space that is not yet claimed. The caller passes the
    // emitter's returned size to ArenaAdvance; until then another Quad() would overwrite the same
    // bytes. Corners run clockwise from the top left.
    auto *q = static_cast<QuadNode *>(ArenaWritePosition());
    const float xs[4] = {x, x + w, x + w, x}, ys[4] = {y, y, y + h, y + h};
    for (int i = 0; i < 4; ++i) q->v[i] = MakeVertex(xs[i], ys[i], 0.5f, 0), q->shades[i] = shade;
    return q;
  }
};

TEST_P(Nodes, BucketsSingleQuadsAndTheArenaEnd) {
  // A bucket holds 64 quads, so the 65th opens a second one that becomes current and links back to
  // the full one. The x positions run from 10 to 74, so none is clipped.
  for (int i = 0; i < 65; ++i) ArenaAdvance(EmitTerrainQuad(Quad(10.0f + i, 10, 5, 5), 3, 0));
  ASSERT_NE(gDrawLists.buckets[3], nullptr);
  EXPECT_EQ(gDrawLists.buckets[3]->count, 1u);
  ASSERT_NE(gDrawLists.buckets[3]->previous, nullptr);
  EXPECT_EQ(gDrawLists.buckets[3]->previous->count, 64u);
  EXPECT_EQ(gDrawLists.cost, 65 * kCostBucketQuad);
  // Two buckets account for all the arena used: a quad copied into a bucket keeps no space of its
  // own.
  EXPECT_EQ(gDrawLists.write, 2 * sizeof(TextureBucket));
  // A quad crossing the edge becomes a clipped node; outside, nothing.
  ArenaAdvance(EmitTerrainQuad(Quad(-2, 10, 5, 5), 3, 0));
  EXPECT_EQ(gDrawLists.terrain.head->handler, &DrawCallbackQuadNode);
  EXPECT_EQ(EmitTerrainQuad(Quad(-20, 10, 5, 5), 3, 0), 0u);
  // Near the end a new bucket does not fit: a single textured quad.
  ArenaAdvance(kNodeArenaBytes - sizeof(TextureBucket) / 2 - gDrawLists.write);
  const uint32_t at = gDrawLists.write;
  gDrawLists.buckets[4] = nullptr;
  EXPECT_EQ(EmitTerrainQuad(Quad(10, 10, 5, 5), 4, 0), sizeof(TexturedQuadNode));
  EXPECT_EQ(gDrawLists.terrain.tail->handler, &DrawTexturedQuadNode);
  EXPECT_EQ(gDrawLists.buckets[4], nullptr);
  // At the very end nothing is written past it.
  gDrawLists.write = kNodeArenaBytes - 8;
  EXPECT_EQ(ArenaReserve(sizeof(UntexturedQuadNode)), nullptr);
  EmitSceneryQuad(0, 10, 10, 0, 0, 10, 0, 1, 0.5f, 3, 7);
  EmitSkyRectNode(0, {0, 0, 10, 10}, 0, 0);
  EXPECT_EQ(gDrawLists.write, kNodeArenaBytes - 8);
  (void)at;
}

TEST_P(Nodes, SkyRectanglesAndTheKeyPass) {
  EmitSkyRectNode(2, {0, -50, 800, -10}, 1, 2);  // above the picture
  EXPECT_EQ(gDrawLists.terrain.head, nullptr);
  EXPECT_TRUE(gBandsDrawn.empty());
  // Surface 2 gets a colour only for this call; it and the fog density are reset before the first
  // expectation.
  gHoleSurfaceColours[2][0] = 5;
  gHwScene.keyPassPending = 1;
  gFogDensity = 1;
  EmitSkyRectNode(2, {-10, 500, 900, 700}, 1, 2);
  gFogDensity = 0;
  gHoleSurfaceColours[2][0] = 0;
  EXPECT_EQ(gHwScene.waterDrawn, 1u);
  // Exactly one fog change is recorded, switching it off.
  EXPECT_EQ(StateValues(DROVAK_STATE_FOG), std::vector<intptr_t>{0});
  if (GetParam() == 4) {
    // The direct-colour renderer draws it at once; the arena does not move.
    ASSERT_EQ(gBandsDrawn.size(), 1u);
    EXPECT_EQ(gDrawLists.write, 0u);
    EXPECT_EQ(gDrawLists.terrain.head, nullptr);
  } else {
    EXPECT_TRUE(gBandsDrawn.empty());
    EXPECT_EQ(gDrawLists.write, sizeof(SkyRectNode));
    ASSERT_NE(gDrawLists.terrain.head, nullptr);
  }
  // Valid for both kinds: even when the band is drawn at once, the node was first built at the
  // arena's start and its bytes remain there. The rectangle is clipped to the picture, so left -10
  // becomes 0 and bottom 700 becomes 600.
  const auto *node = reinterpret_cast<const SkyRectNode *>(gDrawLists.arena);
  EXPECT_EQ(node->rect.left, 0);
  EXPECT_EQ(node->rect.bottom, 600);
}

std::vector<std::string> gSkyStates;
void SkyBefore(DrawNode *) { gSkyStates.push_back("before"); }
void SkyAfter(DrawNode *) { gSkyStates.push_back("after"); }
void SkyRestore(DrawNode *) { gSkyStates.push_back("restore"); }

TEST_P(Nodes, SkyBandsRunTheSkyStatesOnceAndMirrorOverWater) {
  gSkyOperations.before = SkyBefore, gSkyOperations.after = SkyAfter;
  gSkyOperations.paletteRestore = SkyRestore;
  gSkyStates.clear();
  TestImage image(64, 64, 5);
  Brush sky{};
  image.Into(sky);
  DrawSkyTextureBand(&sky, {0, 0, 400, 100}, 50, 0.99f);
  DrawSkyTextureBand(&sky, {400, 0, 800, 100}, 50, 0.99f);
  // The before hook runs for the first band only, while after and restore close each band.
  EXPECT_EQ(gSkyStates, (std::vector<std::string>{"before", "after", "restore", "after", "restore"}));
  // Over a water plane the band is drawn again below itself, flipped, and
  // the end states run after the mirror.
  ResetDrawLists();
  gHwScene.waterPlane = 1;
  gSkyStates.clear();
  Calls().clear();
  DrawSkyTextureBand(&sky, {0, 0, 400, 100}, 50, 0.99f);
  EXPECT_EQ(gSkyStates, (std::vector<std::string>{"before", "after", "restore"}));
  // The last quad is the mirror. The band covers rows 0 to 100, so its reflection covers 100 to
  // 200.
  const std::vector<DROVAK_vertex> q = LastOf("drawquad").v;
  if (!q.empty()) {  // the band's texture exists on this renderer kind
    EXPECT_FLOAT_EQ(q[0].y, 100.0f);
    EXPECT_FLOAT_EQ(q[2].y, 200.0f);
    EXPECT_EQ(q[0].colour, gHoleBaseColour);
  }
  *BrushTextureSlot(&sky) = nullptr;
}

TEST_P(Nodes, SceneryQuadsTurnWaterBelowTheWaterTop) {
  gTerrainTextures[5].notDrawn = 1;
  gHwScene.waterTopY = 300;
  gHwScene.waterShade = 9;
  // The bottom edge at 320 lies below the water top at 300, so the quad moves from bucket 3 to
  // bucket 5, even though texture 5 is marked notDrawn. The second quad ends at 200 and stays in
  // bucket 3 with the shade it was given.
  EmitSceneryQuad(100, 200, 210, 90, 250, 320, 0.25f, 0.5f, 0.6f, 3, 7);  // grass reaching the water
  ASSERT_NE(gDrawLists.buckets[5], nullptr);
  EXPECT_EQ(gDrawLists.buckets[3], nullptr);
  const TextureBucket *b = gDrawLists.buckets[5];
  // Only the range is checked, because the shimmer varies the shade by position and clock.
  for (int i = 0; i < 4; ++i) {
    const uint32_t shade = b->v[i].colour & 0xFF;
    EXPECT_GE(shade, 1u);
    EXPECT_LE(shade, 15u);
  }
  EXPECT_FLOAT_EQ(b->v[1].u, 0.5f);  // its own texture coordinates kept
  EmitSceneryQuad(100, 200, 210, 90, 100, 200, 0, 1, 0.6f, 3, 7);  // above the water: grass
  ASSERT_NE(gDrawLists.buckets[3], nullptr);
  EXPECT_EQ(gDrawLists.buckets[3]->v[0].colour & 0xFF, 7u);
  // The shimmer stays within the ramp for every base.
  QuadNode q{};
  // Bases from -5 to 25 overshoot the 1 to 15 range on both sides, so the clamping is exercised as
  // well as the wave.
  for (int base = -5; base <= 25; ++base)
    for (float t = 0; t < 7; t += 0.7f) {
      gHwScene.clock = t;
      for (int i = 0; i < 4; ++i) q.v[i].x = 37.0f * float(i) + t, q.v[i].y = 11.0f * float(i);
      ShadeWaterShimmer(&q, base);
      for (uint8_t s : q.shades) ASSERT_TRUE(s >= 1 && s <= 15) << base << " " << int(s);
    }
}

TEST_P(Nodes, ObjectQuadsAndTriangles) {
  TestImage image(32, 64, 3);
  HoleObject &object = gHoleObjects[40];
  image.Into(object.main);
  ObjectSpriteRecord r{};
  r.base = MakeVertex(400, 300, 0.5f, 0);
  r.width = 32, r.height = 64, r.object = &object;
  DROVAK_vertex q[4];
  // A return of 0 means the quad was built, 1 that nothing is visible. With the anchor at (16,
  // 64), the left edge is 400 - 16 = 384, the top 300 - 64 = 236 and the right 384 + 32 = 416.
  ASSERT_EQ(BuildObjectQuad(r, q, 1, 0, 1, 0, 1), 0);
  EXPECT_FLOAT_EQ(q[0].x, 384.0f);
  EXPECT_FLOAT_EQ(q[0].y, 236.0f);
  EXPECT_FLOAT_EQ(q[2].x, 416.0f);
  EXPECT_EQ(q[0].colour, 0xFFFFFFFFu);
  r.base.x = -40;  // wholly left of the picture
  EXPECT_EQ(BuildObjectQuad(r, q, 1, 0, 1, 0, 1), 1);
  r.base.x = 10;  // cut by the left edge: the texture starts inside
  ASSERT_EQ(BuildObjectQuad(r, q, 1, 0, 1, 0, 1), 0);
  EXPECT_FLOAT_EQ(q[0].x, 0.0f);
  // The sprite would span -6 to 26, so 6 of its 32 pixels are cut: 6 / 32 = 0.1875.
  EXPECT_FLOAT_EQ(q[0].u, 0.1875f);
  // The global object still points into the local image, so it is cleared before that image goes
  // away.
  object = HoleObject{};
  UntexturedTriNode tri;
  const float points[3][3] = {{1, 2, 0.5f}, {3, 4, 0.5f}, {5, 6, 0.5f}};
  const uint32_t colours[3] = {1, 2, 3};
  MakeTriangleNode(&tri, points, colours);
  EXPECT_EQ(tri.handler, &DrawUntexturedTriNode);
  EXPECT_EQ(tri.v[2].colour, 3u);
  EXPECT_EQ(tri.v[1].rhw, 0.0f);
}

// The larger side picks the class, so 33 x 10 and 10 x 33 agree. Heights beyond 256 still get
// class 256 up to 509; 510 gives 0, meaning no class.
TEST(Billboards, SizeClasses) {
  struct Case {
    int w, h, klass;
  } cases[] = {{32, 32, 32}, {33, 10, 128}, {10, 33, 128}, {128, 128, 128}, {129, 5, 256}, {40, 300, 256},
               {40, 509, 256}, {40, 510, 0}};
  for (const Case &c : cases) EXPECT_EQ(BillboardClass(c.w, c.h), c.klass) << c.w << " x " << c.h;
}

// A terrain tile node of two layers over one mask.
struct TileFixture {
  TestImage base{64, 64, 10}, over{64, 64, 20};
  std::vector<uint16_t> base16 = std::vector<uint16_t>(64 * 64, 0x1234), over16 = std::vector<uint16_t>(64 * 64, 0);
  // Each byte is a run: the low seven bits are the length, and the top bit selects the second
  // layer. Four runs of 64 cover the 256 texels of a 16 x 16 tile, so texel 0 comes from the
  // second layer and texel 64 from the base.
  uint8_t mask[4] = {0x80 | 64, 64, 0x80 | 64, 64};
  TerrainTileNode node{};
  // The node keeps raw pointers into this fixture's own arrays, so the fixture must stay in place,
  // uncopied, while the node is drawn.
  TileFixture(bool paletted, float x) {
    node.handler = DrawTerrainTileNode;
    const float xs[4] = {x, x + 40, x + 40, x}, ys[4] = {100, 100, 140, 140};
    for (int i = 0; i < 4; ++i) node.v[i] = MakeVertex(xs[i], ys[i], 0.5f, 0), node.shades[i] = 15;
    node.mask2 = mask;
    node.base = paletted ? base.shape()->data() : reinterpret_cast<const uint8_t *>(base16.data());
    node.second = paletted ? over.shape()->data() : reinterpret_cast<const uint8_t *>(over16.data());
    node.texture[0] = 3, node.texture[1] = 19;
    node.kind = 5, node.tileSize = 16;
    // Every fixture has the same key, and the tile cache looks tiles up by it.
    node.key = 0x80001234u;
  }
};

TEST_P(Nodes, TerrainTilesComposeOnceAndNeverOutside) {
  const bool paletted = GetParam() == 1;
  // Spans x from -100 to -60, wholly left of the picture, so it must be dropped before any
  // composing.
  TileFixture outside(paletted, -100);
  const uint32_t composed = gTilesComposed;
  DrawTerrainTileNode(&outside.node);
  EXPECT_EQ(gTilesComposed, composed);
  EXPECT_EQ(Count("drawquad") + Count("drawtri"), 0u);
  TileFixture tile(paletted, 100);
  tile.node.composite = 1;  // see-through parts: ARGB 1555 on the direct-colour renderer
  DrawTerrainTileNode(&tile.node);
  EXPECT_EQ(gTilesComposed, composed + 1);
  EXPECT_EQ(Count("drawquad"), 1u);
  if (!paletted) {
    // Zero texels stay transparent, the others get the top bit.
    const auto *texels = reinterpret_cast<const uint16_t *>(gTileImages[0][0].pixels);
    EXPECT_EQ(texels[0], 0u);
    // Converts 565 to 1555 by dropping green's lowest bit: 0x1234 becomes 0x0900 | 0x14 | 0x8000 =
    // 0x8914.
    EXPECT_EQ(texels[64], uint16_t(((0x1234 >> 1) & 0x7FE0) | (0x1234 & 0x1F) | 0x8000));
  } else {
    EXPECT_EQ(StateValues(DROVAK_STATE_BLEND), (std::vector<intptr_t>{DROVAK_BLEND_KEY, DROVAK_BLEND_OPAQUE}));
  }
  // The same key again: the cache answers; split tiles go as two triangles.
  tile.node.split = 1;
  DrawTerrainTileNode(&tile.node);
  EXPECT_EQ(gTilesComposed, composed + 1);
  EXPECT_EQ(Count("drawtri"), 2u);
}

TEST_P(Nodes, ShadowTilesTexturedUntexturedAndWithoutAPool) {
  // Runs of 100, 100 and 56 texels, again 256 in all for a 16 x 16 tile.
  uint8_t mask[3] = {0x80 | 100, 100, 56};
  ShadowTileNode node{};
  node.handler = DrawShadowTileNode;
  const float xs[4] = {10, 50, 50, 10}, ys[4] = {10, 10, 50, 50};
  for (int i = 0; i < 4; ++i) node.v[i] = MakeVertex(xs[i], ys[i], 0.5f, 0);
  node.mask = mask;
  DrawShadowTileNode(&node);  // untextured: an even darkening
  ASSERT_EQ(Count("drawquad"), 1u);
  // Black at alpha 0x40, about a quarter. The textured case below uses full alpha instead, leaving
  // the shadow's shape to the texture.
  EXPECT_EQ(LastOf("drawquad").v.at(0).colour, 0x40000000u);
  EXPECT_EQ(StateValues(DROVAK_STATE_BLEND), (std::vector<intptr_t>{DROVAK_BLEND_ALPHA, DROVAK_BLEND_OPAQUE}));
  Calls().clear();
  node.textured = 1, node.maskKind = 1, node.tileSize = 16, node.key = 4321;
  DrawShadowTileNode(&node);
  ASSERT_EQ(Count("drawquad"), 1u);
  EXPECT_EQ(LastOf("drawquad").v.at(0).colour, 0xFF000000u);
  EXPECT_EQ(Count("settexture"), 1u);
  // No pool of the shadow format: drawn untextured.
  const uint8_t format = gTextureFormatBytes[5];
  // With this format byte changed no pool matches the shadow texture. The new key further down
  // matters too: the tile cached under 4321 could otherwise still be used.
  gTextureFormatBytes[5] = DROVAK_TEX_ARGB_8888;
  Calls().clear();
  node.key = 999;
  DrawShadowTileNode(&node);
  gTextureFormatBytes[5] = format;
  EXPECT_EQ(LastOf("drawquad").v.at(0).colour, 0x40000000u);
  EXPECT_EQ(StateValues(DROVAK_STATE_TEXTURE), std::vector<intptr_t>{0});
}

TEST_P(Nodes, ObjectListsGoInMeshesOfThirty) {
  TestImage image(32, 64, 3);
  HoleObject &object = gHoleObjects[41];
  image.Into(object.main);
  for (int i = 0; i < 31; ++i) {
    ObjectSpriteRecord r{};
    // Bases run from 20 to 620, so every 32-pixel sprite lies inside the picture and all 31 reach
    // the meshes.
    r.base = MakeVertex(20.0f + 20 * i, 300, 0.5f, 0);
    r.width = 32, r.height = 64, r.object = &object, r.type = 41;
    ASSERT_NE(QueueObjectRecord(r, 41), nullptr);
  }
  DrawObjectQuadLists();
  std::vector<intptr_t> meshes;
  for (const Call &c : Calls())
    if (c.name == "drawquadmesh") meshes.push_back(c.a);
  EXPECT_EQ(meshes, (std::vector<intptr_t>{30, 1}));
  const std::vector<intptr_t> blend = StateValues(DROVAK_STATE_BLEND);
  ASSERT_EQ(blend.size(), 2u);
  EXPECT_EQ(blend[0], GetParam() == 1 ? DROVAK_BLEND_KEY : DROVAK_BLEND_ALPHA);
  EXPECT_EQ(blend[1], DROVAK_BLEND_OPAQUE);
  EXPECT_EQ(StateValues(DROVAK_STATE_KEYCOLOUR).back(), intptr_t(0xFF000000u));
  // An image that cannot be textured: the list is skipped.
  Calls().clear();
  image.shape()->settype(SHAPE_TYPE_565);
  // Without the release, the texture made by the first draw could still serve and the unsupported
  // image type would go unnoticed.
  ReleaseTextureRecord(*BrushTextureSlot(&object.main));
  DrawObjectQuadLists();
  EXPECT_EQ(Count("drawquadmesh"), 0u);
  // The queued records point at the object, so the lists are emptied before it is reset.
  ClearObjectLists();
  object = HoleObject{};
}

TEST_P(Nodes, WithoutATextureTilesFlagsAndBillboardsDrawNothing) {
  uint8_t saved[18];
  // The format table is shared by later tests. It is restored before the expectations, and no
  // ASSERT stands in between that could return early.
  std::memcpy(saved, gTextureFormatBytes, sizeof saved);
  // No pools of ARGB 8888: composite tiles, objects and billboards.
  gTextureFormatBytes[1] = gTextureFormatBytes[10] = gTextureFormatBytes[13] = DROVAK_TEX_ARGB_8888;
  gTextureFormatBytes[0] = gTextureFormatBytes[3] = gTextureFormatBytes[12] = 0;
  TileFixture tile(GetParam() == 1, 100);
  DrawTerrainTileNode(&tile.node);
  TestImage image(16, 32, 7);
  image.Into(gHoleObjects[0x50].main);
  gFrameTarget.flags = 0;
  FlagNode flag{};
  flag.x = 300, flag.y = 200, flag.depth = 0.3f, flag.height = 40;
  DrawFlagNode(&flag);
  // The flag's size is worked out even when no texture is available: 40 / 32 = 1.25, and 16 * 1.25
  // = 20 pixels wide.
  EXPECT_FLOAT_EQ(flag.scale, 40.0f / 32.0f);
  EXPECT_FLOAT_EQ(flag.width, 20.0f);
  Brush picture{};
  TestImage tall(40, 300, 9);
  tall.Into(picture);
  BillboardNode billboard{};
  billboard.image = &picture, billboard.paletteKind = 4, billboard.x = 400, billboard.y = 500;
  billboard.format = DROVAK_TEX_ARGB_8888;
  DrawBillboardNode(&billboard);
  std::memcpy(gTextureFormatBytes, saved, sizeof saved);
  gHoleObjects[0x50] = HoleObject{};
  EXPECT_EQ(Count("drawquad") + Count("drawtri"), 0u);
  EXPECT_EQ(Count("drawline"), 1u);  // the pole stands without its flag
  EXPECT_EQ(StateValues(DROVAK_STATE_BLEND).back(), DROVAK_BLEND_OPAQUE);
}

// A billboard whose left half is the clear colour (entry 255, alpha 0):
// read back from the depth window, only its right half stands in front.
// Each renderer kind's own billboard texels (alpha-index or keyed direct
// colour).
TEST_P(Nodes, ClearBillboardTexelsWriteNoDepth) {
  TestImage image(32, 64, 0);
  SHAPE *shape = image.shape();
  // Columns 0 to 15 use entry 255, whose alpha is cleared below; the others use the opaque entry
  // 200.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 32; ++x) shape->data()[y * 32 + x] = x < 16 ? 255 : 200;
  shape->setanchorx(16), shape->setanchory(64);
  const uint32_t clear = 0;
  std::memcpy(reinterpret_cast<SHAPE *>(image.bytes.data() + SHAPE_HEADERSIZE + 32 * 64)->data() + 4 * 255, &clear, 4);
  Brush picture{};
  image.Into(picture);
  BillboardNode billboard{};
  billboard.image = &picture, billboard.paletteKind = 4, billboard.x = 400, billboard.y = 500, billboard.depth = 0.3f;
  // The format and flags come from the active renderer, so the same test covers both kinds of
  // billboard texel.
  billboard.format = uint8_t(HardwareTextures().billboardFormat);
  billboard.paletted = HardwareTextures().billboardFlags;
  DROVAK.window(DROVAK_WINDOW_HIDDEN);
  DROVAK.clearwindow();
  DrawBillboardNode(&billboard);
  ASSERT_GT(Count("drawquad") + Count("drawtri") + Count("drawquadmesh"), 0u);

  // The zero fill guards the read-back: if nothing were copied, the 0xFFFF checks beside the
  // billboard would fail.
  std::vector<uint16_t> depth(800 * 600, 0);
  DROVAK.window(DROVAK_WINDOW_DEPTH);
  // Only row 460 is read, into its place in a full-size image. The billboard covers rows 436 to
  // 500, so this row crosses it.
  ReadScreenRect({0, 460, 800, 461}, 800, 600, depth.data(), 1);
  DROVAK.window(DROVAK_WINDOW_HIDDEN);
  const uint16_t *row = depth.data() + 460 * 800;
  EXPECT_EQ(row[380], 0xFFFF);  // beside the billboard
  // The billboard spans x 384 to 416 with the halves meeting at 400. The loops stay two pixels
  // clear of each boundary, so rounding at an edge cannot decide the result.
  for (int x = 386; x < 398; ++x) EXPECT_EQ(row[x], 0xFFFF) << "clear texel at " << x;
  for (int x = 402; x < 414; ++x) EXPECT_LT(row[x], 0xFFFF) << "opaque texel at " << x;
  EXPECT_EQ(row[420], 0xFFFF);
}

// Kind 1 takes the paletted paths and kind 4 the direct-colour ones, matching the GetParam()
// branches above.
INSTANTIATE_TEST_SUITE_P(Kinds, Nodes, ::testing::Values(1, 4));

}  // namespace
