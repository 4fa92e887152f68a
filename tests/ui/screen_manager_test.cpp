// The screen manager: the input gate, the chat panel's turn, the end of the
// attract demo, the busy cursor and the frame's steps.
#include <gtest/gtest.h>

#include "audio/sound_service.h"
#include "game/flow/current_game.h"
#include "gfx/jw/jw_graphics.h"
#include "platform/platform.h"
#include "sys/appstate.h"
#include "sys/pending.h"
#include "sys/util/util.h"
#include "ui/screen_manager.h"
#include "ui_test_controls.h"

using uitest::Log;
using uitest::Probe;

namespace {

struct RecordingPanel : ChatPanel {
  int32_t open = 1, take = 0;
  int32_t OnMouseDown(int32_t, int32_t, uint32_t) override { return Add("chat:down", take); }
  int32_t OnKeyDown(uint32_t key) override { return Add("chat:key" + std::to_string(key), take); }
  int32_t OnKeyUp(uint32_t key) override { return Add("chat:keyup" + std::to_string(key), take); }
  int32_t IsChatInputOpen() override { return open; }
  void CloseInputLine() override {
    Add("chat:close", 0);
    open = 0;
  }
  static int32_t Add(const std::string &what, int32_t r) {
    Log().push_back(what);
    return r;
  }
};

struct RecordingMusic : MusicSource {
  int32_t Update() override {
    Log().push_back("music");
    return 1;
  }
};

const ScreenManagerLinks kRecordingLinks = {
    [] { Log().push_back("anim"); },
    [] { Log().push_back("closeview"); },
    [](int32_t flag) { Log().push_back("exit" + std::to_string(flag)); },
    [](uint32_t ms) { Log().push_back("fade" + std::to_string(ms)); },
};

class Manager : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::StartMemory();
    Log().clear();
    SetAppActive();
    SetScreenManagerLinks(&kRecordingLinks);
    screen_ = new UiScreen;
    probe_ = new Probe("p", 0, 0, 10, 10);
    probe_->takeMouse = probe_->takeKeys = 1;
    screen_->AddControl(probe_);
    gCurrentScreen = screen_;
    gCurrentGame = &game_;
    gInputLocked = gAttractDemo = 0;
    gMouseButtonDown = 0;
    JW_SetBusyCursor(0);
  }
  void TearDown() override {
    SetScreenManagerLinks(nullptr);
    gCurrentScreen = gGameScreen = gReplayBar = nullptr;
    gMessagePanel = nullptr;
    gCurrentGame = nullptr;
    gMusicSource = nullptr;
    gInputLocked = gAttractDemo = 0;
    JW_SetBusyCursor(0);
    delete screen_;
  }
  // One of each input: move, down, up, a key down and its key up.
  static void Everything() {
    ScreenManagerMouseMove(1, 1, 0);
    ScreenManagerMouseDown(1, 1, 0);
    ScreenManagerMouseUp(1, 1, 0);
    ScreenManagerKeyDown('k');
    ScreenManagerKeyUp('K');
  }
  UiScreen *screen_ = nullptr;
  Probe *probe_ = nullptr;
  GameModeBase game_;
};

const std::vector<std::string> kAllToScreen = {"p:move", "p:down", "p:up", "p:key107", "p:keyup107"};
std::vector<std::string> WithTimeout(std::vector<std::string> calls) {
  calls.push_back("timeout");
  return calls;
}

TEST_F(Manager, GateTable) {
  struct Case {
    const char *what;
    uint32_t locked, demo, shown, busy;
    std::vector<std::string> calls;
    uint32_t lockedAfter, demoAfter;
  } cases[] = {
      {"open", 0, 0, 0, 0, WithTimeout(kAllToScreen), 0, 0},
      {"locked", 1, 0, 0, 0, {"timeout"}, 1, 0},
      // During the demo the lock is lifted; with no game shown nothing ends.
      {"demo, no game", 1, 1, 0, 0, WithTimeout(kAllToScreen), 0, 1},
      // With the game shown, the down and the key-down end the demo; the
      // links record it (the exit itself clears the demo flag).
      {"demo, game shown", 1, 1, 1, 0,
       {"p:move", "closeview", "exit0", "p:up", "fade150", "closeview", "exit0", "p:keyup107"}, 0, 1},
      // The busy cursor drops the pointer, not the keys.
      {"busy", 0, 0, 0, 1, {"p:key107", "p:keyup107", "timeout"}, 0, 0},
  };
  for (const Case &c : cases) {
    Log().clear();
    gInputLocked = c.locked;
    gAttractDemo = c.demo;
    game_.gameActive = c.shown;
    JW_SetBusyCursor(c.busy);
    StartTimeout([] { Log().push_back("timeout"); }, 0);
    Everything();
    CheckTimeout();  // due unless the demo's end disarmed it
    EXPECT_EQ(Log(), c.calls) << c.what;
    EXPECT_EQ(gInputLocked, c.lockedAfter) << c.what;
    EXPECT_EQ(gAttractDemo, c.demoAfter) << c.what;
  }
  StartTimeout(nullptr, 0);
}

