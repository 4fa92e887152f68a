// The software scene: the walk's order and line numbers, the fixed-point
// projection, the levels of detail, the water horizon, the objects' rules
// and their three-line wait, the pin and the sprite lines, in frames of the
// sample course drawn into 800 x 600 pages; and the pictures render_hole
// --sw writes, against their reviewed references, also with buffers so
// small that the lists run in the middle of scan lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "course/course_catalogue.h"
#include "course/course_grid.h"
#include "course/course_load.h"
#include "course/holes/hole_files.h"
#include "course/holes/hole_inf.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/flow/swing_anims.h"
#include "gfx/cora/blit.h"
#include "gfx/cora/gfx_report.h"
#include "gfx/cora/window.h"
#include "hole_view.h"
#include "platform/files_fs.h"
#include "platform/platform.h"
#include "platform/registry_store.h"
#include "scene/anims/ball_anim.h"
#include "scene/anims/flag_anim.h"
#include "scene/anims/anim_list.h"
#include "scene/anims/ground_effects.h"
#include "scene/cameras/camera_mover.h"
#include "course/overlay_shapes.h"
#include "gfx/shapes/shape_file.h"
#include "scene/hardware/hw_frame.h"
#include "scene/hardware/hw_objects.h"
#include "scene/hardware/hw_scene.h"
#include "scene/hole_render_data.h"
#include "scene/scene_course_link.h"
#include "scene/scene_services.h"
#include "scene/sky.h"
#include "scene/software/sw_cells.h"
#include "scene/software/sw_objects.h"
#include "scene/software/sw_scene.h"
#include "scene/view.h"
#include "support/png_image.h"
#include "sys/appstate.h"
#include "sys/cora/cora_mem.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_mem.h"
#include "sys/util/rand.h"

