// A round on the renderer module: one person plays a hole of the sample
// course headless with scripted swings, the game's own refresh of the main
// view drawing through RenderView and the hardware scene into the page, and
// every shot's ball playing its recorded flight back to the last record,
// coming to rest where the shot did. The program plans each turn, enters
// its in-game screen and keeps the golfer's figure as it does: the first
// view of a hole stands behind the golfer at address on the tee, facing
// the planned aim down the hole, with the hole's textures set up as at the
// hole's start: the first hole's matches its reviewed picture. On the hole whose pond stands above lower ground the pond is in
// sight and its water keyed in the depth image. On the driving range the
// ball cart takes its hits, explodes and explodes again in the replay.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <optional>
#include <set>
#include <vector>

#include "app/wiring/info_services.h"
#include "app/program_links.h"
#include "app/winmain.h"
#include "course/course_catalogue.h"
#include "course/terrain.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_sequence.h"
#include "game/mode_factory.h"
#include "game/records/saved_shots.h"
#include "game/flow/shot_replay.h"
#include "game/modes/driving_range.h"
#include "gfx/cora/gfx_report.h"
#include "gfx/cora/window.h"
#include "hud/game_screen.h"
#include "hud/shot/replay_buffer.h"
#include "hud/shot/shot_banners.h"
#include "hw_fixture.h"
#include "platform/platform.h"
#include "scene/anims/anim_list.h"
#include "scene/anims/ball_cart.h"
#include "scene/cameras/camera.h"
#include "scene/hole_render_data.h"
#include "scene/render_view.h"
#include "scene/texture_manager.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_file.h"
#include "support/golf_harness.h"
#include "support/png_image.h"
#include "support/scratch_program.h"
#include "support/sound_recorder.h"
#include "sys/golf_prefs.h"
#include "sys/appstate.h"
#include "sys/pending.h"
#include "sys/util/rand.h"
#include "ui/screen_manager.h"

