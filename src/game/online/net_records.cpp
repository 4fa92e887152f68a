/*
 * Holds the zero-initialised globals of the current Internet game and its player, and assembles a
 * session record's little-endian ids and game type byte by byte, so host byte order and alignment
 * play no part.
 */
#include "game/online/net_records.h"

SessionRecord gNetGameRecord{};
SessionRecord gNetPlayerRecord{};
char gNetPlayerName[kNetPlayerNameBytes] = {};
uint32_t gTournamentId = 0;
uint8_t gServiceKey[kServiceKeyBytes] = {};
char gInetPassword[kInetPasswordBytes] = {};
char gNetGolferName[kNetPlayerNameBytes] = {};

namespace {

uint32_t WordAt(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

}  // namespace

uint32_t SessionRecord::GameId() const { return WordAt(bytes + kGameIdAt); }
uint32_t SessionRecord::GroupId() const { return WordAt(bytes + kGroupIdAt); }

uint16_t SessionRecord::GameType() const {
  return static_cast<uint16_t>(bytes[kGameTypeAt] | bytes[kGameTypeAt + 1] << 8);
}
