// Font files, states, layout, measuring and the software driver, on fonts
// the data tool's font writer makes and on windows in memory.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "art/ffn_writer.h"
#include "font_fixture.h"
#include "gfx/cora/blit.h"
#include "gfx/cora/palette.h"
#include "gfx/cora/window.h"
#include "gfx/font/font.h"
#include "sys/cora/cora_error.h"
#include "sys/cora/cora_mem.h"

namespace {

using Bytes = std::vector<uint8_t>;

using namespace font_test;

FfnSpec Capitals() { return BlockCapitals(8, 2, 2); }

class Font : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!MEM_pools[0]) MEM_init(64u << 20);
  }
  void SetUp() override {
    gReports.clear();
    ERROR_hook = RecordHook;
    for (int i = 0; i < 256; ++i) GRAPH_palette[i] = 0xFF000000u | uint32_t(i * 0x010101);
  }
  void TearDown() override {
    WINDOW_unset();
    for (FONT *f : fonts_) FONT_destroy(f);
    for (WINDOW *w : windows_) WINDOW_destroy(w);
    installabortbox();
  }
  FONT *Make(const FfnSpec &spec) { return Make(WriteFfn(spec)); }
  // The file image is kept for the test: the font refers into it.
  FONT *Make(Bytes bytes) {
    files_.push_back(std::move(bytes));
    FONT *f = FONT_create(files_.back().data(), files_.back().size());
    if (f) fonts_.push_back(f);
    return f;
  }
  WINDOW *Window(int w, int h, int depth) {
    WINDOW *win = WINDOW_make(w, h, depth, 0);
    EXPECT_NE(win, nullptr);
    windows_.push_back(win);
    std::memset(win->pixels, 0, size_t(win->pitch) * size_t(h));
    return win;
  }
  static uint32_t Pixel(const WINDOW *w, int x, int y) { return PixelAt(w, x, y); }
  static int Covered(const WINDOW *w) {
    int n = 0;
    for (int y = 0; y < w->height; ++y)
      for (int x = 0; x < w->width; ++x) n += Pixel(w, x, y) != 0;
    return n;
  }
  // Vertices of a string laid out at (x, y).
  static std::vector<FONTVERTEX> Lay(FONT *f, float x, float y, const char *s) {
    FONTMESH *m = FONT_buildmesh(f, x, y, s);
    std::vector<FONTVERTEX> v(m->vertices, m->vertices + m->count);
    FONT_freemesh(m);
    return v;
  }

  std::vector<Bytes> files_;
  std::vector<FONT *> fonts_;
  std::vector<WINDOW *> windows_;
};

TEST_F(Font, BuiltInFontsAndTheirHeaders) {
  FONT *f4 = Make(Bytes(FONT_builtin4, FONT_builtin4 + FONT_builtin4size));
  FONT *f1 = Make(Bytes(FONT_builtin1, FONT_builtin1 + FONT_builtin1size));
  ASSERT_TRUE(f4 && f1);
  EXPECT_EQ(f4->glyphcount, 111);
  EXPECT_EQ(f4->imagedepth, 4);
  EXPECT_EQ(f4->image->width(), 120);
  EXPECT_EQ(f4->image->height(), 91);
  EXPECT_EQ(f1->imagedepth, 1);
  EXPECT_EQ(f1->image->width(), 888);
  EXPECT_EQ(f4->reader, &FONT_readbyte);
  // Baseline from 'A': its height and offset.
  EXPECT_EQ(f4->baseline, 8);
  EXPECT_EQ(f4->belowbaseline, 2);
  for (uint32_t c = 32; c <= 142; ++c) EXPECT_EQ(FONT_findglyph(f4, c), &f4->glyphs[c - 32]);
  EXPECT_EQ(FONT_findglyph(f4, 143), nullptr);
  EXPECT_EQ(FONT_findglyph(f4, 31), nullptr);
}

