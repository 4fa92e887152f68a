/*
 * Checks how raw keyboard and mouse input becomes the game's key codes, clamped pointer positions
 * and screen events. The Keys tests drive the library calls directly: scan codes go through
 * translatekey, bound keys through interpretkey, and held keys, lock keys and time come from the
 * platform's test controls. The Routing test runs the whole path instead, from messages posted to
 * the library window, through its handlers and the queue window, to a screen that records its
 * calls. Much of the state is global, so each test has to put back what it changes.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "display_test_util.h"
#include "gfx/jw/key_input.h"
#include "platform/winmsg.h"
#include "sys/cora/cora_error.h"
#include "sys/util/util.h"
#include "ui/screen_manager.h"

namespace {

std::vector<std::string> gReports;
// Keeps the format string alone and drops the arguments, so a test compares a report with its
// unexpanded text.
void RecordReport(const char *format, ...) { gReports.push_back(format); }

class Keys : public ::testing::Test {
 protected:
  // Bindings, the Caps Lock flag and past reports live outside the fixture and would carry over
  // from an earlier test. The error hook is replaced last, after the start-up calls, so the list
  // begins empty.
  void SetUp() override {
    PLAT_ResetWindowsForTest();
    KEY_init();
    KEY_clearcapslock();
    interpretclear();
    gReports.clear();
    saved_ = ERROR_hook;
    ERROR_hook = RecordReport;
  }
  void TearDown() override {
    ERROR_hook = saved_;
    interpretclear();
    PLAT_ResetWindowsForTest();
  }
  decltype(ERROR_hook) saved_;
};

// Each case holds at most one modifier. The codes are scan codes: with Control (0x1D) held, Q
// gives 17, which is 'Q' (81) less 64, while plain F1, scan 59 or 0x3B, gives 0x3B00 with its code
// in the high byte.
TEST_F(Keys, TranslationByModifierAndCapsLock) {
  struct Case {
    int held;  // key-state code of a held modifier, 0 for none
    uint32_t scan;
    uint32_t key;
  } cases[] = {
      {0, 2, '1'},       {0x2A, 2, '!'},     {0x36, 16, 'Q'},    {0, 16, 'q'},   {0x1D, 16, 17},
      {0, 59, 0x3B00},   {0x2A, 59, 0x5400}, {0x9D, 59, 0x5E00}, {0xB8, 59, 0x7800},
      {0, 87, 0x8700},   {0x38, 87, 0x8D00}, {0, 15, 9},         {0x2A, 15, 0x8F00},
      {0, 91, 0},  // past the tables
  };
  for (const Case &c : cases) {
    if (c.held) PLAT_SetScanKeyState(c.held, true);
    EXPECT_EQ(translatekey(c.scan), c.key) << c.held << " " << c.scan;
    // Released again at once, or the modifier would still be held in the next case.
    if (c.held) PLAT_SetScanKeyState(c.held, false);
  }
  // Caps Lock toggles the flag and gives no key; letters go up, digits stay.
  EXPECT_EQ(translatekey(58), 0u);
  EXPECT_EQ(translatekey(16), static_cast<uint32_t>('Q'));
  EXPECT_EQ(translatekey(2), static_cast<uint32_t>('1'));
  EXPECT_EQ(translatekey(58), 0u);
  EXPECT_EQ(translatekey(16), static_cast<uint32_t>('q'));
  // Without the keyboard device the modifiers read as up.
  KEY_shutdown();
  // Shift is held here and would turn the 1 into an exclamation mark if the device were running.
  PLAT_SetScanKeyState(0x2A, true);
  EXPECT_EQ(translatekey(2), static_cast<uint32_t>('1'));
  PLAT_SetScanKeyState(0x2A, false);
  EXPECT_EQ(KEY_getstate(2), nullptr);
  KEY_init();
  EXPECT_NE(KEY_getstate(2), nullptr);
  EXPECT_EQ(KEY_getstate(3), nullptr);
  EXPECT_EQ(KEY_setstate(4, 0), 0);
  // The list is emptied only in SetUp, so the count covers the whole test: a report from any
  // earlier call would fail here too.
  EXPECT_EQ(gReports.size(), 2u);
}

int gCalls[3];
void First() { ++gCalls[0]; }
void Second() { ++gCalls[1]; }

TEST_F(Keys, SubstitutionsShareSlotsAndSwallowTheirKeys) {
  gCalls[0] = gCalls[1] = 0;
  ASSERT_EQ(interpretsub('a', First), 1);
  ASSERT_EQ(interpretsub('b', First), 1);  // the same slot
  ASSERT_EQ(interpretsub(0x3B00, Second), 1);
  // A bound key runs its function and comes back as 0, so the caller sees no key. An unbound one
  // comes back unchanged.
  EXPECT_EQ(interpretkey('a'), 0u);
  EXPECT_EQ(interpretkey('b'), 0u);
  EXPECT_EQ(interpretkey(0x3B01), 0u);  // only the high byte counts
  EXPECT_EQ(interpretkey('c'), static_cast<uint32_t>('c'));
  EXPECT_EQ(interpretkey(0x13B00), 0x13B00u);  // past 16 bits: never bound
  // First ran once for each of its two keys. Second ran for 0x3B01 but not for 0x13B00, which
  // would have made its count 2.
  EXPECT_EQ(gCalls[0], 2);
  EXPECT_EQ(gCalls[1], 1);

  // 64 distinct functions fill the slots; the 65th is refused and reported.
  interpretclear();
  static KEY_subfn functions[65];
  static int hits[65];
  // Each index makes its own lambda and so a distinct function, which is needed because keys with
  // the same function share one slot. The counters are static so that the lambdas capture nothing
  // and convert to plain function pointers.
  [&]<size_t... I>(std::index_sequence<I...>) {
    ((functions[I] = [] { ++hits[I]; }), ...);
  }(std::make_index_sequence<65>{});
  for (int i = 0; i < 64; ++i) ASSERT_EQ(interpretsub(static_cast<uint32_t>(i), functions[i]), 1);
  EXPECT_EQ(interpretsub(100, functions[64]), 0);
  // One report in all also shows that none of the 64 accepted bindings complained.
  ASSERT_EQ(gReports.size(), 1u);
  EXPECT_EQ(gReports[0], "interpretsub -- MAXIMUM 64 KEYSUBS");
  EXPECT_EQ(interpretkey(100), 100u);
}

// The area's right and bottom edges are exclusive: with 10, 20, 110, 220 the largest position is
// 109, 219, so an x of 500 becomes 109 and a y of 300 becomes 219.
TEST_F(Keys, MouseIsClampedToItsArea) {
  MOUSE_init();
  MOUSE_setarea(10, 20, 110, 220);
  struct Case {
    int32_t x, y, ex, ey;
  } cases[] = {{50, 50, 50, 50}, {-5, 300, 10, 219}, {500, 0, 109, 20}};
  for (const Case &c : cases) {
    MOUSE_setpos(c.x, c.y);
    EXPECT_EQ(MOUSE_public.x, c.ex);
    EXPECT_EQ(MOUSE_public.y, c.ey);
    int x = -1, y = -1;
    ASSERT_TRUE(PLAT_LastPointerMove(nullptr, &x, &y));
    EXPECT_EQ(x, c.ex);  // the pointer was moved there
    EXPECT_EQ(y, c.ey);
  }
  // Positions that arrive from the input side are clamped as well: 1000 reads back as 109, and the
  // button value 3 is returned as given.
  updatemouse(1000, 30, 3, 0);
  int32_t x = 0, y = 0;
  EXPECT_EQ(MOUSE_getstate(&x, &y), 3);
  EXPECT_EQ(x, 109);
  EXPECT_EQ(MOUSE_hide(), 1);
  EXPECT_EQ(MOUSE_show(), 0);
}

TEST_F(Keys, LockKeysFollowTheRequest) {
  for (int which = 0; which < 3; ++which) {
    setlockkeys(which, 1);
    EXPECT_TRUE(PLAT_GetLockKey(which));
    setlockkeys(which, 0);
    EXPECT_FALSE(PLAT_GetLockKey(which));
  }
  CapsLockOn();
  EXPECT_TRUE(PLAT_GetLockKey(1));
  CapsLockOff();
  EXPECT_FALSE(PLAT_GetLockKey(1));
}

uint32_t gNextKey = 0;
// Hands out the pending key once and leaves 0 behind, so a second poll finds nothing.
uint32_t PollOnce() { return std::exchange(gNextKey, 0); }

TEST_F(Keys, WaitsPollUntilAKeyOrTheTicksPass) {
  uint32_t now = 0;
  // Time moves only when the sleep callback runs, so the wait can't reach its 25 ticks without
  // sleeping.
  PlatTestClock clock{[&] { return now; }, [&](uint32_t ms) { now += ms; }};
  PLAT_SetTestClock(&clock);
  KEY_setstate(10, reinterpret_cast<intptr_t>(PollOnce));
  EXPECT_EQ(KEY_wait(25), 0u);
  EXPECT_GE(now, 25u);
  gNextKey = 'x';
  EXPECT_EQ(KEY_wait(0), static_cast<uint32_t>('x'));
  KEY_setstate(10, 0);
  EXPECT_EQ(KEY_poll(), 0u);
  // The clock and the counter it captures are locals, so the platform must let go of them before
  // the test returns.
  PLAT_SetTestClock(nullptr);
}

// Ignores what it is sent, so gKeyDown can't be changed by this procedure.
PlatResult QuietProc(PlatHwnd, uint32_t, PlatWParam, PlatLParam) { return 0; }

// The state starts at 0 and the posted order is up, down, down, up. Messages that leave the state
// as it was are consumed and the wait goes on, so two calls use up all four.
TEST_F(Keys, WaitKeyToggleTakesKeyMessagesUntilTheStateChanges) {
  ASSERT_TRUE(PLAT_RegisterClass("QWindow", QuietProc, 0));
  gQueueWindow = PLAT_CreateWindow(WS_EX_TOOLWINDOW, "QWindow", "t", WS_POPUP, 0, 0, 10, 10, 0);
  ASSERT_NE(gQueueWindow, 0u);
  gKeyDown = 0;
  for (uint32_t m : {WM_KEYUP, WM_KEYDOWN, WM_KEYDOWN, WM_KEYUP}) PLAT_PostMessage(gQueueWindow, m, 'A', 0);
  EXPECT_EQ(JW_WaitKeyToggle(), 1u);  // the up is taken, the first down changes it
  EXPECT_EQ(JW_WaitKeyToggle(), 0u);  // the second down changes nothing, the up does
  EXPECT_EQ(JW_WaitKeyToggle(), 0u);  // none left
  PlatMsg m;
  EXPECT_FALSE(PLAT_PeekMessage(&m, gQueueWindow, 0, 0, PM_REMOVE));
  gQueueWindow = 0;
}

// Writes each event as a name and three numbers, with 0 for those an event lacks. The flags of a
// move are not recorded, so its last number is 0 whatever arrived.
struct RecordingScreen : UiScreen {
  std::vector<std::string> calls;
  int32_t OnMouseMove(int32_t x, int32_t y, uint32_t) override { return Add("move", x, y); }
  int32_t OnMouseDown(int32_t x, int32_t y, uint32_t f) override { return Add("down", x, y, f); }
  int32_t OnMouseUp(int32_t x, int32_t y, uint32_t b) override { return Add("up", x, y, b); }
  int32_t OnKeyDown(uint32_t c) override { return Add("key", static_cast<int>(c)); }
  int32_t OnKeyUp(uint32_t c) override { return Add("keyup", static_cast<int>(c)); }
  int32_t Add(const char *what, int a, int b = 0, int c = 0) {
    calls.push_back(std::string(what) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
                    std::to_string(c));
    return 1;
  }
};

// Builds a key message's parameter with a repeat count of 1 in the low word and the scan code
// above it: scan 59 gives 0x3B0001.
PlatLParam KeyParam(int scan) { return static_cast<PlatLParam>(1u | (static_cast<uint32_t>(scan) << 16)); }

// Input posted to the library window goes through the library's handlers
// (key ring, mouse state) and on to the queue window's procedure.
class Routing : public dtest::Display {};

TEST_F(Routing, InputPostedToTheLibraryWindowReachesTheGame) {
  // Switched on first, so that finding them off after StartDisplay proves the change.
  for (int which = 0; which < 3; ++which) PLAT_SetLockKey(which, true);
  ASSERT_TRUE(PLAT_RegisterClass("QWindow", MainWndProc, 0));
  gQueueWindow = PLAT_CreateWindow(WS_EX_TOOLWINDOW, "QWindow", "t", WS_POPUP, 0, 0, 10, 10, 0);
  ASSERT_NE(gQueueWindow, 0u);
  StartDisplay();
  // The window's start switched the lock keys off.
  for (int which = 0; which < 3; ++which) EXPECT_FALSE(PLAT_GetLockKey(which)) << which;
  MOUSE_init();
  KEY_init();
  KEY_setstate(0, 32);
  // Before the game claims its messages the library's own handlers keep the
  // key ring and the mouse state; the middle button is never claimed.
  GRAPH_postmessage(WM_KEYDOWN, KeyParam(60), VK_F1 + 1);
  GRAPH_postmessage(WM_MBUTTONDOWN, PLAT_MAKELPARAM(5000, 7), MK_MBUTTON);
  // The library window handles its messages in its own time, so the test looks again after each
  // short sleep. The limit of 3000 turns makes a lost message fail the checks below instead of
  // hanging the run.
  for (int i = 0; i < 3000 && KEY_peek() == 0; ++i) PLAT_Sleep(1);
  EXPECT_EQ(KEY_read(), 0x3C00u);
  int32_t x = 0, y = 0;
  for (int i = 0; i < 3000 && MOUSE_getstate(&x, &y) != 4; ++i) PLAT_Sleep(1);
  EXPECT_EQ(MOUSE_getstate(&x, &y), 4);
  EXPECT_EQ(x, 799);  // clamped to the display
  EXPECT_EQ(y, 7);

  // The library's handlers are kept so that they can be put back after the forwarding hook has
  // been tried.
  GRAPH_handler library[20];
  for (int i = 0; i < 20; ++i) {
    library[i] = GRAPH_gethandler(kForwardedMessages[i]);
    GRAPH_sethandler(kForwardedMessages[i], LibraryMessageHook);
  }
  auto *screen = new RecordingScreen;
  gCurrentScreen = screen;
  gInputLocked = 0;

  GRAPH_postmessage(WM_MOUSEMOVE, PLAT_MAKELPARAM(30, 40), 0);
  GRAPH_postmessage(WM_LBUTTONDOWN, PLAT_MAKELPARAM(31, 41), MK_LBUTTON);
  GRAPH_postmessage(WM_KEYDOWN, KeyParam(59), VK_F1);
  GRAPH_postmessage(WM_CHAR, KeyParam(30), 'a');
  GRAPH_postmessage(WM_KEYUP, KeyParam(30), 'A');
  // F1 arrives as 368, its virtual key 112 plus 256, while the character 'a' keeps its code 97.
  // The release of 'A' (65) is reported as 97 too, and the button flag posted with the press
  // arrives as 0.
  const std::vector<std::string> expected = {"move 30 40 0", "down 31 41 0", "key 368 0 0", "key 97 0 0",
                                             "keyup 97 0 0"};
  // Forwarded messages wait in the queue window's queue until this loop dispatches them, so the
  // screen hears nothing unless it runs.
  for (int i = 0; i < 3000 && screen->calls.size() < expected.size(); ++i) {
    PlatMsg m;
    while (PLAT_PeekMessage(&m, gQueueWindow, 0, 0, PM_REMOVE)) PLAT_DispatchMessage(&m);
    PLAT_Sleep(1);
  }
  EXPECT_EQ(screen->calls, expected);
  for (int i = 0; i < 20; ++i) GRAPH_sethandler(kForwardedMessages[i], library[i]);

  // Cleared before the delete so that the global never points at a freed screen.
  gCurrentScreen = nullptr;
  delete screen;
  PLAT_DestroyWindow(gQueueWindow);
  gQueueWindow = 0;
}

}  // namespace
