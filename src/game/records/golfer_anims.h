// The two animations a golfer record carries: the golfer's ball (embedded in
// the record) and the swing animation of each view (owned through a
// pointer). The scene draws them; the record only keeps, resets, copies and
// initialises them. The ball animation is the scene's (scene/ball_anim.h);
// the scene supplies its own swing animation class through gNewGolferAnim; until it
// does, the swing animation here keeps what it is given (the image bank,
// timing, scale and placement) and draws nothing.
#pragma once

#include <cstdint>

#include "course/physics/ball_state.h"
#include "course/vec3.h"
#include "scene/anims/ball_anim.h"
#include "sys/jw/jw_mem.h"

class ShapeFile;
struct WINDOW;

class GolferAnim : public JW_MemObject {
 public:
  GolferAnim() = default;
  virtual ~GolferAnim() { FreeImages(); }
  GolferAnim(const GolferAnim &) = delete;
  GolferAnim &operator=(const GolferAnim &) = delete;

  // Takes the opened swing image file as its image bank, with the sprite
  // scale (16.16), the window drawn into, the sprite depth key and the
  // world anchor. 0 or a file-layer code.
  virtual int16_t Init(ShapeFile *images, int32_t scale16, WINDOW *target, uint16_t depthKey,
                       const Vec3 &worldAnchor, int pictureInPicture) {
    imageBank = images;
    scale = scale16;
    window = target;
    depth = depthKey;
    anchor = worldAnchor;
    pip = pictureInPicture;
    return 0;
  }
  // Frames per second, 16.16.
  virtual void SetFrameRate(int32_t framesPerSecond16) { frameRate = framesPerSecond16; }
  // Places the sprite at a world point.
  virtual void SetScreenPosition(const Vec3 &point) {
    screenPoint = point;
    placed = 1;
  }
  // Clears the two state words, then lets go of the images: the image bank
  // is unloaded (its file closed, its data freed).
  virtual void FreeImages();

  // Written by the golfer record.
  int32_t kind = 0;         // 0 main view, 1 second view
  int32_t impactFrame = 0;  // frame at which the club meets the ball
  int32_t firstFrame = 0;   // first-frame value
  int32_t endFrame = 0;
  int32_t frameCount = 0;
  float motionValue = 0.0f;
  int32_t motionKey[3] = {};  // golfer index, swing pair, view
  float impactReach = 0.0f;   // yards

  // Kept from Init and the placement calls.
  ShapeFile *imageBank = nullptr;  // null until Init: the record then searches for the file
  int32_t scale = 0;
  WINDOW *window = nullptr;
  uint16_t depth = 0;
  Vec3 anchor;
  int32_t pip = 0;
  int32_t frameRate = 0;
  Vec3 screenPoint;
  int32_t placed = 0;
  uint32_t stateWords[2] = {};
};

// Makes a new swing animation (null when memory is short). The scene
// installs its own class here.
extern GolferAnim *(*gNewGolferAnim)();
