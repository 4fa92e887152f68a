/*
 * Keeps one ball flight as time-stamped samples in a single block and plays it back against the
 * tick count. A recording is begun, filled sample by sample and ended, which sets the duration. A
 * rewind then stamps the start tick, and each step turns the tick into elapsed time, moves the
 * index on and fills `current`. The queries read `current` or the samples themselves. `current` is
 * a copy, so what a step merges or interpolates into it leaves the recording as it was.
 */
#include "hud/shot/replay_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "course/physics/ball_state.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "sys/jw/jw_mem.h"

uint16_t gFirstLandingSurface = 0;
uint16_t gRestSurface = 0;

namespace {

// The state bytes are the leading bytes of the ball state, copied as they lie.
static_assert(offsetof(BallState, surfaceType) == kReplayLieByte);
static_assert(offsetof(BallState, onGround) == kReplayGroundByte);
static_assert(offsetof(BallState, hitObject) == kReplayObjectHitByte);
static_assert(offsetof(BallState, lastObjectType) == kReplayObjectIdByte);
static_assert(offsetof(BallState, bounceCount) == kReplayContactCountByte);
static_assert(offsetof(BallState, rolling) == kReplayRollingByte);
static_assert(offsetof(BallState, bigObject) == kReplayContactDetailA);
static_assert(offsetof(BallState, lowHit) == kReplayContactDetailB);
// The copy ends with lowHit at offset 24. A field inserted among these stops the build here
// instead of shifting the meaning of the recorded bytes.
static_assert(offsetof(BallState, lowHit) + 1 == kReplayStateBytes);

// The current record before any playback: all zero but for the ground byte, so a reader finds a
// ball lying on the ground.
ReplayRecord StartingRecord() {
  ReplayRecord r{};
  r.state[kReplayGroundByte] = 1;
  return r;
}

struct ReplayState {
  ReplayRecord *records = nullptr;
  int32_t count = 0;
  uint32_t recording = 0;
  uint32_t startTime = 0;
  uint32_t duration = 0;
  uint32_t playing = 0;
  uint32_t playStartTick = 0;
  int32_t currentIndex = 0;
  ReplayRecord current = StartingRecord();
  uint32_t descending = 0;
};
ReplayState gReplay;

const uint8_t *StateBytes(const BallState &ball) { return reinterpret_cast<const uint8_t *>(&ball); }

void AddBallRecord(uint32_t time, const BallState &ball) {
  ReplayAddRecord(time, ball.position, StateBytes(ball), &ball.spinVector);
}

Vec3 Lerp(const Vec3 &a, const Vec3 &b, double f) {
  return {static_cast<float>(a.x + (b.x - a.x) * f), static_cast<float>(a.y + (b.y - a.y) * f),
          static_cast<float>(a.z + (b.z - a.z) * f)};
}

// The ball's place `elapsed` ms into the playback, sample i being the last
// one reached: between it and the next.
Vec3 PlaceAt(const ReplayState &s, int32_t i, uint32_t elapsed) {
  const ReplayRecord *rec = s.records;
  // The last sample has no successor to blend with. For the others the next sample lies later than
  // `elapsed`, so the division below has a divisor above 0: samples at 25 and 50 ms with 35
  // elapsed give f = 10 / 25 = 0.4.
  if (i >= s.count - 1 || elapsed == rec[i].time) return rec[i].position;
  const double f = static_cast<double>(elapsed - rec[i].time) / (rec[i + 1].time - rec[i].time);
  return Lerp(rec[i].position, rec[i + 1].position, f);
}

}  // namespace

// ---- recording ------------------------------------------------------------------------

int16_t ReplayBeginRecording(uint32_t startTime) {
  if (!gReplay.records) {
    gReplay.records =
        static_cast<ReplayRecord *>(JW_MemTryAllocPtr(kReplayCapacity * sizeof(ReplayRecord), JW_MEM_CLEAR));
    if (!gReplay.records) return JW_ERR_MEMFULL;
  }
  // The samples and the start time of a recording already running stay as they are.
  if (gReplay.recording) return 0;
  gReplay.count = 0;
  gReplay.startTime = startTime;
  gReplay.playStartTick = 0xFFFFFFFFu;
  gReplay.recording = 1;
  return 0;
}

