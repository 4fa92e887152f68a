// The error hook and the abort box.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "sys/cora/cora_error.h"

namespace {

// Holds the last text CaptureHook formatted; the hook returns nothing, so the test reads the
// result here.
std::string gLastReport;

// Takes printf-style arguments as the error hook does and keeps at most 255 characters of the
// result.
void CaptureHook(const char *format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  gLastReport = text;
}

// The box as the test sees it: the caption and the text's length and start.
int PrintBox(const char *text, const char *caption, uint32_t type) {
  // Goes to stderr because a death test matches its pattern against the child's stderr. The length
  // covers the whole text, though only 40 characters are printed.
  std::fprintf(stderr, "BOX[%s] len=%zu type=%u text=%.40s\n", caption, std::strlen(text), type,
               text);
  return PLAT_IDOK;
}

TEST(Error, ReportRecordsWhereAndCallsTheHook) {
  ERROR_hook = CaptureHook;
  ERROR_REPORT("MODULE_call - BAD THING %d\n", 7);
  EXPECT_EQ(gLastReport, "MODULE_call - BAD THING 7\n");
  EXPECT_NE(std::strstr(ERROR_file, "error_test"), nullptr);
  EXPECT_GT(ERROR_line, 0);
  installabortbox();
  EXPECT_EQ(ERROR_hook, &abortbox);
}

// The formatted report is 32 characters plus its newline, hence len=33.
TEST(ErrorDeathTest, AbortBoxShowsTheReportAndFails) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        PLAT_SetMessageBoxHook(PrintBox);
        abortbox("FILE_open - NO SUCH FILE '%s'\n", "a.dat");
      },
      testing::ExitedWithCode(PLAT_EXIT_FAILURE),
      "BOX\\[Abort Message\\] len=33 type=17 text=FILE_open - NO SUCH FILE 'a.dat'");
}

// The 2000 characters reach the box as 511. The hook reports again while the first box is being
// shown, and that call must return, or the two would call each other without end.
TEST(ErrorDeathTest, LongReportIsCutAndANestedReportReturns) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        PLAT_SetMessageBoxHook([](const char *text, const char *caption, uint32_t type) {
          abortbox("second report\n");  // returns at once: no second box
          std::fprintf(stderr, "nested returned\n");
          return PrintBox(text, caption, type);
        });
        const std::string longText(2000, 'x');
        abortbox("%s", longText.c_str());
      },
      testing::ExitedWithCode(PLAT_EXIT_FAILURE), "nested returned\nBOX\\[Abort Message\\] len=511 ");
}

TEST(ErrorDeathTest, AbortFromAnotherThreadFailsToo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The worker's report must end the whole child process; the main thread is only waiting in join.
  EXPECT_EXIT(
      {
        PLAT_SetMessageBoxHook(PrintBox);
        std::thread([] { abortbox("%s", "from a worker\n"); }).join();
      },
      testing::ExitedWithCode(PLAT_EXIT_FAILURE), "text=from a worker");
}

}  // namespace
