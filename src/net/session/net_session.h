// A session finds games and players before a game exists: through the
// Internet game server or by broadcasts on the LAN. The lobby drives every
// kind through `NetSessionBase`'s operations and lists the game records the
// session knows; a joiner takes the host's address from one of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "game/online/net_records.h"
#include "net/player_info.h"

// The lobby view a session announces itself in: net mode index (u16) at 0,
// level index (u16) at 2, shot-clock seconds (u32) at 4, the room course's
// key name at 8 (at most 31 characters), its 16-byte course key at 40; the
// rest zero.
struct LobbyBlock {
  uint8_t bytes[574];
  static constexpr uint32_t kModeAt = 0, kLevelAt = 2, kShotClockAt = 4, kCourseNameAt = 8,
                            kCourseNameBytes = 32, kCourseKeyAt = 40, kCourseKeyBytes = 16;
};
static_assert(sizeof(LobbyBlock) == 574);

inline constexpr uint32_t kMaxSessionRecords = 500;

class NetSessionBase {
 public:
  NetSessionBase();
  virtual ~NetSessionBase();
  NetSessionBase(const NetSessionBase &) = delete;
  NetSessionBase &operator=(const NetSessionBase &) = delete;

  // The operations each kind implements, in the lobby's order. Results are
  // those of the kind's calls (non-zero for success where one is given).
  virtual int Init() = 0;
  virtual void Shutdown() = 0;
  virtual void EnterLobby(const LobbyBlock &block) = 0;
  virtual void RefreshLobby(const LobbyBlock &block) = 0;
  virtual void HostGame(const SessionRecord &record) = 0;
  virtual void StopHosting() = 0;
  virtual void AddGamePlayer(const PlayerInfo &player) = 0;
  virtual void RemoveGamePlayer(const PlayerInfo &player) = 0;
  virtual void SendLobbyChat(const char *text) = 0;
  virtual void LeaveLobby() = 0;
  // The key is a text (at most 64 characters) for the record formats that
  // carry one.
  virtual void Login(const SessionRecord &record, const char *user, const char *password, const char *key) = 0;

  // The table of the game records the session knows (at most 500). The
  // notification thread fills it while the lobby reads it: every call
  // takes the table's lock, so a record is copied in and out whole.
  uint32_t GetRecordCount() const;
  void ClearRecords();
  // Copies the record after the last one; a 501st is dropped.
  void AddRecord(const SessionRecord &record);
  // A record whose first two words are already held replaces it in place;
  // any other is added as AddRecord adds it. A game announced again (its
  // host answers every query as well as its own announcement) stays one
  // entry, which its one withdrawal then takes away.
  void PutRecord(const SessionRecord &record);
  // Removes the first record whose first two words are (first, second): the
  // last record takes its place. 1 removed, 0 no match.
  int RemoveRecord(uint32_t first, uint32_t second);
  // Copies record `index` (callers stay below the count; past it, the
  // record is emptied).
  void GetRecord(uint32_t index, SessionRecord &out) const;
  // Copies the whole table at one moment into `out` (room for `room`);
  // the number copied.
  uint32_t CopyRecords(SessionRecord *out, uint32_t room) const;
  // The first record whose first word is `value`: 1 found, 0 not.
  int FindByFirst(uint32_t value, SessionRecord &out) const;
  // The first record whose first word is 0 (a group) and second is `value`.
  int FindBySecondFirstZero(uint32_t value, SessionRecord &out) const;
  // The first record whose first word is not 0 (a game) and second is `value`.
  int FindBySecondFirstSet(uint32_t value, SessionRecord &out) const;

 private:
  mutable std::mutex recordsLock_;
  uint32_t count_ = 0;
  SessionRecord records_[kMaxSessionRecords];
};

// The current session; null when no comm layer exists.
extern NetSessionBase *gNetSession;

// Creates the session of a connection type (0 Internet, 1 LAN over TCP/IP,
// 2 LAN over IPX); null for any other type. The caller runs its Init.
NetSessionBase *CreateNetSession(int type);
// What the comm layer calls to make its session: `CreateNetSession`, unless
// a test puts its own double here.
using NetSessionMaker = NetSessionBase *(*)(int type);
extern NetSessionMaker gMakeNetSession;

// The local network golfer as the sessions announce it (id 0, flags 0, its
// golfer value and name). The comm layer's golfer lookup fills it in; until
// then the player's network name with golfer value 0.
// The main thread notes it as a session enters the lobby or connects, and the
// socket thread's announcements and hellos send the noted copy: the lookup
// opens the player's profile, which only the main thread may do.
extern void (*gSessionLocalPlayer)(PlayerInfo &out);
void NoteSessionLocalPlayer();
PlayerInfo SessionLocalPlayer();

// A message box for the sessions' failures (through the game's network
// message hook; the debug output without one).
void ShowSessionMessage(const char *text);

// ---- reading and writing the wire formats ----------------------------------------------------

inline uint32_t WireGet32(const uint8_t *p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline uint16_t WireGet16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline void WirePut32(uint8_t *p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
inline void WirePut16(uint8_t *p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
// Whether a zero-terminated text starting at `at` ends within `size` bytes.
bool WireTextEnds(const uint8_t *bytes, size_t at, size_t size);
// Whether every text of a game record (name, course key name, author,
// players' names, password) ends within its field: no writer of ours sends
// one that does not.
bool RecordTextsEnd(const uint8_t *record);
// A player's name ends within its 16 bytes.
bool PlayerNameEnds(const uint8_t *player);
// Copies a text into a zero-padded field of `size` bytes, cut to size - 1.
void WireText(uint8_t *field, size_t size, const char *text);
// Writes the 26 wire bytes of a player (the name ends within its field).
void WritePlayerInfo(uint8_t *at, const PlayerInfo &player);