TEST_F(Font, LookupAcrossGapsAndReaderChoice) {
  FfnSpec gap;
  gap.ascent = 8;
  for (uint16_t c : {33, 34, 35, 40, 41, 50, 60, 61, 62, 200}) gap.glyphs.push_back(Block(c, 2, 2, 3));
  FONT *f = Make(gap);
  ASSERT_TRUE(f);
  for (uint16_t c : {33, 35, 40, 41, 50, 60, 62, 200}) {
    const FONTGLYPH *g = FONT_findglyph(f, c);
    ASSERT_NE(g, nullptr) << c;
    EXPECT_EQ(g->code(), c);
  }
  for (uint32_t c : {32u, 36u, 39u, 45u, 55u, 63u, 199u, 201u, 0x10000u + 33}) EXPECT_EQ(FONT_findglyph(f, c), nullptr) << c;

  // First code 300 (and 50 glyphs) in character mode 0: the two-byte reader.
  FfnSpec wide;
  for (uint16_t c = 300; c < 350; ++c) wide.glyphs.push_back(Block(c, 2, 2, 3));
  FONT *w = Make(wide);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->reader, &FONT_nextchar);
  struct { uint32_t mode; FONT_reader reader; } modes[] = {{1, FONT_readword}, {2, FONT_nextchar}, {3, FONT_readbyte}};
  for (auto m : modes) {
    FfnSpec s = Capitals();
    s.flags = m.mode << 16;
    FONT *fm = Make(s);
    EXPECT_EQ(fm->reader, m.reader) << m.mode;
    EXPECT_EQ(FONT_getstate(fm, 24), m.mode);
  }

  // No 'A' or 'B', but 'C': the baseline comes from 'C'.
  FfnSpec c;
  c.ascent = 12;
  c.glyphs = {Block('C', 3, 7, 4, 3), Block('F', 3, 2, 4, 0)};
  FONT *fc = Make(c);
  EXPECT_EQ(fc->baseline, 10);
  EXPECT_EQ(fc->belowbaseline, 2);
}

TEST_F(Font, CharacterReadersAndCases) {
  struct { const char *text; std::vector<uint32_t> codes; } cases[] = {
      {" 0A~az", {0x8140, 0x824F, 0x8260, 0x8160, 0x8281, 0x829A}},
      {"\x82\xA0\x01", {0x82A0, 1}},
      {"x\x82", {0x8298}},  // a lead byte at the end ends the string
  };
  for (const auto &c : cases) {
    const auto *p = reinterpret_cast<const uint8_t *>(c.text);
    std::vector<uint32_t> got;
    while (uint32_t code = FONT_nextchar(&p)) got.push_back(code);
    EXPECT_EQ(got, c.codes) << c.text;
  }
  struct { uint32_t in, out; } folds[] = {{'A', 'a'}, {'z', 'Z'}, {192, 224}, {222, 254}, {248, 216},
                                          {215, 0},   {247, 0},   {'1', 0},   {255, 0},   {191, 0}};
  for (auto f : folds) EXPECT_EQ(foldcase(f.in), f.out) << f.in;
  FONT *f = Make(Capitals());
  EXPECT_EQ(FONT_strlen(f, "AB C"), 4);
  EXPECT_EQ(FONT_strlen(f, ""), 0);
}

TEST_F(Font, DamagedFilesAreRefused) {
  const Bytes good = WriteFfn(Capitals());
  ASSERT_NE(Make(good), nullptr);
  auto at32 = [](Bytes &b, size_t off, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[off + size_t(i)] = uint8_t(v >> (8 * i));
  };
  const uint32_t image = good[28] | good[29] << 8;
  const std::vector<std::pair<const char *, std::function<void(Bytes &)>>> cases = {
      {"magic", [](Bytes &b) { b[0] = 'X'; }},
      {"count past the end", [](Bytes &b) { b[10] = 0xFF; b[11] = 0x7F; }},
      {"no glyphs", [](Bytes &b) { b[10] = b[11] = 0; }},
      {"glyph table past the end", [&](Bytes &b) { at32(b, 20, uint32_t(b.size())); }},
      {"image past the end", [&](Bytes &b) { at32(b, 28, uint32_t(b.size() - 8)); }},
      {"image taller than the file", [&](Bytes &b) { b[image + 7] = 0x40; }},
      {"image width negative", [&](Bytes &b) { b[image + 5] = 0x80; }},
      {"glyph outside the image", [](Bytes &b) { b[32 + 11 * 3 + 4] = 0xF0; }},
      {"glyph taller than the image", [](Bytes &b) { b[32 + 11 * 3 + 3] = 200; }},
      {"codes out of order", [](Bytes &b) { b[32 + 11 * 2] = 'Z'; }},
      {"truncated", [](Bytes &b) { b.resize(b.size() - 1); }},
      {"header only", [](Bytes &b) { b.resize(33); }},
  };
  for (const auto &[what, damage] : cases) {
    Bytes bad = good;
    damage(bad);
    EXPECT_EQ(FONT_create(bad.data(), bad.size()), nullptr) << what;
  }
}

