// The popup list and its button on the pages of the software renderer: the
// open and close road with its callbacks and flags, the pointer and key
// routing between the button, its list and the second-level list, and the
// renderer's cell marks under a shown list.
#include <gtest/gtest.h>

#include <algorithm>

#include "../display/display_test_util.h"
#include "hud_test_start.h"
#include "game/flow/current_game.h"
#include "hud/hud_bar.h"
#include "hud/popup_list.h"
#include "scene/anims/anim_list.h"
#include "ui/screen_manager.h"

namespace {

struct Calls {
  int opened = 0, closed = 0, fired = 0;
  intptr_t firedData = -1;
} gCalls;

int32_t CountFire(TreeListItem *item) {
  ++gCalls.fired;
  gCalls.firedData = item ? item->userData : -1;
  return 1;
}

class PopupTest : public dtest::Display {
 protected:
  void SetUp() override {
    dtest::Display::SetUp();
    StartHudDisplay();
    gCalls = {};
    game_ = new GameModeBase;
    gCurrentGame = game_;
    SetAnimationsSuspended(0);
    button_ = new PopupMenuButton(gFnpFontSet[1], 100, 300, 255, 0, nullptr, 0, 0, 0, 0, kUiEnabled | kUiShown);
    ASSERT_TRUE(button_->Valid());
    for (const char *text : {"first", "second", "third"}) ASSERT_TRUE(button_->AddItem(text, button_->list->itemCount_));
    button_->SetItemAction(CountFire);
    button_->SetOpenCallback([](PopupMenuButton *) { ++gCalls.opened; });
    button_->SetCloseCallback([](PopupMenuButton *) { ++gCalls.closed; });
    // The button's own picture sits at the left; the list opens beside it.
    button_->SetRect(10, 10, 40, 40);
    button_->SetAction([](GenericControl *) { return 0; });
  }
  void TearDown() override {
    delete button_;
    delete second_;
    gRangeLieMenu = nullptr;
    gCurrentGame = nullptr;
    delete game_;
    SetAnimationsSuspended(0);
    FreeHudPageMasks();
    StopHudDisplay();
    dtest::Display::TearDown();
  }
  JW_Rect ListRect() const { return button_->list->rect_; }
  // A release on the button after a press on it: the click.
  void ClickButton() {
    button_->HitTest(20, 20, 0);
    button_->SetFocus(1);
    button_->OnMouseDown(20, 20, 0);
    button_->OnMouseUp(20, 20, 0);
  }

