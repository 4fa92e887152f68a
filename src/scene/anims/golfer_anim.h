// The golfer's swing on the course: a sprite animation standing on the
// player's position that strikes the attached ball at its strike frame
// (the recorded flight starts, the prepared divot or sand effect shows, the
// impact sound of the club and lie plays), hands the picture over to the
// shot view a little after impact when the cameras ask for it, and can hold
// the finish pose until the ball nears the pin before the reaction frames.
//
// Every golfer record holds two: the first for the address view, the second
// for the shot view. The record keeps them through the game's GolferAnim
// interface (game/golfer_anims.h); the scene's class adds the sprite.
// Main thread only.
#pragma once

#include <cstdint>

#include "game/records/golfer_anims.h"
#include "gfx/jw/jw_graphics.h"
#include "scene/anims/sprite_anim.h"

class BallAnim;
class GolfPlayer;
class GroundEffectAnim;
class SoundObject;
struct ViewProjection;

// Set while a replay loop plays a shot again (RunReplay): the swing keeps
// its drawn variation so the view swaps at the same frame as the first time.
extern uint32_t gReplayRunning;
// The golfer's last drawn rectangle, read by the water overlay ({-1, -1,
// -1, -1}: none).
extern JW_Rect gWaterOverlayGolferRect;

class GolferSwingAnim : public GolferAnim, public OverlayAnim {
 public:
  GolferSwingAnim();
  ~GolferSwingAnim() override;

  // AnimObject / OverlayAnim.
  void SetHidden(uint32_t flag) override;
  void SetFrozen(uint32_t flag) override { frozen = flag; }
  uint32_t IsDue(uint32_t now) override;
  bool NextDue(uint32_t now, uint32_t *tick) override;
  uint32_t IsFinished() override;
  JW_Error Update(uint32_t *done, uint32_t now) override;
  JW_Error Erase() override;
  void Stop() override;
  void UpdateScreenPosition() override;
  // Both bases: the record's image bank and the sprite's share one file.
  void FreeImages() override;
  void SetFrameRate(int32_t framesPerSecond16) override;

  // The sprite's Init stays callable beside the record's.
  using OverlayAnim::Init;
  // The record's Init: the view is the one the images were prepared for.
  int16_t Init(ShapeFile *images, int32_t scale16, WINDOW *target, uint16_t depthKey, const Vec3 &worldAnchor,
               int pictureInPicture) override;
  void SetScreenPosition(const Vec3 &point) override;

  void AttachBall(const Vec3 &point);
  void StartGroundEffect(uint32_t effectKind);
  void RemoveGroundEffect();
  void SetStruck(uint32_t flag);
  void StrikeAll(bool playSound);
  void ReleaseHold(bool force);
  void PrepareReaction();
  // The swing played: the last frame, held, striking nothing more (the
  // playback loops do not wait on it).
  void ShowFinishPose();
  // The player whose record holds this animation (the current player when
  // none was given).
  GolfPlayer *Owner() const;
  // 1 when this is the owner's first animation.
  bool IsFirst() const;
  GolferSwingAnim *Other() const;

  uint32_t strikeFrame() const { return uint32_t(impactFrame > 0 ? impactFrame : 0); }

  uint32_t holdFrame = 0;
  BallAnim *ball = nullptr;
  GroundEffectAnim *groundEffect = nullptr;
  float closestDistance = -1.0f;
  uint32_t released = 0;
  uint32_t struck = 0;
  uint32_t ballAttached = 0;
  uint32_t swapped = 0;
  uint32_t halfScaleOff = 0;
  int32_t hideCount = 0;
  uint32_t variation = 0;
  GolfPlayer *owner = nullptr;
  // The sprite's full frame count; frameCount stops at the swing's end
  // unless the reaction follows.
  uint32_t fullFrameCount = 0;

 private:
  void SwapToShotView(uint32_t now);
};

// The sound bank of the impact: club index (20 the putter), the lie's
// surface code 0-15, the lie's current name and the player's shot type.
const char *ImpactBankForLie(int32_t club, uint32_t lie, const char *lieName, uint32_t shotType);
// The bank for the current player's ball and club.
SoundObject *ImpactSoundForLie();

// The depth the golfer's sprite is drawn at: the anchor's camera depth
// pulled toward the eye (0.5 when the game's range rule says so, else 2.5,
// 1.0 more with the putter and 2.0 more again for the featured golfer with
// it), never below 1.0.
float PulledSwingDepth(float depth, bool rangeRule, bool putter, bool featured);

// Installs the scene's swing animation class and the swing services the
// game calls (game/swing_anims.h).
void InstallGolferAnimServices();
// The cameras' refresh of the golfer once the flight has played: the
// swing prepared for the view as asked, left in its finish pose, and the
// ball kept where it rests.
int16_t RefreshLieAfterShot(ViewProjection *view, int32_t second, int32_t replay, int32_t attach);
// True when one of the player's swings holds the ball and will strike it.
bool GolferAnimWillStrike(const GolfPlayer *player);
// The frame the player's swing in the main view shows and the frame at which
// it strikes the ball; false, leaving both, while that swing has no images
// or no strike frame.
bool GolferSwingFrame(const GolfPlayer *player, int32_t *frame, int32_t *markFrame);
