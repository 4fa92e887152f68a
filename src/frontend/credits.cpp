/*
 * Pages a fixed roll of credit lines over the menu background and waits between pages. BuildTable
 * fills one static table from the game texts and the name lists, and GetCreditLine reads it with
 * wrap-around, so the layout can look past either end of the roll. LayOutCreditsPage decides what
 * fits, DrawCreditsPage draws it and hands back the next first line, and RunCredits feeds that
 * into its next call. gFonts is set only while RunCredits loops.
 */
#include "frontend/credits.h"

#include <array>
#include <string>

#include "gfx/font/fnp.h"
#include "gfx/jw/cursor.h"
#include "gfx/jw/jw_graphics.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "ui/background_picture.h"
#include "ui/game_text.h"

int32_t gCreditLineCount = 0;

namespace {

constexpr JW_Rect kCreditArea = {0, 175, 800, 550};
constexpr int32_t kColumnX[2] = {300, 600};
constexpr int32_t kTitleX = 450;
constexpr int32_t kColumnTop = 210;  // the area's top + 35
// 340 pixels. A group of three names with its blank takes 20 + 3 * 20 + 10 = 90, so three such
// groups fit in a column and a fourth does not.
constexpr int32_t kColumnHeight = kCreditArea.bottom - kColumnTop;
constexpr uint32_t kShadowColour = 0xFF9E9E9E;
constexpr uint32_t kPollMs = 10;

// Sections: a title, then groups of a header, its names and a blank (the
// last group of the table has no blank). A header index of -1 is the title
// drawn from the headers' texts.
struct Group {
  int header;
  int names;
};
constexpr int kGroups = 42;
// Must add up to kGroups: BuildTable runs one group index through the five sections and into
// kGroupHeaders.
constexpr int kSectionGroups[5] = {10, 10, 8, 7, 7};
constexpr int kTitleFromHeaders = 23;
// The headers in order: every entry but the one used as a title, and the
// first entry again for the last group.
constexpr std::array<int, kGroups> kGroupHeaders = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                                    14, 15, 16, 17, 18, 19, 20, 21, 22, 24, 25, 26, 27, 28,
                                                    29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 0};

// Our people: first names and family names combined in a fixed order.
constexpr const char *kFirstNames[] = {"Ada",   "Bram",  "Carys", "Dmitri", "Elin",  "Farid", "Greta",
                                       "Hamish", "Ines", "Jonas", "Kalani", "Lotte", "Mateo", "Nadia",
                                       "Osric", "Priya", "Quinn", "Rosa",   "Soren", "Tamsin", "Ulric",
                                       "Vera",  "Wendel", "Xia",  "Yusuf",  "Zora"};
constexpr const char *kFamilyNames[] = {"Abernethy", "Brightwater", "Calloway", "Dunmore",  "Everly",
                                        "Fairbairn", "Glenholm",    "Hartwell", "Ingleby",  "Jessop",
                                        "Kirkbride", "Lindqvist",   "Marlowe",  "Northcott", "Ormsby",
                                        "Pendleton", "Quarrie",     "Rowntree", "Sandoval", "Thistlewood",
                                        "Underhill", "Vantongeren", "Whitlock"};
constexpr int kNameCount = 131;

// The fill must come out at exactly kCreditLines, as it has no bounds check: 5 titles, 42 headers,
// 131 names (5 groups of 4, 37 of 3) and 41 blanks make 219. The name lines point into names, so
// the table must stay in place.
struct Table {
  std::array<CreditLine, kCreditLines> lines{};
  std::array<std::string, kNameCount> names;
};

// Section 3 takes its title from the header texts, so section 4 uses title entry 3, not 4.
const char *TitleText(int section) {
  if (section == 3) return gCreditHeader[kTitleFromHeaders];
  const int entry = section < 3 ? section : 3;
  return gCreditTitle[entry];
}

