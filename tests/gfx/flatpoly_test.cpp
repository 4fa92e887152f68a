// Flat polygons on windows in memory, the debug line and the assertion box.
#include <gtest/gtest.h>

#include "sys/cora/cora_print.h"

#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/cora/blit.h"
#include "gfx/cora/window.h"
#include "gfx/raster/flatpoly.h"
#include "gfx/raster/span.h"
#include "raster_fixture.h"
#include "platform/platform.h"
#include "sys/cora/cora_error.h"
#include "sys/cora/cora_mem.h"

namespace {

using rastertest::gReports;

class FlatPoly : public rastertest::RasterTest {
 protected:
  // The columns [first, end) of one row holding `value`, or {-1, -1} when the
  // row's set pixels are not one run.
  static std::pair<int, int> Run(const WINDOW *w, int y, uint32_t value) {
    // A gap shows up as a matching pixel whose x is past `end`: with columns 3, 4 and 7 set, `end`
    // is 5 when x reaches 7, so the row counts as broken. A row with no matching pixel keeps both
    // starting values and gives the same {-1, -1}.
    int first = -1, end = -1;
    for (int x = 0; x < w->width; ++x) {
      if (Pixel(w, x, y) != value) continue;
      if (first < 0) first = x;
      else if (end != x) return {-1, -1};
      end = x + 1;
    }
    return {first, end};
  }
};

TEST_F(FlatPoly, RowsRunFromTheTopVertexToTheBottomOne) {
  const WINDOW *w = Window(32, 16, 16);
  // The right edge loses one column per row, so row y covers [0, 10 - y): ten pixels on row 0, one
  // on row 9. Row 10 stays blank although a vertex lies on it, because the bottom and right edges
  // are exclusive.
  const int32_t triangle[] = {0, 0, 10, 0, 0, 10};
  EXPECT_EQ(GRAPH_drawpoly(0x1234, 3, triangle), 1);
  for (int y = 0; y < 16; ++y) {
    const auto run = Run(w, y, 0x1234);
    if (y < 10) {
      EXPECT_EQ(run, std::make_pair(0, 10 - y)) << y;
    } else {
      EXPECT_EQ(run.first, -1) << y;
    }
  }
  // The same outline the other way round fills the same pixels.
  WINDOW_clear(0);
  const int32_t reversed[] = {0, 10, 10, 0, 0, 0};
  EXPECT_EQ(flatpoly(0x1234, 3, reversed, 0, 0), 1);
  for (int y = 0; y < 10; ++y) EXPECT_EQ(Run(w, y, 0x1234), std::make_pair(0, 10 - y)) << y;
}

TEST_F(FlatPoly, NothingToDrawAndNotConvex) {
  const WINDOW *w = Window(32, 32, 8);
  // All three points lie on row 5, so the outline has no height: the call reports 1 yet sets no
  // pixel. The two outlines after it return 0. The window is not cleared between the three calls,
  // so the single loop below checks them all.
  const int32_t oneRow[] = {2, 5, 20, 5, 9, 5};
  EXPECT_EQ(flatpoly(7, 3, oneRow, 0, 0), 1);
  const int32_t leftOfClip[] = {-30, 0, -10, 0, -20, 20};
  EXPECT_EQ(flatpoly(7, 3, leftOfClip, 0, 0), 0);
  const int32_t twoPoints[] = {0, 0, 10, 10};
  EXPECT_EQ(flatpoly(7, 2, twoPoints, 0, 0), 0);
  for (int y = 0; y < 32; ++y) EXPECT_EQ(Run(w, y, 7).first, -1) << y;

  // The right side turns back upwards at row 10: the rows above it stay.
  const int32_t concave[] = {0, 0, 20, 0, 20, 10, 10, 5, 10, 20, 0, 20};
  // The -1 comes after drawing has begun: rows 0 to 9 are already filled over [0, 20) and are
  // kept, while row 10 and those below stay blank.
  EXPECT_EQ(flatpoly(7, 6, concave, 0, 0), -1);
  for (int y = 0; y < 32; ++y) EXPECT_EQ(Run(w, y, 7), y < 10 ? std::make_pair(0, 20) : std::make_pair(-1, -1)) << y;
}

TEST_F(FlatPoly, ClippedToTheWindowsClip) {
  WINDOW *w = Window(40, 40, 16);
  // The clip's right and bottom are exclusive, so the oversized square leaves columns 5 to 29 on
  // rows 6 to 24.
  WINDOW_clip(w, 5, 6, 30, 25);
  WINDOW_set(w);
  const int32_t big[] = {-100, -100, 200, -100, 200, 200, -100, 200};
  EXPECT_EQ(GRAPH_drawpolyv(0xFFFF, 4, big), 1);
  for (int y = 0; y < 40; ++y) {
    const auto run = Run(w, y, 0xFFFF);
    if (y >= 6 && y < 25) {
      EXPECT_EQ(run, std::make_pair(5, 30)) << y;
    } else {
      EXPECT_EQ(run.first, -1) << y;
    }
  }
  // A long edge meeting the clip's left side stays inside it.
  WINDOW_clear(0);
  // The left edge runs from x = 6 at row 6 to x = 5 at row 24, reaching the clip's left side only
  // at its very end. Rounding one column too far left would set a pixel in column 4, which the
  // loop below looks for.
  const int32_t sliver[] = {6, 6, 7, 6, 5, 24};
  flatpoly(0xFFFF, 3, sliver, 0, 0);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 5; ++x) ASSERT_EQ(Pixel(w, x, y), 0u) << x << "," << y;
}

