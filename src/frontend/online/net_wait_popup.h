// The small box that tells the player the program is talking to an online
// service while the exchange holds the main thread; the busy pump keeps the
// screen alive meanwhile. One at a time.
#pragma once

#include <cstdint>

#include "ui/dialog.h"

class NetWaitPopup : public ZelDialog {
 public:
  // text is not copied: it must outlive the pop-up.
  NetWaitPopup(const char *text, int32_t x, int32_t y, int32_t width, int32_t height);
  ~NetWaitPopup() override;
  void Show(int32_t present) override;

  const char *text_ = nullptr;
};

extern NetWaitPopup *gNetWaitPopup;

// Puts the box over the current screen and starts the busy pump.
void NetWaitPopupShow(const char *text, int32_t x, int32_t y, int32_t width, int32_t height);
// Stops the pump; takes the box away, the page under it as it was.
void NetWaitPopupHide();
// The services' own placement: a quarter in, two fifths down, half the
// screen wide and a fifth high.
void NetWaitPopupShowCentred(const char *text);
