// The stroke table of a golfer record and the scoring on it: strokes and
// putts of five rounds of eighteen holes, the picked-up mark, handicap
// strokes from the loaded scorecard, score to par and totals.
#include <cstring>

#include "course/course_graphics.h"
#include "game/flow/current_game.h"
#include "game/records/golfer_record.h"

namespace {

bool ValidRound(int round) { return round >= 0 && round < kScoreRounds; }
bool ValidHole(int hole) { return hole >= 0 && hole < kScoreHoles; }
// A range of holes [from, to): both ends within 0..18.
bool ValidRange(int from, int to) { return from >= 0 && from <= kScoreHoles && to >= 0 && to <= kScoreHoles; }

// The table is one run of words: the stroke words of every round first, then the putt words in the
// same order. With 18 holes a round, round 1 hole 2 is word 20. Neither index is checked here, so
// callers validate round and hole first.
int StrokeWord(int round, int hole) { return round * kScoreHoles + hole; }
// Skips the whole stroke half: with five rounds of 18, round 1 hole 2 is word 90 + 20 = 110.
int PuttWord(int round, int hole) { return kScoreRounds * kScoreHoles + round * kScoreHoles + hole; }

// The loaded course's scorecard, locked for the life of the object; null
// when there is none or it cannot be locked.
class LockedScorecard {
 public:
  LockedScorecard() : card_(static_cast<const ScorecardRecord *>(JW_MemLockHandle(gScorecard))) {}
  // Unlocks through the global, not a saved handle, so gScorecard must not change while an object
  // is alive.
  ~LockedScorecard() {
    if (card_) JW_MemUnlockHandle(gScorecard);
  }
  // A copy would unlock a second time for a single lock.
  LockedScorecard(const LockedScorecard &) = delete;
  LockedScorecard &operator=(const LockedScorecard &) = delete;
  const ScorecardRecord *get() const { return card_; }
  // Gives 0 without a card; hole is not checked and must be within 0..17.
  int32_t Par(int hole) const { return card_ ? card_->par[hole] : 0; }

 private:
  const ScorecardRecord *card_;
};

}  // namespace

// Par of a hole, or 0 both for a hole outside the card and when no card can be locked.
int32_t ScorecardPar(int hole) {
  if (hole < 0 || hole >= kScoreHoles) return 0;
  LockedScorecard card;
  return card.Par(hole);
}

namespace {

// Modes without handicap strokes: practice, the driving range, tournaments,
// the Internet family and the recorded-professionals mode.
bool ModeGivesHandicapStrokes() {
  // With no current game, handicap strokes are given.
  if (!gCurrentGame) return true;
  const int32_t mode = gCurrentGame->GetGameMode(0);
  if (mode == 1 || mode == 11 || mode == 2 || mode == 7) return false;
  return gCurrentGame->GetGameMode(1) != 6;
}

// A record's stroke table, made zero-filled when missing and locked while
// the object lives; words is null when it cannot be, with the code set.
class StrokeTableLock {
 public:
  // Takes the record's handle by reference, so a table made here stays with the record and the
  // next call finds it. Even a plain read can therefore allocate. The zero fill matters because a
  // stroke word of 0 counts as a hole not played.
  explicit StrokeTableLock(JW_Handle &table) {
    if (table == 0) table = JW_MemNewHandle(kStrokeTableBytes, JW_MEM_CLEAR);
    if (table == 0) {
      code = kScoreNoMemory;
      return;
    }
    handle_ = table;
    words = static_cast<uint32_t *>(JW_MemLockHandle(table));
    if (!words) code = kScoreLockFailed;
  }
  ~StrokeTableLock() {
    if (words) JW_MemUnlockHandle(handle_);
  }
  StrokeTableLock(const StrokeTableLock &) = delete;
  StrokeTableLock &operator=(const StrokeTableLock &) = delete;

  uint32_t *words = nullptr;
  int16_t code = kScoreOk;

 private:
  JW_Handle handle_ = 0;
};

}  // namespace

