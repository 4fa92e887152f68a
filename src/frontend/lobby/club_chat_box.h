// The chat line of the clubhouse and the lobby: every character may be
// typed, but only while the line that would be sent ("name: text") still
// fits one row of the chat history, so that no sent line is ever cut.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/controls/edit_box.h"

class TreeListBox;

class ClubChatBox : public EditBox {
 public:
  ClubChatBox(int32_t x, int32_t y, int32_t fieldWidth, JW_Handle font, UiScreen *owner, uint32_t maxLength,
              uint16_t kind, uint32_t flags);
  int32_t OnKeyDown(uint32_t key) override;
  int32_t OnMouseDown(int32_t x, int32_t y, uint32_t buttons) override;
  void Erase(int32_t present) override;

  // The history whose rows the sent lines must fit (the shared chat list
  // when null).
  TreeListBox *history_ = nullptr;
};

// A list's text position, the text indent its screen gave it (SetWidth):
// the chat lines measure their room against the history's.
int32_t GetTextLeft(const TreeListBox &list);

// Whether a character typed into a chat line whose text is `text` still
// leaves the sent line "name: text" plus the character within `room`
// pixels in the selected font.
bool ChatLineFits(const char *name, const char *text, char typed, int32_t room);

// The control takes its screen's focus, the one that had it losing it.
void TakeFocus(UiControl *control);

// "%s (%d)": a player's name and 16-bit golfer value, as the player lists show them.
void FormatPlayerEntry(char *out, size_t size, const char *name, uint16_t golferValue);
