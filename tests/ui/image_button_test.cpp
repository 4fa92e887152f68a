// Image, hotspot, radio and toggle buttons on a started display, drawing the
// data tool's one-colour state images: the image each state shows, latching
// and the deferred click, the shared click sound, sizing, the held hotspot,
// and the radio group.
#include <gtest/gtest.h>

#include "gfx/jw/shell_anim.h"
#include "gfx/shapes/shape_file.h"
#include "ui/controls/image_button.h"
#include "ui_display_fixture.h"

namespace {

// The state images' colours on the 5:6:5 page.
constexpr uint16_t kBlue = 0x001F, kGreen = 0x07E0, kRed = 0xF800, kGrey = 0x8410, kYellow = 0xFFE0;
constexpr int kX = 100, kY = 100;

// Tests that run several cases set this back to 0 for each one, so the counts they expect are per
// case.
int gFired = 0;
int32_t CountFire(GenericControl *) {
  ++gFired;
  return 0;
}
// -1 means the action has not run, which keeps that apart from 0, run and seen unchecked.
int gSeenChecked = -1;
// The cast is unchecked: attach this action only to a control that really is a RadioButton.
int32_t SeeChecked(GenericControl *c) {
  gSeenChecked = static_cast<RadioButton *>(c)->Checked() ? 1 : 0;
  return 0;
}

// One bit per image, so sets combine: kAllArt & ~kPressedArt is 15 - 8 = 7, every image but the
// pressed one.
enum Art : unsigned { kDisabledArt = 1, kNormalArt = 2, kFocusArt = 4, kPressedArt = 8, kAllArt = 15 };

class ImageButtons : public uitest::OnDisplay {
 protected:
  void SetUp() override {
    uitest::OnDisplay::SetUp();
    gFired = 0;
    gSeenChecked = -1;
  }
  // All images go to the same place, so one pixel tells which of them was drawn. Only the pressed
  // image takes a mode and a rate, for the test that needs an animation with an end; a rate other
  // than 0 also turns the last argument from 1 to 0.
  static void SetArt(ImageButton &b, unsigned art, int32_t pressedMode = kAnimLoop, int32_t rate = 0) {
    if (art & kDisabledArt) b.SetDisabledArt("ibdisabled.fsh", kX, kY, kAnimLoop, 0, 1);
    if (art & kNormalArt) b.SetNormalArt("ibnormal.fsh", kX, kY, kAnimLoop, 0, 1);
    if (art & kFocusArt) b.SetFocusArt("ibfocus.fsh", kX, kY, kAnimLoop, 0, 1);
    if (art & kPressedArt) b.SetPressedArt("ibpressed.fsh", kX, kY, pressedMode, rate, rate ? 0 : 1);
  }
  // Both pages get the plain colour, so a pixel that still reads kPage afterwards proves that
  // nothing was drawn there.
  static void ClearPages() {
    for (int page : {gWorkPage, gBackgroundPage}) dtest::Fill(gPageWorlds[page].window, 0, 0, 800, 600, dtest::kPage);
  }
  // Returns the number of messages taken, not of actions run: a click whose control is gone still
  // counts.
  int RunQueuedClicks() {
    const auto clicks = TakeClicks();
    for (const PlatMsg &m : clicks) RunDeferredClick(static_cast<uint32_t>(m.wParam), m.lParam);
    return static_cast<int>(clicks.size());
  }
};

// The rows fix the order of choice. With the focus: pressed image if latched or held inside, then
// focus, then normal. Active without the focus: the normal image only. Inactive: disabled, then
// normal. The disabled image never stands in for an active button, nor the focus image for one
// without the focus.
TEST_F(ImageButtons, EachStateDrawsItsImageOrFallsBack) {
  const struct {
    bool focused, latched, heldInside, active;
    unsigned art;
    uint16_t expected;  // kPage: nothing drawn
  } cases[] = {
      {true, false, false, true, kAllArt, kGreen},
      {true, false, true, true, kAllArt, kRed},
      {true, true, false, true, kAllArt, kRed},
      {true, false, true, true, kAllArt & ~kPressedArt, kGreen},
      {true, false, false, true, kNormalArt | kDisabledArt, kBlue},
      {true, false, false, true, kDisabledArt, dtest::kPage},
      {false, false, true, true, kAllArt, kBlue},  // held without the focus: the normal image
      {false, false, false, true, kDisabledArt | kFocusArt, dtest::kPage},
      {false, false, false, false, kAllArt, kGrey},
      {false, false, false, false, kNormalArt, kBlue},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto &c = cases[i];
    SCOPED_TRACE(i);
    ClearPages();
    ImageButton b(nullptr, 0, 0, 0, kUiEnabled | kUiShown, 0, nullptr);
    SetArt(b, c.art);
    // Without an action the button is inactive although kUiEnabled is set; this is how the last
    // two rows reach the disabled image.
    if (c.active) b.SetAction(CountFire);
    if (c.focused) b.flags_ |= kUiFocused;
    if (c.latched) b.style_ |= kStyleLatched;
    b.pressed_ = b.inside_ = c.heldInside ? 1 : 0;
    b.Draw(0);
    EXPECT_EQ(dtest::WithArt::PagePixel(kX + 5, kY + 5), c.expected);
    // No SetRect is called: Draw takes the rectangle from the image it shows, here 40 by 20 at
    // (100, 100).
    const JW_Rect drawn{kX, kY, kX + 40, kY + 20};
    const JW_Rect &expected = c.expected == dtest::kPage ? kUnsetRect : drawn;  // none: never hit
    EXPECT_EQ(std::vector<int32_t>({b.rect_.left, b.rect_.top, b.rect_.right, b.rect_.bottom}),
              std::vector<int32_t>({expected.left, expected.top, expected.right, expected.bottom}));
  }
}

TEST_F(ImageButtons, LatchedButtonFiresOnceSoundAndPressedAnimationHaveEnded) {
  // The pressed image plays three frames at 10 a second: it ends 300 ms on.
  const struct {
    // The later of the two ends decides: a 100 ms sound waits for the 300 ms animation, a 500 ms
    // sound outlasts it.
    uint32_t soundMs, firstClickMs;
  } cases[] = {{100, 300}, {500, 500}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.soundMs);
    gFired = 0;
    SetSoundPlayLength(c.soundMs);
    SoundPlayLog().clear();
    ImageButton b(nullptr, 'K', 0, 0, kUiEnabled | kUiShown, kStyleLatching, "Button1");
    SetArt(b, kAllArt, kAnimOnce, 10);
    b.SetAction(CountFire);
    b.flags_ |= kUiFocused;
    // Activate draws the pressed image itself, before any Update, and the button counts as
    // inactive until its click is posted.
    b.Activate(0);
    EXPECT_EQ(dtest::WithArt::PagePixel(kX + 5, kY + 5), kRed);
    EXPECT_EQ(b.IsActive(), 0);
    b.Activate(0);  // while latched a click or a hotkey does nothing
    // Ctrl is held so that the hotkey would match; the latch is then the only reason for the 0.
    PLAT_SetAsyncKeyState(VK_CONTROL, true);
    EXPECT_EQ(b.OnKeyDown('K'), 0);
    PLAT_SetAsyncKeyState(VK_CONTROL, false);
    EXPECT_EQ(SoundPlayLog().size(), 1u);
    uint32_t t = 0, firstClick = 0;
    // Update returns 0 on the frame that posts the click. If that never happens, firstClick stays
    // 0 and the lower bound below fails.
    while (t < 1000 && !firstClick) {
      Advance(50);
      t += 50;
      if (b.Update() == 0) firstClick = t;
    }
    EXPECT_GE(firstClick, c.firstClickMs);
    // Two 50 ms frames of slack: for 300 the click may come at 300 or 350.
    EXPECT_LT(firstClick, c.firstClickMs + 100);
    EXPECT_EQ(gFired, 0);
    EXPECT_EQ(RunQueuedClicks(), 1);
    EXPECT_EQ(gFired, 1);
    EXPECT_EQ(b.IsActive(), 1);
    Advance(50);
    EXPECT_EQ(b.Update(), 1);
    EXPECT_EQ(RunQueuedClicks(), 0);
  }
}

