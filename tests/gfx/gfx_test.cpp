// Windows, shapes, conversions, blits, fills, spans and palettes on windows
// in memory.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/cora/blit.h"
#include "gfx/cora/composite.h"
#include "gfx/cora/convert.h"
#include "gfx/cora/display.h"
#include "gfx/cora/gfx_math.h"
#include "gfx/cora/gfx_report.h"
#include "gfx/cora/palette.h"
#include "gfx/cora/window.h"
#include "gfx/raster/span.h"
#include "sys/cora/cora_error.h"
#include "sys/cora/cora_mem.h"
#include "sys/cora/cora_proc.h"

namespace {

// Draws into windows and shapes held in memory and compares the resulting bytes with values worked
// out by hand. The fixture resets the globals the drawing code reads, hands out zeroed windows and
// shapes, and releases them after the test. A typical test fills a target with a marker byte,
// makes it current with WINDOW_set, draws and reads pixels back. That order matters, because the
// draw calls name no target and go to the current window. Error reports are collected as text in
// one shared list, so a test can compare their wording or require that none came.
std::vector<std::string> gReports;

// Has the printf-like signature ERROR_hook expects. Text beyond 1023 characters is cut by
// vsnprintf, and the string is copied into the list because the buffer lives on the stack.
void recordhook(const char *format, ...) {
  char text[1024];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  gReports.emplace_back(text);
}

// Owns what its helpers list: windows_ goes through WINDOW_destroy and shapes_ through MEM_free in
// TearDown. An object that a test destroys itself must stay out of these lists, and one object
// must not be listed twice.
class Gfx : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The pool outlives a single suite, so it is set up only if no earlier code in the process has
    // done so. Its 64 MiB also matter to the out-of-memory case, which asks for more than that.
    if (!MEM_pools[0]) MEM_init(64u << 20);
  }
  void SetUp() override {
    gReports.clear();
    ERROR_hook = recordhook;
    // A zeroed palette means black with alpha 0 in all 256 entries, so a test that draws through
    // the palette has to set the entries it relies on.
    std::memset(GRAPH_palette, 0, sizeof GRAPH_palette);
    std::memset(GRAPH_usable, 1, sizeof GRAPH_usable);
    GRAPH_inversetable = nullptr;
    PROCINFO = {};
    // With PROCINFO cleared and the set at -1, GRAPH_chooseprocset starts without an earlier
    // choice; a value left over from another test would otherwise carry into this one.
    GRAPH_procset = -1;
  }
  void TearDown() override {
    // Unset first, so that the current window does not refer to pixels that the next loops
    // release.
    WINDOW_unset();
    for (WINDOW *w : windows_) WINDOW_destroy(w);
    for (SHAPE *s : shapes_) MEM_free(s);
    installabortbox();
  }
  WINDOW *window(int w, int h, int depth) {
    WINDOW *win = WINDOW_make(w, h, depth, 0);
    EXPECT_NE(win, nullptr);
    windows_.push_back(win);
    // Clears whole rows by pitch, so the bits past the last pixel of a 1-bit or 4-bit row are zero
    // too and tests may compare complete bytes.
    std::memset(win->pixels, 0, size_t(win->pitch) * h);
    return win;
  }
  SHAPE *shape(int w, int h, int depth) {
    SHAPE *s = SHAPE_create(w, h, depth, 0);
    EXPECT_NE(s, nullptr);
    shapes_.push_back(s);
    std::memset(s->data(), 0, size_t(SHAPE_rowbytes(s)) * h);
    return s;
  }
  SHAPE *keep(SHAPE *s) {
    // Null is passed through unlisted, so the caller can still assert on the result. Do not pass a
    // shape that is already listed, such as what SHAPE_unpack returns for an unpacked shape:
    // TearDown would free it twice.
    if (s) shapes_.push_back(s);
    return s;
  }
  // A shape followed by a CLUT chunk of `entries` entries of `entrybytes` each.
  SHAPE *withclut(int w, int h, uint8_t cluttype, int entries, int entrybytes, const void *entrydata) {
    int pix = SHAPE_typerowbytes(SHAPE_TYPE_8, w) * h;
    // Two chunks in one block, each with a 16-byte header. A 4 x 1 shape with four entries of 4
    // bytes takes 16 + 4 + 16 + 16 = 52 bytes.
    int size = 16 + pix + 16 + entries * entrybytes;
    auto *s = static_cast<SHAPE *>(MEM_alloc("clutshape", size, 0));
    shapes_.push_back(s);
    std::memset(s, 0, size_t(size));
    s->settype(SHAPE_TYPE_8);
    s->setwidth(w);
    s->setheight(h);
    // The link is a byte offset from this shape's own header, not from its pixels: 20 for a 4 x 1
    // shape.
    s->setnext(uint32_t(16 + pix));
    auto *clut = reinterpret_cast<SHAPE *>(s->bytes() + 16 + pix);
    clut->settype(cluttype);
    // A CLUT gives its number of entries as its width.
    clut->setwidth(entries);
    clut->setheight(1);
    std::memcpy(clut->data(), entrydata, size_t(entries) * entrybytes);
    return s;
  }
  static uint16_t px16(const WINDOW *w, int x, int y) {
    uint16_t v;
    // Copied bytewise, so the read works at odd addresses too. The coordinates are not checked
    // against the window.
    std::memcpy(&v, w->pixels + w->pitch * y + 2 * x, 2);
    return v;
  }
  static uint32_t px32(const WINDOW *w, int x, int y) {
    uint32_t v;
    std::memcpy(&v, w->pixels + w->pitch * y + 4 * x, 4);
    return v;
  }
  // The index counts pixels from the start of the data and knows nothing of rows. It suits
  // multi-row shapes because 16-bit and 32-bit rows carry no padding here.
  static void put16(SHAPE *s, int i, uint16_t v) { std::memcpy(s->data() + 2 * i, &v, 2); }
  static void put32(SHAPE *s, int i, uint32_t v) { std::memcpy(s->data() + 4 * i, &v, 4); }
  static uint16_t get16(const SHAPE *s, int i) {
    uint16_t v;
    std::memcpy(&v, s->data() + 2 * i, 2);
    return v;
  }

  // A packed 2 x 2 8-bit shape of the four given pixels (one literal run)
  // with a four-entry 8888 CLUT chunk behind it whose height field is given.
  SHAPE *packed8(const uint8_t (&pixels)[4], int clutHeight) {
    const uint8_t packed[] = {0x10, 0xFB, 0, 0, 4, 0xE0, pixels[0], pixels[1], pixels[2], pixels[3], 0xFC};
    const uint32_t clut[4] = {0xFF000000, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000};
    // 11 bytes, so the CLUT chunk starts at offset 27. That address is odd, which is why its
    // entries are copied in with memcpy.
    const int datalen = int(sizeof packed);
    auto *s = static_cast<SHAPE *>(MEM_alloc("packed", 16 + datalen + 16 + 16, 0));
    shapes_.push_back(s);
    std::memset(s, 0, size_t(16 + datalen + 32));
    // Bit 7 marks the pixels as packed; the lower bits still name the pixel type.
    s->settype(0x80 | SHAPE_TYPE_8);
    s->setwidth(2);
    s->setheight(2);
    s->setnext(uint32_t(16 + datalen));
    std::memcpy(s->data(), packed, sizeof packed);
    auto *c = reinterpret_cast<SHAPE *>(s->bytes() + 16 + datalen);
    c->settype(SHAPE_CLUT_8888);
    c->setwidth(4);
    c->setheight(clutHeight);
    std::memcpy(c->data(), clut, 16);
    return s;
  }

  std::vector<WINDOW *> windows_;
  std::vector<SHAPE *> shapes_;
};

// ---- types, sizes and windows -------------------------------------------------------

TEST_F(Gfx, TypeAndDepthTables) {
  // Depth asked for, type chosen, and depth read back from that type. The last need not equal the
  // first: 15, 555 and 1555 share type 126 and read back as 15, and 8888 gives the 24-bit type.
  // Unknown depths such as 7 give type 0, whose depth is 0.
  struct Row {
    int depth, type, bits;
  } rows[] = {{1, 121, 1},    {4, 122, 4},     {8, 123, 8},     {15, 126, 15},  {16, 120, 16},
              {24, 127, 24},  {32, 125, 32},   {555, 126, 15},  {1555, 126, 15}, {565, 120, 16},
              {888, 127, 24}, {8888, 127, 24}, {4444, 109, 16}, {7, 0, 0},       {0, 0, 0}};
  for (const Row &r : rows) {
    EXPECT_EQ(SHAPE_typefordepth(r.depth), r.type) << r.depth;
    EXPECT_EQ(SHAPE_typedepth(r.type), r.bits) << r.depth;
  }
  EXPECT_EQ(SHAPE_clutfordepth(15), 0);
  EXPECT_EQ(SHAPE_clutfordepth(16), 41);
  EXPECT_EQ(SHAPE_clutfordepth(18), 34);
  EXPECT_EQ(SHAPE_typedepth(35), 0);
  // The packed flag is ignored when the depth is looked up.
  EXPECT_EQ(SHAPE_typedepth(0x80 | 123), 8);
}

