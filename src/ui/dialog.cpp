/*
 * Builds, draws and runs modal dialogs: construction makes a dialog the current screen, DoModal
 * pumps messages until EndDialog marks it done, and destruction hands the screen back. Drawing
 * goes to the work page, with the background page or the in-game frame as the source of what lies
 * beneath, and PresentOrDirty then copies the area to the display or marks it dirty. Calls into
 * the game go through a replaceable table of links, and idle work through a replaceable function.
 * Nested dialogs must be destroyed in reverse order of construction, because each one restores the
 * screen it found.
 */
#include "ui/dialog.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

#include "game/flow/current_game.h"
#include "gfx/font/fnp.h"
#include "platform/platform.h"
#include "platform/winmsg.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_error.h"
#include "sys/pending.h"
#include "sys/util/util.h"
#include "ui/screen_manager.h"
#include "ui/ui_thread_check.h"

uint32_t gDialogOpen = 0;

namespace {

constexpr const char *kDefaultButtonCaption = "Default button. This should not even appear!";
constexpr const char *kHelpFontName = "aurora16.ffn";

// Entries are matched to the fields by position, so their order must follow the struct. The page
// link answers -1, which GameFrameWorld rejects as out of range.
const DialogGameLinks kStandIns = {
    [] {
      NotBuiltYet("HudBar shown");
      return false;
    },
    [] {
      NotBuiltYet("gGameFramePage");
      return int32_t{-1};
    },
    [] { NotBuiltYet("GameView::Present"); },
    [] { return false; },
    [] { NotBuiltYet("ShotClock::Update"); },
};
DialogGameLinks gGameLinks = kStandIns;

// How often a running shot clock is looked at while a dialog waits.
constexpr int kShotClockLookMs = 100;

// An idle step returns how many milliseconds the modal loop may rest. Zero means no wait, so the
// loop polls again at once.
int DefaultIdleStep() {
  ScreenManagerFrame();
  JW_UpdateScreen();
  return 0;
}
int (*gIdleStep)() = DefaultIdleStep;

// Keeps the display mode within 0 to 4, because it indexes the five-entry font tables in the
// constructor as well as the art archives.
int32_t Mode() { return std::clamp<int32_t>(gDisplayModeIndex, 0, 4); }

JW_GraphicsWorld *DrawPage() { return &gPageWorlds[gWorkPage]; }
JW_GraphicsWorld *BackgroundPage() { return &gPageWorlds[gBackgroundPage]; }


// While a game is shown under its HUD bar, dialogs restore from the page
// that holds the in-game frame.
JW_GraphicsWorld *GameFrameWorld() {
  if (!GameShown() || !gGameLinks.hudBarShown()) return nullptr;
  const int32_t page = gGameLinks.gameFramePage();
  // Null tells EraseAll to restore from the background page instead.
  return page >= 0 && page < 3 ? &gPageWorlds[page] : nullptr;
}

}  // namespace

JW_FileSpec *MainArchive() { return &gMenusSpec; }
JW_FileSpec *UiArtArchive() { return &gInterfaceArtSpec[Mode()]; }

void SetDialogGameLinks(const DialogGameLinks *links) { gGameLinks = links ? *links : kStandIns; }
bool DialogGameLinksAreStandIns() {
  // Without padding bytes, equal memory means equal links, which is what makes the memcmp below a
  // valid comparison.
  static_assert(std::has_unique_object_representations_v<DialogGameLinks>);
  return std::memcmp(&gGameLinks, &kStandIns, sizeof gGameLinks) == 0;
}
void SetModalIdleStep(int (*idle)()) { gIdleStep = idle ? idle : DefaultIdleStep; }
bool ModalIdleStepIsStandIn() { return gIdleStep == DefaultIdleStep; }
int RunModalIdleStep() { return gIdleStep(); }
// Must accept the same messages as the two peeks in DoModal. If it accepted one that neither peek
// removes, that message would stay queued and keep ending the wait.
bool TakenByModalLoop(uint32_t message) { return message <= 0x3FF || message == kDeferredClickMessage; }

// A null name keeps the present font. Otherwise the old font is freed first, so a failed load
// leaves the handle at 0 and the destructor skips it.
void ZelDialog::SetFont(JW_Handle *font, const char *name) {
  if (!name) return;
  if (*font) FnpFreeFont(font);
  *font = 0;
  if (FnpLoadFont(font, &gFontsSpec, name, 0) != kFnpOk) {
    *font = 0;
    JW_ReportError(7, false);
  }
}