namespace {

uint32_t HeadingOf(double degrees) { return uint32_t(std::lround(degrees * 65536.0 / 360.0)) & 0xFFFF; }

// ---- without a hole ---------------------------------------------------------------------------

TEST(SwSceneOctants, HeadingsFallIntoTheirSectors) {
  const std::pair<uint32_t, int32_t> cases[] = {{0, 0},     {4095, 0},  {4096, 1},  {12288, 2}, {28671, 3},
                                                {28672, 4}, {45055, 5}, {45056, 6}, {53248, 7}, {61439, 7}, {61440, 0},
                                                {65535, 0}};
  for (const auto &[heading, octant] : cases) EXPECT_EQ(SwOctantForHeading(heading), octant) << heading;
}

TEST(SwSceneProjection, PointsAtHalfAYardOrNearerGoBelowThePictureUndivided) {
  const int32_t savedW = gScreenWidth, savedH = gScreenHeight;
  gScreenWidth = 800, gScreenHeight = 600;
  SwScene saved = gSwScene;
  gSwScene.centreX = 400, gSwScene.centreY = 300;
  gSwScene.focal = 400 << 16, gSwScene.eyeHeight = 2 << 16;
  struct Case {
    int32_t x, depth;
    int16_t sx, sy;
  };
  const Case off[] = {{5 << 16, 32768, 801, 601}, {1, 0, 801, 601},     {0, 0, -1, 601},
                      {-(3 << 16), -65536, -1, 601}, {1 << 16, INT32_MIN, 801, 601}};
  for (const Case &c : off) {
    const SwPoint p = SwProjectPoint(c.x, c.depth, 7 << 16);
    EXPECT_EQ(p.x, c.sx) << c.depth;
    EXPECT_EQ(p.y, c.sy) << c.depth;
  }
  // Ten yards out, a yard to the right and a yard below the eye.
  const SwPoint p = SwProjectPoint(1 << 16, 10 << 16, 1 << 16);
  EXPECT_EQ(p.x, 440);
  EXPECT_EQ(p.y, 340);
  EXPECT_EQ(SwProjectionScale(10 << 16), 40 << 16);
  // Just past half a yard the point is projected.
  EXPECT_LT(SwProjectPoint(0, 32769, 2 << 16).y, 601);
  gSwScene = saved;
  gScreenWidth = savedW, gScreenHeight = savedH;
}

TEST(SwSceneObjects, GalleriesNearThePlayerAreHiddenTreesNever) {
  SwScene saved = gSwScene;
  auto *circle = gInSceneDetailCircle;
  gInSceneDetailCircle = nullptr;
  gSwScene.playerCell[0] = 100, gSwScene.playerCell[1] = 100;
  struct Case {
    uint32_t type;
    int32_t c, r;
    bool shown;
  };
  const Case cases[] = {{16, 130, 100, false}, {31, 118, 124, false}, {16, 131, 100, true},
                        {20, 100, 69, true},   {15, 100, 100, true},  {32, 101, 100, true},
                        {0x1110, 100, 100, false}};
  for (const Case &c : cases) EXPECT_EQ(SwObjectShown(c.type, c.c, c.r), c.shown) << c.type << " at " << c.c;
  gInSceneDetailCircle = circle;
  gSwScene = saved;
}

TEST(SwSceneObjects, SizesTallNearObjectsAndTheAnchorScale) {
  SwScene saved = gSwScene;
  gSwScene.viewDistance = 8 << 16;
  gSwScene.quarterHeight = 120;
  HoleObject tree{};
  tree.heightFixed = 10 << 16, tree.ratioFixed = 1 << 15, tree.scaleFixed = 1 << 16;
  int32_t w = 0, h = 0;
  // A 10-yard tree at scale 10: 100 pixels, half as wide.
  ASSERT_TRUE(SwSizeObject(tree, 20 << 16, 10 << 16, 1, w, h));
  EXPECT_EQ(h, 100);
  EXPECT_EQ(w, 50);
  // Nearer than the view distance and taller than a quarter of the picture.
  EXPECT_FALSE(SwSizeObject(tree, 7 << 16, 13 << 16, 1, w, h));
  EXPECT_TRUE(SwSizeObject(tree, 9 << 16, 13 << 16, 1, w, h)) << "beyond the view distance";
  HoleObject bush = tree;
  bush.heightFixed = 2 << 16;
  EXPECT_TRUE(SwSizeObject(bush, 7 << 16, 70 << 16, 1, w, h)) << "two yards is not large";
  // Shorter than the least height, or of no size at all.
  EXPECT_FALSE(SwSizeObject(tree, 20 << 16, 1 << 12, 2, w, h));
  HoleObject none{};
  EXPECT_FALSE(SwSizeObject(none, 20 << 16, 10 << 16, 0, w, h));
  // Anchor scales: plain below 1.1 and from 40 yards on.
  EXPECT_EQ(SwObjectAnchorScale(tree, 20 << 16, 72088), 0);
  EXPECT_EQ(SwObjectAnchorScale(tree, 20 << 16, kSwMinAnchorScale), kSwMinAnchorScale);
  EXPECT_EQ(SwObjectAnchorScale(tree, 0x280000, 2 << 16), 2 << 16);
  EXPECT_EQ(SwObjectAnchorScale(tree, kSwPlainObjectDepth, 2 << 16), 0);
  gSwScene = saved;
}

// ---- on the sample course ---------------------------------------------------------------------

class SwSceneHole : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("QRL_PROGRAM_DIR")) GTEST_SKIP() << "no program folder given";
    if (!MEM_pools[0]) {
      ASSERT_GT(MEM_initdefault(), 0);
    }
    dir_ = std::filesystem::temp_directory_path() / ("qrl_swscene_" + std::to_string(PLAT_GetProcessId()));
    std::filesystem::create_directories(dir_);
    REGSTORE_UseFile((dir_ / "registry.txt").string());
    PLAT_FilesSetRoots({});
    PLAT_FilesForgetAll();
    gScreenWidth = 800, gScreenHeight = 600, gScreenDepth = 16;
    gScreenRect = {0, 0, 800, 600};
    gDisplayModeIndex = 1;
    gHardware3DMode = 0;
    ASSERT_EQ(SetUpDataFolders(), 0);
    ASSERT_EQ(BuildCourseCatalogue(), 0);
    course_ = FindCourseByName("HARROW");
    ASSERT_NE(course_, -1);
    SetCourseLoadLink(&gSceneCourseLink);
    SetSceneDetail(2, 0, 2);
    InitDepthRanges();
    InitSoftwareTileTables();
    Open(1);
    colour_ = WINDOW_make(800, 600, 16, GFX_defaultblockflags());
    depth_ = WINDOW_make(800, 600, 16, GFX_defaultblockflags());
    page_.window = colour_, page_.depthWindow = depth_, page_.bounds = gScreenRect;
  }
  void TearDown() override {
    gPrimaryView = &gMainView;  // a test may have pointed it at the fixture's view
    if (dir_.empty()) return;
    golfer_.reset();
    if (colour_) WINDOW_destroy(colour_);
    if (depth_) WINDOW_destroy(depth_);
    Close();
    SetCourseLoadLink(nullptr);
    FreeCourseCatalogue();
    REGSTORE_UseFile("");
    gHardware3DMode = 1;
    std::filesystem::remove_all(dir_);
  }

  void Open(int hole) {
    ASSERT_EQ(LoadCourseFiles(course_, hole, false), 0);
    ASSERT_EQ(LockHoleRenderData(), 0);
    ASSERT_EQ(AllocSceneBuffers(), 0);
    InstallSkyOperations();
    golfer_.emplace();
    open_ = true;
  }
  void Close() {
    if (!open_) return;
    golfer_.reset();
    gSkyOperations = {};
    FreeSceneBuffers();
    UnlockHoleRenderData();
    UnloadCourse();
    FreeHoleData();
    open_ = false;
  }
  void Reopen(int hole) {
    Close();
    Open(hole);
  }

  // The main view from the first tee at a heading, drawn with its depth
  // image; tweak may change the view after it is placed.
  template <class Tweak>
  void Render(uint32_t heading, uint32_t options, uint8_t flags8, Tweak tweak) {
    float x = 0, y = 0;
    ASSERT_TRUE(render_hole::TeePoint(0, x, y));
    view_.SetViewport(gScreenRect, nullptr, 0, 1);
    view_.SetHeading(heading);
    view_.focusX = x, view_.focusY = y;
    view_.baseHeight = TerrainHeightAt(x, y);
    view_.UpdateTransform();
    tweak(view_);
    RenderSceneSoftware(&view_, &page_, &page_, gScreenRect, flags8, 0, options, 2);
  }
  void Render(uint32_t heading, uint32_t options = 0, uint8_t flags8 = 0) {
    Render(heading, options, flags8, [](ViewProjection &) {});
  }

  // The heading that looks from the first tee to the pin.
  uint32_t HeadingToPin() {
    float x = 0, y = 0;
    render_hole::TeePoint(0, x, y);
    Vec3 pin;
    CellToWorld(int32_t(BankPinCell() % uint32_t(gGridWidth)), int32_t(BankPinCell() / uint32_t(gGridWidth)), pin);
    const double a = std::atan2(-(pin.x - x), -(pin.y - y));
    return uint32_t(std::lround(a * 32768.0 / M_PI)) & 0xFFFF;
  }

  std::filesystem::path dir_;
  int32_t course_ = -1;
  bool open_ = false;
  std::optional<render_hole::TeeGolfer> golfer_;
  WINDOW *colour_ = nullptr, *depth_ = nullptr;
  JW_GraphicsWorld page_{};
  ViewProjection view_;
};