namespace {

using namespace hwtest;

// The flight of each shot as the ball finished it.
struct Flight {
  bool inFlight;
  Vec3 ball, lastRecord, rest;
};
std::vector<Flight> gFlights;
void (*gHarnessAfterShot)() = nullptr;

void CheckFlightThenAfterShot() {
  if (gCurrentPlayer) {
    const BallAnim &b = gCurrentPlayer->record.ballAnim;
    gFlights.push_back({b.inFlight != 0, b.ball.position, ReplayLastPosition(), gShotRestPoint});
  }
  if (gHarnessAfterShot) gHarnessAfterShot();
}

// The work page's depth image, cleared before the refresh, holds a frame
// read back.
bool DepthWritten() {
  const WINDOW *d = gPageWorlds[gWorkPage].depthWindow;
  const auto *z = reinterpret_cast<const uint16_t *>(d->pixels);
  for (int32_t k = 0; k < d->width * d->height; k += 97)
    if (z[k] != 0) return true;
  return false;
}

// The work page's picture.
testsupport::RgbImage PagePicture() {
  const WINDOW *w = gPageWorlds[gWorkPage].window;
  return testsupport::RgbFrom565(reinterpret_cast<const uint16_t *>(w->pixels), w->width, w->height, w->pitch / 2);
}

// The data tool's downhill hole whose pond stands above lower ground.
constexpr int kPondHole = 14;

// The part of the picture the hole's water can cover in a view: the screen
// boxes of every cell within a few cells of a water cell (the coarse levels
// round the pond's outline), a pixel wider on each side.
std::vector<uint8_t> WaterArea(const ViewProjection &view, int32_t width, int32_t height) {
  std::vector<uint8_t> area(size_t(width) * height, 0);
  const TerrainCell *cells = gHoleRenderData.cells;
  const float *heights = gHoleRenderData.heightsFloat;
  if (!cells || !heights) return area;
  constexpr int32_t kReach = 4;
  const auto isWater = [&](int32_t x, int32_t z) {
    for (int32_t dz = -kReach; dz <= kReach; ++dz)
      for (int32_t dx = -kReach; dx <= kReach; ++dx) {
        const int32_t cx = x + dx, cz = z + dz;
        if (cx >= 0 && cz >= 0 && cx < gGridWidth - 1 && cz < gGridDepth - 1 &&
            (cells[cz * gGridWidth + cx].surface >> 4) == 5)
          return true;
      }
    return false;
  };
  for (int32_t z = 0; z + 1 < gGridDepth; ++z)
    for (int32_t x = 0; x + 1 < gGridWidth; ++x) {
      if (!isWater(x, z)) continue;
      float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
      bool inFront = true;
      for (const auto &[vx, vz] : {std::pair{x, z}, std::pair{x + 1, z}, std::pair{x + 1, z + 1}, std::pair{x, z + 1}}) {
        const Vec3 p{gGridHalfWidth - float(vx), float(vz) - gGridHalfDepth, heights[vz * gGridWidth + vx]};
        ViewPointF s{};
        view.WorldToScreenF(p, s);
        inFront = inFront && s.x != -2000.0f;
        left = std::min(left, s.x), right = std::max(right, s.x);
        top = std::min(top, s.y), bottom = std::max(bottom, s.y);
      }
      if (!inFront) continue;
      for (int32_t row = std::max(int32_t(top) - 1, 0); row <= std::min(int32_t(bottom) + 1, height - 1); ++row)
        for (int32_t col = std::max(int32_t(left) - 1, 0); col <= std::min(int32_t(right) + 1, width - 1); ++col)
          area[size_t(row) * width + col] = 1;
    }
  return area;
}

// The picture a run failed on goes to a folder of that run's own: runs
// beside each other never write one file. The folder goes again when the
// run left nothing in it.
testsupport::PictureMatch MatchTeePicture(const testsupport::RgbImage &picture, const std::string &name,
                                          double minPsnr) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("qrl_mainroad_pictures_" + std::to_string(PLAT_GetProcessId()));
  std::error_code ignored;
  fs::create_directories(dir, ignored);
  const auto match = testsupport::MatchReference(picture, std::string(SCENE_TEST_SOURCE_DIR) + "/" + name, minPsnr,
                                                 (dir / ("failed_" + name)).string());
  fs::remove(dir, ignored);  // only when empty
  return match;
}

