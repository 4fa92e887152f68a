// The hardware scene's objects and actors: which objects stand shown, where
// the actors give up as off the picture, and the golfer and the balls on
// the sample hole handed to the draw lists and on to the renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/flow/swing_anims.h"
#include "game/records/golfer_roster.h"
#include "game/records/golfer_swing.h"
#include "hole_view.h"
#include "hw_fixture.h"
#include "platform/platform.h"
#include "scene/anims/anim_list.h"
#include "scene/anims/ball_anim.h"
#include "scene/anims/golfer_anim.h"
#include "scene/cameras/camera_mover.h"
#include "scene/detail_radius.h"
#include "scene/hardware/hw_draw.h"
#include "scene/hardware/hw_frame.h"
#include "scene/hardware/hw_objects.h"
#include "support/swing_hooks.h"
#include "sys/archive/archive_mount.h"

namespace {

TEST(HwObjects, GalleriesHideNearTheBallAndInTheDetailCircle) {
  gHwFrame.ballCell[0] = 100, gHwFrame.ballCell[1] = 200;
  struct Case {
    uint32_t type;
    int32_t x, z;
    bool circle;
    bool shown;
  };
  const Case cases[] = {
      {20, 130, 200, false, false},  // 30 cells: 900, hidden
      {20, 131, 200, false, true},   // 31 cells
      {16, 118, 224, false, false},  // 18^2 + 24^2 = 900
      {31, 100, 169, false, true},
      {20, 131, 200, true, false},   // inside the detail circle
      {15, 100, 200, true, true},    // not a gallery: always shown
      {32, 100, 200, true, true},
      {0x114, 100, 200, false, false},  // the low byte is the type
  };
  bool (*const installed)(int32_t, int32_t) = gInSceneDetailCircle;
  for (const Case &c : cases) {
    bool (*inside)(int32_t, int32_t) = [](int32_t, int32_t) { return true; };
    gInSceneDetailCircle = c.circle ? inside : nullptr;
    EXPECT_EQ(IsObjectShown(c.type, c.x, c.z), c.shown) << c.type << " at " << c.x << "," << c.z;
  }
  gInSceneDetailCircle = installed;
}

// The program's own hook asks the active renderer's circle, which the
// cameras set round the eye: a gallery inside it is hidden, one just
// outside shown, and none once the circle is cleared.
TEST(HwObjects, TheInstalledHookHidesGalleriesInTheHardwareCircle) {
  const float halfWidth = gGridHalfWidth, halfDepth = gGridHalfDepth;
  const uint8_t mode = gHardware3DMode;
  GameModeBase *const game = gCurrentGame;
  gCurrentGame = nullptr;  // no pin: the circle reaches as far as the target
  gGridHalfWidth = 100.0f, gGridHalfDepth = 200.0f;
  gHardware3DMode = 1;
  gHwFrame.ballCell[0] = 0, gHwFrame.ballCell[1] = 0;
  ASSERT_EQ(gInSceneDetailCircle, InSceneDetailCircle);
  // Eye at (0, 0), target 10 yards away: radius squared trunc(1.1 x 100).
  SetSceneDetailRadius(Vec3{0.0f, 0.0f, 2.0f}, Vec3{10.0f, 0.0f, 0.0f});
  EXPECT_EQ(gHardwareDetailCircle.radiusSquared, 110);
  EXPECT_EQ(gSoftwareDetailCircle.radiusSquared, 0);
  const auto cell = [](int32_t wx, int32_t wz) { return std::pair{100 - wx, 200 + wz}; };
  const struct {
    int32_t wx, wz;
    bool shown;
  } cases[] = {{5, 5, false}, {-7, 7, false}, {10, 3, false}, {10, 4, true}, {0, -11, true}};
  for (const auto &c : cases) {
    const auto [x, z] = cell(c.wx, c.wz);
    EXPECT_EQ(IsObjectShown(20, x, z), c.shown) << c.wx << ", " << c.wz;
    EXPECT_TRUE(IsObjectShown(40, x, z)) << "a tree is never hidden by the circle";
  }
  ClearSceneDetailRadius();
  const auto [x, z] = cell(5, 5);
  EXPECT_TRUE(IsObjectShown(20, x, z));
  gGridHalfWidth = halfWidth, gGridHalfDepth = halfDepth;
  gHardware3DMode = mode;
  gCurrentGame = game;
}

TEST(HwObjects, FarOffMeansFourHundredPixelsBeyondThePicture) {
  gHwScene.rectF[0] = 100, gHwScene.rectF[1] = 700, gHwScene.rectF[2] = 50, gHwScene.rectF[3] = 550;
  struct Case {
    float x, y;
    bool far;
  };
  // Left and top are measured from -400 itself, not from the rectangle.
  const Case cases[] = {{-400.0f, 0.0f, false}, {-400.5f, 0.0f, true}, {0.0f, -401.0f, true},
                        {1100.0f, 0.0f, false}, {1100.5f, 0.0f, true}, {0.0f, 950.0f, false},
                        {0.0f, 951.0f, true},   {-350.0f, -350.0f, false}};
  for (const Case &c : cases) EXPECT_EQ(IsPointFarOffRect(c.x, c.y), c.far) << c.x << "," << c.y;
}

}  // namespace

