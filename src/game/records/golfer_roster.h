// The built-in golfers: 7 stock golfers (0-6) and 28 professionals (7-34),
// with their display names, heights, ratings, professional entries and the
// swing image table (35 golfers x 24 swing pairs x 3 variants). One global
// object, GolferRoster, filled once at start-up by InitBuiltInGolfers.
//
// Golfer, pair and variant numbers reach the table from profiles, saved
// games and peers: the accessors below check every one of them and answer
// "not found" (null, -1 or 0) for anything outside the table.
#pragma once

#include <cstdint>

inline constexpr int kStockGolfers = 7;
inline constexpr int kProGolfers = 28;
inline constexpr int kRosterGolfers = kStockGolfers + kProGolfers;  // 35
inline constexpr int kSwingPairs = 24;
inline constexpr int kSwingVariants = 3;  // 0 main view ("b"), 1 second view ("f"), 2 single frame
inline constexpr int kSwingEntries = kRosterGolfers * kSwingPairs * kSwingVariants;  // 2520

struct ProEntry {
  char name[20];        // found again by this name, case ignored
  uint8_t golferIndex;  // 7-34
};

struct GolferInfo {
  int32_t height;            // yards, 16.16
  uint32_t baseGolfer;       // 1: of the base set
  uint32_t installed;        // 1: the first swing image was found at start-up
  uint32_t reactionVariant;  // which set of reaction sounds
};

struct GolferRatings {
  int32_t drivingDistance;  // yards
  int32_t skill[3];
  int32_t putting;    // about 170-190
  int32_t shotShape;  // -2..+2
};

struct SwingEntry {
  char fileName[50];  // empty: no such swing
  int32_t frameA;
  int32_t impactFrame;
  int32_t framesPerSecond;
  int32_t imageHeight;  // pixels; -1 in an empty entry
  uint32_t hasMotion;
  int32_t lastFrame;
  int32_t motionValue;  // 16.16
  float impactReach;    // yards
};

struct GolferRosterTable {
  uint32_t tableWord;  // 12
  uint32_t proCount;   // 28
  uint8_t reserved[4];
  char imageFolder[50];     // "data\golfer"
  char pipImageFolder[50];  // "data\golfer\pip"
  ProEntry proEntries[kProGolfers];
  char displayNames[kRosterGolfers][30];
  GolferInfo golferInfo[kRosterGolfers];
  GolferRatings ratings[kRosterGolfers];
  SwingEntry swingTable[kSwingEntries];
};

extern GolferRosterTable GolferRoster;

// Fills GolferRoster (installed from the swing images on the hard disk and
// the disc) and hands the data-folder lookup the golfers' files.
void InitBuiltInGolfers();
// The complete table as the program builds it (installed 0), before it is
// copied into GolferRoster; the data tool writes the images it names.
const GolferRosterTable &BuiltInGolferTable();

// Golfer index whose display name is exactly `name`, else -1.
int FindRosterGolferByName(const char *name);
// Pair of a swing animation id: id / 2 for 0-47, else 0.
uint32_t SwingPairOf(uint32_t id);

bool IsRosterGolfer(uint32_t golfer);
// Entry (golfer, pair, variant) of GolferRoster; null when any is outside
// the table.
const SwingEntry *RosterSwingEntry(uint32_t golfer, uint32_t pair, uint32_t variant);
// The same in another table (the data tool's).
const SwingEntry *SwingEntryOf(const GolferRosterTable &table, uint32_t golfer, uint32_t pair,
                               uint32_t variant);
