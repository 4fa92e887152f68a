/*
 * Paints the scorecard onto the work page in two passes: the course's holes, yardages, par and
 * ratings, then one row per player. Both passes lay out the columns again and offset everything by
 * gScorecardLeft and gScorecardTop, so either can be called alone. The globals for nine, putts and
 * screen kind choose what appears and must be set before drawing. Results come from each golfer's
 * stroke table, read through HoleWord, while the hole games ask the game or ScorecardScoreHelper
 * who won.
 */
#include "hud/scorecard/scorecard.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "course/course_graphics.h"
#include "game/events/tournament_roster.h"
#include "game/flow/current_game.h"
#include "game/flow/player_group.h"
#include "game/modes/match_play.h"
#include "game/modes/skins_game.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/jw_graphics.h"
#include "hud/dialogs/standings_view.h"
#include "sys/jw/jw_error.h"
#include "ui/game_text.h"

int32_t gScorecardLeft = 0;
int32_t gScorecardTop = 0;
uint32_t gScoreFrontNine = 1;
uint32_t gScoreShowPutts = 0;
int32_t gScoreScreenKind = 0;
ScorecardColumns gScorecardColumns = {};
// When set, it receives each text and its position just before that text is drawn.
void (*gScorecardTextSeen)(int32_t x, int32_t y, const char *text) = nullptr;

namespace {

constexpr uint32_t kBlack = 0xFF000000, kWhite = 0xFFFFFFFF;
// The two sides of four-ball and foursomes.
constexpr uint32_t kSideA = 0xFFFFFF50, kSideB = 0xFF00AA00;
// Names start 4 pixels in, so this width ends them at the left edge of the first hole's column.
constexpr int32_t kNameWidth = kScorecardFirstColumn - kScorecardColumnWidth / 2 - 4;  // 91

enum : uint16_t {
  kModePractice = 1, kModeTournament = 2, kModeSkins = 3, kModeShootOut = 4, kModeInternet = 6, kModePros = 7,
  kModeMatch = 8, kModeFoursomes = 9, kModeFourBall = 10, kModeRange = 11, kModeScheduled = 12, kModeTour = 13,
  kModeProAm = 14,
};

// The card's words as the course block holds them: the ratings, four tee
// rows of 18 yardages and a slope, par and the stroke index.
constexpr int kTeeRowWord = 4, kTeeRowWords = 19, kParWord = 80, kIndexWord = 98;

const char *Label(int entry, const char *fallback) {
  const char *text = entry >= 1 && entry <= 25 ? gScoringLabel[entry - 1] : nullptr;
  // An empty text counts as missing. Some entries are used as formats, so their fallback has to
  // take the same argument.
  return text && *text ? text : fallback;
}

uint16_t Mode() { return gCurrentGame ? gCurrentGame->GetGameMode(0) : 0; }

bool TournamentStyle(uint16_t mode) {
  return mode == kModeTournament || mode == kModeScheduled || mode == kModeTour || mode == kModeProAm;
}
bool InternetMode(uint16_t mode) {
  return mode == kModeInternet || mode == kModePros || (gCurrentGame && gCurrentGame->GetGameMode(1) == 6);
}
bool HoleGame(uint16_t mode) {
  return mode == kModeSkins || mode == kModeMatch || mode == kModeFourBall || mode == kModeFoursomes;
}
bool MatchGame(uint16_t mode) { return mode == kModeMatch || mode == kModeFourBall || mode == kModeFoursomes; }
// Modes that show handicaps and their strokes on the card.
bool ShowsHandicap(uint16_t mode) {
  return mode != kModePractice && mode != kModeRange && !TournamentStyle(mode) && !InternetMode(mode);
}
bool TurnOrder() { return gCurrentGame && gCurrentGame->IsNetworkGame() != 0; }

bool RoundOver(uint16_t mode) {
  if (!TournamentStyle(mode)) return false;
  const TournamentRoster *field = CurrentField();
  return field && field->roundComplete;
}

// Where play stands for the card: a finished round of a tournament shows
// the previous round whole.
struct CardPosition {
  int32_t round, currentHole, firstHole;
  bool roundOver;
};
CardPosition Position() {
  CardPosition p{0, 0, 0, false};
  if (!gCurrentGame) return p;
  const CourseSelection &cs = gCurrentGame->courseSelection;
  p.round = cs.currentRound;
  p.currentHole = cs.currentHole;
  p.firstHole = cs.firstHole;
  p.roundOver = RoundOver(Mode());
  if (p.roundOver) {
    // With currentRound at 2 and that field complete, the card shows round 1, and a current hole
    // of 18 puts every hole behind the position.
    p.round -= 1;
    p.currentHole = kScoreHoles;
  }
  return p;
}

int32_t StyleGap() { return gScoreScreenKind == 2 ? 2 : -1; }
int32_t FirstHoleOfNine() { return gScoreFrontNine ? 0 : 9; }

void Pen(JW_Handle font, uint8_t alignment, uint32_t colour) {
  // The font, alignment and colour stay in force for later Text calls, so each group of texts with
  // another alignment needs its own call.
  FnpSetFont(font, &gPageWorlds[gWorkPage], alignment, colour, 0, 0, 0, 0);
}

void Text(int32_t x, int32_t y, const char *text) {
  if (gScorecardTextSeen) gScorecardTextSeen(x, y, text);
  FnpDrawText(x, y, text);
}

void Number(int32_t x, int32_t y, const char *format, int32_t value) {
  char text[32];
  std::snprintf(text, sizeof text, format, static_cast<int>(value));
  Text(x, y, text);
}

// A rating label is a format of one floating-point number.
void Rating(int32_t x, int32_t y, int entry, int32_t value) {
  char text[64];
  // Ratings are fixed-point with 16 fraction bits: 4751360 / 65536.0 is 72.5.
  std::snprintf(text, sizeof text, Label(entry, "%.1f"), value / 65536.0);
  Text(x, y, text);
}

class LockedCard {
 public:
  // The card stays locked for as long as this object lives. words() is null without a card or when
  // the lock fails, and the accessors do not test for it, so callers must. Copying is disabled
  // because two objects would unlock the handle twice.
  LockedCard() : words_(gScorecard ? static_cast<const int32_t *>(JW_MemLockHandle(gScorecard)) : nullptr) {}
  ~LockedCard() {
    if (words_) JW_MemUnlockHandle(gScorecard);
  }
  LockedCard(const LockedCard &) = delete;
  LockedCard &operator=(const LockedCard &) = delete;
  const int32_t *words() const { return words_; }
  // Row 2, hole index 17 is word 4 + 38 + 17 = 59; the slope of that row follows at word 60.
  int32_t Tee(int row, int hole) const { return words_[kTeeRowWord + kTeeRowWords * row + hole]; }
  int32_t Par(int hole) const { return words_[kParWord + hole]; }
  int32_t Index(int hole) const { return words_[kIndexWord + hole]; }

