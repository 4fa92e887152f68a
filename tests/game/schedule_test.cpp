// Schedules: the grammar of the schedule files (through the game text's
// keyword words), the event record's dates, courses and saved form, and the
// loaders on the files the data tool wrote.
#include "game/events/schedule.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "course/course_catalogue.h"
#include "game/events/field_io.h"
#include "game/events/token_reader.h"
#include "game/flow/course_selection.h"
#include "platform/files_fs.h"
#include "platform/platform.h"
#include "sys/datafolders.h"
#include "ui/game_text.h"

namespace fs = std::filesystem;

namespace {

// The sample program folder as drive C (its catalogue and texts loaded) and
// a scratch folder as drive E for the files a test writes.
class Schedules : public ::testing::Test {
 protected:
  // Later steps rest on earlier ones: the roots, then the data folders and catalogue, then the
  // game text. A schedule file's keywords are looked up in that text, so parsing needs the
  // language and gGameTextLookup set. The course indexes come last because they are positions in
  // the catalogue just built.
  void SetUp() override {
    const char *program = std::getenv("QRL_PROGRAM_DIR");
    if (!program) GTEST_SKIP() << "no program folder given";
    program_ = program;
    scratch_ = fs::temp_directory_path() / ("qrl_schedule_" + std::to_string(::getpid()));
    fs::create_directories(scratch_);
    Roots(program_);
    PLAT_ForceHeadless(true);
    // Takes the place of the message box: the text is collected and OK is returned. The lambda
    // captures nothing and reaches gReports only because that is static.
    PLAT_SetMessageBoxHook([](const char *, const char *text, uint32_t) {
      gReports.emplace_back(text ? text : "");
      return PLAT_IDOK;
    });
    // gReports outlives a single test, so it is emptied here, ahead of the steps below that might
    // already report something.
    gReports.clear();
    SetUpDataFolders();
    ASSERT_EQ(BuildCourseCatalogue(), 0);
    SetLanguage(1);
    gGameTextLookup = LookupGameText;
    harrow_ = FindCourseByName("HARROW");
    saltmarsh_ = FindCourseByName("SALTMARSH");
    ASSERT_GE(harrow_, 0);
    ASSERT_GE(saltmarsh_, 0);
  }
  // Runs after a skipped or broken-off SetUp as well. The global schedules are disposed of along
  // with the fixture's own because the loaders fill them and they would carry over into the next
  // test. The error_code form keeps a failed removal from throwing.
  void TearDown() override {
    Schedule::Dispose(&schedule_);
    for (JW_Handle *h : {&gCustomSchedule, &gSeasonSchedule, &gMultiCourseSchedule}) Schedule::Dispose(h);
    gGameTextLookup = nullptr;
    FreeAllStrings();
    FreeCourseCatalogue();
    PLAT_SetMessageBoxHook(nullptr);
    PLAT_FilesSetRoots({});
    PLAT_FilesForgetAll();
    std::error_code ignored;
    fs::remove_all(scratch_, ignored);
  }
  // Sets both drives at once. E stays the scratch folder whatever C is, so a test can move C
  // without losing sight of its own files.
  void Roots(const std::string &c) {
    PLAT_FilesSetRoots({{'C', PlatRootKind::Fixed, c, "QRL3D"}, {'E', PlatRootKind::Fixed, scratch_.string(), "SCRATCH"}});
    PLAT_FilesForgetAll();
  }
  // The label is the one Roots gives drive E, so files named through this spec lie directly in the
  // scratch folder.
  JW_FileSpec Scratch() {
    JW_FileSpec s{};
    JW_SetVolumeLabel(&s, "SCRATCH");
    JW_SetFolder(&s, "\\");
    return s;
  }
  // The events the text parses into (a fresh schedule each call).
  std::vector<EventDescriptor> Parsed(const std::string &text) {
    // The temporary stream closes at the end of the statement, so the reader opens a finished
    // file. The events are returned as copies while schedule_ stays filled until the next call,
    // which lets a test go on to query it by index or name.
    std::ofstream(scratch_ / "test.dat", std::ios::binary) << text;
    Schedule::Dispose(&schedule_);
    EXPECT_EQ(Schedule::Create(&schedule_), 0);
    TokenReader reader(0);
    JW_FileSpec spec = Scratch();
    EXPECT_EQ(reader.Open(&spec, "test.dat"), 0);
    EXPECT_EQ(Schedule::Parse(reader, &schedule_), 0);
    reader.Close();
    std::vector<EventDescriptor> events(static_cast<size_t>(Schedule::GetEventCount(&schedule_)));
    for (size_t i = 0; i < events.size(); ++i) Schedule::GetEvent(&schedule_, static_cast<int32_t>(i), &events[i]);
    return events;
  }
  // Each condition is a four-bit field. The defaults, with wind, fairway and green at 1 and the
  // rest at 0, make options 0x01010100, and a shift of 16 picks out the fairway's 1.
  static uint32_t Setting(const EventDescriptor &e, int shift) { return (e.options >> shift) & 15u; }

