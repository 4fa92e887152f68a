// BMP pictures: row orders, depths, bit fields, run lengths, the alpha mask,
// and pictures that lie.
#include <random>

#include "gfx/shapes/bmp_reader.h"
#include "gfx/shapes/shape_file.h"
#include "shapes_fixture.h"

namespace shapes_test {
namespace {

class BmpTest : public ShapesTest {
 protected:
  // Decodes bytes as a loaded file; the shape's pixels, empty for 0.
  std::vector<uint32_t> Decode(const Bytes &file, int *w = nullptr, int *h = nullptr) {
    JW_Handle in = JW_MemNewHandle(uint32_t(file.size()), 0);
    std::memcpy(JW_MemLockHandle(in), file.data(), file.size());
    JW_MemUnlockHandle(in);
    JW_Handle out = BmpDecode(in);
    if (!out) return {};
    auto *s = static_cast<SHAPE *>(JW_MemLockHandle(out));
    EXPECT_EQ(s->type(), SHAPE_TYPE_8888);
    if (w) *w = s->width();
    if (h) *h = s->height();
    std::vector<uint32_t> px(size_t(s->width()) * s->height());
    std::memcpy(px.data(), s->data(), px.size() * 4);
    JW_MemUnlockHandle(out);
    JW_MemDisposeHandle(out);
    return px;
  }
};

TEST_F(BmpTest, RowOrdersDepthsAndRuns) {
  BmpSpec two;
  two.width = two.height = 2;
  two.pixels = {0x112233, 0x445566, 0x778899, 0xAABBCC};  // top row first
  BmpSpec top = two;
  top.topDown = true;
  BmpSpec core = two;
  core.header = 12;
  const std::vector<uint32_t> want = {0xFF112233, 0xFF445566, 0xFF778899, 0xFFAABBCC};
  for (const BmpSpec &s : {two, top, core}) EXPECT_EQ(Decode(WriteBmp(s)), want);

  BmpSpec white;  // 16 bits without bit fields: 5-5-5
  white.width = white.height = 1;
  white.bits = 16;
  white.pixels = {0x7FFF};
  EXPECT_EQ(Decode(WriteBmp(white)), std::vector<uint32_t>{0xFFFFFFFF});

  BmpSpec runs;  // RLE8 with repeated and absolute runs
  runs.width = 7;
  runs.height = 2;
  runs.bits = 8;
  runs.rle = true;
  runs.palette = SamplePalette();
  runs.pixels = {3, 3, 3, 9, 8, 7, 6, 1, 2, 1, 2, 5, 5, 5};
  std::vector<uint32_t> colours;
  for (uint32_t i : runs.pixels) colours.push_back(0xFF000000 | SamplePaletteEntry(int(i)));
  EXPECT_EQ(Decode(WriteBmp(runs)), colours);

  Bytes ba = WriteBmp(two);
  ba[1] = 'A';
  EXPECT_TRUE(Decode(ba).empty());
}

TEST_F(BmpTest, AlphaFromTheFileThenFromTheMask) {
  BmpSpec s;
  s.width = 3;
  s.height = 2;
  s.bits = 32;
  s.header = 108;
  s.bitFields = true;
  s.redMask = 0xFF0000, s.greenMask = 0xFF00, s.blueMask = 0xFF, s.alphaMask = 0xFF000000;
  s.pixels = {0x10203040, 0x20203040, 0x30203040, 0x40203040, 0x50203040, 0x60203040};
  EXPECT_EQ(Decode(WriteBmp(s)), s.pixels);  // the file's alpha kept
  Write("a.bmp", WriteBmp(s));
  Write("amask.bmp", AlphaMaskBmp());
  JW_Handle h = LoadBmpShape(&spec_, "a.bmp", 0, kBmpAlphaMask);
  ASSERT_NE(h, 0u);
  auto *shape = static_cast<SHAPE *>(JW_MemLockHandle(h));
  uint32_t px[6];
  std::memcpy(px, shape->data(), sizeof px);
  JW_MemUnlockHandle(h);
  JW_MemDisposeHandle(h);
  // The mask is sampled at rows 52 (top row) and 0 (bottom row), columns 0,
  // 35 and 70: its corners and edges are 0, its middle opaque.
  const uint32_t want[6] = {0x00203040, 0xFF203040, 0xFF203040, 0x00203040, 0x00203040, 0x00203040};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(px[i], want[i]) << i;
}

TEST_F(BmpTest, LyingPicturesGiveNothing) {
  BmpSpec s;
  s.width = 4;
  s.height = 3;
  for (int i = 0; i < 12; ++i) s.pixels.push_back(uint32_t(i));
  const Bytes good = WriteBmp(s);
  auto put32 = [](Bytes b, size_t at, uint32_t v) {
    std::memcpy(b.data() + at, &v, 4);
    return b;
  };
  BmpSpec runs;
  runs.width = 4;
  runs.height = 1;
  runs.bits = 8;
  runs.rle = true;
  runs.palette = SamplePalette();
  runs.pixels = {1, 1, 1, 1};
  Bytes longRun = WriteBmp(runs);
  longRun[longRun.size() - 6] = 200;  // a run of 200 in a row of 4: cut at the row's end
  EXPECT_EQ(Decode(longRun).size(), 4u);
  const Bytes cases[] = {
      put32(good, 18, 20000),                        // wider than the largest shape
      put32(good, 22, uint32_t(-9000)),              // taller, top down
      put32(put32(good, 18, 16384), 22, 8192),       // largest size, but no pixels for it
      put32(good, 10, 0x7FFFFFF0),                   // pixel data past the end
      Bytes(good.begin(), good.end() - 5),           // last row cut short
      Bytes(good.begin(), good.begin() + 30),        // header cut short
      Bytes(longRun.begin(), longRun.end() - 8),     // runs run out
      put32(put32(longRun, 18, 16384), 22, 8192),    // a few runs for 128 M pixels
  };
  for (const Bytes &b : cases) EXPECT_TRUE(Decode(b).empty());
}

TEST_F(BmpTest, MutatedSamplePicturesNeverReadOutside) {
  std::mt19937 random(105);
  for (const ArtFile &a : SampleArtFiles()) {
    if (a.name.find(".bmp") == std::string::npos) continue;
    for (int round = 0; round < 200; ++round) {
      Bytes m = a.bytes;
      for (int k = 0; k < 1 + round % 3; ++k) m[random() % std::min<size_t>(m.size(), round % 2 ? 70 : m.size())] = uint8_t(random());
      if (round % 10 == 9) m.resize(random() % m.size());
      Decode(m);
    }
  }
}

}  // namespace
}  // namespace shapes_test
