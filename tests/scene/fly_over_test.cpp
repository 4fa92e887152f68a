// The game's fly-over on a sample hole through the renderer module: asked
// for as the golf flow asks (FlyOverHole through the program's flow calls),
// a transition camera carries the picture from one view to the other on the
// clock, one frame drawn through RenderView per step with the balls hidden,
// and the last frame draws the target itself; a clock that stands still
// cannot hold the game, and the software renderer gets no fly-over.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/winmain.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "gfx/cora/gfx_report.h"
#include "gfx/cora/window.h"
#include "hole_view.h"
#include "hw_fixture.h"
#include "platform/platform.h"
#include "scene/cameras/fly_over.h"
#include "scene/cameras/transition_camera.h"
#include "scene/render_view.h"
#include "view_at.h"

using namespace hwtest;

namespace {

struct Seen {
  ViewProjection view;
  uint32_t ballHidden;
  const ViewProjection *ballView;
};
std::vector<Seen> gSeen;
uint32_t gNow = 0, gStep = 0;

// Every frame RenderView draws ends in the game's hook: the view drawn and
// the ball as it stood; the clock moves on a frame.
class FlyGame : public GameModeBase {
 public:
  void RenderHook(ViewProjection *view, uint32_t) override {
    const BallAnim &ball = playerGroup->players[0]->record.ballAnim;
    gSeen.push_back({*view, ball.hidden, ball.view});
    gNow += gStep;
  }
};

std::vector<uint16_t> PagePixels() {
  const WINDOW *w = gPageWorlds[gWorkPage].window;
  std::vector<uint16_t> px;
  for (int32_t row = 0; row < w->height; ++row) {
    const auto *line = reinterpret_cast<const uint16_t *>(w->pixels + size_t(row) * w->pitch);
    px.insert(px.end(), line, line + w->width);
  }
  return px;
}

class FlyOver : public HwTest {
 protected:
  void SetUp() override {
    HwTest::SetUp();
    if (IsSkipped()) return;
    Recording() = false;  // pictures and views are looked at, not the module's calls
    PLAT_ForceHeadless(true);
    SetAppActive();  // the game in front: RenderView draws
    clock_.now = [] { return gNow; };
    clock_.sleep = [](uint32_t) {};
    PLAT_SetTestClock(&clock_);
    gNow = 5000, gStep = 40;
    dir_ = std::filesystem::temp_directory_path() / ("qrl_flyover_" + std::to_string(PLAT_GetProcessId()));
    OpenSampleHole(dir_);
    if (HasFatalFailure()) return;
    pages_.emplace();
    savedService_ = gGolfFlowService;
    InstallGolfFlowCalls();
    savedGame_ = gCurrentGame;
    gCurrentGame = &game_;
    gSeen.clear();

    float x = 0, y = 0;
    ASSERT_TRUE(render_hole::TeePoint(0, x, y));
    // From above the tee looking down the hole to 60 yards on, turned.
    tee_ = {x, y, TerrainHeightAt(x, y) + 6.0f};
    from_ = ViewAt(tee_, 32768);
    const Vec3 on{x + 60.0f * -from_.sinHeading, y + 60.0f * -from_.cosHeading, 0.0f};
    to_ = ViewAt({on.x, on.y, TerrainHeightAt(on.x, on.y) + 8.0f}, 32768 + 6000);
    from_.UpdateTransform();
    to_.UpdateTransform();
  }
  void TearDown() override {
    if (!IsSkipped()) {
      gCurrentGame = savedGame_;
      gGolfFlowService = savedService_;
      pages_.reset();
      CloseSampleHole(dir_);
      PLAT_SetTestClock(nullptr);
      ClearAppActive();
    }
    HwTest::TearDown();
  }
  const BallAnim &Ball() { return game_.playerGroup->players[0]->record.ballAnim; }

  PlatTestClock clock_;
  std::filesystem::path dir_;
  std::optional<ScreenPages> pages_;
  GolfFlowService savedService_ = nullptr;
  GameModeBase *savedGame_ = nullptr;
  FlyGame game_;
  Vec3 tee_;
  ViewProjection from_, to_;
};

TEST_P(FlyOver, GlidesOnTheClockAndEndsOnTheTarget) {
  FlyOverRequest request;
  request.from = &from_;
  request.to = &to_;
  FlyOverHole(request);  // no time given: 1.5 s

  // A frame every 40 ms: 1,500 ms are reached on the 39th frame, then the
  // target is drawn.
  ASSERT_EQ(gSeen.size(), 40u);
  TransitionCamera ease;
  for (size_t i = 0; i + 1 < gSeen.size(); ++i) {
    const float e = ease.Ease(std::min(1.0f, 40.0f * float(i) / 1500.0f));
    const Seen &s = gSeen[i];
    EXPECT_NEAR(s.view.eyeX, from_.eyeX + (to_.eyeX - from_.eyeX) * e, 1e-3f) << i;
    EXPECT_NEAR(s.view.eyeY, from_.eyeY + (to_.eyeY - from_.eyeY) * e, 1e-3f) << i;
    EXPECT_NEAR(int32_t(s.view.heading), int32_t(from_.heading + 6000 * e), 1) << i;
    EXPECT_EQ(s.ballHidden, 1u) << i;
    EXPECT_NE(s.ballView, &to_) << i;
  }
  // The last frame draws the target itself.
  const ViewProjection &last = gSeen.back().view;
  EXPECT_EQ(last.heading, to_.heading);
  EXPECT_EQ(last.eyeX, to_.eyeX);
  EXPECT_EQ(last.eyeY, to_.eyeY);
  EXPECT_EQ(last.eyeAbsHeight, to_.eyeAbsHeight);
  EXPECT_EQ(last.focal, to_.focal);
  EXPECT_EQ(Ball().hidden, 0u);
  EXPECT_EQ(Ball().view, &to_);

  // What the page holds is the target's own picture.
  const std::vector<uint16_t> flown = PagePixels();
  const int32_t mode = 0;
  const uint32_t options = 0;
  const uint8_t flags = 0x40;
  RenderView(&to_, &gPageWorlds[gWorkPage], &gPageWorlds[gWorkPage], &gScreenRect, &flags, &mode, &options, 1);
  EXPECT_TRUE(flown == PagePixels());
}

TEST_P(FlyOver, AStillClockEndsItAndTheSoftwareRendererHasNone) {
  // A window-sized target grown to the whole page first.
  ViewProjection window = to_;
  const uint32_t keep = 1;
  window.SetViewport(JW_Rect{600, 205, 820, 370}, &keep, 0, 0);
  gStep = 0;
  FlyOverRequest request;
  request.from = &from_;
  request.to = &window;
  request.seconds = 0.4f;
  request.fullPageTarget = 1;
  FlyOverHole(request);
  // No more frames than one per 4 ms of the move, then the target.
  ASSERT_EQ(gSeen.size(), 400u / 4 + 2 + 1);
  const ViewProjection &last = gSeen.back().view;
  EXPECT_EQ(last.width, 800);
  EXPECT_EQ(last.height, 600);
  EXPECT_EQ(last.focusX, window.focusX);
  EXPECT_EQ(last.focusY, window.focusY);
  EXPECT_EQ(last.heading, window.heading);
  EXPECT_EQ(Ball().view, &window) << "the balls go back to the target itself";

  gSeen.clear();
  gHardware3DMode = 0;
  FlyOverHole(request);
  gHardware3DMode = 1;
  EXPECT_TRUE(gSeen.empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, FlyOver, ::testing::Values(4));

}  // namespace
