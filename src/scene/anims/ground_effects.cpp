/*
 * Shows the divot, sand and splash sprites where the ball meets the ground and picks the sounds
 * for that moment. ShouldStartGroundEffect reads the ball's state bytes to see whether a sand or
 * splash effect is due, StartBallGroundEffect projects the ball into the main view and, while the
 * mover shows one, the inset view, and StartGroundEffect sets up one of six fixed instances and
 * puts it in the animation list. Main and inset instances share three image files. Done flags in
 * the BallAnim keep effects and sounds from repeating while the same state is seen again.
 */
#include "scene/anims/ground_effects.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "audio/game_sounds.h"
#include "audio/sound_object.h"
#include "course/overlay_shapes.h"
#include "course/physics/ball_links.h"
#include "course/physics/point_events.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "gfx/shapes/shape_file.h"
#include "scene/anims/ball_anim.h"
#include "scene/view.h"
#include "sys/appstate.h"
#include "sys/golf_prefs.h"
#include "sys/util/rand.h"

GroundEffectAnim gGroundEffects[kGroundEffectInstances];
int32_t gGroundEffectFrameSize[3] = {28, 92, 32};
const float kGroundEffectHeight[3] = {0.5f, 1.0f, 0.5f};
OverlayAnim *gShotSprites[4] = {};
ShapeFile gShotShapeFiles[4];
uint32_t gShotShapeLoaded[4] = {};

namespace {

// The ball's state bytes read here.
enum : int {
  // Byte offsets from the start of BallState, read through StateBytes; a change to that struct's
  // layout has to be matched here.
  kLieByte = 0,
  kRestingByte = 3,
  kHoledByte = 4,
  kObjectHitByte = 10,
  kObjectIdByte = 11,
  kContactCountByte = 16,
  kLippedByte = 22,
  kObjectKindA = 23,
  kObjectKindB = 24,
};

constexpr uint32_t kPinObject = 80;

const uint8_t *StateBytes(const BallState &ball) { return reinterpret_cast<const uint8_t *>(&ball); }

// The lie is a 4-bit code and the surface constants hold it in the high nibble, hence the shift. A
// hole can name one more water code; 0xFF means it has none.
bool IsWaterLie(uint8_t lie) {
  if (!gWaterBehaviour) return false;
  const uint8_t code = uint8_t(lie << 4);
  return code == kSurfWater || (gHoleWaterCode != 0xFF && code == gHoleWaterCode);
}


}  // namespace

// ---- the effects ----------------------------------------------------------------------------

void GroundEffectAnim::UpdateScreenPosition() {
  // The base class projects the anchor; this adds the size, measured again on each call so the
  // effect keeps its height in yards as the camera moves.
  OverlayAnim::UpdateScreenPosition();
  if (behindEye || !view) return;
  const uint32_t base = kind % 3;
  ViewPixel foot{}, top{};
  ViewWorldToScreen(view, anchor, foot);
  ViewWorldToScreen(view, Vec3{anchor.x, anchor.y, anchor.z + kGroundEffectHeight[base]}, top);
  const float pixelHeight = std::fabs(float(foot.y - top.y));
  if (pixelHeight < 2.0f) {
    // Too small to show: treated as behind the eye.
    behindEye = 1;
    depth = 0.0f;
    return;
  }
  // 16.16 factor from frame pixels to screen pixels: a half-yard divot covering 14 pixels with
  // 28-pixel frames gives 14 / 28 = 0.5, stored as 32768.
  sprite.scale = int32_t(pixelHeight / float(std::max(gGroundEffectFrameSize[base], 1)) * 65536.0f);
}

