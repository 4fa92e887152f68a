// The shot clock on the pages of the software renderer, with the HUD art and
// fonts the data tool wrote and a clock far from 0: when it counts, what it
// shows, and what a late shot costs.
#include <gtest/gtest.h>

#include <vector>

#include "../display/display_test_util.h"
#include "hud_test_start.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/online/internet_player.h"
#include "hud/clock/shot_clock.h"
#include "hud/game_view.h"
#include "hud/hud_art.h"
#include "hud/hud_bar.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "sys/appstate.h"
#include "ui/dialog.h"

namespace {

class ClockGame : public GameModeBase {
 public:
  uint16_t GetGameMode(uint32_t) override { return mode; }
  uint16_t mode = 0;
};

PlatResult QuietQueue(PlatHwnd, uint32_t, PlatWParam, PlatLParam) { return 0; }

class ShotClockTest : public dtest::Display {
 protected:
  void SetUp() override {
    dtest::Display::SetUp();
    StartHudDisplay();
    PLAT_RegisterClass("ShotClockTestQueue", QuietQueue, 0);
    gQueueWindow = PLAT_CreateWindow(0, "ShotClockTestQueue", "queue", 0, 0, 0, 10, 10, 0);
    clock_ = {[this] { return now_; }, [this](uint32_t ms) { now_ += ms; }};
    PLAT_SetTestClock(&clock_);
    game_ = new ClockGame;
    gCurrentGame = game_;
    for (int seat = 0; seat < 2; ++seat) game_->playerGroup->GetPlayer(seat)->record.flags = kGolferInUse | kGolferSelected;
    SetCurrentPlayer(game_->playerGroup->GetPlayer(0));
    ASSERT_EQ(InitGameScreen(), 0);
    gHudInputEnabled = 1;
    gDialogOpen = 0;
    clockPanel_ = static_cast<ShotClock *>(MakeShotClock());
    ASSERT_NE(clockPanel_, nullptr);
    clockPanel_->SetShown(1, 0);
    gShotClockServices.showMessage = [](const char *text) { gShown.push_back(text); };
    gShotClockServices.refreshHoleInfo = nullptr;
    gShown.clear();
  }
  void TearDown() override {
    delete clockPanel_;
    gShotClockServices = {};
    TearDownGameScreen();
    SetCurrentPlayer(nullptr);
    gCurrentGame = nullptr;
    delete game_;
    PLAT_SetTestClock(nullptr);
    PLAT_DestroyWindow(gQueueWindow);
    gQueueWindow = 0;
    FreeHudPageMasks();
    StopHudDisplay();
    dtest::Display::TearDown();
  }
  // Frames over ms milliseconds, one a tenth of a second.
  void Run(uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 100) {
      now_ += 100;
      clockPanel_->Update();
    }
  }
  std::vector<uint32_t> GolfMessages() {
    std::vector<uint32_t> out;
    PlatMsg m;
    while (PLAT_PeekMessage(&m, gQueueWindow, kGolfMessage, kGolfMessage, PM_REMOVE))
      out.push_back(static_cast<uint32_t>(m.wParam));
    return out;
  }
  int RedPixels() { return RedPixels(gWorkPage); }
  int RedPixels(int32_t page) {
    const auto *p = reinterpret_cast<const uint16_t *>(JW_GetImagePixels(gPageWorlds[page].window));
    const JW_Rect &r = clockPanel_->rect_;
    int n = 0;
    // RGB 212, 1, 57 in 5-6-5.
    const uint16_t red = static_cast<uint16_t>((212 >> 3) << 11 | (1 >> 2) << 5 | (57 >> 3));
    for (int y = std::max(r.top, 0); y < std::min(r.bottom, 600); ++y)
      for (int x = std::max(r.left, 0); x < std::min(r.right, 800); ++x) n += (p[y * 800 + x] & 0x7FFF) == (red & 0x7FFF);
    return n;
  }

  static inline std::vector<std::string> gShown;

