/*
 * Reads schedule text files into arrays of event records, and stores single records in binary
 * form. A load empties the target array and hands a token reader to Parse, which fills one record
 * per bracketed section through a SectionReader and appends those that are usable. Tokens are read
 * one ahead: one that does not fit is pushed back into state shared by the token readers, so it
 * outlives the SectionReader that read it. The query functions lock the array only while they copy
 * from it.
 */
#include "game/events/schedule.h"

#include <cstdio>
#include <cstring>

#include "course/course_catalogue.h"
#include "game/events/field_io.h"
#include "game/events/token_reader.h"
#include "sys/jw/jw_error.h"
#include "sys/util/util.h"

JW_Handle gCustomSchedule = 0;
// Qualifying and tour stages share this handle, so loading one replaces the other.
JW_Handle gSeasonSchedule = 0;
JW_Handle gMultiCourseSchedule = 0;
// What GetEvent hands out for an index outside the schedule.
const EventDescriptor gBlankEventDescriptor = {};

namespace {

constexpr uint32_t kFirstCapacity = 3;
constexpr int kRawNameBytes = 64;  // 63 characters kept of a course or disc name
// February has 28 days in every year; DayOfRound knows no leap years.
constexpr int32_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The statements' keywords: word k + 1 of a table is base + k.
constexpr int32_t kRoundsWord = kTokenStrBase + 1;
constexpr int32_t kDateWord = kTokenStrBase + 2;
constexpr int32_t kCourseWord = kTokenStrBase + 3;
constexpr int32_t kNotesWord = kTokenStrBase + 4;
constexpr int32_t kWindWord = kTokenWindBase;
// Shares the table of the wind keyword, whose words 1 to 3 are the wind's values.
constexpr int32_t kGustsWord = kTokenWindBase + 4;
constexpr int32_t kFairwayWord = kTokenFairwayBase;
constexpr int32_t kRoughWord = kTokenRoughBase;
constexpr int32_t kGreensWord = kTokenGreensBase;
constexpr int32_t kOpponentsWord = kTokenOpponentsBase;
constexpr int32_t kSwitchOn = kTokenSwitchBase;

// Cuts a long text to fit and still terminates it; null gives an empty text.
void CopyText(char *out, size_t size, const char *text) {
  std::snprintf(out, size, "%s", text ? text : "");
}

// A number token's value, held to the range of a record's fields.
int32_t NumberValue(const char *text) {
  // Stops at the first character that is not a digit, and no digits give 0. Returning at the limit
  // also keeps v from overflowing on a long number: 3000000000 gives 2147483647.
  int64_t v = 0;
  for (const char *p = text; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    if (v > INT32_MAX) return INT32_MAX;
  }
  return static_cast<int32_t>(v);
}

// Word index of a keyword class (code - base) when the code is one of the
// table's words first..last (0-based), else -1.
int32_t WordIndex(int32_t code, int32_t base, int32_t first, int32_t last) {
  const int32_t i = code - base;
  return i >= first && i <= last ? i : -1;
}

// Turns the statements of one section into calls on the event. code_ and text_ hold the latest
// token only, so a value must be used before the next read.
class SectionReader {
 public:
  SectionReader(TokenReader &reader, EventDescriptor &event) : reader_(reader), event_(event) {}

