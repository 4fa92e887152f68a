/*
 * Gives HUD controls their common pointer, draw and erase behaviour. Each PointInside call stores
 * its answer in pointerInside, which picks the art for the next draw and, in a plain GamePanel,
 * the art the next hit test looks at. GameButton::Draw paints into the work page and keeps the
 * shape as eraseMask, so that Erase can later put back just those pixels from the background page.
 * A release runs OnClick only if the control still has focus and the pointer is inside, and an
 * open pop-up takes the release before that.
 */
#include "hud/game_panel.h"

#include <algorithm>

#include "audio/sound_object.h"
#include "game/flow/current_game.h"
#include "game/flow/golf_flow.h"
#include "gfx/cora/blit.h"
#include "gfx/cora/window.h"
#include "gfx/jw/cursor.h"
#include "gfx/jw/jw_graphics.h"
#include "gfx/shapes/shape_convert.h"
#include "hud/game_screen.h"
#include "hud/game_view.h"
#include "hud/hud_bar.h"
#include "scene/anims/anim_list.h"
#include "sys/appstate.h"
#include "sys/golf_prefs.h"

namespace {

bool SameRect(const JW_Rect &a, const JW_Rect &b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

void ShowRect(const JW_Rect &rect, int32_t toFront) {
  if (toFront)
    JW_CopyWorldRect(gCurrentDisplayWorld, &rect, &gPageWorlds[gWorkPage], &rect);
  else
    JW_AddDirtyRect(&rect);
}

}  // namespace

void RestoreMaskedPixels(const SHAPE *mask, const JW_Rect &rect) {
  if (!mask || SHAPE_depth(mask) != 8) return;
  int32_t dw = 0, dh = 0, sw = 0, sh = 0;
  auto *to = reinterpret_cast<uint16_t *>(JW_LockWorldPixels(&gPageWorlds[gWorkPage], &dw, &dh));
  auto *from = reinterpret_cast<const uint16_t *>(JW_LockWorldPixels(&gPageWorlds[gBackgroundPage], &sw, &sh));
  // One index serves both buffers, so the copy needs both locks to succeed and both pages to have
  // the same size.
  if (to && from && dw == sw && dh == sh) {
    const int32_t w = std::min(rect.right - rect.left, mask->width());
    const int32_t h = std::min(rect.bottom - rect.top, mask->height());
    const int32_t rowBytes = SHAPE_rowbytes(mask);
    const uint8_t *bits = mask->data();
    // The start values clip at the top and left edges: with rect.top = -3 the loop begins at mask
    // row 3, which lands on page row 0. The mask row keeps its own stride, rowBytes, apart from
    // the page's width dw.
    for (int32_t row = std::max(0, -rect.top); row < h && rect.top + row < dh; ++row)
      for (int32_t col = std::max(0, -rect.left); col < w && rect.left + col < dw; ++col) {
        if (bits[static_cast<size_t>(row) * rowBytes + col] == 255) continue;
        const size_t at = static_cast<size_t>(rect.top + row) * dw + rect.left + col;
        to[at] = from[at];
      }
  }
  JW_UnlockWorldPixels(&gPageWorlds[gBackgroundPage]);
  JW_UnlockWorldPixels(&gPageWorlds[gWorkPage]);
}

// ---- GamePanel ---------------------------------------------------------------------------------

GamePanel::GamePanel(uint32_t kind)
    : UiControl(kUiEnabled | kUiShown, 0, kUiKindGamePanel, 0, nullptr), HelpPopup(kHelpStatusLine), kind(kind) {}

bool GamePanel::IsUsable() {
  if (!(flags_ & kUiShown)) return false;
  if (gCurrentGame && gCurrentGame->IsNetworkGame())
    return gGolfState != kGolfTurnSync && gGolfState != kGolfStandingsClosed;
  return true;
}

bool GamePanel::PointInside(int32_t x, int32_t y) {
  bool inside = false;
  if (IsUsable() && JW_PtInRect(x, y, &rect_)) {
    // The shape is chosen by the previous answer, so it must be fetched before pointerInside is
    // overwritten below. An unusable panel or a missing shape counts as outside.
    const SHAPE *shape = GetStateShape(pointerInside);
    inside = shape && ShapePixelOpaque(shape, x - rect_.left, y - rect_.top);
  }
  pointerInside = inside ? 1 : 0;
  return inside;
}

int32_t GamePanel::OnMouseMove(int32_t x, int32_t y, uint32_t) {
  if (!IsUsable() || !PointInside(x, y)) return 0;
  JW_SetHandCursor();
  return 1;
}

int32_t GamePanel::OnMouseDown(int32_t x, int32_t y, uint32_t) {
  if (!IsUsable() || !PointInside(x, y)) return 0;
  Draw(1);
  return 1;
}

int32_t GamePanel::OnMouseUp(int32_t x, int32_t y, uint32_t) {
  if (IsUsable() && HasFocus() && PointInside(x, y)) {
    if (gGolfPrefs.GetGameSounds() && gGolfPrefs.GetMenuSounds())
      if (SoundObject *click = GetMenuSound(0)) click->Play();
    OnClick();
    Draw(1);
    return 1;
  }
  // A release that does not count as a click gives up the focus before the redraw.
  SetFocus(0);
  Draw(1);
  return 0;
}

int32_t GamePanel::Update() {
  if (!IsUsable()) return 1;
  if (gMouseButtonDown) {
    int16_t px = 0, py = 0;
    JW_GetMousePos(&px, &py);
    // HitTest overwrites pointerInside, so the old value is saved first. The panel is redrawn only
    // when the two differ, and OnPointerLeft runs only on the change from 1 to 0.
    const uint32_t was = pointerInside;
    const uint32_t now = HitTest(px, py, 255) ? 1 : 0;
    if (was != now) Draw(1);
    if (was == 1 && now == 0) OnPointerLeft(px, py);
  }
  ShowPopupHelp(&rect_, HasFocus());
  return 1;
}

void GamePanel::Erase(int32_t) {
  // Without a mask from an earlier draw there is nothing to put back.
  if (!IsUsable() || !eraseMask) return;
  if (SameRect(rect_, gScreenRect) || SameRect(rect_, kUnsetRect)) return;
  RestoreMaskedPixels(eraseMask, rect_);
  JW_AddDirtyRect(&rect_);
  HidePopupHelp();
}

void GamePanel::OnStateChanged() {
  Draw(0);
  if (!HasFocus()) {
    int16_t px = 0, py = 0;
    JW_GetMousePos(&px, &py);
    OnPointerLeft(px, py);
  }
}

// ---- GameButton --------------------------------------------------------------------------------

bool GameButton::IsUsable() { return (flags_ & kUiShown) && gHudShown && gHudInputEnabled; }

bool GameButton::PointInside(int32_t x, int32_t y) {
  const bool inside = IsUsable() && JW_PtInRect(x, y, &rect_);
  pointerInside = inside ? 1 : 0;
  return inside;
}

void GameButton::Draw(int32_t toFront) {
  if (!IsUsable()) return;
  const SHAPE *shape = GetStateShape(pointerInside);
  if (!shape) return;
  // This erase works on the rectangle and mask of the previous draw, so it has to come before both
  // are replaced below.
  if (gHudBar && gHudBar->value_ != 0) Erase(toFront);
  eraseMask = shape;
  // With anchorX 100, a shape anchor of 12 and a width of 40, the rectangle runs from 88 to 128.
  // Hit tests and Erase both rely on it.
  const int32_t left = anchorX - shape->anchorx(), top = anchorY - shape->anchory();
  SetRect(left, top, left + shape->width(), top + shape->height());
  WINDOW_set(gPageWorlds[gWorkPage].window);
  SHAPE_blendcentered(shape, anchorX, anchorY);
  WINDOW_unset();
  ShowRect(rect_, toFront);
}

int32_t GameButton::OnMouseUp(int32_t x, int32_t y, uint32_t buttons) {
  if (!IsUsable()) return 0;
  if (!popupOpen) return GamePanel::OnMouseUp(x, y, buttons);
  // A release outside the open pop-up only closes it, and OnClick does not run. The screen is
  // restored before the overlays are redrawn, or the restore would wipe them.
  if (!JW_PtInRect(x, y, &popupRect)) {
    popupOpen = 0;
    SetAnimationsSuspended(0);
    RestoreScreenRect(nullptr);
    RedrawHudOverlays(0);
    return 1;
  }
  // Inside the open pop-up the release is reported as unhandled (0) only when the list has the
  // focus.
  return popupList && popupList->HasFocus() ? 0 : 1;
}