void ReplayAddRecord(uint32_t time, const Vec3 &position, const uint8_t state[kReplayStateBytes],
                     const Vec3 *spin) {
  // The count can also be set from outside through ReplaySetCount, so both ends are tested before
  // it is used as an index.
  if (!gReplay.records || gReplay.count < 0 || gReplay.count >= kReplayCapacity) return;
  ReplayRecord &r = gReplay.records[gReplay.count++];
  // Unsigned subtraction stays right across the tick count's wrap: start 0xFFFFFFF0 and time 0x10
  // give 32 ms.
  r.time = time - gReplay.startTime;
  r.position = position;
  r.spin = spin ? *spin : Vec3{};
  std::memcpy(r.state, state, kReplayStateBytes);
}

void ReplayEndRecording(uint32_t time) {
  if (!gReplay.recording) return;
  gReplay.recording = 0;
  gReplay.duration = time - gReplay.startTime;
}

void ReplayStopRecording(bool freeBlock) {
  if (freeBlock && gReplay.records) {
    JW_MemFreePtr(gReplay.records);
    gReplay.records = nullptr;
    // The count goes to 0 together with the block, because the searches below loop up to it and
    // index the records without testing the pointer.
    gReplay.count = 0;
  }
  gReplay.recording = 0;
}

uint32_t ReplayRecordBallFlight(BallState &ball, float dt) {
  ball.BeginFlight();
  // Times here count from 0 while ReplayAddRecord subtracts the start time, so the recording has
  // to be begun with startTime 0. Without a block the ball still flies and the samples are
  // dropped.
  AddBallRecord(0, ball);
  const uint32_t stepMs = static_cast<uint32_t>(std::lround(dt * 1000.0f));
  uint32_t total = 0;
  for (int steps = 0; ball.IsInFlight() && steps < kReplayCapacity; ++steps) {
    // A rolling ball takes two half steps but still gives one sample, so samples stay stepMs
    // apart. The second half is left out when the first one brings the ball to rest.
    if (ball.rolling) {
      ball.Step(dt / 2);
      if (ball.IsInFlight()) ball.Step(dt / 2);
    } else {
      ball.Step(dt);
    }
    // The surface type moves to the high nibble to make the lie class, type 3 giving 0x30; the
    // cast cuts off what passes the byte.
    if (ball.bounceCount == 1 && ball.onGround)
      gFirstLandingSurface = static_cast<uint8_t>(ball.surfaceType << 4);
    total += stepMs;
    AddBallRecord(total, ball);
  }
  return total;
}

// The current sample goes too: at index 40, samples 0 to 39 remain.
void ReplayTruncateAtCurrent() { gReplay.count = gReplay.currentIndex; }
int32_t ReplayGetCount() { return gReplay.count; }
void ReplaySetCount(int32_t n) { gReplay.count = n; }

// ---- playback ---------------------------------------------------------------------------

void ReplayRewind() {
  if (!gReplay.records || gReplay.count < 1) return;
  gReplay.playStartTick = PLAT_GetTickCount();
  gReplay.currentIndex = 0;
  gReplay.current = gReplay.records[0];
  gReplay.playing = 1;
  gReplay.descending = 0;
}