class MainRoad : public HwTest {
 protected:
  void SetUp() override {
    HwTest::SetUp();
    if (IsSkipped()) return;
    Recording() = false;  // pictures and views are looked at, not the module's calls
    PLAT_ForceHeadless(true);
    SetAppActive();  // the game in front: its animations and views run
    folder_.emplace("mainroad");
    harness_.emplace();
    harness_->UseSampleCourses();
    harness_->clock = 0x9E3779B9u;  // more than 2^31 ms since the machine started
    // The program puts the main view at the golfer on the tee, facing down
    // the hole, and installs its shot services after it, as its start does;
    // the shot hooks stay the harness's. The main view draws the sky
    // through the sky's own operations. The in-game screen makes the
    // program's information panels and golfer figure.
    const ShotServices harnessShots = gShotServices;
    InstallPlayerViewCalls();
    InstallShotServices();
    gShotServices = harnessShots;
    InstallSkyOperations();
    InstallInfoPanels();
    SetCourseLoadLink(&gSceneCourseLink);
    SetSceneDetail(2, 0, 2);
    gDisplayModeIndex = 1;
    InitDepthRanges();
    // The pages the game draws into: colour and depth at the screen's size.
    for (JW_GraphicsWorld &page : gPageWorlds) {
      saved_.push_back(page);
      page.window = WINDOW_make(800, 600, 16, GFX_defaultblockflags());
      page.depthWindow = WINDOW_make(800, 600, 16, GFX_defaultblockflags());
      page.bounds = gScreenRect;
    }
    savedUpdates_ = gScreenUpdatesEnabled;
    gScreenUpdatesEnabled = 0;
    // The program answers for the hole's render data, the scene buffers, the
    // main view, the turn's plan (which stands the view behind the ball,
    // facing the aim), the in-game screen and the golfer figure it keeps at
    // the ball; the rest is the harness's.
    const GolfFlowService harnessService = gGolfFlowService;
    InstallGolfFlowCalls();
    harness_->forward = gGolfFlowService;
    gGolfFlowService = harnessService;
    harness_->forwarded = {FlowCall::kLockRenderData, FlowCall::kUnlockRenderData, FlowCall::kAllocSceneBuffers,
                           FlowCall::kFreeSceneBuffers, FlowCall::kRenderMainView,
                           FlowCall::kCopyPageToBackground, FlowCall::kSetViewOffsets,
                           FlowCall::kAllocateTextures, FlowCall::kResetRenderStates,
                           FlowCall::kPlayComputerShot, FlowCall::kInGameScreenExists,
                           FlowCall::kEnterInGameScreen, FlowCall::kTearDownInGameScreen,
                           FlowCall::kUpdateGolferInset, FlowCall::kPresent};
    gHarnessAfterShot = gShotServices.onShotFinished;
    gShotServices.onShotFinished = CheckFlightThenAfterShot;
    gFlights.clear();
  }
  void TearDown() override {
    if (!IsSkipped()) {
      gHarnessAfterShot = nullptr;
      if (gGameScreen) TearDownGameScreen();
      gCurrentScreen = nullptr;
      SetGameScreenParts(nullptr);
      gPlaceMainViewAtTee = nullptr;
      gReplayClearPlaying = nullptr;
      AnimListClear();
      harness_.reset();
      FreeSceneBuffers();
      FreeTerrainTileBuffers();
      SetCourseLoadLink(nullptr);
      for (size_t k = 0; k < saved_.size(); ++k) {
        WINDOW_destroy(gPageWorlds[k].window);
        WINDOW_destroy(gPageWorlds[k].depthWindow);
        gPageWorlds[k] = saved_[k];
      }
      gScreenUpdatesEnabled = savedUpdates_;
      folder_.reset();
      ClearAppActive();
    }
    HwTest::TearDown();
  }
  // A stroke-play round of one person on one hole of the sample course.
  GameModeBase *NewRound(int hole) {
    if (!CreateGameForMode(0)) return nullptr;
    GameModeBase *game = gCurrentGame;
    GolferRecord &r = game->playerGroup->players[0]->record;
    r.flags |= kGolferInUse | kGolferSelected;
    std::snprintf(r.name, sizeof r.name, "%s", "Ann");
    r.clubBag = kRosterClubBag;
    CourseSelection &cs = game->courseSelection;
    if (!cs.SetCurrentCourse(0, "HARROW")) return nullptr;
    cs.firstHole = cs.currentHole = static_cast<uint16_t>(hole - 1);
    cs.currentRound = 0;
    cs.holeCount = cs.roundCount = 1;
    return game;
  }
  // Three holes in a row, each first tee's picture against its reference.
  void PlayThreeHolesAgainstTheirPictures() {
    GameModeBase *game = NewRound(1);
    ASSERT_TRUE(game);
    game->courseSelection.holeCount = 3;
    // The same random numbers on every run: the turns' view offsets and the
    // shots draw them.
    gRandomIndex = gRandomIndexB = 0;
    std::vector<testsupport::RgbImage> firstTees;
    // Each hole's picture is the page its first turn presents.
    int shownHole = -1, plannedHole = -1;
    bool drawn = false, teeDrawn = false;
    harness_->onCall = [&](FlowCall call) {
      if ((call == FlowCall::kAllocateTextures || call == FlowCall::kPlayComputerShot) &&
          game->courseSelection.currentHole != plannedHole) {
        // Each hole's set-up (its wind among it) and first plan (which turns
        // the view to its aim) draw the same numbers, however the holes
        // before it were played.
        plannedHole = game->courseSelection.currentHole;
        gRandomIndex = gRandomIndexB = 0;
      } else if (call == FlowCall::kRenderMainView) {
        drawn = true;
      } else if (call == FlowCall::kCopyPageToBackground && drawn) {
        drawn = false;
        const int hole = game->courseSelection.currentHole;
        if (hole != shownHole) {
          shownHole = hole;
          teeDrawn = true;
        }
      } else if (call == FlowCall::kPresent && teeDrawn) {
        teeDrawn = false;
        firstTees.push_back(PagePicture());
      }
    };
    game->StartGame();
    harness_->Pump(1000000);
    ASSERT_EQ(firstTees.size(), 3u);
    // To write the pictures anew (then look at them before committing):
    //   QRL_UPDATE_REFERENCES=1 GTEST_FILTER='*MainRoad*' ctest --test-dir build-test -R '^scene/'
    // A hole that lost its images shows grey ground and a grey horizon, far
    // below 30 dB; a tree at the picture's edge, which the texture pools
    // earlier pictures left may or may not hold, costs a few dB.
    for (size_t k = 0; k < firstTees.size(); ++k) {
      const std::string name =
          k == 0 ? std::string("main_road_first_tee.png") : "main_road_hole" + std::to_string(k + 1) + "_tee.png";
      const auto match = MatchTeePicture(firstTees[k], name, 30.0);
      EXPECT_TRUE(match.matched) << match.message;
      // The round plays in a copy of the program whose output the parent
      // shows only from its error stream: where the picture went is said there.
      if (!match.matched) std::fprintf(stderr, "%s\n", match.message.c_str());
    }
  }
  std::optional<testsupport::ScratchProgramFolder> folder_;
  std::optional<GolfHarness> harness_;
  std::vector<JW_GraphicsWorld> saved_;
  uint8_t savedUpdates_ = 0;
};

