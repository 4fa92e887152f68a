#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../ui/ui_test_controls.h"
#include "app/activation.h"
#include "app/usage.h"
#include "app/wiring/pending_services.h"
#include "app/winmain.h"
#include "audio/game_sounds.h"
#include "audio/snd_record_driver.h"
#include "audio/sound_object.h"
#include "audio/sound_service.h"
#include "game/flow/current_game.h"
#include "gfx/cora/libwindow.h"
#include "gfx/drovak/drovak.h"
#include "gfx/drovak/drovak_driver.h"
#include "net/comm.h"
#include "platform/platform.h"
#include "platform/registry_store.h"
#include "platform/winmsg.h"
#include "scene/scene_services.h"
#include "sys/appstate.h"
#include "sys/cmdline.h"
#include "sys/cora/cora_mem.h"
#include "sys/cora/cora_proc.h"
#include "sys/pending.h"
#include "sys/reg_prefs.h"
#include "sys/registry_key.h"
#include "ui/screen_manager.h"

namespace {

std::vector<std::string> gCalls;

struct RecordingScreen : UiScreen {
  int32_t Update() override {
    gCalls.push_back("update");
    return 1;
  }
  int32_t OnMouseMove(int32_t x, int32_t y, uint32_t f) override { return Add("move", x, y, f); }
  int32_t OnMouseDown(int32_t x, int32_t y, uint32_t f) override { return Add("down", x, y, f); }
  int32_t OnMouseUp(int32_t x, int32_t y, uint32_t b) override { return Add("up", x, y, b); }
  int32_t OnKeyDown(uint32_t c) override { return Add("key", static_cast<int>(c)); }
  int32_t OnKeyUp(uint32_t c) override { return Add("keyup", static_cast<int>(c)); }
  static int32_t Add(const char *what, int a, int b = 0, int c = 0) {
    gCalls.push_back(std::string(what) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
                     std::to_string(c));
    return 1;
  }
};

struct RecordingGame : GameModeBase {
  void HandleGolfMessage(uint32_t id, intptr_t p) override {
    RecordingScreen::Add("golf", static_cast<int>(id), static_cast<int>(p));
  }
};

class App : public ::testing::Test {
 protected:
  void SetUp() override {
    PLAT_ForceHeadless(true);
    PLAT_ResetWindowsForTest();
    gCalls.clear();
    gCurrentScreen = new RecordingScreen;
    gCurrentGame = new RecordingGame;
    gInputLocked = 0;
    gQuitRequested = 0;
    gRelaunchPending = 0;
    gAltTabSeen = 0;
    SetAppActive();
    ASSERT_TRUE(PLAT_RegisterClass("QWindow", MainWndProc, 0));
    gQueueWindow = PLAT_CreateWindow(WS_EX_TOOLWINDOW, "QWindow", "t", WS_POPUP, 0, 0, 10, 10, 0);
    ASSERT_NE(gQueueWindow, 0u);
  }
  void TearDown() override {
    delete gCurrentScreen;
    gCurrentScreen = nullptr;
    delete gCurrentGame;
    gCurrentGame = nullptr;
    PLAT_ResetWindowsForTest();
    gQueueWindow = 0;
  }
};

TEST_F(App, WindowProcedureRoutesEveryForwardedMessage) {
  struct Case {
    uint32_t msg;
    PlatWParam w;
    PlatLParam l;
    PlatResult result;
    const char *call;  // "" when nothing reaches the screen or the game
  } cases[] = {
      {WM_KEYDOWN, VK_PRIOR, 0, 0, "key 289 0 0"},
      {WM_KEYDOWN, VK_DELETE, 0, 0, "key 302 0 0"},
      {WM_KEYDOWN, VK_F1, 0, 0, "key 368 0 0"},
      {WM_KEYDOWN, 'A', 0, 0, ""},  // characters come through WM_CHAR
      {WM_KEYDOWN, VK_F8, 0, 0, ""},  // screenshots are off
      {WM_CHAR, 'a', 0, 0, "key 97 0 0"},
      {WM_KEYUP, VK_HOME, 0, 0, "keyup 292 0 0"},
      {WM_KEYUP, 'Q', 0, 0, "keyup 113 0 0"},
      {WM_SYSKEYDOWN, 'X', 0, 0, "key 8280 0 0"},
      {WM_SYSKEYUP, '7', 0, 0, "keyup 8247 0 0"},
      {WM_SYSKEYDOWN, VK_F4, 1 << 29, 0, ""},  // Alt+F4 never closes
      {WM_SYSKEYDOWN, VK_ESCAPE, 0, 0, ""},
      {WM_SYSCOMMAND, SC_KEYMENU, 0, 0, ""},
      {WM_SYSCOMMAND, SC_SCREENSAVE | 2, 0, 0, ""},
      {WM_MOUSEMOVE, MK_LBUTTON, PLAT_MAKELPARAM(-5, 300), 0, "move -5 300 0"},
      {WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, PLAT_MAKELPARAM(10, 20), 0, "down 10 20 4"},
      {WM_LBUTTONDBLCLK, MK_LBUTTON | MK_CONTROL, PLAT_MAKELPARAM(10, 20), 0, "down 10 20 10"},
      {WM_RBUTTONDOWN, MK_RBUTTON, PLAT_MAKELPARAM(1, 2), 0, "down 1 2 1"},
      {WM_RBUTTONDBLCLK, MK_RBUTTON | MK_SHIFT, PLAT_MAKELPARAM(1, 2), 0, "down 1 2 13"},
      {WM_LBUTTONUP, 0, PLAT_MAKELPARAM(3, 4), 0, "up 3 4 0"},
      {WM_RBUTTONUP, 0, PLAT_MAKELPARAM(3, 4), 0, "up 3 4 1"},
      {WM_LBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, 0, 0, ""},  // right button held
      {WM_RBUTTONUP, MK_LBUTTON, 0, 0, ""},                 // left button held
      {kGolfMessage, 12, 34, 0, "golf 12 34 0"},
      {WM_TIMER, 9, 0, 0, "golf 275 9 0"},
      {kMessage800, 0, 0, 1, ""},
      {0x900, 0x901, 77, 0, ""},  // no control has that handle: dropped
      {WM_ERASEBKGND, 0, 0, 1, ""},
      {WM_NCACTIVATE, 0, 0, 0, ""},  // active, no Alt+Tab: nothing more
      {WM_NCACTIVATE, 1, 0, 1, ""},  // otherwise the default answer
  };
  for (const Case &c : cases) {
    gCalls.clear();
    gFrameTick = 1000;
    gLastInputTick = 0;
    EXPECT_EQ(MainWndProc(gQueueWindow, c.msg, c.w, c.l), c.result) << std::hex << c.msg;
    if (*c.call) {
      ASSERT_EQ(gCalls.size(), 1u) << std::hex << c.msg;
      EXPECT_EQ(gCalls[0], c.call) << std::hex << c.msg;
    } else {
      EXPECT_TRUE(gCalls.empty()) << std::hex << c.msg << " " << (gCalls.empty() ? "" : gCalls[0]);
    }
  }
  EXPECT_EQ(gMainWndProcThread, PLAT_GetCurrentThreadId());
  // Input stamps the input tick; a button-down the click tick too.
  gFrameTick = 5000;
  MainWndProc(gQueueWindow, WM_RBUTTONDOWN, MK_RBUTTON, 0);
  EXPECT_EQ(gLastInputTick, 5000u);
  EXPECT_EQ(gLastClickTick, 5000u);
  EXPECT_EQ(gMouseButtonDown, 1u);

  // Without a game, golf messages and timer ticks are ignored.
  delete gCurrentGame;
  gCurrentGame = nullptr;
  gCalls.clear();
  MainWndProc(gQueueWindow, kGolfMessage, 1, 2);
  MainWndProc(gQueueWindow, WM_TIMER, 1, 0);
  EXPECT_TRUE(gCalls.empty());

  // WM_DESTROY ends the loop.
  MainWndProc(gQueueWindow, WM_DESTROY, 0, 0);
  EXPECT_EQ(gQuitRequested, 1u);
}

TEST_F(App, WindowProcedureStateActivationAndNetwork) {
  // Key and mouse state, stamps and the answers of the remaining branches.
  struct Case {
    uint32_t msg;
    PlatWParam w;
    PlatResult result;
    uint32_t keyDown, buttonDown, stamped;
  } cases[] = {
      {WM_KEYDOWN, 'A', 0, 1, 0, 1},
      {WM_KEYUP, 'A', 0, 0, 0, 1},
      {WM_MOUSEMOVE, MK_RBUTTON, 0, 0, 1, 1},
      {WM_MOUSEMOVE, MK_SHIFT, 0, 0, 0, 1},
      {WM_PAINT, 0, 0, 0, 0, 1},
      {WM_SYSKEYDOWN, VK_F10, 0, 0, 0, 1},  // other Alt keys: the default answer
      {WM_SYSCOMMAND, SC_MINIMIZE, 0, 0, 0, 0},
      {WM_ACTIVATE, 1, 0, 0, 0, 0},  // becoming active: nothing here
  };
  gKeyDown = 0;
  gMouseButtonDown = 0;
  for (const Case &c : cases) {
    gFrameTick = 777;
    gLastInputTick = 0;
    EXPECT_EQ(MainWndProc(gQueueWindow, c.msg, c.w, 0), c.result) << std::hex << c.msg;
    EXPECT_EQ(gKeyDown, c.keyDown) << std::hex << c.msg;
    EXPECT_EQ(gMouseButtonDown, c.buttonDown) << std::hex << c.msg;
    EXPECT_EQ(gLastInputTick, c.stamped ? 777u : 0u) << std::hex << c.msg;
  }
  EXPECT_TRUE(IsAppActive());

  // Network messages belong to the comm thread: one that reaches the
  // window goes to neither the screen nor the game.
  ClearNotBuiltLog();
  gCalls.clear();
  MainWndProc(gQueueWindow, kCommUserMessage, 1, 2);
  EXPECT_TRUE(NotBuiltLog().empty());
  EXPECT_TRUE(gCalls.empty());

  // Losing activation suspends the game.
  EXPECT_EQ(MainWndProc(gQueueWindow, WM_ACTIVATE, WA_INACTIVE, 0), 0);
  EXPECT_FALSE(IsAppActive());
  EXPECT_EQ(gAltTabSeen.load(), 1u);

  // Closing destroys the queue window, which ends the loop.
  MainWndProc(gQueueWindow, WM_CLOSE, 0, 0);
  EXPECT_FALSE(PLAT_IsWindow(gQueueWindow));
  EXPECT_EQ(gQuitRequested, 1u);
}

// Five controls in a row, each 100 pixels wide, behind the real window
// procedure: hover, press and release, the focus keys, Enter, Alt and F1.
TEST_F(App, InputReachesFiveControlsThroughTheWindowProcedure) {
  uitest::StartMemory();
  auto &log = uitest::Log();
  UiScreen five;
  uitest::Probe *c[5];
  const char *names[5] = {"c0", "c1", "c2", "c3", "c4"};
  for (int i = 0; i < 5; ++i) {
    c[i] = new uitest::Probe(names[i], i * 100, 0, i * 100 + 100, 50);
    c[i]->takeMouse = 1;
    c[i]->insideOnly = true;
    ASSERT_EQ(five.AddControl(c[i]), 0);
  }
  c[2]->SetSkipArrowFocus(1);
  static std::string helped;
  five.SetKeyCallback([](UiScreen *, UiControl *focus, uint32_t key) -> int32_t {
    helped = static_cast<uitest::Probe *>(focus)->name_ + ":" + std::to_string(key);
    return 1;
  });
  UiScreen *before = gCurrentScreen;
  gCurrentScreen = &five;
  PLAT_SetAsyncKeyState(VK_SHIFT, false);
  gMouseButtonDown = 0;
  auto focus = [&] { return five.FocusControl() ? static_cast<uitest::Probe *>(five.FocusControl())->name_ : "-"; };
  struct Step {
    uint32_t msg;
    PlatWParam w;
    PlatLParam l;
    bool shift;
    std::vector<std::string> calls;  // what the controls saw
    const char *focus;               // after the message and one frame
  } steps[] = {
      {WM_MOUSEMOVE, 0, PLAT_MAKELPARAM(150, 10), false, {"c4:move", "c3:move", "c2:move", "c1:move"}, "c1"},
      // The press does not move the focus; the release settles it under the pointer.
      {WM_LBUTTONDOWN, MK_LBUTTON, PLAT_MAKELPARAM(350, 10), false, {"c4:down", "c3:down"}, "c1"},
      {WM_LBUTTONUP, 0, PLAT_MAKELPARAM(350, 10), false, {"c4:up", "c3:up"}, "c3"},
      {WM_RBUTTONDOWN, MK_RBUTTON | MK_SHIFT, PLAT_MAKELPARAM(450, 10), false, {"c4:down5"}, "c3"},
      {WM_RBUTTONUP, 0, PLAT_MAKELPARAM(450, 10), false, {"c4:up1"}, "c4"},
      {WM_KEYDOWN, VK_DOWN, 0, false, {}, "c0"},  // wraps forward
      {WM_CHAR, '\t', 0, false, {}, "c1"},
      {WM_CHAR, '\t', 0, false, {}, "c2"},      // Tab takes the skip-arrow control
      {WM_CHAR, '\t', 0, true, {}, "c1"},       // Shift+Tab does not
      {WM_KEYDOWN, VK_UP, 0, false, {}, "c0"},
      {WM_KEYDOWN, VK_UP, 0, false, {}, "c4"},   // wraps backward
      {WM_CHAR, '\r', 0, false, {"c4:activate13"}, "c4"},
      {WM_KEYDOWN, VK_RIGHT, 0, false, {"c0:key295", "c1:key295", "c2:key295", "c3:key295", "c4:key295"}, "c4"},
      {WM_SYSKEYDOWN, 'A', 0, false, {"c0:key8257", "c1:key8257", "c2:key8257", "c3:key8257", "c4:key8257"}, "c4"},
      {WM_SYSKEYUP, 'A', 0, false, {"c0:keyup8257", "c1:keyup8257", "c2:keyup8257", "c3:keyup8257", "c4:keyup8257"}, "c4"},
      {WM_KEYUP, 'A', 0, false, {"c0:keyup97", "c1:keyup97", "c2:keyup97", "c3:keyup97", "c4:keyup97"}, "c4"},
      {WM_KEYDOWN, VK_F1, 0, false, {"c0:key368", "c1:key368", "c2:key368", "c3:key368", "c4:key368"}, "c4"},
  };
  for (const Step &s : steps) {
    PLAT_SetAsyncKeyState(VK_SHIFT, s.shift);
    log.clear();
    // The platform pointer follows the reports, as it does for posted ones.
    if (s.msg >= WM_MOUSEMOVE && s.msg <= WM_MBUTTONUP)
      PLAT_MovePointer(0, PLAT_GET_X_LPARAM(s.l), PLAT_GET_Y_LPARAM(s.l));
    MainWndProc(gQueueWindow, s.msg, s.w, s.l);
    std::erase_if(log, [](const std::string &e) { return e.ends_with(":update"); });
    EXPECT_EQ(log, s.calls) << std::hex << s.msg << " " << s.w;
    five.Update();  // the frame's hover check
    EXPECT_EQ(focus(), s.focus) << std::hex << s.msg << " " << s.w;
  }
  PLAT_SetAsyncKeyState(VK_SHIFT, false);
  EXPECT_EQ(helped, "c4:368");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(c[i]->HasFocus(), i == 4) << i;
  gCurrentScreen = before;
}

TEST_F(App, LibraryHookForwardsAndConsumesOnlyAltF4) {
  intptr_t result = 5;
  EXPECT_EQ(LibraryMessageHook(nullptr, nullptr, WM_SYSKEYDOWN, VK_F4, 0, &result), 1);
  EXPECT_EQ(LibraryMessageHook(nullptr, nullptr, WM_KEYDOWN, VK_F4, 0, &result), 0);
  EXPECT_EQ(LibraryMessageHook(nullptr, nullptr, kGolfMessage, 3, 4, &result), 0);
  PlatMsg m;
  int n = 0;
  while (PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    EXPECT_EQ(m.hwnd, gQueueWindow);
    ++n;
  }
  EXPECT_EQ(n, 3);
}

TEST_F(App, IdleFrameRunsOnlyWhileActiveAndNoAltTab) {
  IdleFrame();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"update"}));
  gCalls.clear();
  ClearAppActive();
  IdleFrame();
  SetAppActive();
  gAltTabSeen = 1;
  IdleFrame();
  EXPECT_TRUE(gCalls.empty());
  gAltTabSeen = 0;
  // Alt+Tab through the window procedure suspends.
  MainWndProc(gQueueWindow, WM_SYSKEYDOWN, VK_TAB, 0);
  EXPECT_EQ(gAltTabSeen.load(), 1u);
  EXPECT_FALSE(IsAppActive());
  IdleFrame();
  EXPECT_TRUE(gCalls.empty());
}

