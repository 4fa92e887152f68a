/*
 * Checks the window message layer headless: queue order, sending and dispatching, window text and
 * show state, key translation, timers, and the lock that lets a second start reach the running
 * copy's window. The fixture gives each test a fresh window whose procedure logs what it handles,
 * so a test drives the layer by calls and then reads the queue, the return values or that log. Key
 * state, the clock and the settings folder variable are process-wide, so the tests that change
 * them put them back at the end.
 */
#include "platform/winmsg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/single_instance.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Written by the window procedure without a lock, so the procedure must not run on two threads at
// once.
std::vector<PlatMsg> gSeen;

// Logs before handling, so a message that destroys the window is still recorded. WM_USER + 1
// returns twice its wParam, which proves the result travels back to the caller; the rest takes the
// default handling that the WM_CLOSE test relies on.
PlatResult RecordingProc(PlatHwnd w, uint32_t m, PlatWParam wp, PlatLParam lp) {
  gSeen.push_back(PlatMsg{w, m, wp, lp, 0});
  if (m == WM_USER + 1) return static_cast<PlatResult>(wp * 2);
  return PLAT_DefWindowProc(w, m, wp, lp);
}

class WinMsg : public ::testing::Test {
 protected:
  void SetUp() override {
    PLAT_ForceHeadless(true);
    PLAT_ResetWindowsForTest();
    gSeen.clear();
    ASSERT_TRUE(PLAT_RegisterClass("TestClass", RecordingProc, 0));
    // The class was registered as "TestClass", so creation succeeds only if class names are
    // matched without regard to case.
    win = PLAT_CreateWindow(WS_EX_TOOLWINDOW, "testclass", "Title One", WS_POPUP, 0, 0, 10, 10, 0);
    ASSERT_NE(win, 0u);
  }
  void TearDown() override { PLAT_ResetWindowsForTest(); }
  PlatHwnd win = 0;
};

TEST_F(WinMsg, PostedMessagesArriveInOrderThenQuitThenPaint) {
  PLAT_ShowWindow(win, SW_SHOW);  // asks for a paint
  // Posted before the two messages below but delivered after them: quit waits until the posted
  // messages are gone, and the paint waits for quit.
  PLAT_PostQuitMessage(7);
  PLAT_PostMessage(win, 0x700, 1, 2);
  PLAT_PostMessage(0, 0x900, 3, 4);  // thread message
  PlatMsg m;
  ASSERT_TRUE(PLAT_PeekMessage(&m, 0, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, 0x700u);
  ASSERT_TRUE(PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, win);
  EXPECT_EQ(m.wParam, 1u);
  EXPECT_EQ(m.lParam, 2);
  ASSERT_TRUE(PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, 0u);
  EXPECT_EQ(m.message, 0x900u);
  ASSERT_TRUE(PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 7u);
  ASSERT_TRUE(PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_PAINT);
  // Taking the paint message with PM_REMOVE also ends the request, so the queue is now empty.
  EXPECT_FALSE(PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE));
}

