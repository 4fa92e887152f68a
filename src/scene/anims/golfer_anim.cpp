/*
 * Plays a golfer's swing as a sprite and drives the rest of the shot from its frames. Update steps
 * the picture and, at the strike frame, StrikeAll launches the ball, plays the impact sound and
 * marks the other swing of the pair as struck; SwapToShotView can then hide the first swing, show
 * the second and move the picture to gShotView. ReleaseHold pauses a swing in its held pose and
 * decides when it goes on. The pair find each other through the player's record, and
 * InstallGolferAnimServices hands all this to the swing code as callbacks.
 */
#include "scene/anims/golfer_anim.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <new>

#include "audio/sound_object.h"
#include "course/physics/ball_links.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/swing_anims.h"
#include "game/records/golfer_record.h"
#include "game/records/golfer_swing.h"
#include "hud/game_view.h"
#include "hud/shot/replay_buffer.h"
#include "platform/platform.h"
#include "scene/anims/ball_anim.h"
#include "scene/anims/flag_anim.h"
#include "scene/anims/ground_effects.h"
#include "scene/cameras/camera_mover.h"
#include "scene/cameras/shot_view_anim.h"
#include "scene/scene_services.h"
#include "scene/view.h"
#include "sys/golf_prefs.h"
#include "sys/jw/jw_error.h"
#include "sys/pending.h"
#include "sys/util/rand.h"

uint32_t gReplayRunning = 0;
JW_Rect gWaterOverlayGolferRect{-1, -1, -1, -1};

namespace {

constexpr float kHeadHeight = 2.0f;  // yards above the feet the scale is measured over
// A golfer less than this many pixels tall is treated like one behind the eye.
constexpr uint32_t kMinDrawnPixels = 4;
constexpr int32_t kFeaturedIndex = 15;
// A byte offset into the ball's raw memory, read in ReleaseHold. It depends on the layout of the
// ball's type, so fields there cannot be moved without changing it.
constexpr uint8_t kAirborneByte = 14;

// The view the images are being prepared for: the record's Init only hands
// over the view's window.
const ViewProjection *gPreparingView = nullptr;

bool FullWidth(const ViewProjection *view) { return view && view->width == gScreenWidth; }

// Gives null for a null pointer and for another kind of animation, so callers test the result.
GolferSwingAnim *AsSwing(GolferAnim *anim) { return dynamic_cast<GolferSwingAnim *>(anim); }

float Distance3(const Vec3 &a, const Vec3 &b) { return Vec3Length(Vec3Subtract(a, b)); }

Vec3 PinPoint() {
  Vec3 pin{};
  if (gCurrentGame)
    gCurrentGame->GetPinPosition(&pin);
  else
    GameLink().GetPinPosition(pin);
  return pin;
}

bool RangeRule() { return gCurrentGame && gCurrentGame->IsRangeGame2() != 0; }

// The swing's rectangle comes back from the clean background, which holds
// no hole map: where it meets the map, the map goes back over the page (the
// ball's tracking draws it only once the ball is on its way).
void RedrawHoleMapOver(const JW_Rect &drawn) {
  const CameraMoverLinks &links = gCameraMoverLinks;
  if (!links.holeMapDraw || !links.holeMapRect) return;
  const JW_Rect map = links.holeMapRect();
  JW_Rect both{};
  JW_IntersectRect(&drawn, &map, &both);
  if (both.left < both.right && both.top < both.bottom) links.holeMapDraw(0);
}

}  // namespace

// ---- the impact sound --------------------------------------------------------------------------