// With no pressed animation to wait for, a single Update both ends the latch and posts the click,
// with no time passing.
TEST_F(ImageButtons, LatchWithoutPressedImageEndsOnTheNextUpdate) {
  ImageButton b(nullptr, 0, 0, 0, kUiEnabled | kUiShown, kStyleLatching, nullptr);
  SetArt(b, kNormalArt);
  b.SetAction(CountFire);
  b.Activate(0);
  EXPECT_TRUE(b.style_ & kStyleLatched);
  EXPECT_EQ(b.Update(), 0);
  EXPECT_FALSE(b.style_ & kStyleLatched);
  EXPECT_EQ(RunQueuedClicks(), 1);
  EXPECT_EQ(gFired, 1);
}

// Names match whatever their case, but the image buttons and the hotspots each share a sound of
// their own, even under the same name.
TEST_F(ImageButtons, ClickSoundsAreSharedByName) {
  ImageButton lower(nullptr, 0, 0, 0, kUiEnabled | kUiShown, 0, "button1");
  ImageButton upper(nullptr, 0, 0, 0, kUiEnabled | kUiShown, 0, "BUTTON1");
  ImageButton own(nullptr, 0, 0, 0, kUiEnabled | kUiShown, 0, "chime");
  HotspotButton spot(nullptr, 0, 0, 3, kUiEnabled | kUiShown, 0, "button1");
  EXPECT_EQ(lower.clickSound_, ImageButton::SharedSound());
  EXPECT_EQ(upper.clickSound_, lower.clickSound_);
  EXPECT_FALSE(upper.style_ & kStyleOwnsSound);
  EXPECT_NE(own.clickSound_, lower.clickSound_);
  EXPECT_TRUE(own.style_ & kStyleOwnsSound);
  EXPECT_EQ(spot.clickSound_, HotspotButton::SharedSound());
  EXPECT_NE(spot.clickSound_, lower.clickSound_);
}