// Hands out the raw words, picked-up mark included; either pointer may be null.
int16_t GolferRecord::GetHoleStrokes(int round, int hole, uint32_t *strokes, uint32_t *putts) {
  if (!ValidRound(round) || !ValidHole(hole)) return kScoreOutOfRange;
  const StrokeTableLock table(strokeTable);
  if (!table.words) return table.code;
  uint32_t *words = table.words;
  if (strokes) *strokes = words[StrokeWord(round, hole)];
  if (putts) *putts = words[PuttWord(round, hole)];
  return kScoreOk;
}

int16_t GolferRecord::SetHoleStrokes(int round, int hole, uint32_t strokes, uint32_t putts) {
  if (!ValidRound(round) || !ValidHole(hole)) return kScoreOutOfRange;
  const StrokeTableLock table(strokeTable);
  if (!table.words) return table.code;
  uint32_t *words = table.words;
  words[StrokeWord(round, hole)] = strokes;
  words[PuttWord(round, hole)] = putts;
  return kScoreOk;
}

int16_t GolferRecord::AddHoleStrokes(int round, int hole, int16_t n, int alsoPutt) {
  if (!ValidRound(round) || !ValidHole(hole)) return kScoreOutOfRange;
  const StrokeTableLock table(strokeTable);
  if (!table.words) return table.code;
  uint32_t *words = table.words;
  // Sign-extending n before the unsigned addition lets a negative n subtract by wrapping: 5 plus
  // -1 gives 4.
  words[StrokeWord(round, hole)] += static_cast<uint32_t>(static_cast<int32_t>(n));
  if (alsoPutt) words[PuttWord(round, hole)] += static_cast<uint32_t>(static_cast<int32_t>(n));
  return kScoreOk;
}

int16_t GolferRecord::PickUpHole(int round, int hole, int16_t n, int alsoPutt) {
  if (!ValidRound(round) || !ValidHole(hole)) return kScoreOutOfRange;
  const StrokeTableLock table(strokeTable);
  if (!table.words) return table.code;
  uint32_t *words = table.words;
  uint32_t &s = words[StrokeWord(round, hole)];
  // The mark is set with OR after the addition, so marking a hole again leaves it marked.
  s = (s + static_cast<uint32_t>(static_cast<int32_t>(n))) | kPickedUp;
  if (alsoPutt) {
    uint32_t &p = words[PuttWord(round, hole)];
    p = (p + static_cast<uint32_t>(static_cast<int32_t>(n))) | kPickedUp;
  }
  return kScoreOk;
}

// Looks at the stroke word only. A bad index or a table that cannot be locked also gives 0.
int GolferRecord::IsHolePickedUp(int round, int hole) {
  uint32_t strokes = 0;
  if (GetHoleStrokes(round, hole, &strokes, nullptr) != kScoreOk) return 0;
  return (strokes & kPickedUp) ? 1 : 0;
}

int GolferRecord::GetsHandicapStroke(int hole) const {
  if (!ValidHole(hole) || !ModeGivesHandicapStrokes()) return 0;
  LockedScorecard card;
  if (!card.get()) return 0;
  // One stroke at most per hole: a handicap of 10 gets one where the card's figure is 10 or less,
  // and none at 11.
  return static_cast<int64_t>(handicap) >= card.get()->handicap[hole] ? 1 : 0;
}

// Without a scorecard par counts as 0, so the result is the stroke count itself; GetScoreToPar
// fails in that case.
int16_t GolferRecord::GetHoleScoreToPar(int round, int hole, int32_t *out, int useHandicap) {
  uint32_t strokes = 0;
  if (int16_t code = GetHoleStrokes(round, hole, &strokes, nullptr)) return code;
  int32_t s = static_cast<int32_t>(strokes);
  // An unplayed hole stays at 0 rather than dropping to -1. Five strokes on a par 4 with a
  // handicap stroke give 4 - 4 = 0.
  if (useHandicap && GetsHandicapStroke(hole) == 1 && s > 0) --s;
  LockedScorecard card;
  if (out) *out = s - card.Par(hole);
  return kScoreOk;
}