// Every byte of a valid font changed in turn: each result is refused or
// draws and measures without leaving the file or the window.
TEST_F(Font, MutatedFontsNeverReadOutside) {
  const Bytes good = WriteFfn(Capitals());
  WINDOW *w = Window(40, 20, 16);
  int made = 0;
  for (size_t i = 0; i < good.size(); ++i) {
    for (uint8_t v : {uint8_t(good[i] ^ 0x81), uint8_t(0xFF)}) {
      Bytes bad(good.begin(), good.end());
      bad[i] = v;
      FONT *f = FONT_create(bad.data(), bad.size());
      if (!f) continue;
      ++made;
      WINDOW_set(w);
      // Double terminators: a damaged mode byte may choose the 16-bit reader.
      FONT_drawstring(f, 30, 15, "ZAB Q\0\0");
      WINDOW_unset();
      float width;
      FONT_extent(f, "AZ\0", nullptr, nullptr, &width, nullptr);
      FONT_destroy(f);
    }
  }
  EXPECT_GT(made, 0);
  EXPECT_TRUE(gReports.empty());
}

TEST_F(Font, StatesReadBackAsSet) {
  FONT *f = Make(Capitals());
  FONT_setstate(f, 5, 1);
  EXPECT_EQ(FONT_getstate(f, 5), 1u);
  FONT_setstate(f, 5, 2);
  EXPECT_EQ(FONT_getstate(f, 5), 0u);

  FONT_setstatef(f, 3, 2.0f);
  FONT_setstatef(f, 4, 20.0f);
  EXPECT_EQ(f->lineheight, 10);
  EXPECT_FLOAT_EQ(FONT_getstatef(f, 4), 20.0f);
  EXPECT_EQ(FONT_getstate(f, 4), 20u << 16);
  FONT_setstate(f, 2, 0x18000);  // 1.5 in 16.16
  EXPECT_FLOAT_EQ(FONT_getstatef(f, 2), 1.5f);
  FONT_setstate(f, 0, 0);
  EXPECT_FLOAT_EQ(FONT_getstatef(f, 3), 1.0f);

  EXPECT_EQ(FONT_getstate(f, 8), 0xFFFFFFFFu);
  EXPECT_EQ(FONT_getstate(f, 9), 0x00FFFFFFu);
  EXPECT_EQ(FONT_getstate(f, 17), 2u);
  f->dirty = 0;
  FONT_setstate(f, 10, 0xFF000000u);  // unchanged: stays clean
  EXPECT_EQ(f->dirty, 0);
  FONT_setstate(f, 10, 0xFF123456u);
  EXPECT_EQ(f->dirty, 1);
  FONT_setstate(f, 12, 0x11223344u);
  FONT_setstate(f, 15, 0x55u);
  EXPECT_EQ(FONT_getstate(f, 14), 0x11223344u);
  EXPECT_EQ(FONT_getstate(f, 15), 0x55u);

  FONT_setstate(f, 25, 0);
  FONT_setstatef(f, 8, 1.0f);
  EXPECT_EQ(FONT_getstate(f, 30), 0u);
  EXPECT_EQ(FONT_getstatef(f, -1), 0.0f);
  EXPECT_EQ(gReports, (std::vector<std::string>{
                          "FONT_setstate - Invalid state 25\n", "FONT_setstatef - Invalid state 8\n",
                          "FONT_getstate - Invalid state 30\n", "FONT_getstatef - Invalid state -1\n"}));
}

