// The movie and picture codec, the video presenter and the screen capture,
// on windows in memory. Coded data are made with the data tool's encoder
// and bit writer; the sample media are the ones the build wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "raster_fixture.h"
#include "audio/snd_stream.h"
#include "gfx/cora/palette.h"
#include "gfx/cora/screen_capture.h"
#include "gfx/cora/window.h"
#include "gfx/movie/mad.h"
#include "gfx/movie/movie_player.h"
#include "gfx/movie/video_presenter.h"
#include "movie/mad_encoder.h"
#include "movie/sample_media.h"
#include "platform/platform.h"
#include "sys/cora/cora_error.h"
#include "sys/cora/cora_mem.h"
#include "sys/cora/cora_print.h"
#include "sys/jw/jw_mem.h"

namespace {

using testsupport::gReports;

// Checks the decoder from single bits upward: hand-written bit fields go through the code reader,
// block reader, inverse transform and macroblock decoder, then whole sample movies and a picture
// are decoded and measured against their source images. Later tests put frames on windows held in
// memory, queue them by due time against a fake clock and sound stream, and save windows as TGA
// images. The window, clip, palette, sound backend and print devices are shared state, so tests
// set what they need first, and several put it back at the end. Where one check feeds the next, as
// in the frame queue, the order of calls matters.
class Movie : public rastertest::RasterTest {};

// Each pair is a value and the number of bits it takes, written in order. The padding is part of
// the returned size, so callers work out consumption as data.size() * 8 minus the fields they
// expect to be read.
std::vector<uint8_t> Bits(const std::vector<std::pair<uint32_t, int>> &fields) {
  MadBitWriter w;
  for (const auto &[value, bits] : fields) w.Put(value, bits);
  // Some room behind the data, as a chunk has.
  w.Put(0, 16);
  return w.Finish();
}

// A file that can't be opened gives an empty vector rather than an error, so callers check the
// size or the frame count before they use the data.
std::vector<uint8_t> ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The frame chunks of a movie file, in order.
std::vector<std::vector<uint8_t>> FrameChunks(const std::vector<uint8_t> &file) {
  std::vector<std::vector<uint8_t>> frames;
  // A chunk starts with a 4-byte id and a 4-byte size, and the size counts those 8 bytes too. The
  // loop needs at least a whole chunk header in front of it.
  for (size_t at = 0; at + 8 <= file.size();) {
    uint32_t id, size;
    std::memcpy(&id, file.data() + at, 4);
    std::memcpy(&size, file.data() + at + 4, 4);
    // A size below 8 can't cover its own header, and 0 would keep the loop on the same chunk for
    // ever. A chunk that runs past the file ends the walk, and the frames found so far are kept.
    if (size < 8 || at + size > file.size()) break;
    if (MadIsFrameId(id))
      frames.emplace_back(file.begin() + static_cast<ptrdiff_t>(at), file.begin() + static_cast<ptrdiff_t>(at + size));
    at += size;
  }
  return frames;
}

// ---- run/level codes and blocks ---------------------------------------------------------

TEST_F(Movie, CodeTableIsAPrefixCodeAndEveryCodeDecodes) {
  struct C {
    uint32_t code;
    int bits;
  };
  std::vector<C> all = {{kMadEndCode, int(kMadEndBits)}, {kMadEscapeCode, int(kMadEscapeBits)}};
  for (const MadCode &c : kMadCodes) all.push_back({c.code, c.bits});
  double kraft = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    // Each code of n bits takes 2^-n of the code space. A sum above 1 would mean that no prefix
    // code can have these lengths.
    kraft += std::ldexp(1.0, -all[i].bits);
    for (size_t j = 0; j < all.size(); ++j) {
      if (i == j || all[i].bits > all[j].bits) continue;
      // The longer code is shifted down to the length of the shorter one, and what remains must
      // differ. Codes of equal length are compared with a shift of 0, so duplicates are caught as
      // well.
      EXPECT_NE(all[j].code >> (all[j].bits - all[i].bits), all[i].code) << i << " prefixes " << j;
    }
  }
  EXPECT_LE(kraft, 1.0);

  int32_t q[64];
  MadBuildQ(q, 1, false);
  for (const MadCode &c : kMadCodes)
    for (uint32_t sign : {0u, 1u}) {
      // The smallest block that uses one table code: a DC of 4 in 8 bits, the code, its sign bit
      // and the end code. Both signs are tried for every table entry.
      const std::vector<uint8_t> data = Bits({{4, 8}, {c.code, c.bits}, {sign, 1}, {kMadEndCode, 2}});
      MadBits bits;
      MadBitsStart(bits, data.data(), data.size());
      int32_t block[64];
      // The result is the number of scan positions passed: one for the DC, the run of zeros, and
      // one for the level. A run of 3 therefore gives 5 and puts the level at scan position 4.
      ASSERT_EQ(unpackcoefs(bits, q, block), 2 + c.run) << int(c.run) << "/" << int(c.level);
      const int idx = kMadScan[1 + c.run];
      EXPECT_EQ(block[idx], (sign ? -c.level : c.level) * q[idx]);
      // Besides the values, the reader must stop exactly behind the end code, or the next block of
      // a macroblock would start at the wrong bit.
      EXPECT_EQ(bits.left, int64_t(data.size()) * 8 - (8 + c.bits + 1 + 2));
    }
}

