// The clickable control: the deferred click and its handle, press tracking,
// hotkeys, the shared blink and the shaded frames.
#include <gtest/gtest.h>

#include "ui/generic_control.h"
#include "sys/util/rand.h"
#include "ui/ui_screen.h"
#include "ui_display_fixture.h"

namespace {

int gFired = 0;
int32_t CountFire(GenericControl *) {
  ++gFired;
  return 0;
}

// A clickable square that records its draws and erases.
struct Square : GenericControl {
  Square(int32_t left, int32_t top, uint32_t style = 0, uint16_t hotkey = 0)
      : GenericControl(nullptr, hotkey, 0, 0, kUiEnabled | kUiShown, style, nullptr) {
    SetRect(left, top, left + 40, top + 20);
    SetAction(CountFire);
  }
  void Draw(int32_t) override { ++draws; }
  void Erase(int32_t flag) override {
    ++erases;
    GenericControl::Erase(flag);
  }
  int draws = 0, erases = 0;
};

class Generic : public uitest::OnDisplay {
 protected:
  void SetUp() override {
    uitest::OnDisplay::SetUp();
    gFired = 0;
  }
  // One pass of the main loop's click handling: every queued click run.
  int RunQueuedClicks() {
    const auto clicks = TakeClicks();
    for (const PlatMsg &m : clicks) RunDeferredClick(static_cast<uint32_t>(m.wParam), m.lParam);
    return static_cast<int>(clicks.size());
  }
};

TEST_F(Generic, ClickIsPostedOnceTheSoundHasEnded) {
  SetSoundPlayLength(120);
  Square a(10, 10);
  a.Activate(0);
  a.Activate(0);  // a second click while the first is pending is ignored
  EXPECT_EQ(SoundPlayLog(), std::vector<std::string>{"default"});
  EXPECT_EQ(a.Update(), 1);
  EXPECT_TRUE(TakeClicks().empty());
  Advance(120);
  EXPECT_EQ(a.Update(), 0);  // posted: the screen's pass ends here
  const auto clicks = TakeClicks();
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].wParam, kDeferredClickId);
  EXPECT_EQ(gFired, 0);  // nothing runs before the message is handled
  RunDeferredClick(kDeferredClickId, clicks[0].lParam);
  RunDeferredClick(kDeferredClickId + 1, clicks[0].lParam);  // another id is ignored
  EXPECT_EQ(gFired, 1);
  EXPECT_EQ(a.Update(), 1);
  EXPECT_TRUE(TakeClicks().empty());
}

TEST_F(Generic, SoundsOffOrLatchedControls) {
  Square latched(10, 10, kStyleLatched);
  latched.Activate(0);
  EXPECT_EQ(latched.Update(), 1);
  EXPECT_TRUE(SoundPlayLog().empty());
  EXPECT_EQ(RunQueuedClicks(), 0);

  gGolfPrefs.SetGameSounds(0);  // no sound: the click goes out on the next frame
  Square quiet(60, 10);
  quiet.Activate(0);
  EXPECT_TRUE(SoundPlayLog().empty());
  EXPECT_EQ(quiet.Update(), 0);
  EXPECT_EQ(RunQueuedClicks(), 1);
  EXPECT_EQ(gFired, 1);
}

TEST_F(Generic, ActOnPressFiresEveryHeldFrameAndNotOnRelease) {
  Square a(10, 10, kStyleActOnPress);
  PLAT_MovePointer(gQueueWindow, 20, 15);
  EXPECT_EQ(a.OnMouseDown(20, 15, 0), 1);
  EXPECT_EQ(SoundPlayLog(), std::vector<std::string>{"default"});  // at the press
  gMouseButtonDown = 1;
  a.Update();  // the pointer enters: repaint only
  EXPECT_EQ(gFired, 0);
  EXPECT_EQ(a.inside_, 1);
  for (int i = 0; i < 3; ++i) a.Update();
  EXPECT_EQ(gFired, 3);
  PLAT_MovePointer(gQueueWindow, 200, 200);
  a.Update();  // leaves: repaint, no fire
  EXPECT_EQ(a.inside_, 0);
  EXPECT_EQ(gFired, 3);
  gMouseButtonDown = 0;
  a.SetFocus(1);
  EXPECT_EQ(a.OnMouseUp(20, 15, 0), 1);
  a.Update();
  EXPECT_EQ(RunQueuedClicks(), 0);
  EXPECT_EQ(gFired, 3);
}

