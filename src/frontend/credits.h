// The closing credits: shown once when the player quits from the main menu,
// page by page in two columns, 8 seconds a page, until the last page or the
// first click or key. They run in their own polling loop, not as a screen.
//
// Main thread only.
#pragma once

#include <cstdint>

struct CreditLine {
  const char *text;  // null for a blank line
  uint32_t colour;   // tells the line's kind
};

inline constexpr uint32_t kCreditTitleColour = 0xFFD40139;
inline constexpr uint32_t kCreditHeaderColour = 0xFF00308F;
inline constexpr uint32_t kCreditNameColour = 0xFFFFFFFF;
inline constexpr uint32_t kCreditBlankColour = 0xFF9E9E9E;
// The ink a kind is drawn in: the names stand on the menus' pale paper, so
// they are drawn dark (white would vanish there); the other kinds in their
// own colour.
inline constexpr uint32_t kCreditNameInk = 0xFF303030;
inline constexpr uint32_t CreditInk(uint32_t kind) { return kind == kCreditNameColour ? kCreditNameInk : kind; }
inline constexpr int32_t kCreditLines = 219;
inline constexpr uint32_t kCreditPageMs = 8000;

// The number of credit lines (published by GetCreditLine).
extern int32_t gCreditLineCount;

// Line n mod 219.
CreditLine GetCreditLine(int32_t n);
// The line's height: 35 for a title, 10 for a blank, 20 otherwise.
int32_t CreditLineHeight(const CreditLine &line);
// Draws one page from the first line and presents it; returns the first
// line of the next page.
int32_t DrawCreditsPage(int32_t first);
// Rolls the credits; returns when they end.
void RunCredits();

// The layout of one page without drawing: where each shown line stands.
struct CreditPlacement {
  int32_t line, x, y;
};
// The page's title line, its placements and the next page's first line.
int32_t LayOutCreditsPage(int32_t first, int32_t *titleLine, CreditPlacement *placed, int32_t capacity,
                          int32_t *count);