TEST_F(Movie, QTablesFoldThePrescale) {
  int32_t movie[64], picture[64];
  MadBuildQ(movie, 3, false);
  MadBuildQ(picture, 3, true);
  // The DC step doesn't follow the scale: it is 32768 here at scale 3, and the block test below
  // gets 65536 from a DC of 2 at scale 2. Pictures use a quarter of the movie step.
  EXPECT_EQ(movie[0], 32768);
  EXPECT_EQ(picture[0], 8192);
  // Index 9 is row 1, column 1, so its prescale is the product of two factors of 5906 over 8192.
  // The integer division cuts 4257.9 down to 4257.
  EXPECT_EQ(kMadPrescale[9], 5906 * 5906 / 8192);
  // base 16, prescale 5906: ((16 * 3) << 12) * 5906 / 65536 rounded.
  EXPECT_EQ(movie[1], static_cast<int32_t>((((16LL * 3) << 12) * 5906 + 32768) >> 16));
  EXPECT_EQ(picture[63], movie[63]);
}

TEST_F(Movie, MovieBlockReaderCases) {
  int32_t q[64];
  MadBuildQ(q, 2, false);
  struct Case {
    const char *what;
    std::vector<std::pair<uint32_t, int>> fields;
    int32_t result;
    int consumed;  // bits, when the block reads whole
  };
  // An escape is followed by 16 bits: the signed level above a 6-bit run. 0xFFC1 is level -1 with
  // run 1, so it skips position 1, fills position 2 and returns 3. Run 63 would land on position
  // 64, one past the block. Run 62 fills position 63, the last, so any further code must fail.
  const Case cases[] = {
      {"DC only", {{2, 8}, {kMadEndCode, 2}}, 1, 10},
      {"escape 0xFFC1", {{0, 8}, {kMadEscapeCode, 6}, {0xFFC1, 16}, {kMadEndCode, 2}}, 3, 32},
      {"run past the block", {{0, 8}, {kMadEscapeCode, 6}, {(5u << 6) | 63u, 16}, {kMadEndCode, 2}}, -1, 0},
      {"63 then more", {{0, 8}, {kMadEscapeCode, 6}, {(1u << 6) | 62u, 16}, {0x3, 2}, {0, 1}}, -1, 0},
      {"no such code", {{0, 8}, {0, 16}, {kMadEndCode, 2}}, -1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> data = Bits(c.fields);
    MadBits bits;
    MadBitsStart(bits, data.data(), data.size());
    int32_t block[64];
    EXPECT_EQ(unpackcoefs(bits, q, block), c.result);
    if (c.result > 0) {
      EXPECT_EQ(bits.left, int64_t(data.size()) * 8 - c.consumed);
    }
  }
  // The DC of +2 is 65536: one in every sample.
  const std::vector<uint8_t> dc = Bits({{2, 8}, {kMadEndCode, 2}});
  MadBits bits;
  MadBitsStart(bits, dc.data(), dc.size());
  int32_t block[64], out[64];
  ASSERT_EQ(unpackcoefs(bits, q, block), 1);
  // 2 * 32768 is 65536, which is 1.0 in samples with 16 fraction bits. The clamp adds 64, so each
  // stored sample is 65.
  EXPECT_EQ(block[0], 65536);
  MadInverseDct(block, out, 8);
  for (int32_t v : out) EXPECT_EQ(MadClampSample(v), 64 + 1);
  // Escape: level -1 at scan position 2.
  const std::vector<uint8_t> esc = Bits({{0, 8}, {kMadEscapeCode, 6}, {0xFFC1, 16}, {kMadEndCode, 2}});
  MadBitsStart(bits, esc.data(), esc.size());
  unpackcoefs(bits, q, block);
  EXPECT_EQ(block[kMadScan[2]], -q[kMadScan[2]]);
  // Bits that stop before the end code: the block fails.
  const uint8_t cut[2] = {0x00, 0x01};
  // The two bytes are passed as they are, without the padding that Bits adds, so the reader really
  // runs out of data.
  MadBitsStart(bits, cut, sizeof cut);
  EXPECT_EQ(unpackcoefs(bits, q, block), -1);
}

TEST_F(Movie, ValueCodesAndSampleClamp) {
  // A single 0 bit is the value 0. Otherwise a 1 bit is followed by five bits in two's complement,
  // and because zero has its own code, non-negative fields stand for one more: 01111 gives 16 and
  // 00000 gives 1, while 10000 stays -16 and 11111 stays -1.
  const struct {
    uint32_t bits;
    int n;
    int32_t value;
  } values[] = {{0, 1, 0}, {0x2F, 6, 16}, {0x30, 6, -16}, {0x20, 6, 1}, {0x3F, 6, -1}};
  for (const auto &v : values) {
    const std::vector<uint8_t> data = Bits({{v.bits, v.n}});
    MadBits bits;
    MadBitsStart(bits, data.data(), data.size());
    EXPECT_EQ(MadReadValue(bits), v.value) << v.bits;
    EXPECT_EQ(bits.left, int64_t(data.size()) * 8 - v.n);
  }
  // Samples are centred on zero and stored with 64 added, held to 0..127. The integer part is
  // taken as a signed byte before that, so 200 wraps to -56 and is stored as 8 instead of being
  // held at 127.
  const struct {
    int32_t sample;
    uint8_t stored;
  } clamps[] = {{127, 127}, {63, 127}, {64, 127}, {0, 64},
                {-64, 0},   {-65, 0},  {-128, 0}, {200, 8}};  // 200 is the byte -56
  for (const auto &c : clamps) EXPECT_EQ(MadClampSample(c.sample * 65536), c.stored) << c.sample;
}

TEST_F(Movie, InverseTransformIsWithinOneStepOfTheExactOne) {
  // The fixed seed makes each run draw the same blocks, so a failure can be repeated.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> level(-24, 24), at(0, 63), count(1, 14);
  int32_t q[64];
  MadBuildQ(q, 4, false);
  int worst = 0;
  for (int t = 0; t < 500; ++t) {
    int32_t block[64] = {};
    block[0] = level(rng) * q[0];
    for (int k = count(rng); k > 0; --k) {
      const int i = at(rng);
      block[i] = level(rng) * q[i];
    }
    int32_t out[64];
    MadInverseDct(block, out, 8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        double s = 0;
        for (int u = 0; u < 8; ++u)
          for (int v = 0; v < 8; ++v) {
            // The prescale is already folded into the dequantised values, so it is divided out
            // again before the plain cosine sum is taken.
            const double d = block[u * 8 + v] / (kMadPrescale[u * 8 + v] / 8192.0);
            const double w = (u ? std::sqrt(2.0) : 1.0) * (v ? std::sqrt(2.0) : 1.0);
            // The first block index, u, goes with x, and v goes with y, whereas the output is
            // stored by rows of y. Coefficients therefore lie transposed to the samples, and
            // swapping the two here would compare against a mirrored block.
            s += w * d * std::cos((2 * x + 1) * u * M_PI / 16) * std::cos((2 * y + 1) * v * M_PI / 16);
          }
        s /= 65536;
        if (std::abs(s) > 120) continue;  // beyond the samples' range either way
        // The arithmetic shift by 16 rounds down, also for negative samples, so the exact value is
        // floored too before the two are compared.
        worst = std::max(worst, std::abs(static_cast<int>(std::floor(s)) - (out[y * 8 + x] >> 16)));
      }
  }
  EXPECT_LE(worst, 1);
}

// ---- macroblocks and frames ------------------------------------------------------------

// A 32 x 32 reference whose luminance tells its position and chrominance
// differs per word.
std::vector<uint32_t> Reference() {
  // One word holds two pixels side by side: the left luminance in the top byte, the right one
  // below it, then Cb and Cr, which the pair shares. That makes 16 words to a row of 32 pixels.
  std::vector<uint32_t> f(16 * 32);
  for (int y = 0; y < 32; ++y)
    for (int j = 0; j < 16; ++j)
      f[y * 16 + j] = uint32_t((2 * j + y) & 127) << 24 | uint32_t((2 * j + 1 + y) & 127) << 16 | uint32_t(j * 4) << 8 |
                      uint32_t(y * 2);
  return f;
}

TEST_F(Movie, PredictedMacroblockForms) {
  const std::vector<uint32_t> ref = Reference();
  // The fill pattern makes words that the decoder didn't write stand out from decoded ones.
  std::vector<uint32_t> out(ref.size(), 0xDEADBEEF);
  // 01 with mask 0: the vector (2, 0) is read, then six intra DC blocks.
  std::vector<std::pair<uint32_t, int>> f = {{1, 2}, {0, 6}, {0x21, 6}, {0, 1}};
  // Block b has a DC of 2b, which is b whole steps, so its samples are stored as 64 + b. Each
  // block takes 10 bits, which gives the 6 * 10 in the count below.
  for (int b = 0; b < 6; ++b) f.insert(f.end(), {{uint32_t(b * 2), 8}, {kMadEndCode, 2}});
  std::vector<uint8_t> data = Bits(f);
  MadFrame frame;
  MadFrameStart(frame, data.data(), data.size(), 1, false, 32, 32, out.data(), ref.data());
  ASSERT_TRUE(MadDecodeMacroblock(frame, 0, 0));
  EXPECT_EQ(frame.bits.left, int64_t(data.size()) * 8 - (8 + 6 + 1 + 6 * 10));
  EXPECT_EQ(out[0] >> 24, 64u);               // first luminance block: DC 0
  EXPECT_EQ(out[8 * 16] >> 24, 64u + 2);      // bottom-left: DC 4
  EXPECT_EQ(out[8 * 16 + 4] >> 24, 64u + 3);  // bottom-right: DC 6
  EXPECT_EQ((out[0] >> 8) & 0xFF, 64u + 4);   // Cb from the first chrominance block
  EXPECT_EQ(out[0] & 0xFF, 64u + 5);          // Cr from the second

  // 1x: every block predicted, vector (3, -2) (odd: a half-word shift), +5.
  // The macroblock at (1, 1) reads inside the frame; at (0, 0) the vector
  // reaches outside and the reads are held at the edge.
  for (int mb : {1, 0}) {
    // After the single 1 bit come the vector and six block corrections, all as value codes: 0x22
    // is +3, 0x3E is -2 and 0x24 is +5.
    f = {{1, 1}, {0x22, 6}, {0x3E, 6}};
    for (int b = 0; b < 6; ++b) f.push_back({0x24, 6});
    data = Bits(f);
    MadFrameStart(frame, data.data(), data.size(), 1, false, 32, 32, out.data(), ref.data());
    ASSERT_TRUE(MadDecodeMacroblock(frame, mb, mb));
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const int px = mb * 16 + x, py = mb * 16 + y;
        // The expected source position is held to the frame on both axes. For macroblock 0, row 0
        // asks for row -2 and gets 0; for macroblock 1, pixel 31 asks for column 34 and gets 31.
        const int sx = std::clamp(px + 3, 0, 31), sy = std::clamp(py - 2, 0, 31);
        const uint32_t w = out[py * 16 + px / 2];
        const uint32_t got = (px & 1) ? (w >> 16) & 0xFF : w >> 24;
        EXPECT_EQ(got, uint32_t(std::min(((sx + sy) & 127) + 5, 127))) << mb << " " << x << "," << y;
      }
    // Chrominance exists once per word, so the horizontal 3 becomes a shift of one word while the
    // vertical -2 stays in full rows. For macroblock 1 this is word 9, row 14, giving 9 * 4 + 5 =
    // 41 for Cb and 14 * 2 + 5 = 33 for Cr.
    const int sw = std::clamp(mb * 8 + 1, 0, 15), sy = std::clamp(mb * 16 - 2, 0, 31);
    EXPECT_EQ((out[mb * 16 * 16 + mb * 8] >> 8) & 0xFF, uint32_t(sw * 4 + 5));
    EXPECT_EQ(out[mb * 16 * 16 + mb * 8] & 0xFF, uint32_t(std::min(sy * 2 + 5, 127)));
  }

  // A predicted frame with no reference decodes nothing.
  MadFrameStart(frame, data.data(), data.size(), 1, false, 32, 32, out.data(), nullptr);
  EXPECT_FALSE(MadDecodeFrame(frame));
}

