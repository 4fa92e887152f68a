// The connecting pop-up on the started display: drawn over the page while
// the pump runs, the page as it was once it goes; a hide with no pop-up
// only stops the pump.
#include <gtest/gtest.h>

#include "frontend/online/net_wait_popup.h"
#include "gfx/jw/jw_graphics.h"
#include "ui/busy_pump.h"
#include "ui_display_fixture.h"

namespace {

class NetWaitPopupTest : public uitest::OnDisplay {};

TEST_F(NetWaitPopupTest, ThePageUnderTheBoxComesBackWhole) {
  // A page with something on it, so a restore from the wrong place shows.
  WINDOW *w = gPageWorlds[gWorkPage].window;
  ASSERT_NE(w, nullptr);
  for (int y = 0; y < w->height; ++y)
    for (int x = 0; x < w->width; ++x) w->pixels[y * w->pitch + x] = static_cast<uint16_t>(x * 7 + y * 13);
  const auto before = Page();

  NetWaitPopupShowCentred("Reaching the clubhouse");
  ASSERT_NE(gNetWaitPopup, nullptr);
  EXPECT_TRUE(BusyPumpRunning());
  EXPECT_NE(Page(), before);
  const JW_Rect f = gNetWaitPopup->Frame();
  EXPECT_EQ(f.left, gScreenWidth / 4);
  EXPECT_EQ(f.top, 2 * gScreenHeight / 5);

  NetWaitPopupHide();
  EXPECT_EQ(gNetWaitPopup, nullptr);
  EXPECT_FALSE(BusyPumpRunning());
  EXPECT_EQ(Page(), before);
}

TEST_F(NetWaitPopupTest, ALoneHideOnlyStopsThePump) {
  const auto before = Page();
  StartBusyPump();
  ASSERT_TRUE(BusyPumpRunning());
  NetWaitPopupHide();
  EXPECT_FALSE(BusyPumpRunning());
  EXPECT_EQ(gNetWaitPopup, nullptr);
  EXPECT_EQ(Page(), before);
}

}  // namespace
