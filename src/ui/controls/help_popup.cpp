/*
 * Shows one line of help in a box on the work page and takes it away again by putting back the
 * pixels saved from under it. ShowPopupHelp waits until the input has been quiet for the delay,
 * places the box, saves the page beneath and then draws. gBox is shared by all popups, so one box
 * at most is up and its owner is recorded there. The default font is shared too and is loaded
 * again when the display mode changes.
 */
#include "ui/controls/help_popup.h"

#include <algorithm>
#include <cstring>

#include "gfx/cora/blit.h"
#include "gfx/cora/window.h"
#include "gfx/font/fnp.h"
#include "gfx/jw/cursor.h"
#include "sys/appstate.h"
#include "sys/datafolders.h"
#include "sys/frame_due.h"
#include "sys/jw/jw_error.h"
#include "ui/generic_control.h"

namespace {

constexpr const char *kHelpFontByMode[5] = {"aurora11.ffn", "aurora14.ffn", "aurora18.ffn", "aurora24.ffn",
                                            "aurora30.ffn"};
constexpr int32_t kShadowByMode[5] = {1, 1, 2, 2, 3};
constexpr uint32_t kShadowColour = 0xFF9E9E9E;
constexpr uint32_t kStatusLineColour = 0xFFFFFC17;

// The three fields are set together when a box appears and cleared together by HidePopupHelp; a
// null saveUnder means nothing is shown.
struct ShownBox {
  WINDOW *saveUnder = nullptr;
  HelpPopup *owner = nullptr;
  JW_Rect rect{};
};
ShownBox gBox;

JW_Handle gHelpFont = 0;
int32_t gHelpFontMode = -1;

// Keeps the mode inside the five-entry tables above.
int32_t Mode() { return std::clamp<int32_t>(gDisplayModeIndex, 0, 4); }

JW_GraphicsWorld *DrawPage() { return &gPageWorlds[gWorkPage]; }

}  // namespace

// Copies a rectangle of 16-bit pixels between two windows, row by row; the
// rectangle lies inside both (the callers keep it so).
void CopyWindowPixels(WINDOW *to, int32_t toX, int32_t toY, const WINDOW *from, int32_t fromX, int32_t fromY,
                      int32_t width, int32_t height) {
  if (!to || !from || !to->pixels || !from->pixels || width <= 0 || height <= 0) return;
  // The pitch counts bytes and a pixel takes two, so x is doubled: column 10 starts at byte 20 of
  // its row.
  for (int32_t row = 0; row < height; ++row)
    std::memcpy(to->pixels + static_cast<ptrdiff_t>(toY + row) * to->pitch + toX * 2,
                from->pixels + static_cast<ptrdiff_t>(fromY + row) * from->pitch + fromX * 2,
                static_cast<size_t>(width) * 2);
}

// Only the part lying on the page is copied, and the same part of the save window is used both
// ways. With x = -5 and a width of 20, page columns 0-14 pair with save columns 5-19.
void SaveOrRestorePageRect(WINDOW *save, int32_t x, int32_t y, bool restore) {
  WINDOW *page = DrawPage()->window;
  if (!save || !page) return;
  const int32_t left = std::max(x, 0), top = std::max(y, 0);
  const int32_t right = std::min(x + save->width, page->width), bottom = std::min(y + save->height, page->height);
  if (right <= left || bottom <= top) return;
  if (restore)
    CopyWindowPixels(page, left, top, save, left - x, top - y, right - left, bottom - top);
  else
    CopyWindowPixels(save, left - x, top - y, page, left, top, right - left, bottom - top);
}

HelpPopup::HelpPopup(uint32_t style) : helpStyle_(style) {
  // After a failed load the handle is 0, so the next popup built tries again even though the mode
  // is already recorded.
  if (!gHelpFont || gHelpFontMode != Mode()) {
    if (gHelpFont) FnpFreeFont(&gHelpFont);
    gHelpFont = 0;
    gHelpFontMode = Mode();
    if (FnpLoadFont(&gHelpFont, &gFontsSpec, kHelpFontByMode[gHelpFontMode], 0) != kFnpOk) {
      gHelpFont = 0;
      JW_ReportError(7, false);
    }
  }
  anchorX_ = gScreenWidth - 8;
  anchorY_ = gScreenHeight - 8;
  font_ = gHelpFont;
}

HelpPopup::~HelpPopup() {
  // The box goes while its owner still exists, so gBox never keeps a pointer to a deleted popup.
  if (gBox.owner == this) HidePopupHelp();
  // The shared font stays loaded; only a popup marked as having its own frees it.
  if ((helpStyle_ & kHelpOwnFont) && font_) FnpFreeFont(&font_);
}

JW_Handle SharedHelpFont() { return gHelpFont; }

void FreeSharedHelpFont() {
  if (gHelpFont) FnpFreeFont(&gHelpFont);
  gHelpFont = 0;
  gHelpFontMode = -1;
}
HelpPopup *PopupHelpOwner() { return gBox.owner; }
JW_Rect PopupHelpRect() { return gBox.rect; }

void HidePopupHelp() {
  if (!gBox.saveUnder) return;
  JW_GraphicsWorld *world = DrawPage();
  WINDOW *page = world ? world->window : nullptr;
  // Copied because gBox is cleared before the rectangle is marked dirty.
  const JW_Rect r = gBox.rect;
  // Without its page (the display already gone) there is nothing to put back.
  if (page) CopyWindowPixels(page, r.left, r.top, gBox.saveUnder, 0, 0, r.right - r.left, r.bottom - r.top);
  WINDOW_destroy(gBox.saveUnder);
  gBox = {};
  JW_AddDirtyRect(&r);
}

