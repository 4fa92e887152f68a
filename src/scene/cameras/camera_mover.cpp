/*
 * Films a shot's playback, either over the whole screen or in the inset window. StartShot copies
 * the main view, sets the window rectangle and builds or restarts the camera chain; each Update
 * then turns replay progress into a position, lets the chain place moverView and draws through the
 * DrawScene of the concrete mover. Begin hands sprites and animations to that view, and Finish
 * draws a last picture and gives back what was borrowed. The two global movers share
 * gCameraWindowRect and the frame statistics. Calls into parts built elsewhere go through
 * gCameraMoverLinks, whose hooks may be null.
 */
#include "scene/cameras/camera_mover.h"

#include <cstdio>

#include "course/holes/hole_inf.h"
#include "course/physics/ball_links.h"
#include "course/terrain.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "game/flow/shot_sequence.h"
#include "game/flow/swing_anims.h"
#include "game/records/golfer_anims.h"
#include "gfx/font/fnp.h"
#include "hud/game_view.h"
#include "hud/shot/replay_buffer.h"
#include "scene/anims/ball_anim.h"
#include "scene/anims/flag_anim.h"
#include "scene/anims/ground_effects.h"
#include "scene/cameras/camera.h"
#include "scene/cameras/camera_kinds.h"
#include "scene/cameras/shot_view_anim.h"
#include "scene/render_view.h"
#include "scene/sky.h"
#include "sys/appstate.h"
#include "sys/cmdline.h"
#include "sys/pending.h"

FullScreenCameraMover gFullScreenCameraMover;
PipCameraMover gPipCameraMover;
ShotCameraMover *gActiveCameraMover = nullptr;
JW_Rect gCameraWindowRect{};

namespace {

int16_t PlayerLieDisplay(ViewProjection *view, int32_t second, int32_t replay, int32_t attach) {
  // Having no player counts as success, since 0 is the no-error answer that the refresh code tests
  // for.
  if (!gCurrentPlayer) return 0;
  const uint32_t *ids = gCurrentPlayer->record.swingAnim;
  return second ? PrepareSecondGolferAnim(view, ids[1], replay, attach) : PrepareGolferAnim(view, ids[0], replay, attach);
}

}  // namespace

// Only the lie display has a default here; the other hooks stay null until they are filled in.
CameraMoverLinks gCameraMoverLinks{.updateLieDisplay = PlayerLieDisplay};

namespace {

CameraMoverLinks &Links() { return gCameraMoverLinks; }

void HoleMapSetHardwareMode(int32_t on) {
  if (Links().holeMapSetHardwareMode) Links().holeMapSetHardwareMode(on);
  else NotBuiltYet("HoleMapImage::SetHardwareMode");
}
void HoleMapDraw(int32_t flag) {
  if (Links().holeMapDraw) Links().holeMapDraw(flag);
  else NotBuiltYet("HoleMapImage::Draw");
}
void HoleMapMaskPage() {
  if (Links().holeMapMaskPage) Links().holeMapMaskPage();
  else NotBuiltYet("HoleMapImage::MaskPage");
}
void CreateBallCartCopy(ViewProjection *view) {
  if (Links().createBallCart) Links().createBallCart(view, 1);
  else NotBuiltYet("CreateBallCart");
}
void FreeBallCartCopy() {
  if (Links().freeBallCartCopy) Links().freeBallCartCopy();
  else NotBuiltYet("FreeBallCartCopy");
}
uint32_t InsetGolferFlag() {
  if (Links().insetGolferFlag) return Links().insetGolferFlag();
  NotBuiltYet("gInsetGolferFlag");
  return 0;
}
int16_t LieDisplay(ViewProjection *view, int32_t second, int32_t replay, int32_t attach) {
  // Unlike the hooks above, a missing lie display is not logged and reads as success.
  return Links().updateLieDisplay ? Links().updateLieDisplay(view, second, replay, attach) : 0;
}

// The current player's golfer animation (0 the first, 1 the second) shown or
// hidden; nothing without a player or an animation.
void SetGolferHidden(int index, int hidden) {
  if (!gCurrentPlayer || !gSwingAnimServices.setHidden) return;
  if (GolferAnim *anim = gCurrentPlayer->record.golferAnim[index]) gSwingAnimServices.setHidden(anim, hidden);
}

// The shot sprites: 0 and 1 for the full-screen picture, 2 and 3 for the
// inset.
void MoveShotSpriteInto(int index, ViewProjection *view) {
  if (AnimObject *sprite = gShotSprites[index]) {
    // The sprite is hidden as it changes view. FullScreenCameraMover::Finish shows sprites 0 and 1
    // again for the sides its camera reports.
    sprite->ChangeView(nullptr, view);
    sprite->SetHidden(1);
  }
}

JW_GraphicsWorld *DrawPage() { return &gPageWorlds[gWorkPage]; }

bool IsDrivingRangeGame() { return gCurrentGame && gCurrentGame->GetGameMode(0) == 11; }

float ReplayPosition() {
  float p = static_cast<float>(ReplayGetProgress());
  // The last hundredth counts as the end, so 0.995 becomes exactly 1.0 while 0.985 stays.
  // ShotCameraMover::Update uses this value both to place the view and to decide whether the chain
  // is done.
  if (p < 1.0f && 1.0f - p < 0.01f) p = 1.0f;
  return p;
}

}  // namespace

