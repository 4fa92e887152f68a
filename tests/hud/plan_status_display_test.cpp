// The computer golfer's advice on screen, on the game display opened with
// the software renderer and the sample data: the stages a plan is explained
// in, the message line drawn over the page and taken away again, a click
// ending the show, and the advice buttons' turn of the view. A test clock
// stands in for time; the click wait advances it by its 125 ms.
#include "game/computer/plan_status_display.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "../display/display_test_util.h"
#include "course/physics/ball_state.h"
#include "course/physics/wind.h"
#include "course/terrain.h"
#include "game/computer/computer_golfer.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/flow/shot_sequence.h"
#include "game/records/golfer_roster.h"
#include "hud/shot/replay_buffer.h"
#include "hud/shot/shot_meter.h"
#include "hud_test_start.h"
#include "scene/view.h"
#include "support/golf_harness.h"
#include "ui/game_text.h"

namespace {

constexpr uint32_t kGrey = 0x4208;

uint32_t gNow = 0;
int gWaits = 0;
int gClickAt = -1;  // the wait that answers with a click, -1 none

// Each stage start and frame: the stage on show and its message.
struct Seen {
  int32_t step;
  const char *text;
};
std::vector<Seen> gSeen;

int32_t WaitForClick() {
  gNow += 125;
  return ++gWaits == gClickAt ? 1 : 0;
}
// The aim target's reset with redraw renders the view over the page again.
void OnReset(int, int redraw, int, int) {
  if (!redraw) return;
  dtest::Fill(gPageWorlds[gWorkPage].window, 0, 0, 800, 600, kGrey);
  if (gPlanStatus) gSeen.push_back({gPlanStatus->step, gPlanStatus->lastText});
}

class PlanStatusTest : public dtest::Display {
 protected:
  void SetUp() override {
    dtest::Display::SetUp();
    harness_.emplace();
    harness_->UseSampleCourses();
    StartHudDisplay();
    gShotServices.computeShot = [](BallState &ball, const GolferRecord &record) {
      gPowerMeter.ComputeShot(ball, record);
    };
    gPowerMeter = PowerMeter();
    game_ = harness_->NewGameOnSampleHole("HARROW", 1, 1);
    ASSERT_NE(game_, nullptr);
    player_ = game_->playerGroup->players[0];
    player_->record.clubBag = kRosterClubBag;
    player_->record.flags |= kGolferInUse | kGolferSelected;
    game_->GetPinPosition(&pin_);
    for (int page : {gWorkPage, gSparePage, gBackgroundPage}) dtest::Fill(gPageWorlds[page].window, 0, 0, 800, 600, kGrey);
    gNow = 1000;
    gWaits = 0;
    gClickAt = -1;
    gSeen.clear();
    clock_.now = [] { return gNow; };
    clock_.sleep = [](uint32_t ms) { gNow += ms; };
    PLAT_SetTestClock(&clock_);
    gPlanStatusCalls = PlanStatusCalls();
    gPlanStatusServices = PlanStatusServices();
    gPlanStatusServices.waitForClick = WaitForClick;
    gPlanStatusServices.resetAimTarget = OnReset;
    gWindSpeed = 0;
    gPlanStatus = new PlanStatusDisplay();
    // What the planner's frames animate is not drawn here: what is left on
    // the page is the display's alone.
    gShotServices.runAnimationFrame = nullptr;
  }
  void TearDown() override {
    PLAT_SetTestClock(nullptr);
    ComputerGolfer::FreeGlobals();
    gPlanStatusServices = PlanStatusServices();
    gWindSpeed = 0;
    gPlanningShot = 0;
    ReplayStopRecording(true);
    // The display goes before the harness takes the program's windows away.
    JW_DisposeDisplay();
    StopRenderer();
    harness_.reset();
    StopHudDisplay();
    dtest::Display::TearDown();
  }

