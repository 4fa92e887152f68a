// The score card drawn on the started game display over a card block of our
// own: where its columns and rows lie, the optional first tee row, a
// picked-up hole outside the sums, the score to par, the match's winner
// marks, the leader of a hole, and a built-in golfer's name cut to fit.
#include "hud/scorecard/scorecard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../display/display_test_util.h"
#include "course/course_graphics.h"
#include "game/flow/current_game.h"
#include "game/flow/player_group.h"
#include "game/modes/match_play.h"
#include "gfx/font/fnp.h"
#include "hud_test_start.h"
#include "sys/jw/jw_mem.h"

namespace {

// One text the card drew, as reported by the gScorecardTextSeen hook. The text is copied, so it
// can be compared after the drawing call has returned.
struct Seen {
  int32_t x, y;
  std::string text;
};
// The hook lambda in SetUp captures nothing, so the texts land here rather than in the fixture.
// Draw empties the list first, and TearDown leaves it empty for the next test.
std::vector<Seen> gSeen;

class ModeGame : public GameModeBase {
 public:
  explicit ModeGame(uint16_t mode) : mode_(mode) {}
  uint16_t GetGameMode(uint32_t) override { return mode_; }
  uint16_t mode_;
};

constexpr int32_t kLeft = 18, kTop = 105;

class Scorecard : public dtest::Display {
 protected:
  void SetUp() override {
    dtest::Display::SetUp();
    StartHudDisplay();
    ASSERT_EQ(FnpLoadFont(&font_, &gFontsSpec, "aurora12.ffn", 0), kFnpOk);
    gScorecardLeft = kLeft, gScorecardTop = kTop, gScoreFrontNine = 1, gScoreShowPutts = 0, gScoreScreenKind = 0;
    // The card handle that was in place is kept and put back in TearDown, so the made-up pars and
    // yardages below do not reach later tests.
    savedCard_ = gScorecard;
    gScorecard = JW_MemNewHandle(sizeof(ScorecardRecord), JW_MEM_CLEAR);
    ASSERT_NE(gScorecard, 0);
    auto *card = static_cast<ScorecardRecord *>(JW_MemLockHandle(gScorecard));
    // Ratings are 16.16 fixed point: (70 + i) * 65536 is the whole part and 32768 the half, so
    // entry 0 reads 70.5 and entry 1 reads 71.5.
    for (int i = 0; i < 4; ++i) card->rating[i] = (70 + i) * 65536 + 32768;
    for (int h = 0; h < 18; ++h) {
      // Each row and hole gets its own yardage, so a swapped row or column shows up as a wrong
      // number. krn stays at what the cleared block holds, which the first tee row test relies on.
      card->blue[h] = 400 + h, card->white[h] = 350 + h, card->red[h] = 300 + h;
      card->par[h] = 4;
      card->handicap[h] = h + 1;
    }
    JW_MemUnlockHandle(gScorecard);
    gScorecardTextSeen = [](int32_t x, int32_t y, const char *text) { gSeen.push_back({x, y, text}); };
  }
  void TearDown() override {
    gScorecardTextSeen = nullptr;
    gSeen.clear();
    delete gCurrentGame;
    gCurrentGame = nullptr;
    JW_MemDisposeHandle(gScorecard);
    gScorecard = savedCard_;
    FnpFreeFont(&font_);
    StopHudDisplay();
    dtest::Display::TearDown();
  }
  // Replaces the game, so a record reference taken from Seat before this call no longer points to
  // a live player. Call Use first and Seat afterwards.
  template <class Game = ModeGame, class... Args>
  Game *Use(Args... args) {
    delete gCurrentGame;
    auto *game = new Game(args...);
    gCurrentGame = game;
    return game;
  }
  // Writes straight into the record of player i in the current game. A name longer than the
  // record's field is cut by snprintf and stays terminated.
  GolferRecord &Seat(int i, const char *name, uint32_t flags = kGolferInUse | kGolferSelected) {
    GolferRecord &r = gCurrentGame->playerGroup->GetPlayer(i)->record;
    r.flags = flags;
    std::snprintf(r.name, sizeof r.name, "%s", name);
    return r;
  }
  void Draw() {
    gSeen.clear();
    ShowScorecard(font_);
  }
  // The text drawn at a point, or "" when none.
  static std::string At(int32_t x, int32_t y) {
    // The match is exact to the pixel and the first text at the point wins. An empty result also
    // stands for an empty text drawn there.
    for (const Seen &s : gSeen)
      if (s.x == x && s.y == y) return s.text;
    return "";
  }
  static int32_t Column(int i) { return kLeft + gScorecardColumns.hole[i]; }
  // Player rows are 25 pixels apart. Their top depends on gScoreScreenKind, so set the kind before
  // asking for a row.
  static int32_t PlayerRow(int i) { return kTop + ScorecardPlayerRowsTop() + 25 * i; }
  // Entries count from 1: Label(20) reads gScoringLabel[19].
  static std::string Label(int entry) { return gScoringLabel[entry - 1]; }