int16_t GolferRecord::GetScoreToPar(int round, int from, int to, int32_t *out) {
  if (!ValidRound(round) || !ValidRange(from, to)) return kScoreOutOfRange;
  // Cleared before the table is locked, so later failures leave 0 there; a range error leaves the
  // caller's value alone.
  if (out) *out = 0;
  if (from == to) return kScoreOk;
  const StrokeTableLock table(strokeTable);
  if (!table.words) return table.code;
  uint32_t *words = table.words;
  LockedScorecard card;
  if (!card.get()) return kScoreLockFailed;
  int32_t total = 0;
  PriorRounds prior;
  const int family = gCurrentGame ? gCurrentGame->GetGameMode(1) : 0;
  const int mode = gCurrentGame ? gCurrentGame->GetGameMode(0) : 0;
  if ((family == 6 || mode == 7) && gPriorRoundsLink && gPriorRoundsLink(prior) && prior.count > 0 &&
      round < prior.currentRound) {
    // The login stored each earlier round's total in its first stroke word.
    const uint32_t w = words[StrokeWord(round, 0)];
    // The stored total covers the whole round, so from and to play no part and no handicap is
    // taken off: 290 against a par total of 288 gives 2.
    total = w ? static_cast<int32_t>(w) - prior.parTotal : 0;
  } else {
    for (int h = from; h < to; ++h) {
      const uint32_t w = words[StrokeWord(round, h)];
      // Unplayed holes add neither strokes nor par, so a round in progress is scored on the holes
      // played.
      if (w == 0) continue;
      total += static_cast<int32_t>(w) - card.Par(h);
      if (GetsHandicapStroke(h) == 1) --total;
    }
  }
  if (out) *out = total;
  return kScoreOk;
}

// The output arrays are indexed by hole number, not from the start of the range, so they must
// reach index to - 1. Entries of unplayed holes, and putts of 0, are not written; the caller must
// set them beforehand.
int16_t GolferRecord::GetNetHoleScores(int round, int from, int to, uint32_t *strokes, uint32_t *putts) {
  if (!ValidRound(round) || !ValidRange(from, to)) return kScoreOutOfRange;
  if (from == to) return kScoreOk;
  const StrokeTableLock table(strokeTable);
  if (!table.words) return table.code;
  uint32_t *words = table.words;
  for (int h = from; h < to; ++h) {
    const uint32_t w = words[StrokeWord(round, h)];
    if (w == 0) continue;
    if (strokes) strokes[h] = GetsHandicapStroke(h) == 1 ? w - 1 : w;
    const uint32_t p = words[PuttWord(round, h)];
    if (putts && p != 0) putts[h] = p;
  }
  return kScoreOk;
}

// Gross strokes: no handicap is taken off, unlike GetNetHoleScores.
int16_t GolferRecord::GetStrokeTotal(int round, int from, int to, uint32_t *out) {
  if (!ValidRound(round) || !ValidRange(from, to)) return kScoreOutOfRange;
  if (out) *out = 0;
  if (from == to) return kScoreOk;
  const StrokeTableLock table(strokeTable);
  if (!table.words) return table.code;
  uint32_t *words = table.words;
  uint32_t total = 0;
  for (int h = from; h < to; ++h) total += words[StrokeWord(round, h)];
  if (out) *out = total;
  return kScoreOk;
}

int16_t GolferRecord::GetTotalStrokes(int round, int hole, uint32_t *out) {
  if (!ValidRound(round) || !ValidHole(hole)) return kScoreOutOfRange;
  if (out) *out = 0;
  const StrokeTableLock table(strokeTable);
  if (!table.words) return table.code;
  uint32_t *words = table.words;
  uint32_t total = 0;
  for (int r = 0; r <= round; ++r) {
    // Earlier rounds count in full and the last one up to and including hole: round 1, hole 2 sums
    // 18 + 3 = 21 words.
    const int last = r < round ? kScoreHoles - 1 : hole;
    for (int h = 0; h <= last; ++h) total += words[StrokeWord(r, h)];
  }
  if (out) *out = total;
  return kScoreOk;
}
