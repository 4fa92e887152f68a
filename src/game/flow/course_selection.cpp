#include "game/flow/course_selection.h"

#include <cstring>

#include "course/course_catalogue.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_error.h"
#include "sys/jw/jw_mem.h"

const char *(*gGameTextLookup)(const char *name, int32_t index) = nullptr;

const char *GameText(const char *name, int32_t index, const char *fallback) {
  const char *text = gGameTextLookup ? gGameTextLookup(name, index) : nullptr;
  return text && *text ? text : fallback;
}

namespace {

// The form's byte positions.
enum : uint32_t {
  kAtRoundCount = 0,
  kAtFirstHole = 2,
  kAtHoleCount = 4,
  kAtPinSet = 6,
  kAtCurrentRound = 8,
  kAtCurrentHole = 10,
  kAtCurrentPlayer = 12,
  kAtFullName = 14,
  kAtText2 = 274,
  kAtText3 = 534,
  kAtGuid = 794,
};
static_assert(kAtGuid + 16 == kCourseSelectionFormBytes);

void Put16(uint8_t *at, uint16_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}
uint16_t Get16(const uint8_t *at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

// A text field as read: always ends inside its 260 bytes.
void TakeText(char *field, const uint8_t *at) {
  std::memcpy(field, at, kCourseTextBytes);
  field[kCourseTextBytes - 1] = '\0';
}

// The catalogue record's four leading texts, each up to its NUL.
void CopyText(char *field, const char *source) {
  const size_t n = strnlen(source, kCourseTextBytes - 1);
  std::memcpy(field, source, n);
  std::memset(field + n, 0, kCourseTextBytes - n);
}

}  // namespace

bool CourseSelection::SetCurrentCourse(uint32_t mustBeZero, const char *fullName) {
  if (mustBeZero != 0) JW_ShowErrorBox("Code called SetCurrentCourse() with courseFullName", true);
  const int32_t index = fullName ? FindCourseByName(fullName) : -1;
  if (index < 0) {
    courseMissing = 1;
    return false;
  }
  return LoadCourseNames(static_cast<uint16_t>(index));
}

bool CourseSelection::LoadCourseNames(uint16_t catalogueIndex) {
  CourseRecord record;
  if (GetCourseRecord(catalogueIndex, &record) != 0) return false;
  CopyText(courseFullName, record.folderName);
  CopyText(courseText2, record.volumeLabel);
  CopyText(courseText3, record.courseName);
  CopyText(courseText4, record.secondLine);
  std::memcpy(courseGuid, record.courseGuid, sizeof courseGuid);
  courseIndex = catalogueIndex;
  GetCourseVideoSpec();
  return true;
}

bool CourseSelection::InitFromSchedule(const EventDescriptor *descriptor) {
  if (descriptor == nullptr) {
    std::memset(&courseDescriptor, 0, sizeof courseDescriptor);
    return true;
  }
  courseDescriptor = *descriptor;
  roundCount = static_cast<uint16_t>(descriptor->rounds);
  firstHole = 0;
  holeCount = 18;
  const int32_t course = descriptor->GetCourseForRound(0);
  // -1 (no course found) asks for the catalogue's default record, as any
  // index outside it does.
  LoadCourseNames(static_cast<uint16_t>(course));
  pinSet = currentRound = currentHole = currentPlayer = 0;
  courseMissing = 0;
  return true;
}

void CourseSelection::Pack(uint8_t out[kCourseSelectionFormBytes]) const {
  Put16(out + kAtRoundCount, roundCount);
  Put16(out + kAtFirstHole, firstHole);
  Put16(out + kAtHoleCount, holeCount);
  Put16(out + kAtPinSet, pinSet);
  Put16(out + kAtCurrentRound, currentRound);
  Put16(out + kAtCurrentHole, currentHole);
  Put16(out + kAtCurrentPlayer, currentPlayer);
  std::memcpy(out + kAtFullName, courseFullName, kCourseTextBytes);
  std::memcpy(out + kAtText2, courseText2, kCourseTextBytes);
  std::memcpy(out + kAtText3, courseText3, kCourseTextBytes);
  std::memcpy(out + kAtGuid, courseGuid, sizeof courseGuid);
}

int16_t CourseSelection::Unpack(const uint8_t in[kCourseSelectionFormBytes]) {
  // Forms come from saved games, checkpoints and peers: a position no game
  // can reach would index the stroke table, the pins and the players out of
  // range later, so it is refused here.
  const uint16_t rounds = Get16(in + kAtRoundCount), first = Get16(in + kAtFirstHole),
                 holes = Get16(in + kAtHoleCount), pin = Get16(in + kAtPinSet), hole = Get16(in + kAtCurrentHole),
                 player = Get16(in + kAtCurrentPlayer);
  // The round may stand one past the last: a tournament's play-off is
  // played as the round after it. A round further on, or holes that run
  // past the 18th, would have play go on for ever.
  const uint16_t round = Get16(in + kAtCurrentRound);
  if (rounds == 0 || rounds > kEventMaxRounds || round > rounds || first > 17 || holes == 0 ||
      first + holes > 18 || pin > 3 || hole > 17 || player > 3)
    return kCourseFormRefused;
  roundCount = rounds;
  firstHole = first;
  holeCount = holes;
  pinSet = pin;
  currentRound = round;
  currentHole = hole;
  currentPlayer = player;
  TakeText(courseFullName, in + kAtFullName);
  TakeText(courseText2, in + kAtText2);
  TakeText(courseText3, in + kAtText3);
  std::memcpy(courseGuid, in + kAtGuid, sizeof courseGuid);
  return 0;
}

int16_t CourseSelection::WriteToFile(JW_FileHandle file) const {
  uint8_t form[kCourseSelectionFormBytes];
  Pack(form);
  return JW_FileStreamOp(JW_STREAM_FILE_WRITE, &file, form, sizeof form) ? 0 : JW_ERR_WRITE;
}

int16_t CourseSelection::WriteToMemory(JW_MemCursor *cursor) const {
  uint8_t form[kCourseSelectionFormBytes];
  Pack(form);
  return JW_FileStreamOp(JW_STREAM_MEM_WRITE, cursor, form, sizeof form) ? 0 : JW_ERR_WRITE;
}

int16_t CourseSelection::ReadFromFile(JW_FileHandle file) {
  uint8_t form[kCourseSelectionFormBytes];
  if (!JW_FileStreamOp(JW_STREAM_FILE_READ, &file, form, sizeof form)) return JW_ERR_READ;
  if (const int16_t refused = Unpack(form)) return refused;
  const int32_t index = FindCourseByName(courseFullName);
  if (index < 0) {
    // The course was removed: the stored texts stay for the player to see.
    courseMissing = 1;
    return 0;
  }
  return LoadCourseNames(static_cast<uint16_t>(index)) ? 0 : 1;
}

int16_t CourseSelection::ReadFromMemory(JW_MemCursor *cursor) {
  uint8_t form[kCourseSelectionFormBytes];
  if (!JW_FileStreamOp(JW_STREAM_MEM_READ, cursor, form, sizeof form)) return JW_ERR_READ;
  if (const int16_t refused = Unpack(form)) return refused;
  const int32_t index = FindCourseByName(courseFullName);
  if (index >= 0) courseIndex = static_cast<uint16_t>(index);
  return 0;
}

void SelectCourse(CourseSelection &selection) {
  const int32_t count = GetCourseCount();
  if (count > 0) {
    bool found = selection.SetCurrentCourse(0, selection.courseFullName);
    for (int32_t i = 0; !found && i < count && i <= 0xFFFF; ++i)
      found = selection.LoadCourseNames(static_cast<uint16_t>(i));
    if (found) return;
  }
  JW_ShowErrorBox(GameText("gNoCoursesFoundStr", 0, "No courses were found."), true);
}