TEST_F(App, ResumeRunsOnceAfterASuspendAndTheDisplayLockKeepsTheSound) {
  // The library window exists and is active: only the application's own
  // flag decides whether a paint resumes.
  if (!MEM_pools[0]) MEM_init(64u << 20);  // the cursors' save-under windows
  ASSERT_NE(GRAPH_init(640, 480, 0), nullptr);
  ASSERT_TRUE(GRAPH_isactive());
  // Sound over the recording driver, so that its state shows.
  SNDREC_install(true);
  SoundStartup();
  ASSERT_EQ(gSoundRunning, 1);
  ClearNotBuiltLog();
  EXPECT_EQ(MainWndProc(gQueueWindow, WM_PAINT, 0, 0), 0);
  EXPECT_TRUE(NotBuiltLog().empty());

  // A suspend while the renderer holds the display lock leaves the sound on.
  DROVAK_callbacktable.lock(1);
  MainWndProc(gQueueWindow, WM_ACTIVATE, WA_INACTIVE, 0);
  DROVAK_callbacktable.lock(0);
  EXPECT_FALSE(IsAppActive());
  EXPECT_EQ(gSoundRunning, 1);

  // The next paint resumes (every step of it built), the one after does nothing.
  ClearNotBuiltLog();
  MainWndProc(gQueueWindow, WM_PAINT, 0, 0);
  EXPECT_TRUE(NotBuiltLog().empty());
  EXPECT_EQ(gSoundRunning, 1);
  EXPECT_TRUE(IsAppActive());
  EXPECT_EQ(gAltTabSeen.load(), 0u);
  ClearNotBuiltLog();
  MainWndProc(gQueueWindow, WM_PAINT, 0, 0);
  EXPECT_TRUE(NotBuiltLog().empty());

  // Without the lock a suspend stops the sound.
  SuspendApp();
  EXPECT_EQ(gSoundRunning, 0);
  // The resume starts it again, with the game's sounds.
  MainWndProc(gQueueWindow, WM_PAINT, 0, 0);
  EXPECT_TRUE(IsAppActive());
  EXPECT_EQ(gSoundRunning, 1);
  ASSERT_NE(GetMenuSound(0), nullptr);
  ReleaseSoundSets();
  SoundShutdown();
  SNDREC_install(false);
  gAltTabSeen = 0;
  GRAPH_close();
}

