// The hooks through which the game reaches the scene's golfer swing, as a
// test found them; the program's shot services install the scene's own.
#pragma once

#include "game/flow/swing_anims.h"
#include "game/records/golfer_anims.h"
#include "game/records/golfer_swing.h"
#include "scene/cameras/camera_mover.h"

namespace testsupport {

struct SavedSwingHooks {
  SwingAnimServices services = gSwingAnimServices;
  GolferAnim *(*newAnim)() = gNewGolferAnim;
  bool (*project)(const ViewProjection *, const Vec3 &, Vec3 &) = gViewWorldToScreen;
  CameraMoverLinks links = gCameraMoverLinks;

  void Restore() const {
    gSwingAnimServices = services;
    gNewGolferAnim = newAnim;
    gViewWorldToScreen = project;
    gCameraMoverLinks = links;
  }
};

}  // namespace testsupport