void ZelDialog::PresentOrDirty(const JW_Rect *rect, int32_t present) {
  if (present && gCurrentDisplayWorld)
    JW_CopyWorldRect(gCurrentDisplayWorld, rect, DrawPage(), rect);
  else
    JW_AddDirtyRect(rect);
}

ZelDialog::ZelDialog(JW_FileSpec *artArchive, const char *artName, int32_t x, int32_t y, int32_t, const char *fontName,
                     int32_t width, int32_t height) {
  RestartTimeout(1);
  // Saved before gCurrentScreen is overwritten, since the destructor needs it to put the earlier
  // screen back.
  previousScreen_ = gCurrentScreen;
  gDialogOpen = 1;
  UiCheckOwner();
  gCurrentScreen = this;
  x_ = x, y_ = y, width_ = width, height_ = height;

  static constexpr const char *kFont2[5] = {"aurora18.ffn", "aurora18.ffn", "aurora18.ffn", "aurora24.ffn",
                                            "aurora24.ffn"};
  static constexpr const char *kFont34[5] = {"aurora24.ffn", "aurora24.ffn", "aurora24.ffn", "aurora28.ffn",
                                             "aurora28.ffn"};
  SetFont1(fontName);
  SetFont2(kFont2[Mode()]);
  SetFont3(kFont34[Mode()]);
  SetFont4(kFont34[Mode()]);
  SetFont(&helpFont_, kHelpFontName);

  if (artArchive && artName && BrushLoad(&art_, artArchive, artName, 0, 0, 0, 0) == kBrushOk) {
    hasArt_ = 1;
    // A zero size takes the art's size, and only then does a zero position mean centred: art 400
    // wide on an 800 wide screen gives x_ = 200. A position other than zero is kept.
    if (width_ == 0) {
      width_ = art_.width;
      if (x_ == 0) x_ = (gScreenWidth - width_) >> 1;
    }
    if (height_ == 0) {
      height_ = art_.height;
      if (y_ == 0) y_ = (gScreenHeight - height_) >> 1;
    }
  }
  if (width_ == 0) width_ = gScreenWidth;
  if (height_ == 0) height_ = gScreenHeight;
  // Without art the frame reaches 6 pixels beyond the panel, the same 6 that DrawAll gives
  // DrawShadedFrame, so erasing covers the border too. A 200 by 100 panel at (100, 100) gets the
  // frame (94, 94, 306, 206).
  const int32_t m = hasArt_ ? 0 : 6;
  frame_ = {x_ - m, y_ - m, x_ + width_ + m, y_ + height_ + m};
  helpAnchorX_ = frame_.left + (frame_.right - frame_.left) / 2;
  helpAnchorY_ = frame_.bottom - 6;
  helpHorizontalAnchor_ = 1;

  if (auto *button = new (std::nothrow) DialogButton(frame_.left, frame_.top, kDefaultButtonCaption, font1_, this, 0,
                                                     kFnpLeft, 0, 0, kUiEnabled | kUiShown, 0, nullptr)) {
    button->SetActive(0, 0);
    // A non-zero result means the screen did not take the button, so it is still owned here and
    // must be deleted.
    if (AddControl(button) != 0) delete button;
  }
}

ZelDialog::~ZelDialog() {
  gDialogOpen = 0;
  if (hasArt_) BrushFree(&art_);
  for (JW_Handle *font : {&font1_, &font2_, &font3_, &font4_, &helpFont_})
    if (*font) FnpFreeFont(font);
  // The earlier screen becomes current again before it is redrawn. The game view, when shown, is
  // presented first so that the screen's controls are drawn over it.
  gCurrentScreen = previousScreen_;
  if (previousScreen_ && redrawParentOnClose_) {
    if (GameShown() && gGameLinks.hudBarShown()) gGameLinks.presentGameView();
    previousScreen_->DrawAll(0);
  }
  RestartTimeout(0);
}

void ZelDialog::EraseAll(int32_t present) {
  // With an in-game frame the whole screen is restored, not just the dialog's own area.
  if (JW_GraphicsWorld *frame = GameFrameWorld()) {
    JW_CopyWorldRect(DrawPage(), &gScreenRect, frame, &gScreenRect);
    PresentOrDirty(&gScreenRect, present);
    return;
  }
  JW_CopyWorldRect(DrawPage(), &frame_, BackgroundPage(), &frame_);
  PresentOrDirty(&frame_, present);
}

