// The course selection on the sample catalogue the data tool wrote: by name,
// by index and from an event; the 810-byte form through a file and memory,
// and the forms it refuses.
#include "game/flow/course_selection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "course/course_catalogue.h"
#include "platform/files_fs.h"
#include "sys/datafolders.h"

namespace {

class CourseSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *program = std::getenv("QRL_PROGRAM_DIR");
    if (!program) GTEST_SKIP() << "no program folder given";
    scratch_ = std::filesystem::temp_directory_path() / ("qrl_selection_" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch_);
    PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, program, "QRL3D"},
                        {'E', PlatRootKind::Fixed, scratch_.string(), "SCRATCH"}});
    PLAT_FilesForgetAll();
    SetUpDataFolders();
    ASSERT_EQ(BuildCourseCatalogue(), 0);
    harrow_ = FindCourseByName("HARROW");
    saltmarsh_ = FindCourseByName("SALTMARSH");
    ASSERT_GE(harrow_, 0);
    ASSERT_GE(saltmarsh_, 0);
  }
  void TearDown() override {
    FreeCourseCatalogue();
    PLAT_FilesSetRoots({});
    PLAT_FilesForgetAll();
    std::filesystem::remove_all(scratch_);
  }
  JW_FileSpec Scratch() {
    JW_FileSpec s{};
    JW_SetVolumeLabel(&s, "SCRATCH");
    JW_SetFolder(&s, "\\");
    return s;
  }
  // A form written from a selection, with bytes changed.
  static void FormOf(const CourseSelection &s, uint8_t form[kCourseSelectionFormBytes]) { s.Pack(form); }

  std::filesystem::path scratch_;
  int32_t harrow_ = -1, saltmarsh_ = -1;
};

TEST_F(CourseSelectionTest, SelectsByNameByIndexAndFromAnEvent) {
  CourseSelection s;
  ASSERT_TRUE(s.SetCurrentCourse(0, "HARROW"));
  EXPECT_EQ(s.courseIndex, harrow_);
  EXPECT_STREQ(s.courseFullName, "HARROW");
  EXPECT_STREQ(s.courseText3, "Harrow Glen");
  EXPECT_EQ(s.courseMissing, 0u);

  // An unknown name marks the course missing and keeps the selection.
  EXPECT_FALSE(s.SetCurrentCourse(0, "NOSUCHCOURSE"));
  EXPECT_FALSE(s.SetCurrentCourse(0, nullptr));
  EXPECT_EQ(s.courseMissing, 1u);
  EXPECT_EQ(s.courseIndex, harrow_);
  EXPECT_STREQ(s.courseFullName, "HARROW");

  ASSERT_TRUE(s.LoadCourseNames(static_cast<uint16_t>(saltmarsh_)));
  EXPECT_EQ(s.courseIndex, saltmarsh_);
  EXPECT_STREQ(s.courseFullName, "SALTMARSH");
  CourseRecord record;
  ASSERT_EQ(GetCourseRecord(saltmarsh_, &record), 0);
  EXPECT_EQ(std::memcmp(s.courseGuid, record.courseGuid, 16), 0);

  // A four-round event on its second course.
  EventDescriptor event{};
  std::strcpy(event.name, "Autumn Classic");
  event.rounds = 4;
  event.resolvedCount = 2;
  event.resolved[0] = harrow_;
  event.resolved[1] = saltmarsh_;
  s.currentHole = 12;
  s.currentPlayer = 2;
  s.pinSet = 3;
  ASSERT_TRUE(s.InitFromSchedule(&event));
  EXPECT_EQ(s.roundCount, 4);
  EXPECT_EQ(s.holeCount, 18);
  EXPECT_EQ(s.firstHole, 0);
  EXPECT_EQ(s.currentHole, 0);
  EXPECT_EQ(s.currentPlayer, 0);
  EXPECT_EQ(s.pinSet, 0);
  EXPECT_EQ(s.courseMissing, 0u);
  EXPECT_EQ(s.courseIndex, harrow_);
  EXPECT_STREQ(s.courseDescriptor.name, "Autumn Classic");
  EXPECT_EQ(event.GetCourseForRound(3), saltmarsh_);
  // Six rounds from an event are kept as they are.
  event.rounds = 6;
  s.InitFromSchedule(&event);
  EXPECT_EQ(s.roundCount, 6);
  // No event clears the held one.
  s.InitFromSchedule(nullptr);
  EXPECT_EQ(s.courseDescriptor.name[0], '\0');
  EXPECT_EQ(s.roundCount, 6);

  // Any installed course: the stored one, else the first.
  CourseSelection any;
  std::strcpy(any.courseFullName, "GONE");
  SelectCourse(any);
  EXPECT_EQ(any.courseIndex, 0);
  EXPECT_EQ(any.courseMissing, 1u);
  any.LoadCourseNames(static_cast<uint16_t>(saltmarsh_));
  SelectCourse(any);
  EXPECT_EQ(any.courseIndex, saltmarsh_);
}