TEST_F(SwSceneHole, TheObjectBlocksNumberTheirLinesAsTheWalkDoes) {
  uint32_t entries = 0;
  for (int32_t octant = 0; octant < 8; ++octant) {
    ASSERT_NE(gOctantBlocks[octant], 0);
    const auto *data = static_cast<const uint8_t *>(JW_MemLockHandle(gOctantBlocks[octant]));
    const uint32_t size = JW_MemGetHandleSize(gOctantBlocks[octant]);
    const auto word = [&](uint32_t at) {
      uint32_t v;
      std::memcpy(&v, data + at, 4);
      return v;
    };
    // Rows, columns or diagonals: as many lines as the octant's walk has.
    const uint32_t w = uint32_t(gGridWidth), h = uint32_t(gGridDepth);
    const uint32_t expected[8] = {h, w + h - 1, w, w + h - 1, h, w + h - 1, w, w + h - 1};
    const uint32_t lines = word(0) / 4;
    EXPECT_EQ(lines, expected[octant]) << octant;
    for (uint32_t line = 0; line < lines; ++line) {
      const uint32_t at = word(line * 4), count = word(at);
      ASSERT_LE(at + 4 + count * 8, size);
      for (uint32_t i = 0; i < count; ++i) {
        uint16_t c, r;
        std::memcpy(&c, data + at + 4 + i * 8, 2);
        std::memcpy(&r, data + at + 6 + i * 8, 2);
        EXPECT_EQ(SwLineIndex(octant, c, r), int32_t(line)) << "octant " << octant << " cell " << c << "," << r;
        ++entries;
      }
    }
    JW_MemUnlockHandle(gOctantBlocks[octant]);
  }
  EXPECT_GT(entries, 8u);
}

TEST_F(SwSceneHole, TheStartLevelFollowsTheFarCornersDistanceAndTheRecordsComeBack) {
  Render(0);
  ASSERT_EQ(gSwFrameStats.octant, 0);
  int32_t x, far;
  SwGridPoint(0, 0, x, far);  // the first cell of octant 0's walk
  const float d = float(far) / 65536.0f;
  struct Case {
    float farClip, midClip, nearClip;
    int32_t step;
  };
  const Case cases[] = {{d - 1, d - 2, d - 3, 8}, {d + 1, d - 1, d - 2, 4}, {d + 2, d + 1, d - 1, 2},
                        {d + 3, d + 2, d + 1, 1}};
  TerrainTextureRecord before[kTerrainTextureCount];
  std::copy(std::begin(gTerrainTextures), std::end(gTerrainTextures), std::begin(before));
  gRandomIndex = 201;
  for (const Case &c : cases) {
    Render(0, 0, 0, [&](ViewProjection &v) { v.farClip = c.farClip, v.midClip = c.midClip, v.nearClip = c.nearClip; });
    EXPECT_EQ(gSwFrameStats.startStep, c.step) << c.farClip;
    EXPECT_GT(gSwFrameStats.cells, 100u);
    if (c.step > 1) {
      EXPECT_GT(gSwFrameStats.refinements, 0u);
    }
  }
  EXPECT_EQ(gRandomIndex, 201);
  for (int r : {2, 6, 7, 16}) {
    EXPECT_EQ(gTerrainTextures[r].image, before[r].image) << r;
    EXPECT_EQ(gTerrainTextures[r].textured, before[r].textured) << r;
  }
}

TEST_F(SwSceneHole, NearTheEyeTheGroundNeverRisesAboveTheTarget) {
  Render(0);
  SwScene saved = gSwScene;
  const int32_t raw = SwGridHeight(10, 10);
  gSwScene.targetHeight = raw - 65536;
  gSwScene.viewDistance = INT32_MAX;
  gSwScene.farRegion = true;
  EXPECT_EQ(SwGridHeight(10, 10), raw) << "far lines keep their height";
  gSwScene.farRegion = false;
  EXPECT_EQ(SwGridHeight(10, 10), raw - 65536);
  gSwScene.viewDistance = INT32_MIN;
  EXPECT_EQ(SwGridHeight(10, 10), raw) << "beyond the view distance";
  gSwScene = saved;
}

