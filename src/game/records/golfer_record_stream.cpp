// The stored form of a golfer record: one routine moves it into or out of a
// file or a memory block, or past it, in the tagged form that older and newer
// programs read alike, or in the old untagged layout.
//
// Every field travels as its little-endian byte image: the field is encoded
// into a buffer, the buffer moves through the stream, and a read decodes it
// back. A read that gets fewer bytes than the field holds (a foreign length)
// leaves the rest of the image as the field already was.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "game/records/golfer_record.h"
#include "platform/files_fs.h"
#include "sys/util/byte_order.h"

namespace {

constexpr uint16_t kEndTag = 999;
constexpr int kTagCount = 40;
constexpr int kFirstSecondModeTag = 14;  // tags from here on move with the second mode
constexpr int kClubTag = 14;

// Bytes of each tag's data.
constexpr uint16_t kFieldBytes[kTagCount] = {
    4, 12, 4, 16, 20, 16, 8, 8, 108, 720, 4, 2, 1, 1,  // 0-13
    1, 1,  1, 1,  1,  1,  1, 4, 1,   1,   1, 1, 1, 4,  // 14-27
    4, 168, 1, 4, 4, 4, 4, 4, 4, 4, 4, 4,              // 28-39
};
constexpr uint32_t TaggedDataBytes() {
  uint32_t n = 0;
  for (uint16_t b : kFieldBytes) n += b;
  return n;
}
static_assert(TaggedDataBytes() == 1153);
static_assert(GolferRecord::kTaggedFormBytes == 4 + kTagCount * 4 + TaggedDataBytes() + 2);

// The old layout: these tags' data with no tag or length words, the first
// list with the first mode, the second with the second mode.
constexpr int kOldFirstTags[] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11};
constexpr int kOldSecondTags[] = {14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28};
constexpr uint32_t OldFormBytes() {
  uint32_t n = 4;
  for (int t : kOldFirstTags) n += kFieldBytes[t];
  for (int t : kOldSecondTags) n += kFieldBytes[t];
  return n;
}
static_assert(GolferRecord::kOldFormBytes == OldFormBytes());

// The ball-state bytes the record carries.
static_assert(offsetof(BallState, slopeClass) == 12);
static_assert(offsetof(BallState, lieVariant) == 2);
static_assert(offsetof(BallState, inCup) == 4);

constexpr uint32_t kMaxFieldBytes = 720;

bool IsReadMode(int mode) { return mode == JW_STREAM_FILE_READ || mode == JW_STREAM_MEM_READ; }

// The porting-layer code of a failed move in this mode.
int16_t FailureOf(int mode) {
  if (IsReadMode(mode)) return JW_ERR_READ;
  return mode == JW_STREAM_FILE_SKIP ? JW_ERR_SEEK : JW_ERR_WRITE;
}

bool Move(int mode, void *stream, void *bytes, uint32_t n) {
  return JW_FileStreamOp(mode, stream, bytes, static_cast<int32_t>(n)) == 1;
}

// Bytes left to read in the stream, or -1 when that cannot be told.
int64_t BytesLeft(int mode, void *stream) {
  if (mode == JW_STREAM_MEM_READ) {
    const auto *cur = static_cast<const JW_MemCursor *>(stream);
    return cur->pos && cur->end >= cur->pos ? cur->end - cur->pos : 0;
  }
  const JW_FileHandle h = *static_cast<const JW_FileHandle *>(stream);
  int64_t pos = 0, size = 0;
  if (PLAT_FileSeek(h, 0, JW_SEEK_CURRENT, pos) != 0 || JW_GetFileSize64(h, &size) != 0) return -1;
  return size - pos;
}

// Passes over n bytes of a stream being read: the cursor moves in memory, the
// file position in a file. Passing the end of the data fails.
bool SkipRead(int mode, void *stream, uint32_t n) {
  if (n == 0) return true;
  const int64_t left = BytesLeft(mode, stream);
  if (left >= 0 && left < n) return false;
  if (mode == JW_STREAM_MEM_READ) {
    static_cast<JW_MemCursor *>(stream)->pos += n;
    return true;
  }
  return Move(JW_STREAM_FILE_SKIP, stream, nullptr, n);
}

using byteorder::GetF32;
using byteorder::GetU16;
using byteorder::GetU32;
using byteorder::PutF32;
using byteorder::PutU16;
using byteorder::PutU32;

