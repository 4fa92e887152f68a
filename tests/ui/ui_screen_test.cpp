// The screen: who owns its controls, where the focus goes by keys and by the
// pointer, which control gets each event, and capture mode.
#include <gtest/gtest.h>

#include "platform/winmsg.h"
#include "sys/appstate.h"
#include "ui/ui_screen.h"
#include "ui_test_controls.h"

using uitest::Log;
using uitest::Probe;

namespace {

class Screen : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::StartMemory();
    Log().clear();
    gMouseButtonDown = 0;
    PLAT_SetAsyncKeyState(VK_SHIFT, false);
    SetAppActive();
  }
  void TearDown() override { PLAT_SetAsyncKeyState(VK_SHIFT, false); }
  // Five controls in a row, 10 pixels wide each, unless a test adds its own.
  Probe *Add(UiScreen &s, const char *name, int x, uint16_t kind = 0, uint32_t flags = kUiEnabled | kUiShown) {
    auto *p = new Probe(name, x, 0, x + 10, 10, kind, flags);
    EXPECT_EQ(s.AddControl(p), 0);
    return p;
  }
  static const char *FocusName(UiScreen &s) {
    return s.FocusControl() ? static_cast<Probe *>(s.FocusControl())->name_.c_str() : "-";
  }
};

TEST_F(Screen, ListsCountTheirControlsAndTheLastOneDeletes) {
  auto *shared = new Probe("shared", 0, 0, 10, 10);
  auto *kept = new Probe("kept", 0, 0, 10, 10);
  {
    UiScreen a;
    {
      UiScreen b;
      ASSERT_EQ(a.AddControl(shared), 0);
      ASSERT_EQ(b.AddControl(shared), 0);
      ASSERT_EQ(b.AddControl(kept), 0);
      EXPECT_EQ(shared->refCount_, 2u);
      b.LockList();  // a locked list is unlocked by the next add
      ASSERT_EQ(b.AddControl(new Probe("third", 0, 0, 1, 1)), 0);
      EXPECT_EQ(b.RemoveControl(kept), kept);  // the caller owns it now
      EXPECT_EQ(b.RemoveControl(kept), nullptr);
      EXPECT_EQ(kept->refCount_, 1u);
    }
    EXPECT_EQ(Log(), (std::vector<std::string>{"third:deleted"}));
    EXPECT_EQ(shared->refCount_, 1u);
  }
  EXPECT_EQ(Log(), (std::vector<std::string>{"third:deleted", "shared:deleted"}));
  delete kept;
  UiScreen empty;
  EXPECT_EQ(empty.RemoveControl(kept), nullptr);
  EXPECT_EQ(empty.FirstControl(), nullptr);
  EXPECT_EQ(empty.OnKeyDown('x'), 0);
  EXPECT_EQ(empty.Update(), 1);
}

TEST_F(Screen, FocusMovesByKeys) {
  // a, b (skips arrows), c (text entry), d (inactive), e.
  struct Case {
    const char *start;  // "-" for no focus
    uint32_t key;
    bool shift;
    const char *focus;
    int32_t result;
  } cases[] = {
      {"a", kUiKeyTab, false, "b", 1},      // Tab takes a skip-arrow control
      {"a", kUiKeyDown, false, "e", 1},     // arrows pass over it, the text entry and the inactive one
      {"a", kUiKeyTab, true, "e", 1},       // Shift+Tab wraps backward and passes over b
      {"e", kUiKeyTab, false, "a", 1},      // forward wraps
      {"e", kUiKeyUp, false, "a", 1},
      {"-", kUiKeyDown, false, "a", 1},     // no focus: forward starts at the first
      {"-", kUiKeyUp, false, "e", 1},       // backward at the last
      {"a", kUiKeyRight, false, "a", 0},    // Left/Right are plain keys by default
      {"a", 'q', false, "a", 0},
  };
  for (const Case &c : cases) {
    UiScreen s;
    Probe *a = Add(s, "a", 0);
    Add(s, "b", 10)->SetSkipArrowFocus(1);
    Add(s, "c", 20, kUiKindTextEntry);
    Add(s, "d", 30, 0, kUiShown);
    Add(s, "e", 40);
    for (uint32_t i = 0; i < s.ControlCount(); ++i)
      if (static_cast<Probe *>(s.ControlAt(i))->name_ == c.start) {
        s.SetFocusControl(s.ControlAt(i));
        s.ControlAt(i)->SetFocus(1);
      }
    PLAT_SetAsyncKeyState(VK_SHIFT, c.shift);
    Log().clear();
    EXPECT_EQ(s.OnKeyDown(c.key), c.result) << c.start << " " << c.key;
    EXPECT_STREQ(FocusName(s), c.focus) << c.start << " " << c.key;
    if (std::string(c.focus) != c.start && std::string(c.start) != "-") {
      EXPECT_EQ(a->HasFocus(), std::string(c.focus) == "a");
    }
  }
}

