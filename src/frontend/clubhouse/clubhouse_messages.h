// The clubhouse's own wire forms: the player list the host sends a new
// guest (control type 23), the golfer a guest sends the host (0x71A) and
// the 7500-byte game start message (0x704). Blocks from peers are hostile:
// each reader takes a block only at the lengths a valid writer produces and
// reads nothing outside it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "net/player_info.h"

class TreeListBox;

inline constexpr uint32_t kClubMsgGolferRequest = 0x719;
inline constexpr uint32_t kClubMsgGolfer = 0x71A;
inline constexpr uint32_t kClubMsgStart = 0x704;
inline constexpr uint32_t kClubMsgPlayBegins = 0x705;
inline constexpr uint32_t kClubMsgNotInGame = 0x1413;
inline constexpr uint32_t kClubMsgAreYouReady = 0x1414;
inline constexpr uint32_t kClubMsgReady = 0x1415;

inline constexpr uint32_t kStartMessageBytes = 7500;
inline constexpr uint32_t kStartStateAt = 32;
inline constexpr uint32_t kStartRecipientAt = 28;
inline constexpr uint32_t kGolferBlockBytes = 2000;
inline constexpr uint32_t kGolferImageAt = 8;
inline constexpr uint32_t kTeePlayers = 4;

inline constexpr uint32_t kRosterType = 23;
inline constexpr uint32_t kRosterEntryAt = 8;
inline constexpr uint32_t kRosterFlagOnTee = 2;

// The name and golfer value of a list row "name (value)": the name ends at
// the blank before the last "(", so a name holding " (" keeps it. False
// when the row has no such form.
bool ParsePlayerEntry(const char *text, char name[16], uint16_t *value);

// The player-list message of both lists (Pro Shop rows first), in a block
// of the comm layer; null when there is no memory. *size gets its length.
uint8_t *BuildRosterMessage(const TreeListBox *proShop, const TreeListBox *onTee, uint32_t *size);

// One entry of a received player-list message: false past the entries the
// block holds (its count bounded by its length).
bool RosterEntry(const uint8_t *message, uint32_t size, uint32_t index, PlayerInfo *out);

// The start message as the comm layer hands it over (sender, length, then
// the message): its fields once checked. False, with a debug line, for a
// block of any other length, another code, a mode the factory cannot make
// or a recipient index outside the tee.
struct StartMessage {
  uint32_t sender = 0;
  uint32_t hostId = 0;
  uint32_t exclusionId = 0;
  uint32_t modeId = 0;
  uint32_t recipient = 0;
  const uint8_t *state = nullptr;
  uint32_t stateBytes = 0;
};
bool ReadStartMessage(const uint8_t *block, StartMessage *out);

// A guest's golfer block (sender, length, then 0x71A, the guest's player
// count and its golfer image), checked the same way.
struct GolferMessage {
  uint32_t sender = 0;
  uint32_t playerCount = 0;
  const uint8_t *image = nullptr;
  uint32_t imageBytes = 0;
};
bool ReadGolferMessage(const uint8_t *block, GolferMessage *out);

// Where the clubhouse's dropped messages are said ("" lines to stderr by
// default; tests listen).
extern void (*gClubhouseDebugHook)(const char *text);
void ClubhouseDebug(const char *text);