TEST_F(Gfx, ShapeRowsAndSizes) {
  SHAPE *a = shape(3, 2, 4);
  // Three 4-bit pixels are 12 bits, rounded up to 2 bytes. Two such rows and the 16-byte header
  // make the 20 below.
  EXPECT_EQ(SHAPE_rowbytes(a), 2);
  EXPECT_EQ(SHAPE_size(a), 20);
  EXPECT_EQ(SHAPE_rowbytes(shape(10, 1, 15)), 20);
  EXPECT_EQ(SHAPE_rowbytes(shape(1, 1, 8)), 1);
  // A shape without pixels has size 0, not the 16 bytes of its header.
  EXPECT_EQ(SHAPE_size(shape(0, 5, 16)), 0);
  SHAPE *c = shape(4, 4, 4444);
  EXPECT_EQ(c->type(), 109);
  EXPECT_EQ(shape(4, 4, 1555)->type(), 126);

  SHAPE h{};
  // The home x is a signed 12-bit number in the low bits of the word, and the top four bits belong
  // to something else that sethomex must keep. So -1 is stored as FFF beneath the A and read back
  // with its sign, and 100 becomes 0x064.
  h.sethomexword(0xA000);
  h.sethomex(-1);
  EXPECT_EQ(h.homexword(), 0xAFFF);
  EXPECT_EQ(h.homex(), -1);
  h.sethomex(100);
  EXPECT_EQ(h.homexword(), 0xA064);
}

TEST_F(Gfx, ShapeClutLookup) {
  uint16_t entries[2] = {0x1234, 0xFFFF};
  SHAPE *s = withclut(2, 2, SHAPE_CLUT_565, 2, 2, entries);
  const SHAPE *clut = SHAPE_clut(s);
  ASSERT_NE(clut, nullptr);
  EXPECT_EQ(clut->type(), SHAPE_CLUT_565);
  // A CLUT chunk passed in directly is its own CLUT, so callers need not tell the two cases apart.
  EXPECT_EQ(SHAPE_clut(clut), clut);
  // Having no CLUT is an ordinary answer: null comes back and nothing is reported, unlike a
  // damaged chain.
  EXPECT_EQ(SHAPE_clut(shape(2, 2, 8)), nullptr);
  EXPECT_EQ(SHAPE_clut(static_cast<SHAPE *>(nullptr)), nullptr);
  EXPECT_TRUE(gReports.empty());
}

TEST_F(Gfx, CreateLimitsAndPitches) {
  // Covers the largest size, one step past it in each direction, and pitches that round up to
  // whole bytes and no further: nine 1-bit pixels take 2 bytes, two 24-bit pixels take 6. Depth 15
  // is stored in 16 bits, so 10 pixels take 20 bytes. An empty 0 x 0 window is accepted, and depth
  // 0 gives 16 bits here.
  struct Row {
    int w, h, depth;
    bool ok;
    int pitch, bits, storage, type;
  } rows[] = {
      {16384, 8192, 1, true, 2048, 1, 1, 121}, {16385, 1, 8, false, 0, 0, 0, 0},
      {1, 8193, 8, false, 0, 0, 0, 0},         {0, 0, 16, true, 0, 16, 16, 120},
      {10, 10, 15, true, 20, 15, 16, 126},     {3, 1, 4, true, 2, 4, 4, 122},
      {9, 1, 1, true, 2, 1, 1, 121},           {2, 2, 8888, true, 6, 24, 24, 127},
      {2, 2, 32, true, 8, 32, 32, 125},        {2, 2, 0, true, 4, 16, 16, 120},
  };
  for (const Row &r : rows) {
    WINDOW *w = WINDOW_trycreate(r.w, r.h, r.depth, 0);
    ASSERT_EQ(w != nullptr, r.ok) << r.w << "x" << r.h << "x" << r.depth;
    if (!w) continue;
    EXPECT_EQ(w->tag, WINDOW_TAG);
    EXPECT_EQ(w->pitch, r.pitch);
    EXPECT_EQ(w->depth, r.bits);
    EXPECT_EQ(w->storagedepth, r.storage);
    EXPECT_EQ(w->type, r.type);
    EXPECT_EQ(w->clipright, r.w);
    EXPECT_EQ(w->shape->type(), r.type);
    EXPECT_EQ(w->shape->width(), r.w);
    // The window's pixels lie in the same block as its shape, directly behind the 16-byte header.
    EXPECT_EQ(w->pixels, reinterpret_cast<uint8_t *>(w->shape) + 16);
    // Destroyed here and not listed in windows_, which also returns the 16 MiB of the largest row
    // to the pool before the next one.
    WINDOW_destroy(w);
  }
  EXPECT_TRUE(gReports.empty());  // the quiet form reports nothing
}

TEST_F(Gfx, CreateFailuresReportTheirTexts) {
  EXPECT_EQ(WINDOW_make(16385, 4, 0, 0), nullptr);
  EXPECT_EQ(WINDOW_make(4, 4, 7, 0), nullptr);
  EXPECT_EQ(SHAPE_create(4, 9000, 8, 0), nullptr);
  EXPECT_EQ(SHAPE_create(4, 4, 12, 0), nullptr);
  ASSERT_EQ(gReports.size(), 4u);
  EXPECT_EQ(gReports[0], "WINDOW_create - INVALID WINDOW DIMENSIONS\nrequested: 16385x4x0 maximum: 16384x8192\n");
  EXPECT_EQ(gReports[1], "WINDOW_create - INVALID DEPTH\nrequested: 4x4x7 BPP MUST BE 1,4,8,15,16,24,OR 32\n");
  EXPECT_EQ(gReports[2], "createshape - INVALID SHAPE DIMENSIONS\nrequested: 4x9000x8 maximum: 16384x8192\n");
  // The expected text shows depth 0 although 12 was asked for, whereas the window text above
  // repeats the 7 it was given.
  EXPECT_EQ(gReports[3], "createshape - INVALID DEPTH\nrequested: 4x4x0 BPP MUST BE 1,4,8,15,16,24,OR 32\n");
  EXPECT_STREQ(ERROR_file, "\\cora\\patch2\\cmn\\creates");

  int failures = CORA_outofmemory;
  // 16384 x 8192 x 4 bytes is 512 MiB against a pool of 64 MiB, so the size passes the limit check
  // and the allocation itself fails.
  EXPECT_EQ(WINDOW_make(16384, 8192, 32, 0), nullptr);  // larger than the pool
  EXPECT_EQ(CORA_outofmemory, failures + 1);
  ASSERT_EQ(gReports.size(), 5u);
  // Searching backwards from position 0 tests for a prefix. The byte count that follows is left
  // out of the comparison.
  EXPECT_EQ(gReports[4].rfind("WINDOW_create - OUT OF MEMORY\nrequested: 16384x8192x32 bytes: ", 0), 0u);
  EXPECT_STREQ(ERROR_file, "\\cora\\cmn\\createw");
}

TEST_F(Gfx, WindowOverAShape) {
  SHAPE *s = shape(4, 3, 16);
  WINDOW *w = WINDOW_fromshape(s, 0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->shape, s);
  EXPECT_EQ(w->pixels, s->data());
  WINDOW_set(w);
  // The arguments are x, y, width and height: pixels 1 and 2 of row 1, which are indices 5 and 6
  // of the shape. Index 7 has to stay 0.
  GRAPH_fillrect(1, 1, 2, 1, 0xBEEF);
  EXPECT_EQ(get16(s, 4 + 1), 0xBEEF);
  EXPECT_EQ(get16(s, 4 + 3), 0);
  WINDOW_destroy(w);  // the record only: the shape stays
  EXPECT_EQ(get16(s, 4 + 2), 0xBEEF);
}

TEST_F(Gfx, CurrentWindowLifecycle) {
  WINDOW *w = window(20, 10, 16);
  ASSERT_EQ(WINDOW_set(w), 1);
  // The limits go into WINDOW_current, a copy of the record, and 500 is cut to the width of 20.
  // Setting the window again brings back its full clip.
  WINDOW_setclip(2, 3, 500, 4);
  EXPECT_EQ(WINDOW_current.clipright, 20);
  EXPECT_EQ(WINDOW_current.clipbottom, 4);
  EXPECT_EQ(w->clipright, 20);  // the record itself is untouched
  WINDOW_set(w);
  EXPECT_EQ(WINDOW_current.cliptop, 0);
  EXPECT_EQ(WINDOW_current.clipbottom, 10);

  // Each bound is clamped on its own: -3 becomes 0 and 99 becomes 10, while left 5 stays greater
  // than right 3.
  WINDOW_clip(w, 5, -3, 3, 99);  // clamped, order unchecked
  EXPECT_EQ(w->clipleft, 5);
  EXPECT_EQ(w->cliptop, 0);
  EXPECT_EQ(w->clipbottom, 10);
  WINDOW_unclip(w);

  // Gives the display record a type that differs from the 32-bit window made next, so the checks
  // can tell that destroying the current window falls back to the display.
  WINDOW_getdisplay()->type = SHAPE_TYPE_565;
  WINDOW_getdisplay()->depth = 16;
  // Made without the helper because the test destroys it itself; a listed window would be
  // destroyed again in TearDown.
  WINDOW *x = WINDOW_make(4, 4, 32, 0);
  WINDOW_set(x);
  WINDOW_destroy(x);
  EXPECT_EQ(WINDOW_current.pixels, nullptr);
  EXPECT_EQ(WINDOW_current.type, SHAPE_TYPE_565);
  GRAPH_fillrect(0, 0, 4, 4, 0xFFFF);  // draws into no pixels: nothing happens

  // A renderer target that cannot be locked: draws land in the scratch window.
  WINDOW target = *w;
  target.drovakid = 3;
  // The target shares its pixel pointer with w, so a draw that missed the scratch window would
  // show up in w. The 20 x 20 fill is also larger than the 8-pixel-wide scratch window and has to
  // be clipped to it.
  EXPECT_EQ(WINDOW_set(&target), 0);
  EXPECT_EQ(WINDOW_current.width, 8);
  GRAPH_fillrect(0, 0, 20, 20, 0x1234);
  WINDOW_set(w);
  EXPECT_EQ(px16(w, 0, 0), 0);
}