void ReplayStep(uint32_t now) {
  ReplayState &s = gReplay;
  const ReplayRecord *rec = s.records;
  if (!rec || s.count < 1) return;
  // The tick count wraps every 49.7 days: the time since the start is the
  // difference of the two, and a clock read before the start counts as 0.
  auto Elapsed = [&] {
    // With a start of 0xFFFFFFF0 and now at 0x10 the difference is 32. One tick before the start
    // it is 0xFFFFFFFF, negative when read as signed, and gives 0.
    const uint32_t since = now - s.playStartTick;
    return static_cast<int32_t>(since) > 0 ? since : 0u;
  };
  // Escape finishes the flight: the elapsed time becomes one short of the
  // duration, and the next step reaches the end. The start only ever moves
  // forward, so a key held down does not keep pulling the ball back.
  if (PLAT_GetAsyncKeyState(VK_ESCAPE) != 0 && Elapsed() + 1 < s.duration) s.playStartTick = now - s.duration + 1;
  const uint32_t elapsed = Elapsed();
  // Tested before `playing`, so a flight whose time is up shows its last sample even when playback
  // is off. Reaching the end does not clear `playing`; that is left to ReplaySetPlaying.
  if (elapsed >= s.duration) {
    s.currentIndex = s.count - 1;
    s.current = rec[s.currentIndex];
    return;
  }
  if (!s.playing) {
    s.currentIndex = 0;
    s.current = rec[0];
    return;
  }
  // One-step events of the samples passed in this frame are carried onto the
  // current one, so a bounce or a hit is never lost to a skipped sample.
  bool touched = false, hit = false;
  uint8_t hitId = 0, detailA = 0, detailB = 0;
  // With samples every 25 ms, a frame at 60 ms moves from index 0 to 2 and looks at the samples of
  // 25 and 50 ms. When several of them hit an object, the details of the latest are kept.
  while (s.currentIndex < s.count - 1 && rec[s.currentIndex + 1].time <= elapsed) {
    const ReplayRecord &passed = rec[++s.currentIndex];
    touched |= passed.state[kReplayGroundByte] != 0;
    if (passed.state[kReplayObjectHitByte]) {
      hit = true;
      hitId = passed.state[kReplayObjectIdByte];
      detailA = passed.state[kReplayContactDetailA];
      detailB = passed.state[kReplayContactDetailB];
    }
  }
  const int32_t i = s.currentIndex;
  // Copied afresh on each step, so events merged in below last for this step only.
  s.current = rec[i];
  if (touched) s.current.state[kReplayGroundByte] = 1;
  if (hit) {
    s.current.state[kReplayObjectHitByte] = 1;
    s.current.state[kReplayObjectIdByte] = hitId;
    s.current.state[kReplayContactDetailA] = detailA;
    s.current.state[kReplayContactDetailB] = detailB;
  }
  // Has to come before the interpolation, while the position is still the recorded one. Once set,
  // the flag stays until the next rewind.
  if (i > 0 && s.current.position.z < rec[i - 1].position.z) s.descending = 1;
  s.current.position = PlaceAt(s, i, elapsed);
}

bool ReplayPeekStep(uint32_t now, int32_t *index, Vec3 *position) {
  const ReplayState &s = gReplay;
  const ReplayRecord *rec = s.records;
  if (!rec || s.count < 1 || !s.playing) return false;
  const uint32_t since = now - s.playStartTick;
  const uint32_t elapsed = static_cast<int32_t>(since) > 0 ? since : 0u;
  // ReplaySeek stores whatever index it is given, so it is brought into range before it is used.
  int32_t i = std::clamp(s.currentIndex, 0, s.count - 1);
  if (elapsed >= s.duration) {
    i = s.count - 1;
  } else {
    while (i < s.count - 1 && rec[i + 1].time <= elapsed) ++i;
  }
  *index = i;
  *position = PlaceAt(s, i, elapsed);
  return true;
}

void ReplaySeek(int32_t index) {
  // The index is kept even when no record is copied; ReplayGetProgress reads a negative one as 0.
  gReplay.currentIndex = index;
  if (gReplay.records && index >= 0 && index < kReplayCapacity) gReplay.current = gReplay.records[index];
}

void ReplaySetPlaying(uint32_t on) { gReplay.playing = on; }
uint32_t ReplayIsPlaying() { return gReplay.playing; }
uint32_t ReplayGetDuration() { return gReplay.duration; }
void ReplaySetDuration(uint32_t ms) { gReplay.duration = ms; }

int32_t ReplayGetEndTick() {
  return gReplay.playing ? static_cast<int32_t>(gReplay.playStartTick + gReplay.duration) : -1;
}

int32_t ReplayTicksPastEnd(uint32_t now) {
  if (!gReplay.playing) return INT32_MAX;
  // The signed difference gives the side: with the end at 0x10 and now at 0xFFFFFFF0 the answer is
  // -32, still before the end.
  return static_cast<int32_t>(now - (gReplay.playStartTick + gReplay.duration));
}