TEST_F(Movie, DamagedFramesFailWithinTheirBuffers) {
  const std::vector<uint8_t> file = SampleMovie(kLogoMovie);
  const std::vector<std::vector<uint8_t>> frames = FrameChunks(file);
  ASSERT_EQ(frames.size(), size_t(kLogoMovie.frames));
  MadFrameHeader h{};
  ASSERT_TRUE(MadReadFrameHeader(frames[0].data(), frames[0].size(), h));
  EXPECT_EQ(h.id, kMadKeyId);
  EXPECT_EQ(h.width, 320);
  EXPECT_FALSE(MadReadFrameHeader(frames[0].data(), 20, h));
  // One byte short is enough for a refusal, because the size in the header has to fit the data
  // given.
  EXPECT_FALSE(MadReadFrameHeader(frames[0].data(), frames[0].size() - 1, h));
  std::vector<uint32_t> out(160 * 240);
  // Every truncation of the key frame fails; none reads past its end.
  for (size_t keep : {size_t(0), size_t(2), size_t(100), frames[0].size() / 2, frames[0].size() - 26}) {
    std::vector<uint8_t> cut(frames[0].begin() + 24, frames[0].begin() + 24 + std::min(keep, frames[0].size() - 24));
    MadFrame f;
    MadFrameStart(f, cut.data(), cut.size(), h.scale, true, 320, 240, out.data(), nullptr);
    EXPECT_FALSE(MadDecodeFrame(f)) << keep;
  }
  // Sizes that are no multiple of 16 or too large are refused.
  for (auto [w, h2] : {std::pair{0, 16}, {24, 16}, {16, 8}, {1616, 16}, {16, 1216}}) EXPECT_FALSE(MadSizeValid(w, h2));
}

