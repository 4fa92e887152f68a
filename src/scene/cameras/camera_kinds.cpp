/*
 * Turns a camera request into a concrete kind, starts the mover that films it and keeps the frame
 * statistics of that filming. A default request goes through the preference functions, some of
 * which take the next kind from rotations whose counters live here. StartShotCamera then checks
 * the kind against the shot, sets gActiveCameraMover and calls its StartShot. The statistics read
 * their view through that same pointer, so it has to be set before they are reset, and the reset
 * has to come before a shot's first update.
 */
#include "scene/cameras/camera_kinds.h"

#include <cmath>

#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/shot_sequence.h"
#include "game/flow/swing_anims.h"
#include "hud/shot/replay_buffer.h"
#include "scene/cameras/camera_mover.h"
#include "scene/view.h"
#include "sys/appstate.h"
#include "sys/golf_prefs.h"
#include "sys/util/rand.h"

CameraFrameStats gCameraFrameStats;

namespace {

// Window and full-screen requests share these counters, so a request for one moves the rotation on
// for the other.
uint32_t gReverseBallCounter = 0, gGalleryCounter = 0, gPuttCounter = 0, gAutoPairCounter = 0;

struct KindPair {
  int32_t first, second;
};
constexpr KindPair kAutoCamPairs[26] = {
    {21, 37}, {21, 22}, {21, 34}, {21, 33}, {21, 24}, {21, 21}, {22, 22}, {22, 34}, {22, 32},
    {22, 33}, {22, 24}, {32, 37}, {32, 22}, {32, 34}, {32, 32}, {33, 37}, {33, 22}, {33, 34},
    {33, 33}, {24, 37}, {24, 22}, {24, 34}, {24, 24}, {34, 34}, {35, 35}, {36, 36},
};
// Every shot takes row 6 of the pair table.
constexpr int kAutoCamOrder = 80;
constexpr uint8_t AutoCamOrderRow(uint32_t) { return 6; }

bool BallOnGreenOrFringe() { return gCurrentPlayer && gCurrentPlayer->IsBallOnGreenOrFringe() != 0; }

bool OneOf(int32_t k, std::initializer_list<int32_t> kinds) {
  for (int32_t x : kinds)
    if (x == k) return true;
  return false;
}

}  // namespace

// ---- the kind tables ---------------------------------------------------------------------------------

uint32_t IsReverseBallCamKind(int32_t k) { return OneOf(k, {15, 16, 17, 34, 35, 36}) ? 1u : 0u; }
uint32_t IsGalleryCamKind(int32_t k) { return OneOf(k, {4, 13, 14, 24, 32, 33}) ? 1u : 0u; }

// Kinds 22 to 24 lose 20, 32 to 38 lose 19, and 21 becomes 12. Anything else comes back unchanged,
// so 26 stays 26.
int32_t FullCamKindToPip(int32_t k) {
  switch (k) {
    case 21: return 12;
    case 22: return 2;
    case 23: return 3;
    case 24: return 4;
    case 32: return 13;
    case 33: return 14;
    case 34: return 15;
    case 35: return 16;
    case 36: return 17;
    case 37: return 18;
    case 38: return 19;
    default: return k;
  }
}

// Preferences 1 and 6 advance a rotation, so a second call for the same shot can give a different
// kind.
int32_t PipPreferenceKind(int32_t pip, int32_t full) {
  switch (pip) {
    case 1: return NextGalleryCamKind(1);
    case 2: return kPipBallCam;
    case 3: return kPipAutoCam;
    case 4: return kPipTowerCam;
    case 6: return NextReverseBallCamKind(1);
    case 7: return kPipQtrGalleryCam;
    case 8: return kPip3QtrGalleryCam;
    default: return full == 6 ? kPipAutoCam : kPipStaticCam;
  }
}

int32_t FullPreferenceKind(int32_t full) {
  switch (full) {
    case 3: return kFullBallCam;
    case 4: return NextGalleryCamKind(0);
    case 5: return kFullTowerCam;
    case 6: return kFullAutoCam;
    case 7: return NextReverseBallCamKind(0);
    case 8: return kFullQtrGalleryCam;
    case 9: return kFull3QtrGalleryCam;
    default: return kFullStaticCam;
  }
}

// ---- the rotations ---------------------------------------------------------------------------------

