/*
 * Keeps a tree of text items, linked by next and firstChild, and shows its open branches as a
 * scrolling list. Adding, removing or toggling items runs Layout, which numbers the open rows and
 * fits the rectangle; drawing and input then work with those numbers and topRow_, the first row in
 * view. A press stores the scroll-bar part hit as a bit in listStyle_, Update acts on it while the
 * button is held, and the release chooses a row if no part was held. Hit testing relies on the bar
 * and thumb positions recorded by the last DrawScrollBar. The live lists share one set of
 * pictures.
 */
#include "ui/controls/tree_list_box.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "audio/sound_object.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/cursor.h"
#include "sys/appstate.h"
#include "sys/frame_due.h"
#include "ui/dialog.h"
#include "ui/ui_thread_check.h"

namespace {

// The shared scroll-bar art, in the order of the loaders.
enum ArtIndex {
  kTrackTopCap,
  kTrackBottomCap,
  kTrackUpperEnd,
  kTrackMiddle,
  kTrackLowerEnd,
  kThumbTop,
  kThumbMiddle,
  kThumbBottom,
  kExpandBox,
  kCollapseBox,
  kArtCount
};

Brush gArt[kArtCount];
int32_t gLiveLists = 0;

int32_t W(int i) { return gArt[i].valid ? gArt[i].width : 0; }
int32_t H(int i) { return gArt[i].valid ? gArt[i].height : 0; }

void LoadArt(int i, const char *name) {
  if (gArt[i].valid) BrushFree(&gArt[i]);
  gArt[i] = Brush{};
  if (!name || !*name) return;
  if (BrushLoad(&gArt[i], MainArchive(), name, 0, 0, 0, 0) != kBrushOk) gArt[i] = Brush{};
}

void FreeArt() {
  for (Brush &b : gArt) {
    if (b.valid) BrushFree(&b);
    b = Brush{};
  }
}

void DrawArt(int i, int32_t x, int32_t y) {
  if (gArt[i].valid && gArt[i].width > 0 && gArt[i].height > 0) BrushDrawAt(&gArt[i], &gPageWorlds[gWorkPage], x, y);
}

// Depth first: an item, its children, then its next sibling; closed branches included.
template <class Pred>
TreeListItem *Walk(TreeListItem *item, Pred &&pred) {
  // The loop also runs over the later siblings of the item it starts from, so a search is wider
  // than one item's subtree.
  for (; item; item = item->next) {
    if (pred(item)) return item;
    if (TreeListItem *found = Walk(item->firstChild, pred)) return found;
  }
  return nullptr;
}

bool Inside(const TreeListItem *item, const TreeListItem *root) {
  if (!item) return false;
  return Walk(root->firstChild, [item](TreeListItem *i) { return i == item; }) != nullptr;
}

int32_t CountChildren(const TreeListItem *item) {
  int32_t n = 0;
  for (const TreeListItem *c = item->firstChild; c; c = c->next) ++n;
  return n;
}

int32_t TrampolineAction(GenericControl *control) { return static_cast<TreeListBox *>(control)->Fire(); }

}  // namespace

// Null compares as an empty text. The byte order puts capitals before small letters: "Zoe" comes
// before "adam" here but after it in CompareItemTextNoCase.
int CompareItemText(const char *a, const char *b) { return std::strcmp(a ? a : "", b ? b : ""); }
int CompareItemTextNoCase(const char *a, const char *b) { return strcasecmp(a ? a : "", b ? b : ""); }

// ---- items ------------------------------------------------------------------------------

TreeListItem *TreeListItem::AddChild(const char *t, intptr_t data) { return list->AddItem(t, data, this); }

void TreeListItem::Select() {
  TreeListBox &l = *list;
  l.selected_ = this;
  int32_t d = row - l.topRow_;
  if (d > 0 && d < l.visibleRows_) return;
  // Scrolls just far enough: with top row 0 and 5 rows in view, row 7 gives d = 7 + 1 - 5 = 3, so
  // rows 3 to 7 show. A row above the view keeps its negative d and becomes the top row. Nothing
  // is drawn here.
  if (d >= l.visibleRows_) d = d + 1 - l.visibleRows_;
  if (d == 0) return;
  l.topRow_ = std::clamp(l.topRow_ + d, 0, l.MaxTop());
}

void TreeListItem::SetEnabled(int32_t on) {
  if (on) {
    flags &= ~kItemDisabled;
    return;
  }
  flags |= kItemDisabled;
  if (list->selected_ == this) list->selected_ = nullptr;
}

