// The range's ball cart on a range hole built in code (220 columns, 330
// rows, the tees on row 300 facing row 0), with the cart art the data tool
// writes copied into a program folder of the test's own: its art and
// sounds, its drive, where it turns up again, which way it faces, the hits
// and the explosion, and the replay of the exploding shot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "audio/sound_object.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/loaded_hole.h"
#include "game/modes/driving_range.h"
#include "gfx/cora/gfx_report.h"
#include "gfx/cora/window.h"
#include "gfx/shapes/brush.h"
#include "gfx/shapes/shape_file.h"
#include "hud/shot/replay_buffer.h"
#include "platform/files_fs.h"
#include "platform/platform.h"
#include "scene/anims/anim_list.h"
#include "scene/anims/ball_cart.h"
#include "scene/anims/flag_anim.h"
#include "scene/view.h"
#include "support/png_image.h"
#include "support/sound_recorder.h"
#include "sys/cora/cora_mem.h"
#include "sys/golf_prefs.h"
#include "sys/util/rand.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kW = 220, kD = 330, kTeeColumn = 110, kTeeRow = 300;
uint32_t gNow = 50000;

HoleBuilder RangeBuilder() {
  HoleBuilder b(kW, kD);
  b.FillSurface(0, 0, kW - 1, kD - 1, kSurfFairway);
  b.Tee(0, kTeeColumn, kTeeRow);
  return b;
}

// The aim marker, when a test shows one.
class MarkerLink : public FlagAnimLink {
 public:
  bool AimMarker(JW_Rect *rect) override {
    if (!shown) return false;
    *rect = marker;
    return true;
  }
  void RedrawAimMarker(const JW_Rect &) override { ++redraws; }
  bool shown = false;
  JW_Rect marker{};
  int redraws = 0;
};

