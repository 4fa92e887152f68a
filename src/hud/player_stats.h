// A golfer's career statistics as a two-column list: a caption and a value
// per line under a title with the golfer's name, drawn on the page for a
// player of the current game or written as one text for a message box. The
// values come from the golfer's statistics block; ratios with nothing to
// divide by show the no-value text. Also the money formatter and the check
// for a golfer's own picture file.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

class GolferRecord;

inline constexpr int kStatWords = 27;
inline constexpr int kStatLines = 16;
inline constexpr size_t kStatValueBytes = 64;

// One line: the caption text and the value as shown.
struct StatLine {
  const char *caption;
  char value[kStatValueBytes];
};

// The lines of a statistics block; the last two are left out with a turn
// order (a network game). Returns the number of lines written.
int BuildStatLines(const int32_t (&stats)[kStatWords], bool turnOrder, StatLine (&lines)[kStatLines]);

// Denominator 0 gives the prefix alone; else the prefix, a blank and the
// quotient formatted by numberFormat (a format of one double).
void FormatStatRatio(char *out, size_t size, const char *prefix, const char *numberFormat, double numerator,
                     double denominator);
// Count 0 gives the prefix alone; else "prefix count unit".
void FormatStatCount(char *out, size_t size, const char *prefix, int32_t count, const char *unit);
// Right-aligned at x (the font is left-aligned again afterwards).
void DrawStatCaption(int32_t x, int32_t y, const char *text);
// Left-aligned at x, then y moves down by the line step.
void DrawStatLine(int32_t x, int32_t *y, const char *text, int32_t lineStep);

// The statistics page of player n of the current game, in the selected font.
void ShowPlayerStatsFor(int32_t playerIndex, int32_t x, int32_t y, int32_t lineStep);
// The same lines as one text: the title and name, then caption and value
// per line, each ended by a line feed (cut to size).
void DrawPlayerStats(GolferRecord &record, char *out, size_t size);

// Money: "$1,234,567"; in French "1 234 567$".
void FormatPlayerScoreLine(int32_t amount, char *out, size_t size);
// 1 when one of the golfers' own picture files has that name without its
// 4-character extension, case ignored.
int32_t UserPictureExists(const char *name);
