/*
 * Turns the problems met during a course load into finished CR LF lines and passes them to a sink,
 * here a file of the JW layer. OpenLoadLog creates the file and wraps it, the writers take the
 * pointer it returns, and CloseLoadLog ends its life. Three writers hand on to the functions of
 * load_log_sink.cpp, while the others build their line here and send it with one Write call. A
 * null log is accepted throughout, so a load needs no special case when there is no log.
 */
#include "course/holes/load_log.h"

#include <cstring>
#include <string>

FileLoadLog::~FileLoadLog() {
  // The object owns the handle it was given, so whoever passed it in must not close it as well.
  if (file_ != kJW_NoFile) JW_CloseFile(file_);
}

void FileLoadLog::Write(std::string_view text) {
  if (file_ == kJW_NoFile || text.empty()) return;
  // The length goes along with the text, so the view needs no terminating zero.
  JW_WriteFile(file_, text.data(), static_cast<int32_t>(text.size()));
}

LoadLogSink *OpenLoadLog(JW_FileSpec *folder, const char *name) {
  if (folder == nullptr || name == nullptr) return nullptr;
  JW_FileHandle file = kJW_NoFile;
  // A failed open gives null, which turns the writers into no-ops, and the load goes on without a
  // log.
  if (JW_OpenFile(folder, name, JW_OPEN_WRITE, &file) != 0 || file == kJW_NoFile) return nullptr;
  return new FileLoadLog(file);
}

// The base class has a virtual destructor, so this runs ~FileLoadLog and closes the file. The
// pointer is dead afterwards.
void CloseLoadLog(LoadLogSink *log) { delete log; }

void LogLine(LoadLogSink *log, std::string_view text) { LogSinkLine(log, text); }

void LogLoadError(LoadLogSink *log, std::string_view fileName, int code) {
  if (log == nullptr) return;
  std::string s = "JW_ERROR: " + std::to_string(code) + " while loading ";
  s.append(fileName).append(".\r\n");
  log->Write(s);
}

void LogFileNotFound(LoadLogSink *log, const JW_FileSpec *folder, std::string_view fileName) {
  if (log == nullptr) return;
  // The file spec's texts are fixed arrays: read them no further than their size.
  const std::string_view label =
      folder ? std::string_view(folder->volumeLabel, strnlen(folder->volumeLabel, sizeof folder->volumeLabel))
             : std::string_view();
  const std::string_view path =
      folder ? std::string_view(folder->folder, strnlen(folder->folder, sizeof folder->folder)) : std::string_view();
  // With a null folder the label and path are empty, and the line reads "vol: <> path: <>".
  std::string s = "FILE NOT FOUND: <";
  s.append(fileName).append("> vol: <").append(label).append("> path: <").append(path).append("> \r\n");
  log->Write(s);
}

void LogShapeNotFound(LoadLogSink *log, std::string_view shapeName, std::string_view fileName) {
  if (log == nullptr) return;
  std::string s = "SHAPE NOT FOUND: <";
  s.append(shapeName).append("> expeced in ").append(fileName).append(" \r\n");
  log->Write(s);
}

void LogUnknownInfCommand(LoadLogSink *log, std::string_view token) {
  if (log == nullptr) return;
  std::string s = "ERROR INF command <";
  s.append(token).append("> is unknown or no longer supported.\r\n");
  log->Write(s);
}

void LogInfParamCount(LoadLogSink *log, std::string_view command, std::string_view rest, int n) {
  LogSinkParamCount(log, command, rest, n);
}

void LogInfParamCountRange(LoadLogSink *log, std::string_view command, std::string_view rest, int min,
                           int max) {
  if (log == nullptr) return;
  std::string s = "LINE: ";
  s.append(command).append(" ").append(rest);
  s += "\t\tERROR INF command requires " + std::to_string(min) + " to " + std::to_string(max) +
       " parameters.\r\n";
  log->Write(s);
}

void LogInfIntRange(LoadLogSink *log, std::string_view command, std::string_view rest, std::string_view name,
                    int value, int min, int max) {
  // The caller has already compared the value with its limits; this only reports. A value of 7
  // with limits 0 and 5 ends in "with value 7 out of valid range [0..5]".
  if (log == nullptr) return;
  std::string s = "LINE ";
  s.append(command).append(" ").append(rest).append("\t\tERROR parameter ").append(name);
  s += " with value " + std::to_string(value) + " out of valid range [" + std::to_string(min) + ".." +
       std::to_string(max) + "]\r\n";
  log->Write(s);
}

void LogInfFloatRange(LoadLogSink *log, std::string_view command, std::string_view rest, std::string_view name,
                      double value, double min, double max) {
  LogSinkFloatRange(log, command, rest, name, value, min, max);
}
