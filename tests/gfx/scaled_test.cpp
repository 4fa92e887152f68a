// Scaled, faded, filtered and flipped draws on windows in memory, and the
// small services beside them.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gfx/cora/blit.h"
#include "gfx/cora/palette.h"
#include "gfx/cora/window.h"
#include "gfx/raster/scaled.h"
#include "raster_fixture.h"
#include "sys/cora/cora_error.h"
#include "sys/cora/cora_mem.h"

namespace {

using rastertest::gReports;

// Draws small shapes whose pixel values are computed from their coordinates into fresh windows,
// then reads the windows back and compares them with values worked out in the test. The fixture's
// Window() also makes its result current, and the draw calls take no window argument, so a draw
// lands in the window made or set last. Tests that need eight-bit colours fill GRAPH_palette
// first, and SetUp zeroes it so that no colours carry over between tests. Refused calls are
// checked through gReports as well as through their return value.
class Scaled : public rastertest::RasterTest {
 protected:
  // Overriding SetUp replaces the base version, so it is called by hand. Without it gReports would
  // keep an earlier test's messages and the count of reports in the flip test would be off.
  void SetUp() override {
    RasterTest::SetUp();
    std::memset(GRAPH_palette, 0, sizeof GRAPH_palette);
  }
  // Copies pitch times height bytes, so a comparison also covers bytes between the end of a row's
  // pixels and the next row, if the pitch leaves some.
  static std::vector<uint8_t> Bytes(const WINDOW *w) { return {w->pixels, w->pixels + w->pitch * w->height}; }
};

// Source values run from 0 to 99 and each is different, so a pixel names the source position it
// came from and cannot be mistaken for the fill of 250. Halving the width expects the odd columns:
// destination x 0 shows source column 1, x 4 shows column 9.
TEST_F(Scaled, SizesRepeatAndMirrorSourcePixels) {
  const SHAPE *s = Shape(10, 10, 8, [](int x, int y) { return x + 10 * y; });
  struct Case {
    int w, h;
    std::function<uint32_t(int, int)> expected;
  } cases[] = {
      {20, 20, [](int x, int y) { return x / 2 + 10 * (y / 2); }},
      {-10, 10, [](int x, int y) { return 9 - x + 10 * y; }},
      {10, -10, [](int x, int y) { return x + 10 * (9 - y); }},
      {5, 10, [](int x, int y) { return 2 * x + 1 + 10 * y; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    const WINDOW *w = Window(24, 24, 8, 250);
    EXPECT_EQ(SHAPE_blitscaled(s, 2, 3, c.w, c.h), 1);
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) {
        // A negative size mirrors the picture but does not move it: the covered rectangle still
        // starts at (2, 3) and extends right and down by the absolute size.
        const bool inside = x >= 2 && x < 2 + std::abs(c.w) && y >= 3 && y < 3 + std::abs(c.h);
        ASSERT_EQ(Pixel(w, x, y), inside ? c.expected(x - 2, y - 3) : 250u) << x << "," << y;
      }
  }
  Window(8, 8, 8, 250);
  // Nothing to draw returns 0: first a zero width, then a left edge at x 8, just past the last
  // column of an 8-pixel window.
  EXPECT_EQ(SHAPE_blitscaled(s, 0, 0, 0, 10), 0);
  EXPECT_EQ(SHAPE_blitscaled(s, 8, 0, 10, 10), 0);
}

TEST_F(Scaled, ClippedEqualsUnclippedInsideTheClip) {
  const SHAPE *s8 = Shape(9, 7, 8, [](int x, int y) { return (x * y) % 3 == 0 ? 255 : x + 9 * y; });
  const SHAPE *s16 = Shape(9, 7, 16, [](int x, int y) { return (x + y) % 4 ? 0x1000u * x + y : 0; });
  for (const SHAPE *s : {s8, s16})
    for (bool masked : {false, true})
      for (int w : {23, -23}) {
        const int depth = s == s8 ? 8 : 16;
        SCOPED_TRACE(testing::Message() << depth << " masked " << masked << " w " << w);
        // Starting at x -3 with width 23, the picture covers columns up to 19 and rows 2 to 18, so
        // the clip set below cuts it on all four sides. The two results agree only if clipping
        // skips the matching part of the source instead of restarting it at the clip edge.
        auto draw = [&] { masked ? SHAPE_drawscaled(s, -3, 2, w, 17) : SHAPE_blitscaled(s, -3, 2, w, 17); };
        const WINDOW *whole = Window(30, 30, depth, 77);
        draw();
        WINDOW *clipped = Window(30, 30, depth, 77);
        WINDOW_clip(clipped, 4, 6, 15, 12);
        // Window() made this window current before it had a clip, so it is set again after
        // WINDOW_clip and before the draw.
        WINDOW_set(clipped);
        draw();
        for (int y = 0; y < 30; ++y)
          for (int x = 0; x < 30; ++x) {
            const bool inside = x >= 4 && x < 15 && y >= 6 && y < 12;
            ASSERT_EQ(Pixel(clipped, x, y), inside ? Pixel(whole, x, y) : 77u) << x << "," << y;
          }
      }
  // The masked draw keeps the window under transparent pixels; the eight-bit
  // shape reaches a 16-bit window through its colours.
  for (int i = 0; i < 256; ++i) GRAPH_palette[i] = 0xFF000000u | uint32_t(i) << 16;
  const WINDOW *w16 = Window(30, 30, 16, 0x1234);
  SHAPE_drawscaled(s8, 0, 0, 9, 7);
  EXPECT_EQ(Pixel(w16, 0, 0), 0x1234u);
  EXPECT_EQ(Pixel(w16, 1, 3), 0x1234u);
  // Source pixel (1, 2) is 1 + 9 * 2 = 19, whose colour has red 19. Keeping the top five bits
  // gives 2, which sits at bit 11 of a 5-6-5 pixel.
  EXPECT_EQ(Pixel(w16, 1, 2), uint32_t((19 >> 3) << 11));
}

// The scaled anchor lands on (50, 50). At double size the left edge is 50 - 3 * 2 = 44 and the top
// 50 - 4 * 2 = 42. A mirrored width measures the anchor from the other side: 50 - (10 - 3) * 2 =
// 36.
TEST_F(Scaled, CentredEntriesPlaceTheAnchor) {
  SHAPE *s = Shape(10, 10, 8, [](int x, int y) { return x + 10 * y; });
  s->setanchorx(3);
  s->setanchory(4);
  struct Case {
    int w, h, left, top;
  } cases[] = {{20, 20, 44, 42}, {10, 10, 47, 46}, {-20, 20, 36, 42}, {15, 5, 45, 48}};  // 3 x 1.5 rounds up
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    const WINDOW *w = Window(80, 80, 8, 250);
    EXPECT_EQ(SHAPE_blitscaledcentered(s, 50, 50, c.w, c.h), 1);
    // Probing the corner with its left and upper neighbours pins the position exactly, since no
    // source pixel has the value 250.
    EXPECT_EQ(Pixel(w, c.left - 1, c.top), 250u);
    EXPECT_NE(Pixel(w, c.left, c.top), 250u);
    EXPECT_EQ(Pixel(w, c.left, c.top - 1), 250u);
    Window(80, 80, 8, 250);
    EXPECT_EQ(SHAPE_drawstretched(c.w, c.h, s, 50, 50), 1);
    // The second window's pointer is not kept, so the pixel is read through WINDOW_current.
    EXPECT_NE(Pixel(&WINDOW_current, c.left, c.top), 250u);
  }
}

TEST_F(Scaled, FlipsRestoreTheirShapeAndAnchor) {
  for (int depth : {8, 16, 24, 32}) {
    SCOPED_TRACE(depth);
    SHAPE *s = Shape(5, 3, depth, [](int x, int y) { return 0x10203u * uint32_t(x + 1) + uint32_t(y); });
    s->setanchorx(1);
    s->setanchory(1);
    const std::vector<uint8_t> before(s->data(), s->data() + SHAPE_size(s) - 16);
    EXPECT_EQ(SHAPE_horizflip(s), 1);
    // The anchor mirrors as width minus anchor, 5 - 1 = 4, not as a pixel index, which would give
    // 3. A second flip gives 5 - 4 = 1 again.
    EXPECT_EQ(s->anchorx(), 4);
    const int bytes = depth / 8;
    EXPECT_EQ(std::memcmp(s->data(), before.data() + 4 * bytes, size_t(bytes)), 0);  // pixel 4 now first
    EXPECT_EQ(SHAPE_horizflip(s), 1);
    EXPECT_EQ(s->anchorx(), 1);
    EXPECT_EQ(std::vector<uint8_t>(s->data(), s->data() + before.size()), before);
    EXPECT_EQ(SHAPE_vertflip(s), 1);
    EXPECT_EQ(s->anchory(), 2);
    EXPECT_EQ(SHAPE_vertflip(s), 1);
    EXPECT_EQ(std::vector<uint8_t>(s->data(), s->data() + before.size()), before);
  }
  // Made directly because Shape() works out depth / 8 bytes a pixel, which is 0 for depth 4.
  // Adding it to shapes_ leaves the freeing to TearDown.
  SHAPE *four = SHAPE_create(4, 2, 4, 0);
  shapes_.push_back(four);
  four->setanchorx(1);
  EXPECT_EQ(SHAPE_horizflip(four), 0);
  EXPECT_EQ(four->anchorx(), 1);
  SHAPE *packed = Shape(4, 2, 8, [](int, int) { return 1; });
  // Only the type changes; the pixels stay as Shape() wrote them. The flips are expected to refuse
  // on the type alone.
  packed->settype(SHAPE_TYPE_8 | SHAPE_PACKED);
  EXPECT_EQ(SHAPE_horizflip(packed), 0);
  EXPECT_EQ(SHAPE_vertflip(packed), 0);
  // Stops the test here on a wrong count, so the indexing below stays in range. Three also means
  // that the successful flips above reported nothing.
  ASSERT_EQ(gReports.size(), 3u);
  EXPECT_EQ(gReports[0], "SHAPE_horizflip - CAN NOT FLIP 4 BIT SHAPES.\n");
  EXPECT_EQ(gReports[1], "SHAPE_horizflip - CAN NOT FLIP PACKED SHAPES. PACKTYPE fb\n");
  EXPECT_EQ(gReports[2], "SHAPE_vertflip - CAN NOT FLIP PACKED SHAPES. PACKTYPE fb\n");

  // Rows far wider than 6400 bytes flip whole.
  SHAPE *wide = Shape(2000, 3, 32, [](int x, int y) { return uint32_t(x * 4 + y); });
  EXPECT_EQ(SHAPE_vertflip(wide), 1);
  uint32_t last;
  // Reads the last pixel of the first row, at byte 7996 of an 8000-byte row. After the flip it
  // holds row 2's value, 1999 * 4 + 2 = 7998.
  std::memcpy(&last, wide->data() + 1999 * 4, 4);
  EXPECT_EQ(last, 1999u * 4 + 2);
}

TEST_F(Scaled, FadedBlends) {
  // 8-8-8-8 source: half transparent grey, opaque red, fully transparent.
  const SHAPE *s = Shape(3, 1, 32, [](int x, int) {
    return x == 0 ? 0x80404040u : x == 1 ? 0xFFFF0000u : 0u;
  });
  // At level 0 a 15- or 16-bit window must come out byte for byte unchanged, even under the opaque
  // red pixel.
  for (int depth : {15, 16}) {
    const WINDOW *w = Window(4, 1, depth, 0x5555);
    const std::vector<uint8_t> before = Bytes(w);
    EXPECT_EQ(SHAPE_blendfaded(s, 0, 0, 0), 1);
    EXPECT_EQ(Bytes(w), before) << depth;
  }
  // At these depths level 0 still writes the window: each channel is multiplied by 255 and shifted
  // down by 8, so 200, 100 and 50 become 199, 99 and 49. This holds under the fully transparent
  // pixel too, and a 32-bit window also gets 0xFF in its top byte. Column 3 lies outside the shape
  // and keeps its fill.
  for (int depth : {24, 32}) {
    SCOPED_TRACE(depth);
    const WINDOW *w = Window(4, 1, depth, 0x00C86432);
    EXPECT_EQ(SHAPE_blendfaded(s, 0, 0, 0), 1);
    const uint32_t dark = ((0xC8 * 255) >> 8) << 16 | ((0x64 * 255) >> 8) << 8 | ((0x32 * 255) >> 8);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(Pixel(w, x, 0), depth == 32 ? 0xFF000000u | dark : dark) << x;
    EXPECT_EQ(Pixel(w, 3, 0), 0x00C86432u);
  }
  // Level 255 is the plain blend to within rounding.
  const WINDOW *plain = Window(4, 1, 16, 0x5555);
  SHAPE_blend(s, 0, 0);
  const WINDOW *faded = Window(4, 1, 16, 0x5555);
  SHAPE_blendfaded(s, 0, 0, 255);
  for (int x = 0; x < 4; ++x) {
    const uint32_t a = Pixel(plain, x, 0), b = Pixel(faded, x, 0);
    // Channels are compared one by one because a rounding step of one in red changes the whole
    // pixel value by 2048.
    for (int shift : {0, 5, 11}) EXPECT_LE(std::abs(int((a >> shift) & 31) - int((b >> shift) & 31)), 1) << x;
  }
  // An eight-bit shape on a 5-6-5 window goes through its faded colours.
  for (int i = 0; i < 256; ++i) GRAPH_palette[i] = 0xFF000000u | uint32_t(i) << 8;
  const SHAPE *s8 = Shape(2, 1, 8, [](int x, int) { return x ? 252 : 0; });
  const WINDOW *w = Window(2, 1, 16, 0);
  EXPECT_EQ(SHAPE_blendfadedcentered(s8, 0, 0, 255), 1);
  // Green 252 fades to 252 * 255 / 256 = 251, keeps its top six bits as 62, and moves up to bit 5.
  EXPECT_EQ(Pixel(w, 1, 0), uint32_t(((252 * 255 / 256) >> 2) << 5));
}

// The stretch covers columns 1 to 10 and rows 1 and 2, so the pixels just outside must keep the
// fill of 0x11.
TEST_F(Scaled, FilteredStretch) {
  const SHAPE *rg = Shape(2, 1, 32, [](int x, int) { return x ? 0xFF00FF00u : 0xFFFF0000u; });
  const WINDOW *w = Window(12, 4, 32, 0x11);
  EXPECT_EQ(SHAPE_drawstretched32(rg, 1, 1, 10, 2), 1);
  // The first and last pixels sample the two ends exactly; between, a blend.
  EXPECT_EQ(Pixel(w, 1, 1), 0xFFFF0000u);
  EXPECT_EQ(Pixel(w, 10, 2), 0xFF00FF00u);
  const uint32_t mid = Pixel(w, 5, 1);
  EXPECT_GT((mid >> 16) & 0xFF, 0u);
  EXPECT_GT((mid >> 8) & 0xFF, 0u);
  EXPECT_EQ(Pixel(w, 0, 1), 0x11u);
  EXPECT_EQ(Pixel(w, 11, 1), 0x11u);
  EXPECT_EQ(Pixel(w, 1, 3), 0x11u);

  // Clipped equals unclipped inside the clip.
  const SHAPE *grad = Shape(16, 16, 32, [](int x, int y) { return 0xFF000000u | uint32_t(x * 16) << 16 | uint32_t(y * 16); });
  const WINDOW *whole = Window(40, 40, 16);
  SHAPE_drawstretched32(grad, -5, -3, 37, 29);
  WINDOW *clipped = Window(40, 40, 16);
  WINDOW_clip(clipped, 3, 4, 20, 22);
  WINDOW_set(clipped);
  SHAPE_drawstretched32(grad, -5, -3, 37, 29);
  for (int y = 4; y < 22; ++y)
    for (int x = 3; x < 20; ++x) ASSERT_EQ(Pixel(clipped, x, y), Pixel(whole, x, y)) << x << "," << y;
  EXPECT_EQ(Pixel(clipped, 2, 10), 0u);

  // A reduction below about 1/100 draws nothing.
  const SHAPE *wide = Shape(100, 2, 32, [](int, int) { return 0xFFFFFFFFu; });
  const WINDOW *small = Window(4, 4, 32);
  EXPECT_EQ(SHAPE_drawstretched32(wide, 0, 0, 1, 2), 0);
  EXPECT_EQ(Pixel(small, 0, 0), 0u);
  // One pixel from 100 is refused above; two pixels, a reduction to 1/50, are drawn.
  EXPECT_EQ(SHAPE_drawstretched32(wide, 0, 0, 2, 2), 1);
  EXPECT_EQ(Pixel(small, 0, 0), 0xFFFFFFFFu);
}

TEST_F(Scaled, QuadCoversItsOutline) {
  const SHAPE *white = Shape(4, 4, 32, [](int, int) { return 0xFFFFFFFFu; });
  const WINDOW *w = Window(20, 20, 32);
  // Corners are x, y pairs in order around the outline. The right and bottom edges are left out: x
  // 2 to 12 fills columns 2 to 11, and y 3 to 9 fills rows 3 to 8.
  const int32_t square[8] = {2, 3, 12, 3, 12, 9, 2, 9};
  EXPECT_EQ(SHAPE_drawquadwhole(white, square), 1);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const bool inside = x >= 2 && x < 12 && y >= 3 && y < 9;
      ASSERT_EQ(Pixel(w, x, y), inside ? 0xFFFFFFFFu : 0u) << x << "," << y;
    }
  // A diamond: its centre is drawn, the square's corners around it are not.
  const WINDOW *d = Window(20, 20, 32);
  const int32_t diamond[8] = {10, 0, 19, 9, 10, 18, 1, 9};
  EXPECT_EQ(SHAPE_drawquadwhole(white, diamond), 1);
  EXPECT_EQ(Pixel(d, 10, 9), 0xFFFFFFFFu);
  // This point and the next lie inside the diamond's bounding box but beyond its slanted sides, so
  // filling the box would fail here.
  EXPECT_EQ(Pixel(d, 2, 1), 0u);
  EXPECT_EQ(Pixel(d, 17, 16), 0u);
  // Eight-bit sources through their colours, nearest texel.
  for (int i = 0; i < 256; ++i) GRAPH_palette[i] = 0xFF000000u | uint32_t(i);
  const SHAPE *s8 = Shape(2, 2, 8, [](int, int) { return 77; });
  const WINDOW *w8 = Window(20, 20, 32);
  EXPECT_EQ(SHAPE_drawquadwhole(s8, square), 1);
  EXPECT_EQ(Pixel(w8, 5, 5), 0xFF00004Du);
  // An outline far taller than the edge tables' 1200 rows (a scenery strip
  // right by the eye) is drawn where it crosses the clip, with no report
  // (one ends the program).
  const WINDOW *tall = Window(20, 20, 32);
  const int32_t strip[8] = {4, -1500, 12, -1500, 12, 1500, 4, 1500};
  EXPECT_EQ(SHAPE_drawquadwhole(white, strip), 1);
  // The streamed message is evaluated only on failure, so front() is not called on an empty list.
  EXPECT_TRUE(gReports.empty()) << gReports.front();
  for (int y = 0; y < 20; ++y) {
    ASSERT_EQ(Pixel(tall, 8, y), 0xFFFFFFFFu) << y;
    ASSERT_EQ(Pixel(tall, 2, y), 0u) << y;
  }
}

