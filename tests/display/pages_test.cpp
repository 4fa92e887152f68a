#include <gtest/gtest.h>

#include <vector>

#include "display_test_util.h"
#include "gfx/jw/zone.h"
#include "platform/winmsg.h"
#include "sys/pending.h"

namespace {

using dtest::Display;

constexpr uint16_t kRed = 0xF800;

// The zones collected since the last present, merged.
std::vector<ZONE> PendingZones() {
  ZONE_merge();
  return {ZONE_output(), ZONE_output() + ZONE_outputcount()};
}

// After the start-up's first turn, a rectangle marked in the work page
// reaches the display, widened by one pixel on every side, and nothing else.
TEST_F(Display, StartUpPresentsExactlyTheMarkedRectangle) {
  StartDisplay();
  ASSERT_NE(gPageWorlds[gWorkPage].window, nullptr);
  EXPECT_EQ(gCurrentDisplayWorld, &gDisplayWorld);
  EXPECT_EQ(gDisplayWorld.window, WINDOW_getdisplay());
  // The work and spare pages carry depth windows; the scratch is the spare's.
  EXPECT_NE(gPageWorlds[0].depthWindow, nullptr);
  EXPECT_NE(gPageWorlds[1].depthWindow, nullptr);
  EXPECT_EQ(gPageWorlds[2].depthWindow, nullptr);
  EXPECT_EQ(gDepthScratch, gPageWorlds[1].depthWindow->pixels);
  EXPECT_EQ(gDepthScratchSize, 800 * 600 * 2);

  dtest::Fill(gPageWorlds[gWorkPage].window, 0, 0, 800, 600, kRed);
  const JW_Rect marked = {100, 50, 140, 70};
  JW_AddDirtyRect(&marked);
  ClearNotBuiltLog();
  // Something was shown: the next frame comes at the display's pace.
  const int rest = IdleFrame();
  EXPECT_GE(rest, 0);
  EXPECT_LE(rest, 1000 / PLAT_DisplayRefreshHz());
  const std::vector<uint16_t> shown = dtest::ReadDisplay(0, 0, 800, 600);
  int wrong = 0;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      const bool inside = x >= 99 && x <= 140 && y >= 49 && y <= 70;
      wrong += shown[y * 800 + x] != (inside ? kRed : 0);
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(gScreenDirty, 0);
  // Nothing changed since, nothing is due: the loop may rest until an event
  // (at most half a second), and nothing is presented.
  const uint32_t locks = WINDOW_displaylocks();
  EXPECT_EQ(IdleFrame(), 500);
  EXPECT_EQ(WINDOW_displaylocks(), locks);
  // The display, key, mouse and mode calls are no longer stand-ins.
  for (const std::string &name : NotBuiltLog()) {
    EXPECT_EQ(name.find("JW_UpdateScreen"), std::string::npos);
    EXPECT_EQ(name.find("page worlds"), std::string::npos);
  }
}

TEST_F(Display, DirtyRectanglesAreWidenedClippedOrIgnored) {
  StartDisplay();
  struct Case {
    JW_Rect rect;
    int zones;
    ZONE zone;
  } cases[] = {
      {{0, 0, 800, 600}, 1, {0, 0, 799, 599}},
      {{10, 20, 30, 40}, 1, {9, 19, 30, 40}},
      {{-1, -1, -1, -1}, 0, {}},
      {{5, -1, -1, -1}, 0, {}},  // top, right and bottom all -1: no rectangle
  };
  for (const Case &c : cases) {
    JW_ResetDirtyRects();
    JW_AddDirtyRect(&c.rect);
    EXPECT_EQ(gScreenDirty, c.zones);
    const std::vector<ZONE> zones = PendingZones();
    ASSERT_EQ(static_cast<int>(zones.size()), c.zones);
    if (c.zones) {
      EXPECT_EQ(zones[0].left, c.zone.left);
      EXPECT_EQ(zones[0].top, c.zone.top);
      EXPECT_EQ(zones[0].right, c.zone.right);
      EXPECT_EQ(zones[0].bottom, c.zone.bottom);
    }
  }
  // Nothing is collected while updates are off, in the 3-D view or while the
  // application is inactive: those rectangles are lost.
  JW_ResetDirtyRects();
  dtest::Fill(gPageWorlds[gWorkPage].window, 0, 0, 800, 600, kRed);
  JW_DisableScreenUpdates();
  JW_AddDirtyRect(&gScreenRect);
  JW_UpdateScreen();
  JW_EnableScreenUpdates();
  gAnimIn3DMode = 1;
  JW_AddDirtyRect(&gScreenRect);
  gAnimIn3DMode = 0;
  ClearAppActive();
  JW_AddDirtyRect(&gScreenRect);
  SetAppActive();
  EXPECT_EQ(gScreenDirty, 0);
  JW_UpdateScreen();
  EXPECT_EQ(dtest::ReadDisplay(400, 300, 1, 1)[0], 0);
}

TEST_F(Display, WipeCopiesTenStripsInAboutTwoHundredMilliseconds) {
  StartDisplay();
  uint32_t now = 1000;
  std::vector<uint32_t> sleeps;
  PlatTestClock clock{[&] { return now; }, [&](uint32_t ms) {
                        sleeps.push_back(ms);
                        now += ms;
                      }};
  PLAT_SetTestClock(&clock);
  dtest::Fill(gPageWorlds[gWorkPage].window, 0, 0, 800, 600, kRed);
  const JW_Rect small = {0, 0, 2, 2};
  JW_AddDirtyRect(&small);
  gPendingTransition = 2;
  JW_UpdateScreen();
  PLAT_SetTestClock(nullptr);
  EXPECT_EQ(sleeps, std::vector<uint32_t>(10, 20));
  EXPECT_EQ(now - 1000, 200u);
  EXPECT_EQ(gPendingTransition, 0);
  // The wipe shows the whole work page, not only the marked rectangle.
  const std::vector<uint16_t> shown = dtest::ReadDisplay(0, 0, 800, 600);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), kRed), 800 * 600);
}

