// The interface on a started display: the software renderer in the 800 x
// 600 mode, both pages a plain grey, the data tool's fonts and art found,
// the main window's queue window made on the test's thread, a test clock,
// and the screen state cleared between tests.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "audio/sound_object.h"
#include "support/sound_recorder.h"
#include "display/display_test_util.h"
#include "game/flow/current_game.h"
#include "platform/winmsg.h"
#include "sys/appstate.h"
#include "sys/golf_prefs.h"
#include "ui/dialog.h"
#include "ui/generic_control.h"
#include "ui/screen_manager.h"

namespace uitest {

class OnDisplay : public dtest::WithArt {
 protected:
  void SetUp() override {
    dtest::WithArt::SetUp();
    ASSERT_EQ(JW_GetAppFolderSpec(&gFontsSpec), 0);
    JW_AppendFolder(&gFontsSpec, "|DATA|FONTS");
    PLAT_RegisterClass("UiTestQueue", MainWndProc, 0);  // once per program: later calls find it taken
    gQueueWindow = PLAT_CreateWindow(0, "UiTestQueue", "queue", 0, 0, 0, 10, 10, 0);
    // The window procedure marks the program's end when a test's queue
    // window is destroyed; each test starts with the program running.
    gQuitRequested = 0;
    clock_.now = [this] { return now_.load(); };
    clock_.sleep = [this](uint32_t ms) { now_ += ms; };
    PLAT_SetTestClock(&clock_);
    gFrameTick = gLastInputTick = now_;
    gGolfPrefs.SetMenuSounds(1);
    gGolfPrefs.SetGameSounds(1);
    RecordSounds();
    gCurrentScreen = nullptr;
    gInputLocked = 0;
    gMouseButtonDown = 0;
    PLAT_MovePointer(gQueueWindow, 799, 599);
  }
  void TearDown() override {
    HidePopupHelp();
    FreeSharedHelpFont();
    PLAT_SetAsyncKeyState(VK_CONTROL, false);
    PLAT_SetAsyncKeyState(VK_MENU, false);
    gCurrentScreen = nullptr;
    gCurrentGame = nullptr;
    SetDialogGameLinks(nullptr);
    PLAT_SetTestClock(nullptr);
    PLAT_DestroyWindow(gQueueWindow);
    gQuitRequested = 0;  // set by the window procedure as the window goes
    gQueueWindow = 0;
    gFontsSpec = {};
    dtest::WithArt::TearDown();
    gScreenDirty = 0;  // nothing left for a present after the display has gone
    setenv("QRL_PROGRAM_DIR", QRL_TEST_PROGRAM_DIR, 1);  // the other tests' program folder
  }
  // Advances the test clock and the frame tick.
  void Advance(uint32_t ms) {
    now_ += ms;
    gFrameTick = now_;
  }
  // The deferred clicks queued for the main window, taken.
  std::vector<PlatMsg> TakeClicks() {
    std::vector<PlatMsg> got;
    PlatMsg m;
    while (PLAT_PeekMessage(&m, gQueueWindow, kDeferredClickMessage, kDeferredClickMessage, PM_REMOVE))
      got.push_back(m);
    return got;
  }
  // The draw page's pixels.
  static std::vector<uint16_t> Page() {
    const WINDOW *w = gPageWorlds[gWorkPage].window;
    std::vector<uint16_t> out(static_cast<size_t>(w->width) * w->height);
    for (int y = 0; y < w->height; ++y)
      std::memcpy(&out[static_cast<size_t>(y) * w->width], w->pixels + y * w->pitch, static_cast<size_t>(w->width) * 2);
    return out;
  }
  PlatTestClock clock_;
  // Read by the library window's thread as it stamps messages.
  std::atomic<uint32_t> now_{100000};
};

}  // namespace uitest