// ---- the actors on the sample hole through the module -------------------------------------------------

namespace {

using namespace hwtest;

class Actors : public HwTest {
 protected:
  void SetUp() override {
    HwTest::SetUp();
    if (IsSkipped()) return;
    PLAT_ForceHeadless(true);
    clock_.now = [] { return 100000u; };
    clock_.sleep = [](uint32_t) {};
    PLAT_SetTestClock(&clock_);
    dir_ = std::filesystem::temp_directory_path() / ("qrl_hwactors_" + std::to_string(PLAT_GetProcessId()));
    OpenSampleHole(dir_);
    if (HasFatalFailure()) return;
    // The ball banks of the in-game art.
    JW_FileSpec ui{};
    ASSERT_EQ(JW_GetAppFolderSpec(&ui), 0);
    JW_AppendFolder(&ui, "|DATA|UI800");
    ASSERT_EQ(MountArchive(&ui, "ui.viv"), 0);
    saved_ = testsupport::SavedSwingHooks{};
    GolferRoster = BuiltInGolferTable();
    InstallGolferAnimServices();
    InstallHardwareObjectDrawers();
    player_ = std::make_unique<GolfPlayer>();
    GolferRecord &r = player_->record;
    r.flags = 1;
    r.club = 5;
    float x = 0, y = 0;
    ASSERT_TRUE(render_hole::TeePoint(0, x, y));
    r.position = {x, y, TerrainHeightAt(x, y)};
    gCurrentPlayer = player_.get();
  }
  void TearDown() override {
    if (!IsSkipped()) {
      AnimListClear();
      gCurrentPlayer = nullptr;
      player_.reset();
      saved_.Restore();
      UnmountArchive();
      CloseSampleHole(dir_);
      PLAT_SetTestClock(nullptr);
    }
    HwTest::TearDown();
  }
  // The main view `back` yards behind the tee, facing north-ish along the hole.
  ViewProjection &ViewFrom(float back) {
    ViewProjection &v = gMainView;
    v.SetViewport(gScreenRect, nullptr, 0, 0);
    v.SetHeading(32768);
    const Vec3 &p = player_->record.position;
    v.focusX = p.x, v.focusY = p.y - back;
    v.baseHeight = TerrainHeightAt(v.focusX, v.focusY);
    v.UpdateTransform();
    return v;
  }
  std::vector<BillboardNode *> FrontBillboards() const {
    std::vector<BillboardNode *> out;
    for (DrawNode *n = gDrawLists.front; n; n = n->next)
      if (n->handler == DrawBillboardNode) out.push_back(static_cast<BillboardNode *>(n));
    return out;
  }
  PlatTestClock clock_;
  std::filesystem::path dir_;
  testsupport::SavedSwingHooks saved_;
  std::unique_ptr<GolfPlayer> player_;
};

TEST_P(Actors, TheGolferStandsAsABillboardPulledTowardTheEye) {
  ViewProjection &v = ViewFrom(8.0f);
  ASSERT_EQ(PrepareGolferAnim(&v, 0, 0, 0), 0);
  BeginScenePass(&v, gScreenRect, true, 0, 0, 4);
  float depth = 0, pulled = 0;
  uint32_t noGolfer = 0;
  DrawGolferBillboard(4, &depth, &pulled, &noGolfer);
  const auto nodes = FrontBillboards();
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_GT(depth, 1.0f);
  EXPECT_FLOAT_EQ(pulled, depth - 2.5f);
  EXPECT_FLOAT_EQ(nodes[0]->depth, ActorBandDepth(pulled));
  EXPECT_EQ(noGolfer, 1u) << "the first swing leaves the balls their own depth";
  EXPECT_GT(nodes[0]->height, 2.0f);
  // The frame hands it to the renderer: the golfer's image is uploaded.
  Calls().clear();
  FlushScene(&gPageWorlds[gWorkPage], 1);
  EXPECT_GT(std::count_if(Calls().begin(), Calls().end(), [](const Call &c) { return c.name == "tupdate"; }), 0);
  EndScenePass();
}

TEST_P(Actors, NoGolferAtTheEyeOrTooSmall) {
  // The eye half a yard behind the golfer's feet (the focus lies the view's
  // distance ahead of it); then so far away that he is 2 pixels tall.
  for (float back : {0.5f - gMainView.distance, 900.0f}) {
    ViewProjection &v = ViewFrom(back);
    ASSERT_EQ(PrepareGolferAnim(&v, 0, 0, 0), 0);
    BeginScenePass(&v, gScreenRect, true, 0, 0, 4);
    float depth = 0, pulled = 0;
    uint32_t noGolfer = 0;
    DrawGolferBillboard(4, &depth, &pulled, &noGolfer);
    EXPECT_TRUE(FrontBillboards().empty()) << back << " yards, depth " << depth;
    EXPECT_EQ(noGolfer, 1u);
    EndScenePass();
  }
}

TEST_P(Actors, ABallJustInFrontOfTheGolferShowsAtHisPulledDepth) {
  ViewProjection &v = ViewFrom(8.0f);
  ASSERT_EQ(PrepareBallImages(), 0);
  GameModeBase game;
  gCurrentGame = &game;
  GolfPlayer *seat = game.playerGroup->players[0];
  game.playerGroup->players[0] = player_.get();
  BallAnim &ball = player_->record.ballAnim;
  // One yard nearer the eye than the golfer's feet.
  const Vec3 &p = player_->record.position;
  ball.ball.SetPosition({p.x, p.y - 1.0f, TerrainHeightAt(p.x, p.y - 1.0f) + 0.05f});
  BeginScenePass(&v, gScreenRect, true, 0, 0, 8);
  ViewPixel pixel{};
  const float golferDepth = ViewWorldToScreen(&v, p, pixel);
  const float pulled = golferDepth - 2.5f;
  DrawBallSprites(golferDepth, pulled, 0);
  std::vector<SpriteNode *> sprites;
  for (DrawNode *n = gDrawLists.front; n; n = n->next)
    if (n->handler == DrawSpriteNode) sprites.push_back(static_cast<SpriteNode *>(n));
  ASSERT_EQ(sprites.size(), 2u) << "the shadow and the ball";
  EXPECT_FLOAT_EQ(sprites[0]->depth, ActorBandDepth(pulled) - 0.00002f) << "the ball, pushed last";
  EXPECT_EQ(sprites[0]->texture, gBallTexture);
  EXPECT_EQ(sprites[1]->texture, gShadowTexture);
  EndScenePass();
  game.playerGroup->players[0] = seat;
  gCurrentGame = nullptr;
  FreeBallImages();
}

INSTANTIATE_TEST_SUITE_P(Kinds, Actors, ::testing::Values(1, 4));

}  // namespace
