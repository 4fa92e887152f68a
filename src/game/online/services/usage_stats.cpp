/*
 * Reports a game's start and end as short text lines, handed one at a time to the hooks in
 * gStatsLineClient. Both reports open the client, post their lines and close it, in that order; a
 * failed open drops the whole report. Each line begins with the same prefix and account id, so it
 * can be matched to its session without the lines around it.
 */
#include "game/online/services/usage_stats.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "game/flow/current_game.h"
#include "game/flow/game_comm.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/online/net_records.h"

// The hooks stay null until installed, so the wrappers below test each one before calling it.
StatsLineClient gStatsLineClient;

namespace {

constexpr const char *kLinePrefix = "QRLStats:session=";
// Counts the terminator: snprintf cuts a longer line at 255 characters.
constexpr size_t kLineMax = 256;

// The session's account id, as the "%ld" of the lines prints it: the first
// word of this player's session record, a signed 32-bit value.
long AccountId() { return static_cast<long>(static_cast<int32_t>(gNetPlayerRecord.GameId())); }

// The course the player's session record names, cut at its field's end.
std::string RecordCourseName() {
  const char *field = reinterpret_cast<const char *>(gNetPlayerRecord.bytes + SessionRecord::kCourseKeyNameAt);
  // strnlen keeps the read inside the field when the name fills it with no terminator.
  return std::string(field, strnlen(field, SessionRecord::kCourseKeyNameBytes));
}

// The hook's result is dropped, so one failed line does not hold back the next.
void Post(const char *line) {
  if (gStatsLineClient.postLine) gStatsLineClient.postLine(line);
}

// Opens the client for one report; false when it cannot be opened.
bool Open() { return gStatsLineClient.open && gStatsLineClient.open(); }
void Close() {
  if (gStatsLineClient.close) gStatsLineClient.close();
}

}  // namespace

char *ReplaceSpacesWithUnderscores(char *text) {
  if (!text) return text;
  for (char *c = text; *c; ++c)
    if (*c == ' ') *c = '_';
  return text;
}

const char *UsageModeName(uint32_t mode) {
  static constexpr const char *kNames[] = {"Stroke", "Practice", "Tournament", "Skins", "Shootout", "Unknown",
                                           "INetTournament", "Vorn", "MatchPlay", "Foursomes", "FourBall",
                                           "DrivingRange"};
  // The mode is the table index: 7 gives "Vorn", while 12 lies past the end and gives "Unknown",
  // as entry 5 does.
  return mode < std::size(kNames) ? kNames[mode] : "Unknown";
}

void GameModeBase::LogGameStart(int32_t playerCount, const uint32_t *playerNetIds) {
  if (!Open()) return;
  const long id = AccountId();
  char line[kLineMax];
  std::snprintf(line, sizeof line, "%s%ld%s", kLinePrefix, id, ";BeginNewGame");
  Post(line);
  std::snprintf(line, sizeof line, "%s%ld%s%d", kLinePrefix, id, ";NumPlayers=", playerCount);
  Post(line);
  // Counts from 1 because the number is printed in the line; the arrays are read at i - 1.
  for (int32_t i = 1; i <= playerCount && i <= kGroupPlayers; ++i) {
    // An empty seat leaves the name blank, and its line is still posted. Underscores go into this
    // copy, not the player's record.
    char name[sizeof(GolferRecord::name) + 1] = {};
    if (playerGroup && playerGroup->players[i - 1])
      std::snprintf(name, sizeof name, "%s", playerGroup->players[i - 1]->record.name);
    std::snprintf(line, sizeof line, "%s%ld%s%d%s%s", kLinePrefix, id, ";Player", i, "Name=",
                  ReplaceSpacesWithUnderscores(name));
    Post(line);
    char address[16] = {};
    const uint32_t ip = playerNetIds && gGameComm.address ? gGameComm.address(playerNetIds[i - 1]) : 0;
    // The top byte prints first: 0x01020304 gives 1, 2, 3, 4. Zero means no address is known and
    // leaves the text empty.
    if (ip != 0)
      std::snprintf(address, sizeof address, "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 255u, (ip >> 8) & 255u,
                    ip & 255u);
    std::snprintf(line, sizeof line, "%s%ld%s%d%s%s", kLinePrefix, id, ";Player", i, "IP=", address);
    Post(line);
  }
  // Playback of a saved shot takes precedence over the game mode.
  const char *mode = highlightPlayback ? "SavedShotReplay" : UsageModeName(GetGameMode(0));
  std::snprintf(line, sizeof line, "%s%ld%s%s", kLinePrefix, id, ";GameMode=", mode);
  Post(line);
  const std::string course = RecordCourseName();
  std::snprintf(line, sizeof line, "%s%ld%s%s", kLinePrefix, id, ";CourseName=", course.c_str());
  Post(line);
  Close();
}

void GameModeBase::LogGameEnd() {
  if (!Open()) return;
  // Read before the posts, so time spent blocked in them is not counted as play.
  const long now = static_cast<long>(std::time(nullptr));
  const long id = AccountId();
  char line[kLineMax];
  std::snprintf(line, sizeof line, "%s%ld%s", kLinePrefix, id, ";EndGame");
  Post(line);
  std::snprintf(line, sizeof line, "%s%ld%s%ld", kLinePrefix, id, ";ElapsedSeconds=",
                static_cast<long>(static_cast<int32_t>(now - static_cast<long>(netGameStart))));
  Post(line);
  Close();
}