 private:
  const int32_t *words_;
};

// A player takes part in a hole: in use, or in a game with a turn order a
// seat with a name.
bool TakesPart(const GolfPlayer &p, bool turnOrder) {
  if (turnOrder) return p.record.netName[0] != '\0';
  return (p.record.flags & kGolferInUse) != 0;
}

// The hole's word of a round (strokes or putts); false when there is none.
bool HoleWord(GolferRecord &r, int32_t round, int32_t hole, bool putts, uint32_t *word) {
  uint32_t strokes = 0, puttWord = 0;
  if (r.GetHoleStrokes(round, hole, &strokes, &puttWord) != kScoreOk) return false;
  *word = putts ? puttWord : strokes;
  return true;
}

// Sums the holes [from, from + count) of a round; picked-up holes add nothing.
int32_t SumRound(GolferRecord &r, int32_t round, int32_t from, int32_t count, bool putts) {
  // Words are packed from the front: a hole without one does not advance n and its slot is used
  // again. The range tests on h keep n within the array, and a count of 0 or less sums to 0.
  uint32_t words[kScoreHoles] = {};
  int32_t n = 0;
  for (int32_t h = from; h < from + count && h < kScoreHoles; ++h)
    if (h >= 0 && HoleWord(r, round, h, putts, &words[n])) ++n;
  return ScorecardSumHoles(words, n);
}

// Reports a stroke table that could not be made or locked, once per row.
bool TableReady(GolferRecord &r) {
  uint32_t word = 0;
  // Hole 0 of round 0 is read just for its result code. Codes other than the two memory failures
  // pass as ready, and the cells then stay empty where HoleWord fails.
  const int16_t code = r.GetHoleStrokes(0, 0, &word, nullptr);
  if (code == kScoreNoMemory || code == kScoreLockFailed) {
    JW_ReportError(code, false);
    return false;
  }
  return true;
}

void DrawPlayerName(const GolfPlayer &p, bool turnOrder, int32_t x, int32_t y) {
  char name[64];
  const GolferRecord &r = p.record;
  if (turnOrder)
    std::snprintf(name, sizeof name, "%.*s", static_cast<int>(strnlen(r.netName, sizeof r.netName)), r.netName);
  else if (r.flags & kGolferRoster)
    ScorecardShortName(std::string(r.name, strnlen(r.name, sizeof r.name)).c_str(), name, sizeof name);
  else
    std::snprintf(name, sizeof name, "%.*s", static_cast<int>(strnlen(r.name, sizeof r.name)), r.name);
  // Characters are dropped from the end one at a time until the text fits the name column; a
  // length of 0 ends the loop.
  int32_t n = static_cast<int32_t>(std::strlen(name));
  while (n > 0 && FnpTextWidth(name, n) > kNameWidth) --n;
  name[n] = '\0';
  Text(x, y, name);
}

}  // namespace