// ---- queries -----------------------------------------------------------------------------

Vec3 &ReplayCurrentPosition() { return gReplay.current.position; }
Vec3 &ReplayCurrentVector2() { return gReplay.current.spin; }
uint8_t *ReplayCurrentState() { return gReplay.current.state; }
// Without a record (or for an index outside the recording) the reads
// answer the current record and touch none.
Vec3 &ReplayLastPosition() {
  return gReplay.records && gReplay.count >= 1 ? gReplay.records[gReplay.count - 1].position : gReplay.current.position;
}
uint8_t *ReplayLastState() {
  return gReplay.records && gReplay.count >= 1 ? gReplay.records[gReplay.count - 1].state : gReplay.current.state;
}
ReplayRecord &ReplayGetRecord(int32_t index) {
  return gReplay.records && index >= 0 && index < gReplay.count ? gReplay.records[index] : gReplay.current;
}
uint32_t ReplayIsDescending() { return gReplay.descending; }

// With fewer than two records there is no fraction: 0.
double ReplayIndexToFraction(int32_t index) {
  // The last index maps to exactly 1: of 5 samples, index 2 gives 2 / 4 = 0.5.
  return gReplay.count >= 2 ? static_cast<double>(index) / (gReplay.count - 1) : 0.0;
}

double ReplayGetProgress() { return ReplayIndexToFraction(gReplay.currentIndex < 0 ? 0 : gReplay.currentIndex); }

bool ReplayFindNearPosition(const Vec3 &point, float tolerance, int32_t *index) {
  for (int32_t i = 0; i < gReplay.count; ++i) {
    const Vec3 &p = gReplay.records[i].position;
    // A box test, not a distance: with tolerance 1 a point off by 1 on all three axes still
    // matches.
    if (std::fabs(p.x - point.x) <= tolerance && std::fabs(p.y - point.y) <= tolerance &&
        std::fabs(p.z - point.z) <= tolerance) {
      if (index) *index = i;
      return true;
    }
  }
  return false;
}

int32_t ReplayFindApex() {
  int32_t apex = 0;
  float best = 0.0f;
  for (int32_t i = 0; i < gReplay.count; ++i) {
    const float z = gReplay.records[i].position.z;
    // The comma keeps both assignments under the `if`.
    if (z > best) best = z, apex = i;
  }
  return apex;
}

float ReplayMaxHeightAboveLine(float base, float rise) {
  float best = 0.0f;
  for (int32_t i = 0; i < gReplay.count; ++i) {
    // The line rises with the sample index, not with the ground covered: base 10, rise 20 and 5
    // samples put it at 15 for index 1, so a height of 18 there is 3 above.
    const float above = gReplay.records[i].position.z -
                        static_cast<float>(base + ReplayIndexToFraction(i) * rise);
    if (above > best) best = above;
  }
  return best;
}

Vec3 ReplayGetPositionAt(int32_t delta) {
  const ReplayState &s = gReplay;
  const ReplayRecord *rec = s.records;
  if (!s.playing || !rec || s.count < 1) return {};
  // Signed 64-bit, because a time of 25 ms and a delta of -100 must give -75 and not wrap to a
  // huge time.
  const int64_t target = static_cast<int64_t>(s.current.time) + delta;
  int32_t i = s.currentIndex;
  if (i > 0) {
    if (delta < 0)
      while (i > 0 && rec[i].time > target) --i;
    else if (delta > 0)
      while (i < s.count - 1 && rec[i + 1].time < target) ++i;
  }
  Vec3 result = rec[i].position;
  // A time before the first sample gives the first sample: the flight is
  // not drawn on backwards from where it began.
  if (i != s.currentIndex && i < s.count - 1 && target > rec[i].time) {
    // With samples every 25 ms and the current one at 100, a delta of -40 aims at 60, walks back
    // to the sample at 50 and blends by 10 / 25 = 0.4. A time past the last sample gives that
    // sample's place without blending.
    const double f = static_cast<double>(target - rec[i].time) / (rec[i + 1].time - rec[i].time);
    result = Lerp(rec[i].position, rec[i + 1].position, f);
  }
  return result;
}
