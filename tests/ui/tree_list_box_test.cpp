// The tree/list box: sorted insertion, removal and the selection it leaves,
// opening branches, keys, the held mouse over the rows and the scroll bar,
// the thumb's size and travel, the row geometry and the shared art.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/winmain.h"
#include "gfx/font/fnp.h"
#include "support/png_image.h"
#include "ui/controls/control_panel.h"
#include "ui/controls/push_button.h"
#include "ui/controls/tree_list_box.h"
#include "ui_display_fixture.h"

namespace {

// Checks the list box in two ways. Most tests build a list without a screen, call its handlers and
// Update directly, and read its fields; the last one puts a list and a panel on a screen and
// drives them with posted messages, one frame at a time. Picked stands in for the list's action
// and leaves its count and item in two globals that SetUp clears. Thumb, arrow and text positions
// are read after a Draw, and time passes when a test advances the clock.
int32_t gFired = 0;
TreeListItem *gFiredItem = nullptr;
int32_t Picked(TreeListItem *item) {
  ++gFired;
  gFiredItem = item;
  return 0;
}
int32_t Nothing(GenericControl *) { return 0; }

// Lists made by a test are locals of its body, so they are gone before TearDown frees the font
// they were given.
class List : public uitest::OnDisplay {
 protected:
  void SetUp() override {
    uitest::OnDisplay::SetUp();
    ASSERT_EQ(FnpLoadFont(&font_, &gFontsSpec, "aurora10.ffn", 0), 0);
    gFired = 0;
    gFiredItem = nullptr;
  }
  void TearDown() override {
    FnpFreeFont(&font_);
    uitest::OnDisplay::TearDown();
  }
  std::unique_ptr<TreeListBox> Make(int32_t visible, uint32_t listStyle = 0, int32_t gap = 0) {
    auto list = std::make_unique<TreeListBox>(100, 100, visible, font_, nullptr, listStyle, 0, 1, kUiKindListBox,
                                              kUiEnabled | kUiShown, kStyleOwnItemText, gap);
    list->SetListAction(Picked);
    return list;
  }
  static std::vector<std::string> Rows(TreeListBox &l) {
    std::vector<std::string> out;
    // totalRows_ can be larger than the number of items, as in a full-height list, so rows without
    // an item are skipped.
    for (int32_t r = 0; r < l.totalRows_; ++r)
      if (TreeListItem *i = l.FindItem(r)) out.push_back(i->Text());
    return out;
  }
  // Window messages through the game's window procedure, then one frame.
  void Post(uint32_t message, PlatWParam w, int x = 0, int y = 0) {
    // The position is packed as the window procedure expects it, y in the high half and x in the
    // low 16 bits: (100, 200) becomes 200 * 65536 + 100. The mask keeps a negative x from
    // overwriting y.
    PLAT_PostMessage(gQueueWindow, message, w, (static_cast<PlatLParam>(y) << 16) | (x & 0xFFFF));
  }
  void Frame() {
    PlatMsg m;
    while (PLAT_PeekMessage(&m, gQueueWindow, 0, 0, PM_REMOVE)) PLAT_DispatchMessage(&m);
    ScreenManagerFrame();
  }
  JW_Handle font_ = 0;
};

TEST_F(List, SortedAddKeepsByteOrderAndInsertSortedIgnoresCase) {
  auto sorted = Make(10, kListSorted);
  auto plain = Make(10);
  // In byte order 'B' (66) comes before 'a' (97). Without regard to case "B" equals "b" and goes
  // in behind it, which gives a, b, B.
  for (const char *t : {"b", "a", "B"}) {
    sorted->AddItem(t, 0, nullptr);
    plain->InsertSorted(t, 0, 0);
  }
  EXPECT_EQ(Rows(*sorted), (std::vector<std::string>{"B", "a", "b"}));
  EXPECT_EQ(Rows(*plain), (std::vector<std::string>{"a", "b", "B"}));
  sorted->AddItem("a", 7, nullptr);  // equal texts keep their insertion order
  EXPECT_EQ(sorted->FindItem(2)->userData, 7);
  EXPECT_EQ(sorted->itemCount_, 4);
}

TEST_F(List, ATextThatCouldNotBeCopiedSortsAndSearchesAsEmpty) {
  auto list = Make(10, kListSorted);
  list->AddItem("b", 0, nullptr);
  JW_MemFailAllocationsForTest(1);
  // The item is still created and linked when the copy of its text fails; just its text pointer
  // stays null.
  TreeListItem *lost = list->AddItem("a", 0, nullptr);
  JW_MemFailAllocationsForTest(0);
  ASSERT_EQ(lost->text, nullptr);
  list->AddItem("", 2, nullptr);
  // The null text counts as equal to "", so the later empty item goes in behind it and both
  // searches find the lost one first.
  EXPECT_EQ(list->FindItem(0), lost);
  EXPECT_EQ(list->FindItemByText(""), lost);
  EXPECT_EQ(list->FindItemByTextNoCase("B")->Text(), std::string("b"));
  list->InsertSorted("c", 0, 0);
  list->Draw(0);  // an empty row
}

TEST_F(List, RemovingTheSelectionSelectsTheNextEnabledNeighbour) {
  auto list = Make(10);
  TreeListItem *a = list->AddItem("a", 0, nullptr);
  TreeListItem *b = list->AddItem("b", 0, nullptr);
  TreeListItem *c = list->AddItem("c", 0, nullptr);
  TreeListItem *d = list->AddItem("d", 0, nullptr);
  c->SetEnabled(0);
  b->Select();
  list->RemoveItem(b);  // next sibling c is disabled: on to d
  EXPECT_EQ(list->Selected(), d);
  list->RemoveItem(d);  // the last: back past disabled c to a
  EXPECT_EQ(list->Selected(), a);
  EXPECT_EQ(Rows(*list), (std::vector<std::string>{"a", "c"}));
  TreeListItem *child = a->AddChild("child", 0);
  // The mark points at an item that is about to go with its parent. Removing a must clear it, or
  // the list would keep a pointer to a freed item.
  list->SetMarkedItem(child);
  list->RemoveItem(c);
  list->RemoveItem(a);  // with a child that held the mark
  EXPECT_EQ(list->Selected(), nullptr);
  EXPECT_EQ(list->GetMarkedItem(), nullptr);
  EXPECT_EQ(list->Items(), nullptr);
  EXPECT_EQ(list->topRow_, 0);
  EXPECT_EQ(list->itemCount_, 0);
  list->RemoveItem(nullptr);
}

TEST_F(List, OpeningABranchNearTheBottomShowsItsChildrenButNotPastItself) {
  // The branch is row 8 of 10 shown. Three children take rows 9 to 11, so the top moves to 11 - 9
  // = 2. Fifteen end at row 23 and would need top 14, but that would push the branch out of view,
  // so the top stops at 8. One child fits at row 9 without scrolling.
  const struct {
    int children;
    int32_t top;
  } cases[] = {{3, 2}, {15, 8}, {1, 0}};
  for (const auto &c : cases) {
    auto list = Make(10);
    TreeListItem *branch = nullptr;
    for (int i = 0; i < 10; ++i) {
      TreeListItem *item = list->AddItem(("item " + std::to_string(i)).c_str(), i, nullptr);
      if (i == 8) branch = item;
    }
    for (int k = 0; k < c.children; ++k) branch->AddChild("leaf", 100 + k);
    branch->ToggleExpanded();
    EXPECT_EQ(list->topRow_, c.top) << c.children;
    EXPECT_EQ(list->totalRows_, 10 + c.children);
    EXPECT_EQ(list->FindItemByData(100)->row, 9);
    branch->ToggleExpanded();
    // An item inside a closed branch has no row, which is told by -1.
    EXPECT_EQ(list->FindItemByData(100)->row, -1);
  }
}

TEST_F(List, ExpandBoxClicksToggleEnabledItemsOnlyAndNeverActivate) {
  for (bool enabled : {false, true}) {
    auto list = Make(10);
    TreeListItem *branch = list->AddItem("branch", 0, nullptr);
    branch->AddChild("leaf", 0);
    branch->SetEnabled(enabled);
    // Drawing sets textX, from which the click point is taken: 4 pixels to the left of the text
    // lies in the expand box.
    list->Draw(0);
    list->flags_ |= kUiFocused;
    const int32_t x = branch->textX - 4, y = list->listTop_ + 3;
    // The click counts as taken even on a disabled item; just the toggling depends on the item
    // being enabled.
    EXPECT_EQ(list->OnMouseUp(x, y, 0), 1);
    EXPECT_EQ((branch->flags & kItemExpanded) != 0, enabled);
    EXPECT_TRUE(TakeClicks().empty());
    // Enough time for a click waiting on its sound to come due, so the second check would catch a
    // late one.
    Advance(1000);
    list->Update();
    EXPECT_TRUE(TakeClicks().empty());
  }
}

TEST_F(List, UpAndDownStartAtTheTopRowAndSkipDisabledItems) {
  // Without a selection the search begins with the top row itself, so Up from top row 5 passes 5
  // and 4 and stops at 3. With a selection it begins at the neighbour. If no enabled row is left
  // in that direction, the selection stays.
  const struct {
    uint32_t key;
    int32_t top, from;  // from: the selected row, -1 for none
    int32_t want;
  } cases[] = {
      {kUiKeyDown, 4, -1, 6},  // row 4 enabled? no: 4 and 5 are disabled
      {kUiKeyUp, 5, -1, 3},
      {kUiKeyDown, 0, 3, 6},
      {kUiKeyUp, 0, 0, 0},     // nothing above: stays
      {kUiKeyDown, 0, 19, 19},
  };
  for (const auto &c : cases) {
    auto list = Make(10);
    for (int i = 0; i < 20; ++i) list->AddItem(("row " + std::to_string(i)).c_str(), i, nullptr);
    list->FindItem(4)->SetEnabled(0);
    list->FindItem(5)->SetEnabled(0);
    list->topRow_ = c.top;
    if (c.from >= 0) list->FindItem(c.from)->Select();
    list->flags_ |= kUiFocused;
    EXPECT_EQ(list->OnKeyDown(c.key), 1);
    EXPECT_EQ(list->GetSelectedRow(), c.want) << c.key << " " << c.top << " " << c.from;
  }
  auto unfocused = Make(10);
  // A list without the focus flag reports the key as not taken.
  EXPECT_EQ(unfocused->OnKeyDown(kUiKeyDown), 0);
}

TEST_F(List, TheThumbKeepsItsShortestLengthAndAThumbFillingItsTrackDoesNotScroll) {
  auto list = Make(10);
  // Ten rows out of a thousand would give a thumb of a hundredth of the track, so the minimum
  // length applies.
  for (int i = 0; i < 1000; ++i) list->AddItem("x", i, nullptr);
  list->Draw(0);
  EXPECT_EQ(list->thumbBottom_ - list->thumbTop_, kListMinThumb);
  // At the last top row, 990, the lengthened thumb must still end above the lower arrow.
  list->topRow_ = list->totalRows_ - 10;
  list->Draw(0);
  EXPECT_LE(list->thumbBottom_, list->listBottom_ - TreeListBox::Art(1).height);

  // One row of a small font under 16-pixel caps: no travel at all.
  auto tiny = Make(1);
  tiny->SetRowHeight(10);
  for (int i = 0; i < 3; ++i) tiny->AddItem("y", i, nullptr);
  tiny->topRow_ = 1;
  tiny->Draw(0);
  // The list is 10 + 2 = 12 pixels high, less than its two caps together. With nowhere for the
  // thumb to go, a pointer above, on or below the list leaves the top row at 1.
  for (int32_t y : {tiny->listTop_ - 50, tiny->listTop_, tiny->listBottom_ + 50})
    EXPECT_EQ(tiny->ThumbToTopRow(y), 1);
}

TEST_F(List, FullHeightStyleKeepsTheHeightOfAllVisibleRowsAndItsBar) {
  auto full = Make(10, kListFullHeight);
  auto plain = Make(10);
  for (auto *l : {full.get(), plain.get()})
    for (const char *t : {"a", "b", "c"}) l->AddItem(t, 0, nullptr);
  EXPECT_EQ(full->totalRows_, 10);
  EXPECT_EQ(plain->totalRows_, 3);
  // The height counts all ten rows though three hold items, plus 2 pixels.
  EXPECT_EQ(full->listBottom_ - full->listTop_, 10 * full->rowHeight_ + 2);
  full->Draw(0);
  EXPECT_GT(full->barRight_, full->barLeft_);
  auto empty = Make(10, kListFullHeight);
  empty->SetWidth(200);  // with a fixed width even an empty list shows its bar
  empty->Draw(0);
  EXPECT_EQ(empty->barRight_ - empty->barLeft_, TreeListBox::Art(3).width);
}

TEST_F(List, RowGeometryFollowsRowHeightGapAndOrigin) {
  auto list = Make(10, 0, 2);
  list->SetRowHeight(20);
  TreeListItem *a = list->AddItem("a", 0, nullptr);
  TreeListItem *b = list->AddItem("b", 0, nullptr);
  JW_Rect r{};
  b->GetRowRect(&r);
  // The gap belongs to the row's rectangle: 20 + 2 = 22.
  EXPECT_EQ(r.bottom - r.top, 22);
  EXPECT_EQ(r.top - a->GetRowRect(&r)->top, 22);
  EXPECT_EQ(list->listBottom_ - list->listTop_, 2 * 22 + 2);
  list->SetOrigin(732, 40);
  list->SetWidth(42);
  EXPECT_EQ(list->listRight_, 774);
  EXPECT_EQ(list->GetContentLeft(), 732);
  EXPECT_EQ(list->rect_.left, 732 - 11);
  auto left = Make(10, kListBarOnLeft);
  left->AddItem("a", 0, nullptr);
  EXPECT_EQ(left->GetContentLeft(), 100 + TreeListBox::Art(3).width + 10);
}

// The width follows the widest text with its indent, however the items came
// and went: each step's size is the size a whole new layout gives.
TEST_F(List, TheWidthFollowsTheWidestIndentedTextThroughInsertsAndRemovals) {
  auto list = Make(5, kListSorted);
  const int32_t empty = list->listRight_;
  std::vector<int32_t> rights;
  // Notes the width that the insert or removal left, then forces a full layout and expects no
  // change. A shortcut that misses the widest text fails at the step that caused it.
  const auto step = [&] {
    const int32_t right = list->listRight_;
    const JW_Rect rect = list->rect_;
    list->Relayout();
    EXPECT_EQ(list->listRight_, right);
    EXPECT_EQ(list->rect_.right, rect.right);
    rights.push_back(right);
  };
  TreeListItem *longest = list->AddItem("Golfer with a long name", 0, nullptr);
  step();
  list->AddItem("Bo", 0, nullptr);
  step();
  TreeListItem *club = list->AddItemFirst("Club", 0);
  TreeListItem *member = club->AddChild("Golfer with a long name", 0);
  step();
  list->AddItemAfter("Cy", 0, member);
  step();
  list->RemoveItem(club);
  step();
  list->RemoveItem(longest);
  step();
  EXPECT_GT(rights[0], empty);
  EXPECT_EQ(rights[1], rights[0]);  // a shorter name keeps the width
  // The same long text one level down is wider by the indent and the expand box. It counts
  // although the branch has not been opened.
  EXPECT_EQ(rights[2], rights[0] + kListIndentStep + TreeListBox::Art(8).width + 2);  // indent and expand box
  EXPECT_EQ(rights[4], rights[0]);
  EXPECT_LT(rights[5], rights[4]);  // the widest gone, the list narrows
}

TEST_F(List, HeldArrowRepeatsEveryQuarterSecond) {
  auto list = Make(5);
  for (int i = 0; i < 20; ++i) list->AddItem("r", i, nullptr);
  list->Draw(0);
  const int32_t x = list->barLeft_ + 2, y = list->listBottom_ - 3;  // the down arrow
  // The handlers are called directly here, so the pointer position and, below, the held button are
  // set by hand for Update to find.
  PLAT_MovePointer(gQueueWindow, x, y);
  ASSERT_EQ(list->OnMouseDown(x, y, 0), 1);
  EXPECT_TRUE(list->listStyle_ & kListDownHeld);
  gMouseButtonDown = 1;
  std::vector<int32_t> tops;
  for (int frame = 0; frame < 7; ++frame) {
    list->Update();
    tops.push_back(list->topRow_);
    Advance(100);
  }
  // Updates come at 0, 100, 200 ms and so on. The first scrolls at once; the next step is due
  // after 250 ms and is seen at 300, the one after that at 600.
  EXPECT_EQ(tops, (std::vector<int32_t>{1, 1, 1, 2, 2, 2, 3}));
  gMouseButtonDown = 0;
  // The held parts are dropped by the Update that finds the button up, without a call to
  // OnMouseUp.
  list->Update();
  EXPECT_FALSE(list->listStyle_ & kListHeldParts);
}

TEST_F(List, TheArtLivesWhileAListDoes) {
  {
    auto a = Make(3);
    auto b = Make(3);
    EXPECT_EQ(TreeListBox::LiveCount(), 2);
    for (int i : {0, 1, 3, 5, 6, 7, 8, 9}) EXPECT_TRUE(TreeListBox::Art(i).valid) << i;
    EXPECT_FALSE(TreeListBox::Art(2).valid);  // no file: no size, draws nothing
    // The art is shared, so it must outlast the first list and go with the second.
    a.reset();
    EXPECT_TRUE(TreeListBox::Art(3).valid);
  }
  EXPECT_EQ(TreeListBox::LiveCount(), 0);
  EXPECT_FALSE(TreeListBox::Art(3).valid);
}

// The reviewed screen: 30 sorted names, 10 shown, beside a panel of three
// buttons, driven by posted window messages.
TEST_F(List, ThirtyNamesAndAPanelUnderPostedInput) {
  UiScreen screen;
  auto *list = new TreeListBox(100, 100, 10, font_, &screen, kListSorted, 0, 1, kUiKindListBox,
                               kUiEnabled | kUiShown, kStyleOwnItemText, 0);
  list->SetListAction(Picked);
  // Added in falling order, so the sorting has to do the work. The two-digit numbers make byte
  // order the same as number order, and each item's data equals its final row.
  for (int i = 29; i >= 0; --i) {
    char name[16];
    std::snprintf(name, sizeof name, "Golfer %02d", i);
    list->AddItem(name, i, nullptr);
  }
  list->FindItem(13)->SetEnabled(0);
  ASSERT_EQ(screen.AddControl(list), 0);
  auto *panel = new ControlPanel;
  const char *captions[] = {"Play", "Stats", "Back"};
  PushButton *buttons[3];
  for (int i = 0; i < 3; ++i) {
    buttons[i] = new PushButton(400, 120 + 40 * i, captions[i], font_, &screen, 0, kFnpLeft, 10 + i, 0,
                                kUiEnabled | kUiShown, 0, nullptr);
    buttons[i]->SetAction(Nothing);
    ASSERT_EQ(panel->AddChild(buttons[i]), 0);
  }
  ASSERT_EQ(screen.AddControl(panel), 0);
  gCurrentScreen = &screen;
  screen.DrawAll(0);
  Frame();

  // Drag the thumb to the middle of its travel.
  const int32_t x = (list->barLeft_ + list->barRight_) / 2;
  const int32_t grab = list->thumbTop_ + 2;
  // The track between the two arrows less the thumb's own length. Thirty rows with ten shown leave
  // 20 steps of scrolling, so half the travel gives top row 10.
  const int32_t travel = (list->listBottom_ - TreeListBox::Art(1).height) - (list->listTop_ + TreeListBox::Art(0).height) -
                         (list->thumbBottom_ - list->thumbTop_);
  Post(WM_MOUSEMOVE, 0, x, grab);
  Frame();
  Post(WM_LBUTTONDOWN, MK_LBUTTON, x, grab);
  // Frame empties the queue before it updates the screen. Press, move and release each get a frame
  // of their own, or the update would see just the last state.
  Frame();
  EXPECT_TRUE(list->listStyle_ & kListThumbHeld);
  Post(WM_MOUSEMOVE, MK_LBUTTON, x, grab + travel / 2);
  Frame();
  EXPECT_EQ(list->topRow_, 10);
  Post(WM_LBUTTONUP, 0, x, grab + travel / 2);
  Frame();
  EXPECT_EQ(list->FindItem(list->topRow_)->Text(), std::string("Golfer 10"));
  EXPECT_EQ(list->FindItem(list->topRow_ + 9)->Text(), std::string("Golfer 19"));

  // Up and Down skip the disabled row 13.
  list->FindItem(12)->Select();
  screen.SetFocusControl(list);
  // The list refuses keys without this flag, so it is set along with the screen's focus.
  list->flags_ |= kUiFocused;
  Post(WM_KEYDOWN, VK_DOWN);
  Frame();
  EXPECT_EQ(list->GetSelectedRow(), 14);
  Post(WM_KEYDOWN, VK_UP);
  Frame();
  EXPECT_EQ(list->GetSelectedRow(), 12);

  // A click on a row selects it and fires the action after the click sound.
  const int32_t rowY = list->listTop_ + 5 * list->rowHeight_ + 3;
  Post(WM_MOUSEMOVE, 0, 150, rowY);
  Frame();
  Post(WM_LBUTTONDOWN, MK_LBUTTON, 150, rowY);
  Frame();
  Post(WM_LBUTTONUP, 0, 150, rowY);
  Frame();
  EXPECT_EQ(list->GetSelectedRow(), 15);
  // Moves the clock past the click sound. The first frame's update can then post the deferred
  // click, and the second frame delivers it.
  Advance(2000);
  Frame();
  Frame();
  EXPECT_EQ(gFired, 1);
  ASSERT_NE(gFiredItem, nullptr);
  EXPECT_EQ(gFiredItem->userData, 15);

  // Tab enters the panel and leaves it again.
  screen.SetFocusControl(nullptr);
  // Undoes the focus given by hand above, so that Tab starts from no control.
  list->flags_ &= ~kUiFocused;
  screen.MoveFocus(kUiKeyTab);
  EXPECT_EQ(screen.FocusControl(), list);
  screen.MoveFocus(kUiKeyTab);
  EXPECT_EQ(screen.FocusControl(), panel);
  // The screen's focus stops at the panel as a whole; the panel itself takes the Tab that moves on
  // to its first button.
  panel->MatchHotkey(kUiKeyTab);
  EXPECT_EQ(panel->Children().FocusControl(), buttons[0]);
  EXPECT_EQ(panel->HasFocus(), 1);
  // Tab at screen level leaves the panel from its first button and wraps round to the list.
  screen.MoveFocus(kUiKeyTab);
  EXPECT_EQ(screen.FocusControl(), list);
  EXPECT_EQ(panel->HasFocus(), 0);

  // Row 16 lies within the shown rows 10 to 19, so the picture includes a selected row.
  list->FindItem(16)->Select();
  screen.DrawAll(0);
  const WINDOW *w = gPageWorlds[gWorkPage].window;
  const auto page = testsupport::RgbFrom565(reinterpret_cast<const uint16_t *>(w->pixels), w->width, w->height,
                                            w->pitch / 2);
  const auto match = testsupport::MatchReference(page, std::string(UI_TEST_REFERENCES) + "/list_and_panel.png", 40.0,
                                                 (std::filesystem::temp_directory_path() / "failed_list_and_panel.png").string());
  EXPECT_TRUE(match.matched) << match.message;
  // The screen is a local, so the global pointer must be cleared before it goes out of scope.
  gCurrentScreen = nullptr;
}

}  // namespace