void TreeListItem::SetHelpText(const char *t) {
  // With kStyleOwnItemHelp the item holds a copy that DeleteItemChain frees; otherwise the pointer
  // is borrowed and must outlive the item.
  if (list->style_ & kStyleOwnItemHelp) {
    if (helpText) JW_MemFreePtr(helpText);
    helpText = list->CopyText(t);
  } else {
    helpText = const_cast<char *>(t);
  }
}

void TreeListItem::ToggleExpanded() {
  if (!firstChild) return;
  flags ^= kItemExpanded;
  TreeListBox &l = *list;
  const int32_t children = CountChildren(this);
  // Scrolls to bring the direct children into view. With 10 rows in view, top row 0 and 4 children
  // under row 8, the top becomes 8 - 10 + 4 + 1 = 3 and rows 3 to 12 show. With 20 children the
  // item itself becomes the top row.
  if ((flags & kItemExpanded) && row - l.topRow_ + children > l.visibleRows_ - 1)
    l.topRow_ = std::min(row - l.visibleRows_ + children + 1, row);
  l.Relayout();
}

JW_Rect *TreeListItem::GetRowRect(JW_Rect *d) const {
  const TreeListBox &l = *list;
  d->left = l.rect_.left;
  d->right = l.rect_.right;
  d->top = l.listTop_ + (row - l.topRow_) * l.RowStep();
  d->bottom = d->top + l.RowStep();
  return d;
}

// ---- the list ---------------------------------------------------------------------------

TreeListBox::TreeListBox(int32_t x, int32_t y, int32_t visibleRows, JW_Handle font, UiScreen *owner,
                         uint32_t listStyle, uint16_t hotkey, uint16_t id, uint16_t kind, uint32_t flags,
                         uint32_t controlStyle, int32_t rowGap)
    : GenericControl(owner, hotkey, id, kind, flags, controlStyle, nullptr),
      listLeft_(x),
      listTop_(y),
      listRight_(x),
      listBottom_(y),
      listFont_(font),
      listStyle_(listStyle),
      visibleRows_(visibleRows),
      rowGap_(rowGap) {
  // The first list loads the shared pictures, and does so before Relayout, which needs their
  // widths.
  if (gLiveLists++ == 0) {
    SetTrackEndArt("track-t.fsh", "track-b.fsh");
    SetExpandArt("plus.fsh", "minus.fsh");
    SetThumbArt("thumb-t.fsh", "thumb-m.fsh", "thumb-b.fsh");
    SetTrackArt("", "track-m.fsh", "");
  }
  expandSound_ = GetMenuSound(6);
  collapseSound_ = GetMenuSound(4);
  ResetScroll();
  totalRows_ = (listStyle_ & kListFullHeight) ? visibleRows_ : 0;
  shadowOffset_ = (listStyle_ & kListNoShadow) ? 0 : 2;
  shadowColour_ = kListShadowColour;
  // The line height is that of the selected font, and SelectFont needs the shadow fields set
  // above.
  SelectFont(kListTextColour);
  rowHeight_ = FnpLineHeight();
  Relayout();
  SetColours(0, 0, 0, 0);
  clickSound_ = GetMenuSound(0);
}

TreeListBox::~TreeListBox() {
  if (--gLiveLists == 0) FreeArt();
  DeleteItemChain(items_);
  items_ = nullptr;
}

int32_t TreeListBox::LiveCount() { return gLiveLists; }
const Brush &TreeListBox::Art(int index) { return gArt[index]; }

void TreeListBox::SetTrackEndArt(const char *top, const char *bottom) {
  LoadArt(kTrackTopCap, top);
  LoadArt(kTrackBottomCap, bottom);
}
// The widths of these boxes and of the track enter listRight_ in Layout, so a list already laid
// out follows a change only at its next Relayout.
void TreeListBox::SetExpandArt(const char *expand, const char *collapse) {
  LoadArt(kExpandBox, expand);
  LoadArt(kCollapseBox, collapse);
}
void TreeListBox::SetThumbArt(const char *top, const char *middle, const char *bottom) {
  LoadArt(kThumbTop, top);
  LoadArt(kThumbMiddle, middle);
  LoadArt(kThumbBottom, bottom);
}
void TreeListBox::SetTrackArt(const char *upper, const char *middle, const char *lower) {
  LoadArt(kTrackUpperEnd, upper);
  LoadArt(kTrackMiddle, middle);
  LoadArt(kTrackLowerEnd, lower);
}

