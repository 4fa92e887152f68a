/*
 * Builds course folders on a pretend hard disk and disc, then checks which of them the course
 * catalogue lists, what each record holds and when a course counts as installed. Two text builders
 * make the COURSE.DAT and encrypted GUID.DAT contents, and the fixture writes them into folders
 * before the catalogue is built, since a build sees only what is on the disks at that moment. The
 * catalogue is shared by the whole process, so each fixture test frees it at the end. The GUID
 * text parser is checked separately, without any files.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "course/course_catalogue.h"
#include "course_files/course_files_fixture.h"
#include "sys/util/des.h"

namespace {

std::string CourseDatText(int lines, const std::string &name = "Test Links", const std::string &second = "Second") {
  std::string t;
  for (int i = 1; i <= 20 && i <= lines; ++i) t += "4 400\r\n\r\n";  // empty lines do not count
  if (lines >= 21) t += "Par 72\r";
  if (lines >= 22) t += name + "\n";
  if (lines >= 23) t += second + "\r\n";
  return t;
}

// "GUID.DAT" for a course whose identifiers end in the given byte.
std::string GuidDat(uint8_t tag, size_t bytes = kGuidDatBytes) {
  // The identifier for k = 0 is the course's own and those from 1 up belong to the holes. Each
  // takes 38 characters as text, braces and dashes included.
  std::string ids;
  for (int k = 0; k <= kCourseHoles; ++k) {
    uint8_t g[16];
    for (int i = 0; i < 16; ++i) g[i] = static_cast<uint8_t>(i * 17 + k);
    // The tag replaces the last byte of each identifier, so a test can tell which copy of a course
    // was read.
    g[15] = tag;
    ids += GuidText(g);
  }
  const std::string key = CourseIdentityKey();
  DesEncrypt(key.c_str(), ids.data(), ids.size());
  // Resized only after encryption, so a file of the wrong length differs from a good one by
  // nothing but a missing or an added byte at its end.
  ids.resize(bytes, 'x');
  return ids;
}

class Catalogue : public CourseFilesTest {
 protected:
  void SetUp() override {
    CourseFilesTest::SetUp();
    // Each test starts with an empty program folder spec; a test that needs it filled calls
    // SetUpDataFolders itself.
    gProgramFolderSpec = JW_FileSpec{};
  }
  void TearDown() override {
    // Without this the next test would find a catalogue already there, and NoCatalogueAnswersFour
    // depends on there being none.
    FreeCourseCatalogue();
    CourseFilesTest::TearDown();
  }
  std::filesystem::path HdCourse(const std::string &name) { return hd_ / "DATA" / "COURSES" / name; }
  std::filesystem::path DiscCourse(const std::string &name) { return disc_ / "MORVEK" / "DATA" / "COURSES" / name; }
  // A negative guidBytes writes no GUID.DAT at all, while other values give its exact length. The
  // course name comes from the folder, as in "Mine Links".
  void MakeCourse(const std::filesystem::path &dir, int lines, long guidBytes, uint8_t tag = 1) {
    Write(dir / "COURSE.DAT", CourseDatText(lines, dir.filename().string() + " Links"));
    if (guidBytes >= 0) Write(dir / "GUID.DAT", GuidDat(tag, static_cast<size_t>(guidBytes)));
  }
  // A folder that isn't found gives index -1, which a built catalogue answers with the range's
  // record, so a misspelt name shows up as RANGE and not as an empty record.
  CourseRecord Record(const char *folder) {
    CourseRecord r{};
    GetCourseRecord(FindCourseByName(folder), &r);
    return r;
  }
};

TEST_F(Catalogue, ListsBuiltInAndFoundCoursesOnceWithRangeApart) {
  MakeCourse(HdCourse("Mine"), 23, kGuidDatBytes, 1);
  MakeCourse(DiscCourse("MINE"), 23, kGuidDatBytes, 2);  // also on the disc
  MakeCourse(DiscCourse("DISCONLY"), 23, kGuidDatBytes, 3);
  MakeCourse(HdCourse("RANGE"), 23, -1);
  InsertDisc("COURSES2");
  ASSERT_EQ(BuildCourseCatalogue(), 0);

  // The program's own courses, then the courses found: once each.
  EXPECT_EQ(GetCourseCount(), kBuiltInCourseCount - 1 + 2);
  for (const char *name : {"HARROW", "SALTMARSH", "MINE", "DISCONLY"}) EXPECT_NE(FindCourseByName(name), -1) << name;
  const CourseRecord mine = Record("mine");
  EXPECT_STREQ(mine.folderName, "MINE");
  EXPECT_STREQ(mine.volumeLabel, "QRL3D");  // the hard disk's copy wins
  EXPECT_STREQ(mine.courseName, "Mine Links");
  EXPECT_STREQ(mine.secondLine, "Second");
  // Tag 1 was written on the hard disk and tag 2 on the disc, so the identifiers come from the
  // same copy as the label.
  EXPECT_EQ(mine.courseGuid[15], 1);
  // Byte 0 of an identifier is 0 × 17 + k, and hole index 17 is k = 18 because k = 0 went to the
  // course.
  EXPECT_EQ(mine.holeGuids[17][0], 17 * 0 + 18);
  EXPECT_STREQ(Record("DISCONLY").volumeLabel, "COURSES2");
  EXPECT_FALSE(IsBuiltInCourseIdentifier(mine));
  EXPECT_TRUE(IsBuiltInCourseIdentifier(Record("HARROW")));

  // The range is the default record: found at the count, and given for any
  // index outside the catalogue.
  const int32_t count = GetCourseCount();
  EXPECT_EQ(FindCourseByName("Range"), count);
  for (int32_t index : {-1, count, count + 5}) {
    CourseRecord r{};
    ASSERT_EQ(GetCourseRecord(index, &r), 0);
    EXPECT_STREQ(r.folderName, "RANGE");
    EXPECT_STREQ(r.courseName, "RANGE Links");  // read from its folder
  }
  EXPECT_EQ(FindCourseByName("NOWHERE"), -1);
  EXPECT_FALSE(IsCourseInCatalogue("NOWHERE"));
}

TEST_F(Catalogue, LeavesOutFoldersWithBadFiles) {
  MakeCourse(HdCourse("GOOD"), 23, kGuidDatBytes);
  MakeCourse(HdCourse("SHORTDAT"), 22, kGuidDatBytes);  // no line 23
  MakeCourse(HdCourse("GUID721"), 23, kGuidDatBytes - 1);
  MakeCourse(HdCourse("GUID723"), 23, kGuidDatBytes + 1);
  MakeCourse(HdCourse("NOGUID"), 23, -1);  // not built in: needs one
  Write(HdCourse("NODAT") / "GUID.DAT", GuidDat(1));
  MakeCourse(HdCourse("HARROW"), 23, -1);  // built in: the table has its identifiers
  ASSERT_EQ(BuildCourseCatalogue(), 0);
  EXPECT_NE(FindCourseByName("GOOD"), -1);
  for (const char *name : {"SHORTDAT", "GUID721", "GUID723", "NOGUID", "NODAT"})
    EXPECT_EQ(FindCourseByName(name), -1) << name;
  // Only GOOD adds to the count: HARROW's folder is accepted without a GUID.DAT but is already
  // among the built-in courses.
  EXPECT_EQ(GetCourseCount(), kBuiltInCourseCount - 1 + 1);
}

TEST_F(Catalogue, LongTextsAreCutToTheirFields) {
  const std::string longName(400, 'n');
  Write(HdCourse("LONG") / "COURSE.DAT", CourseDatText(23, longName, std::string(300, 's')));
  Write(HdCourse("LONG") / "GUID.DAT", GuidDat(1));
  Write(HdCourse("LONG") / "DISK.DAT", std::string(700, 'd') + "\r\nsecond line\r\n");
  Write(HdCourse("SHORT") / "COURSE.DAT", CourseDatText(23));
  Write(HdCourse("SHORT") / "GUID.DAT", GuidDat(1));
  Write(HdCourse("SHORT") / "DISK.DAT", "Course Disc 2\r\n");
  ASSERT_EQ(BuildCourseCatalogue(), 0);
  const CourseRecord r = Record("LONG");
  EXPECT_EQ(std::strlen(r.courseName), 259u);
  EXPECT_EQ(std::strlen(r.secondLine), 259u);
  // The limit covers the whole prompt, the leading insert-disc text included, so the 700
  // characters from DISK.DAT lose more than their own excess.
  EXPECT_EQ(std::strlen(r.discPrompt), 519u);
  EXPECT_EQ(std::string(r.discPrompt).rfind(gInsertCourseCdStr, 0), 0u);
  EXPECT_EQ(std::string(Record("SHORT").discPrompt), gInsertCourseCdStr + "Course Disc 2");
  EXPECT_STREQ(Record("HARROW").discPrompt, GetInsertDiscText("HARROW"));  // no DISK.DAT
}

TEST_F(Catalogue, NoCatalogueAnswersFour) {
  CourseRecord r{};
  EXPECT_EQ(GetCourseRecord(0, &r), 4);
  EXPECT_EQ(GetCourseCount(), 0);
  // Even the range, which a built catalogue finds at its count, is unknown here.
  EXPECT_EQ(FindCourseByName("RANGE"), -1);
  // Allocating alone succeeds but lists nothing; the courses come with the build.
  EXPECT_EQ(AllocCourseCatalogue(), 0);
  EXPECT_EQ(GetCourseCount(), 0);
}

TEST_F(Catalogue, InstalledMeansHoleOneAndCourseDatOnSomeDisk) {
  SetUpDataFolders();  // the program folder (the data folders may be missing)
  ASSERT_EQ(BuildCourseCatalogue(), 0);
  const int32_t harrow = FindCourseByName("HARROW");
  EXPECT_TRUE(IsCourseNotInstalled(harrow));
  Write(DiscCourse("HARROW") / "H01.HNF", "END\r\n");
  Write(DiscCourse("HARROW") / "COURSE.DAT", CourseDatText(23));
  InsertDisc();
  // The catalogue is not rebuilt between these steps, so the answer must come from the disks as
  // they are at each call.
  EXPECT_FALSE(IsCourseNotInstalled(harrow));
  RemoveDisc();
  EXPECT_TRUE(IsCourseNotInstalled(harrow));
  Write(HdCourse("HARROW") / "H01.HNF", "END\r\n");
  EXPECT_TRUE(IsCourseNotInstalled(harrow));  // not complete without COURSE.DAT
  Write(HdCourse("HARROW") / "COURSE.DAT", CourseDatText(23));
  EXPECT_FALSE(IsCourseNotInstalled(harrow));
  // The game's own answers are back afterwards.
  EXPECT_FALSE(static_cast<bool>(GetDataFolderServices().currentCourseFolder));
}

TEST_F(Catalogue, RebuildsWhenTheLookupAsks) {
  ConnectCourseCatalogue();
  ASSERT_TRUE(static_cast<bool>(GetDataFolderServices().rebuildCourseCatalogue));
  // The folder is made after connecting, so only a rebuild through the service can find it.
  MakeCourse(HdCourse("LATE"), 23, kGuidDatBytes);
  GetDataFolderServices().rebuildCourseCatalogue();
  EXPECT_NE(FindCourseByName("LATE"), -1);
  // Takes the catalogue's callback out again, so that later tests don't start with it connected.
  SetDataFolderServices({});
}

TEST_F(Catalogue, AuthorTextFromEitherFile) {
  JW_FileSpec spec{};
  JW_GetAppFolderSpec(&spec);
  JW_AppendFolder(&spec, "|DATA|COURSES|A");
  char buffer[512];
  std::filesystem::create_directories(HdCourse("A"));
  // The folder exists but holds neither file, which gives 0.
  EXPECT_EQ(ReadCourseAuthor(&spec, buffer), 0);
  Write(HdCourse("A") / "AUTHOR.TXT", std::string(600, 'a'));
  ASSERT_EQ(ReadCourseAuthor(&spec, buffer), 1);
  // 600 characters are cut to 511, leaving room for the terminator in the 512-byte buffer.
  EXPECT_EQ(std::strlen(buffer), 511u);
  // AUTHOR.TXT is still there, so this also shows that AUTHOR.DAT is preferred.
  Write(HdCourse("A") / "AUTHOR.DAT", "Designed by us");
  ASSERT_EQ(ReadCourseAuthor(&spec, buffer), 1);
  EXPECT_STREQ(buffer, "Designed by us");
}

// The first three groups are stored low byte first, so 00112233 becomes 33 22 11 00, while the
// last eight bytes keep their written order. In the bad-digit case 44 has already gone to byte 5
// when G5 stops the parse, and byte 4 stays 0.
TEST(GuidText, ParsesTheUsualFormAndStopsAtTheFirstError) {
  struct Case {
    const char *text;
    uint8_t bytes[16];
  } cases[] = {
      {"{00112233-4455-6677-8899-AABBCCDDEEFF}",
       {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}},
      {"{00112233-4455-6677-8899-aabbccddeeff}",
       {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}},
      {"00112233-4455-6677-8899-AABBCCDDEEFF}", {}},                         // no opening brace
      {"{00112233-44G5-6677-8899-AABBCCDDEEFF}", {0x33, 0x22, 0x11, 0x00, 0, 0x44}},  // bad digit
      {"{00112233:4455-6677-8899-AABBCCDDEEFF}", {0x33, 0x22, 0x11, 0x00}},  // wrong joint
      {"{00112233-4455", {0x33, 0x22, 0x11, 0x00, 0x55, 0x44}},             // cut short
      {"", {}},
  };
  for (const Case &c : cases) {
    uint8_t out[16];
    // Filled with a value no failing case expects, so the comparison also proves that the parser
    // zeroes the bytes it never reaches.
    std::memset(out, 0xEE, sizeof out);
    ParseGuid(c.text, out);
    EXPECT_EQ(0, std::memcmp(out, c.bytes, 16)) << c.text;
  }
  const uint8_t g[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  uint8_t back[16];
  ParseGuid(GuidText(g), back);
  EXPECT_EQ(0, std::memcmp(g, back, 16));
  EXPECT_EQ(HexByte("7F"), 0x7F);
  EXPECT_EQ(HexByte("7f"), -1);  // callers upper-case first
}

}  // namespace