void PutWords(uint8_t *p, const uint32_t *words, int n) {
  for (int i = 0; i < n; ++i) PutU32(p + 4 * i, words[i]);
}
void GetWords(const uint8_t *p, uint32_t *words, int n) {
  for (int i = 0; i < n; ++i) words[i] = GetU32(p + 4 * i);
}
template <size_t N>
void PutText(uint8_t *p, const char (&text)[N]) {
  // The text and zeros after it: what lies in the field past its end never
  // reaches a file.
  const size_t length = strnlen(text, N);
  std::memcpy(p, text, length);
  std::memset(p + length, 0, N - length);
}
template <size_t N>
void GetText(const uint8_t *p, char (&text)[N]) {
  std::memcpy(text, p, N);
  text[N - 1] = '\0';  // a name from outside always ends inside its field
}

// The score block of tag 8 or 9, made zero-filled when missing, locked.
// Null when it cannot be made.
uint32_t *LockScoreBlock(JW_Handle &h, uint32_t bytes) {
  if (h == 0) h = JW_MemNewHandle(bytes, JW_MEM_CLEAR);
  return h ? static_cast<uint32_t *>(JW_MemLockHandle(h)) : nullptr;
}

}  // namespace

// The byte image of one field (tags 0-39), and its way back. The score
// blocks are passed in locked.
namespace {

struct FieldCodec {
  GolferRecord &r;
  uint32_t *block;  // tags 8 and 9

  void Encode(int tag, uint8_t *p) const {
    BallState &ball = r.ballAnim.ball;
    switch (tag) {
      case 0: PutU32(p, r.golferIndex); break;
      case 1: PutF32(p, r.position.x), PutF32(p + 4, r.position.y), PutF32(p + 8, r.position.z); break;
      case 2: PutU32(p, r.clubBag); break;
      case 3: PutText(p, r.name); break;
      case 4: PutText(p, r.pictureFile); break;
      case 5: PutText(p, r.netName); break;
      case 6: PutWords(p, r.swingAnim, 2); break;
      case 7: PutWords(p, r.viewScale, 2); break;
      case 8: PutWords(p, block, kStatsBlockBytes / 4); break;
      case 9: PutWords(p, block, kStrokeWords); break;
      case 10: PutU32(p, r.skinsMoney); break;
      case 11: PutU16(p, r.skinsWon); break;
      case 12: p[0] = ball.slopeClass; break;
      case 13: p[0] = ball.lieVariant; break;
      case kClubTag: p[0] = r.club; break;
      case 15: p[0] = r.level; break;
      case 16: p[0] = r.windSetting; break;
      case 17: p[0] = r.fairwaySetting; break;
      case 18: p[0] = r.greenSetting; break;
      case 19: p[0] = r.lieSetting; break;
      case 20: p[0] = r.shaft; break;
      case 21: PutU32(p, r.rangeFlags); break;
      case 22: p[0] = r.caddie; break;
      case 23: p[0] = r.targetingArc; break;
      case 24: p[0] = r.mulligans; break;
      case 25: p[0] = r.tee; break;
      case 26: p[0] = r.powerGuide; break;
      case 27: PutF32(p, r.turnViewA); break;
      case 28: PutF32(p, r.turnViewB); break;
      case 29:
        for (int c = 0; c < kGolferClubs; ++c)
          PutU32(p + 8 * c, r.clubTuning[c].percent), PutU32(p + 8 * c + 4, r.clubTuning[c].shape);
        break;
      case 30: p[0] = r.gustSetting; break;
      case 31: PutU32(p, r.clubCaddie); break;
      case 32: PutU32(p, r.handicap); break;
      case 33: PutU32(p, r.swingType); break;
      case 34: PutU32(p, r.shotType); break;
      case 35: PutU32(p, r.courseManagement); break;
      case 36: PutU32(p, r.holeMapOption); break;
      case 37: PutU32(p, r.greenReader); break;
      case 38: PutU32(p, r.streakWord); break;
      case 39: PutU32(p, ball.inCup); break;  // zero-extended
      default: break;
    }
  }

