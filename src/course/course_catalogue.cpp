/*
 * Builds and answers questions about the list of installed courses. BuildCourseCatalogue enters
 * the built-in table first, then the course folders beside the program, then those on the disc,
 * and Enter keeps the first record of each folder name. Records live in a handle array that is
 * locked for each access and copied out, so callers hold no pointers into it. The range stays
 * outside the array and answers to the index just past its end. The GUID functions at the end turn
 * identifiers between text and the 16 bytes kept in a record.
 */
#include "course/course_catalogue.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/registry_store.h"
#include "sys/datafolders.h"
#include "sys/util/des.h"
#include "sys/util/util.h"

JW_Handle gCourseCatalogue = 0;
CourseRecord gDefaultCourseRecord{};
// The trailing space matters: the disc's name is appended directly.
std::string gInsertCourseCdStr = "Please insert the disc ";

// The hole identifiers of these courses are their course identifier with
// the hole number in the last byte.
const BuiltInCourse kBuiltInCourses[kBuiltInCourseCount] = {
    {"RANGE", "Driving Range", "Practice tee, pitching and chipping grounds.", 3,
     "{5C0E2A71-93D4-4B6F-A1E8-7D2F40B9C600}"},
    {"HARROW", "Harrow Glen", "Parkland golf among old oaks, par 72.", 18,
     "{A4173B9E-2C60-4F85-9D1B-E63A0C5F7100}"},
    {"SALTMARSH", "Saltmarsh Bay", "Seaside golf between the dunes and the marsh, par 72.", 18,
     "{3E9D5F02-B7A1-4C38-8E46-19F2D7C08A00}"},
};

namespace {

constexpr const char *kIdentityKeyDefault = "QRLGUIDS";
constexpr uint32_t kCourseFileLimit = 1u << 20;  // larger text files are not ours

// Cuts text that is too long and always terminates it: 300 characters into a 260-byte field leave
// 259 and the zero. destSize must be at least 1, or the subtraction wraps.
void CopyText(char *dest, size_t destSize, std::string_view text) {
  const size_t n = std::min(text.size(), destSize - 1);
  std::memcpy(dest, text.data(), n);
  dest[n] = '\0';
}

// Reads a file of the folder whole (at most limit bytes).
bool ReadWhole(JW_FileSpec *folder, const char *name, std::string &out, uint32_t limit = kCourseFileLimit) {
  JW_FileHandle file = kJW_NoFile;
  if (JW_OpenFile(folder, name, JW_OPEN_READ, &file) != 0 || file == kJW_NoFile) return false;
  int32_t size = 0;
  // The sign is tested before the cast, and the limit before any memory is taken for the contents.
  bool ok = JW_GetFileSize(file, &size) == 0 && size >= 0 && static_cast<uint32_t>(size) <= limit;
  if (ok) {
    out.assign(static_cast<size_t>(size), '\0');
    // An empty file counts as read; a short read is a failure.
    ok = size == 0 || JW_ReadFile(file, out.data(), size) == size;
  }
  JW_CloseFile(file);
  return ok;
}

// Lines split at runs of "\r" and "\n" (empty lines do not count).
std::vector<std::string_view> SplitLines(std::string_view text) {
  // The views point into text, which must outlive them. "a\r\n\r\nb" gives two lines, so the line
  // numbers of "COURSE.DAT" count only lines with content.
  std::vector<std::string_view> lines;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == '\r' || text[i] == '\n')) ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != '\r' && text[i] != '\n') ++i;
    if (i > start) lines.push_back(text.substr(start, i - start));
  }
  return lines;
}

// Without a line break this is the whole text; unlike SplitLines, a leading break gives an empty
// line.
std::string_view FirstLine(std::string_view text) { return text.substr(0, text.find_first_of("\r\n")); }

// A caller that gets a pointer must unlock the handle when done, and not use the pointer after
// that.
HandleArrayHeader *LockCatalogue() { return static_cast<HandleArrayHeader *>(JW_MemLockHandle(gCourseCatalogue)); }