TEST_F(SwSceneHole, ObjectsPlacedAtALineEndWaitForThreeMore) {
  Render(0);
  SwScene saved = gSwScene;
  gSwScene.back = nullptr;
  SwResetObjectBuffers();
  gSwMainList.used = 0;
  const auto batches = [] { return gSwMainList.used / uint32_t((sizeof(SwObjectBatch) + 7) & ~size_t(7)); };
  SwRotateObjectBuffers();  // the end of line n: rotation first, then its objects
  gSwObjects.records[gSwObjects.write++] = SwObjectRecord{1, 2, 3, 4, 0, nullptr};
  gSwObjects.records[gSwObjects.write++] = SwObjectRecord{5, 6, 7, 8, 0, nullptr};
  SwRotateObjectBuffers();  // line n + 1
  SwRotateObjectBuffers();  // line n + 2
  EXPECT_EQ(batches(), 0u);
  SwRotateObjectBuffers();  // line n + 3: after its terrain, before n + 4's
  ASSERT_EQ(batches(), 1u);
  const auto *batch = reinterpret_cast<const SwObjectBatch *>(gSwMainList.begin);
  EXPECT_EQ(batch->count, 2u);
  EXPECT_EQ(batch->records[1].x, 5);
  // Records still waiting move to the buffer's start after a flush.
  gSwObjects.records[gSwObjects.write++] = SwObjectRecord{9, 9, 9, 9, 0, nullptr};
  SwRotateObjectBuffers();
  gSwObjects.records[gSwObjects.write++] = SwObjectRecord{10, 10, 10, 10, 0, nullptr};
  SwCompactObjectBuffers();
  EXPECT_EQ(gSwObjects.m3, 0u);
  EXPECT_EQ(gSwObjects.write, 2u);
  EXPECT_EQ(gSwObjects.records[0].x, 9);
  EXPECT_EQ(gSwObjects.records[1].x, 10);
  gSwMainList.used = 0;
  SwResetObjectBuffers();
  gSwScene = saved;
}

// An object past the last visible cell of its line is a candidate only
// when its left radius and one step reach back over that cell, and is then
// drawn only when its image reaches into the picture's rectangle.
TEST_F(SwSceneHole, ObjectsPastTheVisibleCellsComeOnlyWhenTheyReachIn) {
  Render(HeadingOf(0));
  ASSERT_EQ(gSwFrameStats.octant, 0);  // lines are rows, columns rise along them
  const SwScene saved = gSwScene;
  gSwScene.back = nullptr;
  SwLockObjectBlock(0);
  const auto *data = static_cast<const uint8_t *>(JW_MemLockHandle(gOctantBlocks[0]));
  const uint32_t size = JW_MemGetHandleSize(gOctantBlocks[0]);
  const auto word = [&](uint32_t at) {
    uint32_t v;
    std::memcpy(&v, data + at, 4);
    return v;
  };
  // Objects placed for the line with the visible cells ending at lastC
  // (-1: to the line's end).
  const auto placed = [&](int32_t line, int32_t lastC) {
    gSwScene.linePosition = gSwScene.nextObjectLine = line;
    gSwScene.step = 1, gSwScene.firstC = 0, gSwScene.lastC = lastC;
    const uint32_t before = gSwFrameStats.objects;
    SwEmitLineObjects();
    return gSwFrameStats.objects - before;
  };
  int tried = 0;
  for (uint32_t line = 0; line < word(0) / 4 && tried < 3; ++line) {
    const uint32_t at = word(line * 4);
    if (at + 12 > size || word(at) != 1) continue;
    uint16_t c;
    std::memcpy(&c, data + at + 4, 2);
    const uint32_t type = word(at + 8) & 0xFF;
    if (type < 32 || type >= uint32_t(kHoleObjectCount)) continue;  // trees only
    const int32_t reach = gHoleObjects[type].radiusLeft + 1;
    if (c <= reach + 1 || placed(int32_t(line), -1) != 1) continue;  // drawn whole
    ++tried;
    EXPECT_EQ(placed(int32_t(line), c - reach), 0u) << "out of reach, line " << line;
    gSwScene.rect.right = 32767;
    EXPECT_EQ(placed(int32_t(line), c - reach + 1), 1u) << "reaching into the picture, line " << line;
    gSwScene.rect.right = -32768;
    EXPECT_EQ(placed(int32_t(line), c - reach + 1), 0u) << "its image beside the picture, line " << line;
    gSwScene.rect = saved.rect;
  }
  EXPECT_GT(tried, 0) << "no lone tree on a line";
  JW_MemUnlockHandle(gOctantBlocks[0]);
  SwUnlockObjectBlock();
  gSwMainList.used = 0;
  SwResetObjectBuffers();
  gSwScene = saved;
}

TEST_F(SwSceneHole, ThePinIsAPinEntryFromTheTeeAndTheCupOnTheGreen) {
  const uint32_t heading = HeadingToPin();
  gFlagAnim.view = nullptr;
  Render(heading, 0, 0);
  EXPECT_EQ(gSwFrameStats.pins, 1u);
  EXPECT_NE(view_.pinX, -2048);
  EXPECT_LT(view_.pinTopY, 600);
  EXPECT_TRUE(view_.pinDepth & 0x8000) << "the main view's depth";
  EXPECT_EQ(gFlagAnim.view, &view_) << "flags8 0 binds the flag";
  gFlagAnim.view = nullptr;
  Render(heading, 0, 2);
  EXPECT_EQ(gSwFrameStats.pins, 1u);
  EXPECT_EQ(gFlagAnim.view, nullptr) << "only flags8 0 binds it";
  // The player on the green: the cup image, the flag taken out.
  GolfPlayer *player = gCurrentPlayer;
  ASSERT_NE(player, nullptr);
  Vec3 pin;
  CellToWorld(int32_t(BankPinCell() % uint32_t(gGridWidth)), int32_t(BankPinCell() / uint32_t(gGridWidth)), pin);
  const Vec3 tee = player->record.position;
  player->record.position = {pin.x + 1.0f, pin.y, pin.z};
  ASSERT_TRUE(player->IsBallOnGreenOrFringe());
  // The sample course has no cup image of its own: the pin's stands in.
  const HoleObject cup = gHoleObjects[kFlaglessPinType];
  gHoleObjects[kFlaglessPinType] = gHoleObjects[kPinObjectType];
  for (uint8_t flags8 : {0, 1}) {
    gFlagAnim.SetListed(1);
    Render(heading, 0, flags8);
    EXPECT_EQ(gSwFrameStats.pins, 0u) << int(flags8);
    EXPECT_GE(gSwFrameStats.sprites, 1u) << int(flags8);
    EXPECT_EQ(gFlagAnim.IsListed(), 0u) << "detached";
    EXPECT_EQ(view_.pinX, -2048);
  }
  Render(heading, 0, 2);
  EXPECT_EQ(gSwFrameStats.pins, 1u) << "flags8 2 keeps the pin";
  player->record.position = tee;
  gHoleObjects[kFlaglessPinType] = cup;
}

