// The closing credits: the table's make-up, the page layout (groups kept
// whole in a column, a page in mid-section under its section's title) and
// the run on a started display with the test clock: 8 s a page to the end,
// or a click on the first page.
#include "frontend/credits.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "ui/game_text.h"
#include "ui_display_fixture.h"

namespace {

class Credits : public uitest::OnDisplay {
 protected:
  void SetUp() override {
    uitest::OnDisplay::SetUp();
    SetLanguage(1);
  }
  void TearDown() override {
    PLAT_SetAsyncKeyState(VK_LBUTTON, false);
    FreeAllStrings();
    uitest::OnDisplay::TearDown();
  }
  struct Page {
    int32_t first, title, next;
    std::vector<CreditPlacement> placed;
  };
  static std::vector<Page> Pages() {
    std::vector<Page> pages;
    for (int32_t line = 0; line < kCreditLines;) {
      Page p{line, 0, 0, std::vector<CreditPlacement>(kCreditLines)};
      int32_t count = 0;
      p.next = LayOutCreditsPage(line, &p.title, p.placed.data(), kCreditLines, &count);
      p.placed.resize(static_cast<size_t>(count));
      EXPECT_GT(p.next, line);
      line = p.next;
      pages.push_back(p);
    }
    return pages;
  }
};

TEST_F(Credits, TableHasItsLinesOfEachKind) {
  std::map<uint32_t, int> kinds;
  std::map<std::string, int> headers;
  std::set<std::string> titles;
  for (int32_t n = 0; n < kCreditLines; ++n) {
    const CreditLine line = GetCreditLine(n);
    ++kinds[line.colour];
    EXPECT_EQ(line.text == nullptr, line.colour == kCreditBlankColour) << n;
    if (line.colour == kCreditHeaderColour) ++headers[line.text];
    if (line.colour == kCreditTitleColour) titles.insert(line.text);
  }
  EXPECT_EQ(gCreditLineCount, 219);
  EXPECT_EQ(kinds[kCreditTitleColour], 5);
  EXPECT_EQ(kinds[kCreditHeaderColour], 42);
  EXPECT_EQ(kinds[kCreditNameColour], 131);
  EXPECT_EQ(kinds[kCreditBlankColour], 41);
  EXPECT_EQ(GetCreditLine(0).colour, kCreditTitleColour);
  EXPECT_STREQ(GetCreditLine(219).text, GetCreditLine(0).text);
  // One header entry is used twice, one serves as a title.
  EXPECT_EQ(headers.size(), 41u);
  EXPECT_TRUE(titles.count(gCreditHeader[23]));
  EXPECT_EQ(headers.count(gCreditHeader[23]), 0u);
}

TEST_F(Credits, PagesKeepGroupsWholeAndRepeatTheirSectionTitle) {
  const std::vector<Page> pages = Pages();
  ASSERT_GT(pages.size(), 5u);
  EXPECT_EQ(pages.back().next, kCreditLines);
  bool repeatedTitle = false, movedGroup = false;
  std::set<int32_t> shown;
  for (const Page &p : pages) {
    if (GetCreditLine(p.first).colour != kCreditTitleColour) {
      // The nearest title before the page's first line.
      int32_t t = p.first;
      while (GetCreditLine(t).colour != kCreditTitleColour) --t;
      EXPECT_EQ(p.title, t);
      repeatedTitle = true;
    }
    for (size_t i = 0; i < p.placed.size(); ++i) {
      const CreditPlacement &c = p.placed[i];
      shown.insert(c.line);
      EXPECT_LE(c.y + CreditLineHeight(GetCreditLine(c.line)), 550);
      // A name stands in its header's column.
      if (i > 0 && GetCreditLine(c.line).colour == kCreditNameColour) {
        EXPECT_EQ(c.x, p.placed[i - 1].x) << c.line;
      }
      // A column that ends before a header with room for the header alone
      // moved the group on.
      if (i + 1 < p.placed.size() && p.placed[i + 1].x != c.x) {
        const int32_t following = p.placed[i + 1].line;
        const int32_t end = c.y + CreditLineHeight(GetCreditLine(c.line)) + 10;  // the blank after it
        if (GetCreditLine(following).colour == kCreditHeaderColour && end + 20 <= 550) movedGroup = true;
      }
    }
  }
  EXPECT_TRUE(repeatedTitle);
  EXPECT_TRUE(movedGroup);
  // Every name and header is shown once.
  int texts = 0;
  for (int32_t n = 0; n < kCreditLines; ++n) {
    const uint32_t colour = GetCreditLine(n).colour;
    if (colour == kCreditNameColour || colour == kCreditHeaderColour) {
      ++texts;
      EXPECT_TRUE(shown.count(n)) << n;
    }
  }
  EXPECT_EQ(texts, 173);
}

TEST_F(Credits, RunShowsEveryPageForEightSecondsOrEndsOnAClick) {
  const size_t pages = Pages().size();
  uint32_t start = now_;
  RunCredits();
  EXPECT_GE(now_ - start, pages * kCreditPageMs);
  EXPECT_LT(now_ - start, pages * (kCreditPageMs + 100));

  PLAT_SetAsyncKeyState(VK_LBUTTON, true);
  start = now_;
  RunCredits();
  EXPECT_LT(now_ - start, kCreditPageMs);
}

}  // namespace