TEST_F(Font, LayoutTabsLinesCasesAndKerning) {
  FfnSpec s = Capitals();
  s.xorigin = 3;
  s.glyphs.push_back(Block(196, 4, 6, 6, 2));  // A with diaeresis, capital only
  s.glyphs.push_back(Block(253, 3, 6, 4, 2));  // y acute, small only
  FONT *f = Make(s);
  // Tabs: to the next stop past the pen; past the last stop the pen stays.
  const int32_t stops[] = {10, 20};
  FONT_settabs(f, 2, stops);
  auto v = Lay(f, 0, 0, "A\tB\tC\tD");
  ASSERT_EQ(v.size(), 16u);
  EXPECT_FLOAT_EQ(v[4].x, 10);  // after A the pen is at 9
  EXPECT_FLOAT_EQ(v[8].x, 20);
  EXPECT_FLOAT_EQ(v[12].x, 26);  // no stop past 26: D right after C
  // LF: back to the rounded start x, not the start plus the origin offset.
  v = Lay(f, 4.6f, 0, "A\nB");
  EXPECT_FLOAT_EQ(v[0].x, 7.6f);
  EXPECT_FLOAT_EQ(v[4].x, 5.0f);
  EXPECT_FLOAT_EQ(v[4].y - v[0].y, 10.0f);
  // Missing letters use the other case (Latin-1 too), both ways.
  v = Lay(f, 0, 0, "a\xe4\xdd");
  ASSERT_EQ(v.size(), 12u);
  EXPECT_FLOAT_EQ(v[4].u, float(FONT_findglyph(f, 196)->x()));
  EXPECT_FLOAT_EQ(v[8].u, float(FONT_findglyph(f, 253)->x()));
  EXPECT_EQ(Lay(f, 0, 0, "1?").size(), 0u);  // no glyph, no other case: skipped

  // Kerning: (previous, current), only with state 7 and a table.
  FONTKERN pairs[] = {{'B', 'A', -2, {}}, {'A', 'B', 3, {}}, {'A', 'A', 1, {}}};
  auto secondX = [&](const char *t) { return Lay(f, 0, 0, t)[4].x; };
  const float plain = secondX("AB");
  FONT_setkerning(f, pairs, sizeof pairs);
  EXPECT_EQ(FONT_getstate(f, 7), 1u);
  EXPECT_EQ(FONT_kern(f, 'B', 'A'), 3);
  EXPECT_EQ(FONT_kern(f, 'A', 'B'), -2);
  EXPECT_EQ(FONT_kern(f, 'C', 'A'), 0);
  EXPECT_FLOAT_EQ(secondX("AB"), plain + 3);
  EXPECT_FLOAT_EQ(secondX("BA"), plain - 2);
  FONT_setstate(f, 7, 0);
  EXPECT_FLOAT_EQ(secondX("AB"), plain);
}

TEST_F(Font, KerningTablesAreSortedInPlace) {
  FONT *f = Make(Capitals());
  std::vector<FONTKERN> pairs;
  for (int i = 0; i < 300; ++i) pairs.push_back({uint16_t((i * 37) % 97), uint16_t((i * 53) % 89), int8_t(i % 7), {}});
  FONT_setkerning(f, pairs.data(), int32_t(pairs.size() * sizeof(FONTKERN)));
  for (size_t i = 1; i < pairs.size(); ++i) {
    const auto &a = pairs[i - 1], &b = pairs[i];
    EXPECT_TRUE(a.second < b.second || (a.second == b.second && a.first <= b.first)) << i;
  }
  for (const auto &p : pairs) EXPECT_EQ(FONT_kern(f, p.second, p.first), p.adjust);
}

TEST_F(Font, ExtentsAndMeshes) {
  FONT *f = Make(Capitals());
  float l = 1, t = 1, w = 1, h = 1;
  FONT_extent(f, "", &l, &t, &w, &h);
  EXPECT_EQ(std::vector<float>({l, t, w, h}), std::vector<float>({0, 0, 0, 0}));
  FONT_extent(f, "  ", &l, &t, &w, &h);
  EXPECT_FLOAT_EQ(w, 10);
  EXPECT_FLOAT_EQ(h, 0);
  FONT_extent(f, " AB", &l, &t, &w, &h);
  EXPECT_FLOAT_EQ(l, 0);
  EXPECT_FLOAT_EQ(t, 2);
  EXPECT_FLOAT_EQ(w, 17);
  EXPECT_FLOAT_EQ(h, 6);

  // A moved mesh draws what a string drawn there draws.
  WINDOW *a = Window(40, 20, 32), *b = Window(40, 20, 32);
  FONTMESH *m = FONT_buildmesh(f, 0, 0, "AB");
  FONT_movemesh(m, 5, 3, 0);
  WINDOW_set(a);
  FONT_drawmesh(m);
  WINDOW_unset();
  WINDOW_set(b);
  EXPECT_EQ(FONT_drawstring(f, 5, 3, "AB"), 1);
  EXPECT_EQ(FONT_drawstring(f, 5, 3, "  "), 0);
  WINDOW_unset();
  FONT_freemesh(m);
  EXPECT_EQ(std::memcmp(a->pixels, b->pixels, size_t(a->pitch) * 20), 0);
  EXPECT_EQ(Covered(a), 2 * 4 * 6);
  FONT_movemesh(nullptr, 0, 0, 0);
  FONT_drawmesh(nullptr);
  FONT_freemesh(nullptr);
  EXPECT_EQ(gReports, (std::vector<std::string>{"FONT_movemesh - NULL mesh\n", "FONT_drawmesh - NULL mesh\n",
                                                "FONT_freemesh - NULL mesh\n"}));
}