TEST_P(MainRoad, ViewsDrawThroughRenderViewAndEveryFlightPlaysToItsRest) {
  GameModeBase *game = NewRound(1);
  ASSERT_TRUE(game);

  // Every refresh of the main view draws through RenderView into the work
  // page: the hardware frame reads its picture and depth image back there.
  // The first is the golfer's view from the tee: the turn planned, the view
  // stands behind the ball facing the aim. The first picture is the page
  // the turn presents, the golfer's figure drawn at the ball.
  int copies = 0, framesRead = 0;
  bool drawn = false;
  uint32_t firstHeading = 0, facing = 0;
  Vec3 firstEye{}, firstBall{};
  float firstSide = 1.0f, firstBack = 1.0f, firstDistance = 0.0f, sn = 0.0f, cs = 0.0f;
  ViewPixel feet{-1, -1};
  testsupport::RgbImage firstTee;
  harness_->onCall = [&](FlowCall call) {
    if (call == FlowCall::kRenderMainView) {
      drawn = true;
      const WINDOW *d = gPageWorlds[gWorkPage].depthWindow;
      std::memset(d->pixels, 0, size_t(d->pitch) * d->height);
    } else if (call == FlowCall::kCopyPageToBackground && drawn) {
      // The refresh went well: its frame becomes the clean page.
      if (copies++ == 0) {
        // The ball on the golfer's tee and the aim the turn planned.
        firstBall = gCurrentPlayer->record.ballAnim.ball.position;
        firstEye = {gMainView.eyeX, gMainView.eyeY, 0.0f};
        firstHeading = gMainView.heading;
        facing = uint32_t(WrapHeading(HeadingBetween(firstBall, gShotAimPoint)));
        firstSide = gMainView.sideOffset, firstBack = gMainView.backOffset;
        firstDistance = gMainView.distance;
        sn = gMainView.sinHeading, cs = gMainView.cosHeading;
        gMainView.WorldToScreen(gCurrentPlayer->record.position, feet);
      }
      framesRead += DepthWritten() ? 1 : 0;
      drawn = false;
    } else if (call == FlowCall::kPresent && copies > 0 && firstTee.width == 0) {
      firstTee = PagePicture();
    }
  };
  game->StartGame();
  harness_->Pump(1000000);
  EXPECT_GE(copies, 2);  // the hole's start and the turns
  EXPECT_EQ(framesRead, copies);

  // The first view faces the planned aim from behind the ball: the eye the
  // view's distance back and half a yard to the right (the golfer's own
  // offsets are 0), so the golfer's feet are in the picture.
  EXPECT_EQ(firstHeading, facing);
  EXPECT_FLOAT_EQ(firstSide, 0.0f);
  EXPECT_FLOAT_EQ(firstBack, 0.0f);
  const float dx = firstEye.x - firstBall.x, dy = firstEye.y - firstBall.y;
  EXPECT_NEAR(dx * sn + dy * cs, firstDistance, 0.05f);  // behind
  EXPECT_NEAR(dy * sn - dx * cs, 0.5f, 0.05f);            // to the right
  EXPECT_GT(firstDistance, 5.0f);
  EXPECT_GE(feet.x, 0);
  EXPECT_LT(feet.x, 800);
  EXPECT_GE(feet.y, 0);
  EXPECT_LT(feet.y, 600);
  // To write the picture anew (then look at it before committing):
  //   QRL_UPDATE_REFERENCES=1 GTEST_FILTER='*MainRoad*' ctest --test-dir build-test -R '^scene/'
  const std::string name = "main_road_first_tee.png";
  const auto match = MatchTeePicture(firstTee, name, 40.0);
  EXPECT_TRUE(match.matched) << match.message;

  // Every shot: the ball's flight played to its end, resting at the last
  // record, which is where the shot came to rest.
  ASSERT_GE(gFlights.size(), 1u);
  EXPECT_EQ(int(gFlights.size()), harness_->shotsPlayed);
  for (size_t k = 0; k < gFlights.size(); ++k) {
    const Flight &f = gFlights[k];
    EXPECT_FALSE(f.inFlight) << k;
    EXPECT_NEAR(f.ball.x, f.lastRecord.x, 1e-3f) << k;
    EXPECT_NEAR(f.ball.y, f.lastRecord.y, 1e-3f) << k;
    EXPECT_NEAR(f.lastRecord.x, f.rest.x, 1e-3f) << k;
    EXPECT_NEAR(f.lastRecord.y, f.rest.y, 1e-3f) << k;
  }
}