void ScorecardShortName(const char *name, char *out, size_t size) {
  if (!out || size == 0) return;
  const char *text = name ? name : "";
  const char *blank = std::strchr(text, ' ');
  size_t n = std::strlen(text);
  // Keeps the first word, the blank and one letter: "Red Fox" has its blank at 3, so n is 5 and
  // the result is "Red F". With fewer than two characters after the first blank the name is kept
  // whole.
  if (blank && std::strlen(blank + 1) >= 2) n = static_cast<size_t>(blank - text) + 2;
  std::snprintf(out, size, "%.*s", static_cast<int>(n), text);
}

int32_t ScorecardSumHoles(const uint32_t *words, int32_t count) {
  int32_t sum = 0;
  // A null list sums to 0. Words with the closed flag are skipped, since the flag bit would
  // otherwise be added to the total.
  for (int32_t i = 0; words && i < count; ++i)
    if (!(words[i] & kScorecardClosedHole)) sum += static_cast<int32_t>(words[i]);
  return sum;
}

void ScorecardLayoutColumns() {
  ScorecardColumns &c = gScorecardColumns;
  for (int i = 0; i < 9; ++i) c.hole[i] = static_cast<int16_t>(kScorecardFirstColumn + kScorecardColumnWidth * i);
  // Half a hole column plus half a totals step separates the centres of the ninth hole and this
  // column, so the two columns meet edge to edge. The other three follow at full steps.
  c.nineTotal = static_cast<int16_t>(kScorecardFirstColumn + 8 * kScorecardColumnWidth + kScorecardColumnWidth / 2 +
                                     kScorecardTotalsStep / 2);
  c.total = static_cast<int16_t>(c.nineTotal + kScorecardTotalsStep);
  c.handicap = static_cast<int16_t>(c.nineTotal + 2 * kScorecardTotalsStep);
  c.toPar = static_cast<int16_t>(c.nineTotal + 3 * kScorecardTotalsStep);
}

int32_t ScorecardPlayerRowsTop() { return 6 * kScorecardRowHeight + StyleGap(); }

void ShowScorecard(JW_Handle font) {
  ScorecardDrawCourseRows(font);
  ScorecardDrawPlayerRows(font);
}