// ---- the tracked effects --------------------------------------------------------------------------

namespace {

// The movers that exist: an animation destroyed after a mover (at the
// program's end, say) must not reach into it.
CameraMover *gLiveMovers[8] = {};

}  // namespace

CameraMover::CameraMover() {
  // The table is zeroed before any constructor runs, so the global movers can register here
  // although they are defined above it.
  for (CameraMover *&slot : gLiveMovers)
    if (!slot) {
      slot = this;
      break;
    }
}
CameraMover::~CameraMover() {
  for (CameraMover *&slot : gLiveMovers)
    if (slot == this) slot = nullptr;
}

void CameraMover::AddTrackedEffect(AnimObject *object, const Vec3 &point, int32_t effectKind) {
  // Effects past the second are dropped without notice, as are null objects and kinds of 3 and up.
  // The mover stores a bare pointer and does not own the object.
  if (effectKind >= 3 || !object) return;
  for (TrackedEffect &t : tracked) {
    if (t.object) continue;
    t = {object, point, effectKind};
    return;
  }
}

void FullScreenCameraMover::AddTrackedEffect(AnimObject *object, const Vec3 &point, int32_t effectKind) {
  // The base method does not say whether it kept the effect, so the slots are compared before and
  // after. Only a kept object is moved into this mover's view, and such an object cannot be null.
  const AnimObject *before[2] = {tracked[0].object, tracked[1].object};
  CameraMover::AddTrackedEffect(object, point, effectKind);
  if (tracked[0].object != before[0] || tracked[1].object != before[1]) object->ChangeView(nullptr, &moverView);
}

AnimObject *CameraMover::GetTrackedEffect(int index) const {
  return index >= 0 && index < 2 ? tracked[index].object : nullptr;
}
Vec3 *CameraMover::GetTrackedEffectPoint(int index) { return index >= 0 && index < 2 ? &tracked[index].point : nullptr; }
int32_t CameraMover::GetTrackedEffectKind(int index) const { return index >= 0 && index < 2 ? tracked[index].kind : 0; }

void CameraMover::FreeTrackedEffects() {
  // This only empties the slots; the objects themselves live on.
  for (TrackedEffect &t : tracked) t = {};
}

void CameraMover::ForgetTrackedObject(const AnimObject *object) {
  // Every registered mover is searched, not just the active one, because an idle mover can still
  // hold the pointer.
  for (CameraMover *m : gLiveMovers)
    if (m)
      for (TrackedEffect &t : m->tracked)
        if (t.object == object) t = {};
}

void NoteAnimObjectGone(const AnimObject *object) { CameraMover::ForgetTrackedObject(object); }

// ---- the common mover ------------------------------------------------------------------------------

JW_Error CameraMover::Update(uint32_t *done, uint32_t now) {
  *done = 1;
  if (active) {
    Render(now, 0);
    UpdateCameraFrameStats(now);
  }
  return 0;
}

uint32_t CameraMover::IsShotCameraWanted() {
  if (gShotDistance < kMinCameraShotDistance) return 0;
  // The mask drops the low four bits, so surface values that differ only there are treated alike:
  // 0x35 is compared as 0x30.
  const uint8_t surface = TerrainSurfaceDetailAt(gShotRestPoint.x, gShotRestPoint.y) & 0xF0;
  if (surface == kSurfOB || surface == gHoleOBCode1 || surface == gHoleOBCode2) return 0;
  return 1;
}

JW_Rect *CameraMover::GetFrameRect(JW_Rect *out) {
  *out = GetShadowedRect(gCameraWindowRect);
  return out;
}

