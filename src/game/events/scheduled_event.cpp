/*
 * Carries a tournament from course to course. When the base step to the next hole changes the
 * current round, that round's course is looked up in the event held by the course selection and
 * loaded by name. A saved game is the tournament's data followed by that event, so size, save and
 * load must keep the same order.
 */
#include "game/events/scheduled_event.h"

ScheduledEvent::ScheduledEvent() {
  // The tournament's construction has readied the players; an event's
  // rounds move from course to course.
  modeId = kScheduledEventModeId;
  eventCourse = 1;
}

void ScheduledEvent::LoadRoundCourse() {
  CourseSelection &cs = courseSelection;
  cs.LoadCourseNames(static_cast<uint16_t>(cs.courseDescriptor.GetCourseForRound(cs.currentRound)));
}

bool ScheduledEvent::GetNextHole(uint16_t *round, uint16_t *hole) {
  const uint16_t before = courseSelection.currentRound;
  const bool more = TournamentGame::GetNextHole(round, hole);
  // The base call moves currentRound, hence the copy taken before it; within a round the course
  // stays loaded.
  if (courseSelection.currentRound != before) LoadRoundCourse();
  return more;
}

uint32_t ScheduledEvent::GetSaveDataSize() {
  return TournamentGame::GetSaveDataSize() + courseSelection.courseDescriptor.GetSaveSize();
}

uint16_t ScheduledEvent::SaveGame(JW_FileHandle file) {
  const uint16_t error = TournamentGame::SaveGame(file);
  if (error != 0 || file == kJW_NoFile) return error;
  return static_cast<uint16_t>(courseSelection.courseDescriptor.Save(file));
}

uint16_t ScheduledEvent::LoadGame(JW_FileHandle file) {
  if (const uint16_t error = TournamentGame::LoadGame(file); error != 0) return error;
  EventDescriptor &event = courseSelection.courseDescriptor;
  const uint16_t error = static_cast<uint16_t>(event.Read(file));
  if (error != 0) return error;
  if (event.courseCount == 0) {
    courseSelection.courseMissing = 1;
  } else {
    courseSelection.courseMissing = 0;
    LoadRoundCourse();
  }
  return 0;
}
