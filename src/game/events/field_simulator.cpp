/*
 * Simulates golfers' scores by replaying canned rounds of 18 hole results. A draw picks an entry
 * in one of two index tables, the entry names a row of the score table, and the row's numbers are
 * then shifted by the computer skill and, for running totals, by an offset. That offset starts
 * from the skill in Reset and follows the results passed to RecordHumanHole, so it is shared state
 * that Save and Load must carry along with the recorded holes. Draws are kept by the caller and
 * handed back in for each score.
 */
#include "game/events/field_simulator.h"

#include <algorithm>
#include <array>

#include "game/flow/current_game.h"
#include "sys/jw/jw_error.h"
#include "sys/util/rand.h"

// Columns count holes played since the start of the round, not hole numbers on the course. The
// index tables address rows by number in blocks of four, so moving or inserting a row changes what
// an already saved draw replays.
const int8_t kScorePatterns[kScorePatternRows][18] = {
    {-1, -1,  0,  1, -1, -1, -1,  0, -1, -1, -1, -1,  0,  0,  0, -1, -1,  0},  // 0: -10
    { 0,  0,  0, -1, -1, -2, -2,  0,  0, -1,  0, -1, -1,  0,  1,  0,  0, -1},  // 1: -9
    {-1,  0, -2,  0, -2, -1,  0,  0, -1,  0, -1,  0,  1,  0, -1, -1,  0, -1},  // 2: -10
    { 0, -2,  0, -1, -1,  0,  0,  0,  0,  1, -1,  0, -1, -1,  0, -1, -1, -1},  // 3: -9
    { 0, -1,  0,  0,  0,  0,  0,  0, -2, -1, -1,  0, -1, -1, -1,  1, -1,  0},  // 4: -8
    { 0, -1,  0, -1,  0, -1,  0,  0, -1,  0, -1, -2,  1,  0,  0,  0, -1, -1},  // 5: -8
    { 0,  0, -1, -1, -1, -1,  0,  0,  0,  0,  0, -2,  0,  0,  0,  0, -1, -1},  // 6: -8
    {-1, -1, -1,  1, -1, -1, -1,  0, -2,  0, -1, -1,  0,  0,  1,  1,  0,  0},  // 7: -7
    {-2,  0, -1,  1,  0, -2,  0,  0,  2,  0, -1, -1,  0, -1,  0, -1, -1,  0},  // 8: -7
    { 0, -1, -2,  0, -1,  0, -1,  1,  1,  0, -1, -1, -1,  0,  0, -1,  0,  0},  // 9: -7
    {-1,  0,  1,  0,  0, -1,  0,  0, -1, -1, -1,  0, -1,  1, -2,  0,  0,  0},  // 10: -6
    { 0,  0, -1,  0,  0,  1,  0,  0,  0,  0,  0,  0, -2, -2, -1, -1,  0,  0},  // 11: -6
    {-1,  0,  0,  0,  0,  0,  0,  0,  0, -1, -1, -1, -1, -1,  1,  0,  0,  0},  // 12: -5
    {-1,  0, -1, -1,  0, -1,  0,  0,  0, -1, -1,  1,  0,  0,  0,  0, -1,  1},  // 13: -5
    {-1, -1,  0,  0,  0, -1,  0,  0, -1,  1,  0,  1,  0, -1, -1,  1, -1, -1},  // 14: -5
    {-1,  0,  0,  0, -1, -1,  0,  0,  0,  0, -1,  0,  0, -1,  0,  0,  0,  0},  // 15: -5
    {-1,  0,  0, -2, -1,  1,  0, -1, -1,  0,  1,  0,  0,  1, -1,  0, -1,  1},  // 16: -4
    {-2,  1,  0,  0,  1,  0,  0, -1,  0, -1,  0,  0, -1, -1,  0,  0,  0,  0},  // 17: -4
    { 0,  0,  1,  0,  0, -1, -1,  1, -1,  0,  0,  0,  0, -1,  0,  0,  0, -2},  // 18: -4
    {-2, -1,  0,  0, -2,  1,  0,  1,  0, -1,  1,  0,  0, -1,  1, -1,  0,  0},  // 19: -4
    {-1,  0,  0,  0,  0,  0,  0, -1,  0, -1,  1,  0,  0,  0, -1,  0,  0,  0},  // 20: -3
    { 0,  1,  0,  0,  0,  0,  0,  0,  0,  0,  0, -1, -1, -1,  0, -1,  0,  0},  // 21: -3
    {-1,  1, -1,  0,  0,  0,  0,  0, -1,  0,  0, -1,  0,  1,  0,  0,  0, -1},  // 22: -3
    { 0,  0,  0, -1, -1, -1, -1, -1,  0,  0,  0,  0,  1,  0, -1,  1,  1,  0},  // 23: -3
    {-2,  1,  0,  1, -1, -1,  0,  1,  0, -1,  0,  0,  0,  0,  0,  0,  1, -1},  // 24: -2
    { 0,  0, -1,  0,  0,  0,  0,  0,  0, -1, -1,  1,  0,  0,  1,  0, -1,  0},  // 25: -2
    { 0,  0,  0, -1,  0,  0, -1,  0,  0,  0,  0,  0,  0, -1,  0,  0,  0,  1},  // 26: -2
    { 0, -1,  0,  0,  0,  0,  0,  0,  0,  0, -1, -1,  0, -1,  0,  0,  1,  1},  // 27: -2
    { 1, -1,  0,  0,  0, -1,  0,  0,  0,  0, -2,  0,  0,  0,  0,  0,  2,  0},  // 28: -1
    { 1, -2,  0,  0, -1,  1, -1,  0,  0,  0,  0,  0,  0,  0,  0,  1,  0,  0},  // 29: -1
    {-1,  2, -1,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0, -1,  0,  0,  0,  0},  // 30: -1
    { 0,  0,  0, -2,  0,  0,  1,  0,  0,  0,  2,  0,  0, -1, -1,  0,  0,  0},  // 31: -1
    { 0,  0,  0,  0,  0,  0,  0,  0,  1,  0,  0,  0,  1, -1, -1,  0,  0,  0},  // 32: +0
    { 1,  0,  0,  0,  0, -1,  0,  0,  0,  0,  0,  0,  0,  1, -1, -1,  1,  0},  // 33: +0
    { 1,  0,  0, -1,  0, -1,  0,  0,  1,  0,  0,  0,  0,  0,  0,  0,  0,  0},  // 34: +0
    { 0, -1, -1,  0,  2,  0,  0,  0,  0,  1,  0, -1,  0,  1, -1,  0,  0,  0},  // 35: +0
    { 0,  1, -1,  0,  0, -1,  0,  0,  0,  1,  0,  1,  0,  0,  0,  0,  0,  0},  // 36: +1
    { 0,  2,  0,  0,  0,  1,  0,  0, -1,  0,  0, -1,  0,  0,  0,  0,  1, -1},  // 37: +1
    { 0, -1,  0,  0,  0,  0,  1,  0,  1,  0,  1,  0,  0, -1,  0, -1,  1,  0},  // 38: +1
    {-1,  0, -1,  0,  1,  0,  0, -1,  1,  0, -1,  1,  0,  0,  1,  0,  1,  0},  // 39: +1
    { 0,  0,  0,  0,  0,  1, -1,  1,  0,  1,  0, -1,  0,  1,  0,  0,  0,  1},  // 40: +3
    { 0,  0,  0,  0,  0,  1,  0,  1,  0,  1,  0, -1,  1, -1,  0,  0,  0,  1},  // 41: +3
    { 0, -1,  0,  0,  1, -1,  0,  0,  1,  1,  0,  0, -1,  1,  0,  0,  0,  1},  // 42: +2
    { 0,  1,  0,  0,  0, -1,  1, -1, -1,  1,  1,  0,  0,  0,  0,  1,  0,  0},  // 43: +2
    { 1,  1,  0,  0, -1,  0,  0,  1,  0,  0,  0,  1,  0,  0, -1,  1,  1,  0},  // 44: +4
    { 0,  0,  2, -1,  1,  0,  0,  1, -1, -1,  1,  0,  1,  1,  0,  0,  0,  0},  // 45: +4
    { 1,  1, -1,  0,  1,  1,  0, -1,  0,  0,  0,  1, -2,  0,  0,  1,  1,  0},  // 46: +3
    { 0,  0,  0,  1, -2,  0,  0,  2,  0,  0, -1,  2,  0, -1,  0,  0,  1,  1},  // 47: +3
    { 0,  0,  2,  0,  2, -1,  0,  0,  0,  0,  0,  1, -1,  0,  0,  0,  1,  0},  // 48: +4
    { 0,  0,  0,  0,  0,  0,  0,  3,  0,  2,  0,  0,  1,  0,  0,  0, -1,  0},  // 49: +5
    { 3,  0, -1,  2,  0, -1, -1,  0,  1,  0,  0,  0,  0,  0,  0,  1,  1,  1},  // 50: +6
    { 1, -1,  2, -1,  2, -1,  1, -1,  2,  0,  1, -1,  2, -1,  1, -1,  3, -1},  // 51: +7
};