TEST_F(SwSceneHole, SpriteLinesLieNearerThanTheirPoints) {
  GolfPlayer *player = gCurrentPlayer;
  ASSERT_NE(player, nullptr);
  SwScene saved = gSwScene;
  const Vec3 keep = player->record.position;
  const uint32_t club = player->record.club, index = player->record.golferIndex;
  const auto markedLine = [](uint8_t bit) {
    for (uint32_t i = 0; i < gSwLineMarkCount; ++i)
      if (gSwLineMarks[i] & bit) return int32_t(i);
    return -1;
  };
  Vec3 p;
  CellToWorld(40, 70, p);
  player->record.position = {p.x - 0.5f, p.y + 0.5f, p.z};
  gSwScene.octant = 0;  // lines are rows
  struct Case {
    uint32_t club, golfer;
    int32_t line;
  };
  const Case cases[] = {{0, 3, 72}, {kPutterClub, 3, 73}, {kPutterClub, kFeaturedGolfer, 75}, {0, kFeaturedGolfer, 72}};
  for (const Case &c : cases) {
    player->record.club = c.club, player->record.golferIndex = c.golfer;
    SwMarkSpriteLines(4);
    EXPECT_EQ(markedLine(kSwMarkFirstSwing), c.line) << c.club << " " << c.golfer;
    EXPECT_EQ(markedLine(kSwMarkBall), -1) << "balls only with option 8";
  }
  player->record.club = 0;
  // The last line bounds every mark: the far corner of octant 3.
  gSwScene.octant = 3;
  CellToWorld(0, 0, p);
  player->record.position = {p.x - 0.5f, p.y + 0.5f, p.z};
  player->record.ballAnim.ball.SetPosition(player->record.position);
  SwMarkSpriteLines(2 | 8);
  EXPECT_EQ(markedLine(kSwMarkSecondSwing), int32_t(gSwLineMarkCount) - 1);
  EXPECT_EQ(gSwBallLines[0], int32_t(gSwLineMarkCount) - 1);
  player->record.position = keep;
  player->record.ballAnim.ball.SetPosition({keep.x, keep.y, keep.z + 0.05f});
  player->record.club = club, player->record.golferIndex = index;
  gSwScene = saved;
}

TEST_F(SwSceneHole, AGolferOfNoReferenceHeightIsNotDrawn) {
  GolfPlayer *player = gCurrentPlayer;
  ASSERT_NE(player, nullptr);
  gPrimaryView = &view_;
  const auto prepare = [](ViewProjection &v) { ASSERT_EQ(PrepareGolferAnim(&v, 0, 0, 0), 0); };
  Render(HeadingOf(180), 4, 0, prepare);
  const uint32_t with = gSwFrameStats.sprites;
  EXPECT_GE(with, 1u);
  const uint32_t scale = player->record.imageScale[0];
  player->record.imageScale[0] = 0;
  Render(HeadingOf(180), 4);
  EXPECT_EQ(gSwFrameStats.sprites, with - 1);
  player->record.imageScale[0] = scale;
}

// A point ahead of the first tee: the picture's centre column at that
// distance, or to the side of it.
Vec3 AheadOfTee(const ViewProjection &view, float ahead, float side) {
  float x = 0, y = 0;
  render_hole::TeePoint(0, x, y);
  const double a = double(view.heading) * M_PI / 32768.0;
  float fx = -float(std::sin(a)), fy = -float(std::cos(a));
  // Forward is the way of positive depth.
  ViewPixel pixel{};
  Vec3 probe{x + fx * 10.0f, y + fy * 10.0f, 0.0f};
  probe.z = TerrainHeightAt(probe.x, probe.y);
  if (ViewWorldToScreen(&view, probe, pixel) < 0.0f) fx = -fx, fy = -fy;
  Vec3 p{x + fx * ahead - fy * side, y + fy * ahead + fx * side, 0.0f};
  p.z = TerrainHeightAt(p.x, p.y);
  return p;
}

// The pixels of one 5-6-5 colour in the picture.
size_t CountColour(const WINDOW *w, uint16_t colour) {
  size_t n = 0;
  for (int32_t y = 0; y < w->height; ++y) {
    const auto *row = reinterpret_cast<const uint16_t *>(w->pixels + size_t(y) * size_t(w->pitch));
    n += size_t(std::count(row, row + w->width, colour));
  }
  return n;
}

