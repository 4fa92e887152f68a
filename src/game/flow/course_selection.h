// The course selection: which installed course a game plays, with how many
// rounds and holes, and where play stands (round, hole, player on turn). A
// value member of every game, copied whole when one game replaces another;
// the front end fills it from the course catalogue by name or index, the
// event modes from a schedule's event, and saved games and checkpoints carry
// it in an 810-byte form.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/flow/event_descriptor.h"
#include "sys/jw/jw_file.h"

inline constexpr int kCourseTextBytes = 260;
inline constexpr uint32_t kCourseSelectionFormBytes = 810;

// What a stored form refuses (the porting layer's code 1, record untouched).
inline constexpr int16_t kCourseFormRefused = 1;

struct CourseSelection {
  uint16_t roundCount = 1;
  uint16_t firstHole = 0;  // 0-17
  uint16_t holeCount = 9;  // holes per round
  uint16_t courseIndex = 0;
  uint16_t pinSet = 0;  // 0-3
  uint16_t currentRound = 0;
  uint16_t currentHole = 0;    // 0-17
  uint16_t currentPlayer = 0;  // 0-3
  uint32_t courseMissing = 0;  // the last selection by name found nothing
  char courseFullName[kCourseTextBytes] = {};  // the catalogue key (course folder)
  char courseText2[kCourseTextBytes] = {};
  char courseText3[kCourseTextBytes] = {};
  char courseText4[kCourseTextBytes] = {};
  uint8_t courseGuid[16] = {};
  EventDescriptor courseDescriptor = {};  // all zero outside the event modes

  // By full name; mustBeZero other than 0 is a wrong call and ends the
  // program. False (courseMissing set, selection kept) for an unknown name.
  bool SetCurrentCourse(uint32_t mustBeZero, const char *fullName);
  // By catalogue index (out of range: the catalogue's default record). False
  // and nothing changed when the catalogue cannot give the record.
  bool LoadCourseNames(uint16_t catalogueIndex);
  // From an event (null clears the held event). Always true.
  bool InitFromSchedule(const EventDescriptor *descriptor);
  // currentPlayer = index; that player of the current game goes on turn.
  void SetCurrentPlayerIndex(uint16_t index);

  // The stored form. Writes answer 0 or the porting layer's write error; a
  // read answers 0, 1 for a form that names an impossible position (see
  // course_selection.cpp) or a course it cannot load, 28 when the bytes are
  // not all there.
  int16_t WriteToFile(JW_FileHandle file) const;
  int16_t ReadFromFile(JW_FileHandle file);
  int16_t WriteToMemory(JW_MemCursor *cursor) const;
  int16_t ReadFromMemory(JW_MemCursor *cursor);

  // The form's bytes (little-endian, no padding) and back. Unpack refuses a
  // form that could not have been written (kCourseFormRefused) and leaves
  // the record untouched.
  void Pack(uint8_t out[kCourseSelectionFormBytes]) const;
  int16_t Unpack(const uint8_t in[kCourseSelectionFormBytes]);
};

// Any installed course for the game's selection: its stored course, else
// the first the catalogue gives. With none at all the program ends with the
// "no courses found" text.
void SelectCourse(CourseSelection &selection);

// The game texts subsystem 4 shows, looked up by their name and index in
// the game text file; installed by the program once the texts are loaded.
// Null, or a text the file lacks, gives the fallback.
extern const char *(*gGameTextLookup)(const char *name, int32_t index);
const char *GameText(const char *name, int32_t index, const char *fallback);