void ScorecardDrawCourseRows(JW_Handle font) {
  ScorecardLayoutColumns();
  const ScorecardColumns &c = gScorecardColumns;
  const int32_t x0 = gScorecardLeft, y0 = gScorecardTop;
  const int32_t gap = StyleGap();
  // The gap shifts the last two rows and, through ScorecardPlayerRowsTop, everything below them: a
  // gap of 2 puts them at 102 and 127, a gap of -1 at 99 and 124.
  const int32_t rowY[6] = {y0, y0 + 25, y0 + 50, y0 + 75, y0 + 100 + gap, y0 + 125 + gap};
  const int32_t rowsTop = y0 + ScorecardPlayerRowsTop();
  // Four player rows fit between par and the stroke index, whether or not they are filled.
  const int32_t indexY = rowsTop + 4 * kScorecardRowHeight + 2;
  const int32_t ratingY = rowsTop + 5 * kScorecardRowHeight + 2;
  const LockedCard card;
  // The first tee's caption and rating depend on its yardage at hole 1; its hole and total cells
  // are tested one by one further down.
  const bool firstTee = card.words() && card.Tee(0, 0) != 0;

  Pen(font, kFnpLeft, kBlack);
  Text(x0 + 4, rowY[0], Label(1, "Hole"));
  if (firstTee) Text(x0 + 4, rowY[1], Label(2, "Championship"));
  Text(x0 + 4, rowY[2], Label(3, "Back"));
  Text(x0 + 4, rowY[3], Label(4, "Middle"));
  Text(x0 + 4, rowY[4], Label(5, "Front"));
  Text(x0 + 4, rowY[5], Label(6, "Par"));
  Text(x0 + 4, indexY, Label(7, "Stroke index"));
  Text(x0 + 4, ratingY, Label(8, "Rating"));

  if (card.words()) {
    const int32_t *w = card.words();
    if (firstTee) {
      Pen(font, kFnpCentre, kBlack);
      Rating(x0 + 147 + 10, ratingY, 9, w[0]);
    }
    Pen(font, kFnpRight, kBlack);
    Rating(x0 + c.hole[6], ratingY, 10, w[1]);
    Rating(x0 + c.nineTotal, ratingY, 11, w[2]);
    Pen(font, kFnpCentre, kBlack);
    Rating(x0 + c.handicap * 96 / 100, ratingY, 12, w[3]);
  }

  Pen(font, kFnpCentre, kBlack);
  Text(x0 + c.nineTotal, rowY[0], gScoreFrontNine ? Label(13, "Out") : Label(17, "In"));
  Text(x0 + c.total, rowY[0], Label(14, "Total"));
  Text(x0 + c.handicap, rowY[0], Label(15, "Hcp"));
  Text(x0 + c.toPar, rowY[0], Label(16, "+/-"));

  const int32_t first = FirstHoleOfNine();
  for (int i = 0; i < 9; ++i) {
    const int32_t x = x0 + c.hole[i], h = first + i;
    Number(x, rowY[0], "%d", h + 1);
    if (!card.words()) continue;
    // A yardage of 0 is left blank in the first tee row, while the other three rows print it.
    for (int k = 0; k < 4; ++k)
      if (k > 0 || card.Tee(0, h) != 0) Number(x, rowY[k + 1], "%d", card.Tee(k, h));
    Number(x, rowY[5], "%d ", card.Par(h));
    Number(x, indexY, "%d ", card.Index(h));
  }
  if (!card.words()) return;
  // Takes a function from hole to value, so the tee rows and par share one loop for the nine and
  // the full eighteen.
  auto sum = [&](auto value, int32_t from, int32_t count) {
    int32_t s = 0;
    for (int32_t h = from; h < from + count; ++h) s += value(h);
    return s;
  };
  for (int k = 0; k < 4; ++k) {
    auto tee = [&](int32_t h) { return card.Tee(k, h); };
    const int32_t nine = sum(tee, first, 9);
    if (k > 0 || nine != 0) Number(x0 + c.nineTotal, rowY[k + 1], "%d", nine);
    // The column for all eighteen holes is filled on the back nine's card alone.
    if (!gScoreFrontNine) {
      const int32_t all = sum(tee, 0, kScoreHoles);
      if (k > 0 || all != 0) Number(x0 + c.total, rowY[k + 1], "%d", all);
    }
  }
  auto par = [&](int32_t h) { return card.Par(h); };
  Number(x0 + c.nineTotal, rowY[5], "%d", sum(par, first, 9));
  if (!gScoreFrontNine) Number(x0 + c.total, rowY[5], "%d", sum(par, 0, kScoreHoles));
}