TEST_F(App, MainLoopReaddressesThreadMessagesAndEndsOnQuit) {
  PLAT_PostMessage(0, kGolfMessage, 5, 6);  // no window: a thread message
  PLAT_PostMessage(0, WM_KEYDOWN, VK_NUMPAD0 + 4, 0);
  PLAT_PostMessage(0, WM_KEYDOWN, 'A', 0);  // no other key is translated
  PLAT_PostQuitMessage(3);
  EXPECT_EQ(RunMainLoop(0), 3);
  // The numeric keypad digit became a character before the quit.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"golf 5 6 0", "key 52 0 0"}));

  // Closing the queue window is an orderly end.
  gCalls.clear();
  PLAT_PostMessage(gQueueWindow, WM_CLOSE, 0, 0);
  EXPECT_EQ(RunMainLoop(0), 0);
  EXPECT_EQ(gQuitRequested, 1u);
  EXPECT_FALSE(PLAT_IsWindow(gQueueWindow));

  // A quit after a number of idle steps.
  gQuitRequested = 0;
  gCalls.clear();
  EXPECT_EQ(RunMainLoop(4), 0);
  EXPECT_EQ(gCalls.size(), 4u);
}

// The first link of the road: SDL's own mouse events, through the SDL
// backend and the window procedure, hover over, press and release a control
// of the current screen.
TEST(InputRoad, SdlMouseEventsReachAScreensControl) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  PLAT_ResetWindowsForTest();
  PLAT_ForceHeadless(false);
  ASSERT_TRUE(PLAT_RegisterClass("RoadWindow", MainWndProc, 0));
  PlatHwnd w = PLAT_CreateWindow(0, "RoadWindow", "Road", WS_VISIBLE, 0, 0, 320, 200, 0);
  ASSERT_NE(w, 0u);
  auto *native = static_cast<SDL_Window *>(PLAT_NativeWindow(w));
  if (!native) {
    PLAT_ForceHeadless(true);
    GTEST_SKIP() << "no SDL video: " << SDL_GetError();
  }
  uitest::StartMemory();
  SetAppActive();
  gAltTabSeen = 0;
  gInputLocked = 0;
  UiScreen screen;
  auto *button = new uitest::Probe("button", 100, 50, 200, 100);
  button->takeMouse = 1;
  button->insideOnly = true;
  screen.AddControl(button);
  gCurrentScreen = &screen;
  const uint32_t id = SDL_GetWindowID(native);
  auto push = [&](uint32_t type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.windowID = id;
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.windowID = id;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.clicks = 1;
      e.button.x = x;
      e.button.y = y;
    }
    SDL_PushEvent(&e);
  };
  auto pump = [&] {
    PlatMsg m;
    for (int i = 0; i < 20; ++i) {
      while (PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE)) PLAT_DispatchMessage(&m);
      PLAT_Sleep(1);
    }
    ScreenManagerFrame();
  };
  auto &log = uitest::Log();
  log.clear();
  push(SDL_MOUSEMOTION, 150, 70);
  pump();
  EXPECT_EQ(screen.FocusControl(), button);  // hovered
  push(SDL_MOUSEBUTTONDOWN, 150, 70);
  pump();
  push(SDL_MOUSEBUTTONUP, 160, 75);
  pump();
  std::erase_if(log, [](const std::string &e) { return e.ends_with(":update"); });
  EXPECT_EQ(log, (std::vector<std::string>{"button:move", "button:down", "button:up"}));
  EXPECT_EQ(gMouseX, 160);
  EXPECT_EQ(gMouseButtonDown, 0u);
  gCurrentScreen = nullptr;
  PLAT_DestroyWindow(w);
  gQuitRequested = 0;
  PLAT_ForceHeadless(true);
  PLAT_ResetWindowsForTest();
}

