// The course, practice and range screens on a started display over the data
// tool's courses: a game of the mode the test chooses with one person
// playing, the screens' ways out recorded, message boxes answered as the
// test says, and nothing written to the shared program folder.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "course/course_catalogue.h"
#include "frontend/course_select_screen.h"
#include "frontend/frontend_seams.h"
#include "frontend/game_launch.h"
#include "frontend/main_menu.h"
#include "frontend/pregame_seams.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "game/flow/player_group.h"
#include "platform/platform.h"
#include "support/png_image.h"
#include "sys/datafolders.h"
#include "ui/game_text.h"
#include "ui/screen_manager.h"
#include "ui_display_fixture.h"

namespace coursetest {

inline std::vector<std::string> gCalls;

inline bool Called(const std::string &what) {
  return std::find(gCalls.begin(), gCalls.end(), what) != gCalls.end();
}

// A game whose mode id the test chooses; its start is recorded.
class ModeGame : public GameModeBase {
 public:
  explicit ModeGame(uint16_t mode) : mode_(mode) {}
  uint16_t GetGameMode(uint32_t) override { return mode_; }
  void StartGame() override {
    gCalls.push_back("start");
    GameModeBase::StartGame();
  }
  uint16_t mode_;
};

class Screens : public uitest::OnDisplay {
 protected:
  void SetUp() override {
    uitest::OnDisplay::SetUp();
    SetLanguage(1);
    ASSERT_EQ(SetUpDataFolders(), 0);
    ASSERT_EQ(AllocCourseCatalogue(), 0);
    ASSERT_EQ(BuildCourseCatalogue(), 0);
    InstallGameModeLinks();  // the data folders find the game's course
    gCalls.clear();
    FrontEndServices s;
    s.openGolferSelect = [](int32_t) { gCalls.push_back("golfer select"); };
    s.saveGameToFile = [](GameModeBase *, JW_FileSpec *, const char *name) -> int16_t {
      gCalls.push_back(std::string("save ") + name);
      return 0;
    };
    s.setPracticeHoleMask = [](GameModeBase *, uint32_t mask) { gCalls.push_back("mask " + std::to_string(mask)); };
    s.stopAmbienceAndMusic = [] { gCalls.push_back("stop music"); };
    SetFrontEndServices(&s);
    PLAT_SetMessageBoxHook([this](const char *text, const char *, uint32_t) {
      boxes_.push_back(text ? text : "");
      return answer_;
    });
  }
  void TearDown() override {
    delete gCurrentScreen;
    gCurrentScreen = nullptr;
    DeleteMenuLight();
    TakeClicks();
    delete gCurrentGame;
    gCurrentGame = nullptr;
    SetFrontEndServices(nullptr);
    SetPreGameServices(nullptr);
    PLAT_SetMessageBoxHook(nullptr);
    SetDataFolderServices({});
    FreeCourseCatalogue();
    FreeAllStrings();
    uitest::OnDisplay::TearDown();
  }
  // A game of the mode on the named course, with `players` people playing.
  ModeGame *Use(uint16_t mode, const char *course, int players = 1) {
    delete gCurrentScreen;
    gCurrentScreen = nullptr;
    delete gCurrentGame;
    gCurrentGame = nullptr;  // a new game copies settings from the current one
    auto *game = new ModeGame(mode);
    gCurrentGame = game;
    for (int i = 0; i < players; ++i) {
      GolferRecord &r = game->playerGroup->players[i]->record;
      r.flags |= kGolferInUse | kGolferSelected | kGolferRoster;
      r.name[0] = static_cast<char>('A' + i);
    }
    game->courseSelection.LoadCourseNames(static_cast<uint16_t>(FindCourseByName(course)));
    return game;
  }
  // Golf messages queued for the main window (taken).
  std::vector<uint32_t> TakeGolfMessages() {
    std::vector<uint32_t> ids;
    PlatMsg m;
    while (PLAT_PeekMessage(&m, gQueueWindow, kGolfMessage, kGolfMessage, PM_REMOVE))
      ids.push_back(static_cast<uint32_t>(m.wParam));
    return ids;
  }
  // The draw page's colour at a point, as 8-bit RGB.
  static uint32_t PixelAt(int x, int y) {
    const WINDOW *w = gPageWorlds[gWorkPage].window;
    const uint16_t p = reinterpret_cast<const uint16_t *>(w->pixels + y * w->pitch)[x];
    return (uint32_t{(p >> 11) & 31u} * 255 / 31) << 16 | (uint32_t{(p >> 5) & 63u} * 255 / 63) << 8 |
           (uint32_t{p & 31u} * 255 / 31);
  }
  // True when the page differs from the background page inside the box.
  static bool DrawnIn(const JW_Rect &box) {
    const WINDOW *page = gPageWorlds[gWorkPage].window;
    const WINDOW *back = gPageWorlds[gBackgroundPage].window;
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x)
        if (reinterpret_cast<const uint16_t *>(page->pixels + y * page->pitch)[x] !=
            reinterpret_cast<const uint16_t *>(back->pixels + y * back->pitch)[x])
          return true;
    return false;
  }
  static testsupport::RgbImage PageImage() {
    const WINDOW *w = gPageWorlds[gWorkPage].window;
    return testsupport::RgbFrom565(reinterpret_cast<const uint16_t *>(w->pixels), w->width, 600, w->pitch / 2);
  }

  std::vector<std::string> boxes_;
  int answer_ = PLAT_IDOK;
};

}  // namespace coursetest