TEST_F(Display, CopyWorldRectWithEqualRectanglesCopiesOnlyThatRectangle) {
  StartDisplay();
  dtest::Fill(gPageWorlds[gBackgroundPage].window, 0, 0, 800, 600, 0x07E0);
  const JW_Rect r = {10, 10, 20, 15};
  EXPECT_EQ(JW_CopyWorldRect(&gPageWorlds[gWorkPage], &r, &gPageWorlds[gBackgroundPage], &r), 0);
  int32_t w = 0, h = 0;
  const auto *pixels = reinterpret_cast<const uint16_t *>(JW_LockWorldPixels(&gPageWorlds[gWorkPage], &w, &h));
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  int green = 0;
  for (int i = 0; i < 800 * 600; ++i) green += pixels[i] == 0x07E0;
  EXPECT_EQ(green, 10 * 5);
  EXPECT_EQ(pixels[10 * 800 + 10], 0x07E0);
  EXPECT_EQ(pixels[15 * 800 + 10], 0);
  EXPECT_EQ(JW_UnlockWorldPixels(&gPageWorlds[gWorkPage]), 0);
}

TEST_F(Display, CopyWorldRectStretchesTheWholeSourceOntoTheCorners) {
  StartDisplay();
  dtest::Fill(gPageWorlds[gBackgroundPage].window, 0, 0, 400, 600, kRed);
  dtest::Fill(gPageWorlds[gBackgroundPage].window, 400, 0, 400, 600, 0x07E0);
  const JW_Rect source = {0, 0, 800, 600}, target = {0, 0, 41, 21};
  EXPECT_EQ(JW_CopyWorldRect(&gPageWorlds[gWorkPage], &target, &gPageWorlds[gBackgroundPage], &source), 0);
  int32_t w = 0, h = 0;
  const auto *pixels = reinterpret_cast<const uint16_t *>(JW_LockWorldPixels(&gPageWorlds[gWorkPage], &w, &h));
  ASSERT_NE(pixels, nullptr);
  // Corners (0, 0) to (40, 20): rows 0..19, columns 0..39, the left half red.
  for (int y = 0; y < 22; ++y)
    for (int x = 0; x < 42; ++x) {
      const uint16_t expected = y < 20 && x < 40 ? (x < 20 ? kRed : 0x07E0) : 0;
      ASSERT_EQ(pixels[y * 800 + x], expected) << x << "," << y;
    }
  EXPECT_EQ(JW_UnlockWorldPixels(&gPageWorlds[gWorkPage]), 0);
}