 public:
  uint32_t now_ = 0xFFFF0000u;  // the tick wraps during the test
  PlatTestClock clock_;
  ClockGame *game_ = nullptr;
  ShotClock *clockPanel_ = nullptr;
};

TEST_F(ShotClockTest, CountsOnlyWhileThePersonOnTurnMaySwing) {
  clockPanel_->Start();
  clockPanel_->Update();
  EXPECT_EQ(clockPanel_->shownSeconds, 60u);
  EXPECT_FALSE(clockPanel_->rect_.right <= clockPanel_->rect_.left);
  EXPECT_EQ(RedPixels(), 0);

  // A dialog, the HUD taken away, a computer golfer on turn: the clock stands.
  struct Pause {
    const char *what;
    void (*on)(ShotClockTest &), (*off)(ShotClockTest &);
  } pauses[] = {
      {"dialog", [](ShotClockTest &) { gDialogOpen = 1; }, [](ShotClockTest &) { gDialogOpen = 0; }},
      {"HUD input", [](ShotClockTest &) { gHudInputEnabled = 0; }, [](ShotClockTest &) { gHudInputEnabled = 1; }},
      {"computer", [](ShotClockTest &t) { t.game_->playerGroup->GetPlayer(0)->record.flags = kGolferInUse; },
       [](ShotClockTest &t) { t.game_->playerGroup->GetPlayer(0)->record.flags = kGolferInUse | kGolferSelected; }},
      {"practice", [](ShotClockTest &t) { t.game_->mode = 1; }, [](ShotClockTest &t) { t.game_->mode = 0; }},
  };
  for (const Pause &p : pauses) {
    p.on(*this);
    Run(30000);
    p.off(*this);
    clockPanel_->Update();
    EXPECT_EQ(clockPanel_->RemainingSeconds(), 60u) << p.what;
  }

  Run(50000);
  EXPECT_EQ(clockPanel_->shownSeconds, 10u);
  EXPECT_GT(RedPixels(), 0);  // red at ten
  EXPECT_FALSE(clockPanel_->IsTimedOut());
  Run(10000);
  EXPECT_EQ(clockPanel_->shownSeconds, 0u);
  EXPECT_TRUE(clockPanel_->IsTimedOut());

  // The swing stops it; the next turn starts it afresh.
  clockPanel_->Stop();
  EXPECT_FALSE(clockPanel_->IsRunning());
  clockPanel_->Start();
  EXPECT_FALSE(clockPanel_->IsTimedOut());
  EXPECT_EQ(clockPanel_->RemainingSeconds(), 60u);
}

// The game view keeps its frame, clock and all, as the page the HUD erases
// back to: the clock's next erase must not bring back the seconds it was
// kept with.
TEST_F(ShotClockTest, ThePageKeptUnderTheHudTakesAClockWithoutDigits) {
  clockPanel_->Start();
  Run(50000);
  ASSERT_EQ(clockPanel_->shownSeconds, 10u);
  ASSERT_GT(RedPixels(), 0);
  // The view alone on the spare page; the frame with the clock kept.
  GameView view;
  view.pageSaved = 1;
  view.savedPageIndex = gSparePage;
  GameView *const ownView = game_->gameView;
  game_->gameView = &view;
  dtest::Fill(gPageWorlds[gSparePage].window, 0, 0, 800, 600, 0x07E0);
  JW_CopyWorldRect(&gPageWorlds[gBackgroundPage], &gScreenRect, &gPageWorlds[gWorkPage], &gScreenRect);
  ASSERT_GT(RedPixels(gBackgroundPage), 0) << "the kept frame holds the digits";
  clockPanel_->SetBackWindow(&gPageWorlds[gBackgroundPage], 0);
  EXPECT_EQ(clockPanel_->copiedToBack, 0u);
  Run(1000);
  EXPECT_EQ(clockPanel_->shownSeconds, 9u);
  EXPECT_EQ(clockPanel_->copiedToBack, 1u);
  EXPECT_EQ(RedPixels(gBackgroundPage), 0) << "the kept page shows a plain clock";
  EXPECT_GT(RedPixels(), 0) << "the page shown says 9";
  // Once only: the kept page is not touched again.
  JW_CopyWorldRect(&gPageWorlds[gBackgroundPage], &gScreenRect, &gPageWorlds[gWorkPage], &gScreenRect);
  Run(1000);
  EXPECT_GT(RedPixels(gBackgroundPage), 0);
  game_->gameView = ownView;
}