  static inline std::vector<std::string> gReports;
  std::string program_;
  fs::path scratch_;
  JW_Handle schedule_ = 0;
  int32_t harrow_ = -1, saltmarsh_ = -1;
};

struct Course {
  std::string name, disc;
  bool operator==(const Course &) const = default;
};
// Goes by courseCount, which includes courses the catalogue does not have; resolvedCount is the
// number that were found.
std::vector<Course> CoursesOf(const EventDescriptor &e) {
  std::vector<Course> out;
  for (int i = 0; i < e.courseCount; ++i) out.push_back({e.courseName[i], e.courseDiscName[i]});
  return out;
}

TEST_F(Schedules, SectionsNamesAndCourses) {
  struct Expected {
    std::string name;
    int32_t rounds, month, day;
    std::vector<Course> courses;
  };
  // Months count from 0 and days from 1, so March 14 is 2 and 14; a section that says nothing
  // keeps one round, month 0 and day 1. In the broken statement, Rounds meets the keyword Course
  // where a number belongs, and that token then starts Course = A/d/. Date = May has no day, so
  // the date keeps its defaults, and the Rounds behind it is still read as 3.
  struct Case {
    const char *what;
    std::string text;
    std::vector<Expected> events;
  } cases[] = {
      {"names differing in case: the first kept", "junk [Open] Course = A /d/ [OPEN] Course = B /d/",
       {{"Open", 1, 0, 1, {{"A", "d"}}}}},
      {"an empty header and a section without a course are dropped",
       "[ ] Course = A /d/\n[No Course] Rounds = 3\n[Kept] Course = A /d/", {{"Kept", 1, 0, 1, {{"A", "d"}}}}},
      {"rounds 7 and 0 are ignored", "[R] Rounds = 7 Rounds = 0 Course = A/d/", {{"R", 1, 0, 1, {{"A", "d"}}}}},
      {"rounds, month words and days", "[D] rounds = 4 Date = march / 14 Course = A/d/",
       {{"D", 4, 2, 14, {{"A", "d"}}}}},
      {"the header keeps inner and trailing blanks, at most 29 characters",
       "[  Two  Words ] Course = A/d/ [" + std::string(40, 'x') + "] Course = A/d/",
       {{"Two  Words ", 1, 0, 1, {{"A", "d"}}}, {std::string(29, 'x'), 1, 0, 1, {{"A", "d"}}}}},
      {"names between slashes and plain words keep their blanks",
       "[C] Course = /Two Words/ Disc One/ Course = HARROW / Sample Disc /",
       {{"C", 1, 0, 1, {{"Two Words", " Disc One"}, {"HARROW", " Sample Disc "}}}}},
      {"a sixth course is ignored",
       "[Six] Course = A/1/ Course = B/2/ Course = C/3/ Course = D/4/ Course = E/5/ Course = F/6/",
       {{"Six", 1, 0, 1, {{"A", "1"}, {"B", "2"}, {"C", "3"}, {"D", "4"}, {"E", "5"}}}}},
      {"a block in braces is skipped whole", "[N] Notes = { Rounds = 4 [Fake] Course = Z/z/ } Rounds = 2 Course = A/d/",
       {{"N", 2, 0, 1, {{"A", "d"}}}}},
      {"a broken statement's token starts the next", "[B] Rounds = Course = A/d/ Date = May Rounds = 3",
       {{"B", 3, 0, 1, {{"A", "d"}}}}},
      {"without the disc's slash the entry is dropped and its name written over",
       "[W] Course = A Course = B /d/", {{"W", 1, 0, 1, {{"B", "d"}}}}},
      {"a number or a keyword is no course name", "[K] Course = 12 /d/", {{"K", 1, 0, 1, {{"", "d"}}}}},
      {"a header the file ends in", "[Open] Course = A/d/ [Cut", {{"Open", 1, 0, 1, {{"A", "d"}}}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<EventDescriptor> events = Parsed(c.text);
    // Fatal, because the loop below uses one index for both lists.
    ASSERT_EQ(events.size(), c.events.size());
    for (size_t i = 0; i < events.size(); ++i) {
      EXPECT_EQ(std::string(events[i].name), c.events[i].name);
      EXPECT_EQ(events[i].rounds, c.events[i].rounds);
      EXPECT_EQ(events[i].month, c.events[i].month);
      EXPECT_EQ(events[i].day, c.events[i].day);
      EXPECT_EQ(CoursesOf(events[i]), c.events[i].courses);
    }
  }
}

TEST_F(Schedules, PlayingConditions) {
  // A word that does not fit its setting changes nothing and is read again as the start of a
  // statement. In the last case Fast is a word for greens, so wind keeps its default of 1, and
  // Greens = Slow after it still gives 0.
  struct Case {
    const char *what;
    std::string statements;
    uint32_t wind, gust, fairway, lie, green, skill;
  } cases[] = {
      {"the defaults", "", 1, 0, 1, 0, 1, 0},
      {"every setting", "Wind = Strong Gusts = On Fairways = Damp Rough = Heavy Greens = Fast Opponents = Champion", 2, 1, 2,
       1, 2, 4},
      {"the lowest words", "Wind = Calm Fairways = Dry Rough = Light Greens = Slow Opponents = Novice", 0, 0, 0, 0, 0, 0},
      // "Normal" stands in both tables and is read as the fairway word.
      {"the shared middle word", "Fairways = Dry Greens = Normal", 1, 0, 0, 0, 1, 0},
      {"a gust word other than on is pushed back", "Gusts = Off Wind = Calm", 0, 0, 1, 0, 1, 0},
      {"a value of another table is pushed back", "Wind = Fast Greens = Slow", 1, 0, 1, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The course has to be there: a section without one is dropped, and there would be no event to
    // look at.
    const std::vector<EventDescriptor> events = Parsed("[E] Course = A/d/ " + c.statements);
    ASSERT_EQ(events.size(), 1u);
    const EventDescriptor &e = events[0];
    EXPECT_EQ(Setting(e, 8), c.wind);
    EXPECT_EQ(Setting(e, 12), c.gust);
    EXPECT_EQ(Setting(e, 16), c.fairway);
    EXPECT_EQ(Setting(e, 20), c.lie);
    EXPECT_EQ(Setting(e, 24), c.green);
    EXPECT_EQ(Setting(e, 28), c.skill);
    // The conditions begin at bit 8, and none of the statements may touch the byte below.
    EXPECT_EQ(e.options & 0xFFu, 0u);
  }
}

TEST_F(Schedules, DatesOfTheRounds) {
  // Months count from 0, days from 1, and each round is played a day after the last. February has
  // 28 days, so from February 27 rounds 2 and 3 fall on days 1 and 2 of month 2. December 31 runs
  // on into month 0. A day the month lacks runs over even for round 0: April 31 becomes May 1.
  struct Case {
    int32_t month, day, round, expectDay, expectMonth;
  } cases[] = {
      {1, 27, 0, 27, 1}, {1, 27, 1, 28, 1}, {1, 27, 2, 1, 2}, {1, 27, 3, 2, 2},  // February 27, four rounds
      {11, 31, 1, 1, 0},                                                       // December 31, round 2
      {3, 31, 0, 1, 4},                                                        // April 31
      {6, 30, 1, 31, 6},
  };
  for (const Case &c : cases) {
    EventDescriptor e{};
    e.Reset();
    e.SetStartDate(c.month, c.day);
    EXPECT_EQ(e.DayOfRound(c.round), c.expectDay) << c.month << "/" << c.day << " round " << c.round;
    EXPECT_EQ(e.MonthOfRound(c.round), c.expectMonth) << c.month << "/" << c.day << " round " << c.round;
  }
}

TEST_F(Schedules, CoursesFoundInTheCatalogueAndTheCourseOfEachRound) {
  const std::vector<EventDescriptor> events =
      Parsed("[Three] Course = HARROW/d/ Course = NOWHERE/d/ Course = saltmarsh/d/ [None] Course = NOWHERE/d/");
  ASSERT_EQ(events.size(), 2u);
  const EventDescriptor &three = events[0];
  EXPECT_EQ(three.resolvedCount, 2);  // the missing course is passed over
  // Rounds go in turn through the courses that were found, not through those listed: with two
  // found, rounds 0, 2 and 4 are on the first and 1 and 3 on the second. The lower-case saltmarsh
  // also shows that the catalogue search ignores case.
  for (uint32_t round = 0; round < 5; ++round)
    EXPECT_EQ(three.GetCourseForRound(round), round % 2 == 0 ? harrow_ : saltmarsh_) << round;
  // Stored although nothing is installed; users test with Load.
  EventDescriptor none = events[1];
  EXPECT_EQ(none.GetCourseForRound(0), -1);
  EXPECT_FALSE(none.Load());
  char disc[kEventCourseTextBytes];
  // The disc's name comes from the event's own entry, so it can be had although the course is not
  // in the catalogue.
  EXPECT_EQ(none.GetFirstCourseDiscName(disc), 1);
  EXPECT_STREQ(disc, "d");
  // Past the count: the blank record; no array: error 4.
  EventDescriptor out = events[0];
  EXPECT_EQ(Schedule::GetEvent(&schedule_, 2, &out), 0);
  EXPECT_EQ(std::memcmp(&out, &gBlankEventDescriptor, sizeof out), 0);
  EXPECT_EQ(Schedule::FindEventByName(&schedule_, "none"), 1);
  EXPECT_EQ(Schedule::FindEventByName(&schedule_, "Other"), -1);
  JW_Handle empty = 0;
  EXPECT_EQ(Schedule::GetEvent(&empty, 0, &out), JW_ERR_BADHANDLE);
  EXPECT_EQ(Schedule::GetEventCount(&empty), 0);
}

TEST_F(Schedules, TheSavedFormAndWhatItRefuses) {
  std::vector<EventDescriptor> events = Parsed(
      "[Two Links] Rounds = 4 Date = June / 9 Course = HARROW/Disc A/ Course = SALTMARSH/Disc B/ Wind = Strong "
      "Opponents = Pro");
  ASSERT_EQ(events.size(), 1u);
  const EventDescriptor &saved = events[0];
  // The form is a head of 46 bytes and 520 for each course, 260 for its name and 260 for its
  // disc's: 46 + 2 * 520 = 1086. A changed field size moves the offsets used further down.
  EXPECT_EQ(saved.GetSaveSize(), 1086u);
  JW_FileSpec spec = Scratch();
  JW_FileHandle h = kJW_NoFile;
  ASSERT_EQ(JW_OpenFile(&spec, "EVENT.DAT", JW_OPEN_WRITE, &h), 0);
  ASSERT_EQ(saved.Save(h), 0);
  JW_CloseFile(h);
  const std::string path = (scratch_ / "EVENT.DAT").string();
  ASSERT_EQ(fs::file_size(path), 1086u);

  // Read back: the same event with the default conditions, courses found again.
  EventDescriptor read{};
  ASSERT_EQ(JW_OpenFile(&spec, "EVENT.DAT", JW_OPEN_READ, &h), 0);
  EXPECT_EQ(read.Read(h), 0);
  JW_CloseFile(h);
  EXPECT_STREQ(read.name, "Two Links");
  EXPECT_EQ(read.rounds, 4);
  EXPECT_EQ(read.month, 5);
  EXPECT_EQ(read.day, 9);
  EXPECT_EQ(CoursesOf(read), CoursesOf(saved));
  EXPECT_EQ(read.resolvedCount, 2);
  EXPECT_EQ(read.GetCourseForRound(1), saltmarsh_);
  EventDescriptor defaults{};
  defaults.Reset();
  EXPECT_EQ(read.options, defaults.options);

  // Forms no game writes: the record is refused and left reset.
  std::vector<uint8_t> form(1086);
  {
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char *>(form.data()), 1086);
  }
  struct Bad {
    const char *what;
    size_t offset;
    int32_t value;
  } bads[] = {{"six courses", 42, 6}, {"a negative count", 42, -1}, {"month 12", 30, 12},
              {"rounds 0", 38, 0},    {"rounds 7", 38, 7}};
  for (const Bad &b : bads) {
    SCOPED_TRACE(b.what);
    std::vector<uint8_t> bytes = form;
    // Writes the value low byte first. The cast to unsigned makes -1 four bytes of 0xFF.
    for (int k = 0; k < 4; ++k) bytes[b.offset + k] = static_cast<uint8_t>(static_cast<uint32_t>(b.value) >> (8 * k));
    // Six courses would take 46 + 6 * 520 = 3166 bytes, just the 1086 and these 2080. With the
    // room there, the refusal must come from the check of the count and not from running out of
    // file.
    bytes.resize(bytes.size() + 520 * 4);  // room for what a count would ask for
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char *>(bytes.data()),
                                                                 static_cast<std::streamsize>(bytes.size()));
    // Starts as a copy of a full event, so the default name and the count of 0 prove that Read
    // reset it.
    EventDescriptor r = saved;
    ASSERT_EQ(JW_OpenFile(&spec, "EVENT.DAT", JW_OPEN_READ, &h), 0);
    EXPECT_EQ(r.Read(h), 1);
    JW_CloseFile(h);
    EXPECT_STREQ(r.name, "Default Schedule");
    EXPECT_EQ(r.courseCount, 0);
  }
  // Unterminated names come back terminated; a short form is a read error.
  std::vector<uint8_t> bytes = form;
  // Fills the whole name and the whole first course name, leaving no zero in either. Read has to
  // give up the last character for the terminator, hence 29 of 30 and 259 of 260.
  std::memset(bytes.data(), 'n', 30);
  std::memset(bytes.data() + 46, 'c', 260);
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char *>(bytes.data()), 1086);
  ASSERT_EQ(JW_OpenFile(&spec, "EVENT.DAT", JW_OPEN_READ, &h), 0);
  EXPECT_EQ(read.Read(h), 0);
  JW_CloseFile(h);
  EXPECT_EQ(std::string(read.name), std::string(29, 'n'));
  EXPECT_EQ(std::string(read.courseName[0]), std::string(259, 'c'));
  // The first course ends at byte 566, so 600 bytes break off inside the second one, although the
  // head is intact and its count says two.
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char *>(bytes.data()), 600);
  ASSERT_EQ(JW_OpenFile(&spec, "EVENT.DAT", JW_OPEN_READ, &h), 0);
  EXPECT_NE(read.Read(h), 0);
  JW_CloseFile(h);

