// The control base: constructors, flag transitions and which of them draw,
// erase or report a state change.
#include <gtest/gtest.h>

#include <string>

#include "ui/ui_control.h"

namespace {

// Records the calls the base makes to its own virtual operations.
class Probe : public UiControl {
 public:
  using UiControl::UiControl;
  void Draw(int32_t present) override { log += "D" + std::to_string(present); }
  void Erase(int32_t present) override { log += "E" + std::to_string(present); }
  void OnStateChanged() override { log += "S"; }
  std::string log;
};

TEST(UiControl, ConstructorsStartUnset) {
  UiControl plain;
  EXPECT_EQ(plain.rect_.left, -1);
  EXPECT_EQ(plain.rect_.bottom, -1);
  EXPECT_EQ(plain.refCount_, 0u);
  UiControl full(kUiEnabled | kUiShown, 7, 11, 'W', nullptr);
  EXPECT_EQ(full.Id(), 7);
  EXPECT_EQ(full.Kind(), 11);
  EXPECT_EQ(full.HotkeyCount(), 1);
  EXPECT_EQ(full.IsActive(), 1);
  EXPECT_EQ(full.Update(), 1);
  EXPECT_EQ(full.FocusFirst(), &full);
  EXPECT_EQ(full.FocusNext(), nullptr);
  EXPECT_EQ(full.OnMouseDown(0, 0, 0) | full.OnKeyDown(13) | full.HitTest(0, 0, 0) | full.MatchHotkey('W'), 0);
  for (int i = 0; i < kUiHotkeyCount; ++i) full.hotkeys_[i] = uint16_t(100 + i);
  EXPECT_EQ(full.HotkeyCount(), 8);  // ends after the eighth entry
  full.SetRect(1, 2, 3, 4);
  JW_Rect r;
  EXPECT_EQ(full.GetRect(&r), &r);
  EXPECT_EQ(r.right, 3);
  full.SetValue(42);
  EXPECT_EQ(full.value_, 42);
}

TEST(UiControl, FlagTransitions) {
  Probe p(kUiEnabled | kUiShown, 1, 0, 0, nullptr);
  p.SetFocus(1);
  p.SetFocus(1);  // already focused: no second state change
  EXPECT_EQ(p.log, "S");
  p.SetShown(0, 0);  // the shown bit only; the focus stays
  EXPECT_EQ(p.Flags(), kUiEnabled | kUiFocused);
  p.SetShown(1, 1);
  p.SetShown(0, 1);  // erase first, then shown and focus cleared
  EXPECT_EQ(p.log, "SD0E0");
  EXPECT_EQ(p.Flags(), kUiEnabled);
  p.log.clear();
  p.SetFlagBits(kUiFocused, 1);
  p.SetEnabled(0, 1);  // loses the focus without a state change, still draws
  EXPECT_EQ(p.log, "D0");
  EXPECT_EQ(p.Flags(), 0u);
  p.log.clear();
  p.SetActive(1, 1);
  EXPECT_EQ(p.IsActive(), 1);
  EXPECT_EQ(p.log, "D0D0");
  p.log.clear();
  p.Redraw();
  EXPECT_EQ(p.log, "E0D0");
  p.SetSkipArrowFocus(1);
  p.SetBlinking(1);
  EXPECT_EQ(p.Flags() & (kUiSkipArrowFocus | kUiBlinking), kUiSkipArrowFocus | kUiBlinking);
  p.SetBlinking(0);
  EXPECT_EQ(p.Flags() & kUiBlinking, 0u);
}

}  // namespace