void ScorecardDrawPlayerRows(JW_Handle font) {
  GameModeBase *game = gCurrentGame;
  if (!game || !game->playerGroup) return;
  ScorecardLayoutColumns();
  const ScorecardColumns &c = gScorecardColumns;
  const uint16_t mode = Mode();
  const bool turnOrder = TurnOrder();
  // Hole games show who won in their cells, so the putts switch has no effect there.
  const bool putts = gScoreShowPutts && !HoleGame(mode);
  const char *mark = mode == kModeSkins ? Label(19, "S") : Label(18, "W");
  const CardPosition at = Position();
  const int32_t x0 = gScorecardLeft;
  const int32_t first = FirstHoleOfNine();
  int32_t y = gScorecardTop + ScorecardPlayerRowsTop();

  // Whether the hole in play is decided already (the hole games' cells).
  uint16_t outcomeWinner = kNoHoleLeader;
  uint32_t halved = 0;
  // The hole is asked about just in hole games, and the return value is what matters below.
  const bool currentDecided = HoleGame(mode) && game->IsHoleComplete(&outcomeWinner, &halved, 0);

  for (int i = 0; i < kGroupPlayers; ++i) {
    GolfPlayer *p = game->playerGroup->GetPlayer(i);
    if (!p) continue;
    GolferRecord &r = p->record;
    // Without a turn order an unused seat takes no row, so seats 0 and 2 fill rows 0 and 1. With
    // one, the unnamed seat below leaves its row blank and they stay in rows 0 and 2.
    if (!turnOrder && !(r.flags & kGolferInUse)) continue;
    if (turnOrder && r.netName[0] == '\0') {
      y += kScorecardRowHeight;
      continue;
    }
    uint32_t colour = kWhite;
    if (mode == kModeFourBall || mode == kModeFoursomes) colour = i < 2 ? kSideA : kSideB;
    Pen(font, kFnpLeft, colour);
    DrawPlayerName(*p, turnOrder, x0 + 4, y);
    Pen(font, kFnpCentre, colour);
    // The name is already drawn, so a golfer whose table fails keeps a row with just the name, and
    // y still moves on.
    if (!TableReady(r)) {
      y += kScorecardRowHeight;
      continue;
    }
    const LockedCard card;
    for (int col = 0; col < 9; ++col) {
      const int32_t h = first + col, x = x0 + c.hole[col];
      // A handicap of 10 puts a star at the holes with stroke index 1 to 10. The cast makes the
      // comparison signed, whatever the width of the handicap field.
      if (ShowsHandicap(mode) && mode != kModeRange && card.words() &&
          card.Index(h) <= static_cast<int64_t>(r.handicap))
        Text(x - 8, y - 2, "*");
      // Earlier holes are settled, and the current one is too once the game reports it complete.
      // Undecided holes fall through and show strokes.
      const bool decided = h < at.currentHole || (h == at.currentHole && currentDecided);
      if (HoleGame(mode) && decided) {
        // In a round that starts at hole 10, firstHole is 9, so the front nine's cells stay blank.
        if (h < at.firstHole) break;
        int32_t winner = kNoHoleLeader;
        // A match game knows its own results. Skins, or a match mode whose object is not a
        // MatchPlayGame, compares the strokes instead.
        if (auto *match = dynamic_cast<MatchPlayGame *>(game); match && MatchGame(mode)) {
          winner = match->GetHoleResult(static_cast<uint16_t>(h));
        } else {
          uint16_t leader = kNoHoleLeader;
          ScorecardScoreHelper(at.round, h, &leader);
          winner = leader;
        }
        Text(x, y, winner == i ? mark : "-");
        continue;
      }
      uint32_t word = 0;
      if (!HoleWord(r, at.round, h, putts, &word)) continue;
      // A closed hole shows a dash, and a word of 0 leaves the cell empty.
      if (word & kScorecardClosedHole)
        Text(x, y, "-");
      else if (static_cast<int32_t>(word) > 0)
        Number(x, y, "%d ", static_cast<int32_t>(word));
    }

    const bool handicapShown = r.handicap > 0 && ShowsHandicap(mode);
    auto drawHandicap = [&] {
      if (handicapShown) Number(x0 + c.handicap, y, "%d", static_cast<int32_t>(r.handicap));
    };
    const bool roster = (r.flags & kGolferRoster) != 0;
    if (mode == kModeShootOut) {
      if (r.handicap > 0) Number(x0 + c.handicap, y, "%d", static_cast<int32_t>(r.handicap));
    } else if (mode == kModePractice) {
    } else if (MatchGame(mode)) {
      auto *match = dynamic_cast<MatchPlayGame *>(game);
      // A positive standing is a lead: 3 reads "3 UP" and -2 reads "2 DN" with the fallback words.
      // Level, or no match object, takes the branch for 0.
      const int32_t standing = match ? match->GetHolesUp(static_cast<uint16_t>(i)) : 0;
      if (standing == 0) {
        Text(x0 + c.total, y, Label(20, "AS"));
      } else {
        // The words may carry the blank the match's own status line wants.
        const char *word = standing > 0 ? Label(22, "UP") : Label(23, "DN");
        while (*word == ' ') ++word;
        char text[48];
        std::snprintf(text, sizeof text, IsLanguage5() ? "%d%s" : "%d %s", standing > 0 ? standing : -standing,
                      word);
        Text(x0 + c.total, y, text);
      }
      drawHandicap();
    } else if (mode == kModeSkins) {
      // The label is the format for the number of skins won.
      if (r.skinsWon != 0) Number(x0 + c.total, y, Label(24, "%d"), r.skinsWon);
      drawHandicap();
    } else {
      // In kModeProAm the totals and the score to par are for roster golfers alone.
      const bool counts = mode != kModeProAm || roster;
      if (counts) {
        const int32_t nine = SumRound(r, at.round, first, 9, putts);
        if (nine != 0) Number(x0 + c.nineTotal, y, "%d", nine);
        if (!gScoreFrontNine) {
          // The hole in play is included, so current hole index 5 from a start at 0 sums six
          // holes. The cap turns the 18 of a finished round into 17, the last valid index.
          const int32_t last = std::min<int32_t>(at.currentHole, kScoreHoles - 1);
          const int32_t total = SumRound(r, at.round, at.firstHole, last - at.firstHole + 1, putts);
          if (total != 0) Number(x0 + c.total, y, "%d", total);
        }
      }
      drawHandicap();
      const bool out = (r.flags & (kGolferOutOfPlay | kGolferLeftGame)) != 0;
      if (!out && !gScoreShowPutts && counts) {
        // Counts the holes to compare with par. Starting from 0 with the current hole at index 4
        // there are four; a ball in the cup while others still play makes it five, so the golfer's
        // result counts at once.
        int32_t played = at.currentHole - at.firstHole;
        if (gScoreScreenKind == 1 || gScoreScreenKind == 3) ++played;
        if (r.ballAnim.ball.inCup && !game->playerGroup->AllPlayersDone() && !at.roundOver) ++played;
        int32_t parSum = 0, net = 0;
        for (int32_t h = at.firstHole; h < at.firstHole + played && h < kScoreHoles; ++h) {
          if (card.words()) parSum += card.Par(h);
          uint32_t word = 0;
          if (!HoleWord(r, at.round, h, false, &word)) continue;
          // A picked-up hole counts the strokes it was closed at.
          net += static_cast<int32_t>(word & ~kScorecardClosedHole);
          // The comparison is net: pars of 4 and 5 played in 5 and 5 with one stroke received give
          // 9 against 9, which is level. A net of 11 would read "+2".
          if (p->GetsHandicapStroke(h)) net -= 1;
        }
        // Without the card par is unknown, so the failure is reported in place of a figure. With
        // no holes played parSum is 0 and the cell stays empty.
        if (!card.words() && played > 0) {
          JW_ReportError(kScoreLockFailed, false);
        } else if (parSum != 0) {
          const int32_t toPar = net - parSum;
          if (toPar == 0)
            Text(x0 + c.toPar, y, Label(20, "E"));
          else
            Number(x0 + c.toPar, y, "%+d", toPar);
        }
      }
    }
    y += kScorecardRowHeight;
  }
}