TEST(CommandLineHosts, ValuesOfOneTo128CharactersOnly) {
  CmdLineServices s;
  s.setGameServerHost = SetGameServerHost;
  s.setTourTrakHost = SetTourTrakHost;
  s.setShotServerHost = SetShotServerHost;
  const std::string longest(128, 'h'), tooLong(129, 'h');
  struct Case {
    std::string line;
    std::string game, shot;
  } cases[] = {
      {"/GS " + longest, longest, "localhost"},
      {"/gs " + tooLong, "localhost", "localhost"},  // too long: the host stays as reset (the default game server)
      {"/SS shots.example.net", "localhost", "shots.example.net"},
      {"/NOINTRO /SS", "localhost", "localhost"},  // last on the line: an empty value changes nothing
      {"/SS a b", "localhost", "a b"},             // the whole rest of the line
  };
  for (const Case &c : cases) {
    ParseCommandLine(c.line.c_str(), s);
    EXPECT_EQ(GameServerHost(), c.game) << c.line;
    EXPECT_EQ(ShotServerHost(), c.shot) << c.line;
    EXPECT_EQ(TourTrakHost(), "localhost") << c.line;
  }
}

// A word the command line does not know is named, so a mistyped switch is
// never a start that silently ignores it; the values of the switches that
// take one are no switches.
TEST(CommandLineWords, TheFirstUnknownOneIsNamed) {
  struct Case {
    std::vector<const char *> args;
    std::string unknown;
  } cases[] = {
      {{}, ""},
      {{"/NOINTRO", "/nodemo", "/Screenshot"}, ""},
      {{"/GS", "games.example.net", "/RES", "2", "/SCREENMODE", "1024"}, ""},
      {{"/NOINTRO /WAITFORPROCESS 4242"}, ""},  // one argument holding several words, as a relaunch passes them
      {{"/SS", "/NOINTRO"}, ""},                // a switch where a value would stand is a switch
      {{"/?"}, "/?"},
      {{"/NOINTRO", "/BOGUS"}, "/BOGUS"},
      {{"--bogus", "/NOINTRO"}, "--bogus"},
      {{"/NOINTR"}, "/NOINTR"},
      {{"/GS", "a", "b"}, "b"},  // a host is one word
      {{"/NOINTRO", "2"}, "2"},  // a value after a switch that takes none
  };
  for (const Case &c : cases) {
    std::vector<const char *> argv{"qrl3d"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(UnknownSwitch(static_cast<int>(argv.size()), argv.data()), c.unknown)
        << (c.args.empty() ? "(none)" : c.args.front());
  }
}

TEST_F(App, KeyboardFilter) {
  struct Case {
    uint8_t hardware3D, anim3D;
    uint32_t modifier, key;
    int swallow;
    uint32_t altTab;
  } cases[] = {
      {0, 0, 56, 15, 0, 1},  // Alt+Tab: the system switches tasks
      {0, 0, 0, 91, 1, 0},   // left Windows key
      {0, 0, 0, 92, 0, 0},   // right Windows key passes
      {0, 0, 56, 1, 0, 0},   // Alt+Esc passes
      {1, 1, 56, 15, 1, 0},  // the hardware 3-D scene swallows everything
      {1, 0, 56, 15, 0, 1},
  };
  for (const Case &c : cases) {
    gAltTabSeen = 0;
    gHardware3DMode = c.hardware3D;
    gAnimIn3DMode = c.anim3D;
    EXPECT_EQ(KeyboardFilterProc(c.modifier, c.key), c.swallow) << c.modifier << "/" << c.key;
    EXPECT_EQ(gAltTabSeen.load(), c.altTab) << c.modifier << "/" << c.key;
  }
  gHardware3DMode = 0;
  gAnimIn3DMode = 0;
  gAltTabSeen = 0;
}

TEST(ProcessorRequirement, AnyOfFiveFlags) {
  const struct {
    uint8_t family5, family6, mmx, amd, cyrix, intel, tsc;
    int meets;
  } cases[] = {
      {0, 0, 0, 0, 0, 1, 1, 0},  // an Intel 486 with a time-stamp counter is still too old
      {1, 0, 0, 0, 0, 0, 0, 1}, {0, 1, 0, 0, 0, 0, 0, 1}, {0, 0, 1, 0, 0, 0, 0, 1},
      {0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0, 0, 1, 0, 0, 1},
  };
  for (const auto &c : cases) {
    PROCINFO = {};
    PROCINFO.family5 = c.family5, PROCINFO.family6 = c.family6, PROCINFO.mmx = c.mmx;
    PROCINFO.amd = c.amd, PROCINFO.cyrix = c.cyrix, PROCINFO.intel = c.intel, PROCINFO.tsc = c.tsc;
    EXPECT_EQ(ProcessorMeetsRequirement(), c.meets);
  }
  PROCINFO = {};
}

class DisplayMode : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("qrl_mode_" + std::to_string(PLAT_GetProcessId()));
    std::filesystem::create_directories(dir);
    REGSTORE_UseFile(dir + "/registry.txt");
  }
  void TearDown() override {
    REGSTORE_UseFile("");
    std::filesystem::remove_all(dir);
    gDisplayModeIndex = 1;
  }
  std::string dir;
};

