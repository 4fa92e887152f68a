// The single-font text writer: pen, lines, tabs, clipping, measuring, boxed
// and formatted text, on windows in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "art/ffn_writer.h"
#include "font_fixture.h"
#include "gfx/cora/blit.h"
#include "gfx/cora/palette.h"
#include "gfx/cora/window.h"
#include "gfx/font/text.h"
#include "sys/cora/cora_error.h"
#include "sys/cora/cora_mem.h"

namespace {

using Bytes = std::vector<uint8_t>;

using namespace font_test;

// Space (advance 5) and A..Z as solid 4 x 6 blocks one below the pen, advance 6.
Bytes BlockFont(bool oneBit, int xorigin = 0) {
  FfnSpec s = BlockCapitals(7, 3, 1, oneBit);
  s.xorigin = xorigin;
  return WriteFfn(s);
}

class Text : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!MEM_pools[0]) MEM_init(64u << 20);
  }
  void SetUp() override {
    gReports.clear();
    ERROR_hook = RecordHook;
    for (int i = 0; i < 256; ++i) GRAPH_palette[i] = 0xFF000000u | uint32_t(i * 0x010101);
    TEXT_stateinit();
  }
  void TearDown() override {
    WINDOW_unset();
    for (WINDOW *w : windows_) WINDOW_destroy(w);
    installabortbox();
  }
  // A window made current, cleared, with the font set and white on black.
  WINDOW *Start(const Bytes &font, int depth, int w = 60, int h = 30) {
    WINDOW *win = WINDOW_make(w, h, depth, 0);
    windows_.push_back(win);
    std::memset(win->pixels, 0, size_t(win->pitch) * size_t(h));
    WINDOW_set(win);
    if (font.empty()) return win;
    TEXT_setfont(font.data());
    TEXT_setcolours(GRAPH_makecolour(0xFFFFFFFFu), GRAPH_makecolour(0xFF000000u));
    return win;
  }
  static uint32_t Pixel(const WINDOW *w, int x, int y) { return PixelAt(w, x, y); }
  // Inked columns of one row.
  static std::string Row(const WINDOW *w, int y) {
    std::string s;
    for (int x = 0; x < w->width; ++x) s += Pixel(w, x, y) ? '#' : '.';
    return s;
  }
  std::vector<WINDOW *> windows_;
};

TEST_F(Text, PenLinesAndTabs) {
  const Bytes font = BlockFont(true, 2);
  WINDOW *w = Start(font, 16);
  TEXT_drawat("A\nB", 3, 0);
  // A at 3 + origin 2, one right of the box; after LF, B at the pen's x
  // itself, without the origin.
  EXPECT_EQ(Row(w, 1).substr(0, 12), "......####..");
  EXPECT_EQ(Row(w, 11).substr(0, 12), "....####....");
  EXPECT_EQ(TEXT.penx, 7);  // 3 + 6 past B, less the origin
  EXPECT_EQ(TEXT.peny, 10);
  // The pen carries over: the next draw continues the line.
  TEXT_draw("C");
  EXPECT_EQ(Row(w, 11).substr(0, 18), "....####..####....");
  // A tab advances like a space when drawn, and adds nothing to a width.
  EXPECT_EQ(TEXT_width("A\tB"), 12);
  EXPECT_EQ(TEXT_width("A B"), 17);
  TEXT_drawat("A\tB", 0, 20);
  EXPECT_EQ(TEXT.penx, 17);
  EXPECT_EQ(TEXT_widthn("ABCDE", 2), 12);
  EXPECT_EQ(TEXT_getlineheight(), 10);
}

// A 1-bit glyph across the clip's left or right edge loses exactly the
// clipped columns and writes nothing outside.
TEST_F(Text, OneBitGlyphsAreClipped) {
  const Bytes font = BlockFont(true);
  for (int depth : {8, 15, 16, 24, 32}) {
    WINDOW *w = Start(font, depth, 20, 10);
    WINDOW_setclip(4, 0, 12, 10);
    TEXT_drawat("A", 1, 0);   // columns 2..5: 4 and 5 kept
    TEXT_drawat("A", 9, 0);   // columns 10..13: 10 and 11 kept
    WINDOW_resetclip();
    EXPECT_EQ(Row(w, 1), "....##....##........") << depth;
    EXPECT_NE(Pixel(w, 4, 1), 0u) << depth;
  }
  WINDOW *w4 = WINDOW_make(8, 8, 4, 0);
  if (w4) {
    windows_.push_back(w4);
    WINDOW_set(w4);
    TEXT_drawat("A", 0, 0);
    ASSERT_EQ(gReports.size(), 1u);
    EXPECT_EQ(gReports[0], "fortext1 - BLIT TO 4 BPP NOT IMPLEMENTED.\n");
  }
}