TEST_F(FlatPoly, DarkeningHalvesEveryDepth) {
  // Only the 8-bit case depends on this table: index 200 becomes 200 / 4 = 50. The quarter scale
  // keeps a table lookup distinct from plain halving, which would give 100.
  for (int i = 0; i < 256; ++i) SCALE_darken[i] = uint8_t(i / 4);
  struct Case {
    int depth;
    uint32_t before, after;
  } cases[] = {
      {8, 200, 50},
      {15, 0x7FFF, 0x3DEF},
      {16, 0xFFFF, 0x7BEF},
      {16, 0xF800, 0x7800},
      {32, 0xFFFFFFFF, 0x7F7F7F7F},
      {24, 0xFFFFFF, 0xFFFFFF},
  };
  // At 15, 16 and 32 bits each colour field is halved by itself. For 0xF800, a bare shift gives
  // 0x7C00, whose lowest set bit has slipped from red into green; the expected 0x7800 has that bit
  // masked off.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.depth);
    const WINDOW *w = Window(8, 8, c.depth, c.before);
    const int32_t square[] = {2, 2, 6, 2, 6, 6, 2, 6};
    EXPECT_EQ(GRAPH_drawpolyshadow(4, square), 1);
    // At 24 bits the call still returns 1 but leaves the pixels alone. The check reads one byte of
    // pixel (3, 3) directly, at three bytes per pixel.
    if (c.depth == 24) {
      EXPECT_EQ(w->pixels[3 * 3 + w->pitch * 3], 0xFF);
      continue;
    }
    EXPECT_EQ(Pixel(w, 2, 2), c.after);
    EXPECT_EQ(Pixel(w, 5, 5), c.after);
    EXPECT_EQ(Pixel(w, 6, 5), c.before);
    EXPECT_EQ(Pixel(w, 1, 2), c.before);
  }
  // The fill widens the colour by the storage depth.
  const WINDOW *w8 = Window(8, 4, 8);
  // A rectangle one row high: only row 1, columns 1 to 6. In the 8-bit window the colour 0x1AB
  // keeps just its low byte, 0xAB.
  const int32_t row[] = {1, 1, 7, 1, 7, 2, 1, 2};
  GRAPH_drawpoly(0x1AB, 4, row);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(Pixel(w8, x, 1), x >= 1 && x < 7 ? 0xABu : 0u) << x;
  const WINDOW *w32 = Window(8, 4, 32);
  GRAPH_drawpoly(0x80112233, 4, row);
  EXPECT_EQ(Pixel(w32, 3, 1), 0x80112233u);
  // A mode with no span routine draws nothing.
  EXPECT_EQ(flatpoly(1, 4, row, 0, 5), 0);
}

TEST_F(FlatPoly, SixtyFourPointsDrawWholeAndMoreAreRefused) {
  const WINDOW *w = Window(64, 64, 16);
  // 64 points round the sides of a 40 x 30 rectangle at (10, 20), clockwise.
  std::vector<int32_t> points;
  auto add = [&](int x, int y) {
    points.push_back(x);
    points.push_back(y);
  };
  // The sides contribute 20 + 12 + 20 + 12 = 64 points, and each loop stops short of the corner
  // that the next one starts with, so no point is repeated. The integer division spaces the
  // vertical sides unevenly (0, 2, 5, 7, ...), but the points stay on the same straight edge.
  for (int i = 0; i < 20; ++i) add(10 + 2 * i, 20);
  for (int i = 0; i < 12; ++i) add(50, 20 + (30 * i) / 12);
  for (int i = 0; i < 20; ++i) add(50 - 2 * i, 50);
  for (int i = 0; i < 12; ++i) add(10, 50 - (30 * i) / 12);
  ASSERT_EQ(points.size(), 128u);
  EXPECT_EQ(flatpoly(0xFFFF, 64, points.data(), 0, 0), 1);
  for (int y = 0; y < 64; ++y) EXPECT_EQ(Run(w, y, 0xFFFF), y >= 20 && y < 50 ? std::make_pair(10, 50) : std::make_pair(-1, -1)) << y;

  std::vector<const int32_t *> pointers;
  for (int i = 0; i < 64; ++i) pointers.push_back(&points[2 * i]);
  // Clearing first means the filled row below can only come from the pointer form.
  WINDOW_clear(0);
  EXPECT_EQ(flatpolyptrs(0xFFFF, 64, pointers.data(), 0, 0), 1);
  EXPECT_EQ(Run(w, 30, 0xFFFF), std::make_pair(10, 50));

  add(10, 20);
  pointers.push_back(&points[128]);
  WINDOW_clear(0);
  // One point over the limit gives 0, one report per call and no pixels at all, unlike the
  // non-convex case, which keeps the rows already drawn.
  EXPECT_EQ(flatpoly(0xFFFF, 65, points.data(), 0, 0), 0);
  EXPECT_EQ(flatpolyptrs(0xFFFF, 65, pointers.data(), 0, 0), 0);
  ASSERT_EQ(gReports.size(), 2u);
  EXPECT_EQ(gReports[0], "flatpoly - TOO MANY POINTS (65)\n");
  EXPECT_EQ(Run(w, 30, 0xFFFF).first, -1);
}