namespace {

// The draw tables in groups of five draws: the four rows of row group q,
// then row 4q + r again. Written q:r, one pair per group.
struct DrawGroup {
  uint8_t q, r;
};
// The repeated row gets double weight within its group: {0, 2} expands to rows 0, 1, 2, 3, 2.
// Naming a row group several times makes its rows more likely still. q may not exceed 12, since 4
// * 12 + 3 = 51 is the last row.
constexpr DrawGroup kGroupsA[42] = {{0, 2},  {1, 3},  {2, 0},  {3, 1},  {3, 2},  {4, 3},  {4, 0},  {5, 1},  {5, 0},
                                    {5, 2},  {5, 0},  {6, 2},  {6, 0},  {6, 1},  {6, 3},  {6, 0},  {6, 3},  {7, 0},
                                    {7, 1},  {7, 3},  {7, 2},  {7, 2},  {7, 3},  {7, 1},  {7, 0},  {8, 2},  {8, 3},
                                    {8, 2},  {8, 0},  {8, 1},  {8, 1},  {9, 3},  {9, 2},  {9, 0},  {9, 0},  {10, 1},
                                    {10, 2}, {11, 0}, {11, 1}, {12, 2}, {12, 2}, {12, 2}};
// Starts at row group 4, so no draw through this table reaches rows 0 to 15.
constexpr DrawGroup kGroupsB[42] = {{4, 0},  {5, 1},  {5, 0},  {6, 0},  {6, 2},  {6, 2},  {7, 2},  {7, 0},  {7, 3},
                                    {7, 1},  {7, 1},  {8, 0},  {8, 1},  {8, 2},  {8, 1},  {8, 0},  {9, 1},  {9, 0},
                                    {9, 0},  {9, 3},  {9, 0},  {10, 2}, {10, 0}, {10, 1}, {10, 0}, {10, 1}, {10, 0},
                                    {10, 3}, {11, 0}, {11, 0}, {11, 2}, {11, 0}, {11, 3}, {11, 1}, {12, 3}, {12, 1},
                                    {12, 2}, {12, 0}, {12, 3}, {12, 1}, {12, 2}, {12, 0}};

// The 42 groups of five fill entries 0 to 209. Evaluated at compile time, so both index tables are
// ready before any run-time initialiser could ask for them.
constexpr std::array<uint8_t, kPatternDraws> ExpandDraws(const DrawGroup (&groups)[42]) {
  std::array<uint8_t, kPatternDraws> out{};
  for (int g = 0; g < 42; ++g) {
    for (int k = 0; k < 4; ++k) out[5 * g + k] = static_cast<uint8_t>(4 * groups[g].q + k);
    out[5 * g + 4] = static_cast<uint8_t>(4 * groups[g].q + groups[g].r);
  }
  return out;
}

// Bounds of the offset: the narrow ones the field uses and the wide ones.
constexpr int32_t kNarrowLow = -14, kNarrowHigh = 6;
constexpr int32_t kWideLow = -8, kWideHigh = 12;

}  // namespace

