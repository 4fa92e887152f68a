// The shot's chain of cameras: the factory that makes a camera for a kind,
// the sequence of at most five cameras and the shot camera list that decides
// which cameras a shot gets, until which moment of the shot timeline each
// one runs, and hands over from one to the next.
//
// The camera classes register their makers by class; a kind whose class has
// no maker registered makes no camera. Main thread only.
#pragma once

#include <cstdint>

#include "sys/jw/jw_mem.h"

class Camera;
struct ViewProjection;

// The classes the kinds are filmed with.
enum class CameraClass : int32_t {
  kNone = 0,
  kBall,
  kGallery,
  kHolePopup,
  kTower,
  kRotate,
  kStatic,
  kTransition,
  kTransitionBall,
  kTransitionGallery,
  kTransitionPin,
  kCount,
};
using CameraMaker = Camera *(*)();

// The class a kind is filmed with and the kind its camera keeps (6 becomes
// 2, 26 becomes 22).
CameraClass CameraClassForKind(int32_t kind);
int32_t StoredCameraKind(int32_t kind);
// Installs (or, with null, removes) the maker of a class; returns the old one.
CameraMaker RegisterCameraClass(CameraClass cls, CameraMaker maker);
// A new camera for the kind, enabled, its next side flags clear; null for a
// kind without a class (or without a maker).
Camera *CreateCamera(const int32_t *kind);

inline constexpr int kMaxShotCameras = 5;

struct CameraSequence : JW_MemObject {
  int32_t remaining = 0;  // cameras left to run, the current one included
  int32_t total = 0;
  int32_t current = 0;
  Camera *cameras[kMaxShotCameras] = {};

  // Destroys every camera; the counts stay (a cleared sequence is only freed).
  void Clear();
  // Refuses (and destroys) a sixth camera; false then.
  bool Append(Camera *camera);
  void Start(ViewProjection *view);
  void Advance();
  void AdvanceIfDue(float position);
  void Update(ViewProjection *view, const float *position);
  Camera *Current() const { return total > 0 ? cameras[current] : nullptr; }
};

struct ShotCameraList {
  float endPosition = 0.0f;
  uint32_t reachedEnd = 0;
  CameraSequence *sequence = nullptr;

  ShotCameraList() = default;
  ~ShotCameraList() { SetSequence(nullptr); }
  ShotCameraList(const ShotCameraList &) = delete;
  ShotCameraList &operator=(const ShotCameraList &) = delete;

  void EnsureSequence();
  void SetSequence(CameraSequence *next);
  void Build(ViewProjection *view, const int32_t *kind);
  void Append(const float *endPosition, const int32_t *kind);
  void StartSequence(ViewProjection *view);
  void UpdateSequence(ViewProjection *view, const float *position);
  uint32_t SequenceFinished(const float *position);
  uint32_t HoleArrivalTime(float *time);
};
