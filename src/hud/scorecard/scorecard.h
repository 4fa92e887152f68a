// The score card: one nine of the current course's card drawn into the
// current page (hole numbers, the yardages of the tee rows, par, stroke
// index and ratings) and a row per player (name, each hole's strokes or
// putts, the nine and the total, handicap, score to par, match standing or
// skins). The score screen places it and chooses what it shows through the
// five view settings below; the same module names the leader of a hole for
// the skins cells and the previous hole's winner.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "sys/jw/jw_mem.h"

// The score view settings: written by the score screen, read here. They
// outlive any one score screen, so the view a player chose survives the
// detours to the statistics and the standings.
extern int32_t gScorecardLeft;
extern int32_t gScorecardTop;
extern uint32_t gScoreFrontNine;   // 1: holes 1-9; 0: holes 10-18
extern uint32_t gScoreShowPutts;   // 1: putts in place of strokes
extern int32_t gScoreScreenKind;   // the kind of the score screen built last (0-3)

inline constexpr int32_t kScorecardFirstColumn = 112;
inline constexpr int32_t kScorecardColumnWidth = 35;
inline constexpr int32_t kScorecardRowHeight = 25;
inline constexpr int32_t kScorecardTotalsStep = 47;
// Word 28 of a stroke word: the hole was picked up.
inline constexpr uint32_t kScorecardClosedHole = 0x10000000;
inline constexpr uint16_t kNoHoleLeader = 4;

// The card's column positions relative to its left edge: the nine holes,
// the nine's total, the total, the handicap and the score to par.
struct ScorecardColumns {
  int16_t hole[9];
  int16_t nineTotal, total, handicap, toPar;
};
extern ScorecardColumns gScorecardColumns;

// Every text the card draws, with where it goes, before it is drawn (null:
// nobody looks); the tests read the card through it.
extern void (*gScorecardTextSeen)(int32_t x, int32_t y, const char *text);

// Draws the card in the font given (the course rows, then the players).
void ShowScorecard(JW_Handle font);
void ScorecardDrawCourseRows(JW_Handle font);
void ScorecardDrawPlayerRows(JW_Handle font);
// The player who leads a hole of a round on net strokes; kNoHoleLeader for
// a tie, a hole whose skin was carried, or nobody.
void ScorecardScoreHelper(int32_t round, int32_t hole, uint16_t *leader);
// The sum of count words, leaving out picked-up holes; 0 for count <= 0.
int32_t ScorecardSumHoles(const uint32_t *words, int32_t count);
void ScorecardLayoutColumns();
// Where the player rows start below the card's top: six course rows and
// the gap of the card style.
int32_t ScorecardPlayerRowsTop();
// A built-in golfer's name on the card: the first name, the blank and the
// surname's first letter (kept whole when fewer than two characters follow
// the first blank).
void ScorecardShortName(const char *name, char *out, size_t size);
