// The course file tests' scratch drives (the file tests' fixture) with
// helpers that write course folders and hole archives the way the data tool
// does.
#pragma once

#include <string>
#include <vector>

#include "course/holes/hole_builder.h"
#include "course/holes/hole_files.h"
#include "course/holes/load_log_sink.h"
#include "files/files_fixture.h"
#include "pack/pack.h"
#include "sys/datafolders.h"

class CourseFilesTest : public FilesFixture {
 protected:
  void TearDown() override {
    FreeHoleData();
    SetHoleObjectQuery(nullptr);
    FilesFixture::TearDown();
  }

  // The members of a built hole under the archive's base name.
  static std::vector<ArchiveMember> HoleMembers(const BuiltHole &h, const std::string &base = "H07") {
    return {{base + ".MIS", h.MissionHeader()}, {base + ".QZH", h.HeightBytes()},
            {base + ".QF1", h.CellBytes()},     {base + ".QF2", h.LodCellBytes(2)},
            {base + ".QF4", h.LodCellBytes(4)}, {base + ".QF8", h.LodCellBytes(8)},
            {base + ".QMD", h.maskData},        {base + ".QMT", h.patches},
            {base + ".QMB", h.lodPatches},      {base + ".QM2", h.maskOffsets}};
  }
  std::filesystem::path CourseDir() const { return hd_ / "DATA" / "COURSES" / "TEST"; }
  void WriteHole(const std::vector<ArchiveMember> &members, const std::string &file = "H07.HBF") {
    std::string error;
    ASSERT_TRUE(WriteArchiveFile(CourseDir() / file, ArchiveForm::kFull, members, error)) << error;
  }
  JW_FileSpec CourseSpec() {
    JW_FileSpec s{};
    JW_GetAppFolderSpec(&s);
    JW_AppendFolder(&s, "|DATA|COURSES|TEST");
    return s;
  }
  // Loads "H07.HBF" (or another) of the test course with the log collected.
  int16_t Load(int16_t &pin, bool allPins = false, bool hardware3D = false, bool checkOnly = false,
               bool special = false, const char *name = "H07.HBF") {
    CourseLoadContext context{};
    context.log = &log;
    JW_FileSpec spec = CourseSpec();
    return LoadHoleFiles(&spec, name, hardware3D, allPins, &pin, special, &context, checkOnly);
  }

  CollectingLogSink log;
};
