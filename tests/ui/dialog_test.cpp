// Dialogs: the modal loop's time-out, Escape, the clicks and the messages
// it leaves queued, nesting, an art-less full-screen dialog; and the edit
// box's keys, limits, mask and caret.
#include <gtest/gtest.h>

#include "gfx/font/fnp.h"
#include "ui/controls/edit_box.h"
#include "platform/winmsg.h"
#include "sys/appstate.h"
#include "ui/dialog.h"
#include "ui_display_fixture.h"

namespace {

int gTurns = 0;
bool gFeed = false;
uint32_t gLastFeed = 0;

// The idle step of these tests: time moves on 50 ms a turn; while feeding,
// a message arrives every turn.
int Idle() {
  ++gTurns;
  PLAT_Sleep(50);
  if (gFeed && gTurns < 20) {
    PLAT_PostMessage(gQueueWindow, WM_NULL, 0, 0);
    gLastFeed = PLAT_GetTickCount();
  }
  return 0;
}

struct CountingScreen : UiScreen {
  void DrawAll(int32_t flag) override {
    ++draws;
    UiScreen::DrawAll(flag);
  }
  int draws = 0;
};

int gFired = 0;
int32_t CountFire(GenericControl *) {
  ++gFired;
  return 0;
}

class Dialogs : public uitest::OnDisplay {
 protected:
  void SetUp() override {
    uitest::OnDisplay::SetUp();
    gTurns = 0, gFeed = false, gFired = 0;
    SetModalIdleStep(Idle);
  }
  void TearDown() override {
    SetModalIdleStep(nullptr);
    uitest::OnDisplay::TearDown();
  }
  static ZelDialog *Plain() { return new ZelDialog(nullptr, nullptr, 100, 100, 0, "aurora18.ffn", 300, 200); }
};

TEST_F(Dialogs, TimeOutWithAndWithoutRestartOnInput) {
  for (bool restart : {false, true}) {
    gTurns = 0;
    gFeed = true;
    ZelDialog *d = Plain();
    d->timeout_ = 1000;
    d->defaultResult_ = 5;
    d->restartTimeoutOnInput_ = restart;
    const uint32_t start = PLAT_GetTickCount();
    EXPECT_EQ(d->DoModal(), 5);
    const uint32_t end = PLAT_GetTickCount();
    if (restart) {
      EXPECT_GT(end - gLastFeed, 1000u);  // only after a quiet second
      EXPECT_GT(end - start, 1900u);
    } else {
      EXPECT_LE(end - start, 1100u);  // input does not hold it open
    }
    delete d;
  }
}

TEST_F(Dialogs, EscapeEndsAnyDialogDropsClicksAndLeavesGameAndNetworkMessages) {
  auto *behind = new UiScreen;
  struct Clicker : GenericControl {
    Clicker() : GenericControl(nullptr, 0, 0, 0, kUiEnabled | kUiShown, 0, nullptr) { SetAction(CountFire); }
  };
  auto *clicker = new Clicker;
  behind->AddControl(clicker);
  gCurrentScreen = behind;
  ZelDialog *d = Plain();
  PLAT_PostMessage(gQueueWindow, WM_CHAR, 27, 0);
  PLAT_PostMessage(gQueueWindow, kDeferredClickMessage, kDeferredClickId, clicker->ClickHandle());
  PLAT_PostMessage(gQueueWindow, 0x700, 12, 0);
  PLAT_PostMessage(gQueueWindow, 0x1400, 3, 0);
  EXPECT_EQ(d->DoModal(), 1);
  delete d;
  EXPECT_EQ(gCurrentScreen, behind);
  EXPECT_TRUE(TakeClicks().empty());
  EXPECT_EQ(gFired, 0);
  PlatMsg m;
  ASSERT_TRUE(PLAT_PeekMessage(&m, gQueueWindow, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, 0x700u);
  ASSERT_TRUE(PLAT_PeekMessage(&m, gQueueWindow, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, 0x1400u);
  gCurrentScreen = nullptr;
  delete behind;
}

// A quit (the program's end asked for by a signal) closes the dialog as
// Escape does and stays queued for the main loop, which ends the program.
TEST_F(Dialogs, AQuitClosesTheDialogAndReachesTheMainLoop) {
  ZelDialog *d = Plain();
  d->timeout_ = 60000;
  PLAT_PostQuitMessage(0);
  EXPECT_EQ(d->DoModal(), 1);
  delete d;
  PlatMsg m;
  ASSERT_TRUE(PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<uint32_t>(WM_QUIT));
}

// The window closed while a dialog is up (the program's window procedure
// destroys the queue window on a close): the dialog closes as Escape does,
// where it stayed up on a destroyed window until its time ran out.
TEST_F(Dialogs, ClosingTheWindowClosesTheDialog) {
  ZelDialog *d = Plain();
  d->timeout_ = 60000;
  d->defaultResult_ = 5;
  gQuitRequested = 0;
  const uint32_t start = PLAT_GetTickCount();
  PLAT_PostMessage(gQueueWindow, WM_CLOSE, 0, 0);
  EXPECT_EQ(d->DoModal(), 1);
  EXPECT_LT(PLAT_GetTickCount() - start, 60000u);
  EXPECT_EQ(gQuitRequested, 1u) << "the close did not reach the program's window procedure";
  delete d;
  gQuitRequested = 0;
}

TEST_F(Dialogs, NestedDialogsHandTheScreenBackInTurn) {
  auto *base = new CountingScreen;
  gCurrentScreen = base;
  ZelDialog *outer = Plain();
  EXPECT_EQ(gDialogOpen, 1u);
  auto *inner = new ZelDialog(nullptr, nullptr, 150, 150, 0, nullptr, 100, 80);
  EXPECT_EQ(gCurrentScreen, inner);
  delete inner;
  EXPECT_EQ(gCurrentScreen, outer);
  delete outer;
  EXPECT_EQ(gCurrentScreen, base);
  EXPECT_EQ(base->draws, 1);
  EXPECT_EQ(gDialogOpen, 0u);
  gCurrentScreen = nullptr;
  delete base;
}

TEST_F(Dialogs, AnArtlessDialogWithoutASizeTakesTheScreen) {
  ZelDialog *d = new ZelDialog(nullptr, nullptr, 0, 0, 0, nullptr, 0, 0);
  EXPECT_EQ(d->width_, 800);
  EXPECT_EQ(d->height_, 600);
  EXPECT_EQ(d->Frame().left, -6);
  d->Show(0);
  EXPECT_EQ(PagePixel(0, 0), (dtest::kPage >> 1) & 0x7BEF);  // only the half-dark panel shows
  EXPECT_EQ(PagePixel(799, 599), (dtest::kPage >> 1) & 0x7BEF);
  EXPECT_EQ(d->ControlCount(), 1u);  // the hidden default button
  EXPECT_FALSE(d->ControlAt(0)->IsActive());
  d->EndDialog(3);
  EXPECT_EQ(d->Result(), 3);
  EXPECT_EQ(PageDifferences(), 0);  // hidden on close
  delete d;
}

TEST_F(Dialogs, DialogButtonsEraseThroughTheirDialog) {
  ZelDialog *d = Plain();
  d->Show(0);
  JW_Handle font = 0;
  ASSERT_EQ(FnpLoadFont(&font, &gFontsSpec, "aurora18.ffn", 0), 0);
  auto *b = new DialogButton(150, 150, "Done", font, d, 0, 2, 4, 0, kUiEnabled | kUiShown, 0, nullptr);
  d->AddControl(b);
  EXPECT_TRUE(b->IsActive());  // no action needed
  const uint16_t panel = PagePixel(b->Rect()->left + 1, b->Rect()->top + 1);
  b->Draw(0);
  b->Erase(0);
  EXPECT_EQ(PagePixel(b->Rect()->left + 1, b->Rect()->top + 1), panel);  // the panel again, not the page
  delete d;
  FnpFreeFont(&font);
}

TEST_F(Dialogs, ControlHelpTakesTheDialogsPlacement) {
  ZelDialog *d = Plain();  // 300 x 200 at 100, 100 without art: frame 94..406, 94..306
  struct Clicker : GenericControl {
    Clicker() : GenericControl(nullptr, 0, 0, 0, kUiEnabled | kUiShown, 0, nullptr) {}
  } a, b;
  b.helpText_ = "Shown";
  const JW_Rect r = {200, 200, 240, 220};
  b.ShowPopupHelp(&r, 1);
  ASSERT_EQ(PopupHelpOwner(), &b);
  d->SetControlHelp(&a, "Plays again");  // a new text hides the box on screen
  EXPECT_EQ(PopupHelpOwner(), nullptr);
  EXPECT_EQ(a.anchorX_, 250);
  EXPECT_EQ(a.anchorY_, 300);
  EXPECT_EQ(a.horizontalAnchor_, kHelpCentred);
  EXPECT_EQ(a.textColour_, 0xFFFFFFFFu);
  EXPECT_EQ(a.font_, d->helpFont_);
  EXPECT_EQ(a.delay_, 0.0f);
  delete d;
}

// ---- the edit box -------------------------------------------------------------------

class Edit : public uitest::OnDisplay {
 protected:
  void SetUp() override {
    uitest::OnDisplay::SetUp();
    ASSERT_EQ(FnpLoadFont(&font_, &gFontsSpec, "aurora18.ffn", 0), 0);
  }
  void TearDown() override {
    FnpFreeFont(&font_);
    uitest::OnDisplay::TearDown();
  }
  EditBox *Make(const char *text, uint32_t maxLength = 20, int32_t width = 400) {
    auto *e = new EditBox(100, 100, width, font_, nullptr, text, maxLength, 0, 2, 0, kUiKindTextEntry,
                          kUiEnabled | kUiShown);
    e->SetAction(CountFire);
    return e;
  }
  JW_Handle font_ = 0;
};

TEST_F(Edit, KeyTable) {
  const struct {
    const char *text;
    int32_t caret;
    uint32_t key;
    int32_t allowAll;
    const char *after;
    int32_t result, caretAfter;
  } cases[] = {
      {"abc", 3, 'd', 0, "abcd", 1, 4},
      {"abc", 1, 'X', 0, "aXbc", 1, 2},
      {"abc", 3, ':', 0, "abc", 0, 3},  // refused in a file name
      {"abc", 3, ':', 1, "abc:", 1, 4},
      {"abc", 3, '?', 0, "abc", 0, 3},
      {"abc", 3, 8, 0, "ab", 1, 2},
      {"abc", 0, 8, 0, "abc", 1, 0},  // Backspace at the start
      {"abc", 3, kUiKeyDelete, 0, "abc", 1, 3},  // Delete at the end
      {"abc", 1, kUiKeyDelete, 0, "ac", 1, 1},
      {"abc", 1, kUiKeyHome, 0, "abc", 1, 0},
      {"abc", 1, kUiKeyEnd, 0, "abc", 1, 3},
      {"abc", 0, kUiKeyLeft, 0, "abc", 1, 0},
      {"abc", 3, kUiKeyRight, 0, "abc", 1, 3},
      {"abc", 1, kUiKeyTab, 0, "abc", 1, 1},
      {"abc", 3, 7, 0, "abc", 0, 3},
  };
  for (const auto &c : cases) {
    EditBox *e = Make(c.text);
    e->caretIndex_ = c.caret;
    e->allowAll_ = c.allowAll;
    EXPECT_EQ(e->OnKeyDown(c.key), c.result) << c.text << " " << c.key;
    EXPECT_STREQ(e->Text(), c.after) << c.key;
    EXPECT_EQ(e->caretIndex_, c.caretAfter) << c.key;
    delete e;
  }
}

TEST_F(Edit, LimitsEnterEscapeAndTheCaretOff) {
  EditBox *e = Make("", 300);
  EXPECT_EQ(e->maxLength_, 255u);  // the buffer holds 255
  for (int i = 0; i < 300; ++i) e->allowAll_ = 1, e->fieldWidth_ = 100000, e->OnKeyDown('i');
  EXPECT_EQ(std::string(e->Text()).size(), 255u);
  EXPECT_EQ(e->OnKeyDown('i'), 0);
  delete e;

  e = Make("", 50, 100);  // the field width holds it first
  int accepted = 0;
  while (e->OnKeyDown('W')) ++accepted;
  EXPECT_GT(accepted, 0);
  EXPECT_LT(accepted, 50);
  EXPECT_LT(FnpTextWidth(e->Text(), 255), 100);

  e->SetText("Tiger");
  e->OnKeyDown('s');
  e->OnKeyDown(kUiKeyEscape);
  EXPECT_STREQ(e->Text(), "Tiger");
  EXPECT_EQ(e->caretIndex_, 0);
  EXPECT_EQ(e->OnKeyDown(kUiKeyEnter), 1);
  EXPECT_EQ(gFired, 1);  // at once, not deferred
  e->CaretOff();
  EXPECT_EQ(e->OnKeyDown('x'), 0);
  e->SetEnabled(0, 0);
  e->CaretOn();
  EXPECT_EQ(e->OnKeyDown('x'), 0);
  delete e;
}

TEST_F(Edit, PasswordMaskAndCaretByClick) {
  EditBox *e = Make("abc");
  e->SetPasswordMask(1);
  dtest::Fill(gPageWorlds[gWorkPage].window, 0, 0, 800, 600, dtest::kPage);
  e->Draw(0);
  const auto withCaret = Page();
  e->CaretOff();
  const auto without = Page();
  // "***_" and "***" differ only by the underscore.
  EXPECT_NE(withCaret, without);
  FnpSetFont(font_, &gPageWorlds[gWorkPage], kFnpLeft, 0, 1, 0, 2, 0);
  const int32_t star = FnpTextWidth("*", 1);

  e->flags_ |= kUiFocused;
  e->OnMouseUp(50, 110, 0);  // left of the text
  EXPECT_EQ(e->caretIndex_, 0);
  e->OnMouseUp(100 + star * 2 + 1, 110, 0);
  EXPECT_EQ(e->caretIndex_, 2);
  e->OnMouseUp(700, 110, 0);  // right of the end
  EXPECT_EQ(e->caretIndex_, 3);
  EXPECT_EQ(e->caretX_, 100 + FnpTextWidth("***", 3));
  delete e;
}

TEST_F(Edit, TheCaretBarShowsThreeHundredMillisecondsAfterAChange) {
  EditBox *e = Make("ab");
  WINDOW *page = gPageWorlds[gWorkPage].window;
  dtest::Fill(page, 0, 0, 800, 600, dtest::kPage);
  const int x = e->caretX_ + 1, y = e->captionY_ + e->lineHeight_ - 1;
  e->OnKeyDown('c');  // a change: the caret waits
  dtest::Fill(page, 0, 0, 800, 600, dtest::kPage);
  Advance(kCaretDelayMs - 1);
  e->Update();
  EXPECT_EQ(PageDifferences(), 0);
  Advance(1);
  e->Update();
  EXPECT_EQ(PagePixel(e->caretX_ + 1, y), 0xFFFF);
  EXPECT_GT(e->caretX_ + 1, x);  // behind the new character
  e->CaretOff();
  dtest::Fill(page, 0, 0, 800, 600, dtest::kPage);
  Advance(kCaretDelayMs);
  e->Update();
  EXPECT_EQ(PageDifferences(), 0);  // no caret while it is off
  delete e;
}

// The start asks each seam whether it still holds its stand-in.
TEST(DialogSeams, StandInsUntilHandedInAndAgainAfterNull) {
  static const DialogGameLinks links = {
      [] { return true; }, [] { return int32_t{0}; }, [] {}, [] { return false; }, [] {},
  };
  struct Case {
    const char *name;
    void (*install)(bool on);
    bool (*standIn)();
  } cases[] = {
      {"game links", [](bool on) { SetDialogGameLinks(on ? &links : nullptr); }, DialogGameLinksAreStandIns},
      {"idle step", [](bool on) { SetModalIdleStep(on ? Idle : nullptr); }, ModalIdleStepIsStandIn},
  };
  for (const Case &c : cases) {
    c.install(false);
    EXPECT_TRUE(c.standIn()) << c.name;
    c.install(true);
    EXPECT_FALSE(c.standIn()) << c.name;
    c.install(false);
    EXPECT_TRUE(c.standIn()) << c.name;
  }
}

}  // namespace
