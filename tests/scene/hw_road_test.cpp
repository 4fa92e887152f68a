// The road from nodes to the picture: a sample hole's terrain textures and
// masks, queued as the scene's node kinds (buckets of two textures, a
// clipped cell, patch tiles of both sizes with a third layer, hard and soft
// shadows, the flag and pole, a tall billboard, a row of trees, a sprite and
// a filled rectangle), flushed through the renderer module at 800 x 600 and
// read back; the picture is compared with a reviewed one, and the recorded
// calls show the flush order and that every state is set back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "course/course_catalogue.h"
#include "course/course_graphics.h"
#include "course/course_load.h"
#include "course/holes/hole_files.h"
#include "course/holes/hole_inf.h"
#include "hw_fixture.h"
#include "platform/files_fs.h"
#include "platform/platform.h"
#include "platform/registry_store.h"
#include "scene/hardware/hw_draw.h"
#include "scene/hardware/hw_prims.h"
#include "scene/hole_render_data.h"
#include "scene/scene_course_link.h"
#include "support/png_image.h"
#include "sys/datafolders.h"
#include "sys/util/rand.h"

using namespace hwtest;

namespace {

class Road : public HwTest {
 protected:
  void SetUp() override {
    HwTest::SetUp();
    if (IsSkipped()) return;
    PLAT_ForceHeadless(true);
    dir_ = std::filesystem::temp_directory_path() / ("qrl_hwroad_" + std::to_string(PLAT_GetProcessId()));
    std::filesystem::create_directories(dir_);
    REGSTORE_UseFile((dir_ / "registry.txt").string());
    PLAT_FilesSetRoots({});
    PLAT_FilesForgetAll();
    ASSERT_EQ(SetUpDataFolders(), 0);
    ASSERT_EQ(BuildCourseCatalogue(), 0);
    const int32_t course = FindCourseByName("HARROW");
    ASSERT_NE(course, -1);
    SetCourseLoadLink(&gSceneCourseLink);
    // The detail and screen size the game sets before a hole loads: the
    // object packer sizes the trees' images by the object detail, so a value
    // left by another test would draw them differently.
    SetSceneDetail(2, 0, 2);
    gDisplayModeIndex = 1;
    ASSERT_EQ(LoadCourseFiles(course, 1, false), 0);
    ASSERT_EQ(LockHoleRenderData(), 0);
    AllocateTextureMemory(0);  // the hole start's: terrain textures and packed object images
    ASSERT_EQ(AllocHardwareSceneBuffers(), 0);
    gHwScene.rect = gScreenRect;
    gHwScene.rectF[0] = 0, gHwScene.rectF[1] = 800, gHwScene.rectF[2] = 0, gHwScene.rectF[3] = 600;
    gHwScene.waterTopY = 600;
    BeginHardwareFrame(nullptr, nullptr, nullptr, &gScreenRect, 1, 0);
    DROVAK.window(DROVAK_WINDOW_HIDDEN);
    DrawFilledQuad(0, 0, 0.999f, 800, 600, 0xFF6080A0u);  // a plain sky behind everything
    Calls().clear();
  }
  void TearDown() override {
    if (!IsSkipped()) {
      FreeHardwareSceneBuffers();
      UnlockHoleRenderData();
      UnloadCourse();
      FreeHoleData();
      SetCourseLoadLink(nullptr);
      FreeCourseCatalogue();
      REGSTORE_UseFile("");
      std::filesystem::remove_all(dir_);
    }
    HwTest::TearDown();
  }
  std::filesystem::path dir_;
};

template <class Node>
Node *NewNode() {
  auto *node = static_cast<Node *>(ArenaReserve(sizeof(Node)));
  *node = Node{};
  ArenaAdvance(sizeof(Node));
  return node;
}

void Corners(DROVAK_vertex v[4], float x, float y, float w, float h, float z) {
  const float xs[4] = {x, x + w, x + w, x}, ys[4] = {y, y, y + h, y + h};
  for (int i = 0; i < 4; ++i) v[i] = MakeVertex(xs[i], ys[i], z, 0);
}

// A patch entry of the hole with a third layer (else the first one). The
// sample holes carry no sub-cell patches yet: then two masks of the hole
// format stand in, a diagonal edge and a disc.
struct Patch {
  uint8_t second = 0, third = 0;
  const uint8_t *mask2 = nullptr, *mask3 = nullptr;
  const uint8_t *shadow = nullptr;  // a tree's shadow mask of the hole, when it has one
};
std::vector<uint8_t> EncodeMask(bool (*covered)(int x, int y)) {
  std::vector<uint8_t> runs;
  for (int p = 0; p < 256; ++p) {
    const uint8_t bit = covered(p % 16, p / 16) ? 0x80 : 0;
    if (!runs.empty() && (runs.back() & 0x80) == bit && (runs.back() & 0x7F) < 127)
      ++runs.back();
    else
      runs.push_back(uint8_t(bit | 1));
  }
  return runs;
}
Patch FindPatch() {
  static const std::vector<uint8_t> edge = EncodeMask([](int x, int y) { return x + y > 14; });
  static const std::vector<uint8_t> disc = EncodeMask([](int x, int y) { return (x - 8) * (x - 8) + (y - 7) * (y - 7) < 30; });
  Patch found{1, 2, edge.data(), disc.data()};
  if (gHoleRenderData.patchCount == 0) return found;
  found = Patch{};
  const HoleRenderData &d = gHoleRenderData;
  const uint8_t *shadow = nullptr;
  for (uint32_t i = 0; i < d.patchCount && !shadow; ++i) {
    int32_t value;
    std::memcpy(&value, d.patchTable + 8 * i + 4, 4);
    if (value > 0) shadow = HoleMaskAt(uint32_t(value));
  }
  for (uint32_t i = 0; i < d.patchCount; ++i) {
    const uint8_t *e = d.patchTable + 8 * i;
    const uint16_t pair = uint16_t(e[2] | e[3] << 8);
    if (pair >= d.maskPairCount) continue;
    Patch p{e[0], e[1], HoleMaskAt(d.maskTable[2 * pair]), HoleMaskAt(d.maskTable[2 * pair + 1])};
    if (p.mask2 == nullptr) continue;
    if (found.mask2 == nullptr || (p.third != 0 && p.mask3 != nullptr && found.third == 0)) found = p;
  }
  found.shadow = shadow;
  return found;
}

// The tree object of the hole with an 8-bit image.
int TreeObject() {
  for (int id = 32; id < 80; ++id) {
    const Brush &b = ObjectImage(gHoleObjects[id]);
    if (b.valid && b.width > 0 && b.height > 0) return id;
  }
  return -1;
}

TEST_P(Road, NodesReachThePictureInFlushOrder) {
  const bool paletted = GetParam() == 1;
  gRandomIndex = 37;  // the frame's noise repeats
  // Buckets of two textures: fairway and rough cells across the lower half.
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 10; ++col) {
      auto *q = static_cast<QuadNode *>(ArenaReserve(sizeof(CallbackQuadNode)));
      Corners(q->v, 40.0f + 70 * col, 330.0f + 60 * row, 70, 60, 0.6f);
      for (int i = 0; i < 4; ++i) q->shades[i] = uint8_t(15 - (col + i) % 4);
      ArenaAdvance(EmitTerrainQuad(q, (row + col) % 2 ? 3 : 1, 0));
    }
  // A cell crossing the left edge: a clipped node.
  auto *clipped = static_cast<QuadNode *>(ArenaReserve(sizeof(CallbackQuadNode)));
  Corners(clipped->v, -30, 280, 100, 50, 0.55f);
  std::fill(std::begin(clipped->shades), std::end(clipped->shades), 15);
  ArenaAdvance(EmitTerrainQuad(clipped, 7, 0));
  ASSERT_NE(gDrawLists.buckets[1], nullptr);
  ASSERT_NE(gDrawLists.buckets[3], nullptr);