bool InCatalogue(const char *folderName) {
  HandleArrayHeader *h = LockCatalogue();
  if (h == nullptr) return false;
  bool found = false;
  for (uint32_t i = 0; i < h->count && !found; ++i)
    found = StrCompareNoCase(reinterpret_cast<CourseRecord *>(HandleArrayElement(h, i))->folderName, folderName) == 0;
  JW_MemUnlockHandle(gCourseCatalogue);
  return found;
}

// The range becomes the default record; any other course is appended once.
int16_t Enter(const CourseRecord &record) {
  // For the range the last record entered wins, so a RANGE folder found by a scan replaces the
  // built-in one.
  if (StrCompareNoCase(record.folderName, gRangeFolderName) == 0) {
    gDefaultCourseRecord = record;
    return 0;
  }
  // A duplicate is not an error, so the scan carries on with the next folder.
  if (InCatalogue(record.folderName)) return 0;
  return HandleArrayAppend(gCourseCatalogue, &record, 1);
}

void SetDiscPrompt(CourseRecord &r, JW_FileSpec *folder) {
  std::string disk;
  // A null folder means no "DISK.DAT" to look at, as for the built-in table, and gives the general
  // text for the folder name.
  if (folder != nullptr && ReadWhole(folder, kDiskDatFile, disk)) {
    std::string prompt = gInsertCourseCdStr;
    prompt.append(FirstLine(disk));
    CopyText(r.discPrompt, sizeof r.discPrompt, prompt);
  } else {
    CopyText(r.discPrompt, sizeof r.discPrompt, GetInsertDiscText(r.folderName));
  }
}

void TableIdentifiers(const BuiltInCourse &course, CourseRecord &r) {
  BuiltInCourseGuid(course, 0, r.courseGuid);
  // Hole 1 goes into slot 0. The range has 3 holes, so slots 3 to 17 keep the zeros of the cleared
  // record.
  for (int hole = 1; hole <= kCourseHoles; ++hole)
    if (hole <= course.holes) BuiltInCourseGuid(course, hole, r.holeGuids[hole - 1]);
}

// A course folder's record; false when the folder is not a valid course.
bool ReadCourseFolder(JW_FileSpec *parent, const char *name, CourseRecord &r) {
  // Clears whatever an earlier folder left, since fields not filled below must be zero.
  r = CourseRecord{};
  CopyText(r.folderName, sizeof r.folderName, name);
  StrToUpper(r.folderName);
  JW_FileSpec folder = *parent;
  if (JW_AppendPlainFolder(&folder, name) != 0) return false;
  std::string text;
  if (!ReadWhole(&folder, kCourseDatFile, text)) return false;
  const std::vector<std::string_view> lines = SplitLines(text);
  // The second line is number 23, at index 22, so at least 23 lines are needed for both reads
  // below.
  if (lines.size() < static_cast<size_t>(kCourseSecondLine)) return false;
  CopyText(r.courseName, sizeof r.courseName, lines[kCourseNameLine - 1]);
  CopyText(r.secondLine, sizeof r.secondLine, lines[kCourseSecondLine - 1]);
  SetDiscPrompt(r, &folder);
  CopyText(r.volumeLabel, sizeof r.volumeLabel, std::string_view(folder.volumeLabel, strnlen(folder.volumeLabel, sizeof folder.volumeLabel)));
  // The range is accepted without identifiers; they stay zero in this record.
  if (StrCompareNoCase(r.folderName, gRangeFolderName) == 0) return true;
  std::string ids;
  if (JW_FileExists(&folder, kGuidDatFile)) {
    // Only exactly 19 x 38 = 722 bytes will do. A "GUID.DAT" of another size rejects the folder,
    // even one with a built-in name; the table is used only when the file is absent.
    if (!ReadWhole(&folder, kGuidDatFile, ids, kGuidDatBytes + 1) || ids.size() != kGuidDatBytes) return false;
    const std::string key = CourseIdentityKey();
    DesDecrypt(key.c_str(), ids.data(), ids.size());
    ParseGuid(std::string_view(ids).substr(0, kGuidTextChars), r.courseGuid);
    // The course's own text fills the first 38 characters, so slot 0 reads from 38 and slot 17
    // from 684, ending at 722.
    for (int hole = 0; hole < kCourseHoles; ++hole)
      ParseGuid(std::string_view(ids).substr((hole + 1) * kGuidTextChars, kGuidTextChars), r.holeGuids[hole]);
    return true;
  }
  // With no "GUID.DAT", only a folder named like a built-in course can get identifiers.
  const BuiltInCourse *builtIn = FindBuiltInCourse(r.folderName);
  if (builtIn == nullptr) return false;
  TableIdentifiers(*builtIn, r);
  return true;
}

