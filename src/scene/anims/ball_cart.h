// The driving range's ball-picker cart: a moving sprite that drives across
// the range at a yard a second, turns up again at a random distance from the
// tee when it leaves its area, faces left or right by its direction and the
// view's heading, and takes the current player's ball when it lands on it.
// The third hit stops it and plays its explosion. One main cart stepped by
// the animation list, and a copy that follows it in the picture-in-picture
// camera's view while that camera runs.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "course/vec3.h"
#include "scene/anims/sprite_anim.h"

class SoundObject;

// Frames 1-4 of each cart file are the driving loop; the rest explode.
inline constexpr uint32_t kCartLoopFrames = 4;
// The picture's height stands for 2 yards at 73 pixels.
inline constexpr float kCartHeightYards = 2.0f;
inline constexpr float kCartImageRows = 73.0f;
// One eighth of a yard a step, eight steps a second.
inline constexpr float kCartStep = 0.125f;
inline constexpr uint32_t kCartStepsPerSecond16 = 0x80000;
inline constexpr int32_t kCartFramesPerSecond16 = 0x50000;
// A ball hits within 2 yards across, 2.2 yards along and at most 2 yards
// above the cart's anchor; two hits need 10 s between them.
inline constexpr float kCartHitAcross = 2.0f, kCartHitAlong = 2.2f, kCartHitAbove = 2.0f;
inline constexpr uint32_t kCartHitGapMs = 10000;
// Start rows 85..199 toward row 0 from the tee; the start columns lie 71
// from either side; the area keeps 70 columns and 30 rows off the edges.
inline constexpr int32_t kCartRowsMin = 85, kCartRowsSpan = 115;
inline constexpr int32_t kCartStartInset = 71;
inline constexpr int32_t kCartAreaColumns = 70, kCartAreaRows = 30;

class BallCartAnim : public MovingSpriteAnim {
 public:
  BallCartAnim();

  uint32_t IsDue(uint32_t now) override;
  JW_Error Update(uint32_t *done, uint32_t now) override;
  JW_Error Erase() override;
  void Rewind() override;
  uint32_t PaletteKind() override { return 4; }
  void UpdateScreenPosition() override;
  JW_Error Start(ShapeFile *images, ViewProjection *newView, float x, float y, float height,
                 uint32_t stepsPerSecond16, float vx, float vy, float vheight, uint32_t followGround) override;
  uint32_t IsInsideGrid() override;
  // Never stops: leaving its area makes it turn up at a new place.
  void StopMoving(uint32_t *done) override;

  // A new start: anchor, velocity and the bank for them.
  ShapeFile *Reposition(Vec3 &anchorOut, Vec3 &velocityOut);
  // Left- or right-facing by the view's heading and the direction.
  ShapeFile *ChooseBank() const;
  // The current player's ball landed on it (counted, sounded, the flight cut).
  bool CheckBallHit(uint32_t now);
  // After the last explosion frame: driving again from a new start.
  void EndExplosion();
  bool OverlapsAimMarker() const;

  BallCartAnim *leader = nullptr;
  Vec3 savedAnchor{};
  Vec3 savedVelocity{};
  uint32_t savedRecordCount = 0;

 private:
  void SwitchBank(ShapeFile *to);
};

// The module's state, open to the tests.
struct BallCartState {
  uint32_t imagesLoaded = 0;
  ShapeFile *right = nullptr, *left = nullptr;  // "rbalcart.fsh", "lbalcart.fsh"
  SoundObject *sounds[5] = {};                  // cart1, cart2, cart3, carthit, cartexpl
  BallCartAnim *main = nullptr, *copy = nullptr;
  uint32_t lastHitTick = 0;
  uint32_t hitCount = 0;
  uint32_t hitFlag = 0;
};
extern BallCartState gBallCart;

// The range game's start: the cart art and sounds (0, or an error code of
// the art's load; missing art is no error).
uint16_t LoadBallCartImages();
void FreeBallCart();
void FreeBallCartCopy();
void CreateBallCart(ViewProjection *view, int32_t secondCopy);
void BallCartRestart();
// Draws and steps the main cart in a view (the range's picture redraw).
void DrawBallCartInView(ViewProjection *view);
bool BallCartExists();
void BallCartSaveState();
void BallCartRestoreState();
bool BallCartIsHit();
void BallCartClearHit();