const char *ImpactBankForLie(int32_t club, uint32_t lie, const char *lieName, uint32_t shotType) {
  // The order of the tests decides: putter first, then the pine straw name, then lies 2 and 8,
  // then shot types 5 and 6. A wood on lie 3 gives "chiprugh.bnk" with shot type 5, but
  // "woodrgh1.bnk" with a type other than 5 or 6.
  const bool wood = club < 4 || club == 6 || club == 9 || club == 11;
  if (club == kPutterClub) return "putter.bnk";
  char upper[24] = {};
  // At most 23 characters are copied, so the zeroed buffer stays terminated; a null name leaves it
  // empty. The cast matters because toupper is undefined for negative characters.
  for (size_t i = 0; lieName && i + 1 < sizeof upper && lieName[i]; ++i)
    upper[i] = char(std::toupper(static_cast<unsigned char>(lieName[i])));
  if (std::strcmp(upper, "PINE_STRAW") == 0 || std::strcmp(upper, "PINE STRAW") == 0) return "ironpine.bnk";
  const bool fairwayLike = lie == 1 || lie == 7 || lie == 11;
  if (lie == 2 || lie == 8) return wood ? "3woodchp.bnk" : "sandwedg.bnk";
  if (shotType == 5 || shotType == 6) {
    if (lie == 3 || lie == 4) return "chiprugh.bnk";
    return wood ? "3woodchp.bnk" : "chipfair.bnk";
  }
  if (wood) {
    if (fairwayLike) return "woodfway.bnk";
    if (lie == 3) return "woodrgh1.bnk";
    if (lie == 4) return "woodrgh2.bnk";
    return "mtldrvr.bnk";
  }
  return fairwayLike || lie == 6 ? "ironfway.bnk" : "ironruff.bnk";
}

SoundObject *ImpactSoundForLie() {
  const GolfPlayer *p = gCurrentPlayer;
  if (!p) return nullptr;
  // The mask keeps the lie within 0 to 15 before it is used as an index.
  const uint32_t lie = p->record.ballAnim.ball.surfaceType & 15u;
  return GameSound(ImpactBankForLie(p->record.club, lie, gSurfaceNames[lie], p->record.shotType));
}

// Brings the sprite's depth toward the eye, but not below 1. A depth of 10 becomes 9.5 under the
// range rule; elsewhere it becomes 7.5, or 6.5 with the putter, or 4.5 with the putter and the
// featured golfer.
float PulledSwingDepth(float depth, bool rangeRule, bool putter, bool featured) {
  float pull = 0.5f;
  if (!rangeRule) {
    pull = 2.5f;
    if (putter) pull += featured ? 3.0f : 1.0f;
  }
  return std::max(depth - pull, 1.0f);
}

// ---- the animation -----------------------------------------------------------------------------

GolferSwingAnim::GolferSwingAnim() { ownsBank = 0; }

GolferSwingAnim::~GolferSwingAnim() {
  // Taken off the list first, so that the list keeps no pointer to a dead object.
  AnimListRemove(this);
  GolferSwingAnim::FreeImages();
}

GolfPlayer *GolferSwingAnim::Owner() const {
  // Until an owner is set, the swing answers for whoever is the current player.
  if (owner) return owner;
  return gCurrentPlayer;
}

bool GolferSwingAnim::IsFirst() const {
  const GolfPlayer *p = Owner();
  return p && p->record.golferAnim[0] == static_cast<const GolferAnim *>(this);
}

GolferSwingAnim *GolferSwingAnim::Other() const {
  GolfPlayer *p = Owner();
  if (!p) return nullptr;
  // A swing that is not in slot 0 gets slot 0 back, whether or not it sits in slot 1. The result
  // is null when the slot is empty.
  return AsSwing(p->record.golferAnim[IsFirst() ? 1 : 0]);
}

void GolferSwingAnim::FreeImages() {
  hideCount = 0;
  hidden = 0;
  GolferAnim::FreeImages();
  // The overlay's own pointers are cleared once the images are gone. A null bank also tells
  // GolferAnimWillStrike, GolferSwingFrame and the update service that there is nothing to play.
  bank = nullptr;
  sprite.shapes = nullptr;
  sprite.decoded = 0;
}

void GolferSwingAnim::SetHidden(uint32_t flag) {
  // A nesting count that never rests on 0 once asked: hide, hide, show,
  // show runs 1, 2, 1, -1.
  if (flag) {
    hideCount = hideCount == -1 ? 1 : hideCount + 1;
    if (hideCount > 0) hidden = 1;
  } else {
    // Extra calls count in both directions: two shows from 0 rest at -2, and one hide then gives
    // -1 without hiding the swing.
    hideCount = hideCount == 1 ? -1 : hideCount - 1;
    if (hideCount < 0) hidden = 0;
  }
}