TEST_F(ImageButtons, ScaleArtHalvesEveryImageAndZeroSizeRestoresThem) {
  ImageButton b(nullptr, 0, 0, 0, kUiEnabled | kUiShown, 0, nullptr);
  SetArt(b, kAllArt);
  b.SetAction(CountFire);
  b.ScaleArt(0.5f);
  for (ShellAnim *a : {b.disabledArt_, b.normalArt_, b.focusArt_, b.pressedArt_}) {
    EXPECT_EQ(a->drawWidth, 20);
    EXPECT_EQ(a->drawHeight, 10);
  }
  // The new size reaches rect_ only at the next Draw.
  b.Draw(0);
  EXPECT_EQ(b.rect_.right - b.rect_.left, 20);
  EXPECT_EQ(b.rect_.bottom - b.rect_.top, 10);
  // Erased before the size changes, while rect_ still holds the 20 by 10 that was drawn.
  b.Erase(0);
  b.SetArtSize(0, 0);
  b.Draw(0);
  EXPECT_EQ(b.rect_.right - b.rect_.left, 40);
  EXPECT_EQ(b.rect_.bottom - b.rect_.top, 20);
}

TEST_F(ImageButtons, HotspotFiresEveryHeldFrameWithRepeatAndOnceOnRelease) {
  for (uint8_t repeat : {0, 1}) {
    SCOPED_TRACE(int(repeat));
    gFired = 0;
    HotspotButton spot(nullptr, 0, 0, 3, kUiEnabled | kUiShown, 0, nullptr);
    spot.SetRect(50, 20, 260, 190);
    spot.SetAction(CountFire);
    spot.repeat_ = repeat;
    PLAT_MovePointer(gQueueWindow, 100, 100);
    spot.flags_ |= kUiFocused;
    ASSERT_EQ(spot.OnMouseDown(100, 100, 0), 1);
    gMouseButtonDown = 1;
    // With repeat each Update runs the action directly, not through the queue, so ten frames give
    // 10 before any click is handled. The release then queues one more in both cases: 11 or 1.
    for (int frame = 0; frame < 10; ++frame) {
      Advance(16);
      spot.Update();
    }
    EXPECT_EQ(gFired, repeat ? 10 : 0);
    EXPECT_EQ(dtest::WithArt::PageDifferences(), 0);  // it draws nothing
    gMouseButtonDown = 0;
    EXPECT_EQ(spot.OnMouseUp(100, 100, 0), 1);
    Advance(16);
    EXPECT_EQ(spot.Update(), 0);
    EXPECT_EQ(RunQueuedClicks(), 1);
    EXPECT_EQ(gFired, repeat ? 11 : 1);
  }
}

