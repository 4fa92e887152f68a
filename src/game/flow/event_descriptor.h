// One event of a schedule: its name, the date of the first round, 1-6
// rounds, up to five courses with the discs that carry them, the playing
// conditions (laid out as the game options word) and the catalogue indices
// of the courses found. A plain value record, copied whole; the course
// selection holds the one an event plays from.
//
// The saved form (inside saved games) is 46 + 520 bytes per course: the
// name's 30 bytes, month, day, rounds and the course count (i32 each), then
// per course its name and its disc name (260 bytes each). The conditions
// and the found courses are not saved: a record read back has the default
// conditions and finds its courses again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sys/jw/jw_file.h"

inline constexpr int kEventCourses = 5;
inline constexpr int kEventMaxRounds = 6;
inline constexpr int kEventNameBytes = 30;
inline constexpr int kEventCourseTextBytes = 260;
inline constexpr uint32_t kEventSaveHeadBytes = 46;
inline constexpr uint32_t kEventSaveCourseBytes = 2 * kEventCourseTextBytes;

struct EventDescriptor {
  char name[kEventNameBytes];
  uint32_t options;  // bits 8-31 as the game options word; 0x01 and 0x10 stay 0
  int32_t month;     // 0 = January
  int32_t day;
  int32_t rounds;       // 1-6
  int32_t courseCount;  // 0-5
  char courseName[kEventCourses][kEventCourseTextBytes];
  char courseDiscName[kEventCourses][kEventCourseTextBytes];
  int32_t resolvedCount;  // entries found in the course catalogue
  int32_t resolved[kEventCourses];

  // "Default Schedule": January 1, one round, no course, wind 1, gust 0,
  // fairway 1, lie 0, green 1, computer skill 0.
  void Reset();
  // Into the next course entry (the count is not advanced): its index, or
  // -1 when five are listed.
  int32_t AddCourseName(const char *text);
  int32_t AddCourseDiscName(const char *text);
  // 1-6; any other value is ignored.
  void SetRounds(int32_t n);
  void SetStartDate(int32_t firstMonth, int32_t firstDay);
  void SetWindSetting(uint32_t v) { SetOption(8, v); }
  void SetGustSetting(uint32_t v) { SetOption(12, v); }
  void SetFairwaySetting(uint32_t v) { SetOption(16, v); }
  void SetLieSetting(uint32_t v) { SetOption(20, v); }
  void SetGreenSetting(uint32_t v) { SetOption(24, v); }
  void SetComputerSkill(uint32_t v) { SetOption(28, v); }
  // The first course's disc name (empty without a course) into out
  // (kEventCourseTextBytes); answers the course count.
  int32_t GetFirstCourseDiscName(char *out) const;

  // The catalogue index of the course of a round: -1 when no course was
  // found, else the found courses in turn.
  int32_t GetCourseForRound(uint32_t round) const {
    // Derived data, but the record also comes whole from memory images: a
    // count above the array is held to it.
    const int32_t count = resolvedCount > kEventCourses ? kEventCourses : resolvedCount;
    if (count < 1) return -1;
    return resolved[round % static_cast<uint32_t>(count)];
  }
  // The date of round n (0 the first): the month lengths of a year with a
  // 28-day February, a day past the month's end carried into the next.
  int32_t DayOfRound(int32_t n) const;
  int32_t MonthOfRound(int32_t n) const;
  // Finds the listed courses in the catalogue (those not installed are
  // passed over): true when any was found.
  bool ResolveCourses();
  bool Load() { return ResolveCourses(); }

  // The saved form. Save answers 0, the write error, or 1 (nothing
  // written) for a record Read would refuse; Read answers 0, the read
  // error of a short form, or 1 for a form no game writes (course count
  // outside 0-5, rounds outside 1-6, month outside 0-11), the record then
  // blank.
  int16_t Save(JW_FileHandle file) const;
  int16_t Read(JW_FileHandle file);
  uint32_t GetSaveSize() const;

 private:
  void SetOption(int shift, uint32_t v) { options = (options & ~(15u << shift)) | ((v & 15u) << shift); }
};
static_assert(sizeof(EventDescriptor) == 2676, "the catalogue and games hold the record whole");
static_assert(offsetof(EventDescriptor, courseName) == 52);
