// The score simulator of a tournament's computer field. Most of the field
// never plays a shot: each simulated golfer draws one of 52 score patterns
// (18 strokes against par, one per hole) per round, with a per-hole
// handicap set by the game's computer-skill option. The golfers named in a
// roster file also get an offset that follows the first person's trimmed
// running score, so that part of the field keeps pace with the player.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "game/events/field_io.h"

inline constexpr int kScorePatternRows = 52;
inline constexpr int kPatternDraws = 210;
inline constexpr int kRecordedHoles = 90;  // five rounds
inline constexpr uint32_t kSimulatorSaveBytes = 1448;

// Strokes against par of each hole, rows growing weaker from 0 to 51 in
// groups of four of similar strength.
extern const int8_t kScorePatterns[kScorePatternRows][18];
// A draw 0-209 to a row: A for computer entries, B for listed entries.
extern const std::array<uint8_t, kPatternDraws> kPatternIndexA;
extern const std::array<uint8_t, kPatternDraws> kPatternIndexB;

// The position of a hole in a round that starts at start (0-17).
int HolePosition(int start, int hole);

class FieldScoreSimulator {
 public:
  FieldScoreSimulator() = default;
  virtual ~FieldScoreSimulator() = default;

  // The starting offset of the skill; nothing recorded.
  virtual void Reset();
  // A draw: 0-4 with the first-hole flag, else 0-209.
  virtual uint16_t DrawPattern(int firstHole);
  // Strokes against par of one hole of table A's row for the draw.
  virtual int32_t HoleScore(uint16_t draw, int32_t ignored, int start, int hole);
  // The round's strokes against par up to and including the hole (table A
  // for selector 1, else B), with the handicap and the offset.
  virtual int32_t RoundScoreSoFar(uint16_t draw, int32_t selector, int start, int hole);
  // Records the first person's (entry 0) hole and moves the offset; 1 when
  // recorded.
  virtual int32_t RecordHumanHole(int32_t entryId, int32_t strokesToPar, int32_t wide);
  // A stored form that no game writes (a count above 90, an offset outside
  // the bounds) is refused with JW_ERR_UNKNOWN.
  virtual int16_t Load(FieldIn &in);
  virtual void Save(FieldOut &out) const;
  virtual uint32_t GetSaveSize() const { return kSimulatorSaveBytes; }

  int32_t offset = 0;
  int32_t recordedCount = 0;
  int32_t recorded[4][kRecordedHoles] = {};
};

// The per-hole handicap (strokes x 2) and the starting offset of the current
// game's computer skill.
struct SkillHandicap {
  int32_t halfStrokes;  // f x 2
  int32_t offset;
};
SkillHandicap CurrentSkillHandicap();
