// The camera movers: the animated objects that film a shot's playback. A
// mover owns a view, builds the shot's camera chain, and on every animation
// step reads the replay's progress, lets the current camera place the view
// and draws the scene through RenderView, over the whole screen or into the
// picture-in-picture window. When the chain is done it says so to the
// animation list; the game code then refreshes the lie display, finishes the
// mover and clears gActiveCameraMover.
//
// There are exactly two movers, both global. Main thread only.
#pragma once

#include <cstdint>

#include "course/vec3.h"
#include "gfx/jw/jw_graphics.h"
#include "scene/anims/anim_list.h"
#include "scene/cameras/camera_sequence.h"
#include "scene/view.h"

class CameraMover : public AnimObject {
 public:
  CameraMover();
  ~CameraMover() override;

  uint32_t IsDue(uint32_t now) override { return 0; }
  uint32_t IsFinished() override { return 1; }
  JW_Error Update(uint32_t *done, uint32_t now) override;
  void Stop() override { startTick = 0; }

  virtual uint32_t IsFrameDrawn() { return 1; }
  // Keeps a ground effect (kind 0-2) to draw into the shot picture; two at
  // most.
  virtual void AddTrackedEffect(AnimObject *object, const Vec3 &point, int32_t kind);
  virtual void StartShot(int32_t kind, int32_t restart);
  virtual void Restart() { StartShot(1, 0); }
  virtual void Finish();
  virtual uint32_t GetFrontSide() { return 0; }
  virtual uint32_t GetBackSide() { return 0; }
  virtual uint32_t IsShotCameraWanted();
  virtual void Begin() {}
  virtual JW_Rect *GetFrameRect(JW_Rect *out);
  virtual void Render(uint32_t now, int32_t arg) {}
  virtual void EraseFrame(int32_t toDisplay);
  virtual void DrawScene(uint32_t now, int32_t arg) {}
  virtual void RefreshLieDisplay() {}
  virtual void UpdateSequence(ViewProjection *view, const float *position) {}

  // The tracked effects; the object reads null once it has been destroyed.
  AnimObject *GetTrackedEffect(int index) const;
  Vec3 *GetTrackedEffectPoint(int index);
  int32_t GetTrackedEffectKind(int index) const;
  void FreeTrackedEffects();
  // Called by an animated object's destructor: forgets it wherever tracked.
  static void ForgetTrackedObject(const AnimObject *object);

  // The render options of a frame: the base with the golfer's sides.
  uint32_t FrameOptions(uint32_t base) { return base + (GetFrontSide() ? 2u : 0u) + (GetBackSide() ? 4u : 0u); }

  ViewProjection moverView;  // the view the cameras place and the mover draws
  uint8_t active = 0;
  uint8_t isPip = 0;

  struct TrackedEffect {
    AnimObject *object = nullptr;
    Vec3 point{};
    int32_t kind = 0;
  };
  TrackedEffect tracked[2];
};

class ShotCameraMover : public CameraMover {
 public:
  ~ShotCameraMover() override { Reset(); }

  uint32_t IsDue(uint32_t now) override { return IsFinished() ? 0u : 1u; }
  uint32_t IsFinished() override;
  JW_Error Update(uint32_t *done, uint32_t now) override;
  void StartShot(int32_t kind, int32_t restart) override;
  void Restart() override { StartShot(kind, 1); }
  void Finish() override;
  uint32_t GetFrontSide() override;
  uint32_t GetBackSide() override;
  uint32_t IsShotCameraWanted() override;
  void Render(uint32_t now, int32_t arg) override;
  void UpdateSequence(ViewProjection *view, const float *position) override {
    cameraList.UpdateSequence(view, position);
  }
  // Frees the chain; the list's end back to 1.0.
  void Reset();

  ShotCameraList cameraList;
  int32_t kind = 0;
};

class FullScreenCameraMover : public ShotCameraMover {
 public:
  FullScreenCameraMover() {
    active = 1;
    isPip = 0;
  }
  void AddTrackedEffect(AnimObject *object, const Vec3 &point, int32_t kind) override;
  void StartShot(int32_t kind, int32_t restart) override;
  void Begin() override;
  void Finish() override;
  void EraseFrame(int32_t toDisplay) override {}
  void DrawScene(uint32_t now, int32_t arg) override;
  void RefreshLieDisplay() override;
};

class PipCameraMover : public ShotCameraMover {
 public:
  PipCameraMover() { isPip = 1; }
  uint32_t IsFrameDrawn() override { return frameDrawn; }
  void Begin() override;
  void Finish() override;
  void DrawScene(uint32_t now, int32_t arg) override;
  void RefreshLieDisplay() override;

  uint32_t frameDrawn = 0;
};

extern FullScreenCameraMover gFullScreenCameraMover;
extern PipCameraMover gPipCameraMover;
extern ShotCameraMover *gActiveCameraMover;
extern JW_Rect gCameraWindowRect;

// Both chains freed and no mover running (the in-game screen's teardown).
void ResetCameraMovers();

// What the movers ask of parts built elsewhere: the hole map image, the
// driving range's ball cart, the player's inset golfer preference and the
// lie display. A null hook records its name in the not-built log (a value
// hook then answers 0).
struct CameraMoverLinks {
  void (*holeMapSetHardwareMode)(int32_t on) = nullptr;
  void (*holeMapDraw)(int32_t flag) = nullptr;
  // Where the hole map stands on the screen.
  JW_Rect (*holeMapRect)() = nullptr;
  void (*holeMapMaskPage)() = nullptr;
  void (*createBallCart)(ViewProjection *view, int32_t copy) = nullptr;
  void (*freeBallCartCopy)() = nullptr;
  // gInsetGolferFlag of the player code: the inset keeps the golfer shown.
  uint32_t (*insetGolferFlag)() = nullptr;
  // The player's lie display in a view with its first (second = 0) or
  // second sprite set, and the two flags; 0 or an error code.
  int16_t (*updateLieDisplay)(ViewProjection *view, int32_t second, int32_t replay, int32_t attach) = nullptr;
};
extern CameraMoverLinks gCameraMoverLinks;