  JW_Handle font_ = 0;
  JW_Handle savedCard_ = 0;
};

TEST_F(Scorecard, ColumnsAndRows) {
  ScorecardLayoutColumns();
  // Nine columns 35 apart run from 112 to 392. The four after them are 47 apart, from 432 to 573.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(gScorecardColumns.hole[i], 112 + 35 * i);
  EXPECT_EQ(gScorecardColumns.nineTotal, 432);
  EXPECT_EQ(gScorecardColumns.total, 479);
  EXPECT_EQ(gScorecardColumns.handicap, 526);
  EXPECT_EQ(gScorecardColumns.toPar, 573);
  gScoreScreenKind = 2;  // the preview puts two pixels between the parts
  EXPECT_EQ(ScorecardPlayerRowsTop(), 152);
  gScoreScreenKind = 3;
  EXPECT_EQ(ScorecardPlayerRowsTop(), 149);
}

TEST_F(Scorecard, TheFirstTeeRowShowsOnlyWhenTheCourseHasIt) {
  Use(uint16_t{0});
  Draw();
  // The rating line lies five row heights below the first player row, plus two pixels.
  const int32_t ratingY = kTop + ScorecardPlayerRowsTop() + 5 * 25 + 2;
  EXPECT_EQ(At(kLeft + 4, kTop + 25), "");       // no label
  EXPECT_EQ(At(Column(0), kTop + 25), "");       // no yardage
  EXPECT_EQ(At(kLeft + 157, ratingY), "");       // no first rating
  EXPECT_EQ(At(Column(0), kTop + 50), "400");    // the next row does show
  EXPECT_EQ(At(Column(6), ratingY), "71.5");     // ratings as decimals
  EXPECT_EQ(At(kLeft + 432, kTop + 125 - 1), "36");  // the nine's par
  auto *card = static_cast<ScorecardRecord *>(JW_MemLockHandle(gScorecard));
  // The same block is filled and drawn again. Nine holes of 450 give the 4050 expected below, and
  // the first rating now appears although its value was there from the start.
  for (int h = 0; h < 18; ++h) card->krn[h] = 450;
  JW_MemUnlockHandle(gScorecard);
  Draw();
  EXPECT_EQ(At(kLeft + 4, kTop + 25), Label(2));
  EXPECT_EQ(At(Column(0), kTop + 25), "450");
  EXPECT_EQ(At(kLeft + 432, kTop + 25), "4050");
  EXPECT_EQ(At(kLeft + 157, ratingY), "70.5");
}

TEST_F(Scorecard, APickedUpHoleIsADashOutsideTheSumsAndTheScoreToPar) {
  ModeGame *game = Use(uint16_t{0});
  GolferRecord &r = Seat(0, "Ann");
  game->courseSelection.currentHole = 4;
  const uint32_t strokes[] = {5, 4, 4 | kPickedUp, 6};
  // kPickedUp is a flag beside the stroke count, so the third hole still carries its 4. The last
  // argument is the putts, which the card shows once gScoreShowPutts is set.
  for (int h = 0; h < 4; ++h) r.SetHoleStrokes(0, h, strokes[h], 2);
  Draw();
  const int32_t y = PlayerRow(0);
  EXPECT_EQ(At(kLeft + 4, y), "Ann");
  EXPECT_EQ(At(Column(0), y), "5 ");
  EXPECT_EQ(At(Column(2), y), "-");
  EXPECT_EQ(At(Column(3), y), "6 ");
  // 5 + 4 + 6; the picked-up 4 is left out of the sum.
  EXPECT_EQ(At(kLeft + 432, y), "15");
  // Four holes played at par 4: 19 strokes (the picked-up hole at its 4).
  EXPECT_EQ(At(kLeft + 573, y), "+3");
  // The holes now read 4, 5, the picked-up 4 and 3: 16 strokes against a par of 16, which shows a
  // label instead of a number.
  r.SetHoleStrokes(0, 3, 3, 1);
  r.SetHoleStrokes(0, 0, 4, 1);
  r.SetHoleStrokes(0, 1, 5, 1);
  Draw();
  EXPECT_EQ(At(kLeft + 573, y), Label(20));  // level par
  // Putts in place of strokes: no score to par.
  gScoreShowPutts = 1;
  Draw();
  EXPECT_EQ(At(Column(0), y), "1 ");
  EXPECT_EQ(At(kLeft + 573, y), "");
}

TEST_F(Scorecard, MatchPlayMarksTheWinnerOfEachDecidedHole) {
  auto *game = Use<MatchPlayGame>();
  Seat(0, "Ann");
  Seat(1, "Bob");
  Seat(2, "Cy");
  game->courseSelection.currentHole = 2;
  // Player 2 wins the first hole. No strokes are entered for the first two holes, so their marks
  // can come only from these results.
  game->SetHoleResult(0, 2);
  game->SetHoleResult(1, -1);  // halved
  for (int i = 0; i < 3; ++i) game->playerGroup->GetPlayer(i)->record.SetHoleStrokes(0, 2, 3, 0);
  Draw();
  const std::string mark = Label(18);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(At(Column(0), PlayerRow(i)), i == 2 ? mark : "-") << i;
    EXPECT_EQ(At(Column(1), PlayerRow(i)), "-") << i;
    EXPECT_EQ(At(Column(2), PlayerRow(i)), "3 ") << i;  // still being played
  }
}

