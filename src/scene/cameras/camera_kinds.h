// The camera kinds: small integers with fixed names that say whether a
// camera films in the picture-in-picture window (1-20) or over the full
// screen (21-39), which class films and whether the chain may move on from
// it. Here too: turning a request (the default window camera, the default
// full-screen camera or an explicit kind) into a kind and a mover, the
// rotations of the kinds that vary from shot to shot, whether a shot reaches
// the hole, and the frame statistics the movers keep while they film.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "course/vec3.h"

enum CameraKind : int32_t {
  kNullCam = 0,
  kPipBlimpCam = 1,
  kPipBallCam = 2,
  kPipTowerCam = 3,
  kPipGalleryCam = 4,
  kPipRotateCam = 5,
  kPipAutoCam = 6,
  kPipTransitionCam = 7,
  kPipTransitionBallCam = 8,
  kPipTransitionGallCam = 9,
  kPipTransitionPinCam = 10,
  kPipHolePopupCam = 11,
  kPipStaticCam = 12,
  kPipQtrGalleryCam = 13,
  kPip3QtrGalleryCam = 14,
  kPipReverseBallCam = 15,
  kPipReverseBallCam2 = 16,
  kPipReverseBallCam3 = 17,
  kPipSnapToLieCam = 18,
  kPipSnapToPinCam = 19,
  kPipDefaultCam = 20,
  kFullStaticCam = 21,
  kFullBallCam = 22,
  kFullTowerCam = 23,
  kFullGalleryCam = 24,
  kFullRotateCam = 25,
  kFullAutoCam = 26,
  kFullTransitionCam = 27,
  kFullTransitionBallCam = 28,
  kFullTransitionGallCam = 29,
  kFullTransitionPinCam = 30,
  kFullHolePopupCam = 31,
  kFullQtrGalleryCam = 32,
  kFull3QtrGalleryCam = 33,
  kFullReverseBallCam = 34,
  kFullReverseBallCam2 = 35,
  kFullReverseBallCam3 = 36,
  kFullSnapToLieCam = 37,
  kFullSnapToPinCam = 38,
  kFullDefaultCam = 39,
  kSingleActionCam = 40,
  kMultiActionCam = 41,
};

// Shots shorter than this (yards) get no camera.
inline constexpr float kMinCameraShotDistance = 6.67f;

// Starts the shot camera for a request: a mover chosen, the chain built and
// the mover listed (see camera_kinds.cpp). 1 when a mover was started.
int StartShotCamera(int32_t kind, int32_t force);
uint32_t IsCameraKindAllowed(int32_t kind, int32_t force);
int32_t FullCamKindToPip(int32_t kind);
uint32_t IsReverseBallCamKind(int32_t kind);
uint32_t IsGalleryCamKind(int32_t kind);
// The kinds a preference value selects for the default requests.
int32_t PipPreferenceKind(int32_t pipPreference, int32_t fullPreference);
int32_t FullPreferenceKind(int32_t fullPreference);

// The rotations; each keeps its own counter for the whole run.
int32_t NextReverseBallCamKind(int32_t toPip);
int32_t NextGalleryCamKind(int32_t toPip);
int32_t NextPuttCamKind(int32_t toPip);
void NextAutoCamPair(int32_t *first, int32_t *second);
// Puts the four counters back to 0 (tests).
void ResetCameraKindCounters();

// Whether the shot ends at the hole, and the timeline position at which the
// ball first gets within 3 yards of the pin.
uint32_t GetHoleArrivalTime(float *time);
uint32_t ShotReachesHole();
// |a - b| <= tolerance on each axis.
uint32_t PointsWithin(const Vec3 &a, const Vec3 &b, float tolerance);

// ---- the frame statistics ------------------------------------------------------------------

inline constexpr int kFrameRateRing = 30;

struct CameraFrameStats {
  uint32_t startTick = 0;  // 0: not started
  uint32_t lastTick = 0;
  uint32_t frameCount = 0;
  float eyeX = 0.0f, eyeY = 0.0f;
  int32_t heading = 0;
  uint8_t state = 1;          // 0 the eye stood still, 1 it moved, 2 the ring was just primed
  int32_t headingChange = 0;  // the last frame's turn, -32768..32767
  float averageFps = 25.0f;
  float frameRate = 25.0f;
  float ring[kFrameRateRing] = {};
  uint32_t ringIndex = 0;
  float ringSum = 750.0f;  // the frame rates of the ring; the detail controller reads it
};
extern CameraFrameStats gCameraFrameStats;

void ResetCameraFrameStats();
void UpdateCameraFrameStats(uint32_t now);