TEST_F(Screen, LeftRightNavigationAndTheOnlyFocusableLast) {
  UiScreen s;
  Add(s, "a", 0, 0, kUiShown);
  Add(s, "b", 10);
  s.leftRightNav_ = 1;
  EXPECT_EQ(s.OnKeyDown(kUiKeyRight), 1);
  EXPECT_STREQ(FocusName(s), "b");
  EXPECT_EQ(s.OnKeyDown(kUiKeyLeft), 1);  // nothing else qualifies: the focus stays
  EXPECT_STREQ(FocusName(s), "b");
  s.keyboardNav_ = 0;  // every key goes to the controls
  Log().clear();
  EXPECT_EQ(s.OnKeyDown(kUiKeyTab), 0);
  EXPECT_EQ(Log(), (std::vector<std::string>{"a:key9", "b:key9"}));
}

TEST_F(Screen, EnterListBoxesAndF1) {
  UiScreen s;
  Probe *edit = Add(s, "edit", 0, kUiKindTextEntry);
  Probe *list = Add(s, "list", 10, kUiKindListBox);
  Probe *plain = Add(s, "plain", 20);
  // Enter: a text entry gets the key itself; others are activated.
  s.SetFocusControl(edit);
  edit->takeKeys = 1;
  Log().clear();
  EXPECT_EQ(s.OnKeyDown(kUiKeyEnter), 1);
  EXPECT_EQ(Log(), (std::vector<std::string>{"edit:key13"}));
  s.SetFocusControl(plain);
  Log().clear();
  EXPECT_EQ(s.OnKeyDown(kUiKeyEnter), 1);
  EXPECT_EQ(Log(), (std::vector<std::string>{"plain:activate13"}));
  // A focused list box sees every key but Tab first, before the navigation.
  s.SetFocusControl(list);
  list->takeKeys = 1;
  Log().clear();
  EXPECT_EQ(s.OnKeyDown(kUiKeyDown), 1);
  EXPECT_EQ(Log(), (std::vector<std::string>{"list:key296"}));
  EXPECT_EQ(s.FocusControl(), list);
  list->takeKeys = 0;
  Log().clear();
  EXPECT_EQ(s.OnKeyDown(kUiKeyDown), 1);  // not taken: the focus moves on
  EXPECT_EQ(s.FocusControl(), plain);
  // F1 that no control takes reaches the callback with the focus control.
  edit->takeKeys = 0;
  EXPECT_EQ(s.OnKeyDown(kUiKeyF1), 0);
  static UiControl *seen = nullptr;
  s.SetKeyCallback([](UiScreen *, UiControl *focus, uint32_t key) -> int32_t {
    seen = focus;
    return static_cast<int32_t>(key);
  });
  EXPECT_EQ(s.OnKeyDown(kUiKeyF1), 368);
  EXPECT_EQ(seen, plain);
  EXPECT_EQ(s.OnKeyDown('z'), 0);  // other keys never reach it
  // Key-up goes first to last until one takes it.
  plain->takeKeys = 1;
  Log().clear();
  EXPECT_EQ(s.OnKeyUp('a'), 1);
  EXPECT_EQ(Log(), (std::vector<std::string>{"edit:keyup97", "list:keyup97", "plain:keyup97"}));
}

