#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "display_test_util.h"
#include "gfx/jw/cursor.h"
#include "gfx/jw/shell_anim.h"
#include "gfx/jw/zone.h"
#include "gfx/shapes/shape_file.h"
#include "platform/files_fs.h"
#include "platform/winmsg.h"
#include "sys/datafolders.h"
#include "sys/jw/jw_file.h"

namespace {

using dtest::kPage;
constexpr uint16_t kWhite = 0xFFFF, kBlack = 0x0000;

class Cursor : public dtest::WithArt {
 protected:
  void SetUp() override {
    dtest::WithArt::SetUp();
    gMouseX = gMouseY = 0;
    gFrameTick = 1000;
    JW_InitCursors();
    ASSERT_NE(gArrowCursor, nullptr);
    ASSERT_NE(gBusyCursor, nullptr);
  }
  void TearDown() override {
    JW_RestoreSystemCursor();
    dtest::WithArt::TearDown();
  }
};

// Moves reach the program as messages: the arrow is drawn at the pointer in
// the presented picture, the system pointer is hidden, and the work page is
// clean again after the present.
TEST_F(Cursor, ArrowFollowsThePointerThroughTheMainLoop) {
  EXPECT_LT(PLAT_ShowCursor(false) + 1, 0);  // the system pointer is hidden
  PLAT_ShowCursor(true);
  PLAT_RegisterClass("QWindow", MainWndProc, 0);
  gQueueWindow = PLAT_CreateWindow(WS_EX_TOOLWINDOW, "QWindow", "t", WS_POPUP, 0, 0, 10, 10, 0);
  ASSERT_NE(gQueueWindow, 0u);
  for (auto [x, y] : {std::pair{120, 90}, std::pair{400, 333}}) {
    PLAT_PostMessage(gQueueWindow, WM_MOUSEMOVE, 0, PLAT_MAKELPARAM(x, y));
    RunMainLoop(1);
    const std::vector<uint16_t> shown = dtest::ReadDisplay(x, y, 12, 19);
    EXPECT_EQ(shown[0], kBlack) << x;             // the tip is the hot spot
    EXPECT_EQ(shown[5 * 12 + 2], kWhite) << x;    // inside the body
    EXPECT_EQ(shown[1 * 12 + 8], kPage) << x;     // beside the head
    EXPECT_EQ(dtest::ReadDisplay(x - 1, y - 1, 1, 1)[0], kPage);
    EXPECT_EQ(PageDifferences(), 0) << x;
  }
  // The first place was presented clean again.
  EXPECT_EQ(dtest::ReadDisplay(120, 90, 1, 1)[0], kPage);
  PLAT_DestroyWindow(gQueueWindow);
  gQueueWindow = 0;
}

// At the screen's corner the save-under starts at 0, 0 and its rectangle
// from the hot spot is what is marked; the save holds the page under it.
TEST_F(Cursor, SaveUnderAtTheCornerIsClampedAndMarked) {
  JW_SetAimCursor();  // hot spot 12, 12
  dtest::Fill(gPageWorlds[gWorkPage].window, 0, 0, 1, 1, 0x1234);
  JW_ResetDirtyRects();
  JW_DrawCursor();
  // Everything marked lies in 0, 0, 13, 13 widened by one pixel on the
  // right and bottom (zones keep their last column and row), and reaches
  // its corners.
  ZONE_merge();
  ZONE all = {800, 600, 0, 0};
  for (int i = 0; i < ZONE_outputcount(); ++i) {
    const ZONE &z = ZONE_output()[i];
    all = {std::min(all.left, z.left), std::min(all.top, z.top), std::max(all.right, z.right),
           std::max(all.bottom, z.bottom)};
  }
  EXPECT_EQ(all.left, 0);
  EXPECT_EQ(all.top, 0);
  EXPECT_EQ(all.right, 13);
  EXPECT_EQ(all.bottom, 13);
  EXPECT_EQ(*reinterpret_cast<uint16_t *>(gCursorSave->pixels), 0x1234);
  EXPECT_EQ(gCursorRect.left, 0);
  EXPECT_EQ(gCursorRect.right, 13);
  EXPECT_EQ(PagePixel(0, 5), kBlack);  // the cross hair's upright
  JW_EraseCursor();
  EXPECT_EQ(PagePixel(0, 0), 0x1234);
  EXPECT_EQ(PagePixel(0, 5), kPage);
}

TEST_F(Cursor, ShowCountCaptureAndSelection) {
  JW_HideCursor();
  JW_HideCursor();
  JW_ShowCursor();
  EXPECT_FALSE(JW_IsCursorShown());
  EXPECT_EQ(gCursorShowCount, 0);
  JW_HideCursor();
  EXPECT_EQ(gCursorShowCount, -1);
  JW_DrawCursor();
  EXPECT_EQ(gCursorRect.right, 0);  // hidden: nothing drawn
  JW_ShowCursor();
  JW_ShowCursor();
  EXPECT_TRUE(JW_IsCursorShown());
  EXPECT_EQ(gCursorFreshDraw, 1);

  JW_SetPointerCaptured(1);
  EXPECT_TRUE(JW_IsPointerCaptured());
  EXPECT_EQ(gCursorState, kCursorCaptured);
  JW_SetPointerCaptured(0);
  EXPECT_FALSE(JW_IsPointerCaptured());
  EXPECT_EQ(JW_TakeCursorMoved(), 0);

  // Selecting stops the old sprite and starts the new one; the wait cursor
  // plays the busy cursor's frames into the page.
  EXPECT_EQ(gCursorSprite, gArrowCursor);
  JW_SetWaitCursor();
  EXPECT_FALSE(gArrowCursor->Playing());
  EXPECT_TRUE(gWaitCursor->Playing());
  EXPECT_EQ(gWaitCursor->shapes, gBusyCursor->shapes);
  EXPECT_EQ(gWaitCursor->flags & kAnimOnDisplay, 0u);
  JW_SetCursorSprite(nullptr);
  JW_DrawCursor();
  EXPECT_EQ(gCursorRect.right, 0);
}

// The pointer never reaches the last three columns and rows.
TEST_F(Cursor, PointerIsClampedAndWarpsWaitForClicks) {
  struct Case {
    int x, y, wantX, wantY;
    bool warped;
  };
  for (const Case &c : {Case{799, 10, 797, 10, true}, Case{5, 599, 5, 597, true}, Case{797, 597, 797, 597, false}}) {
    PLAT_MovePointer(0, -1, -1);
    PLAT_PostMessage(0, WM_MOUSEMOVE, 0, PLAT_MAKELPARAM(c.x, c.y));
    int16_t x, y;
    JW_GetMousePos(&x, &y);
    EXPECT_EQ(x, c.wantX);
    EXPECT_EQ(y, c.wantY);
    int px, py;
    PLAT_LastPointerMove(nullptr, &px, &py);
    EXPECT_EQ(px, c.warped ? c.wantX : -1) << c.x;
    PlatMsg m;
    while (PLAT_PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    }
  }
  // A warp within 250 ms of a click does nothing.
  gLastClickTick = 5000;
  for (auto [tick, moves] : {std::pair{5200u, false}, std::pair{5250u, false}, std::pair{5251u, true}}) {
    gFrameTick = tick;
    gMouseX = gMouseY = 1;
    JW_SetMousePos(300, 200);
    EXPECT_EQ(gMouseX, moves ? 300 : 1) << tick;
  }
}

TEST_F(Cursor, ButtonsAndWaitForClick) {
  PLAT_SetAsyncKeyState(VK_RBUTTON, true);
  PLAT_PostMessage(0, WM_LBUTTONDOWN, 0, PLAT_MAKELPARAM(33, 44));
  EXPECT_EQ(JW_IsMouseButtonDown(), 1u);
  EXPECT_EQ(gMouseX, 33);
  EXPECT_EQ(gMouseY, 44);
  PLAT_SetAsyncKeyState(VK_RBUTTON, false);
  EXPECT_EQ(JW_IsMouseButtonDown(), 0u);

  // What arrives during the 125 ms sleep decides the answer.
  struct Case {
    uint32_t message;
    int32_t want;
  };
  for (const Case &c : {Case{0, 0}, Case{WM_MOUSEMOVE, 0}, Case{WM_LBUTTONUP, 1}, Case{WM_KEYDOWN, 1}}) {
    uint32_t now = 0, slept = 0;
    PlatTestClock clock{[&] { return now; }, [&](uint32_t ms) {
                          now += ms;
                          slept += ms;
                          if (c.message) PLAT_PostMessage(0, c.message, 0, 0);
                        }};
    PLAT_SetTestClock(&clock);
    gKeyDown = gMouseButtonDown = 1;
    EXPECT_EQ(JW_WaitForClick(), c.want) << c.message;
    EXPECT_EQ(slept, 125u);
    EXPECT_EQ(gKeyDown, 0u);
    EXPECT_EQ(gMouseButtonDown, 0u);
    PlatMsg m;
    EXPECT_FALSE(PLAT_PeekMessage(&m, 0, 0, 0, PM_NOREMOVE));
    PLAT_SetTestClock(nullptr);
  }
}

// The busy cursor animates on the display while loaders call the idle step
// and nothing is presented; the next present ends it and leaves the picture
// of the page.
TEST_F(Cursor, BusyCursorAnimatesUntilTheNextPresent) {
  uint32_t now = 1000;
  PlatTestClock clock{[&] { return now; }, [&](uint32_t ms) { now += ms; }};
  PLAT_SetTestClock(&clock);
  PLAT_PostMessage(0, WM_MOUSEMOVE, 0, PLAT_MAKELPARAM(300, 200));
  gMouseX = 300, gMouseY = 200;
  JW_UpdateScreen();  // the arrow is on the display
  JW_BeginBusyCursor();
  EXPECT_EQ(gCursorState & kCursorBusy, kCursorBusy);
  std::vector<std::vector<uint16_t>> pictures;
  for (int step = 0; step < 3; ++step) {
    JW_IdleCursor();
    pictures.push_back(dtest::ReadDisplay(290, 190, 21, 21));
    now += 143;  // a frame at 7 per second
  }
  EXPECT_NE(pictures[0], pictures[1]);
  EXPECT_NE(pictures[1], pictures[2]);
  // The arrow's tip was erased from the display under the busy cursor.
  EXPECT_NE(pictures[0][10 * 21 + 10], kBlack);
  EXPECT_EQ(PageDifferences(), 0);

  JW_UpdateScreen();
  EXPECT_EQ(gCursorState & kCursorBusy, 0u);
  EXPECT_FALSE(gBusyCursor->Playing());
  const std::vector<uint16_t> shown = dtest::ReadDisplay(290, 190, 21, 21);
  int busyLeft = 0;
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 21; ++x) {
      const bool arrow = x >= 10 && y >= 10;  // the arrow's box from the pointer
      if (!arrow) busyLeft += shown[y * 21 + x] != kPage;
    }
  EXPECT_EQ(busyLeft, 0);
  EXPECT_EQ(shown[10 * 21 + 10], kBlack);
  // Without the busy state the idle step draws nothing.
  const auto before = dtest::ReadDisplay(0, 0, 800, 600);
  now += 500;
  JW_IdleCursor();
  EXPECT_EQ(dtest::ReadDisplay(0, 0, 800, 600), before);
}

// Cursor art must fit the save-under placed from frame 1's anchor: the
// sample frames, whose second frame reaches left of the first's anchor box,
// would leave trails.
TEST_F(Cursor, ArtLeavingTheSaveUnderIsRefused) {
  for (auto [name, fits] : {std::pair{"mouseaim.fsh", true}, std::pair{"sample.fsh", false}}) {
    ShapeFile shapes;
    JW_FileSpec *folder = std::string(name) == "sample.fsh" ? &gMenusSpec : &gInterfaceArtSpec[1];
    ASSERT_EQ(shapes.Load(folder, name, 0), kShapeFileOk) << name;
    EXPECT_EQ(CursorArtFits(&shapes), fits) << name;
  }
  // Every cursor file the data tool writes was taken.
  for (ShellAnim *s : {gArrowCursor, gBusyCursor, gWaitCursor, gHandCursor, gSwingCursor, gAimCursor}) {
    ASSERT_NE(s, nullptr);
    EXPECT_GT(s->frameCount, 1);
  }
}

}  // namespace