TEST_F(Gfx, SaveAndRestore) {
  WINDOW *w = window(8, 8, 8);
  WINDOW_set(w);
  WINDOW_setclip(1, 1, 4, 4);
  WINDOW_saved saved;
  // The saved state has to include the clip as well as the window: the clip was set on the current
  // copy, so calling WINDOW_set(w) again would not bring back the right bound of 4.
  WINDOW_save(&saved);
  WINDOW *other = window(4, 4, 16);
  WINDOW_set(other);
  WINDOW_restore(&saved);
  EXPECT_EQ(WINDOW_current.pixels, w->pixels);
  EXPECT_EQ(WINDOW_current.clipright, 4);
}

// ---- conversions ------------------------------------------------------------------------

TEST_F(Gfx, ConversionChains) {
  uint32_t clut[4] = {0xFF102030, 0xFFFFFFFF, 0x00000000, 0xFF0000FF};
  SHAPE *s8 = withclut(4, 1, SHAPE_CLUT_8888, 4, 4, clut);
  for (int i = 0; i < 4; ++i) s8->data()[i] = uint8_t(i);
  s8->setanchorx(3);
  s8->sethomexword(0x7005);
  // The indices go through the shape's own CLUT, not GRAPH_palette, which is all zero at this
  // point.
  SHAPE *c = keep(SHAPE_convert(s8, SHAPE_TYPE_565));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->type(), SHAPE_TYPE_565);
  EXPECT_EQ(get16(c, 0), CONV_8888to565(0xFF102030));
  EXPECT_EQ(get16(c, 1), 0xFFFF);
  EXPECT_EQ(get16(c, 2), 0);  // transparent entry stays transparent
  EXPECT_EQ(get16(c, 3), 0x001F);
  EXPECT_EQ(c->anchorx(), 3);
  // The low 12 bits with the home x survive the conversion; the 7 in the top four bits is dropped.
  EXPECT_EQ(c->homexword(), 0x005);
  EXPECT_EQ(c->next(), 0u);  // the CLUT is dropped
  EXPECT_EQ(SHAPE_clut(c), nullptr);

  // 565 to 4-bit: two steps through an 8-bit index.
  for (int i = 0; i < 16; ++i) GRAPH_palette[i] = 0xFF000000u | uint32_t(i * 16) << 16;
  // The palette now holds sixteen reds in steps of 16. 0xF800 widens to red 0xF8, nearest to entry
  // 15 (0xF0), and 0x8000 widens to 0x80, which is entry 8 exactly.
  SHAPE *s565 = shape(3, 1, 16);
  put16(s565, 0, 0x0000);
  put16(s565, 1, 0xF800);
  put16(s565, 2, 0x8000);
  SHAPE *c4 = keep(SHAPE_convert(s565, SHAPE_TYPE_4));
  ASSERT_NE(c4, nullptr);
  EXPECT_EQ(c4->type(), SHAPE_TYPE_4);
  EXPECT_EQ(c4->data()[0], 0xF0);  // pixel 0 -> 0 (low nibble), pixel 1 -> 15 (high)
  EXPECT_EQ(c4->data()[1] & 15, 8);

  // 888 to 565: two steps through 8888.
  SHAPE *s888 = shape(1, 1, 24);
  s888->data()[0] = 0xFF;  // blue
  SHAPE *c888 = keep(SHAPE_convert(s888, SHAPE_TYPE_565));
  ASSERT_NE(c888, nullptr);
  EXPECT_EQ(get16(c888, 0), 0x001F);

  EXPECT_EQ(SHAPE_convclass(66), 7);
  EXPECT_EQ(SHAPE_convstep(3, 0), 123);
  EXPECT_EQ(SHAPE_convstep(4, 3), 125);
}

TEST_F(Gfx, KeyedAndPlainRules) {
  // In 565 a stored 0 means transparent, so the keyed form turns opaque black into 1, and it turns
  // alpha 0x3F into 0 while 0x40 is kept. The plain 565 form ignores alpha. For 0x40F80408 the 565
  // channels are 31, 1 and 1, giving 0xF821; in 1555 green 4 drops to 0 and the top bit is set,
  // giving 0xFC01.
  struct Row {
    uint32_t argb;
    uint16_t keyed565, plain565, keyed1555, plain1555;
  } rows[] = {
      {0x3FFFFFFF, 0, 0xFFFF, 0, 0xFFFF},
      {0xFF000000, 1, 0, 0x8000, 0x8000},
      {0x00000000, 0, 0, 0, 0},
      {0x40F80408, 0xF821, 0xF821, 0xFC01, 0xFC01},
  };
  for (const Row &r : rows) {
    EXPECT_EQ(CONV_8888to565keyed(r.argb), r.keyed565) << std::hex << r.argb;
    EXPECT_EQ(CONV_8888to565(r.argb), r.plain565) << std::hex << r.argb;
    EXPECT_EQ(CONV_8888to1555keyed(r.argb), r.keyed1555) << std::hex << r.argb;
    EXPECT_EQ(CONV_8888to1555(r.argb), r.plain1555) << std::hex << r.argb;
  }
  // The same through whole-shape conversions.
  SHAPE *s = shape(2, 1, 32);
  put32(s, 0, 0x3FFFFFFF);
  put32(s, 1, 0xFF000000);
  // The last argument chooses the rule: 1 for keyed, 0 for plain. Opaque black shows the
  // difference, as 1 against 0.
  SHAPE *k = keep(SHAPE_converttype(s, SHAPE_TYPE_565, 0, 1));
  SHAPE *p = keep(SHAPE_converttype(s, SHAPE_TYPE_565, 0, 0));
  EXPECT_EQ(get16(k, 0), 0);
  EXPECT_EQ(get16(k, 1), 1);
  EXPECT_EQ(get16(p, 0), 0xFFFF);
  EXPECT_EQ(get16(p, 1), 0);
}

TEST_F(Gfx, ClutExpansions) {
  uint8_t rgb[256 * 3];
  for (int i = 0; i < 256; ++i) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = uint8_t(i);
  SHAPE *s = withclut(1, 1, SHAPE_CLUT_888, 256, 3, rgb);
  uint32_t buf[256];
  const uint32_t *t = getclutptr(s, buf);
  EXPECT_EQ(t[1], 0xFF010101u);
  EXPECT_EQ(t[255], 0x00FFFFFFu);  // entry 255 of a '$' CLUT is transparent
  s->data()[0] = 255;
  SHAPE *c = keep(SHAPE_convert(s, SHAPE_TYPE_565));
  EXPECT_EQ(get16(c, 0), 0);

  uint8_t six[3] = {63, 32, 0};
  SHAPE *s6 = withclut(1, 1, SHAPE_CLUT_666, 1, 3, six);
  // Six-bit levels are widened by repeating their top bits: 63 becomes 255, and 32 becomes 128 + 2
  // = 0x82, so full intensity reaches 255 rather than 252.
  EXPECT_EQ(getclutptr(s6, buf)[0], 0xFFFF8200u);

  uint32_t bad = 0;
  SHAPE *sb = withclut(1, 1, 0x30, 1, 4, &bad);
  sb->settype(SHAPE_TYPE_8);
  reinterpret_cast<SHAPE *>(sb->bytes() + sb->next())->settype(SHAPE_CLUT_8888);
  uint16_t b16[256];
  reinterpret_cast<SHAPE *>(sb->bytes() + sb->next())->settype(SHAPE_CLUT_565A);
  // The chunk has been retyped in place to a 565A CLUT. What counts is that this type is accepted
  // without a report; the expanded values are not compared.
  getclut16ptr(sb, b16);
  EXPECT_TRUE(gReports.empty());
}