TEST_F(ShotClockTest, LateShotsWarnTwiceThenCostOneAndTwoStrokesThenDisqualify) {
  GolfPlayer *player = game_->playerGroup->GetPlayer(0);
  struct Step {
    uint32_t strokesAdded;
    bool out;
  } steps[] = {{0, false}, {0, false}, {1, false}, {2, false}, {0, true}};
  uint32_t face[7] = {};
  for (uint32_t n = 0; n < 7; ++n) face[n] = ShotClock::FaceFrame(n);
  EXPECT_EQ(std::vector<uint32_t>(face, face + 7), (std::vector<uint32_t>{2, 3, 4, 5, 6, 7, 7}));
  for (size_t i = 0; i < std::size(steps); ++i) {
    uint32_t before = 0, after = 0;
    player->GetHoleStrokes(&before, nullptr);
    clockPanel_->OnTimeOut();
    player->GetHoleStrokes(&after, nullptr);
    EXPECT_EQ(game_->GetShotClockInfractions(0), i + 1);
    EXPECT_EQ(after - before, steps[i].strokesAdded) << "infraction " << i + 1;
    EXPECT_EQ((player->record.flags & kGolferOutOfPlay) != 0, steps[i].out) << "infraction " << i + 1;
    ASSERT_EQ(gShown.size(), i + 1);
    EXPECT_EQ(gShown[i].rfind(player->record.name, 0), 0u) << gShown[i];
  }
  // The partner still plays: the round goes on.
  EXPECT_TRUE(GolfMessages().empty());
  // A sixth late shot (a player the count missed) says nothing more.
  clockPanel_->OnTimeOut();
  EXPECT_EQ(gShown.size(), 5u);
  // The last one in play out: the game ends.
  SetCurrentPlayer(game_->playerGroup->GetPlayer(1));
  for (int i = 0; i < 5; ++i) clockPanel_->OnTimeOut();
  EXPECT_EQ(GolfMessages(), std::vector<uint32_t>{kGolfQuitGame});
}

// An Internet round's player out on his fifth late shot: he leaves the
// game, the tournament service hears that his round was quit, and the game
// ends on this machine.
class OnlineClockGame : public InterNetPlayer, public GameModeBase {
 public:
  OnlineClockGame() : InterNetPlayer(nullptr) {}
  uint16_t GetGameMode(uint32_t) override { return 6; }
  int32_t SendRoundState(uint32_t code) override {
    states.push_back(code);
    return 1;
  }
  std::vector<uint32_t> states;
};

TEST_F(ShotClockTest, TheFifthLateShotOfAnInternetRoundQuitsItWithTheService) {
  OnlineClockGame online;
  online.networkGame = 1;
  online.playerGroup->GetPlayer(0)->record.flags = kGolferInUse | kGolferSelected;
  gCurrentGame = &online;
  SetCurrentPlayer(online.playerGroup->GetPlayer(0));
  for (int i = 0; i < 4; ++i) clockPanel_->OnTimeOut();
  EXPECT_TRUE(online.states.empty());
  GolfMessages();  // what the counts told the other machines
  clockPanel_->OnTimeOut();
  EXPECT_EQ(online.states, std::vector<uint32_t>{kRoundQuit});
  EXPECT_EQ(GolfMessages(), (std::vector<uint32_t>{kGolfDiscardCheckpoint, kGolfQuitGame}));
  SetCurrentPlayer(game_->playerGroup->GetPlayer(0));
  gCurrentGame = game_;
}

}  // namespace