// The root is taken by value, so the folders appended here do not change the caller's spec.
int16_t ScanCourses(JW_FileSpec root) {
  if (JW_AppendFolder(&root, gDataFolderName) != 0 || JW_AppendFolder(&root, gCoursesFolderName) != 0) return 0;
  // A volume without a courses folder adds nothing and is no error.
  if (!JW_FolderExists(&root)) return 0;
  char name[260];
  for (int index = 1; JW_GetIndexedFolder(&root, name, sizeof name, index) == 0; ++index) {
    if (!JW_IsPlainName(name)) continue;
    CourseRecord r;
    // An invalid folder is passed over, while an error from Enter ends the scan.
    if (!ReadCourseFolder(&root, name, r)) continue;
    if (const int16_t error = Enter(r)) return error;
  }
  return 0;
}

}  // namespace

// ---- built-in courses ----------------------------------------------------------------------

void BuiltInCourseGuid(const BuiltInCourse &course, int hole, uint8_t out[16]) {
  ParseGuid(course.guid, out);
  // Relies on the table's GUIDs ending in 00: hole 18 gives 0x12, shown as "12" in the text, and
  // hole 0 leaves the course's own.
  out[15] = static_cast<uint8_t>(out[15] + hole);
}

std::string BuiltInCourseGuidText(const BuiltInCourse &course, int hole) {
  uint8_t g[16];
  BuiltInCourseGuid(course, hole, g);
  return GuidText(g);
}

const BuiltInCourse *FindBuiltInCourse(const char *folder) {
  for (const BuiltInCourse &c : kBuiltInCourses)
    if (folder != nullptr && StrCompareNoCase(c.folder, folder) == 0) return &c;
  return nullptr;
}

std::string TextKeySetting(const char *valueName, const char *fallback) {
  RegValue v;
  if (REGSTORE_Get("Platform", valueName, &v) && v.type == RegType::String && !v.data.empty()) {
    // The stored data may lack a terminator, so the length is bounded by its size. Longer keys are
    // cut to 8 characters; shorter ones are returned as they are.
    std::string key(reinterpret_cast<const char *>(v.data.data()), strnlen(reinterpret_cast<const char *>(v.data.data()), v.data.size()));
    if (!key.empty()) return key.substr(0, 8);
  }
  return fallback;
}

std::string CourseIdentityKey() { return TextKeySetting("Course Identity Key", kIdentityKeyDefault); }

// ---- the catalogue ------------------------------------------------------------------------------

int16_t AllocCourseCatalogue() {
  // Drops any earlier catalogue, so a rebuild does not leak it.
  FreeCourseCatalogue();
  gCourseCatalogue = HandleArrayCreate(3, sizeof(CourseRecord), nullptr);
  return gCourseCatalogue == 0 ? JW_ERR_MEMFULL : 0;
}

void FreeCourseCatalogue() {
  if (gCourseCatalogue != 0) HandleArrayDispose(gCourseCatalogue, 0);
  // Zeroed so that a second call does not dispose of the handle again.
  gCourseCatalogue = 0;
}

