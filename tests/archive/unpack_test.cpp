// Packed data: hand-made vectors for each decoder, round trips through the
// data tool's packers, and corrupt or hostile streams that must fail cleanly.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pack/pack.h"
#include "samples.h"
#include "sys/archive/unpack.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds bytes from a string of '0'/'1' (spaces ignored), padded with zero
// bits to a whole byte and then with two zero bytes, as a packer would.
Bytes Bits(const std::string &bits) {
  Bytes out;
  uint8_t acc = 0;
  int used = 0;
  for (const char c : bits) {
    if (c != '0' && c != '1') continue;
    acc = static_cast<uint8_t>((acc << 1) | (c == '1'));
    if (++used == 8) {
      out.push_back(acc);
      acc = 0;
      used = 0;
    }
  }
  if (used != 0) out.push_back(static_cast<uint8_t>(acc << (8 - used)));
  out.push_back(0);
  out.push_back(0);
  return out;
}

Bytes Cat(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Decodes into a destination of exactly UNPACK_destsize bytes pre-filled with
// 0xEE; returns the result and the destination.
uint32_t Decode(const Bytes &packed, Bytes &out) {
  const uint32_t u = unpackedsize(packed.data(), packed.size());
  out.assign(UNPACK_destsize(u), 0xEE);
  return unpackdata(packed.data(), packed.size(), out.data(), out.size());
}

// ---- hand vectors ----------------------------------------------------------

TEST(Unpack, Lz_DistanceOneRepeatsAndLeavesSlackAlone) {
  // 'A' as one literal of a copy command (length 10, distance 1), then end.
  const Bytes packed{0x10, 0xFB, 0, 0, 11, 0x1D, 0x00, 'A', 0xFC};
  Bytes out;
  ASSERT_EQ(Decode(packed, out), 11u);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 11), Bytes(11, 'A'));
  EXPECT_EQ(Bytes(out.begin() + 11, out.end()), Bytes(out.size() - 11, 0xEE));
}

TEST(Unpack, Lz_AllCommandForms) {
  // "abcd" as a run of four literals, then copies of each form, then the
  // end with two literals.
  Bytes packed{0x10, 0xFB, 0, 0, 0};
  const Bytes body{
      0xE0, 'a', 'b', 'c', 'd',  // 4 literals
      0x04, 0x03,                // 2-byte: copy 4 from 4 back
      0x81, 0x40, 0x07, 'x',     // 3-byte: 1 literal, copy 5 from 8 back
      0xC0, 0x00, 0x0D, 0x01,    // 4-byte: copy 6 from 14 back
      0xFE, 'y', 'z'};           // end with 2 literals
  packed = Cat(packed, body);
  const std::string want = "abcdabcdxbcdababcdabyz";
  packed[4] = static_cast<uint8_t>(want.size());
  Bytes out;
  ASSERT_EQ(Decode(packed, out), want.size());
  EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<long>(want.size())), want);
}

TEST(Unpack, Lz_FarAndLongCopies) {
  // "wxyz", then 'a' repeated by 4-byte copies of length 1028 (distance 1),
  // then a copy of 4 from the very start, which lies 66,000 or more back:
  // the top distance bit (b0 & 0x10) and the top length bits (b0 & 0x0C).
  Bytes body{0xE0, 'w', 'x', 'y', 'z'};
  size_t out = 4;
  // 1 literal, then copy 1028 (length bits 8-9 = 3, b3 = 0xFF) from 1 back.
  body.insert(body.end(), {0xCD, 0x00, 0x00, 0xFF, 'a'});
  out += 1 + 1028;
  while (out < 66000) {
    body.insert(body.end(), {0xCC, 0x00, 0x00, 0xFF});  // copy 1028 from 1 back
    out += 1028;
  }
  const size_t d = out - 1;  // stored distance - 1: back to the 'w'; copy 5
  body.insert(body.end(), {static_cast<uint8_t>(0xC0 | ((d >> 16) << 4)),
                           static_cast<uint8_t>(d >> 8), static_cast<uint8_t>(d), 0x00});
  out += 5;
  body.push_back(0xFC);
  Bytes packed{0x10, 0xFB, static_cast<uint8_t>(out >> 16), static_cast<uint8_t>(out >> 8),
               static_cast<uint8_t>(out)};
  packed = Cat(packed, body);
  Bytes got;
  ASSERT_GT(d, 65536u);
  ASSERT_EQ(Decode(packed, got), out);
  EXPECT_EQ(std::string(got.begin(), got.begin() + 4), "wxyz");
  EXPECT_EQ(std::count(got.begin() + 4, got.begin() + static_cast<long>(out) - 5, 'a'),
            static_cast<long>(out) - 9);
  EXPECT_EQ(std::string(got.begin() + static_cast<long>(out) - 5, got.begin() + static_cast<long>(out)),
            "wxyza");
}

