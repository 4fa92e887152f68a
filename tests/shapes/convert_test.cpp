// Shape creation, resampling, texture conversion, palettes and statistics.
#include "gfx/shapes/shape_convert.h"
#include "shapes_fixture.h"

namespace shapes_test {
namespace {

// Runs shape creation and conversion on inputs small enough to work out by hand, and compares
// sizes, texels and counts exactly. Sources come from ShapeCreate as windows and go back through
// ShapeFree; derived shapes come back as handles, which are locked to be read, then unlocked and
// disposed. Stretching is judged by the calls left in gCalls, so the recorder must be installed
// before the resampling runs.
class ConvertTest : public ShapesTest {};

TEST_F(ConvertTest, ShapeCreateChainsTheClut) {
  JW_Handle h = 0;
  WINDOW *w = ShapeCreate(10, 10, 8, 16, 0, &h);
  ASSERT_NE(w, nullptr);
  // 100 pixel bytes and 256 two-byte colours make 612; the other 32 bytes are overhead.
  EXPECT_EQ(JW_MemGetHandleSize(h), 644u);
  const SHAPE *clut = SHAPE_clut(w->shape);
  ASSERT_NE(clut, nullptr);
  EXPECT_EQ(clut->type(), SHAPE_CLUT_565);
  EXPECT_EQ(clut->width(), 256);
  EXPECT_EQ(w->width, 10);
  EXPECT_EQ(w->pixels, w->shape->data());
  w->shape = nullptr;  // the handle keeps it
  ShapeFree(w);
  JW_MemDisposeHandle(h);
  WINDOW *plain = ShapeCreate(4, 3, 32, 0, 0, nullptr);
  ASSERT_NE(plain, nullptr);
  // Pitch is in bytes: 4 pixels of 4 bytes.
  EXPECT_EQ(plain->pitch, 16);
  ShapeFree(plain);
}

TEST_F(ConvertTest, ResamplingPlacesTheStretch) {
  InstallRecorder();
  WINDOW *src = ShapeCreate(64, 32, 8, 32, 0, nullptr);
  src->shape->setanchorx(10);
  src->shape->setanchory(8);
  struct Case {
    JW_Handle h;
    int x, y, w, h2, size, anchorX, anchorY;
  };
  // Building this array makes the calls, in list order, so cases[i] matches gCalls[i]. Sizes scale
  // the anchor: halving 64 x 32 turns (10, 8) into (5, 4), while stretching rows alone turns it
  // into (10, 4).
  const Case cases[] = {
      {ShapeResample(src->shape, 64, 32, 64, 255, 1), 0, 32, 64, 32, 64, 10, 8},
      {ShapeResample(src->shape, 32, 16, 64, -1, 0), 0, 0, 32, 16, 64, 5, 4},
      {ShapeStretchRows(src->shape, 16, 4, 0, 1), 0, 4, 64, 16, 0, 10, 4},
  };
  ASSERT_EQ(gCalls.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const Case &c = cases[i];
    ASSERT_NE(c.h, 0u);
    EXPECT_EQ(gCalls[i].op, "blitscaled");
    EXPECT_EQ(gCalls[i].y, c.y);
    EXPECT_EQ(gCalls[i].w, c.w);
    EXPECT_EQ(gCalls[i].h, c.h2);
    auto *s = static_cast<SHAPE *>(JW_MemLockHandle(c.h));
    // Size 0 marks the row stretch, whose width is not checked here.
    if (c.size) {
      EXPECT_EQ(s->width(), c.size);
    }
    EXPECT_EQ(s->anchorx(), c.anchorX);
    // The stretch's y offset is not added: the first case draws at row 32 yet keeps anchor 8.
    EXPECT_EQ(s->anchory(), c.anchorY);
    ASSERT_NE(SHAPE_clut(s), nullptr);
    if (i == 0) {
      // The stretch starts at row 32, so byte 0 lies outside it.
      EXPECT_EQ(s->data()[0], 255);  // the fill byte
    }
    JW_MemUnlockHandle(c.h);
    JW_MemDisposeHandle(c.h);
  }
  ShapeFree(src);
}

TEST_F(ConvertTest, TexelConversions) {
  // Index-and-alpha, mode 2.
  const uint8_t px[3] = {7, 255, 0};
  uint16_t out[4] = {};
  ShapeToIndexAlpha16(px, 3, 1, nullptr, out, 2, 4, 4);
  // Alpha goes in the high byte and the index in the low one; index 255 gets alpha 0, index 0 is
  // opaque.
  EXPECT_EQ(out[0], 0xFF07);
  EXPECT_EQ(out[1], 0x00FF);
  EXPECT_EQ(out[2], 0xFF00);
  EXPECT_EQ(out[3], 0x00FF);  // after a row shorter than the row length
  // 1555: the alpha bit needs more than 128.
  EXPECT_EQ(Pack8888To1555(0x80FFFFFF, true) & 0x8000, 0);
  EXPECT_EQ(Pack8888To1555(0x81FFFFFF, true) & 0x8000, 0x8000);
  // Premultiplied entries are divided first: half red at alpha 128 is red.
  EXPECT_EQ(Pack8888To565(0x80800000, false), 0xF800);
  // With true the colour is taken as it stands: red 0x80 keeps its top five bits, 16, and 16 << 11
  // is 0x8000.
  EXPECT_EQ(Pack8888To565(0x80800000, true), 0x8000);
  EXPECT_EQ(Pack8888To4444(0xFF10F0A0, true), 0xF1FA);
  uint32_t wide[256];
  uint16_t narrow[256] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
  PaletteTo32(narrow, wide);
  EXPECT_EQ(wide[0], 0xFFFF0000u);
  EXPECT_EQ(wide[3], 0xFFFFFFFFu);
}

TEST_F(ConvertTest, TexturesStayInsideTheirDestination) {
  uint16_t palette[256];
  for (int i = 0; i < 256; ++i) palette[i] = uint16_t(0x100 + i);
  const uint8_t px[3 * 2] = {1, 2, 3, 4, 5, 6};
  // Odd width, short rows and a padding row: exactly width x height texels
  // of room, nothing written past it.
  std::vector<uint16_t> dest(4 * 2, 0);
  // The last argument counts texels, not bytes. Filler is palette entry 255, here 0x1FF.
  ShapeToTexture16(px, palette, 3, 2, dest.data(), 4, dest.size());
  EXPECT_EQ(dest, (std::vector<uint16_t>{0x101, 0x102, 0x103, 0x1FF, 0x104, 0x105, 0x106, 0x1FF}));
  std::vector<uint16_t> roomy(8 * 4, 0);
  ShapeToTexture16(px, palette, 3, 2, roomy.data(), 8, roomy.size());
  EXPECT_EQ(roomy[4], 0x1FF);  // the pair after the row
  EXPECT_EQ(roomy[5], 0x1FF);
  EXPECT_EQ(roomy[16 + 3], 0x1FF);  // the padding row
  // The padding row covers the width rounded up to even, 4 texels, not the full row length of 8.
  EXPECT_EQ(roomy[16 + 4], 0);
}

TEST_F(ConvertTest, SplitColumnsCopiesRowsAndFillsTheRest) {
  WINDOW *w = ShapeCreate(5, 2, 8, 0, 0, nullptr);
  const uint8_t px[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  std::memcpy(w->shape->data(), px, 10);
  JW_Handle left, right;
  // The cut falls at column 2, leaving 5 - 2 = 3 columns on the right. Only the left part has a
  // third row to fill.
  ASSERT_EQ(ShapeSplitColumns(w->shape, &left, &right, 2, 3, 0xEE), 0);
  auto *l = static_cast<SHAPE *>(JW_MemLockHandle(left));
  auto *r = static_cast<SHAPE *>(JW_MemLockHandle(right));
  EXPECT_EQ(l->width(), 2);
  EXPECT_EQ(l->height(), 3);
  EXPECT_EQ(r->width(), 3);
  EXPECT_EQ(r->height(), 2);
  const uint8_t wantLeft[6] = {1, 2, 6, 7, 0xEE, 0xEE}, wantRight[6] = {3, 4, 5, 8, 9, 10};
  EXPECT_EQ(0, std::memcmp(l->data(), wantLeft, 6));
  EXPECT_EQ(0, std::memcmp(r->data(), wantRight, 6));
  JW_MemUnlockHandle(left);
  JW_MemUnlockHandle(right);
  JW_MemDisposeHandle(left);
  JW_MemDisposeHandle(right);
  ShapeFree(w);
}

TEST_F(ConvertTest, StatisticsAndPixelTests) {
  WINDOW *w = ShapeCreate(4, 2, 8, 0, 0, nullptr);
  const uint8_t px[8] = {9, 9, 255, 4, 4, 4, 255, 9};
  std::memcpy(w->shape->data(), px, 8);
  int second = -1;
  // The tie goes to the lower index, not to the earlier pixel, which would be 9.
  EXPECT_EQ(ShapeMostFrequentIndex(w->shape, 0, 255, &second), 4);  // 9 and 4 tie at 3: 4 comes first
  EXPECT_EQ(second, 9);
  EXPECT_EQ(ShapeMostFrequentIndex(w->shape, 1, 0, nullptr), 4);
  // Beside a key pixel: 9 once (the first pixel is not examined), 4 twice.
  EXPECT_EQ(ShapeMostFrequentEdgeIndex(w->shape, 255, &second), 4);
  EXPECT_EQ(second, 9);
  EXPECT_TRUE(ShapePixelOpaque(w->shape, 0, 0));
  EXPECT_FALSE(ShapePixelOpaque(w->shape, 2, 0));
  // x equal to the width must be rejected by range: offset 4 in the data is the next row's first
  // pixel, an opaque 4.
  EXPECT_FALSE(ShapePixelOpaque(w->shape, 4, 0));
  EXPECT_FALSE(ShapePixelOpaque(w->shape, 0, -1));
  ShapeFree(w);
}

}  // namespace
}  // namespace shapes_test