  // One statement from its first token; a token that breaks it off is
  // pushed back to begin the next.
  void Statement(int32_t code) {
    switch (code) {
      case kRoundsWord:
        if (Expect(kTokenEquals) && Expect(kTokenNumber)) event_.SetRounds(NumberValue(text_));
        return;
      case kDateWord: {
        if (!Expect(kTokenEquals)) return;
        const int32_t month = WordIndex(Next(), kTokenMonthBase, 0, 11);
        // The month's token may begin the next statement, so it goes back and the date stays as it
        // was.
        if (month < 0) return PushBack();
        if (Expect(kTokenSlash) && Expect(kTokenNumber)) event_.SetStartDate(month, NumberValue(text_));
        return;
      }
      case kCourseWord:
        if (Expect(kTokenEquals)) Course();
        return;
      case kNotesWord:
        if (Expect(kTokenEquals) && Expect(kTokenOpenBrace)) {
          // The notes are free text and are skipped as raw characters; read as tokens, a keyword
          // among them would start a statement.
          reader_.SkipTo('}');
          Next();
        }
        return;
      case kWindWord:
        if (Expect(kTokenEquals)) Setting(kTokenWindBase, 1, 3, -1, &EventDescriptor::SetWindSetting);
        return;
      case kGustsWord:
        if (!Expect(kTokenEquals)) return;
        // Only the On word changes anything. Another token is pushed back, and gusts keep the 0
        // that Reset gave them.
        if (Next() == kSwitchOn) event_.SetGustSetting(1);
        else PushBack();
        return;
      case kFairwayWord:
        if (Expect(kTokenEquals))
          Setting(kTokenFairwayBase, 1, 3, kTokenGreensBase + 2, &EventDescriptor::SetFairwaySetting);
        return;
      case kRoughWord:
        if (Expect(kTokenEquals)) Setting(kTokenRoughBase, 1, 2, -1, &EventDescriptor::SetLieSetting);
        return;
      case kGreensWord:
        if (Expect(kTokenEquals))
          Setting(kTokenGreensBase, 1, 3, kTokenFairwayBase + 2, &EventDescriptor::SetGreenSetting);
        return;
      case kOpponentsWord:
        // Five value words give skills 0 to 4.
        if (Expect(kTokenEquals)) Setting(kTokenOpponentsBase, 1, 5, -1, &EventDescriptor::SetComputerSkill);
        return;
      default:
        return;  // begins no statement
    }
  }

  char text_[kTokenTextBytes] = {};
  int32_t code_ = kTokenEnd;

  int32_t Next() {
    // Cleared first, so a token that brings no text does not keep the text of the one before.
    text_[0] = '\0';
    return code_ = reader_.GetToken(text_);
  }

 private:
  void PushBack() { TokenReader::PushBackToken(code_, text_); }

  bool Expect(int32_t code) {
    if (Next() == code) return true;
    PushBack();
    return false;
  }

  // A value word first..last of the class sets the value word index - 1; the
  // other table's middle word (sameMiddle) sets 1.
  void Setting(int32_t base, int32_t first, int32_t last, int32_t sameMiddle, void (EventDescriptor::*set)(uint32_t)) {
    const int32_t code = Next();
    const int32_t i = WordIndex(code, base, first, last);
    // Index 0 is the statement's own keyword, so the values start at 1: the second value word has
    // index 2 and sets 1.
    if (i >= 0) (event_.*set)(static_cast<uint32_t>(i - 1));
    else if (sameMiddle >= 0 && code == sameMiddle) (event_.*set)(1);
    else PushBack();
  }

  // Takes a one-word name followed by /disc/, or a name with spaces between slashes, as in /Old
  // Links/old/. ReadUntil stops before the slash, which Expect then takes. The slash after the
  // disc is left over, and Statement ignores it.
  void Course() {
    char name[kRawNameBytes] = {};
    const int32_t code = Next();
    if (code == kTokenWord) {
      CopyText(name, sizeof name, text_);
      event_.AddCourseName(name);
    } else if (code == kTokenSlash) {
      reader_.ReadUntil('/', name, sizeof name);
      event_.AddCourseName(name);
    }
    // Without the disc's slash the entry is dropped: the count stays, and
    // the next course statement writes over the name.
    if (!Expect(kTokenSlash)) return;
    char disc[kRawNameBytes] = {};
    reader_.ReadUntil('/', disc, sizeof disc);
    // Both texts go to slot courseCount, so the count rises only when the pair is complete; a full
    // record gives -1 and is left alone.
    if (event_.AddCourseDiscName(disc) >= 0) ++event_.courseCount;
  }