char *TreeListBox::CopyText(const char *text) const {
  if (!text) return nullptr;
  const size_t n = std::strlen(text) + 1;
  char *copy = static_cast<char *>(JW_MemTryAllocPtr(static_cast<uint32_t>(n), 0));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

TreeListItem *TreeListBox::NewItem(const char *text, intptr_t userData) {
  // The same style bit decides in DeleteItemChain whether the text is freed, so it must not change
  // while items exist.
  char *copy = (style_ & kStyleOwnItemText) ? CopyText(text) : const_cast<char *>(text);
  auto *item = new TreeListItem;
  item->list = this;
  item->userData = userData;
  item->text = copy;
  if (listStyle_ & kListNewDisabled) item->flags |= kItemDisabled;
  ++itemCount_;
  return item;
}

void TreeListBox::DeleteItemChain(TreeListItem *item) {
  while (item) {
    // Saved before the item is deleted. The whole chain goes, later siblings included, so a caller
    // removing one item has to cut its next link first.
    TreeListItem *next = item->next;
    DeleteItemChain(item->firstChild);
    if (style_ & kStyleOwnItemText) JW_MemFreePtr(item->text);
    if (style_ & kStyleOwnItemHelp) JW_MemFreePtr(item->helpText);
    delete item;
    --itemCount_;
    item = next;
  }
}

TreeListItem *TreeListBox::AddItem(const char *text, intptr_t userData, TreeListItem *parent) {
  TreeListItem *item = NewItem(text, userData);
  TreeListItem **link = parent ? &parent->firstChild : &items_;
  // Sorting is among siblings only. An equal text is passed over, so the new item lands behind it:
  // adding "b" to a, b, c gives a, b, new b, c.
  if (listStyle_ & kListSorted) {
    while (*link && CompareItemText((*link)->text, item->text) <= 0) link = &(*link)->next;
  } else {
    while (*link) link = &(*link)->next;
  }
  item->next = *link;
  *link = item;
  Layout(item);
  return item;
}

TreeListItem *TreeListBox::AddItemAfter(const char *text, intptr_t userData, TreeListItem *after) {
  if (!after) return AddItemFirst(text, userData);
  TreeListItem *item = NewItem(text, userData);
  item->next = after->next;
  after->next = item;
  Layout(item);
  return item;
}

TreeListItem *TreeListBox::AddItemFirst(const char *text, intptr_t userData) {
  TreeListItem *item = NewItem(text, userData);
  item->next = items_;
  items_ = item;
  Layout(item);
  return item;
}

// Compares by open row, leaving the rows before firstRow where they are. With "Back", "adam",
// "Zoe" and firstRow 1, "Mia" passes "adam", stops at "Zoe" and goes in after "adam". If no row
// comes before it, after is null and the item becomes the first.
TreeListItem *TreeListBox::InsertSorted(const char *text, intptr_t userData, int32_t firstRow) {
  TreeListItem *after = firstRow > 0 ? FindItem(firstRow - 1) : nullptr;
  for (int32_t row = std::max(firstRow, 0);; ++row) {
    TreeListItem *item = FindItem(row);
    if (!item || CompareItemTextNoCase(item->text, text) > 0) break;
    after = item;
  }
  return AddItemAfter(text, userData, after);
}

void TreeListBox::RemoveItem(TreeListItem *item) {
  if (!item) return;
  // The selection moves to the next enabled sibling, or else back along the links FindParent
  // follows until an enabled item turns up.
  if (item == selected_) {
    TreeListItem *candidate = item->next;
    while (candidate && !candidate->Enabled()) candidate = candidate->next;
    if (!candidate) {
      candidate = FindParent(item);
      while (candidate && !candidate->Enabled()) candidate = FindParent(candidate);
    }
    selected_ = nullptr;
    if (candidate) candidate->Select();
  }
  // Pointers into the doomed branch are cleared while it can still be walked.
  if (Inside(selected_, item)) selected_ = nullptr;
  if (Inside(marked_, item)) marked_ = nullptr;
  if (TreeListItem *before = FindParent(item)) {
    if (before->next == item)
      before->next = item->next;
    else
      before->firstChild = item->next;
  } else if (items_ == item) {
    items_ = item->next;
  }
  if (marked_ == item) marked_ = nullptr;
  // Keeps DeleteItemChain from taking the later siblings too.
  item->next = nullptr;
  DeleteItemChain(item);
  if (!items_) ResetScroll();
  Relayout();
}

void TreeListBox::Clear() {
  DeleteItemChain(items_);
  items_ = nullptr;
  ResetScroll();
  Relayout();
}

// Items in closed branches share row -1, so only a row from 0 up names a single item. The search
// covers start, its branch and its later siblings, or the whole list when start is null.
TreeListItem *TreeListBox::FindItem(int32_t row, TreeListItem *start) const {
  return Walk(start ? start : items_, [row](TreeListItem *i) { return i->row == row; });
}
TreeListItem *TreeListBox::FindItemByText(const char *text, TreeListItem *start) const {
  return Walk(start ? start : items_, [text](TreeListItem *i) { return CompareItemText(i->text, text) == 0; });
}
TreeListItem *TreeListBox::FindItemByTextNoCase(const char *text, TreeListItem *start) const {
  return Walk(start ? start : items_, [text](TreeListItem *i) { return CompareItemTextNoCase(i->text, text) == 0; });
}
TreeListItem *TreeListBox::FindItemByData(intptr_t userData, TreeListItem *start) const {
  return Walk(start ? start : items_, [userData](TreeListItem *i) { return i->userData == userData; });
}
// Finds the item whose link leads to this one: the previous sibling, or the parent for a first
// child. In a search of the whole list the head item gives null.
TreeListItem *TreeListBox::FindParent(const TreeListItem *item, TreeListItem *start) const {
  return Walk(start ? start : items_, [item](TreeListItem *i) { return i->next == item || i->firstChild == item; });
}

// ---- settings ---------------------------------------------------------------------------

void TreeListBox::SetOrigin(int32_t x, int32_t y) {
  listLeft_ = x;
  listTop_ = y;
  Relayout();
}

void TreeListBox::SetWidth(int32_t width) {
  listRight_ = listLeft_ + width;
  listStyle_ |= kListFixedWidth;
  Relayout();
}

void TreeListBox::SetRowHeight(int32_t height) {
  rowHeight_ = height;
  Relayout();
}

void TreeListBox::SetColours(uint32_t text, uint32_t disabled, uint32_t marked, uint32_t selected) {
  textColour_ = text ? text : kListTextColour;
  disabledColour_ = disabled ? disabled : kListDisabledColour;
  markedColour_ = marked ? marked : kListMarkedColour;
  selectedColour_ = selected ? selected : kListSelectedColour;
}

// Called when no items are left: the count restarts, and the marked item is dropped without a call
// to markCallback_.
void TreeListBox::ResetScroll() {
  itemCount_ = 0;
  topRow_ = 0;
  selected_ = nullptr;
  marked_ = nullptr;
  scrollTick_ = 0;
}

bool TreeListBox::ClampTop() {
  topRow_ = std::max(std::min(topRow_, totalRows_ - visibleRows_), 0);
  // True when the last row is in view: with 20 rows and 8 in view the top stays within 0 to 12,
  // and only 12 gives true.
  return topRow_ + visibleRows_ >= totalRows_;
}

void TreeListBox::SetMarkedItem(TreeListItem *item) {
  // The callback hears of the old mark while marked_ still holds it, then of the new one; either
  // item may be null.
  if (markCallback_) markCallback_(0, marked_);
  marked_ = item;
  if (markCallback_) markCallback_(1, item);
}

int32_t TreeListBox::BarWidth() const { return W(kTrackMiddle); }
bool TreeListBox::ShowsBar() const {
  if (listStyle_ & kListNoScrollBar) return false;
  return items_ || (listStyle_ & (kListFullHeight | kListFixedWidth)) == (kListFullHeight | kListFixedWidth);
}
int32_t TreeListBox::TrackStart() const { return listTop_ + H(kTrackTopCap); }
int32_t TreeListBox::TrackEnd() const { return listBottom_ - H(kTrackBottomCap); }

int32_t TreeListBox::GetContentLeft() const {
  return listLeft_ + ((listStyle_ & kListBarOnLeft) && ShowsBar() ? BarWidth() + 10 : 0);
}

int32_t TreeListBox::GetTextRight() const {
  return (listStyle_ & kListNoScrollBar) ? listRight_ : listRight_ - BarWidth();
}

void TreeListBox::SetListAction(ListAction action) {
  listAction_ = action;
  action_ = action ? TrampolineAction : nullptr;
}

void TreeListBox::SelectFont(uint32_t colour) const {
  FnpSetFont(listFont_, &gPageWorlds[gWorkPage], kFnpLeft, colour, 1, 0, shadowOffset_, shadowColour_);
}

void TreeListBox::Relayout() { Layout(nullptr); }

void TreeListBox::Layout(const TreeListItem *added) {
  listStyle_ &= ~kListHasChildren;
  SelectFont(textColour_);
  // An insert changes no other text: only the new one is measured, so that
  // filling a long list does not measure every text again for each name.
  if (!added) widest_ = 0;
  int32_t rows = 0;
  auto walk = [&](auto &&self, TreeListItem *item, int32_t level, bool open) -> void {
    for (; item; item = item->next) {
      if (!added || item == added)
        widest_ = std::max(widest_, FnpTextWidth(item->Text(), 0) + kListIndentStep * level);
      // Only rows whose ancestors are all expanded are counted. For a closed A with child a1,
      // followed by B, A gets 0, a1 gets -1 and B gets 1.
      item->row = open ? rows++ : -1;
      if (item->firstChild) {
        listStyle_ |= kListHasChildren;
        self(self, item->firstChild, level + 1, open && (item->flags & kItemExpanded));
      }
    }
  };
  walk(walk, items_, 0, true);
  if (!(listStyle_ & kListFixedWidth)) {
    listRight_ = listLeft_ + 10 + widest_;
    if (listStyle_ & kListHasChildren) listRight_ += W(kExpandBox) + 2;
    if (!(listStyle_ & kListNoScrollBar)) listRight_ += BarWidth() + 5;
  }
  totalRows_ = (listStyle_ & kListFullHeight) ? std::max(rows, visibleRows_) : rows;
  const int32_t shown = std::min(totalRows_, visibleRows_);
  // Anchored at the bottom, the list grows upward and its top moves; otherwise the top stays.
  if (listStyle_ & kListBottomAnchored)
    listTop_ = listBottom_ - RowStep() * shown - 2;
  else
    listBottom_ = listTop_ + RowStep() * shown + 2;
  const bool barLeft = (listStyle_ & kListBarOnLeft) && ShowsBar();
  rect_ = {listLeft_ - 5, listTop_ - 5, listRight_ + (barLeft ? 10 : 0), listBottom_ + 5};
  if (!(listStyle_ & kListNoFrame)) rect_ = {rect_.left - 6, rect_.top - 6, rect_.right + 6, rect_.bottom + 6};
}

// ---- drawing ----------------------------------------------------------------------------

void TreeListBox::Erase(int32_t present) {
  if (backgroundCallback_)
    EraseBackground(0);
  else
    GenericControl::Erase(present);
}

void TreeListBox::EraseBackground(int32_t present) {
  if (backgroundCallback_) backgroundCallback_(backgroundContext_, &rect_, present);
}

void TreeListBox::Draw(int32_t present) {
  if (!(flags_ & kUiShown)) return;
  UiCheckOwner();
  Erase(0);
  if (!items_ && (listStyle_ & (kListFullHeight | kListFixedWidth)) != (kListFullHeight | kListFixedWidth)) return;
  if (!(listStyle_ & kListNoFrame)) {
    frameRect_ = {rect_.left + 5, rect_.top + 5, rect_.right - 5, rect_.bottom - 5};
    DrawShadedFrame(&frameRect_, 5, 0, &gPageWorlds[gWorkPage], nullptr);
  }
  DrawScrollBar();
  DrawItems(items_, 0);
  if (present) JW_UpdateScreen();
}

void TreeListBox::DrawItems(TreeListItem *item, int32_t indent) {
  const bool active = IsActive() != 0;
  for (; item; item = item->next) {
    const int32_t at = item->row - topRow_;
    if (item->row >= 0 && at >= 0 && at < visibleRows_) {
      const int32_t rowTop = listTop_ + at * RowStep();
      const int32_t left = GetContentLeft() + indent;
      if (item->firstChild) DrawArt((item->flags & kItemExpanded) ? kCollapseBox : kExpandBox, left, rowTop);
      // One item with children indents the texts of all rows, so they stay in line with or without
      // a box.
      const int32_t offset = (listStyle_ & kListHasChildren) ? W(kExpandBox) + 2 : 0;
      const bool alert = (item->flags & kItemAlert) != 0;
      uint32_t colour;
      // The first match decides. Where kListNewDisabled makes items disabled by default, that
      // state does not grey them, but neither are they shown as marked.
      if (!item->Enabled() && !(listStyle_ & kListNewDisabled))
        colour = disabledColour_;
      else if (!active)
        colour = disabledColour_;
      else if (item->highlight || item == selected_)
        colour = selectedColour_;
      else if (item == marked_ && !(listStyle_ & kListNewDisabled))
        colour = alert ? kListAlertMarkedColour : markedColour_;
      else
        colour = alert ? kListAlertColour : textColour_;
      SelectFont(colour);
      // OnMouseUp finds the expand box by this position, so it must match what was drawn last.
      item->textX = left + offset;
      FnpDrawText(item->textX, rowTop, item->Text());
      const JW_Rect dirty{left, rowTop, GetTextRight(), rowTop + RowStep()};
      JW_AddDirtyRect(&dirty);
    }
    // Tested outside the visibility check: children can be in view while their parent is scrolled
    // off.
    if (item->flags & kItemExpanded) DrawItems(item->firstChild, indent + kListIndentStep);
  }
}

void TreeListBox::DrawScrollBar() {
  if (!(flags_ & kUiShown) || !ShowsBar()) return;
  const int32_t barWidth = BarWidth();
  if (listStyle_ & kListBarOnLeft) {
    barLeft_ = listLeft_;
    barRight_ = listLeft_ + barWidth;
  } else {
    barLeft_ = listRight_ - barWidth;
    barRight_ = listRight_;
  }
  const int32_t start = TrackStart(), end = TrackEnd(), length = end - start;
  const int32_t middle = H(kTrackMiddle);
  // Fills downward from below the upper end. With 100 to fill and pieces of 40 they go at 0, 40
  // and 80 and the last runs 20 too far, so the lower end and cap are drawn after it. The test on
  // middle prevents an endless loop when there is no picture.
  for (int32_t fill = length - H(kTrackUpperEnd) - H(kTrackLowerEnd); fill > 0 && middle > 0; fill -= middle)
    DrawArt(kTrackMiddle, barLeft_, end - H(kTrackLowerEnd) - fill);
  DrawArt(kTrackLowerEnd, barLeft_, end - H(kTrackLowerEnd));
  DrawArt(kTrackUpperEnd, barLeft_, start);
  DrawArt(kTrackTopCap, barLeft_, listTop_);
  DrawArt(kTrackBottomCap, barLeft_, end);

  // The thumb's share of the track is the share of rows in view: 10 of 40 rows on a track of 100
  // give 25.
  int32_t thumb = totalRows_ > 0 ? std::min(totalRows_, visibleRows_) * length / totalRows_ : length;
  int32_t top = 0;
  if (totalRows_ > visibleRows_) {
    if (listStyle_ & kListThumbHeld) {
      int16_t mx = 0, my = 0;
      JW_GetMousePos(&mx, &my);
      // While dragged, the thumb follows the pointer smoothly instead of jumping with the rows;
      // dragOffset_ keeps the grabbed point under it.
      top = my - dragOffset_;
    } else {
      // With a track of 100, a thumb of 25 and 10 of 40 rows in view, top row 15 gives 75 * 15 /
      // 30 = 37 below the start.
      top = (length - thumb) * topRow_ / (totalRows_ - visibleRows_) + start;
    }
  }
  thumb = std::max(thumb, kListMinThumb);
  top = std::max(top, start);
  if (top + thumb > end) top = end - thumb;
  thumbTop_ = top;
  thumbBottom_ = top + thumb;
  const int32_t x = barLeft_ + (barWidth - W(kThumbMiddle)) / 2;
  const int32_t thumbMiddle = H(kThumbMiddle);
  for (int32_t fill = thumb - H(kThumbTop) - H(kThumbBottom); fill > 0 && thumbMiddle > 0; fill -= thumbMiddle)
    DrawArt(kThumbMiddle, x, thumbBottom_ - H(kThumbBottom) - fill);
  DrawArt(kThumbBottom, x, thumbBottom_ - H(kThumbBottom));
  DrawArt(kThumbTop, x, thumbTop_);
  const JW_Rect dirty{barLeft_, start, barRight_, end};
  JW_AddDirtyRect(&dirty);
}

// ---- input ------------------------------------------------------------------------------

uint32_t TreeListBox::ScrollBarHit(int32_t x, int32_t y) const {
  if (!ShowsBar()) return 0;
  if (y < listTop_ || y > listBottom_ || x < barLeft_ || x > barRight_) return 0;
  if (y <= TrackStart()) return kListUpHeld;
  if (y >= TrackEnd()) return kListDownHeld;
  if (y < thumbTop_) return kListTrackHeld;
  if (y < thumbBottom_) return kListThumbHeld;
  return kListTrackHeld;
}

int32_t TreeListBox::ThumbToTopRow(int32_t y) const {
  const int32_t travel = (TrackEnd() - TrackStart()) - (thumbBottom_ - thumbTop_);
  // A thumb as long as its track cannot move: the top row stays.
  if (travel <= 0) return topRow_;
  const int32_t y0 = TrackStart() + dragOffset_;
  const int32_t span = totalRows_ - visibleRows_;
  // The reverse of the thumb placement, rounded to the nearest row: travel 75, span 30 and 39
  // pixels down give (37 + 1170) / 75 = 16. The 64-bit product keeps a very long list from
  // overflowing.
  const int32_t row = static_cast<int32_t>((travel / 2 + int64_t{span} * std::clamp(y - y0, 0, travel)) / travel);
  return std::clamp(row, 0, std::max(span, 0));
}

void TreeListBox::ScrollTo(int32_t top) {
  top = std::clamp(top, 0, MaxTop());
  if (top == topRow_) return;
  topRow_ = top;
  Draw(0);
  scrollTick_ = gFrameTick;
}

int32_t TreeListBox::OnMouseDown(int32_t x, int32_t y, uint32_t buttons) {
  if (!GenericControl::OnMouseDown(x, y, buttons)) return 0;
  const uint32_t part = ScrollBarHit(x, y);
  listStyle_ |= part;
  if (part == kListThumbHeld) dragOffset_ = y - thumbTop_;
  return 1;
}

int32_t TreeListBox::OnMouseUp(int32_t x, int32_t y, uint32_t) {
  if (!HasFocus()) return 0;
  pressed_ = 0;
  inside_ = 0;
  // A release outside chooses nothing; held bits left set here are cleared by the next Update.
  if (!JW_PtInRect(x, y, &rect_)) {
    SetFocus(0);
    return 0;
  }
  // Division truncates towards zero, so without the test on listTop_ a point just above the list
  // would hit the top row.
  TreeListItem *item = y >= listTop_ ? FindItem((y - listTop_) / RowStep() + topRow_) : nullptr;
  if (item && !item->Enabled()) return 1;
  // Left of the text lies the expand box, where a click opens or closes the branch without
  // choosing the item.
  if (item && item->firstChild && x < item->textX && x > item->textX - W(kExpandBox) - 2) {
    item->ToggleExpanded();
    if (ClickSoundsOn()) {
      SoundObject *sound = (item->flags & kItemExpanded) ? expandSound_ : collapseSound_;
      if (sound) sound->Play();
    }
    Draw(0);
    return 1;
  }
  if (item) {
    // The row under the release is the one chosen: a click quicker than a
    // frame leaves no frame to follow the pointer, and the row selected
    // before (a list's current choice) would be fired in its place. A
    // release that ends a press on the scroll bar (an arrow, the thumb or
    // the track) only scrolled: it chooses no row, not even the one beside
    // the arrow (a club taken out of the bag by a click on its arrow).
    if (!(listStyle_ & kListHeldParts)) {
      if (item != selected_) item->Select();
      Activate(0);
    }
  } else if (!(listStyle_ & kListHeldParts)) {
    selected_ = nullptr;
  }
  Draw(0);
  listStyle_ &= ~kListHeldParts;
  return 1;
}

int32_t TreeListBox::OnKeyDown(uint32_t key) {
  if (!HasFocus()) return 0;
  // Without a selection the keys go on from the marked row, and without either from the top row in
  // view, which is itself tried first.
  const int32_t current = selected_ ? selected_->row : marked_ ? marked_->row : -1;
  if (key == kUiKeyEnter) {
    if (!(listStyle_ & (kListThumbHeld | kListTrackHeld))) {
      button_ |= 16;
      Activate(0);
    }
    return 0;
  }
  if (key != kUiKeyUp && key != kUiKeyDown) return 0;
  const int32_t step = key == kUiKeyUp ? -1 : 1;
  TreeListItem *found = nullptr;
  // Disabled rows are stepped over: from row 3 with row 4 disabled, Down reaches 5. At either end
  // of the list the selection stays.
  for (int32_t row = current >= 0 ? current + step : topRow_; row >= 0 && row < totalRows_; row += step) {
    TreeListItem *item = FindItem(row);
    if (item && item->Enabled()) {
      found = item;
      break;
    }
  }
  if (found) {
    found->Select();
    button_ = 0;
    if (activateOnArrows_) Activate(0);
    Draw(0);
  }
  return 1;
}

int32_t TreeListBox::Update() {
  const char *ownHelp = helpText_;
  int16_t mx = 0, my = 0;
  JW_GetMousePos(&mx, &my);
  const int32_t x = mx, y = my;
  const uint32_t now = gFrameTick;
  if (IsActive() && pressed_ && gMouseButtonDown) {
    FrameDueSoon();  // held: the list scrolls and follows the pointer on the clock
    // An arrow or the track repeats only while the pointer is still on the pressed part. The track
    // moves by one row less than a view, 8 rows in view taking the top from 0 to 7, and stops once
    // the thumb reaches the pointer.
    if (const uint32_t held = listStyle_ & kListHeldParts) {
      if (held == kListThumbHeld) {
        if (totalRows_ > visibleRows_) ScrollTo(ThumbToTopRow(y));
      } else if (ScrollBarHit(x, y) == held && now - scrollTick_ >= kListRepeatMs) {
        if (held == kListUpHeld)
          ScrollTo(topRow_ - 1);
        else if (held == kListDownHeld)
          ScrollTo(topRow_ + 1);
        else if (totalRows_ > visibleRows_ && y >= thumbBottom_)
          ScrollTo(topRow_ + visibleRows_ - 1);
        else if (totalRows_ > visibleRows_ && y < thumbTop_)
          ScrollTo(topRow_ - visibleRows_ + 1);
      }
    } else {
      int32_t row = -1;
      bool skip = false;
      if (JW_PtInRect(x, y, &rect_)) {
        row = (y - listTop_) / RowStep() + topRow_;
        if (y < listTop_) row = topRow_ - 1;
        TreeListItem *item = FindItem(row);
        // Over an expand box the press must not select, so that the click can only toggle the
        // branch.
        skip = item && item->firstChild && x - listLeft_ <= W(kExpandBox);
      } else {
        const int32_t selected = GetSelectedRow();
        const int32_t first = topRow_, last = topRow_ + visibleRows_ - 1;
        const bool below = y > listBottom_, above = y < listTop_;
        // With the pointer above or below, a selection inside the view first jumps to the edge row
        // on that side; from the edge it then moves one row per repeat interval, and Select
        // scrolls along.
        if (selected > first && selected < last) {
          row = below ? last : above ? first : selected;
        } else if ((below || above) && now - scrollTick_ >= kListRepeatMs) {
          row = selected < 0 ? topRow_ : selected + (below ? 1 : -1);
        }
      }
      if (!skip && row != -1 && totalRows_ > 0) {
        row = std::clamp(row, 0, totalRows_ - 1);
        TreeListItem *item = FindItem(row);
        if (item && item->Enabled() && item != selected_) {
          item->Select();
          Draw(0);
          scrollTick_ = now;
        }
      }
    }
  } else {
    pressed_ = 0;
    listStyle_ &= ~kListHeldParts;
    TreeListItem *mark = marked_;
    const bool overRows = (listStyle_ & kListBarOnLeft) ? x > barRight_ : x < listRight_;
    if (JW_PtInRect(x, y, &rect_) && overRows) {
      mark = y >= listTop_ ? FindItem((y - listTop_) / RowStep() + topRow_) : nullptr;
    } else if (!HasFocus()) {
      // With the focus kept, the mark stays instead, so that the arrow keys can go on from it.
      mark = nullptr;
    }
    if (mark != marked_) {
      SetMarkedItem(mark);
      Draw(0);
    }
    if (!UpdatePending()) return 0;
  }
  // The marked item's help stands in for the list's own only during the popup call, and only if
  // the list has help itself.
  if (marked_ && marked_->helpText && helpText_ && HasFocus()) helpText_ = marked_->helpText;
  ShowPopupHelp(&rect_, HasFocus());
  helpText_ = ownHelp;
  return 1;
}

int32_t TreeListBox::Fire() {
  HidePopupHelp();
  // The item passed is null when nothing is selected, and the action has to allow for that.
  return listAction_ ? listAction_(selected_) : 0;
}
