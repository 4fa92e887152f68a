/*
 * Keeps what the session kinds share: the table of known game records, the choice of session by
 * connection type, the noted local player and the checks and writers for wire fields. Records are
 * put in by the notification thread and copied out by the lobby, each call under the table's lock.
 * The local player has a lock of its own: the main thread notes a copy, and later announcements
 * from any thread send it.
 */
#include "net/session/net_session.h"

#include <cstring>
#include <mutex>

#include "game/flow/golf_sync.h"
#include "game/flow/golfer_profile.h"
#include "net/session/internet_session.h"
#include "net/session/lan_session.h"
#include "sys/jw/jw_error.h"

namespace {

// Reads in the machine's byte order, while callers of RemoveRecord may pass words read with
// WireGet32, which is little-endian. The two agree on a little-endian machine.
uint32_t Word(const SessionRecord &r, uint32_t at) {
  uint32_t v;
  std::memcpy(&v, r.bytes + at, 4);
  return v;
}

}  // namespace

NetSessionBase *gNetSession = nullptr;
NetSessionMaker gMakeNetSession = CreateNetSession;

NetSessionBase::NetSessionBase() = default;
NetSessionBase::~NetSessionBase() = default;

// The number may be out of date as soon as the lock is released; CopyRecords gives a count and
// records that belong together.
uint32_t NetSessionBase::GetRecordCount() const {
  std::lock_guard<std::mutex> lock(recordsLock_);
  return count_;
}

// The old bytes stay in the array, but no reader goes past count_.
void NetSessionBase::ClearRecords() {
  std::lock_guard<std::mutex> lock(recordsLock_);
  count_ = 0;
}

void NetSessionBase::AddRecord(const SessionRecord &record) {
  std::lock_guard<std::mutex> lock(recordsLock_);
  if (count_ >= kMaxSessionRecords) return;
  records_[count_++] = record;
}

// Appends by itself instead of calling AddRecord, because the lock is not recursive and taking it
// twice would hang.
void NetSessionBase::PutRecord(const SessionRecord &record) {
  std::lock_guard<std::mutex> lock(recordsLock_);
  const uint32_t first = Word(record, 0), second = Word(record, 4);
  for (uint32_t i = 0; i < count_; ++i) {
    if (Word(records_[i], 0) == first && Word(records_[i], 4) == second) {
      records_[i] = record;
      return;
    }
  }
  // Checked only after the search, so a full table still accepts updates to games it already
  // holds.
  if (count_ >= kMaxSessionRecords) return;
  records_[count_++] = record;
}

int NetSessionBase::RemoveRecord(uint32_t first, uint32_t second) {
  std::lock_guard<std::mutex> lock(recordsLock_);
  for (uint32_t i = 0; i < count_; ++i) {
    if (Word(records_[i], 0) == first && Word(records_[i], 4) == second) {
      // Does not keep the order: removing B from A, B, C, D leaves A, D, C. An index remembered
      // from before may now mean another record.
      records_[i] = records_[--count_];
      return 1;
    }
  }
  return 0;
}

// The count may have shrunk since the caller asked for it, so an index past the end gives an empty
// record instead of an old one.
void NetSessionBase::GetRecord(uint32_t index, SessionRecord &out) const {
  std::lock_guard<std::mutex> lock(recordsLock_);
  if (index < count_)
    out = records_[index];
  else
    out = SessionRecord{};
}

uint32_t NetSessionBase::CopyRecords(SessionRecord *out, uint32_t room) const {
  std::lock_guard<std::mutex> lock(recordsLock_);
  const uint32_t n = count_ < room ? count_ : room;
  for (uint32_t i = 0; i < n; ++i) out[i] = records_[i];
  return n;
}

// `out` is left untouched when nothing matches, so the result must be tested before it is used.
// The two searches below behave the same way.
int NetSessionBase::FindByFirst(uint32_t value, SessionRecord &out) const {
  std::lock_guard<std::mutex> lock(recordsLock_);
  for (uint32_t i = 0; i < count_; ++i)
    if (Word(records_[i], 0) == value) return out = records_[i], 1;
  return 0;
}

// Needed beside its counterpart because a group and a game may share the second word: with (0, 9)
// and (5, 9) held, 9 finds the first here and the second in FindBySecondFirstSet.
int NetSessionBase::FindBySecondFirstZero(uint32_t value, SessionRecord &out) const {
  std::lock_guard<std::mutex> lock(recordsLock_);
  for (uint32_t i = 0; i < count_; ++i)
    if (Word(records_[i], 0) == 0 && Word(records_[i], 4) == value) return out = records_[i], 1;
  return 0;
}