  TokenReader &reader_;
  EventDescriptor &event_;
};

// A result other than null has to be matched by an unlock on every way out.
HandleArrayHeader *Lock(JW_Handle handle) {
  return handle ? static_cast<HandleArrayHeader *>(JW_MemLockHandle(handle)) : nullptr;
}

int16_t LoadFile(JW_Handle *target, const char *fileName) {
  // The old schedule goes before the file is looked for, so after a missing file the target is
  // empty and not the previous one. Events parsed before an error stay in it.
  Schedule::Dispose(target);
  if (const int16_t error = Schedule::Create(target)) return error;
  JW_FileSpec folder{};
  int16_t error = Schedule::GetFolderSpec(&folder);
  if (error == 0 && !JW_FileExists(&folder, fileName)) error = JW_ERR_FILENOTFOUND;
  if (error == 0) {
    TokenReader reader(0);
    error = reader.Open(&folder, fileName);
    if (error == 0) error = Schedule::Parse(reader, target);
    reader.Close();
  }
  if (error != 0) JW_ReportError(static_cast<JW_Error>(error), false);
  return error;
}

int16_t LoadStage(const char *format, int32_t stage) {
  char name[32];
  std::snprintf(name, sizeof name, format, static_cast<int>(stage));
  return LoadFile(&gSeasonSchedule, name);
}

}  // namespace

// ---- the event record ----------------------------------------------------------------------

void EventDescriptor::Reset() {
  *this = EventDescriptor{};
  // These are the values of whatever a section leaves unstated; the date is the first of January,
  // as months count from 0.
  CopyText(name, sizeof name, "Default Schedule");
  month = 0;
  day = 1;
  rounds = 1;
  SetWindSetting(1);
  SetGustSetting(0);
  SetFairwaySetting(1);
  SetLieSetting(0);
  SetGreenSetting(1);
}

// Fills the slot at courseCount without claiming it, so a second call overwrites the first until
// the count is raised. -1 means the record is full.
int32_t EventDescriptor::AddCourseName(const char *text) {
  if (courseCount < 0 || courseCount >= kEventCourses) return -1;
  CopyText(courseName[courseCount], sizeof courseName[0], text);
  return courseCount;
}

int32_t EventDescriptor::AddCourseDiscName(const char *text) {
  if (courseCount < 0 || courseCount >= kEventCourses) return -1;
  CopyText(courseDiscName[courseCount], sizeof courseDiscName[0], text);
  return courseCount;
}

void EventDescriptor::SetRounds(int32_t n) {
  // A number out of range leaves the earlier value, which is 1 after Reset.
  if (n >= 1 && n <= kEventMaxRounds) rounds = n;
}

void EventDescriptor::SetStartDate(int32_t firstMonth, int32_t firstDay) {
  month = firstMonth;
  day = firstDay;
}

// Returns the number of courses, not a success code. A buffer passed in must hold
// kEventCourseTextBytes.
int32_t EventDescriptor::GetFirstCourseDiscName(char *out) const {
  if (out) CopyText(out, kEventCourseTextBytes, courseCount > 0 ? courseDiscName[0] : "");
  return courseCount;
}

int32_t EventDescriptor::DayOfRound(int32_t n) const {
  // n counts days from the start, 0 being the first. January 30 with n = 3 gives 33 - 31 = 2. One
  // month is carried at most, so n must stay below the month's length.
  const int64_t d = int64_t{day} + n;
  // Records held whole in memory images may name any month: no carry then.
  if (month < 0 || month > 11) return static_cast<int32_t>(d);
  return static_cast<int32_t>(d > kMonthDays[month] ? d - kMonthDays[month] : d);
}

int32_t EventDescriptor::MonthOfRound(int32_t n) const {
  // A day smaller than the first one shows that the month has turned: 2 after 30 is the next
  // month, and December (11) goes on to 0.
  if (DayOfRound(n) >= day) return month;
  return month < 0 || month > 11 ? month : (month + 1) % 12;
}