JW_Error StartGroundEffect(GroundEffectAnim **out, uint32_t kind, BallAnim *, ViewProjection *view,
                           const ViewPixel &screenPoint, uint16_t depthWord, float x, float y, float height) {
  const uint32_t base = kind % 3;
  uint32_t removeAndErase = 1;
  // Kinds 1, 2, 4 and 5 keep the default of 1; only the two divots can change it.
  if (kind == kDivotEffect) removeAndErase = BallLink().SwapToShotView() ? 1 : 0;
  if (kind == 3) removeAndErase = 0;  // a divot stays on the ground as its last frame
  *out = nullptr;
  // Checked before the array is indexed. Like the divot case below it returns 0 with a null out,
  // so callers must test the pointer and not just the error.
  if (kind >= kGroundEffectInstances) return 0;
  GroundEffectAnim &effect = gGroundEffects[kind];
  if (base == kDivotEffect && view == &gShotView && BallLink().NoDivotInShotView())
    return 0;
  ShapeFile &images = gOverlayShapeFiles[base];
  // The images load on first use; a frame count of 0 marks a file not loaded yet.
  if (images.frameCount == 0) {
    if (const JW_Error error = OverlayAnim::LoadImages(&images, kGroundEffectFiles[base]); error != 0) return error;
  }
  // Must come before Init, which places the sprite at the stored screen position and does not
  // project the anchor itself.
  effect.SetScreenPos(screenPoint);
  effect.kind = kind;
  ViewPixel foot{}, top{};
  ViewWorldToScreen(view, Vec3{x, y, height}, foot);
  ViewWorldToScreen(view, Vec3{x, y, height + kGroundEffectHeight[base]}, top);
  const int32_t scale =
      int32_t(float(screenPoint.y - top.y) / float(std::max(gGroundEffectFrameSize[base], 1)) * 65536.0f);
  // The bank belongs to gOverlayShapeFiles and may serve another instance as well, so FreeImages
  // on this effect must not unload it.
  effect.ownsBank = 0;
  if (const JW_Error error = effect.Init(&images, scale, view, depthWord, x, y, height, 0); error != 0) return error;
  if (kind == kDivotEffect && gCurrentPlayer)
    gPointEventList.Add(gCurrentPlayer->record.ballAnim.ball.position, 0);
  effect.stopAtEnd = 1;
  // The instances are reused, so what an earlier run left in these fields has to be cleared.
  effect.reachedEnd = 0;
  effect.sprite.ownerWords[0] = 184;
  effect.sprite.ownerWords[1] = 192;
  effect.linked = nullptr;
  effect.drawWhilePaused = 0;
  // Makes each drawing update project the anchor again, which also refreshes the scale.
  effect.privateView = 1;
  AnimListAdd(2, &effect, removeAndErase, removeAndErase, 1);
  *out = &effect;
  return 0;
}

// Run this after the effect files are loaded: a file with no frames is skipped and keeps its
// preset size.
void InitGroundEffectFrameCounts() {
  for (int base = 0; base < 3; ++base) {
    ShapeFile &file = gOverlayShapeFiles[base];
    if (file.frameCount <= 1) {
      if (file.frameCount == 1) gGroundEffectFrameSize[base] = 1;
      continue;
    }
    // The tallest of frames 1 to count - 1; never 0, the scale divides by it.
    int32_t tallest = 1;
    for (uint32_t f = 1; f < file.frameCount; ++f) {
      Brush frame{};
      if (file.GetFrameBrush(f, &frame) == 0) tallest = std::max(tallest, frame.height);
    }
    gGroundEffectFrameSize[base] = tallest;
  }
}

void FreeGroundEffects() {
  for (GroundEffectAnim &effect : gGroundEffects) effect.FreeImages();
}

// Sprites go before the files, since their destructor may still use an image bank. Cleared
// pointers and flags make a second call do nothing.
void DeleteShotSprites() {
  for (OverlayAnim *&sprite : gShotSprites) {
    delete sprite;
    sprite = nullptr;
  }
  for (int i = 0; i < 4; ++i)
    if (gShotShapeLoaded[i]) {
      JW_UnloadShapeFile(&gShotShapeFiles[i]);
      gShotShapeLoaded[i] = 0;
    }
}