TEST_F(Manager, MoveNotTakenSelectsTheArrow) {
  probe_->takeMouse = 0;
  ClearNotBuiltLog();
  ScreenManagerMouseMove(50, 50, 0);  // selects the arrow (no art loaded here to see)
  probe_->takeMouse = 1;
  ClearNotBuiltLog();
  ScreenManagerMouseMove(5, 5, 0);
  EXPECT_TRUE(NotBuiltLog().empty());
}

TEST_F(Manager, ChatPanelGoesFirstOverTheGameScreen) {
  RecordingPanel panel;
  gMessagePanel = &panel;
  game_.gameActive = 1;
  struct Case {
    const char *what;
    UiScreen *gameScreen, *replayBar;
    int32_t open, take;
    std::vector<std::string> calls;
  } cases[] = {
      // The key only to the panel; a click to the panel and then the screen.
      {"game screen", screen_, nullptr, 1, 1, {"chat:down", "p:down", "chat:key107", "chat:keyup107"}},
      // A click the panel does not take closes its line; the key-up then goes to the screen.
      {"replay bar", nullptr, screen_, 1, 0, {"chat:down", "chat:close", "p:down", "p:key107", "p:keyup107"}},
      {"line closed", screen_, nullptr, 0, 1, {"p:down", "p:key107", "p:keyup107"}},
      {"other screen", nullptr, nullptr, 1, 1, {"p:down", "p:key107", "p:keyup107"}},
  };
  for (const Case &c : cases) {
    gGameScreen = c.gameScreen;
    gReplayBar = c.replayBar;
    panel.open = c.open;
    panel.take = c.take;
    Log().clear();
    ScreenManagerMouseDown(1, 1, 0);
    ScreenManagerKeyDown('k');
    ScreenManagerKeyUp('K');
    EXPECT_EQ(Log(), c.calls) << c.what;
  }
  // With the panel there and a game shown, a key-up without a screen ends.
  gCurrentScreen = nullptr;
  Log().clear();
  ScreenManagerKeyUp('K');
  EXPECT_TRUE(Log().empty());
  // Without a game shown the panel is never asked.
  gCurrentScreen = gGameScreen = screen_;
  game_.gameActive = 0;
  panel.open = 1;
  Log().clear();
  ScreenManagerKeyDown('k');
  EXPECT_EQ(Log(), (std::vector<std::string>{"p:key107"}));
}

TEST_F(Manager, KeyUpCodes) {
  struct Case {
    uint32_t in, out;
  } cases[] = {{33, 289}, {40, 296}, {46, 302}, {112, 368}, {'A', 'a'}, {'Z', 'z'}, {'7', '7'}, {0x2041, 0x2041}};
  for (const Case &c : cases) {
    Log().clear();
    ScreenManagerKeyUp(c.in);
    EXPECT_EQ(Log(), (std::vector<std::string>{"p:keyup" + std::to_string(c.out)})) << c.in;
  }
}

TEST_F(Manager, FrameStepsAndTheMusicTick) {
  RecordingMusic music;
  gMusicSource = &music;
  const uint32_t now = PLAT_GetTickCount();
  struct Case {
    const char *what;
    uint32_t shown;
    bool screen;
    uint32_t lastMusic;
    std::vector<std::string> calls;
  } cases[] = {
      {"menus", 0, true, now, {"p:update"}},
      {"game shown", 1, true, now, {"p:update", "anim"}},
      {"no screen", 1, false, now, {}},
      {"music due", 0, true, now - 10001, {"p:update", "music"}},
      {"music just not due", 0, true, now - 9000, {"p:update"}},
  };
  for (const Case &c : cases) {
    game_.gameActive = c.shown;
    gCurrentScreen = c.screen ? screen_ : nullptr;
    gLastMusicUpdate = c.lastMusic;
    Log().clear();
    ScreenManagerFrame();
    EXPECT_EQ(Log(), c.calls) << c.what;
    if (c.calls.size() > 1 && c.calls.back() == "music") {
      EXPECT_GE(gLastMusicUpdate, now) << c.what;
    }
  }
  // The frame runs while input is locked.
  gInputLocked = 1;
  gCurrentScreen = screen_;
  Log().clear();
  ScreenManagerFrame();
  EXPECT_EQ(Log(), (std::vector<std::string>{"p:update"}));
}

TEST_F(Manager, StandInsRecordThemselves) {
  SetScreenManagerLinks(nullptr);
  game_.gameActive = 1;
  gAttractDemo = 1;
  ClearNotBuiltLog();
  ScreenManagerFrame();
  ScreenManagerKeyDown('k');
  const std::vector<std::string> log = NotBuiltLog();
  EXPECT_EQ(log,
            (std::vector<std::string>{"ReleaseHoleData", "ExitGameToMenus"}));
}

}  // namespace
