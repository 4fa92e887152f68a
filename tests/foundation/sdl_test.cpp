// The SDL2 backend with SDL's dummy video driver: a shown window gets an
// on-screen window and SDL's input arrives as window messages.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/platform.h"
#include "platform/winmsg.h"

namespace {

// Proc adds each message it handles here. Find returns pointers into this vector, so they hold
// just until the next clear or the next message, which may move the elements.
std::vector<PlatMsg> gGot;

PlatResult Proc(PlatHwnd w, uint32_t m, PlatWParam wp, PlatLParam lp) {
  gGot.push_back(PlatMsg{w, m, wp, lp, 0});
  return PLAT_DefWindowProc(w, m, wp, lp);
}

// Twenty rounds of draining the queue, with a 1 ms sleep after each, give SDL's events time to
// come through as messages. A message that does not arrive shows as a failed Find, not as a hang.
void Pump() {
  PlatMsg m;
  for (int i = 0; i < 20; ++i) {
    while (PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE)) PLAT_DispatchMessage(&m);
    PLAT_Sleep(1);
  }
}

const PlatMsg *Find(uint32_t message) {
  for (const PlatMsg &m : gGot)
    if (m.message == message) return &m;
  return nullptr;
}

TEST(SdlBackend, ShownWindowTakesInput) {
  // SDL picks its driver when its video subsystem starts, so the variable has to be set before a
  // window is created.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  PLAT_ForceHeadless(false);
  ASSERT_TRUE(PLAT_RegisterClass("SdlTest", Proc, CS_DBLCLKS));
  PlatHwnd hidden = PLAT_CreateWindow(WS_EX_TOOLWINDOW, "SdlTest", "tool", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, 0);
  EXPECT_EQ(PLAT_NativeWindow(hidden), nullptr);  // tool windows stay off screen
  PlatHwnd w = PLAT_CreateWindow(0, "SdlTest", "Golf", WS_VISIBLE, 0, 0, 320, 200, 0);
  ASSERT_NE(w, 0u);
  auto *native = static_cast<SDL_Window *>(PLAT_NativeWindow(w));
  if (!native) GTEST_SKIP() << "no SDL video: " << SDL_GetError();
  EXPECT_STREQ(SDL_GetWindowTitle(native), "Golf");
  const uint32_t id = SDL_GetWindowID(native);

  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.windowID = id;
  e.key.keysym.scancode = SDL_SCANCODE_PAGEUP;
  SDL_PushEvent(&e);
  e = {};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.windowID = id;
  e.button.button = SDL_BUTTON_LEFT;
  // Two clicks, with CS_DBLCLKS on the class, are expected as WM_LBUTTONDBLCLK.
  e.button.clicks = 2;
  e.button.x = 12;
  e.button.y = 34;
  SDL_PushEvent(&e);
  e = {};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = id;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&e);
  // Drops what creating the windows sent, so a WM_ACTIVATE found later comes from the focus loss.
  // The pushed events still wait in SDL's queue and are not lost.
  gGot.clear();
  Pump();

  const PlatMsg *key = Find(WM_KEYDOWN);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->wParam, VK_PRIOR);
  EXPECT_EQ((static_cast<uintptr_t>(key->lParam) >> 16) & 0xFF, 0x49u);  // scan code
  // Bit 24 tells Page Up from the 9 of the number pad, which shares scan code 0x49.
  EXPECT_NE(static_cast<uintptr_t>(key->lParam) & (1u << 24), 0u);     // extended key
  const PlatMsg *dbl = Find(WM_LBUTTONDBLCLK);
  ASSERT_NE(dbl, nullptr);
  EXPECT_EQ(PLAT_GET_X_LPARAM(dbl->lParam), 12);
  EXPECT_EQ(PLAT_GET_Y_LPARAM(dbl->lParam), 34);
  const PlatMsg *act = Find(WM_ACTIVATE);
  ASSERT_NE(act, nullptr);
  EXPECT_EQ(PLAT_LOWORD(act->wParam), WA_INACTIVE);

  // A held button shows in the asynchronous state, as a held key does.
  for (const bool down : {true, false}) {
    e = {};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = id;
    e.button.button = SDL_BUTTON_RIGHT;
    SDL_PushEvent(&e);
    Pump();
    EXPECT_EQ((PLAT_GetAsyncKeyState(VK_RBUTTON) & 0x8000) != 0, down);
  }

  PLAT_SetWindowText(w, "Golf 2");
  PLAT_ShowWindow(w, SW_HIDE);
  Pump();
  // Read before the window is destroyed, since native must not be used after that.
  EXPECT_STREQ(SDL_GetWindowTitle(native), "Golf 2");
  EXPECT_TRUE(PLAT_DestroyWindow(w));
  EXPECT_EQ(PLAT_NativeWindow(w), nullptr);
  PLAT_DestroyWindow(hidden);
}

}  // namespace