TEST_F(Movie, SampleMovieKeepsItsQualityThroughTheCodec) {
  for (const MovieSpec *spec : {&kLogoMovie, &kIntroMovie}) {
    SCOPED_TRACE(spec->name);
    const std::vector<std::vector<uint8_t>> frames =
        FrameChunks(ReadFile(std::string(QRL_TEST_PROGRAM_DIR) + "/DATA/VIDEO/" + spec->name));
    ASSERT_EQ(frames.size(), size_t(spec->frames));
    // The reference is empty until a frame has been decoded, so the first frame gets a null
    // pointer and has to decode without prediction.
    std::vector<uint32_t> reference, out(size_t(spec->width / 2) * spec->height);
    double worst = 99;
    for (int i = 0; i < spec->frames; ++i) {
      MadFrameHeader h{};
      ASSERT_TRUE(MadReadFrameHeader(frames[i].data(), frames[i].size(), h));
      MadFrame f;
      MadFrameStart(f, frames[i].data() + 24, h.size - 24, h.scale, h.id == kMadKeyId, h.width, h.height, out.data(),
                    reference.empty() ? nullptr : reference.data());
      ASSERT_TRUE(MadDecodeFrame(f)) << i;
      // A drop frame is decoded and measured but never becomes the reference. The frame after it
      // predicts from the last frame of another kind, so copying it here would spoil the frames
      // that follow.
      if (h.id != kMadDropId) reference = out;
      // The source picture takes the same trip through YUV as the coded one, so the loss in colour
      // conversion is left out and the figure shows the codec alone. The worst frame decides, not
      // the average.
      worst = std::min(
          worst,
          FramePsnr(out, YuvToFrame(RgbToYuv(spec->picture(i, spec->width, spec->height), spec->width, spec->height))));
    }
    EXPECT_GT(worst, 34.0);
  }
}

