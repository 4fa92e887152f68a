/*
 * Routes input and drawing between a button and the list it owns. SetPopupOpen is the one place
 * where the button opens or closes its list, and it compares the state before and after so that
 * callbacks and the dialog flag follow real changes. The input methods offer an event to the list
 * while it is shown and enabled, then to the button, and close the popup when neither wants it.
 * The list's own SetShown keeps the page mask in step with its visibility. One further list,
 * gRangeLieMenu, is shared by all buttons and can take their keys.
 */
#include "hud/popup_list.h"

#include <new>

#include "game/flow/current_game.h"
#include "hud/hud_bar.h"
#include "scene/anims/anim_list.h"
#include "sys/appstate.h"
#include "sys/util/util.h"
#include "ui/screen_manager.h"
#include "ui/ui_screen.h"

PopupList *gRangeLieMenu = nullptr;

namespace {

// The list colours over the view: white rows, grey disabled rows, the marked
// row red and the selected row gold; no shadow behind the texts.
constexpr uint32_t kPopupText = 0xFFFFFFFF, kPopupDisabled = 0xFF5B5B5B, kPopupMarked = 0xFFD40139,
                   kPopupSelected = 0xFFFFFC17;

// All four edges must be -1 to mean that no rectangle has been set; a single edge at -1 is an
// ordinary position.
bool RectUnset(const JW_Rect &r) { return r.left == -1 && r.top == -1 && r.right == -1 && r.bottom == -1; }

}  // namespace

// ---- PopupList ----------------------------------------------------------------------------------

PopupList::PopupList(int32_t x, int32_t y, int32_t visibleRows, JW_Handle font, UiScreen *owner, uint32_t listStyle,
                     uint16_t hotkey, uint16_t id, uint16_t kind, uint32_t flags)
    : TreeListBox(x, y, visibleRows, font, owner, listStyle, hotkey, id, kind, flags, 0, 0) {
  helpStyle_ = kHelpStatusLine;
  SetColours(kPopupText, kPopupDisabled, kPopupMarked, kPopupSelected);
  shadowColour_ = 0;
  shadowOffset_ = 0;
}

PopupList::~PopupList() {
  // Every button's key handling reads this pointer, so it must not outlive the list it points to.
  if (gRangeLieMenu == this) gRangeLieMenu = nullptr;
}

int32_t PopupList::OnMouseUp(int32_t x, int32_t y, uint32_t buttons) {
  if (HasFocus() && JW_PtInRect(x, y, &rect_) && !(listStyle_ & kListHeldParts))
    for (TreeListItem *item = items_; item; item = item->next) {
      JW_Rect row;
      if (item->row < 0) continue;
      item->GetRowRect(&row);
      // Just y is compared, since x was tested against the whole list above. The bottom edge is
      // exclusive, so a point on the border of two rows belongs to the lower one.
      if (y >= row.top && y < row.bottom) {
        // A disabled row ends the search without moving the selection; the base class still
        // handles the release afterwards.
        if (item->Enabled()) item->Select();
        break;
      }
    }
  return TreeListBox::OnMouseUp(x, y, buttons);
}

void PopupList::Draw(int32_t present) {
  if (flags_ & kUiShown) TreeListBox::Draw(present);
}

void PopupList::Erase(int32_t present) {
  if (!(flags_ & kUiShown)) return;
  if (backgroundCallback_) {
    EraseBackground(present);
    return;
  }
  if (RectUnset(rect_)) return;
  // The same rectangle serves both pages, so they must share one coordinate system. The unset
  // rectangle has to be ruled out before this copy.
  JW_CopyWorldRect(&gPageWorlds[gWorkPage], &rect_, &gPageWorlds[gBackgroundPage], &rect_);
  JW_AddDirtyRect(&rect_);
  if (present) JW_UpdateScreen();
}

void PopupList::MarkCells(int32_t set) {
  PageMask &mask = HudPageMask(&gPageWorlds[gWorkPage]);
  const JW_Rect whole{0, 0, mask.width, mask.height};
  JW_Rect cells;
  // The mask is indexed by pixel position, so the rectangle is clipped to it first: a list from
  // -10 to 200 touches 0 to 200. One that lies wholly outside leaves an empty intersection and
  // writes nothing.
  JW_IntersectRect(&rect_, &whole, &cells);
  if (cells.right > cells.left && cells.bottom > cells.top)
    JW_MarkRectCells(mask.cells.data(), &cells, mask.width, set);
}