// Names without a match are skipped and the rest packed together, so resolved[i] need not belong
// to courseName[i].
bool EventDescriptor::ResolveCourses() {
  resolvedCount = 0;
  const int32_t count = courseCount < 0 ? 0 : courseCount > kEventCourses ? kEventCourses : courseCount;
  for (int32_t i = 0; i < count; ++i) {
    char text[kEventCourseTextBytes];
    CopyText(text, sizeof text, courseName[i]);
    const int32_t index = FindCourseByName(text);
    if (index >= 0) resolved[resolvedCount++] = index;
  }
  return resolvedCount > 0;
}

// Has to agree with what Save writes: a fixed head and one block for each course.
uint32_t EventDescriptor::GetSaveSize() const {
  const int32_t count = courseCount < 0 ? 0 : courseCount > kEventCourses ? kEventCourses : courseCount;
  return kEventSaveHeadBytes + kEventSaveCourseBytes * static_cast<uint32_t>(count);
}

int16_t EventDescriptor::Save(JW_FileHandle file) const {
  // What Read would refuse is not written: a game saved with it could
  // never be loaded again (a blank record has no rounds).
  if (courseCount < 0 || courseCount > kEventCourses || rounds < 1 || rounds > kEventMaxRounds || month < 0 ||
      month > 11)
    return 1;
  const int32_t count = courseCount;
  FieldOut out;
  // The course settings and the computer skill are not stored, so a record read back has the
  // values Reset gives them.
  out.Raw(name, sizeof name);
  for (int32_t v : {month, day, rounds, count}) out.I32(v);
  for (int32_t i = 0; i < count; ++i) {
    out.Raw(courseName[i], sizeof courseName[i]);
    out.Raw(courseDiscName[i], sizeof courseDiscName[i]);
  }
  return out.WriteTo(file);
}

int16_t EventDescriptor::Read(JW_FileHandle file) {
  Reset();
  FieldIn in(file);
  // Everything is read into a copy and taken over only when complete; a failed read leaves the
  // default record.
  EventDescriptor r = *this;
  in.Raw(r.name, sizeof r.name);
  r.month = in.I32();
  r.day = in.I32();
  r.rounds = in.I32();
  r.courseCount = in.I32();
  // Checked before courseCount is used, because after a failed read the count means nothing.
  if (const int16_t e = in.Error()) return e;
  if (r.courseCount < 0 || r.courseCount > kEventCourses || r.rounds < 1 || r.rounds > kEventMaxRounds ||
      r.month < 0 || r.month > 11)
    return 1;
  for (int32_t i = 0; i < r.courseCount; ++i) {
    in.Raw(r.courseName[i], sizeof r.courseName[i]);
    in.Raw(r.courseDiscName[i], sizeof r.courseDiscName[i]);
    // The stored bytes may lack a terminator, and ResolveCourses reads these fields as strings.
    r.courseName[i][kEventCourseTextBytes - 1] = '\0';
    r.courseDiscName[i][kEventCourseTextBytes - 1] = '\0';
  }
  if (const int16_t e = in.Error()) return e;
  r.name[kEventNameBytes - 1] = '\0';
  *this = r;
  // Catalogue indexes are not stored, so they are looked up again from the names.
  ResolveCourses();
  return 0;
}

// ---- the schedules ------------------------------------------------------------------------