void HelpPopup::ShowPopupHelp(const JW_Rect *rect, int32_t show) {
  if (!helpText_ || gMouseButtonDown || !show) {
    // Only the owner may take the box down, so a popup that is not to be shown leaves another's
    // box in place.
    if (gBox.owner == this && (!show || gMouseButtonDown)) HidePopupHelp();
    return;
  }
  // delay_ is in seconds, the ticks in milliseconds. A delay of 0.5 asks for a frame 501 ms after
  // the last input, just past the limit.
  if (static_cast<float>(gFrameTick - gLastInputTick) < delay_ * 1000.0f) {
    FrameDueAt(gLastInputTick + static_cast<uint32_t>(delay_ * 1000.0f) + 1);
    return;
  }

  JW_GraphicsWorld *world = DrawPage();
  // Selected before measuring, since the width and line height come from the current font.
  FnpSetFont(font_, world, kFnpLeft, textColour_, 0, 0, kShadowByMode[Mode()], kShadowColour);
  const int32_t textWidth = FnpTextWidth(helpText_, 255);
  const int32_t lineHeight = FnpLineHeight();
  const bool framed = (helpStyle_ & kHelpFramed) != 0;
  const int32_t boxWidth = framed ? textWidth + 6 : textWidth + 1;
  const int32_t boxHeight = framed ? lineHeight + 6 : lineHeight + 3;

  if (gBox.saveUnder || gBox.owner) return;  // never replaced while shown

  int16_t px = 0, py = 0;
  JW_GetMousePos(&px, &py);
  int32_t x = px;
  const int32_t y = py;
  // With the pointer outside the control, the box goes by the control's middle: edges 100 and 180
  // give 140.
  if (x < rect->left || x > rect->right || y < rect->top || y > rect->bottom)
    x = rect->left + (rect->right - rect->left) / 2;

  // Overrides the popup's anchors and colour, which keep these values afterwards. On a screen 600
  // high with a box 20 high, anchorY_ is 600 - (30 - 20) * 0.5 + 2 = 597.
  if (helpStyle_ & kHelpStatusLine) {
    anchorX_ = static_cast<int32_t>(gScreenWidth * 0.42);
    anchorY_ = static_cast<int32_t>(gScreenHeight - (gScreenHeight * 0.05 - boxHeight) * 0.5 + 2);
    horizontalAnchor_ = kHelpCentred;
    textColour_ = kStatusLineColour;
    FnpSetFont(font_, world, kFnpLeft, textColour_, 0, 0, kShadowByMode[Mode()], kShadowColour);
  }

  JW_Rect box;
  // An anchor of -1 means none: the box then takes the x found above and sits on the control's top
  // edge. anchorY_ is the box's bottom, hence the subtraction.
  box.left = anchorX_ == -1 ? x : anchorX_;
  box.top = (anchorY_ == -1 ? rect->top : anchorY_) - boxHeight;
  if (box.top < 0) box.top = y;
  box.bottom = box.top + boxHeight;
  // With x at 400 and a box 101 wide, centring gives a left edge of 350, the right-edge anchor
  // 299.
  if (horizontalAnchor_ == kHelpCentred)
    box.left -= boxWidth / 2;
  else if (horizontalAnchor_ == kHelpRightEdge)
    box.left -= boxWidth;
  box.right = box.left + boxWidth;

  int32_t pageWidth = 0, pageHeight = 0;
  if (!world->window) return;
  pageWidth = world->window->width;
  pageHeight = world->window->height;
  // Slides the box left instead of cutting it: on a page 800 wide, 750-850 becomes 699-799.
  if (box.right >= pageWidth) {
    box.right = pageWidth - 1;
    box.left = box.right - boxWidth;
  }
  // A box wider or taller than the page stays inside it: its save-under
  // must only hold page pixels.
  box.left = std::max(box.left, 0);
  box.top = std::max(box.top, 0);
  box.right = std::min(box.right, pageWidth);
  box.bottom = std::min(box.bottom, pageHeight);
  if (box.right <= box.left || box.bottom <= box.top) return;

  // Taken before anything is drawn. Without a save window no help appears, as it could not be
  // removed again.
  WINDOW *save = WINDOW_trycreate(box.right - box.left, box.bottom - box.top, 16, 0);
  if (!save) return;
  CopyWindowPixels(save, 0, 0, world->window, box.left, box.top, box.right - box.left, box.bottom - box.top);
  gBox.saveUnder = save;
  gBox.owner = this;
  gBox.rect = box;

  // The text stays inside the box, whose save-under restores the page.
  WINDOW_clip(world->window, box.left, box.top, box.right, box.bottom);
  if (framed) {
    // The inset of 3 on each side matches the 6 added to the framed box's size.
    const JW_Rect inner = {box.left + 3, box.top + 3, box.right - 3, box.bottom - 3};
    DrawShadedFrame(&inner, 3, 1, world, nullptr);
    FnpSetFont(font_, world, kFnpLeft, textColour_, 0, 0, kShadowByMode[Mode()], kShadowColour);
    FnpDrawText(inner.left, inner.top, helpText_);
  } else {
    // A colour of 0 leaves out the fill or the frame. The box's right and bottom lie one past its
    // last pixels, so the frame uses them less 1.
    if (helpStyle_ & kHelpPlain) {
      WINDOW_set(world->window);
      if (fillColour_)
        GRAPH_fillrect(box.left, box.top, box.right - box.left, box.bottom - box.top, argbto565(fillColour_));
      if (frameColour_) GRAPH_drawbox(box.left, box.top, box.right - 1, box.bottom - 1, argbto565(frameColour_));
      WINDOW_unset();
    }
    FnpDrawText(box.left, box.top, helpText_);
  }
  // The clip is lifted so that later drawing on the page is not held to this box.
  WINDOW_unclip(world->window);
  JW_AddDirtyRect(&box);
}