// Three holes in a row: each hole's first picture from its first tee shows
// its own ground textured as on the first hole of a round (a hole change
// lets go of the last hole's images once, and sets up the next one's).
// Each hole's view follows the turn's plan, and the holes before it follow
// state that earlier tests of this program leave behind: the round plays in
// a fresh copy of the program, which runs only this test.
TEST_P(MainRoad, EachHoleOfARoundShowsItsFirstTeeAsItsReference) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        PlayThreeHolesAgainstTheirPictures();
        std::fflush(nullptr);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

// The pond stands above lower ground: the frame's key pass marks the water
// it drew (bit 0 of the depth word) and nothing else. The first view from
// the tee has the pond in sight.
TEST_P(MainRoad, TheFirstTeeViewOfThePondHoleKeysItsWater) {
  GameModeBase *game = NewRound(kPondHole);
  ASSERT_TRUE(game);
  size_t keyed = 0, keyedOffWater = 0;
  int views = 0;
  bool waterKeyed = false;
  harness_->onCall = [&](FlowCall call) {
    if (call != FlowCall::kCopyPageToBackground || views++ != 0) return;
    waterKeyed = gDepthMarkClear != 0 && gHwScene.waterDrawn != 0;
    const WINDOW *d = gPageWorlds[gWorkPage].depthWindow;
    const std::vector<uint8_t> water = WaterArea(gMainView, d->width, d->height);
    for (int32_t row = 0; row < d->height; ++row) {
      const auto *z = reinterpret_cast<const uint16_t *>(d->pixels + size_t(row) * d->pitch);
      for (int32_t col = 0; col < d->width; ++col) {
        keyed += z[col] & 1;
        keyedOffWater += (z[col] & 1) && !water[size_t(row) * d->width + col];
      }
    }
  };
  game->StartGame();
  // The first view is all this looks at: the round ends there.
  while (views == 0 && harness_->Pump(1) == 1) {
  }
  PostGolfMessage(kGolfQuitGame, 0);
  harness_->Pump(1000000);
  ASSERT_GE(views, 1);
  EXPECT_TRUE(waterKeyed);
  // A pond 52 by 28 yards some 60 to 100 yards out, seen low across its
  // width: thousands of pixels, well short of the whole picture, and next to
  // none where no water lies (the ground beyond the near cells is drawn in
  // coarse cells, which key a sliver of a few pixels beside the fairway's
  // sand; a mirror wall across the sky keys tens of thousands).
  EXPECT_GT(keyed, 2000u);
  EXPECT_LT(keyed, 800u * 600u / 8);
  EXPECT_LE(keyedOffWater, keyed / 100);
}