const std::array<uint8_t, kPatternDraws> kPatternIndexA = ExpandDraws(kGroupsA);
const std::array<uint8_t, kPatternDraws> kPatternIndexB = ExpandDraws(kGroupsB);

namespace {

// A draw from outside (a saved pattern) reads row 0 rather than past the table.
const int8_t *RowOf(const std::array<uint8_t, kPatternDraws> &table, uint16_t draw) {
  return kScorePatterns[draw < kPatternDraws ? table[draw] : 0];
}

}  // namespace


// Turns a hole number into its place in a round that may start anywhere and wraps after 18: with
// start 9, hole 9 gives 0, hole 0 gives 9 and hole 8 gives 17.
int HolePosition(int start, int hole) { return hole < start ? hole - start + 18 : hole - start; }

// Looks the skill up anew on each call, so a changed skill also shifts totals computed from old
// draws. halfStrokes is added per hole in units of half a stroke, while offset is spread over 18
// holes. With no current game, or a skill outside 0 to 4, the fallback {0, -3} applies.
SkillHandicap CurrentSkillHandicap() {
  static constexpr SkillHandicap kBySkill[5] = {{4, 0}, {3, -2}, {2, -4}, {1, -6}, {0, -8}};
  const uint32_t skill = gCurrentGame ? gCurrentGame->GetComputerSkill() : 5;
  return skill < 5 ? kBySkill[skill] : SkillHandicap{0, -3};
}

// The recorded values themselves stay in place; only the first recordedCount of them are read for
// the offset, so zeroing the count is enough.
void FieldScoreSimulator::Reset() {
  offset = CurrentSkillHandicap().offset;
  recordedCount = 0;
}

// A round starting at hole 0 draws from the whole table. With any other first hole only draws 0 to
// 4 come up, the first group: rows 0 to 3 through table A, 16 to 19 through table B.
uint16_t FieldScoreSimulator::DrawPattern(int firstHole) {
  return static_cast<uint16_t>(Rand15() % (firstHole ? 5 : kPatternDraws));
}

