// The player's click on the drop's inset while its choice waits: at the
// first point the inset allows, scanning its rows from the top, left to
// right, three pixels apart. The click is posted to the program's queue as
// a press and a release, for the choice's own loop to take.
#pragma once

#include "hud/drop/green_inset.h"
#include "platform/winmsg.h"
#include "sys/appstate.h"

namespace testsupport {

// True when a choice was waiting and the click went to it.
inline bool ClickFirstAllowedDropPoint() {
  GreenInset *inset = ActiveGreenInset();
  if (!inset || inset->done) return false;
  const JW_Rect r = *inset->Rect();
  Vec3 q{};
  for (int32_t y = r.top; y < r.bottom; y += 3)
    for (int32_t x = r.left; x < r.right; x += 3)
      if (inset->Allows(x, y, q)) {
        const PlatLParam at = (static_cast<PlatLParam>(y) << 16) | x;
        PLAT_PostMessage(gQueueWindow, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PLAT_PostMessage(gQueueWindow, WM_LBUTTONUP, 0, at);
        return true;
      }
  return false;
}

}  // namespace testsupport