  void Decode(int tag, const uint8_t *p) const {
    BallState &ball = r.ballAnim.ball;
    switch (tag) {
      case 0: r.golferIndex = GetU32(p); break;
      case 1: r.position = {GetF32(p), GetF32(p + 4), GetF32(p + 8)}; break;
      case 2: r.clubBag = GetU32(p); break;
      case 3: GetText(p, r.name); break;
      case 4: GetText(p, r.pictureFile); break;
      case 5: GetText(p, r.netName); break;
      case 6: GetWords(p, r.swingAnim, 2); break;
      case 7: GetWords(p, r.viewScale, 2); break;
      case 8: GetWords(p, block, kStatsBlockBytes / 4); break;
      case 9: GetWords(p, block, kStrokeWords); break;
      case 10: r.skinsMoney = GetU32(p); break;
      case 11: r.skinsWon = GetU16(p); break;
      case 12: ball.slopeClass = p[0]; break;
      case 13: ball.lieVariant = p[0]; break;
      case kClubTag: r.club = p[0]; break;  // checked once the whole record is in
      case 15: r.level = p[0]; break;
      case 16: r.windSetting = p[0]; break;
      case 17: r.fairwaySetting = p[0]; break;
      case 18: r.greenSetting = p[0]; break;
      case 19: r.lieSetting = p[0]; break;
      case 20: r.shaft = p[0]; break;
      case 21: r.rangeFlags = GetU32(p); break;
      case 22: r.caddie = p[0]; break;
      case 23: r.targetingArc = p[0]; break;
      case 24: r.mulligans = p[0]; break;
      case 25: r.tee = p[0]; break;
      case 26: r.powerGuide = p[0]; break;
      case 27: r.turnViewA = GetF32(p); break;
      case 28: r.turnViewB = GetF32(p); break;
      case 29:
        for (int c = 0; c < kGolferClubs; ++c)
          r.clubTuning[c] = {GetU32(p + 8 * c), GetU32(p + 8 * c + 4)};
        break;
      case 30: r.gustSetting = p[0]; break;
      case 31: r.clubCaddie = GetU32(p); break;
      case 32: r.handicap = GetU32(p); break;
      case 33: r.swingType = GetU32(p); break;
      case 34: r.shotType = GetU32(p); break;
      case 35: r.courseManagement = GetU32(p); break;
      case 36: r.holeMapOption = GetU32(p); break;
      case 37: r.greenReader = GetU32(p); break;
      case 38: r.streakWord = GetU32(p); break;
      case 39: ball.inCup = p[0]; break;  // the low byte of the word
      default: break;
    }
  }
};

// Moves the data of a known tag (no tag or length word): `length` bytes
// of it when reading (the rest of the field stays, extra bytes are passed
// over), the field's own size otherwise. 0 or a code.
int16_t MoveFieldData(GolferRecord &r, int tag, int mode, void *stream, uint32_t length) {
  const uint32_t size = kFieldBytes[tag];
  uint32_t *block = nullptr;
  JW_Handle *blockHandle = nullptr;
  if (tag == 8) blockHandle = &r.statsHandle;
  if (tag == 9) blockHandle = &r.strokeTable;
  if (blockHandle && !(block = LockScoreBlock(*blockHandle, size))) return JW_ERR_MEMFULL;
  const FieldCodec codec{r, block};
  uint8_t bytes[kMaxFieldBytes];
  codec.Encode(tag, bytes);
  int16_t code = 0;
  if (IsReadMode(mode)) {
    const uint32_t n = std::min(length, size);
    if (!Move(mode, stream, bytes, n) || !SkipRead(mode, stream, length - n)) {
      code = JW_ERR_READ;
    } else {
      codec.Decode(tag, bytes);
    }
  } else if (!Move(mode, stream, mode == JW_STREAM_FILE_SKIP ? nullptr : bytes, size)) {
    code = FailureOf(mode);
  }
  if (blockHandle) JW_MemUnlockHandle(*blockHandle);
  return code;
}

// The u16 length word a writing mode puts before a field's data.
bool WriteFieldLength(int mode, void *stream, uint16_t length) {
  uint8_t bytes[2];
  PutU16(bytes, length);
  return Move(mode, stream, mode == JW_STREAM_FILE_SKIP ? nullptr : bytes, 2);
}

// The club byte read from a stream: the putter or a club is chosen (which
// may change the shot type); anything above keeps the club held before the
// read, as no club table has a row for it.
void SettleClubAfterRead(GolferRecord &r, uint8_t clubBefore) {
  if (r.club >= kGolferClubs)
    r.club = clubBefore;
  else
    r.SetClub(r.club);
}

}  // namespace

int GolferRecord::TransferField(int tag, int mode, void *stream, int32_t storedLength) {
  if (tag < 0 || tag >= kTagCount) return 0;
  const uint16_t size = kFieldBytes[tag];
  if (!IsReadMode(mode) && !WriteFieldLength(mode, stream, size)) return -FailureOf(mode);
  const uint32_t length = IsReadMode(mode) && storedLength >= 0 ? static_cast<uint32_t>(storedLength) : size;
  const int16_t code = MoveFieldData(*this, tag, mode, stream, length);
  return code ? -code : 1;
}

