#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "sys/jw/jw_error.h"
#include "sys/jw/jw_mem.h"

namespace {

// The bytes behind a block read as zero, as the loaders are promised; under
// the address sanitizer they are poisoned all the same (reading them is an
// overrun for every reader but this one).
__attribute__((no_sanitize("address"))) uint8_t Behind(const uint8_t *p) { return *p; }

TEST(JwError, TextsMappingAndOutOfRange) {
  // The texts are shown to players as they stand, spelling included.
  static const char *const kTexts[JW_ERROR_COUNT] = {
      "No Error",
      "An Unknown Error Has Occured",
      "memory was full",
      "operated on a free block",
      "operated on an invalid handle",
      "resource file was not found",
      "resource was not found",
      "file was not found",
      "volume was not found",
      "volume not initialized",
      "disk was full",
      "A duplicate file or directory name was used",
      "screen depth is not supported",
      "pixmap was purged and can no longer be accessed",
      "Movie component was not installed",
      "Movie component is an old version",
      "Some movie error occurred.",
      "Movie was invalid",
      "Movie track was invalid.",
      "Movie time was invalid.",
      "Movie duration was invalid",
      "Sound error occurred.",
      "Sound manager is too old for required capabilities",
      "No more sound channels were available",
      "Channel was already playing a sound",
      "Required sound hardware was not present.",
      "Insufficient sound hardware",
      "User Abort",
      "Error reading file",
      "Error Writing file",
      "Error seeking file",
  };
  for (int code = 0; code < JW_ERROR_COUNT; ++code) EXPECT_STREQ(JW_ErrorText(code), kTexts[code]) << code;
  char buf[96];
  JW_FormatErrorText(57, buf, sizeof buf);
  EXPECT_STREQ(buf, "An Unknown Error Has Occured (57)");
  JW_FormatErrorText(-3, buf, sizeof buf);
  EXPECT_STREQ(buf, "An Unknown Error Has Occured (-3)");

  struct Case {
    uint32_t win;
    JW_Error code;
  } table[] = {{0, 0},    {2, 7},    {3, 7},   {6, 4},   {8, 2},   {14, 2},  {15, 8},
               {20, 8},   {53, 8},   {55, 8},  {39, 10}, {112, 10}, {52, 11}, {80, 11},
               {183, 11}, {157, 3},  {5, 1},   {9999, 1}};
  for (const Case &c : table) EXPECT_EQ(JW_MapSystemError(c.win), c.code) << c.win;
}

TEST(JwError, ReportsShowTheRightTextAndSuspendOnlyWhenNotFatal) {
  std::vector<std::string> boxes;
  PLAT_SetMessageBoxHook([&](const char *text, const char *caption, uint32_t type) {
    EXPECT_EQ(type & PLAT_MB_ICONMASK, PLAT_MB_ICONERROR) << text;  // a warning: the stop sign
    boxes.push_back(std::string(caption) + "|" + text);
    return PLAT_IDOK;
  });
  // Captureless hooks need statics; they start afresh on every run of the
  // test (--gtest_repeat).
  static int suspends;
  static PlatHwnd queue;
  suspends = 0;
  queue = 0;
  PLAT_ForceHeadless(true);
  PLAT_RegisterClass("ReportQueue", [](PlatHwnd w, uint32_t m, PlatWParam wp, PlatLParam lp) {
    return PLAT_DefWindowProc(w, m, wp, lp);
  }, 0);
  queue = PLAT_CreateWindow(WS_EX_TOOLWINDOW, "ReportQueue", "q", WS_POPUP, 0, 0, 10, 10, 0);
  JW_ErrorHooks hooks;
  hooks.suspendApp = [] { ++suspends; };
  hooks.windowTitle = [] { return "Golf"; };
  hooks.queueWindow = [] { return queue; };
  JW_SetErrorHooks(hooks);
  JW_ReportError(0, false);
  JW_ShowErrorBox(nullptr, false);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(suspends, 0);
  JW_ReportError(28, false);
  JW_ReportError(99, false);
  JW_ShowErrorBox("Insert the disc", false);
  EXPECT_EQ(suspends, 3);
  // After the box the game's window comes back maximised.
  EXPECT_EQ(PLAT_GetShowCommand(queue), SW_SHOWMAXIMIZED);
  PLAT_DestroyWindow(queue);
  PLAT_UnregisterClass("ReportQueue");
  EXPECT_EQ(boxes, (std::vector<std::string>{"Golf|Error reading file",
                                             "Golf|An Unknown Error Has Occured (99)",
                                             "Golf|Insert the disc"}));
  JW_SetErrorHooks(JW_ErrorHooks{});
  PLAT_SetMessageBoxHook(nullptr);
}

TEST(JwErrorDeathTest, FatalReportEndsWithFailureAndTheText) {
  PLAT_ForceHeadless(true);
  EXPECT_EXIT(JW_ReportError(2, true), ::testing::ExitedWithCode(JW_FATAL_EXIT_CODE),
              "memory was full");
  // The fatal box carries the exclamation mark.
  EXPECT_EXIT(
      {
        PLAT_SetMessageBoxHook([](const char *text, const char *, uint32_t type) {
          std::fprintf(stderr, "icon %#x: %s\n", type & PLAT_MB_ICONMASK, text);
          return PLAT_IDOK;
        });
        JW_ShowErrorBox("Disc gone", true);
      },
      ::testing::ExitedWithCode(JW_FATAL_EXIT_CODE), "icon 0x30: Disc gone");
}

class JwMem : public ::testing::Test {
 protected:
  void SetUp() override {
    JW_MemResetForTest();
    JW_MemInit();
  }
  void TearDown() override { JW_MemResetForTest(); }
};

TEST_F(JwMem, HandleNumberingReuseAndBadHandles) {
  JW_Handle h[6];
  for (int i = 0; i < 6; ++i) h[i] = JW_MemNewHandle(100, 0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(h[i], static_cast<JW_Handle>(i + 1));
  EXPECT_EQ(JW_MemDisposeHandle(5), 0);
  EXPECT_EQ(JW_MemNewHandle(10, 0), 5u);
  EXPECT_EQ(JW_MemNewHandle(10, 0), 7u);

  EXPECT_EQ(JW_MemLockHandle(0), nullptr);
  EXPECT_EQ(JW_MemUnlockHandle(0), JW_ERR_BADHANDLE);
  EXPECT_EQ(JW_MemDisposeHandle(0), JW_ERR_BADHANDLE);
  // Out of range and freed handles are refused without touching memory.
  struct Case {
    JW_Handle h;
    JW_Error e;
  } bad[] = {{4096, JW_ERR_BADHANDLE}, {0xFFFFFFFF, JW_ERR_BADHANDLE}, {100, JW_ERR_FREEBLOCK}};
  for (const Case &c : bad) {
    EXPECT_EQ(JW_MemLockHandle(c.h), nullptr);
    EXPECT_EQ(JW_MemUnlockHandle(c.h), c.e);
    EXPECT_EQ(JW_MemDisposeHandle(c.h), c.e);
    EXPECT_EQ(JW_MemSetHandleSize(c.h, 10, 0), c.e);
    EXPECT_EQ(JW_MemGetHandleSize(c.h), 0u);
  }
  // A locked handle may be disposed; disposing again finds a free block.
  ASSERT_NE(JW_MemLockHandle(3), nullptr);
  EXPECT_EQ(JW_MemLockCount(3), 1);
  EXPECT_EQ(JW_MemDisposeHandle(3), 0);
  EXPECT_EQ(JW_MemDisposeHandle(3), JW_ERR_FREEBLOCK);
}

TEST_F(JwMem, ResizeKeepsBytesAndTheTailReadsZero) {
  const size_t page = PLAT_PageSize();
  JW_Handle h = JW_MemNewHandle(10, JW_MEM_CLEAR);
  auto *p = static_cast<uint8_t *>(JW_MemLockHandle(h));
  for (size_t i = 0; i < page; ++i) ASSERT_EQ(Behind(p + i), 0) << i;  // to the page end
  std::memcpy(p, "0123456789", 10);
  JW_MemUnlockHandle(h);
  ASSERT_EQ(JW_MemSetHandleSize(h, 4, 0), 0);
  EXPECT_EQ(JW_MemGetHandleSize(h), 4u);
  p = static_cast<uint8_t *>(JW_MemLockHandle(h));
  EXPECT_EQ(std::memcmp(p, "0123", 4), 0);
  EXPECT_EQ(Behind(p + 4), 0);
  JW_MemUnlockHandle(h);
  ASSERT_EQ(JW_MemSetHandleSize(h, 3 * static_cast<uint32_t>(page), 0), 0);
  p = static_cast<uint8_t *>(JW_MemLockHandle(h));
  EXPECT_EQ(std::memcmp(p, "0123", 4), 0);
  for (size_t i = 4; i < 3 * page; ++i) ASSERT_EQ(p[i], 0) << i;
  EXPECT_EQ(Behind(p + 3 * page), 0);  // an exact number of pages still has a zero behind it
  EXPECT_EQ(JW_MemLockCount(h), 1);
  JW_MemUnlockHandle(h);
  EXPECT_EQ(JW_MemLockCount(h), 0);
  // Touching the pages locks and unlocks around the reads.
  JW_MemTouchHandle(h);
  JW_MemTouchHandle(0);
  EXPECT_EQ(JW_MemLockCount(h), 0);
}

TEST_F(JwMem, PointerBlocksMoveFillAndCursor) {
  auto *b = JW_MemAllocBuffer(64, 0);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(b[i], 0);
  for (int i = 0; i < 16; ++i) b[i] = static_cast<uint8_t>(i);
  JW_MemMove(b + 4, b, 8);  // overlapping, forwards
  const uint8_t fwd[12] = {0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(std::memcmp(b, fwd, 12), 0);
  for (int i = 0; i < 16; ++i) b[i] = static_cast<uint8_t>(i);
  JW_MemMove(b, b + 4, 8);  // overlapping, backwards
  const uint8_t back[8] = {4, 5, 6, 7, 8, 9, 10, 11};
  EXPECT_EQ(std::memcmp(b, back, 8), 0);
  JW_MemFill(b, 0xAB, 3);
  JW_MemClear(b + 1, 1);
  EXPECT_EQ(b[0], 0xAB);
  EXPECT_EQ(b[1], 0);
  EXPECT_EQ(b[2], 0xAB);

  uint8_t *w = b + 32;
  const uint8_t *r = b + 32;
  const uint32_t a = 0xDEADBEEF;
  const uint16_t c = 0x1234;
  MemStreamWrite(w, &a, 4);
  MemStreamWrite(w, &c, 2);
  uint32_t a2 = 0;
  uint16_t c2 = 0;
  MemStreamRead(r, &a2, 4);
  MemStreamRead(r, &c2, 2);
  EXPECT_EQ(a2, a);
  EXPECT_EQ(c2, c);
  EXPECT_EQ(static_cast<const uint8_t *>(w), r);

  EXPECT_EQ(JW_MemFreePtr(b), 0);
  EXPECT_EQ(JW_MemFreePtr(b), JW_ERR_FREEBLOCK);
  EXPECT_EQ(JW_MemFreePtr(nullptr), 0);
  int local = 0;
  EXPECT_EQ(JW_MemFreePtr(&local), JW_ERR_FREEBLOCK);
  JW_MemTouchPages(&local, 16);  // shorter than a page: reads nothing
}

struct Thing : JW_MemObject {
  int value = 5;
};

TEST_F(JwMem, ObjectBasesUseTheManager) {
  Thing *t = new Thing;
  EXPECT_EQ(t->value, 5);
  delete t;
  Thing *u = new (std::nothrow) Thing;
  ASSERT_NE(u, nullptr);
  // The block came from the manager: freeing it there works once.
  u->~Thing();
  EXPECT_EQ(JW_MemFreePtr(u), 0);
}

TEST_F(JwMem, ShortMemory) {
  JW_Handle h = JW_MemNewHandle(8, 0);
  auto *p = static_cast<uint8_t *>(JW_MemLockHandle(h));
  std::memcpy(p, "keepme", 7);
  JW_MemUnlockHandle(h);
  JW_MemFailAllocationsForTest(3);
  EXPECT_EQ(JW_MemNewHandle(8, 0), 0u);  // nothing reported: the caller decides
  EXPECT_EQ(JW_MemTryAllocPtr(8, 0), nullptr);
  // A resize that finds no memory keeps the old block as the handle's block.
  EXPECT_EQ(JW_MemSetHandleSize(h, 4096, 0), JW_ERR_MEMFULL);
  EXPECT_EQ(JW_MemGetHandleSize(h), 8u);
  EXPECT_STREQ(static_cast<const char *>(JW_MemLockHandle(h)), "keepme");
  JW_MemUnlockHandle(h);
  EXPECT_EQ(JW_MemNewHandle(8, 0), 2u);  // memory is back
}

TEST(JwMemDeathTest, AllocPtrWithoutMemoryEndsWithFailure) {
  PLAT_ForceHeadless(true);
  EXPECT_EXIT(
      {
        JW_MemFailAllocationsForTest(1);
        JW_MemAllocPtr(16, 0);
      },
      [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; },
      "Memory manager out of memory!!!");
}

// A block a global object frees as the program ends: made before the memory
// manager's own objects, it is destroyed after them.
struct FreedAtTheEnd {
  void *block = nullptr;
  ~FreedAtTheEnd() {
    if (block && JW_MemFreePtr(block) != JW_ERR_NONE) _exit(3);
  }
};
__attribute__((init_priority(101))) FreedAtTheEnd gFreedAtTheEnd;

TEST(JwMemDeathTest, AGlobalFreesItsBlockAfterTheManagersOwnObjectsAreGone) {
  EXPECT_EXIT(
      {
        gFreedAtTheEnd.block = JW_MemAllocPtr(64, 0);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(JwMemDeathTest, FullHandleTableIsFatal) {
  PLAT_ForceHeadless(true);
  EXPECT_EXIT(
      {
        JW_MemResetForTest();
        for (uint32_t i = 1; i < JW_MEM_HANDLE_COUNT; ++i) JW_MemNewHandle(1, 0);
      },
      ::testing::ExitedWithCode(JW_FATAL_EXIT_CODE), "memory was full");
}

}  // namespace