TEST_F(ImageButtons, CheckingOneButtonOfAGroupUnchecksTheOthers) {
  // Each button joins the group through the one before it; a null second argument starts a new
  // group.
  RadioButton a(nullptr, nullptr, 0, 0, 0, kUiEnabled | kUiShown, nullptr);
  RadioButton b(nullptr, &a, 0, 1, 0, kUiEnabled | kUiShown, nullptr);
  RadioButton c(nullptr, &b, 0, 2, 0, kUiEnabled | kUiShown, nullptr);
  for (RadioButton *r : {&a, &b, &c}) {
    SetArt(*r, kNormalArt);
    r->SetAction(CountFire);
  }
  a.Check(0);
  const auto before = Page();
  c.Check(0);  // redraw 0: nothing drawn
  EXPECT_FALSE(a.Checked());
  EXPECT_FALSE(b.Checked());
  EXPECT_TRUE(c.Checked());
  EXPECT_EQ(Page(), before);

  // Setting the bit bypasses the group, so two buttons are now checked. Check on c returns without
  // touching a, which shows that the others are cleared only when a button changes to checked.
  a.style_ |= kStyleChecked;  // a screen may set one directly
  c.Check(1);                 // already checked: nothing changes
  EXPECT_TRUE(a.Checked());
  EXPECT_TRUE(c.Checked());
  EXPECT_EQ(Page(), before);

  b.Fire();  // the click path: checked, then the action
  EXPECT_FALSE(a.Checked());
  EXPECT_TRUE(b.Checked());
  EXPECT_FALSE(c.Checked());
  EXPECT_EQ(gFired, 1);

  RadioButton alone(nullptr, nullptr, 0, 3, 0, kUiEnabled | kUiShown, nullptr);
  alone.SetAction(CountFire);
  alone.Fire();
  // Firing a checked radio button leaves it checked but still runs the action: 1 from b and 2 from
  // here make 3.
  alone.Fire();
  EXPECT_TRUE(alone.Checked());
  EXPECT_EQ(gFired, 3);
  EXPECT_TRUE(b.Checked());  // another group is untouched
}

TEST_F(ImageButtons, CheckedImageComesFirstAndKeepsItsSize) {
  // Declared before the button, so it is destroyed after the button that was given its address.
  ShapeFile checkedShapes;
  ASSERT_EQ(checkedShapes.Load(&gMenusSpec, "ibchecked.fsh", 0), kShapeFileOk);
  RadioButton r(nullptr, nullptr, 0, 0, 0, kUiShown, nullptr);  // disabled
  SetArt(r, kAllArt);
  r.SetCheckedArt(&checkedShapes, kX, kY, kAnimLoop, 0, 1);
  r.Draw(0);
  EXPECT_EQ(dtest::WithArt::PagePixel(kX + 5, kY + 5), kGrey);
  r.style_ |= kStyleChecked;
  // The checked image is left out of the resizing. The pixel read below, (135, 115), lies outside
  // a 10 by 10 image but inside the full 40 by 20, so yellow there proves the full size.
  r.SetArtSize(10, 10);
  EXPECT_EQ(r.checkedArt_->drawWidth, 0);
  EXPECT_EQ(r.normalArt_->drawWidth, 10);
  r.Erase(0);
  r.Draw(0);
  EXPECT_EQ(dtest::WithArt::PagePixel(kX + 35, kY + 15), kYellow);
  EXPECT_EQ(r.rect_.right - r.rect_.left, 40);
}

TEST_F(ImageButtons, ToggleFlipsWithOrWithoutAnAction) {
  ToggleButton t(nullptr, 0, 0, 0, kUiEnabled | kUiShown);
  EXPECT_EQ(t.IsActive(), 1);  // no action needed
  t.Fire();
  EXPECT_TRUE(t.Checked());
  t.Fire();
  EXPECT_FALSE(t.Checked());
  // The toggle is unchecked at this point, so seeing 1 shows that Fire flips the state before it
  // runs the action.
  t.SetAction(SeeChecked);
  t.Fire();
  EXPECT_EQ(gSeenChecked, 1);
  t.Uncheck(0);
  EXPECT_FALSE(t.Checked());
  // Uncheck sets the state rather than flipping it, so a second call changes nothing.
  t.Uncheck(0);
  EXPECT_FALSE(t.Checked());
}

}  // namespace