class Cart : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *program = std::getenv("QRL_PROGRAM_DIR");
    ASSERT_NE(program, nullptr);
    art_ = fs::path(program) / "DATA" / "COURSES" / "RANGE";
    ASSERT_TRUE(fs::exists(art_ / "rbalcart.fsh")) << "the data tool writes the cart art";
    root_ = fs::temp_directory_path() / ("qrl_cart_" + std::to_string(PLAT_GetProcessId()));
    fs::remove_all(root_);
    fs::create_directories(Range());
    PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, root_.string(), "QRL3D"}});
    PLAT_FilesForgetAll();
    hole_ = std::make_unique<LoadedHole>(RangeBuilder(), 0);
    range_.rangeKind = 0;
    gCurrentGame = &range_;
    SetCurrentPlayer(&player_);
    gGolfPrefs = GolfPrefs();
    gGolfPrefs.SetGameSounds(1);
    RecordSounds();
    clock_.now = [] { return gNow; };
    clock_.sleep = [](uint32_t ms) { gNow += ms; };
    gNow = 50000;
    PLAT_SetTestClock(&clock_);
    if (!MEM_pools[0]) MEM_initdefault();
    savedPage_ = gPageWorlds[gWorkPage];
    savedBack_ = gPageWorlds[gBackgroundPage];
    for (JW_GraphicsWorld *w : {&gPageWorlds[gWorkPage], &gPageWorlds[gBackgroundPage]}) {
      w->window = WINDOW_make(800, 600, 16, GFX_defaultblockflags());
      w->depthWindow = WINDOW_make(800, 600, 16, GFX_defaultblockflags());
    }
    // No display here: nothing is presented.
    savedUpdates_ = gScreenUpdatesEnabled;
    gScreenUpdatesEnabled = 0;
    ClearPage();
    // The scaled sprite draws work in the golfer's cache.
    savedCache_ = gGolferCache;
    gGolferCache = JW_MemNewHandle(800 * 600 + 4096, 0);
    BrushInitScratch();
    gScreenWidth = 800, gScreenHeight = 600, gScreenRect = {0, 0, 800, 600};
    gMainView.SetViewport(gScreenRect, nullptr, 0, 0);
    // On the tee, looking down the range toward row 0.
    gMainView.SetHeading(0);
    Vec3 tee;
    CellCenterPoint(kTeeRow * kW + kTeeColumn, tee);
    gMainView.focusX = tee.x, gMainView.focusY = tee.y;
    gMainView.baseHeight = 0.0f;
    gMainView.UpdateTransform();
    gRandomIndex = 0;
    SetFlagAnimLink(&marker_);
  }
  void TearDown() override {
    SetFlagAnimLink(nullptr);
    FreeBallCart();
    gScreenUpdatesEnabled = savedUpdates_;
    BrushFreeScratch();
    if (gGolferCache) JW_MemDisposeHandle(gGolferCache);
    gGolferCache = savedCache_;
    gBallCart = BallCartState();
    for (JW_GraphicsWorld *w : {&gPageWorlds[gWorkPage], &gPageWorlds[gBackgroundPage]}) {
      WINDOW_destroy(w->window);
      WINDOW_destroy(w->depthWindow);
    }
    gPageWorlds[gWorkPage] = savedPage_;
    gPageWorlds[gBackgroundPage] = savedBack_;
    PLAT_SetTestClock(nullptr);
    SetCurrentPlayer(nullptr);
    gCurrentGame = nullptr;
    hole_.reset();
    gGolfPrefs = GolfPrefs();
    ReplayStopRecording(true);
    PLAT_FilesSetRoots({});
    PLAT_FilesForgetAll();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  fs::path Range() const { return root_ / "DATA" / "COURSES" / "RANGE"; }
  // The work and clean pages grass-green and far away.
  static void ClearPage() {
    for (const int32_t index : {gWorkPage, gBackgroundPage}) ClearPage(gPageWorlds[index]);
  }
  static void ClearPage(const JW_GraphicsWorld &page) {
    for (int32_t y = 0; y < 600; ++y) {
      std::fill_n(reinterpret_cast<uint16_t *>(page.window->pixels + static_cast<ptrdiff_t>(y) * page.window->pitch), 800,
                  uint16_t{0x4C26});
      std::fill_n(
          reinterpret_cast<uint16_t *>(page.depthWindow->pixels + static_cast<ptrdiff_t>(y) * page.depthWindow->pitch),
          800, uint16_t{0xFFFE});
    }
  }
  // The work page against its reviewed picture.
  void ExpectPicture(const std::string &name) {
    const WINDOW *w = gPageWorlds[gWorkPage].window;
    std::vector<uint16_t> pixels(800 * 600);
    for (int32_t y = 0; y < 600; ++y)
      std::copy_n(reinterpret_cast<const uint16_t *>(w->pixels + static_cast<ptrdiff_t>(y) * w->pitch), 800,
                  pixels.begin() + y * 800);
    const auto match = testsupport::MatchReference(testsupport::RgbFrom565(pixels.data(), 800, 600, 800),
                                                   std::string(SCENE_TEST_SOURCE_DIR) + "/" + name, 40.0,
                                                   (root_ / ("failed_" + name)).string());
    EXPECT_TRUE(match.matched) << match.message;
  }
  void CopyArt(bool left) {
    fs::copy_file(art_ / "rbalcart.fsh", Range() / "rbalcart.fsh", fs::copy_options::overwrite_existing);
    if (left) fs::copy_file(art_ / "lbalcart.fsh", Range() / "lbalcart.fsh", fs::copy_options::overwrite_existing);
  }
  BallCartAnim &LoadedCart() {
    CopyArt(true);
    EXPECT_EQ(LoadBallCartImages(), 0);
    CreateBallCart(&gMainView, 0);
    BallCartRestart();
    EXPECT_TRUE(BallCartExists());
    return *gBallCart.main;
  }
  BallState &Ball() { return player_.record.ballAnim.ball; }
  // One frame of the list: the old picture erased, then the step.
  static void Step(BallCartAnim &cart) {
    uint32_t done = 0;
    cart.Erase();
    cart.Update(&done, gNow);
  }
  // The ball come down at an offset from the cart's anchor.
  void BallAt(const BallCartAnim &cart, float dx, float dy, float dz) {
    Ball().position = {cart.anchor.x + dx, cart.anchor.y + dy, cart.anchor.z + dz};
    Ball().rolling = 0;
  }
  static int Played(const char *name) {
    return static_cast<int>(std::count(SoundPlayLog().begin(), SoundPlayLog().end(), std::string(name)));
  }

  fs::path art_, root_;
  std::unique_ptr<LoadedHole> hole_;
  DrivingRangeGame range_;
  GolfPlayer player_;
  PlatTestClock clock_;
  JW_GraphicsWorld savedPage_{}, savedBack_{};
  MarkerLink marker_;
  JW_Handle savedCache_ = 0;
  int32_t savedUpdates_ = 0;
};