// The score of one hole, from the row and the skill alone; the offset enters only in
// RoundScoreSoFar. The clamp keeps the column inside the row for hole numbers out of range.
int32_t FieldScoreSimulator::HoleScore(uint16_t draw, int32_t, int start, int hole) {
  const int p = std::clamp(HolePosition(start, hole), 0, 17);
  return CurrentSkillHandicap().halfStrokes / 2 + RowOf(kPatternIndexA, draw)[p];
}

// Sums the row up to and including the given hole, then adds the skill's share and the offset's
// share for n holes. Table A, draw 4 (row 2), start 0, hole 8, skill 1 and offset -2: the nine
// holes sum to -7, the skill adds 9 * 3 / 2 = 13, the offset -2 * 9 / 18 = -1, giving 5.
int32_t FieldScoreSimulator::RoundScoreSoFar(uint16_t draw, int32_t selector, int start, int hole) {
  const int n = std::clamp(HolePosition(start, hole), 0, 17) + 1;
  const int8_t *row = RowOf(selector == 1 ? kPatternIndexA : kPatternIndexB, draw);
  int32_t s = 0;
  for (int i = 0; i < n; ++i) s += row[i];
  // Both products are formed before dividing, so odd half strokes and small offsets build up over
  // the holes instead of being truncated away on each one. The division still rounds toward zero.
  return s + n * CurrentSkillHandicap().halfStrokes / 2 + offset * n / 18;
}

// Stores one hole result and lets the offset follow the form shown so far. Only entry 0 is
// recorded; for other entries, or once the block is full, it returns 0 and changes nothing.
int32_t FieldScoreSimulator::RecordHumanHole(int32_t entryId, int32_t d, int32_t wide) {
  if (entryId != 0 || recordedCount < 0 || recordedCount >= kRecordedHoles) return 0;
  recorded[0][recordedCount++] = d;
  // Waits for seven holes, so at least five remain once one best and one worst are dropped.
  if (recordedCount > 6) {
    const int32_t *first = recorded[0];
    const int32_t *last = first + recordedCount;
    int32_t t = 0;
    for (const int32_t *v = first; v < last; ++v) t += *v;
    t -= *std::max_element(first, last) + *std::min_element(first, last);
    // Totals from -5 to 1 aim at offset 0; beyond that the target is the total moved three strokes
    // back. Seven holes of -2, -2, -1, -1, -1, -1, 0 sum to -8, less the extremes -6, so the
    // target is -3.
    t = t < -5 ? t + 3 : t > 1 ? t - 3 : 0;
    // One step per recorded hole, so a single freak result cannot make the simulated totals jump:
    // with target -3, an offset of -2 becomes -3, and one of 0 becomes -1.
    if (offset < t) ++offset;
    else if (offset > t) --offset;
  }
  // Applied even before seven holes are in, so the choice of bounds takes effect from the first
  // recorded hole.
  offset = wide ? std::clamp(offset, kWideLow, kWideHigh) : std::clamp(offset, kNarrowLow, kNarrowHigh);
  return 1;
}

// Writes all four blocks at full length whatever the count, which keeps the record a fixed size.
// Load reads the same order, so the two must change together.
void FieldScoreSimulator::Save(FieldOut &out) const {
  out.I32(offset);
  out.I32(recordedCount);
  for (const auto &block : recorded)
    for (int32_t v : block) out.I32(v);
}

// Reads into locals and checks them before assigning, so a short read or a rejected value leaves
// the simulator as it was, though the file position has moved on.
int16_t FieldScoreSimulator::Load(FieldIn &in) {
  const int32_t newOffset = in.I32();
  const int32_t count = in.I32();
  int32_t values[4][kRecordedHoles];
  for (auto &block : values)
    for (int32_t &v : block) v = in.I32();
  if (const int16_t e = in.Error()) return e;
  // No game writes more than 90 holes or an offset past the widest bounds;
  // a recorded hole is a person's strokes against par, well inside a byte.
  if (count < 0 || count > kRecordedHoles || newOffset < kNarrowLow || newOffset > kWideHigh) return JW_ERR_UNKNOWN;
  // Checks every slot, including those past the count. The limit also keeps the sum in
  // RecordHumanHole far from overflow.
  for (const auto &block : values)
    for (int32_t v : block)
      if (v < -128 || v > 127) return JW_ERR_UNKNOWN;
  offset = newOffset;
  recordedCount = count;
  std::copy(&values[0][0], &values[0][0] + 4 * kRecordedHoles, &recorded[0][0]);
  return 0;
}