void PopupList::SetShown(int32_t on, int32_t redraw) {
  const bool shown = (flags_ & kUiShown) != 0;
  if (shown && !on) {
    // cellsMarked pairs each setting of the marks with an earlier clearing, so marks this list did
    // not clear are left alone.
    if (cellsMarked) {
      MarkCells(1);
      cellsMarked = 0;
    }
    // This has to come before the shown flag is cleared, because Erase returns at once for a
    // hidden list.
    Erase(redraw);
    UiControl::SetShown(0, redraw);
  } else if (!shown && on) {
    // Animations stop and the marks are cleared before the flag is set, as setting it with redraw
    // may draw the list.
    SetAnimationsSuspended(1);
    MarkCells(0);
    cellsMarked = 1;
    UiControl::SetShown(1, redraw);
  } else {
    UiControl::SetShown(on, redraw);
  }
}

// ---- PopupMenuButton ----------------------------------------------------------------------------

PopupMenuButton::PopupMenuButton(JW_Handle font, int32_t listX, int32_t listY, int32_t listRows, uint32_t listStyle,
                                 UiScreen *owner, uint16_t hotkey, uint32_t, uint16_t id, uint16_t listKind,
                                 uint32_t flags)
    : ImageButton(owner, hotkey, id, kUiKindPopupMenuButton, flags, 0, nullptr) {
  // The list shares the button's hotkey and id but has its own kind. If the allocation fails, list
  // stays null and Valid returns false; the other methods test for that.
  ReplaceList(new (std::nothrow) PopupList(listX, listY, listRows, font, owner, listStyle, hotkey, id, listKind, 0));
  style_ |= kStyleHotkeyOnUp;
}

PopupMenuButton::~PopupMenuButton() { delete list; }

void PopupMenuButton::ReplaceList(PopupList *replacement) {
  // The old list is gone before the new one is stored, so the replacement must be a different
  // object. The new list starts closed, without a redraw.
  delete list;
  list = replacement;
  if (!list) return;
  list->menuButton = this;
  list->SetActive(0, 0);
}

bool PopupMenuButton::IsOpen() const { return list && (list->Flags() & kUiShown); }

bool PopupMenuButton::ListTakesInput() const {
  // Both flags are needed: a list that is shown but disabled counts as open in IsOpen yet gets no
  // events.
  return list && (list->Flags() & (kUiShown | kUiEnabled)) == (kUiShown | kUiEnabled);
}

void PopupMenuButton::SetPopupOpen(int32_t open, int32_t redraw) {
  if (!list) return;
  // Read before SetActive changes the flags. Opening an open list just gives it the focus again,
  // and closing a closed one runs no callback and leaves modalDialog as it was.
  const bool wasOpen = IsOpen();
  if (!wasOpen && open) {
    RestartTimeout(1);
    if (openCallback) openCallback(this);
    if (gCurrentGame) gCurrentGame->modalDialog = 1;
  }
  list->SetActive(open, redraw);
  if (open) list->SetFocus(1);
  if (wasOpen && !open) {
    SetFocus(0);
    if (closeCallback) closeCallback(this);
    if (gCurrentGame) gCurrentGame->modalDialog = 0;
    RestartTimeout(0);
  }
}

bool PopupMenuButton::AddItem(const char *text, intptr_t userData) {
  return list && list->AddItem(text, userData, nullptr) != nullptr;
}

int32_t PopupMenuButton::SelectRow(int32_t row) {
  TreeListItem *item = list ? list->FindItem(row) : nullptr;
  if (!item) return 0;
  // The item is selected whether or not it is enabled, unlike a click on its row.
  item->Select();
  return 1;
}

void PopupMenuButton::SetItemAction(ListAction action) {
  if (list) list->SetListAction(action);
}

int32_t PopupMenuButton::OnMouseDown(int32_t x, int32_t y, uint32_t buttons) {
  if (!ShownAndEnabled()) return 0;
  if (ListTakesInput()) {
    takenByButton = 0;
    if (list->OnMouseDown(x, y, buttons)) return 1;
  }
  takenByButton = GenericControl::OnMouseDown(x, y, buttons) ? 1 : 0;
  if (takenByButton) return 1;
  if (!IsOpen()) return 0;
  // A press anywhere outside an open list closes it and is consumed.
  SetPopupOpen(0, 0);
  return 1;
}

int32_t PopupMenuButton::OnMouseUp(int32_t x, int32_t y, uint32_t buttons) {
  if (!ShownAndEnabled()) return 0;
  bool listTook = false;
  if (ListTakesInput()) {
    takenByButton = 0;
    listTook = list->OnMouseUp(x, y, buttons) != 0;
  }
  // Either the block above has just zeroed takenByButton or this line sets it, so the test below
  // cannot see a value from an earlier event.
  if (!listTook) takenByButton = GenericControl::OnMouseUp(x, y, buttons) ? 1 : 0;
  if (takenByButton) {
    // The button toggles on release, not on press: a closed popup opens and an open one closes.
    SetPopupOpen(IsOpen() ? 0 : 1, 0);
    return 1;
  }
  if (listTook) return 1;
  if (!IsOpen()) return 0;
  SetPopupOpen(0, 0);
  return 1;
}