  BallState &Ball() { return player_->record.ballAnim.ball; }
  // A plan of the kind from the ball, already searched: it aims at `aim`
  // and lands at `landing`.
  ComputerGolfer Plan(int32_t kind, uint8_t club, const Vec3 &aim, const Vec3 &landing) {
    ComputerGolfer g(kind);
    g.ball = Ball().position;
    g.lie = static_cast<uint8_t>(Ball().surfaceType << 4);
    g.pin = pin_;
    g.SetTarget(pin_);
    g.club = club;
    g.shotType = club == kPutter ? 7 : 1;
    g.aim = aim;
    g.landingPoint = landing;
    g.restSurface = kSurfFairway;
    return g;
  }
  // A point `fraction` of the way from the ball to the pin, sideways by `side`.
  Vec3 Toward(float fraction, float side = 0.0f) {
    const Vec3 b = Ball().position;
    Vec3 p{b.x + fraction * (pin_.x - b.x) + side, b.y + fraction * (pin_.y - b.y), 0.0f};
    p.z = TerrainHeightAt(p.x, p.y);
    return p;
  }
  // The stages shown, in order, by the messages they put up (a skipped
  // stage leaves the last message standing).
  static std::vector<int32_t> Stages() {
    std::vector<int32_t> s;
    for (const Seen &v : gSeen)
      for (int32_t entry = 2; entry <= 8; ++entry)
        if (v.text == gAIDisplayString[entry - 1] && (s.empty() || s.back() != entry - 1)) s.push_back(entry - 1);
    return s;
  }
  static int Changed(const JW_Rect &r) {
    const WINDOW *w = gPageWorlds[gWorkPage].window;
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const bool c = reinterpret_cast<const uint16_t *>(w->pixels + static_cast<ptrdiff_t>(y) * w->pitch)[x] != kGrey;
        n += c;
      }
    return n;
  }
  JW_Rect MessageRect() const {
    return {gPlanStatus->messageLeft, gPlanStatus->messageTop, gPlanStatus->messageRight, gPlanStatus->messageBottom};
  }
  void PutOnGreen() {
    // The green's cell nearest the pin beyond 5 yards.
    for (int32_t r = 0; r < gTerrain.depth; ++r)
      for (int32_t c = 0; c < gTerrain.width; ++c) {
        Vec3 p;
        CellCenterPoint(r * gTerrain.width + c, p);
        const float d = Vec3Length(Vec3Subtract(p, pin_));
        if (CellSurfaceAt(c, r) == kSurfGreen && d > 5.0f && d < 7.0f) {
          Ball().SetPosition(p);
          Ball().UpdatePhase();
          return;
        }
      }
    FAIL() << "no green around the pin";
  }

  std::optional<GolfHarness> harness_;
  HarnessMode *game_ = nullptr;
  GolfPlayer *player_ = nullptr;
  Vec3 pin_{};
  PlatTestClock clock_;
};

TEST_F(PlanStatusTest, TheMessageLineSitsLowOnTheScreenAndLeavesNoTrace) {
  ASSERT_NE(gAIDisplayString[3], nullptr);
  ASSERT_STRNE(gAIDisplayString[3], "") << "the data tool writes the advice texts";
  gPlanStatus->ShowPlanningMessage(kSurfFairway);
  EXPECT_EQ(gPlanStatus->lastText, gAIDisplayString[3]);
  const JW_Rect r = MessageRect();
  // 0.42 of the width less half the text; centred in the bottom 5 % and 2
  // pixels lower.
  FnpSetFont(gPlanStatus->font, &gPageWorlds[gWorkPage], kFnpLeft, 0xFFFFFC17u, 0xFF000000u, 1, 1, 0xFF9E9E9Eu);
  const int32_t w = FnpTextWidth(gAIDisplayString[3], 255) + 1, h = FnpLineHeight() + 3;
  EXPECT_EQ(r.left, static_cast<int32_t>(0.42 * 800 - w / 2));
  EXPECT_EQ(r.right - r.left, w);
  EXPECT_EQ(r.bottom, static_cast<int32_t>(600 - (0.05 * 600 - h) / 2 + 2.0));
  EXPECT_EQ(r.bottom - r.top, h);
  EXPECT_GT(Changed(r), 0) << "the text is drawn";
  // On the green the line reads the green instead.
  gPlanStatus->ShowPlanningMessage(kSurfGreen);
  EXPECT_EQ(gPlanStatus->lastText, gAIDisplayString[0]);
  gPlanStatus->RestoreBackground();
  EXPECT_EQ(Changed(MessageRect()), 0);
  EXPECT_EQ(gPlanStatus->messageWindow, nullptr);
  // Null shows the last text again.
  gPlanStatus->ShowMessage(nullptr);
  EXPECT_GT(Changed(MessageRect()), 0);
  delete gPlanStatus;  // takes its line with it
  gPlanStatus = nullptr;
  EXPECT_EQ(Changed(r), 0);
}