int16_t GolferSwingAnim::Init(ShapeFile *images, int32_t scale16, WINDOW *target, uint16_t depthKey,
                              const Vec3 &worldAnchor, int pictureInPicture) {
  GolferAnim::Init(images, scale16, target, depthKey, worldAnchor, pictureInPicture);
  halfScaleOff = 0;
  ViewProjection *v = const_cast<ViewProjection *>(gPreparingView ? gPreparingView : gPrimaryView);
  const JW_Error error = OverlayAnim::Init(images, scale16, v, depthKey, worldAnchor.x, worldAnchor.y,
                                           worldAnchor.z, 1);
  ownsBank = 0;
  // A running replay keeps the variation from before, and with it the same delay before the change
  // of view.
  if (!gReplayRunning) variation = gRandomTable[gRandomIndex++];
  // Taken before SetFrameRate can cut the count to endFrame; PrepareReaction needs the full number
  // to open the reaction frames again.
  fullFrameCount = OverlayAnim::frameCount;
  struck = swapped = 0;
  holdFrame = 0;
  motionValue = 0.0f;
  released = 0;
  ballAttached = 1;
  // A negative value means that no distance to the pin has been measured yet.
  closestDistance = -1.0f;
  UpdateScreenPosition();
  return error;
}

void GolferSwingAnim::SetFrameRate(int32_t framesPerSecond16) {
  GolferAnim::SetFrameRate(framesPerSecond16);
  OverlayAnim::SetFrameRate(framesPerSecond16);
  // The record writes the swing's table entry before its rate: the swing
  // plays to its last frame; the reaction frames follow only when asked.
  if (endFrame > 0 && uint32_t(endFrame) < fullFrameCount) OverlayAnim::frameCount = uint32_t(endFrame);
}

// The point is a position in the world, not on the screen; the pixel is worked out from the anchor
// stored here.
void GolferSwingAnim::SetScreenPosition(const Vec3 &point) {
  GolferAnim::SetScreenPosition(point);
  OverlayAnim::anchor = point;
  UpdateScreenPosition();
}

void GolferSwingAnim::UpdateScreenPosition() {
  if (hidden || !view) return;
  OverlayAnim::UpdateScreenPosition();
  if (behindEye) return;
  const GolfPlayer *p = Owner();
  const int slot = GolferAnim::kind == 1 ? 1 : 0;
  // The number of image pixels that 2 yards cover. With an imageScale of 100 << 16 it is 200; a
  // golfer 50 pixels tall on the screen then gets the ratio 0.25 and the scale 16384, or 8192 in a
  // narrower view unless halfScaleOff is set.
  const float h = p ? 2.0f * float(p->record.imageScale[slot]) / 65536.0f : 0.0f;
  ViewPixel foot{}, top{};
  const float camDepth = ViewWorldToScreen(view, OverlayAnim::anchor, foot);
  const Vec3 head{OverlayAnim::anchor.x, OverlayAnim::anchor.y, OverlayAnim::anchor.z + kHeadHeight};
  ViewWorldToScreen(view, head, top);
  const float pixelHeight = std::fabs(float(foot.y - top.y));
  const bool putter = p && p->record.club == kPutterClub;
  const bool featured = p && p->record.golferIndex == uint32_t(kFeaturedIndex);
  const float pulled = PulledSwingDepth(camDepth, RangeRule(), putter, featured);
  const bool fullWidth = FullWidth(view);
  if (pixelHeight >= float(kMinDrawnPixels)) {
    if (gHardware3DMode) {
      const int32_t mode = fullWidth ? 1 : 3;
      OverlayAnim::depth = DistanceToDepth(pulled, mode, &depthReciprocal);
      sprite.depth = uint16_t(DistanceToZ16(pulled, mode));
    } else {
      sprite.depth = SoftwareDepthWord(pulled, fullWidth);
    }
  } else {
    behindEye = 1;
  }
  if (h > 0.0f) {
    float ratio = pixelHeight / h;
    if (!fullWidth && !halfScaleOff) ratio *= 0.5f;
    // A golfer standing at the eye itself has no picture of any size.
    if (!(ratio * 65536.0f < 2147483647.0f)) {
      behindEye = 1;
      return;
    }
    sprite.scale = int32_t(ratio * 65536.0f);
  }
  gWaterOverlayGolferRect = {-1, -1, -1, -1};
}

