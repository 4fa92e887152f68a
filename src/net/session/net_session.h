// A session finds games and players before a game exists: through the
// Internet game server or by broadcasts on the LAN. The lobby drives every
// kind through `NetSessionBase`'s operations and lists the game records the
// session knows; a joiner takes the host's address from one of them.
#pragma once

#include <cstdint>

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
  virtual void Login(const SessionRecord &record, const char *user, const char *password,
                     const uint8_t *key) = 0;

  // The table of the game records the session knows (at most 500).
  uint32_t GetRecordCount() const { return count_; }
  void ClearRecords() { count_ = 0; }
  // Copies the record after the last one; a 501st is dropped.
  void AddRecord(const SessionRecord &record);
  // Removes the first record whose first two words are (first, second): the
  // last record takes its place. 1 removed, 0 no match.
  int RemoveRecord(uint32_t first, uint32_t second);
  // Copies record `index` (callers stay below the count).
  void GetRecord(uint32_t index, SessionRecord &out) const;
  // The first record whose first word is `value`: 1 found, 0 not.
  int FindByFirst(uint32_t value, SessionRecord &out) const;
  // The first record whose first word is 0 (a group) and second is `value`.
  int FindBySecondFirstZero(uint32_t value, SessionRecord &out) const;
  // The first record whose first word is not 0 (a game) and second is `value`.
  int FindBySecondFirstSet(uint32_t value, SessionRecord &out) const;

 private:
  uint32_t count_ = 0;
  SessionRecord records_[kMaxSessionRecords];
};

// The current session; null when no comm layer exists.
extern NetSessionBase *gNetSession;

// Creates the session of a connection type (0 Internet, 1 LAN over TCP/IP,
// 2 LAN over IPX); null for any other type or when the kind is not built.
NetSessionBase *CreateNetSession(int type);
// What the comm layer calls to make its session: `CreateNetSession`, unless
// a test puts its own double here.
using NetSessionMaker = NetSessionBase *(*)(int type);
extern NetSessionMaker gMakeNetSession;
