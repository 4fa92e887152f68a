// A library error hook for tests: keeps every formatted report in order.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace syscoretest {

inline std::vector<std::string> gReports;

inline void CollectReports(const char *format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  gReports.push_back(text);
}

}  // namespace syscoretest
