#include "frontend/online/net_wait_popup.h"

#include "gfx/font/fnp.h"
#include "gfx/jw/jw_graphics.h"
#include "ui/busy_pump.h"

NetWaitPopup *gNetWaitPopup = nullptr;

namespace {

constexpr uint32_t kTextColour = 0xFF9E9E9E;
constexpr uint32_t kShadowColour = 0xFF000000;
constexpr int32_t kMarginX = 22, kMarginY = 30;

JW_Rect FrameOf(int32_t x, int32_t y, int32_t width, int32_t height) { return {x, y, x + width, y + height}; }

}  // namespace

NetWaitPopup::NetWaitPopup(const char *text, int32_t x, int32_t y, int32_t width, int32_t height)
    : ZelDialog(UiArtArchive(), "netconbk.fsh", x, y, 0, nullptr, width, height), text_(text) {
  // The box goes away with its own copy back from the background page; the
  // screen under it is not asked to redraw.
  SetHideOnClose(0);
  SetRedrawParentOnClose(0);
}

NetWaitPopup::~NetWaitPopup() {
  const JW_Rect area = Frame();
  if (gPageWorlds[gWorkPage].window && gPageWorlds[gBackgroundPage].window) {
    JW_CopyWorldRect(&gPageWorlds[gWorkPage], &area, &gPageWorlds[gBackgroundPage], &area);
    JW_AddDirtyRect(&area);
  }
}

void NetWaitPopup::Show(int32_t present) {
  DrawAll(present);
  const JW_Rect &f = Frame();
  const JW_Rect box{f.left + kMarginX, f.top + kMarginY, f.right - kMarginX, f.bottom - kMarginY};
  if (text_ && box.right > box.left && box.bottom > box.top) {
    FnpSetFont(font2_ ? font2_ : font1_, &gPageWorlds[gWorkPage], kFnpCentre, kTextColour, 0, 0, 1, kShadowColour);
    FnpDrawTextBox(0, text_, &box, FnpLineHeight());
  }
  JW_AddDirtyRect(&box);
}

void NetWaitPopupShow(const char *text, int32_t x, int32_t y, int32_t width, int32_t height) {
  NetWaitPopupHide();
  auto *popup = new NetWaitPopup(text, x, y, width, height);
  // The screen's own erasing draws from the background page: the box is
  // copied there first, so a frame of the busy pump does not wipe it.
  const JW_Rect area = FrameOf(x, y, width, height);
  if (gPageWorlds[gWorkPage].window && gPageWorlds[gBackgroundPage].window)
    JW_CopyWorldRect(&gPageWorlds[gBackgroundPage], &area, &gPageWorlds[gWorkPage], &area);
  popup->Show(1);
  gNetWaitPopup = popup;
  StartBusyPump();
}

void NetWaitPopupHide() {
  StopBusyPump();
  NetWaitPopup *popup = gNetWaitPopup;
  gNetWaitPopup = nullptr;
  if (!popup) return;
  popup->EndDialog(0);
  delete popup;
}

void NetWaitPopupShowCentred(const char *text) {
  NetWaitPopupShow(text, gScreenWidth / 4, 2 * gScreenHeight / 5, gScreenWidth / 2, gScreenHeight / 5);
}