void CameraMover::EraseFrame(int32_t toDisplay) {
  JW_Rect r;
  GetFrameRect(&r);
  // The background page is copied over the frame on the work page first, since the direct display
  // copy below takes its pixels from the work page.
  JW_CopyWorldRect(DrawPage(), &r, &gPageWorlds[gBackgroundPage], &r);
  if (toDisplay)
    JW_CopyWorldRect(&gDisplayWorld, &r, DrawPage(), &r);
  else
    JW_AddDirtyRect(&r);
}

void CameraMover::StartShot(int32_t, int32_t) {
  // The rectangle must be settled here, before ShotCameraMover::StartShot passes it to
  // SetViewport.
  gCameraWindowRect = isPip ? PipWindowRect(gDisplayModeIndex, gScreenWidth, gScreenHeight)
                            : JW_Rect{0, 0, gScreenWidth, gScreenHeight};
  // The call is virtual, so a shot mover also gets its chance to accept a shot because of the hole
  // arrival.
  active = IsShotCameraWanted() ? 1 : 0;
  FreeTrackedEffects();
  ResetCameraFrameStats();
  // An unwanted shot never enters the animation list, although the caller still holds a started
  // mover with active at 0.
  if (active) AnimListAdd(0, this, 0, 0, 0);
}

void CameraMover::Finish() {
  FreeTrackedEffects();
  if (active && gShowFps) {
    char text[32];
    std::snprintf(text, sizeof text, "fps: %3.2f", static_cast<double>(gCameraFrameStats.averageFps));
    // A display mode outside 0 to 4 falls back to 1, which keeps the index inside kShadow.
    const int32_t mode = gDisplayModeIndex >= 0 && gDisplayModeIndex < 5 ? gDisplayModeIndex : 1;
    static constexpr int32_t kShadow[5] = {1, 1, 2, 2, 3};
    FnpSetFont(FrameLink().InGameFont(), DrawPage(), kFnpLeft, 0xFFFFFFFFu, 0xFF000000u, 1, kShadow[mode],
               0xFF9E9E9Eu);
    FnpDrawText(PipWindowLeft(mode, gScreenWidth) + 25, PipWindowTop(mode) + 100, text);
    JW_AddDirtyRect(&gCameraWindowRect);
  }
  active = 0;
  AnimListRemove(this);
}

// ---- the shot mover ------------------------------------------------------------------------------

void ShotCameraMover::Reset() {
  cameraList.SetSequence(nullptr);
  cameraList.endPosition = 1.0f;
}

// A missing chain or current camera counts as finished. Otherwise the chain must be down to its
// last camera and that camera must be ready to advance. IsDue is the exact opposite of this
// answer.
uint32_t ShotCameraMover::IsFinished() {
  const CameraSequence *s = cameraList.sequence;
  Camera *c = s ? s->Current() : nullptr;
  if (!c) return 1;
  return s->remaining == 1 && c->CanAdvance() == 1 ? 1u : 0u;
}

// With no current camera the side reads as absent, so FrameOptions adds neither of its two bits.
uint32_t ShotCameraMover::GetFrontSide() {
  Camera *c = cameraList.sequence ? cameraList.sequence->Current() : nullptr;
  return c ? c->GetFrontSide() : 0u;
}

uint32_t ShotCameraMover::GetBackSide() {
  Camera *c = cameraList.sequence ? cameraList.sequence->Current() : nullptr;
  return c ? c->GetBackSide() : 0u;
}

uint32_t ShotCameraMover::IsShotCameraWanted() {
  if (CameraMover::IsShotCameraWanted()) return 1;
  // A shot the base test refuses, for being too short or resting out of bounds, is still filmed
  // when the camera list reports a hole arrival. The time itself is not needed here.
  float t = 0.0f;
  return cameraList.HoleArrivalTime(&t);
}

void ShotCameraMover::StartShot(int32_t shotKind, int32_t restart) {
  // The copy comes before the base StartShot, whose statistics reset takes its starting eye and
  // heading from the active mover's view.
  moverView = gMainView;
  kind = shotKind;
  CameraMover::StartShot(shotKind, restart);
  const uint32_t keepAngle = 1;
  moverView.SetViewport(gCameraWindowRect, &keepAngle, 0, gHardware3DMode ? 0u : 1u);
  // A fresh shot builds its chain; Restart passes 1 and runs the existing chain again from its
  // start.
  if (restart == 0)
    cameraList.Build(&moverView, &kind);
  else
    cameraList.StartSequence(&moverView);
  // Placing the view at position 0 gives it a valid camera position before anything is drawn.
  const float start = 0.0f;
  UpdateSequence(&moverView, &start);
}

