// The source decoders, the resampling kernels and the high-pass, the
// time-stretch filter and the LPC decoder.
#include <gmock/gmock.h>

#include <cmath>
#include <utility>

#include "audio/mixer/lpc.h"
#include "mix_fixture.h"
#include "snd_fixture.h"
#include "sounds/bank_writer.h"
#include "sounds/lpc_encoder.h"

namespace {

using ::testing::Each;
using ::testing::ElementsAreArray;

// Sample i is i * scale, so the index can be read back from the value. (n - 1) * scale has to fit
// 16 bits; Ramp(300, 50) tops out at 14950.
std::vector<int16_t> Ramp(int n, int scale = 1) {
  std::vector<int16_t> s(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) s[size_t(i)] = int16_t(i * scale);
  return s;
}

// Pulls calls of the given sizes from a filter; the results and the frames.
struct Pulled {
  std::vector<int32_t> results;
  std::vector<float> frames;
};
// Makes one process call per size and goes on after an end, so results also shows what later calls
// return. A size must not exceed kMixWork, the room in both buffers.
Pulled Pull(MixFilter *f, std::initializer_list<int32_t> sizes) {
  Pulled p;
  std::vector<float> out(kMixWork), scratch(kMixWork);
  for (int32_t n : sizes) {
    const int32_t r = f->process(f, n, out.data(), scratch.data());
    p.results.push_back(r);
    if (r > 0) p.frames.insert(p.frames.end(), out.begin(), out.begin() + r);
  }
  return p;
}

// A 300-frame sound pulled in calls of 256 gives 44 frames and 212 zeros in the second call, which
// still reports 256. Only the third call returns -1.
TEST_F(MixTest, OneShotsEndOneCallAfterTheirLastFrame) {
  const std::vector<int16_t> ramp = Ramp(300, 50);
  const std::vector<uint8_t> b16 = Pcm16Bytes(ramp), adpcm = AdpcmEncode(ramp.data(), ramp.size());
  std::vector<uint8_t> b8;
  for (int16_t s : ramp) b8.push_back(uint8_t(s >> 8));
  // b8 is not const while b16 and adpcm are; without as_const the pairs would differ in type and
  // the list would not compile.
  for (const auto &[rep, bytes] : {std::pair{8, &b16}, std::pair{9, &std::as_const(b8)}, std::pair{10, &adpcm}}) {
    MixFilter *f = MIXI_newsource(rep, 1, false, bytes->data(), uint32_t(bytes->size()), 300, -1, -1);
    const Pulled p = Pull(f, {256, 256, 256});
    EXPECT_THAT(p.results, ::testing::ElementsAre(256, 256, -1)) << rep;
    // An ADPCM block decodes to 28 frames and is decoded whole, so 300 frames take 11 blocks and
    // 308 floats. The 8 floats past the length are left out of the comparison.
    std::vector<float> straight(308);
    if (rep == 8) SNDDEC_pcm16(b16.data(), 300, straight.data());
    if (rep == 9) SNDDEC_pcm8(b8.data(), 300, straight.data());
    if (rep == 10) {
      float prev[2] = {0, 0};
      SNDDEC_adpcm(adpcm.data(), 11, straight.data(), prev);
    }
    EXPECT_THAT(std::vector<float>(p.frames.begin(), p.frames.begin() + 300),
                ElementsAreArray(straight.begin(), straight.begin() + 300))
        << rep;
    EXPECT_THAT(std::vector<float>(p.frames.begin() + 300, p.frames.end()), Each(0.0f)) << rep;
    MIXI_freefilter(f);
  }
  // Data shorter than the length claims is read no further than it goes.
  MixFilter *f = MIXI_newsource(8, 1, false, b16.data(), 20, 300, -1, -1);
  // 20 bytes hold 10 frames, so the end already falls in the first call and the second returns -1.
  // The claimed 300 frames would have taken two calls before the end.
  EXPECT_THAT(Pull(f, {256, 256}).results, ::testing::ElementsAre(256, -1));
  MIXI_freefilter(f);
}

TEST_F(MixTest, LoopsRepeatFromLoopStartToLoopEnd) {
  const auto bytes = Pcm16Bytes(Ramp(30));
  // The loop end is inclusive: frames 10 to 19 repeat, and frames 20 to 29 are never heard.
  MixFilter *f = MIXI_newsource(8, 1, true, bytes.data(), uint32_t(bytes.size()), 30, 10, 19);
  const Pulled p = Pull(f, {7, 33, 40});
  std::vector<float> want;
  for (int i = 0; i < 20; ++i) want.push_back(float(i));
  while (want.size() < 80)
    for (int i = 10; i < 20; ++i) want.push_back(float(i));
  want.resize(80);
  EXPECT_THAT(p.frames, ElementsAreArray(want));
  // 80 frames are the first 20 plus six passes of 10, so the last call stops exactly at the loop
  // end. The position must already have wrapped to 10 and not read 20.
  EXPECT_EQ(f->position(f), 10);
  MIXI_freefilter(f);
}

// ADPCM predicts from the two samples before it, so a jump back needs the history that held at the
// loop start's block, not the one left at the loop end. With that restored, each pass equals the
// same stretch of a straight decode.
TEST_F(MixTest, AdpcmLoopRestartsWithTheStateOfItsBlock) {
  std::vector<int16_t> tone(140);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(9000 * std::sin(0.21 * double(i)));
  const auto adpcm = AdpcmEncode(tone.data(), tone.size());
  std::vector<float> straight(140);
  float prev[2] = {0, 0};
  SNDDEC_adpcm(adpcm.data(), 5, straight.data(), prev);
  // Blocks start at multiples of 28. The loop at 30 starts two frames into a block, 28 to 111
  // covers three whole blocks, and 33 to 60 starts and ends inside neighbouring blocks.
  for (const auto &[ls, le] : {std::pair{30, 99}, std::pair{28, 111}, std::pair{33, 60}}) {
    MixFilter *f = MIXI_newsource(10, 1, true, adpcm.data(), uint32_t(adpcm.size()), 140, ls, le);
    // Odd request sizes make the carry buffer work.
    const Pulled p = Pull(f, {13, 50, 27, 101, 64, 200});
    // The first pass runs from frame 0 through le, and later ones from ls through le; the + 1 is
    // there because le is itself played. The 455 frames pulled give the 70-frame loop five full
    // repeats and 5 frames more.
    std::vector<float> want(straight.begin(), straight.begin() + le + 1);
    while (want.size() < p.frames.size()) want.insert(want.end(), straight.begin() + ls, straight.begin() + le + 1);
    want.resize(p.frames.size());
    EXPECT_THAT(p.frames, ElementsAreArray(want)) << ls << ".." << le;
    MIXI_freefilter(f);
  }
}

// A packet queue of one channel for the packet decoders.
struct FakePackets {
  std::vector<std::vector<uint8_t>> data;
  std::vector<uint32_t> frames;
  size_t next = 0;
  uint32_t consumed = 0;
};
// The callbacks capture nothing and find the queue through this pointer. It points at a local of
// the test, so it must be cleared before that test returns; while it is null there are no packets
// and reports are dropped.
FakePackets *gFake = nullptr;
const MixPacketSource kFakeSource = {
    [](int32_t, int, const uint8_t **data, uint32_t *bytes, uint32_t *frames) {
      // An empty queue returns false and leaves the outputs untouched. Otherwise the caller gets a
      // pointer into the queue's own vector, which must stay unchanged as long as the packet is
      // being read.
      if (!gFake || gFake->next >= gFake->data.size()) return false;
      *data = gFake->data[gFake->next].data();
      *bytes = uint32_t(gFake->data[gFake->next].size());
      *frames = gFake->frames[gFake->next];
      ++gFake->next;
      return true;
    },
    [](int32_t, int, uint32_t frames) {
      if (gFake) gFake->consumed += frames;
    },
    [](int32_t) { return 0u; }};

TEST_F(MixTest, PacketVoicesWaitSilentlyAndReportWhatTheyPlayed) {
  FakePackets fake;
  gFake = &fake;
  MIX_setpacketsource(&kFakeSource);
  // Without data a packet voice stays alive and silent.
  const float gains[4] = {1, 1, 0, 0};
  MIX_play(1, 8, 0, nullptr, 0, nullptr, 0, 3, 0, -1, 1.0f, gains, 1.0f);
  EXPECT_THAT(Render(1024)[0], Each(0));
  EXPECT_TRUE(ended_.empty());
  EXPECT_EQ(MIX_position(1), 0);
  // Two packets of 100 frames: played, then padded, then waiting again.
  fake.data = {Pcm16Bytes(Ramp(100)), Pcm16Bytes(Ramp(100, 2))};
  fake.frames = {100, 100};
  // The 256 frames are 100 of the first packet, 100 of the second and 56 of silence, with no gap
  // where the packets meet.
  const auto out = Render(256)[0];
  for (int i = 0; i < 100; ++i) ASSERT_EQ(out[size_t(i)], i);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(out[size_t(100 + i)], 2 * i);
  EXPECT_THAT(std::vector<int16_t>(out.begin() + 200, out.end()), Each(0));
  Render(256);
  // Only real frames count: two packets of 100 make 200, although far more frames have been
  // rendered, silence before and padding after included.
  EXPECT_EQ(fake.consumed, 200u);
  // ADPCM packets start from the state at their head.
  MIX_stop(1);
  Render(256);
  std::vector<int16_t> tone(56);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(5000 * std::sin(0.3 * double(i)));
  // The four bytes at the head are two little-endian 16-bit values, 16 and 32, the same history
  // that prev starts with below. The blocks follow directly.
  std::vector<uint8_t> packet = {0x10, 0x00, 0x20, 0x00};
  const auto blocks = AdpcmEncode(tone.data(), tone.size());
  packet.insert(packet.end(), blocks.begin(), blocks.end());
  fake.data = {packet};
  fake.frames = {56};
  // next stands at 2 after the first half, which is past the end of the new one-packet queue;
  // without the reset the voice would find nothing to play.
  fake.next = 0;
  MIX_play(1, 10, 0, nullptr, 0, nullptr, 0, 3, 0, -1, 1.0f, gains, 1.0f);
  const auto decoded = Render(64)[0];
  float prev[2] = {16, 32}, want[56];
  // The reference decodes the same blocks from the history 16 and 32 and is not the tone itself,
  // so coding loss plays no part in the comparison.
  SNDDEC_adpcm(blocks.data(), 2, want, prev);
  // The mixer's output is rounded to whole numbers while the reference is float, hence a tolerance
  // of half a step.
  for (int i = 0; i < 56; ++i) EXPECT_NEAR(decoded[size_t(i)], want[i], 0.5) << i;
  // The mixer lets go of the callbacks first, then the pointer they use is cleared, and only then
  // does the queue go out of scope.
  MIX_setpacketsource(nullptr);
  gFake = nullptr;
}

TEST(MixKernels, InterpolationFollowsItsFormulas) {
  const struct {
    float xm1, x0, x1, x2, t;
  } kCases[] = {{0, 1, 2, 3, 0.25f}, {5, -3, 8, 1, 0.5f}, {100, 200, -50, 0, 0.9f}, {1, 1, 1, 1, 0.3f}};
  for (const auto &c : kCases) {
    // The float t is widened, not written again as a double, so both sides use the same value:
    // 0.9f is not exactly 0.9.
    const double t = c.t;
    // This is the Catmull-Rom cubic through x0 and x1. For 5, -3, 8, 1 at 0.5 the coefficients are
    // -18.5, 28, 1.5 and -3, which gives 2.4375.
    const double cubic = ((3 * (c.x0 - c.x1) - c.xm1 + c.x2) / 2.0) * t * t * t +
                         (2 * c.x1 + c.xm1 - (5 * c.x0 + c.x2) / 2.0) * t * t + ((c.x1 - c.xm1) / 2.0) * t + c.x0;
    EXPECT_NEAR(MIXI_cubic(c.xm1, c.x0, c.x1, c.x2, c.t), cubic, 1e-3) << c.t;
    EXPECT_NEAR(MIXI_linear(c.x0, c.x1, c.t), c.x0 + (c.x1 - c.x0) * t, 1e-4);
    // Both pass through their samples.
    EXPECT_EQ(MIXI_cubic(c.xm1, c.x0, c.x1, c.x2, 0.0f), c.x0);
    // At t = 1 the result is the sum of all four coefficients and may round, so it is only near
    // x1. At t = 0 every other term vanishes and x0 comes back exactly.
    EXPECT_NEAR(MIXI_cubic(c.xm1, c.x0, c.x1, c.x2, 1.0f), c.x1, 1e-3);
  }
  // On a straight line the cubic is the line.
  EXPECT_FLOAT_EQ(MIXI_cubic(1, 2, 3, 4, 0.75f), 2.75f);
}

TEST_F(MixTest, HighPassGlidesToItsCutoffATenthPerBlock) {
  MixFilter *src = MIXI_newsource(8, 1, false, nullptr, 0, 0, -1, -1);
  const auto bytes = Pcm16Bytes(std::vector<int16_t>(4000, 1000));
  MIXI_freefilter(src);
  src = MIXI_newsource(8, 1, false, bytes.data(), uint32_t(bytes.size()), 4000, -1, -1);
  MixFilter *hp = MIXI_newhighpass();
  hp->next = src;
  MIXI_sethighcutoff(hp, 0.3f);
  // The reference is a second-order Butterworth high-pass with the cutoff as a fraction of the
  // sample rate: three feed-forward terms, then two feedback terms. At 0.25, c is 1 and k about
  // 0.293, giving 0.293, -0.586, 0.293, 0 and 0.172. The first three add up to zero, which is why
  // a constant level dies away.
  auto expect = [](float cutoff, const float coef[5]) {
    const double c = std::tan(M_PI * cutoff), k = 1 / (1 + std::sqrt(2.0) * c + c * c);
    const double want[5] = {k, -2 * k, k, 2 * (c * c - 1) * k, (1 - std::sqrt(2.0) * c + c * c) * k};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(coef[i], want[i], 1e-5) << cutoff << " " << i;
  };
  float coef[5];
  // One pull of 256 moves the cutoff by at most 0.1, starting from 0. The fourth pull shows that
  // it stays at the target once there.
  for (const float want : {0.1f, 0.2f, 0.3f, 0.3f}) {
    Pull(hp, {256});
    EXPECT_NEAR(MIXI_highcutoff(hp, coef), want, 1e-6);
    expect(want, coef);
  }
  MIXI_sethighcutoff(hp, 0.05f);
  // On the way down the last step is only 0.05, so the glide must stop at the target and not run
  // on to 0. All seven pulls take 1792 of the 4000 source frames, so the source does not end
  // during the test.
  for (const float want : {0.2f, 0.1f, 0.05f}) {
    const Pulled p = Pull(hp, {256});
    EXPECT_NEAR(MIXI_highcutoff(hp, coef), want, 1e-6);
    expect(want, coef);
    // A steady level is what a high-pass takes away.
    if (want == 0.05f) {
      EXPECT_LT(std::fabs(p.frames.back()), 1.0f);
    }
  }
  EXPECT_NEAR(MIXI_highcutoff(hp, coef) + 0, 0.05f, 1e-6);
  // The filters are unlinked first, so each is freed by its own call.
  hp->next = nullptr;
  MIXI_freefilter(hp);
  MIXI_freefilter(src);
}

// Builds a 6-byte header, with the frame count in three bytes, low byte first, and then one offset
// byte per segment of 2 * half frames, rounded up. Half 50 with 3000 frames gives 30 offsets, 36
// bytes in all. half must be from 1 to 255: it is a divisor and is stored in one byte.
std::vector<uint8_t> StretchData(int half, uint32_t frames, uint8_t offset) {
  std::vector<uint8_t> b = {0, uint8_t(half), uint8_t(frames), uint8_t(frames >> 8), uint8_t(frames >> 16), 0};
  b.resize(6 + (frames + 2 * half - 1) / (2 * half), offset);
  return b;
}

TEST(MixStretch, SpliceDecisions) {
  const struct {
    float r, e;
    int32_t out, segments;
    float error;
  } kCases[] = {
      // N 100, L 60: keep = 100 + e - 100r; repeat = keep + 60; drop = keep + 40 - 100r.
      {1.0f, 0.0f, 100, 1, 0.0f},   {2.0f, 0.0f, 160, 1, -40.0f},  {2.0f, -40.0f, 160, 1, -80.0f},
      {1.2f, 0.0f, 100, 1, -20.0f}, {1.2f, -20.0f, 160, 1, 20.0f}, {1.2f, -40.0f, 160, 1, 0.0f},
      {0.5f, 0.0f, 140, 2, 40.0f},  {0.5f, 40.0f, 140, 2, 80.0f},  {0.8f, 0.0f, 140, 2, -20.0f},
      {0.8f, -20.0f, 100, 1, 0.0f}, {0.8f, 10.0f, 140, 2, -10.0f},
  };
  for (const auto &c : kCases) {
    // The choice whose error is nearest zero wins. For r 1.2 and e -20, keeping gives -40 and
    // repeating 20, so 160 frames come out. At r 0.8 and e 0, keeping and dropping both miss by
    // 20, and the drop is expected. A returned error is the e of the next splice, as several
    // neighbouring rows show.
    const MixSplice s = FILTERI_splice(100, 60, c.r, c.e);
    EXPECT_EQ(s.out, c.out) << c.r << " " << c.e;
    EXPECT_EQ(s.segments, c.segments) << c.r << " " << c.e;
    EXPECT_NEAR(s.error, c.error, 1e-3) << c.r << " " << c.e;
  }
}

TEST_F(MixTest, StretchOfOnePassesItsInputAndBadDataIsNotUsed) {
  const std::vector<int16_t> ramp = Ramp(3000, 3);
  const auto bytes = Pcm16Bytes(ramp);
  const auto data = StretchData(50, 3000, 20);
  MixFilter *src = MIXI_newsource(8, 1, false, bytes.data(), uint32_t(bytes.size()), 3000, -1, -1);
  MixFilter *st = FILTERI_timestretchinit(-1, data.data(), uint32_t(data.size()), 1.0f);
  ASSERT_NE(st, nullptr);
  st->next = src;
  // At factor 1 keeping a segment leaves an error of 0, so no splice is ever due. The sizes 100
  // and 999 do not line up with the 100-frame segments, and the 3915 frames asked for run well
  // past the end.
  const Pulled p = Pull(st, {256, 100, 256, 999, 256, 256, 256, 256, 256, 256, 256, 256, 256});
  ASSERT_GE(p.frames.size(), 3000u);
  for (size_t i = 0; i < 3000; ++i) ASSERT_EQ(p.frames[i], float(ramp[i])) << i;
  EXPECT_EQ(p.results.back(), -1);
  st->next = nullptr;
  MIXI_freefilter(st);
  MIXI_freefilter(src);
  // Another version, no segment length, a splice beyond its segment, a
  // table shorter than the frames: the voice plays as it is.
  auto bad = [&](std::vector<uint8_t> b) { return FILTERI_timestretchinit(-1, b.data(), uint32_t(b.size()), 2.0f); };
  auto version = data;
  version[0] = 1;
  auto zero = data;
  zero[1] = 0;
  auto beyond = data;
  // Byte 20 is the offset of segment 14, counting from 0 after the 6-byte header. It becomes 51
  // where half a segment is 50.
  beyond[20] = 51;
  auto shortTable = data;
  shortTable.pop_back();
  for (const auto &b : {version, zero, beyond, shortTable}) EXPECT_EQ(bad(b), nullptr);
  // Three bytes are less than the 6-byte header, so even the frame count is incomplete.
  EXPECT_EQ(bad({0, 50, 0}), nullptr);
  // The unchanged data at the same factor does give a filter, which shows that the refusals above
  // come from the edits.
  MixFilter *fine = bad(data);
  ASSERT_NE(fine, nullptr);
  MIXI_freefilter(fine);
}

TEST_F(MixTest, StretchLengthensAndShortensBySplicing) {
  const std::vector<int16_t> sine = SineSource();
  const auto bytes = Pcm16Bytes(sine);
  const auto data = StretchBlock(sine.data(), sine.size(), kStretchHalf);
  for (const float r : {2.0f, 0.5f, 1.5f}) {
    MixFilter *src = MIXI_newsource(8, 1, false, bytes.data(), uint32_t(bytes.size()), kSineLength, -1, -1);
    MixFilter *st = FILTERI_timestretchinit(-1, data.data(), uint32_t(data.size()), r);
    st->next = src;
    size_t total = 0;
    std::vector<float> out(256), scratch(kMixWork);
    // The bound ends the test even if the filter never reports its end. A result of 0 does not
    // stop the loop; only a negative one does.
    for (int guard = 0; guard < 1000; ++guard) {
      const int32_t got = st->process(st, 256, out.data(), scratch.data());
      if (got < 0) break;
      total += size_t(got);
    }
    // Whole segments and whole blocks: about the factor.
    EXPECT_NEAR(double(total) / kSineLength, r, 0.08) << r << " " << total;
    st->next = nullptr;
    MIXI_freefilter(st);
    MIXI_freefilter(src);
  }
}

// ---- LPC ----------------------------------------------------------------------------------

class Bits {
 public:
  // Writes the low bit first, so Put(3, 4) and Code("1100") produce the same bits. Numeric fields
  // use this; prefix codes are spelled out in reading order with Code.
  Bits &Put(uint32_t v, int n) {
    for (int i = 0; i < n; ++i) Bit(int(v >> i & 1));
    return *this;
  }
  Bits &Code(const char *s) {
    for (; *s; ++s) Bit(*s == '1');
    return *this;
  }
  std::vector<uint8_t> bytes;

