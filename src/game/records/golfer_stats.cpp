// The base game's statistics operations (slots 20-23).
#include "game/records/golfer_stats.h"

#include <cmath>
#include <cstring>

#include "course/course_graphics.h"
#include "course/physics/ball_links.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "game/records/saved_shots.h"
#include "sys/jw/jw_error.h"
#include "sys/jw/jw_file.h"
#include "sys/jw/jw_mem.h"

// CountsDrive calls this for each candidate tee shot. When it is null, only the fixed
// out-of-bounds and water classes are refused.
DriveCountRules (*gDriveCountRules)() = LoadedHoleDriveRules;

namespace {

enum : uint16_t { kModePractice = 1, kModeSkins = 3, kModeShootOut = 4, kModeMatchPlay = 8, kModeFoursomes = 9,
                  kModeFourBall = 10, kModeDrivingRange = 11 };
constexpr uint8_t kWaterClass = 5, kFairwayClass = 1, kOutOfBoundsClass = 9;
constexpr uint8_t kStatsOffLevel = 3;  // a golfer of this level keeps no statistics

// The statistics block of a record as words, locked while the object lives.
class StatsLock {
 public:
  // Test the object before Get, Set or Add: block_ is null when no block was obtained. Words run
  // from 0 to 26 and are not range-checked.
  explicit StatsLock(GolferRecord &r) : record_(r), block_(GolferRecord::GetStatsBlock(&r)) {}
  ~StatsLock() {
    if (block_) JW_MemUnlockHandle(record_.statsHandle);
  }
  StatsLock(const StatsLock &) = delete;
  StatsLock &operator=(const StatsLock &) = delete;
  explicit operator bool() const { return block_ != nullptr; }
  uint32_t Get(int word) const {
    uint32_t v;
    std::memcpy(&v, block_ + 4 * word, 4);
    return v;
  }
  void Set(int word, uint32_t v) { std::memcpy(block_ + 4 * word, &v, 4); }
  void Add(int word, uint32_t n) { Set(word, Get(word) + n); }

 private:
  GolferRecord &record_;
  uint8_t *block_;
};

// A hole's surface byte (code in the high nibble, 0xFF none) as a class.
uint8_t SurfaceClass(uint8_t code) { return code == 0xFF ? uint8_t{0xFF} : static_cast<uint8_t>(code >> 4); }

// Excluded surfaces are refused first, so one that is also water never counts. Other water counts
// only when the hole's rules allow it.
bool CountsDrive(uint8_t lie) {
  const DriveCountRules rules = gDriveCountRules ? gDriveCountRules() : DriveCountRules{};
  if (lie == kOutOfBoundsClass || lie == rules.excluded[0] || lie == rules.excluded[1]) return false;
  return (lie != kWaterClass && lie != rules.secondWater) || rules.countWaterDrives;
}

bool KeepsNoStatistics(uint16_t mode) { return mode == kModePractice || mode == kModeDrivingRange; }

}  // namespace

// Test the result before using par: it is left untouched without a scorecard or for a hole outside
// 0-17, and holds the unusable value when the card gives 0 or less.
bool HolePar(int hole, int32_t &par) {
  if (!gScorecard || hole < 0 || hole >= 18) return false;
  // A card that cannot be read has no par of 0 or less.
  par = ScorecardPar(hole);
  return par > 0;
}

DriveCountRules LoadedHoleDriveRules() {
  DriveCountRules rules;
  // A surface byte of 0x93 gives class 9, while 0xFF stays 0xFF and matches no class from 0 to 15.
  rules.excluded[0] = SurfaceClass(gHoleOBCode1);
  rules.excluded[1] = SurfaceClass(gHoleOBCode2);
  rules.secondWater = SurfaceClass(gHoleWaterCode);
  rules.countWaterDrives = gWaterBehaviour == 0;
  return rules;
}