TEST_F(Screen, PointerFocusAndHitOrder) {
  UiScreen s;
  Probe *below = Add(s, "below", 0);
  Probe *above = new Probe("above", 0, 0, 5, 10);  // overlaps the left half of below
  s.AddControl(above);
  Add(s, "text", 20, kUiKindTextEntry);
  // Hover moves the focus to the topmost control under the pointer.
  PLAT_MovePointer(0, 2, 2);  // where the cursor layer reads the pointer
  s.Update();
  EXPECT_EQ(s.FocusControl(), above);
  // A text entry never takes the focus by pointer.
  PLAT_MovePointer(0, 22, 2);
  s.Update();
  EXPECT_EQ(s.FocusControl(), nullptr);
  // An active focus control under the pointer keeps it though one above also holds the point.
  s.SetFocusControl(below);
  below->SetFocus(1);
  s.FocusControlAt(2, 2, 0);
  EXPECT_EQ(s.FocusControl(), below);
  // While a button is held the pointer does not move the focus.
  gMouseButtonDown = 1;
  s.FocusControlAt(30, 30, 0);
  EXPECT_EQ(s.FocusControl(), below);
  gMouseButtonDown = 0;
  s.FocusControlAt(30, 30, 0);
  EXPECT_EQ(s.FocusControl(), nullptr);
  EXPECT_EQ(below->HasFocus(), 0);
  // Hit tests go from the topmost down; the stacking order turns that round.
  above->takeMouse = below->takeMouse = 1;
  Log().clear();
  EXPECT_EQ(s.OnMouseDown(2, 2, 0), 1);
  EXPECT_EQ(Log(), (std::vector<std::string>{"text:down", "above:down"}));  // the last added lies on top
  Log().clear();
  s.stackingOrder_ = 1;
  s.OnMouseUp(2, 2, 0);
  EXPECT_EQ(Log(), (std::vector<std::string>{"below:up"}));
  EXPECT_EQ(s.lastDownX_, 2);
  // Drawing goes bottom first.
  Log().clear();
  s.DrawAll(0);
  EXPECT_EQ(Log(), (std::vector<std::string>{"text:draw", "above:draw", "below:draw"}));
}

TEST_F(Screen, OneControlInTwoScreens) {
  UiScreen first, second;
  auto *shared = new Probe("shared", 0, 0, 10, 10);
  first.AddControl(shared);
  second.AddControl(shared);
  PLAT_MovePointer(0, 5, 5);
  first.Update();
  second.Update();  // the pointer position is shared: it has not moved for the second
  EXPECT_EQ(first.FocusControl(), shared);
  EXPECT_EQ(second.FocusControl(), nullptr);
  second.FocusControlAt(5, 5, 0);
  EXPECT_EQ(second.FocusControl(), shared);
  EXPECT_EQ(shared->HasFocus(), 1);
  // The second screen's hover elsewhere takes the flag from the control the first still names.
  second.FocusControlAt(50, 50, 0);
  EXPECT_EQ(shared->HasFocus(), 0);
  EXPECT_EQ(first.FocusControl(), shared);
}

TEST_F(Screen, CaptureModeGivesEverythingToTheFocusControl) {
  UiScreen s;
  Probe *a = Add(s, "a", 0);
  Add(s, "b", 10);
  s.SetCaptureMode(1);
  EXPECT_EQ(s.FocusControl(), nullptr);
  Log().clear();
  EXPECT_EQ(s.OnMouseMove(1, 1, 0), 0);  // no focus control: dropped
  EXPECT_EQ(s.Update(), 1);
  EXPECT_TRUE(Log().empty());
  s.SetFocusControl(a);
  a->takeMouse = 1;
  a->updateResult = 0;
  EXPECT_EQ(s.OnMouseMove(15, 1, 0), 1);
  EXPECT_EQ(s.OnMouseDown(15, 1, 0), 0);
  EXPECT_EQ(s.OnMouseUp(15, 1, 0), 0);
  EXPECT_EQ(s.Update(), 1);  // its result does not stop anything
  EXPECT_EQ(s.OnKeyDown(kUiKeyTab), 0);  // no focus moves
  EXPECT_EQ(Log(), (std::vector<std::string>{"a:move", "a:update"}));
  s.ClearCaptureMode();
  Log().clear();
  PLAT_MovePointer(0, 5, 5);
  s.SetFocusControl(a);  // the pointer position is remembered: no hover change
  EXPECT_EQ(s.Update(), 0);  // a control that stops the pass
  EXPECT_EQ(Log(), (std::vector<std::string>{"a:update"}));
}

TEST_F(Screen, UpdateWaitsWhileTheApplicationIsInactive) {
  UiScreen s;
  Add(s, "a", 0);
  ClearAppActive();
  Log().clear();
  EXPECT_EQ(s.Update(), 1);
  EXPECT_TRUE(Log().empty());
  SetAppActive();
}

TEST_F(Screen, ForEachShowAndEnable) {
  UiScreen s;
  Add(s, "a", 0);
  Add(s, "b", 10);
  std::string names;
  s.ForEachControl([](UiControl *c, void *arg) { *static_cast<std::string *>(arg) += static_cast<Probe *>(c)->name_; },
                   &names);
  EXPECT_EQ(names, "ab");
  Log().clear();
  s.ShowAllControls(0);
  EXPECT_EQ(Log(), (std::vector<std::string>{"a:erase", "b:erase"}));
  s.EnableAllControls(0);
  EXPECT_EQ(s.ControlAt(0)->Flags() & (kUiShown | kUiEnabled), 0u);
}

}  // namespace
