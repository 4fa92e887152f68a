// Where course readers write their problems, one line each. The course
// loading connects the real load log; tests collect the lines.
#pragma once

#include <string>
#include <vector>
#include <string_view>

class LoadLogSink {
 public:
  virtual ~LoadLogSink() = default;
  // One finished piece of text, line end included.
  virtual void Write(std::string_view text) = 0;
};

// The text followed by ".\r\n"; a text longer than 252 characters is dropped.
void LogSinkLine(LoadLogSink *log, std::string_view text);
// "LINE: <command> <rest>\t\tERROR INF command requires <n> parameters.\r\n"
void LogSinkParamCount(LoadLogSink *log, std::string_view command, std::string_view rest, int n);
// "LINE: <command> <rest>\t\tERROR parameter <name> with value <v> out of
// valid range [<min>..<max>]\r\n"
void LogSinkFloatRange(LoadLogSink *log, std::string_view command, std::string_view rest,
                       std::string_view name, double value, double min, double max);

// A sink that keeps every piece (tests, tools).
class CollectingLogSink final : public LoadLogSink {
 public:
  void Write(std::string_view text) override { lines.emplace_back(text); }
  std::vector<std::string> lines;
};
