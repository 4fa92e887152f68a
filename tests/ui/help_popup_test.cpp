// The one pop-up help box: placement, delay, the held button, never
// replaced, and the page restored exactly when it hides.
#include <gtest/gtest.h>

#include "gfx/font/fnp.h"
#include "ui/controls/help_popup.h"
#include "ui_display_fixture.h"

namespace {

constexpr const char *kText = "Plays the hole again";

class Help : public uitest::OnDisplay {
 protected:
  void SetUp() override {
    uitest::OnDisplay::SetUp();
    HelpPopup loads(0);  // the first box loads the shared font
    ASSERT_NE(SharedHelpFont(), 0);
  }
  // The framed box's size for a text, as the box measures it.
  static JW_Rect Size(const char *text) {
    FnpSetFont(SharedHelpFont(), &gPageWorlds[gWorkPage], kFnpLeft, 0xFFFFFFFF, 0, 0, 1, 0);
    return {0, 0, FnpTextWidth(text, 255) + 6, FnpLineHeight() + 6};
  }
  const JW_Rect control_ = {300, 300, 340, 320};
};

TEST_F(Help, PlacementCases) {
  const JW_Rect size = Size(kText);
  const int32_t w = size.right, h = size.bottom;
  const struct {
    const char *what;
    int32_t anchorX, anchorY, horizontal;
    int pointerX, pointerY;
    JW_Rect control;
    JW_Rect box;
  } cases[] = {
      // The default: bottom-right corner 8 pixels in from the screen's.
      {"default", 792, 592, 4, 310, 310, {300, 300, 340, 320}, {792 - w, 592 - h, 792, 592}},
      // At the pointer, past the right edge: pushed left to the last column.
      {"right edge", -1, -1, 2, 790, 310, {780, 300, 800, 320}, {799 - w, 300 - h, 799, 300}},
      // Above a control at the top: the top goes to the pointer's y.
      {"top", -1, -1, 2, 20, 4, {10, 2, 60, 22}, {20, 4, 20 + w, 4 + h}},
      // Pointer outside the control: its centre serves.
      {"centred", -1, -1, 1, 700, 500, {300, 300, 340, 320}, {320 - w / 2, 300 - h, 320 - w / 2 + w, 300}},
  };
  for (const auto &c : cases) {
    HelpPopup p(kHelpFramed);
    p.helpText_ = kText;
    p.anchorX_ = c.anchorX, p.anchorY_ = c.anchorY, p.horizontalAnchor_ = c.horizontal;
    PLAT_MovePointer(gQueueWindow, c.pointerX, c.pointerY);
    p.ShowPopupHelp(&c.control, 1);
    ASSERT_EQ(PopupHelpOwner(), &p) << c.what;
    const JW_Rect r = PopupHelpRect();
    EXPECT_EQ(r.left, c.box.left) << c.what;
    EXPECT_EQ(r.top, c.box.top) << c.what;
    EXPECT_EQ(r.right, c.box.right) << c.what;
    EXPECT_EQ(r.bottom, c.box.bottom) << c.what;
    HidePopupHelp();
  }
}

TEST_F(Help, ATextWiderThanThePageStaysOnThePage) {
  std::string wide(200, 'W');
  HelpPopup p(kHelpFramed);
  p.helpText_ = wide.c_str();
  const auto before = Page();
  p.ShowPopupHelp(&control_, 1);
  const JW_Rect r = PopupHelpRect();
  EXPECT_GE(r.left, 0);
  EXPECT_LE(r.right, 800);
  EXPECT_GT(r.right - r.left, 0);
  HidePopupHelp();
  EXPECT_EQ(Page(), before);
}

TEST_F(Help, ShownHiddenAndRestoredExactly) {
  WINDOW *page = gPageWorlds[gWorkPage].window;
  for (int y = 0; y < 600; y += 7) dtest::Fill(page, 0, y, 800, 3, 0x1234 + y);  // a page with a pattern
  const auto before = Page();
  HelpPopup a(kHelpFramed), b(kHelpFramed), silent(kHelpFramed);
  a.helpText_ = kText;
  b.helpText_ = "Another";
  a.ShowPopupHelp(&control_, 1);
  ASSERT_EQ(PopupHelpOwner(), &a);
  EXPECT_NE(Page(), before);
  b.ShowPopupHelp(&control_, 1);  // never replaced while shown
  EXPECT_EQ(PopupHelpOwner(), &a);
  silent.ShowPopupHelp(&control_, 0);  // no text: leaves another's box alone
  b.ShowPopupHelp(&control_, 0);
  EXPECT_EQ(PopupHelpOwner(), &a);
  gMouseButtonDown = 1;  // a held button hides the owner's box and shows none
  a.ShowPopupHelp(&control_, 1);
  EXPECT_EQ(PopupHelpOwner(), nullptr);
  EXPECT_EQ(Page(), before);
  a.ShowPopupHelp(&control_, 1);
  EXPECT_EQ(PopupHelpOwner(), nullptr);
  gMouseButtonDown = 0;
  {
    HelpPopup owner(kHelpFramed);
    owner.helpText_ = kText;
    owner.ShowPopupHelp(&control_, 1);
    EXPECT_EQ(PopupHelpOwner(), &owner);
  }  // the owner's end hides its box
  EXPECT_EQ(PopupHelpOwner(), nullptr);
  EXPECT_EQ(Page(), before);
}

TEST_F(Help, DelayAndStatusLine) {
  HelpPopup p(kHelpFramed | kHelpStatusLine);
  p.helpText_ = kText;
  p.delay_ = 2.5f;
  gLastInputTick = gFrameTick;
  Advance(2499);
  p.ShowPopupHelp(&control_, 1);
  EXPECT_EQ(PopupHelpOwner(), nullptr);
  Advance(1);
  p.ShowPopupHelp(&control_, 1);
  ASSERT_EQ(PopupHelpOwner(), &p);
  const JW_Rect size = Size(kText);
  EXPECT_EQ(p.anchorX_, 336);  // 800 x 0.42
  EXPECT_EQ(p.anchorY_, static_cast<int32_t>(600 - (600 * 0.05 - size.bottom) * 0.5 + 2));
  EXPECT_EQ(p.horizontalAnchor_, kHelpCentred);
  EXPECT_EQ(p.textColour_, 0xFFFFFC17u);
  EXPECT_EQ(PopupHelpRect().left, 336 - size.right / 2);
}

}  // namespace