int32_t NextReverseBallCamKind(int32_t toPip) {
  const uint32_t c = gReverseBallCounter++;
  int32_t k = 34 + static_cast<int32_t>(c % 3);
  // A short shot uses up the replaced turn as well: with the counter at 1, 35 becomes 34 and the
  // counter ends at 3, so the next call starts again from 34.
  if (gShotDistance < 60.0f && (k == 35 || k == 36)) {
    k = 34;
    ++gReverseBallCounter;
  }
  if (BallOnGreenOrFringe()) k = 34;
  return toPip ? FullCamKindToPip(k) : k;
}

int32_t NextGalleryCamKind(int32_t toPip) {
  static constexpr int32_t kKinds[3] = {24, 32, 33};
  int32_t k = kKinds[gGalleryCounter++ % 3];
  // The two distance tests cascade. At 50 yards with the counter at 1, 32 becomes 33 and then 24,
  // and the counter ends at 4; at 70 yards it stops at 33 with the counter at 3.
  if (gShotDistance < 80.0f && k == 32) {
    k = 33;
    ++gGalleryCounter;
  }
  if (gShotDistance < 60.0f && k == 33) {
    k = 24;
    ++gGalleryCounter;
  }
  return toPip ? FullCamKindToPip(k) : k;
}

int32_t NextPuttCamKind(int32_t toPip) {
  static constexpr int32_t kKinds[3] = {21, 34, 37};
  // The counter is raised before use, so after a reset the order is 34, 37, 21.
  const int32_t k = kKinds[++gPuttCounter % 3];
  return toPip ? FullCamKindToPip(k) : k;
}

void NextAutoCamPair(int32_t *first, int32_t *second) {
  // Row 6 holds 22 twice, so both outputs are the full-screen ball camera whatever the counter
  // says.
  const KindPair &p = kAutoCamPairs[AutoCamOrderRow(gAutoPairCounter)];
  *first = p.first;
  *second = p.second;
  if (++gAutoPairCounter >= kAutoCamOrder) gAutoPairCounter = 0;
}

void ResetCameraKindCounters() { gReverseBallCounter = gGalleryCounter = gPuttCounter = gAutoPairCounter = 0; }

// ---- selection ---------------------------------------------------------------------------------------

uint32_t IsCameraKindAllowed(int32_t k, int32_t force) {
  if (gShotDistance < kMinCameraShotDistance) return 0;
  if (IsGalleryCamKind(k) && gCurrentPlayer && gCurrentPlayer->record.club == 20) return 0;
  // A nonzero force lifts this last test only; the distance and gallery tests above still apply.
  if (k == kFullAutoCam && gHoleClipFloors[0] != 0.0f && gTerrainDetail != 3 && force == 0) return 0;
  return 1;
}

int StartShotCamera(int32_t k, int32_t force) {
  ShotCameraMover *mover = nullptr;
  const bool featured = IsGolfer15Variant9() != 0;
  // A featured golfer goes to the window branch even for a full-screen kind. Without 3D hardware a
  // full-screen request finds no mover, and the call returns 0.
  if (k > 20 && !featured) {
    if (gHardware3DMode) {
      if (k == kFullDefaultCam) k = FullPreferenceKind(gGolfPrefs.GetFullCamera());
      if (OneOf(k, {21, 22, 23, 24, 26, 32, 33, 34, 35, 36})) mover = &gFullScreenCameraMover;
    }
  } else {
    if (k == kPipDefaultCam) k = PipPreferenceKind(gGolfPrefs.GetPipCamera(), gGolfPrefs.GetFullCamera());
    // This replaces whatever was requested or preferred: an odd table entry gives the ball camera,
    // an even one the static camera.
    if (featured) k = (gRandomTable[gRandomIndex++] & 1) ? kPipBallCam : kPipStaticCam;
    if (OneOf(k, {2, 3, 4, 6, 12, 13, 14, 15, 16, 17})) mover = &gPipCameraMover;
  }
  if (!IsCameraKindAllowed(k, force)) {
    gActiveCameraMover = nullptr;
    return 0;
  }
  // Set before StartShot because the statistics reset inside it reads the view through this
  // pointer.
  gActiveCameraMover = mover;
  if (mover) mover->StartShot(k, 0);
  return mover ? 1 : 0;
}

// ---- the hole ----------------------------------------------------------------------------------------