  // What Read refuses Save does not write: a blank record (a game fresh
  // from the factory holds one) and each field out of range; the default
  // event, with no course, goes through both.
  EventDescriptor blank{};
  EventDescriptor sixCourses = saved, monthTwelve = saved, sevenRounds = saved;
  sixCourses.courseCount = 6;
  monthTwelve.month = 12;
  sevenRounds.rounds = 7;
  // Opening for writing empties the file, and a size of 0 afterwards shows that Save checks the
  // whole record before it writes its first byte.
  for (const EventDescriptor *e : {&blank, &sixCourses, &monthTwelve, &sevenRounds}) {
    ASSERT_EQ(JW_OpenFile(&spec, "EVENT.DAT", JW_OPEN_WRITE, &h), 0);
    EXPECT_EQ(e->Save(h), 1);
    JW_CloseFile(h);
    EXPECT_EQ(fs::file_size(path), 0u);
  }
  ASSERT_EQ(JW_OpenFile(&spec, "EVENT.DAT", JW_OPEN_WRITE, &h), 0);
  EXPECT_EQ(defaults.Save(h), 0);
  JW_CloseFile(h);
  ASSERT_EQ(JW_OpenFile(&spec, "EVENT.DAT", JW_OPEN_READ, &h), 0);
  EXPECT_EQ(read.Read(h), 0);
  JW_CloseFile(h);
  EXPECT_STREQ(read.name, "Default Schedule");
}

