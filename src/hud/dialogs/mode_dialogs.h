// The dialogs of the modes over the round: match play (one match, or every
// match of an online event five to a page), skins and the shoot-out, the
// timed end-of-hole message, the team cup's boards. Each shows itself over
// the game view, holds the animations while it runs and, closed, posts
// 0x715 when the game is over and 0x723 otherwise; in a game with a turn
// order it closes itself after 10 seconds.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hud/dialogs/leaderboard_screen.h"

// ---- match play ----

// The status while the match is open ("All square", "2 UP", ...), and once
// it is decided ("Halved", "1 UP", "3 and 2"): the text's length.
int32_t MatchStatusText(char *out, size_t size, int32_t lead);
int32_t MatchResultText(char *out, size_t size, int32_t lead, int32_t holesLeft);
// The name of player 0-3 (network name with a turn order, else the golfer's
// name) into out; null (nothing written) for another index, a missing
// buffer or a size below 16.
const char *GetMatchPlayerName(int32_t player, char *out, size_t size);

// One row of the served match table.
struct MatchBoardRow {
  int32_t holesPlayed;
  int32_t wonA, wonB;
  char nameA[32], nameB[32];
};
inline constexpr size_t kMatchBoardRowBytes = 64;
inline constexpr size_t kMatchBoardNameBytes = 29;
inline constexpr int32_t kMatchBoardPageRows = 5;
// The rows a served table really holds: its count, bounded by the rows
// that fit in size bytes after the count.
uint32_t MatchBoardRowCount(const uint8_t *board, size_t size);
// Row i (below MatchBoardRowCount), its names cut within their fields.
MatchBoardRow ReadMatchBoardRow(const uint8_t *board, size_t size, uint32_t i);
// The page after [first, end) of a table of count rows.
void NextMatchPage(uint32_t count, uint32_t &first, uint32_t &end);

void ShowMatchDialogNow();
void ShowMatchInetDialog(const uint8_t *board, size_t size);

// ---- skins and the shoot-out ----

// Message n (1-11) of the end-of-hole table over the round, the name first
// from 5 on; nothing when the entry has no text. Closes itself after 25 s,
// 6 s with a turn order.
void ShowTimedGameMessageNow(uint32_t n, const char *name);
// The pick-up notice (gPickUpStr) in the same box, closing itself as
// message n does; nothing without its text.
void ShowPickUpMessageNow();
// The text message n shows, or false when it shows nothing.
bool TimedGameMessageText(uint32_t n, const char *name, char *out, size_t size);
void ShowSkinsResultNow();
void ShowSkinsDialogNow();
void ShowShootoutStandingsNow(int32_t seat);
// A row's name on the skins and shoot-out boards.
void BoardPlayerName(int32_t seat, bool skins, char *out, size_t size);

// ---- the team cup ----

class KelmarCupMatch;
// The cup score under the boards: "3.5 - 2.5" with a halved match over,
// two halved matches a point to each side.
void CupScoreText(int32_t won0, int32_t won1, int32_t halved, char *out, size_t size);
// The status rows a board shows of rows matches from first: up to the first
// match that has not started.
int32_t CupStatusRows(KelmarCupMatch &cup, int32_t first, int32_t rows);
void ShowKelmarCupStandingsNow();
void ShowKelmarCupScoreBoardNow();
void ShowKelmarCupWinnerNow(int32_t secondPicture);
// The board of the cup's current stage from the in-game menu: closing it
// leaves the hole where it was (nothing is posted).
void ShowKelmarCupBoardsFromMenu();
// The flags waving on the board now shown (0 with none shown).
int32_t ShownCupFlags();