TEST_F(Generic, PressOnOneReleaseOnAnotherActivatesTheOneUnderThePointer) {
  auto *screen = new UiScreen;
  auto *a = new Square(10, 10);
  auto *b = new Square(100, 10);
  screen->AddControl(a);
  screen->AddControl(b);
  gMouseButtonDown = 0;
  PLAT_MovePointer(gQueueWindow, 20, 15);
  screen->Update();  // hovering focuses a
  gMouseButtonDown = 1;
  screen->OnMouseDown(20, 15, 0);
  EXPECT_EQ(a->pressed_, 1);
  gMouseButtonDown = 0;
  screen->OnMouseUp(110, 15, 0);  // the release settles the focus on b
  EXPECT_FALSE(a->style_ & kStylePending);
  EXPECT_TRUE(b->style_ & kStylePending);
  EXPECT_EQ(screen->Update(), 0);
  EXPECT_EQ(RunQueuedClicks(), 1);
  EXPECT_EQ(gFired, 1);
  delete screen;
}

TEST_F(Generic, ReleasedOutsideLosesTheFocusAndRepaints) {
  Square a(10, 10);
  a.SetFocus(1);
  a.OnMouseDown(20, 15, 0);
  const int draws = a.draws;
  EXPECT_EQ(a.OnMouseUp(300, 300, 0), 0);
  EXPECT_FALSE(a.HasFocus());
  EXPECT_GT(a.draws, draws);
  EXPECT_FALSE(a.style_ & kStylePending);
}

TEST_F(Generic, AClickQueuedForADeletedControlReachesNothing) {
  auto *screen = new UiScreen;
  auto *a = new Square(10, 10);
  screen->AddControl(a);
  a->Activate(0);
  EXPECT_EQ(screen->Update(), 0);
  delete screen;  // the screen and its control go before the click is handled
  auto *other = new Square(10, 10);  // a new control may reuse the memory and the slot
  EXPECT_EQ(RunQueuedClicks(), 1);
  EXPECT_EQ(gFired, 0);
  other->Activate(0);
  other->Update();
  EXPECT_EQ(RunQueuedClicks(), 1);
  EXPECT_EQ(gFired, 1);
  delete other;
}

TEST_F(Generic, HotkeysNeedCtrlOrAltAndFoldCase) {
  const struct {
    bool ctrl, alt;
    uint32_t key;
    uint16_t hotkey;
    int32_t matched;
  } cases[] = {
      {false, false, 'q', 'Q', 0},          // no modifier
      {true, false, 'q', 'Q', 1},           // Ctrl, case folded
      {false, true, 'Q' + kUiKeyAlt, 'q', 1},  // Alt+letter: the virtual key plus the Alt bit
      {true, false, 'Q' - '@', 'Q', 0},     // Ctrl+Q typed as a character is 17
      {true, false, 'x', 'Q', 0},
      {true, false, 27, 27, 1},
  };
  for (const auto &c : cases) {
    PLAT_SetAsyncKeyState(VK_CONTROL, c.ctrl);
    PLAT_SetAsyncKeyState(VK_MENU, c.alt);
    Square a(10, 10, 0, c.hotkey);
    a.hotkeys_[1] = 'z';
    EXPECT_EQ(a.MatchHotkey(c.key), c.matched) << c.key;
    EXPECT_EQ(a.matchedHotkey_, c.matched) << c.key;
    EXPECT_EQ(a.OnKeyDown(c.key), c.matched) << c.key;
    EXPECT_EQ((a.style_ & kStylePending) != 0, c.matched == 1) << c.key;
  }
}

