// The settings icon on the SDL2 backend (the video driver SDL_VIDEODRIVER
// names: offscreen under CTest, x11 under Xvfb; else SDL's dummy driver):
// pointer events pushed into SDL reach the in-game screen through the real
// main loop and window procedure; a click on the icon opens the settings
// menu, a second closes it, and the round goes on; a click on an entry
// chooses that entry; a click on a row of the after-shot menu runs that
// row, as Enter does.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "../display/display_test_util.h"
#include "hud_test_start.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "hud/hud_bar.h"
#include "hud/icon_bar.h"
#include "hud/settings_menu.h"
#include "hud/shot/after_shot.h"
#include "hud/shot/replay_bar.h"
#include "platform/winmsg.h"
#include "sys/pending.h"
#include "ui/screen_manager.h"

namespace {

class HudSdlRoad : public dtest::Display {
 protected:
  void SetUp() override {
    dtest::Display::SetUp();
    StartHudDisplay();
    game_ = new GameModeBase;
    gCurrentGame = game_;
    GolfPlayer *p = game_->playerGroup->GetPlayer(0);
    p->record.flags = kGolferInUse | kGolferSelected;
    SetCurrentPlayer(p);
    InstallHudParts();
    EnterGameScreen();
    ASSERT_NE(gGameScreen, nullptr);
    gGameScreen->ShowAllControls(1);
    gGameScreen->EnableAllControls(1);
    gHudBar->value_ = 1;
    game_->gameActive = 1;

    setenv("SDL_VIDEODRIVER", "dummy", 0);
    PLAT_ForceHeadless(false);
    PLAT_RegisterClass("HudSdlRoad", MainWndProc, 0);
    window_ = PLAT_CreateWindow(0, "HudSdlRoad", "qrl3d", WS_VISIBLE, 0, 0, 800, 600, 0);
    PlatMsg m;
    while (PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    }
    native_ = static_cast<SDL_Window *>(PLAT_NativeWindow(window_));
    queue_ = gQueueWindow;
    gQueueWindow = window_;
    gCurrentScreen = gGameScreen;
    SetAppActive();
    gQuitRequested = 0;
  }
  void TearDown() override {
    gQueueWindow = queue_;
    if (window_) PLAT_DestroyWindow(window_);
    gQuitRequested = 0;  // set by the window procedure as the window goes
    PLAT_ForceHeadless(true);
    TearDownGameScreen();
    gCurrentScreen = nullptr;
    SetCurrentPlayer(nullptr);
    gCurrentGame = nullptr;
    delete game_;
    StopHudDisplay();
    dtest::Display::TearDown();
  }
  void Click(int x, int y) {
    for (uint32_t type : {uint32_t(SDL_MOUSEMOTION), uint32_t(SDL_MOUSEBUTTONDOWN), uint32_t(SDL_MOUSEBUTTONUP)}) {
      SDL_Event e{};
      e.type = type;
      if (type == SDL_MOUSEMOTION) {
        e.motion.windowID = SDL_GetWindowID(native_);
        e.motion.x = x, e.motion.y = y;
      } else {
        e.button.windowID = SDL_GetWindowID(native_);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.clicks = 1;
        e.button.x = x, e.button.y = y;
      }
      SDL_PushEvent(&e);
    }
    RunMainLoop(40);
  }
  GameModeBase *game_ = nullptr;
  PlatHwnd window_ = 0, queue_ = 0;
  SDL_Window *native_ = nullptr;
};

TEST_F(HudSdlRoad, APushedClickOnTheSettingsIconOpensTheMenuAndASecondClosesIt) {
  if (!native_) GTEST_SKIP() << "no SDL video: " << SDL_GetError();
  IconBarButton *icon = FindIconBarButton(kIconSettings);
  ASSERT_NE(icon, nullptr);
  const int x = (icon->rect_.left + icon->rect_.right) / 2, y = (icon->rect_.top + icon->rect_.bottom) / 2;
  Click(x, y);
  EXPECT_TRUE(gSettingsMenu->IsOpen());
  Click(x, y);
  EXPECT_FALSE(gSettingsMenu->IsOpen());
  EXPECT_EQ(gCurrentScreen, gGameScreen) << "the round goes on";
  EXPECT_EQ(game_->gameAborted, 0u);
  EXPECT_EQ(game_->modalDialog, 0u);

  // Open again and click the game options entry: the menu closes and the
  // entry's dialog is asked for (not built yet, so only recorded).
  Click(x, y);
  ASSERT_TRUE(gSettingsMenu->IsOpen());
  TreeListItem *options = gSettingsMenu->list->FindItemByData(kEntryGameOptions);
  ASSERT_NE(options, nullptr);
  JW_Rect row;
  options->GetRowRect(&row);
  ClearNotBuiltLog();
  Click((row.left + row.right) / 2, (row.top + row.bottom) / 2);
  RunMainLoop(40);
  EXPECT_FALSE(gSettingsMenu->IsOpen());
  const auto log = NotBuiltLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "runGameOptionsDialog"), log.end());
}


// The after-shot menu over the round: a pushed click on a row runs that
// row's choice (its golf message reaches the game), each time the menu
// comes back.
std::vector<FlowCall> gFlowCalls;

TEST_F(HudSdlRoad, APushedClickOnAnAfterShotRowRunsIt) {
  if (!native_) GTEST_SKIP() << "no SDL video: " << SDL_GetError();
  ReplayBar *bar = TheReplayBar();
  ASSERT_NE(bar, nullptr);
  gFlowCalls.clear();
  gGolfFlowService = [](FlowCall call, intptr_t, intptr_t) -> intptr_t {
    gFlowCalls.push_back(call);
    return 0;
  };
  const struct {
    int item;
    FlowCall runs;
  } rows[] = {{kItemMulligan, FlowCall::kTakeBackShot}, {kItemContinue, FlowCall::kRetakeOneStroke},
              {kItemMulligan, FlowCall::kTakeBackShot}};
  for (const auto &row : rows) {
    for (int i = 0; i < kAfterShotItems; ++i) bar->SetItemEnabled(i, i == kItemContinue || i == kItemMulligan);
    gCurrentScreen = bar;
    bar->BuildMenu();
    ASSERT_TRUE(bar->MainShown());
    TreeListItem *item = bar->mainList->FindItemByData(row.item);
    ASSERT_NE(item, nullptr);
    JW_Rect r;
    item->GetRowRect(&r);
    gFlowCalls.clear();
    Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    RunMainLoop(40);
    EXPECT_FALSE(bar->MainShown()) << row.item;
    EXPECT_NE(std::find(gFlowCalls.begin(), gFlowCalls.end(), row.runs), gFlowCalls.end()) << row.item;
  }
  gGolfFlowService = nullptr;
  gCurrentScreen = gGameScreen;
}

}  // namespace