uint32_t PointsWithin(const Vec3 &a, const Vec3 &b, float tolerance) {
  // The test is a box, not a sphere: an offset of 1.5 on all three axes passes at 1.5, although
  // the straight distance is about 2.6.
  return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance
             ? 1u
             : 0u;
}

uint32_t GetHoleArrivalTime(float *time) {
  if (!gCurrentGame) return 0;
  Vec3 pin;
  gCurrentGame->GetPinPosition(&pin);
  if (gShotDistance < kMinCameraShotDistance) return 0;
  if (gHardware3DMode && gGolfPrefs.GetPipCamera() == 0) return 0;
  if (!PointsWithin(gShotRestPoint, pin, 1.5f)) return 0;
  int32_t i = 0;
  // The output time is written only after every test has passed; on a 0 return the caller's value
  // is untouched.
  if (!ReplayFindNearPosition(pin, 3.0f, &i)) return 0;
  *time = static_cast<float>(ReplayIndexToFraction(i));
  return 1;
}

uint32_t ShotReachesHole() {
  float t = 0.0f;
  return GetHoleArrivalTime(&t);
}

// ---- the frame statistics -----------------------------------------------------------------------------

namespace {
const ViewProjection *RunningView() { return gActiveCameraMover ? &gActiveCameraMover->moverView : nullptr; }
}  // namespace

void ResetCameraFrameStats() {
  CameraFrameStats &s = gCameraFrameStats;
  if (const ViewProjection *v = RunningView()) {
    s.eyeX = v->eyeX;
    s.eyeY = v->eyeY;
    s.heading = static_cast<int32_t>(v->heading);
  }
  s.frameRate = s.averageFps = 25.0f;
  // 750 is 30 ring entries at the assumed 25 frames per second.
  s.ringSum = 750.0f;
  s.startTick = 0;
  s.frameCount = 0;
  s.state = 1;
  s.headingChange = 0;
}

void UpdateCameraFrameStats(uint32_t now) {
  CameraFrameStats &s = gCameraFrameStats;
  if (s.startTick == 0) s.startTick = now;
  if (const ViewProjection *v = RunningView()) {
    s.state = v->eyeX == s.eyeX && v->eyeY == s.eyeY ? 0 : 1;
    const int32_t h = static_cast<int32_t>(v->heading);
    // Wraps the turn into -32768..32767 so that crossing zero does not look like a full turn: from
    // 65530 to 4 gives 10, not -65526.
    s.headingChange = static_cast<int32_t>((static_cast<uint32_t>(h - s.heading - 32768) & 0xFFFFu)) - 32768;
    s.eyeX = v->eyeX;
    s.eyeY = v->eyeY;
    s.heading = h;
  }
  uint32_t delta = now - s.lastTick;
  const uint32_t elapsed = now - s.startTick;
  s.lastTick = now;
  if (elapsed > 1) {
    // Time spent waiting for the disk is taken out of both rates. The strict comparison keeps the
    // remaining delta above 0.
    if (gDiskWaitTime != 0 && delta > gDiskWaitTime) {
      s.startTick += gDiskWaitTime;
      delta -= gDiskWaitTime;
    }
    gDiskWaitTime = 0;
    s.averageFps = static_cast<float>(s.frameCount) * 1000.0f / static_cast<float>(now - s.startTick);
    // Two frames in one millisecond have no rate: the sample is skipped.
    if (delta != 0) {
      s.frameRate = 1000.0f / static_cast<float>(delta);
      // The outgoing sample is subtracted before its slot is overwritten, which keeps the sum
      // current without adding up the ring.
      s.ringSum = s.ringSum - s.ring[s.ringIndex] + s.frameRate;
      s.ring[s.ringIndex] = s.frameRate;
      if (++s.ringIndex >= kFrameRateRing) s.ringIndex = 0;
    }
  } else {
    s.averageFps = s.frameRate = 25.0f;
    s.ringSum = 750.0f;
    s.ringIndex = 0;
  }
  // The second update fills the whole ring with its own rate, replacing entries left from an
  // earlier shot: 20 ms gives 50, and a sum of 1500.
  if (s.frameCount == 1) {
    for (float &r : s.ring) r = s.frameRate;
    s.ringIndex = 0;
    s.ringSum = kFrameRateRing * s.frameRate;
    s.state = 2;
  }
  ++s.frameCount;
}