TEST_F(Font, PrintfTruncatesLongText) {
  FONT *f = Make(Capitals());
  WINDOW *w = Window(64, 16, 16);
  const std::string longText(5000, 'A');
  WINDOW_set(w);
  EXPECT_EQ(FONT_printf(f, 0, 0, "%s%d", longText.c_str(), 7), 1);
  WINDOW_unset();
  EXPECT_GT(Covered(w), 0);
}

TEST_F(Font, ColourRamps) {
  uint32_t r[16];
  colourramp2(r, 0xFFFF0000u, 0x0000FF00u);
  EXPECT_EQ(r[0], 0x0000FF00u);
  EXPECT_EQ(r[15], 0xFFFF0000u);
  colourramp2(r, 0xFFFF0000u, 0x00000001u);  // bit 0: the base is the main colour, clear
  EXPECT_EQ(r[0], 0x00FF0000u);
  colourramp(r, 0xFF0000FFu, 0, 0, 0xFF00FF00u);
  EXPECT_EQ(r[0], 0x0000FF00u);
  EXPECT_EQ(r[8], 0xFF00FF00u);
  EXPECT_EQ(r[15], 0xFF0000FFu);
  colourramp3(r, 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u);
  EXPECT_EQ(r[0], 0xFF00FF00u);
  EXPECT_EQ(r[1], 0xFFFF0000u);
  EXPECT_EQ(r[9], 0xFF0000FFu);
  EXPECT_EQ(r[14] | r[15], 0u);
  EXPECT_EQ(colourblend(0xFF000000u, 1, 0x000000FFu, 3), 0x3F0000BFu);
}

// Full coverage with alpha 255 writes the exact colour at every depth; at
// 8 bits a level of alpha 0 leaves every index alone.
TEST_F(Font, OpaqueLevelsAreExactAtEveryDepth) {
  FONT *f = Make(Capitals());
  struct { int depth; uint32_t expect; } cases[] = {
      {8, 0x80}, {15, 0x8000u | (16 << 10) | (16 << 5) | 16}, {16, (16u << 11) | (32 << 5) | 16}, {32, 0xFF808080u}};
  for (auto c : cases) {
    WINDOW *w = Window(20, 12, c.depth);
    FONT_setstate(f, 8, 0xFF808080u);
    WINDOW_set(w);
    FONT_closedriver(f);  // a fresh texture for this depth
    EXPECT_EQ(FONT_drawstring(f, 2, 1, "A"), 1);
    WINDOW_unset();
    EXPECT_EQ(Pixel(w, 3, 4), c.expect) << c.depth;
    EXPECT_EQ(Covered(w), 24) << c.depth;
  }
  WINDOW *w8 = Window(20, 12, 8);
  for (int i = 0; i < 20 * 12; ++i) w8->pixels[i] = uint8_t(i);
  FONT_setstate(f, 8, 0x00FFFFFFu);
  WINDOW_set(w8);
  FONT_closedriver(f);
  FONT_drawstring(f, 2, 1, "AAA");
  WINDOW_unset();
  for (int i = 0; i < 20 * 12; ++i) ASSERT_EQ(w8->pixels[i], uint8_t(i)) << i;
  EXPECT_TRUE(gReports.empty());
}

// A glyph ending on the clip's right bound (or past any edge) is drawn
// pixel by pixel, whole inside and nothing outside.
TEST_F(Font, GlyphsAtTheClipEdges) {
  FONT *f = Make(Capitals());
  struct { int x, y, covered; } cases[] = {{16, 2, 24}, {17, 2, 18}, {-2, 2, 12}, {4, -4, 16}, {4, 8, 8}, {40, 2, 0}};
  for (auto c : cases) {
    WINDOW *w = Window(20, 12, 16);
    WINDOW_set(w);
    FONT_drawstring(f, float(c.x), float(c.y), "A");  // the glyph sits 2 below the pen
    WINDOW_unset();
    EXPECT_EQ(Covered(w), c.covered) << c.x << "," << c.y;
  }
  // A window without pixels is reported.
  WINDOW *w = Window(8, 8, 16);
  WINDOW_set(w);
  WINDOW_current.pixels = nullptr;
  FONT_drawstring(f, 0, 0, "A");
  WINDOW_unset();
  ASSERT_EQ(gReports.size(), 1u);
  EXPECT_EQ(gReports[0].rfind("FONT_drawtext - Using software font driver", 0), 0u);
}

}  // namespace