TEST_F(Cart, ArtDecidesWhetherTheCartAndItsSoundsExist) {
  // No art at all: nothing of the cart.
  EXPECT_EQ(LoadBallCartImages(), 0);
  EXPECT_EQ(gBallCart.imagesLoaded, 0u);
  EXPECT_EQ(gBallCart.sounds[0], nullptr);
  CreateBallCart(&gMainView, 0);
  EXPECT_FALSE(BallCartExists());
  // The right-facing file alone: the sounds, but no cart.
  CopyArt(false);
  EXPECT_EQ(LoadBallCartImages(), 0);
  EXPECT_EQ(gBallCart.imagesLoaded, 0u);
  for (SoundObject *s : gBallCart.sounds) EXPECT_NE(s, nullptr);
  CreateBallCart(&gMainView, 0);
  EXPECT_FALSE(BallCartExists());
  FreeBallCart();
  // Both: the cart, four driving frames and the explosion after them.
  BallCartAnim &cart = LoadedCart();
  EXPECT_EQ(cart.frameCount, kCartLoopFrames);
  EXPECT_GE(gBallCart.right->frameCount, kCartLoopFrames + 6);
  // Not in the other range games.
  FreeBallCart();
  range_.rangeKind = 1;
  EXPECT_EQ(LoadBallCartImages(), 0);
  EXPECT_EQ(gBallCart.imagesLoaded, 0u);
}

TEST_F(Cart, DrivesAYardASecondAndTurnsUpAgainFromTheTeeWhenItLeaves) {
  BallCartAnim &cart = LoadedCart();
  // It starts 85-199 rows from the tee toward row 0, at one of the two start
  // columns, driving across.
  for (int start = 0; start < 12; ++start) {
    Vec3 a, v;
    cart.Reposition(a, v);
    const int32_t row = static_cast<int32_t>(kD / 2.0f + a.y);
    EXPECT_GE(kTeeRow - row, kCartRowsMin);
    EXPECT_LE(kTeeRow - row, kCartRowsMin + kCartRowsSpan - 1);
    EXPECT_EQ(std::fabs(v.x), kCartStep);
    EXPECT_EQ(a.x, v.x < 0.0f ? kW / 2.0f - static_cast<float>(kCartStartInset) : static_cast<float>(kCartStartInset) - kW / 2.0f);
  }
  // A second of driving: eight steps of an eighth of a yard.
  cart.anchor = {0.0f, -40.0f, 0.1f};
  cart.velocity = {kCartStep, 0.0f, 0.0f};
  Step(cart);
  const float x0 = cart.anchor.x;
  gNow += 1000;
  Step(cart);
  EXPECT_NEAR(cart.anchor.x - x0, 1.0f, 1e-4f);
  // Past its area's edge (70 columns in from the side) it starts again.
  cart.anchor.x = kW / 2.0f - 69.0f - 0.5f;
  cart.velocity = {kCartStep, 0.0f, 0.0f};
  EXPECT_EQ(cart.IsInsideGrid(), 0u);
  gNow += 1000;
  uint32_t done = 1;
  cart.Erase();
  cart.Update(&done, gNow);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(std::fabs(cart.anchor.x), kW / 2.0f - static_cast<float>(kCartStartInset));
}