TEST(Rects, IntersectUnionAndPointTests) {
  JW_Rect a, b, out;
  JW_SetRect(&a, 0, 0, 10, 10);
  JW_SetRect(&b, 20, 5, 30, 8);
  JW_IntersectRect(&a, &b, &out);
  EXPECT_LT(out.right, out.left);  // disjoint: empty, not normalised
  JW_UnionRect(&a, &b, &out);
  EXPECT_EQ(out.left, 0);
  EXPECT_EQ(out.right, 30);
  EXPECT_EQ(out.bottom, 10);
  EXPECT_TRUE(JW_PtInRect(0, 0, &a));
  EXPECT_FALSE(JW_PtInRect(10, 5, &a));
  JW_SetRect(&a, -1, -1, -1, -1);
  EXPECT_EQ(a.left, -1);  // sign-extended
}

TEST(Palettes, MergeTakesOnlyWhatFitsAndSetsTheReservedColours) {
  JW_Palette palette = {};
  // first 254, count 5: only two entries fit the palette.
  uint8_t chunk[8 + 5 * 4] = {254, 0, 0, 0, 5, 0, 0, 0};
  for (int i = 8; i < int(sizeof chunk); ++i) chunk[i] = 7;
  JW_MergePalette(chunk, sizeof chunk, palette);
  EXPECT_EQ(palette[255][0], 7);
  EXPECT_EQ(palette[253][0], 0);
  EXPECT_EQ(palette[194][0], 255);
  EXPECT_EQ(palette[206][1], 220);
  EXPECT_EQ(palette[220][0], 252);
  EXPECT_EQ(palette[201][2], 204);
}

TEST(Pixels, ClippedBlocksKeepOneLessThanTheRoomLeft) {
  std::vector<uint16_t> destination(10 * 10, 0);
  const std::vector<uint16_t> block(4 * 4, 5);
  // At (8, 8) the room is 2 x 2; one less is copied.
  JW_BlitClipped16(block.data(), 4, 4, 8, 8, destination.data(), 10, 10);
  EXPECT_EQ(std::count(destination.begin(), destination.end(), 5), 1);
  EXPECT_EQ(destination[8 * 10 + 8], 5);
  // Starting left of and above the destination moves the start.
  std::fill(destination.begin(), destination.end(), 0);
  JW_BlitClipped16(block.data(), 4, 4, -2, -3, destination.data(), 10, 10);
  EXPECT_EQ(std::count(destination.begin(), destination.end(), 5), 2 * 1);
  // Mask stamping and bit-15 marks where the mask byte is below 255.
  const uint8_t mask[4] = {0, 255, 254, 255};
  std::fill(destination.begin(), destination.end(), 0);
  JW_StampMask16(mask, 2, 2, 1, 1, destination.data(), 10, 10, 9);
  JW_MarkMaskBits16(mask, 2, 2, 1, 1, destination.data(), 10, 10, 1);
  EXPECT_EQ(destination[11], 0x8009);
  EXPECT_EQ(destination[12], 0);
  EXPECT_EQ(destination[21], 0x8009);
  const JW_Rect cells = {0, 0, 2, 1};
  JW_MarkRectCells(destination.data(), &cells, 10, 1);
  EXPECT_EQ(destination[1], 0x8000);
  JW_MarkRectCells(destination.data(), &cells, 10, 0);
  EXPECT_EQ(destination[1], 0);
}

// The scene marks its whole view, eight cells at a time and the rest one by
// one: every cell inside the rectangle, whatever its column, gets bit 15 set
// (or cleared) and keeps its depth; none outside it changes.
TEST(Pixels, RectMarksReachEveryCellOfTheRectAndNoOther) {
  constexpr int32_t kRow = 40, kRows = 4;
  for (const JW_Rect rect : {JW_Rect{3, 1, 16, 3}, JW_Rect{0, 0, 40, 4}, JW_Rect{5, 2, 12, 3}, JW_Rect{9, 1, 9, 3}}) {
    for (const int32_t set : {1, 0}) {
      std::vector<uint16_t> cells(kRow * kRows);
      for (size_t i = 0; i < cells.size(); ++i) cells[i] = uint16_t(i * 2654435761u >> 7);
      const std::vector<uint16_t> before = cells;
      JW_MarkRectCells(cells.data(), &rect, kRow, set);
      for (int32_t y = 0; y < kRows; ++y)
        for (int32_t x = 0; x < kRow; ++x) {
          const size_t i = size_t(y) * kRow + x;
          const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
          const uint16_t want = !inside ? before[i] : set ? uint16_t(before[i] | 0x8000) : uint16_t(before[i] & 0x7FFF);
          ASSERT_EQ(cells[i], want) << "cell " << x << "," << y << " set " << set;
        }
    }
  }
}