TEST_F(Text, FourBitGlyphsBlendOrPlot) {
  const Bytes font = BlockFont(false);
  for (int depth : {8, 16, 32}) {
    WINDOW *w = Start(font, depth, 20, 10);
    TEXT_setcolours(GRAPH_makecolour(0xFF808080u), GRAPH_makecolour(0xFF000000u));
    TEXT_drawat("A", 2, 0);  // blended: full coverage is the exact colour
    EXPECT_EQ(Pixel(w, 2, 1), GRAPH_makecolour(0xFF808080u)) << depth;
    EXPECT_EQ(Row(w, 1), "..####..............") << depth;
    TEXT_setmode(0);  // plotted with the window colours: level 15 of the pair
    EXPECT_EQ(TEXT_getmode(), 0);
    TEXT_drawat("A", 10, 0);
    EXPECT_EQ(Pixel(w, 10, 1), TEXT.windowcolours[15]) << depth;
    EXPECT_EQ(Row(w, 1), "..####....####......") << depth;
  }
  EXPECT_TRUE(gReports.empty());
}

TEST_F(Text, ExtentsBoxesAndFormattedText) {
  const Bytes font = BlockFont(true);
  WINDOW *w = Start(font, 16, 80, 20);
  TEXT_setcell(7, 3);
  int l, t, wd, h;
  TEXT_extent256(" AB ", &l, &t, &wd, &h);
  EXPECT_EQ(std::vector<int>({l, t, wd, h}), std::vector<int>({5, 1, 22, 6}));
  EXPECT_EQ(TEXT.penx, 7);  // the pen is left alone
  TEXT_extent("ABCDEF", 2, &l, &t, &wd, &h);
  EXPECT_EQ(wd, 12);

  // Boxed: the background fills the text's extent, then the text goes over it.
  TEXT_setcolours(GRAPH_makecolour(0xFFFFFFFFu), GRAPH_makecolour(0xFF0000FFu));
  TEXT_printf(0, 0, "%s%d", "A", 7);  // '7' has no glyph: skipped
  EXPECT_EQ(Pixel(w, 1, 1), GRAPH_makecolour(0xFFFFFFFFu));
  EXPECT_EQ(Pixel(w, 0, 1), GRAPH_makecolour(0xFF0000FFu));
  EXPECT_EQ(Pixel(w, 0, 0), 0u);
  // Long output is cut at the buffer, not overrun.
  const std::string longText(1000, 'A');
  TEXT_printf(0, 10, "%s", longText.c_str());
  EXPECT_NE(Pixel(w, 79, 11), 0u);
  EXPECT_TRUE(gReports.empty());

  // The state copies out and back whole.
  TEXT_state saved;
  TEXT_getstate(&saved);
  TEXT_setcell(40, 40);
  TEXT_setstate(&saved);
  EXPECT_EQ(TEXT.penx, saved.penx);
}

TEST_F(Text, BuiltInFontsAndStartUp) {
  TEXT_init();
  ASSERT_NE(TEXT_font, nullptr);
  FONT *first = TEXT_font;
  TEXT_init();
  EXPECT_EQ(TEXT_font, first);
  EXPECT_GE(FONT_indexsize, 400);
  WINDOW *w = Start(Bytes(), 16, 80, 12);
  TEXT_setfont(FONT_builtin1);
  TEXT_setcolours(GRAPH_makecolour(0xFFFFFFFFu), 0);
  EXPECT_EQ(TEXT_width("Hello"), 40);
  TEXT_drawat("Hello", 0, 0);
  int inked = 0;
  for (int y = 0; y < 12; ++y) {
    const std::string row = Row(w, y);
    inked += int(std::count(row.begin(), row.end(), '#'));
  }
  EXPECT_GT(inked, 20);
  TEXT_shutdown();
  EXPECT_EQ(TEXT_font, nullptr);
}

}  // namespace
