/*
 * Checks the exact text of each load log line and how the log file is made. The writers take a
 * sink, so the first test gathers their lines in memory with a CollectingLogSink, while the second
 * sends them through OpenLoadLog into a file and reads it back after CloseLoadLog. A null sink is
 * allowed and drops the line.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "course/holes/load_log.h"
#include "course_files/course_files_fixture.h"

namespace {

// The struct starts zeroed and each copy leaves the last byte alone, so a name that is too long is
// cut but stays terminated.
JW_FileSpec Spec(const char *label, const char *folder) {
  JW_FileSpec s{};
  std::strncpy(s.volumeLabel, label, sizeof s.volumeLabel - 1);
  std::strncpy(s.folder, folder, sizeof s.folder - 1);
  return s;
}

TEST(LoadLogWriters, EveryWriterHasItsExactLine) {
  const JW_FileSpec spec = Spec("QRL3D", "\\DATA\\COURSES\\HARROW");
  struct Case {
    std::function<void(LoadLogSink *)> write;
    const char *line;
  } cases[] = {
      {[](LoadLogSink *l) { LogLine(l, "ERROR: Hole data needs to be reprocessed since its using old data.\n"); },
       "ERROR: Hole data needs to be reprocessed since its using old data.\n.\r\n"},
      {[](LoadLogSink *l) { LogLoadError(l, "H01.QZH", 28); }, "JW_ERROR: 28 while loading H01.QZH.\r\n"},
      {[&](LoadLogSink *l) { LogFileNotFound(l, &spec, "H01.QMT"); },
       "FILE NOT FOUND: <H01.QMT> vol: <QRL3D> path: <\\DATA\\COURSES\\HARROW> \r\n"},
      {[](LoadLogSink *l) { LogShapeNotFound(l, "flag3", "pin.fsh"); }, "SHAPE NOT FOUND: <flag3> expeced in pin.fsh \r\n"},
      {[](LoadLogSink *l) { LogUnknownInfCommand(l, "SKYBOX"); },
       "ERROR INF command <SKYBOX> is unknown or no longer supported.\r\n"},
      {[](LoadLogSink *l) { LogInfParamCount(l, "TREE", "1 2", 3); },
       "LINE: TREE 1 2\t\tERROR INF command requires 3 parameters.\r\n"},
      {[](LoadLogSink *l) { LogInfParamCountRange(l, "SKY", "a", 2, 4); },
       "LINE: SKY a\t\tERROR INF command requires 2 to 4 parameters.\r\n"},
      {[](LoadLogSink *l) { LogInfIntRange(l, "SHADE", "40", "shade", 40, 0, 15); },
       "LINE SHADE 40\t\tERROR parameter shade with value 40 out of valid range [0..15]\r\n"},
      {[](LoadLogSink *l) { LogInfFloatRange(l, "LIGHT", "1.5", "angle", 1.5, 0.0, 1.0); },
       "LINE: LIGHT 1.5\t\tERROR parameter angle with value 1.500000 out of valid range [0.000000..1.000000]\r\n"},
  };
  for (const Case &c : cases) {
    CollectingLogSink log;
    c.write(&log);
    ASSERT_EQ(log.lines.size(), 1u) << c.line;
    EXPECT_EQ(log.lines[0], c.line);
    c.write(nullptr);  // no log: nothing happens
  }
  CollectingLogSink log;
  // LogLine adds three characters, a full stop and the line end. 253 + 3 = 256 is too long and the
  // line is dropped whole, while 252 + 3 = 255 just fits.
  LogLine(&log, std::string(253, 'x'));
  LogLine(&log, std::string(252, 'x'));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].size(), 255u);
}

class LoadLogFile : public CourseFilesTest {};

TEST_F(LoadLogFile, IsCreatedAnewThroughTheFileLayer) {
  JW_FileSpec root{};
  ASSERT_EQ(JW_GetAppFolderSpec(&root), 0);
  // Text left from an earlier run must be gone afterwards, which tells creating the file anew from
  // appending to it.
  Write(hd_ / kLoadLogName, "old lines\r\n");
  LoadLogSink *log = OpenLoadLog(&root, kLoadLogName);
  ASSERT_NE(log, nullptr);
  LogLoadError(log, "H01.HBF", 7);
  LogUnknownInfCommand(log, "FOG");
  CloseLoadLog(log);
  EXPECT_EQ(Read(hd_ / kLoadLogName),
            "JW_ERROR: 7 while loading H01.HBF.\r\nERROR INF command <FOG> is unknown or no longer supported.\r\n");
  // A folder that does not exist gives a null log, which the writers accept.
  JW_FileSpec missing = root;
  JW_AppendFolder(&missing, "NOFOLDER");
  EXPECT_EQ(OpenLoadLog(&missing, kLoadLogName), nullptr);
}

}  // namespace