// Call once per shot, after its stroke is on the card: a count of 1 marks the tee shot, and a
// repeated call would add the same shot again.
uint16_t GameModeBase::RecordShotStatistics() {
  GolfPlayer *player = gCurrentPlayer;
  // Done before the filter below, so best shots are checked even in practice and for golfers who
  // keep no statistics.
  if (IsLocalPlayersTurn() && player && (player->record.flags & kGolferSelected)) CheckBestShot();
  const uint16_t mode = GetGameMode(0);
  if (!player || (player->record.flags & kGolferRoster) || KeepsNoStatistics(mode) ||
      player->record.level == kStatsOffLevel)
    return 0;
  GolferRecord &r = player->record;
  StatsLock stats(r);
  if (!stats) return JW_ERR_MEMFULL;
  int32_t par = 0;
  if (!HolePar(GetCurrentHole(), par)) return JW_ERR_BADHANDLE;
  uint32_t strokes = 0, putts = 0;
  if (int16_t e = r.GetHoleStrokes(GetCurrentRound(), GetCurrentHole(), &strokes, &putts)) return e;
  const BallState &ball = r.ballAnim.ball;

  if (strokes == 1 && par >= 4 && CountsDrive(ball.surfaceType)) {
    // The cast drops the fraction: 249.9 counts as 249, and a shot under one yard is no drive.
    const uint32_t yards = static_cast<uint32_t>(Vec3Length(Vec3Subtract(ball.position, r.position)));
    if (yards > 0) {
      stats.Add(kStatDrives, 1);
      stats.Add(kStatDrivesAgain, 1);
      stats.Add(kStatDriveYards, yards);
      if (ball.surfaceType == kFairwayClass) {
        stats.Add(kStatFairwayDrives, 1);
        if (yards > stats.Get(kStatLongestFairwayDrive)) stats.Set(kStatLongestFairwayDrive, yards);
      }
    }
  }
  if (!ball.inCup) return 0;
  // Comes before the check below, so a hole in one counts in match play or a playoff too, where
  // the hole totals are skipped.
  if (strokes == 1) stats.Add(kStatHolesInOne, 1);
  const bool holeGame = mode == kModeSkins || mode == kModeShootOut || mode == kModeMatchPlay ||
                        mode == kModeFourBall || mode == kModeFoursomes;
  if (holeGame || playoff) return 0;
  stats.Add(kStatHoles, 1);
  // Par 4 in four strokes with two putts: 4 - 2 <= 2, a green in regulation. With one putt, 3 > 2,
  // so it is a scramble. The subtraction is unsigned and needs putts no greater than strokes.
  if (strokes - putts <= static_cast<uint32_t>(par - 2)) {
    stats.Add(kStatGreensInRegulation, 1);
    stats.Add(kStatGreenPutts, putts);
  } else if (strokes <= static_cast<uint32_t>(par)) {
    stats.Add(kStatScrambles, 1);
  }
  // Each par has two words, strokes then holes: par 4 uses 12 and 13. Without the range check a
  // par of 6 would write to word 16, the best round.
  if (par >= 3 && par <= 5) {
    stats.Add(kStatPar3Strokes + 2 * (par - 3), strokes);
    stats.Add(kStatPar3Strokes + 2 * (par - 3) + 1, 1);
  }
  if (strokes < static_cast<uint32_t>(par)) {
    stats.Add(kStatUnderPar, 1);
    // An ace on a par 3 is two under but is not an eagle here. Three under, such as 2 on a par 5,
    // adds only to kStatUnderPar.
    if (strokes + 2 == static_cast<uint32_t>(par) && strokes != 1)
      stats.Add(kStatEagles, 1);
    else if (strokes + 1 == static_cast<uint32_t>(par))
      stats.Add(kStatBirdies, 1);
  }
  return 0;
}

uint16_t GameModeBase::RecordRoundStatistics() {
  if (KeepsNoStatistics(GetGameMode(0)) || playoff || courseSelection.holeCount != 18 || !playerGroup) return 0;
  uint16_t result = 0;
  for (int i = 0; i < kGroupPlayers; ++i) {
    GolfPlayer *p = playerGroup->GetPlayer(i);
    if (!p) continue;
    GolferRecord &r = p->record;
    if (!(r.flags & kGolferInUse) || (r.flags & kGolferRoster) || r.level == kStatsOffLevel) continue;
    StatsLock stats(r);
    if (!stats) {
      // A golfer whose block cannot be had is reported in the result, but the others' rounds are
      // still recorded.
      result = 1;
      continue;
    }
    uint32_t total = 0;
    r.GetStrokeTotal(GetCurrentRound(), 0, 18, &total);
    stats.Add(kStatRounds, 1);
    stats.Add(kStatRoundStrokes, total);
    // 0 means no round yet, so the first total is taken; after a 72, a 70 replaces it and a 75
    // does not.
    if (stats.Get(kStatBestRound) == 0 || stats.Get(kStatBestRound) > total) stats.Set(kStatBestRound, total);
  }
  return result;
}

uint16_t GameModeBase::LoadBestShots() {
  bestDrive = bestPutt = 0.0f;
  JW_FileSpec folder;
  if (int16_t e = GetSavedShotsFolder(&folder)) return e;
  int16_t error = 0;
  for (const char *name : {kBestDriveFile, kBestPuttFile}) {
    error = 0;
    // Compares pointers, not text, which works because the loop's list is made from these same
    // constants.
    float &best = name == kBestDriveFile ? bestDrive : bestPutt;
    if (!JW_FileExists(&folder, name)) continue;
    // The value of a record the saved-shot reader takes whole; a damaged
    // record sets no best shot, so the next good one is kept in its place.
    uint8_t record[kSavedShotBytes];
    float value = 0.0f;
    if (ReadSavedShot(name, record) == 0) std::memcpy(&value, record + kSavedShotValueOffset, 4);
    if (value > 0.0f)
      best = value;
    else
      error = JW_ERR_READ;
  }
  return static_cast<uint16_t>(error);
}