TEST_F(SwSceneHole, BallsCastShadowsUnlessSittingAndOtherBallsOnTheGreenAreMarkers) {
  GolfPlayer *me = gCurrentPlayer;
  ASSERT_NE(me, nullptr);
  ASSERT_NE(gCurrentGame->playerGroup->players[1], nullptr);
  GolfPlayer *other = gCurrentGame->playerGroup->players[1];
  const uint32_t heading = HeadingToPin();
  Render(heading);  // places the view
  Vec3 p = AheadOfTee(view_, 12.0f, 0.0f);
  ViewPixel at{};
  ASSERT_GT(ViewWorldToScreen(&view_, p, at), 1.0f) << "the point lies ahead";
  BallState &ball = me->record.ballAnim.ball;
  const BallState keep = ball;
  ball.SetPosition(p);
  ball.surfaceType = 1;  // the fairway
  ball.onGround = 1;
  Render(heading, 8);
  EXPECT_EQ(gSwFrameStats.sprites, 2u) << "the shadow, then the ball";
  ball.surfaceType = 3;  // resting in the rough it sits down
  Render(heading, 8);
  EXPECT_EQ(gSwFrameStats.sprites, 1u) << "no shadow under a sitting ball";
  // The player's own ball on the green is a ball; another's a marker bar
  // in that player's colour.
  ball.surfaceType = 7;
  Render(heading, 8);
  EXPECT_EQ(gSwFrameStats.sprites, 2u);
  const uint16_t red = uint16_t(((kMarkerColours[1] >> 19) & 0x1F) << 11 | ((kMarkerColours[1] >> 10) & 0x3F) << 5 |
                                ((kMarkerColours[1] >> 3) & 0x1F));
  EXPECT_EQ(CountColour(colour_, red), 0u);
  other->record.flags |= kGolferInUse;
  BallState &second = other->record.ballAnim.ball;
  second = ball;
  second.SetPosition(AheadOfTee(view_, 25.0f, 1.5f));  // placing reads the lie there
  second.surfaceType = 7, second.onGround = 1;
  Render(heading, 8);
  EXPECT_EQ(gSwFrameStats.sprites, 3u) << "a marker alone, no shadow";
  EXPECT_GT(CountColour(colour_, red), 0u);
  other->record.flags &= ~kGolferInUse;
  ball = keep;
}

TEST_F(SwSceneHole, TrackedEffectsOnOneLineGiveTheFirstAndFarOffPointsAreSkipped) {
  for (int k = 0; k < 2; ++k) ASSERT_EQ(OverlayAnim::LoadImages(&gOverlayShapeFiles[k], kGroundEffectFiles[k]), 0);
  InitGroundEffectFrameCounts();
  // Octant 4 walks rows: points of one world y lie on one line.
  const uint32_t heading = HeadingOf(180);
  Render(heading);
  ASSERT_EQ(gSwFrameStats.octant, 4);
  float tx = 0, ty = 0;
  ASSERT_TRUE(render_hole::TeePoint(0, tx, ty));
  // The row ahead of the tee, 15 yards out (the side with positive depth).
  Vec3 near{tx, ty + 15.0f, 0.0f};
  ViewPixel pixel{};
  if (ViewWorldToScreen(&view_, Vec3{near.x, near.y, TerrainHeightAt(near.x, near.y)}, pixel) <= 0.0f) near.y = ty - 15.0f;
  near.z = TerrainHeightAt(near.x, near.y);
  const auto start = [&](uint32_t kind, const Vec3 &p) {
    ViewPixel px{};
    ViewWorldToScreen(&view_, p, px);
    GroundEffectAnim *e = nullptr;
    EXPECT_EQ(StartGroundEffect(&e, kind, nullptr, &view_, px, 0x8100, p.x, p.y, p.z), 0);
    return e;
  };
  GroundEffectAnim *first = start(0, near), *second = start(1, near);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ShotCameraMover mover;
  ShotCameraMover *const saved = gActiveCameraMover;
  gActiveCameraMover = &mover;
  mover.AddTrackedEffect(first, near, 0);
  mover.AddTrackedEffect(second, near, 1);
  Render(heading, 32);
  EXPECT_EQ(gSwFrameStats.sprites, 1u) << "one line, one effect";
  // The second 20 yards further on: both drawn.
  Vec3 farther{near.x, near.y + (near.y - ty) * 2.0f, 0.0f};
  farther.z = TerrainHeightAt(farther.x, farther.y);
  mover.tracked[1].point = farther;
  Render(heading, 32);
  EXPECT_EQ(gSwFrameStats.sprites, 2u);
  // The first on the second's line but far to the side, beyond 400 pixels
  // off the picture: nothing on that line.
  Vec3 aside{farther.x + 120.0f, farther.y, 0.0f};
  aside.z = TerrainHeightAt(aside.x, aside.y);
  ViewWorldToScreen(&view_, aside, pixel);
  ASSERT_TRUE(pixel.x < -400 || pixel.x > 800 + 400) << pixel.x;
  mover.tracked[0].point = aside;
  Render(heading, 32);
  EXPECT_EQ(gSwFrameStats.sprites, 0u);
  gActiveCameraMover = saved;
  mover.FreeTrackedEffects();
  AnimListClear();
  for (ShapeFile &f : gOverlayShapeFiles) f.Unload();
}

TEST_F(SwSceneHole, AFailedAllocationGives2AndKeepsNothing) {
  JW_MemFailAllocationsForTest(1);
  EXPECT_EQ(AllocSceneBuffers(), 2);
  EXPECT_EQ(gSwMainList.begin, nullptr);
  EXPECT_EQ(gSwLineMarks, nullptr);
  // Nothing to draw with: the frame leaves the page alone.
  Render(0);
  EXPECT_EQ(gSwFrameStats.cells, 0u);
  JW_MemFailAllocationsForTest(0);
  ASSERT_EQ(AllocSceneBuffers(), 0);
  EXPECT_EQ(gSwHorizonRow, 600 / 4);
}