TEST(Unpack, Blocks_ColourRule) {
  struct Case {
    uint16_t c0, c1;
    uint16_t want[4];  // colour of index 0..3
  };
  const Case cases[] = {
      {0x1234, 0x1234, {0x1234, 0x1234, 0x1234, 0x0000}},  // c0 = c1
      {0xFFFF, 0x0000, {0xFFFF, 0x0000, 0xA534, 0x52AA}},  // two thirds / one third
      {0x0842, 0x1084, {0x0842, 0x1084, 0x0863, 0x0000}},  // c0 < c1: half and black
  };
  for (const Case &c : cases) {
    // A 4 x 4 image: each row holds indices 0, 1, 2, 3.
    const Bytes packed{0x18, 0xFB, 0, 0, 32, 0, 0, 4,
                       static_cast<uint8_t>(c.c0), static_cast<uint8_t>(c.c0 >> 8),
                       static_cast<uint8_t>(c.c1), static_cast<uint8_t>(c.c1 >> 8),
                       0xE4, 0xE4, 0xE4, 0xE4};
    Bytes out;
    ASSERT_EQ(Decode(packed, out), 32u);
    for (int px = 0; px < 16; ++px) {
      const uint16_t got = static_cast<uint16_t>(out[2 * px] | (out[2 * px + 1] << 8));
      EXPECT_EQ(got, c.want[px % 4]) << std::hex << c.c0 << " " << c.c1 << " pixel " << px;
    }
    EXPECT_EQ(out[32], 0xEE);
  }
}

TEST(Unpack, Blocks_RowMajorAcrossBlocks) {
  // 8 x 4 image: left block all c0 = 0x0001, right block all c1 = 0x0002.
  const Bytes packed{0x18, 0xFB, 0, 0, 64, 0, 0, 8,
                     0x01, 0, 0x01, 0, 0, 0, 0, 0,
                     0x02, 0, 0x02, 0, 0, 0, 0, 0};
  Bytes out;
  ASSERT_EQ(Decode(packed, out), 64u);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(out[(y * 8 + x) * 2], x < 4 ? 1 : 2) << x << "," << y;
    }
  }
}

TEST(Unpack, Pairs_NestingEscapeAndEarlyEnd) {
  struct Case {
    const char *name;
    Bytes stream;  // after the 5-byte header
    uint32_t size;
    std::string want;
  };
  const Case cases[] = {
      // Pair 0x80 = "ab"; 0x81 = (0x80, 0x80); escape 0xFF.
      {"nested", {0xFF, 2, 0x80, 'a', 'b', 0x81, 0x80, 0x80, 0x81, 'c', 0x80, 0xFF, 0}, 7,
       "ababcab"},
      // The escape writes the next byte as it is, even a pair code or itself.
      {"escaped", {0xFF, 1, 0x80, 'a', 'b', 0xFF, 0x80, 0xFF, 0xFF, 0xFF, 0}, 2,
       "\x80\xFF"},
      // Escape + 0 ends the data before the unpacked size is reached.
      {"early end", {0xFF, 1, 0x80, 'a', 'b', 0x80, 'c', 0xFF, 0}, 10, "abc"},
  };
  for (const Case &c : cases) {
    const Bytes packed = Cat({0x46, 0xFB, 0, 0, static_cast<uint8_t>(c.size)}, c.stream);
    Bytes out;
    ASSERT_EQ(Decode(packed, out), c.size) << c.name;
    EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<long>(c.want.size())), c.want)
        << c.name;
    EXPECT_EQ(out[c.want.size()], 0xEE) << c.name;
  }
  // The flagged form 0x47 0xFB carries three more header bytes.
  const Bytes flagged{0x47, 0xFB, 9, 9, 9, 0, 0, 2, 0xFF, 0, 'h', 'i', 0xFF, 0};
  EXPECT_EQ(unpackedsize(flagged.data(), flagged.size()), 2u);
  Bytes out;
  ASSERT_EQ(Decode(flagged, out), 2u);
  EXPECT_EQ(out[0], 'h');
  EXPECT_EQ(out[1], 'i');
}