// The driving range's ball cart in a range game played through the program:
// the in-game menu's range reset sends the cart out, and three scripted
// shots come down on it (a swing cannot aim at a moving cart, so the cart
// is steered under each ball as it comes down low, well away from the
// tee). Each hit cuts the flight there and sounds; the third explodes the
// cart, and the program replays that shot: the cart back where the shot
// found it, and the replayed ball explodes it again.
struct CartWatch {
  bool (*next)() = nullptr;
  float lastZ = 0.0f;
  uint32_t lastCount = 0;
  // The cart's drive before any steering: the first sample and the first a
  // second or more after it.
  std::vector<std::pair<uint32_t, float>> drive;
  int steers = 0;
  struct Hit {
    uint32_t count;
    bool replay;
    Vec3 ball, cart;
    int32_t records;
  };
  std::vector<Hit> hits;
  // The cart as the replay began.
  bool replaySeen = false;
  Vec3 replayAnchor{}, savedAnchor{};
  uint32_t replayCount = 0, replayFlag = 0, replayFrames = 0;
};
CartWatch gCartWatch;

// The program's restoring of the cart as a replay begins, watched as it
// leaves the cart (the replay's camera then plays its first frame, which
// steps the cart as the shot's did).
void (*gProgramRestoreCart)() = nullptr;
void RestoreCartWatched() {
  gProgramRestoreCart();
  CartWatch &w = gCartWatch;
  BallCartAnim *cart = gBallCart.main;
  if (!cart || w.replaySeen) return;
  w.replaySeen = true;
  w.replayAnchor = cart->anchor, w.savedAnchor = cart->savedAnchor;
  w.replayCount = gBallCart.hitCount, w.replayFlag = gBallCart.hitFlag, w.replayFrames = cart->frameCount;
}

