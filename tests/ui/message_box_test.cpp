// The message box and its entry points, headless over a drawn page: keys
// through the main window procedure, the answer of each button, the page
// restored, the picture of the open box, the platform hook, the text input.
#include <gtest/gtest.h>

#include <filesystem>

#include "gfx/font/fnp.h"
#include "support/png_image.h"
#include "sys/jw/jw_mem.h"
#include "ui/controls/message_box.h"
#include "ui/game_text.h"
#include "ui_display_fixture.h"

namespace {

// Runs modal dialogs with nobody at the keyboard. Each dialog call returns only once it has an
// answer, so a test posts its keys first, or sets a hook or a clock step, then makes the call and
// checks the result. The fixture paints stripes on the work and background pages, so a box that
// fails to put the page back shows up when two Page() copies are compared. The hook and the
// display mode are global, and TearDown resets both for the next test.
class Box : public uitest::OnDisplay {
 protected:
  void SetUp() override {
    uitest::OnDisplay::SetUp();
    SetLanguage(1);  // the buttons' captions
    ASSERT_STREQ(gGameDialogStrings[10], "OK");
    // A drawn page: stripes on the background page and the draw page.
    for (int page : {gWorkPage, gBackgroundPage})
      for (int y = 0; y < 600; y += 10) dtest::Fill(gPageWorlds[page].window, 0, y, 800, 5, 0x2104 * (y / 10 % 7));
  }
  void TearDown() override {
    PLAT_SetMessageBoxHook(nullptr);
    // SizeScaleAndButtonPointsByMode steps through modes 0 to 4, and its ASSERT can leave the loop
    // early, so the mode is put back here too.
    gDisplayModeIndex = 1;
    uitest::OnDisplay::TearDown();
  }
  void Key(uint32_t vk) { PLAT_PostMessage(gQueueWindow, WM_KEYDOWN, vk, 0); }
  // The cast keeps a character above 127 from being sign-extended into a huge key value.
  void Char(char c) { PLAT_PostMessage(gQueueWindow, WM_CHAR, static_cast<uint8_t>(c), 0); }
};

TEST_F(Box, ThreeButtonsAnswerByFocusAndEnterAndRestoreThePage) {
  // The focus runs over the results 0, 2, 1 from first to last button. With no focus yet, Right
  // lands on the first button and Left on the last, so two Lefts give 1 and then 2. In the final
  // case Right puts the focus on the button for 0, yet Escape answers 1.
  const struct {
    std::vector<uint32_t> keys;  // virtual keys before Enter; 0: Escape instead of Enter
    int32_t result;
  } cases[] = {
      {{VK_RIGHT}, 0},
      {{VK_RIGHT, VK_RIGHT}, 2},
      {{VK_RIGHT, VK_RIGHT, VK_RIGHT}, 1},
      {{VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_LEFT}, 1},  // wraps to the first, back to the last
      {{VK_LEFT, VK_LEFT}, 2},
      {{VK_RIGHT, 0}, 1},
  };
  const auto before = Page();
  for (const auto &c : cases) {
    bool escape = false;
    for (uint32_t k : c.keys) {
      if (k)
        Key(k);
      else
        escape = true;
    }
    // Posted after the arrow keys, because the queue keeps its order and the closing key must find
    // the focus already moved.
    Char(escape ? 27 : 13);
    EXPECT_EQ(ShowMessageBox("Save over that file?", 3, 1, nullptr, 0, nullptr), c.result) << c.keys.size();
    EXPECT_EQ(gCurrentScreen, nullptr);
    EXPECT_EQ(Page(), before);
  }
}

TEST_F(Box, TheOpenBoxLooksAsReviewedAndTheHookAnswers) {
  const struct {
    int answer;
    // The platform's answers map to the same results as the buttons: OK to the first, No to the
    // middle, Cancel to the last.
    int32_t result;
  } cases[] = {{PLAT_IDOK, 0}, {PLAT_IDNO, 2}, {PLAT_IDCANCEL, 1}};
  for (const auto &c : cases) {
    std::string text, caption;
    testsupport::RgbImage open;
    PLAT_SetMessageBoxHook([&](const char *t, const char *h, uint32_t) {
      text = t, caption = h;
      const WINDOW *w = gPageWorlds[gWorkPage].window;
      // The hook runs while the box is still on the work page, so the picture has to be copied
      // here; after the call the page is restored. The pitch counts bytes and a pixel takes two,
      // hence the halving.
      open = testsupport::RgbFrom565(reinterpret_cast<const uint16_t *>(w->pixels), w->width, w->height, w->pitch / 2);
      return c.answer;
    });
    EXPECT_EQ(ShowMessageBox("The course could not be loaded.\nTry another course.", 3, 1, "Course", 0, nullptr),
              c.result);
    EXPECT_EQ(text, "The course could not be loaded.\nTry another course.");
    EXPECT_EQ(caption, "Course");
    if (c.answer == PLAT_IDOK) {
      const auto match = testsupport::MatchReference(open, std::string(UI_TEST_REFERENCES) + "/message_box_set3.png", 40.0,
                                                     (std::filesystem::temp_directory_path() / "failed_message_box_set3.png").string());
      EXPECT_TRUE(match.matched) << match.message;
    }
  }
}

TEST_F(Box, OneButtonBoxEndsWithZeroOnEnterAndTheLockComesBack) {
  gInputLocked = 1;
  Char(13);  // no button has the focus
  EXPECT_EQ(ShowMessageBox("Done.", 1, 0, nullptr, 0, nullptr), 0);
  EXPECT_EQ(gInputLocked, 1u);
  gInputLocked = 1;
  Key(VK_RIGHT);  // keys reach the box through the window procedure while it is open
  Char(13);
  EXPECT_EQ(ShowMessageBox("Sure?", 2, 1, nullptr, 0, nullptr), 0);
  EXPECT_EQ(gInputLocked, 1u);
}

TEST_F(Box, TimeOutGivesTheDefault) {
  // The clock runs on in the idle step: every turn advances it a little.
  SetModalIdleStep([] {
    PLAT_Sleep(50);
    return 0;
  });
  // 7 belongs to neither button, so getting it back proves that the time-out and not a key ended
  // the box.
  EXPECT_EQ(ShowMessageBox("Waiting", 2, 7, nullptr, 1000, nullptr), 7);
  // The idle step is global and would go on moving the clock in later dialogs.
  SetModalIdleStep(nullptr);
}

TEST_F(Box, SizeScaleAndButtonPointsByMode) {
  const int32_t widths[5] = {640, 640, 767, 896, 896}, heights[5] = {460, 460, 551, 644, 644};
  for (int mode = 0; mode < 5; ++mode) {
    gDisplayModeIndex = mode;
    auto *box = new MenuMessageBox("m", 3, nullptr);
    EXPECT_EQ(box->width_, widths[mode]);
    EXPECT_EQ(box->height_, heights[mode]);
    EXPECT_EQ(box->x_, (800 - widths[mode]) / 2);
    // The factor is 1/460, so a box 460 high has scale 1. In mode 2 the scale is 551/460, about
    // 1.198, and the first caption stands at 160 * 1.198 = 191.6, cut to 191. In modes 3 and 4 the
    // box is wider than the page and x_ is (800 - 896) / 2 = -48.
    const float scale = heights[mode] * 0.002173913043478261f;
    EXPECT_FLOAT_EQ(gMessageBoxScale, scale);
    ASSERT_TRUE(box->first_ && box->middle_ && box->last_);
    EXPECT_EQ(box->first_->captionX_, box->x_ + static_cast<int32_t>(160 * scale));
    EXPECT_EQ(box->middle_->captionX_, box->x_ + static_cast<int32_t>(320 * scale));
    EXPECT_EQ(box->last_->captionY_, box->y_ + static_cast<int32_t>(400 * scale));
    EXPECT_EQ(box->first_->Id(), 0);
    EXPECT_EQ(box->middle_->Id(), 2);
    EXPECT_EQ(box->last_->Id(), 1);
    EXPECT_EQ(box->first_->clickSound_, GetMenuSound(1));
    EXPECT_EQ(box->last_->clickSound_, GetMenuSound(2));
    delete box;
  }
  gDisplayModeIndex = 1;
  auto *club = new GameMessageBox(kBoxDefault, kBoxDefault, "m", 2, 0, 0, 0, nullptr, "ClubSelectBack.dct");
  // With this background the captions have fixed places, and the first button stands to the right
  // of the last.
  EXPECT_EQ(club->first_->captionX_, 700);
  EXPECT_EQ(club->last_->captionX_, 100);
  EXPECT_EQ(club->last_->captionY_, 555);
  delete club;
  auto *other = new GameMessageBox(kBoxDefault, kBoxDefault, "m", 2, 0, 0, 0, nullptr, "clubselectback.dct");
  EXPECT_NE(other->first_->captionX_, 700);  // the name compares case-sensitively
  delete other;
}

TEST_F(Box, TopMarginByLineFeeds) {
  const struct {
    const char *message;
    int lines;
  } cases[] = {{"", 0}, {"one\ntwo", 1}, {"a\nb\nc", 2}, {"a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nm\nn\no\np\nq\nr\ns\nt\nu\nv\nw\nx\ny\nz\n1\n2\n3\n4\n5\n6", 32}};
  for (const auto &c : cases) {
    auto *box = new MenuMessageBox(c.message, 1, nullptr);
    box->Show(0);
    // FnpLineHeight measures the font set last, so the box's own font is selected before the
    // expected margin is worked out.
    FnpSetFont(box->font2_, &gPageWorlds[gWorkPage], kFnpCentre, 0, 0, 0, 0, 0);
    const int32_t h = FnpLineHeight();
    // With two line feeds and a line height of 20 the margin would be (460 - 26 + 12) / 2 = 223. A
    // long message makes the sum negative, and the floor of 5 takes over.
    const int32_t top = c.lines < 2 ? 460 / 2 - (2 * h + 12) : std::max(((460 - (h + 6) * (c.lines - 1)) + 12) / 2, 5);
    EXPECT_EQ(box->textRect_.top, box->y_ + top) << c.lines;
    EXPECT_EQ(box->textRect_.left, box->x_ + 50);
    delete box;
  }
}

TEST_F(Box, TextInputReturnsTheTypedText) {
  char buffer[32] = "Old name";
  for (char c : std::string("New:1")) Char(c);  // the first key replaces the text; ":" is refused
  Char(13);
  EXPECT_EQ(RunTextInputDialog("Name the golfer", buffer, sizeof buffer, "Up to 30 letters"), 0);
  EXPECT_STREQ(buffer, "New1");

  Char('x');
  Char(27);
  EXPECT_EQ(RunTextInputDialog("Name the golfer", buffer, sizeof buffer, nullptr), 1);
  EXPECT_STREQ(buffer, "New1");  // left as it was

  char tiny[3] = "ab";
  for (char c : std::string("wxyz")) Char(c);
  Char(13);
  EXPECT_EQ(RunTextInputDialog("Short", tiny, sizeof tiny, nullptr), 0);
  EXPECT_STREQ(tiny, "wx");  // size - 1 characters

  // The 'q' shows that not even a closing zero is written when the size is 0.
  char none[1] = {'q'};
  Char('a');
  Char(13);
  EXPECT_EQ(RunTextInputDialog("Nothing fits", none, 0, nullptr), 0);
  EXPECT_EQ(none[0], 'q');  // size 0: nothing written
}

// Each callback adds its own power of ten, so the sum tells which ran and how often. The callbacks
// are chosen by result: two Rights give 2, which runs the third and leaves 100.
int gCalled = 0;

TEST_F(Box, SmallDialogCallsTheAnswersCallbackAndAFailedBoxAsksNothing) {
  gCalled = 0;
  Key(VK_RIGHT);
  Key(VK_RIGHT);
  Char(13);
  EXPECT_EQ(RunSmallMessageDialog("Quit?", [](int32_t) { gCalled += 1; }, [](int32_t) { gCalled += 10; },
                                  [](int32_t) { gCalled += 100; }),
            2);
  EXPECT_EQ(gCalled, 100);

  gCalled = 0;
  JW_MemFailAllocationsForTest(1);
  EXPECT_EQ(RunSmallMessageDialog("Save over that file?", [](int32_t) { gCalled += 1; }, [](int32_t) { gCalled += 10; },
                                  nullptr),
            1);
  // Switched off at once, so that later allocations succeed again.
  JW_MemFailAllocationsForTest(0);
  EXPECT_EQ(gCalled, 0);  // no answer was given: no callback runs
}

TEST_F(Box, NoticesTakeEnter) {
  Char(13);
  EXPECT_EQ(RunNoticeDialog("Round saved.", "Saved", 1, 1), 0);
  Char(13);
  EXPECT_EQ(RunNoticeDialog("Round saved.", nullptr, 0, 0), 0);
}

}  // namespace
