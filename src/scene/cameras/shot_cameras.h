// The cameras that film a shot's playback: the ball camera behind (or, in
// its reverse kinds, in front of) the ball, the gallery camera beside the
// line of the shot, the hole pop-up camera round the pin, the tower beyond
// the rest point, and the rotate and static cameras that stand still. The
// transition cameras live in transition_camera.h.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "scene/cameras/camera.h"

// Which way the current reverse ball camera turns: 0 looks back all the
// time, 1 turns to face forward over the whole flight, 2 turns shortly
// before the top of the flight. Set by every reverse ball camera's Start.
extern int32_t gReverseBallVariant;

// The shot's variation byte (the random-table cursor the shot hands the
// cameras as it starts them).
extern uint8_t gShotCameraVariation;

class BallCamera : public Camera {
 public:
  BallCamera();
  void Place(ViewProjection *view, const float *position) override;
  void Start(ViewProjection *view) override;

 private:
  // Pulls the placed view back until the ball is below the picture's top.
  void KeepBallBelowTop(const Vec3 &ball);
};

class GalleryCamera : public Camera {
 public:
  void Place(ViewProjection *view, const float *position) override;
  void Start(ViewProjection *view) override;

  int16_t ballOffsetY = 0;  // the ball's screen row less the centre row after the last framing
  uint32_t rising = 0;      // 1 until the ball is seen falling
};

class HolePopupCamera : public Camera {
 public:
  void Place(ViewProjection *view, const float *position) override;
  void Start(ViewProjection *view) override;

  Vec3 landedPoint{};         // the ball when first seen on the green
  float landedDistance = 0.0f;  // its distance from the pin then
};

// Leaves the view exactly as it finds it.
class RotateCamera : public Camera {
 public:
  void Update(ViewProjection *, const float *) override {}
  void Place(ViewProjection *, const float *) override {}
  void Start(ViewProjection *) override {}
};

// Stands still; the snap kinds stand 10 yards behind the rest point looking
// back at the lie or on at the pin.
class StaticCamera : public Camera {
 public:
  uint32_t CanAdvance() override { return 1; }
  void Update(ViewProjection *view, const float *position) override { Place(view, position); }
  void Place(ViewProjection *view, const float *position) override;
  void Start(ViewProjection *view) override;
};

class TowerCamera : public Camera {
 public:
  void Place(ViewProjection *view, const float *position) override;
  void Start(ViewProjection *view) override;

  float flightHeightAboveLine = 0.0f;
};

// Whether a line of cells from `from` to `to` passes a tree (an object byte
// of 32..79); steps one yard along the longer extent.
bool TowerSightBlocked(const Vec3 &from, const Vec3 &to);

// Puts the shot camera classes into CreateCamera's table.
void InstallShotCameraClasses();
