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
// A session record as the Internet game server sends it: the 32-bit game id
// at byte 4, the 16-bit game type at byte 44, the local network address
// area from byte 618.
struct SessionRecord {
  uint8_t bytes[kSessionRecordBytes];
  static constexpr uint32_t kGameIdAt = 4, kGameTypeAt = 44, kAddressAt = 618;
  uint32_t GameId() const;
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