// The downhill hole whose pond lies in sight from the tee, its water drawn
// shaded: the first pass finds water on ten lines and the frame is drawn
// once more with the water horizon in force, never a third time.
TEST_F(SwSceneHole, WaterInSightRestartsTheFrameOnce) {
  Reopen(14);
  const uint32_t shaded = gHoleShadedWater;
  uint8_t colours[12][2];
  std::memcpy(colours, gHoleSurfaceColours, sizeof colours);
  const uint32_t notDrawn = gTerrainTextures[kTexWater].notDrawn;
  const int32_t horizon = gHoleSettings.skyMode;
  gHoleSettings.skyMode = 1;
  Render(HeadingOf(180));
  EXPECT_EQ(gSwFrameStats.restarts, 0u) << "water drawn as water";
  gHoleShadedWater = 1;
  gTerrainTextures[kTexWater].notDrawn = 1;
  gHoleSurfaceColours[0][0] = 5, gHoleSurfaceColours[0][1] = 9;
  Render(HeadingOf(180));
  EXPECT_EQ(gSwFrameStats.restarts, 1u);
  EXPECT_TRUE(gSwCellScan.waterInForce);
  EXPECT_LT(gSwCellScan.waterLine, 600);
  // In force, a band of ground reaching the water line is drawn as water.
  const int32_t line = gSwCellScan.waterLine;
  const auto band = [&](uint32_t surface, uint32_t shade, float top) {
    WINDOW_set(colour_);
    GRAPH_fillrect(0, 0, 800, 600, 0);
    WINDOW_unset();
    SwEmitGroundQuad(100, 300, 300, 100, top, top + 20, surface, shade, &page_, nullptr);
    return testsupport::RgbFrom565(reinterpret_cast<const uint16_t *>(colour_->pixels), 800, 600, colour_->pitch / 2)
        .rgb;
  };
  // Turned to water, it takes the water's shade.
  EXPECT_EQ(band(1, 3, float(line - 10)), band(5, 9, float(line - 10))) << "reaching the line";
  EXPECT_NE(band(1, 3, float(line - 30)), band(5, 9, float(line - 30))) << "above it";
  EXPECT_NE(band(5, 3, float(line - 10)), band(5, 9, float(line - 10))) << "water keeps its own shade";
  gHoleShadedWater = shaded;
  std::memcpy(gHoleSurfaceColours, colours, sizeof colours);
  gTerrainTextures[kTexWater].notDrawn = notDrawn;
  gHoleSettings.skyMode = horizon;
}

// A patch of every ground of a sample hole, seen from above, drawn in the
// colours of that ground: grass green, the putting green the brightest of
// it and the rough darker than the fairway, sand and bunkers pale yellow,
// water blue, the cart path grey.
TEST_F(SwSceneHole, EverySurfaceInItsColours) {
  Reopen(12);  // the hole with every ground the sample courses lay
  enum Look { kGrass, kSand, kWater, kPath };
  struct Ground {
    int code;
    Look look;
  };
  constexpr Ground kGrounds[] = {{1, kGrass}, {2, kSand},  {3, kGrass},  {4, kGrass}, {5, kWater}, {6, kGrass},
                                 {7, kGrass}, {8, kSand},  {9, kGrass},  {10, kPath}, {11, kGrass}};
  struct Rgb {
    double r, g, b;
  };
  Rgb seen[16] = {};
  const int32_t w = gTerrain.width, d = gTerrain.depth;
  for (const Ground &ground : kGrounds) {
    // The largest square block of the ground (4 cells a side at most) with
    // no patch, shadow or object in it.
    int32_t found = -1, side = 4;
    for (; found < 0 && side >= 2; side -= found < 0 ? 1 : 0)
      for (int32_t r = 1; r + side < d && found < 0; ++r)
        for (int32_t c = 1; c + side < w && found < 0; ++c) {
          bool all = true;
          for (int k = 0; k < side * side && all; ++k) {
            const TerrainCell &cell = gTerrain.cells[size_t(r + k / side) * w + c + k % side];
            all = (cell.surface >> 4) == ground.code && cell.patch == 0 && cell.object == 0;
          }
          if (all) found = r * w + c;
        }
    ASSERT_GE(found, 0) << "no block of ground " << ground.code;
    Vec3 middle;
    CellToWorld(found % w + side / 2, found / w + side / 2, middle);
    // The block 24 yards ahead of an eye 6 yards above it, which sees over a
    // bunker's lip.
    view_.SetViewport(gScreenRect, nullptr, 0, 1);
    view_.SetHeading(HeadingOf(30.0 * ground.code));
    view_.eyeHeight = 6.0f;
    const float ahead = 24.0f - view_.distance;
    view_.focusX = middle.x + view_.sinHeading * ahead, view_.focusY = middle.y + view_.cosHeading * ahead;
    view_.baseHeight = middle.z;
    view_.UpdateTransform();
    RenderSceneSoftware(&view_, &page_, &page_, gScreenRect, 0, 0, 0, 2);
    ViewPixel at;
    view_.WorldToScreen(middle, at);
    ASSERT_TRUE(at.x >= 20 && at.x < 780 && at.y >= 10 && at.y < 590) << ground.code;
    const auto picture =
        testsupport::RgbFrom565(reinterpret_cast<const uint16_t *>(colour_->pixels), 800, 600, colour_->pitch / 2);
    Rgb &mean = seen[ground.code];
    int n = 0;
    for (int y = at.y - 3; y <= at.y + 3; ++y)
      for (int x = at.x - 12; x <= at.x + 12; ++x, ++n) {
        const uint8_t *p = &picture.rgb[(size_t(y) * 800 + size_t(x)) * 3];
        mean.r += p[0], mean.g += p[1], mean.b += p[2];
      }
    mean = {mean.r / n, mean.g / n, mean.b / n};
    const Rgb m = mean;
    const std::string said = "ground " + std::to_string(ground.code) + " drawn " + std::to_string(int(m.r)) + "," +
                             std::to_string(int(m.g)) + "," + std::to_string(int(m.b));
    switch (ground.look) {
      case kGrass:
        EXPECT_TRUE(m.g > 1.7 * m.r && m.g > 1.7 * m.b) << said;
        break;
      case kSand:
        EXPECT_TRUE(m.r > 90 && m.r > m.g && m.g > m.b + 15) << said;
        break;
      case kWater:
        EXPECT_TRUE(m.b > m.g + 15 && m.b > m.r + 30) << said;
        break;
      case kPath:
        EXPECT_TRUE(std::max({m.r, m.g, m.b}) - std::min({m.r, m.g, m.b}) < 30 && m.r > 50) << said;
        break;
    }
  }
  // The putting green the brightest grass; the fairway, the rough and the
  // heavy rough each darker than the one before.
  for (int code : {1, 3, 4, 6, 9, 11}) EXPECT_GT(seen[7].g, seen[code].g + 5) << "green against " << code;
  EXPECT_GT(seen[1].g, seen[3].g + 5);
  EXPECT_GT(seen[3].g, seen[4].g + 5);
}