// ---- pictures ---------------------------------------------------------------------------

TEST_F(Movie, LegalPictureDecodesAndDamagedPicturesAreRefused) {
  const std::vector<uint8_t> file = ReadFile(std::string(QRL_TEST_PROGRAM_DIR) + "/DATA/MENUS/legal.dct");
  ASSERT_GT(file.size(), kDctHeaderSize);
  uint32_t *picture = UnpackDctChunk(file.data(), file.size());
  ASSERT_NE(picture, nullptr);
  // The whole menu screen: the title's date at the bottom right is covered.
  EXPECT_EQ(gDctWidth, 800);
  EXPECT_EQ(gDctHeight, 608);
  // The picture is copied out, two pixels to a word, because the buffer belongs to the caller and
  // is freed on the next line.
  const std::vector<uint32_t> decoded(picture, picture + 400 * 608);
  JW_MemFreePtr(picture);
  EXPECT_GT(FramePsnr(decoded, YuvToFrame(RgbToYuv(LegalPicture(800, 608), 800, 608))), 40.0);
  EXPECT_TRUE(gReports.empty());

  // Every change works on a fresh copy of the intact file, so the cases don't add up. A picture
  // that decodes after all is freed before the check fails.
  auto damaged = [&](const std::function<void(std::vector<uint8_t> &)> &change) {
    std::vector<uint8_t> copy = file;
    change(copy);
    uint32_t *p = UnpackDctChunk(copy.data(), copy.size());
    if (p) JW_MemFreePtr(p);
    return p == nullptr;
  };
  EXPECT_TRUE(damaged([](auto &f) { f.resize(f.size() / 2); }));                 // truncated
  EXPECT_TRUE(damaged([](auto &f) { f[22] = 0x10, f[23] = 0; }));                // a lying length
  EXPECT_TRUE(damaged([](auto &f) { f[13] = 0x10; }));                           // 4096 wide
  EXPECT_TRUE(damaged([](auto &f) { f[12] = 0x48, f[13] = 0x02; }));             // 584: no multiple of 16
  // 0x04B0 is 1200, which is 75 * 16, so the multiple-of-16 rule alone would let this height
  // through.
  EXPECT_TRUE(damaged([](auto &f) { f[14] = 0xB0, f[15] = 0x04; }));             // taller than the symbols reach
  EXPECT_TRUE(damaged([](auto &f) { std::fill(f.begin() + 24, f.end(), 0); }));  // no code
  // The refusals so far must be silent. This has to be checked before the next case, since a wrong
  // chunk tag is the one that leaves a report.
  EXPECT_TRUE(gReports.empty());
  EXPECT_TRUE(damaged([](auto &f) { f[0] = 'X'; }));
  EXPECT_EQ(gReports, std::vector<std::string>{"unpackdct - source data is not a DCT chunk\n"});
  // Symbols stop at the buffer given them.
  std::vector<uint16_t> few(8);
  EXPECT_EQ(DctUnpackSymbols(file.data() + 24, file.size() - 24, few.data(), 8), -1);
}

// ---- presenter ----------------------------------------------------------------------------

