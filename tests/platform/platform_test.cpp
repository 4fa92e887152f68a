#include "platform/platform.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

TEST(Platform, TestClockDrivesTickAndSleep) {
  uint32_t now = 0xFFFFFF00u;
  PlatTestClock clock{[&] { return now; }, [&](uint32_t ms) { now += ms; }};
  PLAT_SetTestClock(&clock);
  EXPECT_EQ(PLAT_GetTickCount(), 0xFFFFFF00u);
  PLAT_Sleep(0x200);
  EXPECT_EQ(PLAT_GetTickCount(), 0x100u);  // wraps as a 32-bit tick does
  PLAT_SetTestClock(nullptr);
  uint32_t a = PLAT_GetTickCount();
  PLAT_Sleep(5);
  EXPECT_GE(static_cast<uint32_t>(PLAT_GetTickCount() - a), 5u);
}

TEST(Platform, PagesAreZeroedToThePageEnd) {
  const size_t page = PLAT_PageSize();
  auto *p = static_cast<unsigned char *>(PLAT_PageAlloc(page + 1));
  ASSERT_NE(p, nullptr);
  for (size_t i = 0; i < 2 * page; ++i) ASSERT_EQ(p[i], 0u) << i;
  std::memset(p, 0xAB, 2 * page);
  PLAT_PageFree(p, page + 1);
}

TEST(Platform, ScriptedMessageBox) {
  std::vector<std::string> seen;
  PLAT_SetMessageBoxHook([&](const char *text, const char *caption, uint32_t) {
    seen.push_back(std::string(caption) + ":" + text);
    return PLAT_IDCANCEL;
  });
  EXPECT_EQ(PLAT_MessageBox("Insert the disc", "Golf", PLAT_MB_RETRYCANCEL), PLAT_IDCANCEL);
  PLAT_SetMessageBoxHook(nullptr);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "Golf:Insert the disc");
  // Headless without a hook: the first button answers.
  PLAT_ForceHeadless(true);
  EXPECT_EQ(PLAT_MessageBox("text", "caption", PLAT_MB_YESNO), PLAT_IDYES);
}

// A box's text is broken at blanks into lines no wider than the box's
// width: the display library keeps a line whole, however long.
TEST(Platform, BoxTextIsBrokenIntoLinesAtBlanks) {
  struct Case {
    const char *text;
    size_t columns;
    const char *lines;
  } cases[] = {
      {"short enough", 20, "short enough"},
      {"the folder is missing here", 10, "the folder\nis missing\nhere"},
      {"one two  three", 7, "one two\nthree"},                    // blanks at a break go
      {"first\n\nthe second line", 10, "first\n\nthe second\nline"},  // its own line ends stay
      {"see /a/very/long/path/name now", 8, "see\n/a/very/long/path/name\nnow"},  // a word is never cut
      {"", 5, ""},
  };
  for (const Case &c : cases) EXPECT_EQ(PLAT_WrapBoxText(c.text, c.columns), c.lines) << c.text;
}

// A process whose main thread has ended while another thread still runs
// shows its leader as a zombie: it has not ended until that thread has (the
// thread still holds the process's files, its locks among them). Once every
// thread is gone it counts as ended, reaped or not.
TEST(Platform, AProcessEndsWithItsLastThread) {
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    static int goFd = go[0];
    pthread_t t;
    pthread_create(&t, nullptr, [](void *) -> void * {
      char c;
      if (read(goFd, &c, 1) != 1) _exit(9);
      _exit(0);
    }, nullptr);
    if (write(ready[1], "r", 1) != 1) _exit(9);
    syscall(SYS_exit, 0);  // the leader alone ends; the thread runs on
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  const std::string stat = "/proc/" + std::to_string(child) + "/stat";
  auto leaderIsZombie = [&] {
    FILE *f = std::fopen(stat.c_str(), "r");
    if (!f) return false;
    char buf[512] = {};
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = '\0';
    return std::strstr(buf, ") Z") != nullptr;
  };
  for (int i = 0; i < 400 && !leaderIsZombie(); ++i) usleep(5000);
  ASSERT_TRUE(leaderIsZombie());
  EXPECT_NE(PLAT_ProcessStartTime(static_cast<uint32_t>(child)), 0u) << "its thread still runs";
  ASSERT_EQ(write(go[1], "g", 1), 1);
  uint64_t after = 1;
  for (int i = 0; i < 400 && (after = PLAT_ProcessStartTime(static_cast<uint32_t>(child))) != 0; ++i) usleep(5000);
  EXPECT_EQ(after, 0u) << "every thread has ended";
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
}
