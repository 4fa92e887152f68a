// The short-lived effects the ball and the golfer leave on the ground (the
// divot at impact, the sand burst in a bunker, the splash in water), six
// sprite instances: kinds 0-2 for the main view and 3-5 for the
// picture-in-picture view; and the sound decisions taken while a recorded
// flight plays back: landing, cup, lip and object sounds and the warning
// shout for a shot aimed at out-of-bounds ground. Main thread only.
#pragma once

#include <cstdint>

#include "audio/game_sounds.h"
#include "scene/anims/sprite_anim.h"

class BallAnim;
class SoundObject;

enum GroundEffectKind : uint32_t { kDivotEffect = 0, kSandEffect = 1, kSplashEffect = 2 };
inline constexpr int kGroundEffectInstances = 6;

class GroundEffectAnim : public OverlayAnim {
 public:
  void UpdateScreenPosition() override;
};

extern GroundEffectAnim gGroundEffects[kGroundEffectInstances];
// Frame size per base kind (the tallest frame once loaded) and the height of
// the effect in yards.
extern int32_t gGroundEffectFrameSize[3];
extern const float kGroundEffectHeight[3];

// Starts the instance of a kind paused in the animation list; out gets it
// (null when nothing was started).
JW_Error StartGroundEffect(GroundEffectAnim **out, uint32_t kind, BallAnim *owner, ViewProjection *view,
                           const ViewPixel &screenPoint, uint16_t depthWord, float x, float y, float height);
void InitGroundEffectFrameCounts();
void FreeGroundEffects();
// The sounds of the current record's state bytes.
void LandingSounds(BallAnim &ball, const uint8_t *state);
bool ShouldStartGroundEffect(BallAnim &ball, uint32_t *kind);
void StartBallGroundEffect(BallAnim &ball, uint32_t kind);
uint16_t BallDepthWord(float depth);
// Releases the optional shot sprites and unloads the shot shape files.
void DeleteShotSprites();
extern OverlayAnim *gShotSprites[4];
extern ShapeFile gShotShapeFiles[4];
extern uint32_t gShotShapeLoaded[4];

