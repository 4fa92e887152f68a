// The main road on the SDL2 backend (the video driver SDL_VIDEODRIVER names:
// offscreen under CTest, x11 under Xvfb; else SDL's dummy driver): pointer and key events injected
// into SDL reach the game's window procedure and screen manager through the
// real main loop; a push button of a test screen fires its action once,
// through the deferred click message, after its click sound has ended; a
// list scrolls under a dragged thumb and takes a clicked row.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "app/winmain.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/shell_anim.h"
#include "ui/controls/image_button.h"
#include "ui/controls/push_button.h"
#include "ui/controls/tree_list_box.h"
#include "ui/dialog.h"
#include "ui/zel_menu.h"
#include "ui_display_fixture.h"

namespace {

struct Record {
  int fired = 0;
  uint32_t firedAt = 0;
  bool viaClickMessage = false;
};
Record gRecord;
bool gInClick = false;

// The window procedure, noting when a deferred click is being handled.
PlatResult Watch(PlatHwnd w, uint32_t m, PlatWParam wp, PlatLParam lp) {
  gInClick = m == kDeferredClickMessage;
  const PlatResult r = MainWndProc(w, m, wp, lp);
  gInClick = false;
  return r;
}

int32_t Fire(GenericControl *) {
  ++gRecord.fired;
  gRecord.firedAt = PLAT_GetTickCount();
  gRecord.viaClickMessage = gInClick;
  PLAT_PostQuitMessage(0);
  return 0;
}

// What a choice button's action does next.
std::function<void()> gThen;
int32_t Then(GenericControl *) {
  if (gThen) gThen();
  return 0;
}

class MainRoad : public uitest::OnDisplay {
 protected:
  void SetUp() override {
    uitest::OnDisplay::SetUp();
    PLAT_SetTestClock(nullptr);  // the click sound plays in real time
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    PLAT_ForceHeadless(false);
    PLAT_RegisterClass("UiMainRoad", Watch, 0);
    window_ = PLAT_CreateWindow(0, "UiMainRoad", "qrl3d", WS_VISIBLE, 0, 0, 800, 600, 0);
    PlatMsg m;
    while (PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    }
    native_ = static_cast<SDL_Window *>(PLAT_NativeWindow(window_));
    queue_ = gQueueWindow;
    gQueueWindow = window_;  // clicks and input go to the window the events come from
    screen_ = new UiScreen;
    button_ = new PushButton(400, 300, "Options", 0, screen_, 'O', 1, 7, 0, kUiEnabled | kUiShown, 0, "click1");
    button_->SetAction(Fire);
    screen_->AddControl(button_);
    gCurrentScreen = screen_;
    SetAppActive();
    gQuitRequested = 0;
    gRecord = {};
    SetSoundPlayLength(60);
  }
  void TearDown() override {
    gCurrentScreen = nullptr;
    delete screen_;
    gQueueWindow = queue_;
    PLAT_DestroyWindow(window_);
    gQuitRequested = 0;  // set by the window procedure as the window goes
    PLAT_ForceHeadless(true);
    uitest::OnDisplay::TearDown();
  }
  void Push(SDL_Event e) { SDL_PushEvent(&e); }
  // A motion event tells the buttons held while the pointer moved.
  void Mouse(uint32_t type, int x, int y, uint32_t held = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.windowID = SDL_GetWindowID(native_);
      e.motion.state = held;
      e.motion.x = x, e.motion.y = y;
    } else {
      e.button.windowID = SDL_GetWindowID(native_);
      e.button.button = SDL_BUTTON_LEFT;
      e.button.clicks = 1;
      e.button.x = x, e.button.y = y;
    }
    Push(e);
  }
  void KeyEvent(uint32_t type, SDL_Scancode code) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = SDL_GetWindowID(native_);
    e.key.keysym.scancode = code;
    Push(e);
  }
  PlatHwnd window_ = 0, queue_ = 0;
  SDL_Window *native_ = nullptr;
  UiScreen *screen_ = nullptr;
  PushButton *button_ = nullptr;
};