// Software depth for the ball: 0 to 350 yards spread over 0 to 32766, with the lowest bit kept
// clear. At 175 yards it is 175 * 65536 / 700 = 16384.
uint16_t BallDepthWord(float depth) {
  if (gHardware3DMode) return uint16_t(DistanceToZ16(depth, 3));
  if (depth >= 350.0f) return 32766;
  if (depth <= 0.0f) return 0;
  return uint16_t(uint32_t(int64_t(depth * 65536.0f) / 700) & ~1u);
}

// ---- sounds ---------------------------------------------------------------------------------

void LandingSounds(BallAnim &anim, const uint8_t *s) {
  // At most one sound besides the shout leaves this method. The checks below run in order and a
  // later one replaces the earlier choice, so an object hit wins over the cup and the cup over the
  // landing.
  if (!gGolfPrefs.GetGameSounds()) return;
  SoundObject *chosen = nullptr;
  const Vec3 &position = anim.ball.position;
  ViewProjection *view = anim.view ? anim.view : &gMainView;
  // The warning shout, once a quarter of the way to a hazard.
  if (anim.aimedAtHazard && !anim.foreDone) {
    const Vec3 golfer{view->focusX, view->focusY, view->baseHeight};
    if (Vec3Length(Vec3Subtract(position, golfer)) > Vec3Length(Vec3Subtract(gShotAimPoint, golfer)) * 0.25f) {
      if (SoundObject *shout = GameSound("forenear")) {
        if (BallLink().DeepVoice())
          shout->SetPitchRange(59, 69);
        else
          shout->SetPitchRange(79, 82);
        shout->Play();
      }
      anim.foreDone = 1;
    }
  }
  // Leaving the ground re-arms the landing sound, so each new contact can be heard once.
  if (s[kRestingByte] == 0) {
    anim.contactSoundDone = 0;
  } else if (!anim.contactSoundDone) {
    anim.contactSoundDone = 1;
    const uint8_t lie = s[kLieByte] & 0x0F;
    if (IsWaterLie(lie))
      chosen = LandingSound(kSurfWater >> 4);
    else if (lie != 0)
      chosen = LandingSound(lie);
  }
  if (s[kHoledByte] && !anim.cupSoundDone) {
    static const char *const kCup[3] = {"intocup1.bnk", "intocup2.bnk", "intocup3.bnk"};
    chosen = GameSound(kCup[Rand15() % 3]);
    anim.cupSoundDone = 1;
  }
  // Shares its flag with the cup sound, so once either has been chosen the other stays silent
  // until the flag is cleared.
  if (s[kLippedByte] && !anim.cupSoundDone) {
    chosen = GameSound("skipcup.bnk");
    anim.cupSoundDone = 1;
  }
  if (s[kObjectHitByte] && !anim.objectSoundDone) {
    const uint32_t id = s[kObjectIdByte];
    SoundObject *hit = nullptr;
    if (id >= 32 && id <= 79)
      hit = GameSound(s[kObjectKindA] ? (s[kObjectKindB] ? "hitsign.bnk" : "hitlevs.bnk") : "hitbush.bnk");
    else if (id >= 96 && id <= 126)
      hit = GameSound("hitpath.bnk");
    else if (id == kPinObject)
      hit = GameSound("hitpin.bnk");
    if (hit) {
      chosen = hit;
      anim.objectSoundDone = 1;
    }
  }
  // The done flags are already set by now, so a sound dropped here is not tried again on the next
  // record.
  if (!chosen || chosen->IsPlaying()) return;
  // Pan by where the ball is across the screen; loudness by how near it is.
  const float centre = float(anim.ballRect.left + anim.ballRect.right) * 0.5f;
  int32_t pan = gScreenWidth > 0 ? int32_t(127.0f * centre / float(gScreenWidth)) : 0;
  pan = std::clamp(pan, 0, 127);
  ViewPointF foot{}, above{};
  view->WorldToScreenF(position, foot);
  view->WorldToScreenF(Vec3{position.x, position.y, position.z + 1.0f}, above);
  // Scaled to a screen 1000 lines high so loudness does not depend on resolution: 48 pixels per
  // yard on a 600-line screen counts as 80.
  const float pixelsPerYard = (foot.y - above.y) * 1000.0f / float(std::max(gScreenHeight, 1));
  const float t = pixelsPerYard > 150.0f ? 1.0f : pixelsPerYard >= 10.0f ? (pixelsPerYard - 10.0f) / 140.0f : 0.0f;
  // Ranges from 20 far away to 127 close up; 80 pixels per yard gives t = 0.5 and volume 73.
  int32_t volume = int32_t(t * 107.0f + 20.0f);
  const uint8_t contacts = s[kContactCountByte];
  // Later bounces fade quickly: 73 becomes 10 on the second contact and 5 on the third, which is
  // under the limit of 9 below and is not played.
  if (contacts > 1) volume = int32_t(0.15f / float(contacts - 1) * float(volume));
  chosen->SetVolumeRange(volume, volume);
  chosen->SetPitchRange(64, volume / 8 + 64);
  chosen->SetPan(pan);
  if (volume < 9 && contacts != 1) return;
  chosen->Play();
}