TEST_F(PlanStatusTest, StagesFollowTheShotWindAndSpin) {
  struct Case {
    const char *what;
    bool putt;
    int32_t wind;
    uint32_t flags;
    float topBack, side;
    std::vector<int32_t> stages;
  };
  for (const Case &c : {
           Case{"putt", true, 10, kSearchedFan, 0.0f, 0.0f, {1, 2}},
           Case{"calm, no spin", false, 0, 0, 0.0f, 0.0f, {3, 5}},
           Case{"windy", false, 12, 0, 0.0f, 0.0f, {3, 4, 5}},
           // Not from the fan search: top/back spin alone, from none.
           Case{"top spin", false, 0, 0, 6.0f, 0.0f, {3, 5, 7}},
           Case{"side spin not from the fan", false, 0, 0, 0.0f, 8.0f, {3, 5}},
           Case{"shaped", false, 12, kSearchedFan, 4.0f, -8.0f, {3, 4, 5, 6}},
       }) {
    player_->PlaceBallOnTee();
    if (c.putt) PutOnGreen();
    gWindSpeed = c.wind;
    gSeen.clear();
    gPlanStatusCalls = PlanStatusCalls();
    ComputerGolfer plan = c.putt ? Plan(kPlanSafe, kPutter, Toward(1.0f, 0.5f), Toward(1.0f, 0.5f))
                                 : Plan(kPlanAggressive, 10, Toward(0.4f, 3.0f), Toward(0.38f, 2.0f));
    plan.searchFlags = c.flags;
    plan.topBackSpin = c.topBack;
    plan.sideSpin = c.side;
    const uint32_t clubTexts = ShotBar::clubTextRefreshes;
    gPlanStatus->lastText = nullptr;
    gPlanStatus->Run(plan);
    EXPECT_EQ(Stages(), c.stages) << c.what;
    EXPECT_EQ(gPlanStatus->step, kStatusFinished) << c.what;
    // The last frame shows the plan itself.
    EXPECT_EQ(gPlanStatus->displayPlan->aim.x, plan.aim.x) << c.what;
    EXPECT_EQ(gPlanStatus->displayPlan->topBackSpin, plan.topBackSpin) << c.what;
    EXPECT_EQ(Changed(MessageRect()), 0) << c.what << ": the line is taken away";
    EXPECT_EQ(gPlanStatusCalls.aimChanged, 1u) << c.what;
    EXPECT_GT(ShotBar::clubTextRefreshes, clubTexts) << c.what;
    EXPECT_EQ(gPlanningShot, 0u) << c.what;
  }
}