  GameModeBase *game_ = nullptr;
  PopupMenuButton *button_ = nullptr;
  PopupList *second_ = nullptr;
};

TEST_F(PopupTest, OpeningAndClosingRunEachCallbackOncePerChange) {
  for (int round = 0; round < 2; ++round) {
    button_->SetPopupOpen(1, 0);
    button_->SetPopupOpen(1, 0);
    EXPECT_TRUE(button_->IsOpen());
    EXPECT_TRUE(button_->list->HasFocus());
    EXPECT_EQ(game_->modalDialog, 1u);
    button_->SetPopupOpen(0, 0);
    button_->SetPopupOpen(0, 0);
    EXPECT_FALSE(button_->IsOpen());
    EXPECT_EQ(game_->modalDialog, 0u);
  }
  EXPECT_EQ(gCalls.opened, 2);
  EXPECT_EQ(gCalls.closed, 2);
  // Disabling or hiding the button closes its list.
  for (int hide = 0; hide < 2; ++hide) {
    button_->SetActive(1, 0);
    button_->SetPopupOpen(1, 0);
    if (hide)
      button_->SetShown(0, 0);
    else
      button_->SetEnabled(0, 0);
    EXPECT_FALSE(button_->IsOpen()) << hide;
  }
  EXPECT_EQ(gCalls.closed, 4);
}

TEST_F(PopupTest, APressOutsideClosesAnOpenListAndIsConsumed) {
  const int32_t x = 700, y = 100;  // far from button and list
  EXPECT_EQ(button_->OnMouseDown(x, y, 0), 0) << "closed: not taken";
  EXPECT_EQ(gCalls.opened, 0);
  button_->SetPopupOpen(1, 0);
  const JW_Rect list = ListRect();
  ASSERT_FALSE(JW_PtInRect(x, y, &list));
  EXPECT_EQ(button_->OnMouseDown(x, y, 0), 1);
  EXPECT_FALSE(button_->IsOpen());
  EXPECT_EQ(gCalls.closed, 1);
  // A release outside an open list closes it as well.
  button_->SetPopupOpen(1, 0);
  EXPECT_EQ(button_->OnMouseUp(x, y, 0), 1);
  EXPECT_FALSE(button_->IsOpen());
}

TEST_F(PopupTest, ClicksOnTheButtonToggleTheList) {
  ClickButton();
  EXPECT_TRUE(button_->IsOpen());
  EXPECT_EQ(button_->takenByButton, 1u);
  ClickButton();
  EXPECT_FALSE(button_->IsOpen());
  EXPECT_EQ(gCalls.opened, 1);
  EXPECT_EQ(gCalls.closed, 1);
  // The hit test covers button and list while open, only the button while closed.
  const JW_Rect list = ListRect();
  EXPECT_EQ(button_->HitTest(list.left + 2, list.top + 2, 255), 0);
  button_->SetPopupOpen(1, 0);
  EXPECT_EQ(button_->HitTest(list.left + 2, list.top + 2, 255), 1);
}

TEST_F(PopupTest, EnterFiresTheSelectedItemOnceAndNothingWithoutOne) {
  button_->SetPopupOpen(1, 0);
  EXPECT_EQ(button_->OnKeyDown(kUiKeyEnter), 1);
  EXPECT_EQ(gCalls.fired, 0);
  EXPECT_TRUE(button_->IsOpen());
  ASSERT_EQ(button_->SelectRow(1), 1);
  EXPECT_EQ(button_->SelectRow(7), 0);
  EXPECT_EQ(button_->OnKeyDown(kUiKeyEnter), 1);
  EXPECT_EQ(gCalls.fired, 1);
  EXPECT_EQ(gCalls.firedData, 1);
  // No deferred click is left to fire it a second time.
  EXPECT_EQ(button_->list->style_ & kStylePending, 0u);
}

TEST_F(PopupTest, ArrowsMoveTheShownFocusedSecondListAndOtherKeysClose) {
  second_ = new PopupList(400, 300, 255, gFnpFontSet[1], nullptr, 0, 0, 0, 0, 0);
  for (int i = 0; i < 4; ++i) second_->AddItem("lie", i, nullptr);
  second_->SetListAction(CountFire);
  gRangeLieMenu = second_;
  button_->SetPopupOpen(1, 0);
  button_->SelectRow(0);
  second_->SetActive(1, 0);
  second_->SetFocus(1);
  second_->FindItem(0)->Select();
  EXPECT_EQ(button_->OnKeyDown(kUiKeyDown), 1);
  EXPECT_EQ(second_->GetSelectedRow(), 1);
  EXPECT_EQ(button_->list->GetSelectedRow(), 0);
  // Without the second list's focus the arrows are the menu's.
  second_->SetFocus(0);
  EXPECT_EQ(button_->OnKeyDown(kUiKeyDown), 1);
  EXPECT_EQ(button_->list->GetSelectedRow(), 1);
  EXPECT_EQ(second_->GetSelectedRow(), 1);
  // A key nobody uses closes both lists.
  EXPECT_EQ(button_->OnKeyDown('Q'), 0);
  EXPECT_FALSE(button_->IsOpen());
  EXPECT_FALSE(second_->Flags() & kUiShown);
}

TEST_F(PopupTest, ShowingClearsTheCellMarksOnceAndHidingSetsThemBackOnce) {
  PopupList &list = *button_->list;
  PageMask &mask = HudPageMask(&gPageWorlds[gWorkPage]);
  std::fill(mask.cells.begin(), mask.cells.end(), uint16_t{0x8000});
  auto marked = [&](int32_t x, int32_t y) { return (mask.cells[size_t(y) * mask.width + x] & 0x8000) != 0; };
  const JW_Rect r = ListRect();
  ASSERT_GT(r.right, r.left);
  const int32_t cx = r.left + 3, cy = r.top + 3;

  list.SetActive(0, 0);  // hiding a hidden list touches nothing
  EXPECT_TRUE(marked(cx, cy));
  list.SetShown(1, 0);
  EXPECT_EQ(list.cellsMarked, 1u);
  EXPECT_FALSE(marked(cx, cy));
  EXPECT_FALSE(marked(r.right - 1, r.bottom - 1));
  EXPECT_TRUE(marked(r.right, r.bottom)) << "outside the rectangle";
  EXPECT_EQ(gAnimationsSuspended, 1u);
  mask.cells[size_t(cy) * mask.width + cx] = 0x8000;
  list.SetShown(1, 0);  // showing a shown list clears nothing again
  EXPECT_TRUE(marked(cx, cy));
  list.SetShown(0, 0);
  EXPECT_EQ(list.cellsMarked, 0u);
  EXPECT_TRUE(marked(cx + 1, cy + 1));
  EXPECT_EQ(gAnimationsSuspended, 1u) << "the owner resumes the animations";
  mask.cells[size_t(cy) * mask.width + cx] = 0;
  list.SetShown(0, 0);
  EXPECT_FALSE(marked(cx, cy));
}

}  // namespace
