// The shot view's film. With the full-screen camera preferences that no
// full-screen camera mover films (ball camera 0, reverse ball camera 1,
// gallery camera 2), the golfer's swing hands the whole picture to the shot
// view (gShotView) as the ball comes down; from then on a camera of the
// preference's kind places that view every frame and the scene is drawn
// over the whole page, so the picture follows the ball to its rest. The
// film sits in the animation list's first entry, so the sprites (ball,
// golfer, flag) draw over its picture; a picture-in-picture mover that was
// there moves to the last entry and draws its window over everything.
//
// The game view keeps the film in step with its pages: a new drawing page
// is given to it with one frame drawn there at once (Retarget), it holds
// still while the HUD is baked into the picture (Freeze) and goes on once
// the baked page is put back (Unfreeze).
//
// Main thread only.
#pragma once

#include <cstdint>

#include "scene/anims/anim_list.h"
#include "scene/cameras/camera_sequence.h"

class ShotViewAnim final : public AnimObject {
 public:
  ShotViewAnim();
  ~ShotViewAnim() override;

  // The coming shot's film: a full-screen camera kind, or -1 for none.
  void Prepare(int32_t kind);
  int32_t PreparedKind() const { return kind_; }
  // The swing handed the picture over: the camera chain is built on the
  // shot view, from the main view, and the first frame is drawn at once.
  // Nothing without a prepared kind.
  void Begin(uint32_t now);
  // The playback is over: the last frame is drawn and becomes the clean
  // background; the film leaves the list. The shot view stays the full
  // picture (the ball rests in it) until the main view is given back.
  void Finish();
  bool Running() const { return running_ != 0; }

  // The game view's three operations; each does nothing while no film runs.
  void Retarget(int32_t update);
  void Freeze();
  void Unfreeze();

  // AnimObject. The film never keeps a playback going by itself: the ball
  // does, and the film draws every frame the list runs.
  void SetFrozen(uint32_t flag) override { frozen = flag; }
  uint32_t IsFinished() override { return 1; }
  JW_Error Update(uint32_t *done, uint32_t now) override;
  void Stop() override { startTick = 0; }

 private:
  // The camera chain places the view for tick `now`; with ballSteps the
  // current player's ball steps later in the same frame (see the .cpp).
  void Place(uint32_t now, bool ballSteps);
  void Draw();
  ShotCameraList cameras_;
  int32_t kind_ = -1;
  uint32_t running_ = 0;
};

extern ShotViewAnim gShotViewAnim;

// The main view is the full picture again: the shot view's film stopped,
// every animation of the shot view moved back into the main view, the
// players' balls and the flag with them. With redraw, the main view's
// picture is drawn again at once (the film's picture is on the page).
// Nothing when the main view is the full picture already.
void ReturnToMainView(bool redraw);