int32_t PopupMenuButton::HitTest(int32_t x, int32_t y, uint32_t button) {
  if (!(flags_ & kUiShown)) return 0;
  if (ListTakesInput()) {
    const int32_t hit = list->HitTest(x, y, button);
    // Testing a point also moves the focus: the list has it while the pointer is over it and loses
    // it otherwise.
    list->SetFocus(hit ? 1 : 0);
    takenByButton = 0;
    if (hit) return 1;
  }
  takenByButton = GenericControl::HitTest(x, y, button) ? 1 : 0;
  if (takenByButton) return 1;
  if (!IsOpen()) return 0;
  // A button that never drew has no rectangle: the list's alone counts.
  JW_Rect area = list->rect_;
  // The union covers the gap between button and list too, so a point there is still a hit,
  // measured from the corner of the union. With the union at 100,50 a point at 130,70 stores
  // offsets 30 and 20.
  if (!RectUnset(rect_)) JW_UnionRect(&rect_, &list->rect_, &area);
  if (!JW_PtInRect(x, y, &area)) return 0;
  pressOffsetX_ = x - area.left;
  pressOffsetY_ = y - area.top;
  return 1;
}

int32_t PopupMenuButton::MatchHotkey(uint32_t key) {
  if (ListTakesInput() && list->MatchHotkey(key)) return 1;
  return GenericControl::MatchHotkey(key);
}

int32_t PopupMenuButton::OnKeyDown(uint32_t key) {
  if (!ShownAndEnabled()) return 0;
  if (ListTakesInput()) {
    PopupList *target = list;
    // The shared list takes the keys while it is shown and has the focus; otherwise they go to
    // this button's own list.
    if (gRangeLieMenu && (gRangeLieMenu->Flags() & kUiShown) && gRangeLieMenu->HasFocus()) target = gRangeLieMenu;
    target->SetFocus(1);
    // Enter fires the selected item here, once: the list's own Enter would
    // also queue a deferred click that fires it a second time.
    if (key == kUiKeyEnter) {
      if (target->HasFocus() && target->Selected()) target->Fire();
      return 1;
    }
    if (target->OnKeyDown(key)) return 1;
  }
  if (GenericControl::OnKeyDown(key)) return 1;
  // Every key that neither the lists nor the hotkey use closes the popup.
  SetPopupOpen(0, 1);
  if (gRangeLieMenu) gRangeLieMenu->SetActive(0, 1);
  // Returning 0 leaves the key for others, whereas a mouse press that closes the list is consumed.
  return 0;
}

int32_t PopupMenuButton::OnKeyUp(uint32_t key) {
  if (!ShownAndEnabled()) return 0;
  const int32_t took = GenericControl::OnKeyUp(key);
  if (took) {
    SetPopupOpen(IsOpen() ? 0 : 1, 1);
    if (gRangeLieMenu) gRangeLieMenu->SetActive(0, 1);
  }
  return took;
}

int32_t PopupMenuButton::Update() {
  ImageButton::Update();
  if (list) list->Update();
  return 1;
}

void PopupMenuButton::Draw(int32_t present) {
  // The button is drawn first so that the list lies over it, and the screen is updated once for
  // both.
  ImageButton::Draw(0);
  if (list) list->Draw(0);
  if (present) JW_UpdateScreen();
}

void PopupMenuButton::Erase(int32_t present) {
  if (!(flags_ & kUiShown)) return;
  if (list) list->Erase(0);
  GenericControl::Erase(0);
  if (present) JW_UpdateScreen();
}

void PopupMenuButton::SetEnabled(int32_t on, int32_t redraw) {
  UiControl::SetEnabled(on, redraw);
  // Turning the button off closes its list as well; turning it on leaves the list closed until
  // something opens it.
  if (!on) SetPopupOpen(0, redraw);
}

void PopupMenuButton::SetShown(int32_t on, int32_t redraw) {
  UiControl::SetShown(on, redraw);
  if (!on) SetPopupOpen(0, redraw);
}

void PopupMenuButton::SetActive(int32_t on, int32_t redraw) {
  // With on at 0 both calls ask for a close. The first does it and the second finds the list
  // closed, so the close callback runs once.
  SetEnabled(on, redraw);
  SetShown(on, redraw);
}

void PopupMenuButton::DrawButtonOnly(int32_t present) { ImageButton::Draw(present); }

void PopupMenuButton::EraseButtonOnly(int32_t present) {
  GenericControl::Erase(present);
  if (present) JW_UpdateScreen();
}