TEST(Unpack, Runs_ControlsAndNibbles) {
  struct Case {
    const char *name;
    Bytes stream;
    Bytes want;
  };
  const Case cases[] = {
      {"nibbles", {0xC3, 0x12, 0x34}, {0x12, 0x13, 0x14}},
      {"nibbles even", {0xC4, 0xA0, 0x12, 0x30}, {0xA0, 0xA1, 0xA2, 0xA3}},
      {"nibble count 0 writes h", {0xC0, 0x77, 0x01, 'q'}, {0x77, 'q'}},
      {"literals", {0x03, 'a', 'b', 'c'}, {'a', 'b', 'c'}},
      {"fill starts at 0", {0x82}, {0, 0}},
      {"new fill then current", {0x42, 0x55, 0x81, 0x01, 'z'}, {0x55, 0x55, 0x55, 'z'}},
  };
  for (const Case &c : cases) {
    // Control n = 0 with nibbles writes one byte that no count accounts for,
    // so that case says its size without it.
    const uint8_t size = static_cast<uint8_t>(std::string(c.name) == "nibble count 0 writes h"
                                                  ? c.want.size() - 1
                                                  : c.want.size());
    const Bytes packed = Cat({0x4A, 0xFB, 0, 0, size}, c.stream);
    Bytes out;
    ASSERT_EQ(Decode(packed, out), size) << c.name;
    EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<long>(c.want.size())), c.want)
        << c.name;
  }
}

TEST(Unpack, Huffman_HandStreams) {
  struct Case {
    const char *name;
    Bytes header;
    std::string bits;
    Bytes want;
  };
  // Escape 0x00 and one more symbol, both of length 1: counts "110" (2),
  // symbols "100" (0x00) then a step. Runs after the escape use the numbers
  // 4 = 01000, 11 = 01111, 12 = 0010000; 0 = 100 then a bit.
  Bytes ones(28, 0x04);
  ones.push_back(0x00);
  const Case cases[] = {
      {"numbers",
       {0x30, 0xFB, 0, 0, 29},
       "00000000 110 100 111 "            // escape, counts, symbols 0x00 and 0x04 (3 = 111)
       "1 0 01000 0 01111 0 0010000 "     // 0x04, runs of 4, 11 and 12
       "0 100 0 00000000 "                // the escape's own value, raw
       "0 100 1",                         // end
       ones},
      {"one running sum",
       {0x32, 0xFB, 0, 0, 3},
       "00000000 110 100 100 1 0 110 0 100 1",  // 1, run 2 -> 1 1 1
       {1, 2, 3}},
      {"two running sums",
       {0x34, 0xFB, 0, 0, 3},
       "00000000 110 100 100 1 0 100 0 00000000 0 101 0 100 1",  // 1, raw 0, run 1
       {1, 2, 3}},
      {"marker 2 never sums",
       {0x32, '2', 0, 0, 3},
       "00000000 110 100 100 1 0 110 0 100 1",
       {1, 1, 1}},
      {"flagged header",
       {0x31, 0xFB, 7, 7, 7, 0, 0, 3},
       "00000000 110 100 100 1 0 110 0 100 1",
       {1, 1, 1}},
  };
  for (const Case &c : cases) {
    const Bytes packed = Cat(c.header, Bits(c.bits));
    Bytes out;
    ASSERT_EQ(Decode(packed, out), c.want.size()) << c.name;
    EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<long>(c.want.size())), c.want)
        << c.name;
  }
}

