// Push and choice buttons: the state colours, the hotkey underline, the
// caption position, the value list's wrap-around and the 3-D mode rectangle.
#include <gtest/gtest.h>

#include "gfx/font/fnp.h"
#include "ui/controls/push_button.h"
#include "ui_display_fixture.h"

namespace {

// Gives a button a non-null action; none of these tests fires it.
int32_t Nothing(GenericControl *) { return 0; }

class Buttons : public uitest::OnDisplay {
 protected:
  void SetUp() override {
    uitest::OnDisplay::SetUp();
    ASSERT_EQ(FnpLoadFont(&font_, &gFontsSpec, "aurora18.ffn", 0), 0);
  }
  void TearDown() override {
    FnpFreeFont(&font_);
    uitest::OnDisplay::TearDown();
  }
  JW_Handle font_ = 0;
};

// Each row fixes one step of the precedence: disabled beats everything, then held or selected
// takes the pressed colour, then focus, then normal. A pressed colour of 0 counts as none, so the
// held button falls back to the focused colour.
TEST_F(Buttons, StateColours) {
  const struct {
    const char *what;
    bool action, enabled, focused, pressedInside;
    uint32_t style, pressedColour, colour;
  } cases[] = {
      {"disabled", true, false, false, false, 0, 0, kButtonDisabledColour},
      {"label without action", false, true, false, false, 0, 0, kButtonNormalColour},
      {"label disabled", false, false, false, false, 0, 0, kButtonDisabledColour},
      {"normal", true, true, false, false, 0, 0, kButtonNormalColour},
      {"focused", true, true, true, false, 0, 0, kButtonFocusedColour},
      {"held inside", true, true, true, true, 0, 0xFF112233, 0xFF112233},
      {"held, pressed colour 0", true, true, true, true, 0, 0, kButtonFocusedColour},
      {"selected", true, true, true, false, kStyleSelected, 0xFF112233, 0xFF112233},
  };
  for (const auto &c : cases) {
    const uint32_t enabled = c.enabled ? uint32_t(kUiEnabled) : 0u;
    PushButton b(100, 100, "Play", font_, nullptr, 0, 2, 0, 0, kUiShown | enabled, c.style, nullptr);
    if (c.action) b.SetAction(Nothing);
    b.SetColours(0, 0, 0, c.pressedColour);
    b.pressedColour_ = c.pressedColour;  // 0 stays 0: the focused colour serves
    if (c.focused) b.flags_ |= kUiFocused;
    b.pressed_ = b.inside_ = c.pressedInside;
    EXPECT_EQ(b.StateColour(), c.colour) << c.what;
  }
}

TEST_F(Buttons, HotkeyUnderline) {
  const struct {
    const char *caption;
    uint16_t hotkey;
    bool bar;
  } cases[] = {{"Options", 'o', true}, {"exit", 'X', true}, {"Play", 'q', false}};
  for (const auto &c : cases) {
    // Wiped for each case, or the bar of the previous button would still be counted.
    dtest::Fill(gPageWorlds[gWorkPage].window, 0, 0, 800, 600, dtest::kPage);
    PushButton b(100, 100, c.caption, font_, nullptr, c.hotkey, 2, 0, 0, kUiEnabled | kUiShown, 0, nullptr);
    b.SetAction(Nothing);
    b.Draw(0);
    int bars = 0;
    // The scan goes four rows below the rectangle, so a bar drawn just under it counts too. The
    // match ignores case: 'X' finds the x in "exit", while 'q' is not in "Play" and leaves no bar.
    for (int x = b.Rect()->left; x < b.Rect()->right; ++x)
      for (int y = b.Rect()->top; y < b.Rect()->bottom + 4; ++y) bars += PagePixel(x, y) == 0x7070;
    EXPECT_EQ(bars > 0, c.bar) << c.caption;
  }
}

TEST_F(Buttons, CaptionPositionAndThe3DModeRectangle) {
  PushButton b(100, 100, "Play", font_, nullptr, 0, 2, 0, 0, kUiEnabled | kUiShown, 0, nullptr);
  // A copy, because the rectangle behind Rect() changes with the calls below.
  const JW_Rect first = *b.Rect();
  // A y of -1 keeps the old one; x goes from 100 to 200, so the left edge moves by 100.
  b.SetCaptionPos(200, -1);
  EXPECT_EQ(b.Rect()->left, first.left + 100);
  EXPECT_EQ(b.Rect()->top, first.top);
  gAnimIn3DMode = 1;
  b.SetCaption("A much longer caption");
  EXPECT_EQ(b.Rect()->right, first.right + 100);  // kept while in 3-D mode
  // The flag is global and must be cleared before the test ends. Setting the same caption again
  // now measures it and widens the rectangle.
  gAnimIn3DMode = 0;
  b.SetCaption("A much longer caption");
  EXPECT_GT(b.Rect()->right, first.right + 100);
}

TEST_F(Buttons, PrivateCaptionCopyStays) {
  char text[] = "Mine";
  PushButton b(100, 100, text, font_, nullptr, 0, 2, 0, 0, kUiEnabled | kUiShown, kStyleOwnCaption, nullptr);
  text[0] = 'X';
  EXPECT_STREQ(b.Caption(), "Mine");
  b.SetCaption("Other");
  EXPECT_STREQ(b.Caption(), "Mine");
}

// The first entry is not a choice and the empty string ends the list, so the choices are "Calm"
// (0) and "Strong" (1), and "never" is not reached.
TEST_F(Buttons, ChoicesWrapBothWaysAndSetIndexFallsBackToTheFirst) {
  const char *list[] = {"Wind", "Calm", "Strong", "", "never"};
  ChoiceButton c(300, 200, list, font_, nullptr, 0, 0, kUiEnabled | kUiShown, 0xFF000000, 0xFF00308F);
  EXPECT_EQ(c.count_, 2u);
  EXPECT_TRUE(c.IsActive());  // no action needed
  c.SetFocus(1);
  EXPECT_EQ(c.OnKeyDown(kUiKeyRight), 1);
  // The key's click is deferred: Update posts it, and running it with the posted handle moves the
  // index from 0 to 1.
  c.Update();
  const auto clicks = TakeClicks();
  ASSERT_EQ(clicks.size(), 1u);
  RunDeferredClick(kDeferredClickId, clicks[0].lParam);
  EXPECT_EQ(c.GetIndex(), 1u);
  EXPECT_STREQ(c.Caption(), "Strong");
  c.Cycle();  // forward from the last wraps to the first
  EXPECT_EQ(c.GetIndex(), 0u);
  c.rightButton_ = 1;
  c.Cycle();  // backward from the first wraps to the last
  EXPECT_EQ(c.GetIndex(), 1u);
  // With two choices, a step either way lands on the same index, so only the sounds tell forward
  // from backward.
  EXPECT_EQ(SoundPlayLog(), (std::vector<std::string>{"default", "next", "next", "prev"}));
  c.SetIndex(5);
  EXPECT_EQ(c.GetIndex(), 0u);
  // Moves off 0 first, so that the fallback for -1 shows.
  c.SetIndex(1);
  c.SetIndex(-1);
  EXPECT_EQ(c.GetIndex(), 0u);
  EXPECT_STREQ(c.Caption(), "Calm");
  EXPECT_EQ(NextIndexWrap(2, 3), 0);
  EXPECT_EQ(PrevIndexWrap(0, 3), 2);
}

TEST_F(Buttons, MenuHotkeyLetters) {
  // Indexes 0 to 35 are valid; both ends are checked below.
  EXPECT_EQ(std::string(gMenuHotkeyLetters).size(), 36u);
  EXPECT_EQ(MenuHotkey(0), 'c');
  EXPECT_EQ(MenuHotkey(35), 'P');
}

}  // namespace
