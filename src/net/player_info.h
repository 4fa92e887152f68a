// One player as the network code passes it between machines: in the comm
// manager's control messages, in a session's game records and in the
// lobby's presence messages. A wire structure: packed, little-endian.
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct PlayerInfo {
  uint32_t id;           // the player's id in the game (0 before the join reply)
  uint32_t flags;        // bit 0: slot used in a game record; bit 1: on the tee
  uint16_t golferValue;  // from the player's network golfer profile
  char name[16];         // zero-terminated, at most 15 characters
};
#pragma pack(pop)
static_assert(sizeof(PlayerInfo) == 26);

inline constexpr uint32_t kPlayerSlotUsed = 1u << 0;
inline constexpr uint32_t kPlayerOnTee = 1u << 1;