TEST_F(Movie, GreyConvertsToEqualChannels) {
  for (int32_t depth : {15, 16, 32}) {
    uint32_t l, r;
    // Chrominance is stored with 64 added, so 0x40 in both low bytes means no colour, and red,
    // green and blue should come out alike.
    FramePairToPixels(0x40404040, depth, &l, &r);
    auto channels = [&](uint32_t p) {
      if (depth == 32) return std::vector<uint32_t>{(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF};
      if (depth == 15) return std::vector<uint32_t>{(p >> 10) & 31, (p >> 5) & 31, p & 31};
      // Green has six bits at this depth, so its lowest bit is dropped to compare it with the five
      // bits of red and blue.
      return std::vector<uint32_t>{(p >> 11) & 31, ((p >> 5) & 63) >> 1, p & 31};
    };
    for (uint32_t p : {l, r}) {
      const auto c = channels(p);
      if (depth == 32) {
        EXPECT_LE(std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}), 1u) << depth;
      } else {
        EXPECT_EQ(c[0], c[1]) << depth;
        EXPECT_EQ(c[1], c[2]) << depth;
      }
    }
  }
}

TEST_F(Movie, PresenterModesCoverTheirArea) {
  std::vector<uint32_t> frame(160 * 240);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = 0x60606040u | uint32_t(i % 7);
  constexpr uint16_t kUntouched = 0x1234;
  struct Case {
    int mode;
    int w, h;  // area drawn
    bool oddRowsDrawn;
  };
  // Mode 0 draws at the frame's own size and the others at double size. Mode 1 writes every second
  // row only, so the odd rows must still hold the fill value.
  for (const Case &c :
       {Case{0, 320, 240, true}, Case{1, 640, 480, false}, Case{2, 640, 480, true}, Case{3, 640, 480, true}}) {
    SCOPED_TRACE(c.mode);
    WINDOW *win = Window(700, 520, 16, kUntouched);
    EXPECT_EQ(FrameToDisplay(11, 10, frame.data(), 320, 240, c.mode), 0);  // x made even: 10
    for (int y = 0; y < 520; ++y)
      for (int x = 0; x < 700; x += 3) {
        uint16_t p;
        std::memcpy(&p, win->pixels + y * win->pitch + x * 2, 2);
        const bool inside = x >= 10 && x < 10 + c.w && y >= 10 && y < 10 + c.h;
        const bool drawn = inside && (c.oddRowsDrawn || (y - 10) % 2 == 0);
        ASSERT_EQ(p != kUntouched, drawn) << x << "," << y;
      }
  }
  // 32-bit windows take only mode 0; other depths nothing.
  Window(64, 64, 32, 0);
  EXPECT_EQ(FrameToDisplay(0, 0, frame.data(), 32, 16, 0), 0);
  EXPECT_NE(GRAPH_getpixel(4, 4), 0u);
  // The codes tell the cases apart: -2 for a mode or depth that doesn't fit the window, -1 for a
  // mode that doesn't exist.
  EXPECT_EQ(FrameToDisplay(0, 0, frame.data(), 32, 16, 1), -2);
  EXPECT_EQ(FrameToDisplay(0, 0, frame.data(), 32, 16, 4), -1);
  Window(64, 64, 8, 0);
  EXPECT_EQ(FrameToDisplay(0, 0, frame.data(), 32, 16, 0), -2);
  // Clipped to fewer than two pairs: nothing drawn.
  WINDOW *small = Window(64, 64, 16, kUntouched);
  // The right edge is exclusive, so three columns remain, which hold just one whole pair.
  WINDOW_setclip(0, 0, 3, 64);
  EXPECT_EQ(FrameToDisplay(0, 0, frame.data(), 32, 16, 0), 0);
  uint16_t p;
  std::memcpy(&p, small->pixels, 2);
  EXPECT_EQ(p, kUntouched);
  // Partly off the window: only the inside is written.
  WINDOW_resetclip();
  EXPECT_EQ(FrameToDisplay(-40, 50, frame.data(), 320, 240, 3), 0);
}

// ---- the movie player's choices -------------------------------------------------------------

TEST_F(Movie, NamesAndClocksChooseHowToPlay) {
  // The three calls differ in the name alone: the .uv name gives -1, while another extension or
  // none gives 1.
  EXPECT_EQ(PlayMovie(0, -1, -1, 0, 0, 640, 480, 0, 0, nullptr, "intro.uv"), -1);
  EXPECT_EQ(PlayMovie(0, -1, -1, 0, 0, 640, 480, 0, 0, nullptr, "intro.avi"), 1);
  EXPECT_EQ(PlayMovie(0, -1, -1, 0, 0, 640, 480, 0, 0, nullptr, "intro"), 1);
  for (auto [mhz, mode] : {std::pair{90, 1}, {120, 1}, {133, 2}, {166, 2}, {200, 3}, {2400, 3}})
    EXPECT_EQ(MovieModeForClock(uint64_t(mhz) * 1000000), mode) << mhz;
}