TEST_F(Gfx, PackedShapes) {
  // A packed 2 x 2 8-bit shape (four literal bytes) with a CLUT chunk behind.
  SHAPE *s = packed8({1, 2, 3, 4}, 1);
  // The size is that of the unpacked shape, 16 + 2 x 2, and not of the 11 packed bytes.
  EXPECT_EQ(SHAPE_size(s), 20);

  SHAPE *u = SHAPE_unpack(s);
  ASSERT_NE(u, nullptr);
  shapes_.push_back(u);
  EXPECT_EQ(u->type(), SHAPE_TYPE_8);
  EXPECT_EQ(std::memcmp(u->data(), "\x01\x02\x03\x04", 4), 0);
  ASSERT_NE(SHAPE_clut(u), nullptr);
  EXPECT_EQ(SHAPE_clut(u)->width(), 4);
  // An unpacked shape comes back as the same pointer, so the result may or may not be a new block.
  // Compare before freeing it.
  EXPECT_EQ(SHAPE_unpack(u), u);

  // Drawn straight from its packed form, through its CLUT.
  WINDOW *w = window(2, 2, 32);
  WINDOW_set(w);
  SHAPE_blit(s, 0, 0);
  EXPECT_EQ(px32(w, 0, 0), 0xFF0000FFu);
  EXPECT_EQ(px32(w, 1, 1), 0);  // index 4 lies past the CLUT's entries
  EXPECT_TRUE(gReports.empty());
}

TEST_F(Gfx, PackedShapesUnpackBeforeEveryDraw) {
  // Packed 2 x 2 8-bit pixels 255, 1, 2, 255 with a CLUT chunk behind whose
  // height field is 0 (a CLUT counts its entries in the width alone).
  SHAPE *s = packed8({255, 1, 2, 255}, 0);

  SHAPE *u = keep(SHAPE_unpack(s));
  ASSERT_NE(u, nullptr);
  ASSERT_NE(SHAPE_clut(u), nullptr);
  uint32_t buf[256];
  // Entry 2 is opaque green although the chunk's height is 0, which shows that the number of
  // entries is not multiplied by the height.
  EXPECT_EQ(getclutptr(u, buf)[2], 0xFF00FF00u);

  // Masked and blended onto 16 bits (the 8-to-16 table routines), masked
  // onto 32 bits (a row conversion): index 255 is never written.
  struct Row {
    // p1 and p2 are CLUT entries 1 and 2, blue and green, in the window's format. Both are opaque,
    // so blending must give the same values as the masked draw.
    int depth, op;
    uint32_t p1, p2;
  } rows[] = {{16, 0, 0x001F, 0x07E0}, {16, 1, 0x001F, 0x07E0}, {32, 0, 0xFF0000FF, 0xFF00FF00}};
  for (const Row &r : rows) {
    WINDOW *w = window(2, 2, r.depth);
    std::memset(w->pixels, 0x55, size_t(w->pitch) * 2);
    WINDOW_set(w);
    if (r.op == 0) SHAPE_draw(s, 0, 0);
    if (r.op == 1) SHAPE_blend(s, 0, 0);
    uint32_t got[4] = {};
    for (int i = 0; i < 4; ++i)
      std::memcpy(&got[i], w->pixels + w->pitch * (i / 2) + (i % 2) * r.depth / 8, size_t(r.depth / 8));
    uint32_t untouched = r.depth == 16 ? 0x5555u : 0x55555555u;
    EXPECT_EQ(got[0], untouched) << r.depth << " op " << r.op;
    EXPECT_EQ(got[1], r.p1) << r.depth << " op " << r.op;
    EXPECT_EQ(got[2], r.p2) << r.depth << " op " << r.op;
    EXPECT_EQ(got[3], untouched) << r.depth << " op " << r.op;
  }
  EXPECT_TRUE(gReports.empty());
}

TEST_F(Gfx, DamagedShapesAreRefusedNeverReadPast) {
  // Each case damages a good packed shape (or its unpacked form) within its
  // own block; every walk must stop at the block's end and report.
  struct Case {
    // Each damage function changes a single property of an otherwise good shape, so that a refusal
    // can be traced to that property.
    const char *name;
    void (*damage)(SHAPE *s);
    bool unpackFirst;  // the damage is to the CLUT of the unpacked shape
  } cases[] = {
      // The packed data end early, no chain behind: the bytes that would
      // finish the stream still lie in memory past the shortened block.
      {"cut short", [](SHAPE *s) {
         // The link is cleared first, because the CLUT it points to lies outside the shortened
         // block and would be a second fault. The 7 remaining data bytes end after the first of
         // the four pixels.
         s->setnext(0);
         MEM_resize(s, 16 + 7);
       }, false},
      {"chain past the block", [](SHAPE *s) { s->setnext(5000); }, false},
      {"chain inside the header", [](SHAPE *s) { s->setnext(8); }, false},
      {"tail chunk past the block", [](SHAPE *s) { reinterpret_cast<SHAPE *>(s->bytes() + s->next())->setnext(4000); },
       false},
      {"more pixels than packed bytes", [](SHAPE *s) { s->setheight(4); }, false},
      {"CLUT entries past the block", [](SHAPE *s) { SHAPE_clut(s)->setwidth(256); }, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SHAPE *s = packed8({1, 2, 3, 0}, 1);
    // The unpacked copy is listed as well; packed8 has already listed the original, so both get
    // freed.
    if (c.unpackFirst) s = keep(SHAPE_unpack(s));
    ASSERT_NE(s, nullptr);
    c.damage(s);
    // Drops whatever the preparation reported, so that the first entry below comes from the call
    // being tested.
    gReports.clear();
    if (c.unpackFirst) {
      EXPECT_EQ(SHAPE_clut(s), nullptr);
    } else {
      EXPECT_EQ(SHAPE_unpack(s), nullptr);
    }
    ASSERT_FALSE(gReports.empty());
    EXPECT_NE(gReports[0].find("DAMAGED"), std::string::npos) << gReports[0];
    // Drawn, it draws nothing past its block (its pixels at most).
    WINDOW *w = window(2, 2, 32);
    WINDOW_set(w);
    SHAPE_blit(s, 0, 0);
    // A shape whose CLUT alone is refused still has readable pixels and may be drawn, so the
    // window is required to stay blank for the packed cases only.
    if (!c.unpackFirst) {
      EXPECT_EQ(px32(w, 0, 0), 0u);
    }
    EXPECT_EQ(MEM_checkall(), 1);
  }
}

TEST_F(Gfx, AffineTriangleReadsSubBytePixelsAsSuch) {
  // 8 x 8 sources of 4 and 1 bits mapped one to one onto an 8-bit window:
  // every pixel drawn holds the source pixel's index.
  struct Case {
    int depth;
    int (*value)(int x, int y);
  } cases[] = {{4, [](int x, int y) { return (x + 3 * y) & 15; }}, {1, [](int x, int y) { return (x ^ y) & 1; }}};
  // Used as both source and target triangle, which makes the mapping one to one: (0,0), (8,0),
  // (0,8).
  const int32_t corners[6] = {0, 0, 8, 0, 0, 8};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.depth);
    SHAPE *s = shape(8, 8, c.depth);
    const int row = SHAPE_rowbytes(s);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const int v = c.value(x, y);
        // The two formats fill a byte from opposite ends: in 4 bits the even pixel is the low
        // nibble, in 1 bit the leftmost pixel is the top bit.
        if (c.depth == 4) s->data()[y * row + x / 2] |= uint8_t(v << ((x & 1) * 4));
        else s->data()[y * row + x / 8] |= uint8_t(v << (7 - x % 8));
      }
    WINDOW *w = window(8, 8, 8);
    // 0xEE is above the 4-bit and 1-bit indices, so a byte that still holds it was not drawn.
    std::memset(w->pixels, 0xEE, 64);
    WINDOW_set(w);
    SHAPE_drawtri(s, corners, corners);
    int drawn = 0;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const uint8_t p = w->pixels[y * w->pitch + x];
        if (p == 0xEE) continue;
        ++drawn;
        EXPECT_EQ(p, c.value(x, y)) << x << "," << y;
      }
    // 28 pixels lie strictly inside the diagonal (7 + 6 + ... + 1). The 8 on the diagonal itself
    // may or may not be drawn, so the bound is a minimum.
    EXPECT_GE(drawn, 28);
  }
  // A packed source is unpacked first: its pixels, not its packed bytes.
  SHAPE *packed = packed8({1, 2, 3, 4}, 1);
  WINDOW *w = window(8, 8, 8);
  std::memset(w->pixels, 0xEE, 64);
  WINDOW_set(w);
  // A 2 x 2 source stretched four times: target (5,1) falls on source (1,0), which is 2, and
  // target (1,5) on source (0,1), which is 3.
  const int32_t source[6] = {0, 0, 2, 0, 0, 2};
  SHAPE_drawtri(packed, source, corners);
  EXPECT_EQ(w->pixels[0], 1);
  EXPECT_EQ(w->pixels[w->pitch * 1 + 5], 2);
  EXPECT_EQ(w->pixels[w->pitch * 5 + 1], 3);
}

