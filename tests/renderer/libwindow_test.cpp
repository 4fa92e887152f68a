// The library window: handler table, special keys, the key ring, the
// library's own handlers, and the window thread (headless).
#include <gtest/gtest.h>

#include "gfx/cora/display.h"
#include "gfx/cora/libwindow.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "renderer_test_util.h"

namespace {

int Handled(void *, void *, uint32_t, uintptr_t, intptr_t, intptr_t *result) {
  *result = 7;
  return 1;
}

intptr_t Call(uint32_t message, uintptr_t wParam, intptr_t lParam, int *handled = nullptr) {
  GRAPH_handler h = GRAPH_gethandler(message);
  intptr_t result = 0;
  int r = h ? h(&CORA_display, nullptr, message, wParam, lParam, &result) : 0;
  if (handled) *handled = r;
  return result;
}

intptr_t KeyParam(int repeat, int scan) { return static_cast<intptr_t>((repeat & 0xFFFF) | (scan << 16)); }

TEST(LibWindow, HandlerTableHoldsAtMost128SortedMessages) {
  rtest::UseTestFolder();
  EXPECT_EQ(GRAPH_sethandler(0x1234, nullptr), 0);  // nothing to remove
  const int before = GRAPH_handlercount();
  const int room = GRAPH_MAXHANDLERS - before;
  // Messages of a range nobody uses, added out of order.
  for (int i = 0; i < room; ++i) ASSERT_EQ(GRAPH_sethandler(0x10000 + (i * 37) % room, Handled), 1) << i;
  EXPECT_EQ(GRAPH_handlercount(), 128);
  EXPECT_EQ(GRAPH_sethandler(0x1FFFF, Handled), 0);  // the 129th message
  EXPECT_EQ(GRAPH_gethandler(0x1FFFF), nullptr);
  EXPECT_EQ(GRAPH_sethandler(0x10000, Handled), 1);  // replacing is always possible
  EXPECT_EQ(GRAPH_sethandler(0x10000, nullptr), 1);
  EXPECT_EQ(GRAPH_sethandler(0x1FFFF, Handled), 1);  // room again
  EXPECT_EQ(GRAPH_gethandler(0x1FFFF), Handled);
  EXPECT_EQ(GRAPH_gethandler(0x10000), nullptr);
  GRAPH_sethandler(0x1FFFF, nullptr);
  for (int i = 0; i < room; ++i) GRAPH_sethandler(0x10000 + i, nullptr);
  EXPECT_EQ(GRAPH_handlercount(), before);
}

TEST(LibWindow, SpecialKeys) {
  struct Case {
    uint32_t vk, code;
  } cases[] = {
      {VK_PRIOR, 0x4900}, {VK_NUMPAD0 + 9, 0x4900}, {VK_NEXT, 0x5100}, {VK_END, 0x4F00},
      {VK_HOME, 0x4700},  {VK_LEFT, 0x4B00},        {VK_UP, 0x4800},   {VK_RIGHT, 0x4D00},
      {VK_DOWN, 0x5000},  {VK_INSERT, 0x5200},      {VK_NUMPAD0, 0x5200}, {VK_DELETE, 0x5300},
      {VK_NUMPAD0 + 5, 0x4C00}, {VK_F1, 0x3B00},   {VK_F10, 0x4400},  {VK_F11, 0x8700},
      {VK_F12, 0x8800},   {'A', 0},                 {VK_RETURN, 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(GRAPH_specialkey(WM_KEYDOWN, c.vk), c.code) << c.vk;
    EXPECT_EQ(GRAPH_specialkey(WM_SYSKEYDOWN, c.vk), c.code) << c.vk;
    EXPECT_EQ(GRAPH_specialkey(WM_KEYUP, c.vk), 0u) << c.vk;
  }
}

TEST(LibWindow, KeyRing) {
  KEY_setbuffersize(0);  // a ring of 1 holds the last key
  KEY_putbuffer('a', 30, 0);
  KEY_putbuffer('b', 48, 0);
  EXPECT_EQ(KEY_readbuffer(), (48u << 16) | 'b');
  EXPECT_EQ(KEY_readbuffer(), 0u);

  KEY_setbuffersize(40);  // 32
  for (uint32_t i = 0; i < 33; ++i) KEY_putbuffer('A' + i, i, 0);
  EXPECT_EQ(KEY_peekbuffer(), (1u << 16) | ('A' + 1));  // the first was dropped
  int count = 0;
  while (KEY_readbuffer()) ++count;
  EXPECT_EQ(count, 32);

  // Entries without a key code translate when read; those that give nothing
  // are consumed.
  KEY_settranslate([](uint32_t scan) -> uint32_t { return scan == 2 ? '1' : 0; });
  KEY_putbuffer(0, 5, 0);
  KEY_putbuffer(0, 2, 0);
  EXPECT_EQ(KEY_readbuffer(), (2u << 16) | '1');
  KEY_putbuffer(0, 5, 0);
  EXPECT_EQ(KEY_readbuffer(), 5u << 16);
  EXPECT_EQ(KEY_readbuffer(), 0u);
  KEY_settranslate(nullptr);
}

class LibraryHandlers : public ::testing::Test {
 protected:
  void SetUp() override {
    rtest::UseTestFolder();
    CORA_displayrequest.flags = 0;
    // Starting the window once registers the library's handlers.
    ASSERT_NE(GRAPH_init(320, 240, 0), nullptr);
  }
  void TearDown() override { GRAPH_close(); }
};

TEST_F(LibraryHandlers, KeysPowerAndShift) {
  KEY_setbuffersize(32);
  int handled = 0;
  Call(WM_KEYDOWN, VK_PRIOR, KeyParam(50, 73), &handled);
  EXPECT_EQ(handled, 1);
  int count = 0;
  while (uint32_t k = KEY_readbuffer()) {
    EXPECT_EQ(k, (73u << 16) | 0x4900);
    ++count;
  }
  EXPECT_EQ(count, 32);  // the ring size, not 50
  Call(WM_KEYDOWN, 'A', KeyParam(1, 30), &handled);
  EXPECT_EQ(handled, 0);  // left to the character translation
  EXPECT_EQ(KEY_statebyte(30), 1);

  Call(WM_KEYDOWN, VK_SHIFT, KeyParam(1, 42));
  Call(WM_KEYDOWN, VK_SHIFT, KeyParam(1, 54));
  Call(WM_KEYUP, VK_SHIFT, KeyParam(1, 54));
  EXPECT_EQ(KEY_statebyte(42), 0);
  EXPECT_EQ(KEY_statebyte(54), 0);

  EXPECT_EQ(Call(WM_POWERBROADCAST, 0, 0, &handled), GRAPH_BROADCAST_QUERY_DENY);
  EXPECT_EQ(handled, 1);
}

TEST_F(LibraryHandlers, WindowThreadDispatchesPostedInput) {
  ASSERT_NE(GRAPH_gethwnd(), nullptr);
  EXPECT_EQ(GRAPH_isactive(), 1);
  // The game forwards input to its queue window; stand in for it with a
  // handler that counts on the window thread.
  static std::atomic<int> seen{0};
  seen = 0;
  const GRAPH_handler library = GRAPH_gethandler(WM_MOUSEMOVE);
  ASSERT_NE(library, nullptr);
  GRAPH_sethandler(WM_MOUSEMOVE, [](void *, void *, uint32_t, uintptr_t, intptr_t, intptr_t *) {
    ++seen;
    return 1;
  });
  EXPECT_EQ(GRAPH_postmessage(WM_MOUSEMOVE, 0, 0), 1);
  KEY_setbuffersize(32);
  EXPECT_EQ(GRAPH_postmessage(WM_KEYDOWN, KeyParam(1, 72), VK_UP), 1);
  for (int i = 0; i < 2000 && (seen.load() == 0 || KEY_peekbuffer() == 0); ++i) PLAT_Sleep(1);
  EXPECT_EQ(seen.load(), 1);
  EXPECT_EQ(KEY_readbuffer(), (72u << 16) | 0x4800);
  GRAPH_sethandler(WM_MOUSEMOVE, library);  // the library's own handler back

  const int resets = DROVAK_resetcount();
  EXPECT_EQ(GRAPH_postmessage(WM_MOVE, 0, 0), 1);
  for (int i = 0; i < 2000 && DROVAK_resetcount() == resets; ++i) PLAT_Sleep(1);
  EXPECT_EQ(DROVAK_resetcount(), resets + 1);  // a windowed move counts a display reset

  GRAPH_close();
  EXPECT_EQ(GRAPH_gethwnd(), nullptr);
  EXPECT_EQ(GRAPH_postmessage(WM_MOUSEMOVE, 0, 0), 0);
  ASSERT_NE(GRAPH_init(320, 240, 0), nullptr);  // and it comes back
}

}  // namespace