TEST_F(CourseSelectionTest, FormGoesThroughAFileAndBackEqual) {
  CourseSelection s;
  ASSERT_TRUE(s.SetCurrentCourse(0, "SALTMARSH"));
  s.roundCount = 3;
  s.firstHole = 9;
  s.holeCount = 9;
  s.pinSet = 2;
  s.currentRound = 1;
  s.currentHole = 14;
  s.currentPlayer = 3;

  JW_FileSpec spec = Scratch();
  JW_FileHandle h = kJW_NoFile;
  ASSERT_EQ(JW_OpenFile(&spec, "SEL.DAT", JW_OPEN_WRITE, &h), 0);
  ASSERT_EQ(s.WriteToFile(h), 0);
  JW_CloseFile(h);
  EXPECT_EQ(std::filesystem::file_size(scratch_ / "SEL.DAT"), kCourseSelectionFormBytes);

  CourseSelection back;
  ASSERT_EQ(JW_OpenFile(&spec, "SEL.DAT", JW_OPEN_READ, &h), 0);
  ASSERT_EQ(back.ReadFromFile(h), 0);
  JW_CloseFile(h);
  uint8_t a[kCourseSelectionFormBytes], b[kCourseSelectionFormBytes];
  s.Pack(a);
  back.Pack(b);
  EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
  EXPECT_EQ(back.courseIndex, saltmarsh_);
  EXPECT_STREQ(back.courseText4, s.courseText4);  // refreshed from the catalogue
  EXPECT_EQ(back.courseMissing, 0u);

  // A short file is a read error, the record untouched.
  ASSERT_EQ(JW_OpenFile(&spec, "SHORT.DAT", JW_OPEN_WRITE, &h), 0);
  JW_WriteFile(h, a, 100);
  JW_CloseFile(h);
  CourseSelection fresh;
  ASSERT_EQ(JW_OpenFile(&spec, "SHORT.DAT", JW_OPEN_READ, &h), 0);
  EXPECT_EQ(fresh.ReadFromFile(h), 28);
  JW_CloseFile(h);
  EXPECT_EQ(fresh.holeCount, 9);
  EXPECT_EQ(fresh.courseFullName[0], '\0');
}

TEST_F(CourseSelectionTest, ARemovedCourseLoadsMissingWithItsStoredTexts) {
  CourseSelection s;
  ASSERT_TRUE(s.SetCurrentCourse(0, "HARROW"));
  uint8_t form[kCourseSelectionFormBytes];
  FormOf(s, form);
  std::memcpy(form + 14, "REMOVED", 8);

  JW_FileSpec spec = Scratch();
  JW_FileHandle h = kJW_NoFile;
  ASSERT_EQ(JW_OpenFile(&spec, "GONE.DAT", JW_OPEN_WRITE, &h), 0);
  JW_WriteFile(h, form, sizeof form);
  JW_CloseFile(h);
  CourseSelection back;
  back.courseIndex = 7;
  ASSERT_EQ(JW_OpenFile(&spec, "GONE.DAT", JW_OPEN_READ, &h), 0);
  EXPECT_EQ(back.ReadFromFile(h), 0);
  JW_CloseFile(h);
  EXPECT_EQ(back.courseMissing, 1u);
  EXPECT_STREQ(back.courseFullName, "REMOVED");
  EXPECT_STREQ(back.courseText3, "Harrow Glen");
  EXPECT_EQ(back.courseIndex, 7);

  // From memory: an unknown course keeps courseIndex, a known one sets it.
  CourseSelection mem;
  mem.courseIndex = 5;
  JW_MemCursor in{form, form + sizeof form};
  EXPECT_EQ(mem.ReadFromMemory(&in), 0);
  EXPECT_EQ(mem.courseIndex, 5);
  EXPECT_EQ(in.pos, form + sizeof form);
  std::memcpy(form + 14, "HARROW\0", 8);
  in = {form, form + sizeof form};
  EXPECT_EQ(mem.ReadFromMemory(&in), 0);
  EXPECT_EQ(mem.courseIndex, harrow_);

  uint8_t out[kCourseSelectionFormBytes + 4];
  JW_MemCursor wr{out, out + sizeof out};
  EXPECT_EQ(mem.WriteToMemory(&wr), 0);
  EXPECT_EQ(wr.pos, out + kCourseSelectionFormBytes);
  EXPECT_EQ(std::memcmp(out, form, kCourseSelectionFormBytes), 0);
  // A cursor without room for the whole form is refused.
  JW_MemCursor tight{out, out + 809};
  EXPECT_NE(mem.WriteToMemory(&tight), 0);
  JW_MemCursor shortIn{form, form + 809};
  EXPECT_NE(mem.ReadFromMemory(&shortIn), 0);
}