TEST(Unpack, Huffman_LongCodes) {
  // Lengths 1, 2, ..., 9, 9: symbols 0x00 (escape) .. 0x09, codes longer
  // than the first-level table for the last two.
  std::string bits = "00000000 ";
  for (int len = 1; len <= 8; ++len) bits += "101 ";  // one code of each length
  bits += "110 ";                                     // two codes of length 9
  for (int i = 0; i < 10; ++i) bits += "100 ";        // symbols 0x00, 0x01, ... 0x09
  // Data: 0x07 (length 8: 11111110), 0x08 and 0x09 (length 9: 111111110,
  // 111111111), 0x01 (length 2: 10), then the end (escape, length 1: 0).
  bits += "11111110 111111110 111111111 10 0 100 1";
  const Bytes packed = Cat({0x30, 0xFB, 0, 0, 4}, Bits(bits));
  Bytes out;
  ASSERT_EQ(Decode(packed, out), 4u);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), (Bytes{0x07, 0x08, 0x09, 0x01}));
}

TEST(Unpack, HeaderRecognition) {
  struct Case {
    Bytes header;
    uint32_t size;
  };
  const Case cases[] = {
      {{0x10, 0xFB, 0x01, 0x02, 0x03}, 0x010203},
      {{0x11, 0xFB, 9, 9, 9, 0x00, 0x00, 0x05}, 5},   // flag: size at offset 5
      {{0x19, 0xFB, 0x00, 0x00, 0x20}, 0x20},         // 0x18 keeps offset 2
      {{0x4B, '2', 0x00, 0x01, 0x00}, 0x100},         // 0x4A keeps offset 2
      {{0x47, '2', 0x00, 0x00, 0x07}, 7},             // 0x46 extra field only with 0xFB
      {{0x10, 0xFA, 0x00, 0x00, 0x05}, 0},            // wrong marker
      {{0x20, 0xFB, 0x00, 0x00, 0x05}, 0},            // unknown method
      {{0x36, 0xFB, 0x00, 0x00, 0x05}, 0},
      {{0x10, 0xFB, 0x00, 0x00}, 0},                  // too short
      {{0x11, 0xFB, 9, 9, 9, 0x00, 0x00}, 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(unpackedsize(c.header.data(), c.header.size()), c.size);
  }
  // Data that are not packed: 0 and nothing written.
  const Bytes plain{'h', 'e', 'l', 'l', 'o', ' ', 'w'};
  Bytes out(16, 0xEE);
  EXPECT_EQ(unpackdata(plain.data(), plain.size(), out.data(), out.size()), 0u);
  EXPECT_EQ(out, Bytes(16, 0xEE));
}

// ---- round trips -------------------------------------------------------------

TEST(Unpack, LosslessMethodsRoundTrip) {
  using archive_test::ImageLike;
  using archive_test::Random;
  using archive_test::RunHeavy;
  using archive_test::TextLike;
  const std::vector<std::pair<const char *, Bytes>> samples = {
      {"text", TextLike(40000)},    {"random", Random(20000)},
      {"runs", RunHeavy(40000)},    {"image", ImageLike(40000)},
      {"one byte", Bytes{0x42}},    {"all values", [] {
         Bytes b(256 * 3);
         for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 7);
         return b;
       }()},
      {"long run", Bytes(5000, 0)},
  };
  for (const uint8_t method : {0x10, 0x30, 0x32, 0x34, 0x46, 0x4A}) {
    for (const auto &[name, data] : samples) {
      const Bytes packed = PackData(method, data);
      ASSERT_FALSE(packed.empty()) << std::hex << int{method} << " " << name;
      EXPECT_EQ(unpackedsize(packed.data(), packed.size()), data.size());
      Bytes out;
      ASSERT_EQ(Decode(packed, out), data.size()) << std::hex << int{method} << " " << name;
      EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()))
          << std::hex << int{method} << " " << name;
      if (method != 0x4A) {
        EXPECT_TRUE(std::all_of(out.begin() + static_cast<long>(data.size()), out.end(),
                                [](uint8_t b) { return b == 0xEE; }))
            << std::hex << int{method} << " " << name;
      }
      // Runs and nibbles do nothing for text, and pair substitution needs
      // byte values the data leave free (the runs sample uses all 256).
      if ((std::string(name) == "runs" && method != 0x46) ||
          (std::string(name) == "text" && method != 0x4A)) {
        EXPECT_LT(packed.size(), data.size()) << std::hex << int{method} << " " << name;
      }
    }
  }
}