TEST_F(Gfx, MaskedDrawOntoFourBitWindowKeepsSourceTransparency) {
  // Index 255 of an 8-bit shape would become 15 in 4 bits; it stays unwritten.
  WINDOW *w = window(3, 1, 4);
  // Three 4-bit pixels take 2 bytes. With 9 in each nibble, an unwritten pixel can be told from
  // index 0 and from the new 3.
  std::memset(w->pixels, 0x99, 2);
  SHAPE *s = shape(3, 1, 8);
  std::memcpy(s->data(), "\xFF\x03\x10", 3);
  WINDOW_set(w);
  SHAPE_draw(s, 0, 0);
  EXPECT_EQ(w->pixels[0], 0x39);  // pixel 0 kept, pixel 1 = 3
  EXPECT_EQ(w->pixels[1] & 15, 9);  // index 16 becomes 0, transparent in 4 bits
}

TEST_F(Gfx, PaletteUpdatesOnlyCountBeforeThe3DMode) {
  uint32_t before = GRAPH_palettechanges;
  CORA_display.palette[5] = {1, 2, 3, 4};
  uint32_t argb = 0x80102030;
  setpalette32(5, 1, &argb);
  EXPECT_EQ(GRAPH_palettechanges, before + 1);
  EXPECT_EQ(GRAPH_palette[5], 0x80102030u);
  EXPECT_EQ(CORA_display.palette[5].red, 1);
  // A first index of 256 and a last of -1 form an empty range: the call stored the colour and
  // raised the change counter but left no pending range for the display.
  EXPECT_EQ(CORA_display.changedfirst, 256);
  setwinpalette(nullptr);
  EXPECT_EQ(CORA_display.changedlast, -1);
}

// ---- draws -----------------------------------------------------------------------------------

TEST_F(Gfx, MaskedDrawsSkipTransparentPixels) {
  // Each source holds one transparent and one opaque pixel.
  struct Row {
    // What counts as transparent depends on the source and, for 32 bits, on the target too: going
    // to 32 bits, alpha 1 is already drawn, while going to 16 bits alpha 0x3F is still skipped.
    int shapedepth, windowdepth;
    uint32_t transparent, opaque;
  } rows[] = {
      {8, 8, 255, 7},           {16, 16, 0, 0x1234},     {32, 32, 0x00FFFFFF, 0x01000000},
      {24, 24, 0, 0x010203},    {32, 16, 0x3FFFFFFF, 0xFFFFFFFF},
      // Across depths the source's own rule still decides.
      {32, 24, 0x00FFFFFF, 0xFF102030}, {32, 8, 0x00FFFFFF, 0xFF102030}, {16, 8, 0, 0xFFFF},
      {16, 32, 0, 0x1234},      {8, 32, 255, 7},          {24, 8, 0, 0xFFFFFF},
  };
  // The 8-bit source row drawn onto 32 bits looks index 7 up in the palette; the colour only has
  // to differ from the 0x55 marker.
  GRAPH_palette[7] = 0xFF112233;
  for (const Row &r : rows) {
    WINDOW *w = window(2, 1, r.windowdepth);
    std::memset(w->pixels, 0x55, size_t(w->pitch));
    SHAPE *s = shape(2, 1, r.shapedepth);
    int b = (r.shapedepth + 7) / 8;
    std::memcpy(s->data(), &r.transparent, size_t(b));
    std::memcpy(s->data() + b, &r.opaque, size_t(b));
    WINDOW_set(w);
    SHAPE_draw(s, 0, 0);
    int wb = (r.windowdepth + 7) / 8;
    for (int i = 0; i < wb; ++i) EXPECT_EQ(w->pixels[i], 0x55) << r.shapedepth << "->" << r.windowdepth;
    // Tests that the second pixel changed, not its exact value, since the rows cover many pairs of
    // formats.
    EXPECT_NE(std::memcmp(w->pixels + wb, "\x55\x55\x55\x55", size_t(wb)), 0)
        << r.shapedepth << "->" << r.windowdepth;
  }
  // 4-bit: index 0 is transparent, through the current palette onto 8 bits.
  WINDOW *w = window(2, 1, 8);
  std::memset(w->pixels, 9, 2);
  SHAPE *s4 = shape(2, 1, 4);
  s4->data()[0] = 0x30;  // pixel 0 = 0, pixel 1 = 3
  WINDOW_set(w);
  SHAPE_draw(s4, 0, 0);
  EXPECT_EQ(w->pixels[0], 9);
  EXPECT_EQ(w->pixels[1], 3);
}

TEST_F(Gfx, EveryTypeOntoEveryDepth) {
  // One opaque white pixel in each shape type, blitted, drawn and blended
  // onto windows of every depth, must come out white.
  GRAPH_palette[0] = 0xFF000000;
  // Entry 1 is the only white one, the rest being black or shades of green, so a nearest-colour
  // search for white on an 8-bit window must end there.
  GRAPH_palette[1] = 0xFFFFFFFF;
  for (int i = 2; i < 256; ++i) GRAPH_palette[i] = 0xFF000000u | uint32_t(i) << 8;
  struct Source {
    int depth;
    uint32_t white;
  } sources[] = {{4, 0x01}, {8, 0x01}, {1555, 0xFFFF}, {565, 0xFFFF}, {4444, 0xFFFF}, {24, 0xFFFFFF},
                 {32, 0xFFFFFFFF}};
  for (const Source &src : sources) {
    SHAPE *s = shape(1, 1, src.depth);
    // Gives 1 byte for 4 and 8 bits, 2 for 15 and 16, 3 for 24 and 4 for 32. Without the lower
    // limit of 1, 4 bits would give 5 / 8 = 0.
    int bytes = std::max(1, (SHAPE_depth(s) + 1) / 8);
    std::memcpy(s->data(), &src.white, size_t(bytes));
    for (int depth : {8, 15, 16, 24, 32}) {
      for (int op = 0; op < 3; ++op) {
        WINDOW *w = window(1, 1, depth);
        WINDOW_set(w);
        if (op == 0) SHAPE_blit(s, 0, 0);
        if (op == 1) SHAPE_draw(s, 0, 0);
        if (op == 2) SHAPE_blend(s, 0, 0);
        uint32_t raw = 0;
        std::memcpy(&raw, w->pixels, size_t(w->storagedepth / 8));
        // Decodes by the format of the current window, so it has to run while w is still set.
        uint32_t rgb = GRAPH_pixeltorgb(raw);
        // A full 5-bit channel reads back as 0xF8 rather than 0xFF, so each channel is accepted
        // from 0xF0 up.
        for (int sh = 0; sh <= 16; sh += 8)
          EXPECT_GE((rgb >> sh) & 0xFF, 0xF0u)
              << "type " << int(s->type()) << " onto " << depth << " op " << op << " gives " << std::hex << rgb;
      }
    }
  }
  EXPECT_TRUE(gReports.empty());
}

TEST_F(Gfx, EightBitOntoSixteenRestoresPalette) {
  // The entry for the transparent index gets a real colour, so that both a pixel drawn from it and
  // a change left behind in the palette would be noticed.
  GRAPH_palette[255] = 0xFF123456;
  GRAPH_palette[1] = 0xFFFF0000;
  WINDOW *w = window(3, 1, 16);
  std::memset(w->pixels, 0x11, 6);
  SHAPE *s = shape(3, 1, 8);
  s->data()[0] = 255;
  s->data()[1] = 1;
  s->data()[2] = 255;
  WINDOW_set(w);
  SHAPE_draw(s, 0, 0);
  EXPECT_EQ(px16(w, 0, 0), 0x1111);
  EXPECT_EQ(px16(w, 1, 0), 0xF800);
  EXPECT_EQ(px16(w, 2, 0), 0x1111);
  EXPECT_EQ(GRAPH_palette[255], 0xFF123456u);
}