TEST_F(Movie, FrameQueueKeepsDueOrderAndDropsPassedFrames) {
  Window(64, 32, 16, 0);
  // 17 buffers are refused and 3 are accepted, so the queue below fills up after three frames.
  ASSERT_EQ(MovieOutputOpen(0, 0, 32, 16, 17, 0), -2);
  ASSERT_EQ(MovieOutputOpen(0, 0, 32, 16, 3, 0), 0);
  std::vector<uint32_t *> buffers;
  for (uint32_t due : {100u, 50u, 100u}) {
    uint32_t *b = MovieFreeBuffer();
    ASSERT_NE(b, nullptr);
    std::fill(b, b + 16 * 16, 0x40404040u | due);
    buffers.push_back(b);
    // No pointer is passed: the frame queued is the buffer that MovieFreeBuffer handed out just
    // before, so the two calls have to alternate.
    MovieQueueFrame(due);
  }
  EXPECT_EQ(MovieFreeBuffer(), nullptr);
  EXPECT_EQ(MoviePresentDue(49), 0);
  EXPECT_EQ(MoviePresentDue(60), 1);  // the frame due at 50
  EXPECT_EQ(MovieStatistics().shown, 1);
  // Showing a frame gives its buffer back. The frame due at 50 was queued second, so the free
  // buffer is the second one.
  EXPECT_EQ(MovieFreeBuffer(), buffers[1]);
  EXPECT_EQ(MoviePresentDue(130), 1);  // both at 100: the later queued one is shown, one dropped
  EXPECT_EQ(MovieStatistics().dropped, 1);
  // Shown frames add their delay: 60 - 50 = 10 and 130 - 100 = 30. The dropped frame adds nothing,
  // though it was just as late.
  EXPECT_EQ(MovieStatistics().lateness, 10 + 30);
  EXPECT_EQ(MovieQueuedCount(), 0);
  MovieOutputClose();
}

// The picture clock follows the sound's position with a slow correction.
TEST_F(Movie, ClockFollowsTheSound) {
  // These are static because the lambdas below capture nothing and can reach only variables with
  // static storage.
  static uint32_t now = 5000;
  static int32_t ahead = 300;  // the sound runs this far ahead of the tick
  static const uint32_t start = now;
  PlatTestClock clock{[] { return now; }, [](uint32_t ms) { now += ms; }};
  PLAT_SetTestClock(&clock);
  static const SndStreamBackend fake = {
      [](int32_t) { return 0; },
      [](int32_t, int32_t) { return 64; },
      [](STREAM, const SNDPLAYOPTS *, int32_t, int32_t, void *, int32_t) -> SNDSTREAM { return &now; },
      [](SNDSTREAM, int32_t, uint32_t) { return 0; },
      [](int32_t, int32_t status[4]) {
        status[0] = SNDSTRM_PLAYING;
        status[1] = int32_t(now - start) + ahead;
        return 0;
      },
      [](SNDSTREAM) { return 0; },
  };
  SND_setstreambackend(&fake);
  MovieClockStart(0);
  // No time has passed, so the tick says 0 and the sound 300. The first query takes in an eighth
  // of that drift, 300 / 8 = 37 in integers.
  EXPECT_EQ(MovieClockNow(), uint32_t(300 / 8));  // the drift is over the limit at once
  for (int i = 0; i < 200; ++i) {
    now += 10;
    // The result isn't needed, but the call is: the correction is made on each query. Two seconds
    // in steps of 10 ms give it 200 chances to close the gap.
    MovieClockNow();
  }
  EXPECT_NEAR(double(MovieClockNow()), double(now - start + ahead), 40.0);
  // Without a sound request the tick alone counts.
  MovieClockStart(-1);
  now += 250;
  EXPECT_EQ(MovieClockNow(), 250u);
  SND_setstreambackend(nullptr);
  EXPECT_LT(SNDinit(-1), 0);
  // The clock is a local variable whose address was handed over, so it is taken out before the
  // function returns.
  PLAT_SetTestClock(nullptr);
}

// ---- screen capture -------------------------------------------------------------------------

TEST_F(Movie, TgaOfA16BitPage) {
  WINDOW *win = Window(640, 480, 16, 0);
  const uint16_t pixels[] = {0x0000, 0xFFFF, 0xF800, 0x07E0};
  for (int i = 0; i < 4; ++i) std::memcpy(win->pixels + i * 2, &pixels[i], 2);
  // 18 header bytes plus 640 * 480 pixels of 2 bytes make 614418.
  ASSERT_EQ(SCREEN_tgasize(), 614418);
  std::vector<uint8_t> image(614418);
  EXPECT_EQ(SCREEN_writetga(image.data()), 614418);
  // Numbers are stored low byte first: 0x80, 2 is 640 and 0xE0, 1 is 480. Type 2 is uncompressed
  // true colour, and 0x20 in the last byte says that rows run from the top.
  const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 2, 0xE0, 1, 16, 0x20};
  EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + 18), std::vector<uint8_t>(header, header + 18));
  // TGA has five bits per channel and a top bit, so 5-6-5 pixels are repacked. Red 0xF800 becomes
  // 0x7C00 and green 0x07E0 becomes 0x03E0, each with 0x8000 added, while black stays 0 without
  // the top bit.
  const uint16_t expected[] = {0x0000, 0xFFFF, 0xFC00, 0x83E0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(image[18 + 2 * i] | image[19 + 2 * i] << 8, expected[i]) << i;
  // A clipped page: origin from the clip, y counted from the bottom.
  WINDOW_setclip(10, 20, 110, 70);
  std::vector<uint8_t> clipped(static_cast<size_t>(SCREEN_tgasize()));
  ASSERT_EQ(clipped.size(), 18u + 100 * 50 * 2);
  SCREEN_writetga(clipped.data());
  EXPECT_EQ(clipped[8], 10);
  // The bottom edge of the clip is at 70, so the origin is 410 rows above the page's bottom. That
  // needs both bytes.
  EXPECT_EQ(clipped[10] | clipped[11] << 8, 480 - 70);
}