TEST_F(DisplayMode, RegistryValueRangeAndFallBack) {
  struct Case {
    int64_t stored;  // -1: no value
    uint32_t available;
    int32_t index;
    uint8_t fromRegistry;
    uint32_t fellBack;
  } cases[] = {
      {-1, 0x1F, 1, 0, 0}, {2, 0x1F, 2, 1, 0}, {7, 0x1F, 1, 0, 0},
      {3, 0x07, 2, 1, 1},  // unavailable 3 falls to the largest lower mode
      {4, 0x01, 0, 1, 1},  {7, 0x01, 0, 0, 0},
  };
  // The software renderer module, with its mode list narrowed per case.
  ASSERT_EQ(DROVAKDRIVER_set("!plainpixz"), 1);
  const auto original = DROVAK.about;
  static DROVAK_aboutrecord about;
  static DROVAK_mode modes[6];
  about = *original();
  about.modes = modes;
  about.modeCount = 5;
  DROVAK.about = [] { return static_cast<const DROVAK_aboutrecord *>(&about); };
  for (const Case &c : cases) {
    for (int i = 0; i < 5; ++i)
      modes[i + 1] = {kDisplayModeWidth[i], kDisplayModeHeight[i], 16, DROVAK_TEX_RGB_565,
                      int32_t((c.available >> i) & 1), 3, 3, 0, 0, 0};
    REGSTORE_UseFile(dir + "/registry.txt");
    std::filesystem::remove(dir + "/registry.txt");
    REGSTORE_UseFile(dir + "/registry.txt");
    if (c.stored >= 0) {
      RegistryKey k("Graphics", 1);
      k.SetDword("Game Screen Resolution", static_cast<uint32_t>(c.stored));
    }
    gDisplayModeIndex = 1;
    gDisplayModeFellBack = 0;
    ReadDisplayModeFromRegistry();
    ChooseAvailableDisplayMode();
    EXPECT_EQ(gDisplayModeIndex, c.index) << c.stored;
    EXPECT_EQ(gDisplayModeFromRegistry, c.fromRegistry) << c.stored;
    EXPECT_EQ(gDisplayModeFellBack, c.fellBack) << c.stored;
    // The chosen index and its name are written back.
    uint32_t back = 99;
    EXPECT_EQ(ReadRegPref(kRegGameScreenResolution, &back), 0);
    EXPECT_EQ(back, static_cast<uint32_t>(c.index));
  }
  DROVAK.about = original;
  DROVAKDRIVER_set(nullptr);
}

}  // namespace