void ZelDialog::DrawAll(int32_t present) {
  Hide(0);
  if (hasArt_) {
    JW_Rect clip;
    JW_IntersectRect(&frame_, &gScreenRect, &clip);
    // The clip limits what is painted while the origin and size stay those of the whole dialog, so
    // a dialog partly off the screen keeps its art in place.
    BrushDrawCached(&art_, DrawPage(), clip, frame_.right - frame_.left, frame_.bottom - frame_.top, x_, y_);
  } else {
    const JW_Rect panel = {x_, y_, x_ + width_, y_ + height_};
    DrawShadedFrame(&panel, 6, 0, DrawPage(), nullptr);
  }
  UiScreen::DrawAll(present);
  PresentOrDirty(&frame_, present);
}

// Repaints one piece of the dialog. The art keeps the dialog's origin and is only clipped to the
// piece, so the piece lines up with its surroundings.
void ZelDialog::PaintBackground(const JW_Rect *rect, int32_t present) {
  if (hasArt_) {
    JW_Rect clip;
    JW_IntersectRect(rect, &gScreenRect, &clip);
    BrushDrawCached(&art_, DrawPage(), clip, frame_.right - frame_.left, frame_.bottom - frame_.top, x_, y_);
  } else {
    DrawShadedFrame(rect, 0, 1, DrawPage(), nullptr);
  }
  PresentOrDirty(rect, present);
}

void ZelDialog::RestoreUnderlay(const JW_Rect *rect, int32_t present) {
  JW_CopyWorldRect(DrawPage(), rect, BackgroundPage(), rect);
  PresentOrDirty(rect, present);
}

void SetPlainControlHelp(GenericControl *control, const char *text, int32_t x, int32_t y, int32_t horizontalAnchor,
                         JW_Handle font) {
  if (!control) return;
  // Must come before the new text is stored, or the comparison could never see a change.
  if (text != control->helpText_) HidePopupHelp();
  control->helpText_ = text;
  control->anchorX_ = x;
  control->anchorY_ = y;
  control->horizontalAnchor_ = horizontalAnchor;
  control->textColour_ = 0xFFFFFFFF;
  control->fillColour_ = 0;
  control->frameColour_ = 0;
  control->font_ = font;
  control->delay_ = 0.0f;
}

void ZelDialog::SetControlHelp(GenericControl *control, const char *text) {
  SetPlainControlHelp(control, text, helpAnchorX_, helpAnchorY_, helpHorizontalAnchor_, helpFont_);
}

void ZelDialog::DrawTexts() {
  if (!title_) return;
  JW_GraphicsWorld *page = DrawPage();
  // The second line is drawn first so that the title lies on top where they overlap. It sits an
  // eighth of a line lower: a line height of 32 gives 4 pixels.
  if (secondLine_) {
    FnpSetFont(font3_, page, kFnpCentre, secondLineColour_, 0, 0, 0, 0);
    const int32_t w2 = FnpTextWidth(secondLine_, 255);
    const int32_t h = FnpLineHeight();
    const int32_t left = centreTitles_ ? (width_ - w2) / 2 + x_
                                       : static_cast<int32_t>(titleX_ * titleScale_) + x_ + h / 8;
    const int32_t top = centreTitles_ ? y_ + 40 : static_cast<int32_t>(titleY_ * titleScale_) + y_;
    FnpDrawText(left + w2 / 2, top + h / 8, secondLine_);
  }
  FnpSetFont(font4_, page, kFnpCentre, titleColour_, 0, 0, 0, 0);
  const int32_t w1 = FnpTextWidth(title_, 255);
  const int32_t left = centreTitles_ ? (width_ - w1) / 2 + x_ : static_cast<int32_t>(titleX_ * titleScale_) + x_;
  const int32_t top = centreTitles_ ? y_ + 40 : static_cast<int32_t>(titleY_ * titleScale_) + y_;
  // The centred font style takes the middle of the text, hence half the width is added back. A
  // title 100 wide in a dialog 400 wide at x 200 has left = 350 and is drawn at 400.
  FnpDrawText(left + w1 / 2, top, title_);
}

// Only records the result and raises the flag. DoModal leaves at its next loop test, and the
// dialog object stays alive for its owner to destroy.
void ZelDialog::EndDialog(int32_t result) {
  if (GetHideOnClose()) Hide(1);
  result_ = result;
  done_ = 1;
}

