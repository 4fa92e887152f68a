/*
 * Turns the clubhouse's list rows into a roster message and reads rosters, start messages and
 * golfer blocks back into checked fields. The host's rows are parsed from their own text by
 * ParsePlayerEntry, packed by BuildRosterMessage and unpacked one index at a time by RosterEntry.
 * The start and golfer readers first pass through BlockMessage, which strips the sender and length
 * words, and then test code and length before they take a field. Their results point into the
 * received block and own nothing.
 */
#include "frontend/clubhouse/clubhouse_messages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "game/flow/current_game.h"
#include "game/mode_factory.h"
#include "net/comm/comm_layer.h"
#include "sys/jw/jw_mem.h"
#include "ui/controls/tree_list_box.h"

namespace {

uint32_t GetU32(const uint8_t *p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void PutU32(uint8_t *p, uint32_t v) { std::memcpy(p, &v, 4); }

void DefaultDebug(const char *text) { std::fprintf(stderr, "%s\n", text); }

// The comm layer's block: sender, length, then the message. Its length
// word must fit the block the memory manager made.
bool BlockMessage(const uint8_t *block, uint32_t *sender, const uint8_t **message, uint32_t *length) {
  if (!block) return false;
  const uint32_t size = JW_MemGetPtrSize(block);
  if (size < 8) return false;
  const uint32_t n = GetU32(block + 4);
  // The size is known to be at least 8 here, so the subtraction cannot wrap, while adding 8 to a
  // huge n could. A 20-byte block admits n up to 12.
  if (n > size - 8) return false;
  *sender = GetU32(block);
  *message = block + 8;
  *length = n;
  return true;
}

bool KnownMode(uint32_t modeId) {
  if (modeId > 17) return false;
  // The factory itself is asked, so the answer follows the modes it can make; the trial object is
  // destroyed on return.
  std::unique_ptr<GameModeBase> probe(NewGameForMode(modeId));
  return probe != nullptr;
}

int32_t CountItems(const TreeListBox *list) {
  int32_t n = 0;
  for (const TreeListItem *item = list ? list->Items() : nullptr; item; item = item->next) ++n;
  return n;
}

}  // namespace

void (*gClubhouseDebugHook)(const char *text) = DefaultDebug;

void ClubhouseDebug(const char *text) {
  if (gClubhouseDebugHook) gClubhouseDebugHook(text);
}

// Both results are cleared first, so a failed parse leaves an empty name and 0. "Ann (B) (12)"
// splits at the last bracket into "Ann (B)" and 12; "Ann (12" fails for want of the closing
// bracket.
bool ParsePlayerEntry(const char *text, char name[16], uint16_t *value) {
  std::memset(name, 0, 16);
  if (value) *value = 0;
  if (!text) return false;
  const char *open = std::strrchr(text, '(');
  if (!open || open == text || open[-1] != ' ') return false;
  char *end = nullptr;
  const long v = std::strtol(open + 1, &end, 10);
  if (end == open + 1 || *end != ')' || v < 0 || v > 0xFFFF) return false;
  const size_t n = static_cast<size_t>(open - 1 - text);
  // At most 15 bytes go over the zeroed buffer, so the name stays terminated.
  std::memcpy(name, text, n < 15 ? n : 15);
  if (value) *value = static_cast<uint16_t>(v);
  return true;
}

uint8_t *BuildRosterMessage(const TreeListBox *proShop, const TreeListBox *onTee, uint32_t *size) {
  const uint32_t count = static_cast<uint32_t>(CountItems(proShop) + CountItems(onTee));
  const uint32_t bytes = kRosterEntryAt + count * sizeof(PlayerInfo);
  auto *message = static_cast<uint8_t *>(AllocCommData(bytes));
  if (!message) return nullptr;
  std::memset(message, 0, bytes);
  PutU32(message, kRosterType);
  PutU32(message + 4, count);
  uint32_t k = 0;
  for (const TreeListBox *list : {proShop, onTee})
    for (const TreeListItem *item = list ? list->Items() : nullptr; item; item = item->next, ++k) {
      PlayerInfo info{};
      info.id = static_cast<uint32_t>(item->userData);
      info.flags = list == onTee ? kRosterFlagOnTee : 0;
      // The result is not tested: a row of another form still takes its counted place, with an
      // empty name and value 0.
      ParsePlayerEntry(item->Text(), info.name, &info.golferValue);
      std::memcpy(message + kRosterEntryAt + k * sizeof(PlayerInfo), &info, sizeof info);
    }
  if (size) *size = bytes;
  return message;
}

bool RosterEntry(const uint8_t *message, uint32_t size, uint32_t index, PlayerInfo *out) {
  if (!message || size < kRosterEntryAt || GetU32(message) != kRosterType) return false;
  const uint32_t room = (size - kRosterEntryAt) / sizeof(PlayerInfo);
  const uint32_t count = GetU32(message + 4);
  // Both limits are needed: the count word may claim more entries than the block has room for, and
  // the block may be longer than its count.
  if (index >= count || index >= room) return false;
  std::memcpy(out, message + kRosterEntryAt + index * sizeof(PlayerInfo), sizeof *out);
  out->name[15] = '\0';
  return true;
}

bool ReadStartMessage(const uint8_t *block, StartMessage *out) {
  const uint8_t *m = nullptr;
  uint32_t sender = 0, length = 0;
  if (!BlockMessage(block, &sender, &m, &length) || length != kStartMessageBytes || GetU32(m) != kClubMsgStart) {
    ClubhouseDebug("Start message dropped: not 7500 bytes of a start message.");
    return false;
  }
  // Filled locally and copied out at the end, so a dropped message leaves *out untouched.
  StartMessage s;
  s.sender = sender;
  s.hostId = GetU32(m + 12);
  s.exclusionId = GetU32(m + 16);
  s.modeId = GetU32(m + 24) & 0xFFFF;
  s.recipient = GetU32(m + kStartRecipientAt);
  // The state, 7468 bytes (7500 less 32), is not copied; the block must outlive the StartMessage.
  s.state = m + kStartStateAt;
  s.stateBytes = kStartMessageBytes - kStartStateAt;
  if (s.recipient >= kTeePlayers) {
    ClubhouseDebug("Start message dropped: the recipient index is outside the tee.");
    return false;
  }
  if (!KnownMode(s.modeId)) {
    ClubhouseDebug("Start message dropped: no game mode of that id.");
    return false;
  }
  *out = s;
  return true;
}

bool ReadGolferMessage(const uint8_t *block, GolferMessage *out) {
  const uint8_t *m = nullptr;
  uint32_t sender = 0, length = 0;
  // The length must pass 8, so the image has at least one byte and at most 1992.
  if (!BlockMessage(block, &sender, &m, &length) || length <= kGolferImageAt || length > kGolferBlockBytes ||
      GetU32(m) != kClubMsgGolfer) {
    ClubhouseDebug("Golfer message dropped: not a golfer block of at most 2000 bytes.");
    return false;
  }
  out->sender = sender;
  out->playerCount = GetU32(m + 4);
  out->image = m + kGolferImageAt;
  out->imageBytes = length - kGolferImageAt;
  return true;
}
