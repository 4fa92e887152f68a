// The statistics page's lines from a statistics block: the no-value text on
// every empty ratio, the quotient rules of lines 2 and 9, a "%" in the
// no-value text, the lines left out in a network game, the text form, and
// money in English and French.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "game/records/golfer_record.h"
#include "hud/player_stats.h"
#include "sys/cora/cora_mem.h"
#include "sys/jw/jw_mem.h"
#include "ui/game_text.h"

namespace {

class Stats : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memcpy(saved_, gStatisticString, sizeof saved_);
    savedLanguage_ = gLanguageId;
    for (int i = 0; i < 16; ++i) {
      captions_[i] = "c" + std::to_string(i + 1);
      gStatisticString[i] = captions_[i].c_str();
    }
    gStatisticString[16] = "%d yd";
    gStatisticString[17] = "%d avg";
    gStatisticString[18] = "n/a";
    gStatisticString[19] = "%d";
    gStatisticString[20] = "[%s]";
    gStatisticString[22] = "Statistics of ";
    gLanguageId = 1;
  }
  void TearDown() override {
    std::memcpy(gStatisticString, saved_, sizeof saved_);
    gLanguageId = savedLanguage_;
  }
  std::string captions_[16];
  const char *saved_[23];
  int32_t savedLanguage_ = 0;
};

TEST_F(Stats, ANewGolferShowsTheNoValueTextOnRatiosAndEmptyLines) {
  const int32_t stats[kStatWords] = {};
  StatLine lines[kStatLines];
  ASSERT_EQ(BuildStatLines(stats, false, lines), 16);
  for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 13, 15}) EXPECT_STREQ(lines[i].value, "n/a") << "line " << i + 1;
  EXPECT_STREQ(lines[0].value, "0 yd");
  EXPECT_STREQ(lines[9].value, "0");
  EXPECT_STREQ(lines[14].value, "0");
  EXPECT_STREQ(lines[15].caption, "c16");
  // In a network game the last two lines are left out.
  EXPECT_EQ(BuildStatLines(stats, true, lines), 14);
}

TEST_F(Stats, ValuesOfAPlayedGolfer) {
  int32_t s[kStatWords] = {};
  s[0] = 301;            // longest drive
  s[3] = 2500;           // drive yards over s[4] drives
  s[4] = 10;
  s[1] = 7, s[2] = 10;   // fairways hit
  s[5] = 36, s[6] = 18;  // holes, greens in regulation
  s[7] = 27;             // putts on those greens
  s[8] = 150, s[9] = 2;  // strokes per round
  s[16] = 71;            // best round
  s[17] = 9;             // holes under par
  s[18] = 9;             // scrambles over the holes without a green
  s[26] = 1234567;
  s[23] = 100;
  StatLine lines[kStatLines];
  BuildStatLines(s, false, lines);
  EXPECT_STREQ(lines[0].value, "301 yd");
  EXPECT_STREQ(lines[1].value, "250 avg");
  EXPECT_STREQ(lines[2].value, "n/a 70.0%");
  EXPECT_STREQ(lines[3].value, "n/a 50.0%");
  EXPECT_STREQ(lines[4].value, "n/a 1.500");
  EXPECT_STREQ(lines[5].value, "n/a 75.00");
  EXPECT_STREQ(lines[6].value, "n/a 71 ");
  EXPECT_STREQ(lines[7].value, "n/a 25.0%");
  EXPECT_STREQ(lines[8].value, "n/a 50.0%");
  EXPECT_STREQ(lines[13].value, "[$1,234,567]");
  EXPECT_STREQ(lines[15].value, "[$100]");
  // Line 2: an integer quotient of 0 has no value; line 9: s5 = s6 neither.
  s[3] = 5;
  s[6] = s[5];
  BuildStatLines(s, false, lines);
  EXPECT_STREQ(lines[1].value, "n/a");
  EXPECT_STREQ(lines[8].value, "n/a");
}

// The no-value text is joined as text: a "%" in it is never a conversion.
TEST_F(Stats, APercentInTheNoValueTextStaysText) {
  gStatisticString[18] = "%s%n%%";
  int32_t s[kStatWords] = {};
  s[1] = 1, s[2] = 4;
  StatLine lines[kStatLines];
  BuildStatLines(s, false, lines);
  EXPECT_STREQ(lines[2].value, "%s%n%% 25.0%");
  EXPECT_STREQ(lines[3].value, "%s%n%%");
  char out[8];
  FormatStatRatio(out, sizeof out, "abcdef", "%1.1f", 1, 3);  // cut to the buffer
  EXPECT_STREQ(out, "abcdef ");
}

TEST_F(Stats, TheTextFormHasTheTitleNameAndOneLinePerValue) {
  if (!MEM_pools[0]) JW_MemInit();  // one memory manager for the whole program
  GolferRecord record;
  record.Reset();
  std::snprintf(record.name, sizeof record.name, "%s", "Ann");
  char text[2048];
  DrawPlayerStats(record, text, sizeof text);
  const std::string t = text;
  EXPECT_EQ(t.rfind("Statistics of Ann\nc1 0 yd\nc2 n/a\n", 0), 0u) << t;
  EXPECT_EQ(std::count(t.begin(), t.end(), '\n'), 17);
  char small[10];
  DrawPlayerStats(record, small, sizeof small);
  EXPECT_STREQ(small, "Statistic");
  GolferRecord::Release(&record);
}

TEST_F(Stats, MoneyInEnglishAndFrench) {
  const struct {
    int32_t language, amount;
    const char *text;
  } cases[] = {
      {1, 0, "$0"},           {1, 999, "$999"},         {1, 1000, "$1,000"},
      {1, 1234567, "$1,234,567"}, {1, -45000, "-$45,000"}, {1, INT32_MIN, "-$2,147,483,648"},
      {2, 999, "999$"},       {2, 1234567, "1 234 567$"}, {2, 100000, "100 000$"},
  };
  for (const auto &c : cases) {
    gLanguageId = c.language;
    char out[32];
    FormatPlayerScoreLine(c.amount, out, sizeof out);
    EXPECT_STREQ(out, c.text) << c.amount;
  }
}

}  // namespace
