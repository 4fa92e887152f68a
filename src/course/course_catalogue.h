// The installed-course catalogue: the program's own courses and every folder
// under DATA\COURSES on the hard disk and on the game disc that holds a valid
// course, one CourseRecord each, kept in a handle array. The driving range
// (folder RANGE) is held apart as the default record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sys/jw/jw_file.h"
#include "sys/jw/jw_mem.h"

inline constexpr int kCourseHoles = 18;

struct CourseRecord {
  char folderName[260];   // the folder under DATA\COURSES, upper-cased
  char volumeLabel[260];  // of the volume the folder was found on
  char courseName[260];   // line 22 of "COURSE.DAT"
  char secondLine[260];   // line 23 of "COURSE.DAT"
  char discPrompt[520];   // asks for the disc that holds the course
  uint8_t courseGuid[16];
  uint8_t holeGuids[kCourseHoles][16];
};

// Files of a course folder.
inline constexpr const char *kCourseDatFile = "COURSE.DAT";
inline constexpr const char *kDiskDatFile = "DISK.DAT";
inline constexpr const char *kAuthorDatFile = "AUTHOR.DAT";
inline constexpr const char *kAuthorTxtFile = "AUTHOR.TXT";
inline constexpr const char *kGuidDatFile = "GUID.DAT";
// "GUID.DAT": 19 GUID texts of 38 characters (course, then holes 1-18),
// enciphered in whole 8-byte blocks; the last 2 bytes stay plain.
inline constexpr size_t kGuidTextChars = 38;
inline constexpr size_t kGuidDatBytes = 19 * kGuidTextChars;
inline constexpr int kCourseNameLine = 22;
inline constexpr int kCourseSecondLine = 23;

extern JW_Handle gCourseCatalogue;
extern CourseRecord gDefaultCourseRecord;
// The disc prompt's text before the first line of "DISK.DAT".
extern std::string gInsertCourseCdStr;

// ---- the program's own courses ---------------------------------------------------------

struct BuiltInCourse {
  const char *folder;
  const char *name;        // also line 22 of its "COURSE.DAT"
  const char *secondLine;  // line 23
  int holes;               // 3 for the range, else 18
  const char *guid;        // course GUID text; hole n's is derived from it
};
inline constexpr int kBuiltInCourseCount = 3;
extern const BuiltInCourse kBuiltInCourses[kBuiltInCourseCount];
// The identifiers of a built-in course (hole 1-18; 0 gives the course's).
void BuiltInCourseGuid(const BuiltInCourse &course, int hole, uint8_t out[16]);
// The same in text form ("{...}", 38 characters).
std::string BuiltInCourseGuidText(const BuiltInCourse &course, int hole);
const BuiltInCourse *FindBuiltInCourse(const char *folder);

// The key of "GUID.DAT": the setting "Course Identity Key" of the
// "Platform" settings, else the built-in value; 8 characters.
std::string CourseIdentityKey();
// An 8-character key text from the platform settings, else the fallback;
// never logged.
std::string TextKeySetting(const char *valueName, const char *fallback);

// ---- the catalogue ----------------------------------------------------------------------

// 0, or 2 when memory is short.
int16_t AllocCourseCatalogue();
void FreeCourseCatalogue();
// 0, or an error code of the handle array.
int16_t BuildCourseCatalogue();
int32_t GetCourseCount();
// 0, or 4 without a catalogue; an index outside it gives the default record.
int16_t GetCourseRecord(int32_t index, CourseRecord *out);
// The index of the folder name (case ignored), the default record's index
// being the count; -1 when none.
int32_t FindCourseByName(const char *folderName);
bool IsCourseInCatalogue(const char *folderName);
// True when the course's files are on neither disk (no prompt).
bool IsCourseNotInstalled(int32_t index);
bool IsBuiltInCourseIdentifier(const CourseRecord &record);
// The first 511 characters of "AUTHOR.DAT", else "AUTHOR.TXT": 1 when read.
int ReadCourseAuthor(JW_FileSpec *folder, char buffer[512]);
// Lets the data-folder lookup rebuild the catalogue after a disc prompt.
void ConnectCourseCatalogue();

// ---- GUID texts ---------------------------------------------------------------------------

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" into the in-memory GUID layout;
// stops at the first format error, leaving zeros after the bytes converted.
void ParseGuid(std::string_view text, uint8_t out[16]);
// Two hex digits (0-9, A-F) -> 0-255, or -1.
int HexByte(const char *two);
// n bytes from 2n digits, in order / stored last first; the text after
// them, or null at a bad digit (the bytes converted so far are kept).
const char *HexToBytes(const char *text, uint8_t *out, int n);
const char *HexToBytesReversed(const char *text, uint8_t *out, int n);
// The text form of 16 GUID bytes.
std::string GuidText(const uint8_t guid[16]);
