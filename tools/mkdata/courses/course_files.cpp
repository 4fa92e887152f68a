// The sample courses on disk: for each course of the built-in table a folder
// under DATA\COURSES with its hole archives "H%02d.HBF", "COURSE.DAT" and
// "GUID.DAT" (the descriptions and art come from course_art.cpp).
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "course/course_catalogue.h"
#include "courses/course_gen.h"
#include "mkdata.h"
#include "pack/pack.h"
#include "sys/datafolders.h"
#include "sys/util/des.h"

namespace {

bool WriteText(const std::filesystem::path &file, const std::string &text, std::string &error) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) error = file.string() + ": cannot write";
  return static_cast<bool>(out);
}

std::string HoleName(int hole, const char *extension) {
  char name[16];
  std::snprintf(name, sizeof name, "H%02d%s", hole, extension);
  return name;
}

// Lines 24-30 of each course's description (line 23 is the table's second
// line). The course screen wraps the lines together into a strip 355 pixels
// wide and four lines deep above the help line, so each course says what it
// is in a few short sentences.
const std::vector<std::string> &DescriptionLines(const char *folder) {
  static const std::vector<std::string> range = {
      "A long tee for the driver and the woods,",
      "a pitching ground with flags at every distance",
      "and a chipping green ringed by bunkers.",
  };
  static const std::vector<std::string> harrow = {
      "A brook crosses the course four times on its way to the lake.",
      "The greens are large and gently sloped:",
      "keep something back for the last three holes.",
  };
  static const std::vector<std::string> saltmarsh = {
      "The wind off the bay decides every round here.",
      "Low running shots find the firm greens",
      "more often than high ones.",
  };
  const std::string name = folder;
  return name == "RANGE" ? range : name == "HARROW" ? harrow : saltmarsh;
}

// Lines 1-20: par and length of holes 1-18, then of the front and back
// nines; 21: the card's total; 22: the name; 23-30: the description.
std::string CourseDat(const SampleCourse &course, const BuiltInCourse &table) {
  std::string text;
  int par[2] = {}, yards[2] = {};
  for (int hole = 1; hole <= kCourseHoles; ++hole) {
    int p = 0, y = 0;
    if (hole <= static_cast<int>(course.holes.size())) {
      p = course.holes[static_cast<size_t>(hole - 1)].par;
      y = course.holes[static_cast<size_t>(hole - 1)].yards;
    }
    par[hole > 9] += p;
    yards[hole > 9] += y;
    text += std::to_string(p) + " " + std::to_string(y) + "\r\n";
  }
  for (int k = 0; k < 2; ++k) text += std::to_string(par[k]) + " " + std::to_string(yards[k]) + "\r\n";
  text += "Par " + std::to_string(par[0] + par[1]) + ", " + std::to_string(yards[0] + yards[1]) + " yards\r\n";
  text += std::string(table.name) + "\r\n";
  text += std::string(table.secondLine) + "\r\n";
  for (const std::string &line : DescriptionLines(course.folder)) text += line + "\r\n";
  return text;
}

bool WriteCourse(const std::filesystem::path &root, const SampleCourse &course, std::string &error) {
  const BuiltInCourse *table = FindBuiltInCourse(course.folder);
  if (table == nullptr) {
    error = std::string(course.folder) + " is not a built-in course";
    return false;
  }
  const std::filesystem::path folder = root / gDataFolderName / gCoursesFolderName / course.folder;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = folder.string() + ": " + ec.message();
    return false;
  }
  for (int hole = 1; hole <= static_cast<int>(course.holes.size()); ++hole) {
    const BuiltHole h = BuildSampleHole(course, hole);
    std::string problem;
    if (!CheckSampleHole(h, problem)) {
      error = std::string(course.folder) + " hole " + std::to_string(hole) + ": " + problem;
      return false;
    }
    // Hole 5 of the parkland course has two more layouts to choose from;
    // an archive's members are named by the archive's own base name.
    std::vector<std::string> bases = {HoleName(hole, "")};
    if (course.style == 1 && hole == 5) bases.insert(bases.end(), {"H052", "H053"});
    for (const std::string &base : bases) {
      const std::vector<ArchiveMember> members = {
          {base + ".MIS", h.MissionHeader()}, {base + ".QZH", h.HeightBytes()},  {base + ".QF1", h.CellBytes()},
          {base + ".QF2", h.LodCellBytes(2)}, {base + ".QF4", h.LodCellBytes(4)}, {base + ".QF8", h.LodCellBytes(8)},
          {base + ".QMD", h.maskData},        {base + ".QMT", h.patches},        {base + ".QMB", h.lodPatches},
          {base + ".QM2", h.maskOffsets},
      };
      if (!WriteArchiveFile(folder / (base + ".HBF"), ArchiveForm::kFull, members, error)) return false;
    }
  }
  if (!WriteText(folder / kCourseDatFile, CourseDat(course, *table), error)) return false;
  // The practice file: the front end needs it readable; its contents are
  // the course's practice notes.
  if (!WriteText(folder / gPracticeFileName,
                 std::string(table->name) + " practice\r\n" + std::to_string(course.holes.size()) + " holes\r\n",
                 error))
    return false;
  if (course.holes.size() == static_cast<size_t>(kCourseHoles)) {
    std::string ids;
    for (int k = 0; k <= kCourseHoles; ++k) ids += BuiltInCourseGuidText(*table, k);
    const std::string key = CourseIdentityKey();
    DesEncrypt(key.c_str(), ids.data(), ids.size());
    if (!WriteText(folder / kGuidDatFile, ids, error)) return false;
  }
  return true;
}

bool WriteSampleCourses(const std::filesystem::path &root, std::string &error) {
  for (const SampleCourse &course : SampleCourses())
    if (!WriteCourse(root, course, error)) return false;
  return true;
}

}  // namespace

MKDATA_WRITER("sample courses", 20, WriteSampleCourses);
