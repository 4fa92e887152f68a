#include "scene/cameras/shot_view_anim.h"

#include "game/flow/current_game.h"
#include "game/flow/golf_player.h"
#include "gfx/jw/jw_graphics.h"
#include "hud/game_view.h"
#include "hud/shot/replay_buffer.h"
#include "platform/platform.h"
#include "scene/anims/ball_anim.h"
#include "scene/anims/flag_anim.h"
#include "scene/cameras/camera.h"
#include "scene/cameras/camera_mover.h"
#include "scene/render_view.h"
#include "scene/view.h"

ShotViewAnim gShotViewAnim;

namespace {

// The playback's moment, a last hundredth counting as its end (as the
// movers read it).
float FilmPosition(double progress = ReplayGetProgress()) {
  float p = static_cast<float>(progress);
  if (p < 1.0f && 1.0f - p < 0.01f) p = 1.0f;
  return p;
}

JW_GraphicsWorld *DrawPage() { return &gPageWorlds[gWorkPage]; }

}  // namespace

ShotViewAnim::ShotViewAnim() = default;
ShotViewAnim::~ShotViewAnim() { cameras_.SetSequence(nullptr); }

void ShotViewAnim::Prepare(int32_t kind) {
  kind_ = kind;
  if (kind < 0) cameras_.SetSequence(nullptr);
}

void ShotViewAnim::Begin(uint32_t now) {
  if (kind_ < 0) return;
  // The shot view starts where the main view stands, over the whole screen.
  gShotView = gMainView;
  const uint32_t keepAngle = 1;
  gShotView.SetViewport(gScreenRect, &keepAngle, 0, gHardware3DMode ? 0u : 1u);
  cameras_.Build(&gShotView, &kind_);
  // The first entry is the film's: a picture-in-picture mover there draws
  // its window last instead, over the film's picture.
  if (AnimObject *first = gAnimList.entries[0].object; first && first != this) {
    gAnimList.Remove(first, 0);
    AnimListAdd(4, first, 0, 0, 0);
  }
  AnimListAdd(0, this, 0, 0, 0);
  frozen = 0;
  running_ = 1;
  startTick = now;
  Place(now, true);
  Draw();
}

JW_Error ShotViewAnim::Update(uint32_t *done, uint32_t now) {
  *done = 0;
  if (!running_ || frozen) return 0;
  startTick = now;
  Place(now, true);
  Draw();
  return 0;
}

void ShotViewAnim::Place(uint32_t now, bool ballSteps) {
  // The film stands first in the list and the ball steps after it in the
  // same frame: the camera is placed for where that step puts the ball, so
  // the ball's sprite lands where the camera meant it to. Placed from where
  // the last step left it, the camera trailed the ball by a frame, and a
  // reverse ball camera standing near a fast ball lost it sideways by a
  // fifth of the picture, or under the ground's edge as it rolled at it.
  float p = FilmPosition();
  const BallAnim *ball = gCurrentPlayer ? &gCurrentPlayer->record.ballAnim : nullptr;
  int32_t index = 0;
  Vec3 coming{};
  const bool peeked = ballSteps && ball && ball->inFlight && !ball->frozen && ReplayPeekStep(now, &index, &coming);
  if (peeked) {
    p = FilmPosition(ReplayIndexToFraction(index));
    SetCameraBallPoint(&coming);
  }
  cameras_.UpdateSequence(&gShotView, &p);
  SetCameraBallPoint(nullptr);
}

void ShotViewAnim::Draw() {
  JW_GraphicsWorld *page = DrawPage();
  const uint8_t flags = 0;
  const int32_t mode = 0;
  // The sprites draw themselves over the picture: no actors in it.
  const uint32_t options = 0;
  RenderView(&gShotView, page, page, &gScreenRect, &flags, &mode, &options, 1);
  // The picture covers the hole map's place: the map goes back over it
  // before the frame is shown (the ball's tracking draws it only once the
  // ball is on its way, and a frame drawn at the swap or the film's end
  // showed the map gone, or cut where the screen still held it).
  if (gCameraMoverLinks.holeMapDraw) gCameraMoverLinks.holeMapDraw(0);
  JW_AddDirtyRect(&gScreenRect);
}

void ShotViewAnim::Finish() {
  if (!running_) return;
  if (!frozen) {
    const float end = 1.0f;
    cameras_.UpdateSequence(&gShotView, &end);
    Draw();
  }
  // The last picture is the clean one the sprites erase to from now on.
  JW_CopyWorldRect(&gPageWorlds[gBackgroundPage], &gScreenRect, DrawPage(), &gScreenRect);
  JW_AddDirtyRect(&gScreenRect);
  running_ = 0;
  frozen = 0;
  AnimListRemove(this);
}

void ShotViewAnim::Retarget(int32_t update) {
  if (!running_) return;
  RetargetWindow(1);
  // Outside the list's frame no ball steps: the camera stays with the
  // ball's sprite where it is.
  if (update && !frozen) {
    startTick = PLAT_GetTickCount();
    Place(startTick, false);
    Draw();
  }
}

void ShotViewAnim::Freeze() {
  if (!running_) return;
  SetFrozen(1);
  RetargetWindow(1);
}

void ShotViewAnim::Unfreeze() {
  if (running_) SetFrozen(0);
}

void ReturnToMainView(bool redraw) {
  if (gShotViewAnim.Running()) {
    gShotViewAnim.SetFrozen(1);  // no last frame: the main view's comes
    gShotViewAnim.Finish();
  }
  if (gPrimaryView == &gMainView) return;
  gPrimaryView = &gMainView;
  AnimListChangeViewAll(&gShotView, &gMainView);
  // Every player's ball, listed or not, and the pin flag.
  if (gCurrentPlayer) gCurrentPlayer->record.ballAnim.SetView(&gMainView);
  gFlagAnim.SetView(&gMainView);
  if (redraw) {
    // The main view drawn afresh (and kept as the clean picture) covers
    // the hole map's place: the map goes back over it, as over every turn's
    // picture.
    ViewPanels().RenderGameView();
    ViewPanels().DrawHoleMap(0);
  }
}