bool ShouldStartGroundEffect(BallAnim &anim, uint32_t *kind) {
  const uint8_t *s = StateBytes(anim.ball);
  if (anim.groundEffectDone || !s[kRestingByte]) return false;
  const uint8_t lie = s[kLieByte] & 0x0F;
  if (IsWaterLie(lie)) {
    *kind = kSplashEffect;
    return true;
  }
  // The code alone is not enough: the surface's name must be exactly "Sand" too, and only the
  // first contact throws up sand. Water has no such limit on contacts.
  if (uint8_t(lie << 4) == kSurfSand && std::string(gSurfaceNames[lie]) == "Sand" && s[kContactCountByte] == 1) {
    *kind = kSandEffect;
    return true;
  }
  return false;
}

void StartBallGroundEffect(BallAnim &anim, uint32_t kind) {
  BallAnimLink &link = BallLink();
  const Vec3 &p = anim.ball.position;
  anim.insetEffect = nullptr;
  // The inset copy uses kind + 3, so it has its own instance and can run beside the main one.
  if (link.MoverActive() && link.MoverIsInset() && anim.secondView) {
    ViewProjection *view = link.MoverView() ? link.MoverView() : anim.secondView;
    ViewPixel pixel{};
    const float depth = ViewWorldToScreen(view, p, pixel);
    uint16_t word;
    if (gHardware3DMode)
      word = uint16_t(DistanceToZ16(depth, 3));
    else
      word = depth >= 350.0f ? 32767 : depth <= 0.0f ? 0 : uint16_t(OverlayAnim::SoftwareDepthWord(depth, false));
    GroundEffectAnim *effect = nullptr;
    StartGroundEffect(&effect, kind + 3, &anim, view, pixel, word, p.x, p.y, p.z);
    if (effect) {
      effect->paused = 0;
      link.TellMover(effect, p, static_cast<int32_t>(kind + 3));
      effect->Set3DMode(1);
    }
    anim.insetEffect = effect;
  }
  ViewProjection *view = anim.view ? anim.view : &gMainView;
  ViewPixel pixel{};
  const float depth = ViewWorldToScreen(view, p, pixel);
  const uint16_t word = gHardware3DMode ? uint16_t(DistanceToZ16(depth, 1))
                                        : OverlayAnim::SoftwareDepthWord(depth, view->width == gScreenWidth);
  GroundEffectAnim *effect = nullptr;
  StartGroundEffect(&effect, kind, &anim, view, pixel, depth >= 350.0f ? 65535 : word, p.x, p.y, p.z);
  if (effect) {
    effect->paused = 0;
    // With an inset open the mover has been told about the inset effect instead.
    if (!link.MoverIsInset()) link.TellMover(effect, p, static_cast<int32_t>(kind));
  }
  anim.mainEffect = effect;
  // Set even when no effect was started, so a failed start is not repeated on each record.
  anim.groundEffectDone = 1;
}
