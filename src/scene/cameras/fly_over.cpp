#include "scene/cameras/fly_over.h"

#include <algorithm>

#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "game/flow/golf_player.h"
#include "game/flow/player_group.h"
#include "gfx/jw/jw_graphics.h"
#include "scene/anims/flag_anim.h"
#include "scene/cameras/transition_camera.h"
#include "scene/render_view.h"
#include "scene/scene_services.h"
#include "scene/view.h"
#include "sys/appstate.h"

namespace {

template <typename F>
void ForEachBall(F f) {
  if (!gCurrentGame || !gCurrentGame->playerGroup) return;
  for (GolfPlayer *p : gCurrentGame->playerGroup->players)
    if (p) f(p->record.ballAnim);
}

void DrawFrame(ViewProjection *view, uint8_t flags) {
  JW_GraphicsWorld *page = &gPageWorlds[gWorkPage];
  const int32_t mode = 0;
  const uint32_t options = 0;
  RenderView(view, page, page, &gScreenRect, &flags, &mode, &options, 1);
}

void ShowFrame(bool network) {
  if (network)
    PresentFullScreen();
  else
    JW_UpdateScreen();
}

}  // namespace

uint32_t FlyOverViews(const FlyOverRequest &request) {
  if (!gHardware3DMode) return 0;
  ViewProjection from = request.from ? *request.from : gMainView;
  ViewProjection *to = const_cast<ViewProjection *>(request.to ? request.to : &gMainView);
  // The move ends on a copy of the target (over the whole page when asked);
  // the balls and the flag go back to the target itself.
  ViewProjection target = *to;
  if (request.fullPageTarget) {
    const uint32_t keep = 0;
    target.SetViewport(gScreenRect, &keep, 2, 0);
    target.UpdateTransform();
  }
  const bool network = gCurrentGame && gCurrentGame->IsNetworkGame() != 0;
  const uint8_t flags = request.follow ? 0x49 : 0x40;

  ViewProjection current = from;
  TransitionCamera camera;
  camera.Start(&current);
  camera.SetTargetView(target);
  camera.SetDuration(request.seconds > 0.0f ? request.seconds : 1.5f);
  ForEachBall([&](BallAnim &ball) {
    ball.SetView(&current);
    ball.SetHidden(1);
  });
  if (network) {
    DrawFrame(&current, flags);
    PresentFullScreen();
  } else {
    JW_ResetDirtyRects();
  }
  // A clock that stands still (a paused test clock) cannot hold the game:
  // no more frames than one per four milliseconds of the move.
  const uint32_t maxFrames = std::max<uint32_t>(2, camera.duration / 4 + 2);
  uint32_t frames = 0;
  while (!camera.IsComplete() && frames < maxFrames) {
    camera.Update(&current, nullptr);
    DrawFrame(&current, flags);
    ShowFrame(network);
    ++frames;
  }
  DrawFrame(&target, flags);
  if (network)
    PresentFullScreen();
  else
    JW_ResetDirtyRects();
  ForEachBall([&](BallAnim &ball) {
    ball.SetView(to);
    ball.SetHidden(0);
  });
  gFlagAnim.SetView(to);
  return frames + 1;
}