TEST_F(Schedules, TheLoadersReadTheSampleFiles) {
  EXPECT_EQ(Schedule::LoadDefaultSchedules(), 0);
  EXPECT_TRUE(gReports.empty());
  EXPECT_EQ(Schedule::GetEventCount(&gCustomSchedule), 3);
  EXPECT_EQ(Schedule::GetEventCount(&gSeasonSchedule), 4);
  // The multi-course events: one on both sample courses, alternating, and
  // one on a disc that is not installed.
  ASSERT_EQ(Schedule::GetEventCount(&gMultiCourseSchedule), 3);
  EventDescriptor e{};
  ASSERT_EQ(Schedule::GetEvent(&gMultiCourseSchedule, 0, &e), 0);
  EXPECT_EQ(e.resolvedCount, 2);
  EXPECT_NE(e.GetCourseForRound(0), e.GetCourseForRound(1));
  EXPECT_EQ(e.GetCourseForRound(0), e.GetCourseForRound(2));
  ASSERT_EQ(Schedule::GetEvent(&gMultiCourseSchedule, 2, &e), 0);
  EXPECT_FALSE(e.Load());
  // Every season a career can reach: its events all playable on the sample
  // courses; the tour's of 20 events.
  for (int32_t stage = 1; stage <= 11; ++stage) {
    SCOPED_TRACE(stage);
    for (const bool tour : {false, true}) {
      // Both loaders fill gSeasonSchedule, and each call must replace what the last one left: the
      // counts stay at 4 and 20 through all eleven stages instead of adding up.
      ASSERT_EQ(tour ? Schedule::LoadTourStage(stage) : Schedule::LoadQualifyingStage(stage), 0);
      const int32_t count = Schedule::GetEventCount(&gSeasonSchedule);
      EXPECT_EQ(count, tour ? 20 : 4);
      for (int32_t i = 0; i < count; ++i) {
        ASSERT_EQ(Schedule::GetEvent(&gSeasonSchedule, i, &e), 0);
        EXPECT_TRUE(e.Load()) << e.name;
        EXPECT_GE(e.rounds, 1);
        EXPECT_LE(e.rounds, 4);
      }
    }
  }
  EXPECT_TRUE(gReports.empty());
}

TEST_F(Schedules, AMissingFileIsReportedAndLeavesTheScheduleEmpty) {
  Roots(scratch_.string());  // a program folder without a schedule folder
  EXPECT_EQ(Schedule::LoadMultiCourse(), JW_ERR_FILENOTFOUND);
  EXPECT_EQ(gReports.size(), 1u);
  EXPECT_EQ(Schedule::GetEventCount(&gMultiCourseSchedule), 0);
  EventDescriptor e{};
  // The failed load still leaves a usable, empty schedule: GetEvent returns 0 and the blank
  // record, where a handle of 0 would give JW_ERR_BADHANDLE.
  EXPECT_EQ(Schedule::GetEvent(&gMultiCourseSchedule, 0, &e), 0);
  EXPECT_EQ(e.name[0], '\0');
}

}  // namespace