// Built on first use: the texts come from the loaded game texts.
const Table &BuildTable() {
  static Table table;
  static const char *builtFor = nullptr;
  // The address of the first title text shows whether the table belongs to the present texts.
  // While it is null, the table is filled again on each call.
  if (builtFor == gCreditTitle[0] && builtFor) return table;
  builtFor = gCreditTitle[0];
  constexpr int kFirst = sizeof kFirstNames / sizeof *kFirstNames;
  constexpr int kFamily = sizeof kFamilyNames / sizeof *kFamilyNames;
  // The names are all stored before a line takes its c_str(), which a later assignment could
  // invalidate. i / kFamily shifts the family names by one after each 23: i = 23 gives first name
  // 115 % 26 = 11 and family name (161 + 1) % 23 = 1.
  for (int i = 0; i < kNameCount; ++i)
    table.names[static_cast<size_t>(i)] =
        std::string(kFirstNames[(i * 5) % kFirst]) + " " + kFamilyNames[(i * 7 + i / kFamily) % kFamily];
  size_t at = 0, name = 0;
  int group = 0;
  for (int section = 0; section < 5; ++section) {
    table.lines[at++] = {TitleText(section), kCreditTitleColour};
    for (int g = 0; g < kSectionGroups[section]; ++g, ++group) {
      table.lines[at++] = {gCreditHeader[kGroupHeaders[static_cast<size_t>(group)]], kCreditHeaderColour};
      const int names = group % 9 == 0 ? 4 : 3;  // five groups of four, the rest of three
      for (int n = 0; n < names; ++n) table.lines[at++] = {table.names[name++].c_str(), kCreditNameColour};
      if (group + 1 < kGroups) table.lines[at++] = {nullptr, kCreditBlankColour};
    }
  }
  return table;
}

// The kind is read from the colour alone, so the four kCredit...Colour values must stay different
// from each other.
bool IsTitle(const CreditLine &line) { return line.colour == kCreditTitleColour; }
bool IsHeader(const CreditLine &line) { return line.colour == kCreditHeaderColour; }

// The height of the group that starts at the header: the header and the
// lines up to the next header or title.
int32_t GroupHeight(int32_t header) {
  int32_t height = CreditLineHeight(GetCreditLine(header));
  for (int32_t n = header + 1; n < header + kCreditLines; ++n) {
    const CreditLine line = GetCreditLine(n);
    if (IsHeader(line) || IsTitle(line)) break;
    height += CreditLineHeight(line);
  }
  return height;
}

JW_GraphicsWorld *Page() { return &gPageWorlds[gWorkPage]; }

struct CreditFonts {
  JW_Handle heading = 0, title = 0, text = 0;
  bool Load() {
    // Loading stops at the first failure and leaves the later handles 0, which the destructor
    // skips.
    return FnpLoadFont(&heading, &gFontsSpec, "aurora26.ffn", 0) == kFnpOk &&
           FnpLoadFont(&title, &gFontsSpec, "aurora18.ffn", 0) == kFnpOk &&
           FnpLoadFont(&text, &gFontsSpec, "aurora14.ffn", 0) == kFnpOk;
  }
  ~CreditFonts() {
    for (JW_Handle *f : {&heading, &title, &text})
      if (*f) FnpFreeFont(f);
  }
};
CreditFonts *gFonts = nullptr;  // while the credits run

// A button went down: held now, or a press still queued (a quick click is
// over before the next poll).
bool MousePressed() {
  // PM_REMOVE takes the press off the queue, so the next poll does not see it again.
  PlatMsg m;
  for (uint32_t down : {WM_LBUTTONDOWN, WM_RBUTTONDOWN})
    if (PLAT_PeekMessage(&m, gQueueWindow, down, down, PM_REMOVE)) return true;
  return JW_IsMouseButtonDown() != 0;
}

}  // namespace

CreditLine GetCreditLine(int32_t n) {
  gCreditLineCount = kCreditLines;
  // The second modulo brings negative numbers into range: -1 becomes (-1 + 219) % 219 = 218.
  const int32_t i = ((n % kCreditLines) + kCreditLines) % kCreditLines;
  return BuildTable().lines[static_cast<size_t>(i)];
}

int32_t CreditLineHeight(const CreditLine &line) {
  // Apart from titles, the height follows the text, not the colour: a line with null text takes 10
  // and gets no placement.
  if (IsTitle(line)) return 35;
  return line.text ? 20 : 10;
}

