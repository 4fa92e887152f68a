// Golfer statistics and the game's best shots: the words of the golfer
// record's 108-byte statistics block that the game keeps, and what a hole
// asks of the course about counting drives.
//
// Main thread only.
#pragma once

#include <cstdint>

// Words of the statistics block.
enum : int {
  kStatLongestFairwayDrive = 0,
  kStatFairwayDrives = 1,
  kStatDrives = 2,
  kStatDriveYards = 3,
  kStatDrivesAgain = 4,  // kept together with kStatDrives
  kStatHoles = 5,
  kStatGreensInRegulation = 6,
  kStatGreenPutts = 7,
  kStatRoundStrokes = 8,
  kStatRounds = 9,
  kStatPar3Strokes = 10,  // then par-3 holes, par-4 strokes and holes, par-5 strokes and holes
  kStatBestRound = 16,
  kStatUnderPar = 17,
  kStatScrambles = 18,  // par or better without a green in regulation
  kStatHolesInOne = 19,
  kStatEagles = 20,
  kStatBirdies = 21,
  // Words 22-26 are the modes' own: tournaments won and their prize money
  // (shown only in games without a turn order, as tournaments are played
  // alone), skins games won and skins money (word 24 is not used).
  kStatTournamentWins = 22,
  kStatPrizeMoney = 23,
  kStatSkinsGamesWon = 25,
  kStatSkinsMoney = 26,
};

// Par of a hole (0-17) from the loaded scorecard; false when none is loaded.
bool HolePar(int hole, int32_t &par);

// The remaining distance that counts for a shot holed from off the green.
inline constexpr float kHoledShotDistance = 0.02777f;

// The current hole's rules for counting a drive: two surface classes where
// a drive never counts, a second class that is water, and whether drives
// that end in water count. 0xFF is no class.
struct DriveCountRules {
  uint8_t excluded[2] = {0xFF, 0xFF};
  uint8_t secondWater = 0xFF;
  bool countWaterDrives = false;
};
// The loaded hole's rules: its two out-of-bounds surfaces, its second water
// surface, and drives into water counted where the hole marks its water as
// not standard. A test may install its own.
DriveCountRules LoadedHoleDriveRules();
extern DriveCountRules (*gDriveCountRules)();

