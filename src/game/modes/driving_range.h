// The driving range (mode 11): golfers hit ball after ball from hitting
// spots of the range course toward targets, in turn and without end. Three
// range holes serve the three range kinds: 0 and 1 hit from the hole's tee
// cells in a shuffled order (11 or 23 spots), 2 putts from random points of
// the green around the target pin. The last forty resting balls stay marked
// on the range until the ball cart clears it; each golfer's own bag, tee
// and range flags are kept aside while he plays here and given back after.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "course/physics/ball_state.h"
#include "game/flow/current_game.h"
#include "sys/jw/jw_mem.h"

class GolferRecord;

// One resting ball: its point and the first 25 bytes of its ball state.
struct ShotMark {
  float position[3];
  uint8_t shotRecord[25];
  uint8_t pad[3];
};
static_assert(sizeof(ShotMark) == 40);
static_assert(offsetof(ShotMark, shotRecord) == 12);
inline constexpr size_t kShotRecordBytes = sizeof(ShotMark::shotRecord);

// The marks in a handle array made on the first mark (room for 10, grown
// as needed); the oldest goes first once maxMarks are held.
class ShotMarkList {
 public:
  ShotMarkList() = default;
  virtual ~ShotMarkList();
  ShotMarkList(const ShotMarkList &) = delete;
  ShotMarkList &operator=(const ShotMarkList &) = delete;

  // Draws the marks (nothing without marks or without a player on turn).
  virtual void DrawMarks(ViewProjection *view, uint32_t mode3D);

  // 0, or the handle array's error (the mark is then not kept).
  int16_t Add(const ShotMark &mark);
  void Clear();
  uint32_t Count() const;
  // Mark i, oldest first; false past the count.
  bool Get(uint32_t i, ShotMark *out) const;

  JW_Handle marks = 0;
  uint32_t maxMarks = 40;
};

class DrivingRangeGame : public GameModeBase {
 public:
  DrivingRangeGame();
  ~DrivingRangeGame() override;

  void StartGame() override;                                  // 10
  bool GetNextHole(uint16_t *, uint16_t *) override { return true; }  // 18
  uint16_t RecordShotStatistics() override { return 0; }      // 20
  uint16_t RecordRoundStatistics() override { return 0; }     // 21
  void GetTeePosition(int32_t tee, Vec3 *teePoint, Vec3 *aimPoint) override;  // 24
  void ReleaseHoleData() override;                            // 26
  void RenderHook(ViewProjection *view, uint32_t mode3D) override;  // 27
  uint16_t LoadHole() override;                               // 31
  uint32_t IsNotRangeGame1() override { return rangeKind != 1; }  // 33
  uint32_t IsDrivingRange() override { return 1; }            // 34
  Vec3 *GetPinPosition(Vec3 *out) override;                   // 35
  uint32_t UsesRotatingOrder() override { return 1; }         // 41
  uint32_t UsesRangeBehaviour() override { return 1; }        // 42
  uint32_t UsesHoleBehaviour() override { return 0; }         // 43
  uint32_t IsOfflineGame() override { return 0; }             // 44
  uint32_t IsOfflineGame2() override { return 0; }            // 45
  uint32_t IsRangeGame0() override { return rangeKind == 0; }  // 46
  uint32_t IsRangeGame1() override { return rangeKind == 1; }  // 47
  uint32_t IsRangeGame2() override { return rangeKind == 2; }  // 48
  void SetShotContext(uint32_t value) override;               // 52

  // The in-game menu and panels.
  // The spot list: spot (0 when not below the course's tee limit) for the
  // player on turn, and his ball placed there.
  void SelectNextBall(int32_t spot);
  // A new spot (the next of the shuffled order, or a new putting point)
  // and a new target for the player on turn.
  void ApplyRangeSettings();
  // Every mark cleared and the ball cart sent across the range.
  void ResetRange();

  // The steps of the above, open to the tests.
  void KeepPlayerSettings();
  void RestorePlayerSettings();
  void ShuffleLies();
  // The next spot of the shuffled order that has a tee cell; 0 when no
  // spot of the order has one.
  int32_t NextLieFromSequence();
  // A negative index draws another of the hole's pins (a single pin, or
  // none, keeps the target).
  void SetRangeTarget(int32_t index);
  // A free green or fringe cell of the target area for the record's ball;
  // the record keeps its position when the area has none.
  void PickPuttingSpot(GolferRecord &record);
  void ComputeTargetArea();
  void PlaceRangePlayers();
  void MarkRangeTee(int32_t tee);
  void RefreshRangeBall(int32_t aimShown, int32_t spot);
  void AddShotMark(const BallState &ball);
  void ClearShotMarks() { shotMarks.Clear(); }
  // The hole's tee cell of a spot: 0 for a spot outside the hole's tee
  // list or one the hole leaves empty.
  static int32_t TeeCell(int32_t spot);

  // ---- fields, in this order ----
  ShotMarkList shotMarks;
  uint32_t rangeKind = 0;
  int32_t targetArea[4] = {};  // left, top, right, bottom (cells)
  uint8_t lieSequence[23] = {};
  uint8_t lieSequencePos = 0;
  uint8_t lieSequenceLength = 11;
  uint32_t keptClubBag[4] = {};
  uint32_t keptTee[4] = {};
  uint32_t keptRangeFlags[4] = {};

 private:
  // Only settings that were kept are given back.
  bool settingsKept_ = false;
};

// The range's spot lists and its tee limit.
inline constexpr uint8_t kRangeSpots = 11;
inline constexpr uint8_t kLongRangeSpots = 23;
inline constexpr int32_t kRangeTeeLimit = 11;