TEST(Pixels, RowCopiesAndShapeMarks) {
  std::vector<uint16_t> destination(6 * 4, 0);
  const uint16_t rows[2 * 3] = {1, 2, 3, 4, 5, 6};
  const JW_Rect r = {2, 1, 5, 3};  // three wide, two high
  JW_CopyRows16(&r, rows, destination.data(), 6);
  EXPECT_EQ(destination[1 * 6 + 2], 1);
  EXPECT_EQ(destination[2 * 6 + 4], 6);
  EXPECT_EQ(std::count(destination.begin(), destination.end(), 0), 24 - 6);

  // Over the smaller of two inclusive rectangles, where the 8-bit pixel is
  // not the key, bit 15 is set.
  const uint8_t shape8[3 * 3] = {9, 1, 9, 1, 9, 9, 9, 9, 1};
  std::vector<uint16_t> shape16(4 * 4, 0);
  const JW_Rect r8 = {0, 0, 2, 2}, r16 = {1, 1, 2, 2};  // 3 x 3 and 2 x 2
  JW_MarkShapeBits16(shape8, &r8, 3, 9, shape16.data(), &r16, 4, 1);
  EXPECT_EQ(shape16[1 * 4 + 2], 0x8000);  // shape8 (1, 0)
  EXPECT_EQ(shape16[2 * 4 + 1], 0x8000);  // shape8 (0, 1)
  EXPECT_EQ(std::count(shape16.begin(), shape16.end(), 0x8000), 2);
}

TEST(Pixels, CircleAndHalvedColours) {
  std::vector<uint16_t> buffer(9 * 9, 0);
  JW_DrawCircle16(buffer.data(), 4, 4, 0, 1, 9, 9, 9, nullptr, 0);
  EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 1), 1);  // radius 0: the centre only
  std::fill(buffer.begin(), buffer.end(), 0);
  buffer[4] = 7;  // (4, 0) is excluded by its value
  const uint16_t excluded[1] = {7};
  JW_DrawCircle16(buffer.data(), 4, 4, 4, 1, 9, 9, 9, excluded, 1);
  EXPECT_EQ(buffer[4], 7);
  EXPECT_EQ(buffer[4 * 9 + 0], 1);
  EXPECT_EQ(buffer[4 * 9 + 8], 1);
  // A circle off the buffer's edge plots only what lies inside.
  JW_DrawCircle16(buffer.data(), 0, 0, 20, 1, 9, 9, 9, nullptr, 0);

  EXPECT_EQ(JW_HalveColour(0xFF8040FEu, 1), 0x7F40207Fu);
  EXPECT_EQ(JW_HalveColour(0xFF8040FEu, 0), 0xFF40207Fu);
}

TEST_F(Display, CopyRectByDepthRestoresOnlyFartherPixels) {
  StartDisplay();
  dtest::Fill(gPageWorlds[gBackgroundPage].window, 0, 0, 800, 600, 0x001F);
  std::vector<uint16_t> depth(800 * 600, 100);
  depth[5 * 800 + 5] = 10;  // a nearer object at (5, 5)
  EXPECT_EQ(JW_CopyRectByDepth(&gPageWorlds[gWorkPage], &gPageWorlds[gBackgroundPage], -5, -5, 8, 8, depth.data(),
                               50),
            0);
  const auto *pixels = reinterpret_cast<const uint16_t *>(JW_GetImagePixels(gPageWorlds[gWorkPage].window));
  EXPECT_EQ(pixels[0], 0x001F);
  EXPECT_EQ(pixels[7 * 800 + 7], 0x001F);
  EXPECT_EQ(pixels[5 * 800 + 5], 0);
  EXPECT_EQ(pixels[8 * 800 + 8], 0);
  // Past the screen's edge nothing is visited.
  EXPECT_EQ(JW_CopyRectByDepth(&gPageWorlds[gWorkPage], &gPageWorlds[gBackgroundPage], 800, 0, 900, 10,
                               depth.data(), 0),
            0);
}

}  // namespace
