// The library error hook the tests install: keeps every formatted report in
// order (from any thread), so a test can check what was reported.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

inline std::vector<std::string> gReports;
inline std::mutex gReportLock;

inline void RecordReport(const char *format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::lock_guard<std::mutex> lock(gReportLock);
  gReports.emplace_back(text);
}

}  // namespace testsupport