int16_t GolferRecord::Transfer(int mode1, int mode2, void *stream, bool *currentForm) {
  const uint8_t clubBefore = club;
  if (currentForm) *currentForm = false;
  uint8_t word[4];
  PutU32(word, flags);
  if (!Move(mode1, stream, mode1 == JW_STREAM_FILE_SKIP ? nullptr : word, 4)) return FailureOf(mode1);
  if (IsReadMode(mode1)) flags = GetU32(word);
  if (!(flags & kGolferTagged)) return TransferOldForm(mode1, mode2, stream);

  if (!IsReadMode(mode1)) {
    for (int tag = 0; tag < kTagCount; ++tag) {
      const int mode = tag < kFirstSecondModeTag ? mode1 : mode2;
      uint8_t tagWord[2];
      PutU16(tagWord, static_cast<uint16_t>(tag));
      if (!Move(mode, stream, mode == JW_STREAM_FILE_SKIP ? nullptr : tagWord, 2)) return FailureOf(mode);
      const int r = TransferField(tag, mode, stream);
      if (r < 0) return static_cast<int16_t>(-r);
    }
    uint8_t end[2];
    PutU16(end, kEndTag);
    return Move(mode2, stream, end, 2) ? 0 : FailureOf(mode2);
  }

  // The stream may end between two fields: a record from before the end tag
  // was written keeps its fields read so far. What is left is asked once and
  // counted down (-1 when the stream cannot tell).
  int64_t left = BytesLeft(mode1, stream);
  int16_t code = 0;
  // The writers' sequence: every tag in order at its own length, then the end.
  int nextTag = 0;
  bool inOrder = true;
  for (;;) {
    if (left == 0) break;
    uint8_t head[4];
    if (!Move(mode1, stream, head, 2)) {
      code = JW_ERR_READ;
      break;
    }
    const uint16_t tag = GetU16(head);
    if (tag == kEndTag) {
      if (currentForm) *currentForm = inOrder && nextTag == kTagCount;
      break;
    }
    if (!Move(mode1, stream, head + 2, 2)) {
      code = JW_ERR_READ;
      break;
    }
    const uint16_t length = GetU16(head + 2);
    inOrder = inOrder && tag == nextTag && tag < kTagCount && length == kFieldBytes[tag];
    ++nextTag;
    if (left >= 0 && (left -= 4 + length) < 0) {
      code = JW_ERR_READ;
      break;
    }
    const int r = TransferField(tag, mode1, stream, length);
    if (r < 0) {
      code = static_cast<int16_t>(-r);
      break;
    }
    if (r == 0 && !SkipRead(mode1, stream, length)) {
      code = JW_ERR_READ;
      break;
    }
  }
  SettleClubAfterRead(*this, clubBefore);
  return code;
}

int16_t GolferRecord::TransferOldForm(int mode1, int mode2, void *stream) {
  const uint8_t clubBefore = club;
  int16_t code = 0;
  for (int tag : kOldFirstTags)
    if ((code = MoveFieldData(*this, tag, mode1, stream, kFieldBytes[tag])) != 0) break;
  if (code == 0)
    for (int tag : kOldSecondTags)
      if ((code = MoveFieldData(*this, tag, mode2, stream, kFieldBytes[tag])) != 0) break;
  if (IsReadMode(mode2)) SettleClubAfterRead(*this, clubBefore);
  return code;
}

int16_t GolferRecord::WriteToFile(JW_FileHandle file) {
  flags |= kGolferTagged;
  return Transfer(JW_STREAM_FILE_WRITE, JW_STREAM_FILE_WRITE, &file);
}

int16_t GolferRecord::ReadFromFile(JW_FileHandle file) {
  Reset();
  return Transfer(JW_STREAM_FILE_READ, JW_STREAM_FILE_READ, &file);
}

int16_t GolferRecord::ReadCurrentForm(JW_FileHandle file) {
  Reset();
  bool current = false;
  if (int16_t code = Transfer(JW_STREAM_FILE_READ, JW_STREAM_FILE_READ, &file, &current)) return code;
  return current ? 0 : JW_ERR_READ;
}

int16_t GolferRecord::SaveToMemory(JW_MemCursor *cursor) {
  return Transfer(JW_STREAM_MEM_WRITE, JW_STREAM_MEM_WRITE, cursor);
}

int16_t GolferRecord::LoadFromMemory(JW_MemCursor *cursor) {
  Reset();
  return Transfer(JW_STREAM_MEM_READ, JW_STREAM_MEM_READ, cursor);
}

int16_t GolferRecord::SkipAndWrite(JW_FileHandle file) {
  return Transfer(JW_STREAM_FILE_SKIP, JW_STREAM_FILE_WRITE, &file);
}