TEST_F(Gfx, BlendRules) {
  // 32-bit target.
  WINDOW *w = window(4, 1, 32);
  uint32_t under[4] = {0x80402010, 0x00406080, 0xFF808080, 0x12345678};
  std::memcpy(w->pixels, under, 16);
  SHAPE *s = shape(4, 1, 32);
  // The source colours are added as they are and only the target is scaled, so they have to be
  // multiplied by their alpha beforehand. For the first pixel red is 0x20 + (0x40 * 127 >> 8) =
  // 0x20 + 31 = 0x3F.
  uint32_t src[4] = {0x80200000, 0x80200000, 0x40101010, 0x00FFFFFF};
  std::memcpy(s->data(), src, 16);
  WINDOW_set(w);
  SHAPE_blend(s, 0, 0);
  // a = 0x80: channel = s + (t * 127 >> 8); alpha = 255 - ((255 - 0x80) * 127 >> 8)
  EXPECT_EQ(px32(w, 0, 0), 0xC03F0F07u);
  EXPECT_EQ(px32(w, 1, 0), 0x80200000u);  // target alpha 0: the source whole
  EXPECT_EQ(px32(w, 2, 0), 0xFF6F6F6Fu);  // 0x10 + (0x80 * 191 >> 8)
  EXPECT_EQ(px32(w, 3, 0), 0x12345678u);  // source alpha 0: untouched

  // 565 target: below alpha 16 untouched, from 252 replaced, else mixed.
  WINDOW *w16 = window(3, 1, 16);
  for (int i = 0; i < 3; ++i) std::memcpy(w16->pixels + 2 * i, "\xFF\xFF", 2);
  // One source per alpha class: 0x0F is just below 16, 0xFC is exactly 252, and 0x80 lies between.
  uint32_t src16[3] = {0x0FFFFFFF, 0xFC000000, 0x80400000};
  SHAPE *s16 = shape(3, 1, 32);
  std::memcpy(s16->data(), src16, 12);
  WINDOW_set(w16);
  SHAPE_blend(s16, 0, 0);
  EXPECT_EQ(px16(w16, 0, 0), 0xFFFF);
  EXPECT_EQ(px16(w16, 1, 0), 0x0000);
  // r = 0x40 + (0xF8 * 127 >> 8) = 0xBB, g = 0xFC * 127 >> 8 = 0x7D, b = 0x7B
  EXPECT_EQ(px16(w16, 2, 0), uint16_t((0xBB >> 3) << 11 | (0x7D >> 2) << 5 | (0x7B >> 3)));

  uint16_t p = 0xFFFF;
  // Here the source is a 565 colour with its alpha in the top byte, not an 8888 colour. Red 31 is
  // more than alpha 0x80 covers: 31 + 15 = 46 does not fit five bits, and the expected value keeps
  // the low five, 14.
  blend565p(&p, 0x80000000u | 0xF800);
  EXPECT_EQ(p, uint16_t((31 + (31 * 127 >> 8)) << 11 | (63 * 127 >> 8) << 5 | (31 * 127 >> 8)) & 0xFFFF);
}

TEST_F(Gfx, BlendRowsEightAtATimeFollowTheSinglePixelRule) {
  // Rows long enough for groups of eight and a tail, every alpha class
  // (under 16, between, from 252) and colours above their alpha: each pixel
  // is what the single-pixel rule gives.
  const int w = 8 * 5 + 5, h = 3;
  WINDOW *win = window(w, h, 16);
  SHAPE *s = shape(w, h, 32);
  std::vector<uint16_t> want(size_t(w) * h);
  uint32_t seed = 12345;
  for (int i = 0; i < w * h; ++i) {
    // A fixed seed and unsigned wrap-around give the same pixels on each run, so a failing index
    // can be reproduced.
    seed = seed * 1664525u + 1013904223u;
    const uint32_t alphas[] = {0, 15, 16, 100, 251, 252, 255, seed >> 24};
    const uint32_t src = alphas[i % 8] << 24 | (seed & 0xFFFFFF);
    const uint16_t under = uint16_t(seed >> 7);
    put32(s, i, src);
    // Indexing straight through the rows works because the pitch is exactly 2 x 45 bytes.
    std::memcpy(win->pixels + 2 * i, &under, 2);
    want[size_t(i)] = under;
    // The expected value is computed by the single-pixel routine from the same source and target,
    // before the row draw changes the window.
    SPAN_blend565(want[size_t(i)], src);
  }
  WINDOW_set(win);
  SHAPE_blend(s, 0, 0);
  for (int i = 0; i < w * h; ++i) EXPECT_EQ(px16(win, i % w, i / w), want[size_t(i)]) << i;
}

TEST_F(Gfx, SixteenBitBlendsOnAWindowAtAnOddAddress) {
  // A shape may lie at any byte (inside a loaded file, say); a window made
  // over it is blended pixel by pixel without aligned 16-bit access.
  std::vector<uint8_t> bytes(16 + 1 + 16 + 8);
  // The vector's storage is aligned, so one byte further on is an odd address for the header and,
  // 16 bytes later, for the pixels.
  auto *s = reinterpret_cast<SHAPE *>(bytes.data() + 1);
  std::memset(s->b, 0, 16);
  s->settype(SHAPE_TYPE_565);
  s->setwidth(2);
  s->setheight(1);
  std::memcpy(s->data(), "\xFF\xFF\xFF\xFF", 4);
  WINDOW *w = WINDOW_fromshape(s, 0);
  ASSERT_NE(w, nullptr);
  SHAPE *src = shape(2, 1, 32);
  put32(src, 0, 0xFC000000);
  put32(src, 1, 0x0FFFFFFF);
  WINDOW_set(w);
  SHAPE_blend(src, 0, 0);
  // Takes an 8888 colour even on a 565 window: opaque blue 0x1F loses its low three bits and is
  // stored as 3. Pixel 1 was left alone by the blend before, its alpha being below 16.
  GRAPH_blendpixel(1, 0, 0xFF00001F);
  EXPECT_EQ(get16(s, 0), 0x0000);
  EXPECT_EQ(get16(s, 1), 0x0003);
  // The pixels belong to the local vector and the window is not listed, so both the current copy
  // and the record must go before the vector does.
  WINDOW_unset();
  WINDOW_destroy(w);
}

TEST_F(Gfx, FillsWidenByDepth) {
  // The expected four bytes start at the first filled pixel. In 24 bits the pattern repeats after
  // three bytes, so the fourth is 0x44 again and the colour's top byte is ignored.
  struct Row {
    int depth;
    uint32_t colour;
    uint8_t expect[4];
  } rows[] = {
      {8, 0x1234, {0x34, 0x34, 0x34, 0x34}},
      {16, 0xAB1234, {0x34, 0x12, 0x34, 0x12}},
      {24, 0x11223344, {0x44, 0x33, 0x22, 0x44}},
      {32, 0x11223344, {0x44, 0x33, 0x22, 0x11}},
  };
  for (const Row &r : rows) {
    // The same fill has to give the same bytes whichever processor set is selected.
    for (int set : {0, 3, 4}) {
      GRAPH_procset = set;
      WINDOW *w = window(37, 3, r.depth);
      WINDOW_set(w);
      // Starts at x = 1 and covers 35 of 37 pixels, so both ends are off alignment and one
      // untouched column on each side catches a fill that runs over.
      GRAPH_fillrect(1, 1, 35, 1, r.colour);
      // A width of 0 and a height of -1 draw nothing; row 0, checked below, would show either.
      GRAPH_fillrect(0, 0, 0, 3, r.colour);
      GRAPH_fillrect(0, 0, 5, -1, r.colour);
      int b = (r.depth + 7) / 8;
      const uint8_t *row = w->pixels + w->pitch;
      EXPECT_EQ(std::memcmp(row + b, r.expect, 4), 0) << r.depth << " set " << set;
      for (int i = 0; i < b; ++i) EXPECT_EQ(row[i], 0);
      for (int i = 0; i < w->pitch; ++i) EXPECT_EQ(w->pixels[i], 0);
      EXPECT_EQ(row[36 * b], 0);
    }
  }
  // An 8-bit shape onto a 4-bit window keeps the low nibble of each index.
  WINDOW *w4b = window(3, 1, 4);
  SHAPE *s8 = shape(3, 1, 8);
  std::memcpy(s8->data(), "\x21\x35\x4F", 3);
  WINDOW_set(w4b);
  SHAPE_blit(s8, 0, 0);
  EXPECT_EQ(w4b->pixels[0], 0x51);
  EXPECT_EQ(w4b->pixels[1], 0x0F);

  // A 4-bit window keeps the other nibble.
  WINDOW *w4 = window(4, 1, 4);
  WINDOW_set(w4);
  // The colour is cut to its low nibble, 7. Pixel 1 is the high nibble of the first byte and pixel
  // 2 the low nibble of the second, so both bytes are half written.
  GRAPH_fillrect(1, 0, 2, 1, 0x1237);
  EXPECT_EQ(w4->pixels[0], 0x70);
  EXPECT_EQ(w4->pixels[1], 0x07);
}

TEST_F(Gfx, LinesExcludeTheirEndPoint) {
  WINDOW *w = window(8, 8, 8);
  WINDOW_set(w);
  GRAPH_drawline(0, 0, 3, 0, 9);
  // The length is given explicitly because the compared bytes include a zero, which would end a
  // plain C string early.
  EXPECT_EQ(std::string(reinterpret_cast<char *>(w->pixels), 4), std::string("\x09\x09\x09\x00", 4));
  // With the end point left out, a line from a point to itself has no pixels.
  GRAPH_drawline(5, 5, 5, 5, 9);
  EXPECT_EQ(w->pixels[5 * 8 + 5], 0);
  GRAPH_drawline(0, 7, 7, 0, 4);  // diagonal: the start but not the end
  EXPECT_EQ(w->pixels[7 * 8 + 0], 4);
  EXPECT_EQ(w->pixels[0 * 8 + 7], 0);
  GRAPH_drawline(-5, 2, 20, 2, 6);  // clipped to the window
  for (int x = 0; x < 7; ++x) EXPECT_EQ(w->pixels[2 * 8 + x], 6);

  int x0 = -4, y0 = 1, x1 = 20, y1 = 1;
  // The clipped end is 7, the last column inside the window and not the exclusive bound of 8. The
  // function changes its arguments in place, so they are set again before the second call.
  EXPECT_EQ(cliplineint(&x0, &y0, &x1, &y1), 1);
  EXPECT_EQ(x0, 0);
  EXPECT_EQ(x1, 7);
  // Both ends lie left of the window, so there is nothing to draw and the result is 0.
  x0 = -4, x1 = -1;
  EXPECT_EQ(cliplineint(&x0, &y0, &x1, &y1), 0);

  // Boxes: corners in either order give the same outline.
  WINDOW *a = window(6, 6, 8), *b = window(6, 6, 8);
  WINDOW_set(a);
  // Unlike the end of a line, the far corner of a box is drawn: (4,3) is set, while (2,2) inside
  // stays empty.
  GRAPH_drawbox(1, 1, 4, 3, 2);
  WINDOW_set(b);
  GRAPH_drawbox(4, 3, 1, 1, 2);
  EXPECT_EQ(std::memcmp(a->pixels, b->pixels, 36), 0);
  EXPECT_EQ(a->pixels[1 * 6 + 1], 2);
  EXPECT_EQ(a->pixels[2 * 6 + 2], 0);
  EXPECT_EQ(a->pixels[3 * 6 + 4], 2);

  GRAPH_plot(6, 0, 1);  // clip right is exclusive
  EXPECT_EQ(b->pixels[5], 0);
}

