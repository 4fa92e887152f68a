/*
 * Formats the problem lines that need nothing but a sink, so they work without the file layer.
 */
#include "course/holes/load_log_sink.h"

#include <cstdio>

void LogSinkLine(LoadLogSink *log, std::string_view text) {
  // The limit counts the text before its ending: 252 characters still pass and become 255 with
  // ".\r\n".
  if (log == nullptr || text.size() > 252) return;
  std::string s(text);
  s += ".\r\n";
  log->Write(s);
}

void LogSinkParamCount(LoadLogSink *log, std::string_view command, std::string_view rest, int n) {
  if (log == nullptr) return;
  std::string s = "LINE: ";
  s.append(command).append(" ").append(rest);
  s += "\t\tERROR INF command requires " + std::to_string(n) + " parameters.\r\n";
  log->Write(s);
}

void LogSinkFloatRange(LoadLogSink *log, std::string_view command, std::string_view rest,
                       std::string_view name, double value, double min, double max) {
  if (log == nullptr) return;
  char nums[160];
  // Only the numbers pass through the fixed buffer; command, rest and name are appended to the
  // string at any length.
  std::snprintf(nums, sizeof nums, " with value %f out of valid range [%f..%f]\r\n", value, min, max);
  std::string s = "LINE: ";
  s.append(command).append(" ").append(rest).append("\t\tERROR parameter ").append(name).append(nums);
  log->Write(s);
}