uint32_t GolferSwingAnim::IsDue(uint32_t now) {
  // Comes before the timing test because it can pause the swing, or let it go on with a new
  // startTick.
  ReleaseHold(false);
  return OverlayAnim::IsDue(now);
}

bool GolferSwingAnim::NextDue(uint32_t now, uint32_t *tick) {
  // Held in its finish pose, it looks at the ball every frame to let go.
  if (holdFrame && !released) {
    *tick = now;
    return true;
  }
  return OverlayAnim::NextDue(now, tick);
}

uint32_t GolferSwingAnim::IsFinished() {
  // A strike frame past the last frame strikes at the last one.
  if (frame <= strikeFrame() && frame < OverlayAnim::frameCount) return 0;
  // Asking has a side effect: a swing that reached its end without a strike strikes now, so its
  // ball still gets launched.
  if (!struck) StrikeAll(true);
  if (holdFrame && !released) return 0;
  return OverlayAnim::IsFinished();
}

JW_Error GolferSwingAnim::Update(uint32_t *done, uint32_t now) {
  *done = 0;
  ReleaseHold(false);
  // Until the strike, the replay is set back to its start on each update, even while the swing is
  // frozen.
  if (!struck) ReplaySeek(0);
  if (frozen) return 0;
  UpdateScreenPosition();
  if (const JW_Error error = OverlayAnim::Update(done, now); error != 0) return error;
  if (drawn) RedrawHoleMapOver(rect);
  if (frame >= strikeFrame() && !struck) StrikeAll(true);
  // Only the first swing of the pair changes the view, once, after its strike and with the ball
  // attached.
  if (!struck || !ballAttached || swapped || !IsFirst() || !BallLink().SwapToShotView()) return 0;
  const bool hold = IsGolfer15Variant9() != 0 && (holdFrame != 0 || released != 0);
  const bool playing = ReplayIsPlaying() != 0;
  const bool descending = ReplayIsDescending() != 0;
  // During a replay the change waits for the ball's descent or the held pose; otherwise only the
  // held pose allows it. With the pose held, the swing still runs to the strike frame plus a third
  // of the variation: strike frame 40 and variation 30 wait until frame 50.
  if (playing ? !(descending || hold) : !hold) return 0;
  // A descending ball swaps at once; otherwise the swing runs on a little,
  // by the variation drawn at Init.
  if (!(playing && descending && !hold) && frame < strikeFrame() + variation / 3) return 0;
  SwapToShotView(now);
  return 0;
}

void GolferSwingAnim::SwapToShotView(uint32_t now) {
  RemoveGroundEffect();
  const int16_t error = SwapViewPages();
  // Set even when the page swap failed, so that Update does not try again on the next frame.
  swapped = 1;
  if (!gReplayRunning && !gCommentaryCut) {
    FrameLink().CutCommentary();
    gCommentaryCut = 1;
  }
  if (error == 0) {
    // Changed before the steps below, which read gPrimaryView to move the list's animations and
    // the flag to the new view.
    gPrimaryView = &gShotView;
    if (ball) ball->SetView(&gShotView);
    if (gCameraMoverLinks.holeMapDraw)
      gCameraMoverLinks.holeMapDraw(0);
    else
      NotBuiltYet("HoleMapImage::Draw");
    SetHidden(1);
    const bool hold = IsGolfer15Variant9() != 0 && (holdFrame != 0 || released != 0);
    if (GolferSwingAnim *second = Other()) {
      second->SetHidden(0);
      second->paused = 0;
      second->ball = ball;
      // The second swing takes over the ball as already struck and swapped, so it neither launches
      // it again nor changes the view again.
      second->struck = 1;
      second->swapped = 1;
      if (hold) {
        // The second swing steps back a little from the frame it had reached: frame 80 with
        // variation 50 gives 80 - 5 - 5 = 70. The result is kept within 30 to 100.
        const int32_t f = int32_t(second->frame) - int32_t(variation / 10) - 5;
        second->frame = uint32_t(std::clamp(f, 30, 100));
        second->startTick = now;
      }
    }
    AnimListChangeViewAll(&gMainView, gPrimaryView);
    gFlagAnim.SetView(gPrimaryView);
    // The shot view's camera takes the picture over from here, under the
    // sprites and the inset's window.
    gShotViewAnim.Begin(now);
    if (gActiveCameraMover) gActiveCameraMover->Render(now, 1);
    PresentFullScreen();
  }
  JW_ReportError(error, false);
}

