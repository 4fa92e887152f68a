// Scratch drives for the course load tests with helpers that write course
// files the way the data tool does.
#pragma once

#include <string>
#include <vector>

#include "course/course_graphics.h"
#include "course/holes/hole_inf.h"
#include "course/holes/load_log_sink.h"
#include "courses/course_art.h"
#include "files/files_fixture.h"
#include "pack/pack.h"

class CourseLoadTest : public FilesFixture {
 protected:
  void SetUp() override {
    FilesFixture::SetUp();
    JW_GetAppFolderSpec(&root_);
    context.rootSpec = &root_;
    context.log = &log;
  }
  void TearDown() override {
    FreeCourseGraphics();
    ResetHoleGlobals();
    FilesFixture::TearDown();
  }
  JW_FileSpec Folder(const char *path) {
    JW_FileSpec s = root_;
    JW_AppendFolder(&s, path);
    return s;
  }
  // Writes a description into DATA\COURSES\TEST and reads it with the parser.
  int16_t Parse(const std::string &text) {
    Write(hd_ / "DATA" / "COURSES" / "TEST" / "H01.HNF", text);
    JW_FileSpec folder = Folder("|DATA|COURSES|TEST");
    ArchiveTextReader *reader = ArchiveTextReader::Open(&folder, "H01.HNF", false);
    if (reader == nullptr) return -1;
    return ParseHoleInf(reader, &context);
  }
  static std::string Bytes(const std::vector<uint8_t> &b) { return {b.begin(), b.end()}; }
  static std::string Brush8(const ShapeImageSpec &s) { return Bytes(BrushFile(s, ClutChunk(42, ObjectPalette()))); }

  JW_FileSpec root_{};
  CollectingLogSink log;
  CourseLoadContext context{};
};