// A textured outline whose top edge is flatter than a pixel a row (a cell
// of a grid laid on the ground, seen from a golfer's eye): each row along
// that edge takes its texels along the edge, not the top corner's texel
// for the whole row (one colour smeared along the seam of two cells).
TEST_F(Scaled, AFlatEdgeTakesItsTexelsAlongTheEdge) {
  const SHAPE *columns = Shape(64, 4, 8, [](int x, int) { return uint32_t(x); });
  const WINDOW *w = Window(80, 10, 8, 255);
  const int32_t points[8] = {0, 0, 64, 2, 64, 8, 0, 6};
  // Texel positions are 16.16 fixed point, one u, v pair for each corner in the order of points.
  // Column 63 is therefore 63 << 16.
  const int32_t texels[8] = {0, 0, 63 << 16, 0, 63 << 16, 3 << 16, 0, 3 << 16};
  EXPECT_EQ(SHAPE_texturequad(columns, points, texels, 1), 1);
  int drawn = 0;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 64; ++x) {
      const uint32_t u = Pixel(w, x, y);
      // Texels run from 0 to 63, so 255 can only be the window's fill above the sloping edge.
      if (u == 255) continue;
      ++drawn;
      // Both sides are vertical, so u depends on x alone: at x 32 it is 32 * 63 / 64 = 31.5. The
      // tolerance of 2 allows for rounding but not for a smeared row.
      EXPECT_NEAR(int(u), x, 2) << x << "," << y;
    }
  // The top edge drops 2 rows over 64 columns, so the outline covers a triangle of about 64 * 2 /
  // 2 = 64 pixels in these rows. The count keeps the loop from passing on a nearly empty window.
  EXPECT_GT(drawn, 60);
}

