// Transition cameras: over a time on the millisecond tick they carry the
// picture from the view they are handed to a target view, easing the focal
// length, the heading, the eye and the screen centre. The pin transition
// glides back behind the ball facing the pin once a shot is over, swinging
// round the ball when the turn is larger than an eighth; the ball and gallery
// transitions move to where those cameras would start.
//
// A caller may drive one by itself: construct, Start with the current view,
// SetTargetView, SetDuration, then Update once per frame (drawing after each)
// until IsComplete.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "scene/cameras/camera.h"
#include "scene/view.h"

// The signed shortest turn from heading a to heading b (both wrapped first);
// exactly half a turn is +32768 when b is the larger number, else -32768.
int32_t HeadingDelta(int32_t a, int32_t b);

class TransitionCamera : public Camera {
 public:
  TransitionCamera();

  uint32_t CanAdvance() override { return IsComplete(); }
  void Place(ViewProjection *view, const float *position) override;
  void Start(ViewProjection *view) override;

  // (1 - cos(pi x)) / 2 with the table cosine.
  virtual float Ease(float x);
  virtual void SetOrbitMode(int32_t mode) { orbitMode = mode; }
  virtual int32_t GetOrbitMode() { return orbitMode; }
  virtual void SetOrbitPivot(const Vec3 &point) { orbitPivot = point; }
  virtual void GetOrbitPivot(Vec3 *out) { *out = orbitPivot; }
  // Copies the target and decides whether the move is worth making.
  virtual void SetTargetView(const ViewProjection &target);

  void SetDuration(float seconds);
  uint32_t IsComplete() const { return progress >= 1.0f ? 1u : 0u; }
  // One frame of the swing round the pivot into the current view.
  void OrbitStep(const Vec3 &pivot, float eased);

  ViewProjection startView;
  ViewProjection targetView;
  ViewProjection currentView;
  float progress = 0.0f;
  int32_t orbitMode = 0;
  Vec3 orbitPivot{};
  uint32_t startTick = 0;
  uint32_t duration = 2000;
  uint32_t skip = 0;

 private:
  void InterpolateCentre(float eased);
};

// Targets the view a ball camera gives at the start of the shot.
class TransitionBallCamera : public TransitionCamera {
 public:
  void Start(ViewProjection *view) override;
};

// Targets the view a gallery camera gives at the start of the shot.
class TransitionGalleryCamera : public TransitionCamera {
 public:
  void Start(ViewProjection *view) override;
};

// Targets the standard view for the next shot: focus on the ball, facing
// the pin; its time grows with the turn.
class TransitionPinCamera : public TransitionCamera {
 public:
  void Start(ViewProjection *view) override;
};