TEST_F(Gfx, GrabAndBlitHomeRoundTrip) {
  for (int depth : {8, 16, 24, 32}) {
    WINDOW *w = window(16, 16, depth);
    for (int i = 0; i < w->pitch * 16; ++i) w->pixels[i] = uint8_t(i * 7 + 1);
    std::vector<uint8_t> before(w->pixels, w->pixels + w->pitch * 16);
    WINDOW_set(w);
    SHAPE *save = shape(5, 4, depth);
    // Puts a value into the top four bits of the home word, to show that storing the grab position
    // leaves them alone.
    save->sethomexword(0x3000);
    // Copies the 5 x 4 area at (3,9) and records that position as the shape's home, which is how
    // SHAPE_blithome later finds the place without coordinates.
    SHAPE_grab(save, 3, 9);
    EXPECT_EQ(save->homex(), 3);
    EXPECT_EQ(save->homey(), 9);
    EXPECT_EQ(save->homexword() & 0xF000, 0x3000);
    // Wipes the window, so that the comparison below can succeed only if the blit puts the pixels
    // back.
    GRAPH_fillrect(0, 0, 16, 16, 0);
    SHAPE_blithome(save);
    int b = depth / 8;
    for (int y = 9; y < 13; ++y)
      EXPECT_EQ(std::memcmp(w->pixels + w->pitch * y + 3 * b, before.data() + w->pitch * y + 3 * b, size_t(5 * b)), 0);
  }
}

TEST_F(Gfx, WideRowsConvertWithoutOverrun) {
  // 2000 pixels of 32 bits is 8000 bytes per converted row.
  const int width = 2000;
  SHAPE *s = shape(width, 2, 32);
  // Each third pixel, starting with 0, has alpha 0. The last two pixels of row 1 are 3998 and
  // 3999, with remainders 2 and 0: the first is drawn and the second skipped.
  for (int i = 0; i < width * 2; ++i) put32(s, i, i % 3 ? 0xFF0000FFu : 0x00FFFFFFu);
  WINDOW *w = window(width, 2, 16);
  std::memset(w->pixels, 0xAA, size_t(w->pitch) * 2);
  WINDOW_set(w);
  SHAPE_draw(s, 0, 0);
  EXPECT_EQ(px16(w, 0, 0), 0xAAAA);
  EXPECT_EQ(px16(w, 1, 0), 0x001F);
  EXPECT_EQ(px16(w, width - 2, 1), 0x001F);
  EXPECT_EQ(px16(w, width - 1, 1), 0xAAAA);
  // Shifted left by one, window column 2 shows source pixel 3, which has alpha 0. A blit has no
  // transparency, so it comes out as white.
  SHAPE_blit(s, -1, 0);  // plain conversion straight into the window
  EXPECT_EQ(px16(w, 2, 0), CONV_8888to565(0x00FFFFFF));
}

TEST_F(Gfx, InvalidTypeIsReportedNotFatal) {
  WINDOW *w = window(4, 4, 16);
  WINDOW_set(w);
  SHAPE *s = shape(2, 2, 16);
  s->settype(0x30);
  // One draw gives at least two reports: the draw routine names the bad type first, and the failed
  // conversion is the last. The draw then gives up without touching the window.
  SHAPE_blit(s, 0, 0);
  ASSERT_GE(gReports.size(), 1u);
  EXPECT_EQ(gReports[0], "movdfl - INVALID SHAPE TYPE ($30)\n");
  EXPECT_NE(gReports.back().find("SHAPE_converttype - UNABLE TO CONVERT"), std::string::npos);
  EXPECT_EQ(px16(w, 0, 0), 0);
}

// ---- colours and palettes ----------------------------------------------------------------

TEST_F(Gfx, PalettesAndColours) {
  uint8_t vga[9] = {63, 32, 0, 1, 2, 3, 0, 0, 0};
  setvgapalette(10, 3, vga);
  EXPECT_EQ(GRAPH_palette[10], 0xFFFF8200u);
  uint8_t rgb[3] = {1, 2, 3};
  setpalette(0, 1, rgb);
  EXPECT_EQ(GRAPH_palette[0], 0xFF010203u);
  uint8_t back[3];
  getpalette(0, 1, back);
  EXPECT_EQ(std::memcmp(back, rgb, 3), 0);

  std::memset(GRAPH_usable, 0, sizeof GRAPH_usable);
  uint8_t white[3] = {255, 255, 255};
  makeremap(4, 1, white);
  // With no usable entry at all, the remap falls back to index 0.
  EXPECT_EQ(GRAPH_remap[4], 0);
  // Entry 10 is 0xFFFF8200 from the VGA call above and entry 11 nearly black, so 10 is nearest to
  // 0xFFFF8000.
  GRAPH_usable[10] = GRAPH_usable[11] = 1;
  EXPECT_EQ(GRAPH_nearestcolour(nullptr, 0xFFFF8000), 10);

  EXPECT_EQ(getvgapalette(0, 1, back), 0);
  ASSERT_EQ(gReports.size(), 1u);
  EXPECT_EQ(gReports[0], "getvgapalette - STOP USING VGA PALETTES, THEY`VE BEEN OBSOLETE FOR 5 YEARS!\n");

  WINDOW *w565 = window(1, 1, 16), *w555 = window(1, 1, 15), *w4444 = window(1, 1, 4444);
  WINDOW_set(w565);
  // Channels are shifted up without filling the low bits: 31 becomes 0xF8 and 63 becomes 0xFC. A
  // nonzero 565 value counts as opaque, while 0 gives alpha 0.
  EXPECT_EQ(GRAPH_pixeltorgb(0xFFFF), 0xFFF8FCF8u);
  EXPECT_EQ(GRAPH_pixeltorgb(0), 0u);
  WINDOW_set(w555);
  EXPECT_EQ(GRAPH_makecolour(0), 0u);
  EXPECT_EQ(GRAPH_makecolour(0xFF000000), 0x8000u);
  // In 1555 the top bit carries the alpha; it is clear here, so white comes back with alpha 0.
  EXPECT_EQ(GRAPH_pixeltorgb(0x7FFF), 0x00F8F8F8u);
  WINDOW_set(w4444);
  // Keeps the top four bits of each channel: 80, FF, 40 and 10 become 8, F, 4 and 1. The way back
  // gives 0xF0 for the red, not 0xFF.
  EXPECT_EQ(GRAPH_makecolour(0x80FF4010), 0x8F41u);
  EXPECT_EQ(GRAPH_pixeltorgb(0x8F41), 0x80F04010u);
}

TEST_F(Gfx, SpanRules) {
  WINDOW *w = window(3, 1, 15);
  for (int i = 0; i < 3; ++i) std::memcpy(w->pixels + 2 * i, "\xFF\x7F", 2);
  WINDOW_set(w);
  uint8_t codes[3] = {254, 253, 255};
  // One more column edge than there are codes: with edges 0 to 3, each of the three codes covers
  // one pixel.
  int32_t cols[4] = {0, 1, 2, 3};
  SCALE_setrow(0, cols);
  scale8to16shadow(0, codes, 3);
  // The codes darken what is already in the window instead of drawing a colour. From full white,
  // 254 takes each channel from 31 to 15 and 253 takes it to 24, while 255 leaves the pixel as it
  // was.
  EXPECT_EQ(px16(w, 0, 0), 0x3DEF);
  EXPECT_EQ(px16(w, 1, 0), 0x6318);
  EXPECT_EQ(px16(w, 2, 0), 0x7FFF);

  uint32_t quad[4] = {0x11223344, 0x55667788, 0, 0};
  // With both fractions 0 the result is the first of the four samples, unchanged.
  EXPECT_EQ(bilinear32(quad, 0, 0, 8), 0x11223344u);

  WINDOW *w32 = window(2, 1, 32);
  WINDOW_set(w32);
  GRAPH_blendpixel(0, 0, 0x00FFFFFF);
  GRAPH_blendpixel(1, 0, 0xFF123456);
  // Column 5 lies outside the window of two pixels and has to be dropped by the clip.
  GRAPH_blendpixel(5, 0, 0xFF123456);
  EXPECT_EQ(px32(w32, 0, 0), 0u);
  EXPECT_EQ(px32(w32, 1, 0), 0xFF123456u);

  // A triangle on one row draws nothing.
  SHAPE *s = shape(4, 4, 32);
  int32_t src[6] = {0, 0, 3, 0, 0, 3}, flat[6] = {0, 0, 1, 0, 2, 0};
  std::memset(w32->pixels, 0, 8);
  SHAPE_drawtri(s, src, flat);
  EXPECT_EQ(px32(w32, 0, 0), 0u);
}

