// The replay buffer: one recorded ball flight as time-stamped samples, played
// back against the tick count. The player's shot records every flight into
// it while stepping the ball to rest, and the computer golfer its trial
// flights; the ball and golfer animations, the cameras, the aim target, the
// sounds and the announcer then read the flight from here.
//
// There is one buffer in the program; every call works on it. Its block of
// 1300 records is allocated once, when the first recording begins, and kept
// for later recordings. Main thread only.
#pragma once

#include <cstdint>

#include "course/vec3.h"

struct BallState;

inline constexpr int kReplayCapacity = 1300;
inline constexpr int kReplayStateBytes = 25;  // the leading state bytes of a BallState

// One sample of the flight.
struct ReplayRecord {
  uint32_t time;  // ms since the recording began
  Vec3 position;  // world yards; z is the height
  Vec3 spin;      // the ball's spin vector
  // The ball's first 25 state bytes. Read here: 0 the lie class, 3 on the
  // ground, 10 hit an object on this step, 11 its id, 23 and 24 details of
  // that contact, 16 ground contacts so far, 17 rolling.
  uint8_t state[kReplayStateBytes];
};
static_assert(sizeof(ReplayRecord) == 56);

// Indices of the state bytes the buffer itself looks at.
enum : int {
  kReplayLieByte = 0,
  kReplayGroundByte = 3,
  kReplayObjectHitByte = 10,
  kReplayObjectIdByte = 11,
  kReplayContactCountByte = 16,
  kReplayRollingByte = 17,
  kReplayContactDetailA = 23,
  kReplayContactDetailB = 24,
};

// The lie class (high-nibble surface code) at the first ground contact of the
// last recorded flight (kept when the flight never touched down), and at the
// ball's rest (written by the player's shot after the recording).
extern uint16_t gFirstLandingSurface;
extern uint16_t gRestSurface;

// ---- recording ----

// 0, or 2 (memory was full) when the block cannot be allocated; nothing else
// changes then. While a recording runs: 0 and nothing changes.
int16_t ReplayBeginRecording(uint32_t startTime);
// Appends a sample at time - startTime; a null spin records (0, 0, 0). With
// 1300 samples present the call is ignored.
void ReplayAddRecord(uint32_t time, const Vec3 &position, const uint8_t state[kReplayStateBytes],
                     const Vec3 *spin);
// Only while recording: ends it, the duration being time - startTime.
void ReplayEndRecording(uint32_t time);
// Ends any recording (no duration is set); frees the block when asked.
void ReplayStopRecording(bool freeBlock);
// Begins the flight of `ball` and steps it to rest with time step dt
// (seconds; played shots use 0.025), recording the start and every step, at
// most 1300 steps. Returns the time of the last sample in ms.
uint32_t ReplayRecordBallFlight(BallState &ball, float dt);
// Drops the samples from the current one on.
void ReplayTruncateAtCurrent();
int32_t ReplayGetCount();
void ReplaySetCount(int32_t n);

// ---- playback ----

// Starts playback at the first sample (needs one). The start tick is now.
void ReplayRewind();
// Advances playback to tick `now`. Escape held or pressed jumps to the end.
void ReplayStep(uint32_t now);
// Where a step to tick `now` would take the playback (the sample reached,
// the ball's place), the playback untouched; a key held to end the flight
// is not looked at. False without samples or while not playing.
bool ReplayPeekStep(uint32_t now, int32_t *index, Vec3 *position);
// Makes a sample current, as recorded.
void ReplaySeek(int32_t index);
void ReplaySetPlaying(uint32_t on);
uint32_t ReplayIsPlaying();
uint32_t ReplayGetDuration();
void ReplaySetDuration(uint32_t ms);
// The tick at which playback ends, or -1 when not playing.
int32_t ReplayGetEndTick();
// How far `now` lies past that tick (negative before it), across the tick
// count's wrap; INT32_MAX when not playing.
int32_t ReplayTicksPastEnd(uint32_t now);

// ---- queries ----

Vec3 &ReplayCurrentPosition();
Vec3 &ReplayCurrentVector2();  // the current spin vector
uint8_t *ReplayCurrentState();  // writable
// The last sample; without one, the current record.
Vec3 &ReplayLastPosition();
uint8_t *ReplayLastState();
ReplayRecord &ReplayGetRecord(int32_t index);
uint32_t ReplayIsDescending();
// index / (count - 1); 0 with fewer than two samples.
double ReplayIndexToFraction(int32_t index);
double ReplayGetProgress();
// The first sample within tolerance of point on each axis.
bool ReplayFindNearPosition(const Vec3 &point, float tolerance, int32_t *index);
// The highest sample above height 0 (the earlier on a tie), else 0.
int32_t ReplayFindApex();
// The greatest height of a sample above the line base + fraction x rise; never
// below 0.
float ReplayMaxHeightAboveLine(float base, float rise);
// The ball's position `delta` ms from the current sample; (0, 0, 0) while not
// playing.
Vec3 ReplayGetPositionAt(int32_t delta);