TEST_F(Scorecard, TheLeaderOfAHole) {
  Use(uint16_t{0});
  GolferRecord *r[3] = {&Seat(0, "A"), &Seat(1, "B"), &Seat(2, "C")};
  const struct {
    uint32_t strokes[3];
    uint16_t leader;
  } cases[] = {
      {{4, 4, 0}, kNoHoleLeader},           // a tie leads nobody
      {{4, 4, 3}, 2},                       // a third with fewer leads
      {{5, 4 | kPickedUp, 0}, 0},           // a closed hole never leads
      {{0, 0, 0}, kNoHoleLeader},           // nothing played
      {{3, 5, 3}, kNoHoleLeader},
  };
  for (const auto &c : cases) {
    // Zero strokes means the hole is not played yet. In the third case that leaves player 0 alone
    // with an open score, so he leads with 5.
    for (int i = 0; i < 3; ++i) r[i]->SetHoleStrokes(0, 7, c.strokes[i], 0);
    // 99 is no seat of this group, so a call that left the variable untouched would not pass for a
    // leader.
    uint16_t leader = 99;
    ScorecardScoreHelper(0, 7, &leader);
    EXPECT_EQ(leader, c.leader) << c.strokes[0] << " " << c.strokes[1] << " " << c.strokes[2];
  }
  // A handicap stroke on the hole counts: 5 net 4 against a 4 ties.
  r[2]->SetHoleStrokes(0, 7, 0, 0);
  // With 18 strokes of handicap one falls on each hole, so the 5 counts as 4 here and equals
  // player 1's 4. Player 2 was emptied first, as the last case left him a 3.
  r[0]->handicap = 18;
  r[0]->SetHoleStrokes(0, 7, 5, 0);
  r[1]->SetHoleStrokes(0, 7, 4, 0);
  uint16_t leader = 99;
  ScorecardScoreHelper(0, 7, &leader);
  EXPECT_EQ(leader, kNoHoleLeader);
}

TEST_F(Scorecard, ABuiltInGolferShowsAFirstNameAndAnInitialAndNoNamePassesItsWidth) {
  char out[32];
  const struct {
    const char *name, *shown;
  } cases[] = {{"Tom Arden", "Tom A"}, {"Tom A", "Tom A"}, {"Tom", "Tom"}, {"Tom Ar", "Tom A"}, {"", ""}};
  for (const auto &c : cases) {
    ScorecardShortName(c.name, out, sizeof out);
    EXPECT_STREQ(out, c.shown) << c.name;
  }
  Use(uint16_t{0});
  // The roster flag without the selected flag makes this a built-in golfer, whose name is
  // shortened. The next seat is a selected player, whose name may only be cut at the width.
  Seat(0, "Tom Arden", kGolferInUse | kGolferRoster);
  Seat(1, "Wilhelmina Hawk", kGolferInUse | kGolferSelected);
  Draw();
  EXPECT_EQ(At(kLeft + 4, PlayerRow(0)), "Tom A");
  const std::string cut = At(kLeft + 4, PlayerRow(1));
  ASSERT_FALSE(cut.empty());
  // FnpTextWidth takes no font of its own, so the card's font has to be set before measuring.
  FnpSetFont(font_, &gPageWorlds[gWorkPage], kFnpLeft, 0xFF000000, 0, 0, 0, 0);
  EXPECT_LE(FnpTextWidth(cut.c_str(), static_cast<int32_t>(cut.size())), 91);
  const std::string whole = "Wilhelmina Hawk";
  if (FnpTextWidth(whole.c_str(), static_cast<int32_t>(whole.size())) > 91) {
    EXPECT_LT(cut.size(), whole.size());
    // rfind from position 0 is a prefix test: the cut drops characters from the end and changes
    // nothing before them.
    EXPECT_EQ(whole.rfind(cut, 0), 0u);
  }
}

}  // namespace