TEST_F(Cart, FacesByItsDirectionAndTheViewsHeading) {
  BallCartAnim &cart = LoadedCart();
  struct Case {
    uint32_t heading;
    float vx;
    bool left;
  };
  const Case cases[] = {{0, -kCartStep, false}, {0, kCartStep, true},        {32768, -kCartStep, true},
                        {32768, kCartStep, false}, {16385, -kCartStep, true}, {49152, -kCartStep, false}};
  for (const Case &c : cases) {
    gMainView.SetHeading(c.heading);
    cart.velocity.x = c.vx;
    EXPECT_EQ(cart.ChooseBank(), c.left ? gBallCart.left : gBallCart.right) << c.heading << " " << c.vx;
  }
}

TEST_F(Cart, ABallLandingOnItIsTakenOnceInTenSeconds) {
  BallCartAnim &cart = LoadedCart();
  struct Case {
    float dx, dy, dz;
    uint8_t rolling;
    bool hit;
  };
  const Case cases[] = {
      {0.0f, 0.0f, 2.5f, 0, false},   // high over it
      {2.1f, 0.0f, 0.0f, 0, false},   // beside it
      {0.0f, 2.3f, 0.0f, 0, false},   // behind it
      {0.0f, 0.0f, 0.5f, 1, false},   // rolling along the ground into it
      {1.9f, 2.1f, -3.0f, 0, true},   // low, within the bounds
  };
  for (const Case &c : cases) {
    BallAt(cart, c.dx, c.dy, c.dz);
    Ball().rolling = c.rolling;
    gNow += 20000;
    EXPECT_EQ(cart.CheckBallHit(gNow), c.hit) << c.dx << "," << c.dy << "," << c.dz;
  }
  EXPECT_EQ(gBallCart.hitCount, 1u);
  EXPECT_EQ(player_.record.ballAnim.holedOut, 1u);
  EXPECT_EQ(Played("carthit"), 1);
  EXPECT_EQ(Played("cart1"), 1);
  // Another landing within 10 s counts for nothing.
  BallAt(cart, 0.0f, 0.0f, 0.0f);
  gNow += 9000;
  EXPECT_FALSE(cart.CheckBallHit(gNow));
  EXPECT_EQ(gBallCart.hitCount, 1u);
  // Without game sounds a hit still counts, silently.
  gGolfPrefs.SetGameSounds(0);
  gNow += 2000;
  EXPECT_TRUE(cart.CheckBallHit(gNow));
  EXPECT_EQ(gBallCart.hitCount, 2u);
  EXPECT_EQ(Played("cart2"), 0);
}

