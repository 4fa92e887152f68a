/*
 * Draws the picture buttons at the left of the bar and turns a click into the matching menu,
 * dialog or score screen. MakeIconBarButton creates a button and places it, which loads the frames
 * and sets the rectangle. After that PointInside records whether the pointer is over it, and Draw
 * picks the frame from that record. While calibration is up the buttons take no presses.
 */
#include "hud/icon_bar.h"

#include <new>

#include "gfx/cora/blit.h"
#include "gfx/cora/window.h"
#include "hud/game_screen.h"
#include "hud/game_view.h"
#include "hud/hud_art.h"
#include "hud/hud_bar.h"
#include "hud/settings_menu.h"
#include "sys/appstate.h"
#include "ui/dialog.h"
#include "ui/game_text.h"

namespace {

bool CalibrationUp() { return GameParts().calibrationUp && GameParts().calibrationUp(); }

void ShowRect(const JW_Rect &rect, int32_t toFront) {
  if (toFront)
    JW_CopyWorldRect(gCurrentDisplayWorld, &rect, &gPageWorlds[gWorkPage], &rect);
  else
    JW_AddDirtyRect(&rect);
}

void OpenSettingsMenu() {
  // The shot lists are closed even when the click then turns out only to have shut the settings
  // menu.
  CloseShotListsForMenu();
  if (!gSettingsMenu) return;
  // The press of this click closed the open menu: its release leaves it so.
  if (gSettingsMenu->closedByPress) {
    // The flag works once: clearing it lets the next click open the menu again.
    gSettingsMenu->closedByPress = 0;
    return;
  }
  gSettingsMenu->SetPopupOpen(1, 0);
}

}  // namespace

IconBarButton::~IconBarButton() {
  for (Brush &b : frames)
    if (b.valid) BrushFree(&b);
}

bool IconBarButton::IsUsable() {
  return (flags_ & kUiShown) && !gDialogOpen && gHudBar && gHudBar->value_ != 0 && gHudInputEnabled;
}

SHAPE *IconBarButton::GetStateShape(uint32_t state) {
  // Kind 4 with the pointer over it gives frame 5. The bound keeps a large kind or state from
  // reading past the ten frames.
  const uint32_t frame = kind + state;
  return frame < 10 && frames[frame].valid ? frames[frame].image : nullptr;
}

// Also stores the result, which Draw uses as the state. When hidden or calibrating it returns
// early and leaves the stored value as it was.
bool IconBarButton::PointInside(int32_t x, int32_t y) {
  if (!(flags_ & kUiShown) || CalibrationUp()) return false;
  pointerInside = JW_PtInRect(x, y, &rect_) ? 1 : 0;
  return pointerInside != 0;
}

int32_t IconBarButton::OnMouseDown(int32_t x, int32_t y, uint32_t buttons) {
  if (!(flags_ & kUiShown) || CalibrationUp()) return 0;
  return GamePanel::OnMouseDown(x, y, buttons);
}

int32_t IconBarButton::OnMouseUp(int32_t x, int32_t y, uint32_t buttons) {
  if (!(flags_ & kUiShown) || CalibrationUp()) return 0;
  return GamePanel::OnMouseUp(x, y, buttons);
}

void IconBarButton::Draw(int32_t toFront) {
  if (!(flags_ & kUiShown)) return;
  const SHAPE *shape = GetStateShape(pointerInside);
  if (!shape) return;
  eraseMask = shape;
  // Erasing first keeps the previous frame from showing through the new one.
  Erase(toFront);
  WINDOW_set(gPageWorlds[gWorkPage].window);
  // The image's top-left corner on the rectangle's.
  SHAPE_blendcentered(shape, rect_.left + shape->anchorx(), rect_.top + shape->anchory());
  WINDOW_unset();
  ShowRect(rect_, toFront);
}

void IconBarButton::OnClick() {
  switch (kind) {
    case 1: case 2: case 3:
      OpenSettingsMenu();
      break;
    case 4: case 5: case 6:
      RestoreScreenRect(nullptr);
      RunGameOptionsFromMenu();
      break;
    case 7: case 8: case 9:
      ShowScoreScreenFromMenu();
      break;
    default: break;
  }
}

void IconBarButton::Place(int32_t &screenWidth, int32_t &top) {
  ShapeFile *art = GetHudArtFile(kHudArtIconSlot);
  int32_t offset = 0;
  // All nine frames are taken, though a button draws two, because the widths of the icons to its
  // left set its offset.
  for (uint32_t frame = 1; frame <= 9; ++frame) {
    Brush &b = frames[frame];
    if (art && art->GetFrameShape(frame, &b, 0, 1) == 0 && BrushLock(&b) == 0 && b.image &&
        SHAPE_depth(b.image) == 8) {
      // With icons 40 wide, kind 7 adds 50 for frame 1 and 50 for frame 4. On a screen 640 wide, x
      // is then 9.6 + 100, cut to 109.
      if ((frame == 1 || frame == 4 || frame == 7) && frame < kind)
        offset = static_cast<int32_t>(static_cast<long double>(1.25f) * b.width + offset);
    } else {
      if (b.valid) BrushFree(&b);
      BrushClear(&b);
    }
  }
  placed = true;
  // A missing frame gives a rectangle of no size, so the button cannot be hit.
  const SHAPE *s = kind < 10 && frames[kind].valid ? frames[kind].image : nullptr;
  const int32_t w = s ? s->width() : 0, h = s ? s->height() : 0;
  int32_t y = (gScreenHeight - h - top) / 2 + top;
  const int32_t x = static_cast<int32_t>(static_cast<long double>(0.015f) * screenWidth + offset);
  int32_t bottom = y + h;
  // With a height of 480 and top 456, a 30-row icon centres at 453 and ends at 483, so it moves up
  // to 450.
  if (bottom > gScreenHeight) {
    y -= bottom - gScreenHeight;
    bottom = gScreenHeight;
  }
  SetRect(x, y, x + w, bottom);

  const char *help = kind >= 1 && kind <= 9 ? gIconHelpText[kind] : nullptr;
  if (help && *help && help != helpText_) {
    // A popup with the old text is taken down before the text changes.
    if (PopupHelpOwner() == this) HidePopupHelp();
    helpText_ = help;
  }
}

UiControl *MakeIconBarButton(HudBar *, int32_t kind) {
  auto *button = new (std::nothrow) IconBarButton(static_cast<uint32_t>(kind));
  // AddPiece ignores null, so a failed allocation just leaves this icon out.
  if (!button) return nullptr;
  int32_t width = gScreenWidth, top = HudStripTop(gScreenHeight);
  button->Place(width, top);
  return button;
}

IconBarButton *FindIconBarButton(uint32_t kind) {
  // The bar holds other kinds of control as well, so the cast filters them out. Without a bar the
  // loop never starts.
  for (uint32_t i = 0; gHudBar && i < gHudBar->Children().ControlCount(); ++i)
    if (auto *icon = dynamic_cast<IconBarButton *>(gHudBar->Children().ControlAt(i)); icon && icon->kind == kind)
      return icon;
  return nullptr;
}