JW_Error ShotCameraMover::Update(uint32_t *done, uint32_t now) {
  const float p = ReplayPosition();
  if (active) {
    // The view is placed before it is drawn, so the picture matches the position read at the top
    // of this step.
    UpdateSequence(&moverView, &p);
    Render(now, 0);
    // The flag is read again, so a mover switched off during Render takes no statistics sample.
    if (active) UpdateCameraFrameStats(now);
  }
  *done = cameraList.SequenceFinished(&p);
  return 0;
}

void ShotCameraMover::Render(uint32_t now, int32_t arg) {
  // Gallery and tower pictures take the sky down to the average row.
  const bool averageHorizon = IsGalleryCamKind(kind) || kind == kPipTowerCam || kind == kFullTowerCam ||
                              kind == kFullAutoCam;
  // The sky mode belongs to the hole, not to this mover, so it is changed for this one drawing
  // only and then restored.
  const int32_t horizon = gHoleSettings.skyMode;
  if (averageHorizon) gHoleSettings.skyMode = 2;
  DrawScene(now, arg);
  if (averageHorizon) gHoleSettings.skyMode = horizon;
  moverView.SetFieldOfView(moverView.focal, moverView.fovMode);
}

void ShotCameraMover::Finish() {
  CameraMover::Finish();
  RunningAverageReset(0);
}

// ---- the full-screen mover -----------------------------------------------------------------------

// This mover films the whole picture itself: the swing hands nothing over
// to the shot view.
void FullScreenCameraMover::StartShot(int32_t shotKind, int32_t restart) {
  gSwapToShotView = 0;
  ShotCameraMover::StartShot(shotKind, restart);
}

void FullScreenCameraMover::DrawScene(uint32_t, int32_t) {
  // A null page stands for the hardware renderer and also skips the hole map copy at the end.
  JW_GraphicsWorld *page = gHardware3DMode ? nullptr : DrawPage();
  const uint8_t flags = 0;
  const int32_t mode = 0;
  // FrameOptions adds 2 for the front side and 4 for the back side, so the base must leave those
  // bits clear: 0x28 with both sides gives 0x2E.
  const uint32_t options = FrameOptions(0x28);
  RenderView(&moverView, page, page, &gScreenRect, &flags, &mode, &options, 1);
  // The software picture covers the hole map's place: the map goes back
  // over every frame, the swing's before the strike too (the hardware
  // renderer lays it over its own frame as a texture).
  if (page) HoleMapDraw(0);
}

void FullScreenCameraMover::Begin() {
  if (gHardware3DMode) {
    AnimListSet3DMode(1);
    HoleMapSetHardwareMode(1);
    for (int i = 0; i < 2; ++i) {
      // Each golfer ends up hidden. Finish shows again those whose side the current camera
      // reports.
      SetGolferHidden(i, 0);
      SetGolferHidden(i, 1);
    }
    MoveShotSpriteInto(0, &moverView);
    MoveShotSpriteInto(1, &moverView);
  }
  AnimListChangeViewAll(nullptr, &moverView);
  gFlagAnim.SetView(&moverView);
  const float start = 0.0f;
  // The chain places the view before the AnimFrame calls below, so they already run with the
  // opening camera position.
  UpdateSequence(&moverView, &start);
  AnimListSetAllStartTicks(0);
  gAnimList.lastRunTick = 0;
  AnimFrame();
  gAnimList.lastRunTick = 0;
  AnimFrame();
}

void FullScreenCameraMover::Finish() {
  AnimListSet3DMode(0);
  moverView.SetFieldOfView(moverView.focal, 1);
  const uint8_t flags = 0;
  const int32_t mode = 0;
  const uint32_t options = FrameOptions(0);
  // The last picture goes to the work page even in hardware mode, because the code below copies
  // that page into the background.
  RenderView(&moverView, DrawPage(), DrawPage(), &gScreenRect, &flags, &mode, &options, 1);
  if (gHardware3DMode) {
    // Index 0 belongs to the back side and index 1 to the front. The chain must still exist here,
    // as both answers come from its current camera.
    if (GetBackSide()) {
      SetGolferHidden(0, 0);
      if (gShotSprites[0]) gShotSprites[0]->SetHidden(0);
    }
    if (GetFrontSide()) {
      SetGolferHidden(1, 0);
      if (gShotSprites[1]) gShotSprites[1]->SetHidden(0);
    }
    HoleMapSetHardwareMode(0);
  }
  // The final picture covers the whole page, the map's place with it: the
  // map goes back into it (the ball at rest off the green) before it
  // becomes the clean background.
  HoleMapDraw(0);
  HoleMapMaskPage();
  // The final picture becomes the clean background.
  JW_CopyWorldRect(&gPageWorlds[gBackgroundPage], &gScreenRect, DrawPage(), &gScreenRect);
  JW_AddDirtyRect(&gScreenRect);
  // Called after the background copy, so the frame rate text it may draw on the work page does not
  // become part of the clean background.
  ShotCameraMover::Finish();
  AnimListUpdateAll();
}