  // Patch tiles of both kinds with the hole's masks and a third layer.
  const Patch patch = FindPatch();
  ASSERT_NE(patch.mask2, nullptr);
  const auto texels = [&](int record) {
    const TerrainTextureRecord &r = gTerrainTextures[gTerrainTextures[record].image ? record : 3];
    return static_cast<const uint8_t *>(paletted ? static_cast<const void *>(r.image->data())
                                                 : static_cast<const SHAPE *>(r.secondImage)->data());
  };
  const int third = patch.third && patch.mask3 && gTerrainTextures[patch.third].image ? patch.third : 2;
  const uint8_t *mask3 = patch.mask3 ? patch.mask3 : patch.mask2;
  for (int kind : {5, 6}) {
    auto *tile = NewNode<TerrainTileNode>();
    tile->handler = DrawTerrainTileNode;
    Corners(tile->v, kind == 5 ? 60.0f : 220.0f, 60, 120, 120, 0.5f);
    std::fill(std::begin(tile->shades), std::end(tile->shades), 15);
    tile->mask2 = patch.mask2;
    tile->mask3 = mask3;
    tile->base = texels(3);
    tile->second = texels(patch.second ? patch.second : 1);
    tile->third = texels(third);
    tile->texture[0] = 3, tile->texture[1] = patch.second ? patch.second : 1, tile->texture[2] = uint16_t(third);
    tile->kind = uint8_t(kind);
    tile->tileSize = kind == 5 ? 16 : 64;
    tile->split = kind == 6;
    tile->key = 0x80000000u | uint32_t(kind) << 4;
    AppendTerrainNode(tile);
  }
  // Hard and soft shadows from the hole's masks.
  for (int soft = 0; soft < 2; ++soft) {
    auto *shadow = NewNode<ShadowTileNode>();
    shadow->handler = DrawShadowTileNode;
    Corners(shadow->v, 380.0f + 130 * soft, 60, 120, 120, 0.45f);
    shadow->mask = patch.shadow ? patch.shadow : soft ? mask3 : patch.mask2;
    shadow->textured = 1, shadow->maskKind = uint8_t(soft), shadow->tileSize = 16;
    shadow->key = 0x100u + uint32_t(soft);
    AppendTerrainNode(shadow);
  }
  // The flag and its pole.
  auto *flag = NewNode<FlagNode>();
  flag->handler = DrawFlagNode;
  flag->x = 700, flag->y = 250, flag->depth = 0.3f, flag->height = 60;
  AppendTerrainNode(flag);