int NetSessionBase::FindBySecondFirstSet(uint32_t value, SessionRecord &out) const {
  std::lock_guard<std::mutex> lock(recordsLock_);
  for (uint32_t i = 0; i < count_; ++i)
    if (Word(records_[i], 0) != 0 && Word(records_[i], 4) == value) return out = records_[i], 1;
  return 0;
}

// The caller owns the new session and may delete it through the base pointer, as the destructor is
// virtual.
NetSessionBase *CreateNetSession(int type) {
  switch (type) {
    case 0:
      return new InternetSession();
    case 1:
      return new LanTcpSession();
    case 2:
      return new LanIpxSession();
    default:
      return nullptr;
  }
}

namespace {

void NetworkNameAsPlayer(PlayerInfo &out) {
  out = PlayerInfo{};
  WireText(reinterpret_cast<uint8_t *>(out.name), sizeof out.name, gNetPlayerName);
  uint32_t value = 0;
  // A name the lookup does not know keeps golfer value 0.
  if (FindNetGolferValue(gNetPlayerName, &value)) out.golferValue = static_cast<uint16_t>(value);
}

// Guards the noted player and its flag together, so a reader never gets a half-copied name.
std::mutex gNotedLock;
PlayerInfo gNotedPlayer{};
bool gPlayerNoted = false;

PlayerInfo LookUpLocalPlayer() {
  PlayerInfo p{};
  (gSessionLocalPlayer ? gSessionLocalPlayer : NetworkNameAsPlayer)(p);
  // Set whatever the lookup wrote, so an announced player has no id or flags of its own and a name
  // that ends.
  p.id = 0;
  p.flags = 0;
  p.name[sizeof p.name - 1] = '\0';
  return p;
}

}  // namespace

void (*gSessionLocalPlayer)(PlayerInfo &out) = NetworkNameAsPlayer;

void NoteSessionLocalPlayer() {
  // Looked up before the lock is taken, so a thread that wants the noted copy does not wait for
  // the profile to be read.
  const PlayerInfo p = LookUpLocalPlayer();
  std::lock_guard<std::mutex> l(gNotedLock);
  gNotedPlayer = p;
  gPlayerNoted = true;
}

PlayerInfo SessionLocalPlayer() {
  {
    std::lock_guard<std::mutex> l(gNotedLock);
    if (gPlayerNoted) return gNotedPlayer;
  }
  // Reached only while nothing has been noted; the lookup then runs on the calling thread, which
  // is why the player is noted before the first announcement.
  return LookUpLocalPlayer();
}

void ShowSessionMessage(const char *text) {
  if (!text) return;
  if (gNetMessageHook)
    gNetMessageHook(text, 0);
  else
    DebugOutputText(text);
}

// The terminator must lie inside the field, so a 16-byte name holds at most 15 characters. The
// caller makes sure the bytes up to at + size exist.
bool WireTextEnds(const uint8_t *bytes, size_t at, size_t size) {
  return std::memchr(bytes + at, 0, size) != nullptr;
}

// The name follows the id (4 bytes), flags (4) and golfer value (2), as WritePlayerInfo lays them
// out.
bool PlayerNameEnds(const uint8_t *player) { return WireTextEnds(player, 10, 16); }

bool RecordTextsEnd(const uint8_t *r) {
  using R = SessionRecord;
  if (!WireTextEnds(r, R::kNameAt, R::kNameBytes) || !WireTextEnds(r, R::kCourseKeyNameAt, R::kCourseKeyNameBytes) ||
      !WireTextEnds(r, R::kAuthorAt, R::kAuthorBytes) || !WireTextEnds(r, R::kPasswordAt, R::kPasswordBytes))
    return false;
  // Unused slots are checked too, since the record is stored and handed on with all its slots.
  for (uint32_t i = 0; i < R::kPlayerSlots; ++i)
    if (!PlayerNameEnds(r + R::kPlayersAt + i * R::kPlayerBytes)) return false;
  return true;
}

// Clearing the whole field first keeps leftover bytes from being sent. A 20-character text in a
// 16-byte field is cut to 15 and the last byte stays 0.
void WireText(uint8_t *field, size_t size, const char *text) {
  std::memset(field, 0, size);
  if (!text || size == 0) return;
  const size_t n = strnlen(text, size - 1);
  std::memcpy(field, text, n);
}

void WritePlayerInfo(uint8_t *at, const PlayerInfo &p) {
  WirePut32(at, p.id);
  WirePut32(at + 4, p.flags);
  WirePut16(at + 8, p.golferValue);
  std::memcpy(at + 10, p.name, sizeof p.name);
  // The last of the 26 bytes, at[25], overwritten even when the name fills its field, so that
  // PlayerNameEnds holds at the receiver.
  at[10 + sizeof p.name - 1] = 0;  // the name always ends within its field
}