TEST_F(Gfx, ProcessorCopiesAndFillsAgree) {
  // The buffers are larger than the longest copy needs (2 + 650 of 700, 5 + 650 of 720), so bytes
  // written just outside the range still land in memory that is compared.
  std::vector<uint8_t> src(700), ref(720), out(720);
  for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 13 + 5);
  using Copy = void (*)(void *, const void *, size_t);
  using Fill = void (*)(void *, uint32_t, size_t);
  for (Copy copy : {memcopyint, memcopyfld, memcopyfild, memcopymmx, memcopysse, fastmemcpy}) {
    for (size_t off : {0, 1, 3, 5}) {
      for (size_t n : {0, 1, 7, 33, 131, 650}) {
        std::fill(out.begin(), out.end(), 0xEE);
        // The reference starts as a copy of the marked buffer, so the comparison covers the bytes
        // before and after the range as well as those in it.
        ref = out;
        std::memcpy(ref.data() + off, src.data() + 2, n);
        copy(out.data() + off, src.data() + 2, n);
        ASSERT_EQ(out, ref) << off << " " << n;
      }
    }
  }
  for (Fill fill : {memfillint, memfillmmx, memfillsse, MEM_fill32}) {
    for (size_t off : {0, 1, 2, 7}) {
      for (size_t n : {0, 3, 31, 67, 400}) {
        std::fill(out.begin(), out.end(), 0xEE);
        ref = out;
        // The length is in bytes and the pattern starts at the destination, not at an aligned
        // address: a length of 3 gives 11 22 33 at whatever offset.
        for (size_t i = 0; i < n; ++i) ref[off + i] = uint8_t(0x44332211u >> (8 * (i & 3)));
        fill(out.data() + off, 0x44332211u, n);
        ASSERT_EQ(out, ref) << off << " " << n;
      }
    }
  }
  EXPECT_EQ(GRAPH_chooseprocset(), 0);
  // Clears the first choice, so that the changed processor flags are taken into account by the
  // next call.
  GRAPH_procset = -1;
  PROCINFO.mmx = 1;
  EXPECT_EQ(GRAPH_chooseprocset(), 3);
}

// ---- small services -----------------------------------------------------------------------

TEST_F(Gfx, PolygonClipAndGlyphBlend) {
  WINDOW *w = window(10, 10, 8);
  WINDOW_set(w);
  POLY_vertex tri[3] = {{1, 1}, {8, 1}, {1, 8}};
  // The clipper takes the address of this pointer, so its result is read back through v and not
  // through the array that was passed in.
  POLY_vertex *v = tri;
  EXPECT_EQ(polyclipxmin(3, &v), 3);
  // One corner lies left of x = 0. The clip replaces it with the two points where its edges cross
  // the border, so three vertices become four.
  POLY_vertex cross[3] = {{-4, 2}, {6, 2}, {6, 6}};
  v = cross;
  int n = polyclipxmin(3, &v);
  EXPECT_EQ(n, 4);
  bool onleft = false;
  for (int i = 0; i < n; ++i) onleft |= v[i].x == 0;
  EXPECT_TRUE(onleft);

  uint8_t table[16 * 256];
  for (int c = 0; c < 16; ++c)
    for (int d = 0; d < 256; ++d) table[c << 8 | d] = uint8_t(c * 16 + (d & 15));
  uint8_t glyph[2] = {0x3A, 0x50};
  uint8_t dst[3] = {1, 2, 3};
  // Glyph pixels are read high nibble first, the reverse of 4-bit shapes: 3, A, 5. Over 1, 2, 3
  // they give 0x31, 0xA2 and 0x53.
  blend4to8(table, glyph, dst, 3, 1, 0, 0);
  EXPECT_EQ(dst[0], 0x31);
  EXPECT_EQ(dst[1], 0xA2);
  EXPECT_EQ(dst[2], 0x53);

  SHAPE h{};
  h.settype(SHAPE_TYPE_565);
  h.sethomexword(0x2000);
  EXPECT_EQ(SHAPE_formatoftype(&h), 0x80000004u);
  EXPECT_EQ(shapetypefordepth(0x80000003u), 126);
}

TEST_F(Gfx, AngleTable) {
  // A full turn is 65536 units, counted from the +y axis towards +x, so a quarter is 16384. The
  // left half is negative: (-1,0) gives -16384, not 49152. For (0,0), which has no direction, the
  // result is the diagonal's 8192.
  struct Row {
    int x, y, angle;
  } rows[] = {{0, 1, 0}, {1, 0, 16384}, {0, -1, 32768}, {-1, 0, -16384}, {1, 1, 8192}, {0, 0, 8192}};
  for (const Row &r : rows) EXPECT_EQ(MATH_angle(r.x, r.y), r.angle) << r.x << "," << r.y;
}

}  // namespace

namespace {
TEST_F(Gfx, ClippedDrawsMatchUnclippedOnes) {
  // Every source type onto every window depth, copied, masked and blended:
  // inside the clip the pixels equal those of an unclipped draw, outside it
  // nothing changes. The clip cuts an odd number of columns off the left.
  for (int i = 0; i < 256; ++i) GRAPH_palette[i] = 0xFF000000u | (uint32_t(i) * 0x9E3779B1u) >> 8;
  // A fixed seed makes the source bytes the same on each run.
  uint32_t seed = 1;
  auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  auto pixel = [](const WINDOW *w, int x, int y) -> uint32_t {
    const uint8_t *row = w->pixels + w->pitch * y;
    uint32_t v = 0;
    // Nibbles are compared one pixel at a time, because the clip edge may run through the middle
    // of a byte.
    if (w->storagedepth == 4) return (x & 1) ? row[x >> 1] >> 4 : row[x >> 1] & 15;
    std::memcpy(&v, row + x * w->storagedepth / 8, size_t(w->storagedepth / 8));
    return v;
  };
  for (int sdepth : {4, 8, 1555, 565, 4444, 24, 32}) {
    SHAPE *s = shape(7, 5, sdepth);
    // Puts in extra zero bytes, at least about one in four, so that the formats whose transparent
    // value is 0 really have pixels to skip.
    for (int i = 0; i < SHAPE_rowbytes(s) * 5; ++i) s->data()[i] = uint8_t(next() % 4 == 0 ? 0 : next());
    for (int wdepth : {4, 8, 15, 16, 24, 32}) {
      for (int op = 0; op < 3; ++op) {
        if (op == 2 && wdepth == 4) continue;  // nothing blends onto 4-bit windows
        WINDOW *a = window(20, 12, wdepth), *b = window(20, 12, wdepth);
        std::memset(b->pixels, 0x5A, size_t(b->pitch) * 12);
        std::memcpy(a->pixels, b->pixels, size_t(b->pitch) * 12);
        WINDOW *blank = window(20, 12, wdepth);
        std::memcpy(blank->pixels, b->pixels, size_t(b->pitch) * 12);
        for (WINDOW *w : {a, b}) {
          WINDOW_set(w);
          // Has to follow WINDOW_set, which loads the window's full clip. The shape covers columns
          // 3 to 9 and rows 2 to 6, so this clip cuts it on all four sides.
          if (w == b) WINDOW_setclip(4, 3, 8, 6);
          if (op == 0) SHAPE_blit(s, 3, 2);
          if (op == 1) SHAPE_draw(s, 3, 2);
          if (op == 2) SHAPE_blend(s, 3, 2);
        }
        int changed = 0;
        for (int y = 0; y < 12; ++y)
          for (int x = 0; x < 20; ++x) {
            bool in = x >= 4 && x < 8 && y >= 3 && y < 6;
            changed += pixel(b, x, y) != pixel(blank, x, y);
            // Window a, drawn without a clip, is the reference inside the clip; the untouched
            // blank window is the reference outside it.
            ASSERT_EQ(pixel(b, x, y), pixel(in ? a : blank, x, y))
                << sdepth << " onto " << wdepth << " op " << op << " at " << x << "," << y;
          }
        // Guards against a draw that does nothing at all, which would also match outside the clip.
        // It is asked of the plain copy only, since the other two may skip pixels.
        if (op == 0) {
          EXPECT_GT(changed, 0) << sdepth << " onto " << wdepth;
        }
      }
    }
  }
  EXPECT_TRUE(gReports.empty());
}
}  // namespace
