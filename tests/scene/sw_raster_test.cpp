// The software scene's fillers on a page of the software renderer module:
// which rows and spans a triangle covers, the pinned slopes, the noise that
// repeats with the random index, the dither and the overlay mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "gfx/cora/shape.h"
#include "scene/software/sw_raster.h"
#include "sw_fixture.h"
#include "sys/util/rand.h"

using namespace swtest;

namespace {

constexpr uint16_t kBackground = 0x18E3;

// An 8-bit texture `size` texels square, texel i = f(i).
template <int Size>
struct Texture {
  alignas(8) uint8_t bytes[SHAPE_HEADERSIZE + Size * Size] = {};
  template <typename F>
  explicit Texture(F f) {
    SHAPE *s = shape();
    s->settype(SHAPE_TYPE_8);
    s->setwidth(Size);
    s->setheight(Size);
    for (int i = 0; i < Size * Size; ++i) s->data()[i] = uint8_t(f(i));
  }
  SHAPE *shape() { return reinterpret_cast<SHAPE *>(bytes); }
};

// Seventeen palettes; level l maps every texel t to colour(l, t).
struct Ramps {
  std::array<std::array<uint16_t, 256>, kSwRampLevels> palettes{};
  std::array<const uint16_t *, kSwRampLevels> pointers{};
  template <typename F>
  explicit Ramps(F colour) {
    for (int l = 0; l < kSwRampLevels; ++l) {
      for (int t = 0; t < 256; ++t) palettes[l][t] = uint16_t(colour(l, t));
      pointers[l] = palettes[l].data();
    }
  }
  SwShadeRamp ramp() const { return pointers.data(); }
};

class SwRaster : public SwDisplay {
 protected:
  void SetUp() override {
    SwDisplay::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Clear();
  }
  // The work page current, unclipped and cleared.
  void Clear() {
    Fill(Page().window, kBackground);
    WINDOW_resetclip();
  }
  static int Drawn() {
    int n = 0;
    for (uint16_t p : Pixels(Page().window)) n += p != kBackground;
    WINDOW_resetclip();
    return n;
  }
};

TEST(SwSlopes, FloatTrickAndReciprocalArePinned) {
  // dx / dy to the nearest 1/2048 pixel, in 16.16; the exact quotient beyond
  // 2047 pixels per row, where the trick's exponent would change.
  const struct {
    int32_t dx, dy;
    int64_t slope;
  } floats[] = {{0, 5, 0},        {1, 3, 21856},          {-1, 3, -21856},       {-7, 2, -229376},
                {640, 1, 640 << 16}, {3000, 1, 3000 << 16}, {-9000, 2, -4500 << 16}, {5, 0, 0}};
  for (const auto &c : floats) EXPECT_EQ(SwFloatSlope(c.dx, c.dy), c.slope) << c.dx << " / " << c.dy;
  // floor(65536 / dy).
  const struct {
    int32_t dy;
    uint32_t r;
  } reciprocals[] = {{1, 65536}, {2, 32768}, {3, 21845}, {7, 9362}, {480, 136}, {0, 0}};
  for (const auto &c : reciprocals) EXPECT_EQ(SwReciprocal(c.dy), c.r) << c.dy;
}

TEST_F(SwRaster, TrianglesCoverTheRowsTheRulesGive) {
  const struct {
    const char *what;
    SwPoint p[3];
    bool draws;
  } cases[] = {
      {"three points on one row", {{10, 20}, {50, 20}, {30, 20}}, false},
      {"lowest point on row 0", {{10, -20}, {40, -5}, {25, 0}}, false},
      {"lowest point on row 1", {{10, -20}, {40, -5}, {25, 1}}, true},
      {"top row below the last row", {{10, 480}, {40, 500}, {25, 490}}, false},
      {"top row on the last row", {{10, 479}, {40, 500}, {25, 490}}, true},
      {"wholly left of the window", {{-60, 10}, {-20, 40}, {-40, 60}}, false},
      {"wholly right of the window", {{641, 10}, {700, 40}, {660, 60}}, false},
  };
  for (const auto &c : cases) {
    Clear();
    SwFillFlatTriangle(WINDOW_current, c.p, 0xFFFF);
    EXPECT_EQ(Drawn() > 0, c.draws) << c.what;
  }
  // The top vertex alone when it sits on the last row.
  Clear();
  const SwPoint onLast[3] = {{10, 479}, {40, 500}, {25, 490}};
  SwFillFlatTriangle(WINDOW_current, onLast, 0xFFFF);
  EXPECT_EQ(Drawn(), 1);
  EXPECT_EQ(At(10, 479), 0xFFFF);
}

TEST_F(SwRaster, ASpanEndingInsideColumnZeroIsNotDrawn) {
  // The right edge stands on x = 0: every span ends at 0.0, inside column 0.
  const SwPoint atZero[3] = {{-10, 5}, {0, 5}, {0, 15}};
  SwFillFlatTriangle(WINDOW_current, atZero, 0xFFFF);
  EXPECT_EQ(Drawn(), 0);
  // One pixel further right the spans reach column 1, and column 0 is drawn.
  const SwPoint atOne[3] = {{-9, 5}, {1, 5}, {1, 15}};
  SwFillFlatTriangle(WINDOW_current, atOne, 0xFFFF);
  EXPECT_EQ(At(0, 10), 0xFFFF);
  EXPECT_EQ(At(1, 10), 0xFFFF);
  EXPECT_EQ(At(2, 10), kBackground);
}

TEST_F(SwRaster, TwoTrianglesSharingAnEdgeBothDrawIt) {
  const SwPoint quad[4] = {{10, 10}, {60, 10}, {10, 60}, {60, 60}};
  const auto only = [&](int k) {
    Clear();
    SwFillFlatTriangle(WINDOW_current, quad + k, 0xFFFF);
    std::vector<uint16_t> p = Pixels(Page().window);
    WINDOW_resetclip();
    return p;
  };
  const std::vector<uint16_t> first = only(0), second = only(1);
  int shared = 0;
  for (size_t i = 0; i < first.size(); ++i) shared += first[i] != kBackground && second[i] != kBackground;
  EXPECT_GE(shared, 51) << "the diagonal, at least a pixel a row";
  // Together they cover the square without a hole, the later one on top.
  Clear();
  SwFillFlatTriangle(WINDOW_current, quad, 1);
  SwFillFlatTriangle(WINDOW_current, quad + 1, 2);
  for (int y = 10; y <= 60; ++y)
    for (int x = 10; x <= 60; ++x) ASSERT_NE(At(x, y), kBackground) << x << ", " << y;
  EXPECT_EQ(At(35, 35), 2);
  EXPECT_EQ(Drawn(), 51 * 51);
}

TEST_F(SwRaster, RowsAboveTheClipAreSkippedWithTheEdgesAdvanced) {
  // The same triangles, once whole and once under a clip whose top cuts
  // them: below the cut the rows match pixel for pixel, above it nothing.
  const SwPoint shapes[][3] = {{{300, 5}, {20, 90}, {610, 200}},     // top far above the cut, mid below
                               {{300, 5}, {20, 30}, {610, 200}},     // mid above the cut too
                               {{100, -50}, {400, 40}, {250, 300}}};  // top above the window itself
  const Texture<64> texture([](int i) { return (i * 37) & 0xFF; });
  const Ramps ramps([](int l, int t) { return (l << 11) | t; });
  const SwTexCoord coords[3] = {{0, 0}, {63 << 16, 0}, {0, 63 << 16}};
  const int32_t shades[3] = {0, 7 << 16, 15 << 16};
  for (const auto &p : shapes)
    for (int filler = 0; filler < 2; ++filler) {
      const auto draw = [&] {
        if (filler == 0)
          SwFillFlatTriangle(WINDOW_current, p, 0x7BEF);
        else
          SwFillShadedTexturedTriangle(WINDOW_current, p, shades, const_cast<Texture<64> &>(texture).shape(), coords,
                                       ramps.ramp(), false);
      };
      Clear();
      draw();
      const std::vector<uint16_t> whole = Pixels(Page().window);
      Clear();
      WINDOW_setclip(0, 60, 640, 480);
      draw();
      const std::vector<uint16_t> cut = Pixels(Page().window);
      for (size_t i = 0; i < whole.size(); ++i) {
        const bool above = i < 60 * 640;
        ASSERT_EQ(cut[i], above ? kBackground : whole[i]) << "filler " << filler << " pixel " << i % 640 << ", " << i / 640;
      }
    }
}

TEST_F(SwRaster, AFlatBottomedTriangleEndsOnItsBottomRow) {
  // The third edge (mid to bottom) has no height: the last row is the base.
  const SwPoint p[3] = {{30, 5}, {10, 25}, {50, 25}};
  SwFillFlatTriangle(WINDOW_current, p, 0xFFFF);
  for (int x = 10; x <= 50; ++x) EXPECT_EQ(At(x, 25), 0xFFFF) << x;
  EXPECT_EQ(At(30, 26), kBackground);
  EXPECT_EQ(At(30, 5), 0xFFFF);
  EXPECT_EQ(At(30, 4), kBackground);
}

TEST_F(SwRaster, NoiseRectanglesIncludeTheirLastRowAndColumn) {
  const Texture<64> texture([](int) { return 1; });
  std::array<uint16_t, 256> palette{};
  palette.fill(0xFFFF);
  SHAPE *t = const_cast<Texture<64> &>(texture).shape();
  const struct {
    int32_t x0, y0, x1, y1;
    int drawn;
  } cases[] = {{10, 10, 12, 11, 6},      {10, 20, 30, 20, 0},     {10, -5, 12, 0, 0}, {10, 479, 12, 490, 3},
               {10, 480, 12, 490, 0},    {640, 10, 700, 12, 0},   {-5, 10, 0, 12, 0}, {-5, 10, 1, 12, 6},
               {630, 470, 700, 900, 100}};
  for (const auto &c : cases) {
    Clear();
    SwFillNoiseRect(WINDOW_current, c.x0, c.y0, c.x1, c.y1, t, palette.data());
    EXPECT_EQ(Drawn(), c.drawn) << c.x0 << ", " << c.y0 << " - " << c.x1 << ", " << c.y1;
  }
}

TEST_F(SwRaster, NoiseRepeatsWithTheRandomIndexAndDiffersWithAnother) {
  const Texture<64> texture([](int i) { return (i * 131 + (i >> 6) * 7) & 0xFF; });
  std::array<uint16_t, 256> palette{};
  for (int i = 0; i < 256; ++i) palette[size_t(i)] = uint16_t(i * 257);
  const Ramps ramps([](int l, int t) { return (l << 12) ^ (t * 3); });
  const SwPoint p[3] = {{20, 10}, {600, 60}, {200, 400}};
  const int32_t shades[3] = {0, 8 << 16, 3 << 16};
  SHAPE *t = const_cast<Texture<64> &>(texture).shape();
  const auto frame = [&](uint8_t index, int filler) {
    Clear();
    gRandomIndex = index;
    if (filler == 0) SwFillNoiseTriangle(WINDOW_current, p, t, palette.data());
    if (filler == 1) SwFillShadedNoiseTriangle(WINDOW_current, p, shades, t, ramps.ramp(), true);
    if (filler == 2) SwFillNoiseRect(WINDOW_current, 5, 5, 600, 400, t, palette.data());
    std::vector<uint16_t> out = Pixels(Page().window);
    WINDOW_resetclip();
    return out;
  };
  for (int filler = 0; filler < 3; ++filler) {
    const std::vector<uint16_t> a = frame(37, filler);
    EXPECT_EQ(frame(37, filler), a) << "filler " << filler;
    EXPECT_NE(frame(38, filler), a) << "filler " << filler;
  }
}

TEST_F(SwRaster, DitherStartsAQuarterShadeLowerButNotBelowZero) {
  // One colour per level whatever the texel: a pixel shows level 1 exactly
  // when shade 0.75 plus its draw d x 128 / 65536 reaches 1.0 (d >= 128).
  const Ramps ramps([](int l, int) { return 0x0100 * (l + 1); });
  const Texture<64> texture([](int i) { return i & 0xFF; });
  SHAPE *t = const_cast<Texture<64> &>(texture).shape();
  const SwTexCoord coords[3] = {{0, 0}, {63 << 16, 0}, {0, 63 << 16}};
  const SwPoint p[3] = {{10, 10}, {90, 10}, {10, 50}};
  for (int filler = 0; filler < 2; ++filler)
    for (int32_t level : {0, 1}) {
      const int32_t shades[3] = {level << 16, level << 16, level << 16};
      Clear();
      gRandomIndex = 37;
      if (filler == 0)
        SwFillShadedTexturedTriangle(WINDOW_current, p, shades, t, coords, ramps.ramp(), true);
      else
        SwFillShadedNoiseTriangle(WINDOW_current, p, shades, t, ramps.ramp(), true);
      // The draws in raster order: the shaded noise fill takes one first in
      // every span.
      uint8_t index = 37;
      int pixels = 0, raised = 0;
      for (int y = 0; y < 60; ++y) {
        bool spanStarted = false;
        for (int x = 0; x < 100; ++x) {
          const uint16_t px = At(x, y);
          if (px == kBackground) continue;
          if (filler == 1 && !spanStarted) ++index, spanStarted = true;
          const uint8_t d = gRandomTable[index++];
          const int expected = level == 0 ? 0 : (d >= 128 ? 1 : 0);
          ASSERT_EQ(px, 0x0100 * (expected + 1)) << "filler " << filler << " level " << level << " at " << x << ", " << y;
          ++pixels, raised += expected;
        }
      }
      EXPECT_GT(pixels, 1000);
      if (level == 1) {
        EXPECT_GT(raised, pixels / 4);
        EXPECT_LT(raised, pixels * 3 / 4);
      }
    }
}

// Every dithered pixel is a quarter shade lower before its draw, so a span
// that falls toward shade 0 reaches 0 a quarter shade early and stays on it.
TEST_F(SwRaster, ADitheredSpanFallingToShadeZeroStaysOnTheRamp) {
  const Ramps ramps([](int l, int) { return 0x0100 * (l + 1); });
  const Texture<64> texture([](int i) { return i & 0xFF; });
  SHAPE *t = const_cast<Texture<64> &>(texture).shape();
  const SwTexCoord coords[3] = {{0, 0}, {63 << 16, 0}, {0, 63 << 16}};
  const SwPoint p[3] = {{10, 10}, {300, 10}, {10, 200}};
  const int32_t shades[3] = {1 << 16, 0, 0};
  for (int filler = 0; filler < 2; ++filler) {
    Clear();
    gRandomIndex = 37;
    if (filler == 0)
      SwFillShadedTexturedTriangle(WINDOW_current, p, shades, t, coords, ramps.ramp(), true);
    else
      SwFillShadedNoiseTriangle(WINDOW_current, p, shades, t, ramps.ramp(), true);
    int levels[2] = {};
    for (uint16_t px : Pixels(Page().window))
      if (px != kBackground) {
        ASSERT_TRUE(px == 0x0100 || px == 0x0200) << px;
        ++levels[px >> 9];
      }
    EXPECT_GT(levels[0], levels[1]) << "filler " << filler;
    EXPECT_GT(levels[1], 0) << "filler " << filler;
    WINDOW_resetclip();
  }
}

TEST_F(SwRaster, TheOverlayModeDarkensUnder253And254Only) {
  const SwPoint p[3] = {{0, 0}, {120, 0}, {0, 120}};
  const SwTexCoord coords[3] = {{0, 0}, {15 << 16, 0}, {0, 15 << 16}};
  for (const int texel : {0, 1, 100, 252, 253, 254, 255}) {
    const Texture<16> texture([&](int) { return texel; });
    for (const uint16_t under : {uint16_t(0xFFFF), uint16_t(0x8410), uint16_t(0x07E0)}) {
      Fill(Page().window, under);
      WINDOW_resetclip();
      SwFillTexturedTriangle(WINDOW_current, p, const_cast<Texture<16> &>(texture).shape(), coords, nullptr);
      uint16_t expected = under;
      if (texel == 254) expected = uint16_t(under - ((under >> 2) & 0x39E7));
      if (texel == 253) expected = uint16_t(under - ((under >> 3) & 0x18E3));
      EXPECT_EQ(At(10, 10), expected) << "texel " << texel << " over " << under;
      EXPECT_EQ(At(200, 200), under);
    }
  }
}

TEST_F(SwRaster, TheDarkeningFillTakesAQuarterOfEachChannel) {
  Fill(Page().window, 0xFFFF);
  WINDOW_resetclip();
  const SwPoint p[3] = {{0, 0}, {100, 0}, {0, 100}};
  SwDarkenTriangle(WINDOW_current, p);
  EXPECT_EQ(At(10, 10), uint16_t(0xFFFF - (0xFFFF >> 2 & 0x39E7)));
  EXPECT_EQ(At(10, 10), 0xC618);
  EXPECT_EQ(At(200, 200), 0xFFFF);
}

TEST_F(SwRaster, TexturesOtherThan8BitSquaresAreNotDrawn) {
  Texture<16> wide([](int) { return 1; });
  wide.shape()->setwidth(24);
  Texture<16> shallow([](int) { return 1; });
  shallow.shape()->setheight(8);
  Texture<16> deep([](int) { return 1; });
  deep.shape()->settype(SHAPE_TYPE_565);
  std::array<uint16_t, 256> palette{};
  palette.fill(0xFFFF);
  const SwPoint p[3] = {{0, 0}, {100, 0}, {0, 100}};
  for (SHAPE *s : {wide.shape(), shallow.shape(), deep.shape()}) {
    EXPECT_FALSE(SwIsFillTexture(s));
    SwFillNoiseTriangle(WINDOW_current, p, s, palette.data());
    SwFillNoiseRect(WINDOW_current, 0, 0, 50, 50, s, palette.data());
  }
  EXPECT_EQ(Drawn(), 0);
}

}  // namespace