TEST_F(CourseSelectionTest, RefusesFormsNoGameWrites) {
  CourseSelection s;
  ASSERT_TRUE(s.SetCurrentCourse(0, "HARROW"));
  struct Case {
    uint32_t offset;
    uint16_t value;
  } cases[] = {
      {6, 4},    // pin set
      {2, 18},   // first hole
      {10, 18},  // current hole
      {4, 0},    // hole count
      {4, 19},
      {12, 4},   // current player
      {0, 0},    // round count
      {0, 7},    // more rounds than any event has
      {8, 2},    // a round past the one after the last (1 round)
      {8, 0xFFFF},
      {2, 10},   // nine holes from the 11th run past the 18th
  };
  for (const Case &c : cases) {
    uint8_t form[kCourseSelectionFormBytes];
    s.Pack(form);
    form[c.offset] = static_cast<uint8_t>(c.value);
    form[c.offset + 1] = static_cast<uint8_t>(c.value >> 8);
    CourseSelection target;
    target.courseIndex = 9;
    JW_MemCursor in{form, form + sizeof form};
    EXPECT_EQ(target.ReadFromMemory(&in), kCourseFormRefused) << c.offset << " = " << c.value;
    EXPECT_EQ(target.courseIndex, 9);
    EXPECT_EQ(target.holeCount, 9);
    EXPECT_EQ(target.courseFullName[0], '\0');
  }

  // The round after the last is a tournament's play-off; nine holes from
  // the 10th end on the 18th.
  for (const Case &c : {Case{8, 1}, Case{2, 9}}) {
    uint8_t form[kCourseSelectionFormBytes];
    s.Pack(form);
    form[c.offset] = static_cast<uint8_t>(c.value);
    CourseSelection target;
    JW_MemCursor in{form, form + sizeof form};
    EXPECT_EQ(target.ReadFromMemory(&in), 0) << c.offset << " = " << c.value;
  }

  // Texts without their NUL end inside their fields.
  uint8_t form[kCourseSelectionFormBytes];
  s.Pack(form);
  std::memset(form + 14, 'A', 3 * 260);
  CourseSelection target;
  JW_MemCursor in{form, form + sizeof form};
  ASSERT_EQ(target.ReadFromMemory(&in), 0);
  EXPECT_EQ(std::strlen(target.courseFullName), 259u);
  EXPECT_EQ(std::strlen(target.courseText2), 259u);
  EXPECT_EQ(std::strlen(target.courseText3), 259u);
  EXPECT_EQ(target.courseMissing, 0u);  // the memory form never marks it
}

TEST_F(CourseSelectionTest, AWrongCallAndAnEmptyCatalogueEndTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  CourseSelection s;
  EXPECT_EXIT(s.SetCurrentCourse(1, "HARROW"), ::testing::ExitedWithCode(1),
              "Code called SetCurrentCourse\\(\\) with courseFullName");
  FreeCourseCatalogue();
  EXPECT_EXIT(SelectCourse(s), ::testing::ExitedWithCode(1), "No courses were found");
}

}  // namespace