bool SteerCartUnderTheBall() {
  CartWatch &w = gCartWatch;
  BallCartAnim *cart = gBallCart.main;
  if (cart && gCurrentPlayer) {
    BallAnim &b = gCurrentPlayer->record.ballAnim;
    const Vec3 p = b.ball.position;
    const float ground = TerrainHeightAt(p.x, p.y);
    // The golfer stands where the shot left.
    const Vec3 start = gCurrentPlayer->record.position;
    const bool away = std::hypot(p.x - start.x, p.y - start.y) > 20.0f;
    const bool descending = p.z < w.lastZ;
    w.lastZ = p.z;
    if (gReplayRunning && w.hits.size() == 3) {
      // The replay finds the cart where the shot met it: where the replayed
      // ball comes down on it is the recording's, not the frames'.
      cart->anchor = w.hits[2].cart;
    } else if (b.inFlight && !b.holedOut && !b.ball.rolling && away && descending && p.z - ground < kCartHitAbove) {
      cart->anchor = {p.x, p.y, ground + 0.1f};
      ++w.steers;
    } else if (w.steers == 0 && (w.drive.empty() || (w.drive.size() == 1 && PLAT_GetTickCount() >= w.drive[0].first + 1000))) {
      w.drive.emplace_back(PLAT_GetTickCount(), cart->anchor.x);
    }
  }
  const bool ran = w.next();
  // A hit counts one more (the replay's restoring sets the count back).
  if (cart && gBallCart.hitCount == w.lastCount + 1 && gCurrentPlayer)
    w.hits.push_back({gBallCart.hitCount, gReplayRunning != 0, gCurrentPlayer->record.ballAnim.ball.position,
                      cart->anchor, ReplayGetCount()});
  w.lastCount = gBallCart.hitCount;
  return ran;
}

TEST_P(MainRoad, TheRangeCartIsHitExplodesAndExplodesAgainInTheReplay) {
  ASSERT_TRUE(CreateGameForMode(11));
  auto *range = static_cast<DrivingRangeGame *>(gCurrentGame);
  range->rangeKind = 0;
  GolferRecord &r = range->playerGroup->players[0]->record;
  r.flags |= kGolferInUse | kGolferSelected;
  std::snprintf(r.name, sizeof r.name, "%s", "Ann");
  // The program's cart links; the sounds recorded.
  InstallBallCartLinks();
  gGolfPrefs = GolfPrefs();
  gGolfPrefs.SetGameSounds(1);
  RecordSounds();
  gCartWatch = CartWatch{};
  gProgramRestoreCart = gShotBannerSeams.restoreBallCart;
  ASSERT_NE(gProgramRestoreCart, nullptr);
  gShotBannerSeams.restoreBallCart = RestoreCartWatched;
  gCartWatch.next = gShotServices.runAnimationFrame;
  gShotServices.runAnimationFrame = SteerCartUnderTheBall;
  const auto played = [](const char *name) {
    return std::count(SoundPlayLog().begin(), SoundPlayLog().end(), std::string(name));
  };
  bool reset = false;
  harness_->onCall = [&](FlowCall call) {
    if (call == FlowCall::kBeginTurn && !reset) {
      reset = true;
      range->ResetRange();
      ASSERT_TRUE(BallCartExists()) << "the range's cart art is in the sample data";
    }
  };
  range->StartGame();
  while (harness_->shotsPlayed < 3 && harness_->Pump(1) == 1) {
  }
  harness_->onCall = nullptr;
  gShotServices.runAnimationFrame = gCartWatch.next;
  gShotBannerSeams.restoreBallCart = gProgramRestoreCart;
  const CartWatch &w = gCartWatch;

  // It drives across the range at a yard a second.
  ASSERT_EQ(w.drive.size(), 2u);
  EXPECT_NEAR(std::fabs(w.drive[1].second - w.drive[0].second) * 1000.0f / float(w.drive[1].first - w.drive[0].first),
              1.0f, 0.15f);
  // Three hits in play, the third again in the replay, each where the ball
  // came down on the cart.
  ASSERT_EQ(w.hits.size(), 4u);
  for (size_t k = 0; k < w.hits.size(); ++k) {
    const CartWatch::Hit &h = w.hits[k];
    EXPECT_EQ(h.count, k < 3 ? k + 1 : 3u) << k;
    EXPECT_EQ(h.replay, k == 3) << k;
    EXPECT_LE(std::fabs(h.ball.x - h.cart.x), kCartHitAcross) << k;
    EXPECT_LE(std::fabs(h.ball.y - h.cart.y), kCartHitAlong) << k;
  }
  // The replay plays the shot's flight again: its ball comes down on the
  // cart where the shot's did (the box above checks it), a few samples either
  // side of the shot's hit as the frames fall.
  EXPECT_NEAR(w.hits[3].records, w.hits[2].records, 12);
  EXPECT_EQ(played("carthit"), 4);
  EXPECT_EQ(played("cart1"), 1);
  EXPECT_EQ(played("cart2"), 1);
  EXPECT_EQ(played("cartexpl"), 2);
  // The replay began with the cart whole again where the third shot found
  // it, two hits counted.
  ASSERT_TRUE(w.replaySeen);
  EXPECT_EQ(w.replayCount, 2u);
  EXPECT_EQ(w.replayFlag, 0u);
  EXPECT_EQ(w.replayFrames, kCartLoopFrames);
  EXPECT_FLOAT_EQ(w.replayAnchor.x, w.savedAnchor.x);
  EXPECT_FLOAT_EQ(w.replayAnchor.y, w.savedAnchor.y);
  PostGolfMessage(kGolfQuitGame, 0);
  harness_->Pump();
}

