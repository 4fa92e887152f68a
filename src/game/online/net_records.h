// The network layer's records of the Internet game being played, as the
// game keeps them between the lobby, the tournament service and the
// checkpoint: the game's and this player's session records, the player's
// network name, the tournament's running totals, the tournament-service key
// buffer and the chosen game of recorded professional shots.
//
// Main thread only.
#pragma once

#include <cstdint>

inline constexpr uint32_t kSessionRecordBytes = 754;
// One game (or group) as the sessions carry it between machines: a wire
// structure, little-endian. The first two words are its key: the game id
// (on the LAN the host's id; 0 in a group record) and the group id (0 for
// a game outside any group). The lobby fills the game's fields; the
// network code carries them unchanged, but for the host's address, which
// a LAN receiver rewrites to the sender it saw.
struct SessionRecord {
  uint8_t bytes[kSessionRecordBytes];
  static constexpr uint32_t kGameIdAt = 0, kGroupIdAt = 4;
  static constexpr uint32_t kNameAt = 8, kNameBytes = 32;
  // The option flags; their second byte is the record's format version.
  static constexpr uint32_t kOptionsAt = 40, kVersionAt = 41;
  static constexpr uint32_t kGameTypeAt = 44;  // the net mode index (u16)
  static constexpr uint32_t kLevelAt = 46, kShotClockAt = 48;
  static constexpr uint32_t kCourseKeyNameAt = 52, kCourseKeyNameBytes = 32;
  static constexpr uint32_t kCourseKeyAt = 84, kCourseKeyBytes = 16;
  static constexpr uint32_t kAuthorAt = 100, kAuthorBytes = 512;
  static constexpr uint32_t kRoundsAt = 612, kWeatherAt = 614;
  static constexpr uint32_t kAddressAt = 618, kAddressBytes = 16;
  static constexpr uint32_t kPlayersAt = 634, kPlayerSlots = 4, kPlayerBytes = 26;
  static constexpr uint32_t kPasswordAt = 738, kPasswordBytes = 16;
  uint32_t GameId() const;
  uint32_t GroupId() const;
  uint16_t GameType() const;
};
static_assert(sizeof(SessionRecord) == kSessionRecordBytes);

inline constexpr uint16_t kMatchGameType = 17;
inline constexpr uint32_t kNetPlayerNameBytes = 32;
inline constexpr uint32_t kServiceKeyBytes = 32;

extern SessionRecord gNetGameRecord;
extern SessionRecord gNetPlayerRecord;
extern char gNetPlayerName[kNetPlayerNameBytes];
extern uint32_t gTournamentId;
extern uint8_t gServiceKey[kServiceKeyBytes];
// The online account's password as the account and tournament requests
// read it: set by the login, never written anywhere in the clear.
inline constexpr uint32_t kInetPasswordBytes = 32;
extern char gInetPassword[kInetPasswordBytes];
// The golfer name the network screens show for this player: the account's
// user name once the login succeeds.
extern char gNetGolferName[kNetPlayerNameBytes];