void ScorecardScoreHelper(int32_t round, int32_t hole, uint16_t *leader) {
  uint16_t found = kNoHoleLeader;
  GameModeBase *game = gCurrentGame;
  const auto *skins = dynamic_cast<const SkinsGame *>(game);
  // A nonzero skinCarried entry means the hole has no leader, whatever the strokes say.
  const bool settled = skins && hole >= 0 && hole < kScoreHoles && skins->skinCarried[hole] != 0;
  if (game && game->playerGroup && !settled) {
    const bool turnOrder = TurnOrder();
    // Higher than the strokes of any playable hole, so the first real score replaces it.
    uint32_t best = 0x7FFFF;
    for (int i = 0; i < kGroupPlayers; ++i) {
      GolfPlayer *p = game->playerGroup->GetPlayer(i);
      if (!p || !TakesPart(*p, turnOrder)) continue;
      uint32_t w = 0;
      if (p->record.GetHoleStrokes(round, hole, &w, nullptr) != kScoreOk) continue;
      // The handicap stroke comes off before the comparison, but not from a closed hole or an
      // empty word, where subtracting from 0 would wrap round.
      if (!(w & kScorecardClosedHole) && w > 0 && p->GetsHandicapStroke(hole)) w -= 1;
      if (w == best) {
        // A tie clears the leader but keeps the best score, so a later lower one can still take
        // it: 4, 4, 3 gives seat 2, while 4, 4, 5 gives none.
        found = kNoHoleLeader;
      } else if (w > 0 && w < best) {
        best = w;
        found = static_cast<uint16_t>(i);
      }
    }
  }
  // Written on every path, so without a game the caller gets kNoHoleLeader.
  if (leader) *leader = found;
}