int16_t BuildCourseCatalogue() {
  if (const int16_t error = AllocCourseCatalogue()) return error;
  gDefaultCourseRecord = CourseRecord{};
  JW_FileSpec program = gProgramFolderSpec;
  // An empty volume label is taken to mean the program folder is not set yet; only the local copy
  // is filled in.
  if (program.volumeLabel[0] == '\0') JW_GetAppFolderSpec(&program);

  // Entered before the scans so that the table's names win over those of a folder with the same
  // name.
  for (const BuiltInCourse &c : kBuiltInCourses) {
    CourseRecord r{};
    CopyText(r.folderName, sizeof r.folderName, c.folder);
    CopyText(r.volumeLabel, sizeof r.volumeLabel,
             std::string_view(program.volumeLabel, strnlen(program.volumeLabel, sizeof program.volumeLabel)));
    CopyText(r.courseName, sizeof r.courseName, c.name);
    CopyText(r.secondLine, sizeof r.secondLine, c.secondLine);
    SetDiscPrompt(r, nullptr);
    TableIdentifiers(c, r);
    if (const int16_t error = Enter(r)) return error;
  }
  if (const int16_t error = ScanCourses(program)) return error;
  // No disc is not an error: the catalogue then holds what was found so far.
  if (GetDiscRootSpec()) return ScanCourses(gDiscRootSpec);
  return 0;
}

int32_t GetCourseCount() {
  HandleArrayHeader *h = LockCatalogue();
  if (h == nullptr) return 0;
  // The range is not counted, as it is not in the array.
  const int32_t n = static_cast<int32_t>(h->count);
  JW_MemUnlockHandle(gCourseCatalogue);
  return n;
}

int16_t GetCourseRecord(int32_t index, CourseRecord *out) {
  HandleArrayHeader *h = LockCatalogue();
  if (h == nullptr) return JW_ERR_BADHANDLE;
  // A null out only asks whether there is a catalogue.
  if (out != nullptr) {
    if (index >= 0 && static_cast<uint32_t>(index) < h->count)
      std::memcpy(out, HandleArrayElement(h, static_cast<uint32_t>(index)), sizeof(CourseRecord));
    else
      *out = gDefaultCourseRecord;
  }
  JW_MemUnlockHandle(gCourseCatalogue);
  return 0;
}

int32_t FindCourseByName(const char *folderName) {
  if (folderName == nullptr) return -1;
  const int32_t count = GetCourseCount();
  CourseRecord r;
  // Runs one past the last entry on purpose: with a count of 2, index 2 makes GetCourseRecord
  // return the default record, so the range is found too.
  for (int32_t i = 0; i <= count; ++i)
    if (GetCourseRecord(i, &r) == 0 && StrCompareNoCase(r.folderName, folderName) == 0) return i;
  return -1;
}

bool IsCourseInCatalogue(const char *folderName) { return FindCourseByName(folderName) != -1; }

bool IsCourseNotInstalled(int32_t index) {
  CourseRecord r;
  // A record that cannot be read counts as not installed.
  if (GetCourseRecord(index, &r) != 0) return true;
  // The lookup asks the current game for its course: for the test it is
  // this course; the game's own answers and the chosen specs come back after.
  DataFolderServices &services = GetDataFolderServices();
  // A copy, because services refers to the shared object that is changed below.
  const DataFolderServices saved = services;
  const JW_FileSpec savedCourse = gCourseSpec, savedVideo = gCourseVideoSpec;
  // The lambdas capture these strings by value, so they do not depend on r.
  const std::string folder = r.folderName, name = r.courseName;
  services.currentCourseFolder = [folder](std::string &out) {
    out = folder;
    return true;
  };
  services.currentCourseName = [name](std::string &out) {
    out = name;
    return true;
  };
  services.loadCurrentCourseNames = [] { return true; };
  const bool present = EnsureCourseFiles(false);
  // No return may come between the replacement above and this restore, or the game would go on
  // being told the wrong course.
  services = saved;
  gCourseSpec = savedCourse;
  gCourseVideoSpec = savedVideo;
  return !present;
}