// ---- render_hole --sw ---------------------------------------------------------------------------

int RunTool(const std::string &arguments, std::string *output = nullptr) {
  const auto log = std::filesystem::temp_directory_path() / ("qrl_swtool_" + std::to_string(PLAT_GetProcessId()));
  const std::string command = std::string(RENDER_HOLE_TOOL) + " " + arguments + " > " + log.string();
  const int status = std::system(command.c_str());
  if (output) {
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    *output = text.str();
  }
  std::filesystem::remove(log);
  return status;
}

class SwView : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("QRL_PROGRAM_DIR")) GTEST_SKIP() << "no program folder given";
    dir_ = std::filesystem::temp_directory_path() / ("qrl_swview_" + std::to_string(PLAT_GetProcessId()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
};

// The references (the golfer at address on the tee with the ball, the
// objects and the pin) are redrawn with
// QRL_UPDATE_REFERENCES=1 build-test/tests/test_scene --gtest_filter='SwView.*'
TEST_F(SwView, EightHeadingsAtTwoSizesMatchTheirReferences) {
  for (const char *size : {"640x480", "800x600"})
    for (int degrees = 0; degrees < 360; degrees += 45) {
      const std::string stem = std::string("sw_view_") + size + "_" + std::to_string(degrees);
      const auto out = dir_ / (stem + ".png"), depth = dir_ / (stem + "_depth.png");
      std::string said;
      ASSERT_EQ(RunTool("--sw --heading " + std::to_string(degrees) + " --size " + size + " --out " + out.string() +
                            " --depth " + depth.string(),
                        &said),
                0)
          << stem;
      EXPECT_NE(said.find("octant " + std::to_string(((degrees + 22) / 45) % 8)), std::string::npos) << said;
      for (const auto &file : {out, depth}) {
        testsupport::RgbImage picture;
        ASSERT_TRUE(testsupport::ReadPng(file.string(), picture));
        const std::string name = file.filename().string();
        const auto match = testsupport::MatchReference(picture, std::string(SCENE_TEST_SOURCE_DIR) + "/" + name, 40.0,
                                                       (dir_ / ("failed_" + name)).string());
        EXPECT_TRUE(match.matched) << match.message;
      }
    }
}

// Buffers of a few kilobytes: the lists run dozens of times a frame, in the
// middle of scan lines, always after the sky; the pictures are the same.
TEST_F(SwView, TinyBuffersFlushMidLineAndDrawTheSamePicture) {
  for (const std::string view :
       {"--heading 135 --size 640x480", "--heading 180 --size 800x600", "--heading 270 --size 800x600"}) {
    const auto plain = dir_ / "plain.png", small = dir_ / "small.png";
    const auto plainDepth = dir_ / "plain_depth.png", smallDepth = dir_ / "small_depth.png";
    std::string said;
    ASSERT_EQ(RunTool("--sw " + view + " --out " + plain.string() + " --depth " + plainDepth.string()), 0);
    ASSERT_EQ(RunTool("--sw --small-buffers " + view + " --out " + small.string() + " --depth " + smallDepth.string(),
                      &said),
              0);
    const auto flushes = said.find(" flushes");
    ASSERT_NE(flushes, std::string::npos) << said;
    const auto count = std::stoi(said.substr(said.rfind(", ", flushes) + 2));
    EXPECT_GT(count, 5) << said;
    EXPECT_EQ(said.find("before the sky"), std::string::npos) << said;
    for (const auto &[a, b] : {std::pair{plain, small}, std::pair{plainDepth, smallDepth}}) {
      testsupport::RgbImage x, y;
      ASSERT_TRUE(testsupport::ReadPng(a.string(), x));
      ASSERT_TRUE(testsupport::ReadPng(b.string(), y));
      EXPECT_TRUE(x.rgb == y.rgb) << view << ": " << b.filename();
    }
  }
  EXPECT_NE(RunTool("--small-buffers --heading 90 --size 640x480 --out " + (dir_ / "x.png").string()), 0)
      << "only with --sw";
}

}  // namespace