TEST_F(WinMsg, DispatchSendDestroyAndDefaults) {
  PLAT_PostMessage(win, WM_USER + 1, 21, 0);
  PlatMsg m;
  ASSERT_TRUE(PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(PLAT_DispatchMessage(&m), 42);
  EXPECT_EQ(PLAT_SendMessage(win, WM_USER + 1, 5, 0), 10);
  // A message still queued for the window goes away with it; WM_CLOSE
  // through the default handling destroys the window and sends WM_DESTROY.
  PLAT_PostMessage(win, WM_USER + 2, 0, 0);
  // Drops what creation and the earlier sends logged, leaving WM_CLOSE at index 0 and WM_DESTROY
  // at index 1.
  gSeen.clear();
  PLAT_SendMessage(win, WM_CLOSE, 0, 0);
  ASSERT_EQ(gSeen.size(), 2u);
  EXPECT_EQ(gSeen[1].message, WM_DESTROY);
  EXPECT_FALSE(PLAT_IsWindow(win));
  EXPECT_FALSE(PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_FALSE(PLAT_PostMessage(win, WM_USER, 0, 0));
}

TEST_F(WinMsg, TextShowFindAndOtherThreads) {
  char buf[8];
  // Eight bytes hold seven characters and the terminator, so "Title One" is cut to "Title O" and
  // the count leaves the terminator out.
  EXPECT_EQ(PLAT_GetWindowText(win, buf, sizeof buf), 7u);
  EXPECT_STREQ(buf, "Title O");
  EXPECT_EQ(PLAT_FindWindow(nullptr, "TITLE ONE"), win);
  PLAT_SetWindowText(win, "QRLQW");
  EXPECT_EQ(PLAT_FindWindow(nullptr, "Title One"), 0u);
  EXPECT_EQ(PLAT_FindWindow("TestClass", "qrlqw"), win);
  // The result is the earlier visibility, not success: false for the window not yet shown, then
  // true when it is hidden.
  EXPECT_FALSE(PLAT_ShowWindow(win, SW_SHOWMAXIMIZED));
  EXPECT_EQ(PLAT_GetShowCommand(win), SW_SHOWMAXIMIZED);
  EXPECT_TRUE(PLAT_ShowWindow(win, SW_HIDE));

  // Another thread posts to the window and sends to it; destroying from
  // there is refused.
  std::atomic<PlatResult> sent{0};
  // Starts true so that only the refused call can make it false.
  std::atomic<bool> destroyed{true};
  std::thread t([&] {
    PLAT_PostMessage(win, 0x1400, 9, 9);
    destroyed = PLAT_DestroyWindow(win);
    sent = PLAT_SendMessage(win, WM_USER + 1, 50, 0);
  });
  // The other thread's send returns only once this thread serves it, so the loop keeps peeking
  // before the join. PM_NOREMOVE leaves the posted 0x1400 in the queue for the check at the end.
  PlatMsg m;
  while (sent.load() == 0) PLAT_PeekMessage(&m, 0, 0, 0, PM_NOREMOVE);
  t.join();
  EXPECT_EQ(sent.load(), 100);
  EXPECT_FALSE(destroyed.load());
  ASSERT_TRUE(PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, 0x1400u);
}

TEST_F(WinMsg, ThreadMessagesAndQuitToAnotherThread) {
  std::atomic<uint32_t> tid{0};
  std::atomic<int> code{-1};
  std::vector<uint32_t> got;
  // Quit makes PLAT_GetMessage return 0 with the exit code in wParam, so m is still read after the
  // loop. The plain vector is safe to read only after the join.
  std::thread t([&] {
    tid = PLAT_GetCurrentThreadId();
    PlatMsg m;
    int r;
    while ((r = PLAT_GetMessage(&m, 0, 0, 0)) > 0) got.push_back(m.message);
    code = static_cast<int>(m.wParam);
  });
  while (!tid.load()) PLAT_Sleep(1);
  EXPECT_TRUE(PLAT_PostThreadMessage(tid, 0x800, 0, 0));
  EXPECT_TRUE(PLAT_PostThreadMessage(tid, 0x801, 0, 0));
  EXPECT_TRUE(PLAT_PostQuitToThread(tid, 3));
  t.join();
  EXPECT_EQ(got, (std::vector<uint32_t>{0x800, 0x801}));
  EXPECT_EQ(code.load(), 3);
  EXPECT_FALSE(PLAT_PostThreadMessage(0x7FFFFFF0u, 0x800, 0, 0));
}

TEST_F(WinMsg, TranslateMakesCharacters) {
  struct Case {
    uint32_t vk;
    bool shift;
    PlatWParam ch;
  } cases[] = {
      {VK_NUMPAD0 + 7, false, '7'}, {'A', false, 'a'}, {'A', true, 'A'},
      {'1', true, '!'},             {VK_SPACE, false, ' '}, {VK_OEM_2, true, '?'},
  };
  for (const Case &c : cases) {
    // The message carries no shift state; translation takes it from here, so '1' with shift gives
    // '!'.
    PLAT_SetAsyncKeyState(VK_SHIFT, c.shift);
    PlatMsg key{win, WM_KEYDOWN, c.vk, 1, 0};
    ASSERT_TRUE(PLAT_TranslateMessage(&key)) << c.vk;
    PlatMsg m;
    ASSERT_TRUE(PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_CHAR);
    EXPECT_EQ(m.wParam, c.ch) << c.vk;
  }
  PLAT_SetAsyncKeyState(VK_SHIFT, false);
  PlatMsg f1{win, WM_KEYDOWN, VK_F1, 1, 0};
  EXPECT_FALSE(PLAT_TranslateMessage(&f1));
}

TEST_F(WinMsg, TimersFireWhenDue) {
  uint32_t now = 1000;
  // Time moves only when the test or a sleep through this clock advances it, so the timer set at
  // 1000 falls due at exactly 1100.
  PlatTestClock clock{[&] { return now; }, [&](uint32_t ms) { now += ms; }};
  PLAT_SetTestClock(&clock);
  PLAT_SetTimer(win, 5, 100);
  PlatMsg m;
  EXPECT_FALSE(PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  now += 100;
  ASSERT_TRUE(PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_EQ(m.wParam, 5u);
  EXPECT_FALSE(PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_TRUE(PLAT_KillTimer(win, 5));
  now += 500;
  EXPECT_FALSE(PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  // The clock is a local that captures now by reference, so it must be detached before the test
  // returns.
  PLAT_SetTestClock(nullptr);
}

TEST_F(WinMsg, SecondCopyAsksTheRunningOneToShowItsWindow) {
  const std::string dir = std::string(::testing::TempDir()) + "qrl_instance_" + std::to_string(PLAT_GetProcessId());
  // The test's own settings folder comes back afterwards: the cases after
  // this one must not fall through to the user's.
  const char *was = std::getenv("QRL_CONFIG_DIR");
  // Copied because setenv may invalidate the pointer getenv returned.
  const std::string saved = was ? was : "";
  setenv("QRL_CONFIG_DIR", dir.c_str(), 1);
  ASSERT_TRUE(PLAT_InstanceLockAcquire());
  PLAT_SetWindowText(win, "Golf Game");
  // A second lock on the same file is refused, as for another process.
  const std::string lock = dir + "/instance.lock";
  // An flock belongs to the open file description, so a second open conflicts even within one
  // process. Opening without O_CREAT also shows that acquiring the lock made the folder and the
  // file.
  int fd = open(lock.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
  close(fd);
  ASSERT_TRUE(PLAT_InstanceRequestShow("golf game"));
  // The request is answered asynchronously, so this polls for at least 2.5 seconds (500 x 5 ms)
  // before giving up.
  for (int i = 0; i < 500 && PLAT_GetShowCommand(win) != SW_SHOWMAXIMIZED; ++i) PLAT_Sleep(5);
  EXPECT_EQ(PLAT_GetShowCommand(win), SW_SHOWMAXIMIZED);
  PLAT_InstanceLockRelease();
  if (was)
    setenv("QRL_CONFIG_DIR", saved.c_str(), 1);
  else
    unsetenv("QRL_CONFIG_DIR");
}

// A lock whose recorded holder is no running copy (a process that inherited
// it outlived the game) is taken over; one a running copy holds is not.
TEST_F(WinMsg, ALockHeldByNoRunningCopyIsTakenOver) {
  const std::string dir = std::string(::testing::TempDir()) + "qrl_stale_" + std::to_string(PLAT_GetProcessId());
  const char *was = std::getenv("QRL_CONFIG_DIR");
  const std::string saved = was ? was : "";
  setenv("QRL_CONFIG_DIR", dir.c_str(), 1);
  std::filesystem::create_directories(dir);
  const std::string lock = dir + "/instance.lock";
  struct Case {
    const char *holder;  // what the lock file says
    bool takenOver;
  } cases[] = {
      {"999999999 12345\n", true},  // a process that does not run
      {"", false},                    // no holder written: taken at its word
  };
  for (const auto &c : cases) {
    std::filesystem::remove(lock);
    // Opened before the fork so that parent and child share one open file description, and with it
    // the lock the child takes.
    int fd = open(lock.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, c.holder, strlen(c.holder)), static_cast<ssize_t>(strlen(c.holder)));
    // The stray holder: a child that keeps the lock while we try.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
      flock(fd, LOCK_EX);
      char one = 1;
      // Tells the parent the lock is held; without it the parent could try first and find the file
      // free.
      if (write(ready[1], &one, 1) != 1) _exit(1);
      pause();
      _exit(0);
    }
    char got = 0;
    ASSERT_EQ(read(ready[0], &got, 1), 1);
    // Closing the parent's descriptor does not drop the lock, because the child's copy keeps the
    // description open.
    close(fd);
    EXPECT_EQ(PLAT_InstanceLockAcquire(), c.takenOver) << c.holder;
    PLAT_InstanceLockRelease();
    kill(child, SIGKILL);
    // Reaps the child, so it is gone and its lock with it before the next case starts.
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
  }
  // Our own lock names us, so a later start sees a running copy.
  std::filesystem::remove(lock);
  ASSERT_TRUE(PLAT_InstanceLockAcquire());
  std::ifstream in(lock);
  unsigned pid = 0;
  in >> pid;
  EXPECT_EQ(pid, PLAT_GetProcessId());
  PLAT_InstanceLockRelease();
  std::filesystem::remove_all(dir);
  if (was)
    setenv("QRL_CONFIG_DIR", saved.c_str(), 1);
  else
    unsetenv("QRL_CONFIG_DIR");
}

}  // namespace
