// The scrolling list of the front-end screens: a linked tree of items shown
// as text rows, one row per item of every open branch, with expand and
// collapse boxes, a hover mark that follows the pointer, one selected item, a
// scroll bar drawn from art shared by every list, a shaded frame, per-item
// help and optional sorted insertion. Its action gets the selected item.
#pragma once

#include <algorithm>
#include <cstdint>

#include "gfx/shapes/brush.h"
#include "ui/generic_control.h"

class TreeListBox;
class SoundObject;

// Item flags.
enum : uint32_t { kItemExpanded = 1u << 0, kItemDisabled = 1u << 1, kItemAlert = 1u << 2 };

// List style bits.
enum : uint32_t {
  kListBottomAnchored = 1u << 0,
  kListSorted = 1u << 1,
  kListNoScrollBar = 1u << 2,
  kListNoShadow = 1u << 3,
  kListFullHeight = 1u << 5,
  kListFixedWidth = 1u << 6,
  kListNoFrame = 1u << 7,
  kListBarOnLeft = 1u << 8,
  kListNewDisabled = 1u << 9,
  kListUpHeld = 1u << 11,
  kListDownHeld = 1u << 12,
  kListThumbHeld = 1u << 13,
  kListTrackHeld = 1u << 14,
  kListHeldParts = kListUpHeld | kListDownHeld | kListThumbHeld | kListTrackHeld,
  kListHasChildren = 1u << 15,
};

// Control style bits of a list: item texts and help texts are private copies.
enum : uint32_t { kStyleOwnItemText = 1u << 3, kStyleOwnItemHelp = 1u << 9 };

// The default row colours.
inline constexpr uint32_t kListTextColour = 0xFF00308F, kListDisabledColour = 0xFF5B5B5B,
                          kListMarkedColour = 0xFFD40139, kListSelectedColour = 0xFF6C000E,
                          kListShadowColour = 0xFF9E9E9E, kListAlertColour = 0xFFFF0000,
                          kListAlertMarkedColour = 0xFFFF5050;

inline constexpr int32_t kListIndentStep = 12;   // pixels per tree level
inline constexpr uint32_t kListRepeatMs = 250;   // held scrolling repeats
inline constexpr int32_t kListMinThumb = 17;     // shortest thumb

struct TreeListItem : JW_MemObject {
  int32_t row = -1;                 // among the rows of all open branches; -1 in a closed branch
  char *text = nullptr;             // may be null when a copy failed: it reads as empty
  char *helpText = nullptr;
  intptr_t userData = 0;
  TreeListBox *list = nullptr;
  TreeListItem *next = nullptr;
  TreeListItem *firstChild = nullptr;
  uint32_t flags = 0;
  int32_t textX = 0;                // where the text was last drawn
  uint32_t highlight = 0;           // non-zero: drawn in the selected colour

  TreeListItem *AddChild(const char *text, intptr_t userData);
  // Makes the item the selection and scrolls it into view; no redraw.
  void Select();
  void SetEnabled(int32_t on);
  void SetHelpText(const char *text);
  void ToggleExpanded();
  JW_Rect *GetRowRect(JW_Rect *destination) const;
  const char *Text() const { return text ? text : ""; }
  bool Enabled() const { return !(flags & kItemDisabled); }
};

// Told when an item loses (0) or gains (1) the hover mark.
using ListMarkCallback = void (*)(int32_t on, TreeListItem *item);
using ListBackgroundCallback = void (*)(intptr_t context, const JW_Rect *rect, int32_t present);
// The list's action: the selected item, null without one.
using ListAction = int32_t (*)(TreeListItem *item);

class TreeListBox : public GenericControl {
 public:
  // Screens pass kind 12 (keys first while focused) and control style 8.
  TreeListBox(int32_t x, int32_t y, int32_t visibleRows, JW_Handle font, UiScreen *owner, uint32_t listStyle,
              uint16_t hotkey, uint16_t id, uint16_t kind, uint32_t flags, uint32_t controlStyle, int32_t rowGap);
  ~TreeListBox() override;

  // ---- items ----
  TreeListItem *AddItem(const char *text, intptr_t userData, TreeListItem *head);
  TreeListItem *AddItemAfter(const char *text, intptr_t userData, TreeListItem *after);
  TreeListItem *AddItemFirst(const char *text, intptr_t userData);
  TreeListItem *InsertSorted(const char *text, intptr_t userData, int32_t firstRow);
  void RemoveItem(TreeListItem *item);
  void Clear();