TEST_F(PlanStatusTest, AClickEndsTheShowWithTheFinalPlan) {
  gClickAt = 3;
  ComputerGolfer plan = Plan(kPlanSafe, 10, Toward(0.4f, 3.0f), Toward(0.38f, 2.0f));
  gPlanStatus->Run(plan);
  EXPECT_EQ(gWaits, 3);
  EXPECT_EQ(gPlanStatus->step, kStatusFinished);
  EXPECT_EQ(Stages(), std::vector<int32_t>({3}));
  // The plan itself was flown last, and the line is gone.
  EXPECT_EQ(gPlanStatus->shownPlan->aim.x, plan.aim.x);
  EXPECT_GT(gPlanStatus->shownPlan->carry, 0.0f);
  EXPECT_EQ(Changed(MessageRect()), 0);
  EXPECT_EQ(gPlanStatus->savedBackground, nullptr);
}

TEST_F(PlanStatusTest, TheDefaultKindShowsNothing) {
  ComputerGolfer plan = Plan(kPlanDefault, 10, Toward(0.4f), Toward(0.38f));
  gPlanStatus->Run(plan);
  EXPECT_TRUE(gSeen.empty());
  EXPECT_EQ(gWaits, 0);
  EXPECT_EQ(gPlanStatus->lastText, nullptr);
  EXPECT_EQ(Changed(JW_Rect{0, 0, 800, 600}), 0);
  EXPECT_EQ(gPlanStatusCalls.computerPlanFlag, 1);
  const int32_t refreshOnly[4] = {0, 0, 0, 1};
  EXPECT_TRUE(std::equal(refreshOnly, refreshOnly + 4, gPlanStatusCalls.lastAimReset));
}

TEST_F(PlanStatusTest, AnAdvisoryTurnPlansAndTheButtonShowsIt) {
  // The person's turn, advised by the safe button: planned, set up and
  // shown to the end.
  gMainView.focusX = Ball().position.x;
  gMainView.focusY = Ball().position.y;
  AdviseCurrentPlayer(2);
  ASSERT_NE(gPlanBest->club, kNoPlanClub);
  EXPECT_EQ(gPlanBest->kind, kPlanSafe);
  EXPECT_EQ(player_->record.club, gPlanBest->club);
  EXPECT_EQ(static_cast<int32_t>(player_->record.shotType), gPlanBest->shotType);
  EXPECT_EQ(gPowerMeter.backSpinSetting, gPlanBest->topBackSpin);
  EXPECT_EQ(gPlanStatus->step, kStatusFinished);
  EXPECT_EQ(Stages().front(), kStatusToLanding);
  EXPECT_EQ(Stages().back(), kStatusToAim);
  gSeen.clear();
  gPlanStatusCalls = PlanStatusCalls();
  // The same by hand: the planning message is up while it searches.
  ComputerGolfer g(kPlanSafe);
  g.TakeTurn();
  EXPECT_EQ(player_->record.club, g.club);
  EXPECT_EQ(gShotAimPoint.x, g.aim.x);
  EXPECT_EQ(gPlanStatus->lastText, gAIDisplayString[3]);
  // The view already looks down the line: it stays. Facing away, it turns,
  // and once turned it is within the line.
  gMainView.FaceToward(gPlanBest->target);
  const uint32_t facing = gMainView.heading;
  gClickAt = 1000;
  g.DrawStatus();
  EXPECT_EQ(gMainView.heading, facing);
  EXPECT_EQ(gPlanStatusCalls.defaultAimResets, 0u);
  EXPECT_EQ(gPlanStatus->step, kStatusFinished);
  EXPECT_GE(Stages().size(), 2u);
  gMainView.SetHeading(facing + 32768);
  gMainView.UpdateTransform();
  gSeen.clear();
  gWaits = 0;
  gClickAt = 2;
  g.DrawStatus();
  EXPECT_EQ(gPlanStatusCalls.defaultAimResets, 1u);
  EXPECT_NEAR(static_cast<int32_t>(gMainView.heading), static_cast<int32_t>(facing), 1);
  EXPECT_EQ(gWaits, 2) << "clicked away";
  // Nothing to show without a plan.
  gPlanBest->club = kNoPlanClub;
  gWaits = 0;
  g.DrawStatus();
  EXPECT_EQ(gWaits, 0);
}

}  // namespace