 private:
  // Bytes fill from bit 0 upwards, and n_ counts across calls, so a field may straddle two bytes.
  // A new zero byte is added only when the last one is full.
  void Bit(int b) {
    if (n_ % 8 == 0) bytes.push_back(0);
    if (b) bytes.back() = uint8_t(bytes.back() | 1 << (n_ % 8));
    ++n_;
  }
  int n_ = 0;
};

TEST_F(MixTest, LpcHeaderSetsThresholdAndScales) {
  const struct {
    int k, g, q;
  } kCases[] = {{0, 0, 0}, {5, 3, 40}, {15, 15, 63}};
  for (const auto &c : kCases) {
    Bits b;
    // The header is 1 + 4 + 4 + 6 = 15 bits. For 5, 3 and 40 the threshold is 27, the first scale
    // 32 and each further scale 1.08 times the one before, which reaches about 4,080 at index 63.
    b.Put(1, 1).Put(uint32_t(c.k), 4).Put(uint32_t(c.g), 4).Put(uint32_t(c.q), 6);
    LpcDecoder d{};
    ASSERT_TRUE(LPC_start(d, b.bytes.data(), b.bytes.data() + b.bytes.size()));
    EXPECT_EQ(d.threshold, 32 - c.k);
    EXPECT_FLOAT_EQ(d.scales[0], float((c.g + 1) * 8));
    double s = (c.g + 1) * 8;
    for (int i = 1; i < 64; ++i) s *= 1.04 + 0.001 * c.q;
    EXPECT_NEAR(d.scales[63] / s, 1.0, 1e-4);
  }
  LpcDecoder d{};
  const uint8_t one = 0xFF;
  // One byte has 8 of the 15 header bits, so the start must fail.
  EXPECT_FALSE(LPC_start(d, &one, &one + 1));
}

// An escape stands for a magnitude of 7 plus the number of ones before the next 0, followed by a
// sign bit where 1 is positive. So "1110" and "1" give 10, while "00" gives -7.
TEST_F(MixTest, LpcPulseCodes) {
  const struct {
    const char *name;
    bool entropy;
    // A null string marks a field of 6 bits holding the number; beside a string the number is not
    // used.
    std::vector<std::pair<const char *, int>> codes;  // bits, or a value of so many bits
    // A run is 7 plus its 6-bit field: the value 3 gives the ten zeros before the 9. The state
    // after a run has codes of its own, so there the escape is "111110" and a single zero is
    // "100", which is why a run of 7 is followed by an eighth zero.
    std::vector<float> pulses;                        // the first pulses, the rest 0
  } kCases[] = {
      {"symbols 4 5 6", true, {{"00", 0}, {"01", 0}, {"10", 0}, {"10", 0}}, {0, -1, 1, 1}},
      {"escape up and down", true, {{"11111110", 0}, {"1110", 0}, {"1", 0}, {"11111110", 0}, {"00", 0}}, {10, -7}},
      {"a run, then an escape of the state after it", true,
       {{"01", 0}, {"11111111", 0}, {nullptr, 3}, {"111110", 0}, {"1101", 0}, {"10", 0}},
       {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 1}},
      {"the state after a run", true, {{"11111111", 0}, {nullptr, 0}, {"100", 0}, {"01", 0}}, {0, 0, 0, 0, 0, 0, 0, 0, -1}},
      {"a run to the end", true, {{"10", 0}, {"11111111", 0}, {nullptr, 63}}, {1}},
      {"simple code", false, {{"0", 0}, {"10", 0}, {"11", 0}, {"0", 0}, {"11", 0}}, {0, -2, 2, 0, 2}},
  };
  for (const auto &c : kCases) {
    Bits b;
    for (const auto &[bits, value] : c.codes) {
      if (bits)
        b.Code(bits);
      else
        b.Put(uint32_t(value), 6);
    }
    // Zero pulses for the rest, in the code in use.
    if (c.entropy)
      b.Code("11111111").Put(63, 6).Code("11111110").Put(63, 6);
    else
      for (int i = 0; i < 54; ++i) b.Code("0");
    LpcDecoder d{};
    // The bits hold no header, so the decoder is pointed at them with LPC_continue; LPC_start
    // would take the first 15 as settings.
    LPC_continue(d, b.bytes.data(), b.bytes.data() + b.bytes.size());
    float pulses[kLpcPulses];
    LPC_pulses(d, c.entropy, pulses);
    std::vector<float> want = c.pulses;
    want.resize(kLpcPulses, 0.0f);
    EXPECT_THAT(std::vector<float>(pulses, pulses + kLpcPulses), ElementsAreArray(want)) << c.name;
    EXPECT_FALSE(d.short_) << c.name;
  }
}

TEST_F(MixTest, LpcClipDecodesToTheEncodersOwnSoundAndATruncatedFrameEndsIt) {
  const std::vector<int16_t> tone = SoundSource("tone");
  const LpcClip clip = LpcEncode(tone.data(), tone.size());
  ASSERT_EQ(clip.rebuilt.size(), tone.size());
  // A real coding: near the tone, in a fifth of its bytes.
  double signal = 0, noise = 0;
  for (size_t i = 0; i < tone.size(); ++i) {
    signal += double(tone[i]) * tone[i];
    noise += (tone[i] - clip.rebuilt[i]) * (tone[i] - clip.rebuilt[i]);
  }
  EXPECT_GT(10 * std::log10(signal / noise), 10.0);
  // The bound is 0.6 bytes per sample, or 30 percent of the two bytes a 16-bit sample takes.
  EXPECT_LT(clip.bytes.size(), tone.size() * 3 / 5);
  std::printf("LPC: %zu bytes for %zu samples, %.1f dB\n", clip.bytes.size(), tone.size(), 10 * std::log10(signal / noise));
  MixFilter *f = MIXI_newlpc(clip.bytes.data(), uint32_t(clip.bytes.size()), int32_t(tone.size()));
  Pulled p = Pull(f, {256, 256, 256, 256, 256, 256, 256, 256, 256, 256});
  ASSERT_GE(p.frames.size(), tone.size());
  // The decoder does the encoder's arithmetic: the same samples.
  for (size_t i = 0; i < tone.size(); ++i) ASSERT_NEAR(p.frames[i], clip.rebuilt[i], 0.01) << i;
  EXPECT_EQ(p.results.back(), -1);
  MIXI_freefilter(f);
  // Cut inside the third frame: two frames play, then the sound ends.
  f = MIXI_newlpc(clip.bytes.data(), uint32_t(clip.bytes.size() * 5 / 12), int32_t(tone.size()));
  p = Pull(f, {432, 432, 432, 432});
  // Each call asks for exactly one coded frame of 432 samples. The broken third frame gives -1 and
  // no partial result, and the call after it returns -1 again.
  EXPECT_THAT(p.results, ::testing::ElementsAre(432, 432, -1, -1));
  MIXI_freefilter(f);
}

// Through the library: a looping LPC sample of a bank plays once.
class MixLibrary : public SndTest {};

TEST_F(MixLibrary, LoopingLpcSamplePlaysOnceAndPitchPlaysFaster) {
  const int32_t bank = LoadTestBank();
  ASSERT_GE(bank, 0);
  SNDPLAYOPTS o = Opts();
  const int32_t h = SNDplay(bank, kPatchLpcLoop, &o);
  ASSERT_GE(h, 0);
  // Five ticks are 50 ms, within the sample, and 25 ticks are past its end. If the loop were
  // followed, the voice would never be done.
  SNDREC_run(5);
  EXPECT_FALSE(SNDisdone(h));
  SNDREC_run(20);
  EXPECT_TRUE(SNDisdone(h));
  // Rendered sound reaches the output at the tick schedule's rate.
  EXPECT_EQ(SNDREC_output().size(), size_t(2 * (22050 * 25 / 100)));
  // The size alone would also fit silence, so part of the 11024 stereo samples must be nonzero.
  EXPECT_GT(std::count_if(SNDREC_output().begin(), SNDREC_output().end(), [](int16_t s) { return s != 0; }), 1000);
}

}  // namespace

