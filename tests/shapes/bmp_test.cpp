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

// Every depth, header, row order and coding of the data tool's set gives its
// colours; so do small files written by hand apart from that writer.
TEST_F(BmpTest, EveryKindOfPictureGivesItsColours) {
  for (const BmpSample &sample : BmpSampleSet()) {
    int w = 0, h = 0;
    EXPECT_EQ(Decode(sample.bytes, &w, &h), sample.argb) << sample.name;
    EXPECT_EQ(w, sample.width);
    EXPECT_EQ(h, sample.height);
  }
  constexpr uint32_t kBlack = 0xFF000000, kWhite = 0xFFFFFFFF, kNone = 0;
  auto rgb = [](int r, int g, int b) { return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); };
  auto nibble = [&](int i) { return rgb(i * 16, 255 - i * 16, i); };
  auto entry = [&](int i) { return rgb(i, 255 - i, i / 2); };
  const struct {
    const char *name;
    std::vector<uint32_t> want;  // top row first
  } cases[] = {
      {"mono.bmp", {kBlack, kWhite, kBlack, kWhite, kWhite, kBlack}},
      {"rle4.bmp", {nibble(7), nibble(7), nibble(7), nibble(7), nibble(7),
                    nibble(1), nibble(2), nibble(1), nibble(3), nibble(4)}},
      // The offset escape skips the bottom row's last two pixels and the
      // middle row: they stay transparent.
      {"rle8delta.bmp", {entry(9), entry(8), entry(7), entry(6), kNone, kNone, kNone, kNone,
                         entry(5), entry(5), kNone, kNone}},
  };
  for (const auto &c : cases) EXPECT_EQ(Decode(Fixture(c.name)), c.want) << c.name;
}

TEST_F(BmpTest, UnsupportedDepthsAndCodingsAreRefused) {
  BmpSpec s;
  s.width = 4;
  s.height = 2;
  s.bits = 8;
  s.palette = SamplePalette();
  s.pixels.assign(8, 3);
  const Bytes good = WriteBmp(s);
  ASSERT_FALSE(Decode(good).empty());
  auto put16 = [](Bytes b, size_t at, uint16_t v) {
    std::memcpy(b.data() + at, &v, 2);
    return b;
  };
  auto put32 = [](Bytes b, size_t at, uint32_t v) {
    std::memcpy(b.data() + at, &v, 4);
    return b;
  };
  const struct {
    const char *what;
    Bytes file;
  } cases[] = {
      {"2 bits", put16(good, 28, 2)},
      {"7 bits", put16(good, 28, 7)},
      {"64 bits", put16(good, 28, 64)},
      {"JPEG inside", put32(good, 30, 4)},
      {"PNG inside", put32(good, 30, 5)},
      {"RLE4 on 8 bits", put32(good, 30, 2)},
      {"1 bit with runs", put32(put16(good, 28, 1), 30, 1)},
  };
  for (const auto &c : cases) EXPECT_TRUE(Decode(c.file).empty()) << c.what;
}

// A mutated picture is refused, or decodes to the size its header now
// says, never larger than its bytes can describe; pixel bytes alone changed
// in an uncompressed picture change colours, never the outcome.
TEST_F(BmpTest, MutatedSamplePicturesNeverReadOutside) {
  std::mt19937 random(105);
  int decoded = 0, refused = 0;
  for (const ArtFile &a : SampleArtFiles()) {
    if (a.name.find(".bmp") == std::string::npos) continue;
    const Bytes &original = a.bytes;
    uint32_t offBits;
    std::memcpy(&offBits, original.data() + 10, 4);
    uint32_t compression = 0, header;
    std::memcpy(&header, original.data() + 14, 4);
    if (header != 12) std::memcpy(&compression, original.data() + 30, 4);
    for (int round = 0; round < 200; ++round) {
      Bytes m = original;
      const bool pixelsOnly = round % 10 == 4 && compression == 0 && offBits < m.size();
      const size_t span = pixelsOnly ? m.size() - offBits : std::min<size_t>(m.size(), round % 2 ? 70 : m.size());
      for (int k = 0; k < 1 + round % 3; ++k) m[(pixelsOnly ? offBits : 0) + random() % span] = uint8_t(random());
      if (round % 10 == 9) m.resize(random() % m.size());
      int w = 0, h = 0;
      const std::vector<uint32_t> px = Decode(m, &w, &h);
      if (pixelsOnly) {
        EXPECT_FALSE(px.empty()) << a.name << " round " << round;
      }
      if (px.empty()) {
        ++refused;
        continue;
      }
      ++decoded;
      int32_t width, height;
      std::memcpy(&header, m.data() + 14, 4);
      if (header == 12) {
        uint16_t w16, h16;
        std::memcpy(&w16, m.data() + 18, 2);
        std::memcpy(&h16, m.data() + 20, 2);
        width = w16, height = h16;
      } else {
        std::memcpy(&width, m.data() + 18, 4);
        std::memcpy(&height, m.data() + 22, 4);
      }
      EXPECT_EQ(w, width) << a.name;
      EXPECT_EQ(h, height < 0 ? -height : height) << a.name;
      EXPECT_LE(uint64_t(w) * uint64_t(h), uint64_t(m.size()) * 128) << a.name;
    }
  }
  EXPECT_GT(decoded, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace shapes_test
