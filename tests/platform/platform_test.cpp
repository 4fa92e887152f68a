#include "platform/platform.h"

#include <gtest/gtest.h>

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
