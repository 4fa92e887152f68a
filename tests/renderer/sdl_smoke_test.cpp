// One run of the display path: the library window as an SDL window (SDL's
// dummy or offscreen video driver under CI), the renderer presenting into it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "gfx/cora/display.h"
#include "gfx/drovak/drovak_driver.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "renderer_test_util.h"

namespace {

TEST(SdlSmoke, RendererPresentsIntoTheLibraryWindow) {
  // Without a display server SDL's dummy video driver stands in, so the
  // path runs on any machine; with one, the window shows on it.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 0);
  PLAT_ForceHeadless(false);
  rtest::UseTestFolder();
  // Full screen, as the game asks for its display.
  CORA_displayrequest.flags = CORA_DISPLAY_FULLSCREEN;
  ASSERT_EQ(DROVAKDRIVER_set("!plainpixz.so"), 1);
  ASSERT_EQ(GRAPH_set3dmode(0, 0, 0, 0, 1), 1);
  const PlatHwnd hwnd = static_cast<PlatHwnd>(reinterpret_cast<uintptr_t>(GRAPH_gethwnd()));
  ASSERT_NE(hwnd, 0u);
  // The window thread makes the on-screen window when it pumps.
  void *native = nullptr;
  for (int i = 0; i < 2000 && !native; ++i) {
    native = PLAT_NativeWindow(hwnd);
    if (!native) PLAT_Sleep(1);
  }
  EXPECT_NE(native, nullptr);
  DROVAK.window(DROVAK_WINDOW_HIDDEN);
  DROVAK.clearwindow();
  DROVAK_vertex a = rtest::V(10, 10), b = rtest::V(300, 40), c = rtest::V(60, 300);
  DROVAK.drawtri(&a, &b, &c);
  DROVAK.pageflip();
  DROVAK.window(DROVAK_WINDOW_DISPLAY);
  EXPECT_EQ(rtest::Read(60, 60, 1, 1)[0], 0xFFFF);
  // The window stands for that screen: it takes each mode's size, so a
  // round at 1024 x 768 is seen and clicked at that size, and the menus'
  // 800 x 600 comes back after it.
  const struct {
    int width, height;
  } sizes[] = {{1024, 768}, {800, 600}, {1280, 1024}, {800, 600}};
  for (const auto &size : sizes) {
    if (!native) break;
    SCOPED_TRACE(size.width);
    const int mode = findvideomode(size.width, size.height, 16, 2, 0);
    ASSERT_NE(mode, 0);
    ASSERT_EQ(DROVAK.setvideomode(mode, 2, DROVAK_DEPTH_NONE), 1);
    int w = 0, h = 0;
    SDL_GetWindowSize(static_cast<SDL_Window *>(native), &w, &h);
    EXPECT_EQ(w, size.width);
    EXPECT_EQ(h, size.height);
  }
  GRAPH_close3d();
  CORA_displayrequest.flags = 0;
  DROVAKDRIVER_set(nullptr);
}

}  // namespace