TEST_F(MainRoad, APressAndReleaseOverAButtonFiresItOnceAfterItsSound) {
  if (!native_) GTEST_SKIP() << "no SDL video: " << SDL_GetError();
  const JW_Rect r = *button_->Rect();
  const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  Mouse(SDL_MOUSEMOTION, x, y);
  Mouse(SDL_MOUSEBUTTONDOWN, x, y);
  Mouse(SDL_MOUSEBUTTONUP, x, y);
  const uint32_t start = PLAT_GetTickCount();
  RunMainLoop(2000000);
  EXPECT_EQ(gRecord.fired, 1);
  EXPECT_TRUE(gRecord.viaClickMessage);
  EXPECT_EQ(SoundPlayLog(), std::vector<std::string>{"click1"});
  EXPECT_GE(gRecord.firedAt - start, 60u);  // not before the click sound has ended
}

TEST_F(MainRoad, AnAltHotkeyFiresTheButtonToo) {
  if (!native_) GTEST_SKIP() << "no SDL video: " << SDL_GetError();
  // Alt stays held while the loop runs: the backend keeps the key state as
  // it translates the events, all of them at once.
  KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_LALT);
  KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_O);
  KeyEvent(SDL_KEYUP, SDL_SCANCODE_O);
  RunMainLoop(2000000);
  KeyEvent(SDL_KEYUP, SDL_SCANCODE_LALT);
  PlatMsg m;
  while (PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE)) PLAT_DispatchMessage(&m);
  EXPECT_EQ(gRecord.fired, 1);
  EXPECT_TRUE(gRecord.viaClickMessage);
  EXPECT_EQ(SoundPlayLog(), std::vector<std::string>{"click1"});
}

TEST_F(MainRoad, AMenusImageButtonFiresOnceAndItsChoiceButtonSteps) {
  if (!native_) GTEST_SKIP() << "no SDL video: " << SDL_GetError();
  ZelMenu menu("genback.dct", nullptr, 0, 0, MainArchive(), 0, 0);
  static const char *const kList[] = {"Fog", "Off", "Low", "High", ""};
  auto *choice = new ChoiceButton(375, 200, kList, menu.SizeFont(10), &menu, 0, 3, kUiEnabled | kUiShown,
                                  0xFF000000, kButtonNormalColour);
  auto *image = new ImageButton(&menu, 0, 1, 0, kUiEnabled | kUiShown, 0, "click1");
  image->SetNormalArt("ibnormal.fsh", 100, 400, kAnimLoop, 0, 1);
  image->SetPressedArt("ibpressed.fsh", 100, 400, kAnimLoop, 0, 1);
  image->SetAction(Fire);
  ASSERT_EQ(menu.AddControl(choice), 0);
  ASSERT_EQ(menu.AddControl(image), 0);
  gCurrentScreen = &menu;
  menu.Show(0);
  const JW_Rect value = *choice->Rect();
  const auto before = Page();
  // The pointer goes to the image button once the choice button has
  // stepped: the screen's frame follows the pointer with the focus.
  const auto clickAt = [this](const JW_Rect &r) {
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    Mouse(SDL_MOUSEMOTION, x, y);
    Mouse(SDL_MOUSEBUTTONDOWN, x, y);
    Mouse(SDL_MOUSEBUTTONUP, x, y);
  };
  const JW_Rect imageRect = *image->Rect();
  gThen = [&] { clickAt(imageRect); };
  choice->SetAction(Then);
  clickAt(*choice->Rect());
  const uint32_t start = PLAT_GetTickCount();
  RunMainLoop(2000000);
  gCurrentScreen = screen_;
  gThen = nullptr;
  EXPECT_EQ(gRecord.fired, 1);
  EXPECT_TRUE(gRecord.viaClickMessage);
  EXPECT_GE(gRecord.firedAt - start, 120u);  // each click after its sound
  EXPECT_EQ(std::count(SoundPlayLog().begin(), SoundPlayLog().end(), "click1"), 1);
  EXPECT_EQ(choice->GetIndex(), 1u);
  EXPECT_STREQ(choice->Caption(), "Low");
  // The page shows the new value where the old one stood, and the image button.
  const auto after = Page();
  int changed = 0;
  for (int y = value.top; y < value.bottom; ++y)
    for (int x = value.left; x < value.right; ++x) changed += before[y * 800 + x] != after[y * 800 + x];
  EXPECT_GT(changed, 0);
  EXPECT_EQ(after[405 * 800 + 105], 0x001F);  // the normal image, blue
}