namespace Schedule {

int16_t Create(JW_Handle *schedule) {
  *schedule = HandleArrayCreate(kFirstCapacity, sizeof(EventDescriptor), nullptr);
  return *schedule ? 0 : JW_ERR_MEMFULL;
}

void Dispose(JW_Handle *schedule) {
  if (*schedule) HandleArrayDispose(*schedule, 0);
  *schedule = 0;
}

int32_t GetEventCount(const JW_Handle *schedule) {
  HandleArrayHeader *h = Lock(*schedule);
  if (!h) return 0;
  const int32_t count = static_cast<int32_t>(h->count);
  JW_MemUnlockHandle(*schedule);
  return count;
}

int16_t GetEvent(const JW_Handle *schedule, int32_t index, EventDescriptor *out) {
  HandleArrayHeader *h = Lock(*schedule);
  if (!h) return JW_ERR_BADHANDLE;
  // An index outside the array gives the blank record and still returns 0, so the result code does
  // not tell the two apart.
  if (index >= 0 && static_cast<uint32_t>(index) < h->count)
    std::memcpy(out, HandleArrayElement(h, static_cast<uint32_t>(index)), sizeof *out);
  else
    *out = gBlankEventDescriptor;
  JW_MemUnlockHandle(*schedule);
  return 0;
}

int32_t FindEventByName(const JW_Handle *schedule, const char *name) {
  HandleArrayHeader *h = Lock(*schedule);
  if (!h) return -1;
  int32_t found = -1;
  for (uint32_t i = 0; i < h->count && found < 0; ++i) {
    const auto *e = reinterpret_cast<const EventDescriptor *>(HandleArrayElement(h, i));
    // One byte longer than the field, so a name that fills it is still terminated for the
    // comparison.
    char held[kEventNameBytes + 1] = {};
    std::memcpy(held, e->name, kEventNameBytes);
    if (StrCompareNoCase(held, name) == 0) found = static_cast<int32_t>(i);
  }
  JW_MemUnlockHandle(*schedule);
  return found;
}

int16_t GetFolderSpec(JW_FileSpec *spec) {
  int16_t error = JW_GetAppFolderSpec(spec);
  if (error == 0) error = JW_AppendFolder(spec, "schedule");
  return error;
}

int16_t LoadCustom() { return LoadFile(&gCustomSchedule, kCustomScheduleFile); }
int16_t LoadQualifyingStage(int32_t stage) { return LoadStage(kQualifyingStageFormat, stage); }
int16_t LoadTourStage(int32_t stage) { return LoadStage(kTourStageFormat, stage); }
int16_t LoadMultiCourse() { return LoadFile(&gMultiCourseSchedule, kMultiCourseScheduleFile); }

// Results are ignored so that one missing file does not keep the others from loading; LoadFile has
// already reported it.
int16_t LoadDefaultSchedules() {
  LoadCustom();
  LoadQualifyingStage(1);
  LoadMultiCourse();
  return 0;
}

int16_t Parse(TokenReader &reader, JW_Handle *schedule) {
  for (;;) {
    EventDescriptor event;
    // A fresh record for each section, so nothing carries over from the one before.
    event.Reset();
    SectionReader section(reader, event);
    int32_t code = section.Next();
    if (code == kTokenEnd) return 0;
    // Tokens outside a section are passed over until a bracket opens one.
    if (code != kTokenOpenBracket) continue;
    reader.SkipSeparators(-1);
    // The name is taken as raw text, spaces included, and the closing bracket is left for the
    // check below.
    reader.ReadUntil(']', event.name, sizeof event.name);
    if (section.Next() != kTokenCloseBracket) continue;
    for (code = section.Next(); code != kTokenOpenBracket && code != kTokenEnd; code = section.Next())
      section.Statement(code);
    // A section needs a name and at least one complete course. Of two events with the same name,
    // ignoring case, the first is kept.
    if (event.name[0] != '\0' && event.courseCount > 0 && FindEventByName(schedule, event.name) < 0) {
      event.ResolveCourses();
      if (const JW_Error e = HandleArrayAppend(*schedule, &event, 1); e != 0) return static_cast<int16_t>(e);
    }
    // The loop above has already consumed the next section's bracket or the end, so it goes back
    // for the next pass to find.
    TokenReader::PushBackToken(code, section.text_);
  }
}

}  // namespace Schedule
