// The lists that pop up over the running game and the button that owns one.
//
// A PopupList is a list box made for drawing over the 3-D view: showing it
// suspends the animations and clears the renderer's cell marks under its
// rectangle in the drawing page's mask layer, hiding it sets them again; it
// draws and erases itself only while shown.
//
// A PopupMenuButton is an image button that owns a PopupList and opens and
// closes it. Clicks, keys and hit tests go to the open list first and to the
// button second; a press anywhere else closes the list and is consumed.
// Opening and closing hold and release the global timeout, set and clear the
// game's dialog-open flag and run two optional callbacks (the open callback
// before the list is drawn, the close callback after it was erased). Hiding
// a list does not resume the animations: the owner's close callback does.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "ui/controls/image_button.h"
#include "ui/controls/tree_list_box.h"

class PopupMenuButton;

inline constexpr uint16_t kUiKindPopupMenuButton = 16;

class PopupList : public TreeListBox {
 public:
  // Callers pass flags 0: a new list is hidden and disabled.
  PopupList(int32_t x, int32_t y, int32_t visibleRows, JW_Handle font, UiScreen *owner, uint32_t listStyle,
            uint16_t hotkey, uint16_t id, uint16_t kind, uint32_t flags);
  ~PopupList() override;

  // A release on an enabled row selects it before the list acts, so a
  // click chooses the row it was made on, even with no frame between the
  // press and the release.
  int32_t OnMouseUp(int32_t x, int32_t y, uint32_t buttons) override;
  void Draw(int32_t present) override;
  void Erase(int32_t present) override;
  void SetShown(int32_t on, int32_t redraw) override;

  uint32_t cellsMarked = 0;             // the marks under the rectangle are cleared
  PopupMenuButton *menuButton = nullptr;  // the button that owns the list, if any

 private:
  void MarkCells(int32_t set);
};

using PopupCallback = void (*)(PopupMenuButton *button);

// The range-lie list of the settings menu: the second level of every popup
// button's key handling, null while there is none.
extern PopupList *gRangeLieMenu;

class PopupMenuButton : public ImageButton {
 public:
  // The list is made with the button as its menu button and the button's
  // owner as its screen; the ignored word is kept for the callers' shape.
  PopupMenuButton(JW_Handle font, int32_t listX, int32_t listY, int32_t listRows, uint32_t listStyle,
                  UiScreen *owner, uint16_t hotkey, uint32_t ignored, uint16_t id, uint16_t listKind,
                  uint32_t flags);
  ~PopupMenuButton() override;

  // False when the list could not be made.
  bool Valid() const { return list != nullptr; }
  bool IsOpen() const;
  void SetPopupOpen(int32_t open, int32_t redraw);
  // A top-level item; true when one was made.
  bool AddItem(const char *text, intptr_t userData);
  // 1 when the row holds an item (now selected), else 0.
  int32_t SelectRow(int32_t row);
  void SetItemAction(ListAction action);
  void SetOpenCallback(PopupCallback callback) { openCallback = callback; }
  void SetCloseCallback(PopupCallback callback) { closeCallback = callback; }

  int32_t OnMouseDown(int32_t x, int32_t y, uint32_t buttons) override;
  int32_t OnMouseUp(int32_t x, int32_t y, uint32_t buttons) override;
  int32_t OnKeyDown(uint32_t key) override;
  int32_t OnKeyUp(uint32_t key) override;
  int32_t MatchHotkey(uint32_t key) override;
  int32_t HitTest(int32_t x, int32_t y, uint32_t button) override;
  int32_t Update() override;
  void Draw(int32_t present) override;
  void Erase(int32_t present) override;
  void SetEnabled(int32_t on, int32_t redraw) override;
  void SetShown(int32_t on, int32_t redraw) override;
  // Enabled first, then shown.
  void SetActive(int32_t on, int32_t redraw) override;
  virtual void DrawButtonOnly(int32_t present);
  virtual void EraseButtonOnly(int32_t present);

  PopupList *list = nullptr;  // owned
  uint32_t takenByButton = 0;  // the last pointer event was the button's, not its list's
  PopupCallback openCallback = nullptr;
  PopupCallback closeCallback = nullptr;

 protected:
  bool ShownAndEnabled() const { return (flags_ & (kUiShown | kUiEnabled)) == (kUiShown | kUiEnabled); }
  bool ListTakesInput() const;
  // Puts another list in the old one's place (the old one is deleted).
  void ReplaceList(PopupList *replacement);
};