TEST_F(Movie, TgaOfAnEightBitWindowCarriesThePalette) {
  GRAPH_palette[3] = 0xFF102030;
  WINDOW *win = Window(10, 10, 8, 3);
  // 18 header bytes, 256 palette entries of 3 bytes and 10 * 10 pixels: 18 + 768 + 100 = 886.
  ASSERT_EQ(SCREEN_tgasize(), 886);
  std::vector<uint8_t> image(886);
  SCREEN_writetga(image.data());
  EXPECT_EQ(image[1], 1);
  EXPECT_EQ(image[2], 1);
  EXPECT_EQ(image[5] | image[6] << 8, 256);
  EXPECT_EQ(image[7], 24);
  EXPECT_EQ(image[16], 8);
  // Entry 3 starts 9 bytes into the palette. Its bytes are in the order blue, green, red, so
  // 0x102030 is stored as 30 20 10.
  EXPECT_EQ(std::vector<uint8_t>(image.begin() + 18 + 9, image.begin() + 18 + 12),
            (std::vector<uint8_t>{0x30, 0x20, 0x10}));
  EXPECT_EQ(image[18 + 768], 3);
  (void)win;
  // The palette is global and outlives this test, so the changed entry is cleared again.
  GRAPH_palette[3] = 0;
}

TEST_F(Movie, GetPixelReadsEveryDepth) {
  WINDOW *w4 = Window(8, 2, 4, 0);
  ASSERT_EQ(w4->depth, 4);
  // Two pixels share a byte, so byte 1 of row 1 holds pixels 2 and 3, the even one in the low
  // nibble.
  w4->pixels[w4->pitch + 1] = 0xA5;
  WINDOW_set(w4);
  EXPECT_EQ(GRAPH_getpixel(3, 1), 0xAu);  // odd x: the high nibble of byte 1
  EXPECT_EQ(GRAPH_getpixel(2, 1), 0x5u);
  EXPECT_EQ(GRAPH_getpixel(8, 1), 0u);  // outside the clip
  WINDOW *w24 = Window(4, 4, 24, 0);
  // Pixel 1 starts at byte 3. The low byte comes first, so 11 22 33 reads back as 0x332211.
  w24->pixels[3] = 0x11, w24->pixels[4] = 0x22, w24->pixels[5] = 0x33;
  WINDOW_set(w24);
  EXPECT_EQ(GRAPH_getpixel(1, 0), 0x332211u);
}

TEST_F(Movie, WindowValidationChecksEveryField) {
  WINDOW *w = Window(16, 16, 16, 0);
  EXPECT_EQ(WINDOW_validate(w), 1);
  WINDOW blank{};
  // A zeroed WINDOW passes, so a width of 0 is not refused by itself. The copy below fails with
  // width 0 and depth 8 beside the other fields of a real window.
  EXPECT_EQ(WINDOW_validate(&blank), 1);
  WINDOW bad = *w;
  bad.width = 0;
  bad.depth = 8;
  EXPECT_EQ(WINDOW_validate(&bad), 0);
}

TEST_F(Movie, FailedWriteIsReportedOnTheAlertChannel) {
  PRINT_init();
  PRINT_setdevice(PRINT_MONO, 1);
  PRINT_setchannel(PRINT_ALERT, 1);
  // The page is emptied after the channel is set up, so the text found later must come from the
  // failed save.
  MONO_clear();
  Window(8, 8, 16, 0);
  EXPECT_EQ(SCREEN_save(1, "/nonexistent-folder/screen0.tga"), 0);
  std::string page;
  // Each cell of the 80 x 25 page keeps its character in the low byte, so the rest is masked off
  // before the search.
  for (int i = 0; i < 80 * 25; ++i) page += static_cast<char>(MONO_cells()[i] & 0xFF);
  EXPECT_NE(page.find("SCREEN_savetga - could not write"), std::string::npos);
  PRINT_setdevice(PRINT_MONO, 0);
  EXPECT_EQ(SCREEN_save(0, "x.tga"), 0);
}

}  // namespace
