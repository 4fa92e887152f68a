/*
 * Keeps a chat line short enough for one history row, and gives the lobby its helpers for focus
 * and player names. A key press first wakes the caret; a printable character is then measured
 * together with the player's name, and only one that fits goes on to EditBox, which does the
 * editing. The measuring uses whatever font is selected at that moment, so the box selects its own
 * before it asks.
 */
#include "frontend/lobby/club_chat_box.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "frontend/lobby/net_lobby_screen.h"
#include "game/online/net_records.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/jw_graphics.h"
#include "sys/jw/jw_error.h"
#include "ui/controls/tree_list_box.h"
#include "ui/ui_screen.h"

ClubChatBox::ClubChatBox(int32_t x, int32_t y, int32_t fieldWidth, JW_Handle font, UiScreen *owner,
                         uint32_t maxLength, uint16_t kind, uint32_t flags)
    : EditBox(x, y, fieldWidth, font, owner, "", maxLength, 0, kFnpLeft, 0, kind, flags) {
  allowAll_ = 1;
}

int32_t GetTextLeft(const TreeListBox &list) { return list.listRight_ - list.listLeft_; }

bool ChatLineFits(const char *name, const char *text, char typed, int32_t room) {
  std::string line = std::string(name ? name : "") + ": " + (text ? text : "");
  const int32_t width = FnpTextWidth(line.c_str(), static_cast<int32_t>(line.size()));
  const char c[2] = {typed, 0};
  return width + FnpTextWidth(c, 1) < room;
}

int32_t ClubChatBox::OnKeyDown(uint32_t key) {
  if (editFlags_ & kEditCaretOff) {
    TakeFocus(this);
    CaretOn();
  }
  // Editing and movement keys skip the width test, so a full line can still be shortened.
  switch (key) {
    case 8:
    case kUiKeyTab:
    case kUiKeyEnter:
    case kUiKeyEscape:
    case kUiKeyEnd:
    case kUiKeyHome:
    case kUiKeyLeft:
    case kUiKeyRight:
    case kUiKeyDelete:
      return EditBox::OnKeyDown(key);
    default:
      break;
  }
  if (key < 32 || key > 255) return EditBox::OnKeyDown(key);
  TreeListBox *history = history_ ? history_ : gLobbyChatList;
  if (history) {
    FnpSetFont(font_, &gPageWorlds[gWorkPage], alignment_, normalColour_, 1, 0, 0, 0);
    if (!ChatLineFits(gNetPlayerName, text_, static_cast<char>(key), GetTextLeft(*history) - captionX_)) return 1;
  }
  return EditBox::OnKeyDown(key);
}

int32_t ClubChatBox::OnMouseDown(int32_t x, int32_t y, uint32_t buttons) {
  return GenericControl::OnMouseDown(x, y, buttons);
}

void ClubChatBox::Erase(int32_t present) {
  if (!(flags_ & kUiShown)) return;
  // Four edges of -1 mean there is no area to restore.
  if (rect_.left == -1 && rect_.top == -1 && rect_.right == -1 && rect_.bottom == -1) return;
  // The caret and the last glyph may stand a little outside the field.
  JW_Rect r = rect_;
  r.left -= 6;
  r.right += 6;
  if (const JW_Error error = JW_CopyWorldRect(&gPageWorlds[gWorkPage], &r, &gPageWorlds[gBackgroundPage], &r)) JW_ReportError(error, false);
  JW_AddDirtyRect(&r);
  if (present) JW_UpdateScreen();
}

void TakeFocus(UiControl *control) {
  UiScreen *owner = control ? control->Owner() : nullptr;
  if (!owner || owner->FocusControl() == control) {
    if (control) control->SetFocus(1);
    return;
  }
  // The old control is told first, so two controls never hold the focus at once.
  if (UiControl *old = owner->FocusControl()) old->SetFocus(0);
  owner->SetFocusControl(control);
  control->SetFocus(1);
}

void FormatPlayerEntry(char *out, size_t size, const char *name, uint16_t golferValue) {
  if (!out || size == 0) return;
  std::snprintf(out, size, "%s (%d)", name ? name : "", static_cast<int>(golferValue));
}