// Random bytes in which 0x5A comes only as a byte followed by a run of it,
// every 500 bytes: the rarest value, so the escape's own, it goes raw each
// time, and the run behind it repeats the raw byte.
Bytes RawBytesWithRuns(size_t n) {
  Bytes data = archive_test::Random(n);
  for (size_t i = 0; i < n; ++i) {
    data[i] = i % 500 < 4 ? 0x5A : data[i] == 0x5A ? 0x5B : data[i];
  }
  return data;
}

TEST(Unpack, HuffmanRoundTripsAtEveryTableWidth) {
  // Members decode through wider tables as they grow, and random bytes
  // through several codes looked up at once, raw bytes among them; each
  // gives the same bytes and writes nothing past the unpacked size.
  for (const size_t n : {3000, 20000, 300000}) {
    for (const Bytes &data : {archive_test::TextLike(n), archive_test::ImageLike(n), archive_test::Random(n),
                              RawBytesWithRuns(n)}) {
      for (const uint8_t method : {0x30, 0x32, 0x34}) {
        Bytes out;
        ASSERT_EQ(Decode(PackData(method, data), out), n) << std::hex << int{method} << " " << n;
        EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin())) << std::hex << int{method};
        EXPECT_TRUE(std::all_of(out.begin() + static_cast<long>(n), out.end(),
                                [](uint8_t b) { return b == 0xEE; }));
      }
    }
  }
}

TEST(Unpack, BlockImageRoundTrip) {
  // Two colours per block come back exactly; a smooth picture comes back
  // close. The height need not be a multiple of 4.
  for (const unsigned height : {16u, 10u}) {
    const unsigned width = 24;
    std::vector<uint16_t> twoColour(width * height), smooth(width * height);
    for (unsigned y = 0; y < height; ++y) {
      for (unsigned x = 0; x < width; ++x) {
        twoColour[y * width + x] = ((x + y) & 1) ? 0xF800 : static_cast<uint16_t>(0x0010 + x / 4);
        const unsigned r = x * 31 / width, g = y * 63 / height, b = (x + y) % 32;
        smooth[y * width + x] = static_cast<uint16_t>((r << 11) | (g << 5) | (b / 4));
      }
    }
    for (const bool exact : {true, false}) {
      const auto &image = exact ? twoColour : smooth;
      const Bytes packed = PackType18(image, width, height);
      ASSERT_FALSE(packed.empty());
      Bytes out;
      ASSERT_EQ(Decode(packed, out), width * height * 2);
      for (unsigned i = 0; i < width * height; ++i) {
        const uint16_t got = static_cast<uint16_t>(out[2 * i] | (out[2 * i + 1] << 8));
        if (exact) {
          ASSERT_EQ(got, image[i]) << i;
        } else {
          const int dr = (got >> 11) - (image[i] >> 11);
          const int dg = ((got >> 5) & 63) - ((image[i] >> 5) & 63);
          EXPECT_LE(std::abs(dr), 4) << i;
          EXPECT_LE(std::abs(dg), 8) << i;
        }
      }
      EXPECT_EQ(out[width * height * 2], 0xEE);
    }
  }
  EXPECT_TRUE(PackType18(std::vector<uint16_t>(6 * 4), 6, 4).empty());  // width not a multiple of 4
}

// ---- corrupt and hostile streams ---------------------------------------------