  // Thirty-one trees of the hole in one object list.
  const int tree = TreeObject();
  ASSERT_NE(tree, -1) << "the sample hole has no tree image";
  for (int i = 0; i < 31; ++i) {
    ObjectSpriteRecord r{};
    r.base = MakeVertex(30.0f + 24 * i, 320.0f + 3 * (i % 5), 0.4f, 0);
    r.height = 60, r.width = 60.0f * float(ObjectImage(gHoleObjects[tree]).width) /
                                  float(ObjectImage(gHoleObjects[tree]).height);
    r.verticalScale = 60.0f / float(ObjectImage(gHoleObjects[tree]).height);
    r.object = &gHoleObjects[tree];
    r.type = uint32_t(tree);
    ASSERT_NE(QueueObjectRecord(r, uint32_t(tree)), nullptr);
  }

  // The front list: a sprite, a 40 x 300 billboard and a filled rectangle,
  // drawn newest first.
  auto *sprite = NewNode<SpriteNode>();
  sprite->handler = DrawSpriteNode;
  sprite->depth = 0.2f, sprite->colour = 0xFFFFFFFFu;
  sprite->rect[0] = 600, sprite->rect[1] = 420, sprite->rect[2] = 664, sprite->rect[3] = 484;
  sprite->texture = gTerrainTextureSlots[7];
  sprite->u0 = -1.0f;
  PushFrontNode(sprite);
  std::vector<uint8_t> pixels(SHAPE_HEADERSIZE + 40 * 300 + SHAPE_HEADERSIZE + 1024, 0);
  auto *image = reinterpret_cast<SHAPE *>(pixels.data());
  image->settype(SHAPE_TYPE_8), image->setwidth(40), image->setheight(300), image->setanchorx(20);
  image->setanchory(300);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 40; ++x) image->data()[y * 40 + x] = uint8_t(((x / 8 + y / 20) % 2) ? 200 + y / 30 : 255);
  image->setnext(SHAPE_HEADERSIZE + 40 * 300);
  auto *clut = reinterpret_cast<SHAPE *>(pixels.data() + SHAPE_HEADERSIZE + 40 * 300);
  clut->settype(SHAPE_CLUT_8888), clut->setwidth(256), clut->setheight(1);
  for (int i = 0; i < 256; ++i) {
    const uint32_t c = i == 255 ? 0x00000000u : 0xFF000000u | uint32_t(i) << 16 | uint32_t(255 - i) << 8 | 0x40;
    std::memcpy(clut->data() + 4 * i, &c, 4);
  }
  Brush billboardImage{};
  billboardImage.width = 40, billboardImage.height = 300, billboardImage.depth = 8, billboardImage.valid = 1;
  billboardImage.image = image;
  billboardImage.clut = clut;
  auto *billboard = NewNode<BillboardNode>();
  billboard->handler = DrawBillboardNode;
  billboard->image = &billboardImage;
  billboard->paletteKind = 4;
  billboard->x = 520, billboard->y = 560, billboard->depth = 0.15f;
  billboard->format = uint8_t(HardwareTextures().billboardFormat);
  billboard->paletted = HardwareTextures().billboardFlags;
  PushFrontNode(billboard);
  auto *filled = NewNode<FilledRectNode>();
  filled->handler = DrawFilledRectNode;
  filled->x0 = 700, filled->y0 = 500, filled->x1 = 780, filled->y1 = 580, filled->depth = 0.1f;
  filled->colour = 0xFFE0C020u;
  PushFrontNode(filled);

  FlushHardwareScene(nullptr, nullptr, &gScreenRect, 1);

  // The flush order: buckets of texture 1 then 3, the terrain list, the
  // object meshes, the front list newest first.
  const std::vector<Call> calls = Calls();
  std::vector<size_t> meshes;
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i].name == "drawquadmesh") meshes.push_back(i);
  ASSERT_GE(meshes.size(), 4u);
  EXPECT_EQ(calls[meshes[0] - 1].name, "settexture");
  EXPECT_EQ(calls[meshes[0] - 1].a, intptr_t(TextureSelect(gTerrainTextureSlots[1])));
  EXPECT_EQ(calls[meshes[1] - 1].a, intptr_t(TextureSelect(gTerrainTextureSlots[3])));
  EXPECT_EQ(calls[meshes[meshes.size() - 2]].a, 30);
  EXPECT_EQ(calls[meshes.back()].a, 1);
  const auto firstOf = [&](const char *name, intptr_t a, size_t from) {
    for (size_t i = from; i < calls.size(); ++i)
      if (calls[i].name == name && calls[i].a == a) return i;
    return calls.size();
  };
  const size_t filledAt = firstOf("window", DROVAK_WINDOW_HIDDEN, meshes.back());
  EXPECT_LT(meshes[1], meshes[2]);
  EXPECT_LT(meshes.back(), filledAt);
  ASSERT_LT(filledAt, calls.size());
  EXPECT_EQ(calls[filledAt + 2].name, "drawquad");
  EXPECT_EQ(calls[filledAt + 2].v[0].colour, 0xFFE0C020u);
  EXPECT_EQ(Count("drawline"), 1u);  // the pole
  // Every blend and key set during the flush is set back.
  const std::vector<intptr_t> blend = StateValues(DROVAK_STATE_BLEND);
  ASSERT_FALSE(blend.empty());
  EXPECT_EQ(blend.back(), DROVAK_BLEND_OPAQUE);
  const std::vector<intptr_t> key = StateValues(DROVAK_STATE_KEYCOLOUR);
  if (!key.empty()) {
    EXPECT_EQ(key.back(), intptr_t(0xFF000000u));
  }
  EXPECT_GT(gTilesComposed, 0u);

  // The picture, read back as the scene reads it.
  std::vector<uint16_t> picture(800 * 600, 0);
  DROVAK.window(DROVAK_WINDOW_HIDDEN);
  DROVAK.flushwindow();
  ReadScreenRect(gScreenRect, 800, 600, picture.data(), 0);
  const testsupport::RgbImage rgb = testsupport::RgbFrom565(picture.data(), 800, 600, 800);
  const std::string name = std::string("hw_road_kind") + std::to_string(GetParam()) + ".png";
  const auto match = testsupport::MatchReference(rgb, std::string(SCENE_TEST_SOURCE_DIR) + "/" + name, 40.0,
                                                 (dir_ / name).string());
  EXPECT_TRUE(match.matched) << match.message;
}

INSTANTIATE_TEST_SUITE_P(Kinds, Road, ::testing::Values(1, 4));

}  // namespace