JW_Error GolferSwingAnim::Erase() {
  if (ballAttached) gWaterOverlayGolferRect = rect;
  // The rectangle and the drawn flag are copied first because the base's Erase may change them.
  // The hole map is redrawn only if this call really took the picture off.
  const JW_Rect erased = rect;
  const bool wasDrawn = drawn != 0;
  const JW_Error error = OverlayAnim::Erase();
  if (wasDrawn && !drawn) RedrawHoleMapOver(erased);
  return error;
}

void GolferSwingAnim::Stop() {
  OverlayAnim::Stop();
  closestDistance = -1.0f;
  struck = swapped = released = 0;
}

void GolferSwingAnim::AttachBall(const Vec3 &point) {
  struck = 0;
  ballAttached = 1;
  GolfPlayer *p = Owner();
  if (p) {
    ball = &p->record.ballAnim;
    // A ball in flight is neither moved nor listed again; only the link to it is renewed.
    if (!ball->inFlight) {
      ball->ball.SetPosition(point);
      ball->SetView(gPrimaryView);
      AnimListAdd(2, ball, 0, 0, 1);
    }
  }
  ReplaySetPlaying(0);
}

void GolferSwingAnim::StartGroundEffect(uint32_t effectKind) {
  const GolfPlayer *p = gCurrentPlayer;
  // The effect takes its world position from the ball, but its pixel and depth from the swing's
  // sprite.
  const Vec3 at = p ? p->record.ballAnim.ball.position : OverlayAnim::anchor;
  const ViewPixel pixel{screenX, screenY};
  ::StartGroundEffect(&groundEffect, effectKind, ball, view, pixel, sprite.depth, at.x, at.y, at.z);
  if (groundEffect) BallLink().TellMover(groundEffect, at, int32_t(effectKind));
}

void GolferSwingAnim::RemoveGroundEffect() {
  if (groundEffect) AnimListRemove(groundEffect);
  groundEffect = nullptr;
}

void GolferSwingAnim::SetStruck(uint32_t flag) {
  struck = flag;
  // An effect that was waiting in pause starts to move with the strike.
  if (groundEffect) groundEffect->paused = 0;
  if (!gCurrentGame || gCurrentGame->GetModeStatus() == 0) PrepareReaction();
}

void GolferSwingAnim::StrikeAll(bool playSound) {
  if (!ballAttached) return;
  if (!ball) {
    if (!struck) SetStruck(1);
    return;
  }
  if (struck) return;
  // Marked before the strike spreads: the other swing calls back into this one, and the struck
  // test above ends that chain.
  SetStruck(1);
  // Both swings may share one ball, so a ball already in flight is not launched a second time.
  if (!ball->inFlight) ball->Launch();
  if (!swapped && gGolfPrefs.GetGameSounds() && playSound)
    if (SoundObject *sound = ImpactSoundForLie()) sound->Play();
  // The strike spreads to the other swing of the pair, silently.
  if (GolferSwingAnim *other = Other(); other && other != this && other->ballAttached) other->StrikeAll(false);
}

