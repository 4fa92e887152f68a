// One event of a schedule: its name, the date of the first round, 1-6
// rounds, up to five courses with the discs that carry them, the playing
// conditions (laid out as the game options word) and the catalogue indices
// of the courses found. A plain value record, copied whole; the course
// selection holds the one an event plays from.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kEventCourses = 5;
inline constexpr int kEventMaxRounds = 6;

struct EventDescriptor {
  char name[30];
  uint32_t options;  // bits 8-31 as the game options word; 0x01 and 0x10 stay 0
  int32_t month;     // 0 = January
  int32_t day;
  int32_t rounds;       // 1-6
  int32_t courseCount;  // 0-5
  char courseName[kEventCourses][260];
  char courseDiscName[kEventCourses][260];
  int32_t resolvedCount;  // entries found in the course catalogue
  int32_t resolved[kEventCourses];

  // The catalogue index of the course of a round: -1 when no course was
  // found, else the found courses in turn.
  int32_t GetCourseForRound(uint32_t round) const {
    // Derived data, but the record also comes whole from memory images: a
    // count above the array is held to it.
    const int32_t count = resolvedCount > kEventCourses ? kEventCourses : resolvedCount;
    if (count < 1) return -1;
    return resolved[round % static_cast<uint32_t>(count)];
  }
};
static_assert(sizeof(EventDescriptor) == 2676, "the catalogue and games hold the record whole");
static_assert(offsetof(EventDescriptor, courseName) == 52);
