// A player: one golfer taking part in a game. GolfPlayer embeds the golfer's
// record (settings, clubs, scores, ball and animations) and adds the in-play
// fields; GamePlayer is the form a mode-added opponent takes at game start,
// playing its turns on its own. The player on turn is gCurrentPlayer, set
// only through SetCurrentPlayer.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "course/physics/ball_links.h"
#include "course/vec3.h"
#include "game/records/golfer_record.h"
#include "sys/jw/jw_file.h"
#include "sys/jw/jw_mem.h"

// The stroke limit: a hole ends for a player at 15 strokes.
inline constexpr uint32_t kStrokeLimit = 15;
// Club bag of a built-in golfer: clubs 0, 3, 6, 7, 8, 10, 12-16, 18 and 20.
inline constexpr uint32_t kRosterClubBag = 0x15F5C9;
// Player kinds.
inline constexpr uint16_t kGolfPlayerKind = 0;
inline constexpr uint16_t kGamePlayerKind = 2;

// Codes of InitFromGolfer (the porting layer's).
enum : int16_t {
  kPlayerNoMemory = 2,    // a handle could not be made
  kPlayerLockFailed = 4,  // a handle could not be locked
};

class GolfPlayer : public JW_MemObject {
 public:
  GolfPlayer();
  virtual ~GolfPlayer();
  GolfPlayer(const GolfPlayer &) = delete;
  GolfPlayer &operator=(const GolfPlayer &) = delete;

  // ---- the operations, in slot order (after the destructor) ----
  // The turn begins: the click of the last shot is swallowed; a person then
  // swings (shot_sequence.cpp).
  virtual void BeginTurn();
  // The shot of the current player, from the launch values in its ball to
  // the after-shot handling (shot_sequence.cpp).
  virtual void PlayShot();
  virtual void Reserved3() {}
  // Deep copy of the record, then kind, netPlayerId and netSyncValue.
  virtual void CopyFrom(const GolfPlayer &other);
  // The computer golfer sets up this player's shot (club, aim, launch).
  virtual void PlayComputerShot();
  // Starts the shot camera the camera preferences ask for; the camera
  // start's result, or 0 when none starts.
  virtual int SelectShotCamera();

  uint32_t GetAimAtHoleTarget() const { return aimAtHoleTarget; }

  // Makes this player built-in golfer `index` from a template record (a
  // profile, or one CreateGolferFromRoster made). 0, kPlayerNoMemory or
  // kPlayerLockFailed; on an error the record is released (not in use).
  int16_t InitFromGolfer(uint32_t index, GolferRecord *templ);

  // Mulligans: mode 0 none, 1 unlimited, 2 one per nine.
  uint8_t GetMulliganMode() const { return record.GetMulliganMode(); }
  void SetMulliganMode(uint8_t mode) { record.SetMulliganMode(mode); }
  void UseMulligan(int hole) { record.UseMulligan(hole); }
  int IsMulliganAvailable(int hole) const { return record.CanTakeMulligan(hole); }
  int GetsHandicapStroke(int hole) const { return record.GetsHandicapStroke(hole); }

  // The current hole of the current game (round and hole from gCurrentGame).
  int16_t GetHoleStrokes(uint32_t *strokes, uint32_t *putts);
  // n strokes; n putts as well when forcePutt is set or the putter is in hand.
  int16_t AddStroke(int16_t n, int forcePutt);
  // One stroke and the picked-up mark (on the putt word too with the putter).
  int16_t PickUpHole();
  int IsHolePickedUp();
  // 1 at 15 strokes or a picked-up hole; never in practice or on the range.
  int HasReachedStrokeLimit();

  // Ball placement.
  void PlaceBallOnTee();
  void PlaceBallAt(float distance, const Vec3 &point);
  void ResetBall();
  void SyncPositionFromBall();
  int IsBallOnGreenOrFringe() const;
  // The club ChooseClubForDistance gives for this golfer, lie and distance.
  void SelectClubForShot(float distance, uint8_t lie);
  void PlaceAimTarget(const Vec3 &point);
  // Without the hardware renderer, a full-screen camera preference other
  // than 1 or 2 becomes 0 and moves to the picture-in-picture preference.
  void NormalizeCameraPrefs();

  // File form: the record in the tagged form. Memory form: the record's
  // image, then netPlayerId as 4 bytes. 0 or the transfer's error code (a
  // failed write, a read ending inside a field or past the block's end).
  // The file form is read as the saved game's writer made it: a record in
  // another form, or with a setting or score out of range, is JW_ERR_READ.
  int16_t SaveToFile(JW_FileHandle file);
  int16_t LoadFromFile(JW_FileHandle file);
  int16_t SaveToMemory(JW_MemCursor *cursor);
  int16_t LoadFromMemory(JW_MemCursor *cursor);
  // Over a tagged record of this player at the file position: passes over
  // its flag word and tags 0-13 and rewrites the rest from this record.
  int16_t RewriteRecordTail(JW_FileHandle file);

  // ---- fields, in this order ----
  GolferRecord record;
  uint16_t kind = kGolfPlayerKind;
  uint32_t onGreenView = 0;    // the main view's eye is over Green or Fringe
  Vec3 dropReference;          // the ball's placement point, for the ball drop
  uint32_t netPlayerId = 0;    // id in a network game
  uint32_t netSyncValue = 0;   // last synchronisation state reported
  uint32_t netWaitCount = 0;   // synchronisation requests without answer
  uint16_t rangeSelection = 0; // the driving range's selection word
  uint32_t keepShotSetup = 0;  // the person changed the coming shot's set-up
  uint32_t aimAtHoleTarget = 0;  // computer turn aims at the hole's target, not the pin
  uint32_t specialBallAnim = 0;
};

class GamePlayer : public GolfPlayer {
 public:
  GamePlayer();
  // Plays its shot by itself, kAutoShotSeconds after the turn begins.
  void BeginTurn() override;
  void PlayComputerShot() override;
};

// Fills `out` as the template record of built-in golfer `index` (the caller
// hands the index and the template to InitFromGolfer).
void CreateGolferFromRoster(uint32_t index, int selected, GolferRecord *out);

// What the ball's club and launch code reads of a golfer record.
GolferShotRecord MakeShotRecord(const GolferRecord &record);

// The player on turn; null outside play.
extern GolfPlayer *gCurrentPlayer;
// Sets gCurrentPlayer; for a player, sets the wind up for the round.
void SetCurrentPlayer(GolfPlayer *player);

// A seat's player who takes part in the game (no player: false).
inline bool InUse(const GolfPlayer *p) { return p && (p->record.flags & kGolferInUse); }

// The highest tee index of the loaded course (3 when the course sets none;
// the driving range sets 11). Players' tees are clamped to it.
extern int32_t gCourseTeeLimit;

// ---- what the players ask of the view and the in-game interface ----------------------
// The scene and the interface install these; until they do, nothing happens.

// Puts the main view's eye at a tee point facing its aim point.
extern void (*gPlaceMainViewAtTee)(const Vec3 &teePoint, const Vec3 &aimPoint);
// Clears the replay buffer's playing flag.
extern void (*gReplayClearPlaying)();
// Makes the aim target when there is none and starts its shot set-up for a
// player's ball, a point and the record. False when the aim target cannot
// be made (memory was full).
extern bool (*gAimTargetBeginShot)(BallState &ball, const Vec3 &point, GolferRecord &record);