int32_t gPickedRow = -1;
int32_t Picked(TreeListItem *item) {
  gPickedRow = item ? item->row : -2;
  return Fire(nullptr);
}

TEST_F(MainRoad, AListScrollsUnderItsDraggedThumbAndFiresOnAClickedRow) {
  if (!native_) GTEST_SKIP() << "no SDL video: " << SDL_GetError();
  JW_Handle font = 0;
  ASSERT_EQ(FnpLoadFont(&font, &gFontsSpec, "aurora10.ffn", 0), 0);
  auto *list = new TreeListBox(100, 100, 10, font, screen_, kListSorted, 0, 2, kUiKindListBox,
                               kUiEnabled | kUiShown, kStyleOwnItemText, 0);
  list->SetListAction(Picked);
  gPickedRow = -1;
  for (int i = 29; i >= 0; --i) {
    char name[16];
    std::snprintf(name, sizeof name, "Golfer %02d", i);
    list->AddItem(name, i, nullptr);
  }
  ASSERT_EQ(screen_->AddControl(list), 0);
  screen_->DrawAll(0);

  // Press on the thumb, drag it half its travel with the button held, let go.
  const int x = (list->barLeft_ + list->barRight_) / 2, grab = list->thumbTop_ + 2;
  const int travel = (list->listBottom_ - TreeListBox::Art(1).height) -
                     (list->listTop_ + TreeListBox::Art(0).height) - (list->thumbBottom_ - list->thumbTop_);
  Mouse(SDL_MOUSEMOTION, x, grab);
  Mouse(SDL_MOUSEBUTTONDOWN, x, grab);
  RunMainLoop(3);
  EXPECT_TRUE(list->listStyle_ & kListThumbHeld);
  Mouse(SDL_MOUSEMOTION, x, grab + travel / 2, SDL_BUTTON_LMASK);
  RunMainLoop(3);
  EXPECT_EQ(list->topRow_, 10);
  Mouse(SDL_MOUSEBUTTONUP, x, grab + travel / 2);
  RunMainLoop(3);
  EXPECT_EQ(list->topRow_, 10);
  EXPECT_EQ(list->Selected(), nullptr);  // letting go of the thumb picks nothing
  EXPECT_EQ(gRecord.fired, 0);

  // A click on the sixth row shown picks the sixteenth name, after the click
  // sound. The row is taken while the button is held, as a hand's click
  // lasts some frames.
  const int rowY = list->listTop_ + 5 * list->rowHeight_ + 3;
  Mouse(SDL_MOUSEMOTION, 150, rowY);
  Mouse(SDL_MOUSEBUTTONDOWN, 150, rowY);
  RunMainLoop(3);
  Mouse(SDL_MOUSEBUTTONUP, 150, rowY);
  RunMainLoop(2000000);
  EXPECT_EQ(list->GetSelectedRow(), 15);
  EXPECT_EQ(gPickedRow, 15);
  EXPECT_EQ(gRecord.fired, 1);
  EXPECT_TRUE(gRecord.viaClickMessage);
  screen_->RemoveControl(list);
  delete list;
  FnpFreeFont(&font);
}

}  // namespace