void GolferSwingAnim::ReleaseHold(bool force) {
  if (!holdFrame || released) return;
  if (!paused && !force) {
    // On reaching holdFrame the swing is only paused; later calls find it paused and go on to the
    // tests below. A holdFrame of 0 means there is no hold.
    if (frame >= holdFrame) paused = 1;
    return;
  }
  if (!force && !gAnimSkipToEnd) {
    const GolfPlayer *p = gCurrentPlayer;
    if (!p) return;
    const BallAnim &b = p->record.ballAnim;
    // A ball at rest lets the swing go on: held for good, the shot's
    // playback would never end.
    const bool holed = b.ball.inCup || b.holedOut || !b.inFlight;
    if (!holed) {
      const auto *state = reinterpret_cast<const uint8_t *>(&b.ball);
      if (!state[kAirborneByte]) return;
      const float d = Distance3(b.ball.position, PinPoint());
      // Lets go once the ball is within impactReach of the pin or moves away from it again. With a
      // reach of 3, distances of 12 and 9 are only recorded, and a following 10 releases the
      // swing. The first measurement is recorded in any case.
      if (!(closestDistance >= 0.0f && (d < impactReach || d > closestDistance))) {
        closestDistance = d;
        return;
      }
    }
  }
  paused = 0;
  released = 1;
  holdFrame = 0;
  // The clock starts afresh, so that the time spent in the pose does not count as frames to catch
  // up.
  startTick = PLAT_GetTickCount();
  // A second swing that lets go forces the first to follow; the first does not do the same for the
  // second.
  if (!IsFirst())
    if (GolferSwingAnim *other = Other(); other && other->holdFrame) other->ReleaseHold(true);
}

void GolferSwingAnim::PrepareReaction() {
  // A motionValue of 0 means there is no reaction to prepare.
  if (motionValue == 0.0f) return;
  const GolfPlayer *p = Owner();
  if (!p) return;
  const Vec3 from = p->record.position;
  const float toAim = Distance3(from, gShotAimPoint);
  const float toPin = Distance3(from, PinPoint());
  const auto golfer = uint32_t(motionKey[0]), pair = uint32_t(motionKey[1]), variant = uint32_t(motionKey[2]);
  if (TestGolferReaction(golfer, pair, variant, toAim, toPin)) {
    // The order matters: the hold takes the shortened count before the full one replaces it. A
    // swing cut to 80 of 120 frames holds at 80 and then has frames up to 120 to play.
    holdFrame = OverlayAnim::frameCount;
    OverlayAnim::frameCount = fullFrameCount;
  }
  // A zero table entry cancels the hold but leaves the frame count as it is.
  if (GetGolferAnimEntry(golfer, pair, variant) == 0) holdFrame = 0;
}

// ---- the game's services -------------------------------------------------------------------------

void GolferSwingAnim::ShowFinishPose() {
  // Being struck and without a ball, the swing can stand on its last frame without launching
  // anything.
  struck = 1;
  ballAttached = 0;
  groundEffect = nullptr;
  frame = OverlayAnim::frameCount;
  paused = 1;
}

int16_t RefreshLieAfterShot(ViewProjection *view, int32_t second, int32_t replay, int32_t attach) {
  GolfPlayer *p = gCurrentPlayer;
  if (!p) return 0;
  // The swing's attach puts the ball at the player's position, which the
  // after-shot handling only moves on from where the ball rests.
  BallAnim &ball = p->record.ballAnim;
  const Vec3 rest = ball.ball.position;
  const uint32_t *ids = p->record.swingAnim;
  const int16_t error = second ? PrepareSecondGolferAnim(view, ids[1], replay, attach)
                               : PrepareGolferAnim(view, ids[0], replay, attach);
  // AttachBall moves only a ball that is not in flight, so only such a ball has to be put back.
  if (!ball.inFlight) ball.ball.SetPosition(rest);
  if (GolferSwingAnim *s = AsSwing(p->record.golferAnim[second ? 1 : 0])) s->ShowFinishPose();
  return error;
}

bool GolferAnimWillStrike(const GolfPlayer *player) {
  if (!player) return false;
  for (GolferAnim *a : player->record.golferAnim) {
    const GolferSwingAnim *s = AsSwing(a);
    // The frame count is named with its base because the swing inherits from two animation
    // classes. Without images or frames a swing is not expected to strike.
    if (s && s->ballAttached && s->ball && s->bank && s->OverlayAnim::frameCount > 0 && !s->struck) return true;
  }
  return false;
}

bool GolferSwingFrame(const GolfPlayer *player, int32_t *frame, int32_t *markFrame) {
  if (!player || !frame || !markFrame) return false;
  const GolferSwingAnim *s = AsSwing(player->record.golferAnim[0]);
  // On failure both outputs stay untouched. An impactFrame of 0 or less counts as no mark.
  if (!s || !s->bank || s->OverlayAnim::frameCount == 0 || s->impactFrame <= 0) return false;
  *frame = static_cast<int32_t>(s->frame);
  *markFrame = s->impactFrame;
  return true;
}

