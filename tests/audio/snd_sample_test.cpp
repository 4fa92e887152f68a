// Sample forms: ADPCM blocks, the decoders, and the data tool's sounds
// decoded back to their sources through the bank loader's splitting.
#include <gmock/gmock.h>

#include <cmath>

#include "snd_fixture.h"

namespace {

// Signal-to-noise ratio of a decoding against its source, in decibels.
double Snr(const std::vector<int16_t> &source, const std::vector<float> &decoded) {
  // The loop runs over the source's length, so decoded must hold at least that many samples. At 40
  // dB the noise energy is a ten-thousandth of the signal's.
  double signal = 0, noise = 0;
  for (size_t i = 0; i < source.size(); ++i) {
    signal += double(source[i]) * source[i];
    noise += (double(source[i]) - decoded[i]) * (double(source[i]) - decoded[i]);
  }
  // The floor keeps an exact decoding finite instead of dividing by zero.
  return 10 * std::log10(signal / std::max(noise, 1e-9));
}

// The encoder's choice per block keeps these tones clean to 40 dB (they
// measure 44 to 50).
constexpr double kAdpcmSnr = 40.0;

// A rep other than 8, 9 or 10 runs no decoder and yields zeros.
std::vector<float> Decode(int rep, const uint8_t *data, uint32_t samples) {
  // The ADPCM decoder writes whole blocks of 28, so the count is rounded up and one spare block
  // added: 29 samples get 56 + 28 = 84 floats. The resize below cuts the padding off.
  std::vector<float> out((samples + 27) / 28 * 28 + 28);
  if (rep == 8) SNDDEC_pcm16(data, samples, out.data());
  if (rep == 9) SNDDEC_pcm8(data, samples, out.data());
  if (rep == 10) {
    float prev[2] = {0, 0};
    SNDDEC_adpcm(data, (samples + 27) / 28, out.data(), prev);
  }
  out.resize(samples);
  return out;
}

TEST(SndSamples, AdpcmBlocks) {
  // Filter 0, shift 12: every sample is its code.
  const uint8_t block[15] = {0x0C, 0x12, 0x3F, 0x78, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x9E};
  float prev[2] = {0, 0};
  float out[28];
  SNDDEC_adpcm(block, 1, out, prev);
  // Each byte holds two signed four-bit codes, high nibble first: 0x3F gives 3 and -1, 0x80 gives
  // -8 and 0.
  EXPECT_THAT(std::vector<float>(out, out + 8), ::testing::ElementsAre(1, 2, 3, -1, 7, -8, -8, 0));
  EXPECT_EQ(out[26], -7);
  EXPECT_EQ(out[27], -2);
  // Filter 1 leans on the previous sample; shift 0 scales by 4096.
  const uint8_t lean[15] = {0x10, 0x10};
  // prev still holds the end of the block before, whose last sample was -2. The codes here are 1
  // and 0, so the first sample is 4096 - 1.875 = 4094.125 and the second is prediction alone.
  SNDDEC_adpcm(lean, 1, out, prev);
  EXPECT_FLOAT_EQ(out[0], 4096 + 0.9375f * -2);
  EXPECT_FLOAT_EQ(out[1], 0.9375f * out[0]);
  // Outside the filters and shifts a block is silent.
  for (const uint8_t header : {uint8_t(0x4C), uint8_t(0x0D), uint8_t(0xFF)}) {
    const uint8_t odd[15] = {header, 0x77, 0x77};
    // With a history of 100 and codes of 7, a block that was still predicted or scaled would not
    // come out as zeros.
    prev[0] = prev[1] = 100;
    SNDDEC_adpcm(odd, 1, out, prev);
    EXPECT_THAT(std::vector<float>(out, out + 28), ::testing::Each(0.0f)) << int(header);
  }
  // A started block counts in full: 29 samples take two blocks of 15 bytes.
  EXPECT_EQ(iSNDchannelbytes(10, 29), 30u);
  EXPECT_EQ(iSNDchannelbytes(10, 28), 15u);
  EXPECT_EQ(iSNDchannelbytes(3, 0), 0u);
}

TEST(SndSamples, PcmDecodersAndRepresentations) {
  const uint8_t bytes8[] = {0x80, 0x7F, 0x00, 0xFF};
  float out[4];
  SNDDEC_pcm8(bytes8, 4, out);
  // The bytes are signed and scaled by 256, so 0x7F becomes 127 * 256 = 32512 and 0xFF becomes
  // -256.
  EXPECT_THAT(out, ::testing::ElementsAre(-32768, 32512, 0, -256));
  const uint8_t bytes16[] = {0x00, 0x80, 0xFF, 0x7F, 0x34, 0x12};
  SNDDEC_pcm16(bytes16, 3, out);
  // Samples are little-endian. The fourth float is left over from the 8-bit decoding and stays out
  // of the comparison.
  EXPECT_THAT(std::vector<float>(out, out + 3), ::testing::ElementsAre(-32768, 32767, 0x1234));
  const struct {
    int compression, bits, rep;
  } reps[] = {{0, 16, 0}, {0, 8, 2}, {0, 12, -1}, {5, 16, 6}, {7, 16, 3}, {9, 16, 4}, {3, 16, -1}};
  // Pairs without a representation, such as 12 bits or compression 3, give -1.
  for (const auto &r : reps) EXPECT_EQ(iSNDgetsamplerep(r.compression, r.bits), r.rep) << r.compression;
}

using SndDecoded = SndTest;

TEST_F(SndDecoded, EverySampleDecodesToTheDataToolsSource) {
  const int32_t bank = LoadTestBank();
  ASSERT_GE(bank, 0);
  const std::vector<int16_t> tone = SoundSource("tone"), left = SoundSource("left"), right = SoundSource("right");
  // Keeps the high byte, as the 8-bit decoder returns it: 0x1234 becomes 0x1200, and -1 becomes
  // -256 because the shift rounds down.
  auto eightBit = [](std::vector<int16_t> s) {
    for (int16_t &v : s) v = int16_t(int8_t(v >> 8) * 256);
    return s;
  };
  const struct {
    int patch;
    std::vector<std::vector<int16_t>> channels;
    bool exact;
  } cases[] = {
      {kPatchPcm16, {tone}, true},
      {kPatchPcm8, {eightBit(tone)}, true},
      {kPatchAdpcmLoop, {tone}, false},
      {kPatchStereo, {left, right}, true},  // split once for both of its timbres
      {kPatchStereo8, {eightBit(left), eightBit(right)}, true},
      {kPatchStereoAdpcm, {left, right}, false},
  };
  for (const auto &c : cases) {
    SNDPLAYOPTS o = Opts();
    const int32_t h = SNDplay(bank, c.patch, &o);
    ASSERT_GE(h, 0) << c.patch;
    // The low six bits of a handle are the voice's index. A stereo sound's second channel is
    // reached through the first voice's links.
    const SndVoice &v = gSnd.voices[h & 63];
    for (size_t ch = 0; ch < c.channels.size(); ++ch) {
      const SndRecordChannel &rc = SNDREC_channel(ch == 0 ? h & 63 : v.links[ch]);
      ASSERT_TRUE(rc.active);
      // Decode reads kToneLength samples from the data, so the length is settled first.
      ASSERT_EQ(rc.start.length, kToneLength);
      const std::vector<float> decoded = Decode(rc.start.rep, rc.start.data, uint32_t(kToneLength));
      if (c.exact) {
        for (int i = 0; i < kToneLength; ++i)
          ASSERT_EQ(decoded[size_t(i)], float(c.channels[ch][size_t(i)])) << c.patch << " " << ch << " " << i;
      } else {
        EXPECT_GT(Snr(c.channels[ch], decoded), kAdpcmSnr) << c.patch << " " << ch;
      }
    }
    // The checks read the voice and its record channel in place, so the sound is stopped after
    // them.
    SNDstop(h);
  }
}

TEST(SndSamples, StreamChunksSplitIntoTheirChannels) {
  const std::vector<int16_t> left = SoundSource("left"), right = SoundSource("right");
  // 100 frames are three full blocks and 16 frames of a fourth, so the split also meets a partly
  // filled block.
  const uint32_t frames = 100;
  std::vector<int16_t> l(left.begin(), left.begin() + frames), r(right.begin(), right.begin() + frames);
  const std::vector<uint8_t> a = AdpcmEncode(l.data(), frames), b = AdpcmEncode(r.data(), frames);
  const std::vector<uint8_t> mixed = AdpcmInterleave(a, b);
  // Two channels: each start state, then the nibbles of both.
  std::vector<uint8_t> chunk = {1, 2, 3, 4, 5, 6, 7, 8};
  chunk.insert(chunk.end(), mixed.begin(), mixed.end());
  const int32_t size = SNDSTRMI_deinterleave(chunk.data(), frames, 2, 3);
  // The result is the bytes per channel, start state included, and so the offset of the second
  // channel in the chunk.
  ASSERT_EQ(size, int32_t(a.size() + 4));
  std::vector<uint8_t> want = {1, 2, 3, 4};
  want.insert(want.end(), a.begin(), a.end());
  want.insert(want.end(), {5, 6, 7, 8});
  want.insert(want.end(), b.begin(), b.end());
  EXPECT_EQ(chunk, want);
  // One channel: the second start state goes.
  std::vector<uint8_t> mono = {1, 2, 3, 4, 5, 6, 7, 8};
  mono.insert(mono.end(), a.begin(), a.end());
  EXPECT_EQ(SNDSTRMI_deinterleave(mono.data(), frames, 1, 10), int32_t(a.size() + 4));
  // The data moves down four bytes over the dropped state. The vector keeps its size, so the
  // comparison stops at the end of a.
  EXPECT_TRUE(std::equal(a.begin(), a.end(), mono.begin() + 4));
  // 16-bit frames split into halves; one channel is left alone.
  std::vector<uint8_t> pcm = {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0};
  // Three frames of two bytes make 6 bytes per channel.
  EXPECT_EQ(SNDSTRMI_deinterleave(pcm.data(), 3, 2, 0), 6);
  EXPECT_THAT(pcm, ::testing::ElementsAre(1, 0, 3, 0, 5, 0, 2, 0, 4, 0, 6, 0));
  EXPECT_EQ(SNDSTRMI_deinterleave(pcm.data(), 6, 1, 8), 0);
}

TEST(SndSamples, ConversionKeepsTheLoopAndTruncates) {
  const uint8_t bytes8[] = {0x80, 0x01, 0x02, 0x03, 0x04};
  int16_t out[5] = {};
  SNDDRV_convertsample(bytes8, 9, 1, 3, 5, out, 8);
  // Loop bounds 1 and 3 are both included, giving three samples; the fourth is still the initial
  // zero.
  EXPECT_THAT(std::vector<int16_t>(out, out + 4), ::testing::ElementsAre(256, 512, 768, 0));
  // Bounds of -1 mean no loop, so the full five samples are converted.
  SNDDRV_convertsample(bytes8, 2, -1, -1, 5, out, 8);
  EXPECT_THAT(out, ::testing::ElementsAre(-32768, 256, 512, 768, 1024));
  // The call ends the process, so it runs in a child and its exit code and message are matched.
  EXPECT_EXIT(SNDDRV_convertsample(bytes8, 4, -1, -1, 5, out, 8), ::testing::ExitedWithCode(1),
              "CAN'T HANDLE srcsamplerep 4");
  // Source 9 was accepted above, which leaves the destination as the cause.
  EXPECT_EXIT(SNDDRV_convertsample(bytes8, 9, -1, -1, 5, out, 9), ::testing::ExitedWithCode(1),
              "CAN'T HANDLE dstsamplerep 9");
}

}  // namespace
