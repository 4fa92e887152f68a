// The control panel: a group of children that sits in a screen as one control.
#include <gtest/gtest.h>

#include "platform/winmsg.h"
#include "sys/appstate.h"
#include "ui/controls/control_panel.h"
#include "ui_test_controls.h"

using uitest::Log;
using uitest::Probe;

namespace {

// Exercises a ControlPanel both on its own and as one control in a parent UiScreen, with Probe
// children that write the calls they get to a shared log. Two levels of focus are in play: the
// parent's focus rests on the panel, while the panel's inner screen, reached through Children(),
// has its own focus child. The tests read the result from the focus child's name, the flags or the
// log, which outlives the controls and so is cleared before each test.
class Panel : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::StartMemory();
    Log().clear();
    // These globals carry over between tests: a held button stops the pointer from moving the
    // focus, Shift turns Tab backward, and an inactive application skips control updates.
    gMouseButtonDown = 0;
    PLAT_SetAsyncKeyState(VK_SHIFT, false);
    SetAppActive();
  }
  // Three children in a row, 10 pixels wide each.
  Probe *Child(ControlPanel &p, const char *name, int x, uint32_t flags = kUiEnabled | kUiShown) {
    auto *c = new Probe(name, x, 0, x + 10, 10, 0, flags);
    EXPECT_EQ(p.AddChild(c), 0);
    return c;
  }
  static const char *FocusName(UiScreen &s) {
    // The cast holds only while every control in the screen is a Probe.
    return s.FocusControl() ? static_cast<Probe *>(s.FocusControl())->name_.c_str() : "-";
  }
};

TEST_F(Panel, InactiveChildrenMakeAnInactivePanelThatNeverTakesTheFocus) {
  UiScreen parent;
  auto *panel = new ControlPanel;
  ASSERT_EQ(parent.AddControl(panel), 0);
  EXPECT_EQ(panel->IsActive(), 0);  // no children at all
  Probe *a = Child(*panel, "a", 0, kUiShown);
  // Each child lacks one of the two bits, a the enabled one and b the shown one, so neither counts
  // as active.
  Child(*panel, "b", 10, kUiEnabled);
  EXPECT_EQ(panel->IsActive(), 0);
  parent.MoveFocus(kUiKeyTab);
  parent.FocusControlAt(5, 5, 0);
  EXPECT_EQ(parent.FocusControl(), nullptr);
  a->SetFlagBits(kUiEnabled, 1);  // one active child is enough
  EXPECT_EQ(panel->IsActive(), 1);
}

TEST_F(Panel, HitTestMovesTheFocusAmongTheChildrenAndHitsOnlyOnAChild) {
  ControlPanel panel;
  Child(panel, "a", 0);
  Child(panel, "b", 10);
  EXPECT_EQ(panel.HitTest(15, 5, 0), 1);
  EXPECT_STREQ(FocusName(panel.Children()), "b");
  EXPECT_EQ(panel.HasFocus(), 1);
  EXPECT_EQ(panel.HitTest(50, 5, 0), 0);  // past the children: none keeps the focus
  EXPECT_STREQ(FocusName(panel.Children()), "-");
  EXPECT_EQ(panel.HasFocus(), 0);
  EXPECT_EQ(panel.HitTest(5, 5, 0), 1);
  EXPECT_STREQ(FocusName(panel.Children()), "a");
}

TEST_F(Panel, SetFocusGoesToTheFocusChildAndRemovingItLeavesNone) {
  ControlPanel panel;
  Probe *a = Child(panel, "a", 0);
  panel.SetFocus(0);  // no focus child: nothing happens
  panel.SetFocus(1);
  EXPECT_EQ(a->Flags() & kUiFocused, 0u);
  ASSERT_EQ(panel.HitTest(5, 5, 0), 1);
  panel.SetFocus(0);
  EXPECT_EQ(a->Flags() & kUiFocused, 0u);
  // The panel still remembers a as its focus child after SetFocus(0), so no second hit test is
  // needed.
  panel.SetFocus(1);
  EXPECT_EQ(panel.HasFocus(), 1);
  EXPECT_EQ(panel.RemoveChild(a), a);
  EXPECT_EQ(panel.Children().FocusControl(), nullptr);
  EXPECT_EQ(panel.HasFocus(), 0);
  EXPECT_EQ(panel.IsActive(), 0);
  delete a;  // a removed child is the caller's
  EXPECT_EQ(Log().back(), "a:deleted");
}

TEST_F(Panel, EventsDrawingAndUpdatesReachTheChildrenAndTheChildrenDieWithThePanel) {
  {
    ControlPanel panel;
    ASSERT_EQ(panel.InitChildren(4), 0);
    Probe *a = Child(panel, "a", 0);
    Child(panel, "b", 10);
    a->takeMouse = 1;
    a->insideOnly = true;
    EXPECT_EQ(panel.OnMouseDown(5, 5, 0), 1);
    panel.Draw(0);
    panel.Erase(0);
    EXPECT_EQ(panel.Update(), 1);
    a->updateResult = 0;
    EXPECT_EQ(panel.Update(), 0);  // a child stopping the pass stops the panel's
  }
  // Read after the panel's scope has closed, so its destructor has already logged the deletions.
  // The search checks presence, not order.
  const std::vector<std::string> &log = Log();
  for (const char *want : {"a:down", "a:draw", "b:draw", "a:erase", "b:erase", "b:update", "a:deleted", "b:deleted"})
    EXPECT_NE(std::find(log.begin(), log.end(), want), log.end()) << want;
}

TEST_F(Panel, TabEntersAndLeavesThePanelAndMovesAmongItsChildren) {
  UiScreen parent;
  auto *before = new Probe("before", 0, 20, 10, 30);
  ASSERT_EQ(parent.AddControl(before), 0);
  auto *panel = new ControlPanel;
  ASSERT_EQ(parent.AddControl(panel), 0);
  Child(*panel, "a", 0);
  Child(*panel, "b", 10, kUiShown);  // disabled: skipped
  Child(*panel, "c", 20);
  parent.MoveFocus(kUiKeyTab);
  EXPECT_EQ(parent.FocusControl(), before);
  parent.MoveFocus(kUiKeyTab);
  EXPECT_EQ(parent.FocusControl(), panel);  // in
  // The parent's Tab stopped at the panel itself; the key must be handed on before a child gets
  // the focus.
  panel->MatchHotkey(kUiKeyTab);
  EXPECT_STREQ(FocusName(panel->Children()), "a");
  panel->MatchHotkey(kUiKeyDown);
  EXPECT_STREQ(FocusName(panel->Children()), "c");
  EXPECT_EQ(panel->HasFocus(), 1);
  int32_t off = 0;
  panel->SetKeyNavigation(off);
  EXPECT_EQ(panel->Children().tabNav_ | panel->Children().upDownNav_ | panel->Children().leftRightNav_, 0);
  // The panel is the parent's last control, so Tab wraps to the first.
  parent.MoveFocus(kUiKeyTab);
  EXPECT_EQ(parent.FocusControl(), before);  // out again
  EXPECT_EQ(panel->HasFocus(), 0);
}

}  // namespace