TEST_F(Generic, HotkeyOnKeyUpWithStyleBit6) {
  PLAT_SetAsyncKeyState(VK_MENU, true);
  Square a(10, 10, kStyleHotkeyOnUp, 'D');
  EXPECT_EQ(a.OnKeyDown('D' + kUiKeyAlt), 1);
  EXPECT_FALSE(a.style_ & kStylePending);
  EXPECT_EQ(a.OnKeyUp('d' + kUiKeyAlt), 1);
  EXPECT_TRUE(a.style_ & kStylePending);
  a.SetAction(nullptr);  // without an action the control is inactive
  EXPECT_EQ(a.OnKeyUp('d' + kUiKeyAlt), 0);
}

TEST_F(Generic, OneSharedBlinkTogglesOneControlPerPeriod) {
  Square a(10, 10), b(60, 10);
  a.SetBlinking(1);
  b.SetBlinking(1);
  a.Update();
  b.Update();
  for (int period = 0; period < 4; ++period) {
    Advance(kBlinkPeriodMs + 1);
    a.Update();
    b.Update();
  }
  // Each period's first update takes the turn; phases alternate draw, erase.
  EXPECT_EQ(a.draws + a.erases, 4);
  EXPECT_EQ(b.draws + b.erases, 0);
  EXPECT_EQ(a.draws, 2);
}

// ---- shaded frames ----------------------------------------------------------------------

TEST_F(Generic, ShadedFrameHalvesTheInsideAndDarkensTheBand) {
  WINDOW *page = gPageWorlds[gWorkPage].window;
  dtest::Fill(page, 0, 0, 800, 600, 0xFFFF);
  gRandomIndex = 99;
  const JW_Rect r = {100, 100, 140, 120};
  JW_Rect outer;
  DrawShadedFrame(&r, 6, 1, &gPageWorlds[gWorkPage], &outer);
  EXPECT_EQ(outer.left, 94);
  EXPECT_EQ(outer.bottom, 126);
  EXPECT_EQ(PagePixel(100, 100), 0x7BEF);  // inside: halved once
  EXPECT_EQ(PagePixel(139, 119), 0x7BEF);
  EXPECT_EQ(PagePixel(140, 119), 0x7BEF);  // band, right side: halved
  EXPECT_EQ(PagePixel(94, 94), 0x39E7);    // top rows of the band: halved twice
  EXPECT_EQ(PagePixel(93, 110), 0xFFFF);   // outside the band
  EXPECT_EQ(PagePixel(100, 126), 0xFFFF);
  EXPECT_EQ(gRandomIndex, 99);

  // Noisy: repeatable from frame to frame, the index put back.
  dtest::Fill(page, 0, 0, 800, 600, 0xFFFF);
  DrawShadedFrame(&r, 6, 0, &gPageWorlds[gWorkPage], nullptr);
  const auto first = Page();
  dtest::Fill(page, 0, 0, 800, 600, 0xFFFF);
  DrawShadedFrame(&r, 6, 0, &gPageWorlds[gWorkPage], nullptr);
  EXPECT_EQ(Page(), first);
  EXPECT_EQ(gRandomIndex, 99);
  EXPECT_LT(PagePixel(94, 110), 0xFFFF);
}

TEST_F(Generic, ShadedFrameWritesOnlyInsideTheWorld) {
  WINDOW *page = gPageWorlds[gWorkPage].window;
  dtest::Fill(page, 0, 0, 800, 600, 0xFFFF);
  const JW_Rect whole = {0, 0, 800, 600};  // the band lies wholly outside
  DrawShadedFrame(&whole, 6, 0, &gPageWorlds[gWorkPage], nullptr);
  EXPECT_EQ(PagePixel(0, 0), 0x7BEF);
  EXPECT_EQ(PagePixel(799, 599), 0x7BEF);
  const JW_Rect edge = {-20, 590, 30, 640};
  DrawShadedFrame(&edge, 3, 1, &gPageWorlds[gWorkPage], nullptr);
  EXPECT_EQ(PagePixel(0, 599), 0x39E7);
}

}  // namespace