// A saved shot played as the highlights screen plays it, under the hardware
// renderer: its start sets up the hole's textures as a hole's start and a
// resumed game do (the pools grown to the budget, the objects' images
// packed), so the hole is drawn with its ground and sky images; without
// them the ground came out flat grey under a black horizon.
TEST_P(MainRoad, ASavedShotIsDrawnWithTheHolesTextures) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::copy(fs::path(std::getenv("QRL_PROGRAM_DIR")) / kSavedShotsFolderName, folder_->Root() / kSavedShotsFolderName,
           fs::copy_options::recursive, ec);
  PLAT_FilesForgetAll();
  ASSERT_EQ(JW_GetAppFolderSpec(&gProgramFolderSpec), 0);
  std::vector<std::string> shots;
  for (const auto &entry : fs::directory_iterator(folder_->Root() / kSavedShotsFolderName, ec))
    if (entry.path().filename().string().rfind("SHOT0", 0) == 0) shots.push_back(entry.path().filename().string());
  std::sort(shots.begin(), shots.end());
  ASSERT_FALSE(shots.empty()) << "the sample saved shots";
  // The game the highlights come back to.
  ASSERT_TRUE(NewRound(1));
  // The textures a replay could find set up are a finished hole's: none.
  TextureManagerRelease();

  uint32_t records = 0;
  bool drawn = false;
  testsupport::RgbImage first;
  harness_->onCall = [&](FlowCall call) {
    if (call == FlowCall::kRenderMainView && first.width == 0) {
      drawn = true;
      records = 0;
      for (const TexturePool *p = GetTexturePoolList(); p; p = p->next) records += p->count;
    } else if (call == FlowCall::kCopyPageToBackground && drawn && first.width == 0) {
      first = PagePicture();
    }
  };
  ASSERT_NE(LoadSavedShot(shots[0].c_str(), 0, 1), 0);
  ASSERT_EQ(StartSavedShotReplay(shots[0].c_str()), 0);
  harness_->Pump(1000000);
  harness_->onCall = nullptr;
  ASSERT_GT(first.width, 0) << "the saved shot's hole was drawn";
  // The ground: the lower half of the picture in its images' colours (some
  // thirty); untextured it was two, flat grey and its shade.
  std::set<uint32_t> colours;
  for (int y = first.height / 2; y < first.height; ++y)
    for (int x = 0; x < first.width; ++x) {
      const uint8_t *px = &first.rgb[(size_t(y) * first.width + x) * 3];
      colours.insert(uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2]);
    }
  EXPECT_GT(records, 0u) << "the hole's textures were set up";
  EXPECT_GT(colours.size(), 16u) << "the ground drawn with its images";
}

INSTANTIATE_TEST_SUITE_P(Kinds, MainRoad, ::testing::Values(4));

}  // namespace
