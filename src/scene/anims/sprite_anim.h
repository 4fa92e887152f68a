// Sprite animations: a multi-frame sprite standing on a world point. The
// anchor is projected through the object's view; the frames of a shape file
// step at the file's frame rate; the current frame is drawn into the current
// page (and erased from the clean page next frame) or, in 3-D mode, handed to
// the renderer as a depth-tested billboard. The pin flag, the golfer, the
// ground effects, the hole map and the ball cart are sprite animations.
//
// MovingSpriteAnim adds a straight-line motion of the anchor at a fixed
// number of steps per second, for as long as the anchor stays on the hole
// grid. Main thread only.
#pragma once

#include <cstdint>

#include "course/vec3.h"
#include "gfx/jw/jw_sprite.h"
#include "scene/anims/anim_list.h"

class ShapeFile;

class OverlayAnim : public AnimObject {
 public:
  OverlayAnim();
  ~OverlayAnim() override;

  void Set3DMode(uint32_t flag) override;
  void ChangeView(ViewProjection *oldView, ViewProjection *newView) override;
  ViewPixel *GetScreenPos(ViewPixel *out) override;
  void SetScreenPos(const ViewPixel &point) override;
  uint32_t IsDue(uint32_t now) override;
  bool NextDue(uint32_t now, uint32_t *tick) override;
  uint32_t IsFinished() override;
  JW_Error Update(uint32_t *done, uint32_t now) override;
  JW_Error Erase() override;
  void Stop() override;
  // Points the sprite at the current page and its depth image (arg: the
  // sprite's mode word).
  void RetargetWindow(intptr_t arg) override;

  virtual JW_Error Init(ShapeFile *images, int32_t scale16, ViewProjection *newView, uint16_t depthWord, float x,
                        float y, float height, int32_t extra);
  // Unloads the bank when the sprite owns it.
  virtual void FreeImages();
  // The palette kind of the billboard request (0: the frame's own image).
  virtual uint32_t PaletteKind() { return 0; }
  // Frames per second as 16.16.
  virtual void SetFrameRate(int32_t framesPerSecond16);
  virtual JW_Error Draw3D();
  virtual void UpdateScreenPosition();

  // Loads the named shape file of the interface art into bank.
  static JW_Error LoadImages(ShapeFile *images, const char *name);

  // Whole milliseconds per frame: 0 when the frames do not advance (a
  // rate of 0), at least 1 otherwise.
  uint32_t FrameMs() const;
  // The software renderer's depth word of a sprite at a camera depth.
  static uint16_t SoftwareDepthWord(float depth, bool fullWidth);

  ShapeFile *bank = nullptr;
  uint32_t frame = 1;       // from 1
  uint32_t frameCount = 0;
  uint32_t msPerFrame = 0;  // 16.16; 0: the frames do not advance
  struct JW_Sprite sprite {};
  uint32_t stopAtEnd = 0;
  uint32_t reachedEnd = 0;
  Vec3 anchor;
  float screenXf = 0.0f, screenYf = 0.0f;  // 10,000 both behind the eye
  float depth = 0.0f;                      // camera depth; the depth fraction in 3-D mode
  float depthReciprocal = 0.0f;
  int32_t screenX = 0, screenY = 0;
  uint32_t ownsBank = 1;
  JW_Rect clip{};
  uint32_t spriteWord = 0;
  uint32_t behindEye = 0;
  uint32_t billboardEnabled = 0;
  // The kind word of the derived sprites (the ground effects' 0-5).
  uint32_t kind = 0;

 protected:
  // Points the sprite at the current page; whether the view draws full width.
  void TargetCurrentPage(uint32_t modeWord);
  void SetClipForView();
};

class MovingSpriteAnim : public OverlayAnim {
 public:
  MovingSpriteAnim();

  uint32_t IsDue(uint32_t now) override;
  bool NextDue(uint32_t now, uint32_t *tick) override;
  uint32_t IsFinished() override;
  JW_Error Update(uint32_t *done, uint32_t now) override;
  // Back to the start point and moving again.
  void Stop() override { Rewind(); }
  virtual void Rewind();

  // stepsPerSecond16: 16.16; the velocity is per step.
  virtual JW_Error Start(ShapeFile *images, ViewProjection *newView, float x, float y, float height,
                         uint32_t stepsPerSecond16, float vx, float vy, float vheight, uint32_t followGround);
  virtual uint32_t IsInsideGrid();
  // Ends the motion: done = 1, no more steps.
  virtual void StopMoving(uint32_t *done);

  uint32_t loopFrames = 1;
  Vec3 startPoint;
  uint32_t stepsPerSecond = 0;  // 16.16
  uint32_t lastStepTick = 0;
  uint32_t msPerStep = 0;       // 16.16; 0: not moving
  Vec3 velocity;
  Vec3 savedVelocity;
  uint32_t followGround = 0;

 private:
  void WrapLoop();
  uint32_t StepMs() const { return msPerStep >> 16; }
};

// Whether a world point lies on the loaded hole grid.
bool PointInsideGrid(float x, float y);