void FullScreenCameraMover::RefreshLieDisplay() {
  int16_t e = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    e = 0;
    if (GetBackSide()) e = LieDisplay(gPrimaryView, 0, 0, 1);
    // The front sprite is tried only if the back one succeeded. The second attempt starts again
    // from the back side, whichever of them failed.
    if (e == 0 && GetFrontSide()) e = LieDisplay(gPrimaryView, 1, 0, 1);
    if (e == 0) return;
  }
  // A sprite refresh that fails twice is reported; the shot goes on.
  JW_ReportError(e, false);
}

// ---- the picture-in-picture mover -------------------------------------------------------------------

void PipCameraMover::DrawScene(uint32_t, int32_t) {
  // Nothing is drawn in the first 1.5 percent of the replay. After that the border is drawn once
  // and the picture inside it on each step.
  if (ReplayGetProgress() > 0.015) {
    if (!frameDrawn) {
      DrawFramedBox(gCameraWindowRect, DrawPage(), DrawPage(), nullptr);
      frameDrawn = 1;
    }
    const uint8_t flags = 0;
    const int32_t mode = 1;
    const uint32_t options = FrameOptions(0xA8);
    RenderView(&moverView, DrawPage(), IsDrivingRangeGame() ? DrawPage() : nullptr, &gCameraWindowRect, &flags, &mode,
               &options, 1);
  }
  JW_AddDirtyRect(&gCameraWindowRect);
}

void PipCameraMover::Begin() {
  // Cleared even for an inactive mover, so IsFrameDrawn does not answer for the previous shot.
  frameDrawn = 0;
  if (!active) return;
  CreateBallCartCopy(&moverView);
  MoveShotSpriteInto(2, &moverView);
  MoveShotSpriteInto(3, &moverView);
  AnimListSetAllStartTicks(0);
  gAnimList.lastRunTick = 0;
  AnimFrame();
}

void PipCameraMover::Finish() {
  const uint8_t flags = 1;
  const int32_t mode = 1;
  const uint32_t options = FrameOptions(0xA8);
  // The last inset picture is drawn while the flag and the ball cart copy still exist; both are
  // released only afterwards.
  RenderView(&moverView, DrawPage(), DrawPage(), &gCameraWindowRect, &flags, &mode, &options, 1);
  JW_AddDirtyRect(&gCameraWindowRect);
  gInsetFlagAnim.Detach();
  FreeBallCartCopy();
  ShotCameraMover::Finish();
}

void PipCameraMover::RefreshLieDisplay() {
  if (GetFrontSide()) {
    int16_t e = LieDisplay(gSecondaryView, 1, 1, 1);
    // One retry, as in the full-screen mover, and an error is reported only if both attempts fail.
    if (e != 0) e = LieDisplay(gSecondaryView, 1, 1, 1);
    if (e != 0) JW_ReportError(e, false);
  }
  // With no hook for the preference the flag reads 0, so an active inset hides the second golfer.
  if (!InsetGolferFlag() && active) SetGolferHidden(1, 1);
}

// ---- what the ball asks of the running mover -------------------------------------------------------

bool BallAnimLink::MoverActive() { return gActiveCameraMover && gActiveCameraMover->active; }
// With no mover running the queries answer false or null, so the ball has to check MoverView
// before using it.
bool BallAnimLink::MoverIsInset() { return gActiveCameraMover && gActiveCameraMover->isPip; }
ViewProjection *BallAnimLink::MoverView() { return gActiveCameraMover ? &gActiveCameraMover->moverView : nullptr; }
void BallAnimLink::TellMover(GroundEffectAnim *effect, const Vec3 &point, int32_t effectKind) {
  // The call is virtual: the full-screen mover also moves the effect into its own view, while the
  // inset mover only records it. With no mover running the effect is not tracked.
  if (gActiveCameraMover) gActiveCameraMover->AddTrackedEffect(effect, point, effectKind);
}

// ---- the movers together ---------------------------------------------------------------------------

void ResetCameraMovers() {
  // Both movers are reset, whichever of them ran, since each keeps its own chain. Clearing the
  // pointer then makes the ball queries and the frame statistics see no mover.
  gFullScreenCameraMover.Reset();
  gPipCameraMover.Reset();
  gActiveCameraMover = nullptr;
  ReturnToMainView(false);
  gShotViewAnim.Prepare(-1);
}