TEST_F(Scaled, SmallServices) {
  // Quotients are 16.16 fixed point: 3 / 4 is 0.75 * 65536 = 49152. Division by zero gives 0
  // instead of trapping.
  struct Case {
    int32_t a, b, fix;
  } cases[] = {{1 << 16, 2 << 16, 1 << 15}, {3, 4, 49152}, {-1, 2, -32768}, {5, 0, 0}};
  for (const Case &c : cases) {
    EXPECT_EQ(fixdiv(c.a, c.b), c.fix);
    EXPECT_EQ(fixdiv16(c.a, c.b), c.fix);
  }

  uint8_t table[64] = {};
  auto put = [&](int at, uint32_t v) { std::memcpy(table + at, &v, 4); };
  const uint32_t abcd = 'A' | 'B' << 8 | 'C' << 16 | uint32_t('D') << 24, wxyz = 'W' | 'X' << 8 | 'Y' << 16 | uint32_t('Z') << 24;
  // The table holds its entry count at byte 8 and, from byte 16, pairs of an id and an offset from
  // the table's start. The list of ids ends with 0, which gets no slot in found; an id that is not
  // in the table yields null.
  put(8, 2);
  put(16, abcd);
  put(20, 32);
  put(24, wxyz);
  put(28, 40);
  const uint32_t ids[] = {abcd, 0x454E4F4E, wxyz, 0};
  const uint8_t *found[3] = {};
  BIG_findchunks(table, sizeof table, ids, found);
  EXPECT_EQ(found[0], table + 32);
  EXPECT_EQ(found[1], nullptr);
  EXPECT_EQ(found[2], table + 40);

  int local = 0;
  static const char kText[] = "read only";
  // The last argument asks for write access when 1 and read access when 0. A length of zero passes
  // even for writing to read-only text.
  EXPECT_EQ(MEM_checkptr(&local, sizeof local, 1), 1);
  EXPECT_EQ(MEM_checkptr(kText, sizeof kText, 0), 1);
  EXPECT_EQ(MEM_checkptr(kText, sizeof kText, 1), 0);
  EXPECT_EQ(MEM_checkptr(nullptr, 4, 0), 0);
  EXPECT_EQ(MEM_checkptr(kText, 0, 1), 1);
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  auto *pages = static_cast<uint8_t *>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(pages, MAP_FAILED);
  // Mapping two pages and releasing the second leaves a known hole right after the first, which
  // the 16-byte range below enters after 8 bytes.
  munmap(pages + page, page);
  EXPECT_EQ(MEM_checkptr(pages, page, 1), 1);
  EXPECT_EQ(MEM_checkptr(pages + page - 8, 16, 0), 0);  // runs into the freed page
  // The page stays mapped but loses all access, so being mapped is not enough for a pointer to
  // pass.
  mprotect(pages, page, PROT_NONE);
  EXPECT_EQ(MEM_checkptr(pages, 4, 0), 0);
  munmap(pages, page);
}

}  // namespace
