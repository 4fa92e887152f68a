// The tournament leaderboard: the standings of an event's field over the
// round, after a round, at its end and on request, with continue, next
// page, save and quit. What the table shows is the standings view's.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "hud/dialogs/leaderboard_screen.h"

// The kind's background art ("leader1back.fsh" .. "leader4back.fsh").
const char *LeaderboardArt(uint32_t kind, uint16_t mode, bool qualifyingSchool);
// The title of a kind for the current game, cut at 129 characters.
void LeaderboardTitle(uint32_t kind, char (&title)[kLeaderboardTitleBytes]);
// The buttons a kind offers: continue and next page always, save for
// kinds 0 and 1 without a turn order, quit for kinds 0 and 1 and the tour's
// kind 2 (bit 0 continue, 1 next page, 2 save, 3 quit).
uint32_t LeaderboardButtons(uint32_t kind, uint16_t mode, bool turnOrder);

// An event's final table (kind 2) that a person won is followed by this
// movie of the video folder.
inline constexpr const char *kWinnerMovie = "winner.mad";

void RunLeaderboard(uint32_t pendingMessage, uint32_t kind, int32_t unused);
// Saves the game from the leaderboard (asking before it overwrites).
void SaveGameFromLeaderboard();