void InstallGolferAnimServices() {
  // Gives null when memory runs out instead of throwing.
  gNewGolferAnim = []() -> GolferAnim * { return new (std::nothrow) GolferSwingAnim; };
  gViewWorldToScreen = [](const ViewProjection *view, const Vec3 &world, Vec3 &screen) {
    if (!view) return false;
    ViewPixel pixel{};
    const float depth = ViewWorldToScreen(view, world, pixel);
    // The third component carries the depth; a point at or behind the eye returns false, though
    // screen is still filled in.
    screen = {float(pixel.x), float(pixel.y), depth};
    return depth > 0.0f;
  };
  gCameraMoverLinks.updateLieDisplay = RefreshLieAfterShot;
  SwingAnimServices &a = gSwingAnimServices;
  a.viewDepth = [](const ViewProjection *view, const Vec3 &point, float &z) {
    if (!view) return false;
    Vec3 c{};
    ViewWorldToCamera(view, point, c);
    z = c.z;
    return true;
  };
  a.hardwareDepth = [](const ViewProjection *, float z, int mode) { return uint16_t(DistanceToZ16(z, mode)); };
  a.viewFullWidth = [](const ViewProjection *view) { return FullWidth(view); };
  a.viewWindow = [](const ViewProjection *view) -> WINDOW * {
    // Besides returning the window, this notes the view that the next Init will use, so it has to
    // be asked before Init. Only the pointer is kept, and the view must outlive that use.
    gPreparingView = view;
    return gPageWorlds[gWorkPage].window;
  };
  a.removeGroundEffect = [](GolferAnim *anim) {
    if (GolferSwingAnim *s = AsSwing(anim)) s->RemoveGroundEffect();
  };
  a.startGroundEffect = [](GolferAnim *anim, int effect) {
    if (GolferSwingAnim *s = AsSwing(anim)) s->StartGroundEffect(uint32_t(effect));
  };
  a.addToList = [](GolferAnim *anim, int slot) -> int16_t {
    GolferSwingAnim *s = AsSwing(anim);
    if (!s) return 0;
    // An owner that is already set stays; otherwise the current player becomes the owner when the
    // swing is listed.
    if (!s->owner) s->owner = gCurrentPlayer;
    return int16_t(AnimListAdd(slot, s, 0, 0, 1));
  };
  a.removeFromList = [](GolferAnim *anim) {
    if (GolferSwingAnim *s = AsSwing(anim)) {
      AnimListRemove(s);
      // The nesting count starts over, so hides left from one shot do not carry into the next.
      s->hideCount = 0;
      s->hidden = 0;
    }
  };
  a.attachBall = [](GolferAnim *anim, GolfPlayer *player) -> int16_t {
    GolferSwingAnim *s = AsSwing(anim);
    if (!s || !player) return 0;
    s->owner = player;
    s->AttachBall(player->record.position);
    return 0;
  };
  a.clearLinks = [](GolferAnim *anim) {
    if (GolferSwingAnim *s = AsSwing(anim)) {
      s->ball = nullptr;
      s->linked = nullptr;
    }
  };
  a.setHidden = [](GolferAnim *anim, int hide) {
    if (GolferSwingAnim *s = AsSwing(anim)) s->SetHidden(hide ? 1 : 0);
  };
  a.setPaused = [](GolferAnim *anim, int pause) {
    if (GolferSwingAnim *s = AsSwing(anim)) s->paused = pause ? 1 : 0;
  };
  a.update = [](GolferAnim *anim, uint32_t) {
    GolferSwingAnim *s = AsSwing(anim);
    if (!s || !s->bank) return;
    uint32_t done = 0;
    // Uses the present time rather than the tick passed in, and drops the done flag.
    s->Update(&done, PLAT_GetTickCount());
  };
  a.insetShown = [] { return BallLink().InsetShown(); };
  a.viewsSwapped = [] { return gPrimaryView != &gMainView; };
}