int32_t LayOutCreditsPage(int32_t first, int32_t *titleLine, CreditPlacement *placed, int32_t capacity,
                          int32_t *count) {
  *count = 0;
  int32_t content = first;
  if (IsTitle(GetCreditLine(first))) {
    *titleLine = first;
    content = first + 1;
  } else {
    *titleLine = first;
    while (!IsTitle(GetCreditLine(*titleLine))) --*titleLine;
  }
  if (IsTitle(GetCreditLine(content))) return content;
  int32_t line = content;
  for (int32_t x : kColumnX) {
    int32_t y = kColumnTop;
    for (;;) {
      const CreditLine current = GetCreditLine(line);
      if (IsTitle(current)) return line;
      // A group moves whole to the next column if it would cross the bottom. One at the column's
      // top stays, and one as tall as the column may be split, as moving it would not help.
      if (IsHeader(current) && y > kColumnTop) {
        const int32_t height = GroupHeight(line);
        if (height < kColumnHeight && y + height > kCreditArea.bottom) break;
      }
      if (current.text && *count < capacity) placed[(*count)++] = {line, x, y};
      y += CreditLineHeight(current);
      ++line;
      // Asks for the height of the line to come, since a blank needs only 10 pixels where a name
      // needs 20.
      if (y > kCreditArea.bottom - CreditLineHeight(GetCreditLine(line))) break;
    }
  }
  return line;
}

int32_t DrawCreditsPage(int32_t first) {
  JW_GraphicsWorld *page = Page();
  // Wipes the previous page's text by copying the clean background over the credit area only; the
  // headings above y = 175 stay.
  if (page->window && gPageWorlds[gBackgroundPage].window)
    JW_CopyWorldRect(page, &kCreditArea, &gPageWorlds[gBackgroundPage], &kCreditArea);
  int32_t title = 0, count = 0;
  CreditPlacement placed[kCreditLines];
  const int32_t next = LayOutCreditsPage(first, &title, placed, kCreditLines, &count);
  // Without loaded fonts nothing is written, but the page is still laid out and the next line
  // returned.
  const JW_Handle titleFont = gFonts ? gFonts->title : 0, textFont = gFonts ? gFonts->text : 0;
  if (titleFont) {
    FnpSetFont(titleFont, page, kFnpCentre, kCreditTitleColour, 0, 0, 1, kShadowColour);
    FnpDrawText(kTitleX, kCreditArea.top, GetCreditLine(title).text);
  }
  for (int32_t i = 0; i < count; ++i) {
    const CreditLine line = GetCreditLine(placed[i].line);
    const JW_Handle font = IsTitle(line) ? titleFont : textFont;
    if (!font) continue;
    FnpSetFont(font, page, kFnpCentre, CreditInk(line.colour), 0, 0, 1, kShadowColour);
    FnpDrawText(placed[i].x, placed[i].y, line.text);
  }
  JW_AddDirtyRect(&kCreditArea);
  JW_UpdateScreen();
  return next;
}

void RunCredits() {
  JW_ShowCursor();
  DrawMenuPicture("genback.dct");
  CreditFonts fonts;
  if (!fonts.Load()) return;
  // Points at a local, so it must be cleared before this function returns.
  gFonts = &fonts;
  FnpSetFont(fonts.heading, Page(), kFnpRight, kCreditHeaderColour, 0, 0, 2, kShadowColour);
  FnpDrawText(775, 63, gDarvoHanroStr);
  FnpDrawText(775, 104, gDevelopmentTeam);
  // Only marks the screen; the first DrawCreditsPage presents the headings together with its page.
  JW_AddDirtyRect(&gScreenRect);
  int32_t line = 0;
  bool pressed = false;
  do {
    line = DrawCreditsPage(line);
    const uint32_t start = PLAT_GetTickCount();
    // The unsigned difference stays right when the tick count wraps to 0.
    while (PLAT_GetTickCount() - start < kCreditPageMs) {
      if (MousePressed() || JW_WaitKeyToggle() || PLAT_QuitSignalled()) {
        pressed = true;
        break;
      }
      PLAT_Sleep(kPollMs);
    }
  } while (!pressed && line < kCreditLines);
  gFonts = nullptr;
}