bool IsBuiltInCourseIdentifier(const CourseRecord &record) {
  // Compares identifiers and not folder names, so a renamed folder with the same course GUID still
  // matches.
  for (const BuiltInCourse &c : kBuiltInCourses) {
    uint8_t g[16];
    BuiltInCourseGuid(c, 0, g);
    if (std::memcmp(g, record.courseGuid, 16) == 0) return true;
  }
  return false;
}

int ReadCourseAuthor(JW_FileSpec *folder, char buffer[512]) {
  if (folder == nullptr || buffer == nullptr) return 0;
  std::string text;
  // The second file is tried only when the first cannot be read; an empty "AUTHOR.DAT" counts as
  // read. The buffer is untouched when both fail.
  if (!ReadWhole(folder, kAuthorDatFile, text) && !ReadWhole(folder, kAuthorTxtFile, text)) return 0;
  CopyText(buffer, 512, text);
  return 1;
}

void ConnectCourseCatalogue() {
  GetDataFolderServices().rebuildCourseCatalogue = [] { BuildCourseCatalogue(); };
}

// ---- GUID texts ------------------------------------------------------------------------------------

int HexByte(const char *two) {
  // "1F" gives 1 x 16 + 15 = 31. Lower-case digits are refused, so ParseGuid upper-cases first. A
  // terminator is no digit, so nothing after it is read.
  int v = 0;
  for (int k = 0; k < 2; ++k) {
    const char c = two[k];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return -1;
    v = v * 16 + d;
  }
  return v;
}

const char *HexToBytes(const char *text, uint8_t *out, int n) {
  for (int i = 0; i < n; ++i) {
    const int v = HexByte(text + 2 * i);
    if (v < 0) return nullptr;
    out[i] = static_cast<uint8_t>(v);
  }
  return text + 2 * n;
}

const char *HexToBytesReversed(const char *text, uint8_t *out, int n) {
  for (int i = 0; i < n; ++i) {
    const int v = HexByte(text + 2 * i);
    if (v < 0) return nullptr;
    // With n = 4, "01020304" is stored as 04 03 02 01.
    out[n - 1 - i] = static_cast<uint8_t>(v);
  }
  return text + 2 * n;
}

void ParseGuid(std::string_view text, uint8_t out[16]) {
  std::memset(out, 0, 16);
  // A zero-terminated upper-case copy: every read below stops at its end.
  char t[kGuidTextChars + 1] = {};
  const size_t n = std::min(text.size(), kGuidTextChars);
  for (size_t i = 0; i < n && text[i] != '\0'; ++i) t[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
  if (t[0] != '{') return;
  struct Group {
    int bytes;
    bool reversed;
    char after;
  };
  // The groups add up to 4 + 2 + 2 + 2 + 6 = 16 bytes. The first three are integers kept low byte
  // first in memory, hence reversed; the last two are plain byte runs.
  static constexpr Group kGroups[5] = {{4, true, '-'}, {2, true, '-'}, {2, true, '-'}, {2, false, '-'}, {6, false, '}'}};
  const char *p = t + 1;
  uint8_t *o = out;
  for (const Group &g : kGroups) {
    p = g.reversed ? HexToBytesReversed(p, o, g.bytes) : HexToBytes(p, o, g.bytes);
    // A wrong separator stops here with the bytes of its group already stored.
    if (p == nullptr || *p != g.after) return;
    ++p;
    o += g.bytes;
  }
}

std::string GuidText(const uint8_t g[16]) {
  // Exactly fits 32 digits, 4 hyphens, 2 braces and the terminator.
  char s[kGuidTextChars + 1];
  // The index order undoes the reversal of the first three groups, so ParseGuid turns this text
  // back into the same bytes.
  std::snprintf(s, sizeof s, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g[3], g[2], g[1],
                g[0], g[5], g[4], g[7], g[6], g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
  return s;
}