TEST_F(FlatPoly, EdgesAndSpansOfTheLargestMode) {
  const WINDOW *w = Window(1600, 1200, 16);
  const int32_t triangle[] = {0, 0, 1600, 0, 0, 1200};
  EXPECT_EQ(GRAPH_drawpoly(0xFFFF, 3, triangle), 1);
  for (int y = 0; y < 1200; ++y) {
    // Row y ends at floor(1600 - 4y / 3).
    const int end = (4800 - 4 * y) / 3;
    ASSERT_EQ(Run(w, y, 0xFFFF), std::make_pair(0, end)) << y;
  }
  // The triangle is still in the window, so this fill uses another colour: a full run of 0x1111
  // shows that every pixel of the row was overwritten.
  const int32_t whole[] = {0, 0, 1600, 0, 1600, 1200, 0, 1200};
  EXPECT_EQ(GRAPH_drawpoly(0x1111, 4, whole), 1);
  for (int y : {0, 599, 1199}) EXPECT_EQ(Run(w, y, 0x1111), std::make_pair(0, 1600)) << y;
}

TEST_F(FlatPoly, DebugLineIsBoundedAndTheAssertionBoxAnswers) {
  // The debug lines go to the alert channel, on the console by default.
  PRINT_setchannel(PRINT_ALERT, 1);
  std::string longtext(2000, 'x');
  testing::internal::CaptureStdout();
  // The return value counts the characters after truncation, so 2000 become 511. Nothing is added
  // at the cut, and the next line follows directly in the captured text.
  EXPECT_EQ(dbgprintf2("%s", longtext.c_str()), 511);
  EXPECT_EQ(dbgprintf2("line %d\n", 7), 7);
  const std::string written = testing::internal::GetCapturedStdout();
  EXPECT_EQ(written, std::string(511, 'x') + "line 7\n");

  std::string caption, text;
  uint32_t type = 0;
  int answer = PLAT_IDRETRY;
  // The hook captures the locals by reference, so changing `answer` later changes the button
  // reported without installing the hook again.
  PLAT_SetMessageBoxHook([&](const char *t, const char *c, uint32_t ty) {
    text = t;
    caption = c;
    type = ty;
    return answer;
  });
  testing::internal::CaptureStdout();
  EXPECT_EQ(libassert("span.cpp", 42, "count > 0"), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "span.cpp(42) : Assertion Failed: count > 0\n");
  EXPECT_EQ(caption, "CORA Library");
  EXPECT_EQ(text,
            "Assertion Failed!\n\nFile:\tspan.cpp\nLine:\t42\n\n\ncount > 0 is FALSE\n\n\n(Press Retry to debug the "
            "application)");
  // The low four bits hold the button set; the mask leaves out other style flags, such as the
  // icon.
  EXPECT_EQ(type & 0xF, uint32_t(PLAT_MB_ABORTRETRYIGNORE));
  answer = PLAT_IDIGNORE;
  testing::internal::CaptureStdout();
  // Ignore returns 0 where Retry returned 1. The output is captured here only to keep it out of
  // the test log.
  EXPECT_EQ(libassert("a", 1, "b"), 0);
  testing::internal::GetCapturedStdout();
  answer = PLAT_IDABORT;
  // Abort ends the process, so the call runs in a death test's child; the empty pattern accepts
  // whatever it writes to stderr.
  EXPECT_DEATH(libassert("a", 1, "b"), "");
  // The hook refers to this test's locals, so it must be removed before they go out of scope.
  PLAT_SetMessageBoxHook(nullptr);
}

}  // namespace
