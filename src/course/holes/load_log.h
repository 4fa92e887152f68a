// The load log "loadlog.txt": every reader of a course load writes its
// problems here, one CR LF line each. The log is a file of the JW file layer,
// created anew by each load; every writer does nothing when the log is null.
#pragma once

#include <cstdint>
#include <string_view>

#include "course/holes/load_log_sink.h"
#include "sys/jw/jw_file.h"

// The log file behind a sink.
class FileLoadLog final : public LoadLogSink {
 public:
  explicit FileLoadLog(JW_FileHandle file) : file_(file) {}
  ~FileLoadLog() override;
  void Write(std::string_view text) override;

 private:
  JW_FileHandle file_;
};

inline constexpr const char *kLoadLogName = "loadlog.txt";

// Creates (always, truncating) the named file in the folder: the log, or
// null when the file cannot be created.
LoadLogSink *OpenLoadLog(JW_FileSpec *folder, const char *name);
// Closes the file and releases the log (null does nothing).
void CloseLoadLog(LoadLogSink *log);

// The writers, each with its line's exact form.
// "<text>.\r\n"; a text longer than 252 characters is dropped.
void LogLine(LoadLogSink *log, std::string_view text);
// "JW_ERROR: <code> while loading <file>.\r\n"
void LogLoadError(LoadLogSink *log, std::string_view fileName, int code);
// "FILE NOT FOUND: <file> vol: <label> path: <folder> \r\n" (with the angle
// brackets); the folder spec may be null.
void LogFileNotFound(LoadLogSink *log, const JW_FileSpec *folder, std::string_view fileName);
// "SHAPE NOT FOUND: <shape> expeced in <file> \r\n"
void LogShapeNotFound(LoadLogSink *log, std::string_view shapeName, std::string_view fileName);
// "ERROR INF command <token> is unknown or no longer supported.\r\n"
void LogUnknownInfCommand(LoadLogSink *log, std::string_view token);
// "LINE: <command> <rest>\t\tERROR INF command requires <n> parameters.\r\n"
void LogInfParamCount(LoadLogSink *log, std::string_view command, std::string_view rest, int n);
// "LINE: <command> <rest>\t\tERROR INF command requires <min> to <max> parameters.\r\n"
void LogInfParamCountRange(LoadLogSink *log, std::string_view command, std::string_view rest, int min,
                           int max);
// "LINE <command> <rest>\t\tERROR parameter <name> with value <v> out of valid
// range [<min>..<max>]\r\n" (no colon after LINE in this one)
void LogInfIntRange(LoadLogSink *log, std::string_view command, std::string_view rest, std::string_view name,
                    int value, int min, int max);
// As LogInfIntRange with "LINE:" and the values printed as "%f".
void LogInfFloatRange(LoadLogSink *log, std::string_view command, std::string_view rest, std::string_view name,
                      double value, double min, double max);