  TreeListItem *FindItem(int32_t row, TreeListItem *start = nullptr) const;
  TreeListItem *FindItemByText(const char *text, TreeListItem *start = nullptr) const;
  TreeListItem *FindItemByTextNoCase(const char *text, TreeListItem *start = nullptr) const;
  TreeListItem *FindItemByData(intptr_t userData, TreeListItem *start = nullptr) const;
  // The item whose next or first-child link is the given item.
  TreeListItem *FindParent(const TreeListItem *item, TreeListItem *start = nullptr) const;
  int32_t GetSelectedRow() const { return selected_ ? selected_->row : -1; }
  TreeListItem *GetMarkedItem() const { return marked_; }
  TreeListItem *Selected() const { return selected_; }
  TreeListItem *Items() const { return items_; }

  // ---- settings ----
  void SetOrigin(int32_t x, int32_t y);
  void SetWidth(int32_t width);
  void SetRowHeight(int32_t height);
  void SetColours(uint32_t text, uint32_t disabled, uint32_t marked, uint32_t selected);
  void ResetScroll();
  // Returns whether the list now shows its last row.
  bool ClampTop();
  void SetMarkedItem(TreeListItem *item);
  int32_t GetContentLeft() const;
  int32_t GetTextRight() const;
  void SetListAction(ListAction action);
  void Relayout();

  static void SetTrackEndArt(const char *top, const char *bottom);
  static void SetExpandArt(const char *expand, const char *collapse);
  static void SetThumbArt(const char *top, const char *middle, const char *bottom);
  static void SetTrackArt(const char *upper, const char *middle, const char *lower);
  // Living lists; the art lives while one does.
  static int32_t LiveCount();
  static const Brush &Art(int index);

  // ---- the control ----
  int32_t OnMouseDown(int32_t x, int32_t y, uint32_t buttons) override;
  int32_t OnMouseUp(int32_t x, int32_t y, uint32_t buttons) override;
  int32_t OnKeyDown(uint32_t key) override;
  int32_t Update() override;
  void Draw(int32_t present) override;
  void Erase(int32_t present) override;
  void OnStateChanged() override { Draw(0); }
  int32_t Fire() override;
  virtual void EraseBackground(int32_t present);
  // The scroll-bar part under a point (a held-part style bit), 0 for none.
  uint32_t ScrollBarHit(int32_t x, int32_t y) const;
  // The top row that puts the thumb under pointer y.
  int32_t ThumbToTopRow(int32_t y) const;

  TreeListItem *items_ = nullptr;
  int32_t listLeft_, listTop_, listRight_, listBottom_;
  JW_Handle listFont_;
  int32_t barLeft_ = 0, thumbTop_ = 0, barRight_ = 0, thumbBottom_ = 0;
  int32_t dragOffset_ = 0;
  uint32_t listStyle_;
  uint32_t disabledColour_ = kListDisabledColour, textColour_ = kListTextColour;
  uint32_t markedColour_ = kListMarkedColour, selectedColour_ = kListSelectedColour;
  uint32_t shadowColour_ = kListShadowColour;
  uint16_t shadowOffset_ = 2;
  int32_t itemCount_ = 0;
  int32_t totalRows_ = 0;
  int32_t visibleRows_;
  int32_t topRow_ = 0;
  TreeListItem *selected_ = nullptr;
  TreeListItem *marked_ = nullptr;
  int32_t rowHeight_ = 0;
  uint32_t scrollTick_ = 0;
  ListMarkCallback markCallback_ = nullptr;
  ListBackgroundCallback backgroundCallback_ = nullptr;
  intptr_t backgroundContext_ = 0;
  int32_t activateOnArrows_ = 0;
  SoundObject *expandSound_ = nullptr, *collapseSound_ = nullptr;
  int32_t rowGap_;
  JW_Rect frameRect_ = kUnsetRect;
  ListAction listAction_ = nullptr;

 private:
  friend struct TreeListItem;
  TreeListItem *NewItem(const char *text, intptr_t userData);
  char *CopyText(const char *text) const;
  void DeleteItemChain(TreeListItem *item);
  void DrawItems(TreeListItem *item, int32_t indent);
  void DrawScrollBar();
  void SelectFont(uint32_t colour) const;
  // At least a pixel, so that a list without a font still maps points to rows.
  int32_t RowStep() const { return std::max(rowHeight_ + rowGap_, 1); }
  int32_t BarWidth() const;
  int32_t TrackStart() const;
  int32_t TrackEnd() const;
  bool ShowsBar() const;
  int32_t MaxTop() const { return totalRows_ > visibleRows_ ? totalRows_ - visibleRows_ : 0; }
  void ScrollTo(int32_t top);
  // Numbers the rows and sizes the list; with an item just inserted only
  // that item's text is measured.
  void Layout(const TreeListItem *added);

  int32_t widest_ = 0;  // the widest text with its indent, as last measured
};

// A text's place in a sorted list: byte order, null as empty.
int CompareItemText(const char *a, const char *b);
int CompareItemTextNoCase(const char *a, const char *b);
