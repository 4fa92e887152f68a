// The schedules: growable arrays of EventDescriptor records in handle
// arrays, read from the text files of the program's "schedule" folder.
// "custom.dat" holds the custom events, "qschool%02d.dat" and
// "QRL%02d.dat" the seasons of the qualifying school and of the tour (both
// fill the season schedule, so loading one replaces the other) and
// "mtourney.dat" the multi-course events.
//
// A file is a list of sections, one per event:
//
//   [Harbour Classic]
//   Rounds = 4
//   Date = March / 14
//   Course = /HARROW/ Sample Courses /      ; name between slashes, or
//   Course = SALTMARSH / Sample Courses /   ; a plain word
//   Notes = { anything up to the brace }
//   Wind = Breezy      Gusts = On
//   Fairways = Dry     Rough = Heavy     Greens = Fast
//   Opponents = Pro
//
// The keywords are the game text's word tables (see token_reader.h). A
// section without a name, with a name already taken (case ignored) or
// without a course is dropped; unknown words and malformed statements are
// passed over. Sections whose courses are not installed are kept; users
// test them with EventDescriptor::Load.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "game/flow/event_descriptor.h"
#include "sys/jw/jw_mem.h"

class TokenReader;

extern JW_Handle gCustomSchedule;
extern JW_Handle gSeasonSchedule;
extern JW_Handle gMultiCourseSchedule;
// All zero: handed out for an index past the count.
extern const EventDescriptor gBlankEventDescriptor;

inline constexpr const char *kCustomScheduleFile = "custom.dat";
inline constexpr const char *kMultiCourseScheduleFile = "mtourney.dat";
inline constexpr const char *kQualifyingStageFormat = "qschool%02d.dat";
inline constexpr const char *kTourStageFormat = "QRL%02d.dat";

// Each operation takes the address of one of the three globals.
namespace Schedule {
// An empty array: 0, or 2 when memory is short.
int16_t Create(JW_Handle *schedule);
void Dispose(JW_Handle *schedule);
int32_t GetEventCount(const JW_Handle *schedule);
// Copies event index, or the blank record past the count: 0, or 4 when
// the schedule has no array.
int16_t GetEvent(const JW_Handle *schedule, int32_t index, EventDescriptor *out);
// The first event of that name (case ignored), else -1.
int32_t FindEventByName(const JW_Handle *schedule, const char *name);
int16_t GetFolderSpec(JW_FileSpec *spec);
// Each empties its schedule and reads its file; errors (7 for a missing
// file) are reported and answered; events read before a failure stay.
int16_t LoadCustom();
int16_t LoadQualifyingStage(int32_t stage);
int16_t LoadTourStage(int32_t stage);
int16_t LoadMultiCourse();
// The custom events, qualifying stage 1 and the multi-course events.
int16_t LoadDefaultSchedules();
// Reads the sections of an open file into the schedule: 0, or the error of
// an append.
int16_t Parse(TokenReader &reader, JW_Handle *schedule);
}  // namespace Schedule