TEST_F(Cart, TheThirdHitExplodesItAndItsReplayExplodesItAgain) {
  BallCartAnim &cart = LoadedCart();
  // The shot's playback begins: the cart's place is kept with the recording.
  ReplayStopRecording(true);
  ASSERT_EQ(ReplayBeginRecording(0), 0);
  uint8_t state[kReplayStateBytes] = {};
  for (int i = 0; i < 10; ++i) ReplayAddRecord(static_cast<uint32_t>(i * 50), Vec3{0, 0, 0}, state, nullptr);
  ReplayEndRecording(450);
  BallCartSaveState();
  const Vec3 kept = cart.anchor;
  gBallCart.hitCount = 2;
  BallAt(cart, 0.0f, 0.0f, 0.0f);
  gNow += 20000;
  ASSERT_TRUE(cart.CheckBallHit(gNow));
  EXPECT_EQ(cart.velocity.x, 0.0f);
  EXPECT_EQ(cart.frame, kCartLoopFrames);
  EXPECT_EQ(cart.frameCount, gBallCart.right->frameCount);
  EXPECT_EQ(Played("cartexpl"), 1);
  // The explosion plays through; near its end the cart counts as hit.
  for (int i = 0; i < 40 && cart.frame < cart.frameCount; ++i) {
    gNow += 200;
    Step(cart);
  }
  EXPECT_EQ(cart.frame, cart.frameCount);
  EXPECT_TRUE(BallCartIsHit());
  EXPECT_EQ(gBallCart.hitCount, 0u);
  EXPECT_EQ(Played("cart3"), 1);
  EXPECT_EQ(cart.anchor.x, kept.x);  // it stood still

  // The replay: the cart back where the shot found it, the count at 2, so
  // that the replayed hit is the third again.
  BallCartRestoreState();
  BallCartClearHit();
  EXPECT_FALSE(BallCartIsHit());
  EXPECT_EQ(gBallCart.hitCount, 2u);
  EXPECT_EQ(cart.frameCount, kCartLoopFrames);
  EXPECT_EQ(cart.anchor.x, kept.x);
  EXPECT_EQ(cart.anchor.y, kept.y);
  EXPECT_EQ(ReplayGetCount(), 10);
  EXPECT_EQ(player_.record.ballAnim.holedOut, 0u);
  BallAt(cart, 0.0f, 0.0f, 0.0f);
  gNow += 20000;
  ASSERT_TRUE(cart.CheckBallHit(gNow));
  EXPECT_EQ(Played("cartexpl"), 2);
}

TEST_F(Cart, StandsStillUnderTheAimMarker) {
  BallCartAnim &cart = LoadedCart();
  cart.anchor = {0.0f, -40.0f, 0.1f};
  Step(cart);
  gNow += 500;
  Step(cart);
  ASSERT_GT(cart.rect.right, cart.rect.left) << "the cart is drawn in view";
  marker_.shown = true;
  marker_.marker = {cart.rect.left + 2, cart.rect.top + 2, cart.rect.left + 10, cart.rect.top + 10};
  const Vec3 at = cart.anchor;
  gNow += 1000;
  EXPECT_EQ(cart.IsDue(gNow), 0u);
  uint32_t done = 0;
  cart.Update(&done, gNow);
  EXPECT_EQ(cart.anchor.x, at.x);
  // Clear of the marker it drives on, and the marker is drawn again over it.
  marker_.marker = {0, 0, 4, 4};
  cart.Update(&done, gNow);
  EXPECT_NE(cart.anchor.x, at.x);
  EXPECT_EQ(marker_.redraws, 1);
}

// The cart 20 yards down the range from the tee, driving and then half way
// through its explosion, against reviewed pictures; redrawn with
//   QRL_UPDATE_REFERENCES=1 build-test/tests/test_scene --gtest_filter='Cart.*'
TEST_F(Cart, PicturesOfTheDriveAndTheExplosion) {
  BallCartAnim &cart = LoadedCart();
  ClearPage();
  cart.anchor = {gMainView.focusX, gMainView.focusY - 20.0f, 0.1f};
  cart.velocity = {-kCartStep, 0.0f, 0.0f};
  Step(cart);
  ASSERT_GT(cart.rect.right, cart.rect.left);
  ExpectPicture("ball_cart_drive.png");
  gBallCart.hitCount = 2;
  BallAt(cart, 0.0f, 0.0f, 0.0f);
  gNow += 20000;
  ASSERT_TRUE(cart.CheckBallHit(gNow));
  for (int i = 0; i < 4; ++i) {
    gNow += 200;
    Step(cart);
  }
  ClearPage();
  cart.drawn = 0;
  Step(cart);
  EXPECT_GT(cart.frame, kCartLoopFrames + 2);
  ExpectPicture("ball_cart_explode.png");
}

}  // namespace
