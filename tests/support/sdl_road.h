// SDL's own events on a started display, as the game gets them: the library
// window, on its own thread, takes SDL's events, translates the keys into
// characters and hands everything to the queue window of the calling
// thread, whose main loop or modal loop runs the game's screens.
//
// SDL starts on the first thread that shows a window with a display and
// stays there for the process: a test that needs it on the library
// window's thread runs in a fresh copy of its program (InFreshProcess).
// SDL_VIDEODRIVER names the driver (offscreen under CTest, x11 under Xvfb).
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include <unistd.h>

#include "app/winmain.h"
#include "gfx/cora/display.h"
#include "gfx/cora/libwindow.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "sys/appstate.h"

namespace sdlroad {

// Runs `body` in a fresh copy of the test program (a death test's child,
// which re-runs only this test): it passes when `body` returns true, and
// its standard error is shown when it does not.
inline void InFreshProcess(const std::function<bool()> &body) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child ends at once with its answer: the libraries SDL loads for its
  // drivers keep what they allocated until the process is gone, which the
  // leak check at a normal exit would count against the test.
  EXPECT_EXIT(
      {
        const bool passed = body();
        std::fflush(nullptr);
        _exit(passed ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Waits up to `ms` for `done`, in short sleeps; true when it came.
inline bool WaitFor(const std::function<bool()> &done, int ms = 5000) {
  for (int waited = 0; waited < ms; waited += 5) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

// The started display's library window put on the screen: its thread takes
// SDL up and shows it, and it hands its input to the queue window as the
// game's start-up has it. Null when SDL has no video here.
inline SDL_Window *ShowLibraryWindow() {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  PLAT_ForceHeadless(false);
  gLibraryWindow = static_cast<PlatHwnd>(reinterpret_cast<uintptr_t>(GRAPH_gethwnd()));
  for (uint32_t id : kForwardedMessages) GRAPH_sethandler(id, LibraryMessageHook);
  // Any message wakes its thread, which then makes the window's native form.
  PLAT_PostMessage(gLibraryWindow, WM_NULL, 0, 0);
  SDL_Window *native = nullptr;
  WaitFor([&] {
    native = static_cast<SDL_Window *>(PLAT_NativeWindow(gLibraryWindow));
    return native != nullptr;
  });
  return native;
}

// Events pushed into SDL's queue for a window: whichever thread takes SDL's
// events finds them there.
class Events {
 public:
  explicit Events(SDL_Window *window) : id_(window ? SDL_GetWindowID(window) : 0) {}
  void Key(SDL_Scancode code) {
    for (uint32_t type : {uint32_t(SDL_KEYDOWN), uint32_t(SDL_KEYUP)}) {
      SDL_Event e{};
      e.type = type;
      e.key.windowID = id_;
      e.key.keysym.scancode = code;
      SDL_PushEvent(&e);
    }
  }
  // Typed text, UTF-8 (the game takes it only while its text input runs).
  bool Text(const char *utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = id_;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
    return SDL_PushEvent(&e) == 1;
  }
  // The pointer moved to (x, y) and a button (the left unless named)
  // pressed there; Release lets it go. A list takes the row under the
  // pointer while the button is held, so a click on a row lets frames run
  // between the two.
  void Press(int x, int y, uint8_t button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = id_;
    e.motion.x = x, e.motion.y = y;
    SDL_PushEvent(&e);
    Button(SDL_MOUSEBUTTONDOWN, x, y, button);
  }
  void Release(int x, int y, uint8_t button = SDL_BUTTON_LEFT) { Button(SDL_MOUSEBUTTONUP, x, y, button); }
  void Click(int x, int y) {
    Press(x, y);
    Release(x, y);
  }

 private:
  void Button(uint32_t type, int x, int y, uint8_t button) {
    SDL_Event b{};
    b.type = type;
    b.button.windowID = id_;
    b.button.button = button;
    b.button.clicks = 1;
    b.button.x = x, b.button.y = y;
    SDL_PushEvent(&b);
  }
  uint32_t id_ = 0;
};

// The bytes of a text as hexadecimal, for a message that must not depend
// on how a terminal shows Latin-1.
inline std::string Hex(const char *text) {
  std::string out;
  char two[3];
  for (const char *p = text; *p; ++p) {
    std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(*p));
    out += two;
  }
  return out;
}

}  // namespace sdlroad