TEST(Unpack, HostileStreamsFailCleanly) {
  struct Case {
    const char *name;
    Bytes packed;
  };
  const Case cases[] = {
      {"lz copy before the start", {0x10, 0xFB, 0, 0, 8, 0x04, 0x03, 0xFC}},
      {"lz copy past the size", {0x10, 0xFB, 0, 0, 4, 0x1D, 0x00, 'A', 0xFC}},
      {"lz literals past the source", {0x10, 0xFB, 0, 0, 8, 0xE0, 'a', 'b'}},
      {"lz no end", {0x10, 0xFB, 0, 0, 4, 0xE0, 'a', 'b', 'c', 'd'}},
      // An end code before the header's size would leave the rest unset.
      {"lz ends early", {0x10, 0xFB, 0, 0, 8, 0xE0, 'a', 'b', 'c', 'd', 0xFC}},
      {"blocks width 0", {0x18, 0xFB, 0, 0, 32, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0}},
      {"blocks missing", {0x18, 0xFB, 0, 0, 64, 0, 0, 4, 1, 0, 1, 0, 0, 0, 0, 0}},
      {"pairs cycle", {0x46, 0xFB, 0, 0, 50, 0xFF, 1, 0x80, 0x80, 0x80, 0x80, 0xFF, 0}},
      {"pairs endless", {0x46, 0xFB, 0, 0, 50, 0xFF, 1, 0x80, 'a', 0x80, 0x80, 0xFF, 0}},
      {"pairs table cut", {0x46, 0xFB, 0, 0, 5, 0xFF, 3, 0x80, 'a'}},
      {"pairs no end", {0x46, 0xFB, 0, 0, 5, 0xFF, 0, 'a', 'b'}},
      {"runs literals cut", {0x4A, 0xFB, 0, 0, 5, 0x05, 'a', 'b'}},
      {"runs nibbles cut", {0x4A, 0xFB, 0, 0, 9, 0xC9, 0x10, 0x12}},
      {"runs literal count past the source", {0x4A, 0xFB, 0, 0, 1, 0x3F}},
  };
  for (const Case &c : cases) {
    Bytes out;
    EXPECT_EQ(Decode(c.packed, out), 0u) << c.name;
  }
  const struct {
    const char *name;
    std::string bits;
  } huffman[] = {
      {"oversubscribed", "00000000 111 100 100 100"},                 // 3 codes of length 1
      {"never full", "00000000 101 100 100 100 100 100 100 100 100 100 100 100 100 100 100 100"},
      {"run before any byte", "00000000 110 100 100 0 101"},
      {"too many symbols", "00000000 100 00000000001 000000000000000"},
      {"cut short", "00000000 110 100 100 1 1 1"},
      {"ends early", "00000000 110 100 100 1 1 0 100 1"},  // two bytes of eight, then the end
  };
  for (const auto &h : huffman) {
    Bytes packed = Cat({0x30, 0xFB, 0, 0, 8}, Bits(h.bits));
    packed.resize(packed.size() - 2);  // no padding: the stream ends where the bits do
    Bytes out;
    EXPECT_EQ(Decode(packed, out), 0u) << h.name;
  }
  // A destination smaller than the unpacked size is refused before any write.
  const Bytes packed = PackType10(archive_test::TextLike(100));
  Bytes small(99, 0xEE);
  EXPECT_EQ(unpackdata(packed.data(), packed.size(), small.data(), small.size()), 0u);
  EXPECT_EQ(small, Bytes(99, 0xEE));
}

TEST(Unpack, TruncatedStreamsFailOrDecodeRight) {
  // Cut every packed sample at every length: the decoder either fails or,
  // when the cut only took padding or the end marker, gives the right bytes.
  const Bytes data = archive_test::TextLike(600);
  std::vector<Bytes> packed;
  for (const uint8_t method : {0x10, 0x30, 0x32, 0x34, 0x46, 0x4A}) packed.push_back(PackData(method, data));
  for (const auto &p : packed) {
    for (size_t cut = 0; cut < p.size(); ++cut) {
      const Bytes part(p.begin(), p.begin() + static_cast<long>(cut));
      Bytes out(UNPACK_destsize(static_cast<uint32_t>(data.size())));
      const uint32_t got = unpackdata(part.data(), part.size(), out.data(), out.size());
      if (got != 0) {
        ASSERT_EQ(got, data.size()) << std::hex << int{p[0]} << " cut " << cut;
        ASSERT_TRUE(std::equal(data.begin(), data.end(), out.begin()))
            << std::hex << int{p[0]} << " cut " << cut;
      }
    }
  }
}

}  // namespace