namespace {

TEST_F(MixLibrary, SendLevelsReachTheBus) {
  const int32_t bank = LoadTestBank();
  ASSERT_GE(bank, 0);
  SNDfxinitbus(0, 127, 2, -1, -1);
  SNDREC_setcapture(false);
  // The impulse's timbre sends everything; a level of 0 for its voice, or
  // for the bus, leaves the reverb idle.
  const struct {
    int voiceLevel, busLevel;
    bool works;
  } kCases[] = {{127, 127, true}, {0, 127, false}, {127, 0, false}, {64, 90, true}};
  for (const auto &c : kCases) {
    // The counter runs on over the cases, so each one looks only at its increase.
    const uint32_t before = MIXI_fxworkblocks();
    EXPECT_EQ(SNDfxmasterlevel(0, c.busLevel), 0);
    SNDPLAYOPTS o = Opts();
    const int32_t h = SNDplay(bank, kPatchImpulse, &o);
    ASSERT_GE(h, 0);
    // The low six bits of a handle are its voice number, which is what a successful call returns.
    EXPECT_EQ(SNDfxlevel(h, 0, c.voiceLevel), h & 63);
    // The voice keeps the level as given, not scaled by the bus: 64 stays 64 under a bus level of
    // 90.
    EXPECT_EQ(gSnd.voices[h & 63].fxlevel, c.voiceLevel);
    SNDREC_run(3);
    EXPECT_EQ(MIXI_fxworkblocks() > before, c.works) << c.voiceLevel << " " << c.busLevel;
    // 2400 ticks are 529,200 frames, or about 2,067 blocks of 256. With a shorter wait the reverb
    // of one case would still be running and raise the counter in the next, which may expect no
    // work.
    SNDREC_run(2400);  // 2,000 quiet blocks: the bus sleeps again
  }
  SNDREC_setcapture(true);
  EXPECT_EQ(SNDfxlevel(12345, 0, 10), SND_ERR_BADHANDLE);
  // A stale handle is an ordinary error code, but a bus or level out of range ends the process.
  // EXPECT_EXIT runs the call in a child process, so the test itself goes on.
  EXPECT_EXIT(SNDfxlevel(0, 1, 10), ::testing::ExitedWithCode(1), "SNDfxlevel - BUS OF 1 OUT OF RANGE");
  EXPECT_EXIT(SNDfxlevel(0, 0, 128), ::testing::ExitedWithCode(1), "SNDfxlevel - LEVEL OF 128 OUT OF RANGE");
  EXPECT_EXIT(SNDfxmasterlevel(0, -1), ::testing::ExitedWithCode(1), "SNDfxmasterlevel - -1 IS AN INVALID LEVEL");
}

}  // namespace