int32_t ZelDialog::DoModal() {
  Show(0);
  if (gGameLinks.shotClockExists()) gGameLinks.shotClockUpdate();
  if (gCurrentGame) gCurrentGame->modalDialog = 1;
  startTick_ = PLAT_GetTickCount();
  while (!done_) {
    if (gGameLinks.shotClockExists()) gGameLinks.shotClockUpdate();
    const uint32_t now = PLAT_GetTickCount();
    gFrameTick = now;
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is
    // 32 ms. A timeout of 0 never expires.
    if (timeout_ && now - startTick_ > timeout_) {
      EndDialog(defaultResult_);
      continue;
    }
    // The window was closed (its queue window destroyed): the dialog closes
    // as Escape closes it, and the main loop, which looks at the same flag,
    // ends the program.
    if (gQuitRequested) {
      EndDialog(1);
      continue;
    }
    PlatMsg m;
    if (PLAT_PeekMessage(&m, 0, 0, 0x3FF, PM_REMOVE)) {
      // Any message taken by this peek restarts the timeout, not just keys and clicks.
      if (restartTimeoutOnInput_) startTick_ = now;
      if (m.message == WM_QUIT) {
        // The program is ending (a quit signal): the dialog closes as Escape
        // closes it, and the quit goes on to the loop that ends the program.
        PLAT_PostQuitMessage(static_cast<int>(m.wParam));
        EndDialog(1);
      } else if (m.message == WM_CHAR && m.wParam == kUiKeyEscape) {
        EndDialog(1);
      } else if (m.message == WM_CHAR) {
        OnKeyDown(static_cast<uint32_t>(m.wParam & 0xFF));
      } else {
        // A message without a window would reach no window procedure when dispatched, so it is
        // given to the queue window.
        if (m.hwnd == 0) m.hwnd = gQueueWindow;
        PLAT_DispatchMessage(&m);
      }
    } else if (PLAT_PeekMessage(&m, 0, kDeferredClickMessage, kDeferredClickMessage, PM_REMOVE)) {
      // Deferred clicks run only when no message from the lower range is waiting.
      RunDeferredClick(static_cast<uint32_t>(m.wParam), m.lParam);
    } else {
      int rest = gIdleStep();
      if (timeout_) {
        const uint32_t passed = now - startTick_;
        // Shortens the rest so the loop wakes just after the timeout. The extra 1 matches the
        // strict comparison above: with a timeout of 5000 and 4990 passed, it rests at most 11 ms.
        rest = static_cast<int>(std::min<int64_t>(rest, passed <= timeout_ ? int64_t{timeout_} - passed + 1 : 0));
      }
      if (gGameLinks.shotClockExists()) rest = std::min(rest, kShotClockLookMs);
      // Rests until a message this loop takes: golf and network messages
      // wait for the main loop and must not keep it awake.
      if (rest > 0) PLAT_WaitMessage(static_cast<uint32_t>(rest), TakenByModalLoop);
    }
  }
  DropQueuedClicks();
  if (gCurrentGame) gCurrentGame->modalDialog = 0;
  // The pointer's moves were the dialog's: the screen behind finds the
  // pointer anew at its next update, or the focus and the tip of what was
  // clicked to open the dialog stay on until the pointer moves again.
  gLastPointerX = gLastPointerY = -1;
  return result_;
}

// ---- the dialog buttons -----------------------------------------------------------------

void EraseThroughDialog(UiScreen *owner, const JW_Rect *rect, int32_t present) {
  // Four times -1 marks a rectangle that has not been set, so there is nothing to restore.
  if (rect->left == -1 && rect->top == -1 && rect->right == -1 && rect->bottom == -1) return;
  if (auto *dialog = dynamic_cast<ZelDialog *>(owner)) {
    // The underlay goes back first and the dialog's own art or panel is painted over it, which
    // removes the old drawing from the whole rectangle.
    dialog->RestoreUnderlay(rect, 0);
    dialog->PaintBackground(rect, 0);
    return;
  }
  JW_CopyWorldRect(DrawPage(), rect, BackgroundPage(), rect);
  if (present && gCurrentDisplayWorld)
    JW_CopyWorldRect(gCurrentDisplayWorld, rect, DrawPage(), rect);
  else
    JW_AddDirtyRect(rect);
}

void DialogButton::Erase(int32_t) { EraseThroughDialog(owner_, &rect_, 0); }

void DialogChoiceButton::RestoreLabel(int32_t present) { EraseThroughDialog(owner_, &labelRect_, present); }

void DialogChoiceButton::EraseValue(int32_t) { EraseThroughDialog(owner_, &rect_, 0); }
